// What the common controls share: initialisation, notifications and the
// simple bars (status bar, progress bar).
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Edges.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Shapes.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/CommCtrl.h"
#include "host/user/CommonControls.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {

// hdr may be the first member of a larger structure, as in the status bar's NMMOUSE, and the
// receiver casts the pointer back. Without one, a bare header on the stack will do because the
// send is synchronous. Returns the receiver's answer, or 0 if there is no window to ask.
LRESULT SendNotify(HWND from, HWND to, UINT code, NMHDR* hdr) {
  NMHDR local{};
  if (!hdr) hdr = &local;
  hdr->hwndFrom = from;
  hdr->idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(from));
  hdr->code = code;
  if (!to || !IsWindow(to)) return 0;
  return SendMessage(to, WM_NOTIFY, hdr->idFrom, reinterpret_cast<LPARAM>(hdr));
}

// Measures the control's font in a screen DC. The old font goes back before the release, as the DC
// is shared, and the result is at least 1 even if no metrics come back.
int FontHeight(HWND hwnd) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  return std::max<int>(1, tm.tmHeight);
}

// Puts hook in place of the window's procedure and remembers the old one. A second call for the
// same window must do nothing: it would record the hook as the window's own procedure, and CallOwn
// would then call the hook without end.
void SubclassTable::Install(HWND window, HWND control, WNDPROC hook) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (entries_.count(window)) return;
  WNDPROC own = reinterpret_cast<WNDPROC>(GetWindowLongPtr(window, GWLP_WNDPROC));
  entries_[window] = Entry{own, control};
  SetWindowLongPtr(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(hook));
}

// Returns a copy, so the lock is free again before the caller runs the procedure. WM_NCDESTROY is
// a window's last message: the entry is dropped, since the handle may be reused, while the copy
// still lets this message through.
SubclassTable::Entry SubclassTable::Find(HWND window, UINT msg) {
  std::lock_guard<std::mutex> lock(mutex_);
  Entry e;
  auto it = entries_.find(window);
  if (it != entries_.end()) e = it->second;
  if (msg == WM_NCDESTROY) entries_.erase(window);
  return e;
}

// Meant for the entry Find returned. A window without a recorded procedure gets the default
// handling.
LRESULT SubclassTable::CallOwn(const Entry& e, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return e.proc ? CallWindowProc(e.proc, hwnd, msg, wParam, lParam) : DefWindowProc(hwnd, msg, wParam, lParam);
}

