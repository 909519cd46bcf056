// Processor detection and the SSE kernels of the sample store: the large
// memory copy and clear. Which implementation runs is decided per call from
// the program-wide processor record, filled once before main by the
// processor detection and narrowed by the system options.
#pragma once

#include <cstddef>

#include "host/base/Types.h"

// The program-wide processor record; the bytes are in this order.
struct ProcessorRecord {
  BYTE mmxUsable;   // MMX in use (MMX present at start)
  BYTE mmxPresent;  // the processor has MMX
  BYTE sseUsable;   // the user's choice in the system options (SSE present at start)
  BYTE ssePresent;  // the processor has SSE
  BYTE sseEnabled;  // 1 when SSE is present
};
static_assert(sizeof(ProcessorRecord) == 5);

// The processor information block filled by DetectProcessor (60 bytes).
struct ProcessorInfo {
  DWORD stepping;   // signature bits 0-3
  DWORD model;      // signature bits 4-7
  DWORD family;     // signature bits 8-11
  DWORD mmx;        // feature bit 23
  DWORD sse;        // feature bit 25
  DWORD signature;  // CPUID level 1, first word
  DWORD features;   // CPUID level 1, feature word
  char vendor[16];  // the 12 vendor characters of level 0 in CPUID order, zero-terminated
  char name[16];    // the processor name by family (ProcessorFamilyName), zero-terminated
};
static_assert(sizeof(ProcessorInfo) == 60);

// The record and the information block of this program run. Both are zero
// until InitProcessorRecord runs; it runs as a static initialiser ahead of
// every ordinary one, and zero bytes only select the plain kernels. Tests may
// set the record's bytes directly to pick a path.
extern ProcessorRecord g_ProcessorRecord;
extern ProcessorInfo g_ProcessorInfo;

// Fills the information block from CPUID levels 0 and 1. A processor without
// CPUID (or a build for another architecture) leaves the block zeroed.
void DetectProcessor(ProcessorInfo* info);
// The processor name for the family and SSE flag of an information block:
// 3 "x386", 4 "x486", 5 "Pentium", 6 "Pentium II" ("Pentium III" with SSE),
// 15 "Pentium 4", any other family "".
const char* ProcessorFamilyName(const ProcessorInfo& info);
// Runs the detection into g_ProcessorInfo and fills g_ProcessorRecord.
void InitProcessorRecord();

// What the out-of-memory report prints of the processor.
const char* ProcessorNameText();
const char* ProcessorVendorText();
BOOL ProcessorHasMmx();
BOOL ProcessorHasSse();

// SIMD is active when SSE is both usable (the user's choice) and enabled.
inline bool SimdActive() { return g_ProcessorRecord.sseUsable != 0 && g_ProcessorRecord.sseEnabled != 0; }

// With SIMD active, sets the calling thread's SSE control and status word to
// 0x9F80: all exceptions masked, denormal results flushed to zero, rounding
// to nearest. Without SIMD it changes nothing.
void SetSimdControl();

// Copies count bytes; the regions do not overlap.
void FastMemCopy(void* destination, const void* source, size_t count);
// Sets count bytes to 0. With SIMD active the range is tested first and an
// invalid range is left untouched.
void FastMemZero(void* destination, size_t count);

// ---- Equaliser kernels ------------------------------------------------------------

struct EqFilterState;

// The peak-band recurrence of the track equaliser (band state words as the
// equaliser keeps them) over `frames` interleaved stereo frames, `frameStep`
// samples apart, in place. Both channels run in one pass. The two-band
// kernels apply the second band to each output of the first. The 16-bit
// kernels filter in float and store clipped to 16 bits, the left result
// truncated toward zero and the right one rounded to nearest. Each does
// nothing unless `channels` is 2.
void EqStereoFloat2(EqFilterState* first, EqFilterState* second, float* samples, LONG frames, LONG channels,
                    LONG frameStep);
void EqStereoFloat1(EqFilterState* band, float* samples, LONG frames, LONG channels, LONG frameStep);
void EqStereo16x2(EqFilterState* first, EqFilterState* second, SHORT* samples, LONG frames, LONG channels,
                  LONG frameStep);
void EqStereo16x1(EqFilterState* band, SHORT* samples, LONG frames, LONG channels, LONG frameStep);
