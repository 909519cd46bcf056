// Conformance tests of critical sections, events, mutexes, semaphores, the
// wait functions and the interlocked operations.
#include "host/kernel/Sync.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"

// The environment of this process, which Spawn copies for its children.
extern char** environ;

namespace {

// ---- Child process for the cross-process mutex tests ------------------------------
//
// Started as this same test program with HOST_KERNEL_TEST_CHILD=<mode>:<name>:
//   create: exits 1 when CreateMutex reports ERROR_ALREADY_EXISTS, else 0;
//   open:   exits 0 when OpenMutex finds the name, else 1;
//   hold:   creates, writes '1' (first) or '0' to stdout, holds the mutex until
//           stdin closes.
// Runs before the test framework starts.
int RunChildIfAsked() {
  // In an ordinary run the variable is unset and the function returns; otherwise each path below
  // ends the process.
  const char* request = std::getenv("HOST_KERNEL_TEST_CHILD");
  if (!request) return 0;
  std::string s = request;
  // Splits at the first colon only, because a mutex name may contain colons itself, as the one
  // with \"..:*\" below does.
  const size_t colon = s.find(':');
  const std::string mode = s.substr(0, colon), name = s.substr(colon + 1);
  if (mode == "open") {
    HANDLE h = OpenMutex(SYNCHRONIZE, FALSE, name.c_str());
    _exit(h ? 0 : 1);
  }
  // A marker value, so that ERROR_ALREADY_EXISTS read below can only come from CreateMutex.
  SetLastError(12345);
  HANDLE h = CreateMutex(nullptr, FALSE, name.c_str());
  // Codes 2 and 3 stand for failures and stay apart from the answers 0 and 1.
  if (!h) _exit(2);
  const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
  if (mode == "hold") {
    char c = existed ? '0' : '1';
    if (write(1, &c, 1) != 1) _exit(3);
    // Blocks until the parent closes its end of the pipe, when read returns 0. The mutex handle
    // stays open all that time.
    while (read(0, &c, 1) > 0) {
    }
  }
  // Ends without closing the handle, so the name has to become free through the end of the process
  // alone.
  _exit(existed ? 1 : 0);
}

// Initialising this variable calls the function before main, so a child never reaches the tests.
// Nothing reads the value.
[[maybe_unused]] const int gChild = RunChildIfAsked();

// Has no destructor: whoever spawns a child must pass it to Finish, which closes the pipe ends and
// collects the process.
struct Child {
  pid_t pid = -1;
  // -1 means no open descriptor, for this field and the next.
  int toChild = -1;    // its stdin
  int fromChild = -1;  // its stdout
};

// Starts this program again with two pipes as its stdin and stdout and with the request in its
// environment. The home is passed on so that parent and child look in the same place for named
// mutexes.
Child Spawn(const std::string& request, const std::string& home) {
  int in[2], out[2];
  // Close-on-exec, so that no other child inherits this one's pipe ends.
  EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
  EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 do not inherit close-on-exec, so descriptors 0 and 1 survive in the
  // child while the originals close.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // If the child kept the write end of its own stdin, it would never see end of file and a holding
  // child would not stop.
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // The two variables are left out of the copy and added again below, so each appears once; with
  // duplicates, the child might read the old value.
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e)
    if (std::string(*e).rfind("HOST_CONFIG_HOME=", 0) != 0 && std::string(*e).rfind("HOST_KERNEL_TEST_CHILD=", 0) != 0)
      env.push_back(*e);
  env.push_back("HOST_CONFIG_HOME=" + home);
  env.push_back("HOST_KERNEL_TEST_CHILD=" + request);
  std::vector<char*> envp;
  // The pointers refer into env, so they are collected only after its last push_back, which could
  // move the strings.
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  char arg0[] = "host_kernel_tests";
  char* argv[] = {arg0, nullptr};
  Child c;
  // /proc/self/exe names the running program, so the path and working folder of the test run do
  // not matter.
  EXPECT_EQ(posix_spawn(&c.pid, "/proc/self/exe", &actions, nullptr, argv, envp.data()), 0);
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends. Holding the write end of the child's stdout would keep
  // ReadReport from noticing that the child has died.
  close(in[0]);
  close(out[1]);
  c.toChild = in[1];
  c.fromChild = out[0];
  return c;
}

