// The offline spectral engine: framing, pre-roll, windows, the unity-gain
// filter bank for every framing code, the static and dynamic FFT filter
// kernels, the preview stream, the analysis, the curve store and the
// parameter sets.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/kernel/Memory.h"
#include "host/user/Scripted.h"
#include "trelvo/dsp/FftWrappers.h"
#include "trelvo/dsp/fftfilter/FftFilterDialog.h"
#include "trelvo/dsp/spectral/SpectralCurves.h"
#include "trelvo/dsp/spectral/SpectralEngine.h"
#include "trelvo/dsp/spectral/SpectralParams.h"
#include "trelvo/dsp/spectral/SpectrumGraph.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class SpectralEngineTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    engineParams = SpectralParams{};
    engineState = SpectralState{};
    g_Engine.enginePreview = 0;
    g_Engine.levelPeak = 0.0f;
    g_Engine.analysisFirstOfTwo = 0;
    g_Curves.curvesFirstUse = 1;
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  void TearDown() override {
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    g_Curves.curvesFirstUse = 1;
    ProjectFileFixture::TearDown();
  }

  ProjektInfo* Wave(const std::vector<float>& values, bool stereo) {
    ProjektInfo* p = MakeRamWave("w", static_cast<LONG>(stereo ? values.size() / 2 : values.size()), stereo);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : values) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  }
  static std::vector<float> Values(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));  // values of all channels
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static std::vector<float> Noise(size_t n, unsigned seed, float level = 8000.0f) {
    std::mt19937 rng(seed);
    std::normal_distribution<float> d(0.0f, level);
    std::vector<float> v(n);
    for (float& x : v) x = std::round(std::clamp(d(rng), -32768.0f, 32767.0f));
    return v;
  }
  // Every gain of a slot.
  static void SetGains(int slot, float g) {
    for (int k = 0; k < engineState.curveSize / 2; ++k) g_Curves.filterGain[slot][k] = g;
  }
};

TEST(SpectralFraming, TableOfTheFramingCodes) {
  const struct {
    LONG code, n, L, F, D, previewBlocks;
  } kCases[] = {
      {2, 4096, 8192, 4, 2048, 8192 / 2048 + 2},  {3, 4096, 4096, 3, 1365, 8192 / 1365 + 3},
      {4, 4096, 4095, 4, 1024, 8192 / 1024 + 2},  {5, 4096, 16383, 7, 2340, 8192 / 2340 + 3},
      {5, 16384, 65535, 7, 9362, 8192 / 9362 + 2}, {7, 4096, 16384, 8, 2048, 8192 / 2048 + 3},
      {8, 2048, 4096, 4, 1024, 8192 / 1024 + 2},  {10, 2048, 3071, 2, 1536, 8192 / 1536 + 3},
      {10, 16384, 24575, 2, 12288, 0 + 2},
  };
  for (const auto& c : kCases) {
    BankFraming f{};
    ASSERT_TRUE(FramingOf(c.code, c.n, &f)) << c.code;
    EXPECT_EQ(f.L, c.L) << c.code << " " << c.n;
    EXPECT_EQ(f.F, c.F) << c.code;
    EXPECT_EQ(f.D, c.D) << c.code << " " << c.n;
    EXPECT_EQ(PreviewBlocksFor(c.code, c.n, 8192), c.previewBlocks) << c.code << " " << c.n;
  }
  for (LONG code : {0, 1, 6, 9, 11}) EXPECT_FALSE(FramingOf(code, 2048, nullptr)) << code;
}

TEST(SpectralFraming, PreRollAndHammingHalfWindow) {
  EXPECT_EQ(PreRollFor(16 * 4096, 4096), 4 * 4096);
  EXPECT_EQ(PreRollFor(16 * 4096 - 1, 4096), 16 * 4096 - 1);
  EXPECT_EQ(PreRollFor(0, 4096), 0);
  EXPECT_EQ(PreRollFor(100000, 2048), 4 * 2048);
  float w[9];
  HammingHalfWindow(w + 4, 4);
  const float kExpected[9] = {0.08f, 0.2147f, 0.54f, 0.8653f, 1.0f, 0.8653f, 0.54f, 0.2147f, 0.08f};
  for (int i = 0; i < 9; ++i) EXPECT_NEAR(w[i], kExpected[i], 1e-3f) << i;
}

// All gains 1.0: a constant comes out unchanged for every framing code,
// from the first sample of the range on, for a range at the channel start,
// inside it and at its end.
TEST_F(SpectralEngineTest, UnityGainsLeaveAConstantForEveryFramingCode) {
  engineParams.Resolution = 256;
  for (LONG code : {2, 3, 4, 5, 7, 8, 10}) {
    const LONG length = 40000;
    std::vector<float> input(length, 1000.0f);
    ProjektInfo* p = Wave(input, false);
    engineParams.Filter_Precision = code;
    const struct {
      LONG start, end;
    } kRanges[] = {{100, 2000}, {30000, length}, {0 + 100, length}};
    for (const auto& r : kRanges) {
      ASSERT_EQ(ApplyFftFilter(p, p, r.start, r.end, 1), 1) << code;
      const std::vector<float> out = Values(p);
      for (LONG i = 0; i < length; ++i)
        ASSERT_EQ(out[static_cast<size_t>(i)], input[static_cast<size_t>(i)]) << "code " << code << " range "
                                                                               << r.start << " at " << i;
    }
    // A range from sample 0 to the channel end, also of a channel shorter
    // than two windows.
    for (size_t frames : {4000u, 400u}) {
      std::vector<float> flat(frames, -2500.0f);
      ProjektInfo* q = Wave(flat, false);
      ASSERT_EQ(ApplyFftFilter(q, q, 0, static_cast<LONGLONG>(frames), 1), 1);
      EXPECT_EQ(Values(q), flat) << code << " " << frames;
    }
  }
}

// The null test: noise through unity gains at the "Normal" and "High"
// framings, mono and interleaved stereo, a range inside the channel and one
// to its end; samples outside the range keep their values.
TEST_F(SpectralEngineTest, UnityGainsLeaveNoiseBelowMinus90Db) {
  for (LONG code : {3, 4})
    for (LONG n : {256, 2048})
      for (bool stereo : {false, true})
        for (LONG start : {0, 40000}) {
          engineParams.Resolution = n;
          engineParams.Filter_Precision = code;
          const LONG frames = 60000, end = start ? 50000 : frames;
          const std::vector<float> input = Noise(static_cast<size_t>(stereo ? 2 * frames : frames), static_cast<unsigned>(n));
          ProjektInfo* p = Wave(input, stereo);
          ASSERT_EQ(ApplyFftFilter(p, p, start, end, 1), 1);
          const std::vector<float> out = Values(p);
          const size_t k = stereo ? 2 : 1;
          double residual = 0.0;
          for (size_t i = 0; i < out.size(); ++i) {
            const LONG frame = static_cast<LONG>(i / k);
            if (frame < start || frame >= end)
              ASSERT_EQ(out[i], input[i]) << i;
            else
              residual += std::pow((out[i] - input[i]) / 32768.0, 2);
          }
          const double db = 10.0 * std::log10(residual / (static_cast<double>(end - start) * k) + 1e-30);
          EXPECT_LT(db, -90.0) << code << " " << n << " " << stereo << " " << start;
        }
}

