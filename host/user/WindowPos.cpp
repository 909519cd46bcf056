// Window geometry: rectangles, moving and sizing, showing and hiding,
// minimizing and maximizing, enabling, and the system metrics.
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "host/base/Errors.h"
#include "host/kernel/Threads.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

// Flags the system adds for WM_WINDOWPOSCHANGED when the client area kept its
// size or place (DefWindowProc then sends no WM_SIZE or WM_MOVE).
#define SWP_NOCLIENTSIZE 0x0800
#define SWP_NOCLIENTMOVE 0x1000

namespace {

// A display backend that reports a positive size decides; without one the size comes from the
// defaults and HOST_SCREEN below.
void ScreenSize(int& w, int& h) {
  if (host::user::DisplayBackend* d = host::user::Display())
    if (d->ScreenSize(&w, &h) && w > 0 && h > 0) return;
  // Set only after the backend was asked, so anything a failed query left in w and h is
  // overwritten.
  w = 1024;
  h = 768;
  if (const char* s = std::getenv("HOST_SCREEN"); s && *s) {
    int a = 0, b = 0;
    // The setting is taken as a pair or not at all: "800x600" gives 800 by 600, while "800" or
    // "100x100" leaves 1024 by 768.
    if (std::sscanf(s, "%dx%d", &a, &b) == 2 && a >= 320 && b >= 200 && a <= 16384 && b <= 16384) {
      w = a;
      h = b;
    }
  }
}

// The client area's origin as WM_MOVE reports it: screen coordinates for a
// top-level window, the parent's client coordinates for a child.
POINT ClientOrigin(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  POINT p{0, 0};
  if (!w) return p;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  RECT nc = host::user::NonClientInsets(*w);
  // The record's rect is already in the coordinates wanted, so no ancestor is visited: a child at
  // 10,10 with insets of 2 gives 12,12.
  p = POINT{w->rect.left + nc.left, w->rect.top + nc.top};
  if (w->IsChild()) return p;
  return p;
}

// The whole screen, which the desktop window covers.
RECT ScreenRect() {
  int w, h;
  ScreenSize(w, h);
  return RECT{0, 0, w, h};
}

// Nothing is reserved at the screen's edges, so a maximized top-level window is offered the full
// screen.
RECT WorkArea() { return ScreenRect(); }

}  // namespace

BOOL GetWindowRect(HWND hwnd, LPRECT rect) {
  // The desktop window (GetDesktopWindow) covers the screen.
  if (hwnd == HWND_DESKTOP && rect) {
    *rect = ScreenRect();
    return TRUE;
  }
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  // Held over the whole walk up the parents, so that the rectangles added together belong to one
  // moment.
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  *rect = w->rect;
  // A child's rect counts from its parent's client area, so the client origin of each ancestor is
  // added. A child at 10,10 in a top-level window at 100,50 with insets of 4 left and 23 top comes
  // out at 114,83.
  if (w->IsChild()) {
    LONG dx = 0, dy = 0;
    for (std::shared_ptr<WindowRecord> p = FindWindowRecord(w->parent); p;) {
      RECT nc = host::user::NonClientInsets(*p);
      dx += p->rect.left + nc.left;
      dy += p->rect.top + nc.top;
      // A top-level window's rect is in screen coordinates, which ends the sum. Its parent field
      // names an owner, whose position must not be added.
      if (!p->IsChild()) break;
      p = FindWindowRecord(p->parent);
    }
    OffsetRect(rect, dx, dy);
  }
  return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rect) {
  if (hwnd == HWND_DESKTOP && rect) {
    *rect = ScreenRect();
    return TRUE;
  }
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !rect) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  RECT nc = host::user::NonClientInsets(*w);
  rect->left = rect->top = 0;
  // A window smaller than its frame has an empty client area, not a negative one: 6 wide with
  // insets of 4 and 4 gives 0, not -2.
  rect->right = std::max<LONG>(0, w->rect.right - w->rect.left - nc.left - nc.right);
  rect->bottom = std::max<LONG>(0, w->rect.bottom - w->rect.top - nc.top - nc.bottom);
  return TRUE;
}

