#!/usr/bin/env bash
# Opens a MIDI file written by mido in the sequencer under a virtual X
# display (bare, or under openbox) and looks at the screen: the arrange
# window shows the file's tracks as rows and their sequences as boxes, the
# song position line moves while the song plays, a click on a sequence
# selects it (its box takes the selection colour), and the position line
# dragged with the mouse stays where it was let go, and a track dragged by
# its number moves with its sequence, and the list's handle widens the list
# and makes its rows taller; the insert tool launches a new sequence, and
# the parameter box's chooser transposes the scale; played from the start,
# the song goes on to the bass line after the scale. Screenshots stay in
# $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick's import or mido is
# missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM, 4/4: a C major scale in quarters on track 1, a bass line on
# track 2 that starts at bar 3.
"$python" - "$work/scale.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
tempo.append(mido.MetaMessage('time_signature', numerator=4, denominator=4, time=0))
scale = mido.MidiTrack()
scale.append(mido.MetaMessage('track_name', name='Scale', time=0))
for note in (60, 62, 64, 65, 67, 69, 71, 72):
    scale.append(mido.Message('note_on', channel=0, note=note, velocity=90, time=0))
    scale.append(mido.Message('note_off', channel=0, note=note, velocity=0, time=480))
bass = mido.MidiTrack()
bass.append(mido.MetaMessage('track_name', name='Bass', time=0))
first = True
for note in (36, 43, 36, 43):
    bass.append(mido.Message('note_on', channel=1, note=note, velocity=90, time=3840 if first else 0))
    bass.append(mido.Message('note_off', channel=1, note=note, velocity=0, time=960))
    first = False
mid.tracks += [tempo, scale, bass]
mid.save(sys.argv[1])
PY

shot() {
  import -window root -depth 8 "$work/$1.ppm" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; convert "$work/$1.ppm" "$KESTROM_SHOTS/$mode-$1.png" 2>/dev/null; }
  return 0
}

# What a screenshot shows: the boxes of the sequence colours (left top right
# bottom and whether selected) and the x of the position line.
analyse() {
  "$python" - "$work/$1.ppm" "$xvfb_helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from xsession import Picture as Ppm
img = Ppm(sys.argv[1])
w, h, at = img.w, img.h, img.at
box, chosen, line = (0x50, 0x90, 0xD0), (0x10, 0x30, 0x70), (0xE0, 0x10, 0x10)
seen = set()
boxes = []
for y in range(0, h, 2):
    for x in range(0, w, 2):
        c = at(x, y)
        if c not in (box, chosen) or (x, y) in seen: continue
        # The run of box pixels to the right and down from here.
        x2 = x
        while x2 + 1 < w and at(x2 + 1, y) == c: x2 += 1
        # Down the columns of the run: the box's name may cover the first
        # columns (when the position line hides its left edge).
        def down(xx):
            yy = y
            while yy + 1 < h and at(xx, yy + 1) == c: yy += 1
            return yy
        y2 = max(down(xx) for xx in range(x, min(x2, x + 60) + 1))
        if x2 - x >= 6 and y2 - y >= 8:
            boxes.append((x, y, x2, y2, c == chosen))
            for yy in range(y, y2 + 1):
                for xx in range(x, x2 + 1): seen.add((xx, yy))
lines = [x for x in range(w) if sum(at(x, y) == line for y in range(0, h, 4)) > 20]
# The list handle: a 6 x 6 square of its grey.
handle = (0x50, 0x50, 0x50)
for y in range(h - 6):
    row = [x for x in range(w - 6) if at(x, y) == handle and at(x + 5, y) == handle and at(x, y + 5) == handle
           and at(x - 1, y) != handle and at(x, y - 1) != handle]
    if row:
        print('handle %d %d' % (row[0], y))
        break
print('boxes', len(boxes))
for b in boxes: print('box %d %d %d %d %d' % b)
print('line', lines[0] if lines else -1)
PY
}

