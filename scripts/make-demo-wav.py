#!/usr/bin/python3
"""Writes the demo WAV that `make run` opens: 6 seconds of a stereo chord
(16-bit, 44100 Hz) with a fade in and out. Uses only the standard library."""
import math
import struct
import sys
import wave

RATE = 44100
SECONDS = 6.0


def main(path):
    frames = int(RATE * SECONDS)
    notes = [220.0, 277.18, 329.63, 440.0]
    data = bytearray()
    for n in range(frames):
        t = n / RATE
        fade = min(1.0, t / 0.5, (SECONDS - t) / 1.0)
        left = sum(math.sin(2 * math.pi * f * t) for f in notes[:3]) / 3
        right = sum(math.sin(2 * math.pi * f * t) for f in notes[1:]) / 3
        data += struct.pack('<hh', int(left * fade * 20000), int(right * fade * 20000))
    with wave.open(path, 'wb') as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(bytes(data))


if __name__ == '__main__':
    main(sys.argv[1])
