/*
 * Tests how audio devices are launched, opened, synchronised and shut down, with a fake engine
 * behind the engine link. SetUp fills the link with functions that write what they are asked into
 * one call list, so a test can compare the order of calls as well as their results. Answers are
 * scripted per device kind or info code before the engine is created, and alerts are answered from
 * a queue. Devices, link, services and preferences are global state, which SetUp and TearDown
 * reset between them.
 */
#include "kestrom/audio/AudioDevices.h"

#include <gtest/gtest.h>

#include "kestrom/audiofiles/AudioCalibration.h"
#include "kestrom/audio/AudioTime.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Preferences.h"

// The fake engine: one object per created driver with scripted answers.
struct AudioEngine {
  // Kind 1 or 9; it decides the name under which the calls are logged.
  int kind = 0;
  int32_t openResult = 0;
  // Answers by info code. A code that is absent answers 0.
  std::map<int32_t, int32_t> info;
  int32_t rate = 44100;
  std::vector<int32_t> rates{44100, 48000};
  // Result of the next polls; a test sets it on the open engine.
  int32_t pollResult = 0;
};

namespace {

// Creations, calls to the engines and service calls share this list, so their order among one
// another can be checked.
std::vector<std::string> gCalls;
// A kind without an entry opens with 0, that is, without an error.
std::map<int, int32_t> gOpenResults;  // by kind
std::map<int32_t, int32_t> gInfo;     // answers of every new engine
std::vector<std::string> gAlerts;
// Buttons for the coming alerts, used up from the front. Once it is empty, alerts get their
// default button.
std::vector<int> gAnswers;

std::string Name(AudioEngine* e) { return e->kind == 9 ? "ASIO" : "ORVU"; }
// The scripted values are copied at creation, so later changes to gOpenResults or gInfo do not
// reach an engine that exists. The device code owns the engine until it passes it to Destroy.
AudioEngine* Make(int kind) {
  gCalls.push_back("create " + std::to_string(kind));
  auto* e = new AudioEngine;
  e->kind = kind;
  e->openResult = gOpenResults[kind];
  e->info = gInfo;
  return e;
}

class AudioDevicesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    gOpenResults.clear();
    gInfo.clear();
    gAlerts.clear();
    gAnswers.clear();
    // Cleared preferences mean that no driver is chosen or launched and the sync modes are
    // automatic.
    std::memset(PrefsBlock(), 0, kPrefsSize);
    AudioSampleRate() = 44100;
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
      gAlerts.push_back(r.text);
      if (gAnswers.empty()) return r.defaultButton;
      int a = gAnswers.front();
      gAnswers.erase(gAnswers.begin());
      return a;
    });
    EngineLink& l = AudioEngineLink();
    // Drops entries a test replaced, such as GetInfo or the error texts, before the common ones
    // are set.
    l = EngineLink{};
    l.CreateOrvuDriver = [] { return Make(1); };
    l.CreateAsioDriver = [] { return Make(9); };
    l.Destroy = [](AudioEngine* e) {
      gCalls.push_back("destroy " + Name(e));
      delete e;
    };
    l.Open = [](AudioEngine* e) { return e->openResult; };
    l.Close = [](AudioEngine* e) {
      gCalls.push_back("close " + Name(e));
      return 0;
    };
    l.GetInfo = [](AudioEngine* e, int32_t code) {
      auto it = e->info.find(code);
      return it == e->info.end() ? 0 : it->second;
    };
    l.GetSampleRate = [](AudioEngine* e) { return e->rate; };
    // The index is not checked, so a rate count answered for code 18 must not exceed the two rates
    // in the list.
    l.GetSampleRateAt = [](AudioEngine* e, int32_t i) { return e->rates[static_cast<size_t>(i)]; };
    l.SetSampleRate = [](AudioEngine* e, int32_t rate) {
      e->rate = rate;
      gCalls.push_back("rate " + Name(e) + " " + std::to_string(rate));
      return 0;
    };
    l.Prepare = [](AudioEngine* e) {
      gCalls.push_back("prepare " + Name(e));
      return 0;
    };
    l.Start = [](AudioEngine* e) {
      gCalls.push_back("start " + Name(e));
      return 0;
    };
    l.Stop = [](AudioEngine* e) {
      gCalls.push_back("stop " + Name(e));
      return 0;
    };
    l.StartStreaming = [](AudioEngine* e) {
      gCalls.push_back("stream " + Name(e));
      return 0;
    };
    l.StopStreaming = [](AudioEngine* e, int32_t) {
      gCalls.push_back("unstream " + Name(e));
      return 0;
    };
    l.SetVarispeed = [](AudioEngine* e, int32_t d) {
      gCalls.push_back("varispeed " + Name(e) + " " + std::to_string(d));
      return 0;
    };
    l.Poll = [](AudioEngine* e) { return e->pollResult; };
    AudioDeviceServices() = DeviceServices{};
    AudioDeviceServices().askForDriverLater = [] { gCalls.push_back("ask for driver"); };
    AudioDeviceServices().modifierKeys = [] { return gModifiers; };
    gModifiers = 0;
  }
  void TearDown() override {
    // Shutdown comes first because it closes and destroys engines through the link, which the next
    // line empties.
    ShutdownAudio();
    AudioEngineLink() = EngineLink{};
    AudioDeviceServices() = DeviceServices{};
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // The creations alone, in order: they tell which kinds a launch tried, whatever else was called.
  std::vector<std::string> Creations() {
    std::vector<std::string> c;
    for (const std::string& s : gCalls)
      if (s.rfind("create", 0) == 0) c.push_back(s);
    return c;
  }
  // Static, so that the modifier lambda can read it without a capture.
  static inline int16_t gModifiers = 0;
};

