// Chains as a whole: their parameter blocks, settings copied from another
// chain, keeping listed types and removing untouched members.
#include <gtest/gtest.h>

#include <malloc.h>

#include <vector>

#include "trelvo/AudioEffects/tests/EffectTestSupport.h"

namespace {

CAudioEffChain* ChainOf(std::initializer_list<LONG> ids) {
  std::vector<LONG> v(ids);
  return CreateAudioEffChain(v.data(), static_cast<LONG>(v.size()));
}

std::vector<LONG> Types(CAudioEffChain* chain) {
  std::vector<LONG> t;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) t.push_back(e->GetEffectType());
  chain->EndIteration();
  return t;
}

std::vector<DWORD> BlockOf(CAudioEffect* e) {
  LONG n = 0;
  const DWORD* b = e->GetParameterBlock(&n);
  return b ? std::vector<DWORD>(b, b + n) : std::vector<DWORD>{};
}

TEST(ChainSettings, AnEmptyChainsBlockIsItsHead) {
  CAudioEffChain* c = ChainOf({});
  if (!c) c = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  c->SetUserState(USER_BYPASS, 0);
  const std::vector<DWORD> block = BlockOf(c);
  EXPECT_EQ(block, (std::vector<DWORD>{5, 1, USER_BYPASS, 0, 0}));
  // And reads back: the user state is the block's.
  CAudioEffect* d = CreateAudioEffect(1);
  EXPECT_EQ(d->SetParameterBlock(block.data()), 0);
  EXPECT_EQ(d->GetUserState(), USER_BYPASS);
  d->CloseEffect();
  c->CloseEffect();
}

TEST(ChainSettings, ABlockCarriesTheMembersAndReadsBack) {
  CAudioEffChain* c = ChainOf({192, 147, 203});
  c->GetEffectAt(0)->SetParameterValue(0, -6.0f, 1, 0);
  c->GetEffectAt(1)->SetParameterValue(0, 1.5f, 1, 0);
  c->GetEffectAt(2)->SwitchBypass(1, 0, 0);
  const std::vector<DWORD> block = BlockOf(c);
  ASSERT_GE(block.size(), 5u);
  const std::vector<DWORD> first = BlockOf(c->GetEffectAt(0));
  EXPECT_EQ(block[3], 3u);
  EXPECT_EQ(block[0], block[3] + block[4] + 5);
  EXPECT_EQ(block[5], 0u);  // the member's index, then its block
  EXPECT_EQ(std::vector<DWORD>(block.begin() + 6, block.begin() + 6 + first.size()), first);
  // Read into a chain that already has a member: the block's members go behind it.
  CAudioEffChain* d = ChainOf({84});
  EXPECT_EQ(d->SetParameterBlock(block.data()), 0);
  EXPECT_EQ(Types(AsChain(d)), (std::vector<LONG>{84, 192, 147, 203}));
  EXPECT_NEAR(d->GetEffectAt(1)->GetParameterValue(0), -6.0f, 1e-5);
  EXPECT_NEAR(d->GetEffectAt(2)->GetParameterValue(0), 1.5f, 1e-5);
  EXPECT_TRUE(d->GetEffectAt(3)->CheckBypass(0));
  d->CloseEffect();
  c->CloseEffect();
}

TEST(ChainSettings, BadBlocksAreRefused) {
  CAudioEffChain* c = ChainOf({192});
  const std::vector<DWORD> good = BlockOf(c);
  c->CloseEffect();
  auto changed = [&](size_t at, DWORD v) {
    std::vector<DWORD> b = good;
    b[at] = v;
    return b;
  };
  struct Case {
    const char* what;
    std::vector<DWORD> block;
    LONG members;  // read before the fault
  } cases[] = {
      {"three words", {3, 1, 0}, 0},
      {"four words: the head does not fit", {4, 1, 0, 0}, 0},
      {"another type", changed(1, 192), 0},
      {"a member longer than the block", changed(6, good[6] + 1), 0},
      {"a member shorter than its head", changed(6, 3), 0},
      {"a member type the factory does not build", changed(7, 500), 0},
      {"more members than it holds", changed(3, 2), 1},
      {"an entry without its block", {6, 1, 0, 1, 8, 0}, 0},
      {"a member that refuses its own block", changed(11, 999), 0},
  };
  for (const Case& k : cases) {
    CAudioEffChain* d = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
    EXPECT_EQ(d->SetParameterBlock(k.block.data()), -2) << k.what;
    EXPECT_EQ(d->GetEffectCount(), k.members) << k.what;
    d->CloseEffect();
  }
  CAudioEffChain* d = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  EXPECT_EQ(d->SetParameterBlock(nullptr), -3);
  d->CloseEffect();
}

