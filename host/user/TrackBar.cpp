// The track bar (slider), the up-down control and the tab control.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Edges.h"
#include "host/gdi/Shapes.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/CommCtrl.h"
#include "host/user/CommonControls.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// --- Track bar --------------------------------------------------------------

constexpr UINT_PTR kPageTimer = 1;

// State of one track bar. SetPos keeps pos between min and max, and the range messages call it
// again after changing a limit. The thumb's place is never stored: Thumb works it out from pos
// each time it is drawn or hit.
struct TrackData : ControlData {
  int min = 0, max = 100, pos = 0;
  int line = 1, page = 20;
  int ticFreq = 1;
  // Ticks set one by one with TBM_SETTIC, kept sorted so that TBM_GETTIC counts them from the low
  // end. The two ends of the range are never in here.
  std::vector<int> tics;
  int selStart = 0, selEnd = 0;
  int thumbLength = 20;
  bool dragging = false;
  // Distance along the track from the thumb's middle to the point where it was seized.
  int grab = 0;
  // -1 or 1 while the button is held on the channel, 0 otherwise; the repeat timer pages only
  // while it is set.
  int pageDir = 0;
  bool focused = false;
};

bool Vertical(HWND hwnd) { return (GetWindowLongPtr(hwnd, GWL_STYLE) & TBS_VERT) != 0; }

// The groove runs along the middle, 4 pixels thick and 8 short of each end, which leaves room for
// half a thumb at the extremes. Thumb and PosFromPoint both measure along it, so they must keep
// using the same rectangle.
RECT Channel(HWND hwnd, const TrackData&) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (Vertical(hwnd)) {
    int x = (c.right - c.left) / 2;
    return RECT{x - 2, c.top + 8, x + 2, c.bottom - 8};
  }
  int y = (c.bottom - c.top) / 2;
  return RECT{c.left + 8, y - 2, c.right - 8, y + 2};
}

// Example: a client width of 116 gives a channel from 8 to 108. With range 0 to 100 and pos 25, x
// is 8 + 100 * 25 / 100 = 33 and the thumb spans 28 to 39.
RECT Thumb(HWND hwnd, const TrackData& d) {
  RECT ch = Channel(hwnd, d);
  RECT c;
  GetClientRect(hwnd, &c);
  // At least 1, so an empty range does not divide by zero.
  int span = std::max(1, d.max - d.min);
  if (Vertical(hwnd)) {
    int len = ch.bottom - ch.top;
    // The product is taken in 64 bits, as length times position can pass the range of int when the
    // range is large.
    int y = ch.top + static_cast<int>(static_cast<long long>(len) * (d.pos - d.min) / span);
    // The thumb's length lies across the track and is cut to leave 2 pixels on either side of a
    // thin control.
    int h = std::min<int>(d.thumbLength, c.right - c.left - 4);
    int cx = (c.right - c.left) / 2;
    return RECT{cx - h / 2, y - 5, cx + h / 2, y + 6};
  }
  int len = ch.right - ch.left;
  int x = ch.left + static_cast<int>(static_cast<long long>(len) * (d.pos - d.min) / span);
  int h = std::min<int>(d.thumbLength, c.bottom - c.top - 4);
  int cy = (c.bottom - c.top) / 2;
  return RECT{x - 5, cy - h / 2, x + 6, cy + h / 2};
}

// The parent hears of moves as scroll messages with this window in lParam. The position has only
// 16 bits there: 70000 arrives as 4464, so a parent with a wide range has to ask with TBM_GETPOS.
void Notify(HWND hwnd, WORD code, int pos) {
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  SendMessage(parent, Vertical(hwnd) ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, static_cast<WORD>(pos)),
              reinterpret_cast<LPARAM>(hwnd));
}

// Changes the position without telling the parent, so it also serves the messages a program sends.
// The upper limit is never taken below min, because std::clamp needs its limits in order.
void SetPos(HWND hwnd, TrackData& d, int pos) {
  pos = std::clamp(pos, d.min, std::max(d.min, d.max));
  if (pos == d.pos) return;
  d.pos = pos;
  InvalidateRect(hwnd, nullptr, TRUE);
}

// A move made by the user: the position changes and the parent hears of it.
void UserMove(HWND hwnd, TrackData& d, WORD code) {
  int pos = d.pos;
  switch (code) {
    case TB_LINEUP: pos -= d.line; break;
    case TB_LINEDOWN: pos += d.line; break;
    case TB_PAGEUP: pos -= d.page; break;
    case TB_PAGEDOWN: pos += d.page; break;
    case TB_TOP: pos = d.min; break;
    case TB_BOTTOM: pos = d.max; break;
    default: break;
  }
  SetPos(hwnd, d, pos);
  Notify(hwnd, code, d.pos);
}

