// Painting a control tree: invalidation, each kind from its bitmaps, the
// window backgrounds, cached backgrounds under faders and knobs, frames,
// selection marks, texts and value boxes.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Paint.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/Sctrl.h"
#include "trelvo/skin/SkinLayout.h"

namespace {

// Filled by InitSkinPens from kPens and emptied by FreeSkinPens. Entries 2, 4 and 6 have no row in
// kPens and stay null, so code that takes a pen by index must cope with a null handle.
HPEN gPens[16] = {};

struct PenSpec {
  int index, width;
  COLORREF colour;
};
constexpr PenSpec kPens[] = {
    {0, 1, RGB(0, 0, 0)},       {1, 1, RGB(20, 20, 20)},     {3, 1, RGB(220, 220, 220)},
    {5, 1, RGB(255, 0, 0)},     {7, 1, RGB(120, 120, 200)},  {8, 1, RGB(200, 120, 120)},
    {9, 1, RGB(200, 80, 80)},   {10, 1, RGB(80, 80, 80)},    {11, 2, RGB(220, 220, 220)},
    {12, 2, RGB(80, 80, 80)},   {13, 2, RGB(150, 150, 150)}, {14, 2, RGB(255, 150, 150)},
    {15, 2, RGB(255, 255, 150)},
};

// The drawing helpers take their DC from the window's paintDC through this function, so whatever
// paintDC holds at the moment is where they draw. A control without a window, or a window without
// a DC, gives null, and the helpers then return without drawing.
HDC DcOf(SctrlControl* c) { return c && c->window ? c->window->paintDC : nullptr; }

// Each edge is scaled on its own instead of scaling a width, so two controls that share an edge
// still meet on the same pixel. At zoom 0.75 a control from 5 to 10 covers pixels 3 to 7, four
// wide, while its width of 5 scaled alone would give 3.
RECT Zoomed(int l, int t, int r, int b) { return RECT{SctrlZoomX(l), SctrlZoomY(t), SctrlZoomX(r), SctrlZoomY(b)}; }
RECT ZoomedRect(const SctrlControl* c) { return Zoomed(c->x, c->y, c->right, c->bottom); }
// In unzoomed window units. The box is placed relative to the control's corner and may lie outside
// the control's own rectangle, which is why Visible and SctrlInvalidate treat it as a second
// rectangle.
RECT BoxRect(const SctrlControl* c) {
  return RECT{c->x + c->boxX, c->y + c->boxY, c->x + c->boxX + c->boxWidth, c->y + c->boxY + c->boxHeight};
}
bool HasBox(const SctrlControl* c) { return SctrlAsFader(const_cast<SctrlControl*>(c)) && (c->valueFlags & 1); }

// The null brush keeps Rectangle from filling the inside, so a frame can go over a finished
// picture. A height of one pixel or less is drawn as a line, because Rectangle leaves out its
// right and bottom edges and would have no room for an outline.
void FrameRect(HDC dc, const RECT& r, HPEN pen) {
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
  if (r.bottom - r.top <= 1) {
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.top);
  } else {
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
  }
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
}

// LineTo leaves out the end point, so a closed outline needs each line to start where the one
// before it ended. The old pen goes back into the DC because a pen that is still selected cannot
// be deleted by FreeSkinPens.
void Line(HDC dc, HPEN pen, int x0, int y0, int x1, int y1) {
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x0, y0, nullptr);
  LineTo(dc, x1, y1);
  SelectObject(dc, old);
}

// The parent with a slot-0 bitmap (the grandparent's when the parent has
// none) and the control's offset in it.
SctrlControl* BackgroundOwner(SctrlControl* c, int slot, int* dx, int* dy) {
  *dx = c->relX;
  *dy = c->relY;
  // The offsets are written before any test, so after a null result they hold only the control's
  // own position and must not be used.
  SctrlControl* p = c->parent;
  if (!p) return nullptr;
  if (p->bitmaps[slot]) {
    *dx += p->srcRects[slot].left;
    *dy += p->srcRects[slot].top;
    return p;
  }
  // The control's place in the grandparent is the sum of two relative positions: a control at 10
  // in a parent that itself sits at 40 reads from column 50.
  if (p->parent && p->parent->bitmaps[slot]) {
    *dx += p->relX;
    *dy += p->relY;
    return p->parent;
  }
  return nullptr;
}

// A fader's picture is in slot 0, that of the other kinds in slot 1. zoomedFaderScale is a
// percentage: with 60, a zoom of 0.5 takes zoomBackground and a zoom of 0.6 or more takes the
// normal picture.
SkinBitmap* OwnBackground(SctrlControl* c) {
  if (c->kind == SCTRL_FADER) {
    SctrlControl* w = c->window;
    if (c->zoomBackground && w && w->zoomedFaderScale / 100.0 > g_SkinZoomY) return c->zoomBackground;
    return c->bitmaps[0];
  }
  return c->bitmaps[1];
}

// Must choose the same slot as OwnBackground, since DrawFaderBackground pairs the bitmap from
// there with the source rectangle of this slot.
int OwnBackgroundSlot(SctrlControl* c) { return c->kind == SCTRL_FADER ? 0 : 1; }

// The font stays selected in the DC afterwards. An index outside 0 to 9, or an entry without a
// font, leaves whatever font was selected before.
void SelectFont(HDC dc, int index) {
  if (index >= 0 && index < 10 && g_SkinFonts[index].font) SelectObject(dc, g_SkinFonts[index].font);
}

// The small style wins when both size styles are set. The values 1, 2 and 0 are the font indices
// for a control that has no window.
int TextFontIndex(const SctrlControl* c) {
  const SctrlControl* w = c->window;
  if (c->style & SCS_SMALL) return w ? w->fontSmall : 1;
  if (c->style & SCS_LARGE) return w ? w->fontLarge : 2;
  return w ? w->fontNormal : 0;
}

