/*
 * Checks the equalizer band kernels, float and 16-bit, for one band and for two in cascade, on
 * interleaved stereo. PeakBand builds a band's state, Noise supplies a repeatable signal, and
 * Reference computes the same recurrence for one channel in double precision. The kernels
 * overwrite the samples and advance the histories in the state they are given, so runs that are to
 * be compared need their own copies of both. Bands that only scale make rounding, clipping and
 * stepping checkable by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/VectorKernels.h"

namespace {

// A peak band with the coefficients of a real design (+6 dB at 1 kHz at
// 44100 Hz); zero histories.
EqFilterState PeakBand(float e, float c, float m, float g = 1.47f) {
  EqFilterState s = {};
  s.efs_Gain = g;
  s.efs_Coef[0] = e;
  s.efs_Coef[1] = c;
  s.efs_Coef[2] = (c + 1) * e;
  s.efs_Coef[3] = m;
  s.efs_Coef[4] = 1 - m;
  return s;
}

// The band recurrence in double precision, one channel.
struct Reference {
  double g, c2, c3, c4, c5;
  double u1 = 0, u2 = 0, a1 = 0, a2 = 0;
  explicit Reference(const EqFilterState& s)
      : g(s.efs_Gain), c2(s.efs_Coef[1]), c3(s.efs_Coef[2]), c4(s.efs_Coef[3]), c5(s.efs_Coef[4]) {}
  double Step(double x) {
    double u = g * x;
    // a is a second-order all-pass of the scaled input u. The output mixes u + a and u - a with
    // weights that add up to 1.
    double a = u2 + c2 * u + c3 * u1 - c3 * a1 - c2 * a2;
    // The older values are shifted before the newer ones are overwritten; the other order would
    // lose a step of history.
    u2 = u1;
    u1 = u;
    a2 = a1;
    a1 = a;
    return (u + a) * c4 + (u - a) * c5;
  }
};

std::vector<float> Noise(size_t n) {
  std::vector<float> v(n);
  unsigned seed = 12345;
  for (float& x : v) {
    seed = seed * 1103515245u + 12345u;
    x = static_cast<float>(((seed >> 8) & 0xFFFF) / 65536.0 - 0.5);
  }
  return v;
}

TEST(EqKernelsTest, OneBandFollowsTheBandRecurrenceOnBothChannels) {
  EqFilterState band = PeakBand(-0.9898f, 0.8672f, 0.3333f);
  std::vector<float> buf = Noise(2 * 4000);
  std::vector<float> in = buf;
  EqStereoFloat1(&band, buf.data(), 4000, 2, 2);
  Reference left(PeakBand(-0.9898f, 0.8672f, 0.3333f)), right = left;
  for (size_t i = 0; i < 4000; ++i) {
    ASSERT_NEAR(buf[2 * i], left.Step(in[2 * i]), 1e-4) << i;
    ASSERT_NEAR(buf[2 * i + 1], right.Step(in[2 * i + 1]), 1e-4) << i;
  }
}

TEST(EqKernelsTest, StateCarriesFromBlockToBlockAndTwoBandsCascade) {
  EqFilterState a = PeakBand(-0.99f, 0.9f, 0.25f), b = PeakBand(-0.5f, 0.7f, 0.6f, 0.9f);
  std::vector<float> whole = Noise(2 * 1000), split = whole, twice = whole;
  EqFilterState a1 = a, b1 = b, a2 = a, b2 = b, a3 = a, b3 = b;
  EqStereoFloat2(&a1, &b1, whole.data(), 1000, 2, 2);
  EqStereoFloat2(&a2, &b2, split.data(), 300, 2, 2);
  // 300 frames of two samples end at index 600, where the second block goes on with the same
  // states.
  EqStereoFloat2(&a2, &b2, split.data() + 600, 700, 2, 2);
  EqStereoFloat1(&a3, twice.data(), 1000, 2, 2);
  EqStereoFloat1(&b3, twice.data(), 1000, 2, 2);
  EXPECT_EQ(whole, split);
  EXPECT_EQ(whole, twice);
  EXPECT_EQ(std::memcmp(&a1, &a2, sizeof a1), 0);
  EXPECT_EQ(std::memcmp(&b1, &b3, sizeof b1), 0);
}

TEST(EqKernelsTest, SixteenBitKernelsTruncateLeftRoundRightAndClip) {
  // A band that only scales: c = e = 0 and m = 0.5 give y = g x.
  EqFilterState band = PeakBand(0.0f, 0.0f, 0.5f, 0.375f);
  struct Case {
    SHORT in, left, right;
  };
  // With a gain of 0.375 the exact results are 1.5, -1.5, 4.5, 7.5 and 0: the left channel drops
  // the fraction, the right rounds halves to the even neighbour, 4.5 to 4 and 7.5 to 8.
  const Case cases[] = {{4, 1, 2}, {-4, -1, -2}, {12, 4, 4}, {20, 7, 8}, {0, 0, 0}};
  for (const Case& c : cases) {
    EqFilterState s = band;
    SHORT frame[2] = {c.in, c.in};
    EqStereo16x1(&s, frame, 1, 2, 2);
    EXPECT_EQ(frame[0], c.left) << c.in;
    EXPECT_EQ(frame[1], c.right) << c.in;
  }
  EqFilterState loud = PeakBand(0.0f, 0.0f, 0.5f, 4.0f), twice = loud;
  SHORT frames[4] = {10000, -10000, 3, -3};
  EqStereo16x2(&loud, &twice, frames, 2, 2, 2);
  EXPECT_EQ(frames[0], 32767);
  EXPECT_EQ(frames[1], -32768);
  EXPECT_EQ(frames[2], 48);  // 3 x 16, without rounding between the bands
  EXPECT_EQ(frames[3], -48);
}

TEST(EqKernelsTest, KernelsRunOnlyOnTwoChannelsAndStepByTheFrameStep) {
  EqFilterState band = PeakBand(0.0f, 0.0f, 0.5f, 2.0f), other = band;
  float f[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EqStereoFloat1(&band, f, 2, 1, 2);
  EqStereoFloat2(&band, &other, f, 2, 3, 2);
  for (float v : f) EXPECT_EQ(v, 1.0f);
  SHORT s[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  EqStereo16x1(&band, s, 2, 1, 2);
  for (SHORT v : s) EXPECT_EQ(v, 1);
  // Frames of four samples: only the first two of each are filtered.
  EqStereoFloat1(&band, f, 2, 2, 4);
  const float expected[8] = {2, 2, 1, 1, 2, 2, 1, 1};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(f[i], expected[i]) << i;
}

TEST(EqKernelsTest, DecayedHistoriesAreStoredAsZero) {
  EqFilterState band = PeakBand(-0.5f, 0.5f, 0.5f);
  // 1e-31 is still a normal float, the smallest being about 1.2e-38, so the zeros expected below
  // do not depend on the processor flushing denormals.
  band.efs_OutLeft[0] = 1e-31f;
  band.efs_OutRight[0] = 1e-31f;
  float f[2] = {0.0f, 0.0f};
  EqStereoFloat1(&band, f, 1, 2, 2);
  EXPECT_EQ(band.efs_OutLeft[0], 0.0f);
  EXPECT_EQ(band.efs_OutRight[0], 0.0f);
}

}  // namespace