// A member built for a block that it then refuses is released: thousands
// of such reads leave the heap as it was.
TEST(ChainSettings, AMemberThatRefusesItsBlockIsReleased) {
  CAudioEffChain* c = ChainOf({192});
  std::vector<DWORD> bad = BlockOf(c);
  c->CloseEffect();
  bad[11] = 999;  // the member's first parameter id
  CAudioEffChain* d = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  for (int i = 0; i < 10; ++i) d->SetParameterBlock(bad.data());
  const size_t before = mallinfo2().uordblks;
  int refused = 0;
  for (int i = 0; i < 2000; ++i) refused += d->SetParameterBlock(bad.data()) == -2;
  const size_t after = mallinfo2().uordblks;
  EXPECT_EQ(refused, 2000);
  EXPECT_EQ(d->GetEffectCount(), 0);
  EXPECT_LT(static_cast<long long>(after) - static_cast<long long>(before), 64 * 1024);
  d->CloseEffect();
}

TEST(ChainSettings, ACompoundsMembersTakeTheirBlocks) {
  CAudioEffect* a = CreateAudioEffect(203);
  AsChain(a)->GetEffectAt(1)->SwitchOn(1, 0, 0);
  const std::vector<DWORD> block = BlockOf(a);
  CAudioEffect* b = CreateAudioEffect(203);
  EXPECT_EQ(b->SetParameterBlock(block.data()), 0);
  EXPECT_EQ(Types(AsChain(b)), (std::vector<LONG>{200, 201, 202}));
  EXPECT_TRUE(AsChain(b)->GetEffectAt(1)->CheckOn(0));
  EXPECT_FALSE(AsChain(b)->GetEffectAt(0)->CheckOn(0));
  // A stored member the compound does not have.
  CAudioEffChain* plain = ChainOf({192});
  std::vector<DWORD> foreign = BlockOf(plain);
  plain->CloseEffect();
  foreign[1] = 203;
  EXPECT_EQ(b->SetParameterBlock(foreign.data()), -2);
  EXPECT_EQ(AsChain(b)->GetEffectCount(), 3);
  b->CloseEffect();
  a->CloseEffect();
}

TEST(ChainSettings, ATypeListKeepsItsTypes) {
  CAudioEffChain* c = ChainOf({203, 101, 84});
  const LONG keep[] = {101};
  EXPECT_EQ(c->ApplyTypeList(keep, 1), 1);
  EXPECT_EQ(Types(c), (std::vector<LONG>{203, 101}));
  // A member chain is filtered too, and goes when nothing is left in it.
  CAudioEffChain* sub = ChainOf({84, 24});
  CAudioEffChain* mixed = ChainOf({101, 84});
  c->AddEffect(sub);
  c->AddEffect(mixed);
  EXPECT_EQ(c->ApplyTypeList(keep, 1), 1);
  EXPECT_EQ(c->GetEffectCount(), 3);
  EXPECT_EQ(c->IndexOfEffect(mixed), 2);
  EXPECT_EQ(Types(mixed), (std::vector<LONG>{101}));
  EXPECT_EQ(c->ApplyTypeList(nullptr, 1), 0);
  EXPECT_EQ(c->ApplyTypeList(keep, 0), 0);
  // A compound keeps its members.
  EXPECT_EQ(AsChain(c->GetEffectAt(0))->ApplyTypeList(keep, 1), 0);
  EXPECT_EQ(AsChain(c->GetEffectAt(0))->GetEffectCount(), 3);
  c->CloseEffect();
}

