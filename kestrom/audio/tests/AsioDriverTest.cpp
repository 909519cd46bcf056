/*
 * Runs AsioDriver against the built-in test driver: a script sets the channels, rates and failures
 * that driver offers, and its log shows what reached it. The fixture resets the script and the
 * ASIO settings and leaves the engine closed, so a test changes the script first and then calls
 * Open. Buffer switches, rate changes and driver messages are fired by hand from the test body.
 * Script, settings and the gathered alerts live outside the fixture, so SetUp has to put them back
 * or one test's values would reach the next.
 */
#include "kestrom/audio/AsioDriver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/asio/TestAsioDriver.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/DriverLists.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"

namespace {

// Texts of the alerts shown since SetUp. It stands at namespace scope because the responder that
// fills it is a lambda without captures.
std::vector<std::string> gAlerts;

class AsioDriverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(host::RegisterBuiltInAsioDrivers());
    ASSERT_GE(LoadAsioDriverList(), 3);
    // The script outlives a test, so a failure scripted earlier would otherwise still be in force
    // here.
    host::TestAsioDriverScript() = host::TestAsioScript{};
    SetChosenDriverName(kKindAsio, "Test");
    // Byte 1 holds the index of the clock source, which the clock test changes. All four bytes are
    // written because tests edit the block in place.
    uint8_t* block = DriverSettingsBytes(kKindAsio);
    block[0] = 0x50;
    block[1] = 0;
    block[2] = 50;
    block[3] = 4;
    AsioInputLimit() = AsioOutputLimit() = 0;
    gAlerts.clear();
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
      gAlerts.push_back(r.text);
      // Answering with the default button lets an alert return at once, with nobody there to press
      // it.
      return r.defaultButton;
    });
  }
  void TearDown() override {
    // The engine closes while COM is still initialised, since an ASIO driver is a COM object.
    // Tests that closed it themselves make this a second Close, which must be harmless.
    driver.Close();
    kestrom::test::SetAlertResponder(nullptr);
    CoUninitialize();
  }
  // Plays: prepared, started and streaming.
  void Stream() {
    // The three calls must run in this order. An ASSERT that fails here leaves only this helper,
    // so the calling test runs on, though it is marked as failed.
    ASSERT_EQ(driver.Prepare(), 0);
    ASSERT_EQ(driver.Start(), 0);
    ASSERT_EQ(driver.StartStreaming(0), 0);
  }
  AsioDriver driver;
};

// The engine may take fewer channels than the driver offers: 16 inputs and 32 outputs end as 2 and
// 8, while 2 and 2 stay as they are. GetInfo(18) answers the number of rates and
// GetSampleRateAt(0) the first of them.
TEST_F(AsioDriverTest, OpenTakesChannelsRatesAndLimitsFromTheDriver) {
  struct Row {
    long inputs, outputs;
    std::vector<double> rates;
    const char* card;  // the name whose card limits apply ("" none)
    int32_t wantInputs, wantOutputs, wantRates;
  } rows[] = {
      {2, 2, {44100, 48000}, "", 2, 2, 2},
      {16, 32, {44100, 48000, 88200, 96000}, "", 2, 8, 4},
      {16, 32, {96000}, "DS2416 card", 2, 8, 1},
      {0, 4, {}, "", 0, 4, 1},  // no rate accepted: 44100 all the same
  };
  for (const Row& r : rows) {
    // The script and both limits have to be in place before Open, which works out the counts from
    // them.
    host::TestAsioScript& s = host::TestAsioDriverScript();
    s.inputs = r.inputs;
    s.outputs = r.outputs;
    s.rates = r.rates;
    int in = 0, out = 0;
    AsioCardLimits(r.card, &in, &out);
    AsioInputLimit() = in;
    AsioOutputLimit() = out;
    ASSERT_EQ(driver.Open(), 0) << r.inputs << "/" << r.outputs;
    EXPECT_EQ(driver.inputCount, r.wantInputs);
    EXPECT_EQ(driver.outputCount, r.wantOutputs);
    EXPECT_EQ(driver.GetInfo(18), r.wantRates);
    EXPECT_EQ(driver.GetSampleRateAt(0), r.rates.empty() ? 44100 : static_cast<int32_t>(r.rates[0]));
    EXPECT_EQ(driver.driverBuffer, 512);
    // 1024 frames are two buffers of 512.
    EXPECT_EQ(driver.GetInfo(59), 1024) << "output latency";
    // The next row needs a closed engine to open with its own script.
    driver.Close();
  }
}

