// New entries of a project's range and marker lists and of a track's
// envelopes, as the project file and WAV metadata readers make them.
//
// A range or marker is a PlayListEntry: start (the marker position) and end
// in ple_StartZeit and ple_EndZeit, the two amplitude values of a range in
// ple_LowerBound and ple_UpperBound, the name in ple_Name, flag words A and
// B in ple_Flags and ple_Flags2 (B bit 0x200 marks a take range), the cue
// number of the WAV metadata in ple_ObjectId, a marker's 16-bit number in
// ple_Group and its second text in ple_Isrc.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct PlayListEntry;
struct SampleInfo;
struct RubberListEntry;

// Range flag word B: a take range.
constexpr DWORD kRangeTakeFlag = 0x200;

struct RangeParams {
  LONG rp_Start;
  LONG rp_End;
  LONG rp_Lower;
  LONG rp_Upper;
  const char* rp_Name;
};

// Appends a range (a name beginning with "Take" marks it as a take) and
// returns it, or null when no entry can be had.
PlayListEntry* NewRangeEntry(ProjektInfo* project, const RangeParams& params);
// Appends a marker at the position and returns it (its flags are then the
// caller's), or null.
PlayListEntry* NewCursorEntry(ProjektInfo* project, LONG position, const char* name);

// Inserts a point into envelope kind 0 to 3 of a track as a file holds it,
// behind the points at or before its position; the value is taken as it is
// and the factor derived from the track's level (the stored one is only a
// truncated copy). Null for a kind out of range or when no entry can be had.
RubberListEntry* InsertRubberPoint(SampleInfo* track, LONG position, LONG value, LONG factor, LONG kind);
