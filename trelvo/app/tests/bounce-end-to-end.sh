#!/usr/bin/env bash
# Bouncing under a virtual X display, bare or with openbox (second argument
# "openbox"): the end-to-end program (its first argument) bounces the first
# track of a two-track VIP over the range [22050, 66150) from the Track
# Bouncing dialog and then mixes both tracks down onto it. sox reads the two
# rendered files: the track bounce must be a.wav's frames of the range, the
# mixdown the sum of a.wav and b.wav there, each within one step. In a
# second VIP whose first track plays a.wav through the submix track 2, Track
# Bouncing of that submix track must render a.wav's range likewise. Then the
# second track's object is opened for wave editing (b.wav in its window
# with the object's region marked) and the Fade In/Out dialog runs a fade
# out over the first second of b.wav; the Waveform Generator makes a new
# project from its dialog. Last, c.wav is edited as objects and saved in
# new formats from the "Save in new Format" dialog: 8 bits, then a 16-bit
# mono mixdown, then 24 bits; soxi and sox check the three WAVs against
# c.wav (24 bits: 24-bit signed PCM, each sample the engine's rounding of
# c.wav's, x 8388607, within the step of its dither). Change Sample
# Rate to 22.05 kHz then switches c.wav's VIP onto a converted file of
# half c.wav's length.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 2 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/b.wav" synth 2 sine 660 gain -10 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/c.wav" synth 1 sine 300 sine 500 gain -4 || exit 1
# The sources as they are before the program edits b.wav.
sox "$work/a.wav" -t raw "$work/a.raw" && sox "$work/b.wav" -t raw "$work/b.raw" || exit 1
sox "$work/c.wav" -t raw "$work/c.raw" || exit 1
cp "$work/a.wav" "$work/a-before.wav" && cp "$work/b.wav" "$work/b-before.wav" || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in arrangement export-dialog track-bouncing track-bounced peak-message mixed-down bus-bouncing bus-bounced wave-editing fade-dialog waveform-generator generated \
    new-format-8bit new-format-mono new-format-24bit new-formats sample-rate sample-rate-changed; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/
mapfile -t files <"$work/bounces.txt"
for f in "${files[@]}"; do
  [[ -s "$f" ]] || { echo "FAIL: the render $f is missing"; exit 1; }
  sox "$f" -t raw -e signed -b 16 "$f.raw" || { echo "FAIL: sox cannot read $f"; exit 1; }
done
python3 - "$work/a.raw" "$work/b.raw" "${files[0]}.raw" "${files[1]}.raw" "${files[2]}.raw" <<'PY' || exit 1
import array, sys
def samples(name):
    a = array.array("h")
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
a, b, track, mix, bus = (samples(n) for n in sys.argv[1:])
lo, hi = 2 * 22050, 2 * 66150
for name, got, want in (("track bounce", track, a[lo:hi]),
                        ("mixdown", mix, [x + y for x, y in zip(a[lo:hi], b[lo:hi])]),
                        ("submix track's bounce", bus, a[lo:hi])):
    if len(got) != len(want):
        sys.exit("FAIL: the %s has %d samples, the range %d" % (name, len(got), len(want)))
    bad = [i for i in range(len(want)) if abs(got[i] - want[i]) > 1]
    if bad:
        i = bad[0]
        sys.exit("FAIL: the %s differs at sample %d: %d, wanted %d" % (name, i, got[i], want[i]))
print("the track bounce and the submix track's bounce hold a.wav's range, the mixdown a.wav + b.wav there")
PY
# The exported WAV of the VIP's mix against sox's mix of both sources at
# unity gain, then the run-on of "StudioBuffer" (8000) frames after the last
# object's end in silence (both within the step of the dither of the float
# mix).
sox -m -v 1 "$work/a-before.wav" -v 1 "$work/b-before.wav" -t raw -e signed -b 16 "$work/soxall.raw" ||
  { echo "FAIL: sox cannot mix a.wav and b.wav"; exit 1; }
[[ "$(soxi -b "$work/exported.wav" 2>/dev/null)" == 16 && "$(soxi -c "$work/exported.wav" 2>/dev/null)" == 2 ]] ||
  { echo "FAIL: the exported WAV is not 16-bit stereo"; exit 1; }
sox "$work/exported.wav" -t raw -e signed -b 16 "$work/exported.raw" || { echo "FAIL: sox cannot read the exported WAV"; exit 1; }
python3 - "$work/soxall.raw" "$work/exported.raw" <<'PY' || exit 1
import array, sys
def samples(name):
    a = array.array("h")
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
want, got = samples(sys.argv[1]), samples(sys.argv[2])
if len(got) != len(want) + 2 * 8000:
    sys.exit("FAIL: the exported WAV has %d samples, sox -m %d and the run-on 16000" % (len(got), len(want)))
worst = max(abs(x - y) for x, y in zip(got, want))
if worst > 1:
    sys.exit("FAIL: the exported mix is up to %d steps from sox -m" % worst)
tail = max((abs(x) for x in got[len(want):]), default=0)
if tail > 1:
    sys.exit("FAIL: after the sources end the exported WAV reaches %d, not silence within the dither's step" % tail)
