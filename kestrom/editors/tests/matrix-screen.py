"""What a screenshot of the matrix editor shows, for its end-to-end runs.

  notes PPM   the note boxes: "note LEFT TOP RIGHT BOTTOM RRGGBB", one line
              each, top to bottom: the fill of a velocity colour (or the
              frame in it of a selected box), a strongly coloured area 3 to
              18 pixels high and at least 4 wide
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm import Ppm  # noqa: E402


def coloured(c):
    return max(c) - min(c) >= 100


def notes(img):
    w, h, at = img.w, img.h, img.at
    seen = bytearray(w * h)
    found = []
    for y in range(h):
        for x in range(w):
            if seen[y * w + x]:
                continue
            c = at(x, y)
            if not coloured(c):
                continue
            stack = [(x, y)]
            seen[y * w + x] = 1
            x1 = x2 = x
            y1 = y2 = y
            while stack:
                px, py = stack.pop()
                x1, x2, y1, y2 = min(x1, px), max(x2, px), min(y1, py), max(y2, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny * w + nx] and at(nx, ny) == c:
                        seen[ny * w + nx] = 1
                        stack.append((nx, ny))
            if 3 <= y2 - y1 + 1 <= 18 and x2 - x1 + 1 >= 4:
                found.append((y1, x1, x2, y2, c))
    for y1, x1, x2, y2, c in sorted(found):
        print("note %d %d %d %d %02x%02x%02x" % (x1, y1, x2, y2, c[0], c[1], c[2]))


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "notes":
        notes(Ppm(sys.argv[2]))
    else:
        sys.exit(__doc__)
