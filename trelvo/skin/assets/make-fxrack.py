#!/usr/bin/python3
"""Writes the FX rack's skin: its background and pressed pictures
(FXRack_bg.bmp, FXRack_dn.bmp) and their layout (Surface.ini) from one table
of sections and elements, so that pictures and layout cannot drift apart.
Every pixel is drawn here.

Usage: make-fxrack.py BITMAP_FOLDER

Each module's band lies once in the pictures, one below the other; the
rack cuts the bands out by their "border" and stacks them in its own order."""
import os
import struct
import sys

WIDTH = 372

# 3x5 glyphs for the labels, rows top to bottom, 3 bits a row.
GLYPHS = {
    'A': '010101111101101', 'B': '110101110101110', 'C': '011100100100011', 'D': '110101101101110',
    'E': '111100110100111', 'F': '111100110100100', 'G': '011100101101011', 'H': '101101111101101',
    'I': '111010010010111', 'K': '101101110101101', 'L': '100100100100111', 'M': '101111111101101',
    'N': '110101101101101', 'O': '010101101101010', 'P': '110101110100100', 'Q': '010101101110011',
    'R': '110101110101101', 'S': '011100010001110', 'T': '111010010010010', 'U': '101101101101111',
    'V': '101101101101010', 'W': '101101111111101', 'X': '101101010101101', 'Y': '101101010010010',
    'Z': '111001010100111', '/': '001001010100100', '0': '111101101101111', '1': '010110010010111',
    '2': '110001010100111', '3': '110001010001110', '4': '101101111001001', '5': '111100110001110',
    ' ': '000000000000000', '-': '000000111000000', '.': '000000000000010',
}

# Sections: name, band height, elements (name, kind, rectangle relative to
# the band, label). Kinds: button, fader, knob, text, display, meter, edit.
def eq_elements():
    e = [('powerswitch', 'button', (6, 22, 52, 36), 'POWER'), ('PresetBtn', 'button', (6, 40, 52, 54), 'PRESET'),
         ('ABBtn', 'button', (6, 58, 52, 72), 'A/B'), ('LinkBandsBtn', 'button', (6, 76, 52, 90), 'LINK'),
         ('ResetBtn', 'button', (6, 94, 52, 108), 'RESET'), ('PresetTxt', 'text', (60, 4, 250, 18), None)]
    for i in range(10):
        x = 62 + i * 19
        e.append(('EQBand%d' % (i + 1), 'fader', (x, 24, x + 14, 118), None))
    # The curve's ten points lie 30 pixels apart from x = 23.
    e.append(('TouchscreenRect', 'display', (46, 124, 366, 216), None))
    return e


