"""Onsets of sound after silent passages in a 16-bit WAV, found with numpy.

Arguments: the WAV, the threshold in dB and the minimum silence in
milliseconds. A frame is silent when every channel's magnitude is at most
10^(dB / 20) x 32767; each frame that ends a silent run longer than the
minimum and starts sound is printed (one frame index per line).
"""
import sys
import wave

import numpy as np


def main():
    path, db, min_ms = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    with wave.open(path, "rb") as w:
        channels, rate = w.getnchannels(), w.getframerate()
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2").reshape(-1, channels)
    amplitude = int(10 ** (db * 0.05) * 32767)
    minimum = int(min_ms * rate / 1000)
    silent = np.abs(data.astype(np.int32)).max(axis=1) <= amplitude
    # Starts and ends of the silent runs.
    edges = np.diff(np.concatenate(([0], silent.astype(np.int8), [0])))
    starts, ends = np.flatnonzero(edges == 1), np.flatnonzero(edges == -1)
    for a, b in zip(starts, ends):
        if b - a > minimum and b < len(silent):
            print(int(b))


if __name__ == "__main__":
    main()
