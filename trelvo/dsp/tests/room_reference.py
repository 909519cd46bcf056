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

# The files are mapped and each channel is taken in double precision on its
# own: ten minutes of stereo stay well inside a gigabyte.
target = np.memmap(sys.argv[1], dtype=np.float32, mode="r")
tc = int(sys.argv[2])
response = np.fromfile(sys.argv[3], dtype=np.float32).astype(np.float64)
rc = int(sys.argv[4])
db, orig, lenght = int(sys.argv[5]), int(sys.argv[6]), int(sys.argv[7])
result = np.memmap(sys.argv[8], dtype=np.float32, mode="r")

target = target.reshape(-1, tc)
response = response.reshape(-1, rc)
result = result.reshape(-1, tc)
c = min(response.shape[0], 1048572)
n = int(min(lenght, 100) * c * float(np.float32(0.01)))
nr = n // 2
g = float(np.float32(10.0 ** (db * 0.05)))
d = float(np.float32(orig * float(np.float32(0.01))))


def fftconvolve(a, b):
    """Full convolution of a long `a` with a shorter `b` by overlap-add, in
    blocks, so that no transform is much longer than `b`."""
    size = len(a) + len(b) - 1
    nfft = 1 << max(len(b) - 1, 1).bit_length() + 2
    step = nfft - len(b) + 1
    spectrum = np.fft.rfft(b, nfft)
    out = np.zeros(size)
    for at in range(0, len(a), step):
        block = np.fft.irfft(np.fft.rfft(a[at:at + step], nfft) * spectrum, nfft)
        end = min(at + nfft, size)
        out[at:end] += block[:end - at]
    return out


worst = 0.0
for ch in range(tc):
    x = target[:, ch]
    h = response[:2 * nr, ch if rc == 2 else 0]
    hh = (h[0::2] + h[1::2]) * 0.5 * g
    frames = len(x)
    pairs = (frames + 1) // 2
    xe = x[0::2].astype(np.float64)  # frames 0, 2, 4 ...
    xo = x[1::2].astype(np.float64)  # frames 1, 3, 5 ...
    # An odd count repeats the last frame as the missing partner of the pair.
    xh = (xe + (np.concatenate([xo, xe[-1:]]) if frames % 2 else xo)) * 0.5
    y = fftconvolve(xh, hh)[:pairs] * 2e-6
    del xh
    # Even frames are y[k-1] + y[k], odd frames 2 y[k], each plus orig of the input.
    ref_e = y.copy()
    ref_e[1:] += y[:-1]
    ref_e += d * xe
    ref_o = 2.0 * y[:len(xo)] + d * xo
    del xe, xo, y
    err2 = np.sum((result[0::2, ch] - ref_e) ** 2) + np.sum((result[1::2, ch] - ref_o) ** 2)
    ref2 = np.sum(ref_e ** 2) + np.sum(ref_o ** 2)
    err = np.sqrt(err2 / frames) / max(np.sqrt(ref2 / frames), 1e-30)
    worst = max(worst, err)
print("%.3e" % worst)
