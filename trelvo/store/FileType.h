// File type detection: the kind of a file before anything opens it as a
// project, and the sample format found, in the shared SampleFormatHeader.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

// Seven signed 32-bit fields; also the 28-byte header of old project files.
struct SampleFormatHeader {
  LONG sfh_Kind;
  LONG sfh_Bits;
  LONG sfh_Bytes;
  LONG sfh_Channels;
  LONG sfh_Length;
  LONG sfh_Rate;
  LONG sfh_Flags;
};

extern SampleFormatHeader g_SampleFormatHeader;

// File kind codes.
enum : LONG {
  FK_UNKNOWN = 0,
  FK_RAW = 2,
  FK_WAV24_ALIGN6 = 27,
  FK_WAV24_ALIGN3 = 28,
  FK_WAV20_ALIGN6 = 29,
  FK_WAV20_ALIGN3 = 30,
  FK_OLD_HDP = 32,
  FK_OLD_PLAY = 34,
  FK_OLD_RAP = 37,
  FK_WAV = 40,
  FK_OLD_VIP = 41,
  FK_OLD_VIP2 = 42,
  FK_AIFF = 43,
  FK_WAV_MPEG = 44,
  FK_OLD_VIP3 = 51,
  FK_MEDIA_READER = 52,
  FK_VIP = 100,
  FK_HDP = 101,
  FK_RAP = 102,
  FK_OBJECT = 103,
  FK_WINDOWS_MEDIA = 104,
  FK_MIXER = 110,
};

// `slot` holds the caller's open read handle at the start of the file;
// CheckFile may replace it (or leave it empty); the caller closes what it holds.
LONG CheckFile(HMMIO* slot, const char* path, int hardDiskProjectOnly);
LONG ProbeRiffFile(HMMIO handle);
// Whether the last CheckFile refused a WAV with a message of its own (a file
// too large to be opened, or one whose format or data chunk is missing or
// cut short): the caller then adds no "Wrong file format!" and tries no
// other way to read it.
bool CheckFileRefusalShown();
LONG GetSampleFormatLength();
void SetSampleFormatLength(LONG length);
