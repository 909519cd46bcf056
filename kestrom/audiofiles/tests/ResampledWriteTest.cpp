// The rate-converting writer of the audio file layer against a numpy model
// of its interpolation, its pieces, its positions and a failed write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "kestrom/audiofiles/ResampledWrite.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

// WriteResampled takes no file argument: it writes to whatever OpenAudioFile() refers to, so each
// test must point that shared reference at its own file first. Alerts are recorded for the length
// of a test so that their text can be checked.
class ResampledWriteTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    kestrom::test::RecordAlerts(true);
  }
  void TearDown() override {
    // Zero stands for no open file. Closing here also covers tests that leave their file open or
    // stop early at a failed ASSERT.
    if (OpenAudioFile()) FSClose(OpenAudioFile());
    OpenAudioFile() = 0;
    kestrom::test::RecordAlerts(false);
  }
  FileSpec Spec(const std::string& name) { return MakeFileSpec(name); }
  void OpenForWriting(const std::string& name) {
    FileSpec spec = Spec(name);
    ASSERT_EQ(FSpCreate(&spec), 0);
    ASSERT_EQ(FSpOpenRW(&spec, &OpenAudioFile()), 0);
  }
  void WriteRaw(const std::string& name, const std::vector<int16_t>& samples) {
    FILE* f = std::fopen(Path(name).c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(samples.data(), 2, samples.size(), f);
    std::fclose(f);
  }
  // The script's exit status is the verdict, 0 meaning agreement. The paths are quoted so that
  // spaces in them survive the shell.
  bool ModelAgrees(const std::string& in, const std::string& out, int a, int b) {
    const std::string cmd = "/usr/bin/python3 '" TEST_SOURCE_DIR "/resample_model.py' '" + Path(in) + "' '" +
                            Path(out) + "' " + std::to_string(a) + " " + std::to_string(b);
    return std::system(cmd.c_str()) == 0;
  }
};

// Sine, noise and an impulse, at full scale so that products overflow 32 bits.
std::vector<int16_t> TestSignal() {
  std::vector<int16_t> s;
  for (int i = 0; i < 3000; ++i) s.push_back(static_cast<int16_t>(32767 * std::sin(i * 0.05)));
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-32768, 32767);
  // Neighbouring noise samples can differ by up to 65535, and 65535 * 44100 = 2,890,093,500 is
  // past the signed 32-bit limit.
  for (int i = 0; i < 3000; ++i) s.push_back(static_cast<int16_t>(noise(random)));
  for (int i = 0; i < 200; ++i) s.push_back(i == 100 ? -32768 : 0);
  return s;
}

TEST_F(ResampledWriteTest, ConvertedPiecesEqualTheInterpolationModel) {
  const std::vector<int16_t> input = TestSignal();
  WriteRaw("in.raw", input);
  struct Rates {
    int a, b;
  };
  // The first rate is the output's, the second the input's: slower, faster, exactly half, more
  // than double, and equal, which needs no conversion.
  for (Rates r : {Rates{44100, 48000}, {48000, 44100}, {22050, 44100}, {96000, 44100}, {44100, 44100}}) {
    SCOPED_TRACE(std::to_string(r.a) + " from " + std::to_string(r.b));
    const std::string out = "out" + std::to_string(r.a) + "-" + std::to_string(r.b) + ".raw";
    OpenForWriting(out);
    // The signal has 6200 samples, so even at half rate the roughly 3100 results fill this buffer
    // more than three times.
    std::vector<int16_t> buffer(1000);  // several pieces per call
    ResampleRecord record{0, r.a, r.b, 0, static_cast<int32_t>(buffer.size())};
    ASSERT_EQ(WriteResampled(&record, buffer.data(), input.data(), static_cast<int32_t>(input.size())), 1);
    EXPECT_EQ(record.inputWritten, static_cast<int32_t>(input.size()));
    int32_t size = 0;
    GetEOF(OpenAudioFile(), &size);
    // filePosition counts 16-bit samples while GetEOF gives bytes, hence the factor of 2.
    EXPECT_EQ(size, 2 * record.filePosition);
    FSClose(OpenAudioFile());
    // Cleared so that TearDown doesn't close the same reference again.
    OpenAudioFile() = 0;
    EXPECT_TRUE(ModelAgrees("in.raw", out, r.a, r.b));
  }
  EXPECT_TRUE(kestrom::test::TakeAlertRecords().empty());
}

TEST_F(ResampledWriteTest, EachCallGoesOnAtTheRecordsPositionWithItsOwnPhase) {
  OpenForWriting("two.raw");
  const std::vector<int16_t> first = {0, 300, 600, 900}, second = {1000, 2000};
  std::vector<int16_t> buffer(16);
  ResampleRecord record{10, 2, 1, 0, 16};  // twice the rate: a sample between each pair
  ASSERT_EQ(WriteResampled(&record, buffer.data(), first.data(), 4), 1);
  // Four inputs give 4 + 3 midpoints = 7 samples, with none after the last input, so 10 becomes
  // 17. The next call's two inputs give 3 more.
  EXPECT_EQ(record.filePosition, 17);
  ASSERT_EQ(WriteResampled(&record, buffer.data(), second.data(), 2), 1);
  EXPECT_EQ(record.filePosition, 20);
  EXPECT_EQ(record.inputWritten, 6);
  std::vector<int16_t> got(10);
  // Sample position 10 is byte 20, and the ten samples written also take 20 bytes.
  ASSERT_EQ(FSReadAt(OpenAudioFile(), got.data(), 20, 20), 0);
  // No 950 appears between 900 and 1000: interpolation doesn't reach across calls.
  EXPECT_EQ(got, (std::vector<int16_t>{0, 150, 300, 450, 600, 750, 900, 1000, 1500, 2000}));
}

TEST_F(ResampledWriteTest, AFailedWriteIsReportedAndNotCounted) {
  FileSpec spec = Spec("readonly.raw");
  ASSERT_EQ(FSpCreate(&spec), 0);
  // A read-only reference makes the write itself fail.
  ASSERT_EQ(FSpOpenRead(&spec, &OpenAudioFile()), 0);
  const std::vector<int16_t> input(100, 1234);
  std::vector<int16_t> buffer(32);
  // 44100 equals the input rate and is the plain path; 48000 converts.
  for (int a : {44100, 48000}) {  // the converting and the plain path
    ResampleRecord record{0, a, 44100, 0, 32};
    EXPECT_EQ(WriteResampled(&record, buffer.data(), input.data(), 100), -1);
    EXPECT_EQ(record.filePosition, 0);
    EXPECT_EQ(record.inputWritten, 0);
    auto alerts = kestrom::test::TakeAlertRecords();
    // Converting 100 samples takes more than three 32-sample buffers, so a single alert shows that
    // the writer stops at the first failed piece.
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].text, "[3][Couldn't write new data][Abort]");
  }
}

}  // namespace
