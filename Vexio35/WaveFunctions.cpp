// The library frame: initialisation, the shared state, the wave lock, the
// wave-out and wave-in exports and their callbacks, and the exports that
// only return constants.
#include <cstdlib>
#include <mutex>

#include "Vexio35/DriverState.h"
#include "host/kernel/Modules.h"
#include "host/mm/Midi.h"
#include "host/mm/Timer.h"
#include "host/mm/WaveIn.h"
#include "host/mm/WaveOut.h"
#include "host/user/MessageQueue.h"

namespace vexio {

// A function-local static is built on first use, so it is ready for whichever export or callback
// comes first; the braces start its plain fields at zero or null.
DriverState& State() {
  static DriverState state{};
  return state;
}

// timeGetTime is a 32-bit count that wraps after about 49.7 days, so differences of these doubles
// do not survive the wrap.
double Now() { return static_cast<double>(timeGetTime()); }
// True when at least one of the given bits is set, not only when all of them are; test bits one at
// a time where each matters.
bool Has(DWORD bits) { return (State().flags.load(std::memory_order_relaxed) & bits) != 0; }
void SetFlags(DWORD bits) { State().flags.fetch_or(bits, std::memory_order_relaxed); }
void ClearFlags(DWORD bits) { State().flags.fetch_and(~bits, std::memory_order_relaxed); }

// The word belongs to the caller and is polled outside the library, hence the atomic update.
// Relaxed order means that seeing a bit change says nothing about other memory.
void MarkStateWord(DWORD bits, bool on) {
  DWORD* word = State().stateWord;
  if (!word) return;
  if (on)
    __atomic_fetch_or(word, bits, __ATOMIC_RELAXED);
  else
    __atomic_fetch_and(word, ~bits, __ATOMIC_RELAXED);
}

void Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // PostMessage with a null window addresses the calling thread's own queue, so such messages are
  // dropped here instead.
  if (window) PostMessage(window, message, wParam, lParam);
}

void PostSync(WPARAM wParam, LPARAM lParam) { Post(State().hostWindow, VEX_MSG_SYNC, wParam, lParam); }

// Posts the address of the shared speed, not its value: a receiver that reads late sees the newest
// speed, and several queued messages may show the same one.
void PostSpeed() { PostSync(0, reinterpret_cast<LPARAM>(&State().speed)); }

namespace {
std::once_flag gLockOnce;
HMODULE gModule = nullptr;

void CreateLock() {
  // Both DLLinit and Lock come through here, in either order. Initialising the section a second
  // time while a thread holds it would destroy its ownership, so it happens once.
  std::call_once(gLockOnce, [] { InitializeCriticalSection(&State().lock); });
}

// The load entry: remembers the module handle.
__attribute__((constructor)) void OnLoad() { gModule = GetModuleHandle("Vexio35"); }
}  // namespace

void Lock() {
  CreateLock();
  EnterCriticalSection(&State().lock);
}

void Unlock() { LeaveCriticalSection(&State().lock); }

AudioOutUnitHead* PlayUnit(int index) {
  DriverState& s = State();
  // A stride of 0 means the record sizes were not given or were refused, and then no unit is
  // reachable.
  if (!s.playTable || !s.playStride || index < 0 || index >= 64) return nullptr;
  // The step is in bytes because the real records are longer than the head: with a stride of 200,
  // unit 3 lies at byte 600. Plain indexing would step by the head's size and land inside record
  // 0.
  return reinterpret_cast<AudioOutUnitHead*>(reinterpret_cast<BYTE*>(s.playTable) + s.playStride * index);
}

AudioInUnitHead* RecordUnit(int index) {
  DriverState& s = State();
  if (!s.recordTable || !s.recordStride || index < 0 || index >= 64) return nullptr;
  return reinterpret_cast<AudioInUnitHead*>(reinterpret_cast<BYTE*>(s.recordTable) + s.recordStride * index);
}

}  // namespace vexio

using vexio::State;

