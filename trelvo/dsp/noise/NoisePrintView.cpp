// The noise print view of the denoiser's editor and of the FX rack's
// denoiser module: the graph family of the context (scales, axes, curves,
// pens) drawing the print's spectrum and the adjusted spectrum (the
// reduction strength times it) with the print view's own layout, which is
// swapped into the context's graph only while it paints, so that the FFT
// filter's editor on the same context keeps its own.
#include <algorithm>
#include <cmath>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEditors.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/noise/GainPostProcess.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/EffectGraph.h"

namespace {

constexpr int kGraphFrame = 507;
// Room for the frequency labels above and below and the level and gain
// labels beside the curve area.
constexpr LONG kMarginLeft = 37, kMarginTop = 20, kMarginRight = 32, kMarginBottom = 20;
constexpr LONG kLabelledCurveWidth = 120, kLabelledCurveHeight = 80;
constexpr LONG kPrintValues = 1024;
// Palette-relative colours carry 2 in their high byte.
constexpr COLORREF Palette(BYTE r, BYTE g, BYTE b) { return 0x02000000u | RGB(r, g, b); }

}  // namespace

bool CDSP1::TakeLiveSpectra() {
  static std::vector<float> in(kDisplayFeedMaxBins), out(kDisplayFeedMaxBins);
  LONG n = 0;
  if (!TakeDisplaySpectra(&n, in.data(), out.data(), kDisplayFeedMaxBins) || n < 2 * kPrintValues) return false;
  // A display spectrum is 20 times a Hann-windowed frame's, a print the
  // mean magnitude of a square-root Hann frame of 2048: noise comes out
  // 20 sqrt(3/4) times higher, and sqrt(n / 2048) higher again for a
  // larger frame, whose bins are taken 2048 / n at a time.
  const LONG group = n / (2 * kPrintValues);
  const float scale = 1.0f / (20.0f * std::sqrt(0.75f) * std::sqrt(static_cast<float>(group)) * group);
  m_LiveIn.assign(kPrintValues, 0.0f);
  m_LiveOut.assign(kPrintValues, 0.0f);
  for (LONG k = 0; k < kPrintValues; ++k)
    for (LONG j = 0; j < group; ++j) {
      m_LiveIn[k] += in[k * group + j] * scale;
      m_LiveOut[k] += out[k * group + j] * scale;
    }
  m_LiveShown = true;
  return true;
}

void CDSP1::InitNoisePrintView(HWND dialog) {
  GraphLayout& l = m_PrintLayout;
  l = GraphLayout{};
  RECT r{0, 10, 0, 10};
  if (HWND frame = dialog ? GetDlgItem(dialog, kGraphFrame) : nullptr) {
    GetWindowRect(frame, &r);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  }
  l.left = static_cast<SHORT>(r.left);
  l.top = static_cast<SHORT>(r.top);
  l.right = static_cast<SHORT>(r.right);
  l.bottom = static_cast<SHORT>(r.bottom);
  l.background = RGB(0, 0, 0);
  l.grid = RGB(0, 96, 0);
  l.spare = RGB(0, 0, 0);
  // The print in red, the adjusted spectrum in yellow; the curve slots in
  // the palette's cyan, red and yellow.
  l.staticAnalysis = RGB(255, 0, 0);
  l.staticFiltered = RGB(255, 255, 0);
  l.staticFilter = Palette(255, 0, 0);
  l.startAnalysis = l.endAnalysis = Palette(0, 255, 255);
  l.startFiltered = l.endFiltered = Palette(255, 255, 0);
  l.startFilter = l.endFilter = Palette(255, 0, 0);
  l.hzLabels = 5;
  l.noteLabels = 12;
  l.levelLabels = 4;
  l.gainLabels = 8;
  m_PrintLayoutDone = true;
}

