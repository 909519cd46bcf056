// The BUTTON class: push buttons, check boxes, radio buttons, group boxes and
// owner-drawn buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/Edges.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/BuiltinClasses.h"
#include "host/user/Controls.h"
#include "host/user/Cursors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Draw.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

// The state of one button besides its check state, which lives in the window record. pushed means
// drawn sunk, by mouse, space bar or BM_SETSTATE; captured means that a mouse press is under way.
struct ButtonData : ControlData {
  bool pushed = false, captured = false, focused = false;
  HANDLE image = nullptr;
  WPARAM imageType = 0;
};

std::shared_ptr<ButtonData> DataOf(const std::shared_ptr<WindowRecord>& w) { return ControlDataOf<ButtonData>(w); }

// The types are numbers within the mask and not separate bits, so they are compared with == and
// never tested with &.
DWORD TypeOf(HWND hwnd) { return static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE)) & BS_TYPEMASK; }

bool IsRadio(DWORD type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }
bool IsCheck(DWORD type) {
  return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE || type == BS_AUTO3STATE;
}

// SendMessage returns only after the parent has handled the notification, and its handler may
// change or destroy the button. The callers therefore notify last.
void NotifyParent(HWND hwnd, WORD code) {
  HWND parent = GetParent(hwnd);
  if (parent) SendMessage(parent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(hwnd), code), reinterpret_cast<LPARAM>(hwnd));
}

void SetCheck(const std::shared_ptr<WindowRecord>& w, int check) {
  bool radio;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    // An unchanged state causes no repaint and leaves the tab stop alone.
    if (w->check == check) return;
    w->check = check;
    radio = IsRadio(w->style & BS_TYPEMASK);
    // A checked radio button is the tab stop of its group.
    if (radio) {
      if (check == BST_CHECKED)
        w->style |= WS_TABSTOP;
      else
        w->style &= ~static_cast<DWORD>(WS_TABSTOP);
    }
  }
  // Outside the block above, so this function's hold on the table lock has ended before the
  // repaint is asked for.
  InvalidateRect(w->handle, nullptr, FALSE);
}

// The automatic radio buttons of a button's group (WS_GROUP to WS_GROUP).
std::vector<HWND> Group(HWND hwnd) {
  // Takes in the siblings of the range whatever their class or type; Click picks out the automatic
  // radio buttons. With children A (WS_GROUP), B, C and D (WS_GROUP), a click on C walks back to A
  // and collects A, B and C. Without a WS_GROUP before it, the range starts at the first child.
  // The result is empty for a window without a parent.
  std::vector<HWND> group;
  HWND parent = GetParent(hwnd);
  if (!parent) return group;
  std::vector<HWND> siblings = ChildWindows(parent);
  auto it = std::find(siblings.begin(), siblings.end(), hwnd);
  if (it == siblings.end()) return group;
  size_t at = static_cast<size_t>(it - siblings.begin());
  size_t first = at;
  while (first > 0 && !(GetWindowLongPtr(siblings[first], GWL_STYLE) & WS_GROUP)) --first;
  for (size_t i = first; i < siblings.size(); ++i) {
    // The first window usually carries WS_GROUP itself, so only a later one ends the group.
    if (i > first && (GetWindowLongPtr(siblings[i], GWL_STYLE) & WS_GROUP)) break;
    group.push_back(siblings[i]);
  }
  return group;
}

// What a click does: automatic buttons change their state, then the parent
// hears BN_CLICKED.
void Click(HWND hwnd) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  // A disabled button ignores clicks, including those sent as BM_CLICK.
  if (!w || !IsWindowEnabled(hwnd)) return;
  DWORD type = TypeOf(hwnd);
  int check;
  {
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    check = w->check;
  }
  if (type == BS_AUTOCHECKBOX) SetCheck(w, check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  // Goes round from unchecked (0) to checked (1) to indeterminate (2) and back to 0.
  if (type == BS_AUTO3STATE) SetCheck(w, (check + 1) % 3);
  if (type == BS_AUTORADIOBUTTON) {
    // The others are cleared first, so that two buttons of the group are not checked at the same
    // time on the way.
    for (HWND s : Group(hwnd)) {
      if (s == hwnd) continue;
      std::shared_ptr<WindowRecord> sw = FindWindowRecord(s);
      if (sw && host::EqualNoCase(sw->className, "Button") && (sw->style & BS_TYPEMASK) == BS_AUTORADIOBUTTON)
        SetCheck(sw, BST_UNCHECKED);
    }
    SetCheck(w, BST_CHECKED);
  }
  // Comes after the state change, so a parent that asks for the check state in its handler gets
  // the new one.
  NotifyParent(hwnd, BN_CLICKED);
}

