#include "kestrom/platform/MenuBar.h"

#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "kestrom/editors/CopyEvents.h"
#include "kestrom/editors/MidiMixer.h"
#include "kestrom/editors/OnScreenKeyboard.h"
#include "kestrom/editors/PositionWindow.h"
#include "kestrom/editors/RepeatObjects.h"
#include "kestrom/editors/SyncWindow.h"
#include "kestrom/editors/TimeMachine.h"
#include "kestrom/editors/TransportWindow.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/SettingsWindows.h"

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
    {"&Key Commands...", "Assigns keys to the commands", KeyCommandsWindowCommand},
    {"&Preferences...", "The program's settings", PreferencesCommand},
    {"&Song Settings...", "The settings of the song", SongSettingsCommand},
    {"MIDI C&lick...", "The metronome click", ClickWindowCommand},
    {"MIDI &Mixer", "The channel strips of the song's instruments", MixerWindowCommand},
    {"T&ransport", "The transport window", TransportWindowCommand},
    {"Key&board", "The on-screen keyboard plays the current instrument", KeyboardWindowCommand},
    {"T&ime Machine", "Tempo, length and transposition of audio", TimeMachineCommand},
    {"Set Loc&ator...", "Sets the left and right locators", SetLocatorCommand},
    {"Repeat &Objects...", "Repeats the selected objects of the front window", RepeatObjectsCommand},
    {"Cop&y Events...", "Copies or moves the events of the cycle range", CopyEventsWindowCommand},
    {"Sync&hronisation...", "The song's synchronisation and the MIDI interface", OpenSyncWindow},
    {"Color &Window...", "Colours the selected sequences, or the song", ColorWindowCommand},
};

// What the bar keeps of each command id.
struct CommandEntry {
  MenuCommandRoutine routine;
  const char* help;
  int argument;    // passed to the routine when it runs
  bool showsState; // the routine answers 0x200 with the check mark
  MenuKey key;
  bool transport = false;  // an item of the Transport menu
};
std::vector<CommandEntry> gCommands;
bool gTransportKeysByTable = false;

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
bool& TransportKeysByTable() { return gTransportKeysByTable; }

namespace {

// The bar's menus as object lists: items with their routines as handlers and
// the routines' arguments as item numbers.
struct BarObjects {
  std::vector<MenuObject> file, transport, window;
  std::vector<MenuKeyCommand> keys;
  std::vector<const char*> help;  // by item, in walk order
  MenuObject fileTitle, transportTitle, windowTitle, bar;
};
BarObjects gObjects;

MenuObject ItemObject(const std::string& text, MenuCommandRoutine routine, int number) {
  MenuObject o;
  o.type = kMenuItemObject;
  o.text = text;
  o.handler = routine;
  o.number = static_cast<uint8_t>(number);
  return o;
}

MenuObject TitleObject(const char* text, std::vector<MenuObject>& items) {
  MenuObject t;
  t.type = kMenuTitleObject;
  t.text = text;
  for (MenuObject& i : items) t.list.push_back(&i);
  return t;
}

}  // namespace

