#!/usr/bin/env bash
# The two generators of the audio editor under a virtual X display, bare or
# with openbox (second argument "openbox"), started with no project open.
# Effects > "Waveform Generator..." by its keys, one second typed into its
# length and OK, the offered name taken: the new hard-disk project's WAV must
# hold 44100 stereo frames by soxi, both sides alike, with their spectrum's
# peak at 1000 Hz and a peak level of -6 dB by numpy. The time-code
# generator, reached by the key the user's shortcut set gives it (it has no
# menu entry), with a start of 01:02:75:40 typed (seconds and frames out of
# range at 25 frames a second) and 30 seconds: its WAV must decode frame by
# frame from the start the dialog showed, 01:02:59:24.
# Exits 77 (skipped) when Xvfb, xdotool, sox, soxi, python3 or numpy (or
# openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
command -v soxi >/dev/null 2>&1 || { echo "skipped: soxi is missing"; exit 77; }
# A python with numpy (the one on the path may be another installation).
py=""
for p in python3 /usr/bin/python3; do
  "$p" -c 'import numpy' >/dev/null 2>&1 && { py="$p"; break; }
done
[[ -n "$py" ]] || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
tests="$(cd "$(dirname "$0")" && pwd)"

audio="$work/audio"
mkdir -p "$audio"
profile="$HOST_CONFIG_HOME/VirtualStore$(cd "$(dirname "$program")" && pwd)/trelvo.ini"
mkdir -p "$(dirname "$profile")"
# No start wizard and no recording VIP; new hard-disk projects go to
# $audio; Ctrl+F11 (virtual key, control; F11 is 7a) runs command 8364, the
# time-code generator.
printf '[Factors]\r\nFlags=%d\r\n[Tip]\r\nStartUp=1\r\n[Paths]\r\nHDDirectory=%s/\r\n[Accelerators]\r\nAccelNumbers=1\r\nAcc000=b 7a 8364\r\n' \
  $((0x2410AC03 & ~0x2000)) "$audio" >"$profile"
shot_prefix="$mode-"
# Clicks the edit ID of DIALOG, replaces its text by TEXT.
enter() {
  click_control "$1" "$2" || fail "no field $2 to type into"
  xkey "$1" ctrl+a
  xtype "$1" "$3"
}
# The file dialog that asks for the new project's name: the offered name
# taken with Return.
take_name() {
  local namer
  namer=$(find_window "^Filename for new Project$")
  [[ -n "$namer" ]] && viewable "$namer" || fail "no file dialog asked for the $1 project's name"
  shot "$1-name"
  xkey "$namer" Return
}
# A WAV whose header soxi reads with FRAMES frames (written whole).
frames_are() { [[ "$(soxi -s "$1" 2>/dev/null)" == "$2" ]]; }

"$program" -e >>"$work/log.txt" 2>&1 &
editor=$!
frame=$(find_window "^Quarn Trelvo\$")
[[ -n "$frame" ]] && viewable "$frame" || fail "no main window"
[[ "$mode" == openbox ]] && xdotool windowactivate --sync "$frame" >/dev/null 2>&1
wait_focus "$frame" || fail "the main window does not take the keyboard"

# 1. Effects (Alt+C), up from the top to its last entry, the generator.
xkey "$frame" alt+c
shot effects-menu
xkey "$frame" Up
xkey "$frame" Return
dialog=$(find_window "^Waveform Generator$")
[[ -n "$dialog" ]] && viewable "$dialog" || fail "Effects > Waveform Generator... showed no dialog"
drawn "$dialog" "$mode-generator-dialog" || fail "the generator's dialog is not drawn"
shows "$dialog" Edit '1000\.0' || fail "the frequency does not show its default of 1000 Hz"
shows "$dialog" Edit '-6' || fail "the level does not show its default of -6 dB"
enter "$dialog" 205 44100
xkey "$dialog" Tab
shot generator-typed
xkey "$dialog" Return
wait_gone "$dialog" || fail "OK left the generator's dialog open"
take_name generator
sine="$audio/GENERATOR.WAV"
wait_until 20 frames_are "$sine" 44100 || fail "no WAV of 44100 frames at $sine ($(soxi -s "$sine" 2>&1))"
project=$(find_window "GENERATOR")
[[ -n "$project" ]] && viewable "$project" || fail "the new project has no window"
settle "$project"
shot generated
[[ "$(soxi -c "$sine")" == 2 && "$(soxi -r "$sine")" == 44100 ]] ||
  fail "the WAV has $(soxi -c "$sine") channels at $(soxi -r "$sine") Hz, not 2 at 44100"
