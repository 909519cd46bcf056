// Scroll bars: a window's own (WS_HSCROLL, WS_VSCROLL) and the SCROLLBAR
// control, their state, painting and mouse and keyboard handling.
#include <algorithm>

#include "host/base/Errors.h"
#include "host/base/Strings.h"
#include "host/gdi/Edges.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Track compares both the window and this id, so other timers are dispatched as usual while a bar
// is being tracked.
constexpr UINT_PTR kRepeatTimer = 0xFFF0;

bool IsScrollControl(const WindowRecord& w) { return host::EqualNoCase(w.className, "ScrollBar"); }

// A scroll bar control keeps its state in hscroll even when it is vertical. The pointer leads into
// the shared record, so callers hold TableMutex while they use it.
ScrollBarState* StateOf(WindowRecord& w, int bar) {
  if (bar == SB_CTL || IsScrollControl(w)) return &w.hscroll;
  return bar == SB_VERT ? &w.vscroll : &w.hscroll;
}

// The highest position that still shows a full page: for 0..99 with page 10 it is 90. A page of 0
// or 1 leaves it at max.
int MaxPos(const ScrollBarState& s) { return s.max - std::max<int>(static_cast<int>(s.page) - 1, 0); }

// The range includes both ends, hence the + 1. With 0..99 and page 150 the page becomes 100,
// MaxPos becomes 0 and so does the position. The page must be limited first because MaxPos depends
// on it.
void Clamp(ScrollBarState& s) {
  UINT range = static_cast<UINT>(std::max(0, s.max - s.min + 1));
  if (s.page > range) s.page = range;
  s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
}

// When hasThumb is false the thumb rectangle is empty and must not be used for hit tests.
struct Geometry {
  bool vertical = true;
  RECT bar{}, arrow1{}, arrow2{}, track{}, thumb{};
  bool hasThumb = false;
};

// The parts of a scroll bar in the coordinates of `bar`.
Geometry Measure(const RECT& bar, bool vertical, const ScrollBarState& s, bool enabled) {
  Geometry g;
  g.vertical = vertical;
  g.bar = bar;
  int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  int arrow = vertical ? GetSystemMetrics(SM_CYVSCROLL) : GetSystemMetrics(SM_CXHSCROLL);
  // On a short bar the arrows share the length and leave hardly any track: a length of 20 with
  // arrows of 16 gives 10 each.
  if (2 * arrow > length) arrow = length / 2;
  if (vertical) {
    g.arrow1 = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
    g.arrow2 = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    g.track = RECT{bar.left, bar.top + arrow, bar.right, bar.bottom - arrow};
  } else {
    g.arrow1 = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
    g.arrow2 = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
    g.track = RECT{bar.left + arrow, bar.top, bar.right - arrow, bar.bottom};
  }
  int trackLen = vertical ? g.track.bottom - g.track.top : g.track.right - g.track.left;
  int range = s.max - s.min;
  // No thumb is made when the bar is disabled, when the page covers the whole range or when the
  // track is too short.
  if (!enabled || range <= 0 || MaxPos(s) <= s.min || trackLen < 8) return g;
  int thumbLen = vertical ? GetSystemMetrics(SM_CYVTHUMB) : GetSystemMetrics(SM_CXHTHUMB);
  // The thumb takes the share of the track that the page has of the range: a track of 200 with
  // 0..99 and page 10 gives 20. The product is formed in 64 bits because large ranges would
  // overflow an int.
  if (s.page) thumbLen = std::max(8, static_cast<int>(static_cast<long long>(trackLen) * s.page / (range + 1)));
  thumbLen = std::min(thumbLen, trackLen);
  int span = trackLen - thumbLen;
  // Divides by the reachable positions, not the whole range, so that the last one puts the thumb
  // at the end of the track. Continuing the example, position 45 of 90 gives 180 * 45 / 90 = 90.
  int offset = static_cast<int>(static_cast<long long>(span) * (s.pos - s.min) / std::max(1, MaxPos(s) - s.min));
  if (vertical)
    g.thumb = RECT{g.track.left, g.track.top + offset, g.track.right, g.track.top + offset + thumbLen};
  else
    g.thumb = RECT{g.track.left + offset, g.track.top, g.track.left + offset + thumbLen, g.track.bottom};
  g.hasThumb = true;
  return g;
}

