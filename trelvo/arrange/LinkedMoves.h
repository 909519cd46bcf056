// Linked movement: in the linking object modes ("Link one Track", "Link all
// Tracks", "Link until Silence", or while K is held) a move carries the
// objects behind the grabbed position, the envelope points behind it and
// the markers behind it by the same offset. The press marks what follows,
// the drag steps move the marked points and markers (the marked objects
// move with the selection), the release clears the marks.
#pragma once

#include "host/base/Types.h"

struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Link marks: objects and markers (ple_Flags), envelope points (rle_Flags).
enum : DWORD {
  OF_LINKED = 0x1000,
  RP_LINKED = 0x800000,
};

// Held K key: linking as in the linking modes.
extern bool g_TemporaryLinking;
bool LinkingActive();
// The position behind which things follow, -1 when unset.
LONG GetLinkPosition();

// At the press of a move: marks what follows. Returns the flags, with bit 4
// added when a marked object is locked against moving.
LONG PrepareLinkedMove(ProjektInfo* project, PlayListEntry* grabbed, LONG flags);
// Marks the unselected objects of the track from the first that starts at
// or after the position; in "Link until Silence" the first gap ends them.
// The end of the last object taken goes out.
void MarkLinkedObjects(ProjektInfo* project, SampleInfo* track, LONG position, LONG* end);
// Marks the points behind the position (up to end; all with -1) of each
// switched-on envelope, with boundary points so that the shape up to the
// position stays.
void MarkLinkedEnvelopePoints(ProjektInfo* project, SampleInfo* track, LONG position, LONG end);
// Marks the markers at or after the position (ending at or before end when
// end >= 0); position -1 clears every mark.
void MarkMarkersInSpan(ProjektInfo* project, LONG position, LONG end);
// Moves the marked markers; none goes below the lower limit's 0.
void MoveLinkedMarkers(ProjektInfo* project, LONG offset, LONG lowerLimit);
// A drag step's offset applied to the marked points and markers.
void MoveLinkedThings(ProjektInfo* project, LONG offset);
// At the release: every mark is cleared (with objectsOnly, the objects').
void ClearLinkFlags(ProjektInfo* project, PlayListEntry* grabbed, int objectsOnly);

// "Link Curves to Objects": the part of each track's envelopes under a
// selected object travels with it. At the press the points under every
// selected object are collected (those no neighbour shares leave the
// track); at the release they are written at the object's new place, also
// on another track or in another project (volume and panorama only, where
// the origin track had them on; the new track's envelope is switched on).
void CollectEnvelopesOfObjects(ProjektInfo* project, SampleInfo* track);
void CollectEnvelopesOfAllTracks(ProjektInfo* project);
void ReapplyEnvelopesOfObjects(ProjektInfo* project, ProjektInfo* source, int keep);
void ReapplyEnvelopesOfProject(ProjektInfo* project);
void FreeObjectEnvelopeCarry(PlayListEntry* object);
// Whether the object carries envelopes.
bool HasEnvelopeCarry(const PlayListEntry* object);
bool HasAnyEnvelopeCarry();
// Switches on the volume (0) or panorama (1) envelope of the track.
void EnableTrackEnvelope(ProjektInfo* project, SampleInfo* track, LONG kind);
// With the project's automatic crossfades on: a selected object that
// starts before its unselected predecessor ends crossfades with it.
void MarkCrossfadeOverlaps(ProjektInfo* project);
