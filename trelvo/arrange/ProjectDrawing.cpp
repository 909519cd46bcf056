#include "trelvo/arrange/ProjectDrawing.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/RulerMarks.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/arrange/TimeGrid.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayPosition.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProjectChecks.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/ArrangementSkinDrawing.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using WindowDC = ProjectWindowDC;

LONG TrackCount(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

LONG TrackIndex(const ProjektInfo* p, const SampleInfo* track) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels)); t; t = NextEntry(t), ++n)
    if (t == track) return n;
  return -1;
}

// Off-screen bitmaps kept from one drawing to the next, so that a redraw
// does not make and clear a new bitmap of every display each time; a few
// per thread, one per size and pixel format, each lent to one OffScreen at a
// time. Palette formats are not kept (their colours come from the target).
struct KeptBitmap {
  HBITMAP bitmap = nullptr;
  LONG width = 0, height = 0;
  int bits = 0;
  bool lent = false;
  unsigned used = 0;
};
constexpr int kKeptBitmaps = 4;
thread_local KeptBitmap gKept[kKeptBitmaps];
thread_local unsigned gKeptClock = 0;

// The pixel format of the bitmap a memory DC draws into (0: a window's).
int TargetBits(HDC target) {
  BITMAP info{};
  HGDIOBJ b = GetCurrentObject(target, OBJ_BITMAP);
  return b && GetObject(b, sizeof info, &info) ? info.bmBitsPixel : 0;
}

KeptBitmap* LendBitmap(HDC target, LONG w, LONG h) {
  const int bits = TargetBits(target);
  if (bits > 0 && bits <= 8) return nullptr;
  KeptBitmap* spare = nullptr;
  for (KeptBitmap& k : gKept) {
    if (k.lent) continue;
    if (k.bitmap && k.width == w && k.height == h && k.bits == bits) {
      spare = &k;
      break;
    }
    if (!spare || !k.bitmap || (spare->bitmap && k.used < spare->used)) spare = &k;
  }
  if (!spare) return nullptr;
  if (!spare->bitmap || spare->width != w || spare->height != h || spare->bits != bits) {
    if (spare->bitmap) DeleteObject(spare->bitmap);
    *spare = KeptBitmap{};
    spare->bitmap = CreateCompatibleBitmap(target, w, h);
    if (!spare->bitmap) return nullptr;
    spare->width = w;
    spare->height = h;
    spare->bits = bits;
  }
  spare->lent = true;
  spare->used = ++gKeptClock;
  return spare;
}

// A bitmap standing for a rectangle (in oriented coordinates) of the
// target; drawing into dc() uses the target's coordinates, Blit copies it
// back in one piece. Unless the caller covers it whole, the bitmap starts
// as a copy of what the target shows (a kept bitmap holds the last drawing).
class OffScreen {
 public:
  OffScreen(const ProjektInfo* p, HDC target, LONG left, LONG top, LONG width, LONG height, bool covered = false)
      : target_(target), rect_(OrientedRect(p, left, top, left + width, top + height)) {
    const LONG w = rect_.right - rect_.left, h = rect_.bottom - rect_.top;
    if (w <= 0 || h <= 0) return;
    mem_ = CreateCompatibleDC(target);
    if (!mem_) return;
    kept_ = LendBitmap(target, w, h);
    bmp_ = kept_ ? kept_->bitmap : CreateCompatibleBitmap(target, w, h);
    if (!bmp_) return;
    old_ = SelectObject(mem_, bmp_);
    if (!covered) BitBlt(mem_, 0, 0, w, h, target, rect_.left, rect_.top, SRCCOPY);
    SetViewportOrgEx(mem_, -rect_.left, -rect_.top, nullptr);
  }
  ~OffScreen() {
    if (old_) SelectObject(mem_, old_);
    if (kept_) kept_->lent = false;
    else if (bmp_) DeleteObject(bmp_);
    if (mem_) DeleteDC(mem_);
  }
  OffScreen(const OffScreen&) = delete;
  OffScreen& operator=(const OffScreen&) = delete;
  bool ok() const { return bmp_ != nullptr; }
  HDC dc() const { return mem_; }
  void Blit() {
    SetViewportOrgEx(mem_, 0, 0, nullptr);
    BitBlt(target_, rect_.left, rect_.top, rect_.right - rect_.left, rect_.bottom - rect_.top, mem_, 0, 0, SRCCOPY);
    SetViewportOrgEx(mem_, -rect_.left, -rect_.top, nullptr);
  }

 private:
  HDC target_;
  RECT rect_;
  HDC mem_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  KeptBitmap* kept_ = nullptr;
};

void DrawOrientedText(const ProjektInfo* p, HDC dc, const RECT& box, const char* text, UINT format) {
  RECT r = OrientedRect(p, box.left, box.top, box.right, box.bottom);
  DrawText(dc, text, -1, &r, format);
}

// The ruler: a grey band with the time scale of the section, the markers
// over it and the cursor and play position marks.
void DrawRuler(ProjektInfo* p, HDC dc, const RECT& r, const DisplayInfo* di) {
  FillOrientedRect(p, dc, r.left, r.top, r.right, r.bottom, RGB(192, 192, 192));
  // A skin with a marker bar draws it, with the range, under the scale.
  const bool skinned = SkinDrawsDisplayFrame() && !IsVerticalLayout(p) && di;
  if (skinned) {
    const SectionSpan span{di->di_FirstSample, di->di_LastSample};
    DrawDisplayFrame(p, &span, dc, std::clamp<LONG>(di->di_DisplayIndex, 0, 2), 0x3);
  } else {
    FillOrientedRect(p, dc, r.left, r.bottom - 1, r.right, r.bottom, RGB(0, 0, 0));
  }
  if (!di || di->di_Width <= 0) return;
  DisplayInfo scale = *di;
  scale.di_Top = r.bottom;
  DrawTimeGrid(p, &scale, dc, FALSE, TG_RULER);
  DrawRulerMarkers(p, di, r, dc);
  DrawRulerCursors(p, di, r, dc);
}

