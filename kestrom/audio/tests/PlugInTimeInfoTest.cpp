/*
 * Checks how FillVstTimeInfoFrom turns a song or sample position into the tempo, quarter, bar,
 * cycle and clock values given to a plug-in. Most tests edit the fixture's song and call it
 * directly: while stopped the position comes from the song, while streaming from the sample count
 * and the context's offsets. One test compares the results with a Python script run as a separate
 * process. The last plays the engine on NullSinkDriver with an instrument that asks as it plays,
 * then checks the recorded answers. Engine song, sample rate and instrument hooks are global state
 * shared by the tests.
 */
#include "kestrom/audio/PlugInTimeInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/AudioTime.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/audio/tests/TestInstrument.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

namespace {

// Song positions hold 960 ticks a quarter above eight lower bits, so a tick is 256 and a quarter
// 245760.
constexpr int32_t kQuarter = 960 << 8;

class PlugInTimeInfoTest : public kestrom::testing::SongTest {
 protected:
  // The globals are set again for each test, so one that removes the song or changes the signature
  // does not affect the next.
  void SetUp() override {
    SongTest::SetUp();
    AudioSampleRate() = 44100;
    SetEngineSong(Song());
    Signature(4, 2);
  }
  // Tempo counts in ten-thousandths of a BPM: 1200000 is 120 BPM.
  void Tempo(int32_t position, int32_t tempo) { ASSERT_NE(InsertTempoChange(0, position, 0, tempo, 2, true), nullptr); }
  // The denominator is stored as a power of two, so 7 and 3 mean 7/8.
  void Signature(int numerator, int exponent) {
    Song()[238] = static_cast<uint8_t>(numerator);
    Song()[239] = static_cast<uint8_t>(exponent);
  }
  void At(int32_t position) { SetSongWord(Song(), EngineSongField::Position, position); }
  // previousFlags plays the part of the plug-in's last call: its playing flag is what the new
  // transport state is compared with. A sample count of -1 means that no position is given.
  PlugInTimeInfo Fill(int32_t samples, int32_t request, const TimeInfoContext& c, int32_t previousFlags = 0) {
    PlugInTimeInfo info{};
    info.flags = previousFlags;
    FillVstTimeInfoFrom(&info, samples, request, c);
    return info;
  }
  // Tempo and signature are left out because they are valid without being asked for.
  static constexpr int32_t kAll = kTimePpqValid | kTimeBarsValid | kTimeCycleValid | kTimeSmpteValid | kTimeClockValid;
};

// The input goes through a temporary file because popen in read mode pipes the output alone. If
// the script prints too little, the caller's ASSERT on its four numbers fails.
std::string RunReference(const std::string& input) {
  // An array, since mkstemp writes the final name into it.
  char path[] = "/tmp/time-info-ref-XXXXXX";
  const int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  fputs(input.c_str(), f);
  // Flushes the text before the script reads it, and closes fd as well.
  fclose(f);
  const std::string cmd = std::string("/usr/bin/python3 ") + TEST_SOURCE_DIR + "/time_info_reference.py < " + path;
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    EXPECT_EQ(pclose(p), 0);
  }
  unlink(path);
  return out;
}

TEST_F(PlugInTimeInfoTest, PositionsAlongATempoListAgreeWithAnIndependentComputation) {
  // The fixed seed repeats the same song and queries on each run.
  std::mt19937 rng(71);
  Signature(7, 3);  // 7/8: bars of 3.5 quarters
  std::ostringstream in;
  in << "rate 44100\nsignature 7 3\n";
  int32_t position = kBar1;
  for (int i = 0; i < 60; ++i) {
    // From 50 to just under 200 BPM.
    const int32_t tempo = 500000 + static_cast<int32_t>(rng() % 1500000);
    Tempo(position, tempo);
    in << "tempo " << (position | 0x60) << " " << tempo << "\n";
    // Moves on by 1 to 7680 whole ticks, at most eight quarters and never 0, so no two tempo
    // changes share a position.
    position += static_cast<int32_t>(1 + rng() % 7680) << 8;
  }
  struct Query {
    bool streaming;
    int32_t value;
  };
  std::vector<Query> queries;
  for (int i = 0; i < 120; ++i) {
    const bool streaming = i % 2 == 1;
    // Odd queries are sample positions; even ones are whole ticks from bar 1 up to the end of the
    // tempo list.
    const int32_t value = streaming ? static_cast<int32_t>(rng() % 20000000)
                                    : kBar1 + static_cast<int32_t>((rng() % static_cast<uint32_t>((position - kBar1) >> 8)) << 8);
    queries.push_back({streaming, value});
    in << (streaming ? "streaming " : "stopped ") << value << "\n";
  }
  std::istringstream out(RunReference(in.str()));
  TimeInfoContext stopped, streaming;
  streaming.streaming = true;
  // The devices count from the play start; the record counts from 0.
  streaming.startSamples = 1000;
  streaming.positionBase = 400;
  for (const Query& q : queries) {
    int64_t samplePos, ppq, bar, toClock;
    ASSERT_TRUE(out >> samplePos >> ppq >> bar >> toClock);
    if (!q.streaming) At(q.value);
    // The context adds 1000 and takes off 400, so passing the value less 600 arrives at the
    // position the reference was asked about. The previous flags match the state, so no transport
    // change mixes in.
    const PlugInTimeInfo info =
        q.streaming ? Fill(q.value - 600, kAll, streaming, kTimeTransportPlaying) : Fill(-1, kAll, stopped);
    EXPECT_EQ(static_cast<int64_t>(info.samplePos), samplePos) << q.value;
    // The reference gives quarters as whole millionths, hence the scaling and rounding.
    EXPECT_EQ(std::llround(info.ppqPos * 1e6), ppq) << q.value;
    EXPECT_EQ(std::llround(info.barStartPos * 1e6), bar) << q.value;
    EXPECT_EQ(info.samplesToNextClock, toClock) << q.value;
    EXPECT_EQ(info.timeSigNumerator, 7);
    EXPECT_EQ(info.timeSigDenominator, 8);
    EXPECT_EQ(info.sampleRate, 44100.0);
    EXPECT_EQ((info.flags & kTimeTransportPlaying) != 0, q.streaming);
  }
}

