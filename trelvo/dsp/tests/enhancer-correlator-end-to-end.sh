#!/usr/bin/env bash
# The multiband stereo enhancer editor's phase correlator under a virtual X
# display, bare or with openbox (second argument "openbox"): in the editor
# program, "Phase Correlator" opens a "Visualisation" window beside the
# editor (on its right, its top level with the editor's, about a third of
# the editor's height square), drawn with the correlator's picture (its
# grid and both diagonals on the black background); the button again
# closes it, and OK with the window open again closes it with the
# editor. (What it draws from a
# preview that plays is checked by EnhancerPreviewTest.) Exits 77 (skipped)
# when Xvfb, xdotool, ImageMagick's import or python3 (or openbox) is
# missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing
command -v import >/dev/null 2>&1 || { echo "SKIP: no ImageMagick import"; exit 77; }

# The correlator's picture in an X image of it: mostly black, with the grey
# grid (0xB0B0B0) and its two diagonals.
cat >"$work/picture.py" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()
head = data.split(b"\n", 3)
w, h = map(int, head[1].split())
img = np.frombuffer(head[3], np.uint8)[:w * h * 3].reshape(h, w, 3)
black = np.all(img == (0, 0, 0), axis=2)
grid = np.all(img == (176, 176, 176), axis=2)
ys, xs = np.nonzero(grid)
if len(xs) == 0:
    sys.exit("no grid")
# The diagonals: grid pixels (within a pixel) along both diagonals of the
# grid's rectangle.
x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
n = x1 - x0
def on(x, y):
    return grid[max(y - 1, 0):y + 2, x].any()
down = sum(on(x0 + k, y0 + round(k * (y1 - y0) / n)) for k in range(n))
up = sum(on(x0 + k, y1 - round(k * (y1 - y0) / n)) for k in range(n))
print("black %.2f, grid %d, diagonals %d/%d of %d" % (black.mean(), grid.sum(), down, up, n))
sys.exit(0 if black.mean() > 0.4 and down > 0.8 * n and up > 0.8 * n else 1)
PY
# The Phase Correlator button's face in the editor's drawing: checked, every
# other pixel of a row above its label is the light colour (255,255,255);
# unchecked, none is. Arguments: helpers folder, dump folder, window, 1 or 0.
cat >"$work/checked.py" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import read_dump
dump = read_dump(sys.argv[2], int(sys.argv[3], 0))
if not dump:
    sys.exit(1)
_, width, _, rgb, controls = dump
rect = next((c["rect"] for c in controls if c["id"] == 505), None)
if not rect:
    sys.exit(1)
left, top, right, _ = rect
y = top + 4
light = sum(1 for x in range(left + 2, right - 2) if rgb[3 * (y * width + x):3 * (y * width + x) + 3] == b"\xff\xff\xff")
print("light pixels %d of %d" % (light, right - left - 4))
half = (right - left - 4) // 2
sys.exit(0 if (light >= half - 3 if sys.argv[4] == "1" else light == 0) else 1)
PY
button_looks() { /usr/bin/python3 "$work/checked.py" "$xvfb_helpers" "$HOST_DISPLAY_DUMP" "$dialog" "$1" >/dev/null; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/correlator-$wm-$(basename "$f")"; done; true; }
grab() { import -window "$correlator" -depth 8 "$work/correlator.ppm" 2>/dev/null; }
pictured_right() { grab && /usr/bin/python3 "$work/picture.py" "$work/correlator.ppm" >/dev/null; }

"$program" enhancer >"$work/result.txt" 2>>"$work/log.txt" &
editor=$!
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
dialog=$(find_window "^Multiband Stereo Enhancer$")
[[ -n "$dialog" ]] || fail "the editor does not open"
wait_file "$HOST_DISPLAY_DUMP/$dialog.ppm" || fail "the editor was never drawn"
settle "$dialog"
shows "$dialog" '[A-Za-z]+' "Phas&e Correlator" || fail "the editor shows no Phase Correlator button"

correlator_shown() {
  local w
  for w in $(xdotool search --name "^Visualisation$" 2>/dev/null); do viewable "$w" && { correlator=$w; return 0; }; done
  return 1
}
open_correlator() {
  # The editor has the keyboard again (a window manager may have moved it
  # to the closed correlator's neighbour).
  xdotool windowactivate "$dialog" 2>/dev/null
  wait_focus "$dialog" || true
  click_control "$dialog" 505 || fail "the Phase Correlator button cannot be clicked"
  wait_until 10 correlator_shown || fail "the phase correlator did not open"
  settle "$correlator"
}
open_correlator
window_origin "$dialog" || fail "no place of the editor"
dx=$wx dy=$wy
dwidth=$(xwininfo -id "$dialog" | awk '/^ *Width:/ {print $2}')
dheight=$(xwininfo -id "$dialog" | awk '/^ *Height:/ {print $2}')
window_origin "$correlator" || fail "no place of the correlator"
cwidth=$(xwininfo -id "$correlator" | awk '/^ *Width:/ {print $2}')
cheight=$(xwininfo -id "$correlator" | awk '/^ *Height:/ {print $2}')
echo "editor at $dx,$dy ${dwidth}x$dheight; correlator at $wx,$wy ${cwidth}x$cheight"
# Beside the editor's right edge (a window manager's frames between them),
# its top level with the editor's, about a third of its height square.
((wx >= dx + dwidth && wx <= dx + dwidth + 40)) || fail "the correlator is not right of the editor"
((wy >= dy - 40 && wy <= dy + 40)) || fail "the correlator's top is not level with the editor's"
((cheight >= dheight / 3 - 40 && cheight <= dheight / 3 + 10)) || fail "the correlator is not a third of the editor's height"
((cwidth >= cheight - 30 && cwidth <= cheight + 30)) || fail "the correlator is not square"
wait_until 10 pictured_right || { /usr/bin/python3 "$work/picture.py" "$work/correlator.ppm"; fail "the correlator's picture is not drawn"; }
/usr/bin/python3 "$work/picture.py" "$work/correlator.ppm"
screenshot open
wait_until 10 button_looks 1 || fail "the Phase Correlator button does not look checked while the correlator is open"
click_control "$dialog" 505 || fail "the Phase Correlator button cannot be clicked again"
wait_gone "$correlator" || fail "the button does not close the correlator"
wait_until 10 button_looks 0 || fail "the Phase Correlator button still looks checked after the correlator closed"
# A second opening, and OK with it open closes both.
open_correlator
click_control "$dialog" 1 || fail "the editor has no OK button"
wait_gone "$dialog" 20 || fail "the editor stays after OK"
wait_gone "$correlator" || fail "the correlator stays after the editor ended"
keep
ends "$editor" || exit 1
grep -q '^result 2$' "$work/result.txt" || fail "the editor did not end with OK: $(cat "$work/result.txt")"
echo "ok ($wm)"
