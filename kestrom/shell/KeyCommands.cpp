/*
 * Turns key presses and MIDI messages into numbered commands. A command's number is also the index
 * of its assignment record in the preferences block, while the command tables, built once, say
 * what a number runs and for which window class. KeyCommandLookup normalises a key with KeyPressOf
 * and passes it to MatchKeyCommand, which searches the number ranges and hands the hit to
 * RunKeyCommand, whose mode decides between running, showing and merely testing. Learning,
 * defaults, reset and import write the same records, and where they change keys they drop the
 * remembered last match.
 */
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/editors/ArrangeEditing.h"
#include "kestrom/editors/ArrangeFunctions.h"
#include "kestrom/editors/ExternalSampleEditor.h"
#include "kestrom/editors/HyperWindow.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "host/kernel/Files.h"
#include "host/user/FileDialogs.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "kestrom/editors/SyncWindow.h"
#include "kestrom/editors/ViewCommands.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/ProgramMenus.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Scrap.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/AlertFormat.h"
#include "kestrom/shell/InlineEntry.h"
#include "kestrom/shell/PrefsDefaults.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/SongBlock.h"

namespace {

// Both ends are inclusive and the first hit wins, so among numbers sharing a key 999 beats 800 and
// either beats 669. The ranges cover 1 to 999 without gaps; number 0 is found by no key. The
// searches use KeyAssignment's result untested, so a top has to stay below kKeyAssignments.
struct Range {
  int top, bottom;
  bool needsWindow;
};
// The order in which the number ranges are searched, each from its top down.
constexpr Range kRanges[] = {{999, 800, false}, {669, 550, false}, {449, 400, false}, {330, 40, false},
                             {399, 331, true},  {799, 670, false}, {549, 450, false}, {39, 1, false}};

int gLastCommand = 0;
// The command the last key found, for an immediate repeat.
struct LastFound {
  KeyPress key;
  uint16_t classWord = 0;
  int number = 0;
  // Must be cleared when key bytes change. The repeat path rechecks its own record, but it would
  // miss another command that now holds the same key and ranks earlier in kRanges.
  bool valid = false;
} gLastFound;
KeyLearnState gLearn;
// Set around the learn step's own search, so that mode 0 of RunKeyCommand answers through its
// result and raises no alert.
bool gInLearnStep = false;

// The sample editor's audition of its selection (the editor installs its commands).
int PlayStopSelectionKey(int flags) {
  if ((flags & 0x200) || !gSampleEditorMenuCommand) return 0;
  return gSampleEditorMenuCommand((flags & 0x100) | kSampleEditorPlayStop);
}

std::vector<KeyCommandCategory> BuildCategories() {
  // The index of a category is its identity here: rows are pushed by index below and the learn
  // state stores it. The second member is the class filter that ClassAdmits interprets.
  std::vector<KeyCommandCategory> c(8);
  c[0] = {{}, 0, "Global Commands "};
  c[1] = {{}, 127, "Various Windows "};
  c[2] = {{}, 126, "Arrange and Various Sequence Editors"};
  c[3] = {{}, 0x7049, "Arrange Window "};
  c[4] = {{}, 0x7048, "Score Window "};
  c[5] = {{}, 0x2081, "Event Window "};
  c[6] = {{}, 0x1015, "Audio Window "};
  c[7] = {{}, 0x1056, "Sample Edit Window "};
  int count = 0;
  const TransportMenuItem* transport = TransportMenu(&count);
  for (int i = 0; i < count; ++i)
    c[0].commands.push_back(
        KeyCommand{static_cast<int16_t>(transport[i].command), transport[i].text, transport[i].handler,
                   static_cast<uint16_t>(0x100 | (transport[i].flags & 0x200))});
  // The transport commands without a menu item.
  c[0].commands.push_back(KeyCommand{kPlaySelectionCommand, "Play Selection", PlaySelection, 0x100});
  // The last member combines the handler's argument in the low seven bits with 0x100, the handler
  // can say whether it may run, and 0x200, it answers a state query. RunKeyCommand strips the high
  // bits before it runs the command.
  const KeyCommand shell[] = {
      {751, "Key Commands...", KeyCommandsWindowCommand, 0x100},
      {752, "Preferences...", PreferencesCommand, 0x100},
      {753, "Song Settings...", SongSettingsCommand, 0x100},
      {754, "MIDI Click...", ClickWindowCommand, 0x100},
      {755, "Color...", ColorWindowCommand, 0x100},
      {758, "Export Key Commands", ExportKeyCommandsCommand, 0x100},
      {760, "Import Key Commands...", ImportKeyCommandsCommand, 0x100},
  };
  for (const KeyCommand& k : shell) c[0].commands.push_back(k);
  const KeyCommand windows[] = {
      {40, "Close Window|^W", CloseWindowCommand, 0x100}, {41, "Zoom Window", ZoomCommand, 0x100},
      {42, "Next Window", NextWindowCommand, 0x100},      {43, "Tile Windows", TileCommand, 0x100},
      {44, "Cascade Windows", CascadeCommand, 0x100},
  };
  for (const KeyCommand& k : windows) c[1].commands.push_back(k);
  // The view, song-flag and window commands (numbers 960..979): the low
  // seven bits of an editor or window row name its class.
  const KeyCommand views[] = {
      {960, "Sync Flag", ToggleSongSyncFlag, 0x300},
      {961, "Screenset Flag", ToggleScreensetFlag, 0x300},
      {962, "Key Commands Window", OpenWindowClass5, 0x300},
      {963, "Floating Event List", ToggleWindow2081, 0x300},
      {964, "Open Arrange", OpenEditorCommand, 0x100 | 9},
      {965, "Open Matrix Edit", OpenEditorCommand, 0x100 | 2},
      {966, "Open Score", OpenEditorCommand, 0x100 | 8},
      {967, "Open Hyper Edit", OpenEditorCommand, 0x100 | 25},
      {968, "Open Event List", OpenEditorCommand, 0x100 | 34},
      {969, "Open MIDI Mixer", OpenEditorCommand, 0x100 | 33},
      {970, "Transport Window", ToggleWindowOfClass, 0x300 | 10},
      {971, "Keyboard Window", ToggleWindowOfClass, 0x300 | 31},
      {972, "Time Machine Window", ToggleWindowOfClass, 0x300 | 14},
      {973, "Synchronisation...", OpenSyncWindow, 0x100},
  };
  for (const KeyCommand& k : views) c[0].commands.push_back(k);
  const KeyCommand editorViews[] = {
      {975, "View Mode", ToggleViewMode, 0x300},
      {976, "View Option", ToggleViewOption, 0x300},
  };
  for (const KeyCommand& k : editorViews) c[2].commands.push_back(k);
  // The editors' shared commands and the arrange window's own.
  const KeyCommand editors[] = {
      {60, "@moMute Folders/Sequences", MuteClickedObject, 0x100},
  };
  for (const KeyCommand& k : editors) c[2].commands.push_back(k);
  // The hyper editor's definitions.
  const KeyCommand definitions[] = {
      {650, "Create Event Definition", CreateDefinitionCommand, 0x100},
      {651, "Delete Event Definition", DeleteDefinitionCommand, 0x100},
      {654, "Copy Event Definition", CopyDefinitionCommand, 0x100},
      {655, "Paste Event Definition", PasteDefinitionCommand, 0x100},
      {656, "Select All Event Definitions", SelectAllDefinitionsCommand, 0x100},
  };
  for (const KeyCommand& k : definitions) c[2].commands.push_back(k);
  // A leading 0xB7 and an @ with its lower-case letters are markers that StripMarkers removes, and
  // the part after | gives the default key. Thus "@nsNormalize" shows as Normalize, and the first
  // row has Up as its default.
  const KeyCommand arrange[] = {
      {80, "\xB7Select previous Track|UP", StepTrackCommand, 0x100 | 0},
      {81, "\xB7Select next Track|DOWN", StepTrackCommand, 0x100 | 1},
      {82, "\xB7Select previous Object|LEFT", StepObjectCommand, 0x100 | 0},
      {83, "\xB7Select next Object|RIGHT", StepObjectCommand, 0x100 | 1},
      {584, "Move Selected Objects to track", MoveToTrackCommand, 0x100},
      {583, "Start external Sample Editor", OpenInExternalEditor, 0x100},
      {101, "@nsNormalize", NormalizeCommand, 0x100},
  };
  for (const KeyCommand& k : arrange) c[3].commands.push_back(k);
  // Number 583 stands here and in the arrange category. Both rows share one key record; a search
  // by window class finds the row of that window, FindKeyCommand the arrange row, which comes
  // first.
  const KeyCommand audio[] = {
      {400, "\xB7Select Previous Audio File|UP", SelectAdjacentAudioRow, 0x100 | 0},
      {401, "\xB7Select Next Audio File|DOWN", SelectAdjacentAudioRow, 0x100 | 1},
      {402, "Play/Stop Region", AudioPlayStopRegionKey, 0x100},
      {403, "Add Audio File...", AudioAddFileCommand, 0x100},
      {404, "Add Region", AudioAddRegionCommand, 0x100},
      {583, "Start external Sample Editor", OpenInExternalEditor, 0x100},
  };
  for (const KeyCommand& k : audio) c[6].commands.push_back(k);
  c[7].commands.push_back(KeyCommand{405, "Play/Stop Selection", PlayStopSelectionKey, 0x100});
  return c;
}

// Filter 0 fits everywhere, even without a window (class word 0), and 127 fits any window. 126
// takes class words with bit 0x2000, and 0x9C. Otherwise the bits in 0x13F have to agree: 0x7049
// reduces to 9, so a window with 0x2009 is admitted too.
bool ClassAdmits(int16_t filter, uint16_t classWord) {
  if (filter == 0) return true;
  if (classWord == 0) return false;
  if (filter == 127) return true;
  if (filter == 126) return (classWord & 0x2000) || classWord == 0x9C;
  return (classWord & 0x13F) == (static_cast<uint16_t>(filter) & 0x13F);
}

// A stored key of 0 means unassigned and matches nothing. flagMask says which flags count, which
// lets a second pass overlook the keypad; kModAny in the record accepts whatever modifiers are
// held.
bool SameKey(const uint8_t* e, const KeyPress& k, int flagMask) {
  if (e[KeyByte::Key] == 0 || e[KeyByte::Key] != k.key) return false;
  if ((e[KeyByte::Flags] & flagMask) != (k.flags & flagMask)) return false;
  const uint8_t m = e[KeyByte::Modifiers];
  return (m & kModAny) || (m & 0x3C) == (k.modifiers & 0x3C);
}

const char* StripMarkers(const char* name) {
  if (static_cast<unsigned char>(*name) == 0xB7) ++name;
  if (*name == '@')
    for (++name; std::islower(static_cast<unsigned char>(*name));) ++name;
  return name;
}

// The prefs file's companion names.
std::string BackupName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  const size_t dot = path.rfind('.');
  // The dot counts only behind the last slash: "user.prf" becomes "user.bak", while a dot in a
  // folder name leaves the whole path to be extended.
  return (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? path.substr(0, dot) : path) + ".bak";
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int32_t WriteBlockTo(const std::string& path) {
  HANDLE file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  // Success is 0, so an error code of 0 is turned into 1.
  if (file == INVALID_HANDLE_VALUE) return static_cast<int32_t>(GetLastError() ? GetLastError() : 1);
  uint8_t* block = PrefsBlock();
  // The older key table is a copy of the start of the current one, refreshed with each write here
  // so that the two agree in the file.
  std::memcpy(block + kPrefsOldKeys, block + kPrefsKeys, kPrefsOldKeysSize);
  DWORD written = 0;
  int32_t result = 0;
  if (!WriteFile(file, block, kPrefsSize, &written, nullptr))
    result = static_cast<int32_t>(GetLastError() ? GetLastError() : 1);
  else if (written != static_cast<DWORD>(kPrefsSize))
    result = static_cast<int32_t>(ERROR_DISK_FULL);
  else if (!FlushFileBuffers(file))
    result = static_cast<int32_t>(GetLastError() ? GetLastError() : 1);
  // Closed first: the handle does not share deletion, so DeleteFile would fail on the open file. A
  // partly written file is removed and cannot be taken for a good one.
  CloseHandle(file);
  if (result) DeleteFile(path.c_str());
  return result;
}

void RedrawAllViews() { PostUpdateEx(281, nullptr, -1, nullptr, nullptr); }

}  // namespace

