/*
 * Maps handles to shared kernel objects through one table: adding yields a handle, lookup returns
 * a counted reference that keeps the object alive while the caller uses it, and closing removes
 * the entry first, then runs OnClose on the object it held.
 */
#include "host/kernel/Handles.h"

#include "host/base/HandleTable.h"

namespace host {
namespace {
HandleTable<KernelObject>& Table() {
  static HandleTable<KernelObject> table(HandleTag::Kernel);
  return table;
}
}  // namespace

HANDLE AddKernelHandle(std::shared_ptr<KernelObject> object) {
  uintptr_t h = Table().Add(std::move(object));
  if (!h) SetLastError(ERROR_TOO_MANY_OPEN_FILES);
  return reinterpret_cast<HANDLE>(h);
}

std::shared_ptr<KernelObject> GetKernelObject(HANDLE handle) {
  std::shared_ptr<KernelObject> o = Table().Get(reinterpret_cast<uintptr_t>(handle));
  if (!o) SetLastError(ERROR_INVALID_HANDLE);
  return o;
}

}  // namespace host

BOOL CloseHandle(HANDLE handle) {
  std::shared_ptr<host::KernelObject> o = host::Table().Remove(reinterpret_cast<uintptr_t>(handle));
  if (!o) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  o->OnClose();
  return TRUE;
}
