// MIDI input into the engine on the fake clock: synchronisation received
// (song position pointer, MIDI clock, time code, machine control), the
// engine poll, and recording from the input into the song.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <deque>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "kestrom/engine/EnginePoll.h"
#include "kestrom/engine/MidiInput.h"
#include "kestrom/engine/PlayTracks.h"
#include "kestrom/engine/RecordSetup.h"
#include "kestrom/engine/RecordTrack.h"
#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/Transport.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/shell/KeyCommands.h"
#include "kestrom/song/EventEditing.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/Recording.h"

namespace kestrom::testing {
namespace {

constexpr int32_t kTick = 256;
constexpr int32_t kBar = 3840 * kTick;

class InputTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    Song()[EngineSongField::SyncFlags] |= 1;  // no MIDI clock in these logs
    Song()[EngineSongField::SyncFlags] &= ~2;  // auto sync in (off in a new song)
    ResetInputRing();
    ClearHeldKeys();
    Feed({0xF7});  // lets the reset take effect
    GetInputEvent(4711, nullptr, nullptr);
    ResetSyncState();
    ResetEnginePoll();
    updates_ = UpdateQueue().size();
  }
  void TearDown() override {
    SetSongByte(Song(), EngineSongField::MidiRecord, 0);
    Song()[EngineSongField::SyncSource] = 0;
    ResetSyncState();
    ResetEnginePoll();
    PrerollSetting() = 0;
    EngineTest::TearDown();
  }
  static void Feed(std::initializer_list<int> bytes) {
    for (int b : bytes) ParseMidiByte(static_cast<uint8_t>(b), 0);
  }
  // The update codes posted since the last call.
  std::vector<int> Updates() {
    std::vector<int> codes;
    for (size_t i = updates_; i < UpdateQueue().size(); ++i) codes.push_back(UpdateQueue()[i].code);
    updates_ = UpdateQueue().size();
    return codes;
  }
  static bool Has(const std::vector<int>& v, int code) { return std::find(v.begin(), v.end(), code) != v.end(); }
  int32_t Position() { return SongWord(Song(), EngineSongField::Position); }
  bool Playing() { return SongByte(Song(), EngineSongField::PlayFlag) != 0; }

  // A record track 1 of the root folder playing through instrument 64,
  // named "Piano".
  void RecordTrack() {
    Instrument(64, 0, 1);
    uint8_t* object = SongTableEntryOrNullOf(Song(), kEnvTable, 64);
    ASSERT_NE(object, nullptr);
    std::memset(object + EnvField::Name, 0, 32);
    std::memcpy(object + EnvField::Name, " Piano", 6);
    uint8_t* track = GetTrackEntry(kRootFolder, 1);
    ASSERT_NE(track, nullptr);
    Put16(track + 6, 64);
    Put16(Song() + SongField::RecordFolder, kRootFolder);
    Put16(Song() + SongField::RecordTrack, 1);
    SetTopSong(Song());  // the front document's song records
  }

  size_t updates_ = 0;
};

// ---- Synchronisation ------------------------------------------------------------

TEST_F(InputTest, ASongPositionPointerLocatesAndStartsOnTheClock) {
  struct Case {
    int lsb, msb;
    int32_t position;
  };
  const Case cases[] = {{0, 0, kBar1}, {16, 0, kBar1 + kBar}, {0, 1, kBar1 + 128 * 61440}};
  for (const Case& c : cases) {
    Song()[EngineSongField::SyncSource] = 0;
    Feed({0xF2, c.lsb, c.msb});
    EXPECT_EQ(Song()[EngineSongField::SyncSource], kSyncMidiClock);
    EXPECT_EQ(Position(), c.position) << c.lsb << " " << c.msb;
    EXPECT_TRUE(Playing());
    Feed({0xFC});
    EXPECT_FALSE(Playing());
    RunFor(2);
  }
  // With auto sync in switched off the song keeps its source.
  Song()[EngineSongField::SyncSource] = kSyncSmpte;
  Song()[EngineSongField::SyncFlags] |= 2;
  Feed({0xF2, 16, 0});
  EXPECT_FALSE(Playing());
  Song()[EngineSongField::SyncFlags] &= ~2;
}

TEST_F(InputTest, TheEngineFollowsTheTempoAndPositionOfMidiClock) {
  Feed({0xFA});
  ASSERT_TRUE(Playing());
  EXPECT_EQ(Position(), kBar1);
  // 100 BPM: a clock every 25 ms.
  for (int i = 0; i < 96; ++i) {
    Feed({0xF8});
    RunFor(25);
  }
  const int32_t tempo = SongWord(Song(), EngineSongField::Tempo);
  EXPECT_NEAR(tempo, 1000000, 10000);
  // 96 clocks: one bar; the position never runs past the clock.
  EXPECT_GE(Position(), kBar1 + 95 * kMidiClockStep);
  EXPECT_LT(Position(), kBar1 + 96 * kMidiClockStep);
  RunFor(100);  // no clock: the position waits at the clock's limit
  EXPECT_LT(Position(), kBar1 + 96 * kMidiClockStep);
  Feed({0xFC});
  EXPECT_FALSE(Playing());
}

TEST_F(InputTest, ASongThatFollowsMidiClockSendsNoneOfItsOwn) {
  // With its clock output on, a song follows the clock it receives: it
  // sends no clock back, which would drive it on from a port that loops
  // its output to its input.
  Song()[EngineSongField::SyncFlags] &= ~1;
  Feed({0xFA});
  ASSERT_TRUE(Playing());
  for (int i = 0; i < 24; ++i) {
    Feed({0xF8});
    RunFor(25);
  }
  EXPECT_GE(Position(), kBar1 + 23 * kMidiClockStep);
  Feed({0xFC});
  for (const Sent& s : Log()) EXPECT_NE(s.bytes, "F8") << s.ms;
  // Playing on its own clock, it sends its clock.
  Song()[EngineSongField::SyncSource] = 0;
  ResetLog();
  Play();
  RunFor(200);
  int clocks = 0;
  for (const Sent& s : Log()) clocks += s.bytes == "F8";
  EXPECT_GE(clocks, 8);
}

TEST_F(InputTest, MidiClockFromTheLastPositionStopsThere) {
  Feed({0xFA});
  ASSERT_TRUE(Playing());
  // A damaged song's position at the end of the positions: the clocks that
  // follow cannot carry the limit beyond it (it would wrap round below 0).
  SetEnginePosition(Song(), 0x7FFFF800);
  for (int i = 0; i < 8; ++i) {
    Feed({0xF8});
    RunFor(25);
    EXPECT_GE(EngineClock().midiClockLimit, kBar1) << i;
    EXPECT_LE(EngineClock().midiClockLimit, kLargestPosition) << i;
    EXPECT_GE(Position(), kBar1) << i;
  }
  Feed({0xFC});
}

// Quarter frames of a time at 25 fps, every 10 ms of the fake clock.
void SendTimeCode(EngineTest* test, int seconds, int frames, int count, void (*run)(EngineTest*)) {
  for (int q = 0; q < count; ++q) {
    const int piece = q % 8;
    const int f = frames + q / 8 * 2;
    const int s = seconds + f / 25;
    const int ff = f % 25;
    int nibble = 0;
    switch (piece) {
      case 0: nibble = ff & 15; break;
      case 1: nibble = ff >> 4; break;
      case 2: nibble = s & 15; break;
      case 3: nibble = s >> 4; break;
      case 7: nibble = 1 << 1; break;  // 25 fps, hours 0
      default: nibble = 0; break;
    }
    ParseMidiByte(0xF1, 0);
    ParseMidiByte(static_cast<uint8_t>(piece << 4 | nibble), 0);
    run(test);
  }
  (void)test;
}

