#!/usr/bin/python3
"""Writes the audio editor's start-up picture "bitmaps/SplashScreen.bmp":
the program's name in block letters over a waveform on a blue gradient,
a 24-bit BMP of 420 x 220 pixels. Uses only the standard library."""
import math
import struct
import sys

WIDTH, HEIGHT = 420, 220

# 5 x 7 block letters of the name.
GLYPHS = {
    'T': ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    'R': ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    'E': ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    'L': ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    'V': ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    'O': ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
}


def picture():
    rows = []
    for y in range(HEIGHT):
        f = y / (HEIGHT - 1)
        rows.append([(int(40 + 30 * f), int(30 + 90 * f), int(110 + 60 * f)) for _ in range(WIDTH)])
    # The waveform: a decaying chord across the lower half.
    mid = 150
    for x in range(WIDTH):
        t = x / WIDTH
        v = math.sin(2 * math.pi * 9 * t) * 0.6 + math.sin(2 * math.pi * 23 * t) * 0.3
        amp = 40 * (1.0 - 0.7 * t)
        top, bottom = sorted((int(mid - v * amp), int(mid + v * amp * 0.4)))
        for y in range(max(0, top), min(HEIGHT, bottom + 1)):
            rows[y][x] = (120, 220, 200)
    # The name, scale 8, centred in the upper part.
    text, scale = "TRELVO", 8
    width = len(text) * 6 * scale - scale
    left, top = (WIDTH - width) // 2, 24
    for i, c in enumerate(text):
        for gy, line in enumerate(GLYPHS[c]):
            for gx, bit in enumerate(line):
                if bit != '1':
                    continue
                for dy in range(scale):
                    for dx in range(scale):
                        x = left + (i * 6 + gx) * scale + dx
                        y = top + gy * scale + dy
                        rows[y][x] = (245, 245, 250)
    return rows


def main(path):
    rows = picture()
    stride = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):  # bottom-up rows
        line = bytearray()
        for r, g, b in rows[y]:
            line += bytes((b, g, r))
        line += b'\0' * (stride - len(line))
        data += line
    header = struct.pack('<2sIHHI', b'BM', 14 + 40 + len(data), 0, 0, 14 + 40)
    info = struct.pack('<IiiHHIIiiII', 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, 'wb') as f:
        f.write(header + info + bytes(data))


if __name__ == '__main__':
    main(sys.argv[1])
