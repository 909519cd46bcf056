// The toolbar control: a row of buttons with images from bitmap strips and
// optional texts; clicks reach the parent as WM_COMMAND.
#include <algorithm>
#include <cstring>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Edges.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/CommCtrl.h"
#include "host/user/CommonControls.h"
#include "host/user/Cursors.h"
#include "host/user/Draw.h"
#include "host/user/Images.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/ToolbarCustomize.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// Lays out, paints and runs a row of buttons, and sends clicks to the parent or to the window set
// by TB_SETPARENT. Button rectangles are not stored: Layout works them out from the buttons, sizes
// and styles whenever painting, hit testing or the tool tips need them. A mouse press spans
// several messages: button down records a pressed or dragged index and takes the capture, and
// button up clears it, then calls Click or moves the button. The tip control keeps its own copies
// of the rectangles, so UpdateTips has to follow changes of layout. CreateToolbarEx builds a bar
// by sending these same messages in a fixed order.
struct Strip {
  HBITMAP bitmap = nullptr;
  // True only for a bitmap loaded by AddBitmap. The destructor deletes those and leaves handles
  // supplied by the caller alone.
  bool owned = false;
  // The strip answers for image numbers from first up to first + count - 1, even when it has no
  // bitmap.
  int first = 0;
  int count = 0;
};

struct ToolbarData : ControlData {
  std::vector<TBBUTTON> buttons;
  std::vector<std::string> strings;
  std::vector<Strip> strips;
  // The number the next added strip starts at, which is the sum of the counts so far.
  int images = 0;
  SIZE buttonSize{24, 22};
  SIZE bitmapSize{16, 15};
  HWND notify = nullptr;  // where commands go (the parent unless TB_SETPARENT)
  HWND tooltips = nullptr;
  // A position in buttons, not a command id; -1 when the mouse holds no button down.
  int pressed = -1;
  // Cleared before the bar itself calls ReleaseCapture, so WM_CAPTURECHANGED can tell a capture
  // lost to another window from a normal release.
  bool captured = false;
  int dragged = -1;  // the button moved by the mouse on an adjustable bar
  int indent = 0;
  int rows = 1;
  DWORD exStyle = 0;
  ~ToolbarData() override {
    for (Strip& s : strips)
      if (s.owned && s.bitmap) DeleteObject(s.bitmap);
  }
};

HWND NotifyWindow(HWND hwnd, const ToolbarData& d) { return d.notify ? d.notify : GetParent(hwnd); }

// Finds the first button with this command id. Separators are passed over even when their
// idCommand matches.
int IndexOf(const ToolbarData& d, int id) {
  for (size_t i = 0; i < d.buttons.size(); ++i)
    if (d.buttons[i].idCommand == id && !(d.buttons[i].fsStyle & TBSTYLE_SEP)) return static_cast<int>(i);
  return -1;
}

// iString is either a position in strings or, above 0xFFFF, a pointer to the text itself. With
// three strings added, 2 gives the third one and 5 gives an empty text.
std::string TextOf(const ToolbarData& d, const TBBUTTON& b) {
  if (b.iString >= 0 && static_cast<size_t>(b.iString) < d.strings.size()) return d.strings[static_cast<size_t>(b.iString)];
  if (b.iString > 0xFFFF) return reinterpret_cast<const char*>(b.iString);
  return {};
}

// The width of the arrow part of a drop-down button with its own arrow.
constexpr int kDropArrowWidth = 12;

// Both the button's style and the bar's extended style are needed. Layout, Paint and the click
// code share this test, so the widened box, the drawn arrow and the clickable arrow stay in step.
bool HasArrowPart(const ToolbarData& d, const TBBUTTON& b) {
  return (b.fsStyle & TBSTYLE_DROPDOWN) && (d.exStyle & TBSTYLE_EX_DRAWDDARROWS);
}

// Button rectangles, left to right; hidden buttons are empty.
std::vector<RECT> Layout(HWND hwnd, const ToolbarData& d) {
  // Holds one box per button at the same index, which callers rely on. That is why a hidden button
  // still gets an entry.
  std::vector<RECT> boxes;
  RECT c;
  GetClientRect(hwnd, &c);
  bool wrapable = (GetWindowLongPtr(hwnd, GWL_STYLE) & TBSTYLE_WRAPABLE) != 0;
  int x = d.indent + 2, y = 2;
  for (const TBBUTTON& b : d.buttons) {
    if (b.fsState & TBSTATE_HIDDEN) {
      boxes.push_back(RECT{0, 0, 0, 0});
      continue;
    }
    // For a separator iBitmap is not an image but its width, with 8 pixels when it is not
    // positive.
    int w = (b.fsStyle & TBSTYLE_SEP) ? (b.iBitmap > 0 ? b.iBitmap : 8) : d.buttonSize.cx;
    if (HasArrowPart(d, b)) w += kDropArrowWidth;
    // The last test keeps a button wider than the bar from leaving an empty row above itself. With
    // default sizes and a client width of 60, two buttons take 2 to 26 and 26 to 50; the third
    // would end at 74, so it starts a new row at x 2, y 24.
    if (wrapable && x + w > c.right && x > d.indent + 2) {
      x = d.indent + 2;
      y += d.buttonSize.cy;
    }
    boxes.push_back(RECT{x, y, x + w, y + d.buttonSize.cy});
    x += w;
    // This state ends the row after the button, whether or not the bar has the wrapping style.
    if (b.fsState & TBSTATE_WRAP) {
      x = d.indent + 2;
      y += d.buttonSize.cy;
    }
  }
  return boxes;
}

