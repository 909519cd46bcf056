#!/usr/bin/env bash
# Opens a MIDI file written by mido in the sequencer under a virtual X
# display (bare, or under openbox), opens the MIDI mixer and the transport
# window from the Window menu, drags the volume fader of the first strip
# (the file MIDI device's log must show controller 7 on that track's
# channel and port, falling with the fader), then presses Play in the
# transport window (the scale's notes come out half a second apart, the
# position display moves, the strips' meters move) and Stop, and switches Replace on and off (its
# light follows). Screenshots stay in $KESTROM_SHOTS when
# that is set. Exits 77 (skipped) when Xvfb, xdotool, ImageMagick's import
# or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

# 120 BPM: a C major scale in quarters on channel 1, a bass line on channel 2.
"$python" - "$work/scale.mid" <<'PY' || exit 1
import sys
from midi_song import run, write_song
write_song(sys.argv[1], [('Scale', run((60, 62, 64, 65, 67, 69, 71, 72), 480)),
                          ('Bass', run((36, 43), 960, channel=1))], signature=None)
PY

shot() {
  import -window root -depth 8 "$work/$1.ppm" 2>/dev/null || return 1
  [[ -n "${KESTROM_SHOTS:-}" ]] && { mkdir -p "$KESTROM_SHOTS"; convert "$work/$1.ppm" "$KESTROM_SHOTS/mixer-$mode-$1.png" 2>/dev/null; }
  return 0
}

