// The live spectra of the real-time FFT filter editor's graph: the display
// spectrum of a block (through the hiss gate for the input), the throttle
// by render load, the lock-free hand-over to the window thread, and what
// the compound hands over while it plays in both of its paths.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// The packed spectrum (n + 2 floats) of a sine on bin `bin` of amplitude a
// plus a Nyquist-rate square of amplitude `nyquist`.
std::vector<float> Spectrum(int n, int bin, float a, float nyquist = 0.0f) {
  std::vector<float> v(static_cast<size_t>(n) + 2, 0.0f);
  for (int i = 0; i < n; ++i)
    v[i] = a * static_cast<float>(std::sin(2.0 * kPi * bin * i / n)) + (i % 2 ? -nyquist : nyquist);
  RealFft(v.data(), n);
  return v;
}

TEST(DisplaySpectrumFeed, TheDisplaySpectrumIsTheBlockThroughTheGateWindowedAgain) {
  // A sine of amplitude A on bin b comes back as A times 20 through a Hann
  // window: 20 A n / 4 on its bin.
  struct Row {
    int n, bin;
    float amplitude, nyquist;
    int kind;
    float a, b, c;
    float gain;  // expected on the sine's bin, against kind 0
  } rows[] = {
      {2048, 100, 1.0f, 0.0f, 0, 0.0f, 1.0f, 0.0f, 1.0f},
      {2048, 700, 1.0f, 0.0f, 0, 0.0f, 1.0f, 0.0f, 1.0f},  // far up the band
      {2048, 100, 1.0f, 5.0f, 0, 0.0f, 1.0f, 0.0f, 1.0f},  // the Nyquist bin is left out
      {4096, 100, 1.0f, 0.0f, 0, 0.0f, 1.0f, 0.0f, 1.0f},
      {16384, 100, 1.0f, 0.0f, 0, 0.0f, 1.0f, 0.0f, 1.0f},  // the largest frame
      {2048, 100, 1.0f, 0.0f, 1, 0.0f, 1.0f, 0.0f, 1.0f},  // the open gate passes the block
      // The bin's magnitude is n/2 = 1024: a threshold above it leaves the
      // floor b, one of a quarter of it b + c (1 - 1/4).
      {2048, 100, 1.0f, 0.0f, 1, 2000.0f, 0.1f, 0.9f, 0.1f},
      {2048, 100, 1.0f, 0.0f, 1, 256.0f, 0.1f, 0.9f, 0.1f + 0.9f * 0.75f},
      {2048, 100, 1.0f, 0.0f, 1, 256.0f, 1.0f, -1.0f, 0.25f},  // the removed hiss: 1 - t
  };
  for (const Row& r : rows) {
    const std::vector<float> s = Spectrum(r.n, r.bin, r.amplitude, r.nyquist);
    const std::vector<float> kept = s;
    const int h = r.n / 2;
    std::vector<float> out(static_cast<size_t>(h) + 1, -1.0f);
    ASSERT_TRUE(BuildDisplaySpectrum(h, s.data(), out.data(), r.kind, nullptr, r.a, r.b, r.c)) << r.n;
    EXPECT_EQ(s, kept) << "the block is only read";
    EXPECT_EQ(out[h], -1.0f) << "h bins written";
    const float peak = 20.0f * r.amplitude * r.n / 4.0f;
    EXPECT_NEAR(out[r.bin], r.gain * peak, 0.01f * r.gain * peak) << r.bin << " kind " << r.kind << " a " << r.a;
    // The Hann window spreads the sine over its two neighbours at half the
    // level; the rest of the band stays far below.
    EXPECT_NEAR(out[r.bin - 1], 0.5f * out[r.bin], 0.01f * out[r.bin]);
    EXPECT_NEAR(out[r.bin + 1], 0.5f * out[r.bin], 0.01f * out[r.bin]);
    EXPECT_LT(out[r.bin + 10], 1e-3f * out[r.bin]) << r.bin;
    EXPECT_LT(out[h - 1], 1e-3f * out[r.bin]) << "no Nyquist leak";
  }
  // The squared magnitudes given by the caller set the gate instead of the
  // block's own: all 4 (magnitude 2) against a threshold of 4 closes it.
  const std::vector<float> s = Spectrum(2048, 100, 1.0f);
  std::vector<float> sq(1024, 4.0f), out(1024), open(1024);
  ASSERT_TRUE(BuildDisplaySpectrum(1024, s.data(), out.data(), 1, sq.data(), 4.0f, 0.5f, 0.5f));
  ASSERT_TRUE(BuildDisplaySpectrum(1024, s.data(), open.data(), 0, nullptr, 0.0f, 0.0f, 0.0f));
  EXPECT_NEAR(out[100], 0.5f * open[100], 1e-3f * open[100]);
  // Silence: every part is 0.0001, never an exact zero.
  const std::vector<float> silence(2050, 0.0f);
  ASSERT_TRUE(BuildDisplaySpectrum(1024, silence.data(), out.data(), 1, nullptr, 1.0f, 0.5f, 0.5f));
  for (int k : {0, 1, 500, 1023}) EXPECT_FLOAT_EQ(out[k], 0.0001f * std::sqrt(2.0f)) << k;
  // Sizes the scratch cannot take, and no block, build nothing.
  std::vector<float> big(32770, 1.0f), dest(16384, -1.0f);
  EXPECT_FALSE(BuildDisplaySpectrum(16384, big.data(), dest.data(), 0, nullptr, 0, 1, 0));
  EXPECT_FALSE(BuildDisplaySpectrum(500, big.data(), dest.data(), 0, nullptr, 0, 1, 0));
  EXPECT_FALSE(BuildDisplaySpectrum(1024, nullptr, dest.data(), 0, nullptr, 0, 1, 0));
  EXPECT_EQ(dest[0], -1.0f);
}

