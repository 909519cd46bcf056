/*
 * Converts sample buffers between 32-bit float and the integer, float and container layouts of
 * files, ASIO channels and ORVU records. Integer data passes through a 32-bit fixed-point value
 * with the sample in its top bits: decoders shift up and scale by 2^-31, encoders go through
 * FloatToFixed and shift down. The Select functions choose a converter once and return it as a
 * function pointer, so the loops do not test width or byte order for each sample. The record
 * functions instead take their width and shift from arguments at run time. No state is kept
 * between calls.
 */
#include "kestrom/audio/SampleConverters.h"

#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr float kFixedScale = 1.0f / 2147483648.0f;  // 2^-31

// The cast rounds to the 24 significant bits of a float, so 0x7FFFFFFF becomes exactly 1.0, and
// the lowest integer becomes -1.0.
inline float FromFixed(int32_t v) { return static_cast<float>(v) * kFixedScale; }

// Copied with memcpy because file and driver data need not be aligned for a 32-bit load.
inline int32_t Native32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void StoreNative32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }

// Integer file samples as 32-bit fixed point, per width and byte order.
template <int Bytes, bool Big>
inline int32_t ReadFixed(const uint8_t* p) {
  if constexpr (Bytes == 1) {
    // For one byte, Big means signed and the other form means unsigned with 128 as zero: 128 gives
    // 0, 255 gives 127 << 24 and 0 gives -128 << 24. The shift is done unsigned so that negative
    // samples do not shift a signed value.
    return Big ? static_cast<int32_t>(static_cast<uint32_t>(static_cast<int8_t>(p[0])) << 24)
               : static_cast<int32_t>(static_cast<uint32_t>(p[0] - 128) << 24);
  } else if constexpr (Bytes == 2) {
    if (Big) return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16));
    int16_t v;
    std::memcpy(&v, p, 2);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int32_t>(v)) << 16);
  } else if constexpr (Bytes == 3) {
    // The three bytes go into the top 24 bits, which puts their sign in bit 31 without a separate
    // extension: big-endian FF 00 00 becomes 0xFF000000, or -1/128 as a float.
    return Big ? static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                      (static_cast<uint32_t>(p[2]) << 8))
               : static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                      (static_cast<uint32_t>(p[2]) << 24));
  } else {
    if (!Big) return Native32(p);
    return static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
                                (static_cast<uint32_t>(p[2]) << 8) | p[3]);
  }
}

template <int Bytes, bool Big>
inline void WriteFixed(uint8_t* p, int32_t fixed) {
  if constexpr (Bytes == 1) {
    // The right shifts keep the sign and drop the low bits, so negative values round downwards: a
    // fixed value of -1 is still -1 at 8, 16 or 24 bits.
    const int32_t top = fixed >> 24;
    // The unsigned form moves zero to 128: a top byte of 0 is stored as 128, 127 as 255 and -128
    // as 0.
    p[0] = static_cast<uint8_t>(Big ? top : top - 128);
  } else if constexpr (Bytes == 2) {
    const int32_t v = fixed >> 16;
    if (Big) {
      p[0] = static_cast<uint8_t>(v >> 8);
      p[1] = static_cast<uint8_t>(v);
    } else {
      const int16_t s = static_cast<int16_t>(v);
      std::memcpy(p, &s, 2);
    }
  } else if constexpr (Bytes == 3) {
    const int32_t v = fixed >> 8;
    if (Big) {
      p[0] = static_cast<uint8_t>(v >> 16);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v);
    } else {
      p[0] = static_cast<uint8_t>(v);
      p[1] = static_cast<uint8_t>(v >> 8);
      p[2] = static_cast<uint8_t>(v >> 16);
    }
  } else {
    if (!Big) {
      StoreNative32(p, fixed);
      return;
    }
    p[0] = static_cast<uint8_t>(fixed >> 24);
    p[1] = static_cast<uint8_t>(fixed >> 16);
    p[2] = static_cast<uint8_t>(fixed >> 8);
    p[3] = static_cast<uint8_t>(fixed);
  }
}

