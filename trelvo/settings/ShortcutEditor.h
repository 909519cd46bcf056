// The shortcut and menu editor ("Edit Keyboard Shortcuts"): every line of
// the document menu with its shortcuts, keys assigned and deleted, lines
// hidden and shown, shortcut and menu files loaded and saved; and the list
// of every assigned shortcut ("List of assigned Shortcuts").
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/user/Menus.h"

enum : int {
  IDD_EDIT_ACCELERATORS = 241,
  IDD_ACCEL_LIST = 1691,
  IDC_MENU_LINES = 112,
  IDC_LINE_DESCRIPTION = 101,
  IDC_LINE_SHORTCUTS = 448,
  IDC_NEW_SHORTCUT = 449,
  IDC_ASSIGN_SHORTCUT = 3,
  IDC_DEFAULT_SHORTCUTS = 4,
  IDC_LOAD_SHORTCUTS = 95,
  IDC_SAVE_SHORTCUTS = 6,
  IDC_DELETE_SHORTCUT = 7,
  IDC_SHOW_SHORTCUT_LIST = 8,
  IDC_LOAD_MENU_FILE = 9,
  IDC_SAVE_MENU_FILE = 10,
  IDC_DEFAULT_MENU = 11,
  IDC_SHOW_LINES = 12,
  IDC_HIDE_LINES = 13,
  IDC_EDITOR_HELP = 57670,
  IDC_ACCEL_LIST_TEXT = 101,
  IDC_ACCEL_LIST_COPY = 3,
};

// The command "Edit Keyboard Shortcuts and Menu..." (33311), which can
// never be hidden through the editor.
constexpr UINT kEditShortcutsCommand = 33311;

// Command 33311: runs the editor. Shortcut changes are in force and stored
// at once; the menu configuration only on OK (Cancel puts it back).
void EditShortcutsAndMenu();

// One line of the editor: its text (a tab per level) and its value: the
// command, or for a popup the number of lines of its submenu; the level
// in bits 16-17, hidden bit 30, popup bit 31.
constexpr DWORD kLinePopup = 0x80000000u, kLineHidden = 0x40000000u;
struct MenuLine {
  std::string text;
  DWORD value = 0;
};
inline UINT LineCommand(DWORD value) { return value & 0xFFFF; }
inline int LineLevel(DWORD value) { return static_cast<int>((value >> 16) & 3); }

// The lines of a menu: its bar entries and three levels of submenus.
std::vector<MenuLine> MenuLines(HMENU menu);
// Sets the hidden bit of one line and of every other command line with the
// same command; a line of 33311 stays visible.
void SetLineHidden(std::vector<MenuLine>& lines, size_t index, bool hidden);
// A popup line is hidden exactly when no command line of its span is visible.
void UpdatePopupLines(std::vector<MenuLine>& lines);
// Marks the lines of the commands in a configuration hidden, as they stand.
void MarkHiddenLines(std::vector<MenuLine>& lines, const std::vector<DWORD>& hidden);
// The commands of the hidden command lines, in list order.
std::vector<DWORD> HiddenCommands(const std::vector<MenuLine>& lines);

// "File -> Open..." for the first item of the command, three levels below
// the bar; empty when the menu has none.
std::string CommandMenuPath(HMENU bar, UINT command);
// The text of the shortcut listing: the menu's items with their shortcuts.
std::string ShortcutListText(HMENU bar, HACCEL table);

// Reloads the menus from their resources (the menu bar and, with a project
// open, the document menu of every project window), gives them the
// shortcut texts and the menu configuration, and redraws the bar.
void RebuildMenusWithConfig();
