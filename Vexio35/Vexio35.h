// The driver library: wave-out, wave-in, MIDI and timer access for trelvo,
// MIDI clock and time-code output, and time-code reception with chase and
// varispeed measurement.
//
// Every wave function runs its system call under the library's one lock and
// passes the system's result on. MIDI functions give -1 for a port or device
// out of range; the sync setters give 1. Finished wave-out buffers go to the
// installed callback or are posted (957) to the unit's window; filled wave-in
// buffers are always posted (960). Sync notifications are posted to the host
// window given to DLLMidiInOpen: 963 (speed, gain, received clock-mode
// events), 20824 (a received time code) and 20826 (chase lost or stopped).
//
// The callbacks are exported under their plain names (DLLWaveOutCallback and
// so on); the platform's decorated names cannot be symbol names here.
#pragma once

#include "Vexio35/UnitRecords.h"
#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

// Messages posted by the library.
enum : UINT {
  VEX_MSG_WAVE_OUT_DONE = 957,
  VEX_MSG_WAVE_IN_DATA = 960,
  VEX_MSG_SYNC = 963,
  VEX_MSG_TIMECODE = 20824,
  VEX_MSG_CHASE_LOST = 20826,
  VEX_MSG_FREE_BLOCK = 20828,
};

// Bits of the device-state word that trelvo polls.
enum : DWORD {
  VEX_STATE_CHASE_HOLD = 0x1,  // the chase must not start units
  VEX_STATE_WAVE_IN_CLOSING = 0x2,
  VEX_STATE_WAVE_OUT_CLOSING = 0x4,
  VEX_STATE_MIDI_IN_CLOSING = 0x8,
};

// Sync flags (DLLSetSyncParameters and the functions that change them).
enum : DWORD {
  VEX_SYNC_RUNNING = 0x1,
  VEX_SYNC_SEND_CLOCK = 0x2,
  VEX_SYNC_SEND_MTC = 0x4,
  VEX_SYNC_SUSPENDED = 0x8,
  VEX_SYNC_FOLLOW_CLOCK = 0x10,
  VEX_SYNC_CHASE_MTC = 0x20,
  VEX_SYNC_FOLLOW = 0x40,
  VEX_SYNC_RECORD_STARTED = 0x80,
  VEX_SYNC_MTC_2997 = 0x200,
  VEX_SYNC_COUNT_BUFFERS = 0x400,
  VEX_SYNC_TIMECODE_MODE_A = 0x800,
  VEX_SYNC_TIMECODE_MODE_B = 0x1000,
};

// One record of the ring of received time codes (posted with 20824); the
// receiver clears tr_InUse after reading it.
struct TimecodeRecord {
  DWORD tr_Size;        // 32
  DWORD tr_InUse;       // 1 when written
  DWORD tr_Format;      // time-code format code
  DWORD tr_Code;        // hours << 24 | minutes << 16 | seconds << 8 | frames
  double tr_Received;   // the code's time in ms
  DWORD tr_EventTime;   // system ms of its arrival
  DWORD tr_Reserved;
};
static_assert(sizeof(TimecodeRecord) == 32, "the ring record has 32 bytes");

// What receives finished wave-out buffers: (device handle, header, 0).
typedef void (*DLLWaveOutDoneProc)(HWAVEOUT device, LPWAVEHDR header, DWORD_PTR reserved);