// The child's exit code; kills it after 10 s (-1).
int Finish(Child& c) {
  // Closing the child's stdin is also the signal that lets a holding child end, so it comes before
  // the wait.
  if (c.toChild >= 0) close(c.toChild);
  if (c.fromChild >= 0) close(c.fromChild);
  c.toChild = c.fromChild = -1;
  // 1000 rounds of 10 ms make the 10 seconds.
  for (int i = 0; i < 1000; ++i) {
    int status;
    pid_t r = waitpid(c.pid, &status, WNOHANG);
    // A child ended by a signal has no exit code and gives -1 as well.
    if (r == c.pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(c.pid, SIGKILL);
  // This wait blocks, but only briefly after SIGKILL, and leaves no zombie behind.
  waitpid(c.pid, nullptr, 0);
  return -1;
}

// The one byte a holding child reports, or 0 after 10 s.
char ReadReport(const Child& c) {
  pollfd p{c.fromChild, POLLIN, 0};
  // A child that dies early closes its pipe, which also wakes poll; read then gets nothing and the
  // result is 0.
  if (poll(&p, 1, 10000) != 1) return 0;
  char ch = 0;
  return read(c.fromChild, &ch, 1) == 1 ? ch : 0;
}

// For requests that end on their own; a holding child would be released at once, since Finish
// closes its stdin first.
int RunChild(const std::string& request, const std::string& home) {
  Child c = Spawn(request, home);
  return Finish(c);
}

// An empty TMPDIR counts as unset, and /tmp is used instead.
std::string MakeTempHome(const char* tag) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + tag + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's, so it needs a writable, terminated buffer rather
  // than the string itself.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  EXPECT_NE(mkdtemp(buf.data()), nullptr);
  return buf.data();
}

// Waits until a thread sleeps in the kernel (state S) twice in a row, which
// for the waiter threads below means they are blocked in their wait.
void WaitUntilBlocked(DWORD tid) {
  int seen = 0;
  // Gives up after 500 rounds of 5 ms, about 2.5 s, and returns without reporting that.
  for (int i = 0; i < 500 && seen < 2; ++i) {
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string all((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The line looks like \"123 (name) S ...\". The name may contain spaces and parentheses, so
    // the search goes for the last ')' and the state letter stands two places after it.
    size_t paren = all.rfind(')');
    // Any other state, or an unreadable file, starts the count again, so a single short sleep on
    // the way to the wait is not enough.
    seen = (paren != std::string::npos && paren + 2 < all.size() && all[paren + 2] == 'S') ? seen + 1 : 0;
    usleep(5000);
  }
}

// Polls until `done` holds or 5 s pass.
template <typename F>
bool Eventually(F done) {
  for (int i = 0; i < 1000; ++i) {
    if (done()) return true;
    usleep(5000);
  }
  // One more look after the last sleep, so a change during it still counts.
  return done();
}

// ---- Critical sections ---------------------------------------------------------

TEST(CriticalSection, RecordsOwnerAndRecursionAndExcludesOthers) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  // Owner 0 and count 0 mean that the section is free.
  EXPECT_EQ(cs.OwningThread, 0u);
  EXPECT_EQ(cs.RecursionCount, 0);

  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // For the owner, trying succeeds like entering and adds a level, which makes three to leave.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
  EXPECT_EQ(cs.RecursionCount, 3);

  BOOL otherGot = TRUE;
  DWORD seenOwner = 0;
  // The thread is joined in the same statement, so the plain variables it writes can be read right
  // after.
  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    seenOwner = cs.OwningThread;
    LeaveCriticalSection(&cs);  // not the owner: must change nothing
  }).join();
  EXPECT_FALSE(otherGot);
  EXPECT_EQ(seenOwner, GetCurrentThreadId());
  EXPECT_EQ(cs.RecursionCount, 3);

  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  // Two of three levels are gone and the owner must still be recorded; only the last leave clears
  // it.
  EXPECT_EQ(cs.RecursionCount, 1);
  EXPECT_EQ(cs.OwningThread, GetCurrentThreadId());
  LeaveCriticalSection(&cs);
  EXPECT_EQ(cs.OwningThread, 0u);
  EXPECT_EQ(cs.RecursionCount, 0);

  std::thread([&] {
    otherGot = TryEnterCriticalSection(&cs);
    // Whoever got the section has to leave it on the same thread, or it would still be held when
    // deleted.
    if (otherGot) LeaveCriticalSection(&cs);
  }).join();
  EXPECT_TRUE(otherGot);
  DeleteCriticalSection(&cs);
}