// Integer decoders. The backward ones widen samples that were read into the
// start of the float buffer itself.
template <int Bytes, bool Big, bool Backwards>
void DecodeInt(float* destination, const void* source, int32_t frames, float* right) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  if (right) {
    // The 3-byte stereo split runs forwards.
    if (Backwards && Bytes != 3) {
      for (int32_t i = frames - 1; i >= 0; --i) {
        // Both channels are read before either is stored. With one-byte samples in place,
        // destination[0] covers bytes 0 to 3, and the right sample of frame 0 is byte 1.
        const float l = FromFixed(ReadFixed<Bytes, Big>(s + (2 * i) * Bytes));
        const float r = FromFixed(ReadFixed<Bytes, Big>(s + (2 * i + 1) * Bytes));
        destination[i] = l;
        right[i] = r;
      }
    } else {
      // A three-byte pair takes 6 bytes and leaves one 4-byte float in the left buffer, so in
      // place the writes at 4 * i stay behind the reads at 6 * i. From the end, frame 99 of 100
      // would be written at byte 396, over frame 66 which is still unread.
      for (int32_t i = 0; i < frames; ++i) {
        const float l = FromFixed(ReadFixed<Bytes, Big>(s + (2 * i) * Bytes));
        const float r = FromFixed(ReadFixed<Bytes, Big>(s + (2 * i + 1) * Bytes));
        destination[i] = l;
        right[i] = r;
      }
    }
    return;
  }
  if (Backwards) {
    // In place, a float is at least as wide as its sample, so the last one must go first: 16-bit
    // sample 99 is read at byte 198 and stored at 396, past all samples still to be read.
    for (int32_t i = frames - 1; i >= 0; --i) destination[i] = FromFixed(ReadFixed<Bytes, Big>(s + i * Bytes));
  } else {
    for (int32_t i = 0; i < frames; ++i) destination[i] = FromFixed(ReadFixed<Bytes, Big>(s + i * Bytes));
  }
}

#if defined(__SSE2__)
// FloatToFixed of four samples: |x| < 1 truncated toward zero at 2^31, the
// rest (and NaN) 0x7FFFFF00, the sign put back.
inline __m128i FixedOfFour(__m128 x) {
  const __m128 a = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
  // The comparison is false for NaN, so those lanes take the ceiling too. It also masks out the
  // 0x80000000 that the conversion returns for lanes beyond the integer range.
  const __m128i inside = _mm_castps_si128(_mm_cmplt_ps(a, _mm_set1_ps(1.0f)));
  const __m128i t = _mm_cvttps_epi32(_mm_mul_ps(a, _mm_set1_ps(2147483648.0f)));
  const __m128i m = _mm_or_si128(_mm_and_si128(inside, t), _mm_andnot_si128(inside, _mm_set1_epi32(0x7FFFFF00)));
  // The sign is 0 or all ones, and (m xor -1) - (-1) equals -m, so lanes are negated without a
  // branch: -0.5 gives 0x40000000 and then 0xC0000000.
  const __m128i sign = _mm_srai_epi32(_mm_castps_si128(x), 31);
  return _mm_sub_epi32(_mm_xor_si128(m, sign), sign);
}
#endif

template <int Bytes, bool Big>
void EncodeInt(void* destination, const float* source, int32_t frames, const float* right) {
  uint8_t* d = static_cast<uint8_t*>(destination);
#if defined(__SSE2__)
  // Recorded takes are mostly 16-bit mono: eight samples at a time. Safe in
  // place too, each group read before its narrower result is stored.
  if constexpr (Bytes == 2 && !Big) {
    if (!right) {
      int32_t i = 0;
      for (; i + 8 <= frames; i += 8) {
        // After the shift each value lies in -32768..32767, so the saturating pack below never
        // clips and the result equals that of WriteFixed.
        const __m128i lo = _mm_srai_epi32(FixedOfFour(_mm_loadu_ps(source + i)), 16);
        const __m128i hi = _mm_srai_epi32(FixedOfFour(_mm_loadu_ps(source + i + 4)), 16);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 2 * i), _mm_packs_epi32(lo, hi));
      }
      // The last samples, up to seven, take the scalar path.
      for (; i < frames; ++i) WriteFixed<2, false>(d + i * 2, FloatToFixed(source[i]));
      return;
    }
  }
#endif
  if (right && !(Bytes == 4 && Big)) {
    for (int32_t i = 0; i < frames; ++i) {
      WriteFixed<Bytes, Big>(d + (2 * i) * Bytes, FloatToFixed(source[i]));
      WriteFixed<Bytes, Big>(d + (2 * i + 1) * Bytes, FloatToFixed(right[i]));
    }
    return;
  }
  for (int32_t i = 0; i < frames; ++i) WriteFixed<Bytes, Big>(d + i * Bytes, FloatToFixed(source[i]));
}

