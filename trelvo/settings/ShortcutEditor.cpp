/*
 * Runs a modal dialog in which the user gives keys to menu commands and hides menu items, and
 * rebuilds the frame's menus from the result. The menu is flattened into a vector of lines that
 * runs parallel to the dialog's list box, and the handlers change the marks in that vector and
 * then redraw the list. The two halves take effect at different times: key changes are installed
 * and stored as they are made, while hidden items reach the live menus when OK is pressed. Marks
 * are set on command lines first and the popup lines are worked out from them afterwards, so each
 * change of marks to single lines is followed by UpdatePopupLines.
 */
#include "trelvo/settings/ShortcutEditor.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "host/afx/Afx.h"
#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/gdi/Text.h"
#include "host/kernel/Memory.h"
#include "host/user/Clipboard.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Messages.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Resources.h"
#include "host/user/Window.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ShellResources.h"
#include "trelvo/app/StartWizard.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ShortcutStrings.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/store/FileDialogs.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/MessageBoxes.h"

namespace {

// Id of the menu resource tried first as the document menu. Where no such resource exists, the
// editor lists the frame's own menu and RebuildMenusWithConfig skips its document step.
constexpr UINT kDocumentMenu = 3;

// An item's text up to its first tab, without its first "&"; whether it
// had one.
std::string ItemLabel(const char* text, bool* hadMnemonic = nullptr) {
  // The text is cut at the tab before the "&" is looked for, so an "&" in the shortcut part does
  // not count as a mnemonic. "&Open\tCtrl+O" becomes "Open" and reports true.
  std::string t = text;
  const size_t tab = t.find('\t');
  if (tab != std::string::npos) t.resize(tab);
  const size_t amp = t.find('&');
  if (hadMnemonic) *hadMnemonic = amp != std::string::npos;
  if (amp != std::string::npos) t.erase(amp, 1);
  return t;
}

// Stays empty when the item has no text, as with a separator; the callers that list items use that
// to skip it. Texts longer than 255 characters are cut to fit the buffer.
std::string ItemText(HMENU menu, int position) {
  char text[256] = "";
  ::GetMenuString(menu, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
  return text;
}

// Appends the menu depth first, so a popup line is followed directly by the lines below it. A
// popup "File" holding Open, a separator and Exit gives three lines, with 2 in the popup's value.
// Popups at level 3 are still listed, but their contents are not, so their count is 0.
void WalkMenu(HMENU menu, int level, std::vector<MenuLine>* lines) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    const std::string text = ItemText(menu, i);
    HMENU sub = ::GetSubMenu(menu, i);
    const UINT command = sub ? 0 : ::GetMenuItemID(menu, i);
    // Separators have no text and drop out. The id must fit into 16 bits because the level is
    // stored from bit 16 upward; GetMenuItemID's error value of -1 is filtered out here too.
    if (text.empty() || (!sub && command >= 0x10000)) continue;
    bool mnemonic = false;
    MenuLine line;
    line.text = std::string(static_cast<size_t>(level), '\t') + ItemLabel(text.c_str(), &mnemonic);
    // The 100 dashes draw a rule behind a popup's name. They become part of the line's text, so
    // Description has to cut them off again.
    if (sub && mnemonic) line.text += std::string(100, '-');
    line.value = command | (static_cast<DWORD>(level) << 16);
    lines->push_back(line);
    if (!sub) continue;
    // Kept as an index, not a reference: the recursion adds to the same vector and may move its
    // elements. The count is written only after the recursion, when the number of lines below the
    // popup is known.
    const size_t at = lines->size() - 1;
    if (level < 3) WalkMenu(sub, level + 1, lines);
    (*lines)[at].value = static_cast<DWORD>(lines->size() - at - 1) | kLinePopup | (static_cast<DWORD>(level) << 16);
  }
}

// This bit decides how the low part of the value is read: a command id on an ordinary line, the
// number of lines below it on a popup line. Test it before treating LineCommand as a command.
bool IsPopupLine(const MenuLine& l) { return (l.value & kLinePopup) != 0; }
bool IsHiddenLine(const MenuLine& l) { return (l.value & kLineHidden) != 0; }
// Changes the hidden mark of this one line and leaves command, level and popup bit alone.
// SetLineHidden is the way to hide a command, since it also reaches the command's other lines.
void SetBit(MenuLine& l, bool hidden) { l.value = hidden ? (l.value | kLineHidden) : (l.value & ~kLineHidden); }

// Each label is pushed before its item is tested and popped again when the search below it fails,
// so on success the path holds exactly the labels from the top level to the command. Popups are
// entered down to depth 3; a command further below counts as not found.
bool FindPath(HMENU menu, UINT command, int depth, std::vector<std::string>* path) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    HMENU sub = ::GetSubMenu(menu, i);
    path->push_back(ItemLabel(ItemText(menu, i).c_str()));
    if (sub ? (depth < 3 && FindPath(sub, command, depth + 1, path)) : ::GetMenuItemID(menu, i) == command)
      return true;
    path->pop_back();
  }
  return false;
}

// Writes one text line for each item, indented by a tab per level. A single shortcut stands on the
// item's own line after two tabs; with none the line just ends, and with two or more each one gets
// a line of its own beneath the item. Submenus are followed one level deeper than in WalkMenu.
void ListItems(HMENU menu, int level, const std::vector<ACCEL>& keys, std::string* out) {
  for (int i = 0; i < ::GetMenuItemCount(menu); ++i) {
    const std::string text = ItemText(menu, i);
    HMENU sub = ::GetSubMenu(menu, i);
    const UINT command = sub ? 0 : ::GetMenuItemID(menu, i);
    if (text.empty() || (!sub && command >= 0x10000)) continue;
    *out += std::string(static_cast<size_t>(level), '\t') + ItemLabel(text.c_str());
    std::vector<std::string> shortcuts;
    if (!sub)
      for (const ACCEL& a : keys)
        if (a.cmd == command) shortcuts.push_back(ShortcutText(a));
    if (shortcuts.size() == 1) {
      *out += "\t\t" + shortcuts[0] + "\r\n";
    } else {
      *out += "\r\n";
      for (const std::string& s : shortcuts) *out += "\t\t" + s + "\r\n";
    }
    if (sub && level < 4) ListItems(sub, level + 1, keys, out);
  }
}

