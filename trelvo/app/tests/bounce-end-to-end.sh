#!/usr/bin/env bash
# Bouncing under a virtual X display, bare or with openbox (second argument
# "openbox"): the end-to-end program (its first argument) bounces the first
# track of a two-track VIP over the range [22050, 66150) from the Track
# Bouncing dialog and then mixes both tracks down onto it. sox reads the two
# rendered files: the track bounce must be a.wav's frames of the range, the
# mixdown the sum of a.wav and b.wav there, each within one step. Then the
# second track's object is opened for wave editing (b.wav in its window
# with the object's region marked) and the Fade In/Out dialog runs a fade
# out over the first second of b.wav; the Waveform Generator makes a new
# project from its dialog.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-bare}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
sox -n -r 44100 -c 2 -b 16 "$work/a.wav" synth 2 sine 440 gain -8 || exit 1
sox -n -r 44100 -c 2 -b 16 "$work/b.wav" synth 2 sine 660 gain -10 || exit 1
# The sources as they are before the program edits b.wav.
sox "$work/a.wav" -t raw "$work/a.raw" && sox "$work/b.wav" -t raw "$work/b.raw" || exit 1
export HOST_AUDIO_OUT="$work/out.wav" E2E_WORK="$work"
"$program" >"$work/log.txt" 2>&1 || { echo "FAIL: the program's run failed"; cat "$work/log.txt"; exit 1; }
for shot in arrangement track-bouncing track-bounced mixed-down wave-editing fade-dialog waveform-generator generated; do
  [[ -s "$work/$shot.png" ]] || { echo "FAIL: no screenshot $shot.png"; exit 1; }
done
[[ -n "${E2E_KEEP:-}" ]] && cp "$work"/*.png "$E2E_KEEP"/
mapfile -t files <"$work/bounces.txt"
for f in "${files[@]}"; do
  [[ -s "$f" ]] || { echo "FAIL: the render $f is missing"; exit 1; }
  sox "$f" -t raw -e signed -b 16 "$f.raw" || { echo "FAIL: sox cannot read $f"; exit 1; }
done
python3 - "$work/a.raw" "$work/b.raw" "${files[0]}.raw" "${files[1]}.raw" <<'PY' || exit 1
import array, sys
def samples(name):
    a = array.array("h")
    with open(name, "rb") as f:
        a.frombytes(f.read())
    return a
a, b, track, mix = (samples(n) for n in sys.argv[1:])
lo, hi = 2 * 22050, 2 * 66150
for name, got, want in (("track bounce", track, a[lo:hi]),
                        ("mixdown", mix, [x + y for x, y in zip(a[lo:hi], b[lo:hi])])):
    if len(got) != len(want):
        sys.exit("FAIL: the %s has %d samples, the range %d" % (name, len(got), len(want)))
    bad = [i for i in range(len(want)) if abs(got[i] - want[i]) > 1]
    if bad:
        i = bad[0]
        sys.exit("FAIL: the %s differs at sample %d: %d, wanted %d" % (name, i, got[i], want[i]))
print("the track bounce holds a.wav's range, the mixdown a.wav + b.wav there")
PY
