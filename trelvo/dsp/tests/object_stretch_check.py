#!/usr/bin/env python3
"""Compares an object played stretched in real time with the offline stretch
of the same audio: both are float32 interleaved stereo files holding a tone
burst (left `hz`, right 1.5 x `hz`) followed by silence. Each must keep the
tone's pitch, end the burst where the stretch puts it and keep its level;
the two must agree with each other. Exit status 0 when they do."""
import sys

import numpy as np


def measure(path, rate):
    x = np.fromfile(path, dtype=np.float32).reshape(-1, 2)
    window = rate // 100
    n = len(x) // window
    rms = np.sqrt((x[: n * window, 0].reshape(n, window) ** 2).mean(axis=1))
    loud = np.nonzero(rms > 0.5 * np.median(rms[rms > 1e-4]))[0]
    end = (loud[-1] + 1) * window
    steady = x[rate // 10 : end - rate // 10]
    freqs = []
    for c in range(2):
        y = steady[:, c] * np.hanning(len(steady))
        spectrum = np.abs(np.fft.rfft(y, 8 * len(y)))
        k = int(np.argmax(spectrum))
        a, b, g = np.log(spectrum[k - 1 : k + 2] + 1e-30)
        k = k + 0.5 * (a - g) / (a - 2 * b + g)
        freqs.append(k * rate / (8 * len(y)))
    level = float(np.sqrt((steady**2).mean()))
    return end, freqs, level


def main():
    played, offline, rate, hz, expected_end = sys.argv[1], sys.argv[2], int(sys.argv[3]), float(sys.argv[4]), int(sys.argv[5])
    ok = True
    results = {}
    for name, path in (("played", played), ("offline", offline)):
        end, freqs, level = measure(path, rate)
        results[name] = (end, freqs, level)
        print(f"{name}: burst ends at {end} frames, {freqs[0]:.2f} / {freqs[1]:.2f} Hz, level {level:.4f}")
        if abs(end - expected_end) > 0.02 * expected_end:
            print(f"{name}: the burst should end near {expected_end}")
            ok = False
        for got, want in zip(freqs, (hz, 1.5 * hz)):
            if abs(got - want) > 0.005 * want:
                print(f"{name}: {got:.2f} Hz is not {want:.2f} Hz")
                ok = False
    (pe, pf, pl), (oe, of, ol) = results["played"], results["offline"]
    # The real-time stretcher runs the offline engine's schedule: sample for
    # sample the same, to the rounding of 16-bit samples.
    a = np.fromfile(played, dtype=np.float32)
    b = np.fromfile(offline, dtype=np.float32)
    worst = float(np.abs(a - b).max()) * 32768
    print(f"largest difference {worst:.1f} in 16-bit units")
    if worst > 2.0:
        print("the played samples are not those of the offline stretch")
        ok = False
    if abs(pe - oe) > 0.02 * expected_end:
        print("the played burst and the offline one end apart")
        ok = False
    if abs(20 * np.log10(pl / ol)) > 1.0:
        print("the played level differs from the offline level by more than 1 dB")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
