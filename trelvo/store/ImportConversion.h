// Import with conversion: files whose samples cannot be edited in place
// (raw data, 20- and 24-bit WAV files, AIFF files, WAV files of other
// layouts) become wave projects, in memory or over a new WAV file. Also the
// transfer routines that move sample bytes between an open file and a
// channel's storage blocks, converting sign and byte order on the way.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct ProjektInfo;
struct SampleInfo;

// Sample type codes of an import (the refined file kind).
enum : LONG {
  ST_16_STEREO = 10,
  ST_16_MONO = 11,
  ST_8S_STEREO = 12,
  ST_8S_MONO = 13,
  ST_16BE_STEREO = 14,
  ST_16BE_MONO = 15,
  ST_8U_STEREO = 16,
  ST_8U_MONO = 17,
  ST_FLOAT_STEREO = 18,
  ST_FLOAT_MONO = 19,
  ST_AIFF16_STEREO = 24,
  ST_24_STEREO = 27,
  ST_24_MONO = 28,
  ST_20_STEREO = 29,
  ST_20_MONO = 30,
};

// Conversions of the byte transfers.
enum : LONG { XFER_NONE = 0, XFER_SIGN = 1, XFER_SWAP = 2 };

// --- Kernels (in place) ------------------------------------------------------

void SwapBytes16(BYTE* data, LONG bytes);
void AddOffset128(BYTE* data, LONG bytes);
// Packed 24-bit little-endian samples to floats of full scale about 1.0.
void Unpack24ToFloat(const BYTE* source, float* target, LONG samples);
void ScaleFloats(float* data, LONG count, float factor);
// Two byte buffers of `count` samples each into one of 2 x count.
void InterleaveBytes(BYTE* target, const BYTE* left, const BYTE* right, LONG count, bool add128);

// --- Transfers ----------------------------------------------------------------

// Fills the channel's blocks from the file at its position. 1 when every
// block was filled and written, 0 on a short read, a failed write or an
// abort (g_KeepRunning cleared).
int ReadIntoChannel(SampleInfo* si, HMMIO file, LONG conversion, bool sourceSigned);
// Packed 3-byte samples into a float channel (20-bit data sits in the upper
// 20 bits of the container and reads at the same scale).
int ReadPackedIntoFloatChannel(SampleInfo* si, HMMIO file);
// Writes the channel's samples to the file at its position, in the layout
// of a WAV file (8-bit unsigned). 1 when every write was complete.
int WriteChannel(SampleInfo* si, HMMIO file, const char* name, LONG conversion);
// The samples of the project's channel records as a WAV "data" chunk of the
// code: 11, 17, 19 the first record; 10, 16, 18 the first two interleaved.
int WriteByCode(ProjektInfo* project, HMMIO file, const char* name, LONG code);
// Fills the project's first channel from the file by the code.
int ReadByCode(ProjektInfo* project, HMMIO file, LONG code, const char* path);

// --- Import -------------------------------------------------------------------

// The new wave project, or null. `askProjectType` lets the user choose RAM
// or hard disk (else a hard-disk project over a new WAV file); without
// `detect` the file is raw data; with `reuse` the WAV at the path holds the
// samples already and nothing is copied.
ProjektInfo* ImportAudioWithConversion(void* context, const char* path, int askProjectType, ProjektInfo* targetVip,
                                       int detect, int reuse);
