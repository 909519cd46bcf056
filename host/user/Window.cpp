/*
 * Keeps the program's windows, window classes and z-order, and builds on them the calls that
 * register classes, make and destroy windows, walk the window tree, read and write window data and
 * compute with rectangles. FindWindowRecord turns a handle into a shared record; top-level windows
 * are ordered in one global list and child windows in their parent's list, the topmost first in
 * both. TableMutex guards the lists, the classes and the records' fields; lists are copied under
 * it and messages are sent after it is released, since a window procedure may change or destroy
 * windows meanwhile. CreateWindowEx enters the record in table and list before it sends the first
 * message, and DestroyWindow removes it after WM_NCDESTROY.
 */
#include "host/user/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>

#include "host/base/Errors.h"
#include "host/base/HandleTable.h"
#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/kernel/Threads.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/UserPrograms.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// The table is allocated on first use and not freed, so lookups still work while static objects
// are being destroyed at exit. The class table, the top-level list, the procedure tokens and the
// mutex are kept the same way.
HandleTable<WindowRecord>& Windows() {
  // Four bits of generation; the six above them carry the program's slot,
  // so that a window handle names one window among all the user's programs.
  static HandleTable<WindowRecord>* table = new HandleTable<WindowRecord>(HandleTag::Window, 4);
  return *table;
}

// The classes the program has registered, guarded by TableMutex; built-in classes are not in here.
// Atoms count up from 0xC000, so the first class gets 0xC000 and the second 0xC001, and
// unregistering a class does not give its number back.
struct ClassTable {
  std::map<std::string, std::shared_ptr<ClassRecord>> byName;  // upper-case names
  ATOM nextAtom = 0xC000;
};

ClassTable& Classes() {
  static ClassTable* classes = new ClassTable;
  return *classes;
}

// Top-level windows, the topmost first (guarded by TableMutex).
std::vector<HWND>& TopLevels() {
  static std::vector<HWND>* list = new std::vector<HWND>;
  return *list;
}


// A window handle is the table's handle with the program's slot added; a
// handle with another program's slot is no window of this table.
HWND Encode(uintptr_t v) { return v ? reinterpret_cast<HWND>(v | (uintptr_t{OwnWindowSlot()} << kSlotShift)) : nullptr; }
// Takes the slot bits out again before the table is asked. With slot 5 the handle carries 5 << 22
// = 0x1400000 on top of the table's value, and this removes exactly that; a handle with a
// different slot gives 0 instead of hitting a local window that happens to have the same low bits.
uintptr_t TableHandle(HWND hwnd) {
  const uintptr_t v = reinterpret_cast<uintptr_t>(hwnd);
  if (WindowSlotOf(hwnd) != OwnWindowSlot()) return 0;
  return v & ~(uintptr_t{kSlotMask} << kSlotShift);
}

// Finds a registered class by atom (a linear search) or by name in any letter case. The caller
// holds TableMutex; the returned pointer keeps the record alive even if the class is unregistered
// afterwards.
std::shared_ptr<ClassRecord> FindClass(LPCSTR className) {
  if (!className) return nullptr;
  auto& t = Classes();
  if (IS_INTRESOURCE(className)) {
    ATOM atom = static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className));
    for (auto& [k, c] : t.byName)
      if (c->atom == atom) return c;
    return nullptr;
  }
  auto it = t.byName.find(host::UpperString(className));
  return it == t.byName.end() ? nullptr : it->second;
}

// The list that holds the window's place in the z-order: its parent's children, or the top-level
// windows. It returns a reference into shared data, so the caller must hold TableMutex for as long
// as the reference is used. The choice depends on the window's present style and parent.
std::vector<HWND>& SiblingList(WindowRecord& w) {
  if (w.IsChild()) {
    static std::vector<HWND> none;
    std::shared_ptr<WindowRecord> p = FindWindowRecord(w.parent);
    return p ? p->children : none;
  }
  return TopLevels();
}

// Must run before the window's parent or WS_CHILD style is changed, because SiblingList would
// otherwise pick the new list and the handle would stay behind in the old one.
void Unlink(WindowRecord& w) {
  std::vector<HWND>& list = SiblingList(w);
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
}

bool IsTopmost(HWND h) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(h);
  return w && (w->exStyle & WS_EX_TOPMOST);
}

// Inserts a window into its sibling list (TableMutex held).
void Link(WindowRecord& w, HWND after) {
  std::vector<HWND>& list = SiblingList(w);
  // Taking the window out first turns a second Link into a move, so that a handle does not stand
  // in the list twice.
  list.erase(std::remove(list.begin(), list.end(), w.handle), list.end());
  size_t pos = 0;
  if (!w.IsChild() && !(w.exStyle & WS_EX_TOPMOST))
    while (pos < list.size() && IsTopmost(list[pos])) ++pos;  // below every topmost window
  if (after == HWND_BOTTOM) {
    pos = list.size();
  } else if (after != HWND_TOP && after != HWND_TOPMOST && after != HWND_NOTOPMOST) {
    // Places the window directly below `after`: when `after` is at index 1, the window goes to
    // index 2. When `after` is not a sibling, the position worked out above stays, which is the
    // top of the window's own group.
    auto it = std::find(list.begin(), list.end(), after);
    if (it != list.end()) pos = static_cast<size_t>(it - list.begin()) + 1;
  }
  list.insert(list.begin() + static_cast<long>(std::min(pos, list.size())), w.handle);
}

// Owned pop-ups stay above their owner: lifts them over it (TableMutex held).
void RaiseOwned(HWND owner) {
  // The owned windows are gathered before anything moves, since the loop further down changes the
  // list being searched.
  std::vector<HWND> owned;
  for (HWND h : TopLevels())
    if (std::shared_ptr<WindowRecord> o = FindWindowRecord(h); o && o->parent == owner) owned.push_back(h);
  std::vector<HWND>& list = TopLevels();
  auto ownerIt = std::find(list.begin(), list.end(), owner);
  // A null owner ends here too. CreateWindowEx passes null for a window without an owner, and
  // nothing must move then.
  if (ownerIt == list.end()) return;
  for (auto it = owned.rbegin(); it != owned.rend(); ++it) {
    auto pos = std::find(list.begin(), list.end(), *it);
    ownerIt = std::find(list.begin(), list.end(), owner);
    // A larger position means further down. Only an owned window that is below its owner is moved,
    // to the place directly above it; one that is already above stays where it is.
    if (pos > ownerIt) {
      list.erase(pos);
      // Erasing and inserting invalidate vector iterators, so the owner is looked up again before
      // each use.
      ownerIt = std::find(list.begin(), list.end(), owner);
      list.insert(ownerIt, *it);
    }
  }
  // An owned window may own others in turn, and these have to be above it at its new place.
  for (HWND o : owned) RaiseOwned(o);
}

// Sends WM_DESTROY to a window and then to its descendants, parents before children, while the
// records are still in the table.
void SendDestroy(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  SendMessage(hwnd, WM_DESTROY, 0, 0);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // A copy, because the children's procedures run without the lock and may destroy siblings. A
    // child that has gone by its turn has no record and is skipped.
    children = w->children;
  }
  for (HWND c : children) SendDestroy(c);
}