// The horizontal scroll bar: the thumb shows the section within the project
// (at least kMinThumb pixels wide, kept inside the bar) and the section's
// length in the project's time unit, inside the thumb when it is wide
// enough, else beside it where 60 pixels remain.
void DrawScrollBar(HDC dc, ProjektInfo* p, const RECT& r, const DisplayInfo* di) {
  FillOrientedRect(p, dc, r.left, r.top, r.right, r.bottom, RGB(224, 224, 224));
  LONG length = p->pi_Length > 0 ? p->pi_Length : 16000;
  if (DrawModeFlags(p) & DMF_FIXED_WIDTH) {
    // Objects side by side at a fixed width: the bar spans the first
    // track's objects.
    SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
    LONG extent = 0;
    if (first)
      for (auto* o = FirstEntry<PlayListEntry>(&first->si_Objects); o; o = NextEntry(o))
        extent = std::max(extent, o->ple_EndZeit);
    if (extent > 0) length = extent;
  }
  if (!di || r.right - r.left <= 2 || r.bottom - r.top <= 2) return;
  const HThumb thumb = ComputeHThumb(r.left, r.right - r.left, di->di_FirstSample, di->di_LastSample, length);
  // A skin with a bar look draws the bar and its thumb from it.
  if (HasSkinPartBitmap(SKIN_HSCROLLBAR, 0, 0) && !IsVerticalLayout(p))
    DrawHScrollBar(dc, r.left, r.right, r.top, thumb.left, thumb.right);
  else
    FillOrientedRect(p, dc, thumb.left, r.top + 1, thumb.right, r.bottom - 1, RGB(128, 128, 128));
  char text[64];
  FormatPosition(p, di->di_LastSample - di->di_FirstSample, text, TFF_DURATION, 1);
  // The text keeps clear of the buttons that stand on the bar: a wave
  // project's channel buttons at the first display's left, the zoom and
  // scale buttons at every display's right.
  LONG barLeft = r.left, barRight = r.right;
  if (!IsVerticalLayout(p)) {
    auto onBar = [&](const RECT& e) { return e.right > e.left && e.top < r.bottom && e.bottom > r.top; };
    RECT e;
    if ((p->pi_Type == PROJECT_WAVE || (p->pi_Status & PS_STANDS_FOR_WAVE)) && di->di_DisplayIndex <= 0)
      for (LONG id : {SKIN_BYPASS_LEFT, SKIN_BYPASS_RIGHT}) {
        GetSkinElementRect(id, &e, r.left, r.bottom, 0);
        if (onBar(e) && e.left < r.left + (r.right - r.left) / 2) barLeft = std::max(barLeft, e.right);
      }
    for (LONG id : {SKIN_VZOOMIN_BUTTON, SKIN_VZOOMOUT_BUTTON, SKIN_HZOOMIN_BUTTON, SKIN_HZOOMOUT_BUTTON,
                    SKIN_HZOOMMENU_BUTTON, SKIN_VZOOMMENU_BUTTON}) {
      GetSkinElementRect(id, &e, r.right, r.bottom, 0);
      if (onBar(e) && e.right > r.left + (r.right - r.left) / 2) barRight = std::min(barRight, e.left);
    }
  }
  const LONG shownLeft = std::max(thumb.left, barLeft), shownRight = std::min(thumb.right, barRight);
  const LONG inset = 3;
  LONG x;
  if (shownRight - shownLeft > inset + 62)
    x = shownLeft + 2 + inset;
  else if (barRight - std::max(thumb.right, barLeft) >= 60)
    x = std::max(thumb.right, barLeft) + 2;
  else if (std::min(thumb.left, barRight) - barLeft >= 60)
    x = std::min(thumb.left, barRight) - 60;
  else
    return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, HasSkinPartBitmap(SKIN_HSCROLLBAR, 0, 0) ? GetSkinTextColour(SKIN_HSCROLLBAR) : RGB(0, 0, 0));
  RECT box{x, r.top, std::min<LONG>(barRight, x + std::max<LONG>(60, shownRight - x - 2)), r.bottom};
  DrawOrientedText(p, dc, box, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

// The range (or cursor) of the project over a lane.
void DrawRangeMarks(const ProjektInfo* p, HDC dc, const DisplayInfo* di) {
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(const_cast<ListHeader*>(&p->pi_Channels)); t; t = NextEntry(t), ++index)
    if (&t->si_Displays[di->di_DisplayIndex < 0 || di->di_DisplayIndex > 2 ? 0 : di->di_DisplayIndex] == di) break;
  DrawRangeMark(p, index, di, p->pi_RangeInfo, dc);
}

// The vertical scroll bar of a display: of a VIP whose tracks do not all
// fit, the thumb spans the visible tracks among all of them; of a wave
// project, the shown values within the channel's value range.
void DrawVScrollBar(ProjektInfo* p, HDC dc, const RECT& bar, LONG d) {
  if (bar.right - bar.left <= 2 || bar.bottom - bar.top <= 2) return;
  FillOrientedRect(p, dc, bar.left, bar.top, bar.right, bar.bottom, RGB(224, 224, 224));
  const VThumb t = ComputeVThumb(p, d, bar);
  if (t.bottom <= t.top) return;
  if (HasSkinPartBitmap(SKIN_VSCROLLBAR, 0, 0) && !IsVerticalLayout(p)) {
    ::DrawVScrollBar(dc, bar.left, bar.top, bar.bottom, t.top, t.bottom);
    return;
  }
  FillOrientedRect(p, dc, bar.left + 1, t.top, bar.right - 1, t.bottom, RGB(128, 128, 128));
}

