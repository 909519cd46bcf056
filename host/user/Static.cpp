// The STATIC class: labels, rectangles and frames, icons and bitmaps.
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Edges.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Text.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Draw.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Per-control state behind the image messages. It holds a bare handle: setting a new image hands
// the old one back to the sender and destroys nothing, so the image must stay valid while the
// control may still paint it.
struct StaticData : ControlData {
  HANDLE image = nullptr;
  WPARAM imageType = IMAGE_BITMAP;
};

std::shared_ptr<StaticData> DataOf(const std::shared_ptr<WindowRecord>& w) { return ControlDataOf<StaticData>(w); }

void Notify(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  // The id goes in the low word and the code in the high word: control 5 sends 5 for STN_CLICKED
  // (0) and 0x10005 for STN_DBLCLK (1). SendMessage returns only after the parent has handled it,
  // so the control may already be gone by then.
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

void Paint(HWND hwnd, HDC dc) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  DWORD type = style & SS_TYPEMASK;
  RECT r;
  GetClientRect(hwnd, &r);
  std::string text;
  {
    // The text is copied under the table lock and the lock is released before painting goes on,
    // because the SendMessage calls below run the parent's code and must not hold the table.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    text = w->text;
  }
  HWND parent = GetParent(hwnd);
  // These types paint themselves completely and return, so they never ask the parent for a
  // background brush. The horizontal and vertical etched lines use just a two-pixel strip at the
  // top or left of the client area, whatever its size.
  switch (type) {
    case SS_BLACKRECT: FillSolid(dc, r, SysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYRECT: FillSolid(dc, r, SysColor(COLOR_BACKGROUND)); return;
    case SS_WHITERECT: FillSolid(dc, r, SysColor(COLOR_WINDOW)); return;
    case SS_BLACKFRAME: FrameSolid(dc, r, SysColor(COLOR_WINDOWFRAME)); return;
    case SS_GRAYFRAME: FrameSolid(dc, r, SysColor(COLOR_BACKGROUND)); return;
    case SS_WHITEFRAME: FrameSolid(dc, r, SysColor(COLOR_WINDOW)); return;
    case SS_ETCHEDHORZ: Etched(dc, RECT{r.left, r.top, r.right, r.top + 2}, false); return;
    case SS_ETCHEDVERT: Etched(dc, RECT{r.left, r.top, r.left + 2, r.bottom}, false); return;
    case SS_ETCHEDFRAME: Etched(dc, r, true); return;
    case SS_OWNERDRAW: {
      DRAWITEMSTRUCT dis{ODT_STATIC, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE,
                         IsWindowEnabled(hwnd) ? 0u : static_cast<UINT>(ODS_DISABLED), hwnd, dc, r, 0};
      if (parent) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), reinterpret_cast<LPARAM>(&dis));
      return;
    }
    default: break;
  }
  // The parent may also set text colour and background mode on this DC while it answers, so the
  // message has to come before any text is drawn. Without a parent the control asks itself, and a
  // null brush leaves the background as it is.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessage(parent ? parent : hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (brush) FillWithBrush(dc, r, brush);
  std::shared_ptr<StaticData> d = DataOf(w);
  if (type == SS_ICON) {
    // Centring assumes a 32 by 32 icon: in a client area 100 wide and 50 high it lands at (34, 9).
    // Without SS_CENTERIMAGE it sits at the top left corner.
    if (d->image) DrawIcon(dc, (style & SS_CENTERIMAGE) ? (r.right - 32) / 2 : 0, (style & SS_CENTERIMAGE) ? (r.bottom - 32) / 2 : 0,
                           static_cast<HICON>(d->image));
    return;
  }
  if (type == SS_BITMAP) {
    BITMAP bm{};
    // GetObject supplies the size for centring and copying, and it fails for a handle that is no
    // bitmap, in which case just the background remains.
    if (d->image && GetObject(d->image, sizeof bm, &bm)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, d->image);
      int x = (style & SS_CENTERIMAGE) ? (r.right - bm.bmWidth) / 2 : 0;
      int y = (style & SS_CENTERIMAGE) ? (r.bottom - bm.bmHeight) / 2 : 0;
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      // The bitmap has to leave the memory DC before that is deleted, since a bitmap can be
      // selected into only one DC at a time and the next paint selects it again.
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  UINT format = DT_NOCLIP;
  switch (type) {
    case SS_CENTER: format |= DT_CENTER | DT_WORDBREAK; break;
    case SS_RIGHT: format |= DT_RIGHT | DT_WORDBREAK; break;
    case SS_SIMPLE: format |= DT_SINGLELINE; break;
    case SS_LEFTNOWORDWRAP: format |= DT_EXPANDTABS; break;
    default: format |= DT_WORDBREAK | DT_EXPANDTABS; break;
  }
  if (style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // DT_VCENTER works only together with DT_SINGLELINE, so word wrapping is dropped here. Measure
  // in TextFit.cpp relies on the same rule when it decides whether a label wraps.
  if (style & SS_CENTERIMAGE) format = (format & ~static_cast<UINT>(DT_WORDBREAK)) | DT_VCENTER | DT_SINGLELINE;
  if (style & SS_ENDELLIPSIS) format |= DT_END_ELLIPSIS;
  if (style & SS_PATHELLIPSIS) format |= DT_PATH_ELLIPSIS;
  HGDIOBJ oldFont = SelectObject(dc, ControlFont(hwnd));
  // This follows WM_CTLCOLORSTATIC on purpose of order: a disabled control turns grey even if the
  // parent has chosen another text colour.
  if (!IsWindowEnabled(hwnd)) SetTextColor(dc, SysColor(COLOR_GRAYTEXT));
  RECT tr = r;
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, format);
  SelectObject(dc, oldFont);
  NoteTextDrawn(hwnd);
  if (style & SS_SUNKEN) {
    RECT e = r;
    DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT);
  }
}

LRESULT CALLBACK StaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCHITTEST:
      // Without SS_NOTIFY the control lets the mouse through to the window beneath it, so clicks
      // on a plain label reach that window instead.
      return (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY) ? HTCLIENT : HTTRANSPARENT;
    case WM_LBUTTONDOWN:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY) Notify(hwnd, STN_CLICKED);
      return 0;
    case WM_LBUTTONDBLCLK:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & SS_NOTIFY) Notify(hwnd, STN_DBLCLK);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    case STM_SETIMAGE:
    case STM_SETICON: {
      std::shared_ptr<StaticData> d = DataOf(w);
      HANDLE old = d->image;
      // The two messages carry the handle in different places: STM_SETICON in wParam, STM_SETIMAGE
      // in lParam, where wParam gives the image type.
      d->image = msg == STM_SETICON ? reinterpret_cast<HANDLE>(wParam) : reinterpret_cast<HANDLE>(lParam);
      d->imageType = msg == STM_SETICON ? IMAGE_ICON : wParam;
      InvalidateRect(hwnd, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE:
    case STM_GETICON:
      return reinterpret_cast<LRESULT>(DataOf(w)->image);
    default:
      // Painting goes through the callback, which runs with the DC that ControlPaintDefault
      // supplies. Messages not handled above end up here too.
      return ControlPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(hwnd, dc); });
  }
}

// The initializer runs for its side effect, registering the class during static initialization.
// CS_DBLCLKS is what makes WM_LBUTTONDBLCLK arrive, and the two redraw flags repaint the whole
// control on a resize, which centred content needs.
const bool gStaticClass = RegisterControlClass("Static", StaticProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

}  // namespace
}  // namespace host::user
