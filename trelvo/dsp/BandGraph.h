// The level axis and the spectrum curves of the multiband enhancer's band
// graph: the graph rectangle, the level scale (dB or linear) and the bins
// shown, kept with the effect's editor; magnitudes are on the scale where
// 10^6 is 0 dB.
#pragma once

#include <string>
#include <vector>

#include "host/base/Types.h"
#include "host/gdi/DeviceContext.h"

struct BandGraphState {
  LONG L = 0, T = 0, R = 0, B = 0;
  float levelZoom = 1, levelScale = 1, levelOffset = 0, levelLogOffset = 0;
  float firstBin = 0, lastBin = 0;
  LONG fftSize = 2048;
  LONG Gitter = 1;           // 2: grid lines
  LONG Drawmode = 1;         // 1 polyline, 2 bars
  LONG Freq_lin_vs_log = 1;  // 1 linear, 2 logarithmic
  LONG dB_lin_vs_log = 2;    // 1 linear, 2 dB
  LONG levelDivisions = 0;
};

struct BandAxisLabel {
  LONG x, y;  // where the text is drawn
  LONG lineY; // the division's line
  std::string text;
};

// The level of a division line at y.
float BandLevelAt(const BandGraphState& g, float y);
// The label text of a level: "%#.1f" above -10 dB, else the whole number.
std::string BandLevelText(float v);
// The divisions' labels and lines; none below one division.
std::vector<BandAxisLabel> BandLevelAxis(const BandGraphState& g);
// The y of a magnitude (the inverse of the axis) and the x offset of the
// j-th bin of the walk from firstBin.
float BandLevelToY(const BandGraphState& g, float magnitude);
float BandBinOffset(const BandGraphState& g, LONG j);
float BandOffsetOfBin(const BandGraphState& g, float bin);
// The lines of a curve within [xFrom, xTo] as pairs of points: from bin
// i - 1 to bin i (Drawmode 1) or from the bottom up to bin i (2), for bins
// trunc(firstBin) + 1 up to lastBin and below `bins`; none when lastBin -
// firstBin < 1.
std::vector<POINT> BandCurvePoints(const BandGraphState& g, const float* curve, LONG bins, LONG xFrom, LONG xTo);

void DrawLevelAxis(const BandGraphState& g, HDC dc);
void DrawSpectrumCurve(const BandGraphState& g, HDC dc, const float* curve, LONG bins, LONG xFrom, LONG xTo);