// Gains 0.5 on every bin below Nyquist halve a signal without Nyquist
// content; the last sample of the range is written too.
TEST_F(SpectralEngineTest, StaticGainsScaleTheRangeToItsLastSample) {
  engineParams.Resolution = 512;
  engineParams.Filter_Precision = 3;
  std::vector<float> input(20000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::round(10000.0 * std::sin(0.05 * i));
  ProjektInfo* p = Wave(input, false);
  ASSERT_TRUE(PrepareSpectralCurves());
  SetGains(1, 0.5f);
  ASSERT_EQ(ApplyFftFilter(p, p, 5000, 12000, 1), 1);
  const std::vector<float> out = Values(p);
  for (LONG i = 0; i < 20000; ++i) {
    const float want = (i >= 5000 && i < 12000) ? input[static_cast<size_t>(i)] * 0.5f : input[static_cast<size_t>(i)];
    ASSERT_NEAR(out[static_cast<size_t>(i)], want, 1.0f) << i;
  }
  EXPECT_EQ(g_Engine.appliedParams.Resolution, 512);
  EXPECT_EQ(g_Engine.appliedParams.Filter_Precision, 3);
}

// One band's gain: a low tone passes, a high one is removed (interleaved stereo).
TEST_F(SpectralEngineTest, AFilterCurveRemovesTheBandsItNames) {
  engineParams.Resolution = 1024;
  engineParams.Filter_Precision = 3;
  const LONG frames = 30000;
  std::vector<float> input(2 * frames);
  for (LONG i = 0; i < frames; ++i) {
    input[2 * i] = std::round(8000.0 * std::sin(2 * M_PI * 20.0 * i / 1024.0));        // bin 20
    input[2 * i + 1] = std::round(8000.0 * std::sin(2 * M_PI * 300.0 * i / 1024.0));   // bin 300
  }
  ProjektInfo* p = Wave(input, true);
  ASSERT_TRUE(PrepareSpectralCurves());
  for (int k = 150; k < 512; ++k) g_Curves.filterGain[1][k] = 0.0f;
  ASSERT_EQ(ApplyFftFilter(p, p, 0, frames, 1), 1);
  const std::vector<float> out = Values(p);
  double left = 0.0, right = 0.0;
  for (LONG i = 5000; i < frames - 5000; ++i) {
    left = std::max(left, static_cast<double>(std::fabs(out[2 * i] - input[2 * i])));
    right = std::max(right, static_cast<double>(std::fabs(out[2 * i + 1])));
  }
  EXPECT_LT(left, 40.0);    // passes (within 0.5 % of 8000)
  EXPECT_LT(right, 80.0);   // 40 dB down at least
}

// "Direct" morphs from the start curve to the end curve: gain g2 + cnt (g3 - g2) / T.
TEST_F(SpectralEngineTest, TheDirectMorphMovesByOneStepPerBlock) {
  engineParams.Resolution = 256;
  ASSERT_TRUE(PrepareSpectralCurves());
  SetGains(2, 1.0f);
  SetGains(3, 0.0f);
  g_Engine.blockCount = 10.0f;
  g_Engine.blockCounter = 0.0f;
  for (int step = 1; step <= 3; ++step) {
    std::vector<float> block(258, 100.0f);
    FilterBinsDirect(block.data(), 256);
    for (int i = 0; i < 256; ++i) ASSERT_NEAR(block[static_cast<size_t>(i)], 100.0f * (1.0f - step / 10.0f), 1e-3f);
  }
  // Circle with the same peak in both curves does not shift: with flat
  // curves its gain is the start curve's.
  g_Engine.blockCounter = 4.0f;
  std::vector<float> block(258, 100.0f);
  FilterBinsCircle(block.data(), 256);
  for (int i = 0; i < 256; ++i) ASSERT_NEAR(block[static_cast<size_t>(i)], 100.0f, 1e-3f);
}

// A dynamic filter over a range: the level falls from the start curve to
// the end curve, one step per frame whatever the number of channels.
TEST_F(SpectralEngineTest, ADynamicFilterFadesAcrossTheRange) {
  engineParams.Resolution = 256;
  engineParams.Filter_Precision = 3;
  engineParams.Mode = 2;
  engineParams.Morph_Mode = 1;
  for (const size_t channels : {1u, 2u}) {
    std::vector<float> input(50000 * channels, 10000.0f);
    ProjektInfo* p = Wave(input, channels == 2);
    ASSERT_TRUE(PrepareSpectralCurves());
    SetGains(2, 1.0f);
    SetGains(3, 0.0f);
    ASSERT_EQ(ApplyFftFilter(p, p, 0, 50000, 1), 1);
    const std::vector<float> out = Values(p);
    for (size_t c = 0; c < channels; ++c) {
      EXPECT_GT(out[1000 * channels + c], 9000.0f) << channels;
      EXPECT_NEAR(out[25000 * channels + c], 5000.0f, 300.0f) << channels;
      EXPECT_LT(out[49000 * channels + c], 1000.0f) << channels;
    }
    // The overview shows the faded samples, in every block they fill.
    for (SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels); si; si = NextEntry(si)) {
      ASSERT_NE(si->si_Overview, nullptr);
      EXPECT_TRUE(OverviewMatchesSamples(si, si->si_Overview)) << channels;
    }
  }
}

// Division guards: direct-match editing before any analysis (spectra 0)
// keeps the signal.
TEST_F(SpectralEngineTest, DirectMatchBeforeAnalysisKeepsTheSignal) {
  engineParams.Resolution = 256;
  engineParams.Edit_Mode = 3;
  const std::vector<float> input = Noise(8000, 3);
  ProjektInfo* p = Wave(input, false);
  ASSERT_EQ(ApplyFftFilter(p, p, 0, 8000, 1), 1);
  const std::vector<float> out = Values(p);
  for (size_t i = 0; i < out.size(); ++i) ASSERT_NEAR(out[i], input[i], 1.0f) << i;
  RecomputeCurves();
  PreventClipping();
  for (int k = 0; k < 128; ++k) EXPECT_TRUE(std::isfinite(g_Curves.filterGain[1][k]));
}

