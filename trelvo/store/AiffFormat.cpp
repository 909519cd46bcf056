/*
 * Recognises AIFF files, measures the running time of AVI video, and works on sample buffers in
 * memory: peaks, interleaving and widening to 16 bits. DetectAiff walks the chunks with
 * FindAiffChunk, stores what it learnt in g_AiffFormat and leaves the handle on the first sample,
 * so reading can go on from there. The peak functions share one scale, since 24-bit and 32-bit
 * samples are first cut to their upper 16 bits. Counts are in samples over both channels, not in
 * frames or bytes. GetAviVideoLength opens and closes its own handle and shares no state with the
 * rest.
 */
#include "trelvo/store/AiffFormat.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "host/base/Strings.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// Written only when DetectAiff succeeds; after a failed call it still describes the file
// recognised before, so check the return value first.
AiffFormat g_AiffFormat;

namespace {

// The casts come before the shifts because a BYTE promotes to int, where a top byte of 0x80 or
// more shifted by 24 would reach the sign bit.
DWORD BigEndian32(const BYTE* p) {
  return (static_cast<DWORD>(p[0]) << 24) | (static_cast<DWORD>(p[1]) << 16) | (static_cast<DWORD>(p[2]) << 8) | p[3];
}
WORD BigEndian16(const BYTE* p) { return static_cast<WORD>((p[0] << 8) | p[1]); }

// A short read counts as failure just like an error, so callers never look at a half-filled
// buffer.
bool ReadExact(HMMIO handle, void* buffer, LONG count) {
  return mmioRead(handle, static_cast<HPSTR>(buffer), count) == count;
}

}  // namespace

