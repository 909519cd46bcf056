#!/usr/bin/env bash
# The sequencer's preference tabs on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: Options >
# Preferences... opens the window, whose tabs are as wide as their labels
# need ("Reset Messages" and "Audio Driver" wider than "Score"), all within
# the window; a click on the right half of "Reset Messages" opens that
# page (its tab is then the selected, lighter one). On the Global and the
# Reset Messages pages every check box stands clear of its label. Read
# from the picture the program presented of its frame.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
helpers="$(dirname "$0")/../../../trelvo/app/tests"

unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
"$work/bin/kestrom" >>"$work/log.txt" 2>&1 &
sequencer=$!
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  kill "$sequencer" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

# Options > entry N, with the mouse (17 pixels an entry under the bar).
# Whether a menu of the program is on the screen (a pop-up menu window).
menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}
wait_menu() { wait_until 5 menu_shown && settle "$frame"; }
options() {
  xdotool mousemove --window "$frame" 129 9 click 1
  wait_menu
  xdotool mousemove --window "$frame" 150 $((31 + $1 * 17)) click 1
}

# The tab row in the frame's picture: the edges of the tabs as
# "left right selected" lines, the row's y and the page's right edge first.
tabs() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
grey, light, black = (192, 192, 192), (232, 232, 232), (0, 0, 0)
# The row: the first one that holds a long run of the selected tab's colour
# and of the other tabs' grey.
for y in range(p.h):
    row = [p.at(x, y) for x in range(p.w)]
    if row.count(light) > 20 and row.count(grey) > 100:
        break
else:
    sys.exit("no tab row")
y += 3
row = [p.at(x, y) for x in range(p.w)]
lines = [x for x in range(p.w) if row[x] == black]
edges = []
for a, b in zip(lines, lines[1:]):
    inside = row[a + 1:b]
    if b - a > 10 and inside and all(c in (grey, light, black) for c in inside) and \
            sum(c != black for c in inside) * 2 > len(inside):
        edges.append((a, b, inside.count(light) > inside.count(grey)))
print(y)
for a, b, sel in edges:
    print(a, b, int(sel))
PY
}

options 1
prefs=""
for _ in $(seq 50); do
  out=$(tabs 2>/dev/null) && [[ $(echo "$out" | wc -l) -ge 7 ]] && { prefs=$out; break; }
  sleep 0.2
done
[[ -n "$prefs" ]] || fail "Options > Preferences... showed no row of six tabs: $(tabs 2>&1)"
command -v import >/dev/null && import -window root "$work/prefs.png" 2>/dev/null
[[ -n "${KEEP_SHOTS:-}" && -f "$work/prefs.png" ]] && cp "$work/prefs.png" "$KEEP_SHOTS/kestrom-texts-$mode-prefs.png"
read -r -a width <<<"$(echo "$prefs" | tail -n +2 | awk '{printf "%d ", $2 - $1}')"
(( ${#width[@]} == 6 )) || fail "the tab row has ${#width[@]} tabs: $prefs"
# Global, Display, Score, Reset Messages, Audio, Audio Driver.
(( width[3] > width[2] + 20 && width[5] > width[2] + 10 )) ||
  fail "the long labels' tabs are no wider than Score's: ${width[*]}"
echo "$prefs" | sed -n 2p | grep -q ' 1$' || fail "the first tab is not the selected one: $prefs"

# Every check box of the shown page stands clear of its label: no text
# pixel in the four columns left of the box (a label longer than its
# column runs into the box). Prints the boxes found.
boxes_clear() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" "$1" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
top = int(sys.argv[3])
black = (0, 0, 0)
def dark(x, y):
    return sum(p.at(x, y)) < 200
boxes = []
for y in range(top, p.h - 12):
    for x in range(4, p.w - 12):
        if not dark(x, y) or dark(x - 1, y) and dark(x, y - 1):
            continue
        for s in (10, 11, 12):
            if all(dark(x + i, y) and dark(x + i, y + s - 1) and dark(x, y + i) and dark(x + s - 1, y + i)
                   for i in range(s)) and not dark(x + s // 2, y + s // 2 - 2) and not dark(x + s, y):
                boxes.append((x, y, s))
                break
if not boxes:
    sys.exit("no check box on the page")
for x, y, s in boxes:
    hit = [(cx, cy) for cx in range(x - 4, x) for cy in range(y, y + s) if dark(cx, cy)]
    if hit:
        sys.exit("the label left of the box at %d,%d runs into it (%d dark pixels)" % (x, y, len(hit)))
print(" ".join("%d,%d" % (x, y) for x, y, _ in boxes))
PY
}
clear_boxes=$(boxes_clear "$(echo "$prefs" | head -1)" 2>&1) || fail "Global page: $clear_boxes"

# The right half of the "Reset Messages" tab selects it.
read -r left right _ <<<"$(echo "$prefs" | sed -n 5p)"
row=$(echo "$prefs" | head -1)
fx=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {print $4}')
fy=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y/ {print $4}')
xdotool mousemove $((fx + right - 6)) $((fy + row)) click 1
selected=""
for _ in $(seq 50); do
  selected=$(tabs 2>/dev/null | tail -n +2 | awk '$3 == 1 {print $1}')
  [[ "$selected" == "$left" ]] && break
  sleep 0.2
done
[[ "$selected" == "$left" ]] || fail "a click on the right of Reset Messages selected the tab at ${selected:-none}"
command -v import >/dev/null && import -window root "$work/reset.png" 2>/dev/null
[[ -n "${KEEP_SHOTS:-}" && -f "$work/reset.png" ]] && cp "$work/reset.png" "$KEEP_SHOTS/kestrom-texts-$mode-reset.png"
reset_boxes=$(boxes_clear "$row" 2>&1) || fail "Reset Messages page: $reset_boxes"

# Quit from the frame (a click on its status bar first takes the keyboard
# from the preferences window).
fh=$(xwininfo -id "$frame" | awk '/Height:/ {print $2}')
xdo "$frame" mousemove --window "$frame" 300 $((fh - 12)) click 1
wait_focus "$frame" || fail "a click on the frame left the keyboard elsewhere"
xkey "$frame" alt+F4
ends "$sequencer" || exit 1
echo "($mode) preference tabs ${width[*]} pixels wide; Reset Messages taken at its right end; boxes clear of their labels at $clear_boxes and $reset_boxes"
