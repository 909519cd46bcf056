// The glue between effect type ids, mix codes, rack modules and chains:
// categories and codes, finding or creating effects at their rack place,
// the noise family inside its compound, object module switches and the
// order of the master chain.
#include <gtest/gtest.h>

#include <cstring>

#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Gives a test one pool entry and an owner handle made from it, so effects created through owner_
// show up in the entry's own chain array. The helpers look the chain up afresh at each call,
// because tests create and free that array while they run.
class EffectModulesTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    // A failed ASSERT in the base SetUp returns from that function alone, so without this test the
    // entry would be created on a store that did not come up.
    if (HasFatalFailure()) return;
    object_ = CreatePlayListEntry("TEST", __LINE__);
    ASSERT_NE(object_, nullptr);
    owner_ = ObjectEffectOwner(object_);
  }
  void TearDown() override {
    // TearDown also runs after a fatal failure in SetUp, when object_ may still be null. The chain
    // array goes first because its pointer and count are fields of the entry freed after it.
    if (object_) {
      FreeEffectChainArray(&object_->ple_FXChains, &object_->ple_FXChainCount);
      FreePlayListEntry(object_);
    }
    // The scripted rack result outlives the fixture object, so it is put back here to keep one
    // test's answer from reaching the next.
    trelvo::test::SetFxRackResult(-1);
    StoreFixture::TearDown();
  }
  CAudioEffChain* Chain() { return FirstChain(object_->ple_FXChains, object_->ple_FXChainCount); }
  // The type ids of the chain's members in order (compounds as 203).
  std::vector<LONG> Types() {
    std::vector<LONG> t;
    if (CAudioEffChain* c = Chain())
      for (LONG i = 0; i < c->GetEffectCount(); ++i) t.push_back(c->GetEffectAt(i)->GetEffectType());
    return t;
  }
  // Returns the first member that really is a compound, judged by its class and not its type id,
  // or null when there is no chain or no such member.
  CCompoundEffChain* Compound() {
    CAudioEffChain* c = Chain();
    for (LONG i = 0; c && i < c->GetEffectCount(); ++i)
      if (auto* k = dynamic_cast<CCompoundEffChain*>(c->GetEffectAt(i))) return k;
    return nullptr;
  }
  PlayListEntry* object_ = nullptr;
  EffectOwner owner_{};
};

// Categories are id ranges named by their lowest id: 21 to 39 give 21, 40 to 59 give 40. The two
// code lookups are separate maps with 0 for "no code": 201 has none in the first and 35 in the
// second, while 302 has 2 and then 0. Names go by finer steps than categories, since 24 is "Rev"
// but 25, in the same category, is "?".
TEST(EffectModuleTables, CategoriesCodesAndNames) {
  const LONG categories[][2] = {{20, 20}, {21, 21}, {39, 21}, {40, 40}, {59, 40}, {60, 60}};
  for (const auto& c : categories) EXPECT_EQ(NormalizeTypeId(c[0]), c[1]) << c[0];
  const LONG fx[][2] = {{302, 2}, {303, 69}, {304, 71}, {305, 70}, {306, 38}, {201, 0}};
  for (const auto& c : fx) EXPECT_EQ(MasterFxCodeForType(c[0]), c[1]) << c[0];
  const LONG master[][2] = {{201, 35}, {202, 32}, {234, 37}, {235, 36}, {236, 4}, {237, 76}, {302, 0}, {200, 0}};
  for (const auto& c : master) EXPECT_EQ(MasterEffectCodeForType(c[0]), c[1]) << c[0];
  const std::pair<LONG, const char*> names[] = {{24, "Rev"},   {41, "Echo"},  {55, "Echo"}, {81, "Comp"},
                                                {85, "Comp"},  {101, "EQ"},   {171, "StE"}, {200, "DeN"},
                                                {201, "DeH"},  {202, "FFT"},  {234, "MBDyn"}, {235, "MBSt"},
                                                {236, "Dyn"},  {237, "ADyn"}, {56, "?"},    {25, "?"}};
  for (const auto& n : names) EXPECT_STREQ(ModuleShortName(n.first), n.second) << n.first;
  EXPECT_EQ(IsNoiseTypeId(199), 0);
  EXPECT_EQ(IsNoiseTypeId(200), 1);
  EXPECT_EQ(IsNoiseTypeId(202), 1);
  EXPECT_EQ(IsNoiseTypeId(203), 0);
}

