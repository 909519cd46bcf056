/*
 * Keeps menus and accelerator tables as objects behind handles and runs the modal loop that shows
 * menus and picks a command. The Win32 menu calls find an item through Locate and edit it under
 * MenuMutex, while layout, painting and input work on snapshots from ItemsOf. RunBar and
 * TrackPopupMenuEx each build a MenuLoop on the stack, announce it to the owner window, open
 * levels and hand over to RunLoop, which feeds keys, characters and mouse messages to it until
 * done is set. The choice is left in the loop and reaches the owner as a posted message after the
 * levels are closed, or as the return value with TPM_RETURNCMD. Pop-up windows point back into the
 * running MenuLoop, so its levels have to be closed before it goes away.
 */
#include "host/user/Menus.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <vector>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/UserObjects.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

struct MenuItem {
  UINT type = MFT_STRING;  // MFT_* bits
  UINT state = 0;          // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_HILITE, MF_DEFAULT
  // For a pop-up item this holds the low 32 bits of the submenu handle, as FillItem sets it, so
  // code that needs a command tests sub first.
  UINT id = 0;
  // Non-null marks the item as a pop-up. It is a plain handle, so it does not keep the submenu
  // alive, and users look it up again each time.
  HMENU sub = nullptr;
  std::string text;
  HBITMAP bitmap = nullptr;
  // The owner's value for an owner-drawn item, handed back as itemData in WM_MEASUREITEM and
  // WM_DRAWITEM.
  ULONG_PTR data = 0;
  // Owner-drawn items: the size the owner asked for.
  UINT measuredWidth = 0, measuredHeight = 0;
};

struct MenuObject : UserObject {
  MenuObject() : UserObject(Kind::Menu) {}
  bool popup = false;
  std::vector<MenuItem> items;
};

struct AcceleratorObject : UserObject {
  AcceleratorObject() : UserObject(Kind::Accelerators) {}
  std::vector<ACCEL> entries;
};

// The mutex has to be recursive: Locate locks it again at each nested pop-up, and InsertMenuItem
// calls Locate while holding it. It is allocated once and not deleted, so it stays usable while
// static objects are destroyed at exit.
std::recursive_mutex& MenuMutex() {
  static auto* m = new std::recursive_mutex;
  return *m;
}

// The lookup for public calls, which report a bad handle through the last error. Internal code
// that only probes a handle calls GetUserObjectAs instead and leaves this error unset.
std::shared_ptr<MenuObject> GetMenuObject(HMENU menu) {
  std::shared_ptr<MenuObject> m = GetUserObjectAs<MenuObject>(menu, UserObject::Kind::Menu);
  if (!m) SetLastError(ERROR_INVALID_MENU_HANDLE);
  return m;
}

// The handle table shares ownership of the object, so the menu lives on after the local pointer
// goes. A zero handle means the table took no entry, and the caller gets a null menu.
HMENU NewMenu(bool popup) {
  auto m = std::make_shared<MenuObject>();
  m->popup = popup;
  uintptr_t h = AddUserObject(m);
  if (!h) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return reinterpret_cast<HMENU>(h);
}

// Finds an item by position or by command (searching pop-ups); the menu
// that holds it and its index.
bool Locate(HMENU menu, UINT item, UINT flags, std::shared_ptr<MenuObject>* owner, size_t* index, int depth = 0) {
  std::shared_ptr<MenuObject> m = GetUserObjectAs<MenuObject>(menu, UserObject::Kind::Menu);
  // The depth limit ends the search when a menu contains itself through its pop-ups.
  if (!m || depth > 32) return false;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  // A position counts only within the given menu; pop-ups are not entered. Without MF_BYPOSITION
  // the value is a command, as MF_BYCOMMAND is zero.
  if (flags & MF_BYPOSITION) {
    if (item >= m->items.size()) return false;
    *owner = m;
    *index = item;
    return true;
  }
  // The search goes depth first and the first match wins. If item 0 is a pop-up containing command
  // 101 and item 1 is also command 101, the one inside the pop-up is found.
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.sub) {
      // A pop-up item has no command of its own, so it is matched by the numeric value of its
      // submenu handle before its contents are searched.
      if (reinterpret_cast<UINT_PTR>(it.sub) == item) {
        *owner = m;
        *index = i;
        return true;
      }
      if (Locate(it.sub, item, flags, owner, index, depth + 1)) return true;
    } else if (it.id == item && !(it.type & MFT_SEPARATOR)) {
      *owner = m;
      *index = i;
      return true;
    }
  }
  return false;
}

// One flags word carries both type and state, and it also decides what the text pointer means: a
// bitmap handle with MF_BITMAP, the owner's value with MF_OWNERDRAW, nothing for a separator,
// otherwise a string to copy. A caller that passes a real string together with MF_OWNERDRAW
// therefore has only its address stored.
void FillItem(MenuItem& it, UINT flags, UINT_PTR newItem, LPCSTR text) {
  it.type = flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_MENUBARBREAK | MF_MENUBREAK | MF_RIGHTJUSTIFY);
  it.state = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_HILITE | MF_DEFAULT);
  if (flags & MF_POPUP) {
    it.sub = reinterpret_cast<HMENU>(newItem);
    it.id = static_cast<UINT>(newItem);
    // A menu made with CreateMenu becomes a pop-up once it is attached to an item.
    if (std::shared_ptr<MenuObject> s = GetUserObjectAs<MenuObject>(it.sub, UserObject::Kind::Menu)) s->popup = true;
  } else {
    it.sub = nullptr;
    it.id = static_cast<UINT>(newItem);
  }
  // Old contents are cleared first because ModifyMenu reuses an existing item, and a former text
  // or bitmap would otherwise outlive the change of type.
  it.text.clear();
  it.bitmap = nullptr;
  it.data = 0;
  if (flags & MF_BITMAP)
    it.bitmap = reinterpret_cast<HBITMAP>(const_cast<char*>(text));
  else if (flags & MF_OWNERDRAW)
    it.data = reinterpret_cast<ULONG_PTR>(text);
  else if (!(flags & MF_SEPARATOR) && text)
    it.text = text;
}

// Shared by AppendMenu and InsertMenu. The menu and, for MF_POPUP, the submenu handle are checked
// before anything changes, so a failed call leaves the menu as it was.
bool Insert(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text, bool append) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return false;
  if ((flags & MF_POPUP) && !GetUserObjectAs<MenuObject>(reinterpret_cast<HMENU>(newItem), UserObject::Kind::Menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return false;
  }
  MenuItem it;
  FillItem(it, flags, newItem, text);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  if (append) {
    m->items.push_back(it);
    return true;
  }
  // Position 0xFFFFFFFF means the end, in both position and command mode.
  if (position == static_cast<UINT>(-1)) {
    m->items.push_back(it);
    return true;
  }
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (flags & MF_BYPOSITION) {
    // Positions past the end are clamped: position 10 in a menu of 3 items inserts at index 3,
    // which appends.
    size_t at = std::min<size_t>(position, m->items.size());
    m->items.insert(m->items.begin() + static_cast<long>(at), it);
    return true;
  }
  if (!Locate(menu, position, flags, &owner, &index)) {
    m->items.push_back(it);  // an unknown command: the item goes to the end
    return true;
  }
  // The command may have been found in a nested pop-up, so the new item goes in front of it in the
  // menu that holds it, not always in the one passed in.
  owner->items.insert(owner->items.begin() + static_cast<long>(index), it);
  return true;
}

// Destroys a menu with its pop-ups. The submenu handles are collected under the lock, then the
// menu is removed before its children are visited, so a menu that contains itself is no longer
// found on the second visit and the recursion ends.
void DestroyTree(HMENU menu, int depth) {
  std::shared_ptr<UserObject> o = GetUserObject(reinterpret_cast<uintptr_t>(menu));
  if (!o || o->kind != UserObject::Kind::Menu || depth > 32) return;
  std::vector<HMENU> subs;
  {
    std::lock_guard<std::recursive_mutex> lock(MenuMutex());
    for (const MenuItem& it : std::static_pointer_cast<MenuObject>(o)->items)
      if (it.sub) subs.push_back(it.sub);
  }
  RemoveUserObject(reinterpret_cast<uintptr_t>(menu));
  for (HMENU s : subs) DestroyTree(s, depth + 1);
}

// Turns a resource tree into live menus, bottom up: a pop-up is filled before it is attached to
// its parent. Beyond depth 16 a menu is created but stays empty.
HMENU Build(const std::vector<host::MenuItemResource>& items, bool popup, int depth) {
  HMENU menu = NewMenu(popup);
  if (!menu || depth > 16) return menu;
  for (const host::MenuItemResource& r : items) {
    if (!r.popup.empty() || (r.flags & MF_POPUP)) {
      HMENU sub = Build(r.popup, true, depth + 1);
      // MF_SEPARATOR is masked out because FillItem drops the text of an item that carries it, and
      // the pop-up would lose its label.
      AppendMenu(menu, (r.flags & ~static_cast<UINT>(MF_POPUP | MF_SEPARATOR)) | MF_POPUP, reinterpret_cast<UINT_PTR>(sub),
                 r.text.c_str());
    } else {
      AppendMenu(menu, r.flags, r.id, (r.flags & MF_SEPARATOR) ? nullptr : r.text.c_str());
    }
  }
  return menu;
}