const std::vector<KeyCommandCategory>& KeyCommandCategories() {
  static const std::vector<KeyCommandCategory> categories = BuildCategories();
  return categories;
}

const KeyCommand* FindKeyCommand(int number, int* category) {
  const auto& cats = KeyCommandCategories();
  for (size_t c = 0; c < cats.size(); ++c)
    for (const KeyCommand& k : cats[c].commands)
      if (k.number == number) {
        if (category) *category = static_cast<int>(c);
        return &k;
      }
  return nullptr;
}

uint8_t* KeyAssignment(int number) {
  if (number < 0 || number >= kKeyAssignments) return nullptr;
  // A pointer into the live preferences block: writing through it changes the setting at once, and
  // the record index is the command number itself.
  return PrefsBlock() + kPrefsKeys + kKeyAssignmentSize * number;
}

KeyPress KeyPressOf(int vk, int modifiers, bool keypad) {
  KeyPress k;
  k.modifiers = static_cast<uint8_t>(modifiers & 0x3C);
  if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    // Keypad digits become the same characters as the main row plus the keypad flag, so VK_NUMPAD5
    // is '5' here and can still match a command on the main 5.
    k.key = static_cast<uint8_t>('0' + vk - VK_NUMPAD0);
    k.flags = kKeyFlagKeypad;
    return k;
  }
  switch (vk) {
    case VK_MULTIPLY: k.key = '*'; k.flags = kKeyFlagKeypad; return k;
    case VK_ADD: k.key = '+'; k.flags = kKeyFlagKeypad; return k;
    case VK_SUBTRACT: k.key = '-'; k.flags = kKeyFlagKeypad; return k;
    case VK_DECIMAL: k.key = ','; k.flags = kKeyFlagKeypad; return k;
    case VK_DIVIDE: k.key = '/'; k.flags = kKeyFlagKeypad; return k;
    default: break;
  }
  if ((vk >= '0' && vk <= '9') || (vk >= 'A' && vk <= 'Z')) {
    k.key = static_cast<uint8_t>(vk);
    k.flags = keypad ? kKeyFlagKeypad : 0;
    return k;
  }
  // Other keys keep their virtual code and are marked as such, since the number alone is
  // ambiguous: VK_HOME is 0x24, which is also the character $.
  k.key = static_cast<uint8_t>(vk);
  k.flags = static_cast<uint8_t>(kKeyFlagVirtual | (keypad ? kKeyFlagKeypad : 0));
  return k;
}

