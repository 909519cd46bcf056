// The addresses that the library's messages carry: the host accepts a
// posted address only when the library vouches for it here, so a message
// from another sender cannot make the host read or free arbitrary memory.
#include <algorithm>
#include <mutex>
#include <vector>

#include "Vexio35/DriverState.h"

namespace {

std::mutex gBlockMutex;
std::vector<HGLOBAL>& Blocks() {
  static std::vector<HGLOBAL> blocks;
  return blocks;
}

bool Inside(const void* address, size_t bytes, const void* start, size_t length) {
  const auto a = reinterpret_cast<uintptr_t>(address);
  const auto s = reinterpret_cast<uintptr_t>(start);
  return a >= s && bytes <= length && a - s <= length - bytes;
}

}  // namespace

extern "C" {

LONG DLLIsSyncAddress(const void* address, size_t bytes) {
  if (!address || bytes == 0) return 0;
  const vexio::DriverState& s = vexio::State();
  if (Inside(address, bytes, &s.speed, sizeof s.speed)) return 1;
  // Only whole records of the ring, at a record's start.
  for (const TimecodeRecord& r : s.ring)
    if (address == &r && bytes <= sizeof r) return 1;
  return 0;
}

LONG DLLRegisterSyncBlock(HGLOBAL block) {
  if (!block) return 0;
  std::lock_guard<std::mutex> lock(gBlockMutex);
  if (std::find(Blocks().begin(), Blocks().end(), block) == Blocks().end()) Blocks().push_back(block);
  return 1;
}

LONG DLLReleaseSyncBlock(HGLOBAL block) {
  if (!block) return 0;
  std::lock_guard<std::mutex> lock(gBlockMutex);
  auto it = std::find(Blocks().begin(), Blocks().end(), block);
  if (it == Blocks().end()) return 0;
  Blocks().erase(it);
  return 1;
}

}  // extern "C"
