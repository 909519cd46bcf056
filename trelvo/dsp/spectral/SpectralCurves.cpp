/*
 * Keeps three slots of per-bin curves, each with a spectrum, a gain and the filtered spectrum, and
 * applies them to blocks as filters. PrepareSpectralCurves must succeed first; until then the
 * curve edits and the kernels do nothing. Most edits work on the slot named by engineParams.Mode,
 * while the kernels read slot 1 for a fixed filter, or slots 2 and 3 for one that moves over the
 * range. In Edit_Mode 3 gains are derived from the filtered spectrum; otherwise the filtered
 * spectrum follows from the gains. The functions share g_Curves, engineParams, engineState and
 * g_Engine.
 */
#include "trelvo/dsp/spectral/SpectralCurves.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/Memory.h"

CurveStore g_Curves;

namespace {

constexpr LONG kMemClass = 12;
constexpr float kTinyMagnitude = 1e-12f;

LONG Bytes(int n) { return static_cast<LONG>(n) * static_cast<LONG>(sizeof(float)); }

float* Alloc(int n) {
  auto* p = static_cast<float*>(MyGlobalAlloc(Bytes(n), kMemClass));
  if (p) std::memset(p, 0, static_cast<size_t>(Bytes(n)));
  return p;
}

void Free(float*& p, int n) {
  if (p) MyGlobalFree(p, Bytes(n), kMemClass);
  p = nullptr;
}

// a / b with an empty b taken as the tiny magnitude (a zero spectrum: the
// gain is then 1 where a is zero too).
float Ratio(float a, float b) {
  // A bin without analysis (its spectrum starts at 0 after a change of
  // size, while the target is carried over) is left as it is.
  if (b == 0.0f) return 1.0f;
  return a / b;
}

// Gives 0 until the arrays are ready, so the callers' test for 0 also keeps them away from null
// curves.
int Half() { return g_Curves.curvesReady ? engineState.curveSize / 2 : 0; }

// Vol is in decibels: 20 gives 10, 0 gives 1 and -20 gives 0.1.
float VolumeFactor() { return std::pow(10.0f, 0.05f * engineParams.Vol); }

// Peak bin of a curve over 1 ... m-6 (strictly greater replaces).
int PeakBin(const float* c, int m) {
  // 0 is returned for a curve too short to search and also when no searched bin is above 0. Of
  // equal peaks the lowest bin wins.
  if (m - 5 <= 1) return 0;
  int best = 0;
  float top = 0.0f;
  for (int k = 1; k <= m - 6; ++k)
    if (c[k] > top) {
      top = c[k];
      best = k;
    }
  return best;
}

// Every bin of the block times g(k) for k < N/2, between the transforms.
template <typename Gain>
void FilterBlock(float* block, int n, Gain g) {
  RealFft(block, n);
  const int m = n / 2;
  for (int k = 0; k < m; ++k) {
    // Real and imaginary parts take the same factor, so a positive gain changes the magnitude and
    // keeps the phase.
    const float gain = g(k);
    block[2 * k] *= gain;
    block[2 * k + 1] *= gain;
  }
  CcsFftInverse(block, n);
}

// cnt of the dynamic kernels: the counter after this block's step, with the
// preview's restart at a loop wrap.
float StepCounter() {
  // This steps shared state, so a kernel calls it once per block and only after its size check; a
  // block that is turned away does not move the counter.
  g_Engine.blockCounter += 1.0f;
  if (g_Engine.enginePreview == 1) {
    if (g_Engine.blockCounter != 1.0f &&
        (engineParams.Filter_Precision == 0 || engineParams.Filter_Precision == 2) &&
        g_Engine.previewPosition < g_Engine.lastPreviewPosition)
      g_Engine.blockCounter = 1.0f;
    g_Engine.lastPreviewPosition = g_Engine.previewPosition;
  }
  return g_Engine.blockCounter;
}

// Used as a divisor, so a count of 0 becomes 1.
float BlockTotal() { return g_Engine.blockCount > 0.0f ? g_Engine.blockCount : 1.0f; }

// The shift of the circle kernels: the start curve's peak moves to the end
// curve's over the range.
int CircleShift(float cnt, int m) {
  const bool direct = engineParams.Edit_Mode == 3;
  const int p2 = PeakBin(direct ? g_Curves.filteredSpectrum[2] : g_Curves.filterGain[2], m);
  const int p3 = PeakBin(direct ? g_Curves.filteredSpectrum[3] : g_Curves.filterGain[3], m);
  if (p2 == p3) return 0;
  // Rounds cnt * (p2 - p3) / total to the nearest bin. Peaks at 40 and 100 with cnt = 100 of 200
  // give -30, so FilterBinsCircle reads bin 40 for bin 70, halfway between the peaks.
  return static_cast<int>(std::floor(cnt / (BlockTotal() / static_cast<float>(p2 - p3)) + 0.5f));
}

}  // namespace

