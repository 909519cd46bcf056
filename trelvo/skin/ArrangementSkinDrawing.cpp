/*
 * Cuts part rectangles out of skin element bitmaps and places or tiles them at window coordinates
 * to paint the frame around the arrangement view. The gap, meter and marker bar functions first
 * work out plain geometry and colours, and the drawing functions then put that result on the
 * device context, so the arithmetic can be used without one. Corners that carry buttons are
 * painted into an off-screen picture, which reaches the window when the object holding it goes out
 * of scope. DrawAt and Line skip a missing look, an unset colour or a null device context, so
 * callers pass optional skin parts straight through.
 */
#include "trelvo/skin/ArrangementSkinDrawing.h"

#include <algorithm>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/RasterOps.h"

#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// A result other than null guarantees that part lies in 0..3 and has a bitmap, so callers index
// se_Bitmaps and se_Parts without another check. An element can exist while one of its parts does
// not, which also gives null.
const SkinElement* Look(LONG id, LONG part) {
  const SkinElement* e = GetSkinElement(id, 0);
  return e && part >= 0 && part < 4 && e->se_Bitmaps[part] ? e : nullptr;
}

// A look's part (or the columns from..to of it) at exactly (x, y).
void DrawAt(LONG id, LONG part, HDC dc, LONG x, LONG y, LONG from = 0, LONG to = -1) {
  const SkinElement* e = Look(id, part);
  if (!e || !dc) return;
  RECT src = e->se_Parts[part];
  // The right edge is taken from the left edge before from is added, so these two steps must keep
  // their order. A part at columns 10..30 with from 2 and to 6 ends at 16 and then starts at 12,
  // which gives four columns. The min keeps the cut inside the part.
  if (to >= 0) src.right = std::min<LONG>(src.right, src.left + to);
  src.left += from;
  if (src.left >= src.right || src.top >= src.bottom) return;
  DrawSkinBitmap(e->se_Bitmaps[part], dc, x, y, &src, SKIN_DRAW_UNSCALED);
}

LONG Height(LONG id, LONG part) { return GetSkinPartHeight(id, part, 0); }
LONG Width(LONG id, LONG part) { return GetSkinPartSpan(id, part, 0); }

// A line is a filled rectangle, so w and h are both extents in pixels. A colour the skin leaves
// unset arrives as kSkinNoColour and paints nothing.
void Line(HDC dc, LONG x, LONG y, LONG w, LONG h, COLORREF colour) {
  if (dc && w > 0 && h > 0 && colour != kSkinNoColour) FillRectColor(dc, x, y, w, h, colour);
}

}  // namespace

void DrawTrackHeaderColumn(HDC dc, bool current, LONG tracks, bool highlighted, LONG top, LONG height, LONG yFrom,
                           LONG yTo) {
  if (!dc) return;
  const LONG lw = Width(SKIN_TRACK_LOWEREND, 0), lh = Height(SKIN_TRACK_LOWEREND, 0);
  DrawAt(SKIN_TRACK_UPPEREND, 0, dc, 0, yFrom);
  yFrom += Height(SKIN_TRACK_UPPEREND, 0);
  // A skin without a bitmap for the lit tile falls back to the plain one, so a highlighted track
  // never loses its edge.
  const LONG tile = highlighted && HasSkinPartBitmap(SKIN_TRACK_TILE, 1, 0) ? 1 : 0;
  TileSkinPartColumn(dc, SKIN_TRACK_TILE, tile, 0, yFrom, yTo - lh);
  DrawAt(SKIN_TRACK_LOWEREND, 0, dc, 0, yTo - lh);
  // The frame has an upper, a lower and a left side and stays open to the right, where the rest of
  // the header follows. With top 100 and height 50 the upper line is row 99, the left side covers
  // rows 99 to 151 and the lower line is row 152.
  if (current && tracks > 1) {
    const COLORREF c = GetArrangementSkin().as_TrackSelectColour;
    Line(dc, 0, top - 1, lw, 1, c);
    Line(dc, 0, top + height + 2, lw, 1, c);
    Line(dc, 0, top - 1, 1, height + 3, c);
  }
}