// The second pass of DestroyWindow, children before parents: a window gets WM_NCDESTROY and leaves
// the table only after its descendants have left. The local shared pointer keeps the record usable
// until the function returns.
void SendNcDestroyAndRemove(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    children = w->children;
  }
  for (HWND c : children) SendNcDestroyAndRemove(c);
  KillWindowTimers(hwnd);
  WindowGoingAway(hwnd);
  CaretWindowGone(hwnd);
  // The record is still in the table at this point, so the procedure can use the handle while it
  // handles its last message.
  SendMessage(hwnd, WM_NCDESTROY, 0, 0);
  HMENU menu = nullptr, sysMenu = nullptr;
  {
    // The menus are taken out of the record under the lock and destroyed after it is released, so
    // the record does not point to a destroyed menu. Only a window that is no child gives up
    // `menu`; CreateWindowEx stores the menu argument of a child as its id.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    Unlink(*w);
    if (!w->IsChild()) {
      menu = w->menu;
      w->menu = nullptr;
    }
    sysMenu = w->sysMenu;
    w->sysMenu = nullptr;
    w->surface.reset();
    w->control.reset();
  }
  // The window procedure may have destroyed the menu itself during the messages above, hence the
  // IsMenu test.
  if (menu && IsMenu(menu)) DestroyMenu(menu);
  if (sysMenu && IsMenu(sysMenu)) DestroyMenu(sysMenu);
  PurgeWindowMessages(hwnd, w->thread);
  // This comes last: from here on the handle no longer finds the record, and the calls above that
  // take the handle have already run.
  Windows().Remove(TableHandle(hwnd));
}

// Tokens for window procedures given out through 32-bit window longs.
std::mutex gTokenMutex;
// The list of procedures that have a token; the index in it is the token's low half. Entries are
// only ever appended, so a token once given out keeps its meaning. Guarded by gTokenMutex, not by
// TableMutex.
std::vector<void*>& ProcTokens() {
  static std::vector<void*>* tokens = new std::vector<void*>;
  return *tokens;
}
constexpr uint32_t kTokenBase = 0xFFFF0000u;

// Squeezes a procedure address into 32 bits for GetWindowLong and GetClassLong. Addresses up to
// 0x7FFFFFFF pass unchanged; the first higher one becomes 0xFFFF0000, the next 0xFFFF0001, and the
// same procedure gets the same token again. ProcFromValue reverses this.
LONG TokenForProc(void* proc) {
  if (!proc) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(proc);
  if (v <= 0x7FFFFFFFu) return static_cast<LONG>(v);
  std::lock_guard<std::mutex> lock(gTokenMutex);
  auto& t = ProcTokens();
  auto it = std::find(t.begin(), t.end(), proc);
  size_t index = it == t.end() ? t.size() : static_cast<size_t>(it - t.begin());
  if (it == t.end()) {
    // The index has to fit in 16 bits. The highest one given out is 0xFFFE, so no token equals
    // 0xFFFFFFFF, which would read as -1; when the list is full the result is 0.
    if (t.size() >= 0xFFFF) return 0;
    t.push_back(proc);
  }
  return static_cast<LONG>(kTokenBase | static_cast<uint32_t>(index));
}

}  // namespace

// Resolves a value that may be a procedure token (zero- or sign-extended).
void* ProcFromValue(LONG_PTR value) {
  // A token reaches this function as 0x00000000FFFF0001 or, after passing through a signed LONG,
  // as 0xFFFFFFFFFFFF0001. Looking at the two halves separately lets both forms find index 1.
  uint64_t v = static_cast<uint64_t>(value);
  uint32_t low = static_cast<uint32_t>(v);
  uint32_t high = static_cast<uint32_t>(v >> 32);
  if ((high == 0 || high == 0xFFFFFFFFu) && (low & 0xFFFF0000u) == kTokenBase) {
    std::lock_guard<std::mutex> lock(gTokenMutex);
    size_t index = low & 0xFFFFu;
    // A token that was not given out becomes a null procedure instead of a jump to a made-up
    // address; CallWindowProc answers 0 for it.
    return index < ProcTokens().size() ? ProcTokens()[index] : nullptr;
  }
  // Everything that does not look like a token is taken as the address itself.
  return reinterpret_cast<void*>(value);
}


// Recursive, because functions that hold it call others that take it again: SetClassLongPtr calls
// GetClassLongPtr, and CreateWindowEx calls RootWindow's kind of helper only through records it
// already guards. Do not send messages while holding it, as the receiving procedure may wait on
// another thread that needs it.
std::recursive_mutex& TableMutex() {
  static std::recursive_mutex* m = new std::recursive_mutex;
  return *m;
}

std::shared_ptr<WindowRecord> FindWindowRecord(HWND hwnd) { return Windows().Get(TableHandle(hwnd)); }

// A snapshot that shares ownership: a window may leave the table while the caller walks the
// result, and its record stays valid memory all the same.
std::vector<std::shared_ptr<WindowRecord>> AllWindows() {
  std::vector<std::shared_ptr<WindowRecord>> all;
  Windows().ForEach([&](uintptr_t, const std::shared_ptr<WindowRecord>& w) { all.push_back(w); });
  return all;
}

int MenuBarHeight(const WindowRecord& w) {
  if (w.IsChild() || !w.menu) return 0;
  return GetSystemMetrics(SM_CYMENU) + 1;
}

// The widths of the four borders around the client area, not a rectangle with a position. With a
// frame of 4, a caption of 20, a client edge of 2 and a vertical scroll bar of 16, and no menu,
// the result is left 6, top 26, right 22, bottom 6. The frame styles exclude one another: the
// first that matches in the order sizing, dialog, thin border counts.
RECT NonClientInsets(const WindowRecord& w) {
  RECT r{0, 0, 0, 0};
  LONG frame = 0;
  if (w.style & WS_THICKFRAME)
    frame = GetSystemMetrics(SM_CXFRAME);
  else if ((w.style & WS_DLGFRAME) || (w.exStyle & WS_EX_DLGMODALFRAME) || (w.isDialog && (w.style & DS_MODALFRAME)))
    frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w.style & WS_BORDER)
    frame = GetSystemMetrics(SM_CXBORDER);
  r.left = r.right = r.bottom = frame;
  r.top = frame;
  // WS_CAPTION is made of two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared. A
  // test for any bit would give a caption to a window that has only a border.
  if ((w.style & WS_CAPTION) == WS_CAPTION)
    r.top += (w.exStyle & WS_EX_TOOLWINDOW) ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
  r.top += MenuBarHeight(w);
  LONG edge = 0;
  if (w.exStyle & WS_EX_CLIENTEDGE) edge += GetSystemMetrics(SM_CXEDGE);
  if (w.exStyle & WS_EX_STATICEDGE) edge += GetSystemMetrics(SM_CXBORDER);
  r.left += edge;
  r.top += edge;
  r.right += edge;
  r.bottom += edge;
  if (w.style & WS_VSCROLL) r.right += GetSystemMetrics(SM_CXVSCROLL);
  if (w.style & WS_HSCROLL) r.bottom += GetSystemMetrics(SM_CYHSCROLL);
  return r;
}

// Returns a copy, so that callers can send messages or run callbacks while walking it without
// holding the lock. Windows in it may be gone by their turn.
std::vector<HWND> TopLevelWindows() {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return TopLevels();
}

std::vector<HWND> ChildWindows(HWND parent) {
  std::shared_ptr<WindowRecord> p = FindWindowRecord(parent);
  if (!p) return {};
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return p->children;
}

