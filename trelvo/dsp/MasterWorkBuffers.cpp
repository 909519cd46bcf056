/*
 * Holds the work buffers of two master effects and the filters that split the signal into bands. A
 * buffer group is either released or fully allocated, and its flag makes repeated allocating and
 * freeing harmless. The crossovers remember the frequencies and the rate they were built for, so a
 * caller asks MultibandNeedsRebuild first and calls BuildMultibandFilters when the answer is 1.
 */
#include "trelvo/dsp/MasterWorkBuffers.h"

#include <cmath>
#include <cstring>

#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Memory.h"

WorkBufferGroup g_MultibandWorkBuffers = {{}, {}, 1};
WorkBufferGroup g_EnhancerWorkBuffers = {{}, {}, 1};
DynamicsBlock g_MultibandBandCopies[4];
LONG g_MultibandState = 0;
LONG g_EnhancerState = 0;
Crossover g_MultibandCrossovers[3];

namespace {

LONG s_crossoverRate = 0;  // 0 until built

LONG BlockFrames() { return g_Settings.RamBuffer > 0 ? g_Settings.RamBuffer : 8192; }

void FreeGroup(WorkBufferGroup* g) {
  for (int i = 0; i < 4; ++i) {
    if (g->wb_Buffers[i]) MyGlobalFree(g->wb_Buffers[i], g->wb_Bytes[i], kWorkBufferMemType);
    g->wb_Buffers[i] = nullptr;
    g->wb_Bytes[i] = 0;
  }
  g->wb_Released = 1;
}

// Sizes in bytes per frame of the four buffers.
int AllocGroup(WorkBufferGroup* g, const LONG (&perFrame)[4]) {
  // A group that is already allocated keeps its sizes; after a change of the block length it must
  // be freed first to get the new ones.
  if (!g->wb_Released) return 1;
  const LONG n = BlockFrames();
  for (int i = 0; i < 4; ++i) {
    g->wb_Bytes[i] = perFrame[i] * n;
    g->wb_Buffers[i] = MyGlobalAlloc(g->wb_Bytes[i], kWorkBufferMemType);
    if (!g->wb_Buffers[i]) {
      g->wb_Bytes[i] = 0;
      // Frees the buffers obtained so far, so a failure leaves the group released and a later call
      // can try again.
      FreeGroup(g);
      return 0;
    }
  }
  g->wb_Released = 0;
  return 1;
}

float FrequencyOf(const DWORD* multiband, int i) { return static_cast<float>(static_cast<LONG>(multiband[1 + i])); }

void DesignSection(float f, LONG rate, float* low, float* high) {
  // Bilinear transform with k as the warped frequency; both sections share the feedback terms. At
  // a quarter of the rate k = 1, d = 3.414, a1 = 0 and a2 = 0.172.
  double k = std::tan(3.14159265358979 * f / rate);
  double d = 1 + std::sqrt(2.0) * k + k * k;
  double a1 = 2 * (k * k - 1) / d, a2 = (1 - std::sqrt(2.0) * k + k * k) / d;
  const double lo[5] = {k * k / d, 2 * k * k / d, k * k / d, a1, a2};
  const double hi[5] = {1 / d, -2 / d, 1 / d, a1, a2};
  for (int i = 0; i < 5; ++i) {
    low[i] = static_cast<float>(lo[i]);
    high[i] = static_cast<float>(hi[i]);
  }
}

}  // namespace

int AllocMultibandDynamicsBuffers() {
  static const LONG sizes[4] = {4, 4, 2, 2};
  return AllocGroup(&g_MultibandWorkBuffers, sizes);
}

void FreeMultibandDynamicsBuffers() { FreeGroup(&g_MultibandWorkBuffers); }

void ResetMultibandDynamicsBuffers() {
  for (int i = 0; i < 4; ++i)
    if (g_MultibandWorkBuffers.wb_Buffers[i])
      std::memset(g_MultibandWorkBuffers.wb_Buffers[i], 0, static_cast<size_t>(g_MultibandWorkBuffers.wb_Bytes[i]));
}

int AllocStereoEnhancerBuffers() {
  static const LONG sizes[4] = {8, 8, 4, 4};
  return AllocGroup(&g_EnhancerWorkBuffers, sizes);
}

void FreeStereoEnhancerBuffers() { FreeGroup(&g_EnhancerWorkBuffers); }

void FreeGlobalWorkBuffers() { FreeStereoEnhancerBuffers(); }

int MultibandNeedsRebuild(LONG rate, const DWORD* multiband) {
  if (!multiband || rate != s_crossoverRate) return 1;
  for (int i = 0; i < 3; ++i)
    if (g_MultibandCrossovers[i].cx_Frequency != FrequencyOf(multiband, i)) return 1;
  return 0;
}

void BuildMultibandFilters(LONG rate, const DWORD* multiband) {
  if (!multiband || rate <= 0) return;
  for (int i = 0; i < 3; ++i) {
    Crossover& c = g_MultibandCrossovers[i];
    // Keeps the requested frequency, not the limited one used for the design. Otherwise a request
    // of 30000 Hz at a rate of 44100, limited to 21609, would look changed at every check.
    c.cx_Frequency = FrequencyOf(multiband, i);
    // A crossover at or above the Nyquist frequency would not be stable.
    float f = c.cx_Frequency;
    if (!(f > 1.0f)) f = 1.0f;
    if (f > 0.49f * rate) f = 0.49f * rate;
    DesignSection(f, rate, c.cx_Low, c.cx_High);
  }
  s_crossoverRate = rate;
}