// While the project plays, its play position as a line across the lane
// (inverted, as the range marks are).
void DrawPlayMark(const ProjektInfo* p, HDC dc, const DisplayInfo* di) {
  const LONG at = GetPlayCursorPosition(p);
  if (at < 0 || at < di->di_FirstSample || at > di->di_LastSample) return;
  const LONG x = SampleToPixel(di, at);
  OrientedInvertRect(p, dc, RECT{x, di->di_Top, x + 1, di->di_Top + di->di_Height});
}

// What a lane shows, without the marks: the two sides of a stereo record
// one band each with "Separate Stereo", else one paint.
void PaintLane(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, HDC dc, COLORREF wave, COLORREF background,
               BOOL marks, BOOL labels, double scale, DrawRequest* request) {
  const DWORD styles = PainterStyles(project);
  if (project->pi_Type == PROJECT_VIP && (di->di_Height < 3 || di->di_Width <= 2))
    FillOrientedRect(project, dc, di->di_Left, di->di_Top, di->di_Left + di->di_Width, di->di_Top + di->di_Height + 2,
                     g_Colors.BackGround2);
  if (project->pi_Type == PROJECT_WAVE && track->si_Channels == 2 && (styles & WP_SEPARATE_STEREO)) {
    DisplayInfo halves[2] = {*di, *di};
    const LONG half = di->di_Height / 2;
    halves[0].di_Height = half;
    halves[1].di_Top = di->di_Top + half;
    halves[1].di_Height = di->di_Height - half;
    if (request && request->dr_CentreLine[0] >= 0) {
      // Object halves sit about the centre lines that the object drawing
      // gives.
      const LONG lift = (styles & WP_HALVE) ? half / 2 : half / 4;
      for (int band = 0; band < 2; ++band) halves[band].di_Top = request->dr_CentreLine[band] - lift;
    }
    for (int band = 0; band < 2; ++band)
      PaintTrackSamples(project, track, &halves[band], dc, wave, background, band, styles, scale, track, request,
                        labels, marks);
    RememberDrawnSections(di);
  } else {
    // A stereo record without "Separate Stereo" is one waveform of both
    // sides.
    PaintTrackSamples(project, track, di, dc, wave, background, 0, styles & ~static_cast<DWORD>(WP_SEPARATE_STEREO),
                      scale, track, request, labels, marks);
  }
  // The time grid over the lane (objects paint on scratch projects and
  // leave it to their track), and a VIP's volume scale (which shows
  // without the grid too).
  if (!request && di->di_Height > 3 && (ShowsTimeGrid(project) || ShowsVolumeScale(project)))
    DrawTimeGrid(project, di, dc, ShowsTimeGrid(project), 0);
}

}  // namespace

bool IsVerticalLayout(const ProjektInfo* project) { return project && (DrawModeFlags(project) & DMF_VERTICAL); }

RECT OrientedRect(const ProjektInfo* project, LONG left, LONG top, LONG right, LONG bottom) {
  if (IsVerticalLayout(project)) return RECT{top, left, bottom, right};
  return RECT{left, top, right, bottom};
}

void OrientedMoveTo(const ProjektInfo* project, HDC dc, LONG x, LONG y) {
  if (IsVerticalLayout(project)) std::swap(x, y);
  MoveToEx(dc, x, y, nullptr);
}

void OrientedLineTo(const ProjektInfo* project, HDC dc, LONG x, LONG y) {
  if (IsVerticalLayout(project)) std::swap(x, y);
  LineTo(dc, x, y);
}

void OrientedRectangle(const ProjektInfo* project, HDC dc, LONG left, LONG top, LONG right, LONG bottom) {
  const RECT r = OrientedRect(project, left, top, right, bottom);
  Rectangle(dc, r.left, r.top, r.right, r.bottom);
}

void OrientedInvertRect(const ProjektInfo* project, HDC dc, const RECT& rect) {
  const RECT r = OrientedRect(project, rect.left, rect.top, rect.right, rect.bottom);
  InvertRect(dc, &r);
}

void OrientedTextOut(const ProjektInfo* project, HDC dc, LONG x, LONG y, const char* text, int length) {
  if (IsVerticalLayout(project)) std::swap(x, y);
  TextOut(dc, x, y, text, length);
}

void OrientedLine(const ProjektInfo* project, HDC dc, LONG x1, LONG y1, LONG x2, LONG y2) {
  if (x1 == x2 && y1 == y2) ++y2;
  OrientedMoveTo(project, dc, x1, y1);
  OrientedLineTo(project, dc, x2, y2);
}

namespace {

// A solid fill through the DC's own brush colour: no brush to make and
// free (the project window draws thousands of these a paint). Nothing else
// here draws with the DC brush, so its colour is left as set.
void FillSolid(HDC dc, const RECT& r, COLORREF colour) {
  static HBRUSH dcBrush = static_cast<HBRUSH>(GetStockObject(DC_BRUSH));
  SetDCBrushColor(dc, colour);
  FillRect(dc, &r, dcBrush);
}

}  // namespace

void OrientedVBar(const ProjektInfo* project, HDC dc, LONG x, LONG y1, LONG y2, COLORREF colour) {
  if (y2 < y1) std::swap(y1, y2);
  FillSolid(dc, OrientedRect(project, x, y1, x + 1, y2 + 1), colour);
}

