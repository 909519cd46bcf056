// The tool tip control: tools (rectangles of windows, or whole windows) and
// the tip that shows after the mouse rests on one.
#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Text.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/CommCtrl.h"
#include "host/user/CommonControls.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Keeps a list of tools for each tip window and shows one popup for the tool the mouse is over.
// Mouse messages arrive as TTM_RELAYEVENT, sent by the owner or forwarded by RelayProc from a
// subclassed window, and Relay turns a change of tool into a hover index and a show timer. When
// that timer fires, TipProc calls Show, which gets the text, sizes the window and starts the pop
// timer that ends in Hide. A tracking tip skips both timers, as TTM_TRACKACTIVATE calls Show
// directly. The hover and shown fields are positions in the tools vector, so whatever reorders
// that vector must correct them.
constexpr UINT_PTR kShowTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

struct Tool {
  TOOLINFO info{};
  std::string text;  // when the tool has its own text
  bool callback = false;
  bool resource = false;
};

struct TipData : ControlData {
  std::vector<Tool> tools;
  bool active = true;
  // Set as soon as the mouse enters a tool, while shown waits until Show has a text to display.
  // Both are -1 for none.
  int hover = -1;    // the tool under the mouse
  int shown = -1;    // the tool whose tip shows
  // Milliseconds, handed to SetTimer as they are.
  UINT initial = 500, autopop = 5000, reshow = 100;
  // Above 0 this is the width in pixels at which the text wraps; otherwise the tip is a single
  // line.
  int maxWidth = -1;
  // The sentinel stands for the system colour, which is looked up at each use and so follows a
  // change of the system colours.
  COLORREF back = CLR_INVALID_COLOR, text = CLR_INVALID_COLOR;
  std::string shownText;
  bool tracking = false;
  POINT trackPos{0, 0};
  static constexpr COLORREF CLR_INVALID_COLOR = 0xFFFFFFFFu;
};

// The owner window and uId together identify a tool. Rectangle, flags and text play no part.
bool Same(const TOOLINFO& a, const TOOLINFO& b) { return a.hwnd == b.hwnd && a.uId == b.uId; }

int FindTool(const TipData& d, const TOOLINFO& ti) {
  for (size_t i = 0; i < d.tools.size(); ++i)
    if (Same(d.tools[i].info, ti)) return static_cast<int>(i);
  return -1;
}

// lpszText has three forms: the callback marker, a resource number or a string pointer. The text
// is copied, so the caller's string need not outlive the call. A null pointer leaves the text
// empty, and Show then displays nothing.
void SetText(Tool& t, const TOOLINFO& ti) {
  t.callback = ti.lpszText == LPSTR_TEXTCALLBACK;
  t.resource = !t.callback && ti.lpszText && IS_INTRESOURCE(ti.lpszText);
  t.text.clear();
  if (t.resource) {
    const char* s = host::FindString(ti.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(ti.lpszText)));
    t.text = s ? s : "";
  } else if (!t.callback && ti.lpszText) {
    t.text = ti.lpszText;
  }
}

void CopyOut(const Tool& t, TOOLINFO* out) {
  if (!out) return;
  // The assignment below overwrites the whole structure, so the caller's buffer and size are saved
  // first and put back after it.
  LPSTR buffer = out->lpszText;
  UINT size = out->cbSize;
  *out = t.info;
  out->cbSize = size;
  out->lpszText = t.callback ? LPSTR_TEXTCALLBACK : buffer;
  if (!t.callback && buffer && !IS_INTRESOURCE(buffer)) std::memcpy(buffer, t.text.c_str(), t.text.size() + 1);
}

