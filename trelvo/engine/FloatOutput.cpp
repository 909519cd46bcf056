/*
 * Converts sample buffers between float and 8-, 16-, 24- and 32-bit integers, and splits, mixes
 * down or interleaves stereo data. ConvertSourceSamples brings source samples into the mix format,
 * and ConvertMixToOutput takes the finished mix to the output format; both choose a kernel by
 * g_MixResolution. The float-to-integer kernels share the dither setting, the noise table and one
 * random generator, which picks where in the table each run starts. The kernels that widen 8- or
 * 16-bit samples to float, and 8-bit ones to 16, work from the last sample down, so that source
 * and result may start at the same address.
 */
#include "trelvo/engine/FloatOutput.h"

#include <emmintrin.h>

#include <atomic>
#include <cstdint>
#include <cstring>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/engine/SampleKernels.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/SampleInfo.h"

namespace {

// Dither reads the noise table from a random start in runs of at most this
// many samples, so that start + run stays inside the 80,000 values.
constexpr LONG kDitherRun = 40000;

// While this is 0 or more, Random15 returns it in place of a generated number; -1 lets the
// generator run.
std::atomic<LONG> s_testRandom{-1};
std::atomic<uint32_t> s_seed{1};

// A random number 0..32767 (the classic linear congruential generator). The
// C library's rand() has a far larger range here and takes a lock; this one
// is lock-free for the playback thread.
LONG Random15() {
  LONG fixed = s_testRandom.load(std::memory_order_relaxed);
  if (fixed >= 0) return fixed;
  // Unsigned arithmetic wraps by definition, which the generator relies on. From seed 1 the next
  // seed is 2745024, and its bits 16 to 30 give 41.
  uint32_t seed = s_seed.load(std::memory_order_relaxed) * 214013u + 2531011u;
  s_seed.store(seed, std::memory_order_relaxed);
  return static_cast<LONG>((seed >> 16) & 0x7FFF);
}

bool Dithering() { return g_Settings.DitherFlags == 2 || g_Settings.DitherFlags == 3; }

// Rounds by the current rounding mode after clamping to [lo, hi].
inline int32_t RoundClamped(double v, double lo, double hi) {
  // The clamp has to come before the conversion: a value outside the 32-bit range would convert to
  // the most negative integer, even for a loud positive sample.
  if (v > hi) v = hi;
  if (v < lo) v = lo;
  return _mm_cvtsd_si32(_mm_set_sd(v));
}

// 16-bit conversion of n samples: y = round((x * scale + noise[i]) * post),
// clamped to 16 bits. Without noise the table pointer is null.
void ToPcm16(SHORT* out, const float* in, LONG n, double scale, const float* noise, double post) {
  // `post` takes effect only together with noise; without it the result is x * scale alone. The
  // loop handles four samples at a time as two pairs of doubles, and the scalar loop finishes the
  // last 0 to 3 by the same formula.
  const __m128d k = _mm_set1_pd(scale);
  const __m128d p = _mm_set1_pd(post);
  const __m128d hi = _mm_set1_pd(32767.0);
  const __m128d lo = _mm_set1_pd(-32768.0);
  LONG i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128 x = _mm_loadu_ps(in + i);
    __m128d a = _mm_mul_pd(_mm_cvtps_pd(x), k);
    __m128d b = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(x, x)), k);
    if (noise) {
      __m128 t = _mm_loadu_ps(noise + i);
      a = _mm_mul_pd(_mm_add_pd(a, _mm_cvtps_pd(t)), p);
      b = _mm_mul_pd(_mm_add_pd(b, _mm_cvtps_pd(_mm_movehl_ps(t, t))), p);
    }
    a = _mm_min_pd(_mm_max_pd(a, lo), hi);
    b = _mm_min_pd(_mm_max_pd(b, lo), hi);
    __m128i v = _mm_unpacklo_epi64(_mm_cvtpd_epi32(a), _mm_cvtpd_epi32(b));
    // Packing v with itself gives the four results twice; only the lower 8 bytes are stored.
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packs_epi32(v, v));
  }
  for (; i < n; ++i) {
    double v = in[i] * scale;
    if (noise) v = (v + noise[i]) * post;
    out[i] = static_cast<SHORT>(RoundClamped(v, -32768.0, 32767.0));
  }
}

// Writes the low three bytes, lowest first, so v must already fit 24 bits: -2 becomes FE FF FF.
inline void Store24(BYTE* p, int32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}

}  // namespace

