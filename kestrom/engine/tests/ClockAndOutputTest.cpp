// The clock's conversions and tempo, MIDI time code, and the per-event
// transformations and limits of the output.
#include <vector>

#include "kestrom/engine/SyncInput.h"
#include "kestrom/engine/TimedOutput.h"
#include "kestrom/engine/tests/EngineFixture.h"
#include "kestrom/song/EventOutput.h"
#include "kestrom/song/Tempo.h"

namespace kestrom::testing {
namespace {

TEST(EngineClockMath, ConversionsAtTheSongTempo) {
  EXPECT_EQ(TicksToMicroseconds(960, 1200000), 500000);  // a quarter at 120 BPM
  EXPECT_EQ(MicrosecondsToTicks(500000, 1200000), 960);
  EXPECT_EQ(TicksToMicroseconds(960, 0), 960LL * 625000000 / 10000);  // no division by zero
  EXPECT_EQ(UnitsToMicroseconds(20000, 1), 10000000);                 // 25 fps: 2000 units per second
  EXPECT_EQ(MicrosecondsToUnits(1000000, 0), 1920);
  EXPECT_EQ(SmpteRate(9), 20000);  // an unknown format counts as 25 fps
}

TEST_F(EngineTest, SetEngineTempoGivesTheTickIncrements) {
  SetEngineTempo(1200000, Song());
  // 1.92 ticks per millisecond call: carries per call x ticks per carry.
  const double ticksPerCall = EngineClock().fraction / 4294967296.0 * EngineClock().increment / 256;
  EXPECT_NEAR(ticksPerCall, 1.92, 0.001);
  EXPECT_EQ(EngineClock().increment, 512);
  EXPECT_EQ(EngineClock().tempo, 1200000);
  // Very fast tempi halve the fraction and double the increment.
  SetEngineTempo(90000000, Song());
  EXPECT_GT(EngineClock().increment, 256);
  const uint32_t before = EngineClock().fraction;
  SetEngineTempo(0, Song());  // ignored
  EXPECT_EQ(EngineClock().fraction, before);
}

TEST_F(EngineTest, TheTickRoutineAdvancesAtTheTempo) {
  Song()[EngineSongField::SyncFlags] |= 1;
  SetEngineTempo(1200000, Song());
  SetSongWord(Song(), EngineSongField::Position, kBar1);
  SetSongByte(Song(), EngineSongField::PlayFlag, 1);
  for (int ms = 0; ms < 1000; ++ms) EngineTick();  // one second of ticks
  const int32_t ticks = (SongWord(Song(), EngineSongField::Position) - kBar1) / 256;
  EXPECT_NEAR(ticks, 1920, 2);  // two quarters at 120 BPM
  EXPECT_EQ(EngineClock().smpte, 2000);
}

TEST_F(EngineTest, AReferenceFarAheadOfTheClockHoldsThePositionAtBarOne) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Play();
  RunFor(2);
  ASSERT_TRUE(EngineRunning());
  // Tempo changes of a damaged song, from a very slow tempo to the largest
  // one: the reference lies 2^33 µs (2.4 hours) ahead of the clock, and time
  // runs at the largest tempo from it. The position before the reference is
  // far below bar 1 (the 64-bit product of the two would wrap round to a
  // position just behind the reference).
  SetClockReference(ReadEngineClock() + (uint64_t{1} << 33), kBar1 + 3840 * 256, 0, 0x7FFFFFFF);
  UpdateEnginePosition(Song());
  EXPECT_EQ(SongWord(Song(), EngineSongField::Position), kBar1);
  EXPECT_EQ(ClockPositionNow(Song()), kBar1);
}

TEST_F(EngineTest, TheDelayFollowsTheNextDueEvent) {
  Song()[EngineSongField::SyncFlags] |= 1;
  EXPECT_EQ(ComputeTimerDelay(), 7);  // stopped: 7 ms
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 100, 256 * 960);
  AddNote(seq, kBar1 + 256 * 960, 62, 100, 256 * 10);  // 500 ms later
  AddNote(seq, kBar1 + 256 * 960 + 256 * 4, 64, 100, 256 * 10);  // 2 ms after it
  Play();
  RunFor(1);
  EXPECT_EQ(ComputeTimerDelay(), 6);  // far away: 6 at most
  RunFor(499);
  const int d = ComputeTimerDelay();
  EXPECT_GE(d, 1);
  EXPECT_LE(d, 2);  // due now or within a tick
}

