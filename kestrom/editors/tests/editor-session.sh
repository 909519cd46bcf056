# What the editors' end-to-end runs share (sourced by a script of this
# folder with $mode set): their opening and File > Save As.

# The X session (openbox in "openbox" mode) with the drawing watched;
# skips (exit 77) when ImageMagick or mido is missing. Sets $tests (this
# folder) and $python; the program then writes where it is told to (no
# virtual store), so the save dialog starts in the folder of the file it
# opened.
editor_opening() {
  source "$(dirname "${BASH_SOURCE[0]}")/../../../trelvo/app/tests/xvfb-display.sh"
  local tool
  for tool in import convert; do
    command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
  done
  tests="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
  need_mido_python
  [[ "$mode" == openbox ]] && start_openbox
  watch_drawing
  unset HOST_VIRTUAL_STORE
}

# File > Save As from the menu bar, NAME typed over the dialog's name: the
# song written as $work/NAME.MSP. editor_save_as NAME.
editor_save_as() {
  local dialog
  xdo "$frame" mousemove --window "$frame" 15 9 click 1
  xkey "$frame" a
  dialog=$(find_window "Save Document as:")
  [[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
  wait_until 5 shows "$dialog" Edit
  click_control "$dialog" 1152 || fail "the save dialog has no name field"
  xkey "$dialog" ctrl+a
  xtype "$dialog" "$1"
  wait_until 5 shows "$dialog" Edit "$1"
  click_control "$dialog" 1 || fail "the save dialog has no Save button"
  wait_file "$work/$1.MSP"
}
