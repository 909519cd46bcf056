# The sequencer's "Audio Driver" page driven by X events, for the audio
# end-to-end scripts (sourced after the X session, with $program, $mode and
# $work set): starting and quitting the program, the reboot alert answered,
# the page opened from Options > Preferences... and its check boxes found
# in the frame's picture.
helpers="$(dirname "${BASH_SOURCE[0]}")/../../../trelvo/app/tests"
sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot "failed" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/kestrom-audio-$mode-failed.png"
  shown_windows
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}
# Preferences as after a first run that chose the Null ASIO driver; with
# "current", of the current version (so that the upgrade of old preferences
# leaves the calibration on).
null_driver_prefs() {
  python3 - "$kestrom_prefs" "${1:-}" <<'PY' || exit 1
import sys
d = bytearray(43670)
if sys.argv[2] == 'current':
    d[324] = 15
d[8672:8677] = b'Null\0'
d[8808:8812] = (0x200).to_bytes(4, 'big')
d[8812:8816] = (0x200).to_bytes(4, 'big')
d[8756] = 0x51
d[8768:8772] = bytes([0x50, 0, 50, 24])
open(sys.argv[1], 'wb').write(d)
PY
}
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
start() {
  "$program" >>"$work/log.txt" 2>&1 &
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
menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}
# An alert in front of the frame, answered with Enter.
reboot_alert() {
  local f w
  for f in "$HOST_DISPLAY_DUMP"/*.txt; do
    w=$(basename "$f" .txt)
    viewable "$w" && shows "$w" Static "Please reboot Quarn Kestrom 7 DEMO" && { echo "$w"; return 0; }
  done
  return 1
}
answer_alert() {
  local alert
  wait_until 10 reboot_alert >/dev/null || fail "$1 showed no reboot alert"
  alert=$(reboot_alert)
  xkey "$alert" Return
  wait_gone "$alert" || fail "the alert after $1 stayed"
}
# The tab row of the frame's picture: its y, then "left right selected".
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
# The page's check boxes: "x y filled" per 12-pixel black square below the tabs.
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
# The preferences window shows its six tabs: sets $left and $right (the
# "Audio Driver" tab), $row (the tab row), $wx and $wy (the frame's origin).
six_tabs_shown() {
  six_tabs() { out=$(tabs 2>/dev/null) && [[ $(echo "$out" | wc -l) -ge 7 ]]; }
  wait_until 10 six_tabs || fail "${1}showed no row of six tabs"
  out=$(tabs)
  read -r left right _ <<<"$(echo "$out" | sed -n 7p)"
  row=$(echo "$out" | head -1)
  window_origin "$frame" || fail "no frame origin"
}
driver_selected() { [[ "$(tabs 2>/dev/null | tail -n +2 | awk '$3 == 1 {print $1}')" == "$left" ]]; }
# Three boxes a column under the section box: 4 on the left, 4 on the right.
driver_page_shown() {
  eight_boxes() { [[ $(boxes 2>/dev/null | wc -l) -ge 8 ]]; }
  wait_until 10 eight_boxes || fail "the Audio Driver page shows $(boxes | wc -l) check boxes, expected 8"
}
open_driver_page() {
  xdotool mousemove --window "$frame" 129 9 click 1
  wait_until 5 menu_shown && settle "$frame"
  xdo "$frame" mousemove --window "$frame" 150 $((31 + 17)) click 1
  six_tabs_shown "Options > Preferences... "
  xdo "$frame" mousemove $((wx + (left + right) / 2)) $((wy + row)) click 1
  wait_until 10 driver_selected || fail "the Audio Driver tab was not selected"
  driver_page_shown
}
# Checks "PC AV" and chooses the first driver of its popup ("DirectSound"),
# answering both reboot alerts; fails when the box was checked before.
choose_directsound() {
  local ys
  # bx, by (the PC AV box) and spacing (the row height) stay set for the
  # caller, which finds the page's other rows by them.
  read -r bx by filled <<<"$(boxes | sort -n -k2,2 -k1,1 | head -1)"
  [[ "$filled" == 0 ]] || fail "the PC AV box is checked on a first start"
  xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
  answer_alert "checking PC AV"
  # The driver row lies one row below the section box; the boxes of the
  # flags (rows 5..7) give the spacing.
  ys=($(boxes | awk -v x="$bx" '$1 < x + 3 && $1 > x - 3 {print $2}' | sort -n))
  ((${#ys[@]} >= 4)) || fail "the PC AV column shows ${#ys[@]} boxes"
  spacing=$(((ys[3] - ys[1]) / 2))
  xdo "$frame" mousemove $((wx + bx + 20)) $((wy + by + spacing + 4)) click 1
  wait_until 5 menu_shown || fail "the driver row opened no popup"
  xkey "$frame" Down Return
  answer_alert "choosing the driver"
}
