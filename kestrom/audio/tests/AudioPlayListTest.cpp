// The audio play list built from a song's audio region events, its loops,
// its limits and alerts, and the segments the region provider hands the engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kestrom/audio/AudioPlayList.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/shell/UpdateMessages.h"
#include "kestrom/song/EventTags.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SequenceAccess.h"
#include "kestrom/song/tests/SongFixture.h"

namespace AF = AudioFileField;
namespace RF = RegionField;

namespace {

// 16 positions per sample: exact both ways.
int64_t TestSamplesBetween(int32_t from, int32_t to) { return (static_cast<int64_t>(to) - from) / 16; }
int32_t TestPosDelta(int32_t, int32_t samples) { return samples * 16; }
bool TestChannel(const uint8_t* env, int* channel, int* kind) {
  *channel = env[EnvField::Channel];
  *kind = 1;
  return true;
}
bool gSplits = false;

class AudioPlayListTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    PlayListServices& h = PlayListHooks();
    h.channelOfEnv = TestChannel;
    h.deviceSplitsStereo = [](int) { return gSplits; };
    h.streamFileOf = [](int, int32_t file) { return file + 100; };
    h.samplesBetween = TestSamplesBetween;
    h.posDeltaForSamples = TestPosDelta;
    SetPlayListOrigin(kBar1);
    gSplits = false;
  }
  void TearDown() override {
    PlayListHooks() = PlayListServices{};
    SetPlayListCycle(false, 0, 0);
    for (int k = 0; k < kPlayListDeviceKinds; ++k)
      for (int c = 0; c < kPlayListChannels; ++c) {
        PlayChannel& p = PlayChannelOf(k, c);
        while (p.segments) {
          Segment* s = p.segments;
          p.segments = s->next;
          FreeSegment(s);
        }
        p.nodes.clear();
        p.nextNode = 0;
        p.pass = 0;
        p.state = 0;
      }
    SongTest::TearDown();
  }
  // An audio object on a track channel; its number.
  int32_t AudioObject(int channel) {
    uint8_t* entry = NewEnvObject(kAudioObjectType, -1);
    EXPECT_NE(entry, nullptr);
    const int32_t number = static_cast<int32_t>(entry - TableStart(Song(), kEnvTable));
    GetEnvObject(number)[EnvField::Channel] = static_cast<uint8_t>(channel);
    return number;
  }
  int32_t File(int32_t frames, int channels = 1) {
    int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
    uint8_t* r = GetAudioFile(id);
    r[AF::Found] = 1;
    SetAF32(r, AF::Frames, frames);
    SetAF16(r, AF::Channels, static_cast<int16_t>(channels));
    SetAF32(RegionOf(r, 0), RF::Length, frames);
    SetAF32(RegionOf(r, 0), RF::Start, 0);
    return id;
  }
  // An audio region event on track 1 of the root folder at a position
  // (ticks from bar 1; the folder's events count from the song's origin
  // less the root folder's start offset).
  uint8_t* Place(int32_t file, int32_t object, int32_t ticks, int track = 1) {
    const int32_t origin = static_cast<int32_t>(Get32(Song() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
    uint8_t* e = InsertEventCells(GetSeq(kRootFolder), 6, ((ticks << 8) + origin) | kStatusRegionLaunch, 8);
    EXPECT_NE(e, nullptr);
    InitLaunchEvent(e, track, kAudioRegionLaunch, object);
    Put16(e + 12, static_cast<uint16_t>(file));
    Put16(e + 18, 0);
    Put16(e + 22, 0);
    e[4] = 0;
    return e;
  }
  static int32_t Pos(int32_t ticks) { return (ticks << 8) + kBar1; }
};

TEST_F(AudioPlayListTest, EntriesAreSortedAndAnOverlappedEntryEndsAtTheNext) {
  const int32_t obj = AudioObject(2);
  const int32_t a = File(100000), b = File(50000);
  Place(b, obj, 960);
  Place(a, obj, 0);
  ASSERT_EQ(BuildAudioPlayList(), 2);
  const auto& e = AudioPlayListEntries();
  ASSERT_EQ(e.size(), 2u);
  EXPECT_EQ(e[0].file, a);
  EXPECT_EQ(e[0].start, Pos(0));
  EXPECT_EQ(e[0].channel, 2);
  EXPECT_EQ(e[0].kind, 1);
  EXPECT_EQ(e[0].ownEnd, kEndedByNext);
  EXPECT_EQ(e[0].end, Pos(960));
  EXPECT_EQ(e[0].repeats, 0);  // cut, not looped
  EXPECT_EQ(e[1].file, b);
  EXPECT_EQ(e[1].ownEnd, 0);
  EXPECT_EQ(Get16(GetRegionAt(a, 0) + RF::Uses), 1);
  EXPECT_EQ(kPlayListEnd, 0x7FFFFFFF);
  // The channel's nodes, with the device's stream files.
  PlayChannel& c = PlayChannelOf(1, 2);
  ASSERT_EQ(c.nodes.size(), 2u);
  EXPECT_EQ(c.nodes[0].streamFile, a + 100);
  EXPECT_EQ(c.state.load(), 255);
}

TEST_F(AudioPlayListTest, LoopedPlacementsRepeatWithinTheirLimits) {
  const int32_t obj = AudioObject(0), other = AudioObject(1), third = AudioObject(3);
  struct Case {
    int32_t frames, span;  // region length, loop span in positions
    int32_t object;
    int repeats;
  };
  // 20000 frames take 320000 positions a pass.
  const Case cases[] = {{20000, 960000, obj, 2},        // divides exactly: one repeat less
                        {20000, 1000000, other, 3},     // 3.125 passes
                        {11024, 11024 * 16 * 5, third, 0}};  // short regions are not repeated
  int32_t ticks = 0;
  for (const Case& c : cases) {
    uint8_t* e = Place(File(c.frames), c.object, ticks);
    e[5] |= 0x02;
    Put32(e + 6, static_cast<uint32_t>(-c.span));
    ticks += 100;
  }
  ASSERT_EQ(BuildAudioPlayList(), 3);
  const auto& e = AudioPlayListEntries();
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(e[i].repeats, cases[i].repeats) << i;
    EXPECT_EQ(e[i].end - e[i].start, cases[i].span) << i;
  }
  EXPECT_EQ(e[0].step, 320000);
  EXPECT_EQ(PlayChannelOf(1, 0).nodes.size(), 3u);
  EXPECT_EQ(PlayChannelOf(1, 0).nodes[1].start, e[0].start + 320000);

  // The repeat count stops at 400.
  uint8_t* many = Place(File(20000), AudioObject(5), 0);
  many[5] |= 0x02;
  Put32(many + 6, static_cast<uint32_t>(-(320000 * 500)));
  BuildAudioPlayList();
  for (const PlayListEntry& x : AudioPlayListEntries())
    if (x.channel == 5) {
      EXPECT_EQ(x.repeats, kPlayListMaxRepeats);
    }
}

TEST_F(AudioPlayListTest, StereoFilesNeedAnEvenChannelUnlessTheDeviceSplits) {
  const int32_t odd = AudioObject(1), even = AudioObject(4);
  const int32_t st = File(1000, 2);
  Place(st, odd, 0);
  Place(st, even, 0);
  ASSERT_EQ(BuildAudioPlayList(), 2);
  const auto& e = AudioPlayListEntries();
  EXPECT_EQ(e[0].channel, 4);
  EXPECT_EQ(e[1].channel, 5);
  gSplits = true;
  ASSERT_EQ(BuildAudioPlayList(), 2);
  EXPECT_EQ(AudioPlayListEntries()[0].channel, 1);
  EXPECT_EQ(AudioPlayListEntries()[1].channel, 4);
}

