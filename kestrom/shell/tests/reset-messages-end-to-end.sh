#!/usr/bin/env bash
# The MIDI reset on a virtual X display, bare or (with "openbox" as the
# second argument) under a window manager. A new preferences file enables
# pitch bend, channel pressure, modulation and sustain and sends nothing on
# a Stop while stopped. On the Reset Messages page of Options >
# Preferences... the last row switches that on: Stop (Enter) while the song
# is stopped then sends the enabled messages on all 16 channels of every
# port to the MIDI file device. A click on the first row switches pitch bend
# off: the next Stop sends the others only, and so does a Stop after the
# program was started again (the preferences kept). Exits 77 (skipped) when Xvfb,
# xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
helpers="$(dirname "$0")/../../../trelvo/app/tests"
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot "failed" && [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/failed.png" "$KEEP_SHOTS/kestrom-reset-$mode-failed.png"
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}

# How many messages of a kind (the status nibble, then the data bytes as a
# regular expression) the log holds.
count() { grep -cE " $1[0-9A-F] $2\$" "$work/midi.txt" 2>/dev/null || true; }
# The ports that got pitch bend resets.
ports() { grep -E ' E[0-9A-F] 00 40$' "$work/midi.txt" | awk '{print $2}' | sort -u | wc -l; }
at_least() { (($(count "$1" "$2") >= $3)); }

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
start() {
  "$program" >>"$work/log.txt" 2>&1 &
  sequencer=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  focus_frame || fail "the frame did not get the keyboard"
}
quit() {
  xkey "$frame" alt+F4
  ends "$sequencer" || exit 1
  sequencer=""
}
# Stop while stopped; waits until the last enabled message (sustain off)
# has gone out N times in all.
stop_and_wait() {
  xkey "$frame" Return
  wait_until 15 at_least B "40 00" "$1" || fail "Stop sent $(count B '40 00') sustain resets, expected $1"
}

start
# A new preferences file sends nothing on a Stop while stopped (checked at
# the end: every message counted there came from a later Stop).
xkey "$frame" Return

# Options > Preferences..., the Reset Messages tab.
menu_shown() {
  local w
  for w in $(xdotool search --onlyvisible --name '^$' 2>/dev/null); do
    xprop -id "$w" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q POPUP_MENU && return 0
  done
  return 1
}
xdotool mousemove --window "$frame" 129 9 click 1
wait_until 5 menu_shown && settle "$frame"
xdo "$frame" mousemove --window "$frame" 150 $((31 + 17)) click 1
# The tab row in the frame's picture: its y, then "left right selected" per tab.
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
six_tabs() { out=$(tabs 2>/dev/null) && [[ $(echo "$out" | wc -l) -ge 7 ]]; }
wait_until 10 six_tabs || fail "Options > Preferences... showed no row of six tabs"
out=$(tabs)
read -r left right _ <<<"$(echo "$out" | sed -n 5p)"
row=$(echo "$out" | head -1)
window_origin "$frame" || fail "no frame origin"
reset_selected() { [[ "$(tabs 2>/dev/null | tail -n +2 | awk '$3 == 1 {print $1}')" == "$left" ]]; }
xdo "$frame" mousemove $((wx + (left + right) / 2)) $((wy + row)) click 1
wait_until 10 reset_selected || fail "the Reset Messages tab was not selected"
# The page's check boxes: 12-pixel black squares in one column below the
# tabs; the first is pitch bend. Prints "x y filled" per box.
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
column = min(x for x, _, _ in found) if found else 0
for x, y, filled in found:
    if abs(x - column) < 3:
        print(x, y, filled)
PY
}
nine_boxes() { [[ $(boxes 2>/dev/null | wc -l) -eq 9 ]]; }
wait_until 10 nine_boxes || fail "the Reset Messages page shows $(boxes | wc -l) check boxes, expected 9"
screenshot "reset-page"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/reset-page.png" "$KEEP_SHOTS/kestrom-reset-$mode-page.png"
shown() { boxes | awk '{printf "%s ", $3}'; }
expected="1 1 1 1 0 0 0 0 0"
[[ "$(shown)" == "$expected " ]] || fail "the boxes show $(shown), expected $expected"
# Box N (from 1) clicked; waits until it shows STATE.
box_click() {
  local bx by
  read -r bx by _ <<<"$(boxes | sed -n "$1p")"
  xdo "$frame" mousemove $((wx + bx + 4)) $((wy + by + 4)) click 1
  box_is() { [[ "$(boxes 2>/dev/null | sed -n "$1p" | awk '{print $3}')" == "$2" ]]; }
  wait_until 10 box_is "$1" "$2" || fail "a click on row $1 did not make its box $2: $(shown)"
}
to_frame() { focus_frame || fail "a click on the frame left the keyboard elsewhere"; }
# "Send with Stop while stopped" on: a Stop sends the four enabled messages.
box_click 9 1
to_frame
stop_and_wait 16
# Each message goes to every port before the next: once sustain has gone
# out, every port has had its pitch bend resets.
n=$(ports)
((n >= 1)) || fail "no pitch bend reset in the log"
wait_until 15 at_least B "40 00" $((16 * n)) || fail "$(count B '40 00') sustain resets, expected $((16 * n))"
for kind in "E 00 40" "D 00" "B 01 00" "B 40 00"; do
  set -- $kind
  (($(count "$1" "${*:2}") == 16 * n)) || fail "$(count "$1" "${*:2}") messages $kind after the Stop, expected $((16 * n))"
done
(($(count B "79 00") == 0 && $(count B "7B 00") == 0)) || fail "messages that are not enabled were sent"
# Pitch bend off: the next Stop sends the other three only.
xdo "$frame" mousemove $((wx + (left + right) / 2)) $((wy + row)) click 1
wait_until 10 nine_boxes || fail "the Reset Messages page is not shown again"
box_click 1 0
to_frame
stop_and_wait $((2 * 16 * n))
(($(count E "00 40") == 16 * n)) || fail "pitch bend was reset again after it was switched off"
quit

# Kept: the next start sends what the page left on.
start
stop_and_wait $((3 * 16 * n))
(($(count E "00 40") == 16 * n && $(count D "00") == 3 * 16 * n)) ||
  fail "after a new start: $(count E '00 40') pitch bend and $(count D 00) pressure resets"
quit
echo "($mode) Stop while stopped sent the reset messages to $n ports once the page asked; pitch bend switched off there, kept after a new start"
