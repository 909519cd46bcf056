// The MIDI back ends as the ports of Midi.cpp use them: port lists, output
// connections that send bytes, and input connections that hand what arrives
// to the open input port.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/mm/MmSystem.h"

namespace host::mm {

// What an open input port does with arriving bytes (complete messages, or a
// stream with system exclusive data), stamped with the tick clock in ms.
// Called from the sender's thread (loopback) or the sequencer's reader thread.
class MidiReceiver {
 public:
  virtual ~MidiReceiver() = default;
  virtual void Receive(const BYTE* bytes, size_t count, int64_t timeMs) = 0;
};

class MidiOutConnection {
 public:
  virtual ~MidiOutConnection() = default;
  // Sends complete messages (system exclusive data may span several calls).
  virtual bool Send(const BYTE* bytes, size_t count) = 0;
};

// Delivers to its receiver from its creation until it is destroyed.
class MidiInConnection {
 public:
  virtual ~MidiInConnection() = default;
};

// A back end's connection of port `id` (its device number).
template <class Connection>
class PortConnection : public Connection {
 public:
  explicit PortConnection(UINT id) : id_(id) {}

 protected:
  const UINT id_;
};

// "<kind> <id + 1>": the names of the ports of a back end that numbers them.
std::string NumberedPortName(const char* kind, UINT id);

std::vector<std::string> MidiOutPortNames();
std::vector<std::string> MidiInPortNames();
MMRESULT OpenMidiOut(UINT id, std::unique_ptr<MidiOutConnection>* out);
MMRESULT OpenMidiIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out);

// The loopback (MidiLoopback.cpp): output port N feeds input port N.
constexpr UINT kLoopbackPorts = 4;
std::string LoopbackPortName(UINT id);
MMRESULT OpenLoopbackOut(UINT id, std::unique_ptr<MidiOutConnection>* out);
MMRESULT OpenLoopbackIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out);

// The file device (MidiFile.cpp): every message sent on an output port is
// written as one text line into the file of HOST_MIDI_OUT; it has no inputs.
constexpr UINT kMidiFilePorts = 4;
std::string MidiFilePortName(UINT id);
MMRESULT OpenMidiFileOut(UINT id, std::unique_ptr<MidiOutConnection>* out);

// The ALSA sequencer (AlsaSeq.cpp): other clients' ports, reached through
// ports of the program's own client.
bool AlsaSequencerExists();
std::vector<std::string> AlsaSeqPortNames(bool input);
MMRESULT OpenAlsaSeqOut(UINT id, std::unique_ptr<MidiOutConnection>* out);
MMRESULT OpenAlsaSeqIn(UINT id, MidiReceiver* receiver, std::unique_ptr<MidiInConnection>* out);

// The number of data bytes after a status byte (0 for real-time and
// undefined ones; system exclusive is not counted here).
int MidiDataBytes(BYTE status);

}  // namespace host::mm
