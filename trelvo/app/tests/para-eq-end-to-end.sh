#!/usr/bin/env bash
# The parametric equalizer worked by X events under a virtual X display (the
# end-to-end program is the first argument; "openbox" as the second runs it
# under that window manager). The graph's curve must rise after EQ2's gain
# knob was dragged, and in the played file the 1 kHz tone must be louder
# after the drag than before it while the 5 kHz tone stays. The In and Out
# meters are empty before Play, show the tones' peak and the boosted output's
# peak after the drag (their bars' tops on the rows of those levels), and are
# empty again after Reset.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/tones.wav" synth 8 sine 1000 sine 5000 remix 1,2 1,2 gain -20 || exit 1
# The knob is dragged while the file device plays in real time.
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in peq-flat peq-boosted peq-dialog-flat peq-dialog-boosted peq-dialog-reset; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
  convert "$work/$shot.png" "$work/$shot.ppm" || exit 1
done
"$py" - "$work" <<'PY' || exit 1
import sys, wave
import numpy as np
work = sys.argv[1]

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

left, top, right, bottom = (int(v) for v in open(work + "/graph.txt").read().split())

def curve_top(img):
    img = img[top:bottom + 1, left:right + 1]
    green = (img[:, :, 0] == 0) & (img[:, :, 1] == 255) & (img[:, :, 2] == 0)
    rows = np.nonzero(green.any(axis=1))[0]
    if len(rows) == 0:
        sys.exit("FAIL: no response curve on the screen")
    return rows.min(), rows.max()

flat, boosted = curve_top(ppm(work + "/peq-dialog-flat.ppm")), curve_top(ppm(work + "/peq-dialog-boosted.ppm"))
if flat[1] - flat[0] > 2:
    sys.exit("FAIL: the flat graph's curve spans rows %d..%d" % flat)
if not boosted[0] < flat[0] - 20:
    sys.exit("FAIL: the curve did not rise (top row %d before, %d after)" % (flat[0], boosted[0]))

w = wave.open(work + "/out.wav")
y = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2)[:, 0].astype(np.float64)
boost, gain = open(work + "/boost.txt").read().split()
boost, gain = int(boost), float(gain)

def level(x, hz):
    n = len(x)
    spec = np.abs(np.fft.rfft(x * np.hanning(n)))
    k = int(round(hz * n / 44100.0))
    return 20 * np.log10(spec[k - 3:k + 4].max() + 1e-9)

# 0.5 s windows: one before the knob moved, one well after it.
before = y[11025:33075]
after = y[boost + 22050:boost + 44100]
if len(after) < 22050:
    sys.exit("FAIL: %d frames played, the drag came at %d" % (len(y), boost))
d1k = level(after, 1000) - level(before, 1000)
d5k = level(after, 5000) - level(before, 5000)
print("graph rows %d..%d, curve top row %d -> %d; 1 kHz %+.1f dB, 5 kHz %+.1f dB (EQ2 at %+.1f dB)" % (top, bottom, flat[0] + top, boosted[0] + top, d1k, d5k, gain))

# The band's own response: a peak band at 1 kHz, Q 1, bandwidth f / Q, made
# unity next to the Nyquist bin of its 256-point impulse response.
def band_db(hz, f0=1000.0, q=1.0, fs=44100.0):
    two_pi = 6.28318
    v0 = 10 ** (gain * 0.05)
    m = 1 / (v0 + 1)
    e = -np.cos(two_pi * f0 / fs)
    c = np.exp(-two_pi * (f0 / q) / fs)
    ce = (c + 1) * e
    b = np.array([1 + (2 * m - 1) * c, ce + (2 * m - 1) * ce, c + (2 * m - 1)])
    a = np.array([1.0, ce, c])
    h, x1, x2, y1, y2 = [], 0.0, 0.0, 0.0, 0.0
    for n in range(256):
        x = 10000.0 if n == 0 else 0.0
        y = (b[0] * x + b[1] * x1 + b[2] * x2 - a[1] * y1 - a[2] * y2)
        x2, x1, y2, y1 = x1, x, y1, y
        h.append(y)
    g = 10000.0 / (np.abs(np.fft.rfft(h))[127] / 256 * 256)
    z = np.exp(-1j * 2 * np.pi * hz / fs)
    return 20 * np.log10(abs(g * (b[0] + b[1] * z + b[2] * z * z) / (1 + a[1] * z + a[2] * z * z)))

want1k, want5k = band_db(1000.0), band_db(5000.0)
print("the band's own response: %+.1f dB at 1 kHz, %+.1f dB at 5 kHz" % (want1k, want5k))
if abs(d1k - want1k) > 1.0:
    sys.exit("FAIL: the 1 kHz tone changed by %.1f dB, the band gives %.1f" % (d1k, want1k))
if abs(d5k - want5k) > 1.0:
    sys.exit("FAIL: the 5 kHz tone changed by %.1f dB, the band gives %.1f" % (d5k, want5k))

# The meters: each bar column x, bottom row, height and the hold in dB.
GREEN, YELLOW = (0, 255, 0), (255, 255, 0)
meters = [line.split() for line in open(work + "/meters.txt")]
meters = [(int(x), int(b), int(h), float(hold)) for x, b, h, hold in meters]

def bar_rows(img, m):
    x, bottom, height, _ = m
    column = img[bottom - height - 8:bottom + 1, x]
    lit = ((column == GREEN).all(axis=1)) | ((column == YELLOW).all(axis=1))
    return np.nonzero(lit)[0] + bottom - height - 8

# Below -10 dB 1 % of the height a dB from -68 dB, above 3.333 % a dB from
# 56 % at -10 dB; the hold's mark sits on the bar's top, 4 rows high.
def level_row(m, db):
    x, bottom, height, _ = m
    percent = db + 68 if db < -10 else (db + 10) * 3.333 + 56
    return bottom - int(height * percent / 100) - 3

def peak_db(x):
    return 20 * np.log10(np.abs(x).max() / 32768.0)

t = wave.open(work + "/tones.wav")
tones = np.frombuffer(t.readframes(t.getnframes()), "<i2").astype(np.float64)
played_in, played_out = peak_db(tones), peak_db(y[boost:boost + 44100])
for name, shot in (("before Play", "peq-dialog-flat"), ("after Reset", "peq-dialog-reset")):
    img = ppm(work + "/" + shot + ".ppm")
    for m, what in zip(meters, ("In", "Out")):
        if len(bar_rows(img, m)):
            sys.exit("FAIL: the %s meter shows a level %s" % (what, name))
img = ppm(work + "/peq-dialog-boosted.ppm")
for m, what, want in zip(meters, ("In", "Out"), (played_in, played_out)):
    rows = bar_rows(img, m)
    if len(rows) == 0:
        sys.exit("FAIL: the %s meter shows no bar while playing" % what)
    print("%s meter: holds %.1f dB, the file's peak %.1f dB; bar top row %d, that level's row %d" % (what, m[3], want, rows.min(), level_row(m, m[3])))
    if abs(m[3] - want) > 1.0:
        sys.exit("FAIL: the %s meter holds %.1f dB, what played peaks at %.1f dB" % (what, m[3], want))
    if abs(rows.min() - level_row(m, m[3])) > 3:
        sys.exit("FAIL: the %s meter's bar tops at row %d, %.1f dB is row %d" % (what, rows.min(), m[3], level_row(m, m[3])))
PY
