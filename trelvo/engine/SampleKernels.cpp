/*
 * Applies sample arithmetic to PCM and float buffers in place or from source to destination:
 * inversion, mono folding, gain ramps, balanced or panned mixing and linear resampling. The 16-bit
 * mixing and the integer gain code saturate and add to global clip counters, while the float
 * versions neither clamp nor count. Where SSE2 is available, vector loops take whole groups of
 * samples and a scalar loop finishes the rest with the same arithmetic. Only the resamplers carry
 * state between calls, so consecutive buffers of one stream join without a gap, and that state
 * must be reset before an unrelated stream starts.
 */
#include "trelvo/engine/SampleKernels.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "trelvo/engine/FloatOutput.h"
#include "trelvo/engine/PlayUnits.h"

// No kernel below reads this; which sample format is processed follows from the function that is
// called.
LONG g_MixResolution = MIX_FLOAT;
// Running totals: the kernels only add to them, with plain unsynchronised increments.
LONG g_ClipCountLeft = 0;
LONG g_ClipCountRight = 0;
LONG g_ClipCountThird = 0;

namespace {

constexpr int32_t kMax16 = 32767;
constexpr int32_t kMin16 = -32768;
constexpr int32_t kMax24 = 8388607;
constexpr int32_t kMin24 = -8388608;

// Saturates to 16 bits; `clipped` tells whether it had to.
inline int32_t Sat16(int64_t v, bool& clipped) {
  if (v > kMax16) {
    clipped = true;
    return kMax16;
  }
  if (v < kMin16) {
    clipped = true;
    return kMin16;
  }
  clipped = false;
  return static_cast<int32_t>(v);
}

// Saturating 16-bit store that counts on `counter`.
inline SHORT SatCount(int64_t v, LONG& counter) {
  bool clipped;
  int32_t r = Sat16(v, clipped);
  if (clipped) ++counter;
  return static_cast<SHORT>(r);
}

// Headroom shifts come from project settings; keep them in the range a
// 32-bit shift allows.
inline int ClampShift(LONG shift) { return shift < 0 ? 0 : (shift > 31 ? 31 : static_cast<int>(shift)); }

// Keeps the derived side factors within 0 to 32768, so a 16-bit sample times a factor fits in 32
// bits. A balance of 32768 becomes 32767, the value the mono panners test for as fully right.
inline LONG ClampBalance(LONG balance) { return balance < -32768 ? -32768 : (balance > 32767 ? 32767 : balance); }

// Little-endian packed sample. The value is moved to the top of the word and shifted back
// arithmetically to extend the sign: bytes FF FF FF give 0x00FFFFFF, then 0xFFFFFF00, then -1.
inline int32_t Read24(const BYTE* p) {
  uint32_t u = static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  return static_cast<int32_t>(u << 8) >> 8;
}

// Stores just the low three bytes, so the value must already lie in the 24-bit range; anything
// larger would wrap.
inline void Write24(BYTE* p, int32_t v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
  p[2] = static_cast<BYTE>(v >> 16);
}

// The slope of a 16.16 ramp as an integer step plus a 32-bit fraction that
// carries into the gain, so that no division runs per sample.
struct RampStep {
  int64_t whole;
  uint32_t fraction;
};

// Needs samples >= 1, because it divides by the count. The callers' ramp check for an empty buffer
// comes first for that reason.
RampStep MakeRampStep(DWORD from, DWORD to, LONG samples) {
  double x = (static_cast<double>(to) - static_cast<double>(from)) / samples;
  // Floor, not truncation, keeps the fraction positive on falling ramps too. From 65536 to 0 over
  // 3 samples the slope is -21845.33, stored as whole -21846 plus a fraction of about 0.67.
  double whole = std::floor(x);
  double fraction = (x - whole) * 4294967296.0;
  RampStep s;
  s.whole = static_cast<int64_t>(whole);
  // A fraction that rounds up to 2^32 would not fit the unsigned field, so it is held at the
  // largest value.
  s.fraction = fraction >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(fraction);
  return s;
}

}  // namespace

// ---- Inversion, fold, interleave --------------------------------------------

void InvertLeftChannel16(SHORT* buffer, LONG frames) {
  for (LONG i = 0; i < frames; ++i) {
    SHORT& s = buffer[2 * i];
    // -32768 has no positive counterpart in 16 bits; negating it would wrap back to -32768, so it
    // becomes 32767.
    s = s == kMin16 ? static_cast<SHORT>(kMax16) : static_cast<SHORT>(-s);
  }
}