// Kinds 0 to 10 have a record, a code, a label and the bit 1 << kind used in the device masks.
// Anything outside gets dashes, Unknown and null.
TEST_F(AudioDevicesTest, DeviceKindsHaveTheirCodesAndLabels) {
  const char* codes[] = {"DAE ", "PC  ", "CBX ", "DR  ", "SSH ", "VL  ", "K12 ", "DS  ", "DIO ", "ASIO", "SIO "};
  const char* labels[] = {"( DAE )",   "PC AV",      "( CBX )",    "( VS )",         "( SSHDR )", "( Vellum )",
                          "( 1212 I/O )", "( DS2416 )", "( Direct I/O )", "ASIO",   "( StudI/O )"};
  for (int k = 0; k < 11; ++k) {
    EXPECT_STREQ(DeviceKindCode(k), codes[k]);
    EXPECT_STREQ(DeviceKindLabel(k), labels[k]);
    EXPECT_EQ(IsNativeDeviceKind(k), k == 1 || k == 9);
  }
  for (int k : {-1, 11}) {
    EXPECT_STREQ(DeviceKindCode(k), "----");
    EXPECT_STREQ(DeviceKindLabel(k), "Unknown");
  }
  EXPECT_EQ(GetAudioDevice(11), nullptr);
  // Before any launch or open every record already carries its kind and bit (an early open is labelled right).
  for (int k = 0; k < 11; ++k) {
    EXPECT_EQ(GetAudioDevice(k)->kind, k);
    EXPECT_EQ(GetAudioDevice(k)->bit, 1u << k);
  }
  // A reset clears the record but not its identity: kind 3 keeps its bit 8.
  ResetAudioDevice(3);
  EXPECT_EQ(GetAudioDevice(3)->bit, 8u);
  EXPECT_EQ(GetAudioDevice(3)->capacity[0], 4);
  EXPECT_EQ(GetAudioDevice(3)->sendCallback, &ReturnNull);
}

