#!/usr/bin/env bash
# The time stretch of a WAV edited as objects under a virtual X display,
# bare or with openbox (second argument "openbox"), run by the end-to-end
# program (its first argument): its first second is stretched twice from
# the Effects menu's resampling dialog and S saves the arrangement into the
# WAV. The saved file must be a second longer, hold the first second at
# twice its length and its old pitch (numpy) and then the rest of the file
# as it was, with a cue point at the marker that followed the stretch.
# Exits 77 (skipped) when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
# A second of 440 Hz left and 660 Hz right, then one of 550 / 825 Hz.
sox -n -b 16 -r 44100 -c 2 "$work/a.wav" synth 1 sine 440 sine 660 gain -8 || exit 1
sox -n -b 16 -r 44100 -c 2 "$work/b.wav" synth 1 sine 550 sine 825 gain -8 || exit 1
sox "$work/a.wav" "$work/b.wav" "$work/tone.wav" || exit 1
cp "$work/tone.wav" "$work/original.wav"
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav" XSESSION_HELPERS="$xvfb_helpers"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL ($wm): the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in marked beats-found typed stretched saved; do
  [[ -s "$work/$shot.png" ]] || command -v import >/dev/null 2>&1 || continue
  [[ -s "$work/$shot.png" ]] || { echo "FAIL ($wm): no screenshot $shot.png"; exit 1; }
done
[[ "$(soxi -s "$work/tone.wav" 2>/dev/null)" == 132300 && "$(soxi -r "$work/tone.wav")" == 44100 ]] ||
  { echo "FAIL ($wm): the saved WAV is not three seconds at 44100 Hz: $(soxi "$work/tone.wav" 2>&1)"; exit 1; }
"$py" - "$work/original.wav" "$work/tone.wav" <<'PY' || exit 1
import struct, sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.float64).reshape(-1, 2)

def cues(path):
    data = open(path, "rb").read()
    at, found = 12, []
    while at + 8 <= len(data):
        cid, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        if cid == b"cue ":
            n = struct.unpack("<I", data[at + 8:at + 12])[0]
            for i in range(n):
                point = data[at + 12 + 24 * i:at + 36 + 24 * i]
                found += [struct.unpack("<I", point[4:8])[0], struct.unpack("<I", point[20:24])[0]]
        at += 8 + size + (size & 1)
    return sorted(set(found))

def pitch(x):
    x = x[len(x) // 8: 7 * len(x) // 8]
    s = np.abs(np.fft.rfft(x * np.hanning(len(x)), 4 * len(x)))
    k = int(np.argmax(s))
    a, b, c = np.log(s[k - 1: k + 2])
    return (k + 0.5 * (a - c) / (a - 2 * b + c)) * 44100 / (4 * len(x))

a, b = read(sys.argv[1]), read(sys.argv[2])
stretched, rest = b[:88200], b[88200:]
hz = [pitch(stretched[:, 0]), pitch(stretched[:, 1])]
level = np.sqrt((stretched[4410:-4410] ** 2).mean()) / np.sqrt((a[:44100] ** 2).mean())
kept = np.abs(rest - a[44100:]).max()
marks = cues(sys.argv[2])
print("stretched second: %.2f / %.2f Hz, level %.2f of the original; the rest within %d; cue points %s" %
      (hz[0], hz[1], level, kept, marks))
if abs(hz[0] - 440) > 2.2 or abs(hz[1] - 660) > 3.3:
    sys.exit("FAIL: the stretched second is not at its old pitch")
if abs(20 * np.log10(level)) > 1.5:
    sys.exit("FAIL: the stretched second's level is off")
if kept > 4:
    sys.exit("FAIL: the rest of the file differs from the original by %d" % kept)
if 110250 not in marks:
    sys.exit("FAIL: no cue point where the marker after the stretch moved")
PY
echo "the marked second of the WAV edited as objects played twice as long at its pitch, the rest moved behind it"
