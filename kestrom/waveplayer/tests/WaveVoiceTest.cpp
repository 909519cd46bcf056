// Wave files: formats taken and refused, the part arithmetic, ranges,
// triggers, the shared cache; and a voice streaming into the WAV-file device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "OrvuDS/DSound/DdDevice.h"
#include "host/dsound/DSoundTesting.h"
#include "host/mm/Timer.h"
#include "kestrom/waveplayer/WaveVoice.h"
#include "kestrom/waveplayer/tests/WaveFixtures.h"

namespace {

using namespace wavefix;

// Owns the reference that Open hands out and releases it at the end of the scope. A test that
// passes the reference on or releases it itself must set file to null first, or it would be given
// up twice.
struct Opened {
  WaveFile* file = nullptr;
  int result = -1;
  explicit Opened(const std::string& path) { result = WaveFile::Open(path, file); }
  ~Opened() {
    if (file) file->Release();
  }
};

// A part is 200 ms of sound and the buffer holds two parts: 44100 * 4 bytes * 0.2 s = 35280,
// doubled to 70560. At 11025 Hz, 100 ms is 1102.5 frames, which counts as 1103.
TEST(WaveFile, PartsAndBuffersFollowTheFormat) {
  struct Row {
    uint16_t channels, bits;
    uint32_t rate, partBytes, bufferBytes;
    int64_t frames100ms;
  } rows[] = {
      {2, 16, 44100, 35280, 70560, 4410},
      {1, 8, 22050, 4410, 8820, 2205},
      {1, 16, 48000, 19200, 38400, 4800},
      {2, 8, 11025, 4410, 8820, 1103},  // 441 frames of 2 bytes; 100 ms rounds up to a whole frame
  };
  for (const Row& r : rows) {
    const std::string path = TempPath("wp-format.wav");
    WavSpec spec;
    spec.channels = r.channels;
    spec.bits = r.bits;
    spec.rate = r.rate;
    WriteWav(path, spec, std::vector<uint8_t>(4000, 128));
    Opened o(path);
    ASSERT_EQ(o.result, kWpOk) << r.rate;
    EXPECT_EQ(WaveFile::PartBytes(o.file->Format(), 200), r.partBytes) << r.channels << "x" << r.bits << " " << r.rate;
    // The voice takes over the caller's reference without adding one, so deleting the voice also
    // lets go of the file.
    WaveVoice* v = new WaveVoice(o.file);
    o.file = nullptr;  // the voice holds the reference
    EXPECT_EQ(v->PartBytes(), r.partBytes);
    EXPECT_EQ(v->BufferBytes(), r.bufferBytes);
    // Dividing by the bytes of one frame turns the size into frames: 70560 / 4 = 17640 for 16-bit
    // stereo.
    EXPECT_EQ(v->BufferFrames(), r.bufferBytes / (r.channels * r.bits / 8));
    EXPECT_EQ(v->File()->FramesForMs(100), r.frames100ms) << r.rate;
    // The voice goes before the next row rewrites the same path. Open shares files by path, so a
    // file still listed would answer with the previous row's format.
    delete v;
    std::filesystem::remove(path);
  }
}

TEST(WaveFile, FormatsOtherThanEightOrSixteenBitMonoOrStereoPcmAreRefused) {
  struct Row {
    const char* what;
    WavSpec spec;
    size_t dataBytes;
    int expected;
  };
  WavSpec pcm24;
  pcm24.bits = 24;
  WavSpec quad;
  quad.channels = 4;
  WavSpec floats;
  // Format tag 3 is IEEE float in a WAVE header, so this file is refused for its encoding as well
  // as for its 32 bits.
  floats.tag = 3;
  floats.bits = 32;
  WavSpec noData;
  noData.dataChunk = false;
  WavSpec notWave;
  notWave.riffWave = false;
  WavSpec noRate;
  noRate.rate = 0;
  WavSpec lowRate, bottomRate, highRate, topRate;
  // 99 and 100 mark the lower limit from both sides. Above, 200000 must still open while the
  // damaged rate must not.
  lowRate.rate = 99;
  bottomRate.rate = 100;
  highRate.rate = 1023432226;  // a damaged header's rate
  topRate.rate = 200000;
  // An empty data chunk has its own result code, distinct from the one for a missing chunk,
  // because the format itself is valid.
  const Row rows[] = {
      {"24-bit", pcm24, 300, kWpInvalidFormat},  {"4 channels", quad, 800, kWpInvalidFormat},
      {"float", floats, 400, kWpInvalidFormat},  {"no data chunk", noData, 0, kWpInvalidFormat},
      {"not a RIFF WAVE", notWave, 100, kWpInvalidFormat}, {"rate 0", noRate, 100, kWpInvalidFormat},
      {"rate 99", lowRate, 100, kWpInvalidFormat}, {"rate 10^9", highRate, 100, kWpInvalidFormat},
      {"rate 100", bottomRate, 100, kWpOk},       {"rate 200000", topRate, 100, kWpOk},
      {"empty data", WavSpec{}, 0, kWpNoSampleData}, {"mono 16-bit", WavSpec{}, 100, kWpOk},
  };
  for (const Row& r : rows) {
    const std::string path = TempPath("wp-refused.wav");
    WriteWav(path, r.spec, std::vector<uint8_t>(r.dataBytes, 0));
    Opened o(path);
    EXPECT_EQ(o.result, r.expected) << r.what;
    // The pointer and the result must agree: a refused file leaves the pointer null, so the holder
    // has nothing to release.
    EXPECT_EQ(o.file != nullptr, r.expected == kWpOk) << r.what;
    std::filesystem::remove(path);
  }
  // Each holder has left its scope by now, so the count covers the accepted rows' releases as well
  // as the refusals.
  EXPECT_EQ(WaveFile::OpenCount(), 0u) << "no half-opened file stays listed";
  Opened missing(TempPath("wp-no-such-file.wav"));
  EXPECT_EQ(missing.result, kWpFileNotFound);
  // A header that claims more data than the file holds plays what is there.
  const std::string cut = TempPath("wp-cut.wav");
  WriteWav(cut, WavSpec{}, Bytes16(Ramp(1000)));
  // The header takes 44 bytes, and the 600 left after it are 300 mono 16-bit frames, although the
  // header still claims 2000 bytes.
  std::filesystem::resize_file(cut, 44 + 600);
  Opened o(cut);
  ASSERT_EQ(o.result, kWpOk);
  EXPECT_EQ(o.file->Frames(), 300);
  std::filesystem::remove(cut);
}

TEST(WaveFile, KeysOfOnePathShareTheFileAndItsCache) {
  const std::string path = TempPath("wp-shared.wav");
  WriteWav(path, WavSpec{}, Bytes16(Ramp(20000)));
  // The second Open finds the first one's entry and adds a reference, so both holders point to one
  // object with one cache.
  Opened a(path), b(path);
  ASSERT_EQ(a.result, kWpOk);
  EXPECT_EQ(a.file, b.file);
  EXPECT_EQ(a.file->References(), 2);
  EXPECT_EQ(WaveFile::OpenCount(), 1u);

  // Preloaded frames come from memory; the rest from the disk, in one read.
  ASSERT_EQ(a.file->Preload(1000, 3000), kWpOk);
  ASSERT_EQ(a.file->Preload(1500, 2500), kWpOk);
  EXPECT_EQ(a.file->CacheBlocks(), 1u) << "a covered range adds nothing";
  ASSERT_EQ(a.file->Preload(2500, 4000), kWpOk);
  EXPECT_EQ(a.file->CacheBlocks(), 1u) << "an overlapping range grows the block";
  ASSERT_EQ(a.file->Preload(10000, 11000), kWpOk);
  EXPECT_EQ(a.file->CacheBlocks(), 2u);
  // Taken after the preloads, so that the differences below count only what the reads themselves
  // fetch.
  const int64_t diskBefore = a.file->DiskBytesRead();
  std::vector<int16_t> got(2000);
  EXPECT_EQ(a.file->Read(got.data(), 1500, 3500), 2000);
  EXPECT_EQ(a.file->DiskBytesRead(), diskBefore) << "the range lay in the cache";
  // The ramp stores each frame's own number, so a wrong offset shows up as a wrong value.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(got[i], 1500 + i);
  EXPECT_EQ(a.file->Read(got.data(), 3500, 5500), 2000);
  // Of frames 3500 to 5500 the first 500 lie in the block ending at 4000. The other 1500, at 2
  // bytes each, come from the disk.
  EXPECT_EQ(a.file->DiskBytesRead(), diskBefore + 1500 * 2) << "only the part past the block is read";
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(got[i], 3500 + i);
  // Past the end: silence.
  EXPECT_EQ(b.file->Read(got.data(), 19990, 20010), 20);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(got[i], 19990 + i);
  for (int i = 10; i < 20; ++i) EXPECT_EQ(got[i], 0);
  b.file->Release();
  // Nulled after the manual release, because the holder's destructor would otherwise release the
  // shared file a second time.
  b.file = nullptr;
  EXPECT_EQ(WaveFile::OpenCount(), 1u);
  a.file->Release();
  a.file = nullptr;
  EXPECT_EQ(WaveFile::OpenCount(), 0u);
  std::filesystem::remove(path);
}

TEST(WaveVoice, RangesAndTriggers) {
  const std::string path = TempPath("wp-range.wav");
  WriteWav(path, WavSpec{}, Bytes16(Ramp(10000)));
  WaveFile* f = nullptr;
  ASSERT_EQ(WaveFile::Open(path, f), kWpOk);
  WaveVoice v(f);
  // A length of 0 means up to the end of the file, not an empty range.
  EXPECT_EQ(v.SetRange(0, 0), kWpOk);
  EXPECT_EQ(v.RangeLength(), 10000) << "start and length 0: the whole file";
  EXPECT_EQ(v.SetRange(9000, 5000), kWpOk);
  EXPECT_EQ(v.RangeLength(), 1000) << "cut at the end";
  // The start must lie inside the file: frame 10000 is one past the last of 10000 frames. Length 0
  // does not excuse a start beyond the end either.
  EXPECT_EQ(v.SetRange(10000, 10), kWpInvalidRange);
  EXPECT_EQ(v.SetRange(20000, 0), kWpInvalidRange);
  // The rows below build on this range: starts are counted from frame 1000.
  ASSERT_EQ(v.SetRange(1000, 4000), kWpOk);

  // The velocity moves the start by a share of the 2000-frame offset: for 20..100, velocity 60
  // gives 2000 * 40 / 80 = 1000, so 2000. Velocities outside the limits are held at the nearer
  // one. Swapped limits reverse the direction: 100..20 at 40 gives 2000 * 60 / 80 = 1500. Equal
  // limits are kept one apart, as 0..1 or 63..64, which avoids a zero divisor.
  struct Row {
    int low, high, velocity;
    int64_t start;
    int keptLow, keptHigh;
  } rows[] = {
      {20, 100, 10, 1000, 20, 100},  {20, 100, 20, 1000, 20, 100},  {20, 100, 60, 1000 + 1000, 20, 100},
      {20, 100, 127, 3000, 20, 100}, {100, 20, 127, 1000, 100, 20}, {100, 20, 40, 1000 + 1500, 100, 20},
      {100, 20, 5, 3000, 100, 20},   {0, 0, 1, 3000, 0, 1},         {64, 64, 64, 3000, 63, 64},
  };
  for (const Row& r : rows) {
    ASSERT_EQ(v.SetTrigger(2000, r.low, r.high), kWpOk);
    EXPECT_EQ(v.VelocityLow(), r.keptLow);
    EXPECT_EQ(v.VelocityHigh(), r.keptHigh);
    EXPECT_EQ(v.StartForVelocity(r.velocity), r.start) << r.low << ".." << r.high << " at " << r.velocity;
  }
  ASSERT_EQ(v.SetTrigger(0, 20, 100), kWpOk);
  EXPECT_EQ(v.TriggerOffset(), 0);
  EXPECT_EQ(v.StartForVelocity(127), 1000) << "no offset: every velocity starts at the range";
  // Without a device the voice keeps its settings and plays nothing.
  EXPECT_TRUE(v.SetVolume(-423));
  EXPECT_TRUE(v.SetFrequency(22050));
  EXPECT_EQ(v.GetFrequency(), 22050);
  // Play without a device has to return quietly and must not leave the voice marked as playing.
  v.Play(timeGetTime(), 100);
  EXPECT_FALSE(v.IsPlaying());
  std::filesystem::remove(path);
}

TEST(WaveVoice, OverviewTakesTheLouderChannel) {
  const std::string path = TempPath("wp-overview.wav");
  WavSpec stereo;
  stereo.channels = 2;
  WriteWav(path, stereo, Bytes16({100, -300, -500, 200, 7, -7, 0, 0}));
  WavSpec mono8;
  mono8.bits = 8;
  const std::string path8 = TempPath("wp-overview8.wav");
  WriteWav(path8, mono8, {255, 0, 127, 128});
  WaveFile *f = nullptr, *f8 = nullptr;
  ASSERT_EQ(WaveFile::Open(path, f), kWpOk);
  ASSERT_EQ(WaveFile::Open(path8, f8), kWpOk);
  WaveVoice v(f), v8(f8);
  int16_t out[5];
  ASSERT_EQ(v.GetOverview(0, 5, out), kWpOk);
  // The sample with the larger magnitude wins and keeps its sign: 100 and -300 give -300. At equal
  // magnitude, 7 and -7, the left one is taken. The fifth frame lies past the end and reads as 0.
  EXPECT_EQ(std::vector<int16_t>(out, out + 5), (std::vector<int16_t>{-300, -500, 7, 0, 0}));
  ASSERT_EQ(v8.GetOverview(0, 4, out), kWpOk);
  // Bytes become (byte - 127) * 256: 0 gives -32512 and 128 gives 256. 255 would give 32768, which
  // no longer fits 16 bits and would turn negative, so it is held at 32767.
  EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{32767, -127 * 256, 0, 256}))
      << "the loudest byte stays positive";
  std::filesystem::remove(path);
  std::filesystem::remove(path8);
}

