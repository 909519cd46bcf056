// The multiband stereo enhancer: crossover orders and designs, the FIR
// designs they use, the three-band split with its realignment (the bands
// sum back to the input; a band's width changes that band only, measured
// with numpy), solo and bypass, silence where nothing can be processed,
// and the editor's redesign swapped in between two blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "host/kernel/Sync.h"
#include "trelvo/AudioEffects/DspEffects.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/EnhancerKernels.h"
#include "trelvo/dsp/FirDesign.h"
#include "trelvo/store/Progress.h"

namespace {

TEST(EnhancerCrossovers, OrdersAndEdges) {
  const struct {
    LONG rate, f1, f2, quality, n1, n2;
  } kCases[] = {
      {44100, 400, 8000, 1, 85, 5},   {44100, 400, 8000, 2, 107, 5}, {44100, 400, 8000, 3, 127, 5},
      {44100, 1000, 5000, 2, 43, 7},  {44100, 0, 0, 2, 499, 187},    // edges clamped, counts bounded
      {44100, 20000, 20000, 3, 7, 5}, {48000, 75, 125, 3, 499, 223},
  };
  for (const auto& k : kCases) {
    const EnhancerOrders o = EnhancerCrossoverOrders(k.rate, k.f1, k.f2, k.quality);
    EXPECT_EQ(o.n1, k.n1) << k.f1 << "/" << k.f2 << " q" << k.quality;
    EXPECT_EQ(o.n2, k.n2) << k.f1 << "/" << k.f2 << " q" << k.quality;
    EXPECT_EQ(o.n1 % 2, 1);
    EXPECT_EQ(o.n2 % 2, 1);
    EXPECT_LE(o.stop1, 0.476f);
    EXPECT_GE(o.pass1, 1e-8f);
  }
  const EnhancerOrders o = EnhancerCrossoverOrders(44100, 400, 8000, 2);
  EXPECT_NEAR(o.u, 22.627, 0.001);
  EXPECT_NEAR(o.a, 11.814, 0.001);
  // The crossover lies midway between the edges.
  EXPECT_NEAR((o.pass1 + o.stop1) / 2 * 44100, 400.0, 0.5);
  // freq1 above freq2 is designed as freq1 = freq2.
  const EnhancerOrders swapped = EnhancerCrossoverOrders(44100, 9000, 3000, 2);
  EXPECT_FLOAT_EQ(swapped.pass1, swapped.pass2);
}

// The magnitude response of taps at a frequency (fraction of the rate).
double Gain(const float* taps, int n, double f) {
  double re = 0, im = 0;
  for (int i = 0; i < n; ++i) {
    re += taps[i] * std::cos(2 * M_PI * f * i);
    im -= taps[i] * std::sin(2 * M_PI * f * i);
  }
  return std::hypot(re, im);
}

TEST(EnhancerCrossovers, FirDesigns) {
  // Windowed sinc: sums to 0.9999, symmetric, passes below and stops above.
  for (int n : {7, 85, 107, 499}) {
    std::vector<float> t(static_cast<size_t>(n));
    DesignWindowedSincLowpass(t.data(), n, 0.01f, 0.1f);
    EXPECT_NEAR(std::accumulate(t.begin(), t.end(), 0.0), 0.9999, 1e-5) << n;
    for (int i = 0; i < n; ++i) ASSERT_FLOAT_EQ(t[static_cast<size_t>(i)], t[static_cast<size_t>(n - 1 - i)]) << n;
  }
  // Equiripple: the stop band's ripples are level, the pass band near 1.
  const EnhancerOrders o = EnhancerCrossoverOrders(44100, 1000, 5000, 2);
  float eq[kEnhancerTaps] = {};
  ASSERT_TRUE(DesignEquirippleLowpass(eq, o.n2, o.pass2, o.stop2));
  for (int i = 0; i < o.n2; ++i) EXPECT_FLOAT_EQ(eq[i], eq[o.n2 - 1 - i]);
  EXPECT_NEAR(Gain(eq, o.n2, 0.0), 1.0, 0.15);
  float longer[60] = {};
  ASSERT_TRUE(DesignEquirippleLowpass(longer, 41, 0.1f, 0.15f));
  double worstPass = 0, worstStop = 0;
  for (double f = 0; f <= 0.1; f += 0.001) worstPass = std::max(worstPass, std::fabs(Gain(longer, 41, f) - 1));
  for (double f = 0.15; f <= 0.5; f += 0.001) worstStop = std::max(worstStop, Gain(longer, 41, f));
  // Weight 2 in the pass band: its error is half the stop band's.
  EXPECT_NEAR(worstPass, worstStop / 2, worstStop * 0.1);
  EXPECT_LT(worstStop, 0.05);
  // Counts outside 2..500 are held.
  std::vector<float> big(600, 7.0f);
  ASSERT_TRUE(DesignEquirippleLowpass(big.data(), 1000, 0.1f, 0.2f));
  EXPECT_EQ(big[500], 7.0f);
  EXPECT_NE(big[499], 7.0f);
}

EnhancerSettings Multiband(LONG f1, LONG f2, LONG quality) {
  EnhancerSettings s;
  s.multiband = 1;
  s.freq1 = f1;
  s.freq2 = f2;
  s.quality = quality;
  return s;
}

TEST(EnhancerCrossovers, RedesignOnlyWhenEdgesChange) {
  EnhancerDesign d;
  EnhancerSettings s = Multiband(400, 8000, 2);
  DesignEnhancerCrossovers(d, s, 44100, false, true);
  EXPECT_EQ(d.n1, 107);
  EXPECT_EQ(d.fft1, 1);
  EXPECT_EQ(d.redesigned1, 1);
  EXPECT_EQ(d.redesigned2, 1);
  StoreEnhancerSnapshot(d, s);
  // Only the graph's scales change: reported, the taps untouched.
  s.scaleX = 1;
  float params[20] = {2, 400, 8000, 2, 1, 1, 15, 1, 0, 0, 0, 0, 100, 100, 100, 100, 100, 100, 0, 0};
  EXPECT_TRUE(EnhancerDesignChanged(d, params));
  const std::vector<float> before(d.taps1, d.taps1 + kEnhancerTaps);
  DesignEnhancerCrossovers(d, s, 44100, false, true);
  EXPECT_EQ(d.redesigned1, 0);
  EXPECT_EQ(d.redesigned2, 0);
  EXPECT_EQ(std::vector<float>(d.taps1, d.taps1 + kEnhancerTaps), before);
  StoreEnhancerSnapshot(d, s);
  EXPECT_FALSE(EnhancerDesignChanged(d, params));
  // The curves: Low passes the bass, High the treble, the crossings are near
  // the crossover frequencies.
  EXPECT_NEAR(d.low[2], kEnhancerSpektrMax, kEnhancerSpektrMax * 0.02);
  EXPECT_LT(d.low[600], kEnhancerSpektrMax * 0.05);
  // (The transitions span the pass to the stop edge, 34 to 768 Hz and
  // 677 Hz to 15.3 kHz here.)
  EXPECT_GT(d.bands[3], 34);
  EXPECT_LT(d.bands[3], 768);
  EXPECT_GT(d.bands[4], 677);
  EXPECT_LT(d.bands[4], 15300);
  EXPECT_LT(d.bands[3], d.bands[4]);
  // A stored design keeps its taps.
  EnhancerDesign stored;
  std::fill(stored.taps1, stored.taps1 + kEnhancerTaps, 0.25f);
  DesignEnhancerCrossovers(stored, Multiband(1000, 5000, 2), 44100, true, false);
  EXPECT_EQ(stored.taps1[3], 0.25f);
  EXPECT_EQ(stored.designedMultiband, 1);
  EXPECT_EQ(stored.n1, 43);
  // Multiband off: flat curves.
  EnhancerDesign off;
  DesignEnhancerCrossovers(off, EnhancerSettings{}, 44100, false, true);
  EXPECT_EQ(off.mid[100], kEnhancerSpektrMax);
}

// Interleaved stereo noise on the 16-bit scale, the channels partly alike.
std::vector<float> StereoNoise(size_t frames, unsigned seed) {
  std::mt19937 g(seed);
  std::normal_distribution<float> n(0.0f, 0.1f);
  std::vector<float> v(2 * frames);
  for (size_t i = 0; i < frames; ++i) {
    const float common = n(g), left = n(g), right = n(g);
    v[2 * i] = std::clamp(common + left, -0.9f, 0.9f);
    v[2 * i + 1] = std::clamp(common - right, -0.9f, 0.9f);
  }
  return v;
}

// A float input that delivers `source` from the start, then nothing.
struct Feed {
  const std::vector<float>* source;
  size_t at = 0;
  static bool Pull(void* user, void* dst, DWORD bytes) {
    auto* f = static_cast<Feed*>(user);
    const size_t floats = bytes / 4;
    if (f->at + floats > f->source->size()) return false;
    std::copy(f->source->begin() + static_cast<long>(f->at), f->source->begin() + static_cast<long>(f->at + floats),
              static_cast<float*>(dst));
    f->at += floats;
    return true;
  }
};

struct Chain {
  EnhancerDesign design;
  EnhancerProcessor processor;
  float params[20] = {2, 400, 8000, 2, 2, 1, 15, 1, 0, 0, 0, 0, 100, 100, 100, 100, 100, 100, 0, 0};
  long long maxFill = 0;  // the Bass ring's unread frames after a block, at most

