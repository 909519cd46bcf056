/*
 * Averages the magnitude spectra of overlapping frames into display[0], derives display[1] from it
 * by strength and smoothing, and lends both curves to the shared graph code for painting. s_Noise
 * carries what the steps share: the graph state, the N and rate of the last analysis, and the
 * level range. The order is CreateNoiseGraph, AnalyseNoiseDisplay, UpdateAdjustedNoiseCurve, then
 * PaintNoiseGraph; creating again clears the analysed flag, so nothing is painted until a new
 * analysis. GraphSwap exchanges globals without a lock, so all of this has to stay on one thread.
 */
#include "trelvo/dsp/noise/NoiseSpectrumDisplay.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/Text.h"
#include "host/user/MessageBox.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/classicnr/ClassicNoiseReduction.h"
#include "trelvo/dsp/noise/GainPostProcess.h"
#include "trelvo/dsp/noise/NoiseReduction.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr UINT kTextAnalysing = 312;
constexpr const char* kOriginalCaption = "Original Spectrum of the Noisesample";
constexpr const char* kAdjustedCaption = "Adjusted Spectrum of the noise sample";

struct NoiseGraph {
  SpectrumGraphState graph;  // swapped with the FFT filter's while in use
  bool created = false;
  bool analysed = false;  // the first display buffer holds an analysis
  LONG fftSize = 0;       // the N of that analysis
  LONG rate = 44100;
  // Equal values mean that no usable range exists yet; the next analysis then computes one even if
  // it wasn't asked to.
  float bottom = 1.0f, top = 1.0f;
};
NoiseGraph s_Noise;

// One channel of the sample: a record and its place in an interleaved one.
struct Side {
  SampleInfo* si;
  LONG stride, offset;
};

// Gives at most two sides, either from one interleaved record or from two mono records. An empty
// channel list gives an empty vector, which the caller has to check.
std::vector<Side> SidesOf(ProjektInfo* p) {
  std::vector<Side> sides;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si && sides.size() < 2; si = NextEntry(si)) {
    if (si->si_Channels > 1) {
      sides.push_back({si, 2, 0});
      sides.push_back({si, 2, 1});
    } else {
      sides.push_back({si, 1, 0});
    }
  }
  // A mono record followed by a stereo one yields three sides, because the loop tests the count
  // only before each record.
  if (sides.size() > 2) sides.resize(2);
  return sides;
}

// What the graph draws from is swapped in for the lifetime of one of
// these: the noise graph's state, level range and curves, and the mode in
// which the graph shows a spectrum and its adjusted copy.
class GraphSwap {
 public:
  // The slot is fixed here so that the destructor restores the same entries even if Mode changes
  // meanwhile. A Mode outside 1 to 3, such as 0, uses slot 1.
  GraphSwap() : slot_(engineParams.Mode >= 1 && engineParams.Mode <= 3 ? engineParams.Mode : 1) {
    // The swap comes first: the writes to g_Graph further down must land in the noise graph's
    // state, not in the FFT filter's.
    std::swap(g_Graph, s_Noise.graph);
    floor_ = g_Engine.levelFloor;
    peak_ = g_Engine.levelPeak;
    g_Engine.levelFloor = s_Noise.bottom;
    g_Engine.levelPeak = s_Noise.top;
    spectrum_ = g_Curves.spectrum[slot_];
    filtered_ = g_Curves.filteredSpectrum[slot_];
    g_Curves.spectrum[slot_] = g_NoiseBuffers.display[0];
    g_Curves.filteredSpectrum[slot_] = g_NoiseBuffers.display[1];
    editMode_ = engineParams.Edit_Mode;
    figures_ = engineParams.Number_Figures;
    engineParams.Edit_Mode = 3;
    engineParams.Number_Figures = 2;
    g_Graph.fftSize = s_Noise.fftSize;
    g_Graph.projectRate = s_Noise.rate;
    // The axis reaches S times the spectrum's top, so that the adjusted
    // curve is drawn inside the graph and not along its top edge.
    UpdateStrengthFactor();
    // A strength of 3 stretches the axis to three times the peak; one of 0.5 leaves it at the
    // peak, as the original curve still needs that room.
    g_Graph.levelPeakFactor = std::max(1.0f, g_NoiseReduction.strengthFactor);
  }
  ~GraphSwap() {
    engineParams.Edit_Mode = editMode_;
    engineParams.Number_Figures = figures_;
    g_Curves.spectrum[slot_] = spectrum_;
    g_Curves.filteredSpectrum[slot_] = filtered_;
    g_Engine.levelFloor = floor_;
    g_Engine.levelPeak = peak_;
    std::swap(g_Graph, s_Noise.graph);
  }
  // A copy would swap the states back a second time on destruction, so copying is ruled out.
  GraphSwap(const GraphSwap&) = delete;
  GraphSwap& operator=(const GraphSwap&) = delete;

