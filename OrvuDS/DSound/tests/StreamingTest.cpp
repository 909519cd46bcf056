// Streaming through the ORVU driver end to end: a tone played into the WAV
// file device and read back with sox, and a WAV file recorded through the
// capture side sample for sample.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "OrvuDS/DSound/tests/QuarnTestSupport.h"
#include "host/kernel/Sync.h"

namespace {

using namespace quarnds_test;

constexpr double kPi = 3.14159265358979323846;
constexpr int kRate = 44100;

std::string TempPath(const char* name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/" + name;
}

// 16-bit stereo samples of a PCM WAV file (the data chunk, found by walking the chunks).
std::vector<int16_t> ReadWav(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  size_t at = 12;
  while (at + 8 <= bytes.size()) {
    uint32_t size;
    std::memcpy(&size, &bytes[at + 4], 4);
    if (std::memcmp(&bytes[at], "data", 4) == 0) {
      const size_t n = std::min<size_t>(size, bytes.size() - at - 8) / 2;
      std::vector<int16_t> s(n);
      std::memcpy(s.data(), &bytes[at + 8], n * 2);
      return s;
    }
    at += 8 + size + (size & 1);
  }
  return {};
}

void WriteWav(const std::string& path, const std::vector<int16_t>& samples) {
  std::ofstream f(path, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  f.write("RIFF", 4);
  u32(36 + data);
  f.write("WAVEfmt ", 8);
  u32(16);
  u16(1);
  u16(2);
  u32(kRate);
  u32(kRate * 4);
  u16(4);
  u16(16);
  f.write("data", 4);
  u32(data);
  f.write(reinterpret_cast<const char*>(samples.data()), data);
}

std::string Shell(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> p(popen((command + " 2>&1").c_str(), "r"), pclose);
  if (!p) return out;
  std::array<char, 512> line;
  while (fgets(line.data(), line.size(), p.get())) out += line.data();
  return out;
}

double StatValue(const std::string& stat, const char* label) {
  const size_t at = stat.find(label);
  if (at == std::string::npos) return NAN;
  const size_t colon = stat.find(':', at);
  return std::atof(stat.c_str() + colon + 1);
}

class StreamingTest : public QuarnTest {
 protected:
  void TearDown() override {
    host_.DropDriver(driver_);
    QuarnTest::TearDown();
  }
  TestHost host_;
  IOrvuDriver* driver_ = nullptr;
};

TEST_F(StreamingTest, AFiveSecondToneIsPlayedIntoTheWavFileDevice) {
  if (Shell("command -v sox").empty()) GTEST_SKIP() << "sox is not installed";
  const std::string out = TempPath("quarnds-tone.wav");
  std::filesystem::remove(out);
  host::dsound::test::Device file = Dev(0, "WAV file out", "", true);
  file.wavFile = out;
  host::dsound::test::SetDevices({file});
  driver_ = host_.MakeDriver();
  ASSERT_EQ(driver_->Open(), 0);
  driver_->SetRate(0);

  constexpr LONG kToneFrames = 5 * kRate;
  constexpr double kLevel = 16384;  // half of full scale
  HANDLE sent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  host_.onPart = [&](LONG counter) {
    const LONG first = driver_->GetXferPosition(counter, 0);
    for (LONG c = 0; c < 2; ++c) {
      _ORVUxfer* x = driver_->GetTransfer(counter, 0, c);
      ASSERT_NE(x, nullptr);
      ASSERT_EQ(x->type, 2);
      auto* s = static_cast<int16_t*>(x->data);
      for (LONG f = 0; f < x->frames; ++f) {
        const LONG frame = first + f;
        s[f * x->interleave] =
            frame < kToneFrames ? static_cast<int16_t>(std::lround(kLevel * std::sin(2 * kPi * 440 * frame / kRate)))
                                : 0;
      }
    }
    driver_->CompleteTransfer(counter, 0);
    // Two parts of silence after the tone, then the host stops.
    if (first >= kToneFrames + 2 * 4096) SetEvent(sent);
  };
  driver_->SetPosition(0);
  ASSERT_EQ(driver_->BeforeStart(-1, 0), 0);
  ASSERT_EQ(driver_->Start(), 0);
  ASSERT_EQ(WaitForSingleObject(sent, 20000), WAIT_OBJECT_0);
  driver_->Stop();
  driver_->AfterStop();
  driver_->Close();
  CloseHandle(sent);
  ASSERT_TRUE(std::filesystem::exists(out));

  // The tone is whole: from its first frame on, every frame is the one sent.
  const std::vector<int16_t> s = ReadWav(out);
  size_t start = 0;
  while (start < s.size() / 2 && s[2 * start] == 0 && s[2 * start + 2] == 0) ++start;
  ASSERT_LT(start + kToneFrames, s.size() / 2) << "the file holds the whole tone";
  LONG wrong = 0;
  for (LONG f = 0; f < kToneFrames; ++f) {
    const auto expected = static_cast<int16_t>(std::lround(kLevel * std::sin(2 * kPi * 440 * f / kRate)));
    if (s[2 * (start + f)] != expected || s[2 * (start + f) + 1] != expected) ++wrong;
  }
  EXPECT_EQ(wrong, 0) << "frames not as sent, from frame " << start;

  const std::string trim = " trim " + std::to_string(start) + "s " + std::to_string(kToneFrames) + "s";
  const std::string stat = Shell("sox " + out + " -n" + trim + " stat");
  EXPECT_NEAR(StatValue(stat, "Length (seconds)"), 5.0, 0.001) << stat;
  EXPECT_NEAR(StatValue(stat, "Maximum amplitude"), 0.5, 0.001) << stat;
  EXPECT_NEAR(StatValue(stat, "RMS     amplitude"), 0.5 / std::sqrt(2.0), 0.002) << stat;
  // The spectrum's peak: sox prints one "frequency amplitude" pair a line.
  const std::string spectrum = Shell("sox " + out + " -n" + trim + " remix 1 stat -freq");
  double peakFreq = 0, peak = -1;
  size_t at = 0;
  while (at < spectrum.size()) {
    const size_t end = spectrum.find('\n', at);
    double freq, amp;
    if (std::sscanf(spectrum.c_str() + at, "%lf %lf", &freq, &amp) == 2 && amp > peak) {
      peak = amp;
      peakFreq = freq;
    }
    if (end == std::string::npos) break;
    at = end + 1;
  }
  EXPECT_NEAR(peakFreq, 440.0, 11.0) << "one bin of sox's spectrum";
  std::printf("tone from frame %zu: %.4f s, maximum %.5f, RMS %.5f, spectrum peak %.1f Hz\n", start,
              StatValue(stat, "Length (seconds)"), StatValue(stat, "Maximum amplitude"),
              StatValue(stat, "RMS     amplitude"), peakFreq);
  std::filesystem::remove(out);
}

TEST_F(StreamingTest, RecordingAWavFileGivesBackItsSamples) {
  const std::string in = TempPath("quarnds-capture-in.wav");
  constexpr size_t kFramesIn = 3 * 16384 + 1000;  // three capture buffers and a bit
  std::vector<int16_t> samples(2 * kFramesIn);
  uint32_t noise = 12345;
  for (int16_t& v : samples) {
    noise = noise * 1664525u + 1013904223u;
    v = static_cast<int16_t>(noise >> 16);
  }
  WriteWav(in, samples);
  host::dsound::test::Device out = Dev(0, "Null out", "", true);
  host::dsound::test::Device file = Dev(1, "WAV file in", "", true);
  file.wavFile = in;
  host::dsound::test::SetDevices({out, file});
  driver_ = host_.MakeDriver();
  ASSERT_EQ(driver_->Open(), 0);
  ASSERT_EQ(driver_->GetChannels(1), 2);

  std::vector<int16_t> got(2 * (kFramesIn + 4 * 4096), 0x7F7F);
  std::mutex lock;
  HANDLE done = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  host_.onPart = [&](LONG counter) {
    for (LONG c = 0; c < 2; ++c) {
      _ORVUxfer* x = driver_->GetTransfer(counter, 0, c);
      if (x)
        for (LONG f = 0; f < x->frames; ++f) static_cast<int16_t*>(x->data)[f * x->interleave] = 0;
    }
    driver_->CompleteTransfer(counter, 0);
    const LONG first = driver_->GetXferPosition(counter, 1);
    for (LONG c = 0; c < 2; ++c) {
      _ORVUxfer* x = driver_->GetTransfer(counter, 1, c);
      if (!x) continue;
      std::lock_guard<std::mutex> hold(lock);
      for (LONG f = 0; f < x->frames; ++f)
        if (first + f >= 0 && static_cast<size_t>(first + f) < got.size() / 2)
          got[2 * (first + f) + c] = static_cast<int16_t*>(x->data)[f * x->interleave];
    }
    driver_->CompleteTransfer(counter, 1);
    if (first >= static_cast<LONG>(kFramesIn)) SetEvent(done);
  };
  driver_->SetPosition(0);
  ASSERT_EQ(driver_->BeforeStart(-1, -1), 0);
  ASSERT_EQ(driver_->Start(), 0);
  ASSERT_EQ(WaitForSingleObject(done, 20000), WAIT_OBJECT_0);
  driver_->Stop();
  driver_->AfterStop();
  CloseHandle(done);
  std::lock_guard<std::mutex> hold(lock);
  size_t differ = 0, firstDiffer = 0;
  for (size_t i = 0; i < samples.size(); ++i)
    if (got[i] != samples[i] && differ++ == 0) firstDiffer = i;
  EXPECT_EQ(differ, 0u) << "first at sample " << firstDiffer;
  std::filesystem::remove(in);
}

// A frame's sample in the plays below: no two parts alike, never 0, so a
// part replayed or played late shows.
int16_t Marked(LONG frame) { return static_cast<int16_t>((frame * 37) % 32000 - 16000 + ((frame * 37) % 32000 >= 16000)); }

// Fills each part with Marked(play frame + offset) up to `frames`, silence
// after; `sent` is set two parts past the end. Each part takes the host
// `work` (a part of 4096 frames lasts 93 ms), and the part that sets `sent`
// returns `lateEnd` after it: a stream thread still busy with the last run
// when the next begins.
void FeedMarked(TestHost& host, IOrvuDriver* driver, LONG offset, LONG frames, HANDLE sent,
                std::chrono::milliseconds work = std::chrono::milliseconds(0),
                std::chrono::milliseconds lateEnd = std::chrono::milliseconds(0)) {
  host.onPart = [=](LONG counter) {
    if (work.count()) std::this_thread::sleep_for(work);
    const LONG first = driver->GetXferPosition(counter, 0);
    for (LONG c = 0; c < 2; ++c) {
      _ORVUxfer* x = driver->GetTransfer(counter, 0, c);
      if (!x) continue;
      auto* s = static_cast<int16_t*>(x->data);
      for (LONG f = 0; f < x->frames; ++f)
        s[f * x->interleave] = first + f < frames ? Marked(first + f + offset) : 0;
    }
    driver->CompleteTransfer(counter, 0);
    if (first >= frames + 2 * 4096 && WaitForSingleObject(sent, 0) == WAIT_TIMEOUT) {
      SetEvent(sent);
      if (lateEnd.count()) std::this_thread::sleep_for(lateEnd);
    }
  };
}

// The runs of sound in stereo samples `s`: [first, end) frame pairs.
std::vector<std::pair<size_t, size_t>> SoundRuns(const std::vector<int16_t>& s) {
  std::vector<std::pair<size_t, size_t>> runs;
  const size_t frames = s.size() / 2;
  for (size_t f = 0; f < frames;) {
    if (s[2 * f] == 0) {
      ++f;
      continue;
    }
    size_t end = f;
    while (end < frames && s[2 * end] != 0) ++end;
    runs.push_back({f, end});
    f = end;
  }
  return runs;
}

// Frames of run `first` that are not Marked(offset + i) on both channels;
// the first such one in `at`.
LONG WrongFrames(const std::vector<int16_t>& s, size_t first, LONG offset, LONG frames, LONG* at) {
  LONG wrong = 0;
  *at = -1;
  for (LONG f = 0; f < frames; ++f) {
    const size_t i = 2 * (first + f);
    const int16_t expected = Marked(f + offset);
    if (i + 1 >= s.size() || s[i] != expected || s[i + 1] != expected) {
      if (wrong++ == 0) *at = f;
    }
  }
  return wrong;
}

// As the sequencer drives it (record -1, so Stop leaves the buffer to the
// stream thread): a play longer than 64 parts of 4096 frames is sent
// sample for sample.
TEST_F(StreamingTest, APlayPastSixtyFourPartsIsSentWhole) {
  const std::string out = TempPath("quarnds-long.wav");
  std::filesystem::remove(out);
  host::dsound::test::Device file = Dev(0, "WAV file out", "", true);
  file.wavFile = out;
  host::dsound::test::SetDevices({file});
  driver_ = host_.MakeDriver();
  ASSERT_EQ(driver_->Open(), 0);
  driver_->SetRate(0);
  constexpr LONG kFrames = 64 * 4096 + 20000;
  HANDLE sent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
  FeedMarked(host_, driver_, 0, kFrames, sent);
  driver_->SetPosition(0);
  ASSERT_EQ(driver_->BeforeStart(-1, -1), 0);
  ASSERT_EQ(driver_->Start(), 0);
  ASSERT_EQ(WaitForSingleObject(sent, 20000), WAIT_OBJECT_0);
  driver_->Stop();
  driver_->AfterStop();
  driver_->Close();
  CloseHandle(sent);
  const std::vector<int16_t> s = ReadWav(out);
  const auto runs = SoundRuns(s);
  ASSERT_EQ(runs.size(), 1u) << "one run of sound";
  EXPECT_EQ(static_cast<LONG>(runs[0].second - runs[0].first), kFrames);
  LONG at = 0;
  EXPECT_EQ(WrongFrames(s, runs[0].first, 0, kFrames, &at), 0) << "from frame " << at;
  std::filesystem::remove(out);
}

// The sequencer's ways from one run to the next: Stop alone (a pause),
// Stop and AfterStop, or a new run while the last still plays (a locate),
// also while the stream thread is still inside the last run's part.
// Nothing is replayed while stopped, and every run is its own source from
// its first frame, with a host that takes 20 ms a part.
TEST_F(StreamingTest, RunsAfterAStopOrALocateStartClean) {
  const std::string out = TempPath("quarnds-restart.wav");
  std::filesystem::remove(out);
  host::dsound::test::Device file = Dev(0, "WAV file out", "", true);
  file.wavFile = out;
  host::dsound::test::SetDevices({file});
  driver_ = host_.MakeDriver();
  ASSERT_EQ(driver_->Open(), 0);
  driver_->SetRate(0);
  enum Then { kPause, kStop, kLocate };
  struct Run {
    LONG offset, frames;
    Then then;
    int lateEndMs;  // the last part's return after `sent`
  };
  const Run runs[] = {{0, 30000, kPause, 0},
                      {100000, 30000, kStop, 0},
                      {50000, 30000, kLocate, 0},
                      {150000, 30000, kLocate, 150},
                      {120000, 30000, kStop, 0}};
  // Each run's event lives to the end: a part of the last run that comes
  // late still signals its own.
  std::vector<HANDLE> events;
  for (const Run& r : runs) {
    HANDLE sent = CreateEvent(nullptr, TRUE, FALSE, nullptr);
    events.push_back(sent);
    FeedMarked(host_, driver_, r.offset, r.frames, sent, std::chrono::milliseconds(20),
               std::chrono::milliseconds(r.lateEndMs));
    driver_->AfterStop();  // the sequencer's next run begins so
    driver_->SetPosition(0);
    ASSERT_EQ(driver_->BeforeStart(-1, -1), 0);
    ASSERT_EQ(driver_->Start(), 0);
    ASSERT_EQ(WaitForSingleObject(sent, 20000), WAIT_OBJECT_0);
    if (r.then != kLocate) {
      const LONG atStop = host_.parts.load();
      driver_->Stop();
      if (r.then == kStop) driver_->AfterStop();
      // A stopped driver asks for its two last parts and no more: waits a
      // second for a third, the sign of a buffer still looping.
      const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
      while (host_.parts.load() <= atStop + 2 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      EXPECT_LE(host_.parts.load(), atStop + 2) << "parts asked for after the stop";
    }
  }
  driver_->Close();
  for (HANDLE e : events) CloseHandle(e);
  const std::vector<int16_t> s = ReadWav(out);
  const auto found = SoundRuns(s);
  std::string seen;
  for (const auto& f : found) seen += " " + std::to_string(f.first) + "+" + std::to_string(f.second - f.first);
  ASSERT_EQ(found.size(), std::size(runs)) << "one run of sound a play, none while stopped; runs:" << seen;
  for (size_t i = 0; i < found.size(); ++i) {
    EXPECT_EQ(static_cast<LONG>(found[i].second - found[i].first), runs[i].frames) << "run " << i;
    LONG at = 0;
    EXPECT_EQ(WrongFrames(s, found[i].first, runs[i].offset, runs[i].frames, &at), 0)
        << "run " << i << " from frame " << at;
  }
  std::filesystem::remove(out);
}

}  // namespace
