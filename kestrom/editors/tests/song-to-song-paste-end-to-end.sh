#!/usr/bin/env bash
# An audio region copied in one song and pasted into another on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager. A 4 s WAV made by sox is dropped on track 1 of the first song at
# bar 1 and the region, selected by a click, copied with Ctrl+C; a second
# song with no audio files is opened with File > Open... (the first closed
# unsaved) and the clipboard pasted there with Ctrl+V. Saved with File > Save As, the second song's region
# plays its own record of the file (its name and frames); saved again under
# another name, the two files are the same bytes.
# Usage: song-to-song-paste-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-song-to-song-paste
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"

choose_file_device_driver
make_bars_song
make_tone 4
cp "$work/audio.MSP" "$work/other.MSP"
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
quit
"$songtool" regions "$work/pasted.MSP" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
cat "$work/regions.txt"
grep -qx "region track 1 bar 1 beat 1 tick 0 file tone frames 176400 start 0 length 176400" "$work/regions.txt" ||
  fail "the saved second song holds: $(cat "$work/regions.txt")"
"$songtool" regions "$work/other.MSP" >"$work/before.txt" 2>&1
grep -q "^region" "$work/before.txt" && fail "the second song's file was changed: $(cat "$work/before.txt")"
echo "($mode) the region copied in one song and pasted into another: saved, it plays the second song's record of tone.wav (176400 frames); two saves the same bytes"
