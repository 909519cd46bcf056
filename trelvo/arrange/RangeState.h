// The range and display state of a project window: the reset to the whole
// project, the current display, the mapping between pixels and sample
// positions or values of a track display, the hit tests on displays and
// the remembered state of the last drawing.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;
struct SampleInfo;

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
