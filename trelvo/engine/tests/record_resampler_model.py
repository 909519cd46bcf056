# The take that "Resamp. to 44.1" makes of a 48 kHz recording, modelled:
# output frame k is the input taken linearly at position k * 48000 / 44100,
# rounded to the nearest step. Compares it with the take (argv[2]) made from
# the input (argv[1]); exit 0 when no sample differs by more than one step.
import sys
import wave

import numpy as np


def frames(path):
    w = wave.open(path, 'rb')
    data = np.frombuffer(w.readframes(w.getnframes()), dtype='<i2').astype(np.float64)
    return data.reshape(-1, w.getnchannels())


x, y = frames(sys.argv[1]), frames(sys.argv[2])
at = np.arange(len(y)) * (48000.0 / 44100.0)
inside = at <= len(x) - 1
worst = 0.0
for c in range(x.shape[1]):
    m = np.interp(at[inside], np.arange(len(x)), x[:, c])
    m = np.clip(np.sign(m) * np.floor(np.abs(m) + 0.5), -32768, 32767)
    worst = max(worst, float(np.max(np.abs(m - y[inside, c]))))
print('largest difference', worst, 'over', int(inside.sum()), 'frames')
sys.exit(0 if worst <= 1.0 and inside.sum() > 44100 else 1)
