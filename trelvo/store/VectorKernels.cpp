// Processor detection and the fast copy and clear kernels.
#include "trelvo/store/VectorKernels.h"

#include <cstdint>
#include <cstring>

#include "host/base/Strings.h"
#include "host/kernel/Memory.h"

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

ProcessorRecord g_ProcessorRecord;
ProcessorInfo g_ProcessorInfo;

namespace {

// The record is filled ahead of every static initialiser of default
// priority, so that a kernel called from one already sees the processor.
struct ProcessorRecordInit {
  ProcessorRecordInit() { InitProcessorRecord(); }
};
ProcessorRecordInit s_processorRecordInit __attribute__((init_priority(101)));

// Below this size the plain copy and clear run even with SIMD active.
constexpr size_t kFastSize = 0x40000;
constexpr size_t kRun = 4096;
constexpr size_t kBlock = 32;

// The plain paths: the C library's copy and clear, which work word-wise and
// then byte-wise on the rest like the plain loops they stand for, at the
// speed of this machine's best string instructions.
inline void PlainCopy(BYTE* d, const BYTE* s, size_t count) {
  if (count) std::memcpy(d, s, count);
}

inline void PlainZero(BYTE* d, size_t count) {
  if (count) std::memset(d, 0, count);
}

#if TRELVO_X86
typedef uint32_t UnalignedWord __attribute__((aligned(1), may_alias));

// Reads one word so that its page is brought in ahead of the copy.
inline void TouchWord(const BYTE* p) { (void)*reinterpret_cast<const volatile UnalignedWord*>(p); }

TRELVO_SSE inline void PrefetchNta(const BYTE* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_NTA); }

// One 32-byte block: unaligned loads, non-temporal stores to a 16-byte
// aligned destination.
TRELVO_SSE inline void StreamBlock(BYTE* d, const BYTE* s) {
  __m128 a = _mm_loadu_ps(reinterpret_cast<const float*>(s));
  __m128 b = _mm_loadu_ps(reinterpret_cast<const float*>(s + 16));
  _mm_stream_ps(reinterpret_cast<float*>(d), a);
  _mm_stream_ps(reinterpret_cast<float*>(d + 16), b);
}

TRELVO_SSE void StreamCopy(BYTE* d, const BYTE* s, size_t count) {
  while ((reinterpret_cast<uintptr_t>(d) & 15) != 0 && count != 0) {
    *d++ = *s++;
    --count;
  }
  size_t runs = count / kRun;
  for (size_t r = 0; r < runs; ++r) {
    TouchWord(s);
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
  _mm_sfence();
}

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
      return info.sse ? "Pentium III" : "Pentium II";
    case 15:
      return "Pentium 4";
    default:
      return "";
  }
}

void DetectProcessor(ProcessorInfo* info) {
  std::memset(info, 0, sizeof *info);
#if TRELVO_X86
  unsigned int a = 0, b = 0, c = 0, d = 0;
  // __get_cpuid answers 0 where the processor has no CPUID instruction.
  if (!__get_cpuid(0, &a, &b, &c, &d)) return;
  std::memcpy(info->vendor, &b, 4);
  std::memcpy(info->vendor + 4, &d, 4);
  std::memcpy(info->vendor + 8, &c, 4);
  if (__get_cpuid(1, &a, &b, &c, &d)) {
    info->signature = a;
    info->features = d;
  }
  info->stepping = info->signature & 15;
  info->model = (info->signature >> 4) & 15;
  info->family = (info->signature >> 8) & 15;
  info->mmx = (info->features >> 23) & 1;
  info->sse = (info->features >> 25) & 1;
  host::CopyBounded(info->name, sizeof info->name, ProcessorFamilyName(*info));
#endif
}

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
