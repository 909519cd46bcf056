/*
 * Holds the one shared colour scheme and the base colour for tints, and draws ramps and row
 * backgrounds from such colours. InitColourScheme fills the records through ApplyColourScheme,
 * which also moves the content of open bordered views by the difference between the old and new
 * insets. The inset functions read the style that is current at the time of the call. Ramps take
 * their line colours from RampColour, and a track row is two ramps meeting a plain middle.
 * Components have 16 bits, and painting uses their high byte.
 */
#include "kestrom/editors/ColourScheme.h"

#include <algorithm>
#include <cstdlib>

#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/shell/EditorWindows.h"

namespace {

ColourScheme gScheme;
RGBColor gBase{0, 0, 0};
// The extra top and left insets per frame style (styles 0..3).
const int kTopInsets[4] = {0, 1, 2, 2};
// Top and left differ at style 2, so going from style 3 to 2 moves content one pixel left and not
// vertically.
const int kLeftInsets[4] = {0, 1, 1, 2};
constexpr int kStyleCount = 4;

// Lifts 0xFF00 to full intensity; other values such as 0xC800 stay as given.
uint16_t Stored(uint16_t v) { return v == 0xFF00 ? 0xFFFF : v; }

COLORREF ToRef(const RGBColor& c) { return RGB(c.red >> 8, c.green >> 8, c.blue >> 8); }

}  // namespace

void SetRGB(RGBColor* r, uint16_t red, uint16_t green, uint16_t blue) {
  r->red = Stored(red);
  r->green = Stored(green);
  r->blue = Stored(blue);
}

RGBColor& TintBaseColour() { return gBase; }

// Reads the base colour, not the record passed in, whose old content is overwritten. At -25 a
// component of 0x8000 becomes 0x6000; at 50 a component of 0 becomes 0x8000. Percentages past 100
// either way are clamped, which keeps the result within 16 bits.
void TintColour(RGBColor* r, int percent) {
  percent = std::clamp(percent, -100, 100);
  auto tint = [&](uint16_t c) -> uint16_t {
    if (percent < 0) return static_cast<uint16_t>(int64_t{c} * (100 + percent) / 100);
    return static_cast<uint16_t>(0xFFFF - (int64_t{0xFFFF} - c) * (100 - percent) / 100);
  };
  r->red = tint(gBase.red);
  r->green = tint(gBase.green);
  r->blue = tint(gBase.blue);
  RGBForeColor(r);
}

ColourScheme& StandardColours() { return gScheme; }

int StyleTopInset(int style) { return style >= 0 && style < kStyleCount ? kTopInsets[style] : 0; }
int StyleLeftInset(int style) { return style >= 0 && style < kStyleCount ? kLeftInsets[style] : 0; }

int WindowInsetFor(uint16_t kind, int inset) {
  // An inset of 0 stays 0 even for a bordered kind.
  return inset != 0 && (kind & 0x1000) ? inset + StyleLeftInset(gScheme.style) : inset;
}

int WindowTopInsetFor(uint16_t kind, int leftInset) {
  if (!(kind & 0x1000)) return 0;
  if (kind == 0x1010 && leftInset <= 11) return 0;
  return StyleTopInset(gScheme.style);
}

void InitColourScheme() {
  // Set before the scheme is applied, so both inset differences are 0 and no view is moved at the
  // start.
  gScheme.style = 3;
  SetRGB(&gBase, 0, 0, 0);
  SetRGB(&gScheme.highlight, 0xFFFF, 0xFFFF, 0xFFFF);
  ApplyColourScheme(3);
}

