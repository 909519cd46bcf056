#include "trelvo/store/Locks.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "host/kernel/Threads.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

using namespace std::chrono_literals;

std::unique_ptr<COwnerTrackedLock> MakeGuard(GlobalLockId id) {
  return std::make_unique<COwnerTrackedLock>(id, 1);
}

// Waits until a condition holds (the other thread got as far as it should).
template <typename F>
bool Eventually(F condition) {
  for (int i = 0; i < 2000; ++i) {
    if (condition()) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

TEST(Locks, NestedRequestsOfOneThreadCountUp) {
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  {
    CListLock a, b, c;
    EXPECT_TRUE(a.IsHeld() && b.IsHeld() && c.IsHeld());
    EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).count, 3);
    EXPECT_EQ(c.Unlock(), 1);
    EXPECT_EQ(b.Unlock(), 1);
    EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).owner, self);
    EXPECT_EQ(a.Unlock(), 1);
    GlobalLockState s = GetGlobalLockState(GlobalLockId::List);
    EXPECT_EQ(s.owner, -1);
    EXPECT_EQ(s.count, 0);
  }
  // The guards' destructors released nothing more.
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).count, 0);
}

// An inner release leaves the lock with its owner: another thread gets it
// only once the outermost hold ends.
TEST(Locks, AnotherThreadWaitsUntilTheOutermostHoldEnds) {
  auto outer = MakeGuard(GlobalLockId::List);
  ASSERT_TRUE(outer->IsHeld());
  {
    CListLock inner;
    ASSERT_TRUE(inner.IsHeld());
  }
  std::atomic<bool> taken{false};
  std::thread other([&] {
    CListLock l;
    taken = l.IsHeld();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(taken.load());
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).count, 1);
  outer.reset();
  EXPECT_TRUE(Eventually([&] { return taken.load(); }));
  other.join();
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).count, 0);
}

// Threads that take a lock and take it again inside, over and over, all
// finish, and the lock is free afterwards (a hold kept after its last
// release would stop the others for good).
TEST(Locks, NestedHoldsOnManyThreadsAllEnd) {
  std::atomic<int> done{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        CPageLock outer;
        CPageLock inner;
      }
      ++done;
    });
  for (auto end = std::chrono::steady_clock::now() + 60s; done.load() != 4 && std::chrono::steady_clock::now() < end;)
    std::this_thread::sleep_for(1ms);
  if (done.load() != 4) {
    for (auto& th : threads) th.detach();
    FAIL() << "a thread never got the lock";
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::Page).owner, -1);
  std::atomic<bool> taken{false};
  std::thread other([&] {
    CPageLock l;
    taken = l.IsHeld();
  });
  EXPECT_TRUE(Eventually([&] { return taken.load(); }));
  other.join();
}

TEST(Locks, DisabledGuardTakesAndReleasesNothing) {
  CPageLock off(0);
  EXPECT_FALSE(off.IsHeld());
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::Page).owner, -1);
  EXPECT_EQ(off.Unlock(), 0);
  CVideoLock videoOff(0);
  EXPECT_EQ(videoOff.Unlock(), 0);
  CVideoLock video(1);
  EXPECT_EQ(video.Unlock(), 1);
  EXPECT_EQ(video.Unlock(), 1);  // a second unlock leaves nothing twice
}

// For every pair (requested X, held Y): thread T holds Y; thread U holds X and
// waits for Y. T's request for X would close the cycle and is refused at once.
TEST(Locks, ARequestThatWouldCloseAWaitCycleIsRefused) {
  const GlobalLockId ids[] = {GlobalLockId::Effect, GlobalLockId::Play, GlobalLockId::List, GlobalLockId::Page,
                              GlobalLockId::Curve};
  for (GlobalLockId x : ids) {
    for (GlobalLockId y : ids) {
      if (x == y) continue;
      SCOPED_TRACE(testing::Message() << "requested " << static_cast<int>(x) << " held " << static_cast<int>(y));
      auto heldY = MakeGuard(y);
      ASSERT_TRUE(heldY->IsHeld());
      std::atomic<bool> uHoldsX{false}, uGotY{false}, release{false};
      std::thread u([&] {
        auto gx = MakeGuard(x);
        uHoldsX = true;
        auto gy = MakeGuard(y);  // blocks until T lets Y go
        uGotY = gy->IsHeld();
        while (!release) std::this_thread::sleep_for(1ms);
      });
      ASSERT_TRUE(Eventually([&] { return uHoldsX && GetGlobalLockState(y).waiting != 0; }));
      auto start = std::chrono::steady_clock::now();
      auto refused = MakeGuard(x);
      EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
      EXPECT_FALSE(refused->IsHeld());
      EXPECT_EQ(refused->held, 0);
      // Its unlock reports an enabled guard and leaves X with its owner.
      EXPECT_EQ(refused->Unlock(), 1);
      EXPECT_NE(GetGlobalLockState(x).owner, static_cast<LONG>(GetCurrentThreadId()));
      EXPECT_GE(GetGlobalLockState(x).count, 1);
      heldY.reset();
      ASSERT_TRUE(Eventually([&] { return uGotY.load(); }));
      release = true;
      u.join();
      EXPECT_EQ(GetGlobalLockState(x).owner, -1);
      EXPECT_EQ(GetGlobalLockState(y).owner, -1);
    }
  }
}

