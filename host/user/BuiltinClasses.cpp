/*
 * Keeps the built-in window classes in one list behind a mutex, to which units append and in which
 * the first entry matching a name, regardless of case, is found.
 */
#include "host/user/BuiltinClasses.h"

#include <mutex>
#include <deque>

#include "host/base/Strings.h"

namespace host::user {
namespace {

std::mutex& Mutex() {
  static auto* m = new std::mutex;
  return *m;
}

// Made on first use, so static initialisers may register in any order. A deque keeps its elements
// in place as it grows, so pointers already handed out by FindBuiltinClass stay valid.
std::deque<BuiltinClass>& Table() {
  static auto* table = new std::deque<BuiltinClass>;
  return *table;
}

}  // namespace

bool RegisterBuiltinClass(const BuiltinClass& c) {
  std::lock_guard<std::mutex> lock(Mutex());
  Table().push_back(c);
  return true;
}

const BuiltinClass* FindBuiltinClass(const char* name) {
  if (!name || IS_INTRESOURCE(name)) return nullptr;
  std::lock_guard<std::mutex> lock(Mutex());
  for (const BuiltinClass& c : Table())
    if (host::EqualNoCase(c.name, name)) return &c;
  return nullptr;
}

}  // namespace host::user
