// Copying object records, the per-object extra record, and the track-level
// primitives that copy, clip, shift, insert time, delete time and move
// objects between the tracks of virtual projects (the clipboard's among
// them). None of them takes an undo snapshot or redraws.
//
// A copy holds its own users count on its source channel, its own plug-in
// graph and effect list duplicates and no extra record: owned data is never
// shared between two objects.
#pragma once

#include "host/base/Types.h"
#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/arrange/ObjectExtra.h"
#include "trelvo/media/FilterGraphs.h"

struct PlayListEntry;
class PlayListOwnedObject;
struct ProjektInfo;
struct SampleInfo;

// Flags of CopyObjectData and the primitives.
enum : DWORD {
  OC_EFFECTS = 0x4,         // passed on to the effect list duplication
  OC_NO_RESAMPLER = 0x8,    // no fresh resampler state while playback runs
  OC_NO_CUT_FADES = 0x100,  // CopyObjectClipped: edges cut at the span get no fade
  OC_SECOND_FLAGS = 0x800,  // 0x200000 of the second flags word comes along
  OC_OBJECT_ID = 0x3000,    // either bit: the source's object id and serial come along
  OC_FADES_ONLY = 0x8000,
};

// Copy modes of CopyTrackObjects: into an undo snapshot and back from it.
constexpr DWORD kCopyIntoSnapshot = 4648;
constexpr DWORD kCopyFromSnapshot = 9232;

// Plug-in graphs that know how to duplicate themselves for another object.
// Others cannot be duplicated: a copy gets none.
class DuplicableFilterGraph : public FilterGraph {
 public:
  virtual FilterGraph* Duplicate() const = 0;
};

// A copy of an object's plug-in graph in *out (null when there is none or it
// cannot be duplicated); 1 when *out holds a copy.
int DuplicateFilterGraph(ProjektInfo* project, FilterGraph* graph, FilterGraph** out);
// A new effect list (class 27) of `count` duplicated chains (new instances,
// DuplicateEffect with flag 4 added to `flags`), empty slots kept empty;
// null when the list is empty or a chain cannot be duplicated.
CAudioEffChain** DuplicateEffectList(CAudioEffChain** list, LONG count, DWORD flags);

// The extra record of an object (class 23): made zeroed on first request,
// its second-to-last word -1, its last word the processing state it owns.
struct ObjectExtraData {
  ObjectExtra oed_Header;  // the record's size
  LONG oed_Words[6];
  LONG oed_Marker;  // -1
  PlayListOwnedObject* oed_State;
};
// The record, or null when memory runs out.
ObjectExtraData* GetObjectExtraData(PlayListEntry* object);
// Releases the processing state, frees the record and clears the pointer.
void FreeObjectExtraData(PlayListEntry* object);

// Copies the source object onto the destination. OC_FADES_ONLY copies the
// fade block, the curve records and kind flags 0x3D00 and duplicates the
// graph and the effect list, nothing else. Otherwise a whole copy: the
// destination keeps its list links and (unless OC_OBJECT_ID) its object id
// and serial, takes only 0x800000 (and with OC_SECOND_FLAGS 0x200000) of the
// source's second flags word, gets its own graph and effect list duplicates,
// an empty point list, no extra record and a cleared playback state that
// keeps the source's resampling mode and values. What the destination owned
// before is released.
void CopyObjectData(ProjektInfo* project, PlayListEntry* destination, const PlayListEntry* source, DWORD flags);
// A whole copy that keeps the destination's links, source channel and source
// project; the second flags word becomes 0.
void CopyObjectSettings(ProjektInfo* project, PlayListEntry* destination, const PlayListEntry* source);

// A copy of `source` linked behind `after` (null: at the front) with its
// position relative to a and cut to [0, b - a): a start before 0 moves to 0
// with the source start and time stamp, an end beyond b - a moves back.
// Null when the pool is empty.
PlayListEntry* CopyObjectClipped(ProjektInfo* project, SampleInfo* destination, const PlayListEntry* source,
                                 PlayListEntry* after, LONG a, LONG b, DWORD flags);
// Every object of the source track that meets [a, b) (or only the selected
// ones), clipped into the destination in source order. 0 when the pool ran
// out (the copies made stay), else 1.
int CopyObjectsInSpan(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b,
                      DWORD flags);
int CopySelectedObjectsInSpan(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b);
// A whole copy (flags 4) at start and end + offset, linked behind `after`.
PlayListEntry* CopyObjectShifted(ProjektInfo* project, SampleInfo* destination, const PlayListEntry* source,
                                 PlayListEntry* after, LONG offset);
// Every source object shifted by `offset`, the copies following each other
// behind the last destination object that starts before `end`; with
// `select` the copies are selected, with a name they take it. 0 when the
// pool ran out, else 1.
int CopyTrackObjectsShifted(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG offset,
                            LONG end, int select, const char* name);
// A shifted copy linked behind the last destination object that starts
// before the copy.
PlayListEntry* CopyObjectKeepingOrder(ProjektInfo* project, const PlayListEntry* source, SampleInfo* destination,
                                      LONG offset);
int CopyTrackObjectsKeepingOrder(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG offset);
// Whole copies (copy mode as CopyObjectData flags) of every object that
// meets [start, end), appended in order. 0 when the pool ran out, else 1.
int CopyTrackObjects(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG start, LONG end,
                     DWORD mode);

// With `split` the objects are split at a first; every object starting at or
// after a moves by b - a.
void InsertTimeInTrack(ProjektInfo* project, SampleInfo* track, LONG a, LONG b, int split);
// Splits at a and b and deletes what starts in [a, b); with `close` the
// objects from b on move by a - b.
void DeleteTimeFromTrack(ProjektInfo* project, SampleInfo* track, LONG a, LONG b, int close);
// The selected objects go to the end of the destination, offset earlier.
void MoveSelectedObjectsToTrack(SampleInfo* source, SampleInfo* destination, LONG offset);
// Flags 4 and 8 split at a and at b first; the objects starting in [a, b) go
// to the end of the destination, a earlier.
void MoveObjectsInSpanToTrack(ProjektInfo* project, SampleInfo* source, SampleInfo* destination, LONG a, LONG b,
                              DWORD flags);
// The project's markers outside [a, b) are deleted; the track keeps what
// starts in [a, b) after splits at a and b, moved to begin at 0.
void CropTrackToSpan(ProjektInfo* project, SampleInfo* track, LONG a, LONG b);
