#include "trelvo/arrange/ProjectDrawing.h"

#include <algorithm>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/WaveformPainter.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

void Fill(HDC dc, LONG l, LONG t, LONG r, LONG b, COLORREF c) {
  HBRUSH brush = CreateSolidBrush(c);
  RECT rect{l, t, r, b};
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

LONG TrackCount(ProjektInfo* p) {
  LONG n = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) ++n;
  return n;
}

// The ruler: a grey band with a tick at every tenth of the section.
void DrawRuler(HDC dc, const RECT& r, const DisplayInfo* di) {
  Fill(dc, r.left, r.top, r.right, r.bottom, RGB(192, 192, 192));
  if (!di || di->di_Width <= 0) return;
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  HGDIOBJ old = SelectObject(dc, pen);
  for (int i = 0; i <= 10; ++i) {
    const LONG x = di->di_Left + static_cast<LONG>(static_cast<LONGLONG>(di->di_Width - 1) * i / 10);
    MoveToEx(dc, x, r.bottom - (i % 5 == 0 ? 8 : 4), nullptr);
    LineTo(dc, x, r.bottom);
  }
  MoveToEx(dc, r.left, r.bottom - 1, nullptr);
  LineTo(dc, r.right, r.bottom - 1);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// The horizontal scroll bar: the thumb shows the section within the project
// (at least kMinThumb pixels wide, kept inside the bar) and the section's
// length in the project's time unit, inside the thumb when it is wide
// enough, else beside it where 60 pixels remain.
void DrawScrollBar(HDC dc, ProjektInfo* p, const RECT& r, const DisplayInfo* di) {
  Fill(dc, r.left, r.top, r.right, r.bottom, RGB(224, 224, 224));
  const LONG length = p->pi_Length > 0 ? p->pi_Length : 16000;
  if (!di || r.right - r.left <= 2 || r.bottom - r.top <= 2) return;
  const ScrollThumb thumb = ComputeScrollThumb(r.left, r.right, di->di_FirstSample, di->di_LastSample, length);
  Fill(dc, thumb.left, r.top + 1, thumb.right, r.bottom - 1, RGB(128, 128, 128));
  char text[64];
  FormatPosition(p, di->di_LastSample - di->di_FirstSample, text, TFF_DURATION, 1);
  const LONG inset = 3;
  LONG x;
  if (thumb.right - thumb.left > inset + 62)
    x = thumb.left + 2 + inset;
  else if (r.right - thumb.right >= 60)
    x = thumb.right + 2;
  else if (thumb.left - r.left >= 60)
    x = thumb.left - 60;
  else
    return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  RECT box{x, r.top, std::min<LONG>(r.right, x + std::max<LONG>(60, thumb.right - x - 2)), r.bottom};
  DrawText(dc, text, -1, &box, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

// The range (or cursor) of the project over a lane.
void DrawRangeMarks(HDC dc, ProjektInfo* p, const DisplayInfo* di) {
  const LONG a = std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  const LONG b = std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  if (a < di->di_FirstSample && b < di->di_FirstSample) return;
  if (a > di->di_LastSample) return;
  const LONG xa = SampleToPixel(di, a), xb = SampleToPixel(di, b);
  RECT r{xa, di->di_Top, std::max(xb, xa + 1), di->di_Top + di->di_Height};
  InvertRect(dc, &r);
}

}  // namespace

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

DisplayLayout ComputeDisplayLayout(const RECT& client, LONG displays, LONG headerWidth) {
  DisplayLayout l{};
  l.count = std::clamp<LONG>(displays, 1, 3);
  const LONG left = client.left + headerWidth, right = client.right;
  const LONG top = client.top, bottom = client.bottom;
  const LONG mid = top + (bottom - top) / 2;
  const LONG half = left + (right - left) / 2;
  switch (l.count) {
    case 1: l.displays[0] = {left, top, right, bottom}; break;
    case 2:
      l.displays[0] = {left, top, right, mid};
      l.displays[1] = {left, mid, right, bottom};
      break;
    default:
      l.displays[0] = {left, top, right, mid};
      l.displays[1] = {left, mid, half, bottom};
      l.displays[2] = {half, mid, right, bottom};
      break;
  }
  for (LONG d = 0; d < l.count; ++d) l.displays[d].top = std::min(l.displays[d].bottom, l.displays[d].top + kRulerHeight);
  return l;
}

LONG InnerTrackHeight(LONG rowHeight, bool wideGaps) {
  LONG h = rowHeight;
  if (wideGaps) h -= rowHeight > 20 ? 6 : (rowHeight > 8 ? 4 : 3);
  else h -= 2;
  return std::max<LONG>(1, h);
}

void LayoutProjectDisplays(ProjektInfo* project, const DisplayLayout& layout) {
  if (!project) return;
  const LONG tracks = TrackCount(project);
  for (LONG d = 0; d < layout.count; ++d) {
    LONG& first = project->pi_VisibleStartChannels[d];
    LONG& end = project->pi_VisibleEndChannels[d];
    if (first < 0 || first >= tracks || end <= first || end > tracks) {
      first = 0;
      end = tracks;
    }
    const RECT& r = layout.displays[d];
    const LONG height = std::max<LONG>(0, r.bottom - r.top - kScrollBarHeight);
    const LONG visible = end - first;
    if (visible <= 0) continue;
    const LONG row = height / visible;
    LONG index = 0, y = r.top;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (index < first || index >= end) continue;
      DisplayInfo& di = t->si_Displays[d];
      const LONG rowHeight = index == end - 1 ? r.top + height - y : row;
      di.di_Left = r.left;
      di.di_Top = y;
      di.di_Width = r.right - r.left;
      di.di_Height = InnerTrackHeight(rowHeight, false);
      di.di_DisplayIndex = d;
      y += rowHeight;
    }
  }
}

int DrawProjectDisplay(ProjektInfo* project, HDC dc, const DisplayLayout& layout, LONG d) {
  if (!project || !dc || d < 0 || d >= layout.count) return 0;
  int lanes = 0;
  {
    const RECT& r = layout.displays[d];
    const LONG w = r.right - r.left, h = r.bottom - r.top + kRulerHeight;
    if (w <= 0 || h <= 0) return 0;
    const LONG ox = r.left, oy = r.top - kRulerHeight;
    // Everything of the display is drawn off screen and copied at once, so
    // a repaint never flickers.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ oldBmp = SelectObject(mem, bmp);
    SetViewportOrgEx(mem, -ox, -oy, nullptr);
    Fill(mem, ox, oy, ox + w, oy + h, g_Colors.BackGround2);
    const DisplayInfo* firstLane = nullptr;
    LONG index = 0;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t), ++index) {
      if (index < project->pi_VisibleStartChannels[d] || index >= project->pi_VisibleEndChannels[d]) continue;
      DisplayInfo* di = &t->si_Displays[d];
      if (!firstLane) firstLane = di;
      const COLORREF wave = g_Colors.ForeGround;
      const DWORD styles = PainterStyles(project);
      if (t->si_Channels == 2 && (styles & WP_SEPARATE_STEREO)) {
        // Both sides of a stereo record, one band each.
        DisplayInfo halves[2] = {*di, *di};
        halves[0].di_Height = di->di_Height / 2;
        halves[1].di_Top = di->di_Top + di->di_Height / 2;
        halves[1].di_Height = di->di_Height - di->di_Height / 2;
        for (int band = 0; band < 2; ++band)
          PaintTrackSamples(project, t, &halves[band], mem, wave, g_Colors.Grid, band, styles);
        RememberDrawnSections(di);
      } else {
        // A stereo record without "Separate Stereo" is one waveform of both
        // sides.
        PaintTrackSamples(project, t, di, mem, wave, g_Colors.Grid, 0, styles & ~static_cast<DWORD>(WP_SEPARATE_STEREO));
      }
      DrawRangeMarks(mem, project, di);
      ++lanes;
    }
    DrawRuler(mem, RECT{ox, oy, ox + w, oy + kRulerHeight}, firstLane);
    DrawScrollBar(mem, project, RECT{ox, r.bottom - kScrollBarHeight, ox + w, r.bottom}, firstLane);
    SetViewportOrgEx(mem, 0, 0, nullptr);
    BitBlt(dc, ox, oy, w, h, mem, 0, 0, SRCCOPY);
    SelectObject(mem, oldBmp);
    DeleteObject(bmp);
    DeleteDC(mem);
  }
  return lanes;
}

int DrawProject(ProjektInfo* project, HDC dc, const DisplayLayout& layout) {
  if (!project || !dc) return 0;
  int lanes = 0;
  for (LONG d = 0; d < layout.count; ++d) lanes += DrawProjectDisplay(project, dc, layout, d);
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