// The reverse of Thumb's mapping, rounded to the nearest position by adding half the length. With
// a length of 100 and range 0 to 10, a point 37 along gives (370 + 50) / 100 = 4. Points beyond
// the channel count as its ends.
int PosFromPoint(HWND hwnd, const TrackData& d, POINT p) {
  RECT ch = Channel(hwnd, d);
  int len = Vertical(hwnd) ? ch.bottom - ch.top : ch.right - ch.left;
  int at = Vertical(hwnd) ? p.y - ch.top : p.x - ch.left;
  if (len <= 0) return d.min;
  return d.min + static_cast<int>((static_cast<long long>(std::clamp(at, 0, len)) * (d.max - d.min) + len / 2) / len);
}

void PaintTrack(HWND hwnd, HDC dc, const TrackData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  HWND parent = GetParent(hwnd);
  // The parent picks the background as it does for a static control, so the bar blends into a
  // dialog. A bar without a parent asks itself.
  HBRUSH brush = reinterpret_cast<HBRUSH>(
      SendMessage(parent ? parent : hwnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  if (brush) FillWithBrush(dc, c, brush);
  RECT ch = Channel(hwnd, d);
  RECT e = ch;
  DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  // A frequency of zero or less would never bring the loop to max, so no ticks are drawn then.
  if (!(style & TBS_NOTICKS) && (style & TBS_AUTOTICKS) && d.max > d.min && d.ticFreq > 0) {
    for (int v = d.min; v <= d.max; v += d.ticFreq) {
      // A copy with another pos lets Thumb do the mapping, so each tick sits exactly where the
      // thumb's middle would be for that value.
      TrackData probe = d;
      probe.pos = v;
      RECT t = Thumb(hwnd, probe);
      int mid = Vertical(hwnd) ? (t.top + t.bottom) / 2 : (t.left + t.right) / 2;
      if (Vertical(hwnd)) Line(dc, t.right + 2, mid, t.right + 5, mid, SysColor(COLOR_BTNTEXT));
      else Line(dc, mid, t.bottom + 2, mid, t.bottom + 5, SysColor(COLOR_BTNTEXT));
    }
  }
  if (!(style & TBS_NOTHUMB)) {
    RECT t = Thumb(hwnd, d);
    FillSolid(dc, t, SysColor(COLOR_3DFACE));
    DrawEdge(dc, &t, EDGE_RAISED, BF_RECT);
  }
  if (d.focused) {
    RECT f = c;
    DrawFocusRect(dc, &f);
  }
}

// The shared_ptr keeps the data alive to the end of the message, even if a parent notified on the
// way destroys the window. A window without data answers 0 to everything.
LRESULT CALLBACK TrackProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<TrackData> d = ControlDataOf<TrackData>(hwnd);
  if (!d) return 0;
  switch (msg) {
    case TBM_GETPOS: return d->pos;
    case TBM_GETRANGEMIN: return d->min;
    case TBM_GETRANGEMAX: return d->max;
    case TBM_SETPOS:
      SetPos(hwnd, *d, static_cast<int>(lParam));
      return 0;
    case TBM_SETRANGE:
      // Both limits come packed as signed 16-bit halves; the SHORT casts keep a limit like -10
      // from becoming 65526.
      d->min = static_cast<SHORT>(LOWORD(lParam));
      d->max = static_cast<SHORT>(HIWORD(lParam));
      SetPos(hwnd, *d, d->pos);
      // SetPos repaints only when the position changed, but a new range moves the thumb and ticks
      // even if it did not.
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMIN:
      d->min = static_cast<int>(lParam);
      SetPos(hwnd, *d, d->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETRANGEMAX:
      d->max = static_cast<int>(lParam);
      SetPos(hwnd, *d, d->pos);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETPAGESIZE: {
      int old = d->page;
      d->page = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETPAGESIZE: return d->page;
    case TBM_SETLINESIZE: {
      int old = d->line;
      d->line = static_cast<int>(lParam);
      return old;
    }
    case TBM_GETLINESIZE: return d->line;
    case TBM_SETTICFREQ:
      d->ticFreq = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_SETTIC: {
      int v = static_cast<int>(lParam);
      // Only values strictly inside the range are taken, since the ends have ticks of their own.
      if (v <= d->min || v >= d->max) return FALSE;
      d->tics.push_back(v);
      std::sort(d->tics.begin(), d->tics.end());
      return TRUE;
    }
    case TBM_CLEARTICS:
      d->tics.clear();
      return 0;
    case TBM_GETNUMTICS:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & TBS_NOTICKS) return 0;
      // The 2 stands for the ticks at both ends: ticks set at 25 and 50 in a range of 0 to 100
      // give 4.
      return static_cast<LRESULT>(d->tics.size()) + 2;
    case TBM_GETTIC:
      // wParam is unsigned, so one comparison also turns away a negative index.
      return wParam < d->tics.size() ? d->tics[wParam] : -1;
    case TBM_SETSEL:
      d->selStart = static_cast<SHORT>(LOWORD(lParam));
      d->selEnd = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case TBM_SETSELSTART:
      d->selStart = static_cast<int>(lParam);
      return 0;
    case TBM_SETSELEND:
      d->selEnd = static_cast<int>(lParam);
      return 0;
    case TBM_GETSELSTART: return d->selStart;
    case TBM_GETSELEND: return d->selEnd;
    case TBM_CLEARSEL:
      d->selStart = d->selEnd = 0;
      return 0;
    case TBM_GETTHUMBRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Thumb(hwnd, *d);
      return 0;
    case TBM_GETCHANNELRECT:
      if (lParam) *reinterpret_cast<RECT*>(lParam) = Channel(hwnd, *d);
      return 0;
    case TBM_SETTHUMBLENGTH:
      d->thumbLength = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TBM_GETTHUMBLENGTH: return d->thumbLength;
    case WM_GETDLGCODE:
      // Without this a dialog would use the arrow keys to move the focus between controls.
      return DLGC_WANTARROWS;
    case WM_KEYDOWN:
      switch (wParam) {
        case VK_LEFT:
        case VK_UP: UserMove(hwnd, *d, TB_LINEUP); break;
        case VK_RIGHT:
        case VK_DOWN: UserMove(hwnd, *d, TB_LINEDOWN); break;
        case VK_PRIOR: UserMove(hwnd, *d, TB_PAGEUP); break;
        case VK_NEXT: UserMove(hwnd, *d, TB_PAGEDOWN); break;
        case VK_HOME: UserMove(hwnd, *d, TB_TOP); break;
        case VK_END: UserMove(hwnd, *d, TB_BOTTOM); break;
        default: break;
      }
      return 0;
    case WM_KEYUP:
      // Closes the series of moves that holding one of these keys produced.
      if (wParam == VK_LEFT || wParam == VK_UP || wParam == VK_RIGHT || wParam == VK_DOWN || wParam == VK_PRIOR ||
          wParam == VK_NEXT || wParam == VK_HOME || wParam == VK_END)
        Notify(hwnd, TB_ENDTRACK, 0);
      return 0;
    case WM_LBUTTONDOWN: {
      if (GetFocus() != hwnd) SetFocus(hwnd);
      // The coordinates are signed: with the mouse captured they can be negative, left of or above
      // the window.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      RECT t = Thumb(hwnd, *d);
      // Capture brings the moves and the release here even when the pointer leaves the window.
      SetCapture(hwnd);
      if (PtInRect(&t, p)) {
        d->dragging = true;
        // Kept so the thumb does not jump to centre itself on the pointer. A thumb from 28 to 39
        // has its middle at 33; seized at 36, grab is 3, and moving the pointer to 56 puts the
        // middle at 53.
        d->grab = Vertical(hwnd) ? p.y - (t.top + t.bottom) / 2 : p.x - (t.left + t.right) / 2;
      } else {
        bool before = Vertical(hwnd) ? p.y < t.top : p.x < t.left;
        d->pageDir = before ? -1 : 1;
        UserMove(hwnd, *d, before ? TB_PAGEUP : TB_PAGEDOWN);
        // A longer wait before the first repeat, so a plain click pages once. WM_TIMER then sets
        // the same timer id again with 100 ms, which replaces this one.
        SetTimer(hwnd, kPageTimer, 400, nullptr);
      }
      return 0;
    }
    case WM_MOUSEMOVE:
      if (d->dragging) {
        POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        if (Vertical(hwnd)) p.y -= d->grab;
        else p.x -= d->grab;
        int pos = PosFromPoint(hwnd, *d, p);
        // Many mouse moves map to the same position; the parent hears only of real changes.
        if (pos != d->pos) {
          SetPos(hwnd, *d, pos);
          Notify(hwnd, TB_THUMBTRACK, d->pos);
        }
      }
      return 0;
    case WM_TIMER:
      // A tick still queued when the button came up finds pageDir at 0 and does nothing.
      if (wParam == kPageTimer && d->pageDir) {
        UserMove(hwnd, *d, d->pageDir < 0 ? TB_PAGEUP : TB_PAGEDOWN);
        SetTimer(hwnd, kPageTimer, 100, nullptr);
      }
      return 0;
    case WM_LBUTTONUP:
    // Also reached when another window takes the capture, so a drag cannot stay stuck.
    case WM_CAPTURECHANGED: {
      bool was = d->dragging || d->pageDir;
      KillTimer(hwnd, kPageTimer);
      if (d->dragging) Notify(hwnd, TB_THUMBPOSITION, d->pos);
      // The flags must be cleared before ReleaseCapture, which sends WM_CAPTURECHANGED back into
      // this procedure. That inner call then finds nothing going on, and the parent gets
      // TB_ENDTRACK once.
      d->dragging = false;
      d->pageDir = 0;
      if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
      if (was) Notify(hwnd, TB_ENDTRACK, 0);
      return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      d->focused = msg == WM_SETFOCUS;
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintTrack(hwnd, dc, *d); });
  }
}

// --- Up-down ----------------------------------------------------------------

struct UpDownData : ControlData {
  int lower = 100, upper = 0, pos = 0;  // the platform's default range
  // Not owned, and it may be destroyed at any time, so it is checked with IsWindow before use.
  HWND buddy = nullptr;
  int base = 10;
  std::vector<UDACCEL> accel{{0, 1}};
  int pressed = 0;  // +1 the up arrow, -1 the down arrow
};

// Windows whose arrow keys step an up-down control (UDS_ARROWKEYS).
SubclassTable& Buddies() {
  static auto* t = new SubclassTable;
  return *t;
}

// With lower 100 and upper 0, std::clamp would get its limits the wrong way round, so they are
// sorted first: 150 becomes 100.
int Clamp(const UpDownData& d, int pos) { return std::clamp(pos, std::min(d.lower, d.upper), std::max(d.lower, d.upper)); }

std::string FormatPos(HWND hwnd, const UpDownData& d, int pos) {
  char buf[32];
  if (d.base == 16) {
    // At least four hex digits: 255 is written 0x00FF. ReadBuddy can read this back, as strtol in
    // base 16 accepts the 0x.
    std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(pos));
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%d", pos);
  std::string s = buf;
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_NOTHOUSANDS)) {
    // Thousands separators, as the locale of the suite writes them.
    size_t digitsStart = (s[0] == '-') ? 1 : 0;
    // Works from the right, so the places still to come do not shift: 1234567 becomes 1234,567 and
    // then 1,234,567. Stopping at digitsStart keeps a comma from following the minus sign, so -123
    // stays as it is.
    for (int i = static_cast<int>(s.size()) - 3; i > static_cast<int>(digitsStart); i -= 3)
      s.insert(static_cast<size_t>(i), ",");
  }
  return s;
}