BOOL AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  // A temporary record that carries only the styles, so the insets come from the same calculation
  // as those of a real window.
  WindowRecord probe;
  probe.style = style;
  probe.exStyle = exStyle;
  RECT nc = host::user::NonClientInsets(probe);
  // The probe has no menu, so the bar is added here: 19 + 1 = 20 more at the top. A child window
  // has no menu bar.
  if (menu && !(style & WS_CHILD)) nc.top += GetSystemMetrics(SM_CYMENU) + 1;
  rect->left -= nc.left;
  rect->top -= nc.top;
  rect->right += nc.right;
  rect->bottom += nc.bottom;
  return TRUE;
}

BOOL AdjustWindowRect(LPRECT rect, DWORD style, BOOL menu) { return AdjustWindowRectEx(rect, style, menu, 0); }

// Works in a fixed order: snapshot the record, let the window change the request, store the
// result, restack, refresh the surface, invalidate, tell the display, activate, and report last.
// The table lock is taken only for short reads and writes, because each message may run a window
// procedure that calls back into these functions.
BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT old;
  bool wasVisible, child;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    old = w->rect;
    wasVisible = w->visible;
    child = w->IsChild();
  }
  // Showing a visible window or hiding a hidden one is no change. The flag goes before the window
  // sees the request, so that it causes no repaint, display call or activation.
  if ((flags & SWP_SHOWWINDOW) && wasVisible) flags &= ~static_cast<UINT>(SWP_SHOWWINDOW);
  if ((flags & SWP_HIDEWINDOW) && !wasVisible) flags &= ~static_cast<UINT>(SWP_HIDEWINDOW);
  WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
  // The caller's values mean nothing under these flags (often zeros), so the window is given its
  // present place and size instead.
  if (flags & SWP_NOMOVE) wp.x = old.left, wp.y = old.top;
  if (flags & SWP_NOSIZE) wp.cx = old.right - old.left, wp.cy = old.bottom - old.top;
  if (!(flags & SWP_NOSENDCHANGING)) SendMessage(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
  // The handler may have destroyed the window. The shared pointer keeps the record alive, but the
  // handle no longer stands for a window.
  if (!IsWindow(hwnd)) return FALSE;
  // The handler may have added or removed flags as well as changed the numbers; from here on its
  // version counts.
  flags = wp.flags;
  RECT now = old;
  // The move shifts all four edges and so keeps the size; the new size is then measured from the
  // new corner. 10,10,110,60 moved to 30,20 is 30,20,130,70, and sized to 50 by 40 it is
  // 30,20,80,60.
  if (!(flags & SWP_NOMOVE)) OffsetRect(&now, wp.x - old.left, wp.y - old.top);
  if (!(flags & SWP_NOSIZE)) {
    now.right = now.left + std::max(0, wp.cx);
    now.bottom = now.top + std::max(0, wp.cy);
  }
  RECT oldClient, oldScreen = host::user::ScreenWindowRect(hwnd);
  // Measured before the record changes: the repaint strips and the client flags of the final
  // message compare old with new.
  GetClientRect(hwnd, &oldClient);
  POINT oldOrigin = ClientOrigin(hwnd);
  bool moved = now.left != old.left || now.top != old.top;
  bool sized = (now.right - now.left) != (old.right - old.left) || (now.bottom - now.top) != (old.bottom - old.top);
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->rect = now;
    // The visible field and the WS_VISIBLE bit say the same thing, so both change under one lock.
    if (flags & SWP_SHOWWINDOW) {
      w->visible = true;
      w->style |= WS_VISIBLE;
      w->shownInactive = (flags & SWP_NOACTIVATE) != 0;
    }
    if (flags & SWP_HIDEWINDOW) {
      w->visible = false;
      w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    }
  }
  bool restacked = false;
  if (!(flags & SWP_NOZORDER)) {
    // ZOrderWindow returns nothing, so the neighbours are compared before and after. Raising a
    // window that is already on top leaves both as they were and needs no repaint.
    const HWND above = GetWindow(hwnd, GW_HWNDPREV), below = GetWindow(hwnd, GW_HWNDNEXT);
    host::user::ZOrderWindow(hwnd, wp.hwndInsertAfter);
    restacked = GetWindow(hwnd, GW_HWNDPREV) != above || GetWindow(hwnd, GW_HWNDNEXT) != below;
  }
  // Needs the new rectangle in the record, and comes before the invalidation so that painting
  // finds a surface of the right size.
  if (sized || (flags & SWP_FRAMECHANGED)) host::user::UpdateSurface(w);
  RECT newClient;
  GetClientRect(hwnd, &newClient);
  POINT newOrigin = ClientOrigin(hwnd);
  bool shown = (flags & SWP_SHOWWINDOW) != 0, hidden = (flags & SWP_HIDEWINDOW) != 0;

  // What must be painted again.
  if (!(flags & SWP_NOREDRAW)) {
    // A child has no surface of its own, so the part of the parent it leaves must be painted
    // again. The old rectangle is already in the parent's client coordinates, as
    // InvalidateUncovered expects.
    if (child) {
      HWND parent = GetParent(hwnd);
      if ((moved || sized || hidden) && wasVisible) host::user::InvalidateUncovered(parent, old);
      // A child raised or lowered among its siblings: their common area is
      // painted again in the new order.
      else if (restacked && wasVisible) host::user::InvalidateUncovered(parent, old);
      // A child that was hidden and stays hidden has nothing on the screen to repaint.
      if ((moved || sized || shown || (flags & SWP_FRAMECHANGED)) && (wasVisible || shown))
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    } else {
      // A top-level window that only moved is not repainted, since its pixels are kept in its own
      // surface. Either redraw class style makes a change in width or height repaint everything.
      bool redrawAll = shown || (flags & SWP_FRAMECHANGED) ||
                       (sized && (w->classStyle & (CS_HREDRAW | CS_VREDRAW)));
      if (redrawAll) {
        RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
      } else if (sized) {
        // The new parts of a grown window, and its frame.
        RECT right{oldClient.right, 0, newClient.right, newClient.bottom};
        // Growing from 200 by 100 to 260 by 140 gives the strips 200,0,260,140 and 0,100,260,140.
        // For a side that shrank or stayed, the strip has no positive extent and IsRectEmpty drops
        // it.
        RECT bottom{0, oldClient.bottom, newClient.right, newClient.bottom};
        if (!IsRectEmpty(&right)) InvalidateRect(hwnd, &right, TRUE);
        if (!IsRectEmpty(&bottom)) InvalidateRect(hwnd, &bottom, TRUE);
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      }
    }
  }
  (void)oldScreen;
  if (child && (moved || sized || shown || hidden)) host::user::MdiChildMoved(GetParent(hwnd));

  if (!child) {
    // A hidden window can't stay active, so activation passes on before the display hears of the
    // hiding.
    if (hidden) host::user::ActivateOtherWindow(hwnd);
    if (host::user::DisplayBackend* d = host::user::Display()) {
      if (shown) d->WindowShown(hwnd);
      if (hidden) d->WindowHidden(hwnd);
      // A window shown or hidden in the same call gets no separate move notice.
      if ((moved || sized) && !shown && !hidden) d->WindowMoved(hwnd);
    }
    // Only showing or restacking activates. A plain move with SWP_NOZORDER does not, even without
    // SWP_NOACTIVATE.
    bool activate = !(flags & SWP_NOACTIVATE) && (shown || !(flags & SWP_NOZORDER)) && !hidden;
    // A window of another thread is left alone, since activation belongs to the thread that owns
    // the window.
    if (activate && IsWindowVisible(hwnd) && host::WindowThread(hwnd) == GetCurrentThreadId())
      SetActiveWindow(hwnd);
  }

  WINDOWPOS done{hwnd, wp.hwndInsertAfter, now.left, now.top, now.right - now.left, now.bottom - now.top, flags};
  // SWP_NOSIZE alone is not enough: a frame change can shrink the client area while the window
  // keeps its size, and WM_SIZE must then still follow.
  if ((flags & SWP_NOSIZE) && newClient.right == oldClient.right && newClient.bottom == oldClient.bottom)
    done.flags |= SWP_NOCLIENTSIZE;
  if ((flags & SWP_NOMOVE) && newOrigin.x == oldOrigin.x && newOrigin.y == oldOrigin.y) done.flags |= SWP_NOCLIENTMOVE;
  // DefWindowProc answers this with SendSizeAndMove, so a window that handles the message without
  // passing it on gets no WM_SIZE or WM_MOVE from here.
  SendMessage(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&done));
  return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint) {
  return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

// Passes neither SWP_NOZORDER nor SWP_NOACTIVATE, so a visible top-level window of the calling
// thread is activated as well as raised.
BOOL BringWindowToTop(HWND hwnd) { return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE); }

