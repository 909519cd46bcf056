"""A window's picture as the program presented it (the display's dump,
binary PPM): the end-to-end session's Picture, under the name scripts
import it by.

    from shown_picture import Picture
    p = Picture(path); p.at(x, y); p.count(colour, x0, y0, x1, y1)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "xsession"))
from xsession import Picture  # noqa: E402,F401
