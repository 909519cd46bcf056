// The MIDI ports of the engine: every enabled output device opened at engine
// start, their profile entries (enabled, open in progress, verified,
// disabled after a crash), the ports of multi-port interfaces, the long
// buffers for system exclusive data, and the sends of one event to a port.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/mm/MmSystem.h"

constexpr const char* kPortProfileSection = "kestrom 7";
constexpr const char* kPortProfileFile = "win.ini";
constexpr int kMaxMidiPorts = 64;

// Profile value bits.
constexpr int kPortEnabled = 1;
constexpr int kPortOpening = 2;
constexpr int kPortVerified = 4;
constexpr int kPortCrashed = 8;

struct MidiOutPort {
  uint8_t group = 0;  // ClassifyPort
  int profile = 0;
  HMIDIOUT handle = nullptr;
  std::string name;
};

// Opens the ports and starts the engine timer (tests that drive the passes
// themselves leave it off); nothing while they are open.
void InitMidiPorts(bool startTimer = true);
// Stops the engine timer and closes every port.
void CloseMidiPorts();
bool MidiPortsOpen();

int OutputPortCount();
MidiOutPort* OutputPort(int port);  // 1-based; null outside
// The number of output ports + 1 (a port popup with "none").
int PortCount();
// "No driver" for port 0 or less, "" beyond the count, else the device name.
std::string PortName(int port, bool* open);

// The profile key of a device: prefix "_" name, every character that is not
// a letter or digit made "_" and everything after the last letter or digit
// cut.
std::string PortProfileKey(const char* prefix, const char* productName);
// The group flags of a device of a multi-port interface; a null name resets
// the group memory.
uint8_t ClassifyPort(const MIDIOUTCAPS* caps);

// Sends a short message (status and its data bytes) to a port; port 0 sends
// to every port, once per multi-port interface for realtime bytes.
void PortOutputBytes(int port, uint8_t status, uint8_t data1, uint8_t data2);
// Sends system exclusive bytes (a whole message) through a long buffer.
bool PortLongOutput(int port, const uint8_t* bytes, int count);
// Called after every short message a port sent (the timing benchmark's
// probe; null normally).
using PortSendProbe = void (*)(DWORD message);
PortSendProbe& SendProbe();
// Counts of what went out, for the user interface.
uint32_t ShortMessagesSent();
uint32_t LongMessagesSent();

// Shows the MIDI input error once per run when the input-error flag is set.
void ReportMidiInError();
std::atomic<bool>& MidiInErrorFlag();

struct MidiInPort {
  int profile = 0;
  HMIDIIN handle = nullptr;
  std::string name;
  std::vector<MIDIHDR> headers;
  std::vector<std::vector<char>> buffers;
};
int InputPortCount();
MidiInPort* InputPort(int port);  // 1-based; null outside