// An empty name, a name not in the list, a driver that refuses to initialise and one that cannot
// make its buffers fail with four different codes. The driver's own buffer error comes through
// unchanged.
TEST_F(AsioDriverTest, OpenFailuresGiveTheirCodes) {
  SetChosenDriverName(kKindAsio, "");
  EXPECT_EQ(driver.Open(), -10201);
  SetChosenDriverName(kKindAsio, "Missing Card");
  EXPECT_EQ(driver.Open(), -10202);
  // The text quotes the missing name, so it is asked for before another driver is chosen.
  EXPECT_STREQ(AsioErrorText(-10202), "Selected ASIO Driver|\"Missing Card\"|not found.");
  SetChosenDriverName(kKindAsio, "Test");
  host::TestAsioDriverScript().initResult = false;
  EXPECT_EQ(driver.Open(), -999);
  // With the refusal taken back, Open gets as far as creating the buffers.
  host::TestAsioDriverScript() = host::TestAsioScript{};
  host::TestAsioDriverScript().createBuffersResult = kAsioNoMemory;
  EXPECT_EQ(driver.Open(), kAsioNoMemory);
  EXPECT_FALSE(driver.DriverRunning());
}

TEST_F(AsioDriverTest, BufferSwitchesRunThePartsAndTheDriverPositionFollows) {
  ASSERT_EQ(driver.Open(), 0);
  Stream();
  EXPECT_TRUE(driver.DriverRunning());
  EXPECT_EQ(driver.GetDriverPosition(), 0) << "before the first switch";
  // The count may have moved during the start, so the test looks at the difference.
  const long readies = host::TestAsioDriverLog().outputReadies;
  AsioTime t{};
  t.timeInfo.flags = kSystemTimeValid | kSamplePositionValid;
  for (int i = 0; i < 8; ++i) {
    // The positions run 0, 512, 1024 up to 3584, one buffer per switch, and i & 1 names the two
    // buffer halves in turn.
    t.timeInfo.samplePosition = AsioSplit(static_cast<uint64_t>(512 * i));
    ASSERT_TRUE(host::TestAsioFireSwitch(i & 1, &t));
    // A switch comes no sooner than the block mix it posted is done, as in
    // real time.
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
  }
  EXPECT_EQ(host::TestAsioDriverLog().outputReadies - readies, 8);
  EXPECT_EQ(driver.Poll(), 0) << "no overrun";
  EXPECT_EQ(driver.StopStreaming(0), 0);
  EXPECT_EQ(driver.Streaming(), 0);
  EXPECT_EQ(driver.GetDriverPosition(), 0) << "not streaming";
}

// ApplyClockSource answers 0 when the song can keep its rate, otherwise the rate it is to change
// to. A reported rate is handed out once; the next call goes by the rate the driver itself
// answers.
TEST_F(AsioDriverTest, AChangedClockSourceReachesTheDriverAndAsksForItsRate) {
  host::TestAsioDriverScript().clockSources = 2;
  ASSERT_EQ(driver.Open(), 0);
  Stream();
  DriverSettingsBytes(kKindAsio)[1] = 1;
  EXPECT_EQ(driver.ApplyClockSource(), 0) << "the driver stays at the engine's rate";
  EXPECT_EQ(host::TestAsioDriverLog().clockSource, 1);
  EXPECT_TRUE(driver.DriverRunning()) << "started again";
  // The new clock runs at another rate: the song is to switch to it, once.
  host::TestAsioRateChanged(48000);
  DriverSettingsBytes(kKindAsio)[1] = 0;
  EXPECT_EQ(driver.ApplyClockSource(), 48000);
  EXPECT_EQ(host::TestAsioDriverLog().clockSource, 0);
  EXPECT_EQ(driver.ApplyClockSource(), 0);
  // A rate the song cannot take is left to the driver.
  host::TestAsioRateChanged(96000);
  EXPECT_EQ(driver.ApplyClockSource(), 0);
  // The driver's own rate counts as well: the engine at 48000, the clock
  // back at 44100.
  ASSERT_EQ(driver.SetSampleRate(48000), 0);
  host::TestAsioRateChanged(44100);
  EXPECT_EQ(driver.ApplyClockSource(), 44100);
  EXPECT_EQ(driver.ApplyClockSource(), 0) << "the driver is at the engine's 48000";
  // The qualified call runs the base class version, so the engine goes to 44100 while the driver
  // stays at 48000.
  driver.AudioEngine::SetSampleRate(44100);
  EXPECT_EQ(driver.ApplyClockSource(), 48000) << "nothing reported: the rate the driver answers";
  driver.Close();
  EXPECT_EQ(driver.ApplyClockSource(), 0) << "no driver";
}