TEST_F(EffectModulesTest, NewEffectsTakeTheirRackPlace) {
  CAudioEffChain* chain = nullptr;
  // With the third argument 0 the call is a pure lookup: a miss returns null and must not leave an
  // empty chain on the object.
  EXPECT_EQ(FindOrCreateTrackEffect(&owner_, 101, 0, &chain), nullptr);
  EXPECT_EQ(Chain(), nullptr);
  // Type 0 is refused even when creation is asked for.
  EXPECT_EQ(FindOrCreateTrackEffect(&owner_, 0, 1, &chain), nullptr);
  // The rack order is 200 201 202 101 84 171 24 46.
  ASSERT_NE(FindOrCreateTrackEffect(&owner_, 24, 1, &chain), nullptr);
  EXPECT_EQ(chain, Chain());
  // The chain output is optional and may be null. The creation order 24, 84, 46, 101 differs from
  // the rack order on purpose, so appending at the end would fail the check below.
  ASSERT_NE(FindOrCreateTrackEffect(&owner_, 84, 1, nullptr), nullptr);
  ASSERT_NE(FindOrCreateTrackEffect(&owner_, 46, 1, nullptr), nullptr);
  ASSERT_NE(FindOrCreateTrackEffect(&owner_, 101, 1, nullptr), nullptr);
  EXPECT_EQ(Types(), (std::vector<LONG>{101, 84, 24, 46}));
  // A reverb of another id is found by its category.
  EXPECT_EQ(FindOrCreateTrackEffect(&owner_, 30, 1, nullptr)->GetEffectType(), 24);
  // The index counts effects that are present, not rack places: with 101, 84, 24, 46 in the chain,
  // index 2 is 24, and index 4 is past the end and gives 0.
  EXPECT_EQ(GetNthPresentRackEffect(&owner_, 0), 101);
  EXPECT_EQ(GetNthPresentRackEffect(&owner_, 2), 24);
  EXPECT_EQ(GetNthPresentRackEffect(&owner_, 4), 0);
}

TEST_F(EffectModulesTest, NoiseEffectsLiveInOneCompound) {
  CAudioEffect* dehiss = FindOrCreateTrackEffect(&owner_, EFFECT_DEHISSER, 1, nullptr);
  ASSERT_NE(dehiss, nullptr);
  // The outer chain holds the compound, not the dehisser, so the type list shows a single entry
  // however many noise effects are in use.
  EXPECT_EQ(Types(), (std::vector<LONG>{EFFECT_NOISE_COMPOUND}));
  CCompoundEffChain* compound = Compound();
  ASSERT_NE(compound, nullptr);
  for (LONG k = 0; k < compound->GetEffectCount(); ++k) {
    CAudioEffect* m = compound->GetEffectAt(k);
    // Members nobody asked for exist but stay hidden; the flag is what marks a noise effect as
    // present.
    EXPECT_EQ(m->TestEffectFlags(EFFECT_HIDDEN) != 0, m->GetEffectType() != EFFECT_DEHISSER) << m->GetEffectType();
  }
  // The denoiser is unhidden in the same compound.
  CAudioEffect* denoise = FindOrCreateTrackEffect(&owner_, EFFECT_DENOISER, 1, nullptr);
  ASSERT_NE(denoise, nullptr);
  EXPECT_EQ(Types(), (std::vector<LONG>{EFFECT_NOISE_COMPOUND}));
  EXPECT_FALSE(denoise->TestEffectFlags(EFFECT_HIDDEN));
  // Removing one of two leaves the compound; the last takes it along.
  RemoveTrackEffect(Chain(), dehiss);
  EXPECT_EQ(Types(), (std::vector<LONG>{EFFECT_NOISE_COMPOUND}));
  RemoveTrackEffect(Chain(), denoise);
  EXPECT_TRUE(Types().empty());
  // Removing the last effect leaves an empty chain behind; this separate call releases the array
  // and clears the object's pointer.
  FreeEmptyTrackChain(&owner_);
  EXPECT_EQ(object_->ple_FXChains, nullptr);
}

