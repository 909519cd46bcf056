#!/usr/bin/env bash
# Starts the audio editor on a WAV made by sox under a virtual X display,
# presses space, lets it play on the file device and compares what was
# played with the file; then closes the program, which must end with 0.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
source "$(dirname "$0")/xvfb-display.sh"
export HOST_AUDIO_OUT="$work/out.wav"
"$program" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!

window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
xkey "$window" space
wait_played "$work/out.wav" || { echo "FAIL: nothing was played"; cat "$work/log.txt"; kill "$editor"; exit 1; }
xkey "$window" alt+F4
ends "$editor" || exit 1
cmp -s "$work/in.wav" "$work/reference.wav" || { echo "FAIL: the WAV file changed"; exit 1; }
python3 - "$work/in.wav" "$work/out.wav" <<'PY' || exit 1
import sys, wave
a, b = wave.open(sys.argv[1]), wave.open(sys.argv[2])
if (a.getnchannels(), a.getsampwidth(), a.getframerate()) != (b.getnchannels(), b.getsampwidth(), b.getframerate()):
    sys.exit("FAIL: the output has another format")
x, y = a.readframes(a.getnframes()), b.readframes(b.getnframes())
if y[:len(x)] != x:
    sys.exit("FAIL: the played samples differ from the file")
if any(y[len(x):]):
    sys.exit("FAIL: something played after the end of the file")
print("played %d frames as in the file" % a.getnframes())
PY