class TimeCodeTest : public InputTest {
 public:
  void Run10() { RunFor(10); }
};

TEST_F(TimeCodeTest, MtcLocksAfterItsWaitAndThenFollowsWithoutChasing) {
  Song()[EngineSongField::SmpteFormat] = 1;  // 25 fps
  MtcLockFrames() = 4;
  // Two seconds of time code from 00:00:10:00.
  SendTimeCode(this, 10, 0, 200, [](EngineTest* t) { static_cast<TimeCodeTest*>(t)->Run10(); });
  EXPECT_EQ(Song()[EngineSongField::SyncSource], kSyncSmpte);
  EXPECT_TRUE(MtcLocked());
  EXPECT_TRUE(Playing());
  EXPECT_FALSE(MtcIn().syncLoss);
  // The position follows the received time within a frame: 200 quarter
  // frames from 10 s are 10 s + 2 s less the eight of the last time.
  const int32_t expected = SmpteToPosition(12 * 2000 - 80 * 2 + 160, Song());
  EXPECT_NEAR(Position(), expected, 80 * 1920 * kTick / 2000 + kTick);
  // Time code that stops: playback stops.
  RunFor(400);
  EXPECT_FALSE(Playing());
}

TEST_F(InputTest, MachineControlQueuesOneTransportCommandPerPoll) {
  Song()[EngineSongField::SyncFlags] |= 0x80;  // receive machine control
  Feed({0xF0, 0x7F, 0x7F, 0x06, 0x02, 0xF7});  // play
  Feed({0xF0, 0x7F, 0x7F, 0x06, 0x04, 0xF7});  // fast forward
  Feed({0xF0, 0x7F, 0x05, 0x06, 0x01, 0xF7});  // stop, to another device: not taken
  EXPECT_EQ(PendingMmcCommands(), 2);
  uint8_t cell[6], port;
  EXPECT_FALSE(GetInputEvent(1, cell, &port));  // machine control is not stored
  EnginePoll();
  EXPECT_TRUE(Playing());
  EXPECT_EQ(PendingMmcCommands(), 1);
  RunFor(2);
  const int32_t before = Position();
  EnginePoll();
  EXPECT_EQ(PendingMmcCommands(), 0);
  RunFor(1);
  EXPECT_GE(Position(), before + 960 * kTick);
  // Without reception on the message is an ordinary system exclusive.
  Song()[EngineSongField::SyncFlags] &= ~0x80;
  Feed({0xF0, 0x7F, 0x7F, 0x06, 0x01, 0xF7});
  EXPECT_EQ(PendingMmcCommands(), 0);
  ASSERT_TRUE(GetInputEvent(1, cell, &port));
  EXPECT_EQ(cell[0], 0xF0);
  // The ring holds nine waiting commands; more are refused.
  for (int i = 0; i < 12; ++i) PostMmcCode(3);
  EXPECT_EQ(PendingMmcCommands(), 9);
}

TEST_F(InputTest, MachineControlLocateAndFullFrameChaseToTheirTime) {
  Song()[EngineSongField::SyncFlags] |= 0x80;
  Song()[EngineSongField::SmpteFormat] = 1;
  // Locate to 00:00:04:00, and a full frame of 00:00:08:00.
  Feed({0xF0, 0x7F, 0x7F, 0x06, 0x44, 0x06, 0x01, 0x20, 0, 4, 0, 0, 0xF7});
  EXPECT_EQ(Position(), SmpteToPosition(4 * 2000, Song()));
  Feed({0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x20, 0, 8, 0, 0xF7});
  EXPECT_EQ(Position(), SmpteToPosition(8 * 2000, Song()));
  EXPECT_EQ(MtcIn().receivedFormat, 1);
}

// ---- The poll ---------------------------------------------------------------------

TEST_F(InputTest, ANewFrameRateIsOfferedUnlessItIsTheSameRate) {
  struct Case {
    int own, received;
    bool asked;
  };
  const Case cases[] = {{0, 1, true}, {5, 3, false}, {4, 2, false}, {3, 3, false}, {2, 3, true}};
  for (const Case& c : cases) {
    Song()[EngineSongField::SmpteFormat] = static_cast<uint8_t>(c.own);
    MtcIn().receivedFormat = c.received;
    Answer(2);  // OK
    ResetEnginePoll();
    EnginePoll();
    const std::vector<std::string> alerts = Alerts();
    if (c.asked) {
      EXPECT_EQ(alerts, std::vector<std::string>{"[1][New SMPTE Frame rate|recognized! Use it?][Cancel|OK]"});
      EXPECT_EQ(Song()[EngineSongField::SmpteFormat], c.received);
      EXPECT_TRUE(Has(Updates(), 277));
    } else {
      EXPECT_TRUE(alerts.empty()) << c.own << " " << c.received;
      EXPECT_EQ(Song()[EngineSongField::SmpteFormat], c.own);
    }
    EXPECT_EQ(MtcIn().receivedFormat, -1);  // the rate is forgotten
    Alerts();
    Updates();
    std::deque<int>().swap(answers_);
  }
  // A song that keeps its own rate is not asked.
  Song()[EngineSongField::SmpteFormat] = 0;
  Song()[EngineSongField::SyncFlags] |= 0x08;
  MtcIn().receivedFormat = 1;
  ResetEnginePoll();
  EnginePoll();
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(InputTest, ActivityIsShownAndHeldFor200Ticks) {
  ResetEnginePoll();
  EnginePoll();
  Updates();
  NoteInputActivity(0xB0, 7, 100);
  NoteOutputActivity(0x91, 60, 90);  // a sounding note stays
  EnginePoll();
  EXPECT_EQ(PollActivity().in, 0x6407B0u);
  EXPECT_EQ(PollActivity().out, 0x5A3C91u);
  EXPECT_TRUE(Has(Updates(), 273));
  EnginePoll();
  EXPECT_FALSE(Has(Updates(), 273));  // unchanged: nothing posted
  EXPECT_EQ(PollActivity().in, 0x6407B0u);
  // 200 ticks of 5 ms later the controller is cleared, the note is not.
  const uint32_t until = PollActivity().inHold;
  while (static_cast<int32_t>(SysTicks() - until) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EnginePoll();
  EXPECT_EQ(PollActivity().in, 0u);
  EXPECT_EQ(PollActivity().out, 0x5A3C91u);
  EXPECT_TRUE(Has(Updates(), 273));
}

TEST_F(InputTest, ThePollPostsChangesOfTheTransportState) {
  ResetEnginePoll();
  EnginePoll();
  Updates();
  Play();
  RunFor(5);
  EnginePoll();
  const std::vector<int> codes = Updates();
  EXPECT_TRUE(Has(codes, 260));  // play
  EXPECT_TRUE(Has(codes, 281));  // position
  EnginePoll();
  EXPECT_FALSE(Has(Updates(), 260));
  // Playing past the song end stops.
  Put32(Song() + SongField::SongEnd, static_cast<uint32_t>(kBar1 + 100 * kTick));
  RunFor(100);
  EnginePoll();
  EXPECT_FALSE(Playing());
}

// ---- Recording --------------------------------------------------------------------

TEST_F(InputTest, RecordingNeedsARecordTrack) {
  Put16(Song() + SongField::RecordTrack, 0);
  EXPECT_EQ(StartRecording(0), 0);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][No Recording Track|specified][Cancel]"});
  EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 0);
  EXPECT_FALSE(Playing());
}