// The wait runs from the clock reference to the due time and 300 µs past
// it, whatever the position the last pass left: the whole milliseconds of
// (due − now + 300) µs.
TEST_F(EngineTest, TheDelayCountsFromTheClockReference) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 60, 100, 256 * 10);
  AddNote(seq, kBar1 + 256 * 960, 62, 100, 256 * 10);  // 500 ms after bar 1
  const int32_t sendAhead = SendAhead();
  SendAhead() = 0;
  Play();
  EnginePass();  // the start: the clock is based at bar 1 now
  ASSERT_EQ(EngineClock().refPosition, kBar1);
  const uint64_t due = EngineClock().refTime + 500000;
  struct Case {
    int remaining;  // µs from now to the due time
    int delay;
  } cases[] = {{7000, 6}, {5699, 5}, {2700, 3}, {2699, 2}, {1700, 2}, {1699, 1}, {300, 1}};
  for (const Case& c : cases) {
    gFakeMicroseconds = due - c.remaining;
    EnginePass();  // nothing due yet; it brings the position up to now
    EXPECT_EQ(ComputeTimerDelay(), c.delay) << c.remaining << " µs before the note";
  }
  // A reading later than the last pass: the position stands where that
  // pass left it, and the wait is the same.
  SetSongByte(Song(), EngineSongField::PlayFlag, 1);
  gFakeMicroseconds = due - 5000;
  EnginePass();
  gFakeMicroseconds = due - 1700;
  EXPECT_EQ(ComputeTimerDelay(), 2);
  SendAhead() = sendAhead;
}

// A queued call due before the next track event: the wait runs to its time,
// counted from the reference like the events'.
TEST_F(EngineTest, TheDelayRunsToAQueuedCallDueFirst) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1 + 256 * 960, 62, 100, 256 * 10);
  Play();
  EnginePass();
  gFakeMicroseconds += 1000;
  EnginePass();
  TimestampedOutput() = true;
  static int calls = 0;
  calls = 0;
  ScheduleTimedOutput([](const uint8_t*, int32_t, int32_t, int32_t) { ++calls; }, kBar1 + 256 * 20, nullptr, 0, 0,
                      kTimedOther);
  const uint64_t queued = NextTimedOutputTime();
  ASSERT_GT(queued, gFakeMicroseconds + 3000);
  for (const auto& [remaining, delay] : {std::pair{2700, 3}, std::pair{2699, 2}}) {
    gFakeMicroseconds = queued - remaining;
    EnginePass();
    EXPECT_EQ(ComputeTimerDelay(), delay) << remaining << " µs before the call";
  }
  EXPECT_EQ(calls, 0);
  TimestampedOutput() = false;
  ResetTimedOutput();
}

