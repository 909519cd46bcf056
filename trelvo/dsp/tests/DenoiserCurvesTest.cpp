// The real-time denoiser's curves: a block runs on the prints taken at its
// start under the context lock (brought to h bins), and a new print from
// the editor goes in between two buffers, never into a running one; the
// editor's presets over the context; the live spectra its window shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/noise/DenoiserPresets.h"
#include "trelvo/dsp/spectral/DisplaySpectrumFeed.h"
#include "trelvo/dsp/spectral/EffectGraph.h"

namespace {

struct Compound {
  CCompoundDenoisDehiss* c = nullptr;
  TDspEngineContext* ctx = nullptr;
  std::vector<float> io = std::vector<float>(2 * 2048);
  Compound() {
    c = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    if (!c) return;
    c->FindMember(200)->SwitchOn(1, 0, 0);
    c->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
    ctx = c->GetEngine() ? c->GetEngine()->Context : nullptr;
  }
  ~Compound() {
    if (c) c->CloseEffect();
  }
  bool Buffer() {
    for (size_t i = 0; i < io.size(); ++i) io[i] = 0.1f * std::sin(0.07f * static_cast<float>(i / 2));
    return c->FillAudioBuffer(io.data(), static_cast<DWORD>(io.size() * 4)) == EFFECT_OK;
  }
};

// A print of one value per channel.
std::vector<float> Flat(float v) { return std::vector<float>(1024, v); }

TEST(DenoiserCurves, ABlockRunsOnTheChannelsPrintBroughtToItsBins) {
  Compound k;
  ASSERT_TRUE(k.c && k.ctx);
  std::vector<float> left(1024), right(1024);
  for (int i = 0; i < 1024; ++i) {
    left[i] = static_cast<float>(i);
    right[i] = static_cast<float>(2 * i + 1);
  }
  ASSERT_TRUE(SetDenoiserNoisePrint(k.ctx, left.data(), right.data(), nullptr));
  for (const LONG n : {2048, 4096, 8192}) {
    // A reset that keeps the size set here.
    k.ctx->FrameSetup->FftSize = n;
    k.ctx->RunState->KeepSettings = 1;
    k.c->GetEngine()->RequestReset();
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(k.Buffer());
    for (LONG ch : {0, 1}) {
      LONG bins = 0;
      const float* p = DenoiserBlockPrint(k.ctx, ch, &bins);
      ASSERT_TRUE(p) << n;
      ASSERT_EQ(bins, n / 2);
      const std::vector<float>& print = ch == 0 ? left : right;
      // Bin k of h reads print value k * 1024 / h: each value stands for
      // h / 1024 bins.
      for (LONG b : std::initializer_list<LONG>{0, 1, bins / 2 - 1, bins / 2, bins - 1})
        EXPECT_EQ(p[b], print[static_cast<size_t>(b * 1024 / bins)]) << n << " ch " << ch << " bin " << b;
    }
  }
}

// The filter curve of a block: the FFT filter's when it holds h gains,
// else (an 8192 frame: 4096 bins) the context's own.
TEST(DenoiserCurves, ABlockTakesTheFiltersCurveWhenItHoldsEveryBinElseTheContextsOwn) {
  Compound k;
  ASSERT_TRUE(k.c && k.ctx);
  CAudioEffect* filter = k.c->FindMember(202);
  ASSERT_TRUE(filter);
  const struct {
    LONG n, floats;
    float expected;  // 0.5 the filter's, 0.25 the context's own
  } rows[] = {{2048, 2048, 0.5f}, {4096, 2048, 0.5f}, {8192, 2048, 0.25f}};  // the filter keeps 2048 gains
  for (const auto& r : rows) {
    k.ctx->FrameSetup->FftSize = r.n;
    k.ctx->RunState->KeepSettings = 1;
    k.c->GetEngine()->RequestReset();
    ASSERT_TRUE(k.Buffer());  // the reset makes the context's own curve (flat)
    std::vector<float> curve(static_cast<size_t>(r.floats), 0.5f);
    CAudioParameterBuffer* b = filter->AcquireParameterBuffer(10);
    ASSERT_TRUE(b);
    b->SetData(curve.data(), static_cast<LONG>(curve.size() * sizeof(float)));
    filter->ReleaseParameterBuffer(b);
    DspArray& own = k.ctx->CurveSet->Arrays[0];
    ASSERT_GE(own.count, r.n / 2);
    std::fill(own.data, own.data + own.count, 0.25f);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(k.Buffer());
    LONG bins = 0;
    const float* used = DenoiserBlockCurve(k.ctx, &bins);
    ASSERT_TRUE(used) << r.n << " " << r.floats;
    ASSERT_EQ(bins, r.n / 2);
    EXPECT_EQ(used[0], r.expected) << r.n << " " << r.floats;
    EXPECT_EQ(used[bins - 1], r.expected) << r.n << " " << r.floats;
  }
}

// The editor writes two prints in turn, over and over, while this thread
// runs buffers and, between them, holds the lock as a buffer does: no
// print changes while the lock is held, every block ran on one whole print
// (never part of each), and the blocks see both.
TEST(DenoiserCurves, NoBlockSeesThePrintChangeWhileTheEditorWritesIt) {
  Compound k;
  ASSERT_TRUE(k.c && k.ctx);
  const std::vector<float> a = Flat(3.0f), b = Flat(7.0f);
  ASSERT_TRUE(SetDenoiserNoisePrint(k.ctx, a.data(), a.data(), nullptr));
  ASSERT_TRUE(k.Buffer());
  float* effectPrint = k.ctx->Params->DspGetFloatBuffer("NBQKanal1");
  ASSERT_TRUE(effectPrint);
  std::atomic<bool> done{false}, sawA{false}, sawB{false};
  std::thread editor([&] {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (int i = 0; (i < 2000 || !(sawA && sawB)) && std::chrono::steady_clock::now() < until; ++i) {
      const std::vector<float>& p = i % 2 ? b : a;
      SetDenoiserNoisePrint(k.ctx, p.data(), p.data(), nullptr);
    }
    done = true;
  });
  int torn = 0, mixed = 0, buffers = 0;
  while (!done) {
    ASSERT_TRUE(k.Buffer());
    ++buffers;
    LONG bins = 0;
    const float* used = DenoiserBlockPrint(k.ctx, 0, &bins);
    ASSERT_TRUE(used && bins == 1024);
    const std::vector<float> seen(used, used + bins);
    if (seen == a) sawA = true;
    else if (seen == b) sawB = true;
    else ++mixed;
    DspLockSpectral(k.ctx);
    const std::vector<float> before(effectPrint, effectPrint + 1024);
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (std::chrono::steady_clock::now() < until) {
    }
    if (std::vector<float>(effectPrint, effectPrint + 1024) != before) ++torn;
    DspUnlockSpectral(k.ctx);
  }
  editor.join();
  EXPECT_EQ(torn, 0) << "of " << buffers << " buffers";
  EXPECT_EQ(mixed, 0) << "of " << buffers << " buffers";
  EXPECT_TRUE(sawA && sawB) << "the buffers ran beside one print only";
}

}  // namespace