TEST_F(AudioPlayListTest, PlacementsOutsideTheLimitsAreDropped) {
  const int32_t file = File(1000);
  const int32_t high = AudioObject(24);
  Place(file, high, 0);
  uint8_t* plain = NewEnvObject(1, -1);
  Place(file, static_cast<int32_t>(plain - TableStart(Song(), kEnvTable)), 0);
  uint8_t* region = Place(file, AudioObject(0), 0);
  Put16(region + 22, 5);  // no such region
  uint8_t* muted = Place(file, AudioObject(6), 0);
  muted[4] = 1;
  EXPECT_EQ(BuildAudioPlayList(), 0);
  EXPECT_EQ(Get16(GetRegionAt(file, 0) + RF::Uses), 3);  // muted and dropped placements still count
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioPlayListTest, ALaunchOnAMissingTrackIsMovedToTrackOne) {
  const int32_t obj = AudioObject(0);
  uint8_t* e = Place(File(1000), obj, 0, 1);
  Put16(e + 14, static_cast<uint16_t>(-900));
  uint8_t* f = Place(File(1000), obj, 10, 1);
  Put16(f + 14, static_cast<uint16_t>(-901));
  BuildAudioPlayList();
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][LAUNCH Event without|associated track found!|Changed to track 1.][EXIT]"});
  uint8_t* first = FirstHead(ObjectEvents(GetSeq(kRootFolder)));
  int moved = 0;
  for (uint8_t* x = first; x && Get32(x) < 0x7F000000; x = NextEvent(x))
    if (x[0] == kStatusRegionLaunch) moved += Get16(x + 14) == -1;
  EXPECT_EQ(moved, 2);
}

// What a song opened holds before any play: its placements counted into the
// regions' uses (a stale stored count replaced), nothing else changed.
TEST_F(AudioPlayListTest, RegionUsesAreCountedWithoutABuild) {
  const int32_t obj = AudioObject(0);
  const int32_t file = File(1000);
  // The song's list of audio files holds it, as an opened song's does.
  SetAF16(GetAudioFile(file), AF::Next, -1);
  SetAF16(Song(), SongField::Word372, static_cast<int16_t>(file));
  ASSERT_EQ(AddRegion(file, 0, false), 1);
  Put16(GetRegionAt(file, 1) + RF::Uses, 5);
  uint8_t* stray = Place(file, obj, 0, 1);
  Put16(stray + 14, static_cast<uint16_t>(-900));  // a launch on a missing track
  Place(file, obj, 10, 1);
  const size_t entries = AudioPlayListEntries().size();
  const bool marked = AudioPlayListMarked();
  const int32_t tracks = GetTrackCount(kRootFolder);
  CountRegionUses();
  EXPECT_EQ(Get16(GetRegionAt(file, 0) + RF::Uses), 2);
  EXPECT_EQ(Get16(GetRegionAt(file, 1) + RF::Uses), 0);
  const AudioCounts c = CountAudioFiles();
  EXPECT_EQ((std::vector<int32_t>{c.files, c.usedFiles, c.regions, c.usedRegions}),
            (std::vector<int32_t>{1, 1, 2, 1}));
  EXPECT_EQ(AudioPlayListEntries().size(), entries);
  EXPECT_EQ(AudioPlayListMarked(), marked);
  EXPECT_EQ(GetTrackCount(kRootFolder), tracks);
  EXPECT_TRUE(Alerts().empty());
  int untouched = 0;
  for (uint8_t* x = FirstHead(ObjectEvents(GetSeq(kRootFolder))); x && Get32(x) < 0x7F000000; x = NextEvent(x))
    if (x[0] == kStatusRegionLaunch) untouched += Get16(x + 14) == -900;
  EXPECT_EQ(untouched, 1);
  // A build counts the same.
  BuildAudioPlayList();
  EXPECT_EQ(Get16(GetRegionAt(file, 0) + RF::Uses), 2);
  EXPECT_EQ(Get16(GetRegionAt(file, 1) + RF::Uses), 0);
}

TEST_F(AudioPlayListTest, InsertedSegmentsCutShiftAndCoverOthers) {
  auto seg = [](int64_t start, int32_t length, int64_t offset) {
    Segment* s = NewSegment();
    s->start = start;
    s->length = length;
    s->fileOffset = offset;
    s->streamFile = static_cast<int32_t>(offset);
    return s;
  };
  auto dump = [](const Segment* s) {
    std::string out;
    for (; s; s = s->next)
      out += std::to_string(s->start) + "+" + std::to_string(s->length) + "@" + std::to_string(s->fileOffset) + " ";
    return out;
  };
  const int freeBefore = FreeSegmentCount();
  Segment* list = nullptr;
  InsertSegment(&list, seg(0, 100, 1000));
  InsertSegment(&list, seg(200, 50, 3000));
  InsertSegment(&list, seg(40, 20, 5000));  // inside the first: cut and continued behind
  EXPECT_EQ(dump(list), "0+40@1000 40+20@5000 60+40@1060 200+50@3000 ");
  InsertSegment(&list, seg(190, 100, 7000));  // covers the one at 200: it goes back to the pool
  EXPECT_EQ(dump(list), "0+40@1000 40+20@5000 60+40@1060 190+100@7000 ");
  InsertSegment(&list, seg(50, 30, 9000));  // shifts the continuation behind it
  EXPECT_EQ(dump(list), "0+40@1000 40+10@5000 50+30@9000 80+20@1080 190+100@7000 ");
  InsertSegment(&list, seg(90, 10, 11000));  // ends where the continuation ends: nothing continues behind it
  EXPECT_EQ(dump(list), "0+40@1000 40+10@5000 50+30@9000 80+10@1080 90+10@11000 190+100@7000 ");
  InsertSegment(&list, seg(0, 20, 13000));  // the same start: the earlier one moves behind it
  EXPECT_EQ(dump(list), "0+20@13000 20+20@1020 40+10@5000 50+30@9000 80+10@1080 90+10@11000 190+100@7000 ");
  while (list) {
    Segment* s = list;
    list = s->next;
    FreeSegment(s);
  }
  EXPECT_EQ(FreeSegmentCount(), freeBefore);
}

TEST_F(AudioPlayListTest, TheProviderHandsTheWindowsSegmentsAndStartsOverOnChange) {
  const int32_t obj = AudioObject(3);
  const int32_t a = File(1000), b = File(500);
  SetAF32(RegionOf(GetAudioFile(a), 0), RF::Start, 10);
  SetAF32(RegionOf(GetAudioFile(a), 0), RF::Length, 990);
  Place(a, obj, 0);
  Place(b, obj, 4000);  // 4000 ticks = 64000 positions... at 16 positions a frame: frame 64000
  BuildAudioPlayList();
  Segment* s = RegionProvider(100, 2000, 1, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start, 100);
  EXPECT_EQ(s->length, 890);
  EXPECT_EQ(s->fileOffset, 110);
  EXPECT_EQ(s->streamFile, a + 100);
  EXPECT_EQ(s->next, nullptr);  // b lies beyond the window
  s = RegionProvider(2000, 70000, 1, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start, 64000);
  EXPECT_EQ(s->fileOffset, 0);
  EXPECT_EQ(PlayPositionInFile(b, 64010), 10);
  EXPECT_EQ(PlayPositionInFile(a, 64010), -1);
  // A region change marks the channel: the provider walks the nodes afresh.
  SetAF32(RegionOf(GetAudioFile(b), 0), RF::Start, 100);
  RegionChanged(b, 0);
  EXPECT_EQ(PlayChannelOf(1, 3).state.load(), 255);
  s = RegionProvider(64000, 70000, 1, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->fileOffset, 100);
}

