/*
 * Runs MDI for this user layer: a built-in MDICLIENT window class, the default procedures for
 * frames and child windows, and the keyboard and creation helpers. Each client's state sits in its
 * window record, and DataOf fetches it. ClientProc turns WM_MDI messages into calls that create,
 * activate, arrange or destroy children. The window menu is rebuilt from the child list by
 * RefreshMenu after such changes. Frame and child procedures reach that state mainly by sending
 * messages to the client, so its bookkeeping stays in one place.
 */
#include "host/user/Mdi.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/base/Strings.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// State of one client. The child at index i owns command id firstId + i and menu number i + 1:
// with firstId 100, the third child has id 102 and is listed as 3.
struct MdiData : ControlData {
  HMENU windowMenu = nullptr;
  UINT firstId = 0;
  // Can outlast its window, which is why Activate and WM_MDIGETACTIVE test it with IsWindow before
  // use.
  HWND active = nullptr;
  std::vector<HWND> children;  // in the order of their window-menu numbers
  // Counts the children placed at a default position; CreateChild takes it modulo 8.
  int cascade = 0;
  // The scroll bars the client was made with: shown only while children
  // reach beyond its client area.
  bool scrollH = false, scrollV = false;
  bool scrollPending = false;
};

// Posted to the client when its children moved: the scroll bars follow.
constexpr UINT kCalcChildScroll = 0x003F;

// Attaches the state on first use, so it exists as early as WM_CREATE. Returns null for a window
// without a record or of another class. The lock keeps two first callers from each attaching their
// own state.
std::shared_ptr<MdiData> DataOf(HWND client) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(client);
  if (!w) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  auto d = std::dynamic_pointer_cast<MdiData>(w->control);
  if (!d && host::EqualNoCase(w->className, "MDICLIENT")) {
    d = std::make_shared<MdiData>();
    w->control = d;
  }
  return d;
}

HWND Frame(HWND client) { return GetParent(client); }

// The scroll bars cover the children's extent and the client area; a
// maximized child fills the client and needs none.
void CalcChildScroll(HWND client) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d || (!d->scrollH && !d->scrollV)) return;
  RECT area;
  GetClientRect(client, &area);
  RECT all = area;
  for (HWND c : ChildWindows(client)) {
    // Tests the child's own style bit, which stays set even while a parent is hidden.
    if (!(GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE)) continue;
    if (IsZoomed(c)) {
      ShowScrollBar(client, SB_BOTH, FALSE);
      return;
    }
    RECT r;
    GetWindowRect(c, &r);
    // GetWindowRect gives screen coordinates; both corners are mapped so they can be joined with
    // the client area.
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    UnionRect(&all, &all, &r);
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  si.nPos = 0;  // the children move, the client's origin stays
  if (d->scrollH) {
    // With a client 400 wide and a child spanning -50 to 500, the range is -50 to 499 and the page
    // 400, so positions run from -50 to 100. If no child sticks out, the range is 0 to 399, the
    // page covers it and SetScrollInfo hides the bar.
    si.nMin = all.left;
    si.nMax = all.right - 1;
    si.nPage = static_cast<UINT>(area.right - area.left);
    SetScrollInfo(client, SB_HORZ, &si, TRUE);
  }
  if (d->scrollV) {
    si.nMin = all.top;
    si.nMax = all.bottom - 1;
    si.nPage = static_cast<UINT>(area.bottom - area.top);
    SetScrollInfo(client, SB_VERT, &si, TRUE);
  }
}

void PostCalcChildScroll(HWND client) {
  std::shared_ptr<MdiData> d = DataOf(client);
  // Calls made before the client reads its queue share one posted message, so a burst of moves is
  // measured once, at the final places.
  if (!d || (!d->scrollH && !d->scrollV) || d->scrollPending) return;
  d->scrollPending = true;
  PostMessage(client, kCalcChildScroll, 0, 0);
}

