/*
 * Builds native menus from trees of MenuObject and keeps one shared record, gBar, that ties
 * command ids back to their objects. BuildObjectMenuBar makes the program's own menus from the
 * list handed to SetGlobalMenuList, so that call comes first; FrontWindowMenus then swaps the
 * front window's menus in and out through InstallWindowMenus. Bar, window, popup and system menus
 * number their items from separate starting ids, and a chosen id leads through a map to
 * RunMenuItem and the item's handler. The same handler answers whether its item is enabled or
 * checked. The last functions draw item lists straight into the current port.
 */
#include "kestrom/platform/ObjectMenus.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/song/UndoClipboard.h"

namespace {

// One menu of the global list as it stands in the bar. InstallWindowMenus needs the first id and
// the counts to put the menu back exactly as it was built.
struct GlobalMenu {
  MenuObject* title = nullptr;
  HMENU menu = nullptr;
  int count = 0;   // items at the first installation
  UINT firstId = 0, lastId = 0;
  int merged = 0;  // items of the front window's menu merged in (with their separator)
};

// Positions here count global menus only. With window menus inserted, the Windows menu really
// stands at windowsMenu + locals in the bar. The id maps hold plain pointers into the menu lists,
// so a list must outlive its entries.
struct BarState {
  MenuObject* global = nullptr;
  HMENU bar = nullptr;
  std::vector<GlobalMenu> menus;
  int windowsMenu = -1;  // position of the Windows menu among the global ones
  int editMenu = -1;
  int locals = 0;        // window menus inserted before the Windows menu
  std::vector<std::pair<MenuObject*, HMENU>> localTitles;
  HMENU windowMenu = nullptr;  // the menu holding the next-window item
  bool editReplaced = false;
  std::map<UINT, MenuObject*> globalIds, windowIds, popupIds;
  std::map<HWND, std::map<UINT, MenuObject*>> systemIds;  // per window
  HMENU popup = nullptr;
  HWND window = nullptr;        // whose menus are merged
  int builds = 0;
};
BarState gBar;

// The keys of key commands 751 to 776 as their items show them.
constexpr int kFirstLinkedCommand = 751, kLastLinkedCommand = 776;
// One slot for each of the 26 numbers. Linked items point into this array, so it has to be static.
MenuKeyCommand gLinkedKeys[kLastLinkedCommand - kFirstLinkedCommand + 1];

// During the first build an item whose handler and number are those of a
// key command 751..776 shows that command's assigned key.
void LinkKeyCommand(MenuObject* item) {
  // BuildObjectMenuBar raises the build counter to 12 when it ends, which shuts this test for
  // later builds. An item that already has a key keeps it.
  if (gBar.builds >= 10 || !item->handler || item->key) return;
  for (int n = kFirstLinkedCommand; n <= kLastLinkedCommand; ++n) {
    const KeyCommand* k = FindKeyCommand(n);
    if (!k || reinterpret_cast<MenuItemHandler>(k->handler) != item->handler || (k->flags & 0x7F) != item->number)
      continue;
    const uint8_t* a = KeyAssignment(n);
    // The first command that matches decides: if it has no key assigned, the item stays without
    // one and later numbers are not tried.
    if (!a || !a[KeyByte::Key]) return;
    MenuKeyCommand& key = gLinkedKeys[n - kFirstLinkedCommand];
    key.key = a[KeyByte::Key];
    key.modifiers = a[KeyByte::Modifiers] & (kModShift | kModControl | kModAlt);
    item->key = &key;
    return;
  }
}

// An open-window item goes into the class-count table under its class.
void RecordWindowItem(const MenuObject* item, UINT id) {
  if (!OpenWindowMenuHandler || item->handler != OpenWindowMenuHandler) return;
  // The low seven bits carry the class and, from 100 on, a mark for a single window: 5 gives class
  // 5, while 105 gives class 5 with singleWindow set.
  const int classNumber = item->number & 0x7F;
  ClassCountEntry* entry = ClassCount(classNumber % 100);
  if (!entry) return;
  entry->command = static_cast<int16_t>(id);
  entry->title = item->text.c_str();
  entry->singleWindow = classNumber >= 100 ? 1 : 0;
}

// A text counts as a separator when nothing, or only "-", is left after an optional leading check
// byte. The byte has to be allowed for because SetItemCheck may have put one in front of a
// separator's text.
bool IsSeparatorText(const std::string& t) {
  const size_t start = (!t.empty() && (static_cast<unsigned char>(t[0]) == kCheckBlank ||
                                       static_cast<unsigned char>(t[0]) == kCheckOff ||
                                       static_cast<unsigned char>(t[0]) == kCheckOn))
                           ? 1
                           : 0;
  return t.size() <= start || t.compare(start, std::string::npos, "-") == 0 || t == "-";
}

bool Checked(const MenuObject* item) {
  return !item->text.empty() && static_cast<unsigned char>(item->text[0]) == kCheckOn;
}

// The handler's answers into the item's grey flag and check slot.
void RefreshItem(MenuObject* item) {
  if (!item->handler) return;
  // The handler doubles as the state query: for number 7 it is called with 0x107 to ask whether it
  // is enabled and with 0x207 to ask whether it is checked. Only items flagged for a question are
  // asked it.
  if (item->flags & kAskEnabled) item->greyed = item->handler(0x100 + item->number) == 0;
  if (item->flags & kAskChecked) SetItemCheck(item, item->handler(0x200 + item->number) != 0);
}

UINT ItemFlags(const MenuObject* item) {
  return MF_STRING | (item->greyed ? MF_GRAYED : MF_ENABLED) | (Checked(item) ? MF_CHECKED : MF_UNCHECKED);
}

bool IsSubmenu(const MenuObject* o) { return o->type == kMenuTitleObject; }

// Appends a title's items (and submenus) to a menu, numbering them from
// *nextId into `ids`.
void AppendItems(HMENU menu, MenuObject* title, UINT* nextId, std::map<UINT, MenuObject*>& ids) {
  // A null pointer or an object of type 0 ends the list, so entries after it are not reached.
  for (MenuObject* o : title->list) {
    if (!o || o->type == 0) break;
    if (IsSubmenu(o)) {
      HMENU sub = CreatePopupMenu();
      AppendItems(sub, o, nextId, ids);
      AppendMenu(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), MenuItemText(o).c_str());
      continue;
    }
    if (o->type != kMenuItemObject) continue;
    // A separator uses up an id too, though it gets no map entry; a submenu's own entry uses none,
    // but its items continue the count. Starting at 100, an item, a separator and an item get 100,
    // 101 and 102. The same list therefore yields the same ids when it is appended again, which
    // restoring the Edit menu relies on.
    const UINT id = (*nextId)++;
    // The state is asked before the entry is appended, because ItemFlags reads the grey flag and
    // check byte that this sets.
    RefreshItem(o);
    if (IsSeparatorText(o->text)) {
      AppendMenu(menu, MF_SEPARATOR, id, nullptr);
      continue;
    }
    ids[id] = o;
    LinkKeyCommand(o);
    RecordWindowItem(o, id);
    AppendMenu(menu, ItemFlags(o), id, MenuItemText(o).c_str());
  }
}