// Null when there is no main window yet or it is of another class, so callers test the result
// before using it.
CMainFrame* MainFrame() { return dynamic_cast<CMainFrame*>(AfxGetMainWnd()); }
HMENU MainMenuBar() {
  CMainFrame* frame = MainFrame();
  return frame && frame->m_hWnd ? ::GetMenu(frame->m_hWnd) : nullptr;
}

bool HasMenuResource(UINT id) { return host::FindMenuResource(nullptr, MAKEINTRESOURCE(id)) != nullptr; }

// The document menu as its resource holds it; this program's project
// windows show the frame's menu when there is no document menu of its own.
HMENU LoadDocumentMenu() {
  return ::LoadMenu(nullptr, MAKEINTRESOURCE(HasMenuResource(kDocumentMenu) ? kDocumentMenu : IDR_MAINFRAME_MENU));
}

// --- The dialogs' templates ----------------------------------------------

void RegisterTemplates() {
  // The dialogs are built in code and registered under their ids, which has to happen before
  // DialogBoxParam asks for those ids. The flag keeps repeated openings of the editor from
  // registering them again.
  static std::once_flag once;
  std::call_once(once, [] {
    constexpr DWORD kVisible = WS_VISIBLE, kTab = WS_TABSTOP | WS_VISIBLE;
    constexpr DWORD kButton = BS_PUSHBUTTON | kTab, kGroup = BS_GROUPBOX | kVisible;
    host::DialogResource d =
        host::MakeDialogResource(IDD_EDIT_ACCELERATORS, "Edit Keyboard Shortcuts", host::kModalDialogStyle, 440, 282);
    // The menu list must not be given LBS_SORT: entry i of the list box stands for element i of
    // Editor::lines. LBS_HASSTRINGS makes the owner-drawn list keep its own copy of the texts.
    d.items = {
        {"LISTBOX", "", IDC_MENU_LINES, 7, 7, 240, 206,
         LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_EXTENDEDSEL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL |
             WS_BORDER | kTab},
        {"BUTTON", "Menuediting", -1, 7, 216, 240, 60, kGroup},
        {"BUTTON", "&Show Menu Item(s)", IDC_SHOW_LINES, 13, 228, 74, 14, kButton},
        {"BUTTON", "H&ide Menu Item(s)", IDC_HIDE_LINES, 91, 228, 74, 14, kButton},
        {"BUTTON", "Restore default", IDC_DEFAULT_MENU, 169, 228, 72, 14, kButton},
        {"BUTTON", "Load", IDC_LOAD_MENU_FILE, 13, 254, 50, 14, kButton},
        {"BUTTON", "Save", IDC_SAVE_MENU_FILE, 67, 254, 50, 14, kButton},
        {"BUTTON", "Description", -1, 255, 4, 178, 40, kGroup},
        {"EDIT", "", IDC_LINE_DESCRIPTION, 261, 15, 166, 24,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER | kVisible},
        {"BUTTON", "Shortcut", -1, 255, 48, 178, 82, kGroup},
        {"LISTBOX", "", IDC_LINE_SHORTCUTS, 261, 59, 100, 48, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | kTab},
        {"BUTTON", "&Delete", IDC_DELETE_SHORTCUT, 367, 59, 60, 14, kButton},
        {"BUTTON", "Restore default", IDC_DEFAULT_SHORTCUTS, 367, 77, 60, 14, kButton},
        {"BUTTON", "Load", IDC_LOAD_SHORTCUTS, 261, 111, 50, 14, kButton},
        {"BUTTON", "Save", IDC_SAVE_SHORTCUTS, 315, 111, 50, 14, kButton},
        {"BUTTON", "New Shortcut", -1, 255, 134, 178, 88, kGroup},
        {"STATIC",
         "Click in the box below and type in the desired key combination for the selected menu item and press "
         "\"Assign\". Do not assign  the keys \"Space\", \"Insert\", \"Esc\" and \"F1\" , they are hard coded for "
         "special functions.",
         -1, 261, 144, 166, 40, SS_LEFT | kVisible},
        {"msctls_hotkey32", "Hotkey1", IDC_NEW_SHORTCUT, 261, 186, 166, 13, WS_BORDER | kTab},
        {"BUTTON", "&Assign new Shortcut", IDC_ASSIGN_SHORTCUT, 261, 203, 90, 14, kButton},
        {"BUTTON", "Sho&w Shortcut list...", IDC_SHOW_SHORTCUT_LIST, 255, 228, 90, 14, kButton},
        {"BUTTON", "&OK", IDOK, 255, 262, 54, 14, BS_DEFPUSHBUTTON | kTab},
        {"BUTTON", "Cancel", IDCANCEL, 315, 262, 54, 14, kButton},
        {"BUTTON", "&Help", IDC_EDITOR_HELP, 375, 262, 54, 14, kButton},
    };
    host::RegisterDialog(nullptr, d);

    host::DialogResource list =
        host::MakeDialogResource(IDD_ACCEL_LIST, "List of assigned Shortcuts", host::kModalDialogStyle, 300, 240);
    list.items = {
        {"EDIT", "", IDC_ACCEL_LIST_TEXT, 7, 7, 286, 206,
         ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_VSCROLL | WS_BORDER | kTab},
        {"BUTTON", "OK", IDOK, 7, 219, 54, 14, BS_DEFPUSHBUTTON | kTab},
        {"BUTTON", "Copy", IDC_ACCEL_LIST_COPY, 67, 219, 54, 14, kButton},
    };
    host::RegisterDialog(nullptr, list);
  });
}

// --- The listing ------------------------------------------------------------

