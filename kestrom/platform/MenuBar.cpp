#include "kestrom/platform/MenuBar.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "kestrom/engine/Transport.h"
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

// What the bar keeps of each command id.
struct CommandEntry {
  MenuCommandRoutine routine;
  const char* help;
  int argument;    // passed to the routine when it runs
  bool showsState; // the routine answers 0x200 with the check mark
  MenuKey key;
};
std::vector<CommandEntry> gCommands;

UINT AddEntry(HMENU menu, const char* text, const CommandEntry& entry) {
  UINT id = static_cast<UINT>(kFirstGlobalCommand + gCommands.size());
  gCommands.push_back(entry);
  AppendMenu(menu, MF_STRING, id, text);
  return id;
}

UINT AddItem(HMENU menu, const CommandItem& item) {
  return AddEntry(menu, item.text, CommandEntry{item.routine, item.help, 0, false, MenuKey{}});
}

const CommandEntry* EntryFor(UINT id) {
  if (id < static_cast<UINT>(kFirstGlobalCommand)) return nullptr;
  size_t i = id - static_cast<UINT>(kFirstGlobalCommand);
  return i < gCommands.size() ? &gCommands[i] : nullptr;
}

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
    {"END", VK_END, "End"},        {"DEL", VK_DELETE, "Del"},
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
  if (!key.vk) return MenuKey{};
  shown->clear();
  if (key.modifiers & kMenuKeyControl) *shown += "Ctrl+";
  if (key.modifiers & kMenuKeyAlt) *shown += "Alt+";
  if (key.modifiers & kMenuKeyShift) *shown += "Shift+";
  *shown += name;
  return key;
}

bool KeyMatches(const MenuKey& item, int vk, int modifiers, bool keypad) {
  if (!item.vk || item.modifiers != modifiers) return false;
  if (item.keypad) return keypad && vk == item.vk;
  if (vk == item.vk) return true;
  // A digit without the keypad mark answers the keypad's digit as well.
  return item.vk >= '0' && item.vk <= '9' && keypad && vk == VK_NUMPAD0 + (item.vk - '0');
}

}  // namespace

MenuBarLayout& MenuBar() { return gLayout; }

HMENU BuildMenuBar() {
  gCommands.clear();
  gLayout = MenuBarLayout{};
  gLayout.bar = CreateMenu();
  gLayout.fileMenu = CreatePopupMenu();
  gLayout.transportMenu = CreatePopupMenu();
  gLayout.windowMenu = CreatePopupMenu();
  for (const CommandItem& item : kFileItems) {
    UINT id = AddItem(gLayout.fileMenu, item);
    if (item.routine == RevertCommand) AppendMenu(gLayout.fileMenu, MF_SEPARATOR, 0, nullptr);
    if (item.routine == QuitApplication) gLayout.recentAnchor = id;
  }
  int count = 0;
  const TransportMenuItem* transport = TransportMenu(&count);
  for (int i = 0; i < count; ++i) {
    char text[128];
    MenuKey key;
    MenuTextAndKey(transport[i].text, text, sizeof text, &key);
    AddEntry(gLayout.transportMenu, text,
             CommandEntry{transport[i].handler, nullptr, transport[i].flags & 0x7F,
                          (transport[i].flags & kCommandState) != 0, key});
  }
  for (const CommandItem& item : kWindowItems) AddItem(gLayout.windowMenu, item);
  AppendMenu(gLayout.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gLayout.fileMenu), "&File");
  AppendMenu(gLayout.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gLayout.transportMenu), "&Transport");
  AppendMenu(gLayout.bar, MF_POPUP, reinterpret_cast<UINT_PTR>(gLayout.windowMenu), "&Window");
  gLayout.firstDocumentMenu = 0;
  gLayout.lastDocumentMenu = 0;
  gLayout.windowMenuPosition = 2;
  return gLayout.bar;
}

MenuCommandRoutine MenuCommandFor(UINT id) {
  const CommandEntry* e = EntryFor(id);
  return e ? e->routine : nullptr;
}

const char* MenuItemHelp(UINT id) {
  const CommandEntry* e = EntryFor(id);
  return e ? e->help : nullptr;
}

bool RunMenuCommand(UINT id, int flags, int32_t* result) {
  const CommandEntry* e = EntryFor(id);
  if (!e || !e->routine) return false;
  int32_t v = e->routine(flags | e->argument);
  if (result) *result = v;
  return true;
}

void UpdateMenuItems(HMENU popup) {
  for (int i = 0, n = GetMenuItemCount(popup); i < n; ++i) {
    const CommandEntry* e = EntryFor(GetMenuItemID(popup, i));
    if (!e || !e->routine) continue;
    const UINT at = MF_BYPOSITION;
    EnableMenuItem(popup, static_cast<UINT>(i), at | (e->routine(kQueryCommand | e->argument) ? MF_ENABLED : MF_GRAYED));
    if (e->showsState)
      CheckMenuItem(popup, static_cast<UINT>(i),
                    at | (e->routine(kCommandState | e->argument) ? MF_CHECKED : MF_UNCHECKED));
  }
}

void MenuTextAndKey(const char* text, char* out, size_t size, MenuKey* key) {
  if (key) *key = MenuKey{};
  if (!out || !size) return;
  out[0] = '\0';
  if (!text) return;
  const char* p = text;
  // Marker bytes before the name: the middle dot, an at-sign group of
  // lower-case marks.
  if (static_cast<unsigned char>(*p) == 0xB7) ++p;
  if (*p == '@')
    for (++p; std::islower(static_cast<unsigned char>(*p));) ++p;
  const char* bar = std::strchr(p, '|');
  std::string shown(p, bar ? static_cast<size_t>(bar - p) : std::strlen(p));
  if (bar) {
    std::string keyText;
    MenuKey parsed = ParseKey(bar + 1, &keyText);
    if (parsed.vk) {
      shown += '\t';
      shown += keyText;
      if (key) *key = parsed;
    }
  }
  std::strncpy(out, shown.c_str(), size - 1);
  out[size - 1] = '\0';
}

UINT MenuCommandForKey(int vk, int modifiers, bool keypad) {
  for (size_t i = 0; i < gCommands.size(); ++i)
    if (KeyMatches(gCommands[i].key, vk, modifiers, keypad))
      return static_cast<UINT>(kFirstGlobalCommand + i);
  return 0;
}

bool RunMenuKey(int vk, int modifiers, bool keypad) {
  const UINT id = MenuCommandForKey(vk, modifiers, keypad);
  const CommandEntry* e = EntryFor(id);
  if (!e || !e->routine || !e->routine(kQueryCommand | e->argument)) return false;
  return RunMenuCommand(id, 0, nullptr);
}
