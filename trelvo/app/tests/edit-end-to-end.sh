#!/usr/bin/env bash
# Edits a WAV in the audio editor under a virtual X display as a user
# does: a range marked with the mouse is cut (Ctrl+X), a click puts the
# cursor further on, the clipboard is pasted there (Ctrl+V) and S saves;
# then Ctrl+Z twice undoes the paste and the cut and S saves again. The
# first save must hold the splice of the original sample for sample, the
# second the original.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
source "$(dirname "$0")/xvfb-display.sh"

# Noise, so that every span of the file is found in one place only.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 whitenoise gain -6 || exit 1
cp "$work/in.wav" "$work/reference.wav"

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
eval "$(xdotool getwindowgeometry --shell "$window")"
# The first lane of the project window's track area (the project window
# stands in the frame's client area below the menu and the tool bars).
y=$((Y + 167))
# Presses KEY and waits until the WAV has been written anew.
saved_after() {
  local key="$1" before
  before=$(stat -c %.9Y "$work/in.wav")
  changed() { [[ "$(stat -c %.9Y "$work/in.wav")" != "$before" ]]; }
  xkey "$window" "$key"
  wait_until 10 changed && settle "$window"
}
xdo "$window" mousemove $((X + 96)) $y mousedown 1 mousemove $((X + 146)) $y mousemove $((X + 196)) $y mouseup 1
xkey "$window" ctrl+x
xdo "$window" mousemove $((X + 296)) $y click 1
xkey "$window" ctrl+v
screenshot pasted
saved_after s || { echo "FAIL: S did not write the WAV after the paste"; cat "$work/log.txt"; kill "$editor"; exit 1; }
cp "$work/in.wav" "$work/spliced.wav"
xkey "$window" ctrl+z
xkey "$window" ctrl+z
saved_after s || { echo "FAIL: S did not write the WAV after the undo"; cat "$work/log.txt"; kill "$editor"; exit 1; }
cp "$work/in.wav" "$work/undone.wav"
xkey "$window" alt+F4
ends "$editor" || exit 1

python3 - "$work/reference.wav" "$work/spliced.wav" "$work/undone.wav" <<'PY' || exit 1
import sys, wave
def frames(name):
    w = wave.open(name)
    assert w.getnchannels() == 2 and w.getsampwidth() == 2
    data = w.readframes(w.getnframes())
    return [data[i:i + 4] for i in range(0, len(data), 4)]
ref, spliced, undone = (frames(n) for n in sys.argv[1:])
if len(spliced) != len(ref):
    sys.exit("FAIL: the splice has %d frames, the original %d" % (len(spliced), len(ref)))
# The cut started where the files first differ; the material after the cut
# follows there; the cut itself comes back at the cursor.
a = next((i for i in range(len(ref)) if ref[i] != spliced[i]), None)
if a is None:
    sys.exit("FAIL: the saved WAV is the original: nothing was cut and pasted")
probe = spliced[a:a + 32]
n = next((k for k in range(1, len(ref) - a) if ref[a + k:a + k + 32] == probe), None)
if n is None:
    sys.exit("FAIL: the material after the cut does not follow at %d" % a)
cut = ref[a:a + n]
rest = ref[:a] + ref[a + n:]
c = next((p for p in range(a, len(rest) + 1) if spliced[p:p + n] == cut), None)
if c is None:
    sys.exit("FAIL: the cut range (%d frames from %d) is not in the saved WAV" % (n, a))
expected = rest[:c] + cut + rest[c:]
if spliced != expected:
    bad = next(i for i in range(len(expected)) if expected[i] != spliced[i])
    sys.exit("FAIL: the saved WAV differs from the splice at frame %d" % bad)
# 100 pixels of a window showing the second in about 555 pixels.
if not 7500 <= n <= 8400:
    sys.exit("FAIL: %d frames were cut for a 100-pixel drag" % n)
if c <= a:
    sys.exit("FAIL: the paste went to %d, not after the cut at %d" % (c, a))
if undone != ref:
    bad = next((i for i in range(len(ref)) if ref[i] != undone[i]), len(ref))
    sys.exit("FAIL: after two undos the saved WAV differs from the original at frame %d" % bad)
print("cut %d frames at %d, pasted at %d, saved the splice; undone and saved the original" % (n, a, c))
PY