TEST_F(InputTest, TheRecordRangeIsEmptyWhileNotRecording) {
  RecordTrack();
  UpdateLocators();
  EXPECT_EQ(SongWord(Song(), RecordField::RangeStart), 0x7F000000);
  EXPECT_EQ(SongWord(Song(), RecordField::RangeEnd), 0);
  ASSERT_EQ(ArmRecording(), 1);
  EXPECT_EQ(SongWord(Song(), RecordField::RangeStart), SongStart());
  EXPECT_EQ(SongWord(Song(), RecordField::RangeEnd), kRecordRangeEnd);
  // Nothing is recorded before the song start.
  uint8_t early[6] = {};
  Put32(early, static_cast<uint32_t>(SongStart() - kTick) | 0xB0);
  EXPECT_FALSE(AppendRecordEvent(Song(), early));
}

TEST_F(InputTest, PrerollPositions) {
  struct Case {
    int setting;
    int32_t positions;
  };
  const Case cases[] = {{0, 0}, {1, kBar}, {6, 6 * kBar}, {7, 30 * 16384}, {10, 75 * 16384}};
  for (const Case& c : cases) EXPECT_EQ(PrerollPositions(c.setting), c.positions) << c.setting;
  // Recording from bar 3 with one bar of pre-roll starts playback at bar 2
  // and records from bar 3; the playback start goes to the nearest bar, or
  // with bit 7 of the setting down to the beat.
  constexpr int32_t kBeat = kBar / 4;
  struct Start {
    int setting;
    int32_t from, playsFrom;
  };
  for (const Start& c : {Start{1, kBar1 + 2 * kBar, kBar1 + kBar}, Start{1, kBar1 + 2 * kBar + kBeat, kBar1 + kBar},
                         Start{0, kBar1 + 2 * kBar + 3 * kBeat, kBar1 + 3 * kBar},
                         Start{0x80 | 1, kBar1 + 2 * kBar + kBeat + kBeat / 2, kBar1 + kBar + kBeat}}) {
    SCOPED_TRACE(c.from);
    RecordTrack();
    PrerollSetting() = c.setting;
    SetEnginePosition(Song(), c.from);
    SetSongWord(Song(), EngineSongField::Position, c.from);
    ASSERT_EQ(StartRecording(0), 1);
    EXPECT_TRUE(Playing());
    EXPECT_EQ(Position(), c.playsFrom);
    EXPECT_EQ(LastRecordStart(), c.from);
    TransportStop(1);
    TransportStop(1);
  }
}

TEST_F(InputTest, ATakeLandsInTheSongWhereItWasPlayedAndPlaysBackThere) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(1);
  const int64_t t0 = Now() - 1;  // the pass that started
  auto at = [&](int64_t ms) { RunFor(ms - (Now() - t0)); };
  at(500);
  Feed({0x90, 60, 100});
  at(750);
  Feed({0x80, 60, 0});
  at(1000);
  Feed({0xB0, 7, 90});
  Feed({0x90, 64, 80});  // still held when recording stops
  at(1500);
  TransportStop(1);  // stop ends the take
  EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 0);
  EXPECT_TRUE(Alerts().empty());
  const int32_t take = LastRecordedSequence();
  ASSERT_GT(take, 0);
  EXPECT_EQ(SeqName(take), "Piano*recorded");
  uint8_t* launch = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), take);
  ASSERT_NE(launch, nullptr);
  EXPECT_EQ(Get16(launch + 14), -1);  // on track 1
  EXPECT_EQ(Get16(launch + 16), 64);
  // Each event at the position of its time, less the 1.33 ms of a cable
  // (2 ticks at 120 BPM); the held note ends where recording stopped (the
  // position of the last pass, 1499 ms).
  struct Expected {
    uint8_t status, data1, data2;
    int32_t position, length;
  };
  const Expected expected[] = {{0x90, 60, 100, kBar1 + 958 * kTick, 480 * kTick},
                               {0xB0, 7, 90, kBar1 + 1918 * kTick, 0},
                               {0x90, 64, 80, kBar1 + 1918 * kTick, 960 * kTick}};
  uint8_t* e = FirstHead(ObjectEvents(GetSeq(take)));
  for (const Expected& x : expected) {
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e[0], x.status);
    EXPECT_EQ(EventData1(e), x.data1);
    EXPECT_EQ(EventData2(e), x.data2);
    EXPECT_EQ(Get32(e) & ~0xFF, x.position) << int{x.data1};
    if (x.length) {
      EXPECT_EQ(-(Get32(e + kCellSize) & ~0xFF), x.length) << int{x.data1};
    }
    e = NextEvent(e);
  }
  EXPECT_EQ(e, nullptr);
  // Played back, the take sounds at the times it was played.
  RunFor(5);
  ResetLog();
  Play();
  RunFor(1);
  const int64_t p0 = Now() - 1;
  RunFor(1600);
  std::vector<std::pair<int64_t, std::string>> got;
  for (const Sent& s : Log()) got.push_back({s.ms - p0, s.bytes});
  const std::vector<std::pair<int64_t, std::string>> want = {
      {499, "90 3C 64"}, {749, "80 3C 00"}, {999, "B0 07 5A"}, {999, "90 40 50"}, {1499, "80 40 00"}};
  EXPECT_EQ(got, want);
}

// Track 1 holds notes at 250 ms, 1000 ms and 2000 ms (120 BPM), track 2 (on
// channel 2) notes at the same times; a take of one note (500 ms to 750 ms)
// is recorded on track 1 from the start to 1500 ms in or out of replace
// mode, and the song played again: its note messages in the MIDI log.
class ReplaceRecordTest : public InputTest {
 protected:
  void RecordOverTrack1(bool replace);
};

void ReplaceRecordTest::RecordOverTrack1(bool replace) {
  RecordTrack();
  const int32_t old = Launch(kBar1, 1, 64);
  Instrument(68, 1, 1);
  const int32_t other = Launch(kBar1, 2, 68);
  for (const auto& [seq, keys] :
       {std::pair{old, std::vector<int>{64, 65, 67}}, std::pair{other, std::vector<int>{71, 71, 72}}}) {
    AddNote(seq, kBar1 + 480 * kTick, static_cast<uint8_t>(keys[0]), 80, 480 * kTick);
    AddNote(seq, kBar1 + 1920 * kTick, static_cast<uint8_t>(keys[1]), 80, 480 * kTick);
    AddNote(seq, kBar1 + 3840 * kTick, static_cast<uint8_t>(keys[2]), 80, 480 * kTick);
  }
  SetSongByte(Song(), RecordField::ReplaceMode, replace ? 1 : 0);
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(1);
  const int64_t t0 = Now() - 1;
  auto at = [&](int64_t ms) { RunFor(ms - (Now() - t0)); };
  at(500);
  Feed({0x90, 60, 100});
  at(750);
  Feed({0x80, 60, 0});
  at(1500);
  TransportStop(1);
  TransportStop(1);
  EXPECT_TRUE(Alerts().empty());
  ASSERT_GT(LastRecordedSequence(), 0);
  EXPECT_EQ(Has(Updates(), 129), replace);
  RunFor(5);
  ResetLog();
  Play();
  RunFor(1);
  const int64_t p0 = Now() - 1;
  RunFor(2400);
  std::vector<std::pair<int64_t, std::string>> got;
  for (const Sent& s : Log())
    if (s.bytes[0] == '8' || s.bytes[0] == '9') got.push_back({s.ms - p0, s.bytes});
  // Track 2 and the note after the stop always play; track 1's notes at
  // 250 and 1000 ms only without replace mode. The take sounds where it was
  // played, less a cable's 1.33 ms; the order within a millisecond is the
  // tracks' own.
  std::vector<std::pair<int64_t, std::string>> want = {
      {250, "91 47 50"},  {499, "90 3C 64"},  {500, "81 47 00"},  {749, "80 3C 00"},  {1000, "91 47 50"},
      {1250, "81 47 00"}, {2000, "90 43 50"}, {2000, "91 48 50"}, {2250, "80 43 00"}, {2250, "81 48 00"}};
  if (!replace)
    want.insert(want.end(), {{250, "90 40 50"}, {500, "80 40 00"}, {1000, "90 41 50"}, {1250, "80 41 00"}});
  std::sort(got.begin(), got.end());
  std::sort(want.begin(), want.end());
  EXPECT_EQ(got, want);
  TransportStop(1);
  SetSongByte(Song(), RecordField::ReplaceMode, 0);
}