bool SameTitle(const std::string& a, const std::string& b) { return a == b; }

// Whether a title's items (or its submenus') hold the next-window command.
bool HoldsNextWindowItem(const MenuObject* title) {
  for (const MenuObject* o : title->list) {
    if (!o || o->type == 0) break;
    if (IsSubmenu(o) ? HoldsNextWindowItem(o) : (o->type == kMenuItemObject && o->handler == NextWindowCommand))
      return true;
  }
  return false;
}

// The bar's items whose command id has this item.
std::vector<UINT> IdsOfItem(const MenuObject* item) {
  // A null item matches everything, which lets RefreshMenuItemText renew the whole bar in one
  // call. One object can also turn up under several ids.
  std::vector<UINT> ids;
  for (const auto* map : {&gBar.globalIds, &gBar.windowIds})
    for (const auto& [id, o] : *map)
      if (!item || o == item) ids.push_back(id);
  return ids;
}

// Removes the items of a menu from position `keep` on.
void TrimMenu(HMENU menu, int keep) {
  // Going from the end keeps the positions of the entries still to be deleted unchanged.
  for (int n = GetMenuItemCount(menu); n > keep; --n) {
    HMENU sub = GetSubMenu(menu, n - 1);
    DeleteMenu(menu, static_cast<UINT>(n - 1), MF_BYPOSITION);
    (void)sub;  // DeleteMenu destroys a submenu with its item
  }
}

void ForgetIds(std::map<UINT, MenuObject*>& ids) { ids.clear(); }

// Changes the objects only; a native menu shows the result when UpdateMenuForOpen next runs on it
// or when it is built again. Nested titles are walked with the same filter.
void MarkWalk(MenuObject* list, MenuItemHandler handler, int number, int operation) {
  if (!list) return;
  for (MenuObject* o : list->list) {
    if (!o) break;
    if (o->type == kMenuTitleObject || o->type == kMenuBarObject) {
      MarkWalk(o, handler, number, operation);
      continue;
    }
    if (o->type == 0) break;
    if (o->type != kMenuItemObject) continue;
    // Both filters have a wildcard: a null handler accepts every handler, and number 0x8000
    // accepts every number.
    if (handler && o->handler != handler) continue;
    if (number != 0x8000 && o->number != number) continue;
    switch (operation) {
      case 0: SetItemCheck(o, false); break;
      case 1: SetItemCheck(o, true); break;
      case 2: o->greyed = true; break;
      case 3: o->greyed = false; break;
      default: break;
    }
  }
}

