#!/usr/bin/env bash
# The project view's grid and display commands under a virtual X display,
# bare or with openbox (second argument "openbox"), on a WAV: the key "#"
# draws the grid through the lanes and takes it away again; a range marked
# with the mouse and "Split Range" from the bar's "Range" menu show three
# displays (the range whole above, its start and its end below); "Snap and
# Grid Setup..." from "View" opens its dialog, where bar snap at the tempo
# shown and "Snap on" confirmed with OK draw the grid again.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox

shot() { import -window root "$work/$1.png" 2>/dev/null && convert "$work/$1.png" "$work/$1.ppm"; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL: $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
frame=$(find_window "^Quarn Trelvo")
[[ -n "$frame" ]] || fail "no main window"
window_origin "$frame" || fail "the main window has no place on the screen"
fx=$wx fy=$wy
bar_y=$((fy + 9))
item_y() { echo $((fy + 20 + 3 + $1 * 17 + $2 * 9 + 8)); }
# What the pictures show: the project window's rulers, lanes and grid.
cat >"$work/look.py" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
# The ruler, the waveform outside a range and the grid's colour.
RULER, ORANGE, GRID = (192, 192, 192), (243, 181, 65), (32, 32, 32)

def window_box(p):
    # The project window's client: the widest run of ruler colour.
    best = None
    for y in range(p.h):
        x = 0
        while x < p.w:
            if p.at(x, y) == RULER:
                a = x
                while x < p.w and p.at(x, y) == RULER:
                    x += 1
                if x - a > 200 and (best is None or x - a > best[1] - best[0]):
                    best = (a, x, y)
            x += 1
    return best

def bands(p, a, b):
    # Row bands mostly of ruler colour: the displays' rulers.
    rows = [y for y in range(p.h) if sum(1 for x in range(a, b) if p.at(x, y) == RULER) > 0.8 * (b - a)]
    out = []
    for y in rows:
        if out and y == out[-1][1] + 1:
            out[-1][1] = y
        else:
            out.append([y, y])
    return [r for r in out if r[1] - r[0] >= 2]
PY
look() { python3 - "$xvfb_helpers" "$@" <<<"exec(open('$work/look.py').read())
$LOOK"; }

# Pixels of the grid colour in the lanes under the first ruler.
LOOK='p = Picture(sys.argv[2]); a, b, y = window_box(p)
top = bands(p, a, b)[0][1] + 1
print(sum(1 for yy in range(top, top + 200) for x in range(a, b) if p.at(x, yy) == GRID))'
shot plain || fail "no screenshot"
plain=$(look "$work/plain.ppm") || fail "the project window is not to be found on the screen"
xkey "$window" numbersign
shot grid
grid=$(look "$work/grid.ppm")
((grid > plain + 300)) || fail "\"#\" drew no grid: $plain grid pixels before, $grid after"
xkey "$window" numbersign
shot nogrid
nogrid=$(look "$work/nogrid.ppm")
((nogrid < plain + 50)) || fail "the second \"#\" left the grid: $plain grid pixels at first, $nogrid now"
echo "the grid: $plain grid pixels in the lanes, $grid with \"#\", $nogrid after the second \"#\""

# A range from a quarter to a half of the lane, then Range > Split Range.
LOOK='p = Picture(sys.argv[2]); a, b, y = window_box(p); band = bands(p, a, b)[0]
print(a, b, band[1] + 40)'
read -r left right lane_y < <(look "$work/plain.ppm")
xdo "$window" mousemove $((left + (right - left) / 4)) "$lane_y" mousedown 1
xdo "$window" mousemove $((left + (right - left) / 3)) "$lane_y"
xdo "$window" mousemove $((left + (right - left) / 2)) "$lane_y" mouseup 1
shot ranged
xdo "$frame" mousemove $((fx + 85)) $bar_y click 1
shot range-menu
# Range: five entries, a separator, seven more, then "Split Range".
xdo "$frame" mousemove $((fx + 110)) "$(item_y 12 1)" click 1
shot split
LOOK='p = Picture(sys.argv[2]); a, b, y = window_box(p); r = bands(p, a, b)
if len(r) != 2: sys.exit("FAIL: %d rulers after Split Range (two rows of displays expected)" % len(r))
upper = range(r[0][1] + 4, r[1][0] - 30)
lower = range(r[1][1] + 4, r[1][1] + 60)
def orange_columns(rows):
    return [x for x in range(a, b) if any(p.at(x, yy) == ORANGE for yy in rows)]
top = orange_columns(upper)
if top:
    sys.exit("FAIL: the upper display shows %d columns outside the range" % len(top))
low = orange_columns(lower)
third = (b - a) // 3
near_start = [x for x in low if x < a + third]
near_end = [x for x in low if x > b - third]
middle = [x for x in low if a + third + 20 < x < b - third - 20]
if not near_start or not near_end or middle:
    sys.exit("FAIL: the lower displays do not show the range start left and its end right (%d, %d, %d columns)"
             % (len(near_start), len(near_end), len(middle)))
print("split range: the range whole above, %d columns before its start and %d after its end below"
      % (len(near_start), len(near_end)))'
look "$work/split.ppm" || fail "Split Range did not show three displays"

# View > Snap and Grid Setup... by its key; 600 per minute typed, bar
# snap, snap on, OK: the grid of a tenth of a second is drawn through the
# lanes without "#".
LOOK='p = Picture(sys.argv[2]); a, b, y = window_box(p); r = bands(p, a, b)
# Inside the marked range the lines are drawn inverted.
print(sum(1 for yy in range(r[0][1] + 1, r[1][1] + 90) for x in range(a, b) if p.at(x, yy) in (GRID, (223, 223, 223))))'
before=$(look "$work/split.ppm")
bar_menu "$frame" 170 p
dialog=$(find_window "^Snap and Grid definition$")
[[ -n "$dialog" ]] || fail "View > Snap and Grid Setup... showed no dialog"
shot grid-dialog
dx=$(xwininfo -id "$dialog" | awk '/Absolute upper-left X/ {print $4}')
dy=$(xwininfo -id "$dialog" | awk '/Absolute upper-left Y/ {print $4}')
# Dialog units of our dialog font: 1.5 pixels across, 1.625 down (the
# "on" of "Bar snap" at 182,16; "Snap on" at 8,120; OK at 140,154).
at() { echo $((dx + $1 * 3 / 2)) $((dy + $2 * 13 / 8)); }
# shellcheck disable=SC2046
xdo "$dialog" mousemove $(at 100 48) click 1
xkey "$dialog" End BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace BackSpace
xtype "$dialog" 600
# shellcheck disable=SC2046
xdo "$dialog" mousemove $(at 186 22) click 1
# shellcheck disable=SC2046
xdo "$dialog" mousemove $(at 12 126) click 1
shot grid-dialog-set
# shellcheck disable=SC2046
xdo "$dialog" mousemove $(at 160 161) click 1
wait_gone "$dialog" || fail "OK left the grid dialog open"
settle "$window"
shot snapped
after=$(look "$work/snapped.ppm")
((after > before + 50)) || fail "bar snap from the grid dialog drew no grid: $before grid pixels before, $after after"
echo "the grid dialog: $before grid pixels in the displays before, $after with bar snap on"
keep
xkey "$window" alt+F4
ends "$editor"
