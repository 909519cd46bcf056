// The spectral sets of a DSP context and the passes over a range: curves
// carried over to a new FFT size, the mode's curve reset, the analysis
// (length check messages, frame counts, scaling, the two-channel pass, the
// display range) and a processing run through the context's kernel on a
// sample.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/user/Scripted.h"
#include "trelvo/AudioEffects/EffectFactory.h"
#include "trelvo/AudioEffects/SpectralEffects.h"
#include "trelvo/dsp/DspEngines.h"
#include "trelvo/dsp/DspContext.h"
#include "trelvo/dsp/DspKernels.h"
#include "trelvo/dsp/DspParams.h"
#include "trelvo/dsp/spectral/ContextSpectra.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

TEST(SpectrumPair, ResampledToAFinerAndACoarserSize) {
  // 2048 -> 8192: every old bin four times.
  std::vector<float> oc(2048), of(2048), nc(8192, -1.0f), nf(8192, -1.0f);
  for (int i = 0; i < 2048; ++i) {
    oc[i] = static_cast<float>(i);
    of[i] = static_cast<float>(10 * i);
  }
  ResampleSpectrumPair(oc.data(), of.data(), nf.data(), nc.data(), 2048, 8192);
  for (int i = 0; i < 4096; ++i) {
    ASSERT_EQ(nc[i], static_cast<float>(i / 4)) << i;
    ASSERT_EQ(nf[i], static_cast<float>(10 * (i / 4))) << i;
  }
  EXPECT_EQ(nc[4096], -1.0f);  // bins above N/2 are not written
  // 8192 -> 2048: each new bin the mean of four old ones.
  std::vector<float> bc(8192), bf(8192), cc(2048, -1.0f), cf(2048, -1.0f);
  for (int i = 0; i < 8192; ++i) {
    bc[i] = static_cast<float>(i % 4);  // mean 1.5
    bf[i] = static_cast<float>(i);
  }
  ResampleSpectrumPair(bc.data(), bf.data(), cf.data(), cc.data(), 8192, 2048);
  for (int g = 0; g < 1024; ++g) {
    ASSERT_EQ(cc[g], 1.5f) << g;
    ASSERT_EQ(cf[g], 4.0f * g + 1.5f) << g;
  }
  EXPECT_EQ(cc[1024], -1.0f);  // nothing past the new N/2
  // The same size leaves the new arrays as they are.
  std::vector<float> sc(1024, 7.0f), sf(1024, 8.0f);
  ResampleSpectrumPair(oc.data(), of.data(), sf.data(), sc.data(), 1024, 1024);
  EXPECT_EQ(sc, std::vector<float>(1024, 7.0f));
  EXPECT_EQ(sf, std::vector<float>(1024, 8.0f));
}

class ContextSpectra : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    c_ = DspContextCreate(DSP_CONTEXT_DENOISE);
    ASSERT_TRUE(c_);
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    DspContextFree(c_);
    ProjectFileFixture::TearDown();
  }
  SampleInfo* Wave(const std::vector<float>& values, bool stereo = false) {
    ProjektInfo* p = MakeRamWave("w", static_cast<LONG>(stereo ? values.size() / 2 : values.size()), stereo);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : values) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
    return si;
  }
  static std::vector<float> Values(SampleInfo* si) {
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  float* Analysis(LONG mode) { return DspModeAnalysis(c_, mode, nullptr); }
  TDspEngineContext* c_ = nullptr;
};

// A new FFT size carries the curves over and restarts the analysis; a
// first allocation has flat curves.
TEST_F(ContextSpectra, SetsFollowTheFftSize) {
  c_->FrameSetup->FftSize = 2048;
  ASSERT_TRUE(DspAllocSpectralSets(c_));
  LONG floats = 0;
  float* curve = DspModeCurve(c_, 2, &floats);
  ASSERT_EQ(floats, 2048);
  for (int i = 0; i < 1024; ++i) EXPECT_EQ(curve[i], 1.0f);
  for (int i = 0; i < 1024; ++i) {
    curve[i] = static_cast<float>(i);
    Analysis(2)[i] = 5.0f;
  }
  c_->FrameSetup->FftSize = 8192;
  ASSERT_TRUE(DspAllocSpectralSets(c_));
  curve = DspModeCurve(c_, 2, &floats);
  ASSERT_EQ(floats, 8192);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(curve[i], static_cast<float>(i / 4)) << i;
  EXPECT_EQ(Analysis(2)[10], 0.0f);
  EXPECT_EQ(DspModeCurve(c_, 1, nullptr)[100], 1.0f);
  EXPECT_EQ(DspModeCurve(c_, 4, nullptr), nullptr);
}

