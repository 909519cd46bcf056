#!/usr/bin/env bash
# The hyper (drum) editor driven with the mouse on a virtual X display
# (bare, or under openbox). A MIDI file of one drum track written by mido
# opens; Windows > Open Hyper Edit (Control+5) shows its four notes as bars
# of the full lane height in the first lane of the GM drum kit. The Line
# button of the tool box is clicked; a press at the first bar's top and a
# click at the fourth bar a quarter of the lane height above the lane's
# bottom draw the line, and the bars show the velocities along it. With the
# pointer tool again, a rubber band dragged with Shift from between the
# second and third bar over the last two takes those two out of the
# selection. The song saved then holds those velocities and the first two
# notes selected, as the sequencer's own loader reads it
# (tests/tools/SongNotes.cpp).
# Every step waits for what it checks on the screen, with a deadline.
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
notes_tool="$3"
source "$(dirname "$0")/editor-session.sh"
editor_opening
export HOST_AUDIO=null HOST_MIDI=loopback

# 120 BPM, 4/4, 480 ticks a quarter: note 28 (the kit's first lane) on each
# beat of bar 1, an eighth long, at velocity 127.
"$python" - "$work/drums.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Drums', run((28,) * 4, 240, velocity=127, gap=240))])
PY

shots=hyper shown_files="$work/bars.txt"
# The bars (unselected blue, selected red) and the pressed tool button.
look() {
  grab || return 1
  "$python" "$tests/hyper-screen.py" rects "$work/now.ppm" 3060c0 >"$work/blue.txt"
  "$python" "$tests/hyper-screen.py" rects "$work/now.ppm" e03030 >"$work/bars.txt"
  "$python" "$tests/hyper-screen.py" rects "$work/now.ppm" 404080 >"$work/pressed.txt"
  keep_look "${1:-}"
}
# Four bars of one height in a file: "LEFT TOP RIGHT BOTTOM" each.
four_full() { [[ $(awk '$5 - $3 + 1 == 28' "$1" | wc -l) -eq 4 ]]; }
# A tool button's fill (the frame and the label cut it to 12 rows).
button_at() { awk -v l="$1" -v t="$2" '$2 == l && $3 == t && $5 - $3 + 1 == 12 {f = 1} END {exit !f}' "$work/pressed.txt"; }

start_on "$work/drums.mid"
arranged() { "$python" "$tests/arrange-screen.py" boxes "$work/now.ppm" | grep -q '^box '; }
await "the arrange window does not show the file's sequence" arranged
xkey "$frame" ctrl+5
await "the hyper editor does not show the file's four notes as full bars" 'four_full "$work/blue.txt"' opened
read -r -a b0 < <(awk '$5 - $3 + 1 == 28 {print $2, $3, $4, $5}' "$work/blue.txt" | sort -n | sed -n 1p)
read -r -a b3 < <(awk '$5 - $3 + 1 == 28 {print $2, $3, $4, $5}' "$work/blue.txt" | sort -n | sed -n 4p)
x0=$(((b0[0] + b0[2]) / 2)) x3=$(((b3[0] + b3[2]) / 2))
lane_bottom=$((b0[3] + 1))
echo "opened: bars from x $x0 to $x3, the lane's bottom at $lane_bottom"

# The pointer is pressed in the tool box; Line is the fourth button, right
# of the third below the pointer's (buttons 44 pixels apart, rows 16).
read -r _ pl pt _ _ < <(awk '$5 - $3 + 1 == 12 && $4 - $2 + 1 >= 30 && $4 - $2 + 1 <= 50' "$work/pressed.txt" | sed -n 1p)
[[ -n "${pl:-}" ]] || fail "the tool box shows no pressed button"
xdo "$frame" mousemove $((pl + 44 + 20)) $((pt + 16 + 5)) click 1
await "the Line button did not become the pressed tool" 'button_at $((pl + 44)) $((pt + 16)) && ! button_at $pl $pt' line
echo "tool: Line"

# The line: pressed and released at the first bar's top (velocity 127),
# clicked at the fourth bar 7 of the lane's 28 pixels above its bottom
# (7 * 127 / 28 = 31).
xdo "$frame" mousemove "$x0" $((lane_bottom - 28)) mousedown 1
xdo "$frame" mouseup 1
xdo "$frame" mousemove $(((x0 + x3) / 2)) $((lane_bottom - 18))
xdo "$frame" mousemove "$x3" $((lane_bottom - 7)) click 1
# 127, 95, 63 and 31 of 127: bars of 28, 20, 13 and 6 pixels, selected.
heights() { awk '{print $2, $5 - $3 + 1}' "$work/bars.txt" | sort -n | awk '{printf "%s ", $2}'; }
await "the line did not set the velocities along it" '[[ "$(heights)" == "28 20 13 6 " ]]' drawn
echo "drawn: bars of $(heights)pixels"

