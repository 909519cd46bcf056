#!/usr/bin/env bash
# Effects on objects under a virtual X display, bare or with openbox (second
# argument "openbox"), run by the end-to-end program (its first argument):
# - a WAV edited as objects gets the channels of its first quarter second
#   switched from the Effects menu and its third quarter normalized with N,
#   and is saved as "switched.wav" from Shift+S. The new file must hold the
#   first quarter with its channels swapped, the third quarter at half of
#   full scale and the rest as it was; the old file must be untouched.
# - "pair.wav", played by two selected objects over 0 .. 0.5 s and
#   0.25 .. 0.75 s, gets its channels switched from the Effects menu, then
#   Ctrl+Z gives the file its samples back and Ctrl+A switches them again:
#   in the saved file 0 .. 0.75 s is swapped exactly once, the rest unchanged.
# - "room.wav", played by a selected object over 0 .. 0.5 s, gets the room
#   simulator from the Effects menu and its dialog's OK: that span differs,
#   the rest is unchanged.
# - "reuse.wav", played by a selected object over 0 .. 0.5 s, is normalized
#   (Shift+N) into a copy while "reuse_FX.WAV" (0.25 s) is beside it: that
#   file then holds its own 0.25 s unchanged and the 0.5 s at full scale.
# - "split.wav", played by a selected object over 0.25 .. 0.75 s, gets
#   "Stereo-Wave -> Mono" from the Effects menu: two objects "take_Left" and
#   "take_Right" on two tracks play new mono files of that span.
# Exits 77 (skipped) when Xvfb, xdotool, sox or python3 is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
command -v python3 >/dev/null 2>&1 || { echo "skipped: python3 is not installed"; exit 77; }
# Left 440 Hz at a quarter of full scale, right 660 Hz at an eighth.
sox -n -b 16 -r 44100 -c 2 "$work/tone.wav" synth 1 sine 440 sine 660 remix 1v0.25 2v0.125 || exit 1
cp "$work/tone.wav" "$work/original.wav"
cp "$work/tone.wav" "$work/pair.wav"
cp "$work/tone.wav" "$work/room.wav"
cp "$work/tone.wav" "$work/split.wav"
cp "$work/tone.wav" "$work/reuse.wav"
sox -n -b 16 -r 44100 -c 2 "$work/reuse_FX.WAV" synth 0.25 sine 330 gain -12 || exit 1
cp "$work/reuse_FX.WAV" "$work/reuse-before.wav"
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
cmp -s "$work/tone.wav" "$work/original.wav" || { echo "FAIL: the old file was changed"; exit 1; }
[[ "$(soxi -c "$work/switched.wav" 2>/dev/null)" == 2 && "$(soxi -s "$work/switched.wav")" == 44100 ]] ||
  { echo "FAIL: switched.wav is not the stereo second: $(soxi "$work/switched.wav" 2>&1)"; exit 1; }
