/*
 * Draws scrollable views into the current port and runs the mouse loops that scroll, split or
 * select in them. DrawListWindow paints the regions asked for, each clipped to its place.
 * Scrolling goes through SetScroll, which clamps the position, and ScrollMoved, which shifts the
 * pixels and redraws in the region mode set for that scroll. The limits in gBars belong to one
 * view at a time, so code that uses them first compares gBars.view and refreshes when it differs.
 * Drawing and scrolling also set gCurrentView, on which the DrawObjectList family works. The
 * tracking loops block until the gesture ends.
 */
#include "kestrom/platform/Views.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/SystemColors.h"
#include "host/gdi/Text.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Scrolling.h"
#include "kestrom/shell/ShellServices.h"

namespace {

// Limits and track lengths of the view named in its view member; thumbs and ranges are kept in the
// view itself.
ScrollBarState gBars;
// 1 left, 2 right, 3 up, 4 down. A value above 0 lets AutoScrollCheck go on scrolling however far
// the mouse is from the view.
int gAutoDirection = 0;  // of the last step; -1 after a new click
// The regions RedrawViewInMode draws. A scroll sets it for one redraw and must put kRegionsFull
// back, or later redraws would leave parts out.
int gRegionMode = kRegionsFull;
// Not owned; it stays set after a draw or scroll, so the DrawObjectList calls find the view that
// was last worked on.
View* gCurrentView = nullptr;
ViewDrawer gAlternative = nullptr;

int VBarWidth() { return GetSystemMetrics(SM_CXVSCROLL); }
int HBarHeight() { return GetSystemMetrics(SM_CYHSCROLL); }
// 13 stands in while the standard line height is not positive.
int LineHeight() { return StandardLineHeight() > 0 ? StandardLineHeight() : 13; }
int InfoHeight(const View* v) { return (v->infoHeight > 0 ? v->infoHeight : LineHeight()) + 1; }

bool Has(const View* v, int32_t flag) { return (v->flags & flag) != 0; }

// Clips the port's DC to a rectangle (intersected with nothing else).
void ClipTo(HDC dc, const RECT& r) {
  // Selecting a clip region copies it, so the region can be deleted at once.
  HRGN region = CreateRectRgn(r.left, r.top, r.right, r.bottom);
  SelectClipRgn(dc, region);
  DeleteObject(region);
}

// The clip the port had (null: none), to be restored.
HRGN SaveClip(HDC dc) {
  // GetClipRgn returns 1 when the DC has a clip region. A region returned here belongs to the
  // caller until RestoreClip deletes it.
  HRGN region = CreateRectRgn(0, 0, 0, 0);
  if (GetClipRgn(dc, region) != 1) {
    DeleteObject(region);
    return nullptr;
  }
  return region;
}

// Selecting null takes the clip away, which is the state SaveClip reports with null. The saved
// region is gone after this call.
void RestoreClip(HDC dc, HRGN saved) {
  SelectClipRgn(dc, saved);
  if (saved) DeleteObject(saved);
}

// Narrows the DC's clip to `r` within what it shows now.
void NarrowClip(HDC dc, const RECT& r) { IntersectClipRect(dc, r.left, r.top, r.right, r.bottom); }

// An empty rectangle is ruled out first; RectVisible then tests against the present clip, so the
// clip has to be narrowed before asking.
bool Visible(HDC dc, const RECT& r) { return r.right > r.left && r.bottom > r.top && RectVisible(dc, &r); }

void Fill(HDC dc, const RECT& r, int sysColour) { FillRect(dc, &r, GetSysColorBrush(sysColour)); }

void Frame(HDC dc, const RECT& r, int sysColour) { FrameRect(dc, &r, GetSysColorBrush(sysColour)); }

int ArrowLength(bool vertical) { return GetSystemMetrics(vertical ? SM_CYVSCROLL : SM_CXHSCROLL); }

// The places of a bar's parts: the two arrows, the track between them and
// the thumb on it.
struct BarParts {
  RECT first{}, second{}, track{}, thumb{};
  int room = 0;  // the track less the thumb
};

// Example for a vertical bar from y 0 to 200 with arrows of 16 and a thumb of 40: the track is
// 168, the room 128, and position 50 of 100 puts the thumb 64 below the track's top, from 80 to
// 120.
BarParts MeasureBar(const RECT& bar, bool vertical, int thumb, int32_t position, int32_t maximum) {
  BarParts p;
  const int length = vertical ? bar.bottom - bar.top : bar.right - bar.left;
  // On a bar shorter than two arrows each arrow takes half: a length of 20 gives two arrows of 10
  // and no track.
  const int arrow = std::min(ArrowLength(vertical), length / 2);
  const int track = std::max(0, length - 2 * arrow);
  const int t = std::min(thumb, track);
  p.room = std::max(0, track - t);
  // The product is formed in 64 bits, since a large position times the room can overflow 32. A
  // maximum of 0 leaves the thumb at the start and avoids the division.
  const int at = maximum > 0 ? static_cast<int>(int64_t{p.room} * std::clamp(position, 0, maximum) / maximum) : 0;
  if (vertical) {
    p.first = RECT{bar.left, bar.top, bar.right, bar.top + arrow};
    p.second = RECT{bar.left, bar.bottom - arrow, bar.right, bar.bottom};
    p.track = RECT{bar.left, bar.top + arrow, bar.right, bar.bottom - arrow};
    p.thumb = RECT{bar.left + 1, p.track.top + at, bar.right - 1, p.track.top + at + t};
  } else {
    p.first = RECT{bar.left, bar.top, bar.left + arrow, bar.bottom};
    p.second = RECT{bar.right - arrow, bar.top, bar.right, bar.bottom};
    p.track = RECT{bar.left + arrow, bar.top, bar.right - arrow, bar.bottom};
    p.thumb = RECT{p.track.left + at, bar.top + 1, p.track.left + at + t, bar.bottom - 1};
  }
  return p;
}

// An arrow box with its triangle pointing away from the track.
void DrawArrow(HDC dc, const RECT& r, bool vertical, bool first) {
  Fill(dc, r, COLOR_BTNFACE);
  Frame(dc, r, COLOR_BTNSHADOW);
  const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
  // A quarter of the shorter side, but at least 2 so that the triangle stays visible in a tiny
  // box.
  const int s = std::max(2, std::min(r.right - r.left, r.bottom - r.top) / 4);
  POINT t[3];
  if (vertical) {
    // The sign of d picks the side of the tip, and the base lies half as far on the other side: in
    // a box of 16 by 16 the first arrow has its tip 4 above the centre and its base 2 below it.
    const int d = first ? -s : s;
    t[0] = POINT{cx, cy + d}, t[1] = POINT{cx - s, cy - d / 2}, t[2] = POINT{cx + s, cy - d / 2};
  } else {
    const int d = first ? -s : s;
    t[0] = POINT{cx + d, cy}, t[1] = POINT{cx - d / 2, cy - s}, t[2] = POINT{cx - d / 2, cy + s};
  }
  // System colour brushes and stock pens are shared, so they are deselected here but not deleted.
  HGDIOBJ oldBrush = SelectObject(dc, GetSysColorBrush(COLOR_BTNTEXT));
  HGDIOBJ oldPen = SelectObject(dc, GetStockObject(NULL_PEN));
  Polygon(dc, t, 3);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
}

// A bar: its arrows, the track and the thumb at its place on it.
void DrawBar(HDC dc, const RECT& bar, bool vertical, int thumb, int32_t position, int32_t maximum) {
  const BarParts p = MeasureBar(bar, vertical, thumb, position, maximum);
  Fill(dc, p.track, COLOR_SCROLLBAR);
  Frame(dc, p.track, COLOR_BTNSHADOW);
  DrawArrow(dc, p.first, vertical, true);
  DrawArrow(dc, p.second, vertical, false);
  // A bar too short for a track has an empty thumb, which is left out.
  if (p.thumb.right > p.thumb.left && p.thumb.bottom > p.thumb.top) {
    Fill(dc, p.thumb, COLOR_BTNFACE);
    Frame(dc, p.thumb, COLOR_BTNSHADOW);
  }
}

// Where the view's bars lie (empty without them).
RECT VBarRect(View* v) {
  // ViewPanes also brings the pane heights in the view up to date. The bar runs beside the first
  // pane; room for the zoom control is left at its foot when there is a single pane.
  if (!(v->flags & kViewVBar)) return RECT{};
  RECT panes[2];
  const int count = ViewPanes(v, panes);
  const int right = v->left + v->width - GetSystemMetrics(SM_CXVSCROLL);
  return RECT{right, panes[0].top, v->left + v->width,
              panes[0].bottom - (count == 1 && (v->flags & kViewVZoom) ? kZoomControl : 0)};
}

// The bar starts behind the box at the left, if there is one, and stops before the vertical bar
// and the zoom control.
RECT HBarRect(const View* v) {
  if (!(v->flags & kViewHBar)) return RECT{};
  const int barTop = v->top + v->height - GetSystemMetrics(SM_CYHSCROLL);
  const int barLeft = v->left + ((v->flags & kViewBarBox) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  const int right = v->left + v->width - ((v->flags & kViewVBar) ? GetSystemMetrics(SM_CXVSCROLL) : 0);
  return RECT{barLeft, barTop, right - ((v->flags & kViewHZoom) ? kZoomControl : 0), v->top + v->height};
}

// 8 x 8 background patterns, one byte a row (set bits grey).
constexpr uint8_t kPatternRows[kViewPatterns][8] = {
    {0x88, 0x00, 0x22, 0x00, 0x88, 0x00, 0x22, 0x00},
    {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55},
    {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},
    {0xFF, 0x80, 0x80, 0x80, 0xFF, 0x80, 0x80, 0x80},
};

// Patterns count from 1. Brushes are made on first use and then shared by the views, so callers
// must not delete them; a number outside the range gives null, which FillBackground takes as plain
// window colour.
HBRUSH PatternBrush(int pattern) {
  static HBRUSH brushes[kViewPatterns] = {};
  if (pattern < 1 || pattern > kViewPatterns) return nullptr;
  HBRUSH& brush = brushes[pattern - 1];
  if (brush) return brush;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 8, 8);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // The highest bit of a row byte is the leftmost pixel.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      SetPixel(memory, x, y, (kPatternRows[pattern - 1][y] & (0x80 >> x)) ? RGB(192, 192, 192) : RGB(255, 255, 255));
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  brush = CreatePatternBrush(bitmap);
  return brush;
}

// The content's background: the view's pattern fixed to the scrolled
// content (its origin moves with the positions), else the window colour.
void FillBackground(HDC dc, const View* v, const RECT& r, int originX, int originY) {
  HBRUSH brush = PatternBrush(v->pattern);
  if (!brush) {
    Fill(dc, r, COLOR_WINDOW);
    return;
  }
  POINT old{};
  // C++ remainders keep the sign of the dividend, so 8 is added to bring a scrolled origin into 0
  // to 7: -3 becomes 5. The old origin is put back so that other pattern fills are not shifted.
  SetBrushOrgEx(dc, ((originX % 8) + 8) % 8, ((originY % 8) + 8) % 8, &old);
  FillRect(dc, &r, brush);
  SetBrushOrgEx(dc, old.x, old.y, nullptr);
}

void DrawTitleLine(HDC dc, const View* v) {
  // The last pixel row of the title line is left to the shadow line drawn below.
  const RECT line{v->left, v->top, v->left + v->width, v->top + kTitleLineHeight - 1};
  Fill(dc, line, COLOR_BTNFACE);
  HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, v->left, v->top + kTitleLineHeight - 1, nullptr);
  LineTo(dc, v->left + v->width, v->top + kTitleLineHeight - 1);
  SelectObject(dc, old);
  DeleteObject(pen);
  const char* title = v->title && *v->title ? v->title : kNoName;
  const int mode = SetBkMode(dc, TRANSPARENT);
  const COLORREF colour = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  TextOut(dc, v->left + 4, v->top + 1, title, static_cast<int>(std::strlen(title)));
  SetTextColor(dc, colour);
  SetBkMode(dc, mode);
}

