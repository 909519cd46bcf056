#!/usr/bin/env bash
# Normalize from its key under a virtual X display, bare or with openbox
# (second argument "openbox"): a sine made 6.02 dB below full scale by sox,
# normalized at 100 % through the dialog, must peak at full scale by sox's
# own measure, its Play / Stop must first play those normalized samples, and Ctrl+Z must give the original samples back. The dialog's
# screenshot must show its fader. Exits 77 (skipped) when Xvfb, xdotool, sox
# or ImageMagick is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
command -v convert >/dev/null 2>&1 || { echo "skipped: ImageMagick is missing"; exit 77; }
sox -n -b 16 -r 44100 -c 2 "$work/quiet.wav" synth 3 sine 440 gain -6.02 || exit 1
cp "$work/quiet.wav" "$work/original.wav"
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
peak() { sox "$1" -n stat 2>&1 | awk '/Maximum amplitude/ {max=$3} /Minimum amplitude/ {min=-$3} END {print (max > min ? max : min)}'; }
before=$(peak "$work/original.wav")
after=$(peak "$work/normalized.wav")
echo "peak before $before, after normalizing $after"
awk -v a="$after" 'BEGIN { exit !(a >= 0.9999) }' || { echo "FAIL: the normalized peak is $after, not full scale"; exit 1; }
awk -v b="$before" 'BEGIN { exit !(b < 0.51 && b > 0.49) }' || { echo "FAIL: the fixture's peak is $before"; exit 1; }
# Play / Stop before OK: the whole 3 s (shorter than the preview time)
# normalized with the range's gain, the samples OK then wrote.
/usr/bin/python3 - "$work/out.wav" "$work/normalized.wav" <<'PY' || exit 1
import sys, wave
import numpy as np
def frames(path):
    with wave.open(path) as w:
        return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels()).astype(int)
played, normalized = frames(sys.argv[1]), frames(sys.argv[2])
n = len(normalized)
print(f"preview: {len(played)} frames played, {n} normalized")
if len(played) < n:
    sys.exit("FAIL: the preview played %d of %d frames" % (len(played), n))
d = np.abs(played[:n] - normalized).max()
print(f"preview against the normalized save: at most {d} LSB apart")
if d != 0:
    sys.exit("FAIL: the preview differs from what OK wrote")
if np.abs(played[n:]).max(initial=0) != 0:
    sys.exit("FAIL: the preview plays more than the project")
PY
restored=$(sox -m -v 1 "$work/restored.wav" -v -1 "$work/original.wav" -n stat 2>&1 | awk '/Maximum amplitude/ {print $3}')
awk -v r="$restored" 'BEGIN { exit !(r == 0) }' || { echo "FAIL: after Ctrl+Z the samples differ by up to $restored"; exit 1; }
# The dialog's fader: at 100 % its thumb is the centre thumb, the only
# (90, 190, 90) on the screen.
convert "$work/normalize-dialog.png" -fill black +opaque 'rgb(90,190,90)' -format '%[fx:mean*w*h]' info: >"$work/thumb.txt" || exit 1
awk '{ exit !($1 > 0) }' "$work/thumb.txt" || { echo "FAIL: the dialog shows no fader thumb"; exit 1; }
echo "ok: normalized to full scale, restored by undo"
