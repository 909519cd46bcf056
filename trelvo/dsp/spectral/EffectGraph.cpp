/*
 * Draws the spectrum and filter graph of a DSP context and turns mouse strokes on it into changes
 * of the current mode's curve. CalcGraphScale and CalcFilterScale derive the shared Scale from
 * Settings and Layout, and the converters, axes, curves and strokes all read it, so it must be
 * recomputed when either changes. DrawEffectGraph moves Layout into bitmap coordinates while it
 * draws, then restores it and computes the scales again. A stroke is collected as one y per pixel
 * column, written into the spectral arrays by ApplyCurveStroke, cleared and redrawn. Zoom buttons
 * change a zoom level, which becomes Zoomx and a scroll position that keeps the left edge.
 */
#include "trelvo/dsp/spectral/EffectGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Palettes.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/RasterOps.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"

// Gives null when memory runs out. The caller owns the graph and releases it with
// DeleteEffectGraph.
DspEffectGraph* NewEffectGraph() { return new (std::nothrow) DspEffectGraph(); }

void DeleteEffectGraph(DspEffectGraph* g) { delete g; }

namespace {

// Every graph drawing of the program; a thread may take it again.
std::recursive_mutex g_GraphLock;

// Dereferences without a check, so Has(c) must have been true before.
DspEffectGraph& G(TDspEngineContext* c) { return *c->EffectGraph; }
const DspEffectGraph& G(const TDspEngineContext* c) { return *c->EffectGraph; }
bool Has(const TDspEngineContext* c) { return c && c->EffectGraph; }

// At least 1 even for an empty layout, because the scales divide by it.
float Width(const DspEffectGraph& g) { return static_cast<float>(std::max(1, g.Layout.right - g.Layout.left)); }
float Height(const DspEffectGraph& g) { return static_cast<float>(std::max(1, g.Layout.bottom - g.Layout.top)); }
LONG FftSize(const DspEffectGraph& g) { return g.State.FftSize; }
// N/2, at least 2 so that the logarithmic axis has a span.
float HalfBins(const DspEffectGraph& g) { return static_cast<float>(std::max<LONG>(2, FftSize(g) / 2)); }
bool LogAxis(const DspEffectGraph& g) { return g.Settings.Freq_lin_vs_log == 2; }

// A value of an array; bins past its end (the graph reads to N/2 + 4) hold
// its last value, so that a curve does not fall to nothing at the top.
float ValueAt(const float* v, LONG count, LONG i) {
  if (!v || count <= 0 || i < 0) return 0.0f;
  return v[std::min(i, count - 1)];
}

float SpectrumRange(TDspEngineContext* c, const char* name, float fallback) {
  return c->Params ? c->Params->DspGetSpectrumRange(name) : fallback;
}

void Text(HDC dc, LONG x, LONG y, const char* s) { TextOut(dc, x, y, s, static_cast<int>(std::strlen(s))); }

// The offset from the left edge of bin i on the logarithmic axis.
float LogDx(const DspEffectGraph& g, float i) {
  // On an unzoomed axis 900 pixels wide with N/2 = 512, bin 8 lies at 900 * 3 / 9 = 300. The
  // logarithm needs i above 0, which callers have to ensure.
  return g.Scale.LogZoom * (Width(g) * std::log(i) / std::log(HalfBins(g)) - g.Scale.FirstBinX);
}

// The bin under a window x on the logarithmic axis.
float LogBinUnder(const DspEffectGraph& g, float x) {
  const GraphScale& s = g.Scale;
  // The inverse of LogDx: the pixel offset is unzoomed and unscrolled into a share of the width,
  // and N/2 raised to that share is the bin.
  return std::pow(10.0f, std::log10(HalfBins(g)) * (x - g.Layout.left + s.FirstBinX * s.LogZoom - s.OriginX) /
                             (Width(g) * s.LogZoom));
}

float LinearBinUnder(const DspEffectGraph& g, float x) {
  return (x - g.Layout.left) / (Width(g) / g.Scale.VisibleBins) + g.Scale.FirstBin;
}

float GainY(const DspEffectGraph& g, float gain) {
  // Needs a gain above 0. A gain of 2 is about 6.02 dB and lies that many times PixelsPerDb above
  // the 0 dB line.
  return g.Scale.ZeroDbY - 20.0f * std::log10(gain) * g.Scale.PixelsPerDb;
}

}  // namespace

float* GraphModeArray(TDspEngineContext* c, int which, LONG* floats) {
  // Zeroed first, so a context without a graph reports length 0 along with the null pointer.
  if (floats) *floats = 0;
  if (!Has(c)) return nullptr;
  const LONG mode = G(c).Settings.Mode;
  switch (which) {
    case 0: return DspModeAnalysis(c, mode, floats);
    case 1: return DspModeCurve(c, mode, floats);
    default: return DspModeFiltered(c, mode, floats);
  }
}

// ---- Scales -------------------------------------------------------------------------------------

