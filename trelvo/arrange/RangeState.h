// The range and display state of a project window: the reset to the whole
// project, the current display, the mapping between pixels and sample
// positions or values of a track display, the hit tests on displays and
// the remembered state of the last drawing.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;
struct SampleInfo;
struct PlayListEntry;

// Range, sections and vertical zoom of every display to the whole project,
// cursor at 0.
void ResetProjectView(ProjektInfo* project);
// Records the current display in every display record (di_Flags bit 0).
void MarkActiveDisplay(ProjektInfo* project);
// Makes display n current: n < 0 changes nothing; n at or past the number
// of displays selects display 0.
void SetActiveDisplay(ProjektInfo* project, LONG n);
// Copies width, height, values and section of display `from` to `to` for
// every track.
void CopyDisplaySection(ProjektInfo* project, LONG from, LONG to);

// Pixel x of the display to a sample position, clamped to the section.
LONG PixelToSample(const DisplayInfo* di, LONG x);
// Sample position to pixel x, rounded to nearest; positions outside the
// section are pinned to its edges.
LONG SampleToPixel(const DisplayInfo* di, LONGLONG position);
// Pixel y to a sample value, clamped to the value range.
float PixelToValue(const DisplayInfo* di, LONG y);

// Hit tests in client coordinates of the view (rectangles grown by 3
// pixels; the display test also takes 23 pixels above a display).
DisplayInfo* DisplayInfoAtPoint(ProjektInfo* project, LONG x, LONG y, SampleInfo** track);
LONG TrackIndexAtPoint(ProjektInfo* project, LONG x, LONG y);
LONG DisplayIndexAtPoint(ProjektInfo* project, LONG x, LONG y);

// The display record as last drawn: RememberDrawnSections copies the
// values and section after a drawing; SectionChanged tells whether they
// differ since.
void RememberDrawnSections(const DisplayInfo* di);
bool SectionChanged(const DisplayInfo* di);
void ForgetDrawnSections(const DisplayInfo* di);

// Ruler and marker hit tests. The ruler of a display is the band of
// kRulerHeight pixels above its first visible track.
// 0 outside every ruler, 1 in the upper half, 2 in the lower half; the
// sample at x and the first track's record go to the out parameters.
LONG RulerHitAtPoint(ProjektInfo* project, LONG x, LONG y, LONG* position, DisplayInfo** record);
// Display number from 1 of a marker hit or of a point in a ruler's upper
// half, else 0.
LONG RulerUpperHitDisplay(ProjektInfo* project, LONG x, LONG y, DWORD flags, BOOL noSelect);
// Display number from 1 of a point in a ruler's lower half, else 0.
LONG RulerLowerHitDisplay(ProjektInfo* project, LONG x, LONG y);
// 4 when x lies within the current range, 8 within the newest earlier
// range while the current one is a cursor, else 0.
LONG RangeHitAtPixel(ProjektInfo* project, const DisplayInfo* record, LONG x);
// The marker within 5 pixels of x in the ruler: markers with kind bit
// 0x2000 or 0x4000 answer in the lower half only, others in the upper half.
// Unless noSelect, the hit marker becomes the current one and, while
// nothing plays and flags bit 4 is clear, the play position. With no marker
// and cursorHit given, a cursor within the window sets *cursorHit to 1.
DisplayInfo* MarkerHitInRuler(ProjektInfo* project, LONG x, LONG y, DWORD flags, BOOL noSelect, PlayListEntry** marker,
                              LONG* display, LONG* cursorHit);
// The ruler rectangle of a display (empty for a display without tracks).
RECT GetRulerRect(ProjektInfo* project, LONG display);
// The position snapped by the project's snap mode: object borders within
// 10 pixels, or the nearest grid line (exactly half an interval rounds
// down).
LONG SnapToGrid(ProjektInfo* project, const DisplayInfo* record, LONG position);

// Snapping on or off (the project's snap flag). On, the project snaps in
// the mode last chosen in the snap and grid dialog (object borders when
// none was); off, that mode is kept for the next time.
void SetSnapping(ProjektInfo* project, bool on);

// Set by a marker hit in the ruler; the caller that acts on it clears it.
extern bool g_MarkerHitFlag;
