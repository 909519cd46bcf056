// The resolution commands and setting, and the track effect commands.
#include <gtest/gtest.h>

#include "trelvo/engine/MixCommands.h"
#include "trelvo/engine/tests/MixFixture.h"

namespace {

class MixCommandsTest : public MixFixture {
 protected:
  void SetUp() override {
    MixFixture::SetUp();
    savedFlags_ = g_Settings.Flags;
  }
  // MixFixture restores g_MixResolution but not Flags, which the resolution commands write too.
  void TearDown() override {
    g_Settings.Flags = savedFlags_;
    MixFixture::TearDown();
  }
  DWORD savedFlags_ = 0;
};

// The resolution is held twice: as bit 0x40 of the setting and as g_MixResolution, which the mix
// reads. ApplyMixResolutionSetting carries the bit over to the variable; a command has to change
// both, or the choice would be lost when the setting is next applied.
TEST_F(MixCommandsTest, ResolutionFollowsBit0x40OfFlagsAndTheCommandsSetBoth) {
  g_Settings.Flags = 605072387;  // the default: bit 0x40 clear
  ApplyMixResolutionSetting();
  EXPECT_EQ(g_MixResolution, MIX_FLOAT);
  g_Settings.Flags |= 0x40;
  ApplyMixResolutionSetting();
  EXPECT_EQ(g_MixResolution, MIX_16BIT);

  EXPECT_EQ(OnMixResolutionCommand(ID_MIX_RESOLUTION_FLOAT), 1);
  EXPECT_EQ(g_MixResolution, MIX_FLOAT);
  EXPECT_EQ(g_Settings.Flags & 0x40, 0u);
  EXPECT_TRUE(IsMixResolutionCommandChecked(ID_MIX_RESOLUTION_FLOAT));
  EXPECT_FALSE(IsMixResolutionCommandChecked(ID_MIX_RESOLUTION_16BIT));
  EXPECT_EQ(OnMixResolutionCommand(ID_MIX_RESOLUTION_16BIT), 1);
  EXPECT_EQ(g_MixResolution, MIX_16BIT);
  EXPECT_EQ(g_Settings.Flags & 0x40, 0x40u);
  EXPECT_TRUE(IsMixResolutionCommandChecked(ID_MIX_RESOLUTION_16BIT));
  // Other commands and values change nothing.
  EXPECT_EQ(OnMixResolutionCommand(33260), 0);
  // 3 is neither resolution and must be ignored, leaving the 16-bit choice made just before.
  SetMixResolution(3);
  EXPECT_EQ(g_MixResolution, MIX_16BIT);
}

TEST_F(MixCommandsTest, TrackEffectCommandsCopyPasteAndReset) {
  ProjektInfo* v = Vip(2, 1000);
  ASSERT_NE(v, nullptr);
  SampleInfo* a = TrackOf(v, 0);
  SampleInfo* b = TrackOf(v, 1);
  // The source track is made to differ from the reset state in both gain and bypass flag, so the
  // paste and the reset each have something to change.
  a->si_Effects.te_Eq[2].eb_Gain = 5.5f;
  a->si_Effects.te_Flags &= ~static_cast<DWORD>(TE_EQ_BYPASSED);
  EXPECT_EQ(OnTrackEffectCommand(ID_COPY_TRACK_EFFECTS, v, a), 1);
  EXPECT_EQ(OnTrackEffectCommand(ID_PASTE_TRACK_EFFECTS, v, b), 1);
  EXPECT_EQ(b->si_Effects.te_Eq[2].eb_Gain, 5.5f);
  EXPECT_EQ(OnTrackEffectCommand(ID_RESET_TRACK_EFFECTS, v, b), 1);
  EXPECT_EQ(b->si_Effects.te_Eq[2].eb_Gain, 0.0f);
  EXPECT_TRUE(b->si_Effects.te_Flags & TE_EQ_BYPASSED);
  // The result tells whether the command was carried out: without a track, or with an unknown
  // command number, it is 0.
  EXPECT_EQ(OnTrackEffectCommand(ID_RESET_TRACK_EFFECTS, v, nullptr), 0);
  EXPECT_EQ(OnTrackEffectCommand(12345, v, a), 0);
}

}  // namespace