std::string ModifierMarks(uint8_t m) {
  // The width is fixed at eight characters, a missing modifier leaving two blanks, so that listed
  // marks line up in columns.
  std::string s;
  s += (m & kModShift) ? "sh" : "  ";
  s += (m & kModAlt) ? "al" : "  ";
  s += (m & kModControl) ? "ct" : "  ";
  s += (m & kModFourth) ? "co" : "  ";
  return s;
}

std::string KeyName(uint8_t key, uint8_t flags) {
  if (key == 0) return " ";
  if (!(flags & kKeyFlagVirtual)) {
    if (key <= 32) return " ";
    std::string s = (flags & kKeyFlagKeypad) ? "Num-" : "";
    s += static_cast<char>(std::toupper(key));
    return s;
  }
  struct Name {
    int vk;
    const char* name;
  };
  static const Name kNames[] = {
      {VK_RETURN, "Enter"},   {VK_SPACE, "Space"},     {VK_BACK, "Backspace"}, {VK_TAB, "Tab"},
      {VK_ESCAPE, "Esc"},     {VK_LEFT, "Left"},       {VK_RIGHT, "Right"},    {VK_UP, "Up"},
      {VK_DOWN, "Down"},      {VK_HOME, "Home"},       {VK_END, "End"},        {VK_PRIOR, "Page Up"},
      {VK_NEXT, "Page Down"}, {VK_INSERT, "Insert"},   {VK_DELETE, "Delete"},  {VK_HELP, "Help"},
      {VK_F1, "F1"},          {VK_F2, "F2"},           {VK_F3, "F3"},          {VK_F4, "F4"},
      {VK_F5, "F5"},          {VK_F6, "F6"},           {VK_F7, "F7"},          {VK_F8, "F8"},
      {VK_F9, "F9"},          {VK_F10, "F10"},         {VK_F11, "F11"},        {VK_F12, "F12"},
  };
  for (const Name& n : kNames)
    if (n.vk == key) return (flags & kKeyFlagKeypad) ? std::string("Num ") + n.name : n.name;
  if (key > 32 && key < 127) return std::string(1, static_cast<char>(std::toupper(key)));
  char b[8];
  std::snprintf(b, sizeof b, "#%02X", key);
  return b;
}

