/*
 * Draws text into a device context, either one run at a point (ExtTextOut, TextOut) or laid out in
 * a rectangle (DrawText). Both reduce their text to a Run, which is characters with a device-pixel
 * advance for each, and hand it to DrawRun for the background box, the glyphs and the line
 * decorations. Layout works in device coordinates; the canvas origin is added just before drawing,
 * and clip regions are in canvas pixels. Every changed rectangle is reported to the DrawScope as
 * damage.
 */
#include "host/gdi/Text.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "host/base/Errors.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/RasterOps.h"

namespace host::gdi {
namespace {

RECT Offset(RECT r, POINT o) { return RECT{r.left + o.x, r.top + o.y, r.right + o.x, r.bottom + o.y}; }

// Blends one glyph into the canvas at (x, y) (its top-left pixel), within
// `clip`; returns the rectangle touched.
RECT BlendGlyph(Canvas& c, const Region& clip, const Glyph& g, int x, int y, uint32_t color, uint32_t colorRaw,
                bool threshold) {
  RECT box{x, y, x + g.width, y + g.height};
  RECT changed{0, 0, 0, 0};
  if (g.width <= 0 || g.height <= 0) return changed;
  const PixelBuffer& b = c.pixels;
  // Three ways to write a pixel: directly into 32-bit memory, blended through the raw format
  // conversion for other depths above 8 bits, or all-or-nothing for low depths, mono devices and
  // unsmoothed fonts.
  bool direct32 = b.bitCount == 32 && !threshold;
  bool smooth = !threshold && !(b.bitCount <= 8 || b.monoDevice);
  uint32_t cr = (color >> 16) & 0xFF, cg = (color >> 8) & 0xFF, cb = color & 0xFF;
  for (const RECT& cl : clip.rects()) {
    // Stopping here relies on the clip rectangles being ordered by their top edge.
    if (cl.top >= box.bottom) break;
    RECT r = RectIntersection(cl, box);
    if (RectEmpty(r)) continue;
    for (int py = r.top; py < r.bottom; ++py) {
      // The pointer is set back by x so that it can be indexed with the canvas column. With x =
      // 100, width 8 and the third row, the base is 16 - 100, and px = 103 reads entry 19: row 2,
      // column 3.
      const uint8_t* cov = g.coverage.data() + static_cast<size_t>(py - y) * g.width - x;
      for (int px = r.left; px < r.right; ++px) {
        unsigned a = cov[px];
        if (!a) continue;
        if (direct32) {
          uint32_t* d = reinterpret_cast<uint32_t*>(b.Row(py)) + px;
          // Full coverage replaces the pixel without reading it, which spares the blend for the
          // inside of a stroke.
          if (a == 255) {
            *d = color;
            continue;
          }
          uint32_t v = *d;
          uint32_t dr = (v >> 16) & 0xFF, dg = (v >> 8) & 0xFF, db = v & 0xFF;
          // Adding 127 before the division rounds to nearest. A channel of 200 under 0 with
          // coverage 64 gives (200 * 191 + 127) / 255 = 150, where plain truncation would give
          // 149.
          dr = (dr * (255 - a) + cr * a + 127) / 255;
          dg = (dg * (255 - a) + cg * a + 127) / 255;
          db = (db * (255 - a) + cb * a + 127) / 255;
          *d = dr << 16 | dg << 8 | db;
        } else if (smooth) {
          uint32_t v = RawToXrgb(b, ReadRaw(b, px, py));
          uint32_t dr = (v >> 16) & 0xFF, dg = (v >> 8) & 0xFF, db = v & 0xFF;
          dr = (dr * (255 - a) + cr * a + 127) / 255;
          dg = (dg * (255 - a) + cg * a + 127) / 255;
          db = (db * (255 - a) + cb * a + 127) / 255;
          WriteRaw(b, px, py, XrgbToRaw(b, dr << 16 | dg << 8 | db));
        } else if (a >= 128) {
          // Half coverage or more sets the pixel and less leaves it alone. colorRaw was converted
          // once for the run by DrawRun.
          WriteRaw(b, px, py, colorRaw);
        }
      }
    }
    changed = RectUnion(changed, r);
  }
  return changed;
}

// A run of characters with the distance from each to the next, drawn from
// pixel (x, baseline).
struct Run {
  // The run owns none of its arrays: text, advances and underlined must outlive the DrawRun call.
  const char* text;
  int count;
  const int* advances;
  const std::vector<int>* underlined;  // indexes of mnemonic characters
  // When set, a tab moves the pen but draws no glyph.
  bool skipTabs;
};

// Sums in 64 bits and clamps to about a billion either way, so that adding a start position of
// ordinary size cannot overflow an int. The result is negative when negative advances prevail.
int RunWidth(const Run& run) {
  long long w = 0;
  for (int i = 0; i < run.count; ++i) w += run.advances[i];
  return static_cast<int>(std::clamp<long long>(w, -0x3FFFFFFF, 0x3FFFFFFF));
}

// Draws back to front: background box, glyphs, then the underline and strikeout lines. x and
// baseline are canvas pixels.
void DrawRun(DrawScope& scope, const RealizedFont& font, const Run& run, int x, int baseline, const Region& clip,
             bool opaqueBox) {
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  const TEXTMETRIC& tm = font.metrics;
  int width = RunWidth(run);
  const PaletteObject* palette = d.state.palette.as<PaletteObject>();
  uint32_t text = ResolveColor(d.state.textColor, palette);
  // A copy of the canvas that differs only in its clip, so the fills below obey the same region as
  // the glyphs. It points at the caller's region and must not outlive it.
  Canvas clipped = c;
  clipped.clip = &clip;
  if (opaqueBox && width != 0) {
    // The box covers the full ascent and descent over the whole width, whatever the glyphs cover.
    // It is normalised because a negative width puts its right end left of x.
    RECT box = NormalizedRect(x, baseline - tm.tmAscent, x + width, baseline + tm.tmDescent);
    scope.Damage(FillRect(clipped, box, SolidPaint(c, ResolveColor(d.state.bkColor, palette)), 0xF0));
  }
  uint32_t textRaw = XrgbToRaw(c.pixels, text);
  bool threshold = font.mono;
  long long pen = x;
  for (int i = 0; i < run.count; ++i) {
    unsigned char ch = static_cast<unsigned char>(run.text[i]);
    if (!(run.skipTabs && ch == '\t')) {
      std::shared_ptr<const Glyph> g = font.face->Render(ch, font.mono);
      if (g) {
        scope.Damage(BlendGlyph(clipped, clip, *g, static_cast<int>(pen) + g->left, baseline - g->top, text, textRaw,
                                threshold));
      }
    }
    // The pen moves even when no glyph was drawn, so a missing glyph leaves a gap and the rest of
    // the run keeps its place.
    pen += run.advances[i];
  }
  Paint line = SolidPaint(c, text);
  auto hline = [&](long long x0, long long x1, int y, int thickness) {
    RECT r = NormalizedRect(static_cast<int>(x0), y, static_cast<int>(x1), y + thickness);
    scope.Damage(FillRect(clipped, r, line, 0xF0));
  };
  const SizedFace& f = *font.face;
  if (tm.tmUnderlined) hline(x, x + width, baseline + f.underlinePosition, f.underlineThickness);
  if (tm.tmStruckOut) hline(x, x + width, baseline - f.strikeoutPosition, f.strikeoutThickness);
  if (run.underlined) {
    long long at = x;
    for (int i = 0, k = 0; i < run.count; ++i) {
      // Walks the indexes alongside the characters, so they must be ascending and without
      // duplicates, as MakeLine produces them.
      if (k < static_cast<int>(run.underlined->size()) && (*run.underlined)[k] == i) {
        hline(at, at + run.advances[i], baseline + f.underlinePosition, f.underlineThickness);
        ++k;
      }
      at += run.advances[i];
    }
  }
}

std::shared_ptr<const RealizedFont> CurrentFont(DeviceContext& d) {
  const FontObject* font = d.state.font.as<FontObject>();
  if (!font) return nullptr;
  return font->Realize();
}

}  // namespace
}  // namespace host::gdi

