#include "kestrom/platform/DrawingPort.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "host/base/Strings.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/gdi/Regions.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Time.h"
#include "host/kernel/Profile.h"
#include "host/user/Window.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/ShellServices.h"

namespace {

DevicePort gPort;
bool gDoubleBuffer = false;
COLORREF gShadedFrame = RGB(0, 0, 0);
ScreenInfo gScreen;

// ---- Colour table ----------------------------------------------------------------

constexpr uint32_t kBankColors[66] = {
    // bank 1
    0x4F7D80, 0xFF2505, 0xF20207, 0xFF077F, 0xD909FF, 0x7202FF, 0x0C09FF, 0x006EFF, 0x06B5CF, 0x06BF88, 0x037F2A,
    0xF7FF09, 0x040D68, 0x047563, 0x1B5002, 0x161477, 0, 0, 0, 0, 0, 0xFFFFFF,
    // bank 2
    0xFFFFFF, 0x000000, 0xA77A7A, 0x008817, 0x0000D4, 0x4600A5, 0xFCF305, 0xF20884, 0x808080, 0x404040, 0xFF0D0A,
    0x69857A, 0x3A3AFF, 0x02ABEA, 0xFFF833, 0xFF339F, 0, 0, 0, 0, 0, 0xFFFFFF,
    // bank 3
    0x000000, 0xFFFFFF, 0xEDEDED, 0xDBDBDB, 0xC9C9C9, 0xB7B7B7, 0xA5A5A5, 0x929292, 0x808080, 0x6E6E6E, 0x5B5B5B,
    0x494949, 0x373737, 0x252525, 0x121212, 0, 0, 0, 0, 0, 0, 0xFFFFFF};

// The 16 x 16 one-bit patterns of entries 66 .. 87 (rows of 16 bits); entry
// 74 is the grey of alternating pixels.
constexpr uint16_t kPatterns[22][2] = {
    {0xFFFF, 0xFFFF}, {0x0000, 0x0000}, {0x8888, 0x2222}, {0xAAAA, 0x0000}, {0x8080, 0x0808}, {0xCCCC, 0x3333},
    {0xFFFF, 0x0000}, {0xEEEE, 0xBBBB}, {0xAAAA, 0x5555}, {0x1111, 0x4444}, {0xF0F0, 0x0F0F}, {0xAAAA, 0xFFFF},
    {0x8888, 0x8888}, {0x00FF, 0x00FF}, {0x5555, 0x5555}, {0x7777, 0xDDDD}, {0x0101, 0x1010}, {0xFEFE, 0xEFEF},
    {0x3333, 0xCCCC}, {0x0F0F, 0xF0F0}, {0x8181, 0x1818}, {0x6666, 0x9999}};

PortColor gTable[kColorTableSize];
bool gTableReady = false;
std::map<COLORREF, PortColor> gExplicit;
PortColor gSetOnly;  // a colour that only the DC carries

COLORREF Hex(uint32_t v) { return PALETTERGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF); }

HBRUSH PatternBrush(const uint16_t rows[2]) {
  uint16_t bits[16];
  for (int r = 0; r < 16; ++r) {
    uint16_t v = rows[r & 1];
    bits[r] = static_cast<uint16_t>((v >> 8) | (v << 8));  // rows as bytes, most significant first
  }
  HBITMAP bm = CreateBitmap(16, 16, 1, 1, bits);
  HBRUSH brush = CreatePatternBrush(bm);
  DeleteObject(bm);
  return brush;
}

void PrepareTable() {
  if (gTableReady) return;
  gTableReady = true;
  for (int i = 0; i < 66; ++i) gTable[i].color = Hex(kBankColors[i]);
  for (int i = 66; i < 88; ++i) gTable[i].color = RGB(0, 0, 0);
  gTable[kBlackBrushEntry] = {RGB(0, 0, 0), static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))};
  gTable[kWhiteBrushEntry] = {RGB(255, 255, 255), static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH))};
  gTable[kLightGreyBrushEntry] = {RGB(192, 192, 192), static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH))};
  gTable[kNullBrushEntry] = {RGB(0, 0, 0), static_cast<HBRUSH>(GetStockObject(NULL_BRUSH))};
}

const PortColor* Entry(int n) {
  PrepareTable();
  if (n < 0 || n >= kColorTableSize) n = 0;
  PortColor& c = gTable[n];
  if (!c.brush) c.brush = n >= 66 && n < 88 ? PatternBrush(kPatterns[n - 66]) : CreateSolidBrush(c.color);
  return &c;
}

const PortColor* Explicit(COLORREF color) {
  PortColor& c = gExplicit[color];
  if (!c.brush) {
    c.color = color;
    c.brush = CreateSolidBrush(color);
  }
  return &c;
}

const PortColor* Fore() { return gPort.fore ? gPort.fore : Explicit(gPort.normalFore); }
const PortColor* Back() { return gPort.back ? gPort.back : Explicit(gPort.normalBack); }

// Colour stacks: -1 stands for the normal colour.
int64_t gForeStack[kColorStackDepth];
int gForeDepth = 0;
int64_t gBackStack[kColorStackDepth];
int gBackDepth = 0;

// ---- Pens -----------------------------------------------------------------------

std::map<std::tuple<int, int, COLORREF>, HPEN> gPens;

HPEN PenFor(COLORREF color) {
  auto key = std::make_tuple(gPort.penStyle, gPort.penWidth, color);
  HPEN& pen = gPens[key];
  if (!pen) pen = CreatePen(gPort.penStyle, gPort.penWidth, color);
  return pen;
}

COLORREF PenColorNow() { return gPort.penFollowsFore ? Fore()->color : gPort.penColor; }

// The DC takes the port's colours and pen.
void ApplyColors() {
  if (!gPort.dc) return;
  SetTextColor(gPort.dc, Fore()->color);
  SetBkColor(gPort.dc, Back()->color);
}

void ApplyPen(COLORREF color) {
  if (gPort.dc) SelectObject(gPort.dc, PenFor(color));
}

// ---- Fonts ----------------------------------------------------------------------

struct FontRecord {
  HFONT font = nullptr;
  bool measured = false;
  int cellWidth = 0, cellHeight = 0, ascent = 0;
  int digitWidth = 0;
};
FontRecord gFonts[24][32];
int gScoreCell[3] = {8, 12, 10};
int16_t gSavedFont = -1;

int MapFontNumber(int n) {
  if (n == 100) return 10;
  if (n == 101) return 12;
  if (n == 102) return 16;
  return n;
}

