// The LISTBOX class (and ComboLBox, the list of a combo box): items with
// strings and data, single and multiple selection, sorting, owner drawing,
// keyboard and mouse selection and the platform's notifications.
#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/kernel/Files.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

// LB_DIR attributes.
#define DDL_READWRITE 0x0000
#define DDL_DIRECTORY 0x0010
#define DDL_DRIVES 0x4000
#define DDL_EXCLUSIVE 0x8000

namespace host::user {
namespace {

// One row of the list. A list with strings fills text from the caller's string; one without keeps
// the caller's value in data. A height of 0 means the item has none of its own and takes the
// common height.
struct Item {
  std::string text;
  ULONG_PTR data = 0;
  bool selected = false;
  UINT height = 0;
};

struct ListData : ControlData {
  std::vector<Item> items;
  int caret = -1;   // the focus item (and the selection of a single-selection list)
  // The fixed end of a Shift selection in an extended-selection list; -1 when there is none.
  int anchor = -1;
  // Index of the item the view starts from. Scrolling changes this index rather than a pixel
  // offset.
  int top = 0;
  // Height shared by the items, worked out by ItemHeight when first needed; 0 means not known yet.
  int itemHeight = 0;
  int columnWidth = 0;  // of a multi-column list (0: a quarter of its width)
  // True from a button press until the release or the loss of capture, so that mouse moves count
  // as a drag.
  bool captured = false;
  bool focused = false;
  bool measured = false;
};

std::shared_ptr<ListData> DataOf(const std::shared_ptr<WindowRecord>& w) { return ControlDataOf<ListData>(w); }

// A view of one list, built afresh for each message. The shared pointers keep the record and the
// data alive while a message to the owner runs, even if the owner destroys the window meanwhile.
// The helpers take it const and still change the list, because the state sits behind d. The style
// is a copy, so a change made during a message is seen from the next one on.
struct List {
  HWND hwnd;
  std::shared_ptr<WindowRecord> w;
  std::shared_ptr<ListData> d;
  DWORD style;
  bool multi() const { return (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
  bool ownerDraw() const { return (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
  // An owner-drawn list keeps strings just when LBS_HASSTRINGS is set; a list that draws itself
  // has them in any case.
  bool hasStrings() const { return !ownerDraw() || (style & LBS_HASSTRINGS); }
  bool combo() const { return host::EqualNoCase(w->className, "ComboLBox"); }
  int count() const { return static_cast<int>(d->items.size()); }
};

// For an unknown window w and d stay null, and count() and the other helpers may not be used;
// ListBoxProc tests w first.
List Get(HWND hwnd) {
  List l{hwnd, FindWindowRecord(hwnd), nullptr, 0};
  if (l.w) {
    l.d = DataOf(l.w);
    l.style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  }
  return l;
}

// The window that hears of the list: its parent, or for a combo box's list
// the combo box.
HWND Owner(const List& l) { return GetParent(l.hwnd); }

// A combo box's list reports even without LBS_NOTIFY, since the combo box depends on it. The
// message is sent, not posted: the owner may change the list before this returns, so callers
// finish their own changes first.
void Notify(const List& l, WORD code) {
  if (!(l.style & LBS_NOTIFY) && !l.combo()) return;
  HWND owner = Owner(l);
  if (owner) SendMessage(owner, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(l.hwnd), code), reinterpret_cast<LPARAM>(l.hwnd));
}

// Measures the list's font once and keeps the result. A fixed owner-drawn list then lets its owner
// replace that height through WM_MEASUREITEM.
int ItemHeight(const List& l) {
  if (l.d->itemHeight > 0) return l.d->itemHeight;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(l.hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Stored before the owner is asked, so an owner that queries the height while answering gets the
  // font's height instead of starting another measurement. The minimum of 1 keeps the row
  // divisions from dividing by zero.
  l.d->itemHeight = std::max<int>(1, tm.tmHeight);
  if (l.style & LBS_OWNERDRAWFIXED) {
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(l.hwnd)), 0, 0, static_cast<UINT>(l.d->itemHeight), 0};
    if (HWND owner = Owner(l)) SendMessage(owner, WM_MEASUREITEM, static_cast<WPARAM>(GetDlgCtrlID(l.hwnd)), reinterpret_cast<LPARAM>(&mis));
    // An owner that sets 0 leaves the font's height in place.
    if (mis.itemHeight > 0) l.d->itemHeight = static_cast<int>(mis.itemHeight);
  }
  return l.d->itemHeight;
}

// An index out of range, or an item without a height of its own, gets the common height.
int HeightOf(const List& l, int index) {
  if ((l.style & LBS_OWNERDRAWVARIABLE) && index >= 0 && index < l.count() && l.d->items[static_cast<size_t>(index)].height)
    return static_cast<int>(l.d->items[static_cast<size_t>(index)].height);
  return ItemHeight(l);
}

// Counts the items from the top one that fit whole. With a client height of 100 and items of 30
// the bottoms lie at 30, 60, 90 and 120, so the answer is 3; an item ending exactly on the edge
// counts. It is at least 1, so paging has a usable size even in a tiny window.
int Visible(const List& l) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  int y = 0, n = 0;
  for (int i = l.d->top; i < l.count(); ++i) {
    y += HeightOf(l, i);
    if (y > r.bottom) break;
    ++n;
  }
  return std::max(1, n);
}

void UpdateScroll(const List& l) {
  if (!(l.style & WS_VSCROLL)) return;
  // The scroll range includes its maximum, hence count - 1: ten items give 0 to 9.
  SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS | ((l.style & LBS_DISABLENOSCROLL) ? SIF_DISABLENOSCROLL : 0u), 0,
                std::max(0, l.count() - 1), static_cast<UINT>(Visible(l)), l.d->top, 0};
  SetScrollInfo(l.hwnd, SB_VERT, &si, TRUE);
}

// Multi-column lists run their items down whole columns of fixed rows,
// from the left; the columns scroll as the top item moves.
bool MultiColumn(const List& l) { return (l.style & LBS_MULTICOLUMN) && !(l.style & LBS_OWNERDRAWVARIABLE); }
// At least 1, as ItemAt divides by it.
int ColumnWidth(const List& l, const RECT& client) {
  return l.d->columnWidth > 0 ? l.d->columnWidth : std::max<int>(1, client.right / 4);
}
// A partial row at the bottom is not used: a height of 100 with items of 30 gives 3 rows.
int RowsPerColumn(const List& l, const RECT& client) { return std::max<int>(1, client.bottom / ItemHeight(l)); }

// Gives the item's place in client coordinates, also for items scrolled out of view, which get
// positions outside the client area. Returns false and leaves the output alone for an index out of
// range.
bool ItemRect(const List& l, int index, RECT* out) {
  if (index < 0 || index >= l.count()) return false;
  RECT r;
  GetClientRect(l.hwnd, &r);
  if (MultiColumn(l)) {
    const int rows = RowsPerColumn(l, r), width = ColumnWidth(l, r), h = ItemHeight(l);
    // First item of the column that holds the top item: with 5 rows and top 7 this is 5, so the
    // view starts on a column boundary.
    const int first = l.d->top - l.d->top % rows;
    // Division rounds toward zero, so columns to the left need rounding by hand. With first 5 and
    // 5 rows, item 3 gives -((5 - 3 + 4) / 5) = -1.
    const int column = (index - first) >= 0 ? (index - first) / rows : -((first - index + rows - 1) / rows);
    // The remainder can be negative too: for item 3 it is -2, and adding 5 brings it to row 3.
    const int row = ((index - first) % rows + rows) % rows;
    *out = RECT{column * width, row * h, (column + 1) * width, (row + 1) * h};
    return true;
  }
  int y = 0;
  if (index >= l.d->top) {
    for (int i = l.d->top; i < index; ++i) y += HeightOf(l, i);
  } else {
    // An item above the top one gets a negative y, the sum of the heights from it up to the top
    // item.
    for (int i = index; i < l.d->top; ++i) y -= HeightOf(l, i);
  }
  *out = RECT{0, y, r.right, y + HeightOf(l, index)};
  return true;
}

// Finds the item under a point, or a substitute near it with outside set to true. The result is -1
// just when the list is empty, so callers that act on a hit must check outside first.
int ItemAt(const List& l, POINT p, bool* outside) {
  RECT r;
  GetClientRect(l.hwnd, &r);
  *outside = !PtInRect(&r, p);
  if (MultiColumn(l) && l.count()) {
    const int rows = RowsPerColumn(l, r), width = ColumnWidth(l, r);
    const int first = l.d->top - l.d->top % rows;
    const int row = std::clamp<int>(p.y / ItemHeight(l), 0, rows - 1);
    // With first 5, 5 rows, columns 100 wide and items 20 high, the point (130, 45) lies in column
    // 1, row 2, which is item 5 + 5 + 2 = 12.
    const int i = first + std::max<int>(0, p.x / width) * rows + row;
    // The strip below the last whole row belongs to no item, though it lies in the client area.
    if (p.y >= rows * ItemHeight(l) || p.x < 0 || p.y < 0 || i >= l.count()) *outside = true;
    return std::clamp(i, 0, l.count() - 1);
  }
  int y = 0;
  for (int i = l.d->top; i < l.count(); ++i) {
    int h = HeightOf(l, i);
    // A point above the client area also ends here with the top item; the rectangle test above has
    // already marked it as outside.
    if (p.y < y + h) return i;
    y += h;
  }
  *outside = true;
  return l.count() ? std::max(l.d->top, l.count() - 1) : -1;
}

void Redraw(const List& l) { InvalidateRect(l.hwnd, nullptr, TRUE); }

// Moves the top item by the least that shows the index: with top 2 and 5 visible, item 9 gives top
// 5, showing 5 to 9. It redraws just when the top moves, so callers that changed the selection
// must redraw themselves.
void EnsureVisible(const List& l, int index) {
  if (index < 0) return;
  int vis = Visible(l);
  int top = l.d->top;
  if (index < top) top = index;
  else if (index >= top + vis) top = index - vis + 1;
  top = std::clamp(top, 0, std::max(0, l.count() - 1));
  if (top != l.d->top) {
    l.d->top = top;
    UpdateScroll(l);
    Redraw(l);
  }
}

// Negative, zero or positive as a sorts before, with or after b. Strings compare without regard to
// case; without strings the owner decides from the two data values, and with no owner all items
// count as equal.
int Compare(const List& l, const Item& a, const Item& b) {
  if (l.hasStrings()) return lstrcmpi(a.text.c_str(), b.text.c_str());
  COMPAREITEMSTRUCT cis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(l.hwnd)), l.hwnd, 0, a.data, 0, b.data, 0};
  HWND owner = Owner(l);
  return owner ? static_cast<int>(SendMessage(owner, WM_COMPAREITEM, static_cast<WPARAM>(GetDlgCtrlID(l.hwnd)), reinterpret_cast<LPARAM>(&cis))) : 0;
}