// Composed names live in one static buffer that the next call overwrites, so the result must be
// copied at once, as KeyComboText does.
const char* KeyName(int key) {
  static char text[16];
  // The virtual key codes of digits and letters equal their ASCII codes, so the code itself is the
  // name.
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) {
    text[0] = static_cast<char>(key);
    text[1] = '\0';
    return text;
  }
  if (key >= VK_F1 && key <= VK_F1 + 23) {
    std::snprintf(text, sizeof text, "F%d", key - VK_F1 + 1);
    return text;
  }
  switch (key) {
    case VK_LEFT: return "Left";
    case VK_RIGHT: return "Right";
    case VK_UP: return "Up";
    case VK_DOWN: return "Down";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "Page Up";
    case VK_NEXT: return "Page Down";
    case VK_INSERT: return "Ins";
    case VK_DELETE: return "Del";
    case VK_BACK: return "Backspace";
    case VK_RETURN: return "Enter";
    case VK_ESCAPE: return "Esc";
    case VK_SPACE: return "Space";
    case VK_TAB: return "Tab";
    default: break;
  }
  if (key >= VK_NUMPAD0 && key <= VK_NUMPAD9) {
    std::snprintf(text, sizeof text, "Num-%d", key - VK_NUMPAD0);
    return text;
  }
  switch (key) {
    case VK_MULTIPLY: return "Num-*";
    case VK_ADD: return "Num-+";
    case VK_SUBTRACT: return "Num--";
    case VK_DIVIDE: return "Num-/";
    case VK_DECIMAL: return "Num-,";
    case VK_OEM_COMMA: return ",";
    case VK_OEM_PERIOD: return ".";
    case VK_OEM_MINUS: return "-";
    case VK_OEM_PLUS: return "+";
    case VK_HELP: return "Help";
    default: break;
  }
  std::snprintf(text, sizeof text, "#%d", key);
  return text;
}

}  // namespace

// ---- Texts --------------------------------------------------------------------------

std::string KeyComboText(const MenuKeyCommand& key) {
  // The order Ctrl, Alt, Shift is fixed whatever the bits: modifiers 0x0C with VK_F5 give
  // "Ctrl+Shift+F5".
  std::string out;
  if (key.modifiers & 8) out += "Ctrl+";
  if (key.modifiers & 0x10) out += "Alt+";
  if (key.modifiers & 4) out += "Shift+";
  return out + KeyName(key.key);
}

// Turns the stored text into what a native menu shows, with the check byte and any written key
// text left out. A check byte followed by "Save (&S)" becomes "Save": the byte is skipped, the
// bracket group is dropped and the space left at the end is trimmed. Null or empty input gives
// "-", so callers always get a non-empty string.
std::string MenuItemText(const MenuObject* item) {
  if (!item || item->text.empty()) return "-";
  const std::string& t = item->text;
  size_t i = 0;
  const unsigned char first = static_cast<unsigned char>(t[0]);
  if (first == kCheckBlank || first == kCheckOff || first == kCheckOn) i = 1;
  std::string out;
  for (; i < t.size() && t[i] != '\t' && t[i] != '|'; ++i) {
    if (t[i] == '(' && i + 3 < t.size() && t[i + 1] == '&' && t[i + 3] == ')') {
      i += 3;  // a bracketed mnemonic goes whole
      continue;
    }
    // The two characters "^0" stand for the product title.
    if (t[i] == '^' && i + 1 < t.size() && t[i + 1] == '0') {
      out += kProductTitle;
      ++i;
      continue;
    }
    out += t[i];
  }
  // The key shown comes from the item's key record, not from the text, where reading stopped at
  // the first tab or bar character. The tab makes the native menu set the key in its own column.
  if (item->type == kMenuItemObject && item->key && item->key->key) out += "\t" + KeyComboText(*item->key);
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out.empty() ? "-" : out;
}

// ---- The bar --------------------------------------------------------------------------

MenuObject* (*WindowMenuListHook)(HWND window) = nullptr;
MenuItemHandler OpenWindowMenuHandler = nullptr;
int& MenuBuildCounter() { return gBar.builds; }
HWND MenuWindow() { return gBar.window; }

// Only stores the pointer. The menus appear with the next BuildObjectMenuBar, and the list must
// stay alive as long as the bar refers to it.
void SetGlobalMenuList(MenuObject* bar) { gBar.global = bar; }
HMENU ObjectMenuBar() { return gBar.bar; }
int MenuBarCount() { return static_cast<int>(gBar.menus.size()); }
int MdiMenuOffset() { return 0; }

// Starts over from empty state, so positions, ids and merge marks from an earlier bar do not carry
// over. Without a global list it returns an empty bar and leaves the build counter alone.
HMENU BuildObjectMenuBar() {
  gBar.bar = CreateMenu();
  gBar.menus.clear();
  gBar.windowsMenu = gBar.editMenu = -1;
  gBar.windowMenu = nullptr;
  gBar.locals = 0;
  gBar.localTitles.clear();
  gBar.editReplaced = false;
  ForgetIds(gBar.globalIds);
  ForgetIds(gBar.windowIds);
  if (!gBar.global) return gBar.bar;
  UINT id = kGlobalMenuIds;
  for (MenuObject* title : gBar.global->list) {
    if (!title || title->type != kMenuTitleObject) continue;
    HMENU menu = CreatePopupMenu();
    const UINT first = id;
    AppendItems(menu, title, &id, gBar.globalIds);
    AppendMenu(gBar.bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(menu), MenuItemText(title).c_str());
    const int position = static_cast<int>(gBar.menus.size());
    // The Windows menu is the one that holds the next-window item.
    if (gBar.windowsMenu < 0 && HoldsNextWindowItem(title)) {
      gBar.windowsMenu = position;
      gBar.windowMenu = menu;
    }
    // The comparison is with the raw text, spaces and ampersand included; a title spelled
    // otherwise leaves editMenu at -1, and its menu is then merged into rather than replaced.
    if (title->text == " &Edit ") gBar.editMenu = position;
    // The item count is taken before anything is merged in. A menu without items gets a last id
    // one below its first, so loops over its ids do nothing.
    gBar.menus.push_back(GlobalMenu{title, menu, GetMenuItemCount(menu), first, id - 1});
  }
  if (gBar.builds < 12) gBar.builds = 12;
  // Forgetting the window makes the next FrontWindowMenus call for it merge its menus again
  // instead of returning early.
  gBar.window = nullptr;
  return gBar.bar;
}

