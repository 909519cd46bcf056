#!/usr/bin/env bash
# The noise reduction's advanced settings under a virtual X display, bare
# or with openbox (second argument "openbox"): noisy.wav (a sweep in white
# noise) is opened, a range marked, "Spectral Noise Reduction..." applied
# with noise.wav as the noise sample and the project saved; undone; the
# dialog opened again, its "S&ettings ..." opens "Advanced Settings" (OK and
# S&ettings disabled meanwhile), "High" precision clicked and "500" typed
# as the top of the range (kept as typed), closed (both enabled again), OK
# applies and the project is saved again. The dialog and its settings
# opened a third time show "500". numpy: both runs lower the noise floor by
# at least 15 dB and the second differs from the first (the precision was
# used). Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox)
# is missing.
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
export HOST_AUDIO_OUT="$work/out.wav"

start_editor "$work/noisy.wav"
# Whether control ID of WINDOW was last drawn disabled (its style's
# WS_DISABLED bit).
disabled() {
  local style
  style=$(grep -E "^control $2 " "$HOST_DISPLAY_DUMP/$1.txt" 2>/dev/null | awk '{print $4}' | head -1)
  [[ -n "$style" ]] && (((0x$style & 0x08000000) != 0))
}
# Effects' fifteenth item, "Spectral Noise Reduction...".
open_dialog() { effects_dialog 15 "^Noise Reduction - destructive$" "noise reduction" "" "$1"; }
open_settings() {
  click_control "$dialog" 1009 || fail "the dialog has no S&ettings button ($1)"
  settings=$(find_window "^Advanced Settings$")
  [[ -n "$settings" ]] || fail "S&ettings ... opens no window ($1)"
  settle "$settings"
}
apply() {
  click_control "$dialog" 1 || fail "the dialog has no OK button"
  wait_gone "$dialog" 60 || fail "the dialog stays after OK ($1)"
  settle "$window"
  saved_after menu_key 15 s || fail "Save Project did not write the WAV ($1)"
  cp "$work/noisy.wav" "$work/$1.wav"
}

mark_range 150 250 400

# First run with the dialog's own settings.
open_dialog first
click_control "$dialog" 998 || fail "the dialog has no Load button for the noise sample"
files=$(find_window "^Load RAM Project")
[[ -n "$files" ]] || fail "Load opens no file dialog"
xkey "$files" ctrl+a
xtype "$files" "$work/noise.wav"
xkey "$files" Return
wait_gone "$files" || fail "the file dialog stays open"
settle "$dialog"
click_control "$dialog" 994 || fail "the dialog has no mix fader"
xkey "$dialog" Home
wait_until 5 shows "$dialog" Edit '100' || fail "the mix fader did not go to full reduction"
click_control "$dialog" 997 || fail "the dialog has no smoothing fader"
xkey "$dialog" End Up
wait_until 5 shows "$dialog" Edit '1' || fail "the smoothing fader did not go to 1"
apply first
menu_key 46 u
saved_after menu_key 15 s || fail "Save Project did not write the WAV after the undo"
cmp -s "$work/noisy.wav" "$work/reference.wav" || fail "the undo did not give the original back"

# Second run: the settings window changes the precision.
open_dialog second
open_settings second
wait_until 5 disabled "$dialog" 1 || fail "OK stays enabled while the settings are open"
disabled "$dialog" 1009 || fail "S&ettings stays enabled while the settings are open"
click_control "$settings" 373 || fail "the settings have no High precision"
click_control "$settings" 346 || fail "the settings have no max. Range field"
xkey "$settings" ctrl+a BackSpace
xtype "$settings" 500
wait_until 10 shows "$settings" Edit '500' || fail "the top of the range does not keep 500"
settle "$settings"
drawn "$settings" settings || fail "the settings window is not drawn whole"
click_control "$settings" 2 || fail "the settings have no Close button"
wait_gone "$settings" || fail "Close does not close the settings"
settle "$dialog"
wait_until 5 not disabled "$dialog" 1 || fail "OK is not enabled again after the settings closed"
not disabled "$dialog" 1009 || fail "S&ettings is not enabled again after the settings closed"
shot dialog-after-settings
apply second

# Third opening: the settings kept what was set.
open_dialog third
open_settings third
wait_until 5 shows "$settings" Edit '500' || fail "the settings did not keep 500"
shot settings-kept
xkey "$settings" Escape
wait_gone "$settings" || fail "Escape does not close the settings"
settle "$dialog"
xkey "$dialog" Escape
wait_gone "$dialog" || fail "Escape does not close the dialog"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/first.wav" "$work/second.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
ref, rate = sf.read(sys.argv[1], dtype="float64")
first, _ = sf.read(sys.argv[2], dtype="float64")
second, _ = sf.read(sys.argv[3], dtype="float64")
n = 2048

def floor(x, lo, hi):
    """Mean power (dB) above 4 kHz, away from the sweep."""
    w = np.hanning(n)
    f = np.fft.rfftfreq(n, 1.0 / rate)
    return 10 * np.log10(np.mean([(np.abs(np.fft.rfft(x[s:s + n] * w)) ** 2)[f > 4000].mean()
                                  for s in range(lo, hi - n, n // 2)]))

changed = np.nonzero(first != ref)[0]
if len(changed) < 8192:
    sys.exit("FAIL: the first run changed %d frames only" % len(changed))
a, b = changed[0] + 8192, changed[-1] + 1 - 8192
f0, f1, f2 = floor(ref, a, b), floor(first, a, b), floor(second, a, b)
diff = np.sqrt(np.mean((first[a:b] - second[a:b]) ** 2)) * 32768
print("floor above 4 kHz %.1f dB; first run %.1f dB, with High precision %.1f dB; the runs differ by %.1f LSB rms"
      % (f0, f1, f2, diff))
if f0 - f1 < 15.0 or f0 - f2 < 15.0:
    sys.exit("FAIL: a run lowered the floor by less than 15 dB")
if diff < 2.0:
    sys.exit("FAIL: the precision set in the settings window did not change the result")
PY