SECTIONS = [
    ('equalizer', 'EQUALIZER', 222, eq_elements(), {'EQFader': '14,7'}),
    ('reverbecho', 'REVERB   ECHO', 110, [
        ('PowerBtn', 'button', (6, 22, 52, 36), 'POWER'),
        ('ReverbPresetBtn', 'button', (60, 22, 106, 36), 'TYPE'), ('ReverbABBtn', 'button', (60, 40, 106, 54), 'A/B'),
        ('ReverbResetBtn', 'button', (60, 58, 106, 72), 'RESET'), ('ReverbBypassBtn', 'button', (60, 76, 106, 90), 'BYPASS'),
        ('ReverbPresetTxt', 'text', (60, 4, 180, 18), None),
        ('ReverbRoomSizeKnb', 'knob', (112, 24, 140, 52), 'ROOM'), ('ReverbTimeKnb', 'knob', (146, 24, 174, 52), 'TIME'),
        ('ReverbMixKnb', 'knob', (112, 66, 140, 94), 'MIX'), ('ReverbColorKnb', 'knob', (146, 66, 174, 94), 'COLOR'),
        ('ReverbSensorArea', 'display', (180, 24, 230, 94), None),
        ('EchoPresetBtn', 'button', (238, 22, 284, 36), 'TYPE'), ('EchoABBtn', 'button', (238, 40, 284, 54), 'A/B'),
        ('EchoResetBtn', 'button', (238, 58, 284, 72), 'RESET'), ('EchoBypassBtn', 'button', (238, 76, 284, 90), 'BYPASS'),
        ('EchoPresetTxt', 'text', (238, 4, 366, 18), None),
        ('EchoMixKnb', 'knob', (290, 24, 318, 52), 'MIX'), ('EchoDelayKnb', 'knob', (324, 24, 352, 52), 'DELAY'),
        ('EchoFeedbackKnb', 'knob', (290, 66, 318, 94), 'FEEDB'),
        ('EchoSensorArea', 'display', (324, 62, 366, 98), None)], {}),
    ('compressor', 'COMPRESSOR', 104, [
        ('PowerBtn', 'button', (6, 22, 52, 36), 'POWER'), ('PresetBtn', 'button', (6, 40, 52, 54), 'PRESET'),
        ('ABBtn', 'button', (6, 58, 52, 72), 'A/B'), ('ResetBtn', 'button', (6, 76, 52, 90), 'RESET'),
        ('PresetTxt', 'text', (60, 4, 250, 18), None),
        ('TresholdKnb', 'knob', (60, 30, 90, 60), 'THRESH'), ('RatioKnb', 'knob', (96, 30, 126, 60), 'RATIO'),
        ('AttackKnb', 'knob', (132, 30, 162, 60), 'ATTACK'), ('ReleaseKnb', 'knob', (168, 30, 198, 60), 'RELEASE'),
        ('GainKnb', 'knob', (204, 30, 234, 60), 'GAIN'), ('SensorArea', 'display', (244, 22, 300, 98), None),
        ('PeakMeterLeft', 'meter', (306, 30, 366, 36), None), ('PeakMeterRight', 'meter', (306, 40, 366, 46), None),
        ('ReductionMeterLeft', 'meter', (306, 70, 366, 76), None),
        ('ReductionMeterRight', 'meter', (306, 80, 366, 86), None)], {}),
    ('stereofx', 'STEREO FX', 104, [
        ('PowerBtn', 'button', (6, 22, 52, 36), 'POWER'), ('PresetBtn', 'button', (6, 40, 52, 54), 'PRESET'),
        ('ResetBtn', 'button', (6, 58, 52, 72), 'RESET'), ('PresetTxt', 'text', (60, 4, 250, 18), None),
        ('VolLeftTxt', 'text', (60, 86, 90, 98), None), ('VolRightTxt', 'text', (94, 86, 124, 98), None),
        ('PeakLeftTxt', 'text', (306, 86, 336, 98), None), ('PeakRightTxt', 'text', (336, 86, 366, 98), None),
        ('volleftfader', 'fader', (68, 22, 82, 84), None), ('volrightfader', 'fader', (102, 22, 116, 84), None),
        ('EnhancerFader', 'hfader', (130, 74, 236, 88), None),
        ('EnhancerDisplay', 'display', (130, 22, 236, 70), None),
        ('StereoMeterDisplay', 'display', (244, 22, 300, 98), None),
        ('PeakMeterLeft', 'vmeter', (310, 22, 322, 84), None), ('PeakMeterRight', 'vmeter', (342, 22, 354, 84), None)],
     {'volfaderthumb': '14,7', 'EnhancerFaderThumb': '7,14'}),
    ('dehisser', 'DEHISSER', 78, [
        ('PowerBtn', 'button', (6, 22, 52, 36), 'POWER'), ('PresetBtn', 'button', (6, 40, 52, 54), 'PRESET'),
        ('ResetBtn', 'button', (6, 58, 52, 72), 'RESET'), ('RemovedHissBtn', 'button', (60, 58, 126, 72), 'HISS ONLY'),
        ('PresetTxt', 'text', (60, 4, 250, 18), None),
        ('NoiseLevelTxt', 'text', (140, 62, 176, 74), None), ('NoiseReductionTxt', 'text', (186, 62, 222, 74), None),
        ('NoiseLevelKnb', 'knob', (144, 26, 172, 54), 'LEVEL'),
        ('NoiseReductionKnb', 'knob', (190, 26, 218, 54), 'REDUCT')], {}),
    ('denoiser', 'DENOISER', 104, [
        ('DrabbTxt', 'text', (0, 0, 1, 1), None),
        ('PowerBtn', 'button', (6, 22, 52, 36), 'POWER'), ('LowCutFilterBtn', 'button', (60, 22, 106, 36), 'LOW CUT'),
        ('ReducedNoiseBtn', 'button', (60, 40, 106, 54), 'NOISE'), ('PickSampleBtn', 'button', (112, 22, 158, 36), 'PICK'),
        ('PlaySampleBtn', 'button', (112, 40, 158, 54), 'PLAY'), ('AutoLengthSampleBtn', 'button', (112, 58, 158, 72), 'AUTO'),
        ('SaveSampleBtn', 'button', (112, 76, 158, 90), 'SAVE'), ('PresetBtn', 'button', (6, 40, 52, 54), 'PRESET'),
        ('PresetPlaySampleBtn', 'button', (6, 58, 52, 72), 'PLAY'), ('ResetBtn', 'button', (6, 76, 52, 90), 'RESET'),
        ('PresetTxt', 'text', (60, 4, 250, 18), None),
        ('NoiseLevelTxt', 'text', (164, 62, 200, 74), None), ('NoiseReductionTxt', 'text', (206, 62, 242, 74), None),
        ('LengthSampleEdt', 'edit', (60, 76, 106, 90), None),
        ('NoiseLevelKnb', 'knob', (168, 26, 196, 54), 'LEVEL'),
        ('NoiseReductionKnb', 'knob', (210, 26, 238, 54), 'REDUCT'),
        ('SpectrumDisplay', 'display', (250, 22, 366, 98), None)], {'LengthSampleEdtHeight': '11'}),
    ('audiofxrack', 'FX RACK', 40, [
        ('CloseBtn', 'button', (150, 14, 196, 30), 'CLOSE'), ('OKBtn', 'button', (200, 14, 246, 30), 'OK'),
        ('PlayBtn', 'button', (262, 14, 298, 30), 'PLAY'), ('StopBtn', 'button', (302, 14, 338, 30), 'STOP'),
        ('TransportControlBtn', 'button', (342, 14, 366, 30), 'T')], {}),
]