TEST(Locks, AThreadWithoutOtherLocksWaitsWhateverTheFlagsSay) {
  auto heldByMain = MakeGuard(GlobalLockId::Effect);
  std::atomic<bool> got{false};
  std::thread t([&] {
    CEffectLock lock;
    got = lock.IsHeld();
  });
  std::this_thread::sleep_for(50ms);
  EXPECT_FALSE(got);
  heldByMain.reset();
  t.join();
  EXPECT_TRUE(got);
}

// T holds the page lock; U holds the list lock and waits for the page lock.
// T takes the page lock once more and lets that go again: it still holds
// it, U still waits, and T's request for the list lock is still refused
// (taking it would close the cycle) instead of waiting for ever.
TEST(Locks, ARepeatedRequestKeepsAnotherThreadsWaitInView) {
  std::atomic<bool> tHolds{false}, uHolds{false}, done{false}, refused{false}, stillOwner{false}, release{false};
  std::atomic<LONG> tId{0};
  std::thread t([&] {
    tId = static_cast<LONG>(GetCurrentThreadId());
    CPageLock page;
    tHolds = true;
    while (!uHolds || GetGlobalLockState(GlobalLockId::Page).waiting == 0) std::this_thread::sleep_for(1ms);
    {
      CPageLock again;
    }
    stillOwner = GetGlobalLockState(GlobalLockId::Page).owner == tId && GetGlobalLockState(GlobalLockId::Page).count == 1;
    CListLock list;
    refused = !list.IsHeld();
    done = true;
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(Eventually([&] { return tHolds.load(); }));
  std::thread u([&] {
    CListLock list;
    uHolds = true;
    CPageLock page;  // waits for T
  });
  const bool finished = Eventually([&] { return done.load(); });
  release = true;
  if (!finished) {
    // T waits for U's list lock and U for T's page lock: they never end.
    t.detach();
    u.detach();
    FAIL() << "the second request cleared U's wait: T waits for the list lock for ever";
  }
  t.join();
  u.join();
  EXPECT_TRUE(stillOwner);
  EXPECT_TRUE(refused);
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::Page).owner, -1);
  EXPECT_EQ(GetGlobalLockState(GlobalLockId::List).owner, -1);
}

// A refused list lock leaves the list untouched instead of linking without it.
TEST_F(StoreFixture, ListPrimitivesNeverRunWithoutTheLock) {
  ListHeader list;
  LONG count = 0;
  InitList(&list, &count);
  ListNode entry{};
  auto page = MakeGuard(GlobalLockId::Page);
  std::atomic<bool> holding{false}, release{false};
  std::thread other([&] {
    CListLock list;
    holding = true;
    CPageLock wantsPage;  // waits for the main thread's page lock
    while (!release) std::this_thread::sleep_for(1ms);
  });
  ASSERT_TRUE(Eventually([&] { return holding && GetGlobalLockState(GlobalLockId::Page).waiting != 0; }));
  EXPECT_EQ(AddListTail(&list, &entry, &count), 0);
  EXPECT_EQ(RemoveListHead(&list, &count), nullptr);
  EXPECT_EQ(count, 0);
  EXPECT_TRUE(IsListEmpty(&list));
  page.reset();
  release = true;
  other.join();
  EXPECT_NE(CrashLog().find("List lock refused in AddListTail"), std::string::npos);
  EXPECT_EQ(AddListTail(&list, &entry, &count), 1);
  EXPECT_EQ(count, 1);
}

}  // namespace