// The field draws no tab stops: each tab shows as four blanks there. The
// listing itself, with its tabs, is what Copy puts on the clipboard.
std::string Spaced(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\t' ? std::string(4, ' ') : std::string(1, c);
  return shown;
}

// Does nothing when the clipboard cannot be opened. The block is one byte larger than the text,
// for the terminating zero that CF_TEXT requires.
void CopyText(HWND owner, const std::string& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  // Clipboard data must be in movable global memory, and it has to be unlocked before it is handed
  // over.
  if (HGLOBAL data = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1)) {
    if (char* bytes = static_cast<char*>(GlobalLock(data))) {
      std::memcpy(bytes, text.c_str(), text.size() + 1);
      GlobalUnlock(data);
      // After a successful call the block belongs to the system and must not be freed here; only a
      // refused block is still ours to release.
      if (!SetClipboardData(CF_TEXT, data)) GlobalFree(data);
    } else {
      GlobalFree(data);
    }
  }
  CloseClipboard();
}

INT_PTR CALLBACK AccelListProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Points to a string owned by the caller, which lives as long as the modal dialog runs. It is
  // null for messages that arrive before WM_INITDIALOG, hence the test before copying.
  auto* text = reinterpret_cast<std::string*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      text = reinterpret_cast<std::string*>(lParam);
      *text = ShortcutListText(MainMenuBar(), CurrentShortcutTable());
      HWND field = GetDlgItem(dialog, IDC_ACCEL_LIST_TEXT);
      const int stops[6] = {10, 20, 30, 40, 50, 60};
      SendMessage(field, EM_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(stops));
      SetWindowText(field, Spaced(*text).c_str());
      // The listing is read from its top, nothing selected.
      SetFocus(GetDlgItem(dialog, IDOK));
      // FALSE keeps the focus set just above; TRUE would let the dialog manager move it to the
      // first tab stop, the text field.
      return FALSE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDC_ACCEL_LIST_COPY) {
        // The selection only shows the user what was copied. The clipboard text comes from the
        // string, which still has its tabs, and not from the field, where they are blanks.
        SendDlgItemMessage(dialog, IDC_ACCEL_LIST_TEXT, EM_SETSEL, 0, -1);
        if (text) CopyText(dialog, *text);
        return TRUE;
      }
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// --- The editor -------------------------------------------------------------

struct Editor {
  // Set in WM_INITDIALOG before anything else uses the structure, because Item finds every control
  // through it. The structure lives on the stack of EditShortcutsAndMenu for the whole run of the
  // dialog.
  HWND dialog = nullptr;
  // Same order and same length as the entries of the menu list box, so a list index is also an
  // index here.
  std::vector<MenuLine> lines;
  // The hot-key control's own window procedure; null until HotKeyInput has been put in its place.
  WNDPROC hotKeyProc = nullptr;
};

HWND Item(const Editor& e, int id) { return GetDlgItem(e.dialog, id); }

std::vector<int> SelectedLines(const Editor& e) {
  HWND list = Item(e, IDC_MENU_LINES);
  // LB_GETSELCOUNT answers LB_ERR, which is -1, on failure; the clamp below turns that into an
  // empty selection instead of a huge vector size.
  const int n = static_cast<int>(SendMessage(list, LB_GETSELCOUNT, 0, 0));
  std::vector<int> selected(static_cast<size_t>(std::max(n, 0)));
  if (n > 0) SendMessage(list, LB_GETSELITEMS, static_cast<WPARAM>(n), reinterpret_cast<LPARAM>(selected.data()));
  return selected;
}

// The selected line for the shortcut side: -1 without one.
int SelectedLine(const Editor& e) {
  const std::vector<int> selected = SelectedLines(e);
  // When several lines are selected the first one counts. An index beyond the lines is treated
  // like no selection, so callers can index e.lines with any result that is not negative.
  return selected.empty() || static_cast<size_t>(selected[0]) >= e.lines.size() ? -1 : selected[0];
}

// The list's values follow the lines; the list is drawn again.
void ShowLines(Editor& e) {
  HWND list = Item(e, IDC_MENU_LINES);
  for (size_t i = 0; i < e.lines.size(); ++i)
    SendMessage(list, LB_SETITEMDATA, static_cast<WPARAM>(i), static_cast<LPARAM>(e.lines[i].value));
  // Changing item data does not repaint the list, and DrawLine takes the hidden marks from
  // e.lines, so the repaint has to be asked for.
  InvalidateRect(list, nullptr, TRUE);
}

// Reads a fresh copy of the menu resource and not the live menu, so items that are hidden at the
// moment appear in the list and can be shown again. The copy can be destroyed at once because the
// lines hold their own texts.
void FillLines(Editor& e) {
  HMENU menu = LoadDocumentMenu();
  e.lines = menu ? MenuLines(menu) : std::vector<MenuLine>{};
  if (menu) ::DestroyMenu(menu);
  HWND list = Item(e, IDC_MENU_LINES);
  const int stops[6] = {16, 32, 48, 64, 80, 96};
  SendMessage(list, LB_SETTABSTOPS, 6, reinterpret_cast<LPARAM>(stops));
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  for (const MenuLine& l : e.lines) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(l.text.c_str()));
  // The configuration holds commands only. The commands are marked first, and the popups then take
  // their marks from them.
  MarkHiddenLines(e.lines, GetMenuConfig());
  UpdatePopupLines(e.lines);
  ShowLines(e);
}

