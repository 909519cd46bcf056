// The real-time effect framework as the mix engine, the effect modules and
// the project records use it: the effect classes (AudioEffect.h), chains
// (EffectChain.h) and the factory (EffectFactory.h), plus the chain arrays
// that objects and mixer channels own, the master chain, and the few steps
// the render takes on chains: whether a chain has anything to do, running
// the output chain on the mix, stopping and resetting chains.
//
// Chains are edited on the main thread under the effect-chain lock (one of
// the store's global locks); the render reads them under the same lock.
// Running a chain allocates nothing after its first block.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/AudioEffect.h"
#include "trelvo/AudioEffects/EffectChain.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/ObjectEffects.h"

struct PlayListEntry;
struct ProjektInfo;

// Type ids the framework and the engine name.
enum : LONG {
  EFFECT_RESAMPLER = 147,
  EFFECT_VOLUME = 192,
  EFFECT_DENOISER = 200,
  EFFECT_DEHISSER = 201,
  EFFECT_FFT_FILTER = 202,
  EFFECT_NOISE_COMPOUND = 203,
  EFFECT_MB_ENHANCER = 235,
  EFFECT_OLD_DYNAMICS = 236,
  EFFECT_MASTER_EQ = 302,
  EFFECT_MASTER_DISTORTION = 303,
  EFFECT_MASTER_VOLUME = 304,
  EFFECT_MASTER_DX_PRE = 305,
  EFFECT_MASTER_DX_POST = 306,
};

// The effect operations on a pointer held as the base class (null when it
// is not a chain).
inline CAudioEffect* AsEffect(CAudioEffect* effect) { return effect; }
CAudioEffChain* AsChain(CAudioEffect* effect);

// The rack list: modes 1 and 2 101, 84, 171, 24, 46; other modes 200, 201,
// 202, 101, 84, 171, 24, 46. The id is 0 past the end.
LONG GetFXRackTypeCount(LONG mode);
LONG GetFXRackTypeId(LONG index, LONG mode);

// An owner's chain array (class 27): replaced by one chain of the given
// types (noise types are placed in one compound effect). 1, or 0 when
// nothing could be built (the owner then has no chain). Every member is
// switched on but those of the `keepOff` types, which stay as they are built
// (switching on makes an engine for some).
int CreateEffectChainArray(CAudioEffChain*** chains, LONG* count, const LONG* typeIds, LONG typeCount,
                           const LONG* keepOff = nullptr, LONG keepOffCount = 0);
// For objects a count of -1 takes the default object list (203, 101, 84,
// 171, 24, 46) with every member off, and 0 makes an empty chain.
int CreateObjectFXChain(PlayListEntry* object, const LONG* typeIds, LONG typeCount);
// Closes the chains of an array, frees it and clears the slot.
void FreeEffectChainArray(CAudioEffChain*** chains, LONG* count);
// The owner's first chain (null when it has none).
CAudioEffChain* FirstChain(CAudioEffChain** chains, LONG count);
// Whether a chain of the array is on with a member on and not everything
// bypassed: it then has something to do.
BOOL AnyChainEffectOn(CAudioEffChain** chains, LONG count);
// Local stop of every chain that plays locally.
void StopChainsLocally(CAudioEffChain** chains, LONG count);
// Forgets the running state (interpolation phase, histories) of every
// member that is switched on; the play states stay as they are.
void ResetChainStates(CAudioEffChain** chains, LONG count);
void ResetEffectState(CAudioEffect* effect);

// One block of an output chain (or a lone effect) on the mix: a chain not
// yet playing locally gets the mix format as input and output format, the
// mix fill as its source and its local start; then it fills `bytes` of
// `buffer`. On failure it is stopped (local and global) and the buffer is
// silent. Call under the effect-chain lock. 0 on success.
int RunOutputEffect(CAudioEffect* effect, void* buffer, DWORD bytes, EffectPull* pull, EffectPullCallback fill,
                    LONG format, LONG position);
// Whether the effect plays locally (its source attached).
BOOL IsLocallyPlaying(const CAudioEffect* effect);

// The master chain of a virtual project: its first mixer channel chain,
// holding the varispeed resampler and the wrappers of the master stages
// (plug-ins pre, EQ, distortion, volume, plug-ins post), switched on.
// FreeMasterFXChain gives it back.
int InitMasterFXChain(ProjektInfo* project);
void FreeMasterFXChain(ProjektInfo* project);

// Releases an effect held through a pointer and clears the pointer.
void ReleaseEffect(CAudioEffect** effect);

// Shows an effect's editor: starts its analysis (-2 when that fails), runs
// the editor and stops the analysis; the editor's result.
int RunEffectEditor(CAudioEffect* effect, DWORD flags);