// The bytes are compared one by one, so the stored order does not depend on the processor's.
TEST_F(AudioDevicesTest, ThePreferenceWordsAreBigEndian) {
  SetPrefsDriverWord(kPrefsChosenDrivers, 0x01020304);
  const uint8_t* p = PrefsBlock() + 8808;
  EXPECT_EQ((std::vector<int>{p[0], p[1], p[2], p[3]}), (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(PrefsDriverWord(8808), 0x01020304u);
}

TEST_F(AudioDevicesTest, WithNoDriverChosenNoneOpensAndTheAlertIsAskedFor) {
  EXPECT_EQ(LaunchAudioDrivers(), 0);
  EXPECT_TRUE(Creations().empty());
  // The word was 0 before the launch; 2 is the bit of kind 1, which is now chosen though nothing
  // was opened.
  EXPECT_EQ(PrefsDriverWord(kPrefsChosenDrivers), 2u);
  EXPECT_EQ(gCalls, std::vector<std::string>{"ask for driver"});
  EXPECT_EQ(FirstActiveKind(), -1);
}

// In the driver words 2 stands for kind 1 and 512 for kind 9. A launch stops at the first device
// that opens; when kind 1 fails, its error is still the result although kind 9 then opens.
TEST_F(AudioDevicesTest, LaunchingOpensOneDeviceAtMostInTheOrderOneThenNine) {
  struct Row {
    int32_t orvuResult;
    int16_t modifiers;
    std::vector<int> answers;
    std::vector<std::string> creations;
    int active;
    uint32_t launchAfter;
    size_t alerts;
  } rows[] = {
      {0, 0, {}, {"create 1"}, 1, 2, 0},                              // kind 9 is not tried
      {-10702, 0, {}, {"create 1", "create 9"}, 9, 512, 1},            // the failure is alerted, 9 opens
      {0, kModAlt, {2, 1}, {"create 9"}, 9, 512, 2},                   // No for PC AV, Yes for ASIO
      {0, kModAlt | kModShift, {}, {"create 1"}, 1, 2, 0},            // Alt with another key asks nothing
  };
  for (const Row& r : rows) {
    // Run again for each row, because calls, alerts and preferences must start empty; the shutdown
    // at the end of the loop closes the row's device.
    SetUp();
    gOpenResults[1] = r.orvuResult;
    gModifiers = r.modifiers;
    gAnswers = r.answers;
    SetPrefsDriverWord(kPrefsLaunchDrivers, 2 | 512);
    SetPrefsDriverWord(kPrefsChosenDrivers, 2);
    const int32_t result = LaunchAudioDrivers();
    EXPECT_EQ(result, r.orvuResult) << r.orvuResult;
    EXPECT_EQ(Creations(), r.creations);
    EXPECT_EQ(FirstActiveKind(), r.active);
    EXPECT_EQ(ActiveDeviceCount(), 1);
    // The launch word is cut down to the device that opened.
    EXPECT_EQ(PrefsDriverWord(kPrefsLaunchDrivers), r.launchAfter);
    // The chosen word keeps what it had and gains the device that opened.
    EXPECT_EQ(PrefsDriverWord(kPrefsChosenDrivers), 2u | r.launchAfter);
    EXPECT_EQ(gAlerts.size(), r.alerts);
    if (r.modifiers == kModAlt) {
      EXPECT_EQ(gAlerts[0], "[2][Launch the \"PC AV\"|driver?][Yes|No]");
    }
    if (r.orvuResult) {
      EXPECT_EQ(gAlerts[0], "[1][Error code -10702|was returned by the|PC AV driver.][Continue]");
    }
    ShutdownAudio();
  }
}

TEST_F(AudioDevicesTest, LaunchingReportsMissingBuffersAndMarksChangedPreferences) {
  AudioDeviceServices().allocatePlayListBuffers = [] { return false; };
  AudioDeviceServices().reportError = [](int32_t code) { gCalls.push_back("report " + std::to_string(code)); };
  SetPrefsDriverWord(kPrefsLaunchDrivers, 2);
  // Without the buffers no engine is created: the report is the one call made.
  EXPECT_EQ(LaunchAudioDrivers(), -108);
  EXPECT_EQ(gCalls, std::vector<std::string>{"report -108"});
  AudioDeviceServices().allocatePlayListBuffers = nullptr;
  AudioDeviceServices().markPrefsChanged = [] { gCalls.push_back("prefs changed"); };
  // Preferences are marked only when a launch leaves a word different. The last row counts as a
  // change because kind 1 becomes the chosen driver.
  struct Row {
    uint32_t chosen, launch;
    std::vector<std::string> calls;
  } rows[] = {
      {2, 0, {}},                                     // chosen but not launched: nothing asked, nothing changed
      {2, 2, {"create 1"}},                           // the words stay as they were
      {0, 512, {"create 9", "prefs changed"}},        // 512 joins the chosen word
      {0, 0, {"ask for driver", "prefs changed"}},
  };
  for (const Row& r : rows) {
    gCalls.clear();
    SetPrefsDriverWord(kPrefsChosenDrivers, r.chosen);
    SetPrefsDriverWord(kPrefsLaunchDrivers, r.launch);
    LaunchAudioDrivers();
    EXPECT_EQ(gCalls, r.calls) << r.chosen << "/" << r.launch;
    ShutdownAudio();
  }
  // The active kind's automatic sync mode is resolved and stored.
  SetPrefsDriverWord(kPrefsLaunchDrivers, 512);
  // 0 asks for the automatic mode. The fake device reports no features, so it resolves to 3, and
  // that is written back over the 0.
  PrefsBlock()[kPrefsSyncModes + 9] = 0;
  LaunchAudioDrivers();
  EXPECT_EQ(PrefsBlock()[kPrefsSyncModes + 9], 3);
}

TEST_F(AudioDevicesTest, OpeningTakesCapacitiesFeaturesAndFlagsWithinTheLimits) {
  // Some answers are larger than a device record allows: 30 is the largest given, while no
  // capacity below exceeds 24.
  gInfo = {{1, 30}, {2, 8}, {3, 8}, {49, 9}, {4, 6}, {9, 3}, {11, 0}, {10, 1}, {15, 5}, {7, 4},
           {23, 1}, {21, 1}, {38, 1}, {22, 7}, {5, 1}};
  ASSERT_EQ(OpenAudioDevice(9), 0);
  const AudioDevice* d = GetAudioDevice(9);
  const int16_t want[16] = {24, 2, 0, 4, 2, 2, 0, 0, 0, 1, 0, 0, 1, 0, 0, 0};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(d->capacity[c], want[c]) << "class " << c;
  EXPECT_EQ(d->sendCount, 2);
  EXPECT_EQ(d->insertCount, 3);
  EXPECT_EQ(d->eqBandCount, 3);
  // The flags are written as separate bits so that a wrong one can be told from the failing value.
  EXPECT_EQ(d->featureFlags, 0x0004u | 0x0100u | 0x4000u);
  EXPECT_EQ(d->capabilityFlags, 0x15100u | 1u | 0x01000000u | 0x0800u | 0x0400u | 0x04000000u | 0x10000000u |
                                    0x00C00800u);
  EXPECT_EQ(d->info22, 1);
  EXPECT_EQ(FirstActiveKind(), 9);
  EXPECT_EQ(NativeActiveDeviceCount(), 1);
  // A kind without a driver does not open.
  EXPECT_EQ(OpenAudioDevice(0), -108);
  // An open error destroys the engine and returns the code.
  gOpenResults[1] = -10304;
  EXPECT_EQ(OpenAudioDevice(1), -10304);
  EXPECT_EQ(gCalls.back(), "destroy ORVU");
  // The record must not keep a pointer to the engine just destroyed.
  EXPECT_EQ(GetAudioDeviceDriver(1), nullptr);
  CloseAudioDevice(9);
  EXPECT_EQ(GetAudioDeviceDriver(9), nullptr);
  EXPECT_EQ(FirstActiveKind(), -1);
}

// The ASIO texts are asked for kind 9 alone and the general texts for both native kinds; a code
// without a text, or another kind, gets the plain wording with the number. Codes 0 and -128 show
// nothing, and the code is returned unchanged in all rows.
TEST_F(AudioDevicesTest, DriverErrorsAreAlertedWithTheDeviceLabel) {
  AudioEngineLink().AudioErrorText = [](int32_t code) -> const char* {
    return code == -10012 ? "Too many interrupts." : nullptr;
  };
  AudioEngineLink().AsioErrorText = [](int32_t code) -> const char* {
    return code == -999 ? "Hardware is malfunctioning" : nullptr;
  };
  struct Row {
    int kind;
    int32_t code;
    const char* alert;  // null: nothing shown
  } rows[] = {
      {9, 0, nullptr},
      {9, -128, nullptr},
      {9, -999, "[1][ASIO:|Hardware is malfunctioning|(-999)][Continue]"},
      {9, -10012, "[1][ASIO:|Too many interrupts.|(-10012)][Continue]"},
      {1, -10012, "[1][PC AV:|Too many interrupts.|(-10012)][Continue]"},
      {1, -999, "[1][Error code -999|was returned by the|PC AV driver.][Continue]"},
      {0, -10012, "[1][Error code -10012|was returned by the|( DAE ) driver.][Continue]"},
  };
  for (const Row& r : rows) {
    gAlerts.clear();
    EXPECT_EQ(ShowDriverErrorAlert(r.kind, r.code), r.code);
    if (r.alert)
      EXPECT_EQ(gAlerts, std::vector<std::string>{r.alert});
    else
      EXPECT_TRUE(gAlerts.empty()) << r.code;
  }
  gAlerts.clear();
  EXPECT_EQ(CheckDeviceOpen(9), 0);
  EXPECT_EQ(gAlerts, std::vector<std::string>{"[1][ASIO is not available.][Ok]"});
}

TEST_F(AudioDevicesTest, StreamsStartNineThenOneAndSuspendRestoresWhatRan) {
  // With nothing open the state is 0, and restoring it makes no call.
  EXPECT_EQ(SuspendAudioStreaming(), 0u);
  RestoreAudioStreaming(0);
  EXPECT_TRUE(gCalls.empty());
  ASSERT_EQ(OpenAudioDevice(1), 0);
  ASSERT_EQ(OpenAudioDevice(9), 0);
  // Both devices get an armed channel, and the start then takes in both.
  GetAudioDevice(1)->armedChannels = 1;
  GetAudioDevice(9)->armedChannels = 1;
  gCalls.clear();
  EXPECT_EQ(StartAudioDevices(false), 2u | 512u);
  EXPECT_EQ(StartAudioStreaming(), 2u | 512u);
  // Preparing and starting go by rising kind, but streaming begins with kind 9. All devices are
  // prepared before the first one starts.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"prepare ORVU", "prepare ASIO", "start ORVU", "start ASIO",
                                              "stream ASIO", "stream ORVU"}));
  gCalls.clear();
  const uint32_t state = SuspendAudioStreaming();
  // Two masks in one word, a half each. With both devices running that is 0x0202 twice,
  // 0x02020202.
  EXPECT_EQ(state, ((2u | 512u) << 16) | 2u | 512u);
  EXPECT_EQ(StreamingDeviceMask(), 0u);
  gCalls.clear();
  RestoreAudioStreaming(state);
  EXPECT_EQ(StreamingDeviceMask(), 2u | 512u);
}

