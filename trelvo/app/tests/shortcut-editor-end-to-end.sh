#!/usr/bin/env bash
# The shortcut and menu editor under a virtual X display, bare or with
# openbox (second argument "openbox"): opened from the Options menu by its
# keys, it must show its lists filled; the line of File > Wave is chosen
# with the keys, Ctrl+F11 typed into the key field and assigned, the
# listing of every shortcut shown and closed, and OK pressed. Ctrl+F11 in the project window must then open the audio file
# dialog, through which a second WAV opens; in the File menu the row of
# Wave must look different from before (its key text) while the row of
# Open, which has no key, stays as it was; the profile must hold the new
# key. After a restart Ctrl+F11 must still open the dialog.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
command -v import >/dev/null 2>&1 && command -v compare >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 ||
  { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
sox -n -b 16 -r 44100 -c 2 "$work/other.wav" synth 0.5 sine 300 || exit 1

# A copy of its own: the profile beside it is this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
shot() { screenshot "$1"; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
  frame=$(find_window "in.HDP")
  [[ -n "$frame" ]] || fail "no window shows the file"
  main=$(find_window "^Quarn Trelvo")
  [[ -n "$main" ]] || fail "no main window"
  # The frame's client origin on the screen (a window manager's decoration
  # stands outside it).
  window_origin "$main" || fail "the main window has no place on the screen"
  fx=$wx fy=$wy
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
# The File menu opened by its key and captured, then closed again; its
# rows of Open (1) and Wave (2) cut out (17 pixels an item below the bar).
file_menu() {
  xkey "$frame" alt+f
  shot "$1"
  xkey "$frame" Escape
  xkey "$frame" Escape
  local row
  for row in 1 2; do
    convert "$work/$1.png" -crop "230x15+$((fx + 10))+$((fy + 20 + 3 + row * 17 + 1))" +repage "$work/$1-row$row.png"
  done
}
# Whether WINDOW shows the control (as `shows`) within 5 s.
shows_soon() { wait_until 5 shows "$@"; }
# Pixels that differ between two images.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1; }
# Ctrl+F11 in the project window must bring up the audio file dialog.
open_by_key() {
  xkey "$frame" ctrl+F11
  dialog=$(find_window "Open Audio File")
  [[ -n "$dialog" ]] || fail "Ctrl+F11 opened no audio file dialog ($1)"
}

start
file_menu menu-before
# Options > "Edit Keyboard Shortcuts and Menu...", the third entry from its
# end: Alt+O opens Object, three to the right stands Options.
xkey "$frame" alt+o
for key in Right Right Right Up Up Up; do xkey "$frame" "$key"; done
shot options-menu
xkey "$frame" Return
keys=$(find_window "^Edit Keyboard Shortcuts$")
[[ -n "$keys" ]] || fail "Options showed no shortcut editor"
drawn "$keys" editor || fail "the shortcut editor is not drawn"
shows_soon "$keys" Static "Click in the box below.*" || fail "the editor shows no help text"
# The lines of File: File, New, Open, Wave.
click_control "$keys" 112 || fail "the editor has no list of menu lines"
xkey "$keys" Home
for _ in 1 2 3; do xkey "$keys" Down; done
shows_soon "$keys" Edit "File -> Wave \(\*\.WAV\)\.\.\." || fail "the description does not name File > Wave"
click_control "$keys" 449 || fail "the editor has no key field"
xkey "$keys" ctrl+F11
shows_soon "$keys" msctls_hotkey32 "Ctrl \+ F11" || fail "the key field does not show Ctrl + F11"
drawn "$keys" editor-filled || fail "the shortcut editor is not drawn after the key"
click_control "$keys" 3 || fail "the editor has no Assign button"
shot assigned
# The listing of every shortcut, drawn, closed by its OK.
click_control "$keys" 8 || fail "the editor has no Show Shortcut list button"
listing=$(find_window "^List of assigned Shortcuts$")
[[ -n "$listing" ]] || fail "Show Shortcut list showed no listing"
drawn "$listing" listing || fail "the listing is not drawn"
xkey "$listing" Return
wait_gone "$listing" || fail "Return left the listing open"
click_control "$keys" 1 || fail "the editor has no OK button"
wait_gone "$keys" || fail "OK left the editor open"

# The profile beside the program (or in the store that stands for it).
profile=$(find "$work/bin" "$work/home" -name trelvo.ini 2>/dev/null | head -1)
[[ -n "$profile" ]] || fail "the program wrote no profile"
grep -qi '^Acc[0-9]*=b 7a 80d7' "$profile" || fail "the profile holds no Ctrl+F11 for File > Wave"
file_menu menu-after
wave=$(differ "$work/menu-before-row2.png" "$work/menu-after-row2.png")
open=$(differ "$work/menu-before-row1.png" "$work/menu-after-row1.png")
[[ -n "$wave" && "$wave" -gt 20 ]] || fail "the Wave item of the File menu looks as before (${wave:-0} pixels changed)"
[[ "$open" == 0 ]] || fail "the Open item of the File menu changed too (${open:-?} pixels)"

open_by_key "after OK"
xtype "$dialog" "$work/other.wav"
xkey "$dialog" Return
other=$(find_window "other.HDP")
[[ -n "$other" ]] || fail "the WAV chosen after Ctrl+F11 did not open"
shot opened
xkey "$other" alt+F4
xkey "$frame" alt+F4
ends "$editor" || { keep; exit 1; }

# The next start reads the key back.
start
open_by_key "after a restart"
shot restarted
xkey "$dialog" Escape
xkey "$frame" alt+F4
ends "$editor" || { keep; exit 1; }
keep
echo "($mode) the editor assigned Ctrl+F11 to File > Wave; the key opened a WAV, changed the menu and outlived a restart"