"$py" - "$sine" <<'PY' || fail "the generated sine is not the one asked for"
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
v = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2).astype(float)
if not np.array_equal(v[:, 0], v[:, 1]):
    sys.exit("the sides differ")
spectrum = np.abs(np.fft.rfft(v[:, 0] * np.hanning(len(v))))
peak = np.argmax(spectrum) * w.getframerate() / len(v)
level = 20 * np.log10(np.max(np.abs(v[:, 0])) / 32768)
print("sine: spectrum peak at %.1f Hz, peak level %.2f dB" % (peak, level))
if abs(peak - 1000) > 1 or abs(level + 6) > 0.05:
    sys.exit("the peak lies at %.1f Hz, %.2f dB" % (peak, level))
PY

# 2. The time-code generator by its key, from the new project's window.
[[ "$mode" == openbox ]] && xdotool windowactivate --sync "$project" >/dev/null 2>&1
wait_focus "$project" || fail "the project window does not take the keyboard"
xkey "$project" ctrl+F11
dialog=$(find_window "^Dialog$")
[[ -n "$dialog" ]] && viewable "$dialog" || fail "Ctrl+F11 showed no time-code generator"
drawn "$dialog" "$mode-smpte-dialog" || fail "the time-code generator's dialog is not drawn"
click_control "$dialog" 527 || fail "no 25 frames a second to choose"
enter "$dialog" 531 1
enter "$dialog" 532 2
enter "$dialog" 533 75
enter "$dialog" 535 40
enter "$dialog" 523 $((30 * 44100))
xkey "$dialog" Tab
# The start is shown as it will be written.
for id_text in "531 01" "532 02" "533 59" "535 24"; do
  read -r id text <<<"$id_text"
  grep -qE "^control $id Edit [0-9a-f]+ (-?[0-9]+ ){4}$text\$" "$HOST_DISPLAY_DUMP/$dialog.txt" ||
    fail "field $id does not show $text: $(grep "^control $id " "$HOST_DISPLAY_DUMP/$dialog.txt")"
done
shot smpte-typed
xkey "$dialog" Return
wait_gone "$dialog" || fail "OK left the time-code generator's dialog open"
take_name smpte
ltc="$audio/SMPTEGENERATOR.WAV"
wait_until 30 frames_are "$ltc" $((30 * 44100)) || fail "no time-code WAV of 30 s at $ltc ($(soxi -s "$ltc" 2>&1))"
[[ "$(soxi -c "$ltc")" == 1 ]] || fail "the time code has $(soxi -c "$ltc") channels"
shot smpte-project
sox "$ltc" -t raw -e signed -b 16 -L "$work/ltc.raw" || fail "sox cannot read the time code"
said=$("$py" "$tests/ltc_decode.py" "$work/ltc.raw" 44100 25 0 0 01:02:59:24) || fail "time code: $said"
echo "time code: $said"
# The first frame is the start, or the one after it when the reader saw no
# border before the start's first bit.
[[ "$said" == *" from 01:02:59:24 "* || "$said" == *" from 01:03:00:00 "* ]] || fail "the time code does not start at 01:02:59:24: $said"

[[ "$mode" == openbox ]] && xdotool windowactivate --sync "$frame" >/dev/null 2>&1
keep
kill "$editor" 2>/dev/null
echo "ok"
