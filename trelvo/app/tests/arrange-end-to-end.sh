#!/usr/bin/env bash
# The arrangement's clipboard under a virtual X display: the end-to-end
# program (its first argument) runs the editor, marks a range with the
# mouse, copies it, pastes it on another track and plays the project on
# the file device; the played mix must equal a numpy model of the two
# tracks (the first through its volume envelope) within one step of 16 bits.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
source "$(dirname "$0")/xvfb-display.sh"
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 sine 440 sine 660 gain -8 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
"$py" - "$work/in.wav" "$work/out.wav" "$work/played.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

x, y = read(sys.argv[1]), read(sys.argv[2])
lines = open(sys.argv[3]).read().split("\n")
a, b, p, length, start = map(int, lines[0].split())
points = [tuple(map(int, l.split())) for l in lines[1:] if l.strip()]
# Track 1: the WAV from 0 through the envelope, a polyline from (0, fader)
# through the points to (length, fader); gain (value + 32768) / 65535.
pos = [0] + [q[0] for q in points] + [length]
val = [32767] + [q[1] for q in points] + [32767]
gain = (np.interp(np.arange(len(x)), pos, val) + 32768.0) / 65535.0
mix = np.zeros((length, 2))
mix[: len(x)] += x * gain[:, None]
# Track 2: the copied span [a, b) at p, at unity.
mix[p : p + (b - a)] += x[a:b]
# Played from the cursor to the project's end.
mix = mix[start:]
n = len(mix)
if len(y) < n:
    sys.exit("FAIL: %d frames played, %d expected" % (len(y), n))
error = np.abs(y[:n] - mix)
worst = error.max()
if worst > 1.0:
    at = int(error.max(1).argmax())
    sys.exit("FAIL: the mix differs by %.2f at frame %d (played %s, model %s)" % (worst, at + start, y[at], mix[at]))
if np.abs(y[n:]).max(initial=0) > 0:
    sys.exit("FAIL: something played after the project's end")
print("range [%d, %d) pasted at %d on the second track, played from %d: the mix matches the model within %.2f"
      % (a, b, p, start, worst))
PY
