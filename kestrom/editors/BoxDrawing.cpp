/*
 * Draws value fields at a chosen size and dresses them with backgrounds, frames, shadows, ramps
 * and rules. The object size travels through the drawing port: the framed, boxed and shadowed
 * routines take their width from it, and DrawObjectSized swaps it for the length of one field's
 * drawing. In a full pass the background goes down first, then the value, then the frame or shadow
 * over its edges. In an update pass the field routines skip that dressing and draw the value
 * alone. The frame style is shared state that DrawFramedObject reads.
 */
#include "kestrom/editors/BoxDrawing.h"

#include <algorithm>

#include "kestrom/editors/ColourScheme.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/Frames.h"
#include "kestrom/shell/ParamFields.h"
#include "kestrom/shell/PortState.h"

namespace {

int gFrameStyle = 1;
constexpr COLORREF kShade = RGB(0x70, 0x70, 0x70);
constexpr COLORREF kLight = RGB(0xF4, 0xF4, 0xF4);
constexpr COLORREF kBack = RGB(0xC8, 0xC8, 0xC8);

// At least 1, so an unset or negative size in the port still gives a rectangle that can be
// painted.
int Width() { return std::max<int>(1, ThePort().objectWidth); }
int Height() { return std::max<int>(1, ThePort().objectHeight); }

void Field(ParamDesc* field, int x, int y, void* data) {
  if (field) DrawValueField(field, x, y, data);
}

// Ramps of the shadow along the right and bottom edges.
void Shadow(int x, int y, int w, int h) {
  // The shadow lies outside the box, moved one pixel along it. The second ramp keeps the count and
  // colours of the first and only changes its place, length and direction.
  ColourRamp r;
  r.x = x + 1;
  r.y = y + h;
  r.length = w;
  r.count = 3;
  r.from = RGBColor{0x4200, 0x4200, 0x4200};
  r.to = RGBColor{0xC800, 0xC800, 0xC800};
  DrawColorRamp(r);
  r.x = x + w;
  r.y = y + 1;
  r.length = h;
  r.vertical = true;
  DrawColorRamp(r);
}

}  // namespace

int& BoxFrameStyle() { return gFrameStyle; }
bool FullPass() { return (ThePort().drawMode & 1) != 0; }

void DrawObjectSized(int x, int y, int w, int h, ParamDesc* field, void* data) {
  PortState& p = ThePort();
  const int16_t savedW = p.objectWidth, savedH = p.objectHeight;
  // A negative width counts character cells: -10 with cells 7 pixels wide gives 70. The port's own
  // size must come back after the draw, because later fields read it.
  p.objectWidth = static_cast<int16_t>(w < 0 ? -w * std::max(1, Port().cellWidth) : w);
  p.objectHeight = static_cast<int16_t>(h);
  Field(field, x, y, data);
  p.objectWidth = savedW;
  p.objectHeight = savedH;
}

void DrawFramedObject(ParamDesc* field, int x, int y, void* data, int h) {
  if (FullPass() && field) {
    const int w = Width();
    PaintRectInColor(x, y, w, h, kBack);
    DrawObjectSized(x, y, w, h, field, data);
    if (gFrameStyle == 2) FrameRaised(x, y, w, h);
    else if (gFrameStyle) FrameSunken(x, y, w, h);
    return;
  }
  Field(field, x, y, data);
}

void DrawObjectRaised(ParamDesc* field, int x, int y, void* data) {
  const int saved = gFrameStyle;
  gFrameStyle = 2;
  DrawFramedObject(field, x, y, data, Height());
  (void)saved;
  gFrameStyle = 1;
}

void DrawBoxedObject(ParamDesc* field, int x, int y, void* data) {
  if (FullPass()) FillBox(x, y, Width(), Height(), 0x100F);
  Field(field, x, y, data);
}

void DrawObjectShadowed(ParamDesc* field, int x, int y, void* data) {
  if (FullPass() && field) {
    PaintRectInColor(x, y, Width(), Height(), kBack);
    Field(field, x, y, data);
    Shadow(x, y, Width(), Height());
    return;
  }
  Field(field, x, y, data);
}

void DrawBoxFrame(int x, int y, int w, int h) {
  if (!FullPass()) return;
  // Starts one pixel further left and is one wider, so the right edge stays at x + w.
  FrameRaised(x - 1, y, w + 1, h);
}

int ListLineY(int listY, int headerHeight, int viewHeight) {
  // Changes the port as well as returning a value, so fields drawn afterwards use the new height.
  // A header of 30 in a view of 20 gives 0, not -10.
  ThePort().objectHeight = static_cast<int16_t>(std::max(0, viewHeight - headerHeight));
  return listY + headerHeight;
}

void DrawColorRampRecord(int x, int y, int w) {
  ColourRamp r;
  r.x = x;
  r.y = y;
  r.length = w;
  r.count = 3;
  r.from = RGBColor{0x7000, 0x7000, 0x7000};
  r.to = RGBColor{0xF400, 0xF400, 0xF400};
  DrawColorRamp(r);
}

void DrawColorRampV(int x, int y, int h) {
  // A line from y - 2 down to the clip's bottom, the ramp beside it.
  const int bottom = std::min<int>(ThePort().clipBottom, y + 4000);
  // The ramp below starts in this same column, and its first line has the same grey, so the two
  // join without a seam.
  PaintRectInColor(x - 1, y - 2, 1, std::max(0, bottom - (y - 2)), kShade);
  ColourRamp r;
  r.x = x - 1;
  r.y = y - 1;
  r.length = h;
  r.count = 3;
  r.vertical = true;
  r.from = RGBColor{0x7000, 0x7000, 0x7000};
  r.to = RGBColor{0xF400, 0xF400, 0xF400};
  DrawColorRamp(r);
}

void DrawRampSeparator(int x, int y, int w) {
  PaintRectInColor(x - 3, y, 1, std::max(0, w - 1), kShade);
  DrawColorRampRecord(x, y, w - 2);
}

void DrawBulletRule(int x, int y, int w, bool back) {
  PaintRectInColor(x, y, w, w, kShade);
  // The rule stops at the clip's edge or after 9999 pixels, whichever is nearer; a start beyond
  // the edge gives width 0.
  const int right = std::min<int>(ThePort().clipRight, x + 9999);
  if (back) PaintRectInColor(x, y + 2, std::max(0, right - x), 1, kBack);
  else FillBox(x, y + 2, std::max(0, right - x), 1, 8);
}

void DrawVRule(int x, int y, int h, bool back) {
  PaintRectInColor(x, y, 2, h, kShade);
  const int bottom = std::min<int>(ThePort().clipBottom, y + 9999);
  if (back) PaintRectInColor(x + 2, y, 1, std::max(0, bottom - y), kBack);
  else FillBox(x + 2, y, 1, std::max(0, bottom - y), 8);
}

void DrawTwoToneLine(int x, int y, int h) {
  PaintRectInColor(x, y, 1, h, kShade);
  PaintRectInColor(x + 1, y, 1, h, kLight);
}
