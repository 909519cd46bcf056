#include "kestrom/platform/MenuBar.h"

#include <vector>

#include "host/user/Menus.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

MenuBarLayout gLayout;

struct CommandItem {
  const char* text;  // the item as shown, with its key after a tab
  const char* help;  // the status-bar text while the item is chosen
  MenuCommandRoutine routine;
};

// The items in the order the ids are given out.
const CommandItem kFileItems[] = {
    {"&New", "Creates a new song", CmdNew},
    {"&Open...", "Opens a song", CmdOpen},
    {"&Close", "Closes the song or its front window", CloseFrontDocumentWindow},
    {"&Save", "Saves the song", SaveCommand},
    {"Save &As...", "Saves the song under a new name", SaveAsCommand},
    {"&Revert to Saved", "Reads the song again from its file", RevertCommand},
    {"&Quit", "Ends the program", QuitApplication},
};
const CommandItem kWindowItems[] = {
    {"&Cascade", "Arranges the windows one behind the other", CascadeCommand},
    {"&Tile", "Arranges the windows side by side", TileCommand},
    {"&Next Window", "Activates the next window", NextWindowCommand},
    {"&Zoom", "Enlarges the front window", ZoomCommand},
};

std::vector<MenuCommandRoutine> gRoutines;
std::vector<const char*> gHelp;

UINT AddItem(HMENU menu, const CommandItem& item) {
  UINT id = static_cast<UINT>(kFirstGlobalCommand + gRoutines.size());
  gRoutines.push_back(item.routine);
  gHelp.push_back(item.help);
  AppendMenu(menu, MF_STRING, id, item.text);
  return id;
}

}  // namespace

MenuBarLayout& MenuBar() { return gLayout; }

HMENU BuildMenuBar() {
  gRoutines.clear();
  gHelp.clear();
  gLayout = MenuBarLayout{};
  gLayout.bar = CreateMenu();
  gLayout.fileMenu = CreatePopupMenu();
  gLayout.windowMenu = CreatePopupMenu();
  for (const CommandItem& item : kFileItems) {
    UINT id = AddItem(gLayout.fileMenu, item);
    if (item.routine == RevertCommand) AppendMenu(gLayout.fileMenu, MF_SEPARATOR, 0, nullptr);
    if (item.routine == QuitApplication) gLayout.recentAnchor = id;
  }
  for (const CommandItem& item : kWindowItems) AddItem(gLayout.windowMenu, item);
  AppendMenu(gLayout.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gLayout.fileMenu), "&File");
  AppendMenu(gLayout.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gLayout.windowMenu), "&Window");
  gLayout.firstDocumentMenu = 0;
  gLayout.lastDocumentMenu = 0;
  gLayout.windowMenuPosition = 1;
  return gLayout.bar;
}

MenuCommandRoutine MenuCommandFor(UINT id) {
  if (id < static_cast<UINT>(kFirstGlobalCommand)) return nullptr;
  size_t i = id - static_cast<UINT>(kFirstGlobalCommand);
  return i < gRoutines.size() ? gRoutines[i] : nullptr;
}

const char* MenuItemHelp(UINT id) {
  if (!MenuCommandFor(id)) return nullptr;
  return gHelp[id - static_cast<UINT>(kFirstGlobalCommand)];
}

bool RunMenuCommand(UINT id, int flags, int32_t* result) {
  MenuCommandRoutine r = MenuCommandFor(id);
  if (!r) return false;
  int32_t v = r(flags);
  if (result) *result = v;
  return true;
}

void UpdateMenuItems(HMENU popup) {
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
    UINT id = GetMenuItemID(popup, i);
    if (MenuCommandRoutine r = MenuCommandFor(id))
      EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | (r(kQueryCommand) ? MF_ENABLED : MF_GRAYED));
  }
}
