"""The sample functions computed independently on a file's samples, for the
engine's tests: model.py OP IN.wav OUT.wav START END [ARG] prints "ok" when
OUT holds what OP gives on IN's frames START..END, else the first
difference."""
import sys
import numpy as np
import soundfile as sf

FULL = {16: 0x7FFF0000, 24: 0x7FFFFF00, 8: 0x7F000000}


def read(path):
    info = sf.info(path)
    bits = {'PCM_16': 16, 'PCM_24': 24, 'PCM_U8': 8}[info.subtype]
    data = sf.read(path, dtype='int32', always_2d=True)[0].astype(np.int64)
    return data >> (32 - bits), bits


def to_file(left, bits):
    """Left-aligned 32-bit values back to the file's depth with its rounding."""
    left = left.astype(np.int64)
    if bits == 24:
        return left >> 8
    if bits == 16:
        v = (left >> 16) + (((left >> 8) & 0x80) != 0)
        return np.minimum(v, 32767)
    v = (left >> 24)
    return np.where((((left >> 16) & 0x80) != 0) & (v != 127), v + 1, v)


def trunc_float(f):
    return np.trunc(f.astype(np.float64)).astype(np.int64)


def model(op, x, bits, arg):
    fs = FULL[bits]
    L = x << (32 - bits)
    if op == 'normalize':
        peak = min(int(np.max(np.abs(L))), fs)
        if bits == 16:
            p, f = peak >> 16, fs >> 16
            return np.sign(x) * (np.abs(x) * f // p)
        y = np.float32(1) * L.astype(np.float32) * np.float32(fs) / np.float32(peak)
        return to_file(trunc_float(y), bits)
    if op == 'gain':
        g = arg + 10000
        r = L >> 8
        prod = r * g
        y = np.sign(prod) * (np.abs(prod) // 10000)
        y = np.clip(y, -(fs >> 8), fs >> 8)
        return to_file(y << 8, bits)
    if op in ('fadein', 'fadeout'):
        n = x.shape[0]
        b = np.arange(n) if op == 'fadein' else n - np.arange(n)
        inv = np.float32(1) / np.float32(n)
        out = np.empty_like(x)
        for c in range(x.shape[1]):
            y = (L[:, c].astype(np.float32) * b.astype(np.float32)) * inv
            out[:, c] = to_file(trunc_float(y), bits)
        return out
    if op == 'invert':
        y = np.where(L == -2**31, 2**31 - 1, -L)
        return to_file(y, bits)
    if op == 'silence':
        return np.zeros_like(x)
    if op == 'reverse':
        return x[::-1]
    if op == 'dc':
        out = np.empty_like(x)
        for c in range(x.shape[1]):
            r = L[:, c] >> 16
            s = int(np.sum(r))
            off = abs(s) // len(r) * (1 if s >= 0 else -1)
            y = np.clip(L[:, c] - (off << 16), -2**31, fs)
            out[:, c] = to_file(y, bits)
        return out
    raise SystemExit('unknown op ' + op)


def main():
    op, src, dst, start, end = sys.argv[1:6]
    arg = int(sys.argv[6]) if len(sys.argv) > 6 else 0
    start, end = int(start), int(end)
    x, bits = read(src)
    y, _ = read(dst)
    want = x.copy()
    sel = x[start:end] if op != 'dc' else x
    if op == 'dc':
        want = model(op, x, bits, arg)
    else:
        want[start:end] = model(op, sel, bits, arg)
    if want.shape != y.shape:
        print('shape', want.shape, y.shape)
        return
    d = np.argwhere(want != y)
    if len(d):
        i, c = d[0]
        print('frame %d channel %d: want %d got %d (%d differ)' % (i, c, want[i, c], y[i, c], len(d)))
        return
    print('ok')


main()
