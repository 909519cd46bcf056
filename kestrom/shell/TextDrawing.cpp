/*
 * Texts or text ids are measured against a width and then centred, aligned, clipped or wrapped
 * before they reach the port. The field routines share file-level settings: a setter stores the
 * box height and flags or selects a font, and a later DrawTextBox reads them, so the setter has to
 * come first. These settings stay in force until the next setter, even after a helper such as
 * DrawTextBoxFont has returned. Text mode, inverse flag and a temporarily lowered clip edge are
 * put back by the routine that changed them.
 */
#include "kestrom/shell/TextDrawing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/Text.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/shell/Colors.h"
#include "kestrom/shell/PortState.h"
#include "kestrom/shell/ShellServices.h"

namespace {

uint16_t gBoxFlags = 0;
int16_t gBoxHeight = 0;
int16_t gFieldFont = 0;
// Field heights in pixels at which FontForSize moves to another font; its comparisons rely on
// ascending order.
uint8_t gThresholds[3] = {10, 14, 20};
int16_t gLineHeight = 0;
int16_t gCenteredWidth = 0;
int16_t gMarquee = 0;
int16_t gCellWidth = 6;

// Looks the text up again when the first result is itself an id, then copies it, so callers can
// trim or shorten the result without touching the source. Null becomes an empty string.
std::string Resolved(const char* text) {
  const char* t = ResolveText(text);
  if (t && IsTextId(t)) t = ResolveText(t);
  return t ? std::string(t) : std::string();
}

// Zero means that no line height has been stored; the current cell height then stands in, which
// makes the vertical shift in DrawStringFit zero.
int LineHeightNow() { return gLineHeight > 0 ? gLineHeight : Port().cellHeight; }

// Keeps the four clip edges for one scope and reapplies them on destruction, so the drawing has to
// happen while the object is alive.
struct ClipSave {
  ClipSave() : left(ThePort().clipLeft), top(ThePort().clipTop), right(ThePort().clipRight), bottom(ThePort().clipBottom) {}
  ~ClipSave() {
    ThePort().clipLeft = left;
    ThePort().clipTop = top;
    ThePort().clipRight = right;
    ThePort().clipBottom = bottom;
    ApplyClip();
  }
  int32_t left, top, right, bottom;
};

// Draws at x with the port's own clip lowered to `right` for the call.
void DrawClipped(int x, int y, const char* s, int right) {
  ClipSave save;
  ClipRight(right);
  DrawString(x, y, s);
}

// Picks the FillBox style behind a field: 12 highlighted or 4 normal, and 15 or 1 while the port
// is inverse.
int FillStyle(int flags) {
  const bool high = flags & kBoxHighlighted;
  if (Port().inverse) return high ? 15 : 1;
  return high ? 12 : 4;
}

}  // namespace

uint16_t& TextBoxFlags() { return gBoxFlags; }
int16_t& TextBoxHeight() { return gBoxHeight; }
int16_t& FieldFont() { return gFieldFont; }
uint8_t* FieldFontThresholds() { return gThresholds; }
int16_t& LineHeight() { return gLineHeight; }
int16_t& CenteredTextWidth() { return gCenteredWidth; }
int16_t& MarqueeOffset() { return gMarquee; }
int16_t& FontCellWidth() { return gCellWidth; }

// Returns the left offset used. A 31 pixel text in a width of 50 starts at (50 - 31) / 2 = 9; a
// text wider than the box starts at x, is cut at the right edge and gives 0.
int DrawTextCentered(int x, int y, int width, const char* text, TextDrawCallback draw) {
  if (!draw) draw = DrawString;
  const int n = StringWidth(text);
  if (n <= width) {
    const int offset = (width - n) / 2;
    draw(x + offset, y, text);
    return offset;
  }
  ClipSave save;
  ClipRight(x + width);
  draw(x, y, text);
  return 0;
}

// Width 0 makes DrawLabel start at x instead of centring.
void DrawStringColor(int x, int y, const char* text) {
  const RGBColor* saved = ThePort().textColor;
  DrawLabel(x, y, 0, text);
  ThePort().textColor = saved;
}

// Draws nothing unless DrawingOffscreen() holds. A null text colour in the port selects
// kLabelColor.
void DrawLabel(int x, int y, int width, const char* text) {
  if (!DrawingOffscreen()) return;
  const int16_t font = Port().fontNumber;
  TextFont(0);
  PushForeColor();
  SetForeRGB(ThePort().textColor ? ThePort().textColor : &kLabelColor);
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  if (width != 0)
    DrawTextCentered(x, y, width, text, DrawString);
  else
    DrawString(x, y, text);
  Port().textMode = mode;
  PopForeColor();
  // A negative saved number is replaced by font 0 rather than passed to TextFont.
  TextFont(font < 0 ? 0 : font);
}

