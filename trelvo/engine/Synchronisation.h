// Synchronisation with external devices: MIDI clock and MIDI time code sent
// to them, and MIDI clock or time code followed (chase with preload and
// varispeed). The driver library does the timing work; this side keeps the
// settings (program-wide and per project), opens and closes the sync ports,
// aligns a start to the external grid, prepares the synchronised start and
// handles the driver library's notifications. Main thread only.
#pragma once

#include "host/base/Types.h"

struct ProjektInfo;

// Sync flags (the flags word is g_Settings.SyncFlags).
enum : DWORD {
  SYNCF_MTC_IN = 0x1,
  SYNCF_CLOCK_IN = 0x2,
  SYNCF_TIMECODE_RUNNING = 0x4,
  SYNCF_CLOCK_RUNNING = 0x8,
  SYNCF_TIMECODE_WAIT = 0x10,
  SYNCF_CLOCK_WAIT = 0x20,
  SYNCF_CLOCK_OUT = 0x100,
  SYNCF_LINK_SILENT = 0x400,
  SYNCF_MTC_OUT = 0x800,
  SYNCF_CHASE_LOCK = 0x1000,
  SYNCF_CARRIED = 0x2000,
  SYNCF_HARDWARE_PITCH = 0x4000,
  SYNCF_TIMECODE_MODE_A = 0x8000,
  SYNCF_CARD_MTC_A = 0x10000,
  SYNCF_TIMECODE_MODE_B = 0x20000,
  SYNCF_CARD_MTC_B = 0x40000,
};

// The values of the current sync settings that have no profile key (those
// with one live in g_Settings: SyncFlags, SyncBPM, SyncOutBPM, SyncFX,
// SyncFX2, SyncSMPTEType, SyncSMPTEOffset, SyncSMPTEOffsetCorrection,
// SyncPreRollFrames and the devices).
struct SyncState {
  LONG ss_ChasePosition;  // last received time-code position in ms (0: none)
  DWORD ss_ChaseTarget;   // time code of a chased start (0: none)
  double ss_StartTime;    // ms of the pending start
  LONGLONG ss_OffsetSamples;
  LONG ss_ClockCounter;   // clocks counted since the start command
  LONG ss_Carried32;
  LONG ss_PreloadMs;
  LONG ss_StartClock;     // the clock at which audio starts
  SHORT ss_Carried16;
  LONG ss_StartSample;
  SHORT ss_RateIndex;     // the dialog's frame-rate radio 0-4
  SHORT ss_FollowGain;    // 1-20000 (0: 100)
  DWORD ss_LastCodeTime;  // system ms
  // Reception bookkeeping.
  LONG ss_SteadyCount;
  DWORD ss_EventTime;
  DWORD ss_PreviousEventTime;
  double ss_MaxDeviation;  // the speed farthest from 1.0 seen
  ProjektInfo* ss_Project; // the project whose record is current
};
extern SyncState g_Sync;

// The time-code format codes.
enum : LONG { SYNC_FORMAT_30 = 2, SYNC_FORMAT_2997_DROP = 3, SYNC_FORMAT_25 = 4, SYNC_FORMAT_24 = 5, SYNC_FORMAT_2997 = 6 };

// At start-up after the settings were read: only the bits 0x1000 and 0x4000
// of "SyncFlags" are kept; the defaults of the values without a key.
void InitSynchronisation();
// Sets the flags word (and the play units' copy of it).
void SetSyncFlags(DWORD flags);
DWORD GetSyncFlags();
// Clock or time-code input is on: a recording start then waits for the
// external master.
bool IsSyncArmed();

// The speed that the chase and the shuttle set, and the hold that keeps
// played buffers at speed 0 (cleared when playback stops).
bool GetSyncSpeedHold();
void SetSyncSpeedHold(bool on);

void SelectSyncSettings(ProjektInfo* project, int force);
// A freed project is no longer the one whose settings are current (a new
// project at the same address must select its own).
void ForgetSyncProject(const ProjektInfo* project);
void CopySyncSettingsToProject(ProjektInfo* project);

// 1 when every port asked for by the flags opened.
int OpenMidiSync();
// A MIDI device that failed to open: the message naming it (its number with
// kMidiInputDevice for an input), cut to 255 characters; the box's answer.
constexpr DWORD kMidiInputDevice = 0x80000000u;
int ReportMidiDeviceBusy(DWORD device);
void CloseMidiSync();

// The start sample aligned to the output grid (time code or song position);
// with `tell` the position goes out and the driver library is set up.
LONG PrepareSyncOutput(ProjektInfo* project, LONG samples, int tell);
// MIDI Stop on port 0 while clock output is on.
void SendClockStop();
// Prepares a synchronised playback or recording at a sample: playback is
// preloaded, a take that waits for the master (multitrack dialog or record
// window) gets its units prepared; the driver library starts them.
void PrepareSyncStart(LONG samples);
// Puts the cursor (an empty range) there when the project is not empty.
void SetSyncCursor(ProjektInfo* project, LONG samples);

// Handlers of the main window's messages from the driver library.
LRESULT OnSyncEvent(WPARAM code, LPARAM parameter);  // 963
LRESULT OnTimecode(WPARAM format, LPARAM record);    // 20824
LRESULT OnTimecodeLost(WPARAM, LPARAM);              // 20826
LRESULT OnFreeSyncBlock(WPARAM, LPARAM block);       // 20828

constexpr UINT kSyncEventMessage = 963;
constexpr UINT kTimecodeMessage = 20824;
constexpr UINT kTimecodeLostMessage = 20826;
constexpr UINT kFreeSyncBlockMessage = 20828;

// The sample at which a start asks the disk cache for its preload: the
// start (ms) plus the time of the preload frames at the rate plus a margin
// (1000 ms for clock, 2000 ms for time code).
LONG SyncPreloadQueryPosition(double startMs, double frames, double rate, double marginMs);

// Status texts and the error text of a port that cannot be opened.
constexpr UINT kCannotOpenMidiText = 19144;
