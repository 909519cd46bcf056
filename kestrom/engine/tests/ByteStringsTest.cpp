// Byte strings sent to an instrument, to the current instrument and to the
// ports: channel messages one by one, system exclusive strings as cells,
// the realtime limit and strings given without a count.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/engine/ByteStrings.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/tests/EngineFixture.h"

namespace {

using kestrom::testing::EngineTest;
using kestrom::testing::Sent;

class ByteStringsTest : public EngineTest {
 protected:
  std::vector<std::string> Bytes() {
    std::vector<std::string> out;
    for (const Sent& s : Log()) out.push_back(std::to_string(s.port) + " " + s.bytes);
    return out;
  }
};

TEST_F(ByteStringsTest, ChannelMessagesGoOneByOneToTheInstrument) {
  Instrument(64, 1, 2);  // channel byte 1, the second port
  const uint8_t noteOnOff[] = {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00};
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 64), 6, -1, noteOnOff), 0);
  // Both, with the instrument's channel put on them.
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"1 91 3C 64", "1 81 3C 00"}));

  // Running status and a two-byte message; an incomplete message at the
  // end is not sent.
  ResetLog();
  const uint8_t running[] = {0xC0, 0x05, 0xB0, 0x07, 0x64, 0x0A, 0x40, 0xB0, 0x01};
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 64), 9, -1, running), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"1 C1 05", "1 B1 07 64", "1 B1 0A 40"}));
}

TEST_F(ByteStringsTest, TheCurrentInstrumentIsTheThruObject) {
  Instrument(68, 2, 2);
  const uint8_t note[] = {0x90, 0x40, 0x50};
  // No thru object: nothing goes out, and nothing fails.
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 0), 3, -1, note), 0);
  EXPECT_TRUE(Bytes().empty());
  SetThruObject(68);
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 0), 3, -1, note), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"1 92 40 50"}));
}

TEST_F(ByteStringsTest, PortStringsAndTheRealtimeLimit) {
  std::vector<uint8_t> realtime(55, 0xF8);
  // 55 bytes are refused and nothing is sent; 54 go.
  EXPECT_EQ(SendByteString(ByteStringDestination(kToRealtimePort, 1), 55, -1, realtime.data()), -1);
  EXPECT_TRUE(Bytes().empty());
  EXPECT_EQ(SendByteString(ByteStringDestination(kToRealtimePort, 1), 54, -1, realtime.data()), 0);
  EXPECT_EQ(Bytes().size(), 1u);

  // A system exclusive string without its closing byte is sent when the
  // count is reached, closed.
  ResetLog();
  const uint8_t sysex[] = {0xF0, 0x43, 0x10, 0x4C, 0x00, 0x00, 0x7E, 0x00};
  EXPECT_EQ(SendByteString(ByteStringDestination(kToPortValue, 2), 8, -1, sysex), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"1 F0 43 10 4C 00 00 7E 00 F7"}));

  // Every port.
  ResetLog();
  const uint8_t start[] = {0xFA};
  EXPECT_EQ(SendByteString(ByteStringDestination(kToEveryPort, 0), 1, -1, start), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"0 FA", "1 FA", "2 FA", "3 FA"}));
}

TEST_F(ByteStringsTest, SystemExclusiveThroughAnInstrumentKeepsItsBytes) {
  Instrument(72, 1, 1);
  const uint8_t sysex[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7};
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 72), 11, -1, sysex), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"0 F0 41 10 42 12 40 00 7F 00 41 F7"}));
}

TEST_F(ByteStringsTest, AStringWithoutACountEndsAtTheNextStatusAndIsBounded) {
  const uint8_t two[] = {0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00};
  EXPECT_EQ(OpenByteStringLength(two), 3);
  const uint8_t sysex[] = {0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7, 0x90};
  EXPECT_EQ(OpenByteStringLength(sysex), 6);  // the closing byte belongs to it
  const uint8_t realtime[] = {0xF8, 0xFA};
  EXPECT_EQ(OpenByteStringLength(realtime), 1);
  // A run of data bytes that nothing ends stops at the bound.
  std::vector<uint8_t> endless(kMaxOpenByteString + 100, 0x11);
  endless[0] = 0xF0;
  EXPECT_EQ(OpenByteStringLength(endless.data()), kMaxOpenByteString);

  Instrument(64, 0, 1);
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 64), -1, -1, two), 0);
  EXPECT_EQ(Bytes(), (std::vector<std::string>{"0 90 3C 64"}));
  // Nothing to send, or no song.
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 64), 0, -1, two), -1);
  EXPECT_EQ(SendByteString(ByteStringDestination(kToObject, 64), 3, -1, nullptr), -1);
}

}  // namespace