  explicit Chain(LONG f1 = 400, LONG f2 = 8000, LONG quality = 2) {
    params[1] = static_cast<float>(f1);
    params[2] = static_cast<float>(f2);
    params[3] = static_cast<float>(quality);
    DesignEnhancerCrossovers(design, EnhancerSettingsFromParams(params), 44100, false, false);
    StoreEnhancerSnapshot(design, EnhancerSettingsFromParams(params));
    EXPECT_TRUE(processor.Allocate(1024));
    processor.InitFirStates(design);
  }
  // Processes `input` in blocks of `block` frames; the output as floats.
  std::vector<float> Process(const std::vector<float>& input, LONG block, size_t frames) {
    Feed feed{&input};
    std::vector<float> out(2 * frames, 7.0f);
    for (size_t at = 0; at < frames; at += static_cast<size_t>(block)) {
      const LONG n = static_cast<LONG>(std::min<size_t>(static_cast<size_t>(block), frames - at));
      processor.ProcessBlock(design, params, true, at == 0, n, out.data() + 2 * at, Feed::Pull, &feed);
      maxFill = std::max(maxFill, processor.Ring(0).Fill());
    }
    return out;
  }
};

TEST(EnhancerMultiband, TheBandsSumBackToTheInput) {
  g_KeepRunning = 1;
  const size_t frames = 44100;
  const std::vector<float> input = StereoNoise(frames + 20000, 3);
  const struct {
    LONG f1, f2, quality, block;
  } kCases[] = {{400, 8000, 2, 1024}, {1000, 5000, 2, 1000}, {400, 8000, 3, 4410}, {75, 19000, 1, 512},
                {400, 8000, 2, 10000}};  // a block longer than one call takes
  for (const auto& k : kCases) {
    Chain run(k.f1, k.f2, k.quality);
    const std::vector<float> out = run.Process(input, k.block, frames);
    // Realigned to the input time: no delay, only float rounding.
    double worst = 0;
    for (size_t i = 0; i < 2 * frames; ++i) worst = std::max(worst, static_cast<double>(std::fabs(out[i] - input[i])));
    EXPECT_LT(worst, 2e-5) << k.f1 << "/" << k.f2 << " q" << k.quality << " block " << k.block;
    // A new start (reset) begins again from silence: the same output.
    EXPECT_EQ(run.Process(input, k.block, frames), out) << "block " << k.block;
    // Whole chunks are pulled ahead only while the Bass ring holds at most
    // 4500 unread frames: after a block it never holds a chunk more.
    EXPECT_LE(run.maxFill, 4500 + kEnhancerChunk) << "block " << k.block;
  }
}

std::string TempDir() {
  char name[] = "/tmp/enhancer-test-XXXXXX";
  return mkdtemp(name) ? name : "";
}

void WriteFloats(const std::string& path, const std::vector<float>& v, size_t floats) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(v.data()),
                                              static_cast<std::streamsize>(floats * sizeof(float)));
}

