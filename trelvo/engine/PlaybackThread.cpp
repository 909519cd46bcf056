#include "trelvo/engine/PlaybackThread.h"

#include <atomic>

#include "Vexio35/Vexio35.h"
#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/VectorKernels.h"

namespace {

// The queue lock is a static object: it exists before any device can call
// back and until the program ends.
struct QueueLock {
  CRITICAL_SECTION section;
  QueueLock() { InitializeCriticalSection(&section); }
  ~QueueLock() { DeleteCriticalSection(&section); }
};
QueueLock gQueueLock;

// A fixed ring: the callback never allocates.
FinishedBuffer gQueue[kFinishedQueueSize];
int64_t gQueuedAt[kFinishedQueueSize];  // only while a refill probe is set
int gHead = 0;
int gCount = 0;

HANDLE gDataEvent = nullptr;
HANDLE gIdleEvent = nullptr;
HANDLE gThread = nullptr;
std::atomic<DWORD> gThreadId{0};
// Cleared when the thread ends, so that the callback then posts to the main
// frame instead of queueing buffers that nobody takes.
std::atomic<bool> gThreadAlive{false};

std::atomic<playback_test::WakeHook> gWakeHook{nullptr};
std::atomic<playback_test::RefillProbe> gRefillProbe{nullptr};
std::atomic<bool> gHold{false};

// The thread is idle only with the queue empty. The callback clears the
// idle event as it queues, under the same lock, so that a waiter never finds
// the thread idle while a returned buffer waits for its refill (the thread
// may not have woken yet).
void MarkIdleIfEmpty() {
  EnterCriticalSection(&gQueueLock.section);
  if (gCount == 0) SetEvent(gIdleEvent);
  LeaveCriticalSection(&gQueueLock.section);
}

DWORD WINAPI PlaybackThreadProc(LPVOID) {
  gThreadId.store(GetCurrentThreadId());
  SetSimdControl();
  try {
    for (;;) {
      MarkIdleIfEmpty();
      WaitForSingleObject(gDataEvent, INFINITE);
      if (playback_test::WakeHook hook = gWakeHook.load()) hook();
      while (gHold.load()) Sleep(1);
      for (;;) {
        HWAVEOUT device = nullptr;
        WAVEHDR* header = nullptr;
        LONG kind = 0;
        int64_t queued = 0;
        PopFinishedBuffer(&device, &header, &kind, &queued);
        if (!device || !header) break;
        playback_test::RefillProbe probe = gRefillProbe.load(std::memory_order_relaxed);
        const int64_t start = probe ? host::MonotonicNanoseconds() : 0;
        WomDoneKernel(device, header);
        if (probe) probe(queued, start, host::MonotonicNanoseconds());
      }
    }
  } catch (...) {
    WriteCrashLog("PlaybackThread: ended by an exception", 1);
  }
  gThreadAlive.store(false);
  // Nobody waits for an idle thread that is gone.
  SetEvent(gIdleEvent);
  return 0;
}

}  // namespace

int StartPlaybackThread() {
  if (!gDataEvent) gDataEvent = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  if (!gIdleEvent) gIdleEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  if (!gDataEvent || !gIdleEvent) return 0;
  if (!gThreadAlive.load()) {
    if (gThread) {
      CloseHandle(gThread);
      gThread = nullptr;
    }
    ResetEvent(gIdleEvent);
    gThreadAlive.store(true);
    DWORD id = 0;
    gThread = CreateThread(nullptr, 0, PlaybackThreadProc, nullptr, 0, &id);
    if (!gThread) {
      gThreadAlive.store(false);
      return 0;
    }
    SetThreadPriority(gThread, THREAD_PRIORITY_HIGHEST);
    // The thread is ready once it waits for work, after it served what
    // waits already.
    if (FinishedBufferCount() > 0) SetEvent(gDataEvent);
    WaitForSingleObject(gIdleEvent, 2000);
  }
  PreparePlaybackTexts();
  DLLwaveOutSetCallback(&WomDone_Vexio35Callback);
  return 1;
}

void WomDone_Vexio35Callback(HWAVEOUT device, LPWAVEHDR header, DWORD_PTR) {
  auto* instance = header ? reinterpret_cast<WaveInstance*>(header->dwUser) : nullptr;
  AudioOutUnit* unit = instance ? instance->wi_Unit : nullptr;
  if (!instance || !unit || unit->pu_SourceKind != SOURCE_RENDER || !gThreadAlive.load() || !gDataEvent) {
    HWND frame = GetMainFrameWindow();
    if (frame) PostMessage(frame, MM_WOM_DONE, reinterpret_cast<WPARAM>(device), reinterpret_cast<LPARAM>(header));
    return;
  }
  EnterCriticalSection(&gQueueLock.section);
  if (gCount >= kFinishedQueueSize) {
    // The buffer is dropped: it stays counted among the unit's buffers in the device.
    WriteCrashLog("WomDone_Vexio35Callback: PlaybackThread does not working, Block Overload", 1);
  } else {
    const int at = (gHead + gCount) % kFinishedQueueSize;
    gQueue[at] = FinishedBuffer{device, header, 0};
    gQueuedAt[at] = gRefillProbe.load(std::memory_order_relaxed) ? host::MonotonicNanoseconds() : 0;
    ++gCount;
    ResetEvent(gIdleEvent);
    SetEvent(gDataEvent);
  }
  LeaveCriticalSection(&gQueueLock.section);
}

void PopFinishedBuffer(HWAVEOUT* device, WAVEHDR** header, LONG* kind, int64_t* queuedNs) {
  EnterCriticalSection(&gQueueLock.section);
  if (gCount > 0) {
    const FinishedBuffer& e = gQueue[gHead];
    if (device) *device = e.fb_Device;
    if (header) *header = e.fb_Header;
    if (kind) *kind = e.fb_Kind;
    if (queuedNs) *queuedNs = gQueuedAt[gHead];
    gHead = (gHead + 1) % kFinishedQueueSize;
    --gCount;
  }
  LeaveCriticalSection(&gQueueLock.section);
}

LONG FinishedBufferCount() {
  EnterCriticalSection(&gQueueLock.section);
  LONG n = gCount;
  LeaveCriticalSection(&gQueueLock.section);
  return n;
}

DWORD GetPlaybackThreadId() { return gThreadId.load(); }
bool PlaybackThreadRunning() { return gThreadAlive.load(); }
bool IsPlaybackThread() { return gThreadId.load() != 0 && GetCurrentThreadId() == gThreadId.load(); }

void WaitForPlaybackIdle(DWORD ms) {
  if (IsPlaybackThread() || !gIdleEvent || !gThreadAlive.load()) return;
  WaitForSingleObject(gIdleEvent, ms);
}

namespace playback_test {
void SetWakeHook(WakeHook onWake) { gWakeHook.store(onWake); }
void HoldThread(bool hold) { gHold.store(hold); }
void SetRefillProbe(RefillProbe probe) { gRefillProbe.store(probe); }
}  // namespace playback_test
