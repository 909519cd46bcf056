#!/usr/bin/env python3
"""The time information a plug-in is given, computed apart from the program.

Input lines: "rate R", "tempo POS T" (in list order), "signature NUM EXP",
"stopped POS" (the song at POS, no audio streaming) and "streaming N" (audio
at sample N). Output per query: sample position, quarter position, bar start
(both as quarter counts times 1000000, rounded), samples to the nearest MIDI
clock."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tempo_reference import position_for, samples_to  # noqa: E402

QUARTER = 245760
WHOLE = 983040
ORIGIN = 0x960000
CLOCK = 10240


def fields(position, sample_pos, tempos, rate, num, exp):
    den = 1 << exp
    ppq = position / QUARTER
    bar_len = num * WHOLE // den
    r = ORIGIN % bar_len
    bar = (position - ((position - r) % bar_len)) / QUARTER
    rest = position % CLOCK
    clock = position - rest + (CLOCK if rest > CLOCK // 2 else 0)
    to_clock = (samples_to(clock, tempos, rate) if clock else 0) - sample_pos
    return "%d %d %d %d" % (sample_pos, round(ppq * 1e6), round(bar * 1e6), to_clock)


def main():
    rate, tempos, num, exp, out = 44100, [], 4, 2, []
    for line in sys.stdin:
        f = line.split()
        if not f:
            continue
        if f[0] == "rate":
            rate = int(f[1])
        elif f[0] == "tempo":
            tempos.append((int(f[1]), int(f[2])))
        elif f[0] == "signature":
            num, exp = int(f[1]), int(f[2])
        elif f[0] == "stopped":
            p = int(f[1])
            out.append(fields(p, samples_to(p, tempos, rate), tempos, rate, num, exp))
        elif f[0] == "streaming":
            n = int(f[1])
            p = position_for(0, n, tempos, rate) if n else 0
            out.append(fields(p, n, tempos, rate, num, exp))
    print("\n".join(out))


main()
