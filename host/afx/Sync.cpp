/*
 * Wraps kernel synchronisation objects and the scope locks that take them. The event, mutex and
 * semaphore constructors create a handle that the CSyncObject destructor closes, while
 * CCriticalSection works on its own section and has no handle. CSingleLock and CMultiLock call the
 * objects through the virtual Lock and Unlock or wait on their handles, and remember what they
 * hold so that only that is released.
 */
#include "host/afx/Sync.h"

#include "host/afx/Exceptions.h"

IMPLEMENT_DYNAMIC(CSyncObject, CObject)
IMPLEMENT_DYNAMIC(CCriticalSection, CSyncObject)
IMPLEMENT_DYNAMIC(CEvent, CSyncObject)
IMPLEMENT_DYNAMIC(CMutex, CSyncObject)
IMPLEMENT_DYNAMIC(CSemaphore, CSyncObject)

CSyncObject::CSyncObject(LPCSTR) {}

CSyncObject::~CSyncObject() {
  // Null for a critical section, and when a derived constructor throws because creation failed.
  if (m_hObject) ::CloseHandle(m_hObject);
}

BOOL CSyncObject::Lock(DWORD dwTimeout) { return ::WaitForSingleObject(m_hObject, dwTimeout) == WAIT_OBJECT_0; }

CCriticalSection::CCriticalSection() : CSyncObject(nullptr) { ::InitializeCriticalSection(&m_sect); }
CCriticalSection::~CCriticalSection() { ::DeleteCriticalSection(&m_sect); }
BOOL CCriticalSection::Lock() {
  ::EnterCriticalSection(&m_sect);
  return TRUE;
}
// CSingleLock arrives here through the base pointer, so a timed lock on a critical section still
// blocks until it is entered.
BOOL CCriticalSection::Lock(DWORD) { return Lock(); }
BOOL CCriticalSection::Unlock() {
  ::LeaveCriticalSection(&m_sect);
  return TRUE;
}

CEvent::CEvent(BOOL bInitiallyOwn, BOOL bManualReset, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute)
    : CSyncObject(lpszName) {
  // CreateEvent takes the reset mode before the initial state; bInitiallyOwn TRUE means the event
  // starts signalled.
  m_hObject = ::CreateEvent(lpsaAttribute, bManualReset, bInitiallyOwn, lpszName);
  if (!m_hObject) AfxThrowResourceException();
}

CMutex::CMutex(BOOL bInitiallyOwn, LPCSTR lpszName, LPSECURITY_ATTRIBUTES lpsaAttribute) : CSyncObject(lpszName) {
  m_hObject = ::CreateMutex(lpsaAttribute, bInitiallyOwn, lpszName);
  if (!m_hObject) AfxThrowResourceException();
}

CSemaphore::CSemaphore(LONG lInitialCount, LONG lMaxCount, LPCSTR pstrName, LPSECURITY_ATTRIBUTES lpsaAttributes)
    : CSyncObject(pstrName) {
  m_hObject = ::CreateSemaphore(lpsaAttributes, lInitialCount, lMaxCount, pstrName);
  if (!m_hObject) AfxThrowResourceException();
}

CSingleLock::CSingleLock(CSyncObject* pObject, BOOL bInitialLock)
    : m_pObject(pObject), m_hObject(pObject ? pObject->m_hObject : nullptr) {
  // The initialisers run before this check, which is why they test pObject themselves.
  if (!pObject) AfxThrowInvalidArgException();
  if (bInitialLock) Lock();
}

BOOL CSingleLock::Lock(DWORD dwTimeOut) {
  // A repeated Lock while held does not take the object again, so one Unlock balances it.
  if (!m_bAcquired) m_bAcquired = m_pObject->Lock(dwTimeOut);
  return m_bAcquired;
}

BOOL CSingleLock::Unlock() {
  // If the release fails, the lock still counts as held and FALSE is returned. Unlocking when
  // nothing is held returns TRUE.
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock();
  return !m_bAcquired;
}

BOOL CSingleLock::Unlock(LONG lCount, LPLONG lPrevCount) {
  if (m_bAcquired) m_bAcquired = !m_pObject->Unlock(lCount, lPrevCount);
  return !m_bAcquired;
}

CMultiLock::CMultiLock(CSyncObject* ppObjects[], DWORD dwCount, BOOL bInitialLock) {
  if (!ppObjects || dwCount == 0 || dwCount > MAXIMUM_WAIT_OBJECTS) AfxThrowInvalidArgException();
  for (DWORD i = 0; i < dwCount; ++i) {
    // A critical section cannot be waited for with others.
    if (!ppObjects[i] || ppObjects[i]->IsKindOf(RUNTIME_CLASS(CCriticalSection))) AfxThrowInvalidArgException();
    m_objects.push_back(ppObjects[i]);
    m_handles.push_back(ppObjects[i]->m_hObject);
  }
  // Must be sized before Lock, which writes the flags by index.
  m_locked.assign(dwCount, false);
  if (bInitialLock) Lock();
}

DWORD CMultiLock::Lock(DWORD dwTimeOut, BOOL bWaitForAll, DWORD) {
  DWORD n = static_cast<DWORD>(m_handles.size());
  DWORD result = ::WaitForMultipleObjects(n, m_handles.data(), bWaitForAll, dwTimeOut);
  // With bWaitForAll FALSE and the second object signalled, the result is WAIT_OBJECT_0 + 1 and
  // only m_locked[1] is set. An abandoned mutex also passes to the waiter, so it is recorded as
  // held below. Timeout and failure change no flags.
  if (result < WAIT_OBJECT_0 + n) {
    if (bWaitForAll)
      m_locked.assign(n, true);
    else
      m_locked[result - WAIT_OBJECT_0] = true;
  } else if (result >= WAIT_ABANDONED_0 && result < WAIT_ABANDONED_0 + n) {
    if (bWaitForAll)
      m_locked.assign(n, true);
    else
      m_locked[result - WAIT_ABANDONED_0] = true;
  }
  return result;
}

BOOL CMultiLock::Unlock() {
  for (size_t i = 0; i < m_objects.size(); ++i) {
    // Clearing the flag keeps the destructor from releasing the same object twice.
    if (m_locked[i]) m_locked[i] = !m_objects[i]->Unlock();
  }
  return TRUE;
}
