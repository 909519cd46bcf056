// Audio and MIDI synchronisation: rate recognition, the rate-control loop,
// the frame-rate table, and the step run against a simulated audio clock
// and song position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioSync.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"

namespace {

TEST(AudioSyncRatesTest, RatesNearTheStandardOnesAreRecognised) {
  const struct {
    int32_t measured, recognised;
  } cases[] = {
      {44500, 44100}, {44100, 44100}, {43218, 44100}, {44982, 44100}, {44983, 44983},  // 2 % of 44100 is 882
      {47100, 48000}, {48960, 48000}, {48961, 48961}, {32000, 32000}, {96000, 96000},
  };
  for (const auto& c : cases) EXPECT_EQ(RecognizeSampleRate(c.measured), c.recognised) << c.measured;
  EXPECT_TRUE(IsWithinPercent(44100, 46746, 6));
  EXPECT_FALSE(IsWithinPercent(44100, 46747, 6));
  const int32_t frames[6] = {240000, 250000, 300000, 300000, 299700, 299700};
  for (int code = 0; code < 6; ++code) {
    SetFrameRateCode(code);
    EXPECT_EQ(AudioSyncState().frameRate, frames[code]) << code;
  }
}

TEST(RateControlTest, TheLoopFollowsTheFilteredDriftWithinItsLimits) {
  // A drift of 300 samples counts as 100.
  RateControl a, b;
  InitRateControl(&a, 50000);
  InitRateControl(&b, 50000);
  EXPECT_EQ(RateControlStep(0, 300, &a, 0), RateControlStep(0, 100, &b, 0));
  EXPECT_EQ(a.filtered, b.filtered);
  EXPECT_EQ(a.divisor, 4);
  // The averaging length by the size of the drift and its trend.
  const struct {
    int32_t drift;
    int steps;  // steps in the same direction
    int32_t length;
  } lengths[] = {{10, 1, 40}, {-49, 1, 40}, {50, 1, 10}, {79, 1, 10}, {80, 3, 40}, {90, 6, 30}, {-100, 9, 24}};
  for (const auto& c : lengths) {
    RateControl r;
    InitRateControl(&r, 50000);
    r.length = 40;
    for (int i = 0; i < c.steps; ++i) RateControlStep(0, c.drift, &r, 0);
    EXPECT_EQ(r.length, c.length) << c.drift << " x" << c.steps;
  }
  // Near the last output the step is smoothed and at most 8.
  RateControl s;
  InitRateControl(&s, 50000);
  s.filtered = 360;  // correction 90 on a drift of 0 at length 40: 351 / 4 = 87
  const int32_t out = RateControlStep(0, 0, &s, 0);
  EXPECT_EQ(out, 50008);
  // A ratio scales the base; the output stays inside 35000..65000.
  RateControl t;
  InitRateControl(&t, 50000);
  t.output = 64990;
  EXPECT_EQ(RateControlStep(0, 100, &t, 1.5), 65000);
  EXPECT_EQ(t.currentBase, 75000);
  RateControl u;
  InitRateControl(&u, 30000);
  EXPECT_EQ(RateControlStep(0, -100, &u, 0), 35000);
}

TEST(RateControlTest, EachStepFiltersTheDriftCountsItsTrendAndSmoothsSmallChanges) {
  const struct {
    const char* what;
    int32_t output, filtered, length, trend;
    int32_t drift;
    double ratio;
    int32_t newOutput, newFiltered, newLength, newTrend;
  } cases[] = {
      // (60 + 9 x 20) / 10 = 24, correction 6, smoothed (50006 + 3 x 50000) / 4.
      {"filtered and smoothed", 50000, 20, 40, 0, 60, 0, 50001, 24, 10, 1},
      // A big change from the last output is taken whole.
      {"a ratio moves the base", 50000, 0, 40, 0, 0, 1.01, 50500, 0, 40, 0},
      {"100 away is not smoothed", 49900, 0, 40, 0, 0, 0, 50000, 0, 40, 0},
      {"99 away is smoothed, 8 at most", 49901, 0, 40, 0, 0, 0, 49909, 0, 40, 0},
      // No drift leaves the trend; a change of direction starts it again.
      {"no drift", 50000, 0, 40, 3, 0, 0, 50000, 0, 40, 3},
      {"one sample on", 50000, 0, 40, 0, 1, 0, 50000, 0, 40, 1},
      {"one sample back", 50000, 0, 40, 4, -1, 0, 50000, 0, 40, -1},
      {"further back", 50000, 0, 40, -4, -1, 0, 50000, 0, 40, -5},
      // A long trend of large drifts shortens the averaging.
      // (corrections of 1, 0 and 3 smoothed away: (50003 + 3 x 50000) / 4).
      {"above 30 by 10", 50000, 0, 31, 6, 90, 0, 50000, 4, 21, 7},
      {"at 30 by 2", 50000, 0, 30, 6, 90, 0, 50000, 3, 28, 7},
      {"never below 6", 50000, 0, 7, 6, 90, 0, 50000, 15, 6, 7},
  };
  for (const auto& c : cases) {
    RateControl r;
    InitRateControl(&r, 50000);
    r.output = c.output;
    r.filtered = c.filtered;
    r.length = c.length;
    r.trend = c.trend;
    EXPECT_EQ(RateControlStep(0, c.drift, &r, c.ratio), c.newOutput) << c.what;
    EXPECT_EQ(r.filtered, c.newFiltered) << c.what;
    EXPECT_EQ(r.length, c.newLength) << c.what;
    EXPECT_EQ(r.trend, c.newTrend) << c.what;
  }
}

// The simulated clocks: the audio runs at `audioRate`, the song at 44100.
uint32_t gNow = 0;
int32_t gAudioRate = 44100;
int32_t gSongOffset = 0;
int gNudges = 0;
int32_t gNudged = 0;
int32_t gFactor = 0;
int gStops = 0;
int32_t gBlock = 512;

uint32_t Clock() { return gNow; }
int32_t SongSamples() { return static_cast<int32_t>(static_cast<int64_t>(gNow) * 44100 / 1000) + gSongOffset; }
int32_t AudioSamples() { return static_cast<int32_t>(static_cast<int64_t>(gNow) * gAudioRate / 1000); }

class AudioSyncStepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      return answer_ ? answer_ : r.defaultButton;
    });
    SyncServices& h = SyncHooks();
    h = SyncServices{};
    h.clock = Clock;
    h.active = [] { return true; };
    h.songSamples = SongSamples;
    h.audioSamples = AudioSamples;
    h.block = [] { return gBlock; };
    h.nudgeSong = [](int32_t samples) {
      ++gNudges;
      gNudged += samples;
      gSongOffset += samples;
    };
    h.applyTempoFactor = [](int32_t factor) { gFactor = factor; };
    h.stopTransport = [] { ++gStops; };
    h.nominalRate = 44100;
    AudioSyncState() = SyncState{};
    SyncAlertBudget() = kSyncAlertBudget;
    gNow = 1000;
    gAudioRate = 44100;
    gSongOffset = 0;
    gNudges = 0;
    gNudged = 0;
    gFactor = 0;
    gStops = 0;
    gBlock = 512;
    kestrom::test::TakeAlertRecords();
  }
  void TearDown() override {
    SyncHooks() = SyncServices{};
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // Runs the step every time it asks to for `ms` milliseconds.
  void Run(uint32_t ms) {
    const uint32_t end = gNow + ms;
    while (gNow < end) {
      const uint32_t next = AudioMidiSync();
      gNow = std::max(gNow + 1, std::min(next, end));
    }
  }
  std::vector<std::string> Alerts() {
    std::vector<std::string> texts;
    for (const auto& r : kestrom::test::TakeAlertRecords()) texts.push_back(r.text);
    return texts;
  }
  int answer_ = 0;
};

