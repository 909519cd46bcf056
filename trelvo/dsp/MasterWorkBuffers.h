// Shared state of the master's multiband dynamics and stereo enhancer: the
// two groups of work buffers sized by the play buffer's frames (class 12),
// the band copies that the multiband kernels read, and the crossover
// filters of the multiband split.
#pragma once

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

constexpr LONG kWorkBufferMemType = 12;

// Four buffers and whether the group is released (1) or allocated (0).
struct WorkBufferGroup {
  void* wb_Buffers[4];
  LONG wb_Bytes[4];
  LONG wb_Released;
};

// The multiband group: 4n, 4n, 2n and 2n bytes; the enhancer group: 8n, 8n,
// 4n and 4n bytes, for n frames of the play buffer ("RamBuffer").
extern WorkBufferGroup g_MultibandWorkBuffers;
extern WorkBufferGroup g_EnhancerWorkBuffers;

// Allocates the group when it is released (1 when it is allocated after
// the call), frees it, or clears its buffers.
int AllocMultibandDynamicsBuffers();
void FreeMultibandDynamicsBuffers();
void ResetMultibandDynamicsBuffers();
int AllocStereoEnhancerBuffers();
void FreeStereoEnhancerBuffers();
// Frees the program-wide enhancer and FFT-filter work buffers when they
// exist.
void FreeGlobalWorkBuffers();

// The four band blocks that the multiband kernels read.
extern DynamicsBlock g_MultibandBandCopies[4];
// Run-time state words of the two master stages, cleared when the master
// changes or is reset.
extern LONG g_MultibandState;
extern LONG g_EnhancerState;

// One crossover of the multiband split: second-order Butterworth low-pass
// and high-pass sections (b0, b1, b2, a1, a2), run twice for a
// Linkwitz-Riley split.
struct Crossover {
  float cx_Frequency;
  float cx_Low[5];
  float cx_High[5];
};
extern Crossover g_MultibandCrossovers[3];

// 1 when the crossovers are not built for these frequencies and this rate.
int MultibandNeedsRebuild(LONG rate, const DWORD* multiband);
// Builds the crossovers at the multiband values' three frequencies (the
// 2nd to 4th values) for the rate.
void BuildMultibandFilters(LONG rate, const DWORD* multiband);