// What a channel plays, frame by frame, when the engine asks for it window
// by window: the file frame of each engine frame (-1: silence), as
// (stream file, file frame) pairs.
std::vector<std::pair<int32_t, int64_t>> Render(int channel, int64_t from, int64_t frames, int64_t window) {
  std::vector<std::pair<int32_t, int64_t>> out;
  for (int64_t w = from; w < from + frames; w += window) {
    const Segment* list = RegionProvider(w, w + window, 1, channel);
    for (int64_t f = w; f < w + window && f < from + frames; ++f) {
      std::pair<int32_t, int64_t> at{-1, -1};
      for (const Segment* s = list; s; s = s->next)
        if (f >= s->start && f < s->start + s->length) at = {s->streamFile, s->fileOffset + (f - s->start)};
      out.push_back(at);
    }
  }
  return out;
}

TEST_F(AudioPlayListTest, TheCycleRepeatsItsRegionsFromItsStartAtEachWrap) {
  // Frames count 16 to a tick from bar 1. Regions: {tick, frames, region start}.
  struct Region {
    int32_t tick, frames, first;
  };
  struct Case {
    const char* name;
    std::vector<Region> regions;
    bool cycle;
    int32_t left, right, origin;  // ticks
    int64_t window;
  };
  const Case cases[] = {
      {"a region across the cycle start", {{0, 1000, 0}}, true, 20, 50, 0, 64},
      {"a region across the cycle end, odd windows", {{0, 200, 0}, {30, 500, 7}}, true, 20, 50, 0, 333},
      {"windows nearly a pass long", {{22, 100, 0}, {40, 400, 3}}, true, 20, 50, 0, 450},
      {"a start inside the cycle", {{0, 1000, 0}, {45, 100, 0}}, true, 20, 50, 35, 100},
      {"a start before the cycle", {{10, 300, 0}}, true, 20, 50, 5, 128},
      {"no cycle", {{0, 1000, 0}, {30, 500, 0}}, false, 20, 50, 0, 100},
      {"a start behind the cycle's end", {{0, 2000, 0}}, true, 20, 50, 60, 100},
      {"a start at the cycle's end", {{0, 2000, 0}}, true, 20, 50, 50, 100},
      {"locators that enclose nothing", {{0, 2000, 0}}, true, 30, 30, 0, 100},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t obj = AudioObject(5);
    std::vector<int32_t> files;
    for (const Region& r : k.regions) {
      const int32_t f = File(r.frames + r.first);
      SetAF32(RegionOf(GetAudioFile(f), 0), RF::Start, r.first);
      SetAF32(RegionOf(GetAudioFile(f), 0), RF::Length, r.frames);
      Place(f, obj, r.tick);
      files.push_back(f);
    }
    BuildAudioPlayList();
    SetPlayListOrigin(Pos(k.origin));
    SetPlayListCycle(k.cycle, Pos(k.left), Pos(k.right));
    const bool cycles = k.cycle && k.origin < k.right && k.left < k.right;
    EXPECT_EQ(CurrentPlayListCycle().on, cycles);
    // Five passes' worth: the song frame each engine frame stands for.
    const int64_t left = k.left * 16, right = k.right * 16, length = right - left;
    const int64_t frames = (right - k.origin * 16) + 4 * length;
    const auto played = Render(5, 0, frames, k.window);
    int mismatches = 0;
    for (int64_t f = 0; f < frames && mismatches < 5; ++f) {
      int64_t song = k.origin * 16 + f;
      if (cycles && song >= right) song = left + (song - right) % length;
      std::pair<int32_t, int64_t> want{-1, -1};
      for (size_t i = 0; i < k.regions.size(); ++i) {
        const int64_t at = k.regions[i].tick * 16;
        if (song >= at && song < at + k.regions[i].frames) want = {files[i] + 100, song - at + k.regions[i].first};
      }
      if (played[static_cast<size_t>(f)] != want) {
        ++mismatches;
        ADD_FAILURE() << "frame " << f << " (song frame " << song << "): played " << played[static_cast<size_t>(f)].first
                      << "/" << played[static_cast<size_t>(f)].second << ", wanted " << want.first << "/" << want.second;
      }
    }
    TearDown();
    SetUp();
  }
}

TEST_F(AudioPlayListTest, AWalkStartedOverInALaterPassResumesInThatPass) {
  const int32_t obj = AudioObject(2);
  const int32_t a = File(1000);
  Place(a, obj, 0);
  BuildAudioPlayList();
  SetPlayListCycle(true, Pos(20), Pos(50));  // frames 320..800, 480 a pass
  Render(2, 0, 1000, 100);
  // The region changes while the third pass plays: the walk starts over
  // at the window, in the pass that holds it.
  SetAF32(RegionOf(GetAudioFile(a), 0), RF::Start, 10);
  RegionChanged(a, 0);
  const int64_t from = 800 + 2 * 480 + 100;  // 100 frames into the third repeat
  const Segment* s = RegionProvider(from, from + 50, 1, 2);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->start, from);
  EXPECT_EQ(s->fileOffset, 10 + 320 + 100);
  EXPECT_EQ(s->length, 480 - 100);
  // The next repeat follows from the cycle's start.
  s = RegionProvider(from + 50, from + 500, 1, 2);
  ASSERT_NE(s, nullptr);
  ASSERT_NE(s->next, nullptr);
  EXPECT_EQ(s->next->start, 800 + 3 * 480);
  EXPECT_EQ(s->next->fileOffset, 10 + 320);
}

}  // namespace

