#!/usr/bin/env bash
# The sync window's Audio page, under a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: Options >
# Synchronisation, the "Audio" tab clicked; the page draws the deviation
# meter (its centre mark and marker at the centre: no drift while stopped).
# Exits 77 (skipped) when Xvfb, xdotool or ImageMagick (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"
pid=""
fail() {
  echo "FAIL ($mode): $*"
  import -window root "$work/failed.png" 2>/dev/null
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$HOST_DISPLAY_DUMP/$frame.ppm" "$KEEP_SHOTS"/frame.ppm 2>/dev/null
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  cat "$work/log.txt"
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
shot() { import -window root "$work/$1.png" 2>/dev/null || fail "no screenshot $1"; }
start() {
  "$work/bin/kestrom" "$@" >>"$work/log.txt" 2>&1 &
  pid=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
  settle_frame
}
menu() {
  xdotool windowfocus --sync "$frame" 2>/dev/null
  xkey "$frame" "alt+$1"
  xkey "$frame" "$2"
}
settle_frame() {
  for _ in $(seq 50); do
    frame=$(xdotool search --onlyvisible --name "^Quarn Kestrom 7 DEMO" 2>/dev/null | tail -1)
    [[ -n "$frame" ]] && xdotool windowfocus --sync "$frame" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the sequencer's window does not take the keyboard"
}
drawn_at() {
  python3 - "$HOST_DISPLAY_DUMP/$frame.ppm" "$@" <<'PY'
import sys, time
path, x, y, want = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), tuple(int(v) for v in sys.argv[4:7])
for _ in range(100):
    try:
        # "P6", "# seq N", "W H", "255", then the pixels.
        fields = open(path, "rb").read().split(b"\n", 4)
        width, height = (int(v) for v in fields[2].split())
        pixels = fields[4]
        at = 3 * (y * width + x)
        if len(pixels) == 3 * width * height and tuple(pixels[at:at + 3]) == want:
            sys.exit(0)
    except (OSError, ValueError, IndexError):
        pass
    time.sleep(0.1)
sys.exit(1)
PY
}
# The sync window's client starts at 102, 141 of the frame's X window; its
# "Audio" tab is at 110, 13 of it.
ox=102
oy=141
start
for _ in 1 2 3; do
  menu o h
  drawn_at 403 $((140 + 36 + 2 * 19 + 8)) 216 216 216 && break
done
drawn_at 403 $((140 + 36 + 2 * 19 + 8)) 216 216 216 || fail "Options > Synchronisation showed no sync window"
xdotool mousemove --window "$frame" $((ox + 110)) $((oy + 13)) click 1
# The meter: the centre mark above the bar (196 - 3), the marker on it.
drawn_at $((ox + 24 + 160)) $((oy + 193)) 0 0 0 || fail "the Audio page shows no deviation meter"
drawn_at $((ox + 24 + 160)) $((oy + 202)) 208 32 32 || fail "the meter's marker is not at the centre"
shot "audio-page-$mode"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work/audio-page-$mode.png" "$KEEP_SHOTS"/
xkey "$frame" alt+F4
ends "$pid" || fail "the program did not quit"
echo "ok ($mode)"