TEST_F(PlugInTimeInfoTest, TheTransportChangesWhenPlayingStartsOrEndsOrNoPositionIsGiven) {
  struct Row {
    bool streaming;
    int32_t samples;
    int32_t previous;
    bool changed;
  } rows[] = {
      {false, -1, kTimeTransportPlaying, true},  // audio stopped since the last call
      {false, -1, 0, false},
      {true, 100, 0, true},                      // audio started since the last call
      {true, -1, kTimeTransportPlaying, true},   // no position given
      {true, 100, kTimeTransportPlaying, false},
      {true, 0, kTimeTransportPlaying, false},   // 0 is a position
  };
  for (const Row& r : rows) {
    TimeInfoContext c;
    c.streaming = r.streaming;
    const PlugInTimeInfo info = Fill(r.samples, 0, c, r.previous);
    EXPECT_EQ((info.flags & kTimeTransportChanged) != 0, r.changed) << r.streaming << " " << r.previous;
    // The masked bits describe states, not validity.
    EXPECT_EQ(info.flags & ~(kTimeTransportChanged | kTimeTransportPlaying | kTimeCycleActive),
              kTimeTempoValid | kTimeSignatureValid)
        << "nothing asked, nothing more valid";
  }
}

TEST_F(PlugInTimeInfoTest, WithoutASongTheDefaultsStand) {
  SetEngineSong(nullptr);
  // Everything is requested, yet without a song nothing beyond tempo and signature may be marked
  // valid, and the sample position passes through unchanged.
  const PlugInTimeInfo info = Fill(1234, kAll, TimeInfoContext{});
  EXPECT_EQ(info.tempo, 120.0);
  EXPECT_EQ(info.timeSigNumerator, 4);
  EXPECT_EQ(info.timeSigDenominator, 4);
  EXPECT_EQ(info.samplePos, 1234.0);
  EXPECT_EQ(info.sampleRate, 44100.0);
  EXPECT_EQ(info.ppqPos, 0.0);
  EXPECT_EQ(info.flags, kTimeTempoValid | kTimeSignatureValid);
}