TEST_F(ReplaceRecordTest, InReplaceModeTheTakeReplacesItsTracksEventsInTheRecordedRange) { RecordOverTrack1(true); }
TEST_F(ReplaceRecordTest, WithoutReplaceModeTheTakePlaysBesideThem) { RecordOverTrack1(false); }

// Recording while following MIDI clock: a clock stop ends the take when
// the song's option says so; otherwise the song stays in record mode and
// records on when the clock continues.
TEST_F(InputTest, AnExternalStopEndsRecordModeOnlyWithTheOption) {
  for (const bool ends : {true, false}) {
    SCOPED_TRACE(ends ? "the option on" : "the option off");
    RecordTrack();
    uint8_t& flags = Song()[EngineSongField::SyncFlags];
    flags = static_cast<uint8_t>(ends ? flags | kExternalStopEndsRecord : flags & ~kExternalStopEndsRecord);
    // The takes are the launches on the record track.
    auto takes = [] {
      int n = 0;
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
        n += e[0] == kStatusLaunch && Get16(e + 14) == -1;
      return n;
    };
    const int before = takes();
    ASSERT_EQ(ArmRecording(), 1);
    Feed({0xFA});
    ASSERT_TRUE(Playing());
    for (int i = 0; i < 12; ++i) {
      Feed({0xF8});
      RunFor(20);
      if (i == 2) Feed({0x90, 60, 100});
      if (i == 8) Feed({0x80, 60, 0});
    }
    Feed({0xFC});
    EXPECT_FALSE(Playing());
    EnginePoll();
    EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), ends ? 0 : 1);
    if (ends) {
      ASSERT_EQ(takes(), before + 1);
      uint8_t* e = FirstHead(ObjectEvents(GetSeq(LastRecordedSequence())));
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(EventData1(e), 60);
    } else {
      EXPECT_EQ(takes(), before);
      // Still armed: the continued clock records the next note into the same take.
      Feed({0xFB});
      ASSERT_TRUE(Playing());
      Feed({0xF8});
      RunFor(20);
      Feed({0x90, 62, 100});
      Feed({0xF8});
      RunFor(20);
      Feed({0x80, 62, 0});
      Feed({0xFC});
      EnginePoll();
      EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 1);
      StopRecording(0);
      ASSERT_EQ(takes(), before + 1);
      std::vector<int> keys;
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(LastRecordedSequence()))); e; e = NextEvent(e))
        keys.push_back(EventData1(e));
      EXPECT_EQ(keys, (std::vector<int>{60, 62}));
    }
    Song()[EngineSongField::SyncSource] = 0;
    ResetSyncState();
  }
}

TEST_F(InputTest, ATakeIsThinnedOfDenseControllerValues) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(1);
  const int64_t t0 = Now() - 1;
  auto at = [&](int64_t ms) { RunFor(ms - (Now() - t0)); };
  // At 120 BPM a tick is 0.52 ms: modulation 20 ms (38 ticks) apart, then
  // 50 ms (96 ticks) apart; the sustain pedal is never thinned.
  at(500);
  Feed({0xB0, 1, 10});
  at(520);
  Feed({0xB0, 1, 20});
  at(1000);
  Feed({0xB0, 1, 30});
  at(1050);
  Feed({0xB0, 1, 40});
  at(1200);
  Feed({0xB0, 64, 127});
  at(1205);
  Feed({0xB0, 64, 0});
  at(1500);
  TransportStop(1);
  const int32_t take = LastRecordedSequence();
  ASSERT_GT(take, 0);
  std::vector<std::pair<int, int>> kept;  // controller, value
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e)) {
    EXPECT_NE(e[0], 0) << "a thinned event is left in the take";
    if (e[0] == 0xB0) kept.push_back({EventData1(e), EventData2(e)});
  }
  EXPECT_EQ(kept, (std::vector<std::pair<int, int>>{{1, 20}, {1, 30}, {1, 40}, {64, 127}, {64, 0}}));
}

TEST_F(InputTest, TempoControllersOfATakeGoToTheTempoList) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(5);
  // Tempo controllers sent by an environment object (values 70 and 30:
  // 120 and 80 BPM) and a note of pitch 100 beside them.
  const int32_t start = LastRecordStart();
  for (const auto& [beat, value] : std::vector<std::pair<int, int>>{{1, 70}, {2, 30}}) {
    uint8_t cell[6] = {};
    Put32(cell, static_cast<uint32_t>(start + beat * 0x3C000) | 0x70);
    cell[5] = 100;
    cell[4] = static_cast<uint8_t>(value);
    EXPECT_TRUE(AppendRecordEvent(Song(), cell));
  }
  Feed({0x90, 100, 90});
  RunFor(50);
  Feed({0x80, 100, 0});
  RunFor(50);
  TransportStop(1);
  const int32_t take = LastRecordedSequence();
  ASSERT_GT(take, 0);
  std::vector<int> left;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e)) left.push_back(e[0] & 0xF0);
  EXPECT_EQ(left, std::vector<int>{0x90});
  std::vector<std::pair<int32_t, int32_t>> tempos;  // position from the start, tempo
  for (uint8_t* e = FirstHead(ObjectEvents(SongTableEntryOrNullOf(Song(), kTempoTable, 0))); e; e = NextEvent(e))
    tempos.push_back({static_cast<int32_t>(GetU32(e) & 0x7FFFFF00u) - start, static_cast<int32_t>(GetU32(e + 12) & 0x7FFFFFFF)});
  ASSERT_GE(tempos.size(), 2u);
  EXPECT_EQ(tempos[tempos.size() - 2], std::make_pair(0x3C000, 1200000));
  EXPECT_EQ(tempos.back(), std::make_pair(2 * 0x3C000, 800000));
}

TEST_F(InputTest, EventsWithoutRoomAreCountedAndReported) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(5);
  const uint32_t blockEnd = GetU32(Song() + SongField::BlockEnd);
  // Room for a few cells before the 592 bytes that stay free.
  Put32(Song() + SongField::BlockEnd, GetU32(Song() + SongField::UsedEnd) + 592 + 30);
  for (int i = 0; i < 10; ++i) Feed({0xB0, 7, i});
  RunFor(2);
  EXPECT_EQ(LostRecordEvents(), 6u);  // four cells fit beside the end cell
  Put32(Song() + SongField::BlockEnd, blockEnd);
  ResetEnginePoll();
  EnginePoll();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Couldn't record Events!|Reorganize memory?|6,1,1][EXIT|Reorganize]"});
  EXPECT_EQ(LostRecordEvents(), 0u);
}

