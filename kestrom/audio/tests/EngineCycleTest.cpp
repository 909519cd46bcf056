#include <dlfcn.h>
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <mutex>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Sync.h"
#include "kestrom/audio/AudioEngine.h"
#include "kestrom/audio/DiskSchedule.h"
#include "kestrom/audio/EngineCycle.h"
#include "kestrom/audio/tests/NullSinkDriver.h"
#include "kestrom/platform/Preferences.h"

// Allocations made on a thread while it counts them. The operators are a
// matched pair, which the compiler cannot see once they are inlined.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
thread_local bool tCounting = false;
std::atomic<long> gCounted{0};
}  // namespace

void* operator new(size_t n) {
  if (tCounting) gCounted.fetch_add(1);
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept {
  if (tCounting) gCounted.fetch_add(1);
  return std::malloc(n ? n : 1);
}
void* operator new[](size_t n, const std::nothrow_t& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

// Mutex and lock calls made on a thread while it counts them (std::mutex
// and the host's kernel-object lock come here); the host counts its own
// critical sections, waits and sleeps.
template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}
extern "C" {
int pthread_mutex_lock(pthread_mutex_t* m) {
  static auto real = Real<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
  if (tCounting) gCounted.fetch_add(1);
  return real(m);
}
int pthread_mutex_trylock(pthread_mutex_t* m) {
  static auto real = Real<int (*)(pthread_mutex_t*)>("pthread_mutex_trylock");
  if (tCounting) gCounted.fetch_add(1);
  return real(m);
}
int pthread_rwlock_rdlock(pthread_rwlock_t* l) {
  static auto real = Real<int (*)(pthread_rwlock_t*)>("pthread_rwlock_rdlock");
  if (tCounting) gCounted.fetch_add(1);
  return real(l);
}
int pthread_rwlock_wrlock(pthread_rwlock_t* l) {
  static auto real = Real<int (*)(pthread_rwlock_t*)>("pthread_rwlock_wrlock");
  if (tCounting) gCounted.fetch_add(1);
  return real(l);
}
}

namespace {

// Values of a file's frame and channel: distinct, exact in 16 bits.
int16_t SampleAt(int64_t frame, int channel, int seed) {
  return static_cast<int16_t>(((frame * 37 + seed * 1000 + channel * 12345) % 60001) - 30000);
}

// A square wave of period 100 frames, from -0.75 to 0.5 on the left and
// from -0.25 to 0.25 on the right: every block holds its peaks.
int16_t Square(int64_t frame, int channel, int) {
  if (channel) return static_cast<int16_t>(frame / 50 % 2 ? -8192 : 8192);
  return static_cast<int16_t>(frame / 50 % 2 ? -24576 : 16384);
}

bool WriteWav(const std::string& path, int64_t frames, int channels, int bits, int seed,
              int16_t (*value)(int64_t, int, int) = SampleAt) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const uint32_t bytes = static_cast<uint32_t>(frames * channels * (bits / 8));
  auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(44100);
  u32(44100u * channels * (bits / 8));
  u16(static_cast<uint16_t>(channels * bits / 8));
  u16(static_cast<uint16_t>(bits));
  std::fwrite("data", 1, 4, f);
  u32(bytes);
  std::vector<uint8_t> row;
  for (int64_t i = 0; i < frames; ++i) {
    for (int c = 0; c < channels; ++c) {
      const int32_t v = value(i, c, seed);
      if (bits == 16) {
        const int16_t s = static_cast<int16_t>(v);
        std::fwrite(&s, 2, 1, f);
      } else {
        const int32_t w = v * 256;  // 24-bit: the same value, 8 bits lower
        const uint8_t b[3] = {static_cast<uint8_t>(w), static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w >> 16)};
        std::fwrite(b, 1, 3, f);
      }
    }
  }
  return std::fclose(f) == 0;
}

// The region provider of the tests: one list per owner value.
AudioRegion gRegions[8][2];
AudioRegion* Regions(int32_t owner, int32_t from, int32_t to) {
  if (owner < 0 || owner >= 8) return nullptr;
  AudioRegion* r = &gRegions[owner][0];
  (void)from, (void)to;
  return r->file ? r : nullptr;
}

