// The volume effect keeps decibels, gains, balance and level consistent.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "trelvo/AudioEffects/RealtimeEffects.h"

namespace {

CAudioEffect* NewVolume() { return CreateAudioEffect(EFFECT_VOLUME); }

// Six ids address one pair of volumes: 0 and 1 are the decibels, 2 and 3 the gains, 4 the balance
// and 5 the level. The parameter count is 2 all the same, so ids 2 to 5 are further forms of those
// two values.
TEST(VolumeEffect, AFreshVolumeIsUnity) {
  CAudioEffect* v = NewVolume();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->GetParameterCount(), 2);
  EXPECT_STREQ(v->GetParameterName(0), "vol left dB");
  EXPECT_STREQ(v->GetParameterName(1), "vol right dB");
  const float expected[6] = {0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 65535.0f};
  for (LONG id = 0; id < 6; ++id) EXPECT_FLOAT_EQ(v->GetParameterValueById(id), expected[id]) << id;
  // The upper limits belong together: a gain of 4 is about 12.04 dB, and 262140 is 4 x 65535, the
  // level at that gain.
  const float ranges[6][3] = {{-50, 12, 0}, {-50, 12, 0}, {0, 4, 1}, {0, 4, 1}, {-1, 1, 0}, {0, 262140, 65535}};
  for (LONG id = 0; id < 6; ++id) {
    float lo, hi, def;
    ASSERT_TRUE(v->GetParameterRangeById(id, &lo, &hi, &def)) << id;
    EXPECT_EQ(lo, ranges[id][0]);
    EXPECT_EQ(hi, ranges[id][1]);
    EXPECT_EQ(def, ranges[id][2]);
  }
  float lo, hi, def;
  // A null output pointer or an id past 5 makes the query return false.
  EXPECT_FALSE(v->GetParameterRangeById(2, nullptr, &hi, &def));
  EXPECT_FALSE(v->GetParameterRangeById(6, &lo, &hi, &def));
  // No audio processing.
  float block[4] = {0.5f, -0.5f, 0.25f, 1.0f};
  v->DoEffect(block, sizeof block);
  EXPECT_EQ(block[0], 0.5f);
  EXPECT_EQ(block[3], 1.0f);
  v->CloseEffect();
}

TEST(VolumeEffect, TheFormsAgreeWithTheNumpyModel) {
  const std::string command = "/usr/bin/python3 " TEST_SOURCE_DIR "/volume_model.py";
  FILE* f = popen(command.c_str(), "r");
  ASSERT_NE(f, nullptr);
  int rows = 0;
  long id;
  double value, m[6];
  // Reading stops at the first row that does not give eight numbers, so a script that breaks off
  // shows in its exit status or in the row count below.
  while (std::fscanf(f, " %ld %lf %lf %lf %lf %lf %lf %lf", &id, &value, &m[0], &m[1], &m[2], &m[3], &m[4], &m[5]) == 8) {
    SCOPED_TRACE(testing::Message() << "id " << id << " = " << value);
    CAudioEffect* v = NewVolume();
    v->SetParameterValueById(id, static_cast<float>(value), 1, 0);
    // The tolerance is 1e-4 up to a magnitude of 1 and relative above it: a gain of 4 may be off
    // by 4e-4.
    for (LONG k = 0; k < 5; ++k) EXPECT_NEAR(v->GetParameterValueById(k), m[k], 1e-4 * std::max(1.0, std::fabs(m[k]))) << k;
    EXPECT_NEAR(v->GetParameterValueById(5), m[5], 1.0);
    EXPECT_EQ(v->GetParameterValueById(5), std::trunc(v->GetParameterValueById(5)));  // an integer
    v->CloseEffect();
    ++rows;
  }
  EXPECT_EQ(pclose(f), 0);
  EXPECT_EQ(rows, 13);
}

TEST(VolumeEffect, TheEdgeCases) {
  CAudioEffect* v = NewVolume();
  v->SetParameterValueById(0, 6.0f, 1, 0);
  EXPECT_NEAR(v->GetParameterValueById(2), 1.9953, 1e-4);
  // With the left side louder the balance is right / left - 1, here 1 / 1.9953 - 1 = -0.4988.
  EXPECT_NEAR(v->GetParameterValueById(4), -0.4988, 1e-4);
  EXPECT_EQ(v->GetParameterValueById(5), std::trunc(65535.0f * v->GetParameterValueById(2)));
  v->CloseEffect();
  v = NewVolume();
  // Balance 1 takes the left gain to 0. The decibels stop at -50, and the gain then reads back as
  // 10^(-50/20) = 0.00316 instead of 0.
  v->SetParameterValueById(4, 1.0f, 1, 0);
  EXPECT_EQ(v->GetParameterValueById(0), -50.0f);  // the logarithm of 0 is clamped
  EXPECT_NEAR(v->GetParameterValueById(2), 0.00316, 1e-5);
  EXPECT_EQ(v->GetParameterValueById(1), 0.0f);
  v->SetParameterValueById(2, 5.0f, 0, 0);
  EXPECT_EQ(v->GetParameterValueById(2), 4.0f);
  EXPECT_EQ(v->GetParameterValueById(0), -50.0f);  // without sync nothing else moves
  v->SetParameterValueById(5, 100.7f, 0, 0);
  EXPECT_EQ(v->GetParameterValueById(5), 100.0f);
  // By position: positions 2-5 are the ids 2-5; 0 and 1 go to the base.
  v->SetParameterValue(3, 0.5f, 1, 0);
  // 20 x log10(0.5) = -6.0206 dB.
  EXPECT_NEAR(v->GetParameterValueById(1), -6.0206, 1e-3);
  v->SetParameterValue(1, 0.0f, 1, 0);
  EXPECT_FLOAT_EQ(v->GetParameterValueById(3), 1.0f);
  v->SetParameterValue(2, 0.5f, 1, 0);
  EXPECT_NEAR(v->GetParameterValueById(0), -6.0206, 1e-3);
  v->SetParameterValue(5, 1000.9f, 0, 0);
  EXPECT_EQ(v->GetParameterValueById(5), 1000.0f);
  v->CloseEffect();
}

TEST(VolumeEffect, SettingAnyFormMarksAChange) {
  for (LONG id = 0; id < 6; ++id) {
    // Each id gets a new effect, because the first change clears EFFECT_DEFAULT and would hide a
    // later id that fails to clear it.
    CAudioEffect* v = NewVolume();
    ASSERT_TRUE(v->TestStateFlag(EFFECT_DEFAULT));
    ASSERT_FALSE(v->CheckChangedState(0, 0));
    v->SetParameterValueById(id, 0.5f, 0, 0);
    EXPECT_FALSE(v->TestStateFlag(EFFECT_DEFAULT)) << id;
    EXPECT_TRUE(v->CheckChangedState(0, 0)) << id;
    v->CloseEffect();
  }
}

}  // namespace
