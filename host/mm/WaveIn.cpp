/*
 * Records from a wave source into the buffers a caller queues, and serves the waveIn functions
 * over it. The caller's threads queue headers and change the state under the device's mutex, while
 * the device thread repeats Step, which reads frames into the head of the queue and delivers it
 * when full. The endpoint is used with the mutex released, so whoever uses it first marks the
 * device busy, through Claim or Busy. `captured` is the shared frame count: buffer filling, the
 * clock's anchor, lost frames and the reported position all rest on it.
 */
#include "host/mm/WaveIn.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "host/kernel/Time.h"
#include "host/mm/MmDevices.h"
#include "host/mm/WaveCore.h"

namespace host::mm {
namespace {

// One open wave-in device. While started, the device thread fills the head
// when its frames are due (clocked sources) or as the source delivers them
// (paced sources) and returns it full; no lock is held while a callback runs.
// A source runs only while the device is started.
struct WaveInDevice : WaveCore<HWAVEIN, WaveSource> {
  WaveInDevice() : WaveCore(Kind::WaveIn) {}

  bool started = false;
  // Frames recorded (into buffers or lost) since the open or the last reset.
  int64_t captured = 0;
  bool starved = false;     // the device ran with no buffer queued
  int64_t pendingSkip = 0;  // frames of the source lost meanwhile
  std::vector<BYTE> scratch;  // paced sources: frames read with no buffer queued

  void Opened() {
    if (!paced) return;
    // A source that names no chunk size is drained 1024 frames at a time.
    size_t chunk = endpoint->ChunkFrames() ? endpoint->ChunkFrames() : 1024;
    scratch.resize(chunk * static_cast<size_t>(format.blockAlign));
  }

  // On a clocked source `captured` moves only when a buffer completes, so the clock supplies the
  // frames between: with 800-frame buffers at 8000 Hz, 50 ms after the start the position is 400,
  // not 0.
  int64_t PositionLocked(int64_t now) {
    int64_t p = captured;
    if (Clocked() && started) p = std::max(p, ClockFrames(now));
    return Report(p);
  }

  // Counts whole frames only: a 10-byte buffer at 4 bytes a frame has room for 2, and its last 2
  // bytes stay unused.
  int64_t FramesLeft(const WAVEHDR* h) const {
    return static_cast<int64_t>(h->dwBufferLength / format.blockAlign) -
           static_cast<int64_t>(h->dwBytesRecorded / format.blockAlign);
  }