void CalcGraphScale(TDspEngineContext* c) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  EffectGraphSettings& st = g.Settings;
  GraphScale& s = g.Scale;
  const float w = Width(g), h = Height(g);
  if (!LogAxis(g)) {
    const float n = static_cast<float>(std::max<LONG>(2, FftSize(g)));
    // Zoomx 0 ... 1000 becomes 0 ... 95 percent, so at least 5 percent of the bins stay visible.
    // With N = 4096 that is 2048 bins unzoomed and 102.4 at full zoom.
    s.ZoomPercent = std::clamp<float>(st.Zoomx, 0.0f, 1000.0f) * 0.095f;
    s.VisibleBins = (100.0f - s.ZoomPercent) * n * 0.005f;
    s.PixelsPerBin = w / s.VisibleBins;
    s.MaxFirstBin = static_cast<float>(static_cast<LONG>(n) / 2) - s.VisibleBins;
    s.ScrollOffset = st.Scrollx * 0.1f;
    // Scrollx is in tenths of a percent of the scroll room: 1000 puts FirstBin at MaxFirstBin, and
    // the right edge is then N/2.
    s.FirstBin = s.ScrollOffset * s.MaxFirstBin * 0.01f;
    s.LastBin = s.FirstBin + s.VisibleBins;
    s.ScreenBinSpan = -s.VisibleBins;
  } else {
    // Both corrections are written back into the graph, so later readers see 1 too. The logarithm
    // of a zoom of 0 would have no finite value.
    if (st.Zoomx == 0) st.Zoomx = 1;
    if (g.State.FftSize == 0) g.State.FftSize = 1;
    const float n = static_cast<float>(FftSize(g)), half = HalfBins(g);
    // The zoom works on octaves here: Zoomx 1 gives 0 percent and 1000 gives 95. With N/2 = 2048
    // there are 11 octaves, and full zoom shows 0.55 of them, a ratio of about 1.46 between the
    // right and left bin.
    s.ZoomPercent = std::log(static_cast<float>(std::clamp<SHORT>(st.Zoomx, 1, 1000))) * 95.0f / std::log(1000.0f);
    s.TotalOctaves = std::log2(half);
    s.VisibleOctaves = (100.0f - s.ZoomPercent) * s.TotalOctaves * 0.01f;
    s.VisibleRatio = std::pow(2.0f, s.VisibleOctaves);
    s.MaxFirstLogBin = half / s.VisibleRatio;
    // With half = N/2 this is (Scrollx + 1) / 1000 of MaxFirstLogBin. ScrollToZoomAnchor inverts
    // exactly this formula, so the two must change together.
    s.ScrollOffset = (st.Scrollx + 1.0f) * n * 0.0005f * s.MaxFirstLogBin / half;
    // The added 1 keeps the first bin at 1 or above for scroll positions from 0 up, where its
    // logarithm is not negative.
    s.FirstBin = s.ScrollOffset + 1.0f;
    s.LastBin = std::min(s.VisibleRatio * s.FirstBin, half);
    s.VisibleBins = s.LastBin - s.FirstBin;
    const float lnHalf = std::log(half);
    s.FirstBinX = w * std::log(s.FirstBin) / lnHalf;
    s.LastBinX = w * std::log(s.LastBin) / lnHalf;
    s.OriginX = 0.0f;
    s.FullWidthX = w;
    // A scroll past the top leaves no span on screen: show it unstretched.
    const float span = s.LastBinX - s.FirstBinX;
    s.LogZoom = span > 0.0f ? (s.FullWidthX - s.OriginX) / span : 1.0f;
    // The change in bins over one graph width to the left, therefore negative, as on the linear
    // axis. It comes last because LogBinUnder reads FirstBinX, OriginX and LogZoom.
    s.ScreenBinSpan = LogBinUnder(g, g.Layout.left - w) - LogBinUnder(g, static_cast<float>(g.Layout.left));
  }
  // The level scale. A floor not above 0 counts as 1 (as a level of 0 is
  // drawn), a top not above the floor as one decade over it, so that the
  // scale never divides by zero.
  float lo = SpectrumRange(c, "SpektrMin", 1.0f);
  float hi = SpectrumRange(c, "SpektrMax", 10.0f) * g.State.Headroom;
  if (!(lo > 0.0f)) lo = 1.0f;
  if (st.dB_lin_vs_log == 2) {
    if (!(hi > lo)) hi = lo * 10.0f;
    s.LevelZoom = st.Zoomy + 300.0f;
    if (s.LevelZoom == 0.0f) s.LevelZoom = 1.0f;
    const float lmin = std::log10(lo), lmax = std::log10(hi);
    // H / (R - 1) with R = log(max) / log(min), written so that a floor of
    // 1 (log 0) gives its limit 0.
    s.LevelOffset = h * lmin / (lmax - lmin);
    s.LevelScale = h * 790.0f / (20.0f * (lmax - lmin));
    // Cancels LevelOffset in LevelToY, so the floor stays on the bottom edge at any Zoomy. The top
    // level then rises h * 790 / (Zoomy + 300) pixels. With levels 1 ... 100, a height of 200 and
    // Zoomy 490, level 10 lies 20 * 3950 / 790 = 100 pixels up, half the height.
    s.LevelCorrection = 20.0f * lmin * s.LevelScale / s.LevelZoom - s.LevelOffset;
  } else {
    if (!(hi > 0.0f)) hi = 1.0f;
    s.LevelZoom = st.Zoomy + 1.0f;
    if (s.LevelZoom == 0.0f) s.LevelZoom = 1.0f;
    // A level lies (level - lo) * h * 500 / (hi * (Zoomy + 1)) pixels above the bottom, so a
    // larger Zoomy flattens the spectrum.
    s.LevelScale = h * 500.0f / hi;
    s.LevelOffset = lo;
    s.LevelCorrection = 0.0f;
  }
}

// Places the 0 dB line by the share of the range above it, rounded to a whole pixel. With top 20,
// height 200 and a range of +20 to -60 dB it lies at 20 + 200 * 20 / 80 = 70, at 2.5 pixels per
// dB. Zoomy_Filter stretches around that line and does not move it; 1000 doubles the scale.
void CalcFilterScale(TDspEngineContext* c) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  const float h = Height(g), top = g.Layout.top;
  const float maxR = g.Settings.Max_Range, span = static_cast<float>(g.Settings.Max_Range - g.Settings.Min_Range);
  const float zoom = 1.0f + g.Settings.Zoomy_Filter * 0.001f;
  if (span != 0.0f) {
    g.Scale.ZeroDbY = std::floor(top + h * maxR / span + 0.5f);
    // (ZeroDbY - top) / Max_Range; with a top end of 0 dB, the range over the height.
    const float perDb = maxR != 0.0f ? (g.Scale.ZeroDbY - top) / maxR : h / span;
    g.Scale.PixelsPerDb = perDb * zoom;
  } else {
    // Equal ends: 0 dB in the middle, one dB over the height.
    g.Scale.ZeroDbY = std::floor(top + h * 0.5f + 0.5f);
    g.Scale.PixelsPerDb = h * zoom;
  }
  // GraphGainUnderY and the gain labels divide by this value. It would be 0 at a Zoomy_Filter of
  // -1000, for example.
  if (g.Scale.PixelsPerDb == 0.0f || !std::isfinite(g.Scale.PixelsPerDb)) g.Scale.PixelsPerDb = h;
}

// With clamp false the y may lie outside the graph, which WalkCurve needs to recognise segments
// that are wholly above or below. Any level scale other than 1 and 2 returns the level itself.
float LevelToY(TDspEngineContext* c, float level, bool clamp) {
  if (!Has(c)) return level;
  const DspEffectGraph& g = G(c);
  const GraphScale& s = g.Scale;
  float y;
  if (g.Settings.dB_lin_vs_log == 2) {
    if (!(level > 0.0f)) level = 1.0f;
    y = g.Layout.bottom - (20.0f * std::log10(level) * s.LevelScale / s.LevelZoom - s.LevelOffset - s.LevelCorrection);
  } else if (g.Settings.dB_lin_vs_log == 1) {
    y = g.Layout.bottom - (level - s.LevelOffset) * s.LevelScale / s.LevelZoom;
  } else {
    return level;
  }
  if (clamp) {
    y = std::min(y, static_cast<float>(g.Layout.bottom));
    y = std::max(y, static_cast<float>(g.Layout.top));
  }
  return y;
}

float GraphBinUnderX(const TDspEngineContext* c, float x) {
  if (!Has(c)) return 0.0f;
  const DspEffectGraph& g = G(c);
  return LogAxis(g) ? LogBinUnder(g, x) : LinearBinUnder(g, x);
}

// The inverse of the unclamped LevelToY. It depends on the scale values of the last
// CalcGraphScale, which must have run for the same Layout and level mode.
float GraphLevelUnderY(const TDspEngineContext* c, float y) {
  if (!Has(c)) return 0.0f;
  const DspEffectGraph& g = G(c);
  const GraphScale& s = g.Scale;
  if (g.Settings.dB_lin_vs_log == 2)
    return std::pow(10.0f, (g.Layout.bottom - y + s.LevelOffset + s.LevelCorrection) * s.LevelZoom / (20.0f * s.LevelScale));
  return (g.Layout.bottom - y) * s.LevelZoom / s.LevelScale + s.LevelOffset;
}