watch_drawing  # the save question at the end is answered by its button
"$program" "$work/scale.mid" >"$work/log.txt" 2>&1 &
seq_pid=$!
window=$(find_window "Kestrom")
[[ -n "$window" ]] || { echo "FAIL: no program window"; cat "$work/log.txt"; kill "$seq_pid"; exit 1; }
# The song's two sequences drawn (a program started cold takes a while).
two_boxes() {
  shot opened || return 1
  analyse opened >"$work/opened.txt"
  [[ $(awk '/^boxes/ {print $2}' "$work/opened.txt") -ge 2 ]]
}
wait_until 20 two_boxes
cat "$work/opened.txt"
fail() { echo "FAIL: $*"; kill "$seq_pid" 2>/dev/null; exit 1; }
boxes=$(awk '/^boxes/ {print $2}' "$work/opened.txt")
[[ "$boxes" -ge 2 ]] || fail "the arrange window shows $boxes sequence boxes, expected 2"
# Two rows, and the bass box starts two bars (at least 60 pixels) right of the scale.
read -r _ l1 t1 r1 b1 s1 < <(grep '^box ' "$work/opened.txt" | sort -k3n | sed -n 1p)
read -r _ l2 t2 r2 b2 s2 < <(grep '^box ' "$work/opened.txt" | sort -k3n | sed -n 2p)
(( t2 > b1 )) || fail "the two sequences are not on two rows"
(( l2 - l1 >= 60 )) || fail "the bass sequence does not start at a later bar ($l1, $l2)"
line0=$(awk '/^line/ {print $2}' "$work/opened.txt")
(( line0 >= 0 )) || fail "no song position line"

# The x of the position line on the screen once the program has handled
# what came before (-1 when none shows).
line_now() {
  settle "$window" >&2
  shot "$1" || { echo -1; return; }
  analyse "$1" | awk '/^line/ {print $2}'
}

# The track meters while the scale plays: the pixels of their bars (the
# meter green, or the record colour on the record track) rise with each
# note and fall again, so the shots taken in a row show different bars.
meters() {
  "$python" - "$work/$1.ppm" "$xvfb_helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from xsession import Picture as Ppm
img = Ppm(sys.argv[1])
colours = {(0x30, 0xE0, 0x30), (0xF0, 0x30, 0x30)}
print(sum(1 for c in img.pixels() if c in colours))
PY
}
# Play: the position line moves right, past where it stood and on again,
# looked at in shots taken while the song plays (a shot taken while the
# display presents a redraw may miss the line: it counts as -1); each
# shot's meter pixels are noted.
n=0 x=-1 counts=""
play_shot() {
  n=$((n + 1))
  shot "meter$n" || return 1
  x=$(analyse "meter$n" | awk '/^line/ {print $2}')
  counts+="$(meters "meter$n") "
}
line_beyond() { play_shot && (( x > $1 )); }
xkey "$window" KP_0
wait_until 10 line_beyond "$line0" || fail "the position line did not move while playing ($line0, $x)"
line1=$x
wait_until 10 line_beyond "$line1" || fail "the position line stopped while playing ($line1, $x)"
line2=$x
xkey "$window" Return
"$python" - $counts <<'PY' || fail "the track meters did not move while playing (bar pixels: $counts)"
import sys
c = [int(v) for v in sys.argv[1:]]
sys.exit(0 if max(c) > 0 and len(set(c)) >= 2 else 1)
PY
echo "track meters while playing: bar pixels $counts"

# A click on the bass sequence selects it (away from where the song
# position line stopped: a press on the line drags it).
at=$(line_now stopped-before-click)
click_x=$(( (l2 + r2) / 2 ))
(( at >= 0 && click_x - at < 8 && at - click_x < 8 )) && click_x=$(( at < click_x ? r2 - 6 : l2 + 6 ))
xdo "$window" mousemove "$click_x" $(( (t2 + b2) / 2 )) click 1
shot clicked || fail "no screenshot"
analyse clicked >"$work/clicked.txt"
# The boxes by their rows (the position line may cover a box's left edge).
selected() { awk -v top="$1" '$1 == "box" && $3 == top {print $6; exit}' "$work/clicked.txt"; }
[[ "$(selected "$t2")" == 1 ]] || { cat "$work/clicked.txt"; fail "the clicked sequence is not selected"; }
[[ "$(selected "$t1")" == 0 ]] || { cat "$work/clicked.txt"; fail "the other sequence stays selected"; }

# The position line dragged with the mouse: pressed on the line below the
# rows, let go 120 pixels to the right, the line stands there. (A stop that
# reached the program twice goes to the song start, left of bar 1: two bars
# forward bring the line back into the lanes.)
stopped=$(line_now stopped)
if (( stopped < 0 )); then
  xkey "$window" ctrl+Right
  xkey "$window" ctrl+Right
  stopped=$(line_now stopped2)