 private:
  int slot_;
  float floor_ = 0, peak_ = 0;
  float* spectrum_ = nullptr;
  float* filtered_ = nullptr;
  int16_t editMode_ = 0, figures_ = 0;
};

// The upper bound on N means that N/2 bins leave at least two floats of a display buffer spare.
bool CanPaint() {
  return s_Noise.created && s_Noise.analysed && g_NoiseBuffers.noiseBuffersReady && g_NoiseBuffers.display[0] &&
         g_NoiseBuffers.display[1] && g_Curves.curvesReady && s_Noise.fftSize >= 256 &&
         s_Noise.fftSize <= 2 * kNoiseBufferFloats - 4;
}

}  // namespace

// The checks up to the empty-sides test return before anything is changed. recomputeLevels false
// keeps the present axis, so that curves from successive analyses can be compared on one scale.
int AnalyseNoiseDisplay(ProjektInfo* noise, bool recomputeLevels) {
  float* out = g_NoiseBuffers.display[0];
  const LONG n = noiseReductionParams.Resolution;
  if (!noise || !out || !g_NoiseBuffers.noiseBuffersReady || !IsFftSize(n) || n / 2 > kNoiseBufferFloats) return kNoiseDisplayFailed;
  const std::vector<Side> sides = SidesOf(noise);
  if (sides.empty()) return kNoiseDisplayFailed;
  // The channels taken: left, right, or both (a mono sample's one for both).
  std::vector<Side> used;
  const Side& right = sides.size() > 1 ? sides[1] : sides[0];
  switch (noiseReductionParams.Channels) {
    case 1: used = {sides[0]}; break;
    case 2: used = {right}; break;
    // A mono sample is summed twice here and the divisor counts two sides, so its average equals
    // that of a single pass.
    default: used = {sides[0], right}; break;
  }
  const LONG rate = noise->pi_Rate > 0 ? noise->pi_Rate : 44100;
  LONGLONG length = 4LL * rate;
  // The shortest side limits the length, including one that isn't analysed. An interleaved
  // record's length counts both channels, hence the division by the stride.
  for (const Side& s : sides) length = std::min<LONGLONG>(length, s.si->si_Length / s.stride);
  const LONG h = n / 2;
  std::fill(out, out + h, 0.0f);
  // Set before the length test: a sample that is too short leaves a zeroed curve that still counts
  // as analysed, with the level range unchanged.
  s_Noise.analysed = true;
  s_Noise.fftSize = n;
  s_Noise.rate = rate;
  if (length < n) {
    MessageBoxText(n == 2048 ? kClassicNrTooShortLow : kClassicNrTooShortHigher, MB_OK | MB_ICONEXCLAMATION);
    return kNoiseDisplayTooShort;
  }
  // For N = 2048 the hop is 1024 at precision 1, 256 at precision 2 and otherwise 2048, which
  // means no overlap.
  const LONG hop = noiseReductionParams.Analyse_Precision == 1   ? n / 2
                   : noiseReductionParams.Analyse_Precision == 2 ? n / 8
                                                                 : n;
  // Whole frames, then one short frame for what they left out.
  LONGLONG frames = (length - n) / hop + 1;
  // With length 10000, N = 4096 and hop 4096, two whole frames end at 8192, so a third starts
  // there with 1808 samples. As the hop never exceeds N, the extra frame starts inside the sample
  // and has at least one value.
  if ((frames - 1) * hop + n < length) ++frames;
  // The two extra floats make room for N/2 + 1 complex pairs, as the transform works in place.
  std::vector<float> samples(static_cast<size_t>(length)), frame(static_cast<size_t>(n) + 2);
  StartProgress(0, frames * static_cast<LONGLONG>(used.size()), kTextAnalysing);
  LONGLONG done = 0;
  for (const Side& s : used) {
    VPointer* r = CreatePointer(s.si, s.offset, 0, __FILE__, __LINE__, 0);
    if (!r) {
      StopProgress();
      return kNoiseDisplayFailed;
    }
    const float scale = s.si->si_Bits > 16 ? 32768.0f : 1.0f;
    for (float& x : samples) {
      x = ReadSample(r) * scale;
      // Steps over the other channel's value, so that the next read stays on this side.
      if (s.stride == 2) SkipSample(r);
    }
    FreeVPointer(r, __FILE__, __LINE__);
    for (LONGLONG f = 0; f < frames; ++f) {
      const LONGLONG at = f * hop;
      const LONGLONG have = std::min<LONGLONG>(n, length - at);
      for (LONG i = 0; i < n; ++i) {
        // The short last frame is filled by repeating its samples cyclically; whole frames have
        // `have` equal to N and are read straight through.
        float x = samples[static_cast<size_t>(at + i % have)];
        // Accuracy 2 applies a Hann window, which falls to zero at both ends of the frame and so
        // reduces leakage between bins; other values leave the frame unweighted.
        if (noiseReductionParams.Analyse_Accuracy == 2)
          x *= static_cast<float>(0.5 * (1.0 - std::cos(6.283185307179586 * i / (n - 1))));
        frame[static_cast<size_t>(i)] = x;
      }
      RealFft(frame.data(), n);
      for (LONG k = 0; k < h; ++k) out[k] += std::hypot(frame[2 * static_cast<size_t>(k)], frame[2 * static_cast<size_t>(k) + 1]);
      SetProgress(++done, 1);
    }
  }
  StopProgress();
  const float divisor = static_cast<float>(frames * static_cast<LONGLONG>(used.size()));
  // Averages over frames and sides, then scales by 100/N: at N = 4096 an average of 8192 becomes
  // 200. The floor of 1 keeps silent bins above zero.
  for (LONG k = 0; k < h; ++k) out[k] = std::max(1.0f, out[k] / divisor * 100.0f / static_cast<float>(n));
  if (recomputeLevels || !(s_Noise.top > s_Noise.bottom)) {
    // The lowest five bins are left out, so a DC offset or rumble doesn't set the axis. The index
    // is capped in case there are fewer bins.
    float lo = out[std::min<LONG>(5, h - 1)], hi = lo;
    for (LONG k = 5; k < h; ++k) {
      lo = std::min(lo, out[k]);
      hi = std::max(hi, out[k]);
    }
    s_Noise.bottom = lo;
    s_Noise.top = hi;
  }
  return kNoiseDisplayDone;
}

