/*
 * Draws three kinds of skinned dialog control: a level meter, a text field, and a text field that
 * first hands its surface to a drawing callback. The creation functions at the end of each part
 * create the window, have it placed from a skin section, and pass the resulting rectangle to the
 * setup method, which cuts the control's images from the skin. The meter keeps its level in pixels
 * and repaints just the strip that changed. Both text fields share PaintField, which builds the
 * background, callback drawing and text in a memory DC and then copies the result to the screen in
 * one step.
 */
#include "trelvo/bmpdlg/Display.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/user/Window.h"

// Linear mode is a plain proportion: 50 of 200 on 80 pixels gives 20. In decibel mode the ratio
// becomes 20*log10, is clamped to minDb..maxDb and spread over the length. With -50..0 dB and 100
// pixels, 100 of 1000 is -20 dB, which is 30 of 50 dB, so 60 pixels. A zero fullScale returns 0
// before either division.
int MeterPixels(int value, int fullScale, int length, bool db, float minDb, float maxDb) {
  if (fullScale == 0) return 0;
  // The product is formed in 64 bits, because a large sample value times the pixel length can
  // exceed an int.
  if (!db) return static_cast<int>(static_cast<long long>(value) * length / fullScale);
  // The logarithm has no finite value at zero and none below it, so these inputs are answered
  // before it is taken.
  if (value < 1) return 0;  // minDb
  double d = 20.0 * std::log10(static_cast<double>(value) / fullScale);
  d = std::clamp(d, static_cast<double>(minDb), static_cast<double>(maxDb));
  return static_cast<int>((d - minDb) * length / (maxDb - minDb));
}

// One tick takes off 5 percent of the full length, not of the current level, so the bar falls at a
// steady speed: 43 on a length of 100 becomes 38. Truncation keeps short meters moving too: 3 on a
// length of 10 gives 2.5, stored as 2.
int MeterFallOff(int level, int length) {
  if (level < 1) return level;
  return std::max(0, static_cast<int>(level - length * 0.05));
}

std::string FormatStaticFloat(float value, int decimals) {
  const char* format = "%.1f";
  double zero = -0.1;
  if (decimals == 2) format = "%.2f", zero = -0.01;
  if (decimals == 3) format = "%.3f", zero = -0.001;
  if (decimals == 4) format = "%.4f", zero = -0.0001;
  // Stops a small negative number from printing as "-0.0". With one decimal, everything strictly
  // between -0.1 and 0 becomes zero, so -0.04 shows as "0.0".
  if (value < 0 && value > zero) value = 0.0f;
  char text[64];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  return text;
}

std::string ShortenToFit(std::string text, int width, const std::function<int(const std::string&)>& measure) {
  // Each pass makes the text one character shorter and overwrites its last three with dots:
  // "abcdef" becomes "ab...", then "a...", then "...". The size test ends the loop there even if
  // the dots are still too wide.
  while (measure(text) > width && text.size() > 3) {
    text.erase(text.size() - 1);
    text.replace(text.size() - 3, 3, "...");
  }
  return text;
}

// Peak meter.