void Swap32(DWORD* value) {
  DWORD v = *value;
  *value = (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void Swap16(WORD* value) { *value = static_cast<WORD>((*value >> 8) | (*value << 8)); }

// The 80-bit float has 15 exponent bits with bias 16383 and a 64-bit mantissa with an explicit
// leading one. The high half is therefore scaled by 16383 + 31 = 16414, the low half by 32 more.
// For 44100 the exponent is 16398 and high is 44100 * 65536, so ldexp(high, -16) gives 44100.
// Infinity and NaN (exponent 0x7FFF) become 0.
double ExtendedToDouble(const BYTE* bytes) {
  const int exponent = ((bytes[0] & 0x7F) << 8) | bytes[1];
  const DWORD high = BigEndian32(bytes + 2);
  const DWORD low = BigEndian32(bytes + 6);
  if ((exponent == 0 && high == 0 && low == 0) || exponent == 0x7FFF) return 0.0;
  double value = std::ldexp(static_cast<double>(high), exponent - 16414) + std::ldexp(static_cast<double>(low), exponent - 16446);
  return (bytes[0] & 0x80) ? -value : value;
}

// On success the handle stands on the chunk's first data byte, which DetectAiff relies on. Each
// search starts again at offset 12, so chunks may come in either order. A result of 0 means not
// found, but an empty chunk gives 0 too.
LONG FindAiffChunk(HMMIO handle, const char* id, LONG formSize) {
  if (mmioSeek(handle, 12, SEEK_SET) != 12) return 0;
  // Positions are kept in 64 bits: sizes come from the file.
  const LONGLONG limit = static_cast<LONGLONG>(static_cast<DWORD>(formSize)) - 8;
  LONGLONG passed = 0;
  while (passed < limit) {
    BYTE header[8];
    if (!ReadExact(handle, header, 8)) return 0;
    LONGLONG size = BigEndian32(header + 4);
    // Chunks are padded to even length; without this an odd chunk would put every later header one
    // byte off. The returned size includes the pad byte.
    if (size & 1) ++size;
    if (std::memcmp(header, id, 4) == 0) return size > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<LONG>(size);
    passed += 8 + size;
    const LONGLONG next = 12 + passed;
    if (next > 0x7FFFFFFF || mmioSeek(handle, static_cast<LONG>(next), SEEK_SET) != next) return 0;
  }
  return 0;
}

// Expects the handle at the start of the file, as the first read does not seek.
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
  // A rate outside the LONG range becomes 0 here and is refused below; fractions are cut off.
  format.af_Rate = rate >= 1.0 && rate < 2147483647.0 ? static_cast<LONG>(rate) : 0;
  format.af_Layout = format.af_Channels == 1 ? 64 : format.af_Channels == 2 ? 128 : 0;
  // A format that nothing can divide its samples by is no AIFF file to us.
  if (format.af_Rate == 0 || format.af_Channels == 0 || format.af_Bits < 1 || format.af_Bits > 32) return 0;
  const LONG ssndSize = FindAiffChunk(handle, "SSND", formSize);
  BYTE skip[8];
  if (ssndSize < 8 || !ReadExact(handle, skip, 8)) return 0;
  // The samples begin behind the offset the chunk names, which lies inside it.
  const DWORD offset = BigEndian32(skip);
  if (offset > 0) {
    // Checking against the chunk size also keeps the later cast of offset to LONG from turning
    // negative.
    if (offset > static_cast<DWORD>(ssndSize - 8)) return 0;
    const LONG here = mmioSeek(handle, 0, SEEK_CUR);
    if (here < 0 || mmioSeek(handle, here + static_cast<LONG>(offset), SEEK_SET) != here + static_cast<LONG>(offset))
      return 0;
  }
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
    // Loads are unaligned, so samples may start anywhere. With count 19, two rounds cover 16
    // samples and the plain loop below takes the last 3.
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
  // The magnitude of -32768 would be 32768, one more than 16 bits hold, so it is reported as
  // 32767.
  if (minimum == -32768) return 32767;
  return maximum > -minimum ? maximum : -minimum;
}

namespace {

// The peak of a maximum and minimum in 16-bit scale.
LONG PeakOf(LONG maximum, LONG minimum) {
  if (minimum == -32768) return 32767;
  return maximum > -minimum ? maximum : -minimum;
}

// The upper 16 bits of a packed 24-bit sample.
LONG Upper16Of24(const BYTE* p) { return static_cast<SHORT>(static_cast<WORD>(p[1] | (p[2] << 8))); }
LONG Upper16Of32(LONG v) { return static_cast<SHORT>(static_cast<WORD>(static_cast<DWORD>(v) >> 16)); }

// Writes left maximum, left minimum, right maximum, right minimum, signed and not folded into one
// peak. An odd last sample is ignored; below two samples the starting values come out unchanged.
template <typename Get>
void StereoPeaks(LONG count, LONG* out, Get get) {
  LONG lmax = -32768, lmin = 32767, rmax = -32768, rmin = 32767;
  for (LONG i = 0; i + 1 < count; i += 2) {
    const LONG l = get(i), r = get(i + 1);
    if (l > lmax) lmax = l;
    if (l < lmin) lmin = l;
    if (r > rmax) rmax = r;
    if (r < rmin) rmin = r;
  }
  out[0] = lmax;
  out[1] = lmin;
  out[2] = rmax;
  out[3] = rmin;
}

// Gives the shift that brings narrow samples to full scale: 12 bits give 4. A null si or 16 bits
// and more give 0.
LONG Shift16(const SampleInfo* si) {
  const LONG bits = si ? si->si_Bits : 16;
  return bits >= 1 && bits < 16 ? 16 - bits : 0;
}

}  // namespace

void GetPeakLevels16Stereo(const SHORT* frames, LONG count, LONG* out) {
  StereoPeaks(count, out, [frames](LONG i) { return static_cast<LONG>(frames[i]); });
}

LONG GetPeakLevel24(const BYTE* samples, LONG count) {
  LONG maximum = -32768, minimum = 32767;
  for (LONG i = 0; i < count; ++i) {
    const LONG v = Upper16Of24(samples + 3 * i);
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  return PeakOf(maximum, minimum);
}

void GetPeakLevels24Stereo(const BYTE* frames, LONG count, LONG* out) {
  StereoPeaks(count, out, [frames](LONG i) { return Upper16Of24(frames + 3 * i); });
}

LONG GetPeakLevel32(const LONG* samples, LONG count) {
  LONG maximum = -32768, minimum = 32767;
  for (LONG i = 0; i < count; ++i) {
    const LONG v = Upper16Of32(samples[i]);
    if (v > maximum) maximum = v;
    if (v < minimum) minimum = v;
  }
  return PeakOf(maximum, minimum);
}

void GetPeakLevels32Stereo(const LONG* frames, LONG count, LONG* out) {
  StereoPeaks(count, out, [frames](LONG i) { return Upper16Of32(frames[i]); });
}

// count is the number of samples written to target, so each source supplies count / 2. The target
// must not overlap the sources, since writing pair 0 already fills two slots.
void Interleave16Swapped(SHORT* target, const SHORT* left, const SHORT* right, LONG count) {
  for (LONG i = 0; i < count / 2; ++i) {
    WORD l = static_cast<WORD>(left[i]), r = static_cast<WORD>(right[i]);
    Swap16(&l);
    Swap16(&r);
    target[2 * i] = static_cast<SHORT>(l);
    target[2 * i + 1] = static_cast<SHORT>(r);
  }
}

void Interleave32(LONG* target, const LONG* left, const LONG* right, LONG count) {
  for (LONG i = 0; i < count / 2; ++i) {
    target[2 * i] = left[i];
    target[2 * i + 1] = right[i];
  }
}

void Widen8To16(const SampleInfo* si, const signed char* source, SHORT* target, LONG count) {
  // Multiplying by a power of two avoids left-shifting negative values. At 8 bits the shift is 8,
  // so -128 becomes -32768; at 6 bits it is 10.
  const LONG shift = 16 - (si && si->si_Bits >= 1 && si->si_Bits <= 8 ? si->si_Bits : 8);
  for (LONG i = 0; i < count; ++i) target[i] = static_cast<SHORT>(source[i] * (1L << shift));
}

void WidenUnsigned8To16(const SampleInfo* si, const BYTE* source, SHORT* target, LONG count) {
  const LONG shift = 16 - (si && si->si_Bits >= 1 && si->si_Bits <= 8 ? si->si_Bits : 8);
  // Unsigned samples rest at 128, so at 8 bits 0 becomes -32768, 128 becomes 0 and 255 becomes
  // 32512.
  for (LONG i = 0; i < count; ++i) target[i] = static_cast<SHORT>((source[i] - 128) * (1L << shift));
}

void Widen16To16(const SampleInfo* si, const SHORT* source, SHORT* target, LONG count) {
  const LONG shift = Shift16(si);
  if (shift == 0) {
    // memmove permits overlapping buffers; the scaling loop below also works in place when both
    // pointers are equal.
    if (target != source) std::memmove(target, source, static_cast<size_t>(count) * sizeof(SHORT));
    return;
  }
  for (LONG i = 0; i < count; ++i) target[i] = static_cast<SHORT>(source[i] * (1L << shift));
}

BOOL ProjectReadsFromDisk(const ProjektInfo* project) {
  if (!project) return FALSE;
  auto* p = const_cast<ProjektInfo*>(project);
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  // A wave project is judged by its first entry alone; other types search the objects of every
  // channel. Empty lists give FALSE.
  if (project->pi_Type == PROJECT_WAVE) return first && !(first->si_Flags & SI_RAM) ? TRUE : FALSE;
  for (SampleInfo* t = first; t; t = NextEntry(t))
    for (PlayListEntry* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o))
      if (o->ple_SI && ((o->ple_SI->si_Flags & SI_FILE) || o->ple_SI->si_Flags == 1)) return TRUE;
  return FALSE;
}

namespace {

DWORD Le32At(const BYTE* p) {
  return static_cast<DWORD>(p[0]) | (static_cast<DWORD>(p[1]) << 8) | (static_cast<DWORD>(p[2]) << 16) |
         (static_cast<DWORD>(p[3]) << 24);
}

// Looks for the stream header of the first video stream inside [start, end)
// of the file; every chunk must lie inside its parent.
bool FindVideoHeader(HMMIO h, LONGLONG start, LONGLONG end, int depth, BYTE* header) {
  LONGLONG pos = start;
  while (pos + 8 <= end) {
    BYTE head[12];
    // Seeking on every round matters, because a nested search or a header read leaves the handle
    // elsewhere.
    if (mmioSeek(h, static_cast<LONG>(pos), SEEK_SET) != pos || !ReadExact(h, head, 8)) return false;
    const LONGLONG size = Le32At(head + 4);
    const LONGLONG next = pos + 8 + size + (size & 1);
    if (pos + 8 + size > end) return false;
    // Only header lists are entered, and the depth limit bounds the recursion on files with deeply
    // nested lists. Other lists are stepped over whole.
    if (std::memcmp(head, "LIST", 4) == 0 && size >= 4 && depth < 4) {
      if (!ReadExact(h, head + 8, 4)) return false;
      if ((std::memcmp(head + 8, "hdrl", 4) == 0 || std::memcmp(head + 8, "strl", 4) == 0) &&
          FindVideoHeader(h, pos + 12, pos + 8 + size, depth + 1, header))
        return true;
    } else if (std::memcmp(head, "strh", 4) == 0 && size >= 36) {
      if (!ReadExact(h, header, 36)) return false;
      // A stream of another kind, such as audio, leaves its bytes in header and the search goes
      // on, so header counts only when true is returned.
      if (std::memcmp(header, "vids", 4) == 0) return true;
    }
    pos = next;
  }
  return false;
}

}  // namespace

// Returns milliseconds, or -1 if the file cannot be opened, is no AVI, has no video stream header
// or names a rate of 0.
LONG GetAviVideoLength(const char* path) {
  if (!path) return -1;
  char name[MAX_PATH];
  host::CopyBounded(name, sizeof name, path);
  HMMIO h = mmioOpen(name, nullptr, MMIO_READ | MMIO_DENYNONE);
  if (!h) return -1;
  LONG result = -1;
  BYTE head[12];
  const LONG fileEnd = mmioSeek(h, 0, SEEK_END);
  if (fileEnd >= 12 && mmioSeek(h, 0, SEEK_SET) == 0 && ReadExact(h, head, 12) && std::memcmp(head, "RIFF", 4) == 0 &&
      std::memcmp(head + 8, "AVI ", 4) == 0) {
    // The smaller of real and claimed size wins, so positions always fit the LONG that mmioSeek
    // takes.
    const LONGLONG end = std::min<LONGLONG>(fileEnd, 8 + static_cast<LONGLONG>(Le32At(head + 4)));
    BYTE strh[36];
    if (FindVideoHeader(h, 12, end, 0, strh)) {
      const double scale = Le32At(strh + 20), rate = Le32At(strh + 24);
      // The stream's start delay is added to its length, both in units of scale / rate seconds.
      // With scale 1001, rate 30000, start 0 and length 300 the result is 10010 ms.
      const double frames = static_cast<double>(Le32At(strh + 28)) + Le32At(strh + 32);
      if (rate > 0) {
        const double ms = frames * scale * 1000.0 / rate;
        result = ms < 2147483647.0 ? static_cast<LONG>(ms) : 2147483647;
      }
    }
  }
  mmioClose(h, 0);
  return result;
}
