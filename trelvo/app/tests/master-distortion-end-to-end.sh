#!/usr/bin/env bash
# The master's distortion edited live from the master chain's editor under a
# virtual X display (the end-to-end program is the first argument;
# "openbox" as the second runs it under that window manager): in what the
# file device played, the 1 kHz tone must pass as it is before the level
# was typed, be shaped by the distortion's table from then until Cancel,
# and pass as it is again after Cancel.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The mixer's skin beside the program.
ln -s "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 12 sine 1000 gain -12 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in distortion-mixer distortion-chain distortion-entry distortion-dialog distortion-typed; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
"$py" - "$work/master.wav" "$work/master.txt" "$work/tone.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels())[:, 0].astype(np.int64)

x, tone = read(sys.argv[1]), read(sys.argv[3])
changed, cancelled, level = (int(v) for v in open(sys.argv[2]).read().split())
rate = 44100
# The shaping table of a level of 100 at the knee level of the master's block.
d, g, k = 10.0, 32768 * 10 ** (level / 20.0), 1.0
h = g / d
i = np.arange(32768, dtype=np.float64)
table = np.where(i < np.trunc(h), np.minimum(d * i, 32767),
                 np.minimum(k * (np.sqrt(np.maximum((i - h) / (32768 - h) + 0.01, 0)) - 0.1) * 32700 + g + (1 - k) * (i - h), 32767))
table = np.trunc(table).astype(np.int64)
peak = int(np.abs(tone).max())

def stretch(a, n):
    if a < 0 or a + n > len(x):
        sys.exit("FAIL: %d frames played, the stretch %d..%d is missing" % (len(x), a, a + n))
    return x[a:a + n]

def third(s):
    # The third harmonic against the fundamental, in dB.
    spec = np.abs(np.fft.rfft(s * np.hanning(len(s))))
    f = np.fft.rfftfreq(len(s), 1.0 / rate)
    at = lambda hz: spec[np.argmin(np.abs(f - hz))]
    return 20 * np.log10(at(3000) / at(1000) + 1e-12)

n = rate // 2
# Half a second before the change, half a second from half a second after
# it (the played blocks lag the clock), and half a second from a second
# after Cancel.
parts = {"before": stretch(changed - n - rate // 4, n), "shaped": stretch(changed + rate // 2, n),
         "after": stretch(cancelled + rate, n)}
for name, s in parts.items():
    print("%s: peak %d, third harmonic %.1f dB" % (name, np.abs(s).max(), third(s)))
for name in ("before", "after"):
    s = parts[name]
    if abs(int(np.abs(s).max()) - peak) > 2 or third(s) > -60:
        sys.exit("FAIL: %s the tone does not pass as it is (peak %d of %d, third harmonic %.1f dB)" %
                 (name, np.abs(s).max(), peak, third(s)))
s = parts["shaped"]
want = int(table[peak])
if abs(int(np.abs(s).max()) - want) > 2 or third(s) < -40:
    sys.exit("FAIL: the typed level does not shape the tone (peak %d, the table gives %d; third harmonic %.1f dB)" %
             (np.abs(s).max(), want, third(s)))
PY
