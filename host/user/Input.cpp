#include "host/user/Input.h"

#include <atomic>

#include "host/user/Window.h"

namespace {

struct KeyState {
  std::atomic<bool> down{false};
  std::atomic<bool> pressedSinceQuery{false};
  std::atomic<bool> toggled{false};
};

KeyState gKeys[256];
std::atomic<HWND> gForeground{nullptr};

}  // namespace

namespace host {
void SetKeyState(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  KeyState& k = gKeys[vk];
  bool was = k.down.exchange(down);
  if (down && !was) {
    k.pressedSinceQuery = true;
    k.toggled = !k.toggled;
  }
}
}  // namespace host

SHORT GetAsyncKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = gKeys[vk];
  SHORT r = k.down ? static_cast<SHORT>(0x8000) : 0;
  if (k.pressedSinceQuery.exchange(false)) r |= 1;
  return r;
}

SHORT GetKeyState(int vk) {
  if (vk < 0 || vk > 255) return 0;
  KeyState& k = gKeys[vk];
  return static_cast<SHORT>((k.down ? 0x8000 : 0) | (k.toggled ? 1 : 0));
}

HWND GetForegroundWindow() {
  HWND h = gForeground.load();
  return IsWindow(h) ? h : nullptr;
}

BOOL SetForegroundWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  gForeground = hwnd;
  return TRUE;
}

HWND GetActiveWindow() { return GetForegroundWindow(); }
