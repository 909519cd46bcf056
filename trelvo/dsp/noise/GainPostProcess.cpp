#include "trelvo/dsp/noise/GainPostProcess.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kGated = 0.00001f;
constexpr float kZeroGain = 0.00001f;   // at or below: a bin the subtraction silenced
constexpr float kOpenGain = 0.00002f;   // above: a bin that passes

// 20 log10 of a level; a level of 0 (or less) lies below every threshold.
float LevelDb(float level) { return level > 0.0f ? 20.0f * std::log10(level) : -INFINITY; }

// Joins the previous point (p, q) to the block mean a at c linearly.
void Join(float* out, int p, float q, int c, float a) {
  for (int m = p + 1; m < c; ++m)
    out[m] = q + (a - q) * static_cast<float>(m - p) / static_cast<float>(c - p);
}

}  // namespace

void RemoveIsolatedGainPeaks(const float* in, float* out, const float* level, int n, float offset) {
  const int h = n / 2;
  if (!in || !out || !level || h < 4) return;
  if (out != in) std::memcpy(out, in, sizeof(float) * static_cast<size_t>(h));
  const int start = 2 * (n / 128), last = h - 2;
  for (int k = start > 0 ? start : 1; k < last; ++k) {
    const float before = in[k - 1], here = in[k], next = in[k + 1], after = in[k + 2];
    if (before <= kZeroGain && here > kOpenGain && next > kOpenGain && after <= kZeroGain) {
      // The level of the first bin plus half of the second's.
      if (LevelDb(level[k] + 0.5f * level[k + 1]) < offset + 85.0f) out[k] = out[k + 1] = kGated;
      continue;
    }
    if (before <= kZeroGain && here > kOpenGain && next <= kZeroGain && LevelDb(level[k]) < offset + 90.0f)
      out[k] = kGated;
  }
}

void AverageGainAcrossBins(const float* in, float* out, int n, int b) {
  const int h = n / 2;
  if (!in || !out || b < 1 || h < 1) return;
  const int W = 2 * b;
  int p = 10;
  float q = 0.0f, sum = 0.0f;
  // The first block holds in[0 ... W] (W + 1 values), every later one the
  // W values from the previous block's last bin; all divide by W.
  int count = 0, need = W + 1;
  for (int i = 0; i < h; ++i) {
    sum += in[i];
    if (++count < need) continue;
    const float a = sum / static_cast<float>(W);
    const int c = i - (b / 2 + 1);
    if (c >= 0) {
      out[c] = a;
      Join(out, p, q, c, a);
    }
    p = c;
    q = a;
    sum = in[i];  // the block's last bin opens the next one
    count = 1;
    need = W;
  }
  const int low = n / 128;
  for (int i = 0; i <= low && i < h; ++i) out[i] = in[i];
}

void AverageGainAcrossBinsFine(const float* in, float* out, int n, int b) {
  const int h = n / 2;
  if (!in || !out || b < 1 || h < 1) return;
  int p = b - 1;
  float q = 0.0f, sum = 0.0f;
  int count = 0, need = b + 1;  // the first block holds b + 1 values
  for (int i = 0; i < h; ++i) {
    sum += in[i];
    if (++count < need) continue;
    const float a = sum / static_cast<float>(b);
    const int c = i - (b / 2 + 1);
    if (c >= 0) {
      out[c] = a;
      Join(out, p, q, c, a);
    }
    p = c;
    q = a;
    sum = 0.0f;
    count = 0;
    need = b;
  }
  if (out == in) return;
  const int low = n / 64;
  for (int i = 0; i <= low && i < h; ++i) out[i] = in[i];
}

void SmoothGainOverTime(const float* current, float* out, float* state, int n, int attack, int release) {
  if (!current || !out || !state) return;
  const float d = static_cast<float>(attack) * 0.009803922f;
  const float r = static_cast<float>(release) * 0.01f;
  for (int k = 0; k < n / 2; ++k) {
    const float x = current[k], s = state[k];
    const float y = x >= s ? s * d + x * (1.0f - d) : s * r + x * (1.0f - r);
    out[k] = state[k] = y;
  }
}
