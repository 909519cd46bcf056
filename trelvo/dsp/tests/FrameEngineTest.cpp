// The spectral frame engine of a DSP context: geometry, windows, FIFO drift, pre-roll
// and output clamping tables; the identity kernel offline and in real time;
// allocation failure and Escape; the offline and real-time runs of one
// fixed curve against each other and against the offline spectral engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/FrameEngine.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

std::vector<float> Noise(size_t n, unsigned seed, float level = 6000.0f) {
  std::mt19937 rng(seed);
  std::normal_distribution<float> d(0.0f, level);
  std::vector<float> v(n);
  for (float& x : v) x = std::round(std::clamp(d(rng), -32768.0f, 32767.0f));
  return v;
}

// Two channels in memory, 16-bit scale.
class MemIo : public FrameIo {
 public:
  MemIo(std::vector<float> a, std::vector<float> b) : ch_{std::move(a), std::move(b)} {}
  int Channels() const override { return ch_[1].empty() ? 1 : 2; }
  bool Read(int c, LONGLONG pos, LONG count, float* dst, LONG* got) override {
    LONG k = 0;
    for (; k < count && pos + k < static_cast<LONGLONG>(ch_[c].size()); ++k) dst[k] = ch_[c][pos + k];
    *got = k;
    return true;
  }
  bool Write(int c, LONGLONG pos, LONG count, const float* src) override {
    for (LONG k = 0; k < count; ++k) ch_[c].at(static_cast<size_t>(pos + k)) = std::clamp(src[k], -32768.0f, 32767.0f);
    return true;
  }
  bool FloatSamples() const override { return false; }
  std::vector<float> ch_[2];
};

// A fixed curve: bins below `cut` pass, the others take `high`; the
// Nyquist bin too unless `nyquist` is clear (the FFT filter's curves leave it).
struct Curve {
  LONG cut = 0;
  float high = 0.5f;
  bool nyquist = true;
};
void CurveKernel(void* user, float* block, LONG n, int) {
  const auto* c = static_cast<const Curve*>(user);
  RealFft(block, static_cast<int>(n));
  for (LONG k = c->cut; k < n / 2 + (c->nyquist ? 1 : 0); ++k) {
    block[2 * k] *= c->high;
    block[2 * k + 1] *= c->high;
  }
  CcsFftInverse(block, static_cast<int>(n));
}

// Real-time input of interleaved 16-bit frames as they arrive, a buffer at a time.
struct Feed {
  std::vector<SHORT> data;
  size_t pos = 0, avail = 0;
  static bool Fetch(void* user, void* dst, DWORD bytes) {
    auto* f = static_cast<Feed*>(user);
    const size_t n = bytes / 2;
    if (f->avail - f->pos < n) return false;
    std::memcpy(dst, f->data.data() + f->pos, bytes);
    f->pos += n;
    return true;
  }
};

// Runs `frames` stereo frames through the engine in buffers of `block`
// frames, each buffer's input arriving with it; the interleaved output.
std::vector<SHORT> RunRealtime(SpectralFrameEngine& e, const std::vector<SHORT>& in, LONG block, LONG* maxLevel) {
  Feed feed;
  feed.data = in;
  std::vector<SHORT> out, buf(2 * static_cast<size_t>(block));
  *maxLevel = 0;
  for (size_t f = 0; f + static_cast<size_t>(block) <= in.size() / 2; f += static_cast<size_t>(block)) {
    feed.avail = 2 * (f + static_cast<size_t>(block));
    EXPECT_EQ(e.RunRealtime(Feed::Fetch, &feed, 2 * block, buf.data(), nullptr), 1);
    out.insert(out.end(), buf.begin(), buf.end());
    *maxLevel = std::max(*maxLevel, e.FifoLevel());
  }
  return out;
}

