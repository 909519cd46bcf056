# The MIDI mixer's fader knobs on the screen, for the mixer end-to-end
# scripts (sourced with $work, $python and $helpers set): knobs NAME takes
# the screenshot $work/NAME.ppm and prints "x y" of each knob's red line,
# left to right.
knobs() {
  screenshot "$1.ppm" || return 1
  "$python" - "$work/$1.ppm" "$helpers" <<'PY'
import sys
sys.path.insert(0, sys.argv[2])
from shown_picture import Picture
p = Picture(sys.argv[1])
found = []
for y in range(p.h):
    x = 0
    while x < p.w:
        if p.at(x, y) == (0xC0, 0x20, 0x20):
            x2 = x
            while x2 + 1 < p.w and p.at(x2 + 1, y) == (0xC0, 0x20, 0x20):
                x2 += 1
            if x2 - x + 1 == 18:
                found.append(((x + x2) // 2, y))
            x = x2 + 1
        else:
            x += 1
for x, y in sorted(found):
    print(x, y)
PY
}
# The MIDI mixer opened from the keyboard (Window > MIDI Mixer), its first
# strip an audio track's (WHAT names it) with its fader at level 90, 10
# pixels below the next strip's MIDI volume 100; that fader dragged 30
# pixels down (level 60) and followed: mixer_fader_down WHAT. Sets ax, ay
# (the knob's place before the drag).
mixer_fader_down() {
  focus_frame || fail "no keyboard"
  xkey "$frame" alt+w
  xkey "$frame" m
  faders_shown() { knobs mixer | awk 'NR == 1 {y = $2} NR == 2 {found = $2 == y - 10} END {exit !found}'; }
  wait_until 10 faders_shown || fail "the mixer does not show the $1's fader at 90 and a MIDI one at 100: \
$(knobs mixer | tr '\n' ' ')"
  read -r ax ay < <(knobs mixer | sed -n 1p)
  xdo "$frame" mousemove "$ax" "$ay" mousedown 1
  for d in 10 20 30; do xdo "$frame" mousemove "$ax" $((ay + d)); done
  xdo "$frame" mouseup 1
  fader_moved() { knobs mixer | sed -n 1p | grep -q "^$ax $((ay + 30))\$"; }
  wait_until 5 fader_moved || fail "the $1's fader did not follow the mouse: $(knobs mixer | tr '\n' ' ')"
}

# A new run of the saved song $1, two bars (4 s at 120) from bar 1, its play
# sessions kept ($2 names the screenshot at bar 3).
replay_two_bars() {
  rm -f "$work"/session-*.wav "$work/out.wav"
  keep_play_sessions
  start "$1"
  await "the saved song shows no position line at bar 1" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 - 2 && x <= l2 + 2))' reopened
  xkey "$frame" KP_0
  await "the position line did not reach bar 3 while playing" 'x=$(line_x); [[ -n "$x" ]] && ((x >= l2 + 2 * bar))' "$2"
  stop_and_quit
}
