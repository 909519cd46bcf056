// The wave player's box and device of the "Audio Driver" page: the device
// list, the settings applied (a device chosen, the player deleted, the
// song's keys loaded again), a stored device beyond the list lowered at
// start-up, a player made anew taking the chosen device, and the player
// going with a closed song.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "OrvuDS/DSound/DdDevice.h"
#include "OrvuDS/DSound/DdSound.h"
#include "host/dsound/DSoundTesting.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/shell/SettingsWindows.h"
#include "kestrom/shell/SongDocuments.h"
#include "kestrom/song/EnvironmentNames.h"
#include "kestrom/song/tests/SongFixture.h"
#include "kestrom/waveplayer/keymap/WaveMapWindow.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

// A name longer than a popup cell holds.
const std::string kLongName = "A sound device whose name runs on past what one cell of the list holds";

class WavePlayerPrefsTest : public kestrom::testing::SongTest {
 protected:
  void SetUp() override {
    SongTest::SetUp();
    first_ = TempPath("wp-prefs-first.wav");
    second_ = TempPath("wp-prefs-second.wav");
    host::dsound::test::Device a, b;
    // The long name first: its cell must not push the next one.
    a.description = kLongName;
    a.defaultDevice = true;
    a.wavFile = first_;
    b.description = "WAV file out";
    b.wavFile = second_;
    host::dsound::test::SetDevices({a, b});
    if (!EnvObjectOf(Song(), kWavePlayerObjectNumber)) {
      ASSERT_NE(NewEnvObject(21, -1, kWavePlayerObjectNumber, 0), nullptr);
    }
    tone_ = TempPath("wp-prefs-tone.wav");
    WriteWav(tone_, WavSpec{}, Bytes16(Sine(440, 0.5, 4410)));
    WavePlayerHostServices().message = [this](const char* text, const char*) { messages_.push_back(text); };
    LoadedSongWaveMap() = WaveMapReloadSong;
    savedOn_ = PrefsBlock()[kPrefsWavePlayer];
    savedDevice_ = PrefsBlock()[kPrefsWavePlayerDevice];
  }
  void TearDown() override {
    WavePlayerExit();
    WavePlayerHostServices() = WavePlayerServices{};
    LoadedSongWaveMap() = nullptr;
    PrefsBlock()[kPrefsWavePlayer] = savedOn_;
    PrefsBlock()[kPrefsWavePlayerDevice] = savedDevice_;
    host::dsound::test::ResetDevices();
    for (const std::string& f : {first_, second_, tone_}) std::filesystem::remove(f);
    SongTest::TearDown();
  }
  static void Choose(bool on, int device) {
    PrefsBlock()[kPrefsWavePlayer] = on ? 0x01 : 0x00;
    PrefsBlock()[kPrefsWavePlayerDevice] = static_cast<uint8_t>(static_cast<int8_t>(device));
  }
  // The sound the player would play on for output device `index`.
  static const CDdSound* SoundOf(int index) {
    CDdSound* sound = nullptr;
    return CDdSound::Open(index, kOrvuOutput, sound) ? sound : nullptr;
  }
  // Key 60 given the tone in the song's records (not loaded).
  void AssignKey60() {
    WaveKeyInfo* r = WaveMapGrow(60);
    ASSERT_NE(r, nullptr);
    std::snprintf(r->path, sizeof r->path, "%s", tone_.c_str());
    r->flags = kKeyHold;
  }
  std::string first_, second_, tone_;
  std::vector<std::string> messages_;
  uint8_t savedOn_ = 0, savedDevice_ = 0;
};

TEST_F(WavePlayerPrefsTest, TheListHoldsEveryOutputDeviceInCellsOf48) {
  EXPECT_EQ(WavePlayerDeviceCount(), 2);
  // A space, then the name cut to 46 characters.
  EXPECT_EQ(WavePlayerDeviceItem(0), " " + kLongName.substr(0, 46));
  EXPECT_EQ(WavePlayerDeviceItem(1), " WAV file out");
  EXPECT_EQ(WavePlayerDeviceItem(2), "");
  EXPECT_EQ(WavePlayerDeviceItem(-1), "");
}

