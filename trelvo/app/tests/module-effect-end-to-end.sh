#!/usr/bin/env bash
# A real-time module run offline on a WAV under a virtual X display, bare
# or with openbox (second argument "openbox"): with no range marked,
# "Equalizer..." is picked from the bar's "Effects" menu, the module's
# editor (the graphic EQ) comes up, band 4 (800 Hz) is dragged to the top
# and Enter confirms; File "Save Project" writes the WAV. The saved file
# must hold the 800 Hz sine boosted over its whole length (read with
# sox), nothing else; Undo from Edit and another save give the original
# back. Exits 77 (skipped) when Xvfb, xdotool, sox or python3 (or openbox)
# is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
source "$(dirname "$0")/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

# An 800 Hz sine at -20 dB: the band's boost can lift it without clipping.
sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 2 sine 800 gain -20 || exit 1
cp "$work/in.wav" "$work/reference.wav"

start_editor

# Effects, then "&Equalizer..." by its key.
menu_key 258 e
eq=$(find_window "^Graphic EQ$")
[[ -n "$eq" ]] || fail "Equalizer... shows no editor"
shot editor
# Band 4 from the middle to above the top of the curve: +12.5 dB.
for step in "mousemove --window $eq 147 100 mousedown 1" "mousemove --window $eq 147 60" \
  "mousemove --window $eq 147 -20" "mouseup 1"; do
  # shellcheck disable=SC2086
  xdo "$eq" $step || fail "the drag was not handled"
done
shows "$eq" '[A-Za-z]+' '800 Hz: \+12\.5 dB' || fail "the editor does not show band 4 at 12.5 dB"
shot dragged
xkey "$eq" Return
wait_gone "$eq" || fail "the editor stays"
settle "$window"
shot processed
save_copy processed "the module ran"
menu_key 46 u
save_copy undone "the undo"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

# Levels as sox measures them (RMS of the first and last half second).
rms() { sox "$1" -n trim "$2" 0.5 stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
ref_a=$(rms "$work/reference.wav" 0.1)
out_a=$(rms "$work/processed.wav" 0.1)
out_b=$(rms "$work/processed.wav" 1.4)
python3 - "$ref_a" "$out_a" "$out_b" "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" <<'PY' || exit 1
import sys, wave
ref_a, out_a, out_b = (float(v) for v in sys.argv[1:4])
def frames(name):
    w = wave.open(name)
    return w.getnframes(), w.readframes(w.getnframes())
(n_ref, ref), (n_out, out), (n_undo, undone) = (frames(n) for n in sys.argv[4:7])
if n_out != n_ref:
    sys.exit("FAIL: the processed WAV has %d frames, the original %d" % (n_out, n_ref))
# +12.5 dB at the band's own frequency is about 4.2 times; the graphic EQ's
# neighbouring bands flatten it somewhat.
for name, level in (("start", out_a), ("end", out_b)):
    if not 2.0 * ref_a < level < 5.0 * ref_a:
        sys.exit("FAIL: at the %s the RMS is %.4f against %.4f before: no band boost over the whole file" % (name, level, ref_a))
if undone != ref:
    sys.exit("FAIL: after the undo the saved WAV is not the original")
print("equalizer module ran over the whole file: RMS %.4f -> %.4f / %.4f; undone to the original" % (ref_a, out_a, out_b))
PY
