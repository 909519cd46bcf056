#include "host/mm/WaveIn.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "host/mm/MmDevices.h"
#include "host/mm/WaveCommon.h"

namespace host::mm {
namespace {

// One open wave-in device. The queue is linked through the headers' lpNext.
// While started, the device thread fills the head when its frames are due
// (clocked sources) or as the source delivers them (paced sources) and
// returns it full; no lock is held while a callback runs. A source runs only
// while the device is started.
struct WaveInDevice : MmObject {
  WaveInDevice() : MmObject(Kind::WaveIn) {}

  HWAVEIN handle = nullptr;
  UINT deviceId = 0;
  WaveFormat format;
  CallbackTarget target;
  std::unique_ptr<WaveSource> source;
  bool paced = false;
  bool fast = false;

  std::mutex m;
  std::condition_variable wake;
  std::condition_variable idle;
  WAVEHDR* head = nullptr;
  WAVEHDR* tail = nullptr;
  std::vector<WAVEHDR*> returning;
  size_t returned = 0;
  bool started = false;
  bool closing = false;
  bool busy = false;
  int claimants = 0;  // threads waiting in Claim
  uint64_t generation = 0;

  // Frames recorded (into buffers or lost) since the open or the last reset.
  int64_t captured = 0;
  int64_t reported = 0;
  bool starved = false;     // the device ran with no buffer queued
  int64_t pendingSkip = 0;  // frames of the source lost meanwhile
  int64_t anchorNs = 0;
  int64_t anchorFrames = 0;
  std::vector<BYTE> scratch;  // paced sources: frames read with no buffer queued

  std::thread thread;
  std::thread::id threadId;

  bool OnDeviceThread() const { return std::this_thread::get_id() == threadId; }
  bool Clocked() const { return !paced && !fast; }

  int64_t ClockFrames(int64_t now) const {
    return anchorFrames + (now - anchorNs) * static_cast<int64_t>(format.rate) / 1000000000;
  }

  int64_t PositionLocked(int64_t now) {
    int64_t p = captured;
    if (Clocked() && started) p = std::max(p, ClockFrames(now));
    p = std::max(p, reported);
    reported = p;
    return p;
  }

  int64_t FramesLeft(const WAVEHDR* h) const {
    return static_cast<int64_t>(h->dwBufferLength / format.blockAlign) -
           static_cast<int64_t>(h->dwBytesRecorded / format.blockAlign);
  }

  WAVEHDR* PopHead() {
    WAVEHDR* h = head;
    head = h->lpNext;
    if (!head) tail = nullptr;
    h->lpNext = nullptr;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    return h;
  }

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

