#!/usr/bin/env bash
# Where the audio editor's windows go on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. Window > Time
# Display opens the time display off the frame's menu bar and tool bars (a
# click there still reaches them), even when the profile keeps it there; File > New's dialog is a dialog of
# the frame that offers no minimise or maximise (its window type, owner,
# fixed size and Motif hints, and what the window manager allows); started
# again, the main window comes back exactly where it was when the program
# ended.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
# A profile that keeps the time display at the desktop's top left, over
# where the frame's bars are (as a run that put it there saved it).
profile="$HOST_CONFIG_HOME/VirtualStore$work/bin/trelvo.ini"
mkdir -p "$(dirname "$profile")"
printf '[Factors]\r\nTimeWindowLeft=0\r\nTimeWindowTop=22\r\nTimeWindowRight=210\r\nTimeWindowBottom=86\r\n' >"$profile"
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"
main=$(xdotool search --name "^Quarn Trelvo - in" 2>/dev/null | head -1)
[[ -n "$main" ]] || fail "no main window"
geometry() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x=$4} /Absolute upper-left Y/ {y=$4} /Width:/ {w=$2} /Height:/ {h=$2} END {print x, y, w, h}'; }
read -r fx fy fw fh <<<"$(geometry "$main")"

# The frame's bars: from the top of what it shows down to its MDI client.
bars=""
for _ in $(seq 50); do
  bars=$(awk '$1 == "control" && $3 == "MDICLIENT" {print $6}' "$HOST_DISPLAY_DUMP/$main.txt" 2>/dev/null | head -1)
  [[ -n "$bars" ]] && break
  sleep 0.1
done
[[ -n "$bars" ]] || fail "the frame shows no MDI client"
# The top of a window with the frame the window manager gives it.
outer_top() {
  local y top
  y=$(geometry "$1" | cut -d' ' -f2)
  top=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *[0-9]*, *[0-9]*, *\([0-9]*\),.*/\1/p')
  echo $((y - ${top:-0}))
}
# Fails when the window (with its frame) covers the frame's bars.
off_bars() {
  local x y w h top
  read -r x y w h <<<"$(geometry "$1")"
  top=$(outer_top "$1")
  if ((x < fx + fw && x + w > fx && top < fy + bars && y + h > fy)); then
    fail "$2 at $x,$top (${w}x$h) covers the frame's bars ($fx,$fy to $((fx + fw)),$((fy + bars)))"
  fi
}

wait_menu() { wait_until 5 menu_shown && settle "$frame"; }
# Window > Time Display (the fifth entry, after Half Height).
xdotool mousemove $((fx + 460)) $((fy + 9)) click 1
wait_menu
xdotool mousemove $((fx + 480)) $((fy + 31 + 4 * 17)) click 1
display=$(find_window "^Range Time Display$")
[[ -n "$display" ]] || fail "Window > Time Display opened no window"
off_bars "$display" "the time display"

# File > New: the setup dialog of a new virtual project.
xdotool mousemove $((fx + 19)) $((fy + 9)) click 1
wait_menu
xdotool mousemove $((fx + 40)) $((fy + 31)) click 1
box=$(find_window "^Setup for new Virtual Project")
[[ -n "$box" ]] || fail "File > New showed no dialog"
xprop -id "$box" _NET_WM_WINDOW_TYPE | grep -q "_NET_WM_WINDOW_TYPE_DIALOG" || fail "the dialog is no dialog"
owner=$(xprop -id "$box" WM_TRANSIENT_FOR | sed -n 's/.*# *//p')
[[ $((owner)) -eq $((main)) ]] || fail "the dialog belongs to '$owner', not to the frame"
hints=$(xprop -id "$box" WM_NORMAL_HINTS)
min=$(echo "$hints" | sed -n 's/.*minimum size: \([0-9]* by [0-9]*\).*/\1/p')
max=$(echo "$hints" | sed -n 's/.*maximum size: \([0-9]* by [0-9]*\).*/\1/p')
[[ -n "$min" && "$min" == "$max" ]] || fail "the dialog's size is not fixed: $hints"
motif=$(xprop -id "$box" _MOTIF_WM_HINTS)
[[ "$motif" == *" = "* ]] || fail "the dialog has no Motif hints: $motif"
read -r flags functions decorations _ <<<"$(echo "${motif#* = }" | tr -d ',')"
(((flags & 3) == 3 && (functions & 24) == 0 && (functions & 32) && (decorations & 96) == 0)) ||
  fail "the dialog's Motif hints ask for minimise or maximise: $flags $functions $decorations"
if [[ "$mode" == openbox ]]; then
  allowed=$(xprop -id "$box" _NET_WM_ALLOWED_ACTIONS)
  [[ "$allowed" == *MAXIMIZE* || "$allowed" == *RESIZE* ]] && fail "the window manager lets the box be resized: $allowed"
fi
xkey "$box" Escape
wait_gone "$box" 5 || fail "Escape left the dialog open"

# Ended and started again: the main window where it was.
read -r fx fy fw fh <<<"$(geometry "$main")"
# Alt+F4 goes to the window with the keyboard: once the frame has it back.
[[ "$mode" == openbox ]] && { wait_focus "$main" || fail "the frame did not get the keyboard back"; }
xkey "$main" alt+F4
ends "$editor" || exit 1
cp "$work/reference.wav" "$work/in.wav"
start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file after the restart"
main=$(xdotool search --name "^Quarn Trelvo - in" 2>/dev/null | head -1)
for _ in $(seq 30); do
  read -r x y w h <<<"$(geometry "$main")"
  [[ "$x $y $w $h" == "$fx $fy $fw $fh" ]] && break
  sleep 0.1
done
[[ "$x $y $w $h" == "$fx $fy $fw $fh" ]] || fail "the main window came back at $x,$y ${w}x$h, it was at $fx,$fy ${fw}x$fh"
# The time display open at the exit opens again without the keyboard (it is
# shown without activation, and the window manager is told so): the frame
# keeps it, and Alt+F4 goes to the frame.
wait_focus "$main" || fail "the time display opened at the start took the keyboard from the frame"
xkey "$main" alt+F4
ends "$editor" || exit 1
echo "($mode) the time display off the bars; the new project's dialog fixed and of the frame; the main window back at $fx,$fy"
