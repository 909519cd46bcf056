#!/usr/bin/env bash
# The arrange's Clear of newly recorded takes, on a virtual X display bare or
# (with "openbox" as the second argument) under a window manager. With
# "DirectSound" chosen on the "Audio Driver" page, a song whose track 1
# plays a mono track object on input channel 1 is opened; the WAV-file input
# device plays a quiet noise made by numpy. Track 1's record button asks for
# the record path (the base name "Take"); Record (keypad *) for about 3 s of
# the output device's time, Stop (Enter), twice: two takes lie on track 1.
# The first take's region, clicked, cleared with Delete (Edit > Clear): the program asks
# whether "Take-01" goes from the disk, offering Delete, Keep and Delete All;
# Keep leaves the file whole on the disk and takes the region away. The
# second's, cleared with Backspace (the same Clear, asking the same): Delete
# takes the region, Take-02.wav and its overview away. Saved twice with File > Save As (the same bytes): the song has no
# region and keeps the record of Take-01 alone.
# Usage: recorded-clear-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-recorded-clear
source "$(dirname "$0")/regions-session.sh"
source "$(dirname "$0")/record-buttons.sh"
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_IN="$work/in.wav"

# 120 s of quiet stereo noise (the input runs from the driver's start on;
# quiet, so that the takes' waveforms leave the regions' fill to be seen).
record_noise "$work/in.wav" 120 71 2000 || exit 1
voices_song "$work/one.mid" 1 || exit 1
"$songtool" audio-objects "$work/one.mid" "$work/record.MSP" 0:0 >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }

# The DirectSound driver chosen, then the song; track 1 armed.
directsound_then_song "$work/record.MSP"
arm_first_track Take
window_origin "$frame" || fail "no frame origin"
row_y=$((wy + r1y))
# The regions on track 1's row, left to right, as "left right" into
# takes.txt: runs of columns with a region's fill (or its inversion, when
# selected) within 6 pixels of the row's middle, at least 20 wide.
takes_shown() {
  "$python" - "$work/now.ppm" "$row_y" "$(dirname "$screen")" >"$work/takes.txt" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from ppm import Ppm
img = Ppm(sys.argv[1])
y = int(sys.argv[2])
fills = {(0x70, 0xB0, 0x90), (0x8F, 0x4F, 0x6F)}
cols = [x for x in range(img.w) if any(img.at(x, y + d) in fills for d in range(-6, 7))]
runs = []
for x in cols:
    if runs and x - runs[-1][1] <= 3:
        runs[-1][1] = x
    else:
        runs.append([x, x])
for a, b in runs:
    if b - a >= 20:
        print(a, b)
PY
  [[ $(wc -l <"$work/takes.txt") -eq $1 ]]
}
look || fail "no screenshot"
takes_shown 0 || fail "track 1 shows objects before recording: $(cat "$work/takes.txt")"

# Two takes of about 3 s of the output device's time, the second where the
# first stopped.
output_playing
record_take 1 3 "takes_shown 1" "take 1 does not lie on track 1"
record_take 2 3 "takes_shown 2" "take 2 does not lie on track 1"
take1=$(find "$work" -name 'Take-01.wav' | head -1)
take2=$(find "$work" -name 'Take-02.wav' | head -1)
[[ -n "$take1" && -n "$take2" ]] || fail "no takes Take-01.wav and Take-02.wav: $(find "$work" -name 'Take*')"
cp "$take1" "$work/take1-before.wav"
folder=$(dirname "$take2")
echo "recorded: $(ls "$folder" | tr '\n' ' ')"
ls "$folder"/Take-02.ov* >/dev/null 2>&1 || fail "Take-02 has no overview file: $(ls "$folder")"

# A take's region clicked, then KEY (Delete or BackSpace: Edit > Clear): the
# question about its file, with the three buttons; ANSWER clicked.
clear_take() {
  local box=$1 name=$2 answer=$3 key=$4 question button
  read -r bl br < <(sed -n "${box}p" "$work/takes.txt")
  focus_frame || fail "no keyboard"
  xdo "$frame" mousemove $(((bl + br) / 2)) "$row_y" click 1
  settle "$frame"
  xkey "$frame" "$key"
  asked() {
    question=$(second_window "$frame") && [[ -n "$question" ]] && shows "$question" Button "Delete All"
  }
  wait_until 10 asked || fail "clearing $name asked nothing: $(shown_windows)"
  shot "question-$name"
  for text in "Delete recorded audio file" "\"$name\"" "Can't UNDO this operation!"; do
    grep -qF "$text" "$HOST_DISPLAY_DUMP/$question.txt" ||
      fail "the question about $name does not say $text: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
  done
  # A take's region 0 has no name of its own: no region named in brackets.
  grep -qF '("' "$HOST_DISPLAY_DUMP/$question.txt" &&
    fail "the question about $name names a region: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
  for text in Delete Keep "Delete All"; do
    shows "$question" Button "$text" || fail "the question about $name has no $text button"
  done
  button=$(awk -v want="$answer" '$1 == "control" && $3 == "Button" {
             label = $9; for (i = 10; i <= NF; ++i) label = label " " $i
             if (label == want) {print $2; exit}
           }' "$HOST_DISPLAY_DUMP/$question.txt")
  [[ -n "$button" ]] || fail "no $answer button: $(cat "$HOST_DISPLAY_DUMP/$question.txt")"
  click_control "$question" "$button" || fail "the $answer button could not be clicked"
  wait_gone "$question" || fail "the question about $name stayed"
}
# Take 1 kept: the region goes, the file stays as it was.
clear_take 1 Take-01 Keep Delete
await "the first take's region did not go" "takes_shown 1" kept
cmp -s "$take1" "$work/take1-before.wav" || fail "keeping Take-01 changed it on the disk"
[[ -f "$take2" ]] || fail "keeping Take-01 removed Take-02"
# Take 2 deleted by Backspace: the region, the file and its overview go.
clear_take 1 Take-02 Delete BackSpace
await "the second take's region did not go" "takes_shown 0" deleted
gone() { ! ls "$folder"/Take-02.* >/dev/null 2>&1; }
wait_until 10 gone || fail "Take-02's files are still on the disk: $(ls "$folder" | tr '\n' ' ')"
cmp -s "$take1" "$work/take1-before.wav" || fail "deleting Take-02 changed Take-01"
echo "cleared: $(ls "$folder" | tr '\n' ' ')"

menu_save_as cleared
menu_save_as cleared-again
quit_unsaved
cmp "$work/cleared.MSP" "$work/cleared-again.MSP" || fail "saving twice gave different bytes"
"$songtool" regions "$work/cleared.MSP" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
grep -q "^region" "$work/regions.txt" && fail "the cleared song still places a region: $(cat "$work/regions.txt")"
"$songtool" files "$work/cleared.MSP" >"$work/files.txt" 2>&1 || { cat "$work/files.txt"; fail "the saved song does not open"; }
cat "$work/files.txt"
[[ $(grep -c '^file ' "$work/files.txt") -eq 1 ]] && grep -q '^file Take-01 ' "$work/files.txt" ||
  fail "the cleared song does not keep Take-01's record alone: $(cat "$work/files.txt")"
echo "PASS ($mode): Keep left Take-01 on the disk and in the song, Delete took Take-02 and its overview away"
