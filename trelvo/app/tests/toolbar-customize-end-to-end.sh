#!/usr/bin/env bash
# The main toolbar's button editor under a virtual X display, bare or with
# openbox (second argument "openbox"): opened from Options > Workspaces >
# Edit Workspace > "Edit Main Toolbar..." by its keys, its first button is
# removed and "Zoom Mouse Mode" added in front; once closed the bar on the
# screen must look different, the toolbar file written at the close must
# hold the new order, and after a restart the bar must look as it did
# after the change; bare, an Alt drag then moves its first button. Exits 77
# (skipped) when Xvfb, xdotool, sox, ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
command -v import >/dev/null 2>&1 && command -v compare >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 ||
  { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

# A copy of its own: the profile and toolbar file beside it are this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
  frame=$(find_window "in.HDP")
  [[ -n "$frame" ]] || fail "no window shows the file"
  main=$(find_window "^Quarn Trelvo")
  [[ -n "$main" ]] || fail "no main window"
  window_origin "$main" || fail "the main window has no place on the screen"
}
# The top dock bar with the main toolbar (control 59419) cut out of a
# screenshot into NAME.png.
bar_shot() {
  local rect
  rect=$(grep -E '^control 59419 ' "$HOST_DISPLAY_DUMP/$main.txt" | head -1 | awk '{print $5, $6, $7, $8}')
  [[ -n "$rect" ]] || fail "the main window shows no main toolbar"
  read -r left top right bottom <<<"$rect"
  screenshot "$1-screen"
  convert "$work/$1-screen.png" -crop "$((right - left))x$((bottom - top))+$((wx + left))+$((wy + top))" +repage \
    "$work/$1.png" || fail "no picture of the bar ($1)"
}
differ() { compare -metric AE "$1" "$2" null: 2>&1 | cut -d' ' -f1 | cut -d. -f1; }
tb_value() {
  local tb
  tb=$(find "$work/bin" "$work/home" -name 'trelvo_TB.ini' 2>/dev/null | head -1)
  [[ -n "$tb" ]] && awk -F= '/^\[59392\]/ {s = 1; next} /^\[/ {s = 0} s && $1 == "593921" {print $2}' "$tb" | tr -d '\r'
}

start
# The mouse away from the bars, so that no button is lit.
xdo "$main" mousemove $((wx + 300)) $((wy + 300))
bar_shot before
# Options stands three to the right of Object (Alt+O); Workspaces is its
# second entry from the end; Edit Workspace its fourth (an opened submenu
# has no item chosen yet).
xkey "$frame" alt+o
for key in Right Right Right Up Up Right Down Down Down Down Right Down Return; do xkey "$frame" "$key"; done
dialog=$(find_window "^Customize Toolbar$")
[[ -n "$dialog" ]] || fail "Edit Main Toolbar... opened no customize dialog"
drawn "$dialog" dialog || fail "the customize dialog is not drawn"
shows "$dialog" Button "&Add ->" || fail "the dialog has no Add button"
# Remove the first button of the bar.
click_control "$dialog" 203 || fail "the dialog lists no toolbar buttons"
xkey "$dialog" Home
click_control "$dialog" 205 || fail "the dialog has no Remove button"
# The last of the offered buttons (Zoom Mouse Mode) goes in front.
click_control "$dialog" 201 || fail "the dialog lists no available buttons"
xkey "$dialog" End
click_control "$dialog" 203
xkey "$dialog" Home
click_control "$dialog" 204 || fail "the dialog has no Add button"
drawn "$dialog" dialog-changed || fail "the changed dialog is not drawn"
click_control "$dialog" 2 || fail "the dialog has no Close button"
wait_gone "$dialog" || fail "Close left the dialog open"
xdo "$main" mousemove $((wx + 300)) $((wy + 300))
bar_shot after
changed=$(differ "$work/before.png" "$work/after.png")
[[ -n "$changed" && "$changed" -gt 50 ]] || fail "the bar looks as before (${changed:-0} pixels changed)"
xkey "$frame" alt+F4
xkey "$main" alt+F4
ends "$editor" || { keep; exit 1; }
expected="30,33302,32899,32983,57603,0,57635,57634,57637,32942,0,32968,32969,0,33048,33050,32921,32812,32813,0,33562,33156,0,102,32956,32957,32958,0,32903,33217,33271,"
got=$(tb_value)
[[ "$got" == "$expected" ]] || fail "the toolbar file holds ${got:-nothing} for the main toolbar"

# The next start shows the bar as it was left.
start
xdo "$main" mousemove $((wx + 300)) $((wy + 300))
bar_shot restarted
again=$(differ "$work/after.png" "$work/restarted.png")
[[ "$again" == 0 ]] || fail "after a restart the bar differs from the changed one (${again:-?} pixels)"
moved=""
if [[ "$mode" == bare ]]; then
  # With Alt held the first button is dragged onto the third: it goes before
  # it. (Under openbox an Alt drag moves the window instead.)
  read -r left top _ _ <<<"$(grep -E '^control 59419 ' "$HOST_DISPLAY_DUMP/$main.txt" | head -1 | awk '{print $5, $6, $7, $8}')"
  y=$((wy + top + 15))
  xdo "$main" mousemove $((wx + left + 15)) $y keydown alt mousedown 1 mousemove $((wx + left + 41)) $y \
    mousemove $((wx + left + 67)) $y mouseup 1 keyup alt || fail "no Alt drag on the bar"
  xdo "$main" mousemove $((wx + 300)) $((wy + 300))
  bar_shot dragged
  [[ "$(differ "$work/restarted.png" "$work/dragged.png")" -gt 50 ]] || fail "the Alt drag left the bar as it was"
  moved=" and an Alt drag moved its first button"
fi
xkey "$frame" alt+F4
xkey "$main" alt+F4
ends "$editor" || { keep; exit 1; }
if [[ "$mode" == bare ]]; then
  expected="30,32899,33302,32983,57603,0,57635,57634,57637,32942,0,32968,32969,0,33048,33050,32921,32812,32813,0,33562,33156,0,102,32956,32957,32958,0,32903,33217,33271,"
  got=$(tb_value)
  [[ "$got" == "$expected" ]] || fail "after the Alt drag the toolbar file holds ${got:-nothing} for the main toolbar"
fi
keep
echo "($mode) the main toolbar lost its first button and got Zoom Mouse Mode in front; the order outlived a restart$moved"