// Climbs from child to parent until a window is no child. Owners are not followed, so an owned
// pop-up is its own root. Null when the handle names no window here.
HWND RootWindow(HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  while (w && w->IsChild()) {
    std::shared_ptr<WindowRecord> p = FindWindowRecord(w->parent);
    if (!p) break;
    w = p;
  }
  return w ? w->handle : nullptr;
}

// Climbs from `hwnd` towards the root and compares on the way, which costs one step for each level
// instead of a search through the whole tree. It stops at the first window that is no child, so
// ownership does not count as descent.
bool IsSelfOrDescendant(HWND ancestor, HWND hwnd) {
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  for (std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd); w;) {
    if (w->handle == ancestor) return true;
    if (!w->IsChild()) return false;
    w = FindWindowRecord(w->parent);
  }
  return false;
}

RECT ScreenWindowRect(HWND hwnd) {
  RECT r{0, 0, 0, 0};
  GetWindowRect(hwnd, &r);
  return r;
}

RECT ScreenClientRect(HWND hwnd) {
  RECT r{0, 0, 0, 0};
  GetClientRect(hwnd, &r);
  // The client rectangle starts at 0,0; mapping that corner to the screen gives the distance to
  // move the whole rectangle.
  POINT o{0, 0};
  ClientToScreen(hwnd, &o);
  OffsetRect(&r, o.x, o.y);
  return r;
}

void ZOrderWindow(HWND hwnd, HWND after) {
  bool topLevel;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
    if (!w) return;
    topLevel = !w->IsChild();
    if (topLevel) {
      // The style bit has to change before Link runs, since Link reads it to decide whether the
      // window goes below the topmost ones. Child windows do not take part in this.
      if (after == HWND_TOPMOST) w->exStyle |= WS_EX_TOPMOST;
      if (after == HWND_NOTOPMOST) w->exStyle &= ~static_cast<DWORD>(WS_EX_TOPMOST);
    }
    Link(*w, after);
    if (topLevel) RaiseOwned(hwnd);
  }
  // The display backend is told after the lock is released, and only about top-level windows.
  if (topLevel)
    if (DisplayBackend* d = Display()) d->StackingChanged(hwnd);
}

namespace {
// Goes down one level at a time. Children are listed topmost first, so the first visible one that
// contains the point is the one in front. A point on a child's frame or scroll bar, outside its
// client area, ends the search at that child, since its own children lie inside the client area.
HWND DeepestChildAt(HWND parent, POINT screen) {
  for (;;) {
    HWND found = nullptr;
    for (HWND c : ChildWindows(parent)) {
      std::shared_ptr<WindowRecord> cw = FindWindowRecord(c);
      if (!cw || !cw->visible) continue;
      RECT r = ScreenWindowRect(c);
      if (!PtInRect(&r, screen)) continue;
      found = c;
      break;
    }
    if (!found) return parent;
    RECT client = ScreenClientRect(found);
    if (!PtInRect(&client, screen)) return found;
    parent = found;
  }
}
}  // namespace

// What lies under the point when `child` lets it through: the first visible sibling further down
// in the z-order that contains it, or something inside that sibling, otherwise the parent.
// Siblings above `child` are passed over because WindowAtPoint has already looked past them.
HWND WindowBelowTransparent(HWND child, POINT screen) {
  HWND parent = GetParent(child);
  if (!parent) return nullptr;
  bool below = false;
  for (HWND c : ChildWindows(parent)) {
    if (c == child) {
      below = true;
      continue;
    }
    if (!below) continue;
    std::shared_ptr<WindowRecord> cw = FindWindowRecord(c);
    if (!cw || !cw->visible) continue;
    RECT r = ScreenWindowRect(c);
    if (!PtInRect(&r, screen)) continue;
    RECT client = ScreenClientRect(c);
    return PtInRect(&client, screen) ? DeepestChildAt(c, screen) : c;
  }
  return parent;
}

HWND WindowAtPoint(POINT screen) {
  for (HWND top : TopLevelWindows()) {
    std::shared_ptr<WindowRecord> w = FindWindowRecord(top);
    if (!w || !w->visible || w->minimized) continue;
    RECT r = ScreenWindowRect(top);
    if (!PtInRect(&r, screen)) continue;
    RECT client = ScreenClientRect(top);
    return PtInRect(&client, screen) ? DeepestChildAt(top, screen) : top;
  }
  return nullptr;
}

// Sends to the window first and then to its descendants. The IsWindow test is repeated at every
// level, because an earlier message may have destroyed a window that is still in the copied list
// of children.
void SendToTree(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!IsWindow(hwnd)) return;
  SendMessage(hwnd, msg, wParam, lParam);
  for (HWND c : ChildWindows(hwnd)) SendToTree(c, msg, wParam, lParam);
}

}  // namespace host::user

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

namespace host {

DWORD WindowThread(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  return w ? w->thread : 0;
}

WNDPROC BuiltinClassProc(const char* className) {
  const host::user::BuiltinClass* c = host::user::FindBuiltinClass(className);
  return c ? c->proc : nullptr;
}

}  // namespace host

namespace {

// The record of a window; null, with ERROR_INVALID_WINDOW_HANDLE set, when
// there is none.
std::shared_ptr<WindowRecord> RecordOrError(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
  return w;
}

// A value of type T in a window's or class's extra bytes at `index`; false
// when it does not lie wholly inside them.
template <class T>
bool ReadExtra(const std::vector<BYTE>& extra, int index, T* value) {
  // The negative index is ruled out first, as it would become a huge number when cast to size_t.
  // With 8 extra bytes a 4-byte value fits at index 0 to 4 and an 8-byte value at index 0 only.
  // memcpy is used because the index need not be aligned for T.
  if (index < 0 || static_cast<size_t>(index) + sizeof(T) > extra.size()) return false;
  std::memcpy(value, extra.data() + index, sizeof(T));
  return true;
}

// Stores `value` there; the value it replaces goes to *old.
template <class T>
bool SwapExtra(std::vector<BYTE>& extra, int index, T value, T* old) {
  // Reading the old value also checks the range, so nothing is written when the index is outside
  // the bytes.
  if (!ReadExtra(extra, index, old)) return false;
  std::memcpy(extra.data() + index, &value, sizeof(T));
  return true;
}

// Runs `access(extra)` on a window's extra bytes under the table lock; false,
// with the error set, when there is no window or `access` finds the index
// outside them.
template <class Access>
bool AccessExtra(HWND hwnd, Access&& access) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (access(w->extra)) return true;
  SetLastError(ERROR_INVALID_INDEX);
  return false;
}