// A scroll bar of the client moves the children.
void ScrollChildren(HWND client, UINT msg, WPARAM wParam) {
  int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
  WORD code = LOWORD(wParam);
  // While scrolling, the position moves away from 0. At the end the children are measured where
  // they now lie and the position returns to 0.
  if (code == SB_ENDSCROLL) {
    CalcChildScroll(client);
    return;
  }
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  if (!GetScrollInfo(client, bar, &si)) return;
  RECT area;
  GetClientRect(client, &area);
  int page = (bar == SB_VERT ? area.bottom : area.right) / 2;
  int line = GetSystemMetrics(bar == SB_VERT ? SM_CYVSCROLL : SM_CXHSCROLL);
  // The last position that still shows a full page: nMax 499 with page 400 gives 100. A page of 0
  // counts as 1.
  int maxPos = si.nMax - std::max<int>(static_cast<int>(si.nPage) - 1, 0);
  int target;
  switch (code) {
    case SB_LINEUP: target = si.nPos - line; break;
    case SB_LINEDOWN: target = si.nPos + line; break;
    case SB_PAGEUP: target = si.nPos - page; break;
    case SB_PAGEDOWN: target = si.nPos + page; break;
    // The position comes from nTrackPos, which is not cut to the 16 bits in wParam. SB_THUMBTRACK
    // falls to the default, so children move when the thumb is released, not during the drag.
    case SB_THUMBPOSITION: target = si.nTrackPos; break;
    case SB_TOP: target = si.nMin; break;
    case SB_BOTTOM: target = maxPos; break;
    default: return;
  }
  // The lower bound is applied last, so nMin wins if maxPos falls below it.
  target = std::max<int>(si.nMin, std::min(target, maxPos));
  // Moving from position 0 to 40 gives -40: the children shift left or up as the bar advances.
  int delta = si.nPos - target;
  if (!delta) return;
  SetScrollPos(client, bar, target, TRUE);
  ScrollWindowEx(client, bar == SB_HORZ ? delta : 0, bar == SB_VERT ? delta : 0, nullptr, nullptr, nullptr, nullptr,
                 SW_INVALIDATE | SW_ERASE | SW_SCROLLCHILDREN);
}

// The window menu lists the children after a separator.
void RefreshMenu(HWND client) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d || !d->windowMenu || !IsMenu(d->windowMenu)) return;
  // Deletes by id, not by count, because a removed child leaves an item with a higher id than the
  // list now reaches. With 2 children left of 3, i = 0 to 2 delete, 3 fails but is not past size +
  // 1, and 4 ends the loop.
  for (UINT i = 0; i < 1000; ++i) {
    if (!DeleteMenu(d->windowMenu, d->firstId + i, MF_BYCOMMAND) && i > d->children.size() + 1) break;
  }
  int count = GetMenuItemCount(d->windowMenu);
  if (count > 0 && (GetMenuState(d->windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR) &&
      d->children.empty())
    DeleteMenu(d->windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION);
  if (d->children.empty()) return;
  count = GetMenuItemCount(d->windowMenu);
  // A separator left at the end by an earlier refresh is reused, so refreshes don't pile up
  // separators. An empty menu gets none.
  if (count > 0 && !(GetMenuState(d->windowMenu, static_cast<UINT>(count - 1), MF_BYPOSITION) & MF_SEPARATOR))
    AppendMenu(d->windowMenu, MF_SEPARATOR, 0, nullptr);
  for (size_t i = 0; i < d->children.size(); ++i) {
    char title[256];
    GetWindowText(d->children[i], title, sizeof title);
    char text[300];
    // The ampersand makes the first digit the item's access key. The buffer has room for the
    // number and the longest title that fits in 255 characters.
    std::snprintf(text, sizeof text, "&%zu %s", i + 1, title);
    AppendMenu(d->windowMenu, MF_STRING | (d->children[i] == d->active ? MF_CHECKED : 0),
               d->firstId + static_cast<UINT>(i), text);
  }
}