// Rese&t Filter flattens the current mode only.
TEST_F(ContextSpectra, ResetModeCurveTouchesOnlyItsMode) {
  ASSERT_TRUE(DspAllocSpectralSets(c_));
  for (LONG mode = 1; mode <= 3; ++mode)
    for (int i = 0; i < 1024; ++i) {
      DspModeCurve(c_, mode, nullptr)[i] = 0.25f;
      DspModeAnalysis(c_, mode, nullptr)[i] = 3.0f + static_cast<float>(mode);
      DspModeFiltered(c_, mode, nullptr)[i] = 0.0f;
    }
  c_->SpectralSets->Mode = 2;
  DspResetModeCurve(c_);
  for (int i = 0; i < 1024; ++i) {
    ASSERT_EQ(DspModeCurve(c_, 2, nullptr)[i], 1.0f);
    ASSERT_EQ(DspModeFiltered(c_, 2, nullptr)[i], 5.0f);
    ASSERT_EQ(DspModeCurve(c_, 1, nullptr)[i], 0.25f);
    ASSERT_EQ(DspModeCurve(c_, 3, nullptr)[i], 0.25f);
    ASSERT_EQ(DspModeFiltered(c_, 1, nullptr)[i], 0.0f);
    ASSERT_EQ(DspModeFiltered(c_, 3, nullptr)[i], 0.0f);
  }
}

// The length check: a message and nothing analysed below N/4 + N/2 for N
// 2048 and above; none below 2048.
TEST_F(ContextSpectra, TooShortARangeGetsTheMessage) {
  const struct {
    LONG n, length;
    const char* message;
  } kCases[] = {
      {4096, 3000, "Sample or Range not long enough! Please choose lower resolution or increase the lenght! "},
      {2048, 1500, "Sample or Range not long enough! Please increase the lenght! "},
      {2048, 1536, nullptr},
      {1024, 500, nullptr},
  };
  for (const auto& k : kCases) {
    c_->FrameSetup->FftSize = k.n;
    SampleInfo* si = Wave(std::vector<float>(static_cast<size_t>(k.length), 3000.0f));
    c_->SpectralSets->Channels = 1;
    ASSERT_EQ(DspRunSpectralPass(c_, 0, si, nullptr, 0, k.length, k.length, k.length, 0, 1, 1), 1);
    const auto boxes = host::test::TakeMessageBoxRecords();
    if (k.message) {
      ASSERT_EQ(boxes.size(), 1u) << k.n;
      EXPECT_EQ(boxes[0].text, k.message);
      EXPECT_EQ(Analysis(1)[0], 0.0f);  // cleared, not analysed
    } else {
      EXPECT_TRUE(boxes.empty()) << k.n;
      EXPECT_GT(Analysis(1)[0], 1.0f) << k.n;
    }
  }
}

