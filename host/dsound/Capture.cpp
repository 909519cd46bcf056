// Capture devices: the device object and its capture buffers, each recorded
// into by a thread of its own from the device's source.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "host/base/Debug.h"
#include "host/dsound/DsCore.h"
#include "host/kernel/Threads.h"

namespace host::dsound {
namespace {

// Whichever of the two sizes is given, CreateCaptureBuffer reads the fields from the native
// record.
bool CaptureDescSizeOk(DWORD size) { return size == 20 || size == sizeof(DSCBUFFERDESC); }

// What a capture buffer shares with its recording thread. The device, layout, size, data pointer
// and source are set before the thread starts and stay fixed, so they are read without `m`; the
// cursor, flags, start count and notes change and need it.
struct CaptureState {
  DeviceEntry device;
  SampleLayout layout;
  DWORD size = 0;
  std::unique_ptr<BYTE[]> data;
  std::unique_ptr<mm::WaveSource> source;
  std::mutex m;
  std::condition_variable wake;
  DWORD cursor = 0;  // the next byte recorded
  bool capturing = false;
  bool looping = false;
  bool quit = false;
  uint64_t starts = 0;  // counts Start calls, so the thread restarts its clock
  Notifications notes;
  std::thread thread;

  // Stores recorded frames at the cursor, with `m` held.
  void Store(const BYTE* frames, DWORD bytes) {
    const DWORD from = cursor;
    // A looping buffer takes the whole chunk and wraps; otherwise the chunk is cut at the buffer's
    // end. With size 1000, cursor 900 and 400 bytes, looping copies 100 then 300 and leaves the
    // cursor at 300, while one pass copies 100 and ends.
    DWORD room = looping ? bytes : std::min(bytes, size - cursor);
    DWORD done = 0;
    while (done < room) {
      const DWORD n = std::min(room - done, size - cursor);
      std::memcpy(data.get() + cursor, frames + done, n);
      done += n;
      cursor = (cursor + n) % size;
    }
    // A chunk longer than a small looping buffer laps it, so the distance passed on is capped at
    // one full turn.
    notes.Crossed(from, std::min(room, size), size);
    // The test uses `from`, since the cursor has already wrapped to 0 when the end is reached.
    // Clearing `capturing` here is also what makes Run stop the source on its next turn.
    if (!looping && from + room >= size) {
      capturing = false;
      cursor = 0;
      notes.Stopped();
    }
  }

  // The thread's loop: idle until Start, then read one period at a time and store it. `m` is
  // released around the source's Start, Read and Stop so that callers asking for the position or
  // status don't wait for the device; after each such gap the flags must be tested again.
  void Run() {
    mm::SetDeviceThread("dsound capture", THREAD_PRIORITY_TIME_CRITICAL);
    const DWORD stepBytes = static_cast<DWORD>(kPeriodFrames * layout.blockAlign);
    std::vector<BYTE> chunk(stepBytes);
    const bool paced = source->Paced();
    Pacer pacer;
    uint64_t started = 0;
    bool running = false;  // the source records; only this thread starts and stops it
    std::unique_lock<std::mutex> lock(m);
    while (!quit) {
      if (!capturing && running) {
        running = false;
        lock.unlock();
        source->Stop();
        lock.lock();
        // Quit or a new Start may have come while the lock was released, so the loop tests
        // everything afresh.
        continue;
      }
      wake.wait(lock, [&] { return quit || capturing; });
      if (quit) break;
      // A Stop and Start in quick succession can pass before this thread sees the stop. The source
      // then still runs and is not started twice, but the clock begins anew.
      if (started != starts) {
        started = starts;
        if (!running) {
          running = true;
          lock.unlock();
          source->Start();
          lock.lock();
        }
        pacer.Start(layout.rate, kPeriodFrames);
      }
      // A source that does not pace itself would be read as fast as the loop turns, so the pacer
      // spaces the reads, unless the device is marked fast.
      if (!paced && !device.fast) {
        pacer.Wait(lock, wake, [&] { return quit || !capturing || started != starts; });
        if (quit) break;
      }
      if (!capturing || started != starts) continue;
      lock.unlock();
      const bool read = source->Read(chunk.data(), kPeriodFrames);
      lock.lock();
      // A failed read is stored as silence, so the cursor and notifications keep advancing.
      // Unsigned 8-bit samples rest at 0x80, the others at 0.
      if (!read) std::memset(chunk.data(), layout.bytes == 1 && !layout.isFloat ? 0x80 : 0, stepBytes);
      // The chunk was read without the lock. If the capture was stopped meanwhile, or stopped and
      // started again, it belongs to the earlier run and is dropped.
      if (capturing && started == starts) Store(chunk.data(), stepBytes);
    }
    if (running) {
      lock.unlock();
      source->Stop();
    }
  }