class Canvas:
    def __init__(self, w, h, colour):
        self.w, self.h = w, h
        self.px = [list(colour) * w for _ in range(h)]

    def fill(self, l, t, r, b, c):
        for y in range(max(0, t), min(self.h, b)):
            row = self.px[y]
            for x in range(max(0, l), min(self.w, r)):
                row[3 * x:3 * x + 3] = c

    def frame(self, l, t, r, b, light, dark):
        self.fill(l, t, r, t + 1, light)
        self.fill(l, t, l + 1, b, light)
        self.fill(l, b - 1, r, b, dark)
        self.fill(r - 1, t, r, b, dark)

    def text(self, x, y, s, c):
        for ch in s.upper():
            g = GLYPHS.get(ch, GLYPHS[' '])
            for gy in range(5):
                for gx in range(3):
                    if g[gy * 3 + gx] == '1':
                        self.fill(x + gx, y + gy, x + gx + 1, y + gy + 1, c)
            x += 4

    def write(self, path):
        stride = (self.w * 3 + 3) // 4 * 4
        rows = bytearray()
        for y in range(self.h - 1, -1, -1):
            row = self.px[y]
            for x in range(self.w):
                r, g, b = row[3 * x:3 * x + 3]
                rows += bytes((b, g, r))
            rows += bytes(stride - self.w * 3)
        header = struct.pack('<IiiHHIIiiII', 40, self.w, self.h, 1, 24, 0, len(rows), 2835, 2835, 0, 0)
        with open(path, 'wb') as f:
            f.write(b'BM' + struct.pack('<IHHI', 14 + 40 + len(rows), 0, 0, 14 + 40))
            f.write(header)
            f.write(rows)


def thumb_size(extra, element):
    key = {'volleftfader': 'volfaderthumb', 'volrightfader': 'volfaderthumb',
           'EnhancerFader': 'EnhancerFaderThumb'}.get(element, 'EQFader')
    w, h = extra.get(key, '14,7').split(',')
    return int(w), int(h)


