// The drawing port: every drawing of the sequencer goes through one current
// port on GDI: the device context of the window whose handler runs (or an
// off-screen bitmap, or the screen), a current font chosen by a small number
// and style bits, fore and back colours from a fixed colour table or as
// explicit values, a pen that follows the fore colour unless told otherwise,
// and primitives for text in character cells, lines, rectangles, framed
// boxes, one-bit images and scrolling.
#pragma once

#include <cstdint>
#include <functional>

#include "host/base/Types.h"

// ---- Port ------------------------------------------------------------------------

constexpr int kColorTableSize = 92;
constexpr int kGreyPatternEntry = 74;
constexpr int kAltPatternEntry = 86;
constexpr int kBlackBrushEntry = 88;
constexpr int kWhiteBrushEntry = 89;
constexpr int kLightGreyBrushEntry = 90;
constexpr int kNullBrushEntry = 91;
constexpr int kColorStackDepth = 9;

// Text modes.
constexpr int kTextOpaque = 3;  // the normal mode
constexpr int kTextPlain = 4;
constexpr int kTextInverse = 6;
constexpr int kTextShadow = 7;

// Style bits of the current font.
constexpr int kStyleBold = 1;
constexpr int kStyleWide = 2;
constexpr int kStyleItalic = 4;
constexpr int kStyleUnderline = 8;
constexpr int kStyleNarrow = 16;
constexpr int kStyleWideToo = 32;

// A fore or back colour of the port: an entry of the colour table or an
// explicit value, with its brush.
struct PortColor {
  COLORREF color = 0;
  HBRUSH brush = nullptr;
};

struct DevicePort {
  HDC dc = nullptr;       // where drawing goes
  HWND window = nullptr;  // the window the drawing is for (null: none or the screen)
  int16_t fontNumber = -1;
  int16_t fontStyle = 0;
  int cellWidth = 8;
  int cellHeight = 12;
  int ascent = 10;
  const PortColor* fore = nullptr;
  const PortColor* back = nullptr;
  COLORREF normalFore = RGB(0, 0, 0);
  COLORREF normalBack = RGB(255, 255, 255);
  int penStyle = 0;
  int penWidth = 1;
  COLORREF penColor = RGB(0, 0, 0);
  bool penFollowsFore = true;
  uint16_t penPattern = 0xFFFF;
  int textMode = kTextOpaque;
  bool inverse = false;
  int alignWidth = 0;     // 0 none; negative: the string's length in cells
  POINT penPosition{0, 0};
  RECT clip{-32768, -32768, 32767, 32767};
  bool patternFlag = false;   // frames use the alternative pattern
  bool blackAndWhite = false;
  bool offscreenOption = false;
  int32_t drawVariant = 0;
};
DevicePort& Port();
// Makes a DC the port's, for a window (or none), keeping the current font,
// colours and pen.
void SetPortDC(HDC dc, HWND window);
// The program-wide switch of double-buffered drawing.
bool& DoubleBufferSetting();
// The frame colour that FrameShaded uses.
COLORREF& ShadedFrameColor();

// ---- Fonts ---------------------------------------------------------------------

void TextFont(int n);
void SelectPortFont();
void TextFace(int style);
// The cell metrics of a font without keeping it selected.
void TextFontMeasure(int n, int* cellWidth, int* cellHeight, int* ascent);
void TextFontReset(int n);
void SetSmallFont();
void RestoreTextFont();
int SetSmallFontMetrics();
// Cell metrics of a font number measured on another font (the field fonts),
// kept until the port makes that font itself.
void SetFontNumberMetrics(int n, int cellWidth, int cellHeight, int ascent);
// Cell metrics of the score font that font number 99 stands for.
void SetScoreFontMetrics(int cellWidth, int cellHeight, int ascent);

// ---- Colours and pens ---------------------------------------------------------------

struct RGBColor {
  uint16_t red, green, blue;
};
COLORREF ColorTableValue(int entry);
HBRUSH ColorTableBrush(int entry);
void RGBForeColor(const RGBColor* rgb);
void RGBBackColor(const RGBColor* rgb);
void ForeColorIndex(int32_t v);
void ForeColorIndex2(int32_t v);
void BackColorIndex2(int32_t v);
void ForeColorEntry(int n);
void BackColorEntry(int n);
void SetForeColor(COLORREF c);
void SetBackColor(COLORREF c);
void NormalForeColor();
void NormalBackColor();
void SetForeColorRef(COLORREF c);
void SetBackColorRef(COLORREF c);
COLORREF CurrentForeColor();
COLORREF CurrentBackColor();
void PushPortForeColor();
void PopPortForeColor();
void PushPortBackColor();
void PopPortBackColor();
uint16_t PenPat(uint16_t w);
void PenColor(COLORREF c);
void PenNormal();
void PenSize(int w);
HPALETTE GetProgramPalette();
HPALETTE SelectProgramPalette(HDC dc);

// ---- Text ---------------------------------------------------------------------------

int StringWidth(const char* s);
int TextWidthN(int n, const char* s);
void DrawString(int x, int y, const char* s);
void DrawStringCells(int x, int y, const char* s);
void DrawStringSmall(int x, int y, const char* s);
void DrawStringAtSmall(int x, int y, const char* s);
int EraseChars(int x, int y, int n);
void ShadowText(int x, int y, const char* s);
int CharWidth(char c);

// ---- Lines and shapes -----------------------------------------------------------

