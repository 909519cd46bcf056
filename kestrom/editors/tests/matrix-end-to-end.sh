#!/usr/bin/env bash
# The matrix editor driven with the mouse on a virtual X display (bare, or
# under openbox). A MIDI file of one track written by mido opens; Windows >
# Open Matrix (Control+3) shows its two notes as boxes. The right button
# (the pencil) draws a note on an empty row, the left button (the pointer)
# drags it one row up. The song saved then holds the note at the tick and
# pitch drawn, as the sequencer's own loader reads it
# (tests/tools/SongNotes.cpp), and a MIDI file written from the saved song,
# read by mido, has the note at that tick and pitch and the file's tempo.
# Step input: with the In switch on and eighths chosen by key, a chord sent
# on input port 1 of the MIDI loopback (through its input pipe) lands at the
# song position set on the ruler with the length of an eighth, and the next
# note an eighth later. The scissors divide C5 at beat 2 into two notes.
# Every step waits for what it checks on the screen, with a deadline.
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
notes_tool="$3"
source "$(dirname "$0")/editor-session.sh"
editor_opening
mkfifo "$work/midi-in" || exit 1
export HOST_AUDIO=null HOST_MIDI=loopback HOST_MIDI_IN="$work/midi-in"
# Lines "<port> <hex bytes>" into the loopback's input pipe.
play() { printf '%s\n' "$@" >"$work/midi-in"; }

# 120 BPM, 4/4, 480 ticks a quarter: Piano with C5 (72) for a beat at bar 1
# and C3 (48) for a beat at beat 4, both at velocity 127.
"$python" - "$work/piano.mid" <<'PY' || exit 1
import sys
from midi_song import write_song
write_song(sys.argv[1], [('Piano', [(0, 480, 72, 127, 0), (1440, 480, 48, 127, 0)])])
PY

shots=matrix shown_files="$work/now.txt"
look() {
  grab || return 1
  "$python" "$tests/matrix-screen.py" notes "$work/now.ppm" >"$work/now.txt"
  keep_look "${1:-}"
}
# The boxes in the colour of velocity 127 (the two notes of the file).
loud() { awk -v c="$1" '$1 == "note" && $6 == c' "$work/now.txt"; }
# A box whose left and top lie within 1 pixel of LEFT, TOP.
box_near() { awk -v l="$1" -v t="$2" '$1 == "note" && $2 >= l - 1 && $2 <= l + 1 && $3 >= t - 1 && $3 <= t + 1 {f = 1} END {exit !f}' "$work/now.txt"; }

start_on "$work/piano.mid"
# The arrange window comes first with the imported sequence selected; the
# matrix opens on it.
arranged() { "$python" "$tests/arrange-screen.py" boxes "$work/now.ppm" | grep -q '^box '; }
await "the arrange window does not show the file's sequence" arranged
xkey "$frame" ctrl+3
# The two notes: C5 at the top, C3 two octaves lower, a bar apart less a beat.
red=""
two_notes() {
  red=$(awk '$1 == "note" {print $6}' "$work/now.txt" | sort | uniq -c | awk '$1 == 2 {print $2; exit}')
  [[ -n "$red" ]]
}
await "the matrix does not show the file's two notes" two_notes opened
read -r _ al at ar ab _ < <(loud "$red" | sed -n 1p)
read -r _ bl bt br bb _ < <(loud "$red" | sed -n 2p)
row=$(((bt - at) / 24))
((row >= 4 && (bt - at) % 24 == 0)) || fail "C5 and C3 are not 24 rows apart ($at, $bt)"
# The fill starts 2 pixels right of the note's start, one below its row top.
ticks=2880
((bl > al)) || fail "C3 does not lie right of C5"
x_of() { echo $(((al - 2) + ($1) * (bl - al) / ticks)); }
row_top() { echo $(((at - 1) + (72 - $1) * row)); }
echo "opened: C5 at $al $at, C3 at $bl $bt, a row is $row pixels, a beat $(((bl - al) / 3))"

# The pencil (right button) on the row of middle C at beat 3 (tick 1920).
x=$(($(x_of 1920) + 3)) y=$(($(row_top 60) + row / 2))
xdo "$frame" mousemove "$x" "$y" click 3
await "the pencil drew no note at beat 3 on middle C" 'box_near $(($(x_of 1920) + 2)) $(($(row_top 60) + 1))' drawn
echo "drawn: a note at beat 3 on middle C"

