// Window and thread timers. A timer's WM_TIMER is generated when the owning
// thread's queue has nothing else to give (after WM_PAINT), at most one per
// timer, and its next period starts when that message is taken; periods are
// measured on the tick count (GetTickCount), so a test that moves the tick
// count moves the timers.
#pragma once

#include "host/base/Types.h"

typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

// Periods below 10 ms become 10 ms. A window timer with the same window and
// id replaces the old one and returns the id; a thread timer (null window)
// gets a new id. 0 on failure.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc);
BOOL KillTimer(HWND hwnd, UINT_PTR id);

#define USER_TIMER_MINIMUM 0x0000000A
#define USER_TIMER_MAXIMUM 0x7FFFFFFF
