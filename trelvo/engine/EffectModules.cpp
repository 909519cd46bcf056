/*
 * Finds, creates, removes, edits and reorders the effects in the first chain of an owner, which is
 * an object, a mixer channel or a project's master. An EffectOwner holds the addresses of the
 * owner's chain array and count, so the array can be created or freed in place and a chain pointer
 * taken earlier may go stale. Lookups go by category, so a type is passed through NormalizeTypeId
 * before the visible effects are searched. Noise effects share one compound: they are shown and
 * hidden as its members, and the compound leaves the chain only when its last visible member goes.
 */
#include "trelvo/engine/EffectModules.h"

#include <vector>

#include "trelvo/AudioEffects/RealtimeEffects.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/skin/FxRack.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// The rack list the effect modules place new effects by.
constexpr LONG kPlacementRackMode = 0;
constexpr LONG kMaxRackModules = 6;

// Owner flags cleared when the rack opens.
constexpr DWORD kOwnerRackFlag1 = 0x20000;
constexpr DWORD kOwnerRackFlag2 = 0x2000;

CAudioEffChain* ChainOf(const EffectOwner* owner) {
  return owner && owner->eo_Chains && owner->eo_Count ? FirstChain(*owner->eo_Chains, *owner->eo_Count) : nullptr;
}

// The mix code of an effect by either table.
LONG AnyCodeForType(LONG typeId) {
  LONG c = MasterFxCodeForType(typeId);
  return c != 0 ? c : MasterEffectCodeForType(typeId);
}

// A rack type's category has a visible effect in the chain.
bool CategoryPresent(CAudioEffChain* chain, LONG typeId) {
  return chain && chain->FindFirstEff(NormalizeTypeId(typeId), FIND_VISIBLE) != nullptr;
}

// The direct members of a chain, in order.
std::vector<CAudioEffect*> MembersOf(CAudioEffChain* chain) {
  // The members are copied out first, so callers can reorder the chain or walk a nested compound
  // while looping, without an open iteration. The pointers still belong to the chain.
  std::vector<CAudioEffect*> members;
  if (!chain) return members;
  chain->BeginIteration();
  for (CAudioEffect* e = chain->FindFirstEff(4, 0); e; e = chain->FindNextEff(4, 0)) members.push_back(e);
  chain->EndIteration();
  return members;
}

bool IsCompound(CAudioEffect* e) { return e && e->GetEffectKind() == EFFECT_KIND_COMPOUND; }

// Reaches a compound first and then its members, one level deep; a compound inside a compound is
// applied to but not entered.
void ForEachEffect(CAudioEffChain* chain, void (*apply)(CAudioEffect*)) {
  for (CAudioEffect* e : MembersOf(chain)) {
    apply(e);
    if (IsCompound(e))
      for (CAudioEffect* m : MembersOf(static_cast<CAudioEffChain*>(e))) apply(m);
  }
}

// Whether a member is visible (not hidden), looking into compounds.
bool HasVisibleEffect(CAudioEffChain* chain) {
  // A compound counts only through its members, its own hidden flag is not looked at; one whose
  // members are all hidden counts as empty.
  for (CAudioEffect* e : MembersOf(chain)) {
    if (IsCompound(e)) {
      if (HasVisibleEffect(static_cast<CAudioEffChain*>(e))) return true;
    } else if (!e->TestEffectFlags(EFFECT_HIDDEN)) {
      return true;
    }
  }
  return false;
}

// The compound that holds a noise facade, or null.
CAudioEffChain* CompoundOf(CAudioEffect* e) {
  if (!e || e->GetEffectKind() != EFFECT_KIND_VIRTUAL) return nullptr;
  return AsChain(static_cast<CVirtualAudioEffect*>(e)->PeekCompound());
}

}  // namespace

// Folds the variants of a family into one id, so that any of them matches a search for the family:
// 24 becomes 21 and 55 becomes 40, while 101 stays as it is.
LONG NormalizeTypeId(LONG typeId) {
  if (typeId >= 21 && typeId <= 39) return 21;
  if (typeId >= 40 && typeId <= 59) return 40;
  return typeId;
}

int IsNoiseTypeId(LONG typeId) { return typeId >= EFFECT_DENOISER && typeId <= EFFECT_FFT_FILTER ? 1 : 0; }

