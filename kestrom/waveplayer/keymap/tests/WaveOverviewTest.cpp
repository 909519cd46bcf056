// The overviews of the wave player's samples: the companion's name, the
// points computed from the values the player reads, the companion written
// and read back, and the handle each loaded key keeps.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/dsound/DSoundTesting.h"
#include "kestrom/audiofiles/Overviews.h"
#include "kestrom/waveplayer/WavePlayer.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

TEST(WaveOverviewTest, TheCompanionReplacesTheLastFourCharacters) {
  const struct {
    const char* path;
    const char* companion;
  } rows[] = {
      {"C:\\songs\\tone.wav", "C:\\songs\\tone.OVM"}, {"/tmp/x.WAV", "/tmp/x.OVM"},
      {"C:\\a.b\\x.wav", "C:\\a.b\\x.OVM"},          {"C:\\songs\\a.wa", ""},  // a name of four characters
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(WavePlayerOverviewPath(row.path), row.companion) << row.path;
  EXPECT_EQ(WavePlayerOverviewPath(nullptr), "");
}

// The values of `frames` frames: the first point spans the full scale, the
// second is flat at 1000, the last (88 frames) rises from 512 to 599.
std::vector<int16_t> Values(int frames) {
  std::vector<int16_t> v(static_cast<size_t>(frames));
  for (int i = 0; i < frames; ++i) {
    if (i < 256) v[i] = static_cast<int16_t>(i == 10 ? -32768 : i == 200 ? 32767 : -5);
    else if (i < 512) v[i] = 1000;
    else v[i] = static_cast<int16_t>(i);
  }
  return v;
}

TEST(WaveOverviewTest, EachPointHoldsTheHighBytesOfItsLowestAndHighestValue) {
  const std::vector<int16_t> values = Values(600);
  std::vector<std::pair<int64_t, int32_t>> reads;
  Handle h = ComputeWavePlayerOverview(
      600,
      [&](int64_t first, int32_t count, int16_t* out) {
        reads.push_back({first, count});
        std::copy(values.begin() + first, values.begin() + first + count, out);
        return 0;
      },
      [](int) { ADD_FAILURE() << "no read failed"; });
  ASSERT_NE(h, nullptr);
  ASSERT_EQ(GetHandleSize(h), 8 + 2 * 3);
  const auto* o = reinterpret_cast<const uint8_t*>(h->data);
  EXPECT_EQ(o[0] | o[1] << 8 | o[2] << 16 | o[3] << 24, 600);
  EXPECT_EQ(o[4] | o[5] | o[6] | o[7], 0);
  // -32768 and 32767 give -128 and 127; the flat point 1000 >> 8 = 3 twice
  // (the points start from their first value, not from 0); 512..599 give 2.
  const int8_t expected[6] = {-128, 127, 3, 3, 2, 2};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<int8_t>(o[8 + i]), expected[i]) << i;
  EXPECT_EQ(reads, (std::vector<std::pair<int64_t, int32_t>>{{0, 600}}));
  DisposeHandle(h);
}

TEST(WaveOverviewTest, AReadErrorIsReportedAndEndsTheComputationKeepingWhatWasDone) {
  std::vector<int> reported;
  std::vector<std::pair<int64_t, int32_t>> reads;
  Handle h = ComputeWavePlayerOverview(
      40000,
      [&](int64_t first, int32_t count, int16_t* out) {
        reads.push_back({first, count});
        if (first > 0) return 4;
        std::fill(out, out + count, static_cast<int16_t>(-1000));
        return 0;
      },
      [&](int code) { reported.push_back(code); });
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(reads, (std::vector<std::pair<int64_t, int32_t>>{{0, 32768}, {32768, 7232}}));
  EXPECT_EQ(reported, std::vector<int>{4});
  const auto* o = reinterpret_cast<const uint8_t*>(h->data);
  EXPECT_EQ(o[0] | o[1] << 8 | o[2] << 16 | o[3] << 24, 32768) << "the frames done";
  // -1000: (-1000 + 255) >> 8 = -3 for the 128 points read, 0 after.
  EXPECT_EQ(static_cast<int8_t>(o[8 + 2 * 127]), -3);
  EXPECT_EQ(static_cast<int8_t>(o[8 + 2 * 128]), 0);
  DisposeHandle(h);
}

