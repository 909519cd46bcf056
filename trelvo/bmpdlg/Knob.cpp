/*
 * Implements a rotary knob, drawn as a picture with a needle, and an edit field for numbers, with
 * their arithmetic in free functions that touch no window. The knob stores an integer; corner
 * clicks, the repeat timer and the wheel go through Step, which changes it, messages the owner and
 * repaints, while drags do the same inside OnMouseMove. The edit field stores no number: it parses
 * its window text, computes a new value and writes it back through the format, after which Report
 * tells the parent at once or after a short delay.
 */
#include "trelvo/bmpdlg/Knob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/kernel/Modules.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/SkinSurface.h"
#include "trelvo/skin/SkinBitmaps.h"

namespace {
constexpr double kDegree = 0.017453333;  // pi taken as 3.1416
constexpr UINT kCursorDrag = 207, kCursorCoarse = 466, kCursorFine = 467;
bool Held(int key) { return GetKeyState(key) < 0; }
}  // namespace

// A 300-degree knob leaves a gap of 60 degrees around six o'clock, hence the 30 added at its low
// end: value 120 of 240 gives 150 + 30 = 180, straight up. Values outside the range are held to
// it, and a max of 0 or less gives the angle of value 0 instead of a division by zero.
double KnobAngle(int value, int max, bool fullCircle) {
  if (max <= 0) return fullCircle ? 0.0 : 30.0;
  const int v = std::clamp(value, 0, max);
  return fullCircle ? v * 360.0 / max : v * 300.0 / max + 30.0;
}

// The angle starts at six o'clock and screen y grows downwards, so the cosine is added to y and
// the sine taken from x: 0 degrees points down, 90 degrees to the left.
POINT KnobNeedleEnd(int cx, int cy, int length, int value, int max, bool fullCircle) {
  const double a = KnobAngle(value, max, fullCircle) * kDegree;
  return POINT{static_cast<LONG>(cx - length * std::sin(a)), static_cast<LONG>(cy + length * std::cos(a))};
}

// The tests run from the shortest needle to the longest and the last match wins, so with several
// flags set the longest needle is used. A distance of 30 gives 19 without flags, then 24, 27 and
// 30.
int KnobNeedleLength(int distance, int flags) {
  int r = distance - 11;
  if (flags & KNOB_NEEDLE_6) r = distance - 6;
  if (flags & KNOB_NEEDLE_3) r = distance - 3;
  if (flags & KNOB_NEEDLE_FULL) r = distance;
  return r;
}

// Wrapping subtracts max itself, so with max 360 a step of 10 from 355 gives 365 and then 5, and a
// step of -10 from 3 gives 353. Exactly max is not wrapped, although it has the same angle as 0. A
// max of 0 or less yields 0.
int KnobStepValue(int value, int delta, int max, bool fullCircle) {
  int v = value + delta;
  if (fullCircle && max > 0) {
    while (v > max) v -= max;
    while (v < 0) v += max;
  }
  return std::clamp(v, 0, std::max(max, 0));
}

int KnobValueAtPointer(int dx, int dy, int value, int max, bool fullCircle) {
  if (max <= 0) return value;
  // Angle from straight up, clockwise positive (screen y grows downwards).
  const double theta = (dx == 0 && dy == 0) ? 0.0 : std::atan2(static_cast<double>(dx), -static_cast<double>(dy)) / kDegree;
  const double fraction = 0.5 + theta / (fullCircle ? 360.0 : 300.0);
  // Stops a 300-degree knob from flipping between its ends across the gap: at value 0, a pointer
  // 135 degrees right of straight up gives the fraction 0.95, too far from 0, and the value stays.
  if (!fullCircle && std::fabs(fraction - static_cast<double>(value) / max) >= 0.5) return value;
  return static_cast<int>(fraction * max);
}

// After the first wait of 400 ms the clamp brings the delay straight down to 100; from there it
// shrinks by 1 ms per repeat until it stays at 10.
int KnobNextRepeatDelay(int delay) { return std::clamp(delay - 1, 10, 100); }

// The last drag position is shared by all knobs, which works because just one window at a time can
// hold the mouse capture. Press sets it anew for each drag.
int CRellKnob::lastX = 0;
int CRellKnob::lastY = 0;

