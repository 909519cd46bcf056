// The dehisser's hiss gate: its constants and gains in both modes, the
// block kernel of the offline tool (transform, gate, inverse), the ".deh"
// presets and their framing map, and the real-time dehiss and filter frame
// of the spectral restoration effect in its dehiss and filter modes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/dehiss/DehissKernel.h"
#include "trelvo/dsp/dehiss/DehisserDialog.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/dsp/spectral/SpectralParams.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

std::string Temp(const std::string& name) {
  const char* t = std::getenv("TMPDIR");
  return std::string(t && *t ? t : "/tmp") + "/h85d-" + name;
}

// A block of n samples: a sine on bin `bin` of amplitude a plus a Nyquist
// component of amplitude q; room for n + 2 floats.
std::vector<float> Tone(int n, int bin, float a, float q) {
  std::vector<float> v(static_cast<size_t>(n) + 2, 0.0f);
  for (int i = 0; i < n; ++i)
    v[i] = a * static_cast<float>(std::sin(2.0 * kPi * bin * i / n)) + q * (i % 2 == 0 ? 1.0f : -1.0f);
  return v;
}

float MaxDiff(const std::vector<float>& a, const std::vector<float>& b, int n) {
  float d = 0.0f;
  for (int i = 0; i < n; ++i) d = std::max(d, std::fabs(a[i] - b[i]));
  return d;
}

TEST(DehissKernel, ConstantsOfTheGate) {
  struct Row {
    float absorption, mix, T, F;
  };
  const Row rows[] = {
      {10, 15, 0.40942f, 0.177828f},  // the first-opening values
      {0, 0, 0.0f, 1.0f},
      {0, 30, 0.0f, 0.0316228f},
      {100, 30, 69.3f, 0.0316228f},
      {50, 6, 0.7f * 9.0f, 0.501187f},
  };
  for (const Row& r : rows) {
    const DehissConstants c = DehissConstantsFor(r.absorption, r.mix);
    EXPECT_NEAR(c.T, r.T, 1e-4f * std::max(1.0f, r.T)) << r.absorption << " " << r.mix;
    EXPECT_NEAR(c.F, r.F, 1e-5f) << r.absorption << " " << r.mix;
    EXPECT_FLOAT_EQ(c.E, 1.0f - c.F);
  }
  EXPECT_NEAR(DehissDisplayThreshold(10), 0.584893f, 1e-5f);
}

TEST(DehissKernel, GainsInBothModes) {
  const DehissConstants c = DehissConstantsFor(10, 15);  // T 0.409, F 0.178
  struct Row {
    float m, normal, removed;
  };
  const float F = c.F, T = c.T;
  const Row rows[] = {
      {T / 2, F, 1.0f},                           // below the threshold: lowered to F, kept whole inverted
      {T, F, 1.0f},                               // at the threshold
      {2 * T, F + (1 - F) * 0.5f, 0.5f},          // half way
      {1000 * T, F + (1 - F) * 0.999f, 0.001f},   // far above: almost unchanged, almost nothing removed
  };
  for (const Row& r : rows) {
    EXPECT_NEAR(DehissNormalGain(c, r.m), r.normal, 1e-5f) << r.m;
    EXPECT_NEAR(DehissRemovedGain(c, r.m), r.removed, 1e-5f) << r.m;
  }
  // Absorption 0: every normal gain 1 and every removed gain 0.
  const DehissConstants zero = DehissConstantsFor(0, 15);
  for (float m : {0.0002f, 1.0f, 30000.0f}) {
    EXPECT_FLOAT_EQ(DehissNormalGain(zero, m), 1.0f);
    EXPECT_FLOAT_EQ(DehissRemovedGain(zero, m), 0.0f);
  }
}

TEST(DehissKernel, BlockSettingsThatLeaveTheSignal) {
  const int n = 2048;
  std::vector<float> work(n / 2);
  const std::vector<float> in = Tone(n, 37, 3000.0f, 200.0f);
  struct Row {
    const char* what;
    float absorption, mix;
    bool bypass, invert;
  };
  const Row rows[] = {{"absorption 0", 0, 15, false, false},
                      {"mix 0", 60, 0, false, false},
                      {"bypass", 100, 30, true, false},
                      {"bypass inverted", 100, 30, true, true}};
  for (const Row& r : rows) {
    std::vector<float> b = in;
    DehissBlock(b.data(), n, work.data(), DehissConstantsFor(r.absorption, r.mix), r.bypass, r.invert);
    EXPECT_LT(MaxDiff(b, in, n), 0.02f) << r.what;
  }
}

