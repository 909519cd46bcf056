"""The FFT filter graph's rectangle in the dialog's client area, in pixels:
the dialog's size in pixels (argv 1, 2) against its size in dialog units
(584 x 366) gives the scale; the graph box stands at 30, 34 and is
440 x 240 units. Prints left, top, width and height, then the centre of
the OK button (380, 342, 60 x 16 units)."""
import sys

width, height = int(sys.argv[1]), int(sys.argv[2])
sx, sy = width / 584.0, height / 366.0
print(round(30 * sx), round(34 * sy), round(440 * sx), round(240 * sy), round(410 * sx), round(350 * sy))
