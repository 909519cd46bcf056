#!/usr/bin/env bash
# The sequencer's menu bar on a virtual X display, bare or (with "openbox"
# as the second argument) under a window manager. The Transport menu is
# opened with the mouse and Play picked with it: the song starts (the MIDI
# file device logs the start and the clock); the menu opened with its key
# and Stop picked with the arrow keys stops it. The Windows menu lists each
# window once: opening the MIDI mixer adds one row, changing the front
# window adds none. The arrange window brings its Functions menu, which
# goes while the mixer is in front and comes back with the arrange window.
# The transport window's options popup, opened with the right button, hides
# the window's sections.
# Usage: menus-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
for tool in import compare xwininfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[[ "$mode" == openbox ]] && start_openbox
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$program" >>"$work/log.txt" 2>&1 &
seq=$!
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work"/*.png "$SHOTS_DIR"/ 2>/dev/null
  cat "$work/log.txt"
  kill "$seq" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
# The song of a first start opens with its arrange window; a click on the
# status bar gives the frame the keys.
xdo "$frame" mousemove --window "$frame" 300 538 click 1
wait_focus "$frame" || fail "a click on the status bar left the keyboard elsewhere"

shot() {
  import -window root "$work/$1.png" 2>/dev/null
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/$1.png" "$SHOTS_DIR/$mode-$1.png"
  return 0
}
# The windows straight on the root (a dropped menu is one of them).
top_windows() { xwininfo -root -children 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | sort; }
# The geometry "W H X Y" of the menu that dropped since BEFORE (a list of
# top_windows) was taken, waiting up to 3 s; nothing when none dropped.
drop_of() {
  local w
  for w in $(comm -13 <(echo "$1") <(top_windows)); do
    xwininfo -id "$w" 2>/dev/null | grep -q IsViewable || continue
    xwininfo -id "$w" | awk '/Absolute upper-left X/{x=$NF} /Absolute upper-left Y/{y=$NF}
                             /Width:/{w=$NF} /Height:/{h=$NF} END{print w, h, x, y}'
    return 0
  done
  return 1
}
dropped() { wait_until 3 drop_of "$1" >/dev/null && drop_of "$1"; }
# Opens a menu of the bar with Alt and its letter; prints its geometry.
open_menu() {
  local before
  before=$(top_windows)
  xkey "$frame" "alt+$1"
  dropped "$before"
}
# Closes what menu is open.
close_menu() { xkey "$frame" Escape; xkey "$frame" Escape; }

# Where the Transport title stands: its menu drops below it.
read -r _ _ tx ty < <(open_menu t)
[[ -n "${tx:-}" ]] || fail "Alt+T opened no Transport menu"
close_menu
fx=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/{print $NF}')
fy=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y/{print $NF}')

# Transport > Play with the mouse: a click on the title, then on the third
# row (rows are 17 pixels high below a 3-pixel edge).
before=$(top_windows)
xdo "$frame" mousemove --window "$frame" $((tx - fx + 12)) 9 click 1
read -r mw mh mx my < <(dropped "$before")
[[ -n "${mx:-}" ]] || fail "a click on the Transport title opened no menu"
shot transport-menu
xdo "$frame" mousemove $((mx + 30)) $((my + 3 + 2 * 17 + 8))
shot transport-play
xdo "$frame" click 1
wait_log "$work/midi.txt" ' F8$'
grep -q ' FA$\| FB$' "$work/midi.txt" || fail "Transport > Play did not start the song"
grep -q ' F8$' "$work/midi.txt" || fail "the song does not play (no MIDI clock)"

# Transport > Stop with the keys: Alt+T, four rows down, Enter.
[[ -n "$(open_menu t)" ]] || fail "Alt+T opened no Transport menu"
for _ in 1 2 3 4; do xkey "$frame" Down; done
xkey "$frame" Return
wait_log "$work/midi.txt" ' FC$'
grep -q ' FC$' "$work/midi.txt" || fail "Transport > Stop did not stop the song"

# The Windows menu: one row more for the mixer, none for a change of the
# front window.
read -r _ h1 _ _ < <(open_menu w)
[[ -n "${h1:-}" ]] || fail "Alt+W opened no Windows menu"
shot windows-menu-one
xkey "$frame" m
read -r _ h2 _ _ < <(open_menu w)
shot windows-menu-two
[[ -n "${h2:-}" ]] || fail "Alt+W opened no Windows menu with the mixer open"
(( h2 - h1 == 17 )) || fail "the mixer changed the Windows menu by $((h2 - h1)) pixels, not one row"
close_menu

# The mixer in front brings no Functions menu.
[[ -z "$(open_menu u)" ]] || fail "the Functions menu stayed while the mixer is in front"
close_menu
read -r _ h3 _ _ < <(open_menu w)
(( h3 == h2 )) || fail "the Windows menu changed with the front window ($h2 -> $h3 pixels)"
# Next Window brings the arrange window to the front, and its menu with it.
xkey "$frame" n
read -r _ h4 _ _ < <(open_menu w)
(( h4 == h2 )) || fail "the Windows menu changed with the front window ($h2 -> $h4 pixels)"
close_menu
[[ -n "$(open_menu u)" ]] || fail "the arrange window in front brought no Functions menu"
shot functions-menu
close_menu

# The transport window's options popup (the right button) is built from
# menu objects: Hide All, its fifth row, changes the window.
transport=""
for w in $(xdotool search --onlyvisible --class Kestrom 2>/dev/null); do
  h=$(xwininfo -id "$w" 2>/dev/null | awk '/Height:/{print $NF}')
  [[ "$w" != "$frame" && -n "$h" && "$h" -gt 60 && "$h" -lt 150 ]] && { transport="$w"; break; }
done
[[ -n "$transport" ]] || fail "no transport window shows"
shot transport-before
before=$(top_windows)
xdo "$transport" mousemove --window "$transport" 40 30 click 3
read -r _ _ px py < <(dropped "$before")
[[ -n "${px:-}" ]] || fail "the right button opened no options popup on the transport window"
shot transport-options
xdo "$frame" mousemove $((px + 30)) $((py + 71))
xdo "$frame" click 1
shot transport-hidden
changed=$(compare -metric AE "$work/transport-before.png" "$work/transport-hidden.png" null: 2>&1)
(( ${changed%%.*} > 2000 )) || fail "Hide All of the options popup changed nothing ($changed pixels)"

xkey "$frame" alt+F4
# A question whether to save the song is answered "Don't save".
for w in $(xdotool search --name "^Quarn Kestrom 7 DEMO$" 2>/dev/null); do
  [[ "$w" != "$frame" ]] && xkey "$w" alt+d
done
ends "$seq" || exit 1
echo "ok ($mode): Transport > Play and Stop run the song; the Windows menu lists each window once; window menus follow the front window"
