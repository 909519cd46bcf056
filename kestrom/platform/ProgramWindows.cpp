/*
 * Runs the program's windows: the frame with its MDI client and status bar, the MDI children, and
 * the dialogs and floating windows owned by the frame. Window messages end up as calls of the
 * slots in a window's WindowRec, made through CallWindowHandler, which sets up port, clip, palette
 * and current song and puts them back afterwards. The set gLive decides which records exist; a
 * record enters it before its window is created and is deleted when the window is destroyed.
 * Start-up order matters: class count table and window classes first, then the frame, whose
 * WM_CREATE makes the client, then program windows.
 */
#include "kestrom/platform/ProgramWindows.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/gdi/Palettes.h"
#include "host/gdi/SystemColors.h"
#include "host/kernel/System.h"
#include "host/kernel/Threads.h"
#include "host/user/Clipboard.h"
#include "host/user/CommCtrl.h"
#include "host/user/Cursors.h"
#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "host/user/Mdi.h"
#include "host/user/Menus.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/DroppedFiles.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/MenuBar.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/SampleEditorLink.h"
#include "kestrom/platform/ProgramResources.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ShellServices.h"

using namespace kestrom::fields;

#ifndef ICON_BIG
#define ICON_BIG 1
#endif
#ifndef ICON_SMALL
#define ICON_SMALL 0
#endif
#ifndef WA_INACTIVE
#define WA_INACTIVE 0
#endif