BEGIN_MESSAGE_MAP(CRellKnob, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_KILLFOCUS()
ON_WM_TIMER()
ON_MESSAGE(WM_CTRL_WHEEL, OnCtrlWheel)
END_MESSAGE_MAP()

CRellKnob::CRellKnob() { image = new CDIB; }
CRellKnob::~CRellKnob() { delete image; }

// Max, default and value are cut to 16 bits, so 40000 would arrive as -25536. The flags are
// unpacked into the fields that the handlers read, so changing flags later does not alter these
// fields.
void CRellKnob::Setup(int id_, int max_, int def, COLORREF key, int value_, CWnd* owner_, int flags_) {
  id = id_, max = static_cast<short>(max_), defaultValue = static_cast<short>(def), imageKey = key;
  value = previous = static_cast<short>(value_);
  owner = owner_;
  flags = flags_;
  transparentImage = (flags & KNOB_TRANSPARENT) != 0;
  fullCircle = (flags & KNOB_FULL_CIRCLE) != 0;
  keepWindowEnabled = (flags & KNOB_KEEP_WINDOW_ENABLED) != 0;
}

void CRellKnob::SetupFromDib(int id_, int max_, int def, const CDIB* source, int value_, CWnd* owner_, int flags_,
                             int left, int top, int right, int bottom) {
  // OnPaint draws the knob's own image only under this magenta key, so it has to be set here for
  // the copied picture to appear.
  Setup(id_, max_, def, RGB(255, 0, 255), value_, owner_, flags_);
  if (!source) return;
  // A rectangle without width or height stands for the whole source picture.
  if (left == right || top == bottom)
    CopyDibRect(image, source, 0, 0, source->Width(), source->Height());
  else
    CopyDibRect(image, source, left, top, right, bottom);
}

// Sets the value without telling the owner and without holding it to the range; Step is the way
// that does both.
void CRellKnob::SetValue(int v) {
  value = static_cast<short>(v);
  if (GetSafeHwnd()) Invalidate(TRUE);
}

void CRellKnob::Changed() {
  // SendMessage returns after the owner has handled the change, so the owner's work runs inside
  // the mouse or timer handler that caused it.
  if (owner && owner->GetSafeHwnd()) owner->SendMessage(WM_KNOB_CHANGE, static_cast<WPARAM>(id), value);
}

void CRellKnob::Step(int delta) {
  value = KnobStepValue(value, delta, max, fullCircle != 0);
  if (!owner) {
    AfxMessageBox("Parent==0");
  } else {
    Changed();
  }
  if (GetSafeHwnd()) Invalidate(TRUE);
}

void CRellKnob::EnableKnob(int enable) {
  enabled = enable ? 1 : 0;
  if (!GetSafeHwnd()) return;
  // With keepWindowEnabled the window goes on receiving input, and the enabled field alone makes
  // the button and move handlers ignore it. OnPaint hides the needle if either of the two states
  // is off.
  if (!keepWindowEnabled) EnableWindow(enable);
  UpdateWindow();
  RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

// Claiming the background as erased avoids a cleared area flashing up before OnPaint draws the
// picture over it.
BOOL CRellKnob::OnEraseBkgnd(CDC*) { return TRUE; }

void CRellKnob::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  int cx = c.Width() / 2, cy = c.Width() / 2;
  SkinBitmap* skin = skinBitmapId ? FindSkinBitmap(skinBitmapId) : nullptr;
  if (skin) {
    DrawSkinBitmap(skin, dc.GetSafeHdc(), 0, 0, nullptr, 0);
    // A skin bitmap has its own centre, which need not be that of the window.
    cx = skin->width / 2, cy = skin->height / 2;
  } else if (imageKey == RGB(255, 0, 255) && image) {
    if (transparentImage)
      image->DrawTransparent(&dc, 0, 0);
    else
      image->Draw(&dc, 0, 0);
  }
  if (IsWindowEnabled() && enabled) {
    const POINT e = KnobNeedleEnd(cx, cy, KnobNeedleLength(cx, flags), value, max, fullCircle != 0);
    CPen pen(PS_SOLID, 2, value == defaultValue ? needleColourAtDefault : needleColour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(cx, cy);
    dc.LineTo(e.x, e.y);
    // The pen must leave the device context before its destructor deletes it at the end of the
    // block.
    dc.SelectObject(old);
  }
}

// Decides between a drag and a step. Each lower corner has a triangle with sides of 18 pixels: at
// height 60 the point (5, 50) fails 50 <= 47 and steps down, its mirror on the right steps up.
// Presses elsewhere start a drag.
void CRellKnob::Press(CPoint p) {
  lastX = p.x, lastY = p.y;
  // Remembers the value for the double click, which returns to it from the default. Values within
  // 1 of the default are not kept, or the way back would be lost.
  if (std::abs(value - defaultValue) > 1) previous = value;
  SetCapture();
  CRect c;
  GetClientRect(&c);
  const int h = c.Height();
  const bool leftOk = p.y <= p.x - c.left + h - 18;
  const bool rightOk = p.y <= c.right - p.x + h - 18;
  if (leftOk && rightOk) {
    dragging = 1;
    // Phase 1 makes the next move of an angular drag place the pointer first; a linear drag does
    // not look at the phase.
    dragPhase = 1;
    return;
  }
  stepDown = !leftOk ? 1 : 0;
  Step(stepDown ? -1 : 1);
  repeatDelay = 400;
  SetTimer(static_cast<UINT_PTR>(id), 400, nullptr);
}

void CRellKnob::OnLButtonDown(UINT, CPoint p) {
  if (!enabled) return;
  Press(p);
}

// Each tick makes one step and arms the timer again with the next, shorter delay, which speeds up
// the repeat while the button is held.
void CRellKnob::OnTimer(UINT_PTR timer) {
  if (timer != static_cast<UINT_PTR>(id)) return;
  Step(stepDown ? -1 : 1);
  KillTimer(timer);
  repeatDelay = KnobNextRepeatDelay(repeatDelay);
  SetTimer(timer, static_cast<UINT>(repeatDelay), nullptr);
}

void CRellKnob::OnMouseMove(UINT keys, CPoint p) {
  if (!(keys & MK_LBUTTON) || !dragging || !enabled) return;
  CRect c;
  GetClientRect(&c);
  const int h = c.Height();
  if ((flags & KNOB_ANGULAR) && max > 0) {
    // The pointer is moved to the angle of the present value, so that grabbing the knob at some
    // other place does not make the value jump.
    if (dragPhase == 1) {
      // The pointer goes onto the knob's circle at the value's angle.
      const double g = static_cast<double>(value) / max;
      // Here degrees run anticlockwise from three o'clock, unlike KnobAngle. On a 300-degree knob,
      // value 0 gives 240 (lower left), half gives 90 (up) and max gives -60 (lower right).
      const double deg = fullCircle ? (3 - 4 * g) * 90.0 : (4 - 5 * g) * 60.0;
      const double rad = deg * kDegree, r = h / 2 - 1;
      POINT at{static_cast<LONG>(c.Width() / 2 + r * std::cos(rad)), static_cast<LONG>(h / 2 - r * std::sin(rad))};
      ClientToScreen(&at);
      SetCursorPos(at.x, at.y);
      dragPhase = 2;
      return;
    }
    // Skips the move message that SetCursorPos itself brings about; readings of the angle start
    // with the one after it.
    if (dragPhase == 2) {
      dragPhase = 0;
      return;
    }
    value = KnobValueAtPointer(p.x - c.Width() / 2, p.y - h / 2, value, max, fullCircle != 0);
  } else {
    // Moving right or up raises the value by one per pixel: 3 right and 2 up add 5, while 3 right
    // and 3 down cancel out.
    value += (lastY - p.y) + (p.x - lastX);
  }
  lastX = p.x, lastY = p.y;
  // Holds both kinds of drag to the range. As the last position follows every move, a linear drag
  // pushed past a limit reacts at once when the pointer turns back.
  value = std::clamp(value, 0, std::max(max, 0));
  Changed();
  // An ordinary invalidation waits until the message queue is empty, so the needle can lag behind
  // a fast drag; this flag redraws within the handler.
  if (flags & KNOB_REPAINT_NOW)
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  else
    Invalidate(TRUE);
}

void CRellKnob::OnLButtonUp(UINT keys, CPoint p) {
  if (!enabled) return;
  // Releasing the capture sends WM_CAPTURECHANGED, and OnCaptureChanged is where the dragging
  // field is cleared.
  ReleaseCapture();
  KillTimer(static_cast<UINT_PTR>(id));
  repeatDelay = 1000;
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
}

// Also runs when another window takes the capture, so neither a drag nor the repeat goes on after
// the knob has lost the mouse.
void CRellKnob::OnCaptureChanged(CWnd*) {
  KillTimer(static_cast<UINT_PTR>(id));
  repeatDelay = 1000;
  dragging = 0;
}

void CRellKnob::OnKillFocus(CWnd* wnd) {
  KillTimer(static_cast<UINT_PTR>(id));
  CStatic::OnKillFocus(wnd);
}

void CRellKnob::OnLButtonDblClk(UINT keys, CPoint p) {
  if (!enabled) return;
  CRect c;
  GetClientRect(&c);
  const int w = c.Width();
  // Windows replaces the second of two quick presses by a double click. In the outer quarters it
  // counts as a normal press, so rapid clicks on the step corners are not lost.
  if (p.x < w / 4 || p.x > 3 * w / 4) {
    Press(p);
    return;
  }
  // Toggles: with default 120 and value 200, the first double click gives 120 and the next one
  // brings back 200.
  value = std::abs(value - defaultValue) < 2 ? previous : defaultValue;
  Changed();
  Invalidate(TRUE);
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_LBUTTONDBLCLK, keys, MAKELPARAM(p.x, p.y));
}

void CRellKnob::OnRButtonDown(UINT, CPoint) {}

void CRellKnob::OnRButtonUp(UINT, CPoint) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CTRL_RCLICK, static_cast<WPARAM>(id), value);
}

