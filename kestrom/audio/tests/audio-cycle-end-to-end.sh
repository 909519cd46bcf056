#!/usr/bin/env bash
# A cycle played over an audio region, on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. "DirectSound" is
# chosen on the "Audio Driver" page, a song with an audio object on track 1
# is opened and a 10 s noise WAV made by sox is dropped there at bar 1. The
# cycle is drawn by a drag in the bar ruler's upper strip from bar 2 to bar
# 3; Play starts at the left locator; the position line is watched jumping
# back to bar 2 at least twice, then Stop. The WAV-file device's output holds,
# frame by frame, the source frame at the song position of each output
# frame: from bar 2 (2 s, frame 88200) on, back to it at each wrap, no frame
# missing or repeated.
# Usage: audio-cycle-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-cycle
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
sox -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 10 whitenoise gain -8 || exit 1
keep_play_sessions
open_bars_song 8
"$dropper" "$frame" $((l2 + 2 - wx)) $((ry - wy)) "$work/noise.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped

# The cycle: a drag in the ruler's upper strip from the line of bar 2 to the
# line of bar 3 (the position strip lies below it, above track 1).
bar2=$((l2 + bar))
bar3=$((l2 + 2 * bar))
cy=$((t2 - row - 24))
strip_colour() { "$python" "$screen" colour "$work/now.ppm" "$1" "$cy"; }
look || fail "no screenshot"
plain=$(strip_colour $((l2 + 3 * bar + bar / 2)))
xdo "$frame" mousemove $((bar2 + 1)) "$cy" mousedown 1
xdo "$frame" mousemove $((bar2 + bar / 2)) "$cy"
xdo "$frame" mousemove $((bar3 + 1)) "$cy"
xdo "$frame" mouseup 1
await "the ruler shows no cycle from bar 2 to bar 3" \
  '[[ $(strip_colour $((bar2 + bar / 2))) != "$plain" && $(strip_colour $((l2 + 3 * bar + bar / 2))) == "$plain" ]]' cycle
line0=$(line_x)

# Play: the line starts at the left locator and jumps back to it at the
# right one; after the second jump, Stop.
xkey "$frame" KP_0
jumps=0
last=""
counted() {
  local x
  x=$(line_x)
  [[ -n "$x" ]] || return 1
  ((x >= bar2 - 2 && x <= bar3 + 2)) || fail "the position line left the cycle: at $x (bar 2 at $bar2, bar 3 at $bar3)"
  [[ -n "$last" ]] && ((x < last - bar / 2)) && jumps=$((jumps + 1))
  last=$x
  ((jumps >= 2))
}
await "the position line did not jump back to bar 2 twice" counted cycling
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ -n "$x" && "$x" == "${stopped:-}" ]] || { stopped=$x; false; }'
quit
end_play_sessions

"$python" - "$work/noise.wav" "$work"/session-*.wav <<'PY' || fail "the output is not the cycle of the region as the song played it"
import sys
from play_sessions import check_cycle
# At 120 bpm the cycle runs from bar 2 (2 s) to bar 3 (4 s); Play starts at
# the left locator.
check_cycle(sys.argv[1], sys.argv[2:], start=2, first_end=4, cycle_start=2, cycle_length=2)
PY
echo "ok ($mode)"