// A view may leave out drawers; a null one draws nothing.
void Run(ViewDrawer drawer, View* v, int x, int y, void* data) {
  if (drawer) drawer(v, x, y, data);
}

}  // namespace

// ---- Insets and the content ----------------------------------------------------------

int ContentLeftInset(const View* v) { return Has(v, kViewOwnInsets) ? v->leftInset : 0; }

// A negative own inset stands for none given, and the inset is then added up from the title and
// info lines.
int ContentTopInset(const View* v) {
  if (Has(v, kViewOwnInsets) && v->topInset >= 0) return v->topInset;
  return (Has(v, kViewTitle) ? HBarHeight() + 1 : 0) + (Has(v, kViewInfoLine) ? InfoHeight(v) : 0);
}

// What the content loses of the view's height: the part above it and the horizontal bar below it.
int ContentVInset(const View* v) {
  int inset = 0;
  if (Has(v, kViewOwnInsets)) {
    inset = v->topInset;
  } else {
    if (Has(v, kViewTitle)) inset += kTitleLineHeight;
    if (Has(v, kViewInfoLine)) inset += InfoHeight(v);
  }
  return inset + (Has(v, kViewHBar) ? HBarHeight() : 0);
}

int ContentHInset(const View* v) {
  return (Has(v, kViewOwnInsets) ? v->leftInset : 0) + (Has(v, kViewVBar) ? VBarWidth() : 0);
}

// The mode bits keep the left column or the header within the rectangle. Example: a view at left
// 10, 300 wide, with a bar of 16 and a left column of 40, gives 50 to 294, and 10 to 294 when the
// column is kept.
RECT GetContentRect(const View* v, int mode) {
  int x = v->left + ContentLeftInset(v), y = v->top + ContentTopInset(v);
  int w = v->width - ContentHInset(v), h = v->height - ContentVInset(v);
  if (Has(v, kViewHeaderColumn)) {
    if (!(mode & kContentKeepLeftColumn)) {
      x += v->leftColumn;
      w -= v->leftColumn;
    }
    if (!(mode & kContentKeepHeader)) {
      y += v->headerHeight;
      h -= v->headerHeight;
    }
  }
  // In a view smaller than its insets the size stops at 0, so the rectangle is empty and not
  // reversed.
  const RECT r{x, y, x + std::max(w, 0), y + std::max(h, 0)};
  // This replaces the port's clip and leaves the new one in place; the caller has to restore it.
  if ((mode & kContentClip) && Port().dc) ClipTo(Port().dc, r);
  return r;
}