namespace {

HWND gFrame = nullptr;
HWND gClient = nullptr;
HWND gStatus = nullptr;
DWORD gFrameThread = 0;
WNDPROC gClientProc = nullptr;

// gFront is the active window that is not floating, gFrontFloating the active floating one, and
// gCurrent the window whose handler is running. WindowDestroyed clears whichever of them points to
// a record before deleting it.
WindowRec* gFront = nullptr;
WindowRec* gFrontFloating = nullptr;
WindowRec* gCurrent = nullptr;
int16_t gColorDepth = 32;
int gCallDepth = 0;
// One flag for each nesting level of CallWindowHandler, set by KeepCurrentSong. Levels start at 1,
// so element 0 stays unused.
std::vector<bool> gKeepSong(64, false);
// Owns the records. Membership is tested by address alone, so a pointer kept from earlier can be
// checked here before it is followed.
std::set<WindowRec*> gLive;
std::vector<ClassCountEntry> gClassCounts;

bool gActive = true;
bool gIdleAllowed = false;
bool gSizing = false;
bool gRightButtonUp = false;
int16_t gClickCount = 0;
int gClicks = 0;
int gWheelLines = 3;
// The part of Control+wheel movement that has not yet made a full step of 120; HandleWheel carries
// it over to the next message.
int gWheelSum = 0;
UINT gWheelMessage = 0;
UINT gLastHelpId = 0xFFFFFFFFu;
// Set only while PaintProgramWindow runs a draw slot; CallWindowHandler then narrows the clip of
// that window to gPaintRect.
HWND gPaintWindow = nullptr;
RECT gPaintRect{0, 0, 0, 0};

// Every window procedure counts itself in while it runs.
struct Nesting {
  // Counting in the constructor and out in the destructor covers the many early returns of the
  // window procedures. A copy would count out twice, hence the deleted copy operations.
  Nesting() { ++TheApp().messageNesting; }
  ~Nesting() { --TheApp().messageNesting; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;
};

// The order of the tests matters: the extra bytes may hold a pointer to a deleted record, so gLive
// is asked before rec->window is read.
WindowRec* RecordOf(HWND hwnd) {
  auto* rec = reinterpret_cast<WindowRec*>(GetWindowLongPtr(hwnd, 0));
  return rec && gLive.count(rec) && rec->window == hwnd ? rec : nullptr;
}

// Only windows with these two procedures keep a record pointer in their extra bytes; in a foreign
// window, offset 0 means something else or does not exist.
bool IsProgramProc(HWND hwnd) {
  WNDPROC proc = reinterpret_cast<WNDPROC>(GetWindowLongPtr(hwnd, GWLP_WNDPROC));
  return proc == MdiChildWndProc || proc == PlainWndProc;
}

// Program windows in z-order: the thread's top-level windows, the MDI
// children standing in for the frame.
std::vector<WindowRec*> WindowsInOrder() {
  std::vector<HWND> tops;
  // Before the frame exists its thread is 0, and the calling thread's windows are listed instead.
  EnumThreadWindows(gFrameThread ? gFrameThread : GetCurrentThreadId(),
                    [](HWND h, LPARAM l) -> BOOL {
                      reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
                      return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&tops));
  std::vector<WindowRec*> out;
  for (HWND top : tops) {
    // The frame has no record of its own. Its place in the order is taken by the client's
    // children, which GetWindow walks from the topmost down.
    if (top == gFrame && gClient) {
      for (HWND c = GetWindow(gClient, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (WindowRec* r = WindowRecFromHwnd(c)) out.push_back(r);
    } else if (WindowRec* r = WindowRecFromHwnd(top)) {
      out.push_back(r);
    }
  }
  // Records of windows the enumeration did not reach (other threads) follow.
  for (WindowRec* r : gLive)
    if (std::find(out.begin(), out.end(), r) == out.end()) out.push_back(r);
  return out;
}

RECT WorkArea() {
  // These values remain only if the system query fails.
  RECT r{0, 0, 1024, 768};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &r, 0);
  return r;
}

void FitRectOnScreen(RECT* r) {
  RECT work = WorkArea();
  const LONG w = r->right - r->left, h = r->bottom - r->top;
  // Right and bottom are corrected before left and top, so a window too large for the screen keeps
  // its title bar reachable. With a work area of 0 to 1024, a window from 100 to 1300 first moves
  // to -176 to 1024 and then to 0 to 1200.
  if (r->right > work.right) OffsetRect(r, work.right - r->right, 0);
  if (r->bottom > work.bottom) OffsetRect(r, 0, work.bottom - r->bottom);
  if (r->left < work.left) OffsetRect(r, work.left - r->left, 0);
  if (r->top < work.top) OffsetRect(r, 0, work.top - r->top);
  r->right = r->left + w;
  r->bottom = r->top + h;
}

// A window that floats above the frame stays off the frame's menu bar and
// the bars above its client area, so that a click there still reaches
// them: one that would cover them is moved down to a little below the
// client area's top (a window manager's frame may be taller than ours).
constexpr LONG kBelowFrameBars = 8;
void KeepOffFrameBars(RECT* r) {
  if (!gFrame || !IsWindowVisible(gFrame)) return;
  RECT frame{}, client{};
  GetWindowRect(gFrame, &frame);
  if (gClient) {
    GetWindowRect(gClient, &client);
  } else {
    GetClientRect(gFrame, &client);
    // The other rectangles are in screen coordinates, so the client rectangle is mapped to the
    // screen before they are compared.
    MapWindowPoints(gFrame, nullptr, reinterpret_cast<POINT*>(&client), 2);
  }
  // A window beside the frame or wholly above it stays where it is. With the frame's top at 0 and
  // the client's at 60, a window with top 20 and bottom 220 moves down to top 68.
  const bool across = r->right > frame.left && r->left < frame.right;
  if (across && r->top < client.top && r->bottom > frame.top) OffsetRect(r, 0, client.top + kBelowFrameBars - r->top);
}

// An MDI child fits its frame's client area: a window larger than the area
// is shortened to it, one that reaches past its right or bottom edge moves
// back inside.
void FitRectInClient(RECT* r) {
  if (!gClient) return;
  RECT area{};
  GetClientRect(gClient, &area);
  // A client that has not been laid out yet has no size; fitting to it would shrink the window to
  // nothing.
  if (area.right <= 0 || area.bottom <= 0) return;
  if (r->right - r->left > area.right) r->right = r->left + area.right;
  if (r->bottom - r->top > area.bottom) r->bottom = r->top + area.bottom;
  // Only the right and bottom edges are handled here; CreateProgramWindow afterwards shifts a
  // negative left or top to 0.
  if (r->right > area.right) OffsetRect(r, area.right - r->right, 0);
  if (r->bottom > area.bottom) OffsetRect(r, 0, area.bottom - r->bottom);
}

void WindowStyleFor(uint32_t flags, DWORD* style, DWORD* exStyle) {
  if ((flags & kWinFrameMask) == kWinThinFrame)
    *style = WS_VISIBLE | WS_CLIPCHILDREN | WS_BORDER;
  else
    *style = WS_VISIBLE | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU;
  *exStyle = 0;
  // Nothing is added for dialogs here; CreateProgramWindow gives them WS_POPUP.
  if (flags & kWinDialogClass) {
  } else if (flags & kWinFloating) {
    *style |= WS_POPUP;
    *exStyle = WS_EX_TOOLWINDOW;
  } else {
    *style |= WS_CLIPSIBLINGS;
    // While the active child is maximized a new one opens maximized too, so the MDI area does not
    // fall back to normal-sized windows.
    if (WindowRec* active = ActiveChildWindow(); active && IsZoomed(active->window)) *style |= WS_MAXIMIZE;
  }
  if (!(flags & kWinNoSizing)) *style |= WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
}

// MDI child is the default kind: a record is one unless it is flagged as dialog or floating.
bool IsMdiChildRecord(const WindowRec* w) { return !(w->flags & (kWinDialogClass | kWinFloating)); }

// The frame a limited direction may grow to.
void FrameExtra(const WindowRec* w, int* dx, int* dy) {
  // Adjusting an empty rectangle leaves just the frame's thickness: a result of -8, -31, 8, 8
  // gives dx 16 and dy 39. The limits in the record are client sizes, so this must be added before
  // comparing them with window sizes.
  RECT r{0, 0, 0, 0};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongPtr(w->window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtr(w->window, GWL_EXSTYLE)));
  *dx = r.right - r.left;
  *dy = r.bottom - r.top;
}

void LimitWindowSize(WindowRec* w, WINDOWPOS* pos) {
  // Called on WM_WINDOWPOSCHANGING, so editing pos changes the size before it takes effect. A
  // maximized window may exceed its limits.
  if (!w || IsZoomed(w->window) || (pos->flags & SWP_NOSIZE)) return;
  int dx, dy;
  FrameExtra(w, &dx, &dy);
  if ((w->flags & kWinWidthLimited) && pos->cx > w->maxWidth + dx) pos->cx = w->maxWidth + dx;
  if ((w->flags & kWinHeightLimited) && pos->cy > w->maxHeight + dy) pos->cy = w->maxHeight + dy;
  // Keeps the numbers inside the signed 16-bit range in which messages such as WM_MOVE carry
  // coordinates.
  pos->x = std::clamp(pos->x, -30000, 30000);
  pos->y = std::clamp(pos->y, -30000, 30000);
  pos->cx = std::clamp(pos->cx, -30000, 30000);
  pos->cy = std::clamp(pos->cy, -30000, 30000);
}

bool BindRecord(HWND hwnd, const CREATESTRUCT* cs) {
  if (!cs) return false;
  WindowRec* rec;
  // An MDI child gets its record through the lParam of the MDICREATESTRUCT, another window
  // directly as creation parameter. A false result makes WM_CREATE answer -1, which cancels the
  // window.
  if (cs->dwExStyle & WS_EX_MDICHILD)
    rec = cs->lpCreateParams ? reinterpret_cast<WindowRec*>(static_cast<MDICREATESTRUCT*>(cs->lpCreateParams)->lParam)
                             : nullptr;
  else
    rec = static_cast<WindowRec*>(cs->lpCreateParams);
  if (!rec || !gLive.count(rec)) return false;
  SetWindowLongPtr(hwnd, 0, reinterpret_cast<LONG_PTR>(rec));
  rec->window = hwnd;
  rec->colorDepth = static_cast<int16_t>(Screen().colorDepth);
  // An MDI client made without MDIS_ALLCHILDSTYLES gives its children a sizing border and maximize
  // box whatever style was asked for, so they are taken away again here.
  if ((cs->dwExStyle & WS_EX_MDICHILD) && (rec->flags & kWinNoSizing)) {
    LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    SetWindowLongPtr(hwnd, GWL_STYLE, style & ~static_cast<LONG_PTR>(WS_THICKFRAME | WS_MAXIMIZEBOX));
  }
  // Bits outside 0x13F do not count when classes are compared, here and in the class count table:
  // 0x45 is treated as 0x05.
  const int cls = rec->classNumber & 0x13F;
  if (cls == kAudioWindowClass || cls == kArrangeWindowClass) AcceptDrops(hwnd);
  return true;
}

void WindowDestroyed(HWND hwnd) {
  WindowRec* w = RecordOf(hwnd);
  if (!w) return;
  // The closed slot has to run while the record is still in gLive, because CallWindowHandler
  // ignores records that are not.
  CallWindowHandler(w, kSlotClosed, 0, 0, 0);
  if (Port().window == hwnd) SetPortDC(nullptr, nullptr);
  if (ClassCountEntry* c = ClassCount(w->classNumber & 0x13F); c && c->singleWindow && c->openCount) --c->openCount;
  if (gFront == w) gFront = nullptr;
  if (gFrontFloating == w) gFrontFloating = nullptr;
  if (gCurrent == w) gCurrent = nullptr;
  // Link and membership go before the record does, so messages that still arrive for this handle
  // find no record instead of a deleted one.
  SetWindowLongPtr(hwnd, 0, 0);
  gLive.erase(w);
  delete w;
}

void CloseQuery(HWND hwnd) {
  WindowRec* w = RecordOf(hwnd);
  if (!w) return;
  // A close query slot answering 0 keeps the window open; a window without that slot closes
  // without asking. Should the slot itself destroy the window, the next handler call does nothing,
  // since the record has left gLive.
  if (w->slots[kSlotCloseQuery] && CallWindowHandler(w, kSlotCloseQuery, 0, 0, 0) == 0) return;
  CallWindowHandler(w, kSlotDeactivate, 0, 0, 0);
  // An MDI child must be destroyed through its client, which then picks the next active child and
  // updates its window list.
  if (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_MDICHILD)
    SendMessage(gClient, WM_MDIDESTROY, reinterpret_cast<WPARAM>(hwnd), 0);
  else
    DestroyWindow(hwnd);
}

void PaintProgramWindow(HWND hwnd) {
  WindowRec* w = RecordOf(hwnd);
  PAINTSTRUCT ps;
  // BeginPaint runs even without a record: it validates the update region, and without that
  // WM_PAINT would keep coming.
  HDC dc = BeginPaint(hwnd, &ps);
  if (!w) {
    EndPaint(hwnd, &ps);
    return;
  }
  // A paint can interrupt other drawing, for instance through UpdateWindow, so the port of the
  // interrupted code is put back at the end.
  const HDC previousDC = Port().dc;
  const HWND previousWindow = Port().window;
  // With the port already on this window, CallWindowHandler takes no DC of its own and the draw
  // slot draws into the one from BeginPaint.
  SetPortDC(dc, hwnd);
  gPaintWindow = hwnd;
  gPaintRect = ps.rcPaint;
  if (Screen().monitorCount > 1) GetClientRect(hwnd, &gPaintRect);
  gColorDepth = w->colorDepth;
  HPALETTE old = gColorDepth <= 8 ? SelectProgramPalette(dc) : nullptr;
  CallWindowHandler(w, kSlotDraw, 0, 0, 0);
  w->painted = 1;
  if (old) SelectPalette(dc, old, FALSE);
  gPaintWindow = nullptr;
  EndPaint(hwnd, &ps);
  SetPortDC(previousDC, previousWindow);
}

void FrameMouseActivate(LRESULT* result, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool frame) {
  // A click elsewhere ends a field edit that is still open.
  FinishFieldEdit();
  // While a modal program window is active, the click is swallowed and activates nothing.
  HWND active = GetActiveWindow();
  WindowRec* a = active ? WindowRecFromHwnd(active) : nullptr;
  if (a && (a->flags & kWinModal)) {
    *result = MA_NOACTIVATEANDEAT;
    return;
  }
  *result = frame ? DefFrameProc(hwnd, gClient, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// Mouse buttons of program windows.
LRESULT MouseButton(WindowRec* w, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  const bool down = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN ||
                    msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
  if (down) {
    gRightButtonUp = false;
    const bool dbl = msg == WM_LBUTTONDBLCLK || msg == WM_RBUTTONDBLCLK || msg == WM_MBUTTONDBLCLK;
    // A double click that arrives while the program is inactive leaves the click kind as it was.
    if (!(dbl && !gActive)) Mouse().clickKind = dbl ? 2 : 1;
    UpdateMouseState(hwnd, msg, wParam, lParam);
    ++gClicks;
    if (!gActive || !w) return 0;
    // Pending painting is finished first, so the mouse handler works on a window whose picture is
    // up to date.
    UpdateWindow(hwnd);
    gClickCount = static_cast<int16_t>(Mouse().clickKind);
    // The coordinates are signed: 0xFFFB is -5, a point left of or above the client area.
    CallWindowHandler(w, kSlotMouseDown, static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)),
                      Mouse().clickKind);
    gClickCount = 0;
    return 0;
  }
  gRightButtonUp = msg == WM_RBUTTONUP;
  if (msg == WM_LBUTTONUP || msg == WM_MBUTTONUP) FinishFieldEdit();
  UpdateMouseState(hwnd, msg, wParam, lParam);
  return 0;
}

// A key of a program window: the window's key slot, then the key hook of
// the application; true when one of them took it.
bool WindowKey(WindowRec* w, WPARAM wParam, LPARAM lParam) {
  // Both takers report with 0: the key slot by its result, the hook by clearing passOn. The hook
  // is asked only if the window left the key.
  if (!TranslateKey(wParam, HIWORD(lParam))) return false;
  const KeyEvent key = CurrentKeyEvent();
  if (w && w->slots[kSlotKey] && CallWindowHandler(w, kSlotKey, key.code, key.character, key.virtualKey) == 0)
    return true;
  int32_t passOn = 1;
  if (TheApp().keyHook) TheApp().keyHook(static_cast<int16_t>(key.code), &passOn);
  return passOn == 0;
}

// The procedure both kinds of program window share; `handled` false sends
// the message on to the default procedure.
LRESULT ProgramWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, bool child, bool* handled) {
  *handled = true;
  // Null until WM_CREATE has bound the record. Some messages, WM_GETMINMAXINFO among them, arrive
  // earlier, so the cases below have to cope with a null w.
  WindowRec* w = RecordOf(hwnd);
  switch (msg) {
    case WM_CREATE: return BindRecord(hwnd, reinterpret_cast<CREATESTRUCT*>(lParam)) ? 0 : -1;
    case WM_PAINT: PaintProgramWindow(hwnd); return 0;
    // Claims that the background is erased, so nothing is filled before painting and the draw slot
    // has to cover the area itself.
    case WM_ERASEBKGND: return 1;
    case WM_GETMINMAXINFO:
      if (child && w && !IsZoomed(hwnd)) {
        auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
        int dx, dy;
        FrameExtra(w, &dx, &dy);
        if (w->flags & kWinWidthLimited) info->ptMaxTrackSize.x = w->maxWidth + dx;
        if (w->flags & kWinHeightLimited) info->ptMaxTrackSize.y = w->maxHeight + dy;
      }
      *handled = false;
      return 0;
    case WM_WINDOWPOSCHANGING:
      LimitWindowSize(w, reinterpret_cast<WINDOWPOS*>(lParam));
      *handled = false;
      return 0;
    case WM_WINDOWPOSCHANGED:
      // The resize slot learns the source of the call from its first argument: 0 at creation, 1
      // from SizeProgramWindow, 2 from here.
      if (w && !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE)) CallWindowHandler(w, kSlotResize, 2, 0, 0);
      *handled = false;
      return 0;
    case WM_NCHITTEST: {
      // In a sizable window the corner where the scroll bars meet works as a size grip. With a
      // client area of 400 by 300 and bars of 16, the points 384 to 399 across and 284 to 299 down
      // count as the bottom right border.
      LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
      if ((style & WS_THICKFRAME) && !IsIconic(hwnd) && !IsZoomed(hwnd)) {
        POINT p{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        ScreenToClient(hwnd, &p);
        RECT r;
        GetClientRect(hwnd, &r);
        if (p.x >= r.right - Screen().vScrollWidth && p.x < r.right && p.y >= r.bottom - Screen().hScrollHeight &&
            p.y < r.bottom)
          return HTBOTTOMRIGHT;
      }
      *handled = false;
      return 0;
    }
    case WM_KEYDOWN: WindowKey(w, wParam, lParam); return 0;
    case WM_SYSKEYDOWN:
      // The window hears the key; the system keys (menus, Alt+F4) still
      // work as they do everywhere.
      WindowKey(w, wParam, lParam);
      *handled = false;
      return 0;
    case WM_SYSCOMMAND:
      // The window's own menus in its system menu.
      if ((wParam & 0xFFF0) < 0xF000 && RunSystemMenuCommand(hwnd, static_cast<UINT>(LOWORD(wParam)))) return 0;
      if (!child && (wParam & 0xFFF0) < 0xF000) MenuCommand(w, static_cast<int>(LOWORD(wParam)));
      *handled = false;
      return 0;
    case WM_INITMENUPOPUP:
      if (!child) UpdateWindowMenus(w, -1);
      *handled = false;
      return 0;
    case WM_MOUSEMOVE:
      UpdateMouseState(hwnd, msg, wParam, lParam);
      *handled = false;
      return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_MBUTTONUP:
    case WM_RBUTTONUP: return MouseButton(w, hwnd, msg, wParam, lParam);
    case WM_MOUSEWHEEL:
      return HandleWheel(w, static_cast<int16_t>(HIWORD(wParam)), LOWORD(wParam));
    case WM_MDIACTIVATE:
      // Both the child losing and the child gaining activation get this message; lParam names the
      // one gaining it. While another top-level window is active nothing happens here, and the
      // frame's WM_ACTIVATE activates the child later.
      if (child && w && GetActiveWindow() == gFrame)
        ActivateProgramWindow(w, reinterpret_cast<HWND>(lParam) == hwnd ? 1 : 0);
      *handled = false;
      return 0;
    case WM_ACTIVATE:
      if (!child && w) ActivateProgramWindow(w, LOWORD(wParam) != WA_INACTIVE ? 1 : 0);
      *handled = false;
      return 0;
    case WM_MOUSEACTIVATE:
      if (!child) {
        LRESULT r;
        FrameMouseActivate(&r, hwnd, msg, wParam, lParam, false);
        return r;
      }
      *handled = false;
      return 0;
    case WM_ENTERSIZEMOVE: gSizing = true; *handled = false; return 0;
    case WM_EXITSIZEMOVE: gSizing = false; *handled = false; return 0;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: return 0;
    case WM_USER:
      // Runs the function passed in lParam inside the window's drawing setup, with wParam as its
      // first argument.
      if (w && lParam) return CallWindowFunction(w, reinterpret_cast<WindowFunction>(lParam), static_cast<intptr_t>(wParam), 0);
      return 0;
    case WM_CLOSE: CloseQuery(hwnd); return 0;
    case WM_DROPFILES:
      DropFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    case WM_DESTROY:
      RefuseDrops(hwnd);
      WindowDestroyed(hwnd);
      *handled = false;
      return 0;
    default:
      // This message carries the distance in the whole of wParam and no key state, so the keys
      // come from the last mouse state.
      if (gWheelMessage && msg == gWheelMessage) return HandleWheel(w, static_cast<int>(static_cast<intptr_t>(wParam)), Mouse().keyFlags);
      *handled = false;
      return 0;
  }
}

void CreateFrameChildren(HWND frame) {
  HINSTANCE inst = TheApp().instance;
  gStatus = CreateWindowEx(0, STATUSCLASSNAME, "", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0, frame,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kStatusBarId)), inst, nullptr);
  if (!gStatus) {
    MessageBox(frame, "Status Bar not created!", kFrameTitle, MB_OK);
  } else {
    // Provisional part widths; LayOutFrame sets the real ones from the frame's width.
    int parts[2] = {200, 400};
    SendMessage(gStatus, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
  }
  CLIENTCREATESTRUCT ccs{MenuBar().windowMenu, static_cast<UINT>(kFirstMdiChildId)};
  gClient = CreateWindowEx(WS_EX_CLIENTEDGE, "MDICLIENT", nullptr, WS_CHILD | WS_CLIPCHILDREN | WS_VISIBLE, 0, 0, 0,
                           0, frame, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kMdiClientId)), inst, &ccs);
  // The client is subclassed to see its keys and menu refreshes. gClientProc keeps the former
  // procedure, to which MdiClientProc passes the rest.
  if (gClient)
    gClientProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtr(gClient, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MdiClientProc)));
  AcceptDrops(frame);
}