TEST_F(AudioSyncStepTest, ADriftBelowTwoBlocksNeverMovesTheSong) {
  const int32_t offsets[] = {0, 1023, -1023, 700};
  for (int32_t offset : offsets) {
    SetUp();
    Run(3000);  // the measurement is set up
    gSongOffset = offset;
    Run(10000);
    EXPECT_EQ(gNudges, 0) << offset;
    EXPECT_TRUE(Alerts().empty()) << offset;
  }
}

TEST_F(AudioSyncStepTest, ALargerDriftMovesTheSongOneBlockAtATimeTowardTheAudio) {
  Run(3000);
  gSongOffset = -5000;  // the song is behind the audio
  Run(2000);
  EXPECT_GT(gNudges, 0);
  EXPECT_EQ(gNudged % 512, 0);
  EXPECT_GT(gNudged, 0);
  // Caught up within two blocks, it stops.
  EXPECT_LT(std::abs(AudioSamples() - SongSamples()), 2 * 512 + 1);
  EXPECT_TRUE(Alerts().empty());
}

TEST_F(AudioSyncStepTest, AnAudioClockTheSongCannotFollowHasItsRateMeasuredAndRecognised) {
  // Blocks small enough that moving the song by one per step falls behind.
  const struct {
    int32_t audioRate, block;
    const char* alert;
    int32_t rate;  // taken on Accept
  } cases[] = {
      {48000, 64,
       "[1][Error while trying to|synchronize Audio and MIDI.|Sample Rate 48000 recognized.|][Continue|Accept]", 48000},
      {96000, 512,
       "[1][Error while trying to|synchronize Audio and MIDI.|Sample Rate 96000 recognized.|][Continue|Accept]", 96000},
      // 44500 is 44100, the nominal rate: the error alone, nothing to take.
      {44500, 16, "[1][Error while trying to|synchronize Audio and MIDI.|][Continue]", 44100},
  };
  for (const auto& c : cases) {
    SetUp();
    gAudioRate = c.audioRate;
    gBlock = c.block;
    answer_ = 2;  // Accept
    Run(60000);
    const auto alerts = Alerts();
    ASSERT_FALSE(alerts.empty()) << c.audioRate;
    EXPECT_EQ(alerts[0], c.alert);
    EXPECT_EQ(AudioSyncState().currentRate, c.rate) << c.audioRate;
    EXPECT_EQ(gFactor, c.rate == 44100 ? 0 : static_cast<int32_t>(0xFFFFFFLL * c.rate / 44100)) << c.audioRate;
  }
}

