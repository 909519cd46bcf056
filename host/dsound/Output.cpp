// Output devices: the device object, its primary buffer and its secondary
// buffers, mixed by one thread per device into the primary format.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <thread>

#include "host/base/Debug.h"
#include "host/dsound/DsCore.h"
#include "host/kernel/Threads.h"
#include "host/user/Window.h"

namespace host::dsound {
namespace {

// The size that ends before guid3DAlgorithm is accepted too, as CreateSoundBuffer never reads that
// member.
bool DescSizeOk(DWORD size) {
  return size == 20 || size == 36 || size == sizeof(DSBUFFERDESC) || size == offsetof(DSBUFFERDESC, guid3DAlgorithm);
}

// The unit is a hundredth of a decibel: -2000 gives 0.1 and about -602 gives 0.5. The minimum is
// true silence and not just a very small factor.
float Gain(LONG centibels) {
  if (centibels <= DSBVOLUME_MIN) return 0.0f;
  if (centibels == 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, centibels / 2000.0));
}

// One secondary buffer as the mixer sees it. The COM object and the device's list share it, and
// OutputState::m guards what changes after creation; layout, flags, size and the data pointer stay
// fixed.
struct BufferState {
  SampleLayout layout;
  DWORD flags = 0;
  DWORD size = 0;  // bytes
  std::unique_ptr<BYTE[]> data;
  // Fixed point: the frame is in the upper 32 bits and the fraction of a frame in the lower 32, so
  // slow or odd rates keep their exact place between steps.
  uint64_t position = 0;  // frames << 32
  DWORD frequency = 0;    // 0: the format's rate
  LONG volume = 0;
  LONG pan = 0;
  float gainLeft = 1.0f, gainRight = 1.0f;
  bool playing = false;
  bool looping = false;
  bool lost = false;
  Notifications notes;

  DWORD Frames() const { return size / static_cast<DWORD>(layout.blockAlign); }
  DWORD Rate() const { return frequency ? frequency : static_cast<DWORD>(layout.rate); }
  // Drops the fraction, so the cursor always falls on the start of a frame.
  DWORD Cursor() const { return static_cast<DWORD>(position >> 32) * static_cast<DWORD>(layout.blockAlign); }
  void SetGains() {
    const float g = Gain(volume);
    // Pan only lowers the side it moves away from: a pan of 2000 plays the left at 0.1 of the
    // volume and the right in full.
    gainLeft = g * (pan > 0 ? Gain(-pan) : 1.0f);
    gainRight = g * (pan < 0 ? Gain(pan) : 1.0f);
  }
  // Left and right of frame `index` (mono plays on both sides).
  void Frame(DWORD index, float* left, float* right) const {
    const BYTE* p = data.get() + static_cast<size_t>(index) * layout.blockAlign;
    *left = ReadSample(layout, p);
    *right = layout.channels > 1 ? ReadSample(layout, p + layout.bytes) : *left;
  }
};

// Everything that the device object, its buffers and the mixer thread share, guarded by `m`.
// Buffers hold it through a shared_ptr, so it can outlive the device object.
struct OutputState {
  DeviceEntry device;
  std::mutex m;
  std::condition_variable wake;
  SampleLayout primary;
  DWORD primaryFlags = 0;
  // 0 until SetCooperativeLevel succeeds, and CreateSoundBuffer refuses to work until then.
  DWORD level = 0;  // cooperative level
  bool primaryPlaying = false;
  std::vector<std::shared_ptr<BufferState>> buffers;
  std::thread thread;
  bool quit = false;
  // Goes up with each change of `primary`; the thread compares it with its own copy to learn that
  // the sink must be opened again.
  uint64_t formatGeneration = 0;
  // The primary buffer's cursors are worked out from this count, as that buffer has no memory of
  // its own.
  int64_t mixedFrames = 0;  // frames of the primary format mixed so far

  bool AnyPlaying() const {
    for (const auto& b : buffers)
      if (b->playing) return true;
    return false;
  }

