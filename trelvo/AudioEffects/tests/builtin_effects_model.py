#!/usr/bin/env python3
"""Models of the built-in effects' signal paths, written from their rules.

Usage: builtin_effects_model.py KIND IN OUT [name=value ...]

IN holds interleaved stereo samples (16-bit for the fixed-point paths, 32-bit
float where the effect runs on floats: peq, geq, enhancer-float); OUT gets the
model's output in the same form. The float32 arithmetic of the effects is
followed step by step (np.float32 scalars), so that the 16-bit results agree
exactly and the float results to rounding.
"""
import math
import sys

import numpy as np

F = np.float32


def pow10(x):
    """10^x of a single-precision exponent, rounded to single precision."""
    return F(10.0 ** float(F(x)))


def sat16(v):
    return max(-32768, min(32767, int(v)))


def round16(y):
    """Nearest integer (ties to even), saturated."""
    return sat16(np.rint(np.float64(y)))


# ---- Compressor and gate ---------------------------------------------------


def compressor(x, p):
    ratio = F(p.get("ratio", 1.0))
    threshold = F(p.get("threshold", -6.0))
    attack = F(p.get("attack", 20.0)) * F(44.1)
    release = F(p.get("release", 100.0)) * F(44.1)
    volume = F(p.get("volume", 0.0))
    gate_db = F(p.get("gate", -100.0))
    out = pow10(volume * F(0.05))
    t = pow10(threshold * F(0.05))
    knee = t / ratio
    slope = (F(1.0) - t) / (F(1.00001) - knee)
    offset = F(1.0) - slope
    gate = pow10(gate_db * F(0.05)) * F(32767.0)
    y = x.copy()
    if ratio <= F(1.0):
        if volume != 0:
            y = np.array([round16(F(v) * out) for v in x], dtype=np.int16)
        return y
    block = int(min(attack, release))
    for ch in range(2):
        g, step, run, prev, left = F(1.0), F(0.0), F(0.0), F(0.0), block
        for i in range(ch, len(x), 2):
            v = F(int(x[i]))
            run = max(run, abs(v))
            y[i] = round16(v * g * out)
            g = g + step
            left -= 1
            if left == 0:
                left = block
                e = run / F(32767.0)
                target = (slope * e + offset) / e if e > knee else ratio
                if gate_db > F(-100.0) and run < gate:
                    target = F(0.0)
                step = (target - g) / (attack if run > prev else release)
                prev, run = run, F(0.0)
    return y


# ---- Echo, delay line, multi-tap ---------------------------------------------


def echo(x, p):
    L = int(p["ring"])
    G = F(p["wet"])
    D = int(F(p["delay"]))
    c = int(F(p["feedback"]))
    gq = int(G * F(32767.0))
    size = L * (c if c <= 4 else 1)
    ring = [0] * size
    spacing = max(0, D - 2)
    y = np.empty_like(x)
    pos = 0
    if c <= 4:
        n = F(1.0)
        power = F(1.0)
        for _ in range(c):
            power = power * G
            n = n + power
        scale = int(F(32767.0) / n)
        for i, v in enumerate(x):
            v = int(v)
            e = (v * scale) >> 15
            q = pos
            for k in range(1, c + 1):
                q = (q + spacing) % size
                e = (e * gq) >> 15
                ring[q] = sat16(ring[q] + e) if k < c else sat16(e)
            y[i] = sat16(v + ring[pos])
            pos = (pos + 1) % size
    else:
        w = (pos + spacing) % size
        for i, v in enumerate(x):
            out = sat16(int(v) + ((gq * ring[pos]) >> 15))
            y[i] = out
            ring[w] = out
            pos = (pos + 1) % size
            w = (w + 1) % size
    return y


def multitap(x, p):
    size = int(p["ring"])
    G = F(p["wet"])
    D = int(F(p["delay"]))
    gq = int(G * F(32767.0))
    g7 = int(F(gq) * F(0.7))
    h = D // 2
    taps, k, at = [], [], 0
    for f, c in zip((0.29, 0.15, 0.12, 0.16, 0.27), (30000, -25000, 16000, -9000, 7000)):
        at += 2 * int(F(h) * F(f))
        taps.append(at % size)
        k.append((g7 * c) >> 15)
    ring = [0] * size
    y = np.empty_like(x)
    pos = 0
    for i, v in enumerate(x):
        out = sat16(int(v) + ((gq * ring[pos]) >> 15))
        y[i] = out
        for t in range(4):
            q = (pos + taps[t]) % size
            # The taps' sums saturate.
            ring[q] = sat16(ring[q] + ((out * k[t]) >> 15))
        q = (pos + taps[4]) % size
        ring[q] = sat16((out * k[4]) >> 15)
        pos = (pos + 1) % size
    return y


