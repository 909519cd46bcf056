#!/usr/bin/env bash
# The transport console of the real editor on a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager, while a
# WAV plays in real time on the file device. The WAV's left side is a 1 kHz
# tone (the played pitch is 1 kHz times the play speed), its right side a
# sweep from 300 Hz rising 100 Hz a second (the pitch tells the position).
# Clicks on the console's Play and Stop start and stop the played output;
# FFWD clicked winds the cursor on (the position slider follows), and the
# next Play starts there in the sweep; the scrub knob pressed right of its middle plays at 1.5 times the
# speed and, dragged, at another speed; let go, it stops. The pointer
# resting on Stop brings up the tip. A second start finds the console at a
# place kept from a larger screen; a third, without the skin folder, shows
# the console's built-in controls without pictures. Screenshots go to $SHOTS
# when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or ImageMagick (or
# openbox) is missing.
source "$(dirname "$0")/skinned-editor-session.sh"
export HOST_AUDIO_CLOCK=realtime HOST_AUDIO_OUT="$work/out.wav"
/usr/bin/python3 - "$work/tone.wav" <<'PY' || exit 1
import sys, wave
import numpy as np
t = np.arange(30 * 44100) / 44100.0
left = np.sin(2 * np.pi * 1000 * t)
right = np.sin(2 * np.pi * (300 * t + 50 * t * t))
pcm = (np.stack([left, right], axis=1) * 16000).astype("<i2")
with wave.open(sys.argv[1], "wb") as w:
    w.setnchannels(2); w.setsampwidth(2); w.setframerate(44100); w.writeframes(pcm.tobytes())
PY
copy_editor

fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/transport-fail-$mode.png"
  ls -la "$work"; count_frames; echo "frames $total"; cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
