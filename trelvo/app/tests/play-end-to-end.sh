#!/usr/bin/env bash
# Starts the audio editor on a WAV made by sox under a virtual X display,
# presses space, lets it play on the file device and compares what was
# played with the file; then closes the program, which must end with 0.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
work="$2"
for tool in Xvfb xdotool sox python3; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
mkdir -p "$work/home" "$work/tmp"
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 sine 440 sine 660 gain -3 || exit 1
cp "$work/in.wav" "$work/reference.wav"

source "$(dirname "$0")/xvfb-display.sh"

export DISPLAY="$display" HOST_DISPLAY=x11 HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=fast
export HOST_MIDI=loopback HOST_CONFIG_HOME="$work/home" TMPDIR="$work/tmp"
"$program" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!

window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
sleep 0.5
xkey "$window" space
# Played out when the output file has stopped growing.
last=-1
for _ in $(seq 100); do
  sleep 0.2
  size=$(stat -c %s "$work/out.wav" 2>/dev/null || echo 0)
  [[ "$size" -gt 44 && "$size" == "$last" ]] && break
  last=$size
done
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
