/*
 * Checks how the echo and reverb parameter code sizes, clears, keeps and frees its delay lines.
 * The fixture sets both structs to their defaults and records the byte count of kEchoMemType, so
 * tests measure allocations as differences from that start. Echo and reverb lines are booked under
 * the same memory type, and the code under test reads the globals g_MixResolution and
 * g_MixProject, which teardown puts back.
 */
#include "trelvo/dsp/EchoParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

class EchoParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedResolution_ = g_MixResolution;
    SetEchoDefaults(&echo_);
    ResetReverb(&reverb_);
    classBefore_ = GetMemTypeCount(kEchoMemType);
  }
  // Frees before comparing the counts, so a line lost during a rebuild shows up here in each test.
  // One test has already freed its buffers by this point, so FreeEchoBuffers must also accept
  // being called twice.
  void TearDown() override {
    FreeEchoBuffers(&echo_, &reverb_);
    EXPECT_EQ(GetMemTypeCount(kEchoMemType), classBefore_);
    g_MixResolution = savedResolution_;
    g_MixProject = nullptr;
  }
  EchoSettings echo_;
  ReverbState reverb_;
  LONG savedResolution_;
  LONG classBefore_;
};

TEST_F(EchoParametersTest, TheDelayLineIsSizedByDelayAndResolution) {
  g_MixResolution = MIX_16BIT;
  UpdateEchoParameters(&echo_, &reverb_, 0.5f, 0);
  // The default delay is half a second: 0.5 x 44100 = 22050 samples, at 2 bytes each 44100 bytes.
  // MIX_FLOAT doubles the bytes to 88200 but not the length.
  EXPECT_EQ(echo_.es_DelayLength, 22050);
  EXPECT_EQ(echo_.es_BufferBytes, 44100);
  EXPECT_EQ(echo_.es_Level, 16384);
  EXPECT_EQ(GetMemTypeCount(kEchoMemType) - classBefore_, 44100);
  g_MixResolution = MIX_FLOAT;
  UpdateEchoParameters(&echo_, &reverb_, 0.5f, 0);
  EXPECT_EQ(echo_.es_BufferBytes, 88200);
  EXPECT_EQ(GetMemTypeCount(kEchoMemType) - classBefore_, 88200);
  // The mix project's rate.
  auto project = std::make_unique<ProjektInfo>();
  project->pi_Rate = 48000;
  g_MixProject = project.get();
  UpdateEchoParameters(&echo_, &reverb_, 0.5f, 0);
  EXPECT_EQ(echo_.es_DelayLength, 24000);
  // The project dies at the end of this scope, before TearDown runs, so the global must let go of
  // it here.
  g_MixProject = nullptr;
}

TEST_F(EchoParametersTest, LevelZeroFreesTheLineAndALaterLevelGetsAClearedOne) {
  g_MixResolution = MIX_16BIT;
  UpdateEchoParameters(&echo_, &reverb_, 0.25f, 0);
  ASSERT_NE(echo_.es_Buffer, nullptr);
  // A marked sample and read position show whether the next call keeps the line or replaces it.
  static_cast<SHORT*>(echo_.es_Buffer)[100] = 1234;
  echo_.es_ReadPosition = 77;
  UpdateEchoParameters(&echo_, &reverb_, 0.25f, 0);  // same size: the line stays
  EXPECT_EQ(static_cast<SHORT*>(echo_.es_Buffer)[100], 1234);
  EXPECT_EQ(echo_.es_ReadPosition, 77);
  UpdateEchoParameters(&echo_, &reverb_, 0.0f, 0);
  EXPECT_EQ(echo_.es_Buffer, nullptr);
  EXPECT_EQ(echo_.es_BufferBytes, 0);
  EXPECT_EQ(GetMemTypeCount(kEchoMemType), classBefore_);
  UpdateEchoParameters(&echo_, &reverb_, 0.25f, 0);
  ASSERT_NE(echo_.es_Buffer, nullptr);
  EXPECT_EQ(static_cast<SHORT*>(echo_.es_Buffer)[100], 0);
  EXPECT_EQ(echo_.es_ReadPosition, 0);
}