TEST_F(EffectModulesTest, ObjectModuleSwitchesByOperation) {
  // Each row sets the whole flag word, runs one operation and compares the returned state and the
  // whole word again, so a stray change to another bit fails too. For code 38 the bit means off:
  // starting from 0 with no content, the module is switched off by setting OBJECT_DX_OFF, and the
  // result is 0. The unknown code 5 returns -1 and leaves the word alone.
  struct Case {
    LONG code;
    DWORD start;
    LONG operation;
    LONG result;
    DWORD after;
  } cases[] = {
      {2, OBJECT_EQ_ON, MODULE_OFF_UNLESS_CONTENT, 0, 0},  // flat equalizer: off
      {2, 0, MODULE_ON_IF_CONTENT, 0, 0},
      {2, 0, MODULE_ON, 1, OBJECT_EQ_ON},
      {4, 0, MODULE_TOGGLE, 1, OBJECT_DYNAMICS_ON},
      {4, OBJECT_DYNAMICS_ON, MODULE_TOGGLE, 0, 0},
      {69, 0, MODULE_ON_EXACTLY_WITH_CONTENT, 1, OBJECT_DISTORTION_ON},
      {69, OBJECT_DISTORTION_ON, 7, 1, OBJECT_DISTORTION_ON},  // report only
      {70, 0, 7, 1, 0},                                         // inverted: on while the bit is clear
      {38, 0, MODULE_OFF_UNLESS_CONTENT, 0, OBJECT_DX_OFF},     // no plug-in graph
      {5, 0, MODULE_ON, -1, 0},
  };
  for (const Case& c : cases) {
    object_->ple_Flags2 = c.start;
    EXPECT_EQ(QueryChannelModuleState(object_, c.code, c.operation), c.result) << c.code << " " << c.operation;
    EXPECT_EQ(object_->ple_Flags2, c.after) << c.code << " " << c.operation;
  }
  // A band with gain is content.
  object_->ple_Eq[1].eb_Gain = 3.0f;
  object_->ple_Flags2 = OBJECT_EQ_ON;
  EXPECT_EQ(QueryChannelModuleState(object_, 2, MODULE_OFF_UNLESS_CONTENT), 1);
}

TEST_F(EffectModulesTest, TheRackShowsEveryTypeOfItsMode) {
  trelvo::test::SetFxRackResult(1);
  ShowTrackFxRack(&owner_, 1, 1);
  // Mode 1 holds five types with modules, at most six shown.
  EXPECT_EQ(trelvo::test::LastFxRackModal(), 1);
  EXPECT_GT(trelvo::test::LastFxRackModules(), 0);
  EXPECT_LE(trelvo::test::LastFxRackModules(), 6);
  // The rack closed with changes kept: the chain stays with its effects.
  EXPECT_EQ(Types(), (std::vector<LONG>{101, 84, 171, 24, 46}));
  // Shown modeless for an owner without effects before: freed again.
  FreeEffectChainArray(&object_->ple_FXChains, &object_->ple_FXChainCount);
  ShowTrackFxRack(&owner_, 0, 1);
  EXPECT_EQ(object_->ple_FXChains, nullptr);
}

TEST_F(EffectModulesTest, EditingAnEffectWithoutRackBitmaps) {
  CAudioEffChain* chain = nullptr;
  CAudioEffect* eq = FindOrCreateTrackEffect(&owner_, 101, 1, &chain);
  ASSERT_NE(eq, nullptr);
  // Switched off first, so that the later CheckOn proves the edit itself switches the effect on,
  // even when it returns 0.
  eq->SwitchOn(0, 0, 0);
  trelvo::test::SetFxRackResult(2);
  // The rack reports 2: r = 3, which is not a kept edit.
  EXPECT_EQ(EditTrackEffect(eq, chain, 0), 0);
  EXPECT_TRUE(eq->CheckOn(0));
  trelvo::test::SetFxRackResult(1);
  EXPECT_EQ(EditTrackEffect(eq, chain, 0), 1);
  EXPECT_EQ(EditTrackEffect(nullptr, nullptr, 0), 0);
}

using MasterChainOrder = StoreFixture;

