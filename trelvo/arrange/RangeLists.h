// The named ranges and the markers of a project: creation, lookup by name
// and position, the function-key commands that store and recall them,
// copies between projects, deletion, the take lookups of take ranges and
// the section copy between the tracks of a display.
//
// Both are PlayListEntry records: start and end in ple_StartZeit and
// ple_EndZeit (a marker's end equals its position), the vertical bounds in
// ple_LowerBound and ple_UpperBound, the name in ple_Name, the kind flags in
// ple_Flags and the second flags in ple_Flags2. A range's owner is ple_PI;
// a take range (second flags 0x200) keeps its creation time in ple_TakeTime,
// its track in ple_TakeTrack and its time-code stamp in ple_TimeStamp.
//
// The marker list is sorted by position (a new marker goes before those at
// its position); the range list keeps creation order.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct PlayListEntry;

// Marker kind flags.
enum : DWORD {
  MK_CD_TRACK = 0x200,
  MK_CD_INDEX = 0x400,
  MK_CD_PAUSE = 0x800,
  MK_CD_OTHER = 0x1000,  // renumbers the CD markers when deleted, like the three above
};
// Second flags of a take range.
constexpr DWORD kTakeRangeFlag = 0x200;

// What the constructors are given; callers zero it before filling it.
struct EntryDesc {
  LONG ed_Start;
  LONG ed_End;
  LONG ed_Lower;
  LONG ed_Upper;
  const char* ed_Name;       // may be null for markers
  LONG ed_AllowDuplicate;    // markers: add one even where one stands already
};

// A range at the end of the list that becomes the current range entry; null
// for a null project, a project of another kind (internal failure) or when
// no entry can be had.
PlayListEntry* NewRangeEntry(ProjektInfo* project, const EntryDesc* desc);
// A marker at the described start, sorted in, that becomes the current
// marker. Without ed_AllowDuplicate a marker already standing there is
// returned instead, unchanged.
PlayListEntry* NewCursorEntry(ProjektInfo* project, const EntryDesc* desc);
// Links the marker behind the last one with a smaller position (at the
// front when none), before those at its own position.
void InsertCursorEntrySorted(ProjektInfo* project, PlayListEntry* entry);

// The first entry whose name equals the text (byte for byte), or null.
PlayListEntry* FindRangeByName(ProjektInfo* project, const char* text);
PlayListEntry* FindMarkerByName(ProjektInfo* project, const char* text);
// The marker named after the number ("%ld").
PlayListEntry* FindNumberedMarker(ProjektInfo* project, LONG n);
// The first marker at exactly this position, or null.
PlayListEntry* FindMarkerAt(ProjektInfo* project, LONG position);

// Store Range: the current range (with its vertical bounds) under "F<n>",
// or, for n from 11 to 19, under a name asked for in the range name dialog;
// an entry of that name is updated. Null with "No range marked!" for a
// cursor, or when the name was not given.
PlayListEntry* StoreRangeNumber(ProjektInfo* project, LONG n);
// Get Range: the range "F<n>" becomes the current range (all channels, its
// vertical bounds), no history entry. The entry or null.
PlayListEntry* SelectStoredRange(ProjektInfo* project, LONG n);
// Get Range Length: a range from the current range start as long as "F<n>",
// its end limited to the project length.
void GetRangeLength(ProjektInfo* project, LONG n);
void ApplyRangeLength(ProjektInfo* project, PlayListEntry* entry);
// Get Marker: a cursor at the marker named n, with a history entry.
PlayListEntry* GotoMarker(ProjektInfo* project, LONG n);
// Marker on Range Borders: markers "S" and "E" at the range start and end
// (none where a marker stands already).
void SetMarkersAtRangeBorders(ProjektInfo* project);

// Ranges with from <= start and end <= to, but never one named "All", into
// the target moved by -from with their names, bounds and both flag words;
// the last one copied becomes the target's current range entry.
void CopyRanges(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to);
// Markers with from <= position < to into the target at position - from
// (where the target has a marker there, that marker takes the attributes
// and keeps its name).
void CopyMarkers(ProjektInfo* source, ProjektInfo* target, LONG from, LONG to);
// Markers with from <= position <= to at position - from + offset, with
// their names, kind flags and second texts; the target's rulers redrawn.
void PasteMarkers(ProjektInfo* source, ProjektInfo* target, LONG offset, LONG from, LONG to);

// Unlinks and frees the marker (the current marker is cleared when it is
// this one); 0 for a null entry, else 1.
int DeleteMarkerEntry(ProjektInfo* project, PlayListEntry* entry);
// Deletes the markers with from <= position < to whose kind matches (-1
// any, 0 ordinary markers only, else a shared bit) and whose name holds
// `text` (null: any name). CD markers left are renumbered when a CD marker
// went. With `redraw` the project's views are updated.
int DeleteMarkers(ProjektInfo* project, LONG from, LONG to, const char* text, LONG kinds, int redraw, LONG reserved);
// The marker the time ruler shows as selected is deleted (one undo step
// "Remove Marker"); 0 when none is selected.
int DeleteSelectedMarker(ProjektInfo* project);
// Re-sorts the markers and numbers the CD track markers 1, 2, ... (upper
// bound) and the index markers after each track marker (lower bound, with
// the track number in the upper bound). With "Set Track 1 as Time Base for
// the project" on, the start of track 1 becomes time 0 (the time-code
// offset is minus its position).
void RenumberCdMarkers(ProjektInfo* project);
// "Flags3": Set Track 1 as Time Base for the project.
constexpr DWORD kTrackOneTimeBase = 0x4000;
// The CD kinds of a marker (false for none).
bool IsCdTrackMarker(const PlayListEntry* marker);
bool IsCdIndexMarker(const PlayListEntry* marker);
bool IsCdPauseMarker(const PlayListEntry* marker);
// With `tracksOnly` the CD track markers; else each marker counts its
// track bit and one more for an index, pause or other CD bit.
LONG CountCdMarkers(const ProjektInfo* project, int tracksOnly);

// A take's stamp less the time-code origin, clamped to 0 .. 2147483647.
LONG ClampedTimecodeOffset(LONGLONG stamp);
// The take time of a position of a wave project: the first take range over
// it decides; -1 without one (and always for a virtual project).
LONG TakeTimeAt(ProjektInfo* project, LONG position);
// The n-th take range (from 1): its time (-1 without a stamp) and the
// entry; the count of take ranges goes to *count. -1 without an n-th take.
LONG GetTakeTime(ProjektInfo* project, LONG n, LONG* count, PlayListEntry** entry);

// The vertical bounds, section and vertical zoom of the display go from the
// first track to every other track.
void SyncChannelSections(ProjektInfo* project, LONG display);

// The current range of the project becomes [start, end] with the vertical
// bounds, on all channels (with `history` the old range is kept in the
// history); playback restarts there when it runs and the project becomes
// the current one.
void ApplyRecalledRange(ProjektInfo* project, LONG start, LONG end, LONG lower, LONG upper, int history);