void InvertLeftChannelFloat(float* buffer, LONG frames) {
  for (LONG i = 0; i < frames; ++i) buffer[2 * i] = -buffer[2 * i];
}

void FoldToMono16(SHORT* buffer, LONG samples) {
  // `samples` counts both channels together, so half of it is the number of frames. The same holds
  // for the two interleaving functions below.
  for (LONG i = 0; i < samples / 2; ++i) {
    // Each side is halved before the sum so that the result always fits 16 bits: 32767 and 32767
    // give 16383 + 16383 = 32766. The price is the lowest bit of each side.
    SHORT m = static_cast<SHORT>((buffer[2 * i] >> 1) + (buffer[2 * i + 1] >> 1));
    buffer[2 * i] = buffer[2 * i + 1] = m;
  }
}

void Interleave16(const SHORT* left, const SHORT* right, SHORT* outFrames, LONG samples) {
  for (LONG i = 0; i < samples / 2; ++i) {
    outFrames[2 * i] = left[i];
    outFrames[2 * i + 1] = right[i];
  }
}

void Deinterleave16(const SHORT* inFrames, SHORT* left, SHORT* right, LONG samples) {
  for (LONG i = 0; i < samples / 2; ++i) {
    left[i] = inFrames[2 * i];
    right[i] = inFrames[2 * i + 1];
  }
}

// ---- Gain ramps -----------------------------------------------------------------

namespace {

// The shared ramp over 16-bit or packed 24-bit samples.
template <int Bytes>
void RampSamples(BYTE* buffer, LONG samples, DWORD from, DWORD to) {
  if (samples < 1) return;
  const RampStep step = MakeRampStep(from, to, samples);
  // Clips are counted on level or rising ramps; a falling ramp still saturates but leaves the
  // counters alone.
  const bool counting = to >= from;
  // The gain in 32.32 fixed point: the fraction carries into the whole part
  // by itself. The gain stays between the two ends, so the wrapping sum
  // gives the same whole part as exact arithmetic.
  uint64_t gain = static_cast<uint64_t>(from) << 32;
  // A negative whole part wraps to a large unsigned number, and adding it modulo 2^64 lowers the
  // gain as intended.
  const uint64_t delta = (static_cast<uint64_t>(step.whole) << 32) + step.fraction;
  const int64_t hi = Bytes == 2 ? kMax16 : kMax24;
  const int64_t lo = Bytes == 2 ? kMin16 : kMin24;
  LONG clips = 0;
  LONG i = 0;
#if defined(__SSE2__)
  if constexpr (Bytes == 2) {
    // Four samples at a time in double precision: the product of a sample
    // and a 32-bit gain is exact there, and after clamping, the floor of
    // product / 65536 equals the arithmetic shift of the integer product.
    SHORT* p = reinterpret_cast<SHORT*>(buffer);
    const __m128d top = _mm_set1_pd(32768.0), bottom = _mm_set1_pd(-32768.0);
    // 32767.5 is the upper clamp because it still truncates to 32767 after the bias is added and
    // removed. The bias makes values non-negative: sample -3 at gain 32768 gives -1.5, plus 32768
    // is 32766.5, truncated 32766, minus 32768 is -2, just as the integer shift gives.
    const __m128d below = _mm_set1_pd(32767.5), bias = _mm_set1_pd(32768.0), unit = _mm_set1_pd(1.0 / 65536.0);
    const __m128i biasInt = _mm_set1_epi32(32768);
    // The 32.32 gains of four samples in two pairs of lanes; the whole
    // parts become doubles through a signed conversion and 2^31.
    const uint64_t start = gain;
    // Lanes hold the gains of samples 0 and 1 here and 2 and 3 below, so each pair advances by
    // four steps per round.
    __m128i g01 = _mm_set_epi64x(static_cast<long long>(start + delta), static_cast<long long>(start));
    __m128i g23 = _mm_set_epi64x(static_cast<long long>(start + 3 * delta), static_cast<long long>(start + 2 * delta));
    const __m128i step4 = _mm_set1_epi64x(static_cast<long long>(4 * delta));
    const __m128i flip = _mm_set1_epi32(static_cast<int>(0x80000000u));
    const __m128d half = _mm_set1_pd(2147483648.0);
    __m128i counts = _mm_setzero_si128();
    for (; i + 4 <= samples; i += 4) {
      // The shuffle gathers the upper 32 bits of both lanes, which are the whole parts. SSE2
      // converts signed integers only, so flipping the top bit subtracts 2^31 and adding `half`
      // restores it.
      const __m128d gain01 = _mm_add_pd(_mm_cvtepi32_pd(_mm_xor_si128(_mm_shuffle_epi32(g01, 0xDD), flip)), half);
      const __m128d gain23 = _mm_add_pd(_mm_cvtepi32_pd(_mm_xor_si128(_mm_shuffle_epi32(g23, 0xDD), flip)), half);
      g01 = _mm_add_epi64(g01, step4);
      g23 = _mm_add_epi64(g23, step4);
      const __m128i raw = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + i));
      // Doubling each 16-bit sample into a 32-bit lane and shifting right by 16 extends its sign.
      const __m128i wide = _mm_srai_epi32(_mm_unpacklo_epi16(raw, raw), 16);
      // The conversion reads the two low lanes, so the swapped copy supplies samples 2 and 3.
      const __m128d s01 = _mm_cvtepi32_pd(wide), s23 = _mm_cvtepi32_pd(_mm_shuffle_epi32(wide, 0x4E));
      const __m128d x01 = _mm_mul_pd(_mm_mul_pd(s01, gain01), unit);
      const __m128d x23 = _mm_mul_pd(_mm_mul_pd(s23, gain23), unit);
      // A clipped sample's mask is -1 in its 64-bit lane.
      counts = _mm_sub_epi64(counts, _mm_castpd_si128(_mm_or_pd(_mm_cmpge_pd(x01, top), _mm_cmplt_pd(x01, bottom))));
      counts = _mm_sub_epi64(counts, _mm_castpd_si128(_mm_or_pd(_mm_cmpge_pd(x23, top), _mm_cmplt_pd(x23, bottom))));
      const __m128d c01 = _mm_add_pd(_mm_min_pd(_mm_max_pd(x01, bottom), below), bias);
      const __m128d c23 = _mm_add_pd(_mm_min_pd(_mm_max_pd(x23, bottom), below), bias);
      // Both halves are >= 0 now, so truncation is the floor.
      const __m128i y = _mm_sub_epi32(_mm_unpacklo_epi64(_mm_cvttpd_epi32(c01), _mm_cvttpd_epi32(c23)), biasInt);
      _mm_storel_epi64(reinterpret_cast<__m128i*>(p + i), _mm_packs_epi32(y, y));
    }
    // Recomputes the gain for the first remaining sample from its index; the vector loop advanced
    // its own lanes and left `gain` untouched.
    gain = start + static_cast<uint64_t>(i) * delta;
    int64_t lanes[2];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), counts);
    clips += static_cast<LONG>(lanes[0] + lanes[1]);
  }
