"""What a screenshot of the hyper editor shows, for its end-to-end runs.

  rects PPM RRGGBB   the areas of exactly that colour: "rect LEFT TOP RIGHT
                     BOTTOM", one line each, top to bottom, then left to right
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm import Ppm  # noqa: E402


def rects(img, colour):
    want = tuple(int(colour[i:i + 2], 16) for i in (0, 2, 4))
    w, h, at = img.w, img.h, img.at
    seen = bytearray(w * h)
    found = []
    for y in range(h):
        for x in range(w):
            if seen[y * w + x] or at(x, y) != want:
                continue
            stack = [(x, y)]
            seen[y * w + x] = 1
            x1 = x2 = x
            y1 = y2 = y
            while stack:
                px, py = stack.pop()
                x1, x2, y1, y2 = min(x1, px), max(x2, px), min(y1, py), max(y2, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny * w + nx] and at(nx, ny) == want:
                        seen[ny * w + nx] = 1
                        stack.append((nx, ny))
            found.append((y1, x1, x2, y2))
    for y1, x1, x2, y2 in sorted(found):
        print("rect %d %d %d %d" % (x1, y1, x2, y2))


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "rects":
        rects(Ppm(sys.argv[2]), sys.argv[3])
    else:
        sys.exit(__doc__)
