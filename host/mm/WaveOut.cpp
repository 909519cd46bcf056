#include "host/mm/WaveOut.h"

#include <algorithm>
#include <mutex>

#include "host/kernel/Time.h"
#include "host/mm/MmDevices.h"
#include "host/mm/WaveCore.h"

namespace host::mm {
namespace {

// One open wave-out device. Each queued header's `reserved` holds the frame
// position at its end (counted from the open or the last reset). The device
// thread hands the head's frames to the sink when they are due and returns
// the header; no lock is held while a callback runs.
struct WaveOutDevice : WaveCore<HWAVEOUT, WaveSink> {
  WaveOutDevice() : WaveCore(Kind::WaveOut) {}

  bool paused = false;

  // Positions in frames.
  int64_t doneFrames = 0;   // end of the last returned header
  int64_t endFrames = 0;    // end of the last queued header
  int64_t headTaken = 0;    // frames of the head already given to the sink
  // Clocked sinks: the clock runs while data is queued and not paused.
  bool running = false;
  int64_t stoppedFrames = 0;
  // Paced sinks.
  int64_t sinkFrames = 0;   // frames given to the sink since the reset
  int64_t sinkDelay = 0;    // its delay after the last write
  int64_t sinkUpdateNs = 0;
  bool sinkPaused = false;

  void Opened() {}

  // Frames played; with `m` held.
  int64_t PositionLocked(int64_t now) {
    int64_t p;
    if (fast) {
      p = doneFrames + headTaken;
    } else if (paced) {
      p = sinkFrames - sinkDelay;
      if (!paused && !sinkPaused && queue.head)
        p += (now - sinkUpdateNs) * static_cast<int64_t>(format.rate) / 1000000000;
      p = std::min(p, sinkFrames);
    } else {
      p = running ? std::min(ClockFrames(now), endFrames) : stoppedFrames;
    }
    return Report(p);
  }

  void StartClock(int64_t now) {
    running = true;
    anchorNs = now;
    anchorFrames = stoppedFrames;
  }

  // Takes the head off the queue as returned; with `m` held.
  WAVEHDR* PopHead() {
    WAVEHDR* h = queue.Pop();
    doneFrames = static_cast<int64_t>(h->reserved);
    headTaken = 0;
    if (!queue.head && !paced) {
      running = false;
      stoppedFrames = doneFrames;
    }
    return h;
  }

  // One piece of the device thread's work; false when the device closes.
  bool Step(std::unique_lock<std::mutex>& lock);
  void Run();
};

bool WaveOutDevice::Step(std::unique_lock<std::mutex>& lock) {
  if (closing) return false;
  if (paced && paused != sinkPaused && !busy && !claimants) {
    bool on = paused;
    Busy(lock, [&] { endpoint->Pause(on); });
    sinkPaused = on;
    sinkUpdateNs = host::MonotonicNanoseconds();
    return true;
  }
  if (!queue.head || paused || busy || claimants) {
    wake.wait(lock);
    return true;
  }
  WAVEHDR* h = queue.head;
  const int64_t headStart = doneFrames;
  const int64_t headEnd = static_cast<int64_t>(h->reserved);
  int64_t frames = headEnd - headStart - headTaken;
  if (paced) {
    if (endpoint->ChunkFrames()) frames = std::min<int64_t>(frames, static_cast<int64_t>(endpoint->ChunkFrames()));
  } else if (!fast) {
    int64_t now = host::MonotonicNanoseconds();
    if (!running) StartClock(now);
    int64_t due = DueNs(headEnd);
    if (now < due) {
      WaitUntil(lock, due);
      return true;
    }
  }
  const BYTE* data = reinterpret_cast<const BYTE*>(h->lpData) + (headTaken * format.blockAlign);
  uint64_t gen = generation;
  bool ok = true;
  int64_t delay = 0;
  Busy(lock, [&] {
    ok = frames <= 0 || endpoint->Write(data, static_cast<size_t>(frames));
    delay = paced ? endpoint->Delay() : 0;
  });
  if (gen != generation) return true;  // a reset took the header meanwhile
  if (!ok) frames = headEnd - headStart - headTaken;  // a failing device still returns its buffers
  headTaken += std::max<int64_t>(frames, 0);
  if (paced) {
    sinkFrames += std::max<int64_t>(frames, 0);
    sinkDelay = delay;
    sinkUpdateNs = host::MonotonicNanoseconds();
  }
  if (headStart + headTaken < headEnd) return true;
  WAVEHDR* done = PopHead();
  Deliver(lock, WOM_DONE, reinterpret_cast<DWORD_PTR>(done), 0);
  return true;
}

void WaveOutDevice::Run() {
  auto give = [&](auto& lock, WAVEHDR* h) { Deliver(lock, WOM_DONE, reinterpret_cast<DWORD_PTR>(h), 0); };
  Serve("mm-waveout", WOM_OPEN, give, [&](auto& lock) { return Step(lock); });
  endpoint->Finish();
  target.Deliver(handle, WOM_CLOSE, 0, 0);
}

std::shared_ptr<WaveOutDevice> Find(HWAVEOUT h) { return FindObject<WaveOutDevice>(h, MmObject::Kind::WaveOut); }

}  // namespace
}  // namespace host::mm