// Voices on the host's WAV-file output device.
class VoiceOnDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = TempPath("wp-voice-out.wav");
    // A file left by an earlier run must not pass for this test's output.
    std::filesystem::remove(out_);
    host::dsound::test::Device d;
    d.mode = 0;
    d.description = "WAV file out";
    d.defaultDevice = true;
    d.wavFile = out_;
    // The device list is put in place before DdInitialize, so that device 0, opened below, is the
    // WAV-file device.
    host::dsound::test::SetDevices({d});
    ASSERT_TRUE(CDdDevice::DdInitialize());
    ASSERT_TRUE(CDdSound::Open(0, kOrvuOutput, sound_));
    // The fixture's own reference keeps the device open beyond the voice's lifetime. TearDown
    // gives it up unless the test already has.
    sound_->AddRef();
  }
  void TearDown() override {
    // A test may have released the sound itself and nulled the pointer to get its file written.
    // The release comes before the uninitialize, and the output file is removed last.
    if (sound_) sound_->Release();
    CDdDevice::DdUninitialize();
    host::dsound::test::ResetDevices();
    std::filesystem::remove(out_);
  }
  // Waits for the voice to start and then to stop, with a deadline.
  static bool PlaysAndEnds(WaveVoice& v, int seconds) {
    // One deadline spans both loops, so the wait for the start uses up time meant for the playing.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // Yields instead of sleeping, since a short note that began and ended between two polls would
    // be missed and reported as a timeout.
    while (!v.IsPlaying())
      if (std::chrono::steady_clock::now() > until) return false; else std::this_thread::yield();
    while (v.IsPlaying())
      if (std::chrono::steady_clock::now() > until) return false; else std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return true;
  }
  std::string out_;
  CDdSound* sound_ = nullptr;
};

