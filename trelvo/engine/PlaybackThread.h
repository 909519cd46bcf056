// The playback thread and its finished-buffer queue. The driver library's
// wave-out callback hands every returned buffer of a render unit to the
// queue (64 entries, first in first out) and wakes the thread; buffers of
// other units, and all buffers while the thread is missing, go to the main
// frame as message 957. Both roads end in WomDoneKernel.
#pragma once

#include <cstdint>

#include "host/base/Types.h"
#include "host/mm/MmSystem.h"

constexpr int kFinishedQueueSize = 64;

struct FinishedBuffer {
  HWAVEOUT fb_Device;
  WAVEHDR* fb_Header;
  LONG fb_Kind;  // 0: refill this buffer
};

// Creates the events and the thread (each only when missing), raises the
// thread to the highest normal priority and installs the callback in the
// driver library. 0 when an event or the thread cannot be created.
int StartPlaybackThread();
void WomDone_Vexio35Callback(HWAVEOUT device, LPWAVEHDR header, DWORD_PTR reserved);
// Takes the oldest entry; leaves the outputs untouched when the queue is empty.
// `queuedNs` (optional) gets the time the callback queued it while a refill
// probe is set, else 0.
void PopFinishedBuffer(HWAVEOUT* device, WAVEHDR** header, LONG* kind, int64_t* queuedNs = nullptr);
LONG FinishedBufferCount();

DWORD GetPlaybackThreadId();
bool PlaybackThreadRunning();
bool IsPlaybackThread();
// Waits up to `ms` for the thread to wait for work; at once on the thread itself.
void WaitForPlaybackIdle(DWORD ms);

namespace playback_test {
// Runs `onWake` on the playback thread at its next wake-up, before it serves
// the queue (null: none). An exception thrown there ends the thread the way
// the crash guard ends it.
using WakeHook = void (*)();
void SetWakeHook(WakeHook onWake);
// Holds the thread before it serves the queue until released (for queue tests).
void HoldThread(bool hold);
// Told of every refill the thread ran: when the callback queued the buffer,
// when the refill began and when it ended (monotonic nanoseconds; null: none).
// For measurements of the real-time path.
using RefillProbe = void (*)(int64_t queuedNs, int64_t startNs, int64_t endNs);
void SetRefillProbe(RefillProbe probe);
}  // namespace playback_test
