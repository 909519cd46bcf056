#!/usr/bin/env bash
# The sample editor on a virtual X display, bare or (with "openbox" as the
# second argument) under a window manager: a 10 s 440 Hz WAV made by sox is
# dropped on track 1 of a song's arrange window; a double click on the
# region opens the sample editor, which draws the waveform; a range selected
# by a mouse drag across the rows and Functions > Normalize (answered with
# Process) changes those frames of the file on disk to full scale and no
# others (read back by sox), Edit > Undo gives the file back byte for byte.
# Before that, Functions > Change Gain... with -6 dB typed into its window
# brings the whole region to half level, and Undo takes it back; after it,
# Functions > Sample Rate Convert... and Convert in the time and pitch window
# make it a 22050 Hz file of the same tone, and Undo takes that back; the
# control wheel zooms in, and so does a band dragged with Control held; Update File Information reads the file anew after
# it changed on disk; closing the editor after an edit asks whether to keep
# it.
# Usage: sample-editor-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
songtool="$3"
dropper="$4"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

shots_name=sample-editor
source "$(dirname "$0")/sample-editor-opened.sh"

# Functions > Change Gain... (its second item) on the selected region: the
# window opens at the mouse; -6 dB typed into its dB field and OK bring
# every frame of the file to the model's level (x 0.5012, computed by numpy),
# Undo gives the bytes back.
xkey "$frame" alt+u
xkey "$frame" Down
xkey "$frame" Return
# The window is the MDI child with the active caption (the editor's turns
# grey): its client area starts below that caption.
gain_window() {
  shot gain-window && read -r cl _ cr cb cn < <(colour_box gain-window 0A246A) && (( cn > 2000 && cr - cl > 300 ))
}
wait_until 10 gain_window || fail "Change Gain... opened no window"
gx=$cl gy=$((cb + 1))
# The field opens with its text selected: the typing replaces it (keys, as
# xdotool would take a typed "-6" for an option).
xdo "$frame" mousemove $((gx + 280)) $((gy + 14)) click 1
xkey "$frame" minus 6
xkey "$frame" Return
shot gain-typed
xdo "$frame" mousemove $((gx + 225)) $((gy + 116)) click 1
frames=$(soxi -s "$work/original.wav")
at_half() {
  "$python" "$(dirname "$0")/sample_model.py" gain "$work/original.wav" "$work/tone.wav" 0 "$frames" -4988 |
    grep -qx ok && "$python" - "$work/tone.wav" "$work/original.wav" <<'PY'
import sys, subprocess
import numpy as np
def raw(path):
    return np.frombuffer(subprocess.run(['sox', path, '-t', 'raw', '-e', 'signed', '-b', '16', '-L', '-'],
                                        capture_output=True, check=True).stdout, dtype='<i2').astype(np.float64)
now, was = raw(sys.argv[1]), raw(sys.argv[2])
sys.exit(0 if abs(np.sqrt(np.mean(now ** 2) / np.mean(was ** 2)) - 0.5) < 0.005 else 1)
PY
}
wait_until 15 at_half || fail "Change Gain by -6 dB did not bring the region to half level"
# Gone: the right end of its caption (beside the editor) shows what was below.
gain_closed() { shot gained && [[ "$(colour_at gained $((cr - 30)) $((cb - 5)))" != 0A246A ]]; }
wait_until 10 gain_closed || fail "the Change Gain window stayed open"
xkey "$frame" alt+e
xkey "$frame" Return
wait_until 15 cmp -s "$work/tone.wav" "$work/original.wav" || fail "Undo did not take the gain back"
shot gain-undone

# The file opens whole at 128 frames a pixel: column c of the rows is frame 128 c.
x1=$((gl + 100)) x2=$((gl + 300)) y=$(( (gt + gb) / 2 ))
xdo "$frame" mousemove "$x1" "$y" mousedown 1
xdo "$frame" mousemove $((x1 + 60)) "$y"
xdo "$frame" mousemove "$x2" "$y"
xdo "$frame" mouseup 1
inverted() {
  shot selected && read -r il _ ir _ inn < <(colour_box selected FF9FFF) && (( inn > 500 )) &&
    read -r _ _ _ _ green < <(colour_box selected 006000) && (( green > 2000 ))
}
wait_until 10 inverted || fail "the drag selected no range"
(( il >= x1 - 2 && il <= x1 + 2 && ir >= x2 - 3 && ir <= x2 + 1 )) || fail "the selection is at $il..$ir, the drag went $x1..$x2"

