// Feeds arbitrary bytes to the sequencer's MIDI input parser, as several
// input ports would, and reads the input ring back with every reader.
#include <cstddef>
#include <cstdint>

#include "kestrom/engine/MidiInput.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetInputRing();
  ParseMidiByte(0xF7, 0);
  for (size_t i = 0; i < size; ++i) {
    // Every 64 bytes the port base changes, as bytes from another input.
    ParseMidiByte(data[i], static_cast<int>(i / 64 % 4));
    if (i % 97 == 0) {
      uint8_t cell[6];
      uint8_t port;
      ReadInputEvent(kThruReader, cell, &port);
    }
  }
  uint8_t cell[6];
  uint8_t port;
  int n = 0;
  while (GetInputEvent(1, cell, &port)) ++n;
  while (ReadInputEvent(kRecordReader, cell, &port)) ++n;
  GetInputEvent(4711, nullptr, nullptr);
  return n < 0;
}