// A curve store that cannot be made is a failed run that changes nothing.
TEST_F(SpectralEngineTest, ACurveStoreThatCannotBeMadeFailsTheRun) {
  engineParams.Resolution = 3000;
  const std::vector<float> input = Noise(8000, 4);
  ProjektInfo* p = Wave(input, false);
  EXPECT_EQ(ApplyFftFilter(p, p, 0, 8000, 1), 0);
  EXPECT_EQ(g_Curves.curvesReady, 0);
  EXPECT_EQ(Values(p), input);
}

// The allocator refusing the curve store, at each of its 15 blocks (the
// preview output, the engine's output ring, spectrum, gain and filtered
// spectrum of three slots, four work arrays): the run reports failure, the
// user reads the allocator's message, the samples stay as they were and no
// block is kept; the next run with room filters.
TEST_F(SpectralEngineTest, ARefusedCurveStoreAllocationFailsTheRunAndTellsTheUser) {
  engineParams.Resolution = 256;
  engineParams.Filter_Precision = 3;
  std::vector<float> input(8000);
  for (size_t i = 0; i < input.size(); ++i) input[i] = std::round(10000.0 * std::sin(0.05 * i));
  ProjektInfo* p = Wave(input, false);
  const LONG held = GetMemTypeCount(12);
  for (int after = 0; after < 15; ++after) {
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    ASSERT_EQ(GetMemTypeCount(12), held) << after;
    host::test::FailGlobalAllocs(1, after);
    const int result = ApplyFftFilter(p, p, 1000, 7000, 1);
    host::test::FailGlobalAllocs(0);
    EXPECT_EQ(result, 0) << "refused block " << after;
    EXPECT_EQ(g_Curves.curvesReady, 0) << after;
    EXPECT_FALSE(FilterBankAllocated()) << after;
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u) << after;
    EXPECT_EQ(boxes[0].text,
              "Memory Allocation failed !\n\nPlease check your system settings for Virtual Memory and restart the program");
    EXPECT_EQ(Values(p), input) << after;
    g_Curves.curvesFirstUse = 0;
    FreeFftFilterBuffers();
    EXPECT_EQ(GetMemTypeCount(12), held) << "blocks kept after refused block " << after;
  }
  // The 16th block is the filter bank's: the store is made, the pass fails.
  host::test::FailGlobalAllocs(1, 15);
  EXPECT_EQ(ApplyFftFilter(p, p, 1000, 7000, 1), 0);
  host::test::FailGlobalAllocs(0);
  EXPECT_EQ(g_Curves.curvesReady, 1);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
  EXPECT_EQ(Values(p), input);
  g_Curves.curvesFirstUse = 1;
  ASSERT_TRUE(PrepareSpectralCurves());
  SetGains(1, 0.5f);
  ASSERT_EQ(ApplyFftFilter(p, p, 1000, 7000, 1), 1);
  const std::vector<float> out = Values(p);
  EXPECT_NEAR(out[4000], input[4000] * 0.5f, 1.0f);
  EXPECT_EQ(out[500], input[500]);
}

// The preview stream: one playback block per call through the frame
// engine's real-time run, continuing across calls and round the loop; with
// unity gains the loop itself, later by the engine's delay (2L + Ha frames,
// silence before), for a mono and an interleaved stereo source.
TEST_F(SpectralEngineTest, ThePreviewStreamPlaysTheLoopBlockByBlock) {
  engineParams.Resolution = 512;
  engineParams.Filter_Precision = 3;
  const LONG delay = 2 * 512 + 513 / 3;
  for (const int channels : {1, 2}) {
    const std::vector<float> input = Noise(30000 * static_cast<size_t>(channels), 5 + channels);
    ProjektInfo* p = Wave(input, channels == 2);
    p->pi_RangeInfo.ri_Left = 1000;
    p->pi_RangeInfo.ri_Right = 6000;
    g_Engine.enginePreview = 1;
    g_Engine.engineRestart = 1;
    g_Engine.previewBlockLength = 4096;
    std::vector<float> stream;
    for (int call = 0; call < 6; ++call) {
      ASSERT_EQ(ApplyFftFilter(p, p, 1, 1, 1), 1);
      EXPECT_EQ(g_Engine.engineRestart, 0);
      stream.insert(stream.end(), g_Engine.previewOutput, g_Engine.previewOutput + 4096);
    }
    g_Engine.enginePreview = 0;
    const size_t lag = static_cast<size_t>(delay) * channels;
    for (size_t i = 0; i + 2 * 171 * channels < lag; ++i) ASSERT_EQ(stream[i], 0.0f) << channels << " " << i;
    for (size_t i = lag; i < stream.size(); ++i) {
      const size_t frame = (i - lag) / channels, side = (i - lag) % channels;
      ASSERT_NEAR(stream[i], input[(1000 + frame % 5000) * channels + side], 1.0f) << channels << " " << i;
    }
    EXPECT_EQ(Values(p), input);  // a preview writes nothing
  }
}

// A preview of one side of a stereo loop (the dialog's monitor channel) or
// of both sides averaged plays it on both outputs: the left side of a
// loop whose right side is silent, the silent side, and half the left.
TEST_F(SpectralEngineTest, APreviewOfOneSideOrTheAveragePlaysItOnBoth) {
  engineParams.Resolution = 512;
  engineParams.Filter_Precision = 4;
  std::vector<float> input(2 * 20000);
  for (size_t i = 0; i < 20000; ++i) {
    input[2 * i] = 3000.0f * std::sin(0.05f * i);
    input[2 * i + 1] = 0.0f;
  }
  ProjektInfo* p = Wave(input, true);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = 20000;
  g_Engine.enginePreview = 1;
  g_Engine.previewBlockLength = 2048;
  const struct {
    LONG channelMode, side;
    double share;  // of the left side's energy
  } kCases[] = {{0, 0, 1.0}, {0, 1, 0.0}, {1, 0, 0.25}};
  double left = 0.0;
  for (const auto& c : kCases) {
    g_Engine.sourceChannelMode = c.channelMode;
    g_Engine.monitorChannel = c.side;
    g_Engine.engineRestart = 1;
    double energy = 0.0;
    for (int call = 0; call < 8; ++call) {
      ASSERT_EQ(ApplyFftFilter(p, p, 1, 1, 1), 1);
      for (int i = 0; i < 2048; i += 2) {
        ASSERT_EQ(g_Engine.previewOutput[i], g_Engine.previewOutput[i + 1]) << c.channelMode << " " << c.side;
        if (call >= 2) energy += g_Engine.previewOutput[i] * g_Engine.previewOutput[i];
      }
    }
    if (c.share == 1.0) left = energy;
    ASSERT_GT(left, 1e9);
    EXPECT_NEAR(energy / left, c.share, 0.02) << c.channelMode << " " << c.side;
  }
  g_Engine.enginePreview = 0;
  g_Engine.sourceChannelMode = 2;
  g_Engine.monitorChannel = 0;
}