#endif
  // Takes the last one to three 16-bit samples after the vector loop, or the whole buffer for
  // 24-bit data and builds without SSE2.
  for (; i < samples; ++i) {
    const int64_t s = Bytes == 2 ? reinterpret_cast<SHORT*>(buffer)[i] : Read24(buffer + 3 * i);
    // A gain of 65536 is unity. The gain is applied before it is stepped, so the first sample gets
    // `from` exactly and `to` is not reached within the buffer; a following buffer that starts at
    // `to` continues the line.
    int64_t y = (s * static_cast<int64_t>(gain >> 32)) >> 16;
    clips += (y > hi) | (y < lo);
    y = y > hi ? hi : y;
    y = y < lo ? lo : y;
    if (Bytes == 2)
      reinterpret_cast<SHORT*>(buffer)[i] = static_cast<SHORT>(y);
    else
      Write24(buffer + 3 * i, static_cast<int32_t>(y));
    gain += delta;
  }
  if (counting) {
    // The ramp runs over samples without telling channels apart, so the same total goes to both
    // counters.
    g_ClipCountLeft += clips;
    g_ClipCountRight += clips;
  }
}

// A scale of 16384 is unity: an end of 65536 with scale 8192 gives 32768. The product is formed in
// 64 bits because two 32-bit factors can exceed 32 bits.
inline DWORD ScaleRampEnd(DWORD end, DWORD scale) {
  return static_cast<DWORD>(static_cast<uint64_t>(end) * scale / 16384);
}

}  // namespace

