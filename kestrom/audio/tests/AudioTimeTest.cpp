#include "kestrom/audio/AudioTime.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "kestrom/audio/AudioClockTick.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/engine/EngineClock.h"
#include "kestrom/engine/EngineTimer.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/song/Tempo.h"
#include "kestrom/song/tests/SongFixture.h"

using audiotime::RoundMulDiv;

namespace {

constexpr int32_t kQuarter = 960 << 8;
constexpr int32_t k120 = 1200000;

TEST(RoundMulDivTest, HalvesTheRoundedDoubleAndRoundsOddUp) {
  struct Row {
    int32_t n, a, d, want;
  } rows[] = {
      {1, 3, 2, 2},    // x = 3, odd: 1 + 1
      {1, 1, 4, 1},    // x = MulDiv(1, 2, 4) = 1
      {4, 1, 2, 2},    // exact
      {5, 1, 4, 2},    // x = round(2.5) = 3 -> 2
      {10, 1, 3, 4},   // x = round(6.67) = 7 -> 4
      {-3, 1, 2, -1},  // x = -3: arithmetic shift -2, odd: -1
      {960, 27562500, 1200000, 22050},
  };
  for (const Row& r : rows) EXPECT_EQ(RoundMulDiv(r.n, r.a, r.d), r.want) << r.n << "*" << r.a << "/" << r.d;
}

class AudioTimeTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    AudioSampleRate() = 44100;
  }
  void Tempo(int32_t position, int32_t tempo) { ASSERT_NE(InsertTempoChange(0, position, 0, tempo, 2, true), nullptr); }
  const uint8_t* List() { return ObjectEvents(SongTableEntryOrNullOf(Song(), kTempoTable, 0)); }
};

TEST_F(AudioTimeTest, AQuarterAt120IsHalfASecondBothWays) {
  Tempo(kBar1, k120);
  EXPECT_EQ(SamplesBetween(kBar1, kBar1 + kQuarter, List()), 22050);
  EXPECT_EQ(PosDeltaForSamples(kBar1, 22050, List()), kQuarter);
  EXPECT_EQ(PosDeltaForSamples(kBar1 + kQuarter, -22050, List()), -kQuarter);
  EXPECT_EQ(PosDeltaForSamples(kBar1, 0, List()), 0);
  EXPECT_EQ(SamplesForPositionDelta(kQuarter, k120), 22050);
  EXPECT_EQ(PosForSamplesAtTempo(22050, k120), kQuarter);
  EXPECT_EQ(SamplesAtTempoTruncated(k120, kQuarter + 255), 22050);
  // Backwards from a later position gives a negative count.
  EXPECT_EQ(SamplesBetween(kBar1 + kQuarter, kBar1, List()), -22050);
}

TEST_F(AudioTimeTest, ACrossingSumsTwoSeparatelyRoundedSegments) {
  // 7 ticks at 120 BPM (160.78 samples) then 7 ticks at 100 BPM (192.94).
  Tempo(kBar1, k120);
  Tempo(kBar1 + (7 << 8), 1000000);
  const int32_t each = RoundMulDiv(7, Rate625(), k120) + RoundMulDiv(7, Rate625(), 1000000);
  EXPECT_EQ(SamplesBetween(kBar1, kBar1 + (14 << 8), List()), each);
  // The inverse steps over the first segment whole.
  EXPECT_EQ(PosDeltaForSamples(kBar1, each, List()), 14 << 8);
}

TEST_F(AudioTimeTest, AnOverflowingSumSaturates) {
  // At 5 BPM each segment of 1.8 million ticks is 992 million samples: three
  // of them pass 2^31.
  constexpr int32_t kSegment = 1800000 << 8;
  for (int i = 0; i < 3; ++i) Tempo(kBar1 + i * kSegment, 50000);
  EXPECT_EQ(SamplesBetween(0, kBar1 + 2 * kSegment, List()), RoundMulDiv(0x9600, Rate625(), 50000) +
                                                                 2 * RoundMulDiv(1800000, Rate625(), 50000));
  EXPECT_EQ(SamplesBetween(0, kBar1 + 3 * kSegment, List()), 0x7FFFFFFF);
}

std::string RunReference(const std::string& input) {
  char path[] = "/tmp/tempo-ref-XXXXXX";
  int fd = mkstemp(path);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "w");
  fputs(input.c_str(), f);
  fclose(f);
  std::string cmd = std::string("/usr/bin/python3 ") + TEST_SOURCE_DIR + "/tempo_reference.py < " + path;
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