TEST_F(PlugInTimeInfoTest, TheCycleIsGivenOnlyWhileItCanPlay) {
  Tempo(kBar1, 1200000);
  SetSongWord(Song(), EngineSongField::Tempo, 1200000);
  SetSongWord(Song(), EngineSongField::LeftLocator, kBar1 + 4 * kQuarter);
  SetSongWord(Song(), EngineSongField::RightLocator, kBar1 + 8 * kQuarter);
  // The cycle is active when it is switched on, sync is 0, nothing suppresses it and the right
  // locator lies past the left. Its bounds are given only if, besides, the position is still
  // before the right locator, which is why the second row is active but not given.
  struct Row {
    uint8_t cycle, sync;
    bool suppressed;
    int32_t position, right;
    bool active, given;
  } rows[] = {
      {1, 0, false, kBar1, kBar1 + 8 * kQuarter, true, true},
      {1, 0, false, kBar1 + 8 * kQuarter, kBar1 + 8 * kQuarter, true, false},  // at the right locator
      {0, 0, false, kBar1, kBar1 + 8 * kQuarter, false, false},
      {1, 1, false, kBar1, kBar1 + 8 * kQuarter, false, false},               // external sync
      {1, 0, true, kBar1, kBar1 + 8 * kQuarter, false, false},
      {1, 0, false, kBar1, kBar1 + 4 * kQuarter, false, false},              // equal locators
  };
  for (const Row& r : rows) {
    SetSongByte(Song(), EngineSongField::CycleActive, r.cycle);
    SetSongByte(Song(), EngineSongField::SyncSource, r.sync);
    SetSongWord(Song(), EngineSongField::RightLocator, r.right);
    At(r.position);
    TimeInfoContext c;
    c.cycleSuppressed = r.suppressed;
    const PlugInTimeInfo info = Fill(-1, kTimeCycleValid, c);
    EXPECT_EQ((info.flags & kTimeCycleActive) != 0, r.active) << r.position;
    EXPECT_EQ((info.flags & kTimeCycleValid) != 0, r.given) << r.position;
    // Bar 1 is quarter 40, so locators 4 and 8 quarters later are 44 and 48. When not given, the
    // fields keep the zeros that Fill started with.
    EXPECT_EQ(info.cycleStartPos, r.given ? 44.0 : 0.0);
    EXPECT_EQ(info.cycleEndPos, r.given ? 48.0 : 0.0);
    EXPECT_EQ(info.tempo, 120.0);
  }
  SetSongByte(Song(), EngineSongField::SyncSource, 0);
}

TEST_F(PlugInTimeInfoTest, BarsStartAtTheSongsBarLines) {
  Tempo(kBar1, 1200000);
  // Bars count from bar 1 in both directions: in 3/4, one quarter before it belongs to the bar
  // starting at 40 - 3 = 37. In 7/8 a bar is 3.5 quarters, so 7 quarters on is 40 + 2 * 3.5 = 47.
  struct Row {
    int numerator, exponent;
    int32_t position;
    double bar;
    int givenNumerator;
  } rows[] = {
      {4, 2, kBar1, 40.0, 4},                   // bar 1 lies at quarter 40
      {4, 2, kBar1 + 3 * kQuarter, 40.0, 4},
      {4, 2, kBar1 + 4 * kQuarter, 44.0, 4},
      {3, 2, kBar1 + 3 * kQuarter, 43.0, 3},    // bars of three quarters
      {3, 2, kBar1 - kQuarter, 37.0, 3},
      {7, 3, kBar1 + 7 * kQuarter, 47.0, 7},    // two bars of 7/8
      {1, 2, kBar1 + 5 * kQuarter + 256, 45.0, 1},
      {0, 2, kBar1 + 5 * kQuarter, 44.0, 4},    // a signature of 0 counts as 4
  };
  for (const Row& r : rows) {
    Signature(r.numerator, r.exponent);
    At(r.position);
    const PlugInTimeInfo info = Fill(-1, kTimeBarsValid, TimeInfoContext{});
    EXPECT_EQ(info.barStartPos, r.bar) << r.numerator << "/" << (1 << r.exponent) << " at " << r.position;
    EXPECT_EQ(info.timeSigNumerator, r.givenNumerator);
  }
}

TEST_F(PlugInTimeInfoTest, TheNearestClockRoundsHalfAClockDown) {
  Tempo(kBar1, 1200000);
  // A clock is 1/24 of a quarter, 245760 / 24 = 10240. A rest of 5120 is exactly half and goes
  // back to clock 0, so the sample distance is negative there, about -459 at 120 BPM; 5121 goes on
  // to the next clock.
  struct Row {
    int32_t rest;
    int32_t clock;
  } rows[] = {{5120, 0}, {5121, 10240}, {0, 0}, {10239, 10240}};
  for (const Row& r : rows) {
    At(kBar1 + r.rest);
    const PlugInTimeInfo info = Fill(-1, kTimeClockValid | kTimeSmpteValid, TimeInfoContext{});
    EXPECT_EQ(info.samplesToNextClock,
              EngineSamplePosition(kBar1 + r.clock) - EngineSamplePosition(kBar1 + r.rest))
        << r.rest;
    EXPECT_EQ(info.flags & (kTimeClockValid | kTimeSmpteValid | kTimePpqValid), kTimeClockValid | kTimeSmpteValid);
    EXPECT_EQ(info.smpteFrameRate, 1);
  }
}

}  // namespace