TEST_F(AudioSyncStepTest, AfterTheAlertBudgetARecognisedRateIsTakenWithoutAQuestionAndContinueKeepsTheRate) {
  gAudioRate = 48000;
  gBlock = 64;
  SyncAlertBudget() = 0;
  Run(60000);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(AudioSyncState().currentRate, 48000);
  EXPECT_EQ(gFactor, static_cast<int32_t>(0xFFFFFFLL * 48000 / 44100));
  EXPECT_GE(gStops, 1);
  // Continue keeps everything as it was, and uses one alert of the budget.
  SetUp();
  gAudioRate = 48000;
  gBlock = 64;
  answer_ = 1;
  Run(20000);
  EXPECT_FALSE(Alerts().empty());
  EXPECT_EQ(gFactor, 0);
  EXPECT_EQ(AudioSyncState().currentRate, 44100);
  EXPECT_EQ(gStops, 0);
}

// Devices under an external clock: each runs at its own rate (a trimmed
// one at the rate last given to it) while the song runs at 44100.
struct SimDevice {
  AudioDevice record;
  double rate = 44100, position = 0;
  uint32_t at = 0;
};
SimDevice gDevices[kSyncDeviceKinds];
int gExternal = 1;
std::vector<std::pair<int, int32_t>> gRatesGiven;

int32_t DevicePosition(int kind) {
  SimDevice& d = gDevices[kind];
  d.position += d.rate * (gNow - d.at) / 1000;
  d.at = gNow;
  return static_cast<int32_t>(d.position);
}

class ExternalSyncStepTest : public AudioSyncStepTest {
 protected:
  void SetUp() override {
    AudioSyncStepTest::SetUp();
    SyncServices& h = SyncHooks();
    h.external = [] { return gExternal; };
    h.firstDevice = [] { return first_; };
    h.runningMask = [] { return running_; };
    h.devicePosition = DevicePosition;
    h.setDeviceRate = [](int kind, int32_t rate) {
      gRatesGiven.emplace_back(kind, rate);
      gDevices[kind].rate = rate;
    };
    gExternal = 1;
    gRatesGiven.clear();
    first_ = nullptr;
    running_ = 0;
    std::memset(PrefsBlock() + kPrefsSyncModes, 0, kSyncDeviceKinds);
  }
  void TearDown() override {
    std::memset(PrefsBlock() + kPrefsSyncModes, 0, kSyncDeviceKinds);
    AudioSyncStepTest::TearDown();
  }
  // A running device of KIND, chosen mode MODE, running at RATE; appended
  // to the active list.
  AudioDevice* Add(int kind, int mode, uint32_t features, double rate) {
    SimDevice& d = gDevices[kind];
    d = SimDevice{};
    d.record.kind = static_cast<int16_t>(kind);
    d.record.bit = 1u << kind;
    d.record.featureFlags = features;
    d.rate = rate;
    d.at = gNow;
    PrefsBlock()[kPrefsSyncModes + kind] = static_cast<uint8_t>(mode);
    AudioDevice** link = &first_;
    while (*link) link = &(*link)->next;
    *link = &d.record;
    running_ |= d.record.bit;
    return &d.record;
  }
  static inline AudioDevice* first_ = nullptr;
  static inline uint32_t running_ = 0;
};

