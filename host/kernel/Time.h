// Clocks and calendar times: the tick count, the performance counter, system
// and local time, and the file-time conversions.
//
// The tick count and the performance counter run on the monotonic clock (time
// since boot); a test can shift both (host::test::SetTickOffset) to put the
// 32-bit tick count just before its wrap. File times count 100 ns units since
// 1601-01-01 UTC.
#pragma once

#include <cstdint>

#include "host/base/Types.h"

// Milliseconds since boot, modulo 2^32 (wraps after 49.7 days).
DWORD GetTickCount();
// Counts at 10,000,000 per second.
BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

void GetSystemTime(LPSYSTEMTIME time);
void GetLocalTime(LPSYSTEMTIME time);
void GetSystemTimeAsFileTime(LPFILETIME time);
// Fail with ERROR_INVALID_PARAMETER for a file time of 2^63 or more, or for a
// system time with a field out of range (wDayOfWeek is ignored on input).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
// Local conversions use the time zone's current offset from UTC (including a
// daylight-saving offset in force now), as the platform does.
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

namespace host {

// The raw monotonic clock (CLOCK_MONOTONIC), not moved by the test offset.
// Deadlines and waits are measured against it.
int64_t MonotonicNanoseconds();
int64_t MonotonicMilliseconds();
// The tick clock in milliseconds before truncation to 32 bits: the monotonic
// clock plus the test offset. GetTickCount is its low 32 bits; the
// multimedia time reads the same clock.
int64_t TickMilliseconds();

namespace test {
// Adds `ms` to the tick count and the performance counter (0 restores them).
void SetTickOffset(int64_t ms);
}  // namespace test

}  // namespace host
