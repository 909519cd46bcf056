// Event output: the instrument transform, the bank-select methods and the
// search of a recorded pair, the song-position message and the channel
// state capture.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "kestrom/song/EventOutput.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;
using Message = std::array<uint8_t, 3>;  // status, data 1, data 2

// Captures what the output routines send, without a real engine: the hook set in SetUp appends
// each outgoing event to sent_ and its port to ports_, index for index, and instrument_ is a raw
// byte object that tests edit between sends.
class EventOutputTest : public SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    // An event cell keeps data 1 in byte 5, whose bit 7 is the selection mark, and data 2 in byte
    // 4. The recorder masks the mark and swaps the two into MIDI order, so expectations read as
    // plain messages. A null object is recorded as port -1.
    EngineOutputHook() = [this](const uint8_t* e, const uint8_t* object) {
      sent_.push_back({e[0], static_cast<uint8_t>(e[5] & 0x7F), e[4]});
      ports_.push_back(object ? object[EnvField::Port] : -1);
    };
    // An instrument on port 2 with open ranges.
    instrument_.fill(0);
    instrument_[EnvField::Port] = 2;
    instrument_[EnvField::Channel] = 0xFF;  // keep the channel
    instrument_[72] = 0;
    instrument_[73] = 127;
    instrument_[78] = 1;
    instrument_[79] = 127;
  }
  // The output hook captures this fixture and outlives it, so it is cleared before the object
  // goes. PositionOutput is reset too, because a remembered position would suppress a nearby
  // song-position message in the next test.
  void TearDown() override {
    EngineOutputHook() = nullptr;
    SyncOutputHook() = nullptr;
    PositionOutput() = SongPositionOutput{};
    SongTest::TearDown();
  }
  // Wraps the bank number v in a controller 32 event on channel 4 and collects what BankSelect
  // passes to its callback, so sent_ stays untouched.
  std::vector<Message> Bank(int method, int v) {
    std::vector<Message> out;
    uint8_t e[6] = {0xB3, 0, 0, 0, static_cast<uint8_t>(v), 32};
    BankSelect(method, e, nullptr, [&](uint8_t* m) { out.push_back({m[0], static_cast<uint8_t>(m[5] & 0x7F), m[4]}); });
    return out;
  }
  std::vector<Message> sent_;
  std::vector<int> ports_;
  std::array<uint8_t, 300> instrument_{};
};

