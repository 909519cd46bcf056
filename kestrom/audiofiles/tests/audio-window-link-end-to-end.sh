#!/usr/bin/env bash
# The audio window's Link button and its region-drag tool on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager. Eight short WAVs made by sox are dropped on track 1 at bar 1 one
# after another, the first seven deleted again, the last one dropped at bar
# 7 and kept; the audio window (Ctrl+6) lists the eight files with their
# region rows, the last ones below the window's end. Without Link a click on
# the region at bar 6 in the arrange leaves the window's list as it was;
# with the window's Link button on, the same click selects the region's row
# and scrolls it into view (seen when Windows > Next Window brings the window
# to the front again). Then the region row is pressed in its picture and dragged onto
# track 1 at bar 8: with the pointer tool nothing is placed there; with the
# header's Drag tool chosen (its button drawn on) the region's outline and
# "Insert Region" in the status line follow the mouse while the button is
# held, and the region lands there at the release, no outline left.
# View > Object Colors... then colours the selected region's row.
# Usage: audio-window-link-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-audio-window-link
source "$(dirname "$0")/audio-song-opening.sh"


# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

make_bars_song
names=(a1 a2 a3 a4 a5 a6 a7 a8)
for n in "${names[@]}"; do
  sox -n -r 44100 -b 16 -c 1 "$work/$n.wav" synth 3 sine 440 gain -12 || exit 1
done

export HOST_AUDIO_OUT="$work/out.wav"
open_bars_song 8
for n in "${names[@]:0:7}"; do
  "$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/$n.wav" || fail "the arrange window did not take the drop of $n.wav"
  await "no region of $n.wav on track 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' "dropped-$n"
  xkey "$frame" Delete
  await "the region of $n.wav was not deleted" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") > 50 ))'
done
# Bars 6 and 8 (right of the audio window to come; from the two bars
# between tracks 2 and 3, so that no rounding adds up).
at6=$((l2 + 5 * (l3 - l2) / 2)) at8=$((l2 + 7 * (l3 - l2) / 2))
"$dropper" "$frame" $((at6 + 4 - fx)) $((ry - fy)) "$work/a8.wav" || fail "the arrange window did not take the drop of a8.wav"
await "no region of a8.wav on track 1 at bar 6" '(( $(background_share $((at6 + 4)) $((at6 + bar - 4)) "$ry") < 20 ))' dropped-a8
# Bar 8, where the region row is dragged to, is empty.
bar8_empty() { (( $(background_share $((at8 + 4)) $((at8 + bar / 2)) "$ry") > 50 )); }
bar8_empty || fail "track 1 is not empty at bar 8"

xkey "$frame" ctrl+6
listed() {
  read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0) || return 1
  [[ "$(audio_window_rows "$nx" "$ny")" == "F R F R"* ]]
}
await "the audio window does not list the files: $(audio_window_rows "${nx:-0}" "${ny:-0}" 2>/dev/null)" listed audio-window
first=$(audio_window_rows "$nx" "$ny")
echo "the list at $nx $ny: $first"
[[ "$first" != *"R*"* ]] || fail "a region row is selected before any click: $first"
read -r top left buttons < <(audio_window_header "$nx" "$ny")
echo "the header at $left $top: $buttons"
read -r ptr ptr_on drag drag_on link link_on _ <<<"$buttons"
[[ "$ptr_on $drag_on $link_on" == "on off off" ]] || fail "the header's buttons are not Ptr (on), Drag, Link: $buttons"

# A click on the region at bar 6 in the arrange, brought to the front;
# Windows > Next Window then brings the audio window back (again while the
# keys typed during the click's tracking were dropped).
click_region_in_arrange() {
  # (The first click brings the arrange to the front.)
  xdo "$frame" mousemove $((at6 + bar / 2)) $((ry + 2)) click 1
  await "the arrange did not come to the front" '[[ "$(audio_window_rows "$nx" "$ny")" != "$first" ]]'
  xdo "$frame" mousemove $((at6 + bar / 2)) $((ry + 2)) click 1
}
# CONDITION on the window's rows, choosing Windows > Next Window while the
# window is not in front.
raised_and() {
  eval "$1" && return 0
  [[ "$(audio_window_rows "$nx" "$ny")" == "F R"* ]] || { xkey "$frame" alt+w && xkey "$frame" n; }
  return 1
}
# Without Link the window shows its list as it was.
click_region_in_arrange
await "without Link the list changed after a click in the arrange: $(audio_window_rows "$nx" "$ny")" \
  'raised_and '"'"'[[ "$(audio_window_rows "$nx" "$ny")" == "$first" ]]'"'" unlinked
