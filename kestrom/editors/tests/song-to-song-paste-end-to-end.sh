#!/usr/bin/env bash
# An audio region copied in one song and pasted into another on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager. A 4 s WAV made by sox is dropped on track 1 of the first song at
# bar 1 and the region, selected by a click, copied with Ctrl+C; a second
# song with no audio files is opened with File > Open... (the first closed
# unsaved) and the clipboard pasted there with Ctrl+V. Saved with File >
# Save As, the second song's region plays its own record of the file (its
# name and frames); saved again under another name, the two files are the
# same bytes; played there before any reopen, the device's output holds the
# tone from its first frame. Then the file, selected in the second song's
# audio window, is copied there (Ctrl+C), the first song opened again and
# the file pasted into its audio window (Ctrl+V): it is listed, a second
# Paste says it "already exists", and the saved song holds one record of it.
# Usage: song-to-song-paste-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-song-to-song-paste
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
make_tone 4
cp "$work/audio.MSP" "$work/other.MSP"
keep_play_sessions
open_bars_song 16
low=$((ry + (b2 - t2) / 4))
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
filled() { (($(background_share $((l2 + ($1 - 1) * bar + 3)) $((l2 + $1 * bar - 3)) "$low") < 20)); }
empty() { (($(background_share $((l2 + ($1 - 1) * bar + 3)) $((l2 + $1 * bar - 3)) "$low") > 50)); }
await "no region on track 1 over bars 1 and 2" 'filled 1 && filled 2 && empty 3' dropped
# Everything deselected by a click on an empty row, then the region
# selected by a click and copied.
xdo "$frame" mousemove $((l2 + 6 * bar)) $((t2 + 4 * row)) click 1
xdo "$frame" mousemove $((l2 + bar / 2)) "$low" click 1
focus_frame
xkey "$frame" ctrl+c

# The second song from File > Open...: the program holds one song at a
# time, so the first is closed (Don't save); the clipboard stays.
xdo "$frame" mousemove --window "$frame" 15 9 click 1
xkey "$frame" o
question=$(second_window "$frame")
[[ -n "$question" ]] || fail "File > Open... did not ask about the changed song"
shot save-question
click_control "$question" 101 || fail "the question has no Don't save button"
file_dialog "^Open" "$work/other.MSP" "File > Open..." open-dialog
await "the second song's arrange shows no objects" 'arrange_objects && ! filled 1' opened-second
# Track 1 of the second song made the record track by a click on its name,
# everything deselected, then the clipboard pasted at its position (bar 1).
xdo "$frame" mousemove $((l2 - 160)) "$ry" click 1
xdo "$frame" mousemove $((l2 + 6 * bar)) $((t2 + 4 * row)) click 1
focus_frame
xkey "$frame" ctrl+v
await "the paste shows no region on track 1 of the second song over bars 1 and 2" 'filled 1 && filled 2 && empty 3' pasted
echo "pasted into the second song: a region over bars 1-2"

menu_save_as pasted
menu_save_as pasted-again
cmp "$work/pasted.MSP" "$work/pasted-again.MSP" || fail "saving twice gave different bytes"
# Played in the second song before it is ever reopened: Stop takes the
# position back to the song's start, at or before bar 1 (the paste moved it
# on; the arrange may scroll, so bar 1 is found again at track 2's object);
# played until the line passes bar 2.5 (the tone ends at bar 3), then Stop:
# the device's output (read after the quit) holds the tone from its first
# frame.
focus_frame
xkey "$frame" Return
at_start() {
  arrange_objects && read -r _ b1 _ < <(sed -n 1p "$work/boxes.txt") && x=$(line_x) && [[ -n "$x" ]] && ((x <= b1 + 2))
}
await "Stop did not take the position line back to bar 1" at_start at-start
xkey "$frame" KP_0
await "the position line did not pass bar 2.5 while playing" 'x=$(line_x); (( x >= b1 + 5 * bar / 2 ))' playing
xkey "$frame" Return

