#!/usr/bin/env bash
# A float WAV played by a user under a virtual X display, bare or with
# openbox (second argument "openbox"), on the file device: with the device
# width the profile leaves (24 bits) the space key plays it into a 24-bit
# WAV whose samples are the float samples rounded to 24 bits, as numpy
# computes them (the profile asks for rounding without dither), and a range
# marked with the mouse plays backward after Playback "Change Play
# Direction" and the space key, in 24 bits likewise; with the
# devices limited to 16 bits ("Flags2" 0x200 in the profile) the same file
# plays into a 16-bit WAV of the samples rounded to 16 bits.
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy (or openbox) is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
py=/usr/bin/python3
"$py" -c 'import numpy' 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
command -v soxi >/dev/null || { echo "skipped: sox is missing"; exit 77; }
[[ "$wm" == openbox ]] && start_openbox
export HOST_AUDIO_CLOCK=realtime HOST_AUDIO_OUT="$work/out.wav"

# Two seconds of float samples whose low bits matter: 16 bits cannot hold them.
"$py" - "$work/in.raw" <<'PY' || exit 1
import sys
import numpy as np
i = np.arange(88200, dtype=np.int64)
left = ((i * 7919) % 16777216 - 8388608) / 8388608.0 * 0.9
right = np.sin(i * 0.01) * 0.5 + (i % 97) / 8388608.0
np.stack([left, right], axis=1).astype("<f4").tofile(sys.argv[1])
PY
sox -t raw -e floating-point -b 32 -c 2 -r 44100 "$work/in.raw" "$work/in.wav" || exit 1
mkdir -p "$work/bin"
cp "$program" "$work/bin/trelvo" || exit 1
# The default skin beside it.
ln -s "$(cd "$(dirname "$program")" && pwd)/bitmaps" "$work/bin/bitmaps" || exit 1
profile="$HOST_CONFIG_HOME/VirtualStore$work/bin/trelvo.ini"
mkdir -p "$(dirname "$profile")"
printf '[Sync]\r\nDitherFlags=1\r\n' >"$profile"
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/$wm-$(basename "$f")"; done; true; }
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }

# Starts the editor on the file, plays it with the space key and ends it;
# the output is kept as NAME.wav.
play() {
  rm -f "$work/out.wav"
  "$work/bin/trelvo" "$work/in.wav" >>"$work/log.txt" 2>&1 &
  editor=$!
  window=$(find_window "in.HDP")
  [[ -n "$window" ]] || fail "no window shows the file"
  xkey "$window" space
  wait_until 20 test -s "$work/out.wav.partial" || fail "the $1 play opened no output"
  screenshot "$1" || true
  wait_played "$work/out.wav" || fail "the $1 play left no output file"
  mv "$work/out.wav" "$work/$1.wav"
  if [[ -n "${2:-}" ]]; then
    # About 8000 frames marked by a 100-pixel drag, Playback > Change Play
    # Direction, and the space key plays them backward once.
    local frame X Y
    frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xdo "$window" mousemove $((X + 96)) $((Y + 167)) mousedown 1 mousemove $((X + 146)) $((Y + 167)) \
      mousemove $((X + 196)) $((Y + 167)) mouseup 1
    settle "$window"
    bar_menu "$frame" 311 d || fail "the Playback menu did not open"
    settle "$window"
    xkey "$window" space
    wait_played "$work/out.wav" || fail "the $2 play left no output file"
    mv "$work/out.wav" "$work/$1-$2.wav"
  fi
  xkey "$window" alt+F4
  ends "$editor" || exit 1
}