void Activate(HWND client, HWND child) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d) return;
  HWND old = d->active;
  if (old && !IsWindow(old)) old = nullptr;
  // Also ends the call when no child is active and none is asked for.
  if (old == child) return;
  // A maximized child hands the maximized state to the next one.
  bool maximized = old && IsZoomed(old);
  // Set before any message goes out. The SetFocus below makes the child's WM_SETFOCUS handler ask
  // for the active child; it must find itself there, or it would request activation again.
  d->active = child;
  if (old) {
    SendMessage(old, WM_NCACTIVATE, FALSE, 0);
    // Both children receive the same pair, the one losing activation in wParam and the one gaining
    // it in lParam, and tell their role by comparing handles.
    SendMessage(old, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
  }
  if (child) {
    // The new child is maximized before the old one is restored, so one of them covers the client
    // throughout. The old window is tested again because its handlers have run since.
    if (maximized && !IsZoomed(child)) {
      ShowWindow(child, SW_MAXIMIZE);
      if (old && IsWindow(old)) ShowWindow(old, SW_RESTORE);
    }
    SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    SendMessage(child, WM_NCACTIVATE, TRUE, 0);
    SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(old), reinterpret_cast<LPARAM>(child));
    HWND frame = Frame(client);
    // Focus moves if the client's top-level window is the active one, so activating a child in the
    // background doesn't pull focus over. Focus already inside the child, say in an edit control,
    // stays there.
    if (GetActiveWindow() == RootWindow(client) || !frame) {
      HWND focus = GetFocus();
      if (!focus || !IsSelfOrDescendant(child, focus)) SetFocus(child);
    }
  }
  RefreshMenu(client);
}

// Collects the children that Tile and Cascade may place, leaving out hidden and minimized ones.
// The order of ChildWindows is kept, and Cascade relies on it being topmost first.
std::vector<HWND> Arrangeable(HWND client, bool skipDisabled) {
  std::vector<HWND> list;
  for (HWND c : ChildWindows(client)) {
    if (!IsWindowVisible(c) || IsIconic(c)) continue;
    if (skipDisabled && !IsWindowEnabled(c)) continue;
    list.push_back(c);
  }
  return list;
}

void Tile(HWND client, UINT how) {
  std::vector<HWND> list = Arrangeable(client, (how & MDITILE_SKIPDISABLED) != 0);
  if (list.empty()) return;
  RECT r;
  GetClientRect(client, &r);
  int n = static_cast<int>(list.size());
  // The grid is the smallest square side that holds n, with the rows then cut to what is needed: 5
  // children give 3 columns and 2 rows.
  int cols = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
  int rows = (n + cols - 1) / cols;
  bool horizontal = (how & MDITILE_HORIZONTAL) != 0;
  // Two children give 2 columns and 1 row, side by side; swapped, they lie one above the other at
  // full width.
  if (horizontal) std::swap(cols, rows);
  for (int i = 0; i < n; ++i) {
    HWND c = list[static_cast<size_t>(i)];
    if (IsZoomed(c)) ShowWindow(c, SW_RESTORE);
    int col, row, colsInRow = cols;
    if (horizontal) {
      row = i / cols;
      col = i % cols;
      // The last row may be short and then shares the full width: 5 children in 2 columns fill
      // rows of 2, 2 and 1, the last as wide as the client.
      if (row == rows - 1) colsInRow = n - row * cols;
      int w = r.right / std::max(1, colsInRow), h = r.bottom / rows;
      MoveWindow(c, col * w, row * h, w, h, TRUE);
    } else {
      col = i / rows;
      row = i % rows;
      // Here the columns fill first: 5 children in 2 rows give columns of 2, 2 and 1, the last at
      // full height.
      int rowsInCol = col == cols - 1 ? n - col * rows : rows;
      int w = r.right / cols, h = r.bottom / std::max(1, rowsInCol);
      MoveWindow(c, col * w, row * h, w, h, TRUE);
    }
  }
}

