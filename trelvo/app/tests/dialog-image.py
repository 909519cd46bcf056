#!/usr/bin/env python3
"""Reads a window back from the X server and compares it with what the program drew.

The programs run with HOST_DISPLAY_DUMP naming a folder: after each
presentation the display writes the window's picture there ("<id>.ppm") and
the controls of its dialogs ("<id>.txt", lines "control <id> <class> <style>
<left> <top> <right> <bottom> <text>"), both with the same "seq" number.

  dialog-image.py check WINDOW FOLDER   waits (10 s at most) until the X
      server's image of WINDOW (XGetImage, through libX11 itself) equals the
      dump, then checks that every control that shows something holds more
      than one colour; exit status 0 when both hold.
  dialog-image.py picture WINDOW FOLDER   the same for a window the program
      draws itself, without controls: the image must equal the dump and
      hold more than one colour.
  dialog-image.py where WINDOW FOLDER ID   prints the middle of control ID
      in window coordinates ("x y"), for xdotool's mousemove --window.

WINDOW is an X window id (decimal or 0x hex) on $DISPLAY.
"""
import ctypes
import ctypes.util
import os
import sys
import time

SS_TYPEMASK, SS_ICON, SS_BITMAP = 0x1F, 0x03, 0x0E


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x_failed = [False]


@ERROR_HANDLER
def on_x_error(_display, _event):
    x_failed[0] = True
    return 0


def open_x():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XGetImage.restype = ctypes.POINTER(XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    lib.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XFree.argtypes = [ctypes.c_void_p]
    display = lib.XOpenDisplay(None)
    if not display:
        sys.exit("dialog-image: cannot open the display")
    lib.XSetErrorHandler(on_x_error)
    return lib, display


def x_image(lib, display, window):
    """The window's pixels as RGB bytes, with its size; None when it is gone."""
    root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint(), ctypes.c_uint()
    x_failed[0] = False
    ok = lib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x), ctypes.byref(y), ctypes.byref(w),
                          ctypes.byref(h), ctypes.byref(border), ctypes.byref(depth))
    lib.XSync(display, 0)
    if not ok or x_failed[0]:
        return None
    image = lib.XGetImage(display, window, 0, 0, w.value, h.value, 0xFFFFFFFF, 2)  # ZPixmap
    lib.XSync(display, 0)
    if not image or x_failed[0]:
        return None
    img = image.contents
    if img.bits_per_pixel != 32 or img.red_mask != 0xFF0000 or img.blue_mask != 0xFF:
        sys.exit("dialog-image: the server's visual is not 24-bit RGB")
    stride = img.bytes_per_line
    raw = ctypes.string_at(img.data, stride * img.height)
    rgb = bytearray(img.width * img.height * 3)
    for row in range(img.height):
        line = raw[row * stride:row * stride + img.width * 4]
        at = row * img.width * 3
        rgb[at:at + img.width * 3:3] = line[2::4]
        rgb[at + 1:at + img.width * 3:3] = line[1::4]
        rgb[at + 2:at + img.width * 3:3] = line[0::4]
    size = (img.width, img.height)
    lib.XFree(img.data)
    lib.XFree(image)
    return size[0], size[1], bytes(rgb)


def read_dump(folder, window):
    """(seq, width, height, rgb, controls) of the dump, or None while it is incomplete."""
    try:
        with open(os.path.join(folder, "%d.ppm" % window), "rb") as f:
            data = f.read()
        with open(os.path.join(folder, "%d.txt" % window), encoding="latin-1") as f:
            lines = f.read().splitlines()
    except OSError:
        return None
    fields = data.split(b"\n", 4)
    if len(fields) < 5 or fields[0] != b"P6" or not fields[1].startswith(b"# seq "):
        return None
    seq = int(fields[1][6:])
    width, height = (int(v) for v in fields[2].split())
    pixels = fields[4]
    if not lines or lines[0] != "seq %d" % seq or len(pixels) != width * height * 3:
        return None
    controls = []
    for line in lines[1:]:
        parts = line.split(" ", 8)
        if len(parts) < 8 or parts[0] != "control":
            continue
        controls.append({"id": int(parts[1]), "class": parts[2], "style": int(parts[3], 16),
                         "rect": tuple(int(v) for v in parts[4:8]), "text": parts[8] if len(parts) > 8 else ""})
    return seq, width, height, pixels, controls


def shows_something(control):
    """False for a control that draws nothing on purpose: a label without text."""
    if control["class"].lower() == "static":
        kind = control["style"] & SS_TYPEMASK
        return kind in (SS_ICON, SS_BITMAP) or bool(control["text"].strip())
    return True


def colours(pixels, width, height, rect):
    left, top, right, bottom = max(rect[0], 0), max(rect[1], 0), min(rect[2], width), min(rect[3], height)
    seen = set()
    for y in range(top, bottom):
        row = pixels[(y * width + left) * 3:(y * width + right) * 3]
        for i in range(0, len(row), 3):
            seen.add(row[i:i + 3])
            if len(seen) > 1:
                return seen
    return seen


def check(window, folder, need_controls=True):
    lib, display = open_x()
    deadline = time.time() + 10
    last = "no dump of the window"
    while time.time() < deadline:
        dump = read_dump(folder, window)
        shot = x_image(lib, display, window) if dump else None
        if dump and not shot:
            last = "the X server gives no image of the window (not viewable, or beyond the screen)"
        again = read_dump(folder, window) if shot else None
        if dump and shot and again and again[0] == dump[0]:
            seq, width, height, pixels, controls = dump
            if shot[:2] != (width, height):
                last = "the X window is %dx%d, the program drew %dx%d" % (shot[0], shot[1], width, height)
            elif shot[2] != pixels:
                diff = sum(1 for i in range(0, len(pixels), 3) if pixels[i:i + 3] != shot[2][i:i + 3])
                last = "%d of %d pixels on the X server differ from what the program drew" % (diff, width * height)
            else:
                blank = [c for c in controls if shows_something(c) and len(colours(pixels, width, height, c["rect"])) < 2]
                if not need_controls:
                    if len(colours(pixels, width, height, (0, 0, width, height))) > 1:
                        print("window %d: %dx%d as drawn" % (window, width, height))
                        return 0
                    last = "the window is drawn in one colour"
                elif not controls:
                    last = "the window has no controls"
                elif blank:
                    last = "controls drawn in one colour: " + ", ".join(
                        "%s %d %r at %s" % (c["class"], c["id"], c["text"], c["rect"]) for c in blank)
                else:
                    print("window %d: %dx%d as drawn, %d controls drawn" % (window, width, height, len(controls)))
                    return 0
        time.sleep(0.2)
    print("FAIL: window %d: %s" % (window, last))
    return 1


def where(window, folder, control_id):
    for _ in range(50):
        dump = read_dump(folder, window)
        if dump:
            for c in dump[4]:
                if c["id"] == control_id:
                    left, top, right, bottom = c["rect"]
                    print("%d %d" % ((left + right) // 2, (top + bottom) // 2))
                    return 0
        time.sleep(0.1)
    print("FAIL: window %d has no control %d" % (window, control_id), file=sys.stderr)
    return 1


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "check":
        return check(int(sys.argv[2], 0), sys.argv[3])
    if len(sys.argv) >= 4 and sys.argv[1] == "picture":
        return check(int(sys.argv[2], 0), sys.argv[3], need_controls=False)
    if len(sys.argv) >= 5 and sys.argv[1] == "where":
        return where(int(sys.argv[2], 0), sys.argv[3], int(sys.argv[4], 0))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
