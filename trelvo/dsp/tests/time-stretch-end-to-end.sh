#!/usr/bin/env bash
# The offline time stretch of a WAV under a virtual X display, bare or with
# openbox (second argument "openbox"): "Resample / Timestretching..." is
# picked from the bar's "Effects" menu with the keys, "Smooth" and the time
# factor 2.0 are chosen, OK stretches the whole file (no range marked) and
# File "Save Project" writes it. The saved file must be exactly twice as
# long with the tones at their old pitch (numpy); Undo and another save give
# the original back. Exits 77 (skipped) when Xvfb, xdotool, sox or python3
# (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

# Ten seconds: 440 Hz on the left, 660 Hz on the right.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 10 sine 440 sine 660 gain -8 || exit 1
cp "$work/in.wav" "$work/reference.wav"

start_editor

# Effects, then down to its third item, "Resample / Timestretching...".
xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open"
for _ in 1 2 3; do xkey "$frame" Down; done
shot menu
xkey "$frame" Return
dialog=$(find_window "^Resampling / Time Stretching / Pitch Shifting - destructive$")
[[ -n "$dialog" ]] || fail "the resampling dialog does not open"
settle "$dialog"
shot dialog
# "Smooth", then the time factor's box.
click_control "$dialog" 463 || fail "no Smooth radio"
read -r fx fy < <(python3 "$xvfb_helpers/xsession.py" where "$dialog" "$HOST_DISPLAY_DUMP" 163) || fail "no time factor box"
xdo "$dialog" mousemove --window "$dialog" "$fx" "$fy" click --repeat 3 1
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 2.0
xkey "$dialog" Tab
wait_until 10 shows "$dialog" Edit '2.0' || fail "the time factor box does not hold 2.0"
settle "$dialog"
shot typed
click_control "$dialog" 1 || fail "no OK button"
wait_gone "$dialog" || fail "the dialog stays after OK"
settle "$window"
shot stretched
save_copy processed "the stretch"
menu_key 46 u
save_copy undone "the undo"
shot undone
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, 2)

def pitch(x):
    # The spectral peak of the middle, refined by the neighbouring bins.
    x = x[len(x) // 4: 3 * len(x) // 4]
    spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x))))
    k = int(np.argmax(spectrum))
    a, b, c = np.log(spectrum[k - 1: k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * 44100.0 / len(x)

ref, out, undone = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3])
if len(out) != 2 * len(ref):
    sys.exit("FAIL: %d frames after the stretch, %d before (want twice)" % (len(out), len(ref)))
for side, hz in ((0, 440.0), (1, 660.0)):
    got = pitch(out[:, side])
    cents = 1200 * np.log2(got / hz)
    if abs(cents) > 5:
        sys.exit("FAIL: channel %d at %.2f Hz after the stretch (%.1f cents off %g Hz)" % (side, got, cents, hz))
level = np.sqrt(np.mean(out[len(out) // 8: -len(out) // 8] ** 2)) / np.sqrt(np.mean(ref ** 2))
if not 0.7 < level < 1.3:
    sys.exit("FAIL: the stretched level is %.2f of the original" % level)
if undone.shape != ref.shape or not np.array_equal(undone, ref):
    sys.exit("FAIL: Undo does not give the original back")
print("%.1f s became %.1f s; pitch %.2f / %.2f Hz; level %.2f; Undo gives the original" %
      (len(ref) / 44100.0, len(out) / 44100.0, pitch(out[:, 0]), pitch(out[:, 1]), level))
PY
