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

// A scroll bar's metrics from its length, the visible and the content size.
struct ScrollBarMetrics {
  int thumb = 16;       // 16 .. 0x7FFF
  int track = 1;        // bar length less the thumb, at least 1
  int32_t minimum = 0;
  int32_t maximum = 0;  // content less visible, never negative
  int32_t range = 1;    // at least 1
};
// Horizontal: thumb = bar x (visible - 2 arrows) / content (the whole bar
// when that is longer or the visible part is under 3 pixels).
ScrollBarMetrics HorizontalScrollMetrics(int barLength, int visible, int32_t content, int arrow);
// Vertical: thumb = bar x (visible - 2 arrows) / (visible + maximum).
ScrollBarMetrics VerticalScrollMetrics(int barLength, int visible, int32_t content, int arrow);
// The editors' limits modes: horizontally (mode & 0xF0) 144 widens the
// limits to the position, any other removes them; vertically any mode but 0
// does, 2 widening.
void ApplyHorizontalLimits(int mode, int32_t position, int32_t* minimum, int32_t* maximum);
void ApplyVerticalLimits(int mode, int32_t position, int32_t* minimum, int32_t* maximum);
constexpr int32_t kUnlimitedMinimum = static_cast<int32_t>(0x90000000u);
constexpr int32_t kUnlimitedMaximum = 0x70000000;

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
