// Keyboard state and the foreground window. The display back end (or a
// test) reports key transitions through host::SetKeyState; the state is
// process-wide as on the platform.
#pragma once

#include "host/base/Types.h"

#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_SPACE 0x20

// High bit set while the key is down; low bit: pressed since the last call.
SHORT GetAsyncKeyState(int vk);
// High bit set while the key is down; low bit toggled by each press.
SHORT GetKeyState(int vk);
HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
HWND GetActiveWindow();

namespace host {
// Records a key going down or up (from the display thread or a test).
void SetKeyState(int vk, bool down);
}  // namespace host
