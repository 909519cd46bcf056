// Copies of effects, editing backups kept or put back, and settings copied
// from one effect to another.
#include <gtest/gtest.h>

#include "trelvo/AudioEffects/VolumeEffect.h"
#include "trelvo/AudioEffects/tests/EffectTestSupport.h"

namespace {

// A volume effect (a type the factory builds) whose state byte a test sets.
class TestVolume : public CVolume {
 public:
  // Writes the state directly, so a test can put the effect in a processing state without running
  // any audio through it.
  void SetStateByte(DWORD s) { state_.SetState(s); }
  // Raises or clears a single mark and leaves the rest of the state to itself, unlike
  // SetStateByte.
  void SetMark(DWORD mark, bool on) {
    if (on)
      state_.SetFlag(mark);
    else
      state_.ClearFlag(mark);
  }
};

// The ids are copied to a vector because the factory takes a pointer and a count. The caller owns
// the chain and has to close it.
CAudioEffChain* ChainOf(std::initializer_list<LONG> ids) {
  std::vector<LONG> v(ids);
  return CreateAudioEffChain(v.data(), static_cast<LONG>(v.size()));
}

TEST(EffectDuplication, FlagsZeroShareTheEffect) {
  auto* e = new TestVolume;
  EXPECT_EQ(e->DuplicateEffect(0), e);
  EXPECT_EQ(e->DuplicateEffect(0x20), e);  // no backup open: shared as well
  EXPECT_EQ(e->GetReferenceCount(), 3);
  // A real copy (flag 4) is refused in both calculating states. The refusals add no reference: the
  // count stays at 3, so the closes below return 2, 1 and 0.
  e->SetStateByte(EFFECT_CALC);
  EXPECT_EQ(e->DuplicateEffect(4), nullptr);
  e->SetStateByte(EFFECT_CALC_ASYNCH);
  EXPECT_EQ(e->DuplicateEffect(4), nullptr);
  e->SetStateByte(EFFECT_OPENED);
  EXPECT_EQ(e->CloseEffect(), 2);
  EXPECT_EQ(e->CloseEffect(), 1);
  EXPECT_EQ(e->CloseEffect(), 0);
}

TEST(EffectDuplication, ACopyHasTheSettingsAndMarksOfItsSource) {
  struct Case {
    bool isDefault, changed;
  } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
  for (const Case& c : cases) {
    auto* e = new TestVolume;
    e->SetParameterValue(0, -9.0f, 1, 0);
    e->SetParameterValueById(3, 0.25f, 1, 0);
    e->SetEffectFlags(EFFECT_HIDDEN | EFFECT_REMEMBER_BYPASS);
    e->SetUserState(USER_BYPASS, 1);
    // The marks are set after the settings, since writing a parameter can raise the changed mark
    // by itself. All four combinations are tried, so a copy that always sets or always clears a
    // mark fails.
    e->SetMark(EFFECT_DEFAULT, c.isDefault);
    e->SetMark(EFFECT_CHANGED, c.changed);
    CAudioEffect* copy = e->DuplicateEffect(4);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, e);
    EXPECT_EQ(copy->GetReferenceCount(), 1);
    EXPECT_EQ(copy->GetParameterValue(0), -9.0f);
    EXPECT_EQ(copy->GetParameterValueById(3), e->GetParameterValueById(3));
    EXPECT_EQ(copy->GetEffectFlags(), e->GetEffectFlags());
    EXPECT_EQ(copy->GetUserState(), USER_BYPASS);
    EXPECT_EQ(copy->TestStateFlag(EFFECT_DEFAULT) != 0, c.isDefault) << c.isDefault << c.changed;
    EXPECT_EQ(copy->TestStateFlag(EFFECT_CHANGED) != 0, c.changed) << c.isDefault << c.changed;
    copy->CloseEffect();
    e->CloseEffect();
  }
}

