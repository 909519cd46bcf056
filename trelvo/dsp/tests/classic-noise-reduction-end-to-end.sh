#!/usr/bin/env bash
# The classic noise reduction under a virtual X display, bare or with
# openbox (second argument "openbox"): noise.wav and noisy.wav (a sweep plus
# the same kind of noise) are opened, a range of noisy.wav is marked with the
# mouse, "Noise &Reduction..." is picked from the bar's "Effects" menu, the
# noise sample is chosen in the list, "Noise Tones" is pressed and OK
# removes the noise; File "Save Project" writes the WAV. numpy then checks
# that the floor between the sweep dropped, the sweep kept its level,
# nothing outside the range moved, and that Undo gives the file back; the
# dialog's Preview, pressed before OK, played what OK then wrote into the
# range (away from the excerpt's own fades at both of its ends).
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -R -n -r 44100 -b 16 -c 1 "$work/noise.wav" synth 3 whitenoise vol 0.05 || exit 1
sox -R -n -r 44100 -b 16 -c 1 "$work/hiss.wav" synth 3 whitenoise vol 0.05 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/sweep.wav" synth 3 sine 300-3000 vol 0.5 || exit 1
sox -m -v 1 "$work/sweep.wav" -v 1 "$work/hiss.wav" "$work/noisy.wav" || exit 1
cp "$work/noisy.wav" "$work/reference.wav"
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$work"/*.wav "$KEEP_SHOTS"/ 2>/dev/null; true; }

start_editor "$work/noise.wav" "$work/noisy.wav"

mark_range 150 250 400
shot range

# Effects, then down to its ninth item, "Noise &Reduction...".
effects_dialog 9 "^Noise Reduction - destructive$" "noise reduction" menu
wait_until 5 shows "$dialog" Edit '4.000000' || fail "the factor box does not show 4.000000"
shot dialog
# The list starts with a blank entry (no "NoiseSample" is open); noise.HDP follows.
click_control "$dialog" 251 || fail "the dialog has no noise sample list"
xkey "$dialog" Down Return
settle "$dialog"
click_control "$dialog" 314 || fail "the dialog has no Noise Tones button"
wait_until 5 shows "$dialog" Edit '2.000000' || fail "Noise Tones does not set the factor 2"
shot chosen
# "Preview" renders the range (shorter than four seconds) cleaned on its
# own into "Preview" and plays it once on the file audio device.
played="$HOST_CONFIG_HOME/audio-out.wav"
rm -f "$played"
click_control "$dialog" 3 || fail "the dialog has no Preview button"
wait_played "$played" 60 || fail "Preview plays nothing"
cp "$played" "$work/preview.wav"
shot preview
click_control "$dialog" 1 || fail "the dialog has no OK button"
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
settle "$window"
shot applied
save_copy processed "the noise reduction"
menu_key 46 u
save_copy undone "the undo"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$work/preview.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64), w.getframerate()

(ref, rate), (out, _), (undone, _) = (read(p) for p in sys.argv[1:4])
if out.shape != ref.shape:
    sys.exit("FAIL: the processed WAV has %d samples, the original %d" % (len(out), len(ref)))
changed = np.nonzero(out != ref)[0]
if len(changed) < 8192:
    sys.exit("FAIL: the noise reduction changed %d samples only" % len(changed))
a, b = changed[0], changed[-1] + 1
n = 2048

def floors(x, lo, hi):
    band, peak = [], []
    w = np.hanning(n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    for s in range(lo, hi - n, n // 2):
        p = np.abs(np.fft.rfft(x[s:s + n] * w)) ** 2
        k = np.argmax(p * ((f > 250) & (f < 3100)))
        away = (np.abs(f - f[k]) > 200) & (f > 250) & (f < 8000)
        band.append(p[away].mean())
        peak.append(p[max(k - 2, 0):k + 3].sum())
    return 10 * np.log10(np.mean(band)), 10 * np.log10(np.mean(peak))

inner = (a + 8192, b - 8192)
b0, p0 = floors(ref, *inner)
b1, p1 = floors(out, *inner)
print("range %d..%d: floor away from the sweep %.1f -> %.1f dB, sweep %.1f -> %.1f dB" % (a, b, b0, b1, p0, p1))
if b0 - b1 < 10.0:
    sys.exit("FAIL: the noise floor dropped by %.1f dB, not 10" % (b0 - b1))
if abs(p1 - p0) > 1.5:
    sys.exit("FAIL: the sweep moved by %.1f dB" % (p1 - p0))
outside = np.r_[0:a, b:len(ref)]
if not np.array_equal(out[outside], ref[outside]):
    sys.exit("FAIL: samples outside the range changed")
if not np.array_equal(undone, ref):
    sys.exit("FAIL: Undo does not give the original back")
w = wave.open(sys.argv[4])
pre = np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels())[:, 0].astype(np.float64)
m = b - a
if not m <= len(pre) <= m + 44100 or np.abs(pre[m + 16:]).max(initial=0) > 0:
    sys.exit("FAIL: the preview played %d samples, the range holds %d (then silence)" % (len(pre), m))
edge = 8192
# (The range's first samples may be ones the reduction left as they were.)
def off(o):
    return np.abs(pre[edge + o:m - edge + o] - out[a + edge:b - edge]).max()
diff = min(off(o) for o in range(0, 9))
pb, pp = floors(pre, edge, m - edge)
print("preview: %d samples, inside at most %.0f off what OK wrote; floor %.1f dB, sweep %.1f dB" % (len(pre), diff, pb, pp))
if diff > 2:
    sys.exit("FAIL: the preview differs from the cleaned range by up to %.0f" % diff)
if b0 - pb < 10.0:
    sys.exit("FAIL: the preview's noise floor is only %.1f dB lower" % (b0 - pb))
PY