void PaintBar(HDC dc, const Geometry& g, const ScrollBarState& s, bool enabled) {
  // A bar with nothing to scroll shows both arrows as inactive; otherwise each arrow follows its
  // own bit.
  bool inactive = !enabled || s.max <= s.min || MaxPos(s) <= s.min;
  // Copies, because the drawing calls take a writable RECT and the geometry is const.
  RECT a1 = g.arrow1, a2 = g.arrow2;
  UINT d1 = g.vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT, d2 = g.vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT;
  DrawFrameControl(dc, &a1, DFC_SCROLL, d1 | ((inactive || (s.disabledArrows & ESB_DISABLE_UP)) ? DFCS_INACTIVE : 0));
  DrawFrameControl(dc, &a2, DFC_SCROLL, d2 | ((inactive || (s.disabledArrows & ESB_DISABLE_DOWN)) ? DFCS_INACTIVE : 0));
  FillSolid(dc, g.track, SysColor(COLOR_SCROLLBAR));
  if (g.hasThumb) {
    RECT t = g.thumb;
    FillSolid(dc, t, SysColor(COLOR_3DFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
}

// The bar's rectangle in window coordinates (window bars) or client
// coordinates (the control).
bool BarRect(HWND hwnd, int bar, RECT* r) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return false;
  if (bar == SB_CTL) {
    GetClientRect(hwnd, r);
    return true;
  }
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  // False tells callers that the window has no such bar at the moment.
  if (!(w->style & flag)) return false;
  RECT nc = NonClientInsets(*w);
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  RECT client{nc.left, nc.top, width - nc.right, height - nc.bottom};
  // A window's own bars lie just outside the client area: the vertical one at its right edge, the
  // horizontal one below it. The corner between them belongs to neither.
  if (bar == SB_VERT)
    *r = RECT{client.right, client.top, client.right + GetSystemMetrics(SM_CXVSCROLL), client.bottom};
  else
    *r = RECT{client.left, client.bottom, client.right, client.bottom + GetSystemMetrics(SM_CYHSCROLL)};
  return true;
}

// Copies the state under the lock, so that callers can paint or send messages without holding it.
// The copy goes stale as soon as a handler changes the bar.
ScrollBarState Snapshot(HWND hwnd, int bar) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return {};
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  return *StateOf(*w, bar);
}

bool Vertical(HWND hwnd, int bar) {
  if (bar != SB_CTL) return bar == SB_VERT;
  // SB_CTL says nothing about direction, so the control's style decides.
  return (GetWindowLongPtr(hwnd, GWL_STYLE) & SBS_VERT) != 0;
}

// A control is all client area, but a window's bars are part of the frame and need RDW_FRAME to be
// repainted.
void RedrawBar(HWND hwnd, int bar) {
  if (bar == SB_CTL)
    InvalidateRect(hwnd, nullptr, FALSE);
  else
    RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
}

// Shows or hides a window's own bar as its range needs.
void ShowAsNeeded(HWND hwnd, int bar, bool disableNoScroll) {
  if (bar == SB_CTL) return;
  ScrollBarState s = Snapshot(hwnd, bar);
  bool needed = s.max > s.min && MaxPos(s) > s.min;
  // With SIF_DISABLENOSCROLL a bar that has nothing to scroll stays visible and is painted
  // inactive.
  if (!needed && disableNoScroll) return;
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  DWORD flag = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
  if (((style & flag) != 0) != needed) ShowScrollBar(hwnd, bar, needed);
}

// A control notifies its parent and passes its own handle; a window's bar notifies the window with
// a zero lParam. Only 16 bits of the position fit, so 70000 arrives as 4464, and handlers with
// larger ranges read the position through GetScrollInfo.
void Notify(HWND hwnd, int bar, WORD code, int pos) {
  UINT msg = Vertical(hwnd, bar) ? WM_VSCROLL : WM_HSCROLL;
  if (bar == SB_CTL) {
    HWND parent = GetParent(hwnd);
    if (parent) SendMessage(parent, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), reinterpret_cast<LPARAM>(hwnd));
  } else {
    SendMessage(hwnd, msg, MAKEWPARAM(code, static_cast<WORD>(pos)), 0);
  }
}