fi
(( stopped >= 0 )) || fail "no song position line after stopping"
drag_y=$(( b2 + 40 ))
target=$(( stopped + 120 ))
xdo "$window" mousemove "$(( stopped + 1 ))" "$drag_y" mousedown 1
for step in 30 60 90 120; do xdo "$window" mousemove "$(( stopped + 1 + step ))" "$drag_y"; done
xdo "$window" mousemove "$(( target ))" "$drag_y" mouseup 1
dragged=$(line_now dragged)
(( dragged >= target - 3 && dragged <= target + 3 )) || fail "the dragged position line is at $dragged, expected $target"

# Track 2 (the bass) dragged by its number onto track 4: the track goes in
# before track 4 and the gap closes, so the bass sequence is one row down.
row_h=$(( t2 - t1 ))
number_x=$(( l1 - 180 + 8 ))
xdo "$window" mousemove "$number_x" "$(( (t2 + b2) / 2 ))" mousedown 1
for d in 10 20 30 $(( 2 * row_h )); do xdo "$window" mousemove "$number_x" "$(( (t2 + b2) / 2 + d ))"; done
shot track-drag || fail "no screenshot"
xdo "$window" mouseup 1
shot track-moved || fail "no screenshot"
analyse track-moved >"$work/moved.txt"
moved_top=$(awk -v l="$l2" '$1 == "box" && $2 >= l - 2 && $2 <= l + 2 {print $3; exit}' "$work/moved.txt")
[[ -n "$moved_top" ]] || { cat "$work/moved.txt"; fail "the bass sequence is gone after the track move"; }
(( moved_top >= t2 + row_h - 3 && moved_top <= t2 + row_h + 3 )) ||
  { cat "$work/moved.txt"; fail "the bass sequence is at $moved_top after the move, expected $(( t2 + row_h ))"; }

# The handle at the bottom right of the track list: 40 pixels right widens
# the list (the lanes start 40 pixels later), 60 pixels down makes the rows
# taller (the moved bass sequence lies lower).
read -r _ hx hy < <(grep '^handle ' "$work/moved.txt")
[[ -n "${hx:-}" ]] || { cat "$work/moved.txt"; fail "the track list shows no handle"; }
xdo "$window" mousemove "$(( hx + 3 ))" "$(( hy + 3 ))" mousedown 1
for d in 10 20 30 40; do xdo "$window" mousemove "$(( hx + 3 + d ))" "$(( hy + 3 + d * 3 / 2 ))"; done
xdo "$window" mouseup 1
shot resized || fail "no screenshot"
analyse resized >"$work/resized.txt"
read -r _ nl1 nt1 _ _ _ < <(grep '^box ' "$work/resized.txt" | sort -k3n | sed -n 1p)
read -r _ nl2 nt2 _ _ _ < <(grep '^box ' "$work/resized.txt" | sort -k3n | sed -n 2p)
(( nl1 >= l1 + 37 && nl1 <= l1 + 43 )) || { cat "$work/resized.txt"; fail "the lanes start at $nl1 after widening the list, expected $(( l1 + 40 ))"; }
(( nt2 - nt1 > moved_top - t1 )) || { cat "$work/resized.txt"; fail "the rows did not grow ($(( moved_top - t1 )) -> $(( nt2 - nt1 )))"; }
echo "arrange window: $boxes sequences on their rows, the position line moved $line0 -> $line1 -> $line2, a click selected, the line dragged $stopped -> $dragged, track 2 moved before track 4, the list widened and its rows grew"

# The window's client corner: the parameter box (160 pixels) and the track
# list (180 before it was widened) lie left of bar 1, the ruler (20) above
# the first row.
cx=$(( l1 - 340 )); cy=$(( t1 - 21 ))
nboxes=$(awk '/^boxes/ {print $2}' "$work/resized.txt")
# The insert tool (the second button above the list) launches a new
# sequence with a click on the emptied track 2, at bar 6: one box more, the
# only one selected.
row_h2=$(( (nt2 - nt1) / 2 ))
xdo "$window" mousemove "$(( cx + 160 + 75 ))" "$(( cy + 10 ))" click 1
xdo "$window" mousemove "$(( nl1 + 5 * 40 + 10 ))" "$(( nt1 + row_h2 + row_h2 / 2 ))" click 1
shot inserted || fail "no screenshot"
analyse inserted >"$work/inserted.txt"
[[ $(awk '/^boxes/ {print $2}' "$work/inserted.txt") -eq $(( nboxes + 1 )) ]] ||
  { cat "$work/inserted.txt"; fail "the insert tool added no sequence"; }