namespace {

// Locators moved while the provider plays a cycle: what it provided stays,
// its last turn ends at the new right locator, the turns it begins later
// take the new locators; what it provided that the song will not play is
// reported for a refill.
TEST_F(AudioPlayListTest, LocatorsMovedWhilePlayingTakeEffectAtTheNextTurn) {
  constexpr int64_t kOpen = INT64_MAX;
  struct Turn {
    int64_t start, left, right;  // engine frame, song frames
  };
  struct Case {
    const char* name;
    bool on0;
    int32_t left0, right0;  // ticks (16 frames)
    int64_t window, split;  // frames rendered before the change
    bool on1;
    int32_t left1, right1;
    int64_t songTurn;        // the wraps the song made before the change
    int agrees;               // 0: the provider's last turn passed the new right locator (-1: an earlier one)
    std::vector<Turn> turns;  // the last one repeats
  };
  const Case cases[] = {
      {"the right locator moved out in the first turn", true, 20, 50, 100, 200, true, 20, 70, 0, 1,
       {{0, 0, 1120}, {1120, 320, 1120}}},
      {"the left locator moved in the first turn", true, 20, 50, 100, 200, true, 30, 50, 0, 1,
       {{0, 0, 800}, {800, 480, 800}}},
      {"both moved during a later turn", true, 20, 50, 100, 1000, true, 10, 60, 1, 1,
       {{0, 0, 800}, {800, 320, 960}, {1440, 160, 960}}},
      {"the cycle switched off in the first turn", true, 20, 50, 100, 200, false, 0, 0, 0, 1, {{0, 0, kOpen}}},
      {"the cycle switched on", false, 0, 0, 100, 200, true, 20, 50, 0, 1, {{0, 0, 800}, {800, 320, 800}}},
      {"the right locator moved to the frames provided", true, 20, 50, 80, 640, true, 20, 40, 0, 1,
       {{0, 0, 640}, {640, 320, 640}}},
      {"the right locator moved behind the frames provided", true, 20, 50, 80, 720, true, 20, 40, 0, 0, {}},
      {"a wrap provided that the song will not make", true, 20, 50, 400, 1200, true, 20, 60, 0, -1, {}},
      {"a turn provided from a left locator that moved", true, 20, 50, 400, 1200, true, 10, 50, 0, -1, {}},
      {"the cycle switched off after a wrap was provided", true, 20, 50, 400, 1200, false, 0, 0, 0, -1, {}},
      {"a wrap the song already made", true, 20, 50, 400, 1200, true, 10, 60, 1, 1,
       {{0, 0, 800}, {800, 320, 960}, {1440, 160, 960}}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t obj = AudioObject(5);
    const int32_t file = File(4000);
    Place(file, obj, 0);
    BuildAudioPlayList();
    SetPlayListOrigin(Pos(0));
    SetPlayListCycle(k.on0, Pos(k.left0), Pos(k.right0));
    auto played = Render(5, 0, k.split, k.window);
    EXPECT_EQ(FollowPlayListCycle(k.on1, Pos(k.left1), Pos(k.right1), k.songTurn), std::max(k.agrees, 0));
    EXPECT_EQ(TakePlayListCycleMismatch(), k.agrees <= 0);
    EXPECT_EQ(FollowPlayListCycle(k.on1, Pos(k.left1), Pos(k.right1), k.songTurn), -1) << "nothing changed since";
    if (k.agrees <= 0) {
      // The provider's next window finds a last turn that passed it too.
      Render(5, k.split, k.window, k.window);
      EXPECT_EQ(TakePlayListCycleMismatch(), k.agrees == 0);
    } else {
      const auto rest = Render(5, k.split, 3000, k.window);
      played.insert(played.end(), rest.begin(), rest.end());
      EXPECT_FALSE(TakePlayListCycleMismatch()) << "the provider agrees too";
      int mismatches = 0;
      for (int64_t f = 0; f < static_cast<int64_t>(played.size()) && mismatches < 5; ++f) {
        size_t t = 0;
        while (t + 1 < k.turns.size() && k.turns[t + 1].start <= f) ++t;
        const Turn& turn = k.turns[t];
        int64_t song = turn.left + (f - turn.start);
        if (t + 1 == k.turns.size() && turn.right != kOpen && t > 0)
          song = turn.left + (f - turn.start) % (turn.right - turn.left);
        const std::pair<int32_t, int64_t> want = song >= 0 && song < 4000 ? std::pair<int32_t, int64_t>{file + 100, song}
                                                                          : std::pair<int32_t, int64_t>{-1, -1};
        if (played[static_cast<size_t>(f)] != want) {
          ++mismatches;
          ADD_FAILURE() << "frame " << f << ": played " << played[static_cast<size_t>(f)].first << "/"
                        << played[static_cast<size_t>(f)].second << ", wanted song frame " << song;
        }
      }
    }
    TearDown();
    SetUp();
  }
}

// The provider takes locators the user-interface thread gave only for
// turns it has yet to begin; a change that comes after it passed the right
// locator is its own to report.
TEST_F(AudioPlayListTest, TheProviderReportsALastTurnThatPassedTheNewRightLocator) {
  const int32_t obj = AudioObject(5);
  Place(File(4000), obj, 0);
  BuildAudioPlayList();
  SetPlayListOrigin(Pos(0));
  SetPlayListCycle(true, Pos(20), Pos(50));
  Render(5, 0, 600, 100);
  ASSERT_EQ(PlayListTurnCount(), 1);
  EXPECT_EQ(PlayListTurnOf(0).end, 800);
  // The song is said to be behind the frames provided: the check finds the
  // frames provided (600) before the new right locator (640) and agrees...
  EXPECT_EQ(FollowPlayListCycle(true, Pos(20), Pos(40), 0), 1);
  // ...the provider's next window ends the turn there and begins the next.
  Render(5, 600, 100, 100);
  EXPECT_FALSE(TakePlayListCycleMismatch());
  ASSERT_EQ(PlayListTurnCount(), 2);
  EXPECT_EQ(PlayListTurnOf(0).end, 640);
  EXPECT_EQ(PlayListTurnOf(1).start, 640);
  EXPECT_EQ(PlayListTurnOf(1).shift, 640 - 320);
  EXPECT_EQ(PlayListTurnOf(1).end, 640 + 320);
}

}  // namespace

namespace {

// An audio region event inside a sequence, `ticks` from its bar 1.
uint8_t* PlaceIn(int32_t seq, int32_t file, int32_t object, int32_t ticks) {
  uint8_t* e = InsertEventCells(GetSeq(seq), 6, ((ticks << 8) + kBar1) | kStatusRegionLaunch, 8);
  EXPECT_NE(e, nullptr);
  InitLaunchEvent(e, 1, kAudioRegionLaunch, object);
  Put16(e + 12, static_cast<uint16_t>(file));
  Put16(e + 18, 0);
  Put16(e + 22, 0);
  e[4] = 0;
  return e;
}

// A launch of a sequence that loops (loop end `span` ticks after its start,
// or none when 0).
void Loop(uint8_t* launch, int32_t spanTicks) {
  launch[5] |= 0x02;
  Put32(launch + 6, spanTicks ? static_cast<uint32_t>(-(spanTicks << 8)) : kNoLoopEnd);
}

// A looped launch of a sequence repeats the regions it holds every sequence
// length up to its loop end, as the sequencer repeats its MIDI.
TEST_F(AudioPlayListTest, LoopedLaunchesRepeatTheirRegionsToTheLoopEnd) {
  struct Case {
    const char* name;
    bool loops;
    int32_t span;        // loop end, ticks after the launch (0: none, the song's end)
    int32_t songEnd;     // ticks from bar 1 (0: none)
    std::vector<int32_t> regions;  // ticks inside the sequence
    std::vector<int32_t> starts;   // the placements, ticks from bar 1
  };
  // The launch at tick 1000, the sequence 400 ticks long.
  const Case cases[] = {
      {"no loop", false, 0, 0, {0, 100}, {1000, 1100}},
      {"three and a quarter turns", true, 1250, 0, {0, 100}, {1000, 1100, 1400, 1500, 1800, 1900, 2200}},
      {"a region at the loop end is not placed", true, 800, 0, {0}, {1000, 1400}},
      {"no loop end: to the song's end", true, 0, 2600, {50}, {1050, 1450, 1850, 2250}},
      {"nothing to repeat", true, 1400, 0, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t object = AudioObject(4);
    const int32_t file = File(1000);
    const int32_t seq = NewSequence();
    ASSERT_GT(InsertTrack(seq, 1, object), 0);
    SetSeqLength(seq, 400 << 8);
    for (int32_t t : k.regions) PlaceIn(seq, file, object, t);
    uint8_t* launch = AddLaunch(kRootFolder, (Pos(1000) - kBar1) + Get32(Song() + SongField::FolderOrigin) -
                                                 GetSeqStart(kRootFolder), 1, seq);
    ASSERT_NE(launch, nullptr);
    if (k.loops) Loop(launch, k.span);
    Put32(Song() + SongField::SongEnd, k.songEnd ? static_cast<uint32_t>(Pos(k.songEnd)) : 0);
    BuildAudioPlayList();
    std::vector<int32_t> starts;
    for (const PlayListEntry& e : AudioPlayListEntries()) starts.push_back((e.start - kBar1) >> 8);
    EXPECT_EQ(starts, k.starts);
    // The channel plays each repeat: a node apiece, ending where the next begins.
    const PlayChannel& c = PlayChannelOf(1, 4);
    ASSERT_EQ(c.nodes.size(), k.starts.size());
    for (size_t i = 0; i < k.starts.size(); ++i) EXPECT_EQ(c.nodes[i].start, Pos(k.starts[i])) << i;
    EXPECT_TRUE(Alerts().empty());
    TearDown();
    SetUp();
  }
}

// Looped launches repeat up to nesting depth 8; deeper ones play once.
TEST_F(AudioPlayListTest, LoopedLaunchesNestedDeeperThanEightPlayOnce) {
  for (int depth : {8, 9}) {
    SCOPED_TRACE(depth);
    const int32_t object = AudioObject(2);
    const int32_t file = File(1000);
    // A chain of sequences, each launched at bar 1 of its parent; the last
    // one, at nesting `depth`, is looped twice over and holds the region.
    int32_t parent = kRootFolder;
    uint8_t* launch = nullptr;
    for (int d = 1; d <= depth; ++d) {
      const int32_t seq = NewSequence();
      ASSERT_GT(InsertTrack(seq, 1, object), 0);
      SetSeqLength(seq, 400 << 8);
      const int32_t at = parent == kRootFolder
                             ? Get32(Song() + SongField::FolderOrigin) - GetSeqStart(kRootFolder)
                             : kBar1;
      launch = AddLaunch(parent, at, 1, seq);
      ASSERT_NE(launch, nullptr);
      parent = seq;
    }
    PlaceIn(parent, file, object, 0);
    Loop(launch, 800);
    BuildAudioPlayList();
    EXPECT_EQ(AudioPlayListEntries().size(), depth <= kMaxLoopDepth ? 2u : 1u);
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

bool Posted(int code) {
  int count = 0;
  const updates::UpdateMessage* m = updates::PostedMessages(&count);
  for (int i = 0; i < count; ++i)
    if (m[i].code == code) return true;
  return false;
}

// Two region events that play the same Hyper Draw sequence: the later one
// loses its reference, the user is told once, and both regions still play.
TEST_F(AudioPlayListTest, ADuplicatedHyperDrawReferenceOfARegionIsRemovedWithAnAlert) {
  const int32_t object = AudioObject(1);
  const int32_t file = File(1000);
  const int32_t shared = NewSequence();
  uint8_t* first = Place(file, object, 0);
  SetLaunchSeq(first, shared);
  SetLaunchSeq(Place(file, object, 500), shared);
  const int32_t own = NewSequence();
  uint8_t* third = Place(file, object, 900);  // a sequence of its own: kept
  SetLaunchSeq(third, own);
  Place(file, object, 1200);  // no Hyper Draw data
  // Counting the uses alone mends nothing.
  std::vector<int32_t> sequences, ticks;
  auto regions = [&] {
    sequences.clear();
    ticks.clear();
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && Get32(e) < 0x7F000000; e = NextEvent(e))
      if (e[0] == kStatusRegionLaunch) {
        sequences.push_back(GetLaunchSeq(e));
        ticks.push_back(((Get32(e) & 0x7FFFFF00) - (Get32(Song() + SongField::FolderOrigin) - GetSeqStart(kRootFolder))) >> 8);
      }
  };
  CountRegionUses();
  EXPECT_TRUE(Alerts().empty());
  regions();
  EXPECT_EQ(sequences, (std::vector<int32_t>{shared, shared, own, -1}));
  ASSERT_EQ(BuildAudioPlayList(), 4);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Duplicated reference to|the same HyperDraw data|from audio region removed.][OK]"});
  EXPECT_TRUE(Posted(130));
  regions();
  EXPECT_EQ(sequences, (std::vector<int32_t>{shared, -1, own, -1}));
  EXPECT_EQ(ticks, (std::vector<int32_t>{0, 500, 900, 1200})) << "the events stay whole and in place";
  // Mended: the next build says nothing.
  ASSERT_EQ(BuildAudioPlayList(), 4);
  EXPECT_TRUE(Alerts().empty());
}

// Launches reached again and aliases: a structure that plays a sequence's
// content twice over the same launch path is told of once a build and its
// repeat plays nothing; an alias plays its target's regions at its own
// place, also when the target plays elsewhere.
TEST_F(AudioPlayListTest, CircularStructuresAreToldOfAndAliasesPlayTheirTargets) {
  constexpr const char* kCircular =
      "[1][Circular Structure!|Please report how you did this...|Try emptying the trash.][EXIT]";
  // Sequences: 0 holds a region at tick 0 and 1 one at tick 50; each is
  // launched from the root (or from another sequence) at a tick, possibly
  // as an alias of another.
  struct Launch {
    int from;      // -1: the root folder, else the index of a sequence
    int32_t tick;  // in its parent (from its bar 1)
    int seq;       // the launched sequence's index
  };
  struct Case {
    const char* name;
    int sequences;
    std::vector<int> aliasOf;  // per sequence: -1 none, -2 an orphan, else the target's index
    std::vector<Launch> launches;
    std::vector<int32_t> starts;  // the placements, ticks from bar 1
    bool circular;
  };
  const Case cases[] = {
      {"a sequence launched twice", 2, {-1, -1}, {{-1, 0, 0}, {-1, 1000, 0}}, {0}, true},
      {"a sequence launched three times: told once", 2, {-1, -1}, {{-1, 0, 0}, {-1, 1000, 0}, {-1, 2000, 0}}, {0},
       true},
      {"a sequence that launches its parent", 2, {-1, -1}, {{-1, 0, 0}, {0, 200, 1}, {1, 0, 0}}, {0, 250}, true},
      {"an alias beside its target", 3, {-1, -1, 0}, {{-1, 0, 0}, {-1, 2000, 2}}, {0, 2000}, false},
      {"two aliases of one target", 3, {-1, 0, 0}, {{-1, 300, 1}, {-1, 900, 2}}, {300, 900}, false},
      {"an alias of a sequence that launches another", 4, {-1, -1, -1, 0},
       {{-1, 0, 0}, {0, 100, 1}, {-1, 1000, 3}}, {0, 150, 1000, 1150}, false},
      {"an alias inside its own target", 2, {-1, 0}, {{-1, 0, 0}, {0, 400, 1}}, {0}, true},
      {"an orphan alias", 2, {-1, -2}, {{-1, 0, 0}, {-1, 700, 1}}, {0}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t object = AudioObject(3);
    const int32_t file = File(1000);
    SetAF16(GetAudioFile(file), AF::Next, -1);  // in the song's list of files
    SetAF16(Song(), SongField::Word372, static_cast<int16_t>(file));
    std::vector<int32_t> seqs;
    for (int i = 0; i < k.sequences; ++i) {
      const int32_t n = NewSequence();
      ASSERT_GT(InsertTrack(n, 1, object), 0);
      SetSeqLength(n, 400 << 8);
      seqs.push_back(n);
    }
    PlaceIn(seqs[0], file, object, 0);
    if (k.sequences > 1 && k.aliasOf[1] == -1) PlaceIn(seqs[1], file, object, 50);
    for (int i = 0; i < k.sequences; ++i)
      if (k.aliasOf[static_cast<size_t>(i)] != -1) {
        const int a = k.aliasOf[static_cast<size_t>(i)];
        Put32(GetSeq(seqs[static_cast<size_t>(i)]) + SeqField::Alias,
              static_cast<uint32_t>(a == -2 ? 0x7FF0 : seqs[static_cast<size_t>(a)]));
      }
    for (const Launch& l : k.launches) {
      const int32_t parent = l.from < 0 ? kRootFolder : seqs[static_cast<size_t>(l.from)];
      const int32_t at = l.from < 0 ? Get32(Song() + SongField::FolderOrigin) - GetSeqStart(kRootFolder) : kBar1;
      ASSERT_NE(AddLaunch(parent, at + (l.tick << 8), 1, seqs[static_cast<size_t>(l.seq)]), nullptr);
    }
    BuildAudioPlayList();
    std::vector<int32_t> starts;
    for (const PlayListEntry& e : AudioPlayListEntries()) starts.push_back((e.start - kBar1) >> 8);
    EXPECT_EQ(starts, k.starts);
    EXPECT_EQ(Alerts(), k.circular ? std::vector<std::string>{kCircular} : std::vector<std::string>{});
    // Each placement counts once among the region's uses; counting alone
    // tells nothing.
    EXPECT_EQ(Get16(GetRegionAt(file, 0) + RF::Uses), static_cast<int>(k.starts.size()));
    CountRegionUses();
    EXPECT_EQ(Get16(GetRegionAt(file, 0) + RF::Uses), static_cast<int>(k.starts.size()));
    EXPECT_TRUE(Alerts().empty());
    TearDown();
    SetUp();
  }
}

}  // namespace

namespace {

// Files the device holds no stream of: widths it cannot play are counted
// and told per width, a file on a volume that is not there is told of once
// a build; "No mess"/"No Mess" silences each.
TEST_F(AudioPlayListTest, FilesWithoutAStreamAreToldOfByWidthAndMissingVolume) {
  struct FileCase {
    int bits;
    bool streamed, volume;
    const char* name;
  };
  static std::vector<FileCase> files;
  files = {{24, false, true, "Deep1"}, {24, false, true, "Deep2"}, {8, false, true, "Thin"},
           {24, true, true, "Streamed"}, {16, false, false, "Gone1"}, {16, false, false, "Gone2"},
           {16, true, false, "Held"}};
  static std::vector<int32_t> ids;
  ids.clear();
  auto index = [](int32_t id) {
    return static_cast<size_t>(std::find(ids.begin(), ids.end(), id) - ids.begin());
  };
  static size_t (*indexOf)(int32_t) = nullptr;
  indexOf = +index;
  PlayListServices& h = PlayListHooks();
  h.streamFileOf = [](int, int32_t file) { return files[indexOf(file)].streamed ? file + 100 : 0; };
  h.playsBitDepth = [](int, int bits) { return bits == 16; };
  h.volumeAvailable = [](int32_t file, char* volume, size_t size) {
    std::snprintf(volume, size, "E:");
    return files[indexOf(file)].volume;
  };
  h.deviceLabel = [](int) { return "ASIO"; };
  int channel = 0;
  for (const FileCase& f : files) {
    const int32_t id = File(1000);
    ids.push_back(id);
    uint8_t* r = GetAudioFile(id);
    SetAF16(r, AF::Bits, static_cast<int16_t>(f.bits));
    std::memset(r + AF::Name, 0, kAudioFileNameChars);
    std::memcpy(r + AF::Name, f.name, std::strlen(f.name));
    Place(id, AudioObject(channel++), 0);
  }
  ASSERT_EQ(BuildAudioPlayList(), 7);
  const std::string deep = "[1][2 audio region(s) or file(s)|with a 24 bit format found.|This format can't be "
                           "played|back thru ASIO.][Ok|No mess]";
  const std::string thin = "[1][1 audio region(s) or file(s)|with a 8 bit format found.|This format can't be "
                           "played|back thru ASIO.][Ok|No mess]";
  const std::string gone = "[1][\"Gone1\"|can't be played back|on Track 5|from drive/partition|\"E:\"][Ok|No Mess]";
  EXPECT_EQ(Alerts(), (std::vector<std::string>{gone, thin, deep}));
  // Every build tells again, until "No Mess" and "No mess".
  Answer(2);
  Answer(2);
  BuildAudioPlayList();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{gone, thin}));
  EXPECT_TRUE(MissingVolumeAlertSilenced());
  EXPECT_TRUE(UnplayableDepthAlertSilenced());
  BuildAudioPlayList();
  EXPECT_TRUE(Alerts().empty());
  // The files still have their nodes: a stream may come later.
  EXPECT_EQ(PlayChannelOf(1, 0).nodes.size(), 1u);
  EXPECT_EQ(PlayChannelOf(1, 0).nodes[0].streamFile, 0);
  MissingVolumeAlertSilenced() = false;
}

}  // namespace

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngineRegions.h"

namespace {

// The segment pool is made when the drivers launch; without memory for it
// the launch fails with -108 and the provider hands out nothing.
TEST_F(AudioPlayListTest, TheSegmentPoolIsMadeAtLaunchAndItsLackReported) {
  ASSERT_TRUE(ReleasePlayListBuffers());
  PlayListPoolAllocator() = [](size_t) -> void* { return nullptr; };
  const PlayListServices hooks = PlayListHooks();
  ConnectPlayList();
  const auto allocate = AudioDeviceServices().allocatePlayListBuffers;
  ASSERT_NE(allocate, nullptr);
  PlayListHooks() = hooks;
  EXPECT_FALSE(allocate());
  EXPECT_EQ(AllocPlayListBuffers(), -108);
  EXPECT_EQ(NewSegment(), nullptr);
  EXPECT_EQ(FreeSegmentCount(), 0);
  Place(File(1000), AudioObject(3), 0);
  BuildAudioPlayList();
  EXPECT_EQ(RegionProvider(0, 1000, 1, 3), nullptr) << "nothing to hand out";
  PlayListPoolAllocator() = nullptr;
  EXPECT_TRUE(allocate());
  EXPECT_EQ(FreeSegmentCount(), kSegmentPool);
  const Segment* s = RegionProvider(0, 1000, 1, 3);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->length, 1000);
  EXPECT_FALSE(ReleasePlayListBuffers()) << "a segment is out";
  EXPECT_EQ(AllocPlayListBuffers(), 0) << "kept";
  AudioDeviceServices() = DeviceServices{};
}

}  // namespace