using namespace host::gdi;

UINT SetTextAlign(HDC dc, UINT align) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return GDI_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  return std::exchange(record->state.textAlign, align & TA_MASK);
}

UINT GetTextAlign(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return GDI_ERROR;
  std::lock_guard<std::mutex> lock(record->mutex);
  return record->state.textAlign;
}

int SetTextCharacterExtra(HDC dc, int extra) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  // Failure is the most negative int, since 0 and small negative values are usable spacings.
  if (!record) return static_cast<int>(0x80000000u);
  std::lock_guard<std::mutex> lock(record->mutex);
  return std::exchange(record->state.charExtra, extra);
}

int GetTextCharacterExtra(HDC dc) {
  std::shared_ptr<DeviceContext> record = GetDeviceContext(dc);
  if (!record) return static_cast<int>(0x80000000u);
  std::lock_guard<std::mutex> lock(record->mutex);
  return record->state.charExtra;
}

// Resolves alignment into a start column and a baseline, moves the current position if asked, then
// fills the rectangle and draws the run.
BOOL ExtTextOut(HDC dc, int x, int y, UINT options, const RECT* rect, LPCSTR text, UINT count, const INT* dx) {
  if ((count > 0 && !text) || count > 0x7FFFFFF) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return FALSE;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  std::shared_ptr<const RealizedFont> font = CurrentFont(d);
  if (!font) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  const TEXTMETRIC& tm = font->metrics;
  UINT align = d.state.textAlign;
  // With TA_UPDATECP the x and y arguments are ignored and the text starts at the current
  // position.
  if (align & TA_UPDATECP) {
    x = d.state.position.x;
    y = d.state.position.y;
  }
  std::vector<int> advances(count);
  for (UINT i = 0; i < count; ++i) {
    if (dx) {
      // Distances given by the caller replace the font's advances entirely; the DC's extra spacing
      // is not added to them.
      LONG v = d.state.WidthToDevice(dx[i]);
      advances[i] = dx[i] < 0 ? -v : v;
    } else {
      advances[i] = font->face->advances[static_cast<unsigned char>(text[i])] + d.state.charExtra;
    }
  }
  Run run{text, static_cast<int>(count), advances.data(), nullptr, false};
  int width = RunWidth(run);
  POINT p = d.state.ToDevice(x, y);
  int px = p.x + c.origin.x, py = p.y + c.origin.y;
  int start = px;
  // TA_CENTER (6) contains the TA_RIGHT bit (2), so it must be compared whole and tested first.
  // The same holds below for TA_BASELINE (24) and TA_BOTTOM (8).
  if ((align & TA_CENTER) == TA_CENTER)
    start -= width / 2;
  else if (align & TA_RIGHT)
    start -= width;
  int baseline;
  if ((align & TA_BASELINE) == TA_BASELINE)
    baseline = py;
  else if (align & TA_BOTTOM)
    baseline = py - tm.tmDescent;
  else
    baseline = py + tm.tmAscent;
  // Left-aligned text moves the position to its right end, right-aligned text to its left end, and
  // centred text leaves the column unchanged. This comes before the drawable test so that the
  // position also advances in a DC that draws into nothing.
  if (align & TA_UPDATECP) {
    int end = px;
    if ((align & TA_CENTER) != TA_CENTER) end = (align & TA_RIGHT) ? px - width : px + width;
    d.state.position = d.state.ToLogical(end - c.origin.x, py - c.origin.y);
  }
  if (!c.drawable()) return TRUE;
  RECT box{0, 0, 0, 0};
  if (rect) box = Offset(d.state.RectToDevice(*rect), c.origin);
  const PaletteObject* palette = d.state.palette.as<PaletteObject>();
  // This fill depends only on ETO_OPAQUE, not on the background mode, and uses the DC's own clip.
  // It must precede the glyphs, which it would otherwise cover.
  if ((options & ETO_OPAQUE) && rect)
    scope.Damage(FillRect(c, box, SolidPaint(c, ResolveColor(d.state.bkColor, palette)), 0xF0));
  Region clip = (options & ETO_CLIPPED) && rect ? c.clip->Clipped(box) : *c.clip;
  DrawRun(scope, *font, run, start, baseline, clip, d.state.bkMode == OPAQUE);
  return TRUE;
}

