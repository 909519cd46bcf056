#!/usr/bin/env bash
# The dynamics dialog worked by X events under a virtual X display (the
# end-to-end program is the first argument; "openbox" as the second runs it
# under that window manager). The curve's limit must fall after the threshold
# fader was dragged down, and in the played file the sine must pass unchanged
# before the drag and be held at the new threshold after it: in the object's
# dialog and in the master's dynamics editor opened from the mixer.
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
for shot in dyn-open dyn-limited dyn-dialog-open dyn-dialog-limited master-mixer master-dyn-open \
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

# The curve is the only pure green (0, 255, 0) in the dialog; a limiter's
# curve ends in a level line at the threshold, 2.5 pixels per dB below the
# square's top.
def curve_rows(img):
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
