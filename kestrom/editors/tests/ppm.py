"""A binary PPM screenshot read once: the end-to-end session's Picture,
under the name scripts import it by (w, h, at(x, y), pixels())."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "xsession"))
from xsession import Picture as Ppm  # noqa: E402,F401