void AutoSize(HWND hwnd, const ToolbarData& d) {
  LONG_PTR style = GetWindowLongPtr(hwnd, GWL_STYLE);
  // With either style the owner places and sizes the bar.
  if (style & (CCS_NORESIZE | CCS_NOPARENTALIGN)) return;
  HWND parent = GetParent(hwnd);
  if (!parent) return;
  RECT pr;
  GetClientRect(parent, &pr);
  std::vector<RECT> boxes = Layout(hwnd, d);
  int bottom = d.buttonSize.cy;
  // Takes the lowest row, and the height of one button when there are none. A single row of
  // default buttons ends at 24, which makes the bar 28 high.
  for (const RECT& r : boxes) bottom = std::max<int>(bottom, r.bottom);
  int h = bottom + 4;
  // CCS_BOTTOM consists of both low bits, and the other placements use one of them, so the two
  // bits are compared together.
  bool atBottom = (style & 3) == CCS_BOTTOM;
  SetWindowPos(hwnd, nullptr, 0, atBottom ? pr.bottom - h : 0, pr.right, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Returns the number of the strip's first image, or -1 for bad arguments. After strips of 5 and 3
// images the second one starts at 5, and the next will start at 8.
int AddBitmap(HWND, ToolbarData& d, int count, const TBADDBITMAP* add) {
  if (!add || count < 0) return -1;
  Strip s;
  s.first = d.images;
  s.count = count;
  if (add->hInst == HINST_COMMCTRL) {
    // The standard images of the system are not drawn here; they take their numbers.
  } else if (!add->hInst) {
    // Without a module nID is a bitmap handle. It stays the caller's, so owned remains false.
    s.bitmap = reinterpret_cast<HBITMAP>(add->nID);
  } else {
    s.bitmap = LoadBitmap(add->hInst, MAKEINTRESOURCE(add->nID));
    // A strip whose bitmap fails to load is still added, so the numbers of later images do not
    // shift.
    s.owned = s.bitmap != nullptr;
  }
  d.strips.push_back(s);
  d.images += count;
  return s.first;
}

void DrawImage(HDC dc, const ToolbarData& d, int image, int x, int y, bool enabled) {
  for (const Strip& s : d.strips) {
    if (image < s.first || image >= s.first + s.count || !s.bitmap) continue;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, s.bitmap);
    // The images lie side by side in the strip: with a width of 16, image 7 of a strip that starts
    // at 5 begins at pixel 32.
    const int sx = (image - s.first) * d.bitmapSize.cx;
    if (enabled) {
      BitBlt(dc, x, y, d.bitmapSize.cx, d.bitmapSize.cy, mem, sx, 0, SRCCOPY);
    } else {
      // A disabled picture keeps its shape: its dark parts in the shadow
      // colour over a highlight one pixel down and to the right, on the face.
      const int w = d.bitmapSize.cx, h = d.bitmapSize.cy;
      const COLORREF face = SysColor(COLOR_3DFACE);
      std::vector<bool> dark(static_cast<size_t>(w) * h, false);
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
          const COLORREF c = GetPixel(mem, sx + i, j);
          // Brightness from 0 to 255 in whole numbers, as the weights add up to 1000. Pure red
          // gives 76 and counts as dark, while pure green gives 149 and does not.
          const int lum = (299 * GetRValue(c) + 587 * GetGValue(c) + 114 * GetBValue(c)) / 1000;
          // The face colour is background even if the system face is itself dark, and GetPixel
          // returns CLR_INVALID for a point outside the bitmap.
          dark[static_cast<size_t>(j * w + i)] = c != face && c != CLR_INVALID && lum < 128;
        }
      RECT r{x, y, x + w, y + h};
      FillSolid(dc, r, face);
      // The highlight goes first, so the shadow pass wins where the two overlap.
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
          if (dark[static_cast<size_t>(j * w + i)]) SetPixelV(dc, x + i + 1, y + j + 1, SysColor(COLOR_3DHILIGHT));
      for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
          if (dark[static_cast<size_t>(j * w + i)]) SetPixelV(dc, x + i, y + j, SysColor(COLOR_3DSHADOW));
    }
    // A bitmap can be selected into only one device context at a time, so it is released here for
    // the next draw.
    SelectObject(mem, old);
    DeleteDC(mem);
    return;
  }
}

