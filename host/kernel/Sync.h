// Synchronisation: critical sections, events, mutexes, semaphores, the wait
// functions and the interlocked operations.
//
// Critical sections are a futex lock inside the record itself (no allocation,
// no shared lock), recursive for their owner. Events, mutexes and semaphores
// are kernel objects (see Handles.h); waits on them are measured against the
// monotonic clock. A name makes an object shared within the process; a named
// mutex is also single per user across processes (it backs the programs'
// single-instance check), through a lock file in the configuration's "run"
// folder. Ownership of a mutex is per process: another process's handle to the
// same name shares the name, not the ownership.
#pragma once

#include "host/base/Errors.h"
#include "host/base/Types.h"
#include "host/kernel/Handles.h"

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// ---- Critical sections -----------------------------------------------------

// OwningThread is the owner's thread id (0 when free) and RecursionCount the
// owner's depth; both may be read by other threads for diagnostics. LockCount
// is the lock word itself (0 free, 1 held, 2 held with waiters).
typedef struct _RTL_CRITICAL_SECTION {
  void* DebugInfo;
  LONG LockCount;
  LONG RecursionCount;
  DWORD OwningThread;
  HANDLE LockSemaphore;
  ULONG_PTR SpinCount;
} RTL_CRITICAL_SECTION, CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION;

void InitializeCriticalSection(LPCRITICAL_SECTION section);
BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
void EnterCriticalSection(LPCRITICAL_SECTION section);
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
// A leave by a thread that does not own the section is ignored.
void LeaveCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);

// ---- Waitable objects --------------------------------------------------------

#define SYNCHRONIZE 0x00100000L
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001

#define WAIT_OBJECT_0 0x00000000L
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_FAILED 0xFFFFFFFFu
#define MAXIMUM_WAIT_OBJECTS 64

// A name that is already in use gives a handle to the existing object and
// ERROR_ALREADY_EXISTS (the other arguments are then ignored); a new object
// leaves ERROR_SUCCESS. A name in use by an object of another kind fails with
// ERROR_INVALID_HANDLE.
HANDLE CreateEvent(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState, LPCSTR name);
// ERROR_FILE_NOT_FOUND when no event has the name.
HANDLE OpenEvent(DWORD access, BOOL inheritHandle, LPCSTR name);
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);
// Releases the threads waiting now (one for an auto-reset event), then resets.
BOOL PulseEvent(HANDLE event);

HANDLE CreateMutex(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
// Also finds a named mutex that only another process of the user holds.
HANDLE OpenMutex(DWORD access, BOOL inheritHandle, LPCSTR name);
// ERROR_NOT_OWNER when the calling thread does not own the mutex.
BOOL ReleaseMutex(HANDLE mutex);

HANDLE CreateSemaphore(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount, LPCSTR name);
// ERROR_TOO_MANY_POSTS (and no change) when the count would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

// WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i (a mutex whose owner ended while
// holding it), WAIT_TIMEOUT or WAIT_FAILED. Wait-any takes the lowest
// signalled index; wait-all takes every object at once.
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);

// ---- Interlocked operations (sequentially consistent) ------------------------

inline LONG InterlockedIncrement(LONG volatile* target) { return __atomic_add_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedDecrement(LONG volatile* target) { return __atomic_sub_fetch(target, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* target, LONG value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
// Returns the value before the addition.
inline LONG InterlockedExchangeAdd(LONG volatile* target, LONG value) {
  return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}
// Stores `exchange` when *target equals `comparand`; returns the value before.
inline LONG InterlockedCompareExchange(LONG volatile* target, LONG exchange, LONG comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline void* InterlockedExchangePointer(void* volatile* target, void* value) {
  return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}
inline void* InterlockedCompareExchangePointer(void* volatile* target, void* exchange, void* comparand) {
  __atomic_compare_exchange_n(target, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}

namespace host {

struct ThreadRecord;

// Lock and wait calls the calling thread has made: critical sections
// entered or tried, the kernel objects' lock taken, waits and sleeps. A test
// proves with it that a real-time thread takes none.
uint64_t LockCallsOnThisThread();
void NoteLockCall();

// Called as a thread ends, with WaitLock() held: every mutex it still owns
// becomes free and abandoned.
void AbandonMutexes(ThreadRecord& thread);

}  // namespace host
