#!/usr/bin/env bash
# The audio editor's dialogs on a virtual X display, bare or (with "openbox"
# as the second argument) under a window manager: File > Open's message box
# for a file it cannot read,
# the open dialog of File > Wave with the program's own "Recent Dir.:" row,
# and the record window. Each shows on the X server as the program drew it,
# with every control drawn; a click answers the message box, a path typed
# into the open dialog opens that WAV in a project window.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
sox -n -b 16 -r 44100 -c 2 "$work/other.wav" synth 0.5 sine 300 || exit 1

# A copy of its own: what the program keeps beside itself is this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
"$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  kill "$editor" 2>/dev/null
  exit 1
}
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"

# File > Open of a file the program cannot read: its message, one button,
# answered with a click on it.
printf 'not a sound file\n' >"$work/notes.txt"
xkey "$frame" alt+f
xkey "$frame" o
opener=$(find_window "^Load Project...$")
[[ -n "$opener" ]] || fail "File > Open showed no open dialog"
xtype "$opener" "$work/notes.txt"
xkey "$opener" Return
box=$(find_window "^Quarn Trelvo$")
[[ -n "$box" ]] || fail "File > Open of a text file showed no message box"
drawn "$box" open-box || fail "the message box is not drawn"
shows "$box" Static ".*notes.txt.*Wrong file format!" && shows "$box" Button OK ||
  fail "the message box shows no text or no OK button"
click_control "$box" 1 || fail "the message box has no OK button"
wait_gone "$box" || fail "a click on OK left the message box open"

# File > Wave: the open dialog; the name typed and Enter open the file.
xkey "$frame" alt+f
xkey "$frame" w
dialog=$(find_window "Open Audio File")
[[ -n "$dialog" ]] || fail "File > Wave showed no open dialog"
drawn "$dialog" open-dialog || fail "the open dialog is not drawn"
for control in "ListBox" "Edit" "Static File &name:" "ComboBox" "Button OK" "Button Cancel" "Static Recent Dir.:"; do
  shows "$dialog" ${control%% *} "$([[ "$control" == *" "* ]] && echo "${control#* }")" ||
    fail "the open dialog shows no ${control}"
done
xtype "$dialog" "$work/other.wav"
xkey "$dialog" Return
other=$(find_window "other.HDP")
[[ -n "$other" ]] || fail "the WAV typed into the open dialog did not open"

# R: the record window, one of the program's own dialogs.
xkey "$other" r
recorder=$(find_window "Record Parameter")
[[ -n "$recorder" ]] || fail "R opened no record window"
drawn "$recorder" record-window || fail "the record window is not drawn"
xkey "$recorder" Escape
xkey "$other" alt+F4
ends "$editor" || exit 1
echo "($mode) message box, open dialog and record window drawn as the program drew them; the typed WAV opened"