// The tool at a screen point.
int ToolAt(const TipData& d, HWND over, POINT screen) {
  // Where tools overlap, the one added first wins. With a null window, rectangle tools are tested
  // by position alone and whole-window tools cannot match.
  for (size_t i = 0; i < d.tools.size(); ++i) {
    const TOOLINFO& ti = d.tools[i].info;
    // Tracking tools appear only through TTM_TRACKACTIVATE, not by hovering.
    if (ti.uFlags & TTF_TRACK) continue;
    if (ti.uFlags & TTF_IDISHWND) {
      // Here uId is the tool's window handle and the rectangle is ignored; a child of that window
      // counts as the tool too.
      HWND tool = reinterpret_cast<HWND>(ti.uId);
      if (over && IsSelfOrDescendant(tool, over)) return static_cast<int>(i);
      continue;
    }
    if (!IsWindow(ti.hwnd)) continue;
    // Each tool's rectangle is in the client coordinates of its own window, so the screen point is
    // converted afresh for each tool.
    POINT p = screen;
    ScreenToClient(ti.hwnd, &p);
    // The descendant test rejects a point that lies in the rectangle but belongs to another window
    // covering it.
    if (PtInRect(&ti.rect, p) && (!over || IsSelfOrDescendant(ti.hwnd, over))) return static_cast<int>(i);
  }
  return -1;
}

// A callback text is not cached: the owner is asked with TTN_NEEDTEXT on each call. Its answer is
// taken as a resource number in lpszText, else as a string pointer there, else from szText. The
// structure starts zeroed, so an owner that fills in nothing yields an empty text.
std::string TextOf(HWND tip, Tool& t) {
  if (!t.callback) return t.text;
  NMTTDISPINFO info{};
  info.hinst = nullptr;
  info.uFlags = t.info.uFlags;
  info.lParam = t.info.lParam;
  HWND to = t.info.hwnd;
  info.hdr.hwndFrom = tip;
  info.hdr.idFrom = t.info.uId;
  info.hdr.code = TTN_NEEDTEXT;
  if (to && IsWindow(to)) SendMessage(to, WM_NOTIFY, t.info.uId, reinterpret_cast<LPARAM>(&info));
  if (info.lpszText && IS_INTRESOURCE(info.lpszText)) {
    const char* s = host::FindString(info.hinst, static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info.lpszText)));
    return s ? s : "";
  }
  if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACK) return info.lpszText;
  // The length is bounded because the owner may fill szText to the end without a terminator.
  return std::string(info.szText, strnlen(info.szText, sizeof info.szText));
}

// Leaves hover alone, so a tip that timed out does not return until the mouse has left its tool
// and entered again.
void Hide(HWND hwnd, TipData& d) {
  KillTimer(hwnd, kPopTimer);
  if (d.shown < 0) return;
  Tool& t = d.tools[static_cast<size_t>(d.shown)];
  // TTN_POP goes out while shown is still set, so a handler asking for TTM_GETCURRENTTOOL gets the
  // tool being hidden.
  NMHDR hdr{hwnd, t.info.uId, TTN_POP};
  if (IsWindow(t.info.hwnd)) SendMessage(t.info.hwnd, WM_NOTIFY, t.info.uId, reinterpret_cast<LPARAM>(&hdr));
  d.shown = -1;
  ShowWindow(hwnd, SW_HIDE);
}

void Show(HWND hwnd, TipData& d, int index, POINT at) {
  Tool& t = d.tools[static_cast<size_t>(index)];
  std::string text = TextOf(hwnd, t);
  // Leaving here keeps shown unchanged, opens no window and sends no TTN_SHOW.
  if (text.empty()) return;
  d.shownText = text;
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ControlFont(hwnd));
  RECT r{0, 0, d.maxWidth > 0 ? d.maxWidth : 10000, 0};
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
           DT_CALCRECT | DT_NOPREFIX | (d.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE));
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  // Room for the margins PaintTip takes off again, 4 pixels at each side and 3 above and below: a
  // text of 60 by 13 gives a window of 68 by 19.
  int w = r.right - r.left + 8, h = r.bottom - r.top + 6;
  d.shown = index;
  SetWindowPos(hwnd, HWND_TOPMOST, at.x, at.y, w, h, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  InvalidateRect(hwnd, nullptr, TRUE);
  NMHDR hdr{hwnd, t.info.uId, TTN_SHOW};
  if (IsWindow(t.info.hwnd)) SendMessage(t.info.hwnd, WM_NOTIFY, t.info.uId, reinterpret_cast<LPARAM>(&hdr));
  // A tracking tip gets no time limit.
  if (!d.tracking) SetTimer(hwnd, kPopTimer, d.autopop, nullptr);
}