// Four threads change unprotected variables inside the section, so a gap in the exclusion shows up
// as a wrong sum or as two threads inside.
TEST(CriticalSection, SerialisesContendingThreads) {
  CRITICAL_SECTION cs;
  ASSERT_TRUE(InitializeCriticalSectionAndSpinCount(&cs, 200));
  long counter = 0;  // deliberately not atomic
  int inside = 0, maxInside = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        EnterCriticalSection(&cs);
        // Entering twice puts the nested path under contention too: the first leave must not let
        // another thread in.
        EnterCriticalSection(&cs);
        // Both counters are touched only inside the section, so maxInside goes above 1 only if two
        // threads overlap there.
        maxInside = std::max(maxInside, ++inside);
        ++counter;
        --inside;
        LeaveCriticalSection(&cs);
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& t : threads) t.join();
  // 4 threads times 20000 rounds; a lost increment would leave less.
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(maxInside, 1);
  EXPECT_EQ(cs.OwningThread, 0u);
  DeleteCriticalSection(&cs);
}

// ---- Events ------------------------------------------------------------------------

// Starts `n` threads that each wait once on `h` (5 s at most) and count a success.
struct Waiters {
  std::vector<std::thread> threads;
  // Sized before the threads start, so each thread writes its own element and the vector never
  // moves under them.
  std::vector<DWORD> ids;
  std::atomic<int> released{0};
  std::atomic<int> ready{0};
  Waiters(HANDLE h, int n) : ids(n) {
    for (int i = 0; i < n; ++i)
      threads.emplace_back([this, h, i] {
        ids[i] = GetCurrentThreadId();
        // Raised after the id is stored, so once ready reaches n the constructor can read all the
        // ids.
        ready++;
        if (WaitForSingleObject(h, 5000) == WAIT_OBJECT_0) released++;
      });
    while (ready < n) usleep(1000);
    // ready only says that a thread is about to wait. A pulse would miss a thread not yet waiting,
    // so the constructor returns only after looking for each one asleep.
    for (DWORD id : ids) WaitUntilBlocked(id);
  }
  // Joining always ends, since a waiter that nobody releases times out after 5 s.
  ~Waiters() {
    for (auto& t : threads) t.join();
  }
};

TEST(Event, AutoResetReleasesExactlyOneWaiterPerSet) {
  HANDLE e = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  ASSERT_NE(e, nullptr);
  {
    // The block makes the destructor join all three threads before the checks on the bare event
    // below.
    Waiters w(e, 3);
    ASSERT_TRUE(SetEvent(e));
    ASSERT_TRUE(Eventually([&] { return w.released >= 1; }));
    // Leaves time for a wrongly released second waiter to show itself before the exact count is
    // checked.
    usleep(50000);
    EXPECT_EQ(w.released, 1);
    // An event does not count: each set releases one waiter.
    SetEvent(e);
    // The second release must be seen before the next set. Two sets in a row on an auto-reset
    // event could merge into one and leave a waiter behind.
    ASSERT_TRUE(Eventually([&] { return w.released == 2; }));
    SetEvent(e);
    EXPECT_TRUE(Eventually([&] { return w.released == 3; }));
  }
  EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));  // consumed
  // With nobody waiting, the set is kept for the next wait, which consumes it; the wait after that
  // times out.
  SetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(e);
}

TEST(Event, ManualResetReleasesAllAndStaysSet) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  {
    Waiters w(e, 3);
    SetEvent(e);
    EXPECT_TRUE(Eventually([&] { return w.released == 3; }));
  }
  // Waiting twice shows that a successful wait does not reset a manual-reset event.
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(e, 0), WAIT_OBJECT_0);
  ResetEvent(e);
  EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(e);

  HANDLE initiallySet = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(initiallySet, 0), WAIT_OBJECT_0);
  CloseHandle(initiallySet);
}

