/*
 * Runs Win32-style threads on detached pthreads. The thread and its handle objects share one
 * ThreadRecord, so the exit code can still be read after the thread is gone. CreateThread passes
 * the record to ThreadMain, which reports its start, waits out a suspended creation and runs the
 * routine; the thread-local holder then marks the record ended. WaitLock() guards those state
 * changes and the record's condition variable announces them. Thread-local slots are separate,
 * with their own mutex and a generation number per slot.
 */
#include "host/kernel/Threads.h"

#include <errno.h>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <mutex>

#include "host/base/Debug.h"
#include "host/base/Errors.h"

namespace host {
namespace {

// The cached kernel id of the calling thread; cleared in a forked child,
// whose thread has a new id. Read on every lock: kept in the static TLS
// block (the library is loaded with the program), reached without a call.
[[gnu::tls_model("initial-exec")]] thread_local DWORD tThreadId = 0;

void ResetIdAfterFork() { tThreadId = 0; }

// Registers the handler once, during static initialisation. Only the child needs one, as the
// parent's thread keeps its id.
[[maybe_unused]] const bool gAtForkRegistered = [] {
  pthread_atfork(nullptr, nullptr, ResetIdAfterFork);
  return true;
}();

// Ends the record of a thread as the thread finishes: mutexes it still holds
// are abandoned, then the thread counts as ended (its handle is signalled).
struct RecordHolder {
  std::shared_ptr<ThreadRecord> record;
  // Runs as a thread-local destructor, after a return from ThreadMain as well as after ExitThread.
  // Abandoning the mutexes and setting ended happen under one hold of the lock, so no thread
  // holding it can see an ended thread that still owns a mutex.
  ~RecordHolder() {
    if (!record) return;
    std::lock_guard<std::mutex> lock(WaitLock());
    AbandonMutexes(*record);
    record->ended = true;
    SignalStateChanged();
    record->changed.notify_all();
  }
};

thread_local RecordHolder tHolder;

struct ThreadObject : KernelObject {
  explicit ThreadObject(std::shared_ptr<ThreadRecord> r) : KernelObject(Kind::Thread), record(std::move(r)) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD) const override { return record->ended; }
  const std::shared_ptr<ThreadRecord> record;
};

// The process handle: waitable, never signalled while anyone can wait on it.
struct ProcessObject : KernelObject {
  // Shares Kind::Thread with ThreadObject although it has no record, which is why RecordOf also
  // checks the dynamic type.
  ProcessObject() : KernelObject(Kind::Thread) {}
  bool IsWaitable() const override { return true; }
};

const HANDLE kCurrentProcess = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
const HANDLE kCurrentThread = reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));

std::shared_ptr<ThreadRecord> NewRecord() { return std::make_shared<ThreadRecord>(); }

// A thread that CreateThread did not start, such as the main thread, gets its record here on first
// use. No lock is needed to fill it in, since no other thread can reach it yet.
std::shared_ptr<ThreadRecord>& CurrentRecordPtr() {
  if (!tHolder.record) {
    tHolder.record = NewRecord();
    tHolder.record->tid = GetCurrentThreadId();
    tHolder.record->started = true;
  }
  return tHolder.record;
}

// The record behind a thread handle or the thread pseudo handle; null with
// ERROR_INVALID_HANDLE otherwise.
std::shared_ptr<ThreadRecord> RecordOf(HANDLE thread) {
  // The shared pointer returned keeps the record alive even if another thread closes the handle in
  // the meantime.
  if (thread == kCurrentThread) return CurrentRecordPtr();
  std::shared_ptr<KernelObject> o = GetKernelObject(thread);
  if (!o) return nullptr;
  if (o->kind != KernelObject::Kind::Thread || !dynamic_cast<ThreadObject*>(o.get())) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return static_cast<ThreadObject*>(o.get())->record;
}

// Allocated by CreateThread, which owns it until pthread_create succeeds; from then on ThreadMain
// frees it.
struct StartRecord {
  LPTHREAD_START_ROUTINE start;
  LPVOID parameter;
  std::shared_ptr<ThreadRecord> record;
};