// Both ways of registering end here. A class needs a real name, not an atom, and a procedure;
// extra bytes may number 0 to 40000 each. The result is the new atom, or 0 with the error set.
ATOM AddClass(const WNDCLASSEX& wc) {
  if (!wc.lpszClassName || IS_INTRESOURCE(wc.lpszClassName) || !wc.lpfnWndProc || wc.cbClsExtra < 0 ||
      wc.cbWndExtra < 0 || wc.cbClsExtra > 40000 || wc.cbWndExtra > 40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  std::string key = host::UpperString(wc.lpszClassName);
  auto& t = host::user::Classes();
  // Names are compared in upper case, so "Edit" and "EDIT" are one class. The names of built-in
  // classes are taken as well, since CreateWindowEx looks there first and would not reach a
  // registered class of the same name.
  if (t.byName.count(key) || host::user::FindBuiltinClass(wc.lpszClassName)) {
    SetLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  auto rec = std::make_shared<host::user::ClassRecord>();
  rec->wc.style = wc.style;
  rec->wc.lpfnWndProc = wc.lpfnWndProc;
  rec->wc.cbClsExtra = wc.cbClsExtra;
  rec->wc.cbWndExtra = wc.cbWndExtra;
  rec->wc.hInstance = wc.hInstance;
  rec->wc.hIcon = wc.hIcon;
  rec->wc.hCursor = wc.hCursor;
  rec->wc.hbrBackground = wc.hbrBackground;
  rec->wc.lpszMenuName = wc.lpszMenuName;  // a resource name or number kept by the caller
  rec->name = wc.lpszClassName;
  rec->iconSmall = wc.hIconSm;
  rec->extra.assign(static_cast<size_t>(wc.cbClsExtra), 0);
  rec->atom = t.nextAtom++;
  t.byName[key] = rec;
  return rec->atom;
}

}  // namespace

ATOM RegisterClass(const WNDCLASS* wc) {
  if (!wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  WNDCLASSEX ex{sizeof(WNDCLASSEX), wc->style,         wc->lpfnWndProc,  wc->cbClsExtra,
                wc->cbWndExtra,     wc->hInstance,     wc->hIcon,        wc->hCursor,
                wc->hbrBackground,  wc->lpszMenuName, wc->lpszClassName, nullptr};
  return AddClass(ex);
}

ATOM RegisterClassEx(const WNDCLASSEX* wc) {
  // The size has to match exactly; it tells whether the caller filled in this structure and not
  // another layout.
  if (!wc || wc->cbSize != sizeof(WNDCLASSEX)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return AddClass(*wc);
}

BOOL UnregisterClass(LPCSTR className, HINSTANCE) {
  if (!className) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  std::shared_ptr<host::user::ClassRecord> c = host::user::FindClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  // The key is made from the record's own name, so this works when the caller passed an atom.
  // Windows of the class hold the record through their `cls` pointer and go on working after it
  // has left the table.
  host::user::Classes().byName.erase(host::UpperString(c->name));
  return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCSTR className, LPWNDCLASSEX wc) {
  if (!className || !wc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IS_INTRESOURCE(className)) {
    // Built-in classes are found by name only. The fields not set here stay zero, and
    // lpszClassName is the caller's own pointer, valid as long as the caller's string is.
    if (const host::user::BuiltinClass* b = host::user::FindBuiltinClass(className)) {
      *wc = WNDCLASSEX{};
      wc->cbSize = sizeof(WNDCLASSEX);
      wc->style = b->style;
      wc->lpfnWndProc = b->proc;
      wc->cbWndExtra = b->wndExtra;
      wc->hCursor = LoadCursor(nullptr, b->cursor);
      wc->hbrBackground = b->background;
      wc->lpszClassName = className;
      return TRUE;
    }
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  std::shared_ptr<host::user::ClassRecord> c = host::user::FindClass(className);
  if (!c) {
    SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
    return FALSE;
  }
  const WNDCLASS& s = c->wc;
  *wc = WNDCLASSEX{sizeof(WNDCLASSEX), s.style,         s.lpfnWndProc,  s.cbClsExtra, s.cbWndExtra, s.hInstance,
                   s.hIcon,            s.hCursor,       s.hbrBackground, s.lpszMenuName, className, c->iconSmall};
  return TRUE;
}

BOOL GetClassInfo(HINSTANCE instance, LPCSTR className, LPWNDCLASS wc) {
  if (!wc) return FALSE;
  WNDCLASSEX ex;
  if (!GetClassInfoEx(instance, className, &ex)) return FALSE;
  *wc = WNDCLASS{ex.style,   ex.lpfnWndProc, ex.cbClsExtra,     ex.cbWndExtra,   ex.hInstance,
                 ex.hIcon,   ex.hCursor,     ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
  return TRUE;
}

int GetClassName(HWND hwnd, LPSTR buffer, int size) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !buffer || size <= 0) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  host::CopyBounded(buffer, static_cast<size_t>(size), w->className);
  // Counted from the buffer and not from the class name, so the result is right when the name was
  // cut to fit.
  return static_cast<int>(std::strlen(buffer));
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  host::user::ClassRecord* c = w->cls.get();
  // A window has either a registered class record or, failing that, a built-in class found by its
  // name. The cases below use `c` first, then `b`, and give zero when neither has the value.
  const host::user::BuiltinClass* b = c ? nullptr : host::user::FindBuiltinClass(w->className.c_str());
  switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c ? c->wc.hbrBackground : b ? b->background : nullptr);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c ? c->wc.hCursor : b ? LoadCursor(nullptr, b->cursor) : nullptr);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c ? c->wc.hIcon : nullptr);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c ? c->iconSmall : nullptr);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c ? c->wc.hInstance : nullptr);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c ? c->wc.lpfnWndProc : b ? b->proc : nullptr);
    case GCL_STYLE: return c ? c->wc.style : b ? b->style : 0;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c ? c->wc.cbWndExtra : b ? b->wndExtra : 0);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c ? c->wc.cbClsExtra : 0);
    case GCW_ATOM: return c ? c->atom : 0;
    case GCLP_MENUNAME: return reinterpret_cast<ULONG_PTR>(c ? c->wc.lpszMenuName : nullptr);
    default:
      // Any other index is an offset into the class's extra bytes. Built-in classes have none, so
      // for them this ends in ERROR_INVALID_INDEX.
      if (ULONG_PTR v; c && ReadExtra(c->extra, index, &v)) return v;
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  host::user::ClassRecord* c = w->cls.get();
  // A window of a built-in class has no class record to change, so the call is refused.
  if (!c) {
    SetLastError(ERROR_ACCESS_DENIED);
    return 0;
  }
  // The old value is read through the getter before the switch overwrites it; this takes
  // TableMutex a second time, which a recursive mutex allows.
  ULONG_PTR old = GetClassLongPtr(hwnd, index);
  switch (index) {
    case GCLP_HBRBACKGROUND: c->wc.hbrBackground = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c->wc.hCursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c->wc.hIcon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c->iconSmall = reinterpret_cast<HICON>(value); break;
    // Changes the class for windows made later. Windows that exist keep their procedure, because
    // CreateWindowEx copied it into their records; the class style and icons are copied in the
    // same way.
    case GCLP_WNDPROC: c->wc.lpfnWndProc = reinterpret_cast<WNDPROC>(host::user::ProcFromValue(value)); break;
    case GCL_STYLE: c->wc.style = static_cast<UINT>(value); break;
    default:
      if (LONG_PTR replaced; SwapExtra(c->extra, index, value, &replaced)) break;
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
  return old;
}

DWORD GetClassLong(HWND hwnd, int index) {
  // The procedure's address may not fit in 32 bits, so it leaves as a token that CallWindowProc
  // understands.
  if (index == GCLP_WNDPROC) return static_cast<DWORD>(host::user::TokenForProc(reinterpret_cast<void*>(GetClassLongPtr(hwnd, index))));
  return static_cast<DWORD>(GetClassLongPtr(hwnd, index));
}

DWORD SetClassLong(HWND hwnd, int index, LONG value) {
  return static_cast<DWORD>(SetClassLongPtr(hwnd, index, value));
}

