/*
 * Computes fades whose gain follows a parabola, by running sums instead of evaluating the curve
 * per sample. The shared parameters are set first; StartFadeRamp turns them and a sample count
 * into a gain, a slope and a constant change of slope, which the kernels add up as they multiply.
 * The kernels write the ramp back, so the blocks of one channel must run in order on the same
 * ramp.
 */
#include "trelvo/dsp/FadeKernels.h"

#include <algorithm>
#include <cmath>

FadeParameters g_FadeParameters = {100 * kFadeLevelPerPercent, 100 * kFadeLevelPerPercent, 0};

void SetFadeParameters(LONG startPercent, LONG endPercent, LONG curve) {
  g_FadeParameters.startLevel = startPercent * kFadeLevelPerPercent;
  g_FadeParameters.endLevel = endPercent * kFadeLevelPerPercent;
  // The same positive curve keeps a rising and a falling fade above the straight line: 0 to 100
  // with curve 50 starts at 1.5 times the linear slope, 100 to 0 stores -50 and starts at half of
  // it.
  g_FadeParameters.curve = static_cast<SHORT>(endPercent < startPercent ? -curve : curve);
}

FadeRamp StartFadeRamp(LONGLONG count) {
  FadeRamp r{};
  if (count <= 0) return r;
  const FadeParameters& p = g_FadeParameters;
  const double s = p.startLevel / 134217728.0, e = p.endLevel / 134217728.0;
  const double k = (p.curve + 100) / 100.0;
  const double n = static_cast<double>(count);
  const double m = (e - s) / n;
  r.gain = s;
  r.step = m * k;
  // Spreads the slope still owed so that the sum ends near the end level: from 0 to 1 over 1000
  // samples with k = 1.5, m is 0.001, the step 0.0015 and the change -0.000001.
  r.change = (m - r.step) * 2.0 / n;
  // 8-bit: P = 2^b with b the bits needed to write n.
  int b = 0;
  while (b < 62 && (count >> b) != 0) ++b;
  r.bits = b;
  // 2^b is above n and at most twice n (1024 for 1000 samples); the scaled slope keeps fraction
  // bits that FadeSamples8 shifts out again.
  const LONGLONG f = static_cast<LONGLONG>((static_cast<double>(p.endLevel) - p.startLevel) * std::ldexp(1.0, b) / n);
  r.step8 = static_cast<LONGLONG>(k * static_cast<double>(f));
  r.change8 = (f - r.step8) * 2 / count;
  r.level = p.startLevel;
  return r;
}

void FadeSamples16(float* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi) {
  for (LONGLONG i = 0; i < count; ++i) {
    float& v = values[i * stride];
    v = static_cast<float>(std::clamp(std::trunc(static_cast<double>(v) * ramp.gain), lo, hi));
    ramp.gain += ramp.step;
    ramp.step += ramp.change;
  }
}

namespace {

// One faded 16-bit value: clamping before the truncating conversion gives
// what truncating and then clamping gives, the bounds being whole numbers.
inline int16_t Faded16(int16_t x, double gain, double lo, double hi) {
  return static_cast<int16_t>(static_cast<int>(std::clamp(static_cast<double>(x) * gain, lo, hi)));
}

}  // namespace

void FadeSamples16(int16_t* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi) {
  double gain = ramp.gain, step = ramp.step;
  const double change = ramp.change;
  for (LONGLONG i = 0; i < count; ++i) {
    int16_t& v = values[i * stride];
    v = Faded16(v, gain, lo, hi);
    gain += step;
    step += change;
  }
  ramp.gain = gain;
  ramp.step = step;
}

void FadeStereo16(int16_t* frames, LONGLONG count, FadeRamp& left, FadeRamp& right, double lo, double hi) {
  double gl = left.gain, sl = left.step, gr = right.gain, sr = right.step;
  const double cl = left.change, cr = right.change;
  for (LONGLONG i = 0; i < count; ++i) {
    frames[2 * i] = Faded16(frames[2 * i], gl, lo, hi);
    frames[2 * i + 1] = Faded16(frames[2 * i + 1], gr, lo, hi);
    gl += sl;
    sl += cl;
    gr += sr;
    sr += cr;
  }
  left.gain = gl;
  left.step = sl;
  right.gain = gr;
  right.step = sr;
}

void FadeSamplesFloat(float* values, LONGLONG count, LONG stride, FadeRamp& ramp) {
  for (LONGLONG i = 0; i < count; ++i) {
    float& v = values[i * stride];
    v = static_cast<float>(static_cast<double>(v) * ramp.gain);
    ramp.gain += ramp.step;
    ramp.step += ramp.change;
  }
}

void FadeSamples8(float* values, LONGLONG count, LONG stride, FadeRamp& ramp, double lo, double hi) {
  for (LONGLONG i = 0; i < count; ++i) {
    float& v = values[i * stride];
    // G >> 16 is 2^11 at a level of 100 %.
    const LONGLONG x = static_cast<LONGLONG>(v);
    // The shift rounds down, not toward zero: at half level -1 stays -1 while +1 becomes 0.
    const LONGLONG out = (x * (ramp.level >> 16)) >> 11;
    v = static_cast<float>(std::clamp(static_cast<double>(out), lo, hi));
    ramp.level += ramp.step8 >> ramp.bits;
    ramp.step8 += ramp.change8;
  }
}

void FadePreviewLevels(LONG startPercent, LONG endPercent, LONG curve, LONG width, LONG* levels) {
  SetFadeParameters(startPercent, endPercent, curve);
  if (width <= 0) return;
  const FadeParameters& p = g_FadeParameters;
  const LONG a = (p.endLevel - p.startLevel) / width;
  LONG m = static_cast<LONG>(static_cast<LONGLONG>(a) * (p.curve + 100) / 100);
  const LONG d = (a - m) * 2 / width;
  LONG level = p.startLevel;
  for (LONG i = 0; i < width; ++i) {
    // Stepping before storing puts levels[0] one step past the start: 0 to 100 over 100 pixels
    // without a curve gives 1342177 up to 134217700.
    level += m;
    m += d;
    levels[i] = level;
  }
}