// numpy's distance of the measured transfer from the band model
// (enhancer_bands.py): the largest deviation, and the largest change where
// the band's own response is below 1 %.
std::pair<double, double> ModelDistance(const std::vector<float>& in, const std::vector<float>& out, size_t frames,
                                        const EnhancerDesign& d, int band, float width) {
  const std::string dir = TempDir();
  WriteFloats(dir + "/in.f32", in, 2 * frames);
  WriteFloats(dir + "/out.f32", out, 2 * frames);
  WriteFloats(dir + "/h1.f32", std::vector<float>(d.taps1, d.taps1 + d.n1), static_cast<size_t>(d.n1));
  WriteFloats(dir + "/h2.f32", std::vector<float>(d.taps2, d.taps2 + d.n2), static_cast<size_t>(d.n2));
  const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/enhancer_bands.py " + dir + "/in.f32 " + dir +
                          "/out.f32 " + dir + "/h1.f32 " + dir + "/h2.f32 " + std::to_string(band) + " " +
                          std::to_string(width);
  std::pair<double, double> r(1e9, 1e9);
  if (FILE* pipe = popen(cmd.c_str(), "r")) {
    if (std::fscanf(pipe, "%lf %lf", &r.first, &r.second) != 2) r = {1e9, 1e9};
    pclose(pipe);
  }
  std::filesystem::remove_all(dir);
  return r;
}

