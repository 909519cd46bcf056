#!/usr/bin/env bash
# The DSP effects' editor dialogs on a virtual X display, bare or (with
# "openbox" as the second argument) under a window manager: the X server
# shows each dialog as the program drew it with its fields and buttons; a
# mode chosen in the dynamics editor's list and values typed into its
# ratio and attack set the effect's "typ", "ratio" and "attack" with OK (the editor drawn with its transfer curve and meters); a width typed into the enhancer's editor and Escape puts the
# parameter back, and its faders and knob dragged with the mouse and OK
# keep their values; in the noise-reduction editor, "Reset" captures a noise
# print from the project's white noise (the graph is drawn again with it)
# and OK keeps it as "NoisePrint"; with the denoiser playing its editor
# draws the spectra before and after the denoiser and its switches set the
# denoiser's flags. Exits 77 (skipped) when Xvfb,
# xdotool, sox, python3 (or openbox) is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../app/tests/xvfb-display.sh"
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
editor=""
trap '[[ -n "$editor" ]] && kill "$editor" 2>/dev/null; [[ -n "${openbox_pid:-}" ]] && kill "$openbox_pid" 2>/dev/null; [[ -n "$xvfb" ]] && { kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; }; rm -rf "$work"' EXIT
fail() {
  [[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  exit 1
}

# Starts the editor of $1 and waits until the dialog named $2 is drawn.
open_editor() {
  rm -f "$HOST_DISPLAY_DUMP"/*
  "$program" "$1" >"$work/log.txt" 2>&1 &
  editor=$!
  window=$(find_window "$2")
  [[ -n "$window" ]] || fail "no dialog shows \"$2\""
  wait_file "$HOST_DISPLAY_DUMP/$window.ppm" || fail "the dialog's picture was never presented"
}

# Replaces the text of the field with control id $1 by $2.
type_field() {
  click_control "$window" "$1" || fail "no field $1"
  xkey "$window" End || fail "xdotool"
  for _ in $(seq 8); do xkey "$window" BackSpace; done
  xtype "$window" "$2" || fail "xdotool type"
}

# The print view's colours inside the noise editor: the print (red) over
# the black background in its grey margin (the adjusted print, 50 times
# the print at the denoiser's first strength, lies above the level axis).
graph_drawn() {
  python3 - "$xvfb_helpers" "$HOST_DISPLAY_DUMP/$window.ppm" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
picture = Picture(sys.argv[2])
count = picture.count
red, back, margin = (255, 0, 0), (0, 0, 0), (192, 192, 192)
checks = {
    "print": count(red, 0, 0, picture.w, picture.h) > 150,
    "background": count(back, 0, 0, picture.w, picture.h) > 20000,
    "margin": count(margin, 0, 0, picture.w, picture.h) > 3000,
}
bad = [k for k, ok in checks.items() if not ok]
print("missing: " + ", ".join(bad) if bad else "ok")
sys.exit(1 if bad else 0)
PY
}

# Whether the screen shows more than 100 pixels of the live curve of
# colour R G B (the input's blue 0 160 255, the output's green 0 255 0).
live_drawn() {
  screenshot live.ppm || return 1
  python3 - "$xvfb_helpers" "$work/live.ppm" "$@" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
picture = Picture(sys.argv[2])
colour = tuple(int(v) for v in sys.argv[3:6])
shown = picture.count(colour, 0, 0, picture.w, picture.h)
print(f"{shown} pixels of {colour}")
sys.exit(0 if shown > 100 else 1)
PY
}

# The dynamics editor's transfer curve: its 200 x 200 black square, the
# dark green grid and the bright green curve in it, and the level meters'
# grey beside it.
curve_drawn() {
  python3 - "$xvfb_helpers" "$HOST_DISPLAY_DUMP/$window.ppm" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from xsession import Picture
picture = Picture(sys.argv[2])
count = picture.count
checks = {
    "square": count((0, 0, 0), 0, 0, picture.w, picture.h) > 30000,
    "grid": count((0, 128, 0), 0, 0, picture.w, picture.h) > 1500,
    "curve": count((0, 255, 0), 0, 0, picture.w, picture.h) > 150,
    "meters": count((160, 160, 160), 0, 0, picture.w, picture.h) > 4000,
}
bad = [k for k, ok in checks.items() if not ok]
print("missing: " + ", ".join(bad) if bad else "ok")
sys.exit(1 if bad else 0)
PY
}

open_editor dynamics "^Compressor / Expander / Noise Gate / Limiter$"
drawn "$window" dynamics || fail "the dynamics editor is not drawn"
for label in Ratio Thresh. Attack Release Gain Gate-Fader "Mode:" Linear Bypass Preview Reset "&Load" "&Save" "&OK" "&Cancel"; do
  shows "$window" '[A-Za-z]+' "$label" || fail "the dynamics editor does not show \"$label\""
done
curve_drawn || fail "the dynamics editor's transfer curve is not drawn"
# The mode list's first item, "Compr. Max", opens the ratio to editing.
click_control "$window" 935 || fail "the dynamics editor has no mode list"
xkey "$window" Home
xkey "$window" Return
type_field 274 4
type_field 283 40
drawn "$window" dynamics-compr-max || fail "the dynamics editor is not drawn after the mode change"
curve_drawn || fail "the curve of Compr. Max is not drawn"
click_control "$window" 1 || fail "the dynamics editor has no OK button"
ends "$editor" || fail "the dynamics editor did not end with OK"
editor=""
grep -q "^result 2$" "$work/log.txt" || fail "OK did not end the dynamics editor with 2"
grep -q "^attack 40$" "$work/log.txt" || fail "the attack typed is not kept"
grep -q "^typ 1$" "$work/log.txt" || fail "the mode chosen is not Compr. Max"
grep -q "^ratio 4$" "$work/log.txt" || fail "the ratio typed is not kept"

open_editor enhancer "^Multiband Stereo Enhancer$"
drawn "$window" enhancer || fail "the enhancer editor is not drawn"
for label in "Split-Freq 1:" Bass Mid High Expand Mono Presets "Setup &1" "&Multi Band Mode " "&OK" "&Cancel"; do
  shows "$window" '[A-Za-z]+' "$label" || fail "the enhancer editor does not show \"$label\""
done
type_field 1005 50
xkey "$window" Escape 2>/dev/null
ends "$editor" || fail "the enhancer editor did not end after Escape"
editor=""
grep -q "^result 3$" "$work/log.txt" || fail "Escape did not end the enhancer editor with 3"
grep -q "^stereo2 50$" "$work/log.txt" && fail "Cancel kept the typed width"
grep -q "^stereo2 100$" "$work/log.txt" || fail "Cancel did not put the width back"

# The enhancer's skinned controls with the mouse: with multiband on, the
# Mid fader's thumb dragged up to the top (width 200), the Bass knob
# dragged 42 to the right (pan 200 - 142 = 58), a click left of crossover
# 1's thumb (a page lower), the wheel over the High fader; OK keeps them.
open_editor enhancer "^Multiband Stereo Enhancer$"
click_control "$window" 310 || fail "the enhancer editor has no Multi Band Mode box"
drag_from() {  # window, control id, steps of dx dy
  local xy w="$1" id="$2" dx="$3" dy="$4"
  xy=$(python3 "$xvfb_helpers/xsession.py" where "$w" "$HOST_DISPLAY_DUMP" "$id") || return 1
  # shellcheck disable=SC2086
  xdo "$w" mousemove --window "$w" $xy mousedown 1 || return 1
  for _ in 1 2 3 4 5 6; do xdo "$w" mousemove_relative -- "$dx" "$dy" || return 1; done
  xdo "$w" mouseup 1
}
drag_from "$window" 915 0 -40 || fail "no Mid fader to drag"
drag_from "$window" 900 7 0 || fail "no Bass knob to drag"
xy=$(python3 "$xvfb_helpers/xsession.py" where "$window" "$HOST_DISPLAY_DUMP" 912) || fail "no crossover fader"
read -r cx cy <<<"$xy"
xdo "$window" mousemove --window "$window" $((cx - 45)) "$cy" click 1 || fail "xdotool"
# Two wheel notches down over the High fader: 20 lower.
xy=$(python3 "$xvfb_helpers/xsession.py" where "$window" "$HOST_DISPLAY_DUMP" 916) || fail "no High fader"
# shellcheck disable=SC2086
xdo "$window" mousemove --window "$window" $xy click 5 click 5 || fail "xdotool"
drawn "$window" enhancer-skinned || fail "the enhancer editor is not drawn after its faders moved"
click_control "$window" 1 || fail "the enhancer editor has no OK button"
ends "$editor" || fail "the enhancer editor did not end after OK"
editor=""
grep -q "^result 2$" "$work/log.txt" || fail "OK did not end the enhancer editor with 2"
grep -q "^stereo2 200$" "$work/log.txt" || fail "the Mid fader dragged to the top is not width 200: $(grep stereo2 "$work/log.txt")"
grep -q "^stereo3 80$" "$work/log.txt" || fail "two wheel notches over the High fader did not give width 80: $(grep stereo3 "$work/log.txt")"
grep -q "^pan1 58$" "$work/log.txt" || fail "the Bass knob dragged 42 steps is not pan 58: $(grep pan1 "$work/log.txt")"
f1=$(sed -n 's/^freq1 //p' "$work/log.txt")
[[ -n "$f1" ]] && (( f1 < 400 )) || fail "the click left of crossover 1's thumb did not lower it: freq1 $f1"

open_editor noise "^Noise Reduction$"
drawn "$window" noise || fail "the noise editor is not drawn"
graph_drawn || fail "the noise graph is not drawn"
for label in Reset "Test &Mono" Play "&Pre&view" "&Bypass" "Sub B&ass Cut" "Removed &Noise" "&Save" "&Load"; do
  shows "$window" '[A-Za-z]+' "$label" || fail "the noise editor does not show \"$label\""
done
cp "$HOST_DISPLAY_DUMP/$window.ppm" "$work/before.ppm"
click_control "$window" 471 || fail "no capture button"
# The graph shows the learned print: the picture changes.
cmp -s "$work/before.ppm" "$HOST_DISPLAY_DUMP/$window.ppm" && fail "the capture did not redraw the graph"
drawn "$window" noise-learned || fail "the noise editor is not drawn after the capture"
graph_drawn || fail "the learned graph is not drawn"
# Its advanced settings: OK waits while they are open.
click_control "$window" 1009 || fail "the noise editor has no S&ettings button"
settings=$(find_window "^Advanced Settings$")
[[ -n "$settings" ]] || fail "S&ettings ... opens no window over the noise editor"
drawn "$settings" noise-settings || fail "the denoiser's settings are not drawn"
click_control "$settings" 373 || fail "the settings have no High precision"
click_control "$settings" 2 || fail "the settings have no Close button"
wait_gone "$settings" || fail "Close does not close the denoiser's settings"
settle "$window"
# The table row of "Hard Broadband Noise" with "Speaking Voice" (2048,
# precision 4, smoothing 12, attack 5, release 30, mix 12), then High
# absorption (strength 9), High resolution (8192) and a mix depth of 20
# typed: the denoiser plays with them after OK.
pick_item() {  # control id, index in its list
  click_control "$window" "$1" || fail "no list $1"
  xkey "$window" Home || fail "xdotool"
  for _ in $(seq "$2"); do xkey "$window" Down; done
  xkey "$window" Return
}
pick_item 387 4
pick_item 388 0
click_control "$window" 321 || fail "no High absorption"
click_control "$window" 383 || fail "no High resolution"
type_field 255 20
drawn "$window" noise-rows || fail "the noise editor is not drawn after the table row"
for label in "9.000000" "Absorption" "Artifact Suppression" "Mix \\(Reduction\\)"; do
  shows "$window" '[A-Za-z0-9.]+' "$label" || fail "the noise editor does not show \"$label\""
done
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/noise*.png "$KEEP_SHOTS"/ 2>/dev/null
# The capture button has the focus (Enter would press it again): OK is clicked.
click_control "$window" 1 2>/dev/null
ends "$editor" || fail "the noise editor did not end after OK"
editor=""
grep -q "^result 1$" "$work/log.txt" || fail "OK did not end the noise editor with 1"
grep -q "^name NoisePrint$" "$work/log.txt" || fail "the learned print is not the denoiser's"
for want in "ampfaktor 9" "mix 20" "fftsize 8192" "precision 4" "attack 5" "release 30" "smooth 12"; do
  grep -qx "$want" "$work/log.txt" || fail "the editor's controls did not give \"$want\": $(tr '\n' ' ' <"$work/log.txt")"
done

# The editor of the playing denoiser: the spectrum after the denoiser
# (green, over the one before it) is drawn over the print; with Removed
# Noise the output falls away and the input (blue) shows. The switches set
# the denoiser's flags.
open_editor noise-play "^Noise Reduction$"
wait_until 15 live_drawn 0 255 0 || { drawn "$window" noise-live-missing; fail "the playing denoiser's output spectrum is not drawn: $(live_drawn 0 255 0)"; }
drawn "$window" noise-live || fail "the playing denoiser's editor is not drawn"
click_control "$window" 501 || fail "no Sub B&ass Cut switch"
click_control "$window" 502 || fail "no Removed &Noise switch"
wait_until 15 live_drawn 0 160 255 || { drawn "$window" noise-live-missing; fail "the input spectrum does not show with Removed Noise: $(live_drawn 0 160 255)"; }
drawn "$window" noise-live-removed || fail "the editor is not drawn after its switches"
[[ -n "${KEEP_SHOTS:-}" ]] && cp "$work"/noise-live*.png "$KEEP_SHOTS"/ 2>/dev/null
click_control "$window" 1 2>/dev/null
ends "$editor" || fail "the playing denoiser's editor did not end after OK"
editor=""
grep -q "^SubBassFilterFlag 1$" "$work/log.txt" || fail "Sub B&ass Cut did not set the denoiser's flag"
grep -q "^inversflag 1$" "$work/log.txt" || fail "Removed &Noise did not set the denoiser's flag"
grep -q "^bypflag 0$" "$work/log.txt" || fail "the denoiser is not left on"
echo "ok ($mode)"