TEST_F(EchoParametersTest, ALevelSurvivesRebuildsFromItself) {
  g_MixResolution = MIX_FLOAT;
  for (LONG level : {1L, 100L, 16383L, 16384L, 32766L, 32767L}) {
    echo_.es_Level = level;
    // Dividing by 32768 is exact in a float, so a drifting level could only come from the
    // conversion back. Three rounds expose a loss that adds up.
    for (int i = 0; i < 3; ++i) UpdateEchoParameters(&echo_, &reverb_, echo_.es_Level / 32768.0f, 0);
    EXPECT_EQ(echo_.es_Level, level);
  }
  UpdateEchoParameters(&echo_, &reverb_, 1.0f, 0);
  // 1.0 x 32768 would be 32768, so full level is capped one below.
  EXPECT_EQ(echo_.es_Level, 32767);
}

TEST_F(EchoParametersTest, TheReverbLinesFollowRoomSizeAndTime) {
  BuildReverbLines(&reverb_);
  const LONG expected[16] = {882, 1001, 1144, 1191, 1430, 1573, 1764, 1907, 929, 953, 1048, 1287, 617, 617, 617, 617};
  LONG total = 0;
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(reverb_.rs_LineLengths[i], expected[i]) << i;
    total += expected[i];
  }
  EXPECT_EQ(reverb_.rs_BufferLength, total);
  EXPECT_EQ(GetMemTypeCount(kEchoMemType) - classBefore_, total * 4);
  // The feedback makes a line decay by 60 dB over the reverb time: 10^(-3 x 882 / 66150) =
  // 10^-0.04, about 0.912.
  EXPECT_NEAR(reverb_.rs_Feedback[0], std::pow(10.0, -3.0 * 882 / (1.5 * 44100)), 1e-6);
  EXPECT_NEAR(reverb_.rs_AllPass, 1 / std::sqrt(2.0), 1e-7);
  EXPECT_FLOAT_EQ(reverb_.rs_Width, 0.8f);
  EXPECT_EQ(reverb_.rs_Rate, 44100);
  struct Case {
    float room, time;
    float roomAfter, timeAfter;
  };
  // Room size is held to 1 ... 50 and time to 20 ... 10000, and the limited values are written
  // back. A room of 80 becomes 50, giving a first line of 2205 samples.
  for (Case c : {Case{80, 5, 50, 20}, Case{-3, 20000, 1, 10000}, Case{10, 700, 10, 700}}) {
    reverb_.rs_Build1 = c.room;
    reverb_.rs_Build2 = c.time;
    BuildReverbLines(&reverb_);
    EXPECT_FLOAT_EQ(reverb_.rs_Build1, c.roomAfter);
    EXPECT_FLOAT_EQ(reverb_.rs_Build2, c.timeAfter);
    EXPECT_EQ(reverb_.rs_LineLengths[0], static_cast<LONG>(c.roomAfter * 0.001 * 44100));
  }
}

TEST_F(EchoParametersTest, OnlyTheReverbModeBuildsTheLines) {
  g_MixResolution = MIX_FLOAT;
  UpdateEchoParameters(&echo_, &reverb_, 0.5f, 0);
  EXPECT_EQ(reverb_.rs_Buffer, nullptr);
  echo_.es_Mode = ECHO_REVERB;
  UpdateEchoParameters(&echo_, &reverb_, 0.5f, 0);
  EXPECT_NE(reverb_.rs_Buffer, nullptr);
  FreeEchoBuffers(&echo_, &reverb_);
  EXPECT_EQ(reverb_.rs_Buffer, nullptr);
  EXPECT_EQ(echo_.es_Buffer, nullptr);
  EXPECT_EQ(GetMemTypeCount(kEchoMemType), classBefore_);
  ResetReverb(&reverb_);
  EXPECT_FLOAT_EQ(reverb_.rs_Dry, 30.0f);
  EXPECT_FLOAT_EQ(reverb_.rs_Build1, 20.0f);
  EXPECT_FLOAT_EQ(reverb_.rs_Build2, 1500.0f);
  EXPECT_FLOAT_EQ(reverb_.rs_Damping, 0.75f);
  // Building sets this to 1/sqrt(2); a reset takes it back to 0.
  EXPECT_EQ(reverb_.rs_AllPass, 0.0f);
}

}  // namespace