extern "C" {

LONG DLLinit() {
  vexio::DriverState& s = State();
  vexio::CreateLock();
  // Four bytes per frame, as in 16-bit stereo, holds until DLLwaveOutOpen brings a format.
  s.blockAlign = 4;
  TIMECAPS caps;
  if (timeGetDevCaps(&caps, sizeof caps) != TIMERR_NOERROR) return 0;
  // At least 1 ms, then no more than the device's maximum.
  UINT resolution = caps.wPeriodMin < 1 ? 1 : caps.wPeriodMin;
  if (caps.wPeriodMax < resolution) resolution = caps.wPeriodMax;
  s.timerResolution = resolution;
  s.inputCount = midiInGetNumDevs();
  s.outputCount = midiOutGetNumDevs();
  // Allocated on the first call that finds inputs; later calls keep the table and the state of its
  // entries. calloc makes every entry start zeroed.
  if (!s.inputs && s.inputCount)
    s.inputs = static_cast<vexio::MidiInputEntry*>(std::calloc(s.inputCount, sizeof(vexio::MidiInputEntry)));
  return 0;
}

void DLLSetUnitRecordSizes(size_t playUnitBytes, size_t recordUnitBytes) {
  // A size below the head's would make neighbouring records overlap, so it is stored as 0, which
  // PlayUnit and RecordUnit answer with null.
  State().playStride = playUnitBytes >= sizeof(AudioOutUnitHead) ? playUnitBytes : 0;
  State().recordStride = recordUnitBytes >= sizeof(AudioInUnitHead) ? recordUnitBytes : 0;
}

LONG DLLwaveOutSetCallback(DLLWaveOutDoneProc callback) {
  // Null is allowed and returns finished buffers to the posting route in DLLWaveOutCallback.
  State().callback = callback;
  return 0;
}

MMRESULT DLLwaveOutOpen(AudioOutUnitHead* unit, LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, HWND,
                        DWORD_PTR, DWORD) {
  vexio::Lock();
  if (format) State().blockAlign = format->nBlockAlign;
  // The caller's window, instance and flags are not used: the instance is the unit itself, and the
  // callback takes the window from it. The unit must therefore stay in place until the device is
  // closed.
  MMRESULT r = waveOutOpen(device, deviceId, format, reinterpret_cast<DWORD_PTR>(&DLLWaveOutCallback),
                           reinterpret_cast<DWORD_PTR>(unit), CALLBACK_FUNCTION);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveOutClose(AudioOutUnitHead*, HWAVEOUT device, DWORD* stateWord) {
  vexio::Lock();
  if (stateWord) State().stateWord = stateWord;
  // Set before the close because WOM_CLOSE clears the bit in DLLWaveOutCallback. In the other
  // order the clear could come first and the bit would stay set.
  vexio::MarkStateWord(VEX_STATE_WAVE_OUT_CLOSING, true);
  MMRESULT r = waveOutClose(device);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveOutReset(AudioOutUnitHead*, HWAVEOUT device) {
  vexio::Lock();
  // Cleared before the reset, so the buffers that waveOutReset hands back arrive with the sync run
  // already marked as ended.
  vexio::ClearFlags(VEX_SYNC_RUNNING | VEX_SYNC_SUSPENDED);
  MMRESULT r = waveOutReset(device);
  vexio::Unlock();
  return r;
}

// Locked wraps a single system call in the lock; functions with more than one step take and
// release it themselves.
MMRESULT DLLwaveOutPause(AudioOutUnitHead*, HWAVEOUT device) { return vexio::Locked(waveOutPause, device); }

MMRESULT DLLwaveOutRestart(AudioOutUnitHead* unit, HWAVEOUT device) {
  vexio::Lock();
  // One hold of the lock spans both steps, so no other wave call of the library slips in between
  // the time base and the audio.
  if (unit && unit->pu_SyncUnit) vexio::SyncStart(true);
  MMRESULT r = waveOutRestart(device);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveOutPrepareHeader(AudioOutUnitHead*, HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveOutPrepareHeader, device, header, size);
}

MMRESULT DLLwaveOutUnprepareHeader(AudioOutUnitHead*, HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveOutUnprepareHeader, device, header, size);
}

MMRESULT DLLwaveOutWrite(AudioOutUnitHead*, HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveOutWrite, device, header, size);
}

MMRESULT DLLwaveOutGetPosition(AudioOutUnitHead*, HWAVEOUT device, LPMMTIME time, UINT size) {
  return vexio::Locked(waveOutGetPosition, device, time, size);
}

MMRESULT DLLwaveInOpen(AudioInUnitHead* unit, LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, HWND, DWORD_PTR,
                       DWORD) {
  return vexio::Locked(waveInOpen, device, deviceId, format, reinterpret_cast<DWORD_PTR>(&DLLWaveInCallback),
                       reinterpret_cast<DWORD_PTR>(unit), CALLBACK_FUNCTION);
}

MMRESULT DLLwaveInClose(AudioInUnitHead*, HWAVEIN device, DWORD* stateWord) {
  vexio::Lock();
  if (stateWord) State().stateWord = stateWord;
  // Same order as in DLLwaveOutClose: WIM_CLOSE clears this bit.
  vexio::MarkStateWord(VEX_STATE_WAVE_IN_CLOSING, true);
  MMRESULT r = waveInClose(device);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveInPrepareHeader(AudioInUnitHead*, HWAVEIN device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveInPrepareHeader, device, header, size);
}

MMRESULT DLLwaveInUnprepareHeader(AudioInUnitHead*, HWAVEIN device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveInUnprepareHeader, device, header, size);
}