namespace host::user {

void SendSizeAndMove(HWND hwnd, const WINDOWPOS& wp) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  if (!(wp.flags & SWP_NOCLIENTSIZE) || !(wp.flags & SWP_NOSIZE)) {
    if (!(wp.flags & SWP_NOCLIENTSIZE)) {
      RECT c;
      GetClientRect(hwnd, &c);
      // Read from the record, so the state must be stored before the SetWindowPos call that leads
      // here, as Place does.
      WPARAM type = w->minimized ? SIZE_MINIMIZED : w->maximized ? SIZE_MAXIMIZED : SIZE_RESTORED;
      SendMessage(hwnd, WM_SIZE, type, MAKELPARAM(c.right, c.bottom));
    }
  }
  if (!(wp.flags & SWP_NOCLIENTMOVE)) {
    // Read only after WM_SIZE returned, because its handler may have moved the window.
    POINT o = ClientOrigin(hwnd);
    // Each coordinate is cut to 16 bits: an x of -5 travels as 65531, and the receiver must read
    // it as a signed short.
    SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(o.x, o.y));
  }
}

namespace {

RECT MaximizedRect(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  RECT r = WorkArea();
  if (w && w->IsChild()) {
    // The parent's client area starts at 0,0, which is the system a child's rect is kept in.
    GetClientRect(w->parent, &r);
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    RECT nc = NonClientInsets(*w);
    // The frame and caption of a maximized child lie outside its parent.
    r.left -= nc.left;
    // The menu bar's share of the top inset stays inside the parent so that it can be used: with
    // an inset of 42 and a bar of 20, the top is -22.
    r.top -= nc.top - MenuBarHeight(*w);
    r.right += nc.right;
    r.bottom += nc.bottom;
    // The insets include the scroll bars, so their width is taken off again. With a right inset of
    // 4 + 16 the edge passes the parent by 4, and the bar stays in view.
    if (w->style & WS_VSCROLL) r.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (w->style & WS_HSCROLL) r.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    return r;
  }
  // A top-level window may change its maximized place. The structure starts with the work area, so
  // a window that ignores the message fills it.
  MINMAXINFO mmi{};
  mmi.ptMaxSize = POINT{r.right - r.left, r.bottom - r.top};
  mmi.ptMaxPosition = POINT{r.left, r.top};
  mmi.ptMaxTrackSize = POINT{GetSystemMetrics(SM_CXMAXTRACK), GetSystemMetrics(SM_CYMAXTRACK)};
  mmi.ptMinTrackSize = POINT{GetSystemMetrics(SM_CXMINTRACK), GetSystemMetrics(SM_CYMINTRACK)};
  SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  // Only the maximized position and size are read back. Position -4,-4 with size 1032 by 776 gives
  // -4,-4,1028,772.
  return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
              mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

}  // namespace

// Changes the minimized/maximized state and the rectangle that goes with it;
// `show` shows the window as well.
void Place(HWND hwnd, int state, bool activate, bool show) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  RECT target;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // Saved only when leaving the normal state. Going from minimized to maximized must keep the
    // earlier rectangle, or the small minimized one would be restored later.
    if (!w->minimized && !w->maximized) {
      w->restoreRect = w->rect;
      w->hasRestoreRect = true;
    }
    target = w->hasRestoreRect ? w->restoreRect : w->rect;
  }
  // Called without the lock, because it may send WM_GETMINMAXINFO to the window.
  if (state == SW_MAXIMIZE) target = MaximizedRect(hwnd);
  if (state == SW_MINIMIZE) {
    // A minimized window sits in the bottom left corner of its area: on a 1024 by 768 screen at
    // 0,744,160,768.
    int cx = GetSystemMetrics(SM_CXMINIMIZED), cy = GetSystemMetrics(SM_CYMINIMIZED);
    RECT area = WorkArea();
    if (w->IsChild()) GetClientRect(w->parent, &area);
    target = RECT{area.left, area.bottom - cy, area.left + cx, area.bottom};
  }
  {
    // Stored before SetWindowPos, whose messages must already find the new state and styles. At
    // most one of the two states is set, and SW_RESTORE clears both.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    w->minimized = state == SW_MINIMIZE;
    w->maximized = state == SW_MAXIMIZE;
    w->style &= ~static_cast<DWORD>(WS_MINIMIZE | WS_MAXIMIZE);
    if (w->minimized) w->style |= WS_MINIMIZE;
    if (w->maximized) w->style |= WS_MAXIMIZE;
    // The target is already copied, so the saved rectangle is spent; the next minimize or maximize
    // saves a new one.
    if (state == SW_RESTORE) w->hasRestoreRect = false;
  }
  // A null insertAfter is HWND_TOP, so an activating call also raises the window, while the other
  // keeps its place in the z-order.
  SetWindowPos(hwnd, nullptr, target.left, target.top, target.right - target.left, target.bottom - target.top,
               SWP_FRAMECHANGED | (show ? SWP_SHOWWINDOW : 0) | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
}

}  // namespace host::user

