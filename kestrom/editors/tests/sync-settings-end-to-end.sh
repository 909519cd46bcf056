#!/usr/bin/env bash
# The sequencer's sync settings are kept, under a virtual X display, bare
# or (with "openbox" as the second argument) under a window manager. A
# song saved by the program gets, by a script, the external-stop option in
# the sync options' old bit (0x04 of byte 308), as earlier builds saved it.
# Opened, its sync window (Options > Synchronisation) shows the option on;
# it is clicked off and on again, on the MIDI page "Transmit MTC Delay" is
# typed 5; File > Save and Quit.
# The song then holds the option at its bit 0x20, the preferences file the
# delay (5 frames of 80 units, at byte 43170). Opened again, saved again and
# quit, twice: the song and the preferences are the same files, byte for
# byte, and keep the settings.
# Exits 77 (skipped) when Xvfb, xdotool, sox or ImageMagick (or openbox) is
# missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
# The program's own copy, writing where it is told to.
source "$(dirname "$0")/sync-session.sh"
song="$work/sync.MSP"
# Waits (10 s at most) until FILE has been written since the time BEFORE.
written_since() {
  for _ in $(seq 100); do
    [[ -s "$1" && "$(stat -c %.9Y "$1")" != "$2" ]] && return 0
    sleep 0.1
  done
  return 1
}
# The sync window (child of the frame at 100, 100 of its client, 380 x 360):
# its rows' value fields and its page tabs, in the frame's X window.
field_x=403
row_y() { echo $((140 + 36 + $1 * 19 + 8)); }
midi_tab="285 154"
# Options > Synchronisation; the menu keys again when no window came (on a
# loaded machine a key is now and then lost): the rows' value fields and
# label boxes drawn.
open_sync() {
  for _ in 1 2 3; do
    menu o h
    drawn_at "$field_x" "$(row_y 2)" 216 216 216 && drawn_at 200 "$(row_y 2)" 200 200 200 && return 0
  done
  fail "Options > Synchronisation showed no sync window"
}

# File > Save As, the song's name typed (the same name again: the song
# written anew, changed or not).
save_as() {
  local before
  before=$(stat -c %.9Y "$song" 2>/dev/null || echo 0)
  dialog=""
  for _ in 1 2 3; do
    menu f a
    dialog=$(find_window "Save Document as:")
    [[ -n "$dialog" ]] && break
  done
  [[ -n "$dialog" ]] || fail "File > Save As showed no dialog"
  click_control "$dialog" 1152 || fail "the save dialog has no name field"
  xkey "$dialog" alt+n
  xtype "$dialog" "$work/sync"
  for _ in $(seq 50); do shows "$dialog" Edit "$work/sync" && break; sleep 0.1; done
  click_control "$dialog" 1 || fail "the save dialog has no Save button"
  # The question whether to replace the file (when there is one): Yes.
  if [[ "$before" != 0 ]]; then
    question=$(second_window "$dialog")
    [[ -n "$question" ]] || fail "no question whether to replace $song"
    xkey "$question" Return
  fi
  written_since "$song" "$before" || fail "Save As did not write $song"
}

# 1. A new song saved with File > Save As.
start
save_as
xkey "$frame" alt+F4
ends "$pid" || fail "the new song did not quit"
pid=""
# 2. The option in the old bit, as earlier builds kept it.
python3 - "$song" <<'PY' || exit 1
import sys
path = sys.argv[1]
data = bytearray(open(path, "rb").read())
data[308] = (data[308] | 0x04) & ~0x20 & 0xFF
open(path, "wb").write(data)
PY

# 3. Opened: the option shows on; switched off and on again by two clicks
# (the song is changed); the MTC delay typed; saved and quit.
start "$song"
open_sync
shot sync-general
for _ in 1 2; do xdotool mousemove --window "$frame" "$field_x" "$(row_y 2)" click 1; done
xdotool mousemove --window "$frame" $midi_tab click 1
xdotool mousemove --window "$frame" "$field_x" "$(row_y 2)" click 1
xkey "$frame" ctrl+a
xtype "$frame" "5"
xkey "$frame" Return
shot sync-midi
before=$(stat -c %.9Y "$song")
menu f s
written_since "$song" "$before" || fail "File > Save did not write the song"
xkey "$frame" alt+F4
ends "$pid" || fail "the saved song did not quit at once"
pid=""
prefs=$(find "$work" -name "Quarn Kestrom 7 DEMO.PRF" | head -1)
[[ -s "$prefs" ]] || fail "no preferences file was written"
cp "$song" "$work/first.MSP" && cp "$prefs" "$work/first.PRF"
python3 - "$work/first.MSP" "$work/first.PRF" <<'PY' || fail "the settings were not kept"
import struct, sys
song, prefs = (open(name, "rb").read() for name in sys.argv[1:3])
if song[308] & 0x24 != 0x20:
    sys.exit("the sync options byte is %#04x, wanted the external stop at 0x20 only" % song[308])
delay = struct.unpack_from("<h", prefs, 43170)[0]
if delay != 5 * 80:
    sys.exit("the preferences hold an MTC delay of %d units, wanted %d" % (delay, 5 * 80))
print("the song keeps the external stop at its bit, the preferences the MTC delay of 5 frames")
PY

# 4. Opened again, its sync window looked at, saved with File > Save As
# and quit; then once more. The song keeps at 612 .. 763 a copy of its
# transport bytes as they were when it was opened: the save after a change
# holds the copy of before it, every later save the same bytes.
for round in 2 3; do
  start "$song"
  open_sync
  xdotool mousemove --window "$frame" $midi_tab click 1
  [[ $round == 2 ]] && shot sync-reopened
  save_as
  xkey "$frame" alt+F4
  ends "$pid" || fail "the song opened again did not quit at once"
  pid=""
  cp "$song" "$work/saved$round.MSP" && cp "$prefs" "$work/prefs$round.PRF"
done
cmp "$work/saved2.MSP" "$work/saved3.MSP" || fail "the song saved, opened and saved again differs"
cmp "$work/first.PRF" "$work/prefs2.PRF" || fail "the preferences written again differ"
cmp "$work/prefs2.PRF" "$work/prefs3.PRF" || fail "the preferences written a third time differ"
python3 - "$work/first.MSP" "$work/saved3.MSP" <<'PY' || fail "the song opened again lost its settings"
import sys
first, last = (open(name, "rb").read() for name in sys.argv[1:3])
if last[308] != first[308]:
    sys.exit("the sync options are %#04x, saved as %#04x" % (last[308], first[308]))
PY
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
echo "ok ($mode)"