BOOL TextOut(HDC dc, int x, int y, LPCSTR text, int count) {
  if (count < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return ExtTextOut(dc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

namespace {

// One laid-out line: text without its mnemonic marks, one advance for each character, and indexes
// into that stripped text for the underlines.
struct TextLine {
  std::string text;
  std::vector<int> advances;
  std::vector<int> underlined;
  int width = 0;
};

// Lays out one line: mnemonic prefixes taken out, tabs expanded.
TextLine MakeLine(const std::string& raw, UINT format, const RealizedFont& font, int extra, int tabWidth) {
  TextLine line;
  bool prefixes = !(format & DT_NOPREFIX);
  for (size_t i = 0; i < raw.size(); ++i) {
    char ch = raw[i];
    if (prefixes && ch == '&') {
      // "&&" yields one literal ampersand, so "A && B" becomes "A & B". A single one marks the
      // character after it: "&File" becomes "File" with index 0 underlined. One at the very end is
      // dropped.
      if (i + 1 < raw.size() && raw[i + 1] == '&') {
        ++i;
      } else if (i + 1 < raw.size()) {
        if (!(format & DT_HIDEPREFIX)) line.underlined.push_back(static_cast<int>(line.text.size()));
        continue;
      } else {
        continue;
      }
    }
    line.text += raw[i];
  }
  long long x = 0;
  for (char ch : line.text) {
    int a;
    // A tab reaches the next multiple of tabWidth from the line's start: with stops every 48
    // pixels, a tab at 50 is 46 wide, and one exactly at 48 is a full 48. The test for tabWidth >
    // 0 also prevents a division by zero.
    if (ch == '\t' && (format & DT_EXPANDTABS) && tabWidth > 0)
      a = static_cast<int>(tabWidth - x % tabWidth);
    else
      a = font.face->advances[static_cast<unsigned char>(ch)] + extra;
    line.advances.push_back(a);
    x += a;
  }
  line.width = static_cast<int>(std::min<long long>(x, 0x3FFFFFFF));
  return line;
}

int Width(const std::string& s, const RealizedFont& font, int extra) {
  long long w = 0;
  for (char ch : s) w += font.face->advances[static_cast<unsigned char>(ch)] + extra;
  return static_cast<int>(std::min<long long>(w, 0x3FFFFFFF));
}

// Shortens a line that is too wide with "...".
std::string Ellipsis(const std::string& s, UINT format, const RealizedFont& font, int extra, int limit) {
  // A line that fits is returned unchanged. Otherwise candidates are tried from longest to
  // shortest, and the first that fits wins.
  if (Width(s, font, extra) <= limit) return s;
  const std::string dots = "...";
  if (format & DT_PATH_ELLIPSIS) {
    size_t slash = s.find_last_of("\\/");
    if (slash != std::string::npos) {
      std::string tail = s.substr(slash);
      // Keeps everything from the last slash and shortens the part before it: "C:\dir\file.txt" is
      // tried as "C:\di...\file.txt", then "C:\d...\file.txt", and so on. If even "...\file.txt"
      // is too wide, it is returned anyway.
      for (size_t keep = slash; keep-- > 0;) {
        std::string t = s.substr(0, keep) + dots + tail;
        if (Width(t, font, extra) <= limit) return t;
      }
      return dots + tail;
    }
  }
  std::string head = s;
  while (!head.empty()) {
    head.pop_back();
    // Cuts back to the previous space, so "open the file" is tried as "open the..." and then
    // "open...". Once no space is left, the first word shrinks letter by letter.
    if (format & DT_WORD_ELLIPSIS) {
      size_t space = head.find_last_of(' ');
      if (space != std::string::npos) head.resize(space);
    }
    if (Width(head + dots, font, extra) <= limit) return head + dots;
  }
  return dots;
}

}  // namespace

// Splits the text into lines, measures them, and then either reports the size or draws each line
// through DrawRun. The result is a height in device pixels, or 0 on failure.
int DrawText(HDC dc, LPCSTR text, int count, LPRECT rect, UINT format) {
  if (!rect || (!text && count != 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string all = count < 0 ? std::string(text) : std::string(text, static_cast<size_t>(count));
  int tabChars = 8;
  // With DT_TABSTOP, bits 8 to 15 hold the tab width in characters, so 0x0480 means 4. They are
  // cleared because DT_NOCLIP, DT_EXTERNALLEADING, DT_CALCRECT and DT_NOPREFIX use the same bits
  // and would otherwise appear to be set.
  if (format & DT_TABSTOP) {
    tabChars = (format >> 8) & 0xFF;
    format &= ~0xFF00u;
  }
  DrawScope scope(dc);
  if (!scope.ok()) return 0;
  DeviceContext& d = scope.dc();
  Canvas& c = scope.canvas();
  std::shared_ptr<const RealizedFont> font = CurrentFont(d);
  if (!font) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return 0;
  }
  const TEXTMETRIC& tm = font->metrics;
  int extra = d.state.charExtra;
  int lineHeight = tm.tmHeight + ((format & DT_EXTERNALLEADING) ? tm.tmExternalLeading : 0);
  int tabWidth = tabChars * tm.tmAveCharWidth;
  RECT box = d.state.RectToDevice(*rect);
  int limit = box.right - box.left;

  // Lines: the paragraphs, broken at words when asked.
  std::vector<std::string> raws;
  if (format & DT_SINGLELINE) {
    raws.push_back(all);
  } else {
    std::string cur;
    for (size_t i = 0; i < all.size(); ++i) {
      char ch = all[i];
      if (ch == '\r' || ch == '\n') {
        raws.push_back(cur);
        cur.clear();
        // "\r\n" counts as one break; a lone "\r" or "\n" is a break too.
        if (ch == '\r' && i + 1 < all.size() && all[i + 1] == '\n') ++i;
      } else {
        cur += ch;
      }
    }
    raws.push_back(cur);
    if (format & DT_WORDBREAK) {
      std::vector<std::string> broken;
      for (const std::string& para : raws) {
        std::string line;
        size_t i = 0;
        bool any = false;
        while (i < para.size()) {
          size_t end = para.find(' ', i);
          std::string word = para.substr(i, end == std::string::npos ? std::string::npos : end - i);
          std::string candidate = line.empty() ? word : line + " " + word;
          // The candidate is measured with MakeLine so that mnemonic marks and tabs count as they
          // will when drawn. With 7-pixel characters and a limit of 60, "one two three" (91)
          // breaks into "one two" (49) and "three". A word wider than the limit stays whole on its
          // own line.
          if (!line.empty() && MakeLine(candidate, format, *font, extra, tabWidth).width > limit) {
            broken.push_back(line);
            line = word;
          } else {
            line = candidate;
          }
          any = true;
          if (end == std::string::npos) break;
          i = end + 1;
        }
        // An empty paragraph yields one empty line, so blank lines keep their height.
        if (any || para.empty()) broken.push_back(line);
      }
      raws = std::move(broken);
    }
  }
  std::vector<TextLine> lines;
  for (std::string& raw : raws) {
    if (format & (DT_END_ELLIPSIS | DT_PATH_ELLIPSIS | DT_WORD_ELLIPSIS)) {
      TextLine probe = MakeLine(raw, format, *font, extra, tabWidth);
      if (probe.width > limit) raw = Ellipsis(raw, format | DT_NOPREFIX, *font, extra, limit);
    }
    lines.push_back(MakeLine(raw, format, *font, extra, tabWidth));
  }
  int height = static_cast<int>(lines.size()) * lineHeight;
  int widest = 0;
  for (const TextLine& l : lines) widest = std::max(widest, l.width);
  int top = box.top;
  if (format & DT_SINGLELINE) {
    height = lineHeight;
    if (format & DT_VCENTER)
      top = box.top + (box.bottom - box.top - lineHeight) / 2;
    else if (format & DT_BOTTOM)
      top = box.bottom - lineHeight;
  }
  // For a centred or bottom-aligned single line, the result runs from the top of the box to the
  // bottom of the text. A 16-pixel line centred in a 100-pixel box starts at 42 and returns 58.
  int result = (format & DT_SINGLELINE) && (format & (DT_VCENTER | DT_BOTTOM)) ? top - box.top + lineHeight : height;
  // Only the right and bottom edges are rewritten, converted back to logical units, and nothing is
  // drawn.
  if (format & DT_CALCRECT) {
    POINT corner = d.state.ToLogical(box.left + widest, box.top + height);
    rect->right = corner.x;
    rect->bottom = corner.y;
    return result;
  }
  if (!c.drawable()) return result;
  RECT pixelBox = Offset(box, c.origin);
  Region clip = (format & DT_NOCLIP) ? *c.clip : c.clip->Clipped(pixelBox);
  bool opaque = d.state.bkMode == OPAQUE;
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextLine& l = lines[i];
    int x = box.left;
    if (format & DT_CENTER)
      x = box.left + (limit - l.width) / 2;
    else if (format & DT_RIGHT)
      x = box.right - l.width;
    int y = top + static_cast<int>(i) * lineHeight;
    Run run{l.text.data(), static_cast<int>(l.text.size()), l.advances.data(), &l.underlined,
            (format & DT_EXPANDTABS) != 0};
    if (format & DT_PREFIXONLY) {
      // Only the mnemonic underlines.
      std::string blank(l.text.size(), ' ');
      run.text = blank.data();
      DrawRun(scope, *font, run, x + c.origin.x, y + c.origin.y + tm.tmAscent, clip, false);
      continue;
    }
    DrawRun(scope, *font, run, x + c.origin.x, y + c.origin.y + tm.tmAscent, clip, opaque);
  }
  return result;
}