// Works in two halves: first the bar is brought back to its global state, then the new window's
// menus go in. A null list does only the first half. The caller records which window the menus
// belong to.
void InstallWindowMenus(HWND frame, MenuObject* windowMenus) {
  if (!gBar.bar) return;
  // The menus of the window before go.
  const int windowsAt = gBar.windowsMenu >= 0 ? gBar.windowsMenu : static_cast<int>(gBar.menus.size());
  // Each deletion moves the next window menu to the same position, so the position stays fixed
  // while the count runs down.
  for (; gBar.locals > 0; --gBar.locals) DeleteMenu(gBar.bar, static_cast<UINT>(windowsAt), MF_BYPOSITION);
  gBar.localTitles.clear();
  for (size_t i = 0; i < gBar.menus.size(); ++i) {
    GlobalMenu& g = gBar.menus[i];
    if (static_cast<int>(i) == gBar.editMenu && gBar.editReplaced) {
      // The global Edit items come back under their ids.
      TrimMenu(g.menu, 0);
      // Numbering restarts at the menu's first id, so the items return under the ids they had and
      // their entries in the global map are filled again.
      UINT id = g.firstId;
      AppendItems(g.menu, g.title, &id, gBar.globalIds);
      gBar.editReplaced = false;
    } else if (g.merged > 0) {
      // Exactly the merged items go: they start with the separator before
      // the first window-menu item (other items may have been added since).
      int first = -1;
      for (int p = 0, n = GetMenuItemCount(g.menu); p < n && first < 0; ++p) {
        // A submenu entry reports -1 as its id, which lies above the range and is passed over.
        const UINT id = GetMenuItemID(g.menu, p);
        if (id >= kWindowMenuIds && id < kPopupMenuIds) first = p;
      }
      if (first > 0) {
        // The separator stands one place before the first window item. With it at position 10 and
        // three items after it, merged is 4 and position 10 is deleted four times.
        for (int k = 0; k < g.merged; ++k) DeleteMenu(g.menu, static_cast<UINT>(first - 1), MF_BYPOSITION);
      } else {
        // With no window id found at the top level, as when only submenus were merged, the menu is
        // cut back to its count at the build.
        TrimMenu(g.menu, g.count);
      }
    }
    g.merged = 0;
  }
  // Cleared only after the old entries have left the bar and before new ones are numbered, since
  // every window's items start again at the same id.
  ForgetIds(gBar.windowIds);
  if (windowMenus) {
    UINT id = kWindowMenuIds;
    for (MenuObject* title : windowMenus->list) {
      if (!title || title->type != kMenuTitleObject) continue;
      int match = -1;
      // Only menus before the Windows menu can take a window's items. Titles must agree character
      // for character, and with equal titles the last one wins.
      for (int i = 0; i < windowsAt && i < static_cast<int>(gBar.menus.size()); ++i)
        if (SameTitle(gBar.menus[i].title->text, title->text)) match = i;
      if (match >= 0) {
        HMENU menu = gBar.menus[static_cast<size_t>(match)].menu;
        if (match == gBar.editMenu) {
          // The window's Edit items stand in the place of the global ones.
          TrimMenu(menu, 0);
          const GlobalMenu& g = gBar.menus[static_cast<size_t>(match)];
          // While the window's Edit items stand in, the global ones must not be found by id or by
          // text, so their entries leave the map.
          for (UINT gid = g.firstId; gid <= g.lastId; ++gid) gBar.globalIds.erase(gid);
          gBar.editReplaced = true;
        } else {
          AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        }
        const int before = GetMenuItemCount(menu);
        AppendItems(menu, title, &id, gBar.windowIds);
        // The extra 1 is the separator, added before the count was taken: with 12 items, the
        // separator makes 13, three more make 16, and merged grows by 16 - 13 + 1 = 4. It adds up
        // because two titles of the list may match the same menu. A replaced Edit menu is tracked
        // by editReplaced instead.
        if (match != gBar.editMenu)
          gBar.menus[static_cast<size_t>(match)].merged += GetMenuItemCount(menu) - before + 1;
      } else {
        HMENU menu = CreatePopupMenu();
        AppendItems(menu, title, &id, gBar.windowIds);
        // Window menus keep their list order in front of the Windows menu: if that stands at 5,
        // the first goes to 5, the second to 6, and the Windows menu ends at 7.
        InsertMenu(gBar.bar, static_cast<UINT>(windowsAt + gBar.locals), MF_BYPOSITION | MF_POPUP | MF_STRING,
                   reinterpret_cast<UINT_PTR>(menu), MenuItemText(title).c_str());
        gBar.localTitles.emplace_back(title, menu);
        ++gBar.locals;
      }
    }
  }
  // The system does not repaint a menu bar by itself when its entries change.
  if (frame) DrawMenuBar(frame);
}

// While this is set, FrontWindowMenus leaves the bar untouched and queues RebuildMenusJob instead.
bool& MenuWorkDeferred() {
  static bool deferred = false;
  return deferred;
}

