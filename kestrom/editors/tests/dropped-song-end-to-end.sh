#!/usr/bin/env bash
# A MIDI file dropped on the arrange window on a virtual X display (bare, or
# under openbox), as a file manager drops it. The song of three tracks
# written by mido is open; a second file, Lead from its bar 1 and Pad from
# its bar 2, is dropped into bar 5 of track 2 (past the bar's middle): Lead
# shows from bar 5 on track 2 and Pad from bar 6 on track 3, and the song
# saved then holds them there, as the sequencer's own loader reads it
# (tests/tools/SongObjects.cpp), next to the three objects it had.
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
objects="$3"
dropper="$4"
source "$(dirname "$0")/editor-session.sh"
editor_opening
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM, 4/4: Piano from bar 1 for two bars, Bass at bar 2 for one,
# Strings from bar 3 for two.
"$python" - "$work/three.mid" "$work/drop.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Piano', run((60, 64, 67, 72), 960)),
                          ('Bass', run((36, 43), 960, start=1920, channel=1)),
                          ('Strings', run((55, 59), 1920, start=3840, channel=2))])
# Lead for a bar from the file's start, Pad for two bars from its bar 2.
write_song(sys.argv[2], [('Lead', run((72, 74, 76, 77), 480)),
                          ('Pad', run((48, 55), 1920, start=1920, channel=1))])
PY

shots=dropped-song
source "$tests/arrange-looks.sh"
# Whether a box's fill begins within a pixel of LEFT on the row whose top is
# near TOP.
box_from() { awk -v l="$1" -v t="$2" '$1 == "box" && $2 >= l - 1 && $2 <= l + 1 && $3 >= t - 2 && $3 <= t + 2 {f = 1} END {exit !f}' "$work/now.txt"; }

"$program" "$work/three.mid" >"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

await "the arrange window does not show the file's three objects" '[[ $(count) -ge 3 ]]' opened
read -r l1 t1 r1 b1 _ < <(grep '^box ' "$work/now.txt" | sed -n 1p | cut -d' ' -f2-)
read -r l2 t2 r2 b2 _ < <(grep '^box ' "$work/now.txt" | sed -n 2p | cut -d' ' -f2-)
read -r l3 t3 r3 b3 _ < <(grep '^box ' "$work/now.txt" | sed -n 3p | cut -d' ' -f2-)
bar=$((l3 - l2))
row=$((t2 - t1))
((bar >= 16 && t3 - t2 == row && row >= 8)) || fail "the objects are not a bar apart on their rows ($l1 $t1, $l2 $t2, $l3 $t3)"
echo "opened: objects at $l1 $l2 $l3 on rows $t1 $t2 $t3 (a bar is $bar pixels, a row $row)"

# Dropped at three quarters of bar 5, in the middle of track 2's row (Piano
# starts at bar 1, its fill a bar left of Bass's).
window_origin "$frame" || fail "the main window has no place on the screen"
x=$((l1 + 4 * bar + 3 * bar / 4)) y=$((t2 + row / 2))
"$dropper" "$frame" $((x - wx)) $((y - wy)) "$work/drop.mid" || fail "the arrange window did not take the drop"
await "the dropped file shows no Lead at bar 5 on track 2 and Pad at bar 6 on track 3" \
  'box_from $((l1 + 4 * bar)) "$t2" && box_from $((l1 + 5 * bar)) "$t3"' dropped
echo "dropped: Lead from bar 5 on track 2, Pad from bar 6 on track 3"

# File > Save As: the saved song holds the two objects where they landed.
song="$work/dropped.MSP"
editor_save_as dropped
read_objects() { "$objects" "$song" >"$work/objects.txt" 2>"$work/objects-error.txt"; }
wait_until 5 read_objects || fail "the saved song does not read back"
cat "$work/objects.txt"
expect() { grep -qx "$1" "$work/objects.txt" || fail "the saved song lacks \"$1\""; }
expect "object Piano track 1 bar 1 beat 1 tick 0 length 7680"
expect "object Bass track 2 bar 2 beat 1 tick 0 length 3840"
expect "object Strings track 3 bar 3 beat 1 tick 0 length 7680"
expect "object Lead track 2 bar 5 beat 1 tick 0 length 3840"
expect "object Pad track 3 bar 6 beat 1 tick 0 length 7680"
[[ $(grep -c '^object ' "$work/objects.txt") -eq 5 ]] || fail "the saved song holds other objects than the five"
kill "$pid" 2>/dev/null
echo "($mode) the dropped MIDI file's objects landed at bar 5 on track 2 and bar 6 on track 3 and were saved there"