void* ThreadMain(void* arg) {
  std::unique_ptr<StartRecord> start(static_cast<StartRecord*>(arg));
  // Must come before anything that asks for the current record: CurrentRecordPtr would otherwise
  // create a second one, and the record behind the handle would never be marked ended.
  tHolder.record = start->record;
  ThreadRecord& r = *start->record;
  {
    std::unique_lock<std::mutex> lock(WaitLock());
    r.tid = GetCurrentThreadId();
    r.started = true;
    r.changed.notify_all();
    // The wait releases the lock, so CreateThread can see started and ResumeThread can lower the
    // count. With a count of 0 the thread goes straight on.
    r.changed.wait(lock, [&] { return r.suspendCount == 0; });
  }
  DWORD code = start->start(start->parameter);
  {
    // The code is stored before the holder sets ended, so whoever sees the thread ended reads its
    // final code.
    std::lock_guard<std::mutex> lock(WaitLock());
    r.exitCode = code;
  }
  return nullptr;
}

bool IsValidPriority(int p) {
  switch (p) {
    case THREAD_PRIORITY_IDLE:
    case THREAD_PRIORITY_LOWEST:
    case THREAD_PRIORITY_BELOW_NORMAL:
    case THREAD_PRIORITY_NORMAL:
    case THREAD_PRIORITY_ABOVE_NORMAL:
    case THREAD_PRIORITY_HIGHEST:
    case THREAD_PRIORITY_TIME_CRITICAL:
      return true;
    default:
      return false;
  }
}

int NiceFor(int priority) {
  switch (priority) {
    case THREAD_PRIORITY_IDLE: return 19;
    case THREAD_PRIORITY_LOWEST: return 10;
    case THREAD_PRIORITY_BELOW_NORMAL: return 5;
    case THREAD_PRIORITY_ABOVE_NORMAL: return -5;
    case THREAD_PRIORITY_HIGHEST: return -10;
    case THREAD_PRIORITY_TIME_CRITICAL: return -15;
    default: return 0;
  }
}

// Best effort: time-critical asks for a real-time policy, everything else
// (and time-critical where that is refused) for a nice value. Raising
// priority needs a privilege the process may lack; that is not an error.
void ApplyPriority(DWORD tid, int priority) {
  // Linux accepts a thread id in these calls, so they act on one thread and not on the whole
  // process.
  const pid_t target = static_cast<pid_t>(tid);
  if (priority == THREAD_PRIORITY_TIME_CRITICAL) {
    sched_param param{};
    param.sched_priority = 20;
    if (sched_setscheduler(target, SCHED_FIFO, &param) == 0) return;
  }
  // A nice value has no effect under a real-time policy, so a thread leaving one goes back to
  // SCHED_OTHER first.
  if (sched_getscheduler(target) != SCHED_OTHER) {
    sched_param param{};
    param.sched_priority = 0;
    sched_setscheduler(target, SCHED_OTHER, &param);
  }
  const int wanted = NiceFor(priority);
  if (setpriority(PRIO_PROCESS, static_cast<id_t>(target), wanted) == 0) return;
  // Refused (no privilege): quietly the highest priority that RLIMIT_NICE
  // allows, never below the thread's current one.
  rlimit limit{};
  if (getrlimit(RLIMIT_NICE, &limit) != 0) return;
  // RLIMIT_NICE holds 20 minus the lowest nice value allowed. A limit of 25 gives a floor of -5,
  // so a wanted -10 becomes -5; a limit of 0 gives 20, and nothing is changed below.
  const long floor = 20 - static_cast<long>(limit.rlim_cur == RLIM_INFINITY ? 40 : limit.rlim_cur);
  // -1 is also a valid nice value, so only errno tells a failure.
  errno = 0;
  const int now = getpriority(PRIO_PROCESS, static_cast<id_t>(target));
  if (errno != 0) return;
  const int allowed = static_cast<int>(floor > wanted ? floor : wanted);
  if (allowed < now) setpriority(PRIO_PROCESS, static_cast<id_t>(target), allowed);
}