void DrawVScrollBar(HDC dc, LONG x, LONG top, LONG bottom, LONG thumbTop, LONG thumbBottom) {
  if (!dc) return;
  DrawAt(SKIN_VSCROLL_UPPEREND, 0, dc, x, top);
  top += Height(SKIN_VSCROLL_UPPEREND, 0);
  // Part 0 is the trough and is drawn in two runs, above and below the thumb. Part 1 is the
  // thumb's body, parts 2 and 3 its upper and lower caps. The lower cap ends at thumbBottom, so
  // the body stops one cap height earlier.
  TileSkinPartColumn(dc, SKIN_VSCROLLBAR, 0, x, top, thumbTop);
  DrawAt(SKIN_VSCROLLBAR, 2, dc, x, thumbTop);
  thumbTop += Height(SKIN_VSCROLLBAR, 2);
  const LONG h3 = Height(SKIN_VSCROLLBAR, 3);
  TileSkinPartColumn(dc, SKIN_VSCROLLBAR, 1, x, thumbTop, thumbBottom - h3);
  DrawAt(SKIN_VSCROLLBAR, 3, dc, x, thumbBottom - h3);
  TileSkinPartColumn(dc, SKIN_VSCROLLBAR, 0, x, thumbBottom, bottom);
}

void DrawHScrollBar(HDC dc, LONG left, LONG right, LONG y, LONG thumbLeft, LONG thumbRight) {
  if (!dc) return;
  TileSkinPartRow(dc, SKIN_HSCROLLBAR, 0, left, thumbLeft, y);
  // The left value of the element's text rectangle moves the bar's right end. It must be added
  // before the right end piece is placed, since both that piece and the trough beside it are
  // measured from right.
  if (const SkinElement* e = GetSkinElement(SKIN_HSCROLLBAR, 0)) right += e->se_TextRect.left;
  DrawAt(SKIN_HSCROLLBAR, 2, dc, thumbLeft, y);
  thumbLeft += Width(SKIN_HSCROLLBAR, 2);
  const LONG w3 = Width(SKIN_HSCROLLBAR, 3);
  TileSkinPartRow(dc, SKIN_HSCROLLBAR, 1, thumbLeft, thumbRight - w3, y);
  DrawAt(SKIN_HSCROLLBAR, 3, dc, thumbRight - w3, y);
  const LONG wr = Width(SKIN_HSCROLL_RIGHTEND, 0);
  TileSkinPartRow(dc, SKIN_HSCROLLBAR, 0, thumbRight, right - wr, y);
  DrawAt(SKIN_HSCROLL_RIGHTEND, 0, dc, right - wr, y);
}

void DrawBottomBar(HDC dc, LONG left, LONG right, LONG y) {
  if (!dc) return;
  const LONG wr = Width(SKIN_BOTTOM_RIGHTCORNER, 0);
  TileSkinPartRow(dc, SKIN_BOTTOM_TILE, 0, left, right - wr, y);
  DrawAt(SKIN_BOTTOM_RIGHTCORNER, 0, dc, right - wr, y);
}

void DrawStretchedBar(LONG id, HDC dc, LONG x, LONG y, LONG width) {
  const SkinElement* e = Look(id, 0);
  if (!e || !dc) return;
  const RECT& p = e->se_Parts[0];
  // The skin's own position of the element is an offset to the caller's point and does not change
  // the width.
  x += e->se_Position.left;
  y += e->se_Position.top;
  const LONG pw = p.right - p.left;
  // The outer two columns on each side are drawn once and the columns between them repeat. With a
  // part 10 wide and a width of 20, the six middle columns go to x + 2, x + 8 and x + 14, the last
  // run cut to four, and the right end goes to x + 18.
  DrawAt(id, 0, dc, x, y, 0, 2);
  // A part of four columns or fewer has no middle to repeat. Without this return a part of exactly
  // four would give a step of 0 and the loop below would not advance.
  if (pw <= 4) return;
  const LONG middle = pw - 4;
  for (LONG at = x + 2; at < x + width - 2; at += middle)
    DrawAt(id, 0, dc, at, y, 2, 2 + std::min(middle, x + width - 2 - at));
  DrawAt(id, 0, dc, x + width - 2, y, pw - 2, pw);
}

bool IsPunchMarker(DWORD flags) { return (flags & (0x2000 | 0x4000)) != 0; }

TrackGapLines GetTrackGapLines(LONG b, LONG g, bool selectable, bool current, bool nextCurrent) {
  const ArrangementSkin& skin = GetArrangementSkin();
  TrackGapLines lines{};
  const LONG gap = g - b;
  lines.count = gap == 1 || gap == 2 ? static_cast<int>(gap) : 3;
  // Colour 0 belongs to the line above the first visible track, which DrawTrackGap draws, so the
  // lines of the gap start at colour 1.
  for (int i = 0; i < 3; ++i) lines.colours[i] = skin.as_TrackGapColours[i + 1];
  // The current track above claims the first two lines and a current track below the last two, so
  // the middle one can belong to either. When count is 1 only the first line is drawn, and a
  // current track below leaves no mark in that gap.
  if (selectable && current) lines.colours[0] = lines.colours[1] = skin.as_TrackSelectColour;
  if (selectable && nextCurrent) lines.colours[1] = lines.colours[2] = skin.as_TrackSelectColour;
  return lines;
}