void DecodeFloat32(float* destination, const void* source, int32_t frames, float* right) {
  const float* s = static_cast<const float*>(source);
  if (right) {
    for (int32_t i = 0; i < frames; ++i) {
      // In place, the write at index i never passes the reads at 2 * i and 2 * i + 1, so the split
      // can run forwards.
      const float l = s[2 * i], r = s[2 * i + 1];
      destination[i] = l;
      right[i] = r;
    }
    return;
  }
  // memmove, as source and destination may be the same buffer or overlap.
  std::memmove(destination, s, static_cast<size_t>(frames) * 4);
}

void EncodeFloat32(void* destination, const float* source, int32_t frames, const float* right) {
  float* d = static_cast<float*>(destination);
  if (right) {
    for (int32_t i = 0; i < frames; ++i) {
      d[2 * i] = source[i];
      d[2 * i + 1] = right[i];
    }
    return;
  }
  std::memmove(d, source, static_cast<size_t>(frames) * 4);
}

void DecodeFloat64(float* destination, const void* source, int32_t frames, float* right) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  const int step = right ? 2 : 1;
  // Each 8-byte value shrinks to 4 bytes, so running forwards keeps the writes behind the reads
  // when the data is converted in place.
  for (int32_t i = 0; i < frames; ++i) {
    double l;
    std::memcpy(&l, s + static_cast<size_t>(i) * step * 8, 8);
    if (right) {
      double r;
      std::memcpy(&r, s + (static_cast<size_t>(i) * 2 + 1) * 8, 8);
      right[i] = static_cast<float>(r);
    }
    destination[i] = static_cast<float>(l);
  }
}

// Widening in place: from the last frame backwards.
void EncodeFloat64(void* destination, const float* source, int32_t frames, const float* right) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  const int step = right ? 2 : 1;
  for (int32_t i = frames - 1; i >= 0; --i) {
    const double l = source[i];
    if (right) {
      const double r = right[i];
      std::memcpy(d + (static_cast<size_t>(i) * 2 + 1) * 8, &r, 8);
    }
    std::memcpy(d + static_cast<size_t>(i) * step * 8, &l, 8);
  }
}

// These stand in for formats without a converter, so that the function pointers can be called
// without a null test. They leave the destination as it was; it is not filled with silence.
void DecodeNothing(float*, const void*, int32_t, float*) {}
void EncodeNothing(void*, const float*, int32_t, const float*) {}

// ASIO 32-bit containers holding 16..24 significant bits, native order.
template <int Shift, bool Backwards>
void DecodeContainer(float* destination, const void* source, int32_t frames, float*) {
  const uint8_t* s = static_cast<const uint8_t*>(source);
  auto one = [&](int32_t i) {
    // The shift brings the sample's top bit to bit 31 and pushes out whatever the container holds
    // above it: with Shift 8, 0x00400000 becomes 0x40000000, or 0.5.
    destination[i] = FromFixed(static_cast<int32_t>(static_cast<uint32_t>(Native32(s + i * 4)) << Shift));
  };
  if (Backwards) {
    for (int32_t i = frames - 1; i >= 0; --i) one(i);
  } else {
    for (int32_t i = 0; i < frames; ++i) one(i);
  }
}

template <int Shift>
void EncodeContainer(void* destination, const float* source, int32_t frames, const float*) {
  uint8_t* d = static_cast<uint8_t*>(destination);
  // The arithmetic shift fills the upper bits of the container with the sign: -0.5 with Shift 8 is
  // stored as 0xFFC00000.
  for (int32_t i = 0; i < frames; ++i) StoreNative32(d + i * 4, FloatToFixed(source[i]) >> Shift);
}

}  // namespace

int32_t FloatToFixed(float value) {
  uint32_t b;
  std::memcpy(&b, &value, 4);
  if (b == 0) return 0;
  const uint32_t e = (b >> 23) & 0xFF;
  int32_t magnitude;
  // An exponent field of 127 means a magnitude of at least 1.0. Infinities and NaN have 255 and
  // end here as well.
  if (e >= 127) {
    magnitude = 0x7FFFFF00;
  } else if (e < 96) {
    return 0;
  } else {
    // The OR sets the implied leading one at bit 23, and the shift by 8 pushes out the sign and
    // exponent. For 0.5 the exponent is 126, so 0x80000000 moves right by 1 to 0x40000000. The
    // shift stays within 1..31 because of the two tests above.
    magnitude = static_cast<int32_t>(((b | 0xFF800000u) << 8) >> (127 - e));
  }
  // The magnitude stays below 2^31, so it can be negated without overflow and the result is never
  // 0x80000000.
  return (b & 0x80000000u) ? -magnitude : magnitude;
}