TEST(WaveOverviewTest, TheCompanionIsWrittenAndReadBackOnlyForItsFrames) {
  const std::string dir = TempPath("wp-overview-dir");
  std::filesystem::create_directories(dir);
  const std::string sample = dir + "/tone.wav", companion = dir + "/tone.OVM";
  const std::vector<int16_t> values = Values(600);
  Handle h = ComputeWavePlayerOverview(
      600,
      [&](int64_t first, int32_t count, int16_t* out) {
        std::copy(values.begin() + first, values.begin() + first + count, out);
        return 0;
      },
      nullptr);
  ASSERT_NE(h, nullptr);
  // An overview of other frames is not written.
  EXPECT_NE(WriteWavePlayerOverview(sample.c_str(), h, 601), 0);
  EXPECT_FALSE(std::filesystem::exists(companion));
  ASSERT_EQ(WriteWavePlayerOverview(sample.c_str(), h, 600), 0);
  ASSERT_TRUE(std::filesystem::exists(companion));
  EXPECT_EQ(std::filesystem::file_size(companion), 14u);
  Handle back = ReadWavePlayerOverview(sample.c_str(), 600);
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(GetHandleSize(back), 14);
  EXPECT_EQ(std::memcmp(back->data, h->data, 14), 0);
  DisposeHandle(back);
  // Another length, a companion cut below its header, none at all: null.
  EXPECT_EQ(ReadWavePlayerOverview(sample.c_str(), 599), nullptr);
  std::filesystem::resize_file(companion, 7);
  EXPECT_EQ(ReadWavePlayerOverview(sample.c_str(), 600), nullptr);
  std::filesystem::remove(companion);
  EXPECT_EQ(ReadWavePlayerOverview(sample.c_str(), 600), nullptr);
  DisposeHandle(h);
  std::filesystem::remove_all(dir);
}

class WaveKeyOverviewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::dsound::test::Device d;
    d.description = "WAV file out";
    d.defaultDevice = true;
    d.wavFile = TempPath("wp-overview-out.wav");
    host::dsound::test::SetDevices({d});
    a_ = TempPath("wp-overview-a.wav");
    b_ = TempPath("wp-overview-b.wav");
    WriteWav(a_, WavSpec{}, Bytes16(Sine(440, 0.5, 1000)));
    WriteWav(b_, WavSpec{}, Bytes16(Sine(220, 0.5, 2000)));
    WavePlayerServices& s = WavePlayerHostServices();
    s.overview = [this](int key, const WaveKeyInfo& info) -> void* {
      made_.push_back(std::to_string(key) + " " + std::to_string(info.fileFrames));
      return new int(static_cast<int>(made_.size()));
    };
    s.disposeOverview = [this](void* h) {
      disposed_.push_back(*static_cast<int*>(h));
      delete static_cast<int*>(h);
    };
  }
  void TearDown() override {
    WavePlayerExit();
    WavePlayerHostServices() = WavePlayerServices{};
    host::dsound::test::ResetDevices();
    std::filesystem::remove(a_);
    std::filesystem::remove(b_);
  }
  static WaveKeyInfo Record(const std::string& path) {
    WaveKeyInfo info = {};
    std::snprintf(info.path, sizeof info.path, "%s", path.c_str());
    info.filter[0] = 100;
    info.filter[6] = 100;
    return info;
  }
  static int HandleOf(int key) {
    void* h = WavePlayerOverviewHandle(key);
    return h ? *static_cast<int*>(h) : 0;
  }
  std::string a_, b_;
  std::vector<std::string> made_;
  std::vector<int> disposed_;
};