void ResampleCurve(const float* oldGains, const float* oldFiltered, int oldN, float* newFiltered, float* newGains,
                   int newN) {
  if (!oldGains || !oldFiltered || !newFiltered || !newGains || oldN < 2 || newN < 2) return;
  if (newN >= oldN) {
    // The ratio of the sizes must be whole. From 2048 to 4096, r is 2 and new bins 10 and 11 both
    // take old bin 5; equal sizes give r = 1, a plain copy.
    const int r = newN / oldN;
    for (int k = 0; k < newN / 2; ++k) {
      newGains[k] = oldGains[k / r];
      newFiltered[k] = oldFiltered[k / r];
    }
    return;
  }
  // Going down, a new bin is the mean of the r old bins it covers: from 4096 to 2048, new bin 5
  // averages old bins 10 and 11.
  const int r = oldN / newN;
  for (int k = 0; k < newN / 2; ++k) {
    double g = 0.0, f = 0.0;
    for (int j = 0; j < r; ++j) {
      g += oldGains[k * r + j];
      f += oldFiltered[k * r + j];
    }
    newGains[k] = static_cast<float>(g / r);
    newFiltered[k] = static_cast<float>(f / r);
  }
}

void FreeCurveArrays() {
  // The arrays are freed by this size, so it must still be the one they were allocated with. The
  // two rings in g_Engine are not touched.
  const int n = engineState.curveSize;
  for (int s = 1; s <= 3; ++s) {
    Free(g_Curves.spectrum[s], n);
    Free(g_Curves.filterGain[s], n);
    Free(g_Curves.filteredSpectrum[s], n);
  }
  for (float*& w : g_Curves.spectralWork) Free(w, n);
  g_Curves.curvesReady = 0;
}

bool PrepareSpectralCurves() {
  CurveStore& c = g_Curves;
  const int n = engineParams.Resolution;
  if (!IsFftSize(n)) {
    c.curvesReady = 0;
    return false;
  }
  // A size of 0 means none was set yet; taking n here keeps that from counting as a change.
  if (engineState.curveSize == 0) engineState.curveSize = n;
  c.curveSizeChanged = engineState.curveSize != n;
  const bool haveCurves = c.spectrum[1] != nullptr;
  if (!c.curvesFirstUse && !c.curveSizeChanged && haveCurves) return c.curvesReady == 1;
  // The old gains and filtered spectra, to resize from.
  const int oldN = engineState.curveSize;
  std::vector<float> oldGain[4], oldFiltered[4];
  const bool resize = haveCurves && c.curveSizeChanged && !c.curvesFirstUse;
  if (resize)
    for (int s = 1; s <= 3; ++s) {
      oldGain[s].assign(c.filterGain[s], c.filterGain[s] + oldN);
      oldFiltered[s].assign(c.filteredSpectrum[s], c.filteredSpectrum[s] + oldN);
    }
  // The order matters: the old values are copied out before this call drops them, and curveSize is
  // overwritten only after it.
  FreeCurveArrays();
  if (!g_Engine.previewOutput) g_Engine.previewOutput = Alloc(kPreviewRingFloats);
  if (!g_Engine.outputRing) g_Engine.outputRing = Alloc(kPreviewRingFloats);
  engineState.curveSize = n;
  bool ok = g_Engine.previewOutput && g_Engine.outputRing;
  for (int s = 1; s <= 3 && ok; ++s)
    ok = (c.spectrum[s] = Alloc(n)) && (c.filterGain[s] = Alloc(n)) && (c.filteredSpectrum[s] = Alloc(n));
  for (int w = 0; w < 4 && ok; ++w) ok = (c.spectralWork[w] = Alloc(n)) != nullptr;
  if (!ok) {
    FreeCurveArrays();
    return false;
  }
  c.curvesReady = 1;
  for (int s = 1; s <= 3; ++s) {
    // The new spectra are zero in either case. Until they are filled, Ratio gives 1 for their
    // bins, whatever filtered values were carried over.
    if (resize) {
      ResampleCurve(oldGain[s].data(), oldFiltered[s].data(), oldN, c.filteredSpectrum[s], c.filterGain[s], n);
    } else {
      for (int k = 0; k < n / 2; ++k) c.filterGain[s][k] = 1.0f;
    }
  }
  c.curvesFirstUse = 0;
  return true;
}