TEST(EnhancerMultiband, ABandsWidthChangesThatBandOnly) {
  g_KeepRunning = 1;
  const size_t frames = 65536;
  const std::vector<float> input = StereoNoise(frames + 20000, 5);
  const struct {
    LONG f1, f2;
    int band;
    float width;
  } kCases[] = {{400, 8000, 0, 0.0f},  {400, 8000, 1, 0.0f},  {400, 8000, 2, 0.0f},
                {100, 16000, 1, 200.0f}, {1000, 5000, 2, 150.0f}, {1000, 5000, 0, 60.0f}};
  for (const auto& k : kCases) {
    Chain run(k.f1, k.f2, 2);
    run.params[9] = 1;  // direction pan: width moves between mid and side
    run.params[12 + k.band] = k.width;
    const std::vector<float> out = run.Process(input, 2048, frames);
    const auto [worst, outside] = ModelDistance(input, out, frames, run.design, k.band, k.width);
    // Within 1.2 % of the largest gain change the width makes (measured: at
    // most 0.019 for a change of 5/3); where the band does not reach (its
    // response below 1 %) the transfer stays within the same figure of 1.
    const double d = (100.0 - k.width) / 100.0, g = 1.0 - d / 3.0;
    const double change = std::max({1.0, std::fabs(g * (1 + d) - 1), std::fabs(g * (1 - d) - 1)});
    EXPECT_LT(worst, 0.012 * change) << k.f1 << "/" << k.f2 << " band " << k.band << " width " << k.width;
    EXPECT_LT(outside, 0.012 * change) << k.f1 << "/" << k.f2 << " band " << k.band << " width " << k.width;
  }
}

// The same width and pan in every band is the same as processing the whole
// signal at once: the bands add up linearly.
TEST(EnhancerMultiband, OneSettingInAllBandsIsTheWholeSignalsSetting) {
  g_KeepRunning = 1;
  const size_t frames = 16384;
  const std::vector<float> input = StereoNoise(frames + 20000, 11);
  const struct {
    float width, pan;
    LONG mode, oldVip;
  } kCases[] = {{150, 40, 1, 0}, {30, 170, 0, 0}, {0, 100, 0, 1}, {200, 0, 1, 1}};
  for (const auto& k : kCases) {
    Chain run;
    run.params[9] = static_cast<float>(k.mode);
    run.params[19] = static_cast<float>(k.oldVip);
    for (int b = 0; b < 3; ++b) {
      run.params[12 + b] = k.width;
      run.params[15 + b] = k.pan;
    }
    const std::vector<float> out = run.Process(input, 1024, frames);
    std::vector<float> whole(input.begin(), input.begin() + static_cast<long>(2 * frames));
    for (float& v : whole) v *= 32768.0f;
    EnhancerBandStereo(whole.data(), static_cast<LONG>(frames), k.width, k.pan, k.mode, k.oldVip);
    double worst = 0;
    for (size_t i = 0; i < 2 * frames; ++i)
      worst = std::max(worst, std::fabs(static_cast<double>(out[i]) - whole[i] / 32768.0));
    EXPECT_LT(worst, 5e-5) << k.width << " " << k.pan << " mode " << k.mode;
  }
}

TEST(EnhancerMultiband, SoloBypassAndSilence) {
  g_KeepRunning = 1;
  const size_t frames = 8192;
  const std::vector<float> input = StereoNoise(frames + 20000, 9);
  auto energy = [&](const std::vector<float>& v) {
    double e = 0;
    for (size_t i = 0; i < 2 * frames; ++i) e += static_cast<double>(v[i]) * v[i];
    return e;
  };
  Chain all;
  const double total = energy(all.Process(input, 1024, frames));
  // Solo of each band: that band only; the three add up to the whole.
  double sum = 0;
  std::vector<float> bands[3];
  for (int b = 1; b <= 3; ++b) {
    Chain solo;
    solo.params[10] = 1;
    solo.params[11] = static_cast<float>(b);
    bands[b - 1] = solo.Process(input, 1024, frames);
    const double e = energy(bands[b - 1]);
    EXPECT_GT(e, 0.0);
    EXPECT_LT(e, total) << b;
  }
  for (size_t i = 0; i < 2 * frames; ++i) sum = std::max(sum, std::fabs(static_cast<double>(bands[0][i] + bands[1][i] + bands[2][i] - input[i])));
  EXPECT_LT(sum, 2e-5);
  // Bypass: solo is ignored and every width too.
  Chain bypass;
  bypass.params[10] = 1;
  bypass.params[11] = 2;
  bypass.params[18] = 1;
  bypass.params[12] = 0;
  const std::vector<float> through = bypass.Process(input, 1024, frames);
  for (size_t i = 0; i < 2 * frames; ++i) ASSERT_NEAR(through[i], input[i], 2e-5) << i;
  // A soloed band outside 1..3: silence, not the block's old contents.
  for (float outside : {0.0f, 4.0f}) {
    Chain none;
    none.params[10] = 1;
    none.params[11] = outside;
    const std::vector<float> out = none.Process(input, 1024, frames);
    EXPECT_EQ(energy(out), 0.0) << outside;
  }
  // The input runs dry: what follows is silence, not the last chunk again.
  const std::vector<float> shortInput(input.begin(), input.begin() + 2 * 6144);
  Chain dry;
  const std::vector<float> out = dry.Process(shortInput, 1024, frames);
  // (Rounding of the FFT convolution is all that is left.)
  for (size_t i = 2 * 6144; i < 2 * frames; ++i) ASSERT_LT(std::fabs(out[i]), 1e-6f) << i;
  // Filters never set up: the block is silence.
  EnhancerDesign d;
  EnhancerProcessor p;
  ASSERT_TRUE(p.Allocate(1024));
  std::vector<SHORT> out16(2048, 1234);
  Feed feed{&input};
  p.ProcessBlock(d, all.params, false, true, 1024, out16.data(), Feed::Pull, &feed);
  for (SHORT v : out16) ASSERT_EQ(v, 0);
}