std::string KeyCommandName(const KeyCommand& command) {
  std::string name = StripMarkers(command.name);
  if (size_t bar = name.find('|'); bar != std::string::npos) name.resize(bar);
  if (size_t amp = name.find('&'); amp != std::string::npos) name.resize(amp);
  if (name.size() > 200) name.resize(200);
  return name;
}

bool RunsWithoutSong(int number) {
  return number == 751 || number == 752 || number == 758 || number == 760 || number == 785;
}

int LastKeyCommand() { return gLastCommand; }

int RunKeyCommand(const KeyCommand& command, int mode) {
  // The result -2 means not taken; other values count as handled by the key searches. Mode 0 names
  // the command, 1 runs it, 2 selects it in the learn state, 3 just confirms the match and 4 asks
  // the handler for its state.
  switch (mode) {
    case 0:
      if (gInLearnStep) return 1;  // the learn step shows the command itself
      AlertFormat(1, "[1][This key command is used for:|&][OK]", {KeyCommandName(command).c_str()});
      return 1;
    case 1:
      gLastCommand = command.number;
      // Answers 0, not -2: without a song the key is still used up and does not reach the windows.
      if (!CurrentSong() && !RunsWithoutSong(command.number)) return 0;
      // A command that cannot run now (a grey menu item) leaves its key to
      // the windows.
      if (command.handler && (command.flags & 0x100) && !command.handler(0x100 | (command.flags & 0x7F))) return -2;
      // The same handler is called twice, first with 0x100 as a question and now to act, so a
      // handler has to leave everything unchanged while 0x100 is set.
      if (command.handler) command.handler(command.flags & 0x7F);
      return 0;
    case 2: {
      int category = -1;
      const KeyCommand* k = FindKeyCommand(command.number, &category);
      if (k) {
        gLearn.selectedCategory = category;
        gLearn.selectedIndex =
            static_cast<int>(k - KeyCommandCategories()[static_cast<size_t>(category)].commands.data());
        gLearn.scrollTo = gLearn.selectedIndex;
      }
      return 0;
    }
    case 3:
      return 1;
    case 4:
      if (!command.handler) return 0;
      // The state query goes before the may-run query when a command has both; a handler with
      // neither flag counts as available.
      if (command.flags & 0x200) return command.handler(0x200 | (command.flags & 0x7F));
      if (command.flags & 0x100) return command.handler(0x100 | (command.flags & 0x7F));
      return 1;
    default:
      return 0;
  }
}

bool KeyCommandAssigned(int vk, int modifiers, uint16_t classWord) {
  // Mode 3 answers 1 for a match and runs nothing, so -2 can only mean that no record fits.
  return MatchKeyCommand(KeyPressOf(vk, modifiers, false), classWord, 3) != -2;
}

namespace {
// An item's name as its edit command knows it: no mnemonic marks, no key.
std::string PlainItemName(const MenuObject* item) {
  // An item text such as "  &Undo", followed by a tab and its key text, becomes "Undo", the form
  // that the fixed names are compared with.
  std::string name;
  for (char c : MenuItemText(item)) {
    if (c == '\t') break;
    if (c != '&') name += c;
  }
  while (!name.empty() && name.front() == ' ') name.erase(name.begin());
  return name;
}

MenuObject* FindItemNamed(MenuObject* list, const std::string& name) {
  if (!list) return nullptr;
  // Submenus are searched in place, depth first. An item without a handler is passed over, so
  // callers can call the handler of what they get.
  for (MenuObject* o : list->list) {
    if (o->type == kMenuTitleObject) {
      if (MenuObject* found = FindItemNamed(o, name)) return found;
    } else if (o->type == kMenuItemObject && o->handler && PlainItemName(o) == name) {
      return o;
    }
  }
  return nullptr;
}
}  // namespace

MenuObject* FindEditPopupItem(HWND window, int n) {
  static const char* const kNames[] = {"Undo", "Cut", "Copy", "Paste", "Clear", "Select All"};
  if (n < 0 || n >= static_cast<int>(sizeof kNames / sizeof kNames[0]) || !window) return nullptr;
  MenuObject* bar = ProgramMenusOfWindow(window);
  if (!bar) return nullptr;
  for (MenuObject* title : bar->list) {
    if (title->type != kMenuTitleObject || title->text.find("Edit") == std::string::npos) continue;
    if (MenuObject* item = FindItemNamed(title, kNames[n])) return item;
  }
  return nullptr;
}