TEST_F(InputTest, RecordingStopsWhenSongMemoryRunsShort) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(5);
  const uint32_t blockEnd = GetU32(Song() + SongField::BlockEnd);
  Put32(Song() + SongField::BlockEnd, GetU32(Song() + SongField::UsedEnd) + 1000);
  EnginePoll();
  EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 0);
  const std::vector<std::string> alerts = Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back(),
            "[3][Recording has been finished|because of available memory!|You may empty the trash or|close and "
            "reopen songs][OK]");
  Put32(Song() + SongField::BlockEnd, blockEnd);
}

TEST_F(InputTest, PunchRecordingRecordsTheDropRangeOrTheCycle) {
  RecordTrack();
  Song()[EngineSongField::CycleSkip] = 1;
  // Stored the wrong way round: the drop positions are put in order.
  SetSongWord(Song(), RecordField::DropIn, kBar1 + 2 * kBar);
  SetSongWord(Song(), RecordField::DropOut, kBar1 + kBar);
  SetEnginePosition(Song(), kBar1 + 3 * kBar);  // after the drop-out
  ASSERT_EQ(StartRecording(0), 1);
  EXPECT_EQ(LastRecordStart(), kBar1 + kBar);  // starts at the drop-in
  EXPECT_EQ(SongWord(Song(), RecordField::RangeStart), kBar1 + kBar);
  EXPECT_EQ(SongWord(Song(), RecordField::RangeEnd), kBar1 + 2 * kBar);
  struct Case {
    int32_t position;
    bool recorded;
  };
  const Case cases[] = {{kBar1 + kBar / 2, false}, {kBar1 + kBar, true}, {kBar1 + kBar + kBar / 2, true},
                        {kBar1 + 2 * kBar, false}};
  for (const Case& c : cases) {
    uint8_t cell[6] = {};
    Put32(cell, static_cast<uint32_t>(c.position) | 0xB0);
    cell[5] = 7;
    cell[4] = 64;
    EXPECT_EQ(AppendRecordEvent(Song(), cell), c.recorded) << std::hex << c.position;
  }
  // With the cycle on the cycle's range is recorded.
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + 4 * kBar);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 6 * kBar);
  SetSongByte(Song(), EngineSongField::CycleActive, 1);
  UpdateLocators();
  EXPECT_EQ(SongWord(Song(), RecordField::RangeStart), kBar1 + 4 * kBar);
  EXPECT_EQ(SongWord(Song(), RecordField::RangeEnd), kBar1 + 6 * kBar);
  SetSongByte(Song(), EngineSongField::CycleActive, 0);
  Song()[EngineSongField::CycleSkip] = 0;
  UpdateLocators();
  EXPECT_EQ(SongWord(Song(), RecordField::RangeStart), SongStart());
}

TEST_F(InputTest, RecordAgainWhileRecordingKeepsTheTakeAndStartsOver) {
  RecordTrack();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(100);
  Feed({0x90, 60, 100});
  RunFor(100);
  Feed({0x80, 60, 0});
  RunFor(100);
  ASSERT_EQ(StartRecording(0), 1);
  const int32_t first = LastRecordedSequence();
  ASSERT_GT(first, 0);
  EXPECT_EQ(SeqName(first), "Piano*recorded");
  EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 1);
  EXPECT_TRUE(Playing());
  EXPECT_EQ(Position(), kBar1);
  EXPECT_EQ(LastRecordStart(), kBar1);
  TransportStop(1);
}

TEST_F(InputTest, EachCyclePassBecomesATakeUnlessThePassesMerge) {
  struct Case {
    uint8_t options;
    std::vector<std::string> names;
    std::vector<std::vector<int>> keys;
  };
  // Key 64 comes just after the jump, before the poll has made the first
  // pass's take.
  const Case cases[] = {{0, {"Piano*recorded#1", "Piano*recorded#2"}, {{60}, {64, 62}}},
                        {0x01, {"Piano*recorded#1"}, {{64, 60, 62}}}};
  // Where each key was played, in ticks from the left locator.
  auto expectedTick = [](int key) { return key == 64 ? 18 : 958; };
  std::vector<int32_t> seen;  // the takes of the cases before
  for (const Case& c : cases) {
    RecordTrack();
    Song()[RecordField::RecordOptions] = c.options;
    SetSongWord(Song(), EngineSongField::LeftLocator, kBar1);
    SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + kBar);  // 2 s at 120 BPM
    SetSongByte(Song(), EngineSongField::CycleActive, 1);
    SetEnginePosition(Song(), kBar1 + 3 * kBar);
    ASSERT_EQ(StartRecording(0), 1);
    RunFor(1);
    const int64_t t0 = Now() - 1;
    for (int64_t ms = 1; ms < 3500; ++ms) {
      if (ms == 500) Feed({0x90, 60, 100});
      if (ms == 700) Feed({0x80, 60, 0});
      if (ms == 2010) Feed({0x90, 64, 100});
      if (ms == 2020) Feed({0x80, 64, 0});
      if (ms == 2500) Feed({0x90, 62, 100});  // the second pass, half a second in
      if (ms == 2700) Feed({0x80, 62, 0});
      RunFor(ms - (Now() - t0));
      if (ms % 100 == 50) EnginePoll();
    }
    TransportStop(1);
    // The takes, in the order they were made.
    std::vector<int32_t> takes;
    for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(kRootFolder))); e; e = NextEvent(e))
      if (e[0] == kStatusLaunch && SeqName(GetLaunchSeq(e)).find("*recorded") != std::string::npos &&
          std::find(seen.begin(), seen.end(), GetLaunchSeq(e)) == seen.end())
        takes.push_back(GetLaunchSeq(e));
    std::sort(takes.begin(), takes.end());
    ASSERT_EQ(takes.size(), c.names.size()) << int{c.options};
    for (size_t i = 0; i < takes.size(); ++i) {
      EXPECT_EQ(SeqName(takes[i]), c.names[i]);
      std::vector<int> keys;
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(takes[i]))); e; e = NextEvent(e)) {
        keys.push_back(EventData1(e));
        EXPECT_NEAR(((Get32(e) & ~0xFF) - kBar1) / kTick, expectedTick(EventData1(e)), 4) << EventData1(e);
      }
      EXPECT_EQ(keys, c.keys[i]) << int{c.options};
    }
    SetSongByte(Song(), EngineSongField::CycleActive, 0);
    Song()[RecordField::RecordOptions] = 0;
    seen.insert(seen.end(), takes.begin(), takes.end());
  }
}

// ---- MIDI thru and the record track ----------------------------------------------

// What the thru plays of a few received messages under a filter word.
struct ThruCase {
  uint16_t filter;
  std::vector<std::string> out;
};

