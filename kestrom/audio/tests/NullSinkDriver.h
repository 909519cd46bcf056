// A driver for tests and benchmarks: the engine on a null device whose
// clock runs as fast as the engine lets it (each part waits until the
// deferred jobs and the disk thread have done what the last one asked);
// its outputs are 32-bit float channels kept for the caller to read.
#pragma once

#include <vector>

#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioEngine.h"

class NullSinkDriver : public AudioEngine {
 public:
  // The device's frame count starts again with each stream.
  int32_t StartStreaming(int32_t) override {
    position = 0;
    streaming_.store(1);
    playState_ = 2;
    return 0;
  }
  int32_t StopStreaming(int32_t) override {
    streaming_.store(0);
    return 0;
  }
  int32_t GetDriverPosition() override { return static_cast<int32_t>(position); }
  // As a stop while monitoring leaves it: the driver runs, the stop pends.
  void SetStopPending() { streaming_.store(-1); }

  // Makes the output channels' part buffers (after Open).
  void MakeOutputs() {
    outputs.assign(static_cast<size_t>(outputCount), std::vector<float>(static_cast<size_t>(driverBuffer), 0.0f));
  }
  // Waits at most `ms` for the jobs and the disk thread to finish.
  static bool WaitIdle(uint32_t ms = 10000) {
    const DWORD start = GetTickCount();
    while (!(JobRingEmpty() && DiskThreadIdle())) {
      if (GetTickCount() - start >= ms) return false;
      Sleep(0);
    }
    return true;
  }
  // One driver part; `before` and `after` bracket the real-time pass alone.
  template <typename Before, typename After>
  void Part(Before before, After after) {
    AudioTransfer out{};
    out.channels = static_cast<int32_t>(outputs.size());
    out.start = position;
    for (size_t i = 0; i < outputs.size() && i < 32; ++i) {
      out.channel[i].samples = outputs[i].data();
      out.channel[i].frames = driverBuffer;
    }
    AudioTransfer in{};
    in.channels = static_cast<int32_t>(inputs.size());
    in.start = position;
    for (size_t i = 0; i < inputs.size() && i < 32; ++i) {
      fillInput(static_cast<int32_t>(i), position, inputs[i]);
      in.channel[i].samples = inputs[i].data();
      in.channel[i].frames = driverBuffer;
    }
    before();
    RunPart(inputs.empty() ? nullptr : &in, &out, driverBuffer);
    after();
    position += driverBuffer;
  }
  void Part() {
    Part([] {}, [] {});
  }

  int64_t position = 0;
  std::vector<std::vector<float>> outputs;
  // Input channels (none unless made) and what fills them for a part.
  std::vector<std::vector<float>> inputs;
  void (*fillInput)(int32_t channel, int64_t start, std::vector<float>& samples) = nullptr;
};