int RunEditCommand(int n) {
  if (n < 0 || n > 127) return 0;
  int ran = 0;
  // An open inline edit takes the command before any window. The colours pushed here have to be
  // popped in reverse order to leave the port as found.
  if (InlineEdit().edit) {
    PushPortForeColor();
    PushPortBackColor();
    SetForeColor(RGB(0, 0, 0));
    SetBackColor(RGB(255, 255, 255));
    ran = InlineEditCommand(n, 0);
    PopPortBackColor();
    PopPortForeColor();
  } else if (WindowRec* front = FrontProgramWindow(false)) {
    // The front window's Edit menu runs it, as when chosen there.
    if (MenuObject* item = FindEditPopupItem(front->window, n)) {
      // Asked first, so a command that cannot run now reports 0. Once an item is found, the undo
      // fallback below is not tried.
      if (item->handler(kQueryCommand | item->number)) {
        RunMenuItem(item);
        ran = 1;
      }
    } else if (n == 0 && UndoCommand(kQueryCommand)) {
      ran = UndoCommand(0) ? 1 : 0;
    }
  }
  updates::uperiodic();
  return ran;
}

int MatchKeyCommand(const KeyPress& key, uint16_t classWord, int mode, bool windowCurrent, int categoryOnly) {
  if (key.key == 0) return -2;
  // Backspace in a window clears: edit command 4.
  if (key.key == VK_BACK && !(key.modifiers & 0x3C) && mode == 1 && classWord && categoryOnly < 0) {
    RunEditCommand(4);
    return 0;
  }
  const auto& cats = KeyCommandCategories();
  // Looks only in the categories the window admits. A number known elsewhere yields null, and the
  // search then goes on to other numbers with the same key.
  auto findIn = [&](int number) -> const KeyCommand* {
    for (size_t c = 0; c < cats.size(); ++c) {
      if (categoryOnly >= 0 && static_cast<int>(c) != categoryOnly) continue;
      if (!ClassAdmits(cats[c].classFilter, classWord)) continue;
      for (const KeyCommand& k : cats[c].commands)
        if (k.number == number) return &k;
    }
    return nullptr;
  };
  if (gLastFound.valid && categoryOnly < 0 && gLastFound.classWord == classWord && gLastFound.key.key == key.key &&
      (gLastFound.key.flags & 5) == (key.flags & 5)) {
    // The record is compared again, because the test above covered the key and its flags but not
    // the modifiers.
    const uint8_t* e = KeyAssignment(gLastFound.number);
    if (SameKey(e, key, kKeyFlagVirtual | kKeyFlagKeypad))
      if (const KeyCommand* k = findIn(gLastFound.number)) return RunKeyCommand(*k, mode);
  }
  // The first pass tells keypad and main keys apart, the second does not: keypad 5 prefers a
  // command learned on the keypad and falls back to one on the main 5.
  for (int pass = 0; pass < 2; ++pass) {
    const int mask = pass == 0 ? (kKeyFlagVirtual | kKeyFlagKeypad) : kKeyFlagVirtual;
    for (const Range& r : kRanges) {
      if (r.needsWindow && !windowCurrent) continue;
      for (int n = r.top; n >= r.bottom; --n) {
        if (!SameKey(KeyAssignment(n), key, mask)) continue;
        const KeyCommand* k = findIn(n);
        if (!k) continue;
        if (categoryOnly < 0) gLastFound = LastFound{key, classWord, n, true};
        // The first admitted hit ends the search, even if the command refuses with -2; a
        // lower-ranking command on the same key gets no turn.
        return RunKeyCommand(*k, mode);
      }
    }
  }
  return -2;
}

namespace {
bool gKeyRepeat = false;
uint32_t gLastKeyTick = 0;
bool gKeySeen = false;
}  // namespace

void NoteKeyTime(uint32_t now) {
  // Keys 150 ticks apart or closer count as repeating, so presses at 1000 and 1120 do. The
  // unsigned difference stays right when the tick counter wraps; gKeySeen keeps the first key out.
  gKeyRepeat = gKeySeen && now - gLastKeyTick <= 150;
  gLastKeyTick = now;
  gKeySeen = true;
}

bool KeysRepeating(uint32_t now) {
  if (gKeyRepeat && now - gLastKeyTick > 150) gKeyRepeat = false;
  return gKeyRepeat;
}
bool KeysRepeating() { return KeysRepeating(SysTicks()); }

int (*&StepKeyHook())(int key) {
  static int (*hook)(int) = nullptr;
  return hook;
}

