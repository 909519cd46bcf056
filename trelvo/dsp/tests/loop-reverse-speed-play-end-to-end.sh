#!/usr/bin/env bash
# A WAV played looped, backward and at about 1.5 times the speed by a user under a
# virtual X display, bare or with openbox (second argument "openbox"), on
# the file device in real time: a range is marked with the mouse; the
# transport console's Loop and Play loop it until Stop; Playback "Change
# Play Direction" and the space key play it backward once; the direction
# changed back, the console's scrub knob held at about 1.5 times the speed
# plays it faster; backward again, Home puts the cursor at the start and the
# space key plays the whole file backward once. Each output must hold the
# samples numpy computes for the same range, direction and speed
# (played_samples.py).
# Exits 77 (skipped) when Xvfb, xdotool, numpy (or openbox) is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
tests="$(cd "$(dirname "$0")" && pwd)"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
py=/usr/bin/python3
"$py" -c 'import numpy' 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
export HOST_AUDIO_CLOCK=realtime HOST_AUDIO_OUT="$work/out.wav"

# One second whose left samples all differ, so that each played frame tells
# where in the file it came from.
"$py" - "$work/in.wav" <<'PY' || exit 1
import sys, wave
import numpy as np
i = np.arange(44100, dtype=np.int64)
left = (i * 7919) % 65536 - 32768
right = (i * 104729) % 65536 - 32768
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100)
    w.writeframes(np.stack([left, right], axis=1).astype("<i2").tobytes())
PY
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
# The default skin, which places the console's controls.
ln -s "$built/bitmaps" "$work/bin/bitmaps" || exit 1
shot() { screenshot "$1"; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

"$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL ($wm): $*"; ls -la "$work"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
window=$(find_window "in.HDP")
[[ -n "$window" ]] || fail "no window shows the file"
frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
[[ -n "$frame" ]] || fail "no main window"
window_origin "$frame" || fail "the main window has no place on the screen"
eval "$(xdotool getwindowgeometry --shell "$window")"

# About 8000 frames marked by a 100-pixel drag.
y=$((Y + 167))
xdo "$window" mousemove $((X + 96)) $y mousedown 1 mousemove $((X + 146)) $y mousemove $((X + 196)) $y mouseup 1
settle "$window"
shot marked

# The console from View > Transport Control, moved off the project window.
console=$(xdotool search --name "^Transport Console$" 2>/dev/null | head -1)
if [[ -z "$console" ]]; then
  bar_menu "$frame" 170 n || fail "the View menu did not open"
  console=$(find_window "^Transport Console$")
fi
[[ -n "$console" ]] || fail "no Transport Console window"
xdotool windowmove "$console" 380 420
settle "$console"
window_origin "$console" || fail "the console has no place"
cx=$wx cy=$wy
click() { xdo "$console" mousemove $((cx + $1)) $((cy + $2)) click 1; }

# The frames the open output holds so far (0 while none is open).
frames_written() {
  "$py" - "$work/out.wav.partial" <<'PY'
import sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print(0); sys.exit()
at = data.find(b"data")
print(max(0, (len(data) - at - 8) // 4) if at >= 0 else 0)
PY
}
written_beyond() { (($(frames_written) >= $1)); }
# The output of one play, complete once its units closed: kept as NAME.
take_output() {
  wait_until 20 test -s "$work/out.wav" || fail "the $1 play left no output file"
  mv "$work/out.wav" "$work/$1.wav"
}

# Loop on, Play: the range again and again until Stop.
rm -f "$work/out.wav"
click 265 46 || fail "Loop could not be clicked"
click 139 45 || fail "Play could not be clicked"
wait_until 30 written_beyond 45000 || fail "the looped play wrote $(frames_written) frames"
shot looping
click 98 45 || fail "Stop could not be clicked"
take_output looped
click 265 46 || fail "Loop could not be switched off"

# Backward: the range once from its end to its start; it stops by itself.
bar_menu "$frame" 311 d || fail "the Playback menu did not open"
settle "$window"
xkey "$window" space
take_output reversed

# Forward again; the scrub knob pressed 15 pixels right of and 13 below its
# centre plays the range once at about 1.5 times the speed (or until it is
# let go).
bar_menu "$frame" 311 d || fail "the Playback menu did not open"
settle "$window"
kx=$((313 + 30)) ky=$((16 + 31))
xdo "$console" mousemove $((cx + kx + 15)) $((cy + ky + 13)) mousedown 1
played_or_beyond() { test -s "$work/out.wav" || written_beyond "$1"; }
wait_until 20 played_or_beyond 6000 || fail "the scrub knob wrote $(frames_written) frames"
shot faster
xdo "$console" mouseup 1
take_output faster
# Backward from a cursor at the start: the whole file from its end.
bar_menu "$frame" 311 d || fail "the Playback menu did not open"
settle "$window"
xkey "$window" Home
settle "$window"
xkey "$window" space
take_output whole-reversed
shot whole-reversed
keep
# The console's close button, then Alt+F4 on the frame ends the editor.
click 301 10
wait_gone "$console" || fail "the close button did not close the console"
xkey "$frame" alt+F4
gone() { ! kill -0 "$editor" 2>/dev/null; }
wait_until 20 gone || fail "the editor did not end"
ends "$editor" || exit 1

# The range from the looped output: where its first pass starts and ends.
range=$("$py" - "$work/in.wav" "$work/looped.wav" <<'PY'
import sys, wave
import numpy as np
def frames(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.int64)
source, played = frames(sys.argv[1]), frames(sys.argv[2])
if not len(played) or not played[0].any():
    sys.exit("FAIL: the looped output starts with silence")
start = int(np.nonzero((source == played[0]).all(axis=1))[0][0])
run = 0
while run < len(played) and start + run < len(source) and (played[run] == source[start + run]).all():
    run += 1
print(start, start + run)
PY
) || { echo "FAIL ($wm): $range"; exit 1; }
read -r from to <<<"$range"
n=$((to - from))
((7500 <= n && n <= 8400)) || { echo "FAIL ($wm): a 100-pixel drag marked $n frames"; exit 1; }
# Five passes, as many as the output holds whole.
said=$("$py" "$tests/played_samples.py" "$work/in.wav" "$work/looped.wav" loop "$from" "$to" 5 2>&1) ||
  { echo "FAIL ($wm) looped: $said"; exit 1; }
echo "looped [$from, $to): $said"
said=$("$py" "$tests/played_samples.py" "$work/in.wav" "$work/reversed.wav" reverse "$from" "$to" 2>&1) ||
  { echo "FAIL ($wm) reversed: $said"; exit 1; }
echo "reversed: $said"
# About 1.5 times the speed from the range start, 5000 frames (the range
# lasts some 5400): the knob's angle gives the speed only to the pixel, so
# the step is the one of 1.47 to 1.53 times (96338 to 100270 / 65536) whose
# output is the one played.
said=$("$py" "$tests/played_samples.py" "$work/in.wav" "$work/faster.wav" speed "$from" 96338-100270 5000 2>&1) ||
  { echo "FAIL ($wm) faster: $said"; exit 1; }
echo "faster: $said"
said=$("$py" "$tests/played_samples.py" "$work/in.wav" "$work/whole-reversed.wav" reverse 0 44100 2>&1) ||
  { echo "FAIL ($wm) backward from the start: $said"; exit 1; }
echo "backward from the start: $said"
