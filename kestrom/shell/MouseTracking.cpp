/*
 * Tracks a mouse press from the click to the release: tells a hold from a click, repeats while the
 * button stays down, limits drags and hands content clicks to the fields. ContentClick stamps the
 * click time and resets the counters, and the hold, repeat and wait tests measure from that stamp,
 * so it must be fresh before they are asked. The loops that wait for a release take the mouse
 * capture first and give it back on the way out. Most of them call a replaceable periodic step
 * each round, which keeps the program working meanwhile.
 */
#include "kestrom/shell/MouseTracking.h"

#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/shell/FieldInput.h"
#include "kestrom/shell/FieldLookup.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/EditorWindows.h"
#include "kestrom/shell/ObjectLists.h"

#include <algorithm>
#include <cstdlib>

namespace {
uint32_t gClickTime = 0;
bool gHeldAlready = false;
int gPresses = 0;
int gDirection = 1;
void DefaultPeriodic() { updates::uperiodic(); }
void (*gPeriodic)() = DefaultPeriodic;
}  // namespace

uint32_t& ClickTime() { return gClickTime; }
void StampClickTime() { gClickTime = SysTicks(); }
bool& HeldAlready() { return gHeldAlready; }
int& PressCounter() { return gPresses; }

// Returns the pointer itself by reference, so a caller can swap the step; null turns
// RunPeriodicStep into a no-op.
void (*&PeriodicStep())() { return gPeriodic; }
void RunPeriodicStep() {
  if (gPeriodic) gPeriodic();
}

