#!/usr/bin/env bash
# A region row dragged with the audio window's Drag tool to the arrange's
# right edge, on a virtual X display, bare or (with "openbox" as the second
# argument) under a window manager. A 3 s WAV made by sox is dropped on
# track 1 at bar 1; the audio window (Ctrl+6) lists it. Its region row is
# pressed and dragged onto track 1 inside the arrange, then past the right
# edge of the arrange's rows, where it is held until the arrange has
# scrolled (its ruler moved), then back inside and let go. The region shows
# on track 1 under the mouse; File > Save As, and the saved song read back:
# the new region lies on track 1 at the start of a bar that was right of the
# arrange's visible rows before the drag, the bar whose start is drawn left
# of the release point by less than a bar, by as much as the arrange scrolled.
# Usage: region-drag-scroll-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-region-drag-scroll
source "$(dirname "$0")/audio-song-opening.sh"

# The left end of the run of non-background pixels of row Y that holds X
# (the left edge of the object drawn there).
object_left() {
  "$python" - "$work/now.ppm" "$1" "$2" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from ppm import Ppm
img = Ppm(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
bg = lambda c: all(abs(a - b) <= 6 for a, b in zip(c, (0xF2, 0xF2, 0xF2)))
if bg(img.at(x, y)):
    sys.exit(1)
while x > 0 and not bg(img.at(x - 1, y)):
    x -= 1
print(x)
PY
}
# A digest of the ruler's pixels from X1 to X2 (rows Y1..Y2).
digest() {
  "$python" - "$work/now.ppm" "$@" "$(dirname "$screen")" <<'PY'
import sys, hashlib
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
print(hashlib.sha1(repr([img.at(x, y) for y in range(y1, y2) for x in range(x1, x2)]).encode()).hexdigest())
PY
}

choose_file_device_driver
make_bars_song
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 3 sine 440 gain -12 || exit 1
export HOST_AUDIO_OUT="$work/out.wav"
open_bars_song 8
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped
# The main window's client width: the arrange's right edge lies inside it.
eval "$(xdotool getwindowgeometry --shell "$frame")"
fw=$WIDTH
echo "the main window at $fx $fy, $fw wide"

xkey "$frame" ctrl+6
listed() {
  read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0) || return 1
  [[ "$(audio_window_rows "$nx" "$ny" | tr -d '*')" == "F R"* ]]
}
await "the audio window does not list the file" listed audio-window
read -r top left buttons < <(audio_window_header "$nx" "$ny")
read -r ptr ptr_on drag drag_on link link_on _ <<<"$buttons"
[[ -n "${link:-}" ]] || fail "the audio window's header has no Ptr, Drag and Link buttons: $buttons"
xdo "$frame" mousemove "$drag" $((top + 12)) click 1
await "the Drag tool's button is not drawn on" '[[ "$(audio_window_header "$nx" "$ny" | awk "{print \$4, \$6}")" == "off on" ]]' drag-tool
read -r gy < <(audio_window_rows "$nx" "$ny" region) || fail "no region row"
px=$(((left + 161 + link) / 2)) py=$((gy + 4))

# The point let go: track 1, 40 pixels inside the frame's right edge (right
# of the audio window); the rows end before the frame's edge (the arrange's
# scroll bar and border lie between).
rx=$((fx + fw - 60))
# A band of the ruler (above track 1's row) left of the release column.
rulery=$((t2 - row - 12))
unscrolled_bar=$((1 + (rx - l2) / bar))
before=$(digest $((rx - 100)) "$rx" "$rulery" $((rulery + 6)))
xdo "$frame" mousemove "$px" "$py" mousedown 1
xdo "$frame" mousemove $((px - 40)) $((py + 20))
xdo "$frame" mousemove $((rx - 20)) $((ry + 2))
xdo "$frame" mousemove "$rx" "$ry"
# Held 2 pixels inside the frame's right edge (past the rows' end): the
# arrange scrolls; its ruler moves under the release column.
xdo "$frame" mousemove $((fx + fw - 2)) "$ry"
await "the arrange did not scroll while the region was held at its right edge" \
  '[[ "$(digest $((rx - 100)) "$rx" "$rulery" $((rulery + 6)))" != "$before" ]]' scrolling
xdo "$frame" mousemove "$rx" "$ry"
look held-back
xdo "$frame" mouseup 1
await "the region did not land on track 1 under the mouse" \
  '(( $(background_share "$rx" $((rx + 20)) "$ry") < 20 ))' dropped-scrolled
read -r region_left < <(object_left "$rx" "$ry") || fail "no object on track 1 at the release column"
echo "the region drawn from x $region_left (let go at $rx; bar $unscrolled_bar there before the drag)"
((region_left <= rx && rx - region_left < bar)) || fail "the region's box does not start within a bar left of the release point"

# Saved and read back.
song="$work/dragged.MSP"
focus_frame
menu_save_as dragged
quit
"$songtool" regions "$song" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
cat "$work/regions.txt"
[[ $(grep -c '^region ' "$work/regions.txt") == 2 ]] || fail "the saved song does not hold two regions"
grep -q '^region track 1 bar 1 beat 1 tick 0 ' "$work/regions.txt" || fail "the dropped region is not at bar 1 of track 1"
read -r B Q K < <(awk '$1 == "region" && $5 != 1 {print $5, $7, $9}' "$work/regions.txt")
[[ -n "${B:-}" ]] || fail "no second region"
grep -q "^region track 1 bar $B beat 1 tick 0 " "$work/regions.txt" || fail "the dragged region is not on track 1 at a bar's start"
# A bar (of four beats, as the tool counts) right of the rows shown before
# the drag, drawn where the arrange scrolled it: by at least the first step
# (31 pixels).
((B > unscrolled_bar)) || fail "the region landed at bar $B, not right of bar $unscrolled_bar (no scrolling)"
scrolled=$((l2 + (B - 1) * (l3 - l2) / 2 - region_left))
echo "the arrange scrolled by about $scrolled pixels; the region at bar $B"
((scrolled >= 31)) || fail "bar $B is drawn at x $region_left: the arrange scrolled by $scrolled pixels only"
echo "ok ($mode)"
