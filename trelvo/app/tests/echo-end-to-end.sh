#!/usr/bin/env bash
# The echo dialog from the mixer under a virtual X display, bare or with
# openbox (second argument "openbox"): the end-to-end program (first
# argument) sets a track's echo by X events and plays the project on the
# file device and saves its mix with Shift+E; numpy checks that what played
# and what was saved are the bursts plus their echo 500 ms later at half
# level (the delay also found by cross-correlation). Exits 77 (skipped) when
# Xvfb, xdotool or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" 2>/dev/null || [[ -e "$(dirname "$program")/bitmaps" ]] || exit 1
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: numpy is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
# Two short stereo noise bursts in 3 s, apart by more than the echo, over a
# low noise floor: the mix runs a track's stages only while the track
# sounds, so a silent stretch would cut the echo off.
/usr/bin/python3 - "$work/bursts.wav" <<'PY' || exit 1
import sys, wave
import numpy as np
rng = np.random.default_rng(4)
x = rng.uniform(-300, 300, (3 * 44100, 2))
for start in (0.2, 1.4):
    s = int(start * 44100)
    x[s:s + 2205] = rng.uniform(-12000, 12000, (2205, 2))
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2)
    w.setsampwidth(2)
    w.setframerate(44100)
    w.writeframes(x.astype("<i2").tobytes())
PY
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in echo-open echo-set; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$E2E_KEEP"/
# What played and what Shift+E saved.
for result in out.wav mix.wav; do
/usr/bin/python3 - "$work/bursts.wav" "$work/$result" "$work/echo.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(name):
    with wave.open(name, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit("FAIL: %s is not 16-bit stereo" % name)
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64).reshape(-1, 2)

x, y = read(sys.argv[1]), read(sys.argv[2])
n = len(x)
# The output starts after some silence: aligned on the first burst's onset.
first = lambda s: int(np.argmax(np.abs(s[:, 0]) > 1000))
y = y[first(y) - first(x):]
if first(y) != first(x) or len(y) < n:
    sys.exit("FAIL: the output holds %d frames from the first burst on, the source %d" % (len(y), n))
y = y[:n]
# 500 ms is 22050 frames; the mixer's delay line reads one frame short of
# its length (its reader runs one stereo frame ahead of the writer).
d = 22050 - 1
echo = np.zeros_like(x)
echo[d:] = x[:-d] * 16384 / 32768
want = x + echo
err = np.max(np.abs(y - want))
# The delay as the residual shows it: its cross-correlation with the source.
res = (y - x)[:, 0]
corr = np.correlate(res, x[:, 0], mode="full")[n - 1:]
lag = int(np.argmax(corr))
print("echo in %s: delay %d frames by correlation, largest deviation from the model %.1f" % (sys.argv[2].split("/")[-1], lag, err))
if lag != d:
    sys.exit("FAIL: the echo lies %d frames after the source, not %d (track: %s)" % (lag, d, open(sys.argv[3]).read().strip()))
if err > 2:
    sys.exit("FAIL: %s is off the model by %.1f" % (sys.argv[2], err))
PY
done
echo "ok ($wm)"