BOOL ShowWindow(HWND hwnd, int command) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  bool was, minimized, maximized;
  {
    // The state before the command is kept, since the calls below change the record and the result
    // is the earlier visibility.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    was = w->visible;
    minimized = w->minimized;
    maximized = w->maximized;
  }
  switch (command) {
    case SW_HIDE:
      if (!was) return FALSE;
      // Sent while the window is still visible; the hiding itself follows.
      SendMessage(hwnd, WM_SHOWWINDOW, FALSE, 0);
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return TRUE;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
    case SW_SHOWMINNOACTIVE:
      if (!was) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      // A window already minimized keeps its place and is at most made visible.
      if (!minimized) {
        host::user::Place(hwnd, SW_MINIMIZE, command == SW_SHOWMINIMIZED, true);
        // SW_MINIMIZE hands activation to another window, SW_SHOWMINIMIZED activates this one, and
        // SW_SHOWMINNOACTIVE does neither.
        if (command == SW_MINIMIZE && !w->IsChild()) host::user::ActivateOtherWindow(hwnd);
      } else if (!was) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      }
      break;
    case SW_SHOWMAXIMIZED:
      if (!was) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      if (!maximized)
        host::user::Place(hwnd, SW_MAXIMIZE, true, true);
      else
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE);
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
    case SW_SHOWDEFAULT:
    case SW_SHOWNOACTIVATE: {
      if (!was) SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      bool activate = command != SW_SHOWNOACTIVATE;
      // Only a minimized or maximized window has a rectangle to go back to; a normal one is shown
      // where it is.
      if (minimized || maximized)
        host::user::Place(hwnd, SW_RESTORE, activate, true);
      else
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
      break;
    }
    case SW_SHOW:
    case SW_SHOWNA:
    default: {
      // For a window already visible, SW_SHOW at most activates it, and only a top-level window of
      // the calling thread. Commands not listed here show without activating.
      if (was) {
        if (command == SW_SHOW && !w->IsChild() && host::WindowThread(hwnd) == GetCurrentThreadId() &&
            GetActiveWindow() != hwnd)
          SetActiveWindow(hwnd);
        break;
      }
      SendMessage(hwnd, WM_SHOWWINDOW, TRUE, 0);
      // A child is not activated and keeps its place among its siblings.
      bool activate = command == SW_SHOW && !w->IsChild();
      SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_SHOWWINDOW | SWP_NOMOVE | SWP_NOSIZE | (activate ? 0 : SWP_NOACTIVATE | SWP_NOZORDER));
      break;
    }
  }
  return was ? TRUE : FALSE;
}

