/*
 * Checks the band functions in two ways: the curve searches and band sums against small inputs
 * worked out by hand, and the filters against a plain convolution or the delayed input. Stereo
 * data is interleaved, left value first. The filter tests feed one signal in consecutive blocks
 * through the same filter objects, so an error in the state carried between blocks shows up as a
 * wrong sample.
 */
#include "trelvo/dsp/BandFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/dsp/FftWrappers.h"

namespace {

using Curve = std::vector<float>;

TEST(BandFunctionsTest, BandEdgesAndCentresOfCurves) {
  // 0.707 of 10 is 7.07.
  const Curve lowPass = {10, 10, 9, 8, 7, 3, 1, 0};
  const Curve highPass = {0, 1, 3, 7.2f, 9, 10, 10, 10};
  const Curve bump = {0, 2, 9.5f, 10, 9.6f, 9.0f, 2, 0};
  const Curve first = {10, 1, 0, 0, 0, 0, 0, 0};
  const Curve late = {0, 0, 0, 0, 0, 0, 10, 5};
  struct Case {
    const char* name;
    // The silent curve is a temporary bound to this reference by brace initialisation, which keeps
    // it alive as long as the array.
    const Curve& values;
    float floor;
    LONG lower;
    double upper;
  } cases[] = {
      {"low-pass", lowPass, 0.0f, 0, 3 + (8 - 7.07) / (8 - 7)},
      {"high-pass", highPass, 0.0f, 3, 7},
      {"a floor above the curve", lowPass, 20.0f, 8, -1},
      {"silence", Curve(8, 0.0f), 0.0f, 8, -1},
      {"only the first value", first, 0.0f, 0, (10 - 7.07) / (10 - 1)},
      {"the last but one value", late, 0.0f, 6, 6 + (10 - 7.07) / (10 - 5)},
  };
  // The lower point is a whole index, while the upper one is interpolated: the low-pass curve
  // falls from 8 to 7 after index 3 and crosses 7.07 at 3.93. When nothing qualifies, the results
  // are the count, 8, and -1.
  for (const Case& c : cases) {
    EXPECT_EQ(FindLowerHalfPowerPoint(c.values.data(), 8, c.floor), c.lower) << c.name;
    EXPECT_NEAR(FindUpperHalfPowerPoint(c.values.data(), 8, c.floor), c.upper, 1e-4) << c.name;
  }
  // Nothing to search.
  EXPECT_EQ(FindLowerHalfPowerPoint(nullptr, 0, 0.0f), 0);
  EXPECT_EQ(FindUpperHalfPowerPoint(lowPass.data(), 0, 0.0f), -1);
  EXPECT_EQ(CenterOfPeakRegion(lowPass.data(), 0), 0.0);
  // Above 9 from index 2 to 4; index 5 is 9.0, not above: (2 + 5) / 2.
  EXPECT_DOUBLE_EQ(CenterOfPeakRegion(bump.data(), 8), 3.5);
  // Only indices 0 and 1 are above 9, since the value at index 2 equals it: (0 + 2) / 2.
  EXPECT_DOUBLE_EQ(CenterOfPeakRegion(lowPass.data(), 8), 1.0);
  // From a's maximum (index 1) on, b first exceeds a at index 4.
  const Curve a = {1, 10, 8, 6, 4, 2};
  const Curve b = {5, 0, 2, 6, 5, 9};
  // At index 0 b is already larger, but that lies before the maximum, and at index 3 both are 6,
  // which doesn't count as exceeding.
  EXPECT_EQ(FindCrossingAfterMaximum(a.data(), b.data(), 6), 4);
  // With the curves swapped, the maximum is at the last index and nothing follows it, so the count
  // comes back.
  EXPECT_EQ(FindCrossingAfterMaximum(b.data(), a.data(), 6), 6) << "no crossing";
}

TEST(BandFunctionsTest, PeaksAndTroughsFillTheRippleBetweenThem) {
  const float big = 500000.0f, top = 900000.0f;
  const Curve c = {0, 600000, big, top, 450000, 800000, 10, 20, 5, 30, 0};
  Curve out(c.size());
  MarkPeaksAndTroughs(c.data(), out.data(), static_cast<LONG>(c.size()));
  // Maxima above 400000 at 1, 3 and 5: indices 1 to 5 become the maximum;
  // 500000 and 450000 are no minima (above 400000); those at 6 and 8 make
  // 6 to 8 the minimum.
  const Curve expected = {0, top, top, top, top, top, 0, 0, 0, 30, 0};
  // The filled stretches take the extremes of the whole curve, 900000 and 0, rather than the
  // nearest peak or trough. The 30 at index 9 is left alone.
  EXPECT_EQ(out, expected);
}

TEST(BandFunctionsTest, SumBandsSumsSolosOrLeavesTheOutput) {
  const Curve b1 = {1, 2, 3, 4}, b2 = {10, 20, 30, 40}, b3 = {100, 200, 300, 400};
  struct Case {
    int bypass, solo, band;
    Curve expected;
  } cases[] = {
      {0, 0, 0, {-1, -1, 333, 444}},
      {0, 1, 2, {-1, -1, 30, 40}},
      {0, 1, 3, {-1, -1, 300, 400}},
      {1, 0, 0, {-1, -1, -1, -1}},
  };
  for (const Case& c : cases) {
    // The -1 filling shows which values were written. Only the second stereo pair may change, and
    // with no solo it becomes 3 + 30 + 300 = 333 and 4 + 40 + 400 = 444.
    Curve out(4, -1.0f);
    SumBands(out.data(), b1.data(), b2.data(), b3.data(), 1, 2, c.bypass, c.solo, c.band);
    EXPECT_EQ(out, c.expected) << "bypass " << c.bypass << " solo " << c.solo << " band " << c.band;
  }
}

// The reference: direct convolution of each side in double precision.
Curve Convolve(const Curve& pairs, const Curve& kernel, int side) {
  const size_t frames = pairs.size() / 2;
  Curve y(frames);
  for (size_t n = 0; n < frames; ++n) {
    double sum = 0.0;
    // Input before the first frame counts as silence, so the sum stops at j = n.
    for (size_t j = 0; j < kernel.size() && j <= n; ++j) sum += kernel[j] * pairs[2 * (n - j) + side];
    y[n] = static_cast<float>(sum);
  }
  return y;
}

// The two sides carry different waves, so a filter that swaps or mixes them fails. The amplitudes
// run into the thousands, which puts the tolerance of 0.5 used below in proportion.
Curve Signal(size_t frames) {
  Curve s(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    s[2 * i] = static_cast<float>(10000.0 * std::sin(0.031 * i) + 3000.0 * std::sin(1.7 * i));
    s[2 * i + 1] = static_cast<float>(8000.0 * std::cos(0.2 * i));
  }
  return s;
}

// Block after block, both band filters give the direct convolution of each
// side, the FFT one with its tail carried over the block edges.
TEST(BandFunctionsTest, FftAndFirBandFiltersConvolveEachSideAcrossBlocks) {
  const LONG length = 64, blocks = 5;
  Curve kernel(33);
  for (size_t j = 0; j < kernel.size(); ++j) kernel[j] = static_cast<float>(0.05 + 0.01 * std::sin(0.7 * j));
  const Curve input = Signal(static_cast<size_t>(length * blocks));
  const Curve wantLeft = Convolve(input, kernel, 0), wantRight = Convolve(input, kernel, 1);
  // The transform is twice the block: 64 frames through 33 taps give 96 output frames, which fit
  // into 128 without wrapping around.
  ASSERT_TRUE(PrepareFftSize(2 * length));
  for (int method : {1, 0}) {
    // Fresh filters for each method keep one run's history out of the next, but they are created
    // outside the block loop so that their state lasts over all five blocks.
    FftBandFilter fft;
    FirBandFilter fir;
    Curve out(input.size(), 0.0f);
    for (LONG b = 0; b < blocks; ++b) {
      const size_t at = static_cast<size_t>(2 * length * b);
      ASSERT_TRUE(FilterBand(method, &fft, &fir, b == 0, 0, length, static_cast<LONG>(kernel.size()), kernel.data(),
                             input.data() + at, out.data() + at));
    }
    for (size_t n = 0; n < wantLeft.size(); ++n) {
      ASSERT_NEAR(out[2 * n], wantLeft[n], 0.5) << "method " << method << " frame " << n;
      ASSERT_NEAR(out[2 * n + 1], wantRight[n], 0.5) << "method " << method << " frame " << n;
    }
  }
  // A kernel longer than the block would wrap around: refused.
  FftBandFilter fft;
  Curve out(2 * 16, 7.0f);
  EXPECT_FALSE(FilterStereoBandFft(&fft, 1, 1, 16, 18, kernel.data(), input.data(), out.data()));
  // The output still holds its filling of 7, so a refused call must not have written anything.
  EXPECT_EQ(out, Curve(2 * 16, 7.0f));
  EXPECT_FALSE(FilterStereoBandFft(&fft, 1, 1, 24, 4, kernel.data(), input.data(), out.data())) << "not a transform size";
}

TEST(BandFunctionsTest, AGainScalesMonoOnceAndStereoTwice) {
  const Curve kernel = {1.0f};
  const Curve input = {1, 2, 3, 4};
  FirBandFilter fir;
  fir.SetTaps(kernel.data(), 1);
  Curve mono(4), stereo(4);
  FilterStereoBandFir(&fir, input.data(), mono.data(), 4, 1, 2.0f);
  // Two stereo frames cover the same four values as four mono frames. A gain of 2 yields a factor
  // of 4 here, against 2 for mono.
  FilterStereoBandFir(&fir, input.data(), stereo.data(), 2, 0, 2.0f);
  EXPECT_EQ(mono, (Curve{2, 4, 6, 8}));
  EXPECT_EQ(stereo, (Curve{4, 8, 12, 16}));
}

// The band and its complement add up to the input delayed by the ring,
// block after block; the ring position carries over.
TEST(BandFunctionsTest, ABandAndItsComplementAddUpToTheDelayedInput) {
  const LONG frames = 40, delay = 3;
  const Curve input = Signal(static_cast<size_t>(frames));
  // Seven equal taps that add up to 1 form a symmetric average, whose output lags by three frames.
  Curve kernel(2 * delay + 1, 1.0f / (2 * delay + 1));  // group delay of `delay` frames
  FirBandFilter fir;
  fir.SetTaps(kernel.data(), static_cast<LONG>(kernel.size()));
  Curve band(input.size()), rest(input.size());
  // Three frames of two values each make six ring entries, matching the lag of the filter.
  Curve ring(2 * delay, 0.0f);
  LONG position = 0;
  for (LONG b = 0; b < 4; ++b) {
    const size_t at = static_cast<size_t>(2 * 10 * b);
    FilterStereoBandFir(&fir, input.data() + at, band.data() + at, 10, 0, 1.0f);
    // The returned position goes into the next call; starting again from 0 would lose the place in
    // the ring, because a block's 20 values are no multiple of 6.
    position = SubtractBand(0, 10, input.data() + at, band.data() + at, rest.data() + at, position, ring.data(),
                            static_cast<LONG>(ring.size()), 0, 1.0f);
  }
  for (size_t i = 0; i < input.size(); ++i) {
    // The first six values have no delayed input yet, so band and complement must cancel to 0
    // there.
    const float delayed = i >= static_cast<size_t>(2 * delay) ? input[i - 2 * delay] : 0.0f;
    ASSERT_NEAR(band[i] + rest[i], delayed, 0.01) << "value " << i;
  }
}

}  // namespace
