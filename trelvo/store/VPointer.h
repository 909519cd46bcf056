// Sample pointers: cursors on one channel that stand on one block at a time,
// hold that block's memory (a page for file-stored channels) and move block by
// block. Reading converts to float, writing converts from float with clipping
// and, for 16-bit channels, optional dither.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/Progress.h"

struct SampleInfo;
struct BlockEntry;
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

float GetSample(VPointer* p);
LONG GetSample16(VPointer* p);
void SetSample(VPointer* p, float value);
void SetSampleDither(VPointer* p, float value);
float ReadSample(VPointer* p);
LONG ReadSample16(VPointer* p);
float ReadSampleReverse(VPointer* p);
void WriteSample(VPointer* p, float value);
void WriteSampleDither(VPointer* p, float value);
void WriteSampleReverse(VPointer* p, float value);
void WriteSampleDitherReverse(VPointer* p, float value);
void SkipSample(VPointer* p);
void SkipSampleReverse(VPointer* p);
void SkipSamples(VPointer* p, LONGLONG count);

int NextPage(VPointer* p);
int PrevPage(VPointer* p);
void BuildSubSampleForPage(VPointer* p, int keep);
void BuildOverviewBlock(SampleInfo* si, LONGLONG firstSample, LONGLONG count, const void* data);
