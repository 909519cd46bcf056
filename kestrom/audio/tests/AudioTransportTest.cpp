/*
 * Drives the audio transport on a launched driver: the fixture connects the engine, chooses the
 * driver through preference words and launches it, and the tests then start and stop audio at song
 * positions and read back one mask of running devices and one of streaming devices. Time really
 * passes, so progress is polled rather than assumed. The transport remembers the position it last
 * started from, and several tests turn on whether that memory is kept, matched or forgotten.
 * Alerts go to a global list, so a test can check what a launch told the user. The sample
 * conversion at the end needs no engine.
 */
#include "kestrom/audio/AudioTransport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/asio/Asio.h"
#include "host/kernel/Threads.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/AudioDevices.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/AudioEngineServices.h"
#include "kestrom/audio/DriverLists.h"
#include "kestrom/audio/DriverSettings.h"
#include "kestrom/audio/EngineLink.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Preferences.h"

namespace {

// Positions count 1/256 ticks, with 960 ticks to a beat: 0x960000 >> 8 is 38400 ticks, or 40
// beats.
constexpr int32_t kBar1 = 0x960000;
std::vector<std::string> gAlerts;

// The real engine on the built-in "Null" driver, launched as the
// preferences choose it.
class AudioTransportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gAlerts.clear();
    // Installed before the launch, so that an alert raised there is recorded and answered with its
    // default button.
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
      gAlerts.push_back(r.text);
      return r.defaultButton;
    });
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    ASSERT_TRUE(host::RegisterBuiltInAsioDrivers());
    LoadAsioDriverList();
    ConnectAudioEngine();
    AudioDeviceServices() = DeviceServices{};
    SetChosenDriverName(kKindAsio, "Null");
    uint8_t* block = DriverSettingsBytes(kKindAsio);
    block[0] = 0x50;
    block[2] = 50;
    block[3] = 4;
    SetPrefsDriverWord(kPrefsChosenDrivers, 1u << kKindAsio);
    SetPrefsDriverWord(kPrefsLaunchDrivers, 1u << kKindAsio);
    ASSERT_EQ(LaunchAudioDrivers(), 0) << (gAlerts.empty() ? "" : gAlerts[0]);
    ASSERT_NE(GetAudioDeviceDriver(kKindAsio), nullptr);
  }
  void TearDown() override {
    ShutdownAudio();
    // Puts back a default link, which also removes the driver factory that one test replaces.
    AudioEngineLink() = EngineLink{};
    kestrom::test::SetAlertResponder(nullptr);
    CoUninitialize();
  }
  // Polls every 5 ms for up to 10 seconds. The unsigned subtraction stays right when the tick
  // count wraps.
  static bool PositionPasses(int32_t frames) {
    const DWORD start = GetTickCount();
    while (GetAudioPosition(kKindAsio) <= frames) {
      if (GetTickCount() - start > 10000) return false;
      Sleep(5);
    }
    return true;
  }
  const uint32_t bit = 1u << kKindAsio;
};

TEST_F(AudioTransportTest, PlayStreamsFromTheDriverAndStopStopsTheDevices) {
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(StreamingDeviceMask(), bit);
  EXPECT_EQ(RunningDeviceMask(), bit);
  EXPECT_TRUE(PositionPasses(4096)) << "the driver's parts move the audio position";
  EXPECT_EQ(CachedAudioPosition(), kBar1);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 0), 1);
  EXPECT_EQ(StreamingDeviceMask(), 0u);
  EXPECT_EQ(RunningDeviceMask(), 0u);
  EXPECT_EQ(CachedAudioPosition(), -1) << "a stop forgets where audio started";
  // Play again at the same position: the devices start again.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(StreamingDeviceMask(), bit);
  EXPECT_TRUE(PositionPasses(2048));
  // The message is evaluated only when the check fails, so gAlerts[0] is not read from an empty
  // list.
  EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
}

TEST_F(AudioTransportTest, TheModesPrepareOrPrefillWithoutStreaming) {
  const struct {
    int mode;
    uint32_t running, streaming;
  } rows[] = {{-2, 1u << kKindAsio, 0}, {-1, 1u << kKindAsio, 0}, {1, 1u << kKindAsio, 1u << kKindAsio}};
  int32_t position = kBar1;
  for (const auto& r : rows) {
    position += 0x10000;  // a new position each time: the devices restart
    ASSERT_EQ(StartAudioAtPosition(position, r.mode), 1);
    EXPECT_EQ(RunningDeviceMask(), r.running) << r.mode;
    EXPECT_EQ(StreamingDeviceMask(), r.streaming) << r.mode;
  }
}