TEST_F(VoiceOnDevice, ANoteInTheFutureBeginsThatMuchLaterInTheBuffer) {
  const std::string path = TempPath("wp-early.wav");
  WriteWav(path, WavSpec{}, Bytes16(Sine(440, 0.5, 44100)));
  WaveFile* f = nullptr;
  ASSERT_EQ(WaveFile::Open(path, f), kWpOk);
  WaveVoice v(f);
  // Unlike the tests above, this voice has a device, and attaching it is what creates the playback
  // buffer checked next.
  ASSERT_EQ(v.SetDevice(sound_), kWpOk);
  ASSERT_NE(v.Buffer(), nullptr);
  ASSERT_EQ(v.SetRange(0, 0), kWpOk);
  const DWORD now = timeGetTime();
  // The time is on the timeGetTime clock, and a value ahead of it asks for a later start.
  v.Play(now + 50, 100);
  // Part 0 began 50 ms (less the time to the thread) of frames before the
  // range; playback starts after it and asks for part 1 at once, and part 2
  // waits for part 0 to have played.
  const int64_t partFrames = v.PartBytes() / 2;
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (v.ReadPosition() <= partFrames && std::chrono::steady_clock::now() < until) std::this_thread::yield();
  ASSERT_TRUE(v.IsPlaying());
  // Two full parts would put the read position at 2 * partFrames; whatever is missing was spent as
  // lead-in before the range. At 44100 Hz that is 17640 less at most 2205 frames, and the lower
  // limit of 25 ms allows for a slow thread.
  const int64_t early = 2 * partFrames - v.ReadPosition();
  ASSERT_TRUE(early <= v.File()->FramesForMs(50) && early >= v.File()->FramesForMs(25))
      << "early by " << early << " frames";
  v.Stop();
  std::filesystem::remove(path);
}

