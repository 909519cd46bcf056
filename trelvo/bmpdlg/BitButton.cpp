/*
 * Draws a latching picture button and turns mouse and keyboard presses into its latched state.
 * Create attaches the object to a dialog control and then loads two scaled copies of one bitmap,
 * which the object owns until the next load or its destruction. Each press goes through Press,
 * which flips the latch and invalidates the window, and DrawItem later paints face, image, caption
 * and focus rectangle from that state. DrawItem also keeps the last item state, which it needs to
 * notice a change of focus.
 */
#include "trelvo/bmpdlg/BitButton.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "host/user/DrawState.h"
#include "host/user/Resources.h"
#include "trelvo/bmpdlg/PackedDib.h"

namespace {

// A black arrow of full width at its base on the face colour, pointing up
// or down.
std::vector<BYTE> ArrowDib(bool up) {
  // For the up arrow the tip is the single pixel x 16 at y 2, and the base at y 10 has half 8, so
  // it runs from x 8 to x 24. The down arrow mirrors this, with its tip at y 10.
  return PackedDib(33, 13, [up](int x, int y, int w, int h) {
    const int row = up ? y - 2 : h - 3 - y;  // 0 at the tip
    const int half = row;                     // the arrow widens a pixel a side per row
    const bool inside = row >= 0 && row <= 8 && std::abs(x - w / 2) <= half;
    return inside ? RGB(0, 0, 0) : RGB(192, 192, 192);
  });
}

// The text without its ampersands, as drawn.
SIZE CaptionSize(HDC dc, const char* text) {
  RECT r{0, 0, 0, 0};
  DrawText(dc, text, -1, &r, DT_SINGLELINE | DT_CALCRECT);
  return SIZE{r.right - r.left, r.bottom - r.top};
}

}  // namespace

void RegisterBitButtonBitmaps() {
  static std::once_flag once;
  std::call_once(once, [] {
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_BITBUTTON_UP), ArrowDib(true));
    host::RegisterRawResource(nullptr, RT_BITMAP, MAKEINTRESOURCE(IDB_BITBUTTON_DOWN), ArrowDib(false));
  });
}

BEGIN_MESSAGE_MAP(CBitButton, CColorButton)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

CBitButton::CBitButton() {
  bevelWidth = GetSystemMetrics(SM_CXEDGE);
  textColour = RGB(0, 0, 0);
  faceColour = RGB(192, 192, 192);
  disabledColour = RGB(160, 160, 160);
}

CBitButton::~CBitButton() { FreeImages(); }

void CBitButton::FreeImages() {
  if (image) DeleteObject(image);
  if (disabledImage) DeleteObject(disabledImage);
  image = disabledImage = nullptr;
}

void CBitButton::PreSubclassWindow() {
  // The low four bits of a button's style hold its type, so the old type is cleared before owner
  // drawing is set.
  SetButtonStyle((GetStyle() & ~0xFu) | BS_OWNERDRAW, FALSE);
  CColorButton::PreSubclassWindow();
}

int CBitButton::Create(int id, int bitmapId, CWnd* parent, int width, int height, int spacing, int flags) {
  imageSpacing = spacing;
  noToggle = flags & 1;
  controlId = id;
  // A result of 0 can also mean that the control was subclassed but its images failed to load; it
  // then still draws its face and caption.
  if (!parent || !SubclassDlgItem(static_cast<UINT>(id), parent)) return 0;
  return LoadImages(bitmapId, width, height);
}

int CBitButton::LoadImages(int bitmapId, int width, int height) {
  FreeImages();
  HBITMAP normal = CreateMappedBitmap(nullptr, bitmapId, 0, nullptr, 0);
  HBITMAP disabled = CreateMappedBitmap(nullptr, bitmapId, 0, nullptr, 0);
  // CopyImage makes a separate bitmap of the wanted size, so the loaded ones are deleted below and
  // just the copies stay with the button.
  if (normal) image = static_cast<HBITMAP>(CopyImage(normal, IMAGE_BITMAP, width, height, 0));
  if (disabled) disabledImage = static_cast<HBITMAP>(CopyImage(disabled, IMAGE_BITMAP, width, height, 0));
  if (normal) DeleteObject(normal);
  if (disabled) DeleteObject(disabled);
  BITMAP b{};
  if (image && GetObject(image, sizeof b, &b)) imageWidth = b.bmWidth, imageHeight = b.bmHeight;
  icon = nullptr;
  if (GetSafeHwnd()) Invalidate();
  if (!image || !disabledImage) {
    FreeImages();
    imageWidth = imageHeight = 0;
    return 0;
  }
  return 1;
}

int CBitButton::SetImageSpacing(int pixels) {
  autoLayout = 1;
  const int previous = imageSpacing;
  imageSpacing = pixels;
  if (GetSafeHwnd()) Invalidate();
  return previous;
}