// Works in this order: find the class, settle the parent or owner, fill in the record, enter it in
// table and z-order, then send WM_NCCREATE, WM_CREATE, WM_SIZE and WM_MOVE, notify the parents and
// show the window. Any of these messages may destroy the window, so IsWindow is asked again before
// the handle is used or returned.
HWND CreateWindowEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  if (!className) {
    SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
    return nullptr;
  }
  auto w = std::make_shared<WindowRecord>();
  // A built-in class wins over the table, and only a name can choose it; an atom goes straight to
  // the registered classes.
  const host::user::BuiltinClass* builtin = IS_INTRESOURCE(className) ? nullptr : host::user::FindBuiltinClass(className);
  HMENU classMenu = nullptr;
  if (builtin) {
    w->className = builtin->name;
    w->proc = builtin->proc;
    w->classStyle = builtin->style;
    w->extra.assign(static_cast<size_t>(builtin->wndExtra), 0);
  } else {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    std::shared_ptr<host::user::ClassRecord> c = host::user::FindClass(className);
    if (!c) {
      SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    w->cls = c;
    w->proc = c->wc.lpfnWndProc;
    w->className = c->name;
    w->classStyle = c->wc.style;
    w->icon = c->wc.hIcon;
    w->iconSmall = c->iconSmall;
    w->extra.assign(static_cast<size_t>(std::max(0, c->wc.cbWndExtra)), 0);
    // The menu named by the class is loaded only for a window that is no child and was given no
    // menu. Until the window exists it belongs to this function, so the early returns below
    // destroy it; afterwards it goes with the record.
    if (c->wc.lpszMenuName && !(style & WS_CHILD) && !menuOrId) classMenu = LoadMenu(c->wc.hInstance, c->wc.lpszMenuName);
  }
  // A message-only window is treated as a top-level window without an owner. Together with
  // WS_CHILD it fails in the next test, as the parent is then null.
  if (parent == HWND_MESSAGE) parent = nullptr;
  if ((style & WS_CHILD) && !IsWindow(parent)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    if (classMenu) DestroyMenu(classMenu);
    return nullptr;
  }
  if (!(style & WS_CHILD) && parent) {
    if (!IsWindow(parent)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      if (classMenu) DestroyMenu(classMenu);
      return nullptr;
    }
    parent = host::user::RootWindow(parent);  // an owner is always a top-level window
  }
  // The window starts hidden and in its normal state, whatever the caller asked for. The wish is
  // kept in these two variables and carried out at the end, when the procedure has seen its
  // creation messages. If both states are asked for, minimized wins.
  bool wantVisible = (style & WS_VISIBLE) != 0;
  int showState = (style & WS_MINIMIZE) ? SW_SHOWMINIMIZED : (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW;
  style &= ~static_cast<DWORD>(WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE);
  w->instance = instance;
  w->parent = parent;
  w->style = style;
  w->exStyle = exStyle;
  // The same argument means two things: the control id for a child, the menu for any other window.
  if (style & WS_CHILD)
    w->id = reinterpret_cast<LONG_PTR>(menuOrId);
  else
    w->menu = menuOrId ? menuOrId : classMenu;
  w->thread = GetCurrentThreadId();
  w->enabled = (style & WS_DISABLED) == 0;
  // A window's own scroll bars have the range 0 to 100 when it has them.
  if (!(style & WS_HSCROLL) && !host::EqualNoCase(w->className, "ScrollBar")) w->hscroll.max = 0;
  if (!(style & WS_VSCROLL)) w->vscroll.max = 0;

  // Default positions: overlapped windows cascade over the desktop.
  if (x == CW_USEDEFAULT) {
    // When x is the default, y is ignored and set here too.
    if (!(style & (WS_CHILD | WS_POPUP))) {
      static int cascade = 0;
      int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
      // Eight steps and then from the start again: with a step of 24 the windows open at 0, 24, 48
      // and so on up to 168, and the ninth at 0 again.
      x = y = (cascade++ % 8) * step;
    } else {
      x = y = 0;
    }
  }
  // A default width decides the height as well. An overlapped window gets three quarters of the
  // screen, so 768 by 576 on a screen of 1024 by 768; children and pop-ups start with no size.
  if (width == CW_USEDEFAULT) {
    if (!(style & (WS_CHILD | WS_POPUP))) {
      width = GetSystemMetrics(SM_CXSCREEN) * 3 / 4;
      height = GetSystemMetrics(SM_CYSCREEN) * 3 / 4;
    } else {
      width = height = 0;
    }
  }
  // A negative size becomes 0, so the rectangle's right and bottom do not come before its left and
  // top.
  width = std::max(0, width);
  height = std::max(0, height);
  w->rect = RECT{x, y, x + width, y + height};
  host::EnsureMessageQueue();
  // The first window claims the program's slot; a top-level window also
  // makes the program reachable in the current configuration.
  if (!(style & WS_CHILD) || !host::user::OwnWindowSlot()) host::user::JoinUserPrograms();
  // Encode puts the present slot into the handle, so the slot must have been claimed before this
  // line. A handle made with slot 0 would stop matching OwnWindowSlot once a slot was claimed.
  HWND hwnd = host::user::Encode(host::user::Windows().Add(w));
  if (!hwnd) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    if (classMenu) DestroyMenu(classMenu);
    return nullptr;
  }
  // Link stores `w->handle` in the sibling list, so the handle has to be set first.
  w->handle = hwnd;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // A new child goes below its siblings, so that the z-order (and with it
    // the tab order) is the order of creation; a top-level window goes on top.
    host::user::Link(*w, (style & WS_CHILD) ? HWND_BOTTOM : HWND_TOP);
    if (!w->IsChild()) host::user::RaiseOwned(parent);
  }

  // Top-level windows with a frame learn their limits first.
  if (!(style & WS_CHILD) && (style & (WS_THICKFRAME | WS_CAPTION))) {
    MINMAXINFO mmi{};
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    mmi.ptMaxSize = POINT{sw, sh};
    mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
    mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
    SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  }
  host::user::UpdateSurface(w);

  // The values are given by position, and CREATESTRUCT has height before width and y before x. The
  // style in it is the one without the visible, minimized and maximized bits.
  CREATESTRUCT cs{param, instance, menuOrId, parent, height, width, y, x, static_cast<LONG>(style),
                  windowName,  className, exStyle};
  // A zero answer to WM_NCCREATE refuses the window. The procedure may also have destroyed it
  // already, so it is destroyed here only if it still exists.
  if (!SendMessage(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) || !IsWindow(hwnd)) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // For WM_CREATE only -1 means refusal; 0 and other answers let the creation go on.
  if (SendMessage(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1 || !IsWindow(hwnd)) {
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    return nullptr;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  POINT origin{0, 0};
  // WM_MOVE carries the client area's corner, relative to the parent for a child and on the screen
  // for a top-level window. A child at left 10 with a border of 2 reports 12.
  if (w->IsChild()) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    RECT nc = host::user::NonClientInsets(*w);
    origin = POINT{w->rect.left + nc.left, w->rect.top + nc.top};
  } else {
    ClientToScreen(hwnd, &origin);
  }
  SendMessage(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.right, client.bottom));
  SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(origin.x, origin.y));
  if (!IsWindow(hwnd)) return nullptr;

  // Parents learn of new children, up to the first that does not want to.
  if ((style & WS_CHILD) && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
    // `child` follows the climb, so each parent is given the id of its own child on the path,
    // while lParam keeps naming the new window.
    HWND child = hwnd;
    for (HWND p = parent; p && IsWindow(p); p = GetParent(p)) {
      SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, GetDlgCtrlID(child)), reinterpret_cast<LPARAM>(hwnd));
      if (!(GetWindowLongPtr(p, GWL_STYLE) & WS_CHILD) || (GetWindowLongPtr(p, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY))
        break;
      child = p;
    }
  }
  if (wantVisible && IsWindow(hwnd))
    ShowWindow(hwnd, showState);
  else if (showState != SW_SHOW && IsWindow(hwnd))
    // Created hidden but minimized or maximized: shown later in that state.
    host::user::Place(hwnd, showState == SW_SHOWMINIMIZED ? SW_MINIMIZE : SW_MAXIMIZE, false, false);
  return IsWindow(hwnd) ? hwnd : nullptr;
}