void ApplyColourScheme(int style) {
  // Both differences need the old style, which is why the new one is stored at the very end.
  // Applying the same style again moves nothing.
  const int dTop = StyleTopInset(style) - StyleTopInset(gScheme.style);
  const int dLeft = StyleLeftInset(style) - StyleLeftInset(gScheme.style);
  if (dTop || dLeft) {
    // Views with a bordered frame keep their content where it was.
    for (WindowRec* w = FirstProgramWindow(); w; w = NextProgramWindow(w))
      if (WindowClassRec* v = WindowView(w); v && (v->classWord & 0x1000)) {
        v->object.x = static_cast<int16_t>(v->object.x + dLeft);
        v->object.y = static_cast<int16_t>(v->object.y + dTop);
      }
  }
  ColourScheme& s = gScheme;
  SetRGB(&s.lightBack, 0xC800, 0xC800, 0xC800);
  SetRGB(&s.selection, 0x0A00, 0x2000, 0x7500);
  SetRGB(&s.darkGrey, 0x4200, 0x4200, 0x4200);
  SetRGB(&s.listHighlight, 0xC800, 0xC800, 0xE600);
  SetRGB(&s.middleGrey, 0x6500, 0x6500, 0x6500);
  SetRGB(&s.meterGreen, 0x0000, 0xFFFF, 0x0000);
  SetRGB(&s.meterPeak, 0xFFFF, 0x6400, 0x0000);
  SetRGB(&s.fieldBack, 0xD800, 0xD800, 0xD800);
  SetRGB(&s.marked, 0xFF00, 0xDE00, 0x3200);
  SetRGB(&s.black, 0, 0, 0);
  SetRGB(&s.white, 0xFFFF, 0xFFFF, 0xFFFF);
  s.style = style;
}

RGBColor RampColour(const ColourRamp& r, int i) {
  const int n = std::abs(r.count);
  // A single line has no second end to run to, and n - 1 would be a division by zero. With 3 lines
  // from 0x4200 to 0xC800 the middle one is 0x8500, and the last is exactly the end colour.
  if (n <= 1) return r.from;
  auto mix = [&](uint16_t a, uint16_t b) {
    return static_cast<uint16_t>(a + (int64_t{b} - a) * i / (n - 1));
  };
  return RGBColor{mix(r.from.red, r.to.red), mix(r.from.green, r.to.green), mix(r.from.blue, r.to.blue)};
}

void DrawColorRamp(const ColourRamp& r) {
  const int n = std::abs(r.count);
  const int direction = r.count < 0 ? -1 : 1;
  for (int i = 0; i < n; ++i) {
    const RGBColor c = RampColour(r, i);
    const int length = r.length - i * r.shrink;
    if (length <= 0) break;
    const int offset = direction * i * r.step;
    // Held to the line's length, so the plain part after the lead cannot get a negative length.
    const int lead = std::min(r.lead, length);
    // The leading pixels run from black to the line's colour.
    for (int k = 0; k < lead; ++k) {
      const RGBColor l{static_cast<uint16_t>(int64_t{c.red} * k / std::max(1, lead)),
                       static_cast<uint16_t>(int64_t{c.green} * k / std::max(1, lead)),
                       static_cast<uint16_t>(int64_t{c.blue} * k / std::max(1, lead))};
      if (r.vertical)
        PaintRectInColor(r.x + offset, r.y + k, 1, 1, ToRef(l));
      else
        PaintRectInColor(r.x + k, r.y + offset, 1, 1, ToRef(l));
    }
    if (r.vertical)
      PaintRectInColor(r.x + offset, r.y + lead, 1, length - lead, ToRef(c));
    else
      PaintRectInColor(r.x + lead, r.y + offset, length - lead, 1, ToRef(c));
  }
}

int RowGradientLines(int height) {
  if (height <= 16) return 1;
  if (height <= 18) return 2;
  if (height <= 20) return 3;
  if (height < 36) return 4;
  if (height <= 50) return 7;
  return 10;
}

void DrawTrackRowBackground(int x, int y, int width, int height, const RGBColor& row, const RGBColor& edge) {
  if (width <= 0 || height <= 0) return;
  // Half the height is the limit, so the two gradients cannot take more than the row: a height of
  // 1 gives 0 and just the fill.
  const int d = std::min(RowGradientLines(height), height / 2);
  ColourRamp top;
  top.x = x;
  top.y = y;
  top.length = width;
  // One line more than the gradient, so that the last already has the row colour. At height 20, d
  // is 3: the top ramp covers y to y + 3, the bottom one y + 19 up to y + 16, and the fill y + 3
  // to y + 16.
  top.count = d + 1;
  top.from = edge;
  top.to = row;
  if (d > 0) DrawColorRamp(top);
  ColourRamp bottom = top;
  bottom.y = y + height - 1;
  bottom.count = -(d + 1);
  if (d > 0) DrawColorRamp(bottom);
  PaintRectInColor(x, y + d, width, height - 2 * d, ToRef(row));
}