// A pulse frees all current waiters of a manual-reset event but just one of an auto-reset event,
// and leaves both unset.
TEST(Event, PulseReleasesCurrentWaitersThenResets) {
  struct Case {
    BOOL manual;
    // How many of the two waiters a single pulse lets go.
    int expected;
  };
  for (Case c : {Case{TRUE, 2}, Case{FALSE, 1}}) {
    SCOPED_TRACE(c.manual ? "manual" : "auto");
    HANDLE e = CreateEvent(nullptr, c.manual, FALSE, nullptr);
    Waiters w(e, 2);
    ASSERT_TRUE(PulseEvent(e));
    ASSERT_TRUE(Eventually([&] { return w.released >= c.expected; }));
    // As with the single set, a short pause gives a surplus release the chance to appear.
    usleep(50000);
    EXPECT_EQ(w.released, c.expected);
    EXPECT_EQ(WaitForSingleObject(e, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(e);  // lets the rest go
    if (!c.manual) SetEvent(e);
    EXPECT_TRUE(Eventually([&] { return w.released == 2; }));
    CloseHandle(e);
  }
}

// Checks the literal 258, so a wrong value for WAIT_TIMEOUT in the headers would be noticed too.
TEST(Wait, TimeoutReturns258AfterAboutTheTime) {
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  for (DWORD ms : {0u, 40u, 150u}) {
    const int64_t start = host::MonotonicMilliseconds();
    EXPECT_EQ(WaitForSingleObject(e, ms), 258u);
    const int64_t took = host::MonotonicMilliseconds() - start;
    // A wait may not end early. The upper bound leaves 500 ms for a busy machine.
    EXPECT_GE(took, static_cast<int64_t>(ms));
    EXPECT_LT(took, static_cast<int64_t>(ms) + 500);
  }
  CloseHandle(e);
}

TEST(Wait, AnyTakesLowestSignalledIndex) {
  HANDLE e[4];
  for (auto& h : e) h = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  // Index 3 is set before index 1, so the result below depends on the position in the array, not
  // on which was set first.
  SetEvent(e[3]);
  SetEvent(e[1]);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 1);
  // The first wait reset only the event it returned, so index 3 is still set and comes next; after
  // that nothing is left.
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), WAIT_OBJECT_0 + 3);
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // A wait that blocks wakes for the object signalled later.
  std::thread setter([&] {
    // Gives the main thread time to block first. If it is late, the result is the same, just
    // without a blocking wait.
    Sleep(30);
    SetEvent(e[2]);
  });
  EXPECT_EQ(WaitForMultipleObjects(4, e, FALSE, 5000), WAIT_OBJECT_0 + 2);
  setter.join();
  for (auto h : e) CloseHandle(h);
}

