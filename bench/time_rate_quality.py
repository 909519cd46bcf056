#!/usr/bin/env python3
# Quality of the editor's rate converter and stretch engine against sox on
# the short test signals bench_time_rate wrote into the folder given:
# passband ripple, image/alias rejection and THD+N of 44.1 -> 48 kHz; the
# exact length, the pitch error in cents (autocorrelation) and the smearing
# of clicks for the stretch x2 and the pitch shift by one semitone.
import sys

import numpy as np
import soundfile as sf

folder = sys.argv[1]


def load(name):
    x, rate = sf.read(folder + name, dtype="float64", always_2d=True)
    return x[:, 0], rate


def frames_db(x, rate, n=4096):
    hop = n // 2
    w = np.hanning(n)
    spectra = [np.abs(np.fft.rfft(x[i:i + n] * w)) for i in range(0, len(x) - n, hop)]
    return np.array(spectra), hop


def smooth_db(x, rate, lo, hi):
    spectrum = np.abs(np.fft.rfft(x)) / np.sqrt(rate)
    freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
    keep = (freqs >= lo) & (freqs <= hi)
    f, s = freqs[keep], spectrum[keep]
    # Thirds of an octave wide, on a logarithmic grid.
    grid = np.geomspace(lo * 1.13, hi / 1.13, 120)
    return grid, np.array([20 * np.log10(np.sqrt(np.mean(s[(f > g / 1.12) & (f < g * 1.12)] ** 2))) for g in grid])


def converter(prefix):
    # Passband: the converted sweep's spectrum against the input's, smoothed.
    original, orate = load("sweep.wav")
    sweep, rate = load(prefix + "_sweep48.wav")
    grid, a = smooth_db(original, orate, 50, 20000)
    _, b = smooth_db(sweep, rate, 50, 20000)
    ripple = (b - a).max() - (b - a).min()
    # Images and aliases: the largest level above 22.5 kHz (nothing there
    # going in) against the sweep's level, in frames while it is below 20 kHz.
    s, hop = frames_db(sweep, rate)
    freqs = np.fft.rfftfreq(4096, 1.0 / rate)
    k = np.log(22000.0 / 20.0) / 10.0
    t = (np.arange(len(s)) * hop + 2048) / rate
    f = 20.0 * np.exp(k * t)
    peak = s.max(axis=1)
    band = (f > 50) & (f < 20000)
    images = s[:, freqs > 22500].max(axis=1)
    rejection = -20 * np.log10((images[band] / peak[band]).max())
    tone, rate = load(prefix + "_tone48.wav")
    x = tone[rate: -rate]
    spectrum = np.abs(np.fft.rfft(x * np.blackman(len(x)))) ** 2
    freqs = np.fft.rfftfreq(len(x), 1.0 / rate)
    near = np.abs(freqs - 1000) < 20
    audio = freqs < 20000
    thdn = 10 * np.log10(spectrum[audio & ~near].sum() / spectrum[near].sum())
    return ripple, rejection, thdn


def pitch(x, rate):
    # The autocorrelation's first peak after its first zero, refined.
    x = x[len(x) // 4: 3 * len(x) // 4]
    x = x - x.mean()
    n = 1 << int(np.ceil(np.log2(2 * len(x))))
    r = np.fft.irfft(np.abs(np.fft.rfft(x, n)) ** 2)[: len(x) // 2]
    # The first lag after the first zero whose value comes near the
    # highest: the period, not a multiple of it.
    start = int(np.argmax(r < 0))
    top = r[start:].max()
    lag = start + int(np.argmax(r[start:] > 0.9 * top))
    while r[lag + 1] > r[lag]:
        lag += 1
    a, b, c = r[lag - 1: lag + 2]
    lag = lag + 0.5 * (a - c) / (a - 2 * b + c)
    return rate / lag


def smear(x, rate, positions):
    # Milliseconds over which each click's envelope stays within 20 dB of
    # its peak (10 ms going in); the median over the clicks.
    env = np.abs(x)
    widths = []
    for p in positions:
        a, b = max(0, p - 4410), min(len(x), p + 8820)
        seg = env[a:b]
        if len(seg) == 0 or seg.max() <= 0:
            continue
        loud = np.nonzero(seg > seg.max() * 0.1)[0]
        widths.append((loud[-1] - loud[0]) * 1000.0 / rate)
    return float(np.median(widths)) if widths else float("nan")


for prefix, label in (("ours", "ours"), ("sox", "sox rate -v")):
    ripple, rejection, thdn = converter(prefix)
    print("quality resample_44k1_48k %s: passband ripple %.3f dB, image/alias rejection %.1f dB, THD+N %.1f dB"
          % (label, ripple, rejection, thdn))

frames = 441000
clicks = [c * 22050 + 2205 for c in range(20)]
for prefix, label in (("ours", "ours"), ("sox", "sox")):
    for what, factor, want, peer in (("x2", 2.0, 1000.0, "tempo 0.5"), ("p1", 1.0, 1000.0 * 2 ** (1 / 12), "pitch 100")):
        tone, rate = load("%s_tone_%s.wav" % (prefix, what))
        got = pitch(tone, rate)
        cents = 1200 * np.log2(got / want)
        click, _ = load("%s_clicks_%s.wav" % (prefix, what))
        width = smear(click, rate, [int(p * factor) for p in clicks])
        name = label if prefix == "ours" else "%s %s" % (label, peer)
        print("quality %s %s: %d frames (want %d), pitch error %+.2f cents, click width %.1f ms (10 ms in)"
              % ("stretch_x2" if what == "x2" else "pitch_up_1", name, len(tone), int(frames * factor), cents, width))