// 48000 is 8.8 percent above 44100, so the speed follows by the difference of 3900. 49000 lies
// beyond 48510, the ten percent limit, and the varispeed goes back to 0.
TEST_F(AudioDevicesTest, ExternalSyncFollowsARateWithinTenPercent) {
  gInfo = {{21, 1}};  // varispeed
  ASSERT_EQ(OpenAudioDevice(9), 0);
  PrefsBlock()[kPrefsSyncModes + 9] = 1;
  struct Row {
    int32_t measured;
    const char* call;
  } rows[] = {{48000, "varispeed ASIO 3900"}, {49000, "varispeed ASIO 0"}};
  for (const Row& r : rows) {
    gCalls.clear();
    GetAudioDevice(9)->measuredRate = r.measured;
    FollowExternalRate(true);
    EXPECT_EQ(gCalls, std::vector<std::string>{r.call}) << r.measured;
  }
}

// A mode the device has no feature for falls back to 3 or 4. Mode 1 needs the feature 0x0100 and
// mode 2 needs 0x0080, 5 stays on kind 9 but becomes 4 on kind 1, and the unknown 7 becomes 3.
TEST_F(AudioDevicesTest, SyncModesResolveByTheDevicesFeatures) {
  struct Row {
    int kind;
    uint8_t chosen;
    uint32_t features;
    int want;
  } rows[] = {
      {9, 0, 0x0100, 1}, {9, 1, 0, 3},      {9, 2, 0x0080, 2}, {9, 2, 0, 3}, {3, 3, 0, 4}, {9, 7, 0, 3},
      {9, 4, 0, 4},      {1, 5, 0, 4},      {9, 5, 0, 5},      {0, 0, 0, 3},
  };
  for (const Row& r : rows) {
    // A bare record is enough: the mode follows from its kind, its features and the preference
    // byte, with no engine open.
    AudioDevice d;
    d.kind = static_cast<int16_t>(r.kind);
    d.featureFlags = r.features;
    PrefsBlock()[kPrefsSyncModes + r.kind] = r.chosen;
    EXPECT_EQ(SyncModeOf(&d), r.want) << r.kind << " " << int(r.chosen);
  }
  // With this option bit the automatic mode of kind 0 becomes 4 instead of the 3 in the last row.
  PrefsBlock()[kPrefsOption385] = 0x04;
  AudioDevice dae;
  PrefsBlock()[kPrefsSyncModes] = 0;
  EXPECT_EQ(SyncModeOf(&dae), 4);
  EXPECT_STREQ(SyncModeName(2, 9, true), "MTC Trigger + ASD");
  EXPECT_STREQ(SyncModeName(5, 5, false), "Digital (S/P DIF)");
  EXPECT_STREQ(SyncModeName(9, 5, false), "Unknown");
}

