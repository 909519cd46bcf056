/*
 * Keeps one notice entry per device, a second registration replacing the first, and calls the
 * entries in order of registration.
 */
#include "kestrom/audio/DiskAccess.h"

#include <algorithm>
#include <vector>

namespace {
struct ActiveDevice {
  void* device;
  DiskAccessNotice notice;
};
std::vector<ActiveDevice>& Devices() {
  static std::vector<ActiveDevice> devices;
  return devices;
}
}  // namespace

void RegisterActiveAudioDevice(void* device, DiskAccessNotice notice) {
  UnregisterActiveAudioDevice(device);
  Devices().push_back({device, notice});
}

void UnregisterActiveAudioDevice(void* device) {
  auto& d = Devices();
  d.erase(std::remove_if(d.begin(), d.end(), [device](const ActiveDevice& a) { return a.device == device; }), d.end());
}

int NotifyDiskAccess(int32_t bytes) {
  // Works on a copy, so a notice that registers or unregisters a device cannot invalidate the
  // iterators of this loop.
  std::vector<ActiveDevice> now = Devices();
  int told = 0;
  for (const ActiveDevice& a : now)
    if (a.notice) {
      a.notice(a.device, bytes);
      ++told;
    }
  return told;
}
