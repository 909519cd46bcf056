// The solo state of the tracks of a virtual project: a track marked solo
// (track flag 0x4) silences every track that is not (flag 0x10).
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Clears flag 0x10 of every track, then sets it on every track without
// the solo flag when at least one track has it.
void UpdateTrackSoloStates(ProjektInfo* project);
