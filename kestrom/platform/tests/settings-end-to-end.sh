#!/usr/bin/env bash
# The sequencer's settings under a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager. The MIDI click
# settings as a sheet: opened from the Options menu of a new song, "Click
# while playing" and the division's "Sounds" switched on with the mouse, the
# beat's note stepped up two with the popup and its keys, the division's
# velocity set by a click on its bar; the sheet is closed, the song saved
# with File > Save As, and the saved song holds the new click notes and
# settings. The key commands' list scrolls with its bar: the down arrow and
# the track below the thumb move the rows up, drawn as the program drew them.
# Usage: settings-end-to-end.sh KESTROM [bare|openbox]
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick (or openbox) is
# missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
for tool in import compare; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
# The program's own copy, writing where it is told to.
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

"$work/bin/kestrom" >>"$work/log.txt" 2>&1 &
pid=$!
fail() {
  echo "FAIL ($mode): $*"
  command -v import >/dev/null 2>&1 && import -window root "$work/failed.png" 2>/dev/null
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  cat "$work/log.txt"
  shown_windows
  kill "$pid" 2>/dev/null
  exit 1
}
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
# A menu by its title's key, then an item by its key (the frame takes the
# keyboard first: the program may start with no window focused).
menu() {
  xdotool windowfocus --sync "$frame" 2>/dev/null
  xkey "$frame" "alt+$1"
  xkey "$frame" "$2"
}

menu o l
sheet=$(find_window "^MIDI Click$")
[[ -n "$sheet" ]] || fail "Options > MIDI Click showed no sheet"
wait_until 5 shows "$sheet" Button "Click while playing"
shows "$sheet" Button "Sounds" || fail "the sheet has no note switches"
shows "$sheet" Button "Division" || fail "the division's notes have no group box"
drawn "$sheet" click-sheet || fail "the sheet is not drawn as the program drew it"

# The controls in the order of the page: the two settings, then for the
# bar, the beat and the division each: Sounds, Note, its popup, Velocity,
# the velocity bar.
click_control "$sheet" 101 || fail "no Click while playing to click"
click_control "$sheet" 112 || fail "no Sounds switch of the division to click"
click_control "$sheet" 109 || fail "no note popup of the beat to open"
xkey "$sheet" Down Down Return
click_control "$sheet" 116 || fail "no velocity bar of the division to click"
drawn "$sheet" click-sheet-edited || fail "the edited sheet is not drawn as the program drew it"
click_control "$sheet" 2 || fail "no Close button on the sheet"

song="$work/click.MSP"
menu f a
dialog=$(find_window "Save Document as:")
[[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
click_control "$dialog" 1152 || fail "the save dialog has no name field"
xkey "$dialog" alt+n
xtype "$dialog" "$work/click"
shows "$dialog" Edit "$work/click" || fail "the save dialog does not show the name typed"
click_control "$dialog" 1 || fail "the save dialog has no Save button"
wait_file "$song" || fail "Save As wrote no $song"

# The key commands' list (its window at 20, 60 in the frame's client, 600 x
# 400): the down arrow at its bar's foot three times, then a click on the
# track above it; each changes the rows shown.
menu o k
list() { import -window "$frame" "$work/$1-frame.png" && convert "$work/$1-frame.png" -crop 560x300+30+150 +repage "$work/$1.png"; }
differ() { compare -metric AE "$work/$1.png" "$work/$2.png" null: 2>&1 | cut -d' ' -f1; }
list keys-top || fail "no picture of the key commands"
for _ in 1 2 3; do xdo "$frame" mousemove --window "$frame" 612 458 click 1; done
list keys-stepped
(( $(differ keys-top keys-stepped) > 2000 )) || fail "the down arrow did not scroll the key commands"
xdo "$frame" mousemove --window "$frame" 612 427 click 1
list keys-paged
(( $(differ keys-stepped keys-paged) > 2000 )) || fail "a click on the track did not page the key commands"
pictured "$frame" || fail "the scrolled key commands are not drawn as the program drew them"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/keys-paged-frame.png" "$KEEP_SHOTS/keys-$mode.png"

xkey "$frame" alt+F4
ends "$pid" || fail "the saved song did not quit at once"

# The click object (named "MIDI Click" at offset 23) holds the three notes
# at 80, 100 and 120: status word (bit 31 off), velocity, note, length; the
# song's byte 306 the click settings (0x10 recording, 0x20 playing).
python3 - "$song" <<'PY' || fail "the saved song does not hold the sheet's values"
import struct, sys
d = open(sys.argv[1], 'rb').read()
at = d.find(b'MIDI Click')
assert at > 23, "no click object"
o = at - 23
notes = []
for field in (80, 100, 120):
    status, velocity, note = struct.unpack_from('<IBB', d, o + field)
    notes.append((status >> 31 == 0, note, velocity))
print("saved click notes", notes, "settings", hex(d[306]))
assert notes[0] == (True, 37, 112), notes[0]
assert notes[1] == (True, 39, 88), notes[1]
on, note, velocity = notes[2]
assert on and note == 37 and 40 <= velocity <= 90 and velocity != 52, notes[2]
assert d[306] & 0x30 == 0x30, hex(d[306])
PY
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok ($mode)"
