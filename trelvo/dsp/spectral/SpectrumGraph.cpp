/*
 * Converts between bins, levels and pixels, paints the spectral curves with their axes, and turns
 * a mouse stroke back into bin gains. Painting goes from PaintGraph through CalcGraphScale and the
 * axis and curve helpers into a bitmap that is copied to the window. A drag stores one y per
 * client x in drawnCurve, and ApplyDrawnCurve writes those into g_Curves. ZoomButton sets Zoomx,
 * and RecalcScrollForZoom then finds the matching Scrollx. All of this shares g_Graph, so the
 * conversions are valid only after the scale functions have run for the current settings and
 * rectangle.
 */
#include "trelvo/dsp/spectral/SpectrumGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"

SpectrumGraphState g_Graph;

namespace {

constexpr int kGraphControl = 507;

// The width and height are at least 1, so the scale divisions stay defined while the rectangle is
// still empty.
LONG W() { return std::max<LONG>(1, g_Graph.R - g_Graph.L); }
LONG H() { return std::max<LONG>(1, g_Graph.B - g_Graph.T); }
float Half() { return static_cast<float>(std::max<LONG>(2, g_Graph.fftSize) / 2); }
bool LogAxis() { return engineParams.Freq_lin_vs_log == 2; }

// A gain of 1 lands on filterZeroY and louder gains lie above it. Zero or negative gains count as
// 1e-12, which is -240 dB, so the logarithm stays finite and the clamp puts them at an edge.
float FilterY(float gain) {
  const float g = gain > 0.0f ? gain : 1e-12f;
  const float y = g_Graph.filterZeroY - 20.0f * std::log10(g) * g_Graph.filterPixelsPerDb;
  return std::clamp(y, static_cast<float>(g_Graph.T), static_cast<float>(g_Graph.B));
}

// The settings the graph draws from, in one block for the snapshot.
void SettingsBytes(unsigned char* out) {
  // The block is cleared first because GraphSettingsChanged compares all of it, including the
  // bytes that no setting fills. The 22 words take 88 bytes and the two floats end at byte 96, so
  // anything added here must still fit the 128 bytes of snapshot.
  std::memset(out, 0, sizeof g_Graph.snapshot);
  const SpectralParams& p = engineParams;
  const LONG words[] = {p.Resolution,  p.Analyse_Precision, p.Morph_Mode, p.Drawmode,  p.Freq_lin_vs_log,
                        p.dB_lin_vs_log, static_cast<SHORT>(p.Scrollx), static_cast<SHORT>(p.Scrolly), p.Zoomx,
                        p.Zoomy,       p.Analyse_Accuracy,  p.Notes_vs_kHz, p.Threshold, p.Max_Range,
                        p.Min_Range,   p.Channels,          p.Gitter,     p.Number_Figures, p.Filter_Precision,
                        p.Mode ? p.Anal_Frames : 0, p.Mode, p.Edit_Mode};
  std::memcpy(out, words, sizeof words);
  std::memcpy(out + sizeof words, &p.Zoomy_Filter, sizeof(float));
  std::memcpy(out + sizeof words + sizeof(float), &p.Vol, sizeof(float));
  // A scroll position with a fraction always counts as changed.
  if (p.Scrollx != std::trunc(p.Scrollx)) out[sizeof words + 8] = 1;
}

// The x offset (from L) of bin i for the curves.
float OffsetOfBin(float i, bool polyline) {
  if (!LogAxis()) {
    const float span = std::max(1e-6f, g_Graph.lastBin - g_Graph.firstBin);
    // The offset counts from the whole bin at or below firstBin, so the first bin drawn starts
    // exactly at the left edge. With firstBin 10.5, lastBin 20.5 and a width of 100, bin 12 gives
    // 100 * 2 / 10 = 20.
    float off = W() * (i - std::trunc(g_Graph.firstBin)) / span;
    if (polyline && i >= std::trunc(g_Graph.lastBin)) off = static_cast<float>(W());
    return off;
  }
  float off = GraphXOfBin(i) - g_Graph.L;
  off = std::max(0.0f, off);
  if (polyline) off = std::min(off, static_cast<float>(W()));
  // Bins past the visible range collapse onto the right edge, so that the few extra bins the
  // curves ask for don't run into the margin.
  if (i > std::trunc(g_Graph.lastBin + 1)) off = static_cast<float>(W());
  return off;
}

// Note labels on the logarithmic axis: semitone lines from the left edge's
// semitone on, a twelfth of the span apart (at least one), each named.
void DrawNoteAxis(HDC dc, LONG xFrom, LONG xTo) {
  const double rate = g_Graph.projectRate > 0 ? g_Graph.projectRate : 44100.0;
  const double n = std::max<LONG>(2, g_Graph.fftSize);
  const double fl = GraphBinAt(static_cast<float>(g_Graph.L)) * rate / n;
  const double fr = GraphBinAt(static_cast<float>(g_Graph.R)) * rate / n;
  // The logarithms below need positive frequencies in rising order. The negated tests also turn
  // away NaN.
  if (!(fl > 0.0) || !(fr > fl)) return;
  const double sl = 12.0 * std::log2(fl / 880.0), sr = 12.0 * std::log2(fr / 880.0);
  const double span = sr - sl;
  // A span of 36 semitones gives a step of 3, and anything below 24 gives 1, so about a dozen or
  // more names fit the axis.
  const int step = std::max(1, static_cast<int>(span / 12.0));
  // The loop may run far past the right edge; the range test on x drops the surplus.
  const int count = std::max(150, static_cast<int>(span));
  for (int k = 1; k <= count + 1; ++k) {
    const int semitone = static_cast<int>(std::trunc(sl)) + k * step;
    const double bin = 880.0 * std::pow(2.0, semitone / 12.0) * n / rate;
    const float x = GraphXOfBin(static_cast<float>(bin));
    if (!(x > g_Graph.L && x <= g_Graph.R)) continue;
    const LONG xi = static_cast<LONG>(x);
    if (engineParams.Gitter == 2 && xi >= xFrom && xi <= xTo) {
      MoveToEx(dc, xi, g_Graph.T, nullptr);
      LineTo(dc, xi, g_Graph.B);
    }
    char number[16], name[8];
    // NoteNameForSemitone takes its number as text and accepts a trailing dot, hence this detour
    // through a string.
    std::snprintf(number, sizeof number, "%d.", semitone);
    NoteNameForSemitone(number, name);
    TextOut(dc, k == count + 1 ? xi - 8 : xi + 3, g_Graph.T - 16, name, static_cast<int>(std::strlen(name)));
  }
}

void DrawFrequencyAxis(HDC dc, LONG xFrom, LONG xTo) {
  SetTextColor(dc, RGB(0, 0, 0));
  if (engineParams.Notes_vs_kHz == 2 && LogAxis()) {
    DrawNoteAxis(dc, xFrom, xTo);
    return;
  }
  for (int i = 0; i <= 6; ++i) {
    // Seven marks split the width into sixths. Multiplying before the integer division keeps the
    // last mark exactly on R.
    const LONG x = g_Graph.L + i * W() / 6;
    // Bin times rate over transform size gives Hz: bin 512 of 2048 at 44100 is 11025, printed
    // without decimals because it is at least 1000.
    const double f = GraphBinAt(static_cast<float>(x)) * static_cast<double>(g_Graph.projectRate) / g_Graph.fftSize;
    if (engineParams.Gitter == 2 && x >= xFrom && x <= xTo) {
      MoveToEx(dc, x, g_Graph.T, nullptr);
      LineTo(dc, x, g_Graph.B);
    }
    char text[32];
    if (f == 0.0)
      std::snprintf(text, sizeof text, "0");
    else if (f >= 1000.0)
      std::snprintf(text, sizeof text, "%d", static_cast<int>(f));
    else
      std::snprintf(text, sizeof text, "%#.1f", f);
    // The outer labels are tied to the edges, the last one pulled left; the inner ones are shifted
    // by 7 pixels to sit roughly centred on their lines.
    const LONG tx = i == 0 ? g_Graph.L : (i == 6 ? g_Graph.R - 17 : x - 7);
    TextOut(dc, tx, g_Graph.T - 16, text, static_cast<int>(std::strlen(text)));
  }
}

void DrawLevelAxis(HDC dc, LONG xFrom, LONG xTo) {
  const bool dbAxis = engineParams.dB_lin_vs_log == 2;
  SetTextColor(dc, RGB(0, 0, 255));
  for (int i = 0; i <= 6; ++i) {
    const LONG y = g_Graph.T + i * H() / 6;
    // This inverts LevelToGraphY and subtracts 120 dB, so a magnitude of 1000000 reads as 0.0. A
    // change to either formula has to be made in both, and in ApplyDrawnCurve as well.
    const float v = dbAxis ? g_Graph.levelZoom * (g_Graph.B - y + g_Graph.levelOffset + g_Graph.levelLogOffset) /
                                     g_Graph.levelScale - 120.0f
                           : 20.0f * std::log10(std::max(1e-12f, (g_Graph.B - y) * g_Graph.levelZoom / g_Graph.levelScale +
                                                                      g_Graph.levelOffset)) - 120.0f;
    // Horizontal grid lines belong to one axis at a time: to the levels in edit modes 1 and 3, to
    // the filter's dB marks in mode 2.
    if ((engineParams.Edit_Mode == 1 || engineParams.Edit_Mode == 3) && engineParams.Gitter == 2) {
      MoveToEx(dc, xFrom, y, nullptr);
      LineTo(dc, xTo, y);
    }
    char text[32];
    if (v > -100.0f)
      std::snprintf(text, sizeof text, "%.1f", v);
    else
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    LONG dx = std::fabs(v) >= 10.0f ? 29 : (v != 0.0f ? 23 : 22);
    if (v >= 0.0f) dx -= 3;
    const LONG ty = i == 0 ? y : (i == 6 ? y - 15 : y - 5);
    TextOut(dc, g_Graph.L - dx, ty, text, static_cast<int>(std::strlen(text)));
  }
  // The filter scale depends on T, which PaintGraph has just moved into bitmap coordinates, so it
  // has to be computed here before any filter mark or curve is placed.
  CalcFilterScale();
  SetTextColor(dc, RGB(255, 0, 0));
  // The step is negative, so a positive k goes up the screen. A height of 400 gives floor(-49.5) =
  // -50 pixels, an eighth of the graph.
  const float step = std::floor(-static_cast<float>(H()) / 8.0f + 0.5f);
  for (int k = -38; k <= 38; ++k) {
    const float y = g_Graph.filterZeroY + k * step;
    if (!(y > g_Graph.T && y < g_Graph.B)) continue;
    if (engineParams.Edit_Mode == 2 && engineParams.Gitter == 2) {
      MoveToEx(dc, xFrom, static_cast<int>(y), nullptr);
      LineTo(dc, xTo, static_cast<int>(y));
    }
    // Grid lines continue for as long as they fall inside the graph, but only the eight marks on
    // either side of the zero line get a number.
    if (std::abs(k) > 8) continue;
    const float v = (g_Graph.filterZeroY - y) / g_Graph.filterPixelsPerDb;
    char text[32];
    if (k == 0)
      std::snprintf(text, sizeof text, "0.0");
    else if (v <= -10.0f || v >= 10.0f)
      std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
    else
      std::snprintf(text, sizeof text, "%.1f", v);
    TextOut(dc, g_Graph.R + (k == 0 ? 8 : 7), static_cast<int>(y) - 5, text, static_cast<int>(std::strlen(text)));
  }
}

// Needs at least Half() values in curve. Drawmode 2 draws one vertical bar per bin and respects
// the span from xFrom to xTo; the other modes collect the points and draw one polyline across the
// whole graph.
void DrawSpectrumCurve(HDC dc, const float* curve, LONG xFrom, LONG xTo) {
  if (!curve) return;
  const int first = static_cast<int>(std::trunc(g_Graph.firstBin));
  const int last = static_cast<int>(Half()) - 1;
  std::vector<POINT> pts;
  // The line enters at the left edge with the level of the bin just before the view, or of bin 0
  // when there is none before it.
  const float start = first > 0 ? curve[first - 1] : curve[0];
  pts.push_back({g_Graph.L, static_cast<LONG>(LevelToGraphY(start))});
  // Going up to three bins past the visible count carries the line to the right edge. The test
  // against last keeps the index below Half().
  for (int j = 0; first + j <= last && j <= g_Graph.lastBin - g_Graph.firstBin + 3; ++j) {
    const int i = first + j;
    const LONG x = g_Graph.L + static_cast<LONG>(OffsetOfBin(static_cast<float>(i), engineParams.Drawmode != 2));
    const LONG y = static_cast<LONG>(LevelToGraphY(curve[i]));
    if (engineParams.Drawmode == 2) {
      if (x >= xFrom && x <= xTo) {
        MoveToEx(dc, x, g_Graph.B, nullptr);
        LineTo(dc, x, y);
      }
      continue;
    }
    pts.push_back({x, y});
  }
  if (engineParams.Drawmode != 2 && pts.size() > 1) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
}

void DrawFilterCurve(HDC dc, const float* gains) {
  if (!gains) return;
  const int first = static_cast<int>(std::trunc(g_Graph.firstBin));
  const int maxB = static_cast<int>(Half()) - 2;
  std::vector<POINT> pts;
  for (int i = 0; i <= g_Graph.lastBin - g_Graph.firstBin + 3; ++i) {
    // The curve is read at b + 1, so the gain at index 0 is never plotted. With a transform of
    // 2048, b stops at 1022 and the last gain read is 1023.
    const int b = std::clamp(first + i - 1, 0, maxB);
    const LONG x = g_Graph.L + static_cast<LONG>(OffsetOfBin(static_cast<float>(b + 1), true));
    pts.push_back({x, static_cast<LONG>(FilterY(gains[b + 1]))});
    if (b == maxB) break;
  }
  if (pts.size() > 1) Polyline(dc, pts.data(), static_cast<int>(pts.size()));
}

}  // namespace