// Adds an item and returns its index, or LB_ERR for a bad position. A null string becomes an empty
// one. For a sorted insert the index passed in is ignored.
int Insert(const List& l, int index, LPARAM value, bool sorted) {
  Item it;
  if (l.hasStrings()) {
    const char* s = reinterpret_cast<const char*>(value);
    it.text = s ? s : "";
  } else {
    it.data = static_cast<ULONG_PTR>(value);
  }
  int n = l.count();
  if (sorted) {
    // Passing over equal items puts a new one after them: adding "b" to a, b, c gives index 2. The
    // scan relies on the items already being in order.
    index = 0;
    while (index < n && Compare(l, l.d->items[static_cast<size_t>(index)], it) <= 0) ++index;
  } else if (index < 0 || index > n) {
    // -1 asks for the end of the list; other positions out of range are refused.
    if (index != -1) return LB_ERR;
    index = n;
  }
  if (l.style & LBS_OWNERDRAWVARIABLE) {
    MEASUREITEMSTRUCT mis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(l.hwnd)), static_cast<UINT>(index), 0,
                          static_cast<UINT>(ItemHeight(l)), l.hasStrings() ? reinterpret_cast<ULONG_PTR>(it.text.c_str()) : it.data};
    if (HWND owner = Owner(l)) SendMessage(owner, WM_MEASUREITEM, static_cast<WPARAM>(GetDlgCtrlID(l.hwnd)), reinterpret_cast<LPARAM>(&mis));
    it.height = mis.itemHeight;
  }
  l.d->items.insert(l.d->items.begin() + index, it);
  // The caret and anchor stay with their items: a caret on item 3 becomes 4 after an insert at 1.
  // A value of -1 is below every index and stays -1.
  if (l.d->caret >= index) ++l.d->caret;
  if (l.d->anchor >= index) ++l.d->anchor;
  UpdateScroll(l);
  Redraw(l);
  return index;
}

