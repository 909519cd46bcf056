// Conformance tests of threads: handles, exit codes, ids, priorities, sleeping
// and thread-local slots.
#include "host/kernel/Threads.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "host/kernel/Time.h"

namespace {

// Threads are started with CreateThread or std::thread and observed through their handles, kernel
// ids and exit codes. A Gate links a test to its WaitForGo thread: the test creates and closes the
// event, while the thread records its id, marks that it ran and then blocks until the event is
// set. The Gate lives on the test's stack, so the test waits for the thread to end before
// returning. Results written by other threads are compared after a wait or join, which also orders
// the memory accesses.
struct Gate {
  HANDLE go;
  DWORD seenId = 0;
  // Atomic because the suspended-start test reads it before the thread has ended; seenId is read
  // only after a successful wait on the thread.
  std::atomic<bool> ran{false};
};

// The wait is bounded so that the thread still ends if a failed test never sets the event. The
// exit code is 1234 whichever way the wait finishes.
DWORD WINAPI WaitForGo(LPVOID p) {
  auto* g = static_cast<Gate*>(p);
  g->seenId = GetCurrentThreadId();
  g->ran = true;
  WaitForSingleObject(g->go, 5000);
  return 1234;
}

TEST(Thread, HandleIsSignalledWhenTheThreadEndsWithItsExitCode) {
  Gate g;
  g.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WaitForGo, &g, 0, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, GetCurrentThreadId());

  DWORD code = 0;
  // The thread is parked on the unset event, so this wait must run out, and the exit code must
  // still read as active.
  EXPECT_EQ(WaitForSingleObject(t, 30), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, static_cast<DWORD>(STILL_ACTIVE));

  SetEvent(g.go);
  EXPECT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_EQ(g.seenId, id);
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 1234u);
  EXPECT_EQ(WaitForSingleObject(t, 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(CloseHandle(t));
  CloseHandle(g.go);
}

// Records in the caller's flag that its scope was left through destruction, which shows whether
// the stack was unwound.
struct SetOnDestroy {
  bool* flag;
  ~SetOnDestroy() { *flag = true; }
};

// Exits from a nested call, so the guard in QuitEarly is destroyed only if ExitThread unwinds the
// frames above it. Being noreturn, it also lets QuitEarly end without a return statement.
[[noreturn]] void QuitFromDeepInside() { ExitThread(42); }

DWORD WINAPI QuitEarly(LPVOID p) {
  SetOnDestroy guard{static_cast<bool*>(p)};
  QuitFromDeepInside();
}

TEST(Thread, ExitThreadEndsWithItsCodeAndUnwinds) {
  bool destroyed = false;
  HANDLE t = CreateThread(nullptr, 64 * 1024, QuitEarly, &destroyed, 0, nullptr);
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(t, &code));
  EXPECT_EQ(code, 42u);
  EXPECT_TRUE(destroyed);
  CloseHandle(t);
}

