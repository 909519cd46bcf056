// The null device: output is discarded and input is silence; the queues of
// WaveOut.cpp and WaveIn.cpp keep real time by the clock.
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

class NullSink : public WaveSink {
 public:
  bool Write(const BYTE*, size_t) override { return true; }
};

class NullSource : public WaveSource {
 public:
  explicit NullSource(const WaveFormat& format) : format_(format) {}
  bool Read(BYTE* data, size_t frames) override {
    Silence(format_, data, frames);
    return true;
  }

 private:
  WaveFormat format_;
};

}  // namespace

std::unique_ptr<WaveSink> MakeNullSink() { return std::make_unique<NullSink>(); }
std::unique_ptr<WaveSource> MakeNullSource(const WaveFormat& format) { return std::make_unique<NullSource>(format); }

}  // namespace host::mm
