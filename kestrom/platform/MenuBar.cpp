/*
 * Builds the menu bar and leads both menu picks and key presses to the handlers of the menu
 * objects. BuildMenuBar comes first, as it fills the shared layout from which
 * SetTransportMenuKeyTexts takes its menu. A pick goes by its id to RunMenuCommand; a key goes
 * through RunMenuKey, which finds the id, asks the handler whether the command applies and then
 * runs it the same way. MenuTextAndKey separately splits a command text into the shown name and
 * its key.
 */
#include "kestrom/platform/MenuBar.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/Screensets.h"

namespace {

MenuBarLayout gLayout;
// While true, MenuCommandForKey passes over the items of the transport menu.
bool gTransportKeysByTable = false;

// Named keys of the command texts, with the names shown in the menu.
struct NamedKey {
  const char* code;
  int vk;
  const char* shown;
};
const NamedKey kNamedKeys[] = {
    {"ENTER", VK_RETURN, "Enter"}, {"SPACE", VK_SPACE, "Space"}, {"LEFT", VK_LEFT, "Left"},
    {"RIGHT", VK_RIGHT, "Right"},  {"UP", VK_UP, "Up"},          {"DOWN", VK_DOWN, "Down"},
    {"HELP", VK_HELP, "Help"},     {"TAB", VK_TAB, "Tab"},       {"HOME", VK_HOME, "Home"},
    {"END", VK_END, "End"},        {"DEL", VK_DELETE, "Del"},     {"BS", VK_BACK, "Backspace"},
    {"ESC", VK_ESCAPE, "Esc"},
};

// The virtual key of a character key; keypad keys have their own.
int CharacterKey(char c, bool keypad) {
  if (keypad) {
    if (c >= '0' && c <= '9') return VK_NUMPAD0 + (c - '0');
    switch (c) {
      case '*': return VK_MULTIPLY;
      case '+': return VK_ADD;
      case '-': return VK_SUBTRACT;
      case '/': return VK_DIVIDE;
      case ',':
      case '.': return VK_DECIMAL;
      default: return 0;
    }
  }
  // The virtual keys of letters and digits equal their ASCII capitals and digits, so q gives 0x51.
  if (std::isalnum(static_cast<unsigned char>(c))) return std::toupper(static_cast<unsigned char>(c));
  switch (c) {
    case ',': return VK_OEM_COMMA;
    case '.': return VK_OEM_PERIOD;
    case '-': return VK_OEM_MINUS;
    case '+': return VK_OEM_PLUS;
    default: return 0;
  }
}

// Reads the key part of a command text: "^" Control, then "a" Alt, "s"
// Shift and "n" keypad as long as more follows, then a key name or one
// character. Writes the shown form ("Ctrl+Alt+Left").
MenuKey ParseKey(const char* code, std::string* shown) {
  MenuKey key;
  const char* p = code;
  if (*p == '^' && p[1]) {
    key.modifiers |= kMenuKeyControl;
    ++p;
  }
  // The last character is never taken as a mark: "^s" is Ctrl+S, "^as" is Ctrl+Alt+S and "^asLEFT"
  // is Ctrl+Alt+Shift+Left. The key names are in capitals, so they cannot be mistaken for marks.
  while (p[0] && p[1] && (p[0] == 'a' || p[0] == 's' || p[0] == 'n')) {
    if (p[0] == 'a') key.modifiers |= kMenuKeyAlt;
    if (p[0] == 's') key.modifiers |= kMenuKeyShift;
    if (p[0] == 'n') key.keypad = true;
    ++p;
  }
  std::string name;
  for (const NamedKey& k : kNamedKeys)
    if (std::strcmp(p, k.code) == 0) {
      key.vk = k.vk;
      name = k.shown;
    }
  if (!key.vk && p[0] && !p[1]) {
    key.vk = CharacterKey(p[0], key.keypad);
    name = std::string(key.keypad ? "Num-" : "") + static_cast<char>(std::toupper(static_cast<unsigned char>(p[0])));
  }
  // An unknown key loses its modifiers too and leaves the shown text untouched, so callers need
  // only test vk.
  if (!key.vk) return MenuKey{};
  shown->clear();
  if (key.modifiers & kMenuKeyControl) *shown += "Ctrl+";
  if (key.modifiers & kMenuKeyAlt) *shown += "Alt+";
  if (key.modifiers & kMenuKeyShift) *shown += "Shift+";
  *shown += name;
  return key;
}

bool KeyMatches(const MenuKey& item, int vk, int modifiers, bool keypad) {
  // The modifiers must be equal, not merely present: an item on Ctrl+S does not answer
  // Ctrl+Shift+S. An item without a key matches nothing.
  if (!item.vk || item.modifiers != modifiers) return false;
  // An item marked for the keypad answers only there, whereas a plain 5 answers both 5 keys.
  if (item.keypad) return keypad && vk == item.vk;
  if (vk == item.vk) return true;
  // A digit without the keypad mark answers the keypad's digit as well.
  return item.vk >= '0' && item.vk <= '9' && keypad && vk == VK_NUMPAD0 + (item.vk - '0');
}

}  // namespace

