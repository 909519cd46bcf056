#!/usr/bin/env python3
"""What the file device must have written for a WAV played looped, backward
or at another speed, computed with numpy, against what it wrote.

played_samples.py IN.WAV OUT.WAV loop START END PASSES
played_samples.py IN.WAV OUT.WAV reverse START END
played_samples.py IN.WAV OUT.WAV speed START STEP FRAMES
played_samples.py IN.WAV OUT.WAV speed START LOWEST-HIGHEST FRAMES

loop: PASSES passes of [START, END) one after another; reverse: [START,
END) from its last frame to its first, then silence; speed: FRAMES output
frames of the linear resampler that reads from START with a step of
STEP / 65536 frames (output frame f lies between the frames c - 2 and c - 1
read so far, c = (f + 1) * STEP >> 16, at the fraction of that product).
With a range of steps (a speed set by hand, known only roughly) the step
of the range whose output is the one played is taken, and printed.
Prints the frames compared; exits 1 at the first frame that differs.
"""
import sys
import wave

import numpy as np


def frames(path):
    with wave.open(path) as w:
        data = np.frombuffer(w.readframes(w.getnframes()), dtype="<i2")
        return data.reshape(-1, w.getnchannels()).astype(np.int64)


def resampled(source, start, step, count):
    total = (np.arange(count, dtype=np.int64) + 1) * step
    consumed, fraction = total >> 16, total & 0xFFFF
    padded = np.vstack([np.zeros((2, source.shape[1]), np.int64), source[start:]])
    current, previous = padded[consumed + 1], padded[consumed]
    return previous + ((fraction[:, None] * (current - previous)) >> 16)


def main():
    source, played, mode = frames(sys.argv[1]), frames(sys.argv[2]), sys.argv[3]
    if mode == "speed" and "-" in sys.argv[5]:
        start, count = int(sys.argv[4]), int(sys.argv[6])
        lowest, highest = (int(a) for a in sys.argv[5].split("-"))
        for step in range(lowest, highest + 1):
            if len(played) >= count and np.array_equal(played[:count], resampled(source, start, step, count)):
                print("%d frames as numpy computes them at a step of %d" % (count, step))
                return
        sys.exit("FAIL: no step from %d to %d gives the %d frames played" % (lowest, highest, count))
    args = [int(a) for a in sys.argv[4:]]
    silence_after = None
    if mode == "loop":
        start, end, passes = args
        want = np.tile(source[start:end], (passes, 1))
    elif mode == "reverse":
        start, end = args
        want = source[start:end][::-1]
        silence_after = len(want)
    elif mode == "speed":
        start, step, count = args
        want = resampled(source, start, step, count)
    else:
        sys.exit("unknown mode " + mode)
    if len(played) < len(want):
        sys.exit("FAIL: %d frames played, %d wanted" % (len(played), len(want)))
    bad = np.nonzero(np.any(played[: len(want)] != want, axis=1))[0]
    if len(bad):
        f = bad[0]
        sys.exit("FAIL: frame %d is %s, numpy gives %s" % (f, played[f].tolist(), want[f].tolist()))
    if silence_after is not None and np.any(played[silence_after:]):
        sys.exit("FAIL: something played after the reversed range")
    print("%d frames as numpy computes them" % len(want))


main()