// ---- Panes ------------------------------------------------------------------------------

int ViewPanes(View* v, RECT panes[2]) {
  // Splits the height below the insets into one or two panes and writes the resulting heights back
  // into the view. With 200 pixels and a second height of 60 the first pane gets 140. When the
  // second height is 0 the first height leads instead. panes[1] is filled in just when 2 is
  // returned.
  const int top = v->top + ContentTopInset(v) + (Has(v, kViewHeaderColumn) ? v->headerHeight : 0);
  const int bottom = v->top + v->height - (Has(v, kViewHBar) ? HBarHeight() : 0);
  const int left = v->left + ContentLeftInset(v);
  const int right = v->left + v->width - (Has(v, kViewVBar) ? VBarWidth() : 0);
  const int remaining = std::max(0, bottom - top);
  if (!v->paneFlag) {
    v->paneHeights[0] = static_cast<int16_t>(remaining);
    panes[0] = RECT{left, top, right, top + remaining};
    return 1;
  }
  int first;
  if (v->paneHeights[1] > 0) {
    first = remaining - v->paneHeights[1];
  } else {
    first = v->paneHeights[0];
    // A first pane that leads still leaves kPaneRemainder pixels for the second one.
    if (remaining - first < kPaneRemainder) first = remaining - kPaneRemainder;
  }
  // The order matters: the minimum comes first and the available height last, so in a very low
  // view the first pane takes what there is and the second gets 0.
  first = std::max(first, kPaneMinimum);
  first = std::min(first, remaining);
  v->paneHeights[0] = static_cast<int16_t>(first);
  v->paneHeights[1] = static_cast<int16_t>(std::max(0, remaining - first));
  panes[0] = RECT{left, top, right, top + first};
  panes[1] = RECT{left, top + first, right, bottom};
  return 2;
}

// The grip is the last kPaneGrip pixel rows of the first pane.
bool OnPaneDivider(View* v, POINT p) {
  if (!v || !v->paneFlag) return false;
  RECT panes[2];
  ViewPanes(v, panes);
  // Beside the vertical bar, whose arrow lies there.
  return p.x >= panes[0].left && p.x < panes[0].right && p.y >= panes[0].bottom - kPaneGrip && p.y < panes[0].bottom;
}

bool TrackPaneDivider(View* v, POINT mouse, void* data) {
  if (!OnPaneDivider(v, mouse)) return false;
  HWND window = MousePortWindow();
  // Read after OnPaneDivider, whose call of ViewPanes has just brought the height up to date.
  const int startHeight = v->paneHeights[0];
  CaptureMouse(window);
  // Follows the mouse while the button is down, and once more for the point
  // of the release.
  auto follow = [&] {
    // The height is worked out from the start of the drag, so limited steps do not add up to an
    // error: pressed at y 200 with height 100 and now at 230, the pane should be 130; if it is
    // 120, it is moved by 10.
    const int wanted = startHeight + Mouse().point.y - mouse.y;
    if (wanted != v->paneHeights[0]) DragPaneDivider(v, wanted - v->paneHeights[0], data);
  };
  while (StillDown() & kMouseLeft) {
    follow();
    Sleep(5);
  }
  follow();
  ReleaseMouse(window);
  return true;
}

void DragPaneDivider(View* v, int dy, void* data) {
  if (!v->paneFlag) return;
  v->paneHeights[0] = static_cast<int16_t>(v->paneHeights[0] + dy);
  // A second height of 0 makes ViewPanes start from the first height, which was just changed, and
  // work out the second anew. Without this the old second height would win and the divider would
  // not move.
  v->paneHeights[1] = 0;
  DrawListWindow(v, kRegionsPaneDrag, data);
}

// ---- Drawing ------------------------------------------------------------------------------

void DrawListWindow(View* v, int regions, void* data) {
  // Paints from top to bottom: title and info line, corner and header, then background, content
  // and left column of the panes, and the bars last. The drawers receive the origin of the
  // scrolled content, not the visible corner, and rely on the clip to cut it.
  HDC dc = Port().dc;
  if (!dc || !v) return;
  // Set before a drawer runs, because drawers may call DrawObjectList, which looks for its view
  // here.
  gCurrentView = v;
  // Runs on the first full draw; the flag set below keeps the prepare call from being repeated on
  // later draws.
  if (regions == kRegionsFull && !Has(v, kViewDrawn)) {
    if (Has(v, kViewPrepare) && v->handler) v->handler(v, kViewOpPrepare, data);
    v->flags |= kViewDrawn;
  }
  if (Has(v, kViewOwnInsets) && v->handler) {
    // The view draws itself within its rectangle.
    HRGN saved = SaveClip(dc);
    // Such a handler is not told the regions, so it is asked for the whole view in whatever mode
    // the redraw runs.
    NarrowClip(dc, RECT{v->left, v->top, v->left + v->width, v->top + v->height});
    v->handler(v, kViewOpDraw, data);
    RestoreClip(dc, saved);
    return;
  }
  // Narrowing can only shrink a clip. The parts below therefore go back to this saved clip before
  // they narrow to their own rectangle; otherwise one part's clip would cut off the next.
  HRGN saved = SaveClip(dc);
  int y = v->top;
  if (Has(v, kViewTitle)) {
    if (regions & kRegionTitle) DrawTitleLine(dc, v);
    y += kTitleLineHeight;
  }
  if (Has(v, kViewInfoLine)) {
    // The info line is redrawn together with the title, but its height is added to y in any case
    // so that the parts below keep their places.
    if ((regions & kRegionTitle) && v->info) {
      const RECT line{v->left, y, v->left + v->width, y + InfoHeight(v)};
      NarrowClip(dc, line);
      Fill(dc, line, COLOR_WINDOW);
      Run(v->info, v, v->left, y, data);
      SelectClipRgn(dc, saved);
    }
    y += InfoHeight(v);
  }
  const int x = v->left + ContentLeftInset(v);
  const int right = v->left + v->width - (Has(v, kViewVBar) ? VBarWidth() : 0);
  const int column = Has(v, kViewHeaderColumn) ? v->leftColumn : 0;
  const int header = Has(v, kViewHeaderColumn) ? v->headerHeight : 0;
  // Corner and header row above the panes; the header scrolls horizontally only.
  if (Has(v, kViewHeaderColumn)) {
    const RECT corner{x, y, x + column, y + header};
    if ((regions & kRegionCorner) && Visible(dc, corner)) {
      SelectClipRgn(dc, saved);
      NarrowClip(dc, corner);
      Run(v->corner, v, x, y, data);
    }
    const RECT headerRow{x + column, y, right, y + header};
    if ((regions & kRegionHeader) && header > 0) {
      SelectClipRgn(dc, saved);
      NarrowClip(dc, headerRow);
      // With the columns starting at 50 and a horizontal position of 100, the header is drawn from
      // -50 and the clip cuts what lies left of 50.
      if (Visible(dc, headerRow)) Run(v->header, v, x + column - v->hPosition, y, data);
    }
  }
  RECT panes[2];
  const int count = ViewPanes(v, panes);
  for (int p = 0; p < count; ++p) {
    const RECT& pane = panes[p];
    // The vertical bar scrolls the first pane; the second shows the start.
    const int scrolledTop = pane.top - (p == 0 ? v->vPosition : 0);
    const RECT content{pane.left + column, pane.top, pane.right, pane.bottom};
    if (!(regions & kRegionNoContent)) {
      SelectClipRgn(dc, saved);
      NarrowClip(dc, content);
      if (Visible(dc, content)) {
        // The pattern gets the same origin as the content, so both move together when scrolled.
        FillBackground(dc, v, content, content.left - v->hPosition, scrolledTop);
        Run(v->content, v, content.left - v->hPosition, scrolledTop, data);
      }
    }
    const RECT leftColumn{pane.left, pane.top, pane.left + column, pane.bottom};
    if ((regions & kRegionLeftColumn) && column > 0) {
      SelectClipRgn(dc, saved);
      NarrowClip(dc, leftColumn);
      // The left column follows the vertical position but not the horizontal one.
      if (Visible(dc, leftColumn)) Run(v->leftColumnDrawer, v, pane.left, scrolledTop, data);
    }
    if (p == 1 && (regions & kRegionBars)) {
      // The divider between the panes.
      SelectClipRgn(dc, saved);
      const RECT divider{pane.left, pane.top, v->left + v->width, pane.top + 1};
      // Drawn over the first pixel row of the second pane, after its content, and across the bar's
      // width as well.
      Fill(dc, divider, COLOR_WINDOWFRAME);
    }
  }
  SelectClipRgn(dc, saved);
  if (regions & kRegionBars) {
    // Drawing needs the maxima in gBars, which may still be those of another view or of an earlier
    // size.
    RefreshScrollMetrics(v);
    if (Has(v, kViewVBar)) {
      // The first pane's bar (the whole height without panes).
      DrawBar(dc, VBarRect(v), true, v->vThumb, v->vPosition, gBars.vMaximum);
      // The second pane has no bar of its own, so the strip beside it is filled.
      if (count == 2) Fill(dc, RECT{right, panes[1].top + 1, v->left + v->width, panes[1].bottom}, COLOR_BTNFACE);
    }
    if (Has(v, kViewHBar)) {
      const int barTop = v->top + v->height - HBarHeight();
      int barLeft = v->left;
      if (Has(v, kViewBarBox)) {
        Fill(dc, RECT{barLeft, barTop, barLeft + VBarWidth(), v->top + v->height}, COLOR_BTNFACE);
        barLeft += VBarWidth();
      }
      DrawBar(dc, HBarRect(v), false, v->hThumb, v->hPosition, gBars.hMaximum);
    }
    // Fills the square where the two bars would meet, which neither bar covers.
    if (Has(v, kViewSizeBox) || (Has(v, kViewHBar) && Has(v, kViewVBar)))
      Fill(dc, RECT{right, v->top + v->height - HBarHeight(), v->left + v->width, v->top + v->height},
           COLOR_BTNFACE);
  }
  // This deletes the saved region, so it must come after the last use of it.
  RestoreClip(dc, saved);
}

