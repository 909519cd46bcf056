/*
 * Turns accelerator tables into readable key texts, puts them into the menus, and reads and writes
 * key sets as numbered profile entries. A load checks the whole set first, then InstallShortcuts
 * swaps it into the main frame and relabels the menu bar through SetMenuShortcutTexts, Rewrite and
 * GetCommandShortcuts. The frame's m_hAccelTable is the shared state: CurrentShortcutTable reads
 * it and InstallShortcuts replaces it.
 */
#include "trelvo/settings/Shortcuts.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "trelvo/app/ResourceStrings.h"
#include "host/kernel/Profile.h"
#include "host/user/MessageBox.h"
#include "host/user/Resources.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Progress.h"
#include "trelvo/settings/ShortcutStrings.h"

namespace {

// Null means no name here; ShortcutText handles letters, digits, numeric pad digits and F keys
// before asking, and punctuation afterwards.
const char* KeyName(WORD key) {
  switch (key) {
    case 8: return "Back";
    case 9: return "Tab";
    case 12: return "Clear";
    case 13: return "Return";
    case 18: return "Menu";
    case 19: return "Pause";
    case 20: return "Capital";
    case 27: return "Escape";
    case 32: return "Space";
    case 33: return "Page Up";
    case 34: return "Page Down";
    case 35: return "End";
    case 36: return "Home";
    case 37: return "Cursor Left";
    case 38: return "Cursor Up";
    case 39: return "Cursor Right";
    case 40: return "Cursor Down";
    case 41: return "Select";
    case 42: return "Print";
    case 43: return "Execute";
    case 44: return "Snapshot";
    case 45: return "Insert";
    case 46: return "Delete";
    case 106: return "'*'";
    case 107: return "'+'";
    case 108: return "Separator";
    case 109: return "'-'";
    case 110: return "Decimal";
    case 111: return "'/'";
    default: return nullptr;
  }
}

constexpr const char* kSection = "Accelerators";
// More entries than any key set can hold: the count is not believed.
constexpr long kMostEntries = 4096;

std::vector<ACCEL> Entries(HACCEL table) {
  std::vector<ACCEL> entries;
  if (!table) return entries;
  // With a null buffer the call only returns the number of entries, which sizes the vector for the
  // real copy.
  const int n = CopyAcceleratorTable(table, nullptr, 0);
  if (n <= 0) return entries;
  entries.resize(static_cast<size_t>(n));
  CopyAcceleratorTable(table, entries.data(), n);
  return entries;
}

void Rewrite(HMENU menu, const std::vector<ACCEL>& entries, HACCEL table, int depth) {
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    HMENU sub = GetSubMenu(menu, i);
    char text[256] = "";
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    if (sub) {
      // The submenus of the bar start at depth 1, so three levels are relabelled and anything
      // deeper keeps its text.
      if (depth < 3) Rewrite(sub, entries, table, depth + 1);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    // Separators and items without text or command are left as they are.
    if (!text[0] || id == 0 || id == static_cast<UINT>(-1)) continue;
    std::string label = text;
    const size_t tab = label.find('\t');
    // Cutting at the tab drops the old keys, so repeated runs replace them: "Open\tCtrl+O" becomes
    // "Open" before the current keys are added, and stays "Open" if the command has none.
    if (tab != std::string::npos) label.resize(tab);
    std::string keys;
    if (GetCommandShortcuts(table, id, &keys) > 0) label += "\t" + keys;
    // ModifyMenu sets the item's state anew, so the grayed, checked and disabled bits are read
    // first and passed back in.
    const UINT state = GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & (MF_GRAYED | MF_CHECKED | MF_DISABLED);
    ModifyMenu(menu, static_cast<UINT>(i), MF_BYPOSITION | MF_STRING | state, id, label.c_str());
  }
}

}  // namespace