// 0 means that the type has no code here. The codes of this table and of MasterEffectCodeForType
// do not overlap, so one byte in an order list names an entry of just one of them.
LONG MasterFxCodeForType(LONG typeId) {
  switch (typeId) {
    case EFFECT_MASTER_EQ:
      return 2;
    case EFFECT_MASTER_DISTORTION:
      return 69;
    case EFFECT_MASTER_VOLUME:
      return 71;
    case EFFECT_MASTER_DX_PRE:
      return 70;
    case EFFECT_MASTER_DX_POST:
      return 38;
    default:
      return 0;
  }
}

LONG MasterEffectCodeForType(LONG typeId) {
  switch (typeId) {
    case EFFECT_DEHISSER:
      return 35;
    case EFFECT_FFT_FILTER:
      return 32;
    case 234:
      return 37;
    case 235:
      return 36;
    case 236:
      return 4;
    case 237:
      return 76;
    default:
      return 0;
  }
}

// Expects the effect's own type id, not the normalized one: 24 gives "Rev", but the 21 it
// normalizes to gives "?".
const char* ModuleShortName(LONG typeId) {
  if (typeId >= 41 && typeId <= 55) return "Echo";
  switch (typeId) {
    case 24:
      return "Rev";
    case 81:
    case 84:
    case 85:
      return "Comp";
    case 101:
      return "EQ";
    case 171:
      return "StE";
    case 200:
      return "DeN";
    case 201:
      return "DeH";
    case 202:
      return "FFT";
    case 234:
      return "MBDyn";
    case 235:
      return "MBSt";
    case 236:
      return "Dyn";
    case 237:
      return "ADyn";
    default:
      return "?";
  }
}

// The result points into the object and must not outlive it. A null object gives an empty owner,
// which the functions taking an owner turn away.
EffectOwner ObjectEffectOwner(PlayListEntry* object) {
  if (!object) return EffectOwner{};
  return EffectOwner{&object->ple_FXChains, &object->ple_FXChainCount, &object->ple_Flags, &object->ple_Flags2};
}

// A channel has no second flag word, so eo_Flags2 is null here and must be tested before use.
EffectOwner ChannelEffectOwner(MixerChannel* channel) {
  if (!channel) return EffectOwner{};
  return EffectOwner{&channel->mc_Chains, &channel->mc_ChainCount, &channel->mc_Flags, nullptr};
}

// Handles the first compound of the chain only. It compares exact types and does not unhide the
// wanted member, which has to be visible already.
void HideOtherNoiseEffects(CAudioEffChain* chain, LONG typeId) {
  for (CAudioEffect* e : MembersOf(chain)) {
    if (!IsCompound(e)) continue;
    for (CAudioEffect* m : MembersOf(static_cast<CAudioEffChain*>(e)))
      if (m->GetEffectType() != typeId) m->SetEffectFlags(EFFECT_HIDDEN);
    return;
  }
}