# The audio window of the second song (its key): the file selected by a
# click on its name bar and copied with the window's Copy (Ctrl+C).
focus_frame
xkey "$frame" ctrl+6
await "the audio window does not list the pasted song's file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' audio-window
xdo "$frame" mousemove $((nx + 30)) $((ny + 5)) click 1
file_selected() { read -r sx sy < <(find_colour 4060a0 "$nx" "$ny") && ((sy <= ny + 2)); }
await "a click on the name bar did not select the file" file_selected file-selected
focus_frame
xkey "$frame" ctrl+c
# The first song opened again (it was never saved with the file); its audio
# window's Paste (Ctrl+V) lists the file.
xdo "$frame" mousemove --window "$frame" 15 9 click 1
xkey "$frame" o
question=$(second_window "$frame")
[[ -n "$question" ]] && { click_control "$question" 101 || fail "the question has no Don't save button"; }
file_dialog "^Open" "$work/audio.MSP" "File > Open..."
await "the first song's arrange shows no objects" 'arrange_objects && ! filled 1' first-again
# The audio window, empty, in front when its active title bar lies below
# the arrange's (now inactive) one.
look && read -r _ ay < <(find_colour 0a246a) || fail "no active title bar on the screen"
focus_frame
xkey "$frame" ctrl+6
await "the first song's audio window did not come to the front" \
  'read -r _ ty < <(find_colour 0a246a) && ((ty > ay + 8)) && ! find_colour c0c8d8 >/dev/null' empty-audio-window
focus_frame
xkey "$frame" ctrl+v
await "the audio window's Paste does not list the file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' files-pasted
# Pasted again: the song has the file now, and says so.
focus_frame
xkey "$frame" ctrl+v
box=$(second_window "$frame")
[[ -n "$box" ]] || fail "a second Paste of the file showed no alert"
shot already-exists
shows "$box" Static "already exists" || fail "the alert does not say that the file already exists"
shows "$box" Static "in this Song!" || fail "the alert does not name the song"
click_control "$box" 101 || fail "the alert has no Ok button"
wait_gone "$box" || fail "the alert did not close"
menu_save_as files
quit
# The device's file of the play is written when it closes, at the quit.
end_play_sessions
"$python" - "$work/tone.wav" "$work"/session-*.wav <<'PY' || fail "the pasted region did not play the tone"
import sys
from play_sessions import plays_from_start, read_source
plays = plays_from_start(read_source(sys.argv[1]), sys.argv[2:])
left, start, source_frame, end = plays[0]
print('the pasted region played %.2f s from source frame %d' % ((end - start) / 44100, source_frame))
assert end - start >= 3 * 44100, 'the play holds %.2f s of the tone' % ((end - start) / 44100)
PY
"$songtool" files "$work/files.MSP" >"$work/files.txt" 2>&1 || { cat "$work/files.txt"; fail "the song saved with the pasted file does not open"; }
cat "$work/files.txt"
[[ "$(cat "$work/files.txt")" == "file tone frames 176400 regions 1 order 1 partner -" ]] ||
  fail "the song saved with the pasted file holds: $(cat "$work/files.txt")"
"$songtool" regions "$work/files.MSP" | grep -q "^region" && fail "the audio window's Paste placed a region"
"$songtool" regions "$work/pasted.MSP" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
cat "$work/regions.txt"
grep -qx "region track 1 bar 1 beat 1 tick 0 file tone frames 176400 start 0 length 176400" "$work/regions.txt" ||
  fail "the saved second song holds: $(cat "$work/regions.txt")"
"$songtool" regions "$work/other.MSP" >"$work/before.txt" 2>&1
grep -q "^region" "$work/before.txt" && fail "the second song's file was changed: $(cat "$work/before.txt")"
echo "($mode) the region copied in one song and pasted into another: saved, it plays the second song's record of tone.wav (176400 frames); two saves the same bytes"
