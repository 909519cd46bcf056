// The library's one process-wide state block and the helpers its parts
// share. Zero at load. The wave exports run under `lock`; the MIDI, timer
// and sync state is shared by the callbacks without a lock (the flag word is
// atomic so that each of its updates is whole).
#pragma once

#include <atomic>

#include "Vexio35/Timecode.h"
#include "Vexio35/Vexio35.h"
#include "host/kernel/Sync.h"

namespace vexio {

struct MidiInputEntry {
  HMIDIIN handle;
  DWORD bits;  // use bits (mask 0x1B) and running bits (0x100 to 0x1000)
  LONG users;
  BYTE peak;
};

enum : DWORD {
  IN_USE_SYNC = 0x1,
  IN_USE_MASK = 0x1B,
  IN_RUN_SYNC = 0x100,
  IN_RUN_2 = 0x200,
  IN_RUN_8 = 0x400,
  IN_STARTED = 0x800,
  IN_STOPPED = 0x1000,
};

struct DriverState {
  CRITICAL_SECTION lock;
  DLLWaveOutDoneProc callback;
  DWORD* stateWord;
  LONG blockAlign;
  std::atomic<DWORD> flags;

  // MIDI ports and the timer.
  HMIDIOUT midiOut[2];
  MidiInputEntry* inputs;
  UINT inputCount;
  UINT outputCount;
  DWORD syncInputStart;
  HWND hostWindow;
  AudioOutUnitHead* playTable;
  AudioInUnitHead* recordTable;
  size_t playStride;
  size_t recordStride;
  UINT timerResolution;
  UINT timerId;

  // Sync output.
  double tempo;
  double sampleRate;
  LONG format;
  double startPosition;
  int fps;
  double quarterFrame;  // ms
  double qfAccumulator;
  int qfIndex;
  int rateBits;
  Timecode outCode;
  double clockPeriod;
  double nextClockTime;
  LONG clockCount;
  double referenceTime;
  double positionOffset;
  double anchorPosition;
  DWORD samplesCounted;
  double lastMeasurement;

  // Reception, chase and varispeed.
  double followGain;
  double integral;
  double speed;
  double accumulated;
  LONG startClock;
  double receivedTime;
  double receiveOffset;
  int expectedPiece;
  DWORD assembling[4];  // frames, seconds, minutes, hours
  DWORD lastCode;
  DWORD latestCode;
  DWORD seenCode;
  double lossStart;
  TimecodeRecord ring[16];
  int ringPosition;
};

DriverState& State();

// The system time in ms, as the measurements count it.
double Now();
bool Has(DWORD bits);
void SetFlags(DWORD bits);
void ClearFlags(DWORD bits);
// Sets or clears bits of trelvo's device-state word (when one is remembered).
void MarkStateWord(DWORD bits, bool on);
// Posts to a window; nothing without a window.
void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PostSync(WPARAM wParam, LPARAM lParam);
void PostSpeed();

// The wave lock (created on first use, never deleted).
void Lock();
void Unlock();
// Calls a platform function under the library's lock and gives its result.
template <typename F, typename... Args>
auto Locked(F f, Args... args) {
  Lock();
  auto r = f(args...);
  Unlock();
  return r;
}

// Starts the clock and time-code output time base (under the wave lock).
void SyncStart(bool playUnit);
// The measurements of the sync play unit's and sync record unit's returned
// buffers (Parts "output follow" and "speed update").
void MeasurePlayBuffer(AudioOutUnitHead* unit, HWAVEOUT device, const WAVEHDR* header);
void MeasureRecordBuffer(AudioInUnitHead* unit, HWAVEIN device);

// The units of trelvo's tables (the first 64 of each), null past a table.
AudioOutUnitHead* PlayUnit(int index);
AudioInUnitHead* RecordUnit(int index);

}  // namespace vexio