class EngineCycle : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = host::test::MakeTempFolder("enginecycle");
    std::memset(gRegions, 0, sizeof gRegions);
    settings_ = EngineSettings{0, 0, 0, 8};
    e_.settings = &settings_;
    e_.driverBuffer = 1024;
    e_.requestedTracks = 8;
    ASSERT_EQ(e_.Open(), 0);
    e_.MakeOutputs();
    e_.SetRegionProvider(Regions);
  }
  void TearDown() override {
    e_.Stop();
    e_.Close();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  StreamFile* OpenFile(const std::string& name, int64_t frames, int channels, int bits, int seed,
                       int16_t (*value)(int64_t, int, int) = SampleAt) {
    const std::string path = folder_ + "/" + name;
    EXPECT_TRUE(WriteWav(path, frames, channels, bits, seed, value));
    FileSpec spec{};
    PathToFileSpec(path.c_str(), &spec);
    StreamFile* f = nullptr;
    EXPECT_EQ(e_.OpenStreamFile(&spec, &f), 0);
    return f;
  }
  AudioTrackInterface* Track(int32_t index, int32_t owner, StreamFile* file, int32_t start, int32_t length,
                             int32_t fileOffset) {
    AudioTrackInterface* t = e_.CreateTrack(index);
    EXPECT_NE(t, nullptr);
    t->SetOwner(owner);
    t->SetVolume(90);
    if (file) gRegions[owner][0] = AudioRegion{nullptr, start, length, file, fileOffset};
    return t;
  }
  void Play() {
    e_.Prepare();
    e_.Start();
    e_.StartStreaming(0);
  }
  // Runs `parts` parts at the null device's fastest clock and keeps what
  // each output received.
  std::vector<std::vector<float>> Run(int parts) {
    std::vector<std::vector<float>> got(e_.outputs.size());
    for (int i = 0; i < parts; ++i) {
      EXPECT_TRUE(NullSinkDriver::WaitIdle());
      for (auto& o : e_.outputs) std::fill(o.begin(), o.end(), 7.0f);
      e_.Part();
      for (size_t c = 0; c < got.size(); ++c) got[c].insert(got[c].end(), e_.outputs[c].begin(), e_.outputs[c].end());
    }
    return got;
  }
  std::string folder_;
  EngineSettings settings_{};
  NullSinkDriver e_;
};

TEST(GainRamp, ReachesTheTargetAtTheEndOfThePart) {
  std::vector<float> out(1025, 0.0f), in(1025, 1.0f);  // the last frame lies past the part
  float current = 0.0f, peak = 0.0f;
  AddWithRamp(out.data(), in.data(), 1024, 1.0f, current, 2205, peak);  // 50 ms at 44100
  EXPECT_EQ(out[1024], 0.0f);
  EXPECT_NEAR(out[0], 1.0f / 1024, 1e-7);
  EXPECT_NEAR(out[511], 512.0f / 1024, 1e-5);
  EXPECT_NEAR(out[1023], 1.0f, 1e-5);
  EXPECT_EQ(current, 1.0f);
  EXPECT_EQ(peak, 1.0f);
  // A short ramp, then the target.
  std::fill(out.begin(), out.end(), 0.0f);
  current = 1.0f;
  AddWithRamp(out.data(), in.data(), 1024, 0.5f, current, 100, peak);
  EXPECT_NEAR(out[99], 0.5f, 1e-6);
  EXPECT_EQ(out[100], 0.5f);
  EXPECT_EQ(out[1023], 0.5f);
  EXPECT_EQ(out[1024], 0.0f);
  // A ramp of one frame.
  std::fill(out.begin(), out.end(), 0.0f);
  current = 0.5f;
  AddWithRamp(out.data(), in.data(), 4, 1.0f, current, 1, peak);
  EXPECT_EQ(out[0], 1.0f);
  // A reset gain jumps; no ramp without a ramp length.
  for (float start : {-1.0f, 0.25f}) {
    std::fill(out.begin(), out.end(), 0.0f);
    current = start;
    AddWithRamp(out.data(), in.data(), 1024, 0.75f, current, start < 0 ? 2205 : 0, peak);
    EXPECT_EQ(out[0], 0.75f);
    EXPECT_EQ(current, 0.75f);
  }
  // A target of 0 adds nothing once reached.
  std::fill(out.begin(), out.end(), 0.0f);
  current = 0.0f;
  AddWithRamp(out.data(), in.data(), 1024, 0.0f, current, 2205, peak);
  EXPECT_EQ(out[500], 0.0f);
  // The output stage's law in place.
  std::vector<float> s(1025, 2.0f);
  current = 1.0f;
  ScaleWithRamp(s.data(), 1024, 0.5f, current, 2205);
  EXPECT_NEAR(s[1023], 1.0f, 1e-5);
  EXPECT_NEAR(s[0], 2.0f * (1.0f - 0.5f / 1024), 1e-5);
  EXPECT_EQ(s[1024], 2.0f);
  // From silence the output ramps up too; from a reset it jumps.
  std::fill(s.begin(), s.end(), 2.0f);
  current = 0.0f;
  ScaleWithRamp(s.data(), 1024, 1.0f, current, 2205);
  EXPECT_NEAR(s[0], 2.0f / 1024, 1e-6);
  std::fill(s.begin(), s.end(), 2.0f);
  current = -1.0f;
  ScaleWithRamp(s.data(), 1024, 0.5f, current, 2205);
  EXPECT_EQ(s[0], 1.0f);
}