void PreventClipping() {
  const int m = Half(), s = engineParams.Mode;
  if (m == 0 || s < 1 || s > 3) return;
  const float c = VolumeFactor();
  double sf = 0.0, s1 = 0.0, s3 = 0.0;
  for (int k = 0; k < m; ++k) {
    // Dividing by the volume factor keeps the volume out of the comparison, so a raised Vol alone
    // causes no reduction.
    sf += g_Curves.filteredSpectrum[s][k] / c;
    s1 += g_Curves.spectrum[1][k];
    s3 += g_Curves.spectrum[3][k];
  }
  if (sf <= 0.0) return;  // nothing analysed yet: nothing can clip
  // Spectrum sums of 100 and 80 against a filtered sum of 250 give r = 100 / 250 = 0.4. A ratio of
  // 1 or more leaves the curve alone.
  const double r = std::max(s1, s3) / sf;
  if (r >= 1.0) return;
  for (int k = 0; k < m; ++k) {
    g_Curves.filteredSpectrum[s][k] = static_cast<float>(g_Curves.filteredSpectrum[s][k] * r);
    g_Curves.filterGain[s][k] = Ratio(g_Curves.filteredSpectrum[s][k], g_Curves.spectrum[s][k]);
  }
}

void InvertFilterCurve() {
  const int m = Half(), s = engineParams.Mode;
  if (m == 0 || s < 1 || s > 3) return;
  for (int k = 0; k < m; ++k) {
    float& g = g_Curves.filterGain[s][k];
    // A gain of 4 becomes 0.25. A gain of 0 becomes 1e12 instead of infinity, which keeps the sums
    // in PreventClipping finite.
    g = g != 0.0f ? 1.0f / g : 1.0f / kTinyMagnitude;
    g_Curves.filteredSpectrum[s][k] = g_Curves.spectrum[s][k] * g;
  }
  // Must come after the loop, because it sums the filtered spectrum written there.
  PreventClipping();
}

void ApplyVolumeToCurves() {
  const int m = Half();
  if (m == 0) return;
  const float c = VolumeFactor();
  if (c != engineState.Volold) {
    // Volold is the factor already contained in the gains, so only the change is multiplied in:
    // from 1 to 0.5 the step is 0.5, and back to 1 it is 2. With Volold at 0 the whole factor is
    // applied.
    const float step = engineState.Volold != 0.0f ? c / engineState.Volold : c;
    for (int s = 1; s <= 3; ++s)
      for (int k = 0; k < m; ++k) g_Curves.filterGain[s][k] *= step;
    engineState.Volold = c;
  }
  // Runs even at an unchanged volume, so the filtered spectra also pick up new spectra and gains.
  for (int s = 1; s <= 3; ++s)
    for (int k = 0; k < m; ++k) g_Curves.filteredSpectrum[s][k] = g_Curves.spectrum[s][k] * g_Curves.filterGain[s][k];
}

void ResetFilterCurve() {
  const int m = Half(), s = engineParams.Mode;
  if (m == 0 || s < 1 || s > 3) return;
  for (int k = 0; k < m; ++k) {
    g_Curves.filteredSpectrum[s][k] = g_Curves.spectrum[s][k];
    // The exact 1.0f matters for slot 1, where Recompute compares with it to find flat bins.
    g_Curves.filterGain[s][k] = 1.0f;
  }
}

namespace {

void Recompute(int lastSlot) {
  const int m = Half();
  if (m == 0) return;
  if (engineParams.Edit_Mode == 3) {
    for (int k = 0; k < m; ++k) {
      // Read once before the slot loop, because the pass for slot 1 may overwrite this gain. The
      // other slots follow the same decision.
      const bool flat = g_Curves.filterGain[1][k] == 1.0f;
      for (int s = 1; s <= lastSlot; ++s) {
        if (flat)
          g_Curves.filteredSpectrum[s][k] = g_Curves.spectrum[s][k];
        else
          g_Curves.filterGain[s][k] = Ratio(g_Curves.filteredSpectrum[s][k], g_Curves.spectrum[s][k]);
      }
    }
    return;
  }
  for (int s = 1; s <= lastSlot; ++s)
    for (int k = 0; k < m; ++k) g_Curves.filteredSpectrum[s][k] = g_Curves.filterGain[s][k] * g_Curves.spectrum[s][k];
}

}  // namespace

