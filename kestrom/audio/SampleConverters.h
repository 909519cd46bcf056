// Conversion of samples between the engine's 32-bit float form (full scale
// 1.0) and the formats of files, ASIO channels and ORVU transfer records.
#pragma once

#include <cstdint>

// File formats. A decoder turns `frames` samples at `source` into floats;
// with a second destination the source holds two interleaved channels that
// are split into the two. An encoder is the reverse (a second source is
// interleaved into the destination).
typedef void (*SampleDecoder)(float* destination, const void* source, int32_t frames, float* right);
typedef void (*SampleEncoder)(void* destination, const float* source, int32_t frames, const float* right);

// Float to 32-bit fixed point on the float's bits: truncation toward zero,
// magnitudes of 1.0 or more (NaN and infinities too) give 0x7FFFFF00 with the
// float's sign, magnitudes below 2^-31 give 0.
int32_t FloatToFixed(float value);

// Bytes per sample 1..4 in either byte order; -4 (32-bit float) and -8
// (64-bit float) little-endian only. Any other choice converts nothing.
SampleDecoder SelectDecoder(int32_t bytesPerSample, bool bigEndian);
SampleEncoder SelectEncoder(int32_t bytesPerSample, bool bigEndian);

// The converter of an ASIO channel of `sampleType`: input channels decode
// (driver to float), output channels encode; `bytesPerSample` receives the
// channel's sample width (0 for an unknown type). Returned as the decoder
// or encoder form without a second channel.
struct AsioConverter {
  SampleDecoder decode;  // input channels
  SampleEncoder encode;  // output channels
};
AsioConverter SelectAsioConverter(int32_t sampleType, bool input, int32_t* bytesPerSample);

// ORVU transfer records: interleaved samples, `stride` channels a frame,
// sample type 1..6 (8, 16, 24, 32-bit integer, 32-bit float, 64-bit float)
// scaled by the record's full-scale value.
void WriteOrvuRecord(void* data, const float* source, int32_t frames, int32_t stride, int32_t sampleType,
                     double fullScale);
void ClearOrvuRecord(void* data, int32_t frames, int32_t stride, int32_t sampleType);
void ReadOrvuRecord(float* destination, const void* data, int32_t frames, int32_t stride, int32_t sampleType,
                    double fullScale);
// The shift between a record's integer samples and 32-bit fixed point: the
// leading zero bits of the full scale's magnitude taken as 31 bits.
int32_t OrvuShift(double fullScale);
