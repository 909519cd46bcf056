// Conformance tests of the tick count, the performance counter and the
// calendar and file-time conversions.
#include "host/kernel/Time.h"

#include <gtest/gtest.h>
#include <time.h>

#include <cstdlib>
#include <string>

#include "host/base/Errors.h"
#include "host/kernel/Threads.h"

namespace {

// Clock readings are bracketed between a lower bound that must hold and a generous upper bound for
// scheduling delays, while calendar conversions are compared with exact values. The tick offset
// and the TZ variable are process-wide, so the two fixtures put them back after each test. Ft and
// Value translate between a FILETIME and a plain 64-bit count of 100 ns units since 1601, in which
// the tests do their arithmetic.
class TickClock : public ::testing::Test {
 protected:
  void TearDown() override { host::test::SetTickOffset(0); }
};

TEST_F(TickClock, WrapsModulo32BitsAndStillMeasuresIntervals) {
  // Put the tick count 40 ms before its wrap.
  host::test::SetTickOffset(0xFFFFFFD8ll - host::MonotonicMilliseconds());
  // 0xFFFFFFD8 is 2^32 - 40. The reading must come within those 40 ms, or the count would already
  // have wrapped.
  const DWORD before = GetTickCount();
  EXPECT_GE(before, 0xFFFFFF00u);
  Sleep(100);
  const DWORD after = GetTickCount();
  EXPECT_LT(after, before);  // wrapped
  // Unsigned subtraction cancels the wrap: from 0xFFFFFFD8 to 60 gives 100.
  const DWORD elapsed = after - before;
  EXPECT_GE(elapsed, 100u);
  EXPECT_LT(elapsed, 1000u);
  // The 64-bit tick clock goes on past the wrap; GetTickCount is its low half.
  const int64_t wide = host::TickMilliseconds();
  EXPECT_GT(wide, 0xFFFFFFFFll);
  // The subtraction is done in 32 bits, so it compares only the low half. The wide clock was read
  // first, which keeps the difference from going below zero.
  EXPECT_LT(GetTickCount() - static_cast<DWORD>(wide), 5u);
}

TEST_F(TickClock, OffsetMovesThePerformanceCounterToo) {
  LARGE_INTEGER f, a, b;
  ASSERT_TRUE(QueryPerformanceFrequency(&f));
  EXPECT_EQ(f.QuadPart, 10000000);
  ASSERT_TRUE(QueryPerformanceCounter(&a));
  host::test::SetTickOffset(5000);
  ASSERT_TRUE(QueryPerformanceCounter(&b));
  // At 10 MHz a millisecond is 10,000 counts, so the 5,000 ms offset adds 50,000,000. The upper
  // bound allows one more second between the readings.
  EXPECT_GE(b.QuadPart - a.QuadPart, 5000 * 10000LL);
  EXPECT_LT(b.QuadPart - a.QuadPart, 6000 * 10000LL);

  // The raw clocks are not moved.
  const int64_t raw = host::MonotonicMilliseconds();
  // The raw clock is read before the tick clock, so the difference cannot fall below the offset.
  EXPECT_GE(host::TickMilliseconds() - raw, 5000);
  EXPECT_LT(host::TickMilliseconds() - raw, 5100);
}

TEST(PerformanceCounter, CountsAtTenMegahertz) {
  LARGE_INTEGER a, b;
  QueryPerformanceCounter(&a);
  Sleep(50);
  QueryPerformanceCounter(&b);
  // 50 ms is 500,000 counts; the upper bound corresponds to 550 ms.
  EXPECT_GE(b.QuadPart - a.QuadPart, 500000);
  EXPECT_LT(b.QuadPart - a.QuadPart, 5500000);
  EXPECT_FALSE(QueryPerformanceCounter(nullptr));
}

FILETIME Ft(uint64_t v) { return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)}; }
// The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
// 0x100000000 splits into high 1 and low 0 and joins back to the same number.
uint64_t Value(const FILETIME& f) { return (static_cast<uint64_t>(f.dwHighDateTime) << 32) | f.dwLowDateTime; }