namespace trelvo::test {
// A negative value hands back to the generator; others are cut to 15 bits, so the table start
// computed from them stays in range.
void SetDitherRandomValue(LONG value) { s_testRandom.store(value < 0 ? -1 : (value & 0x7FFF)); }
}  // namespace trelvo::test

void FloatToPcm16Dither(SHORT* out16, const float* inFloat, LONG count) {
  if (count < 1) return;
  // Both paths have the same gain, as 8388607 / 256 is 32767.996. With dither the sample is scaled
  // to 24 bits first, the noise is added there, and the sum is brought down to 16 bits.
  if (!Dithering()) {
    ToPcm16(out16, inFloat, count, 32767.996, nullptr, 1.0);
    return;
  }
  for (LONG done = 0; done < count;) {
    LONG run = count - done < kDitherRun ? count - done : kDitherRun;
    // The start lies in 0..40000, and the product stays below 2^31. A random number of 41 gives
    // start 50; 32767 gives 40000, from where a full run ends exactly at the table's end.
    LONG start = Random15() * 40000 / 32767;
    ToPcm16(out16 + done, inFloat + done, run, 8388607.0, g_DitherNoise + start, 1.0 / 256.0);
    done += run;
  }
}

// Offsets and count are in samples, not bytes or frames; each output sample takes three bytes.
void FloatToPcm24Dither(BYTE* out24, const float* inFloat, LONG outOffset, LONG inOffset, LONG count) {
  if (count < 1) return;
  BYTE* out = out24 + 3 * static_cast<size_t>(outOffset);
  const float* in = inFloat + inOffset;
  const bool dither = Dithering();
  for (LONG done = 0; done < count;) {
    LONG run = count - done < kDitherRun ? count - done : kDitherRun;
    const float* noise = dither ? g_DitherNoise + Random15() * 20000 / 32767 : nullptr;
    for (LONG i = 0; i < run; ++i) {
      double v = in[done + i] * 8388607.0;
      if (noise) v += noise[i] / 256.0;
      // The upper limit is 32767 * 256, so an input of 1.0 scales to 8388607 but is stored as
      // 8388352 (7FFF00).
      Store24(out + 3 * static_cast<size_t>(done + i), RoundClamped(v, -8388608.0, 8388352.0));
    }
    done += run;
  }
}

void FloatToPcm32Dither(LONG* out32, const float* inFloat, LONG outOffset, LONG inOffset, LONG count) {
  if (count <= 0) return;
  LONG* out = out32 + outOffset;
  const float* in = inFloat + inOffset;
  const bool dither = Dithering();
  for (LONG done = 0; done < count;) {
    LONG run = count - done < kDitherRun ? count - done : kDitherRun;
    const float* noise = dither ? g_DitherNoise + Random15() * 40000 / 32767 : nullptr;
    for (LONG i = 0; i < run; ++i) {
      // Works at half the 32-bit scale so that rounding and clamping stay within int32_t; the
      // doubling below restores the full scale, and so every result is even. An input of 1.0 is
      // clamped to 1073709056 and stored as 2147418112 (7FFF0000).
      double v = in[done + i] * 1073741696.0;
      if (noise) v += noise[i] / 256.0;
      int64_t y = RoundClamped(v, -1073741824.0, 1073709056.0);
      out[done + i] = static_cast<LONG>(y * 2);
    }
    done += run;
  }
}

// -32768 becomes -1.0 and 32767 just under 1.0. Going upwards in a shared buffer, the first 4-byte
// float would overwrite the second 2-byte sample before it was read.
void Int16ToFloat(float* outFloat, const SHORT* in16, LONG count) {
  for (LONG i = count - 1; i >= 0; --i) outFloat[i] = in16[i] * (1.0f / 32768.0f);
}

