#!/usr/bin/env bash
# The dithering options on a virtual X display, bare or (with "openbox" as
# the second argument) under a window manager: Options > Dither Options...
# shows the kind and the depth kept so far (triangular noise, 0.50 bits at
# first); the linear kind is clicked, 8 typed as the depth and OK pressed.
# At exit the profile keeps both ("DitherFlags" 2, "DitherBits" 8); started
# again, the dialog shows 8.00 bits, and Cancel after another depth typed
# leaves the profile as it was.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/$mode-$(basename "$f")"; done; true; }

# A copy of its own: the profile beside it is this test's.
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
edit_text() { grep -E "^control $2 Edit " "$HOST_DISPLAY_DUMP/$1.txt" 2>/dev/null | cut -d' ' -f9-; }
profile_value() { sed -n "/^\[Sync\]/,/^\[/s/^$1=//p" "$profile" | tr -d '\r'; }
# Options, then its seventh entry (past one separator) by the arrow keys.
dither_options() {
  local main
  main=$(find_window "^Quarn Trelvo")
  window_origin "$main" || return 1
  xdo "$main" mousemove $((wx + 366)) $((wy + 9)) click 1
  for _ in 1 2 3 4 5 6 7; do xkey "$main" Down; done
  xkey "$main" Return
  dialog=$(find_window "^Dithering Options$")
  [[ -n "$dialog" ]]
}
# The radio button of the three that the window shows with its dot (the
# most dark pixels in the middle of its circle), from the program's dump.
dotted_radio() {
  python3 - "$xvfb_helpers" "$HOST_DISPLAY_DUMP" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
import xsession
dump = xsession.read_dump(sys.argv[2], int(sys.argv[3]))
if not dump:
    sys.exit(1)
_, width, _, rgb, controls = dump
def dark(c):
    x0, y0, _, y1 = c["rect"]
    cy, n = (y0 + y1) // 2, 0
    for y in range(cy - 2, cy + 3):
        for x in range(x0 + 4, x0 + 9):
            at = 3 * (y * width + x)
            n += sum(rgb[at:at + 3]) < 200
    return n
radios = sorted((dark(c), c["id"]) for c in controls if c["id"] in (324, 325, 327))
if len(radios) != 3 or radios[-1][0] == radios[-2][0]:
    sys.exit(1)
print(radios[-1][1])
PY
}
quit() {
  xkey "$frame" alt+F4
  ends "$editor" || fail "the program did not end well"
  profile=$(find "$work/bin" "$work/home" -name trelvo.ini 2>/dev/null | head -1)
  [[ -n "$profile" ]] || fail "no profile was written at exit"
}

start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"
dither_options || fail "Options > Dither Options... showed no dialog"
drawn "$dialog" dither-first || fail "the dithering options are not drawn"
for c in "Button Dithering with linear spread noise" "Button Dithering with triangular spread noise" \
  "Static Dithering Depth in Bits .0.01 ... 16.0." "Button &OK" "Button &Cancel"; do
  shows "$dialog" ${c%% *} "${c#* }" || fail "the dialog shows no ${c}"
done
[[ "$(edit_text "$dialog" 102)" == "0.50" ]] || fail "the depth reads '$(edit_text "$dialog" 102)', not the first 0.50"
[[ "$(dotted_radio "$dialog")" == 327 ]] || fail "the triangular kind does not show chosen at first ($(dotted_radio "$dialog"))"
click_control "$dialog" 325 || fail "no linear noise button"
click_control "$dialog" 102 || fail "no depth field"
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 8
wait_until 10 shows "$dialog" Edit '8' || fail "the depth field does not hold 8"
screenshot dither-chosen
click_control "$dialog" 1 || fail "no OK button"
wait_gone "$dialog" || fail "OK left the dialog open"
quit
[[ "$(profile_value DitherFlags)" == 2 ]] || fail "the profile keeps the kind '$(profile_value DitherFlags)', not 2"
bits=$(profile_value DitherBits)
python3 -c "import sys; sys.exit(abs(float(sys.argv[1]) - 8) > 1e-6)" "${bits:-x}" 2>/dev/null ||
  fail "the profile keeps the depth '$bits', not 8"

# Started again: the kept depth shows; Cancel keeps what was kept.
cp "$work/reference.wav" "$work/in.wav"
start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file after the restart"
dither_options || fail "Dither Options... showed no dialog after the restart"
drawn "$dialog" dither-again || fail "the dithering options are not drawn after the restart"
[[ "$(edit_text "$dialog" 102)" == "8.00" ]] || fail "after the restart the depth reads '$(edit_text "$dialog" 102)'"
[[ "$(dotted_radio "$dialog")" == 325 ]] || fail "after the restart the linear kind does not show chosen ($(dotted_radio "$dialog"))"
click_control "$dialog" 324 || fail "no button for no dithering"
click_control "$dialog" 102 || fail "no depth field"
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 3
click_control "$dialog" 2 || fail "no Cancel button"
wait_gone "$dialog" || fail "Cancel left the dialog open"
keep
quit
[[ "$(profile_value DitherFlags)" == 2 && "$(profile_value DitherBits)" == "$bits" ]] ||
  fail "after Cancel the profile keeps '$(profile_value DitherFlags)' and '$(profile_value DitherBits)'"
echo "($mode) linear noise at 8 bits chosen from Options > Dither Options..., kept at exit and shown after a restart; Cancel kept them"