// Scaling: a constant A over 10 full frames gives bin 0 = 100 A; a sine of
// amplitude A on bin 64 gives 50 A there; silence gives the floor 100/(f N);
// N = 1024 with a range of 500 analyses one frame of the following samples
// without dividing by f.
TEST_F(ContextSpectra, AnalysisScalesBySumFramesAndSize) {
  c_->FrameSetup->FftSize = 2048;
  c_->SpectralSets->Channels = 1;
  const LONG length = 20480;
  SampleInfo* dc = Wave(std::vector<float>(length, 1000.0f));
  ASSERT_EQ(DspRunSpectralPass(c_, 0, dc, nullptr, 0, length, length, length, 0, 1, 1), 1);
  EXPECT_NEAR(Analysis(1)[0], 100.0f * 1000.0f, 1.0f);
  EXPECT_EQ(Analysis(1)[5], 1.0f / 10.0f / 2048.0f * 100.0f);  // floored to 1 before the division

  std::vector<float> sine(length);
  for (LONG i = 0; i < length; ++i) sine[static_cast<size_t>(i)] = std::round(4000.0 * std::sin(2 * M_PI * 64 * i / 2048.0));
  SampleInfo* s = Wave(sine);
  ASSERT_EQ(DspRunSpectralPass(c_, 0, s, nullptr, 0, length, length, length, 0, 1, 1), 1);
  EXPECT_NEAR(Analysis(1)[64], 50.0f * 4000.0f, 100.0f);
  EXPECT_NEAR(c_->Params->DspGetSpectrumRange("SpektrMax"), Analysis(1)[64], 1.0f);

  c_->FrameSetup->FftSize = 1024;
  std::vector<float> tail(3000, 0.0f);
  for (size_t i = 500; i < tail.size(); ++i) tail[i] = 2000.0f;  // after the range
  SampleInfo* t = Wave(tail);
  ASSERT_EQ(DspRunSpectralPass(c_, 0, t, nullptr, 0, 500, 500, 3000, 0, 1, 1), 1);
  EXPECT_NEAR(Analysis(1)[0], 524.0f * 2000.0f / 1024.0f * 100.0f, 1.0f);
}

// The display range: "SpektrMax" the largest of bins 1 ... N/2 - 3 (not the
// DC bin, not the top three), kept from earlier analyses; "SpektrMin" the
// smallest, restarting from "SpektrMax" in the static mode and carried over
// in the dynamic ones.
TEST_F(ContextSpectra, AnalysisSetsTheDisplayRange) {
  c_->FrameSetup->FftSize = 1024;
  c_->SpectralSets->Channels = 1;
  const LONG length = 10240;  // ten frames
  std::vector<float> x(length);
  for (LONG i = 0; i < length; ++i)
    x[static_cast<size_t>(i)] = std::round(10000.0 + 1000.0 * std::sin(2 * M_PI * 64 * i / 1024.0) +
                                           3000.0 * std::sin(2 * M_PI * 511 * i / 1024.0));
  SampleInfo* si = Wave(x);
  const float floor = 100.0f / 10.0f / 1024.0f;
  c_->Params->DspSetSpectrumRange("SpektrMax", 0.0f);
  c_->Params->DspSetSpectrumRange("SpektrMin", 0.0f);
  ASSERT_EQ(DspRunSpectralPass(c_, 0, si, nullptr, 0, length, length, length, 0, 1, 1), 1);
  EXPECT_GT(Analysis(1)[0], 900000.0f);
  EXPECT_GT(Analysis(1)[511], 140000.0f);
  EXPECT_NEAR(c_->Params->DspGetSpectrumRange("SpektrMax"), 50000.0f, 10.0f);  // bin 64
  EXPECT_NEAR(c_->Params->DspGetSpectrumRange("SpektrMin"), floor, 1e-6f);
  // A quieter dynamic analysis keeps the maximum; its minimum carries over.
  c_->Params->DspSetSpectrumRange("SpektrMin", 0.0001f);
  std::vector<float> quiet(length);
  for (LONG i = 0; i < length; ++i) quiet[static_cast<size_t>(i)] = std::round(500.0 * std::sin(2 * M_PI * 32 * i / 1024.0));
  SampleInfo* q = Wave(quiet);
  c_->SpectralSets->Mode = 2;
  ASSERT_EQ(DspRunSpectralPass(c_, 0, q, nullptr, 0, length, length, length, 0, 1, 1), 1);
  EXPECT_NEAR(c_->Params->DspGetSpectrumRange("SpektrMax"), 50000.0f, 10.0f);
  EXPECT_EQ(c_->Params->DspGetSpectrumRange("SpektrMin"), 0.0001f);
  // The static mode starts its minimum again.
  c_->SpectralSets->Mode = 1;
  ASSERT_EQ(DspRunSpectralPass(c_, 0, q, nullptr, 0, length, length, length, 0, 1, 1), 1);
  EXPECT_NEAR(c_->Params->DspGetSpectrumRange("SpektrMin"), floor, 1e-6f);
}

