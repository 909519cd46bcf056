# Linear interpolation on the integer phase of the audio file writer,
# modelled with numpy: output sample j lies at input k = floor(j * b / a),
# r = (j * b) mod a of the way to k + 1, and is
# trunc((in[k + 1] * r + in[k] * (a - r)) / a). Outputs are made while k + 1
# is an input, or k is the last input and r = 0.
# usage: resample_model.py INPUT.raw OUTPUT.raw A B  (16-bit little-endian)
# Exit 0 when the output equals the model sample for sample.
import sys

import numpy as np

x = np.fromfile(sys.argv[1], dtype='<i2').astype(np.int64)
y = np.fromfile(sys.argv[2], dtype='<i2').astype(np.int64)
a, b = int(sys.argv[3]), int(sys.argv[4])
if a == b:
    model = x
else:
    j = np.arange((len(x) + 1) * a // b + 2, dtype=np.int64)
    k, r = (j * b) // a, (j * b) % a
    keep = (k + 1 < len(x)) | ((k == len(x) - 1) & (r == 0))
    k, r = k[keep], r[keep]
    nxt = np.where(k + 1 < len(x), x[np.minimum(k + 1, len(x) - 1)], 0)
    n = nxt * r + x[k] * (a - r)
    model = np.sign(n) * (np.abs(n) // a)
if len(model) != len(y) or not np.array_equal(model, y):
    diff = np.nonzero(model[:min(len(model), len(y))] != y[:min(len(model), len(y))])[0]
    print('model', len(model), 'samples, written', len(y), '; first differences at', diff[:5])
    sys.exit(1)
print('equal over', len(y), 'samples')
