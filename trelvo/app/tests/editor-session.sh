# The audio editor's end-to-end steps that its scripts share, sourced after
# xvfb-display.sh: screenshots kept on request, the failure report, the
# editor started on a WAV with its windows found, the bar's menus, a save,
# a range marked with the mouse and the Effects menu's items by the mouse.
# The run's name in a failure is $wm (else $mode).

# A screenshot of the screen into $work/NAME.png (its name after
# $shot_prefix when that is set); never a failure: shot NAME.
shot() { screenshot "${shot_prefix:-}$1"; true; }
# The screenshots copied into the folder $KEEP_SHOTS names, when it does.
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }
# Reports the failure with the editor's output, keeps the screenshots, ends
# the editor when it was started and exits 1: fail MESSAGE.
fail() {
  echo "FAIL (${wm:-${mode:-}}): $*"
  cat "$work/log.txt"
  keep
  [[ -n "${editor:-}" ]] && kill "$editor" 2>/dev/null
  exit 1
}

# Starts $program on the WAVs named (else $work/in.wav), its output into
# $work/log.txt, and waits for the window that shows the last of them and
# for the main window: sets $editor (the process), $opened (that last WAV),
# $window, $frame and the main window's client origin $wx $wy; a failure
# when one does not come. start_editor [WAV...]
start_editor() {
  local name
  (($#)) || set -- "$work/in.wav"
  opened="${!#}"
  name=$(basename "$opened")
  "$program" "$@" >>"$work/log.txt" 2>&1 &
  editor=$!
  window=$(find_window "${name%.*}.HDP")
  [[ -n "$window" ]] || fail "no window shows $name"
  frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
  [[ -n "$frame" ]] || fail "no main window"
  window_origin "$frame" || fail "the main window has no place on the screen"
}

# Opens a menu of the bar with a click TITLE_X pixels into the main window and
# picks an item by its key: menu_key TITLE_X KEY.
menu_key() { bar_menu "$frame" "$@"; }
# Runs COMMAND... and waits until the WAV the editor opened is written anew.
saved_after() { written_after "$opened" "$@"; }
# File > Save Project, then a copy of the saved WAV as $work/NAME.wav; a
# failure when the WAV is not written: save_copy NAME AFTER (what came
# before the save, for the message).
save_copy() {
  saved_after menu_key 15 s || fail "Save Project did not write the WAV after $2"
  cp "$opened" "$work/$1.wav"
}
# Keeps the screenshots and closes the editor with Alt+F4: exits 1 unless it
# ends with status 0.
close_editor() {
  keep
  xkey "$window" alt+F4
  ends "$editor" || exit 1
}

# Marks a range on the first lane of the project window with a drag from X1
# over X2 to X3 (pixels into the window, 167 down): sets the window's place
# and size ($X $Y $WIDTH $HEIGHT) and the lane's height $y.
mark_range() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  y=$((Y + 167))
  xdo "$window" mousemove $((X + $1)) $y mousedown 1 mousemove $((X + $2)) $y mousemove $((X + $3)) $y mouseup 1
}

# Where the Effects menu's item ITEM below SEPARATORS separators lies on the
# screen, down from the main window's top: 17 pixels a text item, 9 a
# separator, under the bar. item_y ITEM SEPARATORS.
item_y() { echo $((wy + 20 + 3 + $1 * 17 + $2 * 9 + 8)); }
# Opens Effects with the mouse and points at its item: effects_point ITEM
# SEPARATORS.
effects_point() {
  window_origin "$frame" || return 1
  xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 && xdo "$frame" mousemove $((wx + 276)) "$(item_y "$1" "$2")"
}
# Picks the item with a click after a screenshot NAME of the open menu:
# effects_item ITEM SEPARATORS NAME.
effects_item() { effects_point "$1" "$2" && shot "$3" && xdo "$frame" click 1; }
# Opens Effects with the mouse and takes its item ITEMS down by keys (a
# screenshot SHOT of the open menu, when named); the dialog whose title
# matches TITLE becomes $dialog, once drawn. NAME names it in a failure,
# WHEN (if given) the step: effects_dialog ITEMS TITLE NAME [SHOT] [WHEN].
effects_dialog() {
  local when=${5:+ ($5)}
  xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open$when"
  for _ in $(seq 1 "$1"); do xkey "$frame" Down; done
  [[ -n "${4:-}" ]] && shot "$4"
  xkey "$frame" Return
  dialog=$(find_window "$2")
  [[ -n "$dialog" ]] || fail "the $3 dialog does not open$when"
  settle "$dialog"
}