# What a screenshot shows: the fader knobs (the red line across each knob:
# x of its centre and y), the lit Stop or Play button (its green bar: left,
# right, y) and a checksum of the bar position panel.
analyse() {
  "$python" - "$work/$1.ppm" "$xvfb_helpers" <<'PY'
import sys, zlib
sys.path.insert(0, sys.argv[2])
from xsession import Picture as Ppm
img = Ppm(sys.argv[1])
w, h, at = img.w, img.h, img.at
def runs(colour, length):
    found = []
    for y in range(h):
        x = 0
        while x < w:
            if at(x, y) == colour:
                x2 = x
                while x2 + 1 < w and at(x2 + 1, y) == colour: x2 += 1
                if x2 - x + 1 >= length: found.append((x, x2, y))
                x = x2 + 1
            else:
                x += 1
    return found
knobs = [r for r in runs((0xC0, 0x20, 0x20), 18) if r[1] - r[0] + 1 == 18]
for x1, x2, y in sorted(knobs, key=lambda r: r[0]): print('knob %d %d' % ((x1 + x2) // 2, y))
for x1, x2, y in runs((0x40, 0xC0, 0x40), 20): print('lit %d %d %d' % (x1, x2, y))
# The bar position panel: the first run of the panel colour at least 60 wide.
panel = runs((0x10, 0x20, 0x30), 60)
if panel:
    x1, x2, y = panel[0]
    crc = 0
    for yy in range(y, min(h, y + 12)):
        crc = zlib.crc32(bytes(at(x, yy)[1] for x in range(x1, x2 + 1)), crc)
    print('panel %d %d %d' % (x1, y, crc))
PY
}

watch_drawing  # the save question at the end is answered by its button
"$program" "$work/scale.mid" >"$work/log.txt" 2>&1 &
seq_pid=$!
fail() { echo "FAIL: $*"; kill "$seq_pid" 2>/dev/null; exit 1; }
window=$(find_window "Kestrom")
[[ -n "$window" ]] || { cat "$work/log.txt"; fail "no program window"; }
# The Window menu: MIDI Mixer, then Transport.
xkey "$window" alt+w
xkey "$window" m
xkey "$window" alt+w
xkey "$window" r
shot opened || fail "no screenshot"
analyse opened >"$work/opened.txt"
read -r _ kx ky < <(grep '^knob ' "$work/opened.txt" | head -1)
[[ -n "${kx:-}" ]] || { cat "$work/opened.txt"; fail "the mixer shows no volume fader"; }
read -r _ lx1 lx2 ly < <(grep '^lit ' "$work/opened.txt" | head -1)
[[ -n "${lx1:-}" ]] || { cat "$work/opened.txt"; fail "the transport window shows no lit Stop button"; }

# Drag the first strip's volume fader down by 20 pixels (20 values).
: >"$work/midi.txt"
xdo "$window" mousemove "$kx" "$ky" mousedown 1
for d in 5 10 15 20; do
  xdo "$window" mousemove "$kx" $((ky + d))
done
xdo "$window" mouseup 1
shot dragged || fail "no screenshot"
# Controller 7 on channel 1 (status B0) of port 0, the last value 20 below
# the first.
values=$(awk '$2 == 0 && $3 == "B0" && $4 == "07" {print $5}' "$work/midi.txt" | while read -r v; do echo $((16#$v)); done)
[[ -n "$values" ]] || { cat "$work/midi.txt"; fail "the fader sent no controller 7 on channel 1, port 0"; }
first=$(echo "$values" | head -1)
last=$(echo "$values" | tail -1)
(( first - last == 20 )) || { echo "$values"; fail "the volume went from $first to $last, expected 20 less"; }
grep -q ' B[1-9A-F] 07 ' "$work/midi.txt" && fail "the fader sent controller 7 on another channel"
read -r _ kx2 ky2 < <(analyse dragged | grep '^knob ' | head -1)
(( ky2 == ky + 20 )) || fail "the fader knob is at $ky2, expected $((ky + 20))"
echo "mixer: controller 7 on channel 1 port 0 went $first -> $last, the knob moved $ky -> $ky2"

# Play in the transport window: the button right of Stop.
bw=$((lx2 - lx1 + 1 + 7))
play_x=$(( (lx1 + lx2) / 2 + bw ))
play_y=$(( ly - 8 ))
: >"$work/midi.txt"
# The position panel's checksum in a new shot ("" when the shot caught a
# redraw), and the strips' meter pixels in it, noted.
n=0 crc="" counts=""
panel_shot() {
  n=$((n + 1))
  shot "playing$n" || return 1
  crc=$(analyse "playing$n" | awk '/^panel/ {print $4}')
  counts+="$(meters "playing$n") "
  [[ -n "$crc" ]]
}
# The strips' meters while the song plays: the pixels of their bars (the
# meter green, or the record colour on the record track's strip) rise with
# each note and fall again, so shots taken in a row differ.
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
# Shots while the song plays until the position display has moved on from
# the first one's and four notes of the scale have sounded.
notes() { awk '$2 == 0 && $3 == "90" && $5 != "00"' "$work/midi.txt" | grep -c .; }
# The meters seen so far differ and one of them shows a bar.
meters_moved() {
  "$python" - $counts <<'PY'
import sys
c = [int(v) for v in sys.argv[1:]]
sys.exit(0 if c and max(c) > 0 and len(set(c)) >= 2 else 1)
PY
}
moved_on() { panel_shot && [[ "$crc" != "$p1" ]] && (( $(notes) >= 4 )) && meters_moved; }
xdo "$window" mousemove "$play_x" "$play_y" click 1
wait_until 10 panel_shot || fail "the position display does not show while playing"
p1=$crc
wait_until 10 moved_on
p2=$crc
# Stop: the button left of Play.
xdo "$window" mousemove $((play_x - bw)) "$play_y" click 1
[[ -n "$p1" && "$p1" != "$p2" ]] || fail "the position display did not move while playing ($p1, $p2)"
meters_moved || fail "the strip meters did not move while playing (bar pixels: $counts)"
echo "mixer meters while playing: bar pixels $counts"
# The scale's notes (note-ons on channel 1) half a second apart.
times=$(awk '$2 == 0 && $3 == "90" && $5 != "00" {print $1}' "$work/midi.txt")
count=$(echo "$times" | grep -c .)
(( count >= 4 )) || { cat "$work/midi.txt"; fail "only $count notes of the scale were played"; }
"$python" - $times <<'PY' || fail "the notes were not played in time"
import sys
t = [int(v) for v in sys.argv[1:]]
gaps = sorted(b - a for a, b in zip(t, t[1:]))
median = gaps[len(gaps) // 2]
print('note gaps (ms):', gaps)
sys.exit(0 if 400 <= median <= 650 else 1)
PY
echo "transport: Play sent $count notes of the scale, the position display moved, Stop"

# Replace in the switch row (the button under Stop): its green bar lights;
# a second click puts it out again.
lit_under_stop() {
  shot "$1" || return
  analyse "$1" | awk -v x="$lx1" -v y="$ly" '$1 == "lit" && $2 == x && $4 > y + 8 && $4 < y + 32 {print $4; exit}'
}
[[ -z "$(analyse dragged | awk -v x="$lx1" -v y="$ly" '$1 == "lit" && $2 == x && $4 > y + 8 && $4 < y + 32')" ]] ||
  fail "Replace is lit before it was pressed"
xdo "$window" mousemove "$(( (lx1 + lx2) / 2 ))" "$(( ly + 12 ))" click 1
replace_y=$(lit_under_stop replace)
[[ -n "$replace_y" ]] || fail "Replace did not light when pressed"
xdo "$window" mousemove "$(( (lx1 + lx2) / 2 ))" "$(( ly + 12 ))" click 1
shot replace-off || fail "no screenshot"
[[ -z "$(analyse replace-off | awk -v x="$lx1" -v y="$ly" '$1 == "lit" && $2 == x && $4 > y + 8 && $4 < y + 32')" ]] ||
  fail "Replace stayed lit after the second press"
echo "transport: Replace lit when pressed (bar at $replace_y) and went out again"

# The transport window is a popup and keeps the keys: a click on the
# mixer's strip name gives them back to the frame; then File, Quit.
xdo "$window" mousemove "$kx" $((ky - 240)) click 1
xkey "$window" alt+f
xkey "$window" q
# The mixer's change is a change of the song: quitting asks to save it.
box=$(second_window "$window")
[[ -n "$box" ]] || fail "quitting after the fader move asked nothing"
click_control "$box" 101 || fail "the question has no Don't save button"
ends "$seq_pid" || exit 1
exit 0