void FillOrientedVBars(const ProjektInfo* project, HDC dc, const std::vector<VBar>& bars, COLORREF colour) {
  if (bars.empty()) return;
  const bool vertical = IsVerticalLayout(project);
  std::vector<POINT> points;
  std::vector<DWORD> counts(bars.size(), 2);
  points.reserve(bars.size() * 2);
  for (const VBar& b : bars) {
    const LONG y1 = std::min(b.vb_Y1, b.vb_Y2), y2 = std::max(b.vb_Y1, b.vb_Y2) + 1;
    points.push_back(vertical ? POINT{y1, b.vb_X} : POINT{b.vb_X, y1});
    points.push_back(vertical ? POINT{y2, b.vb_X} : POINT{b.vb_X, y2});
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ old = SelectObject(dc, pen);
  PolyPolyline(dc, points.data(), counts.data(), static_cast<DWORD>(counts.size()));
  SelectObject(dc, old);
  DeleteObject(pen);
}

void FillOrientedRect(const ProjektInfo* project, HDC dc, LONG left, LONG top, LONG right, LONG bottom,
                      COLORREF colour) {
  if (right <= left || bottom <= top) return;
  // A rectangle whose pen and brush have one colour covers what a fill
  // does; only another raster operation needs the rectangle itself.
  if (GetROP2(dc) == R2_COPYPEN) {
    FillSolid(dc, OrientedRect(project, left, top, right, bottom), colour);
    return;
  }
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HBRUSH brush = CreateSolidBrush(colour);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  OrientedRectangle(project, dc, left, top, right, bottom);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}

void FillOrientedRows(const ProjektInfo* project, HDC dc, LONG left, LONG right, LONG top, const COLORREF* colours,
                      LONG rows) {
  if (right <= left || rows <= 0) return;
  if (GetROP2(dc) != R2_COPYPEN) {
    for (LONG row = 0; row < rows; ++row) FillOrientedRect(project, dc, left, top + row, right, top + row + 1, colours[row]);
    return;
  }
  // One column of the row colours stretched across: a single blit.
  const bool vertical = IsVerticalLayout(project);
  std::vector<DWORD> bits(static_cast<size_t>(rows));
  for (LONG row = 0; row < rows; ++row) {
    const COLORREF c = colours[row];
    bits[static_cast<size_t>(row)] = static_cast<DWORD>(GetRValue(c)) << 16 | static_cast<DWORD>(GetGValue(c)) << 8 |
                                     GetBValue(c);
  }
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  info.bmiHeader.biWidth = vertical ? rows : 1;
  info.bmiHeader.biHeight = vertical ? -1 : -rows;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  const RECT r = OrientedRect(project, left, top, right, top + rows);
  StretchDIBits(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, 0, 0, vertical ? rows : 1, vertical ? 1 : rows,
                bits.data(), &info, DIB_RGB_COLORS, SRCCOPY);
}

ScrollThumb ComputeScrollThumb(LONG barLeft, LONG barRight, LONG sectionStart, LONG sectionEnd, LONG length) {
  const LONGLONG w = barRight - barLeft;
  if (length <= 0 || w <= 0) return ScrollThumb{barLeft, barLeft};
  LONG a = barLeft + static_cast<LONG>(w * std::clamp<LONGLONG>(sectionStart, 0, length) / length);
  LONG b = barLeft + static_cast<LONG>(w * std::clamp<LONGLONG>(sectionEnd, 0, length) / length);
  if (b - a < kMinThumb) {
    // Widened about its middle, then moved back inside the bar.
    const LONG middle = (a + b) / 2;
    a = middle - kMinThumb / 2;
    b = a + kMinThumb;
    if (b > barRight) a -= b - barRight, b = barRight;
    if (a < barLeft) b += barLeft - a, a = barLeft;
    b = std::min(b, barRight);
  }
  return ScrollThumb{a, b};
}

void SplitDisplays(const RECT& area, LONG count, LONG rulerHeight, RECT displays[3]) {
  const LONG left = area.left, right = area.right, top = area.top, bottom = area.bottom;
  const LONG mid = top + (bottom - top) / 2;
  const LONG half = left + (right - left) / 2;
  switch (count) {
    case 1: displays[0] = {left, top, right, bottom}; break;
    case 2:
      displays[0] = {left, top, right, mid};
      displays[1] = {left, mid, right, bottom};
      break;
    default:
      displays[0] = {left, top, right, mid};
      displays[1] = {left, mid, half, bottom};
      displays[2] = {half, mid, right, bottom};
      break;
  }
  for (LONG d = 0; d < count && d < 3; ++d) displays[d].top = std::min(displays[d].bottom, displays[d].top + rulerHeight);
}

DisplayLayout ComputeDisplayLayout(const RECT& client, LONG displays, LONG headerWidth, bool vertical) {
  DisplayLayout l{};
  l.count = std::clamp<LONG>(displays, 1, 3);
  l.client = client;
  l.headerWidth = headerWidth;
  l.vertical = vertical;
  // The vertical layout is the horizontal one of the exchanged client.
  const RECT c = vertical ? RECT{client.top, client.left, client.bottom, client.right} : client;
  SplitDisplays(RECT{c.left + headerWidth, c.top, c.right, c.bottom}, l.count, kRulerHeight, l.displays);
  return l;
}

DisplayLayout OrientedLayout(const ProjektInfo* project, const DisplayLayout& layout) {
  const bool vertical = IsVerticalLayout(project);
  if (layout.vertical == vertical) return layout;
  return ComputeDisplayLayout(layout.client, layout.count, layout.headerWidth, vertical);
}

LONG InnerTrackHeight(LONG rowHeight, bool wideGaps) {
  LONG h = rowHeight;
  if (wideGaps) h -= rowHeight > 20 ? 6 : (rowHeight > 8 ? 4 : 3);
  else h -= 2;
  return std::max<LONG>(1, h);
}

namespace {
// Busses while the project minimises them, and tracks minimised by the
// user, are drawn at the skin's minimum track height.
bool IsMinimisedRow(const ProjektInfo* p, SampleInfo* t, LONG d) {
  if (t->si_Displays[d].di_Minimized) return true;
  return p->pi_MinimizeBusses && IsBusTrack(t);
}
}  // namespace

bool LayoutTrackRows(ProjektInfo* project, const DisplayLayout& layout, LONG reserve) {
  const LONG tracks = TrackCount(project);
  const LONG minimum = GetMinimizedTrackHeight();
  const bool wideGaps = (DrawModeFlags(project) & DMF_WIDE_GAPS) != 0;
  for (LONG d = 0; d < layout.count; ++d) {
    LONG& first = project->pi_VisibleStartChannels[d];
    LONG& end = project->pi_VisibleEndChannels[d];
    // A range outside the track list (tracks went away) shows them all.
    if (first < 0 || first >= tracks || end > tracks || end < first) {
      first = 0;
      end = tracks;
    }
    const LONG visible = end - first;
    if (visible <= 0) return false;
    const bool vbar = HasVScrollBar(project, d);
    const RECT& r = layout.displays[d];
    const LONG height = std::max<LONG>(0, r.bottom - r.top - reserve);
    const LONG row = height / visible;
    // The minimised rows first; the others share what they leave when that
    // is more than the minimum.
    LONG minimised = 0;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index)
      if (index >= first && index < end && IsMinimisedRow(project, t, d)) ++minimised;
    LONG shared = row;
    bool minimise = false;
    if (minimum > 0 && minimised > 0 && minimised < visible) {
      shared = (height - minimised * minimum) / (visible - minimised);
      minimise = shared > minimum;
      if (!minimise) shared = row;
    }
    LONG y = r.top;
    index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (index < first || index >= end) continue;
      LONG rowHeight = minimise && IsMinimisedRow(project, t, d) ? minimum : shared;
      // The last visible track takes what the division left over.
      if (index == end - 1) rowHeight = std::max<LONG>(0, r.top + height - y);
      DisplayInfo& di = t->si_Displays[d];
      di.di_Left = r.left;
      di.di_Top = y;
      di.di_Width = r.right - r.left - (vbar ? kVScrollBarWidth : 0);
      di.di_Height = InnerTrackHeight(rowHeight, wideGaps);
      di.di_DisplayIndex = d;
      y += rowHeight;
    }
  }
  return true;
}