void DrawTrackGap(HDC dc, LONG left, LONG width, LONG b, const TrackGapLines& lines, bool firstVisible,
                  LONG entryTop, bool selectCurrent) {
  if (!dc) return;
  for (int i = 0; i < lines.count; ++i) Line(dc, left, b + i, width, 1, lines.colours[i]);
  const ArrangementSkin& skin = GetArrangementSkin();
  // Colour 0 decides whether this line exists at all; the selection colour only replaces it. A
  // skin without colour 0 gets no line here even when the track is current.
  if (firstVisible && skin.as_TrackGapColours[0] != kSkinNoColour)
    Line(dc, left, entryTop - 1, width, 1, selectCurrent ? skin.as_TrackSelectColour : skin.as_TrackGapColours[0]);
}

MeterColumns GetMeterColumns(TrackMeterLook* m, bool level) {
  MeterColumns out{0, 0};
  if (!m) return out;
  const LONG W = m->tm_Width;
  // The held peak must equal one of the thresholds exactly to count. A value between two
  // thresholds leaves held at -1, which is treated as no hold below.
  LONG held = -1;
  for (LONG k = 0; k < 48; ++k)
    if (m->tm_Thresholds[k] == m->tm_HeldPeak) {
      held = k;
      break;
    }
  if (level) {
    LONG i = 0;
    while (i < 48 && m->tm_Thresholds[i] <= m->tm_Level) ++i;
    const LONG d = held < 0 ? 0 : held;
    out.lit = i * W / 48;
    // The stored hold index is only ever raised here, so asking for the level changes the meter
    // and the mark does not fall back by itself.
    if (d > m->tm_HoldIndex) m->tm_HoldIndex = d;
    // Dividing by 47 puts the last index at the right edge: index 47 of a meter 96 wide gives 94,
    // where the two-column mark just fits. Index 0 gives -2, which the drawing treats as no mark.
    out.hold = std::max(d, m->tm_HoldIndex) * W / 47 - 2;
  } else {
    out.hold = held < 0 ? 0 : held * W / 47 - 2;
  }
  return out;
}

void DrawTrackPeakMeter(TrackMeterLook* m, HDC dc, bool level) {
  if (!m || !dc) return;
  // A meter without an element of its own uses the upper meter's look from skin 0, and its tm_Skin
  // is then ignored.
  const LONG id = m->tm_Element ? m->tm_Element : SKIN_PEAKMETER_UPPER;
  const LONG skin = m->tm_Element ? m->tm_Skin : 0;
  const SkinElement* e = GetSkinElement(id, skin);
  if (!e || !IsSkinElementDefined(e)) return;
  const LONG W = m->tm_Width;
  MeterColumns cols = GetMeterColumns(m, level);
  // Copies count columns of a part, beginning at column from, to x. The cut ends at the part's
  // right edge, so a look narrower than the meter leaves the remaining columns unpainted.
  auto draw = [&](int part, LONG from, LONG count, LONG x) {
    if (part < 0 || part > 3 || !e->se_Bitmaps[part] || count <= 0) return;
    RECT src = e->se_Parts[part];
    src.left += from;
    src.right = std::min<LONG>(src.right, src.left + count);
    if (src.left < src.right) DrawSkinBitmap(e->se_Bitmaps[part], dc, x, m->tm_Y, &src, SKIN_DRAW_UNSCALED);
  };
  if (cols.lit > 0) draw(1, 0, cols.lit, m->tm_X);
  if (cols.lit < W) {
    // The unlit rest uses the same column offset in the picture as on the screen, so it continues
    // the lit part without a jump. Bit 5 selects part 2 for it when the skin has one.
    const int rest = (m->tm_Flags & (1u << 5)) && e->se_Bitmaps[2] ? 2 : 0;
    draw(rest, cols.lit, W - cols.lit, m->tm_X + cols.lit);
  }
  if (cols.hold > 0) {
    // The mark is kept left of the margin between the element's position and its text rectangle,
    // then drawn as two columns of the lit look.
    cols.hold = std::min<LONG>(cols.hold, W - (e->se_Position.right - e->se_TextRect.right));
    draw(1, cols.hold, 2, m->tm_X + cols.hold);
  }
  if (id == SKIN_PEAKMETER_LOWER)
    if (const SkinElement* scale = GetSkinElement(SKIN_PEAKMETER_SCALE, skin); scale && scale->se_Bitmaps[0])
      DrawSkinBitmap(scale->se_Bitmaps[0], dc, m->tm_X, m->tm_Y + m->tm_Height, &scale->se_Parts[0],
                     SKIN_DRAW_UNSCALED);
}

