// The dynamics and distortion kernel: static curves, envelope lengths, gate,
// bypass, shaping table, range end, preview buffers and single-channel runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/dsp/DynamicsProcessing.h"
#include "trelvo/engine/tests/PlaybackFixture.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/Progress.h"
#include "trelvo/app/MainFrame.h"

namespace {

class DynamicsProcessingTest : public PlaybackFixture {
 protected:
  // Offline writes are dithered: the checks compare exact values, without noise.
  void SetUp() override {
    PlaybackFixture::SetUp();
    std::copy(std::begin(g_DitherNoise), std::end(g_DitherNoise), savedNoise_.begin());
    std::fill(std::begin(g_DitherNoise), std::end(g_DitherNoise), 0.0f);
  }
  void TearDown() override {
    std::copy(savedNoise_.begin(), savedNoise_.end(), std::begin(g_DitherNoise));
    FreeDistortionTable(&s_);
    for (ProjektInfo* p : projects_) Drop(p);
    PlaybackFixture::TearDown();
  }
  ProjektInfo* Make(LONG frames, bool stereo, const std::function<int(LONG)>& value) {
    ProjektInfo* p = MakeRamProject(frames, stereo, value);
    projects_.push_back(p);
    return p;
  }
  static SampleInfo* Store(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Channels); }
  static std::vector<int> Samples(ProjektInfo* p) {
    SampleInfo* si = Store(p);
    std::vector<int> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (auto& x : v) x = static_cast<int>(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  int Run(ProjektInfo* p, LONGLONG count, int channel = 0, SHORT* preview = nullptr) {
    return ProcessDynamics(&s_, Store(p), nullptr, nullptr, nullptr, 0, count, 0, preview, channel);
  }
  DynamicsSettings s_ = DynamicsDefaults();
  std::vector<ProjektInfo*> projects_;
  std::array<float, kDitherNoiseCount> savedNoise_{};
};

TEST_F(DynamicsProcessingTest, TheStaticCurvesBelowAndAtTheKnee) {
  const double T = std::pow(10.0, -12.0 / 20);
  const struct {
    SHORT type;
    double knee, below;
  } modes[] = {{Compressor, T, 1.0},          {Limiter, T, 1.0},
               {Gate, 1.0, 1.0},              {CompMax, T / 4, 4.0},
               {Expander, T, 0.25},           {Limiter100, T, std::pow(10.0, -(-12.0 + 2) / 20)}};
  for (const auto& m : modes) {
    s_.Type = m.type;
    s_.Threshold = -12.0f;
    s_.Ratio = 4.0f;
    EXPECT_NEAR(DynamicsStaticGain(s_, m.knee * 0.5), m.below, 1e-9) << m.type;
    // Exactly at the knee: the gain below it.
    EXPECT_NEAR(DynamicsStaticGain(s_, m.knee), m.below, 1e-9) << m.type;
  }
  // Above the knee CompMax maps T/R..1 linearly onto T..1, the expander T..1
  // onto T/R..1; the gate's curve gives 1 / W above full scale.
  s_.Threshold = -12.0f;
  s_.Ratio = 4.0f;
  s_.Type = CompMax;
  const double a = (1 - T) / (1.00001 - T / 4), b = (1 - T / 4) / (1.00001 - T);
  EXPECT_NEAR(DynamicsStaticGain(s_, 0.8), (0.8 * a + (1 - a)) / 0.8, 1e-9);
  s_.Type = Expander;
  EXPECT_NEAR(DynamicsStaticGain(s_, 0.8), (0.8 * b + (1 - b)) / 0.8, 1e-9);
  s_.Type = Gate;
  EXPECT_NEAR(DynamicsStaticGain(s_, 2.0), 0.5, 1e-12);
  // Above the knee: the compressor maps T..1 onto T + (W - T) / ((1 - T) R).
  s_.Type = Compressor;
  EXPECT_NEAR(DynamicsStaticGain(s_, 1.0) * 1.0, T + (1 - T) / ((1 - T) * 4), 1e-9);
  // The limiter holds the peak at T; a threshold of 0 dB limits at -1 dB.
  s_.Type = Limiter;
  EXPECT_NEAR(DynamicsStaticGain(s_, 0.9) * 0.9, T, 1e-9);
  s_.Threshold = 0.0f;
  EXPECT_NEAR(DynamicsStaticGain(s_, 0.95) * 0.95, std::pow(10.0, -1.0 / 20), 1e-9);
}

TEST_F(DynamicsProcessingTest, EnvelopeLengthsAndTheZeroBlock) {
  s_.Attack = 0.1f;
  s_.Release = 100.0f;
  const DynamicsLengths l = DynamicsLengthsFor(s_, 44100, 1);
  EXPECT_FLOAT_EQ(l.attack, 4.41f);
  EXPECT_EQ(l.block, 4);
  EXPECT_EQ(DynamicsLengthsFor(s_, 44100, 2).block, 8);
  // Below one sample: the call fails before writing anything.
  s_.Attack = 0.01f;
  ProjektInfo* p = Make(1000, false, [](LONG i) { return (i % 7) * 1000; });
  const std::vector<int> before = Samples(p);
  s_.Gain = 6.0f;
  EXPECT_EQ(Run(p, 1000), -1);
  EXPECT_EQ(Samples(p), before);
}

TEST_F(DynamicsProcessingTest, TheGateSilencesQuietBlocksOnlyWhenOn) {
  // Loud for 4410 samples, then a quiet tone at about -84 dB.
  auto signal = [](LONG i) { return i < 4410 ? ((i & 1) ? 10000 : -10000) : ((i & 1) ? 2 : -2); };
  for (SHORT gate : {SHORT(-100), SHORT(-80)}) {
    ProjektInfo* p = Make(44100, false, signal);
    s_ = DynamicsDefaults();
    s_.Type = Compressor;
    s_.Ratio = 1.0f;
    s_.Threshold = 0.0f;
    s_.Gate = gate;
    s_.Attack = 1.0f;
    s_.Release = 5.0f;
    s_.Restart = 1;
    ASSERT_EQ(Run(p, 44100), 1);
    const std::vector<int> out = Samples(p);
    int tail = 0;
    for (size_t i = 40000; i < out.size(); ++i) tail = std::max(tail, std::abs(out[i]));
    if (gate == -100)
      EXPECT_EQ(tail, 2);
    else
      EXPECT_EQ(tail, 0);
  }
}

TEST_F(DynamicsProcessingTest, BypassPassesSamplesAndTheLimiterHoldsThePeak) {
  auto sine = [](LONG i) { return static_cast<int>(30000 * std::sin(i * 0.05)); };
  ProjektInfo* p = Make(20000, false, sine);
  const std::vector<int> in = Samples(p);
  s_.Type = Limiter;
  s_.Threshold = -6.0f;
  s_.Attack = 2.0f;
  s_.Release = 6.0f;
  s_.Restart = 1;
  s_.Bypass = 1;
  ASSERT_EQ(Run(p, 20000), 1);
  EXPECT_EQ(Samples(p), in);
  EXPECT_LT(s_.CurGain, 1.0f);  // the gain moved all the same
  s_.Bypass = 0;
  s_.Restart = 1;
  ASSERT_EQ(Run(p, 20000), 1);
  const std::vector<int> out = Samples(p);
  int peak = 0;
  // (The last block has no look-ahead: its step stays, as the block before.)
  for (size_t i = 1000; i < out.size() - 1000; ++i) peak = std::max(peak, std::abs(out[i]));
  EXPECT_NEAR(peak, 32767 * std::pow(10.0, -6.0 / 20), 20);
}

TEST_F(DynamicsProcessingTest, TheShapingTable) {
  s_.Distortion = 50;
  s_.DistDB = -20;
  BuildDistortionTable(&s_);
  ASSERT_NE(s_.ShapeTable, nullptr);
  const double d = std::pow(10.0, 0.5), g = 32768 * 0.1, h = g / d;
  EXPECT_EQ(s_.ShapeTable[100], static_cast<SHORT>(std::trunc(d * 100)));
  const LONG i = 20000;
  const double above = 0.5 * (std::sqrt((i - h) / (32768 - h) + 0.01) - 0.1) * 32700 + g + 0.5 * (i - h);
  EXPECT_EQ(s_.ShapeTable[i], static_cast<SHORT>(std::min(std::trunc(above), 32767.0)));
  EXPECT_EQ(s_.ShapeTable[32767], 32767);  // the last entry is written
  // A knee level above 0 dB: the whole table is the clipped boost.
  s_.DistDB = 6;
  BuildDistortionTable(&s_);
  for (LONG k : {0L, 1000L, 10000L, 20000L, 32767L})
    EXPECT_EQ(s_.ShapeTable[k], static_cast<SHORT>(std::min(std::trunc(d * k), 32767.0))) << k;
  // Negative: a blend with the square law.
  s_.Distortion = -40;
  BuildDistortionTable(&s_);
  EXPECT_EQ(s_.ShapeTable[16384], static_cast<SHORT>(std::trunc(0.4 * 0.25 * 32768 + 16384 * 0.6)));
  // 0 frees the table.
  const LONG before = GetMemTypeCount(kShapeTableClass);
  s_.Distortion = 0;
  BuildDistortionTable(&s_);
  EXPECT_EQ(s_.ShapeTable, nullptr);
  EXPECT_EQ(GetMemTypeCount(kShapeTableClass), before - 65536);
}

TEST_F(DynamicsProcessingTest, DistortionOnlyShapesFullScaleToTheLastEntry) {
  ProjektInfo* p = Make(4000, false, [](LONG i) { return (i & 1) ? 32767 : -32767; });
  s_.Type = DistortionOnly;
  s_.Distortion = -100;  // pure square law: 32767 -> 32766
  s_.Attack = s_.Release = 0.2f;
  s_.Restart = 1;
  BuildDistortionTable(&s_);
  ASSERT_EQ(Run(p, 4000), 1);
  const std::vector<int> out = Samples(p);
  EXPECT_EQ(out[1001], s_.ShapeTable[32767]);
  EXPECT_EQ(out[1000], -s_.ShapeTable[32767]);
}

TEST_F(DynamicsProcessingTest, ARangeBeyondTheEndIsCutAndThePreviewWritesNoStore) {
  ProjektInfo* p = Make(3000, true, [](LONG i) { return (i % 11) * 500 - 2500; });
  const std::vector<int> in = Samples(p);
  s_.Gain = -6.0f;
  s_.Type = Compressor;
  s_.Ratio = 1.0f;
  s_.Threshold = 0.0f;
  s_.Restart = 1;
  std::vector<SHORT> buffer(2 * 5000, 12345);
  EffectLevels levels;
  s_.Levels = &levels;
  ASSERT_EQ(Run(p, 5000, 0, buffer.data()), 1);
  EXPECT_EQ(Samples(p), in);
  for (size_t i = 0; i < in.size(); ++i)
    ASSERT_NEAR(buffer[i], std::trunc(in[i] * std::pow(10.0, -0.3)), 1.0) << i;
  EXPECT_EQ(buffer[in.size()], 12345);  // nothing past the store's end
  // The preview hands its meters over: the input peak on the 1/32768 scale,
  // the output's from the buffer, the mean gain in dB (the output gain is
  // not part of it).
  TakenLevels taken{};
  ASSERT_TRUE(TakeEffectLevels(&levels, &taken));
  EXPECT_NEAR(taken.reductionDb, 0.0f, 1e-3);
  EXPECT_NEAR(taken.input, 2500 / 32768.0, 1e-6);
  EXPECT_NEAR(taken.output, std::trunc(2500 * std::pow(10.0, -0.3)) / 32767.0, 1e-6);
  EXPECT_FALSE(TakeEffectLevels(&levels, &taken)) << "taken once";
  // Offline the same run halves the level in place and reports no meters.
  s_.Restart = 1;
  ASSERT_EQ(Run(p, 5000), 1);
  const std::vector<int> out = Samples(p);
  for (size_t i = 0; i < in.size(); ++i) ASSERT_NEAR(out[i], in[i] * std::pow(10.0, -0.3), 1.0) << i;
  EXPECT_FALSE(TakeEffectLevels(&levels, &taken));
}

TEST_F(DynamicsProcessingTest, APreviewMetersTheGainOfAClosingGate) {
  ProjektInfo* p = Make(44100, false, [](LONG) { return 100; });  // -50 dB
  s_.Type = Compressor;
  s_.Ratio = 1.0f;
  s_.Threshold = 0.0f;
  s_.Gate = -40;
  s_.Attack = s_.Release = 1.0f;
  s_.Restart = 1;
  EffectLevels levels;
  s_.Levels = &levels;
  std::vector<SHORT> buffer(44100);
  ASSERT_EQ(Run(p, 44100, 0, buffer.data()), 1);
  TakenLevels taken{};
  ASSERT_TRUE(TakeEffectLevels(&levels, &taken));
  // The first block passes (a fresh envelope is not gated), then the gain
  // ramps to 0 within a millisecond: the mean gain of the second is far below -20 dB.
  EXPECT_LT(taken.reductionDb, -20.0f);
  EXPECT_NEAR(taken.input, 100 / 32768.0, 1e-6);
  EXPECT_EQ(buffer.back(), 0);
}

TEST_F(DynamicsProcessingTest, AnOfflineRunShowsItsProgressAndEndsIt) {
  ASSERT_NE(g_MainFrame, nullptr);
  const LONG frames = 3 * kPageSize / 4;  // the reader crosses blocks
  ProjektInfo* p = Make(frames, true, [](LONG i) { return (i % 7) * 1000; });
  s_.Type = Compressor;
  s_.Restart = 1;
  // A pane opened and closed counts no moves.
  g_MainFrame->StartStatusProgress(21305);
  g_MainFrame->EndStatusProgress();
  ASSERT_EQ(g_MainFrame->GetStatusProgress().updates, 0);
  ASSERT_EQ(ApplyCompressor(p, &s_, 0, frames, 0, 0), 1);
  EXPECT_GT(g_MainFrame->GetStatusProgress().updates, 0) << "the bar moved";
  EXPECT_FALSE(IsProgressActive()) << "ended with the run";
  EXPECT_FALSE(g_MainFrame->GetStatusProgress().active);
}

TEST_F(DynamicsProcessingTest, OneSideOfAnInterleavedStore) {
  ProjektInfo* p = Make(2000, true, [](LONG i) { return (i % 13) * 700 - 4000; });
  const std::vector<int> in = Samples(p);
  s_.Gain = 6.0f;
  s_.Type = Compressor;
  s_.Ratio = 1.0f;
  s_.Threshold = 0.0f;
  s_.Restart = 1;
  ASSERT_EQ(Run(p, 2000, 2), 1);  // the first side only
  const std::vector<int> out = Samples(p);
  const double g = std::pow(10.0, 0.3);
  for (size_t i = 0; i < in.size(); i += 2) {
    ASSERT_NEAR(out[i], in[i] * g, 1.0) << i;
    ASSERT_EQ(out[i + 1], in[i + 1]) << i;
  }
}

}  // namespace
