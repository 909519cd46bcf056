"""The FFT filter graph's rectangle in the dialog's client area, in pixels:
the dialog's size in pixels (argv 1, 2) against its size in dialog units
(584 x 366) gives the scale; the graph box stands at 30, 34 and is
440 x 240 units. Prints left, top, width and height, then the centre of
the OK button (380, 342, 60 x 16 units).

"graph DUMP_FOLDER WINDOW OUT": the graph area of what the program drew
last of WINDOW, as raw RGB into OUT and its width into OUT.w (status 1
while no whole dump is there).
"differs A B": the share of the pixels of two such areas that differ.
"peaks A FROM TO ...": in such an area, for each span
FROM ... TO (shares of the width) the place (a share of the width) where
the spectrum curves (yellow, cyan) reach highest: the middle of the
columns within a pixel of the top.
"expect ZOOMX SCROLLX N RATE F ...": where the logarithmic frequency axis
puts the bin nearest each frequency F, as a share of the width: the first
bin from the zoom and the scroll, the last one the visible span above it.
"top A": how far down (a share of the height) the highest point of the
spectrum curves lies in such an area.
"ends DUMP WINDOW ID": the middle x and, 4 pixels inside, the top and the
bottom y of control ID (the two ends of a fader's track)."""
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
    with open(sys.argv[4] + ".w", "w") as f:
        f.write("%d\n" % w)
elif sys.argv[1] == "differs":
    a, b = open(sys.argv[2], "rb").read(), open(sys.argv[3], "rb").read()
    if len(a) != len(b) or not a:
        print("1.0")
    else:
        n = len(a) // 3
        print("%.4f" % (sum(1 for i in range(n) if a[3 * i:3 * i + 3] != b[3 * i:3 * i + 3]) / n))
elif sys.argv[1] == "peaks":
    a, w = open(sys.argv[2], "rb").read(), int(open(sys.argv[2] + ".w").read())
    h = len(a) // (3 * w)
    curves = {(255, 255, 0), (0, 255, 255)}
    tops = []
    for x in range(w):
        top = h
        for y in range(h):
            i = 3 * (y * w + x)
            if (a[i], a[i + 1], a[i + 2]) in curves:
                top = y
                break
        tops.append(top)
    spans = [float(v) for v in sys.argv[3:]]
    found = []
    for lo, hi in zip(spans[0::2], spans[1::2]):
        cols = range(int(lo * w), min(w, int(hi * w) + 1))
        best = min(tops[x] for x in cols)
        if best >= h:
            found.append("none")
            continue
        at = [x for x in cols if tops[x] <= best + 1]
        found.append("%.4f" % ((at[0] + at[-1]) / 2.0 / w))
    print(" ".join(found))
elif sys.argv[1] == "top":
    a, w = open(sys.argv[2], "rb").read(), int(open(sys.argv[2] + ".w").read())
    h = len(a) // (3 * w)
    curves = {(255, 255, 0), (0, 255, 255)}
    top = next((y for y in range(h) for x in range(w) if (a[3 * (y * w + x)], a[3 * (y * w + x) + 1],
                                                          a[3 * (y * w + x) + 2]) in curves), h)
    print("%.4f" % (top / float(h)))
elif sys.argv[1] == "ends":
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../../common/xsession"))
    import xsession

    dump = xsession.read_dump(sys.argv[2], int(sys.argv[3]))
    rect = next((c["rect"] for c in (dump[4] if dump else []) if c["id"] == int(sys.argv[4])), None)
    if rect is None:
        sys.exit(1)
    print((rect[0] + rect[2]) // 2, rect[1] + 4, rect[3] - 4)
elif sys.argv[1] == "expect":
    import math
    zoomx, scrollx, n, rate = max(1.0, float(sys.argv[2])), float(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
    span = 2.0 ** ((100.0 - math.log(zoomx) * 95.0 / math.log(1000.0)) * math.log2(n / 2) * 0.01)
    first = (scrollx + 1.0) * n * 0.0005 * (n / 2 / span) / (n / 2) + 1.0
    last = min(span * first, n / 2)
    print(" ".join("%.4f" % (math.log(round(float(f) * n / rate) / first) / math.log(last / first))
                   for f in sys.argv[6:]))
else:
    width, height = int(sys.argv[1]), int(sys.argv[2])
    sx, sy = width / 584.0, height / 366.0
    print(round(30 * sx), round(34 * sy), round(440 * sx), round(240 * sy), round(410 * sx), round(350 * sy))