sox "$work/original.wav" -t raw -e signed -b 16 -c 2 "$work/original.raw" || exit 1
sox "$work/switched.wav" -t raw -e signed -b 16 -c 2 "$work/switched.raw" || exit 1
python3 - "$work/original.raw" "$work/switched.raw" <<'PY'
import struct, sys
def frames(path):
    data = open(path, "rb").read()
    v = struct.unpack("<%dh" % (len(data) // 2), data)
    return list(zip(v[0::2], v[1::2]))
a, b = frames(sys.argv[1]), frames(sys.argv[2])
def off(pairs):
    return max(max(abs(x - y), abs(p - q)) for (x, p), (y, q) in pairs)
# Within the dither of the render.
swapped = off(((r, l), o) for (l, r), o in zip(a[:11025], b[:11025]))
if swapped > 4:
    sys.exit("FAIL: the first quarter is not the original with its channels swapped (off by %d)" % swapped)
kept = off(zip(a[11025:22050] + a[33075:], b[11025:22050] + b[33075:]))
if kept > 4:
    sys.exit("FAIL: outside the processed quarters the sound differs by %d" % kept)
peak = max(max(abs(l), abs(r)) for l, r in b[22050:33075])
if abs(peak - 16384) > 40:
    sys.exit("FAIL: the normalized quarter peaks at %d, not half of full scale" % peak)
ratio = max(abs(l) for l, _ in b[22050:33075]) / max(abs(l) for l, _ in a[22050:33075])
print("channels swapped in the first quarter (within %d), the third at %d (gain %.2f), the rest within %d" %
      (swapped, peak, ratio, kept))
PY
sox "$work/pair.wav" -t raw -e signed -b 16 -c 2 "$work/pair.raw" || exit 1
python3 - "$work/original.raw" "$work/pair.raw" <<'PY'
import struct, sys
def frames(path):
    data = open(path, "rb").read()
    v = struct.unpack("<%dh" % (len(data) // 2), data)
    return list(zip(v[0::2], v[1::2]))
a, b = frames(sys.argv[1]), frames(sys.argv[2])
if len(a) != len(b):
    sys.exit("FAIL: pair.wav has %d frames, not %d" % (len(b), len(a)))
wrong = [f for f in range(33075) if b[f] != (a[f][1], a[f][0])]
if wrong:
    sys.exit("FAIL: %d frames of 0 .. 0.75 s are not swapped once, the first at %d" % (len(wrong), wrong[0]))
if b[33075:] != a[33075:]:
    sys.exit("FAIL: pair.wav changed after 0.75 s")
print("pair.wav: 0 .. 0.75 s swapped once, over both objects' spans; the rest unchanged")
PY
sox "$work/room.wav" -t raw -e signed -b 16 -c 2 "$work/room.raw" || exit 1
python3 - "$work/original.raw" "$work/room.raw" <<'PY'
import struct, sys
def frames(path):
    data = open(path, "rb").read()
    v = struct.unpack("<%dh" % (len(data) // 2), data)
    return list(zip(v[0::2], v[1::2]))
a, b = frames(sys.argv[1]), frames(sys.argv[2])
if len(a) != len(b):
    sys.exit("FAIL: room.wav has %d frames, not %d" % (len(b), len(a)))
changed = sum(1 for f in range(22050) if b[f] != a[f])
if changed < 11025:
    sys.exit("FAIL: only %d frames of the object's 0 .. 0.5 s were processed" % changed)
if b[22050:] != a[22050:]:
    sys.exit("FAIL: room.wav changed after the object's span")
print("room.wav: %d frames of 0 .. 0.5 s processed, the rest unchanged" % changed)
PY
# The companion that took the copy: its own 11025 frames as they were, then
# tone.wav's first half second normalized to full scale; reuse.wav itself
# unchanged.
cmp -s "$work/reuse.wav" "$work/original.wav" || { echo "FAIL: the copy changed reuse.wav"; exit 1; }
[[ "$(soxi -s "$work/reuse_FX.WAV" 2>/dev/null)" == 33075 && "$(soxi -c "$work/reuse_FX.WAV")" == 2 ]] ||
  { echo "FAIL: reuse_FX.WAV is not 33075 stereo frames: $(soxi "$work/reuse_FX.WAV" 2>&1)"; exit 1; }
sox "$work/reuse-before.wav" -t raw "$work/reuse-before.raw" || exit 1
sox "$work/reuse_FX.WAV" -t raw "$work/reuse-own.raw" trim 0s 11025s || exit 1
cmp -s "$work/reuse-before.raw" "$work/reuse-own.raw" ||
  { echo "FAIL: reuse_FX.WAV's own 0.25 s changed"; exit 1; }
copied=$(sox "$work/reuse_FX.WAV" -n trim 11025s stat 2>&1 | awk '/^Maximum amplitude/ {print $3}')
python3 -c "import sys; sys.exit(0 if float('$copied') > 0.99 else 1)" ||
  { echo "FAIL: the copy behind reuse_FX.WAV's end is not at full scale (peak $copied)"; exit 1; }
echo "reuse_FX.WAV: its own 11025 frames unchanged, then the 22050-frame copy (peak $copied)"
# The split object's two files: sox's remix 1 and remix 2 of split.wav's
# 0.25 .. 0.75 s, and split.wav itself unchanged.
cmp -s "$work/split.wav" "$work/original.wav" || { echo "FAIL: the split changed split.wav"; exit 1; }
for side in 1 2; do
  name=$([[ $side == 1 ]] && echo Left || echo Right)
  [[ "$(soxi -c "$work/split_$name.WAV" 2>/dev/null)" == 1 ]] || { echo "FAIL: split_$name.WAV is not a mono WAV"; exit 1; }
  sox "$work/original.wav" -t raw "$work/sox-$name.raw" trim 11025s 22050s remix $side || exit 1
  sox "$work/split_$name.WAV" -t raw "$work/our-$name.raw" || exit 1
  cmp -s "$work/sox-$name.raw" "$work/our-$name.raw" ||
    { echo "FAIL: split_$name.WAV is not sox's remix $side of the object's span"; exit 1; }
done
echo "the split object plays split_Left.WAV and split_Right.WAV: sox's remix 1 and remix 2 of its span"