// Analysis: the length messages, the frames and the bins.
TEST_F(SpectralEngineTest, AnalysisMessagesFramesAndBins) {
  const struct {
    LONG n, length;
    const char* message;
  } kShort[] = {
      {2048, 1000, "Sample or Range not long enough! Please increase the lenght! "},
      {8192, 3000, "Sample or Range not long enough! Please choose lower resolution or increase the lenght! "},
      {1024, 500, nullptr},
  };
  for (const auto& c : kShort) {
    engineParams.Resolution = c.n;
    engineParams.Mode = 1;
    engineParams.Channels = 1;
    ProjektInfo* p = Wave(std::vector<float>(static_cast<size_t>(c.length), 0.0f), false);
    ASSERT_TRUE(PrepareSpectralCurves());
    ASSERT_EQ(RunSpectralEngine(0, FirstEntry<SampleInfo>(&p->pi_Channels), nullptr, 0, c.length, c.length, c.length, 1, 1),
              1);
    const auto boxes = host::test::TakeMessageBoxRecords();
    if (c.message) {
      ASSERT_EQ(boxes.size(), 1u) << c.n;
      EXPECT_EQ(boxes[0].text, c.message);
      EXPECT_EQ(g_Curves.spectrum[1][5], 0.0f);
    } else {
      EXPECT_TRUE(boxes.empty());
      // One zero-padded frame of silence: every bin at 1.0, then / 1 / N x 100.
      EXPECT_FLOAT_EQ(g_Curves.spectrum[1][5], 100.0f / 1024.0f);
    }
  }
  // 10 frames of a constant at N = 2048: bin 0 is 100 x the level, the
  // silent bins 100 / (10 N); both channels of a stereo record average.
  engineParams.Resolution = 2048;
  engineParams.Channels = 1;
  ProjektInfo* p = Wave(std::vector<float>(20480, 50.0f), false);
  ASSERT_TRUE(PrepareSpectralCurves());
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  ASSERT_EQ(RunSpectralEngine(0, si, nullptr, 0, 20480, 20480, 20480, 1, 1), 1);
  EXPECT_NEAR(g_Curves.spectrum[1][0], 5000.0f, 0.5f);
  EXPECT_FLOAT_EQ(g_Curves.spectrum[1][7], 100.0f / (10.0f * 2048.0f));
  EXPECT_FLOAT_EQ(g_Engine.levelFloor, 100.0f / (10.0f * 2048.0f));

  engineParams.Channels = 3;
  g_Engine.analysisFirstOfTwo = 1;
  ASSERT_EQ(RunSpectralEngine(0, si, nullptr, 0, 20480, 20480, 20480, 1, 1), 1);
  g_Engine.analysisFirstOfTwo = 0;
  ASSERT_EQ(RunSpectralEngine(0, si, nullptr, 0, 20480, 20480, 20480, 1, 1), 1);
  EXPECT_NEAR(g_Curves.spectrum[1][0], 5000.0f, 0.5f);
}

// The analysis against a direct sum: f frames of N samples at the hop of
// the precision (0: N, 1: N/2, 2: N/8), f = floor(len / hop); one more
// frame for the rest after the last one's start when few frames were found
// (precision 0 below 6, 1 below 3) and always at precision 2; the rectangular
// or the Hann window; |bin| summed, floored at 1.0, / frames / N x 100. What
// a frame reaches past the range's end counts as zero: the channel holds
// other samples before and after the range, which must not be analysed.
TEST_F(SpectralEngineTest, AnalysisPrecisionsAndWindowsAgainstADirectSum) {
  const struct {
    int16_t precision, accuracy;
    LONG n, length;
    LONG frames;  // with the rest frame
  } kCases[] = {
      {1, 1, 256, 1000, 7}, {1, 2, 256, 1000, 7}, {1, 2, 256, 300, 3}, {2, 1, 256, 1000, 32},
      {2, 2, 512, 2000, 32}, {0, 2, 256, 1000, 4}, {0, 2, 256, 2000, 7},
      // At the edges of the rest frame: a range of whole hops has no rest;
      // 6 frames at precision 0 and 3 at precision 1 take none.
      {2, 1, 256, 1024, 32}, {0, 1, 256, 1600, 6}, {1, 1, 256, 400, 3},
  };
  const LONG start = 700;
  for (const auto& c : kCases) {
    std::vector<float> values = Noise(static_cast<size_t>(start + c.length + 900), 21);
    for (LONG i = 0; i < c.length; ++i) values[start + i] = std::round(values[start + i] * 0.5f + 6000.0f * std::sin(0.3 * i));
    for (size_t i = start + c.length; i < values.size(); ++i) values[i] = 20000.0f;  // after the range
    ProjektInfo* p = Wave(values, false);
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    engineParams.Resolution = c.n;
    engineParams.Mode = 1;
    engineParams.Channels = 1;
    engineParams.Analyse_Precision = c.precision;
    engineParams.Analyse_Accuracy = c.accuracy;
    ASSERT_TRUE(PrepareSpectralCurves());
    ASSERT_EQ(RunSpectralEngine(0, si, nullptr, start, c.length, c.length, static_cast<LONG>(values.size()), 1, 1), 1);
    EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

    const LONG n = c.n, hop = c.precision == 0 ? n : c.precision == 1 ? n / 2 : n / 8;
    const LONG f = c.length / hop;
    std::vector<LONG> at;
    for (LONG j = 0; j < f; ++j) at.push_back(j * hop);
    const bool rest = f * hop < c.length && ((c.precision == 0 && f < 6) || (c.precision == 1 && f < 3) || c.precision == 2);
    if (rest) at.push_back(f * hop);
    ASSERT_EQ(static_cast<LONG>(at.size()), c.frames) << c.precision << " " << c.length;
    std::vector<double> sum(static_cast<size_t>(n / 2), 0.0), x(static_cast<size_t>(n));
    for (LONG from : at) {
      for (LONG i = 0; i < n; ++i) {
        const double w = c.accuracy == 2 ? (1.0 - std::cos(6.283185 * i / (n - 1))) / 2.0 : 1.0;
        x[i] = from + i < c.length ? values[start + from + i] * w : 0.0;
      }
      for (LONG k = 0; k < n / 2; ++k) {
        double re = 0.0, im = 0.0;
        for (LONG i = 0; i < n; ++i) {
          const double ph = 2.0 * M_PI * static_cast<double>((static_cast<long long>(k) * i) % n) / n;
          re += x[i] * std::cos(ph);
          im -= x[i] * std::sin(ph);
        }
        sum[k] += std::hypot(re, im);
      }
    }
    int off = 0;
    for (LONG k = 0; k < n / 2; ++k) {
      const double want = std::max(sum[k], 1.0) / static_cast<double>(at.size()) / n * 100.0;
      const double got = g_Curves.spectrum[1][k];
      if (std::fabs(got - want) > 1e-4 * want + 1e-6) {
        if (++off <= 3) ADD_FAILURE() << "precision " << c.precision << " window " << c.accuracy << " len " << c.length
                                      << " bin " << k << ": " << got << " instead of " << want;
      }
    }
    EXPECT_EQ(off, 0) << "bins off, precision " << c.precision << " window " << c.accuracy << " len " << c.length;
  }
}

