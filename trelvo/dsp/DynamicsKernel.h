// The real-time dynamics stage of the old dynamics effect: a peak detector
// with a hold window (the shorter of attack and release), linear gain ramps
// towards the static curve of the block's type, and a look-ahead of up to
// 12000 samples through a ring between the input side and the output side.
// The settings and running state are a mixer DynamicsBlock, derived by
// PrepareDynamicsState; the static curve is the mixer's own
// (DynamicsTargetGain). Samples are floats on the 16-bit scale.
#pragma once

#include <atomic>
#include <vector>

#include "host/base/Types.h"
#include "trelvo/engine/TrackEffectState.h"

class TDspEngineContext;
class CAudioEffect;

// Interleaved stereo floats; positions are float indices into `base`.
struct LookAheadRing {
  float* base = nullptr;
  LONG capacity = 0;  // floats
  LONG writePos = 0;
  LONG readPos = 0;
  LONG blockStart = 0;
  LONG framesWritten = 0;
  LONG framesRead = 0;
  LONG lookAheadLimit = 12000;  // samples
};

void WriteLookAheadRing(LONG frames, const float* source, LONG delay, LONG restart, LONG mono, LookAheadRing* ring);
void ReadLookAheadRing(LONG frames, float* destination, LONG restart, LONG mono, LookAheadRing* ring);

// The target gain of the block's detector state (level and window peak).
float DynamicsGainCurve(const DynamicsBlock& block);
// Processes 2 x frames samples of `work` in place; the detector reads the
// ring `n` samples ahead of the sample in hand (n = min(2 x hold window,
// ring limit), 0 with `noLookAhead`). Returns 20 log10 of the mean gain.
float ApplyDynamicsGain(DynamicsBlock* block, float* work, LONG frames, LONG noLookAhead, const LookAheadRing& ring);

struct DynamicsKernelState {
  DynamicsBlock block{};
  std::vector<float> ringData;
  LookAheadRing ring;
  std::vector<float> readBlock;  // 4102 floats, 2048 frames used
  std::vector<float> work;
  LONG lookAheadFrames = 12000;
  LONG sizedFrames = 0;       // the buffer length the ring and work buffer were sized for
  bool sizedAfresh = false;   // sized since the last buffer: the next one starts the stage over
  float lastGainDb = 0.0f;    // the gain-reduction meter's value
  // The open editor's meters: while a window is set the kernel raises the
  // input and output peaks (16-bit scale) and posts the mean gain; the
  // editor draws and clears them on its own thread.
  std::atomic<HWND> meterWindow{nullptr};
  std::atomic<float> inputPeak{0.0f};
  std::atomic<float> outputPeak{0.0f};
  std::atomic<float> meterGainDb{0.0f};
  std::atomic<LONG> meterReports{0};
};

// The largest magnitude of `count` samples.
float DynamicsPeakOf(const float* samples, LONG count);

bool DynamicsKernelAlloc(TDspEngineContext* context);
// Copies the named parameters ("center", "ratio", "attack", "release",
// "threshold", "typ", "volband") into the kernel's block and derives it.
void DynamicsParamsToBlock(TDspEngineContext* context);
// Pulls frames of the effect's input (16-bit or float stereo, `format` 0
// or 1) into `block` on the kernel scale; false (block unchanged) when the
// effect has no input to give.
bool FetchDynamicsInput(CAudioEffect* effect, float* block, LONG frames, LONG format);
// Sizes the stage's ring and work buffers for buffers of up to `frames`
// (it allocates, so it runs on the window thread); false when memory runs
// out. Release frees them.
bool PrepareDynamicsKernel(TDspEngineContext* context, LONG frames);
void ReleaseDynamicsKernel(TDspEngineContext* context);
// The per-buffer entry: `format` 0 16-bit, 1 float stereo; the caller's
// buffer is the ring set's input buffer of that format; output is the
// input delayed by the ring's fill.
void RunDynamicsKernel(TDspEngineContext* context, LONG format, LONG firstCall, LONG frames);