std::string ShortcutText(const ACCEL& entry) {
  std::string text;
  if (entry.fVirt & FCONTROL) text += "Ctrl+";
  if (entry.fVirt & FALT) text += "Alt+";
  if (entry.fVirt & FSHIFT) text += "Shft+";
  const WORD key = entry.key;
  // Without FVIRTKEY the key is a character code, not a virtual key: 46 is then '.', while as a
  // virtual key it is "Delete".
  if (!(entry.fVirt & FVIRTKEY)) return text + static_cast<char>(key);
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return text + static_cast<char>(key);
  if (key >= 96 && key <= 105) return text + "Numeric Pad " + std::to_string(key - 96);
  // Key 112 gives "F 1" and key 123 gives "F 12".
  if (key >= 112 && key <= 123) return text + "F " + std::to_string(key - 111);
  if (const char* name = KeyName(key)) return text + name;
  // A key that gives a character without Shift shows that character (the
  // punctuation keys of the standard layout).
  static const struct {
    WORD key;
    char c;
  } kPunctuation[] = {{0xBA, ';'}, {0xBB, '='}, {0xBC, ','}, {0xBD, '-'}, {0xBE, '.'}, {0xBF, '/'},
                      {0xC0, '`'}, {0xDB, '['}, {0xDC, '\\'}, {0xDD, ']'}, {0xDE, '\''}};
  for (const auto& p : kPunctuation)
    if (p.key == key) return text + p.c;
  return text + "Unknown";
}

// Appends to text without clearing it, separating several keys with ", "; with a null text it only
// counts.
int GetCommandShortcuts(HACCEL table, UINT command, std::string* text) {
  int n = 0;
  for (const ACCEL& a : Entries(table)) {
    if (a.cmd != command) continue;
    if (text) {
      if (n) *text += ", ";
      *text += ShortcutText(a);
    }
    ++n;
  }
  return n;
}

void SetMenuShortcutTexts(HMENU menu, HACCEL table) {
  if (!menu) return;
  const std::vector<ACCEL> entries = Entries(table);
  // The entries of the bar itself are not rewritten, only the submenus below them.
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (HMENU sub = GetSubMenu(menu, i)) Rewrite(sub, entries, table, 1);
}

std::vector<ACCEL> ShortcutEntries(HACCEL table) { return Entries(table); }

// The frame keeps the table, and the next InstallShortcuts destroys it, so the handle must not be
// held across an install.
HACCEL CurrentShortcutTable() {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  return frame ? frame->m_hAccelTable : nullptr;
}

bool InstallShortcuts(const std::vector<ACCEL>& entries) {
  auto* frame = dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
  // An empty set is refused, which leaves the present keys in force.
  if (!frame || entries.empty()) return false;
  HACCEL table = ::CreateAcceleratorTable(const_cast<ACCEL*>(entries.data()), static_cast<int>(entries.size()));
  if (!table) return false;
  // The old table is destroyed only after the new one exists and is in the frame, so a failed
  // creation loses no keys.
  HACCEL old = frame->m_hAccelTable;
  frame->m_hAccelTable = table;
  if (old && old != table) ::DestroyAcceleratorTable(old);
  if (frame->m_hWnd)
    if (HMENU bar = ::GetMenu(frame->m_hWnd)) {
      SetMenuShortcutTexts(bar, table);
      frame->DrawMenuBar();
    }
  return true;
}

std::vector<ACCEL> DefaultShortcuts() {
  std::vector<ACCEL> entries;
  if (const host::AcceleratorResource* r =
          host::FindAcceleratorResource(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME_MENU)))
    for (const auto& e : r->entries) entries.push_back(ACCEL{static_cast<BYTE>(e.fVirt | FNOINVERT), e.key, e.cmd});
  return entries;
}

// Changes the running keys only; the stored set is not written here.
void InstallDefaultShortcuts() { InstallShortcuts(DefaultShortcuts()); }

