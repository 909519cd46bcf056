#!/usr/bin/env bash
# A cycle whose locators move while it plays over an audio region, on a
# virtual X display, bare or (with "openbox" as the second argument) under a
# window manager. "DirectSound" is chosen on the "Audio Driver" page, a song
# with an audio object on track 1 is opened and a 10 s noise WAV made by sox
# is dropped there at bar 1. The cycle is drawn by a drag in the bar ruler's
# upper strip from bar 2 to bar 5; Play starts at the left locator; early in
# the first turn the range is dragged one bar on, to bar 3 .. bar 6, and the
# button is held until the position line has jumped back to bar 3 (the song
# and its audio take the range while it is dragged); after a second jump,
# Stop. The
# WAV-file device's output holds, frame by frame, the source frame at the
# song position of each output frame: from bar 2 (2 s, frame 88200) on up to
# the new right locator (bar 6, 10 s), then from the new left locator (bar 3,
# 4 s) at each wrap, no frame missing or repeated.
# Usage: audio-locators-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-locators
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
sox -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 14 whitenoise gain -8 || exit 1
keep_play_sessions
open_bars_song 8
"$dropper" "$frame" $((l2 + 2 - wx)) $((ry - wy)) "$work/noise.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped

# The cycle: a drag in the ruler's upper strip from the line of bar 2 to the
# line of bar 5 (the position strip lies below it, above track 1).
bar2=$((l2 + bar))
bar3=$((l2 + 2 * bar))
bar4=$((l2 + 3 * bar))
bar5=$((l2 + 4 * bar))
bar6=$((l2 + 5 * bar))
cy=$((t2 - row - 24))
strip_colour() { "$python" "$screen" colour "$work/now.ppm" "$1" "$cy"; }
look || fail "no screenshot"
plain=$(strip_colour $((l2 + 6 * bar + bar / 2)))
xdo "$frame" mousemove $((bar2 + 1)) "$cy" mousedown 1
xdo "$frame" mousemove $((bar3 + 1)) "$cy"
xdo "$frame" mousemove $((bar5 + 1)) "$cy"
xdo "$frame" mouseup 1
await "the ruler shows no cycle from bar 2 to bar 5" \
  '[[ $(strip_colour $((bar2 + bar / 2))) != "$plain" && $(strip_colour $((bar4 + bar / 2))) != "$plain" && $(strip_colour $((bar5 + bar / 2))) == "$plain" ]]' cycle

# Play: the line starts at the left locator. An eighth of a bar in (5.75 s
# before the wrap), the range is dragged from its middle one bar on.
xkey "$frame" KP_0
await "the position line did not pass bar 2 and an eighth" 'x=$(line_x); [[ -n "$x" ]] && ((x >= bar2 + bar / 8 && x < bar3))' playing
xdo "$frame" mousemove $((bar3 + bar / 2)) "$cy" mousedown 1
xdo "$frame" mousemove "$bar4" "$cy"
xdo "$frame" mousemove $((bar4 + bar / 2)) "$cy"
await "the ruler does not show the cycle moved to bar 3 .. bar 6" \
  '[[ $(strip_colour $((bar2 + bar / 2))) == "$plain" && $(strip_colour $((bar5 + bar / 2))) != "$plain" && $(strip_colour $((bar6 + bar / 2))) == "$plain" ]]' moved
# The line runs on to bar 6 and jumps back to bar 3 while the button is
# still down; then the button is let go, and after the second jump, Stop.
jumps=0
last=""
counted() {
  local x
  x=$(line_x)
  [[ -n "$x" ]] || return 1
  ((x >= bar2 - 2 && x <= bar6 + 2)) || fail "the position line left the cycle: at $x (bar 2 at $bar2, bar 6 at $bar6)"
  if [[ -n "$last" ]] && ((x < last - bar / 2)); then
    # (Past the old right locator: the screenshots come too far apart to
    # catch it near the new one.)
    ((last > bar5 && x >= bar3 - 2 && x < bar4)) || fail "the line jumped from $last to $x (bar 3 at $bar3, bar 5 at $bar5)"
    jumps=$((jumps + 1))
  fi
  last=$x
  ((jumps >= want))
}
want=1
await "the position line did not jump back to bar 3 while the range was held" counted cycling
xdo "$frame" mouseup 1
want=2
await "the position line did not jump back to bar 3 a second time" counted
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ -n "$x" && "$x" == "${stopped:-}" ]] || { stopped=$x; false; }'
quit
end_play_sessions

"$python" - "$work/noise.wav" "$work"/session-*.wav <<'PY' || fail "the output is not the cycle of the region as the song played it"
import sys
from play_sessions import check_cycle
# At 120 bpm: the first turn from bar 2 (2 s) to the moved right locator at
# bar 6 (10 s), every later one from bar 3 (4 s) to bar 6.
check_cycle(sys.argv[1], sys.argv[2:], start=2, first_end=10, cycle_start=4, cycle_length=6)
PY
echo "ok ($mode)"
