# The start and end that the skin's end-to-end runs of the real editor share:
# the arguments (PROGRAM, then "openbox" or not), the tools, the display,
# the program copied beside the generated skins, started on a WAV, the
# transport console found and placed, closed, the editor quit. Sourced by a
# script that defines `fail MESSAGE`; the steps whose failures a run names
# take WHEN (" the second time"), said after the message.
set -u
program="$1"
mode="${2:-bare}"
built="$(cd "$(dirname "$1")" && pwd)"
tests="$(cd "$(dirname "$0")" && pwd)"
source "$tests/../../app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 && command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
/usr/bin/python3 -c 'import numpy' 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox

# The program as $work/bin/trelvo, the generated skins (and the arrangement
# skins in them) in its bitmaps folder.
copy_editor() {
  mkdir -p "$work/bin"
  cp "$program" "$work/bin/trelvo" || exit 1
  ln -s "$built/bitmaps" "$work/bin/bitmaps" || exit 1
}

# Starts FOLDER/trelvo (else the copy in $work/bin) on WAV, its output into
# $work/log.txt, and waits for the window that shows the WAV: sets $editor
# and $frame. start_editor WAV [FOLDER] [WHEN]
start_editor() {
  local name
  name=$(basename "$1")
  "${2:-$work/bin}/trelvo" "$1" >"$work/log.txt" 2>&1 &
  editor=$!
  frame=$(find_window "${name%.*}.HDP")
  [[ -n "$frame" ]] || fail "no window shows the file${3:-}"
  settle "$frame"
}

# The transport console as $console: the one shown (it was open at the last
# exit), else the one View > Transport Control opens. open_console [WHEN]
open_console() {
  console=$(xdotool search --name "^Transport Console$" 2>/dev/null | head -1)
  if [[ -z "$console" ]]; then
    bar_menu "$frame" 170 n || fail "the View menu did not open${1:-}"
    console=$(find_window "^Transport Console$")
  fi
  [[ -n "$console" ]] || fail "no Transport Console window${1:-}"
}
# The console's client origin on the screen as $cx $cy. console_origin [WHEN]
console_origin() {
  window_origin "$console" || fail "the console has no place${1:-}"
  cx=$wx cy=$wy
}
# Moves the console to X Y on the screen and takes its origin: place_console X Y.
place_console() {
  xdotool windowmove "$console" "$1" "$2"
  settle "$console"
  console_origin
}
# A click X Y pixels into the console: console_click X Y.
console_click() { xdo "$console" mousemove $((cx + $1)) $((cy + $2)) click 1; }
# The console's close button clicked at X Y; the console must go.
# close_console X Y [WHEN]
close_console() {
  console_click "$1" "$2"
  wait_gone "$console" || fail "the close button did not close the console${3:-}"
}

# Alt+F4 on the frame: the editor must end, with status 0. quit_editor [WHEN]
quit_editor() {
  editor_gone() { ! kill -0 "$editor" 2>/dev/null; }
  xkey "$frame" alt+F4
  wait_until 20 editor_gone || fail "the editor did not end${1:-}"
  ends "$editor" || exit 1
}