TEST_F(AudioTransportTest, StartingAgainAtTheCachedPositionKeepsTheDevicesRunning) {
  // This start already caches kBar1, so the play below has to add streaming although the position
  // is unchanged.
  ASSERT_EQ(StartAudioAtPosition(kBar1, -2), 1);
  ASSERT_EQ(RunningDeviceMask(), bit);
  // Prepared only: no streaming, and the position the devices were given.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(RunningDeviceMask(), bit);
  EXPECT_EQ(StreamingDeviceMask(), bit);
  EXPECT_TRUE(PositionPasses(1024));
}

TEST_F(AudioTransportTest, DevicesLaunchedAgainStartAtTheCachedPosition) {
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  // The position stays the same across the relaunch, but the new devices have not been started
  // yet, so a match with the cached position must not be enough to skip them.
  ShutdownAudio();
  ASSERT_EQ(LaunchAudioDrivers(), 0);
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(RunningDeviceMask(), bit);
  EXPECT_EQ(StreamingDeviceMask(), bit);
}

// An engine that reaches fewer tracks than asked for opens with them, and
// the user is told with the device's name, both counts and the memory
// missing.
AudioEngine* (*gRealAsioDriver)() = nullptr;
int64_t gBudget = -1;

TEST_F(AudioTransportTest, AnEngineShortOfTrackMemoryOpensWithFewerAndSaysSo) {
  AudioEngine* full = GetAudioDeviceDriver(kKindAsio);
  const int32_t requested = full->TracksReached();
  ASSERT_GE(requested, 4);
  EXPECT_TRUE(gAlerts.empty()) << gAlerts[0];
  const int64_t total = full->AllocatedBytes();
  // Two buffers a track, each a header, DiskBlock() * 8 bytes and 512 more. This has to match what
  // the engine allocates, or the budget below gives another track count.
  const int64_t perTrack = 2 * (static_cast<int64_t>(sizeof(AudioBuffer)) + full->DiskBlock() * 2 * 4 + 512);
  const int32_t disk = full->DiskBlock();
  ShutdownAudio();
  gRealAsioDriver = AudioEngineLink().CreateAsioDriver;
  // If 8 tracks were requested, the budget is the full total less 6 tracks, which leaves room for
  // exactly 2.
  gBudget = total - (requested - 2) * perTrack;
  // A lambda stored in a plain function pointer cannot capture, hence the two globals. The real
  // factory is saved first because this one calls it.
  AudioEngineLink().CreateAsioDriver = [] {
    AudioEngine* e = gRealAsioDriver();
    e->memoryBudget = gBudget;
    return e;
  };
  ASSERT_EQ(LaunchAudioDrivers(), 0);
  AudioEngine* reduced = GetAudioDeviceDriver(kKindAsio);
  ASSERT_NE(reduced, nullptr);
  EXPECT_EQ(reduced->TracksReached(), 2);
  ASSERT_EQ(gAlerts.size(), 1u);
  char memory[64];
  // The figure covers sample data alone: 2 buffers of DiskBlock() * 8 bytes make the 16, without
  // headers or the extra 512 bytes.
  std::snprintf(memory, sizeof memory, "%.1f MB", (requested - 2) * int64_t{disk} * 16 / 1048576.0);
  EXPECT_EQ(gAlerts[0], "[1][ASIO:|Verso Audio is not able to allocate enough|memory for the required " +
                            std::to_string(requested) + " audiotracks.|Only 2 audiotracks are available.|" + memory +
                            " of additional free system memory|is needed.][Ok]");
  // Play runs on the tracks it has.
  ASSERT_EQ(StartAudioAtPosition(kBar1, 1), 1);
  EXPECT_EQ(StreamingDeviceMask(), bit);
}

TEST(SamplesForPosDeltaTest, OneRoundingRule) {
  const int32_t saved = AudioSampleRate();
  AudioSampleRate() = 44100;
  // A beat at 120 BPM is half a second; a tick at 120 BPM 22.97 samples.
  EXPECT_EQ(SamplesForPosDelta(960 << 8, 1200000), 22050);
  // 22050 / 960 is 22.97, so rounding to nearest gives 23 where cutting off would give 22.
  EXPECT_EQ(SamplesForPosDelta(1 << 8, 1200000), 23);
  EXPECT_EQ(SamplesForPosDelta(3 << 8, 1200000), 69);  // 68.9
  // A tempo of 0 has to give 0 samples rather than a division by zero.
  EXPECT_EQ(SamplesForPosDelta(960 << 8, 0), 0);
  AudioSampleRate() = saved;
}

}  // namespace
