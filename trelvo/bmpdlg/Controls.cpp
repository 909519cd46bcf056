/*
 * Implements a two-axis picker over a pair of blended images, an owner-drawn menu, bevelled
 * buttons and a bevelled frame. In the picker, a value set by the program goes through Recompute,
 * which derives the cross position and the blend; a mouse position goes the other way through
 * Place, which derives the values and notifies the parent. Both rebuild the output picture with
 * DualRingMix, and OnPaint shows it under the cross. The button code shares DrawBevel, and
 * ReflectDrawItem leads a parent's draw request to the object behind the button.
 */
#include "trelvo/bmpdlg/Controls.h"

#include <algorithm>
#include <cstring>

#include "host/user/Input.h"
#include "host/user/OwnerDraw.h"
#include "host/user/Window.h"
#include "trelvo/bmpdlg/SkinSurface.h"

// The y axis points up, so ymin lies on the bottom edge. In a rectangle from 0,0 to 100,100, x 25
// of 0..50 gives pixel 50, and y 10 of 0..40 gives 100 - 25 = 75. An empty range counts as
// fraction 0, which avoids a division by zero.
POINT DualRingPoint(const RECT& r, int x, int xmin, int xmax, int y, int ymin, int ymax) {
  const double fx = xmax != xmin ? static_cast<double>(x - xmin) / (xmax - xmin) : 0.0;
  const double fy = ymax != ymin ? static_cast<double>(y - ymin) / (ymax - ymin) : 0.0;
  return POINT{static_cast<LONG>(r.left + (r.right - r.left) * fx), static_cast<LONG>(r.bottom - (r.bottom - r.top) * fy)};
}

// Inverse of DualRingPoint in integer arithmetic, so several pixels can share a value: over 100
// pixels with range 0..50, pixels 50 and 51 both give 25. A rectangle without width or height
// yields the minimum, and either result pointer may be null.
void DualRingValues(const RECT& r, POINT p, int xmin, int xmax, int ymin, int ymax, int* x, int* y) {
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (x) *x = w ? xmin + (p.x - r.left) * (xmax - xmin) / w : xmin;
  if (y) *y = h ? ymin + (r.bottom - p.y) * (ymax - ymin) / h : ymin;
}

// Moves each channel from a towards b by the fraction fx, then scales red by 2 * fy. The size
// comes from out; of the rectangle s just the left and top are used.
void DualRingMix(CDIB* out, const CDIB* a, const CDIB* b, const RECT& s, float fx, float fy) {
  if (!out || !out->Bits()) return;
  const int w = out->Width(), h = out->Height(), os = out->Stride();
  // The loops below index raw bytes without checks, so the whole crop must lie inside both images
  // and their buffers must hold all rows. Otherwise the output is filled with one flat dark grey.
  const bool usable = a && b && a->Bits() && b->Bits() && a->BytesPerPixel() == 3 && b->BytesPerPixel() == 3 &&
                      out->BytesPerPixel() == 3 && s.left >= 0 && s.top >= 0 && s.left + w <= a->Width() &&
                      s.top + h <= a->Height() && s.left + w <= b->Width() && s.top + h <= b->Height() &&
                      static_cast<size_t>(a->Stride()) * a->Height() <= a->BitsSize() &&
                      static_cast<size_t>(b->Stride()) * b->Height() <= b->BitsSize();
  if (!usable) {
    std::memset(out->Bits(), 10, out->BitsSize());
    return;
  }
  BYTE T[256], R[256];
  // Tables spare a float multiplication per pixel. With fx 0.5, a 100 and b 200 the mix is 100 +
  // 100 - 50 = 150. With fy 0.5 the red table changes nothing, with 0 it removes red, and with 1
  // it doubles it, so 150 is capped at 255.
  for (int i = 0; i < 256; ++i) {
    T[i] = static_cast<BYTE>(static_cast<int>(i * fx));
    R[i] = static_cast<BYTE>(std::min(255, static_cast<int>(2 * i * fy)));
  }
  for (int r = 0; r < h; ++r) {
    // Rows are stored bottom-up: with a height of 100 and s.top 10, the first output row reads
    // stored row 89. Each image needs its own stride, since their widths may differ.
    const BYTE* pa = a->Bits() + static_cast<size_t>(a->Height() - 1 - (s.top + r)) * a->Stride() + s.left * 3;
    const BYTE* pb = b->Bits() + static_cast<size_t>(b->Height() - 1 - (s.top + r)) * b->Stride() + s.left * 3;
    BYTE* po = out->Bits() + static_cast<size_t>(h - 1 - r) * os;
    for (int x = 0; x < w; ++x) {
      for (int c = 0; c < 2; ++c) po[x * 3 + c] = static_cast<BYTE>(pa[x * 3 + c] + T[pb[x * 3 + c]] - T[pa[x * 3 + c]]);
      const int red = pa[x * 3 + 2] + T[pb[x * 3 + 2]] - T[pa[x * 3 + 2]];
      // Bytes lie in the order blue, green, red, so index 2 is the red one.
      po[x * 3 + 2] = R[red & 0xFF];
    }
  }
}

