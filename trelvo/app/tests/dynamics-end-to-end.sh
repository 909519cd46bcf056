#!/usr/bin/env bash
# The dynamics dialog worked by X events under a virtual X display (the
# end-to-end program is the first argument; "openbox" as the second runs it
# under that window manager). The curve's limit must fall after the threshold
# fader was dragged down, and in the played file the sine must pass unchanged
# before the drag and be held at the new threshold after it: in the object's
# dialog and in the master's dynamics editor opened from the mixer. The
# object dialog's meters: empty before Play, In and Out at the sine's level
# while it plays, and after Reset Out at the limited level, the reduction
# meter showing the gain taken off.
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
command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth 8 sine 1000 remix 1 1 gain -3 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work" HOST_AUDIO_CLOCK=realtime
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in dyn-open dyn-limited dyn-dialog-open dyn-dialog-metering dyn-dialog-reset dyn-dialog-limited master-mixer master-dyn-open \
            master-dyn-dialog-open master-dyn-limited master-dyn-dialog-limited; do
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

# Each meter's bar column: x, bottom row, height.
meters = [tuple(int(v) for v in line.split()) for line in open(work + "/meters.txt")]
meter_left = min(m[0] for m in meters) - 12

# Left of the meters the curve is the only pure green (0, 255, 0) in the
# dialog; a limiter's curve ends in a level line at the threshold, 2.5
# pixels per dB below the square's top.
def curve_rows(img):
    img = img[:, :meter_left]
    green = (img[:, :, 0] == 0) & (img[:, :, 1] == 255) & (img[:, :, 2] == 0)
    rows = np.nonzero(green.any(axis=1))[0]
    if len(rows) == 0:
        sys.exit("FAIL: no transfer curve on the screen")
    return rows.min(), rows.max()

frame, threshold = open(work + "/threshold.txt").read().split()
frame, threshold = int(frame), float(threshold)
before, after = curve_rows(ppm(work + "/dyn-dialog-open.ppm")), curve_rows(ppm(work + "/dyn-dialog-limited.ppm"))
span = before[1] - before[0]  # the square's height: the curve runs corner to corner at 0 dB
drop = after[0] - before[0]
print("curve rows %d..%d before, %d..%d after; threshold %.1f dB" % (before + after + (threshold,)))
if abs(drop - 2.5 * -threshold) > 2:
    sys.exit("FAIL: the curve's top moved %d rows, the threshold %.1f dB gives %.0f" % (drop, threshold, -2.5 * threshold))

GREEN, YELLOW, GAIN, BEYOND = (0, 255, 0), (255, 255, 0), (0, 128, 0), (0, 128, 128)

def rows_of(img, m, colour, first=None, last=None):
    x, bottom, height = m
    top = bottom - height - 8
    column = img[top:bottom + 1, x]
    rows = np.nonzero((column == colour).all(axis=1))[0] + top
    return rows[(rows >= (first if first is not None else 0)) & (rows <= (last if last is not None else 1 << 30))]

# The row a level reaches: below -10 dB 1 % of the height a dB from -68 dB,
# above 3.333 % a dB from 56 % at -10 dB.
def level_row(m, db):
    x, bottom, height = m
    percent = db + 68 if db < -10 else (db + 10) * 3.333 + 56
    return bottom - int(height * percent / 100)

def check_level(img, m, db, what, colour):
    rows = rows_of(img, m, colour)
    if len(rows) == 0:
        sys.exit("FAIL: the %s meter shows no bar" % what)
    # The hold's mark sits on the bar's top, 4 rows high.
    want = level_row(m, db) - 3
    print("%s meter: top at row %d, %.1f dB gives %d" % (what, rows.min(), db, want))
    if abs(rows.min() - want) > 4:
        sys.exit("FAIL: the %s meter's top is at row %d, %.1f dB is at %d" % (what, rows.min(), db, want))

inm, outm, redm = meters
opened = ppm(work + "/dyn-dialog-open.ppm")
for m, what in ((inm, "In"), (outm, "Out")):
    if len(rows_of(opened, m, GREEN)) or len(rows_of(opened, m, YELLOW)):
        sys.exit("FAIL: the %s meter shows a level before anything plays" % what)
metering = ppm(work + "/dyn-dialog-metering.ppm")
check_level(metering, inm, -3.0, "In", YELLOW)
check_level(metering, outm, -3.0, "Out", YELLOW)
reset = ppm(work + "/dyn-dialog-reset.ppm")
check_level(reset, inm, -3.0, "In (after Reset)", YELLOW)
if len(rows_of(reset, outm, YELLOW)):
    sys.exit("FAIL: after Reset the Out meter still holds a level above -10 dB")
check_level(reset, outm, threshold, "Out (after Reset)", GREEN)
# The reduction meter: 3 rows a dB below its centre line, which lies 53 %
# of its height above its bottom; the limiter takes the sine's -3 dB down
# to the threshold.
centre = redm[1] - int(redm[2] * 0.53)
bar = np.concatenate([rows_of(reset, redm, GAIN), rows_of(reset, redm, BEYOND)])
if len(bar) == 0 or bar.min() < centre:
    sys.exit("FAIL: the reduction meter shows no reduction below its centre line (rows %s)" % bar)
want = centre + 3 * (-3.0 - threshold)
print("reduction meter: bar to row %d, %.1f dB gives %d" % (bar.max(), threshold + 3.0, want))
if abs(bar.max() - want) > 6:
    sys.exit("FAIL: the reduction meter's bar ends at row %d, %.1f dB is at %d" % (bar.max(), threshold + 3.0, want))

def peak_db(x):
    return 20 * np.log10(np.abs(x).max() / 32767.0)

# A limiter's curve: the -3 dB sine passes below the threshold and is held
# at it above.
def check_played(name, txt, what):
    frame, threshold = open(work + "/" + txt).read().split()
    frame, threshold = int(frame), float(threshold)
    w = wave.open(work + "/" + name)
    y = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)
    first = y[11025:33075]
    late = y[frame + 44100:frame + 66150]
    if len(late) < 22050:
        sys.exit("FAIL: %s: %d frames played, the drag came at %d" % (what, len(y), frame))
    p0, p1 = peak_db(first), peak_db(late)
    print("%s: played peak %.2f dB before the drag, %.2f dB after (threshold %.1f dB)" % (what, p0, p1, threshold))
    if abs(p0 - -3.0) > 0.3:
        sys.exit("FAIL: %s: before the drag the sine played at %.2f dB, not at its own -3 dB" % (what, p0))
    if abs(p1 - threshold) > 0.5:
        sys.exit("FAIL: %s: after the drag the sine played at %.2f dB, the limiter holds it at %.1f dB"
                 % (what, p1, threshold))

check_played("object.wav", "threshold.txt", "object")
check_played("master.wav", "master.txt", "mixer master")
PY
