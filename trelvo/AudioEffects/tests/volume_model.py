#!/usr/bin/env python3
"""A numpy model of the volume effect's three forms.

For each case (a value set with synchronisation on a fresh effect whose
gains are 1.0) prints: id value dB-left dB-right gain-left gain-right
balance level.
"""
import numpy as np

RANGES = {0: (-50.0, 12.0), 1: (-50.0, 12.0), 2: (0.0, 4.0), 3: (0.0, 4.0), 4: (-1.0, 1.0), 5: (0.0, 262140.0)}


def clamp(k, v):
    lo, hi = RANGES[k]
    if not v >= lo:  # minus infinity and below
        return lo
    return min(v, hi)


def gain(db):
    return np.power(10.0, db * 0.05)


def db(g):
    with np.errstate(divide="ignore"):
        return 20.0 * np.log10(g)


class Volume:
    def __init__(self):
        self.v = {0: 0.0, 1: 0.0, 2: 1.0, 3: 1.0, 4: 0.0, 5: 65535.0}

    def put(self, k, value):
        value = clamp(k, value)
        self.v[k] = float(np.trunc(value)) if k == 5 else value

    def balance_and_level(self):
        l, r = gain(self.v[0]), gain(self.v[1])
        m = max(l, r)
        self.put(4, (r - l) / m)
        self.put(5, m * 65535.0)

    def set(self, k, value):
        self.put(k, value)
        v = self.v
        if k in (0, 1):
            self.put(k + 2, gain(v[k]))
            self.balance_and_level()
        elif k in (2, 3):
            self.put(k - 2, db(v[k]))
            self.balance_and_level()
        else:
            b, base = v[4], v[5] / 65535.0
            left = base * (1.0 - b) if b > 0 else base
            right = base * (1.0 + b) if b < 0 else base
            self.put(0, db(left))
            self.put(1, db(right))
            self.put(2, gain(v[0]))
            self.put(3, gain(v[1]))


CASES = [(0, 6.0), (1, -12.0), (0, -60.0), (2, 0.5), (2, 5.0), (3, 0.0), (3, 2.5), (4, 1.0), (4, -0.5),
         (4, 0.3), (5, 100.7), (5, 30000.0), (5, 300000.0)]

for k, value in CASES:
    vol = Volume()
    vol.set(k, value)
    print(k, repr(value), *(repr(float(vol.v[i])) for i in range(6)))