void LayOutFrame(HWND frame) {
  RECT r;
  GetClientRect(frame, &r);
  int statusHeight = 0;
  if (gStatus) {
    // The status bar places itself at the bottom of its parent on WM_SIZE, so its height can be
    // read only afterwards. In a frame 800 wide its parts end at 740 and 780.
    SendMessage(gStatus, WM_SIZE, 0, 0);
    int parts[2] = {r.right - 60, r.right - 20};
    SendMessage(gStatus, SB_SETPARTS, 2, reinterpret_cast<LPARAM>(parts));
    RECT s;
    GetWindowRect(gStatus, &s);
    statusHeight = s.bottom - s.top;
  }
  if (gClient) MoveWindow(gClient, 0, 0, r.right, std::max<LONG>(0, r.bottom - statusHeight), TRUE);
}

void AppActivate(bool active) {
  static CursorId remembered = kArrowCursor;
  gActive = active;
  // The hook's argument is inverted: 0 when the program becomes active, 1 when it goes to the
  // background.
  if (ProgramRunning() && TheApp().activationHook) TheApp().activationHook(active ? 0 : 1);
  if (!active) {
    // The cursor in use is remembered on leaving and restored on return; in between the program
    // shows its initial cursor.
    remembered = CurrentCursorId();
    InitCursor();
  } else {
    SetCursorId(remembered);
  }
}

