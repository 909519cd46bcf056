// Record units: one wave-in device in use with its ring of up to ten
// buffers, the format it records in, the take files its data goes to and the
// counters that the record displays read. All units live in one table of 64
// records, one per wave-in device; the driver library reads the head of each.
// Units run no thread of their own: every operation runs on the main thread,
// and filled buffers come back as message 960 (RecordBuffers.h).
#pragma once

#include "Vexio35/UnitRecords.h"
#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

struct ProjektInfo;
struct SampleInfo;
struct AudioInUnit;

constexpr int kRecordUnitCount = 64;
constexpr int kRecordBufferSlots = 10;
constexpr LONG kRecordBufferRecordSize = 64;
constexpr LONG kOverviewTailBytes = 128 * 2 * 4;  // one block of 128 float stereo frames

// ru_Mode bits.
enum : DWORD {
  RM_RAM = 0x1,
  RM_HARD_DISK = 0x2,
  RM_WAV = 0x20,
  RM_MONO = 0x240,
  RM_STEREO = 0x80,
  RM_ENCODED = 0x20000000,
  RM_MP3 = 0x80000000,
};

// ru_Flags bits (bit 0 is the driver library's).
enum : DWORD {
  RF_DEVICE_START_SENT = 0x1,
  RF_ATTACHED = 0x2,
  RF_OVERVIEW_EXTENDED = 0x4,
  RF_WRITTEN_UNEXTENDED = 0x8,
};

// Buffer kinds.
enum : DWORD { RB_MONITOR = 0x1, RB_RECORD = 0x2 };

// The record of one buffer: its address is the wave header's user word.
struct RecordBufferRecord {
  LONG rb_Size;  // 64
  WAVEHDR* rb_Header;
  DWORD rb_Kind;
  HWAVEIN rb_Device;
  BYTE* rb_Data;
  AudioInUnit* rb_Unit;
  SHORT rb_Index;
};
static_assert(sizeof(RecordBufferRecord) <= kRecordBufferRecordSize, "a buffer record fits its 64-byte block");

struct AudioInUnit : AudioInUnitHead {
  LONG ru_Index;
  RecordBufferRecord* ru_BufRec[kRecordBufferSlots];
  WAVEHDR* ru_Headers[kRecordBufferSlots];
  BYTE* ru_Buffers[kRecordBufferSlots];
  // Work buffers of the write path.
  SHORT* ru_Split[2];
  LONG ru_SplitBytes;
  float* ru_Float[2];
  LONG ru_FloatBytes;
  LONG ru_BufBytes;
  LONG ru_BufCount;
  LONG ru_Bits;
  LONG ru_BytesPerSample;
  LONG ru_DevChannels;
  LONG ru_Rate;
  LONG ru_Files;
  DWORD ru_Mode;
  LONGLONG ru_StartLength[2];  // si_Length of each take channel when the take began
  LONG ru_StartCount[2];       // frames each take file held when the take began
  LONG ru_Written[2];          // frames in each take file
  LONG ru_DeviceId;
  SampleInfo* ru_SI[2];
  SampleInfo* ru_OverviewSI[2];
  ProjektInfo* ru_Take[2];
  LONG ru_Used[2];
  LONG ru_TrackIndex[2];
  char ru_TakeName[2][MAX_PATH];
  ProjektInfo* ru_Vip;
  LONG ru_MarkerNo;
  LONG ru_Pending;
  LONG ru_RecordStart;
  LONGLONG ru_WriteOffset[2];  // byte write offsets of the take files
  LONG ru_LastQueued;
  LONG ru_MaxQueued;
  LONG ru_Errors;
  LONG ru_TakeEnd;
  LONG ru_HighPeak;
  LONG ru_LowPeak;
  LONG ru_Silence;
  LONG ru_PeakLeft;
  LONG ru_PeakRight;
  float ru_RmsLeft;
  float ru_RmsRight;
  LONG ru_RmsFrames;
  LONG ru_Frames;
  LONG ru_InFormat;  // 0 16-bit, 4 packed 24-bit
  LONG ru_OverviewDone[2];  // take frames whose overview is built
  // Resampling during recording: the output buffer, the frame carried over
  // from the previous buffer and the position of the next output frame.
  SHORT* ru_Resampled;
  LONG ru_ResampledBytes;
  SHORT ru_CarryFrame[2];
  LONG ru_Carry;  // frames carried (0 or 1)
  double ru_Phase;
  const BYTE* ru_WriteData;  // what the writers take from the current buffer
  LONG ru_WriteBytes;
  DWORD ru_LastBufferTime;  // when the last filled buffer arrived (ms)
  // The overview of a hard-disk take, written during the take: the byte
  // write offset in each overview file, the frames of the last block of 128
  // that is not yet whole (-1: no overview is written) and their samples,
  // and the values of one buffer.
  LONGLONG ru_OverviewOffset[2];
  LONG ru_OverviewCarry[2];
  BYTE ru_OverviewTail[2][kOverviewTailBytes];
  BYTE* ru_PeakData;
  LONG ru_PeakBytes;
};

extern AudioInUnit g_AudioInUnits[kRecordUnitCount];

// Wave-in devices: count, logical index to device id, names.
LONG GetWaveInDeviceCount();
LONG MapWaveInDevice(LONG index);
void GetWaveInDeviceName(LONG index, char* out, LONG length);

// Numbers the table and tells the driver library its record size.
void InitAudioInUnits();
// Units in use: the number of wave-in devices (at most 64).
int GetRecordUnitsInUse();
AudioInUnit* GetAudioInUnit(int index);

// Opening options of OpenAIU.
enum : LONG { OPEN_FOR_RECORD = 0, OPEN_FOR_MONITOR = 1 };

int OpenAIU(AudioInUnit* unit, LONG rate, LONG bits, DWORD mode, LONG files, LONG deviceIndex, HWND window,
            LONG framesPerBuffer, LONG bufferCount, int showErrors, LONG purpose = OPEN_FOR_RECORD);
int PrepareAIU(AudioInUnit* unit, DWORD kind);
int StartAIU(AudioInUnit* unit, int withPlayback);
void StopAIU(AudioInUnit* unit);
void CloseAIU(AudioInUnit* unit);
int AddRecordBuffer(WAVEHDR* header, LONG bytes, DWORD kind);
int AnyBuffersPending();
int AnyUnitInUse();
void SendDeviceStartMessage(AudioInUnit* unit, double value);

// The longest time a close waits for the device to return its buffers.
constexpr DWORD kCloseWaitMs = 2000;
bool IsRecordUnitClosing();