  // Must run before the state is destroyed, as the thread uses it through a plain pointer. The
  // join comes after `m` is released, because the thread needs `m` to see `quit` and leave.
  void End() {
    {
      std::lock_guard<std::mutex> lock(m);
      quit = true;
      wake.notify_all();
    }
    if (thread.joinable()) thread.join();
  }
};

class CaptureBuffer final : public IDirectSoundCaptureBuffer {
 public:
  // The thread starts with the buffer but sleeps until the first Start call.
  explicit CaptureBuffer(std::unique_ptr<CaptureState> s) : state_(std::move(s)), notify_(this) {
    state_->thread = std::thread([s = state_.get()] { s->Run(); });
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDirectSoundCaptureBuffer))
      *object = static_cast<IDirectSoundCaptureBuffer*>(this);
    else if (IsEqualIID(iid, IID_IDirectSoundNotify))
      *object = &notify_;
    else
      return E_NOINTERFACE;
    // The notify interface is a member of this object, so a reference to it is counted on the
    // whole buffer.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = refs_.Drop();
    if (n == 0) {
      state_->End();
      delete this;
    }
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCBCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = 0;
    caps->dwBufferBytes = state_->size;
    caps->dwReserved = 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD capture, LPDWORD read) override {
    // One cursor serves as both positions: Store moves it under the same lock as it copies, so the
    // bytes before it are already in place.
    std::lock_guard<std::mutex> lock(state_->m);
    if (capture) *capture = state_->cursor;
    if (read) *read = state_->cursor;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    if (!format && !written) return DSERR_INVALIDPARAM;
    const WAVEFORMATEX f = LayoutFormat(state_->layout);
    // The needed size is written even when the call then fails for a short `size`, and a null
    // `format` asks for the size alone.
    if (written) *written = sizeof f;
    if (format) {
      if (size < sizeof f) return DSERR_INVALIDPARAM;
      std::memcpy(format, &f, sizeof f);
    }
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    // `looping` keeps the last Start's choice after a stop, so it is reported only together with
    // capturing.
    std::lock_guard<std::mutex> lock(state_->m);
    *status = (state_->capturing ? DSCBSTATUS_CAPTURING : 0) |
              (state_->capturing && state_->looping ? DSCBSTATUS_LOOPING : 0);
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUNDCAPTURE, LPCDSCBUFFERDESC) override {
    return DSERR_ALREADYINITIALIZED;
  }
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                                 LPDWORD bytes2, DWORD flags) override {
    if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
    const DWORD size = state_->size;
    // The offset still applies with this flag: the first part runs from it to the end, the second
    // from 0 up to it.
    if (flags & DSCBLOCK_ENTIREBUFFER) bytes = size;
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    // With size 1000, offset 900 and 300 bytes, the first part is 100 bytes at 900 and the second
    // 200 bytes at 0.
    const DWORD first = std::min(bytes, size - offset);
    *part1 = state_->data.get() + offset;
    *bytes1 = first;
    if (part2) *part2 = first < bytes ? state_->data.get() : nullptr;
    if (bytes2) *bytes2 = first < bytes ? bytes - first : 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Start(DWORD flags) override {
    std::lock_guard<std::mutex> lock(state_->m);
    CaptureState& s = *state_;
    s.looping = (flags & DSCBSTART_LOOPING) != 0;
    // Start on a running capture only changes the looping flag. Otherwise recording resumes at the
    // cursor, where Stop left it, or at 0 after a full single pass.
    if (!s.capturing) {
      s.capturing = true;
      ++s.starts;
      s.notes.At(s.cursor);
    }
    s.wake.notify_all();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    std::lock_guard<std::mutex> lock(state_->m);
    CaptureState& s = *state_;
    // A single pass that filled the buffer has already signalled its stop, so a later Stop does
    // not signal again. The source itself is stopped by the thread.
    if (s.capturing) {
      s.capturing = false;
      s.notes.Stopped();
      s.wake.notify_all();
    }
    return DS_OK;
  }
  // Lock hands out the buffer's own memory, so nothing is copied back; the regions are only
  // checked to lie within it. A null region passes only with 0 bytes.
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    const BYTE* data = state_->data.get();
    auto inside = [&](LPVOID p, DWORD n) {
      if (!p) return n == 0;
      const BYTE* b = static_cast<const BYTE*>(p);
      return b >= data && b + n <= data + state_->size;
    };
    return inside(part1, bytes1) && inside(part2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
  }

 private:
  friend struct BufferNotify<CaptureBuffer>;
  HRESULT SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
    std::lock_guard<std::mutex> lock(state_->m);
    // Positions can be changed only between captures.
    if (state_->capturing) return DSERR_INVALIDCALL;
    return state_->notes.Set(count, positions, state_->size);
  }

  RefCount refs_;
  std::unique_ptr<CaptureState> state_;
  BufferNotify<CaptureBuffer> notify_;
};

