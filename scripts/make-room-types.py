#!/usr/bin/python3
"""Writes the audio editor's room types into its effect-preset folder: for
each room a ".rms" file (section "Reverb": the five room values and the full
path of its response) and the response itself, a stereo 16-bit WAV at
44100 Hz named "rev_<room>.wav". A response is the direct sound, a few early
reflections and a diffuse tail of decaying noise whose high part dies away
faster than its low part; left and right are drawn apart so the room sounds
wide. The tail is scaled so that the reverberated signal has about half the
level of its input at "Reverb dB" 0 (the kernel scales by 2e-6 at half rate).
Argument: the folder. The same folder gives the same bytes every time."""
import os
import sys
import wave

import numpy as np

RATE = 44100
# name, file, reverberation time (s), high-part time factor, early
# reflections (delay ms, level), the five room values.
ROOMS = [
    ("Studio", "rev_studio.wav", 0.3, 0.6, [(3.1, 0.35), (5.3, 0.25), (8.9, 0.18)],
     dict(diffusdamp=100, highfreqdamp=100, lowfreqdamp=100, lenght=100, frefl=100)),
    ("Small Room", "rev_small_room.wav", 0.55, 0.5, [(4.7, 0.4), (7.9, 0.3), (11.2, 0.22), (15.6, 0.15)],
     dict(diffusdamp=100, highfreqdamp=80, lowfreqdamp=100, lenght=100, frefl=100)),
    ("Concert Hall", "rev_concert_hall.wav", 1.9, 0.45, [(13.0, 0.3), (21.0, 0.26), (29.5, 0.2), (37.0, 0.16)],
     dict(diffusdamp=90, highfreqdamp=100, lowfreqdamp=100, lenght=100, frefl=90)),
    ("Cathedral", "rev_cathedral.wav", 3.6, 0.4, [(23.0, 0.25), (41.0, 0.2), (58.0, 0.17), (77.0, 0.12)],
     dict(diffusdamp=100, highfreqdamp=100, lowfreqdamp=90, lenght=100, frefl=100)),
]
KEYS = ["diffusdamp", "highfreqdamp", "lowfreqdamp", "lenght", "frefl"]
# Level of the reverberated signal against its input (white noise), and the
# kernel's factor: half-rate samples, scaled by 2e-6, each frame about
# twice the half-rate value.
WANTED_GAIN = 0.5
KERNEL_GAIN = 2.0 * 2e-6


def one_pole_lowpass(x, cutoff):
    a = np.exp(-2.0 * np.pi * cutoff / RATE)
    y = np.empty_like(x)
    s = 0.0
    for i, v in enumerate(x):
        s = (1.0 - a) * v + a * s
        y[i] = s
    return y


def response(seed, rt60, high_factor, early):
    frames = int(RATE * rt60 * 1.1) + 1
    rng = np.random.default_rng(seed)
    t = np.arange(frames) / RATE
    out = np.zeros((frames, 2))
    for ch in range(2):
        noise = rng.standard_normal(frames)
        low = one_pole_lowpass(noise, 1500.0)
        high = noise - low
        # -60 dB after rt60 seconds (the high part sooner), with a soft onset.
        tail = low * np.exp(-6.9078 * t / rt60) + high * np.exp(-6.9078 * t / (rt60 * high_factor))
        tail *= 1.0 - np.exp(-t / 0.004)
        half = (tail[0::2][: frames // 2] + tail[1::2][: frames // 2]) * 0.5
        tail *= WANTED_GAIN / (KERNEL_GAIN * np.sqrt(np.sum(half ** 2)))
        out[:, ch] = tail
        out[0, ch] += 20000.0
        for ms, level in early:
            # The reflections arrive a little apart on the two sides.
            at = int(round((ms + (0.37 if ch else 0.0) * ms / 10.0) * RATE / 1000.0))
            if at < frames:
                out[at, ch] += 20000.0 * level * (1 if (at + ch) % 2 else -1)
    peak = np.max(np.abs(out))
    if peak > 32767.0:
        out *= 32767.0 / peak
    return np.round(out).astype("<i2")


def main(folder):
    os.makedirs(folder, exist_ok=True)
    folder = os.path.abspath(folder)
    for seed, (name, file, rt60, high_factor, early, values) in enumerate(ROOMS, start=1):
        path = os.path.join(folder, file)
        samples = response(seed, rt60, high_factor, early)
        with wave.open(path, "wb") as w:
            w.setnchannels(2)
            w.setsampwidth(2)
            w.setframerate(RATE)
            w.writeframes(samples.tobytes())
        # The full path when it fits the key's 255 characters; else the
        # name alone, which the dialog then finds in the preset folder.
        named = path if len(path) <= 255 else file
        lines = ["[Reverb]"] + ["%s=%d" % (k, values[k]) for k in KEYS] + ["ImpulseResponseFile=" + named]
        with open(os.path.join(folder, name + ".rms"), "w", newline="\r\n") as f:
            f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
