// The transport window's options, text sizes and layout sizes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "kestrom/editors/TransportWindow.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

TEST(TransportWindowTest, TextSizeSteps) {
  struct Case {
    int from;
    bool larger;
    int to;
  };
  const Case cases[] = {{2, true, 17}, {17, false, 16}, {16, false, 2}, {0, false, 0}, {1, true, 2},
                        {23, true, 23}, {22, true, 23}, {16, true, 17}, {2, false, 1}};
  for (const Case& c : cases) EXPECT_EQ(TransportSizeStep(c.from, c.larger), c.to) << c.from << " " << c.larger;
  TransportViewState s;
  s.sizeIndex = 2;
  TransportViewOption(s, 5);
  EXPECT_EQ(s.sizeIndex, 17);
  TransportViewOption(s, 3);
  TransportViewOption(s, 3);
  EXPECT_EQ(s.sizeIndex, 2);
}

TEST(TransportWindowTest, SectionOptions) {
  TransportViewState s;
  TransportViewOption(s, 11);
  EXPECT_EQ(s.showFlags, 0x18);
  EXPECT_EQ(s.showFlags2, 0x0F);
  EXPECT_EQ(TransportViewOption(s, 0x200 | 0x10), 1);
  TransportViewOption(s, 13);
  EXPECT_EQ(s.showFlags, 0);
  EXPECT_EQ(s.showFlags2, 0);
  EXPECT_EQ(TransportViewOption(s, 0x200 | 0x10), 0);
  // The SMPTE-only display, then the bar-only display: bars only remain.
  TransportViewOption(s, 0x20);
  EXPECT_EQ(s.showFlags, 0x20);
  TransportViewOption(s, 0x40);
  EXPECT_EQ(s.showFlags, 0x40);
  // Another code leaves the large display and toggles its own bit.
  TransportViewOption(s, 0x08);
  EXPECT_EQ(s.showFlags, 0x08);
  TransportViewOption(s, 0x08);
  EXPECT_EQ(s.showFlags, 0);
}

TEST(TransportWindowTest, LayoutSizes) {
  struct Case {
    int16_t flags, flags2;
    int w, h;
    int width, height;
    bool compact;
  };
  const Case cases[] = {
      // Wide: 39w + 40 + 13h by 4h + 7, plus h for bit 1 and two button rows for bit 0.
      {0, 0, 7, 12, 39 * 7 + 40 + 13 * 12 + 8, 4 * 12 + 7 + 6, false},
      {2, 0, 7, 12, 39 * 7 + 40 + 13 * 12 + 8, 5 * 12 + 7 + 6, false},
      {3, 0, 7, 12, 39 * 7 + 40 + 13 * 12 + 8, 5 * 12 + 7 + 2 * 18 - 1 + 6, false},
      // A cell lower than 12 counts as 12.
      {0, 0, 5, 9, 39 * 5 + 40 + 13 * 12 + 8, 4 * 12 + 7 + 6, false},
      // Compact: h + 1 and each section's width, 2h + 4 high.
      {0, 0x0F, 7, 12, 13 + (12 * 12 + 9) + (12 * 12 + 8) + 2 * (14 * 7 + 6) + 8, 2 * 12 + 4 + 6, true},
      {0x18, 0, 7, 12, 13 + (15 * 7 + 6) + (10 * 7 + 15) + 8, 2 * 12 + 4 + 6, true},
      {0x18, 0x0F, 8, 16,
       17 + (12 * 16 + 9) + (12 * 16 + 8) + 2 * (14 * 8 + 6) + (15 * 8 + 6) + (10 * 8 + 15) + 8, 2 * 16 + 4 + 6, true},
  };
  for (const Case& c : cases) {
    TransportViewState s;
    s.showFlags = c.flags;
    s.showFlags2 = c.flags2;
    const TransportSize size = LayoutTransport(s, c.w, c.h);
    EXPECT_EQ(size.width, c.width) << c.flags << " " << c.flags2;
    EXPECT_EQ(size.height, c.height) << c.flags << " " << c.flags2;
    EXPECT_EQ(size.compact, c.compact) << c.flags << " " << c.flags2;
  }
}

TEST(TransportWindowTest, SizeIndexQueriesAndLimits) {
  TransportView() = TransportViewState{};
  EXPECT_EQ(SetTransportSize(0x200 | 0), 1);
  EXPECT_EQ(SetTransportSize(18), 1);
  EXPECT_EQ(SetTransportSize(0x200 | 18), 1);
  EXPECT_EQ(SetTransportSize(0x200 | 0), 0);
  EXPECT_EQ(SetTransportSize(5), 0);  // 3..16 are no sizes
  EXPECT_EQ(TransportView().sizeIndex, 18);
  TransportView() = TransportViewState{};
}

}  // namespace