void Relay(HWND hwnd, TipData& d, const MSG& m) {
  if (!d.active) return;
  switch (m.message) {
    case WM_MOUSEMOVE:
    case WM_NCMOUSEMOVE: {
      int tool = ToolAt(d, m.hwnd, m.pt);
      // Movement within one tool changes nothing, so the show delay counts from entering the tool
      // and is not restarted by each move.
      if (tool == d.hover) return;
      // Must be read before Hide clears shown. Going straight from a tool with a visible tip to
      // the next one uses the shorter reshow delay, by default 100 ms instead of 500.
      bool wasShowing = d.shown >= 0;
      Hide(hwnd, d);
      d.hover = tool;
      KillTimer(hwnd, kShowTimer);
      if (tool >= 0) SetTimer(hwnd, kShowTimer, wasShowing ? d.reshow : d.initial, nullptr);
      return;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      // A button press or release also cancels a tip still waiting to show. As hover stays set,
      // further movement on the same tool does not start it again.
      KillTimer(hwnd, kShowTimer);
      Hide(hwnd, d);
      return;
    default:
      return;
  }
}

// Windows whose mouse messages a tool tip watches by itself (TTF_SUBCLASS).
SubclassTable& Subclassed() {
  // Allocated once and not freed, so window procedures can still use it while static objects are
  // being destroyed.
  static auto* t = new SubclassTable;
  return *t;
}

LRESULT CALLBACK RelayProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SubclassTable::Entry s = Subclassed().Find(hwnd, msg);
  if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) && IsWindow(s.control)) {
    MSG m{hwnd, msg, wParam, lParam, GetMessageTime(), {0, 0}};
    // The signed casts keep points left of or above the client area negative: 0xFFFB becomes -5,
    // not 65531.
    POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
    ClientToScreen(hwnd, &p);
    m.pt = p;
    SendMessage(s.control, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
  }
  return SubclassTable::CallOwn(s, hwnd, msg, wParam, lParam);
}

void SubclassTool(HWND tip, HWND window) {
  if (IsWindow(window)) Subclassed().Install(window, tip, RelayProc);
}

void PaintTip(HWND hwnd, HDC dc, const TipData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  FillSolid(dc, c, d.back == TipData::CLR_INVALID_COLOR ? SysColor(COLOR_INFOBK) : d.back);
  FrameSolid(dc, c, SysColor(COLOR_INFOTEXT));
  RECT tr = c;
  InflateRect(&tr, -4, -3);
  Label(dc, ControlFont(hwnd), d.shownText, tr, DT_LEFT | DT_NOPREFIX | (d.maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE),
        d.text == TipData::CLR_INVALID_COLOR ? SysColor(COLOR_INFOTEXT) : d.text);
}

