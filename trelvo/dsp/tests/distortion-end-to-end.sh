#!/usr/bin/env bash
# The offline distortion of a WAV under a virtual X display, bare or with
# openbox (second argument "openbox"): "Distortion..." is picked from the
# bar's "Effects" menu with the keys, 100 is typed as the level, OK applies
# it to the whole file (no range marked) and File "Save Project" writes it.
# Every saved sample must be the shaping table's value of the original's
# magnitude (a numpy model of the table), with its sign, within the dither; Undo and another
# save give the original back. Exits 77 (skipped) when Xvfb, xdotool, sox or
# python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 2 sine 440 gain -6 || exit 1
cp "$work/in.wav" "$work/reference.wav"
shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
window=$(find_window "in.HDP")
[[ -n "$window" ]] || fail "no window shows the file"
frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
[[ -n "$frame" ]] || fail "no main window"
window_origin "$frame" || fail "the main window has no place on the screen"
menu_key() { bar_menu "$frame" "$@"; }
saved_after() { written_after "$work/in.wav" "$@"; }

# Effects, then down to its eighth item, "Distortion...".
xdo "$frame" mousemove $((wx + 258)) $((wy + 9)) click 1 || fail "the Effects menu does not open"
for _ in 1 2 3 4 5 6 7 8; do xkey "$frame" Down; done
shot menu
xkey "$frame" Return
dialog=$(find_window "^Distortion - destructive$")
[[ -n "$dialog" ]] || fail "the distortion dialog does not open"
settle "$dialog"
shot dialog
# The level box (dialog units 186, 120, 32 x 12 of 300 x 196) and OK.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
read -r bx by okx oky < <(/usr/bin/python3 -c "import sys; w,h=int(sys.argv[1]),int(sys.argv[2]); sx,sy=w/300.0,h/196.0; \
print(round(202*sx), round(126*sy), round(182*sx), round(181*sy))" "$WIDTH" "$HEIGHT")
xdo "$dialog" mousemove --window "$dialog" "$bx" "$by" click --repeat 3 1
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 100
xkey "$dialog" Tab
wait_until 10 shows "$dialog" Edit '100' || fail "the level box does not hold 100"
settle "$dialog"
shot typed
xdo "$dialog" mousemove --window "$dialog" "$okx" "$oky" click 1
wait_gone "$dialog" || fail "the dialog stays after OK"
settle "$window"
saved_after menu_key 15 s || fail "Save Project did not write the WAV after the distortion"
cp "$work/in.wav" "$work/processed.wav"
menu_key 46 u
saved_after menu_key 15 s || fail "Save Project did not write the WAV after the undo"
cp "$work/in.wav" "$work/undone.wav"
keep
xkey "$window" alt+F4
ends "$editor"

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" <<'PY' || exit 1
import sys, wave
import numpy as np

def read(path):
    w = wave.open(path)
    return np.frombuffer(w.readframes(w.getnframes()), "<i2").astype(np.int64)

ref, out, undone = read(sys.argv[1]), read(sys.argv[2]), read(sys.argv[3])
# The table of a shaping amount of 100 at a knee level of -20 dB.
d, g, k = 10.0, 32768 * 10 ** (-20 / 20.0), 1.0
h = g / d
i = np.arange(32768, dtype=np.float64)
table = np.where(i < np.trunc(h), np.minimum(d * i, 32767),
                 np.minimum(k * (np.sqrt(np.maximum(i - h, 0) / (32768 - h) + 0.01) - 0.1) * 32700 + g + (1 - k) * (i - h), 32767))
table = np.trunc(table).astype(np.int64)
want = np.sign(ref) * table[np.abs(ref)]
if out.shape != ref.shape:
    sys.exit("FAIL: %d samples saved, %d in the original" % (len(out), len(ref)))
off = np.abs(out - want).max()
# Within the dither of the write (a few steps), never a sample off the table.
if off > 4 or abs(np.mean(out - want)) > 0.1:
    sys.exit("FAIL: the distorted samples differ from the table by up to %d (peak %d, the table gives %d)" %
             (off, np.abs(out).max(), np.abs(want).max()))
if not np.array_equal(undone, ref):
    sys.exit("FAIL: Undo does not give the original back")
print("every sample shaped by the table within %d (peak %d -> %d); Undo gives the original" %
      (off, np.abs(ref).max(), np.abs(out).max()))
PY
