#!/usr/bin/env bash
# The effect graph of the real-time FFT filter's editor, zoomed and drawn
# on while the effect plays, under a virtual X display, bare or with
# openbox (second argument "openbox"): the editor program plays a 500 Hz
# and a 5 kHz tone through the spectral restoration effect to the file
# audio device and opens the editor. A preset chosen from the preset list
# with the mouse zooms the frequency axis (linear, 47.5 % of it cut away:
# 0 ... 11.6 kHz across the graph); then a curve is drawn with the mouse
# near the bottom of the graph (-70 dB) over what the zoomed axis shows as
# 4 ... 6 kHz, and OK closes the editor. numpy on the WAV the device wrote:
# after the drawing the 5 kHz tone is at least 18 dB lower than before it
# and the 500 Hz tone within 1 dB. The same columns would be 8 ... 12 kHz
# on the unzoomed linear axis and 230 ... 790 Hz on the logarithmic one, so
# only the zoomed axis passes. Exits 77 (skipped) when Xvfb, xdotool or
# python3 (or openbox) is missing.
set -u
program="$1"
wm="${2:-none}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$wm" == openbox ]] && start_openbox
watch_drawing

shot() { command -v import >/dev/null 2>&1 && import -window root "$work/$1.png" 2>/dev/null; true; }
keep() { [[ -n "${KEEP_SHOTS:-}" ]] && for f in "$work"/*.png; do cp "$f" "$KEEP_SHOTS/graph-$wm-$(basename "$f")"; done; true; }
export HOST_AUDIO=file HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime
size() { stat -c %s "$1" 2>/dev/null || echo 0; }
bigger() { (($(size "$1") > $2)); }

# The preset, beside the program (its preset folder), with a flat curve.
presets="$(dirname "$program")/fx-preset"
mkdir -p "$presets"
cat >"$presets/zoom.frf" <<'INI'
[FFT-Filter-Parameter]
LevelFigure=0.0
Vol2old=1.0
BypFilter=0
ScrollY=500
ScrollX=0
ScrollYFilter=714
ZoomX=500
ShowNotes=1
Range=0
Drawmode=1
Freq_lin_vs_log=1
dB_lin_vs_log=2
INI
python3 -c 'import struct,sys; sys.stdout.buffer.write(struct.pack("<1024f", *([1.0] * 1024)))' >"$presets/zoom.frfx"

"$program" fftfilter-play >"$work/result.txt" 2>>"$work/log.txt" &
editor=$!
fail() { echo "FAIL ($wm): $*"; cat "$work/log.txt"; keep; kill "$editor" 2>/dev/null; exit 1; }
dialog=$(find_window "^FFT Filter Realtime$")
[[ -n "$dialog" ]] || fail "the editor does not open"
settle "$dialog"
shot opened
# The preset list: open it with the mouse, take its second entry.
click_control "$dialog" 981 || fail "the editor has no preset list"
xkey "$dialog" Down Return || fail "the preset list takes no keys"
shot zoomed
# Two seconds played (16-bit stereo) before the curve changes.
wait_until 30 bigger "$work/out.wav.partial" 352800 || fail "the effect does not play"
drawn_at=$(size "$work/out.wav.partial")
# 4 ... 6 kHz on the zoomed axis (the graph spans x 51 ... 456, y 58 ... 338).
# Each move is handled before the next, so that none is merged into a later one.
xdo "$dialog" mousemove --window "$dialog" 191 335 mousedown 1 || fail "the curve cannot be drawn"
for x in 192 226 261; do xdo "$dialog" mousemove --window "$dialog" $x 335 || fail "the curve cannot be drawn"; done
xdo "$dialog" mouseup 1 || fail "the curve cannot be drawn"
wait_until 30 bigger "$work/out.wav.partial" $((drawn_at + 352800)) || fail "the effect stopped playing"
shot drawn
click_control "$dialog" 1 || fail "the editor has no OK button"
wait_gone "$dialog" 20 || fail "the editor stays after OK"
wait_played "$work/out.wav" || fail "the device wrote no WAV"
keep
ends "$editor" || exit 1
grep -q '^result 2$' "$work/result.txt" || fail "the editor did not end with OK: $(cat "$work/result.txt")"

/usr/bin/python3 "$(dirname "$0")/drawn_cut.py" "$work/out.wav" "$drawn_at" || exit 1
