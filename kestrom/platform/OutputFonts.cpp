/*
 * Keeps two sets of GDI fonts: a fixed table of numbered field fonts with their cell sizes, and a
 * linked list of output fonts created on demand, one per key. Output text is measured on a single
 * off-screen device context, which holds the selected output font and doubles as the buffer for
 * inverted drawing. Selecting a key sets both font and justification, and later measuring calls
 * depend on that shared state. Disposing the field fonts also frees the output fonts and the
 * measuring context. The font dialog at the end turns the user's choice into a key and passes it
 * on through hooks.
 */
#include "kestrom/platform/OutputFonts.h"

#include <algorithm>
#include <cstring>

#include "host/base/Strings.h"
#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Text.h"
#include "host/kernel/System.h"
#include "host/user/FontDialogs.h"
#include "host/user/Messages.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Texts.h"

const char* (*OutputFontNameHook)(int fontNumber) = nullptr;

namespace {

LOGFONT Description(const char* face, LONG height, LONG weight, BYTE outPrecision, BYTE pitchAndFamily) {
  LOGFONT lf{};
  lf.lfHeight = height;
  lf.lfWeight = weight;
  lf.lfOutPrecision = outPrecision;
  lf.lfPitchAndFamily = pitchAndFamily;
  host::CopyBounded(lf.lfFaceName, LF_FACESIZE, face);
  return lf;
}

// The index is the field font number. Negative heights ask for a character height, positive ones
// for a cell height. The table is writable because CreateFieldFonts blanks the face of an entry
// the system cannot match, and FieldFontDescription then returns the blanked entry.
LOGFONT gDescriptions[kFieldFontCount] = {
    Description("Small Fonts", -9, 0, 6, 32),      Description("MS Sans Serif", -11, 600, 6, 32),
    Description("MS Sans Serif", -13, 600, 6, 32), Description("Small Fonts", -9, 0, 6, 32),
    Description("System", 16, 0, 6, 32),           Description("System", 20, 0, 6, 32),
    Description("System", -13, 0, 6, 32),          Description("Times New Roman", 16, 0, 4, 16),
};

FieldFontRec gFieldFonts[kFieldFontCount];
int gLineHeight = 0;

OutputFontRec* gOutputFonts = nullptr;
int gOutputCount = 0;
HDC gMeasureDC = nullptr;
HBITMAP gMeasureBitmap = nullptr;
HGDIOBJ gMeasureOldBitmap = nullptr;
HGDIOBJ gMeasureOldFont = nullptr;
// The record whose font is in the measuring context, or null. It points into the output font list,
// so it is cleared whenever that list is freed.
OutputFontRec* gSelected = nullptr;
int gJustify = 0;  // 0 left, 1 centred, 2 right
DWORD gBlitRop = SRCCOPY;

constexpr DWORD kInvertingRop = 0x00990066;
// Output fonts are asked for as outline fonts.
constexpr BYTE kOutlinePrecision = 4;

// Several justification codes share one direction for measuring; a code not listed counts as left.
int MeasuringJustification(int16_t justification) {
  switch (justification) {
    case 1:
    case 4: return 1;
    case 2:
    case 5:
    case 7: return 2;
    default: return 0;
  }
}

// The negated size asks for a character height rather than a cell height. Without a hook or a name
// the face stays empty, and the system picks one by the other attributes.
LOGFONT MakeOutputLogFont(const OutputFontKey& key) {
  LOGFONT lf{};
  lf.lfHeight = -key.size;
  lf.lfWeight = (key.face & kFaceBold) ? 700 : 0;
  lf.lfItalic = (key.face & kFaceItalic) ? 1 : 0;
  lf.lfUnderline = (key.face & kFaceUnderline) ? 1 : 0;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfOutPrecision = kOutlinePrecision;
  lf.lfQuality = PROOF_QUALITY;
  const char* name = OutputFontNameHook ? OutputFontNameHook(key.fontNumber) : nullptr;
  if (name) host::CopyBounded(lf.lfFaceName, LF_FACESIZE, name);
  return lf;
}

OutputFontRec* CreateOutputFont(const OutputFontKey& key) {
  LOGFONT lf = MakeOutputLogFont(key);
  HFONT font = CreateFontIndirect(&lf);
  if (!font) {
    // Second try with weight 0, which leaves the weight to the system. The record keeps the
    // description that worked but the key as requested, so the next lookup of that key finds it.
    lf.lfWeight = 0;
    font = CreateFontIndirect(&lf);
    if (!font) return nullptr;
  }
  auto* rec = new OutputFontRec;
  rec->font = font;
  rec->logFont = lf;
  rec->key = key;
  HDC dc = MeasureDC();
  HGDIOBJ old = SelectObject(dc, font);
  GetTextMetrics(dc, &rec->metrics);
  // The earlier font goes back into the measuring context, so gSelected still tells the truth
  // after a font is created.
  SelectObject(dc, old);
  rec->next = gOutputFonts;
  gOutputFonts = rec;
  ++gOutputCount;
  return rec;
}

// The horizontal offset of a text's drawing point from its left edge.
int JustifyOffset(int width) { return gJustify == 1 ? width / 2 : gJustify == 2 ? width : 0; }

}  // namespace

