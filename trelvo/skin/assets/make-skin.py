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


# The tints of the knob pictures (the first is the test window's own knob).
KNOB_TINTS = {'vex_fin1b.bmp': (1.0, 1.0, 1.0), 'vex_fin2b.bmp': (0.8, 1.0, 0.8), 'vex_fin3b.bmp': (1.0, 0.8, 0.8),
              'vex_fin4b.bmp': (0.8, 0.8, 1.0), 'vex_fin5b.bmp': (1.0, 1.0, 0.7)}

# Pictures of the mixer's default skin drawn with the same looks.
EXTRA = [
    ('vex_blue_on.bmp', 16, 16, lamp((60, 90, 250))),
    ('vex_faderhandlev.bmp', 15, 30, handle(230)),
    ('vex_faderbgz.bmp', 17, 73, fader_slot),
    ('vex_marmor4.bmp', 95, 95, marble_tile),
] + [(name, 33, 33, tinted_knob(tint)) for name, tint in sorted(KNOB_TINTS.items()) if name != 'vex_fin1b.bmp'] + [
    ('vex_trackinfo.bmp', 45, 14, panel(150)),
    ('vex_smallbtn.bmp', 26, 11, panel(150)),
    ('vex_trackinfo_s.bmp', 45, 11, panel(150)),
    ('vex_number.bmp', 16, 11, panel(170)),
    ('vex_button30.bmp', 30, 15, panel(150)),
    ('vex_button30_on.bmp', 30, 15, panel(215)),
    ('vex_lamp10.bmp', 10, 10, lamp((150, 150, 150))),
    ('vex_lamp10_on.bmp', 10, 10, lamp((250, 220, 40))),
    ('vex_play.bmp', 73, 22, panel(140)),
    ('vex_switch70.bmp', 70, 17, lamp((150, 150, 150))),
    ('vex_switch70_on.bmp', 70, 17, lamp((250, 220, 40))),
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
# share one place in the built-in layout moved apart. A strip pair holds
# three columns of 33-pixel knobs: the even strip's on the left, the odd
# one's on the right (c = 0 the even strip, 1 the odd one), and between them
# the gain and second EQ band knobs of both strips (the even strip's above
# the odd one's) with the switches of delay, dynamics and EQ as lamps on the
# inner side of their knobs. The AUX knobs give their value box to the bus
# labels; the info and destination buttons share the bottom row in half
# height, with the strip numbers in the gap between them.
MIXER_GEOMETRY = [('head_width', 40), ('track_width', 120), ('master_width', 120), ('tail_width', 85),
                  ('mixer_height', 580), ('track_height', 557), ('aux_height', 95), ('fx_height', 230),
                  ('eq_height', 0), ('tail_top', 0)]
LAMP = ['bitmap1=vex_lamp10.bmp', 'bitmap2=vex_lamp10_on.bmp']
KNOB = 33  # the knob pictures' size: the framework's knob centre (16, 16) and radius 10 fit it
MIDDLE_X = 44  # the middle column's left edge


def strip_controls(c):
    d = 74 * c + 7
    lamp_x = MIDDLE_X + 23 * c
    gain_y, eq_y = 5 + 45 * c, 235 + 45 * c
    return [
        # section, column, bbox (x, y, w, h), more lines
        ('AUX_KNOB', 0, (d, 5, KNOB, KNOB), ['vbox=%d,38,+0,+0' % (d - 7)]),
        ('AUX_KNOB', 1, (d, 50, KNOB, KNOB), ['vbox=%d,83,+0,+0' % (d - 7)]),
        ('AUX_DEST', 0, (d - 7, 38, 30, 11), []),
        ('AUX_DEST', 1, (d - 7, 83, 30, 11), []),
        ('GAIN_FADER', 0, (MIDDLE_X, gain_y, KNOB, KNOB), ['vbox=%d,%d,+30,+11' % (MIDDLE_X - 7, gain_y + KNOB)]),
        ('DELAY_KNOB', 0, (d, 100, KNOB, KNOB), []),
        ('DYN_KNOB', 0, (d, 145, KNOB, KNOB), []),
        ('EQ_KNOB', 3, (d, 190, KNOB, KNOB), []),
        ('EQ_KNOB', 1, (d, 235, KNOB, KNOB), []),
        ('EQ_KNOB', 0, (d, 280, KNOB, KNOB), []),
        ('EQ_KNOB', 2, (MIDDLE_X, eq_y, KNOB, KNOB), ['vbox=%d,%d,+30,+11' % (MIDDLE_X - 7, eq_y + KNOB)]),
        ('PAN_KNOB', 0, (d, 330, KNOB, KNOB), []),
        ('DELAY_BUTTON', 0, (lamp_x, 101, 10, 10), LAMP),
        ('DYN_BUTTON', 0, (lamp_x, 146, 10, 10), LAMP),
        ('EQ_BUTTON', 0, (lamp_x, 191, 10, 10), LAMP),
        ('TRACKINFO_BUTTON', 0, (63 * c + 3, 534, 45, 11), ['bitmap1=vex_trackinfo_s.bmp',
                                                            'bbox2=%d,534,+1,+1' % (63 * c + 10)]),
        ('TRACKDEST_BUTTON', 0, (63 * c + 3, 545, 45, 11), ['bitmap1=vex_trackinfo_s.bmp']),
        ('TRACKINFO2_BUTTON', 0, (49, 534 + 11 * c, 16, 11), ['bitmap1=vex_number.bmp']),
    ] + ([] if c else [
        # The even strip's names of the switch rows, between its switches
        # and the odd strip's meters, each under its row's switches.
        (name, 0, (43, 392 + 30 * row, 34, 14), [])
        for row, name in enumerate(('STATICTEXT_MUTE', 'STATICTEXT_SOLO', 'STATICTEXT_AUTO', 'STATICTEXT_DIRX'))])


MASTER_CONTROLS = [
    ('STATICTEXT_MASTERFFT', 0, (0, 316, 60, 15), ['textsize=1']),
    ('STATICTEXT_MASTERSTEREO', 0, (60, 316, 60, 15), ['textsize=1']),
    ('MASTER_NORM_BUTTON', 0, (46, 405, 30, 15), ['bitmap1=vex_button30.bmp', 'bitmap2=vex_button30_on.bmp']),
    ('MASTER_MONO', 0, (46, 440, 30, 15), ['bitmap1=vex_button30.bmp', 'bitmap2=vex_button30_on.bmp']),
    # The limiter's and the FFT filter's edit buttons beside their switches.
    ('MASTER_LIMTER_EDIT', 0, (44, 177, 16, 16), []),
    ('MASTER_FFT_EDIT', 0, (47, 343, 16, 16), []),
]


def mixer_layout(title='; The mixer of the default skin.', background='vex_marmor4.bmp', text=(20, 20, 20),
                 mode='tiled', colours=(), tile=None):
    lines = [title, '[dialog]']
    lines += ['%s=%d' % kv for kv in MIXER_GEOMETRY]
    if background:
        # Slot 1: the tile under the value boxes.
        lines += ['bitmap0=%s' % background, 'bitmap1=%s' % (tile or background)]
    lines += ['backgroundmode=%s' % mode, 'caption=1', 'textcolorRGBglobal=%d,%d,%d' % text]
    lines += ['%s=%d,%d,%d' % ((key,) + rgb) for key, rgb in colours] + ['']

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


# The transport console's skin: the window in its off and its lit look (a
# lit button shows the second picture's pixels in its place), the position
# slider's handle and the layout that places every control. The scrub
# section is the window's right end, SCRUBSECTION_WIDTH wide.
GLYPHS = {
    'A': ['01110', '10001', '10001', '11111', '10001', '10001', '10001'],
    'B': ['11110', '10001', '11110', '10001', '10001', '10001', '11110'],
    'C': ['01111', '10000', '10000', '10000', '10000', '10000', '01111'],
    'E': ['11111', '10000', '11110', '10000', '10000', '10000', '11111'],
    'H': ['10001', '10001', '11111', '10001', '10001', '10001', '10001'],
    'I': ['111', '010', '010', '010', '010', '010', '111'],
    'K': ['10001', '10010', '11100', '10010', '10001', '10001', '10001'],
    'L': ['10000', '10000', '10000', '10000', '10000', '10000', '11111'],
    'M': ['10001', '11011', '10101', '10001', '10001', '10001', '10001'],
    'N': ['10001', '11001', '10101', '10011', '10001', '10001', '10001'],
    'O': ['01110', '10001', '10001', '10001', '10001', '10001', '01110'],
    'P': ['11110', '10001', '10001', '11110', '10000', '10000', '10000'],
    'R': ['11110', '10001', '10001', '11110', '10100', '10010', '10001'],
    'S': ['01111', '10000', '10000', '01110', '00001', '00001', '11110'],
    'T': ['11111', '00100', '00100', '00100', '00100', '00100', '00100'],
    'U': ['10001', '10001', '10001', '10001', '10001', '10001', '01110'],
    'Y': ['10001', '10001', '01010', '00100', '00100', '00100', '00100'],
    '0': ['01110', '10011', '10101', '10101', '11001', '10001', '01110'],
    '1': ['010', '110', '010', '010', '010', '010', '111'],
    '2': ['01110', '10001', '00001', '00110', '01000', '10000', '11111'],
    '3': ['11110', '00001', '00001', '01110', '00001', '00001', '11110'],
    '4': ['00010', '00110', '01010', '10010', '11111', '00010', '00010'],
    '5': ['11111', '10000', '11110', '00001', '00001', '10001', '01110'],
    '6': ['00110', '01000', '10000', '11110', '10001', '10001', '01110'],
    '7': ['11111', '00001', '00010', '00100', '01000', '01000', '01000'],
    '8': ['01110', '10001', '10001', '01110', '10001', '10001', '01110'],
    '9': ['01110', '10001', '10001', '01111', '00001', '00010', '01100'],
    'x': ['10001', '01010', '00100', '01010', '10001', '00000', '00000'],
    'v': ['00000', '11111', '01110', '00100', '00000', '00000', '00000'],
}


def text_width(text):
    return sum(len(GLYPHS[c][0]) + 1 for c in text if c in GLYPHS) - 1 if text else 0


def text_pixels(text, x0, y0):
    """The set of lit pixels of a text whose top left is (x0, y0)."""
    lit = set()
    x = x0
    for c in text:
        g = GLYPHS.get(c)
        if not g:
            x += 4
            continue
        for gy, row in enumerate(g):
            for gx, bit in enumerate(row):
                if bit == '1':
                    lit.add((x + gx, y0 + gy))
        x += len(g[0]) + 1
    return lit


def icon_pixels(kind, x0, y0, w, h):
    """Transport symbols centred in a w x h box."""
    cx, cy = x0 + w // 2, y0 + h // 2
    lit = set()
    s = min(w, h) // 3
    def tri(ax, right):
        for dx in range(s + 1):
            half = s - dx if right else dx
            for dy in range(-half, half + 1):
                lit.add((ax + dx, cy + dy))
    if kind == 'play':
        tri(cx - s // 2, True)
    elif kind == 'stop':
        for dx in range(-s + 1, s):
            for dy in range(-s + 1, s):
                lit.add((cx + dx, cy + dy))
    elif kind == 'ffwd':
        tri(cx - s, True)
        tri(cx, True)
    elif kind == 'fbwd':
        tri(cx - s, False)
        tri(cx, False)
    elif kind == 'rewind':
        for dy in range(-s, s + 1):
            lit.add((cx - s - 2, cy + dy))
            lit.add((cx - s - 1, cy + dy))
        tri(cx - s, False)
    elif kind == 'record':
        for dx in range(-s, s + 1):
            for dy in range(-s, s + 1):
                if dx * dx + dy * dy <= s * s:
                    lit.add((cx + dx, cy + dy))
    elif kind in ('left', 'right'):
        for dx in range(4):
            half = 3 - dx if kind == 'right' else dx
            for dy in range(-half, half + 1):
                lit.add((cx - 2 + dx, cy + dy))
    return lit


TRANSPORT_SIZE = (380, 90)
SCRUB_LEFT = 310
SCRUB_WIDTH = 70
# section, column, (x, y, w, h), look: ('lcd',) a time display, ('button',
# label or icon, lit colour), ('label', text) a text on the panel, ('plain',)
# nothing drawn, ('slot',) the slider's groove, ('knob',) the scrub knob.
AMBER, GREEN, RED, BLUE = (255, 190, 40), (60, 230, 80), (245, 50, 40), (80, 150, 255)
TRANSPORT_CONTROLS = [
    ('RANGESTART_DISPLAY', 0, (4, 3, 96, 14), ('lcd',)),
    ('RANGELENGTH_DISPLAY', 0, (102, 3, 80, 14), ('lcd',)),
    ('RANGEEND_DISPLAY', 0, (184, 3, 80, 14), ('lcd',)),
    ('TIMEMENU_BUTTON', 0, (268, 3, 10, 14), ('label', 'v')),
    ('CLOSE_BUTTON', 0, (294, 3, 14, 14), ('button', 'x', RED)),
    ('POSITION_CONTROL', 0, (4, 19, 200, 11), ('slot',)),
    ('TIMEFORMAT_DISPLAY', 0, (208, 18, 100, 12), ('plain',)),
    ('REWIND_BUTTON', 0, (4, 31, 36, 29), ('button', '@rewind', AMBER)),
    ('FBWD_BUTTON', 0, (42, 31, 36, 29), ('button', '@fbwd', AMBER)),
    ('STOP_BUTTON', 0, (80, 31, 36, 29), ('button', '@stop', AMBER)),
    ('PLAY_BUTTON', 0, (118, 31, 42, 29), ('button', '@play', GREEN)),
    ('SMALLPLAY_BUTTON', 0, (149, 31, 11, 9), ('plain',)),
    ('FFWD_BUTTON', 0, (162, 31, 36, 29), ('button', '@ffwd', AMBER)),
    ('RECORD_BUTTON', 0, (200, 31, 36, 29), ('button', '@record', RED)),
    ('SMALLRECORD_BUTTON', 0, (225, 31, 11, 9), ('plain',)),
    ('SYNC_BUTTON', 0, (240, 31, 50, 10), ('button', 'SYNC', BLUE)),
    ('LOOP_BUTTON', 0, (240, 41, 50, 10), ('button', 'LOOP', GREEN)),
    ('PUNCH_BUTTON', 0, (240, 51, 50, 10), ('button', 'PUNCH', RED)),
    ('SCRUBSECTION_BUTTON', 0, (292, 31, 16, 29), ('button', '@right', AMBER)),
] + [
    ('MARKER_BUTTON', i, (4 + i * 19, 63, 17, 12), ('button', str(i + 1), AMBER)) for i in range(12)
] + [
    ('MARKERMENU_BUTTON', 0, (232, 63, 12, 12), ('button', 'M', AMBER)),
    ('PUNCHIN_BUTTON', 0, (246, 63, 22, 12), ('button', 'IN', RED)),
    ('PUNCHOUT_BUTTON', 0, (270, 63, 22, 12), ('button', 'OUT', RED)),
    ('MONITOR_BUTTON', 0, (294, 63, 14, 12), ('button', 'MO', GREEN)),
    ('TIMEUNITS_DISPLAY', 0, (4, 77, 300, 12), ('plain',)),
    ('SCRUBSECTION_WIDTH', 0, (SCRUB_LEFT, 3, SCRUB_WIDTH, 10), ('label', 'SCRUB')),
    ('SCRUB_CONTROL', 0, (313, 16, 63, 63), ('knob',)),
    ('SCRUBLEFT_BUTTON', 0, (311, 77, 12, 11), ('button', '@left', AMBER)),
    ('SCRUBRIGHT_BUTTON', 0, (367, 77, 12, 11), ('button', '@right', AMBER)),
]


def transport_picture(lit):
    W, H = TRANSPORT_SIZE
    base = {}
    for x in range(W):
        for y in range(H):
            v = 58 + 22 * (1 - y / (H - 1))
            edge = x == 0 or y == 0 or x == W - 1 or y == H - 1
            base[(x, y)] = (24, 24, 28) if edge else (clamp(v), clamp(v + 2), clamp(v + 8))
    for y in range(2, H - 2):  # the scrub section's rule
        base[(SCRUB_LEFT - 1, y)] = (30, 30, 34)
    for _, _, (x0, y0, w, h), look in TRANSPORT_CONTROLS:
        kind = look[0]
        if kind == 'lcd':
            for x in range(x0, x0 + w):
                for y in range(y0, y0 + h):
                    edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)
                    base[(x, y)] = (10, 10, 10) if edge else (22, 30, 24)
        elif kind == 'slot':
            for x in range(x0, x0 + w):
                for y in range(y0 + 3, y0 + h - 3):
                    base[(x, y)] = (18, 18, 22)
        elif kind == 'knob':
            cx, cy, r = x0 + 30, y0 + 31, 31
            for x in range(x0, x0 + w):
                for y in range(y0, y0 + h):
                    d = math.hypot(x - cx, y - cy)
                    if d <= r:
                        v = 150 - (x - x0 + y - y0) * 0.9
                        base[(x, y)] = (30, 30, 34) if d > r - 2 else (clamp(v), clamp(v), clamp(v + 8))
        elif kind in ('button', 'label'):
            on = lit and kind == 'button'
            colour = look[2] if kind == 'button' else (200, 200, 200)
            if kind == 'button':
                for x in range(x0, x0 + w):
                    for y in range(y0, y0 + h):
                        edge = x in (x0, x0 + w - 1) or y in (y0, y0 + h - 1)
                        shade = 60 + 50 * (1 - (y - y0) / max(1, h - 1))
                        if on:
                            shade += 20
                        base[(x, y)] = (20, 20, 22) if edge else (clamp(shade), clamp(shade), clamp(shade + 6))
            label = look[1]
            if label.startswith('@'):
                pixels = icon_pixels(label[1:], x0, y0, w, h)
            else:
                tw = text_width(label)
                pixels = text_pixels(label, x0 + (w - tw) // 2, y0 + (h - 7) // 2)
            ink = colour if on else ((30, 30, 30) if kind == 'button' else colour)
            for p in pixels:
                if p in base:
                    base[p] = ink
    return lambda x, y: base[(x, y)]


def transport_layout():
    W, H = TRANSPORT_SIZE
    lines = ['; The transport console of the default skin.', '[dialog]', 'bbox=0,0,+%d,+%d' % (W, H),
             'bitmap0=transport_off.bmp', 'bitmap1=transport_on.bmp', 'backgroundmode=single', 'caption=0',
             'globaldrag=1', 'textcolorRGBglobal=255,255,150', '']
    for name, column, (x, y, w, h), look in TRANSPORT_CONTROLS:
        lines += ['[%s]' % name, 'column=%d' % column, 'bbox=%d,%d,+%d,+%d' % (x, y, w, h)]
        if name == 'POSITION_CONTROL':
            lines.append('bitmap1=transport_handle.bmp')
        if name == 'TIMEFORMAT_DISPLAY' or name == 'TIMEUNITS_DISPLAY':
            lines.append('textsize=1')
        lines.append('')
    return '\n'.join(lines)


def write_transport_skin(folder):
    W, H = TRANSPORT_SIZE
    for lit, name in ((False, 'transport_off.bmp'), (True, 'transport_on.bmp')):
        look = transport_picture(lit)
        write_bmp(os.path.join(folder, name), W, H, look)
    write_bmp(os.path.join(folder, 'transport_handle.bmp'), 32, 9, lambda x, y: handle(210)(x, y, 32, 9))
    with open(os.path.join(folder, 'transport.ini'), 'w') as f:
        f.write(transport_layout())


# A second arrangement skin, "Skinned": the built-in geometry of the project
# windows with pictures for the track header column and the header buttons
# (part 0 released, part 1 pressed, side by side in one picture).
ARRANGEMENT_GEOMETRY = [
    # section, (x1, y1, x2, y2), look size (w, h), picture look or None
    ('TRACKINFO_BUTTON', (2, 2, 100, 16), (98, 14), (70, 80, 120)),
    ('TRACKTYPE_BUTTON', (102, 2, 118, 16), (16, 14), (90, 90, 100)),
    ('RECORDDEVICE_BUTTON', (120, 2, 138, 16), (18, 14), (90, 90, 100)),
    ('PLAYDEVICE_BUTTON', (140, 2, 158, 16), (18, 14), (90, 90, 100)),
    ('MUTE_BUTTON', (2, 18, 20, 32), (18, 14), (200, 60, 40)),
    ('SOLO_BUTTON', (22, 18, 40, 32), (18, 14), (230, 200, 40)),
    ('RECORD_BUTTON', (42, 18, 60, 32), (18, 14), (230, 40, 40)),
    ('LOCK_BUTTON', (62, 18, 80, 32), (18, 14), (80, 140, 230)),
    ('VOLUMECURVES_BUTTON', (82, 18, 100, 32), (18, 14), (60, 200, 90)),
    ('PANCURVES_BUTTON', (102, 18, 120, 32), (18, 14), (60, 200, 90)),
    ('VOLUME_FADER', (2, 36, 110, 46), (108, 10), None),
    ('PAN_FADER', (2, 36, 110, 46), (108, 10), None),
    ('VOLUME_FADERHANDLE', (0, 0, 8, 10), (8, 10), None),
    ('PAN_FADERHANDLE', (0, 0, 8, 10), (8, 10), None),
    ('VOLUME_FADERVALUE', (112, 34, 158, 48), (46, 14), None),
    ('PAN_FADERVALUE', (112, 34, 158, 48), (46, 14), None),
    ('PEAKMETER_SCALE', (2, 70, 158, 82), (156, 12), None),
    ('LOADSTATUS1_BUTTON', (2, 1, 10, 10), (8, 9), None),
    ('LOADSTATUS2_BUTTON', (11, 1, 19, 10), (8, 9), None),
    ('LOADSTATUS3_BUTTON', (20, 1, 28, 10), (8, 9), None),
    ('LOADSTATUS4_BUTTON', (29, 1, 37, 10), (8, 9), None),
    ('LOADZOOM1_BUTTON', (40, 1, 48, 10), (8, 9), None),
    ('LOADZOOM2_BUTTON', (49, 1, 57, 10), (8, 9), None),
    ('LOADZOOM3_BUTTON', (58, 1, 66, 10), (8, 9), None),
    ('LOADZOOM4_BUTTON', (67, 1, 75, 10), (8, 9), None),
    ('MULTICARD_BUTTON', (78, 1, 90, 10), (12, 9), None),
    ('MARKERS_BUTTON', (92, 1, 104, 10), (12, 9), None),
    ('GRID_BUTTON', (106, 1, 118, 10), (12, 9), None),
    ('LOCKMARKERS_BUTTON', (120, 1, 132, 10), (12, 9), None),
    ('GLOBALMUTE_BUTTON', (2, 11, 20, 19), (18, 8), None),
    ('GLOBALSOLO_BUTTON', (22, 11, 40, 19), (18, 8), None),
    ('GLOBALMIXFX_BUTTON', (42, 11, 60, 19), (18, 8), None),
    ('HIDE_BUSSES', (62, 11, 80, 19), (18, 8), None),
    ('VZOOMMENU_BUTTON', (-12, -60, 0, -48), (12, 12), None),
    ('VZOOMIN_BUTTON', (-12, -48, 0, -36), (12, 12), None),
    ('VZOOMOUT_BUTTON', (-12, -36, 0, -24), (12, 12), None),
    ('HZOOMMENU_BUTTON', (-48, -12, -36, 0), (12, 12), None),
    ('HZOOMIN_BUTTON', (-36, -12, -24, 0), (12, 12), None),
    ('HZOOMOUT_BUTTON', (-24, -12, -12, 0), (12, 12), None),
    ('BYPASS_LEFT', (0, -12, 12, 0), (12, 12), None),
    ('BYPASS_RIGHT', (12, -12, 24, 0), (12, 12), None),
]
HEADER_WIDTH = 160
# The tip boxes' body and title line, and the markers' looks.
TIP_BODY, TIP_LINE = (200, 230, 255), (255, 128, 0)
MARKER_BODY, MARKER_END = (240, 200, 90), (120, 90, 30)
# The time fields: a panel with the label at its left and a darker well
# for the value (the text rectangle), inside a black frame.
TIME_EDIT_BOX, TIME_EDIT_TEXT = (4, 2, 76, 18), (26, 3, 75, 17)
TIME_PANEL, TIME_WELL, TIME_FRAME = (44, 48, 64), (20, 24, 34), (8, 8, 10)
PUNCH_IN, PUNCH_OUT = (40, 200, 40), (200, 40, 40)

# The frame of each display in the "Skinned" skin: the corners, the marker
# bar (part 0 outside the range, 1 the selected range, 2 the last range)
# and both scroll bars (part 0 the track, 1 the thumb's middle, 2 and 3 its
# ends). Each look is one flat colour with a lighter top row, so that the
# end-to-end checks can count its pixels.
# section, bbox, [(w, h, colour) per part], extra keys
ARRANGEMENT_FRAME = [
    ('TOP_LEFTCORNER', (0, 0, HEADER_WIDTH, 20), [(HEADER_WIDTH, 20, (50, 50, 56)), (HEADER_WIDTH, 20, (42, 44, 60))], []),
    ('TOP_LEFTMARKERSTART', (0, 0, 4, 20), [(4, 20, (110, 110, 120))], []),
    ('TOP_MARKERTILE', (0, 0, 16, 20), [(16, 20, (150, 156, 170)), (16, 20, (200, 140, 140)), (16, 20, (140, 170, 200))], []),
    ('TOP_RIGHTCORNER', (0, 0, 6, 20), [(6, 20, (32, 32, 36))], []),
    ('BOTTOM_LEFTCORNER', (0, 0, HEADER_WIDTH, 12), [(HEADER_WIDTH, 12, (48, 48, 56)), (HEADER_WIDTH, 12, (52, 52, 62))], []),
    # The bottom bar under each display's scroll bar, and its right end.
    ('BOTTOM_TILE', (0, 0, 16, 12), [(16, 12, (58, 54, 46))], []),
    ('BOTTOM_RIGHTCORNER', (0, 0, 12, 12), [(12, 12, (26, 24, 20))], []),
    ('HSCROLLBAR', (0, 0, 8, 12), [(8, 12, (38, 38, 44)), (8, 12, (140, 140, 160)), (3, 12, (180, 180, 200)),
                                   (3, 12, (100, 100, 110))], ['textcolorRGB=235,235,235']),
    ('HSCROLL_RIGHTEND', (0, 0, 4, 12), [(4, 12, (20, 20, 24))], []),
    ('VSCROLLBAR', (0, 0, 12, 8), [(12, 8, (38, 38, 44)), (12, 8, (140, 140, 160)), (12, 3, (180, 180, 200)),
                                   (12, 3, (100, 100, 110))], []),
    ('VSCROLL_UPPEREND', (0, 0, 12, 4), [(12, 4, (20, 20, 24))], []),
    # The track meters: dark and lit (green, then yellow and red towards full
    # scale).
    ('PEAKMETER_UPPER', (2, 72, 158, 76), [(156, 4, (24, 40, 24)), (156, 4, 'lit')], []),
    ('PEAKMETER_LOWER', (2, 77, 158, 81), [(156, 4, (24, 40, 24)), (156, 4, 'lit')], []),
]


def meter_lit(x, w):
    return (60, 200, 60) if x < w * 0.7 else (230, 210, 40) if x < w * 0.9 else (230, 50, 40)


def frame_look(parts):
    # The parts side by side: (x, y) of the whole picture to its colour.
    def look(x, y):
        for w, h, colour in parts:
            if x < w:
                if colour == 'lit':
                    return meter_lit(x, w)
                return tuple(clamp(c + 40) for c in colour) if y == 0 and h > 4 else colour
            x -= w
        return (0, 0, 0)
    return look


def header_tile(lit):
    def look(x, y, w, h):
        base = 70 + 18 * math.sin(2 * math.pi * y / h) + (25 if lit else 0)
        if x == w - 1:
            return (20, 20, 24)
        if x == 0:
            return (150, 150, 160)
        return (clamp(base), clamp(base + 4), clamp(base + 14))
    return look


def header_end(top):
    def look(x, y, w, h):
        return (170, 170, 180) if top else (25, 25, 30)
    return look


def header_button(colour):
    def look(x, y, w, h):
        bw = w // 2
        pressed = x >= bw
        x %= bw
        if x == 0 or y == 0 or x == bw - 1 or y == h - 1:
            return (15, 15, 18)
        f = 0.55 + 0.35 * (1 - y / max(1, h - 1))
        if pressed:
            return tuple(clamp(c * f + 30) for c in colour)
        return (clamp(60 * f + 20), clamp(60 * f + 20), clamp(66 * f + 24))
    return look


def time_edit_look(x, y):
    w, h = TIME_EDIT_BOX[2] - TIME_EDIT_BOX[0], TIME_EDIT_BOX[3] - TIME_EDIT_BOX[1]
    if x == 0 or y == 0 or x == w - 1 or y == h - 1:
        return TIME_FRAME
    well = (TIME_EDIT_TEXT[0] - TIME_EDIT_BOX[0], TIME_EDIT_TEXT[1] - TIME_EDIT_BOX[1],
            TIME_EDIT_TEXT[2] - TIME_EDIT_BOX[0], TIME_EDIT_TEXT[3] - TIME_EDIT_BOX[1])
    if well[0] <= x < well[2] and well[1] <= y < well[3]:
        return TIME_WELL
    return TIME_PANEL


# A second mixer skin, "Slate": the default skin's places on a dark slate
# background with light texts. Its own darker button faces replace the
# default skin's of the same name (its folder is searched first) so that the
# light texts read on them; the pictures it lacks are the default skin's.
SLATE_TEXT = (225, 230, 240)
SLATE_FACES = [('vex_play.bmp', 73, 22), ('vex_trackinfo.bmp', 45, 14), ('vex_trackinfo_s.bmp', 45, 11),
               ('vex_smallbtn.bmp', 26, 11), ('vex_number.bmp', 16, 11), ('vex_button30.bmp', 30, 15)]


def slate_tile(x, y, w, h):
    v = 58 + 10 * math.sin(2 * math.pi * (2 * x + y) / w) + 6 * math.sin(2 * math.pi * 3 * y / h)
    return (clamp(v), clamp(v + 6), clamp(v + 14))


def write_slate_mixer_skin(folder):
    skin = os.path.join(folder, 'Slate')
    os.makedirs(skin, exist_ok=True)
    write_bmp(os.path.join(skin, 'slate_tile.bmp'), 95, 95, lambda x, y: slate_tile(x, y, 95, 95))
    for name, w, h in SLATE_FACES:
        write_bmp(os.path.join(skin, name), w, h, lambda x, y, w=w, h=h: panel(70, (15, 15, 20))(x, y, w, h))
    write_bmp(os.path.join(skin, 'vex_switch70.bmp'), 70, 17, lambda x, y: lamp((85, 85, 95))(x, y, 70, 17))
    with open(os.path.join(skin, 'mixer.ini'), 'w') as f:
        f.write(mixer_layout('; The "Slate" mixer skin.', 'slate_tile.bmp', SLATE_TEXT))


# The "Studio" mixer skin: no pictures of its own, the head, strips, master
# and tail each in vertical gradients by section, the value boxes filled.
STUDIO_COLOURS = [
    ('clr_auxbg1', (200, 210, 225)), ('clr_auxbg2', (160, 175, 200)),
    ('clr_equbg1', (205, 220, 205)), ('clr_equbg2', (165, 190, 165)),
    ('clr_volbg1', (215, 210, 200)), ('clr_volbg2', (175, 168, 155)),
    ('clr_rightbg1', (190, 190, 200)), ('clr_rightbg2', (140, 140, 155)),
    ('clr_value', (245, 245, 235)),
]


def write_studio_mixer_skin(folder):
    skin = os.path.join(folder, 'Studio')
    os.makedirs(skin, exist_ok=True)
    with open(os.path.join(skin, 'mixer.ini'), 'w') as f:
        f.write(mixer_layout('; The "Studio" mixer skin.', None, mode='gradient', colours=STUDIO_COLOURS))


# The "Walnut" mixer skin: a picture for each part of the mixer (head, a
# strip pair, master, tail) in wood of its own shade, drawn part by part.
WALNUT_PARTS = [('GROUP_HEAD', 'walnut_head.bmp', 40, (196, 160, 115)),
                ('GROUP_TRACKS', 'walnut_tracks.bmp', 120, (214, 180, 135)),
                ('GROUP_MASTER', 'walnut_master.bmp', 120, (176, 136, 92)),
                ('GROUP_TAIL', 'walnut_tail.bmp', 85, (188, 148, 104))]


def walnut(shade):
    def look(x, y, w, h):
        # Grain along the part, a darker edge on its left and right.
        grain = 6 * math.sin(2 * math.pi * (x + 3 * math.sin(y / 23.0)) / 17.0)
        edge = -30 if x == 0 or x == w - 1 else 0
        return tuple(clamp(v + grain + edge) for v in shade)
    return look


# The strip knobs that show their part's picture under their pointer (in a
# skin of background mode single or parts every fader and knob the layout
# places does): their bodies are in the strip pair's picture, at the places
# the layout gives them, each in the colour of its own picture (as the
# built-in strip names them) times the skin's tint.
STRIP_KNOB_PICTURES = {'AUX_KNOB': 'vex_fin5b.bmp', 'GAIN_FADER': 'vex_fin5b.bmp', 'DELAY_KNOB': 'vex_fin4b.bmp',
                       'DYN_KNOB': 'vex_fin3b.bmp', 'EQ_KNOB': 'vex_fin2b.bmp', 'PAN_KNOB': 'vex_fin1b.bmp'}
PART_KNOBS = [(box, KNOB_TINTS[STRIP_KNOB_PICTURES[name]]) for c in (0, 1) for name, _, box, _ in strip_controls(c)
              if name in STRIP_KNOB_PICTURES]


def with_knob_bodies(background, tint):
    def look(x, y, w, h):
        for (kx, ky, kw, kh), own in PART_KNOBS:
            if kx <= x < kx + kw and ky <= y < ky + kh and \
                    math.hypot(x - kx - (kw - 1) / 2, y - ky - (kh - 1) / 2) <= kw / 2 - 1:
                body = tinted_knob(tuple(a * b for a, b in zip(own, tint)))
                return body(x - kx, y - ky, kw, kh)
        return background(x, y, w, h)
    return look


def walnut_tracks(shade):
    return with_knob_bodies(walnut(shade), (1.0, 0.9, 0.7))


def write_walnut_mixer_skin(folder):
    skin = os.path.join(folder, 'Walnut')
    os.makedirs(skin, exist_ok=True)
    height = dict(MIXER_GEOMETRY)['mixer_height']
    lines = [mixer_layout('; The "Walnut" mixer skin.', None, mode='parts'), '']
    for section, picture, width, shade in WALNUT_PARTS:
        look = walnut_tracks(shade) if section == 'GROUP_TRACKS' else walnut(shade)
        write_bmp(os.path.join(skin, picture), width, height, lambda x, y, w=width, look=look: look(x, y, w, height))
        lines += ['[%s]' % section, 'bitmap0=%s' % picture, '']
    with open(os.path.join(skin, 'mixer.ini'), 'w') as f:
        f.write('\n'.join(lines))


# The "Zinc" mixer skin: one sheet of brushed zinc behind the whole mixer
# (background mode single), and the track part's pictures: slot 0 a strip
# pair's stretch of the sheet with the bodies of the knobs that show their
# part (they draw it, the window's sheet they do not), and the strip columns
# that hold no strip: slot 1 a pair with neither strip, slot 2 the pair whose
# even strip is the last one, its left half the sheet. The grain
# runs along the rows and repeats every 95 rows, so that the value boxes'
# 95-pixel tile, the sheet and the half-filled pair meet without seams.
ZINC_PAIRS = 16  # strip pairs side by side the sheet covers
ZINC_TEXT = (15, 20, 30)
ZINC_COLUMN_TOP = 5  # the columns' pictures are drawn 5 rows below the part's top


def zinc_sheet(x, y, w, h):
    v = 176 + 9 * math.sin(2 * math.pi * 5 * y / 95) + 5 * math.sin(2 * math.pi * 13 * y / 95 + 1)
    return (clamp(v - 6), clamp(v), clamp(v + 6))


def zinc_recess(x, y, w, h):
    # A dark sunk column: a shadow on its top and left, a light lip on its
    # right and bottom, faint grooves every 24 rows.
    if x < 2 or y < 2:
        return (40, 44, 52)
    if x >= w - 2 or y >= h - 2:
        return (210, 214, 220)
    v = 86 - (12 if y % 24 == 0 else 0)
    return (clamp(v - 4), clamp(v), clamp(v + 8))


# The even strip's controls reach this far into the pair (its gain knob in
# the middle column ends at 77): the half-filled pair's sheet.
ZINC_EVEN_WIDTH = max(x + w for name, _, (x, _, w, _), _ in strip_controls(0))


def zinc_column(half):
    def look(x, y, w, h):
        if half and x < ZINC_EVEN_WIDTH:
            return zinc_sheet(x, y + ZINC_COLUMN_TOP, w, h)
        if half:
            return zinc_recess(x - ZINC_EVEN_WIDTH, y, w - ZINC_EVEN_WIDTH, h)
        return zinc_recess(x, y, w, h)
    return look


def zinc_pictures():
    """The skin's table: (file, width, height, look), and the layout lines
    that name them."""
    g = dict(MIXER_GEOMETRY)
    width = g['head_width'] + ZINC_PAIRS * g['track_width'] + g['master_width'] + g['tail_width']
    column = (g['track_width'], g['track_height'] - ZINC_COLUMN_TOP)
    return [('zinc_sheet.bmp', width, g['mixer_height'], zinc_sheet, '[dialog]', 0),
            ('zinc_tile.bmp', 95, 95, zinc_sheet, '[dialog]', 1),
            ('zinc_tracks.bmp', g['track_width'], g['track_height'], with_knob_bodies(zinc_sheet, (0.9, 0.95, 1.0)),
             '[GROUP_TRACKS]', 0),
            ('zinc_empty.bmp', column[0], column[1], zinc_column(False), '[GROUP_TRACKS]', 1),
            ('zinc_half.bmp', column[0], column[1], zinc_column(True), '[GROUP_TRACKS]', 2)]


def write_zinc_mixer_skin(folder):
    skin = os.path.join(folder, 'Zinc')
    os.makedirs(skin, exist_ok=True)
    pictures = zinc_pictures()
    for name, w, h, look, _, _ in pictures:
        write_bmp(os.path.join(skin, name), w, h, lambda x, y, w=w, h=h, look=look: look(x, y, w, h))
    window = {slot: name for name, _, _, _, section, slot in pictures if section == '[dialog]'}
    lines = [mixer_layout('; The "Zinc" mixer skin.', window[0], ZINC_TEXT, mode='single', tile=window[1]), '',
             '[GROUP_TRACKS]']
    lines += ['bitmap%d=%s' % (slot, name) for name, _, _, _, section, slot in pictures if section == '[GROUP_TRACKS]']
    with open(os.path.join(skin, 'mixer.ini'), 'w') as f:
        f.write('\n'.join(lines + ['']))


def write_arrangement_skin(folder):
    skin = os.path.join(folder, 'Skinned')
    os.makedirs(skin, exist_ok=True)
    lines = ['; The "Skinned" arrangement skin.', '[dialog]', 'trackheight_minimized=20', 'trackheight_initial=80',
             'textcolorRGBglobal=235,235,235', 'tooltipcolor2=%d,%d,%d' % TIP_BODY, 'tooltipcolor3=%d,%d,%d' % TIP_LINE,
             '']
    write_bmp(os.path.join(skin, 'arr_tile.bmp'), HEADER_WIDTH * 2, 40,
              lambda x, y: header_tile(x >= HEADER_WIDTH)(x % HEADER_WIDTH, y, HEADER_WIDTH, 40))
    write_bmp(os.path.join(skin, 'arr_upper.bmp'), HEADER_WIDTH, 1, lambda x, y: header_end(True)(x, y, HEADER_WIDTH, 1))
    write_bmp(os.path.join(skin, 'arr_lower.bmp'), HEADER_WIDTH, 2, lambda x, y: header_end(False)(x, y, HEADER_WIDTH, 2))
    lines += ['[TRACKLEFT_TILE]', 'bbox=0,0,%d,40' % HEADER_WIDTH,
              'bitmap0=arr_tile.bmp,0,0,+%d,+40' % HEADER_WIDTH,
              'bitmap1=arr_tile.bmp,%d,0,+%d,+40' % (HEADER_WIDTH, HEADER_WIDTH), '',
              '[TRACKLEFT_UPPEREND]', 'bitmap0=arr_upper.bmp,0,0,+%d,+1' % HEADER_WIDTH, '',
              '[TRACKLEFT_LOWEREND]', 'bitmap0=arr_lower.bmp,0,0,+%d,+2' % HEADER_WIDTH, '']
    for name, (x1, y1, x2, y2), (w, h), colour in ARRANGEMENT_GEOMETRY:
        lines += ['[%s]' % name, 'bbox=%d,%d,%d,%d' % (x1, y1, x2, y2)]
        if colour is None:
            lines.append('bitmap0=,0,0,+%d,+%d' % (w, h))
        else:
            picture = 'arr_%s.bmp' % name.lower()
            write_bmp(os.path.join(skin, picture), 2 * w, h, lambda x, y, w=w, h=h, c=colour: header_button(c)(x, y, 2 * w, h))
            lines += ['bitmap0=%s,0,0,+%d,+%d' % (picture, w, h), 'bitmap1=%s,%d,0,+%d,+%d' % (picture, w, w, h)]
        lines.append('')
    for name, (x1, y1, x2, y2), parts, extra in ARRANGEMENT_FRAME:
        picture = 'arr_%s.bmp' % name.lower()
        width, height = sum(w for w, _, _ in parts), max(h for _, h, _ in parts)
        write_bmp(os.path.join(skin, picture), width, height, frame_look(parts))
        lines += ['[%s]' % name, 'bbox=%d,%d,%d,%d' % (x1, y1, x2, y2)]
        at = 0
        for i, (w, h, _) in enumerate(parts):
            lines.append('bitmap%d=%s,%d,0,+%d,+%d' % (i, picture, at, w, h))
            at += w
        lines += extra + ['']
    w, h = TIME_EDIT_BOX[2] - TIME_EDIT_BOX[0], TIME_EDIT_BOX[3] - TIME_EDIT_BOX[1]
    write_bmp(os.path.join(skin, 'arr_time_edit.bmp'), w, h, time_edit_look)
    lines += ['[TIME_EDIT]', 'bbox=%d,%d,%d,%d' % TIME_EDIT_BOX, 'bbox2=%d,%d,%d,%d' % TIME_EDIT_TEXT,
              'bitmap0=arr_time_edit.bmp,0,0,+%d,+%d' % (w, h), '']
    # The markers: a plain one stretched over its name (dark ends, a light
    # middle), the punch markers as flags on the transparent colour.
    write_bmp(os.path.join(skin, 'arr_marker.bmp'), 12, 13,
              lambda x, y: MARKER_END if x < 2 or x >= 10 else MARKER_BODY)
    lines += ['[MARKER_NORMAL]', 'bbox=0,7,12,20', 'bitmap0=arr_marker.bmp,0,0,+12,+13', '']
    for name, colour in (('MARKER_PUNCHIN', PUNCH_IN), ('MARKER_PUNCHOUT', PUNCH_OUT)):
        picture = 'arr_%s.bmp' % name.lower()
        write_bmp(os.path.join(skin, picture), 9, 13,
                  lambda x, y, c=colour: c if x == 0 or (y < 7 and x <= 7 - abs(y - 3)) else (255, 0, 255))
        lines += ['[%s]' % name, 'bbox=0,7,9,20', 'bitmap0=%s,0,0,+9,+13' % picture, '']
    with open(os.path.join(skin, 'vip.ini'), 'w') as f:
        f.write('\n'.join(lines))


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
    write_transport_skin(folder)
    write_arrangement_skin(folder)
    write_slate_mixer_skin(folder)
    write_studio_mixer_skin(folder)
    write_walnut_mixer_skin(folder)
    write_zinc_mixer_skin(folder)
    return 0


if __name__ == '__main__':
    sys.exit(main())
