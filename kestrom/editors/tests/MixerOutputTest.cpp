// The mixer's messages on the MIDI file device: controllers and programs
// through the object on the engine's queue, system exclusive on every port.
#include <gtest/gtest.h>

#include "kestrom/editors/MidiMixer.h"
#include "kestrom/engine/tests/EngineFixture.h"

namespace kestrom::testing {
namespace {

TEST_F(EngineTest, MixerMessagesReachThePorts) {
  Instrument(64, 2, 4);
  ChangeMixerRow(64, 0, 90);
  RunFor(2);
  ChangeMixerProgram(64, 33, -1);
  RunFor(2);
  std::vector<std::string> bytes;
  for (const Sent& s : Log()) {
    EXPECT_EQ(s.port, 3);
    bytes.push_back(s.bytes);
  }
  EXPECT_EQ(bytes, (std::vector<std::string>{"B2 07 5A", "B2 00 00", "B2 20 00", "C2 21"}));
  ResetLog();
  SetModuleMode(2);
  std::vector<Sent> log = Log();
  ASSERT_EQ(log.size(), 4u);
  for (int port = 0; port < 4; ++port) {
    EXPECT_EQ(log[port].port, port);
    EXPECT_EQ(log[port].bytes, "F0 43 10 4C 00 00 7E 00 F7");
  }
}

}  // namespace
}  // namespace kestrom::testing
