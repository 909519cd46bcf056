// Float blocks of the block-based processing (time stretch, the time-code
// generator, the effects that work on float pairs): frames of two floats,
// left and right (one float a frame in mono mode), in 16-bit scale, read
// from and written back to one or two channel records or a memory buffer.
//
// Frame i of a block (and of a memory buffer) stands for channel position
// start + i; only frames first ... end - 1 are transferred, frames outside
// the record or the allowed span are left as they are. Both stop early when
// processing is aborted (g_KeepRunning cleared).
#pragma once

#include "host/base/Types.h"

struct SampleInfo;

struct FloatBlockRead {
  SampleInfo* first = nullptr;   // left, or both sides of an interleaved record
  SampleInfo* second = nullptr;  // right (mono records, unless mono)
  LONGLONG lengthLimit = 0;      // positions at or beyond it are not read
  const void* buffer = nullptr;  // memory source of buffer mode 1: pairs of 16-bit values or floats
  int noZeroFill = 0;            // 1: positions below 0 give nothing instead of zeros
  int bufferMode = 0;            // 1: read the memory buffer, else the records
  int bufferIsFloat = 0;
  LONG firstFrame = 0;
  LONG endFrame = 0;
  LONGLONG start = 0;
  int mono = 0;                  // one float a frame, from the first record
  int scaleFloatRecords = 0;     // 1: float records are brought to 16-bit scale (x 32768)
};

// Frames transferred (zero frames included); 0 when a record or its sample
// pointer is missing.
LONG ReadBlockToFloat(float* block, const FloatBlockRead& r);

struct FloatBlockWrite {
  SampleInfo* first = nullptr;
  SampleInfo* second = nullptr;
  LONGLONG writeEnd = 0;    // positions at or beyond it are left alone
  LONGLONG writeStart = 0;  // positions below it are not written
  void* buffer = nullptr;   // destination buffer (mode 1, or 16-bit values in place of the records)
  int bufferMode = 0;
  int bufferIsFloat = 0;
  LONG firstFrame = 0;
  LONG endFrame = 0;
  LONGLONG start = 0;
  LONGLONG skipLimit = 0;
  int mono = 0;
  float gainDb = 0.0f;
  int floatScaling = 0;  // 1: the block is in 16-bit scale for float records
  float divisor = 1.0f;  // of integer records
  int dither = 1;        // 0: integer records get the value clipped and truncated, no dither
};

// Frames transferred; 0 when nothing could be written.
LONG WriteBlockFromFloat(const float* block, const FloatBlockWrite& w);