namespace {

// The audio instruments of the MIDI tests: environment object numbers, the
// index being the place in the list.
std::vector<int32_t> gInstrumentObjects;
bool gCarriesMidi = false;

bool TestInstrumentOf(const uint8_t* env, int* kind, int* index) {
  for (size_t i = 0; i < gInstrumentObjects.size(); ++i)
    if (GetEnvObject(gInstrumentObjects[i]) == env) {
      *kind = 1;
      *index = static_cast<int>(i);
      return true;
    }
  return false;
}

class PlayListMidiTest : public AudioPlayListTest {
 protected:
  void SetUp() override {
    AudioPlayListTest::SetUp();
    gInstrumentObjects.clear();
    gCarriesMidi = true;
    PlayListHooks().carriesInstrumentMidi = [] { return gCarriesMidi; };
    PlayListHooks().instrumentOfEnv = TestInstrumentOf;
    PlayListHooks().instrumentTune = [] { return static_cast<int8_t>(-7); };
  }
  void TearDown() override {
    // A build with the option off empties every instrument's nodes.
    gCarriesMidi = false;
    BuildAudioPlayList();
    for (int k = 0; k < kPlayListDeviceKinds; ++k)
      for (int i = 0; i < kPlayListInstruments; ++i) PlayInstrumentOf(k, i).state = 0;
    AudioPlayListTest::TearDown();
  }
  // A sequence of 400 ticks on a track of `object`, launched from the root
  // folder at `tick`.
  std::pair<int32_t, uint8_t*> Sequence(int32_t object, int32_t tick) {
    const int32_t seq = NewSequence();
    EXPECT_GT(InsertTrack(seq, 1, object), 0);
    SetSeqLength(seq, 400 << 8);
    uint8_t* launch = AddLaunch(kRootFolder,
                                (tick << 8) + Get32(Song() + SongField::FolderOrigin) - GetSeqStart(kRootFolder), 1, seq);
    EXPECT_NE(launch, nullptr);
    Put16(launch + 16, static_cast<uint16_t>(object));
    return {seq, launch};
  }
  // The root folder's launch of a sequence (found afresh: inserting events
  // may move the song's memory).
  static uint8_t* LaunchOf(int32_t seq) {
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e && Get32(e) < 0x7F000000; e = NextEvent(e))
      if (e[0] == kStatusLaunch && GetLaunchSeq(e) == seq) return e;
    return nullptr;
  }
  static std::string Dump(const std::vector<PlayListMidiEntry>& list) {
    std::string out;
    char cell[64];
    for (const PlayListMidiEntry& m : list) {
      std::snprintf(cell, sizeof cell, "%d:%02X %d/%d len %g i%d; ", (m.position - kBar1) >> 8, m.position & 0xFF,
                    m.data1, m.data2, m.length / 256.0, m.instrument);
      out += cell;
    }
    return out;
  }
};

