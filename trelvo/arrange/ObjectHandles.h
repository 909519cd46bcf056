// The handles of selected objects (edges, fades), the lock marks of locked
// objects and the lock buttons: their rectangles per object and display,
// kept for the mouse code's hit tests, and their drawing by inversion, so
// that selecting and locking change the window without repainting
// waveforms.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct PlayListEntry;
struct ProjektInfo;
struct SampleInfo;

// Handle kinds, eight per display.
enum : int {
  HK_VOLUME = 0,
  HK_FADE_IN = 1,
  HK_FADE_OUT = 2,
  HK_FADE_IN_EDGE = 3,
  HK_FADE_OUT_EDGE = 4,
  HK_START = 5,
  HK_END = 6,
  HK_LOCK = 7,
  HK_COUNT = 8,
};
// A rectangle (inclusive-exclusive, as RECT) of all -1 is absent.
bool IsHandlePresent(const RECT& r);
// The object's handle rectangle of a kind in display d (absent when never
// computed).
RECT GetObjectHandle(const PlayListEntry* object, LONG d, int kind);
// The handle size s and maximum height m of the project's draw mode: 8 and
// 10 with "Large Object Handles", else 5 and 7.
LONG HandleSize(const ProjektInfo* project);
LONG HandleMaxHeight(const ProjektInfo* project);

// The y of an object's top line in a lane.
LONG GetObjectTopY(const ProjektInfo* project, const SampleInfo* track, const DisplayInfo* di,
                   const PlayListEntry* object);

void ComputeObjectHandles(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const DisplayInfo* di,
                          LONG d);
void ComputeAllObjectHandles(ProjektInfo* project);
// Inverts the object's present handles in the lane; a handle at its
// neutral value (no fade, source start 0, ...) stays hollow.
void DrawObjectHandles(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const DisplayInfo* di, HDC dc);
// The fade anchors' guide lines (inverted): a dotted line at the fade-in
// anchor and a dashed one at the fade-out anchor, where the anchor stands
// away from the edge and within 20 samples of its fade's offset point.
void DrawObjectGuideMarks(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const DisplayInfo* di, HDC dc);
// The outline of an object while it is moved or trimmed without live
// drawing: bottom line, fade-out slope, top line, fade-in slope. The shape
// outline (inverted) takes the fade lengths and the end, the drag outline
// (with the raster operation given) the drawn fades and the drawn end.
void DrawObjectShapeOutline(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, PlayListEntry* object,
                            HDC dc);
void DrawObjectDragOutline(ProjektInfo* project, SampleInfo* track, const DisplayInfo* di, PlayListEntry* object,
                           HDC dc, int rop);
// A locked object's mark: the lock icon where it fits and the lock button
// is on, else an inverted diagonal line over the object.
void DrawObjectLockMark(ProjektInfo* project, SampleInfo* track, PlayListEntry* object, const DisplayInfo* di, HDC dc);
// Brings the drawn selection and lock marks of every object in step with
// its selected and locked bits (inversion without "Background", else the
// track is repainted). Returns the objects changed.
int DrawObjectSelection(ProjektInfo* project, HDC dc = nullptr);
