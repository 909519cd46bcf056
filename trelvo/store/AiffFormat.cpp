#include "trelvo/store/AiffFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

AiffFormat g_AiffFormat;

namespace {

DWORD BigEndian32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}
WORD BigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

bool ReadExact(HMMIO handle, void* buffer, LONG count) {
  return mmioRead(handle, static_cast<HPSTR>(buffer), count) == count;
}

}  // namespace

void Swap32(DWORD* value) {
  DWORD v = *value;
  *value = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void Swap16(WORD* value) { *value = static_cast<WORD>((*value >> 8) | (*value << 8)); }

double ExtendedToDouble(const BYTE* bytes) {
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  const DWORD high = BigEndian32(bytes + 2);
  const DWORD low = BigEndian32(bytes + 6);
  if ((exponent == 0 && high == 0 && low == 0) || exponent == 0x7FFF) return 0.0;
  double value = std::ldexp(static_cast<double>(high), exponent - 16414) + std::ldexp(static_cast<double>(low), exponent - 16446);
  return (bytes[0] & 0x80) ? -value : value;
}

LONG FindAiffChunk(HMMIO handle, const char* id, LONG formSize) {
  if (mmioSeek(handle, 12, SEEK_SET) != 12) return 0;
  // Positions are kept in 64 bits: sizes come from the file.
  const LONGLONG limit = static_cast<LONGLONG>(static_cast<DWORD>(formSize)) - 8;
  LONGLONG passed = 0;
  while (passed < limit) {
    BYTE header[8];
    if (!ReadExact(handle, header, 8)) return 0;
    LONGLONG size = BigEndian32(header + 4);
    if (size & 1) ++size;
    if (std::memcmp(header, id, 4) == 0) return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(size);
    passed += 8 + size;
    const LONGLONG next = 12 + passed;
    if (next > 0x7FFFFFFF || mmioSeek(handle, static_cast<LONG>(next), SEEK_SET) != next) return 0;
  }
  return 0;
}

LONG DetectAiff(HMMIO handle) {
  if (!handle) return 0;
  BYTE head[12];
  if (!ReadExact(handle, head, 12)) return 0;
  if (std::memcmp(head, "FORM", 4) != 0 || std::memcmp(head + 8, "AIFF", 4) != 0) return 0;
  const LONG formSize = static_cast<LONG>(BigEndian32(head + 4));
  if (FindAiffChunk(handle, "COMM", formSize) < 18) return 0;
  BYTE comm[18];
  if (!ReadExact(handle, comm, 18)) return 0;
  AiffFormat format{};
  format.af_Channels = BigEndian16(comm);
  format.af_Frames = static_cast<LONG>(BigEndian32(comm + 2));
  format.af_Bits = BigEndian16(comm + 6);
  // Whole bytes per sample: 12-bit samples take 2 bytes, 20-bit ones 3.
  format.af_BytesPerSample = (format.af_Bits + 7) / 8;
  const double rate = ExtendedToDouble(comm + 8);
  format.af_Rate = rate >= 1.0 && rate < 2147483647.0 ? static_cast<LONG>(rate) : 0;
  format.af_Layout = format.af_Channels == 1 ? 64 : format.af_Channels == 2 ? 128 : 0;
  // A format that nothing can divide its samples by is no AIFF file to us.
  if (format.af_Rate == 0 || format.af_Channels == 0 || format.af_Bits < 1 || format.af_Bits > 32) return 0;
  if (FindAiffChunk(handle, "SSND", formSize) == 0) return 0;
  BYTE skip[8];
  if (!ReadExact(handle, skip, 8)) return 0;
  g_AiffFormat = format;
  return kAiffDetected;
}

LONG GetPeakLevel16(const SHORT* samples, LONG count) {
  LONG maximum = -32768;
  LONG minimum = 32767;
  LONG i = 0;
#if defined(__SSE2__)
  if (count >= 8) {
    __m128i vmax = _mm_set1_epi16(-32768);
    __m128i vmin = _mm_set1_epi16(32767);
    for (; i + 8 <= count; i += 8) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
      vmax = _mm_max_epi16(vmax, v);
      vmin = _mm_min_epi16(vmin, v);
    }
    alignas(16) SHORT hi[8], lo[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(hi), vmax);
    _mm_store_si128(reinterpret_cast<__m128i*>(lo), vmin);
    for (int k = 0; k < 8; ++k) {
      if (hi[k] > maximum) maximum = hi[k];
      if (lo[k] < minimum) minimum = lo[k];
    }
  }
#endif
  for (; i < count; ++i) {
    const LONG v = samples[i];
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  if (minimum == -32768) return 32767;
  return maximum > -minimum ? maximum : -minimum;
}
