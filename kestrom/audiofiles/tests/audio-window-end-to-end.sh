#!/usr/bin/env bash
# The audio window and the waveforms of the arrange, on a virtual X display,
# bare or (with "openbox" as the second argument) under a window manager.
# "DirectSound" is chosen on the "Audio Driver" page; a song with an audio
# object on track 1 is opened and a 10 s WAV made by sox (a 440 Hz tone
# under a slow tremolo, with a quiet sweep that lets offsets be found) is
# dropped on track 1 at bar 1; its overview file appears beside it. The
# region is deleted again, the audio window is opened by its key (Windows >
# Open Audio Window, Ctrl+6) and lists the file; the disclosure box hides
# and shows its region row, which is dragged out of the window onto track 1
# at bar 7 by X events. Play until the position line passes bar 7.5, Stop:
# the WAV-file device's output holds the source from its first frame,
# sample for sample. The rows zoomed tall, the region shows its waveform
# drawn from the overview (the tremolo's swells seen in the picture). The
# window's Copy/Convert File(s) writes the file as a 48 kHz 24-bit AIFF;
# after the play its Edit > Info counts the file and region as used; the
# song saved and reopened finds its file and draws the region's waveform;
# with the region's start dragged in its row, Control and a click left of
# it pop up the overview shading menu (None shows the overview undimmed),
# and a marquee from the empty part of the list selects the rows it
# crosses; a double click in the region's row opens the sample editor.
# Usage: audio-window-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-audio-window
source "$(dirname "$0")/audio-song-opening.sh"

# The share of the pixels of row Y from X1 to X2 that are dark (the waveform).
dark_share() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y = (int(v) for v in sys.argv[2:5])
row = [img.at(x, y) for x in range(x1, x2)]
print(int(100 * sum(max(c) < 0x70 for c in row) / len(row)))
PY
}
# The heights of the dark runs of the columns X1..X2 around row Y, as
# "lowest highest" (the waveform's envelope seen in the picture).
dark_heights() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$4" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
hs = [sum(max(img.at(x, y)) < 0x70 for y in range(y1, y2)) for x in range(x1, x2)]
print(min(hs), max(hs))
PY
}

# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

make_bars_song
make_tone 10 tremolo

keep_play_sessions
open_bars_song 8
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped
# The overview is built in the background and written beside the file.
wait_file "$work/tone.ovm" 20 || fail "no overview file beside the dropped file"

# The region goes again (it is selected after the drop): Delete.
xkey "$frame" Delete
await "the dropped region was not deleted" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") > 50 ))' deleted

# The audio window by its key; it lists the file (its name bar).
xkey "$frame" ctrl+6
await "the audio window does not list the dropped file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' audio-window
# The file's regions are shown (a dropped file's are); the disclosure box
# left of the name hides them and shows them again.
await "the audio window does not show the file's region" 'find_colour e0e4ec >/dev/null' regions
xdo "$frame" mousemove $((nx - 8)) $((ny + 10)) click 1
await "the disclosure box did not hide the region" '! find_colour e0e4ec >/dev/null' hidden
xdo "$frame" mousemove $((nx - 8)) $((ny + 10)) click 1
await "the disclosure box did not show the region again" 'read -r gx gy < <(find_colour e0e4ec)' shown
# The region row dragged out onto track 1 at bar 7 (right of the window).
target=$((l2 + 6 * bar + bar / 4))
xdo "$frame" mousemove $((gx + 20)) $((gy + 4)) mousedown 1
xdo "$frame" mousemove $((gx + 120)) $((gy + 30))
xdo "$frame" mousemove $((target - 20)) $((ry + 5))
xdo "$frame" mousemove "$target" "$ry" mouseup 1
await "the dragged region is not on track 1 at bar 7" '(( $(background_share $((l2 + 6 * bar + 3)) $((l2 + 7 * bar - 3)) "$ry") < 20 ))' placed
(( $(background_share $((l2 + 5 * bar + 3)) $((l2 + 6 * bar - 3)) "$ry") > 50 )) || fail "the region does not start at bar 7"
# The file selected by its name bar and converted by Audio File >
# Copy/Convert File(s) (the fifth item): its dialog set to AIFF, 48000 Hz and
# 24 bits by X events, then a path typed in the save dialog. soxi reads the
# new format, and numpy's model of the interpolation finds the source's
# samples in it.
mkdir -p "$work/copies"
xdo "$frame" mousemove $((nx + 30)) $((ny + 5)) click 1
file_selected() {
  read -r sx sy < <(find_colour 4060a0 "$nx" "$ny") && ((sy <= ny + 2))
}
await "a click on the name bar did not select the file" file_selected file-selected
focus_frame
xkey "$frame" alt+a
for _ in 1 2 3 4; do xkey "$frame" Down; done
xkey "$frame" Return
convert_dialog=$(find_window "^Copy/Convert File")
[[ -n "$convert_dialog" ]] || fail "Audio File > Copy/Convert File(s) showed no conversion dialog"
# Each popup opened by a click, stepped down to its entry, closed by Return
# (what was chosen shows in the file written).
choose() {
  local id=$1 steps=$2
  click_control "$convert_dialog" "$id" || fail "the conversion dialog has no popup $id"
  for ((i = 0; i < steps; i++)); do xkey "$convert_dialog" Down; done
  xkey "$convert_dialog" Return
}
choose 101 2
choose 103 4
choose 105 3
look convert-dialog
click_control "$convert_dialog" 106 || fail "the conversion dialog has no Convert button"
copy_dialog=$(find_window "^Copy Audio File")
[[ -n "$copy_dialog" ]] || fail "Convert showed no save dialog"
click_control "$copy_dialog" 1152 || fail "the copy dialog has no name field"
xkey "$copy_dialog" alt+n
xtype "$copy_dialog" "$work/copies/tone-copy.aif"
wait_until 5 shows "$copy_dialog" Edit "$work/copies/tone-copy.aif" || fail "the typed path is not in the name field"
look copy-dialog
click_control "$copy_dialog" 1 || fail "the copy dialog has no Save button"
wait_file "$work/copies/tone-copy.aif" || fail "the converted copy was not written"
converted=$(soxi -t "$work/copies/tone-copy.aif"):$(soxi -r "$work/copies/tone-copy.aif"):$(soxi -b "$work/copies/tone-copy.aif")
[[ "$converted" == aiff:48000:24 ]] || fail "the copy is $converted, not aiff:48000:24"
"$python" "$(dirname "$0")/convert_model.py" "$work/tone.wav" "$work/copies/tone-copy.aif" ||
  fail "the converted copy does not hold the source's samples"
