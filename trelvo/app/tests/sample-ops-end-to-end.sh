#!/usr/bin/env bash
# The sample operations of the Effects menu under a virtual X display, bare
# or with openbox (second argument "openbox"): on a range of a stereo WAV
# made by sox, marked with the mouse, "Invert Phase" > "Left channel" (the
# submenu opened by the mouse, the item by its key) and "Double amplitude of
# the project", each followed by a save; "Stereo-Wave -> Mono" writes the
# range's two sides as new mono WAVs; "Divide samples" halves the whole
# project, Undo brings it back and "Double samples by interpolating" doubles
# it. Read back by sox and numpy: the inverted
# left side is sox's "remix 1v-1 2" of the range, the doubled range numpy's
# clipped double, the two mono files sox's "remix 1" and "remix 2" of the
# range, the halved save 22050 Hz with numpy's pair means toward zero, and
# the save after Undo the doubled save's bytes, the last save 88200 Hz with
# every frame after its mean with the frame before (the first frame its own
# predecessor).
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or soundfile is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy, soundfile" 2>/dev/null || { echo "skipped: numpy or soundfile is missing"; exit 77; }

# Noise loud enough that doubling clips some samples.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 whitenoise gain -4 || exit 1
cp "$work/in.wav" "$work/reference.wav"

start_editor
mark_range 96 146 196
shot marked
# Effects: fifteen entries, a separator, "Remove DC Offset", "Switch
# Channels", "Reverse", "Fade In/Out...", "Set Zero", then "Invert Phase"
# and the five operations.
effects_point 20 1 || fail "the Effects menu did not open"
shot invert-submenu
xkey "$frame" l || fail "the Invert Phase submenu did not take its key"
settle "$window"
save_copy inverted "the inversion"

effects_item 21 1 double-item || fail "the Effects menu did not take the click on Double amplitude"
settle "$window"
shot doubled
save_copy doubled "doubling the amplitude"

effects_item 25 1 split-item || fail "the Effects menu did not take the click on Stereo-Wave -> Mono"
wait_file "$work/in_Left.WAV" 20 && wait_file "$work/in_Right.WAV" 20 || fail "Stereo-Wave -> Mono wrote no mono WAVs"
shot split
# Back to the stereo project: a click on its wave puts the cursor there.
xdo "$window" mousemove $((X + 300)) $y click 1
settle "$window"
effects_item 24 1 halve-item || fail "the Effects menu did not take the click on Divide samples"
settle "$window"
shot halved
save_copy halved "Divide samples"
xkey "$window" ctrl+z
settle "$window"
shot undone
save_copy undone "Undo"
effects_item 23 1 double-samples-item || fail "the Effects menu did not take the click on Double samples"
settle "$window"
shot doubled-samples
save_copy twice "Double samples"
close_editor

# The marked range: where the left side of the inverted save first and last
# differs (its right side as it was).
range=$("$py" "$(dirname "$0")/changed_range.py" "$work/reference.wav" "$work/inverted.wav" inverted left) ||
  { echo "$range"; exit 1; }
read -r from to <<<"$range"
n=$((to - from))
((7500 <= n && n <= 8400)) || { echo "FAIL: $n frames inverted for a 100-pixel drag"; exit 1; }
sox -D "$work/reference.wav" -t raw "$work/sox-inverted.raw" trim "${from}s" "${n}s" remix 1v-1 2 || exit 1
sox "$work/inverted.wav" -t raw "$work/our-inverted.raw" trim "${from}s" "${n}s" || exit 1
cmp -s "$work/sox-inverted.raw" "$work/our-inverted.raw" ||
  { echo "FAIL: frames $from..$to of the save are not sox's left-side inversion of the range"; exit 1; }
echo "inverted the left side of $n frames at $from from the submenu: sox's remix 1v-1 2 of the range"

