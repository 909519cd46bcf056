#!/usr/bin/env bash
# The external sample editor on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager, with the
# sequencer and the audio editor side by side. A WAV made by sox is dropped
# on track 1 at bar 1 and another on track 2 at bar 3. In Options > Key
# Commands, F7 is learned for "Start external Sample Editor". With the
# first region selected, F7 asks for the editor (none is set yet): OK, and
# the audio editor's program chosen in the open dialog is kept in the
# profile and started on the region's file; when it links, it is told the
# region and shows it as its range. With the second region selected, F7
# starts nothing: the linked editor is told the file and the region and
# shows that file at that range. The audio editor's "Half Height" places
# its window on top and the sequencer's frame below it.
# Usage: external-editor-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP TRELVO
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-external-editor
editor_built="$5"
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
editor_program=$(private_program "$editor_built") || exit 1
editor=""
# A failure ends the audio editor too.
eval "$(declare -f fail | sed '1s/^fail/session_fail/')"
fail() {
  [[ -n "${KEEP_SHOTS:-}" && -n "${editor_window:-}" ]] &&
    convert "$HOST_DISPLAY_DUMP/$editor_window.ppm" "$KEEP_SHOTS/$shots-$mode-editor-failed.png" 2>/dev/null
  [[ -n "$editor" ]] && kill "$editor" 2>/dev/null
  session_fail "$@"
}

choose_file_device_driver
# Audio objects on tracks 1 and 2 (their notes far right, at bar 12);
# track 3 from bar 1 and track 4 from bar 3 show where the bars are.
make_bars_song two
mkdir -p "$work/sources"
sox -n -r 44100 -b 16 -c 1 "$work/sources/Falling.wav" synth 3 sine 3000:200 gain -9 || exit 1
sox -n -r 44100 -b 16 -c 1 "$work/sources/Rising.wav" synth 2 sine 150:2500 gain -9 || exit 1

export HOST_AUDIO_OUT="$work/out.wav"
start "$work/audio.MSP"
two_boxes() {
  grep '^box ' "$work/now.txt" | sort -k2n >"$work/boxes.txt"
  [[ $(wc -l <"$work/boxes.txt") -ge 2 ]]
}
await "the arrange window does not show the song's objects" two_boxes opened
read -r _ l3 t3 r3 b3 _ < <(sed -n 1p "$work/boxes.txt")
read -r _ l4 t4 r4 b4 _ < <(awk -v t="$t3" '$3 > t + 2' "$work/boxes.txt" | sort -k3n | head -1)
[[ -n "${l4:-}" ]] || fail "no object below track 3's: $(cat "$work/boxes.txt")"
bar=$(((l4 - l3) / 2))
row=$((t4 - t3))
((bar >= 8 && row >= 8)) || fail "the objects are not two bars and a row apart: $(cat "$work/boxes.txt")"
y1=$((t3 - 2 * row + (b3 - t3) / 2))
y2=$((t3 - row + (b3 - t3) / 2))
window_origin "$frame" || fail "the main window has no place on the screen"
"$dropper" "$frame" $((l3 + 2 - wx)) $((y1 - wy)) "$work/sources/Falling.wav" || fail "track 1 did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l3 + 3)) $((l3 + bar - 3)) "$y1") < 20 ))' dropped1
"$dropper" "$frame" $((l3 + 2 * bar + 2 - wx)) $((y2 - wy)) "$work/sources/Rising.wav" ||
  fail "track 2 did not take the drop"
await "no region on track 2 from bar 3" \
  '(( $(background_share $((l3 + 2 * bar + 3)) $((l3 + 3 * bar - 3)) "$y2") < 20 ))' dropped2
screenshot regions
echo "explore: frame $frame at $wx $wy; bar $bar row $row y1 $y1 y2 $y2 l3 $l3"
# Options > Key Commands; learn: the switch, the arrange window's row of
# "Start external Sample Editor" (the list dragged to its end, where the
# audio and sample editor windows' commands follow it), F7; the switch off
# again.
click() { xdo "$frame" mousemove --window "$frame" "$1" "$2" click 1; }
bar_menu "$frame" 128 k || fail "the Options menu did not open"
xdo "$frame" mousemove --window "$frame" 613 192 mousedown 1 mousemove --window "$frame" 613 300 \
  mousemove --window "$frame" 613 462 mouseup 1
