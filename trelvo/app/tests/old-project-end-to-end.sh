#!/usr/bin/env bash
# An old hard-disk project file ("QUIB" "VEXH", its samples in old.WAV)
# opened from the command line under a virtual X display, bare or with
# openbox (second argument "openbox"): the program asks whether to open the
# older version in the new format. "Cancel" opens nothing and leaves the
# files as they were; "Open read only" opens it without touching them;
# "Open" keeps the old file as old.HDO, writes old.HDP in the new format
# and shows the project, whose ranges and markers came from the old file:
# Shift+Space plays the WAV's samples into the file device's output.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing
export HOST_AUDIO_OUT="$work/out.wav"

sox -n -b 16 -r 44100 -c 1 "$work/old.WAV" synth 0.5 sine 440 gain -6 || exit 1
python3 - "$work/old.WAV" "$work/old.HDP" <<'PY' || exit 1
import struct, sys, wave
frames = wave.open(sys.argv[1]).getnframes()
b = b"QUIBVEXH" + struct.pack("<7i", 2, 16, 2, 1, frames, 44100, 0x20 | 0x40)
b += struct.pack("<i", 1) + struct.pack("<4i", 1000, 9000, 0, 0) + b"\0" * 16 + b"Verse".ljust(30, b"\0")
b += struct.pack("<i", 0)
b += struct.pack("<i", 1) + struct.pack("<2i", 5000, 0) + b"\0" * 12 + b"Here".ljust(30, b"\0")
header = bytearray(9476)
struct.pack_into("<i", header, 0, 1)
struct.pack_into("<i", header, 20, 44100)
struct.pack_into("<i", header, 56, 1)  # samples
open(sys.argv[2], "wb").write(b + bytes(header))
PY
cp "$work/old.HDP" "$work/old-original.HDP"
cp "$work/old.WAV" "$work/old-original.WAV"
shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

# Starts the program on old.HDP and prints the question's window (waiting
# for it to show its text).
asked() {
  "$program" "$work/old.HDP" >>"$work/log.txt" 2>&1 &
  editor=$!
  local w
  for _ in $(seq 100); do
    for w in $(xdotool search --onlyvisible --name "^Quarn Trelvo$" 2>/dev/null); do
      shows "$w" Static '.*is a older Version!.*' && { question=$w; return 0; }
    done
    sleep 0.1
  done
  return 1
}
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; [[ -n "${editor:-}" ]] && kill "$editor" 2>/dev/null; exit 1; }
same_files() {
  cmp -s "$work/old.HDP" "$work/old-original.HDP" && cmp -s "$work/old.WAV" "$work/old-original.WAV" &&
    [[ ! -e "$work/old.HDO" ]]
}

# Cancel: nothing opens, nothing changes.
asked || fail "no question about the older version"
drawn "$question" question >/dev/null || fail "the question is not drawn"
click_control "$question" 2 || fail "the question has no Cancel button"
# With no file opened the program starts as it does without one: a new
# virtual project and its record window.
recorder=$(find_window "Record Parameter")
[[ -n "$recorder" ]] || fail "after Cancel the program did not go on as started without a file"
[[ -z "$(xdotool search --name "old.HDP" 2>/dev/null)" ]] || fail "Cancel opened the project"
same_files || fail "Cancel changed the files"
xkey "$recorder" Escape
frame=$(find_window "NEW.VIP")
[[ -n "$frame" ]] || fail "no new virtual project after Cancel"
settle "$frame" || fail "the new virtual project did not settle"
xkey "$frame" alt+F4
ends "$editor" || fail "the program did not end after Cancel"
same_files || fail "the files changed when the program ended"

# Open read only: the project shows, the old file stays as it is.
asked || fail "no question the second time"
click_control "$question" 5 || fail "the question has no Open read only button"
window=$(find_window "old.HDP")
[[ -n "$window" ]] || fail "Open read only shows no project"
settle "$window" || fail "the read-only project did not settle"
xkey "$window" alt+F4
ends "$editor" || fail "the program did not end after Open read only"
same_files || fail "Open read only changed the files"

# Open: the old file becomes old.HDO, old.HDP is written anew.
asked || fail "no question the third time"
shot question
click_control "$question" 1 || fail "the question has no Open button"
window=$(find_window "old.HDP")
[[ -n "$window" ]] || fail "Open shows no project"
for _ in $(seq 50); do [[ -e "$work/old.HDO" ]] && break; sleep 0.1; done
cmp -s "$work/old.HDO" "$work/old-original.HDP" || fail "the old file was not kept as old.HDO"
[[ "$(head -c 4 "$work/old.HDP")" == RIFF ]] || fail "old.HDP is not written in the new format"
settle "$window" || fail "the opened project did not settle"
shot opened
xkey "$window" shift+space
last=-1
for _ in $(seq 100); do
  sleep 0.2
  size=$(stat -c %s "$work/out.wav" 2>/dev/null || echo 0)
  [[ "$size" -gt 44 && "$size" == "$last" ]] && break
  last=$size
done
keep
xkey "$window" alt+F4
ends "$editor" || fail "the program did not end after Open"
cmp -s "$work/old.WAV" "$work/old-original.WAV" || fail "the WAV changed"
python3 - "$work/old.WAV" "$work/out.wav" "$work/old.HDP" <<'PY' || exit 1
import struct, sys, wave
a = wave.open(sys.argv[1])
x = a.readframes(a.getnframes())
b = wave.open(sys.argv[2])
y = b.readframes(b.getnframes())
# A stereo output holds the mono samples on both sides.
left = y if b.getnchannels() == 1 else bytes(v for i in range(0, len(y), 4) for v in y[i:i + 2])
if len(left) < len(x) or left[:len(x)] != x:
    sys.exit("FAIL: the project does not play the WAV's samples")
data = open(sys.argv[3], "rb").read()
if b"Verse" not in data or b"Here" not in data:
    sys.exit("FAIL: the new project file lost the old range or marker")
print("old project: Cancel and Open read only left the files alone; Open kept old.HDO, wrote old.HDP with its range and marker, and played %d frames" % a.getnframes())
PY
