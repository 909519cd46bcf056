#!/usr/bin/env bash
# Shift and a digit in the sequencer under a virtual X display (bare, or
# under openbox) asks "Do you want to copy the current screenset to
# screenset N?": Escape (Cancel) leaves the menu bar as it was, "Copy to 3"
# (Tab, Tab, Return) makes 3 the current screenset, which the menu bar
# shows. Screenshots stay in $KESTROM_SHOTS when that is set. Exits 77
# (skipped) when Xvfb, xdotool or ImageMagick is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
for tool in import compare; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: ImageMagick's $tool is not installed"; exit 77; }
done
[[ "$mode" == openbox ]] && start_openbox
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$program" >"$work/log.txt" 2>&1 &
seq_pid=$!
fail() { echo "FAIL: $*"; kill "$seq_pid" 2>/dev/null; exit 1; }
window=$(find_window "Kestrom")
[[ -n "$window" ]] || { cat "$work/log.txt"; fail "no program window"; }

# The menu bar around "Windows" and the screenset number (the frame
# stands at the top left).
bar() {
  import -window root -crop "140x16+290+24" "$work/$1.png" 2>/dev/null
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; import -window root "$KESTROM_SHOTS/screenset-$mode-$1.png" 2>/dev/null; }
  return 0
}
windows() { xdotool search --onlyvisible --name Kestrom 2>/dev/null | wc -l; }
# Waits up to 10 s for the number of the program's windows.
wait_windows() {
  for _ in $(seq 100); do [[ $(windows) -eq $1 ]] && return 0; sleep 0.1; done
  return 1
}
differs() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | awk '{print int($1)}'; }

wait_windows 1 || fail "the program shows more than its frame at the start"
settle "$window" || fail "the frame did not settle"
bar start
question() {
  xkey "$window" "shift+$1"
  wait_windows 2 || fail "shift+$1 asked nothing"
  alert=$(xdotool search --onlyvisible --name Kestrom | grep -v "^$window\$" | tail -1)
  bar "question-$1"
}
question 2
xkey "$alert" Escape
wait_windows 1 || fail "Cancel left the question up"
bar cancelled
(( $(differs start cancelled) == 0 )) || fail "Cancel changed the menu bar"
question 3
xkey "$alert" Tab
xkey "$alert" Tab
xkey "$alert" Return
wait_windows 1 || fail "'Copy to 3' left the question up"
copied=""
for _ in $(seq 30); do
  bar copied
  (( $(differs start copied) > 0 )) && { copied=1; break; }
  sleep 0.1
done
[[ -n "$copied" ]] || fail "'Copy to 3' left the menu bar's screenset number as it was"
echo "screenset question: Cancel kept screenset 1, 'Copy to 3' made 3 current"
kill "$seq_pid" 2>/dev/null
wait "$seq_pid" 2>/dev/null
echo "PASS"