// Returns the visible effect of the type's category, making it when `create` is set. Null means
// not found, not created or no lock; the early null returns leave `out` unwritten, so a caller
// should preset it.
CAudioEffect* FindOrCreateTrackEffect(EffectOwner* owner, LONG typeId, int create, CAudioEffChain** out) {
  if (!owner || !owner->eo_Chains || !owner->eo_Count || typeId == 0) return nullptr;
  CEffectLock lock;
  if (!lock.IsHeld()) return nullptr;
  const bool noise = IsNoiseTypeId(typeId) != 0;
  const LONG category = NormalizeTypeId(typeId);
  CAudioEffChain* chain = ChainOf(owner);
  if (!chain) {
    if (!create) return nullptr;
    // A noise type cannot stand in the chain alone, so its compound is made, and the other members
    // are then hidden so that only the requested one shows.
    const LONG first = noise ? LONG{EFFECT_NOISE_COMPOUND} : typeId;
    if (!CreateEffectChainArray(owner->eo_Chains, owner->eo_Count, &first, 1)) return nullptr;
    chain = ChainOf(owner);
    if (!chain) return nullptr;
    if (noise) HideOtherNoiseEffects(chain, typeId);
  }
  CAudioEffect* effect = chain->FindFirstEff(category, FIND_VISIBLE);
  if (!effect && create) {
    if (noise) {
      // The visible search has just failed, so a match here is a hidden member. Reusing it avoids
      // a second compound and leaves the other noise members as they are.
      if (CAudioEffect* hidden = chain->FindFirstEff(typeId, 0)) {
        // A noise member not in use comes back, switched on.
        hidden->ClearEffectFlags(EFFECT_HIDDEN);
        hidden->SwitchOn(1, 0, 0);
        if (out) *out = chain;
        return hidden;
      }
    }
    const LONG insert = noise ? LONG{EFFECT_NOISE_COMPOUND} : typeId;
    // Behind the nearest rack type before this one that the chain holds (a
    // noise member stands for its compound); at the end for a type the rack
    // does not place.
    const LONG count = GetFXRackTypeCount(kPlacementRackMode);
    // Stays -1 for a type that the rack list does not hold. With the category at index 3, the loop
    // below tries indices 2, 1 and 0 and stops at the first one present; if none is, `after`
    // remains null.
    LONG n = -1;
    for (LONG i = 0; i < count; ++i)
      if (NormalizeTypeId(GetFXRackTypeId(i, kPlacementRackMode)) == category) {
        n = i;
        break;
      }
    CAudioEffect* after = nullptr;
    for (LONG i = n - 1; i >= 0 && !after; --i)
      after = chain->FindFirstEff(NormalizeTypeId(GetFXRackTypeId(i, kPlacementRackMode)), FIND_VISIBLE);
    if (CAudioEffect* e = CreateAudioEffect(insert)) {
      e->SwitchOn(1, 0, 0);
      const int r = n < 0 ? chain->AddEffect(e) : chain->AddEffectAtPosition(e, after, 1);
      if (r != EFFECT_OK || chain->IndexOfEffect(e) < 0) {
        // Closed only if the chain did not take it; once it is a member, the chain holds it and
        // closing it here would leave a dead pointer there.
        if (chain->IndexOfEffect(e) < 0) e->CloseEffect();
      } else if (noise) {
        HideOtherNoiseEffects(chain, typeId);
      }
      // Searched again instead of returning `e`, because for a noise type `e` is the compound
      // while the caller wants the member. After a failed insert this gives null.
      effect = chain->FindFirstEff(category, FIND_VISIBLE);
    }
  }
  if (out) *out = chain;
  return effect;
}

// The caller must not use `effect` afterwards, as it may be closed. A noise facade is only hidden
// and switched off while its compound has another visible member; otherwise the whole compound is
// taken out in its place.
void RemoveTrackEffect(CAudioEffChain* chain, CAudioEffect* effect) {
  if (!chain || !effect) return;
  CEffectLock lock;
  if (!lock.IsHeld()) return;
  if (CAudioEffChain* compound = CompoundOf(effect)) {
    effect->SetEffectFlags(EFFECT_HIDDEN);
    effect->SwitchOn(0, 0, 0);
    if (HasVisibleEffect(compound)) return;
    effect = compound;
  }
  // Only a direct member of this chain is removed and closed; anything else is left untouched.
  if (chain->IndexOfEffect(effect) < 0) return;
  chain->RemoveEffect(effect);
  effect->CloseEffect();
}

// Hidden effects do not keep the chain alive, so their settings go with it. Fetch the chain again
// after this call.
void FreeEmptyTrackChain(EffectOwner* owner) {
  if (!owner || !owner->eo_Chains || !*owner->eo_Chains) return;
  CEffectLock lock;
  if (!lock.IsHeld()) return;
  CAudioEffChain* chain = ChainOf(owner);
  if (!chain || !HasVisibleEffect(chain)) FreeEffectChainArray(owner->eo_Chains, owner->eo_Count);
}

// `n` counts from 0 over the rack list, not over the chain order. With the types at list indices 1
// and 4 present, n = 0 gives the id at 1, n = 1 the id at 4 and n = 2 gives 0.
LONG GetNthPresentRackEffect(EffectOwner* owner, LONG n) {
  CAudioEffChain* chain = ChainOf(owner);
  if (!chain || n < 0) return 0;
  const LONG count = GetFXRackTypeCount(kPlacementRackMode);
  LONG seen = 0;
  for (LONG i = 0; i < count; ++i) {
    const LONG id = GetFXRackTypeId(i, kPlacementRackMode);
    if (!CategoryPresent(chain, id)) continue;
    if (seen++ == n) return id;
  }
  return 0;
}