"$py" - "$work/inverted.wav" "$work/doubled.wav" "$from" "$to" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
before, ours = (sf.read(n, dtype="int16")[0].astype(np.int32) for n in sys.argv[1:3])
a, b = int(sys.argv[3]), int(sys.argv[4])
model = before.copy()
model[a:b] = np.clip(before[a:b] * 2, -32768, 32767)
clipped = int((np.abs(before[a:b] * 2) > 32767).sum())
if not clipped:
    sys.exit("FAIL: the fixture has no sample that doubling clips")
if ours.shape != model.shape or (ours != model).any():
    at = int(np.flatnonzero((ours != model).any(axis=1))[0]) if ours.shape == model.shape else -1
    sys.exit("FAIL: the doubled save is not numpy's clipped double of the range (first at frame %d)" % at)
print("doubled the amplitude of the range: numpy's double exactly, %d samples clipped" % clipped)
PY

for side in 1 2; do
  name=$([[ $side == 1 ]] && echo Left || echo Right)
  sox -D "$work/doubled.wav" -t raw "$work/sox-$name.raw" trim "${from}s" "${n}s" remix $side || exit 1
  [[ "$(soxi -c "$work/in_$name.WAV")" == 1 && "$(soxi -r "$work/in_$name.WAV")" == 44100 ]] ||
    { echo "FAIL: in_$name.WAV is not a mono WAV at 44100 Hz"; exit 1; }
  sox "$work/in_$name.WAV" -t raw "$work/our-$name.raw" || exit 1
  cmp -s "$work/sox-$name.raw" "$work/our-$name.raw" ||
    { echo "FAIL: in_$name.WAV is not sox's remix $side of the range"; exit 1; }
done
echo "Stereo-Wave -> Mono wrote in_Left.WAV and in_Right.WAV: sox's remix 1 and remix 2 of the range"

[[ "$(soxi -r "$work/halved.wav")" == 22050 ]] || { echo "FAIL: the halved save is not at 22050 Hz"; exit 1; }
"$py" - "$work/doubled.wav" "$work/halved.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
before, ours = (sf.read(n, dtype="int16")[0].astype(np.int32) for n in sys.argv[1:3])
half = len(before) // 2
model = np.fix((before[0:2 * half:2] + before[1:2 * half:2]) / 2).astype(np.int32)
if ours.shape != model.shape:
    sys.exit("FAIL: the halved save has %s samples, numpy %s" % (ours.shape, model.shape))
if (ours != model).any():
    at = int(np.flatnonzero((ours != model).any(axis=1))[0])
    sys.exit("FAIL: the halved save differs from numpy's pair means at frame %d (ours %s, numpy %s)" % (at, ours[at], model[at]))
print("Divide samples: %d frames at 22050 Hz, numpy's pair means toward zero" % len(ours))
PY
cmp -s "$work/doubled.wav" "$work/undone.wav" || { echo "FAIL: after Undo the save is not the doubled save's bytes"; exit 1; }
echo "Undo saved the bytes from before Divide samples"

[[ "$(soxi -r "$work/twice.wav")" == 88200 ]] || { echo "FAIL: the save after Double samples is not at 88200 Hz"; exit 1; }
"$py" - "$work/undone.wav" "$work/twice.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
x, ours = (sf.read(n, dtype="int16")[0].astype(np.int32) for n in sys.argv[1:3])
before = np.vstack([x[:1], x[:-1]])
model = np.empty((2 * len(x), x.shape[1]), np.int32)
model[1::2] = x
model[0::2] = np.fix((before + x) / 2)
if ours.shape != model.shape:
    sys.exit("FAIL: the doubled save has %s samples, numpy %s" % (ours.shape, model.shape))
if (ours != model).any():
    at = int(np.flatnonzero((ours != model).any(axis=1))[0])
    sys.exit("FAIL: Double samples differs from numpy at frame %d (ours %s, numpy %s)" % (at, ours[at], model[at]))
print("Double samples by interpolating: %d frames at 88200 Hz, numpy's samples and means" % len(ours))
PY
