#!/usr/bin/env bash
# The audition on a virtual X display, bare or (with "openbox" as the second
# argument) under a window manager, through "DirectSound" on the WAV-file
# device. A 3 s WAV made by sox (a 440 Hz tone under a tremolo, with a quiet
# sweep that lets offsets be found) is dropped on track 1; the audio window
# (Ctrl+6) lists it.
# - Its region selected and its start dragged right, the header's Play
#   button plays the region: the output holds the source sample for sample,
#   the whole region and no more, and the button goes off by itself at the
#   region's end.
# - A press held in the row left of the region plays the file from the
#   pressed frame: the play cursor runs along the row while the mouse is
#   held; the release stops it.
# - The region opened in the sample editor (a double click in the arrange):
#   the header's Play button plays the selected region, its cursor marked in
#   the overview strip; a press held in the overview strip plays from there.
# Usage: audition-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-audition
source "$(dirname "$0")/audio-song-opening.sh"
# The device keeps real time, as a sound card does: on the fast clock the
# driver takes parts as fast as they come and, on a loaded machine, plays out
# a region's audition ahead of the disk thread's read-ahead (silence, and the
# audition ends by its position).
export HOST_AUDIO_CLOCK=realtime

# The header buttons of a window: the first row between Y1 and Y2 that holds
# at least COUNT runs of 36..40 pixels of the buttons' fill (lit or not), as
# "y x1 x2 ..." (each run's middle).
buttons() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from ppm import Ppm
img = Ppm(sys.argv[1])
y1, y2, count = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
fills = {(0xE8, 0xE8, 0xE8), (0x90, 0xC0, 0x90)}
for y in range(max(y1, 0), min(y2, img.h)):
    runs, x = [], 0
    while x < img.w:
        if img.at(x, y) in fills:
            c = img.at(x, y)
            s = x
            while x < img.w and img.at(x, y) == c:
                x += 1
            if 36 <= x - s <= 40:
                runs.append((s + x) // 2)
        else:
            x += 1
    # Neighbours 44 pixels apart.
    for i in range(len(runs) - count + 1):
        if all(runs[i + k + 1] - runs[i + k] == 44 for k in range(count - 1)):
            print(y, *runs[i:i + count])
            sys.exit(0)
sys.exit(1)
PY
}
# The colour of one pixel as RRGGBB.
pixel() { "$python" "$screen" colour "$work/now.ppm" "$1" "$2"; }
lit() { [[ "$(pixel "$1" "$2")" == 90C090 ]]; }
# The column of a vertical line of COLOUR at least H pixels tall from row Y
# between X1 and X2 (the play cursor inverts the row), or nothing.
line_of() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$4" "$5" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[7])
from ppm import Ppm
img = Ppm(sys.argv[1])
want = tuple(int(sys.argv[2][i:i + 2], 16) for i in (0, 2, 4))
x1, x2, y, h = (int(v) for v in sys.argv[3:7])
for x in range(max(x1, 0), min(x2, img.w)):
    if all(img.at(x, y + i) == want for i in range(h)):
        print(x)
        sys.exit(0)
sys.exit(1)
PY
}

# The driver: DirectSound on the WAV-file device.
choose_file_device_driver

make_bars_song
# Six seconds: a held press is told from the file's end even when the
# looks while it is held take seconds.
make_tone 6 tremolo
frames=$(soxi -s "$work/tone.wav")
rate=$(soxi -r "$work/tone.wav")

# The device writes one file while the program runs (silence while nothing
# plays); each audition is looked for in what it wrote after a mark.
export HOST_AUDIO_OUT="$work/out.wav"
partial="$work/out.wav.partial"
mark() { stat -c %s "$partial" 2>/dev/null || echo 0; }
# Waits until the device has written a second more than BYTES.
written_past() {
  local want=$(($1 + 176400)) deadline=$((SECONDS + 20))
  while (( $(mark) < want )); do
    ((SECONDS < deadline)) || return 1
    read -r -t 0.05 <> <(:) 2>/dev/null
  done
}
# Checks what the device wrote after byte MARK: one run of sound, the source
# sample for sample from source frame FROM (within TOLERANCE frames) for
# LENGTH frames (within one 10 ms block; "held": at least 0.2 s, ending
# before the source's end), silence after it. Prints "start length" of the
# source part found.
played() {
  "$python" - "$work/tone.wav" "$2" "$3" "$4" "$partial" "$1" <<'PY'
import sys, wave, struct
import numpy as np

def read(path):
    with wave.open(path) as w:
        assert w.getsampwidth() == 2, path
        rate, n = w.getframerate(), w.getnchannels()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.int32)
    return rate, data.reshape(-1, n)

