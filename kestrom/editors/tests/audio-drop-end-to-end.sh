#!/usr/bin/env bash
# A WAV file dropped on an audio track of the arrange window on a virtual X
# display, bare or (with "openbox" as the second argument) under a window
# manager: a song made from a MIDI file written by mido, with an audio
# object on track 1 (a scale from bar 1 on track 1, a bass line from bar 3 on
# track 2), is opened; a 10 s 440 Hz WAV made by sox is dropped through the
# X drag-and-drop protocol on track 1 where the bass line starts; the
# region shows there; its right end is dragged two bars to the left and
# then one bar back, and the song saved with File > Save As holds the
# region on track 1 at bar 3 from the file's start for four bars.
# Usage: audio-drop-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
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

shots=audio-drop
source "$(dirname "$0")/program-copy.sh"
"$songtool" audio-track "$work/scale.mid" "$work/audio.MSP" >"$work/tool.txt" 2>&1 || { cat "$work/tool.txt"; exit 1; }
sox -n -r 44100 -b 16 -c 1 "$work/tone.wav" synth 10 sine 440 gain -6 || exit 1

pid=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  shown_windows
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
screen="$(dirname "$0")/arrange-screen.py"
watch_drawing
"$work/bin/kestrom" "$work/audio.MSP" >>"$work/log.txt" 2>&1 &
pid=$!
frame=$(find_window "^Quarn Kestrom 7 DEMO$")
[[ -n "$frame" ]] || fail "the sequencer shows no window"
two_boxes() {
  shot opened || return 1
  "$python" "$screen" boxes "$work/opened.ppm" | grep '^box' >"$work/opened.txt"
  [[ $(wc -l <"$work/opened.txt") -ge 2 ]]
}
wait_until 20 two_boxes || { cat "$work/opened.txt"; fail "the arrange window shows no two sequences"; }
# The scale box (track 1, bar 1) is the upper one, the bass box (track 2,
# bar 3) the lower one.
read -r _ sl st sr sb _ < <(sort -k3n "$work/opened.txt" | head -1)
read -r _ bl bt br bb _ < <(sort -k3n "$work/opened.txt" | tail -1)
(( bt > sb && bl > sr )) || fail "the sequences are not where the song has them: $(cat "$work/opened.txt")"
window_origin "$frame" || fail "the main window has no place on the screen"
# Dropped on track 1's row where bar 3 begins.
x=$(( bl + 2 - wx )) y=$(( (st + sb) / 2 - wy ))
"$dropper" "$frame" "$x" "$y" "$work/tone.wav" || fail "the arrange window did not take the drop"
# The region: track 1's row filled from bar 3 on, for the 10 s (five bars
# at 120) of the file, where it showed the rows' background before.
bar=$(( (bl - sl) / 2 ))
ry=$(( (st + sb) / 2 ))
colour_at() { "$python" "$screen" colour "$work/$1.ppm" "$2" "$3"; }
[[ "$(colour_at opened $((bl + 10)) $ry)" == F2F2F2 ]] || fail "track 1 is not empty at bar 3 before the drop"
region_shown() {
  shot dropped || return 1
  [[ "$(colour_at dropped $((bl + 10)) $ry)" != F2F2F2 && "$(colour_at dropped $((bl + 5 * bar - 6)) $ry)" != F2F2F2 &&
     "$(colour_at dropped $((bl + 5 * bar + 6)) $ry)" == F2F2F2 ]]
}
wait_until 10 region_shown || fail "no region of five bars on track 1 from bar 3: $(colour_at dropped $((bl + 10)) $ry) $(colour_at dropped $((bl + 5 * bar - 6)) $ry) $(colour_at dropped $((bl + 5 * bar + 6)) $ry)"

# The region's right end dragged in the lowest pixels of its box: two bars
# to the left the region plays three bars, one bar back to the right four.
# The length follows the mouse while the button is held: the button is let
# go once the region is seen to end there.
ends_at() {
  shot "$1" || return 1
  [[ "$(colour_at "$1" $((bl + $2 * bar - 6)) $ry)" != F2F2F2 && "$(colour_at "$1" $((bl + $2 * bar + 6)) $ry)" == F2F2F2 ]]
}
# Whether the status line at the frame's foot shows a text (dark pixels).
status_text() {
  shot status || return 1
  "$python" - "$work/status.ppm" $((wx + 4)) $((wx + 300)) $((wy + 528)) $((wy + 546)) "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[6])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y1, y2 = (int(v) for v in sys.argv[2:6])
dark = sum(1 for y in range(y1, y2) for x in range(x1, x2) if max(img.at(x, y)) < 0x60)
sys.exit(0 if dark >= 20 else 1)
PY
}
drag_end() {
  local from=$(( $1 - wx )) to=$(( $2 - wx )) y=$(( ry - wy )) ok=0
  status_text && fail "the status line shows a text before the press"
  # The press is held until the drag shows its status line: the edge is
  # where the press was taken.
  xdo "$frame" mousemove --window "$frame" "$from" "$y" mousedown 1
  wait_until 10 status_text || { xdo "$frame" mouseup 1; return 1; }
  xdo "$frame" mousemove --window "$frame" $(( (from + to) / 2 )) "$y" mousemove --window "$frame" "$to" "$y"
  wait_until 10 ends_at "$3-held" "$4" && ok=1
  xdo "$frame" mouseup 1
  ((ok)) && wait_until 10 ends_at "$3" "$4"
}
# A click selects the region first.
xdo "$frame" mousemove --window "$frame" $((bl + 2 * bar - wx)) $((ry - wy)) click 1
drag_end $((bl + 5 * bar - 5)) $((bl + 3 * bar - 5)) shortened 3 ||
  fail "the region does not end at bar 6 after its end was dragged two bars left"
drag_end $((bl + 3 * bar - 5)) $((bl + 4 * bar - 5)) lengthened 4 ||
  fail "the region does not end at bar 7 after its end was dragged a bar right"

# Saved as a song.
song="$work/dropped.MSP"
save_as dropped
xkey "$frame" alt+F4
ends "$pid" || fail "the saved song did not quit at once"

"$songtool" regions "$song" >"$work/regions.txt" 2>&1 || { cat "$work/regions.txt"; fail "the saved song does not open"; }
grep -qx "region track 1 bar 3 beat 1 tick 0 file tone frames 441000 start 0 length 352800" "$work/regions.txt" ||
  fail "the saved song holds: $(cat "$work/regions.txt")"
echo "($mode) the dropped WAV is a region on track 1 at bar 3, seen; its end dragged to bar 6, then bar 7; saved four bars long"