// The calls of one open context with a render load: which are due.
std::vector<int> DueCalls(TDspEngineContext* c, int count, float load, int questions = 1) {
  SetRenderLoadPercent(load);
  std::vector<int> due;
  for (int i = 1; i <= count; ++i) {
    SpectrumDisplayCall call = BeginSpectrumDisplayCall(c);
    bool first = false;
    for (int q = 0; q < questions; ++q) {
      const bool d = IsSpectrumDisplayDue(&call);
      if (q == 0) first = d;
      EXPECT_EQ(d, first) << "one answer per call";
    }
    if (first) due.push_back(i);
  }
  SetRenderLoadPercent(0.0f);
  return due;
}

TEST(DisplaySpectrumFeed, TheThrottleCountsEachCallOnceAndSlowsDownUnderLoad) {
  auto* a = reinterpret_cast<TDspEngineContext*>(0x1000);
  auto* b = reinterpret_cast<TDspEngineContext*>(0x2000);
  struct Row {
    float load;
    int questions;
    std::vector<int> due;
  } rows[] = {
      {0.0f, 1, {65, 130, 195}},  // the counter exceeds 8192 x 8
      {84.9f, 1, {65, 130, 195}},
      {0.0f, 3, {65, 130, 195}},  // later questions in a call do not count
      {85.0f, 1, {129}},          // 8192 x 16
      {94.9f, 1, {129}},
      {95.0f, 1, {65, 130, 195}},  // neither above 95 nor below it
      {95.1f, 1, {}},              // 8192 x 30000: not within these calls
      {100.0f, 1, {}},
  };
  for (const Row& r : rows) {
    OpenDisplaySpectrumFeed(a);
    EXPECT_EQ(DueCalls(a, 200, r.load, r.questions), r.due) << r.load;
  }
  // Only the open editor's context counts; closed, nothing is due.
  OpenDisplaySpectrumFeed(a);
  EXPECT_TRUE(DueCalls(b, 200, 0.0f).empty());
  EXPECT_EQ(DueCalls(a, 65, 0.0f), (std::vector<int>{65})) << "another context's calls left the count alone";
  DueCalls(a, 30, 0.0f);
  OpenDisplaySpectrumFeed(a);
  EXPECT_EQ(DueCalls(a, 65, 0.0f), (std::vector<int>{65})) << "opening starts the count anew";
  CloseDisplaySpectrumFeed();
  EXPECT_TRUE(DueCalls(a, 200, 0.0f).empty());
  EXPECT_EQ(SpectrumDisplayLoadFactor(50.0f), 8.0f);
}

// One due call of the open context: input and output built from the
// given blocks and handed over.
void PublishOne(TDspEngineContext* c, const std::vector<float>& in, const std::vector<float>& out, int n,
                bool bypassed, bool buildInput = true) {
  for (;;) {
    SpectrumDisplayCall call = BeginSpectrumDisplayCall(c);
    if (!IsSpectrumDisplayDue(&call)) continue;
    if (buildInput) BuildDisplayInput(&call, in.data(), n, 1.0f, 0, 0.0f, 1.0f, 0.0f);
    BuildDisplayOutput(&call, out.data(), n, 2.0f);
    PublishDisplaySpectra(&call, n, bypassed);
    return;
  }
}