int EditTrackEffect(CAudioEffect* effect, CAudioEffChain* chain, int editParent) {
  if (!effect) return 0;
  // With the chain that holds it, the editor works on an edited copy in its
  // place, and the backup decides at the end.
  CAudioEffect* edited = effect;
  bool backedUp = false;
  if (chain && editParent) {
    if (CAudioEffect* copy = effect->BackupInParentChain(chain)) {
      edited = copy;
      backedUp = true;
    }
  }
  if (!edited->CheckOn(0)) edited->SwitchOn(1, 0, 0);
  if (edited->CheckBypass(0)) edited->SwitchBypass(0, 0, 0);
  if (backedUp) chain->CheckChangedState(1, 1);
  int r;
  const TModuleID module = GetModuleIdForEffect(NormalizeTypeId(edited->GetEffectType()));
  if (module != 0) {
    edited->StartAnalysis();
    const int rack = OpenFXRackModule(chain, module, 1);
    edited->StopAnalysis();
    // Brings the rack's result into the editor's terms, where 2 is the one value that keeps the
    // edit: a rack result of 2 becomes 3, and any other becomes 2.
    r = rack == 2 ? 3 : 2;
  } else {
    r = RunEffectEditor(edited, 0);
  }
  if (!backedUp) return r == 2 ? 1 : 0;
  // An accepted edit that changed nothing takes the same way as a rejected one, back to the
  // backup, but still returns 1.
  if (r == 2 && edited->CheckChangedState(0, 1)) {
    edited->EndBackup();
    return 1;
  }
  edited->RestoreEffectBackup(nullptr);
  return r == 2 ? 1 : 0;
}

void ShowTrackFxRack(EffectOwner* owner, int modal, LONG mode) {
  if (!owner || !owner->eo_Chains || !owner->eo_Count) return;
  if (owner->eo_Flags) *owner->eo_Flags &= ~kOwnerRackFlag1;
  if (owner->eo_Flags2) *owner->eo_Flags2 &= ~kOwnerRackFlag2;
  ForEachEffect(ChainOf(owner), [](CAudioEffect* e) { e->SwitchBypass(0, 0, 0); });
  // Must be read before the loop below creates effects, since it decides at the end whether the
  // chain existed for the user or only for the rack.
  const bool had = ChainOf(owner) && HasVisibleEffect(ChainOf(owner));
  CModuleList modules;
  const LONG types = GetFXRackTypeCount(mode);
  CAudioEffChain* chain = nullptr;
  // The limit counts distinct modules, not types: types that share a module add it once, so more
  // than six types can be visited.
  for (LONG i = 0; i < types && modules.Count() < kMaxRackModules; ++i) {
    CAudioEffect* e = FindOrCreateTrackEffect(owner, GetFXRackTypeId(i, mode), 1, &chain);
    if (!e) break;
    e->StartAnalysis();
    const TModuleID id = GetModuleIdForEffect(NormalizeTypeId(e->GetEffectType()));
    if (id != 0 && !modules.Contains(id)) modules.Add(id);
  }
  // Fetched again because a call that failed early leaves `chain` unwritten.
  chain = ChainOf(owner);
  int f = 2;
  if (chain) {
    if (modal)
      f = RunFXRackModal(&modules, chain);
    else
      ShowFXRack(&modules, chain);
    for (LONG i = 0; i < types; ++i)
      if (CAudioEffect* e = chain->FindFirstEff(NormalizeTypeId(GetFXRackTypeId(i, mode)), 0)) e->StopAnalysis();
  }
  if (f != 2 || had) {
    if (chain) ResetChainStates(owner->eo_Chains ? *owner->eo_Chains : nullptr, *owner->eo_Count);
  } else {
    CEffectLock lock;
    if (lock.IsHeld()) FreeEffectChainArray(owner->eo_Chains, owner->eo_Count);
  }
  FreeEmptyTrackChain(owner);
}