TEST_F(InputTest, TheThruFilterBlocksByStatusAndSwitchesThruAndSystemExclusive) {
  Instrument(64, 0, 1);
  SetThruObject(64);
  const ThruCase cases[] = {
      {0x0000, {"90 3C 64", "B0 07 5A", "B0 7B 00", "C0 05"}},
      {0x0002, {"B0 07 5A", "B0 7B 00", "C0 05"}},  // note-ons blocked
      {0x0008, {"90 3C 64", "B0 7B 00", "C0 05"}},  // controllers blocked, mode messages pass
      {0x0010, {"90 3C 64", "B0 07 5A", "B0 7B 00"}},  // program changes blocked
      {0x0100, {}},                                   // thru off
      {0x0200, {"90 3C 64", "B0 07 5A", "B0 7B 00", "C0 05", "F0 7E 01 02 03 04 05 06 07 F7"}},
  };
  for (const ThruCase& c : cases) {
    Put16(Song() + kThruFilterField, c.filter);
    ResetLog();
    Feed({0x90, 60, 100});
    Feed({0xB0, 7, 90});
    Feed({0xB0, 123, 0});
    Feed({0xC0, 5});
    Feed({0xF0, 0x7E, 1, 2, 3, 4, 5, 6, 7, 0xF7});
    RunFor(2);
    std::vector<std::string> got;
    for (const Sent& s : Log()) {
      EXPECT_EQ(s.port, 0);  // the log counts ports from 0
      got.push_back(s.bytes);
    }
    EXPECT_EQ(got, c.out) << std::hex << c.filter;
  }
  Put16(Song() + kThruFilterField, 0);
}

// A key held through thru is released by ThruOff, but not while the
// song's memory is reorganised: then the user is told, and changing the
// thru object meanwhile releases nothing and says nothing.
TEST_F(InputTest, ThruOffReleasesHeldKeysExceptDuringReorganisation) {
  Instrument(64, 0, 1);
  Instrument(72, 3, 2);
  SetThruObject(64);
  Feed({0x90, 60, 100});
  RunFor(2);
  Alerts();
  SetSongBusy(Song(), 255);
  ResetLog();
  ThruOff();
  RunFor(2);
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[1][Can't send 'ThruOff'|during Reorganisation!][EXIT]"});
  EXPECT_TRUE(Log().empty());
  SetThruObject(72);
  RunFor(2);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(Log().empty());
  SetThruObject(64);
  SetSongBusy(Song(), 0);
  ResetLog();
  ThruOff();
  RunFor(2);
  EXPECT_TRUE(Alerts().empty());
  std::vector<std::string> got;
  for (const Sent& m : Log()) got.push_back(m.bytes);
  EXPECT_FALSE(got.empty()) << "the held key was not released";
}

TEST_F(InputTest, WithThruOffTheInputIsStillRecordedButBlockedEventsAreNot) {
  RecordTrack();
  SetThruObject(64);
  Put16(Song() + kThruFilterField, kThruOff | 0x0004);  // key pressure blocked
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(5);
  ResetLog();
  Feed({0xB0, 1, 33});
  Feed({0xA0, 60, 10});
  RunFor(5);
  EXPECT_TRUE(Log().empty());
  TransportStop(1);
  const int32_t take = LastRecordedSequence();
  ASSERT_GT(take, 0);
  uint8_t* e = FirstHead(ObjectEvents(GetSeq(take)));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e[0], 0xB0);
  EXPECT_EQ(EventData2(e), 33);
  EXPECT_EQ(NextEvent(e), nullptr);
  Put16(Song() + kThruFilterField, 0);
}

TEST_F(InputTest, EventsSentToTheSequencerInputAreRecordedAndPlayedThrough) {
  RecordTrack();
  SetThruObject(64);
  ASSERT_NE(NewEnvObject(14, -1, 20, 0), nullptr);  // the song's sequencer input
  uint8_t* input = SongTableEntryOrNullOf(Song(), kEnvTable, 20);
  ASSERT_NE(input, nullptr);
  ASSERT_EQ(input[EnvField::Type] & 0x1F, 14);
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(5);
  ResetLog();
  // A note with its length, a controller and a tempo event, as an object
  // sends them on.
  auto send = [&](uint8_t status, uint8_t data1, uint8_t data2) {
    uint8_t cell[12] = {};
    Put32(cell, (static_cast<uint32_t>(Position()) & ~0xFFu) | status);
    cell[0] = status;
    cell[5] = data1;
    cell[4] = data2;
    Put32(cell + 6, static_cast<uint32_t>(kRecordEndCell));
    SendBudget() = kSendBudget;
    EXPECT_TRUE(SendToObject(cell, 20));
  };
  send(0x90, 60, 100);
  send(0xB0, 7, 90);
  send(0x60, 0x7F, 0);
  std::vector<std::string> got;
  for (const Sent& m : Log()) got.push_back(m.bytes);
  EXPECT_EQ(got, (std::vector<std::string>{"90 3C 64", "B0 07 5A"}));
  // A thru object that leads back to the input plays nothing more.
  SetThruObject(20);
  ResetLog();
  send(0x90, 62, 100);
  EXPECT_TRUE(Log().empty());
  SetThruObject(64);
  TransportStop(1);
  const int32_t take = LastRecordedSequence();
  ASSERT_GT(take, 0);
  std::vector<int> recorded;
  for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(take))); e; e = NextEvent(e)) recorded.push_back(e[0]);
  EXPECT_EQ(recorded, (std::vector<int>{0x90, 0xB0, 0x90}));
}

TEST_F(InputTest, TheThruObjectFollowsTheRecordTrackOrIsGivenByNumber) {
  RecordTrack();  // track 1 plays through instrument 64
  Instrument(72, 3, 2);
  Put32(Song() + ThruField::CompareNumber, 72);
  SetThruObject(72);
  EXPECT_EQ(CurrentInstrumentNumber(), 72);
  EXPECT_EQ(ThruInstrument(Song()), SongTableEntryOrNullOf(Song(), kEnvTable, 72));
  EXPECT_TRUE(ThruIsCompareNumber());
  EXPECT_EQ(GetU16(Song() + kThruFilterField), 0);  // the filter stays as it is
  UpdateThruObject();  // the record track's instrument
  EXPECT_EQ(CurrentInstrumentNumber(), 64);
  EXPECT_EQ(ThruInstrument(Song()), SongTableEntryOrNullOf(Song(), kEnvTable, 64));
  EXPECT_FALSE(ThruIsCompareNumber());
  // Without a record track: entry 0, which plays nothing.
  Put16(Song() + SongField::RecordTrack, 0);
  UpdateThruObject();
  EXPECT_EQ(CurrentInstrumentNumber(), 0);
  EXPECT_EQ(ThruInstrument(Song()), nullptr);
  ResetLog();
  Feed({0x90, 60, 100});
  RunFor(2);
  EXPECT_TRUE(Log().empty());
}

TEST_F(InputTest, TrackInstrumentsAndChannels) {
  RecordTrack();
  uint8_t* port = NewEnvObject(1, -1, 80, 0);  // a port object: no channel of its own
  ASSERT_NE(port, nullptr);
  Put16(GetTrackEntry(kRootFolder, 2) + 6, 80);
  const int tracks = GetTrackCount(kRootFolder);
  struct Case {
    int track;
    int16_t instrument, channel;
  };
  const Case cases[] = {{1, 64, 0}, {2, 80, -2}, {tracks + 1, -4, -3}, {0, -4, -3}};
  for (const Case& c : cases) {
    EXPECT_EQ(GetTrackInstrument(c.track, kRootFolder), c.instrument) << c.track;
    EXPECT_EQ(GetTrackChannel(c.track, kRootFolder), c.channel) << c.track;
  }
  EXPECT_EQ(GetRecordTrackInstrument(), 64);
  PlayListStale() = false;
  EXPECT_EQ(SetTrackInstrument(kRootFolder, 3, 64), 0);
  EXPECT_EQ(GetTrackInstrument(3, kRootFolder), 64);
  EXPECT_TRUE(PlayListStale());
  EXPECT_EQ(SetTrackInstrument(kRootFolder, tracks + 1, 64), -4);
  EXPECT_EQ(SetTrackInstrument(kRootFolder, 3, 0x8040), -4);
  EXPECT_EQ(SetTrackInstrument(0x8000, 0, 80), 0);  // the record track
  EXPECT_EQ(GetRecordTrackInstrument(), 80);
}

