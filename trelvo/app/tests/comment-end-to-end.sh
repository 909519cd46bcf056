#!/usr/bin/env bash
# A project's comment under a virtual X display, bare or with openbox
# (second argument "openbox"): Options > Project Properties > Text
# Comments... on an opened WAV, a line typed and OK must leave the line and
# its terminating zero byte in the ".ASC" file beside the WAV. Opened again
# the dialog shows the line; "Read only" ticked keeps what is typed out of
# the comment, and Cancel leaves the file as it was; OK without typing does
# not write it again. A comment that cannot be written is reported with
# the file and the reason, and the dialog stays open with the typed text.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
profile="$HOST_CONFIG_HOME/VirtualStore$(cd "$(dirname "$program")" && pwd)/trelvo.ini"
mkdir -p "$(dirname "$profile")"
printf '[Factors]\r\nFlags=%d\r\n[Tip]\r\nStartUp=1\r\n' $((0x2410AC03 & ~0x2000)) >"$profile"
shot_prefix="$mode-"
comment="$work/in.ASC"
line="Take 3 is the keeper"
# The comment dialog from the Options menu (reached from Playback, its
# neighbour: Alt+O opens the Object menu): its last entry, Project
# Properties, and in it Text Comments.
open_comment() {
  [[ "$mode" == openbox ]] && xdotool windowactivate --sync "$frame" >/dev/null 2>&1
  wait_focus "$frame" || fail "the project window does not take the keyboard"
  xkey "$frame" alt+p
  xkey "$frame" Right
  xkey "$frame" Up
  xkey "$frame" Right
  shot "menu-$1"
  xkey "$frame" t
  dialog=$(find_window "^Comment text for ")
  [[ -n "$dialog" ]] && viewable "$dialog" || fail "Options > Project Properties > Text Comments... showed no dialog ($1)"
  drawn "$dialog" "$mode-comment-$1" || fail "the comment dialog is not drawn ($1)"
}
# The edit's text as the program drew it last.
edit_shows() { shows "$dialog" Edit "$1"; }
closed() { wait_gone "$dialog" || fail "the comment dialog stayed open ($1)"; }
# The comment file's bytes, with the zero byte shown as "<0>".
file_bytes() { python3 -c 'import sys; print(open(sys.argv[1], "rb").read().replace(b"\0", b"<0>").decode())' "$comment"; }

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] && viewable "$frame" || fail "no window shows the WAV"

# 1. Typed and OK: the file beside the WAV.
open_comment first
[[ ! -e "$comment" ]] || fail "a comment file was there before"
xtype "$dialog" "$line"
shot comment-typed
click_control "$dialog" 1 || fail "the comment dialog has no OK button"
closed first
wait_file "$comment" || fail "OK wrote no $comment"
[[ "$(file_bytes)" == "$line<0>" ]] || fail "the comment file holds '$(file_bytes)'"

# 2. Opened again: the line; Read only keeps typing out; Cancel writes nothing.
open_comment again
edit_shows "$line" || fail "the dialog does not show the stored comment"
before=$(stat -c %.9Y "$comment")
click_control "$dialog" 262 || fail "the comment dialog has no Read only box"
click_control "$dialog" 101 || fail "the comment dialog has no edit"
xtype "$dialog" "overwritten"
xkey "$dialog" ctrl+a
xkey "$dialog" BackSpace
settle "$dialog"
edit_shows "$line" || fail "a read-only comment took what was typed"
shot comment-read-only
click_control "$dialog" 2 || fail "the comment dialog has no Cancel button"
closed cancel
[[ "$(file_bytes)" == "$line<0>" && "$(stat -c %.9Y "$comment")" == "$before" ]] ||
  fail "Cancel changed the comment file ('$(file_bytes)')"

# 3. OK without typing: the file is not written again.
open_comment untouched
edit_shows "$line" || fail "the dialog does not show the comment after Cancel"
click_control "$dialog" 1 || fail "the comment dialog has no OK button"
closed untouched
[[ "$(stat -c %.9Y "$comment")" == "$before" ]] || fail "OK without typing wrote the comment file again"

# 4. A comment that cannot be written: a folder stands where the file goes.
# OK tells the user which file and why, and the dialog stays with the text.
rm -f "$comment"
mkdir "$comment"
open_comment blocked
edit_shows "" || fail "the dialog shows a comment where none can be read"
xtype "$dialog" "Lost?"
click_control "$dialog" 1 || fail "the comment dialog has no OK button"
box=$(find_window "^Quarn Trelvo$")
[[ -n "$box" ]] && viewable "$box" || fail "OK on a comment that cannot be written told nothing"
drawn "$box" "$mode-comment-not-written" || fail "the message box is not drawn"
shows "$box" Static ".*in\.ASC.*could not be written.*cannot be written\." ||
  fail "the message box does not name the file and the reason: $(grep '^control' "$HOST_DISPLAY_DUMP/$box.txt")"
click_control "$box" 1 || fail "the message box has no OK button"
wait_gone "$box" || fail "a click on OK left the message box open"
viewable "$dialog" || fail "the comment dialog closed although its text was not saved"
settle "$dialog"
edit_shows "Lost\?" || fail "the typed comment is gone from the dialog"
click_control "$dialog" 2 || fail "the comment dialog has no Cancel button"
closed blocked
[[ -d "$comment" ]] || fail "the folder in the comment's place was changed"

keep
kill "$editor" 2>/dev/null
echo "ok"
