# The session of the end-to-end runs that drop a WAV on an audio track and play
# it through the "DirectSound" driver: arguments, tools, the display, the
# sequencer started and quit, screenshots of the arrange and what they show.
# Sourced by a script that sets `shots` (the prefix of kept screenshots).
set -u
program="$1"
mode="${2:-bare}"
songtool="$3"
dropper="$4"
built="$1"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
ln "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" 2>/dev/null ||
  cp "$(dirname "$built")/libQuarnDS.so" "$(dirname "$program")/" || exit 1
command -v sox >/dev/null 2>&1 || { echo "skipped: sox is not installed"; exit 77; }
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
"$python" -c "import numpy" 2>/dev/null || { echo "skipped: numpy is missing"; exit 77; }
[[ "$mode" == openbox ]] && start_openbox
watch_drawing
helpers="$(dirname "$0")/../../../trelvo/app/tests"
source "$(dirname "${BASH_SOURCE[0]}")/driver-page.sh"
screen="$(dirname "$0")/../../editors/tests/arrange-screen.py"
export HOST_AUDIO=file HOST_MIDI=file HOST_MIDI_OUT="$work/midi.txt"

quit() {
  focus_frame
  xkey "$frame" alt+F4
  # A changed song asks whether to save it: Don't save.
  local box
  box=$(second_window "$frame")
  [[ -n "$box" ]] && { click_control "$box" 101 || fail "the question has no Don't save button"; }
  ends "$sequencer" || fail "the sequencer did not quit cleanly"
  sequencer=""
}
# A screenshot of the display and the arrange window's objects and
# position line in it.
look() {
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  "$python" "$screen" boxes "$work/now.ppm" >"$work/now.txt"
  if [[ -n "${KEEP_SHOTS:-}" && -n "${1:-}" ]]; then
    convert "$work/now.ppm" "$KEEP_SHOTS/$shots-$mode-$1.png" 2>/dev/null
  fi
  return 0
}
# Looks until CONDITION holds (at most SECONDS, 20 unless told); fails with
# WHAT: await WHAT CONDITION [NAME] [SECONDS].
await() {
  local what="$1" condition="$2" name="${3:-}" deadline=$((SECONDS + ${4:-20}))
  while :; do
    look "$name" || fail "no screenshot"
    eval "$condition" && return 0
    ((SECONDS < deadline)) || fail "$what"
  done
}
# The position line's column; nothing when a screenshot caught it between
# the erase at its old place and the drawing at its new one.
line_x() { awk '$1 == "line" && $2 >= 0 {print $2}' "$work/now.txt"; }
# Whether the position line was seen at column X or right of it since
# `farthest` was set to 0 (before a play): a line that runs past the
# area's right edge shows no more, and a screenshot of a busy display may
# come too late to catch it in the last bar shown.
farthest=0
line_reached() {
  local x
  x=$(line_x)
  [[ -n "$x" ]] && ((x > farthest)) && farthest=$x
  ((farthest >= $1))
}
# The share of row Y's pixels from X1 to X2 that show the rows' background.
background_share() {
  "$python" - "$work/now.ppm" "$1" "$2" "$3" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[5])
from ppm import Ppm
img = Ppm(sys.argv[1])
x1, x2, y = (int(v) for v in sys.argv[2:5])
row = [img.at(x, y) for x in range(x1, x2)]
print(int(100 * sum(all(abs(a - b) <= 6 for a, b in zip(c, (0xF2, 0xF2, 0xF2))) for c in row) / len(row)))
PY
}
