// Drawing of a project window: the layout of its displays and track rows,
// and the paint of each display through an off-screen bitmap (ruler, track
// lanes with their waveforms, range marks and the horizontal scroll bar),
// copied to the window in one piece.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

constexpr LONG kRulerHeight = 20;
constexpr LONG kScrollBarHeight = 12;

// The display rectangles of a client area: one display takes it whole, two
// split it into upper and lower halves, three put display 1 above and 2
// and 3 side by side below. `vertical` lays tracks out top to bottom in x
// (x and y of the client exchanged).
struct DisplayLayout {
  RECT displays[3];  // below their rulers
  LONG count;
};
DisplayLayout ComputeDisplayLayout(const RECT& client, LONG displays, LONG headerWidth);

// The thumb of a horizontal scroll bar for a section of a project of
// `length` samples: at least kMinThumb pixels, always inside the bar.
constexpr LONG kMinThumb = 16;
struct ScrollThumb {
  LONG left, right;
};
ScrollThumb ComputeScrollThumb(LONG barLeft, LONG barRight, LONG sectionStart, LONG sectionEnd, LONG length);

// The drawn height of a track inside its row.
LONG InnerTrackHeight(LONG rowHeight, bool wideGaps);

// Places every visible track's display record into the layout (rows share
// the display height; the last takes the remainder) and sets the visible
// tracks of displays without any to all tracks.
void LayoutProjectDisplays(ProjektInfo* project, const DisplayLayout& layout);

// Paints every display of the project into `dc` (client coordinates).
// Returns the number of lanes painted.
int DrawProject(ProjektInfo* project, HDC dc, const DisplayLayout& layout);
// Draws display d alone (ruler, tracks and scroll bar); returns its lanes.
int DrawProjectDisplay(ProjektInfo* project, HDC dc, const DisplayLayout& layout, LONG d);
// Redraws only the displays whose section or values changed since their
// last drawing; returns how many were redrawn.
int RedrawChangedSections(ProjektInfo* project, HDC dc, const DisplayLayout& layout);
