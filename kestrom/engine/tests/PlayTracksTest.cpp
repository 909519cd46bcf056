// Play tracks from their pool, looping launches and the timed output queue
// with its warnings, played to the MIDI file device on the fake clock.
#include <algorithm>
#include <string>

#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/engine/tests/EngineFixture.h"

namespace kestrom::testing {
namespace {

constexpr int32_t kTick = 256;
constexpr int32_t kBar = 3840 * kTick;

class PlayTracksTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Song()[EngineSongField::SyncFlags] |= 1;  // no MIDI clock in these logs
    Instrument(64, 0, 1);
  }
  void TearDown() override {
    TimestampedOutput() = false;
    ResetTimedOutput();
    TakeTimedOutputStatus();
    AudioPlaybackLatencyUs() = 0;
    SendAhead() = 0;
    EngineTest::TearDown();
    ASSERT_TRUE(AllocatePlayTracks(kPlayTrackPool));
    DroppedTracks() = 0;
  }
  // A launch of a one-bar sequence with one note on its bar 1, at a song
  // position; the launch's address.
  uint8_t* NoteLaunch(int32_t position, uint8_t key) {
    const int32_t seq = NewSequence();
    Put32(GetSeq(seq) + SeqField::Length, static_cast<uint32_t>(kBar));
    EXPECT_NE(AddNote(seq, kBar1, key, 100, 960 * kTick), nullptr);
    uint8_t* launch = AddLaunch(kRootFolder, position - kBar1 + Get32(Song() + SongField::FolderOrigin), 1, seq);
    if (launch) Put16(launch + 16, 64);
    return launch;
  }
  std::vector<int64_t> NoteOnTimes(int key) {
    std::vector<int64_t> times;
    char on[16];
    std::snprintf(on, sizeof on, "90 %02X 64", key);
    for (const Sent& s : Log())
      if (s.bytes == on) times.push_back(s.ms);
    return times;
  }
};

TEST_F(PlayTracksTest, ALoopingLaunchRepeatsItsRegionUntilItsLoopEnd) {
  // Bar 5 of a one-bar sequence, looping until three quarters into bar 8:
  // bars 5, 6, 7 and 8, the last one cut at the loop end.
  uint8_t* launch = NoteLaunch(kBar1 + 4 * kBar, 60);
  ASSERT_NE(launch, nullptr);
  const int32_t seq = Get16(launch + 12);
  launch[5] |= 0x02;
  Put32(launch + 6, static_cast<uint32_t>(-(3 * kBar + 3 * kBar / 4)));  // the loop end behind the launch
  ASSERT_NE(AddNote(seq, kBar1 + 7 * kBar / 8, 61, 100, 10 * kTick), nullptr);  // beyond the loop end in bar 8
  launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), seq);
  ASSERT_NE(launch, nullptr);
  // A launch without loop plays once.
  ASSERT_NE(NoteLaunch(kBar1 + 4 * kBar, 62), nullptr);
  Play();
  RunFor(20000);  // 10 bars at 120 BPM
  const std::vector<int64_t> looped = NoteOnTimes(60);
  ASSERT_EQ(looped.size(), 4u);
  for (size_t i = 0; i < looped.size(); ++i) EXPECT_EQ(looped[i], 8000 + 2000 * static_cast<int64_t>(i)) << i;
  EXPECT_EQ(NoteOnTimes(61), (std::vector<int64_t>{9750, 11750, 13750}));
  EXPECT_EQ(NoteOnTimes(62), std::vector<int64_t>{8000});
}

// A muted launch, muted itself or through its track, plays nothing; the
// launch beside it plays.
TEST_F(PlayTracksTest, AMutedLaunchPlaysNothing) {
  uint8_t* object = NoteLaunch(kBar1, 60);
  ASSERT_NE(object, nullptr);
  const int32_t objectSeq = Get16(object + 12);
  uint8_t* track = NoteLaunch(kBar1, 61);
  ASSERT_NE(track, nullptr);
  const int32_t trackSeq = Get16(track + 12);
  ASSERT_NE(NoteLaunch(kBar1, 62), nullptr);
  // Found again: a launch added moves those before it.
  object = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), objectSeq);
  track = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), trackSeq);
  ASSERT_TRUE(object && track);
  object[4] |= 0x01;
  track[4] |= 0x10;
  Play();
  RunFor(3000);
  EXPECT_TRUE(NoteOnTimes(60).empty());
  EXPECT_TRUE(NoteOnTimes(61).empty());
  EXPECT_EQ(NoteOnTimes(62), std::vector<int64_t>{0});
}

