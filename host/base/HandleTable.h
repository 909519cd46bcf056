// Typed handle tables. A handle is a small integer: a table tag, a generation
// count and an index. A handle of another table, a closed handle or a made-up
// value is refused (Get gives null), never dereferenced.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace host {

// Table tags, one per kind of handle, so that handles of different kinds
// never share a value.
enum class HandleTag : uint32_t {
  Kernel = 1,
  Window = 2,
  Gdi = 3,
  DeviceContext = 4,
  Module = 5,
  Registry = 6,
  Mmio = 7,
  Menu = 8,
  Multimedia = 9,
};

template <typename T>
class HandleTable {
 public:
  static constexpr uint32_t kMaxEntries = 0xFFFF;

  // `generationBits` (1 to 10) narrows the generation count; the window
  // table leaves the upper bits of the field to the process that owns it.
  explicit HandleTable(HandleTag tag, uint32_t generationBits = 10)
      : tag_(static_cast<uint32_t>(tag) & 0xF), generations_((1u << (generationBits < 1 || generationBits > 10 ? 10 : generationBits)) - 1) {
    slots_.resize(1);
  }

  // Stores the object and returns its handle value, or 0 when the table is full.
  uintptr_t Add(std::shared_ptr<T> object) {
    std::lock_guard<std::mutex> lock(mutex_);
    uint32_t index;
    if (!free_.empty() && (slots_.size() > kMaxEntries || free_.size() > 64)) {
      index = free_.front();
      free_.pop_front();
    } else if (slots_.size() <= kMaxEntries) {
      index = static_cast<uint32_t>(slots_.size());
      slots_.push_back(Slot{});
    } else {
      return 0;
    }
    Slot& s = slots_[index];
    s.generation = s.generation % generations_ + 1;
    s.object = std::move(object);
    return Encode(index, s.generation);
  }

  std::shared_ptr<T> Get(uintptr_t handle) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const Slot* s = Find(handle);
    return s ? s->object : nullptr;
  }

  // Removes the entry and returns its object (null for an invalid handle).
  std::shared_ptr<T> Remove(uintptr_t handle) {
    std::lock_guard<std::mutex> lock(mutex_);
    Slot* s = const_cast<Slot*>(Find(handle));
    if (!s) return nullptr;
    std::shared_ptr<T> object = std::move(s->object);
    s->object.reset();
    free_.push_back(static_cast<uint32_t>(s - slots_.data()));
    return object;
  }

  // Calls f(handle, object) for every live entry, outside the table lock.
  template <typename F>
  void ForEach(F&& f) const {
    std::vector<std::pair<uintptr_t, std::shared_ptr<T>>> live;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (uint32_t i = 1; i < slots_.size(); ++i)
        if (slots_[i].object) live.emplace_back(Encode(i, slots_[i].generation), slots_[i].object);
    }
    for (auto& [h, o] : live) f(h, o);
  }

  bool IsOwnHandle(uintptr_t handle) const { return (handle >> 28) == tag_ && (handle & 3) == 0; }

 private:
  struct Slot {
    std::shared_ptr<T> object;
    uint32_t generation = 0;
  };

  uintptr_t Encode(uint32_t index, uint32_t generation) const {
    return (static_cast<uintptr_t>(tag_) << 28) | (static_cast<uintptr_t>(generation) << 18) |
           (static_cast<uintptr_t>(index) << 2);
  }

  const Slot* Find(uintptr_t handle) const {
    if (!IsOwnHandle(handle) || handle > 0xFFFFFFFFu) return nullptr;
    uint32_t index = static_cast<uint32_t>((handle >> 2) & 0xFFFF);
    uint32_t generation = static_cast<uint32_t>((handle >> 18) & 0x3FF);
    if (index == 0 || index >= slots_.size()) return nullptr;
    const Slot& s = slots_[index];
    if (!s.object || s.generation != generation) return nullptr;
    return &s;
  }

  uint32_t tag_;
  uint32_t generations_;
  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;
};

}  // namespace host