// ---- Bars -----------------------------------------------------------------------------------

ScrollBarState& ScrollBars() { return gBars; }

// Works out thumbs, ranges and limits from the present size and makes v the owner of gBars. The
// positions are left alone, even if they now lie past the maximum; UpdateScrollBars brings them
// back.
void RefreshScrollMetrics(View* v) {
  if (!v) return;
  const int column = Has(v, kViewHeaderColumn) ? v->leftColumn : 0;
  const int header = Has(v, kViewHeaderColumn) ? v->headerHeight : 0;
  // Two lengths are needed: the bar loses the box and the zoom control, while the visible width
  // loses the left column.
  const int barLength = v->width - (Has(v, kViewVBar) ? VBarWidth() : 0) - (Has(v, kViewBarBox) ? VBarWidth() : 0) -
                        (Has(v, kViewHZoom) ? kZoomControl : 0);
  const int visibleWidth = v->width - ContentHInset(v) - column;
  const ScrollBarMetrics h =
      HorizontalScrollMetrics(barLength, visibleWidth, v->contentWidth, GetSystemMetrics(SM_CXHSCROLL));
  v->hThumb = static_cast<int16_t>(h.thumb);
  v->hRange = h.range;
  gBars.hMinimum = 0;
  gBars.hMaximum = h.maximum;
  gBars.hTrack = h.track;
  int length, visible;
  if (v->paneFlag) {
    RECT panes[2];
    ViewPanes(v, panes);
    // The bar serves the first pane, whose height already leaves out the header.
    length = visible = panes[0].bottom - panes[0].top;
  } else {
    length = v->height - ContentVInset(v);
    visible = length - header;
  }
  if (Has(v, kViewVZoom)) length -= kZoomControl;
  // In two panes the content runs on through the second one.
  const int32_t content = v->contentHeight;
  const ScrollBarMetrics vm = VerticalScrollMetrics(length, visible, content, GetSystemMetrics(SM_CYVSCROLL));
  v->vThumb = static_cast<int16_t>(vm.thumb);
  v->vRange = vm.range;
  gBars.vMinimum = 0;
  gBars.vMaximum = vm.maximum;
  gBars.vTrack = vm.track;
  // Marks whose limits these are; the other calls skip the refresh as long as this matches their
  // view.
  gBars.view = v;
}

namespace {

// Moves the content by the change of a position and redraws only what was
// uncovered.
void ScrollMoved(View* v, int dx, int dy, void* data) {
  // Called after the position has changed, so the redraw uses the new origin. Without a DC the
  // position stays changed and the picture is left to a later draw.
  HDC dc = Port().dc;
  if (!dc || (dx == 0 && dy == 0)) return;
  RECT area;
  if (dy && v->paneFlag) {
    // Only the first pane (with its part of the left column) scrolls.
    RECT panes[2];
    ViewPanes(v, panes);
    area = panes[0];
  } else {
    // A horizontal scroll takes the header along and a vertical one the left column, so that they
    // stay in line with the content.
    area = GetContentRect(v, dx ? kContentKeepHeader : kContentKeepLeftColumn);
  }
  HRGN saved = SaveClip(dc);
  ScrollPortContents(area, dx, dy);
  gRegionMode = dx ? kRegionsHScroll : kRegionsVScroll;
  RedrawViewInMode(v, data);
  // Back to full before anything else can redraw through RedrawViewInMode.
  gRegionMode = kRegionsFull;
  ClearPortClipRegion();
  RestoreClip(dc, saved);
  // The bars show the new positions.
  DrawListWindow(v, kRegionBars | kRegionNoContent, data);
}

// The position a value comes to on a bar (clamped to its limits).
int32_t Clamped(const View* v, bool horizontal, bool relative, int32_t value) {
  // A view without a horizontal bar stays at position 0 whatever is asked.
  if (horizontal && !Has(v, kViewHBar)) return 0;
  const int32_t position = horizontal ? v->hPosition : v->vPosition;
  // Added in 64 bits, so a large relative step cannot overflow. An absolute 0x7FFFFFFF comes out
  // as the maximum, which is how ScrollCommand reaches the end.
  const int64_t wanted = relative ? int64_t{position} + value : value;
  const int32_t lo = horizontal ? gBars.hMinimum : gBars.vMinimum;
  const int32_t hi = horizontal ? gBars.hMaximum : gBars.vMaximum;
  // std::clamp needs an upper limit no lower than the lower one, hence the max.
  return static_cast<int32_t>(std::clamp<int64_t>(wanted, lo, std::max(lo, hi)));
}

// Passes on the distance really moved: from 90 with a maximum of 100, a step of 25 ends at 100 and
// shifts the picture by 10. Nothing is drawn when the position does not change.
void SetScroll(View* v, bool horizontal, bool relative, int32_t value, void* data) {
  if (!v) return;
  gCurrentView = v;
  // The limits are refreshed just for a change of view. After a change in the size of the content
  // or the view, UpdateScrollBars has to run first, or the old limits apply.
  if (gBars.view != v) RefreshScrollMetrics(v);
  int32_t& position = horizontal ? v->hPosition : v->vPosition;
  const int32_t before = position;
  position = Clamped(v, horizontal, relative, value);
  const int moved = position - before;
  if (moved) ScrollMoved(v, horizontal ? moved : 0, horizontal ? 0 : moved, data);
}

}  // namespace