int KeyCommandLookup(int vk, int modifiers, bool keypad) {
  NoteKeyTime(SysTicks());
  if (StepKeyHook() && modifiers == 0 && !keypad) {
    // The hook sees plain letters in lower case, Tab and Space; other keys become 0 and skip it. A
    // nonzero answer takes the key.
    const int typed = vk >= 'A' && vk <= 'Z' ? vk - 'A' + 'a' : vk == VK_TAB || vk == VK_SPACE ? vk : 0;
    if (typed && StepKeyHook()(typed)) return 0;
  }
  const KeyPress key = KeyPressOf(vk, modifiers, keypad);
  WindowRec* front = FrontProgramWindow(false);
  if (front && front->classNumber == kKeyCommandsClass) {
    // While the key command window is in front its handler gets the key and no command runs from
    // here, so that a key already in use can be learned.
    const int r = KeyCommandsWindowKey(key);
    InvalidateRect(front->window, nullptr, FALSE);
    return r;
  }
  // The Song Settings' page keys come before the global commands.
  if (front && front->classNumber == kSongSettingsClass && modifiers == 0 && vk >= 'A' && vk <= 'Z' &&
      SongSettingsKey(vk) == 0)
    return 0;
  const uint16_t classWord = front ? FrontClassWord(front) : 0;
  if (classWord) {
    // -2 comes back when no command fits and also when the fitting one cannot run. The Delete
    // fallback therefore probes with mode 3, so a global command that holds Delete but is refused
    // still blocks the clearing.
    const int r = MatchKeyCommand(key, classWord, 1, true);
    if (r != -2) return 0;
    // Delete that no command takes clears in the window.
    if (key.key == VK_DELETE && (key.flags & kKeyFlagVirtual) && !key.modifiers &&
        MatchKeyCommand(key, 0, 3, true) == -2 && RunEditCommand(4))
      return 0;
    return -2;
  }
  // With class word 0 only global commands are admitted, and the window range of kRanges is
  // searched if there is a front window.
  return MatchKeyCommand(key, 0, 1, front != nullptr) == -2 ? -2 : 0;
}

// ---- Defaults ------------------------------------------------------------------------

void LoadDefaultKeyCommands() {
  for (const KeyCommandCategory& c : KeyCommandCategories())
    for (const KeyCommand& k : c.commands) {
      char text[200];
      MenuKey key;
      MenuTextAndKey(k.name, text, sizeof text, &key);
      // A command without a default keeps its record as it is, so ResetSettings has to clear the
      // key bytes before calling this.
      if (!key.vk) continue;
      uint8_t* e = KeyAssignment(k.number);
      const KeyPress p = KeyPressOf(key.vk, key.modifiers, key.keypad);
      e[KeyByte::Key] = p.key;
      e[KeyByte::Modifiers] = p.modifiers;
      e[KeyByte::Flags] = p.flags;
    }
  // The older layout's table holds the same first commands.
  std::memcpy(PrefsBlock() + kPrefsOldKeys, PrefsBlock() + kPrefsKeys, kPrefsOldKeysSize);
  gLastFound.valid = false;
}

int MidiRemoteMessage(uint8_t status, uint8_t data1, uint8_t data2, bool learnHere) {
  // Just channel messages pass, 0x80 to 0xEF. The status is stored and compared whole, so an
  // assignment holds for its own channel alone.
  if (status < 0x80 || status >= 0xF0) return 0;
  data1 &= 0x7F;
  data2 &= 0x7F;
  // A note-off, a note-on without velocity or a value of 0 is a release.
  const bool press = (status & 0xF0) != 0x80 && data2 > 0;
  if (learnHere && (gLearn.options & 0x04)) {
    const auto& cats = KeyCommandCategories();
    // In learn mode a release is ignored and nothing runs, so the press being assigned does not
    // also fire an older command.
    if (!press || gLearn.selectedCategory < 0 || gLearn.selectedCategory >= static_cast<int>(cats.size())) return 0;
    const auto& commands = cats[static_cast<size_t>(gLearn.selectedCategory)].commands;
    if (gLearn.selectedIndex < 0 || gLearn.selectedIndex >= static_cast<int>(commands.size())) return 0;
    uint8_t* e = KeyAssignment(commands[static_cast<size_t>(gLearn.selectedIndex)].number);
    e[KeyByte::MidiStatus] = status;
    e[KeyByte::MidiData] = data1;
    e[KeyByte::MidiValue] = 1;
    PostUpdateEx(270, nullptr, -1, nullptr, nullptr);
    return 1;
  }
  if (!press) return 0;
  for (const Range& r : kRanges)
    for (int n = r.top; n >= r.bottom; --n) {
      const uint8_t* e = KeyAssignment(n);
      // The order of kRanges decides here too, but neither needsWindow nor the class filter is
      // looked at: a MIDI message works whatever window is in front.
      if (e[KeyByte::MidiStatus] != status || e[KeyByte::MidiData] != data1) continue;
      const KeyCommand* k = FindKeyCommand(n);
      if (!k) continue;
      return RunKeyCommand(*k, 1) == 0 ? 1 : 0;
    }
  return 0;
}

void SetMidiRemoteDefaults() {
  // 144 is note-on on channel 1, and the notes 1 to 6 go to these commands in order: note 1 to
  // command 3, note 3 to command 480. Other records keep what they have.
  const int commands[] = {3, 5, 480, 10, 11, 7};
  for (int i = 0; i < 6; ++i) {
    uint8_t* e = KeyAssignment(commands[i]);
    e[KeyByte::MidiStatus] = 144;
    e[KeyByte::MidiData] = static_cast<uint8_t>(i + 1);
    e[KeyByte::MidiValue] = 1;
  }
}

std::string AssignedKeyText(int number) {
  const uint8_t* e = KeyAssignment(number);
  if (!e || e[KeyByte::Key] == 0) return "";
  const std::string name = KeyName(e[KeyByte::Key], e[KeyByte::Flags]);
  if (name == " ") return "";
  std::string text;
  // Built in a fixed order, so Control, Shift and K read "Ctrl+Shift+K"; the other modifier bits
  // are not shown.
  if (e[KeyByte::Modifiers] & kModControl) text += "Ctrl+";
  if (e[KeyByte::Modifiers] & kModAlt) text += "Alt+";
  if (e[KeyByte::Modifiers] & kModShift) text += "Shift+";
  return text + name;
}