void GainRamp16(SHORT* buffer, LONG samples, DWORD gainFrom, DWORD gainTo) {
  RampSamples<2>(reinterpret_cast<BYTE*>(buffer), samples, gainFrom, gainTo);
}

void GainRampScaled16(SHORT* buffer, LONG samples, DWORD from, DWORD to, DWORD scale) {
  GainRamp16(buffer, samples, ScaleRampEnd(from, scale), ScaleRampEnd(to, scale));
}

void GainRamp24(BYTE* buffer, LONG samples, DWORD gainFrom, DWORD gainTo) {
  RampSamples<3>(buffer, samples, gainFrom, gainTo);
}

void GainRampScaled24(BYTE* buffer, LONG samples, DWORD from, DWORD to, DWORD scale) {
  GainRamp24(buffer, samples, ScaleRampEnd(from, scale), ScaleRampEnd(to, scale));
}

void GainRampFloat(float* buffer, LONG samples, float from, float to, float scale) {
  if (samples < 1) return;
  // Folds both fixed-point units into one factor, so from = 65536 with scale = 16384 becomes a
  // gain of 1.0.
  const double unit = static_cast<double>(scale) / (16384.0 * 65536.0);
  const float gain = static_cast<float>(from * unit);
  const float slope = static_cast<float>((to * unit - from * unit) / samples);
  // The gain of each sample from its index, so that no error accumulates;
  // four samples at a time.
  LONG i = 0;
#if defined(__SSE2__)
  const __m128 g = _mm_set1_ps(gain), k = _mm_set1_ps(slope), four = _mm_set1_ps(4.0f);
  // Per-lane sample indices. Adding 4 is exact in float up to 2^24, so within that length the
  // scalar tail continues the same line.
  __m128 index = _mm_setr_ps(0.0f, 1.0f, 2.0f, 3.0f);
  for (; i + 4 <= samples; i += 4) {
    __m128 x = _mm_loadu_ps(buffer + i);
    _mm_storeu_ps(buffer + i, _mm_mul_ps(x, _mm_add_ps(g, _mm_mul_ps(k, index))));
    index = _mm_add_ps(index, four);
  }
#endif
  for (; i < samples; ++i) buffer[i] *= gain + slope * static_cast<float>(i);
}

void ScaleVolume16(SHORT* buffer, LONG samples, DWORD gain16_16) {
  // Widened to signed 64 bits so that a negative sample is not converted to unsigned in the
  // product.
  const int64_t gain = gain16_16;
  LONG i = 0;
  for (; i + 1 < samples; i += 2) {
    buffer[i] = SatCount((buffer[i] * gain) >> 16, g_ClipCountLeft);
    buffer[i + 1] = SatCount((buffer[i + 1] * gain) >> 16, g_ClipCountRight);
  }
  // An odd last sample sits at an even index and so belongs to the left channel.
  if (i < samples) buffer[i] = SatCount((buffer[i] * gain) >> 16, g_ClipCountLeft);
}

void ScaleVolumeFloat(float* buffer, LONG samples, float gain) {
  // 65535 is the gain that leaves samples unchanged here, whereas the 16-bit version shifts by 16
  // and has its unity at 65536.
  const float factor = gain / 65535.0f;
  for (LONG i = 0; i < samples; ++i) buffer[i] *= factor;
}

void QuadraticRamp16(SHORT* buffer, LONG samples, double gain, double slope, double curvature) {
  for (LONG i = 0; i < samples; ++i) {
    // Rounds to the nearest integer in the current rounding mode, unlike the shifting kernels,
    // which round down.
    double y = std::nearbyint(buffer[i] * gain / 65536.0);
    LONG& counter = (i & 1) ? g_ClipCountRight : g_ClipCountLeft;
    if (y > kMax16) {
      y = kMax16;
      ++counter;
    } else if (y < kMin16) {
      y = kMin16;
      ++counter;
    }
    buffer[i] = static_cast<SHORT>(y);
    // The gain takes the old slope before the slope changes. With gain 0, slope 10 and curvature 2
    // the samples see 0, 10, 22 and 36.
    gain += slope;
    slope += curvature;
  }
}

void QuadraticRampFloat(float* buffer, LONG samples, double gain, double slope, double curvature) {
  for (LONG i = 0; i < samples; ++i) {
    buffer[i] = static_cast<float>(buffer[i] * (gain / 65535.0));
    gain += slope;
    slope += curvature;
  }
}

