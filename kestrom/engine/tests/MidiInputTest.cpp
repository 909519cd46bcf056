// The input parser and ring, fed byte by byte and through the loopback.
#include <chrono>
#include <thread>
#include <vector>

#include "host/mm/Midi.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/tests/EngineFixture.h"

namespace kestrom::testing {
namespace {

// As the tests read it, bytes[0] holds the status, bytes[5] the first data byte of a two-data
// message and bytes[4] the second.
struct Cell {
  uint8_t bytes[6];
  uint8_t port;
};

// Reads until GetInputEvent returns false, so a second call gives only what arrived in between.
std::vector<Cell> TakeAll() {
  std::vector<Cell> cells;
  Cell c{};
  while (GetInputEvent(1, c.bytes, &c.port)) cells.push_back(c);
  return cells;
}

void Feed(std::initializer_list<int> bytes, int base = 0) {
  for (int b : bytes) ParseMidiByte(static_cast<uint8_t>(b), base);
}

class MidiInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetInputRing();
    Feed({0xF7});  // lets the reset take effect
    GetInputEvent(4711, nullptr, nullptr);
  }
};

TEST_F(MidiInputTest, RunningStatusAndTwoByteMessages) {
  // The pair 61, 100 has no status byte of its own and reuses 0x90, so seven bytes make three
  // events.
  Feed({0x90, 60, 100, 61, 100, 0xC0, 12});
  std::vector<Cell> cells = TakeAll();
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(cells[0].bytes[0], 0x90);
  EXPECT_EQ(cells[0].bytes[5], 60);
  EXPECT_EQ(cells[0].bytes[4], 100);
  EXPECT_EQ(cells[1].bytes[5], 61);
  EXPECT_EQ(cells[2].bytes[0], 0xC0);
  // A lone data byte lands in bytes[4], and bytes[5] stays zero.
  EXPECT_EQ(cells[2].bytes[4], 12);
  EXPECT_EQ(cells[2].bytes[5], 0);
  EXPECT_EQ(HeldKeyChannels(60), 1);
  // Key 60 is released by a note-off, key 61 by a note-on with velocity zero; both must clear the
  // held state.
  Feed({0x80, 60, 0, 0x90, 61, 0});
  EXPECT_EQ(HeldKeyChannels(60), 0);
  EXPECT_EQ(HeldKeyChannels(61), 0);
}

TEST_F(MidiInputTest, SystemExclusiveBecomesAHeadAndContinuationCells) {
  std::vector<int> message = {0xF0};
  for (int i = 0; i < 28; ++i) message.push_back(i + 1);
  message.push_back(0xF7);  // 30 bytes in all
  for (int b : message) ParseMidiByte(static_cast<uint8_t>(b), 0);
  std::vector<Cell> cells = TakeAll();
  ASSERT_GE(cells.size(), 2u);
  EXPECT_EQ(cells[0].bytes[0], 0xF0);
  EXPECT_EQ(cells[0].bytes[5], 1);
  EXPECT_EQ(cells[0].bytes[4], 2);
  std::vector<int> data;
  for (size_t i = 1; i < cells.size(); ++i) {
    const uint8_t* c = cells[i].bytes;
    EXPECT_NE(c[3] & 0x80, 0) << i;  // continuation
    // With the top bit of c[5] set, its low three bits give the count, so 0x82 means two data
    // bytes; otherwise all six slots hold data. Top bits carry flags, hence the 0x7F mask below.
    const int count = (c[5] & 0x80) ? (c[5] & 7) : 6;
    for (int k = 0; k < count; ++k) data.push_back(c[k] & 0x7F);
    EXPECT_EQ((c[4] & 0x80) != 0, i + 1 == cells.size()) << i;  // the last ends with 0xF7
  }
  // The head cell took 1 and 2 of the 28 data bytes, which leaves 26, starting at 3.
  ASSERT_EQ(data.size(), 26u);
  for (int i = 0; i < 26; ++i) EXPECT_EQ(data[static_cast<size_t>(i)], i + 3);
}