extern "C" {

LONG DLLinit();
// The record sizes of trelvo's play and record unit tables (sizeof its
// AudioOutUnit and AudioInUnit); until given, the chase walks no table.
void DLLSetUnitRecordSizes(size_t playUnitBytes, size_t recordUnitBytes);

// ---- Wave out ----
LONG DLLwaveOutSetCallback(DLLWaveOutDoneProc callback);
MMRESULT DLLwaveOutOpen(AudioOutUnitHead* unit, LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format,
                        HWND window, DWORD_PTR instance, DWORD flags);
MMRESULT DLLwaveOutClose(AudioOutUnitHead* unit, HWAVEOUT device, DWORD* stateWord);
MMRESULT DLLwaveOutReset(AudioOutUnitHead* unit, HWAVEOUT device);
MMRESULT DLLwaveOutPause(AudioOutUnitHead* unit, HWAVEOUT device);
// For the sync unit starts the clock and time-code output time base first.
MMRESULT DLLwaveOutRestart(AudioOutUnitHead* unit, HWAVEOUT device);
MMRESULT DLLwaveOutPrepareHeader(AudioOutUnitHead* unit, HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveOutUnprepareHeader(AudioOutUnitHead* unit, HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveOutWrite(AudioOutUnitHead* unit, HWAVEOUT device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveOutGetPosition(AudioOutUnitHead* unit, HWAVEOUT device, LPMMTIME time, UINT size);

// ---- Wave in ----
MMRESULT DLLwaveInOpen(AudioInUnitHead* unit, LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, HWND window,
                       DWORD_PTR instance, DWORD flags);
MMRESULT DLLwaveInClose(AudioInUnitHead* unit, HWAVEIN device, DWORD* stateWord);
MMRESULT DLLwaveInPrepareHeader(AudioInUnitHead* unit, HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveInUnprepareHeader(AudioInUnitHead* unit, HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveInAddBuffer(AudioInUnitHead* unit, HWAVEIN device, LPWAVEHDR header, UINT size);
MMRESULT DLLwaveInGetPosition(AudioInUnitHead* unit, HWAVEIN device, LPMMTIME time, UINT size);
// With the unit's sync flag and a nonzero syncStart, starts the output time base first.
MMRESULT DLLwaveInStart(AudioInUnitHead* unit, HWAVEIN device, LONG syncStart);
MMRESULT DLLwaveInStop(AudioInUnitHead* unit, HWAVEIN device);
MMRESULT DLLwaveInReset(AudioInUnitHead* unit, HWAVEIN device);

// The library's device callbacks (instance: the unit, or the MIDI input number).
void CALLBACK DLLWaveOutCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                 DWORD_PTR param2);
void CALLBACK DLLWaveInCallback(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                DWORD_PTR param2);
void CALLBACK DLLMidiInCallback(HMIDIIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1,
                                DWORD_PTR param2);
void CALLBACK DLLTimerCallback(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);

// ---- Functions without effect ----
LONG DLLGetMidiData();
LONG DLLInitMidiThruLine();
LONG DLLCloseMidiThruLine();
LONG DLLMidiInFreeData();
LONG DLLSendMidiThruEvent();

// ---- MIDI ports and the timer ----
// Port 0 carries MIDI clock, port 1 MIDI time code.
LONG DLLMidiOutOpen(UINT deviceId, UINT port, AudioOutUnitHead* playTable, AudioInUnitHead* recordTable);
LONG DLLMidiOutClose(LONG unused, UINT port);
LONG DLLMidiOutSend(const DWORD* message, UINT port);
// Use bits: 0x1 sync reception, 0x2, 0x8 and 0x10 further users.
LONG DLLMidiInOpen(UINT device, HWND hostWindow, DWORD use, AudioOutUnitHead* playTable, AudioInUnitHead* recordTable,
                   DWORD* stateWord);
LONG DLLMidiInClose(UINT device, DWORD use, DWORD* stateWord);
LONG DLLMidiInStart(UINT device, LONG arm, DWORD use);
LONG DLLMidiInStop(UINT device, DWORD use);
LONG DLLMidiInResetAll(DWORD use);
LONG DLLMidiInGetPeakValues(BYTE* buffer, LONG length);
LONG DLLTimerStart(DWORD_PTR user, UINT period);
LONG DLLTimerStop();

// ---- Sync ----
// For MTC chase `tempoOrOffset` is the time-code offset in ms and `start` a
// time in ms; for clock following the tempo and the start clock.
LONG DLLSetSyncParameters(DWORD flags, double sampleRate, double tempoOrOffset, LONG format, double start,
                          double followGain);
LONG DLLSetReferenceClock(LONG clock);
LONG DLLSendRWPStatus(LONG on);
void DLLStopSMPTERecord();
LONG DLLGetLastEventTime(DWORD* time);

// ---- Addresses in the library's messages ----
// 1 when [address, address + bytes) lies inside memory whose address the
// library posts (the speed factor of 963, a record of the time-code ring of
// 20824), else 0. The host reads a posted address only after this check.
LONG DLLIsSyncAddress(const void* address, size_t bytes);
// Global memory blocks handed to the host window for freeing (20828): a
// block is registered when it is handed over; releasing it gives 1 and
// forgets it when it was registered, else 0 (the host then frees nothing).
LONG DLLRegisterSyncBlock(HGLOBAL block);
LONG DLLReleaseSyncBlock(HGLOBAL block);

}  // extern "C"
