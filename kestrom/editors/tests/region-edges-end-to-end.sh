#!/usr/bin/env bash
# The edges of an audio region dragged in the arrange window on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager, through "DirectSound" on the WAV-file device. A 10 s WAV made by
# sox (a 440 Hz tone under a tremolo with a quiet sweep, so that offsets can
# be found) is dropped on track 1 at bar 1.
# - Its left edge dragged a bar to the right: the region starts at bar 2;
#   Undo brings it back to bar 1; dragged again, it starts at bar 2.
# - Its right end dragged a bar to the left: the region ends at bar 5; Undo
#   gives it its end at bar 6 again.
# - Played from bar 1: the output holds the file from its frame 88200 (the
#   trimmed second) to its end, sample for sample.
# - The audio window's "Cha" box set to 2 from its pop-up menu: the Play
#   button asks for an audio object of audio track 2.
# Usage: region-edges-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-region-edges
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

make_bars_song
make_tone 10 tremolo

# Every file the device writes is kept (it writes one per play).
keep_play_sessions
open_bars_song 16
low=$((ry + (b2 - t2) / 4))
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
# Whether the region fills bars FIRST .. LAST (1-based) of track 1 and
# neither the bar before nor the bar after.
spans() {
  local first="$1" last="$2" before=$(($1 - 1)) after=$(($2 + 1))
  (($(background_share $((l2 + (first - 1) * bar + 3)) $((l2 + first * bar - 3)) "$low") < 20)) || return 1
  (($(background_share $((l2 + (last - 1) * bar + 3)) $((l2 + last * bar - 3)) "$low") < 20)) || return 1
  ((before < 1)) || (($(background_share $((l2 + (before - 1) * bar + 3)) $((l2 + before * bar - 3)) "$low") > 50)) ||
    return 1
  (($(background_share $((l2 + (after - 1) * bar + 3)) $((l2 + after * bar - 3)) "$low") > 50))
}
await "no region on track 1 over bars 1 to 5" 'spans 1 5' dropped
echo "bar 1 at x $l2, a bar $bar pixels, a row $row; the region fills bars 1 to 5"

# Whether the status line at the frame's foot shows a text (dark pixels):
# a drag shows it once the press is held.
status_text() {
  look || return 1
  "$python" - "$work/now.ppm" $((fx + 4)) $((fx + 300)) $((fy + 528)) $((fy + 546)) "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
dark = sum(1 for y in range(y1, y2) for x in range(x1, x2) if max(img.at(x, y)) < 0x60)
sys.exit(0 if dark >= 20 else 1)
PY
}
# A digest of the status line's pixels.
status_digest() {
  look || return 1
  "$python" - "$work/now.ppm" $((fx + 4)) $((fx + 300)) $((fy + 528)) $((fy + 546)) "$(dirname "$screen")" <<'PY'
import sys, hashlib
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
print(hashlib.sha1(repr([img.at(x, y) for y in range(y1, y2) for x in range(x1, x2)]).encode()).hexdigest())
PY
}
# Whether the status line shows something else than DIGEST.
status_moved() { [[ "$(status_digest)" != "$1" ]]; }
# Presses at FROM in the region's lower half, holds until the drag shows its
# status line, moves to TO in two steps and lets go; then waits for
# CONDITION. A start drag shows each step in the status line (the new
# start); a length drag changes the region while the button is held, so
# it is let go once CONDITION holds.
drag_edge() {
  local kind="$1" from="$2" to="$3" what="$4" condition="$5" name="${6:-}" seen
  xdo "$frame" mousemove "$from" "$low" mousedown 1
  wait_until 10 status_text || { xdo "$frame" mouseup 1; fail "$what: the held press started no drag"; }
  seen=$(status_digest)
  xdo "$frame" mousemove $(((from + to) / 2)) "$low"
  if [[ "$kind" == start ]]; then
    wait_until 10 status_moved "$seen" || { xdo "$frame" mouseup 1; fail "$what: the status line did not follow the mouse"; }
    seen=$(status_digest)
  fi
  xdo "$frame" mousemove "$to" "$low"
  if [[ "$kind" == start ]]; then
    wait_until 10 status_moved "$seen" || { xdo "$frame" mouseup 1; fail "$what: the status line did not follow the mouse"; }
  else
    wait_until 10 eval "look && $condition" || { xdo "$frame" mouseup 1; fail "$what (while held)"; }
  fi
  xdo "$frame" mouseup 1
  await "$what" "$condition" "$name"
}
undo() {
  focus_frame
  xkey "$frame" ctrl+z
  local question undo
  question=$(second_window "$frame")
  [[ -n "$question" ]] || fail "Undo asked nothing"
  wait_until 5 shows "$question" Button "Undo"
  undo=$(awk '$1 == "control" && $3 == "Button" && $NF == "Undo" {print $2; exit}' "$HOST_DISPLAY_DUMP/$question.txt")
  [[ -n "$undo" ]] || fail "the undo question has no Undo button: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
  click_control "$question" "$undo" || fail "the Undo button could not be clicked"
}

