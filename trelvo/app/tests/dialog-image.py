#!/usr/bin/env python3
"""The end-to-end session's window checks (check, picture, where: see
common/xsession/xsession.py), under the name scripts call them by."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "common", "xsession"))
import xsession  # noqa: E402

if __name__ == "__main__":
    sys.exit(xsession.main())
