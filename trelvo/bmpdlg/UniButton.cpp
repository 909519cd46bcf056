/*
 * Paints an image button through an off-screen bitmap and reports mouse actions to the parent
 * window as WM_COMMAND messages. A setup call fills the images, flags and id; the mouse handlers
 * then change `down` and `latched`, repaint at once and call Send, so the new look is on screen
 * before the parent reacts. Each mouse decision rests on `hit`, which UpdateHit derives from the
 * up image or the client area. Capture ties the handlers together: losing it, even through the
 * class's own ReleaseCapture, ends in OnCaptureChanged, which clears `captured` and stops the
 * repeat timer.
 */
#include "trelvo/bmpdlg/UniButton.h"

#include <cstdio>
#include <cstring>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/SkinSurface.h"

// Takes 1 ms off per repeat and jumps at fixed points: 160, 159 ... 151, 110 ... 101, 70 ... 66,
// 45 ... 26, 20 ... 1, 0. It never goes below 0, so a long hold ends at a delay of 0.
int UniButtonNextRepeatDelay(int delay) {
  if (delay == 151) return 110;
  int next = delay - 1;
  if (next == 100) next = 70;
  if (next == 65) next = 45;
  if (next == 25) next = 20;
  if (next < 1) next = 0;
  return next;
}

BEGIN_MESSAGE_MAP(RL_UniButton, CStatic)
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
ON_WM_ENABLE()
ON_MESSAGE(BM_SETCHECK, OnSetCheck)
ON_MESSAGE(BM_GETCHECK, OnGetCheck)
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

RL_UniButton::RL_UniButton() { up = new CDIB; }

RL_UniButton::~RL_UniButton() {
  delete up;
  delete disabled;
  delete downImage;
}

// Other bits of `flags` are ignored; each call overwrites all three fields.
void RL_UniButton::SetFlagFields(int flags) {
  toggle = (flags & UNIBUTTON_TOGGLE) != 0;
  sizeToImage = (flags & UNIBUTTON_SIZE_TO_IMAGE) != 0;
  autoRepeat = (flags & UNIBUTTON_AUTO_REPEAT) != 0;
}

// Loads the images from resources by number. A failed up image ends the call before the other
// images are tried; a failed disabled image is dropped, and Paint then greys the up image instead.
void RL_UniButton::Setup(int id_, int upId, int downId, const char*, int flags, int, int, int disabledId) {
  id = id_;
  SetFlagFields(flags);
  latched = 0;
  // The handle check lets setup run again without creating a second font in an object that already
  // holds one.
  if (!font.GetSafeHandle()) font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  if (!up->LoadFromResource(MAKEINTRESOURCE(upId))) return;
  if (disabledId) {
    disabled = new CDIB;
    if (!disabled->LoadFromResource(MAKEINTRESOURCE(disabledId))) {
      delete disabled;
      disabled = nullptr;
    }
  }
  if (downId) {
    delete downImage;
    downImage = new CDIB;
    if (!downImage->LoadFromResource(MAKEINTRESOURCE(downId))) {
      delete downImage;
      downImage = nullptr;
      return;
    }
    noDownImage = 0;
  } else {
    noDownImage = 1;
  }
  UpdateHit();
}

// Cuts the same rectangle out of each source bitmap, so the sources share one layout. The button
// keeps its own copies and the sources stay the caller's.
void RL_UniButton::SetupFromSkin(int id_, const CDIB* upSource, const CDIB* downSource, const char*, int flags,
                                 const CDIB*, const CDIB*, const CDIB* disabledSource, int l, int t, int r, int b) {
  id = id_;
  SetFlagFields(flags);
  latched = 0;
  if (!font.GetSafeHandle()) font.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  if (upSource) CopyDibRect(up, upSource, l, t, r, b);
  if (downSource) {
    delete downImage;
    downImage = new CDIB;
    CopyDibRect(downImage, downSource, l, t, r, b);
    noDownImage = 0;
  } else {
    noDownImage = 1;
  }
  // Without a disabled source the up image is copied, so Paint shows it ungreyed when the button
  // is disabled.
  const CDIB* from = disabledSource ? disabledSource : upSource;
  if (from) {
    delete disabled;
    disabled = new CDIB;
    CopyDibRect(disabled, from, l, t, r, b);
  }
  UpdateHit();
}