// Each buffer gets its own copy of the device entry and keeps no pointer to this object, so it
// does not need the device object to stay alive.
class CaptureDevice final : public IDirectSoundCapture {
 public:
  explicit CaptureDevice(const DeviceEntry& d) : device_(d) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return QueryOneInterface<IDirectSoundCapture>(this, IID_IDirectSoundCapture, iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = refs_.Drop();
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE CreateCaptureBuffer(LPCDSCBUFFERDESC desc, LPDIRECTSOUNDCAPTUREBUFFER* buffer,
                                                LPUNKNOWN outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || !CaptureDescSizeOk(desc->dwSize)) return DSERR_INVALIDPARAM;
    auto s = std::make_unique<CaptureState>();
    s->device = device_;
    if (HRESULT hr = CheckLayout(desc->lpwfxFormat, &s->layout); FAILED(hr)) return hr;
    mm::WaveFormat wf;
    if (mm::CheckWaveFormat(desc->lpwfxFormat, &wf) != MMSYSERR_NOERROR) return DSERR_BADFORMAT;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // Rounded down to whole frames so that the wrap never splits one: 1003 bytes at 4 a frame
    // become 1000. A size below one frame becomes 0 and is refused.
    s->size = desc->dwBufferBytes - desc->dwBufferBytes % static_cast<DWORD>(s->layout.blockAlign);
    if (!s->size) return DSERR_INVALIDPARAM;
    if (mm::OpenWaveSource(device_.wave, wf, false, &s->source) != MMSYSERR_NOERROR || !s->source) {
      DebugPrintf("host: the capture device %s cannot record in this format\n", device_.description.c_str());
      return DSERR_BADFORMAT;
    }
    s->data.reset(new (std::nothrow) BYTE[s->size]);
    if (!s->data) return DSERR_OUTOFMEMORY;
    // Filled with silence, so a Lock before the first capture gives defined samples.
    std::memset(s->data.get(), s->layout.bytes == 1 && !s->layout.isFloat ? 0x80 : 0, s->size);
    auto* b = new (std::nothrow) CaptureBuffer(std::move(s));
    if (!b) return DSERR_OUTOFMEMORY;
    *buffer = b;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCCAPS)) return DSERR_INVALIDPARAM;
    caps->dwFlags = device_.emulatedCaps ? DSCCAPS_EMULDRIVER : 0;
    caps->dwFormats = 0xFFFFF;
    caps->dwChannels = 2;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  RefCount refs_;
  DeviceEntry device_;
};

}  // namespace

HRESULT CreateCaptureDevice(const DeviceEntry& device, LPDIRECTSOUNDCAPTURE* capture) {
  mm::WaveFormat wf{false, 2, 44100, 16, 4};
  // Only ALSA devices are tried out here, with 16-bit stereo at 44100 Hz and no source kept.
  // Passing does not promise other formats: CreateCaptureBuffer can still answer DSERR_BADFORMAT.
  if (device.wave.backend == mm::AudioBackend::Alsa && mm::OpenWaveSource(device.wave, wf, true, nullptr))
    return DSERR_NODRIVER;
  auto* d = new (std::nothrow) CaptureDevice(device);
  if (!d) return DSERR_OUTOFMEMORY;
  *capture = d;
  return DS_OK;
}

}  // namespace host::dsound