void Paint(HWND hwnd, HDC dc, const ToolbarData& d) {
  RECT c;
  GetClientRect(hwnd, &c);
  FillSolid(dc, c, SysColor(COLOR_3DFACE));
  bool flat = (GetWindowLongPtr(hwnd, GWL_STYLE) & TBSTYLE_FLAT) != 0;
  std::vector<RECT> boxes = Layout(hwnd, d);
  for (size_t i = 0; i < d.buttons.size(); ++i) {
    const TBBUTTON& b = d.buttons[i];
    RECT r = boxes[i];
    // Hidden buttons have empty boxes and are skipped here.
    if (IsRectEmpty(&r)) continue;
    if (b.fsStyle & TBSTYLE_SEP) {
      if (flat) Etched(dc, RECT{r.left + (r.right - r.left) / 2 - 1, r.top, r.left + (r.right - r.left) / 2 + 1, r.bottom}, false);
      continue;
    }
    // A mouse press is kept in d.pressed and not in fsState, so TB_GETSTATE does not report it.
    bool down = (b.fsState & (TBSTATE_PRESSED | TBSTATE_CHECKED)) || d.pressed == static_cast<int>(i);
    bool enabled = (b.fsState & TBSTATE_ENABLED) != 0;
    if (HasArrowPart(d, b)) {
      // The arrow part at the right: a small triangle pointing down, apart
      // from the button by an etched line.
      RECT arrow{r.right - kDropArrowWidth, r.top, r.right, r.bottom};
      // The arrow's width comes off the box, so the edge, picture and text below are fitted to the
      // remaining part.
      r.right = arrow.left;
      if (!flat) {
        RECT e = arrow;
        DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
      } else {
        Etched(dc, RECT{arrow.left, arrow.top + 3, arrow.left + 2, arrow.bottom - 3}, false);
      }
      const COLORREF ink = enabled ? SysColor(COLOR_BTNTEXT) : SysColor(COLOR_GRAYTEXT);
      // The centre is 6 pixels into the arrow part, and the loop draws rows of 5, 3 and 1 pixels
      // around it.
      const int cx = arrow.left + 1 + (kDropArrowWidth - 1) / 2, cy = (arrow.top + arrow.bottom) / 2 - 1;
      for (int k = 0; k < 3; ++k)
        for (int x = cx - 2 + k; x <= cx + 2 - k; ++x) SetPixelV(dc, x, cy + k, ink);
    }
    // A flat bar shows an edge only around a button that is down.
    if (!flat || down) {
      RECT e = r;
      DrawEdge(dc, &e, down ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
    }
    std::string text = TextOf(d, b);
    // The picture moves one pixel right and down with a pressed button, and the text row follows
    // its vertical shift.
    int ix = r.left + (r.right - r.left - d.bitmapSize.cx) / 2 + (down ? 1 : 0);
    int iy = r.top + 3 + (down ? 1 : 0);
    // Without text the picture is centred vertically: 15 pixels in a 22 pixel button leaves 3
    // above it.
    if (text.empty()) iy = r.top + (r.bottom - r.top - d.bitmapSize.cy) / 2 + (down ? 1 : 0);
    DrawImage(dc, d, b.iBitmap, ix, iy, enabled);
    if (!text.empty()) {
      RECT tr{r.left + 1, iy + d.bitmapSize.cy, r.right - 1, r.bottom - 1};
      Label(dc, ControlFont(hwnd), text, tr, DT_CENTER | DT_TOP | DT_SINGLELINE,
            enabled ? SysColor(COLOR_BTNTEXT) : SysColor(COLOR_GRAYTEXT));
    }
  }
}

// Where a button dropped at p goes: before the button (or separator) under
// p, after the last one right of or below them all; -1 outside the bar.
int DropIndex(HWND hwnd, const ToolbarData& d, POINT p) {
  RECT c;
  GetClientRect(hwnd, &c);
  if (!PtInRect(&c, p)) return -1;
  std::vector<RECT> boxes = Layout(hwnd, d);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (PtInRect(&boxes[i], p)) return static_cast<int>(i);
  return static_cast<int>(d.buttons.size());
}

// Whether a press starts moving a button: on an adjustable bar, with Alt
// held (the alternative drag style) or else with Shift.
bool StartsDrag(HWND hwnd) {
  const LONG style = GetWindowLong(hwnd, GWL_STYLE);
  if (!(style & CCS_ADJUSTABLE)) return false;
  // The high bit of GetKeyState means the key is down; the low bit only tells whether it is
  // toggled.
  return (GetKeyState((style & TBSTYLE_ALTDRAG) ? VK_MENU : VK_SHIFT) & 0x8000) != 0;
}

// Unlike DropIndex, this ignores separators. Hidden buttons cannot match, as PtInRect finds no
// point in an empty box.
int ButtonAt(HWND hwnd, const ToolbarData& d, POINT p) {
  std::vector<RECT> boxes = Layout(hwnd, d);
  for (size_t i = 0; i < boxes.size(); ++i)
    if (PtInRect(&boxes[i], p) && !(d.buttons[i].fsStyle & TBSTYLE_SEP)) return static_cast<int>(i);
  return -1;
}

// Sends each button again on every call. The tip control replaces a tool with the same window and
// id, so repeated calls move rectangles and add no duplicates. A removed button is not withdrawn
// here; TB_DELETEBUTTON does that itself.
void UpdateTips(HWND hwnd, const ToolbarData& d) {
  if (!d.tooltips || !IsWindow(d.tooltips)) return;
  std::vector<RECT> boxes = Layout(hwnd, d);
  for (size_t i = 0; i < d.buttons.size(); ++i) {
    if (d.buttons[i].fsStyle & TBSTYLE_SEP) continue;
    TOOLINFO ti{};
    ti.cbSize = sizeof ti;
    ti.hwnd = hwnd;
    ti.uId = static_cast<UINT_PTR>(d.buttons[i].idCommand);
    ti.rect = boxes[i];
    // The text is fetched only when a tip is about to show. The request comes back as WM_NOTIFY
    // and is passed on to the notify window.
    ti.lpszText = LPSTR_TEXTCALLBACK;
    SendMessage(d.tooltips, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti));
  }
}