  // Stops the device: the head gets the frames recorded into it until now.
  // With `lock` held and the device claimed.
  void StopLocked(std::unique_lock<std::mutex>& lock);
  // One piece of the device thread's work; false when the device closes.
  bool Step(std::unique_lock<std::mutex>& lock);
  void Run();
};

void WaveInDevice::StopLocked(std::unique_lock<std::mutex>& lock) {
  if (!started) return;
  if (Clocked()) {
    int64_t now = host::MonotonicNanoseconds();
    int64_t clock = ClockFrames(now);
    // Frames already counted as lost must leave the source first, or the head would receive them
    // in place of the current ones.
    if (pendingSkip) {
      Unlocked(lock, [&] { endpoint->Skip(static_cast<size_t>(pendingSkip)); });
      pendingSkip = 0;
    }
    if (WAVEHDR* head = queue.head) {
      // With the clock at 1000 and 800 captured, the head gets 200 frames, or fewer if it has less
      // room.
      int64_t frames = std::min(FramesLeft(head), clock - captured);
      if (frames > 0) {
        BYTE* data = reinterpret_cast<BYTE*>(head->lpData) + head->dwBytesRecorded;
        Unlocked(lock, [&] { endpoint->Read(data, static_cast<size_t>(frames)); });
        captured += frames;
        head->dwBytesRecorded += static_cast<DWORD>(frames * format.blockAlign);
      }
    }
    if (clock > captured) {  // frames that found no buffer
      Unlocked(lock, [&] { endpoint->Skip(static_cast<size_t>(clock - captured)); });
      captured = clock;
    }
  } else if (paced) {
    Unlocked(lock, [&] { endpoint->Stop(); });
  }
  started = false;
  starved = false;
}

bool WaveInDevice::Step(std::unique_lock<std::mutex>& lock) {
  if (closing) return false;
  // Holding back while someone waits in Claim lets a stop or reset in between two reads.
  if (!started || busy || claimants) {
    wake.wait(lock);
    return true;
  }
  if (!queue.head) {
    if (paced) {
      // The device keeps running; what it records now is lost.
      size_t frames = scratch.size() / static_cast<size_t>(format.blockAlign);
      // A paced source must be read on even with no buffer, and the frames still count in the
      // position.
      Busy(lock, [&] { endpoint->Read(scratch.data(), frames); });
      captured += static_cast<int64_t>(frames);
      return true;
    }
    // No timer is needed here: waveInAddBuffer works out from the clock how many frames went by.
    starved = true;
    wake.wait(lock);
    return true;
  }
  if (pendingSkip) {
    int64_t n = pendingSkip;
    pendingSkip = 0;
    Busy(lock, [&] { endpoint->Skip(static_cast<size_t>(n)); });
    // Ends the step here, so that the state is looked at afresh after the lock was released.
    return true;
  }
  WAVEHDR* h = queue.head;
  int64_t need = FramesLeft(h);
  int64_t frames = need;
  // One chunk at a time keeps a read short, so a stop need not wait for a whole buffer.
  if (paced && endpoint->ChunkFrames())
    frames = std::min<int64_t>(frames, static_cast<int64_t>(endpoint->ChunkFrames()));
  if (Clocked()) {
    // The time at which the buffer's last frame has been recorded: 800 frames at 8000 Hz are due
    // 100 ms after the anchor. A fast source skips this wait and fills buffers as they come.
    int64_t due = DueNs(captured + need);
    if (host::MonotonicNanoseconds() < due) {
      WaitUntil(lock, due);
      return true;
    }
  }
  BYTE* data = reinterpret_cast<BYTE*>(h->lpData) + h->dwBytesRecorded;
  uint64_t gen = generation;
  Busy(lock, [&] {
    if (frames > 0 && !endpoint->Read(data, static_cast<size_t>(frames)))
      Silence(format, data, static_cast<size_t>(frames));
  });
  // The lock was released during the read, so the frames count only if the same head is still
  // queued, no reset came between and the device still runs.
  if (gen != generation || queue.head != h || !started) return true;
  captured += frames;
  h->dwBytesRecorded += static_cast<DWORD>(frames * format.blockAlign);
  // A buffer with no room for a single frame gets past this at once and goes back with 0 bytes
  // recorded.
  if (FramesLeft(h) > 0) return true;
  WAVEHDR* done = queue.Pop();
  Deliver(lock, WIM_DATA, reinterpret_cast<DWORD_PTR>(done), 0);
  return true;
}

void WaveInDevice::Run() {
  auto give = [&](auto& lock, WAVEHDR* h) { Deliver(lock, WIM_DATA, reinterpret_cast<DWORD_PTR>(h), 0); };
  Serve("mm-wavein", WIM_OPEN, give, [&](auto& lock) { return Step(lock); });
  // WIM_CLOSE goes out after Serve has returned, as this thread's last call to the caller.
  target.Deliver(handle, WIM_CLOSE, 0, 0);
}

std::shared_ptr<WaveInDevice> Find(HWAVEIN h) { return FindObject<WaveInDevice>(h, MmObject::Kind::WaveIn); }

}  // namespace
}  // namespace host::mm

using host::mm::WaveInDevice;
using host::mm::Find;

UINT waveInGetNumDevs() { return static_cast<UINT>(host::mm::WaveInDevices().size()); }

MMRESULT waveInGetDevCaps(UINT_PTR deviceId, LPWAVEINCAPS caps, UINT size) {
  // A value that names an open device is replaced by that device's id; any other goes on as an id.
  if (std::shared_ptr<WaveInDevice> open = Find(reinterpret_cast<HWAVEIN>(deviceId)))
    deviceId = open->deviceId;
  return host::mm::WaveCaps(deviceId, host::mm::WaveInDevices(), caps, size, [](WAVEINCAPS&) {});
}

MMRESULT waveInGetErrorText(MMRESULT error, LPSTR text, UINT size) {
  return host::mm::ErrorText(error, text, size, false);
}

MMRESULT waveInOpen(LPHWAVEIN device, UINT deviceId, LPCWAVEFORMATEX format, DWORD_PTR callback, DWORD_PTR instance,
                    DWORD flags) {
  return host::mm::OpenWaveDevice<WaveInDevice>(device, deviceId, format, callback, instance, flags,
                                                host::mm::WaveInDevices(), host::mm::OpenWaveSource);
}

