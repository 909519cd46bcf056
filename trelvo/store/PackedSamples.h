// Channels of 17 to 24 bits: their samples are floats in memory (full scale
// +-1.0, the integer range that of 24 bits) and packed 24-bit integers in
// their sample files (3 bytes, low byte first). A sample of 24-bit material
// goes between the two without a change.
#pragma once

#include "host/base/Types.h"

struct SampleInfo;

// Whether the channel's file holds its samples packed in 3 bytes.
bool IsPacked24Channel(const SampleInfo* si);
// count floats into 3-byte samples: x times 2^23, rounded, clipped to the
// 24-bit range (a non-number becomes 0).
void PackFloatsTo24(const float* in, BYTE* out, LONG count);
// count 3-byte samples into floats (times 2^-23). Works in place, with the
// packed samples at the start of the float buffer.
void Unpack24ToFloats(const BYTE* in, float* out, LONG count);