// Without a window and without the size-to-image flag, `hit` keeps its former value.
void RL_UniButton::UpdateHit() {
  if (sizeToImage && up)
    hit = RECT{0, 0, up->Width(), up->Height()};
  else if (GetSafeHwnd())
    GetClientRect(&hit);
}

// Sends nothing to the parent. `down` follows `latched` because Paint looks at `down` alone.
void RL_UniButton::SetCheck(int state) {
  if (!toggle) return;
  latched = down = state;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

// The low word carries the id, the high word the code. Sending waits for the parent's handler;
// posting returns at once.
void RL_UniButton::Send(WORD code, bool post) {
  CWnd* parent = GetParent();
  if (!parent) return;
  const WPARAM w = MAKEWPARAM(id, code);
  const LPARAM l = reinterpret_cast<LPARAM>(GetSafeHwnd());
  if (post)
    parent->PostMessage(WM_COMMAND, w, l);
  else
    parent->SendMessage(WM_COMMAND, w, l);
}

// The timer number is the control's id, so `id` has to stay the same while a repeat runs.
void RL_UniButton::StopRepeat() {
  KillTimer(static_cast<UINT_PTR>(id));
  repeatDelay = 160;
}

// Paint fills the background itself; erasing beforehand would only flicker.
BOOL RL_UniButton::OnEraseBkgnd(CDC*) { return TRUE; }

void RL_UniButton::Paint(CDC* dc) {
  CRect c;
  GetClientRect(&c);
  if (c.IsRectEmpty()) return;
  UpdateHit();
  CDC mem;
  mem.CreateCompatibleDC(dc);
  CBitmap bitmap;
  bitmap.CreateCompatibleBitmap(dc, c.Width(), c.Height());
  CBitmap* old = mem.SelectObject(&bitmap);
  mem.FillSolidRect(&c, GetSysColor(COLOR_BTNFACE));
  if (enabled) {
    if (down) {
      // With no image for the pressed state, the up image gets a sunken edge around the hit
      // rectangle.
      if (noDownImage || !downImage) {
        up->Draw(&mem, 0, 0);
        RECT e = hit;
        DrawEdge(mem.GetSafeHdc(), &e, EDGE_SUNKEN, BF_RECT);
      } else {
        downImage->Draw(&mem, 0, 0);
      }
    } else {
      up->Draw(&mem, 0, 0);
    }
  } else if (disabled) {
    disabled->Draw(&mem, 0, 0);
  } else {
    up->DrawGrey(&mem, 0, 0);
  }
  // Only the hit rectangle reaches the screen; client area outside it is left as it was.
  dc->BitBlt(hit.left, hit.top, hit.right - hit.left, hit.bottom - hit.top, &mem, hit.left, hit.top, SRCCOPY);
  // `bitmap` is destroyed before `mem`, and a bitmap can't be deleted while selected into a device
  // context.
  mem.SelectObject(old);
}

void RL_UniButton::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void RL_UniButton::PaintNow() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  Paint(&dc);
}

// The press is reported before the timer starts, so time spent in the parent's handler doesn't
// count towards the first 160 ms.
void RL_UniButton::OnLButtonDown(UINT, CPoint p) {
  UpdateHit();
  if (!PtInRect(&hit, p)) return;
  SetCapture();
  captured = 1;
  down = 1;
  PaintNow();
  Send(UNIBUTTON_PRESSED);
  if (autoRepeat) {
    repeatDelay = 160;
    SetTimer(static_cast<UINT_PTR>(id), 160, nullptr);
  }
}

// Captures the mouse on mere hovering too, because only with capture do moves outside the window
// still arrive and show that the pointer has left.
void RL_UniButton::OnMouseMove(UINT keys, CPoint p) {
  UpdateHit();
  POINT screen = p;
  ClientToScreen(&screen);
  HWND under = WindowFromPoint(screen);
  // Being inside `hit` isn't enough: another window may cover the button there. No window, the
  // button itself or its parent under the pointer count as over.
  const bool over = PtInRect(&hit, p) &&
                    (!under || under == GetSafeHwnd() || (GetParent() && under == GetParent()->GetSafeHwnd()));
  if (over) {
    if (GetCapture() != this) {
      SetCapture();
      captured = 1;
    }
    if (keys & MK_LBUTTON) down = 1;
  } else {
    if (GetCapture() == this) ReleaseCapture();
    // A latched switch stays down when the pointer is dragged off it.
    if ((keys & MK_LBUTTON) && down && !latched) down = 0;
  }
  InvalidateRect(&hit, FALSE);
}

