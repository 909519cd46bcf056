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
// The members a new master chain leaves off (as they are built): the
// enhancer, the spectral compound (its members) and the dynamics.
extern const LONG kMasterChainOffTypes[];
extern const LONG kMasterChainOffTypeCount;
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

// Results of the offline run.
enum : int {
  OFFLINE_DONE = 1,         // the whole range was written
  OFFLINE_NOTHING = 0,      // no range, no chain or no source data: nothing written
  OFFLINE_PLAYING = -1,     // refused: playback runs a chain of the object
  OFFLINE_ENDED_EARLY = -2, // the chain stopped delivering: the frames before are
                            // written, the rest of the range is untouched
  OFFLINE_NO_MEMORY = -3,   // no work buffer or sample pointer: nothing written
};
// Runs the object's effect chains offline over its source and writes the
// result into `project` (every channel in turn): the whole project from 0
// (reading from 0), or the object's range (reading from its source offset)
// written at `start` (the read start when negative), cut to what the
// object, its source and the project hold. The project is then counted as
// changed, its overview rebuilt and its windows redrawn, also when the run
// ended early.
int ApplyObjectEffects(ProjektInfo* project, PlayListEntry* object, int wholeProject, LONGLONG start);
// One block of the object's effects into `buffer` from arrangement position
// `position`: bytes delivered, 0 for nothing to do, -1 when the source is not
// a one-channel wave project, the object has no chain or the chain fails.
int RenderObjectEffectsBlock(PlayListEntry* object, LONG position, LONG inputFormat, LONG outputFormat, void* buffer,
                             DWORD bytes);
