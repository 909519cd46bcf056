/*
 * Reads the realtime and monotonic clocks and turns the readings into tick counts, performance
 * counts, file times and calendar fields. Calendar work passes through a day number: one pair of
 * helpers converts between dates and days since 1970, and the callers shift by the distance to
 * 1601 to reach file-time units. The tick count and the performance counter add one shared atomic
 * offset to the monotonic clock, while the raw monotonic readings and the calendar times ignore
 * it. The conversions check their arguments before they write a result, and report a refusal
 * through the last error.
 */
#include "host/kernel/Time.h"

#include <time.h>

#include <atomic>

#include "host/base/Errors.h"

namespace host {
namespace {

// Relaxed access is enough because the offset is a lone number; no other data is published through
// it.
std::atomic<int64_t> gTickOffsetMs{0};

// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kUnixEpochAsFileTime = 116444736000000000LL;
constexpr int64_t kUnitsPerSecond = 10000000LL;
constexpr int64_t kUnitsPerMs = 10000LL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDays1601To1970 = 134774;

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day falls at
  // the end of the counted year and shifts no later month.
  y -= m <= 2;
  // Division truncates towards zero, so negative years are moved down by 399 first: year -1 gives
  // era -1 and year-of-era 399.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // An era is 400 years or 146097 days, and 719468 moves day 0 from 0000-03-01 to 1970-01-01. For
  // 1970-01-01: era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468 = 0.
  return era * 146097 + static_cast<int64_t>(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  // The corrections take out the leap days before dividing by 365. On the last day of an era, doe
  // 146096 becomes 145999 and gives year 399; a plain division would give 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<int64_t>(yoe) + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1 to 12, since it indexes the table unchecked.
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}

uint64_t ToUnits(const FILETIME& ft) {
  return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void FromUnits(uint64_t units, FILETIME* ft) {
  ft->dwLowDateTime = static_cast<DWORD>(units);
  ft->dwHighDateTime = static_cast<DWORD>(units >> 32);
}

int64_t NowAsFileTimeUnits() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return kUnixEpochAsFileTime + static_cast<int64_t>(ts.tv_sec) * kUnitsPerSecond + ts.tv_nsec / 100;
}

// The local time zone's offset from UTC now, in seconds east.
int64_t CurrentUtcOffsetSeconds() {
  time_t now = time(nullptr);
  struct tm local;
  // On failure the offset counts as zero, so the local file-time conversions then copy the time
  // unchanged.
  if (!localtime_r(&now, &local)) return 0;
  return local.tm_gmtoff;
}

void UnitsToSystemTime(uint64_t units, SYSTEMTIME* st) {
  // Anything below a millisecond is dropped here. The callers pass values below 2^63, so the
  // signed arithmetic that follows does not see a negative count.
  const int64_t totalMs = static_cast<int64_t>(units / kUnitsPerMs);
  const int64_t days = totalMs / 86400000LL;
  int64_t msOfDay = totalMs % 86400000LL;
  int64_t y;
  unsigned m, d;
  CivilFromDays(days - kDays1601To1970, &y, &m, &d);
  st->wYear = static_cast<WORD>(y);
  st->wMonth = static_cast<WORD>(m);
  st->wDay = static_cast<WORD>(d);
  st->wDayOfWeek = static_cast<WORD>((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = static_cast<WORD>(msOfDay / 3600000);
  msOfDay %= 3600000;
  st->wMinute = static_cast<WORD>(msOfDay / 60000);
  msOfDay %= 60000;
  st->wSecond = static_cast<WORD>(msOfDay / 1000);
  st->wMilliseconds = static_cast<WORD>(msOfDay % 1000);
}

}  // namespace

int64_t MonotonicNanoseconds() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

int64_t MonotonicMilliseconds() { return MonotonicNanoseconds() / 1000000LL; }

int64_t TickMilliseconds() { return MonotonicMilliseconds() + gTickOffsetMs.load(std::memory_order_relaxed); }

namespace test {
void SetTickOffset(int64_t ms) { gTickOffsetMs.store(ms, std::memory_order_relaxed); }
}  // namespace test

}  // namespace host

DWORD GetTickCount() { return static_cast<DWORD>(static_cast<uint64_t>(host::TickMilliseconds())); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
  if (!count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  count->QuadPart = host::MonotonicNanoseconds() / 100 +
                    host::gTickOffsetMs.load(std::memory_order_relaxed) * host::kUnitsPerMs;
  return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
  if (!frequency) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  frequency->QuadPart = host::kUnitsPerSecond;
  return TRUE;
}

void GetSystemTimeAsFileTime(LPFILETIME time) {
  if (time) host::FromUnits(static_cast<uint64_t>(host::NowAsFileTimeUnits()), time);
}

void GetSystemTime(LPSYSTEMTIME time) {
  if (time) host::UnitsToSystemTime(static_cast<uint64_t>(host::NowAsFileTimeUnits()), time);
}

void GetLocalTime(LPSYSTEMTIME time) {
  if (!time) return;
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  // Seconds and milliseconds come from the same clock reading; two readings could straddle a
  // second and disagree.
  time_t seconds = ts.tv_sec;
  struct tm local;
  if (!localtime_r(&seconds, &local)) {
    GetSystemTime(time);
    return;
  }
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  // tm_sec may be 60 in a leap second, a value SystemTimeToFileTime would refuse.
  time->wSecond = static_cast<WORD>(local.tm_sec > 59 ? 59 : local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(ts.tv_nsec / 1000000);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime) {
  if (!fileTime || !systemTime || (fileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  host::UnitsToSystemTime(host::ToUnits(*fileTime), systemTime);
  return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime) {
  // The order matters: DaysInMonth is reached only once the month is known to be 1 to 12. Year
  // 30827 is the last whole year whose file times stay below 2^63.
  if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > host::DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 ||
      st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const int64_t days = host::DaysFromCivil(st->wYear, st->wMonth, st->wDay) + host::kDays1601To1970;
  // For 1601-01-02 00:00 the day count is 1, which gives 86,400,000 ms and 864,000,000,000 units.
  const int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000LL + st->wSecond * 1000LL +
                     st->wMilliseconds;
  host::FromUnits(static_cast<uint64_t>(ms) * host::kUnitsPerMs, fileTime);
  return TRUE;
}

namespace {
BOOL ShiftFileTime(const FILETIME* in, LPFILETIME out, int64_t seconds) {
  if (!in || !out) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const uint64_t units = host::ToUnits(*in);
  const int64_t delta = seconds * host::kUnitsPerSecond;
  // Refuse a result before 1601 or past the representable range instead of
  // letting it wrap.
  if ((delta < 0 && units < static_cast<uint64_t>(-delta)) ||
      (delta > 0 && units > 0x7FFFFFFFFFFFFFFFull - static_cast<uint64_t>(delta))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A negative delta becomes a huge unsigned number, and the modular sum then subtracts: 100 units
  // with a delta of -40 gives 60. The check above rules out a wrap below zero.
  host::FromUnits(units + static_cast<uint64_t>(delta), out);
  return TRUE;
}
}  // namespace

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime) {
  return ShiftFileTime(fileTime, localFileTime, host::CurrentUtcOffsetSeconds());
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime) {
  // Undoes FileTimeToLocalFileTime only while the zone's offset stays the same between the two
  // calls.
  return ShiftFileTime(localFileTime, fileTime, -host::CurrentUtcOffsetSeconds());
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b) {
  const uint64_t x = host::ToUnits(*a), y = host::ToUnits(*b);
  return x < y ? -1 : x > y ? 1 : 0;
}