// "Both": the first channel leaves raw sums, the second adds its own and
// divides by 2f; interleaved stereo read by channel offset and stride.
TEST_F(ContextSpectra, TwoChannelAnalysisDividesByTwiceTheFrames) {
  c_->FrameSetup->FftSize = 1024;
  const LONG frames = 10240;
  std::vector<float> st(2 * frames);
  for (LONG i = 0; i < frames; ++i) {
    st[2 * static_cast<size_t>(i)] = 1000.0f;
    st[2 * static_cast<size_t>(i) + 1] = 3000.0f;
  }
  SampleInfo* si = Wave(st, true);
  c_->SpectralSets->Channels = 3;
  c_->SpectralSets->FirstPass = 1;
  ASSERT_EQ(DspRunSpectralPass(c_, 0, si, nullptr, 0, frames, frames, frames, 0, 2, 2), 1);
  EXPECT_NEAR(Analysis(1)[0], 10.0f * 1000.0f * 1024.0f, 10.0f);  // ten frames, not divided
  c_->SpectralSets->FirstPass = 0;
  ASSERT_EQ(DspRunSpectralPass(c_, 0, si, nullptr, 0, frames, frames, frames, 1, 2, 2), 1);
  EXPECT_NEAR(Analysis(1)[0], (1000.0f + 3000.0f) / 2.0f * 100.0f, 0.5f);
}

// A processing pass over a range of a stereo sample through the context's
// kernel: with its members bypassed and its own flat curve, the range
// comes back and the rest is untouched.
TEST_F(ContextSpectra, ProcessingPassRunsTheEngineOnTheSample) {
  c_->FrameSetup->FftSize = 1024;
  c_->FrameSetup->Precision = 3;
  const LONG frames = 30000;
  std::vector<float> st(2 * frames);
  for (LONG i = 0; i < frames; ++i) {
    st[2 * static_cast<size_t>(i)] = std::round(6000.0 * std::sin(0.05 * i));
    st[2 * static_cast<size_t>(i) + 1] = std::round(-3000.0 * std::sin(0.011 * i));
  }
  SampleInfo* si = Wave(st, true);
  ASSERT_EQ(DspRunSpectralPass(c_, 1, si, nullptr, 5000, 20000, 20000, frames, 0, 2, 2), 1);
  const std::vector<float> out = Values(si);
  for (size_t i = 0; i < out.size(); ++i) {
    const LONG f = static_cast<LONG>(i / 2);
    if (f < 5000 || f >= 25000)
      ASSERT_EQ(out[i], st[i]) << i;
    else
      ASSERT_NEAR(out[i], st[i], 1.0f) << i;
  }
}

// The static analysis of a context bound to the compound effect lands in
// the denoiser's "Analysebuffer" (1024 floats at N = 2048: bin N/2 is not
// written past it); the dynamic ones in the context's own arrays.
TEST_F(ContextSpectra, StaticAnalysisFillsTheDenoisersAnalysebuffer) {
  auto* compound = static_cast<CCompoundDenoisDehiss*>(CreateAudioEffect(203));
  ASSERT_TRUE(compound);
  ASSERT_EQ(compound->EnsureEngine(), 1);
  ASSERT_TRUE(compound->GetEngine());
  TDspEngineContext* c = compound->GetEngine()->Context;
  ASSERT_TRUE(c && c->SpectralSets);
  c->FrameSetup->FftSize = 2048;
  c->SpectralSets->Channels = 1;
  auto* denoiser = dynamic_cast<CVirtualDenoiser*>(c->DenoiserEffect);
  ASSERT_TRUE(denoiser);
  LONG floats = 0;
  EXPECT_EQ(DspModeAnalysis(c, 1, &floats), denoiser->GetCurve(2));
  EXPECT_EQ(floats, 1024);
  SampleInfo* si = Wave(std::vector<float>(8192, 500.0f));
  ASSERT_EQ(DspRunSpectralPass(c, 0, si, nullptr, 0, 8192, 8192, 8192, 0, 1, 1), 1);
  EXPECT_NEAR(denoiser->GetCurve(2)[0], 500.0f * 100.0f, 1.0f);
  EXPECT_NE(DspModeAnalysis(c, 2, nullptr), denoiser->GetCurve(2));
  compound->CloseEffect();
}

