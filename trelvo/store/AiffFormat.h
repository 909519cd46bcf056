// AIFF recognition for the file type detection, and small sample-format
// routines shared by the overview builders, the level meters and the sample
// operations: block peaks, byte-order swaps, interleaving, widening to
// 16-bit scale, the disk-use test of a project and the length of a video.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

// The format of the AIFF file found last by DetectAiff.
struct ProjektInfo;
struct SampleInfo;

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
// Maximum and minimum of the left and of the right channel of count / 2
// interleaved frames: out[0] left maximum, out[1] left minimum, out[2] right
// maximum, out[3] right minimum.
void GetPeakLevels16Stereo(const SHORT* frames, LONG count, LONG* out);
// Packed 24-bit and 32-bit integer samples, measured by their upper 16 bits.
LONG GetPeakLevel24(const BYTE* samples, LONG count);
void GetPeakLevels24Stereo(const BYTE* frames, LONG count, LONG* out);
LONG GetPeakLevel32(const LONG* samples, LONG count);
void GetPeakLevels32Stereo(const LONG* frames, LONG count, LONG* out);
// count / 2 frames from two channel arrays: big-endian 16-bit samples
// swapped, or 32-bit values as they are.
void Interleave16Swapped(SHORT* target, const SHORT* left, const SHORT* right, LONG count);
void Interleave32(LONG* target, const LONG* left, const LONG* right, LONG count);
// Samples of the channel's resolution to 16-bit scale.
void Widen8To16(const SampleInfo* si, const signed char* source, SHORT* target, LONG count);
void WidenUnsigned8To16(const SampleInfo* si, const BYTE* source, SHORT* target, LONG count);
void Widen16To16(const SampleInfo* si, const SHORT* source, SHORT* target, LONG count);
// A wave project held in files, or a virtual project with an object of
// such a channel.
BOOL ProjectReadsFromDisk(const ProjektInfo* project);
// The end of the first video stream of an AVI file in milliseconds, -1 when
// the file has none or cannot be read.
LONG GetAviVideoLength(const char* path);
