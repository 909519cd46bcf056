// The fade kernels of the three sample types and the preview's stepping.
#include <gtest/gtest.h>

#include <cmath>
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