// A click on a button: check buttons toggle (a check group keeps one
// checked), then the window hears WM_COMMAND.
void Click(HWND hwnd, ToolbarData& d, int index) {
  TBBUTTON& b = d.buttons[static_cast<size_t>(index)];
  if (b.fsStyle & TBSTYLE_CHECK) {
    if ((b.fsStyle & TBSTYLE_GROUP) == TBSTYLE_GROUP) {
      // The buttons of the group around this one.
      size_t first = static_cast<size_t>(index), last = static_cast<size_t>(index);
      // A neighbour belongs to the group only with both the check and the group bit, so a
      // separator or a plain button ends the run.
      auto inGroup = [&](size_t k) { return (d.buttons[k].fsStyle & TBSTYLE_CHECKGROUP) == TBSTYLE_CHECKGROUP; };
      while (first > 0 && inGroup(first - 1)) --first;
      while (last + 1 < d.buttons.size() && inGroup(last + 1)) ++last;
      // Clearing the run before setting the clicked button leaves exactly one checked, and a click
      // on the checked button keeps it so. If buttons 2 to 4 form a group and 4 is clicked, all
      // three are cleared and 4 is set.
      for (size_t k = first; k <= last; ++k) d.buttons[k].fsState &= static_cast<BYTE>(~TBSTATE_CHECKED);
      b.fsState |= TBSTATE_CHECKED;
    } else {
      b.fsState ^= TBSTATE_CHECKED;
    }
  }
  InvalidateRect(hwnd, nullptr, FALSE);
  HWND to = NotifyWindow(hwnd, d);
  // Sent last, so the handler already sees the new check state. The button reference is not used
  // after this call, because the handler may change the list.
  if (to) SendMessage(to, WM_COMMAND, MAKEWPARAM(b.idCommand, BN_CLICKED), reinterpret_cast<LPARAM>(hwnd));
}

// Changes one state bit of the button with this command id and leaves the others. An unknown id
// returns false, which the callers pass on as the message result.
bool SetStateBit(HWND hwnd, ToolbarData& d, WPARAM id, BYTE bit, bool on) {
  int i = IndexOf(d, static_cast<int>(id));
  if (i < 0) return false;
  BYTE& s = d.buttons[static_cast<size_t>(i)].fsState;
  s = static_cast<BYTE>(on ? (s | bit) : (s & ~bit));
  InvalidateRect(hwnd, nullptr, FALSE);
  return true;
}

