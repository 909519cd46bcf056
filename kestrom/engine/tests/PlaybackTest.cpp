// A song of 16 tracks built in code plays to the MIDI file device: every
// note and note-off at the millisecond its position and the tempo map give.
#include <algorithm>
#include <cstdio>

#include "kestrom/editors/Markers.h"
#include "kestrom/engine/EngineOutput.h"
#include "kestrom/engine/SongDispatch.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/Tempo.h"

namespace kestrom::testing {
namespace {

constexpr int32_t kTick = 256;
constexpr int32_t kQuarter = 960 * kTick;
constexpr int32_t kBar = 4 * kQuarter;

std::string Hex(std::initializer_list<int> bytes) {
  std::string s;
  char b[4];
  for (int v : bytes) {
    std::snprintf(b, sizeof b, s.empty() ? "%02X" : " %02X", v);
    s += b;
  }
  return s;
}

// The first whole millisecond at which the clock reaches a position, for a
// tempo map of one change: positions before `change` at tempo1, after it at
// tempo2 (the engine re-bases at the change, rounding its time down).
int64_t DueMs(int32_t position, int32_t change, int32_t tempo1, int32_t tempo2) {
  const int64_t ticks = (position - kBar1) / kTick;
  auto ceilUs = [](int64_t t, int32_t tempo) { return (t * 625000000 + tempo - 1) / tempo; };
  int64_t us;
  if (position <= change) {
    us = ceilUs(ticks, tempo1);
  } else {
    const int64_t changeTicks = (change - kBar1) / kTick;
    us = changeTicks * 625000000 / tempo1 + ceilUs(ticks - changeTicks, tempo2);
  }
  return (us + 999) / 1000;
}

TEST_F(EngineTest, SixteenTracksPlayAtTheirTimesThroughTempoChanges) {
  Song()[EngineSongField::SyncFlags] |= 1;  // no MIDI clock in this log
  const int32_t change = kBar1 + 2 * kBar;  // bar 3: 120 -> 90 BPM
  ASSERT_NE(InsertTempoChange(0, change, 0, 900000, 2, false), nullptr);
  struct Note {
    int32_t position, length;
    int port, channel, key, velocity;
  };
  std::vector<Note> notes;
  for (int k = 0; k < 16; ++k) {
    const int32_t instrument = 64 + 4 * k;
    Instrument(instrument, k, k % 4 + 1);
    const int32_t seq = Launch(kBar1 + (k % 2) * kBar, k + 1, instrument);
    const int32_t launchOffset = (k % 2) * kBar;
    for (int i = 0; i < 3; ++i) {
      // Positions inside the sequence count from its bar 1.
      const int32_t local = kBar1 + i * 2 * kQuarter + k * 48 * kTick;
      const int key = 40 + k + i;
      ASSERT_NE(AddNote(seq, local, static_cast<uint8_t>(key), 100, kQuarter / 2), nullptr);
      notes.push_back({local + launchOffset, kQuarter / 2, k % 4 + 1, k, key, 100});
    }
  }
  Play();
  const int64_t t0 = Now();
  RunFor(7000);

  std::vector<Sent> expected;
  for (const Note& n : notes) {
    expected.push_back({t0 + DueMs(n.position, change, 1200000, 900000), n.port - 1, Hex({0x90 | n.channel, n.key, n.velocity})});
    expected.push_back({t0 + DueMs(n.position + n.length, change, 1200000, 900000), n.port - 1,
                        Hex({0x80 | n.channel, n.key, 0})});
  }
  std::vector<Sent> got = Log();
  auto order = [](const Sent& a, const Sent& b) {
    return a.ms != b.ms ? a.ms < b.ms : a.port != b.port ? a.port < b.port : a.bytes < b.bytes;
  };
  std::sort(expected.begin(), expected.end(), order);
  std::sort(got.begin(), got.end(), order);
  EXPECT_EQ(got, expected);
}

// A sequence placed in the root as the MIDI file import places it: its
// launch made from its content, the root then fitted to what it holds
// (which moves the root's start and its launches). The notes play at their
// song times, from the start, on the instrument's port alone.
TEST_F(EngineTest, APlayedScreensetOrRecordWindowEventAsksTheUserInterface) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  // Meta event 0x70 with first data byte 49: screenset 7; with 53 the
  // record window (its second byte + 1), the first one kept while it waits.
  ASSERT_NE(AddEvent(seq, kBar1 + kQuarter, 0x70, 49, 7), nullptr);
  ASSERT_NE(AddEvent(seq, kBar1 + kQuarter, 0x70, 53, 1), nullptr);
  ASSERT_NE(AddEvent(seq, kBar1 + 2 * kQuarter, 0x70, 53, 5), nullptr);
  RequestScreensetFromEngine(0);
  TakeRecordWindowRequest();
  Play();
  RunFor(1200);
  EXPECT_EQ(PendingScreensetRequest(), 7);
  EXPECT_EQ(TakeRecordWindowRequest(), 2);
  EXPECT_TRUE(Log().empty());  // neither goes out to a port
  RequestScreensetFromEngine(0);
}

// Meta event 0x70 with first data byte 51 jumps to the marker its second
// byte numbers (1 the first): playback goes on there and the locators take
// the marker's span; a number beyond the list does nothing.
TEST_F(EngineTest, AMarkerJumpEventGoesToItsMarker) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Put32(Song() + SongField::SongEnd, static_cast<uint32_t>(kBar1 + 11 * kBar));
  ASSERT_TRUE(InsertMarker(kBar1 + 4 * kBar, -1, "Verse"));
  ASSERT_TRUE(InsertMarker(kBar1 + 7 * kBar, -1, "Chorus"));
  Instrument(64, 0, 1);
  struct Case {
    int number;
    int32_t left, right;  // the locators afterwards (0: unchanged)
    bool verse, chorus;   // the notes at bars 5 and 8 (a quarter in) played
  } cases[] = {
      {2, kBar1 + 7 * kBar, kBar1 + 11 * kBar, false, true},
      {1, kBar1 + 4 * kBar, kBar1 + 7 * kBar, true, false},
      {3, 0, 0, false, false},
  };
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1 + 4 * kBar + kQuarter, 65, 100, kQuarter / 2);
  AddNote(seq, kBar1 + 7 * kBar + kQuarter, 72, 100, kQuarter / 2);
  uint8_t* jump = AddEvent(seq, kBar1 + kQuarter, 0x70, 51, 0);
  ASSERT_NE(jump, nullptr);
  for (const Case& c : cases) {
    jump[4] = static_cast<uint8_t>(c.number);
    SetSongWord(Song(), EngineSongField::LeftLocator, kBar1);
    SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + kBar);
    ResetLog();
    Play();
    RunFor(1700);  // the jump at 500 ms, a quarter past the marker at 1000 ms
    const std::vector<Sent> log = Log();
    auto played = [&](const char* bytes) {
      return std::any_of(log.begin(), log.end(), [&](const Sent& e) { return e.bytes == bytes; });
    };
    EXPECT_EQ(played("90 41 64"), c.verse) << c.number;
    EXPECT_EQ(played("90 48 64"), c.chorus) << c.number;
    EXPECT_EQ(SongWord(Song(), EngineSongField::LeftLocator), c.left ? c.left : kBar1) << c.number;
    EXPECT_EQ(SongWord(Song(), EngineSongField::RightLocator), c.right ? c.right : kBar1 + kBar) << c.number;
    if (!c.left) {
      EXPECT_LT(SongWord(Song(), EngineSongField::Position), kBar1 + kBar) << c.number;
    }
    SetSongByte(Song(), EngineSongField::PlayFlag, 0);
    EnginePass();
  }
}

