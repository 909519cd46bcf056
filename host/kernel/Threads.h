// Threads: creation, exit codes, ids, priorities, sleeping and thread-local
// slots.
//
// Every thread has an id and a record, whether CreateThread started it or not
// (the main thread, std::thread): GetCurrentThreadId, GetCurrentThread and
// the priority functions work on all of them. A thread handle is waitable and
// becomes signalled when the thread has ended.
#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <vector>

#include "host/base/Types.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Sync.h"

typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID parameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;

#define CREATE_SUSPENDED 0x00000004
#define STILL_ACTIVE 259

#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

// The stack size is a minimum (0: the default). The id out may be null.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD creationFlags, LPDWORD threadId);
// Returns the previous suspend count, or 0xFFFFFFFF for a bad handle.
DWORD ResumeThread(HANDLE thread);
// Ends the calling thread with the exit code (destructors of its stack run).
[[noreturn]] void ExitThread(DWORD exitCode);
// STILL_ACTIVE while the thread runs.
BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);

// The kernel's thread id: unique among live threads, stable for the thread's life.
DWORD GetCurrentThreadId();
// Pseudo handles: (HANDLE)-2 is the calling thread, (HANDLE)-1 the process.
HANDLE GetCurrentThread();
HANDLE GetCurrentProcess();
DWORD GetCurrentProcessId();

// Any of the THREAD_PRIORITY_ values; ERROR_INVALID_PARAMETER for another.
// Applied as far as the system permits (nice value, real-time policy for
// time-critical), never failing for that; the value is remembered for
// GetThreadPriority either way.
BOOL SetThreadPriority(HANDLE thread, int priority);
// THREAD_PRIORITY_ERROR_RETURN for a bad handle.
int GetThreadPriority(HANDLE thread);

void Sleep(DWORD milliseconds);
// No asynchronous procedure calls exist here, so an alertable sleep is a sleep; returns 0.
DWORD SleepEx(DWORD milliseconds, BOOL alertable);
BOOL SwitchToThread();

// Thread-local slots; a new slot reads as null in every thread.
DWORD TlsAlloc();
LPVOID TlsGetValue(DWORD index);
BOOL TlsSetValue(DWORD index, LPVOID value);
BOOL TlsFree(DWORD index);

namespace host {

// What the host knows of one thread. The fields after `priority` change only
// with WaitLock() held.
struct ThreadRecord {
  DWORD tid = 0;
  std::atomic<int> priority{THREAD_PRIORITY_NORMAL};
  bool started = false;  // the thread has reported its id
  bool ended = false;
  DWORD exitCode = 0;
  DWORD suspendCount = 0;
  std::vector<std::weak_ptr<KernelObject>> ownedMutexes;
  std::condition_variable changed;  // start-up and resume hand-shakes
};

// The calling thread's record, created on first use.
ThreadRecord& CurrentThreadRecord();
// The object behind a pseudo handle (the calling thread, the process), or
// null when the handle is not one.
std::shared_ptr<KernelObject> ResolvePseudoHandle(HANDLE handle);

}  // namespace host
