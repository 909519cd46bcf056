// Whether later objects follow a change of length, moving the objects of a
// track from a position on, and the question asked when such a move meets
// a locked object.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// "ObjectMode" values read here.
enum : LONG { OBJECT_MODE_FOLLOW = 0x2, OBJECT_MODE_LOCK_ALL = 16, OBJECT_MODE_STOP_AT_GAP = 32 };
// Lock option of "Flags": locked objects are not moved.
constexpr DWORD kDisableMovingFlag = 0x8000;

// A VIP standing for a wave project: 1 (0 for a wave project). Otherwise
// "ObjectMode" bit 0x2.
int IsFollowMode(const ProjektInfo* project);
// Every object of the track starting at or after the position moves by
// delta (on the first track the markers there too); the project grows to
// what lies beyond its end. Whether anything moved.
int ShiftObjectsFrom(ProjektInfo* project, SampleInfo* track, LONG delta, LONG position);
// A locked object (with "Disable Moving") from the position on gives its
// start and 1; with flags 0x2000 also one that reaches over the position
// (its end). Object mode 32 ends the search at the first gap (0).
int FindLockedObjectAfter(ProjektInfo* project, SampleInfo* track, LONG position, LONG* outPosition, DWORD flags);
// Asks "Conflict while Moving locked objects." when a track of the span has
// such an object: 1 don't move, 2 cancel, 5 ignore the lock; 0 without a
// conflict. Flags 0x4000 skip locked tracks.
int CheckLockedObjectsConflict(ProjektInfo* project, LONG firstTrack, LONG lastTrack, LONG position, DWORD flags);
