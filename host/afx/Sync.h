// The framework's synchronisation objects over the kernel's: a critical
// section, events, mutexes and semaphores, and the locks that take them
// for a scope (CSingleLock, CMultiLock).
#pragma once

#include "host/afx/Object.h"
#include "host/kernel/Sync.h"

#include <vector>

// Base of the lockable objects. Derived constructors fill m_hObject, and this class closes it, so
// handle-based classes need no destructor of their own.
class CSyncObject : public CObject {
  DECLARE_DYNAMIC(CSyncObject)
 public:
  explicit CSyncObject(LPCSTR pstrName);
  ~CSyncObject() override;

  HANDLE m_hObject = nullptr;
  operator HANDLE() const { return m_hObject; }
  // TRUE when the object was taken within the time.
  virtual BOOL Lock(DWORD dwTimeout = INFINITE);
  virtual BOOL Unlock() = 0;
  virtual BOOL Unlock(LONG, LPLONG = nullptr) { return TRUE; }
};

// Recursive for its owner; the timeout of Lock is not used.
class CCriticalSection : public CSyncObject {
  DECLARE_DYNAMIC(CCriticalSection)
 public:
  CCriticalSection();
  ~CCriticalSection() override;
  // Lets the object be passed directly to the platform's critical section functions.
  operator CRITICAL_SECTION*() { return &m_sect; }
  BOOL Lock();
  BOOL Lock(DWORD dwTimeout) override;
  BOOL Unlock() override;

  // Must stay at one address while initialised; the platform does not allow a critical section to
  // be moved or copied.
  CRITICAL_SECTION m_sect;
};

// With the default automatic reset, a successful Lock consumes the signal and lets one waiter
// through; with manual reset the event stays signalled until ResetEvent.
class CEvent : public CSyncObject {
  DECLARE_DYNAMIC(CEvent)
 public:
  explicit CEvent(BOOL bInitiallyOwn = FALSE, BOOL bManualReset = FALSE, LPCSTR lpszName = nullptr,
                  LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
  BOOL SetEvent() { return ::SetEvent(m_hObject); }
  BOOL PulseEvent() { return ::PulseEvent(m_hObject); }
  BOOL ResetEvent() { return ::ResetEvent(m_hObject); }
  // An event has no owner, so there is nothing to give back.
  BOOL Unlock() override { return TRUE; }
};

class CMutex : public CSyncObject {
  DECLARE_DYNAMIC(CMutex)
 public:
  explicit CMutex(BOOL bInitiallyOwn = FALSE, LPCSTR lpszName = nullptr, LPSECURITY_ATTRIBUTES lpsaAttribute = nullptr);
  // Succeeds only on the owning thread, and is needed once for each time the mutex was taken.
  BOOL Unlock() override { return ::ReleaseMutex(m_hObject); }
};

class CSemaphore : public CSyncObject {
  DECLARE_DYNAMIC(CSemaphore)
 public:
  // The defaults admit one holder at a time.
  explicit CSemaphore(LONG lInitialCount = 1, LONG lMaxCount = 1, LPCSTR pstrName = nullptr,
                      LPSECURITY_ATTRIBUTES lpsaAttributes = nullptr);
  BOOL Unlock() override { return Unlock(1, nullptr); }
  // Fails without changing the count if the maximum would be exceeded: at count 2 of 3, releasing
  // 2 returns FALSE.
  BOOL Unlock(LONG lCount, LPLONG lprevCount = nullptr) override {
    return ::ReleaseSemaphore(m_hObject, lCount, lprevCount);
  }
};

// Borrows the object, which must outlive the lock. Unless bInitialLock is TRUE, nothing is held
// until Lock is called.
class CSingleLock {
 public:
  explicit CSingleLock(CSyncObject* pObject, BOOL bInitialLock = FALSE);
  ~CSingleLock() { Unlock(); }
  // A copy would release the same acquisition a second time.
  CSingleLock(const CSingleLock&) = delete;
  CSingleLock& operator=(const CSingleLock&) = delete;

  BOOL Lock(DWORD dwTimeOut = INFINITE);
  BOOL Unlock();
  BOOL Unlock(LONG lCount, LPLONG lPrevCount = nullptr);
  BOOL IsLocked() const { return m_bAcquired; }

 protected:
  CSyncObject* m_pObject;
  HANDLE m_hObject;
  BOOL m_bAcquired = FALSE;
};

// Takes several handle-based objects with one wait; like CSingleLock it does not own them.
class CMultiLock {
 public:
  CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock = FALSE);
  ~CMultiLock() { Unlock(); }
  CMultiLock(const CMultiLock&) = delete;
  CMultiLock& operator=(const CMultiLock&) = delete;

  // The WaitForMultipleObjects result (WAIT_OBJECT_0 + index, WAIT_TIMEOUT).
  DWORD Lock(DWORD dwTimeOut = INFINITE, BOOL bWaitForAll = TRUE, DWORD dwWakeMask = 0);
  BOOL Unlock();
  // An index out of range counts as not locked.
  BOOL IsLocked(DWORD dwItem) const { return dwItem < m_locked.size() && m_locked[dwItem]; }

 protected:
  // The three vectors run in parallel: index i is the same object in each, and matches the index
  // in the wait result.
  std::vector<CSyncObject*> m_objects;
  std::vector<HANDLE> m_handles;
  std::vector<bool> m_locked;
};
