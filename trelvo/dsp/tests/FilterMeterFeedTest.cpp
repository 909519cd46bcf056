// The real-time FFT filter editor's In and Out meters: the level of a
// block (its deepest sample, through the hiss gate for In), the throttle
// that measures every 33rd call of the open editor's context only, and the
// peaks the effect's frames hand over while playing, in both of the
// compound's paths (the filter frame and the denoiser's block kernel).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/dehiss/FilterMeterFeed.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// n samples of a sine on bin `bin` of amplitude a plus an offset, and its
// packed spectrum (n + 2 floats).
std::vector<float> Spectrum(int n, int bin, float a, float offset = 0.0f, float nyquist = 0.0f) {
  std::vector<float> v(static_cast<size_t>(n) + 2, 0.0f);
  for (int i = 0; i < n; ++i)
    v[i] = a * static_cast<float>(std::sin(2.0 * kPi * bin * i / n)) + offset + (i % 2 ? -nyquist : nyquist);
  RealFft(v.data(), n);
  return v;
}

TEST(FilterMeterFeed, TheLevelIsTheDeepestSampleOfTheBlockThroughTheGate) {
  const DehissConstants gate = DehissConstantsFor(100.0f, 30.0f);  // T 69.3, F 0.0316
  const DehissConstants open = DehissConstantsFor(0.0f, 0.0f);
  struct Row {
    int n, bin;
    float amplitude, offset, nyquist, scale;
    const DehissConstants* gate;
    float level;
  } rows[] = {
      {2048, 100, 1000.0f, 0.0f, 0.0f, 1.0f, nullptr, 1000.0f},
      {2048, 100, 1000.0f, 0.0f, 0.0f, 2.0f, nullptr, 500.0f},  // a block the caller scaled up
      {2048, 100, 1000.0f, 0.0f, 0.0f, 0.0f, nullptr, 1000.0f},  // no factor: taken as 1
      {2048, 900, 1000.0f, 0.0f, 0.0f, 1.0f, nullptr, 1000.0f},  // far up the band: seen as well
      {2048, 100, 1000.0f, 0.0f, 500.0f, 1.0f, nullptr, 1000.0f},  // the Nyquist bin is left out
      {16384, 100, 1000.0f, 0.0f, 0.0f, 1.0f, nullptr, 1000.0f},  // the largest frame
      {2048, 100, 1000.0f, 0.0f, 0.0f, 1.0f, &open, 1000.0f},
      {2048, 100, 1000.0f, 0.0f, 0.0f, 1.0f, &gate, 1000.0f * (1.0f - 0.0316f * 69.3f / (1000.0f * 1024.0f))},
      {2048, 100, 0.01f, 0.0f, 0.0f, 1.0f, &gate, 0.01f * 0.0316228f},  // below the threshold: lowered to F
      {2048, 900, 0.01f, 0.0f, 0.0f, 1.0f, &gate, 0.01f * 0.0316228f},  // the whole band is gated
      {2048, 100, 100.0f, 300.0f, 0.0f, 1.0f, nullptr, 0.0f},  // never below zero: nothing shows
      {2048, 100, 0.0f, 0.0f, 0.0f, 1.0f, nullptr, 0.0f},
  };
  constexpr float kFrameScale = 517.7551f;  // a frame of the effect to the 16-bit scale
  for (const Row& r : rows) {
    const std::vector<float> s = Spectrum(r.n, r.bin, r.amplitude, r.offset, r.nyquist);
    const std::vector<float> kept = s;
    const float level = FilterBlockLevel(s.data(), r.n, r.scale, r.gate) / kFrameScale;
    EXPECT_NEAR(level, r.level, 0.002f * r.level + 1e-5f) << r.bin << " " << r.amplitude << " " << r.scale;
    EXPECT_EQ(s, kept) << "the spectrum is only read";
  }
  // Sizes the scratch cannot take, and no spectrum, measure nothing.
  const std::vector<float> big(32770, 1.0f);
  EXPECT_EQ(FilterBlockLevel(big.data(), 32768, 1.0f, nullptr), 0.0f);
  EXPECT_EQ(FilterBlockLevel(nullptr, 2048, 1.0f, nullptr), 0.0f);
  EXPECT_EQ(FilterBlockLevel(big.data(), 1000, 1.0f, nullptr), 0.0f);
}