// Returns a copy, so callers can send messages and paint without holding the lock while a handler
// edits the menu. Changes to the copy do not reach the menu, and an index taken from an older copy
// must be checked against the new size. A dead handle gives an empty list.
std::vector<MenuItem> ItemsOf(HMENU menu) {
  std::shared_ptr<MenuObject> m = GetUserObjectAs<MenuObject>(menu, UserObject::Kind::Menu);
  if (!m) return {};
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  return m->items;
}

bool Disabled(const MenuItem& it) { return (it.state & (MF_GRAYED | MF_DISABLED)) != 0; }
// Disabled items count as selectable: the highlight may rest on them, and Execute is what refuses
// to run them.
bool Selectable(const MenuItem& it) { return !(it.type & MFT_SEPARATOR); }

// Looks for the letter starting behind item after, wraps around and tries after itself last. Char
// relies on that order both to step through items sharing a letter and to tell whether a letter is
// unique. Returns -1 when nothing matches.
int FindMnemonic(const std::vector<MenuItem>& items, char ch, int after) {
  char up = host::UpperChar(ch);
  int n = static_cast<int>(items.size());
  for (int k = 1; k <= n; ++k) {
    // With 4 items and after = 2 the order is 3, 0, 1, 2. A negative after starts at item 0
    // instead.
    int i = (after + k + n) % n;
    if (after < 0) i = k - 1;
    const MenuItem& it = items[static_cast<size_t>(i)];
    // Bitmap and owner-drawn items are passed over, since FillItem stores no text for them.
    if (!Selectable(it) || (it.type & (MFT_BITMAP | MFT_OWNERDRAW))) continue;
    char m = Mnemonic(it.text);
    if (m && host::UpperChar(m) == up) return i;
  }
  return -1;
}

// --- Layout --------------------------------------------------------------

constexpr int kBarPadding = 7;
// Free space around the rows on all four sides of a pop-up. OpenSubmenu subtracts it so that a
// submenu's first row starts level with the item that opened it.
constexpr int kPopupMargin = 3;

struct ItemBox {
  RECT rect;  // screen (popups) or window coordinates (the bar)
};

// The menu bar's items in window coordinates.
std::vector<RECT> BarLayout(HWND hwnd, HMENU menu) {
  std::vector<RECT> boxes;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return boxes;
  RECT insets;
  int width;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // A fresh record carrying only the style fields has no menu, so the top inset is the line
    // where the bar begins.
    WindowRecord probe;
    probe.style = w->style;
    probe.exStyle = w->exStyle;
    probe.isDialog = w->isDialog;
    insets = NonClientInsets(probe);  // without the menu bar
    width = w->rect.right - w->rect.left;
  }
  int top = insets.top;
  int left = insets.left;
  int right = width - insets.right;
  int height = GetSystemMetrics(SM_CYMENU);
  HDC dc = GetDC(nullptr);
  std::vector<MenuItem> items = ItemsOf(menu);
  int x = left;
  int firstRight = -1;
  for (size_t i = 0; i < items.size(); ++i) {
    const MenuItem& it = items[i];
    // The box is the label plus padding on both sides: a label 30 pixels wide gets 30 + 2 * 7 =
    // 44.
    int cx = (it.type & MFT_SEPARATOR) ? 8 : LabelSize(dc, MenuFont(), it.text).cx + 2 * kBarPadding;
    if (it.type & MFT_OWNERDRAW) cx = static_cast<int>(it.measuredWidth) + 2 * kBarPadding;
    // Only the first right-justified item is remembered; the items after it move with it, whatever
    // their own type.
    if ((it.type & MFT_RIGHTJUSTIFY) && firstRight < 0) firstRight = static_cast<int>(i);
    boxes.push_back(RECT{x, top, x + cx, top + height});
    x += cx;
  }
  if (firstRight >= 0) {
    // Items from the first right-justified one on sit at the right edge.
    int shift = right - x;
    // With the right edge at 300 and the items ending at 220, the group moves by 80. When the
    // items already fill the bar the shift is not positive and they stay in sequence.
    if (shift > 0)
      for (size_t i = static_cast<size_t>(firstRight); i < boxes.size(); ++i) OffsetRect(&boxes[i], shift, 0);
  }
  ReleaseDC(nullptr, dc);
  return boxes;
}

// Returns the size of the label part only. The accelerator text after the tab has a column shared
// by all rows, so its width is gathered as a maximum in accelWidth, which the caller must start at
// 0. Owner-drawn sizes come from Measure, which has to run first.
SIZE PopupItemSize(HDC dc, const MenuItem& it, int* accelWidth) {
  if (it.type & MFT_SEPARATOR) return SIZE{0, 9};
  if (it.type & MFT_OWNERDRAW) return SIZE{static_cast<LONG>(it.measuredWidth), static_cast<LONG>(it.measuredHeight)};
  std::string text = it.text, accel;
  size_t tab = text.find('\t');
  if (tab != std::string::npos) {
    accel = text.substr(tab + 1);
    text = text.substr(0, tab);
  }
  SIZE s = LabelSize(dc, MenuFont(), text);
  if (!accel.empty()) *accelWidth = std::max<int>(*accelWidth, LabelSize(dc, MenuFont(), accel).cx);
  // Rows are at least SM_CYMENU - 2 high: with SM_CYMENU at 20, a label 13 high asks for 17 and
  // gets 18.
  return SIZE{s.cx, std::max<LONG>(s.cy + 4, GetSystemMetrics(SM_CYMENU) - 2)};
}

// Popup items in client coordinates, and the popup's size.
std::vector<RECT> PopupLayout(HMENU menu, SIZE* size) {
  std::vector<MenuItem> items = ItemsOf(menu);
  std::vector<RECT> boxes;
  HDC dc = GetDC(nullptr);
  int accel = 0, textWidth = 0;
  std::vector<SIZE> sizes;
  for (const MenuItem& it : items) {
    SIZE s = PopupItemSize(dc, it, &accel);
    sizes.push_back(s);
    // An owner-drawn width already stands for the whole row, so the two check columns are taken
    // off here and come back in the sum below. With 17-pixel columns, a requested 134 counts as
    // 100 and ends as 17 + 100 + 17 = 134.
    if (!(it.type & MFT_OWNERDRAW)) textWidth = std::max<int>(textWidth, s.cx);
    else textWidth = std::max<int>(textWidth, s.cx - 2 * (GetSystemMetrics(SM_CXMENUCHECK) + 4));
  }
  ReleaseDC(nullptr, dc);
  int check = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  // Check column, widest label, gap of 16 with the widest accelerator, arrow column. Columns of
  // 17, a label of 80 and an accelerator of 40 give 17 + 80 + 56 + 17 = 170; without accelerators
  // the gap disappears too.
  int width = check + textWidth + (accel ? accel + 16 : 0) + check;
  int y = kPopupMargin;
  for (size_t i = 0; i < items.size(); ++i) {
    // There is one box per item, separators included, so a box index is also an item index. All
    // boxes have the full width, which makes the whole row react to the mouse.
    boxes.push_back(RECT{kPopupMargin, y, kPopupMargin + width, y + sizes[i].cy});
    y += sizes[i].cy;
  }
  *size = SIZE{width + 2 * kPopupMargin, y + kPopupMargin};
  return boxes;
}

// --- The menu loop ------------------------------------------------------

struct Level {
  HMENU menu = nullptr;
  // -1 means that no item is highlighted.
  int selected = -1;
  HWND window = nullptr;
  RECT screen{};              // the popup window
  std::vector<RECT> items;    // client coordinates of the popup window
  int parentIndex = -1;
};

// The state of one menu run. It lives on the stack of RunBar or TrackPopupMenuEx, while tLoop and
// the pop-up windows hold raw pointers to it, so both must let go before that function returns.
struct MenuLoop {
  HWND owner = nullptr;
  UINT flags = 0;
  // While this is set, the TPM alignment flags apply to the first level, Escape on the last level
  // ends the loop, and WM_EXITMENULOOP reports a tracked pop-up.
  bool popupMode = false;   // TrackPopupMenu
  bool sysMenu = false;     // the levels are the system menu's
  // Null for tracked pop-ups and the system menu; the bar code in Key, Mouse and PaintBarNow then
  // stays out of play.
  HMENU bar = nullptr;      // bar mode: the menu bar
  int barSel = -1;
  // Ordered from the outermost pop-up to the deepest. Keyboard input acts on the last one, and an
  // empty list means that only the bar is active.
  std::vector<Level> levels;
  bool done = false;
  // 0 means nothing was chosen, so choosing an item with id 0 produces no command.
  UINT chosen = 0;
  // Selects WM_SYSCOMMAND instead of WM_COMMAND for the result in RunBar.
  bool chosenSys = false;
};