// The FFT filter inside the spectral restoration compound of a chain, off
// and never run: editing it switches it on and opens its real-time editor
// ("FFT Filter Realtime"), whose level reaches the effect.
TEST_F(MasterChainOrder, TheCompoundsFilterOpensItsRealtimeEditor) {
  // This project is a local that the fixture does not know, so the test must free its chain array
  // itself at the end.
  ProjektInfo project{};
  const LONG types[] = {203};
  ASSERT_EQ(CreateEffectChainArray(&project.pi_Master.mc_Chains, &project.pi_Master.mc_ChainCount, types, 1), 1);
  CAudioEffChain* chain = FirstChain(project.pi_Master.mc_Chains, project.pi_Master.mc_ChainCount);
  ASSERT_NE(chain, nullptr);
  // The search runs between BeginIteration and EndIteration; the pointer it finds is used after
  // the iteration has ended, while the chain still owns the effect.
  chain->BeginIteration();
  CAudioEffect* filter = chain->FindFirstEff(202, 8);
  chain->EndIteration();
  ASSERT_NE(filter, nullptr);
  filter->SwitchOn(0, 0, 0);
  host::test::DialogAnswer ok;
  // The answer types -9 into control 468 and must be queued before the edit opens the dialog. It
  // should arrive as parameter 7 with the value -9.0.
  ok.texts = {{468, "-9"}};
  host::test::PushDialogAnswer(DSP9_FFT_FILTER, ok);
  // Drops records left from earlier dialogs, so the count of one below belongs to this edit.
  host::test::TakeDialogRecords();
  EXPECT_EQ(EditTrackEffect(filter, chain, 0), 1);
  const auto shown = host::test::TakeDialogRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].caption, "FFT Filter Realtime");
  EXPECT_TRUE(filter->CheckOn(0));
  EXPECT_FLOAT_EQ(filter->GetParameterValueById(7), -9.0f);
  FreeEffectChainArray(&project.pi_Master.mc_Chains, &project.pi_Master.mc_ChainCount);
}

TEST_F(MasterChainOrder, CodesMoveTheirEffectsToTheFront) {
  ProjektInfo project{};
  const LONG types[] = {EFFECT_MASTER_VOLUME, EFFECT_MASTER_EQ, 236, EFFECT_MASTER_DISTORTION};
  // Without a chain there is nothing to order and the result is 0. The literal's own terminator
  // ends the code list, as the explicit 0 does in the array further down.
  EXPECT_EQ(ApplyMasterFxOrder(&project, reinterpret_cast<const BYTE*>("\x02")), 0);
  ASSERT_EQ(CreateEffectChainArray(&project.pi_Master.mc_Chains, &project.pi_Master.mc_ChainCount, types, 4), 1);
  CAudioEffChain* chain = FirstChain(project.pi_Master.mc_Chains, project.pi_Master.mc_ChainCount);
  ASSERT_EQ(chain->GetEffectCount(), 4);
  // All four start off and bypassed, so both states must change for a wrapper and neither may
  // change for the others. Wrappers are the types with a nonzero code from MasterFxCodeForType.
  for (LONG i = 0; i < 4; ++i) {
    chain->GetEffectAt(i)->SwitchOn(0, 0, 0);
    chain->GetEffectAt(i)->SwitchBypass(1, 0, 0);
  }
  SwitchOnMasterWrappers(&project);
  for (LONG i = 0; i < 4; ++i) {
    const bool wrapper = MasterFxCodeForType(chain->GetEffectAt(i)->GetEffectType()) != 0;
    EXPECT_EQ(chain->GetEffectAt(i)->CheckOn(0) != 0, wrapper) << i;
    EXPECT_EQ(chain->GetEffectAt(i)->CheckBypass(0) == 0, wrapper) << i;
  }
  // Codes are read up to the 0. From volume, equalizer, 236, distortion, the codes 69, 2 and 4
  // bring distortion, equalizer and 236 to the front in that order; the volume, which no code
  // names, ends up last.
  const BYTE order[] = {69, 2, 4, 0};
  EXPECT_EQ(ApplyMasterFxOrder(&project, order), 1);
  std::vector<LONG> got;
  for (LONG i = 0; i < chain->GetEffectCount(); ++i) got.push_back(chain->GetEffectAt(i)->GetEffectType());
  EXPECT_EQ(got, (std::vector<LONG>{EFFECT_MASTER_DISTORTION, EFFECT_MASTER_EQ, 236, EFFECT_MASTER_VOLUME}));
  // The lookup by type must follow the move: 236 is at index 2 after the reorder.
  EXPECT_EQ(FindMasterEffect(&project, 236), chain->GetEffectAt(2));
  FreeEffectChainArray(&project.pi_Master.mc_Chains, &project.pi_Master.mc_ChainCount);
}

}  // namespace
