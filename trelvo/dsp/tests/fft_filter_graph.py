"""The FFT filter graph's rectangle in the dialog's client area, in pixels:
the dialog's size in pixels (argv 1, 2) against its size in dialog units
(584 x 366) gives the scale; the graph box stands at 30, 34 and is
440 x 240 units. Prints left, top, width and height, then the centre of
the OK button (380, 342, 60 x 16 units).

"graph DUMP_FOLDER WINDOW OUT": the graph area of what the program drew
last of WINDOW, as raw RGB into OUT (status 1 while no whole dump is there).
"differs A B": the share of the pixels of two such areas that differ."""
import os
import sys

if sys.argv[1] == "graph":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../common/xsession"))
    import xsession

    dump = xsession.read_dump(sys.argv[2], int(sys.argv[3]))
    if dump is None:
        sys.exit(1)
    _, width, height, pixels, _ = dump
    sx, sy = width / 584.0, height / 366.0
    left, top, w, h = round(30 * sx), round(34 * sy), round(440 * sx), round(240 * sy)
    rows = [pixels[((top + y) * width + left) * 3:((top + y) * width + left + w) * 3] for y in range(h)]
    with open(sys.argv[4], "wb") as f:
        f.write(b"".join(rows))
elif sys.argv[1] == "differs":
    a, b = open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()
    if len(a) != len(b) or not a:
        print("1.0")
    else:
        n = len(a) // 3
        print("%.4f" % (sum(1 for i in range(n) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]) / n))
else:
    width, height = int(sys.argv[1]), int(sys.argv[2])
    sx, sy = width / 584.0, height / 366.0
    print(round(30 * sx), round(34 * sy), round(440 * sx), round(240 * sy), round(410 * sx), round(350 * sy))
