#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "host/mm/PlaySound.h"
#include "host/mm/tests/MmTestSupport.h"
#include "host/user/Resources.h"

namespace {

// A mono 16-bit image of `frames` frames, each sample its frame number.
std::vector<BYTE> Ramp(int frames) {
  std::vector<BYTE> data;
  for (int i = 0; i < frames; ++i) mmtest::Put16(data, static_cast<uint32_t>(i & 0x7FFF));
  return mmtest::WavImage(1, 8000, 16, data);
}

// The data chunk of a WAV file the file device wrote.
std::vector<BYTE> DataOf(const std::vector<BYTE>& wav) {
  for (size_t at = 12; at + 8 <= wav.size();) {
    const uint32_t n = mmtest::Get32(wav.data() + at + 4);
    if (std::memcmp(wav.data() + at, "data", 4) == 0 && at + 8 + n <= wav.size())
      return {wav.begin() + static_cast<long>(at) + 8, wav.begin() + static_cast<long>(at + 8 + n)};
    at += 8 + n + (n & 1);
  }
  return {};
}

class PlaySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = mmtest::TempFolder("playsound");
    ASSERT_FALSE(folder.empty());
    out = folder + "/out.wav";
    env.Set("HOST_AUDIO", "file").Set("HOST_AUDIO_OUT", out).Set("HOST_AUDIO_CLOCK", "fast");
  }
  void TearDown() override { PlaySound(nullptr, nullptr, 0); }
  std::string folder, out;
  mmtest::ScopedEnv env;
};

TEST_F(PlaySoundTest, AResourceAndAnImagePlayWholeThroughTheWaveOutput) {
  const std::vector<BYTE> image = Ramp(4000);
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(300), image);
  struct Case {
    LPCSTR sound;
    DWORD flags;
  } cases[] = {{MAKEINTRESOURCE(300), SND_RESOURCE | SND_SYNC},
               {reinterpret_cast<LPCSTR>(image.data()), SND_MEMORY | SND_SYNC}};
  for (const Case& c : cases) {
    std::remove(out.c_str());
    ASSERT_TRUE(PlaySound(c.sound, nullptr, c.flags));
    EXPECT_FALSE(host::mm::SoundPlaying());
    const std::vector<BYTE> wav = mmtest::ReadFile(out);
    EXPECT_EQ(DataOf(wav), DataOf(image)) << "flags " << c.flags;
  }
  // Asynchronous: the call returns at once, the file comes when it ended.
  std::remove(out.c_str());
  ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(300), nullptr, SND_RESOURCE | SND_ASYNC));
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (host::mm::SoundPlaying() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_FALSE(host::mm::SoundPlaying());
  EXPECT_EQ(DataOf(mmtest::ReadFile(out)), DataOf(image));
}

TEST_F(PlaySoundTest, APlayingSoundIsKeptWithNoStopAndStoppedOtherwise) {
  env.Set("HOST_AUDIO_CLOCK", "realtime");
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(301), Ramp(8000 * 20));  // 20 s
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(302), Ramp(80));
  ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(301), nullptr, SND_RESOURCE | SND_ASYNC));
  EXPECT_TRUE(host::mm::SoundPlaying());
  EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(302), nullptr, SND_RESOURCE | SND_ASYNC | SND_NOSTOP));
  EXPECT_TRUE(host::mm::SoundPlaying());
  // Without SND_NOSTOP the long one ends and the short one plays (and ends
  // within its 10 ms).
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(302), nullptr, SND_RESOURCE | SND_SYNC));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_FALSE(host::mm::SoundPlaying());
  ASSERT_TRUE(PlaySound(MAKEINTRESOURCE(301), nullptr, SND_RESOURCE | SND_ASYNC));
  EXPECT_TRUE(PlaySound(nullptr, nullptr, 0));
  EXPECT_FALSE(host::mm::SoundPlaying());
}

TEST_F(PlaySoundTest, MissingOrBadSoundsAreRefused) {
  std::vector<BYTE> truncated = Ramp(100);
  truncated.resize(truncated.size() - 50);  // the data chunk runs past the end
  std::vector<BYTE> notPcm = Ramp(100);
  notPcm[20] = 3;  // float samples
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(303), truncated);
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(304), notPcm);
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(305), std::vector<BYTE>{'R', 'I', 'F'});
  // The data chunk two bytes short of its length.
  std::vector<BYTE> short2 = Ramp(100);
  short2.resize(short2.size() - 2);
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(306), short2);
  // The RIFF form ends after the format chunk: a data chunk behind it is
  // not part of the sound.
  std::vector<BYTE> outside = Ramp(100);
  outside[4] = 4 + 8 + 16;
  outside[5] = outside[6] = outside[7] = 0;
  host::RegisterRawResource(nullptr, "WAVE", MAKEINTRESOURCE(307), outside);
  for (int id : {303, 304, 305, 306, 307, 399})
    EXPECT_FALSE(PlaySound(MAKEINTRESOURCE(id), nullptr, SND_RESOURCE | SND_SYNC)) << id;
  EXPECT_FALSE(PlaySound("sound.wav", nullptr, SND_SYNC));
  EXPECT_FALSE(host::mm::SoundPlaying());
}

}  // namespace