print("the exported WAV is sox -m's mix of a.wav and b.wav within %d step (%d frames)" % (worst, len(got) // 2))
PY
# The mixdown against sox's mix of the same sources at unity gain over the
# range, and its peak message against sox's statistics of the mixdown.
sox -m -v 1 "$work/a-before.wav" -v 1 "$work/b-before.wav" -t raw -e signed -b 16 "$work/soxmix.raw" trim 22050s 44100s ||
  { echo "FAIL: sox cannot mix a.wav and b.wav"; exit 1; }
stat=$(sox "${files[1]}" -n stat 2>&1) || { echo "FAIL: sox cannot measure ${files[1]}"; exit 1; }
python3 - "$work/soxmix.raw" "${files[1]}.raw" "$work/peak.txt" "$stat" <<'PY' || exit 1
import array, math, re, sys
def samples(name):
    a = array.array("h")
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
want, got = samples(sys.argv[1]), samples(sys.argv[2])
if len(got) != len(want):
    sys.exit("FAIL: the mixdown has %d samples, sox -m %d" % (len(got), len(want)))
worst = max(abs(x - y) for x, y in zip(got, want))
if worst > 1:
    sys.exit("FAIL: the mixdown is up to %d steps from sox -m" % worst)
text = open(sys.argv[3]).read().strip()
m = re.fullmatch(r"Maximum amplitude is (-?[0-9.e+-]+) dB\.", text)
if not m:
    sys.exit("FAIL: the peak message reads %r" % text)
stat = dict(re.findall(r"^(Maximum|Minimum) amplitude:\s*(-?[0-9.]+)", sys.argv[4], re.M))
peak = max(abs(float(stat["Maximum"])), abs(float(stat["Minimum"])))
sox_db = 20 * math.log10(peak)
if abs(float(m.group(1)) - sox_db) > 0.0001:
    sys.exit("FAIL: the message gives %s dB, sox stat %.6f dB" % (m.group(1), sox_db))
print("the mixdown is sox -m's mix within %d step; %s (sox stat: %.6f dB)" % (worst, text, sox_db))
PY

# The new formats: c.wav in 8 bits, its 16-bit mono mixdown, and c.wav in
# 24 bits.
mapfile -t formats <"$work/formats.txt"
[[ ${#formats[@]} -eq 3 ]] || { echo "FAIL: ${#formats[@]} new formats, wanted 3"; exit 1; }
for f in "${formats[@]}"; do [[ -s "$f" ]] || { echo "FAIL: the new format $f is missing"; exit 1; }; done
want() { [[ "$(soxi "$1" "$2")" == "$3" ]] || { echo "FAIL: soxi $1 of $2 is $(soxi "$1" "$2"), wanted $3"; exit 1; }; }
want -b "${formats[0]}" 8; want -c "${formats[0]}" 2; want -s "${formats[0]}" 44100
want -b "${formats[1]}" 16; want -c "${formats[1]}" 1; want -s "${formats[1]}" 44100
sox "${formats[0]}" -t raw -e signed -b 8 "$work/eight.raw" && sox "${formats[1]}" -t raw -e signed -b 16 "$work/mono.raw" ||
  { echo "FAIL: sox cannot read the new formats"; exit 1; }
python3 - "$work/c.raw" "$work/eight.raw" "$work/mono.raw" <<'PY' || exit 1
import array, sys
def samples(name, code):
    a = array.array(code)
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
c, eight, mono = samples(sys.argv[1], "h"), samples(sys.argv[2], "b"), samples(sys.argv[3], "h")
if len(eight) != len(c) or len(mono) != len(c) // 2:
    sys.exit("FAIL: %d and %d samples for c.wav's %d" % (len(eight), len(mono), len(c)))
for i, x in enumerate(c):
    want = max(-128, min(127, round(x / 256)))
    if abs(eight[i] - want) > 1:
        sys.exit("FAIL: the 8-bit sample %d is %d, wanted %d" % (i, eight[i], want))
for i in range(len(mono)):
    want = (c[2 * i] + c[2 * i + 1]) / 2
    if abs(mono[i] - want) > 1:
        sys.exit("FAIL: the mono sample %d is %d, wanted %.1f" % (i, mono[i], want))
if max(abs(x) for x in eight) < 64:
    sys.exit("FAIL: the 8-bit file is nearly silent")
print("c.wav in 8 bits and as a mono mixdown, every sample within one step")
PY
want -b "${formats[2]}" 24; want -c "${formats[2]}" 2; want -s "${formats[2]}" 44100
want -e "${formats[2]}" "Signed Integer PCM"
sox "${formats[2]}" -t raw -e signed -b 32 "$work/deep.raw" || { echo "FAIL: sox cannot read the 24-bit file"; exit 1; }
python3 - "$work/c.raw" "$work/deep.raw" <<'PY' || exit 1
import array, sys
def samples(name, code):
    a = array.array(code)
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
c, deep = samples(sys.argv[1], "h"), [x >> 8 for x in samples(sys.argv[2], "i")]
if len(deep) != len(c):
    sys.exit("FAIL: %d 24-bit samples for c.wav's %d" % (len(deep), len(c)))
for i, x in enumerate(c):
    want = max(-8388608, min(8388352, round(x / 32768 * 8388607)))
    if abs(deep[i] - want) > 1:
        sys.exit("FAIL: the 24-bit sample %d is %d, wanted %d" % (i, deep[i], want))
print("c.wav in 24 bits, every sample within the dither's step of the rounding")
PY

rate="$work/rate.wav"
[[ -s "$rate" ]] || { echo "FAIL: the converted file is missing"; exit 1; }
want -r "$rate" 22050; want -c "$rate" 2; want -s "$rate" 22050
echo "c.wav's VIP plays it at 22050 Hz"
