"""Checks the visualisation's spectrum magnitudes against numpy.

Usage: osci_spectrum_check.py WAV MAGNITUDES. Each line of MAGNITUDES holds
the channel rule (0 mean, 0x100 left, 0x200 right, 0x300 half difference),
the first frame and the 1025 magnitudes of a 2048-frame triangular-windowed
block of the 16-bit stereo WAV. They must equal |rfft| / N within 1e-4
relative (relative to the bin, or to a thousandth of the peak for bins near
zero, where float rounding dominates).
"""
import sys
import wave

import numpy as np

N = 2048


def main():
    with wave.open(sys.argv[1], "rb") as w:
        frames = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, 2).astype(np.float64)
    half = N // 2
    i = np.arange(N, dtype=np.float64)
    window = np.ones(N)
    window[:half] = i[:half] / half
    rest = i > N - half
    window[rest] = 1 - (i[rest] - (N - half)) / half
    worst = 0.0
    lines = 0
    for line in open(sys.argv[2]):
        parts = line.split()
        rule, first = int(parts[0]), int(parts[1])
        ours = np.array([float(v) for v in parts[2:]])
        left, right = frames[first:first + N, 0], frames[first:first + N, 1]
        x = {0: (left + right) * 0.5, 0x100: left, 0x200: right, 0x300: (left - right) * 0.5}[rule]
        ref = np.abs(np.fft.rfft(x * window)) / N
        if ours.shape != ref.shape:
            print(f"rule {rule:#x} frame {first}: {ours.size} magnitudes, numpy {ref.size}")
            return 1
        floor = 1e-3 * ref.max() if ref.max() > 0 else 1e-9
        err = np.abs(ours - ref) / np.maximum(ref, floor)
        worst = max(worst, float(err.max()))
        if err.max() > 1e-4:
            k = int(err.argmax())
            print(f"rule {rule:#x} frame {first}: bin {k} ours {ours[k]} numpy {ref[k]}")
            return 1
        lines += 1
    print(f"{lines} blocks agree with numpy, worst relative error {worst:.2e}")
    return 0 if lines else 1


if __name__ == "__main__":
    sys.exit(main())
