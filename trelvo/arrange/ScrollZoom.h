// Scrolling and zooming of a project window's displays: the re-centring of
// a section at a span, the program's own horizontal scroll bar (thumb
// drag, edge zoom, clicks beside the thumb that repeat while held), and
// the automatic scrolling while a drag passes a display's edge.
#pragma once

#include "host/base/Types.h"

struct DisplayInfo;
struct ProjektInfo;

// The record's section becomes `span` samples (at least 2) about
// `position`: a position inside the section keeps its place on screen,
// else the range start or the section's middle is the centre. Kept within
// 0 .. length.
DisplayInfo* CenterSectionSpan(ProjektInfo* project, DisplayInfo* record, LONG span, LONG position);

// The horizontal thumb as it is shown and hit: at least 16 pixels wide
// (the section mapped onto the bar less the missing pixels), with its edge
// zones (3 pixels on a widened thumb, else 5) and right tolerance (5
// pixels on a thumb of at most 7, else 1).
struct HThumb {
  LONG left, right;
  LONG edge;
  LONG tolerance;
  LONG rawWidth;
};
HThumb ComputeHThumb(LONG barLeft, LONG barWidth, LONGLONG sectionStart, LONGLONG sectionEnd, LONGLONG extent);

// What a press on the horizontal bar does.
enum : LONG {
  HB_NOTHING = -1,
  HB_MOVE = 0,        // drag the thumb
  HB_LEFT_EDGE = 1,   // zoom symmetric about the centre
  HB_RIGHT_EDGE = 2,
  HB_LEFT_ONLY = 3,   // the start alone follows
  HB_RIGHT_ONLY = 4,  // the end alone follows
  HB_PAGE_LEFT = 10,
  HB_PAGE_RIGHT = 11,
};
LONG ClassifyHBarPress(const HThumb& thumb, LONG x);
// What a right press there does: on an edge of a thumb at least 8 pixels
// wide (from 1 pixel outside to 2 inside) that edge alone follows
// (HB_LEFT_ONLY, HB_RIGHT_ONLY); beside the thumb HB_PAGE_LEFT or
// HB_PAGE_RIGHT (the previous or next object border); else HB_NOTHING.
LONG ClassifyHBarRightPress(const HThumb& thumb, LONG x);

// A drag of an edge: the new section for the sample u under the mouse and
// the zoom centre g (the range start with Ctrl, else the section's
// middle). Returns false when nothing changes.
bool DragSectionEdge(LONG mode, LONG u, LONG g, LONG* start, LONG* end);

// Scroll by a twelfth of the section (dir -1 left, +1 right), within 0 ..
// length.
void ScrollSectionByTwelfth(ProjektInfo* project, LONG display, LONG dir);

// The repeat of a press beside the thumb: one step at once, the next
// after 500 ms, then one every 60 ms.
struct ScrollRepeatState {
  LONG kind;  // 0 off, 1 left, 2 right; | 4 once the first delay passed
  DWORD last;
};
extern ScrollRepeatState g_ScrollRepeat;
void StartScrollRepeat(ProjektInfo* project, LONG kind, DWORD now);
void StopScrollRepeat();
// Returns true when it scrolled.
bool ScrollRepeatTick(ProjektInfo* project, DWORD now);

// The automatic scroll of one timer tick while the mouse is `dist` pixels
// beyond a display of `width` pixels showing `span` samples: 2 x dist x
// span / width samples, or with Ctrl pressed during the drag the section
// grows by 1.5 x dist x span / width at each end.
LONG AutoScrollStep(LONG dist, LONG span, LONG width, bool widen);
// One tick for display d with the mouse at x (view coordinates): the
// section moves (or widens) and is copied to the display's tracks. Returns
// the samples moved.
LONG AutoScrollDisplay(ProjektInfo* project, LONG d, LONG x, bool widen);
// The timer tick of a drag: while an object drag, a lasso or a range drag
// runs in the project and the mouse (view coordinates) stands beyond the
// left or right end of the pressed display, its section scrolls (widens
// with `widen`) and the drag is fed a mouse step at the display's edge, so
// that what is dragged follows the scroll. Nothing while playing or with
// the draw mode's border scroll off. Returns the samples moved.
LONG AutoScrollWhileDragging(ProjektInfo* project, LONG display, POINT mouse, bool widen);

// The left press on a display's scroll bars (client coordinates); returns
// 1 when it was consumed. Beside the horizontal thumb the section scrolls
// (repeating while held), on its edges a drag zooms, on it a drag scrolls;
// above or below the vertical thumb a page of tracks (VIP) or values (wave
// project) goes by, on it a drag scrolls them. ScrollBarDrag follows the
// mouse while a bar is held, ScrollBarRelease ends it.
int ScrollBarClick(ProjektInfo* project, LONG x, LONG y, DWORD now);
void ScrollBarDrag(ProjektInfo* project, LONG x, LONG y, DWORD mouseFlags);
void ScrollBarRelease(ProjektInfo* project);
bool ScrollBarHeld();
// The right press on a display's horizontal scroll bar, as
// ClassifyHBarRightPress gives it; 1 when a horizontal bar was hit.
int ScrollBarRightPress(ProjektInfo* project, LONG x, LONG y);
// A double click on a scroll bar: beside the horizontal thumb a twelfth of
// the section, on it the whole project; above or below the vertical thumb a
// page, on it every track (the channel's whole value range). 1 when a bar
// was hit.
int ScrollBarDoubleClick(ProjektInfo* project, LONG x, LONG y);
// A press on one of a display's buttons: its zoom buttons (vertical in and
// out, horizontal in and out) zoom that display, its menu buttons open the
// vertical or horizontal zoom menu at the mouse. 1 when a button was hit.
int DisplayButtonClick(ProjektInfo* project, LONG x, LONG y);
