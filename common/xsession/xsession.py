#!/usr/bin/env python3
"""What the end-to-end tests ask of the X server, through libX11 itself.

  xsession.py settle WINDOW [SECONDS]   asks the program that shows WINDOW
      to say when it has handled the input the server sent it so far (a
      "HOST_SETTLE" client message; the program's display answers with the
      window's "HOST_SETTLED" property once its window threads have drained
      their input and what they drew is on the server). Exit status 0 once
      it answered, 3 when the window is gone, 1 after SECONDS (10).
  xsession.py wm-ready   waits (10 s at most) until a window manager frames
      new windows: a manager names itself on the root window before it has
      finished starting, and a window mapped in between may stay unmapped.
  xsession.py check WINDOW FOLDER   waits (10 s at most) until the X
      server's image of WINDOW equals what the program drew (the display's
      dump in FOLDER, HOST_DISPLAY_DUMP), then checks that every control
      that shows something holds more than one colour.
  xsession.py picture WINDOW FOLDER   the same for a window the program
      draws itself, without controls: the image must equal the dump and
      hold more than one colour.
  xsession.py where WINDOW FOLDER ID   prints the middle of control ID in
      window coordinates ("x y"), for xdotool's mousemove --window.

WINDOW is an X window id (decimal or 0x hex) on $DISPLAY. Scripts also
import Picture from here (sys.path gets this folder): a binary PPM, as the
display's dump or `import -depth 8` (or 16) writes it.
"""
import ctypes
import ctypes.util
import os
import sys
import time

SS_TYPEMASK, SS_ICON, SS_BITMAP = 0x1F, 0x03, 0x0E
CLIENT_MESSAGE, PROPERTY_NOTIFY = 33, 28
XA_CARDINAL = 6


class Picture:
    """A binary PPM read once: w, h, at(x, y) -> (r, g, b) in 8 bits,
    pixels() and count(colour, x0, y0, x1, y1)."""

    def __init__(self, path):
        data = open(path, "rb").read()
        # Magic, width, height, maximum (comment lines may come between).
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            if data[at:at + 1] == b"#":
                at = data.index(b"\n", at) + 1
                continue
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        self.w, self.h, maximum = int(fields[1]), int(fields[2]), int(fields[3])
        self.px = data[at + 1:]
        # Two bytes a sample above 255, the high byte first.
        self.step = 6 if maximum > 255 else 3

    def at(self, x, y):
        i = self.step * (y * self.w + x)
        p = self.px
        return (p[i], p[i + 2], p[i + 4]) if self.step == 6 else (p[i], p[i + 1], p[i + 2])

    def pixels(self):
        p, s = self.px, self.step
        o = 2 if s == 6 else 1
        for i in range(0, self.w * self.h * s, s):
            yield p[i], p[i + o], p[i + 2 * o]

    def count(self, colour, x0, y0, x1, y1):
        """How many pixels of the rectangle (cut to the picture) have the colour."""
        return sum(1 for y in range(max(y0, 0), min(y1, self.h)) for x in range(max(x0, 0), min(x1, self.w))
                   if self.at(x, y) == colour)


class XImage(ctypes.Structure):
    _fields_ = [
        ("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int), ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int), ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
        ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong),
    ]


class XClientMessageEvent(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int), ("l", ctypes.c_long * 5),
    ]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xclient", XClientMessageEvent), ("pad", ctypes.c_long * 24)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
x_failed = [False]


@ERROR_HANDLER
def on_x_error(_display, _event):
    x_failed[0] = True
    return 0


def open_x():
    """libX11 and a connection to $DISPLAY (a busy server that refuses a
    connection is asked again for 5 s)."""
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XGetImage.restype = ctypes.POINTER(XImage)
    lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    lib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_void_p] * 7
    lib.XSetErrorHandler.argtypes = [ERROR_HANDLER]
    lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    lib.XFree.argtypes = [ctypes.c_void_p]
    lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.POINTER(XEvent)]
    lib.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                       ctypes.c_long, ctypes.c_int, ctypes.c_ulong,
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
                                       ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
                                       ctypes.POINTER(ctypes.c_void_p)]
    lib.XCreateSimpleWindow.restype = ctypes.c_ulong
    lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                        ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
    lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    display = None
    deadline = time.time() + 5
    while not display and time.time() < deadline:
        display = lib.XOpenDisplay(None)
        if not display:
            time.sleep(0.05)
    if not display:
        sys.exit("xsession: cannot open the display")
    lib.XSetErrorHandler(on_x_error)
    return lib, display


