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
def tinted_knob(tint):
    def look(x, y, w, h):
        r, g, b = knob(x, y, w, h)
        if (r, g, b) in ((120, 122, 130), (40, 40, 45)):
            return (r, g, b)
        return (clamp(r * tint[0]), clamp(g * tint[1]), clamp(b * tint[2]))
    return look


def panel(shade, edge=(30, 30, 30)):
    def look(x, y, w, h):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return edge
        v = shade + 30 * (1 - y / max(1, h - 1))
        return (clamp(v), clamp(v), clamp(v + 10))
    return look


def arrow(left, pressed):
    def look(x, y, w, h):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (30, 30, 30)
        cx = w - 1 - x if left else x
        if abs(y - h // 2) <= (cx - 3) // 2 and 3 <= cx <= w - 4:
            return (250, 250, 250) if pressed else (20, 20, 20)
        return (110, 110, 120) if pressed else (170, 170, 180)
    return look


def check(on):
    def look(x, y, w, h):
        if x == 0 or y == 0 or x == w - 1 or y == h - 1:
            return (30, 30, 30)
        if on and abs(x - y) <= 1 and 2 <= x <= w - 3:
            return (20, 20, 20)
        return (235, 235, 235)
    return look


def marble_tile(x, y, w, h):
    # Repeats without seams: the waves have whole periods across the tile.
    v = 150 + 20 * math.sin(2 * math.pi * x / w + 2 * math.sin(2 * math.pi * y / h)) \
        + 8 * math.sin(2 * math.pi * 3 * (x + y) / w)
    return (clamp(v), clamp(v + 4), clamp(v + 12))


# Pictures of the mixer's default skin drawn with the same looks.
EXTRA = [
    ('vex_blue_on.bmp', 16, 16, lamp((60, 90, 250))),
    ('vex_faderhandlev.bmp', 15, 30, handle(230)),
    ('vex_faderbgz.bmp', 17, 73, fader_slot),
    ('vex_marmor4.bmp', 95, 95, marble_tile),
    ('vex_fin2b.bmp', 33, 33, tinted_knob((0.8, 1.0, 0.8))),
    ('vex_fin3b.bmp', 33, 33, tinted_knob((1.0, 0.8, 0.8))),
    ('vex_fin4b.bmp', 33, 33, tinted_knob((0.8, 0.8, 1.0))),
    ('vex_fin5b.bmp', 33, 33, tinted_knob((1.0, 1.0, 0.7))),
    ('vex_fin2s.bmp', 20, 20, tinted_knob((0.8, 1.0, 0.8))),
    ('vex_fin5s.bmp', 20, 20, tinted_knob((1.0, 1.0, 0.7))),
    ('vex_trackinfo.bmp', 45, 14, panel(150)),
    ('vex_smallbtn.bmp', 26, 11, panel(150)),
    ('vex_trackinfo_s.bmp', 45, 11, panel(150)),
    ('vex_number.bmp', 16, 11, panel(170)),
    ('vex_button30.bmp', 30, 15, panel(150)),
    ('vex_button30_on.bmp', 30, 15, panel(215)),
    ('vex_lamp10.bmp', 10, 10, lamp((150, 150, 150))),
    ('vex_lamp10_on.bmp', 10, 10, lamp((250, 220, 40))),
    ('vex_play.bmp', 73, 22, panel(140)),
    ('vex_check0.bmp', 13, 13, check(False)),
    ('vex_check1.bmp', 13, 13, check(True)),
    ('vex_radio0.bmp', 15, 15, lamp((150, 150, 150))),
    ('vex_radio1.bmp', 15, 15, lamp((40, 220, 60))),
    ('vex_radio2.bmp', 15, 15, lamp((250, 220, 40))),
    ('vex_time.bmp', 110, 16, panel(40, (10, 10, 10))),
    ('vex_scroll_left.bmp', 15, 15, arrow(True, False)),
    ('vex_scroll_leftp.bmp', 15, 15, arrow(True, True)),
    ('vex_scroll_right.bmp', 15, 15, arrow(False, False)),
    ('vex_scroll_rightp.bmp', 15, 15, arrow(False, True)),
    ('vex_meter5_off.bmp', 5, 100, meter(False)),
    ('vex_meter5_on.bmp', 5, 100, meter(True)),
    ('vex_meter8_off.bmp', 8, 100, meter(False)),
    ('vex_meter8_on.bmp', 8, 100, meter(True)),
]

# The mixer's layout: its geometry, its background, and the controls that
# share one place in the built-in layout moved apart. Per strip (c = 0 the
# even strip, 1 the odd one): the switches of delay, dynamics and EQ become
# lamps on the outer side of their knobs; the AUX knobs give their value box
# to the bus labels; gain and the second EQ band become small knobs in the
# gap between the strips; the info and destination buttons share the bottom
# row in half height, with the strip numbers in the gap between them.
MIXER_GEOMETRY = [('head_width', 40), ('track_width', 120), ('master_width', 120), ('tail_width', 85),
                  ('mixer_height', 580), ('track_height', 557), ('aux_height', 95), ('fx_height', 230),
                  ('eq_height', 0), ('tail_top', 0)]
LAMP = ['bitmap1=vex_lamp10.bmp', 'bitmap2=vex_lamp10_on.bmp']


def strip_controls(c):
    d = 56 * c + 15
    lamp_x = 105 if c else 3
    return [
        # section, column, bbox (x, y, w, h), more lines
        ('AUX_KNOB', 0, (d, 5, 33, 33), ['vbox=%d,38,+0,+0' % (d - 7)]),
        ('AUX_KNOB', 1, (d, 50, 33, 33), ['vbox=%d,83,+0,+0' % (d - 7)]),
        ('AUX_DEST', 0, (d - 7, 38, 30, 11), []),
        ('AUX_DEST', 1, (d - 7, 83, 30, 11), []),
        ('GAIN_FADER', 0, (49, 3 + 47 * c, 20, 20), ['bitmap1=vex_fin5s.bmp', 'vbox=47,%d,+17,+10' % (24 + 47 * c)]),
        ('EQ_KNOB', 2, (49, 193 + 45 * c, 20, 20), ['bitmap1=vex_fin2s.bmp', 'vbox=47,%d,+17,+8' % (214 + 45 * c)]),
        ('DELAY_BUTTON', 0, (lamp_x, 101, 10, 10), LAMP),
        ('DYN_BUTTON', 0, (lamp_x, 146, 10, 10), LAMP),
        ('EQ_BUTTON', 0, (lamp_x, 191, 10, 10), LAMP),
        ('TRACKINFO_BUTTON', 0, (63 * c + 3, 534, 45, 11), ['bitmap1=vex_trackinfo_s.bmp',
                                                            'bbox2=%d,534,+1,+1' % (63 * c + 10)]),
        ('TRACKDEST_BUTTON', 0, (63 * c + 3, 545, 45, 11), ['bitmap1=vex_trackinfo_s.bmp']),
        ('TRACKINFO2_BUTTON', 0, (49, 534 + 11 * c, 16, 11), ['bitmap1=vex_number.bmp']),
    ]


MASTER_CONTROLS = [
    ('STATICTEXT_MASTERFFT', 0, (0, 316, 60, 15), ['textsize=1']),
    ('STATICTEXT_MASTERSTEREO', 0, (60, 316, 60, 15), ['textsize=1']),
    ('MASTER_NORM_BUTTON', 0, (46, 405, 30, 15), ['bitmap1=vex_button30.bmp', 'bitmap2=vex_button30_on.bmp']),
    ('MASTER_MONO', 0, (46, 440, 30, 15), ['bitmap1=vex_button30.bmp', 'bitmap2=vex_button30_on.bmp']),
    # The limiter's and the FFT filter's edit buttons beside their switches.
    ('MASTER_LIMTER_EDIT', 0, (44, 177, 16, 16), []),
    ('MASTER_FFT_EDIT', 0, (47, 343, 16, 16), []),
]


def mixer_layout():
    lines = ['; The mixer of the default skin.', '[dialog]']
    lines += ['%s=%d' % kv for kv in MIXER_GEOMETRY]
    lines += ['bitmap0=vex_marmor4.bmp', 'backgroundmode=tiled', 'caption=1', 'textcolorRGBglobal=20,20,20', '']

    def section(name, column, track, box, more):
        out = ['[%s]' % name, 'column=%d' % column]
        if track is not None:
            out.append('track=%d' % track)
        out.append('bbox=%d,%d,+%d,+%d' % box)
        return out + more + ['']

    for c in (0, 1):
        # One section per control and side: a strip of the other side ends it.
        for name, column, box, more in strip_controls(c):
            lines += section(name, column, c, box, more)
    for name, column, box, more in MASTER_CONTROLS:
        lines += section(name, column, None, box, more)
    return '\n'.join(lines)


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
    with open(os.path.join(folder, 'mixer.ini'), 'w') as f:
        f.write(mixer_layout())
    return 0


if __name__ == '__main__':
    sys.exit(main())
