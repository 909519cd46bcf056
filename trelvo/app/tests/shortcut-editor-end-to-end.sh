#!/usr/bin/env bash
# The shortcut and menu editor under a virtual X display, bare or with
# openbox (second argument "openbox"): opened from the Options menu by its
# keys, it must show its lists filled; the line of File > Wave is chosen
# with the keys, Ctrl+F11 typed into the key field and assigned, and OK
# pressed. Ctrl+F11 in the project window must then open the audio file
# dialog, through which a second WAV opens; the File menu's Wave item must
# look different from before (its key text), and the profile must hold the
# new key. After a restart Ctrl+F11 must still open the dialog.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
command -v import >/dev/null 2>&1 && command -v compare >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
sox -n -b 16 -r 44100 -c 2 "$work/other.wav" synth 0.5 sine 300 || exit 1

# A copy of its own: the profile beside it is this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
shot() { import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
  frame=$(find_window "in.HDP")
  [[ -n "$frame" ]] || fail "no window shows the file"
  sleep 0.5
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
# The File menu opened by its key and captured, then closed again.
file_menu() {
  xkey "$frame" alt+f
  sleep 0.6
  shot "$1"
  xkey "$frame" Escape
  sleep 0.2
  xkey "$frame" Escape
  sleep 0.3
}
# Ctrl+F11 in the project window must bring up the audio file dialog.
open_by_key() {
  xkey "$frame" ctrl+F11
  dialog=$(find_window "Open Audio File")
  [[ -n "$dialog" ]] || fail "Ctrl+F11 opened no audio file dialog ($1)"
}

start
file_menu menu-before
# Options > "Edit Keyboard Shortcuts and Menu...": the tenth entry.
xkey "$frame" alt+p
sleep 0.3
xkey "$frame" Right
sleep 0.3
for _ in $(seq 10); do xkey "$frame" Down; done
xkey "$frame" Return
keys=$(find_window "^Edit Keyboard Shortcuts$")
[[ -n "$keys" ]] || fail "Options showed no shortcut editor"
drawn "$keys" editor || fail "the shortcut editor is not drawn"
shows "$keys" Static "Click in the box below.*" || fail "the editor shows no help text"
# The lines of File: File, New, Open, Wave.
click_control "$keys" 112 || fail "the editor has no list of menu lines"
sleep 0.3
xkey "$keys" Home
for _ in 1 2 3; do xkey "$keys" Down; done
sleep 0.5
shows "$keys" Edit "File -> Wave \(\*\.WAV\)\.\.\." || fail "the description does not name File > Wave"
click_control "$keys" 449 || fail "the editor has no key field"
sleep 0.3
xkey "$keys" ctrl+F11
sleep 0.5
shows "$keys" msctls_hotkey32 "Ctrl \+ F11" || fail "the key field does not show Ctrl + F11"
drawn "$keys" editor-filled || fail "the shortcut editor is not drawn after the key"
click_control "$keys" 3 || fail "the editor has no Assign button"
sleep 0.5
shot assigned
click_control "$keys" 1 || fail "the editor has no OK button"
for _ in $(seq 50); do xdotool search --name "^Edit Keyboard Shortcuts$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --name "^Edit Keyboard Shortcuts$" >/dev/null 2>&1 && fail "OK left the editor open"

grep -qi '^Acc[0-9]*=b 7a 80d7' "$work/bin/trelvo.ini" || fail "the profile holds no Ctrl+F11 for File > Wave"
file_menu menu-after
changed=$(compare -metric AE "$work/menu-before.png" "$work/menu-after.png" null: 2>&1 | cut -d' ' -f1)
[[ -n "$changed" && "${changed%.*}" -gt 20 ]] || fail "the File menu looks as before (${changed:-0} pixels changed)"

open_by_key "after OK"
xtype "$dialog" "$work/other.wav"
xkey "$dialog" Return
other=$(find_window "other.HDP")
[[ -n "$other" ]] || fail "the WAV chosen after Ctrl+F11 did not open"
sleep 0.5
shot opened
xkey "$other" alt+F4
sleep 0.5
xkey "$frame" alt+F4
ends "$editor" || { keep; exit 1; }

# The next start reads the key back.
start
open_by_key "after a restart"
shot restarted
xkey "$dialog" Escape
sleep 0.5
xkey "$frame" alt+F4
ends "$editor" || { keep; exit 1; }
keep
echo "($mode) the editor assigned Ctrl+F11 to File > Wave; the key opened a WAV, changed the menu and outlived a restart"
