// AIFF recognition for the file type detection, and the block peak of
// 16-bit samples shared by the overview builders and the level meters.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

// The format of the AIFF file found last by DetectAiff.
struct AiffFormat {
  LONG af_BytesPerSample;
  LONG af_Bits;
  LONG af_Rate;
  LONG af_Channels;
  LONG af_Frames;
  LONG af_Layout;  // 64 mono, 128 stereo, 0 otherwise
};
extern AiffFormat g_AiffFormat;

enum : LONG { kAiffDetected = 43 };

// 43 with the file positioned at the first sample byte, else 0.
LONG DetectAiff(HMMIO handle);
// The size of the first chunk `id` of the form (positioned at its data), 0 when none.
LONG FindAiffChunk(HMMIO handle, const char* id, LONG formSize);
// The value of a big-endian 80-bit IEEE extended number.
double ExtendedToDouble(const BYTE* bytes);
void Swap32(DWORD* value);
void Swap16(WORD* value);
// The peak magnitude of `count` (>= 1) 16-bit samples; -32768 counts as 32767.
LONG GetPeakLevel16(const SHORT* samples, LONG count);