void MoveTo(int x, int y);
void MoveBy(int dx, int dy);
void Line(int dx, int dy);
void LineBy(int x, int y, int dx, int dy);
void LineFromTo(int x, int y, int x2, int y2);
void LineToPoint(int x, int y, int x2, int y2);
void VLine(int x, int y, int n);
void HLine(int x, int y, int n);
void VLineBack(int x, int y, int n);
void HLineBack(int x, int y, int n);
void LineBack(int x, int y, int x2, int y2);
void VLineRect(int x, int y, int n);
void HLineRect(int x, int y, int n);
void FrameLineRect(int x, int y, int w, int h);
void NotXorVLine(int x, int y, int n);
void XorFrameRect(int x, int y, int w, int h);
void InvertVerticalLine(int x, int y, int n);
void ArcCap(const RECT* rect, int side);
void DrawPolyline(int n, const POINT* points);
void FillPolygon(int n, const POINT* points);
void FillEllipse(const RECT* rect);
// The ellipse in the rectangle filled with the fore colour.
void PaintEllipse(const RECT* rect);
void EraseRect(int x, int y, int w, int h);
// A rectangle painted in a colour, and a text drawn in fore and back
// colours; the port's own colours are kept.
void PaintRectInColor(int x, int y, int w, int h, COLORREF color);
void DrawStringInColors(int x, int y, const char* s, COLORREF fore, COLORREF back);
void PaintRect(int x, int y, int w, int h);
void InvertRect(int x, int y, int w, int h);
void GrayRect(int x, int y, int w, int h);
void FrameRectOut(int x, int y, int w, int h);
void FrameRectBack(int x, int y, int w, int h);
void FillBox(int x, int y, int w, int h, int style);
void FrameShaded(int x, int y, int w, int h);
void FillPattern8(int x, int y, int w, int h, const uint8_t pattern[8]);
void ScrollRectBy(int x, int y, int w, int h, int dx, int dy);
void ScrollRectBetween(int left, int top, int right, int bottom, int dx, int dy);

// ---- Images -------------------------------------------------------------------------

// The raster operation of a transfer mode (0 .. 15); larger values are
// raster operations themselves.
DWORD TransferModeRop(uint32_t mode);
void DrawBits(int x, int y, int w, int h, int rowBytes, const void* bits, uint32_t mode);
void DrawBitmapIcon(int x, int y, int w, int h, const void* bits, uint32_t mode);
void DrawBits32(int x, int y, int w, int h, const void* bits, uint32_t mode);
void DrawBitsInverse(int x, int y, int w, int h, int rowBytes, const void* bits, uint32_t mode);
void DrawCursorImage(int x, int y, const void* bits, uint32_t mode);
// An image record of the shell: height, row width in 16-bit words, the x and
// y offset at which it is drawn (16 bits each, in this order), then the
// rows, one bit a pixel, the first pixel in the top bit. It is
// rowWords x 16 pixels wide.
struct ImageRecordHeader {
  int16_t height, rowWords, offsetX, offsetY;
};
constexpr int kImageRecordHeaderSize = 8;
// Draws an image record at (x, y) + its offsets with a transfer mode; a
// scale n other than 0 and 256 stretches it (and its offsets) to n/256.
void DrawImageRecord(int x, int y, const void* image, uint32_t mode, int scale);
// The same, keeping the bitmap made for the record and scale (up to 63 of
// them; further ones are drawn as DrawImageRecord does) until
// FreeImageBitmaps.
void DrawImageRecordCached(int x, int y, const void* image, uint32_t mode, int scale);
void FreeImageBitmaps();
int CachedImageBitmaps();
constexpr int kImageBitmapCache = 63;

int32_t SetDrawVariant(int32_t v);
int32_t GetDrawVariant();

// ---- Drawing sections and coordinates ---------------------------------------------

void BeginDraw(bool pushColors);
void EndDraw();
bool BeginOffscreen();
void EndOffscreen();
bool BeginOffscreenErase();
bool DrawingOffscreen();
// While drawing off-screen: the whole buffer goes to the window at the end,
// beyond the window DC's clip (a page that was erased whole).
void MarkOffscreenDirty();
// How often the off-screen buffer was copied to a window.
int OffscreenTransfers();
void LocalToGlobal(POINT* point);
void PortToMdiClient(POINT* point);
void ClientRectOnScreen(HWND window, RECT* rect, bool inMdiClient);

// ---- Screen -------------------------------------------------------------------------

struct ScreenInfo {
  RECT workArea{0, 0, 1024, 768};
  HRGN workRegion = nullptr;
  int vScrollWidth = 16;
  int hScrollHeight = 16;
  RECT virtualScreen{0, 0, 1024, 768};
  HDC screenDC = nullptr;
  HDC memoryDC[2] = {nullptr, nullptr};
  int colorDepth = 32;
  bool moreThan4Bits = true;
  int monitorCount = 1;
};
ScreenInfo& Screen();
void InitScreenMetrics();
void RefreshScreenInfo();
int SystemMetric(int index);
int CountMonitors();
// Frees every font, brush, pen and DC of the port.
void DeleteFonts();
void DeleteDrawingObjects();

namespace kestrom::test {
// While set, every text the port draws (DrawString, DrawStringCells) is also
// handed to the recorder with its position, before any alignment.
using TextRecorder = std::function<void(int x, int y, const char* text)>;
void SetTextRecorder(TextRecorder recorder);
}  // namespace kestrom::test
