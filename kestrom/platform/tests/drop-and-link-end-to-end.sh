#!/usr/bin/env bash
# The sequencer beside the audio editor on one configuration folder under a
# virtual X display, bare or (with "openbox" as the fourth argument) under a
# window manager. Files are dropped on the sequencer through the X
# drag-and-drop protocol, as a file manager drops them: a ".MID" file on the
# frame is left alone, a song file on the frame is opened (this one is no
# song: the open reads it and says so), a song file on the arrange window
# opens no document. The File menu opens with the mouse and its Open item
# is picked with it. Both programs start and end with the link between them.
# Usage: drop-and-link-end-to-end.sh KESTROM TRELVO XDND-DROP [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
editor_program="$2"
dropper="$3"
mode="${4:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
editor_program=$(private_program "$editor_program") || exit 1

mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
"$editor_program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  cat "$work/log.txt"
  shown_windows
  kill "$editor" $sequencer 2>/dev/null
  exit 1
}
editor_window=$(find_window "in.HDP")
[[ -n "$editor_window" ]] || fail "the audio editor shows no window"
"$work/bin/kestrom" >>"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

# Top-level windows titled like the frame other than the frame itself
# (the program's alerts carry its title).
alerts() {
  local w
  for w in $(xdotool search --name "^Quarn Kestrom 7 DEMO$" 2>/dev/null); do
    [[ "$w" != "$frame" ]] && echo "$w"
  done
}
# An alert showing TEXT (its window); waited for up to 10 s.
alert_with() {
  local w
  for w in $(alerts); do
    shows "$w" Static "$1" && { echo "$w"; return 0; }
  done
  return 1
}
alert_showing() { wait_until 10 alert_with "$1" >/dev/null && alert_with "$1"; }
no_alerts() { [[ -z "$(alerts)" ]]; }

# The frame's client area above the arrange window (the MDI client's own
# strip) and a point inside the arrange window.
on_frame="300 25"
on_arrange="300 300"

printf 'not a song' >"$work/Dropped.MSP"
: >"$work/tune.MID"

# A MIDI file on the frame: no document is opened for it, nothing is said.
# shellcheck disable=SC2086
"$dropper" "$frame" $on_frame "$work/tune.MID" || fail "the frame did not take the drop of tune.MID"
settle "$frame"
[[ -z "$(alerts)" ]] || fail "a MIDI file dropped on the frame showed an alert"

# A song file on the arrange window goes to that window: no document opens.
# shellcheck disable=SC2086
"$dropper" "$frame" $on_arrange "$work/Dropped.MSP" || fail "the arrange window did not take the drop"
settle "$frame"
[[ -z "$(alerts)" ]] || fail "a song dropped on the arrange window was opened as a document"

# A song file on the frame is opened: its bytes are read and refused.
# shellcheck disable=SC2086
"$dropper" "$frame" $on_frame "$work/Dropped.MSP" || fail "the frame did not take the drop of Dropped.MSP"
alert=$(alert_showing "Read error!")
[[ -n "$alert" ]] || fail "the song dropped on the frame was not opened"
drawn "$alert" drop-read-error || fail "the alert after the drop is not drawn"
xkey "$alert" Return
wait_until 5 no_alerts || fail "the alert did not end with Return"
screenshot after-drop

# The menu bar: the File menu opened with a click on its title shows its
# items; a click on "Open..." opens the open dialog, which Escape ends.
xdo "$frame" mousemove --window "$frame" 15 9 click 1
screenshot file-menu
xdo "$frame" mousemove --window "$frame" 40 49 click 1
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "a click on File > Open... opened no dialog"
drawn "$dialog" open-dialog || fail "the open dialog is not drawn"
xkey "$dialog" Escape
wait_gone "$dialog" || fail "the open dialog did not end with Escape"

# The sequencer goes first and says goodbye; the audio editor stays.
xdo "$frame" mousemove --window "$frame" 15 9 click 1
xkey "$frame" q
ends "$sequencer" || fail "the sequencer did not end"
sequencer=""
# The sequencer's goodbye handled by the audio editor, which goes on.
settle "$editor_window"
kill -0 "$editor" 2>/dev/null || fail "the audio editor ended with the sequencer"
screenshot editor-left
xdo "$editor_window" mousemove --window "$editor_window" 400 300 click 1
xkey "$editor_window" alt+F4
ends "$editor" || fail "the audio editor did not end"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "($mode) drops on the frame and the arrange window went where they belong; both programs linked and ended"