float GraphGainUnderY(const TDspEngineContext* c, float y) {
  if (!Has(c)) return 1.0f;
  const GraphScale& s = G(c).Scale;
  // At 2.5 pixels per dB, a y 15 pixels above the 0 dB line is 6 dB, a gain of about 1.995.
  return std::pow(10.0f, (s.ZeroDbY - y) / (20.0f * s.PixelsPerDb));
}

// ---- Change check, GDI objects, note names --------------------------------------------------------

namespace {

// The settings that decide whether a redraw is needed, copied into the form kept in Drawn. A new
// setting has to be added both here and to the comparison in GraphSettingsChanged.
DrawnGraphSettings Compared(const EffectGraphSettings& s) {
  DrawnGraphSettings d{};
  d.Resolution = s.Resolution;
  d.Analyse_Precision = s.Analyse_Precision;
  d.Morph_Mode = s.Morph_Mode;
  d.Drawmode = s.Drawmode;
  d.Freq_lin_vs_log = s.Freq_lin_vs_log;
  d.dB_lin_vs_log = s.dB_lin_vs_log;
  // Clamped before the conversion, because converting a float outside the range of SHORT is
  // undefined.
  d.Scrollx = static_cast<SHORT>(std::trunc(std::clamp(s.Scrollx, -32768.0f, 32767.0f)));
  d.Scrolly = static_cast<SHORT>(std::trunc(std::clamp(s.Scrolly, -32768.0f, 32767.0f)));
  d.Zoomx = s.Zoomx;
  d.Zoomy = s.Zoomy;
  d.Zoomy_Filter = s.Zoomy_Filter;
  d.Analyse_Accuracy = s.Analyse_Accuracy;
  d.Notes_vs_kHz = s.Notes_vs_kHz;
  d.Threshold = s.Threshold;
  d.Max_Range = s.Max_Range;
  d.Min_Range = s.Min_Range;
  d.Channels = s.Channels;
  d.Gitter = s.Gitter;
  d.Number_Figures = s.Number_Figures;
  d.Filter_Precision = s.Filter_Precision;
  d.Anal_Frames = s.Anal_Frames;
  d.Mode = s.Mode;
  d.Vol = s.Vol;
  d.LevelFigure = s.LevelFigure;
  d.ViewSelector = s.ViewSelector;
  d.Edit_Mode = s.Edit_Mode;
  return d;
}

}  // namespace

// Compares the settings with those of the last completed drawing. The scroll positions are stored
// without their fraction but compared with it, so a position such as 12.5 reports a change on
// every call.
int GraphSettingsChanged(TDspEngineContext* c) {
  if (!Has(c)) return 0;
  const EffectGraphSettings& s = G(c).Settings;
  const DrawnGraphSettings& d = G(c).Drawn;
  const DrawnGraphSettings now = Compared(s);
  // The scroll positions: the stored whole numbers against the floats.
  if (static_cast<float>(d.Scrollx) != s.Scrollx || static_cast<float>(d.Scrolly) != s.Scrolly) return 1;
  return d.Resolution != now.Resolution || d.Analyse_Precision != now.Analyse_Precision ||
                 d.Morph_Mode != now.Morph_Mode || d.Drawmode != now.Drawmode ||
                 d.Freq_lin_vs_log != now.Freq_lin_vs_log || d.dB_lin_vs_log != now.dB_lin_vs_log ||
                 d.Zoomx != now.Zoomx || d.Zoomy != now.Zoomy || d.Zoomy_Filter != now.Zoomy_Filter ||
                 d.Analyse_Accuracy != now.Analyse_Accuracy || d.Notes_vs_kHz != now.Notes_vs_kHz ||
                 d.Threshold != now.Threshold || d.Max_Range != now.Max_Range || d.Min_Range != now.Min_Range ||
                 d.Channels != now.Channels || d.Gitter != now.Gitter || d.Number_Figures != now.Number_Figures ||
                 d.Filter_Precision != now.Filter_Precision || d.Anal_Frames != now.Anal_Frames ||
                 d.Mode != now.Mode || d.Vol != now.Vol || d.LevelFigure != now.LevelFigure ||
                 d.ViewSelector != now.ViewSelector || d.Edit_Mode != now.Edit_Mode
             ? 1
             : 0;
}

void RememberDrawnSettings(TDspEngineContext* c) {
  if (Has(c)) G(c).Drawn = Compared(G(c).Settings);
}

// Frees the earlier set first, so it can be called again after a colour change without leaking
// handles. DrawEffectGraph selects these objects and creates none of them, so this has to run
// before the first drawing.
void CreateGraphGdiObjects(TDspEngineContext* c) {
  if (!Has(c)) return;
  FreeGraphGdiObjects(c);
  const GraphLayout& l = G(c).Layout;
  GraphGdiObjects& o = G(c).Gdi;
  auto pen = [](COLORREF colour) { return CreatePen(PS_SOLID, 1, colour); };
  o.backgroundPen = pen(l.background);
  o.sparePen = pen(l.spare);
  o.gridPen = pen(l.grid);
  o.marginPen = pen(RGB(192, 192, 192));
  o.staticFilteredPen = pen(l.staticFiltered);
  o.staticFilterPen = pen(l.staticFilter);
  o.staticAnalysisPen = pen(l.staticAnalysis);
  o.startFilterPen = pen(l.startFilter);
  o.endFilterPen = pen(l.endFilter);
  o.startFilteredPen = pen(l.startFiltered);
  o.endFilteredPen = pen(l.endFiltered);
  o.startAnalysisPen = pen(l.startAnalysis);
  o.endAnalysisPen = pen(l.endAnalysis);
  o.backgroundBrush = CreateSolidBrush(l.background);
  o.marginBrush = CreateSolidBrush(RGB(192, 192, 192));
}

void FreeGraphGdiObjects(TDspEngineContext* c) {
  if (!Has(c)) return;
  GraphGdiObjects& o = G(c).Gdi;
  // GDI does not delete a pen or brush that is selected into a device context, so none may be in
  // use here. Nulling each handle makes a second call harmless.
  for (HPEN* p : {&o.backgroundPen, &o.sparePen, &o.gridPen, &o.marginPen, &o.staticFilteredPen, &o.staticFilterPen,
                  &o.staticAnalysisPen, &o.startFilterPen, &o.endFilterPen, &o.startFilteredPen, &o.endFilteredPen,
                  &o.startAnalysisPen, &o.endAnalysisPen})
    if (*p) {
      DeleteObject(*p);
      *p = nullptr;
    }
  for (HBRUSH* b : {&o.backgroundBrush, &o.marginBrush})
    if (*b) {
      DeleteObject(*b);
      *b = nullptr;
    }
  // These two were borrowed from a device context by SelectObject, so they are forgotten and not
  // deleted.
  o.previousPen = o.previousBrush = nullptr;
}

