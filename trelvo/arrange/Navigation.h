// Moving through a project: the section moves that reach past the end of a
// virtual project and make it longer, Show All, Zoom Out, the search for the
// next and previous object border, and the object extents they use.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// The project length becomes `newEnd` (the scroll ranges and the status text
// follow) with the undo step "Change VIP length".
void SetVipLengthFromView(ProjektInfo* project, LONG newEnd);

// Moves the current display's section right by `step`; past the end a wave
// project stops at its end, a VIP moves on and grows to the new end.
void SectionRightBy(ProjektInfo* project, LONG step);

// Show All: the whole project; with `objects` (VIPs) the span of the objects
// with a sixteenth of it as margin on each side, within the project.
void ShowAllSection(ProjektInfo* project, int objects, int redraw);

// Zoom Out: the section grows by half its width on each side; a VIP grows
// when the section passes its end, a wave project stops at its end.
void ZoomOutSection(ProjektInfo* project);

// The distance from p to the nearest border, hotspot or edge of an object
// after p (before p for the Prev forms, as p - position); 0 when none. Within
// one track the first object in list order that offers one decides.
LONG NextBorderOnTrack(SampleInfo* track, LONG p);
LONG PrevBorderOnTrack(SampleInfo* track, LONG p);
LONG NextObjectBorder(ProjektInfo* project, LONG p);
LONG PrevObjectBorder(ProjektInfo* project, LONG p);

// Options of GetLastObjectEnd.
enum : LONG {
  LOE_SKIP_SILENT = 0x10,    // tracks muted or silenced by a solo do not count
  LOE_FIRST_TRACK = 0x20,    // only the first track examined
  LOE_CURRENT_TRACK = 0x40,  // only the current track
};
LONG GetLastObjectEnd(ProjektInfo* project, LONG options);
// The smallest object start, starting from the project length.
LONG GetFirstObjectStart(ProjektInfo* project);