TEST_F(AudioDevicesTest, ARateADeviceCannotTakeIsRefusedWithItsAlert) {
  ASSERT_EQ(OpenAudioDevice(9), 0);
  // The devices run at 44100 already, which is answered with 1; a real change answers the mask of
  // the devices that took it, and 0 means refused.
  EXPECT_EQ(SetAllSampleRates(44100), 1u);
  gInfo = {};
  // Replaced in the link itself, because the open engine holds its own copy of the scripted
  // answers.
  AudioEngineLink().GetInfo = [](AudioEngine*, int32_t code) { return code == 18 ? 2 : 0; };
  EXPECT_EQ(SetAllSampleRates(48000), 512u);
  EXPECT_EQ(CommonSampleRate(), 48000);
  EXPECT_EQ(SetAllSampleRates(96000), 0u);
  EXPECT_EQ(gAlerts, std::vector<std::string>{"[1][ASIO:|Sample Rate 96000|not allowed.][Ok]"});
}

TEST_F(AudioDevicesTest, ACalibrationForARateTheDeviceRefusesFallsBackTo44100) {
  ASSERT_EQ(OpenAudioDevice(9), 0);
  gInfo = {};
  AudioEngineLink().GetInfo = [](AudioEngine*, int32_t code) { return code == 18 ? 2 : 0; };
  // Calibration is not run (option bit 7): the rate alone is set.
  PrefsBlock()[kPrefsEngineOptions] = 0x80;
  RunAudioCalibration(false, 48000);
  EXPECT_EQ(CommonSampleRate(), 48000);
  EXPECT_EQ(AudioSampleRate(), 48000);
  // The refused rate leads back to 44100 and not to the 48000 in use before, and device and
  // program must agree on it.
  RunAudioCalibration(false, 96000);
  EXPECT_EQ(gAlerts, std::vector<std::string>{"[1][ASIO:|Sample Rate 96000|not allowed.][Ok]"});
  EXPECT_EQ(CommonSampleRate(), 44100);
  EXPECT_EQ(AudioSampleRate(), 44100) << "the engine takes the rate the device took";
  RunAudioCalibration(false, 0);
  EXPECT_EQ(AudioSampleRate(), 44100) << "no rate: the default";
  PrefsBlock()[kPrefsEngineOptions] = 0;
}

// The first error is alerted at tick 1000. At 1059 only 59 ticks have passed and the poll stays
// silent; at 1060 the error is alerted again.
TEST_F(AudioDevicesTest, PollAlertsDriverResultsAtMostEverySixtyTicks) {
  ASSERT_EQ(OpenAudioDevice(9), 0);
  GetAudioDeviceDriver(9)->pollResult = -10003;
  EXPECT_EQ(PollAudioDevices(1000), 512u);
  EXPECT_EQ(PollAudioDevices(1059), 0u);
  EXPECT_EQ(PollAudioDevices(1060), 512u);
  EXPECT_EQ(gAlerts.size(), 2u);
}

}  // namespace