// y is near the middle of the line, not its top: with a cell height of 11 the text starts (11 + 3)
// / 2 = 7 pixels above it. Font 0 and the default colours remain selected on return.
void DrawStringCenteredSmall(int x, int y, int width, const char* text) {
  TextFont(0);
  DefaultColors();
  gCenteredWidth = static_cast<int16_t>(StringWidth(text));
  const int top = y - (Port().cellHeight + 3) / 2;
  DrawTextCentered(x, top, width, text, DrawString);
}

// The shadow goes first, one pixel right and down, so that the text proper lies over it.
void DrawStringShadow(int x, int y, const char* text) {
  const int mode = Port().textMode;
  Port().textMode = kTextPlain;
  PushForeColor();
  SetForeRGB(&kShadowColor);
  DrawString(x + 1, y + 1, text);
  PopForeColor();
  ReapplyColors();
  DrawString(x, y, text);
  Port().textMode = mode;
}

// A negative w means no limit. Unless the port's alignWidth is set, the result is the width of the
// whole text, even when part of it was cut off.
int DrawStringFit(int x, int y, const char* text, int w, int mode) {
  const std::string t = Resolved(text);
  // With line height 16 and cell height 10 the text moves down 3 pixels.
  if (mode == -2) y += (LineHeightNow() - Port().cellHeight) / 2;
  if (Port().alignWidth != 0) {
    Port().alignWidth = w;
    DrawString(x, y, t.c_str());
    return w;
  }
  const int n = StringWidth(t.c_str());
  if (w < 0) {
    DrawString(x, y, t.c_str());
    return n;
  }
  if (n <= w) {
    DrawString(x, y, t.c_str());
    if (w > n) EraseOrPaint(x + n, y, w - n, Port().cellHeight);
    return n;
  }
  // One fill character too many: drop it and show every digit.
  if (!t.empty() && static_cast<uint8_t>(t[0]) == 0xA0 && n - Port().cellWidth <= w) {
    // With 6 pixel cells and w = 18, a four-cell text of 24 pixels fits once its leading 0xA0 is
    // gone. Space left over is cleared on the left, because the rest is right-aligned.
    const std::string rest = t.substr(1);
    const int m = StringWidth(rest.c_str());
    if (w > m) EraseOrPaint(x, y, w - m, Port().cellHeight);
    Port().alignWidth = w;
    DrawString(x, y, rest.c_str());
    return n;
  }
  DrawClipped(x, y, t.c_str(), x + w);
  return n;
}

void DrawStringN(int n, int x, int y, const char* text) {
  std::string t = Resolved(text);
  if (n >= 0 && static_cast<size_t>(n) < t.size()) t.resize(static_cast<size_t>(n));
  DrawString(x, y, t.c_str());
}

// The box is n cells wide, so n = 4 with 6 pixel cells gives 24 pixels. A negative n gives a
// negative width, which DrawStringFit takes as no limit.
void DrawStringNFit(int n, int x, int y, const char* text) {
  std::string t = Resolved(text);
  if (n >= 0 && static_cast<size_t>(n) < t.size()) t.resize(static_cast<size_t>(n));
  DrawStringFit(x, y, t.c_str(), n * Port().cellWidth, 0);
}

// The low two flag bits choose the font: 1 selects font 1, 2 or 3 select font 0, and 0 keeps the
// current one. Bit 4 draws inverse, 0x08 aligns left and 0x40 right, otherwise the text is
// centred.
void DrawTextInBox(int x, int y, int w, int h, int style, int flags, const char* text) {
  const std::string t = Resolved(text);
  const int16_t font = Port().fontNumber;
  const bool inverse = Port().inverse;
  const int mode = Port().textMode;
  if ((flags & 3) == 1)
    TextFont(1);
  else if (flags & 3)
    TextFont(0);
  if (flags & 4) Port().inverse = true;
  FillBox(x, y, w, h, style);
  // The text mode has to match the background just filled, so it follows from the low five bits of
  // the style.
  const int kind = style & 0x1F;
  if (kind == 1 || kind == 15)
    Port().textMode = kTextOpaque;
  else if (kind >= 9 && kind <= 14)
    Port().textMode = kTextInverse;
  else
    Port().textMode = kTextPlain;
  const int tw = StringWidth(t.c_str());
  if (tw > w) {
    DrawTextWrapped(x, y, w, h, flags, t.c_str(), -1);
  } else {
    // For w = 80 and a 50 pixel text, right alignment starts at x + 30 and centring at x + 15.
    const int left = flags & 0x08 ? x : flags & 0x40 ? x + w - tw : x + (w - tw) / 2;
    DrawString(left, y + (h - Port().cellHeight + 1) / 2, t.c_str());
  }
  Port().textMode = mode;
  Port().inverse = inverse;
  TextFont(font < 0 ? 0 : font);
}