// A click on a scroll bar: the part under the mouse acts, repeatedly while
// the button is held, and the thumb follows the mouse.
void Track(HWND hwnd, int bar, POINT screen) {
  RECT r;
  if (!BarRect(hwnd, bar, &r)) return;
  // The origin turns screen points into the coordinates BarRect uses: the client corner for a
  // control, the window corner for a window's bar.
  POINT origin{0, 0};
  if (bar == SB_CTL) {
    ClientToScreen(hwnd, &origin);
  } else {
    RECT win;
    GetWindowRect(hwnd, &win);
    origin = POINT{win.left, win.top};
  }
  POINT p{screen.x - origin.x, screen.y - origin.y};
  ScrollBarState s = Snapshot(hwnd, bar);
  bool vertical = Vertical(hwnd, bar);
  Geometry g = Measure(r, vertical, s, IsWindowEnabled(hwnd) != FALSE);
  // With an empty range only the arrows respond.
  if (s.max <= s.min && !g.hasThumb && !PtInRect(&g.arrow1, p) && !PtInRect(&g.arrow2, p)) return;
  int code = -1;
  bool thumb = false;
  // The LINEUP and PAGEUP codes have the same values as their LEFT counterparts, so one set serves
  // both directions.
  if (PtInRect(&g.arrow1, p)) code = SB_LINEUP;
  else if (PtInRect(&g.arrow2, p)) code = SB_LINEDOWN;
  else if (g.hasThumb && PtInRect(&g.thumb, p)) thumb = true;
  else if (g.hasThumb) code = (vertical ? p.y < g.thumb.top : p.x < g.thumb.left) ? SB_PAGEUP : SB_PAGEDOWN;
  if (code < 0 && !thumb) return;

  // Where inside the thumb the mouse took hold. Subtracting it later keeps the thumb from jumping
  // to the pointer at the first move.
  int grab = vertical ? p.y - g.thumb.top : p.x - g.thumb.left;
  int trackPos = s.pos;
  // The first step is sent before the loop, so a click has its effect even if the loop ends at
  // once.
  if (code >= 0) Notify(hwnd, bar, static_cast<WORD>(code), 0);
  HWND oldCapture = SetCapture(hwnd);
  // The first repeat comes after 400 ms; each tick then sets the same timer anew to 50 ms.
  SetTimer(hwnd, kRepeatTimer, 400, nullptr);
  bool done = false;
  auto finish = [&] {
    done = true;
  };
  while (!done) {
    MSG m;
    if (!PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (!DisplayInteractive()) break;  // headless: the button is taken as released
      WaitMessage();
      continue;
    }
    if (m.message == WM_QUIT) {
      // Posted again, since this loop has removed the message and the outer loop still has to see
      // it.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    if (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP) {
      finish();
      continue;
    }
    if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) {
      if (thumb) {
        // m.pt is in screen coordinates, so client and non-client mouse messages can be treated
        // alike.
        POINT q{m.pt.x - origin.x, m.pt.y - origin.y};
        // Read afresh on each move, because the handler of an earlier notification may have
        // changed the range or page.
        ScrollBarState now = Snapshot(hwnd, bar);
        Geometry gg = Measure(r, vertical, now, true);
        int trackLen = vertical ? gg.track.bottom - gg.track.top : gg.track.right - gg.track.left;
        int thumbLen = vertical ? gg.thumb.bottom - gg.thumb.top : gg.thumb.right - gg.thumb.left;
        int at = (vertical ? q.y - gg.track.top : q.x - gg.track.left) - grab;
        int span = std::max(1, trackLen - thumbLen);
        // The reverse of the offset in Measure: 90 pixels along a span of 180 with 90 reachable
        // positions gives 45. The clamp holds the position in range when the mouse leaves the
        // track.
        int pos = now.min + static_cast<int>(static_cast<long long>(std::clamp(at, 0, span)) * (MaxPos(now) - now.min) / span);
        if (pos != trackPos) {
          trackPos = pos;
          if (std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd)) {
            std::lock_guard<std::recursive_mutex> lock(TableMutex());
            // Stored before the notification so that the handler can ask for SIF_TRACKPOS. The
            // position itself is not moved here; that is up to the handler. The lock ends with
            // this block, before any message is sent.
            StateOf(*w, bar)->trackPos = pos;
          }
          Notify(hwnd, bar, SB_THUMBTRACK, pos);
        }
      }
      continue;
    }
    if (m.message == WM_TIMER && m.hwnd == hwnd && m.wParam == kRepeatTimer) {
      if (code >= 0) Notify(hwnd, bar, static_cast<WORD>(code), 0);
      SetTimer(hwnd, kRepeatTimer, 50, nullptr);
      continue;
    }
    // Keys do not reach the window during tracking. Escape ends it in the same way as releasing
    // the button.
    if (m.message == WM_CAPTURECHANGED || (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST)) {
      if (m.message == WM_KEYDOWN && m.wParam == VK_ESCAPE) finish();
      continue;
    }
    DispatchMessage(&m);
    // A dispatched message may have destroyed the window or moved the capture elsewhere, and
    // either ends the tracking.
    if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
  }
  // A thumb drag reports its final position, and SB_ENDSCROLL follows as the last message. The
  // capture goes back to its former owner only if it is still held here.
  if (IsWindow(hwnd)) {
    KillTimer(hwnd, kRepeatTimer);
    if (thumb) Notify(hwnd, bar, SB_THUMBPOSITION, trackPos);
    Notify(hwnd, bar, SB_ENDSCROLL, 0);
    if (GetCapture() == hwnd) {
      if (oldCapture && IsWindow(oldCapture)) SetCapture(oldCapture);
      else ReleaseCapture();
    }
  }
}

