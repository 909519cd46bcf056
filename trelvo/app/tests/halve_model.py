"""Halving of a 16-bit WAV's frames: each output frame the mean of two input
frames, channel by channel, the integer average (the sum halved toward zero); len // 2 frames (an odd
last frame goes). Usage: halve_model.py IN OUT"""
import sys
import numpy as np
import soundfile as sf

data, rate = sf.read(sys.argv[1], dtype="int16", always_2d=True)
x = data.astype(np.int64)
n = len(x) // 2
mean = np.fix((x[0:2 * n:2] + x[1:2 * n:2]) / 2.0)
sf.write(sys.argv[2], mean.astype(np.int16), rate // 2, subtype="PCM_16")
