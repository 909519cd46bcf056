#!/usr/bin/env bash
# The system options on a virtual X display, bare or (with "openbox" as the
# second argument) under a window manager. Options > General/Directories...
# shows the folder page filled in; a new folder for the temporary files is
# typed and taken with Return. Options > System/Audio... shows the playback
# devices and buffers, its "Recording Devices" button the wave-in devices in
# the same dialog, its "Options" button closes it and opens the program
# options. Each page shows on the X server as the program drew it, every
# control drawn. A range reversed from the Effects menu then keeps its undo
# copy in the new folder; after a restart the folder page shows that folder
# again (it was kept in the profile at exit).
# Exits 77 (skipped) when Xvfb, xdotool, sox (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/$mode-$(basename "$f")"; done; true; }

# A copy of its own: the profile beside it is this test's.
mkdir -p "$work/bin" "$work/undo here"
cp "$program" "$work/bin/trelvo" || exit 1
start() {
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
}
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  keep
  kill "$editor" 2>/dev/null
  exit 1
}
start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"

# Options > its first or second entry, with the mouse: the title's place
# on the bar from the frame's client origin (our menu font), an entry 17
# pixels under the one before.
options() {
  local main
  main=$(find_window "^Quarn Trelvo")
  window_origin "$main" || return 1
  xdo "$main" mousemove $((wx + 366)) $((wy + 9)) click 1
  xdo "$main" mousemove $((wx + 380)) $((wy + 20 + 3 + $1 * 17 + 8)) click 1
}
edit_text() { grep -E "^control $2 Edit " "$HOST_DISPLAY_DUMP/$1.txt" 2>/dev/null | cut -d' ' -f9-; }

options 0
paths=$(find_window "^Paths$")
[[ -n "$paths" ]] || fail "Options > General/Directories... showed no dialog"
drawn "$paths" paths || fail "the folder page is not drawn"
for c in "Static New Virtual Projects:" "Static Temporary files:" "Button Directories.Skins" "Button Colors" \
  "Button &OK"; do
  shows "$paths" ${c%% *} "${c#* }" || fail "the folder page shows no ${c}"
done
# The user's own temporary folder, not one every user shares.
[[ "$(edit_text "$paths" 144)" == "$TMPDIR/vexiotone-$(id -u)/Vexiotone"* ]] ||
  fail "the temporary folder is not the user's own: '$(edit_text "$paths" 144)'"
[[ -n "$(edit_text "$paths" 106)" ]] || fail "the folder of new virtual projects is empty"
click_control "$paths" 144 || fail "the folder page has no temporary folder"
xkey "$paths" ctrl+a
xtype "$paths" "$work/undo here"
xkey "$paths" Return
wait_gone "$paths" || fail "Return left the folder page open"

options 1
audio=$(find_window "^System/Global Audio Options$")
[[ -n "$audio" ]] || fail "Options > System/Audio... showed no dialog"
drawn "$audio" playback || fail "the playback page is not drawn"
for c in "Static VIP Buffer:" "Edit 8000" "Static Buffer Number:" "Button Rename" "Button Device Info" "ListBox"; do
  shows "$audio" ${c%% *} "$([[ "$c" == *" "* ]] && echo "${c#* }")" || fail "the playback page shows no ${c}"
done
click_control "$audio" 657 || fail "the playback page has no Recording Devices button"
drawn "$audio" recording || fail "the recording page is not drawn"
grep -qE '^control 118 Edit ' "$HOST_DISPLAY_DUMP/$audio.txt" && fail "the recording page shows the buffers"
click_control "$audio" 663 || fail "the recording page has no Options button"
program_page=$(find_window "^Program Settings$")
[[ -n "$program_page" ]] || fail "the Options button opened no program options"
drawn "$program_page" program || fail "the program options are not drawn"
for c in "Button Show Project Tool Tips" "Static Preview Time .Seconds.:" "Edit 4" "Button Undo Definitions ..."; do
  shows "$program_page" ${c%% *} "${c#* }" || fail "the program options show no ${c}"
done
xkey "$program_page" Escape

# A range of the WAV reversed from the Effects menu: its undo copy goes to
# the temporary folder.
main=$(find_window "^Quarn Trelvo")
window_origin "$main" || fail "the main window has no place on the screen"
eval "$(xdotool getwindowgeometry --shell "$frame")"
y=$((Y + 167))
xdo "$frame" mousemove $((X + 96)) $y mousedown 1 mousemove $((X + 146)) $y mousemove $((X + 196)) $y mouseup 1
xdo "$main" mousemove $((wx + 258)) $((wy + 9)) click 1
xdo "$main" mousemove $((wx + 276)) $((wy + 20 + 3 + 16 * 17 + 9 + 8)) click 1
undo_copy() { [[ -n "$(ls -A "$work/undo here")" ]]; }
wait_until 10 undo_copy || fail "the reversed range left no undo copy in the new temporary folder"
ls "$TMPDIR/vexiotone-$(id -u)/Vexiotone" 2>/dev/null | grep -q . && fail "the undo copy went to the old temporary folder"
keep
xkey "$frame" alt+F4
# The reversed WAV is not to be saved.
question=$(second_window "$frame")
[[ -n "${question:-}" ]] && xkey "$question" n 2>/dev/null
ends "$editor" || exit 1
# The profile lies beside the program (in the virtual store of its folder).
profile=$(find "$work/bin" "$work/home" -name trelvo.ini 2>/dev/null | head -1)
grep -q "undo here" "$profile" 2>/dev/null || fail "the profile does not hold the new temporary folder"

# Started again: the folder page shows the folder from the profile.
cp "$work/reference.wav" "$work/in.wav"
start
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file after the restart"
options 0
paths=$(find_window "^Paths$")
[[ -n "$paths" ]] || fail "General/Directories... showed no dialog after the restart"
drawn "$paths" paths-again || fail "the folder page is not drawn after the restart"
[[ "$(edit_text "$paths" 144)" == "$work/undo here"* ]] ||
  fail "after the restart the temporary folder reads '$(edit_text "$paths" 144)'"
keep
xkey "$paths" Escape
xkey "$frame" alt+F4
ends "$editor" || exit 1
echo "($mode) the folder, playback, recording and program pages drawn filled in; the new temporary folder took the undo copy and came back after a restart"