TEST_F(WaveKeyOverviewTest, AKeyKeepsItsOverviewUntilItGetsAnotherFileOrIsUnloaded) {
  WaveKeyInfo a = Record(a_), b = Record(b_);
  ASSERT_EQ(WavePlayerLoad(60, &a, kLoadSample | kLoadFilter), 0);
  EXPECT_EQ(made_, std::vector<std::string>{"60 1000"});
  EXPECT_EQ(HandleOf(60), 1);
  // The same file again: kept, nothing made.
  ASSERT_EQ(WavePlayerLoad(60, &a, kLoadSample | kLoadFilter), 0);
  EXPECT_EQ(made_.size(), 1u);
  EXPECT_EQ(HandleOf(60), 1);
  EXPECT_TRUE(disposed_.empty());
  // Another file: the old one goes, the new one is made.
  ASSERT_EQ(WavePlayerLoad(60, &b, kLoadSample | kLoadFilter), 0);
  EXPECT_EQ(disposed_, std::vector<int>{1});
  EXPECT_EQ(made_.back(), "60 2000");
  EXPECT_EQ(HandleOf(60), 2);
  EXPECT_EQ(HandleOf(61), 0);
  // Unloaded: gone.
  ASSERT_EQ(WavePlayerLoad(60, nullptr, kLoadSample), 0);
  EXPECT_EQ(disposed_, (std::vector<int>{1, 2}));
  EXPECT_EQ(HandleOf(60), 0);
  // A key that fails to load makes none; the player's end lets go of all.
  WaveKeyInfo missing = Record(TempPath("wp-overview-missing.wav"));
  EXPECT_NE(WavePlayerLoad(62, &missing, kLoadSample | kLoadFilter), 0);
  EXPECT_EQ(HandleOf(62), 0);
  ASSERT_EQ(WavePlayerLoad(61, &a, kLoadSample | kLoadFilter), 0);
  WavePlayerExit();
  EXPECT_EQ(disposed_, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(HandleOf(61), 0);
}

// A 2 s stereo tone under a 4 Hz tremolo, the right channel louder: the
// overview of the loaded key holds the louder channel's envelope point by
// point to the file's end, peaks and troughs alike.
TEST_F(WaveKeyOverviewTest, AStereoToneWithTremoloIsOverviewedToItsEnd) {
  const int frames = 88200;
  std::vector<int16_t> lr(2 * frames);
  auto envelope = [](int i) { return 0.6 + 0.4 * std::cos(2 * M_PI * 4 * i / 44100.0); };
  for (int i = 0; i < frames; ++i) {
    const double v = std::sin(2 * M_PI * 440 * i / 44100.0) * envelope(i);
    lr[2 * i] = static_cast<int16_t>(8000 * v);
    lr[2 * i + 1] = static_cast<int16_t>(16000 * v);
  }
  const std::string path = TempPath("wp-overview-tremolo.wav");
  WavSpec stereo;
  stereo.channels = 2;
  WriteWav(path, stereo, Bytes16(lr));
  WaveKeyInfo t = Record(path);
  ASSERT_EQ(WavePlayerLoad(60, &t, kLoadSample | kLoadFilter), 0);
  Handle h = ComputeWavePlayerOverview(
      frames, [](int64_t f, int32_t n, int16_t* out) { return WavePlayerGetOverview(60, f, n, out); }, nullptr);
  ASSERT_NE(h, nullptr);
  const auto* points = reinterpret_cast<const int8_t*>(h->data) + kOverviewHeader;
  const int count = (frames + kFramesPerPoint - 1) / kFramesPerPoint;
  for (int p = 0; p < count; ++p) {
    // The envelope's largest value within the point's frames, as a high byte.
    double top = 0;
    for (int i = p * kFramesPerPoint; i < std::min(frames, (p + 1) * kFramesPerPoint); ++i)
      top = std::max(top, envelope(i));
    const int expected = static_cast<int>(16000 * top) >> 8;
    EXPECT_NEAR(points[2 * p + 1], expected, 3) << "point " << p;
    EXPECT_NEAR(points[2 * p], -expected, 3) << "point " << p;
  }
  DisposeHandle(h);
  std::filesystem::remove(path);
}

}  // namespace