TEST_F(InputTest, RecordIntoTrackClampsAndPostsTheTrackChanges) {
  RecordTrack();
  const int tracks = GetTrackCount(kRootFolder);
  Updates();
  RecordIntoTrack(tracks + 5, kRootFolder);
  EXPECT_EQ(Get16(Song() + SongField::RecordTrack), tracks);
  EXPECT_EQ(Get16(Song() + ThruField::SelectedTrack), tracks);
  EXPECT_TRUE(Has(Updates(), 1045));
  RecordIntoTrack(0, kRootFolder);
  EXPECT_EQ(Get16(Song() + SongField::RecordTrack), 1);
  Updates();
  RecordIntoTrack(1, kRootFolder);  // no change
  EXPECT_FALSE(Has(Updates(), 1045));
}

TEST_F(InputTest, ChangingTheRecordTrackWhileRecordingGoesOnInANewTake) {
  RecordTrack();
  Instrument(72, 1, 2);
  uint8_t* organ = SongTableEntryOrNullOf(Song(), kEnvTable, 72);
  std::memset(organ + EnvField::Name, 0, 32);
  std::memcpy(organ + EnvField::Name, " Organ", 6);
  Put16(GetTrackEntry(kRootFolder, 2) + 6, 72);
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(100);
  Feed({0x90, 60, 100});
  RunFor(100);
  Feed({0x80, 60, 0});
  RunFor(100);
  RecordIntoTrack(2, kRootFolder);
  const int32_t first = LastRecordedSequence();
  ASSERT_GT(first, 0);
  EXPECT_EQ(SeqName(first), "Piano*recorded");
  EXPECT_EQ(SongByte(Song(), EngineSongField::MidiRecord), 1);
  EXPECT_TRUE(Playing());
  Feed({0x90, 67, 90});
  RunFor(100);
  Feed({0x80, 67, 0});
  RunFor(100);
  TransportStop(1);
  const int32_t second = LastRecordedSequence();
  ASSERT_GT(second, 0);
  ASSERT_NE(second, first);
  EXPECT_EQ(SeqName(second), "Organ*recorded");
  uint8_t* launch1 = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), first);
  uint8_t* launch2 = FindLaunchEvent(ObjectEvents(GetSeq(kRootFolder)), second);
  ASSERT_NE(launch1, nullptr);
  ASSERT_NE(launch2, nullptr);
  EXPECT_EQ(Get16(launch1 + 14), -1);
  EXPECT_EQ(Get16(launch2 + 14), -2);
  uint8_t* e = FirstHead(ObjectEvents(GetSeq(second)));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(EventData1(e), 67);
  EXPECT_EQ(NextEvent(e), nullptr);
}

// Tracks armed beside the record track: each takes the recorded events of
// its instrument's channel; the record track keeps the rest (here channel
// 3, whose track is not armed). An armed track that took everything leaves
// no empty take on the record track.
TEST_F(InputTest, ArmedTracksEachTakeTheEventsOfTheirChannel) {
  RecordTrack();  // track 1: Piano on channel 1
  const char* names[] = {" Bass", " Pad"};
  for (int i = 0; i < 2; ++i) {
    Instrument(68 + 4 * i, 1 + i, 1);
    uint8_t* o = SongTableEntryOrNullOf(Song(), kEnvTable, 68 + 4 * i);
    std::memset(o + EnvField::Name, 0, 32);
    std::memcpy(o + EnvField::Name, names[i], std::strlen(names[i]));
    Put16(GetTrackEntry(kRootFolder, 2 + i) + 6, static_cast<uint16_t>(68 + 4 * i));
  }
  // Tracks 4 and 5, armed, play the record track's and the bass's
  // channels: those stay with the record track and the first armed track.
  Instrument(76, 0, 1);
  Instrument(80, 1, 1);
  Put16(GetTrackEntry(kRootFolder, 4) + 6, 76);
  Put16(GetTrackEntry(kRootFolder, 5) + 6, 80);
  for (int t : {1, 2, 4, 5}) SetTrackArmed(kRootFolder, t, true);
  EXPECT_TRUE(IsTrackArmed(kRootFolder, 2));
  EXPECT_FALSE(IsTrackArmed(kRootFolder, 3));
  // The takes on a track: their events as (status, key) at song positions.
  auto takeOn = [this](int track) {
    std::vector<std::tuple<int, int, int32_t>> events;
    for (uint8_t* l = FirstHead(ObjectEvents(GetSeq(kRootFolder))); l; l = NextEvent(l)) {
      if (l[0] != kStatusLaunch || -Get16(l + 14) != track || SeqName(Get16(l + 12)).find("*recorded") == std::string::npos)
        continue;
      for (uint8_t* e = FirstHead(ObjectEvents(GetSeq(Get16(l + 12)))); e; e = NextEvent(e))
        events.emplace_back(e[0], EventData1(e), (Get32(e) & ~0xFF) + (Get32(l) & ~0xFF) - Get32(Song() + SongField::FolderOrigin));
    }
    return events;
  };
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(1);
  const int64_t t0 = Now() - 1;
  auto at = [&](int64_t ms) { RunFor(ms - (Now() - t0)); };
  at(500);
  Feed({0x90, 60, 100});
  Feed({0x91, 40, 90});
  at(750);
  Feed({0x80, 60, 0});
  Feed({0x81, 40, 0});
  Feed({0xB1, 7, 100});
  Feed({0x92, 70, 80});
  at(1000);
  Feed({0x82, 70, 0});
  at(1250);
  TransportStop(1);
  EXPECT_TRUE(Alerts().empty());
  // 500 ms at 120 BPM: 960 ticks, less the cable's 2.
  const int32_t p500 = kBar1 + 958 * kTick, p750 = kBar1 + 1438 * kTick;
  using Events = std::vector<std::tuple<int, int, int32_t>>;
  EXPECT_EQ(takeOn(1), (Events{{0x90, 60, p500}, {0x92, 70, p750}}));
  EXPECT_EQ(takeOn(2), (Events{{0x91, 40, p500}, {0xB1, 7, p750}}));
  EXPECT_TRUE(takeOn(3).empty());
  EXPECT_TRUE(takeOn(4).empty());
  EXPECT_TRUE(takeOn(5).empty());
  uint8_t* bass = nullptr;
  for (uint8_t* l = FirstHead(ObjectEvents(GetSeq(kRootFolder))); l; l = NextEvent(l))
    if (l[0] == kStatusLaunch && -Get16(l + 14) == 2) bass = l;
  ASSERT_NE(bass, nullptr);
  EXPECT_EQ(SeqName(Get16(bass + 12)), "Bass*recorded");

  // Everything on the bass's channel: one take, on the bass's track.
  const size_t takes1 = takeOn(1).size();
  ASSERT_EQ(StartRecording(0), 1);
  RunFor(100);
  Feed({0x91, 43, 90});
  RunFor(100);
  Feed({0x81, 43, 0});
  RunFor(100);
  TransportStop(1);
  EXPECT_EQ(takeOn(1).size(), takes1);
  EXPECT_EQ(takeOn(2).size(), 3u);
  for (int t : {1, 2, 4, 5}) SetTrackArmed(kRootFolder, t, false);
}