// Semitone 0 is the A at 880 Hz. The octave stands before the sharp: 0 gives "A5", 1 gives "A5#",
// 3 gives "C6" and -10 gives "B4". The test for the two blanks must come first, since the next
// test covers the same numbers.
std::string NoteNameOfSemitone(int n) {
  if (n >= -87 && n <= -70) return "  ";
  if (n < -69 || n > 72) return "";
  static const char* const kNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  const int k = n + 9;
  // The remainder of a negative number is negative in C++, so 12 is added: k = -1 gives 11, the B.
  // The octave uses floor for the same reason.
  const int cls = ((k % 12) + 12) % 12;
  const int octave = 5 + static_cast<int>(std::floor(k / 12.0));
  std::string s(1, kNames[cls][0]);
  s += std::to_string(octave);
  if (kNames[cls][1]) s += '#';
  return s;
}

// ---- Axes ---------------------------------------------------------------------------------------

void DrawFrequencyAxis(TDspEngineContext* c, HDC dc, LONG x0, LONG x1) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  const LONG left = g.Layout.left, right = g.Layout.right, top = g.Layout.top, bottom = g.Layout.bottom;
  x0 = std::clamp(x0, left, right);
  x1 = std::clamp(x1, left, right);
  const bool notes = g.Settings.Notes_vs_kHz == 2;
  g.Scale.LabelCount = static_cast<SHORT>(notes ? g.Layout.noteLabels : g.Layout.hzLabels);
  const LONG count = std::max<SHORT>(1, g.Scale.LabelCount);
  const float w = Width(g), step = w / count;
  const double rate = g.Scale.SampleRate, n = std::max<LONG>(1, FftSize(g));
  auto line = [&](LONG x) {
    if (g.Settings.Gitter == 2 && x >= x0 && x <= x1) {
      MoveToEx(dc, x, top, nullptr);
      LineTo(dc, x, bottom);
    }
  };
  const LONG labelY = top - 16;
  if (!notes) {
    for (LONG i = 0; i <= count; ++i) {
      const float x = left + i * step;
      const double f = GraphBinUnderX(c, x) * rate / n;
      char text[32];
      if (f == 0.0)
        std::snprintf(text, sizeof text, "0");
      else if (f < 1000.0)
        std::snprintf(text, sizeof text, "%#.1f", f);
      else
        std::snprintf(text, sizeof text, "%d", static_cast<int>(f));
      // The text starts a little left of its grid line. With left at 37, the inner labels start at
      // 18 + 10 + i * step, 9 pixels before the line. The last one drops the 10 to stay clear of
      // the margin's end.
      const LONG tx = i == 0 ? left : (left / 2 + static_cast<LONG>(i * step) + (i == count ? 0 : 10));
      Text(dc, tx, labelY, text);
      line(static_cast<LONG>(x));
    }
    return;
  }
  // The x of a frequency through its bin on the current axis.
  auto xOfHz = [&](double hz) -> float {
    const float bin = static_cast<float>(hz * n / rate);
    if (LogAxis(g)) return left + LogDx(g, bin);
    return left + (bin - g.Scale.FirstBin) * w / g.Scale.VisibleBins;
  };
  if (LogAxis(g)) {
    const double bl = g.Scale.FirstBin, br = g.Scale.LastBin;
    if (!(bl > 0.0) || !(br > 0.0)) return;
    // The number of visible semitones. Bins 2 ... 2048 span 10 octaves, so 120 semitones, and with
    // 12 labels each step is 10 semitones.
    const double m = 12.0 * std::log2(br / bl);
    const int semis = std::max(1, static_cast<int>(m / count));
    int semitone = static_cast<int>(std::trunc(12.0 * std::log2(bl / 880.0)));
    // At least as many steps as visible semitones, and each step is one semitone or more, so the
    // walk reaches the right edge. The surplus steps fall outside and are skipped by the test on
    // x.
    const LONG labels = std::max(150, static_cast<int>(m));
    g.Scale.LabelCount = static_cast<SHORT>(std::min<LONG>(labels, 32767));
    std::string name;
    for (LONG i = 0; i <= labels; ++i) {
      semitone += semis;
      const float x = xOfHz(880.0 * std::pow(2.0, semitone / 12.0));
      if (!(x > left && x <= right)) continue;
      const LONG xi = static_cast<LONG>(x);
      line(xi);
      const std::string here = NoteNameOfSemitone(semitone);
      if (!here.empty()) name = here;  // a semitone without a name keeps the text
      Text(dc, left / 2 + (xi - left) + (i == labels ? 9 : 20), labelY, name.c_str());
    }
    return;
  }
  // On the linear axis the evenly spaced positions are moved to a nearby semitone. A position at
  // 1000 Hz gives 2.21 semitones above 880 Hz, so 2, and the line and "B5" go to about 987.8 Hz.
  for (LONG i = 0; i <= count; ++i) {
    const double f = GraphBinUnderX(c, left + i * step) * rate / n;
    // The left edge can be 0 Hz, which has no logarithm.
    if (!(f > 0.0)) continue;
    const int semitone = static_cast<int>(std::trunc(12.0 * std::log2(f / 880.0) + 0.5));
    const float x = xOfHz(880.0 * std::pow(2.0, semitone / 12.0));
    if (!(x >= left && x <= right)) continue;
    const LONG xi = static_cast<LONG>(x);
    line(xi);
    std::string name = NoteNameOfSemitone(semitone);
    if (name.empty() || name == "  ") name = std::to_string(semitone);
    Text(dc, left / 2 + (xi - left), labelY, name.c_str());
  }
}

