// The keyboard shortcuts: the main frame's accelerator table, its texts in
// the menus ("Ctrl+Alt+Shft+Key" after the tab) and its storage in the
// profile's section "Accelerators" or in a shortcut file (".ssc") of the
// same form: "AccelNumbers" and one "Acc%03ld" = "flags key command" in
// hexadecimal per entry. The table is never changed in place: a new one is
// made from a copy and replaces it.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/user/Menus.h"

std::string ShortcutText(const ACCEL& entry);
// The command's shortcuts in table order, separated by ", "; the number.
int GetCommandShortcuts(HACCEL table, UINT command, std::string* text);
// Every item of the menu's submenus, three levels deep: its text up to the
// first tab, then a tab and its shortcuts when it has any. A popup keeps
// its submenu.
void SetMenuShortcutTexts(HMENU menu, HACCEL table);

// The entries of a table, in order (empty for none).
std::vector<ACCEL> ShortcutEntries(HACCEL table);
// The main frame's table (null without a main frame).
HACCEL CurrentShortcutTable();
// Makes a table of the entries, puts it in the main frame in place of the
// old one, which is destroyed, and writes the shortcut texts into the main
// menu bar. False (nothing changed) when no table can be made.
bool InstallShortcuts(const std::vector<ACCEL>& entries);
// The program's default table.
std::vector<ACCEL> DefaultShortcuts();
void InstallDefaultShortcuts();

// Reads a set from the profile (no file) or from a shortcut file and
// installs it; a set read from a file is also written to the profile. A
// count of 0 does nothing; a damaged set is refused with a message and the
// table in force stays. True when a set was installed.
bool LoadShortcuts(const char* file);
// Writes the entries in table order to the file, or to the profile.
bool SaveShortcuts(const std::vector<ACCEL>& entries, const char* file);