// A negative n draws the whole text, and a larger n is limited to its length. DT_NOPREFIX keeps an
// ampersand as a plain character.
void DrawTextWrapped(int x, int y, int w, int h, int flags, const char* text, int n) {
  HDC dc = Port().dc;
  if (!dc) return;
  const std::string t = Resolved(text);
  RECT r{x, y, x + w, y + h};
  UINT format = DT_WORDBREAK | DT_END_ELLIPSIS | DT_NOPREFIX;
  format |= flags & 0x08 ? DT_LEFT : flags & 0x40 ? DT_RIGHT : DT_CENTER;
  SetBkMode(dc, TRANSPARENT);
  DrawText(dc, t.c_str(), n < 0 ? static_cast<int>(t.size()) : std::min(n, static_cast<int>(t.size())), &r, format);
}

// Paints text and background in separate pieces, using the height and flags of the last setter.
// Trailing blanks are trimmed first, so they count neither for alignment nor in the returned
// width.
int DrawTextBox(int n, int x, int y, int w, const char* text) {
  if (w <= 0) return 0;
  std::string t = Resolved(text);
  if (n > 0 && static_cast<size_t>(n) < t.size()) t.resize(static_cast<size_t>(n));
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  const int flags = gBoxFlags;
  const int ch = Port().cellHeight;
  const int boxHeight = gBoxHeight > 0 ? gBoxHeight : ch;
  // For a box height of 20 and a cell height of 11 the text starts 5 pixels down, leaving strips
  // of 5 above and 4 below that are filled at the end.
  const int textY = flags & kBoxCentreVertically ? y + (boxHeight - ch + 1) / 2 : y;
  const int style = FillStyle(flags);
  int tw = t.empty() ? 0 : StringWidth(t.c_str());
  int drawnRight = x;  // where the text ends
  if (!t.empty()) {
    // Alignment applies to texts narrower than the box, and centring wins over right alignment,
    // which wins over the marquee.
    if (tw < w) {
      if (flags & kBoxCentre) {
        const int left = (w - tw) / 2;
        FillBox(x, textY, left, ch, style);
        DrawString(x + left, textY, t.c_str());
        drawnRight = x + left + tw;
      } else if (flags & kBoxRight) {
        // Keeps 2 pixels free at the right edge: w = 100 and tw = 40 give left = 58, and the text
        // ends at 98.
        const int left = w - tw - 2;
        FillBox(x, textY, left, ch, style);
        DrawString(x + left, textY, t.c_str());
        drawnRight = x + left + tw;
      } else if ((flags & kBoxMarquee) && ThePort().objectWidth - 7 > tw + 10) {
        // The scroll period. The condition above keeps the two copies more than 10 pixels apart;
        // with a period of 100 and a marquee offset of 130 they start at x + 30 and x - 70, so one
        // enters as the other leaves.
        const int free = ThePort().objectWidth - 7;
        ClipSave save;
        ClipRight(x + w);
        const int offset = gMarquee % free;
        FillBox(x, textY, w, ch, style);
        DrawString(x + offset, textY, t.c_str());
        DrawString(x + offset - free, textY, t.c_str());
        drawnRight = x + w;
      } else {
        DrawString(x, textY, t.c_str());
        drawnRight = x + tw;
      }
    } else {
      DrawStringFit(x, textY, t.c_str(), w, 0);
      drawnRight = x + w;
    }
  }
  // The rest of the box.
  if ((flags & kBoxFillRest) || t.empty()) {
    // An empty text left drawnRight at x, so the full width is filled even without kBoxFillRest.
    const int rest = x + w - drawnRight;
    if (rest > 0) {
      if (flags & kBoxUnderline) {
        FillBox(drawnRight, textY, rest, ch - 2, style);
        PaintRect(drawnRight, textY + ch - 2, rest, 2);
      } else {
        FillBox(drawnRight, textY, rest, ch, style);
      }
    }
  }
  if (flags & kBoxCentreVertically) {
    if (textY > y) FillBox(x, y, w, textY - y, style);
    const int below = y + boxHeight - (textY + ch);
    if (below > 0) FillBox(x, textY + ch, w, below, style);
  }
  return tw;
}