// The loop running on this thread. It blocks a second loop, tells PaintMenuBar which item to
// highlight and gives EndMenu something to stop. RunBar sets it before the first message goes out,
// TrackPopupMenuEx only through RunLoop.
thread_local MenuLoop* tLoop = nullptr;

// Links a pop-up window to its level. The level is kept as an index because loop.levels may move
// its elements when it grows.
struct PopupData : ControlData {
  MenuLoop* loop = nullptr;
  size_t level = 0;
};

// TPM_NONOTIFY silences the messages sent through here. The owner is tested each time because a
// handler of an earlier message may have destroyed it.
void Notify(MenuLoop& loop, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (loop.flags & TPM_NONOTIFY) return;
  if (IsWindow(loop.owner)) SendMessage(loop.owner, msg, wParam, lParam);
}

// The low word is the position for a pop-up item and the command id for others. A plain pop-up at
// index 2 gives flags MF_HILITE | MF_POPUP = 0x90 and so the value 0x00900002. An index of -1,
// used to clear a selection, sends nothing.
void SendMenuSelect(MenuLoop& loop, HMENU menu, int index) {
  std::vector<MenuItem> items = ItemsOf(menu);
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  const MenuItem& it = items[static_cast<size_t>(index)];
  UINT f = it.type | it.state | MF_HILITE | (it.sub ? MF_POPUP : 0) | (loop.sysMenu ? MF_SYSMENU : 0);
  WORD idOrIndex = static_cast<WORD>(it.sub ? static_cast<UINT>(index) : it.id);
  Notify(loop, WM_MENUSELECT, MAKEWPARAM(idOrIndex, static_cast<WORD>(f)), reinterpret_cast<LPARAM>(menu));
}

void Redraw(const Level& l) {
  if (l.window && IsWindow(l.window)) {
    // Invalidating and updating at once paints the new highlight now, not when the queue next runs
    // empty.
    InvalidateRect(l.window, nullptr, TRUE);
    UpdateWindow(l.window);
  }
}

// Asks the owner for the size of each owner-drawn item and stores it in the menu itself, since
// ItemsOf hands out copies. An owner that does not answer leaves a size of 0 by 0.
void Measure(MenuLoop& loop, HMENU menu) {
  std::shared_ptr<MenuObject> m = GetUserObjectAs<MenuObject>(menu, UserObject::Kind::Menu);
  if (!m) return;
  std::vector<MenuItem> items = ItemsOf(menu);
  for (size_t i = 0; i < items.size(); ++i) {
    if (!(items[i].type & MFT_OWNERDRAW)) continue;
    MEASUREITEMSTRUCT mis{ODT_MENU, 0, items[i].id, 0, 0, items[i].data};
    if (IsWindow(loop.owner)) SendMessage(loop.owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
    std::lock_guard<std::recursive_mutex> lock(MenuMutex());
    // The message ran without the lock and the owner may have removed items meanwhile, so the
    // index is checked against the current list.
    if (i < m->items.size()) {
      m->items[i].measuredWidth = mis.itemWidth;
      m->items[i].measuredHeight = mis.itemHeight;
    }
  }
}

void OpenLevel(MenuLoop& loop, HMENU menu, POINT at, int parentIndex, const RECT* avoid) {
  bool isSys = loop.sysMenu;
  // This goes out before measuring and layout, because owners commonly fill or update the pop-up
  // in answer to it. Any later and the window would have the size of the old contents.
  Notify(loop, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), MAKELPARAM(std::max(parentIndex, 0), isSys ? 1 : 0));
  Measure(loop, menu);
  Level l;
  l.menu = menu;
  l.parentIndex = parentIndex;
  SIZE size;
  l.items = PopupLayout(menu, &size);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // Alignment applies only to the first pop-up of a tracked menu; submenus are placed by
  // OpenSubmenu.
  if (loop.levels.empty() && loop.popupMode) {
    if (loop.flags & TPM_RIGHTALIGN) at.x -= size.cx;
    else if (loop.flags & TPM_CENTERALIGN) at.x -= size.cx / 2;
    if (loop.flags & TPM_BOTTOMALIGN) at.y -= size.cy;
    else if (loop.flags & TPM_VCENTERALIGN) at.y -= size.cy / 2;
  }
  // A pop-up that would cross the right screen edge moves to the left of the rectangle to avoid,
  // or else up against the edge. On a screen 800 wide, x = 700 with width 150 becomes 500 - 150 =
  // 350 when avoid starts at 500, and 650 without one. It does not go below 0.
  if (at.x + size.cx > sw) at.x = std::max(0, (avoid ? avoid->left : sw) - size.cx);
  if (at.y + size.cy > sh) at.y = std::max(0, sh - size.cy);
  l.screen = RECT{at.x, at.y, at.x + size.cx, at.y + size.cy};
  l.window = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST, "#32768", "", WS_POPUP | WS_BORDER, at.x, at.y, size.cx,
                            size.cy, loop.owner, nullptr, nullptr, nullptr);
  // The level is recorded even when no window could be created, and it has to exist before the
  // window is shown, because painting looks it up by index.
  loop.levels.push_back(l);
  if (l.window) {
    auto data = std::make_shared<PopupData>();
    data->loop = &loop;
    data->level = loop.levels.size() - 1;
    if (std::shared_ptr<WindowRecord> w = FindWindowRecord(l.window)) {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // Attached before the window is shown: without this data PopupProc paints only an empty
      // background.
      w->control = data;
    }
    // Shown without activation, so the owner remains the active window while its menu is open.
    ShowWindow(l.window, SW_SHOWNA);
    UpdateWindow(l.window);
  }
}

// Closes the deepest level. The entry leaves the list before its window is destroyed, so a paint
// request during destruction fails the index test in PopupProc instead of reading a level on its
// way out.
void CloseLevel(MenuLoop& loop) {
  if (loop.levels.empty()) return;
  Level l = loop.levels.back();
  loop.levels.pop_back();
  if (l.window && IsWindow(l.window)) DestroyWindow(l.window);
  Notify(loop, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(l.menu), 0);
}

void PaintBarNow(MenuLoop& loop) {
  // The bar alone: the client area and the children keep what they show.
  if (loop.bar && IsWindow(loop.owner)) RedrawWindow(loop.owner, nullptr, nullptr, RDW_FRAME | RDW_UPDATENOW | RDW_NOCHILDREN);
}

// Opens the pop-up of the selected bar item just below it. An item without a pop-up opens nothing,
// and callers detect that by the still empty level list.
void OpenBarPopup(MenuLoop& loop) {
  std::vector<MenuItem> items = ItemsOf(loop.bar);
  if (loop.barSel < 0 || loop.barSel >= static_cast<int>(items.size())) return;
  const MenuItem& it = items[static_cast<size_t>(loop.barSel)];
  if (!it.sub) return;
  std::vector<RECT> boxes = BarLayout(loop.owner, loop.bar);
  RECT win;
  GetWindowRect(loop.owner, &win);
  RECT box = boxes[static_cast<size_t>(loop.barSel)];
  // BarLayout works in window coordinates. For a window at (100, 50), a box with left 10 and
  // bottom 60 puts the pop-up at (110, 110).
  OffsetRect(&box, win.left, win.top);
  OpenLevel(loop, it.sub, POINT{box.left, box.bottom}, loop.barSel, nullptr);
}

// Moves the bar selection. Open levels belong to the former item and are closed first, so
// afterwards there is at most the new item's own pop-up.
void SelectBar(MenuLoop& loop, int index, bool openPopup) {
  while (!loop.levels.empty()) CloseLevel(loop);
  loop.barSel = index;
  SendMenuSelect(loop, loop.bar, index);
  PaintBarNow(loop);
  if (openPopup) OpenBarPopup(loop);
}

// Moves the selection within one level and closes the levels below it, which hung from the old
// selection. The level must exist; an index of -1 clears the highlight.
void SelectItem(MenuLoop& loop, size_t level, int index) {
  while (loop.levels.size() > level + 1) CloseLevel(loop);
  Level& l = loop.levels[level];
  l.selected = index;
  SendMenuSelect(loop, l.menu, index);
  Redraw(loop.levels[level]);
}

void OpenSubmenu(MenuLoop& loop, size_t level) {
  Level& l = loop.levels[level];
  std::vector<MenuItem> items = ItemsOf(l.menu);
  if (l.selected < 0 || l.selected >= static_cast<int>(items.size())) return;
  const MenuItem& it = items[static_cast<size_t>(l.selected)];
  if (!it.sub || Disabled(it)) return;
  // The boxes are copied out because OpenLevel appends to loop.levels, and that can leave the
  // reference l dangling.
  RECT box = l.items[static_cast<size_t>(l.selected)];
  // The submenu overlaps its parent by 2 pixels. With the parent at (100, 200) and an item box
  // with right 150 and top 40, it opens at (248, 237), and its first row then begins at 237 + 3 =
  // 240, the top of the item.
  POINT at{l.screen.left + box.right - 2, l.screen.top + box.top - kPopupMargin};
  RECT avoid = l.screen;
  OpenLevel(loop, it.sub, at, l.selected, &avoid);
  // The submenu starts without a highlight; a caller that wants one selects it afterwards.
  if (!loop.levels.empty()) SelectItem(loop, loop.levels.size() - 1, -1);
}