TEST(DehissKernel, InvertedAtAbsorptionZeroKeepsOnlyTheNyquistBin) {
  const int n = 1024;
  std::vector<float> work(n / 2);
  std::vector<float> b = Tone(n, 20, 5000.0f, 700.0f);
  DehissBlock(b.data(), n, work.data(), DehissConstantsFor(0, 15), false, true);
  const std::vector<float> nyquist = Tone(n, 20, 0.0f, 700.0f);
  EXPECT_LT(MaxDiff(b, nyquist, n), 0.05f);
}

TEST(DehissKernel, HissBelowTheThresholdIsLoweredAndTheToneKept) {
  const int n = 2048;
  std::vector<float> work(n / 2);
  // A tone far above, a small tone below the threshold of absorption 50
  // (T = 6.3 on the block magnitude: amplitude a gives a magnitude a n / 2).
  std::vector<float> loud = Tone(n, 100, 1000.0f, 0.0f);
  std::vector<float> quiet = Tone(n, 300, 0.004f, 0.0f);
  std::vector<float> b(n + 2, 0.0f);
  for (int i = 0; i < n; ++i) b[i] = loud[i] + quiet[i];
  DehissBlock(b.data(), n, work.data(), DehissConstantsFor(50, 20), false, false);
  RealFft(b.data(), n);
  const float m100 = std::hypot(b[200], b[201]), m300 = std::hypot(b[600], b[601]);
  EXPECT_NEAR(m100 / (1000.0f * n / 2), 1.0f, 0.01f);
  EXPECT_NEAR(m300 / (0.004f * n / 2), 0.1f, 0.01f);  // -20 dB
}

TEST(DehissKernel, ASilentBlockComesBackAsTheReplacedZerosTimesTheGain) {
  const int n = 1024;
  std::vector<float> work(n / 2);
  std::vector<float> b(n + 2, 0.0f);
  const DehissConstants c = DehissConstantsFor(10, 15);
  DehissBlock(b.data(), n, work.data(), c, false, false);
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(b[i]));
  EXPECT_GT(peak, 0.0f);  // not exact zeros
  RealFft(b.data(), n);
  EXPECT_NEAR(b[0], 0.0001f * c.F, 1e-9f);
  for (int k = 1; k < n / 2; ++k) {
    ASSERT_NEAR(b[2 * k], 0.0001f * c.F, 1e-9f) << k;
    ASSERT_NEAR(b[2 * k + 1], 0.0001f * c.F, 1e-9f) << k;
  }
  EXPECT_NEAR(b[n], 0.0f, 1e-9f);  // bin n/2 untouched
}

TEST(DehissKernel, FrameReadsTheEngineSet) {
  const int n = 1024;
  std::vector<float> work(n / 2);
  const SpectralParams saved = engineParams;
  const std::vector<float> in = Tone(n, 11, 0.001f, 0.0f);  // far below any threshold
  struct Row {
    float vol, mix;
    int16_t bypass, invert;
    float gain;
  };
  const Row rows[] = {{50, 20, 0, 0, 0.1f}, {50, 20, 1, 0, 1.0f}, {50, 20, 0, 1, 1.0f}, {50, 0, 0, 0, 1.0f}};
  for (const Row& r : rows) {
    engineParams.Vol = r.vol;
    engineParams.Mix = r.mix;
    engineParams.BypDehiss = r.bypass;
    engineParams.invertDehiss = r.invert;
    std::vector<float> b = in;
    DehissFrame(b.data(), n, work.data());
    RealFft(b.data(), n);
    EXPECT_NEAR(std::hypot(b[22], b[23]) / (0.001f * n / 2), r.gain, 0.02f) << r.vol << " " << r.mix;
  }
  engineParams = saved;
}

// ---- Presets ----------------------------------------------------------------------------------------

