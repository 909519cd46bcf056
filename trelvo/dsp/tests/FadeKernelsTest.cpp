// The fade kernels of the three sample types and the preview's stepping.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "trelvo/dsp/FadeKernels.h"

namespace {

// The 16-bit and float kernels follow the parabola from s to e whose first
// step is k times the linear one; 16-bit values are truncated and held.
TEST(FadeKernels, SixteenBitAndFloatFollowTheParabola) {
  struct Case {
    LONG start, end, curve;
    float value;
    // The expected results at samples 0, n/2 and n - 1 (n = 1000).
    float at0, atHalf, atLast;
  } cases[] = {
      {100, 100, 50, 10000, 9999, 9999, 9999},  // equal levels: truncation only
      {0, 100, 0, 10000, 0, 4999, 9989},
      {0, 200, 0, 30000, 0, 29999, 32767},  // the loud end is held
      // A fade-out's curve is mirrored: with 100 it falls slowly first.
      {100, 0, 100, 10000, 9999, 7504, 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.curve));
    SetFadeParameters(c.start, c.end, c.curve);
    std::vector<float> v(2002, c.value);
    // Interleaved: the right side (stride 2) stays.
    FadeRamp ramp = StartFadeRamp(1000);
    FadeSamples16(v.data(), 1000, 2, ramp, -32768, 32767);
    EXPECT_EQ(v[0], c.at0);
    EXPECT_EQ(v[2 * 500], c.atHalf);
    EXPECT_EQ(v[2 * 999], c.atLast) << "the last gain is one step short of the end";
    EXPECT_EQ(v[1], c.value);
    EXPECT_EQ(v[2000], c.value) << "nothing past the span";
    // Float samples are not held.
    std::vector<float> f(1001, c.value / 32768.0f);
    FadeRamp fr = StartFadeRamp(1000);
    FadeSamplesFloat(f.data(), 1000, 1, fr);
    const double s = c.start * 1342177 / 134217728.0, e = c.end * 1342177 / 134217728.0;
    const double k = ((c.end < c.start ? -c.curve : c.curve) + 100) / 100.0;
    const double m = (e - s) / 1000, o = m * k, r = (m - o) * 2 / 1000;
    for (int i : {0, 300, 999})
      EXPECT_NEAR(f[i], c.value / 32768.0 * (s + o * i + r * i * (i - 1) / 2.0), 1e-5) << i;
    EXPECT_EQ(f[1000], c.value / 32768.0f) << "nothing past the span";
  }
}

// The kernels on the record's own 16-bit values give what the kernel above
// gives, value for value: one side with a stride, and both sides of a
// stereo pair in one pass with ramps of their own (the right one carried
// over from an earlier chunk), extremes and held values included.
TEST(FadeKernels, SixteenBitValuesInTheirOwnTypeFadeAsTheFloatKernel) {
  const struct {
    LONG start, end, curve;
  } cases[] = {{0, 100, 0}, {100, 0, 100}, {0, 200, -80}, {150, 30, 40}, {100, 100, 0}};
  const LONGLONG n = 5003;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.curve));
    SetFadeParameters(c.start, c.end, c.curve);
    std::vector<int16_t> raw(static_cast<size_t>(2 * n + 2));
    for (size_t i = 0; i < raw.size(); ++i)
      raw[i] = static_cast<int16_t>(i % 7 == 0 ? (i % 2 ? -32768 : 32767) : static_cast<int>((i * 7919) % 65536) - 32768);
    std::vector<float> asFloat(raw.begin(), raw.end());
    // The left side alone.
    std::vector<int16_t> one = raw;
    FadeRamp a = StartFadeRamp(n), b = StartFadeRamp(n);
    FadeSamples16(one.data(), n, 2, a, -32768, 32767);
    std::vector<float> model = asFloat;
    FadeSamples16(model.data(), n, 2, b, -32768, 32767);
    for (size_t i = 0; i < one.size(); ++i) ASSERT_EQ(one[i], model[i]) << i;
    EXPECT_EQ(a.gain, b.gain);
    EXPECT_EQ(a.step, b.step);
    // Both sides; the right ramp starts 100 samples in.
    std::vector<int16_t> pair = raw;
    FadeRamp l = StartFadeRamp(n), r = StartFadeRamp(n + 100);
    FadeRamp ml = l, mr = r;
    for (int i = 0; i < 100; ++i) {
      r.gain += r.step;
      r.step += r.change;
    }
    mr = r;
    FadeStereo16(pair.data(), n, l, r, -32768, 32767);
    model = asFloat;
    FadeSamples16(model.data(), n, 2, ml, -32768, 32767);
    FadeSamples16(model.data() + 1, n, 2, mr, -32768, 32767);
    for (size_t i = 0; i < pair.size(); ++i) ASSERT_EQ(pair[i], model[i]) << i;
    EXPECT_EQ(pair[2 * n], raw[2 * n]) << "nothing past the span";
    EXPECT_EQ(l.gain, ml.gain);
    EXPECT_EQ(r.step, mr.step);
  }
}

