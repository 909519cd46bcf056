// The marks of the time rulers and the inverted (XOR) marks in the lanes:
// the markers over each ruler's scale, the edit cursor and play position
// marks, the range or cursor of a project over one lane, the difference of
// two range rectangles, drag lines and marker ticks.
#pragma once

#include <vector>

#include "host/base/Types.h"

struct DisplayInfo;
struct PlayListEntry;
struct ProjektInfo;
struct RangeInfo;
struct SampleInfo;

// Inverts the inclusive rectangle (x1, y1) .. (x2, y2); nothing when x2 <
// x1 or y2 < y1.
void InvertArea(const ProjektInfo* project, LONG x1, LONG y1, LONG x2, LONG y2, HDC dc);
// The inclusive rectangles that turn the old range rectangle (a, b) .. (c,
// d) into the new one (e, f) .. (g, h) by inversion: the strips between
// moved edges when the other edges stay, else both rectangles whole.
std::vector<RECT> RangeChangeStrips(const RECT& before, const RECT& after);
void InvertRangeChange(const ProjektInfo* project, HDC dc, const RECT& before, const RECT& after);
// The inclusive rectangle the range covers in a lane; false when it shows
// nothing there (no range, outside the section, lane too small).
bool RangeRectInLane(const ProjektInfo* project, const DisplayInfo* di, const RangeInfo& range, RECT* out);
// Whether a track lies within the range's tracks (-1: all of them).
bool TrackInRange(const ProjektInfo* project, LONG track, const RangeInfo& range);
// The range's mark over the lane of track `track`: a filled inversion over
// the range's tracks, one line at each border in the others, one line for
// a cursor.
void DrawRangeMark(const ProjektInfo* project, LONG track, const DisplayInfo* di, const RangeInfo& range, HDC dc);

// Inverted vertical lines at a and b across every visible lane.
void DrawDragLines(ProjektInfo* project, HDC dc, LONG a, LONG b);
// A small flag above (x, y).
void DrawMarkerTick(const ProjektInfo* project, HDC dc, LONG x, LONG y);

// The markers of the project over the ruler above the lane `di` (the
// ruler band is `ruler`): each a flag up to the next marker of its group
// (punch markers are one group, all others the other), the punch markers
// in green. Returns the markers drawn.
int DrawRulerMarkers(ProjektInfo* project, const DisplayInfo* di, const RECT& ruler, HDC dc);
// A marker's label in its flag from x (text top y) up to `limit`: a CD
// pause marker shows "P", a CD end marker "E" (black); a CD track marker its
// track number (white on a dark tag), a CD index marker its index + 1, each
// moving the name 8 pixels on; then the name in `colour`.
void DrawMarkerLabel(const ProjektInfo* project, HDC dc, const PlayListEntry* marker, LONG x, LONG limit, LONG y,
                     COLORREF colour, const char* name);
// The edit cursor mark (a cursor within the section) and, while the
// project plays, the play position mark in the ruler.
void DrawRulerCursors(ProjektInfo* project, const DisplayInfo* di, const RECT& ruler, HDC dc);
// The next marker in the list, or null at its end.
PlayListEntry* NextShownMarker(ProjektInfo* project, PlayListEntry* marker);