// Must run while the item is still in the list, since the message carries its index and data. The
// index must be valid.
void SendDeleteItem(const List& l, int index) {
  if (!l.ownerDraw()) return;
  const Item& it = l.d->items[static_cast<size_t>(index)];
  DELETEITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(l.hwnd)), static_cast<UINT>(index), l.hwnd,
                       l.hasStrings() ? 0 : it.data};
  if (!l.hasStrings()) dis.itemData = it.data;
  if (HWND owner = Owner(l)) SendMessage(owner, WM_DELETEITEM, static_cast<WPARAM>(GetDlgCtrlID(l.hwnd)), reinterpret_cast<LPARAM>(&dis));
}

// An index of -1 matches no item and so clears the selection, caret and anchor. It neither redraws
// nor notifies; the callers do that where needed.
void SelectOnly(const List& l, int index) {
  for (int i = 0; i < l.count(); ++i) l.d->items[static_cast<size_t>(i)].selected = i == index;
  l.d->caret = index;
  l.d->anchor = index;
}

// Searches from the item after start, wraps round and tries start itself last: with 4 items and
// start 2 the order is 3, 0, 1, 2. A start of -1, or one out of range, begins at item 0. Case is
// ignored, and without exact a matching beginning is enough.
int Find(const List& l, int start, const char* s, bool exact) {
  int n = l.count();
  if (!s || n == 0) return LB_ERR;
  std::string key = s;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = l.d->items[static_cast<size_t>(i)];
    if (!l.hasStrings()) {
      if (it.data == reinterpret_cast<ULONG_PTR>(s)) return i;
      continue;
    }
    if (exact ? host::EqualNoCase(it.text, key)
              : it.text.size() >= key.size() && host::EqualNoCase(std::string_view(it.text).substr(0, key.size()), key))
      return i;
  }
  return LB_ERR;
}