MenuBarLayout& MenuBar() { return gLayout; }
bool& TransportKeysByTable() { return gTransportKeysByTable; }

namespace {

// The position of a menu in the bar (-1: not there).
int PositionOf(HMENU bar, HMENU menu) {
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
    if (GetSubMenu(bar, i) == menu) return i;
  return -1;
}

// Finds a title in the global list and takes the submenu at the same index, so the bar must hold
// those menus from its left end in list order. An unknown title gives null.
HMENU MenuOfTitle(HMENU bar, const char* text) {
  int i = 0;
  for (MenuObject* t : ProgramGlobalMenus()->list) {
    if (t->text == text) return GetSubMenu(bar, i);
    ++i;
  }
  return nullptr;
}

bool IsTransportItem(const MenuObject* item) {
  for (const MenuObject* o : TransportMenuTitle()->list)
    if (o == item) return true;
  return false;
}

MenuKey KeyOf(const MenuKeyCommand& k) {
  MenuKey key;
  key.vk = k.key;
  key.modifiers = k.modifiers;
  // The virtual keys from VK_NUMPAD0 to VK_DIVIDE are one unbroken range that takes in the digits
  // and the arithmetic keys.
  key.keypad = k.key >= VK_NUMPAD0 && k.key <= VK_DIVIDE;
  return key;
}

}  // namespace

HMENU BuildMenuBar() {
  gLayout = MenuBarLayout{};
  // The open-window items are recorded while the bar is built; the front
  // window's menus are merged in as windows change.
  OpenWindowMenuHandler = OpenEditorCommand;
  WindowMenuListHook = ProgramMenusOfWindow;
  SetGlobalMenuList(ProgramGlobalMenus());
  gLayout.bar = BuildObjectMenuBar();
  // The handles and positions are read from the finished bar, so these lines must follow the
  // build. The titles must match with their ampersand.
  gLayout.fileMenu = MenuOfTitle(gLayout.bar, "&File");
  gLayout.transportMenu = MenuOfTitle(gLayout.bar, "&Transport");
  gLayout.windowMenu = WindowMenuHandle();
  gLayout.windowMenuPosition = PositionOf(gLayout.bar, gLayout.windowMenu);
  // The recent files stand before Quit.
  for (int i = 0, n = GetMenuItemCount(gLayout.fileMenu); i < n; ++i) {
    const UINT id = GetMenuItemID(gLayout.fileMenu, i);
    // The item is known by its handler, not its text, so renaming it does no harm. With no such
    // item the anchor keeps the value the reset gave it.
    if (const MenuObject* item = FindMenuItemById(id); item && item->handler == QuitApplication) gLayout.recentAnchor = id;
  }
  gLayout.firstDocumentMenu = 0;
  gLayout.lastDocumentMenu = 0;
  // Only the last digit is passed on: screenset 23 gives 3.
  SetMenuNumberTitle(nullptr, CurrentScreensetLocked(), CurrentScreenset() % 10);
  return gLayout.bar;
}