void Cascade(HWND client, UINT how) {
  std::vector<HWND> list = Arrangeable(client, (how & MDITILE_SKIPDISABLED) != 0);
  RECT r;
  GetClientRect(client, &r);
  // One caption plus frame, so each title bar stays visible above the next window. With a step of
  // 30, three children land at 0, 30 and 60.
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  int w = r.right * 3 / 4, h = r.bottom * 3 / 4;
  // The bottom of the z-order first, so the active child ends on top.
  int k = 0;
  for (auto it = list.rbegin(); it != list.rend(); ++it, ++k) {
    if (IsZoomed(*it)) ShowWindow(*it, SW_RESTORE);
    SetWindowPos(*it, HWND_TOP, k * step, k * step, w, h, SWP_NOACTIVATE);
  }
}

HWND CreateChild(HWND client, MDICREATESTRUCT* mcs) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d || !mcs) return nullptr;
  DWORD style = mcs->style;
  // Without MDIS_ALLCHILDSTYLES the caller's style contributes just the minimize, maximize and
  // scroll bar bits; the rest is a standard framed, visible child.
  if (!(GetWindowLongPtr(client, GWL_STYLE) & MDIS_ALLCHILDSTYLES))
    style = WS_CHILD | WS_CLIPSIBLINGS | WS_SYSMENU | WS_CAPTION | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX |
            WS_VISIBLE | (style & (WS_MINIMIZE | WS_MAXIMIZE | WS_HSCROLL | WS_VSCROLL));
  // Children of one client overlap: each clips the others, whatever style
  // it asks for, so a lower window's repaint never draws over one in front.
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  style &= ~static_cast<DWORD>(WS_POPUP);
  RECT r;
  GetClientRect(client, &r);
  int x = mcs->x, y = mcs->y, cx = mcs->cx, cy = mcs->cy;
  if (x == CW_USEDEFAULT) {
    int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
    // A default x also overrides y. With a step of 30 the fourth such child sits at 90, 90, and
    // the ninth starts over at 0, 0.
    x = y = (d->cascade++ % 8) * step;
  }
  // Three quarters of the client, with a floor that still gives a usable window while the client
  // has no size yet.
  if (cx == CW_USEDEFAULT || cx <= 0) cx = std::max<LONG>(100, r.right * 3 / 4);
  if (cy == CW_USEDEFAULT || cy <= 0) cy = std::max<LONG>(60, r.bottom * 3 / 4);
  HWND old = d->active;
  // Read before the window is created, since creation runs the child's own code, which may change
  // what is active.
  bool maximize = old && IsZoomed(old) && (style & WS_VISIBLE);
  UINT id = d->firstId + static_cast<UINT>(d->children.size());
  // Created hidden and shown below, once it is in the list, so that activation and the menu
  // already know it. The child finds mcs behind lpCreateParams in its WM_CREATE.
  HWND child = CreateWindowEx(WS_EX_MDICHILD, mcs->szClass, mcs->szTitle, style & ~static_cast<DWORD>(WS_VISIBLE), x, y,
                              cx, cy, client, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)),
                              static_cast<HINSTANCE>(mcs->hOwner), mcs);
  if (!child) return nullptr;
  d = DataOf(client);
  d->children.push_back(child);
  if (style & WS_VISIBLE) {
    ShowWindow(child, maximize || (style & WS_MAXIMIZE) ? SW_SHOWMAXIMIZED : SW_SHOW);
    // Handlers run by the show may have destroyed the child, so it is tested before activation and
    // again for the result.
    if (IsWindow(child)) Activate(client, child);
  }
  RefreshMenu(client);
  return IsWindow(child) ? child : nullptr;
}

