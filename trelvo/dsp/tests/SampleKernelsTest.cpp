// The per-format kernels of the destructive sample operations on tables of
// samples: the extremes of each type, clipping, odd values and one side of
// interleaved material.
#include "trelvo/dsp/SampleKernels.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using V8 = std::vector<int8_t>;
using V16 = std::vector<int16_t>;
using VF = std::vector<float>;

TEST(SampleKernels, InvertTakesTheSmallestValueToTheLargest) {
  // The last value of each table lies beyond the count: it stays.
  V16 s16{-32768, -32767, -1, 0, 1, 32767, 9};
  InvertSamples(s16.data(), 6, 1, -32768, 32767);
  EXPECT_EQ(s16, (V16{32767, 32767, 1, 0, -1, -32767, 9}));
  V8 s8{-128, -127, -5, 0, 127, 9};
  InvertSamples(s8.data(), 5, 1, -128, 127);
  EXPECT_EQ(s8, (V8{127, 127, 5, 0, -127, 9}));
  VF f{-1.0f, 0.25f, 8388607.0f, -8388608.0f, 9.0f};
  InvertSamples(f.data(), 4, 1, 0, 0);
  EXPECT_EQ(f, (VF{1.0f, -0.25f, -8388607.0f, 8388608.0f, 9.0f})) << "floats are not held";
  // The right side of interleaved samples only.
  V16 lr{100, -32768, 200, 300};
  InvertSamples(lr.data() + 1, 2, 2, -32768, 32767);
  EXPECT_EQ(lr, (V16{100, 32767, 200, -300}));
}

TEST(SampleKernels, AmplitudeShiftsAndClips) {
  struct Case {
    const char* name;
    int exponent;
    V16 in, out;
  } cases16[] = {
      // The last value lies beyond the count.
      {"double", 1, {0, 1, -1, 16383, 16384, -16384, -16385, 32767, -32768, 9}, {0, 2, -2, 32766, 32767, -32768, -32768, 32767, -32768, 9}},
      // Arithmetic shift: odd negative values go down, odd positive ones down too.
      {"halve", -1, {0, 1, -1, 3, -3, 32767, -32768, 9}, {0, 0, -1, 1, -2, 16383, -16384, 9}},
  };
  for (Case c : cases16) {
    ShiftAmplitude(c.in.data(), static_cast<LONGLONG>(c.in.size()) - 1, 1, c.exponent, -32768, 32767);
    EXPECT_EQ(c.in, c.out) << c.name;
  }
  V8 s8{63, 64, -64, -65, -128, 127};
  ShiftAmplitude(s8.data(), 6, 1, 1, -128, 127);
  EXPECT_EQ(s8, (V8{126, 127, -128, -128, -128, 127}));
  V8 h8{-128, -1, 1, 127};
  ShiftAmplitude(h8.data(), 4, 1, -1, -128, 127);
  EXPECT_EQ(h8, (V8{-64, -1, 0, 63}));
  VF f{0.75f, -3.0f, 8388607.0f, 9.0f};
  ShiftAmplitude(f.data(), 3, 1, 1, 0, 0);
  EXPECT_EQ(f, (VF{1.5f, -6.0f, 16777214.0f, 9.0f}));
  ShiftAmplitude(f.data(), 3, 1, -1, 0, 0);
  EXPECT_EQ(f, (VF{0.75f, -3.0f, 8388607.0f, 9.0f}));
  // One side of a pair: the other keeps its value.
  V16 lr{1000, 1000, -1000, -1000};
  ShiftAmplitude(lr.data(), 2, 2, 1, -32768, 32767);
  EXPECT_EQ(lr, (V16{2000, 1000, -2000, -1000}));
}

