#!/usr/bin/env bash
# The main menu bar under a virtual X display, bare or with openbox (second
# argument "openbox"): a range of a WAV is marked with the mouse, "Reverse"
# is picked from the bar's "Effects" menu with the mouse and "Save Project"
# from "File" by its key; then "Undo" from "Edit" by its key and the project
# is saved again. The first save must hold the range reversed frame for
# frame and nothing else changed, the second the original. Then "Change
# Sample Rate..." from "Effects" by its key, 22050 typed into its dialog and
# the offered name taken, must write a new project whose WAV sox reads as
# the same second at 22050 Hz.
# Exits 77 (skipped) when Xvfb, xdotool or sox is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox

sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 1 whitenoise gain -6 || exit 1
cp "$work/in.wav" "$work/reference.wav"
shot() { screenshot "$1"; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null; true; }

"$program" "$work/in.wav" >>"$work/log.txt" 2>&1 &
editor=$!
fail() { echo "FAIL: $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
window=$(find_window "in.HDP")
[[ -n "$window" ]] || { echo "FAIL: no window shows the file"; cat "$work/log.txt"; kill "$editor"; exit 1; }
frame=$(xdotool search --name "^Quarn Trelvo" 2>/dev/null | head -1)
[[ -n "$frame" ]] || { echo "FAIL: no main window"; kill "$editor"; exit 1; }
# The frame's client origin on the screen (a window manager's decoration
# stands outside it).
window_origin "$frame" || fail "the main window has no place on the screen"
fx=$wx fy=$wy
eval "$(xdotool getwindowgeometry --shell "$window")"
# The menu bar's titles from the frame's client origin (our menu font), and
# a popup's item: 17 pixels a text item, 9 a separator, under the bar.
bar_y=$((fy + 9))
item_y() { echo $((fy + 20 + 3 + $1 * 17 + $2 * 9 + 8)); }
saved_after() { written_after "$work/in.wav" "$@"; }
# TITLE_X KEY: opens a bar menu with the mouse and picks an item by its key.
menu_key() { bar_menu "$frame" "$@"; }

y=$((Y + 167))
xdo "$window" mousemove $((X + 96)) $y mousedown 1 mousemove $((X + 146)) $y mousemove $((X + 196)) $y mouseup 1
# Effects: fifteen entries, a separator, "Remove DC Offset", "Switch
# Channels", then "Reverse".
xdo "$frame" mousemove $((fx + 258)) $bar_y click 1
shot effects
xdo "$frame" mousemove $((fx + 276)) "$(item_y 17 1)"
shot reverse
xdo "$frame" click 1
shot reversed
saved_after menu_key 15 s || fail "Save Project from the File menu did not write the WAV"
cp "$work/in.wav" "$work/reversed.wav"
menu_key 46 u
shot undone
saved_after menu_key 15 s || fail "Save Project did not write the WAV after the undo"
cp "$work/in.wav" "$work/undone.wav"
# Effects > Change Sample Rate... by its key; the rate typed; the new
# project's name as offered.
menu_key 258 a
rate=$(find_window "^Change Sample Rate$")
[[ -n "$rate" ]] || fail "Effects > Change Sample Rate showed no dialog"
shot rate-dialog
xkey "$rate" ctrl+a
xtype "$rate" 22050
shot rate-typed
xkey "$rate" Return
named=$(find_window "Filename for new Project")
[[ -n "$named" ]] || fail "the sample rate change asked for no file name"
shot rate-name
xkey "$named" Return
wait_file "$work/in_22KHz.WAV" || fail "the new project at 22050 Hz wrote no WAV"
project=$(find_window "in_22KHz")
[[ -n "$project" ]] || fail "the new project at 22050 Hz shows no window"
settle "$project"
shot rate-project
keep
xkey "$window" alt+F4
ends "$editor" || exit 1
[[ "$(soxi -r "$work/in_22KHz.WAV")" == 22050 && "$(soxi -s "$work/in_22KHz.WAV")" == 22050 ]] ||
  { echo "FAIL: the new project's WAV is $(soxi -r "$work/in_22KHz.WAV") Hz, $(soxi -s "$work/in_22KHz.WAV") frames"; exit 1; }
# The same second through sox's own rate change: the two agree.
sox "$work/reference.wav" -r 22050 "$work/sox22.wav" rate -v
python3 - "$work/in_22KHz.WAV" "$work/sox22.wav" <<'PY' || exit 1
import sys, wave, struct, math
def samples(name):
    w = wave.open(name)
    data = w.readframes(w.getnframes())
    return struct.unpack("<%dh" % (len(data) // 2), data)
ours, theirs = samples(sys.argv[1]), samples(sys.argv[2])
n = min(len(ours), len(theirs))
# Away from the ends, where the two filters see the edges differently.
a, b = 2000, n - 2000
dot = sum(ours[i] * theirs[i] for i in range(a, b))
norm = math.sqrt(sum(ours[i] ** 2 for i in range(a, b)) * sum(theirs[i] ** 2 for i in range(a, b)))
if norm == 0 or dot / norm < 0.98:
    sys.exit("FAIL: the 22050 Hz project is not sox's rate change of the same second (correlation %.3f)" % (dot / norm if norm else 0))
print("resampled to 22050 Hz from the Effects menu: correlation %.4f with sox" % (dot / norm))
PY

python3 - "$work/reference.wav" "$work/reversed.wav" "$work/undone.wav" <<'PY' || exit 1
import sys, wave
def frames(name):
    w = wave.open(name)
    assert w.getnchannels() == 2 and w.getsampwidth() == 2
    data = w.readframes(w.getnframes())
    return [data[i:i + 4] for i in range(0, len(data), 4)]
ref, rev, undone = (frames(n) for n in sys.argv[1:])
if len(rev) != len(ref):
    sys.exit("FAIL: the reversed save has %d frames, the original %d" % (len(rev), len(ref)))
diff = [i for i in range(len(ref)) if ref[i] != rev[i]]
if not diff:
    sys.exit("FAIL: the saved WAV is the original: nothing was reversed")
a, b = diff[0], diff[-1] + 1
if rev[a:b] != ref[a:b][::-1]:
    sys.exit("FAIL: frames %d..%d of the save are not the original's reversed" % (a, b))
# 100 pixels of a window showing the second in about 555 pixels.
if not 7500 <= b - a <= 8400:
    sys.exit("FAIL: %d frames were reversed for a 100-pixel drag" % (b - a))
if undone != ref:
    bad = next((i for i in range(len(ref)) if ref[i] != undone[i]), len(ref))
    sys.exit("FAIL: after Undo the saved WAV differs from the original at frame %d" % bad)
print("reversed %d frames at %d from the menu bar, saved; undone and saved the original" % (b - a, a))
PY
