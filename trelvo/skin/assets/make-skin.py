#!/usr/bin/python3
"""Writes the default skin's control pictures and the layout of the control
test window from one table of elements, so that pictures and layout cannot
drift apart. Every picture is drawn here; nothing is copied.

Usage: make-skin.py BITMAP_FOLDER LAYOUT_FILE

The pictures are 24-bit bottom-up BMP files (14- and 40-byte headers, rows
padded to 4 bytes); magenta (255, 0, 255) is the transparent colour."""
import math
import os
import struct
import sys

MAGENTA = (255, 0, 255)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), y = 0 the top row."""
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


def clamp(v):
    return max(0, min(255, int(v)))


# Looks: functions of (x, y, width, height) -> colour.
def marble(x, y, w, h):
    v = 150 + 25 * math.sin(x * 0.07 + 3 * math.sin(y * 0.05)) + 10 * math.sin((x + y) * 0.31)
    return (clamp(v), clamp(v + 4), clamp(v + 12))


def fader_slot(x, y, w, h):
    # A dark slot in the middle with scale marks every 10 pixels.
    if w // 2 - 2 <= x <= w // 2 + 2 and 4 <= y < h - 4:
        return (25, 25, 30)
    if (x < 3 or x >= w - 3) and y % 10 == 5:
        return (230, 230, 230)
    return (90, 92, 100)


def handle(shade):
    def look(x, y, w, h):
        if y == h // 2 or y == h // 2 - 1:
            return (250, 250, 250)
        edge = x == 0 or y == 0 or x == w - 1 or y == h - 1
        base = shade - 40 if edge else shade - abs(y - h / 2) * 2
        return (clamp(base), clamp(base), clamp(base + 10))
    return look


def knob(x, y, w, h):
    cx, cy = (w - 1) / 2, (h - 1) / 2
    d = math.hypot(x - cx, y - cy)
    if d > w / 2 - 1:
        return (120, 122, 130)
    if d > w / 2 - 3:
        return (40, 40, 45)
    v = 170 - (x + y) * 1.5
    return (clamp(v), clamp(v), clamp(v + 8))


def lamp(colour):
    def look(x, y, w, h):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (30, 30, 30)
        f = 1.0 - 0.5 * math.hypot(x - w / 3, y - h / 3) / w
        return tuple(clamp(c * f + 40 * (1 - f)) for c in colour)
    return look


def link(on):
    def look(x, y, w, h):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (30, 30, 30)
        # Two chain links.
        for cx in (w * 0.38, w * 0.62):
            if abs(math.hypot((x - cx) / 1.6, y - h / 2) - 3.5) < 0.9:
                return (255, 220, 60) if on else (40, 40, 40)
        return (150, 150, 160) if not on else (90, 90, 120)
    return look


def meter(lit):
    def look(x, y, w, h):
        if x == 0 or x == w - 1:
            return (20, 20, 20)
        f = 1 - y / h
        if not lit:
            return (35, 40, 35) if y % 3 else (25, 25, 25)
        if y % 3 == 0:
            return (25, 25, 25)
        if f > 0.85:
            return (250, 40, 30)
        if f > 0.65:
            return (250, 210, 40)
        return (40, 220, 60)
    return look


def info(x, y, w, h):
    # A round "i" badge on the transparent colour.
    cx, cy = (w - 1) / 2, (h - 1) / 2
    if math.hypot(x - cx, y - cy) > w / 2 - 0.5:
        return MAGENTA
    if abs(x - cx) <= 1 and (3 <= y <= 4 or 6 <= y <= h - 4):
        return (255, 255, 255)
    return (40, 90, 200)


# One table of elements: the layout section and its keys, with the pictures
# each key names: (file, width, height, look).
WINDOW = {'size': (360, 200), 'background': ('vex_marmor.bmp', 360, 200, marble)}
ELEMENTS = [
    ('FADER', 'bbox', (20, 20, 17, 145), [
        ('bitmap0', ('vex_faderbg.bmp', 17, 145, fader_slot)),
        ('bitmap1', ('vex_faderhandle.bmp', 15, 30, handle(200))),
        ('bitmap2', ('vex_faderhandle2.bmp', 15, 30, handle(150))),
    ], ['vbox=12,170,+30,+11']),
    ('KNOB', 'bbox', (70, 20, 33, 33), [
        ('bitmap1', ('vex_fin1b.bmp', 33, 33, knob)),
    ], ['vbox=71,56,+30,+11']),
    ('MUTE', 'bbox', (130, 20, 16, 16), [
        ('bitmap1', ('vex_gray.bmp', 16, 16, lamp((150, 150, 150)))),
        ('bitmap2', ('vex_red_on.bmp', 16, 16, lamp((240, 40, 30)))),
    ], []),
    ('SOLO', 'bbox', (155, 20, 16, 16), [
        ('bitmap1', ('vex_gray.bmp', 16, 16, None)),
        ('bitmap2', ('vex_green_on.bmp', 16, 16, lamp((40, 220, 60)))),
    ], []),
    ('REC', 'bbox', (180, 20, 16, 16), [
        ('bitmap1', ('vex_gray.bmp', 16, 16, None)),
        ('bitmap2', ('vex_yellow_on.bmp', 16, 16, lamp((250, 220, 40)))),
    ], []),
    ('LINK', 'bbox', (130, 50, 30, 15), [
        ('bitmap1', ('vex_link.bmp', 30, 15, link(False))),
        ('bitmap2', ('vex_link_on.bmp', 30, 15, link(True))),
    ], []),
    ('METER', 'bbox', (230, 20, 10, 145), [
        ('bitmap0', ('vex_meter_off.bmp', 10, 145, meter(False))),
        ('bitmap1', ('vex_meter_on.bmp', 10, 145, meter(True))),
    ], []),
    ('INFO', 'bbox', (130, 80, 15, 15), [
        ('bitmap0', ('vex_info.bmp', 15, 15, info)),
    ], ['transparency=255,0,255']),
]
# Pictures of the mixer's default skin drawn with the same looks.
EXTRA = [
    ('vex_blue_on.bmp', 16, 16, lamp((60, 90, 250))),
    ('vex_faderhandlev.bmp', 15, 30, handle(230)),
    ('vex_faderbgz.bmp', 17, 73, fader_slot),
]


def main():
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        return 2
    folder, layout = sys.argv[1], sys.argv[2]
    os.makedirs(folder, exist_ok=True)
    os.makedirs(os.path.dirname(os.path.abspath(layout)), exist_ok=True)
    pictures = [WINDOW['background']] + EXTRA
    for _, _, _, keys, _ in ELEMENTS:
        pictures += [p for _, p in keys if p[3] is not None]
    for name, w, h, look in pictures:
        write_bmp(os.path.join(folder, name), w, h, lambda x, y, w=w, h=h, look=look: look(x, y, w, h))
    lines = ['; The control test window of the default skin.', '[Dialog]',
             'bbox=0,0,%d,%d' % WINDOW['size'], 'bitmap0=%s' % WINDOW['background'][0],
             'backgroundmode=single', 'caption=1', 'textcolorRGBglobal=20,20,20', '']
    for section, _, (x, y, w, h), keys, more in ELEMENTS:
        lines.append('[%s]' % section)
        lines.append('bbox=%d,%d,+%d,+%d' % (x, y, w, h))
        for key, picture in keys:
            lines.append('%s=%s' % (key, picture[0]))
        lines += more
        lines.append('')
    with open(layout, 'w') as f:
        f.write('\n'.join(lines))
    return 0


if __name__ == '__main__':
    sys.exit(main())