# The pointer again; Shift and a rubber band from between the second and
# third bar, over the lane, past the fourth: those two leave the selection.
xdo "$frame" mousemove $((pl + 20)) $((pt + 5)) click 1
await "the pointer did not become the pressed tool again" 'button_at $pl $pt' pointer
read -r -a b1 < <(awk '{print $2, $3, $4, $5}' "$work/bars.txt" | sort -n | sed -n 2p)
read -r -a b2 < <(awk '{print $2, $3, $4, $5}' "$work/bars.txt" | sort -n | sed -n 3p)
between=$(((b1[2] + b2[0]) / 2))
xdo "$frame" mousemove "$between" $((lane_bottom - 27)) keydown shift mousedown 1
xdo "$frame" mousemove $(((between + x3) / 2)) $((lane_bottom - 10))
xdo "$frame" mousemove $((x3 + 12)) $((lane_bottom - 1))
xdo "$frame" mouseup 1 keyup shift
two_red() { [[ $(wc -l <"$work/bars.txt") -eq 2 && $(wc -l <"$work/blue.txt") -ge 2 ]]; }
await "the rubber band did not take the last two bars out of the selection" \
  'two_red && [[ "$(heights)" == "28 20 " ]]' banded
echo "banded: the selected bars are $(heights)pixels high"

# The parameter column is taller than the window: its down arrow, clicked
# until the column stops scrolling, brings the sequence's parameter box in
# whole; a click on Loop's value there turns it on ("Off" becomes "On").
rect_of() { "$python" "$tests/hyper-screen.py" rects "$work/now.ppm" "$1"; }
arrow() { rect_of f0f0f0 | awk '$5 - $3 + 1 == 12 && $4 - $2 + 1 == 45' | sort -k2 -n | sed -n "$1p"; }
read -r _ cl at _ _ < <(arrow 1)
read -r _ al _ _ _ < <(arrow 2)
[[ -n "${al:-}" && -n "${cl:-}" ]] || fail "the parameter column shows no scroll arrows"
box_top() { rect_of 606880 | awk '$4 - $2 + 1 == 94 && $5 - $3 + 1 == 18 {print $3}' | head -1; }
last=-1
for _ in $(seq 1 40); do
  look
  now=$(box_top)
  [[ -n "$now" && "$now" == "$last" ]] && break
  last=${now:-$last}
  xdo "$frame" mousemove $((al + 20)) $((at + 5)) click 1
done
look scrolled
top=$(box_top)
[[ -n "$top" ]] || fail "the scrolled column shows no parameter box"
((top + 224 <= at)) || fail "the parameter box does not show whole above the arrows (top $top, arrows $at)"
loop_x=$((cl + 14)) loop_y=$((top + 20 + 25 + 9))
crop() { convert "$work/now.ppm" -crop 60x14+"$loop_x"+"$loop_y" +repage txt:- 2>/dev/null | md5sum; }
before=$(crop)
xdo "$frame" mousemove $((loop_x + 10)) $((loop_y + 7)) click 1
await "a click on Loop's value did not change it" '[[ "$(crop)" != "$before" ]]' looped
echo "the parameter box scrolled in at $top and its Loop switched"

# File > Save As.
song="$work/line.MSP"
editor_save_as line
read_notes() { "$notes_tool" "$song" >"$work/notes.txt" 2>"$work/notes-error.txt"; }
wait_until 10 read_notes || fail "the saved song does not read: $(cat "$work/notes-error.txt")"
cat "$work/notes.txt"
expect() { grep -qx "$1" "$work/notes.txt" || fail "the saved song lacks \"$1\""; }
expect "note Drums tick 0 pitch 28 velocity 127 length 480"
expect "note Drums tick 960 pitch 28 velocity 95 length 480"
expect "note Drums tick 1920 pitch 28 velocity 63 length 480"
expect "note Drums tick 2880 pitch 28 velocity 31 length 480"
[[ $(grep -c '^note ' "$work/notes.txt") -eq 4 ]] || fail "the saved song holds other notes than the four"
expect "selected Drums tick 0 pitch 28"
expect "selected Drums tick 960 pitch 28"
[[ $(grep -c '^selected ' "$work/notes.txt") -eq 2 ]] || fail "the saved song holds other notes selected than the first two"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$pid" || exit 1
exit 0
