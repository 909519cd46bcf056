#include "kestrom/platform/Mouse.h"

#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"

namespace {

MouseState gMouse;
int16_t gModifiers = 0;
HWND gPortWindow = nullptr;

bool IsButtonUp(UINT m) { return m == WM_LBUTTONUP || m == WM_RBUTTONUP || m == WM_MBUTTONUP; }

}  // namespace

MouseState& Mouse() { return gMouse; }
int16_t& ModifierFlags() { return gModifiers; }
HWND& MousePortWindow() { return gPortWindow; }

void UpdateMouseState(HWND window, UINT, WPARAM wParam, LPARAM lParam, bool force) {
  POINT point{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
  gModifiers &= kModAlt;
  if (wParam & MK_CONTROL) gModifiers |= kModControl;
  if (wParam & MK_SHIFT) gModifiers |= kModShift;
  gMouse.buttons = 0;
  if (wParam & MK_LBUTTON) gMouse.buttons |= kMouseLeft;
  if (wParam & MK_RBUTTON) {
    gMouse.buttons |= kMouseRight;
    gModifiers |= kModRightButton;
  }
  if (wParam & MK_MBUTTON) gMouse.buttons |= kMouseMiddle;
  if (gMouse.buttons && GetKeyState(VK_MENU) < 0) gModifiers |= kModAlt;
  gMouse.keyFlags = wParam;
  if (force || window != gMouse.window || point.x != gMouse.point.x || point.y != gMouse.point.y) {
    ++gMouse.moveCount;
    gMouse.window = window;
    gMouse.point = point;
  } else {
    gMouse.moveCount = 0;
  }
}

namespace {
struct MouseScript {
  HWND window = nullptr;
  std::vector<kestrom::test::MouseStep> steps;
  size_t next = 0;
  int buttons = 0;
  bool active = false;
} gScript;

// The next step of a scripted drag: the cursor there, the buttons down;
// after the last the buttons are up. False without a script.
bool ScriptedPoll() {
  if (!gScript.active) return false;
  if (gScript.next < gScript.steps.size()) {
    const kestrom::test::MouseStep& s = gScript.steps[gScript.next++];
    POINT p = s.point;
    if (gScript.window) ClientToScreen(gScript.window, &p);
    SetCursorPos(p.x, p.y);
    gMouse.point = s.point;
    gMouse.window = gScript.window;
    gMouse.buttons = s.buttons >= 0 ? s.buttons : gScript.buttons;
    gModifiers = static_cast<int16_t>(s.modifiers | (gMouse.buttons & kMouseRight ? kModRightButton : 0));
  } else {
    gMouse.buttons = 0;
    gModifiers &= static_cast<int16_t>(~kModRightButton);
  }
  return true;
}
}  // namespace

namespace kestrom::test {
void ScriptMouseDrag(HWND window, const std::vector<MouseStep>& steps, int buttons) {
  gScript = MouseScript{window, steps, 0, buttons, true};
  gMouse.buttons = buttons;
  if (steps.empty()) return;
  // The press is at the first point.
  gModifiers = steps.front().modifiers;
  POINT p = steps.front().point;
  if (window) ClientToScreen(window, &p);
  SetCursorPos(p.x, p.y);
  gMouse.point = steps.front().point;
  gMouse.window = window;
}
void ClearMouseScript() { gScript = MouseScript{}; }
bool MouseScriptActive() { return gScript.active; }
}  // namespace kestrom::test

namespace {
// Whether the last poll took a message from the queue (the queue may still
// hold the moves and the release of a drag the program was too busy to follow).
bool gTookMouseMessage = false;
}  // namespace

int PollMouse() {
  RestoreBusyCursor();
  if (ScriptedPoll()) return gMouse.buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
  HWND window = gPortWindow && IsWindow(gPortWindow) ? gPortWindow : GetActiveWindow();
  if (!window) return -1;
  MSG msg;
  gTookMouseMessage = false;
  if (PeekMessage(&msg, window, WM_MOUSEFIRST, WM_MBUTTONDBLCLK, PM_REMOVE)) {
    gTookMouseMessage = true;
    if (IsButtonUp(msg.message)) DispatchMessage(&msg);
    UpdateMouseState(msg.hwnd, msg.message, msg.wParam, msg.lParam);
    // Keys typed during a drag are dropped.
    MSG key;
    while (PeekMessage(&key, window, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) {
    }
  } else {
    POINT p;
    if (GetCursorPos(&p) && ScreenToClient(window, &p)) gMouse.point = p;
  }
  return gMouse.buttons & (kMouseLeft | kMouseRight | kMouseMiddle);
}

int StillDown() {
  if (kestrom::test::MouseScriptActive()) return PollMouse();
  ++gMouse.pollDepth;
  // The buttons' present state is read before the queue is looked at: a
  // release the state already shows has its message queued by then, so a
  // poll that takes nothing means the buttons are up. Read after the poll,
  // a release arriving in between would end the drag short of its last moves.
  const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
  const int left = swapped ? VK_RBUTTON : VK_LBUTTON, right = swapped ? VK_LBUTTON : VK_RBUTTON;
  const bool leftUp = GetAsyncKeyState(left) >= 0, rightUp = GetAsyncKeyState(right) >= 0,
             middleUp = GetAsyncKeyState(VK_MBUTTON) >= 0;
  int r = PollMouse();
  int buttons = 0;
  // The buttons' present state counts only once the queued mouse messages are
  // taken: a quick drag queued whole (moves, then the release) is followed
  // move by move up to its release, not cut at its first move.
  if (r >= 0 && !gTookMouseMessage) {
    if (leftUp) gMouse.buttons &= ~kMouseLeft;
    if (rightUp) gMouse.buttons &= ~kMouseRight;
    if (middleUp) gMouse.buttons &= ~kMouseMiddle;
  }
  if (r >= 0) {
    const int16_t before = gModifiers;
    ReadModifierKeys();
    if (gModifiers == kModShift && before != kModShift) ++gMouse.shiftPresses;
    buttons = gMouse.buttons;
  }
  --gMouse.pollDepth;
  return buttons;
}

int Button() {
  int r = PollMouse();
  return r < 0 ? 0 : r;
}

void FlushMouseEvents() {
  MSG msg;
  while (PeekMessage(&msg, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
  }
  gMouse.buttons &= ~(kMouseLeft | kMouseRight);
  gMouse.clickKind = 0;
}

void CaptureMouse(HWND window) {
  SetCapture(window);
  ++gMouse.captureDepth;
}

void ReleaseMouse(HWND window) {
  ReleaseCapture();
  if (gMouse.captureDepth > 0) --gMouse.captureDepth;
  // An outer drag of the window keeps the mouse; after the last one (or
  // with no window) it is free again.
  if (window && gMouse.captureDepth > 0)
    SetCapture(window);
  else if (!window)
    gMouse.captureDepth = 0;
}

int GetMouseButtons() { return gMouse.buttons; }

int16_t ReadModifierKeys() {
  if (gScript.active) return gModifiers;
  int16_t flags = gModifiers & kModRightButton;
  if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= kModShift;
  if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= kModControl;
  if (GetAsyncKeyState(VK_MENU) < 0) flags |= kModAlt;
  gModifiers = flags;
  return flags;
}

int16_t EscapeDown() { return GetAsyncKeyState(VK_ESCAPE); }