void CreateGraphGdiObjects(HWND dialog) {
  HWND box = GetDlgItem(dialog, kGraphControl);
  RECT r{};
  if (box) {
    GetWindowRect(box, &r);
    // The two corners of the rectangle are mapped as two points, from screen to dialog
    // coordinates. If the control is missing the rectangle stays empty, and PaintGraph then
    // returns early.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<LPPOINT>(&r), 2);
  }
  g_Graph.L = r.left;
  g_Graph.T = r.top;
  g_Graph.R = r.right;
  g_Graph.B = r.bottom;
  // Releasing the earlier objects first lets this function run again without leaking pens and
  // brushes.
  FreeGraphGdiObjects();
  g_Graph.spectrumPen = CreatePen(PS_SOLID, 1, RGB(255, 255, 0));
  g_Graph.filteredPen = CreatePen(PS_SOLID, 1, RGB(0, 255, 255));
  g_Graph.filterPen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
  g_Graph.gridPen = CreatePen(PS_SOLID, 1, RGB(0, 128, 0));
  g_Graph.framePen = CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
  g_Graph.backBrush = CreateSolidBrush(RGB(0, 0, 0));
  g_Graph.marginBrush = CreateSolidBrush(RGB(192, 192, 192));
  g_Graph.levelPeakFactor = 1.0f;
  // These two writes change the shared engine state, so calling this function affects more than
  // the drawing objects.
  g_Engine.enginePreview = 0;
  g_Engine.engineRestart = 2;
}

