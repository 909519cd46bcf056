#!/usr/bin/env bash
# The spectral noise reduction of a marked range under a virtual X display,
# bare or with openbox (second argument "openbox"): noise.wav (white noise)
# and noisy.wav (a 300-3000 Hz sweep mixed with that noise) are made, noisy.wav is opened, a
# range of noisy.wav is marked with the mouse, "Spectral Noise Reduction..." is
# picked from the bar's "Effects" menu, noise.wav is loaded as the noise
# sample with the dialog's "Load", "Play / Stop" previews while playing (the file audio device
# writes what played) and stops, "Pre&view" plays the first seconds of the
# range denoised on their own (twice: the second time as they are), OK applies it with an undo step and File
# "Save Project" writes the WAV. numpy on the saved file: inside the range
# the noise floor away from the sweep drops by at least 15 dB, the sweep
# stays; outside the range nothing changed; the preview played the range
# with less noise; Undo and another save give the original back; Escape
# closes the dialog opened again without processing. Exits 77 (skipped)
# when Xvfb, xdotool, sox or python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -R -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 3 whitenoise vol 0.05 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/sweep.wav" synth 3 sine 300-3000 vol 0.5 || exit 1
sox -m -v 1 "$work/sweep.wav" -v 1 "$work/noise.wav" "$work/noisy.wav" || exit 1
cp "$work/noisy.wav" "$work/reference.wav"
# Real time: the preview plays while the dialog takes its clicks.
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime
bigger() { (($(stat -c %s "$1" 2>/dev/null || echo 0) > $2)); }

start_editor "$work/noisy.wav"
# Effects' fifteenth item, "Spectral Noise Reduction...".
open_dialog() { effects_dialog 15 "^Noise Reduction - destructive$" "noise reduction" "menu$1"; }

# A range over the middle of the lane.
mark_range 150 250 400
shot range

open_dialog 1
shot dialog
# The noise sample from a file: "Load" beside the list, noise.wav typed.
click_control "$dialog" 998 || fail "the dialog has no Load button for the noise sample"
files=$(find_window "^Load RAM Project")
[[ -n "$files" ]] || fail "Load opens no file dialog"
xkey "$files" ctrl+a
xtype "$files" "$work/noise.wav"
xkey "$files" Return
wait_gone "$files" || fail "the file dialog stays open"
settle "$dialog"
shot chosen
# The graph shows the chosen sample's spectrum (yellow) and the adjusted
# one (cyan) on its black area.
graph_drawn() {
  import -window "$dialog" -depth 8 "ppm:$work/graph.ppm" 2>/dev/null || return 1
  /usr/bin/python3 - "$work/graph.ppm" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()
parts = data.split(maxsplit=4)
w, h = int(parts[1]), int(parts[2])
img = np.frombuffer(parts[4][-w * h * 3:], dtype=np.uint8).reshape(h, w, 3)
count = lambda c: int(np.all(img == np.array(c, dtype=np.uint8), axis=2).sum())
yellow, cyan, black = count((255, 255, 0)), count((0, 255, 255)), count((0, 0, 0))
print("graph: %d yellow, %d cyan, %d black pixels" % (yellow, cyan, black))
# The adjusted spectrum lies inside the graph, not along its top edge
# (the first row of the black area).
per_row = lambda c: np.all(img == np.array(c, dtype=np.uint8), axis=2).sum(axis=1)
dark = per_row((0, 0, 0))
black_rows, cyan_rows = np.nonzero(dark > 0.8 * dark.max())[0], np.nonzero(per_row((0, 255, 255)) > 50)[0]
if len(black_rows) == 0 or len(cyan_rows) == 0:
    sys.exit(1)
print("graph: black from row %d, the adjusted spectrum's rows from %d" % (black_rows[0], cyan_rows[0]))
sys.exit(0 if yellow > 100 and cyan > 100 and black > 20000 and cyan_rows[0] > black_rows[0] + 2 else 1)
PY
}
command -v import >/dev/null 2>&1 || fail "import is missing"
wait_until 10 graph_drawn || fail "the graph does not show the noise sample's spectra"
# The mix fader to the bottom of its travel: full reduction (the "-dB" box shows 100).
click_control "$dialog" 994 || fail "the dialog has no mix fader"
xkey "$dialog" Home
wait_until 5 shows "$dialog" Edit '100' || fail "the mix fader did not go to full reduction"
# Static filter smoothing 1: the across-bin average of wider settings also
# lowers a lone tone such as the sweep.
click_control "$dialog" 997 || fail "the dialog has no smoothing fader"
xkey "$dialog" End Up
wait_until 5 shows "$dialog" Edit '1' || fail "the smoothing fader did not go to 1"
click_control "$dialog" 491 || fail "the dialog has no Play / Stop button"
# Two seconds played (16-bit mono) while the dialog stays open.
wait_until 30 bigger "$work/out.wav.partial" 176400 || fail "the preview does not play"
shot preview
click_control "$dialog" 491 || fail "Play / Stop cannot be clicked again"
wait_played "$work/out.wav" || fail "the preview played nothing"
cp "$work/out.wav" "$work/preview.wav"
# "Pre&view": the first seconds of the range denoised on their own into
# "Preview" and played once.
rm -f "$work/out.wav"
click_control "$dialog" 189 || fail "the dialog has no Preview button"
wait_played "$work/out.wav" 60 || fail "Pre&view played nothing"
cp "$work/out.wav" "$work/rendered.wav"
shot rendered
# Nothing changed since: a second press plays "Preview" again as it is.
rm -f "$work/out.wav"
click_control "$dialog" 189 || fail "Pre&view cannot be clicked again"
wait_played "$work/out.wav" 60 || fail "Pre&view played nothing the second time"
cp "$work/out.wav" "$work/replayed.wav"
click_control "$dialog" 1 || fail "the dialog has no OK button"
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
settle "$window"
shot applied
save_copy processed "the noise reduction"
menu_key 46 u
save_copy undone "the undo"
# Opened again: Escape closes it without processing.
open_dialog 2
shot reopened
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape does not close the dialog"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$work/preview.wav" "$work/rendered.wav" "$work/replayed.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
ref, rate = sf.read(sys.argv[1], dtype="float64")
out, _ = sf.read(sys.argv[2], dtype="float64")
undone, _ = sf.read(sys.argv[3], dtype="float64")
preview, _ = sf.read(sys.argv[4], dtype="float64")
if out.shape != ref.shape:
    sys.exit("FAIL: the processed WAV has %s frames, the original %s" % (out.shape, ref.shape))
