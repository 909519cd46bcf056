#!/usr/bin/env bash
# A WAV edited as objects under a virtual X display, bare or with openbox
# (second argument "openbox"): the program starts on the WAV with a range
# from the command line, the Options menu's "Project Properties" switches
# "Destructive Wave Edit Mode" off (the file is then shown through a
# virtual project), Alt+Del sets the range to silence in the arrangement
# and S saves, which renders the arrangement back into the WAV. Done for a
# 16-bit and a 32-bit float WAV: the file must keep its format and length,
# hold silence in the range and the original sound elsewhere.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox) is
# missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox

# Waits up to 10 s for the window's title to match (or, with "!", not to
# match) a pattern.
title_is() {
  local window="$1" pattern="$2" negate="${3:-}" name
  for _ in $(seq 100); do
    name=$(xdotool getwindowname "$window" 2>/dev/null)
    if [[ -n "$negate" ]]; then [[ ! "$name" =~ $pattern ]] && return 0; else [[ "$name" =~ $pattern ]] && return 0; fi
    sleep 0.1
  done
  echo "title: $name" >&2
  return 1
}

one_format() {
  local name="$1" options="$2"
  local wav="$work/$name.wav"
  # shellcheck disable=SC2086
  sox -n $options -r 44100 -c 2 "$wav" synth 1 sine 440 gain -3 || return 1
  cp "$wav" "$work/$name-original.wav"
  "$program" "$wav" "/REGION:11025,11025" >>"$work/log.txt" 2>&1 &
  local editor=$!
  fail() { echo "FAIL ($wm, $name): $*"; cat "$work/log.txt"; kill "$editor" 2>/dev/null; return 1; }
  local window frame fx fy
  window=$(find_window "$name.HDP")
  [[ -n "$window" ]] || { fail "no window shows the file"; return 1; }
  title_is "$window" "destructive" || { fail "the file is not open in the destructive mode"; return 1; }
  frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
  fx=$(xwininfo -id "$frame" | awk '/Absolute upper-left X/ {print $4}')
  fy=$(xwininfo -id "$frame" | awk '/Absolute upper-left Y/ {print $4}')
  [[ -n "$fx" && -n "$fy" ]] || { fail "the main window has no place on the screen"; return 1; }
  sleep 0.5
  # Options, Project Properties, Destructive Wave Edit Mode.
  xdotool mousemove $((fx + 367)) $((fy + 8)) click 1
  sleep 0.6
  xdotool mousemove $((fx + 406)) $((fy + 236)) click 1
  sleep 0.6
  command -v import >/dev/null 2>&1 && import -window root "$work/$name-menu.png" 2>/dev/null
  xdotool mousemove $((fx + 644)) $((fy + 236)) click 1
  title_is "$window" "destructive" not || { fail "the mode switch did not show the file through a VIP"; return 1; }
  sleep 0.5
  xkey "$window" alt+Delete
  title_is "$window" "\*" || { fail "Alt+Del changed nothing"; return 1; }
  command -v import >/dev/null 2>&1 && import -window root "$work/$name-silenced.png" 2>/dev/null
  local before
  before=$(stat -c %.9Y "$wav")
  xkey "$window" s
  title_is "$window" "\*" not || { fail "S left the project changed"; return 1; }
  for _ in $(seq 100); do [[ "$(stat -c %.9Y "$wav")" != "$before" ]] && break; sleep 0.1; done
  [[ "$(stat -c %.9Y "$wav")" != "$before" ]] || { fail "S did not write the WAV"; return 1; }
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  xkey "$window" alt+F4
  ends "$editor" || return 1
  python3 - "$work/$name-original.wav" "$wav" <<'PY'
import struct, sys

def read(path):
    data = open(path, "rb").read()
    at, fmt, samples = 12, None, None
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if cid == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[at + 8:at + 24])
        elif cid == b"data":
            body = data[at + 8:at + 8 + size]
            if fmt[0] == 3:
                samples = [v * 32768.0 for v in struct.unpack("<%df" % (len(body) // 4), body)]
            else:
                samples = list(struct.unpack("<%dh" % (len(body) // 2), body))
        at += 8 + size + (size & 1)
    return fmt, samples

(fa, a), (fb, b) = read(sys.argv[1]), read(sys.argv[2])
if fa[:2] != fb[:2] or fa[5] != fb[5]:
    sys.exit("FAIL: the format changed from %s to %s" % (fa, fb))
if len(a) != len(b):
    sys.exit("FAIL: %d values, not %d" % (len(b), len(a)))
# The range 11025..22050 (frames) is silent; elsewhere the original, within
# the dither of the render.
quiet = max(abs(v) for v in b[2 * 11025:2 * 22050])
if quiet > 4:
    sys.exit("FAIL: the range is not silent (peak %.1f)" % quiet)
off = max(abs(x - y) for x, y in zip(a[:2 * 11025] + a[2 * 22050:], b[:2 * 11025] + b[2 * 22050:]))
if off > 4:
    sys.exit("FAIL: outside the range the sound differs by %.1f" % off)
loud = max(abs(v) for v in b[:2 * 11025])
if loud < 20000:
    sys.exit("FAIL: no sound before the range (peak %.1f)" % loud)
print("format %s kept, range silent (peak %.1f), the rest within %.1f of the original" % (fb[:2], quiet, off))
PY
}

one_format pcm "-b 16" || exit 1
one_format float "-e floating-point -b 32" || exit 1