LONG BottomBarHeight(const ProjektInfo* project) {
  if (!project || IsVerticalLayout(project) || !SkinDrawsDisplayFrame() || !HasSkinPartBitmap(SKIN_BOTTOM_TILE, 0, 0))
    return 0;
  return std::max<LONG>(0, GetSkinPartHeight(SKIN_BOTTOM_TILE, 0, 0));
}

void LayoutProjectDisplays(ProjektInfo* project, const DisplayLayout& given) {
  if (!project) return;
  LayoutTrackRows(project, OrientedLayout(project, given), kScrollBarHeight + BottomBarHeight(project));
}

COLORREF TrackBackgroundColour(const ProjektInfo* project) {
  if (project && project->pi_Type == PROJECT_VIP)
    return (DrawModeFlags(project) & DMF_TRANSPARENT) ? g_Colors.VipBackgroundTransparent : g_Colors.VipBackground;
  return g_Colors.BackGround;
}

namespace {

// The skin's gap lines under each visible track of display d (wide gaps):
// down to the next track, the last one down to the scroll bar; around the
// current track of a virtual project in the select colour.
void DrawTrackGaps(ProjektInfo* project, HDC dc, const RECT& display, LONG d) {
  if (!SkinDrawsDisplayFrame() || IsVerticalLayout(project) || !(DrawModeFlags(project) & DMF_WIDE_GAPS)) return;
  const LONG current = GetCurrentTrack(project);
  const bool selectable = project->pi_Type == PROJECT_VIP && !(project->pi_Flags & (1u << 26));
  const LONG first = project->pi_VisibleStartChannels[d], last = project->pi_VisibleEndChannels[d] - 1;
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (index < first || index > last) continue;
    const DisplayInfo& e = t->si_Displays[d];
    const LONG b = e.di_Top + e.di_Height + 2;
    LONG g = b + 3;
    if (index == last)
      g = display.bottom - GetSkinPartHeight(SKIN_BOTTOM_TILE, 0, 0) - GetSkinPartHeight(SKIN_HSCROLLBAR, 0, 0);
    else if (SampleInfo* next = NextEntry(t))
      g = next->si_Displays[d].di_Top;
    const TrackGapLines lines = GetTrackGapLines(b, g, selectable, index == current, current == index + 1);
    DrawTrackGap(dc, e.di_Left, e.di_Width, b, lines, index == first, e.di_Top, selectable && index == current);
  }
}

}  // namespace

int DrawProjectDisplay(ProjektInfo* project, HDC dc, const DisplayLayout& given, LONG d) {
  if (!project || !dc) return 0;
  const DisplayLayout layout = OrientedLayout(project, given);
  if (d < 0 || d >= layout.count) return 0;
  const RECT& r = layout.displays[d];
  const LONG w = r.right - r.left, h = r.bottom - r.top + kRulerHeight;
  if (w <= 0 || h <= 0) return 0;
  const LONG ox = r.left, oy = r.top - kRulerHeight;
  // Everything of the display is drawn off screen and copied at once, so
  // a repaint never flickers.
  OffScreen off(project, dc, ox, oy, w, h, true);
  if (!off.ok()) return 0;
  HDC mem = off.dc();
  FillOrientedRect(project, mem, ox, oy, ox + w, oy + h, g_Colors.BackGround2);
  const DisplayInfo* firstLane = nullptr;
  int lanes = 0;
  LONG index = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
    if (index < project->pi_VisibleStartChannels[d] || index >= project->pi_VisibleEndChannels[d]) continue;
    DisplayInfo* di = &t->si_Displays[d];
    if (!firstLane) firstLane = di;
    PaintLane(project, t, di, mem, g_Colors.ForeGround, TrackBackgroundColour(project), TRUE, TRUE, 1.0, nullptr);
    DrawPlayMark(project, mem, di);
    DrawRangeMarks(project, mem, di);
    RedrawDropFeedback(project, t, mem, di);
    ++lanes;
  }
  DrawRuler(project, mem, RECT{ox, oy, ox + w, oy + kRulerHeight}, firstLane);
  DrawTrackGaps(project, mem, r, d);
  DrawScrollBar(mem, project, HScrollBarRectIn(project, r, d), firstLane);
  if (const LONG bottom = BottomBarHeight(project)) DrawBottomBar(mem, r.left, r.right, r.bottom - bottom);
  if (HasVScrollBar(project, d)) DrawVScrollBar(project, mem, VScrollBarRectIn(project, r, d), d);
  if (const CVex4View* view = GetProjectView(project)) DrawDisplayCorner(project, mem, *view, d);
  off.Blit();
  return lanes;
}

