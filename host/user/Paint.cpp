/*
 * Keeps track of which parts of each window are invalid, gets them repainted, and moves pixels
 * when a window scrolls. RedrawWindow and its wrappers go through Change, which edits the update
 * region in the WindowRecord and marks the window's thread as pending. NextWindowToPaint then
 * searches that thread's windows, while PaintNow sends the messages at once; BeginPaint finally
 * takes the region and clears it. TableMutex guards the records and is released before any message
 * is sent, since handlers may call back into these functions. Resolve tells the drawing layer
 * where a window lies on its top-level surface and what may be drawn there.
 */
#include "host/user/Paint.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <unordered_set>

#include "host/base/Errors.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Regions.h"
#include "host/kernel/Threads.h"
#include "host/user/Caret.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

using host::gdi::Region;

namespace host::user {
namespace {

// Guards only the set of pending threads; window records have their own lock.
std::mutex gPendingMutex;
// The set is allocated once and never freed, so it stays usable while other static objects are
// being destroyed at exit.
std::unordered_set<DWORD>& Pending() {
  static auto* pending = new std::unordered_set<DWORD>;
  return *pending;
}

// The window locked by LockWindowUpdate, or null. Being atomic, it can be read and claimed without
// the table lock.
std::atomic<HWND> gLocked{nullptr};

RECT Offset(RECT r, LONG dx, LONG dy) {
  OffsetRect(&r, dx, dy);
  return r;
}

RECT Intersect(const RECT& a, const RECT& b) {
  RECT r;
  IntersectRect(&r, &a, &b);
  return r;
}

// A lock covers the locked window and everything below it.
bool Locked(HWND hwnd) {
  HWND locked = gLocked.load();
  return locked && IsSelfOrDescendant(locked, hwnd);
}

// Where a window lies on its top-level window's surface.
host::gdi::WindowSurfaceInfo Resolve(HWND hwnd, bool client) {
  host::gdi::WindowSurfaceInfo info;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return info;
  HWND top = RootWindow(hwnd);
  std::shared_ptr<WindowRecord> t = FindWindowRecord(top);
  if (!t) return info;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  info.surface = t->surface;
  if (!info.surface) return info;
  // Surface coordinates are screen coordinates less the top-level window's corner: with that
  // window at (100, 100), a client area at (130, 150) has its origin at (30, 50).
  LONG ox = t->rect.left, oy = t->rect.top;
  RECT area = Offset(client ? ScreenClientRect(hwnd) : ScreenWindowRect(hwnd), -ox, -oy);
  info.origin = POINT{area.left, area.top};
  // A hidden, minimized or locked window still reports its surface and origin, but leaves before a
  // clip is computed.
  if (!IsWindowVisible(hwnd) || t->minimized || Locked(hwnd)) return info;
  RECT clip = area;
  // A child shows only where every parent's client area shows, so the clip narrows at each step up
  // to the top-level window.
  for (std::shared_ptr<WindowRecord> c = w; c && c->IsChild(); c = FindWindowRecord(c->parent))
    clip = Intersect(clip, Offset(ScreenClientRect(c->parent), -ox, -oy));
  clip = Intersect(clip, RECT{0, 0, info.surface->width, info.surface->height});
  info.clip = clip;
  if (IsRectEmpty(&clip)) return info;
  if (w->style & WS_CLIPCHILDREN)
    for (HWND c : w->children)
      if (std::shared_ptr<WindowRecord> cw = FindWindowRecord(c); cw && cw->visible)
        info.exclude.push_back(Offset(ScreenWindowRect(c), -ox, -oy));
  // Ancestors are checked too, because a sibling lying over a parent also covers the child.
  for (std::shared_ptr<WindowRecord> c = w; c && c->IsChild(); c = FindWindowRecord(c->parent)) {
    if (!(c->style & WS_CLIPSIBLINGS)) continue;
    std::shared_ptr<WindowRecord> p = FindWindowRecord(c->parent);
    if (!p) break;
    for (HWND s : p->children) {
      // Children are listed topmost first, so the walk stops at the window itself; those after it
      // lie underneath and hide nothing.
      if (s == c->handle) break;  // only siblings above it
      if (std::shared_ptr<WindowRecord> sw = FindWindowRecord(s); sw && sw->visible)
        info.exclude.push_back(Offset(ScreenWindowRect(s), -ox, -oy));
    }
  }
  return info;
}

// The variable exists so that the resolver gets registered during static initialization, without
// an explicit setup call.
const bool gResolverRegistered = [] {
  host::gdi::SetWindowSurfaceResolver(Resolve);
  return true;
}();

// An internal paint request counts even when no area is invalid.
bool NeedsPaint(const WindowRecord& w) { return !w.update.empty() || w.internalPaint; }

// Searches depth first, a window before its children, and returns the first one that needs
// WM_PAINT. Windows with only a dirty frame are collected in frames for the caller, because
// messages can't be sent under the lock taken here. A hidden or dying window ends the search of
// its whole subtree.
HWND FindInTree(HWND hwnd, HWND filter, std::vector<HWND>& frames) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !w->visible || w->destroying) return nullptr;
  // A window outside the filter is not returned, but its children are still searched, since the
  // filter window may be further down.
  bool inFilter = !filter || IsSelfOrDescendant(filter, hwnd);
  std::vector<HWND> children;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (inFilter && w->frameDirty && !NeedsPaint(*w)) {
      w->frameDirty = false;
      frames.push_back(hwnd);
    }
    if (inFilter && NeedsPaint(*w)) {
      // An internal request is used up on being found; otherwise a handler that skips BeginPaint
      // would be offered the same request again. The update region stays until it is painted or
      // validated.
      w->internalPaint = false;
      return hwnd;
    }
    children = w->children;
  }
  for (HWND c : children)
    if (HWND found = FindInTree(c, filter, frames)) return found;
  return nullptr;
}

