#!/usr/bin/env bash
# The offline distortion of a WAV under a virtual X display, bare or with
# openbox (second argument "openbox"): "Distortion..." is picked from the
# bar's "Effects" menu with the keys, 100 is typed as the level, OK applies
# it to the whole file (no range marked) and File "Save Project" writes it.
# Every saved sample must be the shaping table's value of the original's
# magnitude (a numpy model of the table), with its sign, within the dither; Undo and another
# save give the original back. Before OK, "Play / Stop" previews the
# distortion on the file device: what plays must be the table's values, the
# In and Out meters must stand at the input's and the shaped output's peaks
# while it plays (seen in the window's X image) and be empty after Reset
# once it stopped. Exits 77 (skipped) when Xvfb, xdotool, sox or
# python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 2 sine 440 gain -6 || exit 1
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime
bigger() { (($(stat -c %s "$1" 2>/dev/null || echo 0) > $2)); }
# Whether the window's X image shows pure green or yellow pixels (only the
# meters draw them).
metered() { import -window "$1" -depth 8 "$work/now.ppm" 2>/dev/null && /usr/bin/python3 - "$work/now.ppm" <<'PY'
import sys
import numpy as np
data = open(sys.argv[1], "rb").read()
w, h = (int(v) for v in data.split(b"\n")[1].split())
img = np.frombuffer(data[-w * h * 3:], np.uint8).reshape(h, w, 3)
lit = ((img == (0, 255, 0)).all(axis=2) | (img == (255, 255, 0)).all(axis=2)).any()
sys.exit(0 if lit else 1)
PY
}
cp "$work/in.wav" "$work/reference.wav"
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$work"/*.wav "$KEEP_SHOTS"/ 2>/dev/null; true; }

start_editor

# Effects, then down to its eighth item, "Distortion...".
effects_dialog 8 "^Distortion - destructive$" distortion menu
shot dialog
# The level box (dialog units 186, 120, 32 x 12 of 350 x 196) and OK.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
read -r bx by okx oky < <(/usr/bin/python3 -c "import sys; w,h=int(sys.argv[1]),int(sys.argv[2]); sx,sy=w/350.0,h/196.0; \
print(round(202*sx), round(126*sy), round(182*sx), round(181*sy))" "$WIDTH" "$HEIGHT")
xdo "$dialog" mousemove --window "$dialog" "$bx" "$by" click --repeat 3 1
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 100
xkey "$dialog" Tab
wait_until 10 shows "$dialog" Edit '100' || fail "the level box does not hold 100"
settle "$dialog"
shot typed
command -v import >/dev/null 2>&1 || fail "ImageMagick's import is missing"
import -window "$dialog" -depth 8 "$work/meters-before.ppm" || fail "no image of the dialog"
# The preview: a second played and the meters seen.
click_control "$dialog" 189 || fail "the dialog has no Play / Stop button"
wait_until 30 bigger "$work/out.wav.partial" 176400 || fail "the preview does not play"
wait_until 10 metered "$dialog" || fail "the meters do not move while the preview plays"
settle "$dialog"
import -window "$dialog" -depth 8 "$work/meters-playing.ppm" || fail "no image of the dialog"
shot previewing
# A second press stops it.
click_control "$dialog" 189 || fail "Play / Stop cannot be clicked again"
wait_played "$work/out.wav" || fail "the preview played nothing"
cp "$work/out.wav" "$work/preview.wav"
click_control "$dialog" 236 || fail "the dialog has no meter Reset"
wait_until 10 not metered "$dialog" || fail "Reset leaves the meters' levels"
import -window "$dialog" -depth 8 "$work/meters-reset.ppm" || fail "no image of the dialog"
xdo "$dialog" mousemove --window "$dialog" "$okx" "$oky" click 1
wait_gone "$dialog" || fail "the dialog stays after OK"
settle "$window"
save_copy processed "the distortion"
menu_key 46 u
save_copy undone "the undo"
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work/reference.wav" "$work/processed.wav" "$work/undone.wav" "$work/preview.wav" \
    "$work/meters-before.ppm" "$work/meters-playing.ppm" <<'PY' || exit 1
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
                 np.minimum(k * (np.sqrt(np.maximum((i - h) / (32768 - h) + 0.01, 0)) - 0.1) * 32700 + g + (1 - k) * (i - h), 32767))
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

# The preview plays the table's values themselves (no dither): after the
# silence the device may start with, sample for sample.
played = read(sys.argv[4])
start = int(np.argmax(played != 0)) & ~1
body = played[start:]
if len(body) < 44100:
    sys.exit("FAIL: the preview played %d samples" % len(body))
offsets = [o for o in range(0, 8192, 2) if np.array_equal(body[:2000], want[o:o + 2000])]
if not offsets:
    sys.exit("FAIL: the preview's samples are not the table's values of the file")
n = min(len(body), len(want) - offsets[0])
bad = np.count_nonzero(body[:n] != want[offsets[0]:offsets[0] + n])
if bad or n < 44100:
    sys.exit("FAIL: %d of %d previewed samples differ from the table's" % (bad, n))
print("the preview played %d samples, every one the table's value" % n)

def ppm(path):
    data = open(path, "rb").read()
    parts, pos = [], 0
    while len(parts) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        parts.append(data[pos:end])
        pos = end
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(data[pos + 1:pos + 1 + w * h * 3], np.uint8).reshape(h, w, 3)

# The empty meters are the only columns of 190 and more rows of the meter
# grey (160, 160, 160): In left, Out right, each 10 wide.
before, playing = ppm(sys.argv[5]), ppm(sys.argv[6])
grey = (before == (160, 160, 160)).all(axis=2).sum(axis=0) >= 190
columns = np.nonzero(grey)[0]
groups = np.split(columns, np.nonzero(np.diff(columns) > 1)[0] + 1) if len(columns) else []
meters = [g for g in groups if 8 <= len(g) <= 12]
if len(meters) != 2:
    sys.exit("FAIL: %d meters found in the dialog's image (columns %s)" % (len(meters), [list(g) for g in groups]))

def column(img, colour, x):
    return np.nonzero((img[:, x] == colour).all(axis=1))[0]

yellow = (255, 255, 0)
tops = []
for what, group in (("In", meters[0]), ("Out", meters[1])):
    x = int(group.mean())
    if len(column(before, yellow, x)) or len(column(before, (0, 255, 0), x)):
        sys.exit("FAIL: the %s meter shows a level before the preview" % what)
    rows = column(playing, yellow, x)
    if len(rows) == 0:
        sys.exit("FAIL: the %s meter shows no level above -10 dB while the preview plays" % what)
    tops.append(rows.min())
# 6.67 rows a dB above -10 dB: the shaped peak stands higher than the input's
# by its gain in dB.
i = np.abs(ref).max()
gain = 20 * np.log10(table[i] / float(i))
print("meters: In top row %d, Out top row %d; the table raises the peak by %.1f dB" % (tops[0], tops[1], gain))
if abs((tops[0] - tops[1]) - gain * 200 * 0.03333) > 4:
    sys.exit("FAIL: the Out meter stands %d rows above In, the shaping gives %.0f" %
             (tops[0] - tops[1], gain * 200 * 0.03333))
PY
