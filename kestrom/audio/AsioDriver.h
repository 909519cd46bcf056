// The audio engine of the ASIO device (kind 9): the chosen low-latency
// driver created from the registry, its rates, clock sources and double
// buffers, the buffer-switch callbacks that run the engine's real-time pass,
// the driver's sample position, direct monitoring, time code and reset
// requests.
#pragma once

#include <atomic>
#include <cstdint>

#include "host/asio/Asio.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/DriverLists.h"

class AsioDriver : public AudioEngine {
 public:
  AsioDriver();
  ~AsioDriver() override;

  int32_t Open() override;
  int32_t Close() override;
  int32_t Poll() override;
  int32_t ShowDriverSetup() override;
  // The clock source setting changed: the driver takes the stored source.
  // The rate it then runs at (or reported meanwhile) when that is another
  // song rate (44100 or 48000) than the engine's, else 0.
  int32_t ApplyClockSource();
  int32_t GetChannelName(int32_t kind, int32_t index, int32_t maxLen, char* out) override;
  int32_t GetInfo(int32_t code) override;
  int32_t GetSampleRateAt(int32_t index) override;
  int32_t SetSampleRate(int32_t rate) override;
  int32_t Start() override;
  int32_t StartStreaming(int32_t) override;
  int32_t StopStreaming(int32_t) override;
  int32_t SetPositionCallback(PositionCallback fn) override;
  int32_t SetMonitoring(int32_t on) override;
  int32_t SetInputLevels(int32_t input, int32_t left, int32_t right) override;
  int32_t RouteInput(int32_t input, int32_t left, int32_t right) override;
  int32_t GetDriverPosition() override;

  // The callbacks of the current ASIO engine.
  void BufferSwitch(long half, AsioTime* time);
  long Message(long selector, long value);

  // The time-code lock of the last switch (2 locked, 3 searching).
  int32_t TimeCodeState() const { return tcState_; }
  int32_t TimeCodePosition() const { return tcLast_; }
  bool ResetRequested() const { return resetRequest_.load(); }
  bool HardwareMonitored(int input) const { return input >= 0 && input < 32 && hwMonitor_[input]; }
  int32_t RateCount() const { return rateCount_; }
  bool DriverRunning() const { return running_; }
  int32_t ClockCount() const { return clockCount_; }
  const char* ClockName(int index) const { return clocks_[index].name; }

 private:
  int32_t StartDriver();
  void StopDriver();
  void ClearOutputBuffers();
  int64_t DriverPosition();
  void ProcessPart(int half, bool outputsOnly);
  AsioError SetMonitor(int input, long output, long gain, long pan);

  IAsio* asio_ = nullptr;
  DriverListEntry entry_{};
  bool open_ = false;
  bool wideInput_ = false;
  std::atomic<bool> resetRequest_{false};
  std::atomic<int32_t> reentry_{0};
  int32_t rates_[4] = {};
  int32_t rateCount_ = 0;
  AsioBufferInfo buffers_[40] = {};
  int32_t bufferCount_ = 0;
  int32_t outputBytes_[32] = {};
  AudioTransfer sets_[5][2] = {};  // per set: inputs, outputs
  AsioClockSource clocks_[32] = {};
  int32_t clockCount_ = 0;
  bool hwMonitor_[32] = {};
  AsioInputMonitor monitors_[32] = {};
  std::atomic<uint64_t> lastSamplePosition_{0};
  std::atomic<uint64_t> lastSystemTime_{0};
  int64_t origin_ = 0, catchUp_ = 0, inputPosition_ = 0, outputPosition_ = 0;
  int32_t margin_ = 0;
  int64_t startWaitPosition_ = 0;
  int32_t primed_ = 0;
  bool timeCodeCapable_ = false;
  int32_t tcLast_ = 0, tcCounter_ = 0, tcState_ = 3;
  AsioTime zeroTime_{};
  bool running_ = false;
  bool suspendedRunning_ = false;
  int32_t suspendedMonitoring_ = 0;
  int32_t recordOffset_ = 0;
  PositionCallback positionCallback_ = nullptr;
  // Parts handed to the engine since streaming started and in all, for the
  // debugger output at each stop.
  std::atomic<int64_t> partsStreamed_{0};
  std::atomic<int64_t> partsInAll_{0};
  int64_t streamingSince_ = 0;
};

// The preferences' driver popup: the entry's name or "No Driver"; choosing
// copies the name and sets the card's channel limits.
void SelectAsioDriverItem(int index);
// The clock source popup: the current engine's source name or "-----".
const char* ClockSourceItemName(int index);
// The rate the driver last reported through its rate-change callback.
int32_t& AsioReportedRate();
// Channel limits of the chosen card (0: none) and the record offset factor.
int32_t& AsioInputLimit();
int32_t& AsioOutputLimit();