// Tracks stream their regions from disk into the outputs, frame for frame,
// over several disk blocks: a stereo file in interleaved mode, a mono
// 24-bit file on a track of its own.
TEST_F(EngineCycle, TracksStreamTheirRegionsToTheOutputs) {
  e_.GetInfo(48);  // interleaved
  StreamFile* stereo = OpenFile("s.wav", 120000, 2, 16, 1);
  StreamFile* mono = OpenFile("m.wav", 90000, 1, 24, 2);
  ASSERT_TRUE(stereo && mono);
  AudioTrackInterface* a = Track(0, 0, stereo, 3000, 80000, 500);
  a->SetMode(1);
  AudioTrackInterface* b = Track(1, 1, mono, 40000, 30000, 0);
  b->Route(1, 1);
  Play();
  const auto got = Run(120);
  ASSERT_EQ(e_.Poll(), 0);
  const float scale = 1.0f / 32768;
  int64_t checked = 0;
  for (int64_t p = 0; p < static_cast<int64_t>(got[0].size()); ++p) {
    float l = 0, r = 0;
    if (p >= 3000 && p < 83000) {
      l += SampleAt(p - 3000 + 500, 0, 1) * scale;
      r += SampleAt(p - 3000 + 500, 1, 1) * scale;
    }
    if (p >= 40000 && p < 70000) r += SampleAt(p - 40000, 0, 2) * scale;
    ASSERT_NEAR(got[0][p], l, 1e-6) << "left frame " << p;
    ASSERT_NEAR(got[1][p], r, 1e-6) << "right frame " << p;
    ++checked;
  }
  EXPECT_EQ(checked, 120 * 1024);
}

// Outside interleaved mode a stereo file's right channel plays on the next
// track, and a source pair routed to one output adds only its left side.
TEST_F(EngineCycle, StereoFileOnTwoTracksAndOnePairOnOneOutput) {
  StreamFile* stereo = OpenFile("s.wav", 50000, 2, 16, 3);
  AudioTrackInterface* a = Track(0, 0, stereo, 0, 50000, 0);
  AudioTrackInterface* b = Track(1, 1, nullptr, 0, 0, 0);
  a->Route(0, 0);
  b->Route(1, 1);
  Play();
  const auto got = Run(45);
  ASSERT_EQ(e_.Poll(), 0);
  for (int64_t p = 0; p < 45 * 1024; ++p) {
    ASSERT_NEAR(got[0][p], SampleAt(p, 0, 3) / 32768.0f, 1e-6) << p;
    ASSERT_NEAR(got[1][p], SampleAt(p, 1, 3) / 32768.0f, 1e-6) << p;
  }
}

// A plug-in that makes the right side a constant.
class Widen : public AudioPlugInBase {
 public:
  int32_t Process(float* const* in, float* const*, int32_t, int32_t length, float* const*, int32_t) override {
    for (int32_t i = 0; i < length; ++i) in[1][i] = 0.5f;
    return 0;
  }
};

// Outside interleaved mode a pair routed to one output adds only its left
// side; to two outputs both.
TEST_F(EngineCycle, PairOnOneBufferAddsOnlyItsLeftSide) {
  StreamFile* mono = OpenFile("m.wav", 20000, 1, 16, 8);
  AudioTrackInterface* t = Track(0, 0, mono, 0, 20000, 0);
  Widen widen;
  ASSERT_EQ(t->InsertPlugIn(&widen, 0), 0);
  t->Route(0, 0);
  Play();
  auto got = Run(8);
  ASSERT_EQ(e_.Poll(), 0);
  for (int64_t p = 0; p < 8 * 1024; ++p) {
    ASSERT_NEAR(got[0][p], SampleAt(p, 0, 8) / 32768.0f, 1e-6) << p;
    ASSERT_EQ(got[1][p], 7.0f) << p;  // output 1 never received anything
  }
  e_.Stop();
  t->Route(0, 1);
  Play();
  got = Run(8);
  for (int64_t p = 0; p < 8 * 1024; ++p) {
    ASSERT_NEAR(got[0][p], SampleAt(p, 0, 8) / 32768.0f, 1e-6) << "second " << p;
    ASSERT_EQ(got[1][p], 0.5f) << p;
  }
  t->RemovePlugIn(&widen);
}

// With the default tail an output that turns silent writes 2 parts of
// silence into the driver buffer and then leaves it alone.
TEST_F(EngineCycle, SilenceTailOfTwoParts) {
  StreamFile* mono = OpenFile("m.wav", 5000, 1, 16, 4);
  Track(0, 0, mono, 0, 4096, 0);
  Play();
  // The output buffer of a disk block that was mixed into stays active for
  // the next two disk blocks (the tail of what it held), then is silent.
  const auto got = Run(100);
  ASSERT_EQ(e_.Poll(), 0);
  for (int part = 0; part < 100; ++part) {
    const float first = got[0][part * 1024];
    if (part < 4) EXPECT_NEAR(first, SampleAt(part * 1024, 0, 4) / 32768.0f, 1e-6) << part;
    else if (part < 98) EXPECT_EQ(first, 0.0f) << part;
    else EXPECT_EQ(first, 7.0f) << part;  // untouched
  }
}

// A block mix that finds a track buffer still waiting for the disk pushes
// -10010 and mixes nothing more.
TEST_F(EngineCycle, BlockMixWaitingForTheDisk) {
  StreamFile* mono = OpenFile("m.wav", 100000, 1, 16, 5);
  Track(0, 0, mono, 0, 100000, 0);
  StopDiskThreads();
  e_.Prepare();
  e_.MixOneBlock();
  EXPECT_EQ(e_.Poll(), kTrackNotFilled);
  StartDiskThreads();
}

