#!/usr/bin/env bash
# A take recorded while the audio window is open is listed there at once,
# on a virtual X display bare or (with "openbox" as the second argument)
# under a window manager. With "DirectSound" chosen on the "Audio Driver"
# page, a song whose track 1 plays a mono track object on input channel 1 is
# opened; the WAV-file input device plays a quiet noise made by numpy.
# Track 1's record button asks for the record path (the base name "Take");
# the audio window (Ctrl+6) lists no file; View > Files sorted by > Size.
# Record (keypad *) for about 2 s of the output device's time, Stop
# (Enter): without another key or click the window lists one file with its
# region; a second take of about 4 s: two files, the second take's first.
# File > Save As: the saved song holds the records of Take-01 and Take-02.
# Usage: take-listed-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-take-listed
source "$(dirname "$0")/audio-song-opening.sh"
source "$(dirname "$0")/../../audio/tests/record-buttons.sh"

# The file rows of the audio window's list (its file name bars, plain or
# selected, 5 pixels high at least, below one another 90 pixels right of
# the first bar's left end: past the disclosure box and the name): their
# count, then for each the width of the widest red run (its region's frame)
# between it and the next file row.
file_rows() {
  "$python" - "$work/now.ppm" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from ppm import Ppm
img = Ppm(sys.argv[1])
bars = {(0xC0, 0xC8, 0xD8), (0x40, 0x60, 0xA0)}
first = None
for y in range(img.h):
    for x in range(img.w - 8):
        if all(img.at(x + i, y) in bars for i in range(8)):
            first = (x, y)
            break
    if first:
        break
rows = []
if first:
    x, y = first
    while y < img.h:
        if img.at(x + 90, y) not in bars:
            y += 1
            continue
        s = y
        while y < img.h and img.at(x + 90, y) in bars:
            y += 1
        if y - s >= 5:
            rows.append([s, y])
red = lambda c: c[0] > 150 and c[1] < 90 and c[2] < 90
widths = []
for i, (s, e) in enumerate(rows):
    end = rows[i + 1][0] if i + 1 < len(rows) else min(img.h, e + 30)
    best = 0
    for y in range(e, end):
        run = 0
        for x in range(first[0], img.w):
            run = run + 1 if red(img.at(x, y)) else 0
            best = max(best, run)
    widths.append(best)
print(len(rows), *widths)
PY
}

# 60 s of quiet stereo noise.
record_noise "$work/in.wav" 60 60 2000 || exit 1
voices_song "$work/one.mid" 1 || exit 1
"$songtool" audio-objects "$work/one.mid" "$work/record.MSP" 0:0 >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }

choose_file_device_driver
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_IN="$work/in.wav"
rm -f "$work/out.wav"
start "$work/record.MSP"
arm_first_track Take
focus_frame || fail "no keyboard"
xkey "$frame" ctrl+6
# The window is open (its header's tool buttons drawn) and lists nothing.
await "the audio window did not open" 'find_colour e8e8e8 >/dev/null' audio-window
[[ $(file_rows) == 0 ]] || fail "the audio window lists files before recording: $(file_rows)"
# View > Files sorted by > Size: the longer take first.
xdo "$frame" mousemove --window "$frame" 297 9 click 1
settle "$frame"
xdo "$frame" mousemove --window "$frame" 386 31
settle "$frame"
xdo "$frame" mousemove --window "$frame" 429 31
settle "$frame"
xdo "$frame" mousemove --window "$frame" 429 65 click 1
settle "$frame"

output_playing
# Take N of SECONDS s; then the list is read with the condition.
listed_take() {
  record_take "$1" "$2" "read -r n w1 w2 < <(file_rows); $3" "the audio window does not list take $1 as it should" 15
}
listed_take 1 2 '((n == 1 && w1 > 20))'
# The second, longer take comes first in the list at once.
listed_take 2 4 '((n == 2 && w1 > w2 + 20 && w2 > 20))'
echo "listed: $(file_rows) (files, then their regions' widths)"

menu_save_as takes
quit_unsaved
"$songtool" files "$work/takes.MSP" >"$work/files.txt" 2>&1 || { cat "$work/files.txt"; fail "the saved song does not open"; }
cat "$work/files.txt"
grep -q '^file Take-01 ' "$work/files.txt" && grep -q '^file Take-02 ' "$work/files.txt" ||
  fail "the saved song does not hold both takes: $(cat "$work/files.txt")"
echo "PASS ($mode): each take was listed in the open audio window as soon as it was recorded"