BEGIN_MESSAGE_MAP(CDualRingCtrl, CWnd)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CDualRingCtrl::CDualRingCtrl() { cross.CreatePen(PS_SOLID, 1, RGB(10, 200, 10)); }
CDualRingCtrl::~CDualRingCtrl() = default;

// The two images are kept by pointer and read again at each later mix, so the caller must keep
// them alive until they are replaced or the control is gone.
void CDualRingCtrl::SetImages(const CDIB* a, const CDIB* b, int l, int t, int r, int bt, COLORREF colour) {
  cross.DeleteObject();
  cross.CreatePen(PS_SOLID, 1, colour);
  imageA = a, imageB = b;
  srcLeft = l, srcTop = t, srcRight = r, srcBottom = bt;
  if (a) CopyDibRect(&output, a, l, t, r, bt);
  Recompute();
}

// The setters do not notify the parent; PostChange is called just for mouse input. The parent can
// therefore set values while handling a change without starting a loop.
void CDualRingCtrl::SetXRange(int mn, int mx, int def) {
  xMin = mn, xMax = mx, xDefault = def, xValue = def;
  Recompute();
}
void CDualRingCtrl::SetYRange(int mn, int mx, int def) {
  yMin = mn, yMax = mx, yDefault = def, yValue = def;
  Recompute();
}
void CDualRingCtrl::SetX(int v) {
  if (v == xValue) return;
  // A range may be given reversed, such as 100 to 0, but std::clamp requires its lower bound
  // first.
  xValue = std::clamp(v, std::min(xMin, xMax), std::max(xMin, xMax));
  Recompute();
}
void CDualRingCtrl::SetY(int v) {
  if (v == yValue) return;
  yValue = std::clamp(v, std::min(yMin, yMax), std::max(yMin, yMax));
  Recompute();
}

void CDualRingCtrl::Hide() {
  visible = 0;
  if (!GetSafeHwnd()) return;
  ShowWindow(SW_HIDE);
  ShowWindow(SW_SHOW);
  Invalidate();
}
void CDualRingCtrl::Show() {
  visible = 1;
  if (!GetSafeHwnd()) return;
  ShowWindow(SW_SHOW);
  Invalidate();
}

void CDualRingCtrl::Mix(float fx, float fy) {
  lastFx = fx, lastFy = fy;
  DualRingMix(&output, imageA, imageB, RECT{srcLeft, srcTop, srcRight, srcBottom}, fx, fy);
}

void CDualRingCtrl::Recompute() {
  const float fx = xMax != xMin ? static_cast<float>(xValue - xMin) / (xMax - xMin) : 0.0f;
  const float fy = yMax != yMin ? static_cast<float>(yValue - yMin) / (yMax - yMin) : 0.0f;
  const POINT p = DualRingPoint(client, xValue, xMin, xMax, yValue, yMin, yMax);
  pointX = p.x, pointY = p.y;
  Mix(fx, fy);
  // Values and images may be set before the window exists, so the repaint depends on a handle.
  if (GetSafeHwnd()) Invalidate(TRUE);
}