// A second or later click of a series is never a hold, and a press already known as held is
// answered without tracking. Otherwise this blocks until the button is released (false), the mouse
// is 3 or more pixels away on an axis, or more than 50 ticks have passed since the click.
bool HeldDown() {
  if (ClickCount() > 1) return false;
  if (gHeldAlready) return true;
  if (!GetMouseButtons()) return false;
  const POINT remembered{MouseX(), MouseY()};
  HWND window = PortWindow() ? PortWindow()->window : MousePortWindow();
  CaptureMouse(window);
  bool held = false;
  while (StillDown()) {
    // Held long enough, or the mouse moved away from the click.
    const POINT now = GetMousePos();
    if (std::abs(now.x - remembered.x) > 2 || std::abs(now.y - remembered.y) > 2) {
      held = true;
      break;
    }
    if (SysTicks() - gClickTime > 50) {
      // Held long enough, unless the release is only still on its way: a
      // busy machine can keep the input from being read for that long.
      held = !host::user::CatchUpInput() || StillDown();
      break;
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  ++gPresses;
  // Puts the click's position back, so the caller works with where the press began and not where
  // tracking ended.
  MouseX() = static_cast<int16_t>(remembered.x);
  MouseY() = static_cast<int16_t>(remembered.y);
  return held;
}

// Both buttons together give ten steps in the direction last used alone: right first, then left
// added, gives -1 and then -10.
int ButtonStep() {
  const int b = GetMouseButtons() & (kMouseLeft | kMouseRight);
  if (b == (kMouseLeft | kMouseRight)) return 10 * gDirection;
  if (b == kMouseLeft) return gDirection = 1;
  if (b == kMouseRight) return gDirection = -1;
  return 0;
}

// ---- Press loops -----------------------------------------------------------------

namespace {
POINT gDragPosition{0, 0};
int gDragFlags = 0, gVerticalLimit = 0, gHorizontalLimit = 0;
uint32_t gIdleStamp = 0, gNextStep = 0;
int16_t gFieldState = 1;
bool gRedrawPending = false;
bool gStepFlag = false;
int16_t gCloseRequest = 0;
void* gLastClosingSwitch = nullptr;
void (*gOwnClick)() = nullptr;

HWND CaptureWindow() { return PortWindow() ? PortWindow()->window : MousePortWindow(); }

// A limit with bit 15 set counts as none.
int Limit(int v) { return (v & 0x8000) ? 0 : static_cast<int16_t>(v); }
}  // namespace

void WaitMouseUp() {
  CaptureMouse(CaptureWindow());
  while (StillDown()) {
  }
  ReleaseMouse(nullptr);
}

void WaitMouseUpIdle() {
  CaptureMouse(CaptureWindow());
  for (;;) {
    RunPeriodicStep();
    if (!StillDown()) break;
  }
  ReleaseMouse(nullptr);
}

// The time counts from the click stamp, not from the call, so a late call may run just one
// periodic step. Any change of the buttons ends the wait, an added button too.
void WaitWhileMouseDown(int ticks) {
  CaptureMouse(CaptureWindow());
  const int entry = GetMouseButtons();
  RunPeriodicStep();
  for (int round = 0; ticks > 0 && round < 99999; ++round) {
    if (static_cast<int64_t>(SysTicks()) - gClickTime > ticks) break;
    PollMouse();
    if (GetMouseButtons() != entry) break;
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
}

// The unsigned difference read as signed stays right when the tick counter wraps.
bool RepeatDelayElapsed() { return static_cast<int32_t>(SysTicks() - gClickTime) > 40; }
bool WithinTicksOfClick(int ticks) { return static_cast<int64_t>(SysTicks()) - gClickTime < ticks; }

// True means too early. The interval is converted at 5 ms a tick, so 100 ms sets the next time 20
// ticks ahead; a null next never holds back.
bool Throttle(int intervalMs, uint32_t* next) {
  const uint32_t now = SysTicks();
  if (next && static_cast<int32_t>(now - *next) < 0) return true;
  if (next) *next = now + static_cast<uint32_t>(intervalMs / 5);
  return false;
}

POINT& DragPosition() { return gDragPosition; }

void SetDragLimits(int flags, int, int verticalLimit, int horizontalLimit) {
  gDragFlags = flags;
  gVerticalLimit = Limit(verticalLimit);
  gHorizontalLimit = Limit(horizontalLimit);
  gDragPosition = POINT{MouseX(), MouseY()};
}

// The anchor advances only by the movement granted, so the rest carries over: with a limit of 4
// and the mouse 10 away, successive calls give 4, 4 and 2. A limit of 0 pins its axis.
POINT ApplyDragLimits() {
  // Direction flags per axis: bit 0 (vertical) and 2 (horizontal) allow only
  // movement towards lower values, bits 1 and 3 only towards higher ones.
  auto clampAxis = [](int moved, int limit, int direction) {
    limit = std::abs(limit);
    int lo = -limit, hi = limit;
    if (direction & 1) hi = 0;
    if (direction & 2) lo = 0;
    return std::clamp(moved, lo, hi);
  };
  const int dx = clampAxis(MouseX() - gDragPosition.x, gHorizontalLimit, gDragFlags >> 2);
  const int dy = clampAxis(MouseY() - gDragPosition.y, gVerticalLimit, gDragFlags);
  gDragPosition.x += dx;
  gDragPosition.y += dy;
  return POINT{dx, dy};
}

uint32_t& IdleStamp() { return gIdleStamp; }
bool& IdleStepFlag() { return gStepFlag; }
// Stores nothing: the deadline counts from the last IdlePeriodic, not from the present clock.
uint32_t SetIdleDeadline(int ticks) { return gIdleStamp + static_cast<uint32_t>(ticks); }

void IdlePeriodic() {
  const uint32_t now = SysTicks();
  gIdleStamp = now;
  // True for one pass at most every 6 ticks.
  gStepFlag = static_cast<int32_t>(now - gNextStep) >= 0;
  if (gStepFlag) gNextStep = now + 6;
  const int buttons = Button() | Button();
  RunPeriodicStep();
  if (!buttons) gFieldState = 1;
  if (gRedrawPending) {
    // Cleared before drawing, so a request raised during the redraw survives for the next pass.
    gRedrawPending = false;
    HideFieldCursor();
    if (WindowRec* w = CurrentWindow()) ThePort().objectList = w->objects.objectList;
    if (ThePort().currentField) DrawCurrentObject();
  }
}

int16_t& FieldClickState() { return gFieldState; }
bool& FieldRedrawPending() { return gRedrawPending; }

int16_t& ContentCloseRequest() { return gCloseRequest; }
void*& LastClosingSwitch() { return gLastClosingSwitch; }
void (*&WindowOwnClick())() { return gOwnClick; }

void ContentClick() {
  // A mode switch under the mouse steps the window's display mode.
  if (const ObjectRec* view = static_cast<const ObjectRec*>(ThePort().currentView);
      view && view->text && view->text[0] == '-') {
    CycleWindowMode(1);
    return;
  }
  if (GetMouseButtons() & kMouseMiddle) return;  // the menu button: the window's context menu
  // HeldDown refuses any count above 1, so the count starts again before a field sees the click.
  ClickCount() = 1;
  gPresses = 1;
  gClickTime = SysTicks();
  HideFieldCursor();
  if (FieldUnderMouse()) {
    FieldClick();
    if (gFieldState == 99) gFieldState = 1;
    if (GetMouseButtons()) {
      CaptureMouse(CaptureWindow());
      while (StillDown()) {
        // After 50 ticks the click repeats on whatever field is then under the mouse, once each
        // round.
        if (SysTicks() - gClickTime > 50 && FieldUnderMouse()) FieldClick();
        RunPeriodicStep();
      }
      ReleaseMouse(nullptr);
    }
  }
  // A field that asked to close its window (an OK button): the window
  // closes from the job ring once, and the switch that asked is kept.
  WindowRec* window = CurrentWindow();
  if (gCloseRequest > 0 && window && !CloseWindowLaterPending(window)) {
    // The negative value fails the test above, so later clicks queue no second close until a new
    // positive request arrives.
    gCloseRequest = -1;
    gLastClosingSwitch = ThePort().currentSwitch;
    CloseCurrentWindowLater(window);
  } else if (gOwnClick) {
    gOwnClick();
  }
  RunPeriodicStep();
  HideFieldCursor();
}