TEST(DehisserPresets, ModeFilterMapsTheFraming) {
  struct Row {
    LONG mode;
    int32_t current, framing;
  };
  const Row rows[] = {{1, 3, 8}, {2, 8, 3}, {3, 7, 7}, {0, 7, 7}, {-1, 8, 8}};
  for (const Row& r : rows) EXPECT_EQ(DehissModeFilterFraming(r.mode, r.current), r.framing) << r.mode;
}

TEST(DehisserPresets, SavedAndLoadedBackAndBypassCleared) {
  const std::string path = Temp("round.deh");
  std::remove(path.c_str());
  SpectralParams a;
  a.Resolution = 4096;
  a.Drawmode = 2;
  a.Freq_lin_vs_log = 2;
  a.dB_lin_vs_log = 1;
  a.Filter_Precision = 7;
  a.Vol = 42.9f;  // written truncated
  a.Mix = 12.0f;
  ASSERT_TRUE(SaveDehisserPresetFile(path.c_str(), a));
  std::ifstream f(path);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("[Dehisser]"), std::string::npos);
  EXPECT_NE(text.find("Absorption=42"), std::string::npos);
  EXPECT_EQ(text.find("ModeFilter"), std::string::npos);
  SpectralParams b;
  b.BypDehiss = 1;
  ASSERT_TRUE(LoadDehisserPresetFile(path.c_str(), &b));
  EXPECT_EQ(b.Resolution, 4096);
  EXPECT_EQ(b.Drawmode, 2);
  EXPECT_EQ(b.Freq_lin_vs_log, 2);
  EXPECT_EQ(b.dB_lin_vs_log, 1);
  EXPECT_EQ(b.Filter_Precision, 7);
  EXPECT_EQ(b.Vol, 42.0f);
  EXPECT_EQ(b.Mix, 12.0f);
  EXPECT_EQ(b.BypDehiss, 0);
  std::remove(path.c_str());
}

TEST(DehisserPresets, RealtimeKeysMissingKeysAndMissingFiles) {
  struct Row {
    const char* body;
    int32_t framing;
    float vol, mix;
    int32_t resolution;
  };
  const Row rows[] = {
      {"[Dehisser]\nFilter_Precision_Realtime=3\nModeFilter=3\n", 3, 33, 7, 1024},   // read first, kept by 3
      {"[Dehisser]\nFilter_Precision=7\nModeFilter=1\nMix=2\n", 8, 33, 2, 1024},      // ModeFilter 1: Normal
      {"[Dehisser]\nFilter_Precision=8\nModeFilter=2\nAbsorption=5\n", 3, 5, 7, 1024},  // 2: High
      {"[Dehisser]\nResolution=2048\n", 7, 33, 7, 2048},                             // the rest kept
      {"[Other]\nAbsorption=90\n", 7, 33, 7, 1024},                                  // wrong section: nothing
  };
  const std::string path = Temp("keys.deh");
  for (const Row& r : rows) {
    {
      std::ofstream f(path, std::ios::trunc);
      f << r.body;
    }
    SpectralParams p;
    p.Resolution = 1024;
    p.Filter_Precision = 7;
    p.Vol = 33.7f;
    p.Mix = 7.0f;
    ASSERT_TRUE(LoadDehisserPresetFile(path.c_str(), &p)) << r.body;
    EXPECT_EQ(p.Filter_Precision, r.framing) << r.body;
    EXPECT_EQ(p.Vol, r.vol) << r.body;
    EXPECT_EQ(p.Mix, r.mix) << r.body;
    EXPECT_EQ(p.Resolution, r.resolution) << r.body;
  }
  std::remove(path.c_str());
  SpectralParams p;
  p.Vol = 12.0f;
  p.BypDehiss = 1;
  EXPECT_FALSE(LoadDehisserPresetFile(path.c_str(), &p));
  EXPECT_EQ(p.Vol, 12.0f);
  EXPECT_EQ(p.BypDehiss, 1);
  EXPECT_FALSE(SaveDehisserPresetFile(Temp("no-such-folder/x.deh").c_str(), p));
}

// ---- The real-time frame -----------------------------------------------------------------------------

class DehissFilterFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    compound_ = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
    ASSERT_TRUE(compound_);
    ASSERT_EQ(compound_->EnsureEngine(), 1);
    ctx_ = compound_->GetEngine()->Context;
    p_ = ctx_->Params;
    filter_ = compound_->FindMember(202);
    dehisser_ = compound_->FindMember(201);
    ASSERT_TRUE(filter_ && dehisser_);
    // Switched on, so that their bypass ids read 0 until bypassed.
    filter_->SwitchOn(1, 0, 0);
    dehisser_->SwitchOn(1, 0, 0);
  }
  void TearDown() override {
    ctx_->Controls->FftEditorActive = 0;
    ctx_->Controls->DehisserEditorActive = 0;
    ctx_->FrameSetup->EditorSwitch = 0;
    compound_->CloseEffect();
  }
  void Curve(const std::vector<float>& gains) {
    CAudioParameterBuffer* b = filter_->AcquireParameterBuffer(10);
    ASSERT_TRUE(b);
    b->SetData(gains.data(), static_cast<LONG>(gains.size() * sizeof(float)));
    filter_->ReleaseParameterBuffer(b);
  }
  // The FFT filter's editor open: filter mode.
  void FilterEditor() {
    ctx_->Controls->FftEditorActive = 1;
    ctx_->Controls->DehisserEditorActive = 0;
    ctx_->FrameSetup->EditorSwitch = 1;
  }
  std::vector<float> Run(std::vector<float> frame, int n) {
    std::vector<float> mags(n / 2);
    DspDehissFilterFrame(ctx_, frame.data(), n, mags.data());
    return frame;
  }

  CCompoundDenoisDehiss* compound_ = nullptr;
  TDspEngineContext* ctx_ = nullptr;
  TDspParamAccessor* p_ = nullptr;
  CAudioEffect *filter_ = nullptr, *dehisser_ = nullptr;
};

TEST_F(DehissFilterFrame, FilterModeFlatCurveAndBypassLeaveTheFrame) {
  const int n = 2048;
  const std::vector<float> in = Tone(n, 93, 2500.0f, 0.0f);
  FilterEditor();
  Curve(std::vector<float>(2048, 1.0f));
  p_->DspSetEditorParam(14, 0.0f, 0);
  EXPECT_LT(MaxDiff(Run(in, n), in, n), 0.02f) << "flat curve";
  std::vector<float> zeros(2048, 0.0f);
  Curve(zeros);
  p_->DspSetEditorParam(14, 1.0f, 0);
  ASSERT_EQ(p_->DspGetEditorParam(14), 1.0f);
  EXPECT_LT(MaxDiff(Run(in, n), in, n), 0.02f) << "bypassed";
}

TEST_F(DehissFilterFrame, FilterModeCurveRemovesItsBand) {
  const int n = 2048;
  std::vector<float> in(n + 2, 0.0f);
  const std::vector<float> low = Tone(n, 40, 1000.0f, 0.0f), high = Tone(n, 400, 1000.0f, 0.0f);
  for (int i = 0; i < n; ++i) in[i] = low[i] + high[i];
  FilterEditor();
  p_->DspSetEditorParam(14, 0.0f, 0);
  std::vector<float> curve(2048, 1.0f);
  for (int k = 300; k < 500; ++k) curve[k] = 0.1f;
  Curve(curve);
  std::vector<float> out = Run(in, n);
  RealFft(out.data(), n);
  EXPECT_NEAR(std::hypot(out[80], out[81]) / (1000.0f * n / 2), 1.0f, 0.01f);
  EXPECT_NEAR(std::hypot(out[800], out[801]) / (1000.0f * n / 2), 0.1f, 0.01f);
}