LRESULT CALLBACK ToolbarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The shared pointer keeps the state alive until this message ends, even if a notified window
  // destroys the bar.
  std::shared_ptr<ToolbarData> d = ControlDataOf<ToolbarData>(hwnd);
  if (!d) return 0;
  switch (msg) {
    case WM_CREATE:
      // The style is looked at for this purpose only on creation. The bar owns the tip window it
      // creates here.
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & TBSTYLE_TOOLTIPS)
        d->tooltips = CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASS, "", WS_POPUP, 0, 0, 0, 0, hwnd,
                                     nullptr, nullptr, nullptr);
      AutoSize(hwnd, *d);
      return 0;
    case WM_DESTROY:
      // This also destroys a tip window handed over with TB_SETTOOLTIPS. The check covers one that
      // has already gone.
      if (d->tooltips && IsWindow(d->tooltips)) DestroyWindow(d->tooltips);
      return 0;
    case TB_BUTTONSTRUCTSIZE:
      return 0;
    case TB_ADDBITMAP:
      return AddBitmap(hwnd, *d, static_cast<int>(wParam), reinterpret_cast<const TBADDBITMAP*>(lParam));
    case TB_ADDBUTTONS:
    case TB_INSERTBUTTON: {
      const TBBUTTON* b = reinterpret_cast<const TBBUTTON*>(lParam);
      if (!b) return FALSE;
      if (msg == TB_ADDBUTTONS) {
        // wParam is the number of buttons in the array at lParam.
        d->buttons.insert(d->buttons.end(), b, b + wParam);
      } else {
        // A negative position or one past the end appends the button.
        size_t at = std::min<size_t>(static_cast<size_t>(static_cast<INT_PTR>(wParam) < 0 ? d->buttons.size() : wParam), d->buttons.size());
        d->buttons.insert(d->buttons.begin() + static_cast<long>(at), *b);
      }
      UpdateTips(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    }
    case TB_DELETEBUTTON:
      if (wParam >= d->buttons.size()) return FALSE;
      // The tool has to go before the erase, while the button's command id can still be read.
      if (d->tooltips) {
        TOOLINFO ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = hwnd;
        ti.uId = static_cast<UINT_PTR>(d->buttons[wParam].idCommand);
        SendMessage(d->tooltips, TTM_DELTOOL, 0, reinterpret_cast<LPARAM>(&ti));
      }
      d->buttons.erase(d->buttons.begin() + static_cast<long>(wParam));
      UpdateTips(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_GETBUTTON:
      if (wParam >= d->buttons.size() || !lParam) return FALSE;
      *reinterpret_cast<TBBUTTON*>(lParam) = d->buttons[wParam];
      return TRUE;
    case TB_BUTTONCOUNT:
      return static_cast<LRESULT>(d->buttons.size());
    case TB_COMMANDTOINDEX:
      return IndexOf(*d, static_cast<int>(wParam));
    case TB_ADDSTRING: {
      // The position of the first string added, which callers then use as iString.
      int first = static_cast<int>(d->strings.size());
      // With a module in wParam, lParam is a string resource number; otherwise it points to the
      // list of texts.
      if (wParam) {
        const char* s = host::FindString(reinterpret_cast<HINSTANCE>(wParam), static_cast<UINT>(lParam));
        if (!s) return -1;
        d->strings.push_back(s);
      } else {
        // A list of strings, each terminated, ending with an empty one.
        const char* p = reinterpret_cast<const char*>(lParam);
        while (p && *p && d->strings.size() < 4096) {
          d->strings.push_back(p);
          // Steps over the terminator to the next text, so "Open", "Save" and an empty string add
          // two entries. The walk also stops once the bar holds 4096 strings.
          p += std::strlen(p) + 1;
        }
      }
      return first;
    }
    case TB_ENABLEBUTTON: return SetStateBit(hwnd, *d, wParam, TBSTATE_ENABLED, LOWORD(lParam) != 0);
    case TB_CHECKBUTTON: return SetStateBit(hwnd, *d, wParam, TBSTATE_CHECKED, LOWORD(lParam) != 0);
    case TB_PRESSBUTTON: return SetStateBit(hwnd, *d, wParam, TBSTATE_PRESSED, LOWORD(lParam) != 0);
    case TB_INDETERMINATE: return SetStateBit(hwnd, *d, wParam, TBSTATE_INDETERMINATE, LOWORD(lParam) != 0);
    case TB_HIDEBUTTON: {
      bool r = SetStateBit(hwnd, *d, wParam, TBSTATE_HIDDEN, LOWORD(lParam) != 0);
      // Hiding or showing a button moves those after it, so the tip rectangles are sent again.
      UpdateTips(hwnd, *d);
      return r;
    }
    case TB_ISBUTTONENABLED:
    case TB_ISBUTTONCHECKED:
    case TB_ISBUTTONPRESSED:
    case TB_ISBUTTONHIDDEN:
    case TB_ISBUTTONINDETERMINATE: {
      int i = IndexOf(*d, static_cast<int>(wParam));
      // -1 tells an unknown id apart from a button whose bit is clear, which gives 0. A set bit
      // comes back as its own value, not as 1.
      if (i < 0) return -1;
      BYTE bit = msg == TB_ISBUTTONENABLED ? TBSTATE_ENABLED : msg == TB_ISBUTTONCHECKED ? TBSTATE_CHECKED
                 : msg == TB_ISBUTTONPRESSED ? TBSTATE_PRESSED : msg == TB_ISBUTTONHIDDEN ? TBSTATE_HIDDEN
                                                                                           : TBSTATE_INDETERMINATE;
      return d->buttons[static_cast<size_t>(i)].fsState & bit;
    }
    case TB_SETSTATE: {
      int i = IndexOf(*d, static_cast<int>(wParam));
      if (i < 0) return FALSE;
      // Replaces the whole state byte, unlike the messages above that change one bit.
      d->buttons[static_cast<size_t>(i)].fsState = static_cast<BYTE>(LOWORD(lParam));
      InvalidateRect(hwnd, nullptr, FALSE);
      return TRUE;
    }
    case TB_GETSTATE: {
      int i = IndexOf(*d, static_cast<int>(wParam));
      return i < 0 ? -1 : d->buttons[static_cast<size_t>(i)].fsState;
    }
    case TB_SETCMDID:
      // wParam is a position here, not a command id.
      if (wParam >= d->buttons.size()) return FALSE;
      d->buttons[wParam].idCommand = static_cast<int>(lParam);
      return TRUE;
    case TB_GETITEMRECT:
    case TB_GETRECT: {
      // TB_GETITEMRECT takes a position and TB_GETRECT a command id.
      int i = msg == TB_GETITEMRECT ? static_cast<int>(wParam) : IndexOf(*d, static_cast<int>(wParam));
      RECT* r = reinterpret_cast<RECT*>(lParam);
      if (i < 0 || static_cast<size_t>(i) >= d->buttons.size() || !r) return FALSE;
      *r = Layout(hwnd, *d)[static_cast<size_t>(i)];
      return TRUE;
    }
    case TB_GETBUTTONTEXT: {
      int i = IndexOf(*d, static_cast<int>(wParam));
      if (i < 0) return -1;
      std::string text = TextOf(*d, d->buttons[static_cast<size_t>(i)]);
      // With a null buffer only the length is returned, which lets the caller ask for the size
      // first.
      if (lParam) std::memcpy(reinterpret_cast<char*>(lParam), text.c_str(), text.size() + 1);
      return static_cast<LRESULT>(text.size());
    }
    case TB_SETBUTTONSIZE:
      d->buttonSize = SIZE{std::max<LONG>(1, LOWORD(lParam)), std::max<LONG>(1, HIWORD(lParam))};
      UpdateTips(hwnd, *d);
      return TRUE;
    case TB_SETBITMAPSIZE:
      d->bitmapSize = SIZE{std::max<LONG>(1, LOWORD(lParam)), std::max<LONG>(1, HIWORD(lParam))};
      // Buttons grow to leave 7 pixels beyond the picture but do not shrink: 24 by 24 images raise
      // the default button to 31 by 31, while 16 by 15 ones leave it at 24 by 22.
      d->buttonSize.cx = std::max(d->buttonSize.cx, d->bitmapSize.cx + 7);
      d->buttonSize.cy = std::max(d->buttonSize.cy, d->bitmapSize.cy + 7);
      return TRUE;
    case TB_GETBUTTONSIZE:
      return MAKELONG(d->buttonSize.cx, d->buttonSize.cy);
    case TB_AUTOSIZE:
      AutoSize(hwnd, *d);
      UpdateTips(hwnd, *d);
      return 0;
    case TB_GETTOOLTIPS:
      return reinterpret_cast<LRESULT>(d->tooltips);
    case TB_SETTOOLTIPS:
      d->tooltips = reinterpret_cast<HWND>(wParam);
      UpdateTips(hwnd, *d);
      return 0;
    case TB_SETPARENT: {
      // The answer is the window that received commands until now, which is the parent if none was
      // set. Setting null returns to the parent.
      HWND old = NotifyWindow(hwnd, *d);
      d->notify = reinterpret_cast<HWND>(wParam);
      return reinterpret_cast<LRESULT>(old);
    }
    case TB_SETROWS:
      d->rows = std::max(1, static_cast<int>(LOWORD(wParam)));
      return 0;
    case TB_GETROWS:
      return d->rows;
    case TB_SETINDENT:
      d->indent = static_cast<int>(wParam);
      InvalidateRect(hwnd, nullptr, TRUE);
      return TRUE;
    case TB_SETSTYLE:
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>(lParam));
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case TB_GETSTYLE:
      return GetWindowLongPtr(hwnd, GWL_STYLE);
    case TB_GETBITMAP: {
      int i = IndexOf(*d, static_cast<int>(wParam));
      return i < 0 ? 0 : d->buttons[static_cast<size_t>(i)].iBitmap;
    }
    case TB_SETMAXTEXTROWS:
    case TB_SETBUTTONWIDTH:
      return TRUE;
    case TB_SETEXTENDEDSTYLE: {
      const DWORD old = d->exStyle;
      d->exStyle = static_cast<DWORD>(lParam);
      // The arrow style changes the width of drop-down buttons and so the place of those after
      // them.
      UpdateTips(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return static_cast<LRESULT>(old);
    }
    case TB_GETEXTENDEDSTYLE:
      return static_cast<LRESULT>(d->exStyle);
    case TB_CUSTOMIZE:
      if (GetWindowLong(hwnd, GWL_STYLE) & CCS_ADJUSTABLE) RunToolbarCustomize(hwnd, NotifyWindow(hwnd, *d));
      return 0;
    case WM_NOTIFY: {
      // Tool tips ask the toolbar; its parent knows the texts.
      auto* hdr = reinterpret_cast<NMHDR*>(lParam);
      HWND to = NotifyWindow(hwnd, *d);
      // Only the request for a text is passed on; the tip's show and pop notices end here.
      if (hdr && hdr->code == TTN_NEEDTEXT && to) return SendMessage(to, WM_NOTIFY, wParam, lParam);
      return 0;
    }
    case WM_COMMAND: {
      // Controls placed on the toolbar (combo boxes) notify its parent.
      HWND to = NotifyWindow(hwnd, *d);
      return to ? SendMessage(to, WM_COMMAND, wParam, lParam) : 0;
    }
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN: {
      // UpdateTips registers tools without TTF_SUBCLASS, so the bar relays its own mouse messages.
      // This happens before the click is handled, so the tip is hidden by the time a command runs.
      if (d->tooltips && IsWindow(d->tooltips)) {
        MSG m{hwnd, msg, wParam, lParam, GetMessageTime(), {0, 0}};
        POINT s{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
        ClientToScreen(hwnd, &s);
        m.pt = s;
        SendMessage(d->tooltips, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
      }
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      int i = ButtonAt(hwnd, *d, p);
      if (msg == WM_LBUTTONDOWN && StartsDrag(hwnd)) {
        // DropIndex is used here because it also finds separators, which can be dragged too. A
        // result equal to the button count means empty space, where there is nothing to drag.
        const int at = DropIndex(hwnd, *d, p);
        if (at < 0 || at >= static_cast<int>(d->buttons.size())) return 0;
        NMTOOLBAR nm{};
        nm.iItem = d->buttons[static_cast<size_t>(at)].idCommand;
        nm.tbButton = d->buttons[static_cast<size_t>(at)];
        SendNotify(hwnd, NotifyWindow(hwnd, *d), TBN_BEGINDRAG, &nm.hdr);
        d->dragged = at;
        // Marks the drag as holding the capture too, so losing the capture cancels it in
        // WM_CAPTURECHANGED.
        d->captured = true;
        SetCapture(hwnd);
        SetCursor(LoadCursor(nullptr, IDC_SIZEALL));
        return 0;
      }
      if (msg == WM_LBUTTONUP && d->dragged >= 0) {
        // Dropped on the bar the button moves there; dropped off it, it is
        // removed when the owner agrees.
        const int from = d->dragged;
        // The drag state is cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED;
        // the index lives on in from.
        d->dragged = -1;
        d->captured = false;
        ReleaseCapture();
        // The list may have become shorter during the drag.
        if (from >= static_cast<int>(d->buttons.size())) return 0;
        HWND to = NotifyWindow(hwnd, *d);
        NMTOOLBAR nm{};
        nm.iItem = d->buttons[static_cast<size_t>(from)].idCommand;
        nm.tbButton = d->buttons[static_cast<size_t>(from)];
        SendNotify(hwnd, to, TBN_ENDDRAG, &nm.hdr);
        const int at = DropIndex(hwnd, *d, p);
        bool changed = false;
        if (at < 0) {
          NMTOOLBAR q{};
          // This notice carries the button's position, while the begin and end notices carry its
          // command id.
          q.iItem = from;
          q.tbButton = d->buttons[static_cast<size_t>(from)];
          if (SendNotify(hwnd, to, TBN_QUERYDELETE, &q.hdr)) {
            SendMessage(hwnd, TB_DELETEBUTTON, static_cast<WPARAM>(from), 0);
            changed = true;
          }
        } else if (at != from && at != from + 1) {
          // Dropping a button on itself or on its right neighbour would leave the order as it is,
          // so neither gets here. The copy is needed because the delete removes the original.
          const TBBUTTON b = d->buttons[static_cast<size_t>(from)];
          SendMessage(hwnd, TB_DELETEBUTTON, static_cast<WPARAM>(from), 0);
          // Deleting moves later positions down by one. Button 1 dropped on button 4 is inserted
          // at 3, just before the old button 4; dropped on button 0 it goes in at 0.
          SendMessage(hwnd, TB_INSERTBUTTON, static_cast<WPARAM>(at > from ? at - 1 : at), reinterpret_cast<LPARAM>(&b));
          changed = true;
        }
        if (changed) {
          // The move is a delete and an insert, but the owner hears of one change, after both.
          NMHDR h{};
          SendNotify(hwnd, to, TBN_TOOLBARCHANGE, &h);
        }
        InvalidateRect(hwnd, nullptr, TRUE);
        return 0;
      }
      if (msg == WM_LBUTTONDOWN || msg == WM_LBUTTONDBLCLK) {  // a quick second click is a click too
        // A press on a separator, on empty space or on a disabled button does nothing.
        if (i < 0 || !(d->buttons[static_cast<size_t>(i)].fsState & TBSTATE_ENABLED)) return 0;
        const TBBUTTON& pressedButton = d->buttons[static_cast<size_t>(i)];
        const RECT box = Layout(hwnd, *d)[static_cast<size_t>(i)];
        // With an arrow part, only the arrow drops down; the rest is a button.
        const bool onArrow = !HasArrowPart(*d, pressedButton) || p.x >= box.right - kDropArrowWidth;
        if ((pressedButton.fsStyle & TBSTYLE_DROPDOWN) && onArrow) {
          NMTOOLBAR nm{};
          nm.iItem = d->buttons[static_cast<size_t>(i)].idCommand;
          nm.tbButton = d->buttons[static_cast<size_t>(i)];
          nm.rcButton = Layout(hwnd, *d)[static_cast<size_t>(i)];
          // The owner typically opens a menu here, so this path returns without a pressed state or
          // a capture and no WM_COMMAND follows.
          SendNotify(hwnd, NotifyWindow(hwnd, *d), TBN_DROPDOWN, &nm.hdr);
          return 0;
        }
        d->pressed = i;
        d->captured = true;
        // With the capture the release arrives even when the mouse has left the bar.
        SetCapture(hwnd);
        InvalidateRect(hwnd, nullptr, FALSE);
      } else if (msg == WM_LBUTTONUP && d->captured) {
        // Saved and cleared before ReleaseCapture, so the state is already at rest when other code
        // runs.
        int pressed = d->pressed;
        d->pressed = -1;
        d->captured = false;
        ReleaseCapture();
        InvalidateRect(hwnd, nullptr, FALSE);
        // The click counts only if the button is released where it was pressed; moving off it
        // first cancels the click.
        if (pressed >= 0 && pressed == i) Click(hwnd, *d, i);
      }
      return 0;
    }
    case WM_CAPTURECHANGED:
      // True only when the capture was taken away during a press or drag, which is then dropped
      // without a command or a move.
      if (d->captured) {
        d->captured = false;
        d->pressed = -1;
        d->dragged = -1;
        InvalidateRect(hwnd, nullptr, FALSE);
      }
      return 0;
    case WM_SIZE:
      // On a wrapping bar the width decides the rows, so the tip rectangles may have moved.
      UpdateTips(hwnd, *d);
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    default:
      return SelfPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(hwnd, dc, *d); });
  }
}