BOOL IsWindowVisible(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  // Each ancestor must be visible too. The walk stops at the first window that is not a child, so
  // a hidden owner does not hide its pop-up.
  for (std::shared_ptr<WindowRecord> p = w; p; p = p->IsChild() ? FindWindowRecord(p->parent) : nullptr)
    if (!p->visible) return FALSE;
  return TRUE;
}

BOOL IsIconic(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->minimized ? TRUE : FALSE;
}

BOOL IsZoomed(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->maximized ? TRUE : FALSE;
}

BOOL OpenIcon(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  ShowWindow(hwnd, SW_RESTORE);
  return TRUE;
}

BOOL CloseWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) return FALSE;
  // Minimizes the window; it is not destroyed.
  ShowWindow(hwnd, SW_MINIMIZE);
  return TRUE;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* placement) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !placement) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  placement->length = sizeof(WINDOWPLACEMENT);
  placement->flags = 0;
  // Tells the state, not the visibility: a hidden normal window also gives SW_SHOWNORMAL.
  placement->showCmd = w->minimized ? SW_SHOWMINIMIZED : w->maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
  // The value -1,-1 stands for a position that is not set.
  placement->ptMinPosition = POINT{-1, -1};
  placement->ptMaxPosition = POINT{-1, -1};
  if (w->minimized) placement->ptMinPosition = POINT{w->rect.left, w->rect.top};
  if (w->maximized) placement->ptMaxPosition = POINT{w->rect.left, w->rect.top};
  placement->rcNormalPosition = w->hasRestoreRect ? w->restoreRect : w->rect;
  return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* placement) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !placement) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT r = placement->rcNormalPosition;
  // An inverted rectangle is refused, but an empty one (right equal to left) passes.
  if (r.right < r.left || r.bottom < r.top) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  bool placed;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // A minimized or maximized window does not move now: the rectangle is stored for Place to use
    // when the window is restored. A normal window moves at once, before the show command runs.
    placed = w->minimized || w->maximized;
    if (placed) {
      w->restoreRect = r;
      w->hasRestoreRect = true;
    }
  }
  if (!placed) SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
  UINT cmd = placement->showCmd;
  // These commands go to ShowWindow unchanged. Otherwise a minimized or maximized window is
  // restored, and a normal one is shown only for SW_RESTORE or SW_SHOWNORMAL.
  if (cmd == SW_SHOWMINIMIZED || cmd == SW_MINIMIZE || cmd == SW_SHOWMINNOACTIVE || cmd == SW_SHOWMAXIMIZED ||
      cmd == SW_HIDE || cmd == SW_SHOW || cmd == SW_SHOWNA || cmd == SW_SHOWNOACTIVATE)
    ShowWindow(hwnd, static_cast<int>(cmd));
  else if (placed || cmd == SW_RESTORE || cmd == SW_SHOWNORMAL)
    ShowWindow(hwnd, placed ? SW_RESTORE : SW_SHOWNORMAL);
  return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT point) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !point) return FALSE;
  RECT r;
  // Gives screen coordinates for children too, so only the window's own insets remain to be added.
  GetWindowRect(hwnd, &r);
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  RECT nc = host::user::NonClientInsets(*w);
  point->x += r.left + nc.left;
  point->y += r.top + nc.top;
  return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT point) {
  // Mapping 0,0 finds the client origin on the screen, and subtracting it reverses ClientToScreen.
  POINT origin{0, 0};
  if (!point || !ClientToScreen(hwnd, &origin)) return FALSE;
  point->x -= origin.x;
  point->y -= origin.y;
  return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  POINT a{0, 0}, b{0, 0};
  // A null window stands for the screen, whose origin stays 0,0.
  if (from && !ClientToScreen(from, &a)) return 0;
  if (to && !ClientToScreen(to, &b)) return 0;
  // One offset serves all the points: from origin 104,73 to origin 54,43 it is 50,30, so 5,5
  // becomes 55,35.
  LONG dx = a.x - b.x, dy = a.y - b.y;
  for (UINT i = 0; points && i < count; ++i) {
    points[i].x += dx;
    points[i].y += dy;
  }
  // The offset is packed as two signed 16-bit halves, x in the low word. Zero can mean a failure
  // or two equal origins.
  return MAKELONG(static_cast<WORD>(static_cast<SHORT>(dx)), static_cast<WORD>(static_cast<SHORT>(dy)));
}

