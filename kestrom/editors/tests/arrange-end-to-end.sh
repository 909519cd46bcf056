#!/usr/bin/env bash
# The arrange window driven with the mouse on a virtual X display (bare, or
# under openbox). A MIDI file of three tracks written by mido opens with its
# objects on their tracks; one is dragged two bars to the right, Undo puts
# it back, it is dragged again, and another is dragged with Control held
# onto a fourth track, which copies it. The song saved then holds the moved
# and the copied object at the bars the drags chose, as the sequencer's own
# loader reads it (tests/tools/SongObjects.cpp). A click on the bar ruler
# moves the song position line there; with Catch on, the song played to the
# MIDI file device moves the line across the objects and the window scrolls
# after it. Every step waits for what it checks on the screen, with a
# deadline. Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
objects="$3"
source "$(dirname "$0")/editor-session.sh"
editor_opening
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM, 4/4: Piano from bar 1 for two bars, Bass at bar 2 for one,
# Strings from bar 3 for eight (the song goes on past the window's right
# edge, where the playing song makes it scroll).
"$python" - "$work/three.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Piano', run((60, 64, 67, 72), 960)),
                          ('Bass', run((36, 43), 960, start=1920, channel=1)),
                          ('Strings', run((55, 59, 62, 67, 71, 74, 79, 83), 1920, start=3840, channel=2))])
PY

shots=arrange
source "$tests/arrange-looks.sh"
# The box whose top is near TOP, as "LEFT TOP RIGHT BOTTOM SELECTED" (empty
# when there is none).
box_at() { awk -v t="$1" '$1 == "box" && $3 >= t - 2 && $3 <= t + 2 {print $2, $3, $4, $5, $6; exit}' "$work/now.txt"; }
# Whether a box lies at TOP with its right edge at RIGHT (the left edge may
# lie under the position line).
box_is() { [[ "$(box_at "$1" | awk -v r="$2" '$3 >= r - 1 && $3 <= r + 1 {print "yes"}')" == yes ]]; }
selected() { [[ "$(box_at "$1" | awk '{print $5}')" == 1 ]]; }
line_x() { awk '$1 == "line" {print $2}' "$work/now.txt"; }

"$program" "$work/three.mid" >"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"

# The three objects on three rows, the position line at bar 1.
await "the arrange window does not show the file's three objects" '[[ $(count) -ge 3 ]]' opened
read -r l1 t1 r1 b1 _ < <(grep '^box ' "$work/now.txt" | sed -n 1p | cut -d' ' -f2-)
read -r l2 t2 r2 b2 _ < <(grep '^box ' "$work/now.txt" | sed -n 2p | cut -d' ' -f2-)
read -r l3 t3 r3 b3 _ < <(grep '^box ' "$work/now.txt" | sed -n 3p | cut -d' ' -f2-)
bar=$((l3 - l2))
row=$((t2 - t1))
((bar >= 16 && t3 - t2 == row && row >= 8)) || fail "the objects are not a bar apart on their rows ($l1 $t1, $l2 $t2, $l3 $t3)"
((r1 - r2 >= -1 && r1 - r2 <= 1 && r3 - r1 >= 4 * bar)) || fail "the objects' lengths are not the file's"
# Bar 2 is the frame left of Bass's fill.
bar1=$((l2 - 1 - bar))
line0=$(line_x)
((line0 >= bar1 - 1 && line0 <= bar1 + 1)) || fail "the position line is at $line0, not at bar 1 ($bar1)"
echo "opened: objects at $l1 $l2 $l3 on rows $t1 $t2 $t3 (a bar is $bar pixels, a row $row), position line at $line0"

# A click on an empty place deselects the objects the import selected.
xdo "$frame" mousemove $((l3 + 4 * bar)) $((t3 + 3 * row)) click 1
await "a click on an empty place did not deselect" '! selected "$t1" && ! selected "$t2" && ! selected "$t3"'

# Drags the object whose fill spans rows TOP to BOTTOM and ends at RIGHT
# from (X, Y) by DX, DY: pressed, the object shows selected; moved, the
# bottom edge of its outline shows inverted at the target; let go.
drag() {
  local top="$1" bottom="$2" right="$3" x="$4" y="$5" dx="$6" dy="$7" what="$8" i
  xdo "$frame" mousemove "$x" "$y" mousedown 1
  await "$what: the pressed object does not show selected" 'selected "$top"'
  for i in 1 2 3 4; do xdo "$frame" mousemove $((x + dx * i / 4)) $((y + dy * i / 4)); done
  await "$what: no outline of the object at its target" \
    '(( $(screen inverted "$work/now.ppm" $((right + dx - bar + 4)) $((right + dx - 2)) $((bottom + dy + 1))) >= 20 ))'
  xdo "$frame" mouseup 1
}

# Piano two bars to the right.
drag "$t1" "$b1" "$r1" $((r1 - bar / 2)) $((b1 - 3)) $((2 * bar)) 0 "the drag of Piano"
await "Piano did not move two bars right" 'box_is "$t1" $((r1 + 2 * bar))' moved
echo "Piano dragged from bar 1 to bar 3"

