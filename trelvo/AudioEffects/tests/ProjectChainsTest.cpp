// The chains of a project's records: the master chain completed after an
// older file, the objects' default chains, the echo and reverb test for
// tails, and switching every effect of a project off and back on.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/ProjectChains.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

std::vector<LONG> Types(CAudioEffChain* chain) {
  std::vector<LONG> t;
  if (!chain) return t;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) t.push_back(e->GetEffectType());
  chain->EndIteration();
  return t;
}

std::vector<bool> OnStates(CAudioEffChain* chain) {
  std::vector<bool> t;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) t.push_back(e->CheckOn(0));
  chain->EndIteration();
  return t;
}

CAudioEffect* Member(CAudioEffChain* chain, LONG type) {
  CAudioEffect* found = nullptr;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e && !found; e = chain->FindNextEff(4, 0))
    if (e->GetEffectType() == type) found = e;
  chain->EndIteration();
  return found;
}

// The master list: enhancer, spectral compound, plug-ins before, EQ,
// dynamics, volume and last the resampler.
const std::vector<LONG> kMaster = {235, 203, 305, 302, 236, 304, 147};

TEST(ProjectChains, CompletingAMasterChainAppendsWhatIsMissingAndKeepsTheRest) {
  auto project = std::make_unique<ProjektInfo>();
  MixerChannel& m = project->pi_Master;
  // Without a chain: the whole master list.
  ASSERT_EQ(UpdateMasterFXChain(project.get()), 1);
  EXPECT_EQ(Types(FirstChain(m.mc_Chains, m.mc_ChainCount)), kMaster);
  FreeMasterFXChain(project.get());
  // A new project's master chain is the same list, with the enhancer, the
  // compound and the dynamics waiting switched off.
  ASSERT_EQ(InitMasterFXChain(project.get()), 1);
  EXPECT_EQ(Types(FirstChain(m.mc_Chains, m.mc_ChainCount)), kMaster);
  EXPECT_EQ(OnStates(FirstChain(m.mc_Chains, m.mc_ChainCount)),
            (std::vector<bool>{false, false, true, true, false, true, true}));
  FreeMasterFXChain(project.get());
  // A chain of an older file without the resampler: it comes last, the
  // others keep their order and settings.
  std::vector<LONG> older;
  for (LONG t : kMaster)
    if (t != EFFECT_RESAMPLER) older.push_back(t);
  ASSERT_EQ(CreateEffectChainArray(&m.mc_Chains, &m.mc_ChainCount, older.data(), static_cast<LONG>(older.size())), 1);
  CAudioEffChain* chain = FirstChain(m.mc_Chains, m.mc_ChainCount);
  CAudioEffect* eq = Member(chain, EFFECT_MASTER_EQ);
  ASSERT_NE(eq, nullptr);
  eq->SwitchOn(0, 0, 0);
  ASSERT_EQ(CompleteMasterFXChain(&m.mc_Chains, &m.mc_ChainCount), 1);
  std::vector<LONG> expected = older;
  expected.push_back(EFFECT_RESAMPLER);
  EXPECT_EQ(Types(chain), expected);
  EXPECT_EQ(Member(chain, EFFECT_MASTER_EQ), eq);
  EXPECT_FALSE(eq->CheckOn(0));
  // Complete already: nothing changes.
  ASSERT_EQ(CompleteMasterFXChain(&m.mc_Chains, &m.mc_ChainCount), 1);
  EXPECT_EQ(Types(chain), expected);
  FreeMasterFXChain(project.get());
}

TEST(ProjectChains, ObjectChainsComeFromTheObjectListOrEmptyAndTheRackListsByMode) {
  PlayListEntry object{};
  ASSERT_EQ(CreateObjectFXChain(&object, nullptr, -1), 1);
  CAudioEffChain* chain = FirstChain(object.ple_FXChains, object.ple_FXChainCount);
  ASSERT_NE(chain, nullptr);
  EXPECT_EQ(Types(chain), (std::vector<LONG>{203, 101, 84, 171, 24, 46}));
  EXPECT_EQ(OnStates(chain), std::vector<bool>(6, false)) << "a new object chain changes nothing";
  EXPECT_FALSE(AnyChainEffectOn(object.ple_FXChains, object.ple_FXChainCount));
  // Count 0: a chain without members, not a missing one.
  ASSERT_EQ(CreateObjectFXChain(&object, nullptr, 0), 1);
  ASSERT_NE(FirstChain(object.ple_FXChains, object.ple_FXChainCount), nullptr);
  EXPECT_TRUE(Types(FirstChain(object.ple_FXChains, object.ple_FXChainCount)).empty());
  EXPECT_EQ(object.ple_FXChainCount, 1);
  FreeEffectChainArray(&object.ple_FXChains, &object.ple_FXChainCount);
  const struct {
    LONG index, mode, id;
  } rack[] = {{5, 1, 0}, {0, 0, 200}, {0, 2, 101}, {7, 0, 46}, {8, 0, 0}};
  for (const auto& r : rack) EXPECT_EQ(GetFXRackTypeId(r.index, r.mode), r.id) << r.index << " " << r.mode;
}

