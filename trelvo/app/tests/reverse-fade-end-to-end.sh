#!/usr/bin/env bash
# Reverse and Fade In/Out from the Effects menu under a virtual X display,
# bare or with openbox (second argument "openbox"): a range of a WAV made
# by sox is marked with the mouse, "Reverse" is picked with the mouse and
# the project saved; then "Fade In/Out..." is picked, its dialog is used by
# keys (start and end level typed, the curve typed) and left with OK, and
# the project saved; then Undo twice and a third save. Read back by sox,
# the first save must hold the range as sox reverses it and every other
# byte as it was, the second numpy's fade of the reversed range (within one
# step of 16 bits), the third the original bytes.
# Exits 77 (skipped) when Xvfb, xdotool, sox, numpy or soundfile is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy, soundfile" 2>/dev/null || { echo "skipped: numpy or soundfile is missing"; exit 77; }
tests="$(cd "$(dirname "$0")" && pwd)"

# Noise, so that every frame of the range is told from its neighbours.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 whitenoise gain -6 || exit 1
cp "$work/in.wav" "$work/reference.wav"

start_editor
mark_range 96 146 196
shot marked
# Effects: fifteen entries, a separator, "Remove DC Offset", "Switch
# Channels", "Reverse", "Fade In/Out...".
effects_item 17 1 reverse-item || fail "the Effects menu did not take the click on Reverse"
shot reversed
save_copy reversed "Reverse"

effects_item 18 1 fade-item || fail "the Effects menu did not take the click on Fade In/Out"
fade=$(find_window "^Fade In/Out$")
[[ -n "$fade" ]] || fail "Fade In/Out showed no dialog"
settle "$fade"
shot fade-dialog
# Each label's key puts the focus into its edit with the text selected.
xkey "$fade" alt+s && xtype "$fade" 90 || fail "the start level could not be typed"
xkey "$fade" alt+e && xtype "$fade" 20 || fail "the end level could not be typed"
xkey "$fade" alt+c && xtype "$fade" 60 || fail "the curve could not be typed"
shot fade-typed
xkey "$fade" alt+o
wait_gone "$fade" || fail "OK did not close the fade dialog"
settle "$window"
shot faded
save_copy faded "the fade"

xkey "$window" ctrl+z
xkey "$window" ctrl+z
shot undone
save_copy undone "two undos"
close_editor

# The marked range: where the reversed save first and last differs.
range=$("$py" "$tests/changed_range.py" "$work/reference.wav" "$work/reversed.wav" reversed) || { echo "$range"; exit 1; }
read -r from to <<<"$range"
n=$((to - from))
# 100 pixels of a window showing the second in about 555 pixels.
((7500 <= n && n <= 8400)) || { echo "FAIL: $n frames reversed for a 100-pixel drag"; exit 1; }
sox "$work/reference.wav" -t raw "$work/sox-reversed.raw" trim "${from}s" "${n}s" reverse || exit 1
sox "$work/reversed.wav" -t raw "$work/our-reversed.raw" trim "${from}s" "${n}s" || exit 1
cmp -s "$work/sox-reversed.raw" "$work/our-reversed.raw" ||
  { echo "FAIL: frames $from..$to of the save are not sox's reverse of the range"; exit 1; }
# Every byte outside the range's data as it was (the header too).
head=$(($(stat -c %s "$work/reference.wav") - $(soxi -s "$work/reference.wav") * 4))
cmp -s -n $((head + from * 4)) "$work/reference.wav" "$work/reversed.wav" &&
  cmp -s -i $((head + to * 4)) "$work/reference.wav" "$work/reversed.wav" ||
  { echo "FAIL: the reversed save changed bytes outside the range"; exit 1; }
echo "reversed $n frames at $from from the Effects menu: sox's reverse of the range, the rest byte for byte"

"$py" "$tests/fade_model.py" "$work/reversed.wav" "$work/model.wav" 90 20 60 "$from" "$to" || exit 1
"$py" - "$work/reversed.wav" "$work/faded.wav" "$work/model.wav" "$from" "$to" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
before, ours, model = (sf.read(n, dtype="int16")[0].astype(np.int32) for n in sys.argv[1:4])
a, b = int(sys.argv[4]), int(sys.argv[5])
if ours.shape != model.shape:
    sys.exit("FAIL: the faded save has %s samples, the model %s" % (ours.shape, model.shape))
worst = np.abs(ours - model).max()
if worst > 1:
    at = int(np.abs(ours - model).max(axis=1).argmax())
    sys.exit("FAIL: the fade differs from numpy's by %d at frame %d (ours %s, numpy %s)" % (worst, at, ours[at], model[at]))
outside = np.ones(len(ours), bool)
outside[a:b] = False
if (ours[outside] != before[outside]).any():
    sys.exit("FAIL: the fade changed frames outside the range")
# 90 % falling to 20 %: the range is changed, and its end is near 20 %.
if not (ours[a:b] != before[a:b]).any():
    sys.exit("FAIL: the fade changed nothing")
tail = np.abs(before[b - 200:b]).sum()
if tail and not 0.1 < np.abs(ours[b - 200:b]).sum() / tail < 0.3:
    sys.exit("FAIL: the fade does not end near 20 %")
print("faded 90 %% to 20 %% along curve 60 from the dialog: numpy's fade within %d" % worst)
PY
cmp -s "$work/reference.wav" "$work/undone.wav" || { echo "FAIL: after two undos the save is not the original's bytes"; exit 1; }
echo "two undos saved the original bytes"