// Chooses the selected item of the deepest level (or opens its pop-up).
void Execute(MenuLoop& loop) {
  // No pop-up is open, so the selected bar item is meant: it opens its pop-up or, having none, is
  // itself the command.
  if (loop.levels.empty()) {
    if (loop.bar && loop.barSel >= 0) {
      std::vector<MenuItem> items = ItemsOf(loop.bar);
      const MenuItem& it = items[static_cast<size_t>(loop.barSel)];
      if (it.sub) {
        OpenBarPopup(loop);
        if (!loop.levels.empty()) SelectItem(loop, 0, -1);
      } else if (!Disabled(it)) {
        loop.chosen = it.id;
        loop.done = true;
      }
    }
    return;
  }
  size_t level = loop.levels.size() - 1;
  Level& l = loop.levels[level];
  std::vector<MenuItem> items = ItemsOf(l.menu);
  if (l.selected < 0 || l.selected >= static_cast<int>(items.size())) return;
  const MenuItem& it = items[static_cast<size_t>(l.selected)];
  // A pop-up item is never a choice, it only opens its submenu, and the loop goes on.
  if (it.sub) {
    OpenSubmenu(loop, level);
    return;
  }
  // Choosing a disabled item or a separator is ignored and the menu stays open.
  if (Disabled(it) || !Selectable(it)) return;
  loop.chosen = it.id;
  loop.chosenSys = loop.sysMenu;
  loop.done = true;
}

// Finds the next item that is not a separator, wrapping at both ends and trying the starting item
// last. Returns -1 for an empty menu or one made only of separators.
int Step(const std::vector<MenuItem>& items, int from, int dir) {
  int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  int i = from;
  for (int k = 0; k < n; ++k) {
    // From -1, going down gives (-1 + 1 + n) % n = 0 and going up gives n - 1. From 0 going up in
    // a menu of 4, (0 - 1 + 4) % 4 = 3.
    i = (i < 0 && dir < 0) ? n - 1 : (i + dir + n) % n;
    if (i < 0) i = 0;
    if (Selectable(items[static_cast<size_t>(i)])) return i;
  }
  return -1;
}

void Key(MenuLoop& loop, int vk) {
  bool inBar = loop.bar != nullptr;
  switch (vk) {
    case VK_ESCAPE:
      // Escape goes back one level at a time and leaves the bar selected once its last pop-up is
      // closed. For a tracked pop-up there is nothing behind the first level, so there it ends the
      // loop.
      if (!loop.levels.empty() && !(loop.popupMode && loop.levels.size() == 1)) {
        CloseLevel(loop);
        if (loop.levels.empty()) PaintBarNow(loop);
      } else {
        loop.done = true;
      }
      return;
    case VK_MENU:
    case VK_F10:
      // Alt or F10 inside a menu leaves it with nothing chosen.
      loop.done = true;
      return;
    case VK_RETURN:
      Execute(loop);
      return;
    case VK_UP:
    case VK_DOWN: {
      // With only the bar active, Up and Down do the same: open the selected pop-up and highlight
      // its first usable row.
      if (loop.levels.empty()) {
        if (inBar) {
          OpenBarPopup(loop);
          if (!loop.levels.empty()) SelectItem(loop, 0, Step(ItemsOf(loop.levels[0].menu), -1, 1));
        }
        return;
      }
      size_t level = loop.levels.size() - 1;
      std::vector<MenuItem> items = ItemsOf(loop.levels[level].menu);
      int next = Step(items, loop.levels[level].selected, vk == VK_DOWN ? 1 : -1);
      if (next >= 0) SelectItem(loop, level, next);
      return;
    }
    case VK_RIGHT:
    case VK_LEFT: {
      if (!loop.levels.empty()) {
        size_t level = loop.levels.size() - 1;
        Level& l = loop.levels[level];
        std::vector<MenuItem> items = ItemsOf(l.menu);
        // The submenu gets the first claim on Right, and a nested level on Left. Only when neither
        // applies do the keys move along the bar.
        if (vk == VK_RIGHT && l.selected >= 0 && items[static_cast<size_t>(l.selected)].sub) {
          OpenSubmenu(loop, level);
          return;
        }
        if (vk == VK_LEFT && loop.levels.size() > 1) {
          CloseLevel(loop);
          return;
        }
      }
      if (inBar) {
        std::vector<MenuItem> bar = ItemsOf(loop.bar);
        int next = Step(bar, loop.barSel, vk == VK_RIGHT ? 1 : -1);
        // Noted before SelectBar, which closes the levels. A pop-up that was open is followed by
        // the neighbour's pop-up with its first item selected; otherwise only the highlight moves.
        bool reopen = !loop.levels.empty();
        if (next >= 0) {
          SelectBar(loop, next, reopen);
          if (reopen && !loop.levels.empty()) SelectItem(loop, 0, Step(ItemsOf(loop.levels[0].menu), -1, 1));
        }
      }
      return;
    }
    default:
      return;
  }
}

// Handles a typed letter in the deepest open menu, or in the bar if none is open. The search
// starts behind the current selection, so pressing a shared letter repeatedly walks through its
// items.
void Char(MenuLoop& loop, char ch) {
  HMENU menu = loop.levels.empty() ? loop.bar : loop.levels.back().menu;
  if (!menu) return;
  std::vector<MenuItem> items = ItemsOf(menu);
  int current = loop.levels.empty() ? loop.barSel : loop.levels.back().selected;
  int found = FindMnemonic(items, ch, current);
  if (found < 0) {
    // No item has this letter, so the owner may decide. Its answer carries the action in the high
    // word and an item position in the low word.
    LRESULT r = IsWindow(loop.owner) ? SendMessage(loop.owner, WM_MENUCHAR,
                                                   MAKEWPARAM(static_cast<BYTE>(ch), loop.levels.empty() ? MF_POPUP : 0),
                                                   reinterpret_cast<LPARAM>(menu))
                                     : 0;
    switch (HIWORD(r)) {
      case MNC_CLOSE: loop.done = true; return;
      case MNC_EXECUTE:
      case MNC_SELECT: found = LOWORD(r); break;
      default: MessageBeep(0); return;
    }
    // The position comes from the owner and may lie past the end of the menu.
    if (found >= static_cast<int>(items.size())) return;
    if (HIWORD(r) == MNC_SELECT) {
      if (loop.levels.empty()) SelectBar(loop, found, false);
      else SelectItem(loop, loop.levels.size() - 1, found);
      return;
    }
  }
  // A mnemonic shared by several items only moves the selection.
  bool unique = FindMnemonic(items, ch, found) == found;
  // Searching on from the found item comes back to it only if no other item has the letter. With
  // &Save at 0, &Print at 1 and &Size at 2, S finds 0 and then 2, so it is not unique and nothing
  // is executed.
  if (loop.levels.empty()) {
    SelectBar(loop, found, false);
    if (unique) Execute(loop);
  } else {
    SelectItem(loop, loop.levels.size() - 1, found);
    if (unique) Execute(loop);
  }
}

// Finds the level under a screen point, deepest first, because a submenu covers the edge of its
// parent. On the margin of a pop-up the level is returned with item -1; outside all pop-ups the
// result is -1 and item is left untouched.
int LevelAt(const MenuLoop& loop, POINT screen, int* item) {
  for (int i = static_cast<int>(loop.levels.size()) - 1; i >= 0; --i) {
    const Level& l = loop.levels[static_cast<size_t>(i)];
    if (!PtInRect(&l.screen, screen)) continue;
    *item = -1;
    for (size_t k = 0; k < l.items.size(); ++k) {
      RECT r = l.items[k];
      OffsetRect(&r, l.screen.left, l.screen.top);
      if (PtInRect(&r, screen)) *item = static_cast<int>(k);
    }
    return i;
  }
  return -1;
}