TEST(ChainSettings, CleanUpRemovesWhatWasNeverTouched) {
  CAudioEffChain* c = ChainOf({84, 101, 24});
  for (LONG i = 0; i < 3; ++i) c->GetEffectAt(i)->SwitchOn(0, 0, 0);
  c->ResetEffect();
  EXPECT_EQ(c->CleanUpChain(), 0);
  EXPECT_EQ(c->GetEffectCount(), 0);
  c->CloseEffect();
  // Switched on, changed since the reset, never reset: kept. A member chain
  // is cleaned and goes when empty.
  c = ChainOf({84, 101, 192, 171});
  CAudioEffChain* sub = ChainOf({46});
  c->AddEffect(sub);
  for (LONG i = 0; i < 4; ++i) c->GetEffectAt(i)->SwitchOn(0, 0, 0);
  sub->GetEffectAt(0)->SwitchOn(0, 0, 0);
  c->ResetEffect();
  c->GetEffectAt(1)->SwitchOn(1, 0, 0);
  c->GetEffectAt(2)->SetParameterValue(0, -1.0f, 1, 0);
  CAudioEffect* fresh = CreateAudioEffect(84);
  fresh->SwitchOn(0, 0, 0);
  c->AddEffect(fresh);
  EXPECT_EQ(c->CleanUpChain(), 3);
  EXPECT_EQ(Types(c), (std::vector<LONG>{101, 192, 84}));
  c->CloseEffect();
  // A compound goes when all its members were left untouched.
  c = ChainOf({203, 203});
  c->ResetEffect();
  AsChain(c->GetEffectAt(1))->GetEffectAt(2)->SwitchOn(1, 0, 0);
  EXPECT_EQ(c->CleanUpChain(), 1);
  EXPECT_EQ(AsChain(c->GetEffectAt(0))->GetEffectAt(2)->CheckOn(0), 1);
  c->CloseEffect();
  CAudioEffect* compound = CreateAudioEffect(203);
  EXPECT_EQ(AsChain(compound)->CleanUpChain(), 0);
  EXPECT_EQ(AsChain(compound)->GetEffectCount(), 3);
  compound->CloseEffect();
}

// ---- Copying settings between chains --------------------------------------------------------------

TEST(ChainSettings, AChainTakesTheSourcesEffects) {
  CAudioEffChain* target = ChainOf({84, 192});
  CAudioEffect* ownVolume = target->GetEffectAt(1);
  CAudioEffChain* source = ChainOf({192, 101});
  source->GetEffectAt(0)->SetParameterValue(0, -12.0f, 1, 0);
  EXPECT_EQ(target->CopyEffectSettings(source, 0), 0);
  // The source's effects as copies; the target's own 84 keeps its place
  // before the volume that followed it.
  EXPECT_EQ(Types(target), (std::vector<LONG>{84, 192, 101}));
  EXPECT_NE(target->GetEffectAt(1), ownVolume);
  EXPECT_NE(target->GetEffectAt(1), source->GetEffectAt(0));
  EXPECT_EQ(target->GetEffectAt(1)->GetParameterValue(0), -12.0f);
  EXPECT_EQ(source->GetEffectAt(0)->GetReferenceCount(), 1);
  target->CloseEffect();
  source->CloseEffect();
}

TEST(ChainSettings, AnEffectTheSourceLacksKeepsItsPlace) {
  CAudioEffChain* target = ChainOf({101, 84, 192});
  CAudioEffect* own = target->GetEffectAt(1);
  CAudioEffChain* source = ChainOf({101, 192});
  EXPECT_EQ(target->CopyEffectSettings(source, 0), 0);
  EXPECT_EQ(Types(target), (std::vector<LONG>{101, 84, 192}));
  EXPECT_EQ(target->GetEffectAt(1), own);
  target->CloseEffect();
  source->CloseEffect();
}

TEST(ChainSettings, WhatTheSourcesEditRemovedStaysRemoved) {
  for (bool targetChanged : {false, true}) {
    // The source is being edited: its saved chain still held the 84.
    CAudioEffect* original = ChainOf({84, 192});
    CAudioEffect* slot = original;
    CAudioEffChain* edited = AsChain(original->CreateBackup(&slot));
    ASSERT_NE(edited, nullptr);
    CAudioEffect* gone = edited->GetEffectAt(0);
    edited->RemoveEffect(gone);
    gone->CloseEffect();
    CAudioEffChain* target = ChainOf({84, 192});
    if (!targetChanged) target->CheckChangedState(1, 1);
    EXPECT_EQ(target->CopyEffectSettings(edited, 0), 0);
    EXPECT_EQ(Types(target), targetChanged ? (std::vector<LONG>{192}) : (std::vector<LONG>{84, 192})) << targetChanged;
    target->CloseEffect();
    EXPECT_EQ(edited->EndBackup(), 0);
    slot->CloseEffect();
  }
}

