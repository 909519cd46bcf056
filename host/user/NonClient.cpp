/*
 * Turns a window's rectangle, styles and menu into a set of rectangles, and uses them both to
 * answer hit tests and to draw the frame, caption, buttons, menu bar and scroll bars. Compute
 * builds the Layout afresh on each call, so nothing is cached between painting and hit testing.
 * CaptionButtonRects works from the same Layout, which keeps a button's clickable area equal to
 * its drawn one. Coordinates are relative to the window's top left corner, so screen points must
 * be shifted before they are compared.
 */
#include "host/user/NonClient.h"

#include <algorithm>

#include "host/gdi/Edges.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

struct Layout {
  int width = 0, height = 0;
  int frame = 0;
  bool thickFrame = false;
  RECT caption{};   // empty without a caption
  RECT menuBar{};   // empty without a menu bar
  RECT inner{};     // inside frame, caption and menu bar (where the client edge is drawn)
  RECT client{};
  RECT vscroll{}, hscroll{}, corner{};
  bool toolWindow = false;
  bool hasCaption = false;
};

// Stacks frame, caption and menu bar from the top down, with top as the running offset. With a
// frame of 4 and a caption height of 20, the caption spans y 4 to 24 and a menu bar would start at
// 24. An unknown window gives an all-zero Layout, which callers recognise by its zero size or
// missing caption.
Layout Compute(HWND hwnd) {
  Layout l;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return l;
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  l.width = w->rect.right - w->rect.left;
  l.height = w->rect.bottom - w->rect.top;
  RECT nc = NonClientInsets(*w);
  l.thickFrame = (w->style & WS_THICKFRAME) != 0;
  // The order of these tests matters: WS_CAPTION contains the WS_DLGFRAME and WS_BORDER bits, so a
  // captioned window without a sizing frame takes the dialog frame branch.
  if (w->style & WS_THICKFRAME)
    l.frame = GetSystemMetrics(SM_CXFRAME);
  else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME) || (w->isDialog && (w->style & DS_MODALFRAME)))
    l.frame = GetSystemMetrics(SM_CXDLGFRAME);
  else if (w->style & WS_BORDER)
    l.frame = GetSystemMetrics(SM_CXBORDER);
  l.toolWindow = (w->exStyle & WS_EX_TOOLWINDOW) != 0;
  // WS_CAPTION is two bits, so both must be compared; a plain nonzero test would also accept a
  // window with only a border.
  l.hasCaption = (w->style & WS_CAPTION) == WS_CAPTION;
  int top = l.frame;
  if (l.hasCaption) {
    int h = l.toolWindow ? GetSystemMetrics(SM_CYSMCAPTION) : GetSystemMetrics(SM_CYCAPTION);
    l.caption = RECT{l.frame, top, l.width - l.frame, top + h};
    top += h;
  }
  int menu = MenuBarHeight(*w);
  if (menu) {
    l.menuBar = RECT{l.frame, top, l.width - l.frame, top + menu};
    top += menu;
  }
  l.inner = RECT{l.frame, top, l.width - l.frame, l.height - l.frame};
  // The client area comes from the insets, not from the running offset, so it must agree with
  // NonClientInsets when either calculation changes.
  l.client = RECT{nc.left, nc.top, l.width - nc.right, l.height - nc.bottom};
  int sbw = GetSystemMetrics(SM_CXVSCROLL), sbh = GetSystemMetrics(SM_CYHSCROLL);
  // Scroll bars lie against the client area, outside it, so the client rectangle must be set
  // first.
  if (w->style & WS_VSCROLL) l.vscroll = RECT{l.client.right, l.client.top, l.client.right + sbw, l.client.bottom};
  if (w->style & WS_HSCROLL) l.hscroll = RECT{l.client.left, l.client.bottom, l.client.right, l.client.bottom + sbh};
  if ((w->style & WS_VSCROLL) && (w->style & WS_HSCROLL))
    l.corner = RECT{l.client.right, l.client.bottom, l.client.right + sbw, l.client.bottom + sbh};
  return l;
}