TEST(SampleKernels, DifferentiateStartsAtZeroAndClipsSixteenBits) {
  V16 s{100, 300, -32768, 32767, 32767, 0, 9};
  int16_t previous = s[0];
  DifferentiateSamples(s.data(), 3, 1, previous, -32768, 32767);
  // The carried sample continues in the next block.
  DifferentiateSamples(s.data() + 3, 3, 1, previous, -32768, 32767);
  EXPECT_EQ(s, (V16{0, 200, -32768, 32767, 0, -32767, 9}));
  VF f{1.0f, -1.0f, 0.5f, 9.0f};
  float p = f[0];
  DifferentiateSamples(f.data(), 3, 1, p);
  EXPECT_EQ(f, (VF{0.0f, -2.0f, 1.5f, 9.0f})) << "floats are not held";
  V16 lr{10, 5, 30, 5, 20, 9};
  int16_t left = lr[0];
  DifferentiateSamples(lr.data(), 3, 2, left, -32768, 32767);
  EXPECT_EQ(lr, (V16{0, 5, 20, 5, -10, 9}));
}

TEST(SampleKernels, HalvingTakesTheIntegerAverageOfEachPair) {
  // Stereo frames: (a, b) pairs per side.
  const V16 in{-32768, 32767, -32767, 32766, 3, -3, 4, -4, 1, 0, 2, 0};
  V16 out(7, 9);
  HalveFrames(in.data(), out.data(), 3, 2);
  // (-32768 - 32767) / 2 = -32767 (toward zero), (32767 + 32766) / 2 = 32766,
  // (3 + 4) / 2 = 3, (-3 - 4) / 2 = -3, (1 + 2) / 2 = 1.
  EXPECT_EQ(out, (V16{-32767, 32766, 3, -3, 1, 0, 9}));
  const V8 in8{-128, -127, 127, 126};
  V8 out8(2);
  HalveFrames(in8.data(), out8.data(), 2, 1);
  EXPECT_EQ(out8, (V8{-127, 126}));
  const VF inf{1.0f, 2.0f, -0.5f, 0.25f};
  VF outf(2);
  HalveFrames(inf.data(), outf.data(), 2, 1);
  EXPECT_EQ(outf, (VF{1.5f, -0.125f}));
}

TEST(SampleKernels, DoublingInterleavesMeansWithTheSamples) {
  const V16 in{-30, 10, 21, 32767};
  V16 out(8);
  DoubleFrames(in.data(), nullptr, out.data(), 4, 1);
  // The first frame stands for its missing predecessor; (10 + 21) / 2 = 15,
  // (21 + 32767) / 2 = 16394, no overflow of the sum.
  EXPECT_EQ(out, (V16{-30, -30, -10, 10, 15, 21, 16394, 32767}));
  // A block after another takes its predecessor from the frame before.
  const V16 before{-32768, 100};
  const V16 pair{-32767, 101};
  V16 twice(4);
  DoubleFrames(pair.data(), before.data(), twice.data(), 1, 2);
  EXPECT_EQ(twice, (V16{-32767, 100, -32767, 101}));
  const V8 in8{-128, 127};
  V8 out8(4);
  DoubleFrames(in8.data(), nullptr, out8.data(), 2, 1);
  EXPECT_EQ(out8, (V8{-128, -128, 0, 127}));
  const VF inf{0.5f, -0.25f};
  VF outf(4);
  DoubleFrames(inf.data(), nullptr, outf.data(), 2, 1);
  EXPECT_EQ(outf, (VF{0.5f, 0.5f, 0.125f, -0.25f}));
}

TEST(SampleKernels, ReverseExchangesOneSideFromBothEnds) {
  V16 front{1, 10, 2, 20}, back{3, 30, 4, 40};
  ExchangeReversed(front.data(), back.data(), 2, 2);
  EXPECT_EQ(front, (V16{4, 10, 3, 20}));
  EXPECT_EQ(back, (V16{2, 30, 1, 40}));
  VF f{1, 2, 3, 4, 5};
  ExchangeReversed(f.data(), f.data() + 3, 2, 1);  // an odd middle stays
  EXPECT_EQ(f, (VF{5, 4, 3, 2, 1}));
}

}  // namespace
