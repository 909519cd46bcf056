/*
 * Turns magnitudes and bin numbers into pixels of the graph rectangle and draws the level axis and
 * the curves from them. BandLevelAt goes from y to dB for the labels, BandLevelToY from a
 * magnitude to y for the curves; both read the same zoom, scale and offsets, so a change to one
 * formula needs the matching change in the other. The label and point lists are built without a
 * device context, and the two Draw functions put them on the one they are given.
 */
#include "trelvo/dsp/BandGraph.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/gdi/Text.h"

float BandLevelAt(const BandGraphState& g, float y) {
  if (g.dB_lin_vs_log == 2)
    return (g.B - y + g.levelOffset + g.levelLogOffset) * g.levelZoom / g.levelScale - 120.0f;
  // In linear mode y gives a magnitude first: 1000 comes out as 60 - 120 = -60 dB.
  const float m = (g.B - y) * g.levelZoom / g.levelScale + g.levelOffset;
  // A zero magnitude is the bottom of the scale, not minus infinity.
  return m > 1e-6f ? 20.0f * std::log10(m) - 120.0f : -240.0f;
}

std::string BandLevelText(float v) {
  char text[32];
  // The cast in the other branch cuts toward zero, so -10.6 reads -10.
  if (v > -10.0f)
    std::snprintf(text, sizeof text, "%#.1f", v);
  else
    std::snprintf(text, sizeof text, "%d", static_cast<int>(v));
  return text;
}

std::vector<BandAxisLabel> BandLevelAxis(const BandGraphState& g) {
  std::vector<BandAxisLabel> labels;
  const LONG n = g.levelDivisions;
  if (n < 1 || g.levelScale == 0.0f) return labels;
  const double H = g.B - g.T, step = H / n;
  for (LONG i = 0; i <= n; ++i) {
    const double y = g.T + i * step;
    const float v = BandLevelAt(g, static_cast<float>(y));
    // The room left for the text, in pixels, so that it ends near the graph's left edge: 19 for 0
    // dB, 20 above 0, 23 below 0 and 29 below -100.
    LONG f = v == 0.0f ? 22 : 23;
    if (v >= 0.0f) f -= 3;
    if (v < -100.0f) f += 6;
    const LONG line = static_cast<LONG>(y);
    const LONG ty = i == 0 ? line - 2 : (i == n ? line - 8 : line - 3);
    labels.push_back({g.L - f - 1, ty, line, BandLevelText(v)});
  }
  return labels;
}

float BandLevelToY(const BandGraphState& g, float m) {
  if (g.levelZoom == 0.0f) return static_cast<float>(g.B);
  float y;
  if (g.dB_lin_vs_log == 2) {
    // 20 log10 of the magnitude: the axis's level plus 120.
    const float db = m > 0.0f ? 20.0f * std::log10(m) : -120.0f;
    y = g.B + g.levelOffset + g.levelLogOffset - db * g.levelScale / g.levelZoom;
  } else {
    y = g.B - (m - g.levelOffset) * g.levelScale / g.levelZoom;
  }
  // Levels off the scale stick to the nearer edge; T must not be greater than B.
  return std::clamp(y, static_cast<float>(g.T), static_cast<float>(g.B));
}

float BandBinOffset(const BandGraphState& g, LONG j) { return BandOffsetOfBin(g, std::trunc(g.firstBin) + j); }

float BandOffsetOfBin(const BandGraphState& g, float bin) {
  const float W = static_cast<float>(g.R - g.L);
  const float span = g.lastBin - g.firstBin;
  if (span <= 0.0f) return 0.0f;
  if (g.Freq_lin_vs_log != 2) {
    if (g.Drawmode != 2 && bin >= std::trunc(g.lastBin)) return W;
    return W * (bin - std::trunc(g.firstBin)) / span;
  }
  // Bins below 1 count as 1, since bin 0 has no logarithm. With bins 1 to 1000 on 300 pixels, bin
  // 10 lands at 300 x 1 / 3 = 100.
  const float lo = std::log10(std::max(1.0f, g.firstBin)), hi = std::log10(std::max(1.0f, g.lastBin));
  if (hi <= lo) return 0.0f;
  float x = W * (std::log10(std::max(1.0f, bin)) - lo) / (hi - lo);
  x = std::max(0.0f, x);
  if (g.Drawmode != 2) x = std::min(W, x);
  return x;
}

std::vector<POINT> BandCurvePoints(const BandGraphState& g, const float* curve, LONG bins, LONG xFrom, LONG xTo) {
  std::vector<POINT> lines;
  if (!curve || g.lastBin - g.firstBin < 1.0f) return lines;
  const LONG first = static_cast<LONG>(std::trunc(g.firstBin));
  const LONG steps = static_cast<LONG>(g.lastBin - g.firstBin);
  for (LONG j = 1; j <= steps; ++j) {
    const LONG i = first + j;
    // Leaving here keeps both i and i - 1 inside the curve's `bins` values.
    if (i < 1 || i >= bins) break;
    const LONG x = g.L + static_cast<LONG>(BandBinOffset(g, j));
    const LONG y = static_cast<LONG>(BandLevelToY(g, curve[i]));
    if (x < xFrom || x > xTo) continue;
    if (g.Drawmode == 2) {
      lines.push_back({x, g.B});
    } else {
      lines.push_back({g.L + static_cast<LONG>(BandBinOffset(g, j - 1)), static_cast<LONG>(BandLevelToY(g, curve[i - 1]))});
    }
    lines.push_back({x, y});
  }
  return lines;
}

void DrawLevelAxis(const BandGraphState& g, HDC dc) {
  for (const BandAxisLabel& a : BandLevelAxis(g)) {
    if (g.Gitter == 2) {
      MoveToEx(dc, g.L, a.lineY, nullptr);
      LineTo(dc, g.R, a.lineY);
    }
    TextOut(dc, a.x, a.y, a.text.c_str(), static_cast<int>(a.text.size()));
  }
}

void DrawSpectrumCurve(const BandGraphState& g, HDC dc, const float* curve, LONG bins, LONG xFrom, LONG xTo) {
  const std::vector<POINT> lines = BandCurvePoints(g, curve, bins, xFrom, xTo);
  for (size_t k = 0; k + 1 < lines.size(); k += 2) {
    MoveToEx(dc, lines[k].x, lines[k].y, nullptr);
    LineTo(dc, lines[k + 1].x, lines[k + 1].y);
  }
}