// An MDI child is active when its MDI client says so; other windows are compared with the active
// window of their own thread. The question is a sent message, so it must not be asked while the
// table lock is held.
bool IsActiveFrame(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return false;
  if (w->exStyle & WS_EX_MDICHILD) {
    HWND client = GetParent(hwnd);
    return client && reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)) == hwnd;
  }
  return ThreadActive(w->thread) == hwnd;
}

}  // namespace

// Places the buttons from the right edge inward. With a caption 18 high ending at x 200 and
// SM_CXSIZE of 18, buttons are 16 by 14: close spans 182 to 198, maximize 164 to 180 and minimize
// 148 to 164. Without a caption or WS_SYSMENU all rectangles stay empty.
CaptionButtons CaptionButtonRects(HWND hwnd) {
  CaptionButtons b;
  Layout l = Compute(hwnd);
  if (!l.hasCaption) return b;
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  if (!(style & WS_SYSMENU)) return b;
  int h = l.caption.bottom - l.caption.top;
  int bw = l.toolWindow ? h - 4 : GetSystemMetrics(SM_CXSIZE) - 2;
  int bh = h - 4;
  int right = l.caption.right - 2;
  b.close = RECT{right - bw, l.caption.top + 2, right, l.caption.top + 2 + bh};
  bool dialogFrame = (GetWindowLongPtr(hwnd, GWL_EXSTYLE) & WS_EX_DLGMODALFRAME) != 0;
  // Either style reserves room for both buttons; the one whose style is missing is drawn inactive
  // and hit-tests as caption.
  if (!l.toolWindow && !dialogFrame && (style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
    b.maximize = RECT{b.close.left - 2 - bw, b.close.top, b.close.left - 2, b.close.bottom};
    b.minimize = RECT{b.maximize.left - bw, b.close.top, b.maximize.left, b.close.bottom};
  }
  // The width works out as h - 2, equal to the height, so the icon area is square.
  if (!l.toolWindow && !dialogFrame) b.sysMenu = RECT{l.caption.left + 2, l.caption.top + 1, l.caption.left + 2 + h - 2, l.caption.bottom - 1};
  return b;
}

LRESULT NonClientHitTest(HWND hwnd, POINT screen) {
  RECT win;
  if (!GetWindowRect(hwnd, &win) || !PtInRect(&win, screen)) return HTNOWHERE;
  POINT p{screen.x - win.left, screen.y - win.top};
  Layout l = Compute(hwnd);
  if (PtInRect(&l.client, p)) return HTCLIENT;
  if (PtInRect(&l.corner, p)) return l.thickFrame ? HTBOTTOMRIGHT : HTNOWHERE;
  if (PtInRect(&l.vscroll, p)) return HTVSCROLL;
  if (PtInRect(&l.hscroll, p)) return HTHSCROLL;
  if (PtInRect(&l.menuBar, p)) return HTMENU;
  if (PtInRect(&l.caption, p)) {
    CaptionButtons b = CaptionButtonRects(hwnd);
    LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
    if (PtInRect(&b.close, p)) return HTCLOSE;
    // A dimmed button still occupies its place but acts as plain caption.
    if (PtInRect(&b.maximize, p)) return (style & WS_MAXIMIZEBOX) ? HTMAXBUTTON : HTCAPTION;
    if (PtInRect(&b.minimize, p)) return (style & WS_MINIMIZEBOX) ? HTMINBUTTON : HTCAPTION;
    if (PtInRect(&b.sysMenu, p)) return HTSYSMENU;
    return HTCAPTION;
  }
  if (l.frame > 0 && (p.x < l.frame || p.y < l.frame || p.x >= l.width - l.frame || p.y >= l.height - l.frame)) {
    if (!l.thickFrame) return HTBORDER;
    // Corner zones reach a caption height along each edge, which makes them easier to grab than
    // the thin frame alone. With a frame of 4 and a zone of 20, the point (2, 10) gives HTTOPLEFT
    // and (2, 50) gives HTLEFT.
    int corner = GetSystemMetrics(SM_CYCAPTION);
    bool left = p.x < corner, right = p.x >= l.width - corner;
    bool top = p.y < corner, bottom = p.y >= l.height - corner;
    if (p.x < l.frame) return top ? HTTOPLEFT : bottom ? HTBOTTOMLEFT : HTLEFT;
    if (p.x >= l.width - l.frame) return top ? HTTOPRIGHT : bottom ? HTBOTTOMRIGHT : HTRIGHT;
    if (p.y < l.frame) return left ? HTTOPLEFT : right ? HTTOPRIGHT : HTTOP;
    return left ? HTBOTTOMLEFT : right ? HTBOTTOMRIGHT : HTBOTTOM;
  }
  return HTNOWHERE;
}

void PaintNonClient(HWND hwnd) {
  Layout l = Compute(hwnd);
  if (l.width <= 0 || l.height <= 0) return;
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  DWORD style, exStyle;
  {
    // The styles are copied so that the drawing and the messages below run without the lock.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    style = w->style;
    exStyle = w->exStyle;
  }
  HDC dc = GetWindowDC(hwnd);
  if (!dc) return;
  RECT whole{0, 0, l.width, l.height};
  // The frame.
  if (l.frame > 0) {
    if (l.frame == 1) {
      FrameSolid(dc, whole, SysColor(COLOR_WINDOWFRAME));
    } else {
      RECT r = whole;
      DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
      // The raised edge has already taken two pixels, and each pass fills one more ring: a frame
      // of 4 needs passes 2 and 3.
      for (int i = 2; i < l.frame; ++i) {
        FrameSolid(dc, r, SysColor(l.thickFrame ? COLOR_ACTIVEBORDER : COLOR_3DFACE));
        InflateRect(&r, -1, -1);
      }
    }
  }
  // The caption with its buttons.
  if (l.hasCaption) {
    bool active = IsActiveFrame(hwnd);
    FillSolid(dc, l.caption, SysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    CaptionButtons b = CaptionButtonRects(hwnd);
    RECT text = l.caption;
    text.left += IsRectEmpty(&b.sysMenu) ? 4 : b.sysMenu.right + 2;
    // The title ends before the leftmost button present, so a long one gets an ellipsis and does
    // not run under the buttons.
    if (!IsRectEmpty(&b.minimize)) text.right = b.minimize.left - 2;
    else if (!IsRectEmpty(&b.close)) text.right = b.close.left - 2;
    std::string title;
    {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      title = w->text;
    }
    Label(dc, MenuFont(), title, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS,
          SysColor(active ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
    if (!IsRectEmpty(&b.close)) DrawFrameControl(dc, &b.close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
    if (!IsRectEmpty(&b.maximize))
      DrawFrameControl(dc, &b.maximize, DFC_CAPTION,
                       (IsZoomed(hwnd) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMAX) | ((style & WS_MAXIMIZEBOX) ? 0 : DFCS_INACTIVE));
    if (!IsRectEmpty(&b.minimize))
      DrawFrameControl(dc, &b.minimize, DFC_CAPTION,
                       (IsIconic(hwnd) ? DFCS_CAPTIONRESTORE : DFCS_CAPTIONMIN) | ((style & WS_MINIMIZEBOX) ? 0 : DFCS_INACTIVE));
  }
  if (!IsRectEmpty(&l.menuBar)) PaintMenuBar(hwnd, dc);
  // Edges around the client area.
  RECT edge = l.inner;
  // BF_ADJUST shrinks the rectangle, so with both styles set the static edge falls just inside the
  // client edge.
  if (exStyle & WS_EX_CLIENTEDGE) DrawEdge(dc, &edge, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
  if (exStyle & WS_EX_STATICEDGE) DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  if (!IsRectEmpty(&l.vscroll) || !IsRectEmpty(&l.hscroll)) PaintWindowScrollBars(hwnd, dc);
  if (!IsRectEmpty(&l.corner)) FillSolid(dc, l.corner, SysColor(COLOR_3DFACE));
  ReleaseDC(hwnd, dc);
}

}  // namespace host::user
