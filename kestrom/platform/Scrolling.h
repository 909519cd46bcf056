// Automatic scrolling while the mouse drags outside a view's content, and
// the rubber-band rectangle (marquee) drawn while it is dragged.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct AutoScrollState {
  int direction = 0;       // of the last step: 0 none, 1 left, 2 right, 3 up, 4 down, -1 reset by a click
  bool timed = false;      // a step time was taken
  uint32_t nextStep = 0;   // in 5 ms ticks
  int pendingH = 0, pendingV = 0;
};
AutoScrollState& AutoScroll();

// The step for a mouse distance outside the content (its sign kept): up to 4
// pixels one pixel, slower the nearer (480, 120, 80, 40 ms); beyond, every
// 40 ms, growing with the distance up to 150. Sets the time of the next step.
int AutoScrollSpeed(int distance);

// The rectangle clamped into the bounds (x, y, width, height): left and top
// raised, right and bottom lowered, never past the opposite side; false when
// a side had to collapse onto the opposite one.
bool PinRect(int x, int y, int width, int height, const RECT* rect, RECT* out);

// Moves the port's content rectangle by (-dx, -dy) with ScrollDC and makes
// the uncovered part the clip region of the port's context, so that the
// redraw that follows paints only that strip. A distance of the whole width
// or height moves nothing (the caller redraws all). 0 when both are 0, else 1.
int ScrollPortContents(const RECT& content, int dx, int dy);
// Lets the port draw everywhere again after such a redraw.
void ClearPortClipRegion();

struct MarqueeState {
  RECT current{}, previous{};
  POINT anchor{};
  bool shown = false;
};
MarqueeState& Marquee();
// Draws the current marquee as a focus rectangle on the port (a second
// drawing erases it).
void DrawMarquee();
// Mode 1 starts at (x, y); otherwise the rectangle from the anchor to (x, y)
// is drawn, and in mode 0 the one before is drawn again to erase it (mode 2
// follows a step that erased it already).
void UpdateMarquee(int mode, int x, int y);
