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

// ClampFadeOutChange in length mode (1); 0 for another mode.
LONG TryChangeFadeOut(PlayListEntry* object, LONG offset, int lengthMode, int neighbours);

// Moves the content: source start and end and both anchors += offset; the
// object stays where it is on its track.
void MoveObjectBy(PlayListEntry* object, LONG offset);

// The limits of the elementary changes: each returns the largest part of
// the offset (with its sign) that keeps the object valid. `withNeighbours`
// adds the limits of the track's neighbours on the start: right of the
// previous object's fade-in end, never over the object two places back, the
// fade-in ending before the next object begins.
// A move of the object: its start within 0 .. 2013265920.
LONG ClampObjectMove(const PlayListEntry* object, LONG offset, int withNeighbours);
// A move of the content (MoveObjectBy): within the source, a looped object's
// end may pass the source's end.
LONG ClampObjectContentMove(const PlayListEntry* object, LONG offset);
// A trim of the start edge: start and source start stay >= 0 and the fades
// keep their room.
LONG ClampObjectStartTrim(const PlayListEntry* object, LONG offset, int withNeighbours);
// A trim of the end edge (0 for an object whose end is fixed); stretched,
// the length stays within half and twice the source span in source samples
// (without limit for plain resampling).
LONG ClampObjectEndTrim(const PlayListEntry* object, LONG offset, int stretch);

// Fade changes. Length mode (1) changes the fade's length by the offset
// (the fade-out's offset counts toward the end: its length becomes the old
// one - offset), edge mode (0) moves the fade's inner end point; the fade
// keeps the share of itself on each side of its anchor, and a length of 0
// puts the edge onto the anchor. keepAnchor moves the edge once more so that
// the anchor keeps its exact source position.
int ChangeFadeIn(PlayListEntry* object, LONG offset, int lengthMode, int keepAnchor);
int ChangeFadeOut(PlayListEntry* object, LONG offset, int lengthMode, int keepAnchor);
// Their limits: lengths within 0 .. 16777216, start and source start >= 0,
// the fades apart, the next objects not passed, the source end within the
// source (unless looped); with neighbours the previous objects as for a move.
LONG ClampFadeInChange(const PlayListEntry* object, LONG offset, int lengthMode, int neighbours);
LONG ClampFadeOutChange(const PlayListEntry* object, LONG offset, int lengthMode, int neighbours);

// Moves an edge inside its fade with the fade's anchor where it is; the
// share is recomputed so that the anchor stays exact (a factor >= 0 is
// tried first). The clamps keep the edge between the anchor and a fade
// length away from it (0 without a fade).
void MoveStartKeepingFadeInAnchor(PlayListEntry* object, LONG offset, double factor);
void MoveEndKeepingFadeOutAnchor(PlayListEntry* object, LONG offset, double factor);
LONG ClampFadeInEdgeMove(const PlayListEntry* object, LONG offset, int withNeighbours);
LONG ClampFadeOutEdgeMove(const PlayListEntry* object, LONG offset);

// An end-edge stretch: the rate factor of the grabbed object at the press
// (R0), the stretch now (R1), and the object's own rate at the press (<= 0:
// its current rate).
struct EndStretch {
  double es_PressRate;
  double es_Stretch;
  double es_ObjectRate;
};
// ExtendObjectEnd, then with a stretch the object's rate becomes
// R1 x its press rate / R0: its source positions keep their place in source
// samples and its end follows its new source span. A plain object stretched
// for the first time gets its resampler.
void ExtendObjectEnd(PlayListEntry* object, LONG offset, const EndStretch* stretch);