// ---- Field fonts ---------------------------------------------------------------

const LOGFONT& FieldFontDescription(int n) { return gDescriptions[std::clamp(n, 0, kFieldFontCount - 1)]; }

// Null for a number out of range or a font not created, unlike FieldFontDescription, which clamps
// the number.
const FieldFontRec* FieldFont(int n) {
  if (n < 0 || n >= kFieldFontCount || !gFieldFonts[n].font) return nullptr;
  return &gFieldFonts[n];
}

int StandardLineHeight() { return gLineHeight; }

// On success the new font stays selected in dc, so the caller can measure with it at once and must
// put the original font back before deleting the new one. With check set, a font whose real face
// differs from the requested name is refused.
HFONT CreateCheckedFont(HDC dc, const LOGFONT* logFont, bool check) {
  if (!dc || !logFont) return nullptr;
  HFONT font = CreateFontIndirect(logFont);
  if (!font) return nullptr;
  HGDIOBJ previous = SelectObject(dc, font);
  if (check) {
    char face[LF_FACESIZE + 1] = {};
    GetTextFace(dc, LF_FACESIZE, face);
    // strnlen bounds the read, since a face name may fill its array without a terminator.
    if (!host::EqualNoCase(std::string(face), std::string(logFont->lfFaceName, strnlen(logFont->lfFaceName, LF_FACESIZE)))) {
      // The font must leave the context before it is deleted.
      SelectObject(dc, previous);
      DeleteObject(font);
      return nullptr;
    }
  }
  return font;
}

void CreateFieldFonts() {
  HWND frame = TheApp().frame;
  HDC dc = GetDC(frame);
  if (!dc) return;
  HGDIOBJ original = GetCurrentObject(dc, OBJ_FONT);
  for (int n = 0; n < kFieldFontCount; ++n) {
    FieldFontRec& f = gFieldFonts[n];
    // Fonts already present are kept, so a repeated call fills only the gaps.
    if (f.font) continue;
    HFONT font = CreateCheckedFont(dc, &gDescriptions[n], true);
    if (!font) {
      // The system would take another face: the description goes without one.
      gDescriptions[n].lfFaceName[0] = '\0';
      font = CreateCheckedFont(dc, &gDescriptions[n], false);
      if (!font) break;
    }
    f.font = font;
    GetTextMetrics(dc, &f.metrics);
    SIZE size{0, 0};
    GetTextExtentPoint32(dc, "XXXXXXXW", 8, &size);
    // An average width, rounded down: an extent of 60 pixels for the eight characters gives 7.
    // Every entry of charWidths gets this same value.
    f.cellWidth = size.cx / 8;
    f.cellHeight = size.cy;
    std::fill(std::begin(f.charWidths), std::end(f.charWidths), static_cast<int16_t>(f.cellWidth));
    SetFontNumberMetrics(n, f.cellWidth, f.cellHeight, f.metrics.tmAscent);
  }
  SelectObject(dc, original);
  ReleaseDC(frame, dc);
  if (gFieldFonts[2].font) gLineHeight = gFieldFonts[2].cellHeight;
}