// Invalidates (or validates) a region of a window's client area, and of its
// children as RedrawWindow's rules say.
void Change(HWND hwnd, const Region& area, UINT flags) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  RECT client;
  GetClientRect(hwnd, &client);
  // Clipping may leave nothing, yet the frame and internal paint flags below still take effect.
  Region part = area.Clipped(client);
  bool children;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    if (flags & RDW_INVALIDATE) {
      if (!part.empty()) {
        w->update = Region::Combine(w->update, part, RGN_OR);
        if (flags & RDW_ERASE) w->erase = true;
      }
      if (flags & RDW_FRAME) w->frameDirty = true;
      if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    }
    if (flags & RDW_VALIDATE) {
      w->update = Region::Combine(w->update, part, RGN_DIFF);
      // With no invalid area left there is nothing to erase, so the flag goes as well.
      if (w->update.empty() || (flags & RDW_NOERASE)) w->erase = false;
      if (flags & RDW_NOFRAME) w->frameDirty = false;
      if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    }
    // RDW_ALLCHILDREN overrides the window's style; without either flag, children are included
    // unless the parent has WS_CLIPCHILDREN.
    children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !(w->style & WS_CLIPCHILDREN));
    if (children) kids = w->children;
  }
  // Only requests that create work wake the thread; validation alone does not.
  if (flags & (RDW_INVALIDATE | RDW_INTERNALPAINT | RDW_FRAME)) {
    NotePaintPending(w->thread);
    WakeThread(w->thread);
  }
  for (HWND c : kids) {
    std::shared_ptr<WindowRecord> cw = FindWindowRecord(c);
    if (!cw) continue;
    RECT cr, nc;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      if (!cw->visible) continue;
      cr = cw->rect;
      nc = NonClientInsets(*cw);
    }
    if (!part.Intersects(cr)) continue;
    Region childPart = part.Clipped(cr);
    // Moves the area from the parent's client coordinates to the child's. For a child at x 20 with
    // a left inset of 2, the parent's span 30 to 50 becomes 8 to 28.
    childPart.Offset(-(cr.left + nc.left), -(cr.top + nc.top));
    // Immediate painting is left to RedrawWindow, which runs PaintNow after the whole tree has
    // been marked.
    UINT childFlags = flags & ~static_cast<UINT>(RDW_UPDATENOW | RDW_ERASENOW);
    if ((flags & RDW_INVALIDATE) && (nc.left || nc.top || nc.right || nc.bottom)) childFlags |= RDW_FRAME;
    Change(c, childPart, childFlags | RDW_ALLCHILDREN * ((flags & RDW_ALLCHILDREN) != 0));
  }
}