def draw(canvas, pressed):
    top = 0
    layout = []
    panel, light, dark = (58, 64, 78), (120, 128, 150), (20, 22, 28)
    for name, title, height, elements, extra in SECTIONS:
        canvas.fill(0, top, WIDTH, top + height, panel)
        canvas.frame(0, top, WIDTH, top + height, light, dark)
        canvas.text(6, top + 6, title, (255, 232, 23))
        keys = [('border', '0,%d,%d,%d' % (top, WIDTH, top + height))]
        for el, kind, (l, t, r, b), label in elements:
            l2, t2, r2, b2 = l, t + top, r, b + top
            keys.append((el, '%d,%d,%d,%d' % (l2, t2, r2, b2)))
            if kind == 'button':
                face = (230, 200, 40) if pressed else (92, 100, 120)
                canvas.fill(l2, t2, r2, b2, face)
                canvas.frame(l2, t2, r2, b2, dark if pressed else light, light if pressed else dark)
                if label:
                    canvas.text(l2 + (r2 - l2 - 4 * len(label)) // 2 + 1, t2 + (b2 - t2 - 5) // 2, label,
                                (20, 20, 20) if pressed else (235, 235, 235))
            elif kind in ('fader', 'hfader'):
                canvas.fill(l2, t2, r2, b2, (40, 44, 54))
                if kind == 'fader':
                    canvas.fill((l2 + r2) // 2 - 1, t2 + 2, (l2 + r2) // 2 + 1, b2 - 2, (10, 10, 12))
                else:
                    canvas.fill(l2 + 2, (t2 + b2) // 2 - 1, r2 - 2, (t2 + b2) // 2 + 1, (10, 10, 12))
                if pressed:
                    # The thumbs the fader cuts from the pressed picture at its
                    # top left corner: normal, at the centre and blinking,
                    # one after the other along its travel.
                    tw, th = thumb_size(extra, el)
                    for i, face in enumerate(((200, 204, 214), (255, 232, 23), (255, 120, 40))):
                        x, y = (l2 + i * tw, t2) if kind == 'hfader' else (l2, t2 + i * th)
                        canvas.fill(x, y, x + tw, y + th, face)
                        canvas.frame(x, y, x + tw, y + th, (250, 250, 250), (60, 60, 70))
                        if kind == 'hfader':
                            canvas.fill(x + tw // 2, y + 1, x + tw // 2 + 1, y + th - 1, (20, 20, 20))
                        else:
                            canvas.fill(x + 1, y + th // 2, x + tw - 1, y + th // 2 + 1, (20, 20, 20))
            elif kind == 'knob':
                cx, cy, rad = (l2 + r2) / 2, (t2 + b2) / 2, (r2 - l2) / 2 - 1
                for y in range(t2, b2):
                    for x in range(l2, r2):
                        d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5
                        if d <= rad:
                            v = int(150 - d * 3)
                            canvas.fill(x, y, x + 1, y + 1, (v, v, v + 10))
                if label:
                    canvas.text(l2 + (r2 - l2 - 4 * len(label)) // 2 + 1, b2 + 2, label, (200, 200, 210))
            elif kind in ('display', 'edit', 'text'):
                if el != 'DrabbTxt':
                    face = (10, 12, 16) if kind != 'edit' else (10, 89, 138)
                    if kind == 'display' and pressed:
                        face = (24, 70, 130)  # an XY area blends towards this by its values
                    canvas.fill(l2, t2, r2, b2, face)
                    canvas.frame(l2, t2, r2, b2, dark, light)
            elif kind in ('meter', 'vmeter'):
                canvas.fill(l2, t2, r2, b2, (40, 230, 40) if pressed else (16, 40, 16))
            if label and kind in ('fader', 'hfader'):
                canvas.text(r2 + 4, t2 + 4, label, (200, 200, 210))
        for k, v in extra.items():
            keys.append((k, v))
        if name == 'audiofxrack':
            # The window's outline: its top corners cut off. The bottom lies
            # far below, as the rack is as tall as the modules it shows.
            outline = [(6, 0), (WIDTH - 6, 0), (WIDTH, 6), (WIDTH, 4096), (0, 4096), (0, 6)]
            keys.append(('NumPoints', str(len(outline))))
            keys += [('Point_%d' % i, '%d,%d' % p) for i, p in enumerate(outline)]
        layout.append((name, keys))
        top += height
    return layout


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    height = sum(s[2] for s in SECTIONS)
    layout = None
    for pressed, file in ((False, 'FXRack_bg.bmp'), (True, 'FXRack_dn.bmp')):
        c = Canvas(WIDTH, height, (0, 0, 0))
        layout = draw(c, pressed)
        c.write(os.path.join(folder, file))
    with open(os.path.join(folder, 'Surface.ini'), 'w') as f:
        for name, keys in layout:
            f.write('[%s]\n' % name)
            for k, v in keys:
                f.write('%s=%s\n' % (k, v))
            f.write('\n')


if __name__ == '__main__':
    main()