void RebuildMenusJob(intptr_t frame, intptr_t, intptr_t) {
  if (MenuWorkDeferred()) {
    PostJob(RebuildMenusJob, frame, 0, 0);  // still waiting
    return;
  }
  // The front window is looked up now rather than remembered from the request, as another may have
  // come forward in the meantime.
  WindowRec* front = FrontProgramWindow(false);
  FrontWindowMenus(reinterpret_cast<HWND>(frame), front ? front->window : nullptr);
}

void FrontWindowMenus(HWND frame, HWND window) {
  if (!gBar.bar) return;
  if (MenuWorkDeferred()) {
    // One waiting job for the frame is enough, because it fetches the front window itself when it
    // runs.
    if (!HasPendingJob(RebuildMenusJob, reinterpret_cast<intptr_t>(frame)))
      PostJob(RebuildMenusJob, reinterpret_cast<intptr_t>(frame), 0, 0);
    return;
  }
  // A window whose menus are already in is skipped, so a changed list for the same window does not
  // show through this call alone.
  if (window == gBar.window) return;
  MenuObject* menus = window && WindowMenuListHook ? WindowMenuListHook(window) : nullptr;
  bool merged = gBar.locals > 0 || gBar.editReplaced;
  for (const GlobalMenu& g : gBar.menus) merged = merged || g.merged > 0;
  // Nothing in and nothing to bring: the bar stays as it is.
  if (menus || merged) InstallWindowMenus(frame, menus);
  // Recorded even when nothing was installed, so the same window is not examined again.
  gBar.window = window;
}

void BuildSystemMenu(HWND window, MenuObject* windowMenus) {
  if (!window || !windowMenus) return;
  // Windows gone since leave their ids behind; a window's menus go in once.
  for (auto it = gBar.systemIds.begin(); it != gBar.systemIds.end();)
    it = IsWindow(it->first) ? std::next(it) : gBar.systemIds.erase(it);
  if (gBar.systemIds.count(window)) return;
  HMENU system = GetSystemMenu(window, FALSE);
  if (!system) return;
  // Its own id range: the bar's window-menu ids belong to the front window.
  UINT id = kSystemMenuIds;
  // Creating the entry also marks the window as done. Each window numbers from the same first id,
  // so an id means something only together with its window, as RunSystemMenuCommand looks it up.
  std::map<UINT, MenuObject*>& ids = gBar.systemIds[window];
  // The separator goes in at the top first; the menus are then inserted at 0, 1 and so on, which
  // pushes it down between them and the standard entries.
  InsertMenu(system, 0, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  int at = 0;
  for (MenuObject* title : windowMenus->list) {
    if (!title || title->type != kMenuTitleObject) continue;
    HMENU menu = CreatePopupMenu();
    AppendItems(menu, title, &id, ids);
    InsertMenu(system, static_cast<UINT>(at++), MF_BYPOSITION | MF_POPUP | MF_STRING,
               reinterpret_cast<UINT_PTR>(menu), MenuItemText(title).c_str());
  }
}

// ---- Popups --------------------------------------------------------------------------

void TrackObjectMenu(MenuObject* list, HWND owner, int x, int y) {
  // The last popup is destroyed here and not when it closes, so LastPopupMenu and the id map stay
  // usable after tracking. The owner receives the chosen command as a message, which may arrive
  // only after this function has returned.
  if (gBar.popup) DestroyMenu(gBar.popup);
  gBar.popup = CreatePopupMenu();
  ForgetIds(gBar.popupIds);
  UINT id = kPopupMenuIds;
  // A bar object has the items of all its titles run together into one flat popup; another list
  // gives its own items.
  if (list && list->type == kMenuBarObject) {
    for (MenuObject* title : list->list)
      if (title && title->type == kMenuTitleObject) AppendItems(gBar.popup, title, &id, gBar.popupIds);
  } else if (list) {
    AppendItems(gBar.popup, list, &id, gBar.popupIds);
  }
  TrackPopupMenu(gBar.popup, TPM_LEFTBUTTON, x, y, 0, owner, nullptr);
}

HMENU LastPopupMenu() { return gBar.popup; }

MenuFrameworkHooks& MenuHooks() {
  static MenuFrameworkHooks hooks;
  return hooks;
}

// Each hook is optional and tested before use. The sample editor's undo texts are renewed only
// while its view is the current one.
void UpdateMenuHooks(MenuObject* list) {
  const MenuFrameworkHooks& h = MenuHooks();
  if (h.scoreMenus) h.scoreMenus(list);
  if (h.currentViewId && h.sampleEditorUndoTexts && h.currentViewId() == kSampleEditorView) h.sampleEditorUndoTexts();
}

void RedrawMenuButton(MenuObject* opener) {
  if (!opener) return;
  const MenuFrameworkHooks& h = MenuHooks();
  if (opener->type != kMenuBarObject) {
    if (h.redrawPressed) h.redrawPressed(opener);
    return;
  }
  // The pressed state is cleared before the redraw, so the bar is painted released.
  opener->pressed = false;
  if (h.redrawBar) h.redrawBar(opener, kMenuBarRegions);
}

// The hooks run first because the popup reads its texts while it is being filled. Tracking returns
// only once the menu has closed, and then the button is redrawn and the end reported.
void PopupParamMenu(MenuObject* list, HWND owner, int x, int y) {
  UpdateMenuHooks(list);
  TrackObjectMenu(list, owner, x, y);
  RedrawMenuButton(list);
  if (MenuHooks().menuEnded) MenuHooks().menuEnded();
}

// ---- Commands and states ------------------------------------------------------------

MenuObject* FindMenuItemById(UINT id) {
  for (const auto* ids : {&gBar.popupIds, &gBar.windowIds, &gBar.globalIds}) {
    auto it = ids->find(id);
    if (it != ids->end()) return it->second;
  }
  return nullptr;
}

// Compares with the complete shown text, including ampersands and, for an item with a key, the tab
// and key name. Window items come before global ones, and among equals the lowest id wins.
MenuObject* FindMenuItemByText(const char* text) {
  if (!text) return nullptr;
  for (const auto* ids : {&gBar.windowIds, &gBar.globalIds})
    for (const auto& e : *ids)
      if (MenuItemText(e.second) == text) return e.second;
  return nullptr;
}

std::vector<std::pair<UINT, MenuObject*>> BarMenuItems() {
  std::vector<std::pair<UINT, MenuObject*>> items(gBar.windowIds.begin(), gBar.windowIds.end());
  items.insert(items.end(), gBar.globalIds.begin(), gBar.globalIds.end());
  return items;
}

void RunMenuItem(MenuObject* item) {
  if (!item || !item->handler) return;
  // The label is set before the handler runs, as the handler may change the item's text. The
  // string passed exists only for the duration of this call.
  SetUndoLabel(MenuItemText(item).c_str());
  item->handler(item->number);
}

// The ranges are tested from the highest start down, so the order of the tests matters. A system
// menu id is refused because it cannot be resolved without its window.
bool RunMenuCommand(UINT id) {
  if (id >= kSystemMenuIds) return false;  // a window's system menu
  if (id >= kPopupMenuIds) return RunPopupCommand(id);
  auto& ids = id >= kWindowMenuIds ? gBar.windowIds : gBar.globalIds;
  auto it = ids.find(id);
  if (it == ids.end()) return false;
  RunMenuItem(it->second);
  return true;
}

bool RunSystemMenuCommand(HWND window, UINT id) {
  auto w = gBar.systemIds.find(window);
  if (w == gBar.systemIds.end()) return false;
  auto it = w->second.find(id);
  if (it == w->second.end()) return false;
  RunMenuItem(it->second);
  return true;
}

bool RunPopupCommand(UINT id) {
  auto it = gBar.popupIds.find(id);
  if (it == gBar.popupIds.end()) return false;
  RunMenuItem(it->second);
  return true;
}

void UpdateMenuForOpen(HMENU menu) {
  if (!menu) return;
  // A window's own menu: its hooks first.
  for (const auto& [title, local] : gBar.localTitles)
    if (local == menu) UpdateMenuHooks(title);
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    // Submenu entries give -1 and plain separators 0; neither leads to an item, so they are passed
    // over.
    const UINT id = GetMenuItemID(menu, i);
    MenuObject* item = FindMenuItemById(id);
    if (!item) continue;
    RefreshItem(item);
    EnableMenuItem(menu, id, MF_BYCOMMAND | (item->greyed ? MF_GRAYED : MF_ENABLED));
    CheckMenuItem(menu, id, MF_BYCOMMAND | (Checked(item) ? MF_CHECKED : MF_UNCHECKED));
  }
}