// Writes the position into the buddy's text, only under UDS_SETBUDDYINT. Each place that changes
// pos or base calls it, so text and position stay in step.
void UpdateBuddy(HWND hwnd, const UpDownData& d) {
  if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_SETBUDDYINT) || !IsWindow(d.buddy)) return;
  SetWindowText(d.buddy, FormatPos(hwnd, d, d.pos).c_str());
}

// The position the buddy's text shows; false when it is not a number.
bool ReadBuddy(const UpDownData& d, int* pos) {
  if (!IsWindow(d.buddy)) return false;
  char text[64];
  GetWindowText(d.buddy, text, sizeof text);
  std::string s;
  for (const char* p = text; *p; ++p)
    if (*p != ',' && *p != ' ') s += *p;
  // strtol would take an empty text as 0 with nothing left over, so it has to be refused here.
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, d.base == 16 ? 16 : 10);
  // Anything after the digits makes the text no number: 12x is refused rather than read as 12.
  // *pos is then left untouched.
  if (!end || *end) return false;
  *pos = static_cast<int>(v);
  return true;
}

// One step from an arrow, a key or the buddy; direction is 1 for up and -1 for down. The parent is
// asked first, then position, buddy text and parent follow in that order, so a parent reading
// either one sees the new value.
void Step(HWND hwnd, UpDownData& d, int direction) {
  int inc = d.accel.empty() ? 1 : static_cast<int>(d.accel[0].nInc);
  // Up always heads for the upper limit. With lower 100 and upper 0 the sign is -1, so up from 5
  // goes to 4.
  int sign = d.upper >= d.lower ? 1 : -1;
  int current = d.pos;
  if (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_SETBUDDYINT) {
    int fromBuddy;
    // The user may have typed in the buddy since the last step: with pos at 10 and 50 typed, up by
    // 1 gives 51. Unreadable text leaves pos as the start.
    if (ReadBuddy(d, &fromBuddy)) current = fromBuddy;
  }
  NMUPDOWN nm{};
  nm.iPos = current;
  nm.iDelta = direction * sign * inc;
  if (SendNotify(hwnd, GetParent(hwnd), UDN_DELTAPOS, &nm.hdr)) return;  // the parent refused
  // The delta is read back from the notification, so the parent can change the step's size as well
  // as refuse it.
  int next = current + nm.iDelta;
  int lo = std::min(d.lower, d.upper), hi = std::max(d.lower, d.upper);
  if (next < lo || next > hi) {
    // In a range of 0 to 10, up from 10 gives 11: wrapping goes to 0, otherwise it stays at 10.
    if (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_WRAP) next = next < lo ? hi : lo;
    else next = std::clamp(next, lo, hi);
  }
  d.pos = next;
  UpdateBuddy(hwnd, d);
  HWND parent = GetParent(hwnd);
  if (parent)
    SendMessage(parent, (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL,
                MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(d.pos)), reinterpret_cast<LPARAM>(hwnd));
}