// Gives the same values as Int16ToFloat, in blocks from the end. With count 13 the first loop
// converts samples 5 to 12, the second 1 to 4 and the last sample 0.
void Int16ToFloatBlock(float* outFloat, const SHORT* in16, LONG count) {
  if (count < 1) return;
  LONG i = count;
  // Eight samples a step: the step loads its 16 bytes before it stores its
  // 32, and everything still to be read lies below what is stored.
  const __m128 scale = _mm_set1_ps(1.0f / 32768.0f);
  for (; i >= 8; i -= 8) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in16 + i - 8));
    // Doubling each 16-bit value into both halves of a 32-bit lane and shifting right
    // arithmetically extends its sign: FFFE becomes FFFEFFFE, then FFFFFFFE, still -2.
    const __m128i lo = _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    const __m128i hi = _mm_srai_epi32(_mm_unpackhi_epi16(x, x), 16);
    _mm_storeu_ps(outFloat + i - 4, _mm_mul_ps(_mm_cvtepi32_ps(hi), scale));
    _mm_storeu_ps(outFloat + i - 8, _mm_mul_ps(_mm_cvtepi32_ps(lo), scale));
  }
  // Each step reads its four samples before it writes, and every sample
  // still to come lies below the bytes written.
  for (; i >= 4; i -= 4) {
    float a = in16[i - 4], b = in16[i - 3], c = in16[i - 2], d = in16[i - 1];
    outFloat[i - 1] = d * (1.0f / 32768.0f);
    outFloat[i - 2] = c * (1.0f / 32768.0f);
    outFloat[i - 3] = b * (1.0f / 32768.0f);
    outFloat[i - 4] = a * (1.0f / 32768.0f);
  }
  for (--i; i >= 0; --i) outFloat[i] = in16[i] * (1.0f / 32768.0f);
}

// Runs upwards and writes left[i] before it reads the right sample, so neither output may overlap
// the input.
void SplitStereo16ToFloat(float* left, float* right, const SHORT* in16Frames, LONG frames) {
  for (LONG i = 0; i < frames; ++i) {
    left[i] = in16Frames[2 * i] * (1.0f / 32768.0f);
    right[i] = in16Frames[2 * i + 1] * (1.0f / 32768.0f);
  }
}

// Unsigned input has its silence at 128. With shift 8, byte 0 gives -32768, 128 gives 0 and 255
// gives 32512. The scaling multiplies rather than shifts because v may be negative.
void Uint8ToInt16(SHORT* out16, const BYTE* in8, LONG count, LONG shift, BOOL unsignedFlag) {
  const int sh = shift < 0 ? 0 : (shift > 15 ? 15 : static_cast<int>(shift));
  for (LONG i = count - 1; i >= 0; --i) {
    int32_t v = unsignedFlag ? in8[i] - 128 : static_cast<signed char>(in8[i]);
    out16[i] = static_cast<SHORT>(v * (1 << sh));
  }
}

void Uint8ToFloat(float* outFloat, const BYTE* in8, LONG count, BOOL unsignedFlag) {
  for (LONG i = count - 1; i >= 0; --i) {
    int32_t v = unsignedFlag ? in8[i] - 128 : static_cast<signed char>(in8[i]);
    outFloat[i] = v * (1.0f / 128.0f);
  }
}

// The 16 bits become the upper two bytes and the lowest byte is 0: 1234 hex is stored as 00 34 12.
// The loop runs upwards into wider samples, so the buffers must not overlap.
void Convert16To24Bit(BYTE* out24, const SHORT* in16, LONG outOffset, LONG inOffset, LONG count) {
  BYTE* out = out24 + 3 * static_cast<size_t>(outOffset);
  const SHORT* in = in16 + inOffset;
  for (LONG i = 0; i < count; ++i) Store24(out + 3 * static_cast<size_t>(i), static_cast<int32_t>(in[i]) * 256);
}

void Convert16To32Bit(LONG* out32, const SHORT* in16, LONG outOffset, LONG inOffset, LONG count) {
  LONG* out = out32 + outOffset;
  const SHORT* in = in16 + inOffset;
  for (LONG i = 0; i < count; ++i) out[i] = static_cast<LONG>(in[i]) * 65536;
}

void Convert16To8Bit(BYTE* out8, const SHORT* in16, LONG count) {
  // Keeps the high byte and moves silence to 128: -32768 gives 0, 0 gives 128 and 32767 gives 255.
  // The shift rounds down, so -1 gives 127.
  for (LONG i = 0; i < count; ++i) out8[i] = static_cast<BYTE>((in16[i] >> 8) - 128);
}

// `count` is in stereo frames. EXTRACT_BOTH writes the mono mix to both sides and so fills 2 *
// count samples, the other modes count. Each frame is read before its result is written, at or
// below the place read, so the output may be the input buffer. An unknown mode writes nothing.
void ExtractChannels16(SHORT* out16, const SHORT* inFrames, LONG count, LONG mode) {
  for (LONG i = 0; i < count; ++i) {
    int32_t l = inFrames[2 * i], r = inFrames[2 * i + 1];
    switch (mode) {
      case EXTRACT_LEFT:
        out16[i] = static_cast<SHORT>(l);
        break;
      case EXTRACT_RIGHT:
        out16[i] = static_cast<SHORT>(r);
        break;
      case EXTRACT_MONO:
        out16[i] = static_cast<SHORT>((l + r) / 2);
        break;
      case EXTRACT_BOTH:
        out16[2 * i] = out16[2 * i + 1] = static_cast<SHORT>((l + r) / 2);
        break;
      default:
        return;
    }
  }
}

