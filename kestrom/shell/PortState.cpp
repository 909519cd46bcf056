/*
 * Keeps the object framework's current port record and carries changes of its clip rectangle
 * through to the device context of the current window. The clip routines change gPort and then
 * call ApplyClip, which builds a device region, cuts it down to the extra scroll region when one
 * is set, and notes the result in the platform port. GetPortState and SetPortState let a nested
 * pass save the record and put it back. The other helpers share small pieces of state: the mouse
 * position, the dimming flag, the italic copy, and one replaceable blitter behind the skin
 * routines.
 */
#include "kestrom/shell/PortState.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/Edges.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/SystemColors.h"
#include "host/user/Input.h"
#include "host/user/MessageBox.h"
#include "host/user/Window.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/ShellServices.h"

namespace {

PortState gPort;
PortState gFoundPort;
int16_t gNoVisibilityTest = 0;
int16_t gMouseX = 0, gMouseY = 0;
int16_t gTextHighlight = 0;
uint8_t gDisplayOptions = 0;
int16_t gJobCount = 1;
// Guards the colour push in DimTextOn, so that there is exactly one pop for it in DimTextOff.
bool gDimmed = false;
uint8_t gSkinMode = 0;

// The text BeginItalicText hands out: the caller's text with a no-break
// space after it.
std::string gItalicCopy;

// The highest bit of a pointer-sized integer, used as a mark inside the callback pointer itself. A
// marked pointer must go through WithoutPreCheck before it is called.
constexpr uintptr_t kPreCheckBit = uintptr_t{1} << (sizeof(uintptr_t) * 8 - 1);

// The selection colour of PaintRectColor.
const RGBColor kSelectionColor{0x3100, 0x6A00, 0xC500};

// Own art for the skin tables: a 50-row vertical gradient of a raised face.
void DefaultSkinBlit(int table, int, int x, int y, int w, int h, int sx, int sy, int) {
  HDC dc = Port().dc;
  if (!dc) return;
  // The natural-size marker has no image to take a size from here, so a 16 x 16 tile stands in for
  // it.
  if (w == -4711 || h == -4711) {
    w = 16;
    h = 16;
  }
  for (int row = 0; row < h; ++row) {
    // Rows past the art repeat its last row: with sy = 40 and row = 20 the source is 49, not 60.
    const int source = std::clamp(sy + row, 0, 49);
    // The gradient runs from 236 at source row 0 down to 138 at row 49; table 2 is a flat 200.
    const int shade = table == 2 ? 200 : 236 - source * 2;
    RECT r{x, y + row, x + w, y + row + 1};
    HBRUSH brush = CreateSolidBrush(RGB(shade, shade, std::min(255, shade + 12)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
  }
  (void)sx;
}
SkinBlitter gSkinBlit = DefaultSkinBlit;

RECT PortClipRect() { return RECT{gPort.clipLeft, gPort.clipTop, gPort.clipRight, gPort.clipBottom}; }

// Changes one style bit and keeps the others. TextFace is called only when the bit really changes,
// so repeated BoldOn or ItalicOff calls cost nothing.
void ChangeStyleBit(int bit, bool on) {
  const bool now = (Port().fontStyle & bit) != 0;
  if (now == on) return;
  TextFace(on ? (Port().fontStyle | bit) : (Port().fontStyle & ~bit));
}

}  // namespace

PortState& ThePort() { return gPort; }
PortState& FoundPort() { return gFoundPort; }
int16_t& NoVisibilityTest() { return gNoVisibilityTest; }

int32_t NullCallback(int32_t, int32_t, int32_t) { return 0; }
int32_t NullSelect(PortState*) { return 0; }
int32_t ZeroCallback(int32_t, int32_t, int32_t) { return 0; }

ChangeCallback MakePreCheck(ChangeCallback callback) {
  return reinterpret_cast<ChangeCallback>(reinterpret_cast<uintptr_t>(callback) | kPreCheckBit);
}
bool IsPreCheck(ChangeCallback callback) { return (reinterpret_cast<uintptr_t>(callback) & kPreCheckBit) != 0; }
ChangeCallback WithoutPreCheck(ChangeCallback callback) {
  return reinterpret_cast<ChangeCallback>(reinterpret_cast<uintptr_t>(callback) & ~kPreCheckBit);
}
// The mark is stripped first, so both plain and pre-check callbacks can be called this way. With
// no callback set the answer is 0.
int32_t CallChangeCallback(int32_t value, int32_t old, int32_t pre) {
  ChangeCallback cb = WithoutPreCheck(gPort.changeCallback);
  return cb ? cb(value, old, pre) : 0;
}

void GetPortState(PortState* out) {
  if (out) *out = gPort;
}

void SetPortState(const PortState* in) {
  if (!in) return;
  // The record is taken over even when no window is current; only the device work below needs a
  // window.
  gPort = *in;
  if (!PortWindow()) return;
  ApplyClip();
  // The colours are pointers, so what they point to must still exist when a saved record is put
  // back. One missing pointer leaves both colours unselected.
  if (!ColorLock() && ColorDisplay() && gPort.foreColor && gPort.backColor) {
    RGBForeColor(gPort.foreColor);
    RGBBackColor(gPort.backColor);
  }
}

// ---- Clip ----------------------------------------------------------------------

WindowRec* PortWindow() { return CurrentWindow(); }

namespace {
// The area a scroll uncovered: every clip is cut down to it while it is set.
HRGN gExtraClip = nullptr;
}  // namespace

// Keeps its own copy of the region, so the caller still owns the one it passed. A null region
// removes the extra clip and applies the port clip without it.
void SetClipRegion(HRGN region) {
  if (gExtraClip) DeleteObject(gExtraClip);
  gExtraClip = nullptr;
  if (region) {
    gExtraClip = CreateRectRgn(0, 0, 0, 0);
    CombineRgn(gExtraClip, region, nullptr, RGN_COPY);
  }
  ApplyClip();
}

// Unlike SetClipRegion(nullptr) this does not touch the device: the old device clip stays until
// the next ApplyClip.
void ClearClipRegion() {
  if (gExtraClip) DeleteObject(gExtraClip);
  gExtraClip = nullptr;
}

void ApplyClip() {
  WindowRec* w = PortWindow();
  HDC dc = Port().dc;
  if (!w || !dc) return;
  // Only these exact four values mean the whole window. If no extra region is set either,
  // SelectClipRgn gets null and removes the device clip altogether.
  if (gPort.clipLeft == 0 && gPort.clipTop == 0 && gPort.clipRight == kWholeWindowClip &&
      gPort.clipBottom == kWholeWindowClip) {
    // The whole window: its own region, none here.
    SelectClipRgn(dc, gExtraClip);
    Port().clip = RECT{0, 0, kWholeWindowClip, kWholeWindowClip};
    return;
  }
  // An inverted clip is empty.
  if (gPort.clipRight < gPort.clipLeft) gPort.clipRight = gPort.clipLeft;
  // The corrected edges are stored in gPort itself, so later clip calls also start from an empty
  // rectangle and not from an inverted one.
  if (gPort.clipBottom < gPort.clipTop) gPort.clipBottom = gPort.clipTop;
  HRGN region = CreateRectRgn(gPort.clipLeft, gPort.clipTop, gPort.clipRight, gPort.clipBottom);
  if (gExtraClip) CombineRgn(region, region, gExtraClip, RGN_AND);
  SelectClipRgn(dc, region);
  // SelectClipRgn works with a copy of the region, so this one must be deleted here or it would
  // leak on every clip change.
  DeleteObject(region);
  Port().clip = PortClipRect();
}

// Replaces the port clip with the client area instead of intersecting, so it can widen a clip that
// earlier calls had narrowed.
void ClipToWindow() {
  WindowRec* w = PortWindow();
  if (!w) return;
  RECT r{0, 0, 0, 0};
  GetClientRect(w->window, &r);
  gPort.clipLeft = r.left;
  gPort.clipTop = r.top;
  gPort.clipRight = r.right;
  gPort.clipBottom = r.bottom;
  ApplyClip();
}

int ClipRect(int16_t x, int16_t y, int16_t w, int16_t h) {
  // The sums are made in int, so x = 30000 with w = 10000 gives a right edge of 40000 and does not
  // wrap at 16 bits.
  ClipRecord r{x, y, x + w, y + h};
  return ClipRectRec(&r);
}

int ClipRectRec(const ClipRecord* r) {
  // Overlap has to be tested before the edges move. With a clip of 0 to 100, a rectangle from 150
  // to 200 does not overlap; the steps below then leave left and right both at 150, and the result
  // is 0.
  const bool across = r->left < gPort.clipRight && r->right > gPort.clipLeft;
  const bool down = r->top < gPort.clipBottom && r->bottom > gPort.clipTop;
  gPort.clipLeft = std::max(gPort.clipLeft, r->left);
  gPort.clipTop = std::max(gPort.clipTop, r->top);
  gPort.clipRight = std::min(gPort.clipRight, r->right);
  gPort.clipBottom = std::min(gPort.clipBottom, r->bottom);
  // A rectangle outside on an axis leaves the clip empty on that edge.
  if (gPort.clipRight < gPort.clipLeft) gPort.clipRight = gPort.clipLeft;
  if (gPort.clipBottom < gPort.clipTop) gPort.clipBottom = gPort.clipTop;
  ApplyClip();
  return across && down ? 1 : 0;
}

// The single-edge calls can only narrow the clip. The new edge stops at the opposite one:
// ClipLeft(150) on a clip of 0 to 100 gives 100 to 100, which is empty but not inverted.
void ClipLeft(int x) {
  if (x > gPort.clipLeft) gPort.clipLeft = std::min(x, gPort.clipRight);
  ApplyClip();
}
void ClipTop(int y) {
  if (y > gPort.clipTop) gPort.clipTop = std::min(y, gPort.clipBottom);
  ApplyClip();
}
void ClipRight(int x) {
  if (x < gPort.clipRight) gPort.clipRight = std::max(x, gPort.clipLeft);
  ApplyClip();
}
void ClipBottom(int y) {
  if (y < gPort.clipBottom) gPort.clipBottom = std::max(y, gPort.clipTop);
  ApplyClip();
}
void ClipLeftRight(int x1, int x2) {
  ClipLeft(x1);
  ClipRight(x2);
}
void ClipRightBottom(int x, int y) {
  ClipRight(x);
  ClipBottom(y);
}

int VisibilityTest(int x, int y, int w, int h) {
  RECT grown{x - 2, y - 2, x + w + 2, y + h + 2};
  // The device is asked first because its clip may be smaller than the port rectangle, for example
  // while an extra scroll region is set.
  if (Port().dc && !RectVisible(Port().dc, &grown)) return 0;
  if (grown.left >= gPort.clipLeft && grown.right <= gPort.clipRight && grown.top >= gPort.clipTop &&
      grown.bottom <= gPort.clipBottom)
    return 2;
  // Touching edges count as overlap here. With a clip of 0 to 100, x = 10 and w = 20 grow to 8 to
  // 32 and give 2, while x = 0 grows to -2 and gives 1.
  if (grown.left <= gPort.clipRight && grown.right >= gPort.clipLeft && grown.top <= gPort.clipBottom &&
      grown.bottom >= gPort.clipTop)
    return 1;
  return 0;
}

// ---- Windows and mouse -------------------------------------------------------------

int16_t& MouseX() { return gMouseX; }
int16_t& MouseY() { return gMouseY; }

void UpdateMouseXY() {
  POINT p{0, 0};
  GetCursorPos(&p);
  if (WindowRec* w = PortWindow()) ScreenToClient(w->window, &p);
  // Positions left of or above the client area come out negative.
  gMouseX = static_cast<int16_t>(p.x);
  gMouseY = static_cast<int16_t>(p.y);
}

// ---- Text style, dimming, small drawing helpers -------------------------------------

void BoldOn() { ChangeStyleBit(kStyleBold, true); }
void BoldOff() { ChangeStyleBit(kStyleBold, false); }
void ItalicOn() { ChangeStyleBit(kStyleItalic, true); }
void ItalicOff() { ChangeStyleBit(kStyleItalic, false); }

// There is one shared buffer, so the returned pointer holds only until the next BeginItalicText or
// EndItalicText. A text that resolves to null gives just the no-break space.
const char* BeginItalicText(const char* text) {
  const char* t = ResolveText(text);
  gItalicCopy = t ? t : "";
  gItalicCopy += static_cast<char>(0xA0);
  ItalicOn();
  return gItalicCopy.c_str();
}

// Call it after the text has been drawn, because it empties the buffer that BeginItalicText handed
// out.
void EndItalicText(const char*) {
  gItalicCopy.clear();
  ItalicOff();
}

// Does not nest: a second call returns 0 and pushes nothing, and the first DimTextOff ends the
// dimming.
int DimTextOn() {
  if (gDimmed) return 0;
  gDimmed = true;
  PushForeColor();
  const COLORREF grey = GetSysColor(COLOR_GRAYTEXT);
  // Static, so the address passed on below stays valid after the return. The 8-bit parts move to
  // the high byte of the 16-bit ones: 109 becomes 27904.
  static RGBColor greyRecord;
  greyRecord = RGBColor{static_cast<uint16_t>(GetRValue(grey) << 8), static_cast<uint16_t>(GetGValue(grey) << 8),
                        static_cast<uint16_t>(GetBValue(grey) << 8)};
  SetForeRGB(&greyRecord);
  SetTextColorRecord(&greyRecord);
  return 1;
}

int DimTextOff() {
  if (!gDimmed) return 0;
  gDimmed = false;
  PopForeColor();
  return 1;
}

bool DimTextActive() { return gDimmed; }

int16_t& TextHighlight() { return gTextHighlight; }

int PaintRectColor(int x, int y, int w, int h) {
  if (w > 0 && h > 0) {
    PushForeColor();
    SetForeRGB(&kSelectionColor);
    PaintRect(x, y, w, h);
    PopForeColor();
  }
  return 1;
}

void DrawCheckBox(int x, int y, int w, int h, int checked) {
  HDC dc = Port().dc;
  if (!dc) return;
  UINT state = DFCS_BUTTONCHECK;
  if (checked) state |= DFCS_CHECKED;
  // The position is read afresh so that the box shows as pressed only while a button is down over
  // it.
  UpdateMouseXY();
  if (GetMouseButtons() && MouseX() >= x && MouseX() <= x + w && MouseY() >= y && MouseY() <= y + h)
    state |= DFCS_PUSHED;
  RECT r{x, y, x + w, y + h};
  DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

void FrameRectRec(const RectRecord16* r) {
  if (r) FrameRectOut(r->x, r->y, r->w, r->h);
}

void VLineStyle(int x, int y, int n, int back) {
  if (back)
    VLineBack(x, y, n);
  else
    VLine(x, y, n);
}

void FrameBox8(int x, int y, int w, int h) { FillBox(x, y, w, h, 8); }

uint8_t& DisplayOptionByte() { return gDisplayOptions; }

int ColorDisplay() { return Screen().colorDepth >= 8 && !(gDisplayOptions & 8) ? 1 : 0; }

// ---- Skins --------------------------------------------------------------------------

SkinBlitter& SkinBlit() { return gSkinBlit; }
uint8_t& SkinBlitMode() { return gSkinMode; }

int DrawSkinBitmap(int x, int y, int w, int h, int sx, int sy) {
  if (w > 0 && h > 0 && gSkinBlit) gSkinBlit(0, 0, x, y, w, h, sx, sy, 0);
  return 1;
}

// Draws a face of height n from art 50 rows high, keeping the top and bottom edges unscaled. The
// mode byte is 2 during the blits and is set back to 0 at the end.
void DrawSkinBitmapTall(int x, int y, int w, int n, int sx, int, int state, int extra) {
  if (w <= 0 || n <= 0 || !gSkinBlit) return;
  gSkinMode = 2;
  if (n > 50) {
    // Tall faces take 25 rows for each edge, and state shifts both source pieces inwards by that
    // many rows.
    gSkinBlit(1, 0, x, y, w, 25, sx, state, 0);
    gSkinBlit(1, 0, x, y + n - 25, w, 25, sx, 25 - state, 0);
    for (int done = 0; done < n - 50;) {
      // The middle repeats source rows from 10 on, at most 30 at a time: n = 120 leaves 70 rows,
      // drawn as 30, 30 and 10.
      const int piece = std::min(30, n - 50 - done);
      gSkinBlit(1, 0, x, y + 25 + done, w, piece, sx, 10, 0);
      done += piece;
    }
  } else {
    int f = 0;
    if (n >= 16 && n <= 30)
      f = 3;
    else if (n <= 10)
      f = 5;
    else if (n < 16)
      f = 4;
    // Small faces skip f outer rows of the art, and a larger state skips more. For n = 20 and
    // state 0, f is 3: the top half takes rows 4 to 13 and the bottom half rows 37 to 46.
    f = std::max(f, state);
    const int half = n / 2;
    gSkinBlit(1, 0, x, y, w, half, sx, f + 1, 0);
    gSkinBlit(1, 0, x, y + half, w, n - half, sx, half - f - n + 50, extra);
  }
  gSkinMode = 0;
}

// The size is passed on unchecked, since the natural-size marker is negative and must reach the
// blitter.
void DrawSkinImage(int n, int x, int y, int w, int h) {
  if (!gSkinBlit) return;
  gSkinMode = 2;
  gSkinBlit(2, n, x, y, w, h, 0, 0, 0);
  gSkinMode = 0;
}

void DrawSkinImageNatural(int n, int x, int y) { DrawSkinImage(n, x, y, -4711, -4711); }

void DrawBitmapNatural(int id, int x, int y) {
  if (!gSkinBlit) return;
  gSkinMode = 2;
  gSkinBlit(3, id, x, y, -4711, -4711, 0, 0, 0);
  gSkinMode = 0;
}

// ---- Arithmetic and timing ----------------------------------------------------------

MulDivResult MulDivRem(int32_t a, int32_t b, int32_t c) {
  // Only the low 16 bits of each operand count, so c = 65536 is a zero divisor too and gives 0 and
  // 0.
  const int32_t divisor = static_cast<int16_t>(c);
  if (divisor == 0) return {0, 0};  // no quotient: nothing to scale by
  // Two 16-bit factors cannot overflow 32 bits. The remainder takes the sign of the product: 7 x
  // -3 / 2 gives -10 and -1.
  const int32_t product = static_cast<int32_t>(static_cast<int16_t>(a)) * static_cast<int16_t>(b);
  return {product / divisor, product % divisor};
}

int TextLength(const char* text) {
  const char* t = ResolveText(text);
  return t ? static_cast<int>(std::strlen(t)) : 0;
}

void BeepDelay(int n) {
  MessageBeep(MB_ICONASTERISK);
  Delay(n);
}

void SetJobCount(int16_t n) { gJobCount = n >= 2 ? n : (n != 0 ? 6 : 1); }
int16_t JobCount() { return gJobCount; }