// A third block-mix trigger while two mixes are pending pushes -10011.
TEST_F(EngineCycle, TwoMixesOwed) {
  StopDiskThreads();
  e_.Prepare();
  // Mixed ahead of the parts, as Start primes it: the parts themselves are
  // in time.
  for (int i = 0; i < 3; ++i) e_.MixOneBlock();
  e_.StartStreaming(0);
  for (int i = 0; i < 4; ++i) e_.Part();
  EXPECT_EQ(e_.Poll(), 0);
  e_.Part();  // 4096: the third trigger
  EXPECT_EQ(e_.Poll(), kMixesOwed);
  EXPECT_FALSE(e_.IsStreaming());
  StartDiskThreads();
  NullSinkDriver::WaitIdle();
}

// Plug-ins that expect an input gain get their input scaled by it and the
// chain's output scaled back.
class GainProbe : public AudioPlugInBase {
 public:
  explicit GainProbe(float expected) : expected_(expected) { inChannels = outChannels = 2; }
  float ExpectedInputGain() override { return expected_; }
  int32_t Process(float* const* in, float* const*, int32_t, int32_t length, float* const*, int32_t) override {
    for (int32_t i = 0; i < length; ++i) peak = std::max(peak, std::fabs(in[0][i]));
    return 0;
  }
  float peak = 0;

 private:
  float expected_;
};

TEST_F(EngineCycle, PlugInInputGain) {
  e_.GetInfo(48);
  StreamFile* stereo = OpenFile("s.wav", 40000, 2, 16, 6);
  AudioTrackInterface* t = Track(0, 0, stereo, 0, 40000, 0);
  t->SetMode(1);
  GainProbe unity(0), wants(32768.0f), after(0);
  ASSERT_EQ(t->InsertPlugIn(&unity, 0), 0);
  ASSERT_EQ(t->InsertPlugIn(&wants, 1), 0);
  ASSERT_EQ(t->InsertPlugIn(&after, 2), 0);
  Play();
  const auto got = Run(30);
  ASSERT_EQ(e_.Poll(), 0);
  float peakIn = 0;
  for (int64_t p = 0; p < 30 * 1024; ++p) peakIn = std::max(peakIn, std::fabs(SampleAt(p, 0, 6) / 32768.0f));
  EXPECT_NEAR(unity.peak, peakIn, 1e-6);
  EXPECT_NEAR(wants.peak, peakIn * 32768.0f, 0.05f);
  EXPECT_NEAR(after.peak, peakIn * 32768.0f, 0.05f);
  for (int64_t p = 0; p < 30 * 1024; p += 97) ASSERT_NEAR(got[0][p], SampleAt(p, 0, 6) / 32768.0f, 1e-6) << p;
  t->RemovePlugIn(&unity);
  t->RemovePlugIn(&wants);
  t->RemovePlugIn(&after);
}

// The real-time pass allocates nothing: 1000 parts of four streaming tracks.
TEST_F(EngineCycle, RealTimePassAllocatesNothing) {
  e_.GetInfo(48);
  for (int i = 0; i < 4; ++i) {
    StreamFile* f = OpenFile("t" + std::to_string(i) + ".wav", 1100 * 1024, 2, 16, 10 + i);
    Track(i, i, f, 0, 1100 * 1024, 0)->SetMode(1);
  }
  Play();
  gCounted = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.Part([] { tCounting = true; }, [] { tCounting = false; });
  }
  EXPECT_EQ(gCounted.load(), 0);
  EXPECT_EQ(e_.Poll(), 0);
  // The counter counts: an allocation on the counting thread is seen.
  tCounting = true;
  void* volatile probe = ::operator new(8);
  tCounting = false;
  ::operator delete(probe);
  EXPECT_EQ(gCounted.load(), 1);
}

// With settings bit 2 a disk schedule hands the disk thread only the first
// request of its batch and each completion submits the next; the tracks
// stream the same either way (split 24-bit reads among them).
TEST_F(EngineCycle, ChainedRequestsStreamOneAfterAnother) {
  for (const bool chained : {false, true}) {
    SCOPED_TRACE(chained ? "chained" : "all at once");
    e_.Stop();
    e_.Close();
    std::memset(gRegions, 0, sizeof gRegions);
    // The option of the preferences, taken at the next poll.
    PrefsBlock()[kPrefsAudioOptions] = chained ? kChainedRequests : 0;
    ASSERT_EQ(e_.Open(), 0);
    ASSERT_EQ(e_.Poll(), 0);
    e_.MakeOutputs();
    std::vector<AudioTrackInterface*> tracks;
    for (int i = 0; i < 3; ++i)
      tracks.push_back(Track(i, i, OpenFile("m" + std::to_string(i) + ".wav", 100000, 1, 16, 30 + i), 0, 100000, 0));
    tracks.push_back(Track(3, 3, OpenFile("s.wav", 100000, 2, 24, 33), 0, 100000, 0));
    tracks.push_back(Track(4, 4, nullptr, 0, 0, 0));  // the stereo file's right channel
    StopDiskThreads();
    e_.Prepare();
    EXPECT_EQ(OutstandingRequests(), chained ? 1 : 4);
    StartDiskThreads();
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.Start();
    e_.StartStreaming(0);
    const auto got = Run(100);
    ASSERT_EQ(e_.Poll(), 0);
    for (int64_t p = 0; p < 100 * 1024; ++p) {
      float sum = 0;
      if (p < 100000) {
        for (int i = 0; i < 3; ++i) sum += SampleAt(p, 0, 30 + i) / 32768.0f;
        sum += (SampleAt(p, 0, 33) + SampleAt(p, 1, 33)) / 32768.0f;
      }
      ASSERT_NEAR(got[0][p], sum, 1e-5) << p;
      ASSERT_NEAR(got[1][p], sum, 1e-5) << p;
    }
    for (AudioTrackInterface* t : tracks) delete t;
  }
  PrefsBlock()[kPrefsAudioOptions] = 0;
}