  // Mixes one step of `frames` frames into `left`/`right` and moves the
  // cursors, with `m` held.
  void Mix(float* left, float* right, int frames) {
    // Buffers are added on top of each other, so both sides must start from silence. Nothing is
    // clamped here; WriteSample does that after the sum.
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    for (const auto& bp : buffers) {
      BufferState& b = *bp;
      if (!b.playing) continue;
      const uint64_t total = static_cast<uint64_t>(b.Frames()) << 32;
      // Source frames per output frame, in the same fixed point: a 22050 Hz buffer on a 44100 Hz
      // primary moves half a frame, 0x80000000.
      const uint64_t step = (static_cast<uint64_t>(b.Rate()) << 32) / static_cast<uint64_t>(primary.rate);
      const DWORD from = b.Cursor();
      uint64_t pos = b.position;
      uint64_t wraps = 0;
      bool ended = false;
      for (int i = 0; i < frames; ++i) {
        if (pos >= total) {
          if (!b.looping) break;  // ended: told below
          pos -= total;
          ++wraps;
        }
        const DWORD index = static_cast<DWORD>(pos >> 32);
        const uint32_t frac = static_cast<uint32_t>(pos);
        float l, r;
        b.Frame(index, &l, &r);
        // Between two frames the value is interpolated linearly. At equal rates the fraction stays
        // zero if it started so, and samples pass unchanged.
        if (frac) {
          float l2 = 0.0f, r2 = 0.0f;
          // The last frame blends into frame 0 when looping, so the seam has no step, and
          // otherwise into silence.
          if (index + 1 < b.Frames())
            b.Frame(index + 1, &l2, &r2);
          else if (b.looping)
            b.Frame(0, &l2, &r2);
          const float t = static_cast<float>(frac / 4294967296.0);
          l += (l2 - l) * t;
          r += (r2 - r) * t;
        }
        left[i] += l * b.gainLeft;
        right[i] += r * b.gainRight;
        pos += step;
      }
      // The last addition may reach the end exactly, as when 256 frames are left at equal rates.
      // Testing again here reports the end in this step and not one step late.
      if (pos >= total) {
        if (b.looping) {
          pos -= total;
          ++wraps;
        } else {
          ended = true;
        }
      }
      if (ended) {
        // Offsets in the remaining part are told before the stop event, in the order a listener
        // would expect.
        b.notes.Crossed(from, b.size - from, b.size);
        b.playing = false;
        // A buffer that ran out starts from the beginning at the next Play, while Stop leaves the
        // position where it was.
        b.position = 0;
        b.notes.Stopped();
        continue;
      }
      const uint64_t fromFrame = b.position >> 32;
      // Wraps are added back to get the distance: from frame 900 of 1000, 256 frames end at 156
      // with one wrap, so 1156 - 900 = 256.
      const uint64_t toFrame = (pos >> 32) + wraps * b.Frames();
      // A buffer shorter than one step may go round several times; one full round already covers
      // every offset.
      const uint64_t bytes = std::min<uint64_t>((toFrame - fromFrame) * b.layout.blockAlign, b.size);
      b.position = pos;
      b.notes.Crossed(from, static_cast<DWORD>(bytes), b.size);
    }
  }

  // The device thread: mixes and writes in steps, in real time.
  void Run() {
    mm::SetDeviceThread("dsound mixer", THREAD_PRIORITY_TIME_CRITICAL);
    std::unique_lock<std::mutex> lock(m);
    std::unique_ptr<mm::WaveSink> sink;
    // Differs from the initial formatGeneration of 0, so the first pass opens the sink by the same
    // path as a later format change.
    uint64_t generation = ~uint64_t{0};
    SampleLayout layout;
    bool paced = false;
    Pacer pacer;
    std::vector<float> left(kPeriodFrames), right(kPeriodFrames);
    std::vector<BYTE> out;
    while (!quit) {
      if (generation != formatGeneration) {
        generation = formatGeneration;
        // A private copy, because `primary` may change whenever the lock is released, while the
        // open sink still expects the old layout.
        layout = primary;
        if (sink) {
          // The old sink is finished without the lock, so calls on the buffers need not wait for
          // it.
          lock.unlock();
          sink->Finish();
          sink.reset();
          lock.lock();
        }
        mm::WaveFormat wf;
        const WAVEFORMATEX f = LayoutFormat(layout);
        // Without a sink the loop goes on by the clock: cursors still move, notifications still
        // fire and buffers still end, so callers that wait for these don't hang.
        if (mm::CheckWaveFormat(&f, &wf) != MMSYSERR_NOERROR ||
            mm::OpenWaveSink(device.wave, wf, false, &sink) != MMSYSERR_NOERROR) {
          DebugPrintf("host: the sound device %s cannot play; its output is discarded\n", device.description.c_str());
          sink.reset();
        }
        // When the sink paces, its Write sets the speed and the Pacer isn't used.
        paced = sink && sink->Paced();
        out.assign(static_cast<size_t>(kPeriodFrames) * layout.blockAlign, 0);
        // Restarted for every new format, since the length of a step depends on the rate.
        pacer.Start(layout.rate, kPeriodFrames);
      }
      Mix(left.data(), right.data(), kPeriodFrames);
      mixedFrames += kPeriodFrames;
      for (int i = 0; i < kPeriodFrames; ++i) {
        BYTE* p = out.data() + static_cast<size_t>(i) * layout.blockAlign;
        if (layout.channels == 1) {
          // A mono primary gets the mean of both sides, so a centred sound keeps its level.
          WriteSample(layout, (left[i] + right[i]) * 0.5f, p);
          continue;
        }
        WriteSample(layout, left[i], p);
        WriteSample(layout, right[i], p + layout.bytes);
        // Channels past the first two stay silent.
        for (int c = 2; c < layout.channels; ++c) WriteSample(layout, 0.0f, p + c * layout.bytes);
      }
      if (sink) {
        // Write may block, so the lock is released and Lock, Play or Stop can go on meanwhile.
        // `sink` and `out` belong to this thread alone.
        lock.unlock();
        const bool written = sink->Write(out.data(), kPeriodFrames);
        lock.lock();
        // Clearing `paced` also means that the failure is printed once and not at every step.
        if (!written && paced) {
          DebugPrintf("host: the sound device %s failed; it keeps time by the clock\n", device.description.c_str());
          paced = false;
          // The anchor dates from when the sink was opened. Without a new start, the overdue steps
          // would run through with no wait until the clock was caught up.
          pacer.Start(layout.rate, kPeriodFrames);
        }
      }
      if (paced) continue;
      if (device.fast) {
        // A fast device waits only when it has nothing to play. Play, SetFormat and End change the
        // tested state under `m` and then notify, so the wait ends.
        wake.wait(lock, [&] { return quit || AnyPlaying() || generation != formatGeneration; });
        continue;
      }
      // The result isn't needed, as the loop condition tests `quit` again.
      pacer.Wait(lock, wake, [&] { return quit; });
    }
    // The loop is left with `m` held, and Finish runs without it here too.
    if (sink) {
      lock.unlock();
      sink->Finish();
    }
  }

