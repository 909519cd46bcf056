"""What a screenshot shows of the sample editor's view, for its end-to-end
runs: the ruler's tick columns, the playback cursor's column in the rows and
whether a header button is lit.

    editor_view.py SHOT RULER-LEFT RULER-TOP RULER-RIGHT STEP SPP BUTTON-X,BUTTON-Y...

prints "ticks X1,X2,...", "scroll S1 S2 ..." (the scrolls, in columns, under
which ticks every STEP frames at SPP frames a pixel fall where they are),
"lines X1,X2,..." (the columns inverted across the rows) and one "lit 0|1" per button, each on its own
line. The ruler is the box of its background colour (its left edge the
view's first column); the rows start 34 pixels below its top."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "editors", "tests"))
from ppm import Ppm  # noqa: E402

BLACK = (0, 0, 0)
LIT = (0x90, 0xC0, 0x90)


def ticks(img, left, top, right):
    """The ruler's ticks: black runs of 7 pixels ending 10 above its foot."""
    bottom = top + 33
    return [x for x in range(left, right + 1)
            if all(img.at(x, y) == BLACK for y in range(bottom - 16, bottom - 9))
            and img.at(x - 1, bottom - 12) != BLACK and img.at(x + 1, bottom - 12) != BLACK]


def lines(img, left, top, right):
    """The columns inverted across the rows (the playback cursor, the
    insertion point): black over the white above the wave (the rows' first
    12 pixels below the ruler)."""
    rows = top + 34
    return [x for x in range(left, right + 1) if all(img.at(x, y) == BLACK for y in range(rows + 2, rows + 12))]


def scrolls(found, left, step, spp, width):
    """Every scroll up to the file's columns (20 s at 44.1 kHz) that puts the
    ticks at multiples of STEP frames where they were found, and no tick
    where none was (but within 10 columns of the view's edges, where the
    region's handles may cover one)."""
    inner = [x - left for x in found if 10 <= x - left < width - 10]
    if not inner:
        return []
    columns = [step * k // spp for k in range(20 * 44100 // step + 2)]
    result = []
    # The first inner tick is one of the multiples: that gives the candidates.
    for s in sorted({c - inner[0] for c in columns if c >= inner[0]}):
        if [c - s for c in columns if 10 <= c - s < width - 10] == inner:
            result.append(s)
    return result


def main():
    img = Ppm(sys.argv[1])
    left, top, right, step, spp = (int(v) for v in sys.argv[2:7])
    found = ticks(img, left, top, right)
    print("ticks " + ",".join(map(str, found)))
    print("scroll " + " ".join(map(str, scrolls(found, left, step, spp, right - left + 1))))
    print("lines " + ",".join(map(str, lines(img, left, top, right))))
    for button in sys.argv[7:]:
        x, y = (int(v) for v in button.split(","))
        print("lit %d" % (img.at(x, y) == LIT))


if __name__ == "__main__":
    main()