TEST(EnhancerMultiband, SixteenBitBlocksAndClamping) {
  g_KeepRunning = 1;
  Chain run;
  run.params[12] = run.params[13] = run.params[14] = 200;  // widest: the side doubled and more
  std::vector<SHORT> in(2 * 20000);
  for (size_t i = 0; i < in.size(); i += 2) {
    in[i] = 30000;
    in[i + 1] = -30000;
  }
  struct Feed16 {
    const std::vector<SHORT>* source;
    size_t at = 0;
    static bool Pull(void* user, void* dst, DWORD bytes) {
      auto* f = static_cast<Feed16*>(user);
      const size_t n = bytes / 2;
      if (f->at + n > f->source->size()) return false;
      std::copy(f->source->begin() + static_cast<long>(f->at), f->source->begin() + static_cast<long>(f->at + n),
                static_cast<SHORT*>(dst));
      f->at += n;
      return true;
    }
  } feed{&in};
  std::vector<SHORT> out(2 * 4096);
  run.processor.ProcessBlock(run.design, run.params, false, true, 4096, out.data(), Feed16::Pull, &feed);
  // Past the filters' start: held to +-32767, never -32768.
  for (size_t i = 2 * 1000; i < out.size(); i += 2) {
    ASSERT_EQ(out[i], 32767) << i;
    ASSERT_EQ(out[i + 1], -32767) << i;
  }
}

// 16-bit blocks in and out: the bands give the input back to the sample.
TEST(EnhancerMultiband, SixteenBitBandsSumBackToTheSample) {
  g_KeepRunning = 1;
  Chain run;
  std::mt19937 g(2);
  std::uniform_int_distribution<int> n(-20000, 20000);
  std::vector<SHORT> in(2 * 60000);
  for (SHORT& v : in) v = static_cast<SHORT>(n(g));
  struct Feed16 {
    const std::vector<SHORT>* source;
    size_t at = 0;
    static bool Pull(void* user, void* dst, DWORD bytes) {
      auto* f = static_cast<Feed16*>(user);
      const size_t count = bytes / 2;
      if (f->at + count > f->source->size()) return false;
      std::copy(f->source->begin() + static_cast<long>(f->at), f->source->begin() + static_cast<long>(f->at + count),
                static_cast<SHORT*>(dst));
      f->at += count;
      return true;
    }
  } feed{&in};
  const LONG frames = 36000, block = 9000;  // blocks split into pieces
  std::vector<SHORT> out(2 * static_cast<size_t>(frames), 12345);
  for (LONG at = 0; at < frames; at += block)
    run.processor.ProcessBlock(run.design, run.params, false, at == 0, block, out.data() + 2 * at, Feed16::Pull, &feed);
  int worst = 0;
  for (size_t i = 0; i < out.size(); ++i) worst = std::max(worst, std::abs(out[i] - in[i]));
  EXPECT_LE(worst, 1);  // truncation toward zero of the float sum
}