void SetTransportMenuKeyTexts(const std::function<std::string(int command)>& keyText) {
  HMENU menu = gLayout.transportMenu;
  if (!menu) return;
  int count = 0;
  const TransportMenuItem* items = TransportMenu(&count);
  const std::vector<MenuObject*>& objects = TransportMenuTitle()->list;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    const UINT id = GetMenuItemID(menu, static_cast<UINT>(i));
    const MenuObject* item = FindMenuItemById(id);
    // The first items stand in the order of the table.
    int t = -1;
    for (int k = 0; k < count && k < static_cast<int>(objects.size()); ++k)
      if (objects[static_cast<size_t>(k)] == item) t = k;
    // Items that have no entry in the table keep their text.
    if (t < 0) continue;
    // The text starts afresh from the menu object and is cut at the tab, so repeated calls replace
    // the key instead of adding another. An empty key text leaves the name alone.
    std::string shown = MenuItemText(item);
    if (size_t tab = shown.find('\t'); tab != std::string::npos) shown.resize(tab);
    const std::string key = keyText(items[t].command);
    if (!key.empty()) shown += "\t" + key;
    // ModifyMenu sets the state along with the text, so the grey and check marks are read first
    // and passed back in.
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION);
    ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | (state & (MF_GRAYED | MF_CHECKED)), id,
               shown.c_str());
  }
}

MenuCommandRoutine MenuCommandFor(UINT id) {
  const MenuObject* item = FindMenuItemById(id);
  return item ? item->handler : nullptr;
}

const char* MenuItemHelp(UINT id) { return MenuItemHelpText(FindMenuItemById(id)); }

// The handler gets its flags and the item's number joined in one value. The return value tells
// whether a handler ran, not what it answered; that goes to result, which stays untouched on
// false.
bool RunMenuCommand(UINT id, int flags, int32_t* result) {
  const MenuObject* item = FindMenuItemById(id);
  if (!item || !item->handler) return false;
  int32_t v = item->handler(flags | item->number);
  if (result) *result = v;
  return true;
}

void UpdateMenuItems(HMENU popup) { UpdateMenuForOpen(popup); }

void MenuTextAndKey(const char* text, char* out, size_t size, MenuKey* key) {
  // Both outputs are emptied before anything else, so an early return leaves no old key or text
  // behind. Without a text buffer the key is not parsed either.
  if (key) *key = MenuKey{};
  if (!out || !size) return;
  out[0] = '\0';
  if (!text) return;
  const char* p = text;
  // Marker bytes before the name: the middle dot, an at-sign group of
  // lower-case marks.
  if (static_cast<unsigned char>(*p) == 0xB7) ++p;
  // All lower-case letters after the at sign are skipped, so the name behind such a group must
  // begin with another character. "@abSave|^s" gives "Save", a tab and "Ctrl+S".
  if (*p == '@')
    for (++p; std::islower(static_cast<unsigned char>(*p));) ++p;
  const char* bar = std::strchr(p, '|');
  std::string shown(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
  if (bar) {
    // The key ends at a further bar (the help text follows it).
    const char* end = std::strchr(bar + 1, '|');
    const std::string code(bar + 1, end ? static_cast<size_t>(end - bar - 1) : std::strlen(bar + 1));
    std::string keyText;
    MenuKey parsed = ParseKey(code.c_str(), &keyText);
    // A key that cannot be read is left out and the name is shown alone.
    if (parsed.vk) {
      shown += '\t';
      shown += keyText;
      if (key) *key = parsed;
    }
  }
  // strncpy writes no end mark when the text fills the space, hence the zero set below. A text cut
  // short still returns its full key.
  std::strncpy(out, shown.c_str(), size - 1);
  out[size - 1] = '\0';
}

// The first matching item in the order of BarMenuItems wins, and 0 means that no item has the key.
UINT MenuCommandForKey(int vk, int modifiers, bool keypad) {
  for (const auto& [id, item] : BarMenuItems()) {
    if (!item->key || (gTransportKeysByTable && IsTransportItem(item))) continue;
    if (KeyMatches(KeyOf(*item->key), vk, modifiers, keypad)) return id;
  }
  return 0;
}

bool RunMenuKey(int vk, int modifiers, bool keypad) {
  const UINT id = MenuCommandForKey(vk, modifiers, keypad);
  const MenuObject* item = FindMenuItemById(id);
  // The handler is first called with kQueryCommand, and a zero answer means that the command is
  // not run and the key counts as unused. A handler is therefore called twice for one key press
  // and must do nothing but answer on the query.
  if (!item || !item->handler || !item->handler(kQueryCommand | item->number)) return false;
  return RunMenuCommand(id);
}