// What the description shows for a command: its string-table text up to
// the first line break, else where it stands in the menu.
std::string Description(const Editor& e, size_t index) {
  // The command id doubles as the string id, so the index must be that of a command line; on a
  // popup line the same bits hold a count. Both callers check this first.
  const std::string text = LoadResString(LineCommand(e.lines[index].value), nullptr);
  const std::string first = text.substr(0, text.find('\n'));
  if (!first.empty()) return first;
  std::vector<std::string> path;
  int level = LineLevel(e.lines[index].value);
  auto label = [&](size_t i) {
    std::string t = e.lines[i].text;
    t.erase(0, t.find_first_not_of('\t'));
    // Takes off the rule of 100 dashes that WalkMenu put behind popup names.
    if (IsPopupLine(e.lines[i]) && t.size() >= 100 && t.compare(t.size() - 100, 100, std::string(100, '-')) == 0)
      t.resize(t.size() - 100);
    return t;
  };
  path.push_back(label(index));
  // Walks upward; since the lines are in depth-first order, the nearest popup one level higher is
  // the parent. For "All" at level 2 this finds "Select" at level 1 and then "Edit" at level 0,
  // which gives "Edit -> Select -> All".
  for (size_t i = index; i-- > 0 && level > 0;)
    if (IsPopupLine(e.lines[i]) && LineLevel(e.lines[i].value) == level - 1) {
      path.insert(path.begin(), label(i));
      --level;
    }
  std::string joined;
  for (const std::string& p : path) joined += (joined.empty() ? "" : " -> ") + p;
  return joined;
}

void FillShortcuts(Editor& e, UINT command) {
  HWND list = Item(e, IDC_LINE_SHORTCUTS);
  SendMessage(list, LB_RESETCONTENT, 0, 0);
  // The shortcuts are listed in table order, and OnDelete counts on that to find the entry again
  // by its position in the list.
  for (const ACCEL& a : ShortcutEntries(CurrentShortcutTable()))
    if (a.cmd == command) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(ShortcutText(a).c_str()));
  // The first shortcut is preselected, so Delete works without a click in the list. With an empty
  // list there is still no selection, and OnDelete gives its message.
  SendMessage(list, LB_SETCURSEL, 0, 0);
}

void OnSelectionChange(Editor& e) {
  const std::vector<int> selected = SelectedLines(e);
  // No selection counts as single here: the buttons stay enabled and CommandLineForShortcut
  // answers with a message. With two or more lines there is no one command to act on, so
  // description and shortcuts are emptied.
  const bool single = selected.size() < 2;
  EnableWindow(Item(e, IDC_DELETE_SHORTCUT), single);
  EnableWindow(Item(e, IDC_ASSIGN_SHORTCUT), single);
  if (!single) {
    SetDlgItemText(e.dialog, IDC_LINE_DESCRIPTION, "");
    SendDlgItemMessage(e.dialog, IDC_LINE_SHORTCUTS, LB_RESETCONTENT, 0, 0);
    return;
  }
  const int index = SelectedLine(e);
  if (index < 0) return;
  const MenuLine& line = e.lines[static_cast<size_t>(index)];
  if (IsPopupLine(line)) {
    SetDlgItemText(e.dialog, IDC_LINE_DESCRIPTION, "Popup");
    SendDlgItemMessage(e.dialog, IDC_LINE_SHORTCUTS, LB_RESETCONTENT, 0, 0);
    return;
  }
  SetDlgItemText(e.dialog, IDC_LINE_DESCRIPTION, Description(e, static_cast<size_t>(index)).c_str());
  FillShortcuts(e, LineCommand(line.value));
  SaveShortcuts(ShortcutEntries(CurrentShortcutTable()), nullptr);
}

