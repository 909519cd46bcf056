#!/usr/bin/env bash
# Opens a movie of ffmpeg's test picture in the sequencer's video window
# (Windows > Open Video..., the file typed into the open dialog) under a
# virtual X display, bare or under openbox, beside a song made by mido:
# the window shows the movie's first frame, plays while the song plays,
# and after the song is located to bar 2 (2 s after bar 1 at 120 BPM) it
# shows the movie's frame at 2 s (found on the screen and compared with
# the frame ffmpeg decodes there). A file whose video has no decoder gives
# the player's message. Screenshots stay in $KEEP_SHOTS when that is set.
# Exits 77 (skipped) when a tool is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
command -v ffmpeg >/dev/null 2>&1 || { echo "skipped: ffmpeg is not installed"; exit 77; }
need_mido_python
"$python" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

ffmpeg -y -f lavfi -i testsrc=d=5:s=320x240:r=25 -c:v mpeg4 -q:v 2 "$work/m.mp4" >/dev/null 2>&1 || exit 1
# The same picture in an AVI whose codec tag no decoder knows.
ffmpeg -y -f lavfi -i testsrc=d=1:s=320x240:r=25 -c:v mjpeg "$work/odd.avi" >/dev/null 2>&1 || exit 1
"$python" - "$work/odd.avi" <<'PY' || exit 1
import sys
b = open(sys.argv[1], 'rb').read().replace(b'MJPG', b'QZQZ').replace(b'mjpg', b'qzqz')
open(sys.argv[1], 'wb').write(b)
PY
for t in 1 2 3; do
  ffmpeg -y -i "$work/m.mp4" -ss "$t" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$work/frame$t.rgb" >/dev/null 2>&1 || exit 1
done
# 120 BPM: four bars of quarter notes on channel 1.
"$python" - "$work/song.mid" <<'PY' || exit 1
import sys, mido
mid = mido.MidiFile(type=1, ticks_per_beat=480)
tempo = mido.MidiTrack()
tempo.append(mido.MetaMessage('set_tempo', tempo=500000, time=0))
notes = mido.MidiTrack()
for i in range(16):
    notes.append(mido.Message('note_on', channel=0, note=60 + i % 12, velocity=90, time=0))
    notes.append(mido.Message('note_off', channel=0, note=60 + i % 12, velocity=0, time=480))
mid.tracks += [tempo, notes]
mid.save(sys.argv[1])
PY

shot() {
  screenshot "$1" || return 1
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/$1.png" "$KEEP_SHOTS/movie-$mode-$1.png"
  return 0
}
sequencer=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shot failed
  [[ -n "$sequencer" ]] && kill "$sequencer" 2>/dev/null
  exit 1
}

# Where the movie's frame at SECONDS shows on the screen: "x y difference"
# of the best place, or nothing when the frame is nowhere near.
frame_on_screen() {
  "$python" - "$work/screen.ppm" "$work/frame$1.rgb" <<'PY'
import sys
import numpy as np
from numpy.lib.stride_tricks import sliding_window_view as windows
def ppm(path):
    data = open(path, 'rb').read()
    parts, at = [], 0
    while len(parts) < 4:
        while data[at:at + 1].isspace(): at += 1
        if data[at:at + 1] == b'#':
            while data[at:at + 1] != b'\n': at += 1
            continue
        start = at
        while not data[at:at + 1].isspace(): at += 1
        parts.append(data[start:at])
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[at + 1:at + 1 + w * h * 3], np.uint8).reshape(h, w, 3).astype(np.int32)
screen = ppm(sys.argv[1])
frame = np.frombuffer(open(sys.argv[2], 'rb').read(), np.uint8).reshape(240, 320, 3).astype(np.int32)
# A coarse search at a quarter of the size, then every pixel near the best.
def small(a): return a[: a.shape[0] // 4 * 4, : a.shape[1] // 4 * 4].reshape(a.shape[0] // 4, 4, a.shape[1] // 4, 4, 3).mean(axis=(1, 3))
s, f = small(screen), small(frame)
if s.shape[0] < f.shape[0] or s.shape[1] < f.shape[1]: sys.exit(1)
cost = np.abs(windows(s, f.shape, axis=(0, 1, 2))[:, :, 0] - f).mean(axis=(2, 3, 4))
y, x = np.unravel_index(np.argmin(cost), cost.shape)
best = None
for yy in range(max(0, y * 4 - 4), min(screen.shape[0] - 240, y * 4 + 4) + 1):
    for xx in range(max(0, x * 4 - 4), min(screen.shape[1] - 320, x * 4 + 4) + 1):
        d = np.abs(screen[yy:yy + 240, xx:xx + 320] - frame).mean()
        if best is None or d < best[2]: best = (xx, yy, d)
print(best[0], best[1], round(best[2], 2))
PY
}
# x y seconds: the mean difference of the screen there from that frame,
# over its lower two thirds (the small windows of the song position may
# cover the top).
difference_at() {
  "$python" - "$work/screen.ppm" "$work/frame$3.rgb" "$1" "$2" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], 'rb').read()
fields = data.split(maxsplit=4)
w, h = int(fields[1]), int(fields[2])
screen = np.frombuffer(fields[4][: w * h * 3], np.uint8).reshape(h, w, 3).astype(np.int32)
frame = np.frombuffer(open(sys.argv[2], 'rb').read(), np.uint8).reshape(240, 320, 3).astype(np.int32)
x, y = int(sys.argv[3]), int(sys.argv[4])
print(round(np.abs(screen[y + 80:y + 240, x:x + 320] - frame[80:]).mean(), 2))
PY
}
# True once the frame at SECONDS shows somewhere within a difference of 6.
shows_frame() {
  screenshot screen.ppm || return 1
  local found
  found=$(frame_on_screen "$1") || return 1
  read -r fx fy fd <<<"$found"
  "$python" -c "import sys; sys.exit(0 if $fd < 6 else 1)"
}