// Stands in for the buddy's window procedure. Up and Down go to the up-down control and are
// swallowed, so an edit field does not also move its caret; all else goes on to the buddy's own
// procedure, as do these keys once the control is gone.
LRESULT CALLBACK BuddyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  SubclassTable::Entry hook = Buddies().Find(hwnd, msg);
  if (msg == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN) && IsWindow(hook.control)) {
    if (std::shared_ptr<UpDownData> d = ControlDataOf<UpDownData>(hook.control))
      Step(hook.control, *d, wParam == VK_UP ? 1 : -1);
    return 0;
  }
  return SubclassTable::CallOwn(hook, hwnd, msg, wParam, lParam);
}

// Stores the buddy, places the control beside it if the style asks, hooks its arrow keys and
// writes the position into it. A null or dead window is only stored, which leaves the control
// without a working buddy.
void AttachBuddy(HWND hwnd, UpDownData& d, HWND buddy) {
  d.buddy = buddy;
  if (!IsWindow(buddy)) return;
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  if (style & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT)) {
    // The control sits beside its buddy, which gives up the room.
    RECT br, mine;
    GetWindowRect(buddy, &br);
    GetWindowRect(hwnd, &mine);
    HWND parent = GetParent(buddy);
    POINT tl{br.left, br.top};
    // MoveWindow takes coordinates of the parent's client area, while GetWindowRect gives screen
    // ones.
    if (parent) ScreenToClient(parent, &tl);
    // The buddy's outer width stays the same for the pair. A buddy 100 wide at x = 10 and a
    // control of 17, aligned right: the buddy shrinks to 83 and the control goes to x = 93.
    int w = std::max<int>(mine.right - mine.left, GetSystemMetrics(SM_CXVSCROLL));
    int bw = br.right - br.left - w;
    int h = br.bottom - br.top;
    if (style & UDS_ALIGNRIGHT) {
      MoveWindow(buddy, tl.x, tl.y, bw, h, TRUE);
      MoveWindow(hwnd, tl.x + bw, tl.y, w, h, TRUE);
    } else {
      MoveWindow(buddy, tl.x + w, tl.y, bw, h, TRUE);
      MoveWindow(hwnd, tl.x, tl.y, w, h, TRUE);
    }
  }
  if (style & UDS_ARROWKEYS) Buddies().Install(buddy, hwnd, BuddyProc);
  UpdateBuddy(hwnd, d);
}