// Sends the frame message first, then either the erase or the paint message, then goes on to the
// children. The state is read under the lock and acted on after it, and frameDirty is cleared
// before sending so that BeginPaint does not repeat WM_NCPAINT.
void PaintNow(HWND hwnd, bool children, bool eraseOnly) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !IsWindowVisible(hwnd)) return;
  bool frame, paint, erase;
  std::vector<HWND> kids;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    frame = w->frameDirty;
    w->frameDirty = false;
    paint = NeedsPaint(*w);
    erase = w->erase && !w->update.empty();
    if (children) kids = w->children;
  }
  if (frame) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  if (eraseOnly) {
    if (erase) {
      HDC dc = host::gdi::CreateWindowDC(hwnd, true);
      BOOL done = static_cast<BOOL>(SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0));
      host::gdi::ReleaseWindowDC(hwnd, dc);
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // A handler that returns zero has not erased, so the flag stays set for BeginPaint to try
      // again.
      if (done) w->erase = false;
    }
  } else if (paint) {
    SendMessage(hwnd, WM_PAINT, 0, 0);
  }
  for (HWND c : kids) PaintNow(c, true, eraseOnly);
}

}  // namespace

// Adding a thread twice has no effect. The mark is only a hint that a search is worthwhile, and
// NextWindowToPaint removes it.
void NotePaintPending(DWORD thread) {
  std::lock_guard<std::mutex> lock(gPendingMutex);
  Pending().insert(thread);
}

// Returns the window due for WM_PAINT, or null. A thread without a pending mark returns at once,
// which spares idle message loops the walk over all windows.
HWND NextWindowToPaint(DWORD thread, HWND filter) {
  {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    if (!Pending().count(thread)) return nullptr;
  }
  std::vector<HWND> frames;
  HWND found = nullptr;
  for (HWND top : TopLevelWindows()) {
    if (host::WindowThread(top) != thread) continue;
    // A top-level window matters when it lies within the filter or contains it.
    if (filter && !IsSelfOrDescendant(filter, top) && !IsSelfOrDescendant(top, filter)) continue;
    if ((found = FindInTree(top, filter, frames))) break;
  }
  // Frames that need painting while their client area does not get
  // WM_NCPAINT directly.
  for (HWND f : frames)
    if (IsWindow(f)) SendMessage(f, WM_NCPAINT, 1, 0);
  // The mark goes only after a full search that found nothing and sent nothing. A filtered search
  // proves nothing about the other windows, and clearing the mark then would lose their paints.
  if (!found && !filter && frames.empty()) {
    std::lock_guard<std::mutex> lock(gPendingMutex);
    Pending().erase(thread);
  }
  // The WM_NCPAINT handlers may have invalidated something, so the search runs again.
  if (!found && !frames.empty()) return NextWindowToPaint(thread, filter);
  return found;
}

// Gives a top-level window a surface matching its current size and keeps the old content that
// still fits. Growing from 300 by 200 to 400 by 150 copies 150 rows of 1200 bytes. An unchanged
// size keeps the existing surface, and an empty window ends up with none.
void UpdateSurface(const std::shared_ptr<WindowRecord>& w) {
  std::shared_ptr<host::gdi::Surface> old, made;
  int width, height;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // Children draw into their top-level window's surface, so a window that has become a child
    // gives its own up.
    if (w->IsChild()) {
      w->surface.reset();
      return;
    }
    width = w->rect.right - w->rect.left;
    height = w->rect.bottom - w->rect.top;
    old = w->surface;
    if (old && old->width == width && old->height == height) return;
  }
  if (width > 0 && height > 0) made = host::gdi::CreateSurface(width, height);
  if (made && old) {
    // Taking both locks in one step avoids a deadlock with code that locks them in another order.
    std::scoped_lock lock(old->mutex, made->mutex);
    int rows = std::min(old->height, made->height);
    size_t bytes = static_cast<size_t>(std::min(old->width, made->width)) * 4;
    for (int y = 0; y < rows; ++y) std::memcpy(made->Row(y), old->Row(y), bytes);
  }
  if (made) made->AddDamage(RECT{0, 0, width, height});
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  w->surface = made;
}

