#!/usr/bin/env bash
# The audio editor's texts on a virtual X display, bare or (with "openbox"
# as the second argument) under a window manager. A stereo WAV is opened;
# from the Options menu, Project Information says "2 channels"; the disk
# cache window shows every text whole, has a Close button, and Escape and
# Close both close it; the folder page shows its folders with one kind of
# separator and none at the end, and its page button in English; the draw
# mode page shows every label whole. A text is whole when the program
# wrote no line for its window into cut.txt (host/user/DisplayHook.h) and
# each control shows the text it was given. Screenshots go to $KEEP_SHOTS
# when that names a folder.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/texts-$mode-$(basename "$f")"; done; true; }

mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
"$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  [[ -f "$HOST_DISPLAY_DUMP/cut.txt" ]] && { echo "-- cut texts"; cat "$HOST_DISPLAY_DUMP/cut.txt"; }
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"

wait_menu() { wait_until 5 menu_shown && settle "$frame"; }
# Options > entry N (from 0), with the mouse: the title's place on the bar
# from the frame's client origin, an entry 17 pixels under the one before,
# a separator 9 pixels high.
options() {
  local main fx fy
  main=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
  fx=$(xwininfo -id "$main" | awk '/Absolute upper-left X/ {print $4}')
  fy=$(xwininfo -id "$main" | awk '/Absolute upper-left Y/ {print $4}')
  xdotool mousemove $((fx + 366)) $((fy + 9)) click 1
  wait_menu
  xdotool mousemove $((fx + 380)) $((fy + 31 + $1 * 17 + $2 * 9)) click 1
}
# Whether the program found a text of the window titled TITLE cut.
cut_in() { grep -qF " $1|" "$HOST_DISPLAY_DUMP/cut.txt" 2>/dev/null; }
edit_text() { grep -E "^control $2 Edit " "$HOST_DISPLAY_DUMP/$1.txt" 2>/dev/null | cut -d' ' -f9-; }
# A click on an empty spot of WINDOW (x, y) gives it the keyboard, as a
# user does before pressing a key in a window just opened: the key then
# reaches it whenever the desktop's focus arrives.
keyboard_to() { xdo "$1" mousemove --window "$1" "$2" "$3" click 1; }
gone() {
  for _ in $(seq 50); do xdotool search --name "$1" >/dev/null 2>&1 || return 0; sleep 0.1; done
  return 1
}

# Project Information: a stereo file has two channels.
options 8 2
info=$(find_window "^Project Information$")
[[ -n "$info" ]] || fail "Options > Project Information... showed no dialog"
drawn "$info" project-information || fail "the project information is not drawn"
shows "$info" Static "44100 Hz, 2 channels" || fail "the project information does not say 2 channels"
file=$(grep -E "^control 1001 Static " "$HOST_DISPLAY_DUMP/$info.txt" | cut -d' ' -f9-)
[[ "$file" == "$work/in.HDP" ]] || fail "the project's file reads '$file'"
cut_in "Project Information" && fail "the project information cuts a text"
# Closed with a click: an Escape here would leave its release with the gone
# window, and the program would take the next Escape for a held key.
click_control "$info" 2 || fail "the project information has no Cancel button"
gone "^Project Information$" || fail "Cancel left the project information open"

# The disk cache window: whole texts, a Close button; Escape closes it, and
# so does Close.
options 7 1
cache=$(find_window "^Velorin settings$")
[[ -n "$cache" ]] || fail "Options > Disk Cache Settings... showed no window"
drawn "$cache" cache || fail "the cache window is not drawn"
for c in "Edit cache off" "Button Optimize scrubbing and play start" "Button Preload file cache" "Button Close"; do
  shows "$cache" ${c%% *} "${c#* }" || fail "the cache window shows no ${c}"
done
cut_in "Velorin settings" && fail "the cache window cuts a text"
keyboard_to "$cache" 12 160
xkey "$cache" Escape
gone "^Velorin settings$" || fail "Escape left the cache window open"
options 7 1
cache=$(find_window "^Velorin settings$")
[[ -n "$cache" ]] || fail "the cache window did not open again"
drawn "$cache" cache-again || fail "the cache window is not drawn again"
click_control "$cache" 2 || fail "the cache window has no Close button"
gone "^Velorin settings$" || fail "Close left the cache window open"

# The folder page: folders with '/' only and no separator at the end, the
# page button in English.
options 0 0
paths=$(find_window "^Paths$")
[[ -n "$paths" ]] || fail "Options > General/Directories... showed no dialog"
drawn "$paths" paths || fail "the folder page is not drawn"
shows "$paths" Button "Directories.Skins" || fail "the folder page's button is not 'Directories Skins'"
for id in 106 109 112 144; do
  folder=$(edit_text "$paths" $id)
  [[ -n "$folder" ]] || fail "folder $id is empty"
  [[ "$folder" == *\\* || "$folder" == */ ]] && fail "folder $id reads '$folder'"
done
cut_in "Paths" && fail "the folder page cuts a text"
click_control "$paths" 2 || fail "the folder page has no Cancel button"
gone "^Paths$" || fail "Cancel left the folder page open"

# The draw mode page: every label whole, the long one among them.
options 2 0
draw=$(find_window "^Draw Mode")
[[ -n "$draw" ]] || fail "Options > Draw Setup... showed no dialog"
drawn "$draw" draw-mode || fail "the draw mode page is not drawn"
shows "$draw" Button "2nd click for object movement .protection against unintentional movement." ||
  fail "the draw mode page shows no 2nd click box"
cut_in "Draw Mode / Properties in Virtual Projects" && fail "the draw mode page cuts a text"
click_control "$draw" 2 || fail "the draw mode page has no Cancel button"
gone "^Draw Mode" || fail "Cancel left the draw mode page open"
keep

settle "$frame"
xkey "$frame" alt+F4
ends "$editor" || exit 1
echo "($mode) 2 channels; the cache window whole with Close and Escape; folders with '/' and no trailing one; draw mode whole"