void CDSP1::LayoutNoiseGraph(const RECT* rect) {
  if (!rect) return;
  if (!m_PrintLayoutDone) InitNoisePrintView(nullptr);
  m_PrintLayout.left = static_cast<SHORT>(rect->left);
  m_PrintLayout.top = static_cast<SHORT>(rect->top);
  m_PrintLayout.right = static_cast<SHORT>(rect->right);
  m_PrintLayout.bottom = static_cast<SHORT>(rect->bottom);
  if (m_Context && m_Context->GraphLayout) {
    LONG* w = m_Context->GraphLayout->Words;
    w[0] = rect->left;
    w[1] = rect->top;
    w[2] = rect->right;
    w[3] = rect->bottom;
  }
}

const float* CDSP1::NoisePrintViewCurve(LONG selection) const {
  if (!m_Context || !m_Context->Params) return nullptr;
  TDspParamAccessor* a = m_Context->Params;
  switch (selection) {
    case 2: return a->DspGetFloatBuffer("NBQKanal1");
    case 3: return a->DspGetFloatBuffer("NBQKanal2");
    default: return a->DspGetFloatBuffer("Analysebuffer");
  }
}

void CDSP1::DrawNoiseGraph(LONG left, LONG right, HDC dc, LONG fftSize, float, LONG) {
  if (!dc || !m_Context || !m_Context->EffectGraph || !m_Context->Params || right <= left) return;
  if (!m_PrintLayoutDone) InitNoisePrintView(nullptr);
  DspEffectGraph& g = *m_Context->EffectGraph;
  const GraphLayout area = m_PrintLayout;
  if (area.right - area.left < 8 || area.bottom - area.top < 8) return;
  // An area with no room for the labels beside a readable curve area (the
  // FX rack's module) shows the curves alone over all of it: the axis labels
  // are spaced for a curve area of at least kLabelledCurveWidth by kLabelledCurveHeight pixels.
  const bool labelled = area.right - area.left >= kMarginLeft + kMarginRight + kLabelledCurveWidth &&
                        area.bottom - area.top >= kMarginTop + kMarginBottom + kLabelledCurveHeight;
  const LONG ml = labelled ? kMarginLeft : 0, mt = labelled ? kMarginTop : 0, mr = labelled ? kMarginRight : 1,
             mb = labelled ? kMarginBottom : 1;  // the curve area's edges are drawn inclusive
  // The context's graph takes the print view's layout and view settings
  // for this paint only.
  const GraphLayout savedLayout = g.Layout;
  const EffectGraphSettings savedSettings = g.Settings;
  const EffectGraphState savedState = g.State;
  const GraphGdiObjects savedGdi = g.Gdi;
  g.Gdi = GraphGdiObjects{};
  g.Layout = area;
  g.Layout.left = static_cast<SHORT>(area.left + ml);
  g.Layout.top = static_cast<SHORT>(area.top + mt);
  g.Layout.right = static_cast<SHORT>(area.right - mr);
  g.Layout.bottom = static_cast<SHORT>(area.bottom - mb);
  EffectGraphSettings& s = g.Settings;
  s.Resolution = std::clamp<LONG>(fftSize, 256, 2 * kPrintValues);
  s.Zoomx = 0;
  s.Scrollx = 0.0f;
  s.Mode = 1;
  if (s.Drawmode != 1 && s.Drawmode != 2) s.Drawmode = 1;
  s.Zoomy = 490;  // the level span unzoomed
  g.State.FftSize = s.Resolution;
  g.State.Headroom = 1.0f;
  // The level axis spans the print's own range, raised to hold the
  // adjusted print (the strength times it) as well.
  DspSpectrumRange savedRange{};
  if (m_Context->SpectrumRange) {
    savedRange = *m_Context->SpectrumRange;
    const float strength = m_Context->Params->DspGetDenoiserParam("ampfaktor");
    m_Context->SpectrumRange->sr_Lower = m_Context->Params->DspGetDenoiserParam("SpektrMin");
    m_Context->SpectrumRange->sr_Upper =
        m_Context->Params->DspGetDenoiserParam("SpektrMax") * std::max(1.0f, std::isfinite(strength) ? strength : 1.0f);
  }
  CreateGraphGdiObjects(m_Context);
  GraphGdiObjects& o = g.Gdi;
  const LONG x0 = std::max<LONG>(left, area.left), x1 = std::min<LONG>(right, area.right);
  HGDIOBJ oldBrush = SelectObject(dc, o.marginBrush);
  HGDIOBJ oldPen = SelectObject(dc, o.marginPen);
  Rectangle(dc, x0, area.top, x1, area.bottom);
  SelectObject(dc, o.backgroundBrush);
  SelectObject(dc, o.backgroundPen);
  const LONG c0 = std::max<LONG>(x0, g.Layout.left), c1 = std::min<LONG>(x1, g.Layout.right);
  Rectangle(dc, c0, g.Layout.top, c1 + 1, g.Layout.bottom + 1);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SetBkMode(dc, TRANSPARENT);
  SelectObject(dc, o.gridPen);
  CalcGraphScale(m_Context);
  if (labelled) {
    DrawFrequencyAxis(m_Context, dc, c0, c1);
    DrawLevelAxes(m_Context, dc, c0, c1);
  }
  const LONG bins = std::min<LONG>(kPrintValues, s.Resolution / 2);
  // The curves stay inside the curve area.
  const int savedDc = SaveDC(dc);
  IntersectClipRect(dc, c0, g.Layout.top, c1 + 1, g.Layout.bottom + 1);
  if (const float* print = NoisePrintViewCurve(s.ViewSelector)) {
    const std::vector<float> shown(print, print + bins);
    std::vector<float> adjusted(static_cast<size_t>(bins));
    const float strength = m_Context->Params->DspGetDenoiserParam("ampfaktor");
    for (LONG i = 0; i < bins; ++i) adjusted[i] = shown[i] * strength;
    // Smoothed as the denoiser smooths its gains across bins.
    SHORT attack = 0, release = 0, smooth = 0;
    if (GetDenoiserSmoothing(m_Context, &attack, &release, &smooth) && smooth > 0)
      AverageGainAcrossBinsFine(adjusted.data(), adjusted.data(), static_cast<int>(2 * bins), smooth);
    const LONG view = s.ViewSelector >= 1 && s.ViewSelector <= 3 ? s.ViewSelector : 1;
    HPEN printPen = view == 2 ? o.startAnalysisPen : view == 3 ? o.endAnalysisPen : o.staticAnalysisPen;
    HPEN adjustedPen = view == 2 ? o.startFilteredPen : view == 3 ? o.endFilteredPen : o.staticFilteredPen;
    // The curve that lies lower is drawn last, so it is not hidden.
    auto draw = [&](HPEN pen, const std::vector<float>& v) {
      SelectObject(dc, pen);
      DrawSpectrumCurve(m_Context, dc, v.data(), bins, c0, c1);
    };
    if (strength >= 1.0f) {
      draw(adjustedPen, adjusted);
      draw(printPen, shown);
    } else {
      draw(printPen, shown);
      draw(adjustedPen, adjusted);
    }
  }
  // The playing effect's live spectra over the print: what enters the
  // denoiser in blue, what comes out in green.
  if (m_LiveShown && m_LiveIn.size() >= static_cast<size_t>(bins) && m_LiveOut.size() >= static_cast<size_t>(bins)) {
    HPEN inPen = CreatePen(PS_SOLID, 1, RGB(0, 160, 255));
    HPEN outPen = CreatePen(PS_SOLID, 1, RGB(0, 255, 0));
    SelectObject(dc, inPen);
    DrawSpectrumCurve(m_Context, dc, m_LiveIn.data(), bins, c0, c1);
    SelectObject(dc, outPen);
    DrawSpectrumCurve(m_Context, dc, m_LiveOut.data(), bins, c0, c1);
    SelectObject(dc, o.gridPen);
    DeleteObject(inPen);
    DeleteObject(outPen);
  }
  RestoreDC(dc, savedDc);
  SelectObject(dc, oldFont);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  FreeGraphGdiObjects(m_Context);
  g.Gdi = savedGdi;
  g.Layout = savedLayout;
  g.Settings = savedSettings;
  g.State = savedState;
  if (m_Context->SpectrumRange) *m_Context->SpectrumRange = savedRange;
}
