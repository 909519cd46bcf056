#include "trelvo/dsp/DynamicsCurve.h"

#include <cmath>

#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Memory.h"

namespace {

SHORT ClampEntry(double v) {
  if (v != v) return 0;  // NaN from absurd settings
  if (v > 32767.0) return 32767;
  if (v < -32768.0) return -32768;
  return static_cast<SHORT>(v);  // truncation
}

}  // namespace

SHORT* BuildDynamicsCurve(LONG kind, LONG parameter, SHORT* old) {
  if (kind == 0) {
    FreeDynamicsCurve(&old);
    return nullptr;
  }
  SHORT* table = old ? old : static_cast<SHORT*>(MyGlobalAlloc(kCurveTableBytes, kCurveTableMemType));
  if (!table) return nullptr;
  const double d = std::pow(10.0, kind / 100.0);
  const double g = 32768.0 * std::pow(10.0, parameter / 20.0);
  if (kind > 0) {
    // A linear boost by d up to the knee h, then a square-root saturation
    // mixed with the straight continuation.
    const double k = kind / 100.0;
    double h = g / d;
    if (!(h >= 0.0 && h <= 32767.0)) h = 32767.0;  // also when NaN
    for (LONG i = 0; i < kCurveTableEntries && i < h; ++i) table[i] = ClampEntry(std::fmin(d * i, 32767.0));
    for (LONG i = static_cast<LONG>(h); i < kCurveTableEntries; ++i) {
      // The first entry lies just below the knee; its root stays real.
      double r = std::fmax((i - h) / (32768.0 - h) + 0.01, 0.0);
      double v = k * (std::sqrt(r) - 0.1) * 32700.0 + g + (1.0 - k) * (i - h);
      table[i] = ClampEntry(std::fmin(v, 32767.0));
    }
  } else {
    // A blend of the identity and a square law.
    const double k = -kind / 100.0;
    for (LONG i = 0; i < kCurveTableEntries; ++i) {
      double x = i / 32768.0;
      table[i] = ClampEntry(k * x * x * 32768.0 + i * (1.0 - k));
    }
  }
  return table;
}

void FreeDynamicsCurve(SHORT** table) {
  if (!table || !*table) return;
  MyGlobalFree(*table, kCurveTableBytes, kCurveTableMemType);
  *table = nullptr;
}