TEST(Wait, AllTakesEverythingAtOnceOrNothing) {
  HANDLE autoEvent = CreateEvent(nullptr, FALSE, TRUE, nullptr);
  HANDLE manualEvent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE sem = CreateSemaphore(nullptr, 1, 5, nullptr);
  HANDLE all[3] = {autoEvent, manualEvent, sem};

  // One object missing: nothing may be consumed.
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 20), static_cast<DWORD>(WAIT_TIMEOUT));
  // Succeeds only if the failed wait left the auto-reset event set. This check consumes it, so it
  // is set again on the next line.
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);
  SetEvent(autoEvent);

  std::thread setter([&] {
    Sleep(30);
    SetEvent(manualEvent);
  });
  EXPECT_EQ(WaitForMultipleObjects(3, all, TRUE, 5000), WAIT_OBJECT_0);
  setter.join();
  // The wait took the auto-reset event and the semaphore's only unit, while the manual-reset event
  // stays set.
  EXPECT_EQ(WaitForSingleObject(autoEvent, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(sem, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_EQ(WaitForSingleObject(manualEvent, 0), WAIT_OBJECT_0);
  for (auto h : all) CloseHandle(h);
}

TEST(Wait, RefusesBadArguments) {
  HANDLE e = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  HANDLE closed = CreateEvent(nullptr, TRUE, TRUE, nullptr);
  CloseHandle(closed);
  // One more than the 64 handles a wait accepts.
  HANDLE many[65];
  // All entries are the same signalled event, which wait-any allows, so in the 65-handle case only
  // the count is wrong.
  for (auto& h : many) h = e;
  HANDLE twice[2] = {e, e};
  // The good handle comes first and is signalled, so a wait that stopped at the first ready object
  // would succeed. The refusal shows that all handles are checked beforehand.
  HANDLE withBad[2] = {e, reinterpret_cast<HANDLE>(0x1234)};
  HANDLE nullHandle = nullptr;
  struct Case {
    const char* what;
    DWORD count;
    const HANDLE* handles;
    BOOL all;
    DWORD error;
  };
  const Case cases[] = {
      {"closed handle", 1, &closed, FALSE, ERROR_INVALID_HANDLE},
      {"made-up handle among good ones", 2, withBad, FALSE, ERROR_INVALID_HANDLE},
      {"null handle", 1, &nullHandle, FALSE, ERROR_INVALID_HANDLE},
      {"no handles", 0, many, FALSE, ERROR_INVALID_PARAMETER},
      {"more than 64", 65, many, FALSE, ERROR_INVALID_PARAMETER},
      {"same object twice in wait-all", 2, twice, TRUE, ERROR_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Cleared on each pass, so the code checked below was set by this call and not left by the
    // case before.
    SetLastError(0);
    EXPECT_EQ(WaitForMultipleObjects(c.count, c.handles, c.all, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Exactly 64 handles still work, and the repeated handle refused for wait-all is fine for
  // wait-any.
  EXPECT_EQ(WaitForMultipleObjects(64, many, FALSE, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);
  CloseHandle(e);
}

// ---- Mutexes -----------------------------------------------------------------------

TEST(Mutex, RecursiveOwnershipAndNotOwner) {
  // Created as owned, so this thread already holds it once and needs two releases after the next
  // wait.
  HANDLE m = CreateMutex(nullptr, TRUE, nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // owner again: depth 2

  DWORD otherWait = 0;
  BOOL otherRelease = TRUE;
  DWORD otherError = 0;
  std::thread([&] {
    otherWait = WaitForSingleObject(m, 20);
    otherRelease = ReleaseMutex(m);
    // The last error belongs to a thread, so it must be read on the thread whose call failed.
    otherError = GetLastError();
  }).join();
  EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT));
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_NOT_OWNER));

  EXPECT_TRUE(ReleaseMutex(m));
  std::thread([&] { otherWait = WaitForSingleObject(m, 20); }).join();
  EXPECT_EQ(otherWait, static_cast<DWORD>(WAIT_TIMEOUT));  // still held once
  EXPECT_TRUE(ReleaseMutex(m));
  SetLastError(0);
  // Both levels are released by now, so one more release comes from a thread that is no longer the
  // owner.
  EXPECT_FALSE(ReleaseMutex(m));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_OWNER));

  std::thread([&] {
    otherWait = WaitForSingleObject(m, 1000);
    // Only the owner can release, so the thread does it itself before ending; otherwise the mutex
    // would be abandoned.
    ReleaseMutex(m);
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
  CloseHandle(m);
}

// Takes the mutex and returns without releasing it, which is how the test below gets an owner that
// ended. The exit code is not looked at.
DWORD WINAPI TakeAndQuit(LPVOID m) {
  WaitForSingleObject(static_cast<HANDLE>(m), INFINITE);
  return 7;
}

TEST(Mutex, OwnerEndingAbandonsIt) {
  HANDLE m = CreateMutex(nullptr, FALSE, nullptr);
  HANDLE t = CreateThread(nullptr, 0, TakeAndQuit, m, 0, nullptr);
  ASSERT_NE(t, nullptr);
  // The thread handle is signalled when the thread has ended, so from here on the mutex has no
  // living owner.
  ASSERT_EQ(WaitForSingleObject(t, 5000), WAIT_OBJECT_0);
  CloseHandle(t);

  EXPECT_EQ(WaitForSingleObject(m, 1000), static_cast<DWORD>(WAIT_ABANDONED));
  EXPECT_TRUE(ReleaseMutex(m));  // the waiter became the owner
  EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // no longer abandoned
  EXPECT_TRUE(ReleaseMutex(m));

  // A thread the host did not start abandons just the same; wait-any
  // reports the index of the abandoned mutex.
  std::thread([&] { WaitForSingleObject(m, INFINITE); }).join();
  HANDLE e = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  HANDLE both[2] = {e, m};
  // The event at index 0 is not set, so the abandoned mutex at index 1 must be the one reported.
  EXPECT_EQ(WaitForMultipleObjects(2, both, FALSE, 1000), static_cast<DWORD>(WAIT_ABANDONED_0 + 1));
  ReleaseMutex(m);
  CloseHandle(e);
  CloseHandle(m);
}

// ---- Semaphores ---------------------------------------------------------------------

TEST(Semaphore, CountsAndRefusesPostsBeyondMaximum) {
  // Starts with one unit and may hold two at most.
  HANDLE s = CreateSemaphore(nullptr, 1, 2, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  LONG previous = -1;
  // The count goes from 0 to its maximum of 2, and previous gets the count from before the
  // release.
  EXPECT_TRUE(ReleaseSemaphore(s, 2, &previous));
  EXPECT_EQ(previous, 0);
  previous = -1;
  SetLastError(0);
  // 2 and 1 more would pass the maximum, so the whole release is refused and previous keeps its
  // marker -1.
  EXPECT_FALSE(ReleaseSemaphore(s, 1, &previous));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TOO_MANY_POSTS));
  EXPECT_EQ(previous, -1);
  EXPECT_FALSE(ReleaseSemaphore(s, 0, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  // Exactly two waits succeed, so the refused releases changed nothing.
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(s, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(s);

  // The initial count may not be above the maximum.
  EXPECT_EQ(CreateSemaphore(nullptr, 3, 2, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(ReleaseSemaphore(reinterpret_cast<HANDLE>(0x1234), 1, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

// ---- Names within the process ----------------------------------------------------------

TEST(NamedObjects, SameNameGivesSameObjectWhileOpen) {
  // A marker value: a create that makes a new object has to set the last error to ERROR_SUCCESS
  // itself.
  SetLastError(99);
  HANDLE a = CreateEvent(nullptr, TRUE, FALSE, "KernelTest.Named");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  HANDLE b = CreateEvent(nullptr, FALSE, TRUE, "KernelTest.Named");  // arguments ignored
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  EXPECT_NE(a, b);
  // The second create asked for a set event but got the existing unset one. The two handles
  // differ, yet a change through one is seen through the other.
  EXPECT_EQ(WaitForSingleObject(b, 0), static_cast<DWORD>(WAIT_TIMEOUT));
  SetEvent(a);
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);

  HANDLE c = OpenEvent(EVENT_MODIFY_STATE | SYNCHRONIZE, FALSE, "KernelTest.Named");
  ASSERT_NE(c, nullptr);
  ResetEvent(c);
  EXPECT_EQ(WaitForSingleObject(a, 0), static_cast<DWORD>(WAIT_TIMEOUT));

  // The name belongs to an event: another kind cannot take it.
  EXPECT_EQ(CreateMutex(nullptr, FALSE, "KernelTest.Named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
  EXPECT_EQ(OpenMutex(SYNCHRONIZE, FALSE, "KernelTest.Named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));

  CloseHandle(a);
  CloseHandle(b);
  HANDLE d = OpenEvent(EVENT_ALL_ACCESS, FALSE, "KernelTest.Named");  // c still open
  EXPECT_NE(d, nullptr);
  CloseHandle(c);
  CloseHandle(d);
  // The name lasted as long as one handle was open, and with the last one closed nothing can be
  // opened.
  EXPECT_EQ(OpenEvent(EVENT_ALL_ACCESS, FALSE, "KernelTest.Named"), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));

  HANDLE fresh = CreateEvent(nullptr, TRUE, TRUE, "KernelTest.Named");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  // A new object under the old name takes its own arguments, here a set event.
  EXPECT_EQ(WaitForSingleObject(fresh, 0), WAIT_OBJECT_0);
  CloseHandle(fresh);
}

// ---- Named mutexes across processes ------------------------------------------------------

class NamedMutexAcrossProcesses : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = MakeTempHome("kernel-mutex");
    // The children get the same folder from Spawn; with different homes the processes would not be
    // compared on equal terms.
    host::test::SetConfigHome(home_);
  }
  void TearDown() override {
    const char* h = std::getenv("HOST_CONFIG_HOME");
    host::test::SetConfigHome(h ? h : "");
  }
  std::string home_;
};

TEST_F(NamedMutexAcrossProcesses, SecondCreateSeesTheFirstUntilItCloses) {
  // A name with characters that cannot stand in a file name as they are.
  const std::string name = "Kestrom Single/Instance\\..:*";
  // RunChild answers 1 when the child's create found the name, while for open 0 means found.
  HANDLE m = CreateMutex(nullptr, TRUE, name.c_str());
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_EQ(RunChild("create:" + name, home_), 1);
  EXPECT_EQ(RunChild("open:" + name, home_), 0);
  // A name that only begins the same must be a different mutex, however the odd characters are
  // stored.
  EXPECT_EQ(RunChild("create:" + name + "-other", home_), 0);

  // In this process the second create also reports the first.
  HANDLE again = CreateMutex(nullptr, FALSE, name.c_str());
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(again);
  // Closing the second handle must not give up the name while m is still open.
  EXPECT_EQ(RunChild("create:" + name, home_), 1);

  ReleaseMutex(m);
  CloseHandle(m);
  EXPECT_EQ(RunChild("create:" + name, home_), 0);
  // The child before this one created the mutex and has ended, so nothing is left to open.
  EXPECT_EQ(RunChild("open:" + name, home_), 1);
}

TEST_F(NamedMutexAcrossProcesses, HolderEndingFreesTheName) {
  Child holder = Spawn("hold:KernelTest.Holder", home_);
  // Reading the report first makes sure that the child has created the mutex before this process
  // looks for it.
  ASSERT_EQ(ReadReport(holder), '1');
  HANDLE m = CreateMutex(nullptr, FALSE, "KernelTest.Holder");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ALREADY_EXISTS));
  CloseHandle(m);
  HANDLE opened = OpenMutex(SYNCHRONIZE, FALSE, "KernelTest.Holder");
  EXPECT_NE(opened, nullptr);
  CloseHandle(opened);
  // The child was first, so it exits with 0; after that the name must be free again.
  EXPECT_EQ(Finish(holder), 0);

  m = CreateMutex(nullptr, FALSE, "KernelTest.Holder");
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  CloseHandle(m);
}

TEST_F(NamedMutexAcrossProcesses, ExactlyOneOfConcurrentCreatorsIsFirst) {
  std::vector<Child> children;
  // All the children hold the mutex until Finish. If an early one could end, a later one would
  // find the name free and report '1' too.
  for (int i = 0; i < 8; ++i) children.push_back(Spawn("hold:KernelTest.Race", home_));
  int first = 0, reports = 0;
  for (Child& c : children) {
    char r = ReadReport(c);
    // 0 means no report in time, so a child that hung or died is not mistaken for one that came
    // second.
    reports += r != 0;
    first += r == '1';
  }
  EXPECT_EQ(reports, 8);
  EXPECT_EQ(first, 1);
  for (Child& c : children) Finish(c);
}

// ---- Interlocked -------------------------------------------------------------------------

TEST(Interlocked, ReturnValuesAndAtomicity) {
  LONG v = 5;
  // Increment and decrement return the new value, the exchange calls the old one.
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 9);
  EXPECT_EQ(v, 12);
  // The new value comes before the one compared: v is 12, not 11, so it stays and 12 is returned.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 11), 12);  // no match: unchanged
  EXPECT_EQ(v, 12);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 12), 12);
  EXPECT_EQ(v, 1);

  int a = 0, b = 0;
  void* volatile p = &a;
  EXPECT_EQ(InterlockedExchangePointer(&p, &b), &a);
  // p holds the address of b here, so comparing with that of a fails and p is unchanged.
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &a), &b);  // no match
  EXPECT_EQ(p, &b);
  EXPECT_EQ(InterlockedCompareExchangePointer(&p, &a, &b), &b);
  EXPECT_EQ(p, &a);

  LONG volatile counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 50000; ++i) {
        InterlockedIncrement(&counter);
        InterlockedExchangeAdd(&counter, 2);
        // Each round adds 1, adds 2 and takes 1 away, a net 2, so 4 threads with 50000 rounds give
        // 400000 if no step is lost.
        InterlockedDecrement(&counter);
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(counter, 4 * 50000 * 2);
}

}  // namespace
