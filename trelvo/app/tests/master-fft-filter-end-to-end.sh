#!/usr/bin/env bash
# The real-time FFT filter's editor opened from the mixer's master strip
# and worked by X events under a virtual X display (the end-to-end program
# is the first argument; "openbox" as the second runs it under that window
# manager): while a 500 Hz and a 5 kHz tone play, the curve drawn down over
# the upper frequencies must lower the 5 kHz tone in what the file device
# played and leave the 500 Hz tone as it was; the editor's In and Out
# meters show the played level, and after a Reset Out shows the lowered
# output while In stays. A right click on the master's "Stereo Enh." label
# then opens the stereo enhancer's editor. Exits 77 (skipped) when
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
for shot in master-mixer master-fft-open master-fft-editor-open master-fft-drawn master-fft-editor-drawn \
  master-fft-editor-metering master-fft-editor-reset master-enhancer-editor; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
for shot in master-fft-editor-metering master-fft-editor-reset; do
  convert "$work/$shot.png" "$work/$shot.ppm" || exit 1
done
"$py" - "$work/master.wav" "$work/master.txt" "$work" <<'PY' || exit 1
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

# The meters: each one's bar column (x, bottom row, height); green up to
# -10 dB at 1 % of the height a dB from -68 dB, yellow above at 3.333 % a dB
# from 56 %. A bar's top is the highest row of either colour.
work = sys.argv[3]
def ppm(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], np.uint8).reshape(h, w, 3)

def top_db(img, m):
    x, bottom, height = m
    column = img[bottom - height - 4:bottom + 1, x].astype(int)
    lit = ((column == (0, 255, 0)) | (column == (255, 255, 0))).all(axis=1)
    rows = np.nonzero(lit)[0]
    if len(rows) == 0:
        return None
    # The hold's mark reaches 3 rows above the level's row.
    percent = 100.0 * (bottom - (rows.min() + 3 + bottom - height - 4)) / height
    return percent - 68.0 if percent < 58.0 else (percent - 56.0) / 3.333 - 10.0

def peak_db(a, n):
    return 20 * np.log10(np.abs(x[a:a + n]).max() / 32767.0)

meters = [tuple(int(v) for v in line.split()) for line in open(work + "/meters.txt")]
inm, outm = meters
playing, reset = ppm(work + "/master-fft-editor-metering.ppm"), ppm(work + "/master-fft-editor-reset.ppm")
in0, out0, in1, out1 = top_db(playing, inm), top_db(playing, outm), top_db(reset, inm), top_db(reset, outm)
if None in (in0, out0, in1, out1):
    sys.exit("FAIL: a meter shows no bar while playing (In %s, Out %s; after Reset In %s, Out %s)" % (in0, out0, in1, out1))
p0, p1 = peak_db(a0, n), peak_db(a1, n)
print("meters: In %.1f Out %.1f dB while playing (peak %.1f dB); after Reset In %.1f Out %.1f dB (peak %.1f dB)"
      % (in0, out0, p0, in1, out1, p1))
if abs(in0 - p0) > 2.0 or abs(out0 - p0) > 2.0:
    sys.exit("FAIL: with the flat curve the meters show In %.1f and Out %.1f dB, %.1f dB played" % (in0, out0, p0))
if abs(in1 - p0) > 2.0:
    sys.exit("FAIL: after the drawing In shows %.1f dB, %.1f dB came in" % (in1, p0))
if abs(out1 - p1) > 2.0 or in1 - out1 < 3.0:
    sys.exit("FAIL: after Reset Out shows %.1f dB (In %.1f dB), %.1f dB played" % (out1, in1, p1))
PY