SampleDecoder SelectDecoder(int32_t bytesPerSample, bool bigEndian) {
  switch (bytesPerSample) {
    case 1: return bigEndian ? DecodeInt<1, true, true> : DecodeInt<1, false, true>;
    case 2: return bigEndian ? DecodeInt<2, true, true> : DecodeInt<2, false, true>;
    // The 3-byte decoders run backwards for one channel and forwards for the
    // stereo split; the big-endian 4-byte one forwards.
    case 3: return bigEndian ? DecodeInt<3, true, true> : DecodeInt<3, false, true>;
    case 4: return bigEndian ? DecodeInt<4, true, false> : DecodeInt<4, false, true>;
    case -4: return bigEndian ? DecodeNothing : DecodeFloat32;
    case -8: return bigEndian ? DecodeNothing : DecodeFloat64;
    default: return DecodeNothing;
  }
}

SampleEncoder SelectEncoder(int32_t bytesPerSample, bool bigEndian) {
  switch (bytesPerSample) {
    case 1: return bigEndian ? EncodeInt<1, true> : EncodeInt<1, false>;
    case 2: return bigEndian ? EncodeInt<2, true> : EncodeInt<2, false>;
    case 3: return bigEndian ? EncodeInt<3, true> : EncodeInt<3, false>;
    case 4: return bigEndian ? EncodeInt<4, true> : EncodeInt<4, false>;
    case -4: return bigEndian ? EncodeNothing : EncodeFloat32;
    case -8: return bigEndian ? EncodeNothing : EncodeFloat64;
    default: return EncodeNothing;
  }
}

AsioConverter SelectAsioConverter(int32_t sampleType, bool input, int32_t* bytesPerSample) {
  AsioConverter c{DecodeNothing, EncodeNothing};
  int32_t bytes = 0;
  // Fills only the direction asked for; the other pointer stays at its do-nothing function. The
  // container types further down set both.
  auto file = [&](int32_t width, bool big) {
    bytes = width < 0 ? -width : width;
    if (input) c.decode = SelectDecoder(width, big);
    else c.encode = SelectEncoder(width, big);
  };
  switch (sampleType) {
    case 0: file(2, true); break;
    case 1: file(3, true); break;
    case 2: file(4, true); break;
    case 3:
    case 19: file(-4, false); break;
    case 4: bytes = 8; break;  // 64-bit big-endian float: neither read nor written
    case 16: file(2, false); break;
    case 17: file(3, false); break;
    case 18: file(4, false); break;
    case 20: file(-8, false); break;
    // The template argument is 32 less the significant bits: 16, 14, 12 and 8 stand for 16, 18, 20
    // and 24 bits.
    case 8: bytes = 4; c.decode = DecodeContainer<16, true>; c.encode = EncodeContainer<16>; break;
    case 9: bytes = 4; c.decode = DecodeContainer<14, true>; c.encode = EncodeContainer<14>; break;
    case 10: bytes = 4; c.decode = DecodeContainer<12, true>; c.encode = EncodeContainer<12>; break;
    case 11: bytes = 4; c.decode = DecodeContainer<8, true>; c.encode = EncodeContainer<8>; break;
    case 24: bytes = 4; c.decode = DecodeContainer<16, false>; c.encode = EncodeContainer<16>; break;
    case 25: bytes = 4; c.decode = DecodeContainer<14, false>; c.encode = EncodeContainer<14>; break;
    case 26: bytes = 4; c.decode = DecodeContainer<12, false>; c.encode = EncodeContainer<12>; break;
    case 27: bytes = 4; c.decode = DecodeContainer<8, false>; c.encode = EncodeContainer<8>; break;
    default: break;
  }
  if (bytesPerSample) *bytesPerSample = bytes;
  return c;
}