BEGIN_MESSAGE_MAP(RL_PeakMeterCtrl, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_TIMER()
ON_WM_SIZE()
ON_WM_DESTROY()
END_MESSAGE_MAP()

RL_PeakMeterCtrl::~RL_PeakMeterCtrl() {
  delete off;
  delete lit;
}

void RL_PeakMeterCtrl::SetupFromSkin(int full, const CDIB* window, const CDIB* element, int flags, int l, int t, int r,
                                     int b) {
  flags &= 0xFF;
  dbScale = (flags & METER_DB) != 0;
  reversed = (flags & METER_REVERSED) != 0;
  // A reversed meter is always horizontal, even when the horizontal flag is missing; it grows from
  // the right edge to the left.
  horizontal = (flags & METER_HORIZONTAL) != 0 || reversed;
  falloff = (flags & METER_FALLOFF) != 0;
  fullScale = full;
  if (GetSafeHwnd()) GetClientRect(&client);
  // The minimum of 1 keeps the length usable as a scale when the client area is empty.
  length = std::max<int>(1, horizontal ? client.right - client.left : client.bottom - client.top);
  level = 0;
  delete off;
  delete lit;
  // Both pointers are cleared before the new copies are attempted, so a failed copy leaves null
  // and not a deleted image.
  off = lit = nullptr;
  auto* o = new CDIB;
  // The lit copy is attempted once the unlit one has succeeded. OnPaint needs both, so a meter
  // with one image missing draws nothing.
  if (window && CopyDibRect(o, window, l, t, r, b)) {
    off = o;
    if (element) {
      auto* li = new CDIB;
      if (CopyDibRect(li, element, l, t, r, b))
        lit = li;
      else
        delete li;
    }
  } else {
    delete o;
  }
  // The timer lowers the level every 80 ms. It is left out when an image is missing, since there
  // would be nothing to repaint.
  if (falloff && off && lit && GetSafeHwnd()) timerId = static_cast<int>(SetTimer(1, 80, nullptr));
}

// Turns two levels, given in either order, into the rectangle between them, measured from the edge
// where the bar starts. For a vertical meter whose client bottom is 100, levels 30 and 50
// invalidate rows 50 to 70.
void RL_PeakMeterCtrl::InvalidateStrip(int from, int to) {
  if (!GetSafeHwnd()) return;
  const int a = std::min(from, to), b = std::max(from, to);
  RECT r = client;
  if (!horizontal) {
    r.top = client.bottom - b, r.bottom = client.bottom - a;
  } else if (reversed) {
    r.left = client.right - b, r.right = client.right - a;
  } else {
    r.left = client.left + a, r.right = client.left + b;
  }
  InvalidateRect(&r, FALSE);
}

void RL_PeakMeterCtrl::SetLevel(int value) {
  const int px = MeterPixels(value, fullScale, length, dbScale != 0, minDb, maxDb);
  // With fall-off on, a new value can only raise the bar. Lowering it is left to OnTimer, which
  // gives the fast rise and slow decay.
  if (falloff && px <= level) return;
  if (px != level) {
    const int old = level;
    level = px;
    InvalidateStrip(old, px);
  } else if (GetSafeHwnd()) {
    Invalidate(FALSE);
  }
}

void RL_PeakMeterCtrl::OnTimer(UINT_PTR) {
  if (level < 1) return;
  const int old = level;
  level = MeterFallOff(level, length);
  InvalidateStrip(old, level);
}

void RL_PeakMeterCtrl::OnSize(UINT, int cx, int cy) {
  GetClientRect(&client);
  const int old = std::max(1, length);
  length = std::max(1, horizontal ? cx : cy);
  // Rescales the level so the bar keeps its share of the meter: 40 of 100 becomes 20 when the
  // length shrinks to 50. The old length is at least 1, so the division is defined.
  level = level * length / old;
}

void RL_PeakMeterCtrl::OnDestroy() {
  if (timerId) KillTimer(static_cast<UINT_PTR>(timerId));
  CStatic::OnDestroy();
}

// Reports the background as erased without drawing. The lit and unlit parts together cover the
// client area, and a separate erase would flicker.
BOOL RL_PeakMeterCtrl::OnEraseBkgnd(CDC*) { return TRUE; }

void RL_PeakMeterCtrl::OnPaint() {
  CPaintDC dc(this);
  if (!off || !lit) return;
  const int w = client.right - client.left, h = client.bottom - client.top;
  // Source y of DrawPart counts from the image's bottom row.
  auto part = [&](const CDIB* image, int x, int y, int cw, int ch) {
    // Converts a distance from the top into one from the bottom. For a vertical meter and images
    // 100 high with level 30, the unlit part (y 0, height 70) reads from source row 30 and the lit
    // part (y 70, height 30) from row 0. Empty parts, as at level 0, are skipped.
    if (cw > 0 && ch > 0) image->DrawPart(&dc, x, y, cw, ch, x, image->Height() - y - ch, FALSE);
  };
  if (!horizontal) {
    part(off, 0, 0, w, h - level);
    part(lit, 0, h - level, w, level);
  } else if (reversed) {
    part(off, 0, 0, w - level, h);
    part(lit, w - level, 0, level, h);
  } else {
    part(lit, 0, 0, level, h);
    part(off, level, 0, w - level, h);
  }
}

bool CreatePeakMeterFromSurface(RL_PeakMeterCtrl* meter, const char* element, int id, int fullScale, int flags,
                                CWnd* parent, const char* section, const CDIB* window, const CDIB* elementImage,
                                const POINT* offset) {
  if (!meter || !parent) return false;
  if (!meter->Create("", WS_CHILD | WS_VISIBLE | 0x120, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id))) return false;
  RECT r;
  if (!PlaceFromSurface(meter, section, element, offset, SkinBorder, &r)) return false;
  // Setup comes last because it needs the rectangle filled in by the placement and measures the
  // window's client area.
  meter->SetupFromSkin(fullScale, window, elementImage, flags, r.left, r.top, r.right, r.bottom);
  return true;
}