TEST_F(WavePlayerPrefsTest, TheSettingsChooseTheDeviceOrDeleteThePlayer) {
  const struct {
    bool on;
    int device;
    bool player;  // a player remains
    int sound;    // the device it plays on, -1 none
  } rows[] = {
      {true, 0, true, 0},    {true, 1, true, 1},
      {false, 1, false, -1},  // "Wave Player" off: deleted
      {true, -1, false, -1},  // no device: deleted
      {true, 5, true, -1},    // beyond the list: no device
      {true, 1, true, 1},
  };
  for (const auto& row : rows) {
    Choose(row.on, row.device);
    EXPECT_EQ(ApplyWavePlayerSettings(), 0);
    EXPECT_EQ(WavePlayerStateOf(60).exists, row.player) << row.on << " " << row.device;
    EXPECT_EQ(WavePlayerSound(), row.sound < 0 ? nullptr : SoundOf(row.sound)) << row.on << " " << row.device;
  }
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WavePlayerPrefsTest, AChosenDeviceLoadsTheSongsKeysAgainAndOffUnloadsThem) {
  AssignKey60();
  WavePlayerExit();
  ASSERT_EQ(WavePlayerVoice(60), nullptr);
  Choose(true, 1);
  ApplyWavePlayerSettings();
  ASSERT_NE(WavePlayerVoice(60), nullptr) << "the song's key was not loaded again";
  EXPECT_EQ(WavePlayerSound(), SoundOf(1));
  // Off: the player and its keys go; on again brings them back.
  Choose(false, 1);
  ApplyWavePlayerSettings();
  EXPECT_EQ(WavePlayerVoice(60), nullptr);
  EXPECT_FALSE(WavePlayerStateOf(60).exists);
  Choose(true, 0);
  ApplyWavePlayerSettings();
  EXPECT_NE(WavePlayerVoice(60), nullptr);
  EXPECT_EQ(WavePlayerSound(), SoundOf(0));
  EXPECT_TRUE(messages_.empty());
}

TEST_F(WavePlayerPrefsTest, AStoredDeviceBeyondTheListIsLoweredAtStartUp) {
  const struct {
    int stored, kept;
  } rows[] = {{9, 1}, {2, 1}, {1, 1}, {0, 0}, {-1, -1}};
  for (const auto& row : rows) {
    Choose(true, row.stored);
    InitWavePlayerPrefs();
    EXPECT_EQ(static_cast<int8_t>(PrefsBlock()[kPrefsWavePlayerDevice]), row.kept) << row.stored;
    EXPECT_EQ(WavePlayerSound(), row.kept < 0 ? nullptr : SoundOf(row.kept)) << row.stored;
  }
}

TEST_F(WavePlayerPrefsTest, APlayerMadeAnewTakesTheChosenDevice) {
  WavePlayerHostServices().created = SelectPreferredWavePlayerDevice;
  const struct {
    bool on;
    int device, sound;
  } rows[] = {{true, 1, 1}, {true, 0, 0}, {false, 1, -1}, {true, -1, -1}};
  for (const auto& row : rows) {
    Choose(row.on, row.device);
    WavePlayerExit();
    ASSERT_EQ(WavePlayerInit(), 0);
    EXPECT_EQ(WavePlayerSound(), row.sound < 0 ? nullptr : SoundOf(row.sound)) << row.on << " " << row.device;
  }
  // A key loaded into a new player plays on the device chosen.
  AssignKey60();
  Choose(true, 1);
  WavePlayerExit();
  WaveMapReloadSong();
  ASSERT_NE(WavePlayerVoice(60), nullptr);
  EXPECT_EQ(WavePlayerSound(), SoundOf(1));
}

TEST_F(WavePlayerPrefsTest, ClosingTheSongDeletesThePlayer) {
  AssignKey60();
  Choose(true, 0);
  ApplyWavePlayerSettings();
  ASSERT_NE(WavePlayerVoice(60), nullptr);
  SongClose(0);
  EXPECT_FALSE(WavePlayerStateOf(60).exists);
  EXPECT_EQ(WavePlayerVoice(60), nullptr);
  EXPECT_EQ(WavePlayerSound(), nullptr);
}

}  // namespace
