#!/usr/bin/env python3
# Decodes linear time code from raw 16-bit little-endian mono samples as a
# reader of biphase mark does (a change of level at every bit border, a second
# one in the middle of a 1) and checks it frame by frame: the first frame is
# the start given (or the one after it, whose first border had no level before
# it), each next frame counts on by one at the frame rate (drop frame: frames 0
# and 1 left out at every minute but the tenths), every frame lasts the same
# time, flags and user bits are 0, the parity makes the ones even.
#
# usage: ltc_decode.py SAMPLES.raw RATE FPS DROP SLOW HH:MM:SS:FF
#   FPS 24, 25 or 30; DROP 0/1; SLOW 1 for 29.97 (a time code second lasts
#   1000/999 s). Prints the frame count and the last frame; exit 1 on a fault.
import sys

import numpy as np


def fail(text):
    print("FAIL: " + text)
    sys.exit(1)


def main():
    path, rate, fps, drop, slow, start = sys.argv[1:7]
    rate, fps, drop, slow = int(rate), int(fps), drop == "1", slow == "1"
    start = tuple(int(x) for x in start.split(":"))
    v = np.fromfile(path, dtype="<i2")
    if v.size < rate:
        fail("only %d samples" % v.size)
    levels = set(np.unique(v).tolist())
    if levels != {-16384, 16384}:
        fail("levels %s" % sorted(levels)[:6])
    if v[0] != -16384:
        fail("the first sample is %d" % v[0])

    # The length of a bit in samples, in real time.
    effective = round(rate * 1000 / 999) if slow else rate
    bit = effective / (fps * 80)
    edges = np.flatnonzero(np.diff(v) != 0) + 1
    runs = np.diff(np.concatenate(([0], edges)))
    # A run of about half a bit is a half of a 1, of about a bit a 0.
    short = runs < 0.75 * bit
    if np.any(runs[1:] > 1.3 * bit) or np.any((runs[1:] > 0.65 * bit) & (runs[1:] < 0.85 * bit)):
        fail("runs of %s samples for bits of %.2f" % (sorted(set(runs.tolist()))[:8], bit))
    bits, ends = [], []  # each bit and the sample where it ends
    i, n = 0, runs.size
    position = 0
    while i < n:
        if short[i]:
            if i + 1 >= n or not short[i + 1]:
                # A lone half: only the first run (before the first border seen)
                # and the last (the end of the samples) may be one.
                if 0 < i < n - 1:
                    fail("a lone half bit at sample %d" % position)
                position += runs[i]
                i += 1
                continue
            bits.append(1)
            position += runs[i] + runs[i + 1]
            i += 2
        else:
            bits.append(0)
            position += runs[i]
            i += 1
        ends.append(position)
    b = np.array(bits, dtype=np.uint8)
    text = b.tobytes()
    sync = bytes([0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1])
    frames, at = [], text.find(sync, 64)
    while at >= 0:
        first = at + 16 - 80
        f = b[first:first + 80]

        def field(k, count):
            return int(sum(int(f[k + j]) << j for j in range(count)))

        user = [field(k, 4) for k in (4, 12, 20, 28, 36, 44, 52, 60)]
        if any(user) or f[10] or f[11] or f[43] or f[58] or f[59]:
            fail("flags or user bits set in frame %d" % len(frames))
        if int(f.sum()) % 2:
            fail("odd parity in frame %d" % len(frames))
        code = (field(48, 4) + 10 * field(56, 2), field(32, 4) + 10 * field(40, 3),
                field(16, 4) + 10 * field(24, 3), field(0, 4) + 10 * field(8, 2))
        frames.append((code, ends[at + 15]))
        at = text.find(sync, at + 80)
    if not frames:
        fail("no frame found")

    def following(c):
        h, m, s, f = c
        f += 1
        if f == fps:
            f, s = 0, s + 1
            if s == 60:
                s, m = 0, m + 1
                if m == 60:
                    m, h = 0, (h + 1) % 24
                if drop and m % 10:
                    f = 2
        return (h, m, s, f)

    if frames[0][0] != start and frames[0][0] != following(start):
        fail("the first frame is %s, not %s" % (frames[0][0], start))
    per_frame = effective / fps
    for k in range(1, len(frames)):
        if frames[k][0] != following(frames[k - 1][0]):
            fail("frame %d is %s after %s" % (k, frames[k][0], frames[k - 1][0]))
        length = frames[k][1] - frames[k - 1][1]
        if abs(length - per_frame) > 1.0:
            fail("frame %d lasts %d samples, not %.2f" % (k, length, per_frame))
    expected = v.size / per_frame
    if len(frames) < expected - 2 or len(frames) > expected + 1:
        fail("%d frames in %d samples, not %.1f" % (len(frames), v.size, expected))
    last = frames[-1][0]
    print("%d frames from %02d:%02d:%02d:%02d to %02d:%02d:%02d:%02d" % ((len(frames),) + frames[0][0] + last))


main()
