// What the output and capture sides of the sound devices share: the device
// list entries, buffer sample layouts and their conversion to and from float,
// position notifications, the pacing of device threads and reference counts.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "host/dsound/DSound.h"
#include "host/mm/MmDevices.h"

namespace host::dsound {

constexpr int kOutput = 0;
constexpr int kCapture = 1;
// Frames that a device thread mixes or records per step.
constexpr int kPeriodFrames = 256;

struct DeviceEntry {
  GUID guid{};
  bool isDefault = false;  // enumerated with a null GUID
  int mode = kOutput;
  std::string description;
  std::string module;
  mm::WaveDevice wave;  // where it plays or records
  bool emulatedCaps = false;
  bool refuseCreate = false;
  bool fast = false;
};

// The devices of a mode in enumeration order (the default device first).
std::vector<DeviceEntry> ListDevices(int mode);
// A device by GUID (null or GUID_NULL: the default device).
bool FindDevice(LPCGUID guid, int mode, DeviceEntry* out);
// A stable GUID for a device name.
GUID NameGuid(const std::string& description, int mode);

// The layout of a buffer's samples: PCM of 1 to 32 bits in containers of 1
// to 4 bytes, or float of 32 or 64 bits.
struct SampleLayout {
  bool isFloat = false;
  int channels = 0;
  int bits = 0;
  int bytes = 0;  // per sample
  int rate = 0;
  int blockAlign = 0;
};
// DSERR_INVALIDPARAM for none, DSERR_BADFORMAT for what no buffer holds.
HRESULT CheckLayout(const WAVEFORMATEX* format, SampleLayout* out);
WAVEFORMATEX LayoutFormat(const SampleLayout& layout);
// One sample as -1.0..1.0 (integers scaled by 2^(bits-1) of the container).
float ReadSample(const SampleLayout& layout, const BYTE* p);
// Rounded and clamped to the container (PCM), or 32-bit float.
void WriteSample(const SampleLayout& layout, float value, BYTE* p);

// The position notifications of a buffer.
class Notifications {
 public:
  // DSERR_INVALIDPARAM for an offset past the buffer (other than
  // DSBPN_OFFSETSTOP) or a null list with a count.
  HRESULT Set(DWORD count, LPCDSBPOSITIONNOTIFY positions, DWORD bufferBytes);
  // The cursor moved `advance` bytes forward from `from` (wrapping at
  // `size`): sets the events of the offsets in (from, from + advance].
  void Crossed(DWORD from, DWORD advance, DWORD size) const;
  // Sets the events of the offset the cursor starts at.
  void At(DWORD offset) const;
  void Stopped() const;

 private:
  std::vector<DSBPOSITIONNOTIFY> list_;
};

// Keeps a device thread in real time: step k is due at the anchor plus k
// periods. Waits return early when `wake` is notified.
class Pacer {
 public:
  void Start(int rate, int periodFrames);
  // Waits for the next step's time; false when `stop()` became true.
  template <class Stop>
  bool Wait(std::unique_lock<std::mutex>& lock, std::condition_variable& wake, Stop&& stop) {
    ++step_;
    const auto due = anchor_ + std::chrono::nanoseconds(step_ * frames_ * 1000000000 / rate_);
    wake.wait_until(lock, due, stop);
    return !stop();
  }

 private:
  std::chrono::steady_clock::time_point anchor_{};
  int64_t rate_ = 44100;
  int64_t frames_ = 0;
  int64_t step_ = 0;
};

// A reference count that deletes its holder at zero.
struct RefCount {
  std::atomic<ULONG> count{1};
  ULONG Add() { return ++count; }
  // The new count; the caller deletes at 0.
  ULONG Drop() { return --count; }
};

// QueryInterface of an object with one interface `I` (named `own`) besides
// IUnknown: `self` counted once more, or E_NOINTERFACE and null.
template <class I>
HRESULT QueryOneInterface(I* self, REFIID own, REFIID iid, void** object) {
  if (!object) return DSERR_INVALIDPARAM;
  *object = nullptr;
  if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, own)) return E_NOINTERFACE;
  *object = self;
  self->AddRef();
  return S_OK;
}

// The notify interface of a buffer: shares the buffer's count and leaves the
// positions to `Owner::SetNotifications`.
template <class Owner>
struct BufferNotify final : IDirectSoundNotify {
  explicit BufferNotify(Owner* b) : owner(b) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    return owner->QueryInterface(iid, object);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return owner->AddRef(); }
  ULONG STDMETHODCALLTYPE Release() override { return owner->Release(); }
  HRESULT STDMETHODCALLTYPE SetNotificationPositions(DWORD count, LPCDSBPOSITIONNOTIFY positions) override {
    return owner->SetNotifications(count, positions);
  }
  Owner* owner;
};

// The device objects (Output.cpp, Capture.cpp).
HRESULT CreateOutputDevice(const DeviceEntry& device, LPDIRECTSOUND* sound);
HRESULT CreateCaptureDevice(const DeviceEntry& device, LPDIRECTSOUNDCAPTURE* capture);
void LoseAllBuffers();

}  // namespace host::dsound