TEST_F(PlayTracksTest, ALoopWithoutItsEndRepeatsToTheSongEnd) {
  uint8_t* launch = NoteLaunch(kBar1, 60);
  ASSERT_NE(launch, nullptr);
  launch[5] |= 0x02;
  Put32(launch + 6, kNoLoopEnd);
  Put32(Song() + SongField::SongEnd, static_cast<uint32_t>(kBar1 + 3 * kBar));
  Play();
  RunFor(10000);
  EXPECT_EQ(NoteOnTimes(60), (std::vector<int64_t>{0, 2000, 4000}));
}

TEST_F(PlayTracksTest, AnExhaustedPoolDropsFurtherLaunchesAndCountsThem) {
  ASSERT_TRUE(AllocatePlayTracks(3));  // the root folder, the tempo list and one more
  for (int i = 0; i < 3; ++i) ASSERT_NE(NoteLaunch(kBar1, static_cast<uint8_t>(60 + i)), nullptr);
  Play();
  RunFor(100);
  EXPECT_EQ(DroppedTracks(), 2);
  int played = 0;
  for (int i = 0; i < 3; ++i) played += static_cast<int>(NoteOnTimes(60 + i).size());
  EXPECT_EQ(played, 1);
}

TEST_F(PlayTracksTest, APoolThatCannotBeAllocatedShowsTheAlert) {
  EXPECT_FALSE(AllocatePlayTracks(size_t{1} << 44));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Not enough Memory|(playtracks)][ABORT]"});
  EXPECT_EQ(PlayTrackPoolSize(), kPlayTrackPool);  // the pool in use stays
}

TEST_F(PlayTracksTest, TimestampedOutputSendsEveryEventAtItsTime) {
  TimestampedOutput() = true;
  ASSERT_NE(NoteLaunch(kBar1 + kBar, 60), nullptr);
  Play();
  RunFor(3500);
  std::vector<Sent> got = Log();
  ASSERT_EQ(got.size(), 2u);
  // The note-on is queued when the position reaches it and goes out in the
  // same pass; the note-off 1.2 ms ahead of its position's time.
  EXPECT_EQ(got[0].bytes, "90 3C 64");
  EXPECT_EQ(got[0].ms, 2000);
  EXPECT_EQ(got[1].bytes, "80 3C 00");
  EXPECT_EQ(got[1].ms, 2499);
  EXPECT_EQ(TimedOutputBytes(), 0);
}

TEST_F(PlayTracksTest, SendAheadPlaysEarlyByTheAudioLatency) {
  AudioPlaybackLatencyUs() = 10000;  // 10 ms: 19 ticks at 120 BPM
  ASSERT_NE(NoteLaunch(kBar1 + kBar, 60), nullptr);
  Play();
  RunFor(2100);
  EXPECT_EQ(SendAhead(), 19 * kTick);
  EXPECT_EQ(NoteOnTimes(60), std::vector<int64_t>{1991});
}

TEST_F(PlayTracksTest, AFullQueueStopsPlaybackWithTheWarning) {
  TimestampedOutput() = true;
  Play();
  RunFor(10);
  // Calls for the far future fill the queue; nothing is due to make room.
  const uint8_t message[3] = {0xB0, 7, 100};
  for (int i = 0; i < 20000 && TimedOutputStatus() == 0; ++i)
    ScheduleTimedOutput([](const uint8_t*, int32_t, int32_t, int32_t) {}, kBar1 + 100 * kBar + i * kTick, message, 3,
                        1, kTimedEvent);
  EXPECT_EQ(TimedOutputStatus(), kTimedFull);
  ResetEnginePoll();
  EnginePoll();
  EXPECT_EQ(SongByte(Song(), EngineSongField::PlayFlag), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{
                          "[1][Warning!|Virtual MIDI and MIDI Engine|Situation 2 has happened.][OK]"});
  EXPECT_EQ(TimedOutputStatus(), 0);
}