// Output fonts go first, while the measuring context still exists to release the selected one. The
// bitmap is then taken out of the context before both are deleted.
void DisposeFieldFonts() {
  for (int n = 0; n < kFieldFontCount; ++n) {
    HFONT font = gFieldFonts[n].font;
    if (!font) continue;
    // A handle shared by several numbers is deleted once.
    for (int m = n; m < kFieldFontCount; ++m)
      if (gFieldFonts[m].font == font) gFieldFonts[m] = FieldFontRec{};
    DeleteObject(font);
  }
  gLineHeight = 0;
  FreeOutputFonts();
  if (gMeasureDC) {
    SelectObject(gMeasureDC, gMeasureOldBitmap);
    DeleteDC(gMeasureDC);
    gMeasureDC = nullptr;
  }
  if (gMeasureBitmap) DeleteObject(gMeasureBitmap);
  gMeasureBitmap = nullptr;
}

// ---- Output fonts --------------------------------------------------------------

HDC MeasureDC() {
  if (gMeasureDC) return gMeasureDC;
  HDC screen = GetDC(nullptr);
  HDC compatible = CreateCompatibleDC(screen);
  gMeasureDC = CreateCompatibleDC(compatible);
  DeleteDC(compatible);
  // Made from the screen's context, because a new memory context holds only a one-pixel monochrome
  // bitmap and a bitmap compatible with it would be monochrome too.
  gMeasureBitmap = CreateCompatibleBitmap(screen, std::max(1, GetSystemMetrics(SM_CXSCREEN)),
                                          std::max(1, GetSystemMetrics(SM_CYSCREEN)));
  ReleaseDC(nullptr, screen);
  if (gMeasureDC && gMeasureBitmap) gMeasureOldBitmap = SelectObject(gMeasureDC, gMeasureBitmap);
  // Remembered so that FreeOutputFonts can swap the last output font out before deleting it.
  gMeasureOldFont = gMeasureDC ? GetCurrentObject(gMeasureDC, OBJ_FONT) : nullptr;
  return gMeasureDC;
}

OutputFontRec* FindOutputFont(const OutputFontKey& key) {
  for (OutputFontRec* r = gOutputFonts; r; r = r->next)
    if (r->key == key) return r;
  return nullptr;
}

OutputFontRec* FindOrCreateOutputFont(const OutputFontKey& key) {
  OutputFontRec* r = FindOutputFont(key);
  return r ? r : CreateOutputFont(key);
}

HFONT GetOutputFont(const OutputFontKey& key) {
  OutputFontRec* r = FindOrCreateOutputFont(key);
  return r ? r->font : nullptr;
}

// Invalidates every record pointer and font handle given out earlier.
void FreeOutputFonts() {
  if (gMeasureDC && gMeasureOldFont) SelectObject(gMeasureDC, gMeasureOldFont);
  gSelected = nullptr;
  while (gOutputFonts) {
    OutputFontRec* next = gOutputFonts->next;
    DeleteObject(gOutputFonts->font);
    delete gOutputFonts;
    gOutputFonts = next;
  }
  gOutputCount = 0;
}

int OutputFontCount() { return gOutputCount; }

HFONT SelectOutputFont(const OutputFontKey& key) {
  OutputFontRec* r = FindOrCreateOutputFont(key);
  if (!r) return nullptr;
  // Reselects only when the record changes, but the justification below is set each time, as it
  // can differ while the font stays the same.
  if (r != gSelected) {
    SelectObject(MeasureDC(), r->font);
    gSelected = r;
  }
  gJustify = MeasuringJustification(key.justification);
  return r->font;
}

// The box is relative to the drawing point on the baseline. With width 40, height 15, ascent 12
// and right justification it is left -40, top -12, right 0, bottom 3. A negative length means the
// text is null-terminated.
void MeasureText(const char* text, int length, RECT* out) {
  if (!out) return;
  *out = RECT{0, 0, 0, 0};
  if (!text) return;
  if (length < 0) length = static_cast<int>(std::strlen(text));
  SIZE size{0, 0};
  GetTextExtentPoint32(MeasureDC(), text, length, &size);
  const int ascent = gSelected ? gSelected->metrics.tmAscent : size.cy;
  out->top = -ascent;
  out->bottom = size.cy - ascent;
  out->left = -JustifyOffset(size.cx);
  out->right = size.cx + out->left;
}

void MeasureOutputText(const OutputFontKey& key, const char* text, int length, RECT* out) {
  SelectOutputFont(key);
  MeasureText(text, length, out);
}

// A null key measures with the font and justification selected last.
int MeasureStyledText(const char* text, const OutputFontKey* key, RECT* out) {
  const char* resolved = ResolveText(text);
  if (key) SelectOutputFont(*key);
  MeasureText(resolved ? resolved : "", -1, out);
  return 1;
}

