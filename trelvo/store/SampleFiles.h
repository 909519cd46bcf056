// Sample files of file-stored channels: their names, creation and opening,
// the WAV header, the metadata chunks kept from a WAV file, and the check of
// overview files. The sample file record hangs from `si_Extension`.
#pragma once

#include "host/base/Types.h"
#include "host/mm/Mmio.h"

struct SampleInfo;
struct SampleParams;
struct ProjektInfo;
class CMediaReader;

constexpr int kMaxPartFiles = 16;

// The PCM format block of a WAV file, in file order (16 bytes).
struct WaveFormatPcm {
  WORD wFormatTag;
  WORD nChannels;
  DWORD nSamplesPerSec;
  DWORD nAvgBytesPerSec;
  WORD nBlockAlign;
  WORD wBitsPerSample;
};

// One numbered part file of a channel's sample data.
struct PartEntry {
  HMMIO pt_Handle;  // part 0: the main handle
  char pt_Extension[8];
  MMCKINFO pt_Riff;
  MMCKINFO pt_Fmt;
  MMCKINFO pt_Data;
  LONGLONG pt_Start;  // first byte position of sample data held
  LONGLONG pt_End;    // one past the last position it may hold
};

struct SampleFileRecord {
  char sf_Name[260];
  HMMIO sf_Handle;
  LONG sf_Position;
  LONG sf_DataOffset;  // bytes in front of the samples in every part
  MMCKINFO sf_Riff;
  MMCKINFO sf_Fmt;
  MMCKINFO sf_Data;
  WaveFormatPcm sf_Format;
  BYTE* sf_KeptChunks;  // chunks that followed the samples, in file form (class 9)
  LONG sf_KeptBytes;
  LONG sf_TrailingReserve;  // bytes kept free at the end of each part
  LONG sf_PartCount;        // 0: no part table
  PartEntry sf_Parts[kMaxPartFiles];
  FILETIME sf_LastWrite;  // of an existing WAV when opened; high word 0 = none
  CMediaReader* sf_Reader;  // compressed sources: the media reader and its kind
  LONG sf_ReaderKind;
  DWORD sf_Status;
  // An existing WAV that nothing has been written to since it was opened:
  // finishing its header leaves the user's file as it is.
  bool sf_AsOpened;
  // A write into the file failed: what the file holds is not whole.
  bool sf_WriteFailed;
  // The last read that found the file there: through which handle, where it
  // ended and when (steady milliseconds). A read that carries on from there
  // belongs to the same operation and is not checked again.
  HMMIO sf_CheckedHandle;
  LONGLONG sf_CheckedEnd;
  LONGLONG sf_CheckedAt;
};

void MakeSampleFileName(const char* folder, const char* projectName, LONG index, char* result, DWORD projectFlags,
                        LONG channelCount, const char* givenExtension, const char* givenPath);
void MakeOverviewFileName(const char* folder, const char* projectName, LONG index, char* result, DWORD projectFlags);
void MakeSampleFileNameFromPath(const char* path, LONG index, char* result, DWORD flags, LONG channelCount);
void MakeOverviewFileNameFromPath(const char* path, LONG index, char* result, DWORD flags);

int FileSampleInfo(ProjektInfo* project, SampleInfo* si, LONGLONG length, LONG bits, char* fileName,
                   DWORD creationFlags, SampleParams* params);
int OpenSampleFile(ProjektInfo* project, SampleInfo* si, LONGLONG length, LONG bits, char* fileName,
                   DWORD creationFlags, int shareFlag, SampleParams* params);
void WriteWaveHeader(SampleInfo* si, HMMIO file, const char* name);
int FinishWaveHeader(SampleInfo* si, ProjektInfo* project, LONGLONG byteLimit);
void FilterKeptChunks(SampleInfo* si, int mode);
BOOL CheckOverviewFile(SampleInfo* si, const char* overviewFileName);
void MakeFallbackSamplePath(char* path);
// Finishes and closes the channel's sample file and frees its record.
void CloseSampleFile(SampleInfo* si);
