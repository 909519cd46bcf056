// The effect chains of a project's records: the master chain completed
// after reading older files, the objects' chains built from the object
// list, whether a chain rings on (echo or reverb),
// switching every effect of a project off and back on (with the objects'
// resampling), and stopping the chains' play state when playback ends.
#pragma once

#include "host/base/Types.h"

class CAudioEffChain;
struct PlayListEntry;
struct ProjektInfo;

// The type lists of the default chains.
extern const LONG kMasterChainTypes[];
extern const LONG kMasterChainTypeCount;
extern const LONG kObjectChainTypes[];
extern const LONG kObjectChainTypeCount;

// Without a first chain: the master chain is built. Otherwise each type of
// the master list the chain lacks is appended; effects already there keep
// their settings and order. 1, or 0 when nothing could be built.
int CompleteMasterFXChain(CAudioEffChain*** chains, LONG* count);
int UpdateMasterFXChain(ProjektInfo* project);
// Whether the chain holds an echo or reverb (types 22 to 58) that is active.
bool HasActiveEchoOrReverb(CAudioEffChain* chain);
// Every effect of the master and of every object off, the objects'
// resampling neutral; the previous states are remembered, and the restore
// brings them back.
void SwitchOffAllProjectEffects(ProjektInfo* project);
void RestoreAllProjectEffects(ProjektInfo* project);
// The local play of every object chain, and of the master chain too.
void StopLocalPlayOfObjectChains(ProjektInfo* project);
void StopLocalPlayOfProjectChains(ProjektInfo* project);
