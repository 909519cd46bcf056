#include "trelvo/AudioEffects/ProjectChains.h"

#include <cmath>
#include <cstring>

#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/EffectModules.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

const LONG kMasterChainTypes[] = {EFFECT_RESAMPLER,     EFFECT_MB_ENHANCER,       EFFECT_NOISE_COMPOUND,
                                  EFFECT_MASTER_DX_PRE, EFFECT_MASTER_EQ,         EFFECT_MASTER_DISTORTION,
                                  EFFECT_OLD_DYNAMICS,  EFFECT_MASTER_VOLUME,     EFFECT_MASTER_DX_POST};
const LONG kMasterChainTypeCount = 9;
const LONG kObjectChainTypes[] = {203, 101, 84, 171, 24, 46};
const LONG kObjectChainTypeCount = 6;

namespace {

template <typename F>
void ForEachMember(CAudioEffChain* chain, F f) {
  if (!chain) return;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) f(e);
  chain->EndIteration();
}

template <typename F>
void ForEachChain(CAudioEffChain** chains, LONG count, F f) {
  for (LONG i = 0; chains && i < count; ++i)
    if (chains[i]) f(chains[i]);
}

bool Contains(CAudioEffChain* chain, LONG type) {
  bool found = false;
  ForEachMember(chain, [&](CAudioEffect* e) {
    if (e->GetEffectType() == type) found = true;
    // The compound stands for its members' types.
    if (type == EFFECT_NOISE_COMPOUND && IsNoiseTypeId(e->GetEffectType())) found = true;
  });
  return found;
}

// Objects whose channel plays audio.
template <typename F>
void ForEachAudioObject(ProjektInfo* project, F f) {
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_SI) f(o);
}

// The remembered resampling lives in the object's saved resample words:
// mode, pitch and factor (as float bits).
void Remember(PlayListEntry* o, LONG mode, float pitch, float factor) {
  LONG* s = o->ple_PlayState.ops_SavedResample;
  s[0] = mode;
  std::memcpy(&s[1], &pitch, sizeof pitch);
  std::memcpy(&s[2], &factor, sizeof factor);
}

}  // namespace

int CompleteMasterFXChain(CAudioEffChain*** chains, LONG* count) {
  if (!chains || !count) return 0;
  CAudioEffChain* chain = FirstChain(*chains, *count);
  if (!chain) return CreateEffectChainArray(chains, count, kMasterChainTypes, kMasterChainTypeCount);
  CEffectLock lock;
  for (LONG i = 0; i < kMasterChainTypeCount; ++i) {
    if (Contains(chain, kMasterChainTypes[i])) continue;
    CAudioEffect* e = CreateAudioEffect(kMasterChainTypes[i]);
    if (!e) continue;
    if (chain->AddEffect(e) != EFFECT_OK) e->CloseEffect();
  }
  return 1;
}

int UpdateMasterFXChain(ProjektInfo* project) {
  if (!project) return 0;
  return CompleteMasterFXChain(&project->pi_Master.mc_Chains, &project->pi_Master.mc_ChainCount);
}

bool HasActiveEchoOrReverb(CAudioEffChain* chain) {
  bool active = false;
  ForEachMember(chain, [&](CAudioEffect* e) {
    const LONG t = e->GetEffectType();
    if (t >= 22 && t <= 58 && e->CheckActive()) active = true;
    if (CAudioEffChain* inner = AsChain(e); inner && HasActiveEchoOrReverb(inner)) active = true;
  });
  return active;
}

void SwitchOffAllProjectEffects(ProjektInfo* project) {
  if (!project) return;
  CEffectLock lock;
  auto off = [](CAudioEffect* e) { e->SwitchOn(0, 0, 1); };
  ForEachChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount,
               [&](CAudioEffChain* c) { ForEachMember(c, off); });
  ForEachAudioObject(project, [&](PlayListEntry* o) {
    ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) { ForEachMember(c, off); });
    ObjectPlayState& s = o->ple_PlayState;
    if (s.ops_ResampleMode == RESAMPLE_OFF) {
      Remember(o, 0, 0.0f, 1.0f);
    } else if (o->ple_RateFactor != 1.0f) {
      // Plain resampling keeps the object's length.
      Remember(o, s.ops_ResampleMode, o->ple_Pitch, o->ple_RateFactor);
      o->ple_Pitch = 0.0f;
      s.ops_ResampleMode = RESAMPLE_FIXED_RATIO;
    } else {
      Remember(o, s.ops_ResampleMode, o->ple_Pitch, o->ple_RateFactor);
      o->ple_Pitch = 0.0f;
      s.ops_ResampleMode = RESAMPLE_OFF;
    }
  });
}

void RestoreAllProjectEffects(ProjektInfo* project) {
  if (!project) return;
  CEffectLock lock;
  auto restore = [](CAudioEffect* e) { e->RestoreOnOff(); };
  ForEachChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount,
               [&](CAudioEffChain* c) { ForEachMember(c, restore); });
  ForEachAudioObject(project, [&](PlayListEntry* o) {
    ForEachChain(o->ple_FXChains, o->ple_FXChainCount, [&](CAudioEffChain* c) { ForEachMember(c, restore); });
    LONG* saved = o->ple_PlayState.ops_SavedResample;
    if (saved[0] != 0) {
      float pitch = 0.0f, factor = 1.0f;
      std::memcpy(&pitch, &saved[1], sizeof pitch);
      std::memcpy(&factor, &saved[2], sizeof factor);
      o->ple_Pitch = pitch;
      if (o->ple_PlayState.ops_ResampleMode != RESAMPLE_FIXED_RATIO) o->ple_RateFactor = factor;
      o->ple_PlayState.ops_ResampleMode = saved[0];
    }
    Remember(o, 0, 0.0f, 1.0f);
  });
}

void StopLocalPlayOfObjectChains(ProjektInfo* project) {
  if (!project) return;
  ForEachAudioObject(project, [](PlayListEntry* o) { StopChainsLocally(o->ple_FXChains, o->ple_FXChainCount); });
}

void StopLocalPlayOfProjectChains(ProjektInfo* project) {
  if (!project) return;
  StopChainsLocally(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  StopLocalPlayOfObjectChains(project);
}