click 38 112
click 496 299
xkey "$frame" F7
click 38 112
screenshot learned
# The arrange window in front, the region on track 1 selected.
click 700 300
click $((l3 + 10 - wx)) $((y1 - wy))
screenshot selected
xkey "$frame" F7
box=$(second_window "$frame")
[[ -n "$box" ]] || fail "F7 without an editor set asked for none"
shows "$box" Static "There is no external sample editor" || fail "the question does not say that no editor is set"
drawn "$box" no-editor || fail "the question is not drawn"
click_control "$box" 102 || fail "the question has no OK button"
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "OK gave no open dialog for the editor"
drawn "$dialog" editor-choice || fail "the open dialog is not drawn"
click_control "$dialog" 1152 || fail "the open dialog has no name field"
xkey "$dialog" ctrl+a
xtype "$dialog" "$editor_program"
click_control "$dialog" 1 || fail "the open dialog has no Open button"
wait_gone "$dialog" || fail "the open dialog stayed"
# The choice is kept in the profile, and the editor starts on the file.
kept() { tr -d '\r' <"$work/home/Windows/win.ini" | grep -qxF "SampleEditor=$editor_program"; }
wait_until 10 kept ||
  fail "the profile does not keep the editor: $(cat "$work/home/Windows/win.ini")"
editor_window=$(find_window "Falling\.HDP")
[[ -n "$editor_window" ]] || fail "the audio editor did not start on the region's file"
editor=$(pgrep -f "^$editor_program" | head -1)
[[ -n "$editor" ]] || fail "no audio editor process"
# The range the editor shows: rows of the frame's picture with a run of
# the range colour (blue, inverted from the display's own) at least WIDTH
# pixels long that ends at or after x RIGHT; prints their count and the
# rightmost end of such a run.
range_rows() {
  "$python" - "$HOST_DISPLAY_DUMP/$editor_window.ppm" "$helpers" "$1" "$2" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
width, right = int(sys.argv[3]), int(sys.argv[4])
def blue(c):
    return c[2] > 150 and c[2] > c[0] + 80 and c[2] > c[1] + 40
rows = end = 0
for y in range(p.h):
    run = 0
    found = False
    for x in range(p.w):
        run = run + 1 if blue(p.at(x, y)) else 0
        if run >= width and x >= right:
            found = True
            end = max(end, x)
    rows += found
print(rows, end)
PY
}
# Linked, the editor is told the region: its whole display becomes the
# range (the region is the whole file). Before, the display showed none.
span_shown() {
  read -r rows range_end < <(range_rows 500 "$1")
  ((rows >= 20))
}
wait_until 20 span_shown 0 || fail "the audio editor does not show the region as its range"
falling_end=$range_end
screenshot falling-range
[[ -n "${KEEP_SHOTS:-}" ]] && convert "$HOST_DISPLAY_DUMP/$editor_window.ppm" "$KEEP_SHOTS/$shots-$mode-falling-range.png"

# The second region with the editor running: nothing is started, the
# linked editor opens the file and shows its range. (The editor follows a
# file only 5 s after its start.)
old_enough() { (( $(ps -o etimes= -p "$editor") >= 6 )); }
wait_until 20 old_enough || fail "the audio editor ended"
xdotool windowraise "$frame" 2>/dev/null
focus_frame || fail "the sequencer did not get the keyboard back"
click $((l3 + 2 * bar + 10 - wx)) $((y2 - wy))
screenshot rising-selected
xkey "$frame" F7
rising_window=$(find_window "Rising\.HDP")
[[ "$rising_window" == "$editor_window" ]] || fail "the linked audio editor did not open the second region's file"
(( $(pgrep -fc "^$editor_program") == 1 )) || fail "a second audio editor was started"
# Its window, cascaded over the first one, shows the range beyond the
# first one's right edge.
wait_until 20 span_shown $((falling_end + 10)) || fail "the audio editor does not show the second region as its range"
[[ -n "${KEEP_SHOTS:-}" ]] && convert "$HOST_DISPLAY_DUMP/$editor_window.ppm" "$KEEP_SHOTS/$shots-$mode-rising-range.png"

# The editor's Window > Half Height: it takes the upper half and tells the
# sequencer, whose frame moves below it.
frame_top() { xwininfo -id "$frame" | awk '/Absolute upper-left Y/ {print $4}'; }
top_before=$(frame_top)
xdotool windowraise "$editor_window" 2>/dev/null
xdo "$editor_window" windowfocus --sync "$editor_window" 2>/dev/null
xkey "$editor_window" alt+w
xkey "$editor_window" h
placed() { (( $(frame_top) >= 250 )); }
wait_until 10 placed || fail "the sequencer's frame stayed at $(frame_top) (it was at $top_before)"
screenshot placed
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/placed.png" "$KEEP_SHOTS/$shots-$mode-placed.png"

xdo "$editor_window" mousemove --window "$editor_window" 700 200 click 1
xkey "$editor_window" alt+F4
# (The sequencer started it and collects its end: here it only goes.)
wait_until 20 not kill -0 "$editor" || fail "the audio editor did not end"
editor=""
quit
echo "ok ($mode): the editor chosen at the first F7 opened the region's file at its range; the linked editor opened the second region's; Half Height placed the sequencer below it"
