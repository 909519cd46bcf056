// Track records of virtual projects made after a model track, and the
// pairing and solo marks that every change of the track list keeps in line.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// A new track (not linked into any list) with the model's channel count and
// channel kind, the project's rate, the default track effect block and the
// model's display records; null when it cannot be made.
SampleInfo* CreateTrackLike(ProjektInfo* project, const SampleInfo* model, LONG index);
// Gives the track its take file name: the project's file name without folder
// and extension, "C" and the number.
void SetCopiedTrackTakeName(ProjektInfo* project, SampleInfo* track, LONG number);
// A mono first track makes the tracks left/right pairs (an odd count gets a
// track appended); solo tracks silence the others. Returns the track count.
LONG UpdateTrackPairs(ProjektInfo* project);
