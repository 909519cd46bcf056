#!/usr/bin/env bash
# The graphic EQ's editor dialog on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: the X server
# shows the dialog as the program drew it, with the curve of the preset over
# the skin, the bands' frequencies and its buttons; a drag of band 4 above
# the top sets it to 12.5 dB (the dialog shows the gain), and Enter keeps
# it. A second run with the same drag ended by Escape gives the preset's
# gains back. Exits 77 (skipped) when Xvfb, xdotool, sox, python3 (or
# openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
editor=""
trap '[[ -n "$editor" ]] && kill "$editor" 2>/dev/null; [[ -n "${openbox_pid:-}" ]] && kill "$openbox_pid" 2>/dev/null; [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  exit 1
}

# The curve's colours where the curve window lies (client pixels 12,12 ..
# 312,162): the curve, the handles and the skin; with "top", the curve
# reaches the top rows above band 4 (x 147).
picture() {
  python3 - "$xvfb_helpers" "$HOST_DISPLAY_DUMP/$window.ppm" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
picture = Picture(sys.argv[2])
at, count = picture.at, picture.count
green, red, skin = (40, 230, 60), (255, 0, 0), (0x30, 0x48, 0x70)
checks = {
    "curve": count(green, 12, 12, 312, 162) > 250,
    "handles": count(red, 12, 12, 312, 162) >= 20,
    "skin": count(skin, 12, 12, 312, 162) > 500,
    "no curve beside the window": count(green, 0, 170, picture.w, picture.h) == 0,
}
if "top" in sys.argv[3:]:
    checks["band 4 at the top"] = count(green, 142, 12, 153, 18) > 3
else:
    checks["band 4 below the top"] = count(green, 142, 12, 153, 18) == 0
bad = [k for k, ok in checks.items() if not ok]
print("missing: " + ", ".join(bad) if bad else "ok")
sys.exit(1 if bad else 0)
PY
}

# Starts the editor and waits until its dialog is drawn.
open_editor() {
  rm -f "$HOST_DISPLAY_DUMP"/*
  "$program" >"$work/log.txt" 2>&1 &
  editor=$!
  window=$(find_window "^Graphic EQ$")
  [[ -n "$window" ]] || fail "no dialog shows the graphic EQ"
  wait_file "$HOST_DISPLAY_DUMP/$window.ppm" || fail "the dialog's picture was never presented"
}

# A drag of band 4 from the middle to above the top of the curve.
drag_band_4() {
  xdo "$window" mousemove --window "$window" 147 100 mousedown 1 || fail "the press was not handled"
  xdo "$window" mousemove --window "$window" 147 60 || fail "the move was not handled"
  xdo "$window" mousemove --window "$window" 147 -20 mouseup 1 || fail "the release was not handled"
  shows "$window" '[A-Za-z]+' '800 Hz: \+12\.5 dB' || fail "the dialog does not show band 4 at 12.5 dB"
}

open_editor
drawn "$window" editor || fail "the dialog is not drawn"
picture || fail "the picture of the preset is wrong"
for label in 60 1k 16k OK Cancel; do
  shows "$window" '[A-Za-z]+' "$label" || fail "the dialog does not show \"$label\""
done
drag_band_4
drawn "$window" editor-dragged || fail "the dialog is not drawn after the drag"
picture top || fail "the curve does not follow the drag"
# The key closes the dialog: its release may find the window gone.
xkey "$window" Return 2>/dev/null
ends "$editor" || fail "the editor did not end after Enter"
editor=""
grep -q "^result 2$" "$work/log.txt" || fail "OK did not end the editor with 2"
grep -q "^band 4 gain 12.5$" "$work/log.txt" || fail "band 4 is not kept at 12.5 dB"
grep -q "^band 0 gain -12.5$" "$work/log.txt" || fail "band 0 lost the preset's gain"

open_editor
drag_band_4
xkey "$window" Escape 2>/dev/null
ends "$editor" || fail "the editor did not end after Escape"
editor=""
grep -q "^result 3$" "$work/log.txt" || fail "Escape did not end the editor with 3"
grep -q "^band 4 gain 7.3$" "$work/log.txt" || fail "Cancel did not give band 4 its gain back"
echo "ok ($mode)"