// The first half, a, holds the left or up arrow and the second the right or down arrow. The halves
// meet at the same midpoint that the hit test in UpDownProc uses.
void PaintUpDown(HWND hwnd, HDC dc, const UpDownData& d, bool horizontal) {
  RECT c;
  GetClientRect(hwnd, &c);
  RECT a = c, b = c;
  if (horizontal) {
    a.right = c.right / 2;
    b.left = c.right / 2;
  } else {
    a.bottom = c.bottom / 2;
    b.top = c.bottom / 2;
  }
  UINT off = IsWindowEnabled(hwnd) ? 0 : DFCS_INACTIVE;
  // pressed tells the direction, not the half. Up is the first half of a vertical control but the
  // second half of a horizontal one, so the signs swap.
  UINT upPushed = d.pressed == (horizontal ? -1 : 1) ? DFCS_PUSHED : 0;
  UINT downPushed = d.pressed == (horizontal ? 1 : -1) ? DFCS_PUSHED : 0;
  DrawFrameControl(dc, &a, DFC_SCROLL, (horizontal ? DFCS_SCROLLLEFT : DFCS_SCROLLUP) | off | upPushed);
  DrawFrameControl(dc, &b, DFC_SCROLL, (horizontal ? DFCS_SCROLLRIGHT : DFCS_SCROLLDOWN) | off | downPushed);
}

