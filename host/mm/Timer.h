// The multimedia timer: the millisecond clock and periodic and one-shot
// timer events.
//
// timeGetTime reads the tick clock of host/kernel/Time.h (so the test offset
// moves it too). Timer events run on one timer thread of high priority (a
// real-time policy where allowed, no timer slack) that waits for absolute
// deadlines on the monotonic clock: a periodic timer does not drift, and
// after a stall the missed periods are skipped, not called in a burst. The timer thread holds
// no lock while it runs a callback, so a callback may set and kill timers.
#pragma once

#include <cstdint>

#include "host/mm/MmSystem.h"

#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_CALLBACK_EVENT_SET 0x0010
#define TIME_CALLBACK_EVENT_PULSE 0x0020
#define TIME_KILL_SYNCHRONOUS 0x0100

typedef struct timecaps_tag {
  UINT wPeriodMin;
  UINT wPeriodMax;
} TIMECAPS, *PTIMECAPS, *LPTIMECAPS;

typedef void(CALLBACK* LPTIMECALLBACK)(UINT timerId, UINT message, DWORD_PTR user, DWORD_PTR reserved1,
                                       DWORD_PTR reserved2);

// Milliseconds on the tick clock, modulo 2^32.
DWORD timeGetTime();
// { 1, 1000000 }; TIMERR_NOCANDO for a null record or a size below it.
MMRESULT timeGetDevCaps(LPTIMECAPS caps, UINT size);
// TIMERR_NOCANDO for a period outside the capabilities.
MMRESULT timeBeginPeriod(UINT period);
MMRESULT timeEndPeriod(UINT period);
// Calls `callback` (or sets or pulses the event handle given in its place)
// after `delay` ms, once or every `delay` ms. Returns the timer's id, or 0
// when the delay is outside the capabilities or no timer is left.
UINT timeSetEvent(UINT delay, UINT resolution, LPTIMECALLBACK callback, DWORD_PTR user, UINT flags);
// Stops the timer; when its callback is running on the timer thread, waits
// for it to end (unless called from the callback). MMSYSERR_INVALPARAM for an
// id that names no timer.
MMRESULT timeKillEvent(UINT timerId);

namespace host::mm {
// A one-shot timer event after `delayNs` nanoseconds (0 .. 1000 s), for a
// caller that keeps to finer times than whole milliseconds; the same timer
// thread runs it, and timeKillEvent stops it. The id, or 0.
UINT SetOneShotTimerNs(int64_t delayNs, LPTIMECALLBACK callback, DWORD_PTR user);
}  // namespace host::mm