HWND CreateWindow(LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                  HWND parent, HMENU menuOrId, HINSTANCE instance, LPVOID param) {
  return CreateWindowEx(0, className, windowName, style, x, y, width, height, parent, menuOrId, instance, param);
}

// Only the thread that made the window may destroy it. The window is hidden and activation passed
// on first, then its owned windows go, then the window and its children in two passes.
BOOL DestroyWindow(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return FALSE;
  if (w->thread != GetCurrentThreadId()) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  bool child;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // The flag stops a second run: a procedure that calls DestroyWindow again while it handles one
    // of the messages below gets TRUE and nothing is sent twice.
    if (w->destroying) return TRUE;
    w->destroying = true;
    child = w->IsChild();
  }
  // Parents hear of it first, then the window disappears from the screen and
  // activation moves on; owned pop-ups go before their owner.
  if (child && !(w->exStyle & WS_EX_NOPARENTNOTIFY)) {
    HWND c = hwnd;
    for (HWND p = w->parent; p && IsWindow(p); p = GetParent(p)) {
      SendMessage(p, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, GetDlgCtrlID(c)), reinterpret_cast<LPARAM>(hwnd));
      if (!(GetWindowLongPtr(p, GWL_STYLE) & WS_CHILD) || (GetWindowLongPtr(p, GWL_EXSTYLE) & WS_EX_NOPARENTNOTIFY))
        break;
      c = p;
    }
  }
  if (IsWindowVisible(hwnd) || w->visible)
    SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                 SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  if (!child) host::user::ActivateOtherWindow(hwnd);
  // The owned windows are collected first and destroyed after the walk, since destroying them
  // takes entries out of the table being walked.
  std::vector<HWND> owned;
  host::user::Windows().ForEach([&](uintptr_t h, const std::shared_ptr<WindowRecord>& o) {
    // The walk gives the table's own handles, without the slot; Encode adds it so that
    // DestroyWindow can find them.
    if (o->parent == hwnd && !o->IsChild()) owned.push_back(host::user::Encode(h));
  });
  for (HWND o : owned) DestroyWindow(o);
  if (!child)
    if (host::user::DisplayBackend* d = host::user::Display()) d->WindowDestroyed(hwnd);
  // Two passes over the tree. For a dialog with one button the order is WM_DESTROY to the dialog,
  // WM_DESTROY to the button, WM_NCDESTROY to the button, WM_NCDESTROY to the dialog, so that the
  // whole tree still exists while WM_DESTROY is handled.
  host::user::SendDestroy(hwnd);
  host::user::SendNcDestroyAndRemove(hwnd);
  return TRUE;
}

BOOL IsWindow(HWND hwnd) { return FindWindowRecord(hwnd) != nullptr; }

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The procedure may be a token that GetWindowLong gave out, which cannot be called directly.
  WNDPROC real = reinterpret_cast<WNDPROC>(host::user::ProcFromValue(reinterpret_cast<LONG_PTR>(proc)));
  return real ? real(hwnd, msg, wParam, lParam) : 0;
}

HWND GetParent(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return nullptr;
  // The parent of a child window, the owner of a pop-up.
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  // An owned window without WS_POPUP gives null here although it has an owner; GetWindow with
  // GW_OWNER returns the owner in that case too.
  if (w->IsChild() || (w->style & WS_POPUP)) return w->parent;
  return nullptr;
}

HWND SetParent(HWND child, HWND newParent) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(child);
  // A window must not move into itself or one of its descendants. The parent chain would become a
  // ring, and RootWindow, which climbs it under the lock, would not come to an end.
  if (!w || (newParent && !IsWindow(newParent)) || (newParent && host::user::IsSelfOrDescendant(child, newParent))) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  bool wasVisible = IsWindowVisible(child);
  HWND old;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    old = w->parent;
    // Leave the old list, change parent and style, enter the new list, in this order, because the
    // list is chosen from those two fields. Doing it in one hold of the lock keeps others from
    // seeing the window in neither list.
    host::user::Unlink(*w);
    w->parent = newParent;
    // Without a parent the window becomes a top-level one. A new parent does not add WS_CHILD, so
    // for a top-level window it acts as the owner.
    if (!newParent) w->style &= ~static_cast<DWORD>(WS_CHILD);
    host::user::Link(*w, HWND_TOP);
  }
  host::user::UpdateSurface(w);
  if (wasVisible) InvalidateRect(child, nullptr, TRUE);
  return old;
}

BOOL IsChild(HWND parent, HWND hwnd) {
  if (!IsWindow(parent) || parent == hwnd) return FALSE;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !w->IsChild()) return FALSE;
  return host::user::IsSelfOrDescendant(parent, hwnd) ? TRUE : FALSE;
}

// The desktop has no record here; it is the null window.
HWND GetDesktopWindow() { return nullptr; }

HWND GetAncestor(HWND hwnd, UINT flags) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  switch (flags) {
    case GA_PARENT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return w->IsChild() ? w->parent : nullptr;
    }
    case GA_ROOT: return host::user::RootWindow(hwnd);
    // Climbs to the root and then from owner to owner. For a button in a dialog that the main
    // window owns, GA_ROOT gives the dialog and GA_ROOTOWNER the main window.
    case GA_ROOTOWNER: {
      HWND h = host::user::RootWindow(hwnd);
      for (HWND o = GetWindow(h, GW_OWNER); o; o = GetWindow(o, GW_OWNER)) h = o;
      return h;
    }
    default: return nullptr;
  }
}

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  // The table holds only this program's windows, so the process is the calling one.
  if (processId) *processId = GetCurrentProcessId();
  return w->thread;
}

HWND GetDlgItem(HWND dialog, int id) {
  std::shared_ptr<WindowRecord> d = FindWindowRecord(dialog);
  if (!d) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  // Only direct children are searched, in z-order. If two have the same id, the one nearer the top
  // is found.
  for (HWND c : d->children)
    if (std::shared_ptr<WindowRecord> w = FindWindowRecord(c); w && static_cast<int>(w->id) == id) return c;
  SetLastError(ERROR_CONTROL_ID_NOT_FOUND);
  return nullptr;
}

int GetDlgCtrlID(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  return w ? static_cast<int>(w->id) : 0;
}

HWND GetWindow(HWND hwnd, UINT relation) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (relation == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
  // `parent` holds the parent of a child and the owner of any other window, so a child has no
  // owner to report.
  if (relation == GW_OWNER) return w->IsChild() ? nullptr : w->parent;
  // The reference points to the live list and not to a copy, which is why the lock is held to the
  // end. "Next" means further down in the z-order, "previous" further up.
  const std::vector<HWND>& list = host::user::SiblingList(*w);
  auto it = std::find(list.begin(), list.end(), hwnd);
  if (it == list.end()) return nullptr;
  switch (relation) {
    case GW_HWNDFIRST: return list.front();
    case GW_HWNDLAST: return list.back();
    case GW_HWNDNEXT: return ++it == list.end() ? nullptr : *it;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : *(it - 1);
    default: return nullptr;
  }
}