// The check state is a byte at the front of the text. An existing one is overwritten and a missing
// one inserted, so the text grows by one byte at most, however often this is called.
void SetItemCheck(MenuObject* item, bool on) {
  if (!item) return;
  const unsigned char slot = on ? kCheckOn : kCheckOff;
  if (item->text.empty()) {
    item->text.assign(1, static_cast<char>(slot));
    return;
  }
  const unsigned char first = static_cast<unsigned char>(item->text[0]);
  if (first == kCheckBlank || first == kCheckOff || first == kCheckOn)
    item->text[0] = static_cast<char>(slot);
  else
    item->text.insert(item->text.begin(), static_cast<char>(slot));
}

void SetItemEnabled(MenuObject* item, bool on) {
  if (item) item->greyed = !on;
}

void MarkMenuItems(MenuObject* list, MenuItemHandler handler, int number, int operation) {
  MarkWalk(list, handler, number, operation);
}

void MarkMenuItem(MenuObject* list, MenuItemHandler handler, int number, int mode) {
  // Mode 2 works like radio buttons: every item of the handler is cleared, then the one with the
  // number is checked. In other modes only matching items change, checked for a nonzero mode and
  // cleared for 0.
  if (mode == 2) {
    MarkWalk(list, handler, 0x8000, 0);
    MarkWalk(list, handler, number, 1);
    return;
  }
  MarkWalk(list, handler, number, mode ? 1 : 0);
}

HMENU WindowMenuHandle() { return gBar.windowMenu; }

// Knows the top-level menus of the bar only; a nested submenu gives null.
MenuObject* FindMenuTitleByMenu(HMENU submenu) {
  if (!submenu) return nullptr;
  for (const GlobalMenu& g : gBar.menus)
    if (g.menu == submenu) return g.title;
  for (const auto& [title, menu] : gBar.localTitles)
    if (menu == submenu) return title;
  return nullptr;
}