void DrawLevelAxes(TDspEngineContext* c, HDC dc, LONG x0, LONG x1) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  const LONG left = g.Layout.left, right = g.Layout.right, top = g.Layout.top, bottom = g.Layout.bottom;
  x0 = std::clamp(x0, left, right);
  x1 = std::clamp(x1, left, right);
  const EffectGraphSettings& st = g.Settings;
  const LONG k = std::max<LONG>(1, g.Layout.levelLabels);
  const float h = Height(g);
  SetTextColor(dc, PALETTERGB(0, 0, 255));
  for (LONG j = 0; j <= k; ++j) {
    const float y = top + j * h / k;
    // A level of 1 reads as -120 dB and a level of 1000000 as 0 dB. ApplyCurveStroke uses the same
    // 120 for the threshold. The lower limit keeps a level of 0 or below out of the logarithm.
    const float value = 20.0f * std::log10(std::max(GraphLevelUnderY(c, y), 1e-30f)) - 120.0f;
    char text[32];
    if (value > -100.0f)
      std::snprintf(text, sizeof text, "%.1f", value);
    else
      std::snprintf(text, sizeof text, "%d", static_cast<int>(value));
    LONG m = std::fabs(value) >= 10.0f ? 29 : (value == 0.0f ? 22 : 23);
    if (value >= 0.0f) m -= 3;
    const LONG yi = static_cast<LONG>(y);
    // The first label hangs below the top edge and the last stands above the bottom edge, so that
    // both stay within the graph's height; the others are centred on their line.
    Text(dc, left - m, j == 0 ? yi : (j == k ? yi - 15 : yi - 5), text);
    // Only one horizontal grid is drawn at a time: the level grid in edit modes 1 and 3, the gain
    // grid further down in mode 2.
    if ((st.Edit_Mode == 1 || st.Edit_Mode == 3) && st.Gitter == 2) {
      MoveToEx(dc, x0, yi, nullptr);
      LineTo(dc, x1, yi);
    }
  }
  CalcFilterScale(c);
  const LONG kf = std::max<LONG>(1, g.Layout.gainLabels);
  // Negative, since top lies above bottom, so a positive j goes upwards. A height of 200 with 8
  // labels gives -25. Steps are whole pixels counted from the 0 dB line, which therefore falls on
  // the grid itself.
  const float s = std::floor((top - bottom) / static_cast<float>(kf) + 0.5f);
  SetTextColor(dc, g.Layout.staticFilter);
  if (s == 0.0f) return;
  const bool lines = st.Edit_Mode == 2 && st.Gitter == 2;
  // Thirty extra steps on each side carry the grid lines on when the 0 dB line is far from the
  // middle; labels stop at kf steps.
  for (LONG j = -(kf + 30); j <= kf + 30; ++j) {
    const float y = g.Scale.ZeroDbY + j * s;
    if (!(y > top && y < bottom)) continue;
    if (j == 0) {
      const LONG yz = static_cast<LONG>(g.Scale.ZeroDbY + 0.01f);
      if (lines) {
        MoveToEx(dc, x0, yz, nullptr);
        LineTo(dc, x1, yz);
      }
      Text(dc, right + 8, static_cast<LONG>(g.Scale.ZeroDbY) - 5, "0.0");
      continue;
    }
    const LONG yi = static_cast<LONG>(y);
    if (lines) {
      MoveToEx(dc, x0, yi, nullptr);
      LineTo(dc, x1, yi);
    }
    if (j < -kf || j > kf) continue;
    const float db = (g.Scale.ZeroDbY - y) / g.Scale.PixelsPerDb;
    char text[32];
    if (db > -10.0f && db < 10.0f)
      std::snprintf(text, sizeof text, "%.1f", db);
    else
      std::snprintf(text, sizeof text, "%d", static_cast<int>(db));
    Text(dc, right + 7, yi - 5, text);
  }
}

// ---- Curves -------------------------------------------------------------------------------------

namespace {

// The walk shared by spectra and gain curves: bins from the left edge's
// (one before it) to three past the right edge's, each segment from the
// previous bin's point to this one's.
template <typename YOf>
void WalkCurve(DspEffectGraph& g, HDC dc, const float* v, LONG count, LONG x0, LONG x1, bool gain, YOf yOf) {
  const GraphScale& s = g.Scale;
  const float left = g.Layout.left, top = g.Layout.top, bottom = g.Layout.bottom, w = Width(g);
  const bool lines = g.Settings.Drawmode == 1;
  const float span = s.LastBin - s.FirstBin;
  if (span + 3.0f < 0.0f || !v) return;
  const bool log = LogAxis(g);
  LONG i = static_cast<LONG>(s.FirstBin);
  const LONG lastBin = static_cast<LONG>(s.LastBin);
  float prevDx = 0.0f;
  for (LONG j = 0; j <= span + 3.0f; ++j, ++i) {
    // Bin 0 has no predecessor, so the index is held at 0.
    const LONG k = std::max<LONG>(0, i - 1);
    float y1 = yOf(ValueAt(v, count, k)), y2 = yOf(ValueAt(v, count, k + 1));
    const float y1Raw = y1;
    // Gains of 0 sit on the bottom edge but count as above the top.
    const bool above1 = gain && ValueAt(v, count, k) <= 0.0f ? true : static_cast<LONG>(y1) < top;
    const bool above2 = gain && ValueAt(v, count, k + 1) <= 0.0f ? true : static_cast<LONG>(y2) < top;
    const bool below1 = static_cast<LONG>(y1) > bottom, below2 = static_cast<LONG>(y2) > bottom;
    y1 = std::clamp(y1, top, bottom);
    y2 = std::clamp(y2, top, bottom);
    const float prevX = left + prevDx;
    // A gain curve moves the pen every time, while a spectrum line does so only near the redrawn
    // columns, which spares calls for the rest. Bars set their own start further down.
    if (gain || (lines && prevX > x0 - 25 && prevX < x1 + 5))
      MoveToEx(dc, static_cast<LONG>(prevX), static_cast<LONG>(y1), nullptr);
    float dx;
    if (!log) {
      dx = span != 0.0f ? w * j / span : 0.0f;
      // The last visible bin is pulled to the right edge so that the line does not end short of
      // it.
      if (lines && i >= lastBin) dx = w;
    } else {
      // Bin 0 has no logarithm and is drawn at the left edge, as are bins left of the visible
      // part.
      dx = i > 0 ? LogDx(g, static_cast<float>(i)) : 0.0f;
      if (!(dx >= 0.0f)) dx = 0.0f;
      if (gain || lines) {
        const float x = left + dx;
        // When a segment crosses the right end of the redrawn columns, it is cut there and its y
        // interpolated. The branch below does the same for the start of a segment crossing the
        // left end, so a partial redraw joins the picture around it.
        if (x > x1 && prevX < x1 && x != prevX) {
          y2 = std::clamp(y1Raw + (y2 - y1Raw) * (x1 - prevX) / (x - prevX), top, bottom);
          dx = x1 - left;
        } else if (prevX < x0 && x > x0 && x != prevX) {
          MoveToEx(dc, x0, static_cast<LONG>(std::clamp(y1Raw + (y2 - y1Raw) * (x0 - prevX) / (x - prevX), top, bottom)),
                   nullptr);
        }
      }
      if (lines && i > lastBin + 1 && dx < w) dx = w;
    }
    const float x = left + dx;
    // A segment with both ends beyond the same edge is left out; otherwise the clamped points
    // would draw a line along that edge.
    if (!((above1 && above2) || (below1 && below2)) && x >= x0 && x <= x1) {
      if (!lines && !gain) MoveToEx(dc, static_cast<LONG>(x), static_cast<LONG>(bottom), nullptr);
      LineTo(dc, static_cast<LONG>(x), static_cast<LONG>(y2));
    }
    prevDx = dx;
  }
}

}  // namespace

// In line mode the levels are passed unclamped, so that WalkCurve can tell segments off the graph
// from those on its edge. Bars are clamped at once.
void DrawSpectrumCurve(TDspEngineContext* c, HDC dc, const float* values, LONG count, LONG x0, LONG x1) {
  if (!Has(c)) return;
  const bool clamp = G(c).Settings.Drawmode != 1;
  WalkCurve(G(c), dc, values, count, x0, x1, false, [&](float v) { return LevelToY(c, v, clamp); });
}

void DrawFilterCurve(TDspEngineContext* c, HDC dc, const float* gains, LONG count, LONG x0, LONG x1) {
  if (!Has(c)) return;
  CalcFilterScale(c);
  DspEffectGraph& g = G(c);
  WalkCurve(g, dc, gains, count, x0, x1, true,
            [&](float v) { return v > 0.0f ? GainY(g, v) : static_cast<float>(g.Layout.bottom); });
}

