#!/usr/bin/python3
"""Compares one range run three ways: the FFT filter command's offline engine,
the frame engine offline and the frame engine in real time (re-aligned).

Arguments: input, command, offline, realtime (raw float32, 16-bit scale),
the first bin of the curve's upper band and its gain. Exits 1 when the
outputs differ by more than -60 dB of the signal from each other, or when the
curve's effect is not what the gain says (the band above the cut keeps the
given share of its energy, the band below is unchanged).
"""
import sys

import numpy as np

inp, command, offline, realtime = (np.fromfile(p, dtype=np.float32).astype(np.float64) for p in sys.argv[1:5])
cut, gain = int(sys.argv[5]), float(sys.argv[6])
n = 2048
# Leave out the range's edges, where the command's engine runs its own end
# response and rounding to 16 bits differs by a sample value.
core = slice(4096, len(inp) - 4096)


def db(a, ref):
    return 10 * np.log10(np.mean(a[core] ** 2) / np.mean(ref[core] ** 2) + 1e-30)


def band_energy(x, lo, hi):
    x = x[core]
    frames = x[: len(x) // n * n].reshape(-1, n) * np.hanning(n)
    spec = np.abs(np.fft.rfft(frames, axis=1)) ** 2
    return spec[:, lo:hi].sum()


failed = False
pairs = {"offline-command": (offline, command), "realtime-offline": (realtime, offline),
         "realtime-command": (realtime, command)}
for name, (a, b) in pairs.items():
    d = db(a - b, inp)
    print(f"{name} {d:.1f} dB", end="  ")
    if d > -60:
        failed = True
# The curve: upper band scaled by gain^2 in energy, lower band kept.
margin = 8
low = band_energy(offline, 1, cut - margin) / band_energy(inp, 1, cut - margin)
high = band_energy(offline, cut + margin, n // 2) / band_energy(inp, cut + margin, n // 2)
print(f"low band {10 * np.log10(low):.2f} dB, high band {10 * np.log10(high):.2f} dB (want {20 * np.log10(gain):.2f})")
if abs(10 * np.log10(low)) > 0.2 or abs(10 * np.log10(high) - 20 * np.log10(gain)) > 0.3:
    failed = True
sys.exit(1 if failed else 0)