// A block in progress (this thread holds the enhancer's lock) while another
// thread makes a change: 300 ms later the change must still be waiting.
// End() lets the block finish and waits for the change.
struct ChangeDuringABlock {
  TDspEngineContext* c;
  std::atomic<bool> changed{false};
  std::thread other;
  template <typename Change>
  ChangeDuringABlock(TDspEngineContext* context, Change change) : c(context) {
    WaitForSingleObject(c->EnhancerState->EnhancerLock, INFINITE);
    other = std::thread([this, change] {
      change();
      changed = true;
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (!changed && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    EXPECT_FALSE(changed.load()) << "the change went in during the block";
  }
  void End() {
    if (!other.joinable()) return;
    ReleaseMutex(c->EnhancerState->EnhancerLock);
    other.join();
  }
  ~ChangeDuringABlock() { End(); }
};

// The editor's redesign waits for the block in progress: while the lock is
// held the filters keep their taps, after it the new ones are in.
TEST(EnhancerMultiband, TheEditorsRedesignWaitsForTheBlock) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  if (!engine) {
    std::vector<float> b(64);
    e->FillAudioBuffer(b.data(), 256);
    engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  }
  ASSERT_TRUE(engine);
  TDspEngineContext* c = engine->Context;
  c->Params->DspSetEnhancerParam("twochannel", 1, 0);
  UpdateEnhancerDesign(c, 44100);
  const EnhancerDesign* d = EnhancerDesignOf(c);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->n1, 107);
  EXPECT_EQ(d->designedMultiband, 1);
  // The taps are kept with the effect.
  const float* kof1 = c->Params->DspGetEnhancerBuffer(0, kEnhancerTaps * 4);
  ASSERT_TRUE(kof1);
  EXPECT_EQ(std::vector<float>(kof1, kof1 + kEnhancerTaps), std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps));
  const std::vector<float> before(d->taps1, d->taps1 + kEnhancerTaps);

  c->Params->DspSetEnhancerParam("freq1", 1000, 0);
  ChangeDuringABlock block(c, [c] { UpdateEnhancerDesign(c, 44100); });
  EXPECT_EQ(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), before);
  block.End();
  EXPECT_EQ(d->n1, 43);
  EXPECT_NE(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), before);
  e->CloseEffect();
}

// The mode switched on while the effect plays: the crossovers are designed
// for it and their taps go in (and are kept with the effect) only between
// blocks, never while one is processed.
TEST(EnhancerMultiband, AModeChangeWhilePlayingSwapsTheTapsInBetweenBlocks) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  TDspEngineContext* c = engine->Context;
  const EnhancerDesign* d = EnhancerDesignOf(c);
  ASSERT_TRUE(d);
  const std::vector<float> before(d->taps1, d->taps1 + kEnhancerTaps);

  ChangeDuringABlock block(c, [e] { e->SetParameterValueById(7, 1.0f, 1, 1); });  // "twochannel"
  EXPECT_EQ(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), before);
  block.End();
  EXPECT_EQ(d->n1, 107);
  EXPECT_EQ(d->n2, 5);
  EXPECT_NE(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), before);
  const float* kof1 = c->Params->DspGetEnhancerBuffer(0, kEnhancerTaps * 4);
  ASSERT_TRUE(kof1);
  EXPECT_EQ(std::vector<float>(kof1, kof1 + kEnhancerTaps), std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps));

  // The next block, a reset, finds the taps kept and runs on them.
  std::vector<float> samples(2 * 1024);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = 0.25f * std::sin(0.05f * static_cast<float>(i / 2));
  EXPECT_EQ(e->FillAudioBuffer(samples.data(), static_cast<DWORD>(samples.size() * 4)), EFFECT_OK);
  EXPECT_EQ(d->designedMultiband, 1);
  e->CloseEffect();
}

// Blocks (this thread holding the lock a little while) run beside an editor
// that redesigns over and over between two crossover frequencies: no block
// ever sees the taps or their count change while it runs, and the blocks do
// see both designs.
TEST(EnhancerMultiband, NoBlockSeesTheTapsChangeWhileTheEditorRedesigns) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  e->SetParameterValueById(7, 1.0f, 1, 1);  // "twochannel"
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  TDspEngineContext* c = engine->Context;
  const EnhancerDesign* d = EnhancerDesignOf(c);
  ASSERT_TRUE(d);
  HANDLE lock = c->EnhancerState->EnhancerLock;
  ASSERT_TRUE(lock);

  // The editor redesigns at least 40 times, and on until the blocks have seen
  // both designs (within a deadline).
  std::atomic<bool> done{false}, saw43{false}, saw107{false};
  std::atomic<int> blocks{0};
  std::thread editor([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; (i < 40 || !(saw43 && saw107)) && std::chrono::steady_clock::now() < until; ++i) {
      c->Params->DspSetEnhancerParam("freq1", i % 2 ? 1000 : 400, 0);
      UpdateEnhancerDesign(c, 44100);
    }
    done = true;
  });
  const auto spin = [](std::chrono::microseconds t) {
    const auto until = std::chrono::steady_clock::now() + t;
    while (std::chrono::steady_clock::now() < until) {
    }
  };
  int torn = 0;
  while (!done) {
    WaitForSingleObject(lock, INFINITE);
    const LONG n1 = d->n1;
    const std::vector<float> taps(d->taps1, d->taps1 + kEnhancerTaps);
    spin(std::chrono::microseconds(200));
    if (d->n1 != n1 || std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps) != taps) ++torn;
    ReleaseMutex(lock);
    if (n1 == 43) saw43 = true;
    if (n1 == 107) saw107 = true;
    ++blocks;
    spin(std::chrono::microseconds(100));  // the gap to the next block
  }
  editor.join();
  EXPECT_EQ(torn, 0) << "of " << blocks.load() << " blocks";
  EXPECT_TRUE(saw43 && saw107) << "the blocks ran beside one design only";
  e->CloseEffect();
}