// Each handle is set to null after deletion, so a second call does nothing. None of them may be
// selected in a device context at this point; PaintGraph puts the old pen back for that reason.
void FreeGraphGdiObjects() {
  for (HPEN* p : {&g_Graph.spectrumPen, &g_Graph.filteredPen, &g_Graph.filterPen, &g_Graph.gridPen, &g_Graph.framePen})
    if (*p) {
      DeleteObject(*p);
      *p = nullptr;
    }
  for (HBRUSH* b : {&g_Graph.backBrush, &g_Graph.marginBrush})
    if (*b) {
      DeleteObject(*b);
      *b = nullptr;
    }
}

void CalcGraphScale() {
  SpectrumGraphState& g = g_Graph;
  const float n = static_cast<float>(std::max<LONG>(1, g.fftSize));
  if (!LogAxis()) {
    // Zoomx of 0 to 1000 becomes 0 to 95 percent hidden. With a transform of 2048, 0 shows all
    // 1024 bins and 1000 shows 51.2.
    g.zoomPercentX = engineParams.Zoomx * 0.095f;
    g.scrollPercentX = engineParams.Scrollx * 0.1f;
    g.binsVisible = (100.0f - g.zoomPercentX) * n * 0.005f;
    g.pixelsPerBin = W() / g.binsVisible;
    g.scrollRangeBins = n / 2 - g.binsVisible;
    g.firstBin = g.scrollRangeBins * g.scrollPercentX * 0.01f;
    g.lastBin = g.firstBin + g.binsVisible;
  } else {
    // The logarithm of 0 is undefined, so the setting itself is raised to 1. Painting can
    // therefore change engineParams.
    if (engineParams.Zoomx == 0) engineParams.Zoomx = 1;
    g.zoomPercentX = std::log(static_cast<float>(engineParams.Zoomx)) * 95.0f / std::log(1000.0f);
    g.octaveCount = std::log2(n / 2);
    g.visibleOctaves = (100.0f - g.zoomPercentX) * g.octaveCount * 0.01f;
    g.visibleSpan = std::pow(2.0f, g.visibleOctaves);
    g.spanBase = (n / 2) / g.visibleSpan;
    // The transform size cancels out, which leaves firstBin = 1 + (Scrollx + 1) * spanBase / 1000.
    // RecalcScrollForZoom solves the same equation for Scrollx, so the two must change together.
    // firstBin stays above 1 for scroll positions from 0 up, which keeps its logarithm positive.
    g.scrollPercentX = (engineParams.Scrollx + 1.0f) * n * 0.0005f * g.spanBase / (n / 2);
    g.firstBin = g.scrollPercentX + 1.0f;
    g.lastBin = std::min(g.visibleSpan * g.firstBin, n / 2);
    g.binsVisible = g.lastBin - g.firstBin;
    g.logK = W() / std::log(n / 2);
    g.logPixelFirst = g.logK * std::log(g.firstBin);
    g.logPixelLast = g.logK * std::log(g.lastBin);
    g.logPixelOne = 0.0f;
    g.logPixelHalf = static_cast<float>(W());
    const float span = g.logPixelLast - g.logPixelFirst;
    // logK fits the whole band into the width, and the stretch widens the visible part to fill it.
    // With W 600, Half() 1024 and bins 32 to 1024 in view, the unstretched pixels are 300 to 600,
    // so the stretch is 2.
    g.logStretch = span != 0.0f ? (g.logPixelHalf - g.logPixelOne) / span : 1.0f;
  }
  const float f = g_Engine.levelFloor > 0.0f ? g_Engine.levelFloor : 1.0f;
  float p = g.levelPeakFactor * g_Engine.levelPeak;
  if (engineParams.dB_lin_vs_log == 2) {
    g.levelZoom = engineParams.Zoomy + 300.0f;
    // A floor of 1 (log 0) or a peak at the floor leaves no span: one decade.
    const float lf = std::log10(f), lp = std::log10(std::max(p, f * 10.0f));
    const float ratio = lf != 0.0f ? lp / lf - 1.0f : 0.0f;
    g.levelOffset = ratio != 0.0f ? H() / ratio : 0.0f;
    // The scale makes floor to peak fill the height when levelZoom is 790. Floor 100, peak 1000000
    // and height 400 give an offset of 200 and a scale of 3950, or 5 pixels per dB over 80 dB. A
    // floor of 1 has a logarithm of 0 and needs the second form.
    g.levelScale = lf != 0.0f ? g.levelOffset * 790.0f / (20.0f * lf) : H() * 790.0f / (20.0f * (lp - lf) + 1e-6f);
    if (g.levelScale == 0.0f) g.levelScale = 1.0f;
    // Together with levelOffset this places the floor level exactly on B, whatever the zoom.
    g.levelLogOffset = g.levelScale * 20.0f * lf / g.levelZoom - g.levelOffset;
  } else {
    if (p <= 0.0f) p = 1.0f;
    // Adding 1 keeps the divisor above zero at Zoomy 0. A larger value flattens the curve, since
    // the levels are divided by it.
    g.levelZoom = engineParams.Zoomy + 1.0f;
    g.levelOffset = f;
    g.levelScale = H() * 500.0f / p;
  }
}

