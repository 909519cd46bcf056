// The menu bar of the frame: the File menu (with the recent files before
// its anchor item) and the Window menu (the MDI client's window list and the
// songs), their command ids from 2000 upward, and the table that turns a
// command id into its command routine.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// A command routine: with bit 0x100 in the flag word it only answers
// whether it can run (nonzero), otherwise it runs.
typedef int32_t (*MenuCommandRoutine)(int flags);

constexpr int kFirstGlobalCommand = 2000;
constexpr int kQueryCommand = 0x100;

struct MenuBarLayout {
  HMENU bar = nullptr;
  HMENU fileMenu = nullptr;
  HMENU windowMenu = nullptr;
  int firstDocumentMenu = 0;  // positions in the bar
  int lastDocumentMenu = 0;
  int windowMenuPosition = 1;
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