void Mouse(MenuLoop& loop, UINT msg, POINT screen) {
  int item = -1;
  int level = LevelAt(loop, screen, &item);
  bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_NCLBUTTONDOWN || msg == WM_NCRBUTTONDOWN;
  bool up = msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_NCLBUTTONUP || msg == WM_NCRBUTTONUP;
  if (level >= 0) {
    // Acts only when the pointer reaches another item. Selecting the same one on each mouse move
    // would close the submenu that is open next to it.
    if (item != loop.levels[static_cast<size_t>(level)].selected && item >= 0) {
      SelectItem(loop, static_cast<size_t>(level), item);
      std::vector<MenuItem> items = ItemsOf(loop.levels[static_cast<size_t>(level)].menu);
      if (items[static_cast<size_t>(item)].sub) OpenSubmenu(loop, static_cast<size_t>(level));
    }
    // Releasing a button makes the choice, which allows both press-drag-release and separate
    // clicks. The selection is set again so that Execute finds this level as the deepest one.
    if (up && item >= 0) {
      SelectItem(loop, static_cast<size_t>(level), item);
      Execute(loop);
    }
    return;
  }
  if (loop.bar) {
    int bar = MenuBarItemAt(loop.owner, screen);
    if (bar >= 0) {
      // Plain movement along the bar matters only while a pop-up is open; then the pop-up follows
      // the pointer. With none open, a press is needed.
      if (down || (bar != loop.barSel && !loop.levels.empty())) {
        // Pressing the bar item whose pop-up is open closes it and keeps the item selected.
        if (down && bar == loop.barSel && !loop.levels.empty()) {
          SelectBar(loop, bar, false);
        } else {
          SelectBar(loop, bar, true);
          // A bar item without a pop-up is a command and runs on the press.
          if (loop.levels.empty() && down) Execute(loop);
        }
      }
      return;
    }
  }
  if (down) loop.done = true;  // a click outside the menus ends the loop
}

// Pumps the thread's messages until something sets done, then closes the remaining levels and
// restores capture and tLoop. The outcome is left in loop.chosen.
void RunLoop(MenuLoop& loop) {
  MenuLoop* outer = tLoop;
  tLoop = &loop;
  // With the capture on the owner, clicks elsewhere also arrive here, and Mouse can end the loop
  // on them.
  HWND oldCapture = SetCapture(loop.owner);
  while (!loop.done) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Without an interactive display the loop ends once the queue is empty, instead of waiting,
      // and nothing is chosen.
      if (!DisplayInteractive()) break;
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      // The quit message was taken from the queue here, so it is posted again for the message loop
      // outside; otherwise the program would not see it.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    switch (m.message) {
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        // Posts the character message for this key, which comes back through this loop and reaches
        // Char.
        TranslateMessage(&m);
        Key(loop, static_cast<int>(m.wParam));
        break;
      case WM_CHAR:
      case WM_SYSCHAR:
        // Control characters such as Enter (13) and Escape (27) were already handled as keys; as
        // characters they would match no item and beep.
        if (m.wParam >= 32) Char(loop, static_cast<char>(m.wParam));
        break;
      // Key releases are swallowed, so the owner does not get to act on them while the menu is
      // open.
      case WM_KEYUP:
      case WM_SYSKEYUP:
        break;
      case WM_MOUSEMOVE:
      case WM_LBUTTONDOWN:
      case WM_LBUTTONUP:
      case WM_RBUTTONDOWN:
      case WM_RBUTTONUP:
      case WM_NCMOUSEMOVE:
      case WM_NCLBUTTONDOWN:
      case WM_NCLBUTTONUP:
      case WM_NCRBUTTONDOWN:
      case WM_NCRBUTTONUP:
        // The message's pt is in screen coordinates, so client and non-client messages can be
        // treated alike.
        Mouse(loop, m.message, m.pt);
        break;
      default:
        // Everything else is dispatched, which keeps painting and timers alive during the loop.
        DispatchMessage(&m);
        break;
    }
    if (!IsWindow(loop.owner)) loop.done = true;
  }
  while (!loop.levels.empty()) CloseLevel(loop);
  // The capture is given back only if the owner still has it; a window that took it in the
  // meantime keeps it.
  if (GetCapture() == loop.owner) {
    if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
    else ReleaseCapture();
  }
  tLoop = outer;
}

std::vector<host::test::MenuItemRecord> Describe(HMENU menu) {
  std::vector<host::test::MenuItemRecord> r;
  for (const MenuItem& it : ItemsOf(menu))
    r.push_back({it.text, it.sub ? 0u : it.id, static_cast<UINT>(it.type | it.state | (it.sub ? MF_POPUP : 0))});
  return r;
}

// The system menu of a window: its own copy, or the standard one.
HMENU SystemMenuOf(HWND hwnd) { return GetSystemMenu(hwnd, FALSE); }

// Counterpart of WM_ENTERMENULOOP, needed on each way out after that message. The flags word
// 0xFFFF with a null menu is the platform's sign that the menu was closed.
void EndLoop(MenuLoop& loop) {
  Notify(loop, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  Notify(loop, WM_EXITMENULOOP, loop.popupMode ? TRUE : FALSE, 0);
  PaintBarNow(loop);
}

// Runs the bar or system menu of a window. A space in ch asks for the system menu, another
// character is a mnemonic, 0 without a click is Alt alone, and click is a screen point on the bar.
void RunBar(HWND hwnd, int ch, POINT* click) {
  if (tLoop) return;
  HMENU bar = GetMenu(hwnd);
  bool sys = false;
  if (ch == ' ' || (!bar && click == nullptr && ch == 0 && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_SYSMENU))) {
    if (ch != ' ') return;  // Alt alone without a menu bar does nothing here
    sys = true;
  }
  if (!sys && !bar) {
    if (ch) MessageBeep(0);
    return;
  }
  MenuLoop loop;
  loop.owner = hwnd;
  loop.sysMenu = sys;
  // The loop is the thread's from here on, so that the bar paints its
  // selection while the first pop-up opens.
  struct Current {
    explicit Current(MenuLoop* l) { tLoop = l; }
    // Clears the pointer on each return path, the early ones included. Null is the right value to
    // go back to, since the function leaves at the top if a loop is already running.
    ~Current() { tLoop = nullptr; }
  } current(&loop);
  SendMessage(hwnd, WM_ENTERMENULOOP, FALSE, 0);
  if (sys) {
    HMENU menu = SystemMenuOf(hwnd);
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    RECT r;
    GetWindowRect(hwnd, &r);
    loop.popupMode = true;
    OpenLevel(loop, menu, POINT{r.left, r.top + GetSystemMetrics(SM_CYCAPTION)}, 0, nullptr);
    // Cleared again so that WM_EXITMENULOOP carries FALSE, matching the WM_ENTERMENULOOP above.
    loop.popupMode = false;
    if (!loop.levels.empty()) SelectItem(loop, 0, Step(ItemsOf(menu), -1, 1));
  } else {
    loop.bar = bar;
    // Sent before the click or letter is resolved, so that items the owner changes in answer are
    // the ones searched.
    SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (click) {
      int index = MenuBarItemAt(hwnd, *click);
      if (index < 0) {
        EndLoop(loop);
        return;
      }
      SelectBar(loop, index, true);
      // A clicked item without a pop-up is executed at once; that sets done, and RunLoop is
      // skipped below.
      if (loop.levels.empty()) Execute(loop);
    } else if (ch) {
      std::vector<MenuItem> items = ItemsOf(bar);
      int found = FindMnemonic(items, static_cast<char>(ch), -1);
      if (found < 0) {
        LRESULT r = SendMessage(hwnd, WM_MENUCHAR, MAKEWPARAM(static_cast<BYTE>(ch), MF_POPUP), reinterpret_cast<LPARAM>(bar));
        if (HIWORD(r) == MNC_EXECUTE || HIWORD(r) == MNC_SELECT) found = LOWORD(r);
      }
      if (found < 0 || found >= static_cast<int>(items.size())) {
        MessageBeep(0);
        EndLoop(loop);
        return;
      }
      SelectBar(loop, found, false);
      Execute(loop);
      // Opened from the keyboard, the pop-up gets its first item highlighted, unlike one opened by
      // a click.
      if (!loop.levels.empty()) SelectItem(loop, 0, Step(ItemsOf(loop.levels[0].menu), -1, 1));
    } else {
      // Alt alone highlights the first item and opens nothing; Up, Down, Enter or a letter takes
      // it from there.
      SelectBar(loop, Step(ItemsOf(bar), -1, 1), false);
    }
  }
  if (!loop.done) RunLoop(loop);
  // Reset before EndLoop repaints the bar, otherwise the highlight would stay on screen.
  loop.barSel = -1;
  EndLoop(loop);
  // The command is posted rather than sent, so it is handled from the owner's own message loop
  // after this function has let go of tLoop. The owner may have been destroyed during the loop,
  // hence the test.
  if (loop.chosen && IsWindow(hwnd)) {
    if (loop.chosenSys)
      PostMessage(hwnd, WM_SYSCOMMAND, loop.chosen, 0);
    else
      PostMessage(hwnd, WM_COMMAND, MAKEWPARAM(loop.chosen, 0), 0);
  }
}

// --- Painting -------------------------------------------------------------