// A full click gives 1241 on the press, then 1242 and 0 here. Released outside, neither is sent
// and a switch returns to its latched state.
void RL_UniButton::OnLButtonUp(UINT, CPoint p) {
  if (!captured) return;
  KillTimer(static_cast<UINT_PTR>(id));
  repeatDelay = 160;
  const bool inside = PtInRect(&hit, p) != 0;
  captured = 0;
  ReleaseCapture();
  if (toggle) {
    if (inside) latched = !latched;
    down = latched;
  } else {
    down = 0;
  }
  PaintNow();
  if (inside) {
    Send(UNIBUTTON_RELEASED);
    Send(0);
  }
}

void RL_UniButton::OnCaptureChanged(CWnd*) {
  captured = 0;
  if (GetSafeHwnd()) Invalidate(FALSE);
  StopRepeat();
}

void RL_UniButton::OnKillFocus(CWnd* wnd) {
  StopRepeat();
  CStatic::OnKillFocus(wnd);
}

// Windows sends this in place of the second button-down, so that press reports 5, not 1241, and
// starts no repeat.
void RL_UniButton::OnLButtonDblClk(UINT, CPoint p) {
  UpdateHit();
  if (!PtInRect(&hit, p)) return;
  SetCapture();
  captured = 1;
  down = 1;
  PaintNow();
  Send(5);
}

void RL_UniButton::OnRButtonDown(UINT, CPoint p) {
  UpdateHit();
  if (!PtInRect(&hit, p)) return;
  SetCapture();
  rightPressed = 1;
}

// Code 2 goes out only when both press and release were inside `hit`.
void RL_UniButton::OnRButtonUp(UINT, CPoint p) {
  if (!rightPressed) return;
  ReleaseCapture();
  rightPressed = 0;
  if (PtInRect(&hit, p)) Send(2);
}

// Each repeat posts code 0, the same as a finished click, then sets the timer anew with the
// shorter delay: 160 ms is followed by 159.
void RL_UniButton::OnTimer(UINT_PTR timer) {
  if (timer != static_cast<UINT_PTR>(id) || !autoRepeat) return;
  Send(0, true);
  KillTimer(timer);
  repeatDelay = UniButtonNextRepeatDelay(repeatDelay);
  SetTimer(timer, static_cast<UINT>(repeatDelay), nullptr);
}

void RL_UniButton::OnEnable(BOOL enable) {
  enabled = enable ? 1 : 0;
  Invalidate(FALSE);
}

// States other than 0 and 1 are ignored.
LRESULT RL_UniButton::OnSetCheck(WPARAM state, LPARAM) {
  if (state == 0 || state == 1) SetCheck(static_cast<int>(state));
  return 0;
}

LRESULT RL_UniButton::OnGetCheck(WPARAM, LPARAM) { return latched ? 1 : 0; }

// Keeps at most 63 characters and treats null as empty text. The text isn't passed on to the
// static control.
LRESULT RL_UniButton::OnSetText(WPARAM, LPARAM value) {
  std::snprintf(text, sizeof text, "%s", value ? reinterpret_cast<const char*>(value) : "");
  Invalidate(FALSE);
  return 1;
}

// The window starts as 1 x 1 and gets its place from the layout entry. With the key missing it
// returns false, but that small window exists already.
bool CreateUniButtonFromSurface(RL_UniButton* button, const char* element, int id, int flags, const CDIB*,
                                CWnd* parent, const char* section, const CDIB* up, const CDIB* down,
                                const POINT* offset) {
  if (!button || !parent) return false;
  if (!button->Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id)))
    return false;
  RECT r;
  if (!PlaceFromSurface(button, section, element, offset, SystemFrameBorder(), &r)) return false;
  // Runs after placing, since UpdateHit may read the client size. `r` is the unshifted layout
  // rectangle, so it also marks the button's part of the source bitmaps.
  button->SetupFromSkin(id, up, down, "", flags, nullptr, nullptr, nullptr, r.left, r.top, r.right, r.bottom);
  return true;
}
