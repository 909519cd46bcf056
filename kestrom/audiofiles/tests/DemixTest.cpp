#include "kestrom/audiofiles/Demix.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/FolderTracks.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

class DemixTest : public kestrom::testing::SongTest {
 protected:
  void TearDown() override {
    DemixByNote() = false;
    SongTest::TearDown();
  }
  // A sequence of notes (status with its channel, key) launched selected
  // on a track of the root folder; its launch.
  uint8_t* Launched(int track, const std::vector<std::pair<uint8_t, uint8_t>>& notes, int32_t* seq) {
    *seq = NewSequence();
    int32_t at = kBar1;
    for (const auto& [status, key] : notes) {
      AddNote(*seq, at, key, 100, 256 * 240);
      // AddNote writes a note of channel 1; the channel goes into the status.
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(*seq))); e; e = NextEvent(e))
        if ((Get32(e) & ~0xFF) == at && (e[0] & 0xF0) == 0x90) e[0] = status;
      at += 256 * 480;
    }
    std::memcpy(GetSeq(*seq) + SeqField::Name, "Mixed", 6);
    uint8_t* l = AddLaunch(kRootFolder, kBar1, track, *seq);
    if (l) l[5] |= 0x80;
    return l;
  }
  // The sequences launched in the root folder: name, track, channels.
  struct Placed {
    std::string name;
    int track;
    std::vector<int> channels;
  };
  std::vector<Placed> Sequences() {
    std::vector<Placed> out;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e)) {
      if (e[0] != kStatusLaunch) continue;
      Placed p{SeqName(Get16(e + 12)), -static_cast<int16_t>(Get16(e + 14)), {}};
      for (uint8_t* n = FirstHead(ObjectEvents(GetSeq(Get16(e + 12)))); n; n = NextEvent(n))
        if ((n[0] & 0xF0) == 0x90) p.channels.push_back(n[0] & 0x0F);
      out.push_back(p);
    }
    return out;
  }
};

TEST_F(DemixTest, ASequenceOfOneChannelGivesOneNewSequenceNamedWithIt) {
  int32_t seq = -1;
  uint8_t* l = Launched(1, {{0x92, 60}, {0x92, 62}}, &seq);
  ASSERT_NE(l, nullptr);
  ASSERT_EQ(DemixLaunch(l, kRootFolder), 1);
  const auto placed = Sequences();
  std::vector<std::string> names;
  for (const auto& p : placed) names.push_back(p.name);
  bool found = false;
  for (const auto& p : placed)
    if (p.name == "Mixed*Demixed 03") {
      found = true;
      EXPECT_EQ(p.channels, (std::vector<int>{2, 2}));
    }
  EXPECT_TRUE(found) << ::testing::PrintToString(names);
  // Demixed again, the suffix is not added twice.
  uint8_t* again = nullptr;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
    if (e[0] == kStatusLaunch && SeqName(Get16(e + 12)) == "Mixed*Demixed 03") again = e;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(DemixLaunch(again, kRootFolder), 1);
  for (const auto& p : Sequences()) EXPECT_NE(p.name, "Mixed*Demixed 03*Demixed 03");
}

TEST_F(DemixTest, TheChannelOfTheLaunchsOwnTrackStaysInItsSequence) {
  // Track 1's instrument plays channel 2 and holds the mixed sequence.
  uint8_t* entry = GetTrackEntry(kRootFolder, 1);
  ASSERT_NE(entry, nullptr);
  uint8_t* instrument = GetEnvObject(GetU16(entry + 6));
  ASSERT_TRUE(instrument && instrument != NullObject(Song()));
  instrument[EnvField::Type] = 0;
  instrument[EnvField::Channel] = 1;
  const int own = FindTrackForChannel(kRootFolder, 1);
  ASSERT_EQ(own, 1);
  int32_t seq = -1;
  uint8_t* l = Launched(own, {{0x90, 60}, {0x91, 64}, {0x99, 36}}, &seq);
  ASSERT_NE(l, nullptr);
  const int tracks = GetTrackCount(kRootFolder);
  EXPECT_EQ(DemixLaunch(l, kRootFolder), 2);
  // Channel 2 stays in the sequence; channels 1 and 10 are split off.
  std::map<std::string, std::vector<int>> channels;
  for (const auto& p : Sequences()) channels[p.name] = p.channels;
  EXPECT_EQ(channels["Mixed"], (std::vector<int>{1}));
  EXPECT_EQ(channels["Mixed*Demixed 01"], (std::vector<int>{0}));
  EXPECT_EQ(channels["Mixed*Demixed 10"], (std::vector<int>{9}));
  EXPECT_EQ(channels.count("Mixed*Demixed 02"), 0u);
  // No track plays channels 1 or 10: the new sequences stay on the
  // launch's track and no track is added.
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks);
  for (const auto& p : Sequences()) EXPECT_EQ(p.track, 1) << p.name;
}

TEST_F(DemixTest, ByNoteEachNoteNumberGetsItsOwnSequence) {
  DemixByNote() = true;
  int32_t seq = -1;
  uint8_t* l = Launched(1, {{0x90, 36}, {0x90, 38}, {0x90, 36}}, &seq);
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(DemixLaunch(l, kRootFolder), 2);
  int n37 = 0, n39 = 0;
  for (const auto& p : Sequences()) {
    n37 += p.name == "Mixed*Demixed 37" && p.channels.size() == 2;
    n39 += p.name == "Mixed*Demixed 39" && p.channels.size() == 1;
  }
  EXPECT_EQ(n37, 1);
  EXPECT_EQ(n39, 1);
}

}  // namespace