def property_long(lib, display, window, atom):
    """The first 32-bit item of a window's property; None when it has none,
    False when the window is gone."""
    x_failed[0] = False
    actual, fmt = ctypes.c_ulong(), ctypes.c_int()
    items, after, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
    status = lib.XGetWindowProperty(display, window, atom, 0, 1, 0, XA_CARDINAL, ctypes.byref(actual),
                                    ctypes.byref(fmt), ctypes.byref(items), ctypes.byref(after), ctypes.byref(data))
    lib.XSync(display, 0)
    if status != 0 or x_failed[0]:
        return False
    value = None
    if data.value:
        if items.value >= 1 and fmt.value == 32:
            value = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        lib.XFree(data)
    return value


def settle(window, seconds=10.0):
    lib, display = open_x()
    settle_atom = lib.XInternAtom(display, b"HOST_SETTLE", 0)
    settled_atom = lib.XInternAtom(display, b"HOST_SETTLED", 0)
    # A number of this request alone.
    token = (os.getpid() * 7919 + int(time.time() * 1000)) & 0x3FFFFFFF
    event = XEvent()
    event.xclient.type = CLIENT_MESSAGE
    event.xclient.window = window
    event.xclient.message_type = settle_atom
    event.xclient.format = 32
    event.xclient.l[0] = token
    x_failed[0] = False
    lib.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    lib.XSync(display, 0)
    if x_failed[0]:
        return 3
    deadline = time.time() + seconds
    while True:
        value = property_long(lib, display, window, settled_atom)
        if value is False:
            return 3
        if value == token:
            lib.XCloseDisplay(display)
            return 0
        if time.time() >= deadline:
            print("settle: window %d did not handle its input within %g s" % (window, seconds), file=sys.stderr)
            return 1
        time.sleep(0.01)


def parent_of(lib, display, window):
    root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not lib.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return 0
    if children:
        lib.XFree(children)
    return parent.value


def wm_ready():
    """0 once a probe window of our own was framed (within 10 s), else 1; a
    probe the manager missed is replaced by a new one each second."""
    lib, display = open_x()
    root = lib.XDefaultRootWindow(display)
    framed = False
    deadline = time.time() + 10
    while not framed and time.time() < deadline:
        probe = lib.XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0)
        lib.XMapWindow(display, probe)
        lib.XSync(display, 0)
        retry = min(deadline, time.time() + 1)
        while time.time() < retry:
            if parent_of(lib, display, probe) not in (0, root):
                framed = True
                break
            time.sleep(0.05)
        lib.XDestroyWindow(display, probe)
        lib.XSync(display, 0)
    lib.XCloseDisplay(display)
    return 0 if framed else 1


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
        sys.exit("xsession: the server's visual is not 24-bit RGB")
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
    deadline = time.time() + 5
    while True:
        dump = read_dump(folder, window)
        if dump:
            for c in dump[4]:
                if c["id"] == control_id:
                    left, top, right, bottom = c["rect"]
                    print("%d %d" % ((left + right) // 2, (top + bottom) // 2))
                    return 0
        if time.time() >= deadline:
            break
        time.sleep(0.1)
    print("FAIL: window %d has no control %d" % (window, control_id), file=sys.stderr)
    return 1


def main():
    args = sys.argv[1:]
    if len(args) >= 2 and args[0] == "settle":
        return settle(int(args[1], 0), float(args[2]) if len(args) > 2 else 10.0)
    if args[:1] == ["wm-ready"]:
        return wm_ready()
    if len(args) >= 3 and args[0] == "check":
        return check(int(args[1], 0), args[2])
    if len(args) >= 3 and args[0] == "picture":
        return check(int(args[1], 0), args[2], need_controls=False)
    if len(args) >= 4 and args[0] == "where":
        return where(int(args[1], 0), args[2], int(args[3], 0))
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main())