// Analysis doesn't touch display[1], so this has to follow it, and also any change of strength or
// smoothing.
void UpdateAdjustedNoiseCurve() {
  const float* in = g_NoiseBuffers.display[0];
  float* out = g_NoiseBuffers.display[1];
  if (!in || !out || !s_Noise.analysed) return;
  // Uses the N of the analysis, not the current Resolution setting, which may have changed since
  // and wouldn't match the curve's length.
  const LONG n = s_Noise.fftSize, h = n / 2;
  UpdateStrengthFactor();
  const float s = g_NoiseReduction.strengthFactor;
  for (LONG k = 0; k < h; ++k) out[k] = s * in[k];
  if (g_NoiseSmoothing.Smooth > 0) AverageGainAcrossBinsFine(out, out, n, g_NoiseSmoothing.Smooth);
}

void NoiseDisplayLevels(float* bottom, float* top) {
  if (bottom) *bottom = s_Noise.bottom;
  if (top) *top = s_Noise.top;
}

void CreateNoiseGraph(HWND dialog) {
  // Releases the objects of an earlier graph, which would leak when the state is reset below.
  FreeNoiseGraph();
  std::swap(g_Graph, s_Noise.graph);
  g_Graph = SpectrumGraphState{};
  CreateGraphGdiObjects(dialog);
  std::swap(g_Graph, s_Noise.graph);
  s_Noise.created = true;
  s_Noise.analysed = false;
  s_Noise.bottom = s_Noise.top = 1.0f;
}

void FreeNoiseGraph() {
  if (!s_Noise.created) return;
  // The GDI helpers work on g_Graph, so the noise state is put there for the call and taken back
  // afterwards.
  std::swap(g_Graph, s_Noise.graph);
  FreeGraphGdiObjects();
  std::swap(g_Graph, s_Noise.graph);
  s_Noise.created = false;
  s_Noise.analysed = false;
}

void PaintNoiseGraph(HWND dialog) {
  if (!dialog || !CanPaint()) return;
  // Has to live until the captions are drawn, since their positions come from the swapped-in
  // g_Graph.
  GraphSwap swap;
  PaintGraph(g_Graph.L, g_Graph.R, dialog);
  // The two curves named in their pens' colours over the graph's top left.
  if (HDC dc = GetDC(dialog)) {
    HGDIOBJ font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 0));
    TextOut(dc, g_Graph.L + 4, g_Graph.T + 2, kOriginalCaption, static_cast<int>(std::strlen(kOriginalCaption)));
    SetTextColor(dc, RGB(0, 255, 255));
    TextOut(dc, g_Graph.L + 4, g_Graph.T + 15, kAdjustedCaption, static_cast<int>(std::strlen(kAdjustedCaption)));
    // The previous font goes back into the context before its release.
    SelectObject(dc, font);
    ReleaseDC(dialog, dc);
  }
}

bool NoiseGraphSettingsChanged() {
  if (!CanPaint()) return false;
  // Swapped in so that the comparison runs against the noise graph's own state and not the FFT
  // filter's.
  GraphSwap swap;
  return GraphSettingsChanged() != 0;
}
