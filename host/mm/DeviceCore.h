// What every open device of the multimedia services is built on (wave-out,
// wave-in, MIDI out and MIDI in): the handle record with its callback target,
// lock and wake-up, the device's own thread, the queue of caller's headers
// linked through lpNext, the headers given back by a stop or reset, and the
// open, close, prepare and capability steps they take alike.
#pragma once

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/kernel/Threads.h"
#include "host/mm/MmDevices.h"
#include "host/mm/MmSystem.h"

namespace host::mm {

// Wave and MIDI headers differ in their flag bits and result codes only.
template <class Header>
struct HeaderKind {
  static_assert(std::is_same_v<Header, WAVEHDR> || std::is_same_v<Header, MIDIHDR>);
  static constexpr bool kWave = std::is_same_v<Header, WAVEHDR>;
  static constexpr DWORD kDone = kWave ? WHDR_DONE : MHDR_DONE;
  static constexpr DWORD kPrepared = kWave ? WHDR_PREPARED : MHDR_PREPARED;
  static constexpr DWORD kInQueue = kWave ? WHDR_INQUEUE : MHDR_INQUEUE;
  static constexpr MMRESULT kStillPlaying = kWave ? WAVERR_STILLPLAYING : MIDIERR_STILLPLAYING;
  static constexpr MMRESULT kUnprepared = kWave ? WAVERR_UNPREPARED : MIDIERR_UNPREPARED;
};

template <class Header>
bool HeaderArgsBad(const Header* header, UINT size) {
  return !header || size < sizeof(Header);
}

// Takes a prepared header that is not queued yet: in-queue set, done
// cleared. The error code otherwise.
template <class Header>
MMRESULT MarkQueued(Header* header) {
  using K = HeaderKind<Header>;
  if (!(header->dwFlags & K::kPrepared)) return K::kUnprepared;
  if (header->dwFlags & K::kInQueue) return K::kStillPlaying;
  header->dwFlags = (header->dwFlags & ~K::kDone) | K::kInQueue;
  return MMSYSERR_NOERROR;
}

// Marks a header given back: in-queue cleared, done set.
template <class Header>
Header* MarkDone(Header* header) {
  using K = HeaderKind<Header>;
  header->dwFlags = (header->dwFlags & ~K::kInQueue) | K::kDone;
  return header;
}

// The caller's headers in order, linked through their lpNext.
template <class Header>
struct HeaderQueue {
  Header* head = nullptr;
  Header* tail = nullptr;

  void Append(Header* h) {
    h->lpNext = nullptr;
    if (tail)
      tail->lpNext = h;
    else
      head = h;
    tail = h;
  }
  // Takes the head off, marked done.
  Header* Pop() {
    Header* h = head;
    head = h->lpNext;
    if (!head) tail = nullptr;
    h->lpNext = nullptr;
    return MarkDone(h);
  }
};

// Prepare marks the header (a header with data: `dataRequired`, or with
// none only when its length is 0); unprepare refuses a queued one.
template <class Header, class Device>
MMRESULT PrepareHeader(const std::shared_ptr<Device>& d, Header* header, UINT size, bool dataRequired) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (HeaderArgsBad(header, size) || (!header->lpData && (dataRequired || header->dwBufferLength)))
    return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  header->dwFlags |= HeaderKind<Header>::kPrepared;
  return MMSYSERR_NOERROR;
}