// Time code sent out of step with the SMPTE position (a locate, a tempo
// change) is marked ahead or behind and set up again from the position.
TEST_F(EngineTest, MtcOutOfStepIsMarkedAndSetUpAgain) {
  uint8_t* s = Song();
  s[EngineSongField::SyncFlags] |= 0x10 | 1;
  s[EngineSongField::SmpteFormat] = 1;
  s[EngineSongField::MtcOutPort] = 3;
  Instrument(64, 0, 1);
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1 + 256 * 3840, 60, 100, 256 * 10);
  Play();
  RunFor(3);
  ASSERT_NE(MtcOut().next, kNoMtc);
  MtcTransportStatus() = 0;
  // In step: the next quarter frame is due within 320 units.
  EXPECT_GE(ComputeTimerDelay(), 1);
  EXPECT_EQ(MtcTransportStatus() & 0x0C, 0);
  struct Case {
    int32_t offset;  // the next quarter frame's time − the SMPTE position
    uint8_t mark;
  } cases[] = {{-81, 0x08}, {321, 0x04}, {-80, 0}, {320, 0}};
  for (const Case& c : cases) {
    EnginePass();
    MtcTransportStatus() = 0;
    const int32_t smpte = EngineClock().smpte;
    MtcOut().next = smpte + c.offset;
    ComputeTimerDelay();
    EXPECT_EQ(MtcTransportStatus() & 0x0C, c.mark) << c.offset;
    if (c.mark)
      EXPECT_EQ(MtcOut().next, smpte / 160 * 160 + 320) << c.offset;  // set up again
    else
      EXPECT_EQ(MtcOut().next, smpte + c.offset) << c.offset;
  }
}

TEST_F(EngineTest, MtcQuarterFramesCountTheTime) {
  uint8_t* s = Song();
  s[EngineSongField::SyncFlags] |= 0x10 | 1;
  s[EngineSongField::SmpteFormat] = 1;  // 25 fps
  s[EngineSongField::MtcOutPort] = 3;
  EngineClock().smpte = 80 * 25 * 61 + 80 * 3;  // 00:01:01:03
  SetUpMtcOutput(s);
  for (int i = 0; i < 8; ++i) SendNextQuarterFrame(s);
  std::vector<std::string> bytes;
  for (const Sent& m : Log()) {
    EXPECT_EQ(m.port, 2);
    bytes.push_back(m.bytes);
  }
  // The sent time is rounded down to two frames plus four frames ahead
  // (320 units): 00:01:01:07 at rate code 1.
  const std::vector<std::string> expected = {"F1 07", "F1 10", "F1 21", "F1 30", "F1 41", "F1 50", "F1 60", "F1 72"};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(MtcOut().frames, 9);  // two frames on after piece 7
}

TEST_F(EngineTest, MtcFromTheLargestTimeCodePositionCountsOnFromIt) {
  uint8_t* s = Song();
  s[EngineSongField::SyncFlags] |= 0x10 | 1;
  s[EngineSongField::SmpteFormat] = 1;
  s[EngineSongField::MtcOutPort] = 3;
  // A time code position at the end of the range, as a damaged song's
  // reference gives it: the quarter frames start near it (summed in 32 bits,
  // the four frames ahead would wrap round to a time code of zero).
  EngineClock().smpte = INT32_MAX - 100;
  SetUpMtcOutput(s);
  const int32_t start = MtcOut().next;
  EXPECT_GT(start, INT32_MAX - (1 << 25));
  EXPECT_LT(start, kNoMtc);
  for (int i = 0; i < 8; ++i) SendNextQuarterFrame(s);
  EXPECT_EQ(Log().size(), 8u);
  EXPECT_EQ(MtcOut().next, start + 8 * 20);
}

TEST_F(EngineTest, TimeCodeOfASongAtTheSlowestTempoIsHeldAtItsLargestValue) {
  // A damaged tempo list: the song's first tempo at 1 (a ten-thousandth of
  // a beat per minute). A thousand bars at it take ages: the time code of
  // a later position is the largest there is, never less than an earlier
  // one's (the microseconds times the frame rate would overflow).
  const uint8_t* first = GetTempoEventAt(kBar1, Song());
  ASSERT_NE(first, nullptr);
  Put32(const_cast<uint8_t*>(first) + 2 * kCellSize, 1);
  const int32_t bar = 3840 * 256;
  const int32_t early = PositionToSmpte(kBar1 + bar / 3840, Song());
  const int32_t late = PositionToSmpte(kBar1 + 1000 * bar, Song());
  EXPECT_GE(late, early);
  EXPECT_EQ(late, 0x7FFFFFFF);
  // And back: the largest time code lies at or before the song's end.
  const int32_t back = SmpteToPosition(late, Song());
  EXPECT_GE(back, kBar1);
  EXPECT_LE(back, kSongEndLimit);
}