// Arrow keys across the bar's direction do nothing. Like the mouse, a key only notifies the parent
// and leaves the position to it.
void Key(HWND hwnd, WPARAM vk) {
  bool vertical = Vertical(hwnd, SB_CTL);
  int code = -1;
  switch (vk) {
    case VK_UP: code = vertical ? SB_LINEUP : -1; break;
    case VK_DOWN: code = vertical ? SB_LINEDOWN : -1; break;
    case VK_LEFT: code = vertical ? -1 : SB_LINELEFT; break;
    case VK_RIGHT: code = vertical ? -1 : SB_LINERIGHT; break;
    case VK_PRIOR: code = SB_PAGEUP; break;
    case VK_NEXT: code = SB_PAGEDOWN; break;
    case VK_HOME: code = SB_TOP; break;
    case VK_END: code = SB_BOTTOM; break;
    default: break;
  }
  if (code < 0) return;
  Notify(hwnd, SB_CTL, static_cast<WORD>(code), 0);
  Notify(hwnd, SB_CTL, SB_ENDSCROLL, 0);
}

// Changes only the fields named in fMask and returns the resulting position, not the old one. With
// 0..99 and page 10, asking for 95 gives 90.
int SetInfo(HWND hwnd, int bar, const SCROLLINFO& info, bool redraw) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  int pos;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    ScrollBarState& s = *StateOf(*w, bar);
    if (info.fMask & SIF_RANGE) {
      s.min = info.nMin;
      // A maximum below the minimum becomes an empty range, so the rest of the code can rely on
      // max >= min.
      s.max = std::max(info.nMin, info.nMax);
    }
    if (info.fMask & SIF_PAGE) s.page = info.nPage;
    if (info.fMask & SIF_POS) s.pos = info.nPos;
    // Clamped once after all fields are in, so a new position is checked against the new range and
    // page and not the old ones.
    Clamp(s);
    pos = s.pos;
  }
  // Runs after the lock is released, because showing a bar changes the frame and sends messages. A
  // change of position alone never shows or hides a bar.
  if (info.fMask & (SIF_RANGE | SIF_PAGE)) ShowAsNeeded(hwnd, bar, (info.fMask & SIF_DISABLENOSCROLL) != 0);
  if (redraw) RedrawBar(hwnd, bar);
  return pos;
}