const bool gToolbarClass = RegisterControlClass(TOOLBARCLASSNAME, ToolbarProc, CS_DBLCLKS);

// The state of a toolbar that exists; null for any other window.
std::shared_ptr<ToolbarData> ExistingData(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return nullptr;
  // The record's control pointer is read under the table lock. The returned shared pointer keeps
  // the state alive after the lock is released.
  std::lock_guard<std::recursive_mutex> lock(TableMutex());
  // Gives null when the window's control data is absent or of another kind.
  return std::dynamic_pointer_cast<ToolbarData>(w->control);
}

}  // namespace

// A window that is not a toolbar gives 0 by 0, which callers can test for.
SIZE ToolbarBitmapSize(HWND toolbar) {
  const std::shared_ptr<ToolbarData> d = ExistingData(toolbar);
  return d ? d->bitmapSize : SIZE{0, 0};
}

bool DrawToolbarImage(HWND toolbar, HDC dc, int image, int x, int y) {
  const std::shared_ptr<ToolbarData> d = ExistingData(toolbar);
  if (!d || image < 0) return false;
  // DrawImage does not report whether it drew, so the same range test is made here first. The
  // result is false for a number outside the strips or in a strip without a bitmap.
  for (const Strip& s : d->strips)
    if (image >= s.first && image < s.first + s.count && s.bitmap) {
      DrawImage(dc, *d, image, x, y, true);
      return true;
    }
  return false;
}

}  // namespace host::user