int DrawProject(ProjektInfo* project, HDC dc, const DisplayLayout& layout, DWORD cornerMask) {
  if (!project || !dc) return 0;
  // A punch-out marker dragged before the punch-in marker takes its role.
  if (project->pi_Type == PROJECT_VIP) OrderPunchMarkers(project);
  int lanes = 0;
  for (LONG d = 0; d < layout.count; ++d) lanes += DrawProjectDisplay(project, dc, layout, d);
  if (CVex4View* view = GetProjectView(project)) {
    if (layout.headerWidth > 0) {
      DrawTrackHeaders(project, dc, *view);
      if (SkinDrawsDisplayFrame() && !IsVerticalLayout(project)) {
        // The skin's corners, the header strip's multicard and strip
        // buttons composed on the left one; the rest of the strip after.
        const DWORD groups = 0x14 & ~cornerMask;
        for (LONG d = 0; d < layout.count; ++d) DrawDisplayFrame(project, nullptr, dc, d, 0x1 | (d == 0 ? groups : 0));
        DrawCornerPanel(project, dc, *view, cornerMask | 0x14);
      } else {
        DrawCornerPanel(project, dc, *view, cornerMask);
      }
    }
  }
  return lanes;
}

int RedrawChangedSections(ProjektInfo* project, HDC dc, const DisplayLayout& layout) {
  if (!project || !dc) return 0;
  int redrawn = 0;
  for (LONG d = 0; d < layout.count; ++d) {
    bool changed = false;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !changed; t = NextEntry(t), ++index)
      if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
        changed = SectionChanged(&t->si_Displays[d]);
    if (!changed) continue;
    DrawProjectDisplay(project, dc, layout, d);
    ++redrawn;
  }
  return redrawn;
}

int DrawScrollBars(ProjektInfo* project, HDC dc, const DisplayLayout& given) {
  if (!project || !dc) return 0;
  const DisplayLayout layout = OrientedLayout(project, given);
  int bars = 0;
  for (LONG d = 0; d < layout.count; ++d) {
    const RECT& r = layout.displays[d];
    if (r.right <= r.left || r.bottom - r.top < kScrollBarHeight + BottomBarHeight(project)) continue;
    const DisplayInfo* firstLane = nullptr;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !firstLane; t = NextEntry(t), ++index)
      if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
        firstLane = &t->si_Displays[d];
    const RECT bar = HScrollBarRectIn(project, r, d);
    OffScreen off(project, dc, bar.left, bar.top, bar.right - bar.left, bar.bottom - bar.top, true);
    if (!off.ok()) continue;
    DrawScrollBar(off.dc(), project, bar, firstLane);
    off.Blit();
    ++bars;
    if (!HasVScrollBar(project, d)) continue;
    const RECT vbar = VScrollBarRectIn(project, r, d);
    OffScreen voff(project, dc, vbar.left, vbar.top, vbar.right - vbar.left, vbar.bottom - vbar.top, true);
    if (!voff.ok()) continue;
    DrawVScrollBar(project, voff.dc(), vbar, d);
    voff.Blit();
  }
  return bars;
}

// The layout of the project's window: its view's own (header column, video
// strip, minimised rows), or the displays of the plain client area when the
// window has no view.
DisplayLayout WindowLayout(ProjektInfo* project) {
  if (CVex4View* view = GetProjectView(project)) {
    view->LayoutProjectView();
    return view->Layout();
  }
  RECT client{};
  GetClientRect(project->pi_Window, &client);
  const DisplayLayout layout = ComputeDisplayLayout(client, project->pi_Displays, 0, IsVerticalLayout(project));
  LayoutProjectDisplays(project, layout);
  return layout;
}

int RedrawChangedSections(ProjektInfo* project) {
  if (!project || !FirstEntry<SampleInfo>(&project->pi_Channels)) return 0;
  WindowDC own(project);
  if (!own.dc()) return 0;
  return RedrawChangedSections(project, own.dc(), WindowLayout(project));
}

int RedrawScrollBars(ProjektInfo* project) {
  WindowDC own(project);
  if (!own.dc()) return 0;
  return DrawScrollBars(project, own.dc(), WindowLayout(project));
}

void DrawDottedVLine(HDC dc, LONG x, LONG yFrom, LONG yTo) {
  if (!dc) return;
  for (LONG y = yFrom; y < yTo; y += 2) SetPixel(dc, x, y, RGB(0, 0, 0));
}

void DrawDashedVLine(HDC dc, LONG x, LONG yFrom, LONG yTo) {
  if (!dc) return;
  for (LONG y = yFrom; y < yTo; ++y)
    if ((y - yFrom) % 8 < 4) SetPixel(dc, x, y, RGB(0, 0, 0));
}