# Functions > Normalize (its first item), the question answered with
# Process (its default).
xkey "$frame" alt+u
xkey "$frame" Return
asked() { question=$(xdotool search --name "^Quarn Kestrom 7 DEMO$" 2>/dev/null | while read -r w; do
  [[ "$w" != "$frame" ]] && viewable "$w" && echo "$w"; done | head -1); [[ -n "$question" ]]; }
wait_until 10 asked || fail "Normalize asked no question"
shot question
xkey "$question" Return 2>/dev/null
normalized() {
  "$python" - "$work/tone.wav" "$work/original.wav" "$(( (x1 - gl) * 128 ))" "$(( (x2 - gl) * 128 ))" <<'PY'
import sys, subprocess
import numpy as np
def raw(path):
    return np.frombuffer(subprocess.run(['sox', path, '-t', 'raw', '-e', 'signed', '-b', '16', '-L', '-'],
                                        capture_output=True, check=True).stdout, dtype='<i2').astype(np.int32)
now, was = raw(sys.argv[1]), raw(sys.argv[2])
a, b = int(sys.argv[3]), int(sys.argv[4])
ok = len(now) == len(was) and np.max(np.abs(now[a:b])) == 32767 and np.array_equal(now[:a], was[:a]) and \
    np.array_equal(now[b:], was[b:]) and abs(np.max(np.abs(now[a:b])) / np.max(np.abs(was[a:b])) - 4) < 0.05
sys.exit(0 if ok else 1)
PY
}
wait_until 15 normalized || fail "Normalize did not bring the selected frames of the file to full scale"
shot normalized

# Edit > Undo (its first item): the file as it was.
xkey "$frame" alt+e
xkey "$frame" Return
wait_until 15 cmp -s "$work/tone.wav" "$work/original.wav" || fail "Undo did not give the file back"
shot undone

# Functions > Sample Rate Convert... (its last item) opens the time and pitch
# window on the file's rate; 22050 typed as the destination and Convert turn
# the whole file into a 22050 Hz file of half the frames, the tone still at
# 440 Hz (numpy); Undo gives the bytes back. Ctrl+A (Select All) first: the
# whole file is converted without the question.
xkey "$frame" ctrl+a
xkey "$frame" alt+u
xkey "$frame" Up
xkey "$frame" Return
machine() { shot machine && read -r ml _ mr mb mn < <(colour_box machine 0A246A) && (( mn > 5000 && mr - ml > 500 )); }
wait_until 10 machine || fail "Sample Rate Convert... opened no time and pitch window"
mx=$ml my=$((mb + 1))
xdo "$frame" mousemove $((mx + 603)) $((my + 129)) click 1
xtype "$frame" "22050"
xkey "$frame" Return
xdo "$frame" mousemove $((mx + 514)) $((my + 149)) click 1
converted() {
  [[ "$(soxi -r "$work/tone.wav" 2>/dev/null)" == 22050 ]] && "$python" - "$work/tone.wav" <<'PY'
import sys, subprocess
import numpy as np
y = np.frombuffer(subprocess.run(['sox', sys.argv[1], '-t', 'raw', '-e', 'signed', '-b', '16', '-L', '-'],
                                 capture_output=True, check=True).stdout, dtype='<i2').astype(np.float64)
f = np.abs(np.fft.rfft(y * np.hanning(len(y))))
sys.exit(0 if abs(len(y) - 220500) <= 5 and abs(np.argmax(f) * 22050 / len(y) - 440) < 1 else 1)
PY
}
wait_until 20 converted || fail "Convert did not make the file a 22050 Hz file of the same tone"
shot converted
# Its close box closes the time and pitch window: the editor is in front
# again (its caption active, where it was when it opened).
xdo "$frame" mousemove $((mr - 9)) $((mb - 8)) click 1
editor_front() { shot front && [[ "$(colour_at front $((el + 200)) $((et + 3)))" == 0A246A ]]; }
wait_until 10 editor_front || fail "the time and pitch window did not close"
xkey "$frame" alt+e
xkey "$frame" Return
wait_until 15 cmp -s "$work/tone.wav" "$work/original.wav" || fail "Undo did not take the conversion back"

