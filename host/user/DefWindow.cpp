// The default window procedure: what the system does with a message the
// window's own procedure leaves to it.
#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/MessageQueue.h"
#include "host/user/NonClient.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

using host::user::FindWindowRecord;
using host::user::TableMutex;
using host::user::WindowRecord;

namespace {

bool IsChildWindow(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) != 0; }

// Opposite edges and corners share a cursor. Null means that the hit is no sizing edge, and the
// caller then falls back to the arrow.
HCURSOR SizingCursor(LRESULT hit) {
  switch (hit) {
    case HTLEFT:
    case HTRIGHT: return LoadCursor(nullptr, IDC_SIZEWE);
    case HTTOP:
    case HTBOTTOM: return LoadCursor(nullptr, IDC_SIZENS);
    case HTTOPLEFT:
    case HTBOTTOMRIGHT: return LoadCursor(nullptr, IDC_SIZENWSE);
    case HTTOPRIGHT:
    case HTBOTTOMLEFT: return LoadCursor(nullptr, IDC_SIZENESW);
    default: return nullptr;
  }
}

// TRUE means the cursor has been settled. A parent whose procedure also ends here asks its own
// parent in turn, so the outermost window in a chain of children gets the first say.
LRESULT SetCursorDefault(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // A parent may set the cursor for its children first.
  if (IsChildWindow(hwnd)) {
    HWND parent = GetParent(hwnd);
    if (parent && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
  }
  // The hit code needs its sign back: HTERROR is -2 and arrives as 0xFFFE in the low word.
  short hit = static_cast<short>(LOWORD(lParam));
  UINT mouse = HIWORD(lParam);
  if (hit == HTERROR) {
    // Beeps for a button press only, since the message also arrives for plain mouse moves.
    if (mouse == WM_LBUTTONDOWN || mouse == WM_RBUTTONDOWN || mouse == WM_MBUTTONDOWN) MessageBeep(0);
    return FALSE;
  }
  if (hit == HTCLIENT) {
    HCURSOR c = reinterpret_cast<HCURSOR>(GetClassLongPtr(hwnd, GCLP_HCURSOR));
    if (c) {
      SetCursor(c);
      return TRUE;
    }
    // A class without a cursor leaves the current one alone, so the window can set its own.
    return FALSE;
  }
  if (HCURSOR s = SizingCursor(hit)) {
    SetCursor(s);
    return TRUE;
  }
  SetCursor(LoadCursor(nullptr, IDC_ARROW));
  return FALSE;
}

void SysCommand(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The low four bits are the system's own and are masked off, so 0xF032 is handled as SC_MAXIMIZE
  // (0xF030).
  switch (wParam & 0xFFF0) {
    case SC_CLOSE:
      // Sent as WM_CLOSE rather than destroying the window here, so the window's procedure can
      // still ask the user or refuse.
      if (!(GetClassLongPtr(hwnd, GCL_STYLE) & CS_NOCLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
      break;
    case SC_MINIMIZE:
      ShowWindow(hwnd, SW_MINIMIZE);
      break;
    case SC_MAXIMIZE:
      ShowWindow(hwnd, SW_MAXIMIZE);
      break;
    case SC_RESTORE:
      ShowWindow(hwnd, SW_RESTORE);
      break;
    case SC_KEYMENU:
      // lParam carries the typed character, or 0 when the menu bar was called up by Alt or F10
      // alone.
      host::user::MenuBarKey(hwnd, static_cast<int>(lParam));
      break;
    case SC_MOUSEMENU:
      // The halves are read as signed because screen positions left of or above the origin are
      // negative: 0xFFF6 is -10.
      host::user::MenuBarClick(hwnd, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
      break;
    default:
      break;
  }
}

// Sets the text and background colours in the control's device context and returns the matching
// brush. Edit fields and list boxes get the window colour, scroll bars a colour of their own, and
// the rest the dialog face colour.
LRESULT CtlColor(UINT msg, WPARAM wParam) {
  HDC dc = reinterpret_cast<HDC>(wParam);
  bool window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
  if (msg == WM_CTLCOLORSCROLLBAR) {
    SetBkColor(dc, RGB(255, 255, 255));
    SetTextColor(dc, RGB(0, 0, 0));
    return reinterpret_cast<LRESULT>(host::user::SysColorBrush(COLOR_SCROLLBAR));
  }
  SetTextColor(dc, host::user::SysColor(COLOR_WINDOWTEXT));
  SetBkColor(dc, host::user::SysColor(window ? COLOR_WINDOW : COLOR_3DFACE));
  return reinterpret_cast<LRESULT>(host::user::SysColorBrush(window ? COLOR_WINDOW : COLOR_3DFACE));
}

}  // namespace

// The shared pointer keeps the record alive even if handling the message destroys the window. The
// table lock is held just while the record's fields are read or written, not while other windows
// are sent messages.
LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // The name may be a small resource number in place of a pointer, and reading that as text
      // would access an invalid address.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_NCCALCSIZE:
      return 0;
    case WM_NCHITTEST:
      return host::user::NonClientHitTest(hwnd, POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))});
    case WM_NCPAINT:
      host::user::PaintNonClient(hwnd);
      return 0;
    case WM_NCACTIVATE:
      // Only the frame shows the active state, so the client area and the children are left out of
      // the redraw.
      if (!IsChildWindow(hwnd)) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      return TRUE;
    case WM_NCLBUTTONDOWN: {
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      HWND root = host::user::RootWindow(hwnd);
      // Frame buttons are turned into WM_SYSCOMMAND messages and not carried out here, which lets
      // the window's procedure intercept them. A menu click goes to the root window instead.
      switch (wParam) {
        case HTCLOSE: SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam); break;
        case HTMINBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, SC_MINIMIZE, lParam); break;
        case HTMAXBUTTON: SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam); break;
        case HTMENU: SendMessage(root, WM_SYSCOMMAND, SC_MOUSEMENU, lParam); break;
        case HTHSCROLL: host::user::TrackWindowScrollBar(hwnd, 0, pt); break;
        case HTVSCROLL: host::user::TrackWindowScrollBar(hwnd, 1, pt); break;
        default: break;
      }
      return 0;
    }
    // The second of two quick clicks arrives as a double click. On a scroll bar it is handled as
    // an ordinary press, since otherwise every other fast click would be lost.
    case WM_NCLBUTTONDBLCLK:
      if (wParam == HTCAPTION && (GetWindowLongPtr(hwnd, GWL_STYLE) & WS_MAXIMIZEBOX))
        SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
      else if (wParam == HTSYSMENU)
        SendMessage(hwnd, WM_SYSCOMMAND, SC_CLOSE, lParam);
      else if (wParam == HTHSCROLL || wParam == HTVSCROLL)
        return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
      return 0;
    case WM_RBUTTONUP: {
      POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      // The button message has client coordinates, while WM_CONTEXTMENU expects screen
      // coordinates.
      ClientToScreen(hwnd, &pt);
      SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(pt.x, pt.y));
      return 0;
    }
    case WM_CONTEXTMENU:
    case WM_MOUSEWHEEL:
      // An unhandled message climbs from parent to parent and ends at the first window that is not
      // a child.
      if (IsChildWindow(hwnd)) return SendMessage(GetParent(hwnd), msg, wParam, lParam);
      return 0;
    case WM_SETCURSOR:
      return SetCursorDefault(hwnd, wParam, lParam);
    case WM_MOUSEACTIVATE:
      if (IsChildWindow(hwnd)) {
        LRESULT r = SendMessage(GetParent(hwnd), WM_MOUSEACTIVATE, wParam, lParam);
        // A nonzero answer from the parent is final, so a parent can keep a click from activating
        // the window.
        if (r) return r;
      }
      return MA_ACTIVATE;
    case WM_ACTIVATE:
      // The high word is nonzero for a minimised window, which must not take the focus.
      if (LOWORD(wParam) != WA_INACTIVE && !HIWORD(wParam)) {
        HWND focus = GetFocus();
        // Focus that already lies inside the window stays where it is.
        if (!focus || !host::user::IsSelfOrDescendant(hwnd, focus)) SetFocus(hwnd);
      }
      return 0;
    case WM_SETTEXT: {
      const char* t = reinterpret_cast<const char*>(lParam);
      bool top;
      {
        std::lock_guard<std::recursive_mutex> lock(TableMutex());
        w->text = t ? t : "";
        // Noted under the lock, since the display is told only after the lock is released.
        top = !w->IsChild();
      }
      // WS_CAPTION is made of two bits, one of which is WS_BORDER. Comparing with the whole mask
      // keeps a window with just a border from counting as captioned.
      if ((w->style & WS_CAPTION) == WS_CAPTION)
        RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
      if (top)
        if (host::user::DisplayBackend* d = host::user::Display()) d->WindowTextChanged(hwnd);
      return TRUE;
    }
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      // A size of 0 has no room even for the terminator.
      if (!buf || wParam == 0) return 0;
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      host::CopyBounded(buf, wParam, w->text);
      // Counts what was really copied, which is less than the window's text when the buffer cut
      // it.
      return static_cast<LRESULT>(std::strlen(buf));
    }
    case WM_GETTEXTLENGTH: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return static_cast<LRESULT>(w->text.size());
    }
    case WM_SETFONT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      w->font = reinterpret_cast<HFONT>(wParam);
      return 0;
    }
    case WM_GETFONT: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return reinterpret_cast<LRESULT>(w->font);
    }
    case WM_SETICON: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // A nonzero wParam selects the large icon, 0 the small one. The previous handle is returned
      // because the record drops it without destroying it.
      HICON& slot = wParam ? w->icon : w->iconSmall;
      HICON old = slot;
      slot = reinterpret_cast<HICON>(lParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case WM_GETICON: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return reinterpret_cast<LRESULT>(wParam ? w->icon : w->iconSmall);
    }
    case WM_SETREDRAW: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // Only notes the flag; switching redraw back on does not repaint by itself.
      w->redraw = wParam != 0;
      return 0;
    }
    case WM_CLOSE:
      // Closing means destroying unless the window handles WM_CLOSE itself, so that is where a
      // confirmation belongs.
      DestroyWindow(hwnd);
      return 0;
    case WM_SYSCOMMAND:
      SysCommand(hwnd, wParam, lParam);
      return 0;
    case WM_SYSKEYDOWN:
      if (wParam == VK_F4 && (lParam & (1 << 29))) {
        HWND root = host::user::RootWindow(hwnd);
        // Posted, not sent, so the key message is finished before the window is asked to close.
        if (!(GetClassLongPtr(root, GCL_STYLE) & CS_NOCLOSE)) PostMessage(root, WM_SYSCOMMAND, SC_CLOSE, 0);
      }
      return 0;
    case WM_SYSKEYUP:
      if ((wParam == VK_MENU && host::user::AltPressedAlone()) || wParam == VK_F10) {
        if (wParam == VK_F10 && GetKeyState(VK_SHIFT) < 0) {
          // The position -1 tells the receiver that the menu was asked for by keyboard and has no
          // mouse position.
          SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
          return 0;
        }
        SendMessage(host::user::RootWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, 0);
      }
      return 0;
    case WM_SYSCHAR:
      if (lParam & (1 << 29)) {
        if (wParam == '\t' || wParam == 27) return 0;  // the desktop's own keys
        SendMessage(host::user::RootWindow(hwnd), WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(wParam));
      } else {
        MessageBeep(0);
      }
      return 0;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // Beginning and ending the paint validates the update region. Without it the system would
      // keep producing WM_PAINT for this window.
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH brush = reinterpret_cast<HBRUSH>(GetClassLongPtr(hwnd, GCLP_HBRBACKGROUND));
      // Returning 0 reports that the background was not erased.
      if (!brush) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      host::user::FillWithBrush(reinterpret_cast<HDC>(wParam), r, brush);
      return 1;
    }
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
      return CtlColor(msg, wParam);
    case WM_WINDOWPOSCHANGED:
      // The size and move messages are produced from here, so a window that handles
      // WM_WINDOWPOSCHANGED without passing it on does not get them.
      host::user::SendSizeAndMove(hwnd, *reinterpret_cast<const WINDOWPOS*>(lParam));
      return 0;
    case WM_QUERYENDSESSION:
    case WM_QUERYOPEN:
      // TRUE gives consent: the session may end and the window may be restored.
      return TRUE;
    case WM_CANCELMODE:
      // Capture held by another window is left alone.
      if (GetCapture() == hwnd) ReleaseCapture();
      return 0;
    default:
      return 0;
  }
}
