// The wait for a system exclusive reply at the input, the interface's
// parameter values and the sync window's value texts.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/editors/SyncWindow.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/ShellServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/Tempo.h"

namespace {

using kestrom::testing::EngineTest;

class SyncWindowTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ResetInputRing();
    GetInputEvent(4711, nullptr, nullptr);
  }
  void Receive(const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) ParseMidiByte(b, 0);
  }
};

const uint8_t kParamReply[] = {0xF0, 0x00, 0x20, 0x31, 0x64, 0x13, 0x00, 0x00, 0x01, 0x22, 0x00, 0xFF};

TEST_F(SyncWindowTest, TheReplyIsFoundAfterOtherInputAndItsValueRead) {
  // A note, another device's message, then the reply: its value bytes 03 0C.
  Receive({0x90, 0x3C, 0x40});
  Receive({0xF0, 0x00, 0x20, 0x31, 0x64, 0x13, 0x00, 0x00, 0x01, 0x20, 0x00, 0x07, 0x07, 0xF7});
  Receive({0xF0, 0x00, 0x20, 0x31, 0x64, 0x13, 0x00, 0x00, 0x01, 0x22, 0x00, 0x03, 0x0C, 0xF7});
  std::vector<uint8_t> rest;
  ASSERT_TRUE(WaitSysExReply(kParamReply, 40, &rest));
  ASSERT_GE(rest.size(), 2u);
  EXPECT_EQ(NibbleValue(rest[0], rest[1]), 0x3C);
}

TEST_F(SyncWindowTest, WithoutAReplyTheWaitEndsInTimeAndTheScanKeepsItsValues) {
  const uint32_t start = SysTicks();
  std::vector<uint8_t> rest;
  EXPECT_FALSE(WaitSysExReply(kParamReply, 8, &rest));
  EXPECT_LT(SysTicks() - start, 2000u);  // 8 ticks asked: a wait without end would not come back
  // Input that keeps coming but never matches does not hold the wait.
  for (int i = 0; i < 50; ++i) Receive({0xF0, 0x00, 0x20, 0x31, 0x64, 0x13, 0x00, 0x00, 0x01, 0x21, 0x00, 0x01, 0x01, 0xF7});
  EXPECT_FALSE(WaitSysExReply(kParamReply, 8, &rest));

  ScannedInterface().settings[1] = 9;
  ScannedInterface().version = "1.2.3";
  ScanInterface();
  EXPECT_EQ(ScannedInterface().settings[1], 9);
  EXPECT_TRUE(ScannedInterface().version.empty());  // the version is asked for again
}

TEST(SyncWindowTexts, ValueTextsAndCodes) {
  EXPECT_EQ(ScanValueText(6), "6");
  EXPECT_EQ(ScanValueText(5), "Scan ");
  EXPECT_EQ(ScanValueText(0), " off");
  EXPECT_EQ(AllValueText(0x7F), "All ");
  EXPECT_EQ(AllValueText(12), "12");
  struct Case {
    int status, code;
  };
  for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{8, 1}, Case{0, 0}, Case{0xF1, 2}, Case{3, 0}})
    EXPECT_EQ(SyncStateCode(c.status), c.code) << c.status;
  EXPECT_EQ(SyncSourceOfEntry(0), 0);
  EXPECT_EQ(SyncSourceOfEntry(1), 8);
  EXPECT_EQ(SyncSourceOfEntry(2), 1);
  EXPECT_EQ(SyncSourceOfEntry(3), 2);
  EXPECT_EQ(NibbleValue(0x03, 0x0C), 0x3C);
  EXPECT_EQ(NibbleValue(0x7F, 0x7A), 0xFA);
}

}  // namespace

