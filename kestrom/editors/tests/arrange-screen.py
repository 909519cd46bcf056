"""What a screenshot of the arrange window shows, for its end-to-end run.

  boxes PPM            the objects: "box LEFT TOP RIGHT BOTTOM SELECTED" (the
                       fill of the object colour, or of its inversion when
                       selected), then "line X" for the song position line
                       (-1: none)
  inverted PPM X1 X2 Y pixels of row Y from X1 to X2 inverted from the rows'
                       background (a drag's outline)
  client PPM X Y       left of the window's client area and the bottom of its
                       header line, found from the row through (X, Y) left of
                       the objects: the parameter column's border (the last
                       of its 96 pixels) and colour
  colour PPM X Y       the pixel's colour as RRGGBB
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from ppm import Ppm  # noqa: E402

FILL = (0x50, 0x90, 0xD0)
SELECTED = tuple(255 - c for c in FILL)
BACKGROUND = (0xF2, 0xF2, 0xF2)
LINE = tuple(255 - c for c in BACKGROUND)
PARAMS = (0xD8, 0xD8, 0xE0)
BORDER = (0x80, 0x80, 0x80)


def near(c, ref, tolerance=6):
    return all(abs(a - b) <= tolerance for a, b in zip(c, ref))


def boxes(img):
    w, h, at = img.w, img.h, img.at
    seen = bytearray(w * h)
    found = []
    for y in range(0, h, 2):
        for x in range(0, w, 2):
            if seen[y * w + x]:
                continue
            c = at(x, y)
            kind = 0 if near(c, FILL) else 1 if near(c, SELECTED) else -1
            if kind < 0:
                continue
            ref = FILL if kind == 0 else SELECTED
            # The pixels of the fill connected to this one (the name's
            # letters are holes in it).
            stack = [(x, y)]
            seen[y * w + x] = 1
            x1 = x2 = x
            y1 = y2 = y
            while stack:
                px, py = stack.pop()
                x1, x2, y1, y2 = min(x1, px), max(x2, px), min(y1, py), max(y2, py)
                for nx, ny in ((px + 1, py), (px - 1, py), (px, py + 1), (px, py - 1)):
                    if 0 <= nx < w and 0 <= ny < h and not seen[ny * w + nx] and near(at(nx, ny), ref):
                        seen[ny * w + nx] = 1
                        stack.append((nx, ny))
            if x2 - x1 >= 8 and y2 - y1 >= 6:
                found.append((x1, y1, x2, y2, kind))
    found.sort(key=lambda b: (b[1], b[0]))
    return found


def line(img):
    # The line is three pixels wide, its middle the inversion of what lies
    # below (a grid line): the middle of the first group of columns.
    columns = [x for x in range(img.w) if sum(img.at(x, y) == LINE for y in range(0, img.h, 4)) > 20]
    if not columns:
        return -1
    group = [x for x in columns if x <= columns[0] + 2]
    return (group[0] + group[-1]) // 2


def main():
    command, path = sys.argv[1], sys.argv[2]
    img = Ppm(path)
    if command == 'boxes':
        for b in boxes(img):
            print('box %d %d %d %d %d' % b)
        print('line %d' % line(img))
    elif command == 'inverted':
        x1, x2, y = (int(v) for v in sys.argv[3:6])
        print(sum(1 for x in range(x1, x2 + 1) if img.at(x, y) == LINE))
    elif command == 'client':
        x, y = int(sys.argv[3]), int(sys.argv[4])
        # Left from the objects to the border pixel with the parameter
        # column's colour before it.
        while x > 1 and not (img.at(x, y) == BORDER and img.at(x - 1, y) == PARAMS):
            x -= 1
        if x <= 1:
            sys.exit(1)
        # The border is the last of the column's 96 pixels.
        border = x
        left = border - 95
        # Up the column, right of its buttons, to the header line's border.
        cx = border - 30
        top = y
        while top > 0 and img.at(cx, top) != BORDER:
            top -= 1
        print(left, top)
    elif command == 'colour':
        print('%02X%02X%02X' % img.at(int(sys.argv[3]), int(sys.argv[4])))


if __name__ == '__main__':
    main()
