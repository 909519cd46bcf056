#include "trelvo/dsp/EnhancerKernels.h"

#include "trelvo/store/Progress.h"

void EnhancerBandStereo(float* frames, LONG count, float width, float pan, LONG panMode, LONG oldVip) {
  if (!frames || count <= 0 || (panMode != 0 && panMode != 1)) return;
  const double d = (100.0 - width) * 0.01;
  const float g = oldVip ? 1.0f : static_cast<float>(1.0 - d * 0.33333334f);
  float gl = 1.0f, gr = 1.0f;
  if (pan <= 100.0f)
    gl = pan * 0.01f;
  else
    gr = (100.0f - pan) * 0.01f + 1.0f;
  if (panMode == 0) {
    const float df = static_cast<float>(d);
    for (LONG i = 0; i < count && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
      const float l = frames[2 * i], r = frames[2 * i + 1];
      frames[2 * i] = gl * g * (l + df * r);
      frames[2 * i + 1] = gr * g * (r + df * l);
    }
    return;
  }
  const float km = static_cast<float>((1.0 + d) * 0.5);
  const float ks = static_cast<float>((1.0 - d) * 0.5);
  for (LONG i = 0; i < count && g_KeepRunning.load(std::memory_order_relaxed); ++i) {
    const float l = frames[2 * i], r = frames[2 * i + 1];
    const float diff = l - r;
    const float m = km * (l + r);
    const float s = ks * diff;
    frames[2 * i] = g * (gl * m + s);
    frames[2 * i + 1] = g * (gr * m - s);
  }
}

SHORT EnhancerOutput16(float value) {
  if (!(value == value)) return 0;
  if (value >= 32767.0f) return 32767;
  if (value <= -32767.0f) return -32767;
  return static_cast<SHORT>(value);
}
