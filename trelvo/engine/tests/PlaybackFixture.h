// Set-up of the playback tests: the settings-defaults step, a main frame in
// front, the play unit table, the playback thread, environment settings of
// the audio devices restored after each test, and helpers that pump the
// main frame's messages (always with a time-out) and read WAV files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/kernel/Time.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlaybackThread.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

class PlaybackFixture : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    if (HasFatalFailure()) return;
    ResetWaveDeviceTables();
    InitAudioOutUnits();
    ASSERT_EQ(StartPlaybackThread(), 1);
    SetForegroundWindow(g_MainFrame->m_hWnd);
    host::SetKeyState(VK_ESCAPE, false);
    SetPlaySpeed(1.0);
    SetSpaceKeyState(0);
    SetStopRequest(0);
    SetPlaying(0);
    SetAudioOutMode(0);
  }

  void TearDown() override {
    host::SetKeyState(VK_ESCAPE, false);
    SetViewMouseTracking(0);
    if (IsPlaying()) StopPlayback(3);
    CloseAllAudioOutUnits();
    SetSpaceKeyState(0);
    SetPlaySpeed(1.0);
    ProjectFixture::TearDown();
    RestoreEnvironment();
  }

  // Sets an environment variable for this test.
  void SetEnv(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    setenv(name, value.c_str(), 1);
  }

  // The file device with the fast clock, writing `out`.
  std::string UseFileDevice(const std::string& name = "out.wav") {
    std::string out = dir_ + "/" + name;
    SetEnv("HOST_AUDIO", "file");
    SetEnv("HOST_AUDIO_OUT", out);
    SetEnv("HOST_AUDIO_CLOCK", "fast");
    ResetWaveDeviceTables();
    return out;
  }

  // Pumps the main frame's messages until `done` holds; false after the time-out.
  static bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 10000) {
    const int64_t end = host::MonotonicMilliseconds() + timeoutMs;
    while (host::MonotonicMilliseconds() < end) {
      Pump();
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Pump();
    return done();
  }
  static void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
  }

  // Playback has ended and the main frame's timer closed the units.
  static bool PlaybackFinished() { return !IsPlaying() && !IsAnyUnitOpen(); }

  // Closes the units (which hold readers on the project's channels) and
  // deletes the project.
  static void Drop(ProjektInfo* p) {
    if (IsPlaying()) StopPlayback(3);
    CloseAllAudioOutUnits();
    DeleteProjekt(p);
  }

  ProjektInfo* OpenWav(const std::string& path) {
    ProjektInfo* p = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    EXPECT_NE(p, nullptr) << path;
    return p;
  }

  // A RAM wave project of 16-bit samples: value(i) for sample i (both sides
  // of a stereo frame counted).
  static ProjektInfo* MakeRamProject(LONG frames, bool stereo, const std::function<int(LONG)>& value,
                                     LONG rate = 44100) {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = rate;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
    std::strcpy(params.pp_Name, "ram");
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (!p) return nullptr;
    p->pi_Rate = rate;
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    EXPECT_NE(w, nullptr);
    if (!w) return p;
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, static_cast<float>(value(static_cast<LONG>(i))));
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }

  // The 16-bit samples of a WAV file's data chunk (empty without one).
  static std::vector<int16_t> WavSamples(const std::string& path) {
    std::string image = host::test::ReadWholeFile(path);
    size_t pos = 12;
    while (pos + 8 <= image.size()) {
      uint32_t size;
      std::memcpy(&size, image.data() + pos + 4, 4);
      if (image.compare(pos, 4, "data") == 0) {
        size_t end = std::min(image.size(), pos + 8 + size);
        std::vector<int16_t> s((end - pos - 8) / 2);
        std::memcpy(s.data(), image.data() + pos + 8, s.size() * 2);
        return s;
      }
      pos += 8 + size + (size & 1);
    }
    return {};
  }

  // The index of the first sample that differs (-1 when `got` begins with
  // `want`), and whether everything after `want` is silence.
  static long FirstDifference(const std::vector<int16_t>& want, const std::vector<int16_t>& got, size_t from = 0) {
    for (size_t i = 0; i < want.size(); ++i)
      if (from + i >= got.size() || got[from + i] != want[i]) return static_cast<long>(i);
    return -1;
  }
  static bool SilentFrom(const std::vector<int16_t>& s, size_t from) {
    for (size_t i = from; i < s.size(); ++i)
      if (s[i] != 0) return false;
    return true;
  }

 private:
  void RestoreEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second)
        setenv(it->first.c_str(), it->second->c_str(), 1);
      else
        unsetenv(it->first.c_str());
    }
    saved_.clear();
    ResetWaveDeviceTables();
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};