// The key hook of the application with a translated key; false when the key
// does not translate or the hook left it.
bool RunKeyHook(WPARAM wParam, LPARAM lParam) {
  if (!TranslateKey(wParam, HIWORD(lParam))) return false;
  int32_t passOn = 1;
  if (TheApp().keyHook) TheApp().keyHook(static_cast<int16_t>(CurrentKeyEvent().code), &passOn);
  return passOn == 0;
}

}  // namespace

// ---- Classes and the frame ------------------------------------------------------

void AllocClassCountTable() {
  // Sized from the application's class count, so that has to be set before. Another call resets
  // the counts and invalidates pointers obtained from ClassCount.
  gClassCounts.assign(static_cast<size_t>(std::max(TheApp().windowClassCount, 0)), ClassCountEntry{});
}

ClassCountEntry* ClassCount(int classNumber) {
  // Null for a class outside the table; callers then neither limit nor count its windows.
  if (classNumber < 0 || static_cast<size_t>(classNumber) >= gClassCounts.size()) return nullptr;
  return &gClassCounts[static_cast<size_t>(classNumber)];
}

void RegisterWindowClasses() {
  OSVERSIONINFO version{};
  version.dwOSVersionInfoSize = sizeof version;
  GetVersionEx(&version);
  // Has to come before LoadIcon, which finds icon 128 only once it is registered.
  kestrom::RegisterProgramResources();
  HINSTANCE inst = TheApp().instance;
  HICON big = LoadIcon(inst, MAKEINTRESOURCE(128));
  HBRUSH background = GetSysColorBrush(COLOR_APPWORKSPACE);
  WNDCLASSEX frame{};
  frame.cbSize = sizeof frame;
  frame.lpfnWndProc = FrameWndProc;
  frame.hInstance = inst;
  frame.hIcon = big;
  frame.hIconSm = big;
  frame.hCursor = LoadCursor(nullptr, IDC_ARROW);
  frame.hbrBackground = background;
  frame.lpszClassName = "MdiFrame";
  RegisterClassEx(&frame);
  WNDCLASSEX child = frame;
  // Without CS_DBLCLKS Windows sends no double-click messages, and MouseButton would see only
  // single clicks. The plain class inherits this and the extra bytes, because it is copied from
  // this one.
  child.style = CS_DBLCLKS;
  child.lpfnWndProc = MdiChildWndProc;
  child.cbWndExtra = sizeof(WindowRec*);  // the WindowRec
  // With a class cursor the system would set that cursor again as the mouse moves, against the one
  // the program chose.
  child.hCursor = nullptr;
  child.lpszClassName = "MdiChild";
  RegisterClassEx(&child);
  WNDCLASSEX plain = child;
  plain.lpfnWndProc = PlainWndProc;
  plain.hCursor = LoadCursor(nullptr, IDC_ARROW);
  plain.hIcon = nullptr;
  plain.hIconSm = nullptr;
  plain.lpszClassName = "Dialog";
  RegisterClassEx(&plain);
  InitCommonControls();
}

