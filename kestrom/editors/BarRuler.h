// The bar ruler above the object area of the arrange, matrix, hyper and
// score windows: bar numbers and beats, the cycle and drop ranges, the
// start and end of the shown folder. A click sets the song position (held:
// scrubbing), draws or moves the cycle and drop ranges and drags the
// folder's start and end; the same tracking follows the Scissors.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "kestrom/shell/EditorWindows.h"

// The strips of a ruler height: h = rulerHeight - 5 (inner height), the
// unit l = 3h / 10 (+1 below 5), the locator strip 2l + 1 high.
struct RulerStrips {
  int inner = 0;
  int unit = 0;
  int locatorStrip = 0;
};
RulerStrips RulerStripsOf(int rulerHeight);
// The click's strip values: h = (3 rulerHeight - 3) / 10 (+1 at 0 or
// below), l = 2h.
struct RulerClickStrips {
  int h = 0, l = 0;
};
RulerClickStrips RulerClickStripsOf(int rulerHeight);

// What a click at a y of the ruler (relative to its top) addresses.
enum RulerTarget { kRulerFolderLimit, kRulerDrop, kRulerCycle, kRulerPosition };
RulerTarget RulerTargetAt(int rulerHeight, int dy, bool control, bool dropOn);

// The song's cycle and drop state as the ruler uses it.
struct RulerRanges {
  bool cycle = false, drop = false;    // requested switches
  int32_t left = 0, right = 0;         // locators as set
  int32_t dropLeft = 0, dropRight = 0; // drop locators as set
};
RulerRanges CurrentRulerRanges();
// The ordered range of a pair.
void OrderedRange(int32_t a, int32_t b, int32_t* lower, int32_t* upper);

void DrawBarRuler(EditorView* view, int x, int y, int width);
// Redraws the span between the old and new ranges of code 257 (cycle), 267
// (drop) or 258 (switches); code 0 the whole ruler.
void RedrawRulerSpan(EditorView* view, HWND window, int code, int32_t lower, int32_t upper);
// The x span RedrawRulerSpan clips to (tests read it).
struct RulerSpan {
  int32_t lower = 0, upper = 0;
  bool whole = false;
};
RulerSpan LastRulerSpan();
RulerSpan RulerSpanOf(int code, int32_t oldLower, int32_t oldUpper, int32_t newLower, int32_t newUpper, bool switchOn);

int RulerClick(EditorView* view, HWND window, int x, int y);
int TrackBarRuler(EditorView* view, HWND window, bool playing, uint8_t* clicked, bool divide);
int DragFolderLimit(EditorView* view, HWND window, int end);
// While a ruler drag in a window lasts, that window does not follow.
EditorView*& RulerDragView();

// Scrubbing.
struct ScrubState {
  int32_t target = 0x7EF10000;
  int32_t lastRequested = 0;
  bool returning = false;
  int depth = 0;
  bool active = false;
  uint8_t savedSync = 0, savedPlay = 0, savedCycle = 0;
  int32_t savedTempo = 0;
  int audioPauses = 0;
};
ScrubState& Scrub();
void BeginScrub(int32_t position, int flags);
void ScrubTo(int32_t position);
void ScrubContinue();
void EndScrub();
void WaitForEngine();

// The status line of a range drag.
void RangeStatusLine(bool drop, int32_t lower, int32_t upper, bool reversed);

// The song's locators brought in line: the upper clamped, the message of
// the changed range posted.
void LocatorsChanged(bool drop, int32_t oldLower, int32_t oldUpper);
void ApplyCycleSwitches();