TEST(ChainSettings, OnlyChangedEffectsAreCarriedOver) {
  CAudioEffChain* target = ChainOf({84, 192});
  CAudioEffect* ownCompressor = target->GetEffectAt(0);
  CAudioEffect* ownVolume = target->GetEffectAt(1);
  CAudioEffChain* source = ChainOf({84, 192, 101});
  source->CheckChangedState(1, 1);
  source->GetEffectAt(1)->SetParameterValue(0, -3.0f, 1, 0);
  EXPECT_EQ(target->CopyEffectSettings(source, 0x20), 0);
  // The unchanged compressor stays the target's own, the changed volume
  // comes over, the unchanged 101 that the target lacks stays out.
  EXPECT_EQ(Types(target), (std::vector<LONG>{84, 192}));
  EXPECT_EQ(target->GetEffectAt(0), ownCompressor);
  EXPECT_NE(target->GetEffectAt(1), ownVolume);
  EXPECT_EQ(target->GetEffectAt(1)->GetParameterValue(0), -3.0f);
  EXPECT_EQ(ownCompressor->GetReferenceCount(), 1);
  // Copy all (0x40 cancels 0x20): every effect comes over.
  EXPECT_EQ(target->CopyEffectSettings(source, 0x60), 0);
  EXPECT_EQ(Types(target), (std::vector<LONG>{84, 192, 101}));
  EXPECT_NE(target->GetEffectAt(0), ownCompressor);
  target->CloseEffect();
  source->CloseEffect();
}

TEST(ChainSettings, DroppingWhatTheTargetLacksAndLeavingCompounds) {
  CAudioEffChain* target = ChainOf({203, 192});
  CAudioEffect* ownCompound = target->GetEffectAt(0);
  CAudioEffChain* source = ChainOf({203, 101, 192});
  AsChain(source->GetEffectAt(0))->GetEffectAt(2)->SwitchOn(0, 0, 0);
  // 0x100: the 101 the target lacks is dropped; the compound takes the
  // source's settings (all of them, 0x40) and stays the target's own.
  EXPECT_EQ(target->CopyEffectSettings(source, 0x140), 0);
  EXPECT_EQ(Types(target), (std::vector<LONG>{203, 192}));
  EXPECT_EQ(target->GetEffectAt(0), ownCompound);
  EXPECT_FALSE(AsChain(ownCompound)->GetEffectAt(2)->CheckOn(0));
  // 0x80: compounds are left alone, the source's copy stands in the place.
  EXPECT_EQ(target->CopyEffectSettings(source, 0x180), 0);
  EXPECT_NE(target->GetEffectAt(0), ownCompound);
  EXPECT_EQ(target->GetEffectAt(0)->GetEffectType(), 203);
  target->CloseEffect();
  source->CloseEffect();
}

TEST(ChainSettings, CopyingFromNothingOrANonChain) {
  CAudioEffChain* target = ChainOf({84});
  CAudioEffect* own = target->GetEffectAt(0);
  EXPECT_EQ(target->CopyEffectSettings(nullptr, 0), -3);
  EXPECT_EQ(target->CopyEffectSettings(target, 0), 0);
  CAudioEffect* compound = CreateAudioEffect(203);
  EXPECT_EQ(target->CopyEffectSettings(compound, 0x40), 0);
  EXPECT_EQ(target->GetEffectAt(0), own);
  EXPECT_EQ(target->GetEffectCount(), 1);
  // A compound copies per member: with 0x20 only what changed, with 0x40
  // all, without either nothing.
  CAudioEffect* other = CreateAudioEffect(203);
  AsChain(other)->CheckChangedState(1, 1);
  CAudioEffect* changed = AsChain(other)->GetEffectAt(0);
  changed->SetEffectFlags(EFFECT_HIDDEN);  // marks it changed
  changed->SwitchOn(1, 0, 0);
  AsChain(other)->GetEffectAt(1)->SetUserState(0, 0);  // on, unchanged
  EXPECT_EQ(compound->CopyEffectSettings(other, 0), 0);
  EXPECT_FALSE(AsChain(compound)->GetEffectAt(0)->CheckOn(0));
  EXPECT_EQ(compound->CopyEffectSettings(other, 0x20), 0);
  EXPECT_TRUE(AsChain(compound)->GetEffectAt(0)->CheckOn(0));
  EXPECT_TRUE(AsChain(compound)->GetEffectAt(0)->TestEffectFlags(EFFECT_HIDDEN));
  EXPECT_FALSE(AsChain(compound)->GetEffectAt(1)->CheckOn(0));
  EXPECT_EQ(compound->CopyEffectSettings(other, 0x40), 0);
  EXPECT_TRUE(AsChain(compound)->GetEffectAt(1)->CheckOn(0));
  EXPECT_EQ(compound->CopyEffectSettings(nullptr, 0x40), -3);
  other->CloseEffect();
  compound->CloseEffect();
  target->CloseEffect();
}

}  // namespace
