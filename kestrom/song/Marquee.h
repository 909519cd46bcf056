// Marquee selection in the editor windows: while the mouse drags a
// rectangle, every object shown whose inclusion in it changes has its
// selection inverted (the clicked event excepted), so that sweeping over an
// event and back leaves it as it was. With the marquee alternative key or
// the zoom tool the rectangle zooms instead.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "kestrom/song/WindowState.h"

constexpr int kMarqueeModifier = 0x10;
constexpr int kZoomTool = 29;

struct MarqueeStateRec {
  uint8_t* clicked = nullptr;  // never toggled
  int count = 0;               // toggled so far; 99 once something was deselected
  uint8_t* first = nullptr;
  uint8_t* second = nullptr;
  uint8_t* last = nullptr;
};
MarqueeStateRec& MarqueeState();

// What the window shows and how the drag goes: the objects with their
// rectangles, and the mouse tracking that gives the rectangle of each step
// (false once the button is released).
struct MarqueeObject {
  uint8_t* event;
  ZoomRect rect;
};
struct MarqueeDescription {
  std::vector<MarqueeObject> objects;
  std::function<bool(ZoomRect* rect)> track;
  int rows = 0;  // rows of the window, for a zoom
};

// Plays an event the marquee toggled (the editors' audition).
std::function<void(uint8_t* event)>& MarqueeAudition();
// Touched launches post their selection at once.
bool& MarqueeFollowOption();

// The marquee on the current window; the number of events toggled.
int MarqueeSelect(MarqueeDescription& description, uint8_t* clicked, int modifiers);
