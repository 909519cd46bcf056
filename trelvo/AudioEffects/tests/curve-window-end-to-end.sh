#!/usr/bin/env bash
# The graphic EQ's curve window and the enhancer's scope on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager: the X server shows the window as the program drew it, with the
# curve through the handles of the preset over the skin and the scope's
# trace; a drag of a handle above the top sets its band to the maximum and
# the curve follows, a double click puts a band back to its first value.
# Exits 77 (skipped) when Xvfb, xdotool, sox, python3 (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
"$program" >"$work/log.txt" 2>&1 &
demo=$!
trap 'kill "$demo" 2>/dev/null; [[ -n "${openbox_pid:-}" ]] && kill "$openbox_pid" 2>/dev/null; [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  exit 1
}
window=$(find_window "^Graphic EQ$")
[[ -n "$window" ]] || fail "no window shows the curve"
wait_file "$HOST_DISPLAY_DUMP/$window.ppm" || fail "the window's picture was never presented"

# What the window shows: counts of the curve's, the handles' and the scope's
# colours in the parts of the picture where each belongs (the window's last
# presented picture, which drawn compares with the X server's).
picture() {
  python3 - "$xvfb_helpers" "$HOST_DISPLAY_DUMP/$window.ppm" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
picture = Picture(sys.argv[2])
at, count = picture.at, picture.count
green, red, scope = (40, 230, 60), (255, 0, 0), (255, 10, 10)
# Curve area: 10,10 .. 310,160; the scope: 330,10 .. 480,160 (client pixels).
checks = {
    "curve": count(green, 10, 10, 310, 160) > 250,
    "handles": count(red, 10, 10, 310, 160) >= 20,
    "skin": count((0x30, 0x48, 0x70), 10, 10, 310, 160) > 500,
    "scope": count(scope, 330, 10, 480, 160) > 100,
    "nothing of the scope in the curve": count(scope, 10, 10, 310, 160) == 0,
}
for arg in sys.argv[3:]:
    # "top": the curve reaches the top rows above band 4 (x 145).
    if arg == "top":
        checks["band 4 at the top"] = count(green, 140, 10, 151, 16) > 3
    if arg == "not-top":
        checks["band 4 below the top"] = count(green, 140, 10, 151, 16) == 0
bad = [k for k, ok in checks.items() if not ok]
print("missing: " + ", ".join(bad) if bad else "ok")
sys.exit(1 if bad else 0)
PY
}
drawn "$window" curve-window || fail "the window is not drawn"
picture not-top || fail "the picture of the preset is wrong"

# A drag of band 4 from the middle to above the top: the maximum, 12.5 dB.
xdo "$window" mousemove --window "$window" 145 100 mousedown 1 || fail "the press was not handled"
xdo "$window" mousemove --window "$window" 145 60 || fail "the move was not handled"
xdo "$window" mousemove --window "$window" 145 -20 mouseup 1 || fail "the release was not handled"
grep -q "band 4 gain 12.5" "$work/log.txt" || fail "the drag did not set band 4 to 12.5 dB"
# The press and the release each report the drag.
[[ $(grep -c "^drag$" "$work/log.txt") -eq 2 ]] || fail "the drag was not reported as one press"
drawn "$window" curve-dragged || fail "the window is not drawn after the drag"
picture top || fail "the curve does not follow the drag"

# A double click on band 8 (-12.5 dB in the preset), after a press moved it.
xdo "$window" mousemove --window "$window" 265 40 click 1 || fail "the click was not handled"
grep -q "band 8 gain 7.5" "$work/log.txt" || fail "a press did not move band 8"
# The user pauses longer than the double-click time (500 ms) before the
# double click: a pause of the gesture, so that the click before is not its
# first half.
sleep 0.6
xdo "$window" mousemove --window "$window" 265 40 click --repeat 2 --delay 80 1 || fail "the double click was not handled"
tail -3 "$work/log.txt" | grep -q "band 8 gain -12.5" || fail "a double click did not restore band 8"
echo "ok ($mode)"