changed = np.nonzero(out != ref)[0]
if len(changed) < 8192:
    sys.exit("FAIL: the noise reduction changed %d frames only" % len(changed))
a, b = changed[0], changed[-1] + 1
n = 2048

def floors(x, lo, hi):
    """Noise floor (dB) away from the sweep: per frame, the bins above 4 kHz,
    and the in-band bins more than 200 Hz from the frame's peak."""
    high, band, peak = [], [], []
    w = np.hanning(n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    for s in range(lo, hi - n, n // 2):
        p = np.abs(np.fft.rfft(x[s:s + n] * w)) ** 2
        k = np.argmax(p * ((f > 250) & (f < 3100)))
        away = (np.abs(f - f[k]) > 200) & (f > 250) & (f < 3100)
        high.append(p[f > 4000].mean())
        band.append(p[away].mean())
        peak.append(p[max(k - 2, 0):k + 3].sum())
    return 10 * np.log10(np.mean(high)), 10 * np.log10(np.mean(band)), 10 * np.log10(np.mean(peak))

inner = (a + 8192, b - 8192)
h0, b0, p0 = floors(ref, *inner)
h1, b1, p1 = floors(out, *inner)
print("range %d..%d: floor above 4 kHz %.1f -> %.1f dB, between the sweep %.1f -> %.1f dB, sweep %.1f -> %.1f dB"
      % (a, b, h0, h1, b0, b1, p0, p1))
if h0 - h1 < 15.0 or b0 - b1 < 15.0:
    sys.exit("FAIL: the noise floor dropped by %.1f dB (above 4 kHz) and %.1f dB (in band), not 15" % (h0 - h1, b0 - b1))
if abs(p1 - p0) > 1.5:
    sys.exit("FAIL: the sweep changed by %.1f dB" % (p1 - p0))
if not np.array_equal(out[:a], ref[:a]) or not np.array_equal(out[b:], ref[b:]):
    sys.exit("FAIL: samples outside the range changed")
if not np.array_equal(undone, ref):
    sys.exit("FAIL: after the undo the saved WAV is not the original")
# What the preview played: the range, denoised (its own floor above 4 kHz
# against the original's in the range).
mono = preview if preview.ndim == 1 else preview[:, 0]
if len(mono) < 4 * n:
    sys.exit("FAIL: the preview played %d frames only" % len(mono))
ph, _, _ = floors(mono, 0, len(mono))
print("preview: %d frames played, floor above 4 kHz %.1f dB (original %.1f dB)" % (len(mono), ph, h0))
if h0 - ph < 10.0:
    sys.exit("FAIL: the preview's noise floor is only %.1f dB below the original's" % (h0 - ph))
# The rendered preview: min(4 s, range) frames, once; inside, what OK
# wrote into the range (both start their frames at the range start).
rendered, _ = sf.read(sys.argv[5], dtype="float64")
rendered = rendered if rendered.ndim == 1 else rendered[:, 0]
length = min(4 * rate, b - a)
sounding = np.nonzero(rendered != 0)[0]
if len(sounding) == 0 or abs(sounding[-1] + 1 - length) > 64 or len(rendered) - length > 16384:
    sys.exit("FAIL: the rendered preview played %d frames (%d sounding), the excerpt holds %d"
             % (len(rendered), sounding[-1] + 1 if len(sounding) else 0, length))
edge = 8192
got, want = rendered[edge:length - edge], out[a + edge:a + length - edge]
diff = np.abs(got - want).max() * 32768
level = 10 * np.log10(np.mean((got - want) ** 2) / np.mean(want ** 2))
rh, _, _ = floors(rendered[:length], 0, length)
print("rendered preview: %d of %d frames sounding, inside %.1f dB (at most %.1f LSB) from the applied range, "
      "floor above 4 kHz %.1f dB" % (sounding[-1] + 1, len(rendered), level, diff, rh))
if len(rendered) == len(mono) and np.array_equal(rendered, mono):
    sys.exit("FAIL: the rendered preview played what the live one played")
again, _ = sf.read(sys.argv[6], dtype="float64")
again = again if again.ndim == 1 else again[:, 0]
if len(again) < length or not np.array_equal(again[:length], rendered[:length]) or np.any(again[length + 64:] != 0):
    sys.exit("FAIL: the second Pre&view did not play the same excerpt again")
if level > -40.0:
    sys.exit("FAIL: the rendered preview differs from the applied range by %.1f dB" % level)
if h0 - rh < 15.0:
    sys.exit("FAIL: the rendered preview's floor is only %.1f dB below the original's" % (h0 - rh))
PY