echo "converted: $converted"
# The audio window closed by its close box (right in its title bar, above
# the name bar): the arrange in full view.
xdo "$frame" mousemove $((nx + 528)) $((ny - 54)) click 1
await "the audio window did not close" '! find_colour c0c8d8 >/dev/null && ! find_colour e0e4ec >/dev/null' closed
# The song saved with its region at bar 7 (File > Save, Ctrl+S).
focus_frame
written_after "$work/audio.MSP" xkey "$frame" ctrl+s || fail "Ctrl+S did not save the song"

# Play until the line passes the middle of bar 7 (the window scrolls when
# it comes nearer its right edge), then Stop.
xkey "$frame" KP_0
farthest=0
await "the position line did not reach bar 7.5 while playing" 'line_reached $((l2 + 6 * bar + bar / 2))' playing
xkey "$frame" Return
await "the position line did not stop" 'x=$(line_x); [[ "$x" == "${last:-}" ]] || { last=$x; false; }'

# The audio window opened again after the play (which counted the region's
# uses): Edit > Info (the menu's last item) counts one file and one region,
# both used; then it closes again.
xkey "$frame" ctrl+6
await "the audio window did not open again" 'find_colour c0c8d8 >/dev/null || find_colour 4060a0 >/dev/null' info-window
focus_frame
xkey "$frame" alt+e
xkey "$frame" Up
xkey "$frame" Return
info_box=$(second_window "$frame")
[[ -n "$info_box" ]] || fail "Edit > Info showed nothing"
wait_until 5 shows "$info_box" Static "1 audio files \(1 used\)\." && wait_until 5 shows "$info_box" Static "1 regions \(1 used\)\." ||
  fail "Edit > Info does not count one used file and region: $(cat "$HOST_DISPLAY_DUMP/$info_box.txt")"