TEST_F(DehissFilterFrame, DehissModeWithItsBypassAppliesNoGainAndSilenceIsNotZero) {
  const int n = 1024;
  ctx_->Controls->FftEditorActive = 0;
  ctx_->Controls->DehisserEditorActive = 1;
  ctx_->FrameSetup->EditorSwitch = 0;
  p_->DspSetEditorParam(0, 80.0f, 0);
  p_->DspSetEditorParam(1, 30.0f, 0);
  ASSERT_EQ(p_->DspGetEditorParam(0), 80.0f);
  const std::vector<float> in = Tone(n, 7, 0.01f, 0.0f);  // below the threshold
  p_->DspSetEditorParam(6, 1.0f, 0);
  ASSERT_EQ(p_->DspGetEditorParam(6), 1.0f);
  EXPECT_LT(MaxDiff(Run(in, n), in, n), 1e-4f) << "bypassed";
  p_->DspSetEditorParam(6, 0.0f, 0);
  std::vector<float> out = Run(in, n);
  RealFft(out.data(), n);
  EXPECT_NEAR(std::hypot(out[14], out[15]) / (0.01f * n / 2), std::pow(10.0f, -1.5f), 0.005f);
  std::vector<float> silent = Run(std::vector<float>(n + 2, 0.0f), n);
  float peak = 0.0f;
  for (int i = 0; i < n; ++i) peak = std::max(peak, std::fabs(silent[i]));
  EXPECT_GT(peak, 0.0f);
}

TEST_F(DehissFilterFrame, NoEditorOpenReadsZerosAndPassesTheFrame) {
  const int n = 1024;
  const std::vector<float> in = Tone(n, 9, 0.01f, 0.0f);
  EXPECT_EQ(p_->DspGetEditorParam(0), 0.0f);
  EXPECT_LT(MaxDiff(Run(in, n), in, n), 1e-4f);
}

}  // namespace

namespace {

// The compound run buffer by buffer with its FFT filter's editor open: a
// curve changed between two buffers lowers the band it covers in what
// comes out from then on, and leaves the other band.
TEST_F(DehissFilterFrame, ACurveChangedWhilePlayingLowersItsBand) {
  compound_->FindMember(200)->SwitchOn(0, 0, 0);
  dehisser_->SwitchOn(0, 0, 0);
  FilterEditor();
  p_->DspSetEditorParam(14, 0.0f, 0);
  Curve(std::vector<float>(2048, 1.0f));
  compound_->SetFormatProperty(PROPERTY_INPUT_FORMAT, FORMAT_FLOAT_STEREO);
  const int rate = 44100, seconds = 4, block = 2 * 1024;
  std::vector<float> io(static_cast<size_t>(2 * rate * seconds));
  for (size_t i = 0; i < io.size() / 2; ++i) {
    const float s = 0.25f * static_cast<float>(std::sin(2 * kPi * 500.0 * i / rate) +
                                               std::sin(2 * kPi * 5000.0 * i / rate));
    io[2 * i] = io[2 * i + 1] = s;
  }
  for (size_t at = 0; at + block <= io.size(); at += block) {
    if (at == io.size() / 2 / block * block) {
      // Half way: -20 dB from 3 kHz up (bins of 21.5 Hz).
      std::vector<float> c(2048, 1.0f);
      for (int k = 140; k < 1024; ++k) c[k] = 0.1f;
      Curve(c);
    }
    ASSERT_EQ(compound_->FillAudioBuffer(io.data() + at, static_cast<DWORD>(block * 4)), EFFECT_OK);
  }
  // The level of a tone over one second of the left channel.
  auto level = [&](double f, size_t from) {
    double re = 0, im = 0;
    for (size_t i = from; i < from + rate; ++i) {
      re += io[2 * i] * std::cos(2 * kPi * f * i / rate);
      im += io[2 * i] * std::sin(2 * kPi * f * i / rate);
    }
    return 20 * std::log10(2 * std::hypot(re, im) / rate);
  };
  const size_t before = rate / 2, after = static_cast<size_t>(rate) * 5 / 2;
  std::printf("500 Hz %.1f -> %.1f dB, 5 kHz %.1f -> %.1f dB\n", level(500, before), level(500, after),
              level(5000, before), level(5000, after));
  EXPECT_NEAR(level(500, before), 20 * std::log10(0.25), 0.5);
  EXPECT_NEAR(level(5000, before), 20 * std::log10(0.25), 0.5);
  EXPECT_NEAR(level(500, after), level(500, before), 0.5);
  EXPECT_NEAR(level(5000, after) - level(5000, before), -20.0, 1.0);
}

}  // namespace