namespace {

// --- Status bar -----------------------------------------------------------

struct StatusData : ControlData {
  // This and the next four vectors run in parallel, one element for each part, and must keep equal
  // lengths. A bar starts with one part whose right edge of -1 means "up to the window's edge".
  std::vector<int> rights{-1};
  std::vector<std::string> texts{""};
  std::vector<UINT> types{0};
  std::vector<std::string> tips{""};
  std::vector<LPARAM> data{0};  // the values of owner-drawn parts
  // Simple mode shows one text across the whole bar. The parts stay stored and reappear when it is
  // switched off.
  bool simple = false;
  std::string simpleText;
  UINT simpleType = 0;
  int minHeight = 0;
};

// A font height of 13 gives 21, unless SB_SETMINHEIGHT asked for more.
int StatusHeight(HWND hwnd, const StatusData& d) { return std::max(d.minHeight, FontHeight(hwnd) + 8); }

// Fits the bar to the full width of its parent, at the top for CCS_TOP and otherwise at the
// bottom: in a client area 300 high, a bar of 21 goes to y 279. The two styles tested first leave
// placement to the caller.
void PlaceStatus(HWND hwnd) {
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  if (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  std::shared_ptr<StatusData> d = ControlDataOf<StatusData>(hwnd);
  RECT pr;
  GetClientRect(parent, &pr);
  int h = StatusHeight(hwnd, *d);
  bool top = (style & 3) == CCS_TOP;
  SetWindowPos(hwnd, nullptr, 0, top ? 0 : pr.bottom - h, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// With right edges 100, 200, -1 and a client width of 300, the parts span 0 to 100, 102 to 200 and
// 202 to 300. part must be a valid index, as it isn't checked here; simple mode ignores it.
RECT PartRect(HWND hwnd, const StatusData& d, int part) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (d.simple) return RECT{0, 2, c.right, c.bottom};
  int left = part == 0 ? 0 : d.rights[static_cast<size_t>(part - 1)] + 2;
  int right = d.rights[static_cast<size_t>(part)];
  if (right < 0 || right > c.right) right = c.right;
  // In a window too narrow for all parts, the left edge can lie beyond the clipped right one. Such
  // a part becomes empty instead of having a negative width.
  return RECT{left, 2, std::max(left, right), c.bottom};
}

void PaintStatus(HWND hwnd, HDC dc) {
  std::shared_ptr<StatusData> d = ControlDataOf<StatusData>(hwnd);
  RECT c;
  GetClientRect(hwnd, &c);
  FillSolid(dc, c, SysColor(COLOR_3DFACE));
  HFONT font = ControlFont(hwnd);
  size_t parts = d->simple ? 1 : d->rights.size();
  for (size_t i = 0; i < parts; ++i) {
    RECT r = PartRect(hwnd, *d, static_cast<int>(i));
    UINT type = d->simple ? d->simpleType : d->types[i];
    const std::string& text = d->simple ? d->simpleText : d->texts[i];
    if (!(type & SBT_NOBORDERS)) {
      RECT e = r;
      DrawEdge(dc, &e, (type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
    }
    RECT tr = r;
    InflateRect(&tr, -3, -1);
    // The parent draws the part inside its border. It gets the part's number as the item and the
    // value passed with SB_SETTEXT as the data.
    if (type & SBT_OWNERDRAW) {
      DRAWITEMSTRUCT dis{0, static_cast<UINT>(GetDlgCtrlID(hwnd)), static_cast<UINT>(i), ODA_DRAWENTIRE, 0, hwnd, dc, tr,
                         static_cast<ULONG_PTR>(d->simple ? 0 : d->data[i])};
      if (HWND parent = GetParent(hwnd)) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), reinterpret_cast<LPARAM>(&dis));
      continue;
    }
    // Tabs split the text: left, centred, right.
    std::string pieces[3];
    // Two tabs at most are separators. "a\tb\tc" puts a left, b in the centre and c right;
    // "\tReady" is just centred; a third tab stays in the right-hand text.
    size_t k = 0;
    for (char ch : text) {
      if (ch == '\t' && k < 2) ++k;
      else pieces[k] += ch;
    }
    const UINT align[3] = {DT_LEFT, DT_CENTER, DT_RIGHT};
    for (int p = 0; p < 3; ++p)
      if (!pieces[p].empty())
        Label(dc, font, pieces[p], tr, align[p] | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, SysColor(COLOR_BTNTEXT));
  }
  if (GetWindowLongPtr(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
    int g = GetSystemMetrics(SM_CXVSCROLL);
    RECT grip{c.right - g, c.bottom - g, c.right, c.bottom};
    DrawFrameControl(dc, &grip, DFC_SCROLL, DFCS_SCROLLSIZEGRIP);
  }
}

// Serves both SB_GETTEXT and SB_GETTEXTLENGTH. The length is in the low word and the drawing type
// in the high word: "Ready" with SBT_NOBORDERS (0x100) gives 0x01000005. An unknown part gives 0.
LRESULT PartText(const StatusData& d, WPARAM part, char* buffer, bool copy) {
  UINT index = static_cast<UINT>(part & 0xFF);
  const std::string* text;
  UINT type;
  // In simple mode the simple text answers for any part number.
  if (index == SB_SIMPLEID || d.simple) {
    text = &d.simpleText;
    type = d.simpleType;
  } else if (index < d.texts.size()) {
    text = &d.texts[index];
    type = d.types[index];
  } else {
    return 0;
  }
  if (copy && buffer) std::memcpy(buffer, text->c_str(), text->size() + 1);
  return MAKELONG(text->size(), type);
}

LRESULT CALLBACK StatusProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<StatusData> d = ControlDataOf<StatusData>(hwnd);
  if (!d) return 0;
  switch (msg) {
    case WM_CREATE: {
      auto* cs = reinterpret_cast<CREATESTRUCT*>(lParam);
      if (cs && cs->lpszName) d->texts[0] = cs->lpszName;
      // A bar may be created with no size at all, as CreateStatusWindow does; this gives it its
      // real place.
      PlaceStatus(hwnd);
      return 0;
    }
    case WM_SIZE:
      // The parent passes its WM_SIZE on; the bar keeps to the parent's edge.
      if (GetParent(hwnd)) {
        // PlaceStatus resizes the bar, which sends WM_SIZE to it again. The flag stops that inner
        // message from placing the bar once more, and being per thread it doesn't hold up bars of
        // other threads.
        static thread_local bool placing = false;
        if (!placing) {
          placing = true;
          PlaceStatus(hwnd);
          placing = false;
        }
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case SB_SETTEXT: {
      UINT part = static_cast<UINT>(wParam & 0xFF);
      UINT type = static_cast<UINT>(wParam & 0xFF00);
      std::string text;
      // For an owner-drawn part lParam is a value of the caller's and not a string, so it mustn't
      // be read through.
      if (!(type & SBT_OWNERDRAW) && lParam) text = reinterpret_cast<const char*>(lParam);
      if (part == SB_SIMPLEID) {
        d->simpleText = text;
        d->simpleType = type;
      } else {
        // A part that doesn't exist is refused before anything is stored.
        if (part >= d->texts.size()) return FALSE;
        d->texts[part] = text;
        d->types[part] = type;
        d->data[part] = (type & SBT_OWNERDRAW) ? lParam : 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETTEXT:
      return PartText(*d, wParam, reinterpret_cast<char*>(lParam), true);
    case SB_GETTEXTLENGTH:
      return PartText(*d, wParam, nullptr, false);
    case SB_SETPARTS: {
      int count = static_cast<int>(wParam);
      const int* rights = reinterpret_cast<const int*>(lParam);
      if (count <= 0 || count > 256 || !rights) return FALSE;
      d->rights.assign(rights, rights + count);
      // Parts that remain keep their text, type, tip and value; added ones start empty, and those
      // past the new count are lost.
      d->texts.resize(static_cast<size_t>(count));
      d->types.resize(static_cast<size_t>(count));
      d->tips.resize(static_cast<size_t>(count));
      d->data.resize(static_cast<size_t>(count));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case SB_GETPARTS: {
      int* out = reinterpret_cast<int*>(lParam);
      int n = static_cast<int>(d->rights.size());
      // Copies no more than the caller has room for, but the full count is returned, so a call
      // with a null pointer asks for the number alone.
      for (int i = 0; out && i < std::min(n, static_cast<int>(wParam)); ++i) out[i] = d->rights[static_cast<size_t>(i)];
      return n;
    }
    case SB_GETBORDERS: {
      int* out = reinterpret_cast<int*>(lParam);
      if (!out) return FALSE;
      // Horizontal border, vertical border and the gap between parts, matching the numbers in
      // PartRect. Change them together.
      out[0] = 0;
      out[1] = 2;
      out[2] = 2;
      return TRUE;
    }
    case SB_SETMINHEIGHT:
      d->minHeight = static_cast<int>(wParam);
      PlaceStatus(hwnd);
      return 0;
    case SB_SIMPLE:
      d->simple = wParam != 0;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case SB_ISSIMPLE:
      return d->simple ? TRUE : FALSE;
    case SB_GETRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      // Checks the index on PartRect's behalf.
      if (!r || (!d->simple && wParam >= d->rights.size())) return FALSE;
      *r = PartRect(hwnd, *d, d->simple ? 0 : static_cast<int>(wParam));
      return TRUE;
    }
    case SB_SETTIPTEXT:
      if (wParam < d->tips.size()) d->tips[wParam] = lParam ? reinterpret_cast<const char*>(lParam) : "";
      return 0;
    case SB_SETICON:
      return TRUE;
    case WM_SETTEXT:
      // The window's text is that of the first part, as WM_GETTEXT below reads it, even in simple
      // mode.
      d->texts[0] = lParam ? reinterpret_cast<const char*>(lParam) : "";
      DefWindowProc(hwnd, msg, wParam, lParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || !wParam) return 0;
      host::CopyBounded(buf, wParam, d->texts[0]);
      return static_cast<LRESULT>(std::strlen(buf));
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(d->texts[0].size());
    case WM_SETFONT:
      DefWindowProc(hwnd, msg, wParam, lParam);
      PlaceStatus(hwnd);
      return 0;
    case WM_NCHITTEST: {
      // The message carries screen coordinates, so they are converted first. Answering
      // HTBOTTOMRIGHT over the square that PaintStatus draws as the grip lets the system treat a
      // press there as sizing from the corner.
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & SBARS_SIZEGRIP) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ScreenToClient(hwnd, &p);
        RECT c;
        GetClientRect(hwnd, &c);
        int g = GetSystemMetrics(SM_CXVSCROLL);
        if (p.x >= c.right - g && p.y >= c.bottom - g) return HTBOTTOMRIGHT;
      }
      return HTCLIENT;
    }
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      NMMOUSE nm{};
      nm.pt = p;
      // Stays -1 for a click that hits no part, such as one in the gap between two.
      nm.dwItemSpec = static_cast<DWORD_PTR>(-1);
      for (size_t i = 0; i < (d->simple ? 1 : d->rights.size()); ++i) {
        RECT r = PartRect(hwnd, *d, static_cast<int>(i));
        if (PtInRect(&r, p)) nm.dwItemSpec = d->simple ? SB_SIMPLEID : i;
      }
      // NM_RCLICK - 1 is the value of NM_RDBLCLK, as these codes count downwards.
      UINT code = msg == WM_LBUTTONUP ? NM_CLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : msg == WM_RBUTTONUP ? NM_RCLICK : NM_RCLICK - 1;
      SendNotify(hwnd, GetParent(hwnd), code, &nm.hdr);
      return 0;
    }
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintStatus(hwnd, dc); });
  }
}

// --- Progress bar ---------------------------------------------------------

struct ProgressData : ControlData {
  int low = 0, high = 100, pos = 0, step = 10;
  // CLR_INVALID stands for "not set"; painting then uses the system colours.
  COLORREF bar = CLR_INVALID, back = CLR_INVALID;
};

// Limits the position to the range and returns the previous one, which the messages hand to the
// caller. The bounds are sorted because std::clamp needs them in order and a caller may give the
// range reversed.
int SetProgress(HWND hwnd, ProgressData& d, int pos) {
  int old = d.pos;
  d.pos = std::clamp(pos, std::min(d.low, d.high), std::max(d.low, d.high));
  if (old != d.pos) InvalidateRect(hwnd, nullptr, FALSE);
  return old;
}

// BF_ADJUST shrinks e to the area inside the edge, which the bar then fills in proportion. An
// empty or reversed range draws no bar.
void PaintProgress(HWND hwnd, HDC dc, const ProgressData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  FillSolid(dc, c, d.back == CLR_INVALID ? SysColor(COLOR_3DFACE) : d.back);
  RECT e = c;
  DrawEdge(dc, &e, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
  int span = d.high - d.low;
  if (span > 0) {
    // At 25 in a range of 0 to 100, an inner width of 196 is filled for 49 pixels; a vertical bar
    // grows from the bottom. The product is formed in 64 bits, because a width times a 32-bit
    // position can exceed an int.
    bool vertical = (GetWindowLongPtr(hwnd, GWL_STYLE) & PBS_VERTICAL) != 0;
    RECT bar = e;
    if (vertical)
      bar.top = bar.bottom - static_cast<LONG>(static_cast<long long>(e.bottom - e.top) * (d.pos - d.low) / span);
    else
      bar.right = bar.left + static_cast<LONG>(static_cast<long long>(e.right - e.left) * (d.pos - d.low) / span);
    FillSolid(dc, bar, d.bar == CLR_INVALID ? SysColor(COLOR_HIGHLIGHT) : d.bar);
  }
}

LRESULT CALLBACK ProgressProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<ProgressData> d = ControlDataOf<ProgressData>(hwnd);
  if (!d) return 0;
  switch (msg) {
    case PBM_SETRANGE: {
      LRESULT old = MAKELONG(d->low, d->high);
      d->low = LOWORD(lParam);
      d->high = HIWORD(lParam);
      // Brings the old position into the new range. The repaint below is still needed: an
      // unchanged position is a different fraction of the new range.
      SetProgress(hwnd, *d, d->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETRANGE32: {
      LRESULT old = MAKELONG(d->low, d->high);
      // Here the limits are full signed integers, whereas PBM_SETRANGE packs two unsigned 16-bit
      // values.
      d->low = static_cast<int>(wParam);
      d->high = static_cast<int>(lParam);
      SetProgress(hwnd, *d, d->pos);
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_GETRANGE: {
      if (lParam) *reinterpret_cast<PBRANGE*>(lParam) = PBRANGE{d->low, d->high};
      // A nonzero wParam asks for the low limit, zero for the high one.
      return wParam ? d->low : d->high;
    }
    case PBM_SETPOS:
      return SetProgress(hwnd, *d, static_cast<int>(wParam));
    case PBM_DELTAPOS:
      return SetProgress(hwnd, *d, d->pos + static_cast<int>(wParam));
    case PBM_GETPOS:
      return d->pos;
    case PBM_SETSTEP: {
      int old = d->step;
      d->step = static_cast<int>(wParam);
      return old;
    }
    case PBM_STEPIT: {
      // Past the end the bar starts over from the beginning.
      int old = d->pos;
      // In a range of 0 to 100, 95 plus 10 gives 105 and wraps to 5; 5 minus 10 gives -5 and wraps
      // to 95. Reaching 100 exactly stays there. The remainder also covers steps larger than the
      // range: 250 from 0 lands on 50.
      int next = d->pos + d->step;
      int span = d->high - d->low;
      if (span > 0 && next > d->high) next = d->low + (next - d->high) % span;
      if (span > 0 && next < d->low) next = d->high - (d->low - next) % span;
      d->pos = next;
      InvalidateRect(hwnd, nullptr, FALSE);
      return old;
    }
    case PBM_SETBARCOLOR: {
      COLORREF old = d->bar;
      d->bar = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    case PBM_SETBKCOLOR: {
      COLORREF old = d->back;
      d->back = static_cast<COLORREF>(lParam);
      InvalidateRect(hwnd, nullptr, FALSE);
      return static_cast<LRESULT>(old);
    }
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintProgress(hwnd, dc, *d); });
  }
}

// Both classes are registered during static initialisation. The redraw styles repaint the whole
// window on resizing, which the right-aligned grip and the proportional bar need. The status bar
// adds CS_DBLCLKS for its double-click notifications.
const bool gStatusClass = RegisterControlClass(STATUSCLASSNAME, StatusProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
const bool gProgressClass = RegisterControlClass(PROGRESS_CLASS, ProgressProc, CS_HREDRAW | CS_VREDRAW);

}  // namespace
}  // namespace host::user

// Nothing to do, as the classes in this file register themselves at start-up.
void InitCommonControls() {}

BOOL InitCommonControlsEx(const INITCOMMONCONTROLSEX* init) {
  // Checks the pointer and the record size; which classes are asked for makes no difference.
  return init && init->dwSize == sizeof(INITCOMMONCONTROLSEX) ? TRUE : FALSE;
}

// Position and size are zero because WM_CREATE places the bar against its parent. The ID travels
// in the menu argument, as for any child window, and comes back in the bar's WM_NOTIFY messages.
HWND CreateStatusWindow(LONG style, LPCSTR text, HWND parent, UINT id) {
  return CreateWindowEx(0, STATUSCLASSNAME, text, static_cast<DWORD>(style), 0, 0, 0, 0, parent,
                        reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
}