namespace {

// The denoiser editor's presets: "PrecisionRT" is written just before
// "Precision" with the same code; on loading "Precision" decides, a file
// with neither (or a code without framing) loads "Normal" (3), and the
// mix depth, smoothing and FFT size come back.
TEST(DenoiserPresets, PrecisionRtIsWrittenBeforePrecisionAndPrecisionDecides) {
  Compound k;
  ASSERT_TRUE(k.c && k.ctx);
  ASSERT_TRUE(k.Buffer());
  const std::string dir = ::testing::TempDir();
  const std::string saved = dir + "/rt-saved.nrd";
  std::remove(saved.c_str());
  k.ctx->FrameSetup->Precision = 8;
  k.ctx->Params->DspSetDenoiserParam("mix", 20.0f);
  ASSERT_TRUE(SetDenoiserSmoothing(k.ctx, 5, 30, 12));
  ASSERT_TRUE(k.ctx->EffectGraph);
  EffectGraphSettings& shown = k.ctx->EffectGraph->Settings;
  shown.Drawmode = 2;
  shown.Freq_lin_vs_log = 2;
  shown.dB_lin_vs_log = 1;
  DenoiserPresetRows rows;
  rows.Presaudio = 2;
  rows.Presnoise = 5;
  rows.StrengthFine = -7;
  rows.Strength = 6;
  rows.Stren = 3;
  // A 4096 frame: "Res" 2.
  k.ctx->FrameSetup->FftSize = 4096;
  ASSERT_TRUE(SaveDenoiserPreset(k.ctx, rows, saved.c_str()));
  k.ctx->FrameSetup->FftSize = 2048;
  std::ifstream in(saved);
  std::stringstream text;
  text << in.rdbuf();
  const std::string body = text.str();
  const size_t rt = body.find("PrecisionRT=8"), plain = body.find("\nPrecision=8");
  ASSERT_NE(rt, std::string::npos) << body;
  ASSERT_NE(plain, std::string::npos) << body;
  EXPECT_LT(rt, plain) << body;
  EXPECT_NE(body.find("MixVex50=20"), std::string::npos) << body;

  const struct {
    const char* what;
    const char* keys;
    LONG precision;
    float mix;
  } files[] = {
      {"Precision decides", "PrecisionRT=4\nPrecision=8\nMixVex50=12\n", 8, 12.0f},
      {"PrecisionRT alone", "PrecisionRT=4\n", 4, 40.0f},
      {"neither", "Smooth=3\n", 3, 40.0f},
      {"a code without framing", "PrecisionRT=4\nPrecision=1\n", 3, 40.0f},
      {"an older layout", "Precision=3\nMixVex50=12\nMix=5\n", 3, 40.0f},
  };
  for (const auto& f : files) {
    const std::string path = dir + "/rt-load.nrd";
    std::ofstream(path) << "[Denoising]\n" << f.keys;
    k.ctx->FrameSetup->Precision = 10;
    ASSERT_TRUE(LoadDenoiserPreset(k.ctx, &rows, path.c_str())) << f.what;
    EXPECT_EQ(k.ctx->FrameSetup->Precision, f.precision) << f.what;
    EXPECT_EQ(k.ctx->Params->DspGetDenoiserParam("mix"), f.mix) << f.what;
    EXPECT_EQ(k.ctx->Controls->DenoiseResetPending, 0) << f.what << ": the size stays 2048";
  }
  // The last file's other keys were missing: their defaults.
  SHORT attack = 0, release = 0, smooth = 0;
  ASSERT_TRUE(GetDenoiserSmoothing(k.ctx, &attack, &release, &smooth));
  EXPECT_EQ(std::vector<int>({rows.Presaudio, rows.Presnoise, rows.StrengthFine, rows.Strength, rows.Stren, attack,
                              release, smooth, shown.Drawmode, shown.Freq_lin_vs_log, shown.dB_lin_vs_log}),
            std::vector<int>({1, 1, 0, 4, 2, 1, 10, 1, 1, 1, 2}));
  EXPECT_EQ(k.ctx->FrameSetup->FftSize, 2048);

  // The saved file brings everything back; its FFT size reaches the kernel
  // at the next buffer.
  ASSERT_TRUE(LoadDenoiserPreset(k.ctx, &rows, saved.c_str()));
  ASSERT_TRUE(GetDenoiserSmoothing(k.ctx, &attack, &release, &smooth));
  EXPECT_EQ(std::vector<int>({rows.Presaudio, rows.Presnoise, rows.StrengthFine, rows.Strength, rows.Stren, attack,
                              release, smooth, shown.Drawmode, shown.Freq_lin_vs_log, shown.dB_lin_vs_log}),
            std::vector<int>({2, 5, -7, 6, 3, 5, 30, 12, 2, 2, 1}));
  EXPECT_EQ(k.ctx->FrameSetup->Precision, 8);
  EXPECT_EQ(k.ctx->FrameSetup->FftSize, 4096);
  EXPECT_EQ(k.ctx->Controls->DenoiseResetPending, 1);
  // Strength 6, fine -7: S = 6 - 7 x 0.081103005 is the denoiser's strength.
  EXPECT_NEAR(k.ctx->Params->DspGetDenoiserParam("ampfaktor"), 5.432279f, 1e-5f);
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(k.Buffer());
  LONG bins = 0;
  EXPECT_TRUE(DenoiserBlockPrint(k.ctx, 0, &bins));
  EXPECT_EQ(bins, 2048) << "the kernel runs at 4096";
  ASSERT_TRUE(GetDenoiserSmoothing(k.ctx, &attack, &release, &smooth));
  EXPECT_EQ(attack, 5) << "the reset keeps the smoothing";
  EXPECT_FALSE(LoadDenoiserPreset(k.ctx, &rows, (dir + "/none.nrd").c_str()));
  EXPECT_EQ(k.ctx->FrameSetup->Precision, 8);
}

// The denoiser's editor open (the feed without the FFT filter's editor):
// the pair handed over is what enters the denoiser and what comes out. A
// print far above the tones takes them out at full depth; bypassed, the
// output is the input.
TEST(DenoiserLiveSpectra, TheEditorSeesTheSpectrumBeforeAndAfterTheDenoiser) {
  Compound k;
  ASSERT_TRUE(k.c && k.ctx);
  k.ctx->Controls->FftEditorActive = 0;
  const std::vector<float> loud = Flat(1e6f);
  ASSERT_TRUE(SetDenoiserNoisePrint(k.ctx, loud.data(), loud.data(), nullptr));
  k.ctx->Params->DspSetDenoiserParam("mix", 40.0f);
  for (const bool bypass : {false, true}) {
    k.c->FindMember(200)->SwitchOn(bypass ? 0 : 1, 0, 0);
    OpenDisplaySpectrumFeed(k.ctx);
    std::vector<float> in(kDisplayFeedMaxBins), out(kDisplayFeedMaxBins);
    LONG n = 0;
    int pairs = 0;
    for (int i = 0; i < 200; ++i) {
      ASSERT_TRUE(k.Buffer());
      if (TakeDisplaySpectra(&n, in.data(), out.data(), kDisplayFeedMaxBins)) ++pairs;
    }
    CloseDisplaySpectrumFeed();
    ASSERT_GT(pairs, 1) << bypass;
    // The buffer's tone: 0.07 rad a sample.
    const int bin = static_cast<int>(0.07 * n / (2 * 3.14159265) + 0.5);
    const double peakIn = *std::max_element(in.begin() + bin - 2, in.begin() + bin + 3);
    const double peakOut = *std::max_element(out.begin() + bin - 2, out.begin() + bin + 3);
    std::printf("bypass %d: %d pairs, tone in %.1f dB, out %.1f dB\n", bypass, pairs, 20 * std::log10(peakIn),
                20 * std::log10(peakOut));
    EXPECT_GT(20 * std::log10(peakIn), 60.0) << "the tone enters";
    if (bypass)
      EXPECT_NEAR(peakOut, peakIn, 0.05 * peakIn);
    else
      EXPECT_LT(peakOut, 1e-3 * peakIn) << "the print takes the tone out";
  }
}

}  // namespace