BOOL EnableWindow(HWND hwnd, BOOL enable) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  bool wasDisabled;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // The new state is stored before the messages go out, so their handlers already see it.
    wasDisabled = !w->enabled;
    w->enabled = enable != FALSE;
    if (enable)
      w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else
      w->style |= WS_DISABLED;
  }
  // True exactly when the state changes: enabling a disabled window compares true with true,
  // disabling an enabled one false with false. A repeated call sends nothing.
  if (wasDisabled == (enable != FALSE)) {
    if (!enable) {
      SendMessage(hwnd, WM_CANCELMODE, 0, 0);
      HWND focus = GetFocus();
      // A disabled window takes no keyboard input, so the focus must not stay on it or on a window
      // inside it.
      if (focus && host::user::IsSelfOrDescendant(hwnd, focus)) SetFocus(nullptr);
    }
    SendMessage(hwnd, WM_ENABLE, enable ? TRUE : FALSE, 0);
  }
  return wasDisabled ? TRUE : FALSE;
}

BOOL IsWindowEnabled(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return FALSE;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return w->enabled ? TRUE : FALSE;
}

BOOL FlashWindow(HWND hwnd, BOOL) { return IsWindow(hwnd) && GetActiveWindow() == hwnd; }

int GetSystemMetrics(int index) {
  int w, h;
  // Asked on each call, so the metrics follow a display whose size changes.
  ScreenSize(w, h);
  switch (index) {
    case SM_CXSCREEN:
    case SM_CXFULLSCREEN:
    case SM_CXVIRTUALSCREEN:
    case SM_CXMAXIMIZED: return w;
    case SM_CYSCREEN:
    case SM_CYVIRTUALSCREEN:
    case SM_CYMAXIMIZED: return h;
    // The screen less a caption of 19: 749 on a screen 768 high.
    case SM_CYFULLSCREEN: return h - 19;
    case SM_CXMAXTRACK: return w + 12;
    case SM_CYMAXTRACK: return h + 12;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CYMENU: return 19;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME:
    case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return 32;
    case SM_CXSMICON:
    case SM_CYSMICON: return 16;
    case SM_CYSMCAPTION: return 15;
    case SM_CXSIZE:
    case SM_CYSIZE:
    case SM_CXMENUSIZE:
    case SM_CYMENUSIZE: return 18;
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return 12;
    case SM_CXMIN: return 112;
    case SM_CYMIN: return 27;
    case SM_CXMINTRACK: return 112;
    case SM_CYMINTRACK: return 27;
    case SM_CXMINIMIZED: return 160;
    case SM_CYMINIMIZED: return 24;
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK:
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXICONSPACING:
    case SM_CYICONSPACING: return 75;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return 13;
    case SM_MOUSEPRESENT:
    case SM_MOUSEWHEELPRESENT:
    case SM_CMONITORS: return 1;
    case SM_CMOUSEBUTTONS: return 3;
    case SM_XVIRTUALSCREEN:
    case SM_YVIRTUALSCREEN:
    case SM_SWAPBUTTON:
    case SM_MENUDROPALIGNMENT: return 0;
    // An unknown index gives 0 without setting an error, so a caller can't tell it from a metric
    // that is 0.
    default: return 0;
  }
}

BOOL SystemParametersInfo(UINT action, UINT, LPVOID pvParam, UINT) {
  if (action == SPI_GETWORKAREA && pvParam) {
    *static_cast<RECT*>(pvParam) = WorkArea();
    return TRUE;
  }
  if (action == SPI_GETWHEELSCROLLLINES && pvParam) {
    *static_cast<UINT*>(pvParam) = 3;
    return TRUE;
  }
  // Reached for other actions and for a null buffer alike.
  SetLastError(ERROR_INVALID_PARAMETER);
  return FALSE;
}

// In milliseconds.
UINT GetDoubleClickTime() { return 500; }