read -r _ il it _ _ isel < <(awk '$1 == "box" && $6 == 1' "$work/inserted.txt" | head -1)
[[ -n "${il:-}" ]] || { cat "$work/inserted.txt"; fail "the new sequence is not selected"; }
(( il >= nl1 + 5 * 40 - 3 && il <= nl1 + 5 * 40 + 3 && it > nt1 + 3 && it < nt2 - 3 )) ||
  { cat "$work/inserted.txt"; fail "the new sequence is at $il $it, expected bar 6 of track 2"; }

# Back to the pointer, the scale sequence selected alone; the parameter
# box's Transpose row opens the chooser of octave steps, +12 is chosen (the
# fourth item of its first column), and the scale plays an octave higher.
xdo "$window" mousemove "$(( cx + 160 + 10 ))" "$(( cy + 10 ))" click 1
xdo "$window" mousemove "$(( nl1 + 20 ))" "$(( nt1 + 5 ))" click 1
mx=$(( cx + 78 )); my=$(( cy + 20 + 2 * 16 + 8 ))
xdo "$window" mousemove "$mx" "$my" click 1
shot chooser || fail "no screenshot"
xdo "$window" mousemove "$(( mx + 8 ))" "$(( my + 56 ))" click 1
shot transposed || fail "no screenshot"
# Played from the song start (a stop while stopped goes there); only what the
# log gets from now on counts.
xkey "$window" Return
xkey "$window" Return
before=$(wc -l <"$work/midi.txt")
played() { tail -n +"$(( before + 1 ))" "$work/midi.txt"; }
# The first N notes have sounded; the bass line's second key has.
notes_on() { [[ $(played | grep -cE " 90 [0-9A-F]{2} [1-9A-F]") -ge $1 ]]; }
bass_played() { played | grep -qE ' 91 2B [1-9A-F]'; }
xkey "$window" KP_0
wait_until 10 notes_on 3
xkey "$window" Return
played | grep -qE ' 90 48 [1-9A-F]' || { played | grep ' 90 ' | head; fail "the transposed scale did not start on note 72"; }
if played | grep -qE ' 90 3C [1-9A-F]'; then fail "the scale still plays note 60 after +12"; fi

# Typed: a double click on the Transpose value opens its entry, "-7" is
# typed, Down takes the entry to Velocity where "+10" is typed, Return
# enters it; the scale then starts a fifth lower than written, 10 louder.
xdo "$window" mousemove "$(( cx + 92 ))" "$my" click --repeat 2 --delay 80 1
xdo "$window" type --delay 60 -- "-7"
xdo "$window" key Down
xdo "$window" type --delay 60 -- "+10"
shot typed || fail "no screenshot"
xdo "$window" key Return
xkey "$window" Return
xkey "$window" Return
before=$(wc -l <"$work/midi.txt")
xkey "$window" KP_0
wait_until 10 notes_on 3
xkey "$window" Return
played | grep -qE ' 90 35 64' || { played | grep ' 90 ' | head; fail "the typed entries did not give note 53 at velocity 100"; }
echo "the insert tool launched a sequence at bar 6 of track 2; Transpose +12 from the chooser moved the scale up an octave; -7 and +10 typed into Transpose and Velocity"

# The bass line begins at bar 3, where the scale has ended: played from the
# song start, the song goes on past the scale and the bass notes (channel 2,
# keys 36 and 43) sound.
xkey "$window" Return
xkey "$window" Return
before=$(wc -l <"$work/midi.txt")
xkey "$window" KP_0
wait_until 20 bass_played
xkey "$window" Return
played | grep -qE ' 91 24 [1-9A-F]' && played | grep -qE ' 91 2B [1-9A-F]' ||
  { played | grep -E ' 9[01] ' | tail -5; fail "the bass line of bars 3 and 4 did not play"; }
echo "the song played on past the scale: the bass line of bar 3 sounded"

# The song was edited (a track moved): quitting asks to save it first, and
# the test keeps the file as it was.
xkey "$window" alt+F4
box=$(second_window "$window")
[[ -n "$box" ]] || fail "quitting after the track move asked nothing"
click_control "$box" 101 || fail "the question has no Don't save button"
ends "$seq_pid" || exit 1
exit 0
