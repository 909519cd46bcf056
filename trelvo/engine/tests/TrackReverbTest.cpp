#include "trelvo/engine/TrackReverb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/dsp/EchoParameters.h"
#include "trelvo/engine/SampleKernels.h"

namespace {

class TrackReverbTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_ClipCountLeft = g_ClipCountRight = g_ClipCountThird = 0;
    savedResolution_ = g_MixResolution;
  }
  void TearDown() override {
    FreeEchoBuffers(nullptr, &reverb_);
    g_MixResolution = savedResolution_;
  }

  // An echo over a line of `length` samples held by the test.
  template <typename T>
  EchoSettings Echo(std::vector<T>& line, LONG delay, LONG level, LONG mode) {
    EchoSettings e{};
    e.es_DelayLength = delay;
    e.es_Level = level;
    e.es_Mode = mode;
    e.es_Buffer = line.data();
    e.es_BufferBytes = static_cast<LONG>(line.size() * sizeof(T));
    return e;
  }

  ReverbState reverb_{};
  LONG savedResolution_;
};

TEST_F(TrackReverbTest, ThePlainEchoAddsTheLineDMinusTwoSamplesLater) {
  std::vector<SHORT> line(100, 0);
  EchoSettings e = Echo(line, 100, 16384, ECHO_PLAIN);
  std::vector<SHORT> buf(200, 0);
  buf[0] = 1000;
  ProcessEcho16(&e, buf.data(), 100, 2, nullptr, 0);
  for (size_t i = 1; i < buf.size(); ++i) {
    if (i == 98 || i == 198) continue;
    ASSERT_EQ(buf[i], 0) << i;
  }
  EXPECT_EQ(buf[0], 1000);
  EXPECT_EQ(buf[98], 500);
  EXPECT_EQ(buf[198], 0);  // no feedback
  EXPECT_EQ(e.es_ReadPosition, 0);  // 200 samples around a line of 100
}

TEST_F(TrackReverbTest, LevelZeroPassesTheInputAndStillFillsTheLine) {
  std::vector<SHORT> line(50, 0);
  EchoSettings e = Echo(line, 50, 0, ECHO_PLAIN);
  e.es_ReadPosition = 10;
  std::vector<SHORT> buf(20), copy;
  for (size_t i = 0; i < buf.size(); ++i) buf[i] = static_cast<SHORT>(i + 1);
  copy = buf;
  ProcessEcho16(&e, buf.data(), 10, 2, nullptr, 0);
  EXPECT_EQ(buf, copy);
  // Written from R + D - 2 = 58, wrapped to 8.
  for (int i = 0; i < 20; ++i) EXPECT_EQ(line[(8 + i) % 50], i + 1) << i;
  EXPECT_EQ(e.es_ReadPosition, 30);
}

TEST_F(TrackReverbTest, AShortDelayOrAMissingLineLeavesTheBlockAlone) {
  std::vector<float> line(64, 0.5f);
  std::vector<float> buf(16, 0.25f), copy = buf;
  for (LONG delay : {0L, 1L}) {
    EchoSettings e = Echo(line, delay, 32767, ECHO_FEEDBACK);
    e.es_ReadPosition = 5;
    ProcessEchoFloat(&e, buf.data(), 8, 2, nullptr, 0);
    EXPECT_EQ(buf, copy) << delay;
    EXPECT_EQ(e.es_ReadPosition, 5);
  }
  EchoSettings none = Echo(line, 64, 32767, ECHO_FEEDBACK);
  none.es_Buffer = nullptr;
  ProcessEchoFloat(&none, buf.data(), 8, 2, nullptr, 0);
  EXPECT_EQ(buf, copy);
  // A stored delay longer than the line is held to it.
  std::vector<SHORT> small(10, 0);
  EchoSettings big = Echo(small, 5000, 32767, ECHO_FEEDBACK);
  std::vector<SHORT> b16(40, 1000);
  ProcessEcho16(&big, b16.data(), 20, 2, nullptr, 0);
  EXPECT_GE(big.es_ReadPosition, 0);
  EXPECT_LT(big.es_ReadPosition, 10);
}

TEST_F(TrackReverbTest, FeedbackAtFullScaleSaturatesAndCounts) {
  std::vector<SHORT> line(20, 0);
  EchoSettings e = Echo(line, 20, 32767, ECHO_FEEDBACK);
  std::vector<SHORT> buf(400, 32767);
  ProcessEcho16(&e, buf.data(), 200, 2, nullptr, 0);
  for (SHORT s : buf) ASSERT_GT(s, 0);  // never wraps to negative
  EXPECT_EQ(buf.back(), 32767);
  EXPECT_GT(g_ClipCountLeft, 300);
}

TEST_F(TrackReverbTest, DelayOnlyGivesTheDelayedSignal) {
  std::vector<float> line(10, 0.0f);
  EchoSettings e = Echo(line, 10, 32767, ECHO_DELAY_ONLY);
  std::vector<float> buf(20, 0.0f);
  buf[0] = 1.0f;
  ProcessEchoFloat(&e, buf.data(), 10, 2, nullptr, 0);
  EXPECT_EQ(buf[0], 0.0f);
  EXPECT_FLOAT_EQ(buf[8], 1.0f);
  EXPECT_EQ(buf[9], 0.0f);
}