void Paint(const List& l, HDC dc) {
  RECT client;
  GetClientRect(l.hwnd, &client);
  HWND owner = Owner(l);
  // Sent before the text colour is read below, because the owner may set colours in the device
  // context while answering. A list without an owner sends the message to itself.
  HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(owner ? owner : l.hwnd, WM_CTLCOLORLISTBOX,
                                                      reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(l.hwnd)));
  if (brush) FillWithBrush(dc, client, brush);
  COLORREF text = IsWindowEnabled(l.hwnd) ? GetTextColor(dc) : SysColor(COLOR_GRAYTEXT);
  HFONT font = ControlFont(l.hwnd);
  for (int i = l.d->top; i < l.count(); ++i) {
    RECT r;
    ItemRect(l, i, &r);
    // Later items lie further down or to the right, so the first one past an edge ends the
    // painting.
    if (r.top >= client.bottom || r.left >= client.right) break;
    const Item& it = l.d->items[static_cast<size_t>(i)];
    bool sel = it.selected;
    bool focus = l.d->focused && i == l.d->caret;
    // The owner draws the whole item, including selection and focus; the list has filled just the
    // background.
    if (l.ownerDraw()) {
      UINT state = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (IsWindowEnabled(l.hwnd) ? 0 : ODS_DISABLED);
      DRAWITEMSTRUCT dis{ODT_LISTBOX, static_cast<UINT>(GetDlgCtrlID(l.hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE, state,
                         l.hwnd, dc, r, l.hasStrings() ? 0 : it.data};
      if (owner) SendMessage(owner, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(l.hwnd)), reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    if (sel) FillSolid(dc, r, SysColor(COLOR_HIGHLIGHT));
    RECT tr = r;
    tr.left += 2;
    Label(dc, font, it.text, tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | ((l.style & LBS_USETABSTOPS) ? DT_EXPANDTABS : 0),
          sel ? SysColor(COLOR_HIGHLIGHTTEXT) : text);
    // Drawn last so that the highlight fill does not cover it.
    if (focus) DrawFocusRect(dc, &r);
  }
}

// A selection made by the user: the list changes and the owner hears of it.
void UserSelect(const List& l, int index, bool shift, bool ctrl) {
  if (index < 0 || index >= l.count()) return;
  if (l.style & LBS_NOSEL) return;
  // Each click flips one item and leaves the others as they are.
  if (l.style & LBS_MULTIPLESEL) {
    l.d->items[static_cast<size_t>(index)].selected = !l.d->items[static_cast<size_t>(index)].selected;
    l.d->caret = index;
  } else if (l.style & LBS_EXTENDEDSEL) {
    // The anchor does not move, so a further Shift click spans from the same end. With anchor 5
    // and index 2, items 2 to 5 become selected; the rest are cleared unless Ctrl is down too.
    if (shift && l.d->anchor >= 0) {
      int a = std::min(l.d->anchor, index), b = std::max(l.d->anchor, index);
      for (int i = 0; i < l.count(); ++i)
        if (!ctrl || (i >= a && i <= b)) l.d->items[static_cast<size_t>(i)].selected = i >= a && i <= b;
      l.d->caret = index;
    } else if (ctrl) {
      l.d->items[static_cast<size_t>(index)].selected = !l.d->items[static_cast<size_t>(index)].selected;
      l.d->caret = l.d->anchor = index;
    } else {
      SelectOnly(l, index);
    }
  } else {
    // Choosing the selected item again sends no LBN_SELCHANGE; otherwise each mouse move of a drag
    // within one item would report a change.
    if (l.d->caret == index && l.d->items[static_cast<size_t>(index)].selected) {
      EnsureVisible(l, index);
      return;
    }
    SelectOnly(l, index);
  }
  EnsureVisible(l, index);
  Redraw(l);
  Notify(l, LBN_SELCHANGE);
}

void Key(const List& l, WPARAM vk) {
  if (l.style & LBS_WANTKEYBOARDINPUT) {
    HWND owner = Owner(l);
    // The owner's answer steers the key: -2 means it did everything itself, -1 asks for the usual
    // handling, and 0 or more names the item to select.
    LRESULT r = owner ? SendMessage(owner, WM_VKEYTOITEM, MAKEWPARAM(vk, l.d->caret), reinterpret_cast<LPARAM>(l.hwnd)) : -1;
    if (r == -2) return;
    if (r >= 0) {
      UserSelect(l, static_cast<int>(r), false, false);
      return;
    }
  }
  int n = l.count();
  if (n == 0) return;
  // With no caret, movement counts from item 0, but Down then goes to item 0 itself rather than
  // past it.
  int cur = std::max(0, l.d->caret);
  int page = Visible(l);
  int target = -1;
  switch (vk) {
    case VK_UP: target = std::max(0, cur - 1); break;
    case VK_DOWN: target = l.d->caret < 0 ? 0 : std::min(n - 1, cur + 1); break;
    // A page step keeps one item in common: from item 10 with 5 visible, Page Up goes to 6.
    case VK_PRIOR: target = std::max(0, cur - page + 1); break;
    case VK_NEXT: target = std::min(n - 1, cur + page - 1); break;
    case VK_HOME: target = 0; break;
    case VK_END: target = n - 1; break;
    case VK_SPACE:
      // Passing ctrl as true makes Space flip the caret item in an extended-selection list instead
      // of clearing the others.
      if (l.multi()) UserSelect(l, cur, false, true);
      return;
    default: return;
  }
  // Here movement keys shift the caret alone; nothing is selected and the owner is not told.
  if (l.style & LBS_MULTIPLESEL) {
    l.d->caret = target;
    EnsureVisible(l, target);
    Redraw(l);
    return;
  }
  // GetKeyState returns a signed SHORT, so its high bit, key down, shows as a negative value.
  UserSelect(l, target, GetKeyState(VK_SHIFT) < 0 && (l.style & LBS_EXTENDEDSEL), false);
}

// Typing a character selects the next item beginning with it. The search starts after the caret,
// so repeating the key steps through the matches. A list without strings that has
// LBS_WANTKEYBOARDINPUT leaves the choice to its owner.
void Char(const List& l, WPARAM ch) {
  if (l.style & LBS_WANTKEYBOARDINPUT) {
    HWND owner = Owner(l);
    if (!l.hasStrings() && owner) {
      LRESULT r = SendMessage(owner, WM_CHARTOITEM, MAKEWPARAM(ch, l.d->caret), reinterpret_cast<LPARAM>(l.hwnd));
      if (r >= 0) UserSelect(l, static_cast<int>(r), false, false);
      return;
    }
  }
  // Codes below 32 are control characters such as Tab and Return, not text to search for.
  if (!l.hasStrings() || ch < 32) return;
  char s[2] = {static_cast<char>(ch), 0};
  int found = Find(l, l.d->caret, s, false);
  if (found >= 0) UserSelect(l, found, false, false);
}

// Adds the names matching the pattern, files before folders unless LBS_SORT orders them. A search
// that finds nothing adds nothing.
void Directory(const List& l, UINT attributes, const char* pattern) {
  std::string p = pattern ? pattern : "*.*";
  std::vector<std::string> files, dirs;
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile(p.c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      bool isDir = (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (isDir) {
        // Folders appear in brackets when asked for; "." is skipped, while the parent folder stays
        // as "[..]".
        if ((attributes & DDL_DIRECTORY) && std::strcmp(fd.cFileName, ".") != 0)
          dirs.push_back(std::string("[") + fd.cFileName + "]");
      } else if (!(attributes & DDL_EXCLUSIVE)) {
        files.push_back(fd.cFileName);
      }
    } while (FindNextFile(h, &fd));
    FindClose(h);
  }
  for (const std::string& f : files) Insert(l, -1, reinterpret_cast<LPARAM>(f.c_str()), (l.style & LBS_SORT) != 0);
  for (const std::string& d : dirs) Insert(l, -1, reinterpret_cast<LPARAM>(d.c_str()), (l.style & LBS_SORT) != 0);
}

LRESULT CALLBACK ListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  List l = Get(hwnd);
  if (!l.w) return 0;
  int n = l.count();
  // The cast to a signed type makes an index passed as -1 fail the test. n is the count from
  // before the message, so this holds just until the list changes.
  auto valid = [&](WPARAM i) { return static_cast<INT_PTR>(i) >= 0 && static_cast<INT_PTR>(i) < n; };
  switch (msg) {
    case WM_CREATE:
      UpdateScroll(l);
      return 0;
    case WM_DESTROY:
      for (int i = 0; i < l.count(); ++i) SendDeleteItem(l, i);
      return 0;
    case LB_ADDSTRING:
      return Insert(l, -1, lParam, (l.style & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      return Insert(l, static_cast<int>(static_cast<INT_PTR>(wParam)), lParam, false);
    case LB_DELETESTRING: {
      if (!valid(wParam)) return LB_ERR;
      int i = static_cast<int>(wParam);
      // Comes before the erase, as the message reads the item.
      SendDeleteItem(l, i);
      l.d->items.erase(l.d->items.begin() + i);
      // Deleting the caret item leaves no caret, so a single-selection list then reports no
      // selection; a caret further down moves up with its item.
      if (l.d->caret == i) l.d->caret = -1;
      else if (l.d->caret > i) --l.d->caret;
      if (l.d->anchor >= i) l.d->anchor = std::max(-1, l.d->anchor - 1);
      // Keeps the top inside the shorter list: with top 9 of ten items, deleting one gives top 8.
      l.d->top = std::clamp(l.d->top, 0, std::max(0, l.count() - 1));
      UpdateScroll(l);
      Redraw(l);
      return l.count();
    }
    case LB_RESETCONTENT:
      for (int i = 0; i < n; ++i) SendDeleteItem(l, i);
      l.d->items.clear();
      l.d->caret = l.d->anchor = -1;
      l.d->top = 0;
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_GETCOUNT:
      return n;
    case LB_GETTEXT: {
      if (!valid(wParam) || !lParam) return LB_ERR;
      const Item& it = l.d->items[wParam];
      if (!l.hasStrings()) {
        // Without strings the buffer receives the data value itself, and the result is the size of
        // that value.
        std::memcpy(reinterpret_cast<void*>(lParam), &it.data, sizeof it.data);
        return sizeof it.data;
      }
      // The message carries no buffer size: the caller must provide LB_GETTEXTLEN plus one byte
      // for the ending null, which the result does not count.
      std::memcpy(reinterpret_cast<char*>(lParam), it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
      if (!valid(wParam)) return LB_ERR;
      return l.hasStrings() ? static_cast<LRESULT>(l.d->items[wParam].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
      if (!valid(wParam)) return LB_ERR;
      return static_cast<LRESULT>(l.d->items[wParam].data);
    case LB_SETITEMDATA:
      if (!valid(wParam)) return LB_ERR;
      l.d->items[wParam].data = static_cast<ULONG_PTR>(lParam);
      return TRUE;
    case LB_SETCURSEL: {
      if (l.multi()) return LB_ERR;
      int i = static_cast<int>(static_cast<INT_PTR>(wParam));
      // Any index out of range, -1 included, clears the selection; LB_ERR is also the answer to a
      // deliberate clear. Selections made by message send no LBN_SELCHANGE, which comes from
      // UserSelect.
      if (i < 0 || i >= n) {
        SelectOnly(l, -1);
        Redraw(l);
        return LB_ERR;
      }
      SelectOnly(l, i);
      EnsureVisible(l, i);
      Redraw(l);
      return i;
    }
    case LB_GETCURSEL:
      if (l.multi()) return l.d->caret;
      // The caret alone is not enough, since LB_SETCARETINDEX can move it to an item that is not
      // selected.
      return (l.d->caret >= 0 && l.d->caret < n && l.d->items[static_cast<size_t>(l.d->caret)].selected) ? l.d->caret : LB_ERR;
    case LB_SETSEL: {
      if (!l.multi()) return LB_ERR;
      int i = static_cast<int>(static_cast<INT_PTR>(lParam));
      // -1 applies the change to every item and leaves the caret where it was.
      if (i == -1) {
        for (Item& it : l.d->items) it.selected = wParam != 0;
      } else {
        if (i < 0 || i >= n) return LB_ERR;
        l.d->items[static_cast<size_t>(i)].selected = wParam != 0;
        l.d->caret = i;
      }
      Redraw(l);
      return 0;
    }
    case LB_GETSEL:
      if (!valid(wParam)) return LB_ERR;
      return l.d->items[wParam].selected ? 1 : 0;
    case LB_GETSELCOUNT: {
      if (!l.multi()) return LB_ERR;
      return std::count_if(l.d->items.begin(), l.d->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!l.multi()) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int max = static_cast<int>(wParam), k = 0;
      // Writes at most the number of indexes the caller has room for, in rising order; a null
      // buffer gives 0.
      for (int i = 0; i < n && k < max && out; ++i)
        if (l.d->items[static_cast<size_t>(i)].selected) out[k++] = i;
      return k;
    }
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
      if (!l.multi()) return LB_ERR;
      int first, last;
      bool select;
      if (msg == LB_SELITEMRANGE) {
        first = LOWORD(lParam);
        last = HIWORD(lParam);
        select = wParam != 0;
      } else {
        first = static_cast<int>(wParam);
        last = static_cast<int>(lParam);
        // The order of the ends carries the meaning: 3 to 7 selects those items, 7 to 3 deselects
        // the same ones, and equal ends select one item.
        select = first <= last;
        if (!select) std::swap(first, last);
      }
      for (int i = std::max(0, first); i <= std::min(n - 1, last); ++i) l.d->items[static_cast<size_t>(i)].selected = select;
      Redraw(l);
      return 0;
    }
    case LB_SETANCHORINDEX:
      if (!valid(wParam)) return LB_ERR;
      l.d->anchor = static_cast<int>(wParam);
      return 0;
    case LB_GETANCHORINDEX:
      return l.d->anchor;
    case LB_SETCARETINDEX:
      if (!valid(wParam)) return LB_ERR;
      l.d->caret = static_cast<int>(wParam);
      EnsureVisible(l, l.d->caret);
      Redraw(l);
      return 0;
    case LB_GETCARETINDEX:
      // A missing caret is reported as item 0, unlike the anchor, which is reported as -1.
      return l.d->caret < 0 ? 0 : l.d->caret;
    case LB_FINDSTRING:
      return Find(l, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const char*>(lParam), false);
    case LB_FINDSTRINGEXACT:
      return Find(l, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const char*>(lParam), true);
    case LB_SELECTSTRING: {
      if (l.multi()) return LB_ERR;
      int i = Find(l, static_cast<int>(static_cast<INT_PTR>(wParam)), reinterpret_cast<const char*>(lParam), false);
      if (i < 0) return LB_ERR;
      SelectOnly(l, i);
      EnsureVisible(l, i);
      Redraw(l);
      return i;
    }
    case LB_GETTOPINDEX:
      return l.d->top;
    case LB_SETTOPINDEX:
      if (static_cast<INT_PTR>(wParam) < 0 || (n && static_cast<int>(wParam) >= n)) return LB_ERR;
      l.d->top = static_cast<int>(wParam);
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r || !ItemRect(l, static_cast<int>(wParam), r)) return LB_ERR;
      return 1;
    }
    case LB_ITEMFROMPOINT: {
      bool outside;
      // Read as signed, since a point left of or above the client area has negative coordinates.
      // An empty list answers item 0 with the outside flag set.
      int i = ItemAt(l, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, &outside);
      return MAKELONG(std::max(0, i), outside ? 1 : 0);
    }
    case LB_SETITEMHEIGHT:
      if (l.style & LBS_OWNERDRAWVARIABLE) {
        if (!valid(wParam)) return LB_ERR;
        l.d->items[wParam].height = LOWORD(lParam);
      } else {
        // A height of 0 drops the kept value, so the next use measures again.
        l.d->itemHeight = LOWORD(lParam);
      }
      UpdateScroll(l);
      Redraw(l);
      return 0;
    case LB_GETITEMHEIGHT:
      return HeightOf(l, static_cast<int>(wParam));
    case LB_DIR:
      Directory(l, static_cast<UINT>(wParam), reinterpret_cast<const char*>(lParam));
      // Index of the last item; for an empty list this is -1, the same as LB_ERR.
      return l.count() - 1;
    case LB_INITSTORAGE:
      // Sets memory aside without adding items; the cap limits what a very large request can
      // claim.
      l.d->items.reserve(std::min<size_t>(l.d->items.size() + wParam, 100000));
      return n;
    case LB_SETCOUNT:
      return LB_ERR;
    case LB_SETCOLUMNWIDTH:
      l.d->columnWidth = static_cast<int>(wParam);
      Redraw(l);
      return TRUE;
    case LB_SETTABSTOPS:
    case LB_SETHORIZONTALEXTENT:
      return TRUE;
    case LB_GETHORIZONTALEXTENT:
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFOCUS:
      l.d->focused = true;
      Redraw(l);
      Notify(l, LBN_SETFOCUS);
      return 0;
    case WM_KILLFOCUS:
      l.d->focused = false;
      Redraw(l);
      Notify(l, LBN_KILLFOCUS);
      return 0;
    case WM_LBUTTONDOWN: {
      // A combo box's list does not take the focus on a click.
      if (!l.combo() && GetFocus() != hwnd) SetFocus(hwnd);
      bool outside;
      int i = ItemAt(l, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, &outside);
      if (!outside) UserSelect(l, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0);
      SetCapture(hwnd);
      // Set after SetCapture, because a WM_CAPTURECHANGED reaching this window during that call
      // would clear it.
      l.d->captured = true;
      return 0;
    }
    case WM_MOUSEMOVE:
      // Dragging moves the selection in single-selection lists; in the others a press acts once,
      // and moves do nothing.
      if (l.d->captured && !l.multi()) {
        bool outside;
        int i = ItemAt(l, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, &outside);
        if (!outside) UserSelect(l, i, false, false);
      }
      return 0;
    case WM_LBUTTONUP:
      if (l.d->captured) {
        l.d->captured = false;
        ReleaseCapture();
      }
      return 0;
    case WM_CAPTURECHANGED:
      // When another window takes the capture, the drag ends without a button release, and later
      // moves must not select.
      l.d->captured = false;
      return 0;
    case WM_LBUTTONDBLCLK: {
      bool outside;
      ItemAt(l, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))}, &outside);
      if (!outside) Notify(l, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN:
      Key(l, wParam);
      return 0;
    case WM_CHAR:
      Char(l, wParam);
      return 0;
    case WM_VSCROLL: {
      int top = l.d->top, page = Visible(l);
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n - page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = static_cast<int>(HIWORD(wParam)); break;
        default: return 0;
      }
      // Stops where the last page fills the view: 20 items with 5 visible give a highest top of
      // 15.
      top = std::clamp(top, 0, std::max(0, n - page));
      if (top != l.d->top) {
        l.d->top = top;
        UpdateScroll(l);
        Redraw(l);
      }
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The division comes before the factor 3, so whole notches count: a delta of -240 gives 6
      // lines down, and 120 gives 3 lines up.
      int lines = -static_cast<SHORT>(HIWORD(wParam)) / WHEEL_DELTA * 3;
      for (int k = 0; k < std::abs(lines); ++k) SendMessage(hwnd, WM_VSCROLL, lines > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
      return 0;
    }
    case WM_SIZE:
      UpdateScroll(l);
      return 0;
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      // The old height belongs to the old font, so it is dropped before UpdateScroll measures
      // again. A fixed owner-drawn list keeps the height its owner chose.
      if (!(l.style & LBS_OWNERDRAWFIXED)) l.d->itemHeight = 0;
      UpdateScroll(l);
      if (lParam) Redraw(l);
      return 0;
    case WM_ENABLE:
      Redraw(l);
      return 0;
    case WM_MOUSEACTIVATE:
      // Clicking in a combo box's list must not activate it, or the window being used would lose
      // its activation.
      return l.combo() ? MA_NOACTIVATE : DefWindowProc(hwnd, msg, wParam, lParam);
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(l, dc); });
  }
}

// Initializing these two constants registers the classes at program start. Both share one
// procedure, which tells them apart by class name.
const bool gListBoxClass = RegisterControlClass("ListBox", ListBoxProc, CS_DBLCLKS);
const bool gComboListClass = RegisterControlClass("ComboLBox", ListBoxProc, CS_DBLCLKS | CS_SAVEBITS);

}  // namespace
}  // namespace host::user
