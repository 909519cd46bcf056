/*
 * Implements a slider that can look like a thumb on a track or like a filled bar.
 * ComputeFaderGeometry turns a value into pixels and FaderValueAt turns a drag position back into
 * a value; UpdateGeometry caches the first result for painting and hit tests. Mouse drags write
 * the value directly, while page clicks, the wheel and double-clicks go through SetPosNotify, and
 * both routes end in Notify, which tells the owner window. Paint composes background, bar and
 * thumb in an offscreen bitmap that is rebuilt after a resize.
 */
#include "trelvo/bmpdlg/Fader.h"

#include <algorithm>

#include "host/user/Input.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/SkinSurface.h"

// Positions refer to the thumb's centre and stay half a thumb away from both ends. Horizontal
// example: client width 230, thumb 30, value 25 of 0..100 gives start 15, end 215, centre 15 +
// 200*25/100 = 65, and a thumb from 50 to 80. Vertical faders have the maximum at the top, hence
// maximum - value.
FaderGeometry ComputeFaderGeometry(bool horizontal, int thumbWidth, int thumbHeight, const RECT& c, int value,
                                   int minimum, int maximum) {
  FaderGeometry g{};
  const int half = horizontal ? thumbWidth / 2 : thumbHeight / 2;
  g.start = half;
  g.end = horizontal ? (c.right - c.left) - half : (c.bottom - c.top) - half;
  // An empty range would divide by zero, so the thumb is put at the end position.
  if (maximum == minimum)
    g.thumbPos = g.end;
  else if (horizontal)
    g.thumbPos = g.start + (g.end - g.start) * (value - minimum) / (maximum - minimum);
  else
    g.thumbPos = g.start + (g.end - g.start) * (maximum - value) / (maximum - minimum);
  if (horizontal) {
    const int m = (c.bottom - c.top - thumbHeight) / 2;
    // The far edge is built from the near edge plus the full thumb width, which keeps odd widths
    // intact: with 9 the half is 4, so the thumb runs from 4 before the centre to 5 after it.
    g.thumb = RECT{c.left + g.thumbPos - half, c.top + m, c.left + g.thumbPos - half + thumbWidth, c.bottom - m};
  } else {
    const int m = (c.right - c.left - thumbWidth) / 2;
    g.thumb = RECT{c.left + m, c.top + g.thumbPos - half, c.right - m, c.top + g.thumbPos - half + thumbHeight};
  }
  return g;
}

// The inverse of the geometry: position 65 between 15 and 215 on 0..100 gives 100*50/200 = 25. The
// position is a double so that fractions of a pixel still count. If start and end coincide there
// is no scale, and the maximum is returned.
int FaderValueAt(bool horizontal, double p, int start, int end, int minimum, int maximum) {
  if (end == start) return maximum;
  double v = horizontal ? minimum + (maximum - minimum) * (p - start) / (end - start)
                        : maximum - (maximum - minimum) * (p - start) / (end - start);
  int r = static_cast<int>(v);  // toward zero
  // Sorting the two limits first lets the clamp work for a range given in descending order as
  // well.
  return std::clamp(r, std::min(minimum, maximum), std::max(minimum, maximum));
}

