#!/usr/bin/env bash
# The crossfade editor and the silence markers used under a virtual X
# display, bare or with openbox (second argument "openbox"): the end-to-end
# program (its first argument) plays the project from the editor on the
# file device, switches the crossfade off and sets markers on silence for
# an object of sil.wav. The played WAV must hold the two tones, and the
# markers must lie one walk-back block (129 x 64 frames) before the onsets
# numpy finds in sil.wav (the first one goes when the second is set on a
# wave project, but on an object it stays). A volume envelope drawn with the
# mouse over a.wav is played after the project is saved and reopened: the
# played WAV must equal a.wav through that envelope (the points the
# reopened project holds) within one step of 16 bits. Exits 77 (skipped)
# when Xvfb, xdotool, sox or numpy is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
py=/usr/bin/python3
[[ -x "$py" ]] && "$py" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 2 sine 440 gain -8 || exit 1
for i in 1 2; do
  sox -n -r 44100 -c 2 -b 16 "$work/part$i.wav" synth 1 sine 330 gain -6 pad 1 15 || exit 1
done
sox "$work/part1.wav" "$work/part2.wav" "$work/sil.wav" || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in arrangement crossfade-editor crossfade-off after-crossfade silence-dialog markers envelope envelope-drawn \
    envelope-reopened range-manager marker-manager marker-list-input take-manager draw-mode colors; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$work"/*.wav "$work"/*.txt "$E2E_KEEP"/
"$py" - "$work/sil.wav" "$work/preview.wav" "$work/markers.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, w.getnchannels()).astype(np.int32)

sil, out = read(sys.argv[1]), read(sys.argv[2])
if np.abs(out).max() < 1000:
    sys.exit("FAIL: the preview played silence (peak %d)" % np.abs(out).max())
silent = np.abs(sil).max(axis=1) <= int(10 ** (-40 * 0.05) * 32767)
edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
onsets = [int(b) for a, b in zip(starts, ends) if b - a > 22050 and b < len(silent)]
markers = [line.split() for line in open(sys.argv[3]) if line.strip()]
if len(markers) != len(onsets):
    sys.exit("FAIL: %d markers %s for the onsets %s" % (len(markers), markers, onsets))
for (name, pos), onset, n in zip(markers, onsets, range(1, 10)):
    want = onset - 129 * 64
    if name != "Take%d" % n or abs(int(pos) - want) > 128:
        sys.exit("FAIL: marker %s at %s, expected Take%d at %d (onset %d)" % (name, pos, n, want, onset))
print("preview played (peak %d); markers %s at the onsets %s" % (np.abs(out).max(), markers, onsets))
PY
"$py" - "$work/a.wav" "$work/out.wav" "$work/envelope.txt" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    if (w.getnchannels(), w.getsampwidth(), w.getframerate()) != (2, 2, 44100):
        sys.exit("FAIL: %s is not 16-bit stereo at 44100 Hz" % path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").reshape(-1, 2).astype(np.float64)

x, y = read(sys.argv[1]), read(sys.argv[2])
lines = [l for l in open(sys.argv[3]).read().split("\n") if l.strip()]
length, start = map(int, lines[0].split())
points = [tuple(map(int, l.split())) for l in lines[1:]]
if len(points) < 2:
    sys.exit("FAIL: %d envelope points" % len(points))
# The object of a.wav from 0 through the envelope: a polyline from (0, fader)
# through the points to (length, fader); gain (value + 32768) / 65535.
pos = [0] + [p[0] for p in points] + [length]
val = [32767] + [p[1] for p in points] + [32767]
gain = (np.interp(np.arange(len(x)), pos, val) + 32768.0) / 65535.0
mix = np.zeros((length, 2))
mix[: len(x)] = x * gain[:, None]
mix = mix[start:]
n = len(mix)
if len(y) < n:
    sys.exit("FAIL: %d frames played, %d expected" % (len(y), n))
error = np.abs(y[:n] - mix)
worst = error.max()
if worst > 1.0:
    at = int(error.max(1).argmax())
    sys.exit("FAIL: the played envelope differs by %.2f at frame %d (played %s, model %s)" % (worst, at + start, y[at], mix[at]))
print("drawn envelope of %d points played from %d: the output matches the model within %.2f" % (len(points), start, worst))
PY