TEST(DisplaySpectrumFeed, TheWindowThreadTakesTheNewestPairOnce) {
  auto* c = reinterpret_cast<TDspEngineContext*>(0x1000);
  OpenDisplaySpectrumFeed(c);
  std::vector<float> in(1024), out(1024);
  LONG n = 0;
  EXPECT_FALSE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024)) << "nothing handed over yet";
  const std::vector<float> low = Spectrum(2048, 50, 1.0f), high = Spectrum(2048, 400, 1.0f);
  const std::vector<float> mid = Spectrum(2048, 200, 1.0f);
  struct Row {
    const std::vector<float>* in;
    const std::vector<float>* out;
    bool bypassed;
    int inPeak, outPeak;
  } rows[] = {
      {&low, &high, false, 50, 400},
      {&low, &high, true, 400, 400},  // bypassed: the output is shown as the input too
      {&mid, &low, false, 200, 50},
  };
  for (const Row& r : rows) {
    PublishOne(c, *r.in, *r.out, 2048, r.bypassed);
    ASSERT_TRUE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024));
    EXPECT_EQ(n, 2048);
    EXPECT_EQ(std::max_element(in.begin(), in.end()) - in.begin(), r.inPeak);
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), r.outPeak);
    EXPECT_FALSE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024)) << "taken once";
  }
  // Of two pairs handed over between takes the newer is taken.
  PublishOne(c, low, low, 2048, false);
  PublishOne(c, mid, high, 2048, false);
  ASSERT_TRUE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024));
  EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 400);
  // The output is shown on the frame's scale: the block above was brought
  // to twice it, the input not.
  PublishOne(c, low, low, 2048, false);
  ASSERT_TRUE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024));
  EXPECT_NEAR(out[50], 0.5f * in[50], 1e-4f * in[50]);
  // A call that builds no input hands over the input it built last.
  PublishOne(c, mid, high, 2048, false);
  PublishOne(c, low, low, 2048, false, false);
  ASSERT_TRUE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024));
  EXPECT_EQ(std::max_element(in.begin(), in.end()) - in.begin(), 200);
  // The room limits what is copied; reopening drops a pair not taken.
  std::vector<float> small(11, -1.0f);
  PublishOne(c, high, high, 2048, false);
  ASSERT_TRUE(TakeDisplaySpectra(&n, small.data(), nullptr, 10));
  EXPECT_EQ(small[10], -1.0f);
  PublishOne(c, high, high, 2048, false);
  OpenDisplaySpectrumFeed(c);
  EXPECT_FALSE(TakeDisplaySpectra(&n, in.data(), out.data(), 1024));
  CloseDisplaySpectrumFeed();
}

TEST(DisplaySpectrumFeed, EveryPairTakenWhileTheAudioThreadHandsOverIsWhole) {
  auto* c = reinterpret_cast<TDspEngineContext*>(0x1000);
  OpenDisplaySpectrumFeed(c);
  // The audio thread hands over pairs of one growing DC level each; a pair
  // torn between two hand-overs would mix levels.
  ASSERT_TRUE(PrepareFftSize(2048)) << "the audio thread takes only prepared transforms";
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> block(2050, 0.0f);
    for (int seq = 1; !stop.load(); ++seq) {
      std::fill(block.begin(), block.end(), 0.0f);
      block[0] = static_cast<float>(seq);
      PublishOne(c, block, block, 2048, false);
    }
  });
  std::vector<float> in(1024), out(1024);
  int taken = 0;
  float last = 0.0f;
  LONG n = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (taken < 200 && std::chrono::steady_clock::now() < deadline) {
    if (!TakeDisplaySpectra(&n, in.data(), out.data(), 1024)) continue;
    ++taken;
    // DC through the window: bin 1 at half of bin 0; the output the same
    // block, brought back from twice the scale.
    ASSERT_NEAR(in[1], 0.5f * in[0], 1e-3f * in[0]);
    ASSERT_NEAR(out[0], 0.5f * in[0], 1e-5f * in[0]);
    ASSERT_NEAR(out[1], 0.5f * in[1], 1e-5f * in[1]);
    EXPECT_GT(in[0], last) << "never an older pair";
    last = in[0];
  }
  stop = true;
  audio.join();
  CloseDisplaySpectrumFeed();
  EXPECT_EQ(taken, 200) << "the hand-overs reach the window thread";
}