// 8-bit: integer stepping of the level, (x * (G >> 16)) >> 11.
TEST(FadeKernels, EightBitStepsTheLevelInIntegers) {
  SetFadeParameters(0, 100, 0);
  std::vector<float> v(1000, 100.0f);
  FadeRamp ramp = StartFadeRamp(1000);
  FadeSamples8(v.data(), 1000, 1, ramp, -128, 127);
  EXPECT_EQ(v[0], 0.0f);
  EXPECT_NEAR(v[500], 49.0f, 1.0f);
  EXPECT_NEAR(v[999], 99.0f, 1.0f);
  // With a curve the level's step changes by (f - o) * 2 / n a sample.
  SetFadeParameters(0, 100, 100);
  std::vector<float> curved(1001, 100.0f);
  FadeRamp bent = StartFadeRamp(1000);
  FadeSamples8(curved.data(), 1000, 1, bent, -128, 127);
  EXPECT_NEAR(curved[500], 100.0 * 0.75, 1.0) << "twice as steep at first";
  EXPECT_NEAR(curved[999], 99.0f, 1.0f);
  EXPECT_EQ(curved[1000], 100.0f) << "nothing past the span";
  SetFadeParameters(100, 100, 0);
  std::vector<float> same(10, -100.0f);
  FadeRamp flat = StartFadeRamp(10);
  FadeSamples8(same.data(), 10, 1, flat, -128, 127);
  EXPECT_EQ(same[9], -100.0f) << "the level's top bits are 2^11 at 100 %";
}

// The preview: from the start level along the same parabola, one step a
// pixel; a curve of 100 lies above the straight line in the middle.
TEST(FadeKernels, ThePreviewStepsOncePerPixel) {
  std::vector<LONG> linear(400), steep(400);
  FadePreviewLevels(0, 100, 0, 400, linear.data());
  FadePreviewLevels(0, 100, 100, 400, steep.data());
  EXPECT_EQ(linear[0], 100 * kFadeLevelPerPercent / 400) << "a step before the first pixel";
  EXPECT_EQ(steep[0], 2 * (100 * kFadeLevelPerPercent / 400));
  EXPECT_NEAR(linear[399], 100.0 * kFadeLevelPerPercent, kFadeLevelPerPercent);
  EXPECT_NEAR(linear[199], 50.0 * kFadeLevelPerPercent, kFadeLevelPerPercent);
  EXPECT_GT(steep[199], linear[199] + 20 * kFadeLevelPerPercent);
  EXPECT_NEAR(steep[399], 100.0 * kFadeLevelPerPercent, 2 * kFadeLevelPerPercent);
  EXPECT_EQ(g_FadeParameters.curve, 100);
  FadePreviewLevels(100, 0, 100, 400, steep.data());
  EXPECT_EQ(g_FadeParameters.curve, -100) << "negated when the end lies below the start";
}

}  // namespace