// Another child is activated while this one still exists, so it gets its deactivation messages. It
// leaves the list before DestroyWindow, so code running during destruction no longer finds it
// there. Null, dead or foreign windows are ignored.
void DestroyChild(HWND client, HWND child) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d || !IsWindow(child) || GetParent(child) != client) return;
  if (d->active == child) {
    // The next child in z-order becomes active.
    HWND next = nullptr;
    for (HWND c : ChildWindows(client))
      if (c != child && IsWindowVisible(c) && (GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_MDICHILD)) {
        next = c;
        break;
      }
    bool maximized = IsZoomed(child);
    if (next) {
      Activate(client, next);
      if (maximized && !IsZoomed(next)) ShowWindow(next, SW_MAXIMIZE);
    } else {
      SendMessage(child, WM_NCACTIVATE, FALSE, 0);
      SendMessage(child, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      // Must be cleared before the focus goes to the client: its WM_SETFOCUS handler passes focus
      // on to the active child, here the one about to be destroyed.
      d->active = nullptr;
      if (GetActiveWindow() == RootWindow(client)) SetFocus(client);
    }
  }
  d->children.erase(std::remove(d->children.begin(), d->children.end(), child), d->children.end());
  DestroyWindow(child);
  // The remaining children take the numbers of their places.
  for (size_t i = 0; i < d->children.size(); ++i)
    SetWindowLongPtr(d->children[i], GWLP_ID, static_cast<LONG_PTR>(d->firstId + i));
  RefreshMenu(client);
}

void Next(HWND client, HWND from, bool previous) {
  std::shared_ptr<MdiData> d = DataOf(client);
  if (!d) return;
  if (!from) from = d->active;
  std::vector<HWND> order;
  for (HWND c : ChildWindows(client))
    if (IsWindowVisible(c) && IsWindowEnabled(c) && (GetWindowLongPtr(c, GWL_EXSTYLE) & WS_EX_MDICHILD)) order.push_back(c);
  if (order.size() < 2) return;
  HWND target;
  if (previous) {
    // Takes the bottom child, which undoes a "next". From A, B, C, next activates B and sinks A,
    // giving B, C, A; previous then picks A again.
    target = order.back();
  } else {
    auto it = std::find(order.begin(), order.end(), from);
    // Wraps to the front when the starting child is last or not in the list.
    target = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
  }
  Activate(client, target);
  // The child left behind goes to the bottom, so that "next" walks them all.
  if (!previous && from && IsWindow(from))
    SetWindowPos(from, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

LRESULT CALLBACK ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      // Without creation parameters windowMenu stays null, and RefreshMenu then does nothing.
      if (cs && cs->lpCreateParams && d) {
        auto* ccs = static_cast<CLIENTCREATESTRUCT*>(cs->lpCreateParams);
        d->windowMenu = static_cast<HMENU>(ccs->hWindowMenu);
        d->firstId = ccs->idFirstChild;
      }
      if (d && cs) {
        d->scrollH = (cs->style & WS_HSCROLL) != 0;
        d->scrollV = (cs->style & WS_VSCROLL) != 0;
        // No children yet: nothing to scroll to.
        if (d->scrollH || d->scrollV) ShowScrollBar(hwnd, SB_BOTH, FALSE);
      }
      return 0;
    }
    case kCalcChildScroll: {
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      // Cleared before measuring, so a move reported meanwhile can post a new request.
      if (d) d->scrollPending = false;
      CalcChildScroll(hwnd);
      return 0;
    }
    case WM_HSCROLL:
    case WM_VSCROLL:
      ScrollChildren(hwnd, msg, wParam);
      return 0;
    case WM_MDICREATE:
      return reinterpret_cast<LRESULT>(CreateChild(hwnd, reinterpret_cast<MDICREATESTRUCT*>(lParam)));
    case WM_MDIDESTROY:
      DestroyChild(hwnd, reinterpret_cast<HWND>(wParam));
      return 0;
    case WM_MDIACTIVATE: {
      HWND child = reinterpret_cast<HWND>(wParam);
      if (child && GetParent(child) == hwnd) Activate(hwnd, child);
      return 0;
    }
    case WM_MDIGETACTIVE: {
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      // A handle whose window is gone is reported as no active child. The optional BOOL behind
      // lParam receives whether the active child is maximized.
      HWND active = d && IsWindow(d->active) ? d->active : nullptr;
      if (lParam) *reinterpret_cast<BOOL*>(lParam) = active && IsZoomed(active);
      return reinterpret_cast<LRESULT>(active);
    }
    case WM_MDINEXT:
      Next(hwnd, reinterpret_cast<HWND>(wParam), lParam != 0);
      return 0;
    case WM_MDIMAXIMIZE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_MAXIMIZE);
      return 0;
    case WM_MDIRESTORE:
      ShowWindow(reinterpret_cast<HWND>(wParam), SW_RESTORE);
      return 0;
    case WM_MDITILE:
      Tile(hwnd, static_cast<UINT>(wParam));
      return TRUE;
    case WM_MDICASCADE:
      Cascade(hwnd, static_cast<UINT>(wParam));
      return TRUE;
    case WM_MDIICONARRANGE:
      return 0;
    case WM_MDISETMENU: {
      HWND frame = Frame(hwnd);
      HMENU old = frame ? GetMenu(frame) : nullptr;
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      HMENU newWindow = reinterpret_cast<HMENU>(lParam);
      if (d && newWindow && newWindow != d->windowMenu) {
        // With an empty list RefreshMenu deletes the items and their separator and adds nothing.
        // The list is therefore emptied for that one call and put back before the new menu is
        // filled.
        std::vector<HWND> keep = d->children;
        d->children.clear();
        RefreshMenu(hwnd);  // takes the list out of the old menu
        d->children = keep;
        d->windowMenu = newWindow;
      }
      // A null wParam leaves the frame's menu as it is. The previous menu is returned to the
      // sender and not destroyed here.
      if (wParam && frame) SetMenu(frame, reinterpret_cast<HMENU>(wParam));
      RefreshMenu(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_MDIREFRESHMENU: {
      RefreshMenu(hwnd);
      HWND frame = Frame(hwnd);
      return reinterpret_cast<LRESULT>(frame ? GetMenu(frame) : nullptr);
    }
    case WM_SETFOCUS: {
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      // The client passes focus on to its active child, and keeps it when there is none or it is
      // minimized.
      if (d && d->active && IsWindow(d->active) && !IsIconic(d->active)) SetFocus(d->active);
      return 0;
    }
    case WM_SIZE: {
      std::shared_ptr<MdiData> d = DataOf(hwnd);
      if (d && d->active && IsWindow(d->active) && IsZoomed(d->active)) {
        // A maximized child keeps filling the client.
        ShowWindow(d->active, SW_RESTORE);
        ShowWindow(d->active, SW_MAXIMIZE);
      }
      PostCalcChildScroll(hwnd);
      return DefWindowProc(hwnd, msg, wParam, lParam);
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The initializer registers the class during static initialization. The color index is passed plus
// one, the Windows convention for a class background, since color 0 would otherwise read as no
// brush.
const bool gMdiClass = RegisterBuiltinClass({"MDICLIENT", ClientProc, 0, 0, IDC_ARROW,
                                             reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_APPWORKSPACE + 1))});

}  // namespace