// The compound playing 500 Hz and 5 kHz tones of 0.25 with the FFT
// filter's editor open and a curve 20 dB down from 3 kHz: the input shows
// both tones, the output the upper one 20 dB lower, the bypassed filter
// both alike; in both of the compound's paths.
class DisplaySpectrumPlaying : public ::testing::Test {
 protected:
  void SetUp() override {
    compound_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(compound_);
    ASSERT_EQ(compound_->EnsureEngine(), 1);
    ctx_ = compound_->GetEngine()->Context;
    filter_ = compound_->FindMember(202);
    ASSERT_TRUE(filter_);
    filter_->SwitchOn(1, 0, 0);
    compound_->FindMember(201)->SwitchOn(0, 0, 0);
    ctx_->Controls->FftEditorActive = 1;
    ctx_->Controls->DehisserEditorActive = 0;
    ctx_->FrameSetup->EditorSwitch = 1;
    std::vector<float> c(2048, 1.0f);
    for (int k = 140; k < 1024; ++k) c[k] = 0.1f;
    CAudioParameterBuffer* b = filter_->AcquireParameterBuffer(10);
    ASSERT_TRUE(b);
    b->SetData(c.data(), static_cast<LONG>(c.size() * sizeof(float)));
    filter_->ReleaseParameterBuffer(b);
    compound_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  }
  void TearDown() override {
    CloseDisplaySpectrumFeed();
    ctx_->Controls->FftEditorActive = 0;
    ctx_->FrameSetup->EditorSwitch = 0;
    compound_->CloseEffect();
  }
  // Plays `seconds`; the number of pairs taken, the last one kept.
  int Play(double seconds) {
    const int rate = 44100, block = 2 * 1024;
    std::vector<float> io(static_cast<size_t>(2 * rate * seconds));
    for (size_t i = 0; i < io.size() / 2; ++i)
      io[2 * i] = io[2 * i + 1] = 0.25f * static_cast<float>(std::sin(2 * kPi * 500.0 * i / rate) +
                                                             std::sin(2 * kPi * 5000.0 * i / rate));
    int pairs = 0;
    for (size_t at = 0; at + block <= io.size(); at += block) {
      if (compound_->FillAudioBuffer(io.data() + at, static_cast<DWORD>(block * 4)) != EFFECT_OK) return -1;
      if (TakeDisplaySpectra(&n_, in_.data(), out_.data(), kDisplayFeedMaxBins)) ++pairs;
    }
    return pairs;
  }
  // The level (dB) of the strongest bin around a frequency, and of the
  // quietest bin between the tones.
  double At(const std::vector<float>& s, double hz) const {
    const int k = static_cast<int>(hz * n_ / 44100.0 + 0.5);
    return 20.0 * std::log10(*std::max_element(s.begin() + k - 2, s.begin() + k + 3));
  }
  double Between(const std::vector<float>& s) const {
    const int a = static_cast<int>(1500.0 * n_ / 44100.0), b = static_cast<int>(3000.0 * n_ / 44100.0);
    return 20.0 * std::log10(*std::min_element(s.begin() + a, s.begin() + b));
  }

  CCompoundDenoisDehiss* compound_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
  CAudioEffect* filter_ = nullptr;
  LONG n_ = 0;
  std::vector<float> in_ = std::vector<float>(kDisplayFeedMaxBins), out_ = std::vector<float>(kDisplayFeedMaxBins);
};

TEST_F(DisplaySpectrumPlaying, TheInputShowsTheTonesAndTheOutputTheCurveInBothPaths) {
  struct Row {
    bool denoiser;  // on: the denoiser's block kernel runs, else the filter frame
    bool bypass;
    double highDrop;  // 5 kHz, output against input
  } rows[] = {{false, false, 20.0}, {false, true, 0.0}, {true, false, 20.0}, {true, true, 0.0}};
  double first500 = 0.0;
  for (const Row& r : rows) {
    compound_->FindMember(200)->SwitchOn(r.denoiser ? 1 : 0, 0, 0);
    ctx_->Params->DspSetEditorParam(14, r.bypass ? 1.0f : 0.0f, 0);
    CloseDisplaySpectrumFeed();
    EXPECT_EQ(Play(1.0), 0) << "closed: nothing is handed over";
    OpenDisplaySpectrumFeed(ctx_);
    const int pairs = Play(3.0);
    ASSERT_GT(pairs, 1) << r.denoiser << r.bypass;
    ASSERT_GE(n_, 1024);
    std::printf("denoiser %d bypass %d: %d pairs of n %ld; in 500 Hz %.1f, 5 kHz %.1f, between %.1f; "
                "out 500 Hz %.1f, 5 kHz %.1f dB\n",
                r.denoiser, r.bypass, pairs, static_cast<long>(n_), At(in_, 500), At(in_, 5000), Between(in_),
                At(out_, 500), At(out_, 5000));
    EXPECT_GT(At(in_, 500) - Between(in_), 40.0) << "the tones stand out of the input";
    EXPECT_NEAR(At(in_, 5000), At(in_, 500), 1.5);
    EXPECT_NEAR(At(out_, 500), At(in_, 500), 0.5) << "below the curve's step nothing changes";
    EXPECT_NEAR(At(in_, 5000) - At(out_, 5000), r.highDrop, 1.0) << r.denoiser << r.bypass;
    // Both paths show the tones on one scale (a frame's phase moves the
    // peak by a few dB).
    if (first500 == 0.0) first500 = At(in_, 500);
    EXPECT_NEAR(At(in_, 500), first500, 3.0) << r.denoiser << r.bypass;
  }
}

}  // namespace
