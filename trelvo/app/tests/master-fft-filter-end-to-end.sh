#!/usr/bin/env bash
# The real-time FFT filter's editor opened from the mixer's master strip
# and worked by X events under a virtual X display (the end-to-end program
# is the first argument; "openbox" as the second runs it under that window
# manager): while a 500 Hz and a 5 kHz tone play, the curve drawn down over
# the upper frequencies must lower the 5 kHz tone in what the file device
# played and leave the 500 Hz tone as it was. Exits 77 (skipped) when
# Xvfb, xdotool, sox, ImageMagick or numpy is missing.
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
command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/tones.wav" synth 12 sine 500 synth 12 sine mix 5000 gain -9 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in master-mixer master-fft-open master-fft-editor-open master-fft-drawn master-fft-editor-drawn; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
"$py" - "$work/master.wav" "$work/master.txt" <<'PY' || exit 1
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
rate = w.getframerate()
x = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels())[:, 0].astype(np.float64)
changed = int(open(sys.argv[2]).read().split()[0])

def level(f, a, n):
    s = x[a:a + n]
    k = np.arange(a, a + n)
    return 20 * np.log10(2 * abs(np.sum(s * np.exp(-2j * np.pi * f * k / rate))) / n / 32768.0)

n = rate // 2
# Half a second that ends before the curve changed (the editor opened a
# second after the start), and half a second from a second after it.
a0, a1 = changed - n - rate // 4, changed + rate
if a0 < rate // 2 or a1 + n > len(x):
    sys.exit("FAIL: too little was played around the drawing (%d frames, drawn at %d)" % (len(x), changed))
low0, low1 = level(500, a0, n), level(500, a1, n)
high0, high1 = level(5000, a0, n), level(5000, a1, n)
print("500 Hz %.1f -> %.1f dB, 5 kHz %.1f -> %.1f dB (%d frames, drawn at %d)" % (low0, low1, high0, high1, len(x), changed))
if high0 < -20.0:
    sys.exit("FAIL: before the drawing the 5 kHz tone played at %.1f dB only" % high0)
if high0 - high1 < 18.0:
    sys.exit("FAIL: the 5 kHz tone fell by %.1f dB only" % (high0 - high1))
if abs(low1 - low0) > 1.0:
    sys.exit("FAIL: the 500 Hz tone changed by %.1f dB" % (low1 - low0))
PY