namespace {

// ---- Asked by an instrument plug-in in the engine ---------------------------------

// The engine with the test instrument as its plug-in number 1.
class TimeEngine : public NullSinkDriver {
 public:
  // The test's cast to TestInstrument relies on number 1 being replaced here.
  AudioPlugInBase* CreatePlugInByNumber(int32_t number) override {
    return number == 1 ? new TestInstrument : AudioEngine::CreatePlugInByNumber(number);
  }
};

// The hook function takes no arguments, so the test hands over its context through this global.
TimeInfoContext gPlaying;
TimeInfoContext PlayingContext() { return gPlaying; }

TEST_F(PlugInTimeInfoTest, AnInstrumentAskingEachBlockIsToldItsSongPositionAlongTheTempoList) {
  // 120 BPM from bar 1 (22050 samples a quarter), 60 BPM from bar 2 on.
  Tempo(kBar1, 1200000);
  Tempo(kBar1 + 4 * kQuarter, 600000);
  SetSongWord(Song(), EngineSongField::Tempo, 1200000);
  // Playback started at bar 1: the engine's frame 0 is bar 1's sample.
  gPlaying = TimeInfoContext{};
  gPlaying.streaming = true;
  gPlaying.startSamples = EngineSamplePosition(kBar1);
  InstrumentHooks().timeContext = PlayingContext;
  // Declared before the engine, which holds a pointer to it.
  EngineSettings settings{0, 0, 0, 8};
  TimeEngine e;
  e.settings = &settings;
  e.driverBuffer = 1024;
  e.requestedTracks = 2;
  ASSERT_EQ(e.Open(), 0);
  e.MakeOutputs();
  AudioPlugInBase* p = nullptr;
  ASSERT_EQ(e.OpenPlugIn(&p, 1, 0, 0), 0);
  auto* instrument = static_cast<TestInstrument*>(p);
  instrument->engine = &e;
  instrument->slot = 0;
  instrument->timeRequest = kTimePpqValid | kTimeBarsValid;
  ASSERT_EQ(e.InsertPlugIn(instrument, kInstrument, 0, 0), 0);
  e.RouteChannel(kInstrument, 0, 0, 1);
  e.Prepare();
  e.Start();
  e.StartStreaming(0);
  // Past bar 3: 4 quarters at 120 BPM and 4 at 60 BPM.
  const int32_t bar2 = 4 * 22050, bar3 = bar2 + 4 * 44100;
  int32_t played = 0;
  while (played < bar3 + 20000) {
    // The sink does not keep real time, so the background work has to catch up before each part.
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e.Part();
    played += e.driverBuffer;
  }
  std::vector<TestInstrument::Asked> times;
  {
    // Copied under the instrument's lock while the plug-in is open, because the checks run after
    // ClosePlugIn.
    std::lock_guard<std::mutex> lock(instrument->mutex);
    times = instrument->times;
  }
  e.Stop();
  e.RemovePlugIn(instrument, kInstrument, 0);
  e.ClosePlugIn(instrument);
  e.Close();
  // A later test's instrument must not be given this test's playing context.
  InstrumentHooks().timeContext = nullptr;
  ASSERT_GT(times.size(), 10u);
  // Blocks follow each other; the first one is told the transport changed.
  EXPECT_EQ(times[0].frame, 0);
  // The first call has no earlier playing flag to match; the second finds the one left by the
  // first.
  EXPECT_NE(times[0].info.flags & kTimeTransportChanged, 0);
  EXPECT_EQ(times[1].info.flags & kTimeTransportChanged, 0);
  int sawBars[3] = {0, 0, 0};
  for (size_t i = 0; i < times.size(); ++i) {
    const int32_t f = times[i].frame;
    const PlugInTimeInfo& info = times[i].info;
    SCOPED_TRACE(testing::Message() << "frame " << f);
    if (i > 0) {
      EXPECT_GT(f, times[i - 1].frame);
    }
    EXPECT_EQ(info.samplePos, static_cast<double>(f) + gPlaying.startSamples);
    // The quarter from the tempo list, to within the tick the song counts in.
    const double ppq = f < bar2 ? 40.0 + f / 22050.0 : 44.0 + (f - bar2) / 44100.0;
    // Frame 110250 lies 22050 past bar 2, giving 44 + 22050 / 44100 = 44.5. Carrying on at 120 BPM
    // would give 45, so a missed tempo change shows up.
    EXPECT_NEAR(info.ppqPos, ppq, 1.0 / 960) << ppq;
    const double bar = f < bar2 ? 40.0 : f < bar3 ? 44.0 : 48.0;
    EXPECT_EQ(info.barStartPos, bar);
    ++sawBars[f < bar2 ? 0 : f < bar3 ? 1 : 2];
    // The instrument did not request clocks, so that flag must stay clear.
    EXPECT_EQ(info.flags & (kTimeTransportPlaying | kTimePpqValid | kTimeBarsValid | kTimeClockValid),
              kTimeTransportPlaying | kTimePpqValid | kTimeBarsValid);
    EXPECT_EQ(info.timeSigNumerator, 4);
    EXPECT_EQ(info.sampleRate, 44100.0);
  }
  // The loop would also pass if a bar had never been reached, so each needs at least one block.
  EXPECT_GT(sawBars[0], 0);
  EXPECT_GT(sawBars[1], 0);
  EXPECT_GT(sawBars[2], 0);
}

}  // namespace