// A null rectangle means the whole client area. Here the children flag is explicit either way, so
// the parent's WS_CLIPCHILDREN style does not decide.
void InvalidateClient(HWND hwnd, const RECT* rect, bool erase, bool children) {
  RECT client;
  if (!GetClientRect(hwnd, &client)) return;
  Region area(rect ? *rect : client);
  Change(hwnd, area, RDW_INVALIDATE | (erase ? RDW_ERASE : 0) | (children ? RDW_ALLCHILDREN : RDW_NOCHILDREN));
}

void InvalidateUncovered(HWND parent, const RECT& parentClientRect) {
  if (IsWindow(parent)) InvalidateClient(parent, &parentClientRect, true, true);
}

}  // namespace host::user

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

// A region takes precedence over a rectangle, and with neither the whole client area is meant. A
// null window applies the flags to all top-level windows and ignores both areas.
BOOL RedrawWindow(HWND hwnd, const RECT* rect, HRGN region, UINT flags) {
  if (!hwnd) {
    for (HWND top : host::user::TopLevelWindows()) RedrawWindow(top, nullptr, nullptr, flags);
    return TRUE;
  }
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  Region area(client);
  if (region) {
    std::shared_ptr<host::gdi::RegionObject> r = host::gdi::GetRegion(region);
    if (!r) return FALSE;
    area = r->Get();
  } else if (rect) {
    area = Region(*rect);
  }
  if (flags & (RDW_INVALIDATE | RDW_VALIDATE | RDW_INTERNALPAINT | RDW_FRAME)) {
    UINT change = flags;
    // Change handles frame and internal paint requests only in its invalidate branch. The flag is
    // therefore added with an empty area, so that no client pixels become invalid.
    if ((flags & (RDW_INTERNALPAINT | RDW_FRAME)) && !(flags & RDW_INVALIDATE) && !(flags & RDW_VALIDATE))
      change |= RDW_INVALIDATE, area = Region();
    host::user::Change(hwnd, area, change);
  }
  bool children = (flags & RDW_ALLCHILDREN) ||
                  (!(flags & RDW_NOCHILDREN) && !(GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CLIPCHILDREN));
  // RDW_UPDATENOW wins when both are given, since painting includes any erasing still due.
  if (flags & RDW_UPDATENOW)
    host::user::PaintNow(hwnd, children, false);
  else if (flags & RDW_ERASENOW)
    host::user::PaintNow(hwnd, children, true);
  return TRUE;
}

// Children are affected too unless the window has WS_CLIPCHILDREN, because no child flag is
// passed.
BOOL InvalidateRect(HWND hwnd, const RECT* rect, BOOL erase) {
  return RedrawWindow(hwnd, rect, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

// A null window changes nothing here, whereas InvalidateRect then reaches every top-level window.
BOOL ValidateRect(HWND hwnd, const RECT* rect) {
  if (!hwnd) return TRUE;
  return RedrawWindow(hwnd, rect, nullptr, RDW_VALIDATE);
}

// A null region means the whole client area; a handle that names no region makes RedrawWindow
// return FALSE.
BOOL InvalidateRgn(HWND hwnd, HRGN region, BOOL erase) {
  if (!region) return InvalidateRect(hwnd, nullptr, erase);
  return RedrawWindow(hwnd, nullptr, region, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRgn(HWND hwnd, HRGN region) {
  if (!region) return ValidateRect(hwnd, nullptr);
  return RedrawWindow(hwnd, nullptr, region, RDW_VALIDATE);
}

// Paints this window only; its children wait for their own WM_PAINT. A dirty frame is repainted as
// well, even without an invalid client area.
BOOL UpdateWindow(HWND hwnd) {
  if (!IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  host::user::PaintNow(hwnd, false, false);
  return TRUE;
}

// Takes over the window's invalid area and returns a DC limited to it. Each successful call needs
// an EndPaint, which releases the DC and shows the caret hidden here.
HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT paint) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !paint) {
    SetLastError(w ? ERROR_INVALID_PARAMETER : ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  Region update;
  bool erase, frame;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    update = w->update;
    erase = w->erase;
    frame = w->frameDirty;
    // The region and flags are cleared in the same locked step that copies them and before any
    // message goes out, so whatever is invalidated during painting is kept for the next WM_PAINT.
    w->update = Region();
    w->erase = w->frameDirty = w->internalPaint = false;
  }
  HideCaret(hwnd);
  if (frame) SendMessage(hwnd, WM_NCPAINT, 1, 0);
  RECT client;
  GetClientRect(hwnd, &client);
  RECT bounds = update.Bounds();
  RECT paintRect;
  IntersectRect(&paintRect, &bounds, &client);
  std::memset(paint, 0, sizeof *paint);
  paint->hdc = host::gdi::CreateWindowDC(hwnd, true);
  paint->rcPaint = paintRect;
  // Drawing is limited to the bounding rectangle of the region, so valid pixels between separate
  // invalid parts may be redrawn.
  if (paint->hdc) host::gdi::LimitWindowDC(paint->hdc, paintRect);
  if (erase && paint->hdc)
    paint->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(paint->hdc), 0) ? FALSE : TRUE;
  return paint->hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* paint) {
  if (!paint) return FALSE;
  if (paint->hdc) host::gdi::ReleaseWindowDC(hwnd, paint->hdc);
  ShowCaret(hwnd);
  return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rect, BOOL erase) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  RECT client, r;
  GetClientRect(hwnd, &client);
  bool needErase;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    RECT bounds = w->update.Bounds();
    IntersectRect(&r, &bounds, &client);
    needErase = w->erase;
  }
  if (rect) *rect = r;
  bool any = !IsRectEmpty(&r);
  // The rectangle was stored before this, so the caller gets the area as it was before the erase
  // handler ran.
  if (any && erase && needErase) host::user::PaintNow(hwnd, false, true);
  return any ? TRUE : FALSE;
}

