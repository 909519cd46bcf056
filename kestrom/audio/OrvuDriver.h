// The audio engine of the PC audio device (kind 1) on an ORVU driver: the
// host object the driver is aggregated into, its per-part callback, the
// latency measured at open and the converters between the engine's float
// buffers and the driver's transfer records.
#pragma once

#include <atomic>
#include <cstdint>

#include "OrvuDS/DSound/OrvuInterface.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/DriverLists.h"

class OrvuDriver;

// The COM object the driver sees as its outer object: the callback, four
// fixed answers and the driver's operations forwarded in their order.
class OrvuHost final : public IOrvuCallback {
 public:
  // Creates the host and the aggregated driver of `entry` (none when it
  // cannot be made or lacks the ORVU interface); null without memory.
  static OrvuHost* Create(const DriverListEntry& entry, OrvuDriver* owner);
  // Ends the host through its embedded unknown.
  void Destroy();
  static int LiveCount();

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  LONG PartSwitch(LONG counter) override;
  virtual LONG Slot4() { return 0; }
  virtual LONG Slot5() { return 1; }
  virtual LONG Slot6() { return 0; }
  // 7..35: the driver's operations.
  virtual LONG Open() { return driver_ ? driver_->Open() : 2; }
  virtual LONG SetPosition(LONG p) { return driver_->SetPosition(p); }
  virtual LONG BeforeStart(LONG a, LONG b) { return driver_->BeforeStart(a, b); }
  virtual LONG ReadyToStart() { return driver_->ReadyToStart(); }
  virtual LONG Start() { return driver_->Start(); }
  virtual LONG GetXferPosition(LONG c, LONG io) { return driver_->GetXferPosition(c, io); }
  virtual LONG GetPosition() { return driver_->GetPosition(); }
  virtual LONG GetError() { return driver_->GetError(); }
  virtual LONG Stop() { return driver_->Stop(); }
  virtual LONG AfterStop() { return driver_->AfterStop(); }
  virtual LONG Close() { return driver_->Close(); }
  virtual LONG GetChannels(LONG io) { return driver_->GetChannels(io); }
  virtual const char* GetChannelName(LONG io, LONG c) { return driver_->GetChannelName(io, c); }
  virtual LONG GetOutputVoices() { return driver_->GetOutputVoices(); }
  virtual LONG GetRateCount() { return driver_->GetRateCount(); }
  virtual LONG GetRate(LONG i) { return driver_->GetRate(i); }
  virtual bool GetRateOffsetRange(LONG i, LONG* lo, LONG* hi) { return driver_->GetRateOffsetRange(i, lo, hi); }
  virtual bool IsFormatSupported(LONG io, LONG f) { return driver_->IsFormatSupported(io, f); }
  virtual _ORVUxfer* GetXferArray(LONG io) { return driver_->GetXferArray(io); }
  virtual bool Reserved22(LONG v) { return driver_->Reserved22(v); }
  virtual bool CompleteTransfer(LONG c, LONG io) { return driver_->CompleteTransfer(c, io); }
  virtual _ORVUxfer* GetTransfer(LONG c, LONG io, LONG ch) { return driver_->GetTransfer(c, io, ch); }
  virtual LONG GetFramesPerPart(LONG u) { return driver_->GetFramesPerPart(u); }
  virtual LONG SetRate(LONG i) { return driver_->SetRate(i); }
  virtual LONG SetRateValue(LONG r) { return driver_->SetRateValue(r); }
  virtual float Reserved29(LONG a, LONG b) { return driver_->Reserved29(a, b); }
  virtual LONG SetInputRoute(LONG io, LONG c, LONG a, LONG b) { return driver_->SetInputRoute(io, c, a, b); }
  virtual LONG SetChannelLevels(LONG io, LONG c, float a, float b) { return driver_->SetChannelLevels(io, c, a, b); }
  virtual bool Setup(HWND* owner) { return driver_->Setup(owner); }

  bool HasDriver() const { return driver_ != nullptr; }

 private:
  struct Embedded : IUnknown {
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;
    OrvuHost* host = nullptr;
    std::atomic<LONG> count{1};
  };
  OrvuHost() = default;
  ~OrvuHost();