// ---- Balanced adds ----------------------------------------------------------------

namespace {

#if defined(__SSE2__)
// The centred add, eight samples at a time: a saturating add, with each
// lane whose saturating and wrapping sums differ counted on its channel.
LONG CentredAdd16(const SHORT* src, SHORT* dst, LONG samples, int shift) {
  // A shift of 15 already leaves only the sign, 0 or -1, so larger shifts give the same result as
  // the scalar code.
  const __m128i count = _mm_cvtsi32_si128(shift > 15 ? 15 : shift);
  LONG i = 0;
  while (i + 8 <= samples) {
    // 16-bit lane counters, emptied before they can overflow.
    __m128i clips = _mm_setzero_si128();
    // One batch is at most 32767 rounds of eight, which a lane counter can hold. Otherwise the end
    // is rounded down to whole groups: 20 samples left means 16 are done here.
    LONG end = samples - i > 8 * 32767 ? i + 8 * 32767 : samples - (samples - i) % 8;
    for (; i < end; i += 8) {
      __m128i s = _mm_sra_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i)), count);
      __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
      __m128i sat = _mm_adds_epi16(d, s);
      // Equal sums compare as -1 and the XOR turns that into 0; a saturated lane becomes -1, and
      // subtracting it adds one to that lane's count.
      clips = _mm_sub_epi16(clips, _mm_xor_si128(_mm_cmpeq_epi16(sat, _mm_add_epi16(d, s)), _mm_set1_epi16(-1)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), sat);
    }
    alignas(16) SHORT lanes[8];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), clips);
    // Even lanes are left and odd lanes right, which holds because the caller starts on a frame
    // and every step is eight samples.
    for (int k = 0; k < 8; ++k) ((k & 1) ? g_ClipCountRight : g_ClipCountLeft) += static_cast<WORD>(lanes[k]);
  }
  // Tells the caller how many samples are finished; up to seven remain for its scalar loop.
  return i;
}
#endif

}  // namespace

void AddStereoBalanced16(const SHORT* src, SHORT* dst, LONG samples, LONG balance, LONG shift, BOOL copy) {
  const int sh = ClampShift(shift);
  balance = ClampBalance(balance);
#if defined(__SSE2__)
  if (balance == 0 && !copy) {
    // Clearing the lowest bit drops an unpaired last sample, which the scalar loop below ignores
    // as well. The count done is a multiple of eight, so the advanced pointers still start on a
    // left sample.
    LONG done = CentredAdd16(src, dst, samples & ~1, sh);
    src += done;
    dst += done;
    samples -= done;
  }
#endif
  // Balance only lowers the side it moves away from: 16384 gives left 16384 (half) and right 32768
  // (unity), and -32768 gives right 0.
  const int32_t leftFactor = balance > 0 ? 32768 - balance : 32768;
  const int32_t rightFactor = balance < 0 ? balance + 32768 : 32768;
  for (LONG i = 0; i + 1 < samples; i += 2) {
    int32_t l = src[i] >> sh;
    int32_t r = src[i + 1] >> sh;
    if (leftFactor != 32768) l = (l * leftFactor) >> 15;
    if (rightFactor != 32768) r = (r * rightFactor) >> 15;
    if (copy) {
      // Shifts and factors never enlarge a sample, so a copy needs neither saturation nor
      // counting.
      dst[i] = static_cast<SHORT>(l);
      dst[i + 1] = static_cast<SHORT>(r);
    } else {
      dst[i] = SatCount(static_cast<int64_t>(dst[i]) + l, g_ClipCountLeft);
      dst[i + 1] = SatCount(static_cast<int64_t>(dst[i + 1]) + r, g_ClipCountRight);
    }
  }
}

void AddStereoBalancedFloat(const float* src, float* dst, LONG samples, LONG balance, LONG, BOOL copy) {
  balance = ClampBalance(balance);
  const float leftFactor = balance > 0 ? (32768 - balance) * (1.0f / 32768.0f) : 1.0f;
  const float rightFactor = balance < 0 ? (balance + 32768) * (1.0f / 32768.0f) : 1.0f;
  LONG i = 0;
#if defined(__SSE2__)
  // Two frames at a time; the factors are exact, so the sums equal the
  // scalar ones.
  const __m128 factors = _mm_setr_ps(leftFactor, rightFactor, leftFactor, rightFactor);
  // Rounds down to whole groups of two frames; the loop after the vector part takes the one frame
  // that may remain.
  const LONG whole = samples & ~LONG{3};
  if (copy) {
    for (; i < whole; i += 4) _mm_storeu_ps(dst + i, _mm_mul_ps(_mm_loadu_ps(src + i), factors));
  } else if (leftFactor == 1.0f && rightFactor == 1.0f) {
    for (; i < whole; i += 4) _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_loadu_ps(src + i)));
  } else {
    for (; i < whole; i += 4)
      _mm_storeu_ps(dst + i, _mm_add_ps(_mm_loadu_ps(dst + i), _mm_mul_ps(_mm_loadu_ps(src + i), factors)));
  }