// What the MIDI list holds of a launched sequence's events, event kind by
// event kind: launched at tick 1000 on the first instrument, events at
// ticks inside the sequence.
TEST_F(PlayListMidiTest, TheListCarriesTheEventsAnInstrumentPlays) {
  struct Event {
    int32_t tick;
    uint8_t status, data1, data2;
    int32_t length;  // notes: ticks (-1: marked as without length)
  };
  struct Case {
    const char* name;
    std::vector<Event> events;
    int8_t transpose;
    bool noChannel;  // the instrument object's channel byte has bit 7 set
    const char* list;
  };
  const Case cases[] = {
      {"a note with its length and channel", {{10, 0x93, 60, 100, 96}}, 0, false, "1010:93 60/100 len 96 i0; "},
      {"transposed; leaving the range: dropped", {{0, 0x90, 60, 90, 10}, {5, 0x90, 116, 90, 10}, {6, 0x90, 115, 90, 10}},
       12, false, "1000:90 72/90 len 10 i0; 1006:90 127/90 len 10 i0; "},
      {"transposed down to 0 and below", {{0, 0x90, 5, 90, 10}, {1, 0x90, 4, 90, 10}}, -5, false,
       "1000:90 0/90 len 10 i0; "},
      {"a note marked without length: dropped", {{0, 0x90, 60, 90, -1}, {1, 0x90, 61, 90, 4}}, 0, false,
       "1001:90 61/90 len 4 i0; "},
      {"controllers the instrument takes",
       {{0, 0xB0, 0, 1, 0}, {1, 0xB0, 3, 1, 0}, {2, 0xB0, 7, 1, 0}, {3, 0xB0, 11, 1, 0}, {4, 0xB0, 24, 1, 0},
        {5, 0xB0, 25, 1, 0}, {6, 0xB0, 64, 127, 0}, {7, 0xB0, 65, 1, 0}, {8, 0xB0, 6, 1, 0}, {9, 0xB0, 32, 1, 0}},
       0, false, "1000:B0 0/1 len 0 i0; 1003:B0 11/1 len 0 i0; 1004:B0 24/1 len 0 i0; 1006:B0 64/127 len 0 i0; "
                 "1008:B0 6/1 len 0 i0; "},
      {"program change and channel pressure: the value first",
       {{0, 0xC2, 9, 5, 0}, {1, 0xD0, 0, 77, 0}}, 0, false, "1000:C2 5/0 len 0 i0; 1001:D0 77/0 len 0 i0; "},
      {"poly pressure and pitch bend", {{0, 0xA1, 60, 30, 0}, {1, 0xEF, 0, 64, 0}}, 0, false,
       "1000:A1 60/30 len 0 i0; 1001:EF 0/64 len 0 i0; "},
      {"note-offs and system messages: none", {{0, 0x80, 60, 0, 0}, {1, 0xF0, 0, 0, 0}}, 0, false, ""},
      {"before the sequence's start: none", {{-20, 0x90, 60, 90, 10}, {0, 0x90, 62, 90, 10}}, 0, false,
       "1000:90 62/90 len 10 i0; "},
      {"an object whose channel byte has bit 7: no channel", {{0, 0x95, 60, 90, 10}}, 0, true,
       "1000:90 60/90 len 10 i0; "},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    const int32_t object = AudioObject(0);
    gInstrumentObjects = {object};
    GetEnvObject(object)[EnvField::MidiChannel] = k.noChannel ? 0x80 : 0;
    const int32_t seq = Sequence(object, 1000).first;
    for (const Event& e : k.events) {
      const int32_t at = kBar1 + (e.tick << 8);
      if ((e.status & 0xF0) == 0x90) {
        uint8_t* n = AddNote(seq, at, e.data1, e.data2, std::max(e.length, 1) << 8);
        n[0] = e.status;
        if (e.length < 0) n[kCellSize] = 0xFE;
      } else {
        AddEvent(seq, at, e.status, e.data1, e.data2);
      }
    }
    LaunchOf(seq)[19] = static_cast<uint8_t>(k.transpose);
    BuildAudioPlayList();
    EXPECT_EQ(Dump(AudioPlayListMidi()), k.list);
    // The instrument's nodes hold the same, and are read afresh.
    const PlayInstrument& p = PlayInstrumentOf(1, 0);
    EXPECT_EQ(p.nodes.size(), AudioPlayListMidi().size());
    if (!p.nodes.empty()) {
      EXPECT_EQ(p.nodes[0].position, AudioPlayListMidi()[0].position & 0x7FFFFF00);
      EXPECT_EQ(p.nodes[0].status, AudioPlayListMidi()[0].position & 0xFF);
      EXPECT_EQ(p.state.load(), 255);
    }
    TearDown();
    SetUp();
  }
}