TEST_F(VoiceOnDevice, TheRangePlaysOnceIntoTheDeviceAndStops) {
  const std::string path = TempPath("wp-once.wav");
  // 0.5 s of a ramp after 0.5 s of a marker value: only the range is heard.
  std::vector<int16_t> s(44100, 5000);
  // The second half counts up from 0, so the range of 11025 frames from 22050 holds the values 0
  // to 11024. A sample taken from before it would read 5000.
  for (int i = 22050; i < 44100; ++i) s[i] = static_cast<int16_t>(i - 22050);
  WriteWav(path, WavSpec{}, Bytes16(s));
  WaveFile* f = nullptr;
  ASSERT_EQ(WaveFile::Open(path, f), kWpOk);
  {
    WaveVoice v(f);
    ASSERT_EQ(v.SetDevice(sound_), kWpOk);
    ASSERT_EQ(v.SetRange(22050, 11025), kWpOk);
    v.Play(timeGetTime(), 127);
    // The inner scope destroys the voice before the device is released below, so nothing still
    // uses the sound when it closes.
    ASSERT_TRUE(PlaysAndEnds(v, 10)) << "the voice stops by itself";
  }
  sound_->Release();
  sound_ = nullptr;  // closes the device: the file is written
  int channels = 0;
  const std::vector<int16_t> o = ReadWav16(out_, &channels);
  // The source is mono but the device writes stereo, so frame i of the output lies at index 2 * i.
  ASSERT_EQ(channels, 2);
  size_t first = 0;
  while (first < o.size() / 2 && o[2 * first] == 0) ++first;
  ASSERT_LT(first, o.size() / 2);
  // The ramp's value tells where in the range playback began: a note the
  // thread reaches a millisecond late skips that millisecond's frames.
  const int begin = o[2 * first] - 1;
  // The ramp's 0 cannot be told from silence, so a note played in full is first heard as 1 and
  // gives begin 0. A start in the marker area would give 4999 and fail the limit of 441 frames, 10
  // ms at 44100 Hz.
  ASSERT_GE(begin, 0);
  ASSERT_LE(begin, 441) << "more than 10 ms of the note were skipped";
  // Audible values run from begin + 1 to 11024. With begin 0 that makes 11024 frames.
  const int heard = 11025 - begin - 1;
  // Checked before the loop, which indexes up to first + heard without looking at the size again.
  ASSERT_LT(first + heard, o.size() / 2);
  // Mono in the centre at volume 0: the ramp as it was, on both sides.
  int wrong = 0, firstWrong = -1;
  // Mismatches are counted and the first is remembered, so a broken output gives one message
  // instead of thousands. A difference of 1 is allowed for rounding on the way through the mixer.
  for (int i = 0; i < heard; ++i)
    if (std::abs(o[2 * (first + i)] - (begin + 1 + i)) > 1 || std::abs(o[2 * (first + i) + 1] - (begin + 1 + i)) > 1) {
      if (!wrong++) firstWrong = i;
    }
  EXPECT_EQ(wrong, 0) << "from output frame " << first << ": " << o[2 * first] << "; first wrong at " << firstWrong
                      << ": " << (firstWrong >= 0 ? o[2 * (first + firstWrong)] : 0);
  // The source goes on with 11025 after the range, so playing even one frame too many would show
  // up here as a nonzero sample.
  for (size_t i = first + heard; i < o.size() / 2; ++i) ASSERT_EQ(o[2 * i], 0) << "nothing past the range, frame " << i;
  std::filesystem::remove(path);
}

}  // namespace
