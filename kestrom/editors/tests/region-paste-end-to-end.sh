#!/usr/bin/env bash
# An audio region copied and pasted in the arrange window on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager, through "DirectSound" on the WAV-file device. A 4 s WAV made by
# sox (a 440 Hz tone with a quiet sweep) is dropped on track 1 at bar 1
# (two bars at 120); the region is selected by a click, copied with Ctrl+C,
# the song position set to bar 5 on the ruler and the clipboard pasted with
# Ctrl+V: a second region shows on track 1 over bars 5 and 6. The pasted
# region (selected) is given a region of its own by Functions > Make
# Regions Unique, and its right end dragged a bar to the left. Played from
# bar 1 to bar 7: the output holds the whole file from the first region,
# sample for sample, and the file's start, less than a bar of it, from the
# pasted one at bar 5: shortening the copy left the first region whole.
# Usage: region-paste-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-region-paste
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
make_tone 4
keep_play_sessions
open_bars_song 16
low=$((ry + (b2 - t2) / 4))
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
# Whether track 1 is filled over bar N (1-based) and shows the background
# over bar M.
filled() { (($(background_share $((l2 + ($1 - 1) * bar + 3)) $((l2 + $1 * bar - 3)) "$low") < 20)); }
empty() { (($(background_share $((l2 + ($1 - 1) * bar + 3)) $((l2 + $1 * bar - 3)) "$low") > 50)); }
await "no region on track 1 over bars 1 and 2" 'filled 1 && filled 2 && empty 3 && empty 5' dropped
echo "bar 1 at x $l2, a bar $bar pixels; the region fills bars 1 and 2"

# Track 1 made the record track by a click on its name (a paste in the
# arrange goes to the record track; the click selects the track's objects),
# everything deselected by a click on an empty row, then the region
# selected by a click and copied.
xdo "$frame" mousemove $((l2 - 160)) "$ry" click 1
xdo "$frame" mousemove $((l2 + 6 * bar)) $((t2 + 4 * row)) click 1
xdo "$frame" mousemove $((l2 + bar / 2)) "$low" click 1
focus_frame
xkey "$frame" ctrl+c
# The song position at bar 5 by a click in the ruler's lower strip.
bar5=$((l2 + 4 * bar))
xdo "$frame" mousemove "$bar5" $((t2 - row - 8)) click 1
await "the ruler click did not move the position line to bar 5 ($bar5)" \
  'x=$(line_x); [[ -n "$x" ]] && (( x >= bar5 - 1 && x <= bar5 + 1 ))' ruler
focus_frame
xkey "$frame" ctrl+v
await "the paste shows no region on track 1 over bars 5 and 6" \
  'filled 1 && filled 2 && empty 3 && empty 4 && filled 5 && filled 6 && empty 7' pasted
echo "pasted at bar 5: regions over bars 1-2 and 5-6"

# The pasted region, selected, made unique (Functions from the menu bar's
# keys, then its item's key).
focus_frame
xkey "$frame" alt+u
xkey "$frame" u
# Whether the status line at the frame's foot shows a text (dark pixels):
# a drag shows it once the press is held.
status_pixels() {
  look || return 1
  "$python" - "$work/now.ppm" $((fx + 4)) $((fx + 300)) $((fy + 528)) $((fy + 546)) "$(dirname "$screen")" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
pixels = [img.at(x, y) for y in range(y1, y2) for x in range(x1, x2)]
sys.exit(0 if sum(1 for p in pixels if max(p) < 0x60) >= 20 else 1)
PY
}
# The pasted region's right end dragged a bar to the left in its lower half
# (its box's start as seen: bars measured from two objects may be a pixel
# off each). The length follows the mouse while the button is held: it is
# let go once the region is seen to end in bar 5, while the first region
# still shows both its bars.
look pasted-box
pl=$("$python" - "$work/now.ppm" $((l2 + 3 * bar + bar / 2)) $((l2 + 7 * bar)) "$low" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y = (int(v) for v in sys.argv[2:5])
# The first coloured pixel (the rows and the grid are grey).
print(next((x for x in range(x1, x2) if max(img.at(x, y)) - min(img.at(x, y)) > 40), ''))
PY
)
[[ -n "$pl" ]] || fail "no coloured region box on track 1 after bar 4"
from=$((pl + 2 * bar - 3)) to=$((pl + bar - 3))
xdo "$frame" mousemove "$from" "$low" mousedown 1
wait_until 10 status_pixels text || { xdo "$frame" mouseup 1; fail "the held press on the pasted region's end started no drag"; }
xdo "$frame" mousemove $(((from + to) / 2)) "$low"
xdo "$frame" mousemove "$to" "$low"
shortened() { look && filled 1 && filled 2 && empty 3 && empty 4 && empty 6; }
wait_until 10 shortened || { look held; xdo "$frame" mouseup 1; fail "the pasted region does not end in bar 5, the first whole, while its end is held there"; }
xdo "$frame" mouseup 1
await "the pasted region's end dragged a bar left does not end it in bar 5" \
  'filled 1 && filled 2 && empty 3 && empty 4 && empty 6' shortened
echo "the pasted region made unique and shortened to end in bar 5"

# Played from bar 1 (set on the ruler; the numeric pad's 0 plays) until the
# line reaches bar 7, past both regions: 12 s of the song, and the start's
# preparation on a loaded machine.
xdo "$frame" mousemove "$l2" $((t2 - row - 8)) click 1
await "the ruler click did not move the position line to bar 1 ($l2)" \
  'x=$(line_x); [[ -n "$x" ]] && (( x >= l2 - 1 && x <= l2 + 1 ))' at-bar-1
focus_frame
xkey "$frame" KP_0
farthest=0
await "the position line did not reach bar 7 while playing" 'line_reached $((l2 + 6 * bar))' playing 40
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ "$x" == "${last:-}" ]] || { last=$x; false; }'
quit
end_play_sessions
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output does not hold the region at both places"
import sys
import numpy as np
from play_sessions import read_source, source_plays

src = read_source(sys.argv[1])
plays, bad = source_plays(src, sys.argv[2:])
assert not bad, 'runs that are not the source at gain 1.0 at output frames %s' % bad
# Each play as the output frame where the file's frame 0 falls: the play
# begins at bar 1, where the first region starts, so its first frames may
# come before the device's first buffer; each play runs to the file's end.
found = [(start - first, first, end - start) for left, start, first, end in plays]
print('plays (output frame of source frame 0, first source frame, frames): %s' % found)
assert len(found) == 2, 'not two plays of the file: %s' % found
(a, fa, na), (b, fb, nb) = found
assert fa < 44100 // 10, 'the first region does not play from the file start: from source frame %d' % fa
assert fa + na >= len(src) - 441, 'the first region stops at source frame %d, before the file ends' % (fa + na)
assert fb == 0 and 0 < nb <= 88200 + 441, 'the pasted region plays source frames %d..%d, not less than a bar from 0' % (fb, fb + nb)
assert b - a == 8 * 44100, 'the pasted region plays %d frames after the first, not 352800 (four bars)' % (b - a)
PY
echo "($mode) the region copied and pasted at bar 5, made unique and shortened: the first played whole, the copy less than a bar from the file start, four bars apart"