// The selected command line, or -1 after the message that there is none.
int CommandLineForShortcut(const Editor& e) {
  const int index = SelectedLine(e);
  if (index < 0) {
    MessageBoxId(IDS_NO_LINE_MARKED, MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  if (IsPopupLine(e.lines[static_cast<size_t>(index)])) {
    MessageBoxId(IDS_LINE_IS_POPUP, MB_OK | MB_ICONEXCLAMATION);
    return -1;
  }
  return index;
}

// Where the command stands for the question about a taken key: the menu
// bar's path, else the editor's own line.
std::string MenuPathForQuestion(const Editor& e, UINT command) {
  std::string path = CommandMenuPath(MainMenuBar(), command);
  if (!path.empty()) return path;
  for (size_t i = 0; i < e.lines.size(); ++i)
    if (!IsPopupLine(e.lines[i]) && LineCommand(e.lines[i].value) == command) return Description(e, i);
  return path;
}

void StoreTable(std::vector<ACCEL>& entries) {
  // Saved only when the table could be installed, so that a rejected set does not replace the
  // stored one.
  if (InstallShortcuts(entries)) SaveShortcuts(entries, nullptr);
}

void OnAssign(Editor& e) {
  const int index = CommandLineForShortcut(e);
  if (index < 0) return;
  const UINT command = LineCommand(e.lines[static_cast<size_t>(index)].value);
  // The control packs the virtual key into the low byte and the modifiers into the high byte.
  // Ctrl+Shift+S arrives as 0x0353: key 0x53, modifiers 0x03.
  const WORD hotKey = static_cast<WORD>(SendDlgItemMessage(e.dialog, IDC_NEW_SHORTCUT, HKM_GETHOTKEY, 0, 0));
  const BYTE key = LOBYTE(hotKey), modifiers = HIBYTE(hotKey);
  // Nothing typed yet: there is no key to give.
  if (!key) {
    MessageBeep(0);
    return;
  }
  // The HOTKEYF bits have other values than the accelerator flags, so each is translated by
  // itself. Ctrl+Shift becomes FVIRTKEY, FNOINVERT, FCONTROL and FSHIFT together, 0x0F. The
  // extended-key bit is dropped, as an accelerator has no flag for it.
  BYTE flags = FVIRTKEY | FNOINVERT;
  if (modifiers & HOTKEYF_ALT) flags |= FALT;
  if (modifiers & HOTKEYF_CONTROL) flags |= FCONTROL;
  if (modifiers & HOTKEYF_SHIFT) flags |= FSHIFT;
  std::vector<ACCEL> entries = ShortcutEntries(CurrentShortcutTable());
  // FNOINVERT is left out of the comparison because it has no bearing on which keys are pressed.
  // Without that, an entry lacking the flag would not be found and the same combination would be
  // added a second time.
  auto taken = std::find_if(entries.begin(), entries.end(), [&](const ACCEL& a) {
    return a.key == key && (a.fVirt & ~FNOINVERT) == (flags & ~FNOINVERT);
  });
  if (taken != entries.end()) {
    const std::string question =
        host::Format(LoadResString(IDS_SHORTCUT_IN_USE, nullptr), MenuPathForQuestion(e, taken->cmd).c_str());
    // Any answer but the first button leaves the table as it was.
    if (TwoReq(question.c_str(), IDS_REPLACE_BUTTON, IDS_CANCEL_BUTTON, nullptr) != 1) return;
    // The existing entry is turned over to the new command instead of adding another, so the
    // command that had the key loses it and the combination does not stand in the table twice.
    taken->cmd = static_cast<WORD>(command);
  } else {
    entries.push_back(ACCEL{flags, key, static_cast<WORD>(command)});
  }
  StoreTable(entries);
  // The list is filled from the table in force, so it shows what was really installed.
  FillShortcuts(e, command);
}

void OnDelete(Editor& e) {
  const int index = CommandLineForShortcut(e);
  if (index < 0) return;
  // Position within the shortcuts of this command, not within the whole table; the loop below
  // converts it.
  const int n = static_cast<int>(SendDlgItemMessage(e.dialog, IDC_LINE_SHORTCUTS, LB_GETCURSEL, 0, 0));
  if (n < 0) {
    MessageBoxId(IDS_NO_LINE_MARKED, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  const UINT command = LineCommand(e.lines[static_cast<size_t>(index)].value);
  std::vector<ACCEL> entries = ShortcutEntries(CurrentShortcutTable());
  // Counts only entries of this command. With entries for A, B, A, A and position 1 the third
  // entry goes: the first A raises the count to 1, B is passed over and the next A matches.
  // Erasing invalidates the iterator, so the loop ends there.
  int seen = 0;
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->cmd == command && seen++ == n) {
      entries.erase(it);
      StoreTable(entries);
      break;
    }
  FillShortcuts(e, command);
}

// The file dialog of the shortcut and menu files, in the program's folder;
// the chosen path, empty when cancelled.
std::string ChooseFile(UINT titleId, UINT filterId, const char* pattern) {
  // The dialog gets writable buffers of its own, with the pattern as the first file name. Its
  // result comes back in the shared path buffer and is returned as a copy, so later file dialogs
  // do not change it.
  char folder[MAX_PATH], name[MAX_PATH];
  host::CopyBounded(folder, sizeof folder, ProgramFolder().c_str());
  host::CopyBounded(name, sizeof name, pattern);
  if (!FileOpenDialog(titleId, folder, name, filterId)) return "";
  return g_SharedPath;
}

void ReportNotWritten(const char* path) {
  MessageBoxText(host::Format(LoadResString(IDS_FILE_NOT_WRITTEN, nullptr), path).c_str(), MB_OK | MB_ICONEXCLAMATION);
}

void OnShortcutFile(Editor& e, bool save) {
  std::string path = ChooseFile(IDS_SHORTCUT_FILE_TITLE, IDS_SHORTCUT_FILTER, "*.ssc");
  if (path.empty()) return;
  if (save) {
    // SetExtension works on a character buffer in place, so the path is copied into one first. The
    // message after a failed write then shows the name actually used.
    char named[MAX_PATH];
    host::CopyBounded(named, sizeof named, path.c_str());
    SetExtension(named, ".ssc", 1);
    if (!SaveShortcuts(ShortcutEntries(CurrentShortcutTable()), named)) ReportNotWritten(named);
    return;
  }
  LoadShortcuts(path.c_str());
  // A loaded set may have changed the keys of the selected command, so its list is filled again.
  // Without a selected command there is nothing to refresh.
  const int index = SelectedLine(e);
  if (index >= 0 && !IsPopupLine(e.lines[static_cast<size_t>(index)]))
    FillShortcuts(e, LineCommand(e.lines[static_cast<size_t>(index)].value));
}

void OnMenuFile(Editor& e, bool save) {
  std::string path = ChooseFile(IDS_MENU_FILE_TITLE, IDS_MENU_FILTER, "*.men");
  if (path.empty()) return;
  if (save) {
    char named[MAX_PATH];
    host::CopyBounded(named, sizeof named, path.c_str());
    SetExtension(named, ".men", 1);
    // SaveMenuConfig is given no list, so the editor's marks must become the current configuration
    // before it is called. If the dialog is then cancelled, EditShortcutsAndMenu puts the earlier
    // configuration back.
    SetMenuConfig(HiddenCommands(e.lines));
    if (!SaveMenuConfig(named, 0)) ReportNotWritten(named);
    return;
  }
  // The file's configuration marks its lines; the others keep theirs.
  const std::vector<DWORD> kept = GetMenuConfig();
  LoadMenuConfig(path.c_str(), 0);
  MarkHiddenLines(e.lines, GetMenuConfig());
  // The configuration was only the way from the file to the lines. Putting the former one back
  // leaves the live state untouched until OK is pressed.
  SetMenuConfig(kept);
  UpdatePopupLines(e.lines);
  ShowLines(e);
}

// Show or hide the selected lines; a popup line takes its whole span.
void ChangeSelected(Editor& e, bool hidden) {
  for (int index : SelectedLines(e)) {
    const size_t i = static_cast<size_t>(index);
    if (i >= e.lines.size()) continue;
    if (IsPopupLine(e.lines[i])) {
      const size_t span = LineCommand(e.lines[i].value);
      for (size_t k = i + 1; k <= i + span && k < e.lines.size(); ++k) SetLineHidden(e.lines, k, hidden);
    } else {
      SetLineHidden(e.lines, i, hidden);
    }
  }
  UpdatePopupLines(e.lines);
  ShowLines(e);
}

void OnDoubleClick(Editor& e) {
  HWND list = Item(e, IDC_MENU_LINES);
  // The list allows several selected lines, so the caret tells which one was double-clicked.
  const int caret = static_cast<int>(SendMessage(list, LB_GETCARETINDEX, 0, 0));
  if (caret < 0 || static_cast<size_t>(caret) >= e.lines.size()) return;
  const size_t i = static_cast<size_t>(caret);
  // The line's present mark sets the direction for everything below a popup. A popup with some
  // items still visible is not marked hidden, so the first double click hides all it can and the
  // next one shows them again.
  const bool hide = !IsHiddenLine(e.lines[i]);
  if (IsPopupLine(e.lines[i])) {
    const size_t span = LineCommand(e.lines[i].value);
    for (size_t k = i + 1; k <= i + span && k < e.lines.size(); ++k) SetLineHidden(e.lines, k, hide);
  } else {
    SetLineHidden(e.lines, i, hide);
  }
  UpdatePopupLines(e.lines);
  ShowLines(e);
}

void OnOk(Editor& e) {
  // The configuration has to be set before the menus are rebuilt, because the rebuild takes no
  // list from the editor.
  SetMenuConfig(HiddenCommands(e.lines));
  RebuildMenusWithConfig();
  // Kept at once in the workspace file too, so that a crash does not lose it.
  SaveMenuConfig(ToolbarProfilePath(ProfilePath()).c_str(), 0);
  EndDialog(e.dialog, IDOK);
}

// Mixes one quarter of the text colour with three quarters of the background, which gives hidden
// lines their pale look on normal and selected rows alike. Black on white gives 0 + 765 / 4 = 191
// for each channel; the sum cannot exceed 255.
COLORREF Blend(COLORREF text, COLORREF back) {
  return RGB(GetRValue(text) / 4 + GetRValue(back) * 3 / 4, GetGValue(text) / 4 + GetGValue(back) * 3 / 4,
             GetBValue(text) / 4 + GetBValue(back) * 3 / 4);
}

void DrawLine(const Editor& e, const DRAWITEMSTRUCT& dis) {
  // An empty list asks for its focus to be drawn with item -1, which is a huge number in the
  // unsigned field and stops here.
  if (dis.itemID >= e.lines.size()) return;
  const MenuLine& line = e.lines[dis.itemID];
  const bool selected = (dis.itemState & ODS_SELECTED) != 0;
  const COLORREF back = GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW);
  COLORREF text = GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
  if (IsHiddenLine(line)) text = Blend(text, back);
  HBRUSH brush = CreateSolidBrush(back);
  FillRect(dis.hDC, &dis.rcItem, brush);
  DeleteObject(brush);
  // The leading tabs stand for the level: 16 dialog units each.
  const size_t tabs = line.text.find_first_not_of('\t');
  const std::string shown = tabs == std::string::npos ? "" : line.text.substr(tabs);
  RECT indent{0, 0, static_cast<LONG>(16 * (tabs == std::string::npos ? 0 : tabs)), 0};
  // Converts dialog units into pixels for the dialog's font, so the indent grows with the font. A
  // level 2 line starts from 32 units.
  MapDialogRect(e.dialog, &indent);
  RECT r = dis.rcItem;
  r.left += 2 + indent.right;
  HFONT font = reinterpret_cast<HFONT>(SendMessage(dis.hwndItem, WM_GETFONT, 0, 0));
  HGDIOBJ old = font ? SelectObject(dis.hDC, font) : nullptr;
  SetBkMode(dis.hDC, TRANSPARENT);
  SetTextColor(dis.hDC, text);
  DrawText(dis.hDC, shown.c_str(), -1, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS);
  // The device context belongs to the list box, so the font it came with is selected again before
  // returning.
  if (old) SelectObject(dis.hDC, old);
  if (dis.itemState & ODS_FOCUS) DrawFocusRect(dis.hDC, &dis.rcItem);
}

bool IsMenuKey(WPARAM key) {
  return key == VK_BACK || key == VK_TAB || key == VK_RETURN || key == VK_DELETE || key == VK_DIVIDE || key == VK_F1;
}

// A negative GetKeyState means that the key is down. Callers that combine Alt with the
// extended-key bit leave Alt out here and add both themselves.
BYTE HeldModifiers(bool withAlt) {
  BYTE m = 0;
  if (GetKeyState(VK_CONTROL) < 0) m |= HOTKEYF_CONTROL;
  if (GetKeyState(VK_SHIFT) < 0) m |= HOTKEYF_SHIFT;
  if (withAlt && GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT;
  return m;
}

// The keys a hot-key control would not take (or the dialog would act on)
// go into it as keys here: Backspace, Tab, Enter, Delete, the pad's "/",
// F1 and the system keys; Escape and Space clear it.
LRESULT CALLBACK HotKeyInput(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The editor is reached through the parent dialog's user data, where EditorProc stored it.
  // Without a stored procedure to pass on to, the message goes to the default handling.
  auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(GetParent(hwnd), DWLP_USER));
  WNDPROC own = e ? e->hotKeyProc : nullptr;
  if (!own) return DefWindowProc(hwnd, msg, wParam, lParam);
  auto set = [&](BYTE key, BYTE modifiers) {
    CallWindowProc(own, hwnd, HKM_SETHOTKEY, MAKEWORD(key, modifiers), 0);
    return 0;
  };
  switch (msg) {
    case WM_GETDLGCODE: {
      const MSG* m = reinterpret_cast<const MSG*>(lParam);
      // The dialog manager asks here, before it handles a key itself. Claiming these keys makes
      // them arrive as key messages; otherwise Tab would move the focus, Enter would press OK and
      // Escape would close the dialog.
      if (m && (m->message == WM_KEYDOWN || m->message == WM_SYSKEYDOWN) &&
          (IsMenuKey(m->wParam) || m->wParam == VK_ESCAPE || m->wParam == VK_SPACE))
        return DLGC_WANTALLKEYS | CallWindowProc(own, hwnd, msg, wParam, lParam);
      return CallWindowProc(own, hwnd, msg, wParam, lParam);
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (wParam == VK_ESCAPE || wParam == VK_SPACE) return set(0, 0);
      // Has to come before the WM_SYSKEYDOWN branch, so that Alt with one of these keys is stored
      // with its modifiers as well.
      if (IsMenuKey(wParam)) return set(static_cast<BYTE>(wParam), HeldModifiers(true));
      if (msg == WM_SYSKEYDOWN) {
        // Alt alone gives no key.
        if (wParam == VK_MENU || wParam == VK_SHIFT || wParam == VK_CONTROL) return 0;
        BYTE m = HeldModifiers(false);
        // F10 arrives as WM_SYSKEYDOWN even without Alt, so Alt is checked and not assumed. Bit 24
        // of lParam marks an extended key: Alt with the left arrow gives HOTKEYF_ALT and
        // HOTKEYF_EXT, 0x0C.
        if (GetKeyState(VK_MENU) < 0) m |= HOTKEYF_ALT | ((lParam & (1L << 24)) ? HOTKEYF_EXT : 0);
        return set(static_cast<BYTE>(wParam), m);
      }
      return CallWindowProc(own, hwnd, msg, wParam, lParam);
    // The key was already dealt with when it went down; its character is swallowed so that it is
    // not handled a second time.
    case WM_CHAR:
    case WM_SYSCHAR:
      return 0;
    default:
      return CallWindowProc(own, hwnd, msg, wParam, lParam);
  }
}

INT_PTR CALLBACK EditorProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Null until WM_INITDIALOG has stored the pointer, so branches that can run earlier must test
  // it.
  auto* e = reinterpret_cast<Editor*>(GetWindowLongPtr(dialog, DWLP_USER));
  switch (msg) {
    case WM_INITDIALOG: {
      SetWindowLongPtr(dialog, DWLP_USER, lParam);
      e = reinterpret_cast<Editor*>(lParam);
      // FillLines finds its controls through this handle, so it is stored first.
      e->dialog = dialog;
      FillLines(*e);
      if (HWND hotKey = GetDlgItem(dialog, IDC_NEW_SHORTCUT))
        e->hotKeyProc = reinterpret_cast<WNDPROC>(
            SetWindowLongPtr(hotKey, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HotKeyInput)));
      return TRUE;
    }
    // An owner-drawn list with fixed height sends this while the dialog is being created, before
    // WM_INITDIALOG, so the branch must not use the editor. It makes the rows two pixels lower
    // than suggested.
    case WM_MEASUREITEM: {
      auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      if (!mis || mis->CtlID != IDC_MENU_LINES) return FALSE;
      if (mis->itemHeight > 4) mis->itemHeight -= 2;
      return TRUE;
    }
    case WM_DRAWITEM: {
      const auto* dis = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (!e || !dis || dis->CtlID != IDC_MENU_LINES) return FALSE;
      DrawLine(*e, *dis);
      return TRUE;
    }
    case WM_COMMAND: {
      if (!e) return FALSE;
      const int id = LOWORD(wParam), code = HIWORD(wParam);
      if (id == IDC_MENU_LINES) {
        if (code == LBN_SELCHANGE) OnSelectionChange(*e);
        if (code == LBN_DBLCLK) OnDoubleClick(*e);
        return TRUE;
      }
      // BN_CLICKED is 0, which is also the code that comes with Enter and Escape as IDOK and
      // IDCANCEL, so both keys pass this test. Other notifications of the remaining controls end
      // here.
      if (code != BN_CLICKED) return FALSE;
      switch (id) {
        case IDOK: OnOk(*e); return TRUE;
        case IDCANCEL: EndDialog(dialog, IDCANCEL); return TRUE;
        case IDC_ASSIGN_SHORTCUT: OnAssign(*e); return TRUE;
        case IDC_DELETE_SHORTCUT: OnDelete(*e); return TRUE;
        case IDC_DEFAULT_SHORTCUTS: {
          InstallDefaultShortcuts();
          const int index = SelectedLine(*e);
          if (index >= 0 && !IsPopupLine(e->lines[static_cast<size_t>(index)]))
            FillShortcuts(*e, LineCommand(e->lines[static_cast<size_t>(index)].value));
          return TRUE;
        }
        case IDC_LOAD_SHORTCUTS: OnShortcutFile(*e, false); return TRUE;
        case IDC_SAVE_SHORTCUTS: OnShortcutFile(*e, true); return TRUE;
        case IDC_SHOW_SHORTCUT_LIST: {
          // The list dialog fills this string and copies from it. The call is modal, so the string
          // outlives the dialog.
          std::string listing;
          DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_ACCEL_LIST), dialog, AccelListProc,
                         reinterpret_cast<LPARAM>(&listing));
          return TRUE;
        }
        case IDC_LOAD_MENU_FILE: OnMenuFile(*e, false); return TRUE;
        case IDC_SAVE_MENU_FILE: OnMenuFile(*e, true); return TRUE;
        case IDC_DEFAULT_MENU:
          // Popups are cleared along with the commands. Only the editor's lines change; the live
          // menus follow with OK.
          for (MenuLine& l : e->lines) SetBit(l, false);
          ShowLines(*e);
          return TRUE;
        case IDC_SHOW_LINES: ChangeSelected(*e, false); return TRUE;
        case IDC_HIDE_LINES: ChangeSelected(*e, true); return TRUE;
        case IDC_EDITOR_HELP: ShowProgramHelp(); return TRUE;
        default: return FALSE;
      }
    }
    case WM_DESTROY:
      // The child controls still exist at this point, so the control gets its own procedure back
      // before it is destroyed and before the editor structure goes out of scope.
      if (e && e->hotKeyProc)
        if (HWND hotKey = GetDlgItem(dialog, IDC_NEW_SHORTCUT))
          SetWindowLongPtr(hotKey, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(e->hotKeyProc));
      return FALSE;
    default:
      return FALSE;
  }
}

}  // namespace