// Copies the update region into the caller's existing region object and leaves the window's own
// unchanged. The result is the region's type, or ERROR for a bad window or region.
int GetUpdateRgn(HWND hwnd, HRGN region, BOOL erase) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  std::shared_ptr<host::gdi::RegionObject> r = host::gdi::GetRegion(region);
  if (!w || !r) return ERROR;
  Region update;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    update = w->update;
  }
  r->Set(update);
  if (erase && !update.empty()) host::user::PaintNow(hwnd, false, true);
  return update.Type();
}

BOOL LockWindowUpdate(HWND hwnd) {
  if (hwnd) {
    if (!IsWindow(hwnd)) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return FALSE;
    }
    HWND expected = nullptr;
    // The exchange succeeds only when nothing is locked, so a second lock fails even for the same
    // window.
    if (!host::user::gLocked.compare_exchange_strong(expected, hwnd)) return FALSE;
    return TRUE;
  }
  // The lock is lifted before the redraw is requested, because Resolve gives no clip while it is
  // held.
  HWND was = host::user::gLocked.exchange(nullptr);
  if (was && IsWindow(was)) RedrawWindow(was, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  return TRUE;
}

// Moves pixels, the pending invalid area and optionally the children by dx and dy. Scrolling a
// client area 100 high by dy -10 makes dest cover y 0 to 90 and leaves 90 to 100 uncovered. The
// result is the type of the uncovered region.
int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN updateRegion,
                   LPRECT updateRect, UINT flags) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return ERROR;
  }
  RECT client;
  GetClientRect(hwnd, &client);
  RECT src = client, clip = client;
  if (scrollRect) IntersectRect(&src, scrollRect, &client);
  if (clipRect) IntersectRect(&clip, clipRect, &client);
  RECT moved = host::user::Offset(src, dx, dy);
  RECT dest;
  IntersectRect(&dest, &moved, &clip);

  // Move the pixels that stay visible.
  host::gdi::WindowSurfaceInfo info = host::user::Resolve(hwnd, true);
  if (info.surface && !IsRectEmpty(&dest)) {
    // Brings the visible part from surface coordinates back to client coordinates, to be compared
    // with dest.
    RECT vis = host::user::Offset(info.clip, -info.origin.x, -info.origin.y);
    RECT d;
    IntersectRect(&d, &dest, &vis);
    RECT s = host::user::Offset(d, -dx, -dy);
    RECT sv;
    IntersectRect(&sv, &s, &vis);
    if (!IsRectEmpty(&d) && EqualRect(&s, &sv)) {
      host::gdi::Surface& surf = *info.surface;
      std::lock_guard<std::mutex> lock(surf.mutex);
      int rows = d.bottom - d.top;
      size_t bytes = static_cast<size_t>(d.right - d.left) * 4;
      for (int i = 0; i < rows; ++i) {
        // Source and target share one surface, so rows go bottom first when moving down; otherwise
        // a row would be overwritten before it is read. memmove takes care of overlap within a
        // row.
        int row = dy > 0 ? rows - 1 - i : i;
        int dyRow = d.top + row + info.origin.y, syRow = s.top + row + info.origin.y;
        std::memmove(surf.Row(dyRow) + static_cast<size_t>(d.left + info.origin.x) * 4,
                     surf.Row(syRow) + static_cast<size_t>(s.left + info.origin.x) * 4, bytes);
      }
    }
    info.surface->AddDamage(host::user::Offset(dest, info.origin.x, info.origin.y));
  }

  // The invalid area moves with the pixels; what was uncovered becomes invalid.
  Region uncovered = Region::Combine(Region(host::user::Intersect(src, clip)), Region(dest), RGN_DIFF);
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // Pixels awaiting repaint stay stale after moving, so their area moves along: y 50 to 60
    // scrolled by -10 becomes 40 to 50. Parts pushed beyond the clip are dropped.
    Region inside = w->update.Clipped(src);
    if (!inside.empty()) {
      Region rest = Region::Combine(w->update, inside, RGN_DIFF);
      inside.Offset(dx, dy);
      w->update = Region::Combine(rest, inside.Clipped(clip), RGN_OR);
    }
  }
  // This follows the shift above, so the newly uncovered area is not moved along with the old one.
  if (flags & SW_INVALIDATE)
    host::user::Change(hwnd, uncovered, RDW_INVALIDATE | ((flags & SW_ERASE) ? RDW_ERASE : 0) | RDW_ALLCHILDREN);
  if (flags & SW_SCROLLCHILDREN) {
    for (HWND c : host::user::ChildWindows(hwnd)) {
      std::shared_ptr<WindowRecord> cw = FindWindowRecord(c);
      if (!cw) continue;
      RECT r;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        r = cw->rect;
      }
      // With a scroll rectangle only children touching it move; without one all of them do.
      if (scrollRect) {
        RECT i;
        if (!IntersectRect(&i, &r, &src)) continue;
      }
      SetWindowPos(c, nullptr, r.left + dx, r.top + dy, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    }
  }
  if (updateRegion)
    if (std::shared_ptr<host::gdi::RegionObject> r = host::gdi::GetRegion(updateRegion)) r->Set(uncovered);
  if (updateRect) *updateRect = uncovered.Bounds();
  return uncovered.Type();
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect) {
  // Children move along only when the whole client area scrolls.
  UINT flags = SW_INVALIDATE | SW_ERASE | (scrollRect ? 0 : SW_SCROLLCHILDREN);
  return ScrollWindowEx(hwnd, dx, dy, scrollRect, clipRect, nullptr, nullptr, flags) != ERROR ? TRUE : FALSE;
}

