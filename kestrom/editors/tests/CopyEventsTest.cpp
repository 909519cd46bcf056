// The Copy Events command's modes over the cycle range of a sequence, its
// settings in the song and the front window's sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kestrom/editors/CopyEvents.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/song/UndoClipboard.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using kestrom::testing::SongTest;

constexpr int32_t kTick = 0x100;
constexpr int32_t kBarTicks = 3840;

class CopyEventsTest : public SongTest {
 protected:
  using Notes = std::vector<std::pair<int32_t, int>>;  // (ticks from bar 1, key)
  // Notes at bar 1 (60), bar 2 (61), bar 2 beat 2 (62), bar 3 (63) and
  // bar 4 (64); the cycle is bar 2 to bar 3.
  int32_t MakeSong() {
    const int32_t seq = NewSequence();
    const std::pair<int32_t, int> notes[] = {{0, 60}, {3840, 61}, {4800, 62}, {7680, 63}, {11520, 64}};
    for (const auto& [ticks, key] : notes) AddNote(seq, kBar1 + ticks * kTick, static_cast<uint8_t>(key), 100, 240 * kTick);
    SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + kBarTicks * kTick);
    SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 2 * kBarTicks * kTick);
    return seq;
  }
  Notes NotesOf(int32_t seq) {
    Notes out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if (e[0] == 0x90) out.push_back({(static_cast<int32_t>(GetU32(e) & ~0xFFu) - kBar1) / kTick, e[5] & 0x7F});
    std::sort(out.begin(), out.end());
    return out;
  }
};

TEST_F(CopyEventsTest, EachModeOverTheCycleRange) {
  struct Case {
    uint8_t mode;
    int destinationBar;  // 1-based
    int16_t repeat;
    Notes expected;
  };
  const std::vector<Case> cases = {
      // Three copies, one cycle length apart, merged.
      {kCopyMerge, 4, 2,
       {{0, 60}, {3840, 61}, {4800, 62}, {7680, 63}, {11520, 61}, {11520, 64}, {12480, 62}, {15360, 61},
        {16320, 62}, {19200, 61}, {20160, 62}}},
      // The destination range is cleared first.
      {kCopyReplace, 4, 0, {{0, 60}, {3840, 61}, {4800, 62}, {7680, 63}, {11520, 61}, {12480, 62}}},
      // What lies from the destination on moves later to make room.
      {kCopyInsert, 3, 0, {{0, 60}, {3840, 61}, {4800, 62}, {7680, 61}, {8640, 62}, {11520, 63}, {15360, 64}}},
      {kMoveMerge, 4, 0, {{0, 60}, {7680, 63}, {11520, 61}, {11520, 64}, {12480, 62}}},
      {kMoveReplace, 4, 0, {{0, 60}, {7680, 63}, {11520, 61}, {12480, 62}}},
      {kMoveInsert, 3, 0, {{0, 60}, {7680, 61}, {8640, 62}, {11520, 63}, {15360, 64}}},
      // What lies between moves towards the source; one copy.
      {kMoveRotate, 4, 3, {{0, 60}, {3840, 63}, {7680, 64}, {11520, 61}, {12480, 62}}},
      {kMoveRotate, 1, 0, {{0, 61}, {960, 62}, {3840, 60}, {7680, 63}, {11520, 64}}},
      // The destination's events change places with the source's.
      {kDirectSwap, 4, 0, {{0, 60}, {3840, 64}, {7680, 63}, {11520, 61}, {12480, 62}}},
      // The cycle is cut out and the gap closed; the destination is ignored.
      {kRemoveCycle, 7, 2, {{0, 60}, {3840, 63}, {7680, 64}}},
      // A destination before the cycle: the copies go earlier.
      {kCopyMerge, 1, 0, {{0, 60}, {0, 61}, {960, 62}, {3840, 61}, {4800, 62}, {7680, 63}, {11520, 64}}},
  };
  for (const Case& c : cases) {
    const int32_t seq = MakeSong();
    CopySettings s;
    s.source = seq;
    s.entered = kBar1 + (c.destinationBar - 1) * kBarTicks * kTick;
    s.mode = c.mode;
    s.repeat = c.repeat;
    StoreCopySettings(s);
    EXPECT_EQ(CopyEventsCommand(), 1) << kCopyModeNames[c.mode];
    EXPECT_EQ(NotesOf(seq), c.expected) << kCopyModeNames[c.mode] << " to bar " << c.destinationBar;
    EXPECT_STREQ(UndoLabel(), "Copy Events");
    EXPECT_EQ(ReadCopySettings().destination, s.entered);  // the entered destination is taken
  }
}

TEST_F(CopyEventsTest, WithoutASourceNothingRunsAndSettingsReadBackBounded) {
  const int32_t seq = MakeSong();
  CopySettings s;
  s.source = -1;
  StoreCopySettings(s);
  EXPECT_EQ(CopyEventsCommand(), 0);
  EXPECT_EQ(NotesOf(seq).size(), 5u);
  Song()[kCopyModeField] = 200;
  Put16(Song() + kCopyRepeatField, static_cast<uint16_t>(-5));
  EXPECT_EQ(ReadCopySettings().mode, kRemoveCycle);
  EXPECT_EQ(ReadCopySettings().repeat, 0);
}

TEST_F(CopyEventsTest, NoFrontSequenceAsksForAWindow) {
  EXPECT_EQ(FrontSeqNumber(false), -1);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(FrontSeqNumber(true), -1);
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"[1][Please open or|top a window which|contains a sequence or folder][ OK ]"}));
}

}  // namespace