std::vector<BarPiece> GetMarkerBarPieces(LONG x0, LONG x1, LONG vs, LONG ve, LONG s, LONG e, LONG p,
                                         LONG (*toPixel)(LONG, void*), void* data) {
  std::vector<BarPiece> pieces;
  if (x1 <= x0) return pieces;
  if (s > e) std::swap(s, e);
  // Pixels are clamped to the bar, so a range that reaches beyond the view cannot produce a piece
  // outside x0..x1. The early return above guarantees the ordered bounds that std::clamp needs.
  auto px = [&](LONG sample) { return std::clamp(toPixel ? toPixel(sample, data) : x0, x0, x1); };
  auto add = [&](LONG from, LONG to, LONG part) {
    if (to > from) pieces.push_back({from, to, part});
  };
  // An empty range or a missing toPixel gives a single plain piece; DrawDisplayFrameParts passes a
  // null toPixel on purpose to get it.
  if (s == e || !toPixel) {
    add(x0, x1, 0);
  } else if (vs < s) {
    if (s < ve) {
      // With a bar of 0..100, a view of 0..1000, a range of 200..500 and ten samples to a pixel,
      // the pieces are 0..20 in part 0, 20..50 in part p and 50..100 in part 0. A range that ends
      // at or after ve runs on to x1 instead.
      add(x0, px(s), 0);
      if (e < ve) {
        add(px(s), px(e), p);
        add(px(e), x1, 0);
      } else {
        add(px(s), x1, p);
      }
    } else {
      add(x0, x1, 0);
    }
  } else if (e < ve) {
    // The range starts at or before the view. If it also ends at or before vs nothing of it is
    // visible, at stays x0 and the whole bar is plain.
    const LONG at = vs < e ? px(e) : x0;
    if (vs < e) add(x0, at, p);
    add(at, x1, 0);
  } else {
    add(x0, x1, p);
  }
  return pieces;
}

void DrawMarkerBar(HDC dc, LONG y, const std::vector<BarPiece>& pieces) {
  for (const BarPiece& piece : pieces) TileSkinPartRow(dc, SKIN_TOP_MARKERTILE, piece.part, piece.from, piece.to, y);
}

LONG MarkerBarRangePart(bool selected) {
  if (selected) return 1;
  return HasSkinPartBitmap(SKIN_TOP_MARKERTILE, 2, 0) ? 2 : 1;
}

LONG GetTimeFieldRow(DWORD layout, LONG display) {
  if (layout & TFL_NO_FIELDS) return -1;
  if (layout & TFL_TWO_ROWS) return display == 0 ? 2 : display == 1 ? 1 : -1;
  return display >= 0 && display < 3 ? display : -1;
}

LONG GetTimeFieldRow(const ProjektInfo* project, LONG display) {
  return project ? GetTimeFieldRow(project->pi_TimeFieldLayout, display) : -1;
}

namespace {

// A piece of the window (x, y, w, h) drawn off screen in window coordinates
// and copied to `dc` in one block.
class Composed {
 public:
  Composed(HDC dc, LONG x, LONG y, LONG w, LONG h) : target_(dc), x_(x), y_(y), w_(w), h_(h) {
    if (!dc || w <= 0 || h <= 0) return;
    mem_ = CreateCompatibleDC(dc);
    bmp_ = mem_ ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    // After a failure dc() gives the window itself, so drawing still happens, only without the
    // single copy. The destructor still frees a memory context whose bitmap could not be made.
    if (!bmp_) return;
    old_ = SelectObject(mem_, bmp_);
    // The window's present pixels are copied in first, because the destructor writes the whole
    // block back and would otherwise overwrite places the parts leave uncovered.
    BitBlt(mem_, 0, 0, w, h, dc, x, y, SRCCOPY);
    // Moving the origin lets callers keep window coordinates: for a block at (40, 10), drawing at
    // (40, 10) lands on the picture's (0, 0).
    SetViewportOrgEx(mem_, -x, -y, nullptr);
  }
  ~Composed() {
    if (bmp_) {
      // The origin goes back to zero before the copy, since BitBlt reads its source position
      // through it. The bitmap must then be deselected before it can be deleted, and the memory
      // context goes last.
      SetViewportOrgEx(mem_, 0, 0, nullptr);
      BitBlt(target_, x_, y_, w_, h_, mem_, 0, 0, SRCCOPY);
    }
    if (old_) SelectObject(mem_, old_);
    if (bmp_) DeleteObject(bmp_);
    if (mem_) DeleteDC(mem_);
  }
  Composed(const Composed&) = delete;
  Composed& operator=(const Composed&) = delete;
  // Where to draw: the picture, or the window itself when none could be made.
  HDC dc() const { return bmp_ ? mem_ : target_; }