HWND GetTopWindow(HWND hwnd) {
  if (!hwnd) {
    std::vector<HWND> tops = host::user::TopLevelWindows();
    return tops.empty() ? nullptr : tops.front();
  }
  return GetWindow(hwnd, GW_CHILD);
}

HWND GetNextWindow(HWND hwnd, UINT relation) { return GetWindow(hwnd, relation); }

HWND GetLastActivePopup(HWND hwnd) {
  if (!IsWindow(hwnd)) return nullptr;
  HWND active = GetActiveWindow();
  // Only an active window that `hwnd` owns directly counts; in every other case the answer is
  // `hwnd` itself.
  if (active && GetWindow(active, GW_OWNER) == hwnd) return active;
  return hwnd;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  // Walks a copy, so the callback may make or destroy windows. Those destroyed before their turn
  // are left out, and new ones are not visited. A callback that returns zero ends the walk, and
  // the result is then FALSE.
  for (HWND h : host::user::TopLevelWindows())
    if (IsWindow(h) && !proc(h, lParam)) return FALSE;
  return TRUE;
}

namespace {
// Visits a child, then all that is below it, then its next sibling. A callback's refusal is passed
// up through every level, so it ends the whole walk and not just one branch.
bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  for (HWND c : host::user::ChildWindows(parent)) {
    if (!IsWindow(c)) continue;
    if (!proc(c, lParam)) return false;
    if (!EnumChildren(c, proc, lParam)) return false;
  }
  return true;
}
}  // namespace

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  if (!parent) return EnumWindows(proc, lParam);
  return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam) {
  if (!proc) return FALSE;
  for (HWND h : host::user::TopLevelWindows())
    if (host::WindowThread(h) == threadId && !proc(h, lParam)) return FALSE;
  return TRUE;
}

namespace {
// A null class or title matches anything. Class names are compared without regard to case, the
// title exactly. An atom can match only registered classes, as windows of built-in classes have no
// class record. The title comes from the record, so no message is sent to the window.
bool Matches(HWND h, LPCSTR className, LPCSTR windowName) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(h);
  if (!w) return false;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  if (className) {
    if (IS_INTRESOURCE(className)) {
      if (!w->cls || w->cls->atom != static_cast<ATOM>(reinterpret_cast<ULONG_PTR>(className))) return false;
    } else if (!host::EqualNoCase(w->className, className)) {
      return false;
    }
  }
  return !windowName || w->text == windowName;
}
}  // namespace

namespace host::user {
HWND FindOwnTopLevel(LPCSTR className, LPCSTR windowName) {
  for (HWND h : TopLevelWindows())
    if (Matches(h, className, windowName)) return h;
  return nullptr;
}
}  // namespace host::user

HWND FindWindow(LPCSTR className, LPCSTR windowName) {
  // The program's own windows come first; the other programs are asked only when none matches.
  if (HWND h = host::user::FindOwnTopLevel(className, windowName)) return h;
  // Windows of the user's other programs are found by name (a class atom
  // has a meaning within its own program only).
  if (className && IS_INTRESOURCE(className)) return nullptr;
  return host::user::FindOtherProgramsWindow(className, windowName);
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCSTR className, LPCSTR windowName) {
  std::vector<HWND> list = parent ? host::user::ChildWindows(parent) : host::user::TopLevelWindows();
  auto it = list.begin();
  // The search starts just below `childAfter`, so passing the last result again steps through all
  // matches. A window that is not in the list gives null instead of starting over.
  if (childAfter) {
    it = std::find(list.begin(), list.end(), childAfter);
    if (it == list.end()) return nullptr;
    ++it;
  }
  for (; it != list.end(); ++it)
    if (Matches(*it, className, windowName)) return *it;
  return nullptr;
}

HWND WindowFromPoint(POINT point) {
  HWND h = host::user::WindowAtPoint(point);
  // Windows whose hit test is transparent (group boxes, static labels) pass
  // the point to their parent.
  while (h && (GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD)) {
    // Only windows of the calling thread are asked about the hit. For a window of another thread
    // the first find is accepted, without sending to it and waiting.
    if (host::WindowThread(h) != GetCurrentThreadId()) break;
    LRESULT hit = SendMessage(h, WM_NCHITTEST, 0, MAKELPARAM(point.x, point.y));
    if (hit != HTTRANSPARENT) break;
    h = host::user::WindowBelowTransparent(h, point);
  }
  return h;
}

// The point is in the parent's client coordinates, as the children's rectangles are. Only direct
// children are looked at, topmost first; a point that hits none of them gives the parent, and one
// outside the client area gives null.
HWND ChildWindowFromPointEx(HWND parent, POINT point, UINT flags) {
  std::shared_ptr<WindowRecord> p = FindWindowRecord(parent);
  if (!p) return nullptr;
  RECT client;
  GetClientRect(parent, &client);
  if (!PtInRect(&client, point)) return nullptr;
  for (HWND c : host::user::ChildWindows(parent)) {
    std::shared_ptr<WindowRecord> w = FindWindowRecord(c);
    if (!w) continue;
    RECT r;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      r = w->rect;
      if ((flags & CWP_SKIPINVISIBLE) && !w->visible) continue;
      if ((flags & CWP_SKIPDISABLED) && !w->enabled) continue;
      if ((flags & CWP_SKIPTRANSPARENT) && (w->exStyle & WS_EX_TRANSPARENT)) continue;
    }
    if (PtInRect(&r, point)) return c;
  }
  return parent;
}

HWND ChildWindowFromPoint(HWND parent, POINT point) { return ChildWindowFromPointEx(parent, point, CWP_ALL); }