// Like the track bar, holds its data by shared_ptr while parent and buddy are being called.
LRESULT CALLBACK UpDownProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<UpDownData> d = ControlDataOf<UpDownData>(hwnd);
  if (!d) return 0;
  bool horizontal = (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_HORZ) != 0;
  switch (msg) {
    case WM_CREATE:
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_AUTOBUDDY) {
        HWND prev = GetWindow(hwnd, GW_HWNDNEXT);  // created before it: below in the z-order
        if (!prev) prev = GetWindow(hwnd, GW_HWNDPREV);
        AttachBuddy(hwnd, *d, prev);
      }
      return 0;
    case UDM_SETRANGE:
      // The upper limit is in the low word here, while UDM_SETRANGE32 takes the lower limit first,
      // in wParam.
      d->upper = static_cast<SHORT>(LOWORD(lParam));
      d->lower = static_cast<SHORT>(HIWORD(lParam));
      return 0;
    case UDM_GETRANGE:
      return MAKELONG(static_cast<WORD>(d->upper), static_cast<WORD>(d->lower));
    case UDM_SETRANGE32:
      d->lower = static_cast<int>(wParam);
      d->upper = static_cast<int>(lParam);
      return 0;
    case UDM_GETRANGE32:
      if (wParam) *reinterpret_cast<int*>(wParam) = d->lower;
      if (lParam) *reinterpret_cast<int*>(lParam) = d->upper;
      return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
      int old = d->pos;
      // The 16-bit form carries a signed value in the low word of lParam; the other form uses the
      // whole of it. The answer is the position before the change.
      d->pos = Clamp(*d, msg == UDM_SETPOS ? static_cast<SHORT>(LOWORD(lParam)) : static_cast<int>(lParam));
      UpdateBuddy(hwnd, *d);
      return old;
    }
    case UDM_GETPOS:
    case UDM_GETPOS32: {
      bool error = false;
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & UDS_SETBUDDYINT) {
        int pos;
        // The text the user sees counts as the position, clamped to the range. If it cannot be
        // read, the last known position is returned with the error mark: the BOOL for
        // UDM_GETPOS32, a 1 in the high word for UDM_GETPOS.
        if (ReadBuddy(*d, &pos)) d->pos = Clamp(*d, pos);
        else error = true;
      }
      if (msg == UDM_GETPOS32) {
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = error ? TRUE : FALSE;
        return d->pos;
      }
      return MAKELONG(static_cast<WORD>(d->pos), error ? 1 : 0);
    }
    case UDM_SETBUDDY: {
      HWND old = d->buddy;
      AttachBuddy(hwnd, *d, reinterpret_cast<HWND>(wParam));
      return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
      return reinterpret_cast<LRESULT>(d->buddy);
    case UDM_SETACCEL: {
      const UDACCEL* a = reinterpret_cast<const UDACCEL*>(lParam);
      if (!a || wParam == 0) return FALSE;
      // The table is copied, so the caller may free its own; more than 64 entries are cut off.
      d->accel.assign(a, a + std::min<WPARAM>(wParam, 64));
      return TRUE;
    }
    case UDM_GETACCEL: {
      UDACCEL* out = reinterpret_cast<UDACCEL*>(lParam);
      for (size_t i = 0; out && i < std::min<size_t>(wParam, d->accel.size()); ++i) out[i] = d->accel[i];
      // The full count is returned even when less was copied or no buffer was given, so a caller
      // can ask for the size first.
      return static_cast<LRESULT>(d->accel.size());
    }
    case UDM_SETBASE: {
      // A base other than 10 or 16 changes nothing, and 0 tells the caller so.
      if (wParam != 10 && wParam != 16) return 0;
      int old = d->base;
      d->base = static_cast<int>(wParam);
      UpdateBuddy(hwnd, *d);
      return old;
    }
    case UDM_GETBASE:
      return d->base;
    case WM_LBUTTONDOWN: {
      RECT c;
      GetClientRect(hwnd, &c);
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      // Right half or top half means up, matching what PaintUpDown draws.
      bool up = horizontal ? p.x >= c.right / 2 : p.y < c.bottom / 2;
      d->pressed = up ? 1 : -1;
      SetCapture(hwnd);
      InvalidateRect(hwnd, nullptr, FALSE);
      Step(hwnd, *d, d->pressed);
      return 0;
    }
    case WM_LBUTTONUP:
    case WM_CAPTURECHANGED:
      if (d->pressed) {
        // Cleared before ReleaseCapture, whose WM_CAPTURECHANGED comes back here and must find
        // nothing pressed; otherwise SB_ENDSCROLL would go out twice.
        d->pressed = 0;
        if (msg == WM_LBUTTONUP && GetCapture() == hwnd) ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        HWND parent = GetParent(hwnd);
        if (parent)
          SendMessage(parent, horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, static_cast<WORD>(d->pos)),
                      reinterpret_cast<LPARAM>(hwnd));
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_UP || wParam == VK_RIGHT) Step(hwnd, *d, 1);
      if (wParam == VK_DOWN || wParam == VK_LEFT) Step(hwnd, *d, -1);
      return 0;
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintUpDown(hwnd, dc, *d, horizontal); });
  }
}

// --- Tab control ------------------------------------------------------------

struct TabItem {
  std::string text;
  int image = -1;
  LPARAM param = 0;
  DWORD state = 0;
};

// cur is the selected tab, or -1 for none, and has to be moved along when tabs are inserted or
// removed before it. A fixed.cx of 0 means each tab is as wide as its text needs.
struct TabData : ControlData {
  std::vector<TabItem> items;
  int cur = -1;
  int focus = -1;
  SIZE fixed{0, 0};
};

int TabHeight(HWND hwnd) { return FontHeight(hwnd) + 8; }

// Places the tabs in a single row from x = 2, one rectangle per item in the same order, so an
// index serves both. Painting, hit testing and TCM_GETITEMRECT all use it and so agree. A text 30
// wide gives a tab of 42, from 2 to 44, and the next starts at 44.
std::vector<RECT> TabRects(HWND hwnd, const TabData& d) {
  std::vector<RECT> r;
  // The screen's DC is only for measuring text, so this works outside painting too; it must be
  // released again.
  HDC dc = GetDC(nullptr);
  int x = 2, h = TabHeight(hwnd);
  for (const TabItem& it : d.items) {
    int w = d.fixed.cx > 0 ? d.fixed.cx : LabelSize(dc, ControlFont(hwnd), it.text).cx + 12;
    r.push_back(RECT{x, 2, x + w, 2 + h});
    x += w;
  }
  ReleaseDC(nullptr, dc);
  return r;
}