// The message is posted, so the parent handles it after the mouse handler has returned and reads
// whatever values the control has by then. The control must still exist at that time, as its
// address travels in wParam.
void CDualRingCtrl::PostChange() {
  if (CWnd* parent = GetParent())
    parent->PostMessage(WM_DUALRING_CHANGE, reinterpret_cast<WPARAM>(this), 0);
}

// Keeps the exact pixel for the cross instead of calling Recompute, which would derive it from the
// rounded value. With a range of 0..10 over 100 pixels, a click at 57 gives value 5, whose own
// position is 50, and the cross would jump away from the pointer.
void CDualRingCtrl::Place(CPoint p) {
  pointX = p.x, pointY = p.y;
  DualRingValues(client, POINT{pointX, pointY}, xMin, xMax, yMin, yMax, &xValue, &yValue);
  const float fx = xMax != xMin ? static_cast<float>(xValue - xMin) / (xMax - xMin) : 0.0f;
  const float fy = yMax != yMin ? static_cast<float>(yValue - yMin) / (yMax - yMin) : 0.0f;
  Mix(fx, fy);
  Invalidate(TRUE);
  PostChange();
}

void CDualRingCtrl::OnLButtonDown(UINT, CPoint p) {
  SetCapture();
  dragging = 1;
  Place(p);
}

void CDualRingCtrl::OnMouseMove(UINT, CPoint p) {
  if (!dragging) return;
  // Capture delivers moves from outside the window too, so the point is held to the client area.
  // Moving on beyond an edge then often gives the same pixel, and the test below saves a new mix
  // and message.
  p.x = std::clamp<LONG>(p.x, client.left, client.right - 1);
  p.y = std::clamp<LONG>(p.y, client.top, client.bottom - 1);
  if (p.x != pointX || p.y != pointY) Place(p);
}

void CDualRingCtrl::OnLButtonUp(UINT keys, CPoint p) {
  dragging = 0;
  ReleaseCapture();
  // The coordinates passed on are relative to this control, not to the parent.
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_LBUTTONUP, keys, MAKELPARAM(p.x, p.y));
}

void CDualRingCtrl::OnLButtonDblClk(UINT keys, CPoint p) {
  // The first click of the pair has already placed the cross and posted its values; this puts the
  // defaults back and posts again.
  xValue = xDefault, yValue = yDefault;
  Recompute();
  PostChange();
  if (CWnd* parent = GetParent()) parent->PostMessage(WM_LBUTTONDBLCLK, keys, MAKELPARAM(p.x, p.y));
}

// Recompute and Place both convert through this stored rectangle, so it has to be filled before
// values and pixels can correspond.
void CDualRingCtrl::OnSize(UINT, int, int) { GetClientRect(&client); }

void CDualRingCtrl::OnPaint() {
  // Constructed even when nothing is drawn, because it validates the update region; without it
  // Windows would keep sending WM_PAINT.
  CPaintDC dc(this);
  if (!visible) return;
  output.Draw(&dc, 0, 0);
  CPen* old = dc.SelectObject(&cross);
  // LineTo leaves out its end point, so at pointX 50 the line covers pixels 48 to 51.
  dc.MoveTo(std::max<int>(client.left, pointX - 2), pointY);
  dc.LineTo(std::min<int>(pointX + 2, client.right - 1), pointY);
  dc.MoveTo(pointX, std::max<int>(client.top, pointY - 2));
  dc.LineTo(pointX, std::min<int>(pointY + 2, client.bottom - 1));
  dc.SelectObject(old);
}

// Owner-drawn menu.

