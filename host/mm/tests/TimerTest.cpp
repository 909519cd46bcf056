#include <gtest/gtest.h>

#include <thread>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "host/kernel/Sync.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"

namespace {

struct Ticks {
  std::mutex m;
  std::vector<int64_t> at;  // monotonic ns of each call
  std::atomic<int> calls{0};
  std::atomic<bool> block{false};
  std::atomic<bool> inside{false};
  UINT selfKill = 0;  // a timer the callback kills
  UINT armed = 0;     // a one-shot timer the callback set
};

void CALLBACK Tick(UINT id, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  {
    std::lock_guard<std::mutex> lock(t->m);
    t->at.push_back(host::MonotonicNanoseconds());
  }
  ++t->calls;
  t->inside = true;
  for (int i = 0; i < 1000 && t->block; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  t->inside = false;
  if (t->selfKill == id) timeKillEvent(id);
}

void CALLBACK Rearm(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* t = reinterpret_cast<Ticks*>(user);
  if (++t->calls < 5) t->armed = timeSetEvent(3, 1, Rearm, user, TIME_ONESHOT);
}

bool WaitCalls(const Ticks& t, int n, int timeoutMs = 3000) {
  for (int i = 0; i < timeoutMs && t.calls < n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return t.calls >= n;
}

TEST(MultimediaTimer, CapabilitiesAndPeriods) {
  TIMECAPS caps{};
  ASSERT_EQ(timeGetDevCaps(&caps, sizeof caps), TIMERR_NOERROR);
  EXPECT_EQ(caps.wPeriodMin, 1u);
  EXPECT_EQ(caps.wPeriodMax, 1000000u);
  EXPECT_EQ(timeGetDevCaps(nullptr, sizeof caps), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeGetDevCaps(&caps, 4), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeBeginPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), static_cast<MMRESULT>(TIMERR_NOCANDO));
  EXPECT_EQ(timeSetEvent(0, 1, Tick, 0, TIME_PERIODIC), 0u);
  EXPECT_EQ(timeKillEvent(12345), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
}

TEST(MultimediaTimer, TimeGetTimeIsTheTickClock) {
  DWORD a = timeGetTime();
  DWORD tick = GetTickCount();
  EXPECT_LE(static_cast<DWORD>(tick - a), 2u);
  host::test::SetTickOffset(1000000);
  EXPECT_GE(static_cast<DWORD>(timeGetTime() - a), 1000000u);
  host::test::SetTickOffset(0);
}

TEST(MultimediaTimer, APeriodicTimerKeepsItsPeriodWithoutDrift) {
  // Call n falls at (n + 1) x 4 ms from the start: never early, late only by
  // the scheduler's jitter, and the lateness does not add up. A machine
  // loaded by other work can stall the timer thread for whole periods, so a
  // run is measured again (at most five runs) before the timer is blamed.
  std::string worst;
  for (int run = 0; run < 5; ++run) {
    Ticks t;
    int64_t start = host::MonotonicNanoseconds();
    UINT id = timeSetEvent(4, 1, Tick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    ASSERT_NE(id, 0u);
    ASSERT_TRUE(WaitCalls(t, 50));
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    int after = t.calls;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(t.calls, after);
    EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));
    std::lock_guard<std::mutex> lock(t.m);
    worst.clear();
    for (size_t n = 0; n < 50; ++n) {
      double late = (t.at[n] - start) / 1e6 - 4.0 * (n + 1);
      EXPECT_GE(late, -0.5) << n;  // never early, on any machine
      if (late > 10.0 && worst.empty()) worst = "call " + std::to_string(n) + " late by " + std::to_string(late) + " ms";
    }
    if (worst.empty()) break;
  }
  EXPECT_TRUE(worst.empty()) << worst;
}

// A callback that holds the timer thread for a while (as a loaded machine
// does) gets the periods it missed made up right after: the number of calls
// keeps to the time gone by. Measured again (at most five runs) when another
// stall of the machine came on top.
struct Stalling {
  std::atomic<int> calls{0};
};
void CALLBACK StallOnce(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  auto* s = reinterpret_cast<Stalling*>(user);
  if (s->calls.fetch_add(1) == 5) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

TEST(MultimediaTimer, APeriodicTimerMakesUpThePeriodsAStallTook) {
  std::string last;
  for (int run = 0; run < 5; ++run) {
    Stalling s;
    const int64_t start = host::MonotonicNanoseconds();
    UINT id = timeSetEvent(2, 1, StallOnce, reinterpret_cast<DWORD_PTR>(&s), TIME_PERIODIC | TIME_CALLBACK_FUNCTION);
    ASSERT_NE(id, 0u);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    const int calls = s.calls.load();
    const double elapsed = (host::MonotonicNanoseconds() - start) / 1e6;
    ASSERT_EQ(timeKillEvent(id), TIMERR_NOERROR);
    // Skipped, the stall would cost its ten periods.
    const double due = elapsed / 2.0;
    if (calls >= due - 4.0 && calls <= due + 1.0) return;
    last = std::to_string(calls) + " calls in " + std::to_string(elapsed) + " ms";
  }
  ADD_FAILURE() << last;
}

TEST(MultimediaTimer, AOneShotTimerFiresOnceAndCanReArmItself) {
  Ticks once;
  UINT id = timeSetEvent(10, 1, Tick, reinterpret_cast<DWORD_PTR>(&once), TIME_ONESHOT);
  ASSERT_NE(id, 0u);
  ASSERT_TRUE(WaitCalls(once, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(once.calls, 1);
  EXPECT_EQ(timeKillEvent(id), static_cast<MMRESULT>(MMSYSERR_INVALPARAM));

  Ticks chain;
  ASSERT_NE(timeSetEvent(3, 1, Rearm, reinterpret_cast<DWORD_PTR>(&chain), TIME_ONESHOT), 0u);
  ASSERT_TRUE(WaitCalls(chain, 5));
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(chain.calls, 5);
}

// A one-shot event of a delay below a millisecond: never early, and (the
// median of 40) well within a millisecond after its time; one that is
// killed before its time never runs. A loaded machine gets five runs.
TEST(MultimediaTimer, AOneShotTimerKeepsToTimesFinerThanAMillisecond) {
  for (int64_t delayNs : {250000, 700000, 1300000}) {
    double median = 1e9;
    for (int run = 0; run < 5 && median > 0.3; ++run) {
      std::vector<double> late;
      for (int i = 0; i < 40; ++i) {
        Ticks t;
        const int64_t start = host::MonotonicNanoseconds();
        ASSERT_NE(host::mm::SetOneShotTimerNs(delayNs, Tick, reinterpret_cast<DWORD_PTR>(&t)), 0u);
        ASSERT_TRUE(WaitCalls(t, 1));
        std::lock_guard<std::mutex> lock(t.m);
        const double ms = (t.at[0] - start - delayNs) / 1e6;
        EXPECT_GE(ms, 0.0) << delayNs;
        late.push_back(ms);
      }
      std::sort(late.begin(), late.end());
      median = late[late.size() / 2];
    }
    EXPECT_LE(median, 0.3) << "a one-shot of " << delayNs << " ns ran " << median << " ms late (median)";
  }
  Ticks killed;
  const UINT id = host::mm::SetOneShotTimerNs(20000000, Tick, reinterpret_cast<DWORD_PTR>(&killed));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(killed.calls, 0);
  EXPECT_EQ(host::mm::SetOneShotTimerNs(-1, Tick, 0), 0u);
}

TEST(MultimediaTimer, KillWaitsForARunningCallbackAndACallbackMayKillItself) {
  Ticks t;
  t.block = true;
  UINT id = timeSetEvent(2, 1, Tick, reinterpret_cast<DWORD_PTR>(&t), TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  for (int i = 0; i < 1000 && !t.inside; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_TRUE(t.inside);
  std::atomic<int64_t> releasedNs{0};
  std::thread release([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    releasedNs = host::MonotonicNanoseconds();
    t.block = false;
  });
  EXPECT_EQ(timeKillEvent(id), TIMERR_NOERROR);
  const int64_t killedNs = host::MonotonicNanoseconds();
  // Returned only after the callback ended, which the release let it do.
  EXPECT_FALSE(t.inside);
  EXPECT_NE(releasedNs.load(), 0);
  EXPECT_GE(killedNs, releasedNs.load());
  release.join();

  Ticks self;
  UINT own = timeSetEvent(3, 1, Tick, reinterpret_cast<DWORD_PTR>(&self), TIME_PERIODIC);
  self.selfKill = own;
  ASSERT_TRUE(WaitCalls(self, 1));
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(self.calls, 1);
}

TEST(MultimediaTimer, AnEventCanStandForTheCallback) {
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  UINT id = timeSetEvent(5, 1, reinterpret_cast<LPTIMECALLBACK>(event), 0, TIME_ONESHOT | TIME_CALLBACK_EVENT_SET);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(WaitForSingleObject(event, 1000), WAIT_OBJECT_0);
  CloseHandle(event);
}

}  // namespace
