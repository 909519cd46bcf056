# What the editors' end-to-end runs share (sourced by a script of this
# folder with $mode set): their opening, the failure report, the program
# started, screenshots looked at until they show what a step waits for, and
# File > Save As.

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

# The program under test, once started.
pid=""
# Reports the failure with what the screen showed last (the files named in
# $shown_files that exist) and the program's output, ends the program and
# exits 1: fail MESSAGE.
fail() {
  local f
  echo "FAIL ($mode): $*"
  for f in ${shown_files:-}; do [[ -f "$f" ]] && cat "$f"; done
  cat "$work/log.txt" 2>/dev/null
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}

# The program started on FILE ($pid), its main window ($frame) found and
# given the keyboard: start_on FILE.
start_on() {
  "$program" "$1" >"$work/log.txt" 2>&1 &
  pid=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  wait_focus "$frame" || xdo "$frame" windowactivate --sync "$frame"
}

# A screenshot of the whole display into $work/now.ppm.
grab() { import -window root -depth 8 "$work/now.ppm" 2>/dev/null; }
# The last screenshot kept as $KESTROM_SHOTS/$shots-$mode-NAME.png when that
# is set and NAME given: keep_look [NAME].
keep_look() {
  if [[ -n "${KESTROM_SHOTS:-}" && -n "${1:-}" ]]; then
    mkdir -p "$KESTROM_SHOTS"
    convert "$work/now.ppm" "$KESTROM_SHOTS/$shots-$mode-$1.png" 2>/dev/null
  fi
  return 0
}
# Looks (the script's `look NAME`) until the shell condition CONDITION
# holds, at most $await_seconds s (30 unless set); the last look stays in
# $work/now.*; fails with WHAT (and $seen, the values shown, when set):
# await WHAT CONDITION [NAME].
await() {
  local what="$1" condition="$2" name="${3:-}" deadline=$((SECONDS + ${await_seconds:-30}))
  while :; do
    look "$name" || fail "no screenshot"
    eval "$condition" && return 0
    ((SECONDS < deadline)) || fail "$what${seen:+; shown: $seen}"
  done
}
