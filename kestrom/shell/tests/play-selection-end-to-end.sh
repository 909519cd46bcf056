#!/usr/bin/env bash
# Play Selection on a virtual X display, bare or (with "openbox" as the
# second argument) under a window manager. A MIDI file written by mido has
# two tracks: notes 60..63 in bar 1 and notes 72..75 in bar 3. In Options >
# Key Commands, with "Learn by Key Label" on, a click on the "Play
# Selection" row and F6 give the command that key; a click on the second
# track's object in the arrange window selects it alone, and F6 plays it:
# the MIDI file device logs notes 72..75 in order and none of bar 1.
# Exits 77 (skipped) when Xvfb, xdotool, sox, mido (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
need_mido_python
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$python" - "$work/two.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
# Four eighths each: "First" from bar 1, "Later" from bar 3.
write_song(sys.argv[1], [('First', run(range(60, 64), 240)), ('Later', run(range(72, 76), 240, start=2 * 4 * 480))])
PY

"$program" "$work/two.mid" >>"$work/log.txt" 2>&1 &
seq=$!
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  screenshot "failed" && [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/failed.png" "$SHOTS_DIR/$mode-play-selection-failed.png"
  kill "$seq" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
# SHOTS_DIR keeps the pictures for a look.
shot() {
  import -window root "$work/$1.png" 2>/dev/null
  [[ -n "${SHOTS_DIR:-}" ]] && cp "$work/$1.png" "$SHOTS_DIR/$mode-play-selection-$1.png"
  return 0
}
click() { xdo "$frame" mousemove --window "$frame" "$1" "$2" click 1; }

# Options > Key Commands; learn: the switch, the Play Selection row (the
# 17th global command), F6; the switch off again.
bar_menu "$frame" 128 k || fail "the Options menu did not open"
click 38 112
click 423 404
xkey "$frame" F6
click 38 112
shot learned
# The arrange window in front; the object of track 2 at bar 3 clicked.
click 700 200
click 495 147
shot selected
[[ -s "$work/midi.txt" ]] && grep -q ' 9[0-9A-F] ' "$work/midi.txt" && fail "notes were played before F6"
xkey "$frame" F6
wait_log "$work/midi.txt" ' (80 4B|90 4B 00)' 15 || fail "F6 did not play the selected object to its end"
shot played
xkey "$frame" Return
ons=$(awk '$3 ~ /^9/ && $5 != "00" {printf "%s ", $4}' "$work/midi.txt")
[[ "$ons" == "48 49 4A 4B " ]] || fail "the notes played were $ons, expected 48 49 4A 4B (the selected object alone)"
xkey "$frame" alt+F4
# The locators moved with the selection: the song asks before it goes.
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$seq" || exit 1
echo "ok ($mode): F6 learned for Play Selection played the selected object of bar 3 alone"