TEST_F(AudioTimeTest, FiveHundredTempoChangesAgreeWithAnIndependentComputation) {
  std::mt19937 rng(68);
  std::ostringstream in;
  in << "rate 44100\n";
  int32_t position = kBar1;
  std::vector<int32_t> positions;
  for (int i = 0; i < 500; ++i) {
    const int32_t tempo = 400000 + static_cast<int32_t>(rng() % 2000000);  // 40 .. 240 BPM
    Tempo(position, tempo);
    in << "tempo " << (position | 0x60) << " " << tempo << "\n";
    positions.push_back(position);
    position += static_cast<int32_t>(1 + rng() % 3840) << 8;
  }
  const int32_t end = position + (3840 << 8);
  std::vector<std::pair<int32_t, int32_t>> between;
  for (int i = 0; i < 300; ++i) {
    int32_t a = kBar1 + static_cast<int32_t>((rng() % static_cast<uint32_t>((end - kBar1) >> 8)) << 8);
    int32_t b = kBar1 + static_cast<int32_t>((rng() % static_cast<uint32_t>((end - kBar1) >> 8)) << 8);
    if (i < 20) b = positions[static_cast<size_t>(rng() % positions.size())];  // exactly on a change
    between.emplace_back(a, b);
    in << "between " << a << " " << b << "\n";
  }
  const int32_t total = SamplesBetween(kBar1, end, List());
  std::vector<int32_t> counts;
  for (int i = 0; i < 300; ++i) {
    counts.push_back(static_cast<int32_t>(rng() % static_cast<uint32_t>(total)));
    in << "position " << kBar1 << " " << counts.back() << "\n";
  }
  std::istringstream out(RunReference(in.str()));
  for (const auto& [a, b] : between) {
    int64_t want;
    ASSERT_TRUE(out >> want);
    EXPECT_LE(std::llabs(SamplesBetween(a, b, List()) - want), 1) << a << " .. " << b;
  }
  for (int32_t n : counts) {
    int64_t want;
    ASSERT_TRUE(out >> want);
    const int32_t got = PosDeltaForSamples(kBar1, n, List());
    // Within one sample: the samples up to both positions differ by at most 1.
    const int32_t key = kBar1 | 0x60;
    EXPECT_LE(std::llabs(SamplesBetween(kBar1, key + got, List()) -
                         SamplesBetween(kBar1, static_cast<int32_t>(key + want), List())),
              1)
        << n;
    // Positions resolve to a tick: back again the count is within one tick's
    // samples at the slowest tempo.
    EXPECT_LE(std::llabs(SamplesBetween(kBar1, key + got, List()) - n), RoundMulDiv(1, Rate625(), 400000)) << n;
  }
}

TEST_F(AudioTimeTest, BothDirectionsCrossManyChangesAndStartOnAChange) {
  // 20 changes a bar apart alternating 60 and 180 BPM.
  std::vector<int32_t> at;
  for (int i = 0; i < 20; ++i) {
    at.push_back(kBar1 + i * (3840 << 8));
    Tempo(at.back(), i % 2 ? 1800000 : 600000);
  }
  struct Row {
    int from, to;  // indexes of the changes
  } rows[] = {{0, 19}, {3, 4}, {5, 17}, {1, 2}};
  for (const Row& r : rows) {
    const int32_t n = SamplesBetween(at[r.from], at[r.to], List());
    // Forward from a change and backward from a later change, by whole segments.
    EXPECT_EQ(PosDeltaForSamples(at[r.from], n, List()), at[r.to] - at[r.from]) << r.from << " -> " << r.to;
    EXPECT_EQ(PosDeltaForSamples(at[r.to], -n, List()), at[r.from] - at[r.to]) << r.to << " <- " << r.from;
    // Half a bar into the slow bar behind the change.
    const int32_t half = SamplesBetween(at[r.from], at[r.from] + (1920 << 8), List());
    EXPECT_EQ(PosDeltaForSamples(at[r.from], half, List()), 1920 << 8);
    // Back from a change the bar before it is at the previous tempo: a third
    // of the span when that is 60 BPM and the half bar was measured at 180.
    const bool sameTempo = (r.to - 1 - r.from) % 2 == 0;
    EXPECT_EQ(PosDeltaForSamples(at[r.to], -half, List()), sameTempo ? -(1920 << 8) : -(640 << 8)) << r.to;
  }
}

TEST_F(AudioTimeTest, TheSongKeepsItsRatesAsCodes) {
  EXPECT_EQ(SongRate(), 44100) << "a song without codes";
  struct Row {
    int32_t nominal, calibrated;
    int16_t nominalCode, calibratedCode;
  } rows[] = {
      {48000, 48010, 48000 - 49876, 48010 - 49876},
      {32000, 32000, 32000 - 49876, 32000 - 49876},
      {44100, 44093, 44100 - 49876, 44093 - 49876},
  };
  for (const Row& r : rows) {
    AudioSampleRate() = r.nominal;
    CalibratedSampleRate() = r.calibrated;
    StoreSongRates();
    EXPECT_EQ(Get16(Song() + 336), r.nominalCode);
    EXPECT_EQ(Get16(Song() + 338), r.calibratedCode);
    AudioSampleRate() = 22050;
    EXPECT_EQ(SongRate(), r.nominal) << "read back from the song, not the engine";
  }
  AudioSampleRate() = 44100;
  CalibratedSampleRate() = 44100;
}

class CalibrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memset(PrefsBlock(), 0, 1000);
    AudioSampleRate() = 44100;
    CalibrationServices() = CalibrationHooks{};
    CalibrationServices().activeDevices = [] { return 1; };
    CalibrationServices().devicesStreaming = [] { return true; };
    CalibrationServices().devicePosition = [] { return gPosition; };
    CalibrationServices().clockSourceIndex = [] { return 1; };
    AudioTickRoutine() = nullptr;
    gPosition = 0;
  }
  void TearDown() override {
    CalibrationServices() = CalibrationHooks{};
    AudioTickRoutine() = nullptr;
  }
  // Runs the tick routine for `ms` ticks with the device clock at `rate`.
  void Run(int ms, int32_t rate) {
    for (int i = 0; i < ms && AudioTickRoutine(); ++i) {
      ++gTicks;
      gPosition = static_cast<int32_t>(static_cast<int64_t>(gTicks) * rate / 1000);
      AudioTickRoutine()();
    }
  }
  int16_t Entry(int at) { return static_cast<int16_t>(PrefsBlock()[at] | (PrefsBlock()[at + 1] << 8)); }
  static inline int32_t gPosition = 0;
  static inline int64_t gTicks = 0;
};

TEST_F(CalibrationTest, AMeasuredRateIsKeptOnlyWithinFourPercent) {
  struct Row {
    int32_t measured;
    int32_t calibrated;
    int16_t stored;
  } rows[] = {
      {44150, 44150, 44150 - 49876},
      {46000, 44100, 0},  // 4.3 percent off
  };
  for (const Row& r : rows) {
    SetUp();
    SetAudioRate(44100, false);
    ASSERT_EQ(Calibration().state, 1);
    int32_t total = 0;
    EXPECT_EQ(CalibrationProgress(&total), 0);
    EXPECT_EQ(total, 30000);
    Run(40000, r.measured);
    EXPECT_EQ(Calibration().state, 0);
    EXPECT_EQ(AudioTickRoutine(), nullptr) << "the saved routine is back";
    EXPECT_EQ(CalibratedSampleRate(), r.calibrated) << r.measured;
    EXPECT_EQ(Entry(kPrefsRate44100 + 2), r.stored) << r.measured;
  }
}

TEST_F(CalibrationTest, AStoredEntryIsAppliedWithoutMeasuring) {
  PrefsBlock()[kPrefsRate48000 + 2] = static_cast<uint8_t>((48010 - 49876) & 0xFF);
  PrefsBlock()[kPrefsRate48000 + 3] = static_cast<uint8_t>(((48010 - 49876) >> 8) & 0xFF);
  SetAudioRate(48000, false);
  EXPECT_EQ(Calibration().state, 0);
  EXPECT_EQ(CalibratedSampleRate(), 48010);
  EXPECT_EQ(EngineClockRatio(), static_cast<int32_t>(48010LL * 0xFFFFFF / 48000));
  // Forced, it measures again; with option bit 6 it neither measures nor applies.
  SetAudioRate(48000, true);
  EXPECT_EQ(Calibration().state, 1);
  PrefsBlock()[kPrefsEngineOptions] = 0x40;
  SetAudioRate(48000, true);
  EXPECT_EQ(CalibratedSampleRate(), 48000);
  EXPECT_EQ(Calibration().state, 0);
}

int gSeqTicks = 0;
void SeqTick() { ++gSeqTicks; }

TEST_F(CalibrationTest, TheAudioTickMeasuresThenHandsTheClockBack) {
  // The tick runs the sequencer's tick routine, never the engine pass (the
  // engine timer runs that itself).
  struct Row {
    TickRoutine routine;
    int calls;
  } rows[] = {{nullptr, 0}, {&EnginePass, 0}, {&SeqTick, 3}};
  for (const Row& r : rows) {
    gSeqTicks = 0;
    AudioTickRoutine() = r.routine;
    for (int i = 0; i < 3; ++i) RunAudioClockTick();
    EXPECT_EQ(gSeqTicks, r.calls);
  }
  // A measurement takes the routine's place and runs it on each tick.
  AudioTickRoutine() = &SeqTick;
  gSeqTicks = 0;
  SetAudioRate(44100, true);
  ASSERT_EQ(AudioTickRoutine(), &CalibrationTick);
  for (int i = 0; i < 32000 && AudioTickRoutine() == &CalibrationTick; ++i) {
    ++gTicks;
    gPosition = static_cast<int32_t>(gTicks * 44150 / 1000);
    RunAudioClockTick();
  }
  EXPECT_EQ(AudioTickRoutine(), &SeqTick);
  EXPECT_EQ(CalibratedSampleRate(), 44150);
  EXPECT_GE(gSeqTicks, 30000);
  EXPECT_EQ(Entry(kPrefsRate44100 + 2), 44150 - 49876);
  // The sequencer's clock follows the measured rate.
  ConfigureEngineClock();
  EXPECT_EQ(EngineClock().scale, static_cast<uint32_t>(44150LL * 0xFFFFFF / 44100));
  EXPECT_EQ(AudioTickRoutine(), &EnginePass) << "the timer clock's routine";
  EngineClockRatio() = 0xFFFFFF;
  CalibratedSampleRate() = 44100;
  ConfigureEngineClock();
}

}  // namespace
