// Songs and Standard MIDI Files dropped on an arrange folder: their root
// folder's objects land at the bar under the mouse on the track under it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "kestrom/audio/RegionPlacement.h"
#include "kestrom/editors/ArrangeWindow.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/SongFile.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr int32_t kBar = 3840 << 8;

void Be32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}
// A format 1 file at 96 ticks a quarter: per track a list of (tick, key)
// notes of one quarter.
Bytes MidiFile(const std::vector<std::vector<std::pair<int, int>>>& tracks, int format = 1) {
  Bytes b = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, static_cast<uint8_t>(format), 0, static_cast<uint8_t>(tracks.size()),
             0, 96};
  for (const auto& notes : tracks) {
    Bytes t;
    int now = 0;
    for (auto [tick, key] : notes) {
      const int delta = tick - now;
      if (delta >= 128) t.push_back(static_cast<uint8_t>(0x80 | (delta >> 7)));
      t.insert(t.end(), {static_cast<uint8_t>(delta & 0x7F), 0x90, static_cast<uint8_t>(key), 100, 0x60, 0x80,
                         static_cast<uint8_t>(key), 0});
      now = tick + 96;
    }
    t.insert(t.end(), {0x00, 0xFF, 0x2F, 0x00});
    b.insert(b.end(), {'M', 'T', 'r', 'k'});
    Be32(b, static_cast<uint32_t>(t.size()));
    b.insert(b.end(), t.begin(), t.end());
  }
  return b;
}

// A launch of the root folder as (position, track, the positions of its
// notes, their keys).
struct Launch {
  int32_t position;
  int track;
  std::vector<std::pair<int32_t, int>> notes;
  auto operator<=>(const Launch&) const = default;
};
std::ostream& operator<<(std::ostream& o, const Launch& l) {
  o << "(" << l.position << ", track " << l.track << ":";
  for (auto [p, k] : l.notes) o << " " << p << "/" << k;
  return o << ")";
}

// A root launch's place in song time (the root folder's launches count from
// the song's folder origin).
int32_t InSongTime(int32_t position) { return position - LaunchPosition(kRootFolder, kBar1) + kBar1; }

// The launches with their positions in song time, the notes in their
// sequence's own time; sorted.
std::vector<Launch> RootLaunches() {
  std::vector<Launch> out;
  for (uint8_t* l = FirstHead(ObjectEvents(GetSeq(kRootFolder))); l; l = NextEvent(l)) {
    if (l[0] != kStatusLaunch) continue;
    Launch launch{InSongTime(Get32(l) & ~0xFF), -Get16(l + 14), {}};
    const int32_t seq = Get16(l + 12);
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(seq))); e; e = NextEvent(e))
      if ((e[0] & 0xF0) == kStatusNote) launch.notes.emplace_back(Get32(e) & ~0xFF, e[5] & 0x7F);
    out.push_back(launch);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// What `after` holds beyond `before` (both sorted).
std::vector<Launch> Added(const std::vector<Launch>& before, const std::vector<Launch>& after) {
  std::vector<Launch> out;
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(), std::back_inserter(out));
  return out;
}

class DroppedSongTest : public kestrom::testing::SongTest {
 protected:
  int Drop(const Bytes& data, int track, int32_t position) {
    return InsertDroppedSong(data.data(), static_cast<int64_t>(data.size()), "drop.mid", kRootFolder, track, position);
  }
};

TEST_F(DroppedSongTest, AMidiFileLandsAtTheBarAndTrackUnderTheMouse) {
  // Two tracks, the first from its second bar (tick 384): the import
  // launches it a bar after the second, which is the first object (on
  // track 2): that one lands on the bar and track under the mouse, the
  // other a bar later on the track above it.
  const Bytes file = MidiFile({{{384, 60}, {480, 62}}, {{0, 48}}});
  struct Case {
    int track;
    int32_t position;  // the song position under the mouse
    int32_t at;        // the bar it lands on
  } cases[] = {
      {3, kBar1 + 4 * kBar, kBar1 + 4 * kBar},
      {3, kBar1 + 4 * kBar + 1000 * 256, kBar1 + 4 * kBar},  // inside bar 5: its start
      {2, kBar1 + 5 * kBar - 256, kBar1 + 4 * kBar},        // the bar's last tick
      {6, kBar1, kBar1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.track);
    SCOPED_TRACE(c.position);
    const std::vector<Launch> before = RootLaunches();
    ASSERT_EQ(Drop(file, c.track, c.position), 0);
    EXPECT_TRUE(Alerts().empty());
    const std::vector<Launch> after = RootLaunches();
    // What the folder had stays as it was; two objects come.
    ASSERT_EQ(after.size(), before.size() + 2);
    const std::vector<Launch> added = Added(before, after);
    // The notes stay where the import put them in their sequences: from
    // each sequence's bar 1, a quarter (960 ticks) apart.
    const std::vector<Launch> expected = {
        {c.at, c.track, {{kBar1, 48}}},
        {c.at + kBar, c.track - 1, {{kBar1, 60}, {kBar1 + 960 * 256, 62}}},
    };
    EXPECT_EQ(added, expected);
  }
}