// Right alignment is tested before centring, so it wins when both styles are set. Text with
// neither style ignores the right and bottom edges and starts at the control's corner plus textDX
// and textDY, which are zoomed along with it.
void DrawText1(HDC dc, const SctrlControl* c, const char* text, COLORREF colour) {
  SctrlControl* w = c->window;
  SelectFont(dc, TextFontIndex(c));
  SetBkMode(dc, TRANSPARENT);
  const RECT r = ZoomedRect(c);
  auto once = [&](int ox, int oy, COLORREF col) {
    SetTextColor(dc, col);
    if (c->style & SCS_RIGHT) {
      RECT rr{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
      DrawText(dc, text, -1, &rr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    } else if (c->style & SCS_CENTRED) {
      RECT rr{r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
      DrawText(dc, text, -1, &rr, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    } else {
      TextOut(dc, SctrlZoomX(c->x + c->textDX) + ox, SctrlZoomY(c->y + c->textDY) + oy, text,
              static_cast<int>(std::strlen(text)));
    }
  };
  // Segment characters are used only outside zoom mode 3; in that mode the same text falls through
  // to the ordinary font drawing below.
  const bool zoomed = w && w->zoomMode == 3;
  if (!zoomed && (c->style & SCS_SEGMENTS)) {
    const int n = static_cast<int>(std::strlen(text));
    if (n == 0) return;
    // The empty text has already returned, so n cannot be zero here. The division drops the
    // remainder: four characters in 50 pixels get cells of 12 and leave 2 pixels free at the
    // right. Each character then loses one pixel on both sides, so the second runs from 13 to 23.
    const int cell = (r.right - r.left) / n;
    HGDIOBJ old = SelectObject(dc, gPens[15]);
    SetTextColor(dc, colour);
    for (int i = 0; i < n; ++i) {
      RECT cr{r.left + i * cell + 1, r.top, r.left + (i + 1) * cell - 1, r.bottom};
      DrawSegmentChar(dc, &cr, text[i]);
    }
    SelectObject(dc, old);
    return;
  }
  // The white copy lies one pixel down and to the right and has to come first, or it would cover
  // the text itself. In zoom mode 3 it is left out at a zoom of 0.8 or less.
  if ((c->style & SCS_SHADOW) && (!zoomed || g_SkinZoomY > 0.8)) once(1, 1, RGB(255, 255, 255));
  once(0, 0, colour);
}

// Frames are drawn one over another, so a later one covers an earlier one. The window itself gets
// none.
void PaintFrames(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  if (!w || !w->paintOverlays || c == w) return;
  // With bit 5 set, every control that reaches this point is framed, the focused one with pen 5
  // and the others with pen 0. The return keeps the link, group and style frames below from being
  // drawn on top.
  if (w->editFlags & (1u << 5)) {
    SctrlDrawFrame(c, w->focused == c ? 5 : 0, 0);
    return;
  }
  if (w->editFlags & (1u << 8)) {
    // Bit 1 of linkFlags switches the focus frame from pen 10 to 9 and the selection frame from
    // pen 7 to 8. A fader with bit 4 of valueFlags set keeps the normal pair. Focus is tested
    // first, so a control that is both focused and selected shows only the focus frame.
    const bool inverted = (c->linkFlags & 2) && !(c->kind == SCTRL_FADER && (c->valueFlags & 16));
    if (w->focused == c) SctrlDrawFrame(c, inverted ? 9 : 10, 0);
    else if (c->style & SCS_SELECTED) SctrlDrawFrame(c, inverted ? 8 : 7, 0);
  }
  // A zero assignGroup means no group is being marked; without that test every control whose
  // linkGroup is 0 would be framed.
  if (w->assignGroup && c->linkGroup == w->assignGroup) SctrlDrawFrame(c, 5, 0);
  if (c->style & SCS_RAISED) SctrlDraw3DFrame(c, 0);
  else if (c->style & SCS_FRAME) SctrlDrawFrame(c, 0, 0);
  (void)dc;
}

void PaintText(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  if (!w || !w->paintOverlays || !c->text[0] || (c->state & SCT_NOTEXT)) return;
  // The inactive colour overrides a control's own colour. 0xFFFFFFFF in textColor means that none
  // is set, and the window's global text colour is used.
  COLORREF colour = (c->style & SCS_INACTIVE) ? w->inactiveTextColor
                    : c->textColor != 0xFFFFFFFF ? c->textColor
                                                 : w->globalTextColor;
  DrawText1(dc, c, c->text, colour);
}

// At a zoom of 0.6 or less the box is not drawn at all. The order matters: the value is formatted
// before valueText is read, and the background goes down before frame and text.
void PaintValueBox(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  if (!w || !w->paintOverlays || !HasBox(c) || g_SkinZoomY <= 0.6) return;
  SctrlFormatValue(c, 0);
  const RECT box = BoxRect(c);
  const RECT zb = Zoomed(box.left, box.top, box.right, box.bottom);
  // The gradient background has no picture under the box: "clr_value"
  // fills it; otherwise the box's own background, and the fill where none
  // can be had (an old value's text must not stay).
  if (!(c->valueFlags & 4) && (w->backgroundMode == 8 || !DrawFaderBackground(c, 1)))
    FillRectColor(dc, zb.left, zb.top, zb.right - zb.left, zb.bottom - zb.top, w->valueFill);
  if ((w->editFlags & (1u << 5)) && w->focused == c) SctrlDrawFrame(c, 5, 1);
  else if ((w->editFlags & (1u << 9)) && w->focused == c) SctrlDrawFrame(c, (c->linkFlags & 2) ? 9 : 10, 1);
  // The comparison is strict, so a tolerance of 0 never counts as being at the default, not even
  // for equal values. With a default of 0.75 and a tolerance of 0.005, a value of 0.752 counts as
  // default. The fader and knob painters use the same test for their pictures and pens.
  const bool atDefault = std::fabs(c->value - c->defaultValue) < c->defaultTolerance;
  COLORREF colour = (c->style & SCS_INACTIVE)                              ? w->inactiveTextColor
                    : atDefault && c->valueColorDefault != 0xFFFFFFFF ? c->valueColorDefault
                    : c->valueColor != 0xFFFFFFFF                      ? c->valueColor
                                                                       : w->globalTextColor;
  SelectFont(dc, TextFontIndex(c));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  RECT r = zb;
  // In zoom mode 3 the text starts at the box's top left corner and is not clipped to the box;
  // otherwise it is centred in it.
  if (w->zoomMode == 3) TextOut(dc, zb.left, zb.top, c->valueText, static_cast<int>(std::strlen(c->valueText)));
  else DrawText(dc, c->valueText, -1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

// A positive state N has its picture in slot N + 1, so state 2 uses slot 3 and state 6 the last
// slot, 7. A state without a picture falls back to slot 1, or to the parent's picture when
// backdrop is 1. In that case the result is -1, which must not be used as an index.
int ButtonSlot(SctrlControl* c, bool* parentBackdrop) {
  *parentBackdrop = false;
  if (c->buttonState <= 0) return 1;
  const int s = c->buttonState + 1;
  if (s < 8 && c->bitmaps[s]) return s;
  if (c->backdrop == 1) {
    *parentBackdrop = true;
    return -1;
  }
  return 1;
}

void PaintButton(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  bool backdrop;
  const int slot = ButtonSlot(c, &backdrop);
  if (backdrop) {
    DrawParentPart(c, 1, 0);
  } else {
    // A button without a picture in slot 1 lets its parent show through. When only controls are
    // being redrawn, the previous contents are still in the window, so the parent's part has to be
    // put back first; after a fresh window background it is already there.
    if (c->buttonState == 0 && (c->style & SCS_PARENTPART) && !w->backgroundPainted && !c->bitmaps[1])
      DrawParentPart(c, 0, 0);
    DrawSkinBitmap(c->bitmaps[slot], dc, c->x, c->y, &c->srcRects[slot], 0);
  }
  if ((c->buttonFlags & 1) && c->buttonState != 0 && w->paintOverlays) SctrlDraw3DFrame(c, 1);
}

// Works from back to front: background, main handle, second handle. In the scratch DC these steps
// are not seen on screen, and the single copy at the end replaces the old handle position without
// flicker.
void PaintFader(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  HDC scratch = w->cacheDC;
  const bool zoomedOut = c->zoomBackground && w->zoomedFaderScale / 100.0 > g_SkinZoomY;
  // The extra width applies only together with the fader's own normal picture; it widens both the
  // area fetched from the window and the area copied back.
  const int extra = (!c->bitmaps[0] || zoomedOut) ? 0 : c->extraWidth;
  // Composed in the scratch DC at (0, 0) and copied in one piece, or drawn
  // in place when there is none or the window background stands for it.
  int ox = 0, oy = 0;
  HDC target = scratch;
  if (!scratch || c->paintMode == 4) {
    target = dc;
    ox = c->x;
    oy = c->y;
    if (c->paintMode != 4 || !w->backgroundPainted) DrawFaderBackground(c, 0);
  } else {
    // What the window shows there first, for the area beside the slot.
    BitBlt(scratch, 0, 0, SctrlZoomX(c->x + c->width + extra) - SctrlZoomX(c->x), SctrlZoomY(c->bottom) - SctrlZoomY(c->y),
           dc, SctrlZoomX(c->x), SctrlZoomY(c->y), SRCCOPY);
    if (c->paintMode == 5 || c->paintMode == 0) {
      DrawSkinBitmap(OwnBackground(c), scratch, 0, 0, zoomedOut ? nullptr : &c->srcRects[0], 0);
    } else {
      // The cached background drawn into the scratch DC.
      HDC saved = w->paintDC;
      w->paintDC = scratch;
      const int sx = c->x, sy = c->y, sr = c->right, sb = c->bottom;
      DrawFaderBackground(c, 0);
      c->x = sx, c->y = sy, c->right = sr, c->bottom = sb;
      w->paintDC = saved;
    }
  }
  const bool atDefault = std::fabs(c->value - c->defaultValue) < c->defaultTolerance;
  // Slot 1 is the normal handle, 2 the handle at the default value, 5 the alternate one and 6 the
  // alternate one at the default. Missing pictures fall back to slot 1, except that an alternate
  // fader at its default without slot 6 tries slot 2 first and does not use 5.
  int slot = 1;
  if (!atDefault) slot = (c->state & SCT_ALTERNATE) && c->bitmaps[5] ? 5 : 1;
  else if ((c->state & SCT_ALTERNATE) && c->bitmaps[6]) slot = 6;
  else slot = c->bitmaps[2] ? 2 : 1;
  DrawSkinBitmap(c->bitmaps[slot], target, ox + c->handleX, oy + SctrlHandleOffset(c, c->value), &c->srcRects[slot], 0);
  // A negative secondValue means there is no second value. Its handle is drawn after the main one
  // and covers it where the two overlap.
  if (c->secondValue >= 0 && c->altHandle)
    DrawSkinBitmap(c->altHandle, target, ox + c->handleX, oy + SctrlHandleOffset(c, c->secondValue), nullptr, 0);
  // The target size is again the difference of two zoomed edges, as in the copy into the scratch
  // DC, so both copies round alike and no column is lost at the right.
  if (target == scratch) {
    const int zw = SctrlZoomX(c->x + c->width + extra) - SctrlZoomX(c->x);
    const int zh = SctrlZoomY(c->y + c->height) - SctrlZoomY(c->y);
    BitBlt(dc, SctrlZoomX(c->x), SctrlZoomY(c->y), zw, zh, scratch, 0, 0, SRCCOPY);
  }
}

// At the default value the background is taken from the parent's slot 1, then from the control's
// slot 4, then from the normal background. On top comes one of three things: a handle picture, a
// line, or a filled bar when fillColors[0] is set.
void PaintHFader(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  const bool atDefault = std::fabs(c->value - c->defaultValue) < c->defaultTolerance;
  if (!atDefault) DrawFaderBackground(c, 0);
  else if (c->parent && c->parent->bitmaps[1]) DrawParentPart(c, 1, 0);
  else if (c->bitmaps[4]) DrawSkinBitmap(c->bitmaps[4], dc, c->x, c->y, &c->srcRects[4], 0);
  else DrawFaderBackground(c, 0);
  const bool fill = c->fillColors[0] != 0xFFFFFFFF;
  if (c->bitmaps[1] && !fill) {
    const int slot = atDefault && c->bitmaps[2] ? 2 : 1;
    // The travel is the width less barMargin: with a width of 60, a margin of 8 and a value of 0.5
    // the picture starts 26 units from the left, and at 1 it stops 8 units short of the right
    // edge.
    DrawSkinBitmap(c->bitmaps[slot], dc, c->x + static_cast<int>((c->width - c->barMargin) * c->value), c->y + 1,
                   &c->srcRects[slot], 0);
    return;
  }
  if (!w->paintOverlays) return;
  // One unit is kept free at each side: a width of 60 and a value of 0.5 give 29 + 1, so the mark
  // stands 30 units from the left edge.
  const int px = static_cast<int>((c->width - 2) * c->value) + c->x + 1;
  if (!fill) {
    Line(dc, gPens[atDefault ? 12 : 11], SctrlZoomX(px), SctrlZoomY(c->y + 1), SctrlZoomX(px), SctrlZoomY(c->bottom - 2));
    return;
  }
  RECT in = (c->inner.right > c->inner.left) ? RECT{c->x + c->inner.left, c->y + c->inner.top, c->x + c->inner.right,
                                                     c->y + c->inner.bottom}
                                             : RECT{c->x + 1, c->y + 1, c->right - 1, c->bottom - 1};
  // Entry 0 is the normal colour, 1 the one at the default value, 2 the alternate and 3 the
  // alternate at the default. An unset entry, 0xFFFFFFFF, leaves the choice made so far; an
  // alternate fader at its default without entry 3 takes entry 2.
  COLORREF colour = c->fillColors[0];
  if (atDefault && c->fillColors[1] != 0xFFFFFFFF) colour = c->fillColors[1];
  if (c->state & SCT_ALTERNATE) {
    if (atDefault && c->fillColors[3] != 0xFFFFFFFF) colour = c->fillColors[3];
    else if (c->fillColors[2] != 0xFFFFFFFF) colour = c->fillColors[2];
  }
  const RECT z = Zoomed(in.left, in.top, px, in.bottom);
  FillRectColor(dc, z.left, z.top, z.right - z.left, z.bottom - z.top, colour);
}

void PaintKnob(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  DrawFaderBackground(c, 0);
  if (!w->paintOverlays) return;
  // The centre stays in floating point, so the tip of the pointer is rounded once, after the
  // radius has been added, and not twice.
  const double cx = (c->x + c->centerX) * g_SkinZoomX, cy = (c->y + c->centerY) * g_SkinZoomY;
  auto tip = [&](double v, double r, int* px, int* py) {
    // The pointer sweeps 300 degrees clockwise: value 0 gives 240 degrees (lower left), 0.5 gives
    // 90 (straight up) and 1 gives -60 (lower right). The sine is subtracted below because y grows
    // downwards on the screen.
    const double a = (4 - 5 * v) * M_PI / 3;
    *px = static_cast<int>(cx + r * std::cos(a) * g_SkinZoomX);
    *py = static_cast<int>(cy - r * std::sin(a) * g_SkinZoomY);
  };
  const bool atDefault = std::fabs(c->value - c->defaultValue) < c->defaultTolerance;
  // pointerPen overrides the choice only when it is 1 to 15 and that pen exists. Otherwise pen 12
  // marks the default value and pen 11 any other.
  const int pen = c->pointerPen >= 1 && c->pointerPen <= 15 && gPens[c->pointerPen] ? c->pointerPen : atDefault ? 12 : 11;
  int x0, y0, x1, y1;
  tip(c->value, c->innerRadius, &x0, &y0);
  tip(c->value, c->radius - 1, &x1, &y1);
  Line(dc, gPens[pen], x0, y0, x1, y1);
  if (c->secondValue >= 0) {
    tip(c->secondValue, 0, &x0, &y0);
    tip(c->secondValue, c->radius - 1, &x1, &y1);
    Line(dc, gPens[13], x0, y0, x1, y1);
  }
}

// Works out the thumb from the window's scroll state and stores it in thumbStart and thumbEnd, in
// unzoomed units from the control's left edge. These two are therefore only as fresh as the last
// paint.
void PaintScrollbar(SctrlControl* c, HDC dc) {
  SctrlControl* w = c->window;
  if (g_SkinZoomY > 0.4) SctrlDraw3DFrame(c, 1);
  else SctrlDrawFrame(c, 0, 0);
  const int inner = c->width - 2;
  const int pairs = (w->scrollRange + 1) / 2;
  if (w->columnsVisible < w->scrollRange && pairs > 0) {
    // Counted in pairs of strips, rounded up, multiplying before dividing to keep precision. With
    // a width of 202, a range of 40, 16 visible columns and position 10, inner is 200 and pairs
    // 20: the thumb starts at 5 * 200 / 20 + 1 = 51 and ends at 51 + 200 * 8 / 20 = 131.
    c->thumbStart = (w->scrollPos + 1) / 2 * inner / pairs + 1;
    c->thumbEnd = c->thumbStart + inner * ((w->columnsVisible + 1) / 2) / pairs;
  } else {
    // Everything fits, so the thumb fills the bar. This branch also takes a range of zero, which
    // would otherwise divide by zero.
    c->thumbStart = 1;
    c->thumbEnd = c->width - 1;
  }
  const RECT z = ZoomedRect(c);
  const int ts = SctrlZoomX(c->x + c->thumbStart), te = SctrlZoomX(c->x + c->thumbEnd);
  if (SkinBitmap* thumb = c->bitmaps[1]) {
    // The back picture is drawn only to the left and right of the thumb, so no pixel is painted
    // first as background and then as thumb.
    if (SkinBitmap* back = c->bitmaps[0]) {
      DrawSkinBitmapColumns(back, dc, 0, c->y, z.left + 1, ts, 0, back->width);
      DrawSkinBitmapColumns(back, dc, 0, c->y, te, z.right - 1, 0, back->width);
    }
    DrawSkinBitmapColumns(thumb, dc, 0, c->y, ts, te, 0, thumb->width);
    return;
  }
  const bool big = g_SkinZoomY > 0.4;
  const COLORREF fill = big ? c->scrollColors[0] : c->scrollColors[1];
  FillRectColor(dc, ts, z.top + 1, te - ts, z.bottom - z.top - 2, fill);
  if (big && !c->frameless && c->scrollColors[2] != 0xFFFFFFFF && c->scrollColors[3] != 0xFFFFFFFF) {
    FillRectColor(dc, ts, z.top + 1, te - ts, 1, c->scrollColors[2]);
    FillRectColor(dc, ts, z.bottom - 2, te - ts, 1, c->scrollColors[3]);
  }
}

void PaintSurround(SctrlControl* c, HDC dc) {
  DrawSkinBitmap(c->bitmaps[0], dc, c->x, c->y, &c->srcRects[0], 0);
  if (!c->window->paintOverlays) return;
  const RECT in = (c->inner.right > c->inner.left) ? RECT{c->x + c->inner.left, c->y + c->inner.top,
                                                           c->x + c->inner.right, c->y + c->inner.bottom}
                                                  : RECT{c->x + 1, c->y + 1, c->right - 1, c->bottom - 1};
  // Positions run from 0 to 1 with y upwards, so 0 lies at the bottom of the inner rectangle. A
  // point outside that range is left out, not moved to the edge. The dots are 2 by 2 pixels at any
  // zoom.
  auto point = [&](double px, double py, COLORREF colour) {
    if (px < 0 || px > 1 || py < 0 || py > 1) return;
    const int x = SctrlZoomX(in.left + px * (in.right - in.left)), y = SctrlZoomY(in.bottom - py * (in.bottom - in.top));
    FillRectColor(dc, x, y, 2, 2, colour);
  };
  for (const auto& s : c->sources) point(s[0], s[1], c->sourceColor);
  // The control's own point comes last, so it stays visible where a source has the same position.
  point(c->posX, c->posY, c->pointColor);
}

void PaintPlain(SctrlControl* c, HDC dc) {
  if (c->bitmaps[0]) DrawSkinBitmap(c->bitmaps[0], dc, c->x, c->y, &c->srcRects[0], 0);
  else if ((c->style & SCS_PARENTPART) && !c->window->backgroundPainted) DrawParentPart(c, 0, 0);
}

// The mixer's strip columns without strips (background modes 0 and 2): the
// track part's slot 1 (an empty column) for every pair without strips, its
// slot 2 for the pair an odd number of strips fills by half.
void DrawEmptyColumns(SctrlControl* w, HDC dc) {
  if (w->kind != SCTRL_EMBEDDED_WINDOW || w->scrollRange >= w->columnsVisible) return;
  SctrlControl* track = GetMixerPart(w, 701);
  if (!track || !track->bitmaps[1]) return;
  // With 5 strips and 8 visible columns the loop starts at pair 2, which is half filled and takes
  // slot 2, and pair 3 takes slot 1. With 4 strips both pairs are empty and take slot 1.
  const int strips = std::max(0, w->scrollRange);
  for (int pair = strips / 2; pair < w->columnsVisible / 2; ++pair) {
    const int slot = (strips % 2 == 1 && pair == strips / 2) ? 2 : 1;
    DrawSkinBitmap(track->bitmaps[slot], dc, track->x + pair * g_MixerGeometry.trackWidth - 1, track->y + 5,
                   &track->srcRects[slot], 0);
  }
}

// Vertical gradients in horizontal bands over a rectangle: each band's
// height (window units) and its colour pair (an index into the window's
// gradient colours); the last band runs to the bottom.
struct Band {
  // pair is the index of a band's first colour, and the second colour is the entry after it, so
  // pairs are even numbers. The height of the last band is not used, which is why the callers give
  // it as 0.
  int height, pair;
};
void FillBands(SctrlControl* w, HDC dc, const RECT& area, const Band* bands, int count) {
  RECT band{area.left, area.top, area.right, area.top};
  for (int i = 0; i < count && band.bottom < area.bottom; ++i) {
    band.top = band.bottom;
    // Each band starts where the one above ended, so rounding a zoomed height leaves no gap
    // between them. A band is cut off at the bottom of the area, and the loop stops once that is
    // reached.
    band.bottom = i == count - 1 ? area.bottom : std::min(area.bottom, band.top + SctrlZoomY(bands[i].height));
    if (band.bottom > band.top) FillGradient(dc, &band, w->gradient[bands[i].pair], w->gradient[bands[i].pair + 1]);
  }
}

// The gradient background: the mixer's parts each in their bands; a window
// without mixer parts in the aux, EQ and volume bands over its whole area.
void PaintGradient(SctrlControl* w, HDC dc) {
  constexpr int kAux = 0, kEq = 2, kVolume = 4, kRight = 6;
  SctrlControl* head = GetMixerPart(w, 700);
  SctrlControl* track = GetMixerPart(w, 701);
  SctrlControl* master = GetMixerPart(w, 702);
  SctrlControl* tail = GetMixerPart(w, 703);
  if (!head && !track && !master && !tail) {
    const Band all[] = {{96, kAux}, {231, kEq}, {0, kVolume}};
    FillBands(w, dc, ZoomedRect(w), all, 3);
    return;
  }
  // Bits 1 and 2 of editFlags remove the aux and EQ bands, and the bands below move up. The volume
  // band is always there, so n is at least 1 and there is always a last band to reach the bottom.
  Band strip[3];
  int n = 0;
  if (!(w->editFlags & 2)) strip[n++] = Band{96, kAux};
  if (!(w->editFlags & 4)) strip[n++] = Band{231, kEq};
  strip[n++] = Band{0, kVolume};
  auto shown = [](SctrlControl* part) { return part && (part->state & SCT_SHOWN) && part->width > 0; };
  if (shown(head)) FillBands(w, dc, ZoomedRect(head), strip, n);
  if (shown(track)) {
    // Its last band runs on to the window's bottom, under the scroll bar's
    // row, which no part covers.
    const int left = track->x - (w->columnsVisible > 0 ? 3 : 0);
    FillBands(w, dc, Zoomed(left, track->y, track->right, std::max(track->bottom, w->bottom)), strip, n);
  }
  if (shown(master)) {
    // Unlike the strips, the master keeps its aux band when bit 1 is set; only the EQ band
    // changes. At zoom 1 that band ends at row 376 normally and at row 407 with the bit set.
    const Band bands[] = {{129, kAux}, {(w->editFlags & 2) ? 278 : 247, kEq}, {0, kVolume}};
    FillBands(w, dc, ZoomedRect(master), bands, 3);
  }
  if (shown(tail)) {
    const Band right[] = {{0, kRight}};
    FillBands(w, dc, ZoomedRect(tail), right, 1);
  }
}

void PaintWindowBackground(SctrlControl* w, HDC dc) {
  // The background is skipped only when controls alone asked to be redrawn. A paint that nobody
  // marked, such as a window being uncovered, has neither flag set and gets the full background.
  // The result is kept in backgroundPainted because the children painted after this read it to
  // decide whether to restore what lies beneath them.
  const bool paint = w->paintBitmaps && (w->dirtyAll || !w->dirtyControls);
  w->backgroundPainted = paint ? 1 : 0;
  if (paint) {
    switch (w->backgroundMode) {
      case 0:
        if (w->bitmaps[0]) {
          DrawSkinBitmap(w->bitmaps[0], dc, w->x, w->y, nullptr, 0);
        } else {
          // Without a picture the window is plain black, old texts included.
          const RECT all = ZoomedRect(w);
          FillRectColor(dc, all.left, all.top, all.right - all.left, all.bottom - all.top, RGB(0, 0, 0));
        }
        DrawEmptyColumns(w, dc);
        break;
      case 1:
        if (SkinBitmap* b = w->bitmaps[0]) {
          const int zw = SctrlZoomX(w->width) + 10, zh = SctrlZoomY(w->height) + 10;
          // The tiles are laid every 95 screen pixels from the origin whatever the zoom.
          // DrawTileUnder relies on this same grid when it repairs a part of the background.
          for (int ty = 0; ty < zh; ty += 95)
            for (int tx = 0; tx < zw; tx += 95) DrawSkinBitmap(b, dc, tx, ty, nullptr, SKIN_DRAW_UNSCALED);
        }
        break;
      case 8:
        PaintGradient(w, dc);
        break;
      case 2:
      case 3:
      case 4: {
        // The mixer's parts: head, track columns, master and tail.
        const MixerGeometry& g = g_MixerGeometry;
        int shift = 0;
        // Only mode 4 moves the pictures up by the hidden sections. With an aux height of 90 and
        // an EQ height of 60 both hidden, shift is -150, and DrawMixerPart turns that into 150
        // skipped source rows.
        if (w->backgroundMode == 4)
          shift = -(((w->editFlags & 2) ? g.auxHeight : 0) + ((w->editFlags & 4) ? g.fxHeight : 0) +
                    ((w->editFlags & (1u << 13)) ? g.eqHeight : 0));
        SctrlControl* head = GetMixerPart(w, 700);
        SctrlControl* track = GetMixerPart(w, 701);
        SctrlControl* master = GetMixerPart(w, 702);
        SctrlControl* tail = GetMixerPart(w, 703);
        // In mode 2 the track's slot 0 is one picture for the whole window, drawn once at its
        // corner before the other parts. In modes 3 and 4 it is the picture of one pair of strips,
        // repeated below for each visible pair.
        if (w->backgroundMode == 2 && track && (track->state & SCT_SHOWN))
          DrawSkinBitmap(track->bitmaps[0], dc, w->x, w->y, nullptr, 0);
        DrawMixerPart(w, head, shift, -1, 0, 0, 0, 0);
        if (w->backgroundMode != 2 && track && (track->state & SCT_SHOWN) && track->bitmaps[0])
          for (int pair = 0; pair < w->columnsVisible / 2; ++pair)
            DrawMixerPart(w, track, shift, track->x + pair * g.trackWidth, 0, 0, 0, 0);
        DrawMixerPart(w, master, shift, -1, 0, 0, 0, 0);
        // Column 0 was drawn by the call before this, where x = -1 stands for the part's own
        // position, so the loop starts at 1.
        if (master)
          for (int column = 1; column < GetMixerMasterColumns(w); ++column)
            DrawMixerPart(w, master, shift, master->x + column * g.masterWidth, 0, 0, 0, 0);
        DrawMixerPart(w, tail, shift, -1, g.tailTop, 0, 0, 0);
        if (w->backgroundMode == 2) DrawEmptyColumns(w, dc);
        break;
      }
      default:
        break;
    }
  }
  // Both requests count as served, even if the background was skipped. Clearing them before the
  // test above would lose the reason for this paint.
  w->dirtyControls = w->dirtyAll = 0;
  w->currentPen = -1;
}

// Decides by the DC's clip region whether a control needs painting. Groups always pass, because a
// false result would also skip all their children, and these are tested one by one.
bool Visible(SctrlControl* c, HDC dc) {
  RECT r = ZoomedRect(c);
  if (RectVisible(dc, &r)) return true;
  if (SctrlIsGroup(c->kind)) return true;
  if (HasBox(c)) {
    const RECT b = BoxRect(c);
    RECT zb = Zoomed(b.left, b.top, b.right, b.bottom);
    if (RectVisible(dc, &zb)) return true;
  }
  // A framed control one unit high can shrink to nothing: from 10 to 11 at zoom 0.5 both edges
  // become 5. SctrlDrawFrame still draws it as a line, so an empty rectangle must not rule it out
  // here.
  if ((c->kind == SCTRL_PLAIN || c->kind == SCTRL_OWNER_DRAWN || c->kind == SCTRL_HOSTED) && c->height <= 1 &&
      (c->style & SCS_FRAME))
    return true;
  return false;
}

}  // namespace

// Rounds towards zero. The parameter is a double so that callers can pass fractional positions and
// have them rounded only after scaling.
int SctrlZoomX(double v) { return static_cast<int>(v * g_SkinZoomX); }
int SctrlZoomY(double v) { return static_cast<int>(v * g_SkinZoomY); }

// Value 1 is at the top and 0 at the bottom. With a height of 120 and a handle of 20 the travel is
// 100, so 0.75 puts the handle 25 units below the top. The result is unzoomed and is counted from
// the control's top.
int SctrlHandleOffset(const SctrlControl* c, double v) {
  return static_cast<int>((c->height - c->handleLength) * (1 - v));
}

// Creates only the pens that are missing, so a second call neither leaks handles nor replaces pens
// in use.
void InitSkinPens() {
  for (const PenSpec& p : kPens)
    if (!gPens[p.index]) gPens[p.index] = CreatePen(PS_SOLID, p.width, p.colour);
}

// Setting the entries to null lets InitSkinPens create them again later and makes drawing by index
// skip them in the meantime. None of the pens may be selected in a DC at this time.
void FreeSkinPens() {
  for (HPEN& p : gPens) {
    if (p) DeleteObject(p);
    p = nullptr;
  }
}

// The table keeps ownership, so callers must not delete the pen. Null comes back for an index out
// of range and for an entry that holds no pen.
HPEN SkinPen(int index) { return index >= 0 && index < 16 ? gPens[index] : nullptr; }

void SctrlInvalidate(SctrlControl* c) {
  if (!c || !(c->state & SCT_VISIBLE)) return;
  SctrlControl* w = c->window;
  if (!w || !w->hwnd) return;
  // Uses the zoom stored in the window, and only in zoom mode 3, not the global factors the
  // painting code works with.
  const double zx = w->zoomMode == 3 ? w->zoomX : 1.0, zy = w->zoomMode == 3 ? w->zoomY : 1.0;
  // One pixel is added at the right and bottom because the conversion rounds down: an edge at 101
  // with zoom 0.5 becomes 50, and the half covered column would otherwise stay unpainted.
  auto zr = [&](int l, int t, int r, int b) {
    return RECT{static_cast<int>(l * zx), static_cast<int>(t * zy), static_cast<int>(r * zx) + 1,
                static_cast<int>(b * zy) + 1};
  };
  // A request for the window itself replaces pending requests for single controls; if only
  // dirtyControls stayed set, the background would be skipped.
  if (c == w) {
    w->dirtyControls = 0;
    w->dirtyAll = 1;
    InvalidateRect(w->hwnd, nullptr, FALSE);
    return;
  }
  // A fader's picture can reach beyond its right edge by extraWidth, so that area has to be
  // included.
  int extra = c->kind == SCTRL_FADER ? c->extraWidth : 0;
  RECT r = zr(c->x, c->y, c->right + extra, c->bottom);
  InvalidateRect(w->hwnd, &r, FALSE);
  if (HasBox(c)) {
    const RECT b = BoxRect(c);
    RECT zb = zr(b.left, b.top, b.right, b.bottom);
    InvalidateRect(w->hwnd, &zb, FALSE);
  }
  if (c->style & SCS_BACKGROUND) w->dirtyAll = 1;
}

// Marks what is to be redrawn before asking for the paint. With dirtyControls set, and dirtyAll
// not set, PaintWindowBackground leaves the background alone; SctrlInvalidate does not set
// dirtyControls, so calling it directly can bring a full background repaint.
void SctrlRedraw(SctrlControl* c) {
  if (!c || !c->window) return;
  if (c->style & SCS_BACKGROUND) c->window->dirtyAll = 1;
  else c->window->dirtyControls = 1;
  SctrlInvalidate(c);
}

// pen is an index into gPens and is not checked against its size, so it must be 0 to 15. An index
// whose pen does not exist draws nothing.
void SctrlDrawFrame(SctrlControl* c, int pen, int valueBox) {
  HDC dc = DcOf(c);
  if (!dc || !gPens[pen]) return;
  SctrlControl* w = c->window;
  RECT r = valueBox ? BoxRect(c) : RECT{c->x, c->y, c->right, c->bottom};
  RECT z = Zoomed(r.left, r.top, r.right, r.bottom);
  // With bit 10 set, frames in any pen but 5 are replaced by nested outlines in pen 9, each one
  // pixel inside the last: three of them on a control from 10 to 40 run 10 to 40, 11 to 39 and 12
  // to 38. A value box gets no frame in this mode.
  if (w && (w->editFlags & (1u << 10)) && pen != 5) {
    if (valueBox) return;
    const int n = std::min(w->selectionFrames, std::min(z.right - z.left, z.bottom - z.top));
    for (int i = 0; i < n; ++i) FrameRect(dc, RECT{z.left + i, z.top + i, z.right - i, z.bottom - i}, gPens[9]);
    return;
  }
  if (c->height <= 1 && !valueBox) z.bottom = z.top + 1;
  FrameRect(dc, z, gPens[pen]);
}

void SctrlDraw3DFrame(SctrlControl* c, int sunken) {
  HDC dc = DcOf(c);
  if (!dc) return;
  const RECT z = ZoomedRect(c);
  // Pen 3 is the light grey and pen 1 the near black. For a sunken frame the two are swapped, so
  // the variable called light then holds the dark pen for the left and top edges. The four lines
  // form a closed loop one pixel inside the control, which covers all corners.
  HPEN light = gPens[sunken ? 1 : 3], dark = gPens[sunken ? 3 : 1];
  Line(dc, light, z.left + 1, z.bottom - 2, z.left + 1, z.top + 1);
  Line(dc, light, z.left + 1, z.top + 1, z.right - 2, z.top + 1);
  Line(dc, dark, z.right - 2, z.top + 1, z.right - 2, z.bottom - 2);
  Line(dc, dark, z.right - 2, z.bottom - 2, z.left + 1, z.bottom - 2);
}

// Puts back the piece of the parent's or grandparent's picture that lies under the control, at the
// control's full size. If neither has a bitmap in this slot, nothing is drawn.
void DrawParentPart(SctrlControl* c, int slot, int toCache) {
  HDC dc = DcOf(c);
  if (!dc || !c) return;
  int dx, dy;
  SctrlControl* owner = BackgroundOwner(c, slot, &dx, &dy);
  if (!owner) return;
  RECT part{dx, dy, dx + c->width, dy + c->height};
  (void)toCache;
  DrawSkinBitmapPart(owner->bitmaps[slot], dc, c->x, c->y, &part, 0);
}

namespace {

// The parent's slot-0 bitmap under a rectangle of the window and the
// rectangle's place in it; without one on the parent, the grandparent's slot
// 0 (slot 3 when the parent's state bit 14 is set).
SkinBitmap* ParentPartUnder(SctrlControl* c, const RECT& r, RECT* part) {
  SctrlControl* p = c->parent;
  if (!p) return nullptr;
  const int w = r.right - r.left, h = r.bottom - r.top;
  if (p->bitmaps[0]) {
    // The rectangle is in window coordinates, so this also works for a value box outside its
    // control. A box at 130 in a parent at 100 whose source rectangle starts at 20 reads from
    // column 50.
    const int x = r.left - p->x + p->srcRects[0].left, y = r.top - p->y + p->srcRects[0].top;
    *part = RECT{x, y, x + w, y + h};
    return p->bitmaps[0];
  }
  SctrlControl* g = p->parent;
  const int slot = (p->state & (1u << 14)) ? 3 : 0;
  if (!g || !g->bitmaps[slot]) return nullptr;
  const int x = r.left - g->x, y = r.top - g->y;
  *part = RECT{x, y, x + w, y + h};
  return g->bitmaps[slot];
}

// The window's tile under a zoomed rectangle, as the tiled background lies
// there (one tile every 95 pixels from the origin, unscaled).
void DrawTileUnder(SkinBitmap* tile, HDC dc, const RECT& z) {
  if (!tile || tile->width <= 0 || tile->height <= 0) return;
  for (int y = z.top; y < z.bottom;) {
    // The second modulo keeps the position in the tile positive left of or above the origin: y =
    // -5 gives 90, not -5. The piece ends at the tile's edge or at the rectangle's, whichever
    // comes first, and is at least one pixel, so the loop always moves on.
    const int sy = ((y % 95) + 95) % 95, h = std::min(95 - sy, static_cast<int>(z.bottom - y));
    for (int x = z.left; x < z.right;) {
      const int sx = ((x % 95) + 95) % 95, w = std::min(95 - sx, static_cast<int>(z.right - x));
      const RECT src{sx, sy, sx + w, sy + h};
      DrawSkinBitmapPart(tile, dc, x, y, &src, SKIN_DRAW_UNSCALED);
      x += w;
    }
    y += h;
  }
}

}  // namespace

// The result takes the place of the cache passed in, and the caller has to store it: in modes 4
// and 5 the old one has been freed and null comes back. When there is nothing to build from, the
// old cache is returned unchanged. r is in unzoomed window units.
SkinBitmap* BuildControlBackground(SctrlControl* c, int valueBox, const RECT* r, SkinBitmap* cache,
                                   SkinBitmap* overlay) {
  HDC dc = DcOf(c);
  if (!dc || !r) return cache;
  SctrlControl* w = c->window;
  if (!w->bitmapList) w->bitmapList = new SkinBitmapList{};
  const RECT zoomed = Zoomed(r->left, r->top, r->right, r->bottom);
  switch (c->paintMode) {
    case 1:
      return CaptureBackground(w->bitmapList, dc, r, cache);
    case 2:
      return w->bitmaps[0] ? ComposeBackground(w->bitmapList, dc, r, cache, w->bitmaps[0], nullptr) : cache;
    case 4:
    case 5: {
      // Drawn straight into the window; no cache is kept.
      if (cache) FreeSkinBitmap(w->bitmapList, cache);
      if (c->paintMode == 5) {
        DrawTileUnder(w->bitmaps[1] ? w->bitmaps[1] : w->bitmaps[0], dc, zoomed);
      } else {
        RECT part;
        if (SkinBitmap* b = ParentPartUnder(c, *r, &part)) DrawSkinBitmapPart(b, dc, r->left, r->top, &part, 0);
      }
      return nullptr;
    }
    default: {
      RECT part;
      SkinBitmap* b = ParentPartUnder(c, *r, &part);
      if (!b) return cache;
      // The owner's part composed at the cache origin: ComposeBackground takes
      // the rectangle in the bitmap's own coordinates.
      return ComposeBackground(w->bitmapList, dc, &part, cache, b, valueBox ? nullptr : overlay);
    }
  }
}

// The result tells whether a background is in place. PaintValueBox needs this to fill the box
// itself when there is none, since the old text would otherwise remain.
int DrawFaderBackground(SctrlControl* c, int valueBox) {
  HDC dc = DcOf(c);
  if (!dc || !SctrlAsFader(c)) return 0;
  SctrlControl* w = c->window;
  SkinBitmap* own = OwnBackground(c);
  const int slot = OwnBackgroundSlot(c);
  if ((c->paintMode == 0 || c->paintMode == 5) && !valueBox) {
    DrawSkinBitmap(own, dc, c->x, c->y, &c->srcRects[slot], 0);
    return own ? 1 : 0;
  }
  if (c->paintMode == 4 && !valueBox) {
    DrawParentPart(c, 0, 0);
    return 1;
  }
  // A reference, so the assignment below stores the new bitmap in the control itself. For these
  // kinds slot 7 holds the cached background, and the value box has a cache of its own.
  SkinBitmap*& cache = valueBox ? c->boxCache : c->bitmaps[7];
  const RECT r = valueBox ? BoxRect(c) : RECT{c->x, c->y, c->right, c->bottom};
  if (!cache || (c->state & SCT_REBUILD)) {
    // Modes 4 and 5 draw straight into the window: whether anything lay
    // under the rectangle to draw from.
    int direct = 0;
    if (c->paintMode == 5) {
      direct = w->bitmaps[1] || w->bitmaps[0];
    } else if (c->paintMode == 4) {
      RECT part;
      direct = ParentPartUnder(c, r, &part) != nullptr;
    }
    cache = BuildControlBackground(c, valueBox, &r, cache, c->kind == SCTRL_FADER && !valueBox ? own : nullptr);
    // A control with a value box has two caches built by separate calls. Clearing the flag after
    // the first would leave the second one out of date, so it stays set for such a control.
    if (!HasBox(c)) c->state &= ~SCT_REBUILD;
    if (cache) {
      // The cache is already in screen pixels, so it is placed at zoomed coordinates and must not
      // be scaled a second time.
      DrawSkinBitmap(cache, dc, SctrlZoomX(r.left), SctrlZoomY(r.top), nullptr, SKIN_DRAW_UNSCALED);
      return 1;
    }
    if (c->paintMode == 4 || c->paintMode == 5) return direct;
    if (valueBox) return 0;
    DrawSkinBitmap(own, dc, c->x, c->y, &c->srcRects[slot], 0);
    return own ? 1 : 0;
  }
  if (!w->backgroundPainted)
    DrawSkinBitmap(cache, dc, SctrlZoomX(r.left), SctrlZoomY(r.top), nullptr, SKIN_DRAW_UNSCALED);
  return 1;
}

// A hook that is null until it is set. Meters without bit 3 of meterFlags, or at a zoom of 0.99 or
// less, are painted through it, and without it they are not drawn.
void (*g_PaintMeterSegments)(SctrlControl* c, HDC dc) = nullptr;

void DrawMeterBitmaps(SctrlControl* c, HDC dc, int incremental) {
  if (!c || !dc || c->kind != SCTRL_METER) return;
  SkinBitmap* unlit = c->bitmaps[0];
  RECT unlitRect = c->srcRects[0];
  if ((c->meterFlags & (1u << 16)) && c->bitmaps[2]) unlit = c->bitmaps[2], unlitRect = c->srcRects[2];
  SkinBitmap* lit = c->bitmaps[1];
  RECT litRect = c->srcRects[1];
  // A meter without pictures of its own uses those of the control behind it: slot 0 there shows it
  // unlit and slot 1 lit, both read at the meter's own offset.
  if (!unlit && !lit) {
    int dx, dy;
    SctrlControl* owner = BackgroundOwner(c, 0, &dx, &dy);
    if (!owner) return;
    unlit = owner->bitmaps[0];
    lit = owner->bitmaps[1];
    unlitRect = litRect = RECT{dx, dy, dx + c->width, dy + c->height};
  }
  if (unlitRect.right == 0) unlitRect = RECT{0, 0, c->width, c->height};
  if (litRect.right == 0) litRect = RECT{0, 0, c->width, c->height};
  const bool horizontal = c->meterFlags & 1;
  const int span = horizontal ? c->width : c->height;
  // The level is limited to the meter's length, so no row outside the pictures is read. A level of
  // 0.6 on a height of 100 lights 60 rows, counted from the bottom.
  const int L = std::min(span, std::max(0, static_cast<int>(c->level * span)));
  int P = std::max(0, static_cast<int>(c->peak * span));
  if (!horizontal) {
    if (P > L) P = std::min(P, c->height);
    int from = 0, to = c->height;  // rows from the top to redraw
    bool peakDue = true;
    if (incremental && c->drawnLevel >= 0) {
      // Only the rows the level crossed. The peak only rises with the
      // level, so a mark that went lies among those rows, and one that
      // stays needs no drawing.
      from = c->height - std::max(L, c->drawnLevel);
      to = c->height - std::min(L, c->drawnLevel);
      peakDue = (P > L ? P : -1) != c->drawnPeak;
    }
    const int litTop = c->height - L;
    if (from < litTop) {
      RECT u{unlitRect.left, unlitRect.top + from, unlitRect.right, unlitRect.top + std::min(to, litTop)};
      DrawSkinBitmapPart(unlit, dc, c->x, c->y + from, &u, 0);
    }
    if (to > litTop) {
      const int start = std::max(from, litTop);
      RECT l{litRect.left, litRect.top + start, litRect.right, litRect.top + to};
      DrawSkinBitmapPart(lit, dc, c->x, c->y + start, &l, 0);
    }
    if (P > L && peakDue) {
      // The peak mark is two rows of the lit picture: on a height of 100 a peak of 80 shows rows
      // 20 and 21. It is drawn after the unlit part, which would otherwise cover it.
      const int top = std::max(0, c->height - P);
      RECT p{litRect.left, litRect.top + top, litRect.right, litRect.top + std::min(top + 2, c->height)};
      DrawSkinBitmapPart(lit, dc, c->x, c->y + top, &p, 0);
    }
  } else {
    // The horizontal meter is redrawn in full each time and does not look at incremental. The peak
    // is held two columns short of the right edge so that its whole mark fits.
    RECT l{litRect.left, litRect.top, litRect.left + L, litRect.bottom};
    if (L > 0) DrawSkinBitmapPart(lit, dc, c->x, c->y, &l, 0);
    RECT u{unlitRect.left + L, unlitRect.top, unlitRect.right, unlitRect.bottom};
    if (L < c->width) DrawSkinBitmapPart(unlit, dc, c->x + L, c->y, &u, 0);
    if (P > L) {
      P = std::min(P, c->width - 2);
      RECT p{litRect.left + P, litRect.top, litRect.left + P + 2, litRect.bottom};
      DrawSkinBitmapPart(lit, dc, c->x + P, c->y, &p, 0);
    }
  }
  // Kept for the next incremental call, which works out the changed rows from these. A drawnPeak
  // of -1 means that no mark is showing.
  c->drawnLevel = L;
  c->drawnPeak = P > L ? P : -1;
}

// A group paints its background and then its children in list order, so later siblings cover
// earlier ones. Any other control gets its picture first, then frames, text and value box on top.
// These last steps also run when paintBitmaps is off.
void SctrlPaint(SctrlControl* c) {
  if (!c || !(c->state & SCT_VISIBLE) || c->kind == SCTRL_INERT) return;
  SctrlControl* w = c->window;
  HDC dc = DcOf(c);
  if (!w || !dc) return;
  // All positions used in painting count from the window's corner, so the origin must be at 0, 0
  // before the visibility test and before any drawing.
  SetWindowOrgEx(dc, 0, 0, nullptr);
  if (!Visible(c, dc)) return;
  if (w->paintBitmaps) {
    switch (c->kind) {
      case SCTRL_BUTTON: PaintButton(c, dc); break;
      case SCTRL_FADER: PaintFader(c, dc); break;
      case SCTRL_HFADER: PaintHFader(c, dc); break;
      case SCTRL_KNOB: PaintKnob(c, dc); break;
      case SCTRL_METER:
        if ((c->meterFlags & 8) && g_SkinZoomY > 0.99) DrawMeterBitmaps(c, dc, 0);
        else if (g_PaintMeterSegments) g_PaintMeterSegments(c, dc);
        break;
      case SCTRL_SURROUND: PaintSurround(c, dc); break;
      case SCTRL_SCROLLBAR: PaintScrollbar(c, dc); break;
      case SCTRL_OWNER_DRAWN:
        if (c->paint) c->paint(c, dc);
        else PaintPlain(c, dc);
        break;
      case SCTRL_PLAIN: case SCTRL_HOSTED: case SCTRL_DRAG_AREA: PaintPlain(c, dc); break;
      case SCTRL_EMBEDDED_WINDOW: case SCTRL_WINDOW: PaintWindowBackground(c, dc); break;
      default: break;
    }
  }
  if (!SctrlIsGroup(c->kind)) {
    PaintFrames(c, dc);
    PaintText(c, dc);
    PaintValueBox(c, dc);
    return;
  }
  for (SctrlControl* child = c->firstChild; child; child = child->next) SctrlPaint(child);
}

void DrawMixerPart(SctrlControl* w, SctrlControl* part, int shift, int x, int tailTop, int slot, int xOffset,
                   int width) {
  if (!w || !part || slot < 0 || slot > 7 || !(part->state & SCT_SHOWN) || !part->bitmaps[slot]) return;
  HDC dc = w->paintDC;
  if (!dc) return;
  SkinBitmap* b = part->bitmaps[slot];
  RECT full = part->srcRects[slot];
  // The right edge of a source rectangle names the last column, not the one after it, and is
  // raised by one below. A part without a rectangle therefore gets the bitmap's width less one,
  // which comes out as the full width.
  if (full.right == 0 && full.bottom == 0) full = RECT{0, 0, b->width - 1, b->height};
  RECT src = full;
  src.right += 1;
  // xOffset moves the window on the source without changing its size, and a positive width then
  // replaces that size.
  src.left += xOffset;
  src.right += xOffset;
  if (width > 0) src.right = src.left + width;
  const int px = x == -1 ? part->x : x, py = part->y;
  const int A = g_MixerGeometry.auxHeight, F = g_MixerGeometry.fxHeight, E = g_MixerGeometry.eqHeight;
  const bool aux = w->editFlags & 2, fx = w->editFlags & 4, eq = w->editFlags & (1u << 13);
  // Rows [from, to) of the source (to -1: to the bottom) drawn at dy below
  // the part's top; the second piece takes the slot's whole width.
  auto piece = [&](int from, int to, int dy, bool second) {
    RECT r = second ? RECT{full.left, full.top, full.right + 1, full.bottom} : src;
    r.top = src.top + from;
    if (to >= 0) r.bottom = src.top + to;
    if (r.bottom > r.top) DrawSkinBitmapPart(b, dc, px, py + dy, &r, 0);
  };
  auto one = [&](int down) { piece(down, -1, 0, false); };
  // Joins the rows that remain when sections are hidden. With heights of 90 for A, 200 for F and
  // 60 for E, hiding only fx draws rows 0 to 89 and puts row 290 and those below at 90; hiding eq
  // and aux draws rows 90 to 289 and puts row 350 and those below at 200.
  auto bands = [&](bool useShift) {
    if (fx && !aux && !eq) {
      piece(0, A, 0, false), piece(A + F, -1, A, true);
    } else if (eq && !aux && !fx) {
      piece(0, A + F, 0, false), piece(A + F + E, -1, A + F, true);
    } else if (eq && aux && !fx) {
      piece(A, A + F, 0, false), piece(A + F + E, -1, F, true);
    } else if (eq && fx && !aux) {
      piece(0, A, 0, false), piece(A + F + E, -1, A, true);
    } else {
      // Reached when nothing is hidden, when aux is hidden alone or with fx, or when all three
      // are. What remains is then one unbroken piece, and skipping -shift rows at the top is
      // enough.
      one(useShift ? -shift : 0);
    }
  };
  // A nonzero tailTop keeps that many rows at the top of the part even when aux is hidden: with
  // tailTop 30 and A 90, rows 0 to 29 stay and row 120 follows at 30. If aux and fx are both
  // hidden, the top rows are skipped as well.
  if (tailTop == 0) {
    bands(true);
  } else if (aux && fx) {
    one(-shift);
  } else if (aux) {
    piece(0, tailTop, 0, false), piece(tailTop + A, -1, tailTop, true);
  } else if (fx) {
    piece(0, A, 0, false), piece(A + F, -1, A, true);
  } else {
    bands(false);
  }
}