LRESULT CALLBACK TipProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Holding a shared pointer keeps the state alive for this message even if a notified window
  // destroys the tip meanwhile.
  std::shared_ptr<TipData> d = ControlDataOf<TipData>(hwnd);
  if (!d) return 0;
  // Only the tool messages use this view of lParam; the others reinterpret it for themselves.
  TOOLINFO* ti = reinterpret_cast<TOOLINFO*>(lParam);
  switch (msg) {
    case TTM_ADDTOOL: {
      if (!ti) return FALSE;
      Tool t;
      t.info = *ti;
      SetText(t, *ti);
      // Adding a known tool again replaces it in place, so hover and shown keep pointing at the
      // right entries.
      int at = FindTool(*d, *ti);
      if (at >= 0) d->tools[static_cast<size_t>(at)] = t;
      else d->tools.push_back(t);
      if (ti->uFlags & TTF_SUBCLASS)
        SubclassTool(hwnd, (ti->uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(ti->uId) : ti->hwnd);
      return TRUE;
    }
    case TTM_DELTOOL: {
      if (!ti) return 0;
      int at = FindTool(*d, *ti);
      if (at < 0) return 0;
      // Hide needs the index to still name this tool, so it runs before the erase. Afterwards
      // later indexes move down by one: with tool 1 deleted, a shown of 3 becomes 2.
      if (d->shown == at) Hide(hwnd, *d);
      if (d->hover == at) d->hover = -1;
      d->tools.erase(d->tools.begin() + at);
      if (d->shown > at) --d->shown;
      if (d->hover > at) --d->hover;
      return 0;
    }
    case TTM_NEWTOOLRECT: {
      int at = ti ? FindTool(*d, *ti) : -1;
      if (at >= 0) d->tools[static_cast<size_t>(at)].info.rect = ti->rect;
      return 0;
    }
    case TTM_GETTOOLINFO: {
      int at = ti ? FindTool(*d, *ti) : -1;
      if (at < 0) return FALSE;
      CopyOut(d->tools[static_cast<size_t>(at)], ti);
      return TRUE;
    }
    case TTM_SETTOOLINFO:
    case TTM_UPDATETIPTEXT: {
      int at = ti ? FindTool(*d, *ti) : -1;
      if (at < 0) return 0;
      Tool& t = d->tools[static_cast<size_t>(at)];
      // TTM_UPDATETIPTEXT changes the text alone and keeps the stored flags and rectangle.
      if (msg == TTM_SETTOOLINFO) t.info = *ti;
      SetText(t, *ti);
      if (d->shown == at) {
        d->shownText = TextOf(hwnd, t);
        InvalidateRect(hwnd, nullptr, TRUE);
      }
      return 0;
    }
    case TTM_GETTEXT: {
      int at = ti ? FindTool(*d, *ti) : -1;
      if (at < 0 || !ti->lpszText) return 0;
      std::string text = TextOf(hwnd, d->tools[static_cast<size_t>(at)]);
      std::memcpy(ti->lpszText, text.c_str(), text.size() + 1);
      return 0;
    }
    case TTM_GETTOOLCOUNT:
      return static_cast<LRESULT>(d->tools.size());
    case TTM_ENUMTOOLS:
      if (wParam >= d->tools.size()) return FALSE;
      CopyOut(d->tools[wParam], ti);
      return TRUE;
    case TTM_GETCURRENTTOOL:
      if (d->shown < 0) return FALSE;
      CopyOut(d->tools[static_cast<size_t>(d->shown)], ti);
      return TRUE;
    case TTM_HITTEST: {
      auto* hit = reinterpret_cast<TTHITTESTINFO*>(lParam);
      if (!hit) return FALSE;
      POINT p = hit->pt;
      ClientToScreen(hit->hwnd, &p);
      int at = ToolAt(*d, hit->hwnd, p);
      if (at < 0) return FALSE;
      CopyOut(d->tools[static_cast<size_t>(at)], &hit->ti);
      return TRUE;
    }
    case TTM_RELAYEVENT:
      if (lParam) Relay(hwnd, *d, *reinterpret_cast<const MSG*>(lParam));
      return 0;
    case TTM_ACTIVATE:
      d->active = wParam != 0;
      if (!d->active) {
        KillTimer(hwnd, kShowTimer);
        Hide(hwnd, *d);
      }
      return 0;
    case TTM_SETDELAYTIME: {
      // The delay is a signed 16-bit value, and a negative one restores the default.
      int ms = static_cast<SHORT>(LOWORD(lParam));
      switch (wParam) {
        case TTDT_INITIAL: d->initial = ms < 0 ? 500 : static_cast<UINT>(ms); break;
        case TTDT_AUTOPOP: d->autopop = ms < 0 ? 5000 : static_cast<UINT>(ms); break;
        case TTDT_RESHOW: d->reshow = ms < 0 ? 100 : static_cast<UINT>(ms); break;
        case TTDT_AUTOMATIC:
          d->initial = ms < 0 ? 500 : static_cast<UINT>(ms);
          // The other two delays keep the default proportions: 500 gives 5000 and 100.
          d->autopop = d->initial * 10;
          d->reshow = d->initial / 5;
          break;
        default: break;
      }
      return 0;
    }
    case TTM_GETDELAYTIME:
      return wParam == TTDT_AUTOPOP ? d->autopop : wParam == TTDT_RESHOW ? d->reshow : d->initial;
    case TTM_POP:
      KillTimer(hwnd, kShowTimer);
      Hide(hwnd, *d);
      return 0;
    case TTM_SETMAXTIPWIDTH: {
      int old = d->maxWidth;
      d->maxWidth = static_cast<int>(lParam);
      return old;
    }
    case TTM_GETMAXTIPWIDTH:
      return d->maxWidth;
    case TTM_SETTIPBKCOLOR:
      d->back = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_SETTIPTEXTCOLOR:
      d->text = static_cast<COLORREF>(wParam);
      return 0;
    case TTM_GETTIPBKCOLOR:
      return d->back == TipData::CLR_INVALID_COLOR ? SysColor(COLOR_INFOBK) : d->back;
    case TTM_GETTIPTEXTCOLOR:
      return d->text == TipData::CLR_INVALID_COLOR ? SysColor(COLOR_INFOTEXT) : d->text;
    case TTM_TRACKACTIVATE: {
      int at = ti ? FindTool(*d, *ti) : -1;
      if (wParam && at >= 0) {
        d->tracking = true;
        Show(hwnd, *d, at, d->trackPos);
      } else {
        d->tracking = false;
        Hide(hwnd, *d);
      }
      return 0;
    }
    case TTM_TRACKPOSITION:
      d->trackPos = POINT{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      if (d->tracking && d->shown >= 0)
        SetWindowPos(hwnd, nullptr, d->trackPos.x, d->trackPos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
      return 0;
    case TTM_WINDOWFROMPOINT: {
      POINT p = lParam ? *reinterpret_cast<const POINT*>(lParam) : POINT{0, 0};
      return reinterpret_cast<LRESULT>(WindowFromPoint(p));
    }
    case TTM_UPDATE:
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_TIMER:
      if (wParam == kShowTimer) {
        // Window timers repeat until killed, so this makes the show timer fire once.
        KillTimer(hwnd, kShowTimer);
        if (d->hover >= 0 && d->hover < static_cast<int>(d->tools.size())) {
          POINT p;
          GetCursorPos(&p);
          // Below the pointer, so that the cursor does not cover the text: a cursor 32 pixels high
          // puts the tip 20 pixels down.
          Show(hwnd, *d, d->hover, POINT{p.x, p.y + GetSystemMetrics(SM_CYCURSOR) / 2 + 4});
        }
      } else if (wParam == kPopTimer) {
        Hide(hwnd, *d);
      }
      return 0;
    case WM_NCHITTEST:
      // Lets hit testing look through the tip to the window beneath it.
      return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    case WM_GETTEXT: {
      char* buf = reinterpret_cast<char*>(lParam);
      if (!buf || !wParam) return 0;
      // shownText keeps its old value after Hide, so a hidden tip has to be answered with an empty
      // string here.
      host::CopyBounded(buf, wParam, d->shown >= 0 ? d->shownText : std::string());
      return static_cast<LRESULT>(std::strlen(buf));
    }
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintTip(hwnd, dc, *d); });
  }
}

// The initialiser registers the window class, so no separate set-up call is needed.
const bool gTipClass = RegisterControlClass(TOOLTIPS_CLASS, TipProc, CS_SAVEBITS | CS_DBLCLKS);

}  // namespace
}  // namespace host::user
