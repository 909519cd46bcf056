#!/usr/bin/env bash
# Track header buttons, the object editor and the waveform pencil worked by
# X events under a virtual X display (the end-to-end program is the first
# argument; "openbox" as the second runs it under that window manager).
# The played mixes must hold: the sine at 0 dB (-6 dB of object volume, +6
# dB of object EQ at its frequency) on the right only (the object panned to
# its right end) and none of the muted noise;
# in the wave project, the drawn stretch at the drawn value.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 3 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/b.wav" synth 3 pinknoise gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/c.wav" synth 2 sine 220 gain -10 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in headers muted editor edited page-fades page-time-pitch page-mini page-maxi eq-dialog compressor-dialog maxi-after-dialogs moved reopened linked zoomed drawing drawn effect-dialog effect-typed; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/
"$py" - "$work" <<'PY' || exit 1
import sys, wave
import numpy as np
work = sys.argv[1]

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

a, b, y = read(work + "/a.wav"), read(work + "/b.wav"), read(work + "/out-headers.wav")
n = int(open(work + "/played.txt").read().split()[0])
if len(y) < n:
    sys.exit("FAIL: %d frames played, the sine has %d" % (len(y), n))
y = y[:n]
def corr(u, v):
    return float(np.sum(u * v) / np.sqrt(np.sum(u * u) * np.sum(v * v) + 1e-9))
a = a[:n]
gain = float(np.sum(y[:, 1] * a[:, 1]) / np.sum(a[:, 1] * a[:, 1]))
noise = corr(y[:, 1] - gain * a[:, 1], b[:n, 1])
left = float(np.sqrt(np.mean(y[:, 0] ** 2)))
# -6 dB of object volume and the object EQ's +6 dB peak at the sine's 440 Hz.
if abs(20 * np.log10(max(gain, 1e-9))) > 0.5:
    sys.exit("FAIL: the sine plays on the right at a gain of %.4f, not 0 dB (-6 dB volume, +6 dB EQ)" % gain)
if left > 2:
    sys.exit("FAIL: the left side is not silent under the pan (rms %.1f)" % left)
if abs(noise) > 0.05 or abs(corr(y[:, 1], b[:n, 1])) > 0.05:
    sys.exit("FAIL: the muted noise is in the mix (correlation %.3f)" % noise)
print("sine on the right at gain %.4f (%.2f dB), left rms %.2f, muted noise correlation %.3f" %
      (gain, 20 * np.log10(gain), left, noise))

d = read(work + "/out-drawn.wav")
c = read(work + "/c.wav")
start, end, value, halves = map(int, open(work + "/drawn.txt").read().split())
drawn = d[start + 8 : end - 8, 0]
if len(drawn) < 100 or np.max(np.abs(drawn - value)) > 1:
    sys.exit("FAIL: the drawn stretch %d..%d does not hold %d (range %s)" % (start, end, value,
             (drawn.min(), drawn.max()) if len(drawn) else "empty"))
# The upper half of a stereo display is the left channel alone.
other = d[start + 8 : end - 8, 1]
if halves and np.max(np.abs(other - c[start + 8 : end - 8, 1])) > 1:
    sys.exit("FAIL: the right channel changed under a stroke in the upper half")
if not halves and np.max(np.abs(other - value)) > 1:
    sys.exit("FAIL: the right channel does not hold the drawn value")
outside = np.max(np.abs(d[: start - 100] - c[: start - 100])) if start > 100 else 0
if outside > 1:
    sys.exit("FAIL: samples before the stroke changed by %d" % outside)
print("drawn %d..%d at %d; the rest as it was" % (start, end, value))
PY
