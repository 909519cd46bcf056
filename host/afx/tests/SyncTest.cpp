// The framework's synchronisation objects.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "host/afx/Afx.h"

namespace {

TEST(SyncTest, EventsWithSingleLocksAndTimeouts) {
  CEvent event;  // auto-reset, not signalled
  CSingleLock lock(&event);
  EXPECT_FALSE(lock.Lock(10));
  EXPECT_FALSE(lock.IsLocked());
  event.SetEvent();
  // A zero timeout only tests the state. This wait succeeds and uses up the signal.
  EXPECT_TRUE(lock.Lock(0));
  EXPECT_TRUE(lock.IsLocked());
  lock.Unlock();
  EXPECT_FALSE(lock.Lock(0));  // auto-reset: taken by the first wait

  CEvent manual(TRUE, TRUE);  // manual reset, signalled
  // A wait leaves a manual-reset event signalled, so both constructors return at once. With an
  // auto-reset event the second would wait without end.
  CSingleLock a(&manual, TRUE), b(&manual, TRUE);
  EXPECT_TRUE(a.IsLocked());
  EXPECT_TRUE(b.IsLocked());
  manual.ResetEvent();
  CSingleLock c(&manual);
  EXPECT_FALSE(c.Lock(0));
}

TEST(SyncTest, CriticalSectionIsRecursiveAndExcludesOtherThreads) {
  CCriticalSection section;
  CSingleLock outer(&section, TRUE);
  CSingleLock inner(&section, TRUE);  // the owner may enter again
  EXPECT_TRUE(inner.IsLocked());
  std::atomic<bool> entered{false};
  // The thread blocks in its lock's constructor until the section has been left as often as it was
  // entered.
  std::thread other([&] {
    CSingleLock l(&section, TRUE);
    entered = true;
  });
  ::Sleep(20);
  EXPECT_FALSE(entered);
  inner.Unlock();
  ::Sleep(5);
  EXPECT_FALSE(entered);  // still held once
  outer.Unlock();
  // Joining first makes sure the thread has stored its flag before it is read.
  other.join();
  EXPECT_TRUE(entered);
}

TEST(SyncTest, MultiLockWaitsForAnyOrAll) {
  CEvent first, second;
  CSyncObject* objects[] = {&first, &second};
  CMultiLock lock(objects, 2);
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_TIMEOUT));
  second.SetEvent();
  // Waiting for any returns WAIT_OBJECT_0 plus the index of the object taken, here 1.
  EXPECT_EQ(lock.Lock(0, FALSE), static_cast<DWORD>(WAIT_OBJECT_0 + 1));
  EXPECT_TRUE(lock.IsLocked(1));
  EXPECT_FALSE(lock.IsLocked(0));
  first.SetEvent();
  EXPECT_EQ(lock.Lock(0, TRUE), static_cast<DWORD>(WAIT_TIMEOUT));  // second was taken
  // The failed wait for both did not consume the first event, so signalling the second is enough.
  second.SetEvent();
  EXPECT_EQ(lock.Lock(100, TRUE), static_cast<DWORD>(WAIT_OBJECT_0));
}

TEST(SyncTest, MutexAndSemaphore) {
  CMutex mutex;
  CSingleLock m(&mutex, TRUE);
  EXPECT_TRUE(m.IsLocked());
  // Starts as true, so that false proves the other thread tried and failed. The owning thread
  // itself could enter the mutex again.
  std::atomic<bool> got{true};
  std::thread([&] {
    CSingleLock l(&mutex);
    got = l.Lock(10);
  }).join();
  EXPECT_FALSE(got);
  CSemaphore semaphore(2, 2);
  CSingleLock s1(&semaphore, TRUE), s2(&semaphore, TRUE), s3(&semaphore);
  EXPECT_TRUE(s2.IsLocked());
  // Both permits are out; the third lock succeeds only after one is given back.
  EXPECT_FALSE(s3.Lock(0));
  s1.Unlock();
  EXPECT_TRUE(s3.Lock(0));
}

}  // namespace