MMRESULT waveInClose(HWAVEIN device) {
  return host::mm::CloseDevice(Find(device), [](WaveInDevice& d, std::unique_lock<std::mutex>& lock) {
    // Queued buffers refuse the close; waveInReset empties the queue.
    if (d.queue.head) return WAVERR_STILLPLAYING;
    // On the device's own thread the stop is left out, since Claim there could wait for a busy
    // mark that only this thread can clear.
    if (!d.closing && d.started && !d.OnDeviceThread()) {
      d.Claim(lock);
      d.StopLocked(lock);
      d.Release();
    }
    return MMSYSERR_NOERROR;
  });
}

MMRESULT waveInPrepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return host::mm::PrepareHeader(Find(device), header, size, false);
}

MMRESULT waveInUnprepareHeader(HWAVEIN device, LPWAVEHDR header, UINT size) {
  return host::mm::UnprepareHeader(Find(device), header, size);
}

MMRESULT waveInAddBuffer(HWAVEIN device, LPWAVEHDR header, UINT size) {
  auto noData = [](const WAVEHDR* h) { return !h->lpData; };
  return host::mm::QueueHeader(Find(device), header, size, noData, [](WaveInDevice& d, LPWAVEHDR h) {
    // Filling starts at this offset, so a reused header must begin at 0 again.
    h->dwBytesRecorded = 0;
    d.queue.Append(h);
    if (d.started && d.starved && d.Clocked()) {
      // The frames that passed with no buffer queued are lost.
      int64_t lost = d.ClockFrames(host::MonotonicNanoseconds()) - d.captured;
      // With 800 captured and the clock at 1000, 200 frames are lost: `captured` becomes 1000, and
      // the device thread skips 200 frames of the source before it fills this buffer.
      if (lost > 0) {
        d.captured += lost;
        d.pendingSkip += lost;
      }
    }
    d.starved = false;
  });
}

MMRESULT waveInStart(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->started) return MMSYSERR_NOERROR;
  if (d->paced) {
    d->Claim(lock);
    d->Unlocked(lock, [&] { d->endpoint->Start(); });
    d->Release();
  }
  d->started = true;
  // Starting with an empty queue counts as starved, so the time until the first buffer is treated
  // as lost frames.
  d->starved = !d->queue.head;
  d->anchorNs = host::MonotonicNanoseconds();
  // The clock goes on from the frames already captured, so the time spent stopped adds nothing to
  // the position.
  d->anchorFrames = d->captured;
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInStop(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (!d->started) return MMSYSERR_NOERROR;
  // Claim would wait for the very thread that is calling.
  if (d->CalledFromBusyThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  d->StopLocked(lock);
  // Only a partly or wholly filled head goes back; empty buffers stay queued for the next start.
  if (d->queue.head && d->queue.head->dwBytesRecorded > 0) d->returning.push_back(d->queue.Pop());
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInReset(HWAVEIN device) {
  std::shared_ptr<WaveInDevice> d = Find(device);
  if (!d) return MMSYSERR_INVALHANDLE;
  std::unique_lock<std::mutex> lock(d->m);
  if (d->CalledFromBusyThread()) return MMSYSERR_HANDLEBUSY;
  d->Claim(lock);
  d->StopLocked(lock);
  while (d->queue.head) d->returning.push_back(d->queue.Pop());
  d->generation++;
  // `reported` must be cleared too, or Report would hold the position at its old value.
  d->captured = d->reported = d->anchorFrames = 0;
  d->Release();
  d->wake.notify_all();
  return MMSYSERR_NOERROR;
}

MMRESULT waveInGetPosition(HWAVEIN device, LPMMTIME time, UINT size) {
  return host::mm::WavePosition(Find(device), time, size);
}

MMRESULT waveInGetID(HWAVEIN device, LPUINT deviceId) { return host::mm::DeviceIdOf(Find(device), deviceId); }

// No driver message is served; only the handle is checked.
MMRESULT waveInMessage(HWAVEIN device, UINT, DWORD_PTR, DWORD_PTR) {
  return Find(device) ? MMSYSERR_NOTSUPPORTED : MMSYSERR_INVALHANDLE;
}
