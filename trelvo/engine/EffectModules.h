// The glue between effect type ids, mix codes, rack modules and the effect
// chains of objects, tracks and the master: finding or creating the effect
// of a type at its rack position, removing it, opening its editor or the
// rack, switching the built-in modules of an object by mix code, and
// ordering and switching the master chain. The noise family (200 denoiser,
// 201 dehisser, 202 FFT filter) always lives in one compound effect (203);
// members not in use are hidden.
//
// Main thread; chain edits take the effect-chain lock.
#pragma once

#include "host/base/Types.h"

class CAudioEffChain;
class CAudioEffect;
struct PlayListEntry;
struct ProjektInfo;
struct MixerChannel;

// The category a type id is searched by (FindFirstEff): 21-39 (reverbs)
// give 21, 40-59 (echoes and delays) 40, any other id itself.
LONG NormalizeTypeId(LONG typeId);
// 1 for the noise family 200-202.
int IsNoiseTypeId(LONG typeId);
// Mix codes of the master stage wrappers (302 EQ 2, 303 distortion 69, 304
// volume 71, 305 plug-ins pre 70, 306 plug-ins post 38) and of the master
// effects (201 35, 202 32, 234 37, 235 36, 236 4, 237 76); 0 for others.
LONG MasterFxCodeForType(LONG typeId);
LONG MasterEffectCodeForType(LONG typeId);
// The short name in the track headers ("?" for an id without one).
const char* ModuleShortName(LONG typeId);

// Something that owns effect chains: the chain array with its count and
// two flag words (the second may be missing).
struct EffectOwner {
  CAudioEffChain*** eo_Chains;
  LONG* eo_Count;
  DWORD* eo_Flags;
  DWORD* eo_Flags2;
};
EffectOwner ObjectEffectOwner(PlayListEntry* object);
EffectOwner ChannelEffectOwner(MixerChannel* channel);

// The owner's effect of the category of `typeId`, created at its rack place
// when missing and `create` is set; null when the owner or id is 0, or when
// it is missing and cannot be made. *chain gets the chain that holds it.
CAudioEffect* FindOrCreateTrackEffect(EffectOwner* owner, LONG typeId, int create, CAudioEffChain** chain);
// Removes an effect from its chain and closes it; a noise effect is hidden
// and the compound goes only with its last visible member.
void RemoveTrackEffect(CAudioEffChain* chain, CAudioEffect* effect);
// Frees the owner's chains when they hold no visible effect.
void FreeEmptyTrackChain(EffectOwner* owner);
// In the chain's compound, hides every member whose type is not `typeId`.
void HideOtherNoiseEffects(CAudioEffChain* chain, LONG typeId);
// The type id of the n-th rack type (counting from 0) present in the
// owner's chain, 0 when there is none.
LONG GetNthPresentRackEffect(EffectOwner* owner, LONG n);

// Opens the editor of an effect, switched on and out of bypass (with a chain
// and editParent, on an edited copy in the chain, whose backup comes back
// unless the edit ended with changes kept): 0 or 1 as the edit ended (1:
// changes kept).
int EditTrackEffect(CAudioEffect* effect, CAudioEffChain* chain, int editParent);
// Shows the rack with every rack type of the mode for the owner.
void ShowTrackFxRack(EffectOwner* owner, int modal, LONG mode);

// Object module flags (flag word B, ple_Flags2).
enum : DWORD {
  OBJECT_DX_OFF = 0x100,
  OBJECT_EQ_ON = 0x400,
  OBJECT_DISTORTION_ON = 0x800,
  OBJECT_DYNAMICS_ON = 0x1000,
};
// Operations of QueryChannelModuleState.
enum : LONG {
  MODULE_TOGGLE = -1,
  MODULE_OFF = 0,
  MODULE_ON = 1,
  MODULE_OFF_UNLESS_CONTENT = 2,
  MODULE_ON_IF_CONTENT = 3,
  MODULE_ON_EXACTLY_WITH_CONTENT = 4,
};
// The state of the object's module of mix code 2, 4, 69, 38 or 70 after the
// operation; -1 for another code.
LONG QueryChannelModuleState(PlayListEntry* object, LONG code, LONG operation);

// The effect of the category of `typeId` in the master's first chain.
CAudioEffect* FindMasterEffect(ProjektInfo* project, LONG typeId);
// After a project is read: every master chain effect with a stage code is
// switched on and out of bypass.
void SwitchOnMasterWrappers(ProjektInfo* project);
// Orders the master's first chain by the mix codes of `codes` (ended by 0):
// 0 when the master has no chain, else 1.
int ApplyMasterFxOrder(ProjektInfo* project, const BYTE* codes);
