# Sourced by the sync window's end-to-end runs (after xvfb-display.sh, with
# program and mode set): the program's own copy in $work/bin, writing where it
# is told to, with fail, shot, start (runs it and finds its frame), menu,
# settle_frame and drawn_at.
unset HOST_VIRTUAL_STORE
mkdir -p "$work/bin"
cp "$program" "$work/bin/kestrom" || exit 1
export HOST_AUDIO=null HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"
pid=""
fail() {
  echo "FAIL ($mode): $*"
  import -window root "$work/failed.png" 2>/dev/null
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$HOST_DISPLAY_DUMP/${frame:-none}.ppm" "$KEEP_SHOTS"/frame.ppm 2>/dev/null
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
# The frame is looked up again once the start-up splash (which carries the
# program's name too) is gone, and takes keys once it is focused.
settle_frame() {
  for _ in $(seq 50); do
    frame=$(xdotool search --onlyvisible --name "^Quarn Kestrom 7 DEMO" 2>/dev/null | tail -1)
    [[ -n "$frame" ]] && xdotool windowfocus --sync "$frame" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the sequencer's window does not take the keyboard"
}
# Waits (10 s at most) until the frame's picture as the program drew it has
# the colour R G B at X Y (window coordinates).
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