void SetHScroll(View* v, bool relative, int32_t value, void* data) { SetScroll(v, true, relative, value, data); }
void SetVScroll(View* v, bool relative, int32_t value, void* data) { SetScroll(v, false, relative, value, data); }

// Codes 0 to 3 are page up, page down, start and end; 4 to 7 the same for left and right; 8 and 9
// move by a third of the width, 10 and 11 by an eighth. Other codes do nothing.
void ScrollCommand(View* v, int code) {
  if (!v || code < 0 || code > 11) return;
  // The vertical commands let the window follow the song again as it
  // wants; the others stop it following while playing.
  if (code <= 3 && v->verticalFollow) v->verticalFollow(v);
  if (code > 3 && v->stopFollow) v->stopFollow(v);
  const RECT c = GetContentRect(v, 0);
  int e = c.bottom - c.top, f = c.right - c.left;
  if (v->paneFlag) {
    RECT panes[2];
    ViewPanes(v, panes);
    // With two panes a page is the height of the first one, since that is the part that scrolls.
    e = panes[0].bottom - panes[0].top;
  }
  switch (code) {
    // A page keeps a sixteenth of the old content in sight: with a height of 320 it moves by 300.
    case 0: SetVScroll(v, true, e / 16 - e); break;
    case 1: SetVScroll(v, true, e - e / 16); break;
    case 2: SetVScroll(v, false, 0); break;
    case 3: SetVScroll(v, false, 0x7FFFFFFF); break;
    case 4: SetHScroll(v, true, f / 16 - f); break;
    case 5: SetHScroll(v, true, f - f / 16); break;
    case 6: SetHScroll(v, false, 0); break;
    case 7: SetHScroll(v, false, 0x7FFFFFFF); break;
    case 8: SetHScroll(v, true, f / -3); break;
    case 9: SetHScroll(v, true, f / 3); break;
    case 10: SetHScroll(v, true, f / -8); break;
    case 11: SetHScroll(v, true, f / 8); break;
    default: break;
  }
}

// ---- Automatic scrolling --------------------------------------------------------------------

void ResetAutoScroll() {
  // The negative value marks a new click; the next AutoScrollCheck turns it into 0 and lets the
  // first step go without a wait.
  gAutoDirection = -1;
  AutoScroll() = AutoScrollState{};
}

// Tells whether the mouse asks for scrolling and leaves the distances in the pending values, which
// AutoScrollStep then uses. Both axes can be pending at once; the returned direction is then the
// horizontal one. 0 means nothing to scroll or too early for the next step.
int AutoScrollCheck(View* v, int mode, POINT mouse) {
  AutoScrollState& a = AutoScroll();
  if (gAutoDirection < 0) {
    gAutoDirection = 0;
    a.timed = false;
  }
  // The signed difference keeps the comparison right when the tick counter wraps.
  if (a.timed && static_cast<int32_t>(SysTicks() - a.nextStep) < 0) return 0;
  if (gBars.view != v) RefreshScrollMetrics(v);
  RECT c;
  if (v->paneFlag) {
    RECT panes[2];
    ViewPanes(v, panes);
    c = panes[0];
    c.left += Has(v, kViewHeaderColumn) ? v->leftColumn : 0;
  } else {
    c = GetContentRect(v, 0);
  }
  // While strict is false the mouse has to be within 32 pixels of the view for a scroll to begin.
  // A scroll already under way, or a mode bit outside 0x300, lifts that limit.
  const bool strict = gAutoDirection > 0 || (mode & ~0x300) != 0;
  a.pendingH = a.pendingV = 0;
  int direction = 0;
  // Bit 0x100 turns horizontal scrolling off, bit 0x200 vertical.
  if (!(mode & 0x100)) {
    if (mouse.x < c.left && (strict || mouse.x >= v->left - 32) && v->hPosition > gBars.hMinimum) {
      direction = 1;
      // Distances are negative to the left and above and positive on the other sides. With content
      // from 50 to 294, a mouse at 42 gives -8 and one at 294 gives 1, so a pending axis is not 0.
      a.pendingH = mouse.x - c.left;
    } else if (mouse.x >= c.right && (strict || mouse.x < v->left + v->width + 32) && v->hPosition < gBars.hMaximum) {
      direction = 2;
      a.pendingH = mouse.x - c.right + 1;
    }
  }
  if (!(mode & 0x200)) {
    if (mouse.y < c.top && (strict || mouse.y >= v->top - 32) && v->vPosition > gBars.vMinimum) {
      direction = direction ? direction : 3;
      a.pendingV = std::min<int>(-1, mouse.y - c.top);
    } else if (mouse.y >= c.bottom && (strict || mouse.y < v->top + v->height + 32) &&
               v->vPosition < gBars.vMaximum) {
      direction = direction ? direction : 4;
      a.pendingV = mouse.y - c.bottom + 1;
    }
  }
  return direction;
}

// Carries out what AutoScrollCheck left pending and reports the distances really moved, which can
// be shorter near the limits. The result is 1 when something was pending, even if the position
// could not change.
int AutoScrollStep(View* v, int* dx, int* dy, bool keepFollow, void* data) {
  AutoScrollState& a = AutoScroll();
  int movedH = 0, movedV = 0;
  const bool any = a.pendingH || a.pendingV;
  if (a.pendingH) {
    const int32_t before = v->hPosition;
    SetHScroll(v, true, AutoScrollSpeed(a.pendingH), data);
    movedH = v->hPosition - before;
    // Replaced by the real movement, so the pending value is 0 when the limit was already reached.
    a.pendingH = movedH;
    gAutoDirection = movedH < 0 ? 1 : movedH > 0 ? 2 : gAutoDirection;
  }
  if (a.pendingV) {
    const int32_t before = v->vPosition;
    SetVScroll(v, true, AutoScrollSpeed(a.pendingV), data);
    movedV = v->vPosition - before;
    a.pendingV = movedV;
    gAutoDirection = movedV < 0 ? 3 : movedV > 0 ? 4 : gAutoDirection;
  }
  if (dx) *dx = movedH;
  if (dy) *dy = movedV;
  // The window scrolled away from the song position no longer follows it.
  if ((movedH || movedV) && !keepFollow) v->follow = false;
  return any ? 1 : 0;
}

// ---- The marquee ------------------------------------------------------------------------------