// The engine on its own timer, so that the thru change's idle wait is
// answered.
class TimedInputTest : public InputTest {
 protected:
  void SetUp() override {
    InputTest::SetUp();
    CloseMidiPorts();
    SetEngineClockReader(nullptr);
    InitMidiPorts(true);
    ResetLog();
  }
  // Waits (up to 5 s) until the log holds a message.
  bool WaitFor(const Sent& want) {
    for (int i = 0; i < 500; ++i) {
      for (const Sent& s : Log())
        if (s.port == want.port && s.bytes == want.bytes) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

TEST_F(TimedInputTest, ChangingTheThruObjectEndsTheNotesHeldThroughTheOldOne) {
  Instrument(64, 0, 1);
  Instrument(72, 0, 2);
  SetThruObject(64);
  Feed({0x90, 60, 100});
  ASSERT_TRUE(WaitFor({-1, 0, "90 3C 64"}));
  SetThruObject(72);
  // The held key ends on the old object's port before the change.
  EXPECT_TRUE(WaitFor({-1, 0, "80 3C 00"}));
  Feed({0x90, 62, 100});
  EXPECT_TRUE(WaitFor({-1, 1, "90 3E 64"}));
  Feed({0x80, 62, 0});
  Feed({0x80, 60, 0});
  EXPECT_TRUE(WaitFor({-1, 1, "80 3E 00"}));
}

// ---- MIDI remote control ------------------------------------------------------------

TEST_F(InputTest, AssignedMidiMessagesRunTheirCommandsAndAreLearned) {
  ResetSettings(2);          // no MIDI assignments
  SetMidiRemoteDefaults();   // Stop on note 4, channel 1
  Play();
  RunFor(5);
  ASSERT_TRUE(Playing());
  struct Case {
    std::vector<int> bytes;
    bool stops;
  };
  const Case cases[] = {{{0x80, 4, 0}, false},     // a release
                        {{0x90, 4, 0}, false},     // a note-on without velocity
                        {{0x91, 4, 100}, false},   // another channel
                        {{0x90, 60, 100}, false},  // another note
                        {{0x90, 4, 100}, true}};
  for (const Case& c : cases) {
    for (int b : c.bytes) ParseMidiByte(static_cast<uint8_t>(b), 0);
    EnginePoll();
    EXPECT_EQ(!Playing(), c.stops) << c.bytes[0] << " " << c.bytes[1];
  }
  // Learning: the selected command takes the message that comes in.
  int category = -1;
  const KeyCommand* play = FindKeyCommand(4, &category);
  ASSERT_NE(play, nullptr);
  KeyLearn().selectedCategory = category;
  KeyLearn().selectedIndex = static_cast<int>(play - KeyCommandCategories()[category].commands.data());
  KeyLearn().options = 0x04;
  EXPECT_EQ(MidiRemoteMessage(0xB2, 20, 127, true), 1);
  KeyLearn().options = 0;
  EXPECT_EQ(KeyAssignment(4)[KeyByte::MidiStatus], 0xB2);
  EXPECT_EQ(KeyAssignment(4)[KeyByte::MidiData], 20);
  EXPECT_FALSE(Playing());
  Feed({0xB2, 20, 127});
  EnginePoll();
  EXPECT_TRUE(Playing());
  ResetSettings(2);
  KeyLearn() = KeyLearnState{};
}

// ---- The tick clock ------------------------------------------------------------------

TEST_F(InputTest, TheTickClockPlaysInputThroughAndSlowsDownBehindMidiClock) {
  Instrument(64, 0, 1);
  SetThruObject(64);
  SetEngineTempo(1200000, Song());
  // Stopped: input is played through on the tick.
  ResetLog();
  Feed({0x90, 60, 100});
  for (int ms = 0; ms < 4; ++ms) EngineTick();
  EXPECT_EQ(Log().size(), 1u);
  // Following MIDI clock with no clock coming: the position waits below
  // the clock's limit and the tempo comes down.
  Song()[EngineSongField::SyncSource] = kSyncMidiClock;
  Play();
  EngineClock().midiClockLimit = kBar1 + kMidiClockStep;
  const int32_t tempo = SongWord(Song(), EngineSongField::Tempo);
  for (int ms = 0; ms < 200; ++ms) EngineTick();
  EXPECT_EQ(Position(), kBar1 + kMidiClockStep - 256);
  EXPECT_LT(SongWord(Song(), EngineSongField::Tempo), tempo);
  EXPECT_EQ(EngineClock().tempo, SongWord(Song(), EngineSongField::Tempo));
}


// The engine's alert flags: each is shown once by the next poll however
// often it was raised; the folder and MIDI-output alerts stop playback.
TEST_F(InputTest, TheEngineAlertsAreShownOnceAndTheSeriousOnesStopPlayback) {
  struct Case {
    uint32_t alert;
    const char* text;
    bool stops;
  } cases[] = {
      {kAlertDeepFolders, "[3][Deep Architecture!|Please Unpack some Folders!][EXIT]", true},
      {kAlertMidiNotSent,
       "[3][MIDI Data couldn't be sent!|Check interface. Switch off|unused ports in preferences|to speed up the "
       "program!][Preferences...|OK]",
       true},
      {kAlertMidiOutDriver, "[3][MIDI Out error][EXIT]", false},
      {kAlertMidiInDriver, "[3][MIDI In error][EXIT]", false},
  };
  for (const Case& c : cases) {
    Play();
    EnginePass();
    Answer(2);
    RaiseEngineAlert(c.alert);
    RaiseEngineAlert(c.alert);
    ShowEngineAlerts();
    EXPECT_EQ(Alerts(), std::vector<std::string>{c.text});
    EXPECT_EQ(Playing(), !c.stops) << c.text;
    ShowEngineAlerts();
    EXPECT_TRUE(Alerts().empty()) << c.text;
    TransportStop(0);
    std::deque<int>().swap(answers_);
  }
  // The MIDI-not-sent warning switched off: nothing shown, nothing stopped.
  MidiNotSentWarning() = false;
  Play();
  EnginePass();
  RaiseEngineAlert(kAlertMidiNotSent);
  ShowEngineAlerts();
  EXPECT_TRUE(Alerts().empty());
  EXPECT_TRUE(Playing());
  MidiNotSentWarning() = true;
  TransportStop(0);
}

// More launches playing at once than there are play tracks: the poll
// stops the song and asks to unpack folders.
TEST_F(InputTest, LaunchesBeyondThePlayTracksStopTheSongWithTheFolderAlert) {
  Instrument(64, 0, 1);
  for (int track = 1; track <= 4; ++track) AddNote(Launch(kBar1, track, 64), kBar1, 60 + track, 100, 256 * 10);
  ASSERT_TRUE(AllocatePlayTracks(3));
  Play();
  RunFor(3);
  ASSERT_TRUE(AllocatePlayTracks());
  EXPECT_TRUE(Playing());
  EnginePoll();
  EXPECT_EQ(Alerts(), std::vector<std::string>{"[3][Deep Architecture!|Please Unpack some Folders!][EXIT]"});
  EXPECT_FALSE(Playing());
}

}  // namespace
}  // namespace kestrom::testing