namespace {

// The sync reference rows: the first tempo event's position and the time
// code it plays at, read and changed.
TEST_F(SyncWindowTest, TheReferenceIsTheFirstTempoEvent) {
  EnsureDefaultTempo();
  int32_t position = 0, smpte = 0;
  ASSERT_TRUE(SyncReference(&position, &smpte));
  EXPECT_EQ(position, kBar1);
  // A new time code: the position there plays at it.
  ASSERT_EQ(SetSyncReferenceSmpte(3600 * 25 * 80), 1);
  ASSERT_TRUE(SyncReference(&position, &smpte));
  EXPECT_EQ(smpte, 3600 * 25 * 80);
  EXPECT_EQ(PositionToSmpte(kBar1, Song()), 3600 * 25 * 80);
  // Moved past a later tempo change, the list stays in order.
  InsertTempoChange(0, kBar1 + 2 * 3840 * 256, 0, 1400000, 1, false);
  ASSERT_EQ(SetSyncReferencePosition(kBar1 + 4 * 3840 * 256), 1);
  int32_t last = 0;
  for (uint8_t* e = FirstHead(ObjectEvents(SeqTableEntry(kTempoTable, 0))); e; e = NextEvent(e)) {
    EXPECT_GE(static_cast<int32_t>(GetU32(e) & ~0xFFu), last);
    last = static_cast<int32_t>(GetU32(e) & ~0xFFu);
  }
  EXPECT_EQ(SetSyncReferencePosition(-256), 0);
  EXPECT_EQ(SetSyncReferenceSmpte(-1), 0);
}

// The delay typed into the window moves the transmitted time code: the
// time sent at 00:01:01:03 (rounded down and four frames ahead, 00:01:01:07)
// plus the delay.
TEST_F(SyncWindowTest, TheMtcDelayMovesTheTransmittedTime) {
  struct Case {
    int delay, shown;
    int frames;  // the time sent, in frames from 00:00:00:00
  } cases[] = {{0, 0, 61 * 25 + 7},
               {2, 2, 61 * 25 + 9},
               {-3, -3, 61 * 25 + 4},
               {500, 99, 61 * 25 + 7 + 99},  // 99 frames at most either way
               {-500, -99, 61 * 25 + 7 - 99}};
  uint8_t* s = Song();
  s[EngineSongField::SyncFlags] |= 0x10 | 1;
  s[EngineSongField::SmpteFormat] = 1;  // 25 fps
  s[EngineSongField::MtcOutPort] = 3;
  for (const Case& c : cases) {
    SetMtcDelayFrames(c.delay);
    EXPECT_EQ(MtcDelayFrames(), c.shown);
    ResetLog();
    EngineClock().smpte = 80 * 25 * 61 + 80 * 3;
    SetUpMtcOutput(s);
    for (int i = 0; i < 8; ++i) SendNextQuarterFrame(s);
    std::vector<int> n;
    for (const auto& m : Log()) n.push_back(std::stoi(m.bytes.substr(3), nullptr, 16) & 15);
    ASSERT_EQ(n.size(), 8u);
    const int frames = n[0] | n[1] << 4, seconds = n[2] | n[3] << 4, minutes = n[4] | n[5] << 4;
    EXPECT_EQ((minutes * 60 + seconds) * 25 + frames, c.frames) << c.delay;
  }
  SetMtcDelayFrames(0);
}

// The delay is one of the preferences, which are written whole at the end
// and read at the start: typed, it is in the block; read from a file, it
// is the delay shown and sent.
TEST_F(SyncWindowTest, TheMtcDelayIsKeptInThePreferences) {
  SetMtcDelayFrames(7);
  EXPECT_EQ(Get16(PrefsBlock() + kPrefsMtcOffset), 7 * 80);
  SetMtcDelayFrames(-2);
  EXPECT_EQ(static_cast<int16_t>(Get16(PrefsBlock() + kPrefsMtcOffset)), -2 * 80);
  Put16(PrefsBlock() + kPrefsMtcOffset, 3 * 80);
  EXPECT_EQ(MtcDelayFrames(), 3);
  EXPECT_EQ(MtcOffsetPreference(), 240);
  SetMtcDelayFrames(0);
  EXPECT_EQ(Get16(PrefsBlock() + kPrefsMtcOffset), 0);
}

}  // namespace