  // Stops the device: the head gets the frames recorded into it until now.
  // With `lock` held and the device claimed.
  void StopLocked(std::unique_lock<std::mutex>& lock);
  void Run();
};

void WaveInDevice::StopLocked(std::unique_lock<std::mutex>& lock) {
  if (!started) return;
  if (Clocked()) {
    int64_t now = host::MonotonicNanoseconds();
    int64_t clock = ClockFrames(now);
    if (pendingSkip) {
      lock.unlock();
      source->Skip(static_cast<size_t>(pendingSkip));
      lock.lock();
      pendingSkip = 0;
    }
    if (head) {
      int64_t frames = std::min(FramesLeft(head), clock - captured);
      if (frames > 0) {
        BYTE* data = reinterpret_cast<BYTE*>(head->lpData) + head->dwBytesRecorded;
        lock.unlock();
        source->Read(data, static_cast<size_t>(frames));
        lock.lock();
        captured += frames;
        head->dwBytesRecorded += static_cast<DWORD>(frames * format.blockAlign);
      }
    }
    if (clock > captured) {  // frames that found no buffer
      lock.unlock();
      source->Skip(static_cast<size_t>(clock - captured));
      lock.lock();
      captured = clock;
    }
  } else if (paced) {
    lock.unlock();
    source->Stop();
    lock.lock();
  }
  started = false;
  starved = false;
}

void WaveInDevice::Run() {
  SetDeviceThread("mm-wavein", THREAD_PRIORITY_HIGHEST);
  { std::lock_guard<std::mutex> opened(m); }
  target.Deliver(handle, WIM_OPEN, 0, 0);
  std::unique_lock<std::mutex> lock(m);
  for (;;) {
    if (returned < returning.size()) {
      WAVEHDR* h = returning[returned++];
      if (returned == returning.size()) {
        returning.clear();
        returned = 0;
      }
      lock.unlock();
      target.Deliver(handle, WIM_DATA, reinterpret_cast<DWORD_PTR>(h), 0);
      lock.lock();
      continue;
    }
    if (closing) break;
    if (!started || busy || claimants) {
      wake.wait(lock);
      continue;
    }
    if (!head) {
      if (paced) {
        // The device keeps running; what it records now is lost.
        size_t frames = scratch.size() / static_cast<size_t>(format.blockAlign);
        busy = true;
        lock.unlock();
        source->Read(scratch.data(), frames);
        lock.lock();
        Release();
        captured += static_cast<int64_t>(frames);
        continue;
      }
      starved = true;
      wake.wait(lock);
      continue;
    }
    if (pendingSkip) {
      int64_t n = pendingSkip;
      pendingSkip = 0;
      busy = true;
      lock.unlock();
      source->Skip(static_cast<size_t>(n));
      lock.lock();
      Release();
      continue;
    }
    WAVEHDR* h = head;
    int64_t need = FramesLeft(h);
    int64_t frames = need;
    if (paced && source->ChunkFrames()) frames = std::min<int64_t>(frames, static_cast<int64_t>(source->ChunkFrames()));
    if (Clocked()) {
      int64_t due = anchorNs + (captured + need - anchorFrames) * 1000000000 / format.rate;
      int64_t now = host::MonotonicNanoseconds();
      if (now < due) {
        wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
        continue;
      }
    }
    BYTE* data = reinterpret_cast<BYTE*>(h->lpData) + h->dwBytesRecorded;
    uint64_t gen = generation;
    busy = true;
    lock.unlock();
    if (frames > 0 && !source->Read(data, static_cast<size_t>(frames))) Silence(format, data, static_cast<size_t>(frames));
    lock.lock();
    Release();
    if (gen != generation || head != h || !started) continue;
    captured += frames;
    h->dwBytesRecorded += static_cast<DWORD>(frames * format.blockAlign);
    if (FramesLeft(h) > 0) continue;
    WAVEHDR* done = PopHead();
    lock.unlock();
    target.Deliver(handle, WIM_DATA, reinterpret_cast<DWORD_PTR>(done), 0);
    lock.lock();
  }
  lock.unlock();
  target.Deliver(handle, WIM_CLOSE, 0, 0);
}

std::shared_ptr<WaveInDevice> Find(HWAVEIN h) { return FindObject<WaveInDevice>(h, MmObject::Kind::WaveIn); }


}  // namespace
}  // namespace host::mm

using host::mm::WaveInDevice;

UINT waveInGetNumDevs() { return static_cast<UINT>(host::mm::WaveInDevices().size()); }

MMRESULT waveInGetDevCaps(UINT_PTR deviceId, LPWAVEINCAPS caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  std::vector<host::mm::WaveDevice> devices = host::mm::WaveInDevices();
  if (std::shared_ptr<WaveInDevice> open = host::mm::Find(reinterpret_cast<HWAVEIN>(deviceId)))
    deviceId = open->deviceId;
  if (deviceId == WAVE_MAPPER || deviceId == static_cast<UINT_PTR>(-1)) deviceId = 0;
  if (deviceId >= devices.size()) return MMSYSERR_BADDEVICEID;
  WAVEINCAPS c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = static_cast<WORD>(devices[deviceId].backend);
  c.vDriverVersion = 0x0100;
  host::mm::SetCapsName(c.szPname, devices[deviceId].name);
  c.dwFormats = 0xFFFFF;
  c.wChannels = 2;
  return host::mm::CopyCaps(&c, sizeof c, caps, size);
}