TEST_F(EventOutputTest, BankSelectMethods) {
  // Some methods calculate the value they send. Method 4 sends a program change of 127 - v, so
  // bank 10 gives 117; method 6 adds 80 for CC 0, so bank 3 gives 83; method 9 brackets its
  // program change with CC 31 at 64 and then 0.
  struct Case {
    int method, v;
    std::vector<Message> messages;
  } const cases[] = {
      {1, 5, {{0xB3, 0, 5}, {0xB3, 32, 0}}},
      {2, 5, {{0xB3, 32, 5}}},
      {4, 2, {{0xC3, 0, 125}}},
      {4, 10, {{0xC3, 0, 117}}},
      {6, 3, {{0xB3, 0, 83}, {0xB3, 32, 0}}},
      {9, 7, {{0xB3, 31, 64}, {0xC3, 0, 7}, {0xB3, 31, 0}}},
      {10, 3, {{0xB3, 0, 81}, {0xB3, 32, 2}}},
      {10, 9, {{0xB3, 0, 86}, {0xB3, 32, 0}}},
      {11, 12, {{0xB3, 0, 84}, {0xB3, 32, 5}}},
      {12, 45, {{0xB3, 0, 126}, {0xB3, 32, 0}}},
      {12, 62, {{0xB3, 32, 62}}},
      {14, 73, {{0xB3, 0, 63}, {0xB3, 32, 67}}},
      {20, 4, {{0xB3, 32, 4}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Bank(c.method, c.v), c.messages) << c.method << " " << c.v;
}

TEST_F(EventOutputTest, FindBankNumber) {
  // A recorded pair as method 10 sends it for bank 5, selection marks set.
  uint8_t pair[12] = {0xB0, 0, 0, 0, 83, 0x80 | 0, 0xB0, 0, 0, 0, 0, 0x80 | 32};
  EXPECT_EQ(FindBankNumber(10, pair), 5);
  EXPECT_EQ(pair[5], 0x80);  // marks restored
  EXPECT_EQ(pair[11], 0x80 | 32);
  pair[4] = 90;  // CC 0 = 90 is bank 13, which sends CC 32 = 0, not 1
  pair[10] = 1;
  EXPECT_EQ(FindBankNumber(10, pair), -1);
  pair[6] = 0xC0;
  EXPECT_EQ(FindBankNumber(10, pair), -1);
}

// Transposing past either end moves the key back by octaves, which keeps the note name: 120 + 12 =
// 132 becomes 120, and 5 - 12 = -7 becomes 5. Velocity is clamped instead, 140 to 127 and -20 to
// 1; it stops at 1 because a note-on with velocity 0 means note-off.
TEST_F(EventOutputTest, InstrumentTransform) {
  struct Case {
    int8_t transpose, velocityOffset;
    uint8_t key, velocity;
    bool sent;
    uint8_t outKey, outVelocity;
  } const cases[] = {
      {12, 0, 120, 100, true, 120, 100},  // 132 folds into 116 .. 127
      {-12, 0, 5, 100, true, 5, 100},     // -7 folds into 0 .. 11
      {0, 40, 60, 100, true, 60, 127},
      {0, -120, 60, 100, true, 60, 1},
  };
  for (const Case& c : cases) {
    sent_.clear();
    // Offsets are stored as two's complement bytes, so -12 is written as 244.
    instrument_[67] = static_cast<uint8_t>(c.transpose);
    instrument_[66] = static_cast<uint8_t>(c.velocityOffset);
    uint8_t e[6] = {0x91, 0, 0, 0, c.velocity, c.key};
    InstrumentTransform(e, instrument_.data());
    ASSERT_EQ(sent_.size(), 1u);
    EXPECT_EQ(sent_[0], (Message{0x91, c.outKey, c.outVelocity})) << int(c.transpose) << " " << int(c.key);
    EXPECT_EQ(e[5], c.key);  // the event is restored
    EXPECT_EQ(ports_[0], 2);
  }
  // Outside the key range: dropped. A channel set replaces the event's.
  sent_.clear();
  // The last case left a velocity offset of -120; both offsets are zeroed so that only the key
  // range and the channel affect the next sends.
  instrument_[67] = 0;
  instrument_[66] = 0;
  instrument_[72] = 36;
  uint8_t low[6] = {0x90, 0, 0, 0, 100, 30};
  InstrumentTransform(low, instrument_.data());
  EXPECT_TRUE(sent_.empty());
  // Channels count from 0 here, so 9 turns status 0x90 into 0x99 on output, while the caller's
  // event keeps 0x90.
  instrument_[EnvField::Channel] = 9;
  uint8_t ok[6] = {0x90, 0, 0, 0, 100, 40};
  InstrumentTransform(ok, instrument_.data());
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0][0], 0x99);
  EXPECT_EQ(ok[0], 0x90);
}

TEST_F(EventOutputTest, SendThroughInstrumentGuardsRecursion) {
  int cables = 0;
  // Feeds the event back into the same instrument, as a cable loop would. The nested call must
  // reach neither the cables nor the engine again, hence one count of each below.
  CableOutputHook() = [&](const uint8_t* e, const uint8_t* object) {
    ++cables;
    SendThroughInstrument(const_cast<uint8_t*>(e), const_cast<uint8_t*>(object));  // a loop of cables
  };
  uint8_t e[6] = {0xB0, 0, 0, 0, 100, 7};
  SendThroughInstrument(e, instrument_.data());
  EXPECT_EQ(cables, 1);
  EXPECT_EQ(sent_.size(), 1u);
  EXPECT_EQ(instrument_[EnvField::Flags60] & 0x20, 0);
  // The hook refers to the local counter and TearDown does not clear it, so it has to go before
  // the test returns.
  CableOutputHook() = nullptr;
}

TEST_F(EventOutputTest, CaptureChannelState) {
  std::array<uint8_t, 300> mixer{};
  // Bytes 214 to 217 hold four assignable controller numbers. With 7 among them, the volume value
  // lands at 142 + channel and the fixed volume slot at 94 + channel stays 0.
  mixer[214] = 74;  // an assignable controller number wins over the fixed ones
  mixer[215] = 7;
  mixer[216] = 80;
  mixer[217] = 81;
  mixer[EnvField::Port] = 1;
  struct Step {
    uint8_t status, d1, d2;
  } const steps[] = {{0xC2, 0, 17}, {0xB2, 7, 90}, {0xB2, 0, 3}, {0xB2, 32, 4}, {0xB2, 74, 55}, {0x92, 60, 100}};
  for (const Step& s : steps) {
    uint8_t e[6] = {s.status, 0, 0, 0, s.d2, s.d1};
    CaptureChannelState(e, mixer.data());
  }
  EXPECT_EQ(mixer[174 + 2], 17);
  EXPECT_EQ(mixer[142 + 2], 90);  // controller 7 went to the assignable slot
  EXPECT_EQ(mixer[94 + 2], 0);
  // Bank values take two bytes per channel, CC 0 first and CC 32 after it, so channel index 2
  // starts at 234 + 4.
  EXPECT_EQ(mixer[234 + 4], 3);
  EXPECT_EQ(mixer[235 + 4], 4);
  EXPECT_EQ(mixer[158 + 2], 55);
  EXPECT_EQ(mixer[266 + 2], 0x90);
  EXPECT_EQ(GetU16(mixer.data() + 228), 1u << 2);
  EXPECT_EQ(mixer[232], 0x01 | 0x20 | 0x40);
  EXPECT_EQ(sent_.size(), 6u);  // every event goes on
}