// Only the sign of the delta counts, so one message makes one step of 10, or of 1 with Shift. The
// cast to LONG recovers the sign that WPARAM cannot hold.
LRESULT CRellKnob::OnCtrlWheel(WPARAM delta, LPARAM) {
  const int n = Held(VK_SHIFT) ? 1 : 10;
  const LONG d = static_cast<LONG>(delta);
  if (d > 0) Step(n);
  if (d < 0) Step(-n);
  return 1;
}

// The passed colours are the fallbacks; an entry replaces one only if it exists and its first
// three numbers lie in 0..255. The length limits leave room in the key buffer for the suffixes.
void ReadKnobColours(CRellKnob* knob, const char* section, const char* element, COLORREF needle, COLORREF atDefault) {
  if (!knob) return;
  const size_t n = element ? std::strlen(element) : 0;
  char key[300];
  int r, g, b, unused;
  auto in = [](int v) { return v >= 0 && v <= 255; };
  if (element && n < 250) {
    std::snprintf(key, sizeof key, "%sColor", element);
    if (ReadSurfaceRect(section, key, &r, &g, &b, &unused) && in(r) && in(g) && in(b)) needle = RGB(r, g, b);
  }
  if (element && n < 244) {
    std::snprintf(key, sizeof key, "%sColorDefPos", element);
    if (ReadSurfaceRect(section, key, &r, &g, &b, &unused) && in(r) && in(g) && in(b)) atDefault = RGB(r, g, b);
  }
  knob->SetColours(needle, atDefault);
}

