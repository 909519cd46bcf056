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

// Flags of InsertTracks.
enum : LONG {
  IT_COPY = 0x1,     // the marked tracks' objects, envelopes, flags and names go to the new tracks
  IT_APPEND = 0x2,   // `count` tracks after the last one
  IT_TOP = 0x4,      // at the top: one track before a stereo first track, two before a mono one
  IT_UNDO = 0x8,     // the undo step "Add/Copy Tracks"
  IT_UPDATE = 0x10,  // the project views are updated at the end
  IT_SUBMIX = 0x10000,
  IT_AUX = 0x20000,
};
// The most tracks a VIP may have.
constexpr LONG kMaxVipTracks = 32;
// 1 when a VIP may have `count` tracks; otherwise the message of the limit
// and 0.
int CheckVipTrackLimit(LONG count);
// New tracks modelled on the first track: appended, at the top, or (without
// either flag) as many as are marked (the range's tracks, else the current
// track) right after the last marked one. 1 when done and for projects that
// are no plain VIP (nothing happens), 0 when refused by the track limit or
// when a track could not be made (those made so far stay).
int InsertTracks(ProjektInfo* project, LONG flags, LONG count);