// The curve store follows the FFT size; the curve operations.
TEST_F(SpectralEngineTest, CurvesResampleAndTheirOperations) {
  engineParams.Resolution = 4096;
  ASSERT_TRUE(PrepareSpectralCurves());
  for (int k = 0; k < 2048; ++k) g_Curves.filterGain[1][k] = static_cast<float>(k % 4);
  g_Curves.spectrum[1][10] = 5.0f;
  engineParams.Resolution = 1024;
  ASSERT_TRUE(PrepareSpectralCurves());
  EXPECT_EQ(engineState.curveSize, 1024);
  for (int k = 0; k < 512; ++k) ASSERT_FLOAT_EQ(g_Curves.filterGain[1][k], 1.5f) << k;
  EXPECT_EQ(g_Curves.spectrum[1][10], 0.0f);
  for (int k = 0; k < 512; ++k) g_Curves.filterGain[2][k] = static_cast<float>(k);
  engineParams.Resolution = 4096;
  ASSERT_TRUE(PrepareSpectralCurves());
  for (int k = 0; k < 2048; ++k) ASSERT_FLOAT_EQ(g_Curves.filterGain[2][k], static_cast<float>(k / 4)) << k;

  // Volume 0 -> 1 dB scales every gain by 10^0.05.
  SetGains(1, 2.0f);
  for (int k = 0; k < 2048; ++k) g_Curves.spectrum[1][k] = 3.0f;
  engineParams.Vol = 1.0f;
  ApplyVolumeToCurves();
  EXPECT_NEAR(g_Curves.filterGain[1][100], 2.0f * std::pow(10.0f, 0.05f), 1e-5f);
  EXPECT_NEAR(g_Curves.filteredSpectrum[1][100], 6.0f * std::pow(10.0f, 0.05f), 1e-4f);
  EXPECT_NEAR(engineState.Volold, std::pow(10.0f, 0.05f), 1e-6f);

  // Prevent clipping scales the filtered spectrum down to the larger
  // spectrum sum, and leaves it when it is below.
  engineParams.Vol = 0.0f;
  engineState.Volold = 1.0f;
  SetGains(1, 2.0f);
  ApplyVolumeToCurves();
  PreventClipping();
  EXPECT_NEAR(g_Curves.filteredSpectrum[1][100], 3.0f, 1e-4f);
  EXPECT_NEAR(g_Curves.filterGain[1][100], 1.0f, 1e-5f);
  SetGains(1, 0.5f);
  ApplyVolumeToCurves();
  PreventClipping();
  EXPECT_NEAR(g_Curves.filterGain[1][100], 0.5f, 1e-6f);

  // Invert, reset; direct-match recompute keeps the spectrum where gain 1 is flat.
  InvertFilterCurve();
  EXPECT_NEAR(g_Curves.filterGain[1][100], 1.0f, 1e-5f);  // 2.0, then held to the spectrum sum
  ResetFilterCurve();
  EXPECT_EQ(g_Curves.filterGain[1][7], 1.0f);
  engineParams.Edit_Mode = 3;
  g_Curves.filteredSpectrum[1][9] = 1.5f;
  g_Curves.filterGain[1][9] = 0.8f;
  RecomputeCurves();
  EXPECT_FLOAT_EQ(g_Curves.filteredSpectrum[1][7], g_Curves.spectrum[1][7]);
  EXPECT_FLOAT_EQ(g_Curves.filterGain[1][9], 0.5f);
}

// The parameter sets: a load keeps the engine's slot; save and load bring
// every copied field back; the buffers are freed once.
TEST_F(SpectralEngineTest, ParameterSetsAndFreeingTheBuffers) {
  engineParams.Mode = 3;
  SpectralParams other{};
  other.Resolution = 8192;
  other.Mode = 1;
  other.Vol = -6.0f;
  other.Mix = 9.0f;
  SpectralState otherState{};
  otherState.resolutionIndex = 5;
  otherState.Volold = 0.5f;
  LoadParamsIntoEngine(&otherState, &other);
  EXPECT_EQ(engineParams.Mode, 3);
  EXPECT_EQ(engineParams.Resolution, 8192);
  EXPECT_EQ(engineParams.Mix, 0.0f);
  SaveEngineParamsAsFftFilter(&engineState, &engineParams);
  engineParams = SpectralParams{};
  engineState = SpectralState{};
  LoadParamsIntoEngine(&fftFilterState, &fftFilterParams);
  EXPECT_EQ(engineParams.Resolution, 8192);
  EXPECT_EQ(engineParams.Vol, -6.0f);
  EXPECT_EQ(engineState.resolutionIndex, 5);
  EXPECT_EQ(engineState.Volold, 0.5f);
  engineParams.dehissBand = 2;
  engineState.afterVolold = 77;
  SaveEngineParamsAsDehisser(&engineState, &engineParams);
  EXPECT_EQ(dehisserState.savedDehissBand, 2);
  EXPECT_EQ(dehisserState.savedAfterVolold, 77);

  engineParams.Resolution = 256;
  const std::vector<float> input = Noise(4000, 6);
  ProjektInfo* p = Wave(input, false);
  ASSERT_EQ(ApplyFftFilter(p, p, 0, 4000, 1), 1);
  g_Curves.curvesFirstUse = 1;
  FreeFftFilterBuffers();  // while the dialog opens: nothing
  EXPECT_EQ(g_Curves.curvesReady, 1);
  EXPECT_TRUE(FilterBankAllocated());
  g_Curves.curvesFirstUse = 0;
  const LONG before = GetMemTypeCount(12);
  FreeFftFilterBuffers();
  EXPECT_EQ(g_Curves.curvesReady, 0);
  EXPECT_FALSE(FilterBankAllocated());
  EXPECT_LT(GetMemTypeCount(12), before);
  const LONG after = GetMemTypeCount(12);
  FreeFftFilterBuffers();
  EXPECT_EQ(GetMemTypeCount(12), after);
  EXPECT_EQ(g_Curves.spectrum[1], nullptr);
}