// Which launches give events: the option, the track's object, mutes, loops
// and the sorting of two instruments' events.
TEST_F(PlayListMidiTest, LaunchesGiveEventsForTheirInstrumentOnlyWhenTheOptionIsOn) {
  const int32_t first = AudioObject(0), second = AudioObject(1), plain = AudioObject(2);
  const int32_t muted = static_cast<int32_t>(NewEnvObject(kMutedObjectType, -1) - TableStart(Song(), kEnvTable));
  gInstrumentObjects = {first, second, muted};
  auto note = [&](int32_t object, int32_t tick, uint8_t key) {
    const int32_t seq = Sequence(object, tick).first;
    AddNote(seq, kBar1, key, 100, 10 << 8);
    return LaunchOf(seq);
  };
  note(second, 300, 62);
  note(first, 100, 60);
  note(plain, 200, 61);          // no instrument
  note(muted, 250, 63);          // a muted track object
  note(first, 400, 64)[4] = 1;   // a muted launch
  Loop(note(second, 500, 65), 800);  // looped, no regions: once
  // An alias of the first sequence on the first instrument: its target's
  // events at the alias's place; an orphan alias: none.
  const int32_t target = GetLaunchSeq(FirstHead(ObjectEvents(GetSeq(kRootFolder))));  // key 60 at tick 100
  const int32_t alias = Sequence(first, 700).first;
  Put32(GetSeq(alias) + SeqField::Alias, static_cast<uint32_t>(target));
  const int32_t orphan = Sequence(first, 800).first;
  Put32(GetSeq(orphan) + SeqField::Alias, 0x7FF0u);
  AddNote(orphan, kBar1, 70, 100, 10 << 8);
  BuildAudioPlayList();
  EXPECT_EQ(Dump(AudioPlayListMidi()),
            "100:90 60/100 len 10 i0; 300:90 62/100 len 10 i1; 500:90 65/100 len 10 i1; 700:90 60/100 len 10 i0; ");
  EXPECT_EQ(PlayInstrumentOf(1, 0).nodes.size(), 2u);
  EXPECT_EQ(PlayInstrumentOf(1, 1).nodes.size(), 2u);
  // An unchanged build leaves the nodes as they were read.
  PlayInstrumentOf(1, 1).state = 0;
  BuildAudioPlayList();
  EXPECT_EQ(PlayInstrumentOf(1, 1).state.load(), 0);
  // The option off: no list, the instruments' nodes emptied.
  gCarriesMidi = false;
  BuildAudioPlayList();
  EXPECT_TRUE(AudioPlayListMidi().empty());
  EXPECT_TRUE(PlayInstrumentOf(1, 1).nodes.empty());
  EXPECT_EQ(PlayInstrumentOf(1, 1).state.load(), 255);
}