void SetPushed(HWND hwnd, const std::shared_ptr<ButtonData>& d, bool pushed) {
  if (d->pushed == pushed) return;
  d->pushed = pushed;
  InvalidateRect(hwnd, nullptr, FALSE);
}

void Paint(HWND hwnd, HDC dc) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  if (!w) return;
  std::shared_ptr<ButtonData> d = DataOf(w);
  DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
  DWORD type = style & BS_TYPEMASK;
  bool enabled = IsWindowEnabled(hwnd) != FALSE;
  int check;
  std::string text;
  {
    // Copies what is needed under the lock; the messages to the parent and the drawing below then
    // run without this function holding it.
    std::lock_guard<std::recursive_mutex> lock(TableMutex());
    check = w->check;
    text = w->text;
  }
  RECT r;
  GetClientRect(hwnd, &r);
  HWND parent = GetParent(hwnd);
  // A button without a parent asks itself for its colours.
  HWND colorTarget = parent ? parent : hwnd;
  HFONT font = ControlFont(hwnd);
  HGDIOBJ oldFont = SelectObject(dc, font);

  // The parent draws everything from the state passed here. The message is sent synchronously, so
  // the local structure lasts long enough, and the font is put back before leaving.
  if (type == BS_OWNERDRAW) {
    UINT state = (d->pushed ? ODS_SELECTED : 0) | (d->focused ? ODS_FOCUS : 0) | (enabled ? 0 : ODS_DISABLED);
    DRAWITEMSTRUCT dis{ODT_BUTTON, static_cast<UINT>(GetDlgCtrlID(hwnd)), 0, ODA_DRAWENTIRE, state, hwnd, dc, r, 0};
    if (parent) SendMessage(parent, WM_DRAWITEM, static_cast<WPARAM>(GetDlgCtrlID(hwnd)), reinterpret_cast<LPARAM>(&dis));
    SelectObject(dc, oldFont);
    return;
  }
  bool pushLike = type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || ((style & BS_PUSHLIKE) && (IsCheck(type) || IsRadio(type)));
  UINT msg = pushLike ? WM_CTLCOLORBTN : WM_CTLCOLORSTATIC;
  // Must come before the text colour is read: the window that answers may set the colour in dc,
  // and the next line picks it up. A disabled button uses the system's grey instead.
  HBRUSH brush = reinterpret_cast<HBRUSH>(SendMessage(colorTarget, msg, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(hwnd)));
  COLORREF textColor = enabled ? GetTextColor(dc) : SysColor(COLOR_GRAYTEXT);

  if (pushLike) {
    FillSolid(dc, r, SysColor(COLOR_3DFACE));
    RECT face = r;
    bool isDefault = type == BS_DEFPUSHBUTTON;
    if (isDefault) {
      FrameSolid(dc, face, SysColor(COLOR_WINDOWFRAME));
      // Steps inside the frame just drawn, so that the button face does not paint over it.
      InflateRect(&face, -1, -1);
    }
    const bool checked = (IsCheck(type) || IsRadio(type)) && check == BST_CHECKED;
    bool down = d->pushed || checked;
    DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (down ? DFCS_PUSHED : 0));
    // A checked button's face is dithered with the light colour, so that its
    // state shows when the mouse is not on it (sunk alone, it looks pressed).
    if (checked) {
      const COLORREF light = SysColor(COLOR_3DHILIGHT);
      // Sets every second pixel and shifts alternate rows by one. With the face at 0, 0 row 2
      // starts at x = 2 and row 3 at x = 3. The margin of two pixels spares the sunken edge.
      for (int y = face.top + 2; y < face.bottom - 2; ++y)
        for (int x = face.left + 2 + ((face.left + y) & 1); x < face.right - 2; x += 2) SetPixel(dc, x, y, light);
    }
    RECT tr = face;
    // The label moves with the sunken face.
    if (down) OffsetRect(&tr, 1, 1);
    // BS_CENTER is BS_LEFT and BS_RIGHT together, so the two bits are compared as one value.
    // Neither or both of them set means centred.
    UINT align = (style & BS_CENTER) == BS_LEFT ? DT_LEFT : (style & BS_CENTER) == BS_RIGHT ? DT_RIGHT : DT_CENTER;
    if ((style & BS_MULTILINE) && text.find('\n') != std::string::npos) {
      // A multi-line label: its lines stacked, the block centred.
      std::vector<std::string> lines;
      // Stops only after adding the piece behind the last newline, so "a\nb" gives two lines and
      // "a\n" gives "a" and an empty one.
      for (size_t start = 0;;) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
      }
      const int lineHeight = LabelSize(dc, font, "Ag").cy;
      // Two lines of 13 pixels in a height of 40 start (40 - 26) / 2 = 7 pixels below the top. A
      // block taller than the button starts above it.
      int y = tr.top + (tr.bottom - tr.top - lineHeight * static_cast<int>(lines.size())) / 2;
      for (const std::string& line : lines) {
        RECT lr{tr.left, y, tr.right, y + lineHeight};
        Label(dc, font, line, lr, align | DT_VCENTER | DT_SINGLELINE, textColor);
        y += lineHeight;
      }
    } else {
      Label(dc, font, text, tr, align | DT_VCENTER | DT_SINGLELINE, textColor);
    }
    if (d->focused) {
      RECT f = face;
      InflateRect(&f, -3, -3);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_GROUPBOX) {
    if (brush) FillWithBrush(dc, r, brush);
    SIZE s = LabelSize(dc, font, text);
    RECT frame = r;
    // Lowered by half the text height, so that the top line of the frame runs through the middle
    // of the caption.
    frame.top += s.cy / 2;
    Etched(dc, frame, true);
    if (!text.empty()) {
      // The gap in the frame is 4 pixels wider than the text. Filling it wipes out the line, and
      // the shift by 2 then leaves 2 pixels free on either side of the caption.
      RECT tr{r.left + 8, r.top, r.left + 8 + s.cx + 4, r.top + s.cy};
      if (brush) FillWithBrush(dc, tr, brush);
      OffsetRect(&tr, 2, 0);
      Label(dc, font, text, tr, DT_LEFT | DT_TOP | DT_SINGLELINE, textColor);
    }
  } else if (IsCheck(type) || IsRadio(type)) {
    if (brush) FillWithBrush(dc, r, brush);
    int box = GetSystemMetrics(SM_CXMENUCHECK);
    bool leftText = (style & BS_LEFTTEXT) != 0;
    int top = r.top + (r.bottom - r.top - box) / 2;
    RECT br = leftText ? RECT{r.right - box, top, r.right, top + box} : RECT{r.left, top, r.left + box, top + box};
    UINT state = IsRadio(type) ? DFCS_BUTTONRADIO : (type == BS_3STATE || type == BS_AUTO3STATE) && check == BST_INDETERMINATE ? DFCS_BUTTON3STATE : DFCS_BUTTONCHECK;
    // The indeterminate state counts as checked here too, on top of the three-state look chosen
    // above.
    if (check != BST_UNCHECKED) state |= DFCS_CHECKED;
    if (d->pushed) state |= DFCS_PUSHED;
    if (!enabled) state |= DFCS_INACTIVE;
    DrawFrameControl(dc, &br, DFC_BUTTON, state);
    RECT tr = leftText ? RECT{r.left, r.top, br.left - 4, r.bottom} : RECT{br.right + 4, r.top, r.right, r.bottom};
    UINT align = leftText ? DT_RIGHT : DT_LEFT;
    Label(dc, font, text, tr, align | DT_VCENTER | DT_SINGLELINE, textColor);
    // The focus rectangle goes round the text and not the whole control, so an empty label gets
    // none. y repeats the vertical centring of the label, and with the text on the left the
    // rectangle is measured from the right edge.
    if (d->focused && !text.empty()) {
      SIZE s = LabelSize(dc, font, text);
      int y = tr.top + (tr.bottom - tr.top - s.cy) / 2;
      RECT f{tr.left - 1, y - 1, tr.left + s.cx + 1, y + s.cy + 1};
      if (leftText) f = RECT{tr.right - s.cx - 1, y - 1, tr.right + 1, y + s.cy + 1};
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
  NoteTextDrawn(hwnd);
}

LRESULT CALLBACK ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<WindowRecord> w = FindWindowRecord(hwnd);
  // Without a record there is no state to work on, so the message is dropped.
  if (!w) return 0;
  DWORD type = TypeOf(hwnd);
  switch (msg) {
    case BM_GETCHECK: {
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      return w->check;
    }
    case BM_SETCHECK:
      SetCheck(w, static_cast<int>(wParam));
      return 0;
    case BM_GETSTATE: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      std::lock_guard<std::recursive_mutex> lock(TableMutex());
      // The check state takes the values 0 to 2 in the lowest two bits, so the pushed and focus
      // bits can be added without a clash.
      return w->check | (d->pushed ? BST_PUSHED : 0) | (d->focused ? BST_FOCUS : 0);
    }
    case BM_SETSTATE:
      // Changes the look alone: no click follows and the parent is not told.
      SetPushed(hwnd, DataOf(w), wParam != 0);
      return 0;
    case BM_SETSTYLE: {
      DWORD style = static_cast<DWORD>(GetWindowLongPtr(hwnd, GWL_STYLE));
      // The low 16 bits hold the button's own styles and are replaced; the high 16 bits, such as
      // WS_VISIBLE and WS_GROUP, are kept.
      SetWindowLongPtr(hwnd, GWL_STYLE, static_cast<LONG_PTR>((style & 0xFFFF0000u) | (wParam & 0xFFFF)));
      if (lParam) InvalidateRect(hwnd, nullptr, FALSE);
      return 0;
    }
    case BM_CLICK:
      // Goes straight to the effect of a click, without capture, focus or a pressed look.
      Click(hwnd);
      return 0;
    case BM_SETIMAGE: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      HANDLE old = d->image;
      d->image = reinterpret_cast<HANDLE>(lParam);
      d->imageType = wParam;
      InvalidateRect(hwnd, nullptr, FALSE);
      // The old image goes back to the caller; the button frees neither the old nor the new one.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return reinterpret_cast<LRESULT>(DataOf(w)->image);
    case WM_GETDLGCODE:
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (IsRadio(type)) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      return DLGC_BUTTON;
    case WM_NCHITTEST:
      // Lets the mouse through to the controls that the group box surrounds.
      if (type == BS_GROUPBOX) return HTTRANSPARENT;
      return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDBLCLK:
      // The class has CS_DBLCLKS, so the second of two quick presses arrives as this message.
      // Buttons that do not report double clicks treat it as an ordinary press, and a check box
      // clicked twice quickly changes twice.
      if ((GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) || IsRadio(type) || type == BS_OWNERDRAW) {
        NotifyParent(hwnd, BN_DBLCLK);
        return 0;
      }
      [[fallthrough]];
    case WM_LBUTTONDOWN: {
      if (type == BS_GROUPBOX) return 0;
      std::shared_ptr<ButtonData> d = DataOf(w);
      // With the capture, moves and the release reach the button even when the mouse has left it.
      SetCapture(hwnd);
      d->captured = true;
      if (GetFocus() != hwnd) SetFocus(hwnd);
      SetPushed(hwnd, d, true);
      return 0;
    }
    case WM_MOUSEMOVE: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      if (!d->captured) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      // The coordinates are signed: with the mouse captured they may lie left of or above the
      // button, where 0xFFFF means -1.
      POINT p{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
      // Dragging off the button raises it and dragging back sinks it again; the release clicks
      // only if it is sunk at that moment.
      SetPushed(hwnd, d, PtInRect(&r, p) != FALSE);
      return 0;
    }
    case WM_LBUTTONUP: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      if (!d->captured) return 0;
      // Cleared before ReleaseCapture, which sends WM_CAPTURECHANGED: that handler then finds no
      // press to cancel.
      d->captured = false;
      bool wasPushed = d->pushed;
      SetPushed(hwnd, d, false);
      ReleaseCapture();
      // Last, because the parent's handler may run for long, and by now the button is raised and
      // the capture free.
      if (wasPushed) Click(hwnd);
      return 0;
    }
    case WM_CAPTURECHANGED: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      // Another window took the capture during a press, so the press is dropped without a click.
      if (d->captured) {
        d->captured = false;
        SetPushed(hwnd, d, false);
      }
      return 0;
    }
    case WM_KEYDOWN:
      // The repeated messages of a held key change nothing, since SetPushed ignores an unchanged
      // state.
      if (wParam == VK_SPACE && type != BS_GROUPBOX) SetPushed(hwnd, DataOf(w), true);
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE) {
        std::shared_ptr<ButtonData> d = DataOf(w);
        // A release counts only while the button is still sunk; a press that ended with the loss
        // of focus does not click.
        if (d->pushed) {
          SetPushed(hwnd, d, false);
          Click(hwnd);
        }
      }
      return 0;
    case WM_SETFOCUS: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      d->focused = true;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_SETFOCUS);
      return 0;
    }
    case WM_KILLFOCUS: {
      std::shared_ptr<ButtonData> d = DataOf(w);
      d->focused = false;
      // Drops a press made with the space bar, whose release will go to another window. A mouse
      // press is left to the capture messages.
      if (d->pushed && !d->captured) d->pushed = false;
      InvalidateRect(hwnd, nullptr, FALSE);
      if (GetWindowLongPtr(hwnd, GWL_STYLE) & BS_NOTIFY) NotifyParent(hwnd, BN_KILLFOCUS);
      return 0;
    }
    default:
      return ControlPaintDefault(hwnd, msg, wParam, lParam, [&](HDC dc) { Paint(hwnd, dc); });
  }
}

// Registers the class during static initialisation. CS_DBLCLKS is what makes WM_LBUTTONDBLCLK
// arrive, and the redraw styles repaint the whole button on a change of size, as its contents are
// placed relative to its edges.
const bool gButtonClass = RegisterControlClass("Button", ButtonProc, CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW);

}  // namespace
}  // namespace host::user