// The window is created with a dummy size because PlaceFromSurface can move only an existing
// window. The rectangle it returns also selects the knob's part of the source picture. The range
// is fixed at 0..240, and the default serves as the starting value. If the layout entry is missing
// the result is false, but the window already exists.
bool CreateKnobFromSurface(CRellKnob* knob, const char* element, int id, int defaultValue, CWnd* parent,
                           const char* section, const CDIB* source, const POINT* offset) {
  if (!knob || !parent) return false;
  if (!knob->Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id))) return false;
  RECT r;
  if (!PlaceFromSurface(knob, section, element, offset, SkinBorder, &r)) return false;
  knob->SetupFromDib(id, 240, defaultValue, source, defaultValue, parent, KNOB_ANGULAR, r.left, r.top, r.right,
                     r.bottom);
  ReadKnobColours(knob, section, element, RGB(0, 0, 100), RGB(100, 0, 0));
  return true;
}

// Numeric edit.

double EditEffectiveStep(double step, bool ctrl, bool shift, int coarse, int fine) {
  if (ctrl) return step * coarse;
  if (shift) return fine ? step / fine : step;
  return step;
}
// Checks the upper limit only, as EditDecrement checks only the lower one: 9.5 plus 1 with max 10
// stops at 10.
double EditIncrement(double value, double by, double max) {
  const double v = value + by;
  return max != kEditNoLimit && v >= max ? max : v;
}
double EditDecrement(double value, double by, double min) {
  const double v = value - by;
  return min != kEditNoLimit && v <= min ? min : v;
}
double EditClamp(double value, double min, double max) {
  if (max != kEditNoLimit && value > max) value = max;
  if (min != kEditNoLimit && value < min) value = min;
  return value;
}
double EditNumberOf(const char* text) { return text ? std::strtod(text, nullptr) : 0.0; }

