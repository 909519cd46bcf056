/*
 * Keeps the timers of all threads in one list and produces WM_TIMER messages on demand rather than
 * queueing them. SetTimer adds or replaces an entry and wakes the thread that will receive its
 * messages. That thread can ask NextTimerDelay how long it may wait and TakeTimerMessage for a
 * timer that is due. The list and the id counter are shared and guarded by one mutex, which is not
 * recursive, so code holding it must not call back into these functions.
 */
#include "host/user/Timers.h"

#include <algorithm>
#include <list>
#include <mutex>

#include "host/base/Errors.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "host/user/WindowRecord.h"

namespace host::user {
namespace {

struct Timer {
  HWND hwnd;
  UINT_PTR id;
  DWORD thread;
  UINT elapse;
  TIMERPROC proc;
  long long due;  // tick milliseconds
};

std::mutex gMutex;
std::list<Timer>& Timers() {
  // Allocated once and never deleted, so the list remains usable while static objects are
  // destroyed at exit.
  static auto* timers = new std::list<Timer>;
  return *timers;
}
UINT_PTR gNextThreadTimerId = 0x7FFF;

long long Now() { return host::TickMilliseconds(); }

}  // namespace

bool TakeTimerMessage(DWORD thread, HWND filter, MSG* out, bool remove) {
  std::lock_guard<std::mutex> lock(gMutex);
  long long now = Now();
  for (Timer& t : Timers()) {
    if (t.thread != thread || t.due > now) continue;
    // A filter of -1 admits only thread timers, which have no window; null admits every timer of
    // the thread; any other handle admits timers of that window and its descendants.
    if (filter == reinterpret_cast<HWND>(static_cast<LONG_PTR>(-1)) ? t.hwnd != nullptr
                                                                     : (filter && !IsSelfOrDescendant(filter, t.hwnd)))
      continue;
    POINT pt{0, 0};
    GetCursorPos(&pt);
    *out = MSG{t.hwnd, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), static_cast<DWORD>(now), pt};
    // The next period counts from now, so missed ones collapse into one message: due at 1000 with
    // a period of 100 but taken at 1350, the timer is next due at 1450. Without remove it stays
    // due and is reported again.
    if (remove) t.due = now + t.elapse;
    return true;
  }
  return false;
}

// Returns -1 when the thread has no timers and 0 when one is overdue: at 1000, timers due at 990
// and 1040 give 0.
long long NextTimerDelay(DWORD thread) {
  std::lock_guard<std::mutex> lock(gMutex);
  long long now = Now(), best = -1;
  for (const Timer& t : Timers()) {
    if (t.thread != thread) continue;
    long long d = std::max(0LL, t.due - now);
    if (best < 0 || d < best) best = d;
  }
  return best;
}

void KillWindowTimers(HWND hwnd) {
  std::lock_guard<std::mutex> lock(gMutex);
  // The handle must not be null, since null would match the thread timers of every thread.
  Timers().remove_if([hwnd](const Timer& t) { return t.hwnd == hwnd; });
}

// Matches against live entries, so a WM_TIMER taken earlier no longer matches once its timer is
// killed or given another procedure.
bool IsTimerProc(HWND hwnd, UINT_PTR id, LPARAM proc) {
  std::lock_guard<std::mutex> lock(gMutex);
  for (const Timer& t : Timers())
    if (t.hwnd == hwnd && t.id == id && reinterpret_cast<LPARAM>(t.proc) == proc) return true;
  return false;
}

}  // namespace host::user

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  DWORD thread = GetCurrentThreadId();
  if (hwnd) {
    // Messages go to the thread that owns the window, which need not be the caller.
    thread = host::WindowThread(hwnd);
    if (!thread) {
      SetLastError(ERROR_INVALID_WINDOW_HANDLE);
      return 0;
    }
  } else {
    host::EnsureMessageQueue();
  }
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  UINT_PTR result;
  {
    std::lock_guard<std::mutex> lock(host::user::gMutex);
    auto& timers = host::user::Timers();
    if (!hwnd) {
      // A thread timer: a new id unless it replaces one of this thread's.
      auto it = std::find_if(timers.begin(), timers.end(),
                             [&](const host::user::Timer& t) { return !t.hwnd && t.id == id && id && t.thread == thread; });
      if (it != timers.end()) {
        it->elapse = elapse;
        it->proc = proc;
        it->due = host::user::Now() + elapse;
        result = id;
      } else {
        do {
          // Ids run from 1 to 0xFFFF and skip 0: the first is 0x8000, and 0xFFFF is followed by 1.
          // Ids held by thread timers of any thread are passed over.
          host::user::gNextThreadTimerId = host::user::gNextThreadTimerId % 0xFFFF + 1;
        } while (std::any_of(timers.begin(), timers.end(),
                             [](const host::user::Timer& t) { return !t.hwnd && t.id == host::user::gNextThreadTimerId; }));
        result = host::user::gNextThreadTimerId;
        timers.push_back({nullptr, result, thread, elapse, proc, host::user::Now() + elapse});
      }
    } else {
      timers.remove_if([&](const host::user::Timer& t) { return t.hwnd == hwnd && t.id == id; });
      timers.push_back({hwnd, id, thread, elapse, proc, host::user::Now() + elapse});
      // Zero is a valid id for a window timer but means failure as a result, so 1 is returned; the
      // entry itself keeps id 0.
      result = id ? id : 1;
    }
  }
  // Comes after the lock is released, as the woken thread needs the same mutex to look at its
  // timers.
  host::user::WakeThread(thread);
  return result;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
  std::lock_guard<std::mutex> lock(host::user::gMutex);
  auto& timers = host::user::Timers();
  auto it = std::find_if(timers.begin(), timers.end(), [&](const host::user::Timer& t) {
    // A window's timer can be killed from any thread, a thread timer only by the thread it belongs
    // to.
    return t.hwnd == hwnd && t.id == id && (hwnd || t.thread == GetCurrentThreadId());
  });
  if (it == timers.end()) {
    SetLastError(hwnd && !IsWindow(hwnd) ? ERROR_INVALID_WINDOW_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  timers.erase(it);
  return TRUE;
}