std::vector<MenuLine> MenuLines(HMENU menu) {
  std::vector<MenuLine> lines;
  if (menu) WalkMenu(menu, 0, &lines);
  return lines;
}

void SetLineHidden(std::vector<MenuLine>& lines, size_t index, bool hidden) {
  if (index >= lines.size()) return;
  MenuLine& line = lines[index];
  if (IsPopupLine(line)) {
    SetBit(line, hidden);
    return;
  }
  // A command may stand in several places of the menu; all its lines are marked alike, since the
  // configuration knows only the command and not the place. A popup line, handled above, changes
  // just its own mark.
  const UINT command = LineCommand(line.value);
  // This command stays visible whatever the caller asked for, also when a whole popup around it is
  // hidden.
  if (command == kEditShortcutsCommand) hidden = false;
  for (MenuLine& l : lines)
    if (!IsPopupLine(l) && LineCommand(l.value) == command) SetBit(l, hidden);
}

void UpdatePopupLines(std::vector<MenuLine>& lines) {
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsPopupLine(lines[i])) continue;
    const size_t span = LineCommand(lines[i].value);
    bool visible = false;
    // A popup is shown as long as one command anywhere below it is visible. Nested popups are
    // ignored because their commands lie within the same span, so the result does not depend on
    // the order of the lines. A popup without commands ends up hidden.
    for (size_t k = i + 1; k <= i + span && k < lines.size() && !visible; ++k)
      visible = !IsPopupLine(lines[k]) && !IsHiddenLine(lines[k]);
    SetBit(lines[i], !visible);
  }
}

