// The MIDI loopback: what is sent on output port N arrives on input port N,
// stamped with the time it was sent. An input port that is not open drops it.
// With HOST_MIDI_IN (host.ini: MidiIn) naming a file, usually a named pipe,
// each line "<port> <hex bytes>" written there arrives on input port <port>
// (1 .. 4) as if it had been sent on that output port: the way a test plays
// a keyboard into the programs.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "host/kernel/Time.h"
#include "host/mm/MidiPorts.h"
#include "host/mm/MmDevices.h"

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

// One line of the input file: the port and at most 256 bytes, all of them
// valid hexadecimal; false for anything else (the line is dropped).
bool ParseInputLine(const std::string& line, UINT* port, std::vector<BYTE>* bytes) {
  std::istringstream in(line);
  int n = 0;
  if (!(in >> n) || n < 1 || n > static_cast<int>(kLoopbackPorts)) return false;
  bytes->clear();
  std::string word;
  while (in >> word) {
    if (word.size() > 2 || bytes->size() >= 256) return false;
    char* end = nullptr;
    const long v = std::strtol(word.c_str(), &end, 16);
    if (!end || *end || v < 0 || v > 255) return false;
    bytes->push_back(static_cast<BYTE>(v));
  }
  *port = static_cast<UINT>(n - 1);
  return !bytes->empty();
}

// Reads the input file for as long as the program runs; a pipe whose
// writer closed it is opened again for the next writer.
void FeedInputs(std::string path) {
  for (;;) {
    std::ifstream in(path);
    if (!in) return;
    std::string line;
    UINT port = 0;
    std::vector<BYTE> bytes;
    while (std::getline(in, line)) {
      if (!ParseInputLine(line, &port, &bytes)) continue;
      const int64_t now = host::TickMilliseconds();
      std::lock_guard<std::mutex> lock(gMutex);
      if (gInputs[port]) gInputs[port]->Receive(bytes.data(), bytes.size(), now);
    }
    // A regular file is read once; a pipe waits for its next writer.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0 || !S_ISFIFO(st.st_mode)) return;
  }
}

void StartInputFeed() {
  static std::once_flag once;
  std::call_once(once, [] {
    const std::string path = DeviceSetting("HOST_MIDI_IN", "MidiIn");
    if (!path.empty()) std::thread(FeedInputs, path).detach();
  });
}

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
  StartInputFeed();
  return MMSYSERR_NOERROR;
}

}  // namespace host::mm
