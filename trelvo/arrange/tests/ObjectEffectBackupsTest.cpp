#include "trelvo/arrange/ObjectEffectBackups.h"

#include <gtest/gtest.h>

#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"

namespace {

constexpr float kStart = -6.0f;
constexpr float kEdited = 3.0f;

class ObjectEffectBackupsTest : public ArrangeFixture {
 protected:
  // An object with three slots: a chain of two volume effects, an empty
  // slot and a chain of one; every left level starts at -6 dB.
  void SetUp() override {
    ArrangeFixture::SetUp();
    object_.ple_FXChainCount = 3;
    object_.ple_FXChains = static_cast<CAudioEffChain**>(MyGlobalAlloc(3 * sizeof(CAudioEffChain*), 27, 0));
    ASSERT_NE(object_.ple_FXChains, nullptr);
    auto* first = CreateAudioEffChain(kTwo, 2);
    auto* last = CreateAudioEffChain(kTwo, 1);
    object_.ple_FXChains[0] = first;
    object_.ple_FXChains[1] = nullptr;
    object_.ple_FXChains[2] = last;
    for (int i = 0; i < 3; ++i) Effect(i)->SetParameterValue(0, kStart, 1, 0);
  }
  void TearDown() override {
    FreeObjectFXChain(&object_);
    ArrangeFixture::TearDown();
  }
  // The effects by their place: 0 and 1 in the first chain, 2 in the last.
  CAudioEffect* Effect(int i) {
    return i < 2 ? object_.ple_FXChains[0]->GetEffectAt(i) : object_.ple_FXChains[2]->GetEffectAt(0);
  }
  static constexpr LONG kTwo[2] = {192, 192};
  PlayListEntry object_{};
};

TEST_F(ObjectEffectBackupsTest, ClosingTheEditorKeepsOrRestoresTheSettings) {
  struct Case {
    const char* name;
    bool keep, keepChanged;
    float changed, unchanged;  // the left level of the changed and the untouched effects afterwards
  } cases[] = {
      {"cancel restores every effect", false, false, kStart, kStart},
      {"keep keeps every effect", true, false, kEdited, kStart},
      {"keep-changed keeps what was changed", false, true, kEdited, kStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAudioEffect* before[3] = {Effect(0), Effect(1), Effect(2)};
    ASSERT_TRUE(BackupObjectEffects(&object_));
    for (int i = 0; i < 3; ++i) {
      // The editor works on a copy that stands in the chain.
      EXPECT_NE(Effect(i), before[i]);
      EXPECT_TRUE(Effect(i)->HasBackup());
      EXPECT_FALSE(Effect(i)->CheckChangedState(0, 1));
    }
    Effect(1)->SetParameterValue(0, kEdited, 1, 0);
    EXPECT_EQ(ResetObjectEffects(&object_, c.keep, c.keepChanged), 3);
    EXPECT_EQ(Effect(1)->GetParameterValue(0), c.changed);
    EXPECT_EQ(Effect(0)->GetParameterValue(0), c.unchanged);
    EXPECT_EQ(Effect(2)->GetParameterValue(0), c.unchanged);
    // Put back, the saved effects themselves are in the chains again.
    if (!c.keep && !c.keepChanged) {
      for (int i = 0; i < 3; ++i) EXPECT_EQ(Effect(i), before[i]);
    }
    for (int i = 0; i < 3; ++i) {
      EXPECT_FALSE(Effect(i)->HasBackup());
      EXPECT_EQ(Effect(i)->GetReferenceCount(), 1);
      Effect(i)->SetParameterValue(0, kStart, 1, 0);
    }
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