void CalcFilterScale() {
  const float maxR = engineParams.Max_Range != 0 ? engineParams.Max_Range : 1.0f;
  const float span = static_cast<float>(engineParams.Min_Range - engineParams.Max_Range);
  // Places 0 dB between the two range limits. With a maximum of 20, a minimum of -60, T 20 and
  // height 400, the line is at 120 and, at Zoomy_Filter 0, one dB takes 5 pixels.
  const float zero = span != 0.0f ? std::floor(g_Graph.T - H() / span * maxR + 0.5f) : static_cast<float>(g_Graph.T);
  g_Graph.filterZeroY = zero;
  g_Graph.filterPixelsPerDb = (zero - g_Graph.T) / maxR * (engineParams.Zoomy_Filter * 0.001f + 1.0f);
  // FilterY multiplies by this value but the axis and ApplyDrawnCurve divide by it, so it must not
  // be zero.
  if (g_Graph.filterPixelsPerDb == 0.0f) g_Graph.filterPixelsPerDb = 1.0f;
}

float LevelToGraphY(float m) {
  float y;
  if (engineParams.dB_lin_vs_log == 2) {
    // Zero and negative magnitudes have no logarithm and are treated as 1, which is 0 dB before
    // the axis subtracts its 120.
    if (m <= 0.0f) m = 1.0f;
    y = g_Graph.B - (20.0f * std::log10(m) * g_Graph.levelScale / g_Graph.levelZoom - g_Graph.levelOffset -
                     g_Graph.levelLogOffset);
  } else {
    y = g_Graph.B - (m - g_Graph.levelOffset) * g_Graph.levelScale / g_Graph.levelZoom;
  }
  return std::clamp(y, static_cast<float>(g_Graph.T), static_cast<float>(g_Graph.B));
}

