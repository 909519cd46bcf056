// The menu configuration: the commands the user has hidden from every menu
// of the program (the main menu bar, the document menu and the context
// menus). It belongs to the active workspace and is kept in the toolbar and
// workspace file, in section "MenuConfig" (workspace 0) or "MenuConfig%d".
#pragma once

#include <vector>

#include "host/base/Types.h"

// The hidden commands (empty: nothing is hidden).
const std::vector<DWORD>& GetMenuConfig();
void SetMenuConfig(const std::vector<DWORD>& hidden);

// Removes the hidden commands from a menu, then the pop-ups left empty and
// the separators that are first, last or doubled. Does nothing without a
// configuration or a menu.
void ApplyMenuConfig(HMENU menu);
// The recursive core: true when something was removed from this menu or
// below it.
bool RemoveHiddenItems(HMENU menu);

// Reads the configuration of workspace `id` (0: the active one) from a
// file, dropping the one held; a count of 0 or less leaves none, a damaged
// one none with a message. Non-zero in every case.
int LoadMenuConfig(const char* file, int id);
// Writes the configuration held into the workspace's section of a file;
// 0 when the file could not be written.
int SaveMenuConfig(const char* file, int id);