def read_partial(path, mark):
    """The frames written after byte `mark` of the file being written."""
    raw = open(path, 'rb').read()
    fmt = raw.index(b'fmt ') + 8
    channels, rate = struct.unpack_from('<HI', raw, fmt + 2)
    align, bits = struct.unpack_from('<HH', raw, fmt + 12)
    assert bits == 16, bits
    data = raw.index(b'data') + 8
    start = data + max(0, -(-(mark - data) // align) * align)
    body = raw[start:]
    body = body[:len(body) // align * align]
    return rate, np.frombuffer(body, dtype='<i2').astype(np.int32).reshape(-1, channels)

_, src = read(sys.argv[1])
src = src[:, 0]
want_from, tolerance, want_length = int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
rate, out = read_partial(sys.argv[5], int(sys.argv[6]))
left = out[:, 0]
for c in range(1, out.shape[1]):
    assert np.array_equal(out[:, c], left), 'channel %d differs from the left one' % c
loud = np.flatnonzero(np.abs(left) > 40)
assert len(loud), 'no sound in the output'
first, last = loud[0], loud[-1] + 1
# The source frame whose next 256 frames the output's first loud ones are
# (within 2: the level's rounding).
piece = left[first:first + 256]
assert len(piece) == 256, 'the sound is cut short'
# Candidates by the first sample, then the whole piece (the full table of
# every window would take gigabytes for a long source).
windows = np.lib.stride_tricks.sliding_window_view(src, 256)
candidates = np.flatnonzero(np.abs(src[:len(windows)] - piece[0]) <= 2)
near = np.abs(windows[candidates] - piece).max(axis=1) if len(candidates) else np.array([1 << 20])
best = int(np.argmin(near))
assert near[best] <= 2, 'the first sound is not the source (%d off at best)' % near[best]
base = int(candidates[best])
# Back to where the source and the output part (the quiet first frames).
while first > 0 and base > 0 and abs(left[first - 1] - src[base - 1]) <= 2:
    first -= 1
    base -= 1
# The source run from `first`, sample for sample.
length = min(last - first, len(src) - base)
diff = np.abs(left[first:first + length] - src[base:base + length])
bad = np.flatnonzero(diff > 2)
if len(bad):
    sys.stderr.write('sound at %d..%d of %d frames after the mark; source %d; output %s; source %s\n' % (
        first, last, len(left), base, left[first:first + 8], src[base:base + 8]))
assert not len(bad), 'the output differs from the source %d frames into the sound (source frame %d)' % (
    bad[0], base + bad[0])
after = left[first + length:]
assert not np.any(np.abs(after) > 40), 'sound follows the auditioned part (%d frames later)' % (
    np.flatnonzero(np.abs(after) > 40)[0])
assert abs(base - want_from) <= tolerance, 'the audition starts at source frame %d, not %d' % (base, want_from)
if want_length == 'held':
    assert length >= rate // 5, 'the audition lasted %d frames' % length
    assert base + length < len(src) - rate // 10, 'the audition did not stop at the release'
else:
    assert abs(length - int(want_length)) <= rate // 100, 'the audition lasted %d frames, not %s' % (length, want_length)
print(base, length)
PY
}

# A held press is judged by where its sound ends, which tells a release
# from the file's own end only when the mouse came up well before the end.
# Under load the looks while the mouse is held can take seconds: then the
# press is tried again (the third try is judged whatever its length).
held_from() { held_start=${EPOCHREALTIME/./}; }
released_before_end() {
  local held_us=$((${EPOCHREALTIME/./} - held_start))
  local left_us=$((($frames - $1) * 1000000 / rate - 300000))
  ((held_us < left_us || $2 == 3)) && return 0
  echo "the mouse was held $((held_us / 1000)) ms of the $((left_us / 1000)) ms left in the file; pressed again"
  return 1
}

open_bars_song
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped
wait_file "$work/tone.ovm" 20 || fail "no overview file beside the dropped file"

# The audio window; its region row selected by a click on its name.
xkey "$frame" ctrl+6
await "the audio window does not list the dropped file" 'read -r nx ny < <(find_colour c0c8d8 || find_colour 4060a0)' audio-window
await "the audio window does not show the file's region" 'read -r gx gy < <(find_colour e0e4ec)' regions
xdo "$frame" mousemove $((gx + 20)) $((gy + 4)) click 1
await "a click on the region's name did not select it" 'find_colour 4060a0 "$gx" "$gy" >/dev/null' region-selected
await "the audio window shows no Link, Loop and Play buttons" 'read -r by bx1 bx2 bx3 < <(buttons $((ny - 70)) "$ny" 3)' buttons
echo "the header's buttons at y $by: $bx1 $bx2 $bx3"
lit "$bx3" "$by" && fail "the Play button is lit before anything plays"

# The region's start dragged 100 pixels right in its row.
read -r rx ry2 < <(find_colour c02020 "$gx" "$gy") || fail "the region row shows no region frame"
read -r rowright < <("$python" - "$work/now.ppm" "$rx" "$ry2" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[4])
from ppm import Ppm
img = Ppm(sys.argv[1])
x, y = int(sys.argv[2]), int(sys.argv[3])
while x + 1 < img.w and img.at(x + 1, y) == (0xC0, 0x20, 0x20):
    x += 1
print(x)
PY
)
width=$((rowright - rx + 1))
echo "the region row's picture: x $rx..$rowright ($width columns)"
xdo "$frame" mousemove $((rx + 2)) $((ry2 + 8)) mousedown 1
xdo "$frame" mousemove $((rx + 50)) $((ry2 + 8))
# While the button is held the region's start shows a bracket: a black line
# the row's height where the start now is.
await "no bracket at the dragged start" 'bx=$(line_of 000000 $((rx + 40)) $((rx + 60)) "$ry2" 10)' dragging
echo "the start's bracket at x $bx while dragging"
xdo "$frame" mousemove $((rx + 102)) $((ry2 + 8)) mouseup 1
await "the region's start did not follow the drag" 'read -r mx _ < <(find_colour c02020 "$gx" "$gy") && ((mx >= rx + 95))' start-dragged
! line_of 000000 $((rx + 90)) $((rx + 110)) "$ry2" 10 >/dev/null || fail "the bracket stayed after the release"
per=$((frames / width))
region_start=$((100 * per))

# Play: lit while the region plays, off again at its end by itself (the
# region from its new start to the file's end).
at=$(mark)
xdo "$frame" mousemove "$bx3" "$by" click 1
await "the Play button did not light" 'lit "$bx3" "$by"' playing
deadline=$((SECONDS + 20))
until look && ! lit "$bx3" "$by"; do
  ((SECONDS < deadline)) || fail "the audition did not end at the region's end"
done
written_past "$at" || fail "the device wrote nothing after the audition"
read -r from length < <(played "$at" "$region_start" 0 $((frames - region_start))) ||
  fail "the Play button's audition is not the region"
echo "Play: source frames $from..$((from + length)) of $frames, sample for sample"

# A press held 30 columns into the row, left of the region: the file plays
# from there; the cursor (the row inverted: 0F0F0F) runs right.
press=$((rx + 30))
cursor_runs() {
  cx=$(line_of 0F0F0F "$press" "$rowright" $((ry2 + 1)) 2) && ((cx >= press + 25))
}
for try in 1 2 3; do
  at=$(mark)
  held_from
  xdotool_retry mousemove "$press" $((ry2 + 6)) mousedown 1
  await "no play cursor ran along the row while the mouse was held" cursor_runs cursor
  echo "the play cursor at x $cx (pressed at $press)"
  xdo "$frame" mouseup 1
  await "the audition did not stop at the release" '! lit "$bx3" "$by" && ! line_of 0F0F0F "$rx" "$rowright" $((ry2 + 1)) 2 >/dev/null' released
  written_past "$at" || fail "the device wrote nothing after the held press"
  released_before_end $((30 * per)) "$try" && break
done
read -r from length < <(played "$at" $((30 * per)) $((2 * per)) held) || fail "the held press did not play from its frame"
echo "held press: source frames $from..$((from + length)), pressed at frame $((30 * per))"

# The audio window closed by its close box; the region opened in the sample
# editor by a double click in the arrange.
xdo "$frame" mousemove $((nx + 528)) $((ny - 54)) click 1
await "the audio window did not close" '! find_colour c0c8d8 >/dev/null && ! find_colour e0e4ec >/dev/null' closed
xdo "$frame" mousemove $((l2 + 20)) "$ry" click --repeat 2 --delay 60 1
await "no sample editor opened" 'find_colour FF9FFF >/dev/null && read -r sy sx1 sx2 < <(buttons "$fy" 100000 2)' editor
echo "the editor's Play and Loop buttons at y $sy: $sx1 $sx2"
# The overview strip: 30 pixels below the header (58 pixels from the
# client's top, the buttons' first row 4 pixels below it); the playback
# mark inverts its top row too (D4D0C8 inverted: 2B2F37).
marky=$((sy - 4 + 58))
stripy=$((marky + 15))
# Its picture's first column and width: the white run of its top row.
read -r stripl stripw < <("$python" - "$work/now.ppm" $((marky + 2)) "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[3])
from ppm import Ppm
img = Ppm(sys.argv[1])
y = int(sys.argv[2])
x = 0
while x < img.w and not all(img.at(x + i, y) == (255, 255, 255) for i in range(8)):
    x += 1
s = x
while x < img.w and img.at(x, y) == (255, 255, 255):
    x += 1
print(s, x - s)
PY
)
((stripw > 300)) || fail "the editor shows no overview strip (a white run of ${stripw:-0} pixels at x ${stripl:-?})"
echo "the overview strip's picture: x $stripl, $stripw columns"
at=$(mark)
xdo "$frame" mousemove "$sx1" "$sy" click 1
await "the editor's Play button did not light" 'lit "$sx1" "$sy"' editor-playing
# The cursor's mark in the overview strip (the strip inverted: 2B2F37).
await "no playback mark in the overview strip" 'line_of 2B2F37 0 100000 "$marky" 1 >/dev/null' editor-cursor
deadline=$((SECONDS + 20))
until look && ! lit "$sx1" "$sy"; do
  ((SECONDS < deadline)) || fail "the editor's audition did not end at the region's end"
done
written_past "$at" || fail "the device wrote nothing after the editor's audition"
read -r from length < <(played "$at" "$region_start" $((2 * per)) $((frames - region_start))) ||
  fail "the editor's Play did not play the region"
echo "editor Play: source frames $from..$((from + length)) (the region from about $region_start)"

# A press held in the overview strip a quarter in plays from there.
strip_per=$((frames / stripw))
for try in 1 2 3; do
  at=$(mark)
  held_from
  xdotool_retry mousemove $((stripl + 100)) "$stripy" mousedown 1
  await "no playback mark ran along the strip while the mouse was held" \
    'mark=$(line_of 2B2F37 $((stripl + 102)) 100000 "$marky" 1) && ((mark >= stripl + 106))' strip-held
  xdo "$frame" mouseup 1
  await "the strip's audition did not stop at the release" '! line_of 2B2F37 $((stripl + 102)) 100000 "$marky" 1 >/dev/null' strip-released
  written_past "$at" || fail "the device wrote nothing after the strip's press"
  released_before_end $((100 * strip_per)) "$try" && break
done
read -r from length < <(played "$at" $((100 * strip_per)) $((2 * strip_per)) held) ||
  fail "the strip's press did not play the file from its frame"
echo "strip press: source frames $from..$((from + length)), pressed at frame $((100 * strip_per))"
look editor-after
quit
echo "ok ($mode)"
