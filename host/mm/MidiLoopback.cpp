// The MIDI loopback: what is sent on output port N arrives on input port N,
// stamped with the time it was sent. An input port that is not open drops it.
#include <mutex>

#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"

namespace host::mm {
namespace {

std::mutex gMutex;
MidiReceiver* gInputs[kLoopbackPorts] = {};

class LoopbackOut : public PortConnection<MidiOutConnection> {
 public:
  using PortConnection::PortConnection;
  bool Send(const BYTE* bytes, size_t count) override {
    int64_t now = host::TickMilliseconds();
    std::lock_guard<std::mutex> lock(gMutex);
    if (gInputs[id_]) gInputs[id_]->Receive(bytes, count, now);
    return true;
  }
};

class LoopbackIn : public PortConnection<MidiInConnection> {
 public:
  using PortConnection::PortConnection;
  ~LoopbackIn() override {
    std::lock_guard<std::mutex> lock(gMutex);
    gInputs[id_] = nullptr;
  }
};

}  // namespace

std::string LoopbackPortName(UINT id) { return NumberedPortName("Loopback", id); }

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