// ---- The drawing --------------------------------------------------------------------------------

void DrawEffectGraph(TDspEngineContext* c, HWND window, LONG x0, LONG x1, LONG passes, const float* analysisOverride,
                     const float* filteredOverride) {
  if (!Has(c) || !window) return;
  std::unique_lock<std::recursive_mutex> lock(g_GraphLock, std::try_to_lock);
  // A second thread gives up its drawing instead of waiting. The lock also covers Layout and
  // Scale, which hold bitmap coordinates while a drawing runs.
  if (!lock.owns_lock()) return;
  DspEffectGraph& g = G(c);
  GraphLayout& l = g.Layout;
  if (l.right <= l.left || l.bottom <= l.top) return;
  x0 = std::clamp<LONG>(x0, l.left, l.right);
  x1 = std::clamp<LONG>(x1, l.left, l.right);
  const bool whole = x0 <= l.left && x1 >= l.right;
  HDC wdc = GetDC(window);
  if (!wdc) return;
  const LONG w = l.right - l.left, h = l.bottom - l.top;
  HDC mem = CreateCompatibleDC(wdc);
  // The graph plus its margins: 37 left and 32 right make 69, 20 above and 20 below make 40.
  HBITMAP bmp = CreateCompatibleBitmap(wdc, w + 69, h + 40);
  HGDIOBJ oldBitmap = SelectObject(mem, bmp);
  // Bitmap coordinates: 37 pixels of margin on the left, 20 on top.
  l.savedLeft = l.left;
  l.savedTop = l.top;
  l.savedRight = l.right;
  l.savedBottom = l.bottom;
  const LONG shiftX = l.left - 37;
  l.left = 37;
  l.top = 20;
  l.right = static_cast<SHORT>(37 + w);
  l.bottom = static_cast<SHORT>(20 + h);
  x0 -= shiftX;
  x1 -= shiftX;
  // A partial redraw starts from what the window shows, since the whole bitmap is copied back at
  // the end and must already hold the untouched columns.
  if (!whole) BitBlt(mem, 0, 0, w + 69, h + 40, wdc, l.savedLeft - 37, l.savedTop - 20, SRCCOPY);
  GraphGdiObjects& o = g.Gdi;
  o.previousBrush = SelectObject(mem, o.marginBrush);
  o.previousPen = SelectObject(mem, o.marginPen);
  if (whole) {
    Rectangle(mem, l.left - 37, l.top - 20, l.right + 32, l.top);
    Rectangle(mem, l.left - 37, l.bottom + 1, l.right + 32, l.bottom + 21);
    Rectangle(mem, l.left - 37, l.top - 20, l.left, l.bottom + 20);
    Rectangle(mem, l.right, l.top - 20, l.right + 33, l.bottom + 20);
    SetROP2(mem, R2_COPYPEN);
    SelectObject(mem, o.backgroundBrush);
    SelectObject(mem, o.backgroundPen);
    Rectangle(mem, l.left, l.top, l.right + 1, l.bottom + 1);
  } else {
    SelectObject(mem, o.backgroundBrush);
    SelectObject(mem, o.backgroundPen);
    Rectangle(mem, x0, l.top, x1 + 1, l.bottom + 1);
  }
  HGDIOBJ oldFont = SelectObject(mem, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(mem, TRANSPARENT);
  SelectObject(mem, o.gridPen);
  // Computed again because Layout now has bitmap coordinates, and the conversions between bins and
  // pixels use its edges.
  CalcGraphScale(c);
  LONG na = 0, nf = 0, nc = 0;
  const float* analysis = DspModeAnalysis(c, 1, &na);
  const float* filtered = DspModeFiltered(c, 1, &nf);
  const float* curve = DspModeCurve(c, 1, &nc);
  // An override carries no length, so it must hold N/2 + 1 floats.
  const LONG overrideFloats = std::max<LONG>(1, FftSize(g) / 2 + 1);
  if (analysisOverride) analysis = analysisOverride, na = overrideFloats;
  if (filteredOverride) filtered = filteredOverride, nf = overrideFloats;
  const SHORT mode = g.Settings.Mode;
  // The dynamic modes take all three arrays from their own set, so the overrides have an effect
  // only in the other modes.
  if (mode == 2 || mode == 3) {
    analysis = DspModeAnalysis(c, mode, &na);
    filtered = DspModeFiltered(c, mode, &nf);
    curve = DspModeCurve(c, mode, &nc);
  }
  HPEN analysisPen = mode == 2 ? o.startAnalysisPen : mode == 3 ? o.endAnalysisPen : o.staticAnalysisPen;
  HPEN filteredPen = mode == 2 ? o.startFilteredPen : mode == 3 ? o.endFilteredPen : o.staticFilteredPen;
  HPEN curvePen = mode == 2 ? o.startFilterPen : mode == 3 ? o.endFilterPen : o.staticFilterPen;
  const SHORT figures = g.Settings.Number_Figures, edit = g.Settings.Edit_Mode;
  for (LONG pass = 0; pass < passes; ++pass) {
    DrawFrequencyAxis(c, mem, x0, x1);
    DrawLevelAxes(c, mem, x0, x1);
    // Each edit mode has its main figure and adds others with Number_Figures. Mode 2 shows the
    // curve, then the filtered spectrum from 2 and the analysis from 3. Mode 3 shows the filtered
    // spectrum, then the analysis from 2 and the curve from 3. Mode 1 shows the analysis alone.
    const bool showAnalysis = edit == 1 || (edit == 2 && figures >= 3) || (edit == 3 && figures >= 2);
    const bool showFiltered = edit == 3 || (edit == 2 && figures >= 2);
    const bool showCurve = edit == 2 || (edit == 3 && figures >= 3);
    if (showAnalysis) {
      SelectObject(mem, analysisPen);
      DrawSpectrumCurve(c, mem, analysis, na, x0, x1);
    }
    if (showFiltered) {
      SelectObject(mem, filteredPen);
      DrawSpectrumCurve(c, mem, filtered, nf, x0, x1);
    }
    if (showCurve) {
      SelectObject(mem, curvePen);
      DrawFilterCurve(c, mem, curve, nc, x0, x1);
    }
  }
  SelectObject(mem, oldFont);
  SelectObject(mem, o.previousPen);
  SelectObject(mem, o.previousBrush);
  // Layout must be back in window pixels before the scales are recomputed and before the copy,
  // which takes its target from l.left and l.top.
  l.left = l.savedLeft;
  l.top = l.savedTop;
  l.right = l.savedRight;
  l.bottom = l.savedBottom;
  // The scales in window pixels again, for the strokes and the editors.
  CalcGraphScale(c);
  CalcFilterScale(c);
  BitBlt(wdc, l.left - 37, l.top - 20, w + 69, h + 40, mem, 0, 0, SRCCOPY);
  // The bitmap is deselected first, since it can't be deleted while a device context holds it.
  SelectObject(mem, oldBitmap);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(window, wdc);
  // Remembers the bin at the left edge for ScrollToZoomAnchor; the logarithmic form undoes the
  // formula of FirstBinX. With a zoom level of 0 the earlier anchor stays.
  if (g.Scale.ZoomLevel != 0.0f)
    g.Scale.ZoomAnchor =
        LogAxis(g) ? std::exp(g.Scale.FirstBinX * std::log(HalfBins(g)) / Width(g)) : g.Scale.FirstBin;
  // Last, so that an attempt that returned early does not count as drawn.
  RememberDrawnSettings(c);
}

// ---- Curve strokes ------------------------------------------------------------------------------

namespace {

bool InsideGraph(const DspEffectGraph& g, LONG x, LONG y) {
  const GraphLayout& l = g.Layout;
  // Points on the edges don't count. The limit on x also keeps it a valid index into Stroke.
  return x > l.left && x < l.right && y > l.top && y < l.bottom && x >= 0 && x < kStrokeColumns;
}

bool Captured(HWND window) { return window && GetCapture() == window; }

}  // namespace

void ClearCurveStroke(TDspEngineContext* c) {
  // A column of 0 means that the stroke did not touch it.
  if (Has(c)) std::fill(std::begin(G(c).Scale.Stroke), std::end(G(c).Scale.Stroke), 0.0f);
}

// Takes y before x, as TraceCurveStroke does, while the button and move functions take x first. It
// empties the columns but leaves StrokeLastX, and does nothing while the window has the mouse
// captured.
void BeginCurveStroke(TDspEngineContext* c, HWND window, LONG y, LONG x) {
  if (!Has(c) || Captured(window)) return;
  DspEffectGraph& g = G(c);
  if (InsideGraph(g, x, y)) g.State.CurveChanged = 1;
  ClearCurveStroke(c);
  g.State.StrokeSegmentStart = g.State.StrokeLastX;
  g.State.StrokeSegmentEnd = static_cast<SHORT>(std::clamp<LONG>(x, -32768, 32767));
}

void TraceCurveStroke(TDspEngineContext* c, HWND window, LONG y, LONG x) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  EffectGraphState& st = g.State;
  if (g.Mouse.MouseDown != 1 || Captured(window) || !InsideGraph(g, x, y)) return;
  float* col = g.Scale.Stroke;
  st.CurveChanged = 1;
  col[x] = static_cast<float>(y);
  const LONG last = st.StrokeLastX;
  if (x != last) {
    if (st.StrokeActive == 1 && last >= 0 && last < kStrokeColumns) {
      // Fills the columns a fast mouse skipped, from the new point back towards the last. From
      // (100, 50) to (104, 58) the slope is 2, and columns 104 ... 101 get 58, 56, 54 and 52. The
      // loop stops before the old column.
      const float slope = static_cast<float>(st.StrokeLastY - y) / static_cast<float>(last - x);
      st.StrokeSegmentStart = static_cast<SHORT>(last);
      st.StrokeSegmentEnd = static_cast<SHORT>(x);
      const LONG dir = last > x ? 1 : -1;
      for (LONG i = x; i != last; i += dir) col[i] = y + slope * (i - x);
      // If the old end column is empty, it takes its left neighbour's value, which a stroke moving
      // left has just filled.
      if (col[last] == 0.0f && last > 1) col[last] = col[last - 1];
    }
  }
  // Set by every accepted point, so a stroke's second point joins its first
  // even when the first fell on the column where the last stroke ended.
  st.StrokeActive = 1;
  st.StrokeLastX = static_cast<SHORT>(x);
  st.StrokeLastY = static_cast<SHORT>(y);
}