// Thread-local slots: a slot's value in a thread counts only when it was
// stored under the slot's current generation, so a new allocation reads as
// null everywhere without visiting other threads.
constexpr DWORD kTlsSlots = 1088;
// Serialises TlsAlloc and TlsFree; TlsGetValue and TlsSetValue use the atomics without it.
std::mutex gTlsMutex;
std::atomic<bool> gTlsUsed[kTlsSlots];
std::atomic<uint32_t> gTlsGeneration[kTlsSlots];

struct TlsValue {
  LPVOID value;
  uint32_t generation;
};
// Stays null until the thread's first TlsSetValue. The array is released as the thread ends, but
// what the stored pointers refer to is not.
thread_local std::unique_ptr<TlsValue[]> tTls;

}  // namespace

ThreadRecord& CurrentThreadRecord() { return *CurrentRecordPtr(); }

// The new object shares the calling thread's record, so the pseudo handle is bound to whichever
// thread resolves it. Any other handle gives null.
std::shared_ptr<KernelObject> ResolvePseudoHandle(HANDLE handle) {
  if (handle == kCurrentThread) return std::make_shared<ThreadObject>(CurrentRecordPtr());
  if (handle == kCurrentProcess) return std::make_shared<ProcessObject>();
  return nullptr;
}

}  // namespace host

using host::ThreadRecord;

DWORD GetCurrentThreadId() {
  if (!host::tThreadId) host::tThreadId = static_cast<DWORD>(::syscall(SYS_gettid));
  return host::tThreadId;
}

HANDLE GetCurrentThread() { return host::kCurrentThread; }
HANDLE GetCurrentProcess() { return host::kCurrentProcess; }
DWORD GetCurrentProcessId() { return static_cast<DWORD>(::getpid()); }

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
  if (!start) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto record = host::NewRecord();
  record->suspendCount = (creationFlags & CREATE_SUSPENDED) ? 1 : 0;
  // The handle is made before the thread, so a failure here leaves no running thread to stop.
  HANDLE handle = host::AddKernelHandle(std::make_shared<host::ThreadObject>(record));
  if (!handle) return nullptr;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize) {
    size_t size = stackSize < static_cast<SIZE_T>(PTHREAD_STACK_MIN) ? PTHREAD_STACK_MIN : stackSize;
    // Rounds up to a multiple of 64 KiB: 100000 becomes 131072. A stackSize of 0 keeps the pthread
    // default.
    size = (size + 0xFFFF) & ~static_cast<size_t>(0xFFFF);
    pthread_attr_setstacksize(&attr, size);
  }
  auto* startRecord = new host::StartRecord{start, parameter, record};
  pthread_t thread;
  int rc = pthread_create(&thread, &attr, host::ThreadMain, startRecord);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    // ThreadMain never ran, so the start record is still owned here. The error is set after
    // CloseHandle so that the cleanup cannot replace it.
    delete startRecord;
    CloseHandle(handle);
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(host::WaitLock());
    // Once started is set, tid is valid for the caller and for SetThreadPriority. A suspended
    // thread sets it too before it parks, so this does not hang. The start routine may already be
    // running when *threadId is written.
    record->changed.wait(lock, [&] { return record->started; });
  }
  if (threadId) *threadId = record->tid;
  return handle;
}

DWORD ResumeThread(HANDLE thread) {
  std::shared_ptr<ThreadRecord> r = host::RecordOf(thread);
  if (!r) return 0xFFFFFFFFu;
  std::lock_guard<std::mutex> lock(host::WaitLock());
  DWORD previous = r->suspendCount;
  // For a thread created suspended the first call returns 1 and lets it run; later calls return 0
  // and change nothing.
  if (previous > 0 && --r->suspendCount == 0) r->changed.notify_all();
  return previous;
}