# ---- Reverb ---------------------------------------------------------------------------


SPREAD = (0, 5, 11, 13, 23, 29, 37, 43, 2, 3, 7, 17)


def reverb_lengths(first):
    f = F(first) * F(0.001)
    combs = [int(f * (F(t) * F(0.027027028) + F(1.0)) * F(44100.0)) for t in SPREAD]
    allpass = [int(f * F(30870.0))] * 4
    return [max(1, n) for n in combs + allpass]


def reverb(x, p):
    first = F(p["first"])
    T = F(p["time"]) * F(0.001)
    mix = F(p["mix"])
    cut = F(p["cutoff"])
    lengths = reverb_lengths(first)
    gains = [F(10.0 ** float(F(-3.0) * F(n) / (F(44100.0) * T))) for n in lengths[:12]]
    lines = [[F(0.0)] * n for n in lengths]
    pos = [0] * 16
    damp = [F(0.0)] * 12
    keep = F(1.0) - cut
    dry = F(1.0) - mix
    gain_ap = F(1.0 / np.sqrt(2.0))
    y = np.empty_like(x)
    block = int(p.get("block", len(x)))  # samples per call of the effect
    total = sum(lengths)
    for f in range(0, len(x) - 1, 2):
        if f % block == 0:
            # The silence guard at the start of each call: a sampled sum of
            # the lines below 0.00001 clears them and the damping.
            flat = [v for line in lines for v in line]
            acc, i = F(0.0), 0
            while i < total and acc < F(0.00001):
                acc = acc + abs(flat[i])
                i += total // 128 + 1
            if acc < F(0.00001):
                lines = [[F(0.0)] * n for n in lengths]
                damp = [F(0.0)] * 12
        at = []
        for j in range(16):
            at.append(pos[j])
            pos[j] = (pos[j] + 1) % lengths[j]
        xl, xr = F(int(x[f])), F(int(x[f + 1]))
        sums = []
        for side, src in ((0, xl), (6, xr)):
            acc = F(0.0)
            for j in range(side, side + 6):
                d = lines[j][at[j]]
                acc = acc + d
                damp[j] = keep * damp[j] + cut * d
                lines[j][at[j]] = src - gains[j] * damp[j]
            sums.append(acc / F(6.0))
        l, r = sums
        for j in (12, 13):
            d = lines[j][at[j]]
            lines[j][at[j]] = (d + l) * gain_ap
            l = d - l
        for j in (14, 15):
            d = lines[j][at[j]]
            lines[j][at[j]] = (d + r) * gain_ap
            r = d - r
        ol = mix * (F(0.8) * l + (F(1.0) - F(0.8)) * r) + dry * xl
        orr = mix * (F(0.8) * r + (F(1.0) - F(0.8)) * l) + dry * xr
        y[f] = int(min(max(ol, F(-32768.0)), F(32767.0)))
        y[f + 1] = int(min(max(orr, F(-32768.0)), F(32767.0)))
    return y


# ---- Parametric EQ and the graphic EQ ------------------------------------------------


def peq_design(freq, damping, quality, fs=44100.0):
    f0 = F(20.0) * pow10(freq)
    G = F(damping)
    Q = F(quality)
    B = f0 / Q if G > 0 else F(2.0) * f0 / Q
    K = pow10(G * F(0.05))
    d = F(1.0) / (K + F(1.0))
    c = F(-np.cos(float(f0 * F(6.28318) / F(fs))))
    r = F(np.exp(float(-B * F(6.28318) / F(fs))))
    cr = c * (F(1.0) + r)
    e = F(1.0) - d
    x1 = x2 = a1 = a2 = F(0.0)
    resp = []
    for n in range(512):
        o = F(10000.0) if n == 0 else F(0.0)
        a = r * o + cr * x1 + x2 - cr * a1 - r * a2
        resp.append(d * (o + a) + e * (o - a))
        x2, x1 = x1, o
        a2, a1 = a1, (F(0.0) if abs(a) < F(0.001) else a)
    # Bin k of the 512-point spectrum, summed in double precision in the
    # order of the samples.
    k = 255 if f0 < F(fs) / F(8.0) else 0
    re = im = 0.0
    for n, v in enumerate(resp):
        w = -2.0 * math.pi * k * n / 512
        re += float(v) * math.cos(w)
        im += float(v) * math.sin(w)
    u = F(10000.0) / F(math.sqrt(re * re + im * im))
    return dict(u=u, c=c, r=r, cr=cr, d=d, e=e, G=G)


