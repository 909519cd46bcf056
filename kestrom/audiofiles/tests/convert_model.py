# A converted audio file checked against linear interpolation modelled with
# numpy: output frame j stands at source position j * b / a (b the source
# rate, a the new one), between source frames floor(j * b / a) and the next;
# frames are made up to the last source frame. Each sample may differ from
# the model by less than one step of the new width.
# usage: convert_model.py SOURCE CONVERTED
# Exit 0 when they agree; prints what was compared.
import subprocess
import sys

import numpy as np


def info(path, flag):
    return subprocess.run(['soxi', flag, path], capture_output=True, text=True, check=True).stdout.strip()


def samples(path):
    raw = subprocess.run(['sox', path, '-t', 'raw', '-e', 'floating-point', '-b', '32', '-L', '-'],
                         capture_output=True, check=True).stdout
    channels = int(info(path, '-c'))
    return np.frombuffer(raw, dtype='<f4').astype(np.float64).reshape(-1, channels)


src, out = sys.argv[1], sys.argv[2]
x, y = samples(src), samples(out)
b, a = int(info(src, '-r')), int(info(out, '-r'))
bits = int(info(out, '-b'))
n = len(x)
frames = n if a == b else (n - 1) * a // b + 1
if y.shape != (frames, x.shape[1]):
    print('written', y.shape, 'the model has', (frames, x.shape[1]))
    sys.exit(1)
j = np.arange(frames, dtype=np.int64)
pos = j * b / a
model = np.stack([np.interp(pos, np.arange(n), x[:, c]) for c in range(x.shape[1])], axis=1)
step = 2.0 ** (1 - bits)
worst = np.abs(y - model).max()
print('%d frames at %d Hz, %d bits: largest difference %.3f steps' % (frames, a, bits, worst / step))
sys.exit(0 if worst < step * 1.001 else 1)