start_editor "$work/tone.wav"
open_console
# A window of its own that the desktop stacks with the editor (owned by its
# frame), not a menu kept over everything.
xwininfo -id "$console" | grep -q "Override Redirect State: no" || fail "the console is shown as a menu or tip"
xprop -id "$console" WM_TRANSIENT_FOR | grep -q "window id" || fail "the console names no owner"
# Where it opens it lies wholly on the screen, its window manager's frame
# too: sets $placed to its place and size.
on_screen() {
  local info sw sh x y w h l=0 r=0 t=0 b=0
  info=$(xwininfo -id "$1" 2>/dev/null) || return 1
  read -r sw sh < <(xwininfo -root | awk '/Width:/ {w = $2} /Height:/ {h = $2} END {print w, h}')
  x=$(awk '/Absolute upper-left X/ {print $4}' <<<"$info")
  y=$(awk '/Absolute upper-left Y/ {print $4}' <<<"$info")
  w=$(awk '/Width:/ {print $2}' <<<"$info")
  h=$(awk '/Height:/ {print $2}' <<<"$info")
  IFS=', ' read -r l r t b < <(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -o '[0-9, ]*$' | grep '[0-9]') ||
    l=0 r=0 t=0 b=0
  placed="${w}x$h at $x, $y (frame $l $r $t $b) on ${sw}x$sh"
  ((x - l >= 0 && y - t >= 0 && x + w + r <= sw && y + h + b <= sh))
}
settle "$console"
on_screen "$console" || fail "the console lies off the screen: $placed"
echo "the console opens inside the screen: $placed"
[[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/transport-opened-$mode.png"
place_console 380 420

# The output file of the play units open now (the file device completes
# it when they close), else the last completed one.
output() { if [[ -e "$work/out.wav.partial" ]]; then echo "$work/out.wav.partial"; else echo "$work/out.wav"; fi; }
# The frames written to it so far, and a count that only grows over the
# run: every frame written to any of the files.
total=0 seen_file="" seen_frames=0
count_frames() {
  local f n
  f=$(output)
  n=$(python3 - "$f" <<'PY'
import sys
try:
    data = open(sys.argv[1], "rb").read()
except OSError:
    print(0); sys.exit()
at = data.find(b"data")
print(max(0, (len(data) - at - 8) // 4) if at >= 0 else 0)
PY
)
  local id
  id="$f:$(stat -c %i "$f" 2>/dev/null)"
  if [[ "$id" != "$seen_file" || $n -lt $seen_frames ]]; then
    seen_file=$id seen_frames=0
  fi
  total=$((total + n - seen_frames)) seen_frames=$n
}
# The pitch of the left and the right side over the last 0.2 s written (with
# PITCH_BACK=N: over the 0.2 s from N frames before the end).
pitch() {
  /usr/bin/python3 - "$(output)" "${PITCH_BACK:-0}" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()
at = data.find(b"data")
x = np.frombuffer(data[at + 8:at + 8 + (len(data) - at - 8) // 4 * 4], dtype="<i2").reshape(-1, 2).astype(float)
n = 8820
if len(x) < n:
    print("0 0"); sys.exit()
back = int(sys.argv[2])
seg = x[len(x) - back:len(x) - back + n] if n <= back <= len(x) else x[-n:]
out = []
for c in (0, 1):
    s = seg[:, c] * np.hanning(n)
    if np.max(np.abs(s)) < 100:
        out.append(0.0); continue
    spec = np.abs(np.fft.rfft(s, 4 * n))
    out.append(np.argmax(spec[1:]) * 44100 / (4 * n) + 44100 / (4 * n))
print("%.0f %.0f" % tuple(out))
PY
}
grows_from() { count_frames; ((total > $1 + 8820)); }
last=-1
still() {
  local now
  count_frames
  now=$total
  [[ "$now" == "$last" ]] && return 0
  last=$now
  return 1
}
# Stopped: nothing more is written, or what is written is silence (a
# paused device may go on writing it).
silent() { read -r l r <<<"$(pitch)"; [[ "$l" == 0 && "$r" == 0 ]]; }
stopped_from() { still || { grows_from "$1" && silent; }; }
near() { python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - float(sys.argv[2])) <= float(sys.argv[3]) else 1)" "$@"; }
left_at() { read -r l _ <<<"$(pitch)"; near "$l" "$1" 40; }
# The pitch of the 0.2 s played from frame START on (as count_frames counts):
# where a Play started, however late on a loaded machine it is read.
pitch_since() {
  count_frames
  PITCH_BACK=$((total - $1)) pitch
}

# Play: the output grows with the 1 kHz tone at speed 1 and the sweep's
# start; Stop: it stops growing.
count_frames; start=$total
console_click 139 45
wait_until 20 grows_from "$start" || fail "Play did not start playback"
wait_until 10 left_at 1000 || fail "Play does not play at speed 1 ($(pitch))"
read -r _ sweep <<<"$(pitch)"
[[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/transport-playing-$mode.png"
# The project window's first time field (the play position while playing)
# on the screen: the leftmost field of the row whose empty fields (length
# and end of a cursor) are white boxes; its place and a digest of its
# pixels. It follows playback: its picture changes, and changes again.
field() {
  timeout 10 import -window root "$work/field.png" 2>/dev/null || return 1
  python3 - "$work/field.png" <<'PY'
import hashlib, subprocess, sys
f = sys.argv[1]
w, h = map(int, subprocess.run(["identify", "-format", "%w %h", f], capture_output=True, text=True).stdout.split())
raw = subprocess.run(["convert", f, "-depth", "8", "rgb:-"], capture_output=True).stdout
def runs(y):
    out, start = [], None
    row = raw[y * w * 3:(y + 1) * w * 3]
    for x in range(w + 1):
        white = x < w and row[x * 3:x * 3 + 3] == b"\xff\xff\xff"
        if white and start is None: start = x
        if not white and start is not None:
            if x - start >= 50: out.append((start, x))
            start = None
    return out
rows = [runs(y) for y in range(h)]
for y in range(h - 8):
    for r in rows[y]:
        if all(r in rows[y + k] for k in range(8)):
            y1 = y
            while y1 < h and r in rows[y1]: y1 += 1
            x0, x1 = rows[y][0]
            box = b"".join(raw[(yy * w + x0) * 3:(yy * w + x1) * 3] for yy in range(y, y1))
            print(x0, y, x1, y1, hashlib.md5(box).hexdigest())
            sys.exit()
PY
}
field_changed() { local now; read -r _ _ _ _ now <<<"$(field)"; [[ -n "$now" && "$now" != "$1" ]]; }
read -r fx0 fy0 fx1 fy1 seen <<<"$(field)"
[[ -n "$seen" ]] || fail "the project window shows no time field"
wait_until 10 field_changed "$seen" || fail "the position field does not follow playback"
read -r _ _ _ _ seen <<<"$(field)"
wait_until 10 field_changed "$seen" || fail "the position field stopped following playback"
echo "the position field at $fx0,$fy0-$fx1,$fy1 follows playback"
console_click 98 45
count_frames; stop=$total
wait_until 10 stopped_from "$stop" || fail "Stop did not stop playback"
echo "Play: 1 kHz at speed 1 (sweep at $sweep Hz); Stop: the output stops"

# FFWD held with the cursor at the start: each 40 ms step moves the cursor on,
# so that the next Play starts further up the sweep.
console_click 22 45  # rewind
# The position slider's handle: its left edge in the groove (x 4 to 204 of
# the console), from a picture of the console.
handle_at() {
  timeout 10 import -window "$console" "$work/console.png" 2>/dev/null || { echo -1; return; }
  python3 - "$work/console.png" <<'PY'
import subprocess, sys
w, h = 200, 5
raw = subprocess.run(["convert", sys.argv[1], "-crop", "%dx%d+4+22" % (w, h), "-depth", "8", "rgb:-"],
                     capture_output=True).stdout
cols = [x for x in range(w) if len(raw) >= 3 * w * h and
        sum(raw[3 * (y * w + x)] for y in range(h)) / h > 150]
print(min(cols) if cols else -1)
PY
}
# Each click on FFWD winds the stopped cursor on by its first step (two
# pixels' worth of the display); held, the steps grow by a tenth every
# 40 ms (the unit tests count them).
[[ $(handle_at) -lt 3 ]] || fail "rewind left the slider at $(handle_at)"
for _ in $(seq 24); do console_click 180 45 || fail "FFWD could not be clicked"; done
# The handle travels 168 pixels over the 30 s.
wound_at=$(handle_at)
(( wound_at > 3 && wound_at < 160 )) || fail "FFWD left the slider at $wound_at"
count_frames; start=$total
console_click 139 45
wait_until 20 grows_from "$start" || fail "Play after FFWD did not start playback"
wait_until 10 left_at 1000 || fail "Play after FFWD does not play at speed 1"
read -r _ wound <<<"$(pitch_since "$start")"
console_click 98 45
count_frames; stop=$total
wait_until 10 stopped_from "$stop" || fail "Stop did not stop playback after FFWD"
python3 -c "
import sys
t0 = 30 * int(sys.argv[2]) / 168
f = float(sys.argv[1])
sys.exit(0 if 300 + 100 * t0 - 40 <= f <= 300 + 100 * (t0 + 4) else 1)" "$wound" "$wound_at" ||
  fail "after FFWD to $wound_at of 168 pixels playback plays the sweep's $wound Hz"
echo "FFWD: wound to $wound_at of 168 slider pixels; playback starts at the sweep's $wound Hz (from the start: $sweep Hz)"

# The scrub knob: centre (30, 31) of the control at (313, 16). Pressed 40.5
# degrees below its right (knob 0.935) it plays at 1.5 times the speed;
# dragged upwards the knob turns further and the speed changes; let go,
# playback stops.
kx=$((313 + 30)) ky=$((16 + 31))
count_frames; start=$total
xdo "$console" mousemove $((cx + kx + 15)) $((cy + ky + 13)) mousedown 1
wait_until 20 grows_from "$start" || fail "the scrub knob did not start playback"
wait_until 10 left_at 1500 || fail "the scrub knob does not play at 1.5 times the speed ($(pitch))"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/transport-scrub-$mode.png"
count_frames; first=$total
xdo "$console" mousemove $((cx + kx + 15)) $((cy + ky - 20))
changed() { read -r l _ <<<"$(pitch)"; ! near "$l" 1500 60 && ! near "$l" 0 1; }
wait_until 10 grows_from "$first" || fail "playback stopped while the knob was dragged"
wait_until 10 changed || fail "dragging the knob did not change the speed ($(pitch))"
read -r dragged _ <<<"$(pitch)"
xdo "$console" mouseup 1
count_frames; stop=$total
wait_until 10 stopped_from "$stop" || fail "letting the knob go did not stop playback"
echo "scrub: 1500 Hz at knob 0.935 (speed 1.5), $dragged Hz dragged; let go, stopped"

# The tip: the pointer resting on Stop brings up a pale box with its status
# text below the pointer (the box's colour counted on the screen); moved off
# the console, the box goes.
tip_pixels() {
  timeout 10 import -window root "$work/tip.png" 2>/dev/null || { echo 0; return; }
  python3 - "$work/tip.png" "$1" "$2" <<'PY'
import subprocess, sys
x, y = int(sys.argv[2]), int(sys.argv[3])
w, h = 220, 40
raw = subprocess.run(["convert", sys.argv[1], "-crop", "%dx%d+%d+%d" % (w, h, x, y), "+repage", "-depth", "8",
                      "rgb:-"], capture_output=True).stdout
print(sum(1 for i in range(0, len(raw) - 2, 3) if raw[i:i + 3] == bytes((255, 255, 225))))
PY
}
tip_shown() { (($(tip_pixels $((cx + 98)) $((cy + 45))) > 400)); }
tip_gone() { (($(tip_pixels $((cx + 98)) $((cy + 45))) < 50)); }
xdo "$console" mousemove $((cx + 98)) $((cy + 45))
wait_until 10 tip_shown || fail "no tip came up over Stop ($(tip_pixels $((cx + 98)) $((cy + 45))) tip pixels)"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/transport-tip-$mode.png"
xdo "$console" mousemove $((cx + 98)) $((cy - 60))
wait_until 10 tip_gone || fail "the tip stayed when the pointer left the console"
echo "tip: a box came up over Stop and went when the pointer left"

# The console seen whole.
settle "$console"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/transport-$mode.png"
# Its close button closes it; the editor ends as usual.
close_console 301 10
# Alt+F4 on the frame, just after its console closed.
quit_editor

# A place kept from a larger screen (the bottom right of 1920x1080): the
# console opens against this screen's bottom right corner instead.
profile="$HOST_CONFIG_HOME/VirtualStore$work/bin/trelvo.ini"
[[ -s "$profile" ]] || fail "the editor kept no settings"
python3 - "$profile" <<'PY' || fail "the settings could not be changed"
import sys
lines = [l for l in open(sys.argv[1], newline="").read().split("\r\n") if not l.startswith("TransportWindow")]
at = lines.index("[Factors]") + 1
lines[at:at] = ["TransportWindowLeft=1545", "TransportWindowTop=926", "TransportWindowRight=1925",
                "TransportWindowBottom=1016"]
open(sys.argv[1], "w", newline="").write("\r\n".join(lines))
PY
start_editor "$work/tone.wav" "" " the second time"
open_console " the second time"
settle "$console"
on_screen "$console" || fail "the console kept from a larger screen lies off this one: $placed"
[[ "$placed" == *" at 644, 678 "* ]] || fail "the console kept from a larger screen opens at $placed"
echo "kept from a larger screen, the console opens at its bottom right: $placed"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/transport-kept-$mode.png"
console_origin " the second time"
close_console 301 10 " the second time"
quit_editor " the second time"

# Without the skin folder beside the program the console's controls keep
# their built-in places and draw without pictures: the times in the text
# colour, the position slider's line and the scrub knob's pointer, the
# unit's name under the buttons, clear of the range length; the log names
# the missing file.
mkdir -p "$work/bare"
cp "$program" "$work/bare/trelvo" || exit 1
start_editor "$work/tone.wav" "$work/bare" " without the skin"
open_console " without the skin"
settle "$console"
grep -q "no skin: .*transport.ini is missing" "$work/log.txt" || fail "no word of the missing skin"
# Pixels of the console's picture: the text colour (255, 255, 150) or its
# smoothed edges over the black in the times' band, and the knob's pointer
# colour (255, 150, 150) where the built-in layout puts the knob.
looks() {
  timeout 10 import -window "$console" "$work/bare.png" 2>/dev/null || { echo "0 0 0"; return; }
  python3 - "$work/bare.png" <<'PY'
import subprocess, sys
out = subprocess.run(["convert", sys.argv[1], "-depth", "8", "rgb:-"], capture_output=True).stdout
size = subprocess.run(["identify", "-format", "%w %h", sys.argv[1]], capture_output=True, text=True).stdout.split()
w, h = int(size[0]), int(size[1])
def px(x, y):
    i = (y * w + x) * 3
    return out[i], out[i + 1], out[i + 2]
def count(x0, y0, x1, y1, match):
    return sum(1 for y in range(y0, min(y1, h)) for x in range(x0, min(x1, w)) if match(*px(x, y)))
text = lambda r, g, b: r > 150 and g > 150 and r - b > 40 and g - b > 40
print(count(0, 0, w, 30, text), count(330, 20, 350, 36, lambda r, g, b: (r, g, b) == (255, 150, 150)),
      count(0, 45, 300, 63, text) + count(0, 63, 204, h, text), count(145, 0, 214, 18, text),
      count(204, 63, 300, h, text))
PY
}
text_pixels() { local l; read -r l _ _ <<<"$(looks)"; echo "$l"; }
has_text() { (($(text_pixels) > 25)); }
wait_until 10 has_text || fail "the console without its skin shows no text ($(text_pixels) pixels)"
# A range marked in the project window: the console shows its length where
# the unit's name stood over it before.
eval "$(xdotool getwindowgeometry --shell "$frame")"
xdo "$frame" mousemove $((X + 96)) $((Y + 167)) mousedown 1 mousemove $((X + 146)) $((Y + 167)) \
  mousemove $((X + 196)) $((Y + 167)) mouseup 1
length_shown() { local l; read -r _ _ _ l _ <<<"$(looks)"; ((l > 10)); }
wait_until 10 length_shown || fail "the console without its skin shows no range length ($(looks))"
read -r times pointer below length unit <<<"$(looks)"
((pointer >= 8)) || fail "the console without its skin shows no knob pointer ($pointer pixels)"
((below == 0)) || fail "the console without its skin shows text below its times ($below pixels)"
((unit > 10)) || fail "the console without its skin shows no unit name under its buttons ($unit pixels)"
echo "without the skin folder the console draws its built-in controls ($times text, $pointer pointer pixels," \
  "the range length in $length and the unit's name in $unit text pixels)"
[[ -n "${SHOTS:-}" ]] && timeout 10 import -window root "$SHOTS/transport-noskin-$mode.png"
console_origin " without the skin"
# A click on the unit line's row opens the time-unit menu; Escape closes it.
console_click 60 70
wait_until 10 menu_shown || fail "a click on the unit line opened no time-unit menu"
xdotool key Escape
no_menu() { ! menu_shown; }
wait_until 10 no_menu || fail "Escape did not close the time-unit menu"
echo "the unit line's row opens the time-unit menu"
# Its close button works where the built-in layout puts it.
close_console 367 11 " without the skin"
quit_editor " without the skin"