 private:
  HDC target_;
  LONG x_, y_, w_, h_;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
};

void Buttons(const DisplayFrame& f, HDC dc, int group) {
  if (f.drawButtons) f.drawButtons(dc, group, f.data);
}

}  // namespace

void DrawDisplayFrameParts(HDC dc, const DisplayFrame& f, DWORD flags) {
  if (!dc) return;
  const LONG T = Height(SKIN_TOP_MARKERTILE, 0);
  const LONG y = f.area.top - T;
  LONG x0 = f.area.left;
  // The left corner over the header column, with the buttons on it.
  if (f.headers) {
    // The bar starts behind the left corner even when flags do not ask for the corner, so a
    // repaint of the marker bar alone lands in the same place.
    x0 = f.columnLeft + Width(SKIN_TOP_LEFTCORNER, 0);
    const LONG part = f.display == 0 ? 1 : 0;
    if ((flags & 1) && (flags & 0x1C)) {
      // The picture is copied to the window at the closing brace, so the corner and its buttons
      // must be drawn inside this block.
      Composed corner(dc, f.columnLeft, y, x0 - f.columnLeft, T);
      DrawAt(SKIN_TOP_LEFTCORNER, part, corner.dc(), f.columnLeft, y);
      if (flags & 4) Buttons(f, corner.dc(), 2);
      if (flags & 0x10) Buttons(f, corner.dc(), 4);
    } else if (flags & 1) {
      DrawAt(SKIN_TOP_LEFTCORNER, part, dc, f.columnLeft, y);
    }
  }
  DrawAt(SKIN_TOP_LEFTMARKERSTART, 0, dc, x0, y);
  x0 += Width(SKIN_TOP_LEFTMARKERSTART, 0);
  const LONG wr = Width(SKIN_TOP_RIGHTCORNER, 0);
  if (flags & 2) {
    // The selected range, else the inactive one; none: all part 0.
    LONG s = f.rangeStart, e = f.rangeEnd, p = 1;
    // An empty selected range falls back to the inactive one, which has its own part. If that is
    // empty too, or the view is not known, the bar is drawn plain.
    if (s == e) {
      s = f.inactiveStart, e = f.inactiveEnd;
      p = MarkerBarRangePart(false);
    }
    const bool none = s == e || !f.hasView;
    DrawMarkerBar(dc, y,
                  GetMarkerBarPieces(x0, f.area.right - wr, f.viewFirst, f.viewLast, none ? 0 : s, none ? 0 : e, p,
                                     none ? nullptr : f.toPixel, f.data));
  }
  if (flags & 1) {
    const LONG xr = f.area.right - wr;
    if (flags & 0x20) {
      Composed corner(dc, xr, y, wr, Height(SKIN_TOP_RIGHTCORNER, 0));
      DrawAt(SKIN_TOP_RIGHTCORNER, 0, corner.dc(), xr, y);
      Buttons(f, corner.dc(), 5);
    } else {
      DrawAt(SKIN_TOP_RIGHTCORNER, 0, dc, xr, y);
    }
  }
  // The bottom-left corner, under the header column.
  if (f.headers && (flags & 1)) {
    const LONG H = Height(SKIN_BOTTOM_LEFTCORNER, 0);
    const LONG part = f.display == 0 ? 1 : 0;
    const LONG yb = f.area.bottom - H;
    // Only display 0 has buttons in this corner; for the other displays bits 6 and 8 have no
    // effect and the corner is drawn directly.
    if (f.display == 0 && (flags & 0x140)) {
      Composed corner(dc, f.columnLeft, yb, Width(SKIN_BOTTOM_LEFTCORNER, 0), H);
      DrawAt(SKIN_BOTTOM_LEFTCORNER, part, corner.dc(), f.columnLeft, yb);
      if (flags & 0x40) Buttons(f, corner.dc(), 6);
      if (flags & 0x100) Buttons(f, corner.dc(), 8);
    } else {
      DrawAt(SKIN_BOTTOM_LEFTCORNER, part, dc, f.columnLeft, yb);
    }
  }
}
