#!/usr/bin/env bash
# Fader automation under a virtual X display, bare or with openbox (second
# argument "openbox"): the end-to-end program (its first argument) switches
# on the automation of track 2 (pink noise; track 1 a 440 Hz sine), drags
# its fader to the bottom while playing and holds it, then plays again
# without a touch. numpy checks that in both playings the noise is there
# before the press and falls while the fader stood at the bottom (by 40 dB
# in the second playing), and that the sine plays on unchanged.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
source "$(dirname "$0")/xvfb-display.sh"
# The generated default skin, beside the program as it runs here.
ln -sfn "$built/bitmaps" "$(dirname "$program")/bitmaps" || exit 1
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "SKIP: numpy is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
sox -n -r 44100 -c 2 -b 16 "$work/sine.wav" synth 8 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/noise.wav" synth 8 pinknoise gain -20 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in automation-on automation-writing automation-following; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
/usr/bin/python3 - "$work/written.wav" "$work/replayed.wav" "$work/automation.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(name):
    with wave.open(name, "rb") as w:
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64).reshape(-1, 2)[:, 0]

def levels(x, a, b):
    # The noise (above 2 kHz, where the sine has nothing) and the sine's own
    # level over frames a..b, in dB.
    if a < 0 or b > len(x) or b - a < 8192:
        sys.exit("FAIL: %d frames played, the stretch %d..%d is missing" % (len(x), a, b))
    seg = x[a:b]
    spec = np.abs(np.fft.rfft(seg * np.hanning(len(seg)))) / len(seg)
    f = np.fft.rfftfreq(len(seg), 1 / 44100)
    noise = 10 * np.log10(np.sum(spec[f > 2000] ** 2) + 1e-20)
    # The sine's power over its window's main lobe: a single bin would lose
    # up to 1.4 dB as 440 Hz falls between bins of a stretch of another length.
    sine = 10 * np.log10(np.sum(spec[np.abs(f - 440) < 20] ** 2) + 1e-24)
    return noise, sine

pressed, bottom, released = (int(v) for v in open(sys.argv[3]).read().split())
rate = 44100
# The first playing renders ahead of where the fader writes: there the
# envelope still runs from the last written point back up to the track's
# level at the project's end, so the noise falls less. The second playing
# follows the written bottom.
for name, lag, drop in ((sys.argv[1], rate * 3 // 4, 12), (sys.argv[2], rate // 4, 40)):
    x = read(name)
    before = levels(x, rate // 5, pressed - rate // 10)
    during = levels(x, bottom + lag, released - rate // 10)
    print("%s: noise %.1f dB before the press, %.1f dB at the bottom; sine %.1f / %.1f dB" %
          (name, before[0], during[0], before[1], during[1]))
    if during[0] > before[0] - drop:
        sys.exit("FAIL: %s keeps the noise while the fader stood at the bottom" % name)
    if abs(during[1] - before[1]) > 1:
        sys.exit("FAIL: %s: the sine changed with track 2's fader" % name)
PY