// Text fields.

BEGIN_MESSAGE_MAP(RL_Static, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_MESSAGE(WM_SETTEXT, OnSetText)
END_MESSAGE_MAP()

RL_Static::~RL_Static() {
  delete memDC;
  delete grabbed;
  delete offscreen;
  delete background;
}

void RL_Static::SetupField(int id_, const char* t, int height, COLORREF colour, int flags, const CDIB* image, int l,
                           int tp, int r, int b) {
  if (!memDC) memDC = new CDC;
  if (!grabbed) grabbed = new CBitmap;
  if (!offscreen) offscreen = new CBitmap;
  id = id_;
  grabBackground = (flags & TEXT_GRAB) != 0;
  shadow = (flags & TEXT_SHADOW) != 0;
  blackBackground = (flags & TEXT_BLACK) != 0;
  solidBackground = (flags & TEXT_SOLID) != 0;
  textColour = colour;
  fontHeight = height;
  // A null image keeps the background copied by an earlier setup. A copy that fails clears
  // imageBackground, so PaintField falls through to the button face colour.
  if (image) {
    delete background;
    background = new CDIB;
    imageBackground = CopyDibRect(background, image, l, tp, r, b) ? 1 : 0;
  }
  // A non-empty argument wins. Otherwise TEXT_OWN_TEXT takes the window's caption, and without
  // that flag the stored text stays as it is.
  if (t && t[0])
    std::snprintf(text, sizeof text, "%s", t);
  else if ((flags & TEXT_OWN_TEXT) && GetSafeHwnd())
    ::GetWindowText(GetSafeHwnd(), text, sizeof text);
  // The font object can hold one handle, so the old font is deleted before CreateFont attaches
  // another.
  if (font.GetSafeHandle()) font.DeleteObject();
  font.CreateFont(height, 0, 0, 0, 700, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
}

void RL_Static::Setup(int id_, const char* t, int height, COLORREF colour, int flags, const CDIB* image, int l, int tp,
                      int r, int b) {
  SetupField(id_, t, height, colour, flags, image, l, tp, r, b);
}

void RL_Static::SetText(const char* t) {
  std::snprintf(text, sizeof text, "%s", t ? t : "");
  if (GetSafeHwnd()) Invalidate(FALSE);
}

void RL_Static::SetFloat(float value, int decimals) { SetText(FormatStaticFloat(value, decimals).c_str()); }

LRESULT RL_Static::OnSetText(WPARAM, LPARAM value) {
  // The string is copied, cut to the 255 characters that fit, and the message is not passed on to
  // CStatic. Painting reads this copy, not the window's caption.
  std::snprintf(text, sizeof text, "%s", value ? reinterpret_cast<const char*>(value) : "");
  Invalidate(FALSE);
  return 1;
}

BOOL RL_Static::OnEraseBkgnd(CDC*) { return TRUE; }

void RL_Static::PaintField(CDC* dc, const std::function<void(CDC*, const RECT&)>& user, bool rightAlign) {
  GetClientRect(&client);
  const int w = client.right - client.left, h = client.bottom - client.top;
  if (w <= 0 || h <= 0) return;
  if (!memDC) memDC = new CDC;
  if (!offscreen) offscreen = new CBitmap;
  // The memory DC and its bitmap are made on the first paint and reused by later ones.
  if (!memDC->GetSafeHdc()) {
    memDC->CreateCompatibleDC(dc);
    offscreen->CreateCompatibleBitmap(dc, w, h);
    memDC->SelectObject(offscreen);
  }
  // Copies the parent's pixels from beneath the field a single time. The client rectangle must
  // first be mapped to the parent's coordinates, as the parent's DC is the source.
  if (grabBackground && !backgroundGrabbed && GetParent()) {
    CWnd* parent = GetParent();
    CRect r = client;
    MapWindowPoints(parent, &r);
    CDC* pdc = parent->GetDC();
    if (!grabbed) grabbed = new CBitmap;
    grabbed->CreateCompatibleBitmap(pdc, w, h);
    CDC tmp;
    tmp.CreateCompatibleDC(pdc);
    CBitmap* old = tmp.SelectObject(grabbed);
    tmp.BitBlt(0, 0, w, h, pdc, r.left, r.top, SRCCOPY);
    tmp.SelectObject(old);
    parent->ReleaseDC(pdc);
    backgroundGrabbed = 1;
  }
  // If several background flags are set, the first match in this chain wins: grabbed pixels,
  // black, solid colour, image, then the button face colour.
  if (grabBackground && backgroundGrabbed) {
    CDC tmp;
    tmp.CreateCompatibleDC(memDC);
    CBitmap* old = tmp.SelectObject(grabbed);
    memDC->BitBlt(0, 0, w, h, &tmp, 0, 0, SRCCOPY);
    tmp.SelectObject(old);
  } else if (blackBackground) {
    memDC->FillSolidRect(&client, RGB(0, 0, 0));
  } else if (solidBackground) {
    memDC->FillSolidRect(&client, solidColour);
  } else if (imageBackground && background) {
    background->DrawPart(memDC, 0, 0, w, h, 0, background->Height() - h, FALSE);
  } else {
    memDC->FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
  }
  // The callback draws over the background and under the text. The text mode, font and colour are
  // set after it, so its own changes to the mode or colour do not reach the text.
  if (user) user(memDC, client);
  memDC->SetBkMode(TRANSPARENT);
  CFont* oldFont = font.GetSafeHandle() ? memDC->SelectObject(&font) : nullptr;
  // The font has to be selected before this point, because the widths that decide the shortening
  // are measured with it.
  const std::string shown = ShortenToFit(std::string(text).substr(0, 255), w, [&](const std::string& s) {
    return static_cast<int>(memDC->GetTextExtent(s.c_str(), static_cast<int>(s.size())).cx);
  });
  const CSize size = memDC->GetTextExtent(shown.c_str(), static_cast<int>(shown.size()));
  // The extra pixel is taken off again when the main text is drawn at x - 1, y - 1. With a height
  // of 20 and text 16 high, y is 3 and the main text starts at row 2.
  const int y = client.top + h / 2 - size.cy / 2 + 1;
  const DWORD style = GetStyle();
  int x = client.left + 2;
  // Right-aligned fields are centred here too. Only a caller that passes rightAlign moves them to
  // the right edge in the next line: 100 wide with text of 40 gives x 58.
  if (style & (SS_CENTER | SS_RIGHT)) x = client.left + w / 2 - size.cx / 2 + 1;
  if (rightAlign && (style & 0x3) == SS_RIGHT) x = client.left + w - size.cx - 2;
  // The white copy lies one pixel right of and below the main text, and must be drawn first so the
  // main text covers it.
  if (shadow) {
    memDC->SetTextColor(RGB(255, 255, 255));
    memDC->TextOut(x, y, shown.c_str(), static_cast<int>(shown.size()));
  }
  memDC->SetTextColor(textColour);
  memDC->TextOut(x - 1, y - 1, shown.c_str(), static_cast<int>(shown.size()));
  if (oldFont) memDC->SelectObject(oldFont);
  dc->BitBlt(0, 0, w, h, memDC, 0, 0, SRCCOPY);
}

void RL_Static::OnPaint() {
  CPaintDC dc(this);
  PaintField(&dc, nullptr, false);
}

bool CreateStaticFromSurface(RL_Static* field, const char* element, int id, const char* text, int fontHeight,
                             COLORREF colour, DWORD style, int flags, CWnd* parent, const char* section,
                             const CDIB* background, const POINT* offset) {
  if (!field || !parent) return false;
  if (!field->Create("", WS_CHILD | WS_VISIBLE | 0x20 | style, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id)))
    return false;
  RECT r;
  if (!PlaceFromSurface(field, section, element, offset, SkinBorder, &r)) return false;
  // Gets pointers to the local colour and height, so whatever it writes there replaces the
  // caller's values in Setup.
  ReadSurfaceColorAndHeight(section, element, &colour, &fontHeight);
  field->Setup(id, text, fontHeight, colour, flags, background, r.left, r.top, r.right, r.bottom);
  return true;
}

// Only painting is replaced; erasing and WM_SETTEXT go on to the handlers of RL_Static through the
// map chain.
BEGIN_MESSAGE_MAP(CUserBitmapCtrl, RL_Static)
ON_WM_PAINT()
END_MESSAGE_MAP()

CUserBitmapCtrl::CUserBitmapCtrl() { InitializeCriticalSection(&section); }

CUserBitmapCtrl::~CUserBitmapCtrl() {
  // A context that create left null is not passed to destroy.
  if (context && destroy) destroy(&context);
  DeleteCriticalSection(&section);
}

void CUserBitmapCtrl::Setup(int id_, const char* t, int height, COLORREF colour, int flags, const CDIB* image, int l,
                            int tp, int r, int b, UserDrawFn d, UserContextFn c, UserContextFn x, void* data) {
  SetupField(id_, t, height, colour, flags, image, l, tp, r, b);
  draw = d;
  userData = data;
  // The two callbacks are accepted only as a pair, so a context is never made without a way to
  // release it. create runs at once and fills `context`.
  if (c && x) {
    create = c, destroy = x;
    create(&context);
  }
}

void CUserBitmapCtrl::PaintSerialised(CDC* dc) {
  // A critical section admits its owning thread again, so this counter is what stops a draw
  // callback that calls Redraw from recursing. Such a nested paint is dropped, not queued.
  if (painting > 0) return;
  EnterCriticalSection(&section);
  ++painting;
  PaintField(
      dc,
      [this](CDC* mem, const RECT& client) {
        // The caller's own data takes precedence; the context made by create is passed when there
        // is none.
        if (drawUser && draw) draw(mem, &client, userData ? userData : context);
      },
      true);
  LeaveCriticalSection(&section);
  --painting;
}

void CUserBitmapCtrl::OnPaint() {
  // Constructed before the painting check, so the update region is validated even if the paint is
  // then dropped. Otherwise WM_PAINT would keep coming.
  CPaintDC dc(this);
  PaintSerialised(&dc);
}

// Paints at once through a client DC without waiting for WM_PAINT, and covers the whole client
// area whatever has been invalidated.
void CUserBitmapCtrl::Redraw() {
  if (!GetSafeHwnd()) return;
  CClientDC dc(this);
  PaintSerialised(&dc);
}

bool CreateUserBitmapCtrlFromSurface(CUserBitmapCtrl* control, const char* element, int id, UserDrawFn draw,
                                     UserContextFn create, UserContextFn destroy, const char* text, int fontHeight,
                                     COLORREF colour, DWORD style, int flags, CWnd* parent, const char* section,
                                     const CDIB* background, const POINT* offset, void* data) {
  if (!control || !parent) return false;
  if (!control->Create("", WS_CHILD | WS_VISIBLE | 0x20 | style, CRect(0, 0, 1, 1), parent, static_cast<UINT>(id)))
    return false;
  RECT r;
  if (!PlaceFromSurface(control, section, element, offset, SkinBorder, &r)) return false;
  // The colour and font height go through just as the caller gave them; unlike
  // CreateStaticFromSurface, nothing is read from the skin for them.
  control->Setup(id, text, fontHeight, colour, flags, background, r.left, r.top, r.right, r.bottom, draw, create,
                 destroy, data);
  return true;
}