// The range runs: which part of the current range each mode analyses and
// which channel "Channels" picks; a processing run records its settings.
TEST_F(ContextSpectra, RangeRunsPickTheSpanAndTheChannels) {
  c_->FrameSetup->FftSize = 2048;
  const LONG frames = 40960;
  std::vector<float> st(2 * frames);
  for (LONG i = 0; i < frames; ++i) {
    const bool second = i >= 20480;
    st[2 * static_cast<size_t>(i)] = second ? 5000.0f : 1000.0f;
    st[2 * static_cast<size_t>(i) + 1] = second ? 7000.0f : 3000.0f;
  }
  ProjektInfo* p = MakeRamWave("range", frames, true);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (float x : st) WriteSample(w, x);
  FreeVPointer(w, __FILE__, __LINE__);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  const struct {
    LONG mode, channels;
    float seconds, bin0;
  } kCases[] = {
      {1, 1, 0.0f, 3000.0f * 100.0f},        // the whole range, left: mean of 1000 and 5000
      {1, 2, 0.0f, 5000.0f * 100.0f},        // right only
      {1, 3, 0.0f, 4000.0f * 100.0f},        // both
      {1, 1, 0.2f, 1000.0f * 100.0f},        // 8820 samples from the start
      {2, 1, 0.5f, 1000.0f * 100.0f},        // at most half the range: its start
      {3, 1, 0.5f, 5000.0f * 100.0f},        // and its end
      {3, 2, 0.5f, 7000.0f * 100.0f},
  };
  for (const auto& k : kCases) {
    c_->SpectralSets->Mode = k.mode;
    c_->SpectralSets->Channels = k.channels;
    c_->Params->DspSetSpectrumRange("SpektrMax", 0.0f);
    ASSERT_EQ(DspAnalyseRange(c_, p, p, k.seconds), 1);
    EXPECT_NEAR(Analysis(k.mode)[0], k.bin0, 1.0f) << k.mode << " " << k.channels << " " << k.seconds;
  }
  // A range shorter than a frame of a long enough project: the length check
  // looks at the material, so one frame from the range start is analysed.
  p->pi_RangeInfo.ri_Right = 1000;
  c_->SpectralSets->Mode = 1;
  c_->SpectralSets->Channels = 1;
  EXPECT_EQ(DspAnalyseRange(c_, p, p, 0.0f), 1);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_NEAR(Analysis(1)[0], 1000.0f * 100.0f, 1.0f);

  c_->SpectralSets->MorphMode = 3;
  c_->SpectralSets->Vol = -6.0f;
  DspProcessRange(c_, p, p, 100, 30000, 3);
  EXPECT_EQ(c_->SpectralSets->Applied.Resolution, 2048);
  EXPECT_EQ(c_->SpectralSets->Applied.Morph_Mode, 3);
  EXPECT_EQ(c_->SpectralSets->Applied.Filter_Precision, 3);
  EXPECT_EQ(c_->SpectralSets->Applied.Vol, -6.0f);
  const std::vector<float> out = Values(si);
  for (LONG i = 1000; i < 29000; ++i) ASSERT_NEAR(out[2 * static_cast<size_t>(i)], st[2 * static_cast<size_t>(i)], 1.0f) << i;
}

