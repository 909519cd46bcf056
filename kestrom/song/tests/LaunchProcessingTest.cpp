// The playback parameters of launches: their combination, applying them to
// the events below a folder, loops turned into copies, and the questions
// the merge and the audition ask of them.
#include <gtest/gtest.h>

#include <vector>

#include "kestrom/song/EventEditing.h"
#include "kestrom/song/LaunchProcessing.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Checks how the playback parameters of nested launches are combined, written into events,
// compared and resolved. Each test builds a small tree below the root folder, with launches
// holding parameters and leading to sequences or further folders. The functions under test mostly
// act on selected launches, so the Launch helper selects by default. Positions and lengths are in
// 1/256 ticks, which makes a bar 3840 * 256 = 0xF0000.
constexpr int32_t kBar = 0xF0000;

class LaunchProcessingTest : public kestrom::testing::SongTest {
 protected:
  int32_t Origin() { return Get32(Song() + SongField::FolderOrigin); }
  // Inserts a launch under the structure lock, then sets its parameters and selection.
  // LaunchParams lists velocity, transposition, dynamics and gate in that order.
  uint8_t* Launch(int32_t folder, int32_t position, int track, int32_t seq, LaunchParams p, bool selected = true) {
    StructLock();
    uint8_t* e = InsertNewLaunch(folder, position, seq, track, false);
    StructUnlock();
    EXPECT_NE(e, nullptr);
    SetLaunchParams(e, p);
    if (selected) e[5] |= 0x80;
    // Looks the launch up again by its sequence, so a test should launch a sequence once per
    // folder if it wants this very launch back.
    return FindLaunchEvent(ObjectEvents(GetSeq(folder)), seq);
  }
  std::vector<uint8_t*> LaunchesOf(int32_t folder) {
    std::vector<uint8_t*> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(folder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch) out.push_back(e);
    return out;
  }
};

// Velocities add and stop at 127 either way. Transpositions add and move by octaves until they
// fit: 140 - 24 = 116. For dynamics and gate 6 is neutral, so 10 and 10 give 10 + 10 - 6 = 14, and
// results stay within 0 and 14.
TEST_F(LaunchProcessingTest, Combination) {
  struct Case {
    LaunchParams a, b, expected;
  } cases[] = {
      {{10, 5, 6, 6}, {-3, 7, 6, 6}, {7, 12, 6, 6}},
      {{100, 100, 10, 12}, {100, 40, 10, 12}, {127, 116, 14, 14}},  // 140 folds to 116
      {{-100, -100, 0, 0}, {-100, -45, 2, 1}, {-127, -121, 0, 0}},  // -145 folds to -121
  };
  for (const Case& c : cases) {
    const LaunchParams r = CombineLaunchParams(c.a, c.b);
    EXPECT_EQ(r.velocity, c.expected.velocity);
    EXPECT_EQ(r.transpose, c.expected.transpose);
    EXPECT_EQ(r.dynamics, c.expected.dynamics);
    EXPECT_EQ(r.gate, c.expected.gate);
  }
}

TEST_F(LaunchProcessingTest, ParametersGoIntoTheEventsBelow) {
  // Root -> folder (transpose +12) -> sequence (velocity +10, delay 10 ticks).
  const int32_t folder = NewSequence();
  // A folder is a sequence with the folder bit set; it also needs a track before launches can be
  // placed on one.
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  InsertTrack(folder, -1, 64);
  const int32_t seq = NewSequence();
  uint8_t* note = AddNote(seq, kBar1, 60, 100, 960 * 256);
  ASSERT_NE(note, nullptr);
  AddEvent(seq, kBar1 + 256, 0xA0, 61, 40);
  Put16(GetSeq(seq) + 70, 10);
  Launch(folder, Origin(), 1, seq, {10, 0, 6, 6});
  Launch(kRootFolder, Origin(), 1, folder, {0, 12, 6, 6});
  const int32_t other = NewSequence();
  AddNote(other, kBar1, 50, 90, 256 * 100);
  Launch(kRootFolder, Origin(), 2, other, {0, 12, 6, 6}, false);  // not selected: left alone

  // The outer +12 and the inner +10 both reach the note: pitch 60 becomes 72 and velocity 100
  // becomes 110. The delay of 10 ticks moves it by 2560 units, and its length stays.
  ApplyLaunchParams(kRootFolder, kApplyNotes | kApplyDelay);
  uint8_t* n = FirstHead(ObjectEvents(GetSeq(seq)));
  EXPECT_EQ(Get32(n) & ~0xFF, kBar1 + 10 * 256);
  EXPECT_EQ(n[5] & 0x7F, 72);
  EXPECT_EQ(n[4], 110);
  EXPECT_EQ(GetEventLength(n), 960 * 256);
  uint8_t* pressure = NextEvent(n);
  // Byte 5 of a polyphonic pressure event is a pitch too, so it moves along from 61 to 73.
  EXPECT_EQ(pressure[5] & 0x7F, 73);
  // What has gone into the events is cleared from the sequence and the launches, or it would take
  // effect twice in playback.
  EXPECT_EQ(Get16(GetSeq(seq) + 70), 0);
  for (uint8_t* l : {LaunchesOf(kRootFolder)[0], LaunchesOf(folder)[0]}) {
    const LaunchParams p = LaunchParamsOf(l);
    EXPECT_EQ(p.transpose, 0);
    EXPECT_EQ(p.velocity, 0);
  }
  EXPECT_EQ(FirstHead(ObjectEvents(GetSeq(other)))[5] & 0x7F, 50);

  // With the transposition kept on the launches, pitches stay.
  uint8_t* again = LaunchesOf(folder)[0];
  SetLaunchParams(again, {0, 5, 6, 6});
  again[5] |= 0x80;
  ApplyLaunchParams(folder, kApplyNotes | kApplyKeepTranspose);
  EXPECT_EQ(FirstHead(ObjectEvents(GetSeq(seq)))[5] & 0x7F, 72);
  EXPECT_EQ(LaunchParamsOf(LaunchesOf(folder)[0]).transpose, 5);
}