// Fills only the fields asked for and leaves the others as the caller set them.
bool GetInfo(HWND hwnd, int bar, SCROLLINFO* info) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w || !info) return false;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  const ScrollBarState& s = *StateOf(*w, bar);
  if (info->fMask & SIF_RANGE) {
    info->nMin = s.min;
    info->nMax = s.max;
  }
  if (info->fMask & SIF_PAGE) info->nPage = s.page;
  if (info->fMask & SIF_POS) info->nPos = s.pos;
  if (info->fMask & SIF_TRACKPOS) info->nTrackPos = s.trackPos;
  return true;
}

LRESULT CALLBACK ScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      (void)cs;
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      RECT r;
      GetClientRect(hwnd, &r);
      ScrollBarState s = Snapshot(hwnd, SB_CTL);
      PaintBar(dc, Measure(r, Vertical(hwnd, SB_CTL), s, IsWindowEnabled(hwnd) != FALSE), s, IsWindowEnabled(hwnd) != FALSE);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      // The arrows and the track cover the whole client area, so erasing first would only cause
      // flicker.
      return 1;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_TABSTOP) SetFocus(hwnd);
      // The casts to SHORT keep negative coordinates negative. Track expects a screen point, hence
      // the conversion.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      ClientToScreen(hwnd, &p);
      Track(hwnd, SB_CTL, p);
      return 0;
    }
    case WM_KEYDOWN:
      Key(hwnd, wParam);
      return 0;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus, and Key would not see
      // them.
      return DLGC_WANTARROWS;
    case WM_ENABLE:
      InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    case SBM_SETPOS: {
      SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, static_cast<int>(wParam), 0};
      // The message answers with the previous position, while SetInfo returns the new one, so it
      // has to be read first.
      int old = GetScrollPos(hwnd, SB_CTL);
      SetInfo(hwnd, SB_CTL, si, lParam != 0);
      return old;
    }
    case SBM_GETPOS:
      return Snapshot(hwnd, SB_CTL).pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
      SCROLLINFO si{sizeof si, SIF_RANGE, static_cast<int>(wParam), static_cast<int>(lParam), 0, 0, 0};
      int old = GetScrollPos(hwnd, SB_CTL);
      SetInfo(hwnd, SB_CTL, si, msg == SBM_SETRANGEREDRAW);
      return old;
    }
    case SBM_GETRANGE: {
      ScrollBarState s = Snapshot(hwnd, SB_CTL);
      if (wParam) *reinterpret_cast<LPINT>(wParam) = s.min;
      if (lParam) *reinterpret_cast<LPINT>(lParam) = s.max;
      return 0;
    }
    case SBM_ENABLE_ARROWS: {
      if (std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd)) {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        // Written to hscroll directly, the place where StateOf looks for a control whatever its
        // direction.
        w->hscroll.disabledArrows = static_cast<UINT>(wParam);
      }
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case SBM_SETSCROLLINFO:
      if (!lParam) return 0;
      return SetInfo(hwnd, SB_CTL, *reinterpret_cast<const SCROLLINFO*>(lParam), wParam != 0);
    case SBM_GETSCROLLINFO:
      return GetInfo(hwnd, SB_CTL, reinterpret_cast<SCROLLINFO*>(lParam)) ? TRUE : FALSE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The variable exists for its initializer, which registers the class at program start. The redraw
