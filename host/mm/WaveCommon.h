// What the wave-in and wave-out functions do alike: header preparation, the
// position in the caller's time format and the device id. `Device` is the
// device object of either side (its mutex `m`, `format`, `deviceId` and
// `PositionLocked`).
#pragma once

#include <memory>
#include <mutex>

#include "host/kernel/Time.h"
#include "host/mm/MmSystem.h"

namespace host::mm {

inline bool HeaderArgsBad(const WAVEHDR* header, UINT size) { return !header || size < sizeof(WAVEHDR); }

template <class Device>
MMRESULT PrepareWaveHeader(const std::shared_ptr<Device>& d, LPWAVEHDR header, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (HeaderArgsBad(header, size) || (!header->lpData && header->dwBufferLength)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  header->dwFlags |= WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

template <class Device>
MMRESULT UnprepareWaveHeader(const std::shared_ptr<Device>& d, LPWAVEHDR header, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags &= ~WHDR_PREPARED;
  return MMSYSERR_NOERROR;
}

// Samples and milliseconds as asked; any other format answers in bytes.
template <class Device>
MMRESULT WavePosition(const std::shared_ptr<Device>& d, LPMMTIME time, UINT size) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!time || size < sizeof(MMTIME)) return MMSYSERR_INVALPARAM;
  int64_t frames;
  {
    std::lock_guard<std::mutex> lock(d->m);
    frames = d->PositionLocked(host::MonotonicNanoseconds());
  }
  switch (time->wType) {
    case TIME_SAMPLES:
      time->u.sample = static_cast<DWORD>(frames);
      break;
    case TIME_MS:
      time->u.ms = static_cast<DWORD>(frames * 1000 / d->format.rate);
      break;
    default:
      time->wType = TIME_BYTES;
      time->u.cb = static_cast<DWORD>(frames * d->format.blockAlign);
      break;
  }
  return MMSYSERR_NOERROR;
}

template <class Device>
MMRESULT WaveDeviceId(const std::shared_ptr<Device>& d, LPUINT deviceId) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!deviceId) return MMSYSERR_INVALPARAM;
  *deviceId = d->deviceId;
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
