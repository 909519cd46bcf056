#!/usr/bin/env bash
# A wave window and a virtual project's window worked with the mouse under a
# virtual X display: the end-to-end program (first argument) zooms and
# scrolls the wave window with its buttons, ruler and bars, drags a range
# of the wave onto the project's second track and plays the project on the
# file device, drops the range once more on the main window's free area,
# drags and erases a marker on the project's ruler, picks Show All from the
# wave display's zoom menu button and double-clicks the project's ruler and
# a header fader. The played mix must
# hold the range exactly where it was dropped and nothing before it. The
# second argument "openbox" runs it under that window manager, else on the
# bare server. Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or
# numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
# A sine whose pitch rises, so that each part of it is told from the others.
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 3 sine 200-2000 gain -8 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in wave-window ruler-zoom value-bar whole-file range-drop-feedback range-dropped untitled marker-moved \
            marker-erased zoom-menu marker-span fader-reset; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/dropped.txt "$E2E_KEEP"/
"$py" - "$work/a.wav" "$work/out.wav" "$work/dropped.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

a, y = read(sys.argv[1]), read(sys.argv[2])
at, source, length = map(int, open(sys.argv[3]).read().split())
if len(y) < at + length:
    sys.exit("FAIL: %d frames played, the dropped range ends at %d" % (len(y), at + length))
part = a[source : source + length]
got = y[at : at + length]
corr = float(np.sum(part * got) / np.sqrt(np.sum(part * part) * np.sum(got * got) + 1e-9))
error = float(np.max(np.abs(got - part)))
before = float(np.sqrt(np.mean(y[:at] ** 2))) if at > 0 else 0.0
if corr < 0.999 or error > 2 or before > 1:
    sys.exit("FAIL: the range at %d: correlation %.4f, largest error %.1f, rms before it %.2f" % (at, corr, error, before))
print("the range %d..%d plays at %d: correlation %.4f, largest error %.1f; silence before it" %
      (source, source + length, at, corr, error))
PY
