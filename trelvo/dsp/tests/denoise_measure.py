"""Measures what the denoiser did to a sine plus white noise: reads the
input and output (raw float32 stereo, 44.1 kHz), the output delayed by
argv[3] frames, and prints two numbers: the fall of the noise floor (the
median power of the spectrum bins away from the sine, in dB) and the change
of the sine's level (dB), over whole seconds after the first."""
import sys

import numpy as np

rate = 44100
delay = int(sys.argv[3])
x = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 2)[:, 0].astype(np.float64)
y = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, 2)[:, 0].astype(np.float64)
y = y[delay:]
start, length = rate, 4 * rate
x = x[start:start + length]
y = y[start:start + length]
window = np.hanning(length)
X = np.abs(np.fft.rfft(x * window)) ** 2
Y = np.abs(np.fft.rfft(y * window)) ** 2
freqs = np.fft.rfftfreq(length, 1.0 / rate)
sine = float(sys.argv[4])
near = np.abs(freqs - sine) < 50
band = (freqs > 100) & (freqs < 18000) & ~(np.abs(freqs - sine) < 200)
floor = 10 * np.log10(np.median(X[band]) / np.median(Y[band]))
level = 10 * np.log10(Y[near].sum() / X[near].sum())
print(f"{floor:.3f} {level:.3f}")
