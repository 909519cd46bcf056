/*
 * Keeps the texts of the shortcut editor and its files in one table and adds it to the string
 * resources the first time EnsureShortcutStrings is called. Later calls do nothing, so code can
 * call it right before it loads a text, as LoadShortcuts does.
 */
#include "trelvo/settings/ShortcutStrings.h"

#include <mutex>

#include "host/user/Resources.h"
#include "trelvo/app/ProgramResources.h"

namespace {

// Texts with %s are format strings, so their placeholders must match the arguments passed at the
// place of use.
const host::StringEntry kStrings[] = {
    {IDS_LOADING_SHORTCUTS, "Loading Keyboard Shortcuts..."},
    {IDS_SHORTCUT_FILTER, "Shortcut files (*.ssc)|*.ssc|All Files (*.*)|*.*||"},
    {IDS_SHORTCUT_FILE_TITLE, "Name for Shortcut file..."},
    {IDS_SHORTCUT_IN_USE,
     "This key combination is already used for the menu item:\n'%s'\nDo you want to replace this existing Shortcut?"},
    {IDS_REPLACE_BUTTON, "Replace"},
    {IDS_NO_LINE_MARKED, "There is no item for this shortcut marked!"},
    {IDS_LINE_IS_POPUP, "The marked item is a popup menu and cannot be assigned to a shortcut."},
    {IDS_MENU_FILE_TITLE, "Menu Configuration File"},
    {IDS_MENU_FILTER, "Menu config files (*.men)|*.men|All Files (*.*)|*.*||"},
    {IDS_SHORTCUTS_DAMAGED, "The keyboard shortcuts stored in\n%s\nare damaged and were not loaded."},
    {IDS_MENU_CONFIG_DAMAGED, "The menu configuration stored in\n%s\nis damaged: every menu item is shown."},
    {IDS_FILE_NOT_WRITTEN, "The file\n%s\ncould not be written."},
};

}  // namespace

void EnsureShortcutStrings() {
  static std::once_flag once;
  // A second thread waits here until the registration is complete.
  std::call_once(once, [] {
    EnsureProgramResources();
    host::RegisterStringTable(nullptr, kStrings, sizeof kStrings / sizeof kStrings[0]);
  });
}