# Link on (its button drawn on), the same click: the region's row comes into
# view, selected.
xdo "$frame" mousemove "$link" $((top + 12)) click 1
await "the Link button is not drawn on" '[[ "$(audio_window_header "$nx" "$ny" | awk "{print \$8}")" == on ]]' link-on
click_region_in_arrange
await "with Link the clicked region's row is not selected in view: $(audio_window_rows "$nx" "$ny")" \
  'raised_and '"'"'[[ "$(audio_window_rows "$nx" "$ny")" == *"F R*" ]]'"'" linked
echo "with Link: $(audio_window_rows "$nx" "$ny")"
read -r gy < <(audio_window_rows "$nx" "$ny" selected) || fail "no selected region row"

# The row's picture pressed at its middle and dragged onto track 1 at bar 8.
px=$(((left + 161 + link) / 2)) py=$((gy + 4))
drag_to_bar8() {
  xdo "$frame" mousemove "$px" "$py" mousedown 1
  xdo "$frame" mousemove $((px - 60)) $((py + 30))
  xdo "$frame" mousemove $((at8 + bar / 4 - 20)) $((ry + 5))
  xdo "$frame" mousemove $((at8 + bar / 4)) "$ry" mouseup 1
}
# The pointer: the press is in the region's body (a whole-file region that
# cannot move); nothing is placed.
drag_to_bar8
look pointer-drag
# (The drag has ended when the window takes a click again: the Drag button.)
xdo "$frame" mousemove "$drag" $((top + 12)) click 1
await "the Drag tool's button is not drawn on" '[[ "$(audio_window_header "$nx" "$ny" | awk "{print \$4, \$6}")" == "off on" ]]' drag-tool
bar8_empty || fail "the pointer's drag placed a region at bar 8"
# The Drag tool's drag, held: the region's outline (its frame and name
# inverted) stands on the track row under the mouse from bar 8 and the
# status line shows "Insert Region" and the position; moved a row down the
# outline goes with it and leaves track 1 as it was; back on track 1 the
# release places the region and leaves no outline on track 2.
cp "$work/now.ppm" "$work/before-drag.ppm"
# Of the pixels of track row ROW (1, 2) from bar 8 for half a bar, SHRINK
# rows off its top and bottom: how many show the inverse of their colour
# before the drag, and how many changed.
outline_share() {
  "$python" - "$work/before-drag.ppm" "$work/now.ppm" "$at8" $((at8 + bar / 2)) \
    $((ry - row / 2 + ($1 - 1) * row + ${2:-0})) $((ry + row / 2 + ($1 - 1) * row - ${2:-0})) "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from ppm import Ppm
was, now = Ppm(sys.argv[1]), Ppm(sys.argv[2])
x1, x2, y1, y2 = (int(v) for v in sys.argv[3:7])
inverted = changed = 0
for y in range(y1, y2):
    for x in range(x1, x2):
        a, b = was.at(x, y), now.at(x, y)
        changed += a != b
        inverted += a != b and all(p + q == 255 for p, q in zip(a, b))
print(inverted, changed)
PY
}
# The outline on row R: its frame's top and bottom lines (half a bar each)
# inverted. A row left as it was: no pixel changed (its edges aside, where
# the next row's frame may lie).
outline_on() { local inverted changed; read -r inverted changed < <(outline_share "$1" -1); ((inverted >= bar * 3 / 4)); }
untouched() { local inverted changed; read -r inverted changed < <(outline_share "$1" 2); ((changed == 0)); }
# The status line at the frame's foot: dark pixels in the text field (its
# first 15 cells) and in the position after it, as "TEXT POSITION".
status_ink() {
  "$python" - "$work/now.ppm" $((fx + 4)) $((fx + 120)) $((fx + 300)) $((fy + 528)) $((fy + 546)) "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, xm, x2, y1, y2 = (int(v) for v in sys.argv[2:7])
dark = lambda a, b: sum(1 for y in range(y1, y2) for x in range(a, b) if max(img.at(x, y)) < 0x60)
print(dark(x1, xm), dark(xm, x2))
PY
}
# A digest of the status line's event field (position, track, length).
status_event() {
  "$python" - "$work/now.ppm" $((fx + 120)) $((fx + 400)) $((fy + 528)) $((fy + 546)) "$(dirname "$screen")" <<'PY'
import sys, hashlib
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
print(hashlib.sha1(repr([img.at(x, y) for y in range(y1, y2) for x in range(x1, x2)]).encode()).hexdigest())
PY
}
[[ "$(status_ink)" == "0 0" ]] || fail "the status line shows a text before the drag: $(status_ink)"
xdo "$frame" mousemove "$px" "$py" mousedown 1
xdo "$frame" mousemove $((px - 60)) $((py + 30))
xdo "$frame" mousemove $((at8 + bar / 4 - 20)) $((ry + 5))
xdo "$frame" mousemove $((at8 + bar / 4)) "$ry"
held() { outline_on 1 && untouched 2 && read -r text position < <(status_ink) && ((text > 40 && position > 20)); }
await "while held over track 1 no outline there, or no status text: $(outline_share 1) / $(outline_share 2) / $(status_ink)" held held-track1
echo "held over track 1: $(outline_share 1 -1) pixels of the row inverted and changed (a bar $bar), status ink $(status_ink)"
on_track1=$(status_event)
xdo "$frame" mousemove $((at8 + bar / 4)) $((ry + row))
# The status line's event names track 2 now.
await "the outline and the status line did not follow the mouse to track 2: $(outline_share 2 -1) / $(outline_share 1 2)" \
  'outline_on 2 && untouched 1 && [[ "$(status_event)" != "$on_track1" ]]' held-track2
