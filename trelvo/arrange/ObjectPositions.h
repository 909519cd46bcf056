// The position values of an object on its track: the query that reads them
// by point and reference, the recomputation of the derived values, the
// elementary moves of its edges, its place in the track's list and the
// effective end and fades that the overlaps with its neighbours leave.
//
// Source positions are kept in object units (the samples the source span
// takes in the arrangement); source samples are object units times the
// object's rate factor. Every conversion of a floating value truncates.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Points of GetObjectPosition; OP_ALTERNATE reads the effective (drawn) values.
enum : LONG {
  OP_START = 1,
  OP_END = 2,
  OP_FADE_IN = 4,
  OP_FADE_OUT = 8,
  OP_LEFT_BORDER = 16,  // the fade-in anchor
  OP_RIGHT_BORDER = 32,  // the fade-out anchor
  OP_FADE_IN_END = 64,
  OP_FADE_OUT_START = 128,
  OP_ALTERNATE = 0x8000,
};

// References.
enum : LONG {
  OP_ARRANGEMENT = 0x10000,  // 0 means the same
  OP_SOURCE_SAMPLES = 0x20000,
  OP_OBJECT_UNITS = 0x40000,
};

// The value of a point (with OP_ALTERNATE) in a reference; 0 for an unknown
// point or reference.
LONG GetObjectPosition(const PlayListEntry* object, LONG point, LONG reference);

// Recomputes derived values and returns the last one computed (0 when none):
// flags 0x10 the fade-in anchor (source start + fade-in length x fade-in
// share), 0x20 the fade-out anchor (source end - fade-out length x fade-out
// share); with reference OP_SOURCE_SAMPLES flags 1 and 2 give the source
// start and end in source samples; with reference OP_ARRANGEMENT flags
// 0x8002 set the effective end to the end.
LONG UpdateObjectPositions(PlayListEntry* object, LONG flags, LONG reference);

// Start and end += offset: the object moves on its track with its content.
void MoveObjectOnTrack(PlayListEntry* object, LONG offset);
// Moves the start edge with the content staying in place: source start +=
// offset (never below 0: the offset becomes what could be moved), start and
// fade-in anchor += offset. Returns the offset applied.
LONG ShiftObjectPosition(PlayListEntry* object, LONG offset);
// Moves the end edge: source end, end and fade-out anchor += offset.
void ExtendObjectEnd(PlayListEntry* object, LONG offset);
// The length of the object's source material in object units: the source
// project's length divided by the rate factor.
LONG GetObjectSourceLength(const PlayListEntry* object);

// Links the object into the track's list in start order, behind the objects
// that start where it starts; the track's count grows by one.
int InsertObjectSorted(PlayListEntry* object, SampleInfo* track);

// Recomputes the effective end, effective fade-out and effective fade-in of
// every object of the track from the overlaps with its neighbours and their
// crossfade flags. The project may be null.
void UpdateTrackOverlaps(ProjektInfo* project, SampleInfo* track);

// The part of a fade-out change (with its sign) that keeps the object valid.
// Length mode (1) only: the new fade-out length is the old one - offset;
// `neighbours` also keeps the fade-out start behind the previous object's end.
LONG TryChangeFadeOut(PlayListEntry* object, LONG offset, int lengthMode, int neighbours);
// Applies a fade-out change in length mode as TryChangeFadeOut measures it:
// the end and source end move by the part of the change that lies outside
// the fade-out anchor. Returns 1, or 0 for a mode other than 1.
int ChangeFadeOut(PlayListEntry* object, LONG offset, int lengthMode, int keepAnchor);
