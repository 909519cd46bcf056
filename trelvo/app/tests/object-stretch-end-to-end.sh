#!/usr/bin/env bash
# An object of a virtual project stretched by the object editor (its knob,
# then a factor typed into its field) and played, under a virtual X display,
# bare or with openbox (second argument "openbox"); the end-to-end program is the first argument. The
# played burst (one second of 440 Hz left and 660 Hz right in the source)
# must last as much longer at its own pitch and level (numpy). Exits 77 (skipped) when
# Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 1 sine 440 sine 660 gain -8 || exit 1
sox "$work/tone.wav" "$work/burst.wav" pad 0 1 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in project time-pitch stretched played; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$E2E_KEEP"/
"$py" - "$work" <<'PY' || exit 1
import sys, wave
import numpy as np
work = sys.argv[1]

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

src, y = read(work + "/burst.wav"), read(work + "/out.wav")
factor = float(open(work + "/played.txt").read().split()[1])
rate = 44100
window = rate // 100
def burst_end(x):
    n = len(x) // window
    rms = np.sqrt((x[: n * window, 0].reshape(n, window) ** 2).mean(axis=1))
    loud = np.nonzero(rms > 0.5 * rms.max())[0]
    return (loud[-1] + 1) * window, rms[loud].mean()
def pitch(x):
    x = x * np.hanning(len(x))
    s = np.abs(np.fft.rfft(x, 8 * len(x)))
    k = int(np.argmax(s))
    a, b, c = np.log(s[k - 1 : k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * rate / (8 * len(x))
end_src, level_src = burst_end(src)
end, level = burst_end(y)
steady = y[rate // 10 : end - rate // 10]
hz = [pitch(steady[:, 0]), pitch(steady[:, 1])]
print("stretch %.3f: source burst %d frames; played %d frames, %.2f / %.2f Hz, level %.1f against %.1f" % (factor, end_src, end, hz[0], hz[1], level, level_src))
ok = abs(end - factor * end_src) <= 0.02 * factor * end_src
ok = ok and abs(hz[0] - 440) < 2.2 and abs(hz[1] - 660) < 3.3
ok = ok and abs(20 * np.log10(level / level_src)) < 1.0
if not ok:
    sys.exit("FAIL: the played burst is not the source stretched at its pitch and level")
PY
echo "the object stretched by the factor typed into the object editor played as much longer at its pitch"