TEST(FileTime, ConvertsToAndFromSystemTime) {
  struct Case {
    uint64_t fileTime;
    SYSTEMTIME st;  // year, month, day of week, day, hour, minute, second, ms
  };
  // Weekdays count from Sunday as 0, so the first day of 1601, a Monday, is 1. The cases include
  // the Unix epoch, a leap day in a century year, and 2038 at 2^31 seconds after 1970, one more
  // than a signed 32-bit time can hold.
  const Case cases[] = {
      {0, {1601, 1, 1, 1, 0, 0, 0, 0}},
      {116444736000000000ull, {1970, 1, 4, 1, 0, 0, 0, 0}},
      {125911583999990000ull, {1999, 12, 5, 31, 23, 59, 59, 999}},
      {125963012967890000ull, {2000, 2, 2, 29, 12, 34, 56, 789}},
      {137919572480000000ull, {2038, 1, 2, 19, 3, 14, 8, 0}},
      {2650467743999990000ull, {9999, 12, 5, 31, 23, 59, 59, 999}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.st.wYear);
    const FILETIME ft = Ft(c.fileTime);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wYear, c.st.wYear);
    EXPECT_EQ(st.wMonth, c.st.wMonth);
    EXPECT_EQ(st.wDayOfWeek, c.st.wDayOfWeek);
    EXPECT_EQ(st.wDay, c.st.wDay);
    EXPECT_EQ(st.wHour, c.st.wHour);
    EXPECT_EQ(st.wMinute, c.st.wMinute);
    EXPECT_EQ(st.wSecond, c.st.wSecond);
    EXPECT_EQ(st.wMilliseconds, c.st.wMilliseconds);
    FILETIME back{};
    SYSTEMTIME in = c.st;
    // None of the dates is a Saturday, so this is wrong for each case and would show if it were
    // used.
    in.wDayOfWeek = 6;  // ignored on input
    ASSERT_TRUE(SystemTimeToFileTime(&in, &back));
    EXPECT_EQ(Value(back), c.fileTime);
  }
  // Below a millisecond is dropped.
  FILETIME fine = Ft(116444736000000000ull + 9999);
  SYSTEMTIME st;
  ASSERT_TRUE(FileTimeToSystemTime(&fine, &st));
  EXPECT_EQ(st.wMilliseconds, 0);
}

TEST(FileTime, RefusesValuesOutOfRange) {
  // Each entry breaks one rule, mostly by a single step: the year before the epoch, month 13, hour
  // 24, 1000 ms. 1900 is divisible by 100 but not by 400, so it has no 29 February.
  const SYSTEMTIME bad[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0}, {2001, 13, 0, 1, 0, 0, 0, 0}, {2001, 0, 0, 1, 0, 0, 0, 0},
      {2001, 2, 0, 29, 0, 0, 0, 0},  {1900, 2, 0, 29, 0, 0, 0, 0}, {2001, 4, 0, 31, 0, 0, 0, 0},
      {2001, 1, 0, 0, 0, 0, 0, 0},   {2001, 1, 0, 1, 24, 0, 0, 0}, {2001, 1, 0, 1, 0, 60, 0, 0},
      {2001, 1, 0, 1, 0, 0, 60, 0},  {2001, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SYSTEMTIME& st : bad) {
    SCOPED_TRACE(testing::Message() << st.wYear << "-" << st.wMonth << "-" << st.wDay << " " << st.wHour << ":"
                                    << st.wMinute << ":" << st.wSecond << "." << st.wMilliseconds);
    FILETIME ft{1, 2};
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&st, &ft));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  }
  // Counterpart of 1900 above: 2000 is divisible by 400 and so is a leap year.
  const SYSTEMTIME leap{2000, 2, 0, 29, 0, 0, 0, 0};
  FILETIME ft;
  EXPECT_TRUE(SystemTimeToFileTime(&leap, &ft));

  // The top bit is set, which makes the value negative when read as signed 64-bit, and it must be
  // refused.
  const FILETIME huge = Ft(0x8000000000000000ull);
  SYSTEMTIME st;
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