// The meters: tracks and busses from the peaks their mixing raised (raw or
// times their gains, the sides apart only for a stereo channel), outputs
// from the largest sample they played; while a stop pends only busses.
TEST_F(EngineCycle, MetersFollowTheirChannels) {
  struct Row {
    bool interleaved;
    float trackRaw[2], track[2];  // left, right
    float bus;
    float output[2];
  } rows[] = {
      // A stereo track at pan 32 (gains 1.0 and 0.25) on the outputs.
      {true, {0.5f, 0.25f}, {0.5f, 0.0625f}, 0.0f, {0.5f, 0.0625f}},
      // A mono track into a bus of gains 0.25 and 0.444: the larger peak
      // times the larger gain on both sides.
      {false, {0.5f, 0.5f}, {0.5f, 0.5f}, 0.5f * 3600 / 8100, {0.125f, 0.5f * 3600 / 8100}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.interleaved ? "stereo track" : "mono track into a bus");
    e_.Stop();
    e_.Close();
    std::memset(gRegions, 0, sizeof gRegions);
    ASSERT_EQ(e_.Open(), 0);
    e_.MakeOutputs();
    e_.GetInfo(row.interleaved ? 48 : 47);
    StreamFile* f = OpenFile("q.wav", 300000, row.interleaved ? 2 : 1, 16, 0, Square);
    AudioTrackInterface* t = Track(0, 0, f, 0, 300000, 0);
    t->SetPan(32);
    if (row.interleaved) {
      t->SetMode(1);
    } else {
      t->Route(2, 2);  // bus 0
      e_.SetBusLevels(0, 45, 60);
      e_.RouteBus(0, 0, 1);
      // A recording track's input: its largest absolute sample, x 1.04.
      ASSERT_EQ(Track(1, 5, nullptr, 0, 0, 0)->SetRecordEnable(1), 0);
      e_.inputs.assign(2, std::vector<float>(1024));
      e_.fillInput = [](int32_t channel, int64_t start, std::vector<float>& samples) {
        for (size_t i = 0; i < samples.size(); ++i)
          samples[i] = channel == 1 ? ((start + static_cast<int64_t>(i)) % 3 ? -0.5f : 0.25f) : 0.0f;
      };
    }
    EXPECT_EQ(e_.UpdateMeters(0), 0);  // not streaming: nothing
    EXPECT_EQ(e_.FindChannel(kTrack, 0)->meterLeft, 0.0f);
    Play();
    auto got = Run(40);
    ASSERT_EQ(e_.Poll(), 0);
    auto meter = [&](int kind, int index, int side) {
      const AudioChannel* c = e_.FindChannel(kind, index);
      return side ? c->meterRight : c->meterLeft;
    };
    ASSERT_EQ(e_.UpdateMeters(1), 0);
    EXPECT_FLOAT_EQ(meter(kTrack, 0, 0), row.trackRaw[0]);
    EXPECT_FLOAT_EQ(meter(kTrack, 0, 1), row.trackRaw[1]);
    EXPECT_FLOAT_EQ(meter(kBus, 0, 0), row.bus) << "a bus is never raw";
    EXPECT_FLOAT_EQ(meter(kBus, 0, 1), row.bus);
    if (!row.interleaved) {
      EXPECT_FLOAT_EQ(meter(kInput, 1, 0), 0.5f * 1.04f);
    }
    for (int o = 0; o < 2; ++o) {
      const float played = *std::max_element(got[o].begin(), got[o].end());
      EXPECT_FLOAT_EQ(played, row.output[o]) << o;
      EXPECT_FLOAT_EQ(meter(kOutput, o, 0), row.output[o]) << o;
    }
    // Nothing played since the last reading: the outputs read 0.
    ASSERT_EQ(e_.UpdateMeters(0), 0);
    EXPECT_EQ(meter(kOutput, 0, 0), 0.0f);
    got = Run(4);
    ASSERT_EQ(e_.UpdateMeters(0), 0);
    EXPECT_FLOAT_EQ(meter(kTrack, 0, 0), row.track[0]);
    EXPECT_FLOAT_EQ(meter(kTrack, 0, 1), row.track[1]);
    EXPECT_FLOAT_EQ(meter(kOutput, 0, 0), row.output[0]);
    // A pending stop: the track reports 0, the bus reads what was mixed.
    got = Run(4);
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.SetStopPending();
    ASSERT_EQ(e_.UpdateMeters(0), 0);
    EXPECT_EQ(meter(kTrack, 0, 0), 0.0f);
    EXPECT_EQ(meter(kTrack, 0, 1), 0.0f);
    EXPECT_FLOAT_EQ(meter(kBus, 0, 0), row.bus);
    EXPECT_FLOAT_EQ(meter(kOutput, 0, 0), row.output[0]);
    e_.StopStreaming(0);
    e_.inputs.clear();
    delete t;
  }
}