HMENU BuildMenuBar() {
  gCommands.clear();
  gLayout = MenuBarLayout{};
  gObjects.file.clear();
  gObjects.transport.clear();
  gObjects.window.clear();
  gObjects.keys.clear();
  int count = 0;
  const TransportMenuItem* transport = TransportMenu(&count);
  // The items point at their keys: room for all of them first.
  gObjects.keys.reserve(static_cast<size_t>(count));
  for (const CommandItem& item : kFileItems) {
    gObjects.file.push_back(ItemObject(item.text, item.routine, 0));
    if (item.routine == RevertCommand) gObjects.file.push_back(ItemObject("-", nullptr, 0));
  }
  std::vector<bool> showsState;
  for (int i = 0; i < count; ++i) {
    char text[128];
    MenuKey key;
    MenuTextAndKey(transport[i].text, text, sizeof text, &key);
    std::string name = text;
    if (size_t tab = name.find('\t'); tab != std::string::npos) name.resize(tab);
    MenuObject o = ItemObject(name, transport[i].handler, transport[i].flags & 0x7F);
    if (key.vk) {
      gObjects.keys.push_back(MenuKeyCommand{key.modifiers, key.vk});
      o.key = &gObjects.keys.back();
    }
    gObjects.transport.push_back(o);
    showsState.push_back((transport[i].flags & kCommandState) != 0);
  }
  for (const CommandItem& item : kWindowItems) {
    if (item.routine == KeyCommandsWindowCommand) gObjects.window.push_back(ItemObject("-", nullptr, 0));
    gObjects.window.push_back(ItemObject(item.text, item.routine, 0));
  }
  gObjects.fileTitle = TitleObject("&File", gObjects.file);
  gObjects.transportTitle = TitleObject("&Transport", gObjects.transport);
  gObjects.windowTitle = TitleObject("&Window", gObjects.window);
  gObjects.bar = MenuObject{};
  gObjects.bar.type = kMenuBarObject;
  gObjects.bar.list = {&gObjects.fileTitle, &gObjects.transportTitle, &gObjects.windowTitle};
  SetGlobalMenuList(&gObjects.bar);
  gLayout.bar = BuildObjectMenuBar();
  gLayout.fileMenu = GetSubMenu(gLayout.bar, 0);
  gLayout.transportMenu = GetSubMenu(gLayout.bar, 1);
  gLayout.windowMenu = GetSubMenu(gLayout.bar, 2);

  // What each command id runs, in the ids the walk gave out (a separator
  // takes one too and runs nothing).
  auto record = [&](HMENU menu, const std::vector<MenuObject>& items, const CommandItem* table, size_t tableSize) {
    size_t t = 0;
    for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
      const UINT id = GetMenuItemID(menu, i);
      const size_t at = id - static_cast<UINT>(kFirstGlobalCommand);
      if (gCommands.size() <= at) gCommands.resize(at + 1, CommandEntry{nullptr, nullptr, 0, false, MenuKey{}});
      MenuObject* item = FindMenuItemById(id);
      if (!item || !item->handler) continue;
      CommandEntry& e = gCommands[at];
      e.routine = item->handler;
      e.argument = item->number;
      if (table && t < tableSize) e.help = table[t++].help;
      if (item->key) {
        e.key.vk = item->key->key;
        e.key.modifiers = item->key->modifiers;
        e.key.keypad = item->key->key >= VK_NUMPAD0 && item->key->key <= VK_DIVIDE;
      }
      const size_t index = static_cast<size_t>(item - items.data());
      if (!table && index < showsState.size()) e.showsState = showsState[index];
      e.transport = menu == gLayout.transportMenu;
      if (item->handler == QuitApplication) gLayout.recentAnchor = id;
    }
  };
  record(gLayout.fileMenu, gObjects.file, kFileItems, std::size(kFileItems));
  record(gLayout.transportMenu, gObjects.transport, nullptr, 0);
  record(gLayout.windowMenu, gObjects.window, kWindowItems, std::size(kWindowItems));
  gLayout.firstDocumentMenu = 0;
  gLayout.lastDocumentMenu = 0;
  gLayout.windowMenuPosition = 2;
  return gLayout.bar;
}

void SetTransportMenuKeyTexts(const std::function<std::string(int command)>& keyText) {
  HMENU menu = gLayout.transportMenu;
  if (!menu) return;
  int count = 0;
  const TransportMenuItem* items = TransportMenu(&count);
  // The items stand in the menu in the order of the table.
  for (int i = 0, n = GetMenuItemCount(menu), t = 0; i < n && t < count; ++i) {
    const UINT id = GetMenuItemID(menu, static_cast<UINT>(i));
    const CommandEntry* e = EntryFor(id);
    if (!e || !e->routine) continue;
    const TransportMenuItem& item = items[t++];
    char text[128];
    MenuTextAndKey(item.text, text, sizeof text, nullptr);
    std::string shown = text;
    if (size_t tab = shown.find('\t'); tab != std::string::npos) shown.resize(tab);
    const std::string key = keyText(item.command);
    if (!key.empty()) shown += "\t" + key;
    ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, shown.c_str());
  }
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
    if (!(gTransportKeysByTable && gCommands[i].transport) && KeyMatches(gCommands[i].key, vk, modifiers, keypad))
      return static_cast<UINT>(kFirstGlobalCommand + i);
  return 0;
}

bool RunMenuKey(int vk, int modifiers, bool keypad) {
  const UINT id = MenuCommandForKey(vk, modifiers, keypad);
  const CommandEntry* e = EntryFor(id);
  if (!e || !e->routine || !e->routine(kQueryCommand | e->argument)) return false;
  return RunMenuCommand(id, 0, nullptr);
}