using host::mm::WaveOutDevice;
using host::mm::Find;

UINT waveOutGetNumDevs() { return static_cast<UINT>(host::mm::WaveOutDevices().size()); }

MMRESULT waveOutGetDevCaps(UINT_PTR deviceId, LPWAVEOUTCAPS caps, UINT size) {
  if (std::shared_ptr<WaveOutDevice> open = Find(reinterpret_cast<HWAVEOUT>(deviceId)))
    deviceId = open->deviceId;
  return host::mm::WaveCaps(deviceId, host::mm::WaveOutDevices(), caps, size,
                            [](WAVEOUTCAPS& c) { c.dwSupport = WAVECAPS_SAMPLEACCURATE; });
}

MMRESULT waveOutGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, false);
}

MMRESULT waveOutOpen(LPHWAVEOUT device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags) {
  return host::mm::OpenWaveDevice<WaveOutDevice>(device, deviceId, format, callback, instance, flags,
                                                 host::mm::WaveOutDevices(), host::mm::OpenWaveSink);
}

MMRESULT waveOutClose(HWAVEOUT device) {
  return host::mm::CloseDevice(Find(device), [](WaveOutDevice& d, std::unique_lock<std::mutex>&) {
    return d.queue.head ? WAVERR_STILLPLAYING : MMSYSERR_NOERROR;
  });
}

MMRESULT waveOutPrepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return host::mm::PrepareHeader(Find(device), header, size, false);
}

MMRESULT waveOutUnprepareHeader(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  return host::mm::UnprepareHeader(Find(device), header, size);
}

MMRESULT waveOutWrite(HWAVEOUT device, LPWAVEHDR header, UINT size) {
  auto noData = [](const WAVEHDR*) { return false; };
  return host::mm::QueueHeader(Find(device), header, size, noData, [](WaveOutDevice& d, LPWAVEHDR h) {
    int64_t frames = h->lpData ? h->dwBufferLength / d.format.blockAlign : 0;
    d.endFrames += frames;
    h->reserved = static_cast<DWORD_PTR>(d.endFrames);
    d.queue.Append(h);
    if (d.Clocked() && !d.paused && !d.running) d.StartClock(host::MonotonicNanoseconds());
  });
}

MMRESULT waveOutPause(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  if (d->paused) return MMSYSERR_NOERROR;
  int64_t now = host::MonotonicNanoseconds();
  if (d->Clocked()) {
    d->stoppedFrames = d->PositionLocked(now);
    d->running = false;
  }
  d->paused = true;
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutRestart(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::lock_guard<std::mutex> lock(d->m);
  if (!d->paused) return MMSYSERR_NOERROR;
  d->paused = false;
  if (d->Clocked() && d->queue.head) d->StartClock(host::MonotonicNanoseconds());
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutReset(HWAVEOUT device) {
  std::shared_ptr<WaveOutDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->CalledFromBusyThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  // What was played of the head reaches the sink before the rest is dropped.
  if (d->queue.head && d->Clocked()) {
    int64_t played = d->PositionLocked(host::MonotonicNanoseconds()) - d->doneFrames - d->headTaken;
    if (played > 0) {
      const BYTE* data = reinterpret_cast<const BYTE*>(d->queue.head->lpData) + d->headTaken * d->format.blockAlign;
      d->Unlocked(lock, [&] { d->endpoint->Write(data, static_cast<size_t>(played)); });
    }
  }
  while (d->queue.head) d->returning.push_back(d->PopHead());
  d->generation++;
  d->doneFrames = d->endFrames = d->headTaken = d->reported = 0;
  d->running = false;
  d->stoppedFrames = d->anchorFrames = 0;
  d->sinkFrames = d->sinkDelay = 0;
  if (d->paced) {
    d->Unlocked(lock, [&] { d->endpoint->Drop(); });
  }
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveOutGetPosition(HWAVEOUT device, LPMMTIME time, UINT size) {
  return host::mm::WavePosition(Find(device), time, size);
}

MMRESULT waveOutGetID(HWAVEOUT device, LPUINT deviceId) { return host::mm::DeviceIdOf(Find(device), deviceId); }

MMRESULT waveOutSetPitch(HWAVEOUT device, DWORD) { return Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE; }

MMRESULT waveOutGetPitch(HWAVEOUT device, LPDWORD) {
  return Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}

MMRESULT waveOutMessage(HWAVEOUT device, UINT, DWORD_PTR, DWORD_PTR) {
  return Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
