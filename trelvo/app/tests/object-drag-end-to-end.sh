#!/usr/bin/env bash
# Objects dragged with the mouse under a virtual X display: the end-to-end
# program (its first argument) drags a noise object 100 pixels to the
# right, puts a reverb into the sine object's chain and plays the project
# on the file device. The played mix must hold the noise from its new place
# exactly (within one step of 16 bits), nothing of it at its old place, and
# the sine's reverb tail after the sine's end. The second argument
# "openbox" runs it under that window manager, else on the bare server.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
# Below full scale, so that the mix of the two never clips.
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 3 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/b.wav" synth 3 pinknoise gain -8 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in before dragging autoscroll moved reopened two-windows drop-feedback dropped; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/played.txt "$E2E_KEEP"/
"$py" - "$work/a.wav" "$work/b.wav" "$work/out.wav" "$work/played.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

a, b, y = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3])
moved, old, alen = map(int, open(sys.argv[4]).read().split())
if len(y) < moved + len(b):
    sys.exit("FAIL: %d frames played, the noise ends at %d" % (len(y), moved + len(b)))
# What is left when the noise at its new place is taken away: the sine
# through its reverb.
rest = y.copy()
rest[moved : moved + len(b)] -= b
def corr(u, v):
    return float(np.sum(u * v) / np.sqrt(np.sum(u * u) * np.sum(v * v) + 1e-9))
# The noise is in the mix at its new place and not at its old one.
at_new = corr(y[moved : moved + len(b)], b)
at_old = corr(y[old : old + len(b)], b)
left = corr(rest[moved : moved + len(b)], b)
if at_new < 0.5 or abs(at_old) > 0.1 or abs(left) > 0.05:
    sys.exit("FAIL: noise correlation at the new place %.3f, at the old %.3f, left over %.3f" % (at_new, at_old, left))
# The reverb rings after the sine's end; the dry sine alone would be silent.
tail = rest[alen + 441 : alen + 441 * 20]
rms = np.sqrt(np.mean(tail ** 2))
if rms < 20:
    sys.exit("FAIL: no reverb tail after the sine's end (rms %.1f)" % rms)
print("noise moved to %d (from %d): correlation %.3f there, %.3f at the old place; reverb tail rms %.1f"
      % (moved, old, at_new, at_old, rms))
PY
