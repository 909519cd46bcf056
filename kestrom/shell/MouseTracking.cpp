#include "kestrom/shell/MouseTracking.h"

#include "host/user/Input.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"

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

void (*&PeriodicStep())() { return gPeriodic; }
void RunPeriodicStep() {
  if (gPeriodic) gPeriodic();
}

bool HeldDown() {
  if (ClickCount() > 1) return false;
  if (gHeldAlready) return true;
  if (!GetMouseButtons()) return false;
  const POINT remembered{MouseX(), MouseY()};
  HWND window = PortWindow() ? PortWindow()->window : MousePortWindow();
  CaptureMouse(window);
  bool held = false;
  while (StillDown()) {
    if (SysTicks() - gClickTime > 50) {
      held = true;
      break;
    }
    RunPeriodicStep();
  }
  ReleaseMouse(nullptr);
  ++gPresses;
  MouseX() = static_cast<int16_t>(remembered.x);
  MouseY() = static_cast<int16_t>(remembered.y);
  return held;
}

int ButtonStep() {
  const int b = GetMouseButtons() & (kMouseLeft | kMouseRight);
  if (b == (kMouseLeft | kMouseRight)) return 10 * gDirection;
  if (b == kMouseLeft) return gDirection = 1;
  if (b == kMouseRight) return gDirection = -1;
  return 0;
}