MMRESULT waveInGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, false);
}

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
  if (!query && !device) return MMSYSERR_INVALPARAM;
  if (device) *device = nullptr;
  std::vector<host::mm::WaveDevice> devices = host::mm::WaveInDevices();
  if (deviceId == WAVE_MAPPER) {
    if (devices.empty()) return MMSYSERR_NODRIVER;
    deviceId = 0;
  }
  if (deviceId >= devices.size()) return MMSYSERR_BADDEVICEID;
  host::mm::WaveFormat f;
  if (MMRESULT r = host::mm::CheckWaveFormat(format, &f)) return r;
  host::mm::CallbackTarget target;
  if (MMRESULT r = target.Set(flags, callback, instance)) return r;
  if (query) return host::mm::OpenWaveSource(devices[deviceId], f, true, nullptr);

  auto d = std::make_shared<WaveInDevice>();
  if (MMRESULT r = host::mm::OpenWaveSource(devices[deviceId], f, false, &d->source)) return r;
  d->deviceId = deviceId;
  d->format = f;
  d->target = target;
  d->paced = d->source->Paced();
  d->fast = !d->paced && d->source->Fast();
  d->returning.reserve(64);
  if (d->paced) {
    size_t chunk = d->source->ChunkFrames() ? d->source->ChunkFrames() : 1024;
    d->scratch.resize(chunk * static_cast<size_t>(f.blockAlign));
  }
  uintptr_t h = host::mm::Objects().Add(d);
  if (!h) return MMSYSERR_NOMEM;
  d->handle = reinterpret_cast<HWAVEIN>(h);
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->thread = std::thread([self = d] { self->Run(); });
    d->threadId = d->thread.get_id();
  }
  *device = d->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT waveInClose(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::unique_lock<std::mutex> lock(d->m);
    if (d->head) return WAVERR_STILLPLAYING;
    if (d->closing) return MMSYSERR_INVALHANDLE;
    if (d->started && !d->OnDeviceThread()) {
      d->Claim(lock);
      d->StopLocked(lock);
      d->Release();
    }
    d->closing = true;
    d->wake.notify_all();
  }
  host::mm::Objects().Remove(reinterpret_cast<uintptr_t>(device));
  if (d->OnDeviceThread())
    d->thread.detach();
  else
    d->thread.join();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return host::mm::PrepareWaveHeader(host::mm::Find(device), header, size);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return host::mm::UnprepareWaveHeader(host::mm::Find(device), header, size);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) {
  std::shared_ptr<WaveInDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size) || !header->lpData) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->closing) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->dwBytesRecorded = 0;
  header->lpNext = nullptr;
  if (d->tail)
    d->tail->lpNext = header;
  else
    d->head = header;
  d->tail = header;
  if (d->started && d->starved && d->Clocked()) {
    // The frames that passed with no buffer queued are lost.
    int64_t lost = d->ClockFrames(host::MonotonicNanoseconds()) - d->captured;
    if (lost > 0) {
      d->captured += lost;
      d->pendingSkip += lost;
    }
  }
  d->starved = false;
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStart(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->started) return MMSYSERR_NOERROR;
  if (d->paced) {
    d->Claim(lock);
    lock.unlock();
    d->source->Start();
    lock.lock();
    d->Release();
  }
  d->started = true;
  d->starved = !d->head;
  d->anchorNs = host::MonotonicNanoseconds();
  d->anchorFrames = d->captured;
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (!d->started) return MMSYSERR_NOERROR;
  if (d->busy && d->OnDeviceThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  d->StopLocked(lock);
  if (d->head && d->head->dwBytesRecorded > 0) d->returning.push_back(d->PopHead());
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->busy && d->OnDeviceThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  d->StopLocked(lock);
  while (d->head) d->returning.push_back(d->PopHead());
  d->generation++;
  d->captured = d->reported = d->anchorFrames = 0;
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size) {
  return host::mm::WavePosition(host::mm::Find(device), time, size);
}

MMRESULT waveInGetID(HWAVEIN device, LPUINT deviceId) {
  return host::mm::WaveDeviceId(host::mm::Find(device), deviceId);
}

MMRESULT waveInMessage(HWAVEIN device, UINT, DWORD_PTR, DWORD_PTR) {
  return host::mm::Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
