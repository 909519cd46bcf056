#!/usr/bin/env bash
# The colour of a sequence on a virtual X display, bare or (with "openbox"
# as the second argument) under a window manager: a MIDI file written by
# mido is opened, a click selects its bass sequence, Options > Color opens
# the colour boxes and a click on the red one colours the sequence (its box
# inverted, cyan, while selected, red once the selection is cleared). Saved as a
# song and opened again, the box is still red and the other one is not.
# Screenshots stay in $KESTROM_SHOTS when that is set.
# Exits 77 (skipped) when Xvfb, xdotool, ImageMagick or mido is missing.
set -u
program="$1"
mode="${2:-bare}"
source "$(dirname "$0")/../../../trelvo/app/tests/xvfb-display.sh"
command -v import >/dev/null 2>&1 || { echo "skipped: ImageMagick's import is not installed"; exit 77; }
need_mido_python
[[ "$mode" == openbox ]] && start_openbox

# The program's own copy and the scale song.
shots=colour
source "$(dirname "$0")/program-copy.sh"

pid=""
fail() {
  echo "FAIL ($mode): $*"
  cat "$work/log.txt"
  [[ -n "$pid" ]] && kill "$pid" 2>/dev/null
  exit 1
}
start() {
  "$work/bin/kestrom" "$1" >>"$work/log.txt" 2>&1 &
  pid=$!
  frame=$(find_window "^Quarn Kestrom 7 DEMO$")
  [[ -n "$frame" ]] || fail "the sequencer shows no window"
}
# The boxes of one colour (RRGGBB) at least 20 x 10 pixels: "box LEFT TOP
# RIGHT BOTTOM" each; with "palette" the 18 x 13 boxes of the colour window.
boxes() {
  "$python" - "$work/$1.ppm" "$xvfb_helpers" "$2" "${3:-}" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from xsession import Picture as Ppm
img = Ppm(sys.argv[1])
want = tuple(int(sys.argv[3][i:i + 2], 16) for i in (0, 2, 4))
palette = sys.argv[4] == 'palette'
seen = set()
for y in range(0, img.h, 2):
    for x in range(0, img.w, 2):
        if (x, y) in seen or img.at(x, y) != want: continue
        x1 = x
        while x1 > 0 and img.at(x1 - 1, y) == want: x1 -= 1
        y1 = y
        while y1 > 0 and img.at(x, y1 - 1) == want: y1 -= 1
        x2 = x
        while x2 + 1 < img.w and img.at(x2 + 1, y) == want: x2 += 1
        y2 = y
        while y2 + 1 < img.h and img.at(x, y2 + 1) == want: y2 += 1
        for yy in range(y1, y2 + 1):
            for xx in range(x1, x2 + 1): seen.add((xx, yy))
        w, h = x2 - x1 + 1, y2 - y1 + 1
        if (palette and 14 <= w <= 19 and 9 <= h <= 14) or (not palette and w >= 20 and h >= 10):
            print('box %d %d %d %d' % (x1, y1, x2, y2))
PY
}

watch_drawing
start "$work/scale.mid"
# The two sequences in the plain or the selected (inverted) box colour (an
# imported file opens with its sequences selected; looked at again while a
# cold start still draws).
two_boxes() {
  shot opened || return 1
  { boxes opened 5090D0; boxes opened AF6F2F; } >"$work/opened.txt"
  [[ $(wc -l <"$work/opened.txt") -ge 2 ]]
}
wait_until 20 two_boxes
[[ $(wc -l <"$work/opened.txt") -ge 2 ]] || { cat "$work/opened.txt"; fail "the arrange window shows no two sequences"; }
# The bass box: the lower one.
read -r _ bl bt br bb < <(sort -k3n "$work/opened.txt" | tail -1)
read -r _ sl st sr sb < <(sort -k3n "$work/opened.txt" | head -1)
# A click on an empty lane clears the selection; a click on the bass box
# selects it alone.
xdo "$frame" mousemove $(( (bl + br) / 2 )) $(( bb + 60 )) click 1
xdo "$frame" mousemove $(( (bl + br) / 2 )) $(( bb - 3 )) click 1

# Options > Color (Alt+O, then its key O).
xkey "$frame" alt+o
xkey "$frame" o
shot palette || fail "no screenshot"
boxes palette FF0000 palette >"$work/palette.txt"
[[ -s "$work/palette.txt" ]] || fail "Options > Color showed no colour boxes"
read -r _ pl pt pr pb < <(head -1 "$work/palette.txt")
xdo "$frame" mousemove $(( (pl + pr) / 2 )) $(( (pt + pb) / 2 )) click 1
# Selected, the bass box shows red inverted.
shot coloured || fail "no screenshot"
boxes coloured 00FFFF >"$work/dim.txt"
[[ -s "$work/dim.txt" ]] || fail "the selected sequence did not take the colour"
read -r _ dl dt dr db < <(head -1 "$work/dim.txt")
(( dt >= bt - 3 && dt <= bt + 3 )) || fail "the coloured box is at $dt, the bass sequence at $bt"

# The selection cleared with a click on an empty lane below the boxes: red.
xdo "$frame" mousemove $(( (bl + br) / 2 )) $(( bb + 60 )) click 1
shot deselected || fail "no screenshot"
boxes deselected FF0000 | awk -v t="$bt" '$3 >= t - 3 && $3 <= t + 3' | grep -q . ||
  fail "the unselected sequence is not red"

# Saved as a song.
song="$work/coloured.MSP"
save_as coloured
xkey "$frame" alt+F4
ends "$pid" || fail "the saved song did not quit at once"

# Opened again: the bass box is red, the scale box is not.
start "$song"
red_box() {
  shot reopened || return 1
  boxes reopened FF0000 >"$work/reopened.txt"
  [[ -s "$work/reopened.txt" ]]
}
wait_until 20 red_box
[[ -s "$work/reopened.txt" ]] || fail "the song read back shows no red sequence"
boxes reopened 5090D0 >"$work/plain.txt"
[[ -s "$work/plain.txt" ]] || fail "the song read back shows no sequence in the plain colour"
read -r _ rl rt rr rb < <(head -1 "$work/reopened.txt")
read -r _ ql qt qr qb < <(head -1 "$work/plain.txt")
(( rt > qt )) || fail "the red box ($rt) is not below the plain one ($qt)"
xkey "$frame" alt+F4
ends "$pid" || exit 1
echo "ok ($mode): the bass sequence coloured red from the colour window, kept in the song file"