float GraphBinAt(float x) {
  if (!LogAxis()) return (x - g_Graph.L) / g_Graph.pixelsPerBin + g_Graph.firstBin;
  const float half = Half();
  // The inverse of GraphXOfBin on the logarithmic axis. With a width of 600, a stretch of 2 and
  // bins 32 to 1024 in view, the middle gives 1024 to the power 900 / 1200, about bin 181. Nothing
  // is clamped, so callers have to check the range themselves.
  return std::pow(10.0f, std::log10(half) * (g_Graph.logStretch * g_Graph.logPixelFirst - g_Graph.logPixelOne + (x - g_Graph.L)) /
                             (g_Graph.logStretch * W()));
}

float GraphXOfBin(float bin) {
  if (!LogAxis()) return g_Graph.L + (bin - g_Graph.firstBin) * g_Graph.pixelsPerBin;
  if (bin < 1.0f) return static_cast<float>(g_Graph.L);
  return g_Graph.L + g_Graph.logStretch * g_Graph.logK * std::log(bin) -
         (g_Graph.logStretch * g_Graph.logPixelFirst - g_Graph.logPixelOne);
}

void PaintGraph(LONG xFrom, LONG xTo, HWND window) {
  // The test for an empty rectangle also protects the clamps below, which require L not to exceed
  // R.
  if (!window || !g_Curves.curvesReady || g_Graph.R <= g_Graph.L) return;
  // A Mode outside 1 to 3 is painted from slot 1, whereas ApplyDrawnCurve ignores such a mode.
  const int s = engineParams.Mode >= 1 && engineParams.Mode <= 3 ? engineParams.Mode : 1;
  xFrom = std::clamp(xFrom, g_Graph.L, g_Graph.R);
  xTo = std::clamp(xTo, g_Graph.L, g_Graph.R);
  HDC wdc = GetDC(window);
  if (!wdc) return;
  // The margins hold the labels: 34 pixels on each side, 20 above and 10 below.
  const int bw = W() + 68, bh = H() + 30;
  HDC mem = CreateCompatibleDC(wdc);
  HBITMAP bmp = CreateCompatibleBitmap(wdc, bw, bh);
  HGDIOBJ oldBmp = SelectObject(mem, bmp);
  // Draw in bitmap coordinates: the graph at (34, 20).
  const LONG saved[4] = {g_Graph.L, g_Graph.T, g_Graph.R, g_Graph.B};
  // The helpers read their coordinates from g_Graph, so the rectangle itself is moved for the
  // drawing. With L 134 and T 70 the shifts are 100 and 50. It has to be restored before this
  // function returns, so no early return may be added in between.
  const LONG dx = g_Graph.L - 34, dy = g_Graph.T - 20;
  g_Graph.L -= dx;
  g_Graph.R -= dx;
  g_Graph.T -= dy;
  g_Graph.B -= dy;
  xFrom -= dx;
  xTo -= dx;
  const RECT all{0, 0, bw, bh};
  FillRect(mem, &all, g_Graph.marginBrush);
  const RECT area{g_Graph.L, g_Graph.T, g_Graph.R, g_Graph.B + 1};
  FillRect(mem, &area, g_Graph.backBrush);
  HGDIOBJ oldFont = SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(mem, TRANSPARENT);
  HGDIOBJ oldPen = SelectObject(mem, g_Graph.gridPen);
  CalcGraphScale();
  DrawFrequencyAxis(mem, xFrom, xTo);
  DrawLevelAxis(mem, xFrom, xTo);
  const int figures = engineParams.Number_Figures;
  auto spectrum = [&] {
    SelectObject(mem, g_Graph.spectrumPen);
    DrawSpectrumCurve(mem, g_Curves.spectrum[s], xFrom, xTo);
  };
  auto filtered = [&] {
    SelectObject(mem, g_Graph.filteredPen);
    DrawSpectrumCurve(mem, g_Curves.filteredSpectrum[s], xFrom, xTo);
  };
  auto filter = [&] {
    SelectObject(mem, g_Graph.filterPen);
    DrawFilterCurve(mem, g_Curves.filterGain[s]);
  };
  // Later curves cover earlier ones, so the curve being edited is drawn last in mode 2.
  // Number_Figures adds the other curves one at a time.
  switch (engineParams.Edit_Mode) {
    case 1: spectrum(); break;
    case 3:
      if (figures >= 2) spectrum();
      filtered();
      if (figures >= 3) filter();
      break;
    default:
      if (figures >= 3) spectrum();
      if (figures >= 2) filtered();
      filter();
      break;
  }
  SelectObject(mem, oldPen);
  SelectObject(mem, oldFont);
  g_Graph.L = saved[0];
  g_Graph.T = saved[1];
  g_Graph.R = saved[2];
  g_Graph.B = saved[3];
  CalcGraphScale();
  BitBlt(wdc, g_Graph.L - 34, g_Graph.T - 20, bw, bh, mem, 0, 0, SRCCOPY);
  // A bitmap still selected in a device context can't be deleted, so the old one goes back first.
  SelectObject(mem, oldBmp);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(window, wdc);
  // Taken after CalcGraphScale, which may have raised Zoomx from 0 to 1; an earlier snapshot would
  // make that look like a changed setting.
  SnapshotGraphSettings();
  // RecalcScrollForZoom uses this bin to hold the left edge in place. At step 0 the previous value
  // is kept.
  if (g_Graph.zoomStep != 0.0f) g_Graph.leftEdgeBin = g_Graph.firstBin;
}

