// Sample pointers: cursors on one channel that stand on one block at a time,
// hold that block's memory (a page for file-stored channels) and move block by
// block. Reading converts to float, writing converts from float with clipping
// and, for 16-bit channels, optional dither.
//
// The per-sample operations below touch only the pointer (type switch, one
// memory access, one compare with the block end); locks are taken only at
// block edges, in NextPage and PrevPage.
#pragma once

#include <cmath>

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Progress.h"

struct SampleInfo;
struct BlockEntry;
struct PageEntry;
class ProgressTracker;

// Access flags.
enum : DWORD {
  VP_WRITE = 0x2,     // pages entered become dirty
  VP_OVERVIEW = 0x4,  // bring the overview up to date for every block left
};

struct VPointer : ListNode {
  SampleInfo* vp_SI;
  BlockEntry* vp_Block;
  LONG vp_Type;  // 1 signed 8-bit, 2 signed 16-bit, 4 float (also the step in bytes)
  BYTE* vp_Current;
  BYTE* vp_BlockStart;
  BYTE* vp_BlockEnd;
  DWORD vp_Access;
  ProgressRange vp_Progress;
  ProgressTracker* vp_Tracker;
  LONG vp_Overruns;
  LONG vp_UserWord;
  VPointer* vp_LinkedOverview;
  const float* vp_Noise;  // into the dither noise table, chosen on each block entry
  LONG vp_Failed;         // the block could not be entered: reads give 0, writes are dropped
  PageEntry* vp_Page;     // the page claim the pointer holds (null for RAM blocks and when failed)
};

VPointer* CreateVPointer(SampleInfo* si, LONGLONG sample, DWORD access, LONG type, const char* file, long line,
                         LONG userWord);
VPointer* CreateBytePointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line, LONG userWord);
VPointer* CreateShortPointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line,
                             LONG userWord);
VPointer* CreateFloatPointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line,
                             LONG userWord);
VPointer* CreatePointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line, LONG userWord);
LONG FreeVPointer(VPointer* pointer, const char* file, long line);
int MovePointer(VPointer* pointer, LONGLONG sample);

int NextPage(VPointer* p);
int PrevPage(VPointer* p);
void BuildSubSampleForPage(VPointer* p, int keep);
void BuildOverviewBlock(SampleInfo* si, LONGLONG firstSample, LONGLONG count, const void* data);

// --- Per-sample access --------------------------------------------------------

namespace vpointer_detail {

// Float to integer by truncation toward zero after clipping (NaN gives 0).
inline LONG ClipTruncate(float value, float low, float high) {
  if (value >= high) return static_cast<LONG>(high);
  if (value <= low) return static_cast<LONG>(low);
  if (value != value) return 0;
  return static_cast<LONG>(value);
}

// 16-bit dithered value: the noise (scaled by 1/256 in single precision) is
// added, the sum rounded to the nearest integer (ties to even), then clipped.
inline LONG DitherRound16(const VPointer* p, float value) {
  const float noise = p->vp_Noise[(p->vp_Current - p->vp_BlockStart) / 2] * 0.00390625f;
  const float sum = value + noise;
  if (sum >= 32767.0f) return 32767;
  if (sum <= -32768.0f) return -32768;
  if (sum != sum) return 0;
  return static_cast<LONG>(std::lrint(sum));
}

inline LONG To16(float value) {
  const float scaled = value * 32768.0f;
  if (scaled >= 32767.0f) return 32767;
  if (scaled <= -32768.0f) return -32768;
  if (scaled != scaled) return 0;
  return static_cast<LONG>(scaled);
}

}  // namespace vpointer_detail

inline float GetSample(VPointer* p) {
  switch (p->vp_Type) {
    case 1: return static_cast<float>(*reinterpret_cast<const signed char*>(p->vp_Current));
    case 2: return static_cast<float>(*reinterpret_cast<const SHORT*>(p->vp_Current));
    case 4: return *reinterpret_cast<const float*>(p->vp_Current);
    default: return 0.0f;
  }
}

// In 16-bit scale: 8-bit x 256, 16-bit as is, float x 32768 truncated and
// clipped to [-32768, 32767].
inline LONG GetSample16(VPointer* p) {
  switch (p->vp_Type) {
    case 1: return static_cast<LONG>(*reinterpret_cast<const signed char*>(p->vp_Current)) * 256;
    case 2: return *reinterpret_cast<const SHORT*>(p->vp_Current);
    case 4: return vpointer_detail::To16(*reinterpret_cast<const float*>(p->vp_Current));
    default: return 0;
  }
}

// Clipping write in place.
inline void SetSample(VPointer* p, float value) {
  if (p->vp_Failed) return;
  switch (p->vp_Type) {
    case 1:
      *reinterpret_cast<signed char*>(p->vp_Current) =
          static_cast<signed char>(vpointer_detail::ClipTruncate(value, -128.0f, 127.0f));
      break;
    case 2:
      *reinterpret_cast<SHORT*>(p->vp_Current) =
          static_cast<SHORT>(vpointer_detail::ClipTruncate(value, -32768.0f, 32767.0f));
      break;
    case 4: *reinterpret_cast<float*>(p->vp_Current) = value; break;
    default: break;
  }
}

// Dithered write in place: 16-bit dithered and clipped, the others as SetSample.
inline void SetSampleDither(VPointer* p, float value) {
  if (p->vp_Type == 2) {
    if (p->vp_Failed) return;
    *reinterpret_cast<SHORT*>(p->vp_Current) = static_cast<SHORT>(vpointer_detail::DitherRound16(p, value));
  } else {
    SetSample(p, value);
  }
}

inline void SkipSample(VPointer* p) {
  p->vp_Current += p->vp_Type;
  if (p->vp_Current >= p->vp_BlockEnd) NextPage(p);
}

inline void SkipSampleReverse(VPointer* p) {
  p->vp_Current -= p->vp_Type;
  if (p->vp_Current < p->vp_BlockStart) PrevPage(p);
}

inline float ReadSample(VPointer* p) {
  const float v = GetSample(p);
  SkipSample(p);
  return v;
}

inline LONG ReadSample16(VPointer* p) {
  const LONG v = GetSample16(p);
  SkipSample(p);
  return v;
}

inline float ReadSampleReverse(VPointer* p) {
  const float v = GetSample(p);
  SkipSampleReverse(p);
  return v;
}

inline void WriteSample(VPointer* p, float value) {
  SetSample(p, value);
  SkipSample(p);
}

inline void WriteSampleDither(VPointer* p, float value) {
  SetSampleDither(p, value);
  SkipSample(p);
}

inline void WriteSampleReverse(VPointer* p, float value) {
  SetSample(p, value);
  SkipSampleReverse(p);
}

inline void WriteSampleDitherReverse(VPointer* p, float value) {
  SetSampleDither(p, value);
  SkipSampleReverse(p);
}

// Advances by `count` samples, entering the following blocks as needed; a
// count below 1 does nothing.
void SkipSamples(VPointer* p, LONGLONG count);
