#!/usr/bin/env bash
# A dialog and a settings sheet built from templates in memory under a
# virtual X display, bare or (with "openbox" as the second argument) under a
# window manager: the check box is clicked, a mode picked from the popup with
# the mouse and keys, the text field typed into, the push button pressed;
# the dialog is closed with Escape and the sheet with its Close button; a
# settings page built from a field list is edited the same way and its
# switched group shows its other alternative. The
# values the item callback stored are printed by the program at the end.
# Usage: template-dialogs-end-to-end.sh HARNESS [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

"$program" >"$work/out.txt" 2>>"$work/log.txt" &
pid=$!
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  cat "$work/log.txt" "$work/out.txt"
  shown_windows
  kill "$pid" 2>/dev/null
  exit 1
}
dialog=$(find_window "^Track Settings$")
[[ -n "$dialog" ]] || fail "the dialog shows no window"
sheet=$(find_window "^Song Settings$")
[[ -n "$sheet" ]] || fail "the sheet shows no window"
both_filled() { shows "$dialog" Edit "Bass" && shows "$sheet" Edit "120"; }
wait_until 5 both_filled
drawn "$dialog" dialog || fail "the dialog is not drawn as the program drew it"
drawn "$sheet" sheet || fail "the sheet is not drawn as the program drew it"
shows "$dialog" Button "Loop playback" || fail "no check box in the dialog"
shows "$sheet" SysTabControl32 "" || fail "no tabs in the sheet"

# Edits one form (the dialog's own controls or the sheet's page): the check
# box, the popup's third mode, the text, then the push button.
edit_form() {
  local window="$1" text="$2"
  click_control "$window" 100 || fail "no check box to click"
  click_control "$window" 101 || fail "no popup to open"
  xkey "$window" Down Down Return
  click_control "$window" 102 || fail "no text field to click"
  xkey "$window" End BackSpace BackSpace BackSpace BackSpace BackSpace
  xtype "$window" "$text"
  click_control "$window" 103 || fail "no push button to press"
}
edit_form "$dialog" "Lead"
edited() { shows "$dialog" Edit "Lead" && shows "$dialog" ComboBox "Auto"; }
wait_until 5 edited
drawn "$dialog" dialog-edited || fail "the edited dialog is not drawn as the program drew it"
xkey "$dialog" Escape
edit_form "$sheet" "96"
drawn "$sheet" sheet-edited || fail "the edited sheet is not drawn as the program drew it"
click_control "$sheet" 2 || fail "no Close button on the sheet"

# The settings page of fields: the flag, the second output, a name, then
# the mode whose other alternative (an owner-drawn button) shows and is
# clicked.
params=$(find_window "^Metronome Settings$")
[[ -n "$params" ]] || fail "the settings page of fields shows no window"
wait_until 5 shows "$params" Edit "Click"
drawn "$params" params || fail "the settings page of fields is not drawn as the program drew it"
shows "$params" Button "Quarter" || fail "the beat's radio buttons are not there"
click_control "$params" 100 || fail "no flag to click"
click_control "$params" 101 || fail "no output popup to open"
xkey "$params" Down Return
click_control "$params" 102 || fail "no name field to click"
xkey "$params" End BackSpace BackSpace BackSpace BackSpace BackSpace
xtype "$params" "Tick"
click_control "$params" 103 || fail "no mode popup to open"
xkey "$params" Down Return
click_control "$params" 106 || fail "no accent button to click"
drawn "$params" params-edited || fail "the edited settings page is not drawn as the program drew it"
click_control "$params" 2 || fail "no Close button on the settings page"

ends "$pid" || fail "the program did not end after all three were closed"
grep -qx "dialog flag=1 mode=2 text=Lead pressed=1" "$work/out.txt" || fail "the dialog's values were not stored"
grep -qx "sheet flag=1 mode=2 text=96 pressed=1" "$work/out.txt" || fail "the sheet's values were not stored"
grep -qx "params click=1 port=2 name=Tick mode=1 beat=0 accent=1" "$work/out.txt" ||
  fail "the settings page's fields were not stored"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok ($mode)"
