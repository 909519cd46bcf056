#!/usr/bin/env bash
# The room simulator on a WAV under a virtual X display, bare or with
# openbox (second argument "openbox"): the program's "fx-preset" folder
# holds the room types the build made and a room type "Hall" that names a
# response WAV (decaying noise with a strong echo 0.25 s late); "Room
# Simulator..." is picked from the bar's "Effects" menu, the dialog opens
# showing a room type, "Hall" is picked in the list, its response opens,
# "Original %" is typed as 30 and OK applies the effect to the whole file;
# File "Save Project" writes the WAV. The saved file must be numpy's FFT convolution
# model of the room simulator for those values (relative RMS error below
# 1e-3: the file holds dithered 16-bit samples), and the response window the
# dialog opened stays open. Exits 77 (skipped) when Xvfb, xdotool, sox or
# python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
# The room types the build put beside the program.
shipped="$(dirname "$1")/fx-preset"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
source "$(dirname "$0")/../../app/tests/editor-session.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

sox -n -b 16 -r 44100 -c 2 "$work/in.wav" synth 2 pinknoise gain -6 || exit 1
cp "$work/in.wav" "$work/reference.wav"
/usr/bin/python3 - "$work/rev_hall.wav" <<'PY' || exit 1
import sys
import numpy as np
import soundfile as sf
rate = 44100
n = rate // 2
rng = np.random.default_rng(5)
h = rng.standard_normal((n, 2)) * 0.05 * np.exp(-np.arange(n) / (0.08 * rate))[:, None]
h[0] += 0.6
h[rate // 4] += 0.4
sf.write(sys.argv[1], h, rate, subtype="FLOAT")
PY
presets="$(dirname "$program")/fx-preset"
mkdir -p "$presets"
# The program's own room types come along, their responses named in the
# copied folder.
ls "$shipped"/*.rms >/dev/null 2>&1 || { echo "FAIL ($wm): the build put no room types beside the program"; exit 1; }
cp "$shipped"/rev_*.wav "$presets"/ || exit 1
for f in "$shipped"/*.rms; do
  sed "s#^ImpulseResponseFile=.*/#ImpulseResponseFile=$presets/#" "$f" >"$presets/$(basename "$f")" || exit 1
done
printf '[Reverb]\ndiffusdamp=100\nhighfreqdamp=100\nlowfreqdamp=100\nlenght=100\nfrefl=100\nImpulseResponseFile=%s\n' \
  "$work/rev_hall.wav" >"$presets/Hall.rms"

start_editor
# The main window's title names the active project window.
frame_names() { xdotool getwindowname "$frame" 2>/dev/null | grep -q -- "$1"; }

menu_key 258 s
dialog=$(find_window "^Room Simulator - destructive$")
[[ -n "$dialog" ]] || fail "the room simulator dialog does not open"
settle "$dialog"
# The "Room Typ" list holds the room types: the one it opened with has its
# response opened as a project of its own, in front.
wait_until 10 frame_names "rev_.*[.]HDP" || fail "no room type was chosen: the Room Typ list is empty"
shot opened
# "Hall" picked by its first letter in the list: its response opens.
click_control "$dialog" 483 || fail "no Room Typ list to click"
xtype "$dialog" h
xkey "$dialog" Return
wait_until 10 frame_names "rev_hall.HDP" || fail "picking Hall in the Room Typ list did not open its response"
shot dialog
# Dialog units to pixels: the template is 300 x 178 units.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
read -r ex ey okx oky px py < <(/usr/bin/python3 -c "import sys; w,h=int(sys.argv[1]),int(sys.argv[2]); \
sx,sy=w/300.0,h/178.0; print(round(258*sx), round(95*sy), round(163*sx), round(165*sy), round(109*sx), round(165*sy))" \
  "$WIDTH" "$HEIGHT")
xdo "$dialog" mousemove --window "$dialog" "$ex" "$ey" click --repeat 3 1
wait_focus "$dialog" || true
xkey "$dialog" ctrl+a BackSpace
xtype "$dialog" 30
wait_until 10 shows "$dialog" Edit '30' || fail "Original % does not show 30"
shot typed
# Pre&view plays the rendered range once through the file audio device.
xdo "$dialog" mousemove --window "$dialog" "$px" "$py" click 1
wait_played "$HOST_CONFIG_HOME/audio-out.wav" || fail "Preview played nothing"
xdo "$dialog" mousemove --window "$dialog" "$okx" "$oky" click 1
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
settle "$window"
# The preview brought the file's window to the front; the response's
# window stays open behind it (Window "2").
menu_key 460 2
wait_until 10 frame_names "rev_hall.HDP" || fail "the response's window was closed"
# Window "1": the edited file's window comes to the front again (the menu
# asked for again when a busy server let the click on the bar pass while the
# last menu was closing).
back=""
for _ in 1 2 3; do
  menu_key 460 1
  wait_until 5 frame_names "in.HDP" && { back=1; break; }
done
[[ -n "$back" ]] || fail "the Window menu does not bring the file's window back"
written_after "$work/in.wav" menu_key 15 s || fail "Save Project did not write the WAV after the effect"
shot applied
keep
xkey "$window" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work" "$(dirname "$0")/room_reference.py" "$HOST_CONFIG_HOME/audio-out.wav" <<'PY' || exit 1
import subprocess
import sys
import numpy as np
import soundfile as sf
work, ref = sys.argv[1], sys.argv[2]
x, _ = sf.read(work + "/reference.wav", dtype="int16")
y, _ = sf.read(work + "/in.wav", dtype="int16")
h, _ = sf.read(work + "/rev_hall.wav", dtype="float32")
if y.shape != x.shape:
    sys.exit("FAIL: the processed WAV has %s frames, the original %s" % (y.shape, x.shape))
x.astype(np.float32).tofile(work + "/t.f32")
(h * 32768.0).astype(np.float32).tofile(work + "/h.f32")
y.astype(np.float32).tofile(work + "/y.f32")
err = float(subprocess.check_output(["/usr/bin/python3", ref, work + "/t.f32", "2", work + "/h.f32", "2",
                                     "0", "30", "100", work + "/y.f32"]))
print("relative RMS error against the numpy model: %.2e" % err)
if err > 1e-3:
    sys.exit("FAIL: the saved file is not the room simulation of the settings")
# The preview played the same values: the result up to the dither.
played, _ = sf.read(sys.argv[3], dtype="int16")
if len(played) < len(y):
    sys.exit("FAIL: the preview played %d frames of %d" % (len(played), len(y)))
worst = int(np.abs(played[:len(y)].astype(int) - y).max())
print("preview against the applied result: largest difference %d" % worst)
if worst > 4:
    sys.exit("FAIL: the preview played something else than the effect gives")
PY

# Stereo output: a mono file with the stereo room Hall (the mix at its
# first-opening values, "Original %" 50) goes into a new stereo project of
# its own, whose window comes to the front; Save Project writes it. Its
# sides are the room's left and right responses on the mono signal, and the
# mono file stays as it was.
sox -n -b 16 -r 44100 -c 1 "$work/mono.wav" synth 1.5 pinknoise gain -6 || exit 1
cp "$work/mono.wav" "$work/mono-reference.wav"
start_editor "$work/mono.wav"
menu_key 258 s
dialog=$(find_window "^Room Simulator - destructive$")
[[ -n "$dialog" ]] || fail "the room simulator dialog does not open on the mono file"
settle "$dialog"
wait_until 10 frame_names "rev_.*[.]HDP" || fail "no room type was chosen: the Room Typ list is empty"
click_control "$dialog" 483 || fail "no Room Typ list to click"
xtype "$dialog" h
xkey "$dialog" Return
wait_until 10 frame_names "rev_hall.HDP" || fail "picking Hall in the Room Typ list did not open its response"
click_control "$dialog" 1 || fail "no OK button"
wait_gone "$dialog" 60 || fail "the dialog stays after OK"
wait_until 30 frame_names "mono_Stereo" || fail "no stereo project came to the front"
stereo=$(find_window "mono_Stereo")
[[ -n "$stereo" ]] || fail "no window shows the stereo project"
settle "$stereo"
shot stereo
written_after "$work/mono_Stereo.WAV" menu_key 15 s || fail "Save Project did not write the stereo WAV"
keep
xkey "$stereo" alt+F4
ends "$editor" || exit 1

/usr/bin/python3 - "$work" "$(dirname "$0")/room_reference.py" <<'PY' || exit 1
import subprocess
import sys
import numpy as np
import soundfile as sf
work, ref = sys.argv[1], sys.argv[2]
x, _ = sf.read(work + "/mono-reference.wav", dtype="int16")
same, _ = sf.read(work + "/mono.wav", dtype="int16")
y, _ = sf.read(work + "/mono_Stereo.WAV", dtype="int16", always_2d=True)
h, _ = sf.read(work + "/rev_hall.wav", dtype="float32")
if not np.array_equal(x, same):
    sys.exit("FAIL: the mono file was changed")
if y.shape != (len(x), 2):
    sys.exit("FAIL: the stereo project holds %s, not %d stereo frames" % (y.shape, len(x)))
np.stack([x, x], axis=1).astype(np.float32).tofile(work + "/t.f32")
(h * 32768.0).astype(np.float32).tofile(work + "/h.f32")
y.astype(np.float32).tofile(work + "/y.f32")
err = float(subprocess.check_output(["/usr/bin/python3", ref, work + "/t.f32", "2", work + "/h.f32", "2",
                                     "0", "50", "100", work + "/y.f32"]))
apart = np.sqrt(np.mean((y[:, 0].astype(float) - y[:, 1]) ** 2)) / np.sqrt(np.mean(y.astype(float) ** 2))
print("stereo output: relative RMS error against the numpy model %.2e, sides apart by %.2f" % (err, apart))
if err > 1e-3:
    sys.exit("FAIL: the stereo project is not the room's two sides on the mono file")
if apart < 0.1:
    sys.exit("FAIL: both sides of the stereo project are alike")
PY