void CBitButton::DrawItem(LPDRAWITEMSTRUCT item) {
  CDC* dc = CDC::FromHandle(item->hDC);
  HDC hdc = item->hDC;
  RECT r = item->rcItem;
  const UINT state = item->itemState, action = item->itemAction;
  const bool disabled = (state & ODS_DISABLED) != 0;
  const bool focused = (state & ODS_FOCUS) != 0;
  const bool selected = (state & ODS_SELECTED) != 0;
  const int s = selected ? 1 : 0;
  HBITMAP picture = disabled ? disabledImage : image;
  const UINT pictureState = disabled ? DSS_DISABLED : DSS_NORMAL;
  if (border) {
    InflateRect(&r, -1, -1);
    HGDIOBJ oldPen = SelectObject(hdc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(hdc, GetStockObject(NULL_BRUSH));
    Rectangle(hdc, item->rcItem.left, item->rcItem.top, item->rcItem.right, item->rcItem.bottom);
    SelectObject(hdc, oldBrush);
    SelectObject(hdc, oldPen);
  }
  // A request that concerns focus alone leaves the face untouched; the focus rectangle below
  // relies on that.
  if (action != ODA_FOCUS) {
    dc->FillSolidRect(&r, faceColour);
    DrawBevel(dc, r, bevelWidth);
    auto pressedLook = [&] {
      dc->FillSolidRect(&r, faceColour);
      if (latched) DrawDitherRect(dc, r, RGB(255, 255, 255));
      DrawBevel(dc, r, -1);
    };
    if (focused && selected) pressedLook();
    if (latched) pressedLook();
  }
  RECT client{};
  GetClientRect(&client);
  const int cw = client.right - client.left, ch = client.bottom - client.top;
  char text[513] = "";
  GetWindowText(text, sizeof text);
  const bool hasCaption = text[0] != '\0';
  if (picture) {
    int x, y;
    if (autoLayout && hasCaption)
      x = r.left + imageSpacing, y = (ch - imageHeight) / 2;
    else if (autoLayout)
      x = (cw - imageWidth) / 2, y = (ch - imageHeight) / 2;
    else
      x = imageX, y = imageY;
    DrawState(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(picture), 0, x + s, y + s, 0, 0, DST_BITMAP | pictureState);
  }
  if (hasCaption) {
    CFont* font = GetFont();
    CFont* oldFont = font ? dc->SelectObject(font) : nullptr;
    const SIZE t = CaptionSize(hdc, text);
    int x, y;
    bool centredY = true;
    if (autoLayout && picture) {
      // The caption is centred in the room right of the image. With a width of 100, margin 8,
      // image 33 and gap 4, that room starts at 45 and is 55 wide, so a text of 25 begins at 45 +
      // 15 = 60. A text too wide for it begins at 45.
      x = captionMargin + imageWidth + imageSpacing +
          std::max(0, cw - captionMargin - imageWidth - imageSpacing - static_cast<int>(t.cx)) / 2;
      y = (ch - t.cy) / 2;
    } else if (autoLayout) {
      x = (cw - t.cx) / 2, y = (ch - t.cy) / 2;
    } else {
      x = captionX, y = captionY, centredY = false;
    }
    const COLORREF oldColour = SetTextColor(hdc, textColour);
    DrawState(hdc, nullptr, nullptr, reinterpret_cast<LPARAM>(text), 0, x + s, centredY ? y + s - 1 : y + s, 0, 0,
              DST_PREFIXTEXT | (disabled ? DSS_DISABLED : DSS_NORMAL));
    SetTextColor(hdc, oldColour);
    if (oldFont) dc->SelectObject(oldFont);
  }
  const bool focusChanged = (state & ODS_FOCUS) != (lastState & ODS_FOCUS);
  // DrawFocusRect inverts pixels, so drawing the same rectangle a second time removes it. That is
  // how a focus-only request takes the mark away, while a repainted face needs it drawn anew.
  if (!disabled && (focusChanged || (focused && action != ODA_FOCUS))) {
    const int side = std::min(r.right - r.left, r.bottom - r.top);
    const int inset = side < 16 ? side / 4 : 3;
    RECT f{r.left + inset, r.top + inset, r.right - inset, r.bottom - inset};
    DrawFocusRect(hdc, &f);
  }
  lastAction = action;
  lastState = state;
}

void CBitButton::Press() {
  // This blocks the window's thread for 50 ms on each press.
  Sleep(50);
  if (!noToggle) latched = !latched;
  Invalidate();
}

void CBitButton::OnLButtonDown(UINT, CPoint) {
  Press();
  Default();
}

// Windows reports the second click of a fast pair as a double click instead of a button-down.
// Without this handler the latch would miss that click; with it, two quick clicks take latched
// from 0 to 1 and back to 0.
void CBitButton::OnLButtonDblClk(UINT, CPoint) {
  Press();
  Default();
}

void CBitButton::OnKeyDown(UINT key, UINT, UINT) {
  // GetKeyState is negative while a key is down, so the space bar counts only with both of these
  // mouse buttons up.
  if (key == VK_SPACE && GetKeyState(VK_LBUTTON) >= 0 && GetKeyState(VK_RBUTTON) >= 0) Press();
  Default();
}
