#!/usr/bin/env bash
# The key names of a drum-mapped instrument in the event list, driven with
# the mouse and keys on a virtual X display (bare, or under openbox). A MIDI
# file of a kick and a snare written by mido is read by the sequencer's own
# loader and given a drum-mapped instrument with named keys
# (tests/tools/SongDrumMap.cpp); the song opens, and in its sequence's event
# list (Control+2) the rows show the key names. A click on the first note's
# key name opens the popup of the instrument's keys, an octave a submenu;
# the keyboard goes to "D1 = Snare" and Return takes it. The song saved with
# File > Save As holds the kick as a snare, as the sequencer's loader reads
# it (tests/tools/SongNotes.cpp). Every step waits for what it checks, with
# a deadline. Screenshots stay in $KESTROM_SHOTS when that is set. Exits 77
# (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
drum_map="$3"
notes_tool="$4"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox
watch_drawing

unset HOST_VIRTUAL_STORE
export HOST_AUDIO=null HOST_MIDI=loopback

"$python" - "$work/drums.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Drums', run((36, 38), 480, velocity=100, channel=9))], signature=None)
PY
"$drum_map" "$work/drums.mid" "$work/drums.MSP" >"$work/map.txt" 2>&1 || { cat "$work/map.txt"; echo "FAIL ($mode): no song with a drum map"; exit 1; }

shot() {
  import -window root -depth 8 "$work/$1.png" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; cp "$work/$1.png" "$KESTROM_SHOTS/drum-keys-$mode-$1.png"; }
  return 0
}

"$program" "$work/drums.MSP" >"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
wait_focus "$frame" 10 || fail "the frame never had the keyboard"
xdo "$frame" mousemove --window "$frame" 184 127 click 1
xkey "$frame" ctrl+2
settle "$frame"
shot event-list || fail "no screenshot"
# The first row's key name at 405, 108 of the frame (the rows from x 230,
# 9 pixels a character, the key name from the 15th).
xdo "$frame" mousemove --window "$frame" 405 108 click 1
wait_until 10 menu_shown || fail "a click on the key name opened no popup"
shot popup
for _ in 1 2 3 4; do xdo "$frame" key Down || fail "the popup took no Down key"; done
xdo "$frame" key Right
shot octave
for _ in 1 2 3; do xdo "$frame" key Down; done
shot key
xdo "$frame" key Return
wait_until 5 not menu_shown || fail "Return left the popup open"
# The row shows the snare's name now.
shot chosen

# File > Save As.
song="$work/keys.MSP"
editor_save_as keys
read_notes() { "$notes_tool" "$song" >"$work/notes.txt" 2>"$work/notes-error.txt"; }
wait_until 10 read_notes || fail "the saved song does not read: $(cat "$work/notes-error.txt")"
cat "$work/notes.txt"
expect() { grep -qx "$1" "$work/notes.txt" || fail "the saved song lacks \"$1\""; }
expect "note Drums tick 0 pitch 38 velocity 100 length 960"
expect "note Drums tick 960 pitch 38 velocity 100 length 960"
[[ $(grep -c '^note ' "$work/notes.txt") -eq 2 ]] || fail "the saved song holds other notes than the two"
echo "the kick became the snare chosen by its key name"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$pid" || exit 1
exit 0
