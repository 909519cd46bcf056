// Snap targets of mouse editing in a virtual project: the signed distance
// (target - position) from a dragged position to the nearest object edge,
// hotspot, loop repetition, marker, source audio marker, range border or
// the project start. A candidate replaces the best only when strictly
// nearer, so of two at equal distance the one found first wins.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Markers with this kind bit are no snap target.
constexpr DWORD kMarkerNoSnap = 0x400000;

// Improves `best` with the objects of one track. Objects with a flag of
// `mask` offer no edges or hotspot (their loop repetitions still count);
// `borderMode` takes the borders instead of start and end; `noLoops` leaves
// the loop repetitions out.
LONG SnapDeltaOnTrack(ProjektInfo* project, SampleInfo* track, LONG position, LONG best, DWORD mask, int borderMode,
                      int noLoops);

// The best distance over the whole project. `place` is the display record
// of the track under the mouse, `object` the dragged object (either may be
// null); markers and source markers are measured from `position2`; with
// `withRange` the range borders count and the source markers do not.
LONG SnapDelta(ProjektInfo* project, const DisplayInfo* place, LONG position, DWORD mask, int borderMode, int withRange,
               LONG position2, const PlayListEntry* object);

// The smallest start of a selected object; the project length when none is.
LONG GetFirstSelectedStart(ProjektInfo* project);
