// The offline spectral engine of the FFT filter (tool 1), the dehisser
// (tool 2) and the spectral noise reduction (tool 3): a weighted
// overlap-add filter bank of FFT size `Resolution` over the range of a
// wave project, channel by channel, a per-bin kernel of the tool on every
// spectrum, and the result written back into the same channels; the
// one-block-per-buffer preview stream of the dialogs; and the analysis of a
// range into the averaged magnitude spectrum of the current curve slot.
// Program-wide state; one tool at a time; main thread (the preview from the
// playback refill).
#pragma once

#include <cstdint>

#include "host/base/Types.h"

struct ProjektInfo;
struct SampleInfo;

// Engine control values, set by the dialogs and by ApplyFftFilter.
struct SpectralEngineControl {
  LONG spectralTool = 1;      // 1 FFT filter, 2 dehisser, 3 noise reduction
  LONG enginePreview = 0;     // 1 while a dialog previews
  LONG engineRestart = 2;     // 1 / 2 rebuild the bank before the next block, 0 go on, -1 stopped preview
  LONG sourceChannelMode = 2; // 2 every channel, 0 one channel, 1 both averaged
  LONG monitorChannel = 0;    // 0 left, 1 right, 4 mono
  LONG singleChannelTest = 0;
  LONG sourceIsFloat = 0;
  float blockCount = 0.0f;    // blocks of the range (T of the dynamic filters)
  float blockCounter = 0.0f;  // blocks processed so far
  float levelFloor = 0.0f, levelPeak = 0.0f;
  LONG analysisFirstOfTwo = 0;  // the first of two passes of a two-channel analysis
  LONG engineBusy = 0;
  // Preview.
  LONGLONG previewPosition = 0, lastPreviewPosition = 0;
  LONG previewBlockLength = 0;  // values (all channels) of one playback block
  float* previewOutput = nullptr;  // 131072 floats
  float* outputRing = nullptr;     // 131072 floats
  LONG previewRingCounter = 0;
  SHORT* previewTarget = nullptr;
  // The settings of the last offline run.
  struct {
    LONG Resolution = 0, Morph_Mode = 0, Filter_Precision = 0, Mode = 0;
    float Vol = 0.0f;
  } appliedParams;
};

extern SpectralEngineControl g_Engine;

constexpr LONG kPreviewRingFloats = 131072;

// The framing of a filter-bank code: window length L, overlap F, hop D;
// false for a code without framing.
struct BankFraming {
  LONG L, F, D;
};
bool FramingOf(LONG code, LONG n, BankFraming* out);
// Blocks a preview buffer of b values needs for a code (the table's last column).
LONG PreviewBlocksFor(LONG code, LONG n, LONG b);
// Samples read before the range: 4L when the range starts at least 16L into
// the channel, else all before it.
LONGLONG PreRollFor(LONGLONG start, LONG L);

// w[0] = 1, w[+-i] = 0.54 + 0.46 cos(i pi / h), i = 1 ... h, around `centre`.
void HammingHalfWindow(float* centre, int h);
// Forward FFT of the block in place, out[k] = re^2 + im^2 for k = 0 ... N/2.
void PowerSpectrum(float* block, int n, float* out);

// The entry of every tool: offline over frames start ... end-1 of the
// project, in place; in preview one playback block into `previewOutput`.
// Nonzero unless a sample pointer failed; 0 too when the curve store
// cannot be built (nothing is then changed).
int ApplyFftFilter(ProjektInfo* project, ProjektInfo* other, LONGLONG start, LONGLONG end, LONG tool);
// Pass kind 1 filters, 0 analyses into the current slot's spectrum. 1 done, 0 failed.
int RunSpectralEngine(int passKind, SampleInfo* channel1, SampleInfo* channel2, LONGLONG start, LONGLONG length,
                      LONGLONG otherLength, LONGLONG channelLength, LONG channels, LONG interleave);
struct AudioOutUnit;
// The live preview's block of a play unit of source kind 30: the unit's
// next buffer from the preview stream of the range (16-bit, truncated).
// 0 when the unit has no project.
int FftFilterPreviewBlock(AudioOutUnit* unit);
void RegisterFftFilterPreview();

// Frees the curve store, the preview buffers and (unless a run is under
// way) the filter bank; nothing while `curvesFirstUse` is 1.
void FreeFftFilterBuffers();
// Whether the filter bank's buffers exist.
bool FilterBankAllocated();

// The per-block kernel of the tools other than the FFT filter: the block
// and its channel (0, 1; 4 for a mono profile). Set by the dehisser and
// noise reduction; none leaves the block as it is.
using SpectralToolKernel = void (*)(float* block, int n, int channel);
void SetSpectralToolKernel(LONG tool, SpectralToolKernel kernel);