// The shown text of a command id's entry, keeping its state.
static void ShowItemText(UINT id, const char* text) {
  if (!gBar.bar) return;
  // ModifyMenu replaces the flags along with the text, so the grey and check bits are read first
  // and handed back. A state of -1 means the id is not in the bar.
  const UINT state = GetMenuState(gBar.bar, id, MF_BYCOMMAND);
  if (state == static_cast<UINT>(-1)) return;
  ModifyMenu(gBar.bar, id, MF_BYCOMMAND | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id, text);
}

// The position counts within the Edit menu. Only the native entry changes, so the object's own
// text returns when the menu is filled again.
void SetMenuItemText(const char* text, int position) {
  if (!gBar.bar || gBar.editMenu < 0 || !text) return;
  HMENU edit = gBar.menus[static_cast<size_t>(gBar.editMenu)].menu;
  const UINT id = GetMenuItemID(edit, position);
  if (id == static_cast<UINT>(-1) || id == 0) return;
  const UINT state = GetMenuState(edit, static_cast<UINT>(position), MF_BYPOSITION);
  ModifyMenu(edit, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id,
             text);
}

void SetMenuItemTextById(UINT id, const char* text) {
  if (text) ShowItemText(id, text);
}

void RefreshMenuItemText(MenuObject* item) {
  for (UINT id : IdsOfItem(item)) {
    MenuObject* o = FindMenuItemById(id);
    if (o) ShowItemText(id, MenuItemText(o).c_str());
  }
}

void SetMenuNumberTitle(HWND frame, bool screenSetFlag, int screenSet) {
  if (!gBar.bar || gBar.windowsMenu < 0) return;
  GlobalMenu& w = gBar.menus[static_cast<size_t>(gBar.windowsMenu)];
  std::string text = w.title->text;
  // Only a title that keeps room for the number ("  XXX") shows it.
  if (text.size() < 3 || text.compare(text.size() - 3, 3, "XXX") != 0) return;
  // The marks are replaced in a copy, so the title object keeps them for the next call. For
  // "&Windows  XXX" with the flag set and screen set 4, the first X becomes "#", the second "4"
  // and the third is dropped, giving "&Windows  #4". Numbers above 9 show as 9.
  text[text.size() - 3] = screenSetFlag ? '#' : ' ';
  text[text.size() - 2] = static_cast<char>('0' + std::clamp(screenSet, 0, 9));
  text.pop_back();
  const UINT position = static_cast<UINT>(gBar.windowsMenu + gBar.locals);
  ModifyMenu(gBar.bar, position, MF_BYPOSITION | MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(w.menu), text.c_str());
  if (frame) DrawMenuBar(frame);
}

void DrawPopupArrow(int x, int y, int width, int height, bool down) {
  HDC dc = Port().dc;
  if (!dc) return;
  // The size follows the smaller side, with half at least 1. For width 14 and height 10, s is 10
  // and half is 4, so the downward arrow has corners at (x+2, y+3) and (x+10, y+3) and its tip at
  // (x+6, y+7).
  const int s = std::min(width - 2, height);
  const int half = s <= 3 ? 1 : s / 2 - 1;
  const int cx = x + (width - 2) / 2, cy = y + height / 2;
  POINT p[3];
  if (down) {
    p[0] = POINT{cx - half, cy - half / 2};
    p[1] = POINT{cx + half, cy - half / 2};
    p[2] = POINT{cx, cy - half / 2 + half};
  } else {
    p[0] = POINT{cx - half / 2, cy - half};
    p[1] = POINT{cx - half / 2, cy + half};
    p[2] = POINT{cx - half / 2 + half, cy};
  }
  Polygon(dc, p, 3);
}

namespace {

// The text an entry shows inside a window: without its key.
std::string ShownText(const MenuObject* o) {
  std::string t = MenuItemText(o);
  if (size_t tab = t.find('\t'); tab != std::string::npos) t.resize(tab);
  std::string out;
  // A single ampersand marks a mnemonic and is dropped, while a doubled one leaves one behind:
  // "&Save" gives "Save" and "R&&D" gives "R&D".
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] != '&' || (i + 1 < t.size() && t[i + 1] == '&')) out += t[i];
  return out;
}

int TextWidth(HDC dc, const std::string& text) {
  SIZE size{0, 0};
  if (dc && !text.empty()) GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &size);
  return size.cx;
}

void DrawEntryText(HDC dc, const MenuObject* o, const RECT& box) {
  const std::string text = ShownText(o);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  const COLORREF oldColour = SetTextColor(dc, o->greyed ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 0));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  const int h = tm.tmHeight;
  // The margin of 6 on the left is half of the 12 that the layout adds to each text width.
  TextOut(dc, box.left + 6, box.top + (box.bottom - box.top - h) / 2, text.c_str(), static_cast<int>(text.size()));
  SetTextColor(dc, oldColour);
  SetBkMode(dc, oldMode);
}

void FrameBox(HDC dc, const RECT& r) {
  HBRUSH frame = CreateSolidBrush(RGB(0, 0, 0));
  FrameRect(dc, &r, frame);
  DeleteObject(frame);
}

}  // namespace

