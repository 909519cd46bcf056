// Texts of the shortcut and menu editor, the shortcut files and the menu
// files, by their numbers in the string table.
#pragma once

#include "host/base/Types.h"

enum : UINT {
  IDS_LOADING_SHORTCUTS = 326,
  IDS_SHORTCUT_FILTER = 327,
  IDS_SHORTCUT_FILE_TITLE = 328,
  IDS_SHORTCUT_IN_USE = 329,
  IDS_REPLACE_BUTTON = 330,
  IDS_NO_LINE_MARKED = 331,
  IDS_LINE_IS_POPUP = 332,
  IDS_MENU_FILE_TITLE = 1003,
  IDS_MENU_FILTER = 1004,
  IDS_SHORTCUTS_DAMAGED = 1008,
  IDS_MENU_CONFIG_DAMAGED = 1009,
  IDS_FILE_NOT_WRITTEN = 1010,
  IDS_CANCEL_BUTTON = 21368,
};

// Registers the texts above once.
void EnsureShortcutStrings();