// Returns true only if the selection moved. Indices outside the row are turned down here, so the
// arrow keys can pass cur - 1 or cur + 1 unchecked.
bool SelectTab(HWND hwnd, TabData& d, int index, bool byUser) {
  if (index < 0 || index >= static_cast<int>(d.items.size()) || index == d.cur) return false;
  // Sent while cur is still the old tab, so the parent can save its page; a nonzero answer keeps
  // that tab. TCN_SELCHANGE follows once cur is the new one. A change by the program sends
  // neither.
  if (byUser && SendNotify(hwnd, GetParent(hwnd), TCN_SELCHANGING, nullptr)) return false;
  d.cur = index;
  d.focus = index;
  InvalidateRect(hwnd, nullptr, TRUE);
  if (byUser) SendNotify(hwnd, GetParent(hwnd), TCN_SELCHANGE, nullptr);
  return true;
}

// Fills only the fields the caller's mask names. The text is cut to the caller's buffer, and a
// missing or empty buffer is skipped.
void CopyItem(const TabItem& it, TCITEM* out) {
  if (!out) return;
  if ((out->mask & TCIF_TEXT) && out->pszText && out->cchTextMax > 0)
    host::CopyBounded(out->pszText, static_cast<size_t>(out->cchTextMax), it.text);
  if (out->mask & TCIF_IMAGE) out->iImage = it.image;
  if (out->mask & TCIF_PARAM) out->lParam = it.param;
  if (out->mask & TCIF_STATE) out->dwState = it.state & out->dwStateMask;
}

// The counterpart of CopyItem: fields not named in the mask keep their value, so a caller can
// change the text alone.
void ApplyItem(TabItem& it, const TCITEM* in) {
  if (!in) return;
  if ((in->mask & TCIF_TEXT) && in->pszText) it.text = in->pszText;
  if (in->mask & TCIF_IMAGE) it.image = in->iImage;
  if (in->mask & TCIF_PARAM) it.param = in->lParam;
  // Only the bits in dwStateMask change: state 5 with mask 3 and new bits 2 gives 4 | 2 = 6.
  if (in->mask & TCIF_STATE) it.state = (it.state & ~in->dwStateMask) | (in->dwState & in->dwStateMask);
}

void PaintTabs(HWND hwnd, HDC dc, const TabData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  FillSolid(dc, c, SysColor(COLOR_3DFACE));
  RECT body{c.left, c.top + TabHeight(hwnd) + 2, c.right, c.bottom};
  DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
  std::vector<RECT> rects = TabRects(hwnd, d);
  for (size_t i = 0; i < rects.size(); ++i) {
    RECT r = rects[i];
    bool sel = static_cast<int>(i) == d.cur;
    if (sel) InflateRect(&r, 2, 2);
    // A normal tab ends at the page's top edge. The selected one goes a pixel further and is
    // filled over that edge, so tab and page look joined; the page must therefore be drawn first.
    r.bottom = body.top + (sel ? 1 : 0);
    FillSolid(dc, r, SysColor(COLOR_3DFACE));
    DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
    Label(dc, ControlFont(hwnd), d.items[i].text, r, DT_CENTER | DT_VCENTER | DT_SINGLELINE, SysColor(COLOR_BTNTEXT));
  }
}

