// The MIDI file device: output ports that write every message sent on them
// into one text file, a line "<ms> <port> <hex bytes>" each, with the tick
// clock's milliseconds and the port's device number. Tests and machines
// without MIDI play to it.
#include <cstdio>
#include <mutex>
#include <string>

#include "host/base/Config.h"
#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"

namespace host::mm {
namespace {

std::mutex gMutex;
FILE* gFile = nullptr;
int gOpenPorts = 0;

std::string OutputPath() {
  std::string path = DeviceSetting("HOST_MIDI_OUT", "MidiOut");
  if (path.empty()) path = host::ConfigHome() + "/midi-out.txt";
  return path;
}

class MidiFileOut : public PortConnection<MidiOutConnection> {
 public:
  using PortConnection::PortConnection;
  ~MidiFileOut() override {
    std::lock_guard<std::mutex> lock(gMutex);
    if (--gOpenPorts == 0 && gFile) {
      std::fclose(gFile);
      gFile = nullptr;
    }
  }
  bool Send(const BYTE* bytes, size_t count) override {
    const uint32_t now = static_cast<uint32_t>(host::TickMilliseconds());
    // One line per call: "<ms> <port>" and up to 64 bytes per line, longer
    // data continues on further lines with the same stamp.
    char line[16 + 24 + 3 * 64];
    std::lock_guard<std::mutex> lock(gMutex);
    if (!gFile) return false;
    size_t done = 0;
    do {
      int n = std::snprintf(line, sizeof line, "%u %u", now, id_);
      for (size_t i = 0; i < 64 && done < count; ++i, ++done)
        n += std::snprintf(line + n, sizeof line - static_cast<size_t>(n), " %02X", bytes[done]);
      line[n++] = '\n';
      if (std::fwrite(line, 1, static_cast<size_t>(n), gFile) != static_cast<size_t>(n)) return false;
    } while (done < count);
    return std::fflush(gFile) == 0;
  }
};

}  // namespace

std::string MidiFilePortName(UINT id) { return NumberedPortName("MIDI File", id); }

MMRESULT OpenMidiFileOut(UINT id, std::unique_ptr<MidiOutConnection>* out) {
  if (id >= kMidiFilePorts) return MMSYSERR_BADDEVICEID;
  std::lock_guard<std::mutex> lock(gMutex);
  if (!gFile) {
    // Appends, so that ports opened one after another share the log; the
    // caller removes an old log before a run.
    gFile = std::fopen(OutputPath().c_str(), "a");
    if (!gFile) return MMSYSERR_ERROR;
  }
  ++gOpenPorts;
  *out = std::make_unique<MidiFileOut>(id);
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