void RebuildMenuKeyMarks() { SetTransportMenuKeyTexts(AssignedKeyText); }

void ResetSettings(int kind) {
  uint8_t* block = PrefsBlock();
  switch (kind) {
    case 0: {
      if (AlertBox(1, "[1][Are you sure to|initialize all Preference|Settings except the|Key & MIDI Commands?]"
                      "[Cancel|Init]") != 2)
        return;
      // Set aside as a whole and copied back last, so the key and MIDI records survive both the
      // clearing and PrefsDefaults. As no key changes, the remembered match can stay.
      std::vector<uint8_t> keys(block + kPrefsKeys, block + kPrefsKeys + kPrefsKeysSize);
      std::memset(block, 0, kPrefsSize);
      PrefsDefaults();
      std::memcpy(block + kPrefsKeys, keys.data(), keys.size());
      return;
    }
    case 1:
      for (int n = 0; n < kKeyAssignments; ++n) {
        uint8_t* e = KeyAssignment(n);
        e[KeyByte::Key] = e[KeyByte::Modifiers] = e[KeyByte::Flags] = 0;
      }
      LoadDefaultKeyCommands();
      RebuildMenuKeyMarks();
      break;
    case 2:
      for (int n = 0; n < kKeyAssignments; ++n) {
        uint8_t* e = KeyAssignment(n);
        e[KeyByte::MidiStatus] = e[KeyByte::MidiData] = e[KeyByte::MidiValue] = 0;
      }
      break;
    case 3: std::memset(block + 11110, 0, 600); break;
    case 4: SetMidiRemoteDefaults(); break;
    default: return;
  }
  gLastFound.valid = false;
  RedrawAllViews();
}

// ---- Export and import ---------------------------------------------------------------

