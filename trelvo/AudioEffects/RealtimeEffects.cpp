/*
 * Builds, frees, stops and runs the arrays of effect chains that objects and mixer channels own.
 * CreateEffectChainArray does the building for both, and the object and master variants only
 * choose the slot and the type lists. Ownership passes downwards: the slot owns the array, the
 * array its chains, and a chain the effects it accepted, so closing a chain is enough to release
 * an owner's effects. RunOutputEffect starts an effect on its first block and later calls continue
 * it, with the local playing flag deciding between the two.
 */
#include "trelvo/AudioEffects/EffectEditDialog.h"
#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/AudioEffects/ProjectChains.h"

#include <algorithm>
#include <cstring>

#include "trelvo/engine/EffectModules.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

constexpr LONG kChainArrayClass = 27;

// Both kinds are handled through the same class, so the kind test here is what makes the
// static_cast in AsChain valid.
bool IsChainKind(LONG kind) { return kind == EFFECT_KIND_CHAIN || kind == EFFECT_KIND_COMPOUND; }

}  // namespace

CAudioEffChain* AsChain(CAudioEffect* effect) {
  return effect && IsChainKind(effect->GetEffectKind()) ? static_cast<CAudioEffChain*>(effect) : nullptr;
}

LONG GetFXRackTypeCount(LONG mode) { return (mode == 1 || mode == 2) ? 5 : 8; }

// The same index means different types by mode: 3 gives 24 in mode 1 but 101 in mode 0. The counts
// in GetFXRackTypeCount must match the two tables, since they are the only bound on the index.
LONG GetFXRackTypeId(LONG index, LONG mode) {
  static const LONG kShort[] = {101, 84, 171, 24, 46};
  static const LONG kLong[] = {200, 201, 202, 101, 84, 171, 24, 46};
  if (index < 0 || index >= GetFXRackTypeCount(mode)) return 0;
  return (mode == 1 || mode == 2) ? kShort[index] : kLong[index];
}

// ---- Chain arrays ------------------------------------------------------------------------------

void FreeEffectChainArray(CAudioEffChain*** chains, LONG* count) {
  if (!chains || !*chains) return;
  const LONG n = count ? *count : 0;
  for (LONG i = 0; i < n; ++i)
    if ((*chains)[i]) (*chains)[i]->CloseEffect();
  // The size is at least one slot, matching the single slot that CreateEffectChainArray allocates.
  MyGlobalFree(*chains, static_cast<LONG>((n > 0 ? n : 1) * sizeof(CAudioEffChain*)), kChainArrayClass);
  *chains = nullptr;
  if (count) *count = 0;
}

int CreateEffectChainArray(CAudioEffChain*** chains, LONG* count, const LONG* typeIds, LONG typeCount,
                           const LONG* keepOff, LONG keepOffCount) {
  if (!chains || !count) return 0;
  // The old array goes first, so a failure below leaves the owner without a chain rather than with
  // its former one.
  FreeEffectChainArray(chains, count);
  auto* array = static_cast<CAudioEffChain**>(MyGlobalAlloc(sizeof(CAudioEffChain*), kChainArrayClass, 0));
  if (!array) return 0;
  auto* chain = static_cast<CAudioEffChain*>(CreateAudioEffect(1));
  if (!chain) {
    MyGlobalFree(array, sizeof(CAudioEffChain*), kChainArrayClass);
    return 0;
  }
  // Noise types are merged into one compound at the place of the first: two noise ids followed by
  // 101 build 203 and 101.
  bool noiseDone = false;
  for (LONG i = 0; i < typeCount && typeIds; ++i) {
    const LONG id = IsNoiseTypeId(typeIds[i]) ? LONG{EFFECT_NOISE_COMPOUND} : typeIds[i];
    if (id == EFFECT_NOISE_COMPOUND) {
      if (noiseDone) continue;
      noiseDone = true;
    }
    CAudioEffect* e = CreateAudioEffect(id);
    if (!e) continue;
    // The comparison uses the id after merging, so a list that keeps the noise stages off must
    // name 203. A null keepOff gives an empty range, and the member is switched on.
    if (std::find(keepOff, keepOff + (keepOff ? keepOffCount : 0), id) == keepOff + (keepOff ? keepOffCount : 0))
      e->SwitchOn(1, 0, 0);
    if (chain->AddEffect(e) != EFFECT_OK) e->CloseEffect();
  }
  // The owner's slot is filled only now, with the chain complete, so it does not show a partly
  // built chain.
  array[0] = chain;
  *chains = array;
  *count = 1;
  return 1;
}

int CreateObjectFXChain(PlayListEntry* object, const LONG* typeIds, LONG typeCount) {
  if (!object) return 0;
  // Count -1: the default object list, every member off until the user
  // switches it on (an object sounds as before); 0: an empty chain. The
  // members are built off, never switched on first: that would make the
  // compound's FFT engine for every object.
  if (typeCount >= 0)
    return CreateEffectChainArray(&object->ple_FXChains, &object->ple_FXChainCount, typeIds, typeCount);
  // The same list is given as types and as off types, so no member is switched on while building.
  const int built = CreateEffectChainArray(&object->ple_FXChains, &object->ple_FXChainCount, kObjectChainTypes,
                                           kObjectChainTypeCount, kObjectChainTypes, kObjectChainTypeCount);
  // The members are then switched off explicitly, whatever state they were built in.
  if (CAudioEffChain* chain = FirstChain(object->ple_FXChains, object->ple_FXChainCount)) {
    chain->BeginIteration();
    for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) e->SwitchOn(0, 0, 0);
    chain->EndIteration();
  }
  return built;
}