void ApplyCurveStroke(TDspEngineContext* c) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  // The threshold in dB as a linear level on the axis scale: -120 gives 1 and -60 gives 1000.
  const float t = std::pow(10.0f, (g.Settings.Threshold + 120) * 0.05f);
  CalcGraphScale(c);
  CalcFilterScale(c);
  LONG na = 0, nr = 0, nc = 0;
  float* a = GraphModeArray(c, 0, &na);
  float* curve = GraphModeArray(c, 1, &nc);
  float* r = GraphModeArray(c, 2, &nr);
  const SHORT edit = g.Settings.Edit_Mode;
  if (edit != 2 && edit != 3) return;
  const LONG half = FftSize(g) / 2;
  const float* col = g.Scale.Stroke;
  const bool log = LogAxis(g);
  for (LONG x = 0; x < kStrokeColumns; ++x) {
    if (col[x] == 0.0f) continue;
    const float next = x + 1 < kStrokeColumns ? col[x + 1] : 0.0f;
    // The slope to the next column; without a drawn neighbour the y falls by one pixel across the
    // column.
    const float d = next != 0.0f ? next - col[x] : 1.0f;
    const float perPixel = log ? LogBinUnder(g, x + 1.0f) - LogBinUnder(g, static_cast<float>(x))
                               : LinearBinUnder(g, x + 1.0f) - LinearBinUnder(g, static_cast<float>(x));
    // About five samples per bin, so that no bin under a column is missed when one pixel covers
    // several. At 2 bins per pixel the step is 0.1 pixel; at 0.1 bins per pixel it is 2, so the
    // column is sampled once. When several samples hit one bin, the last one stays.
    const double sub = perPixel > 0.0f ? 0.2 / perPixel : 0.4;
    for (double b = x; b < x + 1.0; b += sub) {
      const float fb = static_cast<float>(b);
      const float binF = log ? LogBinUnder(g, fb) : LinearBinUnder(g, fb);
      if (!(binF >= 0.0f) || binF > half) continue;
      const LONG bin = static_cast<LONG>(binF);
      const float y = col[x] + static_cast<float>(b - x) * d;
      const float av = ValueAt(a, na, bin);
      float wanted = 0.0f, gain = 1.0f;
      // Mode 3 draws the filtered level and derives the gain, mode 2 draws the gain and derives
      // the level. Both keep the filtered spectrum equal to analysis times curve. In mode 3 a bin
      // below the threshold keeps its analysed level and so gets a gain of 1.
      if (edit == 3) {
        wanted = GraphLevelUnderY(c, y);
        if (av < t) wanted = av;
        // A bin with no analysed level keeps its level: gain 1.
        gain = av > 0.0f ? wanted / av : 1.0f;
      } else {
        gain = GraphGainUnderY(c, y);
        wanted = av * gain;
      }
      if (r && bin < nr) r[bin] = wanted;
      if (curve && bin < nc) curve[bin] = gain;
    }
  }
}

// Acts only when this window holds the mouse capture. Resetting StrokeLastX to 0 makes the next
// GraphMouseMove redraw the whole graph.
void EndCurveStroke(TDspEngineContext* c, HWND window) {
  if (!Has(c) || !Captured(window)) return;
  ReleaseCapture();
  InvalidateRect(window, nullptr, FALSE);
  G(c).State.StrokeSegmentStart = G(c).State.StrokeSegmentEnd = G(c).State.StrokeLastX = 0;
}

// ---- Zoom ---------------------------------------------------------------------------------------

