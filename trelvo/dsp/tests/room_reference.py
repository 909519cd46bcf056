"""Reference of the room simulation by numpy's FFT convolution, in double
precision: argv = target.f32 channels response.f32 response_channels db orig
lenght result.f32. The files hold interleaved float32 frames in 16-bit scale
(the target as it was before the run, the result as the run left it). Each
target channel takes the response channel of the same side (a mono response
serves both). Frame pairs are averaged, the averaged response (its first
trunc(lenght x c x 0.01f) samples) is convolved with them and scaled by
10^(db/20) x 2e-6; the half-rate output y gives the frames y[k-1] + y[k] and
2 y[k], plus orig/100 of the input. Prints the largest relative RMS error of
the channels (error RMS over reference RMS)."""
import sys

import numpy as np

target = np.fromfile(sys.argv[1], dtype=np.float32).astype(np.float64)
tc = int(sys.argv[2])
response = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
rc = int(sys.argv[4])
db, orig, lenght = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
result = np.fromfile(sys.argv[8], dtype=np.float32).astype(np.float64)

target = target.reshape(-1, tc)
response = response.reshape(-1, rc)
result = result.reshape(-1, tc)
c = min(response.shape[0], 1048572)
n = int(min(lenght, 100) * c * float(np.float32(0.01)))
nr = n // 2
g = float(np.float32(10.0 ** (db * 0.05)))
d = float(np.float32(orig * float(np.float32(0.01))))


def fftconvolve(a, b):
    size = len(a) + len(b) - 1
    nfft = 1 << (size - 1).bit_length()
    return np.fft.irfft(np.fft.rfft(a, nfft) * np.fft.rfft(b, nfft), nfft)[:size]


worst = 0.0
for ch in range(tc):
    x = target[:, ch]
    h = response[:2 * nr, ch if rc == 2 else 0]
    hh = (h[0::2] + h[1::2]) * 0.5 * g
    frames = len(x)
    pairs = (frames + 1) // 2
    xp = np.concatenate([x, x[-1:]]) if frames % 2 else x
    xh = (xp[0::2] + xp[1::2]) * 0.5
    y = fftconvolve(xh, hh)[:pairs] * 2e-6
    prev = np.concatenate([[0.0], y[:-1]])
    ref = np.empty(2 * pairs)
    ref[0::2] = prev + y
    ref[1::2] = 2.0 * y
    ref = ref[:frames] + d * x
    err = np.sqrt(np.mean((result[:, ch] - ref) ** 2)) / max(np.sqrt(np.mean(ref ** 2)), 1e-30)
    worst = max(worst, err)
print("%.3e" % worst)
