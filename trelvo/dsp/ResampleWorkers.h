// Workers that move audio from one channel into another while changing its
// length by a factor (new length / old length): linear interpolation on
// 16-bit samples, filtered interpolation on any sample type, and splice
// time stretchers that keep the pitch by dropping or repeating short
// stretches joined by linear crossfades. Positions are frames; an
// interleaved channel counts two samples per frame. Source and destination
// may be one channel when reading stays ahead of writing. No worker reads
// outside the channel's storage: reads beyond its end repeat the last
// sample.
#pragma once

#include <cstdint>

struct SampleInfo;

namespace trelvo::dsp {

// Output sample k interpolates the source at (k + 1) / factor; 20-bit
// fixed-point phase. trunc((end - start) x channels x factor) samples.
void LinearResampleRange16(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                           int channelIndex, int channelCount, double factor);
// The same on 8-bit channels, over the whole source into the whole
// destination from their starts (as many frames as the destination holds).
void LinearResampleChannel8(SampleInfo* source, SampleInfo* dest, int channelIndex, int channelCount, double factor);
// Interpolation with a windowed low-pass of `taps` taps (0 or 1: plain
// linear interpolation) at the lower Nyquist frequency: Down for factors
// below 1 (filter, then interpolate), Up for 1 and above (interpolate,
// then filter). trunc(factor x (end - start) x channels) samples, written
// with dither.
void FilteredResampleDown(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                          int channelIndex, int channelCount, double factor, int taps);
void FilteredResampleUp(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                        int channelIndex, int channelCount, double factor, int taps);
// The coefficients c[0 .. T] of the filtered resamplers (the convolution
// uses the first T): a sinc at theta, normalised to a sum of 1.
void FilteredResampleCoefficients(float* c, int taps, double theta);

// Splice stretch of [start, end) into trunc(factor x span) samples at
// destStart, the joins `fade` samples of the source per channel long
// (the stored "ResaDelta"). Nothing for factors above 250.
void SpliceStretchRange16(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                          int channelIndex, int channelCount, double factor, int fade);
void SpliceStretchRangeFloat(SampleInfo* source, SampleInfo* dest, int64_t start, int64_t end, int64_t destStart,
                             int channelIndex, int channelCount, double factor, int fade);
// The whole channel from 0 into the destination from 0 (16-bit, 8-bit).
void SpliceStretchChannel16(SampleInfo* source, SampleInfo* dest, int channelIndex, int channelCount, double factor,
                            int fade);
void SpliceStretchChannel8(SampleInfo* source, SampleInfo* dest, int channelIndex, int channelCount, double factor,
                           int fade);

}  // namespace trelvo::dsp
