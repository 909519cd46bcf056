#include "trelvo/engine/EffectModules.h"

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

CEffectChain* ChainOf(const EffectOwner* owner) {
  return owner && owner->eo_Chains && owner->eo_Count ? FirstChain(*owner->eo_Chains, *owner->eo_Count) : nullptr;
}

// The mix code of an effect by either table.
LONG AnyCodeForType(LONG typeId) {
  LONG c = MasterFxCodeForType(typeId);
  return c != 0 ? c : MasterEffectCodeForType(typeId);
}

// A rack type's category has a visible effect in the chain.
bool CategoryPresent(const CEffectChain* chain, LONG typeId) {
  return chain && chain->FindFirstEff(typeId, FIND_VISIBLE) != nullptr;
}

void ForEachEffect(CEffectChain* chain, void (*apply)(CEffect*)) {
  if (!chain) return;
  for (LONG i = 0; i < chain->GetCount(); ++i) {
    CEffect* e = chain->GetAt(i);
    apply(e);
    if (auto* c = dynamic_cast<CCompoundEffChain*>(e))
      for (LONG k = 0; k < c->Members().GetCount(); ++k) apply(c->Members().GetAt(k));
  }
}

}  // namespace

LONG NormalizeTypeId(LONG typeId) {
  if (typeId >= 21 && typeId <= 39) return 21;
  if (typeId >= 40 && typeId <= 59) return 40;
  return typeId;
}

int IsNoiseTypeId(LONG typeId) { return typeId >= EFFECT_DENOISER && typeId <= EFFECT_FFT_FILTER ? 1 : 0; }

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

EffectOwner ObjectEffectOwner(PlayListEntry* object) {
  if (!object) return EffectOwner{};
  return EffectOwner{&object->ple_FXChains, &object->ple_FXChainCount, &object->ple_Flags, &object->ple_Flags2};
}

EffectOwner ChannelEffectOwner(MixerChannel* channel) {
  if (!channel) return EffectOwner{};
  return EffectOwner{&channel->mc_Chains, &channel->mc_ChainCount, &channel->mc_Flags, nullptr};
}

void HideOtherNoiseEffects(CEffectChain* chain, LONG typeId) {
  if (!chain) return;
  for (LONG i = 0; i < chain->GetCount(); ++i) {
    auto* c = dynamic_cast<CCompoundEffChain*>(chain->GetAt(i));
    if (!c) continue;
    for (LONG k = 0; k < c->Members().GetCount(); ++k) {
      CEffect* m = c->Members().GetAt(k);
      if (m->GetTypeId() != typeId) m->SetStateFlag(EFFECT_HIDDEN, 1);
    }
    return;
  }
}

CEffect* FindOrCreateTrackEffect(EffectOwner* owner, LONG typeId, int create, CEffectChain** out) {
  if (!owner || !owner->eo_Chains || !owner->eo_Count || typeId == 0) return nullptr;
  CEffectLock lock;
  if (!lock.IsHeld()) return nullptr;
  const bool noise = IsNoiseTypeId(typeId) != 0;
  CEffectChain* chain = ChainOf(owner);
  if (!chain) {
    if (!create) return nullptr;
    const LONG first = noise ? LONG{EFFECT_NOISE_COMPOUND} : typeId;
    if (!CreateEffectChainArray(owner->eo_Chains, owner->eo_Count, &first, 1)) return nullptr;
    chain = ChainOf(owner);
    if (!chain) return nullptr;
    if (noise) HideOtherNoiseEffects(chain, typeId);
  }
  CEffect* effect = chain->FindFirstEff(typeId, FIND_VISIBLE);
  if (!effect && create) {
    LONG insert = typeId;
    if (noise) {
      if (CEffect* hidden = chain->FindFirstEff(typeId, 0)) {
        hidden->SetStateFlag(EFFECT_HIDDEN, 0);
        if (out) *out = chain;
        return hidden;
      }
      insert = EFFECT_NOISE_COMPOUND;
    }
    // Behind the nearest rack type before this one that the chain holds.
    const LONG category = NormalizeTypeId(typeId);
    const LONG count = GetFXRackTypeCount(kPlacementRackMode);
    LONG n = -1;
    for (LONG i = 0; i < count; ++i)
      if (NormalizeTypeId(GetFXRackTypeId(i, kPlacementRackMode)) == category) {
        n = i;
        break;
      }
    CEffect* after = nullptr;
    if (n < 0) {
      after = chain->GetAt(chain->GetCount() - 1);
    } else {
      for (LONG i = n - 1; i >= 0 && !after; --i) {
        CEffect* present = chain->FindFirstEff(GetFXRackTypeId(i, kPlacementRackMode), FIND_VISIBLE);
        if (!present) continue;
        // A noise member stands for its compound.
        CCompoundEffChain* compound = chain->FindCompoundOf(present);
        after = compound ? compound : present;
      }
    }
    if (chain->AddNewEffect(insert, after, 1)) {
      if (insert == EFFECT_NOISE_COMPOUND) HideOtherNoiseEffects(chain, typeId);
      effect = chain->FindFirstEff(typeId, FIND_VISIBLE);
    }
  }
  if (out) *out = chain;
  return effect;
}

