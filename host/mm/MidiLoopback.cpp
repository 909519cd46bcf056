// The MIDI loopback: what is sent on output port N arrives on input port N,
// stamped with the time it was sent. An input port that is not open drops it.
#include <cstdio>
#include <mutex>

#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"

namespace host::mm {
namespace {

std::mutex gMutex;
MidiReceiver* gInputs[kLoopbackPorts] = {};

class LoopbackOut : public MidiOutConnection {
 public:
  explicit LoopbackOut(UINT id) : id_(id) {}
  bool Send(const BYTE* bytes, size_t count) override {
    int64_t now = host::TickMilliseconds();
    std::lock_guard<std::mutex> lock(gMutex);
    if (gInputs[id_]) gInputs[id_]->Receive(bytes, count, now);
    return true;
  }

 private:
  UINT id_;
};

class LoopbackIn : public MidiInConnection {
 public:
  explicit LoopbackIn(UINT id) : id_(id) {}
  ~LoopbackIn() override {
    std::lock_guard<std::mutex> lock(gMutex);
    gInputs[id_] = nullptr;
  }

 private:
  UINT id_;
};

}  // namespace

std::string LoopbackPortName(UINT id) {
  char name[32];
  std::snprintf(name, sizeof name, "Loopback %u", id + 1);
  return name;
}

MMRESULT OpenLoopbackOut(UINT id, std::unique_ptr<MidiOutConnection>* out) {
  if (id >= kLoopbackPorts) return MMSYSERR_BADDEVICEID;
  *out = std::make_unique<LoopbackOut>(id);
  return MMSYSERR_NOERROR;
}

MMRESULT OpenLoopbackIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out) {
  if (id >= kLoopbackPorts) return MMSYSERR_BADDEVICEID;
  std::lock_guard<std::mutex> lock(gMutex);
  if (gInputs[id]) return MMSYSERR_ALLOCATED;
  gInputs[id] = receiver;
  *out = std::make_unique<LoopbackIn>(id);
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
