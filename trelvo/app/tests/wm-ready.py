#!/usr/bin/env python3
"""Waits (10 s at most) until a window manager on $DISPLAY manages new windows.

A window manager names itself on the root window before it has finished
starting; a window mapped in between may be left unmapped for good. This
maps a small window of its own and waits until the manager has framed it
(its parent is no longer the root), then destroys it; a probe not framed
within a second is replaced by a new one. Exit status 0 once
that happened, 1 otherwise.
"""
import ctypes
import ctypes.util
import sys
import time

lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
lib.XOpenDisplay.restype = ctypes.c_void_p
lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
lib.XDefaultRootWindow.restype = ctypes.c_ulong
lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
lib.XCreateSimpleWindow.restype = ctypes.c_ulong
lib.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                    ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_ulong]
lib.XMapWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
lib.XDestroyWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
lib.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                           ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                           ctypes.POINTER(ctypes.c_uint)]
lib.XFree.argtypes = [ctypes.c_void_p]
lib.XCloseDisplay.argtypes = [ctypes.c_void_p]

display = None
for _ in range(50):  # a busy server refuses a connection now and then
    display = lib.XOpenDisplay(None)
    if display:
        break
    time.sleep(0.1)
if not display:
    sys.exit("wm-ready: cannot open the display")
root = lib.XDefaultRootWindow(display)


def parent_of(window):
    root_out, parent = ctypes.c_ulong(), ctypes.c_ulong()
    children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
    if not lib.XQueryTree(display, window, ctypes.byref(root_out), ctypes.byref(parent), ctypes.byref(children),
                          ctypes.byref(count)):
        return 0
    if children:
        lib.XFree(children)
    return parent.value


# A probe the manager missed (mapped while it was still starting) is
# replaced by a new one each second.
framed = False
deadline = time.time() + 10
while not framed and time.time() < deadline:
    probe = lib.XCreateSimpleWindow(display, root, 0, 0, 8, 8, 0, 0, 0)
    lib.XMapWindow(display, probe)
    lib.XSync(display, 0)
    retry = min(deadline, time.time() + 1)
    while time.time() < retry:
        if parent_of(probe) not in (0, root):
            framed = True
            break
        time.sleep(0.05)
    lib.XDestroyWindow(display, probe)
    lib.XSync(display, 0)
lib.XCloseDisplay(display)
sys.exit(0 if framed else 1)
