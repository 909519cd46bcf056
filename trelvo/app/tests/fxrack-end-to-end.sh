#!/usr/bin/env bash
# The FX rack worked by X events under a virtual X display (the end-to-end
# program is the first argument; "openbox" as the second runs it under that
# window manager). In each played file the 3 kHz tone must rise by the
# equalizer band's gain at its centre (+12.5 dB) from the drag on, and the
# 170 Hz tone stay as it was; both as numpy's FFT measures them.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
# Two tones at -20 dB each, the same on both channels.
sox -n -r 44100 -c 1 -b 16 "$work/a.wav" synth 6 sine 170 gain -20 || exit 1
sox -n -r 44100 -c 1 -b 16 "$work/b.wav" synth 6 sine 3000 gain -20 || exit 1
sox -m "$work/a.wav" "$work/b.wav" -c 2 "$work/tones.wav" remix 1 1 norm -14 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in close-open close-dragged ok-open ok-dragged close-rack ok-rack-dragged; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
"$py" - "$work" <<'PY' || exit 1
import sys, wave
import numpy as np
work = sys.argv[1]
rate = 44100

def read(name):
    with wave.open(name, "rb") as w:
        if w.getsampwidth() != 2 or w.getnchannels() != 2:
            sys.exit("FAIL: %s is not 16-bit stereo" % name)
        return np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").astype(np.float64).reshape(-1, 2)

def level(x, f):
    # The tone's amplitude from a Hann-windowed FFT over whole seconds.
    n = len(x)
    spec = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(round(f * n / rate))
    return spec[k - 2:k + 3].max() * 2 / np.hanning(n).sum()

src = read(work + "/tones.wav")[:, 0]
drags = [int(v) for v in open(work + "/drags.txt").read().split()]
for name, drag in zip(("out-close", "out-ok"), drags):
    y = read(work + "/" + name + ".wav")[:, 0]
    onset = int(np.argmax(np.abs(y) > 100))
    y = y[onset:]
    before = y[int(0.2 * rate):int(0.2 * rate) + rate // 2]
    a = drag + int(0.4 * rate)
    after = y[a:a + rate // 2]
    if len(after) < rate // 2:
        sys.exit("FAIL: %s ends %d frames after the drag at %d" % (name, len(y) - drag, drag))
    for f, want in ((170, 0.0), (3000, 12.5)):
        s = level(src[int(0.2 * rate):int(0.2 * rate) + rate // 2], f)
        b, c = level(before, f), level(after, f)
        db0, db = 20 * np.log10(b / s), 20 * np.log10(c / b)
        print("%s: %d Hz %.2f dB before the drag against the source, %+.2f dB after it" % (name, f, db0, db))
        if abs(db0) > 0.5:
            sys.exit("FAIL: %s changed the %d Hz tone before the drag (%.2f dB)" % (name, f, db0))
        if abs(db - want) > 0.6:
            sys.exit("FAIL: %s: the %d Hz tone moved %+.2f dB with the drag, the band says %+.1f dB" % (name, f, db, want))
PY
echo "ok ($wm)"
