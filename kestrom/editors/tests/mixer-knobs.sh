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