// Global playing moves to the copy instead of being shared: after the call the copy carries the
// flag and the source has lost it.
TEST(EffectDuplication, ACopyOfAPlayingEffectPlaysInItsPlace) {
  auto* e = new TestVolume;
  ASSERT_EQ(e->GlobalPlayStart(), 0);
  CAudioEffect* copy = e->DuplicateEffect(4);
  ASSERT_NE(copy, nullptr);
  EXPECT_TRUE(copy->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  EXPECT_FALSE(e->TestStateFlag(EFFECT_GLOBAL_PLAYING));
  copy->CloseEffect();
  e->CloseEffect();
}

TEST(EffectDuplication, ABackupInASlotIsKeptOrPutBack) {
  for (bool keep : {false, true}) {
    auto* original = new TestVolume;
    // With this reference the original counts 2: one for the slot, one for the test. It keeps the
    // original valid for the checks after the backup has let go of it.
    original->DuplicateEffect(0);  // the test's own reference
    CAudioEffect* slot = original;
    CAudioEffect* copy = original->CreateBackup(&slot);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(slot, copy);
    EXPECT_TRUE(copy->HasBackup());
    EXPECT_FALSE(original->HasBackup());
    // The slot's reference went to the backup record.
    EXPECT_EQ(original->GetReferenceCount(), 2);
    copy->SetParameterValue(0, -20.0f, 1, 0);
    // Keeping the edit drops the record's reference, so the original goes from 2 to 1. Putting it
    // back hands that reference to the slot again, so the original stays at 2 and the copy loses
    // the slot's reference.
    if (keep) {
      EXPECT_EQ(copy->EndBackup(), 0);
      EXPECT_FALSE(copy->HasBackup());
      EXPECT_EQ(slot, copy);
      EXPECT_EQ(original->GetReferenceCount(), 1);
      EXPECT_EQ(copy->EndBackup(), -2);
      copy->CloseEffect();
    } else {
      // Without this second reference the restore would release the last one, and the checks on
      // the copy below would touch a destroyed effect.
      copy->DuplicateEffect(0);  // kept alive to look at it
      EXPECT_EQ(copy->RestoreEffectBackup(&slot), original);
      EXPECT_EQ(slot, original);
      EXPECT_EQ(original->GetReferenceCount(), 2);  // the slot's and the test's
      EXPECT_EQ(copy->GetReferenceCount(), 1);      // the slot's was released
      EXPECT_FALSE(copy->HasBackup());
      // The -20 was written to the copy only, so the original still has its initial value.
      EXPECT_EQ(original->GetParameterValue(0), 0.0f);
      copy->CloseEffect();
      slot->CloseEffect();
    }
    EXPECT_EQ(original->CloseEffect(), 0);
  }
}

TEST(EffectDuplication, ABackupInAChainIsKeptOrPutBack) {
  for (bool keep : {false, true}) {
    CAudioEffChain* chain = ChainOf({84, 192, 101});
    CAudioEffect* original = chain->GetEffectAt(1);
    original->DuplicateEffect(0);
    CAudioEffect* copy = original->BackupInParentChain(chain);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(chain->GetEffectAt(1), copy);
    EXPECT_EQ(chain->GetReferenceCount(), 2);  // the record holds the chain
    if (keep) {
      EXPECT_EQ(copy->EndBackup(), 0);
      EXPECT_EQ(chain->GetEffectAt(1), copy);
    } else {
      // No slot is passed here: the record holds the chain, and the original returns to index 1,
      // where the copy stood.
      EXPECT_EQ(copy->RestoreEffectBackup(nullptr), original);
      EXPECT_EQ(chain->GetEffectAt(1), original);
    }
    EXPECT_EQ(chain->GetReferenceCount(), 1);
    // After a kept edit the test's reference is the last one, so the close returns 0. After a
    // restore the chain holds the original again, and 1 remains.
    EXPECT_EQ(original->CloseEffect(), keep ? 0 : 1);
    chain->CloseEffect();
  }
  // Not a member, or not a plain chain: no backup.
  CAudioEffChain* chain = ChainOf({84});
  auto* stranger = new TestVolume;
  EXPECT_EQ(stranger->BackupInParentChain(chain), nullptr);
  EXPECT_EQ(stranger->BackupInParentChain(nullptr), nullptr);
  // The compound can be used as a chain, yet it is refused as a parent for a backup, just like a
  // null chain.
  CAudioEffect* compound = CreateAudioEffect(203);
  EXPECT_EQ(stranger->BackupInParentChain(AsChain(compound)), nullptr);
  compound->CloseEffect();
  stranger->CloseEffect();
  chain->CloseEffect();
}

// Backups nest: the second copy's record stands for the first copy, whose own record stands for
// the original. Ending the inner backup passes the outer record to the second copy, so a later
// restore goes straight to the original and skips the first copy.
TEST(EffectDuplication, ABackupOfABackupHandsItsRecordOn) {
  auto* original = new TestVolume;
  original->DuplicateEffect(0);
  CAudioEffect* slot = original;
  CAudioEffect* first = original->CreateBackup(&slot);
  ASSERT_NE(first, nullptr);
  CAudioEffect* second = first->CreateBackup(&slot);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(slot, second);
  // Accepting the inner edit leaves the outer backup open on the result.
  EXPECT_EQ(second->EndBackup(), 0);
  EXPECT_TRUE(second->HasBackup());
  EXPECT_EQ(second->RestoreEffectBackup(&slot), original);
  EXPECT_EQ(slot, original);
  // One reference is the slot's again and one is the test's, so the two closes below bring the
  // count to 0.
  EXPECT_EQ(original->GetReferenceCount(), 2);
  slot->CloseEffect();
  EXPECT_EQ(original->CloseEffect(), 0);
}

TEST(EffectDuplication, CopyingSettingsBetweenEffects) {
  auto* target = new TestVolume;
  auto* source = new TestVolume;
  source->SetParameterValue(1, 6.0f, 1, 0);
  source->SwitchOn(0, 0, 0);
  // The parameter write and the switch may have marked the source as changed. With the mark
  // cleared here, the target must end up unmarked too, although its settings have just been
  // replaced.
  source->SetMark(EFFECT_CHANGED, false);
  EXPECT_EQ(target->CopyEffectSettings(source, 0), 0);
  EXPECT_EQ(target->GetParameterValue(1), 6.0f);
  EXPECT_FALSE(target->CheckOn(0));
  EXPECT_FALSE(target->TestStateFlag(EFFECT_CHANGED));
  // From a chain: its first member of the type.
  CAudioEffChain* chain = ChainOf({84, 192});
  chain->GetEffectAt(1)->SetParameterValue(1, -3.0f, 1, 0);
  EXPECT_EQ(target->CopyEffectSettings(chain, 0), 0);
  EXPECT_EQ(target->GetParameterValue(1), -3.0f);
  CAudioEffChain* without = ChainOf({84, 101});
  // The refusals differ: -7 when the chain has no member of the target's type, -3 for a null
  // source, and -2 while the target is calculating, even though that same source was accepted
  // before.
  EXPECT_EQ(target->CopyEffectSettings(without, 0), -7);
  EXPECT_EQ(target->CopyEffectSettings(nullptr, 0), -3);
  target->SetStateByte(EFFECT_CALC);
  EXPECT_EQ(target->CopyEffectSettings(source, 0), -2);
  target->SetStateByte(EFFECT_OPENED);
  without->CloseEffect();
  chain->CloseEffect();
  source->CloseEffect();
  target->CloseEffect();
}

}  // namespace