// A play start finds the taps kept with the effect: "kof1" and "kof2" go
// into filters 1 and 2 as they are (tap counts from the settings); a "kof1"
// of zeros counts as none, and the start designs anew.
TEST(EnhancerMultiband, APlayStartKeepsTheStoredTaps) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  e->SetParameterValueById(7, 1.0f, 1, 1);  // "twochannel"
  e->SwitchOn(1, 0, 0);
  e->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  TDspEngineContext* c = engine->Context;
  const EnhancerDesign* d = EnhancerDesignOf(c);
  ASSERT_TRUE(d);
  float* kof1 = c->Params->DspGetEnhancerBuffer(0, kEnhancerTaps * 4);
  float* kof2 = c->Params->DspGetEnhancerBuffer(1, kEnhancerTaps * 4);
  ASSERT_TRUE(kof1 && kof2);
  const std::vector<float> designed1(d->taps1, d->taps1 + kEnhancerTaps);
  std::vector<float> block(2 * 256);
  const auto start = [&] {
    e->OnGlobalPlayStart();
    return e->FillAudioBuffer(block.data(), static_cast<DWORD>(block.size() * 4));
  };

  for (LONG i = 0; i < kEnhancerTaps; ++i) {
    kof1[i] = 0.001f * static_cast<float>(i + 1);
    kof2[i] = -0.002f * static_cast<float>(i + 1);
  }
  const std::vector<float> stored1(kof1, kof1 + kEnhancerTaps), stored2(kof2, kof2 + kEnhancerTaps);
  EXPECT_EQ(start(), EFFECT_OK);
  EXPECT_EQ(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), stored1);
  EXPECT_EQ(std::vector<float>(d->taps2, d->taps2 + kEnhancerTaps), stored2);
  EXPECT_EQ(d->n1, 107);
  EXPECT_EQ(d->n2, 5);
  EXPECT_EQ(d->designedMultiband, 1);

  std::fill(kof1, kof1 + kEnhancerTaps, 0.0f);
  EXPECT_EQ(start(), EFFECT_OK);
  EXPECT_EQ(std::vector<float>(d->taps1, d->taps1 + kEnhancerTaps), designed1);
  EXPECT_NE(std::vector<float>(d->taps2, d->taps2 + kEnhancerTaps), stored2);
  EXPECT_EQ(std::vector<float>(kof1, kof1 + kEnhancerTaps), designed1) << "the new design is kept";
  e->CloseEffect();
}

// The kernel's single-band path pulls its block into the caller's buffer:
// an input that delivers nothing leaves silence there, not what the buffer
// held; one that delivers passes it (width and pan 100) as it came.
TEST(EnhancerMultiband, TheSingleBandPathWritesSilenceWhenTheInputIsDry) {
  CAudioEffect* e = CreateAudioEffect(235);
  ASSERT_TRUE(e);
  e->SwitchOn(1, 0, 0);
  TEnhancerEngine* engine = static_cast<CMultibandEnhancer*>(e)->GetEngine();
  ASSERT_TRUE(engine);
  TDspEngineContext* c = engine->Context;
  constexpr LONG kFrames = 256;
  struct Source {
    bool delivers;
    static bool Pull(void* user, void* dst, DWORD bytes) {
      if (!static_cast<Source*>(user)->delivers) return false;
      if (bytes == kFrames * 8u) std::fill_n(static_cast<float*>(dst), 2 * kFrames, 0.25f);
      if (bytes == kFrames * 4u) std::fill_n(static_cast<SHORT*>(dst), 2 * kFrames, static_cast<SHORT>(8192));
      return true;
    }
  };
  for (const bool delivers : {false, true}) {
    Source source{delivers};
    std::vector<float> f(2 * kFrames, 0.75f);
    RunEnhancerKernel(c, 1, 0, kFrames, f.data(), Source::Pull, &source);
    for (float v : f) ASSERT_EQ(v, delivers ? 0.25f : 0.0f) << "float, delivers " << delivers;
    std::vector<SHORT> s(2 * kFrames, 1234);
    RunEnhancerKernel(c, 0, 0, kFrames, s.data(), Source::Pull, &source);
    for (SHORT v : s) ASSERT_EQ(v, delivers ? 8192 : 0) << "16-bit, delivers " << delivers;
  }
  e->CloseEffect();
}