BOOL SetWindowText(HWND hwnd, LPCSTR text) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // The text goes through the window procedure and not straight into the record, so that controls
  // and subclassed windows can act on it.
  return SendMessage(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

int GetWindowText(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // Emptied first, so that the caller has a valid string when the window does not exist.
  buffer[0] = '\0';
  if (!IsWindow(hwnd)) return 0;
  return static_cast<int>(SendMessage(hwnd, WM_GETTEXT, static_cast<WPARAM>(size), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd) {
  return IsWindow(hwnd) ? static_cast<int>(SendMessage(hwnd, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

LONG_PTR GetWindowLongPtr(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return 0;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  // A dialog's three own values are fields of the record, not extra bytes, so their offsets are
  // caught here. On a 64-bit build they are 0, 8 and 16; other offsets go on to the extra bytes.
  if (w->isDialog && index >= 0) {
    if (index == DWLP_MSGRESULT) return w->msgResult;
    if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
    if (index == DWLP_USER) return w->dlgUser;
  }
  switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent);
    case GWLP_ID: return w->id;
    case GWL_STYLE: return static_cast<LONG_PTR>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(w->exStyle);
    case GWLP_USERDATA: return w->userData;
    default:
      // A stored 0 and a failure give the same result; only a failure sets the last error.
      if (LONG_PTR v; ReadExtra(w->extra, index, &v)) return v;
      SetLastError(ERROR_INVALID_INDEX);
      return 0;
  }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value) {
  std::shared_ptr<WindowRecord> w = RecordOrError(hwnd);
  if (!w) return 0;
  LONG_PTR old = 0;
  bool styleChanged = false;
  DWORD oldStyle = 0, newStyle = 0;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // Keeps the old value and stores the new one. The fields are pointers as well as integers,
    // which is why a C-style cast is used.
    auto swap = [&](auto& field, auto v) {
      old = (LONG_PTR)field;
      field = v;
    };
    if (w->isDialog && index >= 0 && (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER)) {
      if (index == DWLP_MSGRESULT) swap(w->msgResult, value);
      if (index == DWLP_DLGPROC)
        swap(w->dlgProc, reinterpret_cast<DLGPROC>(host::user::ProcFromValue(value)));
      if (index == DWLP_USER) swap(w->dlgUser, value);
      return old;
    }
    switch (index) {
      case GWLP_WNDPROC: swap(w->proc, reinterpret_cast<WNDPROC>(host::user::ProcFromValue(value))); break;
      case GWLP_HINSTANCE: swap(w->instance, reinterpret_cast<HINSTANCE>(value)); break;
      case GWLP_HWNDPARENT: swap(w->parent, reinterpret_cast<HWND>(value)); break;
      case GWLP_ID: swap(w->id, value); break;
      case GWL_STYLE: {
        oldStyle = w->style;
        // Visibility and enabling stay what ShowWindow and EnableWindow made them.
        DWORD keep = w->style & (WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE);
        // The four state bits come from the present style, the rest from `value`. Setting
        // WS_VISIBLE | WS_BORDER on a window whose stored style lacks WS_VISIBLE therefore stores
        // WS_BORDER only and does not show the window.
        newStyle = (static_cast<DWORD>(value) & ~static_cast<DWORD>(WS_VISIBLE | WS_DISABLED | WS_MINIMIZE | WS_MAXIMIZE)) | keep;
        old = static_cast<LONG_PTR>(oldStyle);
        w->style = newStyle;
        styleChanged = oldStyle != newStyle;
        break;
      }
      case GWL_EXSTYLE: swap(w->exStyle, static_cast<DWORD>(value)); break;
      case GWLP_USERDATA: swap(w->userData, value); break;
      default:
        if (SwapExtra(w->extra, index, value, &old)) break;
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
  }
  // Sent after the lock is released, and only when the stored style really changed.
  if (styleChanged) {
    struct {
      DWORD styleOld, styleNew;
    } ss{oldStyle, newStyle};
    SendMessage(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(GWL_STYLE), reinterpret_cast<LPARAM>(&ss));
  }
  return old;
}

LONG GetWindowLong(HWND hwnd, int index) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  // Extra bytes are read as 4 bytes here, not as the 8 that GetWindowLongPtr takes on a 64-bit
  // build. With 8 extra bytes, index 4 is a valid LONG but would be out of range for the wider
  // call.
  if (w && index >= 0 && !w->isDialog) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (LONG v; ReadExtra(w->extra, index, &v)) return v;
  }
  // Procedures are handed out as tokens, because cutting an address to 32 bits would lose its
  // upper half.
  if (index == GWLP_WNDPROC || (w && w->isDialog && index == DWLP_DLGPROC))
    return host::user::TokenForProc(reinterpret_cast<void*>(GetWindowLongPtr(hwnd, index)));
  return static_cast<LONG>(GetWindowLongPtr(hwnd, index));
}

LONG SetWindowLong(HWND hwnd, int index, LONG value) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  // Writes just 4 bytes, so that a neighbouring value in the extra bytes is not overwritten by the
  // wider SetWindowLongPtr.
  if (w && index >= 0 && !w->isDialog) {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (LONG old; SwapExtra(w->extra, index, value, &old)) return old;
  }
  if (index == GWLP_WNDPROC || (w && w->isDialog && index == DWLP_DLGPROC))
    return host::user::TokenForProc(reinterpret_cast<void*>(SetWindowLongPtr(hwnd, index, value)));
  return static_cast<LONG>(SetWindowLongPtr(hwnd, index, value));
}

WORD GetWindowWord(HWND hwnd, int index) {
  WORD v = 0;
  return AccessExtra(hwnd, [&](std::vector<BYTE>& extra) { return ReadExtra(extra, index, &v); }) ? v : 0;
}

WORD SetWindowWord(HWND hwnd, int index, WORD value) {
  WORD old = 0;
  // 0 is returned on failure as well as for an old value of 0; AccessExtra sets the last error
  // only on failure.
  return AccessExtra(hwnd, [&](std::vector<BYTE>& extra) { return SwapExtra(extra, index, value, &old); }) ? old : 0;
}

BOOL SetRect(LPRECT rect, int left, int top, int right, int bottom) {
  if (!rect) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(LPRECT rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(LPRECT dst, const RECT* src) {
  if (!dst || !src) return FALSE;
  *dst = *src;
  return TRUE;
}

BOOL OffsetRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Moves all four sides outwards: {10, 10, 20, 20} by 2 and 3 becomes {8, 7, 22, 23}. Negative
// amounts shrink, and too large a shrink leaves left beyond right, which IsRectEmpty reports as
// empty.
BOOL InflateRect(LPRECT rect, int dx, int dy) {
  if (!rect) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

// A rectangle without width or height is empty, one with crossed sides too, and so is a null
// pointer.
BOOL IsRectEmpty(const RECT* rect) { return !rect || rect->left >= rect->right || rect->top >= rect->bottom; }

BOOL EqualRect(const RECT* a, const RECT* b) {
  if (!a || !b) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

// Left and top belong to the rectangle, right and bottom do not: from 0 to 10 the points 0 and 9
// are inside and 10 is outside. Two rectangles that share an edge therefore never both contain a
// point.
BOOL PtInRect(const RECT* rect, POINT p) {
  return rect && p.x >= rect->left && p.x < rect->right && p.y >= rect->top && p.y < rect->bottom;
}

BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // Built in a local first, so `dst` may be the same rectangle as `a` or `b`. {0, 0, 10, 10} and
  // {5, 5, 20, 20} give {5, 5, 10, 10}; rectangles that only touch give an empty result and FALSE.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}

BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  // An empty rectangle is left out of the union. Its coordinates would otherwise stretch the
  // result to a place where there is no area.
  bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
  if (ea && eb) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  if (ea) {
    *dst = *b;
  } else if (eb) {
    *dst = *a;
  } else {
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

// The result has to be one rectangle. {0, 0, 10, 10} less {0, 0, 4, 10} is {4, 0, 10, 10}, but
// less {4, 0, 6, 10} it stays whole, since two pieces would remain. When `b` covers `a`, nothing
// is left and the result is FALSE.
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b) {
  if (!dst || !a || !b) return FALSE;
  RECT r = *a;
  RECT i;
  if (IntersectRect(&i, a, b)) {
    // Only a band that spans the whole width or height can be cut off.
    if (i.top == r.top && i.bottom == r.bottom) {
      if (i.left == r.left) r.left = i.right;
      else if (i.right == r.right) r.right = i.left;
    } else if (i.left == r.left && i.right == r.right) {
      if (i.top == r.top) r.top = i.bottom;
      else if (i.bottom == r.bottom) r.bottom = i.top;
    }
  }
  if (IsRectEmpty(&r)) {
    *dst = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dst = r;
  return TRUE;
}