std::string ProfileFace() {
  char face[33] = {};
  GetProfileString("Kestrom 7", "Font", "", face, sizeof face);
  return face;
}

HFONT MakeFont(int m, int s, int plainDigit) {
  LOGFONT lf{};
  std::string face = ProfileFace();
  if (!face.empty()) {
    host::CopyBounded(lf.lfFaceName, LF_FACESIZE, face);
  } else if (LanguageBase() == 400) {
    GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof lf, &lf);
  } else {
    lf.lfOutPrecision = OUT_TT_ONLY_PRECIS;
    lf.lfPitchAndFamily = FF_SWISS;
    lf.lfQuality = PROOF_QUALITY;
  }
  lf.lfHeight = m == 0 ? 12 : m == 1 ? 14 : m == 2 ? 16 : m;
  if (s & kStyleWide)
    lf.lfWidth = plainDigit * 5 / 4;
  else if (s & kStyleNarrow)
    lf.lfWidth = plainDigit * 3 / 4;
  lf.lfWeight = (s & kStyleBold) ? FW_BOLD : FW_NORMAL;
  lf.lfItalic = (s & kStyleItalic) ? 1 : 0;
  lf.lfUnderline = (s & kStyleUnderline) ? 1 : 0;
  return CreateFontIndirect(&lf);
}

HDC MeasureDC() {
  if (gPort.dc) return gPort.dc;
  if (!gScreen.memoryDC[0]) gScreen.memoryDC[0] = CreateCompatibleDC(nullptr);
  return gScreen.memoryDC[0];
}

FontRecord& FontFor(int m, int s) {
  FontRecord& plain = gFonts[m][0];
  if (!plain.font) {
    plain.font = MakeFont(m, 0, 0);
    HDC dc = MeasureDC();
    HGDIOBJ old = SelectObject(dc, plain.font);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SIZE eight{0, 0};
    GetTextExtentPoint32(dc, "8", 1, &eight);
    SelectObject(dc, old);
    plain.cellHeight = tm.tmAscent + tm.tmDescent;
    plain.ascent = tm.tmAscent;
    plain.cellWidth = eight.cx;
    plain.digitWidth = eight.cx;
    plain.measured = true;
  }
  FontRecord& r = gFonts[m][s];
  if (!r.font) r.font = MakeFont(m, s, plain.digitWidth);
  return r;
}

int PortStyle() {
  int s = gPort.fontStyle & 0x1F;
  if (gPort.fontStyle & kStyleWideToo) s |= kStyleWide;
  return s;
}

void SetCellFrom(int n) {
  if (n == 99) {
    gPort.cellWidth = gScoreCell[0];
    gPort.cellHeight = gScoreCell[1];
    gPort.ascent = gScoreCell[2];
    return;
  }
  int m = MapFontNumber(n);
  if (m < 0 || m >= 24) return;
  FontRecord& plain = FontFor(m, 0);
  gPort.cellWidth = plain.cellWidth;
  gPort.cellHeight = plain.cellHeight;
  gPort.ascent = plain.ascent;
}

std::string Text(const char* s) {
  const char* t = ResolveText(s);
  return t ? std::string(t) : std::string();
}

// ---- Off-screen drawing ------------------------------------------------------

struct Offscreen {
  int depth = 0;
  HDC memory = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HWND window = nullptr;
  RECT rect{0, 0, 0, 0};
  HDC windowDC = nullptr;
  int transfers = 0;
  DWORD lastTime = 0;
  bool wholeArea = false;  // the copy is not kept to the window DC's clip
};
Offscreen gOff;
int gDrawDepth = 0;
bool gColorsSaved = false;

HPALETTE gPalette = nullptr;

// ---- Primitives --------------------------------------------------------------

RECT Box(int x, int y, int w, int h) { return RECT{x, y, x + w, y + h}; }

void FillWith(HBRUSH brush, int x, int y, int w, int h) {
  if (!gPort.dc || w <= 0 || h <= 0) return;
  RECT r = Box(x, y, w, h);
  FillRect(gPort.dc, &r, brush);
}

void FrameWith(HBRUSH brush, int x, int y, int w, int h, int outside) {
  if (!gPort.dc || w < 0 || h < 0) return;
  RECT r{x - outside, y - outside, x + w + outside, y + h + outside};
  FrameRect(gPort.dc, &r, brush);
}

void LineIn(COLORREF color, int x, int y, int x2, int y2) {
  if (!gPort.dc) return;
  ApplyPen(color);
  MoveToEx(gPort.dc, x, y, nullptr);
  LineTo(gPort.dc, x2, y2);
  gPort.penPosition = POINT{x2, y2};
}

HBITMAP MonoBitmap(int w, int h, int rowBytes, const void* bits) {
  // The platform's monochrome rows are padded to 16 bits.
  const int padded = ((w + 15) / 16) * 2;
  std::vector<uint8_t> rows(static_cast<size_t>(padded) * h, 0);
  const uint8_t* src = static_cast<const uint8_t*>(bits);
  const int copy = std::min(padded, rowBytes);
  for (int r = 0; r < h; ++r) std::memcpy(rows.data() + static_cast<size_t>(r) * padded, src + static_cast<size_t>(r) * rowBytes, copy);
  return CreateBitmap(w, h, 1, 1, rows.data());
}

void BlitBits(int x, int y, int w, int h, int rowBytes, const void* bits, uint32_t mode, int srcX, int srcY,
              int bitmapW, int bitmapH, bool inverse) {
  if (!gPort.dc || w <= 0 || h <= 0 || !bits) return;
  HBITMAP bm = MonoBitmap(bitmapW, bitmapH, rowBytes, bits);
  HDC mem = CreateCompatibleDC(gPort.dc);
  HGDIOBJ old = SelectObject(mem, bm);
  COLORREF fore = Fore()->color, back = Back()->color;
  if (inverse) std::swap(fore, back);
  COLORREF oldText = SetTextColor(gPort.dc, fore);
  COLORREF oldBack = SetBkColor(gPort.dc, back);
  BitBlt(gPort.dc, x, y, w, h, mem, srcX, srcY, TransferModeRop(mode));
  SetTextColor(gPort.dc, oldText);
  SetBkColor(gPort.dc, oldBack);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
}

}  // namespace

// ---- Port ------------------------------------------------------------------------

DevicePort& Port() { return gPort; }
bool& DoubleBufferSetting() { return gDoubleBuffer; }
COLORREF& ShadedFrameColor() { return gShadedFrame; }

void SetPortDC(HDC dc, HWND window) {
  gPort.dc = dc;
  gPort.window = window;
  if (!dc) return;
  ApplyColors();
  if (gPort.fontNumber >= 0) SelectPortFont();
}