# Seven steps of the control wheel over the rows zoom in from 128 frames a
# pixel to one: the tone's band (every column from its minimum to its maximum)
# becomes a curve of single periods, far fewer waveform pixels.
wave_pixels() {
  local a b
  read -r _ _ _ _ a < <(colour_box "$1" 006000)
  read -r _ _ _ _ b < <(colour_box "$1" FF9FFF)
  echo $((a + b))
}
band_shown() { shot unzoomed && before=$(wave_pixels unzoomed) && (( before > 20000 )); }
wait_until 10 band_shown || fail "the restored file's waveform is not shown ($before pixels)"
xdo "$frame" mousemove $((gl + 200)) $(( (gt + gb) / 2 )) keydown ctrl click --repeat 7 --delay 30 4 keyup ctrl
zoomed() { shot zoomed && (( $(wave_pixels zoomed) * 3 < before )); }
wait_until 10 zoomed || fail "the control wheel did not zoom in ($before waveform pixels before, $(wave_pixels zoomed) after)"
# Seven steps back out; then a band 20 pixels wide dragged over the rows with
# Control held: its 2560 frames fill the view at 8 frames a pixel, the band
# of the tone a curve again.
xdo "$frame" mousemove $((gl + 200)) $(( (gt + gb) / 2 )) keydown ctrl click --repeat 7 --delay 30 5 keyup ctrl
wait_until 10 band_shown || fail "the control wheel did not zoom out again ($before pixels)"
bx=$((gl + 200)) by=$((gt + 20))
xdo "$frame" mousemove "$bx" "$by" keydown ctrl mousedown 1
xdo "$frame" mousemove $((bx + 10)) $((by + 20))
xdo "$frame" mousemove $((bx + 20)) $((by + 40))
shot band  # the band as it is dragged (looked at)
xdo "$frame" mouseup 1 keyup ctrl
band_zoomed() { shot band-zoomed && (( $(wave_pixels band-zoomed) * 3 < before )); }
wait_until 10 band_zoomed || fail "the band did not zoom in ($before waveform pixels before, $(wave_pixels band-zoomed) after)"

# The file made 5 s long on disk (a new file put in its place) and Audio
# File > Update File Information (its first item, the menu left of
# Functions): the editor works on the file as it now is.
sox -D -n -r 44100 -b 16 -c 1 "$work/short.wav" synth 5 sine 440 gain -12 || exit 1
cp "$work/short.wav" "$work/original.wav"
mv "$work/short.wav" "$work/tone.wav"
xkey "$frame" alt+u
xkey "$frame" Left
xkey "$frame" Return

# Functions > Invert (its sixth item) over the whole file, Process answered;
# ctrl+F4 then closes the editor, and the Audio page's "Warning before
# closing Sample Edit" box (checked as the preferences start) asks whether
# to keep the edit: Undo gives the file back as the window closes.
xkey "$frame" ctrl+a
xkey "$frame" alt+u
for _ in 1 2 3 4 5; do xkey "$frame" Down; done
xkey "$frame" Return
wait_until 10 asked || fail "Invert asked no question"
xkey "$question" Return 2>/dev/null
wait_gone "$question" || fail "Process did not answer the question"
inverted_file() {
  "$python" - "$work/tone.wav" "$work/original.wav" <<'PY'
import sys, subprocess
import numpy as np
def raw(path):
    return np.frombuffer(subprocess.run(['sox', path, '-t', 'raw', '-e', 'signed', '-b', '16', '-L', '-'],
                                        capture_output=True, check=True).stdout, dtype='<i2').astype(np.int32)
now, was = raw(sys.argv[1]), raw(sys.argv[2])
sys.exit(0 if len(now) == len(was) == 220500 and np.array_equal(now, np.minimum(-was, 32767)) else 1)
PY
}
wait_until 15 inverted_file || fail "Invert did not invert the 5 s file read again by Update File Information"
shot inverted
xkey "$frame" ctrl+F4
wait_until 10 asked || fail "closing the editor after an edit asked nothing"
shows "$question" Static ".*Keep the last edit of.*" && shows "$question" Button Keep ||
  fail "the closing question does not read as the program asks it"
shot keep-question
id=$(button_id "$question" Undo)
[[ -n "$id" ]] || fail "the closing question has no Undo button"
click_control "$question" "$id" || fail "the Undo button could not be clicked"
wait_gone "$question" || fail "Undo did not answer the closing question"
wait_until 15 cmp -s "$work/tone.wav" "$work/original.wav" || fail "Undo as the editor closed did not give the file back"
editor_gone() { shot closed && read -r _ _ _ _ n < <(colour_box closed FF9FFF) && (( n < 100 )); }
wait_until 10 editor_gone || fail "the editor stayed open"

xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && click_control "$box" 101
ends "$pid" || fail "the sequencer did not quit"
echo "($mode) in the sample editor a region's gain changed by -6 dB, a dragged range normalized and the file converted to 22050 Hz changed the file, Undo restored it each time; the file changed on disk was read again, and closing after an invert asked, Undo there restoring it"