// Takes any parent window: null and windows that are not MDI clients are ignored.
void MdiChildMoved(HWND parent) {
  if (parent && DataOf(parent)) PostCalcChildScroll(parent);
}

HWND MdiClientOf(HWND child) {
  HWND p = GetParent(child);
  if (!p) return nullptr;
  // Sixteen bytes hold "MDICLIENT"; a longer class name is cut to 15 characters and still can't
  // match.
  char cls[16];
  GetClassName(p, cls, sizeof cls);
  return host::EqualNoCase(cls, "MDICLIENT") ? p : nullptr;
}

}  // namespace host::user

LRESULT DefFrameProc(HWND frame, HWND client, UINT msg, WPARAM wParam, LPARAM lParam) {
  bool haveClient = client && IsWindow(client);
  switch (msg) {
    case WM_COMMAND: {
      if (!haveClient) break;
      std::shared_ptr<host::user::MdiData> d = host::user::DataOf(client);
      UINT id = LOWORD(wParam);
      // With firstId 100 and three children, ids 100 to 102 pick a child, and 103 goes on to the
      // checks below.
      if (d && id >= d->firstId && id < d->firstId + d->children.size()) {
        HWND child = d->children[id - d->firstId];
        if (IsIconic(child)) ShowWindow(child, SW_RESTORE);
        host::user::Activate(client, child);
        return 0;
      }
      HWND active = d ? d->active : nullptr;
      // System command values begin at 0xF000, so such ids go to the active child as
      // WM_SYSCOMMAND.
      if (active && IsWindow(active) && id >= 0xF000) return SendMessage(active, WM_SYSCOMMAND, wParam, lParam);
      break;
    }
    case WM_SETFOCUS:
      if (haveClient) SetFocus(client);
      return 0;
    case WM_SIZE:
      // The client takes the whole client area of the frame. A frame that needs room for a toolbar
      // must size the client itself and not pass WM_SIZE here.
      if (haveClient) MoveWindow(client, 0, 0, LOWORD(lParam), HIWORD(lParam), TRUE);
      return 0;
    case WM_NCACTIVATE:
      if (haveClient) {
        // The active child's caption follows the frame's, lit or dimmed, and the frame's own
        // caption is then handled by DefWindowProc.
        HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
        if (active) SendMessage(active, WM_NCACTIVATE, wParam, lParam);
      }
      break;
    default:
      break;
  }
  return DefWindowProc(frame, msg, wParam, lParam);
}

