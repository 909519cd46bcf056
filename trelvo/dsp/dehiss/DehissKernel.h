// The dehisser's hiss gate, shared by the offline tool (the spectral
// engine's tool 2), its live preview and the real-time dehiss and filter
// frame of the spectral restoration effect: a bin whose magnitude is far
// above the threshold T keeps its level, a bin at or below it is lowered
// to F (or, inverted, only what the gate removes is kept). Magnitudes are
// on the 16-bit sample scale. Also the ".deh" preset files of the offline
// dehisser.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

class TDspEngineContext;
struct AudioOutUnit;
struct SpectralParams;

struct DehissConstants {
  float T;  // threshold: 0.7 (10^(0.02 absorption) - 1)
  float F;  // floor gain: 10^(-0.05 reduction)
  float E;  // 1 - F
};
// Absorption 0 ... 100, reduction 0 ... 30 dB.
DehissConstants DehissConstantsFor(float absorption, float reductionDb);
// The threshold of the display: 10^(0.02 absorption) - 1 (the kernel's
// threshold without the 0.7).
float DehissDisplayThreshold(float absorption);

// Replaces exact zero components of bins 0 ... k-1 of a packed spectrum by
// 0.0001 and writes their magnitudes into mag (one vector square root).
void PrepareDehissBins(float* spectrum, int k, float* mag);
// h = max(0, 1 - T/m); the normal gain F + E h and the removed-hiss gain 1 - h.
inline float DehissGate(float T, float m) {
  const float h = 1.0f - T / m;
  return h > 0.0f ? h : 0.0f;
}
inline float DehissNormalGain(const DehissConstants& c, float m) { return c.F + c.E * DehissGate(c.T, m); }
inline float DehissRemovedGain(const DehissConstants& c, float m) { return 1.0f - DehissGate(c.T, m); }

// One block of n time samples (room for n + 2 floats), in place: forward
// transform, the gate on bins 0 ... n/2-1 unless bypassed, inverse. work
// holds at least n/2 floats.
void DehissBlock(float* block, int n, float* work, const DehissConstants& c, bool bypass, bool invert);
// The offline kernel on the engine's parameter set (Vol is the
// absorption, Mix the reduction, BypDehiss, invertDehiss).
void DehissFrame(float* block, int n, float* work);
// Registers DehissFrame as the spectral engine's tool 2 and the live
// preview (preview id 34).
void RegisterDehisser();
// The live preview's block of a play unit (16-bit, truncated toward zero);
// 0 when the unit has no project.
int DehisserPreviewBlock(AudioOutUnit* unit);

// The real-time dehiss and filter frame of a context: n samples (n + 2
// floats) in place, mags a scratch of n/2 floats. Parameters are read by
// id through the context's editor accessor (0 strength, 1 reduction, 6
// dehiss bypass, 11 removed hiss, 14 filter bypass), the curve is the FFT
// filter's buffer 10, the mode the frame setup's editor switch (0 dehiss,
// 1 filter). Allocates nothing.
void DspDehissFilterFrame(TDspEngineContext* context, float* frame, LONG n, float* mags);

// ".deh" presets (section "Dehisser") on a parameter set. Load reads the
// keys in their order (a missing key keeps the current value; "ModeFilter"
// 1 -> framing 8, 2 -> 3) and clears the bypass. False when the file does
// not exist (Load) or cannot be written (Save).
bool LoadDehisserPresetFile(const char* path, SpectralParams* params);
bool SaveDehisserPresetFile(const char* path, const SpectralParams& params);
// The framing code after "ModeFilter": 1 -> 8, 2 -> 3, else unchanged.
int32_t DehissModeFilterFraming(LONG modeFilter, int32_t current);
