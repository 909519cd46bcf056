#!/usr/bin/python3
"""Finds the time fields of the arrangement skin on a screenshot.

time_fields.py SCREENSHOT PICTURE.bmp TEXT_LEFT
    Prints one line per place where the picture's frame (its outermost
    rows and columns) shows whole: x y, the share of the picture's pixels
    outside the text (the label's columns before TEXT_LEFT, the value's
    columns from TEXT_LEFT on, where light text pixels are counted) that
    equal the picture, the light pixels among the label's columns and the
    light pixels among the value's columns and the rightmost column of
    light value pixels (from the field's left). Exits 1 when there is none.
"""
import subprocess
import sys

import numpy as np


def read(path):
    # Any picture ImageMagick reads, as rows of RGB.
    data = subprocess.run(['convert', path, '-depth', '8', 'ppm:-'], check=True, capture_output=True).stdout
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    return np.frombuffer(parts[4][:w * h * 3], dtype=np.uint8).reshape(h, w, 3).astype(int)


def main():
    screen, picture, text_left = read(sys.argv[1]), read(sys.argv[2]), int(sys.argv[3])
    ph, pw = picture.shape[:2]
    frame = picture[0, 0]
    hits = np.all(screen == frame, axis=2)
    found = 0
    sh, sw = hits.shape
    for y in range(sh - ph + 1):
        xs = np.nonzero(hits[y, :sw - pw + 1])[0]
        for x in xs:
            region = screen[y:y + ph, x:x + pw]
            if not (hits[y, x:x + pw].all() and hits[y + ph - 1, x:x + pw].all() and hits[y:y + ph, x].all()
                    and hits[y:y + ph, x + pw - 1].all()):
                continue
            light = np.all(region >= 200, axis=2)
            same = np.all(region == picture, axis=2)
            share = same[~light].mean() if (~light).any() else 0.0
            label = int(light[:, :text_left].sum())
            value = int(light[:, text_left:].sum())
            columns = np.nonzero(light[:, text_left:].any(axis=0))[0]
            right = int(columns[-1]) + text_left if columns.size else -1
            print(x, y, '%.3f' % share, label, value, right)
            found += 1
    return 0 if found else 1


if __name__ == '__main__':
    sys.exit(main())
