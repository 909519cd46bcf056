#!/usr/bin/env bash
# The audio editor's start under a virtual X display, bare or with openbox
# (second argument "openbox"): the start-up picture (SplashScreen.bmp beside
# the program, first argument) shows centred on the screen and goes once the
# program is up; the large time display opened from the Window menu by its
# keys is open again at the next start, and closed it stays closed.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick is missing.
set -u
program="$1"
wm="${2:-none}"
command -v import >/dev/null 2>&1 && command -v compare >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
# The program runs from a folder of this test's own: its pictures go with it.
[[ -d "$(dirname "$1")/bitmaps" && ! -e "$(dirname "$program")/bitmaps" ]] &&
  ln -s "$(cd "$(dirname "$1")" && pwd)/bitmaps" "$(dirname "$program")/bitmaps"
picture="$(dirname "$program")/bitmaps/SplashScreen.bmp"
[[ -s "$picture" ]] || { echo "FAIL: no start-up picture beside the program"; exit 1; }
ini="$HOST_CONFIG_HOME/VirtualStore$(cd "$(dirname "$program")" && pwd)/trelvo.ini"
mkdir -p "$(dirname "$ini")"
# No start wizard and no recording VIP: "-e" starts without a project.
printf '[Factors]\r\nFlags=%d\r\n[Tip]\r\nStartUp=1\r\n' $((0x2410AC03 & ~0x2000)) >"$ini"
fail() {
  echo "FAIL: $*"
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  [[ -n "${editor:-}" ]] && { kill -CONT "$editor"; kill "$editor"; } 2>/dev/null
  cat "$work/log.txt" 2>/dev/null
  exit 1
}
start() {
  "$program" -e >>"$work/log.txt" 2>&1 &
  editor=$!
}
quit() {
  # A window manager closes the window that has the keyboard: the main one.
  [[ "$wm" == openbox ]] && xdotool windowactivate --sync "$1" >/dev/null 2>&1
  xkey "$1" alt+F4
  ends "$editor" || fail "the program did not end on Alt+F4"
  editor=""
}
# The id of the program's shown window of WIDTHxHEIGHT (not a window
# manager's frame of that size), waiting up to 10 s.
sized_id=""
sized_shown() {
  sized_id=$(xwininfo -root -tree 2>/dev/null | awk -v s="$1" '/\("trelvo" / && $0 ~ " " s "\\+" {print $1; exit}')
  [[ -n "$sized_id" ]] && viewable "$sized_id"
}
window_of_size() { wait_until 10 sized_shown "$1" && echo "$sized_id"; }
# The Window menu's Time Display entry by its keys, on the main window.
time_display_entry() {
  [[ "$wm" == openbox ]] && xdotool windowactivate --sync "$1" >/dev/null 2>&1
  wait_focus "$1"
  xkey "$1" alt+w
  xkey "$1" y
}
flags() { tr -d '\r' <"$ini" | awk -F= '$1 == "Flags" {print $2; exit}'; }

# 1. The picture comes up with the program and goes when it is started.
start
read -r width height < <(identify -format '%w %h\n' "$picture")
splash=$(window_of_size "${width}x${height}")
[[ -n "$splash" ]] || fail "no ${width}x${height} start-up window came up"
# The picture stays a second once it is on the screen; a look at it takes
# longer than that on a loaded machine. The program is held while each look
# is taken and runs a moment between two looks.
kill -STOP "$editor"
geometry=$(xwininfo -id "$splash")
x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$geometry")
y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$geometry")
read -r sw sh < <(xdotool getdisplaygeometry)
(( x == (sw - width) / 2 && y == (sh - height) / 2 )) || fail "the start-up window stands at $x,$y, not centred"
# Drawn within a few seconds: the window's pixels are the picture's.
changed=""
splash_drawn() {
  import -window "$splash" "$work/splash.png" 2>/dev/null
  changed=$(compare -metric AE "$picture" "$work/splash.png" null: 2>&1 | cut -d' ' -f1)
  [[ -n "$changed" && "${changed%.*}" =~ ^[0-9]+$ && "${changed%.*}" -lt $((width * height / 20)) ]] && return 0
  # Let the program run until it has handled what it was sent, then look again.
  kill -CONT "$editor"
  settle "$splash" 1
  kill -STOP "$editor"
  return 1
}
shown=0
wait_until 10 splash_drawn && shown=1
kill -CONT "$editor"
[[ $shown -eq 1 ]] || fail "the start-up window does not show the picture (${changed:-all} pixels differ)"
frame=$(find_window "^Quarn Trelvo\$")
[[ -n "$frame" ]] || fail "no main window"
wait_gone "$splash" 10 || fail "the start-up window stayed"
[[ $(( $(flags) & 0x80000 )) -eq 0 ]] || fail "the time display counts as open before it was"

# 2. The time display from the Window menu; open at the exit, open at the next start.
time_display_entry "$frame"
display_window=$(find_window "Range Time Display")
[[ -n "$display_window" ]] || fail "Window > Time Display opened no time display"
quit "$frame"
[[ $(( $(flags) & 0x80000 )) -ne 0 ]] || fail "the open time display is not kept in Flags ($(flags))"
start
frame=$(find_window "^Quarn Trelvo\$")
[[ -n "$frame" ]] || fail "no main window at the second start"
display_window=$(find_window "Range Time Display")
[[ -n "$display_window" ]] || fail "the time display is not open again at the start"
import -window root "$work/reopened.png" 2>/dev/null

# 3. Closed from the menu, it is not open at the next start.
time_display_entry "$frame"
wait_gone "$display_window" 5 || fail "Window > Time Display did not close it"
quit "$frame"
[[ $(( $(flags) & 0x80000 )) -eq 0 ]] || fail "the closed time display still counts as open ($(flags))"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok"
