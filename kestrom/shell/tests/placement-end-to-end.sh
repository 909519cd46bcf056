#!/usr/bin/env bash
# Where the sequencer's windows go on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: the arrange
# window stays inside the frame's client area (its caption ends before the
# area's right edge); Options > Color... and Windows > Keyboard open their
# floating windows off the frame's menu bar (a click there still reaches
# the menus); the colour window, closed by the same command, comes back
# where it was. Read from the X server and from the picture the program presented
# of its frame.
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
  command -v import >/dev/null && import -window root "$work/fail.png" 2>/dev/null &&
    [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/fail.png" "$KEEP_SHOTS/kestrom-placement-$mode-fail.png"
  kill "$sequencer" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
read -r fx fy fw fh <<<"$(geometry "$frame")"
client=""
for _ in $(seq 50); do
  client=$(awk '$1 == "control" && $3 == "MDICLIENT" {print $5, $6, $7, $8}' "$HOST_DISPLAY_DUMP/$frame.txt" 2>/dev/null | head -1)
  [[ -n "$client" ]] && break
  sleep 0.1
done
[[ -n "$client" ]] || fail "the frame shows no MDI client"
read -r cl ct cr cb <<<"$client"

# The arrange window: its caption (the first run of the caption colour in a
# column near the client area's left) ends inside the area, before the
# window's own right frame.
caption=""
for _ in $(seq 50); do
  caption=$(python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$helpers" "$cl" "$ct" "$cr" "$cb" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
left, top, right, bottom = (int(v) for v in sys.argv[3:7])
def caption(c):
    return c[2] > 90 and c[0] < 60 and c[1] < 80
for y in range(top, bottom):
    if caption(p.at(left + 40, y)):
        x = left + 40
        while x + 1 < right and caption(p.at(x + 1, y)):
            x += 1
        print(y, x)
        break
PY
  )
  [[ -n "$caption" ]] && break
  sleep 0.2
done
[[ -n "$caption" ]] || fail "no arrange window's caption in the client area"
read -r _ captionEnd <<<"$caption"
# Cut off by the area's sunken edge (2 pixels), a caption ends there; a
# window inside the area has its own frame right of its caption.
((captionEnd < cr - 3)) || fail "the arrange window's caption runs to $captionEnd, the client area ends at $cr"

# The top of a window with the frame the window manager gives it.
outer_top() {
  local y top
  y=$(geometry "$1" | cut -d' ' -f2)
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p')
  echo $((y - ${top:-0}))
}
off_bars() {
  local x y w h top
  read -r x y w h <<<"$(geometry "$1")"
  top=$(outer_top "$1")
  if ((x < fx + fw && x + w > fx && top < fy + ct && y + h > fy)); then
    fail "$2 at $x,$top (${w}x$h) covers the frame's menu bar ($fx,$fy to $((fx + fw)),$((fy + ct)))"
  fi
}
# A menu title at X on the bar clicked, then the entry at Y once the menu shows.
menu() {
  xdotool mousemove --window "$frame" "$1" 9 click 1
  wait_until 5 menu_shown && settle "$frame"
  xdotool mousemove --window "$frame" $(($1 + 20)) "$2" click 1
  for _ in $(seq 50); do menu_shown || break; sleep 0.1; done
}

# Options > Color...: off the bar; closed and opened again, where it was.
menu 129 $((31 + 4 * 17))
color=$(find_window "^Color$")
[[ -n "$color" ]] || fail "Options > Color... opened no window"
off_bars "$color" "the colour window"
first=$(geometry "$color")
# Windows > Keyboard.
menu 345 $((31 + 13 * 17 + 2 * 9))
keyboard=$(find_window "^Keyboard$")
[[ -n "$keyboard" ]] || fail "Windows > Keyboard opened no window"
off_bars "$keyboard" "the keyboard"
# The menu bar still takes a click: Options > Color... again closes the
# colour window, and once more opens it where it was.
menu 129 $((31 + 4 * 17))
for _ in $(seq 50); do xdotool search --name "^Color$" >/dev/null 2>&1 || break; sleep 0.1; done
xdotool search --name "^Color$" >/dev/null 2>&1 && fail "Options > Color... left the open colour window open"
menu 129 $((31 + 4 * 17))
color=$(find_window "^Color$")
[[ -n "$color" ]] || fail "Options > Color... did not open the colour window again"
again=""
for _ in $(seq 30); do
  again=$(geometry "$color")
  [[ "$again" == "$first" ]] && break
  sleep 0.1
done
[[ "$again" == "$first" ]] || fail "the colour window came back at $again, it was at $first"

# Quit from the frame (a click on it first takes the keyboard from the
# floating windows).
xdo "$frame" mousemove --window "$frame" 300 $((fh - 12)) click 1
wait_focus "$frame" || fail "a click on the frame left the keyboard elsewhere"
xkey "$frame" alt+F4
ends "$sequencer" || exit 1
echo "($mode) the arrange window inside the client area; colour and keyboard windows off the menu bar; the colour window back at $first"