TEST(FrameEngine, GeometryPerPrecision) {
  const struct {
    LONG p, n, L, M, Ha, R;
    float F;
  } kCases[] = {
      {3, 4096, 4096, 2047, 1365, 8, 3.0f}, {8, 2048, 4096, 2047, 1024, 8, 4.0f},
      {2, 2048, 4096, 2047, 1024, 8, 4.0f}, {4, 2048, 2047, 1023, 512, 4, 4.0f},
      {10, 2048, 3071, 1535, 1536, 6, 2.0f}, {5, 1024, 4095, 2047, 585, 16, 7.0f},
      {7, 1024, 4096, 2047, 512, 16, 8.0f},
  };
  for (const auto& c : kCases) {
    FrameGeometry g{};
    ASSERT_TRUE(FrameGeometryFor(c.p, c.n, &g)) << c.p;
    EXPECT_EQ(g.L, c.L) << c.p;
    EXPECT_EQ(g.M, c.M) << c.p;
    EXPECT_EQ(g.Ha, c.Ha) << c.p;
    EXPECT_EQ(g.Hs, c.Ha) << c.p;
    EXPECT_EQ(g.R, c.R) << c.p;
    EXPECT_EQ(g.F, c.F) << c.p;
    EXPECT_LE(4 * g.L, g.R * c.n) << c.p;  // the 4L ring fits its array
  }
  FrameGeometry g{};
  for (LONG p : {0, 1, 6, 9, 11}) EXPECT_FALSE(FrameGeometryFor(p, 2048, &g)) << p;
  // P = 3, N = 4096: rings of 16384 samples in arrays of 32768 floats.
  FrameGeometryFor(3, 4096, &g);
  EXPECT_EQ(4 * g.L, 16384);
  EXPECT_EQ(g.R * 4096, 32768);

  // Frames per buffer: trunc(S / Hs + 4), + 2 for P 5 and 10 above N 8192.
  EXPECT_EQ(FramesPerBuffer(3, 2048, 2048, 683), 6);
  EXPECT_EQ(FramesPerBuffer(10, 16384, 8192, 12288), 2);
  EXPECT_EQ(FramesPerBuffer(10, 8192, 8192, 6144), 5);
  EXPECT_EQ(FramesPerBuffer(3, 16384, 8192, 5461), 5);
  EXPECT_EQ(FramesPerBuffer(5, 16384, 8192, 9362), 2);
  EXPECT_EQ(FramesPerBuffer(5, 8192, 8192, 4681), 5);
}

// The windows, for every framing code: the analysis window is the Hamming
// half window (exact pi) times sin(i pi / N) / (i pi / N) with pi 3.14159,
// scaled to a sum of 2; the synthesis window takes the hop D for N and the
// reciprocal scale, S / 2, S being the analysis window's sum before scaling.
TEST(FrameEngine, AnalysisAndSynthesisWindowValues) {
  const struct {
    LONG p, n;
  } kCases[] = {{3, 256}, {4, 256}, {8, 256}, {2, 512}, {5, 256}, {7, 256}, {10, 256}, {3, 2048}};
  for (const auto& c : kCases) {
    SpectralFrameEngine e;
    e.resolution = c.n;
    e.precision = c.p;
    ASSERT_TRUE(e.Start(2048)) << c.p;
    const FrameGeometry& g = e.Geometry();
    const LONG a = g.M, d = g.Hs;
    ASSERT_EQ(a, (g.L - 1) / 2) << c.p;
    const double pi = std::acos(-1.0), sincPi = 3.14159;
    std::vector<double> hamming(static_cast<size_t>(a) + 1), analysis(hamming.size()), synthesis(hamming.size());
    double sum = 0.0;
    for (LONG i = 0; i <= a; ++i) {
      hamming[i] = i == 0 ? 1.0 : 0.54 + 0.46 * std::cos(i * pi / a);
      const double x = i * sincPi / c.n, y = i * sincPi / d;
      analysis[i] = hamming[i] * (i == 0 ? 1.0 : std::sin(x) / x);
      synthesis[i] = hamming[i] * (i == 0 ? 1.0 : std::sin(y) / y);
      sum += i == 0 ? analysis[i] : 2.0 * analysis[i];
    }
    ASSERT_GT(sum, 0.0);
    double tapSum = 0.0;
    for (LONG j = -a; j <= a; ++j) {
      const size_t i = static_cast<size_t>(std::abs(j));
      const double wantA = analysis[i] * 2.0 / sum, wantS = synthesis[i] * sum / 2.0;
      ASSERT_NEAR(e.AnalysisTap(j), wantA, 1e-6 * analysis[0] * 2.0 / sum) << c.p << " " << c.n << " tap " << j;
      ASSERT_NEAR(e.SynthesisTap(j), wantS, 1e-6 * sum / 2.0) << c.p << " " << c.n << " tap " << j;
      tapSum += e.AnalysisTap(j);
    }
    EXPECT_NEAR(tapSum, 2.0, 1e-4) << c.p;
    // The edges: Hamming's 0.08 times the sinc there.
    EXPECT_NEAR(e.SynthesisTap(a) / e.SynthesisTap(0), 0.08 * synthesis[a] / hamming[a], 1e-6) << c.p;
  }
}