CAudioEffChain* FirstChain(CAudioEffChain** chains, LONG count) { return chains && count > 0 ? chains[0] : nullptr; }

BOOL AnyChainEffectOn(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i)
    if (CAudioEffChain* c = chains[i]; c && c->CheckOn(1) && !c->CheckBypass(1)) return 1;
  return 0;
}

void StopChainsLocally(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i)
    if (CAudioEffChain* c = chains[i]; c && c->TestStateFlag(EFFECT_LOCAL_PLAYING)) c->LocalPlayStop();
}

void ResetEffectState(CAudioEffect* effect) {
  if (!effect) return;
  // A chain gets no reset of its own; its members are visited even when the chain is off, and
  // nested chains by recursion.
  if (CAudioEffChain* c = AsChain(effect)) {
    c->BeginIteration();
    for (CAudioEffect* m = c->FindFirstEff(4, 0); m; m = c->FindNextEff(4, 0)) ResetEffectState(m);
    c->EndIteration();
    return;
  }
  if (effect->CheckOn(0)) effect->OnReset();
}

// Empty slots need no test here, because ResetEffectState returns on null.
void ResetChainStates(CAudioEffChain** chains, LONG count) {
  for (LONG i = 0; chains && i < count; ++i) ResetEffectState(chains[i]);
}

// ---- The output chain ------------------------------------------------------------------------------

BOOL IsLocallyPlaying(const CAudioEffect* effect) { return effect && effect->TestStateFlag(EFFECT_LOCAL_PLAYING); }

int RunOutputEffect(CAudioEffect* effect, void* buffer, DWORD bytes, EffectPull* pull, EffectPullCallback fill,
                    LONG format, LONG position) {
  if (!effect || !buffer || bytes == 0) return EFFECT_NULL_ARGUMENT;
  int r = EFFECT_OK;
  // First block only: formats, then source, then start, and the start is skipped when the source
  // is refused. A negative position begins at 0.
  if (!effect->TestStateFlag(EFFECT_LOCAL_PLAYING)) {
    effect->SetFormatProperty(PROPERTY_INPUT_FORMAT, format);
    effect->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, format);
    r = effect->SetAsynchSource(pull, PULL_MIX_SOURCE, position >= 0 ? position : 0, fill);
    if (r == EFFECT_OK) r = effect->LocalPlayStart();
  }
  if (r == EFFECT_OK) {
    // Both flags are tested again, because an effect that was already playing may have been
    // started without a fill function; that ends as EFFECT_NOT_READY.
    r = effect->TestStateFlag(EFFECT_LOCAL_PLAYING) && effect->TestStateFlag(EFFECT_HAS_ASYNCH_FILL_FUNC)
            ? effect->DoAsynchronEffect(buffer, bytes, pull)
            : EFFECT_NOT_READY;
  }
  // The whole buffer is cleared, since a failed run may have filled part of it. Zero bytes are
  // silence in 16-bit and float alike.
  if (r != EFFECT_OK) {
    effect->LocalPlayStop();
    effect->GlobalPlayStop();
    std::memset(buffer, 0, bytes);
  }
  return r;
}

// ---- The master chain --------------------------------------------------------------------------------

int InitMasterFXChain(ProjektInfo* project) {
  if (!project) return 0;
  MixerChannel& m = project->pi_Master;
  // The enhancer, the noise compound and the dynamics stay as built; the other master stages are
  // switched on.
  return CreateEffectChainArray(&m.mc_Chains, &m.mc_ChainCount, kMasterChainTypes, kMasterChainTypeCount,
                                kMasterChainOffTypes, kMasterChainOffTypeCount);
}

void FreeMasterFXChain(ProjektInfo* project) {
  if (!project) return;
  FreeEffectChainArray(&project->pi_Master.mc_Chains, &project->pi_Master.mc_ChainCount);
}

void ReleaseEffect(CAudioEffect** effect) {
  if (!effect || !*effect) return;
  (*effect)->CloseEffect();
  *effect = nullptr;
}

int RunEffectEditor(CAudioEffect* effect, DWORD) {
  if (!effect) return EFFECT_NULL_ARGUMENT;
  const int a = effect->StartAnalysis();
  // An effect without analysis may still be edited; any other failure ends here, before the editor
  // opens.
  if (a != EFFECT_OK && a != EFFECT_NOT_SUPPORTED) return EFFECT_NOT_POSSIBLE;
  int r = effect->ShowEditor(nullptr);
  // Analysis stops before the generic dialog opens, so that dialog runs without it. The fallback
  // returns 2 for OK and 3 otherwise.
  effect->StopAnalysis();
  // An effect without an editor of its own is edited in the generic dialog.
  if (r == EFFECT_NOT_SUPPORTED) r = EditAudioEffect(effect, nullptr) == 1 ? 2 : 3;  // 1: OK
  return r;
}
