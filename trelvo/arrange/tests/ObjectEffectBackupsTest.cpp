#include "trelvo/arrange/ObjectEffectBackups.h"

#include <gtest/gtest.h>

#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

class ObjectEffectBackupsTest : public ArrangeFixture {
 protected:
  // An object with three slots: a chain of two effects, an empty slot and a
  // chain of one effect; every parameter 0 starts at 0.25.
  void SetUp() override {
    ArrangeFixture::SetUp();
    object_.ple_FXChainCount = 3;
    object_.ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(3 * sizeof(CAudioEffChain*), 27, 0));
    ASSERT_NE(object_.ple_FXChains, nullptr);
    auto* first = new CEffectChain;
    auto* last = new CEffectChain;
    effects_[0] = new CEffect(500);
    effects_[1] = new CEffect(501);
    effects_[2] = new CEffect(502);
    first->AddEffect(effects_[0], nullptr);
    first->AddEffect(effects_[1], effects_[0]);
    last->AddEffect(effects_[2], nullptr);
    object_.ple_FXChains[0] = first;
    object_.ple_FXChains[1] = nullptr;
    object_.ple_FXChains[2] = last;
    for (CEffect* e : effects_) e->SetParameterValue(0, 0.25);
  }
  void TearDown() override {
    FreeObjectFXChain(&object_);
    ArrangeFixture::TearDown();
  }
  PlayListEntry object_{};
  CEffect* effects_[3] = {};
};

TEST_F(ObjectEffectBackupsTest, ClosingTheEditorKeepsOrRestoresTheSettings) {
  struct Case {
    const char* name;
    bool keep, keepChanged;
    double changed, unchanged;  // parameter 0 of the changed and the untouched effect afterwards
  } cases[] = {
      {"cancel restores every effect", false, false, 0.25, 0.25},
      {"keep keeps every effect", true, false, 0.75, 0.25},
      {"keep-changed keeps what was changed", false, true, 0.75, 0.25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(BackupObjectEffects(&object_));
    for (CEffect* e : effects_) {
      EXPECT_TRUE(e->HasBackup());
      EXPECT_EQ(e->CheckChangedState(), 0);
    }
    effects_[1]->SetParameterValue(0, 0.75);
    EXPECT_EQ(ResetObjectEffects(&object_, c.keep, c.keepChanged), 3);
    EXPECT_EQ(effects_[1]->GetParameterValue(0), c.changed);
    EXPECT_EQ(effects_[0]->GetParameterValue(0), c.unchanged);
    EXPECT_EQ(effects_[2]->GetParameterValue(0), c.unchanged);
    for (CEffect* e : effects_) EXPECT_FALSE(e->HasBackup());
    for (CEffect* e : effects_) e->SetParameterValue(0, 0.25);
  }
}

TEST_F(ObjectEffectBackupsTest, AnObjectWithoutEffectsHasNothingToBackUp) {
  PlayListEntry plain{};
  EXPECT_FALSE(BackupObjectEffects(&plain));
  EXPECT_EQ(ResetObjectEffects(&plain, false, false), 0);
  EXPECT_FALSE(BackupObjectEffects(nullptr));
  EXPECT_EQ(ResetObjectEffects(nullptr, true, true), 0);
  // Slots that are all empty: nothing filled, but the slots are counted.
  PlayListEntry empty{};
  empty.ple_FXChainCount = 2;
  empty.ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(2 * sizeof(CAudioEffChain*), 27, 0));
  ASSERT_NE(empty.ple_FXChains, nullptr);
  empty.ple_FXChains[0] = empty.ple_FXChains[1] = nullptr;
  EXPECT_FALSE(BackupObjectEffects(&empty));
  EXPECT_EQ(ResetObjectEffects(&empty, false, false), 2);
  FreeObjectFXChain(&empty);
}

}  // namespace