TEST_F(EventOutputTest, ChaseSendSchedulesTheNoteEnd) {
  std::vector<std::array<int, 4>> player;
  WavePlayerInputHook() = [&](int s, int d1, int d2, int delay) { player.push_back({s, d1, d2, delay}); };
  struct Scheduled {
    uint8_t velocity;
    uint32_t time;
    int flags;
  };
  std::vector<Scheduled> scheduled;
  EngineSchedulerHook() = [&](uint8_t* e, void (*handler)(uint8_t*, uint8_t*), uint32_t time, int flags) {
    EXPECT_EQ(handler, &ChaseSend);
    // Copies the velocity during the call, because ChaseSend puts the original value back into the
    // same cell afterwards.
    scheduled.push_back({e[4], time, flags});
  };
  EnginePlayPosition() = kBar1;
  std::array<uint8_t, 100> object{};
  uint8_t note[12] = {0x90, 0, 0, 0, 100, 60};
  // The continuation cell stores the length negated, with bit 31 set: 0x3C00 becomes 0xFFFFC400.
  // Subtracting that word in unsigned arithmetic wraps round to adding 0x3C00, so the expected end
  // time is kBar1 + 0x3C00.
  Put32(note + 6, 0x80000000u | ((0u - 0x3C00u) & 0x7FFFFF00u));
  ChaseSend(note, object.data());
  ASSERT_EQ(scheduled.size(), 1u);
  EXPECT_EQ(scheduled[0].velocity, 0);  // arrives later as a note-on of velocity 0
  EXPECT_EQ(scheduled[0].time, static_cast<uint32_t>(kBar1) - GetU32(note + 6));
  EXPECT_EQ(scheduled[0].flags, 3);
  EXPECT_EQ(note[4], 100);  // restored
  uint8_t volume[6] = {0xB0, 0, 0, 0, 90, 7};
  ChaseSend(volume, object.data());
  EXPECT_EQ(object[76], 0x01);
  ASSERT_EQ(player.size(), 2u);
  EXPECT_EQ(player[1], (std::array<int, 4>{0xB0, 7, 90, OutputDelayMs()}));
  EXPECT_EQ(EnvObjectHandler(21), &ChaseSend);
  WavePlayerInputHook() = nullptr;
  EngineSchedulerHook() = nullptr;
}

TEST_F(EventOutputTest, SongPositionMessage) {
  SetEngineSong(Song());
  Song()[347] = 3;
  std::vector<uint8_t> sync;
  SyncOutputHook() = [&](uint8_t b) { sync.push_back(b); };
  // 61440 is a sixteenth of a bar (3840 << 8 = 983040), the unit of the MIDI song position. Five
  // of them past bar 1 give a low byte of 5 and a high byte of 0.
  SendSongPosition(kBar1 + 5 * 61440);
  ASSERT_EQ(sent_.size(), 1u);
  EXPECT_EQ(sent_[0], (Message{0xF2, 5, 0}));
  EXPECT_EQ(ports_[0], 3);
  // Close to the last position: nothing again.
  SendSongPosition(kBar1 + 5 * 61440 + 0x1000);
  EXPECT_EQ(sent_.size(), 1u);
  // Playing: the start message once.
  Song()[SongField::PlayFlag] = 1;
  Put32(Song() + SongField::SongPosition, kBar1);
  // Both jumps are far from the last position sent, yet the start byte 0xFA may go out only with
  // the first.
  SendSongPosition(kBar1 + 200 * 61440);
  SendSongPosition(kBar1 + 400 * 61440);
  EXPECT_EQ(sync, std::vector<uint8_t>({0xFA}));
  EXPECT_EQ(EnvObjectHandler(22), &CaptureChannelState);
  EXPECT_EQ(EnvObjectHandler(0), &InstrumentTransform);
}

}  // namespace