TEST(Thread, CreateSuspendedRunsOnlyAfterResume) {
  Gate g;
  // Created already signalled, so that only the suspension can hold the thread back.
  g.go = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WaitForGo, &g, CREATE_SUSPENDED, &id);
  ASSERT_NE(t, nullptr);
  EXPECT_NE(id, 0u);
  // Gives a thread that wrongly started at once time to set its flag.
  Sleep(50);
  EXPECT_FALSE(g.ran);
  EXPECT_EQ(WaitForSingleObject(t, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  // The return value is the suspend count before the call: 1 here, and 0 further down, when the
  // thread has already ended.
  EXPECT_EQ(ResumeThread(t), 1u);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  EXPECT_TRUE(g.ran);
  EXPECT_EQ(g.seenId, id);
  EXPECT_EQ(ResumeThread(t), 0u);
  CloseHandle(t);
  CloseHandle(g.go);
}

// The argument is a number carried in the pointer itself, not an address. The short sleep makes it
// likely that the caller is already waiting when the thread ends.
DWORD WINAPI ReturnIndex(LPVOID p) {
  Sleep(10);
  return static_cast<DWORD>(reinterpret_cast<uintptr_t>(p));
}

TEST(Thread, WaitAllOnSeveralThreads) {
  HANDLE t[4];
  // Offsetting by 10 gives every thread a distinct non-zero exit code: the thread at index 2 must
  // return 12, which ties each code to its own handle.
  for (uintptr_t i = 0; i < 4; ++i) t[i] = CreateThread(nullptr, 0, ReturnIndex, reinterpret_cast<LPVOID>(i + 10), 0, nullptr);
  ASSERT_EQ(WaitForMultipleObjects(4, t, TRUE, 5000), WAIT_OBJECT_0);
  for (DWORD i = 0; i < 4; ++i) {
    DWORD code = 0;
    GetExitCodeThread(t[i], &code);
    EXPECT_EQ(code, i + 10);
    CloseHandle(t[i]);
  }
}

TEST(Thread, BadHandlesAreRefused) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD code;
  SetLastError(0);
  // An event is a live handle of the wrong kind, so the call has to check the object's type and
  // not just that the handle exists.
  EXPECT_FALSE(GetExitCodeThread(e, &code));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(ResumeThread(reinterpret_cast<HANDLE>(0x4444)), 0xFFFFFFFFu);
  EXPECT_EQ(GetThreadPriority(e), THREAD_PRIORITY_ERROR_RETURN);
  EXPECT_FALSE(SetThreadPriority(nullptr, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(CreateThread(nullptr, 0, nullptr, nullptr, 0, nullptr), nullptr);
  CloseHandle(e);
}

TEST(ThreadIds, EveryThreadHasItsKernelIdAndPseudoHandles) {
  const DWORD main = GetCurrentThreadId();
  EXPECT_EQ(main, static_cast<DWORD>(syscall(SYS_gettid)));
  EXPECT_EQ(GetCurrentThreadId(), main);
  EXPECT_EQ(GetCurrentProcessId(), static_cast<DWORD>(getpid()));
  // Pseudo-handles are fixed constants, -2 for the calling thread and -1 for the process. They
  // stand for whoever uses them, so the wait in the lambda below concerns the new thread and not
  // the main one.
  EXPECT_EQ(GetCurrentThread(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2)));
  EXPECT_EQ(GetCurrentProcess(), reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1)));

  DWORD other = 0, kernel = 0;
  DWORD selfWait = 0, processWait = 0;
  std::thread([&] {
    other = GetCurrentThreadId();
    kernel = static_cast<DWORD>(syscall(SYS_gettid));
    selfWait = WaitForSingleObject(GetCurrentThread(), 0);  // alive: not signalled
    processWait = WaitForSingleObject(GetCurrentProcess(), 0);
  }).join();
  EXPECT_EQ(other, kernel);
  EXPECT_NE(other, main);
  EXPECT_EQ(selfWait, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(processWait, static_cast<DWORD>(WAIT_TIMEOUT));
}

// ---- Priorities -------------------------------------------------------------------

TEST(ThreadPriority, EveryValueIsAcceptedAndRemembered) {
  // Time-critical must stay last: the refused values further down are expected to leave the last
  // accepted priority in place.
  const int values[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
                        THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                        THREAD_PRIORITY_TIME_CRITICAL};
  // On a thread of its own, so that the test program keeps its priority.
  std::thread([&] {
    EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
    for (int v : values) {
      SCOPED_TRACE(v);
      EXPECT_TRUE(SetThreadPriority(GetCurrentThread(), v));
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), v);
    }
    // 3 and -3 lie just beyond highest and lowest, 16 and -16 just beyond time-critical and idle,
    // so the gaps between the named values are refused too.
    for (int bad : {3, -3, 16, -16, 100}) {
      SCOPED_TRACE(bad);
      SetLastError(0);
      EXPECT_FALSE(SetThreadPriority(GetCurrentThread(), bad));
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
      EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_TIME_CRITICAL);
    }
  }).join();
}

