#!/usr/bin/env python3
"""Checks FIR taps by numpy's evaluation of their frequency response.

fir_response.py TAPS KIND LOW HIGH
  window      low-pass, windowed sinc of cutoff (LOW + HIGH) / 2 (fractions of the rate):
              sum 0.9999, symmetric for an odd count, -6 dB at the cutoff, side lobes below -40 dB.
  equiripple  low-pass, pass band 0..LOW (weight 2), stop band HIGH..0.5 (weight 1):
              symmetric, the weighted error level (equal ripple) in both bands.
  hilbert     antisymmetric taps of gain 1 over LOW..HIGH, equal ripple there.
"""
import sys
import numpy as np

with open(sys.argv[1]) as f:
    taps = np.array([float(line) for line in f if line.strip()])
kind, low, high = sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
n = len(taps)
points = 1 << 15
response = np.abs(np.fft.rfft(taps, points))
freq = np.arange(len(response)) / points


def fail(text):
    sys.exit("FAIL (%s, %d taps): %s" % (kind, n, text))


def band(lo, hi):
    return response[(freq >= lo) & (freq <= hi)]


def ripples(err):
    """The error's local extremes (magnitudes), the band's edges included."""
    inner = [abs(err[i]) for i in range(1, len(err) - 1)
             if (err[i] >= err[i - 1] and err[i] >= err[i + 1]) or (err[i] <= err[i - 1] and err[i] <= err[i + 1])]
    return np.array(inner + [abs(err[0]), abs(err[-1])])


# The windowed sinc is centred on tap n div 2, so only an odd count is symmetric.
if kind == "equiripple" or (kind == "window" and n % 2 == 1):
    if not np.allclose(taps, taps[::-1], rtol=0, atol=1e-7):
        fail("not symmetric")
if kind == "window":
    if abs(taps.sum() - 0.9999) > 1e-5:
        fail("the taps sum to %.7f" % taps.sum())
    cutoff = (low + high) / 2
    at = np.interp(cutoff, freq, response)
    if not 0.35 < at < 0.65:
        fail("gain %.3f at the cutoff %.4f" % (at, cutoff))
    if abs(band(0, low / 4).min() - 0.9999) > 0.02:
        fail("the pass band is at %.4f" % band(0, low / 4).min())
    # A Hamming-like window: beyond the main lobe the side lobes stay below -40 dB.
    lobe = 4.0 / n
    stop = band(cutoff + lobe, 0.5)
    if len(stop) and stop.max() > 0.01:
        fail("%.4f beyond the main lobe" % stop.max())
    print("window %d taps: %.3f at the cutoff, %.1f dB beyond" % (n, at, 20 * np.log10(max(stop.max(), 1e-12)) if len(stop) else 0))
elif kind == "equiripple":
    pass_err = 2.0 * (band(0, low) - 1.0)
    stop_err = band(high, 0.5)
    level = max(np.abs(pass_err).max(), stop_err.max())
    if level > 0.5:
        fail("weighted error %.4f" % level)
    # Equal ripple: every extreme of the weighted error in both bands reaches the same level
    # (within what the design's grid of 16 points a ripple resolves).
    extremes = np.concatenate([ripples(pass_err), ripples(stop_err)])
    big = extremes[extremes > 0.5 * level]
    if len(big) < n // 2 or big.min() < 0.9 * level:
        fail("%d extremes reach the level %.5f, the lowest %.5f" % (len(big), level, big.min() if len(big) else 0))
    if abs(np.abs(pass_err).max() - stop_err.max()) > 0.03 * level:
        fail("pass error %.5f (weighted) against stop error %.5f" % (np.abs(pass_err).max(), stop_err.max()))
    print("equiripple %d taps: weighted error %.5f in both bands" % (n, level))
elif kind == "hilbert":
    if not np.allclose(taps, -taps[::-1], rtol=0, atol=1e-7):
        fail("not antisymmetric")
    err = band(low, high) - 1.0
    level = np.abs(err).max()
    if level > 0.1:
        fail("gain off by %.4f in the band" % level)
    big = ripples(err)
    if (big > 0.9 * level).sum() < 3:
        fail("the error is not level: %s" % np.sort(big)[-5:])
    print("antisymmetric %d taps: gain within %.5f over %.2f..%.2f" % (n, level, low, high))
else:
    fail("unknown kind")