TEST(EventTransforms, NotesFoldBackIntoRange) {
  struct Case {
    int in, out;
  } cases[] = {{132, 120}, {127, 127}, {128, 116}, {-1, 11}, {-12, 0}, {0, 0}, {-13, 11}};
  for (const Case& c : cases) EXPECT_EQ(FoldNote(c.in), c.out) << c.in;
}

TEST(EventTransforms, VelocityAndLengthModes) {
  EXPECT_EQ(ApplyVelocityMode(0, 10), 64);
  EXPECT_EQ(ApplyVelocityMode(6, 99), 99);
  EXPECT_EQ(ApplyVelocityMode(1, 100), 73);
  EXPECT_EQ(ApplyVelocityMode(12, 100), 136);  // the limits follow
  EXPECT_EQ(ApplyVelocityMode(2, 100), 82);    // halfway to 64
  EXPECT_EQ(ApplyLengthMode(0, 1000, nullptr), 15360);
  EXPECT_EQ(ApplyLengthMode(6, 5120, nullptr), 5120);
  EXPECT_EQ(ApplyLengthMode(12, 5120, nullptr), 10240);
  EXPECT_EQ(ApplyLengthMode(2, 5120, nullptr), 2560);
  // Lengthened beyond the longest length: held there, not wrapped round.
  EXPECT_EQ(ApplyLengthMode(12, 0x70000000, nullptr), 0x7FFFFF00);
  EXPECT_EQ(ApplyLengthMode(14, 0x20000000, nullptr), 0x7FFFFF00);
  // The length of a length cell: the longest for a damaged 0x80000000.
  EXPECT_EQ(StoredNoteLength(kDefaultNoteLengthCell), 240 * 256);
  EXPECT_EQ(StoredNoteLength(0x80000000u), 0x7FFFFF00);
  // Legato on the last note of a list keeps its length.
  uint8_t cells[18] = {};
  Put32(cells, 0x960090);
  Put32(cells + 6, 0xFFFF1080u);
  Put32(cells + 12, 0x7FFFFFF1u);
  EXPECT_EQ(ApplyLengthMode(15, 5120, cells), 5120);
}

TEST_F(EngineTest, TrackTransformsReachThePort) {
  Song()[EngineSongField::SyncFlags] |= 1;
  Instrument(64, 5, 2);
  uint8_t* o = EnvObjectOf(TableEntryAddress(Song(), kEnvTable, 64));
  o[EnvBody::VelocityOffset] = static_cast<uint8_t>(-120);
  o[EnvBody::Transpose] = 12;
  const int32_t seq = Launch(kBar1, 1, 64);
  AddNote(seq, kBar1, 120, 100, 256 * 100);
  AddEvent(seq, kBar1 + 256, 0xC0, 0, 7);       // bank byte 0: the program alone
  AddEvent(seq, kBar1 + 512, 0xC0, 3, 9);       // bank 2 first
  AddEvent(seq, kBar1 + 768, 0xE0, 0, 0x40);    // centre
  Play();
  RunFor(5);
  std::vector<std::string> bytes;
  for (const Sent& m : Log()) {
    EXPECT_EQ(m.port, 1);
    bytes.push_back(m.bytes);
  }
  const std::vector<std::string> expected = {"95 78 01", "C5 07", "B5 00 00", "B5 20 02", "C5 09", "E5 00 40"};
  EXPECT_EQ(bytes, expected);
  EXPECT_EQ(ControllerState(64).bend, 0);  // exactly centre: nothing to reset
}