int32_t OrvuShift(double fullScale) {
  const uint32_t v = static_cast<uint32_t>(static_cast<int64_t>(std::fabs(fullScale))) & 0x7FFFFFFFu;
  // Zero has to be caught here because __builtin_clz is undefined for it.
  if (v == 0) return 0;
  // One is taken off for the sign bit: a full scale of 32767 has 17 leading zeros and gives 16,
  // and 8388607 has 9 and gives 8.
  return __builtin_clz(v) - 1;
}

namespace {
int32_t OrvuWidth(int32_t sampleType) {
  static const int32_t widths[7] = {0, 1, 2, 3, 4, 4, 8};
  // A width of 0 for types outside 1..6 makes the record functions return without touching any
  // data.
  return sampleType >= 1 && sampleType <= 6 ? widths[sampleType] : 0;
}
}  // namespace

void WriteOrvuRecord(void* data, const float* source, int32_t frames, int32_t stride, int32_t sampleType,
                     double fullScale) {
  const int32_t width = OrvuWidth(sampleType);
  if (!width) return;
  const int32_t s = OrvuShift(fullScale);
  uint8_t* d = static_cast<uint8_t*>(data);
  for (int32_t i = 0; i < frames; ++i) {
    // The stride counts samples, not bytes, and the other channels of the frame are skipped: with
    // a stride of 8 and 3-byte samples, frame 2 is 48 bytes in.
    uint8_t* p = d + static_cast<size_t>(i) * stride * width;
    if (sampleType <= 4) {
      const int32_t v = FloatToFixed(source[i]) >> s;
      // The low bytes go out first whatever the host's order: 0.5 at a full scale of 32767 is
      // 0x40000000 >> 16 = 0x4000, stored as 00 40.
      for (int32_t k = 0; k < width; ++k) p[k] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * k));
    } else if (sampleType == 5) {
      // The float types have no ceiling: a source above 1.0 goes beyond the full scale here, while
      // the integer types are held by FloatToFixed.
      const float v = static_cast<float>(source[i] * fullScale);
      std::memcpy(p, &v, 4);
    } else {
      const double v = source[i] * fullScale;
      std::memcpy(p, &v, 8);
    }
  }
}

void ClearOrvuRecord(void* data, int32_t frames, int32_t stride, int32_t sampleType) {
  const int32_t width = OrvuWidth(sampleType);
  if (!width) return;
  uint8_t* d = static_cast<uint8_t*>(data);
  // Cleared sample by sample, since the bytes between belong to the other channels of the
  // interleaved record.
  for (int32_t i = 0; i < frames; ++i) std::memset(d + static_cast<size_t>(i) * stride * width, 0, width);
}

void ReadOrvuRecord(float* destination, const void* data, int32_t frames, int32_t stride, int32_t sampleType,
                    double fullScale) {
  const int32_t width = OrvuWidth(sampleType);
  if (!width) return;
  const int32_t s = OrvuShift(fullScale);
  const uint8_t* d = static_cast<const uint8_t*>(data);
  // Used by types 5 and 6 alone, which therefore need a full scale other than zero.
  const float inverse = static_cast<float>(1.0 / fullScale);
  for (int32_t i = 0; i < frames; ++i) {
    const uint8_t* p = d + static_cast<size_t>(i) * stride * width;
    int32_t v = 0;
    switch (sampleType) {
      case 1: v = static_cast<int8_t>(p[0]); break;
      case 2: {
        int16_t x;
        std::memcpy(&x, p, 2);
        v = x;
        break;
      }
      case 3:  // sign-extended 24-bit sample
        // The sample is built in the top 24 bits and shifted back so that its sign spreads: FF FF
        // FF becomes 0xFFFFFF00 and then -1.
        v = static_cast<int32_t>((static_cast<uint32_t>(p[0]) << 8) | (static_cast<uint32_t>(p[1]) << 16) |
                                 (static_cast<uint32_t>(p[2]) << 24)) >> 8;
        break;
      case 4: v = Native32(p); break;
      case 5: {
        float x;
        std::memcpy(&x, p, 4);
        destination[i] = x * inverse;
        continue;
      }
      default: {
        double x;
        std::memcpy(&x, p, 8);
        destination[i] = static_cast<float>(x * inverse);
        continue;
      }
    }
    // Undoes the shift of WriteOrvuRecord: 0x4000 at a full scale of 32767 returns to 0x40000000,
    // or 0.5. The float types have already stored their result and skip this.
    destination[i] = FromFixed(static_cast<int32_t>(static_cast<uint32_t>(v) << s));
  }
}