// A channel with a surround panner plays through the nine speakers of the
// preferences instead of its main pair: three pairs take the left and right
// sides at their gains times the channel's larger gain, three singles both
// sides folded at half of theirs; missing speakers are skipped.
TEST_F(EngineCycle, SurroundPannerFeedsTheSpeakers) {
  e_.Stop();
  e_.Close();
  const int8_t speakers[9] = {0, 1, 2, 3, -1, 9, 4, 5, -1};
  std::memcpy(PrefsBlock() + kPrefsSpeakerOutputs, speakers, 9);
  e_.outputCount = 6;
  ASSERT_EQ(e_.Open(), 0);
  e_.MakeOutputs();
  e_.GetInfo(48);
  StreamFile* stereo = OpenFile("s.wav", 20000, 2, 16, 11);
  AudioTrackInterface* t = Track(0, 0, stereo, 0, 20000, 0);
  t->SetMode(1);
  t->SetPan(32);  // left 1.0, right 0.25: the panner's scale is 1.0
  static const float gains[9] = {0.5f, 0.25f, 1.0f, 0.0f, 0.7f, 0.7f, 0.8f, 0.4f, 0.9f};
  ASSERT_EQ(e_.SetSurroundPanner(kTrack, 0, gains), 0);
  EXPECT_EQ(e_.SetSurroundPanner(kTrack, 5, gains), -50);
  Play();
  const auto got = Run(40);
  ASSERT_EQ(e_.Poll(), 0);
  float peakLeft = -1, peakRight = -1;
  for (int64_t p = 0; p < 40 * 1024; ++p) {
    const float l = p < 20000 ? SampleAt(p, 0, 11) / 32768.0f : 0.0f;
    const float r = p < 20000 ? SampleAt(p, 1, 11) / 32768.0f : 0.0f;
    peakLeft = std::max(peakLeft, l);
    peakRight = std::max(peakRight, r);
    ASSERT_NEAR(got[0][p], l * 0.5f, 1e-6) << p;   // not the main pair's l
    ASSERT_NEAR(got[1][p], r * 0.25f, 1e-6) << p;
    ASSERT_NEAR(got[2][p], l, 1e-6) << p;
    ASSERT_EQ(got[3][p], 7.0f) << p;                // a gain of 0 adds nothing
    ASSERT_NEAR(got[4][p], (l + r) * 0.4f, 1e-6) << p;
    ASSERT_NEAR(got[5][p], (l + r) * 0.2f, 1e-6) << p;
  }
  // Past the region the track is silent: each speaker's gain is reset, so
  // the next sound starts without a ramp; the channel's gains stay.
  const AudioChannel* c = static_cast<AudioTrackHandle*>(t)->Channel();
  for (int k = 0; k < 9; ++k) EXPECT_EQ(c->surround[k], -1.0f) << k;
  EXPECT_EQ(c->gain.targetLeft, 1.0f);
  EXPECT_EQ(c->gain.targetRight, 0.25f);
  EXPECT_FLOAT_EQ(const_cast<AudioChannel*>(c)->gain.PeakLeft(), peakLeft);
  EXPECT_FLOAT_EQ(const_cast<AudioChannel*>(c)->gain.PeakRight(), peakRight);
  std::memset(PrefsBlock() + kPrefsSpeakerOutputs, 0, 9);
}

