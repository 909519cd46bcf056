// Processor detection and the fast copy and clear kernels.
#include "trelvo/store/VectorKernels.h"

#include <cstdint>
#include <cstring>

#include "host/base/Strings.h"
#include "host/kernel/Memory.h"
#include "trelvo/engine/TrackEffectState.h"

#if defined(__i386__) || defined(__x86_64__)
#include <cpuid.h>
#include <xmmintrin.h>
#define TRELVO_X86 1
// The SSE paths are compiled for SSE whatever the build's baseline; they only
// run when the processor record says SSE is there.
#define TRELVO_SSE __attribute__((target("sse")))
#else
#define TRELVO_X86 0
#endif

// Both globals are zeroed at load rather than by a constructor, so no later initialiser wipes what
// InitProcessorRecord stores in them.
ProcessorRecord g_ProcessorRecord;
ProcessorInfo g_ProcessorInfo;

namespace {

// The record is filled ahead of every static initialiser of default
// priority, so that a kernel called from one already sees the processor.
struct ProcessorRecordInit {
  ProcessorRecordInit() { InitProcessorRecord(); }
};
// GCC reserves priorities up to 100 for itself, so 101 is the earliest a program may ask for. A
// larger number would let other prioritised initialisers run while the record is still zero.
ProcessorRecordInit s_processorRecordInit __attribute__((init_priority(101)));

// Below this size the plain copy and clear run even with SIMD active.
constexpr size_t kFastSize = 0x40000;
// One run is 128 blocks of 32 bytes, and a block is two SSE registers.
constexpr size_t kRun = 4096;
constexpr size_t kBlock = 32;

// The plain paths: the C library's copy and clear, which work word-wise and
// then byte-wise on the rest like the plain loops they stand for, at the
// speed of this machine's best string instructions.
inline void PlainCopy(BYTE* d, const BYTE* s, size_t count) {
  // The count test lets an empty copy come with null pointers, which memcpy does not allow even
  // for 0 bytes.
  if (count) std::memcpy(d, s, count);
}

inline void PlainZero(BYTE* d, size_t count) {
  if (count) std::memset(d, 0, count);
}

#if TRELVO_X86
// The attributes let the word be read at any address and over data of any type, without alignment
// or aliasing trouble.
typedef uint32_t UnalignedWord __attribute__((aligned(1), may_alias));

// Reads one word so that its page is brought in ahead of the copy.
inline void TouchWord(const BYTE* p) { (void)*reinterpret_cast<const volatile UnalignedWord*>(p); }

TRELVO_SSE inline void PrefetchNta(const BYTE* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA); }

// One 32-byte block: unaligned loads, non-temporal stores to a 16-byte
// aligned destination.
TRELVO_SSE inline void StreamBlock(BYTE* d, const BYTE* s) {
  __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(s));
  __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(s + 16));
  // The streaming store faults unless d is a multiple of 16, so callers must align the destination
  // first. The source may stand anywhere.
  _mm_stream_ps(reinterpret_cast<float*>(d), a);
  _mm_stream_ps(reinterpret_cast<float*>(d + 16), b);
}

// Copies in four stages: single bytes up to alignment, whole runs, whole blocks, single bytes
// again. With d 4 bytes past a 16-byte boundary and count 262,244, that is 12 bytes, 64 runs, 2
// blocks and 24 bytes.
TRELVO_SSE void StreamCopy(BYTE* d, const BYTE* s, size_t count) {
  while ((reinterpret_cast<uintptr_t>(d) & 15) != 0 && count != 0) {
    *d++ = *s++;
    --count;
  }
  size_t runs = count / kRun;
  for (size_t r = 0; r < runs; ++r) {
    TouchWord(s);
    // The next run is touched only when it is a whole one, so the read stays inside the source.
    if (r + 1 < runs) TouchWord(s + kRun);
    for (size_t off = 0; off < kRun; off += kBlock) PrefetchNta(s + off);
    for (size_t off = 0; off < kRun; off += kBlock) StreamBlock(d + off, s + off);
    s += kRun;
    d += kRun;
  }
  count -= runs * kRun;
  size_t blocks = count / kBlock;
  for (size_t i = 0; i < blocks; ++i) PrefetchNta(s + i * kBlock);
  for (size_t i = 0; i < blocks; ++i) {
    StreamBlock(d, s);
    s += kBlock;
    d += kBlock;
  }
  for (count -= blocks * kBlock; count; --count) *d++ = *s++;
  // Streaming stores are weakly ordered. The fence puts them ahead of any later store, such as a
  // flag telling another thread that the data is ready.
  _mm_sfence();
}