# The pointer drags it one row up.
x=$(($(x_of 1920) + 5))
xdo "$frame" mousemove "$x" "$y" mousedown 1
for step in 1 2 3; do xdo "$frame" mousemove "$x" $((y - row * step / 3)); done
xdo "$frame" mouseup 1
await "the drag did not move the note to C#" \
  'box_near $(($(x_of 1920) + 2)) $(($(row_top 61) + 1)) && ! box_near $(($(x_of 1920) + 2)) $(($(row_top 60) + 1))' dragged
echo "dragged: the note on C# (61)"

# Step input. The In switch: the parameter column's third button (the
# column is 96 pixels wide left of the 48-pixel keyboard and the 24-pixel
# lead before bar 1; the rows start 34 pixels below the header line, with
# C5's row at the top).
client_left=$((al - 2 - 96 - 48 - 24))
header=$((at - 1 - 34))
xdo "$frame" mousemove $((client_left + 14)) $((header + 4 + 54 + 10)) click 1
xkey "$frame" s
# The song position at beat 2 of bar 2 (tick 4800), by the ruler's lower strip.
xdo "$frame" mousemove "$(x_of 4800)" $((at - 1 - 5)) click 1
play "1 90 3C 64" "1 90 40 5A" "1 90 43 50" "1 80 3C 00" "1 80 40 00" "1 80 43 00"
chord_in() {
  local p
  for p in 60 64 67; do
    box_near $(($(x_of 4800) + 2)) $(($(row_top "$p") + 1)) || return 1
  done
}
await "the chord did not land at the song position" chord_in chord
play "1 90 48 70" "1 80 48 00"
await "the next note did not land an eighth later" 'box_near $(($(x_of 5280) + 2)) $(($(row_top 72) + 1))' stepped
echo "step input: the chord at tick 4800, the next note at tick 5280"

# The scissors (the tool box's fifth tool, below the switches) on C5 at
# beat 2: the note is divided there. The In switch goes off first: the
# clicked note's audition would come back through the loopback as input.
xdo "$frame" mousemove $((client_left + 14)) $((header + 4 + 54 + 10)) click 1
xdo "$frame" mousemove $((client_left + 45)) $((header + 89 + 18 + 8)) click 1
xdo "$frame" mousemove "$(x_of 480)" $((at + row / 2)) mousedown 1
xdo "$frame" mousemove "$(x_of 480)" $((at + row / 2)) mouseup 1
await "the scissors did not divide C5 at beat 2" 'box_near $(($(x_of 480) + 2)) "$at" && box_near "$al" "$at"' divided
echo "scissors: C5 divided at tick 480"

# File > Save As.
song="$work/drawn.MSP"
editor_save_as drawn
read_notes() { "$notes_tool" "$song" "$work/export.mid" >"$work/notes.txt" 2>"$work/notes-error.txt"; }
wait_until 10 read_notes || fail "the saved song does not read: $(cat "$work/notes-error.txt")"
cat "$work/notes.txt"
expect() { grep -qx "$1" "$work/notes.txt" || fail "the saved song lacks \"$1\""; }
expect "note Piano tick 1920 pitch 61 velocity 80 length 240"
expect "note Piano tick 0 pitch 72 velocity 127 length 480"
expect "note Piano tick 480 pitch 72 velocity 127 length 480"
expect "note Piano tick 2880 pitch 48 velocity 127 length 960"
expect "note Piano tick 4800 pitch 60 velocity 100 length 480"
expect "note Piano tick 4800 pitch 64 velocity 90 length 480"
expect "note Piano tick 4800 pitch 67 velocity 80 length 480"
expect "note Piano tick 5280 pitch 72 velocity 112 length 480"
[[ $(grep -c '^note ' "$work/notes.txt") -eq 8 ]] || fail "the saved song holds other notes than the eight"

# The MIDI file written from it, read by mido.
"$python" - "$work/export.mid" <<'PY' || fail "the exported MIDI file does not hold the drawn note and the tempo"
import sys, mido
mid = mido.MidiFile(sys.argv[1])
assert mid.ticks_per_beat == 960, mid.ticks_per_beat
tempos = [m.tempo for t in mid.tracks for m in t if m.type == 'set_tempo']
assert tempos == [500000], tempos
ons = []
for t in mid.tracks:
    at = 0
    for m in t:
        at += m.time
        if m.type == 'note_on' and m.velocity > 0:
            ons.append((at, m.note, m.velocity))
assert (1920, 61, 80) in ons, ons
assert sorted(ons) == [(0, 72, 127), (480, 72, 127), (1920, 61, 80), (2880, 48, 127), (4800, 60, 100), (4800, 64, 90),
                       (4800, 67, 80), (5280, 72, 112)], ons
print("mido: notes", sorted(ons), "tempo", tempos[0])
PY

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$pid" || exit 1
exit 0