void RemoveTrackEffect(CEffectChain* chain, CEffect* effect) {
  if (!chain || !effect) return;
  CEffectLock lock;
  if (!lock.IsHeld()) return;
  if (CCompoundEffChain* compound = chain->FindCompoundOf(effect)) {
    effect->SetStateFlag(EFFECT_HIDDEN, 1);
    if (compound->Members().HasVisibleEffect()) return;
    effect = compound;
  }
  if (chain->RemoveEffect(effect)) effect->CloseEffect();
}

void FreeEmptyTrackChain(EffectOwner* owner) {
  if (!owner || !owner->eo_Chains || !*owner->eo_Chains) return;
  CEffectLock lock;
  if (!lock.IsHeld()) return;
  CEffectChain* chain = ChainOf(owner);
  if (!chain || !chain->HasVisibleEffect()) FreeEffectChainArray(owner->eo_Chains, owner->eo_Count);
}

LONG GetNthPresentRackEffect(EffectOwner* owner, LONG n) {
  CEffectChain* chain = ChainOf(owner);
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

int EditTrackEffect(CEffect* effect, CEffectChain* chain, int editParent) {
  if (!effect) return 0;
  // What is edited: the effect, or the chain that holds it.
  CEffectChain* parent = nullptr;
  if (chain && editParent && (chain->IndexOf(effect) >= 0 || chain->FindCompoundOf(effect))) parent = chain;
  if (parent) {
    if (!parent->CheckOn()) parent->SwitchOn(1);
    if (effect->CheckBypass()) parent->SwitchBypass(0);
    parent->BackupEffect();
  } else {
    if (!effect->CheckOn()) effect->SwitchOn(1);
    if (effect->CheckBypass()) effect->SwitchBypass(0);
  }
  int r;
  const TModuleID module = GetModuleIdForEffect(effect->GetTypeId());
  if (module != 0) {
    effect->StartAnalysis();
    const int rack = OpenFXRackModule(parent ? parent : chain, module, 1);
    effect->StopAnalysis();
    r = rack == 2 ? 3 : 2;
  } else {
    r = RunEffectEditor(effect, 0);
  }
  if (!parent) return r == 2 ? 1 : 0;
  if (r == 1) {
    parent->CloseBackup();
    return 0;
  }
  if (r == 2) {
    if (!parent->CheckChangedState())
      parent->RestoreEffectBackup();
    else
      parent->CloseBackup();
    return 1;
  }
  if (r < 0) {
    parent->CloseBackup();
    return 0;
  }
  parent->RestoreEffectBackup();
  return 0;
}

void ShowTrackFxRack(EffectOwner* owner, int modal, LONG mode) {
  if (!owner || !owner->eo_Chains || !owner->eo_Count) return;
  if (owner->eo_Flags) *owner->eo_Flags &= ~kOwnerRackFlag1;
  if (owner->eo_Flags2) *owner->eo_Flags2 &= ~kOwnerRackFlag2;
  ForEachEffect(ChainOf(owner), [](CEffect* e) { e->SwitchBypass(0); });
  const bool had = ChainOf(owner) && ChainOf(owner)->HasVisibleEffect();
  CModuleList modules;
  const LONG types = GetFXRackTypeCount(mode);
  CEffectChain* chain = nullptr;
  for (LONG i = 0; i < types && modules.Count() < kMaxRackModules; ++i) {
    CEffect* e = FindOrCreateTrackEffect(owner, GetFXRackTypeId(i, mode), 1, &chain);
    if (!e) break;
    e->StartAnalysis();
    const TModuleID id = GetModuleIdForEffect(e->GetTypeId());
    if (id != 0 && !modules.Contains(id)) modules.Add(id);
  }
  chain = ChainOf(owner);
  int f = 2;
  if (chain) {
    if (modal)
      f = RunFXRackModal(&modules, chain);
    else
      ShowFXRack(&modules, chain);
    for (LONG i = 0; i < types; ++i)
      if (CEffect* e = chain->FindFirstEff(GetFXRackTypeId(i, mode), 0)) e->StopAnalysis();
  }
  if (f != 2 || had) {
    if (chain) chain->ResetState();
  } else {
    CEffectLock lock;
    if (lock.IsHeld()) FreeEffectChainArray(owner->eo_Chains, owner->eo_Count);
  }
  FreeEmptyTrackChain(owner);
}

LONG QueryChannelModuleState(PlayListEntry* object, LONG code, LONG operation) {
  if (!object) return -1;
  DWORD& flags = object->ple_Flags2;
  DWORD bit;
  bool inverted = false;
  bool content = true;
  switch (code) {
    case 2:
      bit = OBJECT_EQ_ON;
      content = false;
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
    if (wanted != inverted)
      flags |= bit;
    else
      flags &= ~bit;
  }
  return wanted ? 1 : 0;
}

CEffect* FindMasterEffect(ProjektInfo* project, LONG typeId) {
  if (!project) return nullptr;
  CEffectChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  return chain ? chain->FindFirstEff(typeId, FIND_VISIBLE) : nullptr;
}

void SwitchOnMasterWrappers(ProjektInfo* project) {
  if (!project) return;
  CEffectChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  if (!chain) return;
  CEffectLock lock;
  for (LONG i = 0; i < chain->GetCount(); ++i) {
    CEffect* e = chain->GetAt(i);
    if (MasterFxCodeForType(e->GetTypeId()) == 0) continue;
    e->SwitchOn(1);
    e->SwitchBypass(0);
  }
}

int ApplyMasterFxOrder(ProjektInfo* project, const BYTE* codes) {
  if (!project) return 0;
  CEffectChain* chain = FirstChain(project->pi_Master.mc_Chains, project->pi_Master.mc_ChainCount);
  if (!chain) return 0;
  CEffectLock lock;
  if (!lock.IsHeld()) return 1;
  LONG placed = 0;  // the next position to fill
  for (const BYTE* c = codes; c && *c; ++c) {
    // The first member at or after the placed ones whose code matches; a
    // compound answers for its noise members.
    CEffect* found = nullptr;
    for (LONG i = placed; i < chain->GetCount() && !found; ++i) {
      CEffect* e = chain->GetAt(i);
      if (auto* compound = dynamic_cast<CCompoundEffChain*>(e)) {
        for (LONG k = 0; k < compound->Members().GetCount() && !found; ++k)
          if (AnyCodeForType(compound->Members().GetAt(k)->GetTypeId()) == *c) found = e;
      } else if (AnyCodeForType(e->GetTypeId()) == *c) {
        found = e;
      }
    }
    if (!found) continue;
    if (chain->IndexOf(found) != placed) chain->InterchangeTwoEffects(found, chain->GetAt(placed));
    ++placed;
  }
  return 1;
}