# Undo, confirmed in its question: Piano is back at bar 1.
xkey "$frame" ctrl+z
question=$(second_window "$frame")
[[ -n "$question" ]] || fail "Undo asked nothing"
wait_until 5 shows "$question" Button "Undo"
undo=$(awk '$1 == "control" && $3 == "Button" && $NF == "Undo" {print $2; exit}' "$HOST_DISPLAY_DUMP/$question.txt")
[[ -n "$undo" ]] || fail "the undo question has no Undo button: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
click_control "$question" "$undo" || fail "the Undo button could not be clicked"
await "Undo did not bring Piano back to bar 1" 'box_is "$t1" "$r1" && ! box_is "$t1" $((r1 + 2 * bar))' undone
echo "Undo brought Piano back to bar 1"

# Dragged again; then Bass, with Control held, onto track 4: a copy there,
# the original stays.
drag "$t1" "$b1" "$r1" $((r1 - bar / 2)) $((b1 - 3)) $((2 * bar)) 0 "the second drag of Piano"
await "Piano did not move two bars right again" 'box_is "$t1" $((r1 + 2 * bar))'
xdo "$frame" keydown Control_L
drag "$t2" "$b2" "$r2" $((r2 - bar / 2)) $((b2 - 3)) 0 $((2 * row)) "the Control drag of Bass"
await "the Control drag left no copy of Bass on track 4" \
  'box_is $((t2 + 2 * row)) "$r2" && box_is "$t2" "$r2"' copied
xdo "$frame" keyup Control_L
echo "Bass copied onto track 4 with Control held"

# File > Save As: the song, read back by the sequencer's loader, holds
# Piano at bar 3 and Bass on tracks 2 and 4 at bar 2.
song="$work/moved.MSP"
editor_save_as moved
[[ -s "$song" ]] || fail "no $song"
# The file is whole once its reader takes it.
read_objects() { "$objects" "$song" >"$work/objects.txt" 2>"$work/objects-error.txt"; }
wait_until 5 read_objects
cat "$work/objects.txt"
expect() { grep -qx "$1" "$work/objects.txt" || fail "the saved song lacks \"$1\""; }
expect "object Piano track 1 bar 3 beat 1 tick 0 length 7680"
expect "object Bass track 2 bar 2 beat 1 tick 0 length 3840"
expect "object Bass track 4 bar 2 beat 1 tick 0 length 3840"
expect "object Strings track 3 bar 3 beat 1 tick 0 length 30720"
[[ $(grep -c '^object ' "$work/objects.txt") -eq 4 ]] || fail "the saved song holds other objects than the four"
echo "the saved song holds Piano at bar 3 and Bass at bar 2 on tracks 2 and 4"

# A click in the ruler's lower strip above bar 3: the position line goes
# there.
bar3=$((bar1 + 2 * bar))
xdo "$frame" mousemove "$bar3" $((t1 - 8)) click 1
await "the ruler click did not move the position line to bar 3 ($bar3)" \
  'x=$(line_x); (( x >= bar3 - 1 && x <= bar3 + 1 ))' ruler
echo "a click on the ruler at bar 3 moved the position line to $(line_x)"

# Catch on (the C switch at the top of the parameter column), then play:
# the line moves right across the objects, and once it comes near the
# right edge the window scrolls after it: the line jumps back left with
# the bar it is in, and the objects of bars 1 to 5 leave their places.
read -r client_left header < <(screen client "$work/now.ppm" $((l2 - 4)) $((t1 + 3)))
[[ -n "${client_left:-}" ]] || fail "the parameter column is not found"
cx=$((client_left + 15)) cy=$((header + 17))
off=$(screen colour "$work/now.ppm" "$cx" "$cy")
xdo "$frame" mousemove "$cx" "$cy" click 1
await "the C switch does not show on" '[[ $(screen colour "$work/now.ppm" "$cx" "$cy") != "$off" ]]'
xkey "$frame" KP_0
await "the position line did not move while playing" 'x=$(line_x); (( x > bar3 + bar / 2 ))' playing
moved=$(line_x)
furthest=$moved
deadline=$((SECONDS + 60))
while :; do
  look
  x=$(line_x)
  ((x >= 0 && x < furthest - 2 * bar)) && break
  ((x > furthest)) && furthest=$x
  ((SECONDS < deadline)) || fail "the window did not scroll after the playing song (the line went to $furthest)"
done
look scrolled
box_is "$t1" $((r1 + 2 * bar)) && fail "the line jumped back to $x but Piano stays where it was"
xkey "$frame" Return
grep -qE ' 90 3C [1-9A-F]' "$work/midi.txt" || fail "the MIDI file device got no note of Piano: $(head -5 "$work/midi.txt")"
echo "playing: the line moved $bar3 -> $moved -> $furthest, then the window scrolled after it (the line at $x), Piano sounded from bar 3"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$pid" || exit 1
exit 0