def peq_filter(x, design, volume):
    """x: float32 interleaved stereo; returns the filtered block."""
    y = x.copy()
    dz = design
    if abs(dz["G"]) > F(0.1):
        for ch in range(2):
            x1 = x2 = a1 = a2 = F(0.0)
            for i in range(ch, len(x) - 1 if ch == 0 else len(x), 2):
                v = x[i] * F(32768.0)
                o = dz["u"] * v
                a = dz["r"] * o + dz["cr"] * x1 + x2 - dz["cr"] * a1 - dz["r"] * a2
                out = dz["d"] * (o + a) + dz["e"] * (o - a)
                y[i] = out / F(32768.0)
                x2, x1 = x1, o
                a2, a1 = a1, a
    v = F(volume)
    if v != 0:
        if v < 0:
            v = v * F(3.0)
        y = (y * pow10(v * F(0.05))).astype(np.float32)
    return y


def peq(x, p):
    design = peq_design(p.get("frequency", 2.0), p.get("damping", 0.0), p.get("quality", 1.0))
    return peq_filter(x, design, p.get("volume", 0.0))


GEQ_BANDS = (60, 170, 310, 600, 800, 1000, 3000, 6000, 12000, 16000)


def geq(x, p):
    y = x
    for i, f in enumerate(GEQ_BANDS):
        gain = F(p.get("band%d" % i, 0.0))
        design = peq_design(F(math.log10(float(F(f) * F(0.05)))), gain, 1.0)
        y = peq_filter(y, design, 0.0)
    return y


# ---- Stereo enhancer and karaoke -------------------------------------------------------


def enhancer_coefficients(p):
    enhance = F(p.get("enhance", 100.0))
    lv, rv = F(p.get("left", 0.0)), F(p.get("right", 0.0))
    lg = pow10(lv * F(0.05)) if lv > F(-50.0) else F(0.0)
    rg = pow10(rv * F(0.05)) if rv > F(-50.0) else F(0.0)
    w = F(2.0) * enhance / F(200.0) - F(1.0)
    g = -w
    k = F(1.0) - g * F(0.33333334)
    return lg, rg, g, k


def enhancer_float(x, p):
    lg, rg, g, k = enhancer_coefficients(p)
    y = x.copy()
    for i in range(0, len(x) - 1, 2):
        l, r = x[i] * lg, x[i + 1] * rg
        y[i] = k * (l + g * r)
        y[i + 1] = k * (r + g * l)
    return y


def enhancer16(x, p):
    lg, rg, g, k = enhancer_coefficients(p)
    y = x.copy()
    lim = F(32735.0)
    for i in range(0, len(x) - 1, 2):
        l = F(int(min(max(F(int(x[i])) * lg, F(-32768.0)), F(32767.0))))
        r = F(int(min(max(F(int(x[i + 1])) * rg, F(-32768.0)), F(32767.0))))
        y[i] = int(min(max(k * (l + g * r), -lim), lim))
        y[i + 1] = int(min(max(k * (r + g * l), -lim), lim))
    return y


KINDS = {
    "compressor": (compressor, np.int16),
    "echo": (echo, np.int16),
    "multitap": (multitap, np.int16),
    "reverb": (reverb, np.int16),
    "peq": (peq, np.float32),
    "geq": (geq, np.float32),
    "enhancer": (enhancer_float, np.float32),
    "enhancer16": (enhancer16, np.int16),
}


def main():
    kind, src, dst = sys.argv[1:4]
    params = {}
    for arg in sys.argv[4:]:
        name, value = arg.split("=")
        params[name] = float(value)
    model, dtype = KINDS[kind]
    x = np.fromfile(src, dtype=dtype)
    model(x, params).astype(dtype).tofile(dst)


if __name__ == "__main__":
    main()
