#!/usr/bin/env bash
# Window > Half Height of the real editor on a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager: from its
# maximized (the system menu's Maximize) and from its normal place, the main
# window takes the full width and the upper half of the screen and keeps it
# (the display's answers to the program's own moves do not put it back).
# Screenshots go to $SHOTS when that is set. Exits 77 (skipped) when Xvfb,
# xdotool or sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
"$program" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/half-height-fail-$mode.png"
  cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"
settle "$frame"
# The main window's outer rectangle on the screen (its frame included):
# sets $outer to "x y w h".
outer_of() {
  local info x y w h l=0 r=0 t=0 b=0
  info=$(xwininfo -id "$frame" 2>/dev/null) || return 1
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  IFS=', ' read -r l r t b < <(xprop -id "$frame" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | grep '[0-9]') ||
    l=0 r=0 t=0 b=0
  outer="$((x - l)) $((y - t)) $((w + l + r)) $((h + t + b))"
}
read -r sw sh < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
# Half height: the whole width, from the top, no lower than the middle of
# the screen (bare, the X window is the client inside the frame the program
# itself reserves: a few pixels in, below its caption).
half() {
  outer_of || return 1
  read -r x y w h <<<"$outer"
  ((x <= 8 && x + w >= sw - 8 && y <= 30 && h > 100 && y + h <= sh / 2 + 40))
}
# Still there once the program has taken every answer of the display (and,
# a round later, the answers to what it did with those): nothing puts it back.
stays_half() { settle "$frame" && half && settle "$frame" && half; }
half_height() {
  window_origin "$frame" || return 1
  xdo "$frame" mousemove $((wx + 460)) $((wy + 9)) click 1 && xkey "$frame" h
}

for start in maximized normal; do
  if [[ "$start" == maximized ]]; then
    xkey "$frame" alt+space && xkey "$frame" x || fail "the system menu did not open"
    big() { outer_of && read -r _ _ w h <<<"$outer" && ((w >= sw - 8 && h > sh / 2 + 100)); }
    wait_until 10 big || fail "Maximize left the window at $outer"
  fi
  half_height || fail "the Window menu did not open ($start)"
  wait_until 10 half || fail "Half Height from $start left the window at $outer on ${sw}x$sh"
  stays_half || fail "after Half Height from $start the window went back to $outer"
  settle "$frame"
  echo "Half Height from $start: the window at $outer on ${sw}x$sh"
  [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/half-height-$start-$mode.png"
done
xkey "$frame" alt+F4
gone() { ! kill -0 "$editor" 2>/dev/null; }
wait_until 10 gone || fail "the editor did not end"
ends "$editor" || exit 1
