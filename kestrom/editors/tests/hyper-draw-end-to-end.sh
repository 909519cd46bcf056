#!/usr/bin/env bash
# A velocity lane of Hyper Draw in the arrange window, driven with the mouse
# on a virtual X display (bare, or under openbox). A MIDI file of six
# quarter notes at velocity 80 written by mido is read by the sequencer's
# own loader and its sequence given the velocity lane
# (tests/tools/SongHyperDraw.cpp). The song opens; the zoom tool of the
# arrange's tool box drags a band over the object, so that its row shows the
# lane with a point for each note. Three velocity lines follow: a plain one
# over the last five notes (their velocities along it), a click on the
# fourth point (only it selected) and a line ended with Shift held
# ("Selected": only that note), a line ended with the right button
# ("Scale": the velocities scaled by it). The song saved with File > Save As
# holds the velocities each line gave, as the sequencer's loader reads it
# (tests/tools/SongNotes.cpp). Every step waits for what it checks, with a
# deadline. Screenshots stay in $KESTROM_SHOTS when that is set. Exits 77
# (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
lane_tool="$3"
notes_tool="$4"
source "$(dirname "$0")/editor-session.sh"
editor_opening
export HOST_AUDIO=null HOST_MIDI=loopback

"$python" - "$work/six.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Keys', run((60,) * 6, 240, velocity=80, gap=240))])
PY
"$lane_tool" "$work/six.mid" "$work/six.MSP" 133 >"$work/lane.txt" 2>&1 || { cat "$work/lane.txt"; echo "FAIL ($mode): no song with a lane"; exit 1; }

shots=hyper-draw shown_files="$work/points.txt"
arrange() { "$python" "$tests/arrange-screen.py" "$@"; }
rects() { "$python" "$tests/hyper-screen.py" rects "$work/now.ppm" "$1"; }
# The lane's background and its points (4 x 4 squares), plain or inverted
# (a selected object is drawn inverted): "rect LEFT TOP RIGHT BOTTOM".
look() {
  grab || return 1
  arrange boxes "$work/now.ppm" >"$work/boxes.txt"
  { rects f8f8f0; rects 07070f; } | awk '$4 - $2 > 200 && $5 - $3 > 20' >"$work/lane-rect.txt"
  { rects 000080; rects ffff7f; rects e02020; rects 1fdfdf; } |
    awk '$4 - $2 == 3 && $5 - $3 == 3 {print $2 + 2, $3 + 2}' | sort -n >"$work/points.txt"
  keep_look "${1:-}"
}
points() { wc -l <"$work/points.txt"; }
point() { sed -n "$1p" "$work/points.txt"; }

