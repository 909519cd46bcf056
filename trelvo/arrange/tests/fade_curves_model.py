"""Reference model of the object fade curves in single precision.

Prints one line per case: kind (I fade-in, O fade-out), shape, cosine flag,
fade length, offset from the object's start and the gain. Fade-out cases use
an object starting at 0 whose effective end is three fade lengths.
Before printing, the single-precision model is checked against the closed
forms in double precision: p + k p (1 - p) and (k / 2)(1 - cos(pi p)) + (1 - k) p.
"""
import math
import sys

import numpy as np

F = np.float32
PI = F(3.1415925)


def rising(shape, cosine, offset, length):
    off, ln = F(offset), F(length)
    if shape == 0:
        return off / ln
    s = F(shape)
    if cosine:
        p = off / ln
        return s * F(0.005) * (F(1) - np.cos(PI * p)) + (F(1) - s * F(0.01)) * p
    v = (s + F(100)) * F(0.01) / ln
    inv = F(1) / ln
    return (v + (inv - v) * off / ln) * off


def falling(shape, cosine, into, length):
    b, lo = F(into), F(length)
    if shape == 0:
        return (lo - b) / lo
    s = F(shape)
    if cosine:
        return s * F(0.005) * (F(1) + np.cos(PI * b / lo)) + (F(1) - s * F(0.01)) * (lo - b) / lo
    u = F(-1) / lo
    w = (F(100) - s) * F(0.01) * u
    return F(1) + w * b + (u - w) * b * b / lo


def fade_in_gain(shape, cosine, offset, length):
    if offset < 0:
        return 0.0
    if length <= 0 or offset >= length:
        return 1.0
    return float(rising(shape, cosine, offset, length))


def fade_out_gain(shape, cosine, offset, start, end, length):
    if offset >= end - start:
        return 0.0
    if length <= 0 or offset <= end - length - start:
        return 1.0
    return float(falling(shape, cosine, offset + start + length - end, length))


def closed_form(shape, cosine, p):
    k = shape / 100.0
    if shape == 0:
        return p
    if cosine:
        return k / 2 * (1 - math.cos(math.pi * p)) + (1 - k) * p
    return p + k * p * (1 - p)


def main():
    shapes = [-100, -73, -50, -1, 0, 1, 25, 50, 99, 100]
    lengths = [1, 2, 3, 10, 441, 1000, 44100, 1048576]
    out = sys.stdout
    for shape in shapes:
        for cosine in (0, 1):
            for length in lengths:
                offsets = sorted({-1, 0, 1, length // 4, length // 3, length // 2, length - 1, length, length + 5})
                for off in offsets:
                    g = fade_in_gain(shape, cosine, off, length)
                    if 0 < off < length:
                        assert abs(g - closed_form(shape, cosine, off / length)) < 1e-5, (shape, cosine, off, length)
                    out.write("I %d %d %d %d %.9g\n" % (shape, cosine, length, off, g))
                end = 3 * length
                fade_start = end - length
                offsets = sorted({fade_start - 1, fade_start, fade_start + 1, fade_start + length // 4,
                                  end - length // 2, end - 1, end, end + 1})
                for off in offsets:
                    g = fade_out_gain(shape, cosine, off, 0, end, length)
                    if fade_start < off < end:
                        p = (end - off) / length
                        assert abs(g - closed_form(shape, cosine, p)) < 1e-5, (shape, cosine, off, length)
                    out.write("O %d %d %d %d %.9g\n" % (shape, cosine, length, off, g))


if __name__ == "__main__":
    main()