// ---- Fonts ---------------------------------------------------------------------

void TextFont(int n) {
  if (n < 0) n = 0;
  if (n == gPort.fontNumber) return;
  gPort.fontNumber = static_cast<int16_t>(n);
  SetCellFrom(n);
  SelectPortFont();
}

void SelectPortFont() {
  if (gPort.fontNumber == 99) return;
  int m = MapFontNumber(gPort.fontNumber);
  if (m < 0 || m >= 24) return;
  FontRecord& r = FontFor(m, PortStyle());
  if (gPort.dc && r.font) SelectObject(gPort.dc, r.font);
}

void TextFace(int style) {
  gPort.fontStyle = static_cast<int16_t>(style);
  SelectPortFont();
}

void TextFontMeasure(int n, int* cellWidth, int* cellHeight, int* ascent) {
  int m = MapFontNumber(n < 0 ? 0 : n);
  int w = gScoreCell[0], h = gScoreCell[1], a = gScoreCell[2];
  if (n != 99 && m >= 0 && m < 24) {
    // Metrics given for a font the port has not made yet answer without
    // making it; the port's own measurement replaces them once it does.
    FontRecord& plain = gFonts[m][0].font || !gFonts[m][0].measured ? FontFor(m, 0) : gFonts[m][0];
    w = plain.cellWidth;
    h = plain.cellHeight;
    a = plain.ascent;
  }
  if (cellWidth) *cellWidth = w;
  if (cellHeight) *cellHeight = h;
  if (ascent) *ascent = a;
  gPort.fontNumber = -1;  // the next TextFont selects afresh
}

void TextFontReset(int n) {
  gPort.fontNumber = -1;
  TextFont(n);
}

void SetSmallFont() {
  gSavedFont = gPort.fontNumber;
  TextFont(100);
}

void RestoreTextFont() { TextFont(gSavedFont < 0 ? 0 : gSavedFont); }

int SetSmallFontMetrics() {
  TextFont(2);
  return gPort.cellHeight;
}

void SetFontNumberMetrics(int n, int cellWidth, int cellHeight, int ascent) {
  const int m = MapFontNumber(n < 0 ? 0 : n);
  if (n == 99 || m < 0 || m >= 24) return;
  FontRecord& plain = gFonts[m][0];
  if (plain.font) return;  // the port measured its own font already
  plain.cellWidth = plain.digitWidth = cellWidth;
  plain.cellHeight = cellHeight;
  plain.ascent = ascent;
  plain.measured = true;
}

void SetScoreFontMetrics(int cellWidth, int cellHeight, int ascent) {
  gScoreCell[0] = cellWidth;
  gScoreCell[1] = cellHeight;
  gScoreCell[2] = ascent;
}

// ---- Colours and pens ---------------------------------------------------------------

COLORREF ColorTableValue(int entry) { return Entry(entry)->color; }
HBRUSH ColorTableBrush(int entry) { return Entry(entry)->brush; }

static COLORREF FromRGB(const RGBColor* rgb) { return RGB(rgb->red >> 8, rgb->green >> 8, rgb->blue >> 8); }

void RGBForeColor(const RGBColor* rgb) {
  gPort.fore = Explicit(FromRGB(rgb));
  ApplyColors();
}
void RGBBackColor(const RGBColor* rgb) {
  gPort.back = Explicit(FromRGB(rgb));
  ApplyColors();
}
void ForeColorIndex(int32_t v) { ForeColorEntry((v >> 8) & 0xF); }
void ForeColorIndex2(int32_t v) { ForeColorEntry(((v >> 8) & 0xF) + 44); }
void BackColorIndex2(int32_t v) { BackColorEntry(((v >> 8) & 0xF) + 44); }
void ForeColorEntry(int n) {
  gPort.fore = Entry(n);
  ApplyColors();
}
void BackColorEntry(int n) {
  gPort.back = Entry(n);
  ApplyColors();
}

void SetForeColor(COLORREF c) {
  if ((c & 0xFFFFFF) == 0) {
    gPort.fore = nullptr;
    if (gPort.dc) SetTextColor(gPort.dc, c);
    return;
  }
  gPort.fore = Explicit(c);
  ApplyColors();
}

void SetBackColor(COLORREF c) {
  if ((c & 0xFFFFFF) == 0xFFFFFF) {
    gPort.back = nullptr;
    if (gPort.dc) SetBkColor(gPort.dc, c);
    return;
  }
  gPort.back = Explicit(c);
  ApplyColors();
}

void NormalForeColor() {
  gPort.fore = nullptr;
  ApplyColors();
}
void NormalBackColor() {
  gPort.back = nullptr;
  ApplyColors();
}
void SetForeColorRef(COLORREF c) {
  gPort.normalFore = c;
  ApplyColors();
}
void SetBackColorRef(COLORREF c) {
  gPort.normalBack = c;
  ApplyColors();
}
COLORREF CurrentForeColor() { return Fore()->color; }
COLORREF CurrentBackColor() { return Back()->color; }

void PushPortForeColor() {
  if (gForeDepth >= kColorStackDepth) return;
  gForeStack[gForeDepth++] = gPort.fore ? static_cast<int64_t>(gPort.fore->color) : -1;
}
void PopPortForeColor() {
  if (gForeDepth == 0) return;
  int64_t c = gForeStack[--gForeDepth];
  gPort.fore = c < 0 ? nullptr : Explicit(static_cast<COLORREF>(c));
  ApplyColors();
}
void PushPortBackColor() {
  if (gBackDepth >= kColorStackDepth) return;
  gBackStack[gBackDepth++] = gPort.back ? static_cast<int64_t>(gPort.back->color) : -1;
}
void PopPortBackColor() {
  if (gBackDepth == 0) return;
  int64_t c = gBackStack[--gBackDepth];
  gPort.back = c < 0 ? nullptr : Explicit(static_cast<COLORREF>(c));
  ApplyColors();
}

uint16_t PenPat(uint16_t w) {
  uint16_t previous = gPort.penPattern;
  gPort.penPattern = w;
  if (w == 0x5555 || w == 0xAAAA) {
    gPort.penFollowsFore = false;
    gPort.penColor = RGB(0x80, 0x80, 0x80);
  } else if (w == 0xFFFF) {
    gPort.penFollowsFore = true;
  } else {
    gPort.penFollowsFore = false;
    gPort.penColor = RGB(((w >> 8) & 0xF) << 4, ((w >> 4) & 0xF) << 4, (w & 0xF) << 4);
  }
  return previous;
}

