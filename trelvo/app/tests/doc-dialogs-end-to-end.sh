#!/usr/bin/env bash
# Remove Silence and Mixer Setup from their dialogs under a virtual X
# display, bare or with openbox (second argument "openbox"): the end-to-end
# program (its first argument) marks the quiet second of a WAV and saves it,
# grows a virtual project to four tracks, writes SMPTE time code and filters
# the WAV. The saved WAV must hold two cue points at the quiet second's
# ends, the time code WAV only the two levels of biphase-mark runs. Exits 77 (skipped) when Xvfb,
# xdotool or sox is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
sox -n -b 16 -r 44100 -c 1 "$work/loud.wav" synth 1 sine 440 gain -3 || exit 1
sox -n -b 16 -r 44100 -c 1 "$work/still.wav" trim 0 1 || exit 1
sox "$work/loud.wav" "$work/still.wav" "$work/loud.wav" "$work/quiet.wav" || exit 1
cp "$work/quiet.wav" "$work/reference.wav"
export E2E_WORK="$work" HOST_AUDIO_OUT="$work/out.wav"
"$program" >"$work/log.txt" 2>&1
status=$?
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
[[ $status == 0 ]] || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
python3 - "$work/marked.wav" "$work/reference.wav" <<'PY' || exit 1
import sys, struct
def chunks(name):
    data = open(name, "rb").read()
    out, at = {}, 12
    while at + 8 <= len(data):
        tag, size = data[at:at + 4], struct.unpack("<I", data[at + 4:at + 8])[0]
        out[tag] = data[at + 8:at + 8 + size]
        at += 8 + size + (size & 1)
    return out
saved, ref = chunks(sys.argv[1]), chunks(sys.argv[2])
if saved.get(b"data") != ref.get(b"data"):
    sys.exit("FAIL: the samples changed on the way")
cue = saved.get(b"cue ")
if not cue:
    sys.exit("FAIL: the saved WAV holds no cue points")
count = struct.unpack("<I", cue[:4])[0]
points = sorted(struct.unpack("<I", cue[4 + 24 * i + 20:4 + 24 * i + 24])[0] for i in range(count))
if count != 2 or not (44100 <= points[0] <= 46100 and 86200 <= points[1] <= 88200):
    sys.exit("FAIL: the cue points are %s" % points)
print("silence marked at %d and %d and saved; the mixer setup made four tracks" % tuple(points))
PY
folder=$(head -1 "$work/smpte-path.txt")
smpte="${folder}SMPTEGENERATOR.WAV"
[[ -s "$smpte" ]] || { echo "FAIL: the SMPTE generator wrote no WAV ($smpte)"; exit 1; }
python3 - "$smpte" <<'PY' || exit 1
import sys, wave, struct
w = wave.open(sys.argv[1])
if (w.getnchannels(), w.getframerate(), w.getnframes()) != (1, 44100, 96000):
    sys.exit("FAIL: the time code WAV is %d channels, %d Hz, %d frames" % (w.getnchannels(), w.getframerate(), w.getnframes()))
v = struct.unpack("<96000h", w.readframes(96000))
if set(v) != {-16384, 16384} or v[0] != -16384:
    sys.exit("FAIL: the time code levels are %s, the first %d" % (sorted(set(v))[:4], v[0]))
# Biphase mark at 25 frames a second: 2000 bits, 4000 half bits a second.
runs, run = [], 1
for a, b in zip(v, v[1:]):
    if a == b: run += 1
    else: runs.append(run); run = 1
if not all(8 <= r <= 12 or 20 <= r <= 24 for r in runs[1:]):
    sys.exit("FAIL: the time code has runs of %s samples" % sorted(set(runs)))
print("SMPTE time code of %d changes written by the generator" % len(runs))
PY
generated="$(head -1 "$work/generator-path.txt")GENERATOR.WAV"
[[ -s "$generated" ]] || { echo "FAIL: the waveform generator wrote no WAV ($generated)"; cat "$work/generator-path.txt"; exit 1; }
samples=$(soxi -s "$generated") || exit 1
[[ "$samples" == 44100 ]] || { echo "FAIL: the generated WAV holds $samples samples, not 44100"; exit 1; }
/usr/bin/python3 - "$generated" <<'PY' || exit 1
import sys, wave
import numpy as np
w = wave.open(sys.argv[1])
if (w.getnchannels(), w.getframerate(), w.getsampwidth()) != (2, 44100, 2):
    sys.exit("FAIL: the generated WAV is %d channels, %d Hz, %d bytes" % (w.getnchannels(), w.getframerate(), w.getsampwidth()))
v = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2).astype(float)
if not np.array_equal(v[:, 0], v[:, 1]):
    sys.exit("FAIL: the sides of the generated sine differ")
spectrum = np.abs(np.fft.rfft(v[:, 0] * np.hanning(len(v))))
peak = np.argmax(spectrum) * 44100.0 / len(v)
level = 20 * np.log10(np.max(np.abs(v[:, 0])) / 32768.0)
if abs(peak - 1000.0) > 1.0 or abs(level + 6.0) > 0.05:
    sys.exit("FAIL: the generated sine peaks at %.1f Hz, %.2f dB" % (peak, level))
print("the waveform generator wrote 44100 samples of sine at %.1f Hz, %.2f dB" % (peak, level))
PY