TEST_F(ExternalSyncStepTest, EachDeviceFollowsALockedClockByItsSyncMode) {
  // The trimmed device starts 100 Hz slow; the others run 1 % fast or slow.
  AudioDevice* trimmed = Add(1, 1, kFeatureVarispeed, 44000);
  AudioDevice* fast = Add(9, 2, kFeatureRateSwitch, 44541);
  AudioDevice* slow = Add(5, 3, 0, 43659);
  AudioDevice* stalled = Add(7, 2, kFeatureRateSwitch, 0);  // its position never moves
  ASSERT_EQ(SyncModeOf(trimmed), 1);
  ASSERT_EQ(SyncModeOf(fast), 2);
  ASSERT_EQ(SyncModeOf(slow), 3);
  ASSERT_EQ(SyncModeOf(stalled), 2);
  Run(3000);  // the measurement is set up
  // Each step asks for the next one interval later, or 350 ms after it gave
  // the trimmed device a rate.
  std::vector<uint32_t> waits;
  gNow = AudioSyncState().nextStep;
  uint32_t lastStep = gNow;
  while (gNow < 63000) {
    lastStep = gNow;
    const size_t given = gRatesGiven.size();
    const uint32_t next = AudioMidiSync();
    const uint32_t wait = next - gNow;
    EXPECT_EQ(wait, gRatesGiven.size() > given ? 350u : 1000u) << "at " << gNow;
    waits.push_back(wait);
    gNow = next;
  }
  EXPECT_NE(std::count(waits.begin(), waits.end(), 350u), 0);
  EXPECT_NE(std::count(waits.begin(), waits.end(), 1000u), 0);
  EXPECT_EQ(gNudges, 0) << "the song follows the external clock, never the audio";
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(gFactor, 0) << "no rate is applied to the song";

  // Mode 1: the loop gave rates to the trimmed device only, within its
  // limits; sped up while it lagged, it keeps within a block of the song.
  ASSERT_FALSE(gRatesGiven.empty());
  int32_t fastest = 0;
  for (const auto& [kind, rate] : gRatesGiven) {
    EXPECT_EQ(kind, 1);
    EXPECT_GE(rate, 35000);
    EXPECT_LE(rate, 65000);
    fastest = std::max(fastest, rate);
  }
  EXPECT_GT(fastest, 44100) << "a device behind the song is sped up";
  EXPECT_LT(std::abs(trimmed->syncOffset), 512) << trimmed->syncOffset;
  ASSERT_NE(trimmed->syncRecord, nullptr);
  EXPECT_EQ(static_cast<RateControl*>(trimmed->syncRecord)->output, gRatesGiven.back().second);

  // Modes 2 and 3: the rate each would need (44100 x song / device samples)
  // and the samples it ran ahead (behind) since the measurement started.
  const struct {
    AudioDevice* device;
    double rate;
  } measured[] = {{fast, 44541}, {slow, 43659}};
  for (const auto& m : measured) {
    const double wanted = 44100.0 * 44100.0 / m.rate;
    EXPECT_NEAR(m.device->measuredRate, wanted, 2) << m.rate;
    const double seconds = (lastStep - AudioSyncState().startClock) / 1000.0;
    EXPECT_NEAR(m.device->syncOffset, (m.rate - 44100) * seconds, 2)
        << m.rate;
    EXPECT_EQ(m.device->syncRecord, nullptr);
  }
  EXPECT_EQ(stalled->measuredRate, 0) << "no rate from a device that did not run";
}

TEST_F(ExternalSyncStepTest, NothingFollowsAnUnlockedClockAndTheInternalStepLeavesTheDevices) {
  const struct {
    int external;
    bool nudges;  // the song is moved toward the audio
  } cases[] = {{-1, false}, {0, true}};
  for (const auto& c : cases) {
    SetUp();
    gExternal = c.external;
    AudioDevice* trimmed = Add(1, 1, kFeatureVarispeed, 44000);
    AudioDevice* fast = Add(9, 2, kFeatureRateSwitch, 44541);
    Run(3000);
    gSongOffset = -5000;
    Run(5000);
    EXPECT_TRUE(gRatesGiven.empty()) << c.external;
    EXPECT_EQ(fast->measuredRate, 0) << c.external;
    EXPECT_EQ(trimmed->syncOffset, 0) << c.external;
    EXPECT_EQ(gNudges > 0, c.nudges) << c.external;
  }
}

}  // namespace
