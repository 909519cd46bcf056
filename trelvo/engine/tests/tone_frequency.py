# The frequency of the tone in a rendered buffer, measured: argv[1] holds
# 16-bit stereo frames (little-endian, no header) at argv[2] Hz; the left
# channel after the first argv[3] frames is windowed (Hann), its spectrum's
# peak is refined by a parabola through the log magnitudes of its bins.
# Exit 0 when it lies within 0.5 % of argv[4] Hz; the measured value is printed.
import sys

import numpy as np

data = np.fromfile(sys.argv[1], dtype='<i2').astype(np.float64).reshape(-1, 2)
rate, skip, expected = float(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
x = data[skip:, 0]
if len(x) < 4096 or np.max(np.abs(x)) < 100:
    print('no tone: %d frames, peak %.0f' % (len(x), np.max(np.abs(x)) if len(x) else 0))
    sys.exit(1)
spectrum = np.abs(np.fft.rfft(x * np.hanning(len(x)))) + 1e-12
k = int(np.argmax(spectrum[1:-1])) + 1
a, b, c = np.log(spectrum[k - 1:k + 2])
k += 0.5 * (a - c) / (a - 2 * b + c)
measured = k * rate / len(x)
print('measured %.2f Hz, expected %.2f Hz' % (measured, expected))
sys.exit(0 if abs(measured - expected) <= 0.005 * expected else 1)