CDynMenu::CDynMenu() {
  normalFont.CreateFont(11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  selectedFont.CreateFont(11, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, 0, "Arial");
  measure.CreateCompatibleDC(nullptr);
}
CDynMenu::~CDynMenu() = default;

// A GDI font cannot be altered in place, so each is read back, deleted and created again with the
// new height.
void CDynMenu::SetFontHeights(int normal, int selected) {
  CFont* fonts[2] = {&normalFont, &selectedFont};
  const int heights[2] = {normal, selected};
  for (int i = 0; i < 2; ++i) {
    LOGFONT lf{};
    fonts[i]->GetLogFont(&lf);
    lf.lfHeight = heights[i];
    fonts[i]->DeleteObject();
    fonts[i]->CreateFontIndirect(&lf);
  }
}

BOOL CDynMenu::AppendItem(UINT flags, UINT id, const char* text) {
  // For an owner-drawn item Windows stores this pointer as item data and does not copy the text.
  // The string must outlive the menu, since MeasureItem and DrawItem read it later.
  return AppendMenu(flags | MF_OWNERDRAW, id, reinterpret_cast<LPCSTR>(text));
}

void CDynMenu::MeasureItem(LPMEASUREITEMSTRUCT item) {
  // Id 0 is treated as a separator: a fixed small size here, a plain filled bar in DrawItem.
  if (item->itemID == 0) {
    item->itemWidth = 50, item->itemHeight = 10;
    return;
  }
  // The five leading spaces leave room for the check mark that DrawItem puts at the left edge.
  const std::string text = std::string("     ") + (item->itemData ? reinterpret_cast<const char*>(item->itemData) : "");
  LOGFONT a{}, b{};
  normalFont.GetLogFont(&a);
  selectedFont.GetLogFont(&b);
  // The item is measured in the taller font, so it fits in both states. LOGFONT heights can be
  // negative, hence the absolute values.
  CFont* larger = std::abs(b.lfHeight) > std::abs(a.lfHeight) ? &selectedFont : &normalFont;
  CFont* old = measure.SelectObject(larger);
  const CSize size = measure.GetTextExtent(text.c_str(), static_cast<int>(text.size()));
  measure.SelectObject(old);
  item->itemWidth = size.cx, item->itemHeight = size.cy;
}

void CDynMenu::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  RECT r = item->rcItem;
  if (item->itemID == 0) {
    dc->FillSolidRect(&r, bkNormal);
    return;
  }
  const std::string text = std::string("     ") + (item->itemData ? reinterpret_cast<const char*>(item->itemData) : "");
  auto draw = [&](COLORREF bk, COLORREF fg, CFont* font) {
    dc->FillSolidRect(&r, bk);
    dc->SetBkMode(TRANSPARENT);
    CFont* old = dc->SelectObject(font);
    dc->SetTextColor((item->itemState & ODS_DISABLED) ? RGB(128, 128, 128) : fg);
    if (item->itemState & ODS_CHECKED) {
      RECT mark = r;
      dc->DrawText(" >", -1, &mark, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
    RECT t = r;
    dc->DrawText(text.c_str(), -1, &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc->SelectObject(old);
  };
  const bool whole = (item->itemAction & ODA_DRAWENTIRE) != 0;
  const bool select = (item->itemAction & ODA_SELECT) != 0;
  // A full redraw paints the normal look first and, for a selected item, the selected look over
  // it. A request for a selection change alone paints one look: selected when gained, normal when
  // lost.
  if (whole) draw(bkNormal, textNormal, &normalFont);
  if ((item->itemState & ODS_SELECTED) && (whole || select)) {
    draw(bkSelected, textSelected, &selectedFont);
    return;
  }
  if (select && !(item->itemState & ODS_SELECTED)) draw(bkNormal, textNormal, &normalFont);
}

// Bevels and the colour button.

void BevelColours(int n, int ring, COLORREF* light, COLORREF* dark) {
  if (n == 1) {
    *light = RGB(255, 255, 255), *dark = RGB(128, 128, 128);
    return;
  }
  // Contrast falls towards the inside: ring 0 gets light 255 and dark 127, ring 1 gets 223 and 85.
  const int l = 192 + 63 / (ring + 1), d = 255 / (ring + 2);
  *light = RGB(l, l, l), *dark = RGB(d, d, d);
}

// A positive width draws a raised edge, a negative one a sunken edge of the same thickness, and 0
// nothing.
void DrawBevel(CDC* dc, const RECT& rect, int width) {
  const int n = std::abs(width);
  if (n < 1) return;
  RECT r = rect;
  for (int i = 0; i < n; ++i) {
    COLORREF light, dark;
    BevelColours(n, i, &light, &dark);
    COLORREF topLeft = width > 0 ? light : dark, bottomRight = width > 0 ? dark : light;
    if (width < 0 && n > 1 && i == n - 1) bottomRight = RGB(1, 1, 1);
    CPen a(PS_SOLID, 1, topLeft), b(PS_SOLID, 1, bottomRight);
    CPen* old = dc->SelectObject(&a);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->MoveTo(r.left, r.top);
    dc->LineTo(r.left, r.bottom);
    dc->SelectObject(&b);
    // Starting one pixel in leaves the bottom left and top right corners to the first pen.
    dc->MoveTo(r.left + 1, r.bottom - 1);
    dc->LineTo(r.right, r.bottom - 1);
    dc->MoveTo(r.right - 1, r.top + 1);
    dc->LineTo(r.right - 1, r.bottom);
    // The old pen goes back before a and b are destroyed, because a pen should not be deleted
    // while selected.
    dc->SelectObject(old);
    r.left += 1, r.top += 1, r.right -= 1, r.bottom -= 1;
  }
}

void DrawDitherRect(CDC* dc, const RECT& r, COLORREF colour) {
  dc->FillSolidRect(&r, RGB(192, 192, 192));
  const int w = r.right - r.left, h = r.bottom - r.top;
  // The parity uses absolute coordinates, so the pattern continues without a seam between
  // adjoining rectangles.
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if (((r.left + x) + (r.top + y)) % 2 == 0) dc->SetPixel(r.left + x, r.top + y, colour);
}

BEGIN_MESSAGE_MAP(CColorButton, CBitmapButton)
ON_WM_LBUTTONDBLCLK()
END_MESSAGE_MAP()

CColorButton::CColorButton() = default;

BOOL CColorButton::Attach(int id, CWnd* parent, COLORREF face, COLORREF text, COLORREF disabled, int bevel,
                          BYTE bitmaps) {
  if (!parent || !SubclassDlgItem(static_cast<UINT>(id), parent)) return FALSE;
  controlId = id;
  // Stored after the subclassing has succeeded, so a failed call leaves the earlier settings
  // alone.
  faceColour = face, textColour = text, disabledColour = disabled, bevelWidth = bevel, bitmapMode = bitmaps;
  // The button draws itself.
  SetButtonStyle((GetStyle() & ~0xFu) | BS_OWNERDRAW, FALSE);
  return TRUE;
}

// Notification code 0 is BN_CLICKED, so the parent sees the second click of a fast pair as an
// ordinary click.
void CColorButton::OnLButtonDblClk(UINT, CPoint) {
  if (CWnd* parent = GetParent())
    parent->SendMessage(WM_COMMAND, MAKEWPARAM(controlId, 0), reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

void CColorButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  RECT r = item->rcItem;
  const bool disabled = (item->itemState & ODS_DISABLED) != 0;
  const bool focused = (item->itemState & ODS_FOCUS) != 0;
  const bool selected = (item->itemState & ODS_SELECTED) != 0;
  char text[513] = "";
  GetWindowText(text, sizeof text);
  auto drawText = [&](int dx, int dy, COLORREF colour) {
    RECT m = r;
    dc->DrawText(text, -1, &m, DT_WORDBREAK | DT_CENTER | DT_CALCRECT);
    // Half the free room goes to each side: a text of 60 x 16 on a 100 x 40 button is drawn from
    // 20,12 to 80,28.
    const int fw = (r.right - r.left) - (m.right - m.left), fh = (r.bottom - r.top) - (m.bottom - m.top);
    RECT t{r.left + fw / 2 + dx, r.top + fh / 2 + dy, r.right - fw / 2 + dx, r.bottom - fh / 2 + dy};
    dc->SetTextColor(colour);
    dc->DrawText(text, -1, &t, DT_WORDBREAK | DT_CENTER);
  };
  dc->SetBkMode(TRANSPARENT);
  CFont* font = GetFont();
  CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
  dc->FillSolidRect(&r, faceColour);
  DrawBevel(dc, r, bevelWidth);
  if (!disabled) drawText(0, 0, textColour);
  if (focused) {
    RECT f{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
    dc->DrawFocusRect(&f);
    if (selected) {
      // The pressed look covers everything drawn so far, the focus rectangle included, so that is
      // drawn again afterwards.
      dc->FillSolidRect(&r, faceColour);
      DrawBevel(dc, r, -1);
      drawText(1, 1, textColour);
      dc->DrawFocusRect(&f);
    }
  } else if (disabled) {
    // White goes first, one pixel down and right, so that the grey text on top looks engraved.
    drawText(1, 1, RGB(255, 255, 255));
    drawText(0, 0, RGB(128, 128, 128));
  }
  if (oldFont) dc->SelectObject(oldFont);
  if (bitmapMode) {
    const std::string name = text;
    // The caption names the bitmaps: "Ok" loads OkU, OkD, OkF and OkX for up, down, focused and
    // disabled.
    LoadBitmaps((name + "U").c_str(), (name + "D").c_str(), (name + "F").c_str(), (name + "X").c_str());
    if (m_bitmap.GetSafeHandle()) SetWindowPos(nullptr, 0, 0, 50, 50, SWP_NOMOVE | SWP_NOZORDER | SWP_NOREDRAW);
  }
}

BEGIN_MESSAGE_MAP(CColoredFrame, CStatic)
ON_WM_PAINT()
END_MESSAGE_MAP()

BOOL CColoredFrame::Attach(int id, CWnd* p, int s) {
  if (!p || !SubclassDlgItem(static_cast<UINT>(id), p)) return FALSE;
  parent = p;
  style = s;
  return TRUE;
}

void CColoredFrame::OnPaint() {
  CPaintDC dc(this);
  CRect c;
  GetClientRect(&c);
  const int w = c.Width(), h = c.Height();
  auto line = [&](COLORREF colour, int x0, int y0, int x1, int y1) {
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = dc.SelectObject(&pen);
    dc.MoveTo(x0, y0);
    dc.LineTo(x1, y1);
    dc.SelectObject(old);
  };
  auto outline = [&](COLORREF colour, int l, int t, int r, int b) {
    line(colour, l, t, r, t);
    line(colour, r, t, r, b);
    line(colour, r, b, l, b);
    line(colour, l, b, l, t);
  };
  switch (style) {
    case 2:
      // The line follows the longer side; a square control gets the vertical one.
      if (w > h)
        line(RGB(255, 255, 255), 0, 0, w, 0);
      else
        line(RGB(255, 255, 255), 0, 0, 0, h);
      break;
    case 4:
      line(RGB(192, 192, 192), 0, 4, w, 4);
      line(RGB(255, 255, 255), 0, 5, w - 2, 5);
      outline(RGB(192, 192, 192), 0, 6, w - 2, h - 2);
      line(RGB(128, 128, 128), 0, h - 1, w - 2, h - 1);
      line(RGB(128, 128, 128), w - 1, 5, w - 1, h - 1);
      break;
    default:
      // Two outlines one pixel apart, dark and white, make the frame look etched.
      outline(RGB(1, 1, 1), 0, 6, w - 2, h - 2);
      outline(RGB(255, 255, 255), 1, 7, w - 1, h - 1);
      break;
  }
}

bool ReflectDrawItem(LPDRAWITEMSTRUCT item) {
  if (!item || item->CtlType != ODT_BUTTON) return false;
  // FromHandlePermanent finds only windows that already have a lasting C++ object, and the cast
  // turns away other button classes. DrawItem is virtual, so a CBitButton draws with its own
  // version.
  auto* button = dynamic_cast<CColorButton*>(CWnd::FromHandlePermanent(item->hwndItem));
  if (!button) return false;
  button->DrawItem(item);
  return true;
}
