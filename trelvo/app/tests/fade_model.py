"""The fade of a 16-bit WAV's frames [a, b) from start % to end % along the
curve, computed in closed form: gain(i) = s + o*i + r*i*(i-1)/2 with the
parabola's first step o = m*k, its change r = (m - o)*2/n, m = (e - s)/n and
k = (curve' + 100)/100; each value truncated toward zero and clipped.
Usage: fade_model.py IN OUT START END CURVE A B"""
import sys
import numpy as np
import soundfile as sf

src, dst = sys.argv[1], sys.argv[2]
start, end, curve, a, b = (int(v) for v in sys.argv[3:8])
data, rate = sf.read(src, dtype="int16", always_2d=True)
x = data.astype(np.float64)
if end < start:
    curve = -curve
s, e = start * 1342177 / 2.0**27, end * 1342177 / 2.0**27
n = b - a
m = (e - s) / n
o = m * (curve + 100) / 100.0
r = (m - o) * 2 / n
i = np.arange(n, dtype=np.float64)
gain = s + o * i + r * i * (i - 1) / 2
x[a:b] = np.clip(np.trunc(x[a:b] * gain[:, None]), -32768, 32767)
sf.write(dst, x.astype(np.int16), rate, subtype="PCM_16")
