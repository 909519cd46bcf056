#!/usr/bin/python3
"""The samples of a bounce against its source, for the export tests.

  bounce_check.py make SOURCE FRAMES
      writes a 16-bit stereo WAV of random samples, the extremes -32768 and
      32767 among them.
  bounce_check.py exact SOURCE BOUNCE [RUN-ON]
      the bounce holds the source's samples, every one of them (then RUN-ON
      frames of silence).
  bounce_check.py dithered SOURCE BOUNCE [RUN-ON]
      every sample lies within one step of the source's, the noise is there
      and has no lean toward zero (then RUN-ON frames within a step of 0).
Prints "ok" or what differs; exits 0 only for "ok"."""
import sys

import numpy as np
import soundfile as sf


def main():
    mode, source = sys.argv[1], sys.argv[2]
    if mode == "make":
        frames = int(sys.argv[3])
        rng = np.random.default_rng(31)
        data = rng.integers(-32768, 32768, size=(frames, 2), dtype=np.int32)
        data[:8] = [[-32768, 32767], [32767, -32768], [1, -1], [-1, 1], [0, 0], [2, -2], [-32767, 32766], [100, -100]]
        sf.write(source, data.astype(np.int16), 44100, subtype="PCM_16")
        print("ok")
        return 0
    want, rate = sf.read(source, dtype="int16")
    got, got_rate = sf.read(sys.argv[3], dtype="int16")
    run_on = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    wanted = (want.shape[0] + run_on,) + want.shape[1:]
    if got.shape != wanted or got_rate != rate:
        print(f"shape {got.shape} at {got_rate} Hz, wanted {wanted} at {rate} Hz")
        return 1
    tail = np.abs(got[want.shape[0]:].astype(np.int32))
    if tail.size and tail.max() > (0 if mode == "exact" else 1):
        print(f"the run-on after the source reaches {tail.max()}")
        return 1
    got = got[:want.shape[0]]
    diff = got.astype(np.int32) - want.astype(np.int32)
    if mode == "exact":
        wrong = np.flatnonzero(diff.reshape(-1))
        if wrong.size:
            i = wrong[0]
            print(f"{wrong.size} samples differ, first at {i}: {got.reshape(-1)[i]} for {want.reshape(-1)[i]}")
            return 1
    elif mode == "dithered":
        if np.abs(diff).max() > 1:
            print(f"a sample is {np.abs(diff).max()} steps off")
            return 1
        if np.count_nonzero(diff) < diff.size // 20:
            print(f"only {np.count_nonzero(diff)} of {diff.size} samples carry noise")
            return 1
        lean = float(np.mean(diff * np.sign(want.astype(np.int32))))
        if abs(lean) > 0.05:
            print(f"the error leans {lean:+.3f} steps away from zero")
            return 1
    print("ok")
    return 0


sys.exit(main())
