// Activity meters: the level an event gives, the row (or strip) it lands
// on, the decay in time and the bar a level shows.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestrom/editors/TrackMeters.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

class TrackMetersTest : public kestrom::testing::SongTest {
 protected:
  // Plays one event from a track that plays a sequence through an object.
  void Play(int32_t sequence, int32_t object, uint8_t status, uint8_t data1, uint8_t data2) {
    PlayTrack track;
    track.sequence = sequence;
    track.object = object;
    uint8_t cell[12] = {};
    cell[0] = status;
    cell[5] = data1;
    cell[4] = data2;
    Put32(cell + 6, 0x80000000u | ((0u - 240u * 256u) & 0x7FFFFF00u));
    OutputEvent(Song(), cell, object, &track, kBar1);
  }
  int32_t Launched(int32_t folder, int track) {
    const int32_t seq = NewSequence();
    AddLaunch(folder, kBar1, track, seq);
    Put32(GetSeq(seq) + SeqField::Parent, static_cast<uint32_t>(folder));
    return seq;
  }
};

TEST(ActivityLevelTest, EventsGiveTheirLevels) {
  struct Case {
    uint8_t status, data1, data2;
    int level;
  };
  const Case cases[] = {
      {0x90, 60, 100, -50},          // a note: half its velocity (rounded up)
      {0x93, 60, 127, -64},
      {0x90, 60, 1, -1},
      {0x90, 60, 0, kReleaseMark},   // a note-on without velocity ends a note
      {0x80, 60, 64, kReleaseMark},
      {0xB0, 7, 100, 0xB0 / 16 - 127},
      {0xE5, 0, 64, 0xE5 / 16 - 127},
      {0xA0, 60, 10, 0xA0 / 16 - 127},
      {0x70, 1, 1, 0},               // no meter for meta events
  };
  for (const Case& c : cases) EXPECT_EQ(ActivityLevel(c.status, c.data1, c.data2), c.level) << std::hex << +c.status;
}

TEST_F(TrackMetersTest, EventsLandOnTheRowThatShowsTheirSequence) {
  const int32_t root = kRootFolder;
  const int32_t a = Launched(root, 2);
  // A folder on track 3 whose sequence plays inside it.
  const int32_t folder = Launched(root, 3);
  const int32_t inner = Launched(folder, 1);
  const int32_t loose = NewSequence();  // launched nowhere
  ActivityMeters m;
  EXPECT_FALSE(ReadActivity(m, root));  // the first look starts from now
  Play(a, 64, 0x90, 60, 90);
  Play(inner, 68, 0x90, 62, 40);
  Play(loose, 72, 0x90, 64, 100);
  EXPECT_TRUE(ReadActivity(m, root));
  EXPECT_EQ(m.levels, (std::map<int32_t, int>{{2, -45}, {3, -20}}));
  // A lower bar leaves the higher one; a release waits until it ran out.
  Play(a, 64, 0x90, 60, 10);
  Play(a, 64, 0x80, 60, 0);
  EXPECT_FALSE(ReadActivity(m, root));
  EXPECT_EQ(m.levels[2], -45);
  Play(inner, 68, 0x90, 62, 120);
  EXPECT_TRUE(ReadActivity(m, root));
  EXPECT_EQ(m.levels[3], -60);
  // The mixer's meters: by object.
  ActivityMeters byObject;
  ReadActivity(byObject, -1);
  Play(a, 64, 0x90, 60, 90);
  Play(loose, 72, 0xB0, 7, 100);
  EXPECT_TRUE(ReadActivity(byObject, -1));
  EXPECT_EQ(byObject.levels, (std::map<int32_t, int>{{64, -45}, {72, 0xB0 / 16 - 127}}));
  EXPECT_EQ(TrackShowingSequence(root, inner), 3);
  EXPECT_EQ(TrackShowingSequence(root, loose), 0);
}

TEST_F(TrackMetersTest, TheRowIsSearchedUpToFiveFoldersUp) {
  // A chain of folders under the root's track 4, each inside the one before.
  int32_t outer = Launched(kRootFolder, 4);
  std::vector<int32_t> chain = {outer};
  for (int i = 0; i < 6; ++i) chain.push_back(outer = Launched(outer, 1));
  // chain[k] lies k folders below the launch on track 4.
  EXPECT_EQ(TrackShowingSequence(kRootFolder, chain[5]), 4);
  EXPECT_EQ(TrackShowingSequence(kRootFolder, chain[6]), 0);
  EXPECT_EQ(TrackShowingSequence(-1, chain[0]), 0);
}

TEST_F(TrackMetersTest, LevelsDecayInTime) {
  const int32_t a = Launched(kRootFolder, 1);
  ActivityMeters m;
  ReadActivity(m, kRootFolder);
  Play(a, 64, 0x90, 60, 19);  // -10
  EXPECT_TRUE(StepActivity(m, kRootFolder, 1000));
  EXPECT_EQ(m.levels[1], -10);
  // One step every kTicksPerDecayStep ticks: a tick short of two steps gives one.
  const uint32_t oneStep = 1000 + 2 * kTicksPerDecayStep - 1;
  EXPECT_TRUE(StepActivity(m, kRootFolder, oneStep));
  EXPECT_EQ(m.levels[1], -9);
  EXPECT_FALSE(StepActivity(m, kRootFolder, oneStep));  // nothing due: nothing to draw
  EXPECT_TRUE(StepActivity(m, kRootFolder, 1100));
  EXPECT_TRUE(m.levels.empty());
  EXPECT_FALSE(StepActivity(m, kRootFolder, 1200));
  // A release mark counts down from the top as well.
  Play(a, 64, 0x80, 60, 0);
  StepActivity(m, kRootFolder, 1300);
  EXPECT_EQ(m.levels[1], kReleaseMark);
  StepActivity(m, kRootFolder, 1300 + kTicksPerDecayStep * (kReleaseMark - 64));
  EXPECT_EQ(m.levels[1], 64);
}

TEST(MeterBarTest, BarsFitTheirRows) {
  struct Case {
    int level, rowHeight, height;
    bool peak;
  };
  const Case cases[] = {
      {-50, 128, 50, false},  // tall rows show the level itself
      {-50, 40, 38, false},   // limited to the row
      {-50, 20, 18, false},   // halved, then limited
      {-30, 30, 15, false},
      {-30, 12, 10, false},   // thirded
      {-9, 12, 5, false},     // at least 5
      {kReleaseMark, 20, 0, true},
      {30, 20, 0, false},     // a counting level below the mark shows nothing
      {0, 20, 0, false},
  };
  for (const Case& c : cases) {
    const MeterBar bar = MeterBarOf(c.level, c.rowHeight);
    EXPECT_EQ(bar.height, c.height) << c.level << " in " << c.rowHeight;
    EXPECT_EQ(bar.peak, c.peak) << c.level;
  }
}

}  // namespace
