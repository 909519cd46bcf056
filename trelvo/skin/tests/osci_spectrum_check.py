"""Checks the visualisation's spectrum magnitudes against numpy.

Usage: osci_spectrum_check.py WAV MAGNITUDES. Each line of MAGNITUDES holds
the channel rule (0 mean, 0x100 left, 0x200 right, 0x300 half difference),
the first frame and the 1025 magnitudes of a 2048-frame triangular-windowed
block of the 16-bit stereo WAV. They must equal |rfft| / N within 1e-4
relative (relative to the bin, or to a thousandth of the peak for bins near
zero, where float rounding dominates). A "bands" line that follows holds the
centre frequencies and values of the 50 logarithmic bands of that block:
each band that some bin reaches is the largest numpy magnitude of its bins
(bin j belongs to the band after all centres below j x 44100 / N, and
completes a band whose centre lies below (j + 1) x 44100 / N).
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
    bands_checked = 0
    ref = None
    for line in open(sys.argv[2]):
        parts = line.split()
        if parts[0] == "bands":
            values = [float(v) for v in parts[3:]]
            centres, ours = values[0::2], values[1::2]
            members = {}
            for j in range(N // 2 + 1):
                k = sum(1 for c in centres if c < 44100.0 * j / N)
                if k < len(centres):
                    members.setdefault(k, []).append(j)
            floor = max(1e-3 * ref.max(), 1e-9)
            for k, bins in members.items():
                if not any(centres[k] < 44100.0 * (j + 1) / N for j in bins):
                    continue  # not completed by a bin of its own
                want = max(ref[j] for j in bins)
                err = abs(ours[k] - want) / max(want, floor)
                worst = max(worst, err)
                if err > 1e-4:
                    print(f"bands of frame {parts[2]}: band {k} ({centres[k]:.0f} Hz) ours {ours[k]} numpy {want}")
                    return 1
                bands_checked += 1
            continue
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
    print(f"{lines} blocks and {bands_checked} bands agree with numpy, worst relative error {worst:.2e}")
    return 0 if lines and bands_checked else 1


if __name__ == "__main__":
    sys.exit(main())
