// The stereo enhancer's band processing: width and balance in both pan
// modes, the old-project width, and the output conversion.
#include <gtest/gtest.h>

#include "trelvo/dsp/EnhancerKernels.h"
#include "trelvo/store/Progress.h"

namespace {

TEST(EnhancerBandStereo, WidthAndPanInBothModes) {
  g_KeepRunning = 1;
  const float L = 9000.0f, R = 3000.0f;
  const struct {
    float width, pan;
    LONG mode, oldVip;
    float left, right;
  } kCases[] = {
      {100, 100, 0, 0, L, R},                                         // unchanged
      {100, 100, 1, 0, L, R},
      {0, 100, 0, 0, 2.0f / 3 * (L + R), 2.0f / 3 * (L + R)},         // mono, level compensated
      {0, 100, 0, 1, L + R, L + R},                                   // old projects: no compensation
      {200, 100, 1, 0, 4.0f / 3 * (L - R), -4.0f / 3 * (L - R)},      // only the side signal
      {200, 100, 0, 0, 4.0f / 3 * (L - R), 4.0f / 3 * (R - L)},
      {0, 100, 1, 0, 2.0f / 3 * (L + R), 2.0f / 3 * (L + R)},         // only the mid signal
      {100, 0, 0, 0, 0.0f, R},                                        // pan 0 silences the left channel
      {100, 200, 0, 0, L, 0.0f},                                      // pan 200 the right one
      {100, 50, 0, 0, 0.5f * L, R},
      {100, 0, 1, 0, (L - R) / 2, 0.5f * (L + R) - (L - R) / 2},      // mode 1: only the left mid goes
      {100, 100, 2, 0, L, R},                                         // another mode: unchanged
  };
  for (const auto& k : kCases) {
    float frames[4] = {L, R, L, R};
    EnhancerBandStereo(frames, 2, k.width, k.pan, k.mode, k.oldVip);
    for (int f = 0; f < 2; ++f) {
      EXPECT_NEAR(frames[2 * f], k.left, 0.05f) << k.width << " " << k.pan << " mode " << k.mode;
      EXPECT_NEAR(frames[2 * f + 1], k.right, 0.05f) << k.width << " " << k.pan << " mode " << k.mode;
    }
  }
  // A single frame is processed too; a count of 0 touches nothing.
  float one[4] = {L, R, L, R};
  EnhancerBandStereo(one, 1, 0.0f, 100.0f, 0, 1);
  EXPECT_FLOAT_EQ(one[0], L + R);
  EXPECT_FLOAT_EQ(one[2], L);
  EnhancerBandStereo(one + 2, 0, 0.0f, 100.0f, 0, 1);
  EXPECT_FLOAT_EQ(one[2], L);
}

TEST(EnhancerBandStereo, OutputConversion) {
  const struct {
    float in;
    SHORT out;
  } kCases[] = {{32768.0f, 32767}, {-32768.0f, -32767}, {-40000.0f, -32767}, {100.9f, 100}, {-100.9f, -100}};
  for (const auto& k : kCases) EXPECT_EQ(EnhancerOutput16(k.in), k.out) << k.in;
  EXPECT_FLOAT_EQ(EnhancerOutputFloat(32768.0f), 1.0f);
}

}  // namespace
