#!/usr/bin/env bash
# A rich text field (the kind the song's text windows use) under a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager: text is typed, its first word selected with the keys and made
# bold with the toolbar's button, the last word red through the colour
# button's dialog; closing the frame prints the text and the
# RTF of the field's stored form.
# Usage: rich-text-end-to-end.sh HARNESS [bare|openbox]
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
  kill "$pid" 2>/dev/null
  exit 1
}
frame=$(find_window "^Song Notes$")
[[ -n "$frame" ]] || fail "the frame shows no window"
wait_log "$work/out.txt" "^text " 5
read -r _ bx by < <(grep "^bold " "$work/out.txt")
read -r _ tx ty < <(grep "^text " "$work/out.txt")
[[ -n "${bx:-}" && -n "${tx:-}" ]] || fail "the harness told no places"

xdo "$frame" mousemove --window "$frame" "$tx" "$ty" click 1
xtype "$frame" "Loud and soft"
xkey "$frame" Home shift+Right shift+Right shift+Right shift+Right
xdo "$frame" mousemove --window "$frame" "$bx" "$by" click 1
xkey "$frame" End
xtype "$frame" " notes"
drawn "$frame" rich-text || fail "the field is not drawn as the program drew it"
# The last word coloured red through the colour dialog.
read -r _ cx cy < <(grep "^colour " "$work/out.txt")
xkey "$frame" shift+Left shift+Left shift+Left shift+Left shift+Left
xdo "$frame" mousemove --window "$frame" "$cx" "$cy" click 1
dialog=$(find_window "^Color$")
[[ -n "$dialog" ]] || fail "the colour button shows no colour dialog"
drawn "$dialog" colour-dialog || fail "the colour dialog is not drawn as the program drew it"
click_control "$dialog" $((0x2D0 + 8)) || fail "the dialog has no red cell"
# Opened fully it shows the colour's values as well.
click_control "$dialog" $((0x2CF)) || fail "the dialog has no button to open it fully"
drawn "$dialog" colour-dialog-full || fail "the opened colour dialog is not drawn as the program drew it"
shows "$dialog" Edit "255" || fail "the red field does not show 255"
click_control "$dialog" 1 || fail "the dialog has no OK button"
wait_gone "$dialog" || fail "OK left the colour dialog open"
xkey "$frame" End
drawn "$frame" rich-text-coloured || fail "the field is not drawn as the program drew it after the colour"
xkey "$frame" alt+F4
ends "$pid" || fail "the program did not end when its frame was closed"
grep -qx "text=Loud and soft notes" "$work/out.txt" || fail "the typed text is not the field's text"
grep -qx "kind=22" "$work/out.txt" || fail "the field is no rich field"
rtf=$(grep "^rtf=" "$work/out.txt")
# The first word bold, the middle in a run without bold.
bold_run='\\plain\\f0\\fs[0-9]+\\b(\\[a-z]+[0-9]*)* Loud\\plain'
plain_run='\\plain\\f0\\fs[0-9]+(\\cf[0-9]+)?(\\highlight[0-9]+)?  and soft \\plain'
[[ "$rtf" =~ $bold_run ]] || fail "the first word is not bold: $rtf"
[[ "$rtf" =~ $plain_run ]] || fail "the rest is not plain: $rtf"
# The colour table holds red, and the last word is in it.
red_table='\\colortbl ?;(\\red[0-9]+\\green[0-9]+\\blue[0-9]+;)*\\red255\\green0\\blue0;'
[[ "$rtf" =~ $red_table ]] || fail "red is not in the colour table: $rtf"
red_index=$(python3 - "$rtf" <<'PY'
import re, sys
table = re.search(r'\\colortbl ?;((?:\\red\d+\\green\d+\\blue\d+;)*)', sys.argv[1]).group(1)
entries = re.findall(r'\\red(\d+)\\green(\d+)\\blue(\d+);', table)
print(entries.index(('255', '0', '0')) + 1)
PY
)
red_run="\\\\cf${red_index}(\\\\[a-z]+[0-9]*)* notes\\\\par"
[[ "$rtf" =~ $red_run ]] || fail "the last word is not red: $rtf"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok ($mode)"