  Embedded embedded_;
  IUnknown* control_ = &embedded_;
  IUnknown* inner_ = nullptr;
  IOrvuDriver* driver_ = nullptr;
  DriverListEntry entry_{};
  OrvuDriver* owner_ = nullptr;
};

class OrvuDriver : public AudioEngine {
 public:
  OrvuDriver();
  ~OrvuDriver() override;

  int32_t Open() override;
  int32_t Close() override;
  int32_t SetHardwareActive(int32_t on) override;
  int32_t Poll() override;
  int32_t ShowDriverSetup() override;
  int32_t GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) override;
  int32_t GetInfo(int32_t code) override;
  int32_t GetSampleRateAt(int32_t index) override;
  int32_t SetSampleRate(int32_t rate) override;
  int32_t SetVarispeed(int32_t offset) override;
  int32_t Start() override;
  int32_t StartStreaming(int32_t) override;
  int32_t StopStreaming(int32_t pause) override;
  int32_t SetMonitoring(int32_t on) override;
  int32_t SetOutputLevel(int32_t output, int32_t level) override;
  int32_t SetInputLevels(int32_t input, int32_t left, int32_t right) override;
  int32_t RouteInput(int32_t input, int32_t left, int32_t right) override;
  int32_t GetDriverPosition() override;

  // The driver's per-part callback (its streaming thread).
  void PartSwitch(int32_t counter);

  // What the open measured and found (tests and the preferences).
  int32_t RateCount() const { return rateCount_; }
  int32_t OutputOffset() const { return outputOffset_; }
  int32_t PreRollParts() const { return preRoll_; }
  int32_t StoredFault() const { return fault_.load(); }
  bool HardwareActive() const { return active_; }

  // The context a converter of a channel works in.
  struct Context {
    OrvuDriver* engine;
    int32_t channel;
  };

 private:
  // Prepares the driver for a run (SetPosition, BeforeStart, ReadyToStart).
  int32_t PrepareDriver();
  int32_t StartDriver();
  void StopDriver(bool pause);
  void MeasureLatency();
  static void WriteOutput(void* context, const float* source, int32_t frames, const float*);
  static void SilenceOutput(void* context, int32_t bytes);
  static void ReadInput(float* destination, const void* context, int32_t frames, float*);

  OrvuHost* host_ = nullptr;
  bool active_ = false;
  bool setupOpen_ = false;
  std::atomic<bool> prepared_{false};
  std::atomic<int32_t> reentry_{0};
  std::atomic<int32_t> fault_{0};
  std::atomic<int32_t> counter_{0};
  uint8_t lastFlags_ = 0;
  int32_t rates_[4] = {};
  int32_t rateCount_ = 0;
  int32_t rate_ = 44100;
  bool varispeed_ = false;
  bool wideInput_ = false;
  int32_t voices_ = 0;
  int32_t outputChannels_ = 0;
  int32_t preRoll_ = 2;
  std::atomic<bool> measuring_{false};
  std::atomic<int32_t> countdown_{0};
  int32_t measuredIn_ = 0, measuredOut_ = 0, measuredPlay_ = 0;
  int32_t outputOffset_ = 0;
  AudioTransfer normal_{};
  AudioTransfer outputsOnly_{};
  int64_t inputPosition_ = 0;
  int64_t outputPosition_ = 0;
  int32_t monitorLeft_[64] = {};
  int32_t monitorRight_[64] = {};
  bool monitorOn_[64] = {};
  Context inputContext_[64] = {};
  Context outputContext_[64] = {};
};

// The ORVU driver list of the preferences: at most 16 drivers under
// HKEY_LOCAL_MACHINE\SOFTWARE\ORVU (none when `on` is 0).
int FindOrvuDriverOn(const char* name, int on);
// The preferences' popup: the entry's name or "No Driver"; choosing an
// entry whose name differs clears the large-blocks bit and stores the name.
const char* OrvuDriverItemName(int index);
void SelectOrvuDriverItem(int index);

// The sound-device library's ORVU driver as installed: its class entry and
// its key under HKEY_LOCAL_MACHINE\SOFTWARE\ORVU. False when the registry
// refuses.
bool RegisterInstalledOrvuDrivers();
extern const char* const kDirectSoundDriverName;