// Only adds marks and never clears one; command lines not named keep their state. Popup lines are
// left out because their low bits hold a count that could equal a command id, so UpdatePopupLines
// has to follow.
void MarkHiddenLines(std::vector<MenuLine>& lines, const std::vector<DWORD>& hidden) {
  for (MenuLine& l : lines)
    if (!IsPopupLine(l) && std::find(hidden.begin(), hidden.end(), LineCommand(l.value)) != hidden.end())
      SetBit(l, true);
}

// Popups are left out, as their marks can be worked out again from the commands. A command with
// two hidden lines appears twice in the result.
std::vector<DWORD> HiddenCommands(const std::vector<MenuLine>& lines) {
  std::vector<DWORD> hidden;
  for (const MenuLine& l : lines)
    if (!IsPopupLine(l) && IsHiddenLine(l)) hidden.push_back(LineCommand(l.value));
  return hidden;
}

// Gives a path such as "File -> Open", or an empty string when there is no menu bar or the command
// is not in it. Callers take the empty string as a sign to fall back on something else.
std::string CommandMenuPath(HMENU bar, UINT command) {
  std::vector<std::string> path;
  if (!bar || !FindPath(bar, command, 0, &path)) return "";
  std::string joined;
  for (const std::string& p : path) joined += (joined.empty() ? "" : " -> ") + p;
  return joined;
}

