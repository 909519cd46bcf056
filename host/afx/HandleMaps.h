// How the framework finds its object for a handle (internal to host/afx).
// Objects attached to a handle are in a process-wide permanent map; a handle
// without one gets a temporary object from the calling thread's temporary
// map, which the idle loop empties (temporary objects never destroy their
// handle).
#pragma once

#include <memory>
#include <mutex>
#include <unordered_map>

namespace host::afx {

// The calling thread's temporary objects of every kind are deleted.
void DeleteTempMaps();
void RegisterTempMapCleaner(void (*cleaner)());

template <class T>
class PermanentMap {
 public:
  void Add(const void* handle, T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    map_[handle] = object;
  }
  void Remove(const void* handle, const T* object) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(handle);
    if (it != map_.end() && it->second == object) map_.erase(it);
  }
  T* Find(const void* handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = map_.find(handle);
    return it == map_.end() ? nullptr : it->second;
  }

 private:
  std::mutex mutex_;
  std::unordered_map<const void*, T*> map_;
};

// The temporary objects of one kind for the calling thread. `make` builds an
// object for a handle; `release` detaches a temporary object before deletion.
template <class T>
class TempMap {
 public:
  using Map = std::unordered_map<const void*, std::unique_ptr<T>>;
  static Map& ThreadMap() {
    thread_local Map map;
    return map;
  }
  template <class Make>
  static T* Get(const void* handle, Make make) {
    Map& map = ThreadMap();
    auto it = map.find(handle);
    if (it != map.end()) return it->second.get();
    T* object = make();
    map[handle].reset(object);
    return object;
  }
  static bool Has(const T* object) {
    for (auto& [h, o] : ThreadMap())
      if (o.get() == object) return true;
    return false;
  }
  static void Clear(void (*release)(T*)) {
    Map& map = ThreadMap();
    Map old;
    old.swap(map);
    for (auto& [h, o] : old) release(o.get());
  }
};

}  // namespace host::afx