TEST_F(EngineTest, ALaunchMadeFromItsContentPlaysItAtItsSongTimes) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 2);
  const int32_t seq = NewSequence();
  for (int i = 0; i < 4; ++i) AddNote(seq, kBar1 + 2 * kBar + i * kQuarter, static_cast<uint8_t>(60 + i), 100, kQuarter / 2);
  StructLock();
  Put16(GetTrackEntry(kRootFolder, 1) + 6, 64);
  ASSERT_NE(CreateLaunchForSeq(kRootFolder, seq, 1, -1, 0, false, 0), nullptr);
  SetSeqLength(kRootFolder, 0xF0000);
  FitSeqLengthEx(kRootFolder, 0, false);
  StructUnlock();
  Play(kBar1 + 2 * kBar);
  const int64_t t0 = Now();
  RunFor(2100);
  std::vector<Sent> expected;
  for (int i = 0; i < 4; ++i) {
    expected.push_back({t0 + 500 * i, 1, Hex({0x90, 60 + i, 100})});
    expected.push_back({t0 + 500 * i + 250, 1, Hex({0x80, 60 + i, 0})});
  }
  std::vector<Sent> got = Log();
  auto order = [](const Sent& a, const Sent& b) { return a.ms != b.ms ? a.ms < b.ms : a.bytes < b.bytes; };
  std::sort(got.begin(), got.end(), order);
  std::sort(expected.begin(), expected.end(), order);
  EXPECT_EQ(got, expected);
}

TEST_F(EngineTest, StartStopAndMidiClockGoToTheClockPort) {
  Song()[EngineSongField::ClockOutPort] = 2;
  Play();
  RunFor(1000);  // 2 beats at 120 BPM: 48 clocks, the first at the start
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  RunFor(10);
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  RunFor(10);
  std::vector<Sent> got = Log();
  ASSERT_GE(got.size(), 4u);
  EXPECT_EQ(got[0].bytes, "F2 00 00");  // the position pointer of bar 1
  EXPECT_EQ(got[1].bytes, "FB");
  EXPECT_EQ(got.back().bytes, "FC");
  int clocks = 0;
  int64_t last = -1;
  for (const Sent& s : got) {
    EXPECT_EQ(s.port, 1) << s;
    if (s.bytes != "F8") continue;
    // 10240 positions = 40 ticks = 20.833 ms at 120 BPM.
    if (last >= 0) {
      EXPECT_NEAR(static_cast<double>(s.ms - last), 20.833, 1.0) << s;
    }
    last = s.ms;
    ++clocks;
  }
  EXPECT_EQ(clocks, 48);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Sent& s) { return s.bytes == "FB"; }), 1);
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Sent& s) { return s.bytes == "FC"; }), 1);
}