HWND CreateToolbarEx(HWND parent, DWORD style, UINT id, int bitmaps, HINSTANCE bitmapModule, UINT_PTR bitmapId,
                     LPCTBBUTTON buttons, int count, int buttonWidth, int buttonHeight, int bitmapWidth,
                     int bitmapHeight, UINT) {
  HWND tb = CreateWindowEx(0, TOOLBARCLASSNAME, "", style | WS_CHILD, 0, 0, 100, 30, parent,
                           reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
  if (!tb) return nullptr;
  // The picture size goes first because it can enlarge the buttons; an explicit button size sent
  // after it then has the last word.
  if (bitmapWidth > 0 && bitmapHeight > 0) SendMessage(tb, TB_SETBITMAPSIZE, 0, MAKELONG(bitmapWidth, bitmapHeight));
  if (buttonWidth > 0 && buttonHeight > 0) SendMessage(tb, TB_SETBUTTONSIZE, 0, MAKELONG(buttonWidth, buttonHeight));
  // Images are added before the buttons that refer to them by number, so the first strip starts at
  // 0.
  if (bitmaps > 0) {
    TBADDBITMAP add{bitmapModule, bitmapId};
    SendMessage(tb, TB_ADDBITMAP, static_cast<WPARAM>(bitmaps), reinterpret_cast<LPARAM>(&add));
  }
  if (buttons && count > 0) SendMessage(tb, TB_ADDBUTTONS, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
  // WM_CREATE sized the bar while it had no buttons and default sizes, so it is fitted again at
  // the end.
  SendMessage(tb, TB_AUTOSIZE, 0, 0);
  return tb;
}