BEGIN_MESSAGE_MAP(TWEdit, CEdit)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_CTRL_WHEEL, OnCtrlWheel)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_WM_GETDLGCODE()
ON_WM_TIMER()
ON_WM_KILLFOCUS()
ON_WM_ERASEBKGND()
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

TWEdit::TWEdit() = default;
TWEdit::~TWEdit() = default;

void TWEdit::Setup(double s, double mx, double mn, int f) {
  step = s, max = mx, min = mn, flags = f;
  stripWidth = (f & EDIT_NO_STRIP) ? 0 : 19;
}

// The format is cut to 19 characters. Put passes it a single double, so it may hold one conversion
// at most, and that one must be for a double, such as "%.2f".
void TWEdit::SetFormat(const char* f) {
  std::snprintf(format, sizeof format, "%s", f ? f : "");
}

double TWEdit::Current() const {
  char text[128] = "";
  GetWindowText(text, sizeof text);
  return EditNumberOf(text);
}

double TWEdit::Effective() const { return EditEffectiveStep(step, Held(VK_CONTROL), Held(VK_SHIFT), coarse, fine); }

// What the format rounds away is gone, since Current reads the text back: with "%.2f", adding
// 0.004 to 1.00 writes 1.00 again, and stepping gets nowhere.
void TWEdit::Put(double v) {
  char text[128];
  std::snprintf(text, sizeof text, format, v);
  SetWindowText(text);
}

void TWEdit::Report() {
  CWnd* parent = GetParent();
  if (!parent) return;
  // Each further change restarts the 50 ms timer, so a quick series of changes reaches the parent
  // as one message after the last of them.
  if (flags & EDIT_DEFER) {
    if (pendingTimer) KillTimer(1);
    pendingTimer = SetTimer(1, 50, nullptr);
    return;
  }
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x300), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void TWEdit::OnTimer(UINT_PTR timer) {
  if (timer != 1) {
    CEdit::OnTimer(timer);
    return;
  }
  // A window timer repeats until it is killed, so it is stopped first and one series gives one
  // report.
  KillTimer(1);
  pendingTimer = 0;
  CWnd* parent = GetParent();
  if (!parent) return;
  const LPARAM self = reinterpret_cast<LPARAM>(GetSafeHwnd());
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x300), self);
  if (flags & EDIT_DEFER_KILLFOCUS) parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0x200), self);
}

void TWEdit::OnLButtonDown(UINT keys, CPoint p) {
  CEdit::OnLButtonDown(keys, p);
  SetCapture();
  dragging = 1;
  startX = curX = p.x, startY = curY = p.y;
  char text[128] = "";
  GetWindowText(text, sizeof text);
  // The drag is computed from this text, not from the latest one, so rounding by the format does
  // not add up from move to move.
  startText = text;
}

void TWEdit::OnMouseMove(UINT keys, CPoint p) {
  if (!dragging) {
    CEdit::OnMouseMove(keys, p);
    return;
  }
  curX = p.x, curY = p.y;
  // Ten pixels make a step and the division drops the rest: 25 pixels up are 2 steps, 9 pixels
  // none. Pressing Ctrl or Shift during a drag rescales the whole distance so far.
  const int steps = (startY - p.y) / 10;
  const double v = EditClamp(EditNumberOf(startText.c_str()) + Effective() * steps, min, max);
  char text[128], now[128] = "";
  std::snprintf(text, sizeof text, format, v);
  GetWindowText(now, sizeof now);
  // Moves within the same step give the same text and are not reported again.
  if (std::strcmp(text, now) != 0) {
    SetWindowText(text);
    Report();
  }
}

void TWEdit::OnLButtonUp(UINT keys, CPoint p) {
  if (dragging) {
    dragging = 0;
    ReleaseCapture();
  }
  CEdit::OnLButtonUp(keys, p);
}