TEST(FileTime, CompareOrdersBy64BitValue) {
  struct Case {
    uint64_t a, b;
    LONG expected;
  };
  // The last two pairs differ in the high half and have low halves in the opposite order, so
  // comparing low halves first would give the wrong sign.
  const Case cases[] = {
      {1, 2, -1}, {2, 1, 1}, {5, 5, 0}, {0x100000000ull, 0xFFFFFFFFull, 1}, {0xFFFFFFFFull, 0x100000000ull, -1},
  };
  for (const Case& c : cases) {
    const FILETIME a = Ft(c.a), b = Ft(c.b);
    EXPECT_EQ(CompareFileTime(&a, &b), c.expected) << c.a << " vs " << c.b;
  }
}

TEST(SystemTime, AgreesWithTheFileTimeClock) {
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  SYSTEMTIME st;
  GetSystemTime(&st);
  FILETIME fromSt;
  ASSERT_TRUE(SystemTimeToFileTime(&st, &fromSt));
  // The subtraction wraps as unsigned, and the cast turns a small negative result back into one.
  // That can occur because the later reading is cut to whole milliseconds.
  const int64_t diff = static_cast<int64_t>(Value(fromSt) - Value(now));
  EXPECT_GT(diff, -10000);  // the system time drops what is below 1 ms
  EXPECT_LT(diff, 20000000);  // 2 s
  const time_t unixNow = time(nullptr);
  // Removes the distance from 1601 to 1970 and divides by the 10,000,000 units in a second to get
  // Unix time.
  EXPECT_NEAR(static_cast<double>((Value(now) - 116444736000000000ull) / 10000000ull), static_cast<double>(unixNow), 2.0);
}

// A fixed zone two hours east of UTC, no daylight saving.
class FixedZone : public ::testing::Test {
 protected:
  // POSIX zone strings count hours west of UTC as positive, so -2 means two hours east. The old
  // value is copied before setenv, which may invalidate the pointer from getenv, and the flag
  // separates an unset variable from an empty one. tzset makes the C library take up the change.
  void SetUp() override {
    const char* tz = std::getenv("TZ");
    hadTz_ = tz != nullptr;
    if (tz) oldTz_ = tz;
    setenv("TZ", "XST-2", 1);
    tzset();
  }
  void TearDown() override {
    if (hadTz_)
      setenv("TZ", oldTz_.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }
  bool hadTz_ = false;
  std::string oldTz_;
};

TEST_F(FixedZone, LocalTimesUseTheZoneOffset) {
  const FILETIME utc = Ft(125963012967890000ull);  // 2000-02-29 12:34:56.789
  FILETIME local, back;
  ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
  EXPECT_EQ(Value(local) - Value(utc), 2ull * 3600 * 10000000);
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
  EXPECT_EQ(Value(back), Value(utc));

  SYSTEMTIME lt, st;
  GetLocalTime(&lt);
  GetSystemTime(&st);
  FILETIME lf, sf;
  ASSERT_TRUE(SystemTimeToFileTime(&lt, &lf));
  ASSERT_TRUE(SystemTimeToFileTime(&st, &sf));
  const int64_t diff = static_cast<int64_t>(Value(lf) - Value(sf));
  // Two hours are 72,000,000,000 units. The two clocks are read one after the other, so 2 s either
  // way are allowed.
  EXPECT_NEAR(static_cast<double>(diff), 2.0 * 3600 * 10000000, 20000000.0);

  // No wrap below 1601.
  const FILETIME early = Ft(10);
  EXPECT_TRUE(FileTimeToLocalFileTime(&early, &local));
  EXPECT_FALSE(LocalFileTimeToFileTime(&early, &back));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
