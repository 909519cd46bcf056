#include "trelvo/AudioEffects/MasterFxSwitch.h"

#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/EffectTypes.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

class MasterFxEditorTest : public ArrangeFixture {
 protected:
  void TearDown() override {
    g_CurrentProject = nullptr;
    trelvo::test::SetFxRackResult(-1);
    ArrangeFixture::TearDown();
  }
};

// A master stage's chain entry asked for its editor edits the stage of the
// current virtual project, switched on first; a wave project has none.
TEST_F(MasterFxEditorTest, AStageEditedFromItsChainEntryIsSwitchedOn) {
  ProjektInfo* v = MakeVip(2);
  ASSERT_NE(v, nullptr);
  MixerChannel* master = GetMixerChannel(v, 0);
  ASSERT_NE(master, nullptr);
  master->mc_Flags &= ~static_cast<DWORD>(MC_DISTORTION_ON);
  CAudioEffect* distortion = CreateAudioEffect(303);
  ASSERT_NE(distortion, nullptr);
  g_CurrentProject = wave_;
  EXPECT_EQ(distortion->ShowEditor(nullptr), EFFECT_NOT_POSSIBLE);
  EXPECT_EQ(master->mc_Flags & MC_DISTORTION_ON, 0u);
  g_CurrentProject = v;
  EXPECT_EQ(distortion->ShowEditor(nullptr), 2);
  EXPECT_NE(master->mc_Flags & MC_DISTORTION_ON, 0u);
  distortion->CloseEffect();
  // A chain effect of the master opens its own editor.
  trelvo::test::SetFxRackResult(1);
  EXPECT_EQ(OpenMasterFxEditor(35, v), 2);
  EXPECT_EQ(trelvo::test::LastFxRackModules(), 1);
  EXPECT_EQ(SwitchMasterFx(v, 35, MASTER_FX_QUERY, 0), 1);
}

}  // namespace