LRESULT DefMDIChildProc(HWND child, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND client = host::user::MdiClientOf(child);
  if (!client) return DefWindowProc(child, msg, wParam, lParam);
  switch (msg) {
    case WM_CHILDACTIVATE:
      SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      return 0;
    case WM_SETFOCUS:
      if (reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) != child)
        SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(child), 0);
      break;
    case WM_CLOSE:
      // Closing goes through the client so that the list, the active child and the menu are
      // updated; DefWindowProc would just destroy the window.
      SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(child), 0);
      return 0;
    case WM_SETTEXT: {
      // The default handling stores the new text first, because RefreshMenu reads the titles back
      // from the windows.
      LRESULT r = DefWindowProc(child, msg, wParam, lParam);
      host::user::RefreshMenu(client);
      return r;
    }
    case WM_SYSCOMMAND:
      // The low four bits of a WM_SYSCOMMAND value are used by the system and must be masked off
      // before comparing.
      switch (wParam & 0xFFF0) {
        case SC_NEXTWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 0); return 0;
        case SC_PREVWINDOW: SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(child), 1); return 0;
        // A child has no menu bar of its own, so menu keys and clicks go to the frame's.
        case SC_KEYMENU:
        case SC_MOUSEMENU: {
          HWND frame = GetParent(client);
          if (frame) return SendMessage(frame, WM_SYSCOMMAND, wParam, lParam);
          return 0;
        }
        default: break;
      }
      break;
    case WM_MENUCHAR: {
      HWND frame = GetParent(client);
      if (frame) return SendMessage(frame, msg, wParam, lParam);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(child, msg, wParam, lParam);
}

BOOL TranslateMDISysAccel(HWND client, LPMSG msg) {
  if (!msg || !IsWindow(client)) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  // GetKeyState is negative while a key is down: Ctrl must be held and Alt must not.
  if (GetKeyState(VK_CONTROL) >= 0 || GetKeyState(VK_MENU) < 0) return FALSE;
  HWND active = reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0));
  if (!active) return FALSE;
  WPARAM command;
  switch (msg->wParam) {
    case VK_F4: command = SC_CLOSE; break;
    case VK_F6:
    case VK_TAB: command = GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW; break;
    default: return FALSE;
  }
  // Sent to the child, not handled here, so the child can react first. DefMDIChildProc turns the
  // window switches into WM_MDINEXT. The TRUE result tells the message loop that the key is used
  // up.
  SendMessage(active, WM_SYSCOMMAND, command, MAKELPARAM(msg->wParam, 0));
  return TRUE;
}

HWND CreateMDIWindow(LPCSTR className, LPCSTR title, DWORD style, int x, int y, int width, int height, HWND client,
                     HINSTANCE instance, LPARAM param) {
  // Living on the stack is enough, since SendMessage returns after the child has been created. A
  // child must copy what it wants to keep from it.
  MDICREATESTRUCT mcs{className, title, instance, x, y, width, height, style, param};
  return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
}
