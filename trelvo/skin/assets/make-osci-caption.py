#!/usr/bin/python3
"""Writes the caption strip of the visualisation windows: a dark strip whose
left part the window stretches over its width and whose right 15 pixels
are the close button. Drawn here; nothing is copied.

Usage: make-osci-caption.py BITMAP_FOLDER"""
import os
import struct
import sys

WIDTH, HEIGHT, CLOSE = 200, 14, 15


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y = 0 the top row; 24-bit bottom-up."""
    stride = (width * 3 + 3) // 4 * 4
    rows = bytearray()
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        row += bytes(stride - width * 3)
        rows += row
    header = struct.pack('<IiiHHIIiiII', 40, width, height, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(rows), 0, 0, 14 + 40))
        f.write(header)
        f.write(rows)


def strip(x, y):
    # A lighter top row, a dark bottom row, a blue-grey fall between.
    if y == 0:
        return (120, 130, 160)
    if y == HEIGHT - 1:
        return (16, 18, 26)
    f = 1.0 - (y - 1) / (HEIGHT - 2)
    return (int(40 + 30 * f), int(46 + 32 * f), int(70 + 40 * f))


def close_button(x, y):
    # A sunken box with a light cross.
    if x == 0 or y == 0 or y == HEIGHT - 1 or x == CLOSE - 1:
        return (16, 18, 26)
    cx, cy = x - 2, y - 2
    if 2 <= cx <= 8 and 2 <= cy <= 8 and (cx == cy or cx + cy == 10 or cx + 1 == cy or cx + cy == 9):
        return (235, 235, 240)
    return (70, 36, 40)


def caption(x, y):
    return close_button(x - (WIDTH - CLOSE), y) if x >= WIDTH - CLOSE else strip(x, y)


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    os.makedirs(sys.argv[1], exist_ok=True)
    write_bmp(os.path.join(sys.argv[1], 'vex_osci_caption.bmp'), WIDTH, HEIGHT, caption)


if __name__ == '__main__':
    main()
