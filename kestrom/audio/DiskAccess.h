// The audio engine's part in disk access: active audio devices are told
// before the file layer touches the disk, so that they can fill their
// buffers first.
#pragma once

#include <cstdint>

// One active device's driver entry for the notice (its driver method slot 4).
typedef void (*DiskAccessNotice)(void* device, int32_t bytes);

void RegisterActiveAudioDevice(void* device, DiskAccessNotice notice);
void UnregisterActiveAudioDevice(void* device);
// Tells every active audio device that `bytes` of disk access follow; the
// number of devices told.
int NotifyDiskAccess(int32_t bytes);
