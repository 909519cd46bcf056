#!/usr/bin/env python3
"""Sets FIR taps beside scipy's designs of the same filter.

fir_scipy.py TAPS KIND LOW HIGH
  window      scipy.signal.firwin of the cutoff (LOW + HIGH) / 2 (fractions of the rate) with the window
              0.5 - 0.46 cos(2 pi i / (n - 1)), scaled to sum 0.9999: every tap within 2e-7.
  equiripple  scipy.signal.remez, pass band 0..LOW (gain 1, weight 2), stop band HIGH..0.5 (gain 0, weight 1),
              grid density 16.
  hilbert     scipy.signal.remez of type "hilbert", gain 1 over LOW..HIGH, negated: these taps sample
              sin(2 pi k (n - M) / N), scipy's sin(2 pi k (M - n) / N), so the magnitudes agree and the signs
              are opposite.
For the Remez designs every tap lies within 1e-5 of scipy's and the magnitude responses differ by at most
0.01 dB over the pass band (0.02 dB of full scale elsewhere). Prints the deviations; exits 1 on a failure.
"""
import sys
import numpy as np
from scipy import signal

with open(sys.argv[1]) as f:
    taps = np.array([float(line) for line in f if line.strip()])
kind, low, high = sys.argv[2], float(sys.argv[3]), float(sys.argv[4])
n = len(taps)

if kind == "window":
    window = ("general_cosine", [0.5, 0.46])
    ref = signal.firwin(n, (low + high) / 2, window=window, fs=1.0)
    ref = ref * 0.9999 / ref.sum()
    limit = 2e-7
elif kind == "equiripple":
    ref = signal.remez(n, [0, low, high, 0.5], [1, 0], weight=[2, 1], fs=1.0, grid_density=16)
    limit = 1e-5
elif kind == "hilbert":
    ref = -signal.remez(n, [low, high], [1], weight=[1], type="hilbert", fs=1.0, grid_density=16)
    limit = 1e-5
else:
    sys.exit("unknown kind " + kind)

tap_dev = np.max(np.abs(taps - ref))
points = 1 << 14
ours = np.abs(np.fft.rfft(taps, points))
theirs = np.abs(np.fft.rfft(ref, points))
freq = np.arange(len(ours)) / points
passband = (freq <= low) if kind != "hilbert" else ((freq >= low) & (freq <= high))
passband &= theirs > 0.01  # an antisymmetric design's zeros at 0 and half the rate
db_dev = np.max(np.abs(20 * np.log10(ours[passband] / theirs[passband])))
full_dev = np.max(np.abs(ours - theirs))
print("%s %d taps: taps within %.3g, pass band within %.4f dB, response within %.3g of full scale"
      % (kind, n, tap_dev, db_dev, full_dev))
bad = tap_dev > limit or db_dev > 0.01 or full_dev > 10 ** (0.02 / 20) - 1
sys.exit(1 if bad else 0)