HDC GetDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return host::gdi::CreateWindowDC(hwnd);
}

// The false argument selects the whole window instead of the client area, so (0, 0) is the
// window's corner, as PaintNonClient expects.
HDC GetWindowDC(HWND hwnd) {
  if (hwnd && !IsWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return host::gdi::CreateWindowDC(hwnd, false);
}

int ReleaseDC(HWND hwnd, HDC dc) { return host::gdi::ReleaseWindowDC(hwnd, dc) ? 1 : 0; }

namespace host::test {

std::shared_ptr<host::gdi::Surface> WindowSurface(HWND hwnd) {
  std::shared_ptr<WindowRecord> t = FindWindowRecord(host::user::RootWindow(hwnd));
  if (!t) return nullptr;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return t->surface;
}

// Reads the surface without regard to the clip, so a hidden window still yields what its surface
// holds. With the origin at (30, 50), the point (5, 6) reads surface pixel (35, 56).
uint32_t WindowPixel(HWND hwnd, int x, int y, bool client) {
  host::gdi::WindowSurfaceInfo info = host::user::Resolve(hwnd, client);
  if (!info.surface) return 0xFFFFFFFFu;
  RECT area = client ? host::user::ScreenClientRect(hwnd) : host::user::ScreenWindowRect(hwnd);
  if (x < 0 || y < 0 || x >= area.right - area.left || y >= area.bottom - area.top) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> lock(info.surface->mutex);
  return info.surface->Pixel(info.origin.x + x, info.origin.y + y);
}

}  // namespace host::test