namespace {

class TransportSwitchTest : public kestrom::testing::SongTest {};

TEST_F(TransportSwitchTest, TheSwitchRowActs) {
  uint8_t* s = Song();
  int before = 0;
  // Drop: the skip setting, taken over as the skip mode; twice is off again.
  ASSERT_EQ(TransportSwitch(7), 1);
  EXPECT_EQ(s[EngineSongField::CycleSkipSetting], 1);
  EXPECT_EQ(SongByte(s, EngineSongField::CycleSkip), 1);
  TransportSwitch(7);
  EXPECT_EQ(SongByte(s, EngineSongField::CycleSkip), 0);
  // Replace: the setting, copied to the replace mode.
  updates::PostedMessages(&before);
  ASSERT_EQ(TransportSwitch(8), 1);
  EXPECT_EQ(s[kReplaceSettingField], 1);
  EXPECT_EQ(SongByte(s, kReplaceModeField), 1);
  int count = 0;
  const updates::UpdateMessage* m = updates::PostedMessages(&count);
  ASSERT_GT(count, before);
  EXPECT_EQ(m[count - 1].code, 269);
  // Solo: the solo command (its state follows the setting).
  ASSERT_EQ(TransportSwitch(9), 1);
  EXPECT_EQ(s[kSoloSettingField], 1);
  EXPECT_EQ(s[kSoloStateField], 1);
  TransportSwitch(9);
  EXPECT_EQ(s[kSoloStateField], 0);
  // Sync: from internal to SMPTE when nothing was used before (with its
  // alert without auto sync), back to internal, then to the source before.
  SetSongByte(s, EngineSongField::SyncSource, 0);
  s[EngineSongField::SyncBefore] = 0;
  s[EngineSongField::SyncFlags] &= ~2;
  ASSERT_EQ(TransportSwitch(10), 1);
  EXPECT_EQ(SongByte(s, EngineSongField::SyncSource), kSmpteSyncSource);
  EXPECT_EQ(Alerts().size(), 1u);
  TransportSwitch(10);
  EXPECT_EQ(SongByte(s, EngineSongField::SyncSource), 0);
  EXPECT_EQ(s[EngineSongField::SyncBefore], kSmpteSyncSource);
  s[EngineSongField::SyncBefore] = 1;
  TransportSwitch(10);
  EXPECT_EQ(SongByte(s, EngineSongField::SyncSource), 1);
  // Buttons that are no switches.
  EXPECT_EQ(TransportSwitch(3), 0);
  EXPECT_EQ(TransportSwitch(11), 0);
}

}  // namespace

namespace {

TEST(TransportLayoutTest, TheCompactFieldsArePlacedOnce) {
  InitTransportLayout();
  ASSERT_TRUE(TransportLayoutReady());
  const TransportFieldPlace* f = CompactTransportFields();
  // Two rows a line apart; the second copy of the four is a cell narrower.
  EXPECT_EQ(f[0].y, f[2].y);
  EXPECT_EQ(f[1].y, f[3].y);
  EXPECT_EQ(f[1].y - f[0].y, f[0].height + 1);
  EXPECT_EQ(f[0].width * 7, f[4].width * 8);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(f[i].height, f[i + 4].height);
}

class TransportFollowTest : public kestrom::testing::SongTest {};

TEST_F(TransportFollowTest, TheWindowFollowsTheEnginesSong) {
  WindowRec window{};
  SetEngineSong(nullptr);
  EXPECT_FALSE(TransportIdle(&window));  // another song plays
  SetEngineSong(Song());
  EXPECT_TRUE(TransportIdle(&window));   // drawn anew for it, once
  EXPECT_FALSE(TransportIdle(&window));
  EXPECT_FALSE(TransportIdle(nullptr));
}

TEST_F(TransportFollowTest, TheSyncSwitchBlinksWhileWaitingForTimeCode) {
  uint8_t* s = Song();
  SyncTimeOutSetting() = false;
  SetSongByte(s, EngineSongField::SyncSource, 0);
  EXPECT_FALSE(SyncSwitchLit());
  SetSongByte(s, EngineSongField::SyncSource, kSmpteSyncSource);
  EXPECT_TRUE(SyncSwitchLit());
  // With the time-out setting it goes on and off (looked at for a while).
  SyncTimeOutSetting() = true;
  bool on = false, off = false;
  for (int i = 0; i < 60 && !(on && off); ++i) {
    (SyncSwitchLit() ? on : off) = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  EXPECT_TRUE(on && off);
  SetSongByte(s, EngineSongField::SyncSource, 1);  // MIDI clock: steady
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(SyncSwitchLit());
  SyncTimeOutSetting() = false;
}

}  // namespace