int DrawTrack(ProjektInfo* project, SampleInfo* track, DisplayInfo* di, BOOL, COLORREF wave, COLORREF background,
              BOOL marks, BOOL labels, double scale, HDC dc, BOOL offScreen, DrawRequest* request) {
  if (!project || !track || !di) return 0;
  // A paint device context is not drawn into while playback redraws.
  if (offScreen && IsPlaying()) dc = nullptr;
  WindowDC own(dc ? nullptr : project);
  if (!dc) dc = own.dc();
  if (!dc) return 0;
  if (!offScreen) {
    PaintLane(project, track, di, dc, wave, background, marks, labels, scale, request);
    return 1;
  }
  OffScreen off(project, dc, di->di_Left, di->di_Top, di->di_Width, di->di_Height + 2);
  if (!off.ok()) return 0;
  // The lane starts from the display's background, as in the drawing of the
  // whole display: marks of an earlier drawing are never left in it.
  FillOrientedRect(project, off.dc(), di->di_Left, di->di_Top, di->di_Left + di->di_Width, di->di_Top + di->di_Height,
                   g_Colors.BackGround2);
  PaintLane(project, track, di, off.dc(), wave, background, marks, labels, scale, request);
  DrawPlayMark(project, off.dc(), di);
  DrawRangeMarks(project, off.dc(), di);
  RedrawDropFeedback(project, track, off.dc(), di);
  off.Blit();
  return 1;
}

bool IsTrackInDisplay(const ProjektInfo* project, const SampleInfo* track, LONG d) {
  if (!project || !track || d < 0 || d > 2 || d >= std::max<LONG>(1, project->pi_Displays)) return false;
  const LONG index = TrackIndex(project, track);
  return index >= 0 && index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d];
}

int RedrawTracksInSpan(ProjektInfo* project, SampleInfo* track, LONG d, LONG from, LONG to, HDC dc) {
  if (!IsTrackInDisplay(project, track, d)) return 0;
  DisplayInfo* di = &track->si_Displays[d];
  if (from >= di->di_LastSample || to <= di->di_FirstSample) return 0;
  return DrawTrack(project, track, di, FALSE, g_Colors.ForeGround, g_Colors.BackGround, TRUE, TRUE, 1.0, dc, TRUE,
                   nullptr);
}

int RedrawObject(ProjektInfo* project, SampleInfo* track, HDC dc) {
  int lanes = 0;
  for (LONG d = 0; d < 3; ++d)
    if (IsTrackInDisplay(project, track, d))
      lanes += DrawTrack(project, track, &track->si_Displays[d], FALSE, g_Colors.ForeGround,
                         TrackBackgroundColour(project), TRUE, TRUE, 1.0, dc, TRUE, nullptr);
  return lanes;
}

int RedrawProjectSpan(ProjektInfo* project, LONG from, LONG to, HDC dc) {
  if (!project) return 0;
  int lanes = 0;
  for (LONG d = 0; d < 3; ++d)
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t))
      lanes += RedrawTracksInSpan(project, t, d, from, to, dc);
  return lanes;
}

// The corner panel's buttons redraw themselves when they change.
constexpr DWORD kRedrawCornerMask = 125;

int RedrawProject(ProjektInfo* project, HDC dc, bool tracksOnly) {
  if (!project || !FirstEntry<SampleInfo>(&project->pi_Channels)) return 0;
  if (!project->pi_Window || !IsWindow(project->pi_Window)) return 0;
  // A broken track or object list is mended before it is drawn.
  ValidateVipStructure(project, 0);
  const bool passed = dc != nullptr;
  WindowDC own(passed ? nullptr : project);
  if (!dc) dc = own.dc();
  if (!dc) return 0;
  const DisplayLayout layout = WindowLayout(project);
  if (!tracksOnly) {
    const int lanes = DrawProject(project, dc, layout, kRedrawCornerMask);
    // The time fields show the range (or the play position) again.
    UpdateTimeFields(project, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD | TFU_SKIP_EQUAL);
    return lanes;
  }
  int lanes = 0;
  for (LONG d = 0; d < layout.count; ++d) {
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (index < project->pi_VisibleStartChannels[d] || index >= project->pi_VisibleEndChannels[d]) continue;
      DisplayInfo* di = &t->si_Displays[d];
      if (passed) {
        // Only lanes that meet the clip region (with 3 pixels of margin).
        const RECT test = OrientedRect(project, di->di_Left, di->di_Top - 3, di->di_Left + di->di_Width,
                                       di->di_Top + di->di_Height + 3);
        if (!RectVisible(dc, &test)) continue;
      }
      lanes += DrawTrack(project, t, di, FALSE, g_Colors.ForeGround, TrackBackgroundColour(project), TRUE, TRUE, 1.0,
                         dc, TRUE, nullptr);
    }
  }
  return lanes;
}

ProjectWindowDC::ProjectWindowDC(const ProjektInfo* p) {
  if (p && p->pi_Window && IsWindow(p->pi_Window)) {
    const CVex4View* view = GetProjectView(p);
    window_ = view && view->m_hWnd && IsWindow(view->m_hWnd) ? view->m_hWnd : p->pi_Window;
    dc_ = GetDC(window_);
  }
}

ProjectWindowDC::~ProjectWindowDC() {
  if (dc_) ReleaseDC(window_, dc_);
}

bool HasVScrollBar(const ProjektInfo* project, LONG d) {
  if (!project || d < 0 || d > 2) return false;
  // A wave project's window always has its value bar.
  if (project->pi_Type == PROJECT_WAVE) return GetProjectView(project) != nullptr;
  if (project->pi_Type != PROJECT_VIP) return false;
  const LONG tracks = TrackCount(const_cast<ProjektInfo*>(project));
  return project->pi_VisibleStartChannels[d] > 0 || project->pi_VisibleEndChannels[d] < tracks;
}