#endif
  for (; i + 1 < samples; i += 2) {
    float l = src[i] * leftFactor;
    float r = src[i + 1] * rightFactor;
    if (copy) {
      dst[i] = l;
      dst[i + 1] = r;
    } else {
      dst[i] += l;
      dst[i + 1] += r;
    }
  }
}

void AddMonoPanned16(const SHORT* src, SHORT* dst, LONG frames, LONG balance, LONG shift, BOOL copy) {
  const int sh = ClampShift(shift);
  balance = ClampBalance(balance);
  // At either extreme the silent side is not written at all, even when copying, so the destination
  // keeps what it held on that side. The factor alone would not do this: at 32767 it is 1, not 0.
  const bool writeLeft = balance != 32767;
  const bool writeRight = balance != -32768;
  const int32_t leftFactor = balance > 0 ? 32768 - balance : 32768;
  const int32_t rightFactor = balance < 0 ? balance + 32768 : 32768;
  for (LONG i = 0; i < frames; ++i) {
    int32_t s = src[i] >> sh;
    int32_t l = leftFactor == 32768 ? s : (s * leftFactor) >> 15;
    int32_t r = rightFactor == 32768 ? s : (s * rightFactor) >> 15;
    SHORT* d = dst + 2 * i;
    if (copy) {
      if (writeLeft) d[0] = static_cast<SHORT>(l);
      if (writeRight) d[1] = static_cast<SHORT>(r);
    } else {
      if (writeLeft) d[0] = SatCount(static_cast<int64_t>(d[0]) + l, g_ClipCountLeft);
      if (writeRight) d[1] = SatCount(static_cast<int64_t>(d[1]) + r, g_ClipCountRight);
    }
  }
}

void AddMonoPannedFloat(const float* src, float* dst, LONG frames, LONG balance, LONG, BOOL copy) {
  balance = ClampBalance(balance);
  const bool writeLeft = balance != 32767;
  const bool writeRight = balance != -32768;
  const float leftFactor = balance > 0 ? (32768 - balance) * (1.0f / 32768.0f) : 1.0f;
  const float rightFactor = balance < 0 ? (balance + 32768) * (1.0f / 32768.0f) : 1.0f;
  for (LONG i = 0; i < frames; ++i) {
    float s = src[i];
    float* d = dst + 2 * i;
    if (copy) {
      if (writeLeft) d[0] = s * leftFactor;
      if (writeRight) d[1] = s * rightFactor;
    } else {
      if (writeLeft) d[0] += s * leftFactor;
      if (writeRight) d[1] += s * rightFactor;
    }
  }
}

namespace {

// One side ramped, the other at unity. `Stereo` picks a stereo or a mono
// source; `RampRight` the ramped side.
template <bool Stereo, bool RampRight>
void RampedAdd16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy) {
  if (frames < 1) return;
  const int sh = ClampShift(shift);
  // a and b use 32768 as unity. Multiplied by 65536 that is 2^31, which the shift by 31 below
  // undoes.
  int64_t gain = static_cast<int64_t>(a) * 65536;
  // The division truncates towards zero, so the gain cannot overshoot b. From 0 to 32768 over 4
  // frames the gains are 0, 0.25, 0.5 and 0.75; b itself is left to the next buffer.
  const int64_t step = (static_cast<int64_t>(b) * 65536 - gain) / frames;
  for (LONG i = 0; i < frames; ++i) {
    int32_t l = (Stereo ? src[2 * i] : src[i]) >> sh;
    int32_t r = (Stereo ? src[2 * i + 1] : src[i]) >> sh;
    if (RampRight)
      r = static_cast<int32_t>((static_cast<int64_t>(r) * gain) >> 31);
    else
      l = static_cast<int32_t>((static_cast<int64_t>(l) * gain) >> 31);
    SHORT* d = dst + 2 * i;
    if (copy) {
      // The copy narrows without saturating, so it relies on a and b lying between 0 and 32768.
      d[0] = static_cast<SHORT>(l);
      d[1] = static_cast<SHORT>(r);
    } else {
      d[0] = SatCount(static_cast<int64_t>(d[0]) + l, g_ClipCountLeft);
      d[1] = SatCount(static_cast<int64_t>(d[1]) + r, g_ClipCountRight);
    }
    gain += step;
  }
}