// The wave player object: a track's note reaches the wave player with the
// output delay, its note-off at the note's end; an event without a length
// (as MIDI input comes through) schedules nothing; a port gets nothing.
TEST_F(EngineTest, TheWavePlayerObjectGetsNotesWithTheOutputDelay) {
  struct Call {
    int64_t ms;
    int status, data1, data2, delay;
  };
  std::vector<Call> calls;
  WavePlayerInputHook() = [&](int status, int d1, int d2, int delay) {
    calls.push_back({Now(), status, d1, d2, delay});
  };
  // The wave player's object always takes number 32.
  ASSERT_NE(NewEnvObject(21, -1, 32, 0), nullptr);
  const int32_t seq = Launch(kBar1, 1, 32);
  AddNote(seq, kBar1, 60, 100, 256 * 960);  // a quarter: 500 ms at 120 BPM
  Play();
  RunFor(700);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].status, 0x90);
  EXPECT_EQ(calls[0].data1, 60);
  EXPECT_EQ(calls[0].data2, 100);
  EXPECT_EQ(calls[0].delay, OutputDelayMs());
  EXPECT_EQ(calls[1].status, 0x80);
  EXPECT_EQ(calls[1].data1, 60);
  EXPECT_NEAR(calls[1].ms - calls[0].ms, 500, 20);
  calls.clear();
  uint8_t cell[12] = {0x92, 0, 0, 0, 50, 62};
  Put32(cell + 6, 0x7FFFFFFF);
  SendBudget() = kSendBudget;
  EXPECT_TRUE(SendToObject(cell, 32));
  RunFor(50);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].status, 0x92);
  EXPECT_EQ(calls[0].data2, 50);
  // System exclusive and continuation cells are not the wave player's; a
  // note-on of velocity 0 with a length is a note-off and schedules none.
  calls.clear();
  uint8_t sysex[12] = {0xF0, 0, 0, 0, 0x10, 0x41};
  Put32(sysex + 6, 0x7FFFFFFF);
  uint8_t continuation[12] = {0, 0, 0, 0x80, 1, 2};
  uint8_t silent[12] = {0x90, 0, 0, 0, 0, 64};
  Put32(silent + 6, 0x80000000u | (0u - 256u * 960u));
  for (uint8_t* c : {sysex, continuation, silent}) {
    SendBudget() = kSendBudget;
    SendToObject(c, 32);
  }
  RunFor(700);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].status, 0x90);
  EXPECT_EQ(calls[0].data1, 64);
  // The ports had only the clock: no channel message.
  for (const Sent& m : Log()) EXPECT_EQ(m.bytes[0], 'F') << m;
  WavePlayerInputHook() = nullptr;
}

TEST_F(EngineTest, TheSendBudgetStopsABurstAfter399Sends) {
  Instrument(64, 0, 1);
  uint8_t cell[12] = {};
  Put32(cell, 0x9600B0);
  cell[5] = 7;
  cell[4] = 1;
  Put32(cell + 6, 0x7FFFFFFF);
  SendBudget() = kSendBudget;
  int sent = 0;
  for (int i = 0; i < 500; ++i) sent += SendToObject(cell, 64);
  EXPECT_EQ(sent, 399);
  EXPECT_EQ(Log().size(), 399u);
}

TEST_F(EngineTest, RequestsFromTheUserInterfaceAreSentByThePass) {
  Instrument(64, 2, 4);
  ASSERT_EQ(PlayEventOnObject(64, 0, nullptr, 0xC0, 0, 33, 0), 0);  // data1 only
  EXPECT_EQ(PlayEventOnObject(64, 0, nullptr, 0x40, 1, 2, 0), 0);   // below 0x50: nothing
  EXPECT_EQ(PlayEventOnObject(64 | 0x8000, 0, nullptr, 0x90, 60, 100, 0), 16);
  RunFor(1);
  std::vector<Sent> log = Log();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].port, 3);
  EXPECT_EQ(log[0].bytes, "C2 21");
}

}  // namespace
}  // namespace kestrom::testing