// Follows the same stages as StreamCopy, but has no source to fetch and so goes straight to
// 32-byte blocks. The alignment loop also ends on count, so a short range is not overrun.
TRELVO_SSE void StreamZero(BYTE* d, size_t count) {
  while ((reinterpret_cast<uintptr_t>(d) & 15) != 0 && count != 0) {
    *d++ = 0;
    --count;
  }
  const __m128 zero = _mm_setzero_ps();
  size_t blocks = count / kBlock;  // whole 4,096-byte runs are 128 of these
  for (size_t i = 0; i < blocks; ++i) {
    _mm_stream_ps(reinterpret_cast<float*>(d), zero);
    _mm_stream_ps(reinterpret_cast<float*>(d + 16), zero);
    d += kBlock;
  }
  for (count -= blocks * kBlock; count; --count) *d++ = 0;
  _mm_sfence();
}

// 0x1F80 holds the six exception masks and 0x8000 is flush-to-zero. The whole register is
// replaced, so a rounding mode set earlier and any recorded exception flags are lost.
TRELVO_SSE void LoadSimdControlWord() { _mm_setcsr(0x9F80); }
#endif

}  // namespace

const char* ProcessorFamilyName(const ProcessorInfo& info) {
  switch (info.family) {
    case 3:
      return "x386";
    case 4:
      return "x486";
    case 5:
      return "Pentium";
    case 6:
      // Depends on info.sse, so the flags must be decoded before this is called, as
      // DetectProcessor does.
      return info.sse ? "Pentium III" : "Pentium II";
    case 15:
      return "Pentium 4";
    default:
      return "";
  }
}

void DetectProcessor(ProcessorInfo* info) {
  // Clearing first means that each early exit leaves zero flags and empty strings.
  std::memset(info, 0, sizeof *info);
#if TRELVO_X86
  unsigned int a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid answers 0 where the processor has no CPUID instruction.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return;
  // CPUID gives the vendor text in the order EBX, EDX, ECX. The 12 characters leave the last 4
  // bytes of the cleared field as terminator.
  std::memcpy(info->vendor, &b, 4);
  std::memcpy(info->vendor + 4, &d, 4);
  std::memcpy(info->vendor + 8, &c, 4);
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    info->signature = a;
    info->features = d;
  }
  // Only the base fields are decoded. Signature 0x6F6 gives stepping 6, model 15 and family 6. If
  // level 1 was refused, the signature is 0, and so the family is 0 and the name empty.
  info->stepping = info->signature & 15;
  info->model = (info->signature >> 4) & 15;
  info->family = (info->signature >> 8) & 15;
  info->mmx = (info->features >> 23) & 1;
  info->sse = (info->features >> 25) & 1;
  host::CopyBounded(info->name, sizeof info->name, ProcessorFamilyName(*info));
#endif
}

// Calling this again puts sseUsable back to the detected value and so drops a choice made since.
void InitProcessorRecord() {
  DetectProcessor(&g_ProcessorInfo);
  BYTE mmx = g_ProcessorInfo.mmx ? 1 : 0;
  BYTE sse = g_ProcessorInfo.sse ? 1 : 0;
  g_ProcessorRecord.mmxUsable = mmx;
  g_ProcessorRecord.mmxPresent = mmx;
  g_ProcessorRecord.sseUsable = sse;
  g_ProcessorRecord.ssePresent = sse;
  g_ProcessorRecord.sseEnabled = sse;
}

const char* ProcessorNameText() { return g_ProcessorInfo.name; }
const char* ProcessorVendorText() { return g_ProcessorInfo.vendor; }
BOOL ProcessorHasMmx() { return g_ProcessorRecord.mmxPresent ? TRUE : FALSE; }
BOOL ProcessorHasSse() { return g_ProcessorRecord.ssePresent ? TRUE : FALSE; }

void SetSimdControl() {
#if TRELVO_X86
  if (SimdActive()) LoadSimdControlWord();
#endif
}

void FastMemCopy(void* destination, const void* source, size_t count) {
  BYTE* d = static_cast<BYTE*>(destination);
  const BYTE* s = static_cast<const BYTE*>(source);
#if TRELVO_X86
  // Both conditions are needed: 262,143 bytes still take the plain copy, 262,144 are streamed.
  if (SimdActive() && count >= kFastSize) {
    StreamCopy(d, s, count);
    return;
  }
#endif
  PlainCopy(d, s, count);
}

void FastMemZero(void* destination, size_t count) {
  BYTE* d = static_cast<BYTE*>(destination);
  if (SimdActive()) {
    // The test covers small ranges too, which then go on to PlainZero. Without SIMD the range is
    // written untested.
    if (IsBadWritePtr(destination, count)) return;
#if TRELVO_X86
    if (count >= kFastSize) {
      StreamZero(d, count);
      return;
    }
#endif
  }
  PlainZero(d, count);
}

// ---- Equaliser kernels ------------------------------------------------------------