TEST(FilterMeterFeed, OnlyTheOpenEditorsContextIsMeasuredOnEvery33rdCall) {
  auto* a = reinterpret_cast<TDspEngineContext*>(0x1000);
  auto* b = reinterpret_cast<TDspEngineContext*>(0x2000);
  const std::vector<float> s = Spectrum(2048, 50, 3276.7f / 517.7551f);
  auto calls = [&](TDspEngineContext* c, int count) {
    std::vector<int> due;
    for (int i = 1; i <= count; ++i) {
      FilterMeterCall call = BeginFilterMeterCall(c);
      if (call.due) due.push_back(i);
      MeasureFilterIn(&call, s.data(), 2048, 1.0f, nullptr);
      MeasureFilterOut(&call, s.data(), 2048, 2.0f);
      EndFilterMeterCall(&call);
    }
    return due;
  };
  CloseFilterMeterFeed();
  TakenLevels taken{};
  EXPECT_TRUE(calls(a, 100).empty()) << "no editor open";
  EXPECT_FALSE(TakeEffectLevels(&g_FilterLevels, &taken));
  OpenFilterMeterFeed(a);
  EXPECT_TRUE(calls(b, 100).empty()) << "another context's editor";
  EXPECT_FALSE(TakeEffectLevels(&g_FilterLevels, &taken));
  EXPECT_EQ(calls(a, 100), (std::vector<int>{33, 66, 99}));
  ASSERT_TRUE(TakeEffectLevels(&g_FilterLevels, &taken));
  EXPECT_NEAR(taken.input, 0.1f, 1e-3f);
  EXPECT_NEAR(taken.output, 0.05f, 1e-3f);
  EXPECT_FALSE(TakeEffectLevels(&g_FilterLevels, &taken)) << "taken once";
  // Opening again starts the count anew; closing stops the feed.
  calls(a, 10);
  OpenFilterMeterFeed(a);
  EXPECT_EQ(calls(a, 33), (std::vector<int>{33}));
  CloseFilterMeterFeed();
  EXPECT_FALSE(TakeEffectLevels(&g_FilterLevels, &taken)) << "closing drops what was not taken";
  EXPECT_TRUE(calls(a, 100).empty());
  // Silence is reported too (the meters fall to empty).
  const std::vector<float> silence(2050, 0.0f);
  OpenFilterMeterFeed(a);
  for (int i = 1; i <= 33; ++i) {
    FilterMeterCall call = BeginFilterMeterCall(a);
    MeasureFilterOut(&call, silence.data(), 2048, 1.0f);
    EndFilterMeterCall(&call);
  }
  ASSERT_TRUE(TakeEffectLevels(&g_FilterLevels, &taken));
  EXPECT_EQ(taken.input, 0.0f);
  EXPECT_EQ(taken.output, 0.0f);
  // A call whose Out was not measured reports nothing.
  OpenFilterMeterFeed(a);
  for (int i = 1; i <= 33; ++i) {
    FilterMeterCall call = BeginFilterMeterCall(a);
    MeasureFilterIn(&call, s.data(), 2048, 1.0f, nullptr);
    EndFilterMeterCall(&call);
  }
  EXPECT_FALSE(TakeEffectLevels(&g_FilterLevels, &taken));
  CloseFilterMeterFeed();
}

// The compound playing two tones of 0.25 (500 Hz and 5 kHz) with the
// FFT filter's editor open and a curve 20 dB down from 3 kHz: In shows the
// sum's peak, Out the peak with the upper tone lowered, Bypass shows Out
// as In; in both of the compound's paths.
class FilterMeterPlaying : public ::testing::Test {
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
    ctx_->Params->DspSetEditorParam(14, 0.0f, 0);
    std::vector<float> c(2048, 1.0f);
    for (int k = 140; k < 1024; ++k) c[k] = 0.1f;
    CAudioParameterBuffer* b = filter_->AcquireParameterBuffer(10);
    ASSERT_TRUE(b);
    b->SetData(c.data(), static_cast<LONG>(c.size() * sizeof(float)));
    filter_->ReleaseParameterBuffer(b);
    compound_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  }
  void TearDown() override {
    CloseFilterMeterFeed();
    ctx_->Controls->FftEditorActive = 0;
    ctx_->FrameSetup->EditorSwitch = 0;
    compound_->CloseEffect();
  }
  // Plays `seconds` and takes what was handed over.
  bool Play(double seconds, TakenLevels* taken) {
    const int rate = 44100, block = 2 * 1024;
    std::vector<float> io(static_cast<size_t>(2 * rate * seconds));
    for (size_t i = 0; i < io.size() / 2; ++i)
      io[2 * i] = io[2 * i + 1] = 0.25f * static_cast<float>(std::sin(2 * kPi * 500.0 * i / rate) +
                                                             std::sin(2 * kPi * 5000.0 * i / rate));
    TakenLevels all{0.0f, 0.0f, 0.0f};
    bool any = false;
    for (size_t at = 0; at + block <= io.size(); at += block) {
      if (compound_->FillAudioBuffer(io.data() + at, static_cast<DWORD>(block * 4)) != EFFECT_OK) return false;
      TakenLevels t{};
      if (TakeEffectLevels(&g_FilterLevels, &t)) {
        any = true;
        all.input = std::max(all.input, t.input);
        all.output = std::max(all.output, t.output);
      }
    }
    *taken = all;
    return any;
  }
  static double Db(float v) { return 20.0 * std::log10(std::max(v, 1e-9f)); }

  CCompoundDenoisDehiss* compound_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
  CAudioEffect* filter_ = nullptr;
};

TEST_F(FilterMeterPlaying, InAndOutFollowTheSignalAndTheCurveInBothPaths) {
  struct Row {
    bool denoiser;  // on: the denoiser's block kernel runs, else the filter frame
    bool bypass;
    double outDb;
  } rows[] = {{false, false, 20 * std::log10(0.275)}, {false, true, 20 * std::log10(0.5)},
              {true, false, 20 * std::log10(0.275)}, {true, true, 20 * std::log10(0.5)}};
  for (const Row& r : rows) {
    compound_->FindMember(200)->SwitchOn(r.denoiser ? 1 : 0, 0, 0);
    ctx_->Params->DspSetEditorParam(14, r.bypass ? 1.0f : 0.0f, 0);
    TakenLevels taken{};
    CloseFilterMeterFeed();
    EXPECT_FALSE(Play(1.0, &taken)) << "closed: nothing is handed over";
    OpenFilterMeterFeed(ctx_);
    ASSERT_TRUE(Play(2.0, &taken)) << r.denoiser << r.bypass;
    std::printf("denoiser %d bypass %d: In %.1f dB, Out %.1f dB\n", r.denoiser, r.bypass, Db(taken.input),
                Db(taken.output));
    EXPECT_NEAR(Db(taken.input), 20 * std::log10(0.5), 1.5) << r.denoiser << r.bypass;
    EXPECT_NEAR(Db(taken.output), r.outDb, 1.5) << r.denoiser << r.bypass;
  }
}

}  // namespace