RECT TrackMarquee(View* v, MarqueeChanged changed, void* data) {
  // Blocks until the left button is released and returns the marquee, placed for the scroll
  // positions the view has at the end. changed is called for the updates in the loop, not for the
  // starting rectangle.
  MarqueeState& m = Marquee();
  HWND window = MousePortWindow();
  ResetAutoScroll();
  // Following is switched off during the gesture and put back at the end, including any change a
  // scroll step made to it.
  const bool follow = v->follow;
  const uint32_t start = SysTicks();
  bool followStopped = false;
  POINT mouse = Mouse().point;
  UpdateMarquee(1, mouse.x, mouse.y);
  CaptureMouse(window);
  POINT last = mouse;
  // Moves the marquee's points with the content scrolled by (dx, dy).
  auto offset = [&](int dx, int dy) {
    // Scrolling right by 10 moves the content 10 to the left, so an anchor at 100 goes to 90 and
    // stays on the same spot of the content.
    m.anchor.x -= dx;
    m.anchor.y -= dy;
    OffsetRect(&m.current, -dx, -dy);
  };
  while (StillDown() & kMouseLeft) {
    mouse = Mouse().point;
    // More than 40 ticks is about 200 ms at 5 ms a tick, so a short click does not interrupt the
    // following unless the view asks for that at once.
    if (!followStopped && ((v->byteFlags & kViewMarqueeStopsFollow) || SysTicks() - start > 40)) {
      v->follow = false;
      followStopped = true;
    }
    // Mode 1 lifts the 32 pixel limit, so the marquee scrolls however far out the mouse is. The
    // marquee is erased before the step, because scrolling would carry its pixels along with the
    // content.
    if (AutoScrollCheck(v, 1, mouse)) {
      DrawMarquee();  // erased
      int dx = 0, dy = 0;
      AutoScrollStep(v, &dx, &dy);
      // The marquee keeps its place on the content.
      offset(dx, dy);
      UpdateMarquee(2, mouse.x, mouse.y);
      if (changed) changed(m.current, data);
    } else if (mouse.x == last.x && mouse.y == last.y) {
      // The periodic step while the mouse rests; it may scroll the view
      // (follow mode), and the marquee goes with the content.
      const int32_t h = v->hPosition, vv = v->vPosition;
      if (v->periodic) {
        v->periodic(v, data);
      } else {
        MSG msg;
        // This loop holds up the normal message loop, so timer messages are served here, one each
        // time the mouse is found at rest.
        if (PeekMessage(&msg, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessage(&msg);
      }
      if (v->hPosition != h || v->vPosition != vv) {
        DrawMarquee();
        offset(v->hPosition - h, v->vPosition - vv);
        UpdateMarquee(2, mouse.x, mouse.y);
        if (changed) changed(m.current, data);
      }
      Sleep(5);
    } else {
      UpdateMarquee(0, mouse.x, mouse.y);
      if (changed) changed(m.current, data);
    }
    last = mouse;
  }
  ReleaseMouse(window);
  DrawMarquee();  // erased
  // The marquee is off the screen now, and the flag has to say the same.
  m.shown = false;
  v->follow = follow;
  return m.current;
}

// ---- Hand scrolling -------------------------------------------------------------------------

namespace {

// The hand's icon for the directions it can scroll: arrows drawn white on
// black (an XOR with the inverted source draws it and a second drawing takes
// it away).
HBITMAP HandIcon(bool horizontal, bool vertical) {
  static HBITMAP icons[3] = {};
  // 0 for both directions, 1 horizontal, 2 vertical. The bitmaps are kept and shared, so callers
  // must not delete them.
  const int which = horizontal && vertical ? 0 : horizontal ? 1 : 2;
  if (icons[which]) return icons[which];
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, kHandIconSize, kHandIconSize);
  HGDIOBJ old = SelectObject(memory, bitmap);
  const RECT all{0, 0, kHandIconSize, kHandIconSize};
  FillRect(memory, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(0, 0, 0));
  HGDIOBJ oldPen = SelectObject(memory, pen);
  const int c = kHandIconSize / 2;
  auto line = [&](int x1, int y1, int x2, int y2) {
    MoveToEx(memory, x1, y1, nullptr);
    LineTo(memory, x2, y2);
  };
  if (horizontal) {
    line(3, c, kHandIconSize - 3, c);
    line(3, c, 8, c - 5), line(3, c, 8, c + 5);
    line(kHandIconSize - 3, c, kHandIconSize - 8, c - 5), line(kHandIconSize - 3, c, kHandIconSize - 8, c + 5);
  }
  if (vertical) {
    line(c, 3, c, kHandIconSize - 3);
    line(c, 3, c - 5, 8), line(c, 3, c + 5, 8);
    line(c, kHandIconSize - 3, c - 5, kHandIconSize - 8), line(c, kHandIconSize - 3, c + 5, kHandIconSize - 8);
  }
  SelectObject(memory, oldPen);
  DeleteObject(pen);
  // The finished bitmap has to leave this DC, because a bitmap can be selected into one memory DC
  // at a time and DrawHandIcon selects it again.
  SelectObject(memory, old);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  icons[which] = bitmap;
  return bitmap;
}

// Centred on the point where the gesture started. Calls must come in pairs: the second one at the
// same place removes what the first drew.
void DrawHandIcon(const HandScrollState& s) {
  HDC dc = Port().dc;
  if (!dc) return;
  HDC memory = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(memory, HandIcon(s.horizontal, s.vertical));
  BitBlt(dc, s.start.x - kHandIconSize / 2, s.start.y - kHandIconSize / 2, kHandIconSize, kHandIconSize, memory, 0, 0,
         kHandIconRop);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// The direction cursors run clockwise from 303 for up to 310 for up and left; without movement the
// cursor shows which axes can scroll.
int DirectionCursor(int dx, int dy, const HandScrollState& s) {
  if (dx == 0 && dy == 0)
    return s.horizontal && s.vertical ? kHandCursorBoth : s.horizontal ? kHandCursorHorizontal : kHandCursorVertical;
  const int ax = std::abs(dx), ay = std::abs(dy);
  // A direction is diagonal when neither distance is twice the other or more: (10, 6) gives 306,
  // down and right, while (10, 5) gives 305, right.
  const bool diagonal = ax < 2 * ay && ay < 2 * ax;
  if (diagonal) {
    if (dy < 0) return dx > 0 ? 304 : 310;
    return dx > 0 ? 306 : 308;
  }
  if (ax > ay) return dx > 0 ? 305 : 309;
  return dy < 0 ? 303 : 307;
}

}  // namespace

// Must succeed before HandScrollStep is called: it makes gBars belong to v and fills in the state.
// It returns false, with the cursor unchanged, when neither axis has a bar and a range to scroll.
bool StartHandScroll(View* v, POINT mouse, bool push, HandScrollState* s) {
  if (!v || !s) return false;
  if (gBars.view != v) RefreshScrollMetrics(v);
  *s = HandScrollState{};
  s->horizontal = Has(v, kViewHBar) && v->hRange > 1;
  s->vertical = Has(v, kViewVBar) && v->vRange > 1;
  if (!s->horizontal && !s->vertical) return false;
  s->start = s->last = mouse;
  s->push = push;
  s->cursor = DirectionCursor(0, 0, *s);
  SetCursorId(s->cursor);
  return true;
}

// With push the speed depends on the distance from the start: 30 pixels away scrolls 15 a step,
// for as long as the mouse stays there. Otherwise the content moves with the mouse since the last
// step. Returns the distance really scrolled.
POINT HandScrollStep(View* v, HandScrollState* s, POINT mouse) {
  int dx, dy;
  if (s->push) {
    dx = (mouse.x - s->start.x) / 2;
    dy = (mouse.y - s->start.y) / 2;
  } else {
    dx = mouse.x - s->last.x;
    dy = mouse.y - s->last.y;
    const int hDivisor = v->width - v->hThumb - 16, vDivisor = v->height - v->vThumb - 32;
    // Enlarges a drag so that crossing the view can cover a longer range: with width 316, thumb
    // 100 and range 1000 the divisor is 200, and 4 pixels of mouse scroll 20. Ranges no longer
    // than the divisor stay one to one.
    if (hDivisor > 0 && hDivisor < v->hRange) dx = static_cast<int>(int64_t{dx} * v->hRange / hDivisor);
    if (vDivisor > 0 && vDivisor < v->vRange) dy = static_cast<int>(int64_t{dy} * v->vRange / vDivisor);
  }
  s->last = mouse;
  if (!s->horizontal) dx = 0;
  if (!s->vertical) dy = 0;
  // Within what is left of each range.
  dx = std::clamp(dx, gBars.hMinimum - v->hPosition, std::max(gBars.hMinimum, gBars.hMaximum) - v->hPosition);
  dy = std::clamp(dy, gBars.vMinimum - v->vPosition, std::max(gBars.vMinimum, gBars.vMaximum) - v->vPosition);
  const int cursor = DirectionCursor(dx, dy, *s);
  if (cursor != s->cursor) {
    s->cursor = cursor;
    SetCursorId(cursor);
  }
  POINT moved{0, 0};
  // Steps of a single pixel are passed over.
  if (std::abs(dx) > 1 || std::abs(dy) > 1) {
    // Taken off before scrolling and drawn again after it; otherwise its pixels would move with
    // the content and the next drawing could not remove them.
    if (s->push) DrawHandIcon(*s);
    const int32_t h = v->hPosition, vv = v->vPosition;
    if (dx) SetHScroll(v, true, dx);
    if (dy) SetVScroll(v, true, dy);
    moved = POINT{v->hPosition - h, v->vPosition - vv};
    if (s->push) DrawHandIcon(*s);
    s->moved = true;
  }
  return moved;
}

// Runs until a click ends it. With the button down at the start and no Shift, the content is
// dragged; started without the button or with Shift, it is pushed.
void HandScroll(View* v) {
  HWND window = MousePortWindow();
  const bool leftDown = (StillDown() & kMouseLeft) != 0;
  HandScrollState s;
  if (!StartHandScroll(v, Mouse().point, !leftDown || (ModifierFlags() & kModShift), &s)) return;
  CaptureMouse(window);
  if (s.push) DrawHandIcon(s);
  bool wasDown = leftDown;
  for (;;) {
    const bool down = (StillDown() & kMouseLeft) != 0;
    // Letting go without having scrolled does not end the loop; it goes on until the next click,
    // Escape or the end of the window.
    if (wasDown && !down && s.moved) break;  // released after a move
    if (!wasDown && down) break;             // the next click
    if (!window || !IsWindow(window) || EscapeDown()) break;
    wasDown = down;
    HandScrollStep(v, &s, Mouse().point);
    Sleep(10);
  }
  ReleaseMouse(window);
  // Removes the icon drawn before the loop; the steps in between leave it on the screen.
  if (s.push) DrawHandIcon(s);
  SetCursorId(kArrowCursor);
}

// ---- Redraws in a mode and drawing into the current view -----------------------------------

int& ViewRegionMode() { return gRegionMode; }

void RedrawViewInMode(View* v, void* data) {
  if (!v) return;
  // A view with its own frame handler takes over the whole redraw; for the others pen and colours
  // are reset first, so leftovers from earlier drawing do not show.
  if (Has(v, kViewHandlerFrame) && v->handler) {
    v->handler(v, kViewOpFrame, data);
    return;
  }
  NormalForeColor();
  NormalBackColor();
  PenNormal();
  DrawListWindow(v, gRegionMode, data);
}

View*& CurrentListView() { return gCurrentView; }
ViewDrawer& AlternativeDrawer() { return gAlternative; }

namespace {

// Runs a routine clipped to `area` at (x, y) with the alternative drawer set.
void RunClipped(View* v, const RECT& area, int x, int y, ViewDrawer routine, void* data, ViewDrawer alternative) {
  HDC dc = Port().dc;
  // Returns before SaveClip, so no region is left to delete.
  if (!dc || !routine || area.right <= area.left || area.bottom <= area.top) return;
  HRGN saved = SaveClip(dc);
  NarrowClip(dc, area);
  // The drawer set before is kept and put back, which lets a routine call these functions again
  // from inside.
  const ViewDrawer before = gAlternative;
  gAlternative = alternative;
  if (Visible(dc, area)) routine(v, x, y, data);
  gAlternative = before;
  RestoreClip(dc, saved);
}

}  // namespace

void DrawObjectList(ViewDrawer routine, void* data) { DrawObjectListAt(routine, data, nullptr); }

// Works on the current view and gives the routine the scrolled origin. With two panes it draws the
// first one.
void DrawObjectListAt(ViewDrawer routine, void* data, ViewDrawer alternative) {
  View* v = gCurrentView;
  if (!v) return;
  if (v->paneFlag) {
    DrawObjectListPane(routine, data, alternative, 0);
    return;
  }
  const RECT c = GetContentRect(v, 0);
  RunClipped(v, c, c.left - v->hPosition, c.top - v->vPosition, routine, data, alternative);
}

void DrawObjectListPane(ViewDrawer routine, void* data, ViewDrawer alternative, int pane) {
  View* v = gCurrentView;
  if (!v) return;
  RECT panes[2];
  const int count = ViewPanes(v, panes);
  // Pane 1 does not exist while the view is undivided; asking for it draws nothing.
  if (pane < 0 || pane >= count) return;
  const int column = Has(v, kViewHeaderColumn) ? v->leftColumn : 0;
  RECT c = panes[pane];
  c.left += column;
  // The bar scrolls the first pane; the second shows the start.
  const int top = c.top - (pane == 0 ? v->vPosition : 0);
  RunClipped(v, c, c.left - v->hPosition, top, routine, data, alternative);
}

void DrawLeftColumn(ViewDrawer routine, void* data, ViewDrawer alternative) {
  View* v = gCurrentView;
  if (!v || !Has(v, kViewHeaderColumn) || v->leftColumn <= 0) return;
  const RECT c = GetContentRect(v, kContentKeepLeftColumn);
  // One pixel narrower than the column, so the routine cannot draw over the column's last pixel
  // line.
  const RECT strip{c.left, c.top, c.left + v->leftColumn - 1, c.bottom};
  RunClipped(v, strip, c.left, c.top - v->vPosition, routine, data, alternative);
}

// Hands the info line over to the window. With the flag cleared the view's insets shrink by the
// line's height, and a second call does nothing. The window keeps a pointer to the view, which
// therefore has to outlive that use.
void TakeInfoLine(WindowRec* window, View* v) {
  if (!window || !v || !Has(v, kViewInfoLine)) return;
  window->statusLine = v->info;
  window->statusView = v;
  v->info = nullptr;
  v->flags &= ~kViewInfoLine;
}

// ---- Origins, drags and changed content ------------------------------------------------------

void SetScrollOrigin(View* v, bool relative, int32_t h, int32_t vv, void* data) {
  // Sets both positions and then redraws once in the origin mode, without shifting pixels; the
  // redraw runs even if neither position changed.
  if (!v) return;
  gCurrentView = v;
  if (gBars.view != v) RefreshScrollMetrics(v);
  v->hPosition = Clamped(v, true, relative, h);
  v->vPosition = Clamped(v, false, relative, vv);
  gRegionMode = kRegionsOrigin;
  RedrawViewInMode(v, data);
  gRegionMode = kRegionsFull;
}

void SetHScrollDuringDrag(View* v, bool relative, int32_t value, void* data) {
  // A drag keeps the metrics of the bars it works on.
  const bool dragging = Mouse().buttons != 0;
  // A scroll redraws the bars, which works out the metrics anew. Putting the copy back keeps the
  // maximum the drag was measured with, so the thumb does not jump under the mouse.
  const ScrollBarState saved = gBars;
  SetHScroll(v, relative, value, data);
  if (dragging) gBars = saved;
}

// To be called when the size of the view or its content has changed. A thumb of 0 on either axis
// means there are no metrics to update yet, and the call does nothing.
void UpdateScrollBars(View* v, void* data) {
  if (!v || !v->hThumb || !v->vThumb) return;
  RefreshScrollMetrics(v);
  // Setting a position to itself applies the new limits: if the maximum falls from 500 to 300, a
  // position of 400 becomes 300 and the content scrolls there.
  SetHScroll(v, false, v->hPosition, data);
  SetVScroll(v, false, v->vPosition, data);
  // Drawn even when nothing moved, since the thumbs may have changed size.
  if (Port().dc) DrawListWindow(v, kRegionBars | kRegionNoContent, data);
}

// True tells the caller that the limits were worked out anew; false that v already owned them or
// that nothing applied.
bool CheckScrollMetrics(View* v, ViewObject current) {
  if (!v || current == kViewOtherObject || gBars.view == v) return false;
  RefreshScrollMetrics(v);
  return true;
}

// Returns true when the action ran. Views whose id is listed in kViewIdsWithoutAction are passed
// over even if they have one.
bool RunViewAction(View* v, bool objectCurrent, void* data) {
  if (!v || !Has(v, kViewHasAction) || !objectCurrent || !v->action) return false;
  for (int16_t id : kViewIdsWithoutAction)
    if (v->id == id) return false;
  v->action(v, data);
  return true;
}

// ---- Clicks on the bars -----------------------------------------------------------------------

namespace {

// Right and bottom edges lie outside, so neighbouring parts do not share a pixel.
bool In(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

ViewBarPart ViewBarPartAt(View* v, POINT p) {
  if (!v) return kBarNone;
  // Refreshed first, because the thumb's place is measured with the limits in gBars.
  if (gBars.view != v) RefreshScrollMetrics(v);
  const RECT vb = VBarRect(v), hb = HBarRect(v);
  if (Has(v, kViewVBar) && In(vb, p)) {
    const BarParts b = MeasureBar(vb, true, v->vThumb, v->vPosition, gBars.vMaximum);
    if (In(b.first, p)) return kBarLineUp;
    if (In(b.second, p)) return kBarLineDown;
    // The arrows have been ruled out, so what is left is the track before the thumb, behind it, or
    // the thumb itself.
    if (p.y < b.thumb.top) return kBarPageUp;
    if (p.y >= b.thumb.bottom) return kBarPageDown;
    return kBarThumbV;
  }
  if (Has(v, kViewHBar) && In(hb, p)) {
    const BarParts b = MeasureBar(hb, false, v->hThumb, v->hPosition, gBars.hMaximum);
    if (In(b.first, p)) return kBarLineLeft;
    if (In(b.second, p)) return kBarLineRight;
    if (p.x < b.thumb.left) return kBarPageLeft;
    if (p.x >= b.thumb.right) return kBarPageRight;
    return kBarThumbH;
  }
  return kBarNone;
}

namespace {

// One step of a click held on an arrow or the track.
void BarStep(View* v, ViewBarPart part, void* data) {
  // Arrows move by a fixed distance and the track by a page through ScrollCommand, which also runs
  // the view's follow calls.
  switch (part) {
    case kBarLineUp: SetVScroll(v, true, -kBarLineStep, data); break;
    case kBarLineDown: SetVScroll(v, true, kBarLineStep, data); break;
    case kBarPageUp: ScrollCommand(v, 0); break;
    case kBarPageDown: ScrollCommand(v, 1); break;
    case kBarLineLeft: SetHScroll(v, true, -kBarLineStep, data); break;
    case kBarLineRight: SetHScroll(v, true, kBarLineStep, data); break;
    case kBarPageLeft: ScrollCommand(v, 4); break;
    case kBarPageRight: ScrollCommand(v, 5); break;
    default: break;
  }
}

}  // namespace

// Blocks until the button is released and returns false at once, without capturing the mouse, when
// the click is not on a bar.
bool TrackViewBar(View* v, POINT mouse, void* data) {
  const ViewBarPart part = ViewBarPartAt(v, mouse);
  if (part == kBarNone) return false;
  HWND window = MousePortWindow();
  CaptureMouse(window);
  if (part == kBarThumbV || part == kBarThumbH) {
    // The thumb follows the mouse along the track.
    const bool vertical = part == kBarThumbV;
    // Measured once at the start; the whole drag uses this room, maximum and starting position.
    const BarParts b = vertical ? MeasureBar(VBarRect(v), true, v->vThumb, v->vPosition, gBars.vMaximum)
                                : MeasureBar(HBarRect(v), false, v->hThumb, v->hPosition, gBars.hMaximum);
    const int32_t from = vertical ? v->vPosition : v->hPosition;
    const int32_t maximum = vertical ? gBars.vMaximum : gBars.hMaximum;
    auto follow = [&] {
      const POINT now = Mouse().point;
      const int moved = vertical ? now.y - mouse.y : now.x - mouse.x;
      // Turns mouse pixels into content pixels: with a room of 128 and a maximum of 640, moving 10
      // along the track scrolls 50 from the start. Without room the position stays.
      const int32_t to = b.room > 0 ? from + static_cast<int32_t>(int64_t{moved} * maximum / b.room) : from;
      if (vertical)
        SetVScroll(v, false, to, data);
      else
        SetHScrollDuringDrag(v, false, to, data);
    };
    while (StillDown() & kMouseLeft) {
      follow();
      Sleep(5);
    }
    follow();  // where it was let go
  } else {
    // A step at once, then after a pause repeated while the mouse stays on
    // the part.
    BarStep(v, part, data);
    const uint32_t start = SysTicks();
    uint32_t next = start + 60;  // 300 ms
    while (StillDown() & kMouseLeft) {
      const uint32_t now = SysTicks();
      // The signed difference keeps this right when the tick counter wraps.
      if (static_cast<int32_t>(now - next) >= 0) {
        // The part is looked up again each time, so paging stops when the thumb arrives under the
        // mouse, and it resumes if the mouse returns to the part first pressed.
        if (ViewBarPartAt(v, Mouse().point) == part) BarStep(v, part, data);
        next = now + 10;  // every 50 ms
      }
      Sleep(5);
    }
  }
  ReleaseMouse(window);
  return true;
}
