// The band functions of the multiband effects: band edges and centres of
// magnitude curves, the ripple filling of a curve, band summing and solo,
// band filtering of interleaved float pairs by FFT convolution (overlap-add)
// or by a block FIR with its own delay lines, and the complement of a band.
#pragma once

#include <vector>

#include "host/base/Types.h"

// Magnitude curves. m is the curve's maximum, never below `floor`.
// The first index whose value / m is at least 0.707; `count` when m is 0
// or none is.
LONG FindLowerHalfPowerPoint(const float* values, LONG count, float floor);
// Searching down from the end, the last index k whose value / m is at least
// 0.707, with the crossing interpolated linearly between k and k + 1; -1
// when none is.
double FindUpperHalfPowerPoint(const float* values, LONG count, float floor);
// The middle of the region around the maximum that stays above 0.9 of it:
// i the first index up to the maximum's with a value of at least 0.9 m, j
// the first index from i on whose value is not above 0.9 m; (i + j) / 2.
double CenterOfPeakRegion(const float* values, LONG count);
// From the index of a's maximum on, the first index where b exceeds a;
// `count` when there is none.
LONG FindCrossingAfterMaximum(const float* a, const float* b, LONG count);
// A copy of the values whose stretches between successive local maxima
// above 400000 are filled with the overall maximum and between successive
// local minima (not above 400000) with the overall minimum.
void MarkPeaksAndTroughs(const float* values, float* output, LONG count);

// Frames first ... end - 1 of interleaved pairs. bypass 1 leaves the output
// alone; solo 1 copies band 1, 2 or 3; otherwise the sum of the three.
void SumBands(float* output, const float* band1, const float* band2, const float* band3, LONG first, LONG end,
              int bypass, int solo, int band);

// The overlap-add state of one band filtered by FFT convolution: blocks of
// `length` frames, transforms of 2 x length, a kernel of at most length + 1
// taps.
struct FftBandFilter {
  LONG length = 0;
  std::vector<float> spectrum;        // the kernel's transform (2 x length + 2)
  std::vector<float> accumulator[2];  // the tail carried into the next block, per side
  std::vector<float> work;            // 2 x length + 2
};

// One side (0 left, 1 right) of `input` (length interleaved pairs) convolved
// with the filter's spectrum into the same side of `output`: the side goes
// into the first half of the work block, is transformed, multiplied by the
// spectrum and transformed back; the accumulator is added, the second half
// becomes the next accumulator and the work block is cleared.
void ConvolveBlockFft(FftBandFilter* f, const float* input, float* output, int channel);
// On the first call clears the state and takes the kernel; with a new
// kernel only transforms it again; then filters both sides. False (output
// untouched) when the length is not a transform size or there are more taps
// than length + 1.
bool FilterStereoBandFft(FftBandFilter* f, int firstCall, int newKernel, LONG length, LONG taps, const float* kernel,
                         const float* input, float* output);

// A block FIR with a delay line per side.
struct FirBandFilter {
  std::vector<float> taps;
  std::vector<float> history[2];  // the last taps - 1 inputs, oldest first
  void SetTaps(const float* kernel, LONG count);
  void Clear();
};
// `frames` frames of `input` filtered into `output`; mono: one value a frame
// in one pass, then x gain when the gain is not 1.0; stereo: both sides, then
// every value x gain x gain when the gain is not 1.0.
void FilterStereoBandFir(FirBandFilter* f, const float* input, float* output, LONG frames, int mono, float gain);

// method 1: FFT convolution (length frames), 0: the FIR at gain 1.0.
bool FilterBand(int method, FftBandFilter* fft, FirBandFilter* fir, int firstCall, int newKernel, LONG length,
                LONG taps, const float* kernel, const float* input, float* output);

// The complement of a band: each input value of first ... end - 1 (end
// doubled in stereo) goes into the ring (wrapping at its end) in place of
// the value it held, and the output gets that older value minus the band's;
// then x gain x gain when the gain is not 1.0. The ring's size is the
// band filter's delay. Returns the ring position after the last value.
LONG SubtractBand(LONG first, LONG end, const float* input, const float* band, float* output, LONG ringStart,
                  float* ring, LONG ringSize, int mono, float gain);