TEST(FrameEngine, DriftPreRollAndSixteenBitTables) {
  const struct {
    LONG level, hs, drift;
  } kDrift[] = {{2500, 1024, 0}, {7000, 1024, 2}, {1500, 1024, 0}, {-4000, 1024, -1}, {999, 100, -3}, {1000, 100, 0}, {2000, 100, 6}};
  for (const auto& d : kDrift) EXPECT_EQ(FifoDriftCorrection(d.level, d.hs), d.drift) << d.level;
  EXPECT_EQ(FifoDriftCorrection(5000, 0), 0);  // a degenerate hop divides nothing

  const struct {
    LONGLONG start;
    LONG L;
    LONGLONG preRoll;
  } kPreRoll[] = {{100, 4096, 100}, {100000, 4096, 16384}, {20000, 4096, 20000}, {65536, 4096, 16384},
                  {65535, 4096, 65535}, {0, 4096, 0}};
  for (const auto& p : kPreRoll) EXPECT_EQ(FramePreRoll(p.start, p.L), p.preRoll) << p.start;

  const struct {
    float v;
    SHORT out;
  } k16[] = {{40000.0f, 32767}, {-40000.0f, -32767}, {-32768.0f, -32767}, {1.9f, 1}, {-1.9f, -1}, {NAN, 0}};
  for (const auto& c : k16) EXPECT_EQ(FrameOutput16(c.v), c.out) << c.v;
}

// With a kernel that changes nothing the range comes back as it was, to its
// last sample, and nothing outside it changes: noise for the precisions
// whose window fits the FFT size, a constant for all (the longer windows
// alias a changing signal onto the N points by design).
TEST(FrameEngine, OfflineIdentityGivesTheRangeBack) {
  const struct {
    LONG p, n;
    LONGLONG start, length, total;
    bool noise;
  } kCases[] = {
      {3, 2048, 100, 20000, 40000, true},    {3, 2048, 0, 40000, 40000, true},
      {4, 1024, 100000, 10000, 200000, true}, {4, 256, 0, 5000, 5000, true},
      {3, 256, 37, 1900, 4000, true},        {8, 256, 30000, 10000, 40000, false},
      {2, 2048, 100000, 50000, 150000, false}, {10, 256, 0, 40000, 40000, false},
      {10, 2048, 0, 35000, 35000, false},    {5, 256, 0, 400, 400, false},
      {7, 256, 100, 3900, 4000, false},      {3, 4096, 20000, 30000, 60000, true},
  };
  for (const auto& c : kCases) {
    const std::vector<float> a = c.noise ? Noise(static_cast<size_t>(c.total), 1) : std::vector<float>(c.total, 1000.0f);
    const std::vector<float> b = c.noise ? Noise(static_cast<size_t>(c.total), 2) : std::vector<float>(c.total, -700.0f);
    MemIo io(a, b);
    const std::vector<float> before[2] = {a, b};
    SpectralFrameEngine e;
    e.resolution = c.n;
    e.precision = c.p;
    ASSERT_EQ(e.RunOffline(io, c.start, c.length, c.total), 1) << c.p;
    EXPECT_EQ(e.PreRoll(), FramePreRoll(c.start, e.Geometry().L));
    for (int ch = 0; ch < 2; ++ch)
      for (LONGLONG i = 0; i < c.total; ++i) {
        const float want = before[ch][static_cast<size_t>(i)], got = io.ch_[ch][static_cast<size_t>(i)];
        if (i < c.start || i >= c.start + c.length)
          ASSERT_EQ(got, want) << "P " << c.p << " outside at " << i;
        else
          ASSERT_NEAR(got, want, 0.02f) << "P " << c.p << " N " << c.n << " ch " << ch << " at " << i;
      }
  }
}

