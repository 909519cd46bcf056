// Time stretch of one channel without a change of pitch by a phase vocoder
// (the "Smooth" algorithm): the input is windowed by a window longer than
// the transform, folded into it, each bin's phase advanced by its measured
// phase difference times the ratio of the hops, and the blocks overlap-added
// at the synthesis hop.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace trelvo::dsp {

struct VocoderSizes {
  int fftSize = 0;        // N
  int windowLength = 0;   // M (odd)
  int overlap = 0;        // w
  int analysisHop = 0;    // F
  int synthesisHop = 0;   // H
  int hopRatio = 0;       // J = trunc(H / F)
  int64_t outputLength = 0;  // B
  float ratio = 1.0f;     // v = B / c
};

// The sizes for a span of c samples, the factor, the rate and quality 1..5.
VocoderSizes VocoderSizesFor(int64_t c, double factor, int rate, int quality);

// One folded block: forward FFT, magnitude and wrapped phase difference per
// bin (the phase memories stay where a bin is silent), the synthesis phase
// advanced and the block transformed back in place. The scales are
// rate / (2 pi F) and 2 pi H / rate.
void PhaseVocoderBlock(float* fft, float* spectrumCopy, int n, float* lastPhase, float* phaseAccumulator,
                       float analysisScale, float synthesisScale);

// Stretches `length` samples of storage (twice the frames of an interleaved
// pair) of the source from `sourceStart` into B = trunc(length x factor +
// 0.5) samples at `destStart`; sample n is read at offset + stride x
// (sourceStart + n) and written at offset + stride x (destStart + n). 1
// when done (also when a buffer could not be had), 0 when a sample pointer
// could not be created.
int PhaseVocoderStretch(SampleInfo* source, SampleInfo* dest, int channelIndex, int channelCount, int64_t length,
                        int64_t sourceStart, int64_t destStart, double factor, int rate, int quality, int stride,
                        int offset);

}  // namespace trelvo::dsp