TEST_F(TrackReverbTest, TheMultiTapEchoFeedsItsTapsWithoutWrapping) {
  // D = 100: taps at 28, 42, 54, 70 and 96 samples ahead of the reader.
  std::vector<SHORT> line(100, 0);
  line[28] = 30000;
  EchoSettings e = Echo(line, 100, 32767, ECHO_MULTI_TAP);
  SHORT x[2] = {32767, 0};
  ProcessEcho16(&e, x, 1, 2, nullptr, 0);
  EXPECT_EQ(line[28], 32767);  // 30000 + 11998 saturates
  const LONG l = static_cast<LONG>(0.4 * 32767);
  EXPECT_EQ(line[42], (32767 * ((l * -25000) >> 15)) >> 15);
  EXPECT_EQ(line[54], (32767 * ((l * 16000) >> 15)) >> 15);
  EXPECT_EQ(line[70], (32767 * ((l * -9000) >> 15)) >> 15);
  EXPECT_EQ(line[96], (32767 * ((l * 7000) >> 15)) >> 15);

  std::vector<float> fl(100, 0.0f);
  EchoSettings ef = Echo(fl, 100, 32767, ECHO_MULTI_TAP);
  fl[96] = 5.0f;  // the fifth tap sets its sample
  float f[2] = {1.0f, 0.0f};
  ProcessEchoFloat(&ef, f, 1, 2, nullptr, 0);
  EXPECT_FLOAT_EQ(fl[28], 0.3f * 1.2f);
  EXPECT_FLOAT_EQ(fl[96], 0.07f * 1.2f);
}

TEST_F(TrackReverbTest, AMonoTrackEchoesOnItsOwnChannel) {
  std::vector<float> line(8, 0.0f);
  EchoSettings e = Echo(line, 8, 32767, ECHO_DELAY_ONLY);
  std::vector<float> buf(32, 7.0f);
  buf[0] = 1.0f;
  ProcessEchoFloat(&e, buf.data(), 16, 1, nullptr, 0);
  for (size_t i = 1; i < buf.size(); i += 2) ASSERT_EQ(buf[i], 7.0f) << i;
  EXPECT_FLOAT_EQ(buf[2 * 6], 1.0f);  // six samples of the line later
  std::vector<float> line2(8, 0.0f);
  EchoSettings c = Echo(line2, 8, 32767, ECHO_DELAY_ONLY);
  std::vector<float> mono(16, 0.0f);
  mono[0] = 1.0f;
  ProcessEchoFloat(&c, mono.data(), 16, 1, nullptr, 1);
  EXPECT_FLOAT_EQ(mono[6], 1.0f);
}

TEST_F(TrackReverbTest, TheReverbLeavesATailAndClearsItWhenItDiesAway) {
  g_MixResolution = MIX_FLOAT;
  reverb_.rs_Build1 = 20.0f;
  reverb_.rs_Build2 = 500.0f;
  reverb_.rs_Damping = 0.75f;
  BuildReverbLines(&reverb_);
  ASSERT_NE(reverb_.rs_Buffer, nullptr);
  std::vector<float> buf(2 * 4410, 0.0f);
  buf[0] = 1.0f;
  ProcessReverbFloat(&reverb_, 16384, buf.data(), static_cast<LONG>(buf.size()), 2, 0);
  EXPECT_NEAR(reverb_.rs_Dry, 1.0f - 16384 / 32767.0f, 1e-6);
  EXPECT_NEAR(buf[0], reverb_.rs_Dry, 1e-6);  // dry only: the lines are still empty
  double tailLeft = 0, tailRight = 0;
  for (size_t i = 2 * 900; i < buf.size(); i += 2) {
    tailLeft += std::fabs(buf[i]);
    tailRight += std::fabs(buf[i + 1]);
  }
  EXPECT_GT(tailLeft, 0.01);
  EXPECT_GT(tailRight, 0.001);  // the width feeds the left tail into the right output
  // Tiny leftovers: the next block finds them below the threshold.
  for (LONG i = 0; i < reverb_.rs_BufferLength; ++i) reverb_.rs_Buffer[i] = reverb_.rs_Buffer[i] != 0 ? 1e-12f : 0.0f;
  std::vector<float> silence(64, 0.0f);
  ProcessReverbFloat(&reverb_, 16384, silence.data(), 64, 2, 0);
  for (float v : silence) ASSERT_EQ(v, 0.0f);
  for (float lp : reverb_.rs_LowPass) EXPECT_EQ(lp, 0.0f);
}

TEST_F(TrackReverbTest, ReverbModeWithLevelZeroLeavesTheSignal) {
  g_MixResolution = MIX_16BIT;
  BuildReverbLines(&reverb_);
  std::vector<SHORT> line(100, 0);
  EchoSettings e = Echo(line, 100, 0, ECHO_REVERB);
  std::vector<SHORT> buf(64, 1000), copy = buf;
  ProcessEcho16(&e, buf.data(), 32, 2, &reverb_, 0);
  EXPECT_EQ(buf, copy);
  e.es_Level = 32767;
  ProcessEcho16(&e, buf.data(), 32, 2, &reverb_, 0);
  EXPECT_NE(buf, copy);  // wet only: the dry share is 0
}

TEST_F(TrackReverbTest, SixteenBitReverbLimitsAndCounts) {
  g_MixResolution = MIX_16BIT;
  reverb_.rs_Build1 = 1.0f;
  reverb_.rs_Build2 = 10000.0f;
  reverb_.rs_Damping = 1.0f;
  BuildReverbLines(&reverb_);
  ASSERT_NE(reverb_.rs_Buffer, nullptr);
  std::vector<SHORT> buf(2 * 2000, 32767);
  ProcessReverb16(&reverb_, 16384, buf.data(), static_cast<LONG>(buf.size()), 2, 0);
  EXPECT_GT(g_ClipCountLeft, 0);
  EXPECT_GT(g_ClipCountRight, 0);
  for (SHORT s : buf) ASSERT_GE(s, -32768);
}

}  // namespace