// The provider hands each event once, at its frame, with its length in
// frames and the tune; the cycle's turns repeat what lies in it.
TEST_F(PlayListMidiTest, TheProviderHandsEachEventOnceAtItsFrame) {
  const int32_t object = AudioObject(0);
  gInstrumentObjects = {object};
  const int32_t seq = Sequence(object, 0).first;
  AddNote(seq, kBar1 + (10 << 8), 60, 100, 20 << 8);  // frame 160, 320 frames long
  AddEvent(seq, kBar1 + (30 << 8), 0xB0, 64, 127);    // frame 480
  AddNote(seq, kBar1 + (60 << 8), 62, 90, 5 << 8);    // frame 960
  BuildAudioPlayList();
  MidiSegment out[8];
  auto windows = [&](std::vector<std::pair<int64_t, int64_t>> list) {
    std::string s;
    for (auto [from, to] : list) {
      const int n = InstrumentMidiProvider(from, to, 1, 0, out, 8);
      for (int i = 0; i < n; ++i)
        s += std::to_string(out[i].start) + ":" + std::to_string(out[i].status) + "/" + std::to_string(out[i].data1) +
             "+" + std::to_string(out[i].length) + "t" + std::to_string(out[i].tune) + " ";
      s += "| ";
    }
    return s;
  };
  AddEvent(seq, kBar1 + (70 << 8), 0xB0, 1, 5);      // frame 1120: the cycle's right locator below
  BuildAudioPlayList();
  EXPECT_EQ(windows({{0, 160}, {160, 481}, {481, 900}, {900, 1000}, {1000, 1120}, {1120, 2000}}),
            "| 160:144/60+320t-7 480:176/64+0t-7 | | 960:144/62+80t-7 | | 1120:176/1+0t-7 | ");
  // A window that goes back is handed again.
  EXPECT_EQ(windows({{400, 500}}), "480:176/64+0t-7 | ");
  // Started over at the origin: handed again from there.
  SetPlayListOrigin(kBar1 + (30 << 8));
  EXPECT_EQ(windows({{0, 100}, {100, 1000}}), "0:176/64+0t-7 | 480:144/62+80t-7 640:176/1+0t-7 | ");
  // No room for all: the rest goes out late at the next call.
  SetPlayListOrigin(kBar1);
  EXPECT_EQ(InstrumentMidiProvider(0, 1000, 1, 0, out, 2), 2);
  EXPECT_EQ(windows({{1000, 1100}}), "960:144/62+80t-7 | ");
  // A cycle over ticks 20..70 from the origin at 0: the turns after the
  // first start at the left locator (frame 320) again; the event at the
  // right locator is never reached.
  SetPlayListOrigin(kBar1);
  SetPlayListCycle(true, kBar1 + (20 << 8), kBar1 + (70 << 8));
  EXPECT_EQ(windows({{0, 500}, {500, 1000}, {1000, 1500}, {1500, 2000}, {2000, 2500}, {2500, 3000}}),
            "160:144/60+320t-7 480:176/64+0t-7 | 960:144/62+80t-7 | 1280:176/64+0t-7 | 1760:144/62+80t-7 | "
            "2080:176/64+0t-7 | 2560:144/62+80t-7 2880:176/64+0t-7 | ");
  SetPlayListCycle(false, 0, 0);
  // New nodes: the walk starts over at the window.
  SetPlayListOrigin(kBar1);
  EXPECT_EQ(windows({{0, 500}}), "160:144/60+320t-7 480:176/64+0t-7 | ");
  // The launch now plays a sequence of two events only.
  const int32_t other = NewSequence();
  ASSERT_GT(InsertTrack(other, 1, object), 0);
  SetSeqLength(other, 400 << 8);
  AddEvent(other, kBar1 + (40 << 8), 0xB0, 2, 9);    // frame 640
  AddNote(other, kBar1 + (60 << 8), 62, 90, 5 << 8);  // frame 960
  Put16(LaunchOf(seq) + 12, static_cast<uint16_t>(other));
  BuildAudioPlayList();
  EXPECT_EQ(windows({{500, 1000}}), "640:176/2+0t-7 960:144/62+80t-7 | ");
  // Nothing for an instrument without events, nothing while an audition runs.
  EXPECT_EQ(InstrumentMidiProvider(0, 100000, 1, 1, out, 8), 0);
  AuditionRequest a;
  a.kind = 1;
  a.file = File(1000);
  a.length = 1000;
  ASSERT_TRUE(SetAuditionRequest(a));
  SetPlayListOrigin(kBar1);
  EXPECT_EQ(InstrumentMidiProvider(0, 100000, 1, 0, out, 8), 0);
  DropAuditionRequest();
}

}  // namespace
