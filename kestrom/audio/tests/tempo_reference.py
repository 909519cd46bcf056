#!/usr/bin/env python3
"""Sample counts along a tempo list, computed apart from the program.

Input lines: "rate R", "tempo POS T" (in list order), "between A B",
"position A N". Output: one line per query: the sample count from A to B by
the segment rule (each segment rounded on its own), or the position
difference from A | 0x60 that N samples from A reach."""
import sys
from fractions import Fraction


def muldiv(n, a, d):
    # Rounds half away from zero, as the platform's MulDiv does.
    q = Fraction(n * a, d)
    r = int(abs(q) + Fraction(1, 2))
    return r if q >= 0 else -r


def round_muldiv(n, a, d):
    x = muldiv(n, 2 * a, d)
    return (x >> 1) + (x & 1)


def main():
    rate, tempos, out = 44100, [], []
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "rate":
            rate = int(f[1])
        elif f[0] == "tempo":
            tempos.append((int(f[1]), int(f[2])))
        elif f[0] == "between":
            a, b = int(f[1]), int(f[2])
            out.append(str(samples_to(b & 0x7FFFFF00, tempos, rate) - samples_to(a & 0x7FFFFF00, tempos, rate)))
        elif f[0] == "position":
            a, n = int(f[1]), int(f[2])
            out.append(str(position_for(a, n, tempos, rate)))
    print("\n".join(out))


def samples_to(b, tempos, rate):
    key = b | 0x60
    point, tempo, total = 0, tempos[0][1], 0
    for pos, t in tempos:
        if pos >= key:
            break
        if pos > point:
            total += round_muldiv((pos - point) >> 8, rate * 625, tempo)
            point = pos
        tempo = t
    return total + round_muldiv((key - point) >> 8, rate * 625, tempo)


def position_for(a, n, tempos, rate):
    # Forward from the key by whole segments (each rounded on its own),
    # the rest at the tempo of the segment it ends in.
    key = a | 0x60
    point, tempo = key, tempos[0][1]
    for pos, t in tempos:
        if pos <= key:
            tempo = t
    for pos, t in tempos:
        if pos <= key:
            continue
        seg = round_muldiv((pos - point) >> 8, rate * 625, tempo)
        if seg >= n:
            break
        n -= seg
        point, tempo = pos, t
    return round_muldiv(n, tempo, rate * 625) * 256 + point - key


if __name__ == "__main__":
    main()