template <class Header, class Device>
MMRESULT UnprepareHeader(const std::shared_ptr<Device>& d, Header* header, UINT size) {
  using K = HeaderKind<Header>;
  if (!d) return MMSYSERR_INVALHANDLE;
  if (HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (header->dwFlags & K::kInQueue) return K::kStillPlaying;
  header->dwFlags &= ~K::kPrepared;
  return MMSYSERR_NOERROR;
}

// Takes a header for the device: valid arguments (`bad(header)` adds the
// side's own checks), an open device, prepared and not queued yet; then
// `queued(device, header)` with the lock held, and the device thread is woken.
template <class Header, class Device, class Bad, class Queued>
MMRESULT QueueHeader(const std::shared_ptr<Device>& d, Header* header, UINT size, Bad&& bad, Queued&& queued) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (HeaderArgsBad(header, size) || bad(header)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->closing) return MMSYSERR_INVALHANDLE;
  if (MMRESULT r = MarkQueued(header)) return r;
  queued(*d, header);
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

// One open device. `Item` is what a stop or reset gives back for the device
// thread to deliver (a header, or a header with its time stamp).
template <class Handle, class Item>
struct DeviceCore : MmObject {
  using HandleType = Handle;
  explicit DeviceCore(Kind k) : MmObject(k) {}

  Handle handle = nullptr;
  UINT deviceId = 0;
  CallbackTarget target;

  std::mutex m;
  std::condition_variable wake;  // the device thread waits on it
  std::vector<Item> returning;   // given back, callbacks pending
  size_t returned = 0;           // of `returning`, delivered
  bool closing = false;

  std::thread thread;
  std::thread::id threadId;

  bool OnDeviceThread() const { return std::this_thread::get_id() == threadId; }

  // Calls `f` with the lock released.
  template <class F>
  void Unlocked(std::unique_lock<std::mutex>& lock, F&& f) {
    lock.unlock();
    f();
    lock.lock();
  }

  void Deliver(std::unique_lock<std::mutex>& lock, UINT message, DWORD_PTR param1, DWORD_PTR param2) {
    Unlocked(lock, [&] { target.Deliver(handle, message, param1, param2); });
  }

  // The device thread: delivers `openMessage`, then, until `step(lock)`
  // answers false, gives each item a stop or reset returned to
  // `give(lock, item)` (which delivers it through Deliver) before the next
  // step. A step does one piece of
  // work, or waits on `wake` when there is none. Returns with the lock
  // released; the caller delivers the close message.
  template <class Give, class Step>
  void Serve(const char* threadName, UINT openMessage, Give&& give, Step&& step) {
    SetDeviceThread(threadName, THREAD_PRIORITY_HIGHEST);
    { std::lock_guard<std::mutex> opened(m); }  // the open has finished setting up
    target.Deliver(handle, openMessage, 0, 0);
    std::unique_lock<std::mutex> lock(m);
    for (;;) {
      if (returned < returning.size()) {
        Item item = returning[returned++];
        if (returned == returning.size()) {
          returning.clear();
          returned = 0;
        }
        give(lock, item);
        continue;
      }
      if (!step(lock)) break;
    }
  }
};

// Maps the mapper to the first device and checks the id against `count`;
// `noDevice` when the mapper finds none.
inline MMRESULT ResolveDeviceId(UINT* deviceId, size_t count, MMRESULT noDevice) {
  if (*deviceId == static_cast<UINT>(-1)) {
    if (count == 0) return noDevice;
    *deviceId = 0;
  }
  return *deviceId >= count ? MMSYSERR_BADDEVICEID : MMSYSERR_NOERROR;
}

// Enters an open device into the handle table and starts its thread (its
// Run()); the handle goes to `*out`.
template <class Device>
MMRESULT StartDevice(const std::shared_ptr<Device>& d, typename Device::HandleType* out) {
  uintptr_t h = Objects().Add(d);
  if (!h) return MMSYSERR_NOMEM;
  d->handle = reinterpret_cast<typename Device::HandleType>(h);
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->thread = std::thread([self = d] { self->Run(); });
    d->threadId = d->thread.get_id();
  }
  *out = d->handle;
  return MMSYSERR_NOERROR;
}

// Closes an open device: `prepare(device, lock)` may refuse with an error (headers
// still queued) or stop the device first; then the device thread ends (its
// close message is delivered when this returns, unless called from the
// device's own thread).
template <class Device, class Prepare>
MMRESULT CloseDevice(const std::shared_ptr<Device>& d, Prepare&& prepare) {
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::unique_lock<std::mutex> lock(d->m);
    if (MMRESULT r = prepare(*d, lock)) return r;
    if (d->closing) return MMSYSERR_INVALHANDLE;
    d->closing = true;
    d->wake.notify_all();
  }
  Objects().Remove(reinterpret_cast<uintptr_t>(d->handle));
  if (d->OnDeviceThread())
    d->thread.detach();
  else
    d->thread.join();
  return MMSYSERR_NOERROR;
}

// A capability record: device `deviceId` of `count` (the mapper, when
// `mapperIsFirst`, as the first), with the fields every record has, then
// `fill(record, index)`.
template <class Caps, class Fill>
MMRESULT DeviceCaps(UINT_PTR deviceId, size_t count, bool mapperIsFirst, Fill&& fill, Caps* out, UINT size) {
  if (!out) return MMSYSERR_INVALPARAM;
  if (mapperIsFirst && (deviceId == static_cast<UINT>(-1) || deviceId == static_cast<UINT_PTR>(-1))) deviceId = 0;
  if (deviceId >= count) return MMSYSERR_BADDEVICEID;
  Caps c{};
  c.wMid = MM_UNMAPPED;
  c.vDriverVersion = 0x0100;
  fill(c, static_cast<size_t>(deviceId));
  return CopyCaps(&c, sizeof c, out, size);
}

template <class Device>
MMRESULT DeviceIdOf(const std::shared_ptr<Device>& d, LPUINT deviceId) {
  if (!d) return MMSYSERR_INVALHANDLE;
  if (!deviceId) return MMSYSERR_INVALPARAM;
  *deviceId = d->deviceId;
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
