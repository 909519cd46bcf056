// Keyboard and mouse state, activation, the foreground window and mouse
// capture.
//
// Key state comes in two forms, as on the platform: GetAsyncKeyState tells
// the state of the keyboard now (as the display or a test reported it),
// GetKeyState the state as of the input message the thread took last. The
// display reports input through host/user/DisplayHook.h; a test may also
// set a key's state directly with host::SetKeyState.
//
// Each thread has its own active window and focus; the foreground window is
// the active window of the thread that gets keyboard input.
#pragma once

#include "host/base/Types.h"
#include "host/user/Messages.h"

// Virtual keys (VK_RETURN and VK_ESCAPE are in Messages.h).
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02
#define VK_CANCEL 0x03
#define VK_MBUTTON 0x04
#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_CLEAR 0x0C
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_PAUSE 0x13
#define VK_CAPITAL 0x14
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_SELECT 0x29
#define VK_PRINT 0x2A
#define VK_EXECUTE 0x2B
#define VK_SNAPSHOT 0x2C
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_HELP 0x2F
#define VK_LWIN 0x5B
#define VK_RWIN 0x5C
#define VK_APPS 0x5D
#define VK_NUMPAD0 0x60
#define VK_NUMPAD1 0x61
#define VK_NUMPAD2 0x62
#define VK_NUMPAD3 0x63
#define VK_NUMPAD4 0x64
#define VK_NUMPAD5 0x65
#define VK_NUMPAD6 0x66
#define VK_NUMPAD7 0x67
#define VK_NUMPAD8 0x68
#define VK_NUMPAD9 0x69
#define VK_MULTIPLY 0x6A
#define VK_ADD 0x6B
#define VK_SEPARATOR 0x6C
#define VK_SUBTRACT 0x6D
#define VK_DECIMAL 0x6E
#define VK_DIVIDE 0x6F
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F3 0x72
#define VK_F4 0x73
#define VK_F5 0x74
#define VK_F6 0x75
#define VK_F7 0x76
#define VK_F8 0x77
#define VK_F9 0x78
#define VK_F10 0x79
#define VK_F11 0x7A
#define VK_F12 0x7B
#define VK_NUMLOCK 0x90
#define VK_SCROLL 0x91
#define VK_LSHIFT 0xA0
#define VK_RSHIFT 0xA1
#define VK_LCONTROL 0xA2
#define VK_RCONTROL 0xA3
#define VK_LMENU 0xA4
#define VK_RMENU 0xA5
#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF
#define VK_OEM_3 0xC0
#define VK_OEM_4 0xDB
#define VK_OEM_5 0xDC
#define VK_OEM_6 0xDD
#define VK_OEM_7 0xDE
#define VK_OEM_102 0xE2

// MapVirtualKey translations.
#define MAPVK_VK_TO_VSC 0
#define MAPVK_VSC_TO_VK 1
#define MAPVK_VK_TO_CHAR 2
#define MAPVK_VSC_TO_VK_EX 3

// High bit set while the key is down; low bit: pressed since the last call.
SHORT GetAsyncKeyState(int vk);
// High bit set while the key is down; low bit toggled by each press.
SHORT GetKeyState(int vk);
// 256 bytes: bit 7 down, bit 0 toggled, for every virtual key.
BOOL GetKeyboardState(PBYTE state);
UINT MapVirtualKey(UINT code, UINT mapType);

HWND GetForegroundWindow();
BOOL SetForegroundWindow(HWND hwnd);
// The active top-level window of the calling thread.
HWND GetActiveWindow();
HWND SetActiveWindow(HWND hwnd);

// Mouse capture: every mouse message goes to this window until released.
HWND SetCapture(HWND hwnd);
BOOL ReleaseCapture();
HWND GetCapture();

BOOL GetCursorPos(LPPOINT point);
BOOL SetCursorPos(int x, int y);

namespace host {
// Records a key going down or up in both key states at once (from a test).
void SetKeyState(int vk, bool down);
}  // namespace host