namespace {

// The gains of both modes by the dehiss bypass (6) and the removed-hiss
// flag (11), read through the dehisser's editor: a tone below the
// threshold, one far above it, and the Nyquist bin, which is never touched.
TEST_F(DehissFilterFrame, GainsOfBothModesByBypassAndRemovedHiss) {
  const int n = 1024;
  ctx_->Controls->FftEditorActive = 0;
  ctx_->Controls->DehisserEditorActive = 1;
  p_->DspSetEditorParam(0, 80.0f, 0);  // T = 27.2 on the block magnitude
  p_->DspSetEditorParam(1, 20.0f, 0);  // F = 0.1
  Curve(std::vector<float>(2048, 0.5f));
  // A tone below the threshold (magnitude 5.12), one far above it past a
  // third of the band, a DC offset and a Nyquist component.
  std::vector<float> in = Tone(n, 10, 0.01f, 3.0f);
  const std::vector<float> loud = Tone(n, 400, 100.0f, 0.0f);
  for (int i = 0; i < n; ++i) in[i] += loud[i] + 50.0f;
  const float F = 0.1f, T = 0.7f * (std::pow(10.0f, 1.6f) - 1.0f);
  struct Row {
    LONG mode;
    float bypass, removed;
  };
  const Row rows[] = {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}, {1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}};
  for (const Row& r : rows) {
    // The gain the frame gives a bin of magnitude m.
    auto gain = [&](float m) {
      const float curve = r.mode == 1 ? 0.5f : 1.0f;
      if (r.bypass == 1) return curve;
      const float h = std::max(0.0f, 1.0f - T / m);
      return curve * (r.removed == 1 ? 1.0f - h : F + (1 - F) * h);
    };
    ctx_->FrameSetup->EditorSwitch = r.mode;
    p_->DspSetEditorParam(6, r.bypass, 0);
    p_->DspSetEditorParam(11, r.removed, 0);
    ASSERT_EQ(p_->DspGetEditorParam(6), r.bypass);
    ASSERT_EQ(p_->DspGetEditorParam(11), r.removed);
    ASSERT_EQ(p_->DspGetEditorParam(14), 0.0f);
    std::vector<float> out = Run(in, n);
    RealFft(out.data(), n);
    const std::string what = "mode " + std::to_string(r.mode) + " bypass " + std::to_string(r.bypass) +
                             " removed " + std::to_string(r.removed);
    EXPECT_NEAR(std::hypot(out[20], out[21]) / (0.01f * n / 2), gain(0.01f * n / 2), 0.01f) << what;
    EXPECT_NEAR(std::hypot(out[800], out[801]) / (100.0f * n / 2), gain(100.0f * n / 2), 1e-4f) << what;
    EXPECT_NEAR(out[0] / (50.0f * n), gain(50.0f * n), 1e-4f) << what;
    EXPECT_NEAR(out[n] / (3.0f * n), 1.0f, 1e-4f) << what;  // bin n/2: re = 3 n, never touched
  }
}

}  // namespace

namespace {

// The dialog's display: the expected result is the spectrum less the
// display threshold t (0.0001 where that is not above 0), the threshold
// line the smallest analysed level plus t in every bin.
TEST(DehissKernel, HissDisplayFollowsTheAbsorption) {
  const SpectralParams saved = engineParams;
  engineParams.Resolution = 2048;
  g_Graph.fftSize = 2048;
  ASSERT_TRUE(PrepareSpectralCurves());
  g_Engine.levelFloor = 5.0f;
  for (int k = 0; k < 1024; ++k) g_Curves.spectrum[1][k] = k % 2 ? 10.0f : 0.3f;
  struct Row {
    float absorption, t;
  };
  for (const Row& r : {Row{10, 0.584893f}, Row{0, 0.0f}, Row{50, 9.0f}}) {
    engineParams.Vol = r.absorption;
    UpdateHissDisplay();
    for (int k : {0, 1, 1022, 1023}) {
      const float v = (k % 2 ? 10.0f : 0.3f) - r.t;
      EXPECT_NEAR(g_Curves.filteredSpectrum[1][k], v > 0 ? v : 0.0001f, 1e-5f) << r.absorption << " " << k;
      EXPECT_NEAR(g_Curves.filterGain[2][k], 5.0f + r.t, 1e-5f) << r.absorption << " " << k;
    }
  }
  FreeFftFilterBuffers();
  engineParams = saved;
}

}  // namespace
