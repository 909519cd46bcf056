#include "trelvo/dsp/EffectMeters.h"

#include <cmath>

LONG g_EqMetersOn = 0;
LONG g_DynamicsMetersOn = 0;
LONG g_DistortionMetersOn = 0;
EffectLevels g_EqLevels;
EffectLevels g_DynamicsLevels;
EffectLevels g_DistortionLevels;

namespace {

void Peaks(const void* buffer, LONG frames, LONG channels, BOOL isFloat, float* left, float* right) {
  float l = 0.0f, r = 0.0f;
  for (LONG i = 0; i < frames; ++i) {
    float a, b = 0.0f;
    if (isFloat) {
      const float* f = static_cast<const float*>(buffer) + 2 * i;
      a = std::fabs(f[0]);
      if (channels == 2) b = std::fabs(f[1]);
    } else {
      const SHORT* s = static_cast<const SHORT*>(buffer) + 2 * i;
      a = std::fabs(s[0] / 32768.0f);
      if (channels == 2) b = std::fabs(s[1] / 32768.0f);
    }
    if (a > l) l = a;
    if (b > r) r = b;
  }
  if (l > *left) *left = l;
  if (channels == 2 ? r > *right : l > *right) *right = channels == 2 ? r : l;
}

}  // namespace

void ReportEffectInput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat) {
  if (!levels || !buffer) return;
  Peaks(buffer, frames, channels, isFloat, &levels->el_InputLeft, &levels->el_InputRight);
}

void ReportEffectOutput(EffectLevels* levels, const void* buffer, LONG frames, LONG channels, BOOL isFloat) {
  if (!levels || !buffer) return;
  Peaks(buffer, frames, channels, isFloat, &levels->el_OutputLeft, &levels->el_OutputRight);
  ++levels->el_Reports;
}

void ResetEffectLevels(EffectLevels* levels) {
  if (levels) *levels = EffectLevels{};
}