// The sample reader and writer of the spectral passes take runs straight
// from a block's memory: every span that starts, ends or crosses a block's
// end, on 16-bit and float records, mono and interleaved, gives and stores
// what the per-sample pointer does, and nothing past the span.
TEST_F(ContextSpectra, SampleRunsAcrossBlockEndsMatchThePointers) {
  const float kWrite[] = {0.5f,     1.5f,     2.5f,  -0.5f, -1.5f, 32766.6f, 32767.4f, 40000.0f, -40000.0f,
                          -32768.6f, std::nanf(""), 123.49f, -7.51f, 1.0e9f, 0.0f, 99.5f};
  for (const LONG bits : {16, 32}) {
    for (const bool stereo : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, " << (stereo ? "stereo" : "mono"));
      const LONG frames = 150001;
      ProjektInfo* p = MakeRamWave("runs", frames, stereo);
      ASSERT_TRUE(p);
      SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
      if (bits == 32) {
        // A float record of the same length: values that are not integers.
        ProjectParams q{};
        q.pp_Kind = PROJECT_WAVE;
        q.pp_Channels = 1;
        q.pp_Rate = 44100;
        q.pp_Sample.sp_Length = frames;
        q.pp_Sample.sp_Bits = 32;
        q.pp_Sample.sp_CreationFlags = SI_RAM | (stereo ? SI_STEREO : SI_ONE_CHANNEL);
        host::CopyBounded(q.pp_Name, sizeof q.pp_Name, "runsf");
        host::CopyBounded(q.pp_Folder, sizeof q.pp_Folder, dir_);
        p = Keep(CreateProjekt(&q));
        ASSERT_TRUE(p);
        si = FirstEntry<SampleInfo>(&p->pi_Channels);
        ASSERT_EQ(si->si_Bits, 32);
        VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
        for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(w, static_cast<float>(std::sin(0.001 * i)) * 0.7f);
        FreeVPointer(w, __FILE__, __LINE__);
      }
      const LONGLONG stride = stereo ? 2 : 1;
      const float scale = bits == 32 ? 32768.0f : 1.0f;
      // Every block's end, in samples of the record.
      std::vector<LONGLONG> ends;
      LONGLONG at = 0;
      for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) ends.push_back(at += b->be_Bytes / (bits / 8));
      ASSERT_GE(ends.size(), 3u);
      std::vector<float> model = Values(si);  // what the record holds
      for (const LONGLONG end : ends) {
        const LONGLONG frame = end / stride;
        for (const LONGLONG first : {frame - 7, frame - 1, frame, frame + 1}) {
          for (const LONG count : {1, 2, 7, 16, 5000}) {
            for (int c = 0; c < static_cast<int>(stride); ++c) {
              if (first < 0 || first >= frames) continue;
              std::vector<float> got(static_cast<size_t>(count) + 4, -12345.0f);
              LONG n = 0;
              {
                SampleFrameIo io(si, nullptr, stereo ? 2 : 1, stereo ? 2 : 1);
                ASSERT_TRUE(io.Read(c, first, count, got.data(), &n));
                ASSERT_EQ(n, static_cast<LONG>(std::min<LONGLONG>(count, frames - first)));
                for (LONG i = 0; i < n; ++i) {
                  const float want = model[static_cast<size_t>((first + i) * stride + c)] * scale;
                  if (std::isnan(want))
                    ASSERT_TRUE(std::isnan(got[i])) << first << "+" << i;
                  else
                    ASSERT_EQ(got[i], want) << first << "+" << i;
                }
                for (size_t i = static_cast<size_t>(n); i < got.size(); ++i) ASSERT_EQ(got[i], -12345.0f);
                std::vector<float> put(static_cast<size_t>(count));
                for (LONG i = 0; i < count; ++i) put[i] = kWrite[(i + first) % std::size(kWrite)];
                ASSERT_TRUE(io.Write(c, first, count, put.data()));
              }
              for (LONG i = 0; i < n; ++i) {
                const float v = kWrite[(i + first) % std::size(kWrite)];
                const float r = std::nearbyint(v);
                model[static_cast<size_t>((first + i) * stride + c)] =
                    bits == 32 ? v : r != r ? 0.0f : std::clamp(r, -32768.0f, 32767.0f);
              }
              // The span and its neighbourhood, the other side included.
              const std::vector<float> after = Values(si);
              const size_t lo = static_cast<size_t>(std::max<LONGLONG>(0, (first - 8) * stride));
              const size_t hi = std::min(after.size(), static_cast<size_t>((first + n + 8) * stride));
              for (size_t k = lo; k < hi; ++k) {
                if (std::isnan(model[k]))
                  ASSERT_TRUE(std::isnan(after[k])) << k;
                else
                  ASSERT_EQ(after[k], model[k]) << "sample " << k << ", span " << first << "+" << count;
              }
            }
          }
        }
      }
    }
  }
}

}  // namespace
