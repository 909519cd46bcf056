#!/usr/bin/env bash
# The raw import under a virtual X display, bare or with openbox (second
# argument "openbox"): File > "Import Raw Data..." by its key, a headerless
# file of 16-bit samples named in the import dialog, its format taken in
# the format dialog and the new WAV named in the conversion dialog; the
# project is saved by its key. sox must read the saved WAV as the file's
# samples, mono at 44100 Hz. Then an empty file named the same way gets the
# program's message and leaves the folder as it was.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

watch_drawing
mkdir -p "$work/raw"
sox -n -r 44100 -c 1 -t raw -e signed -b 16 -L "$work/raw/take.pcm" synth 0.5 sine 440 sine 660 gain -3 || exit 1
: >"$work/raw/empty.pcm"

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL: $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
frame=$(find_window "in.HDP")
[[ -n "$frame" ]] || fail "no window shows the file"

# File > Import Raw Data...: the import dialog, the file's name typed.
import_raw() {
  xkey "$frame" alt+f
  xkey "$frame" d
  dialog=$(find_window "^Import Sample...$")
  [[ -n "$dialog" ]] || fail "File > Import Raw Data showed no import dialog"
  xtype "$dialog" "$1"
  shot "$2"
  xkey "$dialog" Return
}
import_raw "$work/raw/take.pcm" import-dialog
format=$(find_window "^Import Format$")
[[ -n "$format" ]] || fail "the raw file's format was not asked"
drawn "$format" format-dialog || fail "the format dialog is not drawn"
# 16-bit little-endian, mono, hard disk: the dialog's first choices.
click_control "$format" 1 || fail "the format dialog has no OK button"
target=$(find_window "Format Conversion to Wave Project")
[[ -n "$target" ]] || fail "the import asked for no WAV to write"
xkey "$target" ctrl+a
xtype "$target" "$work/raw/imported.wav"
shot target-dialog
xkey "$target" Return

window=$(find_window "imported")
[[ -n "$window" ]] || fail "the imported project shows no window"
shot imported
xkey "$window" s
[[ -s "$work/raw/imported.wav" ]] || fail "the import wrote no WAV"
[[ "$(soxi -r "$work/raw/imported.wav")" == 44100 && "$(soxi -c "$work/raw/imported.wav")" == 1 &&
   "$(soxi -b "$work/raw/imported.wav")" == 16 ]] || fail "the WAV is not 16-bit mono at 44100 Hz"
sox "$work/raw/imported.wav" -t raw -e signed -b 16 -L "$work/back.raw" || fail "sox cannot read the WAV"
cmp -s "$work/back.raw" "$work/raw/take.pcm" ||
  fail "the saved WAV's samples are not the file's ($(stat -c %s "$work/back.raw") bytes, $(stat -c %s "$work/raw/take.pcm") in the file)"

# An empty file: the program's message, and nothing written.
before=$(ls -l --time-style=+%s.%N "$work/raw")
import_raw "$work/raw/empty.pcm" empty-import-dialog
box=$(find_window "^Quarn Trelvo$")
[[ -n "$box" ]] || fail "the empty file got no message"
shot empty-message
xkey "$box" Return
[[ "$(ls -l --time-style=+%s.%N "$work/raw")" == "$before" ]] || fail "the refused import changed the folder"
xdotool search --onlyvisible --name "^Import Format$" >/dev/null 2>&1 && fail "the format was asked for an empty file"

xdotool windowactivate --sync "$frame" >/dev/null 2>&1
xkey "$frame" alt+F4
# The virtual project that shows the import was never saved: it is now.
question=$(find_window "^Quarn Trelvo$")
if [[ -n "$question" ]]; then
  shot closing
  click_control "$question" 1 || fail "the save question has no first button"
fi
keep
ends "$editor" || exit 1
echo "($wm) a raw file imported from File > Import Raw Data: its WAV holds its samples; an empty one refused"