void RecomputeCurves() { Recompute(3); }
void RecomputeCurveSlot1() { Recompute(1); }

void FilterBinsStatic(float* block, int n) {
  // Bin k of a curve fits only a block of the stored size; a block of another length passes
  // unchanged.
  if (!g_Curves.curvesReady || n != engineState.curveSize) return;
  if (engineParams.Edit_Mode == 3) {
    // The gain comes straight from the two spectra, so an edit of the filtered spectrum acts
    // without a call to RecomputeCurves.
    FilterBlock(block, n, [](int k) { return Ratio(g_Curves.filteredSpectrum[1][k], g_Curves.spectrum[1][k]); });
    return;
  }
  FilterBlock(block, n, [](int k) { return g_Curves.filterGain[1][k]; });
}

void FilterBinsDirect(float* block, int n) {
  if (!g_Curves.curvesReady || n != engineState.curveSize) return;
  const float cnt = StepCounter(), t = BlockTotal();
  const float* g2 = g_Curves.filterGain[2];
  const float* g3 = g_Curves.filterGain[3];
  if (engineParams.Edit_Mode == 3) {
    FilterBlock(block, n, [=](int k) {
      const float m2 = Ratio(g_Curves.filteredSpectrum[2][k], g_Curves.spectrum[2][k]);
      const float m3 = Ratio(g_Curves.filteredSpectrum[3][k], g_Curves.spectrum[3][k]);
      return m2 + cnt * (m3 - m2) / t;
    });
    return;
  }
  // Linear from slot 2 to slot 3: gains 1 and 0 with cnt = 50 of 200 give 1 - 50 / 200 = 0.75, and
  // cnt = t gives slot 3's gain.
  FilterBlock(block, n, [=](int k) { return g2[k] + cnt * (g3[k] - g2[k]) / t; });
}

void FilterBinsCircleDirect(float* block, int n) {
  if (!g_Curves.curvesReady || n != engineState.curveSize) return;
  const int m = n / 2;
  const float cnt = StepCounter(), t = BlockTotal();
  const int shift = CircleShift(cnt, m);
  const float* g2 = g_Curves.filterGain[2];
  const float* g3 = g_Curves.filterGain[3];
  if (engineParams.Edit_Mode == 3) {
    FilterBlock(block, n, [=](int k) {
      const int j = k + shift;
      // A shifted index outside 1 ... m - 1 counts as gain 1, so the slot 2 gain moves towards no
      // filtering there.
      const float h = (j > 0 && j < m) ? Ratio(g_Curves.filteredSpectrum[3][j], g_Curves.spectrum[3][j]) : 1.0f;
      const float mm = Ratio(g_Curves.filteredSpectrum[2][k], g_Curves.spectrum[2][k]);
      return mm + (h - mm) * cnt / t;
    });
    return;
  }
  FilterBlock(block, n, [=](int k) {
    const int j = k + shift;
    return (j > 0 && j < m) ? g2[k] + cnt * (g3[j] - g2[k]) / t : g2[k] + cnt * (1.0f - g2[k]) / t;
  });
}

void FilterBinsCircle(float* block, int n) {
  if (!g_Curves.curvesReady || n != engineState.curveSize) return;
  const int m = n / 2;
  const float cnt = StepCounter();
  // Slot 3 serves only to find the shift; the gains come from slot 2.
  const int shift = CircleShift(cnt, m);
  const float* g2 = g_Curves.filterGain[2];
  if (engineParams.Edit_Mode == 3) {
    FilterBlock(block, n, [=](int k) {
      // Where the shifted index would leave 1 ... m - 1, bin k keeps its own gain, which also
      // holds the reads inside the arrays.
      const int j = (k + shift > 0 && k + shift < m) ? k + shift : k;
      return Ratio(g_Curves.filteredSpectrum[2][j], g_Curves.spectrum[2][j]);
    });
    return;
  }
  FilterBlock(block, n, [=](int k) {
    const int j = k + shift;
    return (j > 0 && j < m) ? g2[j] : g2[k];
  });
}

// The peak morph reaches the kernels only from a preset. Its markers would
// clear the spectra it divides by, so it runs as the direct morph of the
// magnitudes, phase kept: the same gains as "Direct".
void FilterBinsPeakMorph(float* block, int n) { FilterBinsDirect(block, n); }