// Streaming has ended by the time the message returns. Two polls follow, to show that the alert
// does not come again.
TEST_F(AsioDriverTest, AResetRequestStopsStreamingAndAlertsOnce) {
  ASSERT_EQ(driver.Open(), 0);
  Stream();
  EXPECT_EQ(host::TestAsioSendMessage(kAsioResetRequest, 0), 1);
  EXPECT_EQ(driver.Streaming(), 0);
  EXPECT_EQ(driver.Poll(), 0);
  EXPECT_EQ(driver.Poll(), 0);
  ASSERT_EQ(gAlerts.size(), 1u);
  EXPECT_EQ(gAlerts[0], "[1][The ASIO driver returned a reset request.|Please reboot Quarn Kestrom 7 DEMO.][Ok]") << "the program named";
}

// For kAsioSelectorSupported the value is the selector being asked about: reset requests are
// supported, buffer size changes are not.
TEST_F(AsioDriverTest, MessagesAnswerAsTheInterfaceAsks) {
  ASSERT_EQ(driver.Open(), 0);
  const struct {
    long selector, value, answer;
  } rows[] = {{kAsioSelectorSupported, kAsioResetRequest, 1}, {kAsioSelectorSupported, kAsioBufferSizeChange, 0},
              {kAsioEngineVersion, 0, 2},   {kAsioLatenciesChanged, 0, 1},
              {kAsioSupportsTimeInfo, 0, 1}, {kAsioSupportsTimeCode, 0, 1}, {kAsioResyncRequest, 0, 0}};
  for (const auto& r : rows) EXPECT_EQ(host::TestAsioSendMessage(r.selector, r.value), r.answer) << r.selector;
}

// The position callback fires another switch from inside the first: the
// second is refused as re-entered.
void ReenteringCallback(int32_t) {
  // The flag ends the recursion should the nested switch reach this callback again. It is cleared
  // afterwards so that a later switch can nest once more.
  static bool inside = false;
  if (inside) return;
  inside = true;
  host::TestAsioFireSwitch(1, nullptr);
  inside = false;
}

TEST_F(AsioDriverTest, AnOverlappingSwitchPushesTooManyInterruptsOnce) {
  host::TestAsioDriverScript().enableTimeCode = true;
  ASSERT_EQ(driver.Open(), 0);
  const long readies = host::TestAsioDriverLog().outputReadies;
  ASSERT_EQ(driver.SetPositionCallback(ReenteringCallback), 0);
  ASSERT_TRUE(host::TestAsioFireSwitch(0, nullptr));
  EXPECT_EQ(host::TestAsioDriverLog().outputReadies - readies, 1) << "only the first was processed";
  // The refused switch leaves its error for the next Poll, which hands it out and clears it.
  EXPECT_EQ(driver.Poll(), kTooManyInterrupts);
  EXPECT_EQ(driver.Poll(), 0);
}

// The last position the callback was given; the callback is a plain function and has no object to
// store it in.
int32_t gTimeCodeSeen = 0;
void KeepTimeCode(int32_t position) { gTimeCodeSeen = position; }

