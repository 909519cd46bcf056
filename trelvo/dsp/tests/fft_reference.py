"""Reference spectra for the FFT test: reads float32 blocks (n per block)
from argv[2] and writes numpy's rfft of each, as interleaved float32 real
and imaginary parts (n + 2 per block), to argv[3]."""
import sys

import numpy as np

n = int(sys.argv[1])
x = np.fromfile(sys.argv[2], dtype=np.float32).reshape(-1, n)
spectra = np.fft.rfft(x.astype(np.float64), axis=1)
out = np.empty((x.shape[0], n + 2), dtype=np.float32)
out[:, 0::2] = spectra.real
out[:, 1::2] = spectra.imag
out.tofile(sys.argv[3])