int GraphSettingsChanged() {
  unsigned char now[sizeof g_Graph.snapshot];
  SettingsBytes(now);
  return std::memcmp(now, g_Graph.snapshot, sizeof now) != 0 ? 1 : 0;
}

void SnapshotGraphSettings() { SettingsBytes(g_Graph.snapshot); }

// A zero marks a column without a stroke, and ApplyDrawnCurve skips it.
void ClearDrawnCurve() { std::fill(std::begin(g_Graph.drawnCurve), std::end(g_Graph.drawnCurve), 0.0f); }

namespace {
// The limits on x also guard the index into the 1000 columns of drawnCurve, so callers test this
// before writing there.
bool Inside(LONG x, LONG y) {
  return x > g_Graph.L && x < g_Graph.R && y > g_Graph.T && y < g_Graph.B && x >= 0 && x < 1000;
}
}  // namespace

// Note the argument order: y comes before x, here and in TrackCurveDrag.
void BeginCurveDrag(HWND window, LONG y, LONG x) {
  if ((window && GetCapture() == window) || !Inside(x, y)) return;
  if (window) SetCapture(window);
  g_Graph.curveChanged = 1;
  ClearDrawnCurve();
  g_Graph.dragStartX = static_cast<SHORT>(x);
  g_Graph.dragPrevX = g_Graph.dragLastX;
  // The stroke starts at the press: the first move fills from here, however
  // far the pointer went before its first motion was reported.
  g_Graph.drawnCurve[x] = static_cast<float>(y);
  g_Graph.dragActive = 1;
  g_Graph.dragLastX = static_cast<SHORT>(x);
  g_Graph.dragLastY = static_cast<SHORT>(y);
}

