// The curve store of the spectral tools and the FFT filter's per-bin
// kernels. Three curve slots (1 static, 2 dynamic start, 3 dynamic end),
// each an analysed magnitude spectrum, a linear gain per bin and the
// filtered spectrum (spectrum x gain; in direct-match editing the edited
// target), N floats each of which bins 0 ... N/2-1 are used; four work
// arrays for the dehisser and noise reduction. Program-wide, main thread
// (the preview reads them from the playback refill without a lock).
#pragma once

#include <cstdint>

struct CurveStore {
  float* spectrum[4] = {};  // index 1 ... 3
  float* filterGain[4] = {};
  float* filteredSpectrum[4] = {};
  float* spectralWork[4] = {};  // index 0 ... 3
  int curveSizeChanged = 0;
  int curvesFirstUse = 1;  // set by the dialogs when they open
  int curvesReady = 0;     // 1 only while every array exists
};

extern CurveStore g_Curves;

// (Re)builds the store for the engine's `Resolution`: made on first use
// (gains 1.0, spectra 0), resized from the old curves when N changed (the
// spectra then start at zero). False when an allocation failed; then
// `curvesReady` stays 0 and the engine does nothing.
bool PrepareSpectralCurves();
// Resizes one slot's gains and filtered spectrum from oldN to newN bins x 2:
// a larger N repeats every bin, a smaller one averages groups of bins.
void ResampleCurve(const float* oldGains, const float* oldFiltered, int oldN, float* newFiltered, float* newGains,
                   int newN);
// Frees the nine curve and four work arrays (the engine's preview buffers
// go with FreeFftFilterBuffers).
void FreeCurveArrays();

// The operations on the slot `Mode` (or on every slot).
void PreventClipping();
void InvertFilterCurve();
void ApplyVolumeToCurves();
void ResetFilterCurve();
void RecomputeCurves();
void RecomputeCurveSlot1();

// The FFT filter kernels on one block of N samples (N + 2 floats), in place.
void FilterBinsStatic(float* block, int n);
void FilterBinsDirect(float* block, int n);
void FilterBinsCircleDirect(float* block, int n);
void FilterBinsCircle(float* block, int n);
void FilterBinsPeakMorph(float* block, int n);