# The played samples against the float samples rounded to BITS.
compare() {
  "$py" - "$work/in.wav" "$work/$1.wav" "$2" <<'PY'
import sys
import numpy as np
def chunk(path):
    data = open(path, "rb").read()
    at = data.find(b"data")
    size = int.from_bytes(data[at + 4:at + 8], "little")
    return data[at + 8:at + 8 + size]
# The samples as sox stored them in the file the editor opened.
source = np.frombuffer(chunk(sys.argv[1]), "<f4").astype(np.float64).reshape(-1, 2)
bits = int(sys.argv[3])
raw = np.frombuffer(chunk(sys.argv[2]), np.uint8)
if bits == 24:
    b = raw[: len(raw) // 3 * 3].reshape(-1, 3).astype(np.int64)
    played = ((b[:, 0] | b[:, 1] << 8 | b[:, 2] << 16) ^ 0x800000) - 0x800000
    want = np.clip(np.rint(source * 8388607.0), -8388608, 8388352)
else:
    played = np.frombuffer(raw[: len(raw) // 2 * 2].tobytes(), "<i2").astype(np.int64)
    want = np.clip(np.rint(source * 32767.996), -32768, 32767)
played = played.reshape(-1, 2)
want = want.astype(np.int64)
if len(played) < len(want):
    sys.exit("FAIL: %d frames played, %d wanted" % (len(played), len(want)))
bad = np.nonzero(np.any(played[: len(want)] != want, axis=1))[0]
if len(bad):
    f = bad[0]
    sys.exit("FAIL: frame %d is %s, numpy gives %s" % (f, played[f].tolist(), want[f].tolist()))
if np.any(played[len(want):]):
    sys.exit("FAIL: something played after the end of the file")
fine = np.count_nonzero(played[: len(want)] & 0xFF) if bits == 24 else 0
print("%d frames as numpy rounds them to %d bits (%d samples with a low byte)" % (len(want), bits, fine))
PY
}

play wide reversed
[[ "$(soxi -b "$work/wide.wav")" == 24 && "$(soxi -c "$work/wide.wav")" == 2 ]] ||
  fail "the output has $(soxi -b "$work/wide.wav") bits and $(soxi -c "$work/wide.wav") channels, not 24 and 2"
said=$(compare wide 24) || fail "24 bits: $said"
echo "24 bits: $said"
# Backward: the marked range from its last frame to its first in 24 bits
# (each left sample of the file differs, so the first one played names the
# range's end), then silence.
[[ "$(soxi -b "$work/wide-reversed.wav")" == 24 ]] || fail "the backward output has $(soxi -b "$work/wide-reversed.wav") bits"
said=$("$py" - "$work/in.wav" "$work/wide-reversed.wav" <<'PY'
import sys
import numpy as np
def chunk(path):
    data = open(path, "rb").read()
    at = data.find(b"data")
    return data[at + 8:at + 8 + int.from_bytes(data[at + 4:at + 8], "little")]
source = np.frombuffer(chunk(sys.argv[1]), "<f4").astype(np.float64).reshape(-1, 2)
want = np.clip(np.rint(source * 8388607.0), -8388608, 8388352).astype(np.int64)
b = np.frombuffer(chunk(sys.argv[2]), np.uint8)
b = b[: len(b) // 6 * 6].reshape(-1, 3).astype(np.int64)
played = (((b[:, 0] | b[:, 1] << 8 | b[:, 2] << 16) ^ 0x800000) - 0x800000).reshape(-1, 2)
if not len(played) or not played[0].any():
    sys.exit("FAIL: the backward output starts with silence")
at = np.nonzero((want == played[0]).all(axis=1))[0]
if len(at) != 1:
    sys.exit("FAIL: the first frame played backward is no frame of the file")
end = int(at[0]) + 1
n = 0
while n < len(played) and n < end and (played[n] == want[end - 1 - n]).all():
    n += 1
if n < 7000:
    sys.exit("FAIL: only %d frames before %d were played backward" % (n, end))
if played[n:].any():
    sys.exit("FAIL: after [%d, %d) backward the output is not silent" % (end - n, end))
print("[%d, %d) from its end to its start as numpy rounds it to 24 bits, then silence" % (end - n, end))
PY
) || fail "backward: $said"
echo "backward: $said"

# The devices limited to 16 bits, as the System/Audio options keep it.
"$py" - "$profile" <<'PY' || exit 1
import re, sys
text = open(sys.argv[1], newline="").read()
m = re.search(r"^Flags2=(-?\d+)", text, re.M)
if m:
    text = text[: m.start(1)] + str((int(m.group(1)) & ~0x100) | 0x200) + text[m.end(1):]
elif "[Factors]\r\n" in text:
    # The option word left at its default (8) is not written.
    text = text.replace("[Factors]\r\n", "[Factors]\r\nFlags2=520\r\n", 1)
else:
    text += "[Factors]\r\nFlags2=520\r\n"
open(sys.argv[1], "w", newline="").write(text)
PY
play narrow
[[ "$(soxi -b "$work/narrow.wav")" == 16 ]] || fail "limited to 16 bits the output has $(soxi -b "$work/narrow.wav") bits"
said=$(compare narrow 16) || fail "16 bits: $said"
echo "16 bits: $said"
keep
