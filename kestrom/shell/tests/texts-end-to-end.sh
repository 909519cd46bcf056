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
# The tab row and the check boxes as the preference pages' runs find them.
source "$(dirname "$0")/../../audio/tests/driver-page.sh"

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
wait_menu() { wait_until 5 menu_shown && settle "$frame"; }
options() {
  xdotool mousemove --window "$frame" 129 9 click 1
  wait_menu
  xdotool mousemove --window "$frame" 150 $((31 + $1 * 17)) click 1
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
# column runs into the box), and COUNT boxes found. Prints them.
boxes_clear() {
  local found
  found=$(boxes)
  [[ $(grep -c . <<<"$found") -eq $1 ]] || { echo "$(grep -c . <<<"$found") check boxes found, not $1"; return 1; }
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" "$found" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
boxes = [tuple(int(v) for v in line.split()[:2]) for line in sys.argv[3].splitlines()]
for x, y in boxes:
    hit = [(cx, cy) for cx in range(x - 4, x) for cy in range(y, y + 12) if sum(p.at(cx, cy)) < 200]
    if hit:
        sys.exit("the label left of the box at %d,%d runs into it (%d dark pixels)" % (x, y, len(hit)))
print(" ".join("%d,%d" % b for b in boxes))
PY
}
row=$(echo "$prefs" | head -1)
clear_boxes=$(boxes_clear 3 2>&1) || fail "Global page: $clear_boxes"

# The right half of the "Reset Messages" tab selects it.
read -r left right _ <<<"$(echo "$prefs" | sed -n 5p)"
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
reset_boxes=$(boxes_clear 9 2>&1) || fail "Reset Messages page: $reset_boxes"

# Quit from the frame (a click on its status bar first takes the keyboard
# from the preferences window).
fh=$(xwininfo -id "$frame" | awk '/Height:/ {print $2}')
xdo "$frame" mousemove --window "$frame" 300 $((fh - 12)) click 1
wait_focus "$frame" || fail "a click on the frame left the keyboard elsewhere"
xkey "$frame" alt+F4
ends "$sequencer" || exit 1
echo "($mode) preference tabs ${width[*]} pixels wide; Reset Messages taken at its right end; boxes clear of their labels at $clear_boxes and $reset_boxes"
