"""The 500 Hz and 5 kHz tones that the FFT filter demo plays, in the WAV the
file audio device wrote (argv 1), around a curve drawn near the graph's
bottom over 5 kHz (argv 2: the bytes the device had written then): over the
half second that ends a quarter of a second before the drawing and the one
that ends as long before the end, the 5 kHz tone falls by 18 dB at least
and the 500 Hz tone stays within 1 dB."""
import sys
import numpy as np
import soundfile as sf
x, rate = sf.read(sys.argv[1], dtype="float64")
x = x[:, 0]
drawn = (int(sys.argv[2]) - 44) // 4  # frames written when the curve was drawn

def level(f, a, n):
    s = x[a:a + n]
    k = np.arange(a, a + n)
    return 20 * np.log10(2 * abs(np.sum(s * np.exp(-2j * np.pi * f * k / rate))) / n)

n = rate // 2
a0, a1 = drawn - n - rate // 4, len(x) - n - rate // 4
if a0 < rate // 2 or a1 < drawn + rate:
    sys.exit("FAIL: too little was played around the drawing (%d frames, drawn at %d)" % (len(x), drawn))
low0, low1 = level(500, a0, n), level(500, a1, n)
high0, high1 = level(5000, a0, n), level(5000, a1, n)
print("500 Hz %.1f -> %.1f dB, 5 kHz %.1f -> %.1f dB (%d frames, drawn at %d)" % (low0, low1, high0, high1, len(x), drawn))
if high0 - high1 < 18.0:
    sys.exit("FAIL: the 5 kHz tone fell by %.1f dB only" % (high0 - high1))
if abs(low1 - low0) > 1.0:
    sys.exit("FAIL: the 500 Hz tone changed by %.1f dB" % (low1 - low0))
