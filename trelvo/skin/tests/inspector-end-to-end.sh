#!/usr/bin/env bash
# The control inspector of the real editor on a virtual X display, bare or
# (with "openbox" as the second argument) under a window manager: on the
# transport console, Ctrl+Shift+Alt+M switches the layout-edit mode on and a
# right click on the Play button opens "Control Properties", which names the
# button, gives its place and size and shows the console's picture (the
# button has none of its own) at its own size in the preview frame; Enter
# closes it, and a right click outside the mode opens no inspector.
# Screenshots go to $SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or numpy (or
# openbox) is missing.
command -v sox >/dev/null || exit 77
source "$(dirname "$0")/skinned-editor-session.sh"
watch_drawing
sox -n -r 44100 -b 16 -c 2 "$work/tone.wav" synth 2 sine 440 || exit 1
copy_editor

fail() {
  echo "FAIL ($mode): $*"
  [[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && timeout 10 import -window root "$SHOTS/inspector-fail-$mode.png"
  shown_windows
  cat "$work/log.txt"
  kill "$editor" 2>/dev/null
  exit 1
}
start_editor "$work/tone.wav"
open_console
place_console 300 80
inspector_shown() { xdotool search --onlyvisible --name "^Control Properties$" >/dev/null 2>&1; }

# Outside the layout-edit mode a right click on Play opens no inspector.
xdo "$console" mousemove $((cx + 139)) $((cy + 45)) click 3 || fail "the console could not be clicked"
if wait_until 2 inspector_shown; then fail "a right click outside the layout-edit mode opened the inspector"; fi

# The mode on, the right click opens it.
console_click 200 80
wait_focus "$console" || xdotool windowfocus "$console"
xkey "$console" ctrl+shift+alt+m || fail "the keys did not reach the console"
xdo "$console" mousemove $((cx + 139)) $((cy + 45)) click 3 || fail "the console could not be clicked"
dialog=$(find_window "^Control Properties$")
[[ -n "$dialog" ]] && viewable "$dialog" || fail "no Control Properties window after a right click in layout-edit mode"
settle "$dialog"
drawn "$dialog" "inspector-$mode" || fail "the inspector is not shown as drawn"
[[ -n "${SHOTS:-}" ]] && mkdir -p "$SHOTS" && cp "$work/inspector-$mode.png" "$SHOTS/"
for row in "PLAY_BUTTON" "1" "none" "0" "118, 31" "42 x 29"; do
  shows "$dialog" Static "$row" || fail "the inspector shows no '$row'"
done
[[ -s "$HOST_DISPLAY_DUMP/cut.txt" ]] && grep -q "Control Properties\|Static" "$HOST_DISPLAY_DUMP/cut.txt" &&
  fail "a text of the inspector does not fit: $(cat "$HOST_DISPLAY_DUMP/cut.txt")"

# The preview: the console's picture from its top-left corner, pixel for
# pixel, inside the dialog.
screenshot "preview.ppm" || fail "no screenshot"
xwininfo -id "$dialog" >"$work/dialog.txt"
/usr/bin/python3 - "$work/preview.ppm" "$built/bitmaps/transport_off.bmp" "$work/dialog.txt" <<'PY' || fail "the preview does not show the console's picture"
import re, struct, sys
import numpy as np

def ppm(path):
    data = open(path, "rb").read()
    parts = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    w, h = int(parts.group(1)), int(parts.group(2))
    return np.frombuffer(data[parts.end():parts.end() + w * h * 3], np.uint8).reshape(h, w, 3)

def bmp(path):
    data = open(path, "rb").read()
    offset = struct.unpack_from("<I", data, 10)[0]
    w, h = struct.unpack_from("<ii", data, 18)
    stride = (w * 3 + 3) // 4 * 4
    rows = np.frombuffer(data[offset:offset + stride * abs(h)], np.uint8).reshape(abs(h), stride)[:, :w * 3]
    rows = rows.reshape(abs(h), w, 3)[:, :, ::-1]
    return rows[::-1] if h > 0 else rows

screen, picture = ppm(sys.argv[1]), bmp(sys.argv[2])
info = open(sys.argv[3]).read()
x0 = int(re.search(r"Absolute upper-left X:\s+(-?\d+)", info).group(1))
y0 = int(re.search(r"Absolute upper-left Y:\s+(-?\d+)", info).group(1))
w = int(re.search(r"Width:\s+(\d+)", info).group(1))
h = int(re.search(r"Height:\s+(\d+)", info).group(1))
area = screen[y0:y0 + h, x0:x0 + w].astype(int)
pw, ph = 120, 40
want = picture[:ph, :pw].astype(int)
for y in range(0, h - ph):
    for x in range(0, w - pw):
        if (area[y, x] == want[0, 0]).all() and (area[y:y + ph, x:x + pw] == want).all():
            print(f"the console's picture ({pw}x{ph} of it) at {x},{y} in the dialog")
            sys.exit(0)
print("the picture's corner is nowhere in the dialog")
sys.exit(1)
PY

# Enter closes it; the console is still there.
xkey "$dialog" Return
wait_gone "$dialog" || fail "Enter did not close the inspector"
viewable "$console" || fail "the console went with the inspector"
echo "inspector ($mode): opened by a right click in layout-edit mode, named the button, showed the picture, closed"

# The mode off again, the close button closes the console; the editor ends.
console_click 200 80
xkey "$console" ctrl+shift+alt+m
# The range start's time entry: a double click opens it over the field with
# the field's time, digits typed run in, Enter puts the time into the field.
field_picture() {
  screenshot "field.ppm" || return 1
  /usr/bin/python3 - "$work/field.ppm" $((cx + 4)) $((cy + 3)) <<'PY'
import hashlib, re, sys
data = open(sys.argv[1], "rb").read()
m = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
w = int(m.group(1))
x, y = int(sys.argv[2]), int(sys.argv[3])
rows = b"".join(data[m.end() + ((y + r) * w + x) * 3:m.end() + ((y + r) * w + x + 96) * 3] for r in range(14))
print(hashlib.md5(rows).hexdigest())
PY
}
editor_shows() { shows "$console" MixerEdit "$1"; }
before=$(field_picture) || fail "no screenshot of the range start"
xdo "$console" mousemove $((cx + 40)) $((cy + 10)) click --repeat 2 --delay 80 1
wait_until 10 editor_shows "0" || fail "a double click on the range start opened no time entry showing 0"
[[ -n "${SHOTS:-}" ]] && screenshot "time-entry-$mode" && cp "$work/time-entry-$mode.png" "$SHOTS/"
xtype "$console" "44100" || fail "the digits could not be typed"
wait_until 10 editor_shows "44\\.?100" || fail "the time entry does not show the digits typed"
xkey "$console" Return
wait_until 10 not editor_shows ".*" || fail "Enter did not close the time entry"
after=$(field_picture)
[[ "$after" != "$before" ]] || fail "the range start shows what it showed before"
echo "time entry ($mode): opened on the range start, took 44100, closed with Enter"

close_console 301 10
quit_editor