// Reads or changes one module switch of the object and returns the resulting state as 0 or 1, or
// -1 for a null object or an unknown code. An operation not listed below just reads the state.
LONG QueryChannelModuleState(PlayListEntry* object, LONG code, LONG operation) {
  if (!object) return -1;
  DWORD& flags = object->ple_Flags2;
  DWORD bit;
  bool inverted = false;
  // Codes without a content test of their own, 4 and 69, keep this true, so MODULE_ON_IF_CONTENT
  // switches them on every time.
  bool content = true;
  switch (code) {
    case 2:
      bit = OBJECT_EQ_ON;
      content = false;
      // A pass filter shapes the sound even at zero gain, so its type alone counts as content.
      for (const EqBand& b : object->ple_Eq)
        if (b.eb_Gain != 0.0f || b.eb_Type == EQ_LOW_PASS || b.eb_Type == EQ_HIGH_PASS) content = true;
      break;
    case 4:
      bit = OBJECT_DYNAMICS_ON;
      break;
    case 69:
      bit = OBJECT_DISTORTION_ON;
      break;
    case 38:
    case 70:
      bit = OBJECT_DX_OFF;
      inverted = true;
      content = object->ple_FilterGraph != nullptr;
      break;
    default:
      return -1;
  }
  const bool state = ((flags & bit) != 0) != inverted;
  bool wanted = state;
  switch (operation) {
    case MODULE_TOGGLE:
      wanted = !state;
      break;
    case MODULE_OFF:
      wanted = false;
      break;
    case MODULE_ON:
      wanted = true;
      break;
    case MODULE_OFF_UNLESS_CONTENT:
      if (!content) wanted = false;
      break;
    case MODULE_ON_IF_CONTENT:
      if (content) wanted = true;
      break;
    case MODULE_ON_EXACTLY_WITH_CONTENT:
      wanted = content;
      break;
    default:
      break;
  }
  if (wanted != state) {
    // For the inverted bit, on means cleared. Code 70 with OBJECT_DX_OFF set and MODULE_ON: state
    // is false, wanted is true and equals inverted, so the bit is cleared and 1 is returned.
    if (wanted != inverted)
      flags |= bit;
    else
      flags &= ~bit;
  }
  return wanted ? 1 : 0;
}

CAudioEffect* FindMasterEffect(ProjektInfo* project, LONG typeId) {
  if (!project) return nullptr;
  CAudioEffChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  return chain ? chain->FindFirstEff(NormalizeTypeId(typeId), FIND_VISIBLE) : nullptr;
}

void SwitchOnMasterWrappers(ProjektInfo* project) {
  if (!project) return;
  CAudioEffChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  if (!chain) return;
  CEffectLock lock;
  for (CAudioEffect* e : MembersOf(chain)) {
    // Effects that only MasterEffectCodeForType knows keep their switch and bypass state.
    if (MasterFxCodeForType(e->GetEffectType()) == 0) continue;
    e->SwitchOn(1, 0, 0);
    e->SwitchBypass(0, 0, 0);
  }
}

// Sorts the master chain by exchanging members, following a list of codes that ends with 0. With
// members coded 2, 69, 71 and the list 71, 2, the first step gives 71, 69, 2 and the second 71, 2,
// 69. Members not listed end up behind the placed ones, possibly in a changed order.
int ApplyMasterFxOrder(ProjektInfo* project, const BYTE* codes) {
  if (!project) return 0;
  CAudioEffChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  if (!chain) return 0;
  CEffectLock lock;
  if (!lock.IsHeld()) return 1;
  LONG placed = 0;  // the next position to fill
  for (const BYTE* c = codes; c && *c; ++c) {
    // The first member at or after the placed ones whose code matches; a
    // compound answers for its noise members.
    const std::vector<CAudioEffect*> members = MembersOf(chain);
    CAudioEffect* found = nullptr;
    // Starting behind the placed members lets a repeated code find the next effect of that code
    // instead of the one already placed.
    for (size_t i = static_cast<size_t>(placed); i < members.size() && !found; ++i) {
      CAudioEffect* e = members[i];
      if (IsCompound(e)) {
        for (CAudioEffect* m : MembersOf(static_cast<CAudioEffChain*>(e)))
          if (AnyCodeForType(m->GetEffectType()) == *c) found = e;
      } else if (AnyCodeForType(e->GetEffectType()) == *c) {
        found = e;
      }
    }
    // A code without a match uses up no position. Past this line `placed` is a valid index,
    // because a match was found at or after it.
    if (!found) continue;
    if (found != members[static_cast<size_t>(placed)]) chain->InterchangeTwoEffects(found, members[static_cast<size_t>(placed)]);
    ++placed;
  }
  return 1;
}
