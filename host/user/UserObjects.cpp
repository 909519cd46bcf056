/*
 * Keeps the objects in one process-wide handle table, created on first use and never destroyed, so
 * the functions still work while static objects are being torn down.
 */
#include "host/user/UserObjects.h"

#include "host/base/HandleTable.h"

namespace host::user {
namespace {
HandleTable<UserObject>& Table() {
  static auto* table = new HandleTable<UserObject>(HandleTag::Menu);
  return *table;
}
}  // namespace

uintptr_t AddUserObject(std::shared_ptr<UserObject> object) { return Table().Add(std::move(object)); }
std::shared_ptr<UserObject> GetUserObject(uintptr_t handle) { return Table().Get(handle); }
std::shared_ptr<UserObject> RemoveUserObject(uintptr_t handle) { return Table().Remove(handle); }

}  // namespace host::user
