#!/usr/bin/env bash
# The sample editor's Catch while the file plays, on a virtual X display,
# bare or (with "openbox" as the second argument) under a window manager,
# through "DirectSound" on the WAV-file device. A 10 s WAV made by sox is
# dropped on track 1 and opened in the sample editor by a double click in
# the arrange (128 frames a pixel, the file wider than the view).
# - An insertion point near the start, Catch on and the header's Play: each
#   time the playback cursor leaves the visible columns the view scrolls so
#   that the cursor's column lies 20 pixels from the left edge (the scroll
#   read from the ruler's ticks, 20000 frames apart), and the cursor stays
#   in view.
# - A click in the rows while it plays takes Catch off (its button goes
#   dark); the view then stays where it is while the cursor runs out of it,
#   the file still playing.
# Usage: sample-editor-catch-end-to-end.sh KESTROM MODE SONG-AUDIO XDND-DROP
# Exits 77 (skipped) when Xvfb, xdotool, sox, ImageMagick, mido or numpy
# is missing.
shots=kestrom-sample-editor-catch
source "$(dirname "$0")/../../audiofiles/tests/audio-song-opening.sh"
view="$(dirname "$0")/editor_view.py"

choose_file_device_driver
make_bars_song
make_tone 10
# The device keeps real time, as a sound card does: the view pages with the
# cursor at 44100 / 128 columns a second, whatever the machine's load.
export HOST_AUDIO_OUT="$work/out.wav" HOST_AUDIO_CLOCK=realtime

open_bars_song
"$dropper" "$frame" $((l2 + 2 - fx)) $((ry - fy)) "$work/tone.wav" || fail "the arrange window did not take the drop"
await "no region on track 1 from bar 1" '(( $(background_share $((l2 + 3)) $((l2 + bar - 3)) "$ry") < 20 ))' dropped
wait_file "$work/tone.ovm" 20 || fail "no overview file beside the dropped file"

# The editor's ruler: the box of its background colour; the view's first
# column is its left edge (53 pixels right of the client's), its right edge
# the client's, its top 88 pixels below the client's; the rows start 34
# pixels below it. The header's buttons from the right: the three tools,
# Catch and Link, Play and Loop; 40 pixels wide, 44 apart, 6 between groups,
# from 4 pixels below the client's top.
ruler_box() {
  "$python" - "$work/now.ppm" "$(dirname "$screen")" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from ppm import Ppm
img = Ppm(sys.argv[1])
# The longest run of the ruler's colour in a row, and how far down it goes.
want = (0xE8, 0xE8, 0xE0)
best = None
for y in range(0, img.h, 2):
    x = 0
    while x < img.w:
        if img.at(x, y) == want:
            s = x
            while x < img.w and img.at(x, y) == want:
                x += 1
            if x - s > 300 and (best is None or x - s > best[2] - best[0]):
                best = (s, y, x - 1)
        else:
            x += 1
    if best:
        break
if not best:
    sys.exit(1)
l, y, r = best
while y > 0 and img.at(r, y - 1) == want:
    y -= 1
# Its left edge: the region's handles cover the first columns of its top rows.
l = min(x for x in range(max(l - 100, 0), r) if any(img.at(x, y + i) == want for i in range(34)))
print(l, y, r)
PY
}
xdo "$frame" mousemove $((l2 + 20)) "$ry" click --repeat 2 --delay 60 1
await "no sample editor opened on the region" 'read -r rl rt rr < <(ruler_box)' editor
width=$((rr - rl + 1))
cy=$((rt - 88))
catch_x=$((rr + 1 - 3 * 44 - 6 - 2 * 44 - 6 + 20))
play_x=$((catch_x - 2 * 44 - 6)) button_y=$((cy + 10)) fill_y=$((cy + 5))
rows_y=$((rt + 34 + 40))
echo "the editor's view: x $rl..$rr ($width columns), the ruler at y $rt; Play at $play_x, Catch at $catch_x"
# The view now: ticks, the scrolls they fit, the cursor (the line inverted
# across the rows other than the insertion point at x $insertion, or -),
# Play and Catch lit.
insertion=-1
state() {
  shot_from=${EPOCHREALTIME/./}
  import -window root -depth 8 "$work/now.ppm" 2>/dev/null || return 1
  shot_to=${EPOCHREALTIME/./}
  [[ -n "${KEEP_SHOTS:-}" ]] && convert "$work/now.ppm" "$KEEP_SHOTS/$shots-$mode-$1.png" 2>/dev/null
  "$python" "$view" "$work/now.ppm" "$rl" "$rt" "$rr" 20000 128 "$play_x,$fill_y" "$catch_x,$fill_y" \
    >"$work/view.txt" || return 1
  read -r _ ticks <<<"$(sed -n 1p "$work/view.txt")"
  read -r _ fits <<<"$(sed -n 2p "$work/view.txt")"
  read -r _ lines <<<"$(sed -n 3p "$work/view.txt")"
  cursor=$(tr ',' '\n' <<<"$lines" | grep -vx -- "$insertion" | head -1)
  cursor=${cursor:--}
  read -r _ play_lit <<<"$(sed -n 4p "$work/view.txt")"
  read -r _ catch_lit <<<"$(sed -n 5p "$work/view.txt")"
}
state opened
[[ " $fits " == *" 0 "* ]] || fail "the opened view is not at the file's start (ticks at $ticks fit scrolls: $fits)"
((play_lit == 0 && catch_lit == 0)) || fail "Play or Catch is lit before anything plays"