TEST_F(DroppedSongTest, ASongBlockLandsLikeAMidiFile) {
  // Another song: a sequence with two notes on its track 2 at bar 3.
  Handle other = NewHandleClear(kBlockSize);
  ASSERT_NE(other, nullptr);
  uint8_t* song = CurrentSong();
  const uint32_t size = SongBlockSize(song);
  AttachSongBlock(reinterpret_cast<uint8_t*>(other->data), kBlockSize);
  NewEmptySong();
  uint8_t* l = InsertNewLaunch(kRootFolder, kBar1 + 2 * kBar, -1, 2, false);
  ASSERT_NE(l, nullptr);
  const int32_t seq = Get16(l + 12);
  for (auto [at, key] : {std::pair{kBar1 + 2 * kBar, 64}, std::pair{kBar1 + 2 * kBar + 480 * 256, 67}}) {
    uint8_t note[12] = {};
    Put32(note, static_cast<uint32_t>(at | kStatusNote));
    note[4] = 90;
    note[5] = static_cast<uint8_t>(key);
    Put32(note + 6, static_cast<uint32_t>(-(240 << 8)));
    ASSERT_NE(InsertEventIntoSeq(kSeqTable, seq, at, note, false), nullptr);
  }
  const uint8_t* block = reinterpret_cast<uint8_t*>(other->data);
  const Bytes data(block, block + GetTrueSongSize(block));
  ClearCurrentSong();
  AttachSongBlock(song, size);
  Alerts();

  auto withVersion = [&](int16_t version) {
    Bytes b = data;
    Put16(b.data() + SongField::Version, static_cast<uint16_t>(version));
    return b;
  };
  const std::string refused = "[1][\"other.MSP\"|Read error!|Illegal format of file][Abort]";
  const struct {
    const char* what;
    Bytes bytes;
    bool lands;
    std::vector<std::string> first;  // what the song check says before
  } cases[] = {
      {"as saved", data, true, {}},
      {"the newest version read", withVersion(kNewestLoadedVersion), true, {}},
      {"a newer version", withVersion(kNewestLoadedVersion + 1), false, {}},
      {"an older version", withVersion(kSongFileVersion - 1), false, {}},
      {"the header and no more", Bytes(data.begin(), data.begin() + kSongFileMinimum), false, {}},
      // Its sequences lie behind what the file holds: their lists end
      // nowhere (walking them went past the block).
      {"cut after the header", Bytes(data.begin(), data.begin() + kSongFileMinimum + 400), false,
       {"[3][Damaged song!|Its recording area was damaged and has been made new.][OK]"}},
  };
  // Cut anywhere, the song is refused with the folder as it was, or what the
  // song check kept of it lands (nothing, or the whole object when the cut
  // took only what follows its used data).
  for (size_t cut = kSongFileMinimum + 1; cut < data.size(); cut += 97) {
    SCOPED_TRACE(cut);
    const std::vector<Launch> before = RootLaunches();
    const int r = InsertDroppedSong(data.data(), static_cast<int64_t>(cut), "other.MSP", kRootFolder, 4, kBar1);
    EXPECT_EQ(CurrentSong(), song);
    const std::vector<Launch> after = RootLaunches();
    if (r == -1) {
      EXPECT_EQ(after, before);
      ASSERT_FALSE(Alerts().empty());
    } else {
      EXPECT_EQ(r, 0);
      EXPECT_TRUE(after == before || Added(before, after).size() == 1);
      Alerts();
    }
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<Launch> before = RootLaunches();
    const int r = InsertDroppedSong(c.bytes.data(), static_cast<int64_t>(c.bytes.size()), "other.MSP", kRootFolder,
                                    4, kBar1 + 6 * kBar + 77 * 256);
    EXPECT_EQ(CurrentSong(), song);
    if (!c.lands) {
      EXPECT_EQ(r, -1);
      std::vector<std::string> alerts = c.first;
      alerts.push_back(refused);
      EXPECT_EQ(Alerts(), alerts);
      EXPECT_EQ(RootLaunches(), before);
      continue;
    }
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(Alerts().empty());
    // The notes keep their places in the launched sequence's own time.
    const int32_t at = kBar1 + 6 * kBar, was = kBar1 + 2 * kBar;
    EXPECT_EQ(Added(before, RootLaunches()), (std::vector<Launch>{{at, 4, {{was, 64}, {was + 480 * 256, 67}}}}));
    EXPECT_EQ(RootLaunches().size(), before.size() + 1);
  }
  DisposeHandle(other);
}

TEST_F(DroppedSongTest, WhatCannotBeReadChangesNothing) {
  // A song's magic and nothing of a song behind it.
  Bytes damaged(5000, 0);
  Put32(damaged.data(), kSongMagic);
  const struct {
    Bytes data;
    int result;
    std::vector<std::string> alerts;
  } cases[] = {
      {MidiFile({{{0, 60}}}, 2), -1, {"[1][\"drop.mid\"|Only format 0 or 1|can be read][Exit]"}},
      {Bytes{'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0, 96}, -1, {"[1][\"drop.mid\"|Data Conflict in MIDI File][Exit]"}},
      {damaged, -1, {"[1][\"drop.mid\"|Read error!|Illegal format of file][Abort]"}},
      {Bytes{'M', 'T', 'h', 'd'}, -1, {"[1][\"drop.mid\"|Data Conflict in MIDI File][Exit]"}},
      {Bytes{'M', 'T', 'h'}, 0, {}},  // too short to be either
      {Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0}, 0, {}},
  };
  uint8_t* song = CurrentSong();
  const std::vector<Launch> before = RootLaunches();
  const int16_t quiet = QuietWord();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.result);
    EXPECT_EQ(Drop(c.data, 2, kBar1 + 2 * kBar), c.result);
    EXPECT_EQ(Alerts(), c.alerts);
    EXPECT_EQ(CurrentSong(), song);
    EXPECT_EQ(QuietWord(), quiet);
    EXPECT_EQ(RootLaunches(), before);
  }
}

}  // namespace