namespace {

#if TRELVO_X86
// One peak band for both channels: lane 0 left, lane 1 right. The lanes run
// the same single-precision operations in the same order as the plain band
// filter, so both give the same results.
struct PeakLanes {
  // The coefficients are repeated in all lanes. u1 and u2 are the last two inputs after gain, a1
  // and a2 the last two results of the recurrence, newest first.
  __m128 g, c2, c3, c4, c5;
  __m128 u1, u2, a1, a2;
};

TRELVO_SSE PeakLanes LoadPeak(const EqFilterState* s) {
  PeakLanes p;
  p.g = _mm_set1_ps(s->efs_Gain);
  p.c2 = _mm_set1_ps(s->efs_Coef[1]);
  p.c3 = _mm_set1_ps(s->efs_Coef[2]);
  p.c4 = _mm_set1_ps(s->efs_Coef[3]);
  p.c5 = _mm_set1_ps(s->efs_Coef[4]);
  // _mm_set_ps takes the highest lane first, so the last argument, left, lands in lane 0. Lanes 2
  // and 3 carry zeros.
  p.u1 = _mm_set_ps(0.0f, 0.0f, s->efs_InRight[0], s->efs_InLeft[0]);
  p.u2 = _mm_set_ps(0.0f, 0.0f, s->efs_InRight[1], s->efs_InLeft[1]);
  p.a1 = _mm_set_ps(0.0f, 0.0f, s->efs_OutRight[0], s->efs_OutLeft[0]);
  p.a2 = _mm_set_ps(0.0f, 0.0f, s->efs_OutRight[1], s->efs_OutLeft[1]);
  return p;
}

// Only the histories go back, so that the next call continues the signal where this one ended. The
// gain and coefficients are never changed here.
TRELVO_SSE void StorePeak(const PeakLanes& p, EqFilterState* s) {
  float v[4];
  _mm_storeu_ps(v, p.u1);
  s->efs_InLeft[0] = v[0];
  s->efs_InRight[0] = v[1];
  _mm_storeu_ps(v, p.u2);
  s->efs_InLeft[1] = v[0];
  s->efs_InRight[1] = v[1];
  _mm_storeu_ps(v, p.a1);
  s->efs_OutLeft[0] = v[0];
  s->efs_OutRight[0] = v[1];
  _mm_storeu_ps(v, p.a2);
  s->efs_OutLeft[1] = v[0];
  s->efs_OutRight[1] = v[1];
}

// The value a is u passed through a second-order all-pass, and y mixes their sum and difference.
// Where a equals u the gain is 2 x c4, and where a is -u it is 2 x c5: with c4 0.5 and c5 1, the
// band centre is doubled and far frequencies pass unchanged.
TRELVO_SSE inline __m128 PeakStep(PeakLanes& p, __m128 x) {
  const __m128 sign = _mm_set1_ps(-0.0f);
  const __m128 tiny = _mm_set1_ps(1e-30f);
  __m128 u = _mm_mul_ps(p.g, x);
  __m128 a = _mm_add_ps(p.u2, _mm_mul_ps(p.c2, u));
  a = _mm_add_ps(a, _mm_mul_ps(p.c3, p.u1));
  a = _mm_sub_ps(a, _mm_mul_ps(p.c3, p.a1));
  a = _mm_sub_ps(a, _mm_mul_ps(p.c2, p.a2));
  __m128 y = _mm_add_ps(_mm_mul_ps(_mm_add_ps(u, a), p.c4), _mm_mul_ps(_mm_sub_ps(u, a), p.c5));
  // The shift must follow the computation of a, which needs the old values, and the older slot
  // must be filled before the newer is overwritten.
  p.u2 = p.u1;
  p.u1 = u;
  p.a2 = p.a1;
  // Histories that have died away are stored as 0.
  p.a1 = _mm_andnot_ps(_mm_cmple_ps(_mm_andnot_ps(sign, a), tiny), a);
  return y;
}

TRELVO_SSE void EqFloat(EqFilterState* first, EqFilterState* second, float* samples, LONG frames, LONG step) {
  PeakLanes a = LoadPeak(first);
  // Both states are loaded before the loop and stored after it, so first and second must be
  // different objects. With a single band, b is just a filler copy.
  PeakLanes b = second ? LoadPeak(second) : a;
  for (LONG i = 0; i < frames; ++i) {
    float* f = samples + static_cast<size_t>(i) * step;
    __m128 y = PeakStep(a, _mm_set_ps(0.0f, 0.0f, f[1], f[0]));
    if (second) y = PeakStep(b, y);
    float v[4];
    _mm_storeu_ps(v, y);
    f[0] = v[0];
    f[1] = v[1];
  }
  StorePeak(a, first);
  if (second) StorePeak(b, second);
}

TRELVO_SSE void Eq16(EqFilterState* first, EqFilterState* second, SHORT* samples, LONG frames, LONG step) {
  PeakLanes a = LoadPeak(first);
  PeakLanes b = second ? LoadPeak(second) : a;
  const __m128 hi = _mm_set1_ps(32767.0f);
  const __m128 lo = _mm_set1_ps(-32768.0f);
  for (LONG i = 0; i < frames; ++i) {
    SHORT* f = samples + static_cast<size_t>(i) * step;
    __m128 y = PeakStep(a, _mm_set_ps(0.0f, 0.0f, static_cast<float>(f[1]), static_cast<float>(f[0])));
    if (second) y = PeakStep(b, y);
    // Clipping has to precede the conversion: 40000 becomes 32767 here, while cut to 16 bits
    // unclipped it would wrap to a negative value.
    y = _mm_min_ps(_mm_max_ps(y, lo), hi);
    f[0] = static_cast<SHORT>(_mm_cvttss_si32(y));
    // The shuffle brings the right lane down to lane 0. This conversion follows the thread's
    // rounding mode, so under round-to-nearest 100.7 gives 101 on the right, but 100 on the left.
    f[1] = static_cast<SHORT>(_mm_cvtss_si32(_mm_shuffle_ps(y, y, 1)));
  }
  StorePeak(a, first);
  if (second) StorePeak(b, second);
}
#else
// The same recurrence one channel at a time.
float PeakStep(EqFilterState* s, float x, int right) {
  // The pointers lead into the state itself, so the histories are updated with each sample and
  // need no load or store around the loop.
  float* u = right ? s->efs_InRight : s->efs_InLeft;
  float* o = right ? s->efs_OutRight : s->efs_OutLeft;
  const float c2 = s->efs_Coef[1], c3 = s->efs_Coef[2];
  float in = s->efs_Gain * x;
  float a = u[1] + c2 * in;
  a = a + c3 * u[0];
  a = a - c3 * o[0];
  a = a - c2 * o[1];
  float y = (in + a) * s->efs_Coef[3] + (in - a) * s->efs_Coef[4];
  u[1] = u[0];
  u[0] = in;
  o[1] = o[0];
  o[0] = (a < 0 ? -a : a) <= 1e-30f ? 0.0f : a;
  return y;
}

void EqFloat(EqFilterState* first, EqFilterState* second, float* samples, LONG frames, LONG step) {
  for (LONG i = 0; i < frames; ++i) {
    float* f = samples + static_cast<size_t>(i) * step;
    for (int c = 0; c < 2; ++c) {
      // c picks the sample and its history together, so the channels never mix, although they are
      // filtered in turn.
      float y = PeakStep(first, f[c], c);
      if (second) y = PeakStep(second, y, c);
      f[c] = y;
    }
  }
}

void Eq16(EqFilterState* first, EqFilterState* second, SHORT* samples, LONG frames, LONG step) {
  for (LONG i = 0; i < frames; ++i) {
    SHORT* f = samples + static_cast<size_t>(i) * step;
    for (int c = 0; c < 2; ++c) {
      float y = PeakStep(first, f[c], c);
      if (second) y = PeakStep(second, y, c);
      y = y > 32767.0f ? 32767.0f : (y < -32768.0f ? -32768.0f : y);
      f[c] = static_cast<SHORT>(c == 0 ? static_cast<LONG>(y) : static_cast<LONG>(__builtin_nearbyintf(y)));
    }
  }
}
#endif

}  // namespace

