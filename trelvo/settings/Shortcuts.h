// The keyboard shortcuts as the menus show them: one entry of an
// accelerator table as text ("Ctrl+Alt+Shft+Key"), a command's shortcuts
// joined by ", ", and a menu whose items are given their commands' current
// shortcuts after the tab.
#pragma once

#include <string>

#include "host/base/Types.h"
#include "host/user/Menus.h"

std::string ShortcutText(const ACCEL& entry);
// The command's shortcuts in table order, separated by ", "; the number.
int GetCommandShortcuts(HACCEL table, UINT command, std::string* text);
// Every item of the menu's submenus, three levels deep: its text up to the
// first tab, then a tab and its shortcuts when it has any. A popup keeps
// its submenu.
void SetMenuShortcutTexts(HMENU menu, HACCEL table);