// An enhancer in three-band mode processing its buffer in place (no source
// to read ahead from): a click comes out 2446 frames late (55 ms at 44.1
// kHz; one chunk less a frame and the longest realignment of the bands),
// whatever the blocks, the sample format and the crossovers, and the bands
// still sum back to the click, with silence around it. A new play start
// gives the same.
TEST(EnhancerMultiband, InPlaceThreeBandsComeOutOneChunkAndTheRealignmentLate) {
  g_KeepRunning = 1;
  constexpr LONG kClick = 3000, kLag = 2446;
  EXPECT_EQ(EnhancerInPlaceLag(), kLag);
  const struct {
    bool isFloat;
    LONG block, freq1, quality;
  } kCases[] = {{true, 1024, 400, 2}, {true, 4410, 400, 3}, {false, 512, 1000, 1},
                {true, 300, 75, 3},   {true, 20000, 400, 2}};  // a block longer than one call takes
  for (const auto& k : kCases) {
    SCOPED_TRACE(testing::Message() << (k.isFloat ? "float" : "16-bit") << ", blocks of " << k.block << ", "
                                    << k.freq1 << " Hz, quality " << k.quality);
    CAudioEffect* e = CreateAudioEffect(235);
    ASSERT_TRUE(e);
    e->SetParameterValueById(7, 1.0f, 1, 0);  // "twochannel"
    e->SetParameterValueById(1, static_cast<float>(k.freq1), 1, 0);
    e->SetParameterValueById(3, static_cast<float>(k.quality), 1, 0);
    const LONG format = k.isFloat ? FORMAT_FLOAT_STEREO : FORMAT_INT16_STEREO;
    e->SetFormatProperty(PROPERTY_INPUT_FORMAT, format);
    e->SetFormatProperty(PROPERTY_OUTPUT_FORMAT, format);
    ASSERT_TRUE(e->SwitchOn(1, 0, 0));
    const size_t frames = kClick + kLag + 3000;
    std::vector<float> first;
    for (int start = 0; start < 2; ++start) {
      e->GlobalPlayStart();
      std::vector<float> out;  // the output on the 1.0 scale
      for (size_t at = 0; at < frames; at += static_cast<size_t>(k.block)) {
        const LONG n = static_cast<LONG>(std::min<size_t>(static_cast<size_t>(k.block), frames - at));
        std::vector<float> f(2 * static_cast<size_t>(n), 0.0f);
        std::vector<SHORT> s(2 * static_cast<size_t>(n), 0);
        if (at <= kClick && kClick < at + static_cast<size_t>(n)) {
          const size_t i = 2 * (kClick - at);
          f[i] = 0.5f, f[i + 1] = -0.25f;
          s[i] = 16384, s[i + 1] = -8192;
        }
        void* data = k.isFloat ? static_cast<void*>(f.data()) : static_cast<void*>(s.data());
        ASSERT_EQ(e->FillAudioBuffer(data, static_cast<DWORD>(n) * (k.isFloat ? 8u : 4u)), EFFECT_OK);
        for (LONG i = 0; i < 2 * n; ++i) out.push_back(k.isFloat ? f[i] : s[i] / 32768.0f);
      }
      e->GlobalPlayStop();
      size_t peak = 0;
      for (size_t i = 0; i < out.size(); i += 2)
        if (std::fabs(out[i]) > std::fabs(out[peak])) peak = i;
      EXPECT_EQ(static_cast<LONG>(peak / 2), kClick + kLag) << "start " << start;
      const float tolerance = k.isFloat ? 2e-5f : 1.5f / 32768.0f;
      for (size_t i = 0; i < out.size(); i += 2) {
        const bool click = i / 2 == static_cast<size_t>(kClick + kLag);
        ASSERT_NEAR(out[i], click ? 0.5f : 0.0f, tolerance) << "left, frame " << i / 2 << ", start " << start;
        ASSERT_NEAR(out[i + 1], click ? -0.25f : 0.0f, tolerance) << "right, frame " << i / 2 << ", start " << start;
      }
      if (start == 0) first = out;
      else EXPECT_EQ(out, first) << "a new start differs";
    }
    e->CloseEffect();
  }
}

}  // namespace
