#!/usr/bin/env bash
# The FFT filter on a virtual project's selected object under a virtual X
# display, bare or with openbox (second argument "openbox"), run by the
# end-to-end program (its first argument): the object plays 0.5 .. 2.5 s
# of "vip.wav" (200 Hz and 5 kHz at -13 dB each); the dialog is opened from
# the Effects menu, the curve drawn down over the upper frequencies with the
# mouse and OK clicked. In the saved "processed.wav" the object's span must
# hold the 200 Hz tone and not the 5 kHz one, as numpy's low-pass of the
# original gives it, and the rest of the file its old samples; after Ctrl+Z
# the saved file must be the original. Exits 77 (skipped) when Xvfb,
# xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy, soundfile" 2>/dev/null || { echo "skipped: numpy or soundfile is missing"; exit 77; }
sox -n -b 16 -r 44100 -c 2 "$work/vip.wav" synth 3 sine 200 synth 3 sine mix 5000 gain -7 || exit 1
cp "$work/vip.wav" "$work/original.wav"
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav" XSESSION_HELPERS="$xvfb_helpers"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL ($wm): the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in vip-menu vip-dialog vip-drawn vip-filtered vip-undone; do
  [[ -s "$work/$shot.png" ]] || command -v import >/dev/null 2>&1 || continue
  [[ -s "$work/$shot.png" ]] || { echo "FAIL ($wm): no screenshot $shot.png"; exit 1; }
done
"$py" - "$work/original.wav" "$work/processed.wav" "$work/vip.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
ref, rate = sf.read(sys.argv[1], dtype="float64")
out, _ = sf.read(sys.argv[2], dtype="float64")
undone, _ = sf.read(sys.argv[3], dtype="float64")
if out.shape != ref.shape:
    sys.exit("FAIL: processed.wav has %s frames, the original %s" % (out.shape, ref.shape))
a, b = 22050, 110250  # the object's span of the file
if not np.array_equal(out[:a], ref[:a]) or not np.array_equal(out[b:], ref[b:]):
    sys.exit("FAIL: samples outside the object's span changed")
# The same filter computed apart: everything above 2.5 kHz removed.
spectrum = np.fft.rfft(ref, axis=0)
spectrum[np.fft.rfftfreq(len(ref), 1.0 / rate) > 2500.0] = 0.0
expected = np.fft.irfft(spectrum, n=len(ref), axis=0)
inner = slice(a + 2048, b - 2048)
err = out[inner] - expected[inner]
level = 10 * np.log10(np.mean(err ** 2) / np.mean(expected[inner] ** 2))
n = inner.stop - inner.start
freqs = np.fft.rfftfreq(n, 1.0 / rate)
def tones(x):
    s = np.abs(np.fft.rfft(x[inner, 0] * np.hanning(n)))
    return s[np.abs(freqs - 200) < 50].max(), s[np.abs(freqs - 5000) < 50].max()
low, high = tones(out)
ref_low, _ = tones(ref)
print("span %d..%d: error against numpy's low-pass %.1f dB, 200 Hz at %.2f dB of the original's, "
      "5 kHz %.1f dB below 200 Hz" % (a, b, level, 20 * np.log10(low / ref_low), 20 * np.log10(low / high)))
if level > -30.0:
    sys.exit("FAIL: the span differs from numpy's low-pass by %.1f dB" % level)
if abs(20 * np.log10(low / ref_low)) > 0.5:
    sys.exit("FAIL: the 200 Hz tone is not kept at its level")
if 20 * np.log10(high / low) > -50.0:
    sys.exit("FAIL: the 5 kHz tone is still there")
if not np.array_equal(undone, ref):
    sys.exit("FAIL: after the undo the saved WAV is not the original")
PY
echo "the FFT filter from the menu filtered the selected object's span as its curve says; Undo gave it back"
