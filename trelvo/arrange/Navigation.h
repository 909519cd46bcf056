// Moving through a project: the section moves that reach past the end of a
// virtual project and make it longer, Show All, Zoom Out, the search for the
// next and previous object border, and the object extents they use.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;
struct SampleInfo;

// Centres `section` (the current display's when null) on p, within 0 ..
// length. With `keep` a position strictly inside the section changes
// nothing (0). 1 when the section was set.
int CenterSection(ProjektInfo* project, DisplayInfo* section, LONG p, int redraw, int keep);
// Zoom to Range: a range becomes the section; a cursor only centres the
// section on itself when it is out of sight.
void RangeToSection(ProjektInfo* project, int redraw);
// The section becomes `seconds` long; a VIP shorter than that grows first.
void ZoomToSeconds(ProjektInfo* project, LONG seconds);

// The vertical commands on the current display. A wave project moves its
// amplitude window within the first channel's sample range; a VIP moves its
// window of tracks (first visible track to one past the last) or, for the
// wave-height commands, the height of the waveforms in its objects. A VIP
// that stands for a wave project zooms like a wave project. Each returns
// true when something changed.
bool SectionUp(ProjektInfo* project, LONG step);  // step 0: a page
bool SectionDown(ProjektInfo* project, LONG step);
bool HalfSectionUp(ProjektInfo* project);
bool HalfSectionDown(ProjektInfo* project);
bool SectionToUpperEnd(ProjektInfo* project);
bool SectionToLowerEnd(ProjektInfo* project);
bool ZoomOneBitPerPixel(ProjektInfo* project);
bool ZoomDefaultVertical(ProjektInfo* project);
bool ZoomInTrack(ProjektInfo* project);
bool ZoomOutTrack(ProjektInfo* project);
bool ZoomInWave(ProjektInfo* project);
bool ZoomOutWave(ProjektInfo* project);
bool RangeToVerticalSection(ProjektInfo* project);
bool ShowAllVertical(ProjektInfo* project);
// The largest window end of a VIP's tracks: 1 for a wave project or a VIP
// that stands for one, else the track count.
LONG HighestTrackEnd(const ProjektInfo* project);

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