look info
click_control "$info_box" 101 || fail "the Info box has no Ok button"
wait_gone "$info_box" || fail "the Info box did not close"
xdo "$frame" mousemove $((nx + 528)) $((ny - 54)) click 1
await "the audio window did not close again" '! find_colour c0c8d8 >/dev/null && ! find_colour e0e4ec >/dev/null' closed-again
# The rows zoomed tall by the zoom tool's band over tracks 1 to 3 from
# bar 6 to bar 8: the region's waveform shows the tremolo's swells and dips.
# (A click on an empty part of track 2 deselects the region first.)
xdo "$frame" mousemove $((l2 + 5 * bar)) $((t2 + 3)) click 1
xdo "$frame" mousemove $((fx + 51)) $((fy + 195)) click 1
xdo "$frame" mousemove $((l2 + 5 * bar + bar / 2)) $((t2 - row + 2)) mousedown 1
xdo "$frame" mousemove $((l2 + 6 * bar)) $((t2 + row / 2))
xdo "$frame" mousemove $((l2 + 7 * bar + bar / 2)) $((t2 + row - 2)) mouseup 1
tall() {
  read -r zx zy < <(find_colour e8e8e8 "$l2" $((t2 - row + 2)) $((l2 + 7 * bar + bar / 4))) || return 1
  read -r lo hi < <(dark_heights $((zx + 2)) $((zx + 50)) "$zy" $((zy + 14 * row)))
  echo "waveform area at $zx $zy: column heights $lo .. $hi" >"$work/tall.txt"
  ((hi > 2 * row))
}
await "the rows were not zoomed, or the region shows no waveform: $(cat "$work/tall.txt" 2>/dev/null)" tall zoomed
echo "waveform column heights: $lo .. $hi"
((lo < hi / 2)) || fail "the region's waveform does not show the tremolo's swells ($lo .. $hi)"
look waveform

quit
end_play_sessions
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the output does not hold the dropped region as played"
import sys
import numpy as np
from play_sessions import print_level_and_peak, read_source, source_plays

rate = 44100
src = read_source(sys.argv[1])
# The runs of sound in the files: 10 ms blocks above -60 dB, each the
# source sample for sample from its first frame to its end.
plays, bad_runs = source_plays(src, sys.argv[2:])

assert plays, 'no sound in the output'
left, s1, o1, e1 = plays[0]
assert not bad_runs or bad_runs[0] > s1, 'the played span is not the source'
assert o1 == 0, 'the play does not start at the region start (source frame %d)' % o1
played = (e1 - s1) / rate
assert played >= 1.0, 'the play lasted %.2f s' % played
peak = print_level_and_peak(src, left, rate, s1, e1, played)
assert abs(peak - 440) < 2, peak
PY

# Reopened, the song finds its audio file: the arrange shows the region at
# bar 7 and the audio window draws the region's row from the overview (the
# waveform's colour in the row; a file not found shows a grey row).
export HOST_AUDIO_OUT="$work/reopened.wav"
start "$work/audio.MSP"
await "the reopened song shows no region on track 1 at bar 7" '(( $(background_share $((l2 + 6 * bar + 3)) $((l2 + 7 * bar - 3)) "$ry") < 20 ))' reopened
xkey "$frame" ctrl+6
# (The file was saved selected: its name bar may show the selected colour.)
await "the audio window of the reopened song does not list the file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' reopened-window
if ! find_colour e0e4ec >/dev/null; then
  xdo "$frame" mousemove $((nx - 8)) $((ny + 10)) click 1