MMRESULT DLLwaveInAddBuffer(AudioInUnitHead*, HWAVEIN device, LPWAVEHDR header, UINT size) {
  return vexio::Locked(waveInAddBuffer, device, header, size);
}

MMRESULT DLLwaveInGetPosition(AudioInUnitHead*, HWAVEIN device, LPMMTIME time, UINT size) {
  return vexio::Locked(waveInGetPosition, device, time, size);
}

MMRESULT DLLwaveInStart(AudioInUnitHead* unit, HWAVEIN device, LONG syncStart) {
  vexio::Lock();
  if (unit && unit->ru_Leading && syncStart) vexio::SyncStart(false);
  MMRESULT r = waveInStart(device);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveInStop(AudioInUnitHead*, HWAVEIN device) {
  vexio::Lock();
  // Beyond what the output reset clears, this also ends the recording mark.
  vexio::ClearFlags(VEX_SYNC_RUNNING | VEX_SYNC_SUSPENDED | VEX_SYNC_RECORD_STARTED);
  MMRESULT r = waveInStop(device);
  vexio::Unlock();
  return r;
}

MMRESULT DLLwaveInReset(AudioInUnitHead*, HWAVEIN device) {
  vexio::Lock();
  vexio::ClearFlags(VEX_SYNC_RUNNING | VEX_SYNC_SUSPENDED | VEX_SYNC_RECORD_STARTED);
  MMRESULT r = waveInReset(device);
  vexio::Unlock();
  return r;
}

// Does not take the wave lock itself: DLLwaveOutReset holds it while the system hands buffers
// back, and waiting for it here could block both threads.
void CALLBACK DLLWaveOutCallback(HWAVEOUT device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message == WOM_CLOSE) {
    vexio::MarkStateWord(VEX_STATE_WAVE_OUT_CLOSING, false);
    return;
  }
  if (message != WOM_DONE) return;
  auto* unit = reinterpret_cast<AudioOutUnitHead*>(instance);
  auto* header = reinterpret_cast<LPWAVEHDR>(param1);
  if (!unit || !header) return;
  if (unit->pu_SyncUnit) {
    // Output devices do not use dwBytesRecorded, so it carries the completion time in ms. It is
    // stored, and the buffer measured, before the hand-over, since the receiver may refill the
    // header at once.
    header->dwBytesRecorded = timeGetTime();
    vexio::MeasurePlayBuffer(unit, device, header);
  }
  if (DLLWaveOutDoneProc callback = State().callback)
    callback(unit->pu_Handle, header, 0);
  else
    vexio::Post(unit->pu_Window, VEX_MSG_WAVE_OUT_DONE, reinterpret_cast<WPARAM>(unit->pu_Handle),
                reinterpret_cast<LPARAM>(header));
}

void CALLBACK DLLWaveInCallback(HWAVEIN device, UINT message, DWORD_PTR instance, DWORD_PTR param1, DWORD_PTR) {
  if (message == WIM_CLOSE) {
    vexio::MarkStateWord(VEX_STATE_WAVE_IN_CLOSING, false);
    return;
  }
  if (message != WIM_DATA) return;
  auto* unit = reinterpret_cast<AudioInUnitHead*>(instance);
  if (!unit) return;
  // Only a unit with its sync flag set takes part in measurement; the others just have their data
  // posted.
  if (unit->ru_Leading) vexio::MeasureRecordBuffer(unit, device);
  vexio::Post(unit->ru_Window, VEX_MSG_WAVE_IN_DATA, reinterpret_cast<WPARAM>(unit->ru_Handle),
              static_cast<LPARAM>(param1));
}

LONG DLLGetMidiData() { return 0; }
LONG DLLInitMidiThruLine() { return 0; }
LONG DLLCloseMidiThruLine() { return 0; }
LONG DLLMidiInFreeData() { return 0; }
LONG DLLSendMidiThruEvent() { return -1; }

}  // extern "C"
