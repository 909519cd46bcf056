#include "host/mm/Timer.h"

#include <pthread.h>
#include <sys/prctl.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/kernel/Sync.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

constexpr UINT kPeriodMin = 1;
constexpr UINT kPeriodMax = 1000000;
// Timers live in a fixed table, so setting one allocates nothing (the timer
// thread itself may set timers from a callback).
constexpr size_t kSlots = 256;

struct TimerSlot {
  bool active = false;
  bool running = false;  // its callback runs now
  UINT id = 0;
  UINT flags = 0;
  int64_t periodNs = 0;
  int64_t dueNs = 0;
  LPTIMECALLBACK callback = nullptr;
  DWORD_PTR user = 0;
  uint32_t generation = 0;
};

struct TimerTable {
  std::mutex m;
  std::condition_variable wake;      // the timer thread waits on it
  std::condition_variable finished;  // a callback ended
  std::array<TimerSlot, kSlots> slots;
  bool started = false;
  std::thread::id threadId;
};

TimerTable& Table() {
  static auto* t = new TimerTable;  // the timer thread may outlive static destruction
  return *t;
}

// Ids carry the slot and a generation, so a stale id names no timer.
UINT MakeId(size_t slot, uint32_t generation) {
  return static_cast<UINT>(((generation & 0xFFFFFF) << 8) | slot) + 1;
}

TimerSlot* SlotOf(TimerTable& t, UINT id) {
  if (id == 0) return nullptr;
  size_t slot = (id - 1) & 0xFF;
  TimerSlot& s = t.slots[slot];
  return s.active && s.id == id ? &s : nullptr;
}

void Fire(const TimerSlot& s) {
  if (s.flags & TIME_CALLBACK_EVENT_SET)
    SetEvent(reinterpret_cast<HANDLE>(s.callback));
  else if (s.flags & TIME_CALLBACK_EVENT_PULSE)
    PulseEvent(reinterpret_cast<HANDLE>(s.callback));
  else if (s.callback)
    s.callback(s.id, 0, s.user, 0, 0);
}

// How far behind a periodic timer is brought back by calls in a row.
constexpr int64_t kLongestCatchUpNs = 50'000'000;

void RunTimers() {
  SetDeviceThread("mm-timer", THREAD_PRIORITY_TIME_CRITICAL);
  // Deadlines are kept to the microsecond: no slack for grouping wake-ups
  // (a real-time policy, when granted, has none anyway).
  ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  TimerTable& t = Table();
  std::unique_lock<std::mutex> lock(t.m);
  for (;;) {
    int64_t now = host::MonotonicNanoseconds();
    TimerSlot* due = nullptr;
    int64_t next = INT64_MAX;
    for (TimerSlot& s : t.slots) {
      if (!s.active || s.running) continue;
      if (s.dueNs <= now && (!due || s.dueNs < due->dueNs)) due = &s;
      next = std::min(next, s.dueNs);
    }
    if (!due) {
      if (next == INT64_MAX)
        t.wake.wait(lock);
      else
        t.wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(next)));
      continue;
    }
    TimerSlot copy = *due;
    due->running = true;
    if (due->flags & TIME_PERIODIC) {
      // The next deadline keeps to the period's grid. Periods missed in a
      // short stall are made up, one call after the other, so that a clock
      // counting the calls keeps time on a loaded machine; after a longer
      // stall (the machine suspended) the grid moves on past now.
      due->dueNs += due->periodNs;
      if (now - due->dueNs > kLongestCatchUpNs)
        due->dueNs += ((now - due->dueNs) / due->periodNs + 1) * due->periodNs;
    }
    lock.unlock();
    Fire(copy);
    lock.lock();
    if (due->id == copy.id) {
      due->running = false;
      if (!(copy.flags & TIME_PERIODIC)) due->active = false;
    }
    t.finished.notify_all();
  }
}

}  // namespace
}  // namespace host::mm

DWORD timeGetTime() { return static_cast<DWORD>(host::TickMilliseconds()); }

MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size) {
  if (!caps || size < sizeof(TIMECAPS)) return TIMERR_NOCANDO;
  caps->wPeriodMin = host::mm::kPeriodMin;
  caps->wPeriodMax = host::mm::kPeriodMax;
  return TIMERR_NOERROR;
}

MMRESULT timeBeginPeriod(UINT period) {
  // Every timer runs at the finest resolution already.
  if (period < host::mm::kPeriodMin || period > host::mm::kPeriodMax) return TIMERR_NOCANDO;
  return TIMERR_NOERROR;
}

MMRESULT timeEndPeriod(UINT period) {
  if (period < host::mm::kPeriodMin || period > host::mm::kPeriodMax) return TIMERR_NOCANDO;
  return TIMERR_NOERROR;
}

namespace host::mm {
namespace {

UINT SetTimerEvent(int64_t delayNs, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  TimerTable& t = Table();
  std::lock_guard<std::mutex> lock(t.m);
  if (!t.started) {
    std::thread thread(host::mm::RunTimers);
    t.threadId = thread.get_id();
    thread.detach();
    t.started = true;
  }
  for (size_t i = 0; i < t.slots.size(); ++i) {
    host::mm::TimerSlot& s = t.slots[i];
    if (s.active) continue;
    s.generation++;
    s.active = true;
    s.running = false;
    s.id = MakeId(i, s.generation);
    s.flags = flags;
    s.periodNs = delayNs;
    s.dueNs = host::MonotonicNanoseconds() + s.periodNs;
    s.callback = callback;
    s.user = user;
    t.wake.notify_all();
    return s.id;
  }
  return 0;
}

}  // namespace

UINT SetOneShotTimerNs(int64_t delayNs, LPTIMECALLBACK callback, DWORD_PTR user) {
  if (delayNs < 0 || delayNs > static_cast<int64_t>(kPeriodMax) * 1000000) return 0;
  return SetTimerEvent(delayNs, callback, user, TIME_ONESHOT);
}

}  // namespace host::mm

UINT timeSetEvent(UINT delay, UINT /*resolution*/, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags) {
  if (delay < host::mm::kPeriodMin || delay > host::mm::kPeriodMax) return 0;
  return host::mm::SetTimerEvent(static_cast<int64_t>(delay) * 1000000, callback, user, flags);
}

MMRESULT timeKillEvent(UINT timerId) {
  host::mm::TimerTable& t = host::mm::Table();
  std::unique_lock<std::mutex> lock(t.m);
  host::mm::TimerSlot* s = host::mm::SlotOf(t, timerId);
  if (!s) return MMSYSERR_INVALPARAM;
  if (std::this_thread::get_id() != t.threadId)
    t.finished.wait(lock, [&] { return !(s->id == timerId && s->running); });
  if (s->id == timerId) {
    s->active = false;
    s->running = false;
    s->id = 0;
  }
  t.wake.notify_all();
  return TIMERR_NOERROR;
}
