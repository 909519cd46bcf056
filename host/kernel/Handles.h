// Kernel objects and their handles. Every kernel object (event, mutex,
// semaphore, thread, file, find search, ...) lives in one handle table;
// CloseHandle drops the table's reference, and the object dies with its last
// user (a thread waiting on it keeps it alive).
#pragma once

#include <memory>
#include <mutex>

#include "host/base/Errors.h"
#include "host/base/Types.h"

namespace host {

struct KernelObject {
  enum class Kind { Event, Mutex, Semaphore, Thread, File, FindFile, WaitableTimer };

  explicit KernelObject(Kind k) : kind(k) {}
  virtual ~KernelObject() = default;
  KernelObject(const KernelObject&) = delete;
  KernelObject& operator=(const KernelObject&) = delete;

  const Kind kind;

  // Wait support. These are called with WaitLock() held. An object that can
  // be waited on returns true from IsWaitable; IsSignaled tells whether a
  // wait by thread `tid` is satisfied now; Acquire is called once when such a
  // wait completes (an auto-reset event resets, a mutex takes its owner, a
  // semaphore counts down).
  virtual bool IsWaitable() const { return false; }
  virtual bool IsSignaled(DWORD /*tid*/) const { return false; }
  virtual void Acquire(DWORD /*tid*/) {}
  // Called once by CloseHandle after the handle left the table. Files close
  // their descriptor here.
  virtual void OnClose() {}
};

// The lock under which the signalled state of every waitable object changes.
std::mutex& WaitLock();
// Wakes waiting threads after a state change; call with WaitLock() held.
void SignalStateChanged();

// Adds an object to the kernel handle table; null (and ERROR_TOO_MANY_OPEN_FILES)
// when the table is full.
HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object);
// The object of a handle, or null with ERROR_INVALID_HANDLE.
std::shared_ptr<KernelObject> GetKernelObject(HANDLE handle);

template <typename T>
std::shared_ptr<T> GetKernelObjectAs(HANDLE handle, KernelObject::Kind kind) {
  std::shared_ptr<KernelObject> o = GetKernelObject(handle);
  if (!o) return nullptr;
  if (o->kind != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(o);
}

}  // namespace host

BOOL CloseHandle(HANDLE handle);