void TrackCurveDrag(HWND, LONG y, LONG x) {
  // mouseDown must already be 1, and BeginCurveDrag doesn't set it.
  if (!Inside(x, y) || g_Graph.mouseDown != 1) return;
  g_Graph.curveChanged = 1;
  g_Graph.drawnCurve[x] = static_cast<float>(y);
  const LONG lastX = g_Graph.dragLastX;
  // A lastX of 0 means there is no earlier point, so nothing is joined. The test for x differing
  // from lastX also keeps the slope division defined.
  if (x != lastX && g_Graph.dragActive == 1 && lastX > 0) {
    const float slope = static_cast<float>(g_Graph.dragLastY - y) / static_cast<float>(lastX - x);
    const LONG dir = lastX > x ? 1 : -1;
    // Fills the columns the pointer jumped over with a straight line. From (100, 50) to (104, 58)
    // the slope is 2, and columns 103, 102 and 101 receive 56, 54 and 52.
    for (LONG i = x + dir; i != lastX; i += dir)
      if (i >= 0 && i < 1000) g_Graph.drawnCurve[i] = y + slope * (i - x);
    g_Graph.dragPrevX = static_cast<SHORT>(lastX);
    g_Graph.dragStartX = static_cast<SHORT>(x);
    if (lastX > 1 && lastX < 1000 && g_Graph.drawnCurve[lastX] == 0.0f)
      g_Graph.drawnCurve[lastX] = g_Graph.drawnCurve[lastX - 1];
  }
  g_Graph.dragActive = 1;
  g_Graph.dragLastX = static_cast<SHORT>(x);
  g_Graph.dragLastY = static_cast<SHORT>(y);
}

void EndCurveDrag(HWND window) {
  if (window && GetCapture() == window) {
    ReleaseCapture();
    InvalidateRect(window, nullptr, FALSE);
  }
  // Resetting dragLastX keeps the next stroke from being joined to this one, because dragActive
  // stays set. The drawn columns are left for ApplyDrawnCurve.
  g_Graph.dragLastX = g_Graph.dragPrevX = g_Graph.dragStartX = 0;
}

void ApplyDrawnCurve() {
  const int s = engineParams.Mode;
  if (!g_Curves.curvesReady || s < 1 || s > 3) return;
  CalcGraphScale();
  // Painting leaves filterZeroY in bitmap coordinates, while the stroke is in dialog coordinates,
  // so the filter scale must be computed again here.
  CalcFilterScale();
  // The threshold uses the same 120 dB shift as the level axis: -120 gives a magnitude of 1 and 0
  // gives 1000000.
  const float threshold = std::pow(10.0f, (engineParams.Threshold + 120) * 0.05f);
  const int half = static_cast<int>(Half());
  for (int x = 0; x < 1000; ++x) {
    const float y0 = g_Graph.drawnCurve[x];
    if (y0 == 0.0f) continue;
    const float y1 = x + 1 < 1000 ? g_Graph.drawnCurve[x + 1] : 0.0f;
    const float slope = y1 != 0.0f ? y1 - y0 : 1.0f;
    const float e = LogAxis() ? GraphBinAt(x + 1.0f) - GraphBinAt(static_cast<float>(x)) : g_Graph.binsVisible / W();
    // e is the number of bins per pixel column, and the step takes about five samples per bin so
    // that none is skipped. Two bins per column give a step of 0.1; at 0.05 bins the step is 4, so
    // a column is sampled once.
    const float step = e > 0.0f ? 0.2f / e : 0.4f;
    for (float u = static_cast<float>(x); u < x + 1.0f; u += std::max(step, 1e-4f)) {
      const int b = static_cast<int>(std::trunc(GraphBinAt(u)));
      if (b < 0 || b >= half) continue;
      const float y = y0 + (u - x) * slope;
      if (engineParams.Edit_Mode == 2) {
        // The inverse of FilterY: at 5 pixels per dB, 30 pixels above the zero line is 6 dB, a
        // gain of about 2.
        const float g = std::pow(10.0f, (g_Graph.filterZeroY - y) / (g_Graph.filterPixelsPerDb * 20.0f));
        g_Curves.filterGain[s][b] = g;
        g_Curves.filteredSpectrum[s][b] = g * g_Curves.spectrum[s][b];
      } else if (engineParams.Edit_Mode == 3) {
        const float w = engineParams.dB_lin_vs_log == 2
                            ? std::pow(10.0f, (g_Graph.B - y + g_Graph.levelOffset + g_Graph.levelLogOffset) *
                                                  g_Graph.levelZoom / (g_Graph.levelScale * 20.0f))
                            : (g_Graph.B - y) * g_Graph.levelZoom / g_Graph.levelScale + g_Graph.levelOffset;
        const float sp = g_Curves.spectrum[s][b];
        // Bins below the threshold keep their own level and so end up with a gain of 1. For the
        // others the gain is derived from the wanted level, which keeps both arrays consistent; a
        // zero level never reaches the division.
        g_Curves.filteredSpectrum[s][b] = sp < threshold ? sp : w;
        g_Curves.filterGain[s][b] = sp > 0.0f ? g_Curves.filteredSpectrum[s][b] / sp : 1.0f;
      }
    }
  }
}