RECT HScrollBarRectIn(const ProjektInfo* project, const RECT& r, LONG d) {
  // A skin's bottom bar lies under the scroll bar.
  const LONG bottom = r.bottom - BottomBarHeight(project);
  RECT bar{r.left, bottom - kScrollBarHeight, r.right, bottom};
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view || d < 0 || d > 2) return bar;
  // The bar ends before the horizontal zoom and menu buttons and starts
  // after display 1's channel buttons.
  const DisplayControls& c = view->DisplayControlsOf(static_cast<int>(d));
  auto inRow = [&](const HeaderButton& b) {
    return b.hb_Element != 0 && b.hb_Height > 0 && b.hb_Y < bar.bottom && b.hb_Y + b.hb_Height > bar.top;
  };
  for (const HeaderButton& b : {c.dc_Zoom[2], c.dc_Zoom[3], c.dc_Scales[0], c.dc_Scales[1]})
    if (inRow(b) && b.hb_X > (bar.left + bar.right) / 2) bar.right = std::min(bar.right, b.hb_X);
  if (d == 0)
    for (int i = 0; i < 2; ++i)
      if (const HeaderButton& b = view->ChannelButton(i); inRow(b) && b.hb_X < (bar.left + bar.right) / 2)
        bar.left = std::max(bar.left, b.hb_X + b.hb_Width);
  if (bar.right < bar.left) bar.right = bar.left;
  return bar;
}

RECT VScrollBarRectIn(const ProjektInfo* project, const RECT& r, LONG d) {
  RECT bar{r.right - kVScrollBarWidth, r.top, r.right, r.bottom - kScrollBarHeight - BottomBarHeight(project)};
  const CVex4View* view = project ? GetProjectView(project) : nullptr;
  if (!view || d < 0 || d > 2) return bar;
  // Above the vertical zoom and menu buttons.
  const DisplayControls& c = view->DisplayControlsOf(static_cast<int>(d));
  for (const HeaderButton& b : {c.dc_Zoom[0], c.dc_Zoom[1], c.dc_Scales[0], c.dc_Scales[1]})
    if (b.hb_Element != 0 && b.hb_Height > 0 && b.hb_X < bar.right && b.hb_X + b.hb_Width > bar.left &&
        b.hb_Y > bar.top)
      bar.bottom = std::min(bar.bottom, b.hb_Y);
  if (bar.bottom < bar.top) bar.bottom = bar.top;
  return bar;
}

VThumb ComputeVThumb(ProjektInfo* p, LONG d, const RECT& bar) {
  VThumb t{bar.top, bar.top, 0.0, 0.0};
  const LONGLONG h = bar.bottom - bar.top;
  if (!p || h <= 0 || d < 0 || d > 2) return t;
  if (p->pi_Type == PROJECT_VIP) {
    const LONG tracks = TrackCount(p);
    if (tracks <= 0) return t;
    t.top = bar.top + static_cast<LONG>(h * p->pi_VisibleStartChannels[d] / tracks);
    t.bottom = bar.top + static_cast<LONG>(h * p->pi_VisibleEndChannels[d] / tracks);
    t.high = tracks;
  } else {
    SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels);
    if (!channel) return t;
    const DisplayInfo& di = channel->si_Displays[d];
    // The bar spans the channel's values, and more where the display
    // shows beyond them.
    const double top = std::max<double>(channel->si_MaxValue, std::max(di.di_TopValue, di.di_BottomValue));
    const double bottom = std::min<double>(channel->si_MinValue, std::min(di.di_TopValue, di.di_BottomValue));
    if (top <= bottom) return t;
    auto y = [&](double v) { return bar.top + static_cast<LONG>((top - v) * static_cast<double>(h) / (top - bottom)); };
    t.top = y(std::max(di.di_TopValue, di.di_BottomValue));
    t.bottom = y(std::min(di.di_TopValue, di.di_BottomValue));
    t.high = top;
    t.low = bottom;
  }
  if (t.bottom - t.top < kMinThumb) {
    t.bottom = std::min<LONG>(bar.bottom, t.top + kMinThumb);
    t.top = std::max<LONG>(bar.top, t.bottom - kMinThumb);
  }
  return t;
}

RECT GetHScrollBarRect(ProjektInfo* project, LONG d) {
  if (!project || d < 0 || d > 2 || !project->pi_Window) return RECT{0, 0, 0, 0};
  const DisplayLayout layout = WindowLayout(project);
  if (d >= layout.count || layout.vertical) return RECT{0, 0, 0, 0};
  return HScrollBarRectIn(project, layout.displays[d], d);
}

int RedrawTimeRulers(ProjektInfo* project) {
  if (!project || !FirstEntry<SampleInfo>(&project->pi_Channels)) return 0;
  if (project->pi_Type == PROJECT_VIP) OrderPunchMarkers(project);
  WindowDC own(project);
  if (!own.dc()) return 0;
  const DisplayLayout layout = OrientedLayout(project, WindowLayout(project));
  int drawn = 0;
  for (LONG d = 0; d < layout.count; ++d) {
    const RECT& r = layout.displays[d];
    const DisplayInfo* firstLane = nullptr;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t && !firstLane; t = NextEntry(t), ++index)
      if (index >= project->pi_VisibleStartChannels[d] && index < project->pi_VisibleEndChannels[d])
        firstLane = &t->si_Displays[d];
    const RECT ruler{r.left, r.top - kRulerHeight, r.right, r.top};
    OffScreen off(project, own.dc(), ruler.left, ruler.top, ruler.right - ruler.left, kRulerHeight, true);
    if (!off.ok()) continue;
    DrawRuler(project, off.dc(), ruler, firstLane);
    off.Blit();
    ++drawn;
  }
  return drawn;
}

RECT GetVScrollBarRect(ProjektInfo* project, LONG d) {
  if (!project || d < 0 || d > 2 || !project->pi_Window || !HasVScrollBar(project, d)) return RECT{0, 0, 0, 0};
  const DisplayLayout layout = WindowLayout(project);
  if (d >= layout.count || layout.vertical) return RECT{0, 0, 0, 0};
  return VScrollBarRectIn(project, layout.displays[d], d);
}