// n is the number of tabs on entry; the messages that take an index check it against n before
// touching items.
LRESULT CALLBACK TabProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<TabData> d = ControlDataOf<TabData>(hwnd);
  if (!d) return 0;
  int n = static_cast<int>(d->items.size());
  switch (msg) {
    case TCM_INSERTITEM: {
      const TCITEM* in = reinterpret_cast<const TCITEM*>(lParam);
      if (!in) return -1;
      // An index past the end appends.
      int at = std::clamp(static_cast<int>(wParam), 0, n);
      TabItem it;
      ApplyItem(it, in);
      d->items.insert(d->items.begin() + at, it);
      // The first tab becomes the selected one without a notice. Later, a tab put at or before the
      // selected one pushes it along: with cur 2, an insert at 1 makes it 3.
      if (d->cur < 0) d->cur = 0;
      else if (at <= d->cur) ++d->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return at;
    }
    case TCM_SETITEM:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      ApplyItem(d->items[wParam], reinterpret_cast<const TCITEM*>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEM:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      CopyItem(d->items[wParam], reinterpret_cast<TCITEM*>(lParam));
      return TRUE;
    case TCM_DELETEITEM:
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      d->items.erase(d->items.begin() + static_cast<long>(wParam));
      // Removing the selected tab leaves none selected and picks no neighbour. Removing one before
      // it shifts the index: cur 3 becomes 2 when tab 1 goes.
      if (d->cur == static_cast<int>(wParam)) d->cur = -1;
      else if (d->cur > static_cast<int>(wParam)) --d->cur;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      d->items.clear();
      d->cur = d->focus = -1;
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TCM_GETITEMCOUNT: return n;
    case TCM_GETCURSEL: return d->cur;
    case TCM_SETCURSEL: {
      int old = d->cur;
      // -1 is the answer for a bad index, and also the old value when no tab was selected.
      if (static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return -1;
      SelectTab(hwnd, *d, static_cast<int>(wParam), false);
      return old;
    }
    // Until a tab has been given the focus, the selected one stands for it.
    case TCM_GETCURFOCUS: return d->focus < 0 ? d->cur : d->focus;
    case TCM_SETCURFOCUS:
      d->focus = static_cast<int>(wParam);
      return 0;
    case TCM_GETITEMRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r || static_cast<int>(wParam) < 0 || static_cast<int>(wParam) >= n) return FALSE;
      *r = TabRects(hwnd, *d)[wParam];
      return TRUE;
    }
    case TCM_HITTEST: {
      auto* hit = reinterpret_cast<TCHITTESTINFO*>(lParam);
      if (!hit) return -1;
      std::vector<RECT> rects = TabRects(hwnd, *d);
      for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], hit->pt)) {
          hit->flags = TCHT_ONITEMLABEL;
          return static_cast<LRESULT>(i);
        }
      hit->flags = TCHT_NOWHERE;
      return -1;
    }
    case TCM_ADJUSTRECT: {
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (!r) return 0;
      int top = TabHeight(hwnd) + 2;
      // A nonzero wParam turns a page area into the control rectangle that surrounds it; zero goes
      // the other way, and the two undo each other. With a font height of 13, TabHeight is 21 and
      // the top offset 25: 0, 0, 200, 100 becomes 4, 25, 196, 96.
      if (wParam) {
        r->left -= 4;
        r->right += 4;
        r->top -= top + 2;
        r->bottom += 4;
      } else {
        r->left += 4;
        r->right -= 4;
        r->top += top + 2;
        r->bottom -= 4;
      }
      return 0;
    }
    case TCM_SETITEMSIZE: {
      LRESULT old = MAKELONG(d->fixed.cx, d->fixed.cy);
      d->fixed = SIZE{LOWORD(lParam), HIWORD(lParam)};
      InvalidateRect(hwnd, nullptr, TRUE);
      return old;
    }
    case TCM_GETROWCOUNT:
      return 1;
    case WM_GETDLGCODE:
      // Keeps a dialog from using the arrow keys for itself, so that WM_KEYDOWN can switch tabs
      // with them.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_KEYDOWN:
      if (wParam == VK_LEFT) SelectTab(hwnd, *d, d->cur - 1, true);
      if (wParam == VK_RIGHT) SelectTab(hwnd, *d, d->cur + 1, true);
      return 0;
    case WM_LBUTTONDOWN: {
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      std::vector<RECT> rects = TabRects(hwnd, *d);
      for (size_t i = 0; i < rects.size(); ++i)
        if (PtInRect(&rects[i], p)) {
          if (!(GetWindowLongPtr(hwnd, GWL_STYLE) & TCS_FOCUSNEVER)) SetFocus(hwnd);
          // SelectTab also returns false when the parent refuses the change. Comparing with cur
          // tells that apart from a click on the tab already selected, and only the latter sends
          // NM_CLICK.
          if (!SelectTab(hwnd, *d, static_cast<int>(i), true) && static_cast<int>(i) == d->cur)
            SendNotify(hwnd, GetParent(hwnd), NM_CLICK, nullptr);
          break;
        }
      return 0;
    }
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { PaintTabs(hwnd, dc, *d); });
  }
}

// These constants exist for their initialisers, which register the three window classes when the
// program's statics are set up.
const bool gTrackClass = RegisterControlClass(TRACKBAR_CLASS, TrackProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);
const bool gUpDownClass = RegisterControlClass(UPDOWN_CLASS, UpDownProc, CS_HREDRAW | CS_VREDRAW);
const bool gTabClass = RegisterControlClass(WC_TABCONTROL, TabProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

}  // namespace
}  // namespace host::user

// Returns null if the window could not be made. The caller passes upper before lower, while
// UDM_SETRANGE32 wants lower in wParam and upper in lParam.
HWND CreateUpDownControl(DWORD style, int x, int y, int cx, int cy, HWND parent, int id, HINSTANCE instance,
                         HWND buddy, int upper, int lower, int pos) {
  HWND h = CreateWindowEx(0, UPDOWN_CLASS, "", style, x, y, cx, cy, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), instance, nullptr);
  if (!h) return nullptr;
  // The order matters: UDM_SETPOS32 clamps to the range, so the range comes first. With the
  // default of 0 to 100 still in place, a pos of 500 would end as 100. The buddy comes before the
  // position so that it shows the final value.
  SendMessage(h, UDM_SETRANGE32, static_cast<WPARAM>(lower), upper);
  if (buddy) SendMessage(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(buddy), 0);
  SendMessage(h, UDM_SETPOS32, 0, pos);
  return h;
}
