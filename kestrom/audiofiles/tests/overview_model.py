#!/usr/bin/python3
"""The overview of a 16-bit WAV computed with numpy: int32 frames, int32 0,
then per 256 frames (min, max) for mono, or (-max|right|, max|left|) for
stereo, each reduced to its high byte (negatives rounded toward zero).
Usage: overview_model.py IN.wav OUT"""
import sys

import numpy as np
import soundfile as sf


def high_byte(v):
    v = v.astype(np.int32)
    return np.where(v < 0, (v + 255) >> 8, v >> 8).astype(np.int8)


def main():
    data, _ = sf.read(sys.argv[1], dtype="int16", always_2d=True)
    frames = data.shape[0]
    points = (frames + 255) // 256
    pad = points * 256 - frames
    d = np.concatenate([data.astype(np.int32), np.zeros((pad, data.shape[1]), np.int32)])
    d = d.reshape(points, 256, data.shape[1])
    if data.shape[1] == 1:
        first = np.minimum(d[:, :, 0].min(axis=1), 0)
        second = np.maximum(d[:, :, 0].max(axis=1), 0)
    else:
        first = -np.minimum(np.abs(d[:, :, 1]).max(axis=1), 32767)
        second = np.minimum(np.abs(d[:, :, 0]).max(axis=1), 32767)
    pairs = np.stack([high_byte(first), high_byte(second)], axis=1).reshape(-1)
    head = np.array([frames, 0], dtype="<i4").tobytes()
    with open(sys.argv[2], "wb") as f:
        f.write(head + pairs.tobytes())


if __name__ == "__main__":
    main()
