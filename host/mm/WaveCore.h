// The wave device core under wave-out and wave-in: an open device with its
// sink or source (the endpoint), the queue of headers, the device thread's
// claim on the endpoint, the real-time clock of unpaced endpoints, and what
// the two sides' functions do alike (open, capabilities, header preparation,
// the position in the caller's time format, the device id).
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/DeviceCore.h"
#include "host/mm/MmDevices.h"
#include "host/mm/MmSystem.h"

namespace host::mm {

// `Endpoint` is WaveSink (wave-out) or WaveSource (wave-in). The device
// itself adds PositionLocked(now) (frames, with `m` held), Opened() (set-up
// once the endpoint is open) and Run() (the device thread).
template <class Handle, class Endpoint>
struct WaveCore : DeviceCore<Handle, WAVEHDR*> {
  using EndpointType = Endpoint;
  using DeviceCore<Handle, WAVEHDR*>::DeviceCore;

  WaveFormat format;
  std::unique_ptr<Endpoint> endpoint;
  bool paced = false;  // the endpoint blocks in real time (a sound card)
  bool fast = false;   // the endpoint runs as fast as buffers come

  std::condition_variable idle;  // waits for `busy` to clear
  HeaderQueue<WAVEHDR> queue;
  bool busy = false;   // someone uses the endpoint or a queued header's data
  int claimants = 0;   // threads waiting in Claim
  uint64_t generation = 0;  // counts resets

  int64_t reported = 0;  // the last position reported (kept monotonic)
  // Unpaced endpoints keep real time by the clock from this anchor.
  int64_t anchorNs = 0;
  int64_t anchorFrames = 0;

  bool Clocked() const { return !paced && !fast; }

  int64_t ClockFrames(int64_t now) const {
    return anchorFrames + (now - anchorNs) * static_cast<int64_t>(format.rate) / 1000000000;
  }
  // When frame `frames` of the clock is due, in monotonic nanoseconds.
  int64_t DueNs(int64_t frames) const { return anchorNs + (frames - anchorFrames) * 1000000000 / format.rate; }

  // Reports a position, never one below the last.
  int64_t Report(int64_t p) {
    p = std::max(p, reported);
    reported = p;
    return p;
  }

  // The device thread waits for `dueNs` or a wake-up; with `lock` held.
  void WaitUntil(std::unique_lock<std::mutex>& lock, int64_t dueNs) {
    this->wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(dueNs)));
  }

  // Waits until nobody else uses the endpoint, then claims it; with `lock` held.
  void Claim(std::unique_lock<std::mutex>& lock) {
    ++claimants;  // the device thread starts no new work meanwhile
    idle.wait(lock, [&] { return !busy; });
    --claimants;
    busy = true;
  }
  void Release() {
    busy = false;
    idle.notify_all();
  }

  // Calls `f` (which uses the endpoint) with the lock released and the
  // endpoint marked busy.
  template <class F>
  void Busy(std::unique_lock<std::mutex>& lock, F&& f) {
    busy = true;
    this->Unlocked(lock, f);
    Release();
  }

  // Whether a stop or reset must be refused: from inside a callback of the
  // device's own thread while it uses the endpoint.
  bool CalledFromBusyThread() const { return busy && this->OnDeviceThread(); }
};

// Opens a device of `devices` with the endpoint that `open` makes (with
// WAVE_FORMAT_QUERY only the format is tested).
template <class Device>
MMRESULT OpenWaveDevice(typename Device::HandleType* device, UINT deviceId, LPCWAVEFORMATEX format,
                        DWORD_PTR callback, DWORD_PTR instance, DWORD flags, const std::vector<WaveDevice>& devices,
                        MMRESULT (*open)(const WaveDevice&, const WaveFormat&, bool,
                                         std::unique_ptr<typename Device::EndpointType>*)) {
  const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
  if (!query && !device) return MMSYSERR_INVALPARAM;
  if (device) *device = nullptr;
  if (MMRESULT r = ResolveDeviceId(&deviceId, devices.size(), MMSYSERR_NODRIVER)) return r;
  WaveFormat f;
  if (MMRESULT r = CheckWaveFormat(format, &f)) return r;
  CallbackTarget target;
  if (MMRESULT r = target.Set(flags, callback, instance)) return r;
  if (query) return open(devices[deviceId], f, true, nullptr);

  auto d = std::make_shared<Device>();
  if (MMRESULT r = open(devices[deviceId], f, false, &d->endpoint)) return r;
  d->deviceId = deviceId;
  d->format = f;
  d->target = target;
  d->paced = d->endpoint->Paced();
  d->fast = !d->paced && d->endpoint->Fast();
  d->returning.reserve(64);
  d->Opened();
  return StartDevice(d, device);
}

// The capabilities of a wave device (an id, the mapper or an open handle's
// device); `extra` fills what only one side has.
template <class Caps, class Extra>
MMRESULT WaveCaps(UINT_PTR deviceId, const std::vector<WaveDevice>& devices, Caps* caps, UINT size, Extra&& extra) {
  return DeviceCaps(
      deviceId, devices.size(), true,
      [&](Caps& c, size_t i) {
        c.wPid = static_cast<WORD>(devices[i].backend);
        SetCapsName(c.szPname, devices[i].name);
        c.dwFormats = 0xFFFFF;  // every rate, width and channel count of the table
        c.wChannels = 2;
        extra(c);
      },
      caps, size);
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

}  // namespace host::mm