void ExtractChannelsFloat(float* outFloat, const float* inFrames, LONG count, LONG mode) {
  for (LONG i = 0; i < count; ++i) {
    float l = inFrames[2 * i], r = inFrames[2 * i + 1];
    switch (mode) {
      case EXTRACT_LEFT:
        outFloat[i] = l;
        break;
      case EXTRACT_RIGHT:
        outFloat[i] = r;
        break;
      case EXTRACT_MONO:
        outFloat[i] = (l + r) * 0.5f;
        break;
      case EXTRACT_BOTH:
        outFloat[2 * i] = outFloat[2 * i + 1] = (l + r) * 0.5f;
        break;
      default:
        return;
    }
  }
}

// `count` is samples per side; the output needs 6 bytes for each and must not overlap either
// input.
void Interleave24(BYTE* outFrames, const BYTE* left24, const BYTE* right24, LONG count) {
  for (LONG i = 0; i < count; ++i) {
    std::memcpy(outFrames + 6 * static_cast<size_t>(i), left24 + 3 * static_cast<size_t>(i), 3);
    std::memcpy(outFrames + 6 * static_cast<size_t>(i) + 3, right24 + 3 * static_cast<size_t>(i), 3);
  }
}

// The mix is interleaved stereo, hence frames * 2 samples. A 16-bit mix is copied as it is, 4
// bytes a frame, whatever outputFormat says; a float mix with a format other than the two below
// leaves `out` untouched.
void ConvertMixToOutput(LONG outputFormat, void* out, const void* mix, LONG frames) {
  if (frames < 1 || !out || !mix) return;
  if (g_MixResolution == MIX_16BIT) {
    if (out != mix) std::memmove(out, mix, static_cast<size_t>(frames) * 4);
  } else if (g_MixResolution == MIX_FLOAT) {
    const float* f = static_cast<const float*>(mix);
    if (outputFormat == OUTPUT_PCM16)
      FloatToPcm16Dither(static_cast<SHORT*>(out), f, frames * 2);
    else if (outputFormat == OUTPUT_PCM24)
      FloatToPcm24Dither(static_cast<BYTE*>(out), f, 0, 0, frames * 2);
  }
}

// `count` and both offsets are in samples, each offset in the sample size of its own buffer, so
// the same bufferOffset lies twice as many bytes in for float as for 16-bit. forceInteger gives
// 16-bit results even while the mix is float.
void ConvertSourceSamples(const SampleInfo* source, void* buffer, const void* from, LONG count, LONG bufferOffset,
                          LONG fromOffset, BOOL unsignedFlag, BOOL forceInteger) {
  if (!source || !buffer || !from || count < 1) return;
  bool toInteger;
  if (forceInteger || g_MixResolution == MIX_16BIT)
    toInteger = true;
  else if (g_MixResolution == MIX_FLOAT)
    toInteger = false;
  else
    return;
  SHORT* out16 = static_cast<SHORT*>(buffer) + bufferOffset;
  float* outFloat = static_cast<float*>(buffer) + bufferOffset;
  switch (source->si_BytesPerSample) {
    case 1: {
      const BYTE* in = static_cast<const BYTE*>(from) + fromOffset;
      if (toInteger)
        Uint8ToInt16(out16, in, count, 8, unsignedFlag);
      else
        Uint8ToFloat(outFloat, in, count, unsignedFlag);
      break;
    }
    case 2: {
      const SHORT* in = static_cast<const SHORT*>(from) + fromOffset;
      if (toInteger)
        std::memmove(out16, in, static_cast<size_t>(count) * 2);
      else
        Int16ToFloatBlock(outFloat, in, count);
      break;
    }
    case 4: {
      const float* in = static_cast<const float*>(from) + fromOffset;
      if (toInteger)
        FloatToPcm16Dither(out16, in, count);
      else
        std::memmove(outFloat, in, static_cast<size_t>(count) * 4);
      break;
    }
    // Other sample sizes, 3 bytes among them, leave the buffer as it was.
    default:
      break;
  }
}
