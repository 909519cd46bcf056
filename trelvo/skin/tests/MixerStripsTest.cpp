// The channel strips follow the track list of a project.
#include "trelvo/skin/MixerStrips.h"

#include <gtest/gtest.h>

#include <cstring>

#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

// Checks strips against a three-track project: none exist until they are built, then each points
// to its track. UpdateMixer is what carries later track changes into the strips, so every check of
// a change comes after that call.
class MixerStripsTest : public ProjectFixture {};

TEST_F(MixerStripsTest, StripsAreBuiltPerTrackAndFollowTheirChanges) {
  ProjektInfo* v = skintest::NewVip(3);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(GetMixerStripCount(v), 0);
  BuildMixerStrips(v);
  ASSERT_EQ(GetMixerStripCount(v), 3);
  SampleInfo* second = NextEntry(FirstEntry<SampleInfo>(&v->pi_Channels));
  // Strips count from 0, so strip 1 belongs to the second track in the list.
  EXPECT_EQ(GetMixerStrip(v, 1)->ms_Track, second);
  // A new name and fader reach the strip; a removed track rebuilds them.
  std::strcpy(second->si_Name, "lead vocals");
  second->si_Volume = 100;
  UpdateMixer(v);
  EXPECT_STREQ(GetMixerStrip(v, 1)->ms_Label, "lead vocals");
  EXPECT_EQ(GetMixerStrip(v, 1)->ms_Volume, 100);
  RemoveListEntry(second, &v->pi_Mode);
  DeleteOneSample(v, second);
  UpdateMixer(v);
  ASSERT_EQ(GetMixerStripCount(v), 2);
  EXPECT_EQ(GetMixerStrip(v, 1)->ms_Track, NextEntry(FirstEntry<SampleInfo>(&v->pi_Channels)));
  RemoveMixerStrips(v);
  EXPECT_EQ(GetMixerStrip(v, 0), nullptr);
  char buffer[4];
  // The size counts the terminator: 4 bytes keep three characters of "abcdef".
  SafeStrCopy(buffer, "abcdef", sizeof buffer);
  EXPECT_STREQ(buffer, "abc");
  DeleteProjekt(v);
}

}  // namespace