// A halving kernel shows which samples were written: all of the range,
// its last sample too, and none outside it.
TEST(FrameEngine, OfflineRunWritesTheWholeRangeAndNothingElse) {
  Curve half{0, 0.5f};
  for (LONGLONG start : {0LL, 100LL, 70000LL}) {
    const LONGLONG length = 9000, total = 90000;
    MemIo io(std::vector<float>(total, 2000.0f), std::vector<float>(total, -2000.0f));
    SpectralFrameEngine e;
    e.kernel = CurveKernel;
    e.kernelUser = &half;
    ASSERT_EQ(e.RunOffline(io, start, length, total), 1);
    for (LONGLONG i = 0; i < total; ++i) {
      const bool inside = i >= start && i < start + length;
      ASSERT_NEAR(io.ch_[0][static_cast<size_t>(i)], inside ? 1000.0f : 2000.0f, 0.05f) << start << " " << i;
      ASSERT_NEAR(io.ch_[1][static_cast<size_t>(i)], inside ? -1000.0f : -2000.0f, 0.05f) << start << " " << i;
    }
  }
}

// Real time: the input delayed by 2L frames plus the FIFO's Ha frames,
// for buffers shorter and longer than a hop; the FIFO level stays within
// two hops, so the drift correction stays 0.
TEST(FrameEngine, RealtimeIdentityIsTheInputDelayed) {
  const struct {
    LONG p, n, block;
  } kCases[] = {{3, 2048, 1024}, {3, 2048, 4096}, {4, 2048, 512}, {3, 4096, 700}, {4, 1024, 2048}};
  for (const auto& c : kCases) {
    const std::vector<float> noise = Noise(2 * 60000, 7);
    std::vector<SHORT> in(noise.begin(), noise.end());
    SpectralFrameEngine e;
    e.resolution = c.n;
    e.precision = c.p;
    e.primeFifo = 1;
    LONG maxLevel = 0;
    const std::vector<SHORT> out = RunRealtime(e, in, c.block, &maxLevel);
    const LONG delay = 2 * e.Geometry().L + e.Geometry().Ha;
    ASSERT_GT(out.size(), 2 * static_cast<size_t>(delay));
    for (size_t i = 0; i < 2 * static_cast<size_t>(delay) - 2 * e.Geometry().Ha; ++i) ASSERT_EQ(out[i], 0) << i;
    for (size_t i = 2 * static_cast<size_t>(delay); i < out.size(); ++i)
      ASSERT_NEAR(out[i], in[i - 2 * static_cast<size_t>(delay)], 1) << "P " << c.p << " block " << c.block << " at " << i;
    EXPECT_LE(maxLevel, 2 * e.Geometry().Ha) << c.p;
    EXPECT_EQ(e.DriftCorrection(), 0);
  }
}

// A source that always has input (the effect pulling ahead): the frame
// budget trunc(S / Hs + 4) / 2 minus the drift correction makes at most two
// frames per 1024-frame buffer, and the drift control holds the FIFO level
// near its band instead of letting it grow by 684 values a buffer.
TEST(FrameEngine, DriftControlHoldsTheFifoLevelWithAPullingSource) {
  SpectralFrameEngine e;
  std::vector<SHORT> source(2 * 4096, 100);
  auto always = [](void* user, void* dst, DWORD bytes) {
    std::memcpy(dst, static_cast<std::vector<SHORT>*>(user)->data(), bytes);
    return true;
  };
  std::vector<SHORT> buf(2048);
  LONG lowest = 1 << 30, highest = 0, most = 0, fewest = 99;
  for (int call = 0; call < 400; ++call) {
    ASSERT_EQ(e.RunRealtime(always, &source, 2048, buf.data(), nullptr), 1);
    const LONG made = e.FramesLastCall() - 1;  // the counter also counts the frame that ended the loop
    most = std::max(most, made);
    fewest = std::min(fewest, made);
    if (call > 20) {
      lowest = std::min(lowest, e.FifoLevel());
      highest = std::max(highest, e.FifoLevel());
    }
  }
  EXPECT_EQ(most, 2);
  EXPECT_GE(fewest, 1);
  EXPECT_GE(lowest, 0);
  EXPECT_LT(highest, 2000 + 3 * 2 * 683);
}