void PenColor(COLORREF c) {
  gPort.penFollowsFore = false;
  gPort.penColor = c;
}
void PenNormal() { gPort.penFollowsFore = true; }
void PenSize(int w) { gPort.penWidth = w < 1 ? 1 : w; }

HPALETTE GetProgramPalette() {
  if (gPalette) return gPalette;
  // 236 colours: a 6 x 6 x 6 cube and a ramp of 20 greys.
  std::vector<BYTE> storage(sizeof(LOGPALETTE) + 236 * sizeof(PALETTEENTRY));
  auto* lp = reinterpret_cast<LOGPALETTE*>(storage.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = 236;
  int i = 0;
  for (int r = 0; r < 6; ++r)
    for (int g = 0; g < 6; ++g)
      for (int b = 0; b < 6; ++b)
        lp->palPalEntry[i++] = {static_cast<BYTE>(r * 51), static_cast<BYTE>(g * 51), static_cast<BYTE>(b * 51), 0};
  for (int k = 1; k <= 20; ++k) {
    BYTE v = static_cast<BYTE>(k * 255 / 21);
    lp->palPalEntry[i++] = {v, v, v, 0};
  }
  gPalette = CreatePalette(lp);
  return gPalette;
}

HPALETTE SelectProgramPalette(HDC dc) {
  HPALETTE old = SelectPalette(dc, GetProgramPalette(), FALSE);
  RealizePalette(dc);
  return old;
}

// ---- Text ---------------------------------------------------------------------------

int StringWidth(const char* s) {
  std::string t = Text(s);
  if (!t.empty() && static_cast<uint8_t>(t[0]) == 0xA0) return static_cast<int>(t.size()) * gPort.cellWidth;
  return TextWidthN(0, t.c_str());
}

int TextWidthN(int n, const char* s) {
  std::string t = Text(s);
  if (n > 0 && static_cast<size_t>(n) < t.size()) t.resize(static_cast<size_t>(n));
  if (t.empty()) return 0;
  SIZE size{0, 0};
  GetTextExtentPoint32(MeasureDC(), t.c_str(), static_cast<int>(t.size()), &size);
  return size.cx;
}

namespace {
kestrom::test::TextRecorder gTextRecorder;
void RecordText(int x, int y, const std::string& t) {
  if (gTextRecorder) gTextRecorder(x, y, t.c_str());
}
}  // namespace

namespace kestrom::test {
void SetTextRecorder(TextRecorder recorder) { gTextRecorder = std::move(recorder); }
}  // namespace kestrom::test

void DrawString(int x, int y, const char* s) {
  if (!gPort.dc || gPort.fontNumber == 99) return;
  std::string t = Text(s);
  RecordText(x, y, t);
  RECT box{x, y, x, y + gPort.cellHeight};
  bool filled = false;
  int drawX = x;
  if (gPort.alignWidth != 0) {
    int w = gPort.alignWidth < 0 ? static_cast<int>(t.size()) * gPort.cellWidth : gPort.alignWidth;
    size_t start = 0;
    while (start < t.size() && (t[start] == ' ' || static_cast<uint8_t>(t[start]) == 0xA0)) ++start;
    t = t.substr(start);
    box.right = x + w;
    drawX = x + w - TextWidthN(0, t.c_str());
    gPort.alignWidth = 0;
    filled = gPort.textMode == kTextOpaque;
  } else {
    box.right = x + TextWidthN(0, t.c_str());
  }
  COLORREF fore = Fore()->color, back = Back()->color;
  const bool inverse = gPort.inverse || gPort.textMode == kTextInverse;
  if (inverse) {
    std::swap(fore, back);
    filled = true;
  }
  if (gPort.textMode == kTextOpaque) filled = true;
  SetTextColor(gPort.dc, fore);
  SetBkColor(gPort.dc, back);
  SetBkMode(gPort.dc, filled ? OPAQUE : TRANSPARENT);
  SetTextAlign(gPort.dc, TA_TOP | TA_LEFT);
  ExtTextOut(gPort.dc, drawX, y, ETO_CLIPPED | (filled ? ETO_OPAQUE : 0), &box, t.c_str(),
             static_cast<UINT>(t.size()), nullptr);
  ApplyColors();
}

void DrawStringCells(int x, int y, const char* s) {
  if (!gPort.dc) return;
  std::string t = Text(s);
  RecordText(x, y, t);
  COLORREF fore = Fore()->color, back = Back()->color;
  if (gPort.inverse || gPort.textMode == kTextInverse) std::swap(fore, back);
  SetTextColor(gPort.dc, fore);
  SetBkColor(gPort.dc, back);
  SetBkMode(gPort.dc, OPAQUE);
  SetTextAlign(gPort.dc, TA_TOP | TA_LEFT);
  const int cw = gPort.cellWidth, ch = gPort.cellHeight;
  auto drawField = [&](int at, const std::string& f, bool right) {
    RECT box{at, y, at + static_cast<int>(f.size()) * cw, y + ch};
    SIZE size{0, 0};
    GetTextExtentPoint32(gPort.dc, f.c_str(), static_cast<int>(f.size()), &size);
    int tx = right ? box.right - size.cx : at;
    ExtTextOut(gPort.dc, tx, y, ETO_CLIPPED | ETO_OPAQUE, &box, f.c_str(), static_cast<UINT>(f.size()), nullptr);
  };
  size_t i = 0;
  int cx = x;
  while (i < t.size()) {
    if (static_cast<uint8_t>(t[i]) == 0xA0) {
      RECT cell{cx, y, cx + cw, y + ch};
      ExtTextOut(gPort.dc, cx, y, ETO_OPAQUE, &cell, "", 0, nullptr);
      cx += cw;
      ++i;
      continue;
    }
    size_t end = i;
    while (end < t.size() && static_cast<uint8_t>(t[end]) != 0xA0) ++end;
    std::string field = t.substr(i, end - i);
    bool numeric = field.find_first_not_of("0123456789 :") == std::string::npos;
    if (numeric && gPort.alignWidth == 0) {
      // Each run of digits before a colon is right-aligned in its cells.
      size_t p = 0;
      while (p < field.size()) {
        size_t colon = field.find(':', p);
        size_t runEnd = colon == std::string::npos ? field.size() : colon;
        if (runEnd > p) drawField(cx + static_cast<int>(p) * cw, field.substr(p, runEnd - p), true);
        if (colon == std::string::npos) break;
        drawField(cx + static_cast<int>(colon) * cw, ":", false);
        p = colon + 1;
      }
    } else {
      drawField(cx, field, false);
    }
    cx += static_cast<int>(field.size()) * cw;
    i = end;
  }
  ApplyColors();
}

void DrawStringSmall(int x, int y, const char* s) {
  bool inverse = gPort.inverse;
  gPort.inverse = false;
  DrawStringAtSmall(x, y, s);
  gPort.inverse = inverse;
}

void DrawStringAtSmall(int x, int y, const char* s) {
  int16_t font = gPort.fontNumber;
  TextFont(100);
  DrawString(x, y, s);
  TextFont(font < 0 ? 0 : font);
}

int EraseChars(int x, int y, int n) {
  int w = n * gPort.cellWidth;
  EraseOrPaint(x, y, w, gPort.cellHeight);
  return w;
}

void ShadowText(int x, int y, const char* s) {
  int mode = gPort.textMode;
  gPort.textMode = kTextShadow;
  DrawString(x + 1, y + 1, s);
  const PortColor* fore = gPort.fore;
  gPort.fore = Explicit(RGB(255, 255, 255));
  gPort.textMode = kTextPlain;
  DrawString(x, y, s);
  gPort.fore = fore;
  gPort.textMode = mode == kTextShadow ? kTextOpaque : mode;
  ApplyColors();
}

int CharWidth(char c) {
  char s[2] = {c, '\0'};
  return TextWidthN(0, s);
}

// ---- Lines and shapes -----------------------------------------------------------

void MoveTo(int x, int y) { gPort.penPosition = POINT{x, y}; }
void MoveBy(int dx, int dy) {
  gPort.penPosition.x += dx;
  gPort.penPosition.y += dy;
}
void Line(int dx, int dy) {
  POINT p = gPort.penPosition;
  LineIn(PenColorNow(), p.x, p.y, p.x + dx, p.y + dy);
}
void LineBy(int x, int y, int dx, int dy) { LineIn(PenColorNow(), x, y, x + dx, y + dy); }
void LineFromTo(int x, int y, int x2, int y2) { LineIn(PenColorNow(), x, y, x2, y2); }
void LineToPoint(int x, int y, int x2, int y2) { LineIn(PenColorNow(), x, y, x2, y2); }
void VLine(int x, int y, int n) {
  if (n) LineIn(PenColorNow(), x, y, x, y + n);
}
void HLine(int x, int y, int n) {
  if (n) LineIn(PenColorNow(), x, y, x + n, y);
}
void VLineBack(int x, int y, int n) {
  if (n) LineIn(Back()->color, x, y, x, y + n);
  gPort.penFollowsFore = true;
}
void HLineBack(int x, int y, int n) {
  if (n) LineIn(Back()->color, x, y, x + n, y);
  gPort.penFollowsFore = true;
}
void LineBack(int x, int y, int x2, int y2) {
  LineIn(Back()->color, x, y, x2, y2);
  gPort.penFollowsFore = true;
}

static HBRUSH FramePattern() { return Entry(gPort.patternFlag ? kAltPatternEntry : kGreyPatternEntry)->brush; }

void VLineRect(int x, int y, int n) { FillWith(FramePattern(), x, y, 1, n); }
void HLineRect(int x, int y, int n) { FillWith(FramePattern(), x, y, n, 1); }
void FrameLineRect(int x, int y, int w, int h) { FrameWith(FramePattern(), x, y, w, h, 0); }

void NotXorVLine(int x, int y, int n) {
  if (!gPort.dc || !n) return;
  int old = SetROP2(gPort.dc, R2_NOTXORPEN);
  LineIn(PenColorNow(), x, y, x, y + n);
  SetROP2(gPort.dc, old);
}

void XorFrameRect(int x, int y, int w, int h) {
  if (!gPort.dc) return;
  int old = SetROP2(gPort.dc, R2_NOTXORPEN);
  ApplyPen(PenColorNow());
  HGDIOBJ brush = SelectObject(gPort.dc, GetStockObject(NULL_BRUSH));
  Rectangle(gPort.dc, x, y, x + w, y + h);
  SelectObject(gPort.dc, brush);
  SetROP2(gPort.dc, old);
}

void InvertVerticalLine(int x, int y, int n) {
  if (!gPort.dc || n <= 0) return;
  PatBlt(gPort.dc, x - 1, y, 3, n, DSTINVERT);
}

void ArcCap(const RECT* rect, int side) {
  if (!gPort.dc || !rect) return;
  ApplyPen(PenColorNow());
  const int midY = (rect->top + rect->bottom) / 2;
  if (side <= 0)
    Arc(gPort.dc, rect->left, rect->top, rect->right, rect->bottom, (rect->left + rect->right) / 2, rect->top,
        (rect->left + rect->right) / 2, rect->bottom);
  else
    Arc(gPort.dc, rect->left, rect->top, rect->right, rect->bottom, (rect->left + rect->right) / 2, rect->bottom,
        (rect->left + rect->right) / 2, rect->top);
  (void)midY;
}

void DrawPolyline(int n, const POINT* points) {
  if (!gPort.dc || n < 2) return;
  ApplyPen(PenColorNow());
  Polyline(gPort.dc, points, n);
}

void FillPolygon(int n, const POINT* points) {
  if (!gPort.dc || n < 3) return;
  ApplyPen(PenColorNow());
  HGDIOBJ old = SelectObject(gPort.dc, Entry(kBlackBrushEntry)->brush);
  Polygon(gPort.dc, points, n);
  SelectObject(gPort.dc, old);
}

namespace {
void EllipseWith(HBRUSH brush, const RECT* rect) {
  if (!gPort.dc || !rect) return;
  HGDIOBJ oldPen = SelectObject(gPort.dc, GetStockObject(NULL_PEN));
  HGDIOBJ oldBrush = SelectObject(gPort.dc, brush);
  Ellipse(gPort.dc, rect->left, rect->top, rect->right + 1, rect->bottom + 1);
  SelectObject(gPort.dc, oldBrush);
  SelectObject(gPort.dc, oldPen);
}
}  // namespace

void FillEllipse(const RECT* rect) { EllipseWith(Entry(kWhiteBrushEntry)->brush, rect); }
void PaintEllipse(const RECT* rect) { EllipseWith(Fore()->brush, rect); }

void EraseRect(int x, int y, int w, int h) {
  RECT r = Box(x, y, w, h), clipped;
  if (!IntersectRect(&clipped, &r, &gPort.clip)) return;
  if (gPort.dc) FillRect(gPort.dc, &clipped, Back()->brush);
}

void PaintRect(int x, int y, int w, int h) { FillWith(Fore()->brush, x, y, w, h); }

void InvertRect(int x, int y, int w, int h) {
  if (gPort.dc && w > 0 && h > 0) PatBlt(gPort.dc, x, y, w, h, DSTINVERT);
}

void GrayRect(int x, int y, int w, int h) {
  if (!gPort.dc || w <= 0 || h <= 0) return;
  HGDIOBJ old = SelectObject(gPort.dc, Entry(kGreyPatternEntry)->brush);
  COLORREF oldText = SetTextColor(gPort.dc, RGB(0, 0, 0));
  COLORREF oldBack = SetBkColor(gPort.dc, RGB(255, 255, 255));
  PatBlt(gPort.dc, x, y, w, h, 0x00FA0089);  // pattern OR destination
  SetTextColor(gPort.dc, oldText);
  SetBkColor(gPort.dc, oldBack);
  SelectObject(gPort.dc, old);
}

static void FrameOut(HBRUSH brush, COLORREF color, int x, int y, int w, int h) {
  if (!gPort.dc || w < 0 || h < 0) return;
  if (GetROP2(gPort.dc) == R2_NOTXORPEN) {
    LineIn(color, x - 1, y - 1, x + w, y - 1);
    LineIn(color, x + w, y - 1, x + w, y + h);
    LineIn(color, x + w, y + h, x - 1, y + h);
    LineIn(color, x - 1, y + h, x - 1, y - 1);
    return;
  }
  FrameWith(brush, x, y, w, h, 1);
}

void FrameRectOut(int x, int y, int w, int h) { FrameOut(Fore()->brush, Fore()->color, x, y, w, h); }
void FrameRectBack(int x, int y, int w, int h) { FrameOut(Back()->brush, Back()->color, x, y, w, h); }

void FillBox(int x, int y, int w, int h, int style) {
  if (style & 0x1000) {
    // Framed boxes: a raised frame inside the box.
    DrawStyledFrame(x + 1, y + 1, w - 2, h - 2, kFrameRaised);
    style &= ~0x1000;
  }
  HBRUSH fore = Fore()->brush, back = Back()->brush;
  switch ((style >> 13) & 7) {
    case 1: FrameWith(back, x, y, w, h, 1); break;
    case 2:
      FrameWith(fore, x, y, w, h, 1);
      FrameWith(fore, x, y, w, h, 2);
      break;
    case 3:
      FrameWith(back, x, y, w, h, 2);
      FrameWith(fore, x, y, w, h, 1);
      break;
    case 4: FrameWith(fore, x, y, w, h, 1); break;
    case 5:
      FrameWith(fore, x, y, w, h, 2);
      FrameWith(back, x, y, w, h, 1);
      break;
    case 6:
      for (int k = 1; k <= 3; ++k) FrameWith(fore, x, y, w, h, k);
      break;
    case 7:
      FrameWith(fore, x, y, w, h, 5);
      FrameWith(fore, x, y, w, h, 2);
      FrameWith(back, x, y, w, h, 4);
      FrameWith(back, x, y, w, h, 3);
      FrameWith(fore, x, y, w, h, 1);
      break;
    default: break;
  }
  const bool colour = gScreen.colorDepth >= 4 && !gPort.blackAndWhite;
  if ((style & 0x0F00) && colour) {
    FillWith(Entry(((style >> 8) & 0xF) + ((style & 8) ? 22 : 0))->brush, x, y, w, h);
    return;
  }
  const int n = style & 0x1F;
  if (n == 0 || (n >= 22 && n <= 31)) return;
  if (n == 1) {
    FillWith(back, x, y, w, h);
  } else if (n == 15) {
    FillWith(fore, x, y, w, h);
  } else if (n == 21 && gScreen.colorDepth < 4) {
    FillWith(Entry(kWhiteBrushEntry)->brush, x, y, w, h);
  } else if (!colour) {
    FillWith(Entry(66 + n)->brush, x, y, w, h);
  } else {
    FillWith(Entry(n + 44)->brush, x, y, w, h);
  }
}

void FrameShaded(int x, int y, int w, int h) {
  PushPortForeColor();
  LineIn(RGB(0xC8, 0xE8, 0xF4), x - 2, y - 1, x - 2, y - 1 + h);
  LineIn(RGB(0xC8, 0xE8, 0xF4), x - 1, y - 2, x - 1 + w, y - 2);
  LineIn(RGB(0xC8, 0x64, 0x64), x - 1, y - 1, x - 1, y + h);
  LineIn(RGB(0xC8, 0x64, 0x64), x - 1, y - 1, x + w, y - 1);
  LineIn(RGB(0x5B, 0x21, 0x21), x + w - 1, y - 1, x + w - 1, y + h);
  if (gPort.dc) {
    ApplyPen(gShadedFrame);
    HGDIOBJ old = SelectObject(gPort.dc, GetStockObject(NULL_BRUSH));
    RoundRect(gPort.dc, x - 3, y - 3, x + w + 1, y + h + 1, 6, 6);
    SelectObject(gPort.dc, old);
  }
  PopPortForeColor();
}

void FillPattern8(int x, int y, int w, int h, const uint8_t pattern[8]) {
  static uint8_t last[8] = {};
  static HBRUSH brush = nullptr;
  if (!brush || std::memcmp(last, pattern, 8) != 0) {
    if (brush) DeleteObject(brush);
    uint16_t rows[8];
    for (int i = 0; i < 8; ++i) rows[i] = pattern[i];
    HBITMAP bm = CreateBitmap(8, 8, 1, 1, rows);
    brush = CreatePatternBrush(bm);
    DeleteObject(bm);
    std::memcpy(last, pattern, 8);
  }
  FillWith(brush, x, y, w, h);
}

void ScrollRectBy(int x, int y, int w, int h, int dx, int dy) {
  if (!gPort.dc) return;
  RECT r = Box(x, y, w, h);
  ScrollDC(gPort.dc, dx, dy, &r, &r, nullptr, nullptr);
}

void ScrollRectBetween(int left, int top, int right, int bottom, int dx, int dy) {
  ScrollRectBy(left, top, right - left, bottom - top, dx, dy);
}

// ---- Images -------------------------------------------------------------------------

DWORD TransferModeRop(uint32_t mode) {
  static constexpr DWORD kRops[16] = {WHITENESS, MERGEPAINT, 0x7700E6, NOTSRCCOPY, SRCPAINT, 0xAA0029,
                                      SRCINVERT, 0x220326,   0xDD0228, 0x990066,   DSTINVERT, NOTSRCERASE,
                                      SRCCOPY,   SRCAND,     SRCERASE, BLACKNESS};
  return mode < 16 ? kRops[mode] : mode;
}

void DrawBits(int x, int y, int w, int h, int rowBytes, const void* bits, uint32_t mode) {
  BlitBits(x, y, w, h, rowBytes, bits, mode, 0, 0, w, h, false);
}

void DrawBitmapIcon(int x, int y, int w, int h, const void* bits, uint32_t mode) {
  DrawBits(x, y, w, h, ((w + 15) / 16) * 2, bits, mode);
}

void DrawBits32(int x, int y, int w, int h, const void* bits, uint32_t mode) {
  DrawBits(x, y, w, h, ((w + 31) / 32) * 4, bits, mode);
}

void DrawBitsInverse(int x, int y, int w, int h, int rowBytes, const void* bits, uint32_t mode) {
  BlitBits(x, y, w, h, rowBytes, bits, mode, 0, 0, w, h, true);
}

void DrawCursorImage(int x, int y, const void* bits, uint32_t mode) {
  BlitBits(x + 4, y + 4, 20, 20, 4, bits, mode, 6, 6, 32, 32, false);
}

namespace {

struct CachedImage {
  const void* image;
  int scale;
  HBITMAP bitmap;
};
std::vector<CachedImage> gImageCache;

ImageRecordHeader ReadImageHeader(const void* image) {
  ImageRecordHeader h{};
  std::memcpy(&h, image, sizeof h);
  return h;
}

int Scaled(int v, int scale) { return scale == 0 || scale == 256 ? v : v * scale / 256; }

// Draws the record's bitmap (of its own size) at its place, stretched by
// the scale.
void BlitImage(int x, int y, const ImageRecordHeader& h, HBITMAP bitmap, uint32_t mode, int scale) {
  const int w = h.rowWords * 16;
  const int dw = Scaled(w, scale), dh = Scaled(h.height, scale);
  if (dw <= 0 || dh <= 0) return;
  HDC mem = CreateCompatibleDC(gPort.dc);
  HGDIOBJ old = SelectObject(mem, bitmap);
  COLORREF oldText = SetTextColor(gPort.dc, Fore()->color);
  COLORREF oldBack = SetBkColor(gPort.dc, Back()->color);
  const int dx = x + Scaled(h.offsetX, scale), dy = y + Scaled(h.offsetY, scale);
  if (dw == w && dh == h.height)
    BitBlt(gPort.dc, dx, dy, w, h.height, mem, 0, 0, TransferModeRop(mode));
  else
    StretchBlt(gPort.dc, dx, dy, dw, dh, mem, 0, 0, w, h.height, TransferModeRop(mode));
  SetTextColor(gPort.dc, oldText);
  SetBkColor(gPort.dc, oldBack);
  SelectObject(mem, old);
  DeleteDC(mem);
}

bool ImageDrawable(const void* image, ImageRecordHeader* h) {
  if (!gPort.dc || !image) return false;
  *h = ReadImageHeader(image);
  return h->height > 0 && h->rowWords > 0;
}

const uint8_t* ImageRows(const void* image) { return static_cast<const uint8_t*>(image) + kImageRecordHeaderSize; }

}  // namespace

void DrawImageRecord(int x, int y, const void* image, uint32_t mode, int scale) {
  ImageRecordHeader h;
  if (!ImageDrawable(image, &h)) return;
  HBITMAP bm = MonoBitmap(h.rowWords * 16, h.height, h.rowWords * 2, ImageRows(image));
  BlitImage(x, y, h, bm, mode, scale);
  DeleteObject(bm);
}

void DrawImageRecordCached(int x, int y, const void* image, uint32_t mode, int scale) {
  ImageRecordHeader h;
  if (!ImageDrawable(image, &h)) return;
  for (const CachedImage& c : gImageCache)
    if (c.image == image && c.scale == scale) {
      BlitImage(x, y, h, c.bitmap, mode, scale);
      return;
    }
  if (static_cast<int>(gImageCache.size()) >= kImageBitmapCache) {
    DrawImageRecord(x, y, image, mode, scale);
    return;
  }
  HBITMAP bm = MonoBitmap(h.rowWords * 16, h.height, h.rowWords * 2, ImageRows(image));
  if (!bm) return;
  gImageCache.push_back({image, scale, bm});
  BlitImage(x, y, h, bm, mode, scale);
}

void FreeImageBitmaps() {
  for (CachedImage& c : gImageCache) DeleteObject(c.bitmap);
  gImageCache.clear();
}

int CachedImageBitmaps() { return static_cast<int>(gImageCache.size()); }

int32_t SetDrawVariant(int32_t v) {
  int32_t previous = gPort.drawVariant;
  gPort.drawVariant = v;
  return previous;
}
int32_t GetDrawVariant() { return gPort.drawVariant; }

// ---- Drawing sections and coordinates ---------------------------------------------

void BeginDraw(bool pushColors) {
  if (gOff.depth > 0) {
    // A section inside an off-screen one draws into the same buffer.
    ++gOff.depth;
    ++gDrawDepth;
    return;
  }
  if (gDrawDepth++ == 0 && pushColors) {
    PushDefaultColors();
    gColorsSaved = true;
  }
  if (gPort.offscreenOption && gDoubleBuffer && BeginOffscreen()) {
    RECT all{gOff.rect.left, gOff.rect.top, gOff.rect.right, gOff.rect.bottom};
    FillRect(gPort.dc, &all, Back()->brush);
  }
}

void EndDraw() {
  if (gOff.depth > 0) EndOffscreen();
  if (gDrawDepth > 0 && --gDrawDepth == 0 && gColorsSaved) {
    gColorsSaved = false;
    PopColors2();
  }
}

bool BeginOffscreen() {
  if (gOff.depth > 0) {
    ++gOff.depth;
    return true;
  }
  if (!gPort.window || !IsWindow(gPort.window) || !gPort.dc || gScreen.colorDepth <= 8 / 8) return false;
  RECT rect;
  GetClientRect(gPort.window, &rect);
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return false;
  if (!gOff.memory || gOff.window != gPort.window || gOff.rect.right != rect.right || gOff.rect.bottom != rect.bottom) {
    if (gOff.memory) {
      SelectObject(gOff.memory, gOff.oldBitmap);
      DeleteObject(gOff.bitmap);
      DeleteDC(gOff.memory);
    }
    gOff.memory = CreateCompatibleDC(gPort.dc);
    gOff.bitmap = gOff.memory ? CreateCompatibleBitmap(gPort.dc, w, h) : nullptr;
    if (!gOff.bitmap) {
      if (gOff.memory) DeleteDC(gOff.memory);
      gOff.memory = nullptr;
      return false;
    }
    gOff.oldBitmap = SelectObject(gOff.memory, gOff.bitmap);
    gOff.window = gPort.window;
    gOff.rect = rect;
  }
  SetMapMode(gOff.memory, GetMapMode(gPort.dc));
  SelectProgramPalette(gOff.memory);
  gOff.windowDC = gPort.dc;
  gOff.depth = 1;
  gPort.dc = gOff.memory;
  ApplyColors();
  if (gPort.fontNumber >= 0) SelectPortFont();
  return true;
}

void EndOffscreen() {
  if (gOff.depth == 0) return;
  if (--gOff.depth > 0) return;
  const RECT& r = gOff.rect;
  if (gOff.wholeArea) SelectClipRgn(gOff.windowDC, nullptr);
  gOff.wholeArea = false;
  BitBlt(gOff.windowDC, r.left, r.top, r.right - r.left, r.bottom - r.top, gOff.memory, r.left, r.top, SRCCOPY);
  ++gOff.transfers;
  gPort.dc = gOff.windowDC;
  gOff.windowDC = nullptr;
  gOff.lastTime = GetTickCount();
  ApplyColors();
  if (gPort.fontNumber >= 0) SelectPortFont();
}

bool BeginOffscreenErase() {
  if (gOff.depth > 0) return false;
  if (!BeginOffscreen()) return false;
  FillRect(gPort.dc, &gOff.rect, Back()->brush);
  return true;
}

bool DrawingOffscreen() { return gOff.depth > 0; }
void MarkOffscreenDirty() {
  if (gOff.depth > 0) gOff.wholeArea = true;
}
int OffscreenTransfers() { return gOff.transfers; }

void LocalToGlobal(POINT* point) {
  if (gPort.window) ClientToScreen(gPort.window, point);
}

void PortToMdiClient(POINT* point) {
  if (gPort.window) MapWindowPoints(gPort.window, GetParent(gPort.window), point, 1);
}

void ClientRectOnScreen(HWND window, RECT* rect, bool inMdiClient) {
  GetClientRect(window, rect);
  HWND to = inMdiClient ? GetParent(window) : nullptr;
  MapWindowPoints(window, to, reinterpret_cast<POINT*>(rect), 2);
}

// ---- Screen -------------------------------------------------------------------------

ScreenInfo& Screen() { return gScreen; }

namespace {
typedef BOOL(WINAPI* EnumMonitorsFn)(HDC, const RECT*, void*, LPARAM);
bool MonitorFunctionsPresent() {
  HMODULE user = GetModuleHandle("user32.dll");
  if (!user) user = LoadLibrary("user32.dll");
  if (!user) return false;
  for (const char* name : {"GetSystemMetrics", "MonitorFromWindow", "MonitorFromRect", "MonitorFromPoint",
                           "EnumDisplayMonitors", "GetMonitorInfoA"})
    if (!GetProcAddress(user, name)) return false;
  return true;
}
}  // namespace

void InitScreenMetrics() {
  RECT work{0, 0, 0, 0};
  if (!SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0) || work.right <= work.left)
    work = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  gScreen.workArea = work;
  if (gScreen.workRegion) DeleteObject(gScreen.workRegion);
  gScreen.workRegion = CreateRectRgn(work.left, work.top, work.right, work.bottom);
  gScreen.vScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
  gScreen.hScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
  gScreen.monitorCount = CountMonitors();
  if (gScreen.monitorCount > 1) {
    gScreen.virtualScreen = RECT{GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN), 0, 0};
    gScreen.virtualScreen.right = gScreen.virtualScreen.left + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    gScreen.virtualScreen.bottom = gScreen.virtualScreen.top + GetSystemMetrics(SM_CYVIRTUALSCREEN);
  } else {
    gScreen.virtualScreen = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  }
  if (gScreen.screenDC) DeleteDC(gScreen.screenDC);
  for (HDC& m : gScreen.memoryDC)
    if (m) {
      DeleteDC(m);
      m = nullptr;
    }
  gScreen.screenDC = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  gScreen.memoryDC[0] = CreateCompatibleDC(gScreen.screenDC);
  gScreen.memoryDC[1] = CreateCompatibleDC(gScreen.screenDC);
  int planes = gScreen.screenDC ? GetDeviceCaps(gScreen.screenDC, PLANES) : 1;
  int bits = gScreen.screenDC ? GetDeviceCaps(gScreen.screenDC, BITSPIXEL) : 32;
  gScreen.colorDepth = planes == 1 ? bits : planes;
  gScreen.moreThan4Bits = gScreen.colorDepth > 4;
}