void PaintItem(HDC dc, const MenuItem& it, RECT r, bool selected, bool bar, HWND owner, HMENU menu) {
  if (it.type & MFT_OWNERDRAW) {
    UINT state = (selected ? ODS_SELECTED : 0) | (Disabled(it) ? ODS_GRAYED : 0) | ((it.state & MF_CHECKED) ? ODS_CHECKED : 0);
    // For menus, the window field of the structure carries the menu handle. The owner paints the
    // whole row itself, background included.
    DRAWITEMSTRUCT dis{ODT_MENU, 0, it.id, ODA_DRAWENTIRE, state, reinterpret_cast<HWND>(menu), dc, r, it.data};
    if (IsWindow(owner)) SendMessage(owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
    return;
  }
  if (it.type & MFT_SEPARATOR) {
    RECT line{r.left + 1, (r.top + r.bottom) / 2 - 1, r.right - 1, (r.top + r.bottom) / 2 + 1};
    Etched(dc, line, false);
    return;
  }
  // Grey wins over the highlight colour, so a disabled item still looks disabled when selected.
  COLORREF text = Disabled(it) ? SysColor(COLOR_GRAYTEXT) : selected ? SysColor(COLOR_HIGHLIGHTTEXT) : SysColor(COLOR_MENUTEXT);
  FillSolid(dc, r, selected ? SysColor(COLOR_HIGHLIGHT) : SysColor(COLOR_MENU));
  if (bar) {
    Label(dc, MenuFont(), it.text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, text);
    return;
  }
  // Has to be the same column width as in PopupLayout, or texts would not fit the measured boxes.
  int check = GetSystemMetrics(SM_CXMENUCHECK) + 4;
  if (it.state & MF_CHECKED) {
    // A check mark: two strokes.
    int cx = r.left + check / 2, cy = (r.top + r.bottom) / 2;
    // The strokes are drawn twice, one pixel apart vertically, to thicken the mark.
    for (int t = 0; t < 2; ++t) {
      Line(dc, cx - 4, cy - 1 + t, cx - 2, cy + 1 + t, text);
      Line(dc, cx - 2, cy + 1 + t, cx + 3, cy - 4 + t, text);
    }
  }
  std::string label = it.text, accel;
  size_t tab = label.find('\t');
  if (tab != std::string::npos) {
    accel = label.substr(tab + 1);
    label = label.substr(0, tab);
  }
  // Label and accelerator share this rectangle, one at its left and one at its right; the measured
  // width leaves the gap between them.
  RECT tr{r.left + check, r.top, r.right - check, r.bottom};
  Label(dc, MenuFont(), label, tr, DT_VCENTER | DT_SINGLELINE, text);
  if (!accel.empty()) Label(dc, MenuFont(), accel, tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE, text);
  if (it.sub) {
    // The arrow of a pop-up item.
    int ax = r.right - check / 2 - 2, ay = (r.top + r.bottom) / 2;
    // Four vertical strokes shrinking by a pixel at each end, from -3..+4 around the middle at k =
    // 0 to 0..+1 at k = 3, form a triangle pointing right.
    for (int k = 0; k < 4; ++k) Line(dc, ax + k, ay - 3 + k, ax + k, ay + 4 - k, text);
  }
}

LRESULT CALLBACK PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    // A click on the pop-up must not take the activation away from the owner.
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    // Claims the background as erased, because WM_PAINT fills the whole client area anyway;
    // erasing first would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
      std::shared_ptr<PopupData> data;
      if (w) {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        // The shared pointer is copied under the lock and keeps the data alive; painting then runs
        // unlocked, since owner-drawn items send messages.
        data = std::dynamic_pointer_cast<PopupData>(w->control);
      }
      RECT client;
      GetClientRect(hwnd, &client);
      FillSolid(dc, client, SysColor(COLOR_MENU));
      if (data && data->loop && data->level < data->loop->levels.size()) {
        const Level& l = data->loop->levels[data->level];
        std::vector<MenuItem> items = ItemsOf(l.menu);
        // The boxes date from the opening of the pop-up, while the items are current. Checking
        // both sizes covers a menu that was changed while open.
        for (size_t i = 0; i < items.size() && i < l.items.size(); ++i)
          PaintItem(dc, items[i], l.items[i], static_cast<int>(i) == l.selected, false, data->loop->owner, l.menu);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The initialiser does the work: it registers the window class used by OpenLevel during static
// initialisation, before any menu is shown from main code.
const bool gPopupClass = RegisterControlClass("#32768", PopupProc, CS_SAVEBITS);

}  // namespace

void MenuBarKey(HWND hwnd, int ch) { RunBar(hwnd, ch, nullptr); }

void MenuBarClick(HWND hwnd, POINT screen) { RunBar(hwnd, 0, &screen); }

// A false result alone is ambiguous: it means either enabled or absent, and found tells which.
// Pop-ups are searched too.
bool MenuItemDisabled(HMENU menu, UINT id, bool* found) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  *found = Locate(menu, id, MF_BYCOMMAND, &owner, &index);
  if (!*found) return false;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  return Disabled(owner->items[index]);
}

int MenuBarItemAt(HWND hwnd, POINT screen) {
  HMENU bar = GetMenu(hwnd);
  if (!bar) return -1;
  RECT win;
  GetWindowRect(hwnd, &win);
  // The boxes are relative to the window's corner, so the point is moved there first. Points on
  // the bar beside the items give -1.
  POINT p{screen.x - win.left, screen.y - win.top};
  std::vector<RECT> boxes = BarLayout(hwnd, bar);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (PtInRect(&boxes[i], p)) return static_cast<int>(i);
  return -1;
}

void PaintMenuBar(HWND hwnd, HDC dc) {
  HMENU bar = GetMenu(hwnd);
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!bar || !w) return;
  std::vector<RECT> boxes = BarLayout(hwnd, bar);
  std::vector<MenuItem> items = ItemsOf(bar);
  RECT whole;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    WindowRecord probe;
    probe.style = w->style;
    probe.exStyle = w->exStyle;
    // The probe has no menu, so its top inset is the upper edge of the bar, the same line
    // BarLayout starts from.
    RECT nc = NonClientInsets(probe);
    int width = w->rect.right - w->rect.left;
    whole = RECT{nc.left, nc.top, width - nc.right, nc.top + MenuBarHeight(*w)};
  }
  FillSolid(dc, whole, SysColor(COLOR_MENU));
  // The highlight comes from the running loop and only for the bar it belongs to; other windows
  // repainting meanwhile show none.
  int selected = (tLoop && tLoop->owner == hwnd && tLoop->bar == bar) ? tLoop->barSel : -1;
  for (size_t i = 0; i < items.size() && i < boxes.size(); ++i)
    PaintItem(dc, items[i], boxes[i], static_cast<int>(i) == selected, true, hwnd, bar);
}

}  // namespace host::user

using host::user::AcceleratorObject;
using host::user::GetMenuObject;
using host::user::MenuItem;
using host::user::MenuMutex;
using host::user::MenuObject;

HMENU CreateMenu() { return host::user::NewMenu(false); }
HMENU CreatePopupMenu() { return host::user::NewMenu(true); }

// Pop-ups attached to the menu are destroyed with it. A submenu that should survive has to be
// detached with RemoveMenu first.
BOOL DestroyMenu(HMENU menu) {
  if (!GetMenuObject(menu)) return FALSE;
  host::user::DestroyTree(menu, 0);
  return TRUE;
}

BOOL IsMenu(HMENU menu) {
  return host::user::GetUserObjectAs<MenuObject>(menu, host::user::UserObject::Kind::Menu) != nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR newItem, LPCSTR text) {
  return host::user::Insert(menu, 0, flags, newItem, text, true) ? TRUE : FALSE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  return host::user::Insert(menu, position, flags, newItem, text, false) ? TRUE : FALSE;
}

// The same flags word selects how position is read and describes the new contents. The item is
// overwritten in the menu that holds it, which may be a nested pop-up.
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR newItem, LPCSTR text) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!GetMenuObject(menu) || !host::user::Locate(menu, position, flags, &owner, &index)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  MenuItem& it = owner->items[index];
  HMENU oldSub = it.sub;
  host::user::FillItem(it, flags, newItem, text);
  // A pop-up replaced by something else is destroyed, as on the platform.
  if (oldSub && oldSub != it.sub) host::user::DestroyTree(oldSub, 0);
  return TRUE;
}

namespace {
// DeleteMenu also destroys the pop-up of the removed item. RemoveMenu leaves it alive, and its
// handle then belongs to the caller, who can attach it elsewhere or destroy it.
BOOL RemoveItem(HMENU menu, UINT position, UINT flags, bool destroy) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!GetMenuObject(menu) || !host::user::Locate(menu, position, flags, &owner, &index)) return FALSE;
  HMENU sub;
  {
    std::lock_guard<std::recursive_mutex> lock(MenuMutex());
    sub = owner->items[index].sub;
    owner->items.erase(owner->items.begin() + static_cast<long>(index));
  }
  if (destroy && sub) host::user::DestroyTree(sub, 0);
  return TRUE;
}
}  // namespace

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, true); }
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) { return RemoveItem(menu, position, flags, false); }