template <bool Stereo, bool RampRight>
void RampedAddFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy) {
  if (frames < 1) return;
  // Double precision keeps the rounding error of the repeated addition small over a long buffer.
  double gain = a / 32768.0;
  const double step = (b / 32768.0 - gain) / frames;
  for (LONG i = 0; i < frames; ++i) {
    float l = Stereo ? src[2 * i] : src[i];
    float r = Stereo ? src[2 * i + 1] : src[i];
    if (RampRight)
      r = static_cast<float>(r * gain);
    else
      l = static_cast<float>(l * gain);
    float* d = dst + 2 * i;
    if (copy) {
      d[0] = l;
      d[1] = r;
    } else {
      d[0] += l;
      d[1] += r;
    }
    gain += step;
  }
}

}  // namespace

void AddRampedLeft16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy) {
  RampedAdd16<true, false>(src, dst, frames, a, b, shift, copy);
}
void AddRampedRight16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy) {
  RampedAdd16<true, true>(src, dst, frames, a, b, shift, copy);
}
void AddMonoRampedLeft16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy) {
  RampedAdd16<false, false>(src, dst, frames, a, b, shift, copy);
}
void AddMonoRampedRight16(const SHORT* src, SHORT* dst, LONG frames, LONG a, LONG b, LONG shift, BOOL copy) {
  RampedAdd16<false, true>(src, dst, frames, a, b, shift, copy);
}
void AddRampedLeftFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy) {
  RampedAddFloat<true, false>(src, dst, frames, a, b, copy);
}
void AddRampedRightFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy) {
  RampedAddFloat<true, true>(src, dst, frames, a, b, copy);
}
void AddMonoRampedLeftFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy) {
  RampedAddFloat<false, false>(src, dst, frames, a, b, copy);
}
void AddMonoRampedRightFloat(const float* src, float* dst, LONG frames, LONG a, LONG b, BOOL copy) {
  RampedAddFloat<false, true>(src, dst, frames, a, b, copy);
}

// ---- Linear resampling ------------------------------------------------------------

void ResetLinearResampler(LinearResampler* state) { *state = LinearResampler{}; }

namespace {

// Bytes is the size of one input and output sample (2 or 3).
template <int Channels, int Bytes>
LONG ResampleStream(LinearResampler* state, LONG samples, LONG step) {
  const BYTE* in = static_cast<const BYTE*>(state->lr_In);
  BYTE* out = static_cast<BYTE*>(state->lr_Out);
  // Without both pointers or with a step that is not positive, nothing is written and the state
  // stays as it was.
  if (!in || !out || step <= 0) return 0;
  int64_t fraction = state->lr_Fraction;
  int32_t previous[2] = {state->lr_Previous[0], state->lr_Previous[1]};
  int32_t current[2] = {state->lr_Current[0], state->lr_Current[1]};
  LONG consumed = 0;
  // `samples` sets the output length; the input used depends on the step, so the caller must
  // provide enough input frames for it.
  const LONG frames = samples / Channels;
  for (LONG f = 0; f < frames; ++f) {
    fraction += step;
    // Each whole 65536 takes one input frame. With step 98304 (speed 1.5) and fraction 0, the
    // first output takes one frame and leaves 32768, and the second takes two and leaves 0.
    while (fraction > 65535) {
      fraction -= 65536;
      for (int c = 0; c < Channels; ++c) {
        previous[c] = current[c];
        current[c] = Bytes == 2 ? reinterpret_cast<const SHORT*>(in)[c] : Read24(in + 3 * c);
      }
      in += Channels * Bytes;
      ++consumed;
    }
    for (int c = 0; c < Channels; ++c) {
      // Interpolates between the last two frames taken, so the output lags by one frame: at
      // fraction 0 it is `previous`. The result lies between the two samples and needs no clamp;
      // the product is 64-bit because a 24-bit difference times the fraction exceeds 32 bits.
      int32_t y = previous[c] + static_cast<int32_t>((fraction * (current[c] - previous[c])) >> 16);
      if (Bytes == 2)
        reinterpret_cast<SHORT*>(out)[c] = static_cast<SHORT>(y);
      else
        Write24(out + 3 * c, y);
    }
    out += Channels * Bytes;
  }
  // The advanced pointers, the fraction and both frames are stored so that the next call goes on
  // exactly where this one stopped.
  state->lr_In = in;
  state->lr_Out = out;
  state->lr_Fraction = static_cast<LONG>(fraction);
  for (int c = 0; c < Channels; ++c) {
    state->lr_Previous[c] = previous[c];
    state->lr_Current[c] = current[c];
  }
  return consumed;
}

// One state per sample width for the whole program, so two streams resampled alternately through
// these would interpolate across each other's frames.
LinearResampler g_Resample16State;
LinearResampler g_Resample24State;

// Drops the sign, so a negative speed gives the same step as a positive one. A speed below 1/65536
// becomes step 0, for which the resampler writes nothing.
LONG StepFor(double speed) { return static_cast<LONG>(std::fabs(speed) * 65536.0); }

}  // namespace

