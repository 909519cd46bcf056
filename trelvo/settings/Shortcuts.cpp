#include "trelvo/settings/Shortcuts.h"

#include <vector>

namespace {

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

std::vector<ACCEL> Entries(HACCEL table) {
  std::vector<ACCEL> entries;
  if (!table) return entries;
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
      if (depth < 3) Rewrite(sub, entries, table, depth + 1);
      continue;
    }
    const UINT id = GetMenuItemID(menu, i);
    if (!text[0] || id == 0 || id == static_cast<UINT>(-1)) continue;
    std::string label = text;
    const size_t tab = label.find('\t');
    if (tab != std::string::npos) label.resize(tab);
    std::string keys;
    if (GetCommandShortcuts(table, id, &keys) > 0) label += "\t" + keys;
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
  if (!(entry.fVirt & FVIRTKEY)) return text + static_cast<char>(key);
  if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z')) return text + static_cast<char>(key);
  if (key >= 96 && key <= 105) return text + "Numeric Pad " + std::to_string(key - 96);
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
  for (int i = 0; i < GetMenuItemCount(menu); ++i)
    if (HMENU sub = GetSubMenu(menu, i)) Rewrite(sub, entries, table, 1);
}