// A monitored input goes through the surround panner of its track with the
// input's own surround gains and gain.
TEST_F(EngineCycle, MonitoredInputThroughTheTracksPanner) {
  e_.Stop();
  e_.Close();
  const int8_t speakers[9] = {0, 1, -1, -1, -1, -1, -1, -1, -1};
  std::memcpy(PrefsBlock() + kPrefsSpeakerOutputs, speakers, 9);
  settings_.flags = kSoftwareMonitoring;
  ASSERT_EQ(e_.Open(), 0);
  e_.MakeOutputs();
  AudioTrackInterface* t = Track(0, 0, nullptr, 0, 0, 0);
  ASSERT_EQ(t->SetRecordEnable(1), 0);
  e_.SetInputLevels(0, 90, 45);  // gains 1.0 and 0.25: the panner's scale is 1.0
  static const float trackGains[9] = {1, 1, 0, 0, 0, 0, 0, 0, 0};
  static const float inputGains[9] = {0.5f, 0.25f, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(e_.SetSurroundPanner(kTrack, 0, trackGains), 0);
  ASSERT_EQ(e_.SetSurroundPanner(kInput, 0, inputGains), 0);
  e_.inputs.assign(2, std::vector<float>(1024));
  e_.fillInput = [](int32_t channel, int64_t, std::vector<float>& samples) {
    std::fill(samples.begin(), samples.end(), channel == 0 ? 0.5f : 0.0f);
  };
  Play();
  const auto got = Run(8);
  ASSERT_EQ(e_.Poll(), 0);
  for (int64_t p = 0; p < 8 * 1024; ++p) {
    ASSERT_NEAR(got[0][p], 0.25f, 1e-6) << p;
    ASSERT_NEAR(got[1][p], 0.125f, 1e-6) << p;
  }
  std::memset(PrefsBlock() + kPrefsSpeakerOutputs, 0, 9);
}

// The speakers ramp from where they were, each on its own: a ramp of 50 ms
// over the first part of the stream from the gains of a reset (-1: jump)
// and, after a change of the gains, from the old ones.
TEST_F(EngineCycle, SurroundSpeakersRampOnTheirOwn) {
  e_.Stop();
  e_.Close();
  const int8_t speakers[9] = {0, 1, -1, -1, -1, -1, -1, -1, -1};
  std::memcpy(PrefsBlock() + kPrefsSpeakerOutputs, speakers, 9);
  settings_.rampMs = 50;
  ASSERT_EQ(e_.Open(), 0);
  e_.MakeOutputs();
  StreamFile* mono = OpenFile("m.wav", 200000, 1, 16, 12);
  AudioTrackInterface* t = Track(0, 0, mono, 0, 200000, 0);
  // Kept past the test body (the engine stops in the tear-down), set anew
  // for every run of the test.
  static float gains[9];
  const float first[9] = {1.0f, 0.5f, 0, 0, 0, 0, 0, 0, 0};
  std::copy(first, first + 9, gains);
  ASSERT_EQ(e_.SetSurroundPanner(kTrack, 0, gains), 0);
  ASSERT_EQ(e_.Poll(), 0);  // takes the ramp length of the settings
  Play();
  auto got = Run(2);
  for (int64_t p = 0; p < 2048; ++p) {
    const float v = SampleAt(p, 0, 12) / 32768.0f;
    ASSERT_NEAR(got[0][p], v, 1e-6) << p;
    ASSERT_NEAR(got[1][p], v * 0.5f, 1e-6) << p;
  }
  // The block mix works ahead: the change shows from the next block it mixes.
  ASSERT_TRUE(NullSinkDriver::WaitIdle());
  gains[0] = 0.0f;
  gains[1] = 1.0f;
  const int32_t ramp = e_.RampLength();
  ASSERT_GT(ramp, 1000);
  got = Run(100);
  const AudioChannel* c = static_cast<AudioTrackHandle*>(t)->Channel();
  EXPECT_EQ(c->surround[0], 0.0f);
  EXPECT_EQ(c->surround[1], 1.0f);
  // Find where the left speaker left its old gain: from there it falls to 0
  // over the ramp while the right one rises from 0.5 to 1.
  int64_t start = -1;
  for (int64_t i = 0; i < static_cast<int64_t>(got[0].size()) && start < 0; ++i) {
    const float v = SampleAt(2048 + i, 0, 12) / 32768.0f;
    if (std::fabs(v) > 0.01f && std::fabs(got[0][i] - v) > 1e-4f) start = i;
  }
  ASSERT_GE(start, 0);
  // The ramp spans the block mixed when it is shorter than the ramp length.
  const int64_t block = e_.Block();
  const int64_t m = std::min<int64_t>(ramp, block);
  for (int64_t i = start; i < start + 2 * block && i < static_cast<int64_t>(got[0].size()); ++i) {
    const float v = SampleAt(2048 + i, 0, 12) / 32768.0f;
    const int64_t k = i - start + 1;  // the gain steps before each frame
    const float left = k >= m ? 0.0f : 1.0f - static_cast<float>(k) / m;
    const float right = k >= m ? 1.0f : 0.5f + 0.5f * static_cast<float>(k) / m;
    ASSERT_NEAR(got[0][i], v * left, 2e-5) << i;
    ASSERT_NEAR(got[1][i], v * right, 2e-5) << i;
  }
  std::memset(PrefsBlock() + kPrefsSpeakerOutputs, 0, 9);
}

// The real-time pass takes no lock and waits for nothing: 1000 parts of
// four streaming tracks and a monitored input, jobs posted all along.
TEST_F(EngineCycle, RealTimePassTakesNoLock) {
  e_.Stop();
  e_.Close();
  settings_.flags = kSoftwareMonitoring;
  ASSERT_EQ(e_.Open(), 0);
  e_.MakeOutputs();
  e_.GetInfo(48);
  for (int i = 0; i < 4; ++i) {
    StreamFile* f = OpenFile("t" + std::to_string(i) + ".wav", 1100 * 1024, 2, 16, 20 + i);
    Track(i, i, f, 0, 1100 * 1024, 0)->SetMode(1);
  }
  AudioTrackInterface* monitored = Track(4, 6, nullptr, 0, 0, 0);
  ASSERT_EQ(monitored->SetRecordEnable(1), 0);
  e_.SetInputLevels(0, 90, 90);
  e_.inputs.assign(2, std::vector<float>(1024));
  e_.fillInput = [](int32_t, int64_t start, std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = SampleAt(start + static_cast<int64_t>(i), 0, 7) / 32768.0f;
  };
  Play();
  gCounted = 0;
  uint64_t hostCalls = 0;
  uint64_t before = 0;
  for (int i = 0; i < 1000; ++i) {
    ASSERT_TRUE(NullSinkDriver::WaitIdle());
    e_.Part([&] { before = host::LockCallsOnThisThread(); tCounting = true; },
            [&] { tCounting = false; hostCalls += host::LockCallsOnThisThread() - before; });
  }
  EXPECT_EQ(gCounted.load(), 0);
  EXPECT_EQ(hostCalls, 0u);
  EXPECT_EQ(e_.Poll(), 0);
  // Both counters count: a std::mutex and a host event on the counting
  // thread are seen.
  gCounted = 0;
  before = host::LockCallsOnThisThread();
  tCounting = true;
  {
    static std::mutex probe;
    std::lock_guard<std::mutex> hold(probe);
  }
  HANDLE event = CreateEvent(nullptr, FALSE, FALSE, nullptr);
  SetEvent(event);
  tCounting = false;
  CloseHandle(event);
  EXPECT_GE(gCounted.load(), 1);
  EXPECT_GE(host::LockCallsOnThisThread() - before, 1u);
}

// Recording through the engine: the input's parts go into its record
// buffers, the record flush writes each full disk block to the take and the
// stop writes the rest; closing the file keeps the whole take although it
// is far longer than the file was.
StreamFile* gTake = nullptr;
int32_t TakeTarget(int32_t, int32_t, int32_t recordId, RecordTarget* out) {
  if (recordId != 5 || !gTake) return -1;
  *out = RecordTarget{0, 0, 100000, gTake, 0};
  return 0;
}

TEST_F(EngineCycle, RecordingWritesTheWholeTake) {
  gTake = OpenFile("take.wav", 100, 1, 16, 9);
  ASSERT_NE(gTake, nullptr);
  ASSERT_EQ(e_.BeginFileWrite(gTake), 0);
  ASSERT_TRUE(e_.IsFileWritable(gTake));
  AudioTrackInterface* t = Track(0, 7, nullptr, 0, 0, 0);
  t->SetRecordId(5);
  ASSERT_EQ(t->SetRecordEnable(1), 0);
  e_.SetRecordTargetProvider(TakeTarget);
  e_.SetRecording();
  e_.inputs.assign(2, std::vector<float>(1024));
  e_.fillInput = [](int32_t channel, int64_t start, std::vector<float>& samples) {
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = channel == 0 ? SampleAt(start + static_cast<int64_t>(i), 0, 9) / 32768.0f : 0.0f;
  };
  Play();
  Run(110);  // 112640 frames: past the end of the take
  ASSERT_EQ(e_.Poll(), 0);
  e_.Stop();
  ASSERT_EQ(e_.EndFileWrite(gTake), 0);
  ASSERT_EQ(e_.CloseStreamFile(gTake), 0);
  gTake = nullptr;
  const std::string bytes = host::test::ReadWholeFile(folder_ + "/take.wav");
  ASSERT_EQ(bytes.size(), 44u + 2 * 100000);
  for (int64_t p = 0; p < 100000; ++p) {
    int16_t v;
    std::memcpy(&v, bytes.data() + 44 + 2 * p, 2);
    ASSERT_EQ(v, SampleAt(p, 0, 9)) << p;
  }
}

TEST_F(EngineCycle, StreamFilesOpenAndShareTheirBuffer) {
  const std::string three = folder_ + "/three.wav";
  ASSERT_TRUE(WriteWav(three, 100, 3, 16, 1));
  FileSpec spec{};
  PathToFileSpec(three.c_str(), &spec);
  StreamFile* f = nullptr;
  EXPECT_EQ(e_.OpenStreamFile(&spec, &f), -50);
  EXPECT_EQ(e_.CountStreamFiles(), 0);
  StreamFile* a = OpenFile("a.wav", 100, 2, 24, 1);
  StreamFile* b = OpenFile("b.wav", 100, 2, 24, 2);
  StreamFile* c = OpenFile("c.wav", 100, 2, 16, 3);
  EXPECT_EQ(e_.CountStreamFiles(), 3);
  EXPECT_EQ(e_.GetStreamFile(0), c);
  EXPECT_EQ(e_.GetStreamFile(3), nullptr);
  EXPECT_EQ(SharedConversionUsers(), 2);
  EXPECT_TRUE(SharedConversionAllocated());
  EXPECT_EQ(e_.CloseStreamFile(a), 0);
  EXPECT_TRUE(SharedConversionAllocated());
  EXPECT_EQ(e_.CloseStreamFile(b), 0);
  EXPECT_FALSE(SharedConversionAllocated());
  EXPECT_EQ(e_.CloseStreamFile(a), -43);
  // A missing file: its default format stands and the open fails.
  FileSpec gone{};
  PathToFileSpec((folder_ + "/gone.wav").c_str(), &gone);
  EXPECT_NE(e_.OpenStreamFile(&gone, &f), 0);
  // A synchronous read through the disk thread.
  uint8_t head[4];
  EXPECT_EQ(e_.ReadFileSync(c, head, 0, 4), 0);
  EXPECT_EQ(std::memcmp(head, "RIFF", 4), 0);
}

}  // namespace