// These four expect lr_In and lr_Out to be set by the caller. The count of frames taken is not
// returned, but the advanced lr_In shows it.
void ResampleLinear16Stereo(LinearResampler* state, LONG samples, LONG step16_16) {
  ResampleStream<2, 2>(state, samples, step16_16);
}
void ResampleLinear16Mono(LinearResampler* state, LONG samples, LONG step16_16) {
  ResampleStream<1, 2>(state, samples, step16_16);
}
void ResampleLinear24Stereo(LinearResampler* state, LONG samples, LONG step16_16) {
  ResampleStream<2, 3>(state, samples, step16_16);
}
void ResampleLinear24Mono(LinearResampler* state, LONG samples, LONG step16_16) {
  ResampleStream<1, 3>(state, samples, step16_16);
}

// Returns the input frames taken, not the output written, so the caller can advance its source.
// Other channel counts than 1 and 2 write nothing and return 0.
LONG Resample16(SHORT* out, const SHORT* in, LONG samples, double speed, LONG channels) {
  g_Resample16State.lr_In = in;
  g_Resample16State.lr_Out = out;
  if (channels == 2) return ResampleStream<2, 2>(&g_Resample16State, samples, StepFor(speed));
  if (channels == 1) return ResampleStream<1, 2>(&g_Resample16State, samples, StepFor(speed));
  return 0;
}

LONG Resample24(BYTE* out, const BYTE* in, LONG samples, double speed, LONG channels) {
  g_Resample24State.lr_In = in;
  g_Resample24State.lr_Out = out;
  if (channels == 2) return ResampleStream<2, 3>(&g_Resample24State, samples, StepFor(speed));
  if (channels == 1) return ResampleStream<1, 3>(&g_Resample24State, samples, StepFor(speed));
  return 0;
}

LONG ResampleUnit16(AudioOutUnit* unit, SHORT* out, const SHORT* in, LONG samples, double speed, LONG channels) {
  // The 16-bit and 24-bit versions share the unit's one state, and the format test keeps frames of
  // one scale from being interpolated with the other's.
  if (!unit || unit->pu_OutputFormat != 0) return 0;
  LinearResampler& state = unit->pu_Resample;
  state.lr_In = in;
  state.lr_Out = out;
  if (channels == 2) return ResampleStream<2, 2>(&state, samples, StepFor(speed));
  if (channels == 1) return ResampleStream<1, 2>(&state, samples, StepFor(speed));
  return 0;
}

LONG ResampleUnit24(AudioOutUnit* unit, BYTE* out, const BYTE* in, LONG samples, double speed, LONG channels) {
  if (!unit || unit->pu_OutputFormat != OUTPUT_PCM24) return 0;
  LinearResampler& state = unit->pu_Resample;
  state.lr_In = in;
  state.lr_Out = out;
  if (channels == 2) return ResampleStream<2, 3>(&state, samples, StepFor(speed));
  if (channels == 1) return ResampleStream<1, 3>(&state, samples, StepFor(speed));
  return 0;
}

// Clears the two program-wide states only; the state inside each output unit is not touched.
void ResetProgramResamplers() {
  ResetLinearResampler(&g_Resample16State);
  ResetLinearResampler(&g_Resample24State);
}