BOOL TWEdit::OnSetCursor(CWnd* wnd, UINT hit, UINT message) {
  if (dragging) {
    // Asks for Ctrl before Shift, in the same order as EditEffectiveStep, so the cursor chosen
    // agrees with the step in force.
    const UINT which = Held(VK_CONTROL) ? kCursorCoarse : Held(VK_SHIFT) ? kCursorFine : kCursorDrag;
    HCURSOR cursor = LoadCursor(GetModuleHandle(nullptr), MAKEINTRESOURCE(which));
    if (!cursor) cursor = LoadCursor(nullptr, IDC_SIZENS);
    if (cursor) SetCursor(cursor);
  } else {
    CEdit::OnSetCursor(wnd, hit, message);
  }
  return TRUE;
}

void TWEdit::Wheel(LONG delta) {
  const double v = Current();
  if (delta > 0)
    Put(EditIncrement(v, Effective(), max));
  else if (delta < 0)
    Put(EditDecrement(v, Effective(), min));
  else
    return;
  Report();
}

BOOL TWEdit::OnMouseWheel(UINT, short delta, CPoint) {
  Wheel(delta);
  return TRUE;
}

LRESULT TWEdit::OnCtrlWheel(WPARAM delta, LPARAM) {
  Wheel(static_cast<LONG>(delta));
  return 1;
}

UINT TWEdit::OnGetDlgCode() {
  UINT code = CEdit::OnGetDlgCode();
  // Without this code the dialog's keyboard handling would take Enter and Escape before OnKeyDown
  // sees them.
  if (flags & EDIT_TAKE_ENTER) code |= DLGC_WANTALLKEYS;
  return code;
}

void TWEdit::OnKeyDown(UINT key, UINT repeat, UINT keyFlags) {
  const double v = Current();
  const bool ctrl = Held(VK_CONTROL);
  switch (key) {
    case VK_UP: Put(EditIncrement(v, Effective(), max)); break;
    case VK_DOWN: Put(EditDecrement(v, Effective(), min)); break;
    // The page keys move by ten plain steps, whatever Ctrl, Shift and the coarse factor say.
    case VK_PRIOR: Put(EditIncrement(v, 10 * step, max)); break;
    case VK_NEXT: Put(EditDecrement(v, 10 * step, min)); break;
    // Ctrl+End goes to the minimum and Ctrl+Home to the maximum, if there is such a limit;
    // otherwise the keys keep their usual caret movement.
    case VK_END:
      if (!ctrl || min == kEditNoLimit) {
        CEdit::OnKeyDown(key, repeat, keyFlags);
        return;
      }
      Put(min);
      break;
    case VK_HOME:
      if (!ctrl || max == kEditNoLimit) {
        CEdit::OnKeyDown(key, repeat, keyFlags);
        return;
      }
      Put(max);
      break;
    case VK_RETURN:
    case VK_ESCAPE:
      if (!(flags & EDIT_TAKE_ENTER)) {
        CEdit::OnKeyDown(key, repeat, keyFlags);
        return;
      }
      // The key is left as a bit in flags, where the receiver of the report can find it. Nothing
      // in this class clears the bit except a new Setup.
      flags |= key == VK_RETURN ? EDIT_ENTER_PRESSED : EDIT_ESCAPE_PRESSED;
      break;
    default: CEdit::OnKeyDown(key, repeat, keyFlags); return;
  }
  Report();
}

void TWEdit::OnChar(UINT key, UINT repeat, UINT keyFlags) {
  // Enter and Escape taken above do not reach the edit as characters.
  if ((key == '\r' || key == 27) && (flags & EDIT_TAKE_ENTER)) return;
  CEdit::OnChar(key, repeat, keyFlags);
}

// Typed text is not checked while it is being entered; it is brought into the limits here, and
// text already within them keeps its form.
void TWEdit::OnKillFocus(CWnd* wnd) {
  const double v = Current();
  const double c = EditClamp(v, min, max);
  if (c != v) {
    Put(c);
    SetSel(0, 0);
    SendMessage(EM_SCROLLCARET);
  }
  CEdit::OnKillFocus(wnd);
}

BOOL TWEdit::OnEraseBkgnd(CDC* dc) {
  const BOOL r = CEdit::OnEraseBkgnd(dc);
  if (stripWidth > 0) {
    CRect c;
    GetClientRect(&c);
    dc->FillSolidRect(c.right - stripWidth, 0, stripWidth, c.Height(), RGB(240, 240, 240));
  }
  return r;
}
