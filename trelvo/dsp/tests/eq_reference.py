"""Equalizer band responses against references. Reads a case file (argv[1]):
one line per band, "kind rate b0 b1 b2 a1 a2 impulse.f32 [sox args...]",
where the impulse file holds the band's float32 response to a unit impulse.
Prints per band the largest deviation in dB over 20 Hz - 20 kHz of the
impulse response's spectrum from the biquad's exact response (numpy, as
freqz would give it), and, when sox arguments follow, from sox's response
with those settings to the same impulse."""
import os
import subprocess
import sys
import tempfile

import numpy as np


def response_db(h, rate, freqs):
    n = len(h)
    spectrum = np.fft.rfft(h.astype(np.float64))
    bins = np.fft.rfftfreq(n, 1.0 / rate)
    mag = np.abs(np.interp(freqs, bins, spectrum.real) + 1j * np.interp(freqs, bins, spectrum.imag))
    return 20 * np.log10(np.maximum(mag, 1e-12))


def biquad_db(b, a, rate, freqs):
    z = np.exp(-1j * 2 * np.pi * freqs / rate)
    num = b[0] + b[1] * z + b[2] * z * z
    den = 1 + a[0] * z + a[1] * z * z
    return 20 * np.log10(np.abs(num / den))


def sox_impulse(n, rate, args):
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.f32"), os.path.join(d, "out.f32")
        x = np.zeros(n, dtype=np.float32)
        x[0] = 0.5
        x.tofile(src)
        fmt = ["-t", "f32", "-r", str(rate), "-c", "1"]
        subprocess.run(["sox", "-D"] + fmt + [src] + fmt + [dst] + args, check=True)
        return np.fromfile(dst, dtype=np.float32)[:n] / 0.5


for line in open(sys.argv[1]):
    parts = line.split()
    if not parts:
        continue
    kind, rate = parts[0], int(parts[1])
    b = [float(v) for v in parts[2:5]]
    a = [float(v) for v in parts[5:7]]
    h = np.fromfile(parts[7], dtype=np.float32)
    freqs = np.geomspace(20.0, 20000.0, 600)
    ours = response_db(h, rate, freqs)
    exact = np.max(np.abs(ours - biquad_db(b, a, rate, freqs)))
    if len(parts) > 8:
        ref = response_db(sox_impulse(len(h), rate, parts[8:]), rate, freqs)
        sox = np.max(np.abs(ours - ref))
        print(f"{kind} {exact:.6f} {sox:.3f}")
    else:
        print(f"{kind} {exact:.6f} -1")