start_on "$work/six.MSP"
await "the arrange window does not show the file's sequence" 'grep -q "^box " "$work/boxes.txt"' opened
read -r l t r b _ < <(grep '^box ' "$work/boxes.txt" | sed -n 1p | cut -d' ' -f2-)
read -r client_left header < <(arrange client "$work/now.ppm" $((l - 4)) $((t + 3)))
[[ -n "${client_left:-}" ]] || fail "the parameter column is not found"
# The tool box: 16-pixel cells a 17-pixel step, five to a row, below the
# three rows of switches; the zoom tool is the eighth, the pointer the first.
tools_y=$((header + 4 + 81 + 2))
xdo "$frame" mousemove $((client_left + 4 + 2 * 17 + 8)) $((tools_y + 17 + 8)) click 1
# The band over the object's row, from just before its start: the row
# grows to fill the window.
xdo "$frame" mousemove $((l - 16)) $((t + 1)) mousedown 1
for i in 1 2 3 4; do xdo "$frame" mousemove $((l - 16 + (r - l + 14) * i / 4)) $((t + 1 + (b - t - 2) * i / 4)); done
xdo "$frame" mouseup 1
xdo "$frame" mousemove $((client_left + 4 + 8)) $((tools_y + 8)) click 1
# The first note's point lies on the object's left edge, under its frame:
# the other five show.
await "the zoomed row shows no lane with the notes' points" '[[ -s "$work/lane-rect.txt" && $(points) -eq 5 ]]' lane
# The lines of the points cut the background: the lane is their union.
read -r lx1 ly1 lx2 ly2 < <(awk 'NR == 1 {l = $2; t = $3; r = $4; b = $5}
  {if ($2 < l) l = $2; if ($3 < t) t = $3; if ($4 > r) r = $4; if ($5 > b) b = $5}
  END {print l, t, r, b}' "$work/lane-rect.txt")
lane_top=$((ly1 - 1)) lane_h=$((ly2 - ly1 + 2))
span=$((lane_h - 6))
y_of() { echo $((lane_top + 3 + span - $1 * span / 127)); }
value_at() { local v=$(((lane_top + 3 + span - $1) * 127 / span)); ((v < 0)) && v=0; ((v > 127)) && v=127; echo "$v"; }
read -r x1 y0 < <(point 1)
read -r x2 _ < <(point 2)
read -r x5 _ < <(point 5)
x0=$((x1 - (x2 - x1)))
((y0 == $(y_of 80) || y0 == $(y_of 80) + 1 || y0 == $(y_of 80) - 1)) || fail "the points do not show velocity 80 (y $y0)"
echo "lane: $lx1 $ly1 $lx2 $ly2, points from x $x0 to $x5"
xa=$(((x0 + x1) / 2)) xb=$((x5 + 8))
((xb < lx2 - 12)) || fail "the lane ends too close after the last note"
xs=("$x0")
for i in 1 2 3 4 5; do read -r x _ < <(point "$i"); xs+=("$x"); done

# Velocities the script expects, note by note ("v0 v1 ... v5").
declare -a vel=(80 80 80 80 80 80)
# line FROM_VALUE TO_VALUE SCALE SELECTED_INDEX (-1: all)
line_values() {
  local va vb
  va=$(value_at "$(y_of "$1")") vb=$(value_at "$(y_of "$2")")
  for i in 1 2 3 4 5; do
    [[ "$4" -ge 0 && "$4" -ne "$i" ]] && continue
    local v=$((va + (vb - va) * (xs[i] - xa) / (xb - xa)))
    [[ "$3" == 1 ]] && v=$((vel[i] * v / va))
    ((v < 1)) && v=1
    ((v > 127)) && v=127
    vel[i]=$v
  done
}
# Draws a line from (xa, FROM) to (xb, TO): pressed and released at the
# start, the end followed, clicked with the keys or button given.
# Each step is taken in by the program before the next is sent, and the press
# moves 4 pixels (more than the 2 of a click) while it is down: the program
# sees a hold however late it reads the press, without a fixed wait.
draw_line() {
  xdo "$frame" mousemove "$xa" "$(y_of "$1")" mousedown 1
  settle "$frame"
  xdo "$frame" mousemove $((xa + 4)) "$(y_of "$1")"
  settle "$frame"
  xdo "$frame" mousemove "$xa" "$(y_of "$1")"
  settle "$frame"
  xdo "$frame" mouseup 1
  settle "$frame"
  xdo "$frame" mousemove $(((xa + xb) / 2)) "$(y_of $((($1 + $2) / 2)))"
  settle "$frame"
  case "$3" in
    plain) xdo "$frame" mousemove "$xb" "$(y_of "$2")" click 1 ;;
    shift) xdo "$frame" mousemove "$xb" "$(y_of "$2")" keydown shift click 1 keyup shift ;;
    right) xdo "$frame" mousemove "$xb" "$(y_of "$2")" click 3 ;;
  esac
}
# Whether the points show the velocities expected (within 3).
# The values shown are kept in `seen` for the failure message.
shows_velocities() {
  seen="$(points) points:"
  [[ $(points) -eq 5 ]] || return 1
  local ok=0 i y v
  for i in 1 2 3 4 5; do
    read -r _ y < <(point "$i")
    v=$(value_at "$y")
    seen+=" $v"
    ((v - vel[i] <= 3 && vel[i] - v <= 3)) || ok=1
  done
  return "$ok"
}

draw_line 100 40 plain
line_values 100 40 0 -1
await "the plain line did not set the velocities along it (${vel[*]})" shows_velocities plain
echo "plain line: ${vel[*]}"

# Only the fourth note selected, then a line ended with Shift: "Selected".
read -r x3 y3 < <(point 3)
xdo "$frame" mousemove "$x3" "$y3" click 1
settle "$frame"
draw_line 30 110 shift
line_values 30 110 0 3
await "the Selected line changed other notes than the selected one (${vel[*]})" shows_velocities selected
echo "selected line: ${vel[*]}"

# A line ended with the right button: "Scale".
draw_line 100 50 right
line_values 100 50 1 -1
await "the Scale line did not scale the velocities (${vel[*]})" shows_velocities scaled
echo "scaled line: ${vel[*]}"

# File > Save As.
song="$work/lines.MSP"
editor_save_as lines
read_notes() { "$notes_tool" "$song" >"$work/notes.txt" 2>"$work/notes-error.txt"; }
wait_until 10 read_notes || fail "the saved song does not read: $(cat "$work/notes-error.txt")"
cat "$work/notes.txt"
[[ $(grep -c '^note ' "$work/notes.txt") -eq 6 ]] || fail "the saved song holds other notes than the six"
i=0
while read -r _ _ _ tick _ pitch _ velocity _ _; do
  ((tick == i * 960 && pitch == 60)) || fail "note $i is at tick $tick, pitch $pitch"
  ((velocity - vel[i] <= 3 && vel[i] - velocity <= 3)) || fail "note $i has velocity $velocity, not ${vel[i]}"
  i=$((i + 1))
done < <(grep '^note ' "$work/notes.txt" | sort -t' ' -k4 -n)
echo "the saved song holds the velocities of the three lines"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
ends "$pid" || exit 1
exit 0
