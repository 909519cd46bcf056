#include "host/mm/WaveOut.h"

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

// One open wave-out device. The queue is linked through the headers' lpNext;
// each queued header's `reserved` holds the frame position at its end
// (counted from the open or the last reset). The device thread hands the
// head's frames to the sink when they are due and returns the header; no lock
// is held while a callback runs.
struct WaveOutDevice : MmObject, std::enable_shared_from_this<WaveOutDevice> {
  WaveOutDevice() : MmObject(Kind::WaveOut) {}

  HWAVEOUT handle = nullptr;
  UINT deviceId = 0;
  WaveFormat format;
  CallbackTarget target;
  std::unique_ptr<WaveSink> sink;
  bool paced = false;
  bool fast = false;

  std::mutex m;
  std::condition_variable wake;  // the device thread waits on it
  std::condition_variable idle;  // waits for `busy` to clear
  WAVEHDR* head = nullptr;
  WAVEHDR* tail = nullptr;
  std::vector<WAVEHDR*> returning;  // returned by a reset, callbacks pending
  size_t returned = 0;              // of `returning`, delivered
  bool paused = false;
  bool closing = false;
  bool busy = false;   // someone uses the sink or reads a queued header's data
  int claimants = 0;   // threads waiting in Claim
  uint64_t generation = 0;

  // Positions in frames.
  int64_t doneFrames = 0;   // end of the last returned header
  int64_t endFrames = 0;    // end of the last queued header
  int64_t headTaken = 0;    // frames of the head already given to the sink
  int64_t reported = 0;     // the last position reported (kept monotonic)
  // Clocked sinks: the clock runs while data is queued and not paused.
  bool running = false;
  int64_t anchorNs = 0;
  int64_t anchorFrames = 0;
  int64_t stoppedFrames = 0;
  // Paced sinks.
  int64_t sinkFrames = 0;   // frames given to the sink since the reset
  int64_t sinkDelay = 0;    // its delay after the last write
  int64_t sinkUpdateNs = 0;
  bool sinkPaused = false;

  std::thread thread;
  std::thread::id threadId;

  bool OnDeviceThread() const { return std::this_thread::get_id() == threadId; }

  int64_t ClockFrames(int64_t now) const {
    return anchorFrames + (now - anchorNs) * static_cast<int64_t>(format.rate) / 1000000000;
  }

  // Frames played; with `m` held.
  int64_t PositionLocked(int64_t now) {
    int64_t p;
    if (fast) {
      p = doneFrames + headTaken;
    } else if (paced) {
      p = sinkFrames - sinkDelay;
      if (!paused && !sinkPaused && head)
        p += (now - sinkUpdateNs) * static_cast<int64_t>(format.rate) / 1000000000;
      p = std::min(p, sinkFrames);
    } else {
      p = running ? std::min(ClockFrames(now), endFrames) : stoppedFrames;
    }
    p = std::max(p, reported);
    reported = p;
    return p;
  }

  void StartClock(int64_t now) {
    running = true;
    anchorNs = now;
    anchorFrames = stoppedFrames;
  }

  // Takes the head off the queue as returned; with `m` held.
  WAVEHDR* PopHead() {
    WAVEHDR* h = head;
    head = h->lpNext;
    if (!head) tail = nullptr;
    h->lpNext = nullptr;
    doneFrames = static_cast<int64_t>(h->reserved);
    headTaken = 0;
    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
    if (!head && !paced) {
      running = false;
      stoppedFrames = doneFrames;
    }
    return h;
  }

  // Waits until nobody else uses the sink, then claims it; with `lock` held.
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

  void Run();
};