void EqStereoFloat2(EqFilterState* first, EqFilterState* second, float* samples, LONG frames, LONG channels,
                    LONG frameStep) {
  // Both bands are required: a null second skips the whole call rather than applying the first
  // alone.
  if (channels != 2 || !first || !second || !samples || frames < 1) return;
  EqFloat(first, second, samples, frames, frameStep);
}

void EqStereoFloat1(EqFilterState* band, float* samples, LONG frames, LONG channels, LONG frameStep) {
  if (channels != 2 || !band || !samples || frames < 1) return;
  // The null second band switches off the second pass in EqFloat.
  EqFloat(band, nullptr, samples, frames, frameStep);
}

void EqStereo16x2(EqFilterState* first, EqFilterState* second, SHORT* samples, LONG frames, LONG channels,
                  LONG frameStep) {
  if (channels != 2 || !first || !second || !samples || frames < 1) return;
  // The signal stays float between the bands and is clipped once, at the end. If the first band
  // gives 40000 and the second halves it, the result is 20000, whereas two EqStereo16x1 calls
  // would clip first and give 16383 on the left.
  Eq16(first, second, samples, frames, frameStep);
}

void EqStereo16x1(EqFilterState* band, SHORT* samples, LONG frames, LONG channels, LONG frameStep) {
  if (channels != 2 || !band || !samples || frames < 1) return;
  Eq16(band, nullptr, samples, frames, frameStep);
}