// Replaces both bits and returns the old ones. Enabling a greyed item (flags 0) returns MF_GRAYED;
// a return of 0 means it was enabled, and -1 that it was not found.
UINT EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!host::user::Locate(menu, item, flags, &owner, &index)) return static_cast<UINT>(-1);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  MenuItem& it = owner->items[index];
  UINT old = it.state & (MF_GRAYED | MF_DISABLED);
  it.state = (it.state & ~static_cast<UINT>(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return old;
}

// Returns the former check bit, or -1 when there is no such item, so 0 is a valid answer meaning
// unchecked.
DWORD CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!host::user::Locate(menu, item, flags, &owner, &index)) return static_cast<DWORD>(-1);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  MenuItem& it = owner->items[index];
  DWORD old = it.state & MF_CHECKED;
  it.state = (it.state & ~static_cast<UINT>(MF_CHECKED)) | (flags & MF_CHECKED);
  return old;
}

// Checks one item of a group and unchecks the rest of the range first..last. With 10, 12 and check
// 11, items 10 and 12 lose their mark. Only this menu is searched, and pop-up items inside the
// range are skipped.
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  bool found = false;
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
    if (key < first || key > last || it.sub) continue;
    if (key == check) {
      it.state |= MF_CHECKED;
      it.type |= MFT_RADIOCHECK;
      found = true;
    } else {
      it.state &= ~static_cast<UINT>(MF_CHECKED);
    }
  }
  return found ? TRUE : FALSE;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!host::user::Locate(menu, item, flags, &owner, &index)) return FALSE;
  {
    std::lock_guard<std::recursive_mutex> lock(MenuMutex());
    MenuItem& it = owner->items[index];
    it.state = (it.state & ~static_cast<UINT>(MF_HILITE)) | (flags & MF_HILITE);
  }
  // Redrawn after the lock is released.
  if (IsWindow(hwnd)) DrawMenuBar(hwnd);
  return TRUE;
}

int GetMenuItemCount(HMENU menu) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return -1;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  return static_cast<int>(m->items.size());
}

// Returns -1 for a pop-up item as well as for a bad position or menu, because a pop-up has no
// command id.
UINT GetMenuItemID(HMENU menu, int position) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return static_cast<UINT>(-1);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  if (position < 0 || static_cast<size_t>(position) >= m->items.size()) return static_cast<UINT>(-1);
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return it.sub ? static_cast<UINT>(-1) : it.id;
}

HMENU GetSubMenu(HMENU menu, int position) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  if (position < 0 || static_cast<size_t>(position) >= m->items.size()) return nullptr;
  return m->items[static_cast<size_t>(position)].sub;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!host::user::Locate(menu, item, flags, &owner, &index)) return static_cast<UINT>(-1);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  const MenuItem& it = owner->items[index];
  UINT state = it.type | it.state;
  if (it.sub) {
    std::shared_ptr<MenuObject> s = host::user::GetUserObjectAs<MenuObject>(it.sub, host::user::UserObject::Kind::Menu);
    // The count has to fit the 8 bits above the flags, hence the limit of 255.
    UINT count = s ? static_cast<UINT>(std::min<size_t>(s->items.size(), 255)) : 0;
    // A pop-up with 3 items and no other flags gives 0x0300 | 0x10 = 0x0310. Only the low byte of
    // the flags is kept, so MF_OWNERDRAW and MF_DEFAULT are not reported for pop-ups.
    state = (count << 8) | MF_POPUP | (state & 0xFF);
  }
  return state;
}

int GetMenuString(HMENU menu, UINT item, LPSTR buffer, int max, UINT flags) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  // Emptied up front, so that a failed lookup leaves a valid empty string.
  if (buffer && max > 0) buffer[0] = '\0';
  if (!host::user::Locate(menu, item, flags, &owner, &index)) return 0;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  const std::string& text = owner->items[index].text;
  // Without a usable buffer the call answers with the full length, letting the caller size one.
  if (!buffer || max <= 0) return static_cast<int>(text.size());
  host::CopyBounded(buffer, static_cast<size_t>(max), text);
  return static_cast<int>(std::strlen(buffer));
}

BOOL GetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFO info) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!info || !host::user::Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  const MenuItem& it = owner->items[index];
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) info->fType = it.type;
  if (info->fMask & MIIM_STATE) info->fState = it.state;
  // A pop-up reports its submenu handle as the id, the same value Locate accepts for it.
  if (info->fMask & MIIM_ID) info->wID = it.sub ? static_cast<UINT>(reinterpret_cast<UINT_PTR>(it.sub)) : it.id;
  if (info->fMask & MIIM_SUBMENU) info->hSubMenu = it.sub;
  if (info->fMask & MIIM_DATA) info->dwItemData = it.data;
  if (info->fMask & MIIM_BITMAP) info->hbmpItem = it.bitmap;
  if (info->fMask & (MIIM_STRING | MIIM_TYPE)) {
    if (info->dwTypeData && info->cch > 0) host::CopyBounded(info->dwTypeData, info->cch, it.text);
    // On input cch is the buffer size, on output the full text length without the terminator, even
    // when the copy was cut. A caller reusing the structure has to set it again.
    info->cch = static_cast<UINT>(it.text.size());
  }
  return TRUE;
}

namespace {
// Changes only the fields selected by fMask and keeps the others, so SetMenuItemInfo can alter a
// single property. For a new item the rest stays at the MenuItem defaults.
void ApplyInfo(MenuItem& it, LPCMENUITEMINFO info) {
  if (info->fMask & (MIIM_TYPE | MIIM_FTYPE)) it.type = info->fType;
  if (info->fMask & MIIM_STATE) it.state = info->fState;
  if (info->fMask & MIIM_ID) it.id = info->wID;
  if (info->fMask & MIIM_SUBMENU) it.sub = info->hSubMenu;
  if (info->fMask & MIIM_DATA) it.data = info->dwItemData;
  if (info->fMask & MIIM_BITMAP) it.bitmap = info->hbmpItem;
  // Under MIIM_TYPE, dwTypeData is text only if the type is not bitmap, separator or owner-drawn;
  // for those it must not be read as a string. A null pointer gives an empty text.
  if ((info->fMask & MIIM_STRING) || ((info->fMask & MIIM_TYPE) && !(info->fType & (MFT_BITMAP | MFT_SEPARATOR | MFT_OWNERDRAW))))
    it.text = info->dwTypeData ? info->dwTypeData : "";
}
}  // namespace

BOOL SetMenuItemInfo(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  std::shared_ptr<MenuObject> owner;
  size_t index;
  if (!info || !host::user::Locate(menu, item, byPosition ? MF_BYPOSITION : MF_BYCOMMAND, &owner, &index)) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  ApplyInfo(owner->items[index], info);
  return TRUE;
}

BOOL InsertMenuItem(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFO info) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m || !info) return FALSE;
  MenuItem it;
  ApplyInfo(it, info);
  // Held from the lookup to the insertion, so the index still fits the list when it is used.
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  std::shared_ptr<MenuObject> owner = m;
  size_t index = m->items.size();
  if (byPosition) {
    index = std::min<size_t>(item, m->items.size());
  } else if (!host::user::Locate(menu, item, MF_BYCOMMAND, &owner, &index)) {
    // An unknown command sends the item to the end of the menu that was passed in.
    owner = m;
    index = m->items.size();
  }
  owner->items.insert(owner->items.begin() + static_cast<long>(index), it);
  return TRUE;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  // Item -1 asks for no default at all, and clearing the old one counts as success.
  bool found = item == static_cast<UINT>(-1);
  for (size_t i = 0; i < m->items.size(); ++i) {
    MenuItem& it = m->items[i];
    bool match = byPosition ? i == item : it.id == item;
    it.state &= ~static_cast<UINT>(MF_DEFAULT);
    if (match) {
      it.state |= MF_DEFAULT;
      found = true;
    }
  }
  return found ? TRUE : FALSE;
}

// Looks only at this menu, not into pop-ups, and returns -1 when no item is marked as default.
UINT GetMenuDefaultItem(HMENU menu, UINT byPosition, UINT) {
  std::shared_ptr<MenuObject> m = GetMenuObject(menu);
  if (!m) return static_cast<UINT>(-1);
  std::lock_guard<std::recursive_mutex> lock(MenuMutex());
  for (size_t i = 0; i < m->items.size(); ++i)
    if (m->items[i].state & MF_DEFAULT) return byPosition ? static_cast<UINT>(i) : m->items[i].id;
  return static_cast<UINT>(-1);
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (menu && !IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    // A child window has no menu bar, so the call is refused; GetMenu likewise answers null for
    // one.
    if (w->IsChild()) return FALSE;
    w->menu = menu;
  }
  // The bar takes space from the client area, so the frame has to be computed again when it comes
  // or goes. This runs after the table lock is released. The former menu is not destroyed and
  // remains the caller's.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

HMENU GetMenu(HWND hwnd) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
  return w->IsChild() ? nullptr : w->menu;
}

BOOL DrawMenuBar(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Only the frame, where the bar lies: the client area is not painted again
  // (a frame without WS_CLIPCHILDREN would paint over its children).
  return RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_NOCHILDREN);
}