HWND CreateFrameWindow() {
  // The bar is built before the window, because CreateFrameChildren reads the window menu from it
  // during WM_CREATE.
  HMENU bar = BuildMenuBar();
  RebuildRecentMenu();
  gFrame = CreateWindowEx(0, "MdiFrame", kFrameTitle, WS_OVERLAPPEDWINDOW, CW_USEDEFAULT, CW_USEDEFAULT,
                          CW_USEDEFAULT, CW_USEDEFAULT, nullptr, bar, TheApp().instance, nullptr);
  TheApp().frame = gFrame;
  gFrameThread = GetCurrentThreadId();
  // Lowers the thread that handles the frame's messages, so the process's other threads get the
  // processor first.
  SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_LOWEST);
  return gFrame;
}

HWND FrameWindow() { return gFrame; }
HWND MdiClientWindow() { return gClient; }
HWND StatusBarWindow() { return gStatus; }
DWORD FrameThread() { return gFrameThread; }

LRESULT CALLBACK FrameWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Nesting nesting;
  switch (msg) {
    case WM_CREATE:
      // Set here already, since CreateWindowEx has not returned yet while the children are being
      // made.
      gFrame = hwnd;
      CreateFrameChildren(hwnd);
      InitDdeServer();
      return 0;
    case WM_SIZE:
      LayOutFrame(hwnd);
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wParam) != WA_INACTIVE) ActivateProgramWindow(ActiveChildWindow(), 1);
      break;
    case WM_CLOSE:
      // Returning without the default procedure keeps the frame open; whether it goes is up to
      // QuitApplication.
      QuitApplication(0);
      return 0;
    case WM_QUERYENDSESSION:
      QuitApplication(0);
      return 1;
    case WM_DESTROY:
      RefuseDrops(hwnd);
      BroadcastSequencerClose();
      EndDdeServer();
      KillTimer(hwnd, kUiTimerId);
      gFront = nullptr;
      gFrame = nullptr;
      TheApp().frame = nullptr;
      PostQuitMessage(0);
      return 0;
    case WM_WININICHANGE:
      RefreshScreenInfo();
      InitMouseWheel();
      break;
    case WM_DISPLAYCHANGE:
      RefreshScreenInfo();
      break;
    case WM_ACTIVATEAPP:
      AppActivate(wParam != 0);
      break;
    case WM_MOUSEACTIVATE: {
      LRESULT r;
      FrameMouseActivate(&r, hwnd, msg, wParam, lParam, true);
      return r;
    }
    case WM_COMMAND:
      // Goes on to DefFrameProc afterwards, which needs WM_COMMAND to switch windows from the MDI
      // window list.
      MenuCommand(gFront, static_cast<int>(LOWORD(wParam)));
      break;
    case WM_INITMENUPOPUP: {
      HMENU popup = reinterpret_cast<HMENU>(wParam);
      HMENU bar = GetMenu(hwnd);
      bool ofBar = false;
      // Only a popup at or behind firstDocumentMenu counts as one of the bar's own; the front
      // window then refreshes its state by position. Others just get their items updated.
      for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
        if (GetSubMenu(bar, i) == popup && i >= MenuBar().firstDocumentMenu) {
          UpdateWindowMenus(gFront, i);
          ofBar = true;
        }
      // A submenu, or a popup of an object list, shows its items' states too.
      if (!ofBar) UpdateMenuItems(popup);
      break;
    }
    case WM_MENUSELECT:
      ShowMenuHelp(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam));
      break;
    case WM_QUERYNEWPALETTE:
    case WM_PALETTECHANGED: {
      LRESULT first = 0;
      bool any = false;
      // The children are all told, but the answer is that of the topmost one; without children it
      // is 0.
      for (HWND c = gClient ? GetWindow(gClient, GW_CHILD) : nullptr; c; c = GetWindow(c, GW_HWNDNEXT)) {
        LRESULT r = SendMessage(c, msg, wParam, lParam);
        if (!any) first = r;
        any = true;
      }
      return any ? first : 0;
    }
    case WM_DROPFILES:
      DropFiles(hwnd, reinterpret_cast<HDROP>(wParam));
      return 0;
    default: {
      LRESULT answer;
      if (LinkMessage(hwnd, msg, wParam, lParam, &answer)) return answer;
      if (gWheelMessage && msg == gWheelMessage) {
        // The frame has no wheel handling of its own and hands the message to the active child.
        WindowRec* a = ActiveChildWindow();
        return a ? SendMessage(a->window, msg, wParam, lParam) : 1;
      }
      break;
    }
  }
  return DefFrameProc(hwnd, gClient, msg, wParam, lParam);
}

LRESULT CALLBACK MdiChildWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Nesting nesting;
  bool handled;
  LRESULT r = ProgramWindowMessage(hwnd, msg, wParam, lParam, true, &handled);
  return handled ? r : DefMDIChildProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK PlainWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Nesting nesting;
  bool handled;
  LRESULT r = ProgramWindowMessage(hwnd, msg, wParam, lParam, false, &handled);
  return handled ? r : DefWindowProc(hwnd, msg, wParam, lParam);
}