void ZoomStepToZoomx(float zoomStep) {
  zoomStep = std::clamp(zoomStep, 0.0f, 1000.0f);
  if (engineParams.Freq_lin_vs_log == 1) engineParams.Zoomx = static_cast<int16_t>(std::trunc(zoomStep * 100.0f));
  else if (engineParams.Freq_lin_vs_log == 2) {
    // On the logarithmic axis each step doubles the zoom: step 3 gives 8, and step 10 gives 1024,
    // limited to 1000. Step 0 gives 1, which is stored as 0.
    const int z = static_cast<int>(std::trunc(std::pow(2.0f, zoomStep)));
    engineParams.Zoomx = static_cast<int16_t>(z == 1 ? 0 : std::min(z, 1000));
  }
  engineParams.Zoomx = static_cast<int16_t>(std::clamp<int>(engineParams.Zoomx, 0, 1000));
}

void RecalcScrollForZoom() {
  SpectrumGraphState& g = g_Graph;
  const float n = static_cast<float>(std::max<LONG>(2, g.fftSize));
  const float e = g.leftEdgeBin;
  float scroll = 0.0f;
  if (engineParams.Freq_lin_vs_log == 1) {
    g.zoomPercentX = engineParams.Zoomx * 0.095f;
    g.binsVisible = n * 0.005f * (100.0f - g.zoomPercentX);
    g.scrollRangeBins = n / 2 - g.binsVisible;
    // With the whole band on screen there is nothing to scroll.
    g.scrollPercentX = g.scrollRangeBins > 0.0f ? e * 100.0f / g.scrollRangeBins : 0.0f;
    scroll = g.scrollPercentX * 10.0f;
  } else if (engineParams.Freq_lin_vs_log == 2) {
    const float zx = std::max<float>(1.0f, engineParams.Zoomx);
    g.zoomPercentX = std::log(zx) * 95.0f / std::log(1000.0f);
    g.octaveCount = std::log2(n / 2);
    g.visibleOctaves = (100.0f - g.zoomPercentX) * g.octaveCount * 0.01f;
    g.visibleSpan = std::pow(2.0f, g.visibleOctaves);
    g.spanBase = (n / 2) / g.visibleSpan;
    scroll = g.spanBase > 0.0f ? (e - 1.0f) / g.spanBase * 1000.0f - 1.0f : 0.0f;
  } else {
    return;
  }
  // The negated comparison also turns NaN into 0. Where a limit applies, the left edge can't stay
  // on the remembered bin.
  if (engineParams.Zoomx == 0 || !(scroll >= 0.0f)) scroll = 0.0f;
  engineParams.Scrollx = std::min(scroll, 1000.0f);
}

void ZoomButton(int button) {
  SpectrumGraphState& g = g_Graph;
  switch (button) {
    case -1:
      g.zoomToggled = 0;
      g.zoomStep = std::max(0.0f, g.zoomStep - 1.0f);
      break;
    case 1:
      if (g.zoomStep >= 11.0f) {
        g.zoomStep = 10.0f;
        return;
      }
      g.zoomToggled = 0;
      g.zoomStep += 1.0f;
      break;
    case 0:
    case 10:
      // Both toggles share one flag and one saved step. From step 4, button 0 goes to step 0, and
      // pressing 10 next returns to 4 rather than to the largest zoom.
      if (!g.zoomToggled) {
        g.savedZoomStep = g.zoomStep;
        g.zoomStep = static_cast<float>(button);
        g.zoomToggled = 1;
      } else {
        g.zoomStep = g.savedZoomStep;
        g.zoomToggled = 0;
      }
      break;
    default: return;
  }
  // Only Zoomx changes here; Scrollx keeps its old value until RecalcScrollForZoom runs.
  ZoomStepToZoomx(g.zoomStep);
}

void NoteNameForSemitone(const char* text, char* out) {
  out[0] = '\0';
  if (!text) return;
  char* end = nullptr;
  const long s = std::strtol(text, &end, 10);
  if (end == text || (*end != '.' && *end != '\0')) return;
  if (s >= -87 && s <= -70) {
    std::strcpy(out, "  ");
    return;
  }
  if (s < -69 || s > 72) return;
  static const char* const kLetters[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Shifting by 69 makes the lowest named semitone 0, so neither the remainder nor the octave can
  // be negative. Semitone 0 becomes 69, which is letter 9 in octave 5: A5.
  const long k = s + 69;
  const char* letter = kLetters[k % 12];
  // The sharp follows the octave: "C0#".
  std::snprintf(out, 8, "%c%ld%s", letter[0], k / 12, letter[1] ? "#" : "");
}
