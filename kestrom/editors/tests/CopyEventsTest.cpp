// The Copy Events command's modes over the cycle range of a sequence, its
// settings in the song and the front window's sequence.
#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "kestrom/editors/CopyEvents.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/song/SeqTree.h"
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

namespace {

class CopyEventsLaunchTest : public CopyEventsTest {
 protected:
  // The sequence launched in the root folder on a track at a bar.
  uint8_t* LaunchInRoot(int32_t seq, int track, int bar) {
    uint8_t* e = AddLaunch(kRootFolder, kBar1 + (bar - 1) * kBarTicks * kTick, track, seq);
    Put32(GetSeq(seq) + SeqField::Parent, static_cast<uint32_t>(kRootFolder));
    return e;
  }
  std::vector<int32_t> RootLaunches() {
    std::vector<int32_t> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch) out.push_back(GetU16(e + 12));
    return out;
  }
  // Song positions (ticks from bar 1) of a sequence's notes as they play.
  Notes Playing(int32_t seq) {
    Notes out;
    for (auto [ticks, key] : NotesOf(seq)) out.push_back({ticks + static_cast<int32_t>(GetSeqStart(seq) / kTick), key});
    return out;
  }
};

TEST_F(CopyEventsLaunchTest, TheLaunchOptionPutsTheCopiesIntoANewLaunch) {
  const int32_t seq = MakeSong();
  LaunchInRoot(seq, 1, 1);
  const Notes before = NotesOf(seq);
  CopySettings s;
  s.source = seq;
  s.entered = kBar1 + 3 * kBarTicks * kTick;  // bar 4
  s.option = 1;
  s.repeat = 1;
  StoreCopySettings(s);
  ASSERT_EQ(CopyEventsCommand(), 1);
  EXPECT_EQ(NotesOf(seq), before);  // the source keeps its events
  const std::vector<int32_t> launches = RootLaunches();
  ASSERT_EQ(launches.size(), 2u);
  const int32_t copy = launches[0] == seq ? launches[1] : launches[0];
  // Two copies of the cycle (bar 2) play at bars 4 and 5.
  EXPECT_EQ(Playing(copy), (Notes{{11520, 61}, {12480, 62}, {15360, 61}, {16320, 62}}));
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && GetU16(e + 12) == copy) {
      EXPECT_FALSE(e[5] & 0x80);  // not selected
    }
}

TEST_F(CopyEventsLaunchTest, ADestinationBeforeTheSequenceStartMovesItsStart) {
  const int32_t seq = MakeSong();
  // The sequence's bar 1 plays at bar 3 of the song.
  LaunchInRoot(seq, 1, 3);
  Put32(GetSeq(seq) + SeqField::StartOffset, static_cast<uint32_t>(2 * kBarTicks * kTick));
  const Notes before = Playing(seq);
  CopySettings s;
  s.source = seq;
  s.entered = kBar1 + kBarTicks * kTick;  // song bar 2: before the sequence's start
  s.mode = kCopyMerge;
  StoreCopySettings(s);
  // The cycle: song bars 4 to 5 (the sequence's bar 2).
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + 3 * kBarTicks * kTick);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 4 * kBarTicks * kTick);
  ASSERT_EQ(CopyEventsCommand(), 1);
  // Its start moved to the destination's bar; every event plays where it
  // did, and the copy lands at song bar 2.
  EXPECT_LE(GetSeqStart(seq), kBarTicks * kTick);
  Notes expected = before;
  expected.push_back({3840, 61});
  expected.push_back({4800, 62});
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Playing(seq), expected);
}

TEST_F(CopyEventsLaunchTest, ExcludedTracksAreLeftOut) {
  const int32_t a = MakeSong();
  const int32_t b = MakeSong();
  uint8_t* la = LaunchInRoot(a, 1, 1);
  la[5] |= 0x80;
  uint8_t* lb = LaunchInRoot(b, 2, 1);
  lb[5] |= 0x80;
  GetSeq(kRootFolder)[SeqField::FolderFlags] |= kFolderBit;
  ASSERT_NE(GetTrackEntry(kRootFolder, 2), nullptr);
  GetTrackEntry(kRootFolder, 2)[2] |= 0x20;  // track 2 is excluded
  CopySettings s;
  s.source = kRootFolder;
  s.entered = kBar1 + 3 * kBarTicks * kTick;
  StoreCopySettings(s);
  ASSERT_EQ(CopyEventsCommand(), 1);
  EXPECT_EQ(NotesOf(a).size(), 7u);  // two copied
  EXPECT_EQ(NotesOf(b).size(), 5u);  // untouched
}

}  // namespace
