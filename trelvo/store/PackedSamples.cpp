/*
 * Converts a run of samples between floats in memory and little-endian 3-byte integers, with no
 * pointer checks; a count of zero or less does nothing.
 */
#include "trelvo/store/PackedSamples.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "trelvo/store/SampleInfo.h"

bool IsPacked24Channel(const SampleInfo* si) {
  return si && si->si_BytesPerSample == 4 && si->si_FileBytesPerSample == 3;
}

void PackFloatsTo24(const float* in, BYTE* out, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    double v = std::nearbyint(static_cast<double>(in[i]) * 8388608.0);
    // Only a NaN differs from itself, and casting one to LONG would be undefined. An input of 1.0
    // scales to 8388608 and is clipped to 8388607.
    v = v != v ? 0.0 : std::clamp(v, -8388608.0, 8388607.0);
    const LONG x = static_cast<LONG>(v);
    BYTE* b = out + 3 * static_cast<size_t>(i);
    b[0] = static_cast<BYTE>(x);
    b[1] = static_cast<BYTE>(x >> 8);
    b[2] = static_cast<BYTE>(x >> 16);
  }
}

void Unpack24ToFloats(const BYTE* in, float* out, LONG count) {
  // From the last sample down: each float lies at or behind its bytes.
  for (LONG i = count - 1; i >= 0; --i) {
    const BYTE* b = in + 3 * static_cast<size_t>(i);
    // The bytes fill the upper 24 bits, so shifting back by 8 extends the sign: FF FF FF becomes
    // -1.
    const int32_t v = static_cast<int32_t>(static_cast<uint32_t>(b[0]) << 8 | static_cast<uint32_t>(b[1]) << 16 |
                                           static_cast<uint32_t>(b[2]) << 24) >>
                      8;
    const float f = static_cast<float>(v) * (1.0f / 8388608.0f);
    std::memcpy(out + i, &f, sizeof f);
  }
}
