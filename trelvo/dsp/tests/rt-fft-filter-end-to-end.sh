#!/usr/bin/env bash
# The real-time FFT filter's editor while its effect plays, under a virtual
# X display, bare or with openbox (second argument "openbox"): the editor
# program plays a 500 Hz and a 5 kHz tone through the spectral restoration
# effect to the file audio device and opens the FFT filter's editor; once
# two seconds have played, the filter curve is drawn with the mouse along
# the bottom of the graph (-70 dB) from about 3 kHz up; two more seconds
# later OK closes it. numpy on the WAV the device wrote: after the drawing
# the 5 kHz tone is at least 18 dB lower than before it, the 500 Hz tone
# within 1 dB. numpy on X images of the graph: while it plays, the live
# output spectrum (cyan) shows both tones and changes from one image to a
# later one untouched; after the drawing the 5 kHz peak stays in the input
# spectrum (yellow) and falls out of the output. Exits 77 (skipped) when
# Xvfb, xdotool, ImageMagick's import or python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

command -v import >/dev/null 2>&1 || { echo "SKIP: no ImageMagick import"; exit 77; }
# The graph of an X image: the heights (0 ... 1 of the graph, per column)
# of the input and the output spectrum, by their colours inside the box
# the green grid spans; on a logarithmic axis from 21.6 Hz to 22 kHz 500 Hz
# lies at 0.40-0.50 of its width, 5 kHz at 0.75-0.82.
cat >"$work/curves.py" <<'PY'
import sys
import numpy as np

def curves(path):
    data = open(path, "rb").read()
    head = data.split(b"\n", 3)
    w, h = map(int, head[1].split())
    img = np.frombuffer(head[3], np.uint8)[:w * h * 3].reshape(h, w, 3)
    ys, xs = np.nonzero(np.all(img == (0, 128, 0), axis=2))
    if len(xs) == 0:
        sys.exit("FAIL: no graph in " + path)
    sub = img[ys.min():ys.max() + 1, xs.min():xs.max() + 1]
    height = sub.shape[0]
    out = {}
    for name, colour in (("in", (255, 255, 0)), ("out", (0, 255, 255))):
        m = np.all(sub == colour, axis=2)
        out[name] = (height - np.where(m.any(axis=0), m.argmax(axis=0), height)) / height
    return out

def peak(c, a, b):
    return float(c[int(a * len(c)):int(b * len(c))].max())

mode, first = sys.argv[1], curves(sys.argv[2])
low, high = peak(first["out"], .40, .50), peak(first["out"], .75, .82)
if mode == "playing":  # both tones stand out of the output spectrum
    sys.exit(0 if low > 0.5 and high > 0.5 else 1)
if mode == "moved":  # the output spectrum of a later image differs
    later = curves(sys.argv[3])["out"]
    sys.exit(0 if np.abs(later - first["out"]).max() > 0.02 else 1)
if mode == "filtered":  # 5 kHz in the input only, 500 Hz in both
    ok = peak(first["in"], .75, .82) > 0.5 and high < peak(first["in"], .75, .82) - 0.4 and low > 0.5
    print("graph after the drawing: in 5 kHz %.2f, out 5 kHz %.2f, out 500 Hz %.2f" % (peak(first["in"], .75, .82), high, low))
    sys.exit(0 if ok else 1)
sys.exit("unknown mode " + mode)
PY
graph() { /usr/bin/python3 "$work/curves.py" "$@"; }
grab() { import -window "$dialog" -depth 8 "$work/$1.ppm" 2>/dev/null; }
playing_shown() { grab playing && graph playing "$work/playing.ppm"; }
moved_shown() { grab later && graph moved "$work/playing.ppm" "$work/later.ppm"; }
filtered_shown() { grab filtered && graph filtered "$work/filtered.ppm"; }

shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/rt-$wm-$(basename "$f")"; done; true; }
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
bigger() { (($(size "$1") > $2)); }

"$program" fftfilter-play >"$work/result.txt" 2>>"$work/log.txt" &
editor=$!
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
dialog=$(find_window "^FFT Filter Realtime$")
[[ -n "$dialog" ]] || fail "the editor does not open"
settle "$dialog"
# Two seconds played (16-bit stereo) before the curve changes.
wait_until 30 bigger "$work/out.wav.partial" 352800 || fail "the effect does not play"
wait_until 20 playing_shown || fail "the graph shows no live spectrum of the tones"
wait_until 20 moved_shown || fail "the live spectrum does not move while playing"
shot before
drawn_at=$(size "$work/out.wav.partial")
# Just inside the graph's bottom edge from about 3 kHz to its right edge
# (client coordinates; the edges themselves take no points). Each move is
# handled before the next, so that none is merged into a later one.
xdo "$dialog" mousemove --window "$dialog" 345 335 mousedown 1 || fail "the curve cannot be drawn"
for x in 346 400 455; do xdo "$dialog" mousemove --window "$dialog" $x 335 || fail "the curve cannot be drawn"; done
xdo "$dialog" mouseup 1 || fail "the curve cannot be drawn"
wait_until 30 bigger "$work/out.wav.partial" $((drawn_at + 352800)) || fail "the effect stopped playing"
wait_until 20 filtered_shown || fail "the graph's output spectrum does not follow the curve"
graph filtered "$work/filtered.ppm"
shot after
click_control "$dialog" 1 || fail "the editor has no OK button"
wait_gone "$dialog" 20 || fail "the editor stays after OK"
wait_played "$work/out.wav" || fail "the device wrote no WAV"
keep
ends "$editor" || exit 1
grep -q '^result 2$' "$work/result.txt" || fail "the editor did not end with OK: $(cat "$work/result.txt")"

/usr/bin/python3 "$(dirname "$0")/drawn_cut.py" "$work/out.wav" "$drawn_at" || exit 1
