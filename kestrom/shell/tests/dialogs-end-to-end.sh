#!/usr/bin/env bash
# The sequencer's dialogs on a virtual X display, bare or (with "openbox" as
# the second argument) under a window manager. Save As onto a file that is
# there asks whether to replace it (a message box with a text and two
# buttons); a click on Yes writes the song where the name field says. A
# second start shows the "already running" alert, which Enter ends with
# exit status 0. Each dialog shows on the X server as the program drew it,
# with every control drawn.
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

# A copy of its own: what the program keeps beside itself is this test's,
# so it writes there (the song saved below goes beside it).
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
"$work/bin/kestrom" >>"$work/log.txt" 2>&1 &
first=$!
second=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  kill "$first" $second 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

# The window titled TITLE that is not WINDOW, waiting up to 10 s.
other_titled() {
  local w
  for w in $(xdotool search --name "$1" 2>/dev/null); do
    [[ "$w" != "$2" ]] && { echo "$w"; return 0; }
  done
  return 1
}
another_window() { wait_until 10 other_titled "$@" >/dev/null && other_titled "$@"; }

# Opens the File menu with a click on it (the menu bar's first item) and
# chooses the item with the key KEY, as the menu loop takes it.
file_menu() {
  xdo "$frame" mousemove --window "$frame" 15 9 click 1
  xkey "$frame" "$1"
}

# Save As onto a file that is there: a name typed into the name field (a
# click in it first, as a user starts), Enter, the question whether to
# replace it (a message box with a text and two buttons), Yes clicked. The
# dialog starts in the program's folder: the song goes where the name field
# says, there.
song="$work/bin/song1.MSP"
echo "not a song yet" >"$song"
file_menu a
dialog=$(find_window "Save Document as:")
[[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
drawn "$dialog" save-dialog || fail "the save dialog is not drawn"
for control in "ListBox" "Edit" "Static File &name:" "ComboBox" "Button &Save" "Button Cancel"; do
  shows "$dialog" ${control%% *} "$([[ "$control" == *" "* ]] && echo "${control#* }")" ||
    fail "the save dialog shows no ${control}"
done
click_control "$dialog" 1152 || fail "the save dialog has no name field"
xkey "$dialog" alt+n
xtype "$dialog" "song1"
shows "$dialog" Edit "song1" ||
  fail "the name field does not say what was typed (keys that went to another window?): $(grep " Edit " "$HOST_DISPLAY_DUMP/$dialog.txt")"
xkey "$dialog" Return
box=$(another_window "Save Document as:" "$dialog")
[[ -n "$box" ]] || fail "saving onto $song asked nothing"
drawn "$box" replace-question || fail "the replace question is not drawn"
shows "$box" Static "$song already exists\. Do you want to replace it\?" && shows "$box" Button "&Yes" &&
  shows "$box" Button "&No" || fail "the replace question shows no text or not its two buttons"
click_control "$box" 6 || fail "the replace question has no Yes button"
song_written() { [[ "$(head -c 4 "$song" | od -An -tx1 | tr -d ' ')" == "1347c0ab" ]]; }
wait_until 10 song_written
[[ "$(head -c 4 "$song" | od -An -tx1 | tr -d ' ')" == "1347c0ab" ]] || fail "Yes did not write the song to $song"

# A second start: the alert, readable, ended by Enter with status 0.
"$work/bin/kestrom" >>"$work/log.txt" 2>&1 &
second=$!
alert=$(another_window "^Quarn Kestrom 7 DEMO$" "$frame")
[[ -n "$alert" ]] || fail "the second start shows no alert"
drawn "$alert" already-running || fail "the alert is not drawn"
shows "$alert" Static "This program is already running\." && shows "$alert" Button "Exit" ||
  fail "the alert shows no text or no Exit button"
xkey "$alert" Return
ends "$second" || fail "the second start did not end with 0 on Enter"
second=""

file_menu q
ends "$first" || exit 1
echo "($mode) Save As wrote the song, the replace question and the already-running alert were drawn and answered"
