# The sequencer started, quit and driven through Options > Preferences... by
# X events, for the end-to-end scripts (sourced after the X session, with
# $program, $mode and $work set, and $shots the prefix of kept screenshots):
# the frame given the keyboard, the preferences' tab row and a page's check
# boxes found in the frame's picture, screenshots kept, and the tools the
# screen's pixels are read with.
helpers="$(dirname "${BASH_SOURCE[0]}")/../../../trelvo/app/tests"
sequencer=""
# A screenshot of the screen into $work/NAME.png, kept in $KEEP_SHOTS (as
# $shots-$mode-NAME.png) when that is set: shot NAME.
shot() {
  screenshot "$1" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/$1.png" "$KEEP_SHOTS/${shots:-kestrom-prefs}-$mode-$1.png"
  return 0
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot "failed" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/${shots:-kestrom-prefs}-$mode-failed.png"
  shown_windows
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
# The frame takes the keyboard: it is given the focus, then clicked on its
# status bar, until it has it (three rounds at most; on a busy server the
# window manager may pass the focus on late).
focus_frame() {
  local fh attempt
  fh=$(xwininfo -id "$frame" | awk '/Height:/ {print $2}')
  for attempt in 1 2 3; do
    xdo "$frame" windowfocus --sync "$frame" 2>/dev/null
    wait_focus "$frame" 5 && return 0
    xdo "$frame" mousemove --window "$frame" 300 $((fh - 12)) click 1
    wait_focus "$frame" 5 && return 0
  done
  return 1
}
# The sequencer's main window: the shown window whose picture holds the MDI
# client (on a loaded machine the start-up picture, of the same title, can
# be the first window found and close later).
main_frame() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    viewable "$w" && shows "$w" MDICLIENT "" && { echo "$w"; return 0; }
  done
  return 1
}
start() {
  "$program" "$@" >>"$work/log.txt" 2>&1 &
  sequencer=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  focus_frame || fail "the frame did not get the keyboard"
}
quit() {
  focus_frame
  xkey "$frame" alt+F4
  ends "$sequencer" || fail "the sequencer did not quit cleanly"
  sequencer=""
}
# Quits without saving the song (Don't save, when the program asks).
quit_unsaved() {
  local question
  focus_frame
  xkey "$frame" alt+F4
  question=$(second_window "$frame")
  [[ -n "$question" ]] && { click_control "$question" 101 || fail "the question has no Don't save button"; }
  ends "$sequencer" || fail "the sequencer did not quit cleanly"
  sequencer=""
}
# Types PATH into the file dialog titled TITLE (a regular expression) that
# STEP (its name in failures) opened, and waits until the dialog has taken
# it; a screenshot SHOT, when named, shows the dialog:
# file_dialog TITLE PATH STEP [SHOT].
file_dialog() {
  local dialog
  dialog=$(find_window "$1")
  [[ -n "$dialog" ]] || fail "$3 showed no dialog titled $1"
  [[ -n "${4:-}" ]] && shot "$4"
  xtype "$dialog" "$2"
  xkey "$dialog" Return 2>/dev/null  # the dialog closes on it
  wait_gone "$dialog" || fail "the dialog titled $1 did not take $2"
  settle "$frame"
}
# Ctrl+S saves the untitled song as PATH; Ctrl+O opens the song PATH.
save_song_as() {
  xkey "$frame" ctrl+s
  file_dialog "^Save" "$1" "Ctrl+S"
  wait_file "$1" || fail "the song was not saved"
}
open_song() {
  xkey "$frame" ctrl+o
  file_dialog "^Open" "$1" "Ctrl+O"
}
# File > Save As from the menu bar, the song saved as $work/NAME.MSP:
# menu_save_as NAME.
menu_save_as() {
  xdo "$frame" mousemove --window "$frame" 15 9 click 1
  xkey "$frame" a
  local dialog
  dialog=$(find_window "Save Document as:")
  [[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
  click_control "$dialog" 1152 || fail "the save dialog has no name field"
  xkey "$dialog" alt+n
  xtype "$dialog" "$work/$1.MSP"
  click_control "$dialog" 1 || fail "the save dialog has no Save button"
  wait_file "$work/$1.MSP" || fail "no $work/$1.MSP"
  wait_gone "$dialog" || fail "the save dialog stayed"
  settle "$frame"
}
# For the scripts that read the screen's pixels: skips the test when
# ImageMagick's import is missing or no python has numpy (else sets $python
# to one that has), starts openbox in "openbox" mode and watches what the
# programs draw.
pixel_session() {
  local p
  command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
  python=""
  for p in python3 /usr/bin/python3; do
    if "$p" -c 'import numpy' >/dev/null 2>&1; then python="$p"; break; fi
  done
  [[ -n "$python" ]] || { echo "skipped: numpy is missing"; exit 77; }
  [[ "$mode" == openbox ]] && start_openbox
  watch_drawing
}
# The tab row of the frame's picture: its y, then "left right selected" per tab.
tabs() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
grey, light, black = (192, 192, 192), (232, 232, 232), (0, 0, 0)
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
# The page's check boxes: "x y filled" per 12-pixel black square below the
# tab row ($row), sorted by x, then y.
boxes() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" "$row" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
top = int(sys.argv[3])
black = (0, 0, 0)
found = []
for y in range(top + 10, p.h - 12):
    for x in range(1, p.w - 13):
        if all(p.at(x + i, y) == black for i in range(12)) and all(p.at(x, y + j) == black for j in range(12)) \
                and all(p.at(x + 11, y + j) == black for j in range(12)) and p.at(x - 1, y) != black \
                and p.at(x + 12, y) != black and p.at(x + 1, y + 1) != black:
            if not any(abs(fx - x) < 3 and abs(fy - y) < 3 for fx, fy, _ in found):
                found.append((x, y, int(p.at(x + 5, y + 5) == black)))
for x, y, filled in sorted(found):
    print(x, y, filled)
PY
}
# The preferences window shows its six tabs: sets $left and $right (of tab
# number $1, from 1), $row (the tab row), $wx and $wy (the frame's origin).
tabs_shown() {
  six_tabs() { out=$(tabs 2>/dev/null) && [[ $(echo "$out" | wc -l) -ge 7 ]]; }
  wait_until 10 six_tabs || fail "${2}showed no row of six tabs"
  out=$(tabs)
  read -r left right _ <<<"$(echo "$out" | sed -n "$(($1 + 1))p")"
  row=$(echo "$out" | head -1)
  window_origin "$frame" || fail "no frame origin"
}
# The tab at $left is the selected one.
tab_selected() { [[ "$(tabs 2>/dev/null | tail -n +2 | awk '$3 == 1 {print $1}')" == "$left" ]]; }
# Options > Preferences... opened from the menu bar, tab number $1 clicked
# and selected ($2 names it in failures).
open_preferences_tab() {
  xdotool mousemove --window "$frame" 129 9 click 1
  wait_until 5 menu_shown && settle "$frame"
  xdo "$frame" mousemove --window "$frame" 150 $((31 + 17)) click 1
  tabs_shown "$1" "Options > Preferences... "
  xdo "$frame" mousemove $((wx + (left + right) / 2)) $((wy + row)) click 1
  wait_until 10 tab_selected || fail "the $2 tab was not selected"
}