# An insertion point in the first columns (the whole file was selected),
# then Catch, then Play: the file plays from the insertion point.
xdo "$frame" mousemove $((rl + 2)) "$rows_y" click 1
xdo "$frame" mousemove "$catch_x" "$button_y" click 1
await "the Catch button did not light" 'state catch && ((catch_lit == 1))' catch
xdo "$frame" mousemove "$play_x" "$button_y" click 1
await "the Play button did not light" 'state playing && ((play_lit == 1))' playing

# Each scroll comes once the cursor has left the view (a page less 20
# columns on from the one before, or more) and puts the cursor's column 20
# columns into the view: in the first shot after it the cursor lies 20
# columns in, or as many more as can have played since the shot before it
# began (44100 / 128 columns a second, and 15 for the program's own lag).
scroll=0 pages=0 misses=0 deadline=$((SECONDS + 20)) before=$(now_us)
while ((pages < 2)); do
  ((SECONDS < deadline)) || fail "the view did not follow the playback cursor ($pages scrolls; ticks $ticks)"
  state following || fail "no screenshot"
  # (Play unlit in a shot taken while the header was drawn: looked again.)
  if ((play_lit != 1)); then
    state following || fail "no screenshot"
    ((play_lit == 1)) || fail "the file stopped playing after $pages scrolls"
  fi
  # (A shot taken while the view was being drawn shows no ticks: looked again.)
  [[ -n "$fits" ]] || continue
  if [[ " $fits " == *" $scroll "* ]]; then
    before=$shot_from
    continue
  fi
  next=""
  for s in $fits; do
    ((s >= scroll + width - 20 && s < scroll + 2 * width)) && { next=$s; break; }
  done
  [[ -n "$next" ]] ||
    fail "the view scrolled from column $scroll to one of {$fits} (ticks $ticks), not a page less 20 columns on or more"
  # (A shot taken while the cursor was redrawn lacks it: looked again, three times at most.)
  if [[ "$cursor" == - ]]; then
    ((++misses <= 3)) || fail "after the scroll to column $next the cursor is not in view (lines: $lines)"
    continue
  fi
  misses=0
  played=$(( (shot_to - before) * 44100 / 128 / 1000000 + 15 ))
  in=$((cursor - rl))
  ((in >= 20 && in <= 20 + played)) ||
    fail "after the scroll to column $next the cursor is $in columns into the view, not 20 to $((20 + played))"
  echo "Catch: the view scrolled from column $scroll to $next; the cursor $in columns in (20 to $((20 + played)))"
  scroll=$next pages=$((pages + 1)) before=$shot_from
done

# A click in the rows while it plays takes Catch off: the view stays while
# the cursor leaves it and the file goes on playing.
insertion=$((rl + width / 2))
xdo "$frame" mousemove "$insertion" "$rows_y" click 1
await "a click while playing did not take Catch off" 'state catch-off && ((catch_lit == 0)) && [[ -n "$fits" ]]' catch-off
held="$fits"
# Gone in two shots in a row (one taken while the view was drawn may lack it).
gone() { state "$1" && [[ -n "$fits" && "$cursor" == - ]]; }
await "the cursor did not leave the view" 'gone cursor-gone && gone left' left
((play_lit == 1)) || fail "the file stopped playing before the cursor left the view"
[[ "$fits" == "$held" ]] || fail "without Catch the view scrolled (ticks fit {$held}, then {$fits})"
echo "Catch off: the cursor left the view at column $scroll while the file played on"
quit
echo "ok ($mode)"