bool KeyCommandListed(const KeyCommand& command, const KeyListFilter& filter) {
  const uint8_t* e = KeyAssignment(command.number);
  const bool assigned = e && (e[KeyByte::Key] || e[KeyByte::MidiStatus]);
  switch (filter.kind) {
    case 1: return assigned;
    case 2: return !assigned;
    case 3: {
      // An empty search lists everything, as does a kind other than 1 to 3. Both sides are lowered
      // below, so case plays no part.
      if (filter.search.empty()) return true;
      std::string name = KeyCommandName(command), s = filter.search;
      for (char& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
      return name.find(s) != std::string::npos;
    }
    default: return true;
  }
}

std::string KeyCommandsText(const KeyListFilter& filter, size_t limit) {
  std::string text;
  auto pad = [](std::string s, size_t n) {
    if (s.size() < n) s.append(n - s.size(), ' ');
    return s;
  };
  auto add = [&](const std::string& line) {
    // Whole lines only: a line that does not fit ends the text.
    if (text.size() + line.size() > limit) return false;
    text += line;
    return true;
  };
  for (const KeyCommandCategory& c : KeyCommandCategories()) {
    std::vector<const KeyCommand*> listed;
    for (const KeyCommand& k : c.commands)
      if (KeyCommandListed(k, filter)) listed.push_back(&k);
    if (listed.empty()) continue;
    if (!add(std::string(" -------- ") + c.title + " -------- \r\n")) return text;
    for (const KeyCommand* k : listed) {
      const uint8_t* e = KeyAssignment(k->number);
      const std::string line = pad(ModifierMarks(e[KeyByte::Modifiers]), 12) + "\t" +
                               pad(KeyName(e[KeyByte::Key], e[KeyByte::Flags]), 10) + "\t" + KeyCommandName(*k) +
                               "\r\n";
      if (!add(line)) return text;
    }
    if (!add("\r")) return text;
  }
  return text;
}

void ExportKeyCommands(const KeyListFilter& filter) {
  const std::string text = KeyCommandsText(filter);
  ZeroScrap();
  PutScrap(static_cast<int32_t>(text.size()), kScrapText, text.data());
  AlertBox(1, "[1][The key commands can|now be pasted in your|word processor as text.][OK]");
}

int32_t ImportKeyCommandsFrom(const char* path) {
  if (!path || !*path) return 1;
  HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    AlertBox(1, "[1][The key commands could|not be read.][OK]");
    return 1;
  }
  const DWORD size = GetFileSize(file, nullptr);
  int32_t from = 0, count = 0;
  // The size decides which table is read. A file long enough for the current table is taken from
  // there, a shorter one from the older table; with neither, count stays 0 and the import fails
  // with nothing changed.
  if (size >= static_cast<DWORD>(kPrefsWithKeys)) {
    from = kPrefsKeys;
    count = kPrefsKeysSize;
  } else if (size >= static_cast<DWORD>(kPrefsOldKeys + kPrefsOldKeysSize)) {
    from = kPrefsOldKeys;
    count = kPrefsOldKeysSize;
  }
  std::vector<uint8_t> keys(static_cast<size_t>(count));
  bool read = false;
  if (count > 0 && SetFilePointer(file, from, nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER) {
    DWORD got = 0;
    // A short read counts as a failure, so half a table never gets into the preferences.
    read = ReadFile(file, keys.data(), static_cast<DWORD>(count), &got, nullptr) && got == static_cast<DWORD>(count);
  }
  CloseHandle(file);
  if (!read) return 1;
  // The older table is shorter and replaces just the first records; those beyond it keep their
  // assignments. The new keys are in force in memory from here on, even if the file below cannot
  // be written.
  std::memcpy(PrefsBlock() + kPrefsKeys, keys.data(), keys.size());
  gLastFound.valid = false;
  RebuildMenuKeyMarks();
  int32_t result = 0;
  const char* current = PrefsFilePath();
  if (current && *current && PrefsValid()) {
    // The new preferences are written beside the old file first; only once
    // they are safely on disk does the old file become the backup.
    const std::string target = current, fresh = target + ".new", backup = BackupName(target);
    // For "user.prf" this writes "user.prf.new", and "user.bak" later receives the old file.
    result = WriteBlockTo(fresh);
    if (result == 0) {
      const bool hadOld = GetFileAttributes(target.c_str()) != INVALID_FILE_ATTRIBUTES;
      if (hadOld) {
        // MoveFile does not overwrite, so the previous backup has to go first.
        DeleteFile(backup.c_str());
        if (!MoveFile(target.c_str(), backup.c_str())) result = static_cast<int32_t>(GetLastError() ? GetLastError() : 1);
      }
      if (result == 0 && !MoveFile(fresh.c_str(), target.c_str())) {
        result = static_cast<int32_t>(GetLastError() ? GetLastError() : 1);
        // The old file is already under its backup name at this point, so it is moved back to keep
        // preferences in place.
        if (hadOld) MoveFile(backup.c_str(), target.c_str());
      }
      if (result) DeleteFile(fresh.c_str());
    }
    if (result == 0) {
      const std::string oldName = "\"" + BaseName(target) + "\"", newName = "\"" + BaseName(backup) + "\"";
      AlertFormat(1, "[1][Your current file|&|has been renamed to|&.|][Ok]", {oldName.c_str(), newName.c_str()});
    } else {
      AlertFormat(1, "[1][The preferences could not|be written (error %6).|The old file is unchanged.][OK]",
                  {result});
    }
  }
  RedrawAllViews();
  return result;
}

int32_t ImportKeyCommands() {
  char path[MAX_PATH] = "";
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = FrameWindow();
  ofn.lpstrFilter = "Preferences\0*.PRF\0All Files\0*.*\0";
  ofn.lpstrFile = path;
  ofn.nMaxFile = sizeof path;
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  if (!GetOpenFileName(&ofn)) return 1;
  return ImportKeyCommandsFrom(path);
}

// ---- Learning ------------------------------------------------------------------------

KeyLearnState& KeyLearn() { return gLearn; }

int KeyCommandsWindowKey(const KeyPress& key) {
  const auto& cats = KeyCommandCategories();
  const bool learnKeys = (gLearn.options & 0x12) != 0;  // option bits 1 or 4
  const bool learnMidi = (gLearn.options & 0x04) != 0;
  // Bare Backspace clears an assignment, so it cannot be learned as a key itself.
  const bool backspace = key.key == VK_BACK && (key.flags & kKeyFlagVirtual) && !(key.modifiers & 0x3C);
  const bool valid = gLearn.selectedCategory >= 0 && gLearn.selectedCategory < static_cast<int>(cats.size()) &&
                     gLearn.selectedIndex >= 0 &&
                     gLearn.selectedIndex < static_cast<int>(cats[static_cast<size_t>(gLearn.selectedCategory)].commands.size());
  if (learnKeys || (learnMidi && backspace)) {
    if (!valid) return 0;
    const KeyCommandCategory& cat = cats[static_cast<size_t>(gLearn.selectedCategory)];
    const KeyCommand& command = cat.commands[static_cast<size_t>(gLearn.selectedIndex)];
    uint8_t* e = KeyAssignment(command.number);
    if (backspace) {
      // With both learn options on, the key bytes are cleared and the MIDI assignment stays.
      if (learnKeys) e[KeyByte::Key] = e[KeyByte::Modifiers] = e[KeyByte::Flags] = 0;
      else e[KeyByte::MidiStatus] = 0;
    } else {
      e[KeyByte::Key] = key.key;
      e[KeyByte::Modifiers] = key.modifiers;
      e[KeyByte::Flags] = key.flags;
    }
    gLastFound.valid = false;
    PostUpdateEx(270, nullptr, -1, nullptr, nullptr);
    if (learnKeys) RebuildMenuKeyMarks();
    if (e[KeyByte::Key]) {
      // Which command of the category already has the key: shown in the
      // window's row, no alert while learning.
      gInLearnStep = true;
      MatchKeyCommand(key, static_cast<uint16_t>(cat.classFilter), 0, true, gLearn.selectedCategory);
      gInLearnStep = false;
    }
    return 0;
  }
  // Without learning the key finds the command it runs.
  const int start = std::max(0, gLearn.selectedCategory);
  // Starts in the selected category and wraps round: from 6 of 8 the order is 6, 7, then 0 to 5.
  // Only the selection moves; the command found is not run.
  for (size_t i = 0; i < cats.size(); ++i) {
    const size_t c = (static_cast<size_t>(start) + i) % cats.size();
    for (size_t j = 0; j < cats[c].commands.size(); ++j)
      if (SameKey(KeyAssignment(cats[c].commands[j].number), key, kKeyFlagVirtual | kKeyFlagKeypad)) {
        gLearn.selectedCategory = static_cast<int>(c);
        gLearn.selectedIndex = static_cast<int>(j);
        gLearn.scrollTo = static_cast<int>(j);
        PostUpdateEx(270, nullptr, -1, nullptr, nullptr);
        return 0;
      }
  }
  return -2;
}
