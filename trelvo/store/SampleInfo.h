// Channel and track records (`SampleInfo`) and their sample storage: blocks
// of at most 65536 bytes, in memory (RAM storage) or windows of a sample file
// read through pages (file storage). A wave channel has two overview
// companions at 1/128 and 1/16384 of its length.
#pragma once

#include "host/base/Types.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"

struct ProjektInfo;
struct SampleFileRecord;

constexpr LONG kSampleBlockBytes = 65536;

// si_Flags (the creation flags without 0x4; the low bits are the storage kind).
enum : DWORD {
  SI_RAM = 0x1,
  SI_FILE = 0x2,
  SI_STORAGE_MASK = 0xF,    // creation flags: 1 RAM, 2 new file, 6 existing file
  SI_CREATE_EXISTING = 0x4,  // creation flag only: built from existing files
  SI_WAV_FILE = 0x20,
  SI_ONE_CHANNEL = 0x40,
  SI_STEREO = 0x80,          // two interleaved channels in one record
  SI_MONO = 0x200,
  SI_LEFT = 0x800,
  SI_RIGHT = 0x1000,
  SI_GIVEN_NAME = 0x2000,
  SI_PARTS_OPENED = 0x4000,
  SI_MAY_EXIST = 0x10000000,
  SI_FOREIGN_SOURCE = 0x20000000,
  SI_MP3_SOURCE = 0x80000000,
};

// si_TrackFlags.
enum : DWORD {
  TF_DEFAULT = 0x3000,
  TF_READ_ONLY = 0x20000,  // the sample file is open for reading only
};

// The second flags word (si_Flags2).
enum : DWORD {
  SF2_IO_ERROR = 0x4,         // a read or write failed
  SF2_QUIET_IO = 0x8,         // no messages for failing transfers
  SF2_BEING_DELETED = 0x10,
  SF2_PEAKS_PENDING = 0x20,   // the overview is still to be built by the peak thread
  SF2_PROTECT_RIGHT = 0x1000,  // one-sided editing: keep the right-hand samples
  SF2_PROTECT_LEFT = 0x2000,   // one-sided editing: keep the left-hand samples
};

// An envelope of a track: its points and its settings.
struct EnvelopeRecord {
  ListHeader er_Points;  // RubberListEntry
  LONG er_Count;
  DWORD er_Active;
  COLORREF er_Color;
  LONG er_Settings[6];
};

struct SampleInfo : ListNode {
  ListHeader si_Blocks;  // BlockEntry
  LONG si_BlockCount;
  LONGLONG si_Length;  // samples stored (both sides of an interleaved record)
  LONG si_BytesPerSample;
  LONG si_FileBytesPerSample;
  LONG si_Bits;
  LONG si_MinValue;
  LONG si_MaxValue;
  DWORD si_Flags;
  LONG si_Rate;
  LONG si_Channels;  // 2 for an interleaved stereo record, else 1
  LONG si_Level;     // 0 channel, 1 first overview, 2 second overview
  LONG si_Users;
  LONG si_Volume;     // starts at 32767
  LONG si_Pan;        // starts at 0
  LONG si_VolumeRef;  // starts at 32767
  ListHeader si_Pointers;  // the sample pointers standing on the channel
  LONG si_PointerCount;
  SampleInfo* si_Overview;
  DisplayInfo si_Displays[3];
  SampleFileRecord* si_Extension;  // file storage only
  ListHeader si_Objects;  // PlayListEntry objects of a track
  LONG si_ObjectCount;
  ListHeader si_Spare;
  LONG si_SpareCount;
  EnvelopeRecord si_Envelopes[4];
  char si_Name[31];
  DWORD si_TrackFlags;
  DWORD si_Flags2;
  TrackEffectBlock si_Effects;
  LONG si_RecInput;  // 1 left, 2 right, 4 stereo, 8 mono
  LONG si_TrackIndex;
  char si_TakeFile[260];
  DWORD si_TrackKind;  // 0x2 bus, 0x4 AUX
  ListHeader si_List3;
  LONG si_List3Count;
  LONG si_RecDevice;  // wave-in device index a VIP track records from
  LONG si_InputPeak[2];  // the input level (left, right) while the track's input is monitored
  // Per view memory slot (0-3) and the mute and solo snapshots (4, 5):
  // 1 muted, 2 soloed, 0x10 minimized.
  LONG si_MemoryStates[6];
};

// Parameters of a new channel.
struct SampleParams {
  LONG sp_Length;  // samples per channel
  LONG sp_Bits;
  DWORD sp_FlagsWord;      // 0x1: open an existing sample file for reading only
  DWORD sp_CreationFlags;  // storage kind in the low four bits, then as si_Flags
  char sp_SourceName[260];
  void* sp_Reader;  // compressed sources: the media reader and its kind
  LONG sp_ReaderKind;
};

// 1, 2 or 4 (0 and an internal failure for a bad resolution).
LONG BytesForBitResolution(LONG bits);
// 1 to 4: packed 24-bit samples take 3 bytes in a file.
LONG FileBytesForBitResolution(LONG bits);

SampleInfo* CreateSample(ProjektInfo* project, SampleParams* params, char* fileName, int shareFlag);
SampleInfo* CreateChannel(ProjektInfo* project, SampleInfo* tmpl, int index);
void DeleteSample(ProjektInfo* project, SampleInfo* si);
// The channel with its overview channels.
void DeleteOneSample(ProjektInfo* project, SampleInfo* si);

int SetSampleSize(SampleInfo* si, LONGLONG newLength, int force, int noFileWrite);
int SetSampleSizeAdd(SampleInfo* si, LONGLONG newLength, int noFileWrite);
int SetSampleSizeSub(SampleInfo* si, LONGLONG newLength, int noFileWrite);
BlockEntry* FindLastBlockEntry(SampleInfo* si);

// RAM blocks for `samples` samples of `bits`; the file-block form builds
// blocks without memory. Both return 1, or 0 after releasing what was built.
int AllocSampleMem(SampleInfo* si, LONGLONG samples, LONG bits, DWORD creationFlags);
int AllocFileBlocks(SampleInfo* si, LONGLONG samples, LONG bytesPerSample);
// Sets bits, bytes per sample and the value range.
void SetSampleFormat(SampleInfo* si, LONG bits);
// Releases the channel's storage (memory, or its sample file) and its blocks.
void CloseSampleStorage(SampleInfo* si);

void LockSample(SampleInfo* si);
void UnLockSample(SampleInfo* si);
BOOL IsProjectInUse(ProjektInfo* project);

int CopyChannelContent(ProjektInfo* project, SampleInfo* from, SampleInfo* to);
void SetTrackDefaultName(ProjektInfo* project, SampleInfo* track, LONG index, int onlyIfDefault);
