// The menu bar of the frame, built from the program's menu objects: where
// its File, Transport and Windows menus stand, the recent files before the
// File menu's Quit, and the commands and keys of its items (global menus
// from id 2000, the front window's from 6000).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "host/base/Types.h"

// A command routine: with bit 0x100 in the flag word it only answers
// whether it can run (nonzero), otherwise it runs.
typedef int32_t (*MenuCommandRoutine)(int flags);

constexpr int kFirstGlobalCommand = 2000;
constexpr int kQueryCommand = 0x100;

struct MenuBarLayout {
  HMENU bar = nullptr;
  HMENU fileMenu = nullptr;
  HMENU transportMenu = nullptr;
  HMENU windowMenu = nullptr;
  int firstDocumentMenu = 0;  // positions in the bar
  int lastDocumentMenu = 0;
  int windowMenuPosition = 2;
  UINT recentAnchor = 0;      // the File menu item the recent files stand before
  int recentAdded = 0;        // recent-file items (with their separator) added last time
};
MenuBarLayout& MenuBar();

HMENU BuildMenuBar();
// The routine of a command id of the menu bar (null for none).
MenuCommandRoutine MenuCommandFor(UINT id);
// The status-bar help of an item of the menu bar (null for none).
const char* MenuItemHelp(UINT id);
// Runs a command of the menu bar; false when the id has none.
bool RunMenuCommand(UINT id, int flags, int32_t* result);
// Enables or greys the items of a popup of the menu bar by what their
// routines answer.
void UpdateMenuItems(HMENU popup);

// The key of a menu item: a virtual key, the modifiers (0x04 Shift, 0x08
// Control, 0x10 Alt) and whether it is a key of the numeric keypad.
struct MenuKey {
  int vk = 0;
  int modifiers = 0;
  bool keypad = false;
};
constexpr int kMenuKeyShift = 0x04;
constexpr int kMenuKeyControl = 0x08;
constexpr int kMenuKeyAlt = 0x10;

// Turns a command text of the form "Name|KEY" ("Rewind|^LEFT") into the item
// text as shown ("Rewind\tCtrl+Left") and its key (vk 0 for none). Marker
// bytes before the name (the middle dot, an at-sign group) are dropped.
void MenuTextAndKey(const char* text, char* out, size_t size, MenuKey* key);
// Runs the menu command whose key was pressed; false when no item has it or
// its routine answers that it cannot run.
bool RunMenuKey(int vk, int modifiers, bool keypad);
// Set while the key-command table assigns the keys of the Transport menu's
// commands: their menu keys are then left to the table.
bool& TransportKeysByTable();
// The key marks of the Transport menu's items: each item shows the text
// that `keyText` gives for its command number after a tab ("" shows none).
void SetTransportMenuKeyTexts(const std::function<std::string(int command)>& keyText);
// The command id of the menu item with a key (0 for none).
UINT MenuCommandForKey(int vk, int modifiers, bool keypad);