// The dialog's first analysis: slot 1 the first second of the range, slots
// 2 and 3 half a second at its start and at its end (both channels).
TEST_F(SpectralEngineTest, TheFirstAnalysisTakesTheStartAndTheEndOfTheRange) {
  const LONG frames = 3 * 44100;
  std::vector<float> input(2 * static_cast<size_t>(frames));
  for (LONG i = 0; i < frames; ++i) {
    const double f = i < frames / 2 ? 1000.0 : 5000.0;
    input[2 * i] = input[2 * i + 1] = std::round(8000.0 * std::sin(2 * M_PI * f * i / 44100.0));
  }
  ProjektInfo* p = Wave(input, true);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  engineParams.Resolution = 2048;
  engineParams.Channels = 3;
  auto peakBin = [](int slot) {
    int best = 1;
    for (int k = 1; k < 1024; ++k)
      if (g_Curves.spectrum[slot][k] > g_Curves.spectrum[slot][best]) best = k;
    return best;
  };
  const int kLow = static_cast<int>(std::lround(1000.0 * 2048 / 44100)), kHigh = static_cast<int>(std::lround(5000.0 * 2048 / 44100));
  const struct {
    int slot;
    float seconds;
    int bin;
  } kSlots[] = {{1, 1.0f, kLow}, {2, 0.5f, kLow}, {3, 0.5f, kHigh}, {1, 0.0f, 0}};
  for (const auto& c : kSlots) {
    engineParams.Mode = static_cast<int16_t>(c.slot);
    ASSERT_NE(AnalyseCurveSlot(p, p, c.seconds), 0) << c.slot;
    if (c.bin) {
      EXPECT_NEAR(peakBin(c.slot), c.bin, 1) << c.slot;
      // The other tone is not in that part of the range.
      const int other = c.bin == kLow ? kHigh : kLow;
      EXPECT_LT(g_Curves.spectrum[c.slot][other], g_Curves.spectrum[c.slot][c.bin] / 100.0f) << c.slot;
    } else {
      // The whole range: both tones.
      EXPECT_GT(g_Curves.spectrum[1][kHigh], g_Curves.spectrum[1][kLow] / 4.0f);
    }
  }
  // Without a project nothing is analysed.
  EXPECT_EQ(AnalyseCurveSlot(nullptr, nullptr, 1.0f), 0);
}

// A one-channel range has one channel to analyse whichever channels are
// chosen: "Both" gives the level "Left" gives, and a second analysis does
// not add to the first.
TEST_F(SpectralEngineTest, AMonoRangeAnalysedForBothChannelsKeepsItsLevel) {
  const LONG frames = 44100;
  std::vector<float> input(static_cast<size_t>(frames));
  for (LONG i = 0; i < frames; ++i) input[i] = std::round(8000.0 * std::sin(2 * M_PI * 1000.0 * i / 44100.0));
  ProjektInfo* p = Wave(input, false);
  p->pi_RangeInfo.ri_Left = 0;
  p->pi_RangeInfo.ri_Right = frames;
  engineParams.Resolution = 2048;
  engineParams.Mode = 1;
  const int bin = static_cast<int>(std::lround(1000.0 * 2048 / 44100));
  std::vector<float> levels;
  for (int16_t channels : {1, 3, 3}) {
    engineParams.Channels = channels;
    ASSERT_NE(AnalyseCurveSlot(p, p, 0.0f), 0) << channels;
    levels.push_back(g_Curves.spectrum[1][bin]);
  }
  EXPECT_GT(levels[0], 100.0f);
  EXPECT_NEAR(levels[1], levels[0], levels[0] * 1e-4f);
  EXPECT_NEAR(levels[2], levels[0], levels[0] * 1e-4f);
}

// The graph's scales: zoom steps, the logarithmic axis' edges, the filter
// axis and the drawn curve turned into gains (a drawn pixel followed by an
// undrawn one slopes by one pixel per pixel).
TEST(SpectrumGraph, ScalesAndTheDrawnCurve) {
  engineParams = SpectralParams{};
  const struct {
    int16_t axis;
    float step;
    int16_t zoomx;
  } kZoom[] = {{1, 0.0f, 0}, {2, 0.0f, 0}, {1, 10.0f, 1000}, {2, 10.0f, 1000}, {1, 3.0f, 300}, {2, 3.0f, 8}};
  for (const auto& c : kZoom) {
    engineParams.Freq_lin_vs_log = c.axis;
    ZoomStepToZoomx(c.step);
    EXPECT_EQ(engineParams.Zoomx, c.zoomx) << c.axis << " " << c.step;
  }
  g_Graph.L = 10;
  g_Graph.T = 20;
  g_Graph.R = 1010;
  g_Graph.B = 420;
  g_Graph.fftSize = 2048;
  engineParams.Freq_lin_vs_log = 2;
  engineParams.Zoomx = 0;
  engineParams.Scrollx = 0.0f;
  CalcGraphScale();
  EXPECT_EQ(engineParams.Zoomx, 1);  // stored back as 1
  EXPECT_NEAR(g_Graph.firstBin, 0.001f * g_Graph.spanBase + 1.0f, 1e-5f);
  EXPECT_NEAR(GraphXOfBin(g_Graph.firstBin), 10.0f, 0.01f);
  EXPECT_NEAR(GraphXOfBin(g_Graph.lastBin), 1010.0f, 0.01f);
  EXPECT_NEAR(GraphBinAt(GraphXOfBin(100.0f)), 100.0f, 0.05f);
  engineParams.Scrollx = 1000.0f;
  engineParams.Zoomx = 100;
  CalcGraphScale();
  EXPECT_FLOAT_EQ(g_Graph.lastBin, 1024.0f);
  engineParams.Freq_lin_vs_log = 1;
  engineParams.Zoomx = 0;
  engineParams.Scrollx = 0.0f;
  CalcGraphScale();
  EXPECT_FLOAT_EQ(g_Graph.firstBin, 0.0f);
  EXPECT_FLOAT_EQ(g_Graph.lastBin, 1024.0f);
  // The filter axis: 30 dB at the top, -114 at the bottom; zoom 500.
  engineParams.Max_Range = 30;
  engineParams.Min_Range = -114;
  engineParams.Zoomy_Filter = 500.0f;
  CalcFilterScale();
  EXPECT_FLOAT_EQ(g_Graph.filterZeroY, std::floor(20.0f + 400.0f * 30.0f / 144.0f + 0.5f));

  // A drawn curve on the linear axis becomes gains: the pixel at the 0 dB
  // line gives 1, one a dB step lower 10^(-1/20) per dB.
  engineParams.Resolution = 2048;
  engineParams.Mode = 1;
  engineParams.Edit_Mode = 2;
  g_Curves.curvesFirstUse = 1;
  ASSERT_TRUE(PrepareSpectralCurves());
  ClearDrawnCurve();
  const float zero = g_Graph.filterZeroY;
  const float perDb = g_Graph.filterPixelsPerDb;
  g_Graph.drawnCurve[100] = zero;
  g_Graph.drawnCurve[500] = zero + 6.0f * perDb;
  ApplyDrawnCurve();
  const int b0 = static_cast<int>(GraphBinAt(100.0f));
  const int b1 = static_cast<int>(GraphBinAt(500.0f));
  // Within the pixel the curve falls by at most one pixel (no next pixel drawn).
  const float pixel = std::pow(10.0f, -1.0f / (20.0f * perDb));
  EXPECT_LE(g_Curves.filterGain[1][b0], 1.0f);
  EXPECT_GE(g_Curves.filterGain[1][b0], pixel - 1e-4f);
  EXPECT_LE(g_Curves.filterGain[1][b1], std::pow(10.0f, -6.0f / 20.0f) + 1e-4f);
  EXPECT_GE(g_Curves.filterGain[1][b1], std::pow(10.0f, -6.0f / 20.0f) * pixel - 1e-4f);
  EXPECT_EQ(g_Curves.filterGain[1][static_cast<int>(GraphBinAt(300.0f))], 1.0f);  // nothing drawn there
  FreeFftFilterBuffers();
  g_Curves.curvesFirstUse = 1;
}