TEST(ThreadPriority, AppliesToTheThreadOfTheHandle) {
  errno = 0;
  // Linux keeps a nice value per thread, and getpriority accepts a thread id here. This one is the
  // baseline for showing that the caller is left alone.
  const int callerNice = getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId()));
  Gate g;
  g.go = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  DWORD id = 0;
  HANDLE t = CreateThread(nullptr, 0, WaitForGo, &g, 0, &id);
  ASSERT_NE(t, nullptr);

  // Lowering is always permitted, so the nice value shows it.
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_LOWEST));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_LOWEST);
  errno = 0;
  // Lowest maps to nice 10. The kernel is asked by thread id, so these checks must come before the
  // event is set and the thread ends.
  EXPECT_EQ(getpriority(PRIO_PROCESS, id), 10);
  EXPECT_EQ(getpriority(PRIO_PROCESS, static_cast<id_t>(GetCurrentThreadId())), callerNice);  // not the caller's

  // Raising is best effort; with the privilege, time-critical is real-time.
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_TIME_CRITICAL));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_TIME_CRITICAL);
  // Without root only the remembered value is checked, because the switch to real-time scheduling
  // may be denied.
  if (geteuid() == 0) {
    EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(id)), SCHED_FIFO);
  }
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_NORMAL));
  EXPECT_EQ(sched_getscheduler(static_cast<pid_t>(id)), SCHED_OTHER);

  SetEvent(g.go);
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  // An ended thread still answers with the value it was given.
  EXPECT_TRUE(SetThreadPriority(t, THREAD_PRIORITY_HIGHEST));
  EXPECT_EQ(GetThreadPriority(t), THREAD_PRIORITY_HIGHEST);
  CloseHandle(t);
  CloseHandle(g.go);
}

// ---- Sleeping ------------------------------------------------------------------------

TEST(Sleep, WaitsAtLeastTheTime) {
  for (DWORD ms : {1u, 25u}) {
    const int64_t start = host::MonotonicNanoseconds();
    if (ms == 1)
      Sleep(ms);
    else
      EXPECT_EQ(SleepEx(ms, TRUE), 0u);
    const int64_t took = host::MonotonicNanoseconds() - start;
    // The limits are in nanoseconds: 25 ms must take at least 25,000,000 and less than
    // 525,000,000, which leaves half a second for a busy machine.
    EXPECT_GE(took, static_cast<int64_t>(ms) * 1000000);
    EXPECT_LT(took, (static_cast<int64_t>(ms) + 500) * 1000000);
  }
  Sleep(0);
  EXPECT_TRUE(SwitchToThread());
}

// ---- Thread-local slots ----------------------------------------------------------------

TEST(Tls, ValuesArePerThreadAndNewSlotsStartNull) {
  DWORD slot = TlsAlloc();
  ASSERT_NE(slot, TLS_OUT_OF_INDEXES);
  int mine = 1, theirs = 2;
  // A null slot value looks like a failure, so a successful read must reset the last error; the 77
  // shows that it really does.
  SetLastError(77);
  EXPECT_EQ(TlsGetValue(slot), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_TRUE(TlsSetValue(slot, &mine));

  // Both results start out opposite to what is expected, so neither check can pass unless the
  // thread wrote them.
  void* seenBefore = &mine;
  void* seenAfter = nullptr;
  std::thread([&] {
    seenBefore = TlsGetValue(slot);
    TlsSetValue(slot, &theirs);
    seenAfter = TlsGetValue(slot);
  }).join();
  EXPECT_EQ(seenBefore, nullptr);
  EXPECT_EQ(seenAfter, &theirs);
  EXPECT_EQ(TlsGetValue(slot), &mine);

  // Freed and allocated again: the old value must not show through.
  EXPECT_TRUE(TlsFree(slot));
  EXPECT_FALSE(TlsSetValue(slot, &mine));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  DWORD again = TlsAlloc();
  ASSERT_NE(again, TLS_OUT_OF_INDEXES);
  // Getting the same index back is not required, so the stale value is looked for only when that
  // happens.
  if (again == slot) {
    EXPECT_EQ(TlsGetValue(again), nullptr);
  }
  EXPECT_TRUE(TlsFree(again));

  EXPECT_FALSE(TlsFree(again));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Null comes back here as well, and only the error code tells this bad index from an empty slot.
  EXPECT_EQ(TlsGetValue(0xFFFF), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

}  // namespace