// Float output is the FIFO value times 2^-15; input of floats is scaled by 32768.
TEST(FrameEngine, RealtimeFloatBuffers) {
  SpectralFrameEngine e;
  e.outputFloat = 1;
  e.primeFifo = 1;
  const LONG block = 1024;
  std::vector<float> in(2 * 40000);
  for (size_t i = 0; i < in.size(); ++i) in[i] = 0.25f * std::sin(0.01f * static_cast<float>(i / 2)) * (i % 2 ? -1.0f : 1.0f);
  struct FloatFeed {
    const std::vector<float>* data;
    size_t pos = 0, avail = 0;
    static bool Fetch(void* user, void* dst, DWORD bytes) {
      auto* f = static_cast<FloatFeed*>(user);
      const size_t n = bytes / 4;
      if (f->avail - f->pos < n) return false;
      std::memcpy(dst, f->data->data() + f->pos, bytes);
      f->pos += n;
      return true;
    }
  } feed{&in};
  std::vector<float> out, buf(2 * block);
  for (size_t f = 0; f + block <= in.size() / 2; f += block) {
    feed.avail = 2 * (f + block);
    ASSERT_EQ(e.RunRealtime(FloatFeed::Fetch, &feed, 2 * block, nullptr, buf.data()), 1);
    out.insert(out.end(), buf.begin(), buf.end());
  }
  const size_t d = 2 * static_cast<size_t>(2 * e.Geometry().L + e.Geometry().Ha);
  for (size_t i = d; i < out.size(); ++i) ASSERT_NEAR(out[i], in[i - d], 1e-4f) << i;
}

// Arrays that cannot be allocated: the run reports it and changes nothing;
// the next run with room allocates again.
TEST(FrameEngine, AllocationFailureIsReportedAndLeavesTheAudio) {
  const std::vector<float> a = Noise(20000, 3);
  MemIo io(a, a);
  SpectralFrameEngine e;
  e.fifoLength = 0x20000000;  // refused by the allocator
  EXPECT_EQ(e.RunOffline(io, 0, 20000, 20000), 0);
  EXPECT_FALSE(e.Allocated());
  EXPECT_EQ(io.ch_[0], a);
  std::vector<SHORT> block(2048, 1234);
  EXPECT_EQ(e.RunRealtime(Feed::Fetch, nullptr, 2048, block.data(), nullptr), 0);
  EXPECT_EQ(block, std::vector<SHORT>(2048, 1234));
  e.fifoLength = 0;
  Curve half{0, 0.5f};
  e.kernel = CurveKernel;
  e.kernelUser = &half;
  EXPECT_EQ(e.RunOffline(io, 0, 20000, 20000), 1);
  EXPECT_TRUE(e.Allocated());
  EXPECT_NEAR(io.ch_[0][10000], a[10000] * 0.5f, 0.05f);
}

// Escape ends the loop after the current frame: the range is processed
// from its start up to the last emitted sample, the rest keeps its values.
TEST(FrameEngine, EscapeLeavesTheRangePartlyProcessed) {
  struct Stopper {
    Curve half{0, 0.5f};
    std::atomic<LONG> run{1};
    int frames = 0;
    static void Kernel(void* user, float* block, LONG n, int channel) {
      auto* s = static_cast<Stopper*>(user);
      CurveKernel(&s->half, block, n, channel);
      if (channel == 0 && ++s->frames == 20) s->run = 0;
    }
  } stop;
  const LONGLONG total = 60000;
  MemIo io(std::vector<float>(total, 3000.0f), {});
  SpectralFrameEngine e;
  e.kernel = Stopper::Kernel;
  e.kernelUser = &stop;
  e.keepRunning = &stop.run;
  ASSERT_EQ(e.RunOffline(io, 0, total, total), 1);
  EXPECT_EQ(stop.frames, 20);
  EXPECT_NEAR(io.ch_[0][0], 1500.0f, 0.05f);
  EXPECT_NEAR(io.ch_[0][5000], 1500.0f, 0.05f);
  EXPECT_EQ(io.ch_[0][total - 1], 3000.0f);
  const auto first = std::find(io.ch_[0].begin(), io.ch_[0].end(), 3000.0f) - io.ch_[0].begin();
  EXPECT_GT(first, 10000);  // 20 frames of 683
  EXPECT_LT(first, 14000);
}

class FrameEngineAgreement : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    engineParams = SpectralParams{};
    engineState = SpectralState{};
    g_Engine.enginePreview = 0;
    g_Curves.curvesFirstUse = 1;
    g_KeepRunning = 1;
  }
  void TearDown() override {
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    g_Curves.curvesFirstUse = 1;
    ProjectFileFixture::TearDown();
  }
  static std::string Temp(const std::string& name) {
    const char* t = std::getenv("TMPDIR");
    return std::string(t && *t ? t : "/tmp") + "/" + name;
  }
  static void Save(const std::string& path, const std::vector<float>& v) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(v.data(), 4, v.size(), f);
    std::fclose(f);
  }
};