// Lays out the whole column first and paints afterwards, because separators need the final width.
// With `draw` false it only measures. The boxes follow the list entry by entry, separators
// included, so an index into them is an index into the list.
SIZE DrawItemColumn(const MenuObject* list, int x, int y, bool draw, std::vector<RECT>* boxes) {
  SIZE size{0, 0};
  if (boxes) boxes->clear();
  if (!list) return size;
  HDC dc = Port().dc;
  const int cell = std::max(Port().cellHeight, 13);
  std::vector<std::pair<const MenuObject*, RECT>> laid;
  int top = y, rowRight = x;
  for (const MenuObject* o : list->list) {
    if (!o || o->type == 0) break;
    RECT box{};
    if (IsSeparatorText(o->text)) {
      box = RECT{x, top, x, top + 5};
      top += 5;
      rowRight = x;
    } else if ((o->flags & kContinueRow) && !laid.empty() && !IsSeparatorText(laid.back().first->text)) {
      // An entry that continues a row takes the height of the one before it and starts at its
      // right edge; the column does not grow downwards. After a separator, or as the first entry,
      // it starts a row of its own.
      const RECT& before = laid.back().second;
      box = RECT{before.right, before.top, before.right + TextWidth(dc, ShownText(o)) + 12, before.bottom};
    } else {
      box = RECT{x, top, x + TextWidth(dc, ShownText(o)) + 12, top + cell};
      top += cell;
    }
    rowRight = std::max(rowRight, static_cast<int>(box.right));
    size.cx = std::max<LONG>(size.cx, rowRight - x);
    laid.emplace_back(o, box);
  }
  // With cells 13 high, an item, a separator and an item take 13 + 5 + 13 = 31.
  size.cy = top - y;
  // Separators span the column.
  for (auto& [o, box] : laid)
    if (IsSeparatorText(o->text)) box.right = x + size.cx;
  if (draw && dc) {
    for (const auto& [o, box] : laid) {
      if (IsSeparatorText(o->text)) {
        HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
        HGDIOBJ old = SelectObject(dc, pen);
        MoveToEx(dc, box.left + 2, box.top + 2, nullptr);
        LineTo(dc, box.right - 2, box.top + 2);
        // The old pen must be selected back before the new one is deleted, as an object still
        // selected into a device context cannot be freed.
        SelectObject(dc, old);
        DeleteObject(pen);
      } else {
        DrawEntryText(dc, o, box);
      }
    }
    // The rectangle is one pixel larger on each side, so the frame lies around the column and not
    // over it.
    FrameBox(dc, RECT{x - 1, y - 1, x + size.cx + 1, y + size.cy + 1});
  }
  if (boxes)
    for (const auto& e : laid) boxes->push_back(e.second);
  return size;
}

// The counterpart for a bar's titles, side by side. Other objects are skipped and get no box, so
// the boxes count titles and not list entries.
SIZE DrawItemRow(const MenuObject* bar, int x, int y, int height, bool top, bool draw, std::vector<RECT>* boxes) {
  SIZE size{0, std::max(height, 0)};
  if (boxes) boxes->clear();
  if (!bar) return size;
  HDC dc = Port().dc;
  TEXTMETRIC tm{};
  if (dc) GetTextMetrics(dc, &tm);
  const int textHeight = std::max<int>(tm.tmHeight, 1);
  if (size.cy < textHeight) size.cy = textHeight;
  // Unless aligned to the top, the text is centred: a height of 21 with text 13 high gives an
  // offset of 4. A height smaller than the text has been raised to it above, so the offset is not
  // negative.
  const int offset = top ? 0 : (size.cy - textHeight) / 2;
  std::vector<std::pair<const MenuObject*, RECT>> laid;
  int left = x;
  for (const MenuObject* o : bar->list) {
    if (!o || o->type == 0) break;
    if (o->type != kMenuTitleObject) continue;
    const RECT box{left, y + offset, left + TextWidth(dc, ShownText(o)) + 12, y + offset + textHeight};
    left = box.right;
    laid.emplace_back(o, box);
  }
  size.cx = left - x + 1;  // the separator line at the right end
  if (draw && dc) {
    if (size.cy > textHeight) {
      // A ramp from the top colour to the bottom one, line by line.
      for (int row = 0; row < size.cy; ++row) {
        const int t = size.cy > 1 ? row * 255 / (size.cy - 1) : 0;
        auto mix = [t](int a, int b) { return a + (b - a) * t / 255; };
        const COLORREF c = RGB(mix(GetRValue(kItemRowTop), GetRValue(kItemRowBottom)),
                               mix(GetGValue(kItemRowTop), GetGValue(kItemRowBottom)),
                               mix(GetBValue(kItemRowTop), GetBValue(kItemRowBottom)));
        HBRUSH b = CreateSolidBrush(c);
        const RECT line{x, y + row, x + size.cx, y + row + 1};
        FillRect(dc, &line, b);
        DeleteObject(b);
      }
    }
    for (const auto& [o, box] : laid) DrawEntryText(dc, o, box);
    HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x + size.cx - 1, y, nullptr);
    // LineTo leaves out its end point, so the line stops on the row's last pixel line.
    LineTo(dc, x + size.cx - 1, y + size.cy);
    SelectObject(dc, old);
    DeleteObject(pen);
    FrameBox(dc, RECT{x - 1, y - 1, x + size.cx + 1, y + size.cy + 1});
  }
  if (boxes)
    for (const auto& e : laid) boxes->push_back(e.second);
  return size;
}