void WaveOutDevice::Run() {
  SetDeviceThread("mm-waveout", THREAD_PRIORITY_HIGHEST);
  { std::lock_guard<std::mutex> opened(m); }  // the open has finished setting up
  target.Deliver(handle, WOM_OPEN, 0, 0);
  std::unique_lock<std::mutex> lock(m);
  for (;;) {
    if (returned < returning.size()) {
      WAVEHDR* h = returning[returned++];
      if (returned == returning.size()) {
        returning.clear();
        returned = 0;
      }
      lock.unlock();
      target.Deliver(handle, WOM_DONE, reinterpret_cast<DWORD_PTR>(h), 0);
      lock.lock();
      continue;
    }
    if (closing) break;
    if (paced && paused != sinkPaused && !busy && !claimants) {
      bool on = paused;
      busy = true;
      lock.unlock();
      sink->Pause(on);
      lock.lock();
      sinkPaused = on;
      sinkUpdateNs = host::MonotonicNanoseconds();
      Release();
      continue;
    }
    if (!head || paused || busy || claimants) {
      wake.wait(lock);
      continue;
    }
    WAVEHDR* h = head;
    const int64_t headStart = doneFrames;
    const int64_t headEnd = static_cast<int64_t>(h->reserved);
    int64_t frames = headEnd - headStart - headTaken;
    if (paced) {
      if (sink->ChunkFrames()) frames = std::min<int64_t>(frames, static_cast<int64_t>(sink->ChunkFrames()));
    } else if (!fast) {
      int64_t now = host::MonotonicNanoseconds();
      if (!running) StartClock(now);
      int64_t due = anchorNs + (headEnd - anchorFrames) * 1000000000 / format.rate;
      if (now < due) {
        wake.wait_until(lock, std::chrono::steady_clock::time_point(std::chrono::nanoseconds(due)));
        continue;
      }
    }
    const BYTE* data = reinterpret_cast<const BYTE*>(h->lpData) + (headTaken * format.blockAlign);
    uint64_t gen = generation;
    busy = true;
    lock.unlock();
    bool ok = frames <= 0 || sink->Write(data, static_cast<size_t>(frames));
    int64_t delay = paced ? sink->Delay() : 0;
    lock.lock();
    Release();
    if (gen != generation) continue;  // a reset took the header meanwhile
    if (!ok) frames = headEnd - headStart - headTaken;  // a failing device still returns its buffers
    headTaken += std::max<int64_t>(frames, 0);
    if (paced) {
      sinkFrames += std::max<int64_t>(frames, 0);
      sinkDelay = delay;
      sinkUpdateNs = host::MonotonicNanoseconds();
    }
    if (headStart + headTaken < headEnd) continue;
    WAVEHDR* done = PopHead();
    lock.unlock();
    target.Deliver(handle, WOM_DONE, reinterpret_cast<DWORD_PTR>(done), 0);
    lock.lock();
  }
  lock.unlock();
  sink->Finish();
  target.Deliver(handle, WOM_CLOSE, 0, 0);
}

std::shared_ptr<WaveOutDevice> Find(HWAVEOUT h) {
  std::shared_ptr<WaveOutDevice> d = FindObject<WaveOutDevice>(h, MmObject::Kind::WaveOut);
  return d;
}


}  // namespace
}  // namespace host::mm

using host::mm::WaveOutDevice;

UINT waveOutGetNumDevs() { return static_cast<UINT>(host::mm::WaveOutDevices().size()); }

MMRESULT waveOutGetDevCaps(UINT_PTR deviceId, LPWAVEOUTCAPS caps, UINT size) {
  if (!caps) return MMSYSERR_INVALPARAM;
  std::vector<host::mm::WaveDevice> devices = host::mm::WaveOutDevices();
  if (std::shared_ptr<WaveOutDevice> open = host::mm::Find(reinterpret_cast<HWAVEOUT>(deviceId)))
    deviceId = open->deviceId;
  if (deviceId == WAVE_MAPPER || deviceId == static_cast<UINT_PTR>(-1)) deviceId = 0;
  if (deviceId >= devices.size()) return MMSYSERR_BADDEVICEID;
  WAVEOUTCAPS c{};
  c.wMid = MM_UNMAPPED;
  c.wPid = static_cast<WORD>(devices[deviceId].backend);
  c.vDriverVersion = 0x0100;
  host::mm::SetCapsName(c.szPname, devices[deviceId].name);
  c.dwFormats = 0xFFFFF;  // every rate, width and channel count of the table
  c.wChannels = 2;
  c.dwSupport = WAVECAPS_SAMPLEACCURATE;
  return host::mm::CopyCaps(&c, sizeof c, caps, size);
}

MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, false);
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  const bool query = (flags & WAVE_FORMAT_QUERY) != 0;
  if (!query && !device) return MMSYSERR_INVALPARAM;
  if (device) *device = nullptr;
  std::vector<host::mm::WaveDevice> devices = host::mm::WaveOutDevices();
  if (deviceId == WAVE_MAPPER) {
    if (devices.empty()) return MMSYSERR_NODRIVER;
    deviceId = 0;
  }
  if (deviceId >= devices.size()) return MMSYSERR_BADDEVICEID;
  host::mm::WaveFormat f;
  if (MMRESULT r = host::mm::CheckWaveFormat(format, &f)) return r;
  host::mm::CallbackTarget target;
  if (MMRESULT r = target.Set(flags, callback, instance)) return r;
  if (query) return host::mm::OpenWaveSink(devices[deviceId], f, true, nullptr);

  auto d = std::make_shared<WaveOutDevice>();
  if (MMRESULT r = host::mm::OpenWaveSink(devices[deviceId], f, false, &d->sink)) return r;
  d->deviceId = deviceId;
  d->format = f;
  d->target = target;
  d->paced = d->sink->Paced();
  d->fast = !d->paced && d->sink->Fast();
  d->returning.reserve(64);
  uintptr_t h = host::mm::Objects().Add(d);
  if (!h) return MMSYSERR_NOMEM;
  d->handle = reinterpret_cast<HWAVEOUT>(h);
  {
    std::lock_guard<std::mutex> lock(d->m);
    d->thread = std::thread([self = d] { self->Run(); });
    d->threadId = d->thread.get_id();
  }
  *device = d->handle;
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutClose(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  {
    std::lock_guard<std::mutex> lock(d->m);
    if (d->head) return WAVERR_STILLPLAYING;
    if (d->closing) return MMSYSERR_INVALHANDLE;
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

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return host::mm::PrepareWaveHeader(host::mm::Find(device), header, size);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return host::mm::UnprepareWaveHeader(host::mm::Find(device), header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  std::shared_ptr<WaveOutDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  if (host::mm::HeaderArgsBad(header, size)) return MMSYSERR_INVALPARAM;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->closing) return MMSYSERR_INVALHANDLE;
  if (!(header->dwFlags & WHDR_PREPARED)) return WAVERR_UNPREPARED;
  if (header->dwFlags & WHDR_INQUEUE) return WAVERR_STILLPLAYING;
  int64_t frames = header->lpData ? header->dwBufferLength / d->format.blockAlign : 0;
  header->dwFlags = (header->dwFlags & ~WHDR_DONE) | WHDR_INQUEUE;
  header->lpNext = nullptr;
  d->endFrames += frames;
  header->reserved = static_cast<DWORD_PTR>(d->endFrames);
  if (d->tail)
    d->tail->lpNext = header;
  else
    d->head = header;
  d->tail = header;
  if (!d->paced && !d->fast && !d->paused && !d->running) d->StartClock(host::MonotonicNanoseconds());
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutPause(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->paused) return MMSYSERR_NOERROR;
  int64_t now = host::MonotonicNanoseconds();
  if (!d->paced && !d->fast) {
    d->stoppedFrames = d->PositionLocked(now);
    d->running = false;
  }
  d->paused = true;
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  if (!d->paused) return MMSYSERR_NOERROR;
  d->paused = false;
  if (!d->paced && !d->fast && d->head) d->StartClock(host::MonotonicNanoseconds());
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = host::mm::Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->busy && d->OnDeviceThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  // What was played of the head reaches the sink before the rest is dropped.
  if (d->head && !d->paced && !d->fast) {
    int64_t played = d->PositionLocked(host::MonotonicNanoseconds()) - d->doneFrames - d->headTaken;
    if (played > 0) {
      const BYTE* data = reinterpret_cast<const BYTE*>(d->head->lpData) + d->headTaken * d->format.blockAlign;
      lock.unlock();
      d->sink->Write(data, static_cast<size_t>(played));
      lock.lock();
    }
  }
  while (d->head) d->returning.push_back(d->PopHead());
  d->generation++;
  d->doneFrames = d->endFrames = d->headTaken = d->reported = 0;
  d->running = false;
  d->stoppedFrames = d->anchorFrames = 0;
  d->sinkFrames = d->sinkDelay = 0;
  if (d->paced) {
    lock.unlock();
    d->sink->Drop();
    lock.lock();
  }
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
  return host::mm::WavePosition(host::mm::Find(device), time, size);
}

MMRESULT waveOutGetID(HWAVEOUT device, LPUINT deviceId) {
  return host::mm::WaveDeviceId(host::mm::Find(device), deviceId);
}

MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD) {
  return host::mm::Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutGetPitch(HWAVEOUT device, LPDWORD) {
  return host::mm::Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutMessage(HWAVEOUT device, UINT, DWORD_PTR, DWORD_PTR) {
  return host::mm::Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