// One range through three paths: the offline spectral engine of the FFT
// filter command, this engine offline, and this engine in real time (its
// output re-aligned by its delay). Identity and a fixed curve that halves
// the bins from 100 up; numpy compares the outputs.
TEST_F(FrameEngineAgreement, OfflineAndRealtimeAgreeOnIdentityAndAFixedCurve) {
  const LONG n = 2048, frames = 60000;
  const LONGLONG start = 8000, length = 40000;
  std::vector<float> input(frames);
  {
    const std::vector<float> noise = Noise(frames, 11, 3000.0f);
    for (LONG i = 0; i < frames; ++i)
      input[static_cast<size_t>(i)] =
          std::round(noise[static_cast<size_t>(i)] + 8000.0f * std::sin(2.0f * 3.14159265f * 440.0f * i / 44100.0f));
  }
  for (float high : {1.0f, 0.5f}) {
    Curve curve{100, high, false};
    // The offline engine of the command.
    engineParams.Resolution = n;
    engineParams.Filter_Precision = 3;
    ProjektInfo* p = MakeRamWave("agree", frames, false);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : input) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
    ASSERT_TRUE(PrepareSpectralCurves());
    for (LONG k = 0; k < n / 2; ++k) g_Curves.filterGain[1][k] = k < curve.cut ? 1.0f : high;
    ASSERT_EQ(ApplyFftFilter(p, p, start, start + length, 1), 1);
    std::vector<float> command(static_cast<size_t>(length));
    VPointer* r = CreatePointer(si, start, 0, __FILE__, __LINE__, 0);
    for (float& x : command) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);

    // This engine offline.
    MemIo io(input, {});
    SpectralFrameEngine off;
    off.resolution = n;
    off.kernel = CurveKernel;
    off.kernelUser = &curve;
    ASSERT_EQ(off.RunOffline(io, start, length, frames), 1);
    std::vector<float> offline(io.ch_[0].begin() + start, io.ch_[0].begin() + start + length);

    // This engine in real time, from the start of the sample.
    std::vector<SHORT> stereo(2 * static_cast<size_t>(frames) + 2 * 20000);
    for (LONG i = 0; i < frames; ++i)
      stereo[2 * static_cast<size_t>(i)] = stereo[2 * static_cast<size_t>(i) + 1] = static_cast<SHORT>(input[static_cast<size_t>(i)]);
    SpectralFrameEngine rt;
    rt.resolution = n;
    rt.primeFifo = 1;
    rt.kernel = CurveKernel;
    rt.kernelUser = &curve;
    LONG level = 0;
    const std::vector<SHORT> played = RunRealtime(rt, stereo, 1024, &level);
    const size_t delay = static_cast<size_t>(2 * rt.Geometry().L + rt.Geometry().Ha);
    std::vector<float> realtime(static_cast<size_t>(length));
    for (LONGLONG i = 0; i < length; ++i) realtime[static_cast<size_t>(i)] = played.at(2 * (static_cast<size_t>(start + i) + delay));

    const std::string tag = high == 1.0f ? "identity" : "curve";
    Save(Temp(tag + "-in.f32"), std::vector<float>(input.begin() + start, input.begin() + start + length));
    Save(Temp(tag + "-command.f32"), command);
    Save(Temp(tag + "-offline.f32"), offline);
    Save(Temp(tag + "-realtime.f32"), realtime);
    const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/frame_agreement.py " + Temp(tag + "-in.f32") + " " +
                            Temp(tag + "-command.f32") + " " + Temp(tag + "-offline.f32") + " " +
                            Temp(tag + "-realtime.f32") + " " + std::to_string(curve.cut) + " " + std::to_string(high);
    FILE* py = popen(cmd.c_str(), "r");
    ASSERT_TRUE(py);
    char line[512] = {};
    std::string report;
    while (std::fgets(line, sizeof line, py)) report += line;
    const int status = pclose(py);
    std::printf("%s: %s", tag.c_str(), report.c_str());
    EXPECT_EQ(status, 0) << tag << ": " << report;
  }
}

}  // namespace
