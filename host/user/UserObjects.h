// The table of the system's objects other than windows: menus, accelerator
// tables, cursors and icons (internal to host/user). Handles of one kind
// given where another is expected are refused.
#pragma once

#include <cstdint>
#include <memory>

#include "host/base/Types.h"

namespace host::user {

struct UserObject {
  enum class Kind { Menu, Accelerators, Cursor };
  explicit UserObject(Kind k) : kind(k) {}
  virtual ~UserObject() = default;
  UserObject(const UserObject&) = delete;
  UserObject& operator=(const UserObject&) = delete;
  const Kind kind;
};

// 0 when the table is full.
uintptr_t AddUserObject(std::shared_ptr<UserObject> object);
std::shared_ptr<UserObject> GetUserObject(uintptr_t handle);
std::shared_ptr<UserObject> RemoveUserObject(uintptr_t handle);

template <typename T>
std::shared_ptr<T> GetUserObjectAs(const void* handle, UserObject::Kind kind) {
  std::shared_ptr<UserObject> o = GetUserObject(reinterpret_cast<uintptr_t>(handle));
  if (!o || o->kind != kind) return nullptr;
  return std::static_pointer_cast<T>(o);
}

}  // namespace host::user