fi
await "the audio window of the reopened song shows no region row" 'read -r gx gy < <(find_colour e0e4ec)' reopened-regions
wave_in_row() {
  read -r vx vy < <(find_colour 203060 "$gx" "$gy") || return 1
  ((vy < gy + 20))
}
await "the reopened song's region row shows no waveform (its overview was not read)" wave_in_row reopened-waveform
echo "the reopened song's region row shows the waveform at $vx $vy"
# The region's start dragged 60 pixels right in its row (the red frame of
# the region follows), saved, and reopened: the region keeps its new start.
read -r rx ry2 < <(find_colour c02020 "$gx" "$gy") || fail "the region row shows no region frame"
xdo "$frame" mousemove $((rx + 2)) $((ry2 + 8)) mousedown 1
xdo "$frame" mousemove $((rx + 30)) $((ry2 + 8))
xdo "$frame" mousemove $((rx + 62)) $((ry2 + 8)) mouseup 1
moved_frame() {
  read -r mx my < <(find_colour c02020 "$gx" "$gy") && ((mx >= rx + 55 && mx <= rx + 65))
}
await "the region's start did not follow the drag in its row" moved_frame start-dragged
echo "the region's frame moved from x $rx to $mx"
focus_frame
written_after "$work/audio.MSP" xkey "$frame" ctrl+s || fail "Ctrl+S did not save the song"
quit
start "$work/audio.MSP"
xkey "$frame" ctrl+6
await "the audio window of the song reopened again does not list the file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' reopened-again
kept_start() {
  read -r gx gy < <(find_colour e0e4ec || find_colour 4060a0 0 $((ny + 10))) &&
    read -r kx ky < <(find_colour c02020 "$gx" "$gy") && ((kx >= mx - 2 && kx <= mx + 2))
}
await "the region's new start was not kept: its frame is at ${kx:-nowhere}, not $mx" kept_start kept-start
# The pixels of a colour in the rectangle X1..X2, Y1..Y2 of the screenshot.
colour_count() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$4" "$5" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
want = tuple(int(sys.argv[6][i:i + 2], 16) for i in (0, 2, 4))
print(sum(img.at(x, y) == want for x in range(x1, x2) for y in range(y1, y2)))
PY
}
# Left of the region the file's overview is dimmed (the song's shading,
# Middle); Control and a click there pop up the shading menu, whose "None"
# shows the overview there undimmed.
look
dimmed=$(colour_count $((kx - 50)) $((kx - 12)) "$gy" $((gy + 12)) 203060)
xdo "$frame" keydown ctrl mousemove $((kx - 30)) $((gy + 5)) click 1 keyup ctrl
shading_menu() { find_colour ffffff $((kx - 30)) $((gy + 6)) $((kx + 40)) >/dev/null && look shading-menu; }
await "Control and a click left of the region showed no shading menu" shading_menu shading-menu
xdo "$frame" mousemove $((kx - 10)) $((gy + 14)) click 1
undimmed() {
  plain=$(colour_count $((kx - 50)) $((kx - 12)) "$gy" $((gy + 12)) 203060)
  ((plain > dimmed * 5 / 4))
}
await "choosing None did not show the overview undimmed (${dimmed} waveform pixels before, ${plain:-?} after)" undimmed shading-none
echo "left of the region: $dimmed waveform pixels dimmed, $plain with the shading None"
# A marquee dragged from the empty part of the list up to the file's row:
# both rows it crosses become selected (the press deselected them first).
xdo "$frame" mousemove $((nx + 40)) $((gy + 80)) mousedown 1
xdo "$frame" mousemove $((nx + 60)) $((gy + 40))
xdo "$frame" mousemove $((nx + 80)) $((ny + 8))
# (its top edge: a run of its colour along the row the mouse is on)
marquee_drawn() { find_colour 202020 "$nx" $((ny + 8)) >/dev/null; }
await "no marquee drawn while dragging" marquee_drawn marquee
xdo "$frame" mouseup 1
both_selected() {
  (($(colour_count $((nx + 5)) $((nx + 60)) $((ny + 2)) $((ny + 6)) 4060a0) > 100)) &&
    (($(colour_count $((gx + 2)) $((gx + 60)) $((gy + 2)) $((gy + 6)) 4060a0) > 100))
}
await "the marquee did not select the file and its region" both_selected marquee-selected
# The divider's handle in the column header (153 pixels from the window's
# left, the name bars start at 20) dragged 80 pixels right moves the border
# between the panes there; a double click on it puts it back.
divider_at() { (($(colour_count $(($1 - 2)) "$1" $((gy + 30)) $((gy + 60)) 808080) >= 50)); }
divider_at $((nx + 133)) || fail "the divider is not 153 pixels from the window's left"
xdo "$frame" mousemove $((nx + 133)) $((ny - 10)) mousedown 1
xdo "$frame" mousemove $((nx + 173)) $((ny - 10))
xdo "$frame" mousemove $((nx + 213)) $((ny - 10)) mouseup 1
await "the dragged divider did not move 80 pixels right" 'divider_at $((nx + 213)) && ! divider_at $((nx + 133))' divider-moved
xdo "$frame" mousemove $((nx + 213)) $((ny - 10)) click --repeat 2 --delay 80 1
await "a double click on the divider did not put it back at 153" 'divider_at $((nx + 133)) && ! divider_at $((nx + 213))' divider-back
# View > Show Length as > Samples: the region's length stands left of its
# picture, which moves right to make room.
focus_frame
xkey "$frame" alt+v
for _ in 1 2 3 4 5; do xkey "$frame" Down; done
xkey "$frame" Right
for _ in 1 2 3; do xkey "$frame" Down; done
xkey "$frame" Return
length_column() {
  read -r lx ly < <(find_colour c02020 "$gx" "$gy") && ((lx >= kx + 60 && lx <= kx + 94))
}
await "the region length column did not show (the region's frame is at ${lx:-nowhere}, was $kx)" length_column length-column
# A double click in the region's picture opens the sample editor on its
# file (its waveform colour appears).
await "the waveform colour of the sample editor shows before it is opened" '! find_colour ff9fff >/dev/null' before-editor
xdo "$frame" mousemove $((lx + 20)) $((ly + 5)) click --repeat 2 --delay 80 1
await "a double click in the region row opened no sample editor drawing the region's file" 'find_colour ff9fff >/dev/null' sample-editor
look sample-editor
quit
echo "ok ($mode)"