TEST(ProjectChains, OnlyAnActiveEchoOrReverbCountsAsRingingOn) {
  const LONG types[] = {101, 24, 46};
  CAudioEffChain* chain = CreateAudioEffChain(types, 3);
  ASSERT_NE(chain, nullptr);
  CAudioEffect* reverb = Member(chain, 24);
  ASSERT_NE(reverb, nullptr);
  // The first reverb preset mixes nothing in; the echo preset echoes nothing.
  reverb->SwitchOn(1, 0, 0);
  EXPECT_FALSE(HasActiveEchoOrReverb(chain));
  reverb->SetParameterValue(2, 0.4f, 1, 1);
  EXPECT_TRUE(HasActiveEchoOrReverb(chain));
  reverb->SwitchOn(0, 0, 0);
  EXPECT_FALSE(HasActiveEchoOrReverb(chain));
  EXPECT_FALSE(HasActiveEchoOrReverb(nullptr));
  chain->CloseEffect();
}

TEST(ProjectChains, SwitchingAllEffectsOffAndRestoringThemLeavesEverythingAsItWas) {
  auto project = std::make_unique<ProjektInfo>();
  InitList(&project->pi_Channels, &project->pi_Mode);
  auto track = std::make_unique<SampleInfo>();
  InitList(&track->si_Objects, &track->si_ObjectCount);
  AddListTail(&project->pi_Channels, track.get(), &project->pi_Mode);
  // Three objects: resampling off, stretched (factor 1.5), pitched only.
  struct Case {
    LONG mode;
    float pitch, factor;
    LONG modeWhileOff;
  } cases[] = {{RESAMPLE_OFF, 0.0f, 1.0f, RESAMPLE_OFF},
               {RESAMPLE_STRETCH, 2.0f, 1.5f, RESAMPLE_FIXED_RATIO},
               {RESAMPLE_STRETCH, -3.0f, 1.0f, RESAMPLE_OFF}};
  std::vector<std::unique_ptr<PlayListEntry>> objects;
  for (const Case& c : cases) {
    auto o = std::make_unique<PlayListEntry>();
    o->ple_SI = track.get();
    o->ple_PlayState.ops_ResampleMode = c.mode;
    o->ple_Pitch = c.pitch;
    o->ple_RateFactor = c.factor;
    const LONG types[] = {101, 24};
    ASSERT_EQ(CreateObjectFXChain(o.get(), types, 2), 1);
    Member(FirstChain(o->ple_FXChains, 1), 24)->SwitchOn(0, 0, 0);  // 101 on, 24 off
    AddListTail(&track->si_Objects, o.get(), &track->si_ObjectCount);
    objects.push_back(std::move(o));
  }
  ASSERT_EQ(InitMasterFXChain(project.get()), 1);
  CAudioEffChain* master = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  const std::vector<bool> masterBefore = OnStates(master);

  SwitchOffAllProjectEffects(project.get());
  // The master volume stage always plays.
  std::vector<bool> masterOff;
  for (LONG t : Types(master)) masterOff.push_back(t == EFFECT_MASTER_VOLUME);
  EXPECT_EQ(OnStates(master), masterOff);
  for (size_t i = 0; i < objects.size(); ++i) {
    EXPECT_EQ(OnStates(FirstChain(objects[i]->ple_FXChains, 1)), (std::vector<bool>{false, false})) << i;
    EXPECT_EQ(objects[i]->ple_PlayState.ops_ResampleMode, cases[i].modeWhileOff) << i;
    EXPECT_EQ(objects[i]->ple_Pitch, 0.0f) << i;
  }
  RestoreAllProjectEffects(project.get());
  EXPECT_EQ(OnStates(master), masterBefore);
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(OnStates(FirstChain(objects[i]->ple_FXChains, 1)), (std::vector<bool>{true, false}));
    EXPECT_EQ(objects[i]->ple_PlayState.ops_ResampleMode, cases[i].mode);
    EXPECT_EQ(objects[i]->ple_Pitch, cases[i].pitch);
    EXPECT_EQ(objects[i]->ple_RateFactor, cases[i].factor);
  }
  for (auto& o : objects) FreeEffectChainArray(&o->ple_FXChains, &o->ple_FXChainCount);
  FreeMasterFXChain(project.get());
}

}  // namespace