// styles repaint the whole bar on a resize, since every part depends on the length. With
// CS_DBLCLKS a quick second click arrives as a double click, which the procedure handles like a
// press.
const bool gScrollBarClass =
    RegisterControlClass("ScrollBar", ScrollBarProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

}  // namespace

void TrackWindowScrollBar(HWND hwnd, int bar, POINT screen) { Track(hwnd, bar == 1 ? SB_VERT : SB_HORZ, screen); }

// The device context must have its origin at the window's corner, because BarRect gives window
// coordinates.
void PaintWindowScrollBars(HWND hwnd, HDC windowDc) {
  for (int bar : {SB_HORZ, SB_VERT}) {
    RECT r;
    if (!BarRect(hwnd, bar, &r)) continue;
    ScrollBarState s = Snapshot(hwnd, bar);
    // A bar with both arrows disabled counts as disabled altogether and loses its thumb.
    bool enabled = IsWindowEnabled(hwnd) && s.disabledArrows != ESB_DISABLE_BOTH;
    PaintBar(windowDc, Measure(r, bar == SB_VERT, s, enabled), s, enabled);
  }
}

}  // namespace host::user

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO info, BOOL redraw) {
  if (!IsWindow(hwnd) || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  return host::user::SetInfo(hwnd, bar, *info, redraw != FALSE);
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO info) {
  if (!IsWindow(hwnd) || !info) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return host::user::GetInfo(hwnd, bar, info) ? TRUE : FALSE;
}

// Returns the position from before the call, unlike SetScrollInfo, which returns the new one.
int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw) {
  int old = GetScrollPos(hwnd, bar);
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return old;
}

// A failure also gives 0, which cannot be told from a real position 0 except through the last
// error.
int GetScrollPos(HWND hwnd, int bar) {
  SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, 0, 0};
  return GetScrollInfo(hwnd, bar, &si) ? si.nPos : 0;
}

// The page stays as it is and the position is clamped: without a page, position 80 becomes 50 when
// the range shrinks to 0..50.
BOOL SetScrollRange(HWND hwnd, int bar, int min, int max, BOOL redraw) {
  if (!IsWindow(hwnd)) return FALSE;
  SCROLLINFO si{sizeof si, SIF_RANGE, min, max, 0, 0, 0};
  SetScrollInfo(hwnd, bar, &si, redraw);
  return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, LPINT min, LPINT max) {
  SCROLLINFO si{sizeof si, SIF_RANGE, 0, 0, 0, 0, 0};
  if (!GetScrollInfo(hwnd, bar, &si)) return FALSE;
  // Either pointer may be null when only one end is wanted.
  if (min) *min = si.nMin;
  if (max) *max = si.nMax;
  return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show) {
  if (!IsWindow(hwnd)) return FALSE;
  if (bar == SB_CTL) {
    ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE);
    return TRUE;
  }
  // Any value other than SB_HORZ and SB_VERT stands for both bars here.
  DWORD flags = (bar == SB_HORZ ? WS_HSCROLL : bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL | WS_VSCROLL);
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  bool changed;
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    DWORD before = w->style;
    if (show)
      w->style |= flags;
    else
      w->style &= ~flags;
    changed = before != w->style;
  }
  // The frame is recalculated only after a real change, and outside the lock because SetWindowPos
  // sends messages to the window.
  if (changed) SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, UINT bar, UINT arrows) {
  std::shared_ptr<host::user::WindowRecord> w = host::user::FindWindowRecord(hwnd);
  if (!w) return FALSE;
  // A control handles this itself through the message, which also repaints it. The code below
  // deals with the bars of a window.
  if (bar == SB_CTL) return static_cast<BOOL>(SendMessage(hwnd, SBM_ENABLE_ARROWS, arrows, 0));
  {
    std::lock_guard<std::recursive_mutex> lock(host::user::TableMutex());
    if (bar == SB_HORZ || bar == SB_BOTH) w->hscroll.disabledArrows = arrows;
    if (bar == SB_VERT || bar == SB_BOTH) w->vscroll.disabledArrows = arrows;
  }
  RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
  return TRUE;
}
