// The noise reduction dialog's graph: the noise sample's average magnitude
// spectrum ("Original Spectrum of the Noisesample") and the strength times
// it, smoothed across bins ("Adjusted Spectrum of the noise sample"), drawn
// by the FFT filter's spectrum graph with a graph state, level range and
// curves of its own that are swapped in only while it paints. The curves
// live in the noise reduction's display buffers. Main thread.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// The display analysis of up to 4 x rate samples from the start of the
// noise sample at the noise reduction's N into the first display buffer.
enum : int {
  kNoiseDisplayFailed = 0,  // no sample, no buffers or no memory: the curve is kept
  kNoiseDisplayDone = 1,
  kNoiseDisplayTooShort = 2,  // fewer than N samples: message 201 (N = 2048) or 200 shown
};
int AnalyseNoiseDisplay(ProjektInfo* noise, bool recomputeLevels);
// The adjusted curve: S times the analysed one, averaged across `Smooth`
// bins when Smooth > 0.
void UpdateAdjustedNoiseCurve();
// The level axis the last recomputing analysis found (bins 5 and up).
void NoiseDisplayLevels(float* bottom, float* top);

// The graph's rectangle from control 507 of the dialog, its pens and brushes.
void CreateNoiseGraph(HWND dialog);
void FreeNoiseGraph();
// Paints the whole graph (nothing until an analysis filled the curve).
void PaintNoiseGraph(HWND dialog);
// The display settings differ from those of the last paint.
bool NoiseGraphSettingsChanged();