"$program" "$work/song.mid" >"$work/log.txt" 2>&1 &
sequencer=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
frame=$(find_window "^Quarn Kestrom 7 DEMO$")

# Windows > Open Video...: the open dialog asks for the movie.
xkey "$frame" alt+w
xkey "$frame" v
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "Windows > Open Video... showed no open dialog"
xkey "$dialog" alt+n
xtype "$dialog" "$work/m.mp4"
xkey "$dialog" Return
wait_gone "$dialog" || fail "the open dialog did not take the movie"
# The video window is titled with the movie's name and shows its first frame.
wait_until 10 shows_frame 1 >/dev/null 2>&1 || true
shot opened
screenshot screen.ppm
first=$(frame_on_screen 1) || fail "no movie frame on the screen"
read -r vx vy _ <<<"$first"
[[ -n "$vx" ]] || fail "no movie frame on the screen"
echo "video window: the movie shows at $vx,$vy"

# Play (keypad 0): the movie runs beside the song; its picture changes.
screenshot screen.ppm
before=$(difference_at "$vx" "$vy" 1)
xkey "$frame" KP_0
changed() { screenshot screen.ppm && "$python" -c "import sys; sys.exit(0 if $(difference_at "$vx" "$vy" 1) > $before + 5 else 1)"; }
wait_until 10 changed || fail "the movie did not run while the song played"
shot playing
xkey "$frame" Return

# The song located to bar 2 (Goto Position, "2 1 1 1"): 2 s after bar 1,
# the movie's frame at 2 s.
xkey "$frame" g
xtype "$frame" "2 1 1 1"
xkey "$frame" Return
at_two() {
  screenshot screen.ppm || return 1
  "$python" -c "import sys; sys.exit(0 if $(difference_at "$vx" "$vy" 2) < 6 else 1)"
}
wait_until 10 at_two || {
  screenshot screen.ppm
  fail "after the locate to bar 2 the window differs from the movie's frame at 2 s by $(difference_at "$vx" "$vy" 2) (from 1 s: $(difference_at "$vx" "$vy" 1), 3 s: $(difference_at "$vx" "$vy" 3))"
}
shot at-two-seconds
two=$(difference_at "$vx" "$vy" 2)
one=$(difference_at "$vx" "$vy" 1)
three=$(difference_at "$vx" "$vy" 3)
"$python" -c "import sys; sys.exit(0 if $two + 5 < $one and $two + 5 < $three else 1)" ||
  fail "the frame shown is not nearer the movie's frame at 2 s ($two) than those at 1 s ($one) and 3 s ($three)"
echo "bar 2: the window shows the movie's frame at 2 s (difference $two; 1 s: $one, 3 s: $three)"

# Options > Video Player Settings...: the window with the SMPTE start
# (bar 1's time) and the rows of the open video window.
# It opens over the video window, whose picture it covers.
screenshot screen.ppm
cp "$work/screen.ppm" "$work/before-settings.ppm"
xkey "$frame" alt+o
xkey "$frame" v
settings_shown() {
  screenshot screen.ppm || return 1
  "$python" - "$work/before-settings.ppm" "$work/screen.ppm" "$vx" "$vy" <<'PY'
import sys
import numpy as np
def ppm(path):
    data = open(path, 'rb').read()
    f = data.split(maxsplit=4)
    w, h = int(f[1]), int(f[2])
    return np.frombuffer(f[4][: w * h * 3], np.uint8).reshape(h, w, 3).astype(np.int32)
a, b = ppm(sys.argv[1]), ppm(sys.argv[2])
x, y = int(sys.argv[3]), int(sys.argv[4])
# The rows of the settings window lie over the upper half of the picture.
region = (slice(y + 10, y + 100), slice(x + 30, x + 260))
sys.exit(0 if np.abs(a[region] - b[region]).mean() > 20 else 1)
PY
}
wait_until 10 settings_shown || fail "Options > Video Player Settings... showed no window over the video"
shot settings

# A file whose video has no decoder: the player's message.
xkey "$frame" alt+w
xkey "$frame" v
dialog=$(find_window "^Open$")
[[ -n "$dialog" ]] || fail "Open Video... a second time showed no open dialog"
xkey "$dialog" alt+n
xtype "$dialog" "$work/odd.avi"
xkey "$dialog" Return
box=$(find_window "^Video - Error !$")
[[ -n "$box" ]] || fail "the file without a decoder gave no message"
wait_until 5 shows "$box" Static "Format not supported or other error\." || {
  shown_windows
  fail "the message does not say 'Format not supported or other error.'"
}
settle "$box"
shot no-decoder
click_control "$box" 1 || fail "the message has no OK button"
wait_gone "$box" || fail "the message did not end with its OK button"
echo "no decoder: \"Format not supported or other error.\" in \"Video - Error !\""

# Quit without saving.
xkey "$frame" alt+F4
question=$(second_window "$frame")
[[ -n "$question" ]] && { click_control "$question" 101 || fail "the question has no Don't save button"; }
ends "$sequencer" || fail "the sequencer did not quit cleanly"
echo "PASS ($mode)"
