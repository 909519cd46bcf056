#!/usr/bin/env bash
# Starts the audio editor and the sequencer in turn under a virtual X display,
# bare or with openbox as its window manager (third argument "openbox"), and
# opens a menu and a message box or dialog in each: they must stack above the
# program's main window (as the server's own stacking order shows), the box
# must have the keyboard (the key typed next closes it), and each program
# must end with 0 when closed. Exits 77 (skipped) when Xvfb, xdotool, sox,
# xwininfo or (with "openbox") openbox is missing.
set -u
trelvo="$1"
kestrom="$2"
wm="${3:-none}"
command -v xwininfo >/dev/null 2>&1 || { echo "skipped: xwininfo is not installed"; exit 77; }
source "$(dirname "$0")/xvfb-display.sh"
trelvo=$(private_program "$trelvo") && kestrom=$(private_program "$kestrom") || exit 1
cd "$work" || exit 1

[[ "$wm" == openbox ]] && start_openbox

failed=0
fail() {
  echo "FAIL: $*"
  xwininfo -root -children 2>/dev/null | sed -n '1,40p'
  failed=1
}

root_id=$(xwininfo -root | awk '/Window id:/ {print $4}')

# The child of the root that holds window $1 (the window itself, or the
# frame a window manager put it in).
top_of() {
  local w p
  w=$(printf '0x%x' "$1")
  for _ in $(seq 10); do
    p=$(xwininfo -id "$w" -tree 2>/dev/null | awk '/Parent window id:/ {print $4}')
    [[ -n "$p" && "$p" != 0x0 ]] || return 1
    [[ "$p" == "$root_id" ]] && { echo "$w"; return 0; }
    w=$p
  done
  return 1
}

# The place of window $1 in the server's stacking order, 1 being the top.
place() {
  local t
  t=$(top_of "$1") || return 1
  xwininfo -root -children | awk '/^     0x/ {print $1}' | grep -n -x "$t" | cut -d: -f1
}

# Whether window $1 is stacked above window $2.
above() {
  local a b
  a=$(place "$1")
  b=$(place "$2")
  [[ -n "$a" && -n "$b" && "$a" -lt "$b" ]]
}

# Waits up to 5 s for command "$@" to succeed.
eventually() { wait_until 5 "$@"; }

# The shown windows of process $1.
windows_of() {
  local w
  for w in $(xdotool search --pid "$1" 2>/dev/null); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Map State: IsViewable" && echo "$w"
  done
}

# The shown pop-up (override-redirect) window of process $1: its open menu.
menu_of() {
  local w
  for w in $(windows_of "$1"); do
    xwininfo -id "$w" 2>/dev/null | grep -q "Override Redirect State: yes" && { echo "$w"; return 0; }
  done
  return 1
}

focused_is() { [[ "$(xdotool getwindowfocus 2>/dev/null)" == "$1" ]]; }
gone() { [[ -z "$(xdotool search --onlyvisible --name "$1" 2>/dev/null)" ]]; }

# Opens the first menu of the bar of window $1 with a click and checks that
# it shows above every other window of process $2, now and once the
# program and the window manager have handled what came after.
check_menu() {
  local frame="$1" pid="$2" name="$3" menu="" w
  xdo "$frame" mousemove --window "$frame" 16 9 click 1
  eventually menu_of "$pid" >/dev/null || { fail "$name: no menu shows"; return; }
  menu=$(menu_of "$pid")
  for round in 1 2; do
    for w in $(windows_of "$pid"); do
      [[ "$w" == "$menu" ]] && continue
      above "$menu" "$w" || fail "$name: the menu is not above window $w (round $round)"
    done
    settle "$frame"
    wm_settle
  done
  xdo "$frame" key Escape
  # The menu bar may keep its selection after the pop-up closed.
  menu_of "$pid" >/dev/null && xdo "$frame" key Escape
  eventually not viewable "$menu" || fail "$name: the menu stays open"
  xdo "$frame" key Escape
}

# Checks that window $2, just opened, is above window $1 and has the
# keyboard, then closes it with key $4 typed where the keyboard is.
check_box() {
  local frame="$1" box="$2" name="$3" key="$4" title="$5"
  [[ -n "$box" ]] || { fail "$name: no box shows"; return; }
  eventually above "$box" "$frame" || fail "$name: the box is not above its owner"
  eventually focused_is "$box" || fail "$name: the box does not have the keyboard"
  xdo "$box" key "$key"
  eventually gone "$title" || fail "$name: the key typed did not reach the box"
}

# The audio editor: its File menu, and the dialog File > New Virtual Project
# shows.
"$trelvo" "$work/in.wav" >"$work/log.txt" 2>&1 &
editor=$!
frame=$(find_window "Quarn Trelvo - ")
[[ -n "$frame" ]] || { echo "FAIL: no trelvo window"; cat "$work/log.txt"; kill "$editor"; exit 1; }
check_menu "$frame" "$editor" trelvo
xdo "$frame" mousemove --window "$frame" 16 9 click 1
xdo "$frame" key n
check_box "$frame" "$(find_window '^Setup for new Virtual Project')" "trelvo File > New Virtual Project" Escape \
  '^Setup for new Virtual Project'
xkey "$frame" alt+F4
ends "$editor" || failed=1

# The sequencer: its File menu, and the Save As dialog.
"$kestrom" >"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "Quarn Kestrom")
[[ -n "$frame" ]] || { echo "FAIL: no kestrom window"; cat "$work/log.txt"; kill "$sequencer"; exit 1; }
check_menu "$frame" "$sequencer" kestrom
xdo "$frame" mousemove --window "$frame" 16 9 click 1
xdo "$frame" key a
check_box "$frame" "$(find_window 'Save Document as')" "kestrom Save As" Escape 'Save Document as'
xkey "$frame" alt+F4
ends "$sequencer" || failed=1

[[ $failed -eq 0 ]] && echo "menus and boxes stacked above their owners and took the keys ($wm)"
exit $failed