// The sign of w selects the style, 3 for negative and 11 otherwise; its absolute value is the
// width.
void DrawTextBoxColor(int x, int y, int w, int h, const char* text) {
  const int style = w < 0 ? 3 : 11;
  const int width = std::abs(w);
  const bool plain = !ColorDisplay();
  if (plain) {
    PushColors();
    ValueFieldColors();
  }
  FillBox(x, y, width, h, style);
  SetTextBoxStyle(h, kBoxCentreVertically);
  DrawTextBox(0, x, y, width, text);
  if (plain) PopColors();
}

void DrawTextBoxFont(int font, int flags, int x, int y, int w, int h, const char* text) {
  const int16_t saved = Port().fontNumber;
  TextFont(font);
  SetTextBoxStyle(h, flags);
  DrawTextBox(0, x, y, w, text);
  TextFont(saved < 0 ? 0 : saved);
}

void SetTextBoxStyle(int height, int flags) {
  gBoxHeight = static_cast<int16_t>(height);
  gBoxFlags = static_cast<uint16_t>(flags);
}

namespace {
// With the initial thresholds, 12 gives font 0, 14 gives 1, 8 gives 100, and a size below 6 is
// returned as the font number. With fit, size 22 gives font 1 if maximum is 30 but font 2 if it is
// 20.
int FontForSize(int s, bool fit, int maximum) {
  if (s >= gThresholds[1]) {
    if (!fit) return 1;
    return s < gThresholds[2] || s < maximum ? 1 : 2;
  }
  if (s >= gThresholds[0]) return 0;
  if (s >= 6) return 100;
  return s;
}
}  // namespace

void SetFieldFont(int size, int flags) {
  SetTextBoxStyle(size, flags);
  gFieldFont = static_cast<int16_t>(FontForSize(size, false, 0));
  TextFont(gFieldFont);
}

void SetFieldFontFit(int size, int flags, int maximum) {
  SetTextBoxStyle(size, flags);
  gFieldFont = static_cast<int16_t>(FontForSize(size, true, maximum));
  TextFont(gFieldFont);
}

void SetFieldFontBySize(int size, int flags) {
  SetTextBoxStyle(size, flags);
  gFieldFont = static_cast<int16_t>(size <= 7 ? 100 : size <= 15 ? 101 : 102);
  TextFont(gFieldFont);
}

// Flag 1 is kBoxFillRest; the box height of the previous setter stays.
void SetFieldFontNumber(int font) {
  gBoxFlags = 1;
  gFieldFont = static_cast<int16_t>(font);
  TextFont(font);
}

// The font must be selected first, since cellHeight is read from the port afterwards.
void SetFontAndLineHeight(int font) {
  TextFont(font);
  gLineHeight = static_cast<int16_t>(Port().cellHeight);
}

void SelectSmallFieldFont() {
  gFieldFont = 2;
  TextFont(2);
}

// Returns a nominal height of 8, 10 or 16 for the known fonts and leaves the cell width in
// FontCellWidth(). Fonts 0 to 2 are measured, so a height of 12 counts as 10; another unknown
// number is itself taken as the height.
int FontCellSize(int font) {
  int height = font;
  if (font >= 0 && font <= 2) {
    int w = 0, h = 0, a = 0;
    const int16_t current = Port().fontNumber;
    TextFontMeasure(font, &w, &h, &a);
    // Measuring may change the selected font, so the caller's is selected again.
    TextFont(current < 0 ? 0 : current);
    height = h >= 16 ? 16 : h < 10 ? 8 : 10;
    gCellWidth = static_cast<int16_t>(w);
    return height;
  }
  if (font == 100) height = 8;
  if (font == 101) height = 10;
  if (font == 102) height = 16;
  gCellWidth = static_cast<int16_t>(height >= 16 ? 8 : 6);
  return height;
}

// The port stores edges, not sizes: x = 10 and w = 100 put the right edge at 110.
void SetPortRect(int x, int y, int w, int h) {
  PortState& p = ThePort();
  p.clipLeft = x;
  p.clipTop = y;
  p.clipRight = x + w;
  p.clipBottom = y + h;
  ApplyClip();
}

// Steps over the string the id resolves to and its terminator, and stores the address behind it. A
// pointer that is not an id comes back unchanged.
const char* ListTextFirstItem(const char** text) {
  if (!text || !*text) return nullptr;
  if (IsTextId(*text)) {
    const char* t = ResolveText(*text);
    *text = t + std::strlen(t) + 1;
  }
  return *text;
}