// A one-bar sequence looped for 3.5 bars becomes four launches a bar apart, with the loop flag
// gone from all of them. With sharing on, the second launch uses the same sequence; otherwise it
// gets a copy.
TEST_F(LaunchProcessingTest, LoopsBecomeCopies) {
  for (bool share : {false, true}) {
    SCOPED_TRACE(share);
    const int32_t folder = NewSequence();
    GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
    InsertTrack(folder, -1, 64);
    SetSeqLength(folder, 16 * kBar);
    const int32_t seq = NewSequence();
    SetSeqLength(seq, kBar);
    AddNote(seq, kBar1, 60, 100, 256 * 100);
    uint8_t* l = Launch(folder, Origin(), 1, seq, {});
    l[5] |= 0x02;
    // The loop's extent is stored as a negative number at offset 6.
    Put32(l + 6, static_cast<uint32_t>(-(7 * kBar / 2)));  // the loop ends 3.5 bars on
    LoopToCopies(folder, l, share);
    const auto launches = LaunchesOf(folder);
    ASSERT_EQ(launches.size(), 4u);
    for (int i = 0; i < 4; ++i) {
      EXPECT_EQ(Get32(launches[i]) & ~0xFF, Origin() + i * kBar);
      EXPECT_FALSE(launches[i][5] & 0x02);
    }
    EXPECT_EQ(Get16(launches[0] + 12), seq);
    EXPECT_EQ(Get16(launches[1] + 12) == seq, share);
    // The last pass is half a bar long, so it needs its own sequence even when sharing. Shortening
    // the shared one would cut the other passes as well.
    EXPECT_NE(Get16(launches[3] + 12), seq);
    EXPECT_EQ(GetSeqLength(Get16(launches[3] + 12)), kBar / 2);
    EXPECT_EQ(GetSeqLength(seq), kBar);
  }
}

TEST_F(LaunchProcessingTest, MergeFlagsAndInstruments) {
  const int32_t a = NewSequence(), b = NewSequence();
  Launch(kRootFolder, Origin(), 1, a, {10, 3, 6, 6});
  Launch(kRootFolder, Origin() + kBar, 1, b, {10, 3, 6, 6});
  // Bit 0x400 reports that the velocities agree and 0x200 that the transpositions do. Both are set
  // here; changing one velocity leaves 0x200, and changing one transposition leaves 0x400.
  EXPECT_EQ(PrepareMergeParams(kRootFolder), 0x600 | 0x06);
  EXPECT_EQ(SelectedLaunchesDiffer(kRootFolder), 0);
  SetLaunchParams(LaunchesOf(kRootFolder)[1], {20, 3, 6, 6});
  EXPECT_EQ(PrepareMergeParams(kRootFolder), 0x200 | 0x06);
  SetLaunchParams(LaunchesOf(kRootFolder)[1], {10, 4, 6, 6});
  // Gives the second launch another instrument as well, and the launches now count as different.
  Put16(LaunchesOf(kRootFolder)[1] + 16, 68);
  EXPECT_EQ(PrepareMergeParams(kRootFolder), 0x400 | 0x26);
  EXPECT_EQ(SelectedLaunchesDiffer(kRootFolder), 1);
  // A folder after the first selected launch: no merge parameters.
  GetSeq(b)[SeqField::FolderFlags] |= kFolderBit;
  EXPECT_EQ(PrepareMergeParams(kRootFolder), 0);
}

TEST_F(LaunchProcessingTest, EffectiveParametersFromTheRootDown) {
  const int32_t folder = NewSequence();
  GetSeq(folder)[SeqField::FolderFlags] |= kFolderBit;
  InsertTrack(folder, -1, 64);
  const int32_t seq = NewSequence();
  Launch(folder, Origin(), 1, seq, {5, 2, 8, 6});
  uint8_t* top = Launch(kRootFolder, Origin(), 1, folder, {5, 10, 8, 6});
  Put16(top + 16, 72);
  const EffectiveParams e = EffectiveLaunchParams(seq);
  // Both levels add up: velocity 5 + 5, transposition 2 + 10, dynamics 8 + 8 - 6. The instrument
  // is the one set on the outer launch.
  EXPECT_EQ(e.params.velocity, 10);
  EXPECT_EQ(e.params.transpose, 12);
  EXPECT_EQ(e.params.dynamics, 10);
  EXPECT_EQ(e.instrument, 72);
  // A sequence without a parent launch: the record track's instrument, 16
  // when there is no such track.
  const int32_t lone = NewSequence();
  Put16(Song() + SongField::RecordFolder, kRootFolder);
  Put16(Song() + SongField::RecordTrack, 1);
  Put16(GetTrackEntry(kRootFolder, 1) + 6, 76);
  EXPECT_EQ(EffectiveLaunchParams(lone).instrument, 76);
  EXPECT_EQ(EffectiveLaunchParams(lone).params.transpose, 0);
  // The root has no track 99, so the lookup falls back to 16 instead of reading past the track
  // list.
  Put16(Song() + SongField::RecordTrack, 99);
  EXPECT_EQ(EffectiveLaunchParams(lone).instrument, 16);
}

}  // namespace