// State 3 is searching and 2 is locked. D is the buffer size, the distance the time code should
// cover from one switch to the next.
TEST_F(AsioDriverTest, TimeCodeLocksOnSteadyStepsAndSearchesAfterAJump) {
  host::TestAsioDriverScript().enableTimeCode = true;
  ASSERT_EQ(driver.Open(), 0);
  ASSERT_EQ(driver.SetPositionCallback(KeepTimeCode), 0);
  AsioTime t{};
  t.timeCode.flags = kTcValid | kTcRunning;
  const int32_t d = 512, rate = driver.GetSampleRate();
  int64_t samples = 1000;
  // Moves the time code on by the step and fires one switch, so a step of 0 presents the starting
  // value 1000 itself.
  auto fire = [&](int64_t step) {
    samples += step;
    t.timeCode.timeCodeSamples = AsioSplit(static_cast<uint64_t>(samples));
    host::TestAsioFireSwitch(0, &t);
  };
  fire(0);
  EXPECT_EQ(driver.TimeCodeState(), 3) << "first value: searching";
  // A second of steps of D -/+ D/8 reaches the lock.
  for (int i = 0; i * d <= rate + d; ++i) fire(i % 2 ? d + d / 8 : d - d / 8);
  // The loop made 88 steps, 448 and 576 in turn. They average 512 and add up to 45056 frames, just
  // over a second at 44100.
  EXPECT_EQ(driver.TimeCodeState(), 2);
  const int32_t locked = driver.TimeCodePosition();
  fire(d);
  EXPECT_EQ(driver.TimeCodePosition(), locked + d) << "locked: the position steps by D";
  EXPECT_EQ(gTimeCodeSeen, locked + d);
  fire(d / 2);
  EXPECT_EQ(driver.TimeCodeState(), 3) << "a jump of D/2 restarts the search";
  t.timeCode.flags = 0;
  fire(d);
  EXPECT_EQ(driver.TimeCodeState(), 3);
}

// The larger level becomes the gain and the ratio of the two the pan: 100 and 50 give 64 * 50 /
// 100 = 32, and the mirrored pair gives 127 - 32 = 95. Level 127 gives the full 0x7FFFFFFF rather
// than 127 << 24, and a negative level counts as silence with the pan in the middle.
TEST_F(AsioDriverTest, DirectMonitoringFollowsTheInputLevels) {
  host::TestAsioDriverScript().inputMonitor = true;
  ASSERT_EQ(driver.Open(), 0);
  ASSERT_TRUE(driver.HardwareMonitored(0));
  // With software monitoring switched off, the levels go to the driver.
  DriverSettingsBlock(kKindAsio)->flags &= static_cast<uint8_t>(~kSoftwareMonitoring);
  const struct {
    int32_t left, right;
    long gain, pan;
  } rows[] = {{100, 100, 100L << 24, 64L << 24}, {100, 50, 100L << 24, 32L << 24}, {50, 100, 100L << 24, 95L << 24},
              {127, 0, 0x7FFFFFFF, 0}, {-5, 0, 0, 64L << 24}};
  for (const auto& r : rows) {
    driver.SetInputLevels(0, r.left, r.right);
    ASSERT_FALSE(host::TestAsioDriverLog().monitors.empty());
    const AsioInputMonitor& m = host::TestAsioDriverLog().monitors.back();
    EXPECT_EQ(m.gain, r.gain) << r.left << "/" << r.right;
    EXPECT_EQ(m.pan, r.pan) << r.left << "/" << r.right;
    EXPECT_EQ(m.state, r.gain != 0);
  }
}

}  // namespace

namespace {

// With D = 441 at 44100 Hz the counter reaches exactly 0 after 100 steps.
TEST_F(AsioDriverTest, TimeCodeLockBoundaries) {
  host::TestAsioDriverScript().enableTimeCode = true;
  host::TestAsioDriverScript().preferredSize = 441;
  ASSERT_EQ(driver.Open(), 0);
  ASSERT_EQ(driver.SetPositionCallback(KeepTimeCode), 0);
  ASSERT_EQ(driver.GetSampleRate(), 44100);
  AsioTime t{};
  t.timeCode.flags = kTcValid | kTcRunning;
  const int32_t d = 441;
  int64_t samples = 1000;
  auto fire = [&](int64_t step) {
    samples += step;
    t.timeCode.timeCodeSamples = AsioSplit(static_cast<uint64_t>(samples));
    host::TestAsioFireSwitch(0, &t);
  };
  fire(0);
  // The first value counts no step. 99 steps cover 43659 frames, and the hundredth completes the
  // 44100 of one second.
  for (int i = 0; i < 99; ++i) fire(d);
  EXPECT_EQ(driver.TimeCodeState(), 3) << "99 steps: the counter is still below 0";
  fire(d);
  EXPECT_EQ(driver.TimeCodeState(), 2) << "100 steps: the counter reaches 0";
  // D / 4 is 110 in whole frames. This step of 551 puts the time code 110 ahead, and the following
  // 442 makes it 111.
  fire(d + d / 4);
  EXPECT_EQ(driver.TimeCodeState(), 2) << "a step D + D/4 off keeps the lock";
  fire(d + 1);  // the position ran D/4 ahead: one frame more is too far
  EXPECT_EQ(driver.TimeCodeState(), 3);
}

}  // namespace