std::string ShortcutListText(HMENU bar, HACCEL table) {
  std::string text;
  if (bar) ListItems(bar, 0, ShortcutEntries(table), &text);
  return text;
}

// Without a main window there is nothing to rebuild and the call returns quietly. The menus are
// loaded anew from their resources because a live menu may already lack the items that should come
// back.
void RebuildMenusWithConfig() {
  CMainFrame* frame = MainFrame();
  if (!frame || !frame->m_hWnd) return;
  HACCEL table = frame->m_hAccelTable;
  // A document menu of its own goes to every open project window.
  if (HasMenuResource(kDocumentMenu) && GetProjectTemplate() && GetProjectTemplate()->GetFirstDocPosition())
    if (HMENU document = ::LoadMenu(nullptr, MAKEINTRESOURCE(kDocumentMenu))) {
      SetMenuShortcutTexts(document, table);
      frame->SetDocumentMenu(document);
    }
  // The frame's own menu, fresh from its resource: items hidden before are
  // back unless the configuration hides them still.
  HMENU fresh = ::LoadMenu(nullptr, MAKEINTRESOURCE(IDR_MAINFRAME_MENU));
  // When loading fails the frame simply keeps the menu it has; nothing has been replaced up to
  // here.
  if (!fresh) return;
  SetMenuShortcutTexts(fresh, table);
  ApplyMenuConfig(fresh);
  HMENU old = frame->m_hMenuDefault;
  // Must be found out before the default menu is replaced, since it compares the bar on screen
  // with the old handle.
  const bool showing = ::GetMenu(frame->m_hWnd) == old;
  frame->m_hMenuDefault = fresh;
  if (showing) {
    // In an MDI frame the menu has to be exchanged through the client window, which also moves the
    // list of open windows into the given popup. A plain SetMenu would leave that list behind.
    if (frame->m_hWndMDIClient)
      ::SendMessage(frame->m_hWndMDIClient, WM_MDISETMENU, reinterpret_cast<WPARAM>(fresh),
                    reinterpret_cast<LPARAM>(frame->GetWindowMenuPopup(fresh)));
    else
      ::SetMenu(frame->m_hWnd, fresh);
    frame->ShortenWindowListNames();
  } else if (HMENU bar = ::GetMenu(frame->m_hWnd)) {
    // Another menu is on screen, so the fresh one waits as the default and the configuration is
    // applied to the visible bar directly.
    ApplyMenuConfig(bar);
  }
  frame->DrawMenuBar();
  // Comes last, when the frame no longer uses the old menu. The handle is checked because it may
  // have been destroyed in the meantime.
  if (old && old != fresh && ::IsMenu(old)) ::DestroyMenu(old);
}

void EditShortcutsAndMenu() {
  RegisterTemplates();
  EnsureShortcutStrings();
  // Taken before the dialog runs, since saving a menu file replaces the configuration while the
  // dialog is still open.
  const std::vector<DWORD> kept = GetMenuConfig();
  // The stored set, over the default one.
  InstallDefaultShortcuts();
  LoadShortcuts(nullptr);
  Editor editor;
  const INT_PTR result = DialogBoxParam(nullptr, MAKEINTRESOURCE(IDD_EDIT_ACCELERATORS), GetMainFrameWindow(),
                                        EditorProc, reinterpret_cast<LPARAM>(&editor));
  // Covers Cancel as well as a dialog that could not be created. It takes back the menu
  // configuration only; key changes were installed and stored when they were made.
  if (result != IDOK) SetMenuConfig(kept);
}
