#!/usr/bin/env bash
# The sample editor on a virtual X display, bare or (with "openbox" as the
# The sample editor's display options and selection moves on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager: a 10 s 440 Hz WAV made by sox is dropped on track 1 of a song's
# arrange window and opened in the sample editor by a double click. View >
# Min:Sec:Ms puts the ruler's ticks a fifth of a second apart (69 pixels at
# 128 frames a pixel) where the samples' ticks stood 20000 frames apart, and
# View > Samples brings the first ruler back pixel for pixel. A range
# selected by a drag is then moved as a whole, by an Alt-drag (bare) or a
# drag with the move tool chosen in the header's tool box (under openbox,
# whose Alt-drag moves windows), and Functions > Normalize changes exactly
# the moved range in the file (read back by sox). View > Wave Color... and
# the dialog's red make the wave red.
# Usage: sample-editor-display-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
songtool="$3"
dropper="$4"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

shots_name=sample-editor-display
source "$(dirname "$0")/sample-editor-opened.sh"

# The ruler: its background colour's box (the client's columns 53 and on,
# rows 88..120); the client's corner lies 88 pixels above it and 53 left.
read -r rl rt rr rb _ < <(colour_box editor E8E8E0)
(( rr - rl > 400 && rb - rt > 15 )) || fail "the editor shows no ruler ($rl $rt $rr $rb)"
cx=$((rl - 53)) cy=$((rt - 88)) cright=$((rr + 1))
# The x of the ticks of a shot's ruler (black runs of 7 pixels ending 10
# pixels above its bottom), and a digest of the ruler's pixels.
ruler_ticks() {
  "$python" - "$work/$1.ppm" "$rl" "$rt" "$rr" "$((rt + 33))" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
l, t, r, bottom = (int(v) for v in sys.argv[2:6])
ticks = [x for x in range(l, r + 1) if all(img.at(x, y) == (0, 0, 0) for y in range(bottom - 16, bottom - 9))
         and img.at(x - 1, bottom - 12) != (0, 0, 0) and img.at(x + 1, bottom - 12) != (0, 0, 0)]
print(' '.join(map(str, ticks)))
PY
}
ruler_digest() { convert "$work/$1.ppm" -crop "$((rr - rl + 1))x34+$rl+$rt" +repage -depth 8 rgb:- | md5sum | cut -d' ' -f1; }
# Ticks apart by about STEP pixels (at least two of them).
spaced() {
  local step="$1"; shift
  (( $# >= 2 )) || return 1
  local prev="" x
  for x in "$@"; do
    [[ -n "$prev" ]] && (( x - prev < step - 1 || x - prev > step + 1 )) && return 1
    prev=$x
  done
  return 0
}
shot samples-ruler
samples_digest=$(ruler_digest samples-ruler)
read -r -a ticks <<<"$(ruler_ticks samples-ruler)"
spaced 156 "${ticks[@]}" || fail "the samples ruler's ticks are not 20000 frames (156 pixels) apart: ${ticks[*]}"

# View > Min:Sec:Ms (its second item): ticks a fifth of a second (8820
# frames) apart, the first step of its list at least as wide as a label.
xkey "$frame" alt+v
xkey "$frame" Down
xkey "$frame" Return
minsec_ruler() {
  shot minsec-ruler && read -r -a ticks <<<"$(ruler_ticks minsec-ruler)" && spaced 69 "${ticks[@]}"
}
wait_until 10 minsec_ruler || fail "View > Min:Sec:Ms did not put the ruler's ticks a fifth of a second apart: ${ticks[*]}"
# View > Samples (its first item; the menu open shows Min:Sec:Ms checked):
# the first ruler again. (No Escape closes the menu: the sample process
# after would take it for the user's abort.)
xkey "$frame" alt+v
shot view-menu
xkey "$frame" Return
samples_again() { shot samples-again && [[ "$(ruler_digest samples-again)" == "$samples_digest" ]]; }
wait_until 10 samples_again || fail "View > Samples did not bring the samples ruler back"

# A range dragged across the rows at 128 frames a pixel: column c is frame 128 c.
x1=$((gl + 100)) x2=$((gl + 200)) y=$(( (gt + gb) / 2 )) move=60
xdo "$frame" mousemove "$x1" "$y" mousedown 1
xdo "$frame" mousemove $((x1 + 40)) "$y"
xdo "$frame" mousemove "$x2" "$y"
xdo "$frame" mouseup 1
# The inverted wave's left and right edges.
selected_at() {
  shot "$1" && read -r il _ ir _ inn < <(colour_box "$1" FF9FFF) && (( inn > 300 )) &&
    (( il >= $2 - 2 && il <= $2 + 2 && ir >= $3 - 3 && ir <= $3 + 1 ))
}
wait_until 10 selected_at selected "$x1" "$x2" || fail "the drag selected no range at $x1..$x2 ($il..$ir)"
# Moved as a whole by 60 pixels: by an Alt-drag, or with the move tool.
from=$(( (x1 + x2) / 2 ))
if [[ "$mode" == openbox ]]; then
  xdo "$frame" mousemove $((cright - 3 * 44 - 6 + 44 + 10)) $((cy + 10)) click 1
  shot move-tool
  xdo "$frame" mousemove "$from" "$y" mousedown 1
  xdo "$frame" mousemove $((from + 30)) "$y"
  xdo "$frame" mousemove $((from + move)) "$y"
  xdo "$frame" mouseup 1
else
  xdo "$frame" mousemove "$from" "$y" keydown alt mousedown 1
  xdo "$frame" mousemove $((from + 30)) "$y"
  xdo "$frame" mousemove $((from + move)) "$y"
  xdo "$frame" mouseup 1 keyup alt
fi
wait_until 10 selected_at moved $((x1 + move)) $((x2 + move)) ||
  fail "the selection did not move by $move pixels ($il..$ir)"

# Functions > Normalize (its first item), answered with Process: exactly the
# moved frames change, to full scale.
xkey "$frame" alt+u
xkey "$frame" Return
asked() { question=$(xdotool search --name "^Quarn Kestrom 7 DEMO$" 2>/dev/null | while read -r w; do
  [[ "$w" != "$frame" ]] && viewable "$w" && echo "$w"; done | head -1); [[ -n "$question" ]]; }
wait_until 10 asked || fail "Normalize asked no question"
xkey "$question" Return 2>/dev/null
normalized() {
  "$python" - "$work/tone.wav" "$work/original.wav" "$(( (x1 + move - gl) * 128 ))" "$(( (x2 + move - gl) * 128 ))" <<'PY'
import sys, subprocess
import numpy as np
def raw(path):
    return np.frombuffer(subprocess.run(['sox', path, '-t', 'raw', '-e', 'signed', '-b', '16', '-L', '-'],
                                        capture_output=True, check=True).stdout, dtype='<i2').astype(np.int32)
now, was = raw(sys.argv[1]), raw(sys.argv[2])
a, b = int(sys.argv[3]), int(sys.argv[4])
ok = len(now) == len(was) and np.max(np.abs(now[a:b])) == 32767 and np.array_equal(now[:a], was[:a]) and \
    np.array_equal(now[b:], was[b:])
sys.exit(0 if ok else 1)
PY
}
wait_until 15 normalized || fail "Normalize did not change exactly the moved frames $(( (x1 + move - gl) * 128 ))..$(( (x2 + move - gl) * 128 ))"
shot normalized

# View > Wave Color... (its last item) opens the colour dialog; its red box
# and OK make the file's wave red: no pixel keeps the default green.
read -r _ _ _ _ green < <(colour_box normalized 006000)
(( green > 2000 )) || fail "the wave is not drawn in its default green ($green pixels)"
xkey "$frame" alt+v
xkey "$frame" Up
xkey "$frame" Return
colour_dialog() { shot colour-dialog && read -r dl dt dr db dn < <(colour_box colour-dialog FF0000) && (( dn > 100 )); }
wait_until 10 colour_dialog || fail "View > Wave Color... opened no colour dialog"
xdo "$frame" mousemove $(( (dl + dr) / 2 )) $(( (dt + db) / 2 )) click 1
xdo "$frame" mousemove $((dl + 30)) $((dt + 232)) click 1
red_wave() {
  shot red-wave && read -r _ _ _ _ green < <(colour_box red-wave 006000) && (( green == 0 )) &&
    read -r _ _ _ _ red < <(colour_box red-wave FF0000) && (( red > 2000 ))
}
wait_until 10 red_wave || fail "the chosen colour did not become the wave's ($green green, $red red pixels)"

xkey "$frame" ctrl+F4
wait_until 10 asked && { id=$(button_id "$question" Keep); [[ -n "$id" ]] && click_control "$question" "$id"; }
xkey "$frame" alt+F4
box=$(second_window "$frame")
[[ -n "$box" ]] && click_control "$box" 101
ends "$pid" || fail "the sequencer did not quit"
echo "($mode) the sample editor's ruler put its ticks a fifth of a second apart in Min:Sec:Ms and came back in Samples; a selection moved by $move pixels was normalized in the file at its new place; the wave took the colour chosen"