LRESULT CALLBACK MdiClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Nesting nesting;
  switch (msg) {
    case WM_KEYDOWN:
      // A plain key stops here whether or not the hook took it. A system key that the hook leaves
      // goes on, so Alt still opens the menus.
      RunKeyHook(wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (RunKeyHook(wParam, lParam)) return 0;
      break;
    case WM_MDIREFRESHMENU:
      // The song items leave the menu before the client rebuilds its own part of it.
      RemoveSongMenuItems();
      break;
    default: break;
  }
  return gClientProc ? CallWindowProc(gClientProc, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

// ---- Program windows ---------------------------------------------------------------

WindowRec* CreateProgramWindow(uint32_t flags, RECT* rect, const char* title, int classNumber, int maxWidth,
                               int maxHeight) {
  auto* rec = new (std::nothrow) WindowRec;
  if (!rec) return nullptr;
  rec->flags = flags;
  if (!(flags & kWinNoDocument)) rec->document = CurrentDocument();
  rec->maxWidth = maxWidth;
  rec->maxHeight = maxHeight;
  rec->classNumber = static_cast<int16_t>(classNumber);
  // A limit of 0 or less does not limit.
  const LONG width = rect->right - rect->left, height = rect->bottom - rect->top;
  // The caller's rectangle is changed in place and shows the limited size afterwards: a width of
  // 900 with a limit of 640 ends at left + 640.
  rect->right = rect->left + (maxWidth > 0 ? std::min<LONG>(width, maxWidth) : width);
  rect->bottom = rect->top + (maxHeight > 0 ? std::min<LONG>(height, maxHeight) : height);
  ClassCountEntry* cc = ClassCount(classNumber & 0x13F);
  if (cc && cc->singleWindow && cc->openCount > 0) {
    AlertBox(1, "[3][Only one window|of this class!][OK]");
    delete rec;
    return nullptr;
  }
  DWORD style, exStyle;
  WindowStyleFor(flags, &style, &exStyle);
  RECT r = *rect;
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  const bool popup = !IsMdiChildRecord(rec);
  if (popup) {
    FitRectOnScreen(&r);
    KeepOffFrameBars(&r);
    style |= WS_POPUP;
  } else {
    FitRectInClient(&r);
    if (r.left < 0) OffsetRect(&r, -r.left, 0);
    if (r.top < 0) OffsetRect(&r, 0, -r.top);
  }
  // BindRecord accepts only records in gLive, so the record must be in before the window is
  // created.
  gLive.insert(rec);
  HINSTANCE inst = TheApp().instance;
  HWND hwnd = nullptr;
  const char* text = ResolveText(title);
  if (popup) {
    hwnd = CreateWindowEx(exStyle, "Dialog", text ? text : "", style, r.left, r.top, r.right - r.left,
                          r.bottom - r.top, gFrame, nullptr, inst, rec);
  } else if (gClient) {
    // The frame is made active first, because a child's WM_MDIACTIVATE is ignored while another
    // window is active.
    if (gFrame && GetActiveWindow() != gFrame) SetActiveWindow(gFrame);
    MDICREATESTRUCT mcs{"MdiChild", text ? text : "", inst, r.left, r.top, r.right - r.left, r.bottom - r.top,
                        style, reinterpret_cast<LPARAM>(rec)};
    hwnd = reinterpret_cast<HWND>(SendMessage(gClient, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  // If the window was destroyed during creation, WindowDestroyed has already deleted the record.
  // The result of erase tells whether it is still here to delete, so it is not freed twice.
  if (!hwnd || !gLive.count(rec)) {
    if (gLive.erase(rec)) delete rec;
    return nullptr;
  }
  if (!(flags & kWinFloating)) {
    // A class may have its own icon at 1000 plus its number; otherwise icon 129 is used.
    HICON icon = LoadIcon(inst, MAKEINTRESOURCE(1000 + classNumber));
    if (!icon) icon = LoadIcon(inst, MAKEINTRESOURCE(129));
    if (icon) SendMessage(hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
  }
  if (cc && cc->openCount < 255) ++cc->openCount;
  HDC dc = GetDC(hwnd);
  const HDC previousDC = Port().dc;
  const HWND previousWindow = Port().window;
  SetPortDC(dc, hwnd);
  rec->colorDepth = static_cast<int16_t>(Screen().colorDepth);
  // The first resize call, with code 0, lets the window lay itself out at its initial size.
  CallWindowHandler(rec, kSlotResize, 0, 0, 0);
  SetPortDC(previousDC, previousWindow);
  ReleaseDC(hwnd, dc);
  gIdleAllowed = true;
  return rec;
}

int CloseProgramWindow(WindowRec* window) {
  if (!window || !gLive.count(window)) return 0;
  // The handle is copied because a successful close deletes the record. Whether the window still
  // exists then tells if its close query refused.
  HWND hwnd = window->window;
  SendMessage(hwnd, WM_CLOSE, 0, 0);
  return IsWindow(hwnd) ? 0 : 1;
}

void CloseDocumentWindows(Handle document) {
  std::set<WindowRec*> refused;
  for (;;) {
    WindowRec* target = nullptr;
    // The list is read anew after each close, since closing one window may take others with it.
    // Windows that refuse are remembered, or the loop would try them for ever.
    for (WindowRec* w : WindowsInOrder())
      if (!refused.count(w) && w->document == document && (document || !(w->flags & kWinNoDocument))) {
        target = w;
        break;
      }
    if (!target) return;
    if (!CloseProgramWindow(target)) refused.insert(target);
  }
}

void SelectProgramWindow(WindowRec* window) {
  if (!window || !gLive.count(window)) return;
  if (IsMdiChildRecord(window)) {
    if (gFrame) SetActiveWindow(gFrame);
    SendMessage(gClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(window->window), 0);
  }
  BringWindowToTop(window->window);
}

int ActivateProgramWindow(WindowRec* window, int activate) {
  if (!window || !gLive.count(window)) return 0;
  if (!activate) {
    CallWindowHandler(window, kSlotDeactivate, 0, 0, 0);
    if (gFront == window) {
      gFront = nullptr;
      FrontWindowMenus(gFrame, nullptr);
    }
    if (gFrontFloating == window) gFrontFloating = nullptr;
    return 0;
  }
  // A floating window does not become the front one: the active child keeps that role, along with
  // its menus and song.
  if (window->flags & kWinFloating) {
    gFrontFloating = window;
    gFront = ActiveChildWindow();
    return 1;
  }
  if (gFront == window) return 0;
  gFront = window;
  FrontWindowMenus(gFrame, window->window);
  // Its menus also go into its system menu, once.
  if (WindowMenuListHook) BuildSystemMenu(window->window, WindowMenuListHook(window->window));
  CallWindowHandler(window, kSlotActivate, 0, 0, 0);
  // Modal windows and windows without a document leave the current song and the documents'
  // floaters as they are.
  if (!(window->flags & (kWinNoDocument | kWinModal))) {
    SetCurrentSong(window->document);
    SwitchDocumentFloaters(window->document);
  }
  return 1;
}

int32_t CallWindowHandler(WindowRec* window, int slot, intptr_t a, intptr_t b, intptr_t c) {
  // A missing window or empty slot answers 1, which callers of the key and close query slots read
  // as "not taken" and "may close".
  if (!window || !gLive.count(window)) return 1;
  if (slot != kNoSlot && (slot < 0 || slot >= kWindowSlotCount || !window->slots[slot])) return 1;
  WindowRec* savedWindow = gCurrent;
  const int16_t savedDepth = gColorDepth;
  const Handle savedDocument = CurrentDocument();
  // The flags grow before the level is used: with 64 elements and a call depth of 63, the next
  // level 64 makes them 128.
  if (gCallDepth + 1 >= static_cast<int>(gKeepSong.size())) gKeepSong.resize(gKeepSong.size() * 2, false);
  const int depth = ++gCallDepth;
  gKeepSong[static_cast<size_t>(depth)] = false;
  gCurrent = window;
  gColorDepth = window->colorDepth;
  if (!(window->flags & kWinNoDocument)) SetCurrentSong(window->document);

  const HDC previousDC = Port().dc;
  const HWND previousWindow = Port().window;
  HDC taken = nullptr;
  // Takes a DC only if the port is not on this window yet, so nested calls for one window share a
  // DC.
  if (!Port().dc || Port().window != window->window) {
    taken = GetDC(window->window);
    SetPortDC(taken, window->window);
  }
  HPALETTE oldPalette = Port().dc ? SelectProgramPalette(Port().dc) : nullptr;
  ++window->drawingDepth;
  const uint16_t penPattern = Port().penPattern;
  const bool penFollows = Port().penFollowsFore;
  const HWND mouseWindow = MousePortWindow();
  MousePortWindow() = window->window;
  GetMousePos();

  RECT clip;
  GetClientRect(window->window, &clip);
  if (gPaintWindow == window->window) IntersectRect(&clip, &clip, &gPaintRect);
  Port().clip = clip;
  if (TheApp().clipHook) TheApp().clipHook(&clip);

  int32_t result;
  if (slot != kNoSlot)
    result = window->slots[slot](a, b, c);
  else
    result = static_cast<int16_t>(reinterpret_cast<WindowFunction>(a)(b, c));

  // The window may have gone during the call.
  const bool alive = gLive.count(window) != 0;
  // From here on the window is touched only if alive: its handler may have destroyed it and
  // deleted the record.
  Port().penPattern = penPattern;
  Port().penFollowsFore = penFollows;
  if (alive) --window->drawingDepth;
  MousePortWindow() = mouseWindow;
  if (oldPalette && Port().dc) SelectPalette(Port().dc, oldPalette, FALSE);
  if (taken) {
    SetPortDC(previousDC, previousWindow);
    if (alive) ReleaseDC(window->window, taken);
  }
  // The song from before the call comes back unless the handler asked to keep its own. If there
  // was none, the start of the document list is used.
  if (gKeepSong[static_cast<size_t>(depth)]) {
    gKeepSong[static_cast<size_t>(depth)] = false;
  } else if (!alive || !(window->flags & kWinNoDocument)) {
    SetCurrentSong(savedDocument ? savedDocument : DocumentList());
  }
  // The outer window may have been closed by this call too; it is then dropped rather than
  // restored.
  gCurrent = savedWindow && gLive.count(savedWindow) ? savedWindow : nullptr;
  gColorDepth = savedDepth;
  --gCallDepth;
  return result;
}

int32_t CallWindowFunction(WindowRec* window, WindowFunction function, intptr_t b, intptr_t c) {
  return CallWindowHandler(window, kNoSlot, reinterpret_cast<intptr_t>(function), b, c);
}

WindowRec* WindowRecFromHwnd(HWND hwnd) {
  // The procedure is checked before the extra bytes are read, so handles of foreign windows can be
  // passed in.
  if (!hwnd || !IsWindow(hwnd) || !IsProgramProc(hwnd)) return nullptr;
  return RecordOf(hwnd);
}

WindowRec* ActiveChildWindow() {
  if (!gClient) return nullptr;
  HWND active = reinterpret_cast<HWND>(SendMessage(gClient, WM_MDIGETACTIVE, 0, 0));
  return WindowRecFromHwnd(active);
}

WindowRec* FirstProgramWindow() {
  std::vector<WindowRec*> all = WindowsInOrder();
  return all.empty() ? nullptr : all.front();
}

WindowRec* NextProgramWindow(WindowRec* window) {
  // The z-order is read anew on each call, so a walk by this function can skip or repeat windows
  // if they are raised meanwhile.
  std::vector<WindowRec*> all = WindowsInOrder();
  auto it = std::find(all.begin(), all.end(), window);
  if (it == all.end() || ++it == all.end()) return nullptr;
  return *it;
}

WindowRec* FindProgramWindowOfClass(int classNumber) {
  for (WindowRec* w : WindowsInOrder())
    if (w->classNumber == classNumber) return w;
  return nullptr;
}

WindowRec* FrontProgramWindow(bool floating) {
  for (WindowRec* w : WindowsInOrder())
    if (((w->flags & kWinFloating) != 0) == floating) return w;
  return nullptr;
}

WindowRec* CurrentWindow() { return gCurrent; }

void RestoreCurrentWindow(WindowRec* window) {
  gCurrent = window && gLive.count(window) ? window : nullptr;
  if (gCurrent) gColorDepth = gCurrent->colorDepth;
}

int32_t EnumAppWindows(WindowFunction function, Handle document, int mode) {
  for (WindowRec* w : WindowsInOrder()) {
    // The list is a snapshot; a window closed by an earlier call of the function is skipped here.
    if (!gLive.count(w)) continue;
    bool take;
    if (mode == 0)
      take = !document || w->document == document;
    else if (mode == 1)
      take = w->document && w->document != document;
    else
      take = w->document != nullptr;
    if (!take) continue;
    // The first result other than 0 ends the walk and is returned.
    if (int32_t r = CallWindowFunction(w, function, reinterpret_cast<intptr_t>(w), 0)) return r;
  }
  return 0;
}

int32_t FindProgramWindow(int32_t (*test)(WindowRec*, intptr_t), intptr_t argument) {
  // The test gets the bare record, without the port, clip and song that EnumAppWindows sets up.
  for (WindowRec* w : WindowsInOrder())
    if (int32_t r = test(w, argument)) return r;
  return 0;
}

void SizeProgramWindow(WindowRec* window, int width, int height, bool redraw) {
  if (!window || !gLive.count(window) || width <= 0 || height <= 0) return;
  if (!IsZoomed(window->window)) {
    if ((window->flags & kWinWidthLimited) && width > window->maxWidth) width = window->maxWidth;
    if ((window->flags & kWinHeightLimited) && height > window->maxHeight) height = window->maxHeight;
  }
  int dx, dy;
  FrameExtra(window, &dx, &dy);
  // Width and height are client sizes: 640 by 480 with a frame of 16 by 39 makes a window of 656
  // by 519.
  SetWindowPos(window->window, nullptr, 0, 0, width + dx, height + dy,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | (redraw ? 0 : SWP_NOCOPYBITS));
  CallWindowHandler(window, kSlotResize, 1, 0, 0);
}

void ZoomProgramWindow(WindowRec* window, int mode) {
  if (!window || !gLive.count(window)) return;
  const bool child = IsMdiChildRecord(window);
  bool maximize;
  // Mode 1 brings a maximized window back to its largest allowed size and leaves others alone.
  // Otherwise 0x8000 toggles, 0 restores and other values maximize.
  if ((mode & 0x7FFF) == 1) {
    if (!IsZoomed(window->window)) {
      if (child) SendMessage(gClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(window->window), 0);
      else ShowWindow(window->window, SW_RESTORE);
      SizeProgramWindow(window, window->maxWidth, window->maxHeight, true);
    }
    return;
  }
  maximize = (mode & 0x8000) ? !IsZoomed(window->window) : (mode & 0x7FFF) != 0;
  if (child)
    SendMessage(gClient, maximize ? WM_MDIMAXIMIZE : WM_MDIRESTORE, reinterpret_cast<WPARAM>(window->window), 0);
  else
    ShowWindow(window->window, maximize ? SW_MAXIMIZE : SW_RESTORE);
}

void SetWindowTitle(WindowRec* window, const char* title) {
  if (window && gLive.count(window)) SetWindowText(window->window, ResolveText(title));
}

void GetWindowTitle(WindowRec* window, char* title) {
  title[0] = '\0';
  // The buffer needs 65 bytes, for up to 64 characters and the terminating zero.
  if (window && gLive.count(window)) GetWindowText(window->window, title, 65);
}

void KeepCurrentSong() {
  // Marks only the innermost running handler and does nothing outside one.
  if (gCallDepth > 0) gKeepSong[static_cast<size_t>(gCallDepth)] = true;
}

void EnableMenuCommand(int id, int enable) {
  if (HMENU bar = MenuBar().bar) EnableMenuItem(bar, static_cast<UINT>(id), MF_BYCOMMAND | (enable ? MF_ENABLED : MF_GRAYED));
}

void CheckMenuCommand(int id, int check) {
  if (HMENU bar = MenuBar().bar)
    CheckMenuItem(bar, static_cast<UINT>(id), MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
}

void UpdateWindowMenus(WindowRec* front, int position) {
  // The slot is called directly, so the port, current window and song are not switched for it.
  if (front && gLive.count(front) && front->slots[kSlotMenuUpdate]) front->slots[kSlotMenuUpdate](0, 0, 0);
  HMENU bar = MenuBar().bar;
  if (!bar) return;
  for (int i = 0, n = GetMenuItemCount(bar); i < n; ++i)
    if (position < 0 || i == position)
      if (HMENU popup = GetSubMenu(bar, i)) UpdateMenuItems(popup);
}

void ShowMenuHelp(UINT id, UINT flags, HMENU menu) {
  if (!gStatus) return;
  // Windows sends these two values when a menu closes; the bar then returns to its parts.
  if (flags == 0xFFFF && !menu) {
    SendMessage(gStatus, SB_SIMPLE, FALSE, 0);
    gLastHelpId = 0xFFFFFFFFu;
    return;
  }
  if (id == gLastHelpId) return;
  gLastHelpId = id;
  std::string text;
  // Separators and submenus leave the text empty, which clears the line.
  if (flags & MF_SEPARATOR) {
  } else if (flags & MF_POPUP) {
  } else if (id >= 1400 && id <= 1599) {
    // A whole range of ids shares one text: item 1427 shows string 1400.
    text = host::FindString(nullptr, 1400) ? host::FindString(nullptr, 1400) : "";
  } else if (id >= 1600 && id <= 1799) {
    text = host::FindString(nullptr, 1600) ? host::FindString(nullptr, 1600) : "";
  } else if (id >= 1800 && id <= 1999) {
    text = host::FindString(nullptr, 1800) ? host::FindString(nullptr, 1800) : "";
  } else {
    if (const char* help = MenuItemHelp(id)) {
      text = help;
    } else if (const char* s = host::FindString(nullptr, id)) {
      text = s;
    } else {
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "Unable to load menu string #%u", id);
      text = buffer;
    }
  }
  SendMessage(gStatus, SB_SIMPLE, TRUE, 0);
  SendMessage(gStatus, SB_SETTEXT, SB_SIMPLEID, reinterpret_cast<LPARAM>(text.c_str()));
}

// ---- Window commands ---------------------------------------------------------------

int32_t ZoomCommand(int flags) {
  WindowRec* front = FrontProgramWindow(false);
  // As in the commands below, the query flag only asks whether the command can run and changes
  // nothing.
  if (flags & kQueryCommand) return front && (front->flags & kWinZoomable) ? 1 : 0;
  if (front) ZoomProgramWindow(front, 0x8000);
  return 0;
}

int32_t CloseWindowCommand(int flags) {
  WindowRec* front = FrontProgramWindow(false);
  if (flags & kQueryCommand) return front ? 1 : 0;
  if (front) CloseCurrentWindowLater(front);
  return 0;
}

int32_t StepCommand(int flags) {
  if (flags & kQueryCommand) return (FrontViewFlags() & 0x60000) ? 1 : 0;
  WindowRec* front = FrontProgramWindow(false);
  // The low bit chooses the direction. The 3 matches what HandleWheel passes, so the command and
  // Control+wheel reach the slot alike.
  if (front) CallWindowHandler(front, kSlotStep, (flags & 1) ? 1 : -1, 3, 0);
  return 0;
}

int32_t NextWindowCommand(int flags) {
  if (flags & kQueryCommand) return FrontProgramWindow(false) ? 1 : 0;
  if (gClient) SendMessage(gClient, WM_MDINEXT, 0, 0);
  return 0;
}

int32_t TileCommand(int flags) {
  if (flags & kQueryCommand) return FrontProgramWindow(false) ? 1 : 0;
  if (gClient) SendMessage(gClient, WM_MDITILE, (flags & 0xFF) == 1 ? MDITILE_HORIZONTAL : MDITILE_VERTICAL, 0);
  return 0;
}

int32_t CascadeCommand(int flags) {
  if (flags & kQueryCommand) return FrontProgramWindow(false) ? 1 : 0;
  if (gClient) SendMessage(gClient, WM_MDICASCADE, 0, 0);
  return 0;
}

// ---- State -------------------------------------------------------------------------

bool& ProgramActive() { return gActive; }
// These accessors return references, so callers can set the state as well as read it. Idle work
// stays off until CreateProgramWindow first succeeds, unless a caller turns it on.
bool& IdleAllowed() { return gIdleAllowed; }
bool& SizingWindow() { return gSizing; }
int16_t& ClickCount() { return gClickCount; }
int& WheelScrollLines() { return gWheelLines; }

LRESULT HandleWheel(WindowRec* window, int delta, WPARAM keyFlags) {
  if (keyFlags & MK_SHIFT) return 1;
  if (!window) return 1;
  if (keyFlags & MK_CONTROL) {
    gWheelSum += delta;
    if (gWheelSum <= -120 || gWheelSum >= 120) {
      // The division rounds toward zero and the rest is kept: three turns of 50 add up to 150,
      // giving one step and leaving 30; -130 gives -1 and leaves -10.
      int steps = gWheelSum / 120;
      gWheelSum -= steps * 120;
      CallWindowHandler(window, kSlotStep, steps, 3, 0);
    }
    return 0;
  }
  CallWindowHandler(window, kSlotWheel, delta, gWheelLines, 0);
  return 0;
}

namespace kestrom {
// A message of 0 turns this wheel handling off, as both window procedures test for it first.
void SetWheelMessage(UINT message) { gWheelMessage = message; }
}  // namespace kestrom
