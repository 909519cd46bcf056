"""Where a saved WAV first and last differs from the original: prints the
first changed frame and the frame after the last one.

changed_range.py ORIGINAL SAVED WHAT [left]: WHAT names the operation in
the failure messages ("reversed"); with "left" only the left side may have
changed, and the range is where it did.
"""
import sys

import numpy as np
import soundfile as sf

original, saved, what = sys.argv[1:4]
left_only = sys.argv[4:] == ["left"]
a, b = (sf.read(n, dtype="int16")[0] for n in (original, saved))
if a.shape != b.shape:
    sys.exit("FAIL: the %s save has %s samples, the original %s" % (what, b.shape, a.shape))
if left_only:
    if (a[:, 1] != b[:, 1]).any():
        sys.exit("FAIL: the left-only %s save changed the right side" % what)
    changed = a[:, 0] != b[:, 0]
else:
    changed = (a != b).any(axis=1)
diff = np.flatnonzero(changed)
if not len(diff):
    sys.exit("FAIL: the saved WAV is the original: nothing was %s" % what)
print(diff[0], diff[-1] + 1)