// Builds the window's own system menu on first use and keeps it in the window record, so changes
// made by the program last. With revert the copy is dropped and null returned; the next call
// builds a standard one.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  if (!w) return nullptr;
  HMENU menu;
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    menu = w->sysMenu;
    if (revert) w->sysMenu = nullptr;
  }
  if (revert) {
    if (menu) DestroyMenu(menu);
    return nullptr;
  }
  // The program may have destroyed the stored menu through its handle; then a new one is built.
  if (menu && IsMenu(menu)) return menu;
  menu = CreatePopupMenu();
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  // The items follow the window's state and style: for a maximized window Restore is enabled and
  // Maximize greyed, and Size needs a thick frame.
  AppendMenu(menu, IsIconic(hwnd) || IsZoomed(hwnd) ? MF_STRING : MF_GRAYED, SC_RESTORE, "&Restore");
  AppendMenu(menu, MF_STRING, SC_MOVE, "&Move");
  AppendMenu(menu, (style & WS_THICKFRAME) ? MF_STRING : MF_GRAYED, SC_SIZE, "&Size");
  AppendMenu(menu, (style & WS_MINIMIZEBOX) ? MF_STRING : MF_GRAYED, SC_MINIMIZE, "Mi&nimize");
  AppendMenu(menu, (style & WS_MAXIMIZEBOX) && !IsZoomed(hwnd) ? MF_STRING : MF_GRAYED, SC_MAXIMIZE, "Ma&ximize");
  AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenu(menu, MF_STRING | MF_DEFAULT, SC_CLOSE, "&Close\tAlt+F4");
  std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
  w->sysMenu = menu;
  return menu;
}

HMENU LoadMenu(HINSTANCE module, LPCSTR name) {
  const host::MenuResource* res = host::FindMenuResource(module, name);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  host::MenuResource copy = *res;
  return host::user::Build(copy.items, false, 0);
}

// Shows a pop-up menu and returns when it is closed. The result is the chosen id with
// TPM_RETURNCMD; otherwise it is TRUE even if nothing was chosen, and the command arrives as a
// posted WM_COMMAND.
BOOL TrackPopupMenuEx(HMENU menu, UINT flags, int x, int y, HWND owner, LPTPMPARAMS params) {
  if (!IsMenu(menu)) {
    SetLastError(ERROR_INVALID_MENU_HANDLE);
    return FALSE;
  }
  if (!IsWindow(owner)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  if (host::user::tLoop) return FALSE;  // one menu loop at a time
  host::user::MenuLoop loop;
  loop.owner = owner;
  loop.flags = flags;
  loop.popupMode = true;
  host::user::Notify(loop, WM_ENTERMENULOOP, TRUE, 0);
  host::user::Notify(loop, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
  const RECT* avoid = params ? &params->rcExclude : nullptr;
  host::user::OpenLevel(loop, menu, POINT{x, y}, 0, avoid);
  // Taken after OpenLevel, so items the owner added on WM_INITMENUPOPUP are in the record.
  std::vector<host::test::MenuItemRecord> shown = host::user::Describe(menu);
  UINT answer = 0;
  bool scripted = host::user::TakeMenuAnswer(&answer);
  if (scripted) {
    bool found = false;
    bool disabled = answer && host::user::MenuItemDisabled(menu, answer, &found);
    // A scripted answer counts only if it names an existing, enabled item, as for a user; an
    // answer of 0 closes the menu without a choice.
    loop.chosen = (found && !disabled) ? answer : 0;
    loop.done = true;
  } else {
    host::user::RunLoop(loop);
    if (!loop.chosen && !host::user::DisplayInteractive())
      std::fprintf(stderr, "[menu] no answer given: the pop-up menu closes without a choice\n");
  }
  while (!loop.levels.empty()) host::user::CloseLevel(loop);
  // RunLoop has closed its levels itself, but the scripted path has not, so the loop above does it
  // before the closing messages go out.
  host::user::EndLoop(loop);
  host::user::RecordMenu({shown, loop.chosen, scripted});
  if (flags & TPM_RETURNCMD) return static_cast<BOOL>(loop.chosen);
  if (loop.chosen && IsWindow(owner)) PostMessage(owner, WM_COMMAND, MAKEWPARAM(loop.chosen, 0), 0);
  return TRUE;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*) {
  return TrackPopupMenuEx(menu, flags, x, y, owner, nullptr);
}

// Only sets the flag; RunLoop notices it after the current message and then closes the levels. It
// reaches only a loop of the calling thread.
BOOL EndMenu() {
  if (!host::user::tLoop) return FALSE;
  host::user::tLoop->done = true;
  return TRUE;
}

HACCEL CreateAcceleratorTable(LPACCEL entries, int count) {
  if (!entries || count <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto table = std::make_shared<AcceleratorObject>();
  // The entries are copied, so the caller's array may go away. Their order matters, as
  // TranslateAccelerator takes the first match.
  table->entries.assign(entries, entries + count);
  return reinterpret_cast<HACCEL>(host::user::AddUserObject(table));
}

HACCEL LoadAccelerators(HINSTANCE module, LPCSTR name) {
  const host::AcceleratorResource* res = host::FindAcceleratorResource(module, name);
  if (!res) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  std::vector<ACCEL> entries;
  for (const host::AcceleratorEntry& e : res->entries) entries.push_back(ACCEL{e.fVirt, e.key, e.cmd});
  if (entries.empty()) return nullptr;
  return CreateAcceleratorTable(entries.data(), static_cast<int>(entries.size()));
}

BOOL DestroyAcceleratorTable(HACCEL table) {
  if (!host::user::GetUserObjectAs<AcceleratorObject>(table, host::user::UserObject::Kind::Accelerators)) return FALSE;
  host::user::RemoveUserObject(reinterpret_cast<uintptr_t>(table));
  return TRUE;
}

int CopyAcceleratorTable(HACCEL table, LPACCEL entries, int count) {
  std::shared_ptr<AcceleratorObject> t =
      host::user::GetUserObjectAs<AcceleratorObject>(table, host::user::UserObject::Kind::Accelerators);
  if (!t) return 0;
  int n = static_cast<int>(t->entries.size());
  if (!entries) return n;
  // A negative count is treated as 0, and no more entries are copied than the table holds.
  int copied = std::min(n, std::max(0, count));
  std::copy(t->entries.begin(), t->entries.begin() + copied, entries);
  return copied;
}

// Returns non-zero when the message was used up, even if the command was disabled, so the caller
// must then neither translate nor dispatch it.
int TranslateAccelerator(HWND hwnd, HACCEL table, LPMSG msg) {
  if (!msg || !IsWindow(hwnd)) return 0;
  std::shared_ptr<AcceleratorObject> t =
      host::user::GetUserObjectAs<AcceleratorObject>(table, host::user::UserObject::Kind::Accelerators);
  if (!t) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  UINT m = msg->message;
  bool keyMsg = m == WM_KEYDOWN || m == WM_SYSKEYDOWN;
  bool charMsg = m == WM_CHAR || m == WM_SYSCHAR;
  if (!keyMsg && !charMsg) return 0;
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0, alt = GetKeyState(VK_MENU) < 0;
  // Bit 29 of lParam says that Alt was down when the key was pressed.
  if (m == WM_SYSCHAR || (msg->lParam & (1 << 29))) alt = true;
  for (const ACCEL& a : t->entries) {
    bool match;
    if (a.fVirt & FVIRTKEY) {
      // The modifiers must match exactly: an entry for Ctrl+S does not react to Ctrl+Shift+S.
      match = keyMsg && a.key == msg->wParam && shift == ((a.fVirt & FSHIFT) != 0) &&
              ctrl == ((a.fVirt & FCONTROL) != 0) && alt == ((a.fVirt & FALT) != 0);
    } else {
      // Character entries compare the typed character itself, so case matters, while Shift and
      // Ctrl are not looked at separately.
      match = charMsg && a.key == msg->wParam && ((a.fVirt & FALT) != 0) == (m == WM_SYSCHAR);
    }
    if (!match) continue;
    // A command that is a disabled item of the window's menu does nothing,
    // after the window had the chance to update its menu.
    HMENU menu = GetMenu(hwnd);
    bool found = false;
    if (menu && GetCapture() == nullptr) {
      host::user::MenuItemDisabled(menu, a.cmd, &found);
      // Sent only if the command is in the menu and no window has the mouse captured, as during a
      // menu loop or a drag.
      if (found) SendMessage(hwnd, WM_INITMENU, reinterpret_cast<WPARAM>(menu), 0);
    }
    // The handler may have destroyed the window or changed the item, so both are looked at again.
    // A command that is not in the menu passes without this check.
    if (menu && IsWindow(hwnd)) {
      bool disabled = host::user::MenuItemDisabled(menu, a.cmd, &found);
      if (found && (disabled || IsIconic(hwnd))) return TRUE;
    }
    // The 1 in the high word marks the command as coming from an accelerator; menu choices carry
    // 0.
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
    return TRUE;
  }
  return 0;
}