BEGIN_MESSAGE_MAP(RL_Fader, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_CAPTURECHANGED()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_MESSAGE(WM_CTRL_WHEEL, OnCtrlWheel)
END_MESSAGE_MAP()

RL_Fader::RL_Fader() = default;

RL_Fader::~RL_Fader() {
  DropBuffers();
  delete memDC;
  delete offscreen;
  delete grabbedBackground;
  delete track;
  delete thumb;
  delete centreThumb;
  delete overlay;
  delete blinkThumb;
}

void RL_Fader::DropBuffers() {
  // The DC goes first, because a bitmap cannot be deleted while it is selected into one. The
  // wrapper objects survive; Paint finds no handle and creates both again at the current size.
  if (memDC && memDC->GetSafeHdc()) memDC->DeleteDC();
  if (offscreen && offscreen->GetSafeHandle()) offscreen->DeleteObject();
}

// Copies the frequently tested bits into fields. The rest are still read from `flags`, so both
// have to be set together here.
void RL_Fader::SetFlagFields(int f) {
  flags = f;
  horizontal = (f & FADER_HORIZONTAL) != 0;
  grabBackground = (f & FADER_GRAB_BACKGROUND) != 0;
  fitTrack = (f & FADER_FIT_TRACK) != 0;
  opaqueThumb = (f & FADER_OPAQUE_THUMB) != 0;
  keepWindowEnabled = (f & FADER_KEEP_WINDOW_ENABLED) != 0;
}

namespace {
// Returns a new image that the caller owns, or null if the resource cannot be loaded.
CDIB* LoadImage(int resourceId) {
  auto* dib = new CDIB;
  if (!dib->LoadFromResource(MAKEINTRESOURCE(resourceId))) {
    delete dib;
    return nullptr;
  }
  return dib;
}
// Returns an owned copy of a part of the source, or null when there is no source or the copy
// fails.
CDIB* Cut(const CDIB* source, int l, int t, int r, int b) {
  if (!source) return nullptr;
  auto* dib = new CDIB;
  if (!CopyDibRect(dib, source, l, t, r, b)) {
    delete dib;
    return nullptr;
  }
  return dib;
}
}  // namespace

void RL_Fader::Setup(int id_, int max_, int centre_, COLORREF fill, int value_, CWnd* owner_, int thumbId,
                     int centreThumbId, int trackId, int flags_, int overlayId, COLORREF fillAtCentre) {
  // `previous` starts equal to the value, so a double-click at the centre has a position to return
  // to from the beginning.
  id = id_, max = max_, centre = centre_, fillColour = fill, value = previous = value_, owner = owner_;
  SetFlagFields(flags_);
  fillColourAtCentre = fillAtCentre;
  min = 0;
  backgroundGrabbed = 0;
  if (trackId) {
    delete track;
    track = LoadImage(trackId);
    if (!track) return;
    trackWidth = track->Width(), trackHeight = track->Height();
    if ((flags & FADER_SIZE_TO_TRACK) && GetSafeHwnd())
      SetWindowPos(nullptr, 0, 0, trackWidth, trackHeight, SWP_NOMOVE | SWP_NOZORDER);
  } else if (flags & FADER_BAR) {
    showFill = 1;
    if (GetSafeHwnd()) {
      CRect r;
      GetClientRect(&r);
      SetWindowPos(nullptr, 0, 0, r.Width(), 10, SWP_NOMOVE | SWP_NOZORDER);
    }
  }
  const int ids[3] = {thumbId, centreThumbId, overlayId};
  CDIB** slots[3] = {&thumb, &centreThumb, &overlay};
  for (int i = 0; i < 3; ++i) {
    // A zero id leaves the image in that slot alone; any other id replaces it.
    if (!ids[i]) continue;
    delete *slots[i];
    *slots[i] = LoadImage(ids[i]);
    if (!*slots[i]) return;
  }
  // A horizontal bar has no thumb. With size zero the start is 0 and the end is the full width, so
  // the fill can cover the whole control.
  if (horizontal && (flags & FADER_BAR))
    thumbWidth = thumbHeight = 0;
  else if (centreThumb)
    thumbWidth = centreThumb->Width(), thumbHeight = centreThumb->Height();
  else if (horizontal)
    thumbWidth = 30, thumbHeight = 18;
  else
    thumbWidth = 18, thumbHeight = 40;
  page = 10;
  if (!memDC) memDC = new CDC;
  if (!offscreen) offscreen = new CBitmap;
}

void RL_Fader::SetupFromSkin(int id_, int max_, int centre_, int value_, CWnd* owner_, const CDIB* window,
                             const CDIB* element, int flags_, int left, int top, int right, int bottom, int tw,
                             int th) {
  id = id_, max = max_, centre = centre_, value = previous = value_, owner = owner_;
  SetFlagFields(flags_);
  min = 0;
  backgroundGrabbed = 0;
  DropBuffers();
  delete memDC;
  delete offscreen;
  memDC = new CDC;
  offscreen = new CBitmap;
  delete track;
  track = Cut(window, left, top, right, bottom);
  if (track) trackWidth = track->Width(), trackHeight = track->Height();
  // An opaque thumb takes the whole control rectangle from the element image, and Paint later
  // shows the piece it needs. Otherwise the first cell, of thumb size, is cut.
  RECT r = opaqueThumb ? RECT{left, top, right, bottom} : RECT{left, top, left + tw, top + th};
  delete thumb;
  thumb = Cut(element, r.left, r.top, r.right, r.bottom);
  if (!opaqueThumb) {
    // The element image holds three cells in a row: normal, centre and blink, side by side for a
    // horizontal fader and stacked for a vertical one. With left 100 and a thumb width of 30 they
    // begin at 100, 130 and 160.
    const int dx = horizontal ? tw : 0, dy = horizontal ? 0 : th;
    delete centreThumb;
    centreThumb = Cut(element, r.left + dx, r.top + dy, r.right + dx, r.bottom + dy);
    delete blinkThumb;
    blinkThumb = Cut(element, r.left + 2 * dx, r.top + 2 * dy, r.right + 2 * dx, r.bottom + 2 * dy);
  }
  thumbWidth = tw, thumbHeight = th;
  page = 10;
}

void RL_Fader::UpdateGeometry() {
  if (GetSafeHwnd()) GetClientRect(&clientRect);
  const FaderGeometry g = ComputeFaderGeometry(horizontal, thumbWidth, thumbHeight, clientRect, value, min, max);
  start = g.start, end = g.end, thumbRect = g.thumb;
  // During a drag thumbPos belongs to the mouse. Recomputing it from the integer value would make
  // it jump between value steps. thumbRect is still derived from the value.
  if (!dragging) thumbPos = g.thumbPos;
}

// Sets the value without telling the owner, so an owner can call it from its own handler without
// causing another notification. Out-of-range input is clamped.
void RL_Fader::SetPos(int v) {
  v = std::clamp(v, std::min(min, max), std::max(min, max));
  if (v == value) return;
  value = v;
  if (GetSafeHwnd()) InvalidateRect(&clientRect, TRUE);
}

void RL_Fader::ShowFill(int on) {
  if (on == showFill) return;
  showFill = on;
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void RL_Fader::EnableFader(int enable) {
  enabled = enable ? 1 : 0;
  if (GetSafeHwnd()) {
    UpdateWindow();
    // A disabled window receives no mouse input. With keepWindowEnabled the fader shows the
    // disabled overlay while its window still gets messages.
    if (!keepWindowEnabled) EnableWindow(enable);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  }
}

void RL_Fader::Step(int delta) {
  // Clamping makes a step near a limit land on it: 95 plus 10 with a maximum of 100 gives 100. At
  // the limit itself nothing changes and no message goes out.
  const int v = std::clamp(value + delta, std::min(min, max), std::max(min, max));
  if (v != value) SetPosNotify(v, 1);
}

void RL_Fader::Notify(int code) {
  if (!owner || !owner->GetSafeHwnd()) return;
  // The scroll message has room for the low 16 bits of the value only: 70000 would arrive as 4464.
  // The second message carries the fader's id and the full int.
  const WPARAM w = MAKEWPARAM(code, value);
  owner->SendMessage(horizontal ? WM_HSCROLL : WM_VSCROLL, w, reinterpret_cast<LPARAM>(GetSafeHwnd()));
  owner->SendMessage(horizontal ? WM_FADER_HCHANGE : WM_FADER_VCHANGE, static_cast<WPARAM>(id), value);
}

void RL_Fader::SetPosNotify(int v, int notify) {
  // Ignored during a drag so that outside updates do not fight the mouse. A value above the
  // maximum is refused, not clamped.
  if (dragging || v > max || v == value) return;
  value = v;
  // The geometry is brought up to date before notifying, because the owner's handler runs inside
  // SendMessage and may query the fader.
  UpdateGeometry();
  if (GetSafeHwnd()) InvalidateRect(&clientRect, TRUE);
  if (notify) Notify(0);
}

BOOL RL_Fader::OnEraseBkgnd(CDC*) { return TRUE; }

void RL_Fader::Paint(CDC* target) {
  CRect c;
  GetClientRect(&c);
  if (c.Width() <= 0 || c.Height() <= 0) return;
  if (!memDC) memDC = new CDC;
  if (!offscreen) offscreen = new CBitmap;
  // True on the first paint and after DropBuffers, so the bitmap always gets the client size of
  // that moment.
  if (!memDC->GetSafeHdc()) {
    memDC->CreateCompatibleDC(target);
    offscreen->CreateCompatibleBitmap(target, c.Width(), c.Height());
    memDC->SelectObject(offscreen);
  }
  if (grabBackground && !backgroundGrabbed && GetParent()) {
    // The parent's pixels under the control, once.
    CWnd* parent = GetParent();
    CRect r = c;
    MapWindowPoints(parent, &r);
    CClientDC pdc(parent);
    if (!grabbedBackground) grabbedBackground = new CBitmap;
    grabbedBackground->CreateCompatibleBitmap(&pdc, c.Width(), c.Height());
    CDC tmp;
    tmp.CreateCompatibleDC(&pdc);
    CBitmap* old = tmp.SelectObject(grabbedBackground);
    tmp.BitBlt(0, 0, c.Width(), c.Height(), &pdc, r.left, r.top, SRCCOPY);
    tmp.SelectObject(old);
    backgroundGrabbed = 1;
  }
  // Must precede the drawing below, which relies on the start, thumb position and thumb rectangle
  // it sets.
  UpdateGeometry();
  RECT area = c;
  // With fitTrack the track is drawn at its own size from the top left corner; otherwise it is
  // stretched over the client area.
  if (fitTrack) area = RECT{c.left, c.top, c.left + trackWidth, c.top + trackHeight};
  const int aw = area.right - area.left, ah = area.bottom - area.top;
  // Background.
  if (grabBackground && grabbedBackground && grabbedBackground->GetSafeHandle()) {
    CDC tmp;
    tmp.CreateCompatibleDC(memDC);
    CBitmap* old = tmp.SelectObject(grabbedBackground);
    memDC->BitBlt(0, 0, c.Width(), c.Height(), &tmp, 0, 0, SRCCOPY);
    tmp.SelectObject(old);
  } else if (track) {
    if (fitTrack)
      track->Draw(memDC, area.left, area.top);
    else
      track->StretchDraw(memDC, area.left, area.top, aw, ah, 0, 0, track->Width(), track->Height());
  } else {
    memDC->FillSolidRect(&c, GetSysColor(COLOR_BTNFACE));
  }
  // The bar of bar mode.
  if (showFill && (flags & FADER_BAR) && horizontal) {
    // Runs the geometry a second time with the centre value to find its pixel, which is compared
    // with the thumb position below.
    const FaderGeometry cg = ComputeFaderGeometry(horizontal, thumbWidth, thumbHeight, c, centre, min, max);
    int u = cg.thumbPos;
    // A centre at the start of the travel counts as the left edge, where the bar is empty.
    if (u == start) u = 0;
    const COLORREF outline = (flags & FADER_RED_AT_ZERO) && thumbPos <= 1 ? RGB(240, 13, 13) : RGB(50, 50, 50);
    CPen pen(PS_SOLID, 1, outline);
    CPen* oldPen = memDC->SelectObject(&pen);
    memDC->MoveTo(area.left, area.top);
    memDC->LineTo(area.right - 1, area.top);
    memDC->MoveTo(area.left, area.bottom - 1);
    memDC->LineTo(area.right - 1, area.bottom - 1);
    memDC->MoveTo(area.left, area.top);
    memDC->LineTo(area.left, area.bottom);
    memDC->MoveTo(area.right - 1, area.top);
    memDC->LineTo(area.right - 1, area.bottom);
    memDC->SelectObject(oldPen);
    // An at-centre colour of -1 means none was given, and the normal fill colour is used there
    // too.
    const COLORREF bar =
        thumbPos == u && fillColourAtCentre != static_cast<COLORREF>(-1) ? fillColourAtCentre : fillColour;
    // The two parts stay one pixel inside the outline and meet at the thumb position. For an area
    // from 0 to 200 and position 50 they span 1 to 50 and 50 to 199. At either end one of them is
    // empty and is skipped.
    RECT lit{area.left + 1, area.top + 1, area.left + thumbPos, area.bottom - 1};
    RECT rest{area.left + thumbPos, area.top + 1, area.right - 1, area.bottom - 1};
    if (lit.right > lit.left) memDC->FillSolidRect(&lit, bar);
    if (rest.right > rest.left) memDC->FillSolidRect(&rest, RGB(190, 190, 190));
    // The black divider marks a moved bar; it is left out at the centre and at the left edge.
    if (thumbPos != u && thumbPos != 0) {
      CPen black(PS_SOLID, 1, RGB(0, 0, 0));
      CPen* o = memDC->SelectObject(&black);
      memDC->MoveTo(area.left + thumbPos, area.top + 1);
      memDC->LineTo(area.left + thumbPos, area.bottom - 1);
      memDC->SelectObject(o);
    }
  }
  // Thumb.
  const int tx = thumbRect.left, ty = thumbRect.top;
  if (opaqueThumb && thumb) {
    // The source row counts from the bottom of the image, so this picks the top left piece of
    // thumb size.
    thumb->DrawPart(memDC, tx, ty, thumbRect.right - thumbRect.left, thumbRect.bottom - thumbRect.top, 0,
                    thumb->Height() - (thumbRect.bottom - thumbRect.top), FALSE);
  } else if (blinkState && blinkThumb) {
    blinkThumb->Draw(memDC, tx, ty);
  } else {
    // The centre image appears only while the value is exactly the centre, and the normal thumb
    // stands in if there is none.
    const CDIB* image = value == centre && centreThumb ? centreThumb : thumb;
    if (image) image->DrawTransparent(memDC, tx, ty);
    if (!enabled && overlay) overlay->DrawTransparent(memDC, tx, ty);
  }
  target->BitBlt(0, 0, c.Width(), c.Height(), memDC, 0, 0, SRCCOPY);
}

void RL_Fader::OnPaint() {
  CPaintDC dc(this);
  Paint(&dc);
}

void RL_Fader::OnLButtonDown(UINT keys, CPoint p) {
  UpdateGeometry();
  const bool bar = (flags & FADER_BAR) != 0;
  RECT hit = thumbRect;
  const int along = horizontal ? thumbWidth : thumbHeight;
  // Thumbs under 7 pixels get 3 more on each side for the hit test, so one of 5 can be caught over
  // 11. The drawing is unaffected.
  if (along < 7) {
    if (horizontal)
      hit.left -= 3, hit.right += 3;
    else
      hit.top -= 3, hit.bottom += 3;
  }
  // In bar mode a press anywhere starts a drag. The value does not jump to the pointer, since
  // movement is counted from the current thumb position.
  if (bar || PtInRect(&hit, p)) {
    SetCapture();
    dragPos = thumbPos;
    lastX = p.x, lastY = p.y;
    dragging = 1;
  } else {
    // A click beside the thumb moves a page towards the pointer, or one unit with Shift held.
    const int step = GetAsyncKeyState(VK_SHIFT) < 0 ? 1 : page;
    if (horizontal) {
      if (p.x > thumbPos + thumbWidth / 2)
        Step(step);
      else if (p.x < thumbPos - thumbWidth / 2)
        Step(-step);
    } else {
      // Below the thumb means a smaller value here, because vertical faders have their maximum at
      // the top.
      if (p.y > thumbPos + thumbHeight / 2)
        Step(-step);
      else if (p.y < thumbPos - thumbHeight / 2)
        Step(step);
    }
  }
  CStatic::OnLButtonDown(keys, p);
}

void RL_Fader::OnMouseMove(UINT keys, CPoint p) {
  if (!dragging) {
    CStatic::OnMouseMove(keys, p);
    return;
  }
  double d = horizontal ? p.x - lastX : p.y - lastY;
  // A horizontal bar also follows vertical movement, with up as increase: 2 pixels right and 3 up
  // add 5.
  if (horizontal && (flags & FADER_BAR)) d += lastY - p.y;
  lastX = p.x, lastY = p.y;
  // Shift gives fine control at a tenth of the movement. The fractions add up in dragPos, so ten
  // moves of one pixel still shift it by one.
  if (keys & MK_SHIFT) d *= 0.1;
  dragPos += d;
  int code = 0;
  int pos = static_cast<int>(dragPos);
  double at = dragPos;
  // Only the local copies are limited, not dragPos. After overshooting an end, the pointer has to
  // come back the same distance before the thumb moves again. The codes 6 and 7 tell the owner
  // which end was passed.
  if (pos > end) {
    code = 6;
    pos = end;
    at = end;
  } else if (pos < start) {
    code = 7;
    pos = start;
    at = start;
  }
  thumbPos = pos;
  // Uses the fractional position, which resolves more values than pixels: on 0..1000 over 200
  // pixels from 0, 50.5 gives 252 where 50 would give 250.
  value = FaderValueAt(horizontal, at, start, end, min, max);
  if (flags & FADER_REPAINT_NOW)
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
  else
    InvalidateRect(&clientRect, TRUE);
  Notify(code);
}

void RL_Fader::OnLButtonUp(UINT keys, CPoint p) {
  if (dragging) {
    // Cleared before ReleaseCapture, which itself sends WM_CAPTURECHANGED, and before
    // UpdateGeometry, which then sets thumbPos from the final value.
    dragging = 0;
    ReleaseCapture();
    if (CWnd* parent = GetParent()) {
      parent->SendMessage(horizontal ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(4, value),
                          reinterpret_cast<LPARAM>(GetSafeHwnd()));
      parent->PostMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
    }
    UpdateGeometry();
    return;
  }
  CStatic::OnLButtonUp(keys, p);
}

// Also ends a drag when another window takes the capture. The value stays at the last position and
// no closing message is sent.
void RL_Fader::OnCaptureChanged(CWnd*) { dragging = 0; }

void RL_Fader::OnLButtonDblClk(UINT keys, CPoint p) {
  UpdateGeometry();
  if (!(flags & FADER_BAR) && !PtInRect(&thumbRect, p)) return;
  int target;
  // Toggles between the centre and the last other value: with centre 50, a double-click at 70 goes
  // to 50 and the next one returns to 70.
  if (value == centre) {
    target = previous;
  } else {
    previous = value;
    target = centre;
  }
  const int before = value;
  SetPosNotify(target, 1);
  // SetPosNotify may refuse the target or find it unchanged, so the parent hears of the
  // double-click only if the value really moved.
  if (value != before)
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_LBUTTONDBLCLK, keys, MAKELPARAM(p.x, p.y));
}

void RL_Fader::OnRButtonDown(UINT keys, CPoint p) { CStatic::OnRButtonDown(keys, p); }

void RL_Fader::OnRButtonUp(UINT, CPoint) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_CTRL_RCLICK, static_cast<WPARAM>(id), value);
}

