"""How far the enhancer's measured transfer is from its band model.

Arguments: input.f32 output.f32 taps1.f32 taps2.f32 band width (interleaved
stereo floats in and out; the two crossovers' taps). The model: the three
bands are the zero-phase responses Low = LP1, Mid = LP2 (1 - LP1) and
High = 1 - Low - Mid; a band of width w (direction pan) scales its mid
signal (L + R) by g (1 + d) and its side signal (L - R) by g (1 - d), with
d = (100 - w) / 100 and g = 1 - d / 3, and leaves the other bands alone.
Prints the largest deviation of the measured side and mid transfer (bins
averaged in groups of 64) from the model, then the largest change of either
transfer where the band's own response is below 1 %.
"""
import sys

import numpy as np

x = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64).reshape(-1, 2)
y = np.fromfile(sys.argv[2], dtype=np.float32).astype(np.float64).reshape(-1, 2)
h1 = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
h2 = np.fromfile(sys.argv[4], dtype=np.float32).astype(np.float64)
band, width = int(sys.argv[5]), float(sys.argv[6])
n = len(x)
w = 2 * np.pi * np.arange(n // 2 + 1) / n


def zero_phase(h):
    c = len(h) // 2
    return np.real(np.exp(-1j * np.outer(w, np.arange(len(h)) - c)) @ h)


low = zero_phase(h1)
mid = zero_phase(h2) * (1 - low)
resp = [low, mid, 1 - low - mid][band]
d = (100 - width) / 100
g = 1 - d / 3
worst, outside = 0.0, 0.0
for combine, gain in ((lambda s: s[:, 0] + s[:, 1], g * (1 + d)), (lambda s: s[:, 0] - s[:, 1], g * (1 - d))):
    X, Y = np.fft.rfft(combine(x)), np.fft.rfft(combine(y))
    groups = len(X) // 64
    cross = (Y * np.conj(X))[: groups * 64].reshape(groups, 64).sum(1)
    power = (np.abs(X) ** 2)[: groups * 64].reshape(groups, 64).sum(1)
    measured = cross / power
    expected = 1 + (gain - 1) * resp[: groups * 64].reshape(groups, 64).mean(1)
    worst = max(worst, np.max(np.abs(measured - expected)))
    quiet = np.abs(resp[: groups * 64].reshape(groups, 64)).max(1) < 0.01
    if quiet.any():
        outside = max(outside, np.max(np.abs(measured[quiet] - 1)))
print("%.6f %.6f" % (worst, outside))
