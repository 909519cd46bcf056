#!/usr/bin/env python3
"""Waits (10 s at most) until a window manager on $DISPLAY frames new
windows: the end-to-end session's wm-ready, under the name scripts call."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "xsession"))
import xsession  # noqa: E402

if __name__ == "__main__":
    sys.exit(xsession.wm_ready())