// A stroke whose first reported motion lies far from the press (the motions
// between them merged) is drawn from the press point on, as a press and one
// move are handled by the dialog.
TEST(SpectrumGraph, AStrokeIsDrawnFromThePressPoint) {
  engineParams = SpectralParams{};
  g_Graph.L = 10;
  g_Graph.T = 20;
  g_Graph.R = 1010;
  g_Graph.B = 420;
  g_Graph.fftSize = 2048;
  engineParams.Freq_lin_vs_log = 1;
  engineParams.Resolution = 2048;
  engineParams.Mode = 1;
  engineParams.Edit_Mode = 2;
  engineParams.Max_Range = 30;
  engineParams.Min_Range = -114;
  engineParams.Zoomy_Filter = 500.0f;
  g_Curves.curvesFirstUse = 1;
  ASSERT_TRUE(PrepareSpectralCurves());
  g_Graph.mouseDown = 0;
  g_Graph.dragActive = 0;
  g_Graph.dragLastX = 0;
  const LONG press = 300, moved = 500, y = 400;
  BeginCurveDrag(nullptr, y, press);
  g_Graph.mouseDown = 1;
  TrackCurveDrag(nullptr, y, moved);
  ApplyDrawnCurve();
  ClearDrawnCurve();
  TrackCurveDrag(nullptr, y, moved);
  const float low = std::pow(10.0f, (g_Graph.filterZeroY - y + 1.0f) / (g_Graph.filterPixelsPerDb * 20.0f));
  for (LONG x = press; x <= moved; x += 20) {
    const int b = static_cast<int>(GraphBinAt(static_cast<float>(x) + 0.5f));
    EXPECT_LT(g_Curves.filterGain[1][b], low) << "pixel " << x << ", bin " << b;
  }
  EXPECT_EQ(g_Curves.filterGain[1][static_cast<int>(GraphBinAt(press - 20.0f))], 1.0f);  // left of the press
  EndCurveDrag(nullptr);
  g_Graph.mouseDown = 0;
  g_Graph.dragActive = 0;
  FreeFftFilterBuffers();
  g_Curves.curvesFirstUse = 1;
}

}  // namespace

// The zoom buttons: steps, the All / Max toggles and their way back, and the
// bin at the left edge kept in place when the zoom changes (the scroll
// position recomputed, then the scale: the same first bin), on both axes.
TEST(SpectrumGraph, ZoomButtonsKeepTheLeftEdgeBin) {
  engineParams = SpectralParams{};
  g_Graph.L = 10;
  g_Graph.T = 20;
  g_Graph.R = 710;
  g_Graph.B = 420;
  g_Graph.fftSize = 4096;
  g_Graph.zoomStep = 0.0f;
  g_Graph.savedZoomStep = 0.0f;
  g_Graph.zoomToggled = 0;
  engineParams.Freq_lin_vs_log = 1;
  const struct {
    int button;
    float step;
    int16_t zoomxLinear;
  } kButtons[] = {{1, 1, 100}, {1, 2, 200}, {-1, 1, 100}, {10, 10, 1000}, {10, 1, 100},
                  {0, 0, 0},   {0, 1, 100}, {-1, 0, 0},   {-1, 0, 0},
                  // "+" past the largest step once, then held at 10; a step
                  // button ends a toggle, so "All" saves anew.
                  {10, 10, 1000}, {1, 11, 1000}, {1, 10, 1000}, {0, 0, 0}, {0, 10, 1000}};
  for (const auto& c : kButtons) {
    ZoomButton(c.button);
    EXPECT_EQ(g_Graph.zoomStep, c.step) << c.button;
    EXPECT_EQ(engineParams.Zoomx, c.zoomxLinear) << c.button;
  }
  const struct {
    int16_t axis;
    float step, edge;
  } kAnchors[] = {{1, 3, 200.0f}, {1, 7, 1300.0f}, {2, 2, 3.5f}, {2, 6, 40.5f}, {2, 9, 3.0f}, {2, 9, 500.0f}};
  for (const auto& c : kAnchors) {
    engineParams.Freq_lin_vs_log = c.axis;
    g_Graph.zoomStep = c.step;
    ZoomStepToZoomx(c.step);
    g_Graph.leftEdgeBin = c.edge;
    RecalcScrollForZoom();
    ASSERT_GE(engineParams.Scrollx, 0.0f);
    ASSERT_LE(engineParams.Scrollx, 1000.0f);
    CalcGraphScale();
    EXPECT_NEAR(g_Graph.firstBin, c.edge, 0.01f * c.edge) << c.axis << " " << c.step;
  }
  // The whole band (zoom 0) has nothing to scroll, on either axis.
  for (int16_t axis : {1, 2}) {
    engineParams.Freq_lin_vs_log = axis;
    ZoomStepToZoomx(0.0f);
    g_Graph.leftEdgeBin = 500.0f;
    RecalcScrollForZoom();
    EXPECT_EQ(engineParams.Scrollx, 0.0f) << axis;
  }
}