bar8_empty || fail "a region was placed at bar 8 while the button was held"
xdo "$frame" mousemove $((at8 + bar / 4)) "$ry"
await "the outline did not come back to track 1: $(outline_share 1 -1)" \
  'outline_on 1 && untouched 2 && [[ "$(status_event)" == "$on_track1" ]]'
xdo "$frame" mouseup 1
await "the Drag tool did not place the region on track 1 at bar 8" '! bar8_empty' dragged
await "an outline is left on track 2 or the status line still shows a text: $(outline_share 2) / $(status_ink)" \
  'untouched 2 && [[ "$(status_ink)" == "0 0" ]]' released
(( $(background_share $((at8 - bar / 3)) $((at8 - 3)) "$ry") > 50 )) || fail "the placed region does not start at bar 8"
look drag-done

# View > Object Colors... (the colour window, floating): its sixth colour box
# clicked gives the selected region its colour; the row's wave, drawn in
# dark blue before, is drawn in that colour.
colour_counts() {
  "$python" - "$work/now.ppm" $((left + 161)) "$gy" "$link" $((gy + 12)) "$(dirname "$screen")" <<'PY'
import sys
from collections import Counter
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, y1, x2, y2 = (int(v) for v in sys.argv[2:6])
c = Counter(img.at(x, y) for y in range(y1, y2) for x in range(x1, x2))
wave = c.pop((0x20, 0x30, 0x60), 0)
for known in [(0xF0, 0xF0, 0xF0), (0xC0, 0x20, 0x20), (0xFF, 0xFF, 0xFF)]:
    c.pop(known, None)
print(wave, c.most_common(1)[0][1] if c else 0)
PY
}
read -r wave_before _ < <(colour_counts)
((wave_before > 50)) || fail "the selected region's row shows no wave: $(colour_counts)"
xkey "$frame" alt+v
xkey "$frame" j
colours=$(find_window '^Color$')
[[ -n "$colours" ]] || fail "View > Object Colors... opened no colour window"
window_origin "$colours" || fail "the colour window has no place on the screen"
xdo "$frame" mousemove $((wx + 5 + 5 * 23 + 9)) $((wy + 5 + 6)) click 1
await "the region's row is not drawn in the chosen colour: $(colour_counts)" \
  'read -r wave other < <(colour_counts) && ((wave == 0 && other > 50))' coloured
echo "the region's wave in its colour: $(colour_counts) (before: $wave_before pixels of the usual colour)"
quit
echo "ok ($mode)"