void ApplyZoomLevel(TDspEngineContext* c) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  g.Scale.ZoomLevel = std::clamp(g.Scale.ZoomLevel, 0.0f, 1000.0f);
  float z = g.Settings.Zoomx;
  if (g.Settings.Freq_lin_vs_log == 1) {
    // The linear axis takes 100 per level: 5 gives 500 and 10 the maximum of 1000.
    z = std::trunc(g.Scale.ZoomLevel * 100.0f);
  } else if (g.Settings.Freq_lin_vs_log == 2) {
    // The logarithmic axis doubles per level: 5 gives 32, and 10 gives 1024, cut to 1000 in the
    // end. Level 0 would give 1 and is stored as 0, the unzoomed state.
    z = std::trunc(std::min(std::pow(2.0f, g.Scale.ZoomLevel), 1001.0f));
    if (z == 1.0f) z = 0.0f;
  }
  g.Settings.Zoomx = static_cast<SHORT>(std::clamp(z, 0.0f, 1000.0f));
}

// Finds the Scrollx that puts the remembered left bin at the left edge under the new zoom, by
// inverting CalcGraphScale's scroll formulas. On the linear axis with N = 4096, Zoomx 500 and
// anchor 512, 1075.2 bins are visible, the scroll room is 972.8 and Scrollx becomes about 526.3.
void ScrollToZoomAnchor(TDspEngineContext* c) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  GraphScale& s = g.Scale;
  const float n = static_cast<float>(std::max<LONG>(2, FftSize(g)));
  float scroll = 0.0f;
  if (!LogAxis(g)) {
    s.ZoomPercent = g.Settings.Zoomx * 0.095f;
    s.VisibleBins = (100.0f - s.ZoomPercent) * n * 0.005f;
    s.MaxFirstBin = static_cast<float>(static_cast<LONG>(n) / 2) - s.VisibleBins;
    if (s.MaxFirstBin > 0.0f) scroll = 10.0f * (s.ZoomAnchor * 100.0f / s.MaxFirstBin);
  } else {
    const float half = HalfBins(g);
    s.ZoomPercent = std::log(std::max<float>(1.0f, g.Settings.Zoomx)) * 95.0f / std::log(1000.0f);
    s.TotalOctaves = std::log2(half);
    s.VisibleOctaves = (100.0f - s.ZoomPercent) * s.TotalOctaves * 0.01f;
    s.VisibleRatio = std::pow(2.0f, s.VisibleOctaves);
    s.MaxFirstLogBin = half / s.VisibleRatio;
    s.FullWidthX = Width(g);
    s.OriginX = 0.0f;
    s.FirstBin = s.ZoomAnchor;
    s.ScrollOffset = s.FirstBin - 1.0f;
    if (s.MaxFirstLogBin > 0.0f) scroll = 1000.0f * s.ScrollOffset / s.MaxFirstLogBin - 1.0f;
  }
  // An unzoomed graph has nothing to scroll, and a result that is not finite must not reach the
  // settings.
  if (g.Settings.Zoomx == 0 || !std::isfinite(scroll)) scroll = 0.0f;
  g.Settings.Scrollx = std::clamp(scroll, 0.0f, 1000.0f);
}

// ---- The editors' sequences ---------------------------------------------------------------------

void GraphButtonDown(TDspEngineContext* c, HWND window, LONG x, LONG y) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  g.State.StrokeSegmentStart = g.State.StrokeSegmentEnd = 200;
  // The stroke state is reset before MouseDown becomes 1, the value that TraceCurveStroke and
  // GraphMouseMove require.
  if (g.State.ArraysExist == 1) BeginCurveStroke(c, window, y, x);
  g.Mouse.MouseDown = 1;
}

void GraphMouseMove(TDspEngineContext* c, HWND window, LONG x, LONG y) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  if (g.State.ArraysExist != 1 || g.Mouse.MouseDown != 1) return;
  // Read before tracing, which replaces it with the new column; the redrawn part has to reach from
  // the old point to the new one.
  const SHORT before = g.State.StrokeLastX;
  TraceCurveStroke(c, window, y, x);
  ApplyCurveStroke(c);
  // Cleared once applied, so the next move writes only its own segment into the arrays.
  ClearCurveStroke(c);
  // The columns around the new segment (a bin's line reaches its
  // neighbours' columns), the whole graph when the axis crowds the bins.
  const LONG a = std::min<LONG>(before, x), b = std::max<LONG>(before, x);
  if (g.Scale.VisibleBins < 300 || before == 0) DrawEffectGraph(c, window, g.Layout.left, g.Layout.right);
  else DrawEffectGraph(c, window, a - 20, b + 20);
  // The same point again: it adds no segment but fills its column anew after the clearing, so the
  // next segment has its starting value.
  TraceCurveStroke(c, window, y, x);
}

void GraphButtonUp(TDspEngineContext* c, HWND window, LONG x, LONG y) {
  if (!Has(c)) return;
  DspEffectGraph& g = G(c);
  if (g.State.ArraysExist != 1) return;
  EndCurveStroke(c, window);
  ClearCurveStroke(c);
  // Has to run while MouseDown and StrokeActive are still 1: the first lets the point be accepted,
  // the second joins it to the stroke's last point. Clearing StrokeActive afterwards keeps the
  // next stroke from being joined to this one.
  TraceCurveStroke(c, window, y, x);
  g.State.StrokeActive = 0;
  g.Mouse.MouseDown = 0;
  ApplyCurveStroke(c);
  DrawEffectGraph(c, window, g.Layout.left, g.Layout.right);
}

// Buttons 1 and -1 step the zoom level; 0 and 10 jump to that level, and a second press of either
// returns to the saved one. True is returned only when the settings differ from those last drawn
// and the scales were updated.
bool GraphZoomButton(TDspEngineContext* c, HWND window, int button) {
  if (!Has(c)) return false;
  GraphScale& s = G(c).Scale;
  switch (button) {
    case 1:
      // At the upper end the level is set to 10 and nothing is recomputed or drawn.
      if (s.ZoomLevel >= 11.0f) {
        s.ZoomLevel = 10.0f;
        return false;
      }
      s.ZoomToggle = 0;
      s.ZoomLevel += 1.0f;
      break;
    case -1:
      s.ZoomToggle = 0;
      // A step down from 0 gives -1, which ApplyZoomLevel brings back to 0.
      if (s.ZoomLevel >= 0.0f) s.ZoomLevel -= 1.0f;
      else s.ZoomLevel = 0.0f;
      break;
    case 0:
    case 10:
      if (s.ZoomToggle) {
        s.ZoomLevel = s.SavedZoomLevel;
        s.ZoomToggle = 0;
      } else {
        s.SavedZoomLevel = s.ZoomLevel;
        s.ZoomLevel = static_cast<float>(button);
        s.ZoomToggle = 1;
      }
      break;
    default: return false;
  }
  ApplyZoomLevel(c);
  if (G(c).State.ArraysExist != 1 || !GraphSettingsChanged(c)) return false;
  CalcGraphScale(c);
  // Uses the anchor left by the last drawing, so it must run before the next DrawEffectGraph
  // replaces it. That drawing then computes the scales with the new Scrollx.
  ScrollToZoomAnchor(c);
  if (window) DrawEffectGraph(c, window, G(c).Layout.left, G(c).Layout.right);
  return true;
}
