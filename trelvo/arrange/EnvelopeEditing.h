// Editing the envelopes of a virtual project's tracks in the arrangement:
// pixels turned into envelope values and back, points added and removed by
// clicks, hit tests and selection, moving and deleting the selected points,
// pasting point lists, and the drawing of envelopes, their handles and
// selection boxes. The arrangement's mouse handling calls these with the
// pixel, the track's display record and the mouse key state. Nothing here
// works on wave projects.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ListHeader;
struct ProjektInfo;
struct RubberListEntry;
struct SampleInfo;

// Undo texts of the envelope edits.
enum : UINT { IDS_UNDO_NEW_RUBBER = 515, IDS_UNDO_REMOVE_RUBBERBANDS = 565 };

// Selection key bits beyond the mouse flags: 0x8000 remembers the point's
// selection at the start of a click, 0x4000 decides by that remembered state.
enum : UINT { EK_REMEMBER = 0x8000, EK_BY_REMEMBERED = 0x4000 };

// Kind 0 through the display's own vertical mapping; kind 1 on the same
// rectangle with 32767 at the top and -32768 at the bottom; other kinds 0.
LONG EnvelopeValueToPixel(const DisplayInfo* di, LONG value, LONG kind);
LONG EnvelopePixelToValue(const DisplayInfo* di, LONG y, LONG kind);

// The handle width and height of envelope points in the project's draw mode.
LONG EnvelopeHandleWidth(const ProjektInfo* project);
LONG EnvelopeHandleHeight(const ProjektInfo* project);

// A point of the kind within -4..3 pixels of (x, y) on both axes is deleted
// (with the linked partner's copy); otherwise a point is set there (on the
// partner too). Records "New Rubber". 1 when something changed.
int AddOrRemoveEnvelopePoint(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, LONG x, LONG y, LONG kind);
// The first segment of an enabled envelope that spans x and passes within 3
// pixels of y gets AddOrRemoveEnvelopePoint; 1 on a hit, else 0.
int ClickOnEnvelopeLine(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, LONG x, LONG y);
// The first point (kinds 0 to 3, enabled ones, list order) whose handle
// holds (x, y): -w <= x - px < w and -h <= y - py < h.
RubberListEntry* HitTestEnvelopePoint(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, LONG x, LONG y,
                                      LONG* kind);
// The hit point selected by the click modes (keys: mouse flags plus the EK_
// bits); Shift on the kind and track of the previous click selects or
// deselects every point between the two clicks.
RubberListEntry* SelectEnvelopePointAt(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, LONG x, LONG y,
                                       UINT keys);
void DeselectAllEnvelopePoints(ProjektInfo* project);
// Selects the points with from < position < to of every enabled kind.
void SelectPointsInSpan(SampleInfo* track, LONG from, LONG to);
// The enabled kind whose curve passes nearest to (x, y), ties to the lower
// kind; -1 when none comes within 66000; 0 for a wave project.
LONG NearestEnvelopeKind(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, LONG x, LONG y);
// Moves the selected points (and those carried by a linked move) by -step
// samples and -valueStep. With a grabbed point the step stops at the
// neighbouring points; without one the points passed over are removed.
// Returns the step applied.
LONG MoveSelectedEnvelopePoints(ProjektInfo* project, LONG step, LONG valueStep, RubberListEntry* grabbed, int redraw,
                                int anchored);
// Every point of the list at offset + its position (the kind must be on).
void PasteEnvelopePoints(SampleInfo* track, LONG offset, ListHeader* points, LONG kind);
// The selected points of the kind on every track where it is on (with the
// partners' copies); records "Remove Rubberbands". How many went.
LONG DeleteSelectedEnvelopePoints(ProjektInfo* project, LONG kind);

// The enabled envelopes of the track in display `di`: points, handles,
// selection boxes and the polyline in each kind's colour.
void DrawEnvelopes(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, HDC dc);
// The inverting selection box of one point.
void DrawSelectionBox(ProjektInfo* project, RubberListEntry* point, const DisplayInfo* di, LONG kind, HDC dc);
// One envelope inverted (lines and boxes), so that a second call erases it.
void DrawRubberBand(ProjektInfo* project, SampleInfo* track, LONG kind, DisplayInfo* di, HDC dc);
// Brings the drawn marks of every point in line with its selection.
void UpdateSelectionMarks(ProjektInfo* project);
void RedrawTrackEnvelopes(ProjektInfo* project, SampleInfo* track);
void RedrawProjectEnvelopes(ProjektInfo* project);
// The colour of the volume (0) or panorama (1) curves chosen in the colour
// question; every project's envelopes are drawn again when it changed.
// TRUE on OK.
BOOL ChooseEnvelopeColour(LONG kind);