TEST_F(PlayTracksTest, SplitPayloadsAndTimeMovedBackAreNoWarnings) {
  TimestampedOutput() = true;
  Play();
  RunFor(10);
  static int calls = 0;
  calls = 0;
  std::vector<uint8_t> big(kMaxTimedPayload + 10, 0x11);
  ScheduleTimedOutput([](const uint8_t*, int32_t, int32_t, int32_t) { ++calls; }, kBar1 + 1024, big.data(),
                      static_cast<int32_t>(big.size()), 1, kTimedOther);
  EXPECT_EQ(TimedOutputStatus(), kTimedSplit);
  RunFor(10);
  EXPECT_EQ(calls, 2);
  ResetEnginePoll();
  EnginePoll();
  EXPECT_EQ(Alerts(), std::vector<std::string>{});
  EXPECT_EQ(SongByte(Song(), EngineSongField::PlayFlag), 1);
  // A payload beyond what the queue can take at all: code 3.
  std::vector<uint8_t> huge(16 * kMaxTimedPayload + 1);
  ScheduleTimedOutput([](const uint8_t*, int32_t, int32_t, int32_t) {}, kBar1 + 4096, huge.data(),
                      static_cast<int32_t>(huge.size()), 1, kTimedOther);
  EXPECT_EQ(TimedOutputStatus(), kTimedTooLarge);
}

TEST_F(PlayTracksTest, AListCutShortByTheEndOfTheSongsDataEndsThere) {
  // A damaged song whose used data ends inside a list: the note at the end
  // has its length cell, and the list its end cell, only behind it.
  uint8_t* launch = NoteLaunch(kBar1, 60);
  ASSERT_NE(launch, nullptr);
  const int32_t seq = Get16(launch + 12);
  uint8_t* cut = AddNote(seq, kBar1 + kBar / 2, 61, 100, 10 * kTick);
  ASSERT_NE(cut, nullptr);
  Put32(Song() + SongField::UsedEnd, StoredAddress(Song(), cut));
  // Behind the end of the data: continuation words, then what would be a
  // note if the walk went on.
  uint8_t* beyond = cut + 6 * kCellSize;
  for (uint8_t* c = cut + kCellSize; c < beyond; c += kCellSize) Put32(c, kContinuationCell);
  Put32(beyond, static_cast<uint32_t>(kBar1 + kBar / 2) | 0x90);
  beyond[4] = 100;
  beyond[5] = 62;
  Put32(beyond + kCellSize, kDefaultNoteLengthCell);
  Play();
  RunFor(2500);
  EXPECT_EQ(NoteOnTimes(60), std::vector<int64_t>{0});
  EXPECT_EQ(NoteOnTimes(61), std::vector<int64_t>{});
  EXPECT_EQ(NoteOnTimes(62), std::vector<int64_t>{});
}

TEST_F(PlayTracksTest, OffsetsThatAddUpBeyondThePositionsPlayNothing) {
  // Stored offsets of a damaged song: the root folder starts at the lowest
  // offset, its launch stands at position 0 and the folder origin is near
  // the largest position. The launched sequence's offset lies far below
  // every position (nothing of it can play); summed in 32 bits it would
  // wrap round to one bar and play the note a bar into the song.
  uint8_t* launch = NoteLaunch(kBar1, 60);
  ASSERT_NE(launch, nullptr);
  Put32(launch, kStatusLaunch);
  Put32(GetSeq(kRootFolder) + SeqField::StartOffset, 0x80000000u);
  Put32(Song() + SongField::FolderOrigin, static_cast<uint32_t>(0x80000000u - static_cast<uint32_t>(kBar)));
  Play();
  RunFor(3000);
  EXPECT_EQ(NoteOnTimes(60), std::vector<int64_t>{});
}

TEST_F(PlayTracksTest, AStopPositionOutsideThePositionsStartsAtTheFirstOne) {
  ASSERT_NE(NoteLaunch(kBar1, 60), nullptr);
  auto firstDueFrom = [this](int32_t stop) {
    SetSongWord(Song(), EngineSongField::StopPosition, stop);
    SetSongBusy(Song(), 0);
    SetSongByte(Song(), EngineSongField::EngineRequests, 1);
    RebuildAtPosition(Song());
    return FirstDuePosition();
  };
  const int32_t fromZero = firstDueFrom(0);
  ASSERT_LT(fromZero, kTrackFinished);
  // A stop position below every position is held to the first one: the
  // song's tracks wait for their events as from there, none was chased away.
  EXPECT_EQ(firstDueFrom(INT32_MIN), fromZero);
}

}  // namespace
}  // namespace kestrom::testing
