#!/usr/bin/env bash
# An audio region copied and pasted in the arrange window on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager, through "DirectSound" on the WAV-file device. A 4 s WAV made by
# sox (a 440 Hz tone with a quiet sweep) is dropped on track 1 at bar 1
# (two bars at 120); the region is selected by a click, copied with Ctrl+C,
# the song position set to bar 5 on the ruler and the clipboard pasted with
# Ctrl+V: a second region shows on track 1 over bars 5 and 6. Played from
# bar 1 past bar 8: the output holds the whole file twice, sample for
# sample, the second time 8 s (four bars) after the first.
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

# Played from bar 1 (set on the ruler; the numeric pad's 0 plays) until the
# line passes bar 8.
xdo "$frame" mousemove "$l2" $((t2 - row - 8)) click 1
await "the ruler click did not move the position line to bar 1 ($l2)" \
  'x=$(line_x); [[ -n "$x" ]] && (( x >= l2 - 1 && x <= l2 + 1 ))' at-bar-1
focus_frame
xkey "$frame" KP_0
await "the position line did not reach bar 8 while playing" 'x=$(line_x); [[ -n "$x" ]] && (( x >= l2 + 7 * bar + bar / 2 ))' playing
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
assert fb == 0, 'the pasted region does not start with the file: it plays from source frame %d' % fb
assert fa + na >= len(src) - 441 and nb >= len(src) - 441, 'a play stops before the file ends: %s' % found
assert b - a == 8 * 44100, 'the pasted region plays %d frames after the first, not 352800 (four bars)' % (b - a)
PY
echo "($mode) the region copied and pasted at bar 5 played twice, sample for sample, four bars apart"