TEST_F(EngineTest, ALocateWhileStoppedSendsThePositionPointer) {
  Song()[EngineSongField::ClockOutPort] = 1;
  RunFor(1);
  EXPECT_TRUE(Log().empty());
  SetEnginePosition(Song(), kBar1 + 3 * kBar + kQuarter);  // bar 4 beat 2: 52 sixteenths
  RunFor(2);
  std::vector<Sent> got = Log();
  ASSERT_EQ(got.size(), 1u);
  EXPECT_EQ(got[0].bytes, "F2 34 00");
  EXPECT_EQ(got[0].port, 0);
}

TEST_F(EngineTest, NoClockBytesWithSyncFlagBitZero) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Play();
  RunFor(200);
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  RunFor(10);
  EXPECT_TRUE(Log().empty());
}

TEST_F(EngineTest, CycleJumpsBackToTheLeftLocator) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 90, kQuarter / 4);
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + kBar);
  SetSongByte(Song(), EngineSongField::CycleActive, 1);
  Play();
  const int64_t t0 = Now();
  RunFor(4100);  // one bar is 2 s: the note plays at 0, 2000 and 4000 ms
  std::vector<Sent> got = Log();
  std::vector<int64_t> ons;
  for (const Sent& s : got)
    if (s.bytes == "90 3C 5A") ons.push_back(s.ms - t0);
  ASSERT_EQ(ons.size(), 3u);
  EXPECT_EQ(ons[0], 0);
  EXPECT_NEAR(static_cast<double>(ons[1]), 2000, 2);
  EXPECT_NEAR(static_cast<double>(ons[2]), 4000, 2);
}

TEST_F(EngineTest, StartingInTheMiddleChasesProgramAndControllers) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 3, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddEvent(seq, kBar1, 0xC0, 0, 12);
  AddEvent(seq, kBar1 + kTick, 0xB0, 7, 90);
  AddEvent(seq, kBar1 + 2 * kTick, 0xB0, 7, 100);
  AddNote(seq, kBar1 + kBar, 64, 80, kQuarter);
  Play(kBar1 + kQuarter);
  RunFor(1);
  std::vector<Sent> got = Log();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0].bytes, "C3 0C");
  EXPECT_EQ(got[1].bytes, "B3 07 64");
  EXPECT_EQ(got.size(), 2u);
}

TEST_F(EngineTest, NotesSoundingOverTheStartArePlayedWithWhatRemains) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 1, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 90, 0x30000);       // 0x20000 remain at the start: chased
  AddNote(seq, kBar1, 62, 90, 4 * kBar);      // far beyond: not chased
  AddNote(seq, kBar1, 64, 90, 0x8000);        // over before the start
  Play(kBar1 + 0x10000);
  const int64_t t0 = Now();
  RunFor(300);
  std::vector<Sent> got = Log();
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], (Sent{t0, 0, "91 3C 5A"}));
  // 0x20000 positions = 512 ticks = 266.7 ms at 120 BPM.
  EXPECT_EQ(got[1], (Sent{t0 + 267, 0, "81 3C 00"}));
}

TEST_F(EngineTest, AnEditWhilePlayingDoesNotReplayWhatWasPlayed) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  for (int i = 0; i < 4; ++i) AddNote(seq, kBar1 + i * kQuarter, static_cast<uint8_t>(60 + i), 90, kQuarter / 4);
  Play();
  RunFor(700);  // the first two notes have played
  AddNote(seq, kBar1 + 3 * kQuarter + kQuarter / 2, 70, 90, kQuarter / 4);  // the structure lock and unlock
  RunFor(1300);
  std::vector<std::string> ons;
  for (const Sent& m : Log())
    if (m.bytes.rfind("90", 0) == 0) ons.push_back(m.bytes);
  const std::vector<std::string> expected = {"90 3C 5A", "90 3D 5A", "90 3E 5A", "90 3F 5A", "90 46 5A"};
  EXPECT_EQ(ons, expected);
}

TEST_F(EngineTest, StopEndsTheSoundingNotesAndResetsControllers) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 90, 4 * kBar);
  AddEvent(seq, kBar1, 0xB0, 64, 127);
  AddEvent(seq, kBar1, 0xE0, 0, 0x50);
  Play();
  RunFor(100);
  SetSongByte(Song(), EngineSongField::PlayFlag, 0);
  RunFor(5);
  std::vector<std::string> bytes;
  for (const Sent& s : Log()) bytes.push_back(s.bytes);
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), "80 3C 00"), bytes.end());
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), "B0 40 00"), bytes.end());
  EXPECT_NE(std::find(bytes.begin(), bytes.end(), "E0 00 40"), bytes.end());
}

}  // namespace
}  // namespace kestrom::testing