bool LoadShortcuts(const char* file) {
  EnsureShortcutStrings();
  char text[64] = "";
  if (file)
    GetPrivateProfileString(kSection, "AccelNumbers", "0", text, sizeof text, file);
  else
    GetIniString(kSection, "AccelNumbers", "0", text, sizeof text);
  char* end = nullptr;
  const long count = std::strtol(text, &end, 10);
  // The whole text must be a number: an empty text or "12x" counts as damaged.
  const bool counted = end && end != text && *end == '\0';
  // Zero, also the default for a missing entry, means that no set is stored, so this returns
  // without a message.
  if (counted && count == 0) return false;
  // A set that cannot be read whole is not installed: a key table with
  // holes would leave commands without the keys the user gave them.
  bool damaged = !counted || count < 0 || count > kMostEntries;
  std::vector<ACCEL> entries;
  if (!damaged) {
    entries.assign(static_cast<size_t>(count), ACCEL{});
    StartProgress(0, count, IDS_LOADING_SHORTCUTS);
    for (long i = 0; i < count && !damaged; ++i) {
      char key[16];
      // The name must match the one SaveShortcuts writes: index 7 gives "Acc007".
      std::snprintf(key, sizeof key, "Acc%03ld", i);
      text[0] = '\0';
      if (file)
        GetPrivateProfileString(kSection, key, "", text, sizeof text, file);
      else
        GetIniString(kSection, key, "", text, sizeof text);
      unsigned long flags = 0, vk = 0, command = 0;
      char rest = 0;
      // The trailing %c catches surplus text. "b 53 e103" yields exactly three values (flags 0x0B,
      // key 0x53, command 0xE103) and shows as Ctrl+S; a fourth item makes the result 4 and the
      // set damaged. The limits keep the casts below from cutting off bits.
      if (std::sscanf(text, "%lx %lx %lx %c", &flags, &vk, &command, &rest) != 3 || flags > 0xFF || vk > 0xFFFF ||
          command > 0xFFFF) {
        damaged = true;
        break;
      }
      entries[static_cast<size_t>(i)] = ACCEL{static_cast<BYTE>(flags), static_cast<WORD>(vk), static_cast<WORD>(command)};
      SetProgress(i + 1, 0);
    }
    // Reached after a damaged entry too, so each StartProgress is matched.
    EndProgress();
  }
  if (damaged) {
    const std::string where = file ? std::string(file) : std::string(ProfilePath());
    MessageBoxText(host::Format(LoadResString(IDS_SHORTCUTS_DAMAGED, nullptr), where.c_str()).c_str(),
                   MB_OK | MB_ICONEXCLAMATION);
    return false;
  }
  if (!InstallShortcuts(entries)) return false;
  // A set from a named file also becomes the stored one, but only once it is installed, so a
  // refused set does not overwrite the stored keys.
  if (file) SaveShortcuts(entries, nullptr);
  return true;
}

// A null file means the program's own profile. Entries left from an earlier, longer set stay
// there, but LoadShortcuts stops at AccelNumbers.
bool SaveShortcuts(const std::vector<ACCEL>& entries, const char* file) {
  bool ok = true;
  auto put = [&](const char* key, const char* value) {
    const BOOL written = file ? WritePrivateProfileString(kSection, key, value, file) : WriteIniString(kSection, key, value);
    // One failed write makes the result false, yet the remaining entries are still attempted.
    ok = ok && written;
  };
  put("AccelNumbers", std::to_string(entries.size()).c_str());
  for (size_t i = 0; i < entries.size(); ++i) {
    char key[32], value[40];
    std::snprintf(key, sizeof key, "Acc%03zu", i);
    std::snprintf(value, sizeof value, "%lx %lx %lx", static_cast<unsigned long>(entries[i].fVirt),
                  static_cast<unsigned long>(entries[i].key), static_cast<unsigned long>(entries[i].cmd));
    put(key, value);
  }
  return ok;
}