drag_edge start $((l2 + 3)) $((l2 + bar + 3)) "the left edge dragged a bar right does not start the region at bar 2" \
  'spans 2 5' trimmed
echo "the left edge dragged to bar 2"
undo
await "Undo did not bring the region's start back to bar 1" 'spans 1 5' start-undone
echo "Undo: the region starts at bar 1 again"
drag_edge start $((l2 + 3)) $((l2 + bar + 3)) "the left edge dragged again does not start the region at bar 2" 'spans 2 5'
drag_edge end $((l2 + 5 * bar - 3)) $((l2 + 4 * bar - 3)) "the right end dragged a bar left does not end the region at bar 5" \
  'spans 2 4' shortened
echo "the right end dragged to bar 5"
undo
await "Undo did not give the region its end at bar 6 again" 'spans 2 5' end-undone
echo "Undo: the region ends at bar 6 again"

# Played from the song position at bar 1 (the numeric pad's 0) until
# the line passes bar 7, then stopped.
focus_frame
xkey "$frame" KP_0
farthest=0
await "the position line did not reach bar 7 while playing" 'line_reached $((l2 + 6 * bar))' playing
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ "$x" == "${last:-}" ]] || { last=$x; false; }'

# The audio window (Ctrl+6): its "Cha" box offers the audition device's
# channels in a pop-up menu; channel 2 chosen, the box shows it, and the Play
# button asks for an audio object of audio track 2 (the song has one for
# track 1 only).
# The "Cha" box (a white box 30 pixels wide framed in grey, in the header)
# as "x y" of its top-left corner; the header buttons' row and middles.
cha_box() {
  "$python" - "$work/now.ppm" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from ppm import Ppm
img = Ppm(sys.argv[1])
grey, white = (0x60, 0x60, 0x60), (0xFF, 0xFF, 0xFF)
for y in range(1, img.h - 16):
    for x in range(0, img.w - 30):
        if img.at(x, y) == grey and img.at(x + 29, y) == grey and all(img.at(x + i, y) == grey for i in range(30)) \
                and all(img.at(x + i, y + 1) == white for i in range(1, 29)) and img.at(x, y + 1) == grey \
                and img.at(x + 29, y + 1) == grey and img.at(x + 30, y + 1) != grey:
            print(x, y)
            sys.exit(0)
sys.exit(1)
PY
}
digest() {
  "$python" - "$work/now.ppm" "$@" "$(dirname "$screen")" <<'PY'
import sys, hashlib
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, y1, x2, y2 = (int(v) for v in sys.argv[2:6])
print(hashlib.sha1(repr([img.at(x, y) for y in range(y1, y2) for x in range(x1, x2)]).encode()).hexdigest())
PY
}
play_button() {
  "$python" - "$work/now.ppm" "$1" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from ppm import Ppm
img = Ppm(sys.argv[1])
y = int(sys.argv[2])
fills = {(0xE8, 0xE8, 0xE8), (0x90, 0xC0, 0x90)}
runs, x = [], 0
while x < img.w:
    if img.at(x, y) in fills:
        s = x
        while x < img.w and img.at(x, y) in fills:
            x += 1
        if 36 <= x - s <= 40:
            runs.append((s + x) // 2)
    else:
        x += 1
for i in range(len(runs) - 2):
    if runs[i + 1] - runs[i] == 44 and runs[i + 2] - runs[i + 1] == 44:
        print(runs[i + 2])
        sys.exit(0)
sys.exit(1)
PY
}
focus_frame
xkey "$frame" ctrl+6
await "the audio window shows no Cha box" 'read -r cx cy < <(cha_box)' audio-window
before=$(digest "$cx" "$cy" $((cx + 30)) $((cy + 16)))
below=$(digest "$cx" $((cy + 20)) $((cx + 40)) $((cy + 60)))
xdo "$frame" mousemove $((cx + 15)) $((cy + 8)) click 1
await "a click on the Cha box showed no pop-up menu" '[[ "$(digest "$cx" $((cy + 20)) $((cx + 40)) $((cy + 60)))" != "$below" ]]' channels
# The second item, a menu line (17 pixels) below the first.
xdo "$frame" mousemove $((cx + 20)) $((cy + 45)) click 1
await "the Cha box does not show the channel chosen" '[[ "$(digest "$cx" "$cy" $((cx + 30)) $((cy + 16)))" != "$before" ]] && [[ "$(digest "$cx" $((cy + 20)) $((cx + 40)) $((cy + 60)))" == "$below" ]]' channel-2
# The dropped file's row selected (its name bar), then Play.
read -r nx ny < <("$python" - "$work/now.ppm" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from ppm import Ppm
img = Ppm(sys.argv[1])
# The file's name bar, selected or not (an added file is selected).
for y in range(img.h):
    for x in range(img.w - 8):
        if all(img.at(x + i, y) == (0xC0, 0xC8, 0xD8) for i in range(8)) or \
                all(img.at(x + i, y) == (0x40, 0x60, 0xA0) for i in range(8)):
            print(x, y)
            sys.exit(0)
sys.exit(1)
PY
) || fail "the audio window lists no file"
xdo "$frame" mousemove $((nx + 10)) $((ny + 4)) click 1
look
px=$(play_button "$cy") || fail "the audio window's header shows no Link, Loop and Play buttons"
xdo "$frame" mousemove "$px" $((cy + 8)) click 1
question=$(second_window "$frame")
[[ -n "$question" ]] || fail "Play on channel 2 asked nothing"
wait_until 5 shows "$question" Static ".*audio track 2.*" ||
  fail "Play on channel 2 did not ask for an audio object of track 2: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
ok=$(awk '$1 == "control" && $3 == "Button" {print $2; exit}' "$HOST_DISPLAY_DUMP/$question.txt")
click_control "$question" "$ok" || fail "the alert's button could not be clicked"
echo "the Cha box set to 2: Play asks for an audio object of audio track 2"
quit
end_play_sessions
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output does not hold the trimmed region as played"
import sys
import numpy as np
from play_sessions import offset_of, read, read_source, sound_runs

src = read_source(sys.argv[1])
# The longest run of sound (10 ms blocks above -60 dB) over the files.
best = None
for path in sys.argv[2:]:
    rate, out = read(path)
    assert rate == 44100, rate
    left = out[:, 0]
    if len(left) // (rate // 100) < 10:
        continue
    for at, i in sound_runs(left, rate):
        if best is None or i - at > best[2] - best[1]:
            best = (left, at, i)
assert best is not None, 'no sound in the output'
left, first, end = best
block = 441
a = first * block
base = offset_of(src, left, a + block, rate // 2) - (a + block)
start = a + block
while start - 1 + base >= 0 and start > 0 and abs(left[start - 1] - src[start - 1 + base]) <= 2:
    start -= 1
stop = start
while stop < len(left) and stop + base < len(src) and abs(left[stop] - src[stop + base]) <= 2:
    stop += 1
print('output frames %d..%d hold source frames %d..%d' % (start, stop, start + base, stop + base))
assert start + base == 88200, 'the play starts at source frame %d, not at the trimmed start 88200' % (start + base)
assert stop + base == len(src) == 441000, 'the play ends at source frame %d, not at the file end' % (stop + base)
after = left[stop:stop + rate // 10]
assert np.abs(after).max() <= 2 if len(after) else True, 'sound goes on after the region'
before = left[max(0, start - rate // 10):start]
assert len(before) == 0 or np.abs(before).max() <= 2, 'sound comes before the region'
PY
echo "($mode) the region trimmed to bar 2 (undone once), its end shortened and undone, played the file from frame 88200 to its end"