void RL_Fader::OnTimer(UINT_PTR) {
  // Alternates the blink image with the normal drawing on each tick.
  blinkState = !blinkState;
  InvalidateRect(&clientRect, TRUE);
}

void RL_Fader::OnSize(UINT, int, int) {
  // The buffers have the old size; dropping them makes the next Paint build new ones.
  DropBuffers();
  if (GetSafeHwnd()) GetClientRect(&clientRect);
}

void RL_Fader::OnKeyDown(UINT key, UINT repeat, UINT keyFlags) {
  // Not for auto-repeats (bit 14 of the key data: the key was down before).
  if (keyFlags & 0x4000) return;
  // Keys are handed to the parent, so the dialog's own key handling works while the fader has the
  // focus.
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_KEYDOWN, key, MAKELPARAM(repeat, keyFlags));
}

void RL_Fader::OnKeyUp(UINT key, UINT repeat, UINT keyFlags) {
  if (CWnd* parent = GetParent()) parent->SendMessage(WM_KEYUP, key, MAKELPARAM(repeat, keyFlags));
}

LRESULT RL_Fader::OnCtrlWheel(WPARAM delta, LPARAM) {
  const int n = GetKeyState(VK_SHIFT) < 0 ? 1 : 10;
  // The cast restores the sign, which the unsigned WPARAM loses. Only the direction counts, so a
  // delta of 240 moves no further than 120.
  const LONG d = static_cast<LONG>(delta);
  if (d > 0)
    Step(n);
  else if (d < 0)
    Step(-n);
  return 1;
}

bool CreateFaderFromSurface(RL_Fader* fader, const char* element, int id, int max, int centre, int value,
                            int thumbWidth, int thumbHeight, int flags, CWnd* parent, const char* section,
                            const CDIB* window, const CDIB* elementImage, const POINT* offset) {
  if (!fader || !parent) return false;
  if (!fader->Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id)))
    return false;
  RECT r;
  if (!PlaceFromSurface(fader, section, element, offset, SkinBorder, &r)) return false;
  // The parent is also passed as the owner, so it receives the change messages as well as the
  // forwarded keys and clicks.
  fader->SetupFromSkin(id, max, centre, value, parent, window, elementImage, flags, r.left, r.top, r.right, r.bottom,
                       thumbWidth, thumbHeight);
  return true;
}