void RefreshScreenInfo() {
  DeleteDrawingObjects();
  InitScreenMetrics();
}

int SystemMetric(int index) { return GetSystemMetrics(index); }

int CountMonitors() {
  if (!MonitorFunctionsPresent()) return 1;
  int n = GetSystemMetrics(SM_CMONITORS);
  return n > 1 ? n : 1;
}

void DeleteFonts() {
  for (auto& row : gFonts)
    for (FontRecord& f : row) {
      if (f.font) DeleteObject(f.font);
      f = FontRecord{};
    }
  gPort.fontNumber = -1;
}

void DeleteDrawingObjects() {
  DeleteFonts();
  FreeImageBitmaps();
  for (PortColor& c : gTable) {
    if (c.brush && !(&c >= &gTable[kBlackBrushEntry])) DeleteObject(c.brush);
    c.brush = nullptr;
  }
  gTableReady = false;
  for (auto& [color, c] : gExplicit)
    if (c.brush) DeleteObject(c.brush);
  gExplicit.clear();
  gPort.fore = gPort.back = nullptr;
  for (auto& [key, pen] : gPens) DeleteObject(pen);
  gPens.clear();
  if (gOff.memory) {
    SelectObject(gOff.memory, gOff.oldBitmap);
    DeleteObject(gOff.bitmap);
    DeleteDC(gOff.memory);
  }
  gOff = Offscreen{};
  if (gPalette) DeleteObject(gPalette);
  gPalette = nullptr;
}

void PaintRectInColor(int x, int y, int w, int h, COLORREF color) {
  if (w <= 0 || h <= 0) return;
  PushPortForeColor();
  SetForeColor(color);
  PaintRect(x, y, w, h);
  PopPortForeColor();
}

void DrawStringInColors(int x, int y, const char* s, COLORREF fore, COLORREF back) {
  PushPortForeColor();
  PushPortBackColor();
  SetForeColor(fore);
  SetBackColor(back);
  DrawString(x, y, s);
  PopPortBackColor();
  PopPortForeColor();
}