// x and y give the justified point on the baseline: centred text 40 wide at x 100 starts at 80.
void DrawOutputText(int x, int y, const char* text, const OutputFontKey& key) {
  const char* resolved = ResolveText(text);
  HFONT font = SelectOutputFont(key);
  HDC dc = Port().dc;
  if (!resolved || !font || !dc) return;
  const int length = static_cast<int>(std::strlen(resolved));
  SIZE size{0, 0};
  GetTextExtentPoint32(MeasureDC(), resolved, length, &size);
  const int left = x - JustifyOffset(size.cx);
  const int top = y - gSelected->metrics.tmAscent;
  if (gBlitRop == kInvertingRop) {
    // Rendered black on white off screen, then combined with the port so that
    // the text inverts what lies below it.
    const int side = ((std::max(size.cx, size.cy) + 15) / 16) * 16;
    HDC m = MeasureDC();
    PatBlt(m, 0, 0, side, side, WHITENESS);
    const COLORREF oldText = SetTextColor(m, RGB(0, 0, 0));
    const int oldMode = SetBkMode(m, TRANSPARENT);
    RECT clip{0, 0, side, side};
    ExtTextOut(m, 0, 0, ETO_CLIPPED, &clip, resolved, static_cast<UINT>(length), nullptr);
    SetBkMode(m, oldMode);
    SetTextColor(m, oldText);
    // White pixels leave the port as it is, so only the glyphs show.
    BitBlt(dc, left, top, size.cx, size.cy, m, 0, 0, kInvertingRop);
    return;
  }
  HGDIOBJ previous = SelectObject(dc, font);
  const int oldMode = SetBkMode(dc, TRANSPARENT);
  ExtTextOut(dc, left, top, 0, nullptr, resolved, static_cast<UINT>(length), nullptr);
  SetBkMode(dc, oldMode);
  SelectObject(dc, previous);
}

DWORD& PortBlitRop() { return gBlitRop; }

ScoreTextFontHooks& ScoreTextFonts() {
  static ScoreTextFontHooks hooks;
  return hooks;
}

// Returns true only when a style was applied; a cancelled dialog, an unknown face or a refused
// undo step changes nothing.
bool ChooseTextFont() {
  const ScoreTextFontHooks& score = ScoreTextFonts();
  if (!score.fontNumberOfFace || !score.applyStyle) return false;
  OutputFontKey current{};
  const bool hasStyle = score.currentStyle && score.currentStyle(&current);
  LOGFONT lf{};
  CHOOSEFONT cf{};
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = TheApp().frame;
  cf.lpLogFont = &lf;
  cf.Flags = CF_SCREENFONTS | CF_PRINTERFONTS | CF_LIMITSIZE;
  cf.nSizeMin = 4;
  cf.nSizeMax = 40;
  if (hasStyle) {
    // Only an existing font presets the dialog; none is created for it.
    if (const OutputFontRec* rec = FindOutputFont(current)) {
      lf = rec->logFont;
      // Points to pixels: size 12 at 96 dots per inch gives 16.
      lf.lfHeight = MulDiv(current.size, GetDeviceCaps(MeasureDC(), LOGPIXELSY), 72);
      cf.Flags |= CF_INITTOLOGFONTSTRUCT;
    }
  }
  if (!ChooseFont(&cf)) return false;
  // The dialog reports tenths of a point: 120 becomes -12, and the key's size 12. Fractions are
  // dropped, so 105 gives 10.
  lf.lfHeight = cf.iPointSize / -10;
  // Starting from the current style keeps the fields the dialog does not offer, such as
  // justification.
  OutputFontKey key = current;
  key.fontNumber = static_cast<int16_t>(score.fontNumberOfFace(lf.lfFaceName));
  if (key.fontNumber < 0) return false;
  key.size = static_cast<int16_t>(-lf.lfHeight);
  key.face = static_cast<int16_t>((lf.lfWeight > 500 ? kFaceBold : 0) | (lf.lfItalic ? kFaceItalic : 0) |
                                  (lf.lfUnderline ? kFaceUnderline : 0));
  // The undo step opens before the style changes, and an answer of 1 stops the change.
  if (score.beginUndo && score.beginUndo("Text Font") == 1) return false;
  score.applyStyle(key);
  if (score.updateView) score.updateView(kTextFontUpdate);
  return true;
}
