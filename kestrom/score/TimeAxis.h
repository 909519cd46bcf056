// The time axis of the editor windows: song positions to window x and back
// by a view's horizontal zoom step and scroll, the position under the
// mouse, and the ruler routine that draws bar numbers and beat ticks (in
// its grid style the bar and beat lines behind the arrange objects).
//
// Positions here are song positions (bar 1 of the song at 0x960000). x is
// in the window's client coordinates: the start of the view's sequence lies
// a small lead right of the view's time-axis left edge (parameter column
// plus track column) while the view is not scrolled.
#pragma once

#include <cstdint>

#include "kestrom/shell/EditorWindows.h"

constexpr int kXFromPosMin = -20000;
constexpr int kXFromPosMax = 10000;
constexpr int kHZoomSteps = 22;

// Ticks per pixel of a horizontal zoom step (0 .. 21; outside clamped).
int TicksPerPixelAt(int hZoom);
int ViewTicksPerPixel(const EditorView* view);
// The left edge of the view's time axis, the lead before the start of the
// view's sequence, and that start (a song position).
int TimeAxisLeft(const EditorView* view);
constexpr int kTimeAxisLead = 24;
int32_t TimeAxisOrigin(const EditorView* view);

// The x of a position, clamped to -20000 .. 10000.
int XFromPos(const EditorView* view, int32_t position);
// The x unclamped (64-bit), for widths that may run past the clamp.
int64_t XFromPosWide(const EditorView* view, int32_t position);
// A view's axis taken once, for loops that place many positions while the
// view stays as it is: X gives what XFromPosWide gives.
struct TimeAxisMap {
  int64_t origin = 0, left = 0;
  int ticksPerPixel = 1;
  int64_t X(int32_t position) const;
};
TimeAxisMap TakeTimeAxis(const EditorView* view);
// The position at an x (whole ticks; 0 .. 0x7EF10000).
int32_t XToPos(const EditorView* view, int x);
// The position under the mouse in the current window; the second form the
// position one pixel further right.
int32_t PosAtMouse(const EditorView* view);
int32_t PosAtMouseNext(const EditorView* view);

// Ruler styles: 0 the bar numbers and ticks of a ruler strip; 1 the grid
// behind objects (bar lines, and beat lines where a beat has room), with
// 2 added without white background (the lines in the pattern's grey).
constexpr int kRulerNumbers = 0;
constexpr int kRulerGrid = 1;
constexpr int kRulerGridOnPattern = 2;
// Draws the ruler of the view from x (the left edge of what is drawn) over
// width pixels at y, height pixels high, in the port's colours.
void ScoreRuler(const EditorView* view, int x, int y, int width, int height, int style);
// The pixels between two bars at a position (at least 1).
int BarPixels(const EditorView* view, int32_t position);