// Scale inputs that would divide by zero (no analysis yet: floor and peak
// 0; a floor of 1; a peak at the floor; equal or zero filter range ends; a
// zero filter zoom) give finite positions inside the graph on every axis.
TEST(SpectrumGraph, DegenerateScalesStayFinite) {
  engineParams = SpectralParams{};
  g_Graph.L = 10;
  g_Graph.T = 20;
  g_Graph.R = 710;
  g_Graph.B = 420;
  g_Graph.fftSize = 2048;
  g_Graph.levelPeakFactor = 1.0f;
  const struct {
    float floor, peak;
    int16_t maxRange, minRange;
  } kCases[] = {{0, 0, 30, -114}, {1, 1, 30, -114}, {1, 0, 0, 0}, {5, 5, 0, -114}, {2, 1, 30, 30}, {1e-3f, 0, -10, -10}};
  const float gains[] = {0.0f, 1e-9f, 0.5f, 1.0f, 30.0f};
  const float levels[] = {0.0f, 1.0f, 10.0f, 1e6f};
  for (const auto& c : kCases)
    for (int16_t db : {1, 2})
      for (int16_t axis : {1, 2}) {
        g_Engine.levelFloor = c.floor;
        g_Engine.levelPeak = c.peak;
        engineParams.Max_Range = c.maxRange;
        engineParams.Min_Range = c.minRange;
        engineParams.dB_lin_vs_log = db;
        engineParams.Freq_lin_vs_log = axis;
        CalcGraphScale();
        CalcFilterScale();
        for (float m : levels) {
          const float y = LevelToGraphY(m);
          ASSERT_TRUE(std::isfinite(y) && y >= 20.0f && y <= 420.0f) << c.floor << " " << c.peak << " " << db << " " << m;
        }
        ASSERT_TRUE(std::isfinite(g_Graph.filterPixelsPerDb) && g_Graph.filterPixelsPerDb != 0.0f);
        for (float g : gains) {
          const float y = g_Graph.filterZeroY - 20.0f * std::log10(std::max(g, 1e-12f)) * g_Graph.filterPixelsPerDb;
          ASSERT_FALSE(std::isnan(y)) << c.maxRange << " " << c.minRange << " " << g;
        }
        for (float x : {10.0f, 300.0f, 710.0f}) ASSERT_TRUE(std::isfinite(GraphBinAt(x))) << axis << " " << x;
      }
  g_Engine.levelFloor = g_Engine.levelPeak = 0.0f;
}

// Direct/Match editing: a bin whose analysis is empty (0) or below the
// threshold keeps its level, so its gain is 1; an analysed bin gets the
// drawn level over its analysis. The filter kernel then leaves the empty
// bins' signal as it is.
TEST(SpectrumGraph, DirectMatchOnAnEmptyAnalysisGivesGainOne) {
  engineParams = SpectralParams{};
  g_Graph.L = 10;
  g_Graph.T = 20;
  g_Graph.R = 1010;
  g_Graph.B = 420;
  g_Graph.fftSize = 2048;
  g_Engine.levelFloor = 1.0f;
  g_Engine.levelPeak = 1000.0f;
  engineParams.Freq_lin_vs_log = 1;
  engineParams.Resolution = 2048;
  engineParams.Mode = 1;
  engineParams.Edit_Mode = 3;
  engineParams.Threshold = -100;  // 10 on the analysis scale
  g_Curves.curvesFirstUse = 1;
  ASSERT_TRUE(PrepareSpectralCurves());
  CalcGraphScale();
  const int empty = static_cast<int>(GraphBinAt(200.5f)), quiet = static_cast<int>(GraphBinAt(400.5f)),
            loud = static_cast<int>(GraphBinAt(600.5f));
  g_Curves.spectrum[1][quiet] = 5.0f;
  g_Curves.spectrum[1][loud] = 200.0f;
  for (int x : {200, 400, 600}) g_Graph.drawnCurve[x] = 100.0f;
  ApplyDrawnCurve();
  EXPECT_EQ(g_Curves.filterGain[1][empty], 1.0f);
  EXPECT_EQ(g_Curves.filteredSpectrum[1][empty], 0.0f);
  EXPECT_EQ(g_Curves.filterGain[1][quiet], 1.0f);
  EXPECT_EQ(g_Curves.filteredSpectrum[1][quiet], 5.0f);
  EXPECT_GT(g_Curves.filteredSpectrum[1][loud], 200.0f);  // drawn above the analysis
  EXPECT_NEAR(g_Curves.filterGain[1][loud], g_Curves.filteredSpectrum[1][loud] / 200.0f, 1e-4f);
  ClearDrawnCurve();
  // The kernel on a block with energy in the empty bin only: unchanged, also
  // with a target carried over from another size while the analysis is empty.
  g_Curves.filteredSpectrum[1][empty] = 50.0f;
  std::vector<float> block(2048 + 2, 0.0f);
  for (int i = 0; i < 2048; ++i) block[i] = 1000.0f * std::cos(2.0 * M_PI * empty * i / 2048.0);
  const std::vector<float> before(block.begin(), block.begin() + 2048);
  FilterBinsStatic(block.data(), 2048);
  for (int i = 0; i < 2048; i += 7) ASSERT_NEAR(block[i], before[i], 0.05f) << i;
  FreeFftFilterBuffers();
  g_Curves.curvesFirstUse = 1;
  g_Engine.levelFloor = g_Engine.levelPeak = 0.0f;
}

// Note names of semitones (0 = A 880 Hz) given as text: letter, octave,
// then the sharp; blanks below the named range, nothing outside it.
TEST(SpectrumGraph, NoteNamesOfSemitones) {
  const struct {
    const char* text;
    const char* name;
  } kNames[] = {{"-69.", "C0"}, {"-68.", "C0#"}, {"0.", "A5"},  {"-0.", "A5"},  {"3.", "C6"},   {"1.", "A5#"},
                {"72.", "A11"}, {"71.", "G11#"}, {"-57.", "C1"}, {"-70.", "  "}, {"-87.", "  "}, {"-88.", ""},
                {"73.", ""},    {"x", ""},       {"-1.", "G5#"}};
  for (const auto& c : kNames) {
    char out[8] = "junk";
    NoteNameForSemitone(c.text, out);
    EXPECT_STREQ(out, c.name) << c.text;
  }
}