void ExitThread(DWORD exitCode) {
  ThreadRecord& r = host::CurrentThreadRecord();
  {
    // The scope ends before pthread_exit because the holder's destructor takes the same
    // non-recursive lock on this thread.
    std::lock_guard<std::mutex> lock(host::WaitLock());
    r.exitCode = exitCode;
  }
  pthread_exit(nullptr);
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
  std::shared_ptr<ThreadRecord> r = host::RecordOf(thread);
  if (!r) return FALSE;
  if (!exitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // STILL_ACTIVE is reported until ended is set, even if the exit code is already stored.
  std::lock_guard<std::mutex> lock(host::WaitLock());
  *exitCode = r->ended ? r->exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL SetThreadPriority(HANDLE thread, int priority) {
  std::shared_ptr<ThreadRecord> r = host::RecordOf(thread);
  if (!r) return FALSE;
  if (!host::IsValidPriority(priority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Keeps the requested value, which GetThreadPriority returns even where the system grants less.
  r->priority.store(priority, std::memory_order_relaxed);
  // Under the wait lock a thread that has not ended still owns its id.
  std::lock_guard<std::mutex> lock(host::WaitLock());
  if (!r->ended) host::ApplyPriority(r->tid, priority);
  return TRUE;
}

int GetThreadPriority(HANDLE thread) {
  std::shared_ptr<ThreadRecord> r = host::RecordOf(thread);
  if (!r) return THREAD_PRIORITY_ERROR_RETURN;
  return r->priority.load(std::memory_order_relaxed);
}

void Sleep(DWORD milliseconds) { SleepEx(milliseconds, FALSE); }

DWORD SleepEx(DWORD milliseconds, BOOL) {
  host::NoteLockCall();
  if (milliseconds == 0) {
    sched_yield();
    return 0;
  }
  if (milliseconds == INFINITE) {
    // pause returns after a signal handler has run, hence the loop.
    for (;;) pause();
  }
  // An absolute deadline lets an interrupted sleep resume without growing longer. From 10.7 s,
  // 1500 ms gives 11 s and 1.2e9 ns, carried to 12.2 s; one carry is enough as both parts are
  // below a second.
  timespec deadline;
  clock_gettime(CLOCK_MONOTONIC, &deadline);
  deadline.tv_sec += milliseconds / 1000;
  deadline.tv_nsec += static_cast<long>(milliseconds % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec += 1;
    deadline.tv_nsec -= 1000000000L;
  }
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
  }
  return 0;
}

BOOL SwitchToThread() { return sched_yield() == 0 ? TRUE : FALSE; }

DWORD TlsAlloc() {
  std::lock_guard<std::mutex> lock(host::gTlsMutex);
  for (DWORD i = 0; i < host::kTlsSlots; ++i) {
    if (!host::gTlsUsed[i].load(std::memory_order_relaxed)) {
      // Raised before the slot is marked used, so a TlsSetValue that sees the mark also sees the
      // new generation.
      host::gTlsGeneration[i].fetch_add(1, std::memory_order_release);
      host::gTlsUsed[i].store(true, std::memory_order_release);
      return i;
    }
  }
  SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return TLS_OUT_OF_INDEXES;
}

BOOL TlsFree(DWORD index) {
  std::lock_guard<std::mutex> lock(host::gTlsMutex);
  if (index >= host::kTlsSlots || !host::gTlsUsed[index].load(std::memory_order_relaxed)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  host::gTlsUsed[index].store(false, std::memory_order_release);
  // Invalidates what threads stored: a value kept under generation 1 no longer matches 2 after the
  // free, nor 3 after the next allocation.
  host::gTlsGeneration[index].fetch_add(1, std::memory_order_release);
  return TRUE;
}

LPVOID TlsGetValue(DWORD index) {
  if (index >= host::kTlsSlots) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Clearing the error lets a caller tell a stored null from a bad index.
  SetLastError(ERROR_SUCCESS);
  if (!host::tTls) return nullptr;
  const host::TlsValue& v = host::tTls[index];
  return v.generation == host::gTlsGeneration[index].load(std::memory_order_acquire) ? v.value : nullptr;
}

BOOL TlsSetValue(DWORD index, LPVOID value) {
  if (index >= host::kTlsSlots || !host::gTlsUsed[index].load(std::memory_order_acquire)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!host::tTls) {
    host::tTls.reset(new host::TlsValue[host::kTlsSlots]);
    // new leaves the entries uninitialised. Generation 0 marks them as never stored, since a
    // slot's first allocation raises its generation to 1.
    for (DWORD i = 0; i < host::kTlsSlots; ++i) host::tTls[i] = host::TlsValue{nullptr, 0};
  }
  host::tTls[index] = host::TlsValue{value, host::gTlsGeneration[index].load(std::memory_order_acquire)};
  return TRUE;
}
