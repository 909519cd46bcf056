/*
 * Converts sample buffers between depths by taking each sample through one common form, a
 * left-aligned 32-bit integer. ConvertSampleFormat turns the run-time depth pair into a template
 * instance in two switches, first the source depth, then the target, so that Loop decodes and
 * encodes without testing depths per sample. The other functions do the depth arithmetic around
 * it: sizes, accepted flags and the choice of a working depth.
 */
#include "kestrom/sampleeditor/SampleFormats.h"

#include <cmath>
#include <cstring>

namespace {

inline int32_t Load24(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 8 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 24);
}

// A sample as a left-aligned 32-bit value.
template <int From>
inline int32_t Decode(const uint8_t* p, int shift) {
  if constexpr (From == 8) {
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int8_t>(p[0])) << 24);
  } else if constexpr (From == 16) {
    int16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<int32_t>(static_cast<uint32_t>(v) << 16);
  } else if constexpr (From == 24) {
    return Load24(p);
  } else if constexpr (From == 32) {
    int32_t v;
    std::memcpy(&v, p, 4);
    // shift is the number of valid bits, so 24 moves a right-aligned value up by 8. Zero is kept
    // out of the expression because shifting by 32 places is undefined.
    return shift > 0 ? static_cast<int32_t>(static_cast<uint32_t>(v) << (32 - shift)) : v;
  } else {
    float f;
    std::memcpy(&f, p, 4);
    // The negated test also catches NaN, which becomes 0. Both range checks must come before the
    // cast, since casting an out-of-range float to an integer is undefined.
    if (!(f > -2147483648.0f)) return f != f ? 0 : INT32_MIN;
    if (f >= 2147483648.0f) return INT32_MAX;
    return static_cast<int32_t>(f);
  }
}

template <int To>
inline void Encode(uint8_t* p, int32_t v, int shift) {
  if constexpr (To == 8) {
    int32_t m = v >> 24;
    // Rounds on the highest dropped bit: 0x12800000 gives 0x12, then 0x13. 127 is left alone
    // because 128 would wrap to -128.
    if ((v >> 16) & 0x80 && m != 127) ++m;
    p[0] = static_cast<uint8_t>(m);
  } else if constexpr (To == 16) {
    int32_t m = v >> 16;
    if ((v >> 8) & 0x80 && m < 32767) ++m;
    const int16_t s = static_cast<int16_t>(m);
    std::memcpy(p, &s, 2);
  } else if constexpr (To == 24) {
    const uint32_t u = static_cast<uint32_t>(v);
    p[0] = static_cast<uint8_t>(u >> 8);
    p[1] = static_cast<uint8_t>(u >> 16);
    p[2] = static_cast<uint8_t>(u >> 24);
  } else if constexpr (To == 32) {
    if (shift > 0) v >>= 32 - shift;
    std::memcpy(p, &v, 4);
  } else {
    // INT32_MAX rounds up to 2147483648.0 here; the upper check in Decode turns that back into
    // INT32_MAX.
    const float f = static_cast<float>(v);
    std::memcpy(p, &f, 4);
  }
}

constexpr int Bytes(int d) { return d == kFloatDepth ? 4 : d / 8; }

template <int From, int To>
void Loop(uint8_t* d, const uint8_t* s, int32_t count, int shift) {
  constexpr int fb = Bytes(From), tb = Bytes(To);
  // Going from 16 to 24 bits in place, writing sample 0 first would fill bytes 0 to 2 and destroy
  // sample 1, which starts at byte 2.
  if (tb > fb) {
    // Widening runs backwards so that it works in place.
    for (int32_t i = count - 1; i >= 0; --i) Encode<To>(d + static_cast<int64_t>(i) * tb, Decode<From>(s + static_cast<int64_t>(i) * fb, shift), shift);
  } else {
    for (int32_t i = 0; i < count; ++i) Encode<To>(d + static_cast<int64_t>(i) * tb, Decode<From>(s + static_cast<int64_t>(i) * fb, shift), shift);
  }
}

template <int From>
bool To(int to, uint8_t* d, const uint8_t* s, int32_t count, int shift) {
  switch (to) {
    case 8: Loop<From, 8>(d, s, count, shift); return true;
    case 16: Loop<From, 16>(d, s, count, shift); return true;
    case 24: Loop<From, 24>(d, s, count, shift); return true;
    case 32: Loop<From, 32>(d, s, count, shift); return true;
    case kFloatDepth: Loop<From, kFloatDepth>(d, s, count, shift); return true;
    default: return false;
  }
}

}  // namespace

int32_t FullScaleOfDepth(int depth) {
  switch (depth) {
    case 8: return 0x7F000000;
    case 16: return 0x7FFF0000;
    case 24: return 0x7FFFFF00;
    default: return 0x7FFFFFFF;
  }
}

int32_t DepthFlag(int depth) { return depth >= 8 && depth <= 32 ? 0x10000 << (depth / 8 - 1) : 0; }

int BytesOfDepth(int depth) { return Bytes(depth); }

// An integer depth whose own flag is set wins, then float, then the next wider depth, then the
// widest narrower one. A 16-bit file with 8 and 24 accepted gets 24. If nothing fits, the file
// depth comes back although it is not accepted.
int ChooseWorkDepth(int32_t accepted, int fileDepth) {
  if (fileDepth != kFloatDepth && (accepted & DepthFlag(fileDepth))) return fileDepth;
  if (accepted & 0x100000) return kFloatDepth;
  static const int kDepths[] = {8, 16, 24, 32};
  const int from = fileDepth == kFloatDepth ? 32 : fileDepth;
  for (int d : kDepths)
    if (d > from && (accepted & DepthFlag(d))) return d;
  for (int i = 3; i >= 0; --i)
    if (kDepths[i] < from && (accepted & DepthFlag(kDepths[i]))) return kDepths[i];
  return fileDepth;
}

int32_t BytesForFrames(int32_t frames, int depth) {
  return depth == kFloatDepth ? frames * 4 : frames * ((depth + 7) / 8);
}

int32_t FramesForBytes(int32_t bytes, int depth) {
  const int b = depth == kFloatDepth ? 4 : (depth + 7) / 8;
  return b > 0 ? bytes / b : 0;
}

bool ConvertSampleFormat(void* destination, const void* source, int32_t count, int to, int from, int shift) {
  auto* d = static_cast<uint8_t*>(destination);
  const auto* s = static_cast<const uint8_t*>(source);
  if (count <= 0) return true;
  // Equal depths are a plain copy in which shift plays no part, so 32 to 32 keeps its alignment.
  if (to == from) {
    if (d != s) std::memmove(d, s, static_cast<size_t>(count) * Bytes(to));
    return true;
  }
  switch (from) {
    case 8: return To<8>(to, d, s, count, shift);
    case 16: return To<16>(to, d, s, count, shift);
    case 24: return To<24>(to, d, s, count, shift);
    case 32: return To<32>(to, d, s, count, shift);
    case kFloatDepth: return To<kFloatDepth>(to, d, s, count, shift);
    default: return false;
  }
}
