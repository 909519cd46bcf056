#!/usr/bin/env bash
# A song whose root folder launches, on track 2 at bar 6, an alias of the
# root folder itself (a circular structure the song check does not see), on
# a virtual X display, bare or (with "openbox" as the second argument) under
# a window manager. "DirectSound" is chosen on the "Audio Driver" page, the
# song opened, a 4 s 440 Hz WAV made by sox dropped on track 1 at bar 1
# through the X drag-and-drop protocol, and Play pressed: the alert "Circular
# Structure!" comes up once, EXIT goes on, and the WAV-file device's output
# holds the dropped region from its first frame, sample for sample.
# Usage: circular-structure-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-circular
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
make_tone 4
"$songtool" alias-of-root "$work/audio.MSP" "$work/audio.MSP" >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }

keep_play_sessions
open_bars_song 8
drop_tone

# An alert in front of the frame that says the structure is circular.
circular_alert() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    [[ "$w" == "$frame" ]] && continue
    viewable "$w" && shows "$w" Static "Circular Structure!" && { echo "$w"; return 0; }
  done
  return 1
}
xkey "$frame" KP_0
wait_until 20 circular_alert >/dev/null || fail "Play showed no \"Circular Structure!\" alert"
alert=$(circular_alert)
shows "$alert" Static "Please report how you did this..." || fail "the alert lacks its second line"
shows "$alert" Static "Try emptying the trash." || fail "the alert lacks its third line"
look alert
xkey "$alert" Return
wait_gone "$alert" || fail "the alert stayed after EXIT"
# The region plays on to its end (2 bars at 120), then Stop.
await "the position line did not pass bar 3 while playing" 'x=$(line_x); [[ -n "$x" ]] && (( x >= l2 + 2 * bar + 4 ))' played
circular_alert >/dev/null && fail "the alert came back while playing"
stop_and_quit

"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output does not hold the dropped region as played"
import sys
from play_sessions import plays_from_start, read_source

rate = 44100
plays = plays_from_start(read_source(sys.argv[1]), sys.argv[2:])
left, s1, o1, e1 = plays[0]
assert e1 - s1 >= 3.9 * rate, 'the region played %.2f s of 4' % ((e1 - s1) / rate)
print('played source frames %d..%d' % (o1, o1 + e1 - s1))
PY
echo "circular structure end to end ($mode): passed"