  // With `m` held: the thread runs from the first Play on.
  void EnsureThread() {
    // Once `quit` is set no new thread starts, so Play on a buffer that outlives its device object
    // cannot bring the mixer back.
    if (!thread.joinable() && !quit) thread = std::thread([this] { Run(); });
    // Also needed when the thread already runs, as a fast device may be asleep for lack of a
    // playing buffer.
    wake.notify_all();
  }

  void End() {
    {
      // Setting `quit` under `m` keeps the thread from missing the wake-up between its test and
      // its wait.
      std::lock_guard<std::mutex> lock(m);
      quit = true;
      wake.notify_all();
    }
    // Joined after `m` is released, because Run has to take it again to leave its loop.
    if (thread.joinable()) thread.join();
  }
};

// Every output device that exists, for LoseAllBuffers.
std::mutex gDevicesLock;
// Weak pointers, so the list doesn't keep a released device alive. The vector is never freed and
// stays usable during program exit. gDevicesLock guards it.
std::vector<std::weak_ptr<OutputState>>& LiveDevices() {
  static auto* v = new std::vector<std::weak_ptr<OutputState>>;
  return *v;
}

HRESULT FormatOut(const SampleLayout& layout, LPWAVEFORMATEX format, DWORD size, LPDWORD written) {
  if (!format && !written) return DSERR_INVALIDPARAM;
  const WAVEFORMATEX f = LayoutFormat(layout);
  // Set before the size check, so a caller whose memory is too small still learns how much is
  // needed. A null `format` only asks for the size.
  if (written) *written = sizeof f;
  if (format) {
    if (size < sizeof f) return DSERR_INVALIDPARAM;
    std::memcpy(format, &f, sizeof f);
  }
  return DS_OK;
}

// Gives out pointers straight into the buffer's memory, in two parts when the range runs past the
// end. With size 1000, offset 900 and 300 bytes, part 1 is 100 bytes at 900 and part 2 is 200
// bytes at 0.
HRESULT LockRegions(BYTE* data, DWORD size, DWORD offset, DWORD bytes, DWORD flags, DWORD writeCursor, LPVOID* part1,
                    LPDWORD bytes1, LPVOID* part2, LPDWORD bytes2) {
  if (!part1 || !bytes1) return DSERR_INVALIDPARAM;
  // The two flags replace one argument each and can be combined.
  if (flags & DSBLOCK_FROMWRITECURSOR) offset = writeCursor;
  if (flags & DSBLOCK_ENTIREBUFFER) bytes = size;
  // An offset inside the buffer is also what keeps `size - offset` below from wrapping around.
  if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
  const DWORD first = std::min(bytes, size - offset);
  *part1 = data + offset;
  *bytes1 = first;
  if (part2) *part2 = first < bytes ? data : nullptr;
  if (bytes2) *bytes2 = first < bytes ? bytes - first : 0;
  return DS_OK;
}

// Only checks that the parts lie within the buffer. Nothing needs copying, since Lock gave out the
// mixer's own memory, and no record of open locks is kept.
HRESULT UnlockRegions(const BYTE* data, DWORD size, LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) {
  auto inside = [&](LPVOID p, DWORD n) {
    // A null part is accepted only with a length of zero, as Lock returns for a range that didn't
    // wrap.
    if (!p) return n == 0;
    const BYTE* b = static_cast<const BYTE*>(p);
    return b >= data && b + n <= data + size;
  };
  return inside(part1, bytes1) && inside(part2, bytes2) ? DS_OK : DSERR_INVALIDPARAM;
}

// ---- Secondary buffers ------------------------------------------------------

class SecondaryBuffer final : public IDirectSoundBuffer {
 public:
  // `s` is the same state that the mixer uses, and `b` is the entry that CreateSoundBuffer puts
  // into its list.
  SecondaryBuffer(std::shared_ptr<OutputState> s, std::shared_ptr<BufferState> b)
      : state_(std::move(s)), buffer_(std::move(b)), notify_(this) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (!object) return DSERR_INVALIDPARAM;
    *object = nullptr;
    if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDirectSoundBuffer))
      *object = static_cast<IDirectSoundBuffer*>(this);
    else if (IsEqualIID(iid, IID_IDirectSoundNotify) && (buffer_->flags & DSBCAPS_CTRLPOSITIONNOTIFY))
      *object = &notify_;
    else
      return E_NOINTERFACE;
    // One count serves both interfaces, because notify_ forwards its AddRef and Release to this
    // object.
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = refs_.Drop();
    if (n == 0) {
      {
        // Taking `m` waits for a mixing step in progress; once the entry is gone, the mixer cannot
        // reach this buffer.
        std::lock_guard<std::mutex> lock(state_->m);
        auto& v = state_->buffers;
        v.erase(std::remove(v.begin(), v.end(), buffer_), v.end());
      }
      // Runs after the lock's scope has closed: this object may hold the last reference to the
      // state, and the mutex must not be destroyed while locked.
      delete this;
    }
    return n;
  }

  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    // No lock is needed, as flags and size don't change after creation.
    caps->dwFlags = buffer_->flags | DSBCAPS_LOCSOFTWARE;
    caps->dwBufferBytes = buffer_->size;
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    std::lock_guard<std::mutex> lock(state_->m);
    const BufferState& b = *buffer_;
    const DWORD cursor = b.Cursor();
    if (play) *play = cursor;
    // A stopped buffer reports the play cursor for both. While it plays, the write cursor lies one
    // mixing step further on.
    if (write) *write = b.playing ? WriteCursor() : cursor;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    return FormatOut(buffer_->layout, format, size, written);
  }
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override {
    if (!volume) return DSERR_INVALIDPARAM;
    if (!(buffer_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(state_->m);
    *volume = buffer_->volume;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override {
    if (!pan) return DSERR_INVALIDPARAM;
    if (!(buffer_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(state_->m);
    *pan = buffer_->pan;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD frequency) override {
    if (!frequency) return DSERR_INVALIDPARAM;
    if (!(buffer_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    std::lock_guard<std::mutex> lock(state_->m);
    *frequency = buffer_->Rate();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    // Looping is reported only while playing, although the flag itself stays set after a stop.
    const BufferState& b = *buffer_;
    *status = (b.playing ? DSBSTATUS_PLAYING : 0) | (b.playing && b.looping ? DSBSTATUS_LOOPING : 0) |
              (b.lost ? DSBSTATUS_BUFFERLOST : 0);
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
  HRESULT STDMETHODCALLTYPE Lock(DWORD offset, DWORD bytes, LPVOID* part1, LPDWORD bytes1, LPVOID* part2,
                                 LPDWORD bytes2, DWORD flags) override {
    std::lock_guard<std::mutex> lock(state_->m);
    // Tested under `m`, so LoseAllBuffers can't slip in between the test and the answer.
    if (buffer_->lost) return DSERR_BUFFERLOST;
    return LockRegions(buffer_->data.get(), buffer_->size, offset, bytes, flags, WriteCursor(), part1, bytes1, part2,
                       bytes2);
  }
  HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD flags) override {
    std::lock_guard<std::mutex> lock(state_->m);
    BufferState& b = *buffer_;
    if (b.lost) return DSERR_BUFFERLOST;
    // Taken over even when the buffer already plays, so Play without the flag lets a looping
    // buffer finish its current round and end.
    b.looping = (flags & DSBPLAY_LOOPING) != 0;
    // The event at the starting offset is set only on a real start. Playing goes on from the
    // present position, which Stop and SetCurrentPosition leave behind.
    if (!b.playing) {
      b.playing = true;
      b.notes.At(b.Cursor());
    }
    state_->EnsureThread();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD cursor) override {
    std::lock_guard<std::mutex> lock(state_->m);
    BufferState& b = *buffer_;
    if (cursor >= b.size) return DSERR_INVALIDPARAM;
    // Rounded down to a whole frame, with the fraction cleared: byte 7 with 4-byte frames becomes
    // frame 1, byte 4. No notification is set for the jump.
    b.position = static_cast<uint64_t>(cursor / static_cast<DWORD>(b.layout.blockAlign)) << 32;
    return DS_OK;
  }
  // The layout of a secondary buffer is fixed when it is created.
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX) override { return DSERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetVolume(LONG volume) override {
    if (!(buffer_->flags & DSBCAPS_CTRLVOLUME)) return DSERR_CONTROLUNAVAIL;
    if (volume < DSBVOLUME_MIN || volume > DSBVOLUME_MAX) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    buffer_->volume = volume;
    // Volume and pan both enter each side's gain, so either change works out both gains again. The
    // mixer uses them from its next step.
    buffer_->SetGains();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetPan(LONG pan) override {
    if (!(buffer_->flags & DSBCAPS_CTRLPAN)) return DSERR_CONTROLUNAVAIL;
    if (pan < DSBPAN_LEFT || pan > DSBPAN_RIGHT) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    buffer_->pan = pan;
    buffer_->SetGains();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD frequency) override {
    if (!(buffer_->flags & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
    // DSBFREQUENCY_ORIGINAL is 0 and below the minimum, so it needs its own exception; stored as
    // 0, it makes Rate return the format's rate.
    if (frequency != DSBFREQUENCY_ORIGINAL && (frequency < DSBFREQUENCY_MIN || frequency > DSBFREQUENCY_MAX))
      return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    buffer_->frequency = frequency;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Stop() override {
    std::lock_guard<std::mutex> lock(state_->m);
    BufferState& b = *buffer_;
    // Stopping a buffer that isn't playing sets no events. The position stays, so the next Play
    // continues from there.
    if (b.playing) {
      b.playing = false;
      b.notes.Stopped();
    }
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID part1, DWORD bytes1, LPVOID part2, DWORD bytes2) override {
    std::lock_guard<std::mutex> lock(state_->m);
    if (buffer_->lost) return DSERR_BUFFERLOST;
    return UnlockRegions(buffer_->data.get(), buffer_->size, part1, bytes1, part2, bytes2);
  }
  HRESULT STDMETHODCALLTYPE Restore() override {
    std::lock_guard<std::mutex> lock(state_->m);
    // Only the mark goes: the samples are left as they were, and the buffer stays stopped until
    // Play.
    buffer_->lost = false;
    return DS_OK;
  }

 private:
  // Lets the notify interface reach the private SetNotifications.
  friend struct BufferNotify<SecondaryBuffer>;
  HRESULT SetNotifications(DWORD count, LPCDSBPOSITIONNOTIFY positions) {
    std::lock_guard<std::mutex> lock(state_->m);
    // Positions can only be changed while the buffer is stopped.
    if (buffer_->playing) return DSERR_INVALIDCALL;
    return buffer_->notes.Set(count, positions, buffer_->size);
  }

  // One mixing step past the play cursor, with `m` held.
  DWORD WriteCursor() const {
    const BufferState& b = *buffer_;
    // The frames that one step consumes, rounded up: a 48000 Hz buffer on a 44100 Hz primary needs
    // 278.6, so 279. Rounding down would put the cursor inside data the mixer is about to read.
    const uint64_t ahead = (static_cast<uint64_t>(b.Rate()) * kPeriodFrames + state_->primary.rate - 1) /
                           static_cast<uint64_t>(state_->primary.rate);
    // Wraps like the play cursor: byte 900 of 1000 plus 512 gives 412.
    return static_cast<DWORD>((b.Cursor() + ahead * b.layout.blockAlign) % b.size);
  }

  RefCount refs_;
  std::shared_ptr<OutputState> state_;
  std::shared_ptr<BufferState> buffer_;
  // Points back to this object without counting it, which works because it is a member and lives
  // just as long.
  BufferNotify<SecondaryBuffer> notify_;
};

// ---- The primary buffer -------------------------------------------------------

class PrimaryBuffer final : public IDirectSoundBuffer {
 public:
  // All primary buffer objects of a device act on the same state, so format and playing flag are
  // common to them.
  explicit PrimaryBuffer(std::shared_ptr<OutputState> s) : state_(std::move(s)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return QueryOneInterface<IDirectSoundBuffer>(this, IID_IDirectSoundBuffer, iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = refs_.Drop();
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSBCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSBCAPS)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    caps->dwFlags = state_->primaryFlags | DSBCAPS_PRIMARYBUFFER | DSBCAPS_LOCSOFTWARE;
    // A nominal size, as no such memory exists: 16 steps of 256 frames, 16384 bytes with 4-byte
    // frames.
    caps->dwBufferBytes = static_cast<DWORD>(kPrimarySteps * kPeriodFrames * state_->primary.blockAlign);
    caps->dwUnlockTransferRate = 0;
    caps->dwPlayCpuOverhead = 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCurrentPosition(LPDWORD play, LPDWORD write) override {
    std::lock_guard<std::mutex> lock(state_->m);
    // The cursors move in whole steps. After 17 steps with 4-byte frames, play is at 1 * 1024 and
    // write at 2 * 1024.
    const int64_t steps = state_->mixedFrames / kPeriodFrames;
    const DWORD bytes = static_cast<DWORD>(kPeriodFrames * state_->primary.blockAlign);
    if (play) *play = static_cast<DWORD>(steps % kPrimarySteps) * bytes;
    if (write) *write = static_cast<DWORD>((steps + 1) % kPrimarySteps) * bytes;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetFormat(LPWAVEFORMATEX format, DWORD size, LPDWORD written) override {
    std::lock_guard<std::mutex> lock(state_->m);
    return FormatOut(state_->primary, format, size, written);
  }
  HRESULT STDMETHODCALLTYPE GetVolume(LPLONG volume) override { return Control(DSBCAPS_CTRLVOLUME, volume); }
  HRESULT STDMETHODCALLTYPE GetPan(LPLONG pan) override { return Control(DSBCAPS_CTRLPAN, pan); }
  HRESULT STDMETHODCALLTYPE GetFrequency(LPDWORD) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT STDMETHODCALLTYPE GetStatus(LPDWORD status) override {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    *status = state_->primaryPlaying ? DSBSTATUS_PLAYING | DSBSTATUS_LOOPING : 0;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Initialize(LPDIRECTSOUND, LPCDSBUFFERDESC) override { return DSERR_ALREADYINITIALIZED; }
  HRESULT STDMETHODCALLTYPE Lock(DWORD, DWORD, LPVOID*, LPDWORD, LPVOID*, LPDWORD, DWORD) override {
    // Writing the primary buffer itself is not offered.
    return DSERR_PRIOLEVELNEEDED;
  }
  HRESULT STDMETHODCALLTYPE Play(DWORD, DWORD, DWORD flags) override {
    if (!(flags & DSBPLAY_LOOPING)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    state_->primaryPlaying = true;
    // Starts the mixer even with no secondary buffer playing; it then puts out silence and the
    // cursors advance.
    state_->EnsureThread();
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE SetCurrentPosition(DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE SetFormat(LPCWAVEFORMATEX format) override {
    SampleLayout l;
    if (HRESULT hr = CheckLayout(format, &l); FAILED(hr)) return hr;
    mm::WaveFormat wf;
    // The format must suit the wave layer as well as CheckLayout, since the mixer thread opens its
    // sink with it. Both checks run before the lock is taken.
    if (mm::CheckWaveFormat(format, &wf) != MMSYSERR_NOERROR) return DSERR_BADFORMAT;
    std::lock_guard<std::mutex> lock(state_->m);
    // A caller with only the normal level may not change the format that all buffers of the device
    // are mixed into.
    if (state_->level < DSSCL_PRIORITY) return DSERR_PRIOLEVELNEEDED;
    const WAVEFORMATEX now = LayoutFormat(state_->primary), wanted = LayoutFormat(l);
    // Setting the format already in use succeeds without reopening the sink.
    if (std::memcmp(&now, &wanted, sizeof now) != 0) {
      state_->primary = l;
      // The mixer reopens the sink at its next pass. Secondary buffers keep their positions, as
      // those count their own frames.
      ++state_->formatGeneration;
      state_->wake.notify_all();
    }
    return DS_OK;
  }
  // With the control flag the call succeeds, but the value is ignored and GetVolume goes on
  // answering 0.
  HRESULT STDMETHODCALLTYPE SetVolume(LONG) override { return SetControl(DSBCAPS_CTRLVOLUME); }
  HRESULT STDMETHODCALLTYPE SetPan(LONG) override { return SetControl(DSBCAPS_CTRLPAN); }
  HRESULT STDMETHODCALLTYPE SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
  HRESULT STDMETHODCALLTYPE Stop() override {
    std::lock_guard<std::mutex> lock(state_->m);
    // Changes only the reported status; the mixer and the secondary buffers run on.
    state_->primaryPlaying = false;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Unlock(LPVOID, DWORD, LPVOID, DWORD) override { return DSERR_INVALIDCALL; }
  HRESULT STDMETHODCALLTYPE Restore() override { return DS_OK; }

 private:
  static constexpr int kPrimarySteps = 16;
  // The primary buffer's volume and pan are the device's: kept at 0.
  HRESULT Control(DWORD flag, LPLONG value) {
    if (!value) return DSERR_INVALIDPARAM;
    if (!(state_->primaryFlags & flag)) return DSERR_CONTROLUNAVAIL;
    *value = 0;
    return DS_OK;
  }
  HRESULT SetControl(DWORD flag) { return state_->primaryFlags & flag ? DS_OK : DSERR_CONTROLUNAVAIL; }

  RefCount refs_;
  std::shared_ptr<OutputState> state_;
};

// ---- The device object --------------------------------------------------------

class OutputDevice final : public IDirectSound {
 public:
  // The device object is the one owner that ends the mixer thread; buffers only share the state.
  explicit OutputDevice(std::shared_ptr<OutputState> s) : state_(std::move(s)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return QueryOneInterface<IDirectSound>(this, IID_IDirectSound, iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return refs_.Add(); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The last Release doesn't return until End has joined the mixer thread.
    const ULONG n = refs_.Drop();
    if (n == 0) {
      // Buffers still held by callers stay valid but are no longer played.
      state_->End();
      delete this;
    }
    return n;
  }

  HRESULT STDMETHODCALLTYPE CreateSoundBuffer(LPCDSBUFFERDESC desc, LPDIRECTSOUNDBUFFER* buffer,
                                              LPUNKNOWN outer) override {
    if (!buffer) return DSERR_INVALIDPARAM;
    *buffer = nullptr;
    if (outer) return DSERR_NOAGGREGATION;
    if (!desc || !DescSizeOk(desc->dwSize)) return DSERR_INVALIDPARAM;
    {
      std::lock_guard<std::mutex> lock(state_->m);
      // SetCooperativeLevel has to come before any buffer, the primary one included.
      if (!state_->level) return DSERR_PRIOLEVELNEEDED;
    }
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
      // Size and format of the primary buffer belong to the device, so the description must leave
      // them empty.
      if (desc->dwBufferBytes || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
      {
        std::lock_guard<std::mutex> lock(state_->m);
        // Kept in the shared state, so creating another primary buffer replaces the controls of
        // the earlier ones too.
        state_->primaryFlags = desc->dwFlags & (DSBCAPS_CTRLVOLUME | DSBCAPS_CTRLPAN);
      }
      auto* p = new (std::nothrow) PrimaryBuffer(state_);
      if (!p) return DSERR_OUTOFMEMORY;
      *buffer = p;
      return DS_OK;
    }
    if (desc->dwFlags & DSBCAPS_CTRL3D) return DSERR_CONTROLUNAVAIL;
    auto b = std::make_shared<BufferState>();
    if (HRESULT hr = CheckLayout(desc->lpwfxFormat, &b->layout); FAILED(hr)) return hr;
    if (desc->dwBufferBytes < DSBSIZE_MIN || desc->dwBufferBytes > DSBSIZE_MAX) return DSERR_INVALIDPARAM;
    // Cut down to whole frames: 1001 bytes with 4-byte frames give 1000. Cursor arithmetic relies
    // on the size being a multiple of the frame.
    b->size = desc->dwBufferBytes - desc->dwBufferBytes % static_cast<DWORD>(b->layout.blockAlign);
    // Reached when less than one frame was asked for, such as 6 bytes with 8-byte frames.
    if (!b->size) return DSERR_INVALIDPARAM;
    b->flags = desc->dwFlags;
    b->data.reset(new (std::nothrow) BYTE[b->size]);
    if (!b->data) return DSERR_OUTOFMEMORY;
    // Samples of one byte are unsigned with silence at 0x80; zeros would play as the lowest value.
    std::memset(b->data.get(), b->layout.bytes == 1 && !b->layout.isFloat ? 0x80 : 0, b->size);
    auto* s = new (std::nothrow) SecondaryBuffer(state_, b);
    if (!s) return DSERR_OUTOFMEMORY;
    {
      std::lock_guard<std::mutex> lock(state_->m);
      // Listed last, so the mixer never meets a half-built buffer and the failures above have
      // nothing to take back.
      state_->buffers.push_back(b);
    }
    *buffer = s;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE GetCaps(LPDSCAPS caps) override {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    // Clears everything after dwSize, so members not filled in below read as 0.
    std::memset(reinterpret_cast<BYTE*>(caps) + sizeof(DWORD), 0, sizeof(DSCAPS) - sizeof(DWORD));
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY8BIT | DSCAPS_PRIMARY16BIT |
                    DSCAPS_CONTINUOUSRATE | DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY8BIT |
                    DSCAPS_SECONDARY16BIT | (state_->device.emulatedCaps ? DSCAPS_EMULDRIVER : 0);
    caps->dwMinSecondarySampleRate = DSBFREQUENCY_MIN;
    caps->dwMaxSecondarySampleRate = DSBFREQUENCY_MAX;
    caps->dwPrimaryBuffers = 1;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE DuplicateSoundBuffer(LPDIRECTSOUNDBUFFER, LPDIRECTSOUNDBUFFER* duplicate) override {
    // The out pointer is cleared even though the call is refused, so no stale pointer is left with
    // the caller.
    if (duplicate) *duplicate = nullptr;
    return DSERR_UNSUPPORTED;
  }
  HRESULT STDMETHODCALLTYPE SetCooperativeLevel(HWND window, DWORD level) override {
    if (level < DSSCL_NORMAL || level > DSSCL_WRITEPRIMARY || !IsWindow(window)) return DSERR_INVALIDPARAM;
    std::lock_guard<std::mutex> lock(state_->m);
    // Later calls read it in two ways: CreateSoundBuffer needs any level, and the primary
    // SetFormat needs at least DSSCL_PRIORITY.
    state_->level = level;
    return DS_OK;
  }
  HRESULT STDMETHODCALLTYPE Compact() override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE GetSpeakerConfig(LPDWORD config) override {
    if (!config) return DSERR_INVALIDPARAM;
    *config = 4;  // stereo
    return DS_OK;
  }
  // Accepted without effect; GetSpeakerConfig goes on answering stereo.
  HRESULT STDMETHODCALLTYPE SetSpeakerConfig(DWORD) override { return DS_OK; }
  HRESULT STDMETHODCALLTYPE Initialize(LPCGUID) override { return DSERR_ALREADYINITIALIZED; }

 private:
  RefCount refs_;
  std::shared_ptr<OutputState> state_;
};

}  // namespace

HRESULT CreateOutputDevice(const DeviceEntry& device, LPDIRECTSOUND* sound) {
  // The device must be one that plays (a sound card may be busy or gone).
  SampleLayout standard{false, 2, 16, 2, 44100, 4};
  // The same format as `standard`, which the primary buffer has until SetFormat changes it.
  mm::WaveFormat wf{false, 2, 44100, 16, 4};
  // A device that can't be opened is refused here. Later, inside the mixer thread, the failure
  // could only be printed and not returned.
  if (mm::OpenWaveSink(device.wave, wf, true, nullptr) != MMSYSERR_NOERROR) return DSERR_NODRIVER;
  auto state = std::make_shared<OutputState>();
  state->device = device;
  state->primary = standard;
  auto* d = new (std::nothrow) OutputDevice(state);
  if (!d) return DSERR_OUTOFMEMORY;
  {
    std::lock_guard<std::mutex> lock(gDevicesLock);
    auto& live = LiveDevices();
    // Entries of devices that are gone are dropped only here, so the list stays short without any
    // work at release.
    live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }), live.end());
    live.push_back(state);
  }
  *sound = d;
  return DS_OK;
}

// Runs over every live output device and marks its buffers; later Lock, Play and Unlock calls fail
// until Restore.
void LoseAllBuffers() {
  std::lock_guard<std::mutex> lock(gDevicesLock);
  for (const auto& w : LiveDevices())
    if (auto s = w.lock()) {
      // The order is gDevicesLock first, then `m`. Code that holds `m` must not take gDevicesLock,
      // or the two could deadlock.
      std::lock_guard<std::mutex> l(s->m);
      for (auto& b : s->buffers) {
        // Set directly and not through Stop, so no stop event is set. Position and samples stay as
        // they are.
        b->lost = true;  // and no longer played
        b->playing = false;
      }
    }
}

}  // namespace host::dsound