TEST_F(MidiInputTest, ALongSystemExclusiveStaysInsideTheCollectBuffer) {
  ParseMidiByte(0xF0, 0);
  // The mask keeps each byte below 0x80, so none is taken for a status byte that would cut the
  // message short.
  for (int i = 0; i < 5000; ++i) ParseMidiByte(static_cast<uint8_t>(i & 0x7F), 0);
  ParseMidiByte(0xF7, 0);
  std::vector<Cell> cells = TakeAll();
  // Starts at 2 for the data bytes in the head cell, which the loop skips.
  int bytes = 2;
  for (size_t i = 1; i < cells.size(); ++i) bytes += (cells[i].bytes[5] & 0x80) ? (cells[i].bytes[5] & 7) : 6;
  EXPECT_EQ(bytes, 5000);
}

TEST_F(MidiInputTest, CableSelectSetsThePortOfTheFollowingEvents) {
  Feed({0xF5, 3, 0x90, 64, 90}, 16);
  std::vector<Cell> cells = TakeAll();
  ASSERT_EQ(cells.size(), 1u);
  // The base of 16 plus cable 3 gives port 19; the select itself yields no cell.
  EXPECT_EQ(cells[0].port, 19);
}

TEST_F(MidiInputTest, ALappedReaderLosesTheOverwrittenCellsAndReplaysNothing) {
  const int total = kInputRingCells + 500;
  // Each message carries its own index in two 7-bit halves: 300 is sent as 44 and 2, and read back
  // as 44 | 2 << 7.
  for (int i = 0; i < total; ++i) Feed({0xB0, i & 0x7F, (i >> 7) & 0x7F});
  Cell c{};
  ASSERT_TRUE(GetInputEvent(1, c.bytes, &c.port));
  const int first = c.bytes[5] | c.bytes[4] << 7;
  // Only the newest kInputRingCells - 1 cells survive. As indices start at 0, the first one left
  // equals the number lost, here 501.
  EXPECT_EQ(first, total - (kInputRingCells - 1));
  EXPECT_EQ(LostInputCells(kStepReader), static_cast<uint32_t>(total - (kInputRingCells - 1)));
  int count = 1, last = first;
  while (GetInputEvent(1, c.bytes, &c.port)) {
    const int v = c.bytes[5] | c.bytes[4] << 7;
    EXPECT_EQ(v, (last + 1) & 0x3FFF);
    last = v;
    ++count;
  }
  EXPECT_EQ(count, kInputRingCells - 1);
  Feed({0x90, 1, 1});
  EXPECT_TRUE(GetInputEvent(0, c.bytes, &c.port));  // a peek leaves it
  EXPECT_TRUE(GetInputEvent(1, c.bytes, &c.port));
  EXPECT_FALSE(GetInputEvent(1, c.bytes, &c.port));
}

TEST_F(MidiInputTest, WhatTheLoopbackDeliversEntersTheRing) {
  setenv("HOST_MIDI", "loopback", 1);
  InitMidiPorts(false);
  ASSERT_GE(InputPortCount(), 1);
  ASSERT_NE(OutputPort(1), nullptr);
  GetInputEvent(4711, nullptr, nullptr);
  // The message is packed low byte first: status 0x91, then 0x3E, then 0x40.
  midiOutShortMsg(OutputPort(1)->handle, 0x00403E91);
  std::vector<Cell> cells;
  // Delivery may lag behind the send, so this polls up to 200 times, 2 ms apart, and stops at the
  // first cell.
  for (int i = 0; i < 200 && cells.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    cells = TakeAll();
  }
  // Closed ahead of the checks because a failed ASSERT returns from the test at once.
  CloseMidiPorts();
  ASSERT_EQ(cells.size(), 1u);
  EXPECT_EQ(cells[0].bytes[0], 0x91);
  EXPECT_EQ(cells[0].bytes[5], 0x3E);
  EXPECT_EQ(cells[0].bytes[4], 0x40);
  EXPECT_EQ(cells[0].port, 0);
}

}  // namespace
}  // namespace kestrom::testing
