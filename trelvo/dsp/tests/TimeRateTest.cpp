// Time and rate: the streaming rate converter, beat detection and beat
// markers, the stretch engine, the resampling and splice workers, the phase
// vocoder and the offline stretch and pitch shift of a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/afx/App.h"
#include "host/gdi/DeviceContext.h"
#include "host/user/Controls.h"
#include "trelvo/arrange/DialogColours.h"
#include "trelvo/bmpdlg/BeautyDialog.h"
#include "trelvo/bmpdlg/Controls.h"
#include "trelvo/bmpdlg/Fader.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/BeatDetector.h"
#include "trelvo/dsp/tests/FrameCommandHook.h"
#include "trelvo/dsp/OfflineStretch.h"
#include "trelvo/dsp/OfflineStretchObjects.h"
#include "trelvo/dsp/PhaseVocoder.h"
#include "trelvo/dsp/RateConverter.h"
#include "trelvo/dsp/ResampleWorkers.h"
#include "trelvo/dsp/TimeStretch.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/AbortByEscape.h"
#include "trelvo/store/tests/ProjectFileFixture.h"
#include "trelvo/arrange/RangeCommands.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectFollow.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/TempProjects.h"

namespace {

using namespace trelvo::dsp;

constexpr double kPi = 3.14159265358979323846;

std::vector<float> Sine(size_t frames, int channels, double hz, int rate, double amplitude) {
  std::vector<float> v(frames * static_cast<size_t>(channels));
  for (size_t i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c)
      v[i * channels + c] = static_cast<float>(amplitude * std::sin(2.0 * kPi * hz * (c ? 1.5 : 1.0) * i / rate));
  return v;
}

// Frequency by the rising zero crossings of one channel over [from, to).
double Frequency(const std::vector<float>& v, int channels, int channel, size_t from, size_t to, int rate) {
  size_t first = 0, last = 0;
  int count = 0;
  for (size_t i = from + 1; i < to; ++i) {
    const float a = v[(i - 1) * channels + channel], b = v[i * channels + channel];
    if (a < 0.0f && b >= 0.0f) {
      if (count == 0) first = i;
      last = i;
      ++count;
    }
  }
  return count < 2 ? 0.0 : static_cast<double>(count - 1) * rate / static_cast<double>(last - first);
}

double Rms(const std::vector<float>& v, size_t from, size_t to) {
  double s = 0;
  for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
  return to > from ? std::sqrt(s / static_cast<double>(to - from)) : 0.0;
}

// --- Rate converter --------------------------------------------------------

TEST(ResamplerCore, FactorsLengthsCutoffAndStartPhaseForTheRatePairs) {
  const struct {
    int in, out;
    int64_t L, M, filter, outputClock;
    double cutoff;
  } kCases[] = {
      {44100, 48000, 160, 147, 10240, 0, 1.0 / 160},
      {48000, 44100, 147, 160, 9408, -160, 1.0 / 160},
      {22050, 44100, 2, 1, 128, 0, 1.0 / 2},
      {44100, 44100, 1, 1, 64, -1, 1.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.in) + "->" + std::to_string(c.out));
    ResamplerState s;
    ResamplerBuffers b;
    s.inputRate = c.in;
    s.outputRate = c.out;
    s.tapsPerPhase = 64;
    b.blockFrames = 1000;
    ASSERT_TRUE(InitResampler(&s, &b));
    EXPECT_EQ(s.up, c.L);
    EXPECT_EQ(s.down, c.M);
    EXPECT_EQ(s.filterLength, c.filter);
    EXPECT_EQ(s.outputClock, c.outputClock);
    EXPECT_EQ(s.firstBlock, 1);
    EXPECT_EQ(b.coefficients.size(), static_cast<size_t>(c.filter + kCoefficientPad));
    const double sum = std::accumulate(b.coefficients.begin(), b.coefficients.end(), 0.0);
    EXPECT_NEAR(sum, 0.9999, 1e-5);
    // The table is the prototype of that cut-off.
    std::vector<float> want(static_cast<size_t>(c.filter + kCoefficientPad));
    DesignResamplerFilter(want.data(), c.filter, c.cutoff);
    EXPECT_EQ(want, b.coefficients);
    FreeResampler(&s, &b);
    FreeResampler(&s, &b);  // twice is safe
    EXPECT_TRUE(b.coefficients.empty());
  }
}

TEST(ResamplerCore, CoefficientsAddUpToTheirScaleForEveryLengthAndCutoff) {
  for (int64_t n : {1, 2, 63, 64, 10240}) {
    for (double fc : {1.0, 0.5, 1.0 / 147, 1.0 / 1280}) {
      std::vector<float> t(static_cast<size_t>(n + kCoefficientPad), 7.0f);
      DesignResamplerFilter(t.data(), n, fc);
      EXPECT_NEAR(std::accumulate(t.begin(), t.end(), 0.0), 0.9999, 1e-5) << n << " " << fc;
      EXPECT_EQ(t.back(), 0.0f);
    }
  }
}

// Equal rates: a single tap of 0.9999; once the delay is dropped the output
// is the input times 0.9999. No frames: nothing produced, nothing changed.
TEST(ResamplerCore, EqualRatesAndEmptyInput) {
  ASSERT_TRUE(OpenRateConverter(44100, 44100, 4096));
  std::vector<float> in(2 * 4000), out(2 * 4100, 0.0f);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i)) * 0.7);
  EXPECT_EQ(ConvertRateFloat(in.data(), out.data(), 0), 0);
  const long bytes = ConvertRateFloat(in.data(), out.data(), static_cast<long>(in.size()));
  const long frames = bytes / 8;
  EXPECT_EQ(frames, 4000 - 32);
  for (long i = 0; i < frames * 2; ++i) ASSERT_NEAR(out[static_cast<size_t>(i)], in[static_cast<size_t>(i)] * 0.9999f, 1e-6) << i;
  CloseRateConverter();
}

// 44.1 -> 48 kHz and back: a sine converted in blocks of different sizes
// is the sine at the new rate, delayed by the filter's D output frames.
TEST(ResamplerCore, BlocksJoinIntoTheSineAtTheNewRate) {
  for (auto [in, outRate] : {std::pair{44100, 48000}, std::pair{48000, 44100}, std::pair{22050, 44100}}) {
    SCOPED_TRACE(std::to_string(in) + "->" + std::to_string(outRate));
    ResamplerState s;
    ResamplerBuffers b;
    s.inputRate = in;
    s.outputRate = outRate;
    b.blockFrames = 5000;
    ASSERT_TRUE(InitResampler(&s, &b));
    const std::vector<float> x = Sine(30000, 2, 1000.0, in, 10000.0);
    std::vector<float> y;
    size_t at = 0;
    for (size_t n : {size_t{5000}, size_t{1}, size_t{3333}, size_t{5000}, size_t{5000}, size_t{5000}, size_t{5000}}) {
      ResampleBlock(&s, &b, x.data() + at * 2, static_cast<int64_t>(n), 0);
      y.insert(y.end(), b.output.begin(), b.output.begin() + s.framesProduced * 2);
      at += n;
    }
    const double ratio = static_cast<double>(outRate) / in;
    EXPECT_NEAR(static_cast<double>(y.size() / 2), at * ratio, 2.0);
    // The filter's delay in output frames: taps / 2 input frames, and one
    // input frame less one output frame when converting up.
    const double L = static_cast<double>(s.up), M = static_cast<double>(s.down);
    const double D = 64 * L / (2 * M) + (L > M ? L / M - 1 : 0.0);
    EXPECT_EQ(ResamplerDelay(s), static_cast<int64_t>(L / M * 32));
    double worst = 0;
    for (size_t m = 1000; m + 1000 < y.size() / 2; ++m)
      for (int c = 0; c < 2; ++c) {
        const double t = (static_cast<double>(m) - D) / outRate;
        const double want = 10000.0 * 0.9999 * std::sin(2.0 * kPi * 1000.0 * (c ? 1.5 : 1.0) * t);
        worst = std::max(worst, std::fabs(y[m * 2 + c] - want));
      }
    EXPECT_LT(worst, 30.0);  // -50 dB of the amplitude
    // The one-channel path gives the left channel's samples.
    ResamplerState ms;
    ResamplerBuffers mb;
    ms.inputRate = in;
    ms.outputRate = outRate;
    mb.blockFrames = 30000;
    ASSERT_TRUE(InitResampler(&ms, &mb));
    std::vector<float> left(30000);
    for (size_t i = 0; i < left.size(); ++i) left[i] = x[2 * i];
    ResampleBlock(&ms, &mb, left.data(), 30000, 1);
    ASSERT_GT(ms.framesProduced, 20000);
    for (int64_t m = 0; m < std::min<int64_t>(ms.framesProduced, static_cast<int64_t>(y.size() / 2)); ++m)
      ASSERT_NEAR(mb.output[static_cast<size_t>(m)], y[static_cast<size_t>(2 * m)], 0.05) << m;
    // No frames: nothing produced, the clocks stay.
    const int64_t clock = ms.inputClock, out = ms.outputClock;
    ResampleBlock(&ms, &mb, left.data(), 0, 1);
    EXPECT_EQ(ms.framesProduced, 0);
    EXPECT_EQ(ms.inputClock, clock);
    EXPECT_EQ(ms.outputClock, out);
  }
}

TEST(ResamplerCore, SixteenBitBlocksComeOutInFullScale) {
  ASSERT_TRUE(OpenRateConverter(44100, 48000, 8192));
  std::vector<short> in(2 * 8000), out(2 * 9000);
  for (size_t i = 0; i < 8000; ++i) in[2 * i] = in[2 * i + 1] = static_cast<short>(16000 * std::sin(2 * kPi * 500 * i / 44100.0));
  const long bytes = ConvertRate16(in.data(), out.data(), static_cast<long>(in.size()));
  const int64_t frames = bytes / 4;
  EXPECT_NEAR(static_cast<double>(frames), 8000 * 48000.0 / 44100 - 34, 2.0);
  int peak = 0;
  for (int64_t i = 0; i < frames * 2; ++i) peak = std::max(peak, std::abs(static_cast<int>(out[static_cast<size_t>(i)])));
  EXPECT_NEAR(peak, 16000, 40);
  CloseRateConverter();
}

// The least common multiple above 31 bits is computed in 64 bits; the sinc
// qualities are not built then, the conversion takes the linear one.
TEST(ResamplerCore, LcmAbove31BitsFallsBackToTheLowerQuality) {
  int64_t L = 0, M = 0;
  ASSERT_TRUE(RationalFactors(44101, 48000, &L, &M));
  EXPECT_EQ(L * 44101, M * 48000);
  EXPECT_EQ(L, 48000);
  EXPECT_EQ(M, 44101);
  EXPECT_EQ(Lcm64(96000, 44101), 4233696000);
  EXPECT_FALSE(SincFactorsFit(44101, 48000));
  EXPECT_TRUE(SincFactorsFit(44100, 48000));
  ResamplerState s;
  ResamplerBuffers b;
  s.inputRate = 44101;
  s.outputRate = 48000;
  b.blockFrames = 100;
  EXPECT_FALSE(InitResampler(&s, &b));
  const int64_t frames = 20000;
  std::vector<float> written;
  const bool ok = ConvertChannel(
      RateConversion{44101, 48000, 64, 1}, frames,
      [&](int64_t first, int64_t count, float* out) {
        for (int64_t i = 0; i < count; ++i) {
          const int64_t k = first + i;
          out[i] = k < 0 || k >= frames ? 0.0f : static_cast<float>(std::sin(2 * kPi * 440.0 * k / 44101.0));
        }
      },
      [&](int64_t, int64_t count, const float* in) { written.insert(written.end(), in, in + count); }, nullptr);
  ASSERT_TRUE(ok);
  EXPECT_EQ(static_cast<int64_t>(written.size()), static_cast<int64_t>(frames * (48000.0 / 44101)));
  EXPECT_NEAR(Frequency(written, 1, 0, 100, written.size() - 100, 48000), 440.0, 0.5);
}

// --- Beat detection --------------------------------------------------------

TEST(BeatDetection, ThresholdsAndDistances) {
  const struct {
    float threshold;
    int sensitivity, distance;
  } kCases[] = {{50, 2500, 2500}, {95, 250, 1600}, {100, 0, 450}, {0, 5000, 2500}, {96, 200, 1600},
                {97, 150, 1300}, {99, 50, 750}, {98.5f, 75, 1000}, {94.5f, 275, 1600}};
  for (const auto& c : kCases) {
    EXPECT_EQ(BeatSensitivity(c.threshold, false), c.sensitivity) << c.threshold;
    EXPECT_EQ(BeatMinimumDistance(c.sensitivity, false), c.distance) << c.threshold;
  }
  // The steps of the least distance, at both sides of each bound.
  const std::pair<int, int> kSteps[] = {{0, 450},    {9, 450},    {10, 750},   {50, 750},   {51, 1000},
                                        {99, 1000},  {100, 1300}, {199, 1300}, {200, 1600}, {399, 1600},
                                        {400, 1900}, {599, 1900}, {600, 2500}, {5000, 2500}};
  for (auto [c, distance] : kSteps) EXPECT_EQ(BeatMinimumDistance(c, false), distance) << c;
  EXPECT_EQ(BeatSensitivity(50, true), 1250);
  EXPECT_EQ(BeatMinimumDistance(2500, true), 450);
}

// Clicks on silence (mono): onsets where the clicks are, a frame peak of 200
// or less never a beat, two onsets 2000 frames apart at C = 2500 only the
// first.
std::vector<int64_t> RingBeats(const std::vector<float>& x, float threshold, bool fillRing, ProjektInfo* project,
                               int chunk) {
  BeatDetector d;
  d.threshold = threshold;
  ResetBeatDetector(&d, 0);
  g_KeepRunning = 1;
  for (size_t at = 0; at < x.size(); at += static_cast<size_t>(chunk)) {
    BeatInput in;
    in.data = x.data() + at;
    in.frames = std::min<int64_t>(chunk, static_cast<int64_t>(x.size() - at));
    in.chunkStart = static_cast<int64_t>(at);
    in.rangeEnd = static_cast<int64_t>(x.size());
    in.limit = static_cast<int64_t>(x.size());
    in.oneChannel = true;
    in.fillRing = fillRing;
    in.project = project;
    DetectBeats(&d, in);
  }
  return d.positions;
}

std::vector<float> Clicks(size_t frames, const std::vector<size_t>& at, float level) {
  std::vector<float> x(frames, 0.0f);
  for (size_t p : at)
    for (size_t i = 0; i < 400 && p + i < frames; ++i)
      x[p + i] = level * static_cast<float>(std::sin(2 * kPi * i / 40.0)) * (1.0f - i / 400.0f);
  return x;
}

TEST(BeatDetection, OnsetsOfClicks) {
  const std::vector<float> x = Clicks(100000, {10050, 30050, 50050, 70050}, 20000);
  for (int chunk : {16000, 777}) {
    const auto found = RingBeats(x, 50, true, nullptr, chunk);
    ASSERT_EQ(found.size(), 4u) << chunk;
    // At the attack's start, moved back over the silence before it.
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_LE(found[i], static_cast<int64_t>(10050 + 20000 * i)) << i;
      EXPECT_GE(found[i], static_cast<int64_t>(10050 + 20000 * i - 450)) << i;
    }
  }
  // 2000 frames apart with C = 2500: only the first.
  BeatDetector d;
  ResetBeatDetector(&d, 0);
  const std::vector<float> close = Clicks(40000, {10050, 12050}, 20000);
  EXPECT_EQ(RingBeats(close, 50, true, nullptr, 40000).size(), 1u);
}

class BeatMarkersTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
  }
  std::vector<std::pair<int64_t, std::string>> Markers(ProjektInfo* p) {
    std::vector<std::pair<int64_t, std::string>> v;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) v.push_back({m->ple_StartZeit, m->ple_Name});
    std::sort(v.begin(), v.end());
    return v;
  }
};

TEST_F(BeatMarkersTest, CheckCollectAndRescale) {
  ProjektInfo* p = MakeRamWave("beats.wav", 1200000, false);
  ASSERT_NE(p, nullptr);
  StretchUnit unit;
  unit.mode = 0;
  // None in the range: message 36.
  EXPECT_EQ(CheckBeatMarkersInRange(&unit, p, 1000, 900000), 0);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("No Beat Markers in Range found."), std::string::npos);
  // Standard mode passes without markers.
  unit.mode = 1;
  EXPECT_EQ(CheckBeatMarkersInRange(&unit, p, 1000, 900000), 1);
  unit.mode = 0;
  // Every 250000 frames: message 37.
  for (int64_t at : {250000, 500000, 750000}) AddMarker(p, at, "Beat");
  EXPECT_EQ(CheckBeatMarkersInRange(&unit, p, 0, 900000), 0);
  boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("Not enough Beat Markers in Range found."), std::string::npos);
  // 200000 apart is still usable.
  for (int64_t at : {50000, 100000, 150000, 200000}) AddMarker(p, at, "Beat");
  EXPECT_EQ(CheckBeatMarkersInRange(&unit, p, 0, 240000), 1);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  const std::vector<int64_t> got = CollectBeatMarkers(p, 60000, 220000);
  EXPECT_EQ(got, (std::vector<int64_t>{60000, 100000, 150000, 200000, 220000}));
}

// The bounds of the check: the largest distance (from position 0 for the
// first marker) may be 200000; markers at the range start or end are not
// counted.
TEST_F(BeatMarkersTest, CheckBounds) {
  const struct {
    int64_t marker, start, end;
    int result;
    UINT message;  // 0 none
  } kCases[] = {
      {200000, 0, 300000, 1, 0}, {200001, 0, 300000, 0, kTextTooFewBeatMarkers},
      {200001, 0, 200001, 0, kTextNoBeatMarkers}, {100, 100, 300000, 0, kTextNoBeatMarkers},
  };
  StretchUnit unit;
  unit.mode = 0;
  EXPECT_EQ(CheckBeatMarkersInRange(&unit, nullptr, 0, 10), 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.marker);
    ProjektInfo* p = MakeRamWave("bounds.wav", 400000, false);
    ASSERT_NE(p, nullptr);
    AddMarker(p, c.marker, "Beat");
    EXPECT_EQ(CheckBeatMarkersInRange(&unit, p, c.start, c.end), c.result);
    const auto boxes = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), c.message ? 1u : 0u);
    if (c.message) {
      EXPECT_EQ(boxes[0].text.rfind(c.message == kTextNoBeatMarkers ? "No Beat Markers" : "Not enough", 0), 0u);
    }
  }
}

TEST_F(BeatMarkersTest, RescalingByTwoMovesTheRangesMarkers) {
  ProjektInfo* p = MakeRamWave("rescale.wav", 10000, false);
  ASSERT_NE(p, nullptr);
  for (int64_t at : {900, 1000, 1100, 1300, 2000}) AddMarker(p, at, "Mark");
  AddMarker(p, 3000, "Old");
  AddMarker(p, 3001, "Keep");
  AddMarker(p, 5000, "Verse");
  // The range [1000, 2000) became 2000 long: its markers, both ends
  // included, at twice their distance from the start; what lay on the new
  // range goes, the rest stays.
  RescaleBeatMarkers(p, 1000, 2000, 2.0, 0);
  const auto m = Markers(p);
  const std::vector<std::pair<int64_t, std::string>> want = {{900, "Mark"},  {1000, "Beat"}, {1200, "Beat"},
                                                             {1600, "Beat"}, {3000, "Beat"}, {3001, "Keep"},
                                                             {5000, "Verse"}};
  EXPECT_EQ(m, want);
  // A positive offset does nothing.
  RescaleBeatMarkers(p, 1000, 2000, 2.0, 1);
  EXPECT_EQ(Markers(p), want);
}

TEST_F(BeatMarkersTest, FindBeatMarkersInARange) {
  auto project = [&](float level) {
    const std::vector<float> x = Clicks(100000, {10050, 40050, 70050}, level);
    ProjektInfo* p = MakeRamWave("find.wav", 100000, false);
    VPointer* w = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float v : x) WriteSample(w, v);
    FreeVPointer(w, __FILE__, __LINE__);
    return p;
  };
  ProjektInfo* p = project(20000);
  ASSERT_NE(p, nullptr);
  DetectBeatsInRange(p, 5000, 100000, 50.0f);
  const auto m = Markers(p);
  ASSERT_EQ(m.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(m[i].second, "Beat");
    EXPECT_LE(m[i].first, static_cast<int64_t>(10050 + 30000 * i));
    EXPECT_GE(m[i].first, static_cast<int64_t>(10050 + 30000 * i - 450));
  }
  // At threshold 100 (C = 0) any rise is an onset, but a frame peak of 200
  // or less is never a beat.
  ProjektInfo* quiet = project(200);
  DetectBeatsInRange(quiet, 0, 100000, 100.0f);
  EXPECT_TRUE(Markers(quiet).empty());
  ProjektInfo* soft = project(400);
  DetectBeatsInRange(soft, 0, 100000, 100.0f);
  EXPECT_EQ(Markers(soft).size(), 3u);
}

TEST(BeatDetection, SpacingForTheRealTimeBeatMode) {
  EXPECT_TRUE(CheckBeatSpacing({10000, 20000, 30000}));
  EXPECT_FALSE(CheckBeatSpacing({10000}));
  EXPECT_FALSE(CheckBeatSpacing({10000, 50000}));  // 40000 apart
}

// --- Stretch engine set-up --------------------------------------------------

TEST(StretchEngine, CrossfadesHopsAndSincSetUp) {
  EXPECT_EQ(StretchCrossfade(150, 44100), 900);
  EXPECT_EQ(StretchCrossfade(900, 48000), 979);
  EXPECT_EQ(StretchCrossfade(400, 44100), 400);
  const struct {
    double k;
    double d, f;
  } kHops[] = {{0.5, 1800, 1800}, {2.0, 900, 2700}, {1.01, 90000, 91800}, {1.0, 16000, 16900}};
  for (const auto& c : kHops) {
    double d = 0, f = 0;
    GrainHopAndLength(c.k, 900, 16000, &d, &f);
    EXPECT_NEAR(d, c.d, 1e-6) << c.k;
    EXPECT_NEAR(f, c.f, 1e-6) << c.k;
  }
  int rate = 0;
  const double up = SincResampleFactor(std::pow(2.0, -1.0 / 12), &rate);
  EXPECT_EQ(rate, 41625);
  EXPECT_NEAR(up, 0.9438837, 1e-7);
  EXPECT_EQ(Lcm64(44100, rate) / 44100, 185);
  SincResampleFactor(1.0594631, &rate);
  EXPECT_EQ(rate, 46725);
  EXPECT_EQ(Lcm64(44100, rate) / 44100, 89);
  for (double x : {0.5, 0.75, 1.2}) EXPECT_EQ(SincResampleFactor(x, nullptr), x);
  // An up factor of exactly 1280 still fits (44100 to 128000).
  const double fits = 128000.0 / 44100.0;
  EXPECT_EQ(SincResampleFactor(fits, &rate), fits);
  EXPECT_EQ(Lcm64(44100, rate) / 44100, 1280);
}

TEST(StretchEngine, SettingParametersByMode) {
  StretchUnit u;
  StretchSettings s;
  s.FadeLength = 150;
  u.mode = 1;
  u.params.resampleFactor = 0.5;
  SetStretchParams(&u, s, 2.0f);
  EXPECT_EQ(u.baseCrossfade, 900);
  EXPECT_EQ(u.params.timeFactor, 2.0);
  EXPECT_EQ(u.params.segmentFactor, 4.0);
  EXPECT_EQ(u.params.segmentPitchFactor, 1.0);
  u.params.resampleOnly = 1;
  SetStretchParams(&u, s, 1.5f);
  EXPECT_EQ(u.params.resampleFactor, 1.5);
  EXPECT_EQ(u.params.segmentFactor, 1.5);
  u.params.resampleOnly = 0;
  u.mode = 0;
  u.params.segmentPitchFactor = 0.8;
  SetStretchParams(&u, s, 0.75f);
  EXPECT_EQ(u.params.timeFactor, 0.75);
  EXPECT_EQ(u.params.segmentPitchFactor, 0.8);
}

TEST(StretchEngine, CorrelationFindsTheShiftOfAGrain) {
  const int n = 900;
  for (int shift : {0, 37, 200}) {
    std::vector<float> next(4 * n + 100, 0.0f), tail(4 * n + 100, 0.0f);
    for (int i = 0; i < n; ++i) {
      auto v = [](int t) { return static_cast<float>(8000 * std::sin(2 * kPi * t / 450.0) * std::exp(-std::pow((t - 450) / 200.0, 2))); };
      next[static_cast<size_t>(i)] = v(i);
      tail[static_cast<size_t>(i)] = v(i - shift);
    }
    EXPECT_EQ(CorrelationLag(next.data(), tail.data(), n), shift);
  }
  std::vector<float> quiet(4 * n + 100, 0.0f), other(4 * n + 100, 0.0f);
  EXPECT_EQ(CorrelationLag(quiet.data(), other.data(), n), 0);
}

// --- Projects -------------------------------------------------------------

class TimeRateProjectTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_KeepRunning = 1;
    host::test::TakeMessageBoxRecords();
    saved_ = g_StretchSettings;
    savedFactor_ = g_Settings.ResaFaktor;
    savedDelta_ = g_Settings.ResaDelta;
  }
  void TearDown() override {
    g_StretchSettings = saved_;
    g_Settings.ResaFaktor = savedFactor_;
    g_Settings.ResaDelta = savedDelta_;
    FreeStretchUnit(&g_StretchUnit);
    g_StretchUnit = StretchUnit{};
    ProjectFileFixture::TearDown();
  }
  // One record (interleaved for two channels), float samples when bits is
  // 32 (values in 16-bit scale).
  ProjektInfo* Wave(const char* name, const std::vector<float>& values, int channels, int bits, int rate = 44100) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = rate;
    p.pp_Sample.sp_Length = static_cast<LONG>(values.size() / channels);
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = SI_RAM | (channels == 2 ? SI_STEREO : SI_ONE_CHANNEL);
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_.c_str());
    ProjektInfo* w = Keep(CreateProjekt(&p));
    if (!w) return nullptr;
    w->pi_Rate = rate;
    SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
    si->si_Rate = rate;
    VPointer* out = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    const float scale = bits > 16 ? 1.0f / 32768.0f : 1.0f;
    for (float v : values) WriteSample(out, v * scale);
    FreeVPointer(out, __FILE__, __LINE__);
    return w;
  }
  static std::vector<float> Values(SampleInfo* si, int64_t from = 0, int64_t count = -1) {
    if (count < 0) count = si->si_Length - from;
    std::vector<float> v(static_cast<size_t>(count));
    const float scale = si->si_Bits > 16 ? 32768.0f : 1.0f;
    VPointer* r = CreatePointer(si, from, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r) * scale;
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static SampleInfo* First(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Channels); }
  // Grows the project by `extra` frames (silence) for output behind it.
  static void Grow(ProjektInfo* p, LONG extra) {
    for (SampleInfo* si = First(p); si; si = NextEntry(si)) {
      const int k = si->si_Channels == 2 ? 2 : 1;
      ASSERT_TRUE(SetSampleSize(si, (p->pi_Length + extra) * k, 0, 0));
    }
    p->pi_Length += extra;
  }
  StretchSettings saved_;
  double savedFactor_ = 1.0;
  LONG savedDelta_ = 0;
};

// --- Workers ---------------------------------------------------------------

TEST_F(TimeRateProjectTest, LinearResamplerPhases) {
  std::vector<float> ramp(1000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(i * 10);
  ProjektInfo* src = Wave("ramp.wav", ramp, 1, 16);
  ProjektInfo* half = Wave("half.wav", std::vector<float>(500, -1), 1, 16);
  ProjektInfo* same = Wave("same.wav", std::vector<float>(1000, -1), 1, 16);
  ASSERT_TRUE(src && half && same);
  LinearResampleRange16(First(src), First(half), 0, 1000, 0, 0, 1, 0.5);
  const auto h = Values(First(half));
  for (size_t k = 0; k + 2 < 500; ++k) ASSERT_EQ(h[k], ramp[2 * k + 2]) << k;
  LinearResampleRange16(First(src), First(same), 0, 1000, 0, 0, 1, 1.0);
  const auto s = Values(First(same));
  for (size_t k = 0; k + 1 < 1000; ++k) ASSERT_EQ(s[k], ramp[k + 1]) << k;
  // The last output asks for a sample behind the channel: the last one.
  EXPECT_EQ(s[999], ramp[999]);
  // Twice as long: halfway phases interpolate the ramp, undithered.
  ProjektInfo* twice = Wave("twice.wav", std::vector<float>(2000, -1), 1, 16);
  LinearResampleRange16(First(src), First(twice), 0, 1000, 0, 0, 1, 2.0);
  const auto t = Values(First(twice));
  for (size_t k = 0; k < 1990; ++k) ASSERT_EQ(t[k], 5.0f * static_cast<float>(k + 1)) << k;
  // A float channel has no 16-bit pointer: nothing is written.
  ProjektInfo* f = Wave("float.wav", std::vector<float>(1000, 5), 1, 32);
  LinearResampleRange16(First(src), First(f), 0, 1000, 0, 0, 1, 1.0);
  EXPECT_EQ(Values(First(f))[10], 5.0f);
}

TEST_F(TimeRateProjectTest, FilteredResamplersKeepStereoApartAndFilter) {
  const auto x = Sine(20000, 2, 441.0, 44100, 8000.0);
  ProjektInfo* src = Wave("st.wav", x, 2, 16);
  ProjektInfo* a = Wave("a.wav", std::vector<float>(2 * 10000, 0), 2, 16);
  ProjektInfo* b = Wave("b.wav", std::vector<float>(2 * 10000, 0), 2, 16);
  ASSERT_TRUE(src && a && b);
  FilteredResampleDown(First(src), First(a), 0, 20000, 0, 0, 1, 0.5, 0);
  FilteredResampleDown(First(src), First(b), 0, 20000, 0, 0, 1, 0.5, 1);
  const auto va = Values(First(a)), vb = Values(First(b));
  // Taps 0 and 1: plain interpolation (within the dither of the writes).
  ASSERT_EQ(va.size(), vb.size());
  for (size_t i = 0; i < va.size(); ++i) ASSERT_NEAR(va[i], vb[i], 3.0) << i;
  // Half as long: the left sine at 882 Hz, the right at 1323 Hz.
  EXPECT_NEAR(Frequency(va, 2, 0, 100, 9900, 44100), 882.0, 2.0);
  EXPECT_NEAR(Frequency(va, 2, 1, 100, 9900, 44100), 1323.0, 3.0);
  // Up by 2 with 24 taps: 220.5 Hz and 330.75 Hz.
  ProjektInfo* up = Wave("up.wav", std::vector<float>(2 * 40000, 0), 2, 16);
  FilteredResampleUp(First(src), First(up), 0, 20000, 0, 0, 1, 2.0, 24);
  const auto vu = Values(First(up));
  EXPECT_NEAR(Frequency(vu, 2, 0, 200, 39800, 44100), 220.5, 0.5);
  EXPECT_NEAR(Frequency(vu, 2, 1, 200, 39800, 44100), 330.75, 0.8);
  // Down by 0.5 with 24 taps: a tone above the new Nyquist frequency is
  // attenuated.
  ProjektInfo* high = Wave("high.wav", Sine(20000, 1, 15000.0, 44100, 8000.0), 1, 16);
  ProjektInfo* d24 = Wave("d24.wav", std::vector<float>(10000, 0), 1, 16);
  ProjektInfo* d0 = Wave("d0.wav", std::vector<float>(10000, 0), 1, 16);
  FilteredResampleDown(First(high), First(d24), 0, 20000, 0, 0, 1, 0.5, 24);
  FilteredResampleDown(First(high), First(d0), 0, 20000, 0, 0, 1, 0.5, 0);
  EXPECT_LT(Rms(Values(First(d24)), 200, 9800), 0.25 * Rms(Values(First(d0)), 200, 9800));
}

TEST_F(TimeRateProjectTest, SpliceStretchKeepsThePitch) {
  const auto x = Sine(44100, 1, 500.0, 44100, 10000.0);
  ProjektInfo* src = Wave("sine.wav", x, 1, 16);
  for (double factor : {0.5, 1.0, 1.5}) {
    SCOPED_TRACE(factor);
    const auto n = static_cast<size_t>(44100 * factor);
    ProjektInfo* d = Wave("out.wav", std::vector<float>(n + 100, 12345), 1, 16);
    SpliceStretchRange16(First(src), First(d), 0, 44100, 0, 0, 1, factor, 900);
    const auto v = Values(First(d));
    if (factor == 1.0) {
      EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 44100), Values(First(src)));
    }
    EXPECT_NE(v[n - 1], 12345.0f);  // L samples written
    EXPECT_EQ(v[n + 5], 12345.0f);  // and no more
    // The joins (not correlated) move a few zero crossings.
    EXPECT_NEAR(Frequency(v, 1, 0, 0, n, 44100), 500.0, 15.0);
  }
  // Above 250 nothing happens.
  ProjektInfo* d = Wave("none.wav", std::vector<float>(1000, 7), 1, 16);
  SpliceStretchRange16(First(src), First(d), 0, 3, 0, 0, 1, 300.0, 900);
  EXPECT_EQ(Values(First(d))[0], 7.0f);
}

// --- Phase vocoder -----------------------------------------------------------

TEST(PhaseVocoder, SizesByQualityAndRate) {
  const struct {
    int rate, quality;
    double factor;
    int N, M, F, H;
  } kCases[] = {
      {22050, 5, 1.0, 2048, 2047, 512, 512}, {44100, 5, 1.0, 4096, 4095, 1024, 1024},
      {44100, 3, 2.0, 1024, 2047, 170, 340}, {44100, 3, 0.5, 1024, 2047, 341, 170},
      {44100, 1, 1.0, 256, 1023, 73, 73},    {22050, 4, 1.0, 1024, 2047, 292, 292},
      {22050, 1, 50.0, 128, 511, 1, 50},  // the analysis hop is at least 1
  };
  for (const auto& c : kCases) {
    const VocoderSizes z = VocoderSizesFor(10000, c.factor, c.rate, c.quality);
    EXPECT_EQ(z.fftSize, c.N) << c.rate << " " << c.quality;
    EXPECT_EQ(z.windowLength, c.M);
    EXPECT_EQ(z.analysisHop, c.F) << c.rate << " " << c.quality << " " << c.factor;
    EXPECT_EQ(z.synthesisHop, c.H);
  }
  EXPECT_EQ(VocoderSizesFor(10000, 2.0, 44100, 3).outputLength, 20000);
  EXPECT_EQ(VocoderSizesFor(10000, 0.5, 44100, 3).outputLength, 5000);
  EXPECT_EQ(VocoderSizesFor(0, 2.0, 44100, 3).outputLength, 0);
  EXPECT_EQ(VocoderSizesFor(0, 2.0, 44100, 3).ratio, 1.0f);
}

TEST_F(TimeRateProjectTest, VocoderStretchesWithoutChangingThePitch) {
  const auto x = Sine(10000, 1, 441.0, 44100, 8000.0);
  ProjektInfo* src = Wave("pv.wav", x, 1, 16);
  for (double factor : {1.0, 2.0, 0.5}) {
    SCOPED_TRACE(factor);
    const auto B = static_cast<size_t>(10000 * factor + 0.5);
    ProjektInfo* d = Wave("pvout.wav", std::vector<float>(B + 50, 777), 1, 16);
    ASSERT_EQ(PhaseVocoderStretch(First(src), First(d), 0, 1, 10000, 0, 0, factor, 44100, 3, 1, 0), 1);
    const auto v = Values(First(d));
    EXPECT_NE(v[B - 1], 777.0f);
    EXPECT_EQ(v[B], 777.0f);  // exactly B samples
    EXPECT_NEAR(Frequency(v, 1, 0, B / 4, 3 * B / 4, 44100), 441.0, 4.0);
    // Shortening with a hop of a third of the transform loses some level:
    // partials leaking beyond 1.5 bins get their phase advance halved.
    const double level = Rms(v, B / 4, 3 * B / 4) / (8000 / std::sqrt(2.0));
    EXPECT_GT(level, factor < 1.0 ? 0.4 : 0.8);
    EXPECT_LT(level, 1.2);
  }
  // Silence stays silence.
  ProjektInfo* quiet = Wave("quiet.wav", std::vector<float>(5000, 0), 1, 16);
  ProjektInfo* d = Wave("qout.wav", std::vector<float>(10000, 5), 1, 16);
  PhaseVocoderStretch(First(quiet), First(d), 0, 1, 5000, 0, 0, 2.0, 44100, 3, 1, 0);
  const auto v = Values(First(d));
  EXPECT_EQ(Rms(v, 0, 10000), 0.0);
}

// An interleaved pair processed left then right with stride 2 gives the same
// as two mono channels.
TEST_F(TimeRateProjectTest, VocoderKeepsAnInterleavedPairApart) {
  const auto x = Sine(8000, 2, 300.0, 44100, 6000.0);
  std::vector<float> left(8000), right(8000);
  for (size_t i = 0; i < 8000; ++i) {
    left[i] = x[2 * i];
    right[i] = x[2 * i + 1];
  }
  ProjektInfo* st = Wave("st.wav", x, 2, 32);
  ProjektInfo* out = Wave("sto.wav", std::vector<float>(2 * 12000, 0), 2, 32);
  ProjektInfo* l = Wave("l.wav", left, 1, 32);
  ProjektInfo* lo = Wave("lo.wav", std::vector<float>(12000, 0), 1, 32);
  ProjektInfo* r = Wave("r.wav", right, 1, 32);
  ProjektInfo* ro = Wave("ro.wav", std::vector<float>(12000, 0), 1, 32);
  ASSERT_EQ(PhaseVocoderStretch(First(st), First(out), 0, 1, 16000, 0, 0, 1.5, 44100, 3, 2, 0), 1);
  ASSERT_EQ(PhaseVocoderStretch(First(st), First(out), 0, 1, 16000, 0, 0, 1.5, 44100, 3, 2, 1), 1);
  PhaseVocoderStretch(First(l), First(lo), 0, 1, 8000, 0, 0, 1.5, 44100, 3, 1, 0);
  PhaseVocoderStretch(First(r), First(ro), 0, 1, 8000, 0, 0, 1.5, 44100, 3, 1, 0);
  const auto vs = Values(First(out)), vl = Values(First(lo)), vr = Values(First(ro));
  for (size_t i = 0; i < 12000; ++i) {
    ASSERT_NEAR(vs[2 * i], vl[i], 1e-2) << i;
    ASSERT_NEAR(vs[2 * i + 1], vr[i], 1e-2) << i;
  }
}

// --- The engine on a range -------------------------------------------------

TEST_F(TimeRateProjectTest, EngineAtFactorOneCopiesTheInput) {
  const auto x = Sine(60000, 1, 441.0, 44100, 8000.0);
  ProjektInfo* p = Wave("one.wav", x, 1, 32);
  ASSERT_NE(p, nullptr);
  Grow(p, 70000);
  g_Settings.ResaFaktor = 1.0;
  StretchUnit& u = g_StretchUnit;
  u.mode = 1;
  u.project = p;
  u.params = StretchParams{};
  SetStretchParams(&u, g_StretchSettings, 1.0f);
  ASSERT_EQ(StretchRange(First(p), nullptr, First(p), nullptr, 0, 60000, 60000, p->pi_Length, p->pi_Length, 1,
                         &u.params),
            1);
  const auto v = Values(First(p), 60000, 60000);
  for (size_t i = 0; i < 59000; ++i) ASSERT_NEAR(v[i], x[i], 0.05) << i;
}

TEST_F(TimeRateProjectTest, EngineStretchesAndShiftsThePitch) {
  const auto x = Sine(88200, 2, 441.0, 44100, 8000.0);
  const struct {
    double T, p;
  } kCases[] = {{2.0, 1.0}, {0.5, 1.0}, {1.0, std::pow(2.0, -1.0 / 12)}, {1.5, 1.0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.T) + " " + std::to_string(c.p));
    ProjektInfo* p = Wave("eng.wav", x, 2, 16);
    ASSERT_NE(p, nullptr);
    const auto n = static_cast<LONG>(88200 * c.T);
    Grow(p, n + 2);
    g_Settings.ResaFaktor = c.T;
    StretchUnit& u = g_StretchUnit;
    u = StretchUnit{};
    u.mode = 1;
    u.project = p;
    u.params.pitchRatio = c.p;
    SetStretchParams(&u, g_StretchSettings, static_cast<float>(c.T));
    ASSERT_EQ(StretchRange(First(p), nullptr, First(p), nullptr, 0, 2 * 88200, 2 * 88200, 2 * p->pi_Length,
                           2 * p->pi_Length, 2, &u.params),
              1);
    const auto v = Values(First(p), 2 * 88200, 2 * static_cast<int64_t>(n));
    const double want = 441.0 / c.p;
    EXPECT_NEAR(Frequency(v, 2, 0, static_cast<size_t>(n / 8), static_cast<size_t>(7 * n / 8), 44100), want, want * 0.01);
    EXPECT_NEAR(Frequency(v, 2, 1, static_cast<size_t>(n / 8), static_cast<size_t>(7 * n / 8), 44100), 1.5 * want,
                1.5 * want * 0.01);
    // The level holds over the whole result (no gaps).
    for (int64_t q = 1; q < 8; ++q) {
      std::vector<float> left;
      for (int64_t i = q * n / 8 - 2000; i < q * n / 8; ++i) left.push_back(v[static_cast<size_t>(2 * i)]);
      EXPECT_GT(Rms(left, 0, left.size()), 8000 / std::sqrt(2.0) * 0.7) << q;
    }
    FreeStretchUnit(&u);
  }
}

TEST_F(TimeRateProjectTest, DrumLoopModeCutsAtTheMarkers) {
  const auto x = Clicks(80000, {0, 20000, 40000, 60000}, 20000);
  ProjektInfo* p = Wave("drums.wav", x, 1, 16);
  ASSERT_NE(p, nullptr);
  for (int64_t at : {20000, 40000, 60000}) AddMarker(p, at, "Beat");
  Grow(p, 160002);
  g_Settings.ResaFaktor = 2.0;
  StretchUnit& u = g_StretchUnit;
  u = StretchUnit{};
  u.mode = 0;
  u.project = p;
  SetStretchParams(&u, g_StretchSettings, 2.0f);
  ASSERT_EQ(CheckBeatMarkersInRange(&u, p, 0, 80000), 1);
  StretchRange(First(p), nullptr, First(p), nullptr, 0, 80000, 80000, p->pi_Length, p->pi_Length, 1, &u.params);
  const auto v = Values(First(p), 80000, 160000);
  // Every click lands at twice its position, with silence between.
  for (int64_t beat : {0, 40000, 80000, 120000}) {
    EXPECT_GT(Rms(v, static_cast<size_t>(beat), static_cast<size_t>(beat + 300)), 3000.0) << beat;
    EXPECT_LT(Rms(v, static_cast<size_t>(beat + 1000), static_cast<size_t>(beat + 19000)), 1.0) << beat;
  }
}

// --- Offline effects --------------------------------------------------------

TEST_F(TimeRateProjectTest, EightBitMaterialIsRefused) {
  ProjektInfo* p = Wave("eight.wav", std::vector<float>(1000, 3), 1, 8);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ApplyTimeStretch(p, p, 0, 1000, 1000), 0);
  EXPECT_EQ(ApplyPitchShift(p, p, 0, 1000, 1000), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "This function does not support 8 Bit files !");
}

TEST_F(TimeRateProjectTest, SmoothStretchOfTenSecondsGivesTwenty) {
  const auto x = Sine(441000, 2, 440.0, 44100, 8000.0);
  ProjektInfo* p = Wave("ten.wav", x, 2, 16);
  ASSERT_NE(p, nullptr);
  Grow(p, 882002);
  g_StretchSettings.Algorithm = 2;
  g_StretchSettings.Smoothness = 2;
  g_StretchSettings.Operation = 3;
  g_Settings.ResaFaktor = 2.0;
  ASSERT_EQ(ApplyTimeStretch(p, p, 0, 441000, 441000), 1);
  EXPECT_EQ(StretchSettingsUnchanged(), 1);
  const auto v = Values(First(p), 2 * 441000, 2 * 882000);
  EXPECT_NEAR(Frequency(v, 2, 0, 10000, 872000, 44100), 440.0, 0.5);
  EXPECT_NEAR(Frequency(v, 2, 1, 10000, 872000, 44100), 660.0, 0.8);
  g_StretchSettings.FadeLength += 1;
  EXPECT_EQ(StretchSettingsUnchanged(), 0);
}

TEST_F(TimeRateProjectTest, PitchShiftKeepsTheLength) {
  const auto x = Sine(44100, 1, 440.0, 44100, 8000.0);
  const double up = std::pow(2.0, -1.0 / 12);
  const struct {
    LONG algorithm;
    double factor, want;
  } kCases[] = {{2, up, 440.0 / up}, {1, up, 440.0 / up}, {1, 0.995, 440.0}, {2, 0.9942, 440.0 / 0.9942}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + " " + std::to_string(c.factor));
    ProjektInfo* p = Wave("pitch.wav", x, 1, 16);
    ASSERT_NE(p, nullptr);
    Grow(p, static_cast<LONG>(44100 * (1.0 / c.factor + 1.0)) + 4);
    g_StretchSettings.Algorithm = c.algorithm;
    g_StretchSettings.Operation = 2;
    g_Settings.ResaFaktor = c.factor;
    g_Settings.ResaDelta = 900;
    g_StretchUnit = StretchUnit{};
    ASSERT_EQ(ApplyPitchShift(p, p, 0, 44100, 44100), 1);
    const auto v = Values(First(p), 44100, 44100);
    EXPECT_NEAR(Frequency(v, 1, 0, 4000, 40000, 44100), c.want, c.want * 0.004);
    if (c.factor == 0.995) {
      // Unchanged, to within the one sample the resampling may shift it.
      EXPECT_EQ(g_Settings.ResaFaktor, 1.0);
      double best = 1e9;
      for (int shift : {-1, 0, 1}) {
        double worst = 0;
        for (size_t i = 10; i < 44000; ++i) worst = std::max(worst, static_cast<double>(std::fabs(v[i] - x[i + shift])));
        best = std::min(best, worst);
      }
      EXPECT_LE(best, 3.0);  // the dither of the 16-bit writes
    }
  }
}

}  // namespace

// --- 8-bit workers -----------------------------------------------------------

// The linear resampler of 8-bit channels fills the whole destination (its
// last frame too), output k being source frame 2k + 2 at factor 0.5, both
// sides of a pair apart; it refuses other sample types.
TEST_F(TimeRateProjectTest, EightBitLinearResamplerFillsTheDestination) {
  std::vector<float> pair;
  for (int i = 0; i < 1000; ++i) {
    pair.push_back(static_cast<float>(i % 100 - 50));
    pair.push_back(static_cast<float>(50 - i % 100));
  }
  ProjektInfo* src = Wave("ramp8.wav", pair, 2, 8);
  ProjektInfo* half = Wave("half8.wav", std::vector<float>(2 * 500, 99), 2, 8);
  ProjektInfo* wide = Wave("wide8.wav", std::vector<float>(2 * 500, 99), 2, 16);
  ASSERT_TRUE(src && half && wide);
  LinearResampleChannel8(First(src), First(half), 0, 1, 0.5);
  const auto h = Values(First(half));
  for (size_t k = 0; k + 2 < 500; ++k) {
    ASSERT_EQ(h[2 * k], pair[2 * (2 * k + 2)]) << k;
    ASSERT_EQ(h[2 * k + 1], pair[2 * (2 * k + 2) + 1]) << k;
  }
  // The last frame is written too (from the channel's last frame).
  EXPECT_NE(h[998], 99.0f);
  EXPECT_NE(h[999], 99.0f);
  LinearResampleChannel8(First(src), First(wide), 0, 1, 0.5);
  EXPECT_EQ(Values(First(wide))[10], 99.0f);
}

// The 8-bit splice stretcher keeps the pitch and fills all L samples, also
// when shortening strongly; factor 1 copies.
TEST_F(TimeRateProjectTest, EightBitSpliceStretchFillsAllOfTheLength) {
  std::vector<float> x = Sine(44100, 1, 500.0, 44100, 100.0);
  ProjektInfo* src = Wave("sine8.wav", x, 1, 8);
  ASSERT_NE(src, nullptr);
  for (double factor : {0.3, 1.0, 1.5}) {
    SCOPED_TRACE(factor);
    const auto n = static_cast<size_t>(44100 * factor);
    ProjektInfo* d = Wave("out8.wav", std::vector<float>(n + 100, 111), 1, 8);
    SpliceStretchChannel8(First(src), First(d), 0, 1, factor, 900);
    const auto v = Values(First(d));
    if (factor == 1.0) {
      EXPECT_EQ(std::vector<float>(v.begin(), v.begin() + 44100), Values(First(src)));
    }
    EXPECT_NE(v[n - 1], 111.0f);
    EXPECT_EQ(v[n + 5], 111.0f);
    EXPECT_NEAR(Frequency(v, 1, 0, 0, n, 44100), 500.0, 15.0);
  }
}

// --- The resampling dialog ------------------------------------------------------

class ResampleDialogTest : public TimeRateProjectTest {
 protected:
  void SetUp() override {
    TimeRateProjectTest::SetUp();
    host::test::ResetScripts();
    g_StretchSettings = StretchSettings{};
    g_Settings.ResaDelta = 900;
    g_Settings.ResaFaktor = 1.1;
    project_ = Wave("dialog.wav", std::vector<float>(10000, 0), 1, 16);
  }
  void TearDown() override {
    host::test::ResetScripts();
    TimeRateProjectTest::TearDown();
  }
  static std::string Text(HWND d, int id) {
    char text[128] = "";
    GetDlgItemText(d, id, text, sizeof text);
    return text;
  }
  // Types into an edit and leaves it (the edit's notice of losing the
  // focus; hidden edits too).
  static void Type(HWND d, int id, const char* text) {
    SetDlgItemText(d, id, text);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
  }
  // Runs the dialog with `script`, which ends it; the effect id.
  int Run(host::test::DialogScript script) {
    host::test::PushDialogScript(110, std::move(script));
    return RunResampleDialog(project_);
  }
  ProjektInfo* project_ = nullptr;
};

TEST_F(ResampleDialogTest, FirstOpeningShowsTheStartValues) {
  EXPECT_EQ(Run([](HWND d) {
              char caption[256] = "";
              GetWindowText(d, caption, sizeof caption);
              EXPECT_STREQ(caption, "Resampling / Time Stretching / Pitch Shifting - destructive");
              EXPECT_EQ(IsDlgButtonChecked(d, 462), BST_CHECKED);
              EXPECT_EQ(IsDlgButtonChecked(d, 174), BST_CHECKED);
              EXPECT_EQ(Text(d, 174), "Time Stretching: Change Length");
              EXPECT_EQ(Text(d, 163), "1.1");
              EXPECT_EQ(Text(d, 164), "0.00");
              EXPECT_EQ(SendDlgItemMessage(d, 464, CB_GETCURSEL, 0, 0), 2);
              EXPECT_EQ(Text(d, 176), "900");
              EXPECT_EQ(IsDlgButtonChecked(d, 466), BST_CHECKED);
              EXPECT_EQ(IsDlgButtonChecked(d, 467), BST_UNCHECKED);
              // Old tempo 120 at 1.1: the new one; the new length.
              EXPECT_EQ(Text(d, 177), "120");
              EXPECT_EQ(Text(d, 178), "109.091");
              EXPECT_EQ(Text(d, 170), "11000");
              host::test::ClickButton(d, IDOK);
            }),
            15);
  EXPECT_FLOAT_EQ(g_StretchSettings.TimeFactor, 1.1f);
  EXPECT_EQ(g_Settings.ResaDelta, 900);
}

// A typed time factor held to the limits of the operation and algorithm,
// the limit's text in the edit; OK's effect for each choice.
TEST_F(ResampleDialogTest, TypedFactorsAndTheEffectOfEachChoice) {
  const struct {
    int algorithm, operation;
    const char* typed;
    const char* shown;
    int effect;
  } kCases[] = {
      {463, 174, "60", "50.0", 15}, {462, 174, "60", "2.0", 15},  {462, 172, "60", "10.0", 15},
      {463, 174, "0.1", "0.2", 15}, {462, 174, "0.1", "0.5", 15}, {463, 173, "1.0", "1.0", 16},
      {463, 171, "0.05", "0.1", 17}, {512, 174, "1.7", "1.7", 15}, {512, 173, "60", "2.0", 15},
      // At the limits themselves the typed text stays.
      {462, 174, "2", "2", 15},     {462, 174, "0.50", "0.50", 15},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.operation) + " " + c.typed);
    EXPECT_EQ(Run([&](HWND d) {
                // Time stretching first: resampling left from the case
                // before greys the algorithms.
                host::test::ClickButton(d, 174);
                host::test::ClickButton(d, c.algorithm);
                host::test::ClickButton(d, c.operation);
                Type(d, 163, c.typed);
                EXPECT_EQ(Text(d, 163), c.shown);
                if (c.operation == 172) {
                  // Resampling: Standard, the algorithms greyed.
                  EXPECT_EQ(IsDlgButtonChecked(d, 462), BST_CHECKED);
                  EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 463)));
                }
                host::test::ClickButton(d, IDOK);
              }),
              c.effect);
    EXPECT_NEAR(g_Settings.ResaFaktor, std::atof(c.shown), 1e-9);
  }
}

// Half steps, tempi, lengths and rates give the factor; fade lengths are
// held to 200 .. 3000.
TEST_F(ResampleDialogTest, EntriesThatGiveTheFactorAndTheFadeLimits) {
  const struct {
    int algorithm, operation, edit;
    const char* typed;
    int shownId;
    const char* shown;
    int before = 0;  // an edit typed into first (0: none)
    const char* beforeTyped = "";
  } kCases[] = {
      {462, 172, 164, "20", 164, "20.00"},      {512, 173, 164, "20", 164, "12"},
      // After a fade entry changing the rate allows up to 24 half steps,
      // Smooth time stretching still 28.
      {463, 171, 176, "1000", 164, "24", 164, "26"},
      {463, 174, 176, "1000", 164, "26", 164, "26"},
      {463, 173, 164, "12", 163, "0.5"},        {463, 173, 164, "40", 164, "28"},
      {462, 174, 164, "-20", 164, "-12"},       {462, 174, 178, "150", 163, "0.8"},
      {462, 174, 170, "15000", 163, "1.5"},     {462, 172, 168, "88200", 163, "2.00001"},
      {462, 172, 163, "2", 164, "-12.00"},      {462, 174, 176, "50", 176, "200"},
      {462, 174, 176, "5000", 176, "3000"},     {462, 174, 176, "-5", 176, "3000"},
      {462, 174, 176, "1200", 176, "1200"},     {462, 174, 178, "0", 178, "120"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.edit) + " " + c.typed);
    Run([&](HWND d) {
      host::test::ClickButton(d, 174);
      host::test::ClickButton(d, c.algorithm);
      host::test::ClickButton(d, c.operation);
      // The factor 1 first, so that every case starts alike.
      host::test::ClickButton(d, 115);
      if (c.before) Type(d, c.before, c.beforeTyped);
      Type(d, c.edit, c.typed);
      EXPECT_EQ(Text(d, c.shownId), c.shown);
      host::test::ClickButton(d, IDOK);
    });
    if (c.shownId == 176) {
      EXPECT_EQ(g_Settings.ResaDelta, std::atol(c.shown));
      EXPECT_EQ(g_StretchSettings.FadeLength, std::atol(c.shown));
    }
  }
}

// Cancel keeps the edited factor and operation; values outside the
// exchange ranges keep the dialog open with a message.
TEST_F(ResampleDialogTest, CancelKeepsTheEditsAndOkRefusesValuesOutOfRange) {
  EXPECT_EQ(Run([](HWND d) {
              Type(d, 163, "1.5");
              host::test::ClickButton(d, 172);
              host::test::ClickButton(d, IDCANCEL);
            }),
            0);
  EXPECT_FLOAT_EQ(g_StretchSettings.TimeFactor, 1.5f);
  EXPECT_EQ(g_StretchSettings.Operation, 1);
  EXPECT_EQ(g_Settings.ResaAlgorithmus, 1);
  EXPECT_DOUBLE_EQ(g_Settings.ResaFaktor, 1.5);
  // The next opening starts from them.
  host::test::TakeMessageBoxRecords();
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_EQ(Text(d, 163), "1.5");
              EXPECT_EQ(IsDlgButtonChecked(d, 172), BST_CHECKED);
              SetDlgItemText(d, 177, "0");
              host::test::ClickButton(d, IDOK);
              // Still open: the tempo is outside 1 .. 1200.
              EXPECT_TRUE(IsWindow(d));
              SetDlgItemText(d, 177, "120");
              host::test::ClickButton(d, IDCANCEL);
            }),
            0);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
}

// The dialog is a processing dialog of the skinned kind: coloured frames in
// their styles, colour buttons, and the skin's colours for edits, the five
// section captions and everything else.
TEST_F(ResampleDialogTest, FramesButtonsAndColoursOfTheSkin) {
  EXPECT_EQ(Run([](HWND d) {
              EXPECT_NE(dynamic_cast<CBeautyDialog*>(CWnd::FromHandlePermanent(d)), nullptr);
              const struct {
                int id, style;
              } frames[] = {{885, 1}, {887, 1}, {894, 1}, {891, 1}, {893, 1}, {898, 2}, {899, 2}, {844, 4}};
              for (const auto& f : frames) {
                auto* frame = dynamic_cast<CColoredFrame*>(CWnd::FromHandlePermanent(GetDlgItem(d, f.id)));
                ASSERT_NE(frame, nullptr) << f.id;
                EXPECT_EQ(frame->style, f.style) << f.id;
              }
              for (int id : {114, 115, 579, 3, 189, 465, IDOK, IDCANCEL, 57670})
                EXPECT_NE(dynamic_cast<CColorButton*>(CWnd::FromHandlePermanent(GetDlgItem(d, id))), nullptr) << id;
              const DialogColours& c = GetDialogColours();
              ASSERT_NE(c.captionText, c.dialogText);
              ASSERT_NE(c.editText, c.captionText);
              HDC dc = CreateCompatibleDC(nullptr);
              const struct {
                UINT message;
                int id;
                COLORREF text, back;
              } cases[] = {{WM_CTLCOLOREDIT, 163, c.editText, c.editBack},
                           {WM_CTLCOLORSTATIC, 886, c.captionText, c.captionBack},
                           {WM_CTLCOLORSTATIC, 888, c.captionText, c.captionBack},
                           {WM_CTLCOLORSTATIC, 889, c.captionText, c.captionBack},
                           {WM_CTLCOLORSTATIC, 890, c.captionText, c.captionBack},
                           {WM_CTLCOLORSTATIC, 892, c.captionText, c.captionBack},
                           {WM_CTLCOLORSTATIC, 169, c.dialogText, c.dialogBack},
                           {WM_CTLCOLORBTN, 466, c.dialogText, c.dialogBack}};
              for (const auto& k : cases) {
                SetTextColor(dc, RGB(1, 2, 3));
                SetBkColor(dc, RGB(1, 2, 3));
                EXPECT_NE(SendMessage(d, k.message, reinterpret_cast<WPARAM>(dc),
                                      reinterpret_cast<LPARAM>(GetDlgItem(d, k.id))),
                          0)
                    << k.id;
                EXPECT_EQ(GetTextColor(dc), k.text) << k.id;
                EXPECT_EQ(GetBkColor(dc), k.back) << k.id;
              }
              DeleteDC(dc);
              host::test::ClickButton(d, IDCANCEL);
            }),
            0);
}

// The resampling command on a marked range: the result takes the range's
// place and the material behind it follows, one undo step gives the old
// samples and length back; pitch shifting keeps the length; Escape leaves
// the project as it was.
class LengthChangingRunTest : public ResampleDialogTest {
 protected:
  void SetUp() override {
    ResampleDialogTest::SetUp();
    undo_ = g_UndoFlags;
    g_UndoFlags = kUndoFlagsDefault;
  }
  void TearDown() override {
    g_UndoFlags = undo_;
    ResampleDialogTest::TearDown();
  }
  // A mono 16-bit project of `frames` frames of a ramp, [a, b) marked.
  ProjektInfo* Marked(LONG frames, LONG a, LONG b) {
    original_.resize(static_cast<size_t>(frames));
    for (LONG i = 0; i < frames; ++i) original_[static_cast<size_t>(i)] = static_cast<float>(i % 2000 - 1000);
    ProjektInfo* p = Wave("marked.wav", original_, 1, 16);
    if (p) SetRangeFromTo(p, a, b);
    return p;
  }
  // The dialog answered: operation, algorithm and factor typed, OK.
  static void Answer(int operation, int algorithm, const char* edit163, const char* edit164 = nullptr) {
    host::test::PushDialogScript(110, [=](HWND d) {
      host::test::ClickButton(d, 174);
      host::test::ClickButton(d, algorithm);
      host::test::ClickButton(d, operation);
      if (edit163) Type(d, 163, edit163);
      if (edit164) Type(d, 164, edit164);
      host::test::ClickButton(d, IDOK);
    });
  }
  std::vector<float> Slice(int64_t from, int64_t count) const {
    return {original_.begin() + from, original_.begin() + from + count};
  }
  std::vector<float> original_;
  DWORD undo_ = 0;
};

TEST_F(LengthChangingRunTest, TheStretchedRangeTakesItsPlaceAndOneUndoGivesTheOldProjectBack) {
  ProjektInfo* p = Marked(10000, 1000, 3000);
  ASSERT_NE(p, nullptr);
  Answer(174, 462, "2");
  ASSERT_EQ(RunResampleEffect(p), 1);
  EXPECT_EQ(p->pi_UndoStepCount, 1);
  // 10,000 - 2,000 + 4,000 frames; before the range nothing moved, behind
  // the new 4,000 frames the old tail.
  EXPECT_EQ(p->pi_Length, 12000);
  EXPECT_EQ(First(p)->si_Length, 12000);
  EXPECT_EQ(Values(First(p), 0, 1000), Slice(0, 1000));
  EXPECT_EQ(Values(First(p), 5000, 7000), Slice(3000, 7000));
  // The stretched ramp fills the new range to its end at the ramp's level
  // (RMS 577).
  for (int64_t from : {1000, 2000, 3000, 4000}) {
    const auto v = Values(First(p), from, 1000);
    const double rms = std::sqrt(std::inner_product(v.begin(), v.end(), v.begin(), 0.0) / 1000.0);
    EXPECT_GT(rms, 400.0) << from;
  }
  EXPECT_EQ(std::min(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), 1000);
  EXPECT_EQ(std::max(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right), 5000);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(p->pi_Length, 10000);
  EXPECT_EQ(Values(First(p)), original_);
}

TEST_F(LengthChangingRunTest, PitchShiftingKeepsTheLengthAndWhatLiesOutsideTheRange) {
  // A second of 440 Hz, its middle 0.8 s shifted up two half steps.
  original_ = Sine(44100, 1, 440.0, 44100, 8000.0);
  ProjektInfo* p = Wave("pitch.wav", original_, 1, 16);
  ASSERT_NE(p, nullptr);
  original_ = Values(First(p));  // as 16-bit samples hold it
  SetRangeFromTo(p, 4410, 39690);
  Answer(173, 463, nullptr, "2");
  ASSERT_EQ(RunResampleEffect(p), 1);
  EXPECT_EQ(p->pi_Length, 44100);
  EXPECT_EQ(First(p)->si_Length, 44100);
  EXPECT_EQ(Values(First(p), 0, 4410), Slice(0, 4410));
  EXPECT_EQ(Values(First(p), 39690, 4410), Slice(39690, 4410));
  const double up = 440.0 * std::pow(2.0, 2.0 / 12);
  EXPECT_NEAR(Frequency(Values(First(p)), 1, 0, 8000, 36000, 44100), up, up * 0.004);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(Values(First(p)), original_);
}

TEST_F(LengthChangingRunTest, EscapeDuringTheStretchLeavesTheProjectAsItWas) {
  ProjektInfo* p = Marked(441000, 0, 441000);
  ASSERT_NE(p, nullptr);
  Answer(174, 463, "2");
  int ran = 1;
  {
    AbortByEscape escape;
    ran = RunResampleEffect(p);
  }
  EXPECT_EQ(ran, 0);
  EXPECT_EQ(p->pi_Length, 441000);
  EXPECT_EQ(First(p)->si_Length, 441000);
  EXPECT_EQ(Values(First(p)), original_);
  EXPECT_EQ(p->pi_UndoStepCount, 0) << "no undo step was left";
}

// --- The dialog's faders, beat markers and previews ------------------------------

TEST(ResampleFaders, PositionsOfFactorsAndBack) {
  const struct {
    double factor;
    int position;
  } kCases[] = {{0.5, 0}, {0.7, 2000}, {1.0, 5000}, {1.1, 5500}, {1.5, 7500}, {2.0, 10000}, {0.2, 0}, {50.0, 10000}};
  for (const auto& c : kCases) {
    EXPECT_EQ(StretchFaderPosition(c.factor), c.position) << c.factor;
    // Back from the position: the factor itself inside 0.5 .. 2.0.
    EXPECT_NEAR(StretchFaderValue(c.position), std::clamp(c.factor, 0.5, 2.0), 1e-12) << c.position;
  }
}

class ResampleDialogFaderTest : public ResampleDialogTest {
 protected:
  static RL_Fader* Fader(HWND d, int id) {
    return dynamic_cast<RL_Fader*>(CWnd::FromHandlePermanent(GetDlgItem(d, id)));
  }
  // Presses the fader's thumb and moves the pointer by dx, dy, then lets go.
  static void Drag(RL_Fader* f, int dx, int dy) {
    CRect c;
    f->GetClientRect(&c);
    const FaderGeometry g = ComputeFaderGeometry(f->horizontal != 0, f->thumbWidth, f->thumbHeight, c, f->GetPos(),
                                                 f->min, f->max);
    const int x = (g.thumb.left + g.thumb.right) / 2, y = (g.thumb.top + g.thumb.bottom) / 2;
    f->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    f->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y + dy));
    f->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + dx, y + dy));
  }
};

// The faders show the factor and pitch typed, and a drag of either gives
// the factor or the half steps as the entries would.
TEST_F(ResampleDialogFaderTest, FadersShowTheEntriesAndDragsSetThem) {
  Run([&](HWND d) {
    RL_Fader *time = Fader(d, 895), *pitch = Fader(d, 896), *threshold = Fader(d, 897);
    if (!time || !pitch || !threshold) {
      ADD_FAILURE() << "the dialog has no faders";
      host::test::ClickButton(d, IDCANCEL);
      return;
    }
    // The track's size, the first opening's positions.
    CRect r;
    time->GetClientRect(&r);
    EXPECT_EQ(r.Height(), 236);
    EXPECT_EQ(time->GetPos(), 5500);
    EXPECT_EQ(pitch->GetPos(), 5000);
    EXPECT_EQ(threshold->GetPos(), 50);
    EXPECT_EQ(threshold->horizontal, 1);
    Type(d, 163, "1.5");
    EXPECT_EQ(time->GetPos(), 7500);
    // Standard: the pitch is the engine's ratio, up for higher.
    Type(d, 164, "12");
    EXPECT_EQ(pitch->GetPos(), 10000);
    Type(d, 164, "-12");
    EXPECT_EQ(pitch->GetPos(), 0);
    // Dragged to the bottom and beyond: the least factor, the edit and
    // the length following.
    Drag(time, 0, 1000);
    EXPECT_EQ(time->GetPos(), 0);
    EXPECT_EQ(Text(d, 163), "0.5");
    EXPECT_EQ(Text(d, 170), "5000");
    // The pitch fader to the top: an octave up.
    Drag(pitch, 0, -1000);
    EXPECT_EQ(Text(d, 164), "12.00");
    EXPECT_DOUBLE_EQ(g_StretchUnit.params.pitchRatio, 0.5);
    EXPECT_EQ(Text(d, 163), "0.5");
    // Resampling: the pitch follows the factor, the pitch fader mirrors
    // the time fader.
    host::test::ClickButton(d, 172);
    Drag(pitch, 0, 1000);
    EXPECT_EQ(Text(d, 163), "2");
    EXPECT_EQ(Text(d, 164), "-12.00");
    EXPECT_EQ(time->GetPos(), 10000);
    EXPECT_EQ(pitch->GetPos(), 0);
    // Smooth time stretching: the pitch fader is off and ignored.
    host::test::ClickButton(d, 174);
    host::test::ClickButton(d, 463);
    EXPECT_FALSE(IsWindowEnabled(pitch->GetSafeHwnd()));
    const std::string before = Text(d, 164);
    Drag(pitch, 0, -1000);
    EXPECT_EQ(Text(d, 164), before);
    // Smooth pitch shifting: the time fader is off.
    host::test::ClickButton(d, 173);
    EXPECT_FALSE(IsWindowEnabled(time->GetSafeHwnd()));
    EXPECT_TRUE(IsWindowEnabled(pitch->GetSafeHwnd()));
    // A double click sends the time fader home (factor 1), Standard.
    host::test::ClickButton(d, 462);
    Type(d, 163, "1.5");
    CRect c;
    time->GetClientRect(&c);
    const FaderGeometry g = ComputeFaderGeometry(false, time->thumbWidth, time->thumbHeight, c, time->GetPos(), 0, 10000);
    time->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM((g.thumb.left + g.thumb.right) / 2, (g.thumb.top + g.thumb.bottom) / 2));
    EXPECT_EQ(Text(d, 163), "1");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_DOUBLE_EQ(g_Settings.ResaFaktor, 1.0);
}

// Which fader follows which entry: Smooth time stretching moves the time
// fader and leaves the pitch fader, Smooth pitch shifting the other way
// round; the new-length box shows the old length while the pitch shifts.
TEST_F(ResampleDialogFaderTest, SmoothMovesOnlyTheFaderOfItsOperation) {
  Run([&](HWND d) {
    RL_Fader *time = Fader(d, 895), *pitch = Fader(d, 896);
    if (!time || !pitch) {
      ADD_FAILURE() << "the dialog has no faders";
      host::test::ClickButton(d, IDCANCEL);
      return;
    }
    host::test::ClickButton(d, 174);
    host::test::ClickButton(d, 463);
    host::test::ClickButton(d, 115);
    EXPECT_EQ(pitch->GetPos(), 5000);
    Type(d, 163, "1.5");
    EXPECT_EQ(time->GetPos(), 7500);
    EXPECT_EQ(pitch->GetPos(), 5000);
    EXPECT_EQ(Text(d, 170), "15000");
    host::test::ClickButton(d, 173);
    Type(d, 164, "12");
    EXPECT_EQ(Text(d, 163), "0.5");
    EXPECT_EQ(pitch->GetPos(), 10000);
    EXPECT_EQ(time->GetPos(), 7500);
    EXPECT_EQ(Text(d, 170), "10000");
    host::test::ClickButton(d, IDCANCEL);
  });
  // Opened again: Smooth pitch shifting as it was left.
  Run([&](HWND d) {
    EXPECT_EQ(IsDlgButtonChecked(d, 463), BST_CHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 462), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(d, 173), BST_CHECKED);
    host::test::ClickButton(d, IDCANCEL);
  });
}

// The control state of each algorithm and operation, as the table gives.
TEST_F(ResampleDialogFaderTest, WhatEachChoiceEnables) {
  const struct {
    int algorithm, operation;
    std::vector<int> on, off;
  } kCases[] = {
      {462, 174, {175, 176, 189, 163, 164, 895, 896}, {464, 573, 577, 579, 897}},
      {463, 174, {464, 3, 163, 895}, {175, 176, 189, 573, 577, 579, 897, 164, 896, 466, 467}},
      {512, 174, {189, 573, 577, 579, 897}, {464, 175, 176}},
      {462, 172, {171, 466, 467, 189, 3, 164, 896}, {462, 463, 512, 464, 175, 176, 577, 573, 897}},
      {463, 173, {462, 463, 512, 164, 896, 3, 466, 467}, {163, 170, 177, 178, 114, 895, 189}},
      {512, 173, {163, 164, 170, 895, 896, 114, 189}, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.operation));
    Run([&](HWND d) {
      host::test::ClickButton(d, 174);
      host::test::ClickButton(d, c.algorithm);
      host::test::ClickButton(d, c.operation);
      for (int id : c.on) EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, id))) << id;
      for (int id : c.off) EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, id))) << id;
      host::test::ClickButton(d, IDCANCEL);
    });
  }
}

// The factor and pitch edits step by 0.1 and a half step with the keys and
// the wheel; every step is committed, so the limits of the operation and
// algorithm hold it (with the limit's text) and the faders and the stored
// factor follow.
TEST_F(ResampleDialogFaderTest, NumericEditsStepAndTheLimitsHoldThem) {
  const struct {
    int algorithm, operation, edit;
    const char* start;
    UINT key;  // 0: a wheel notch up
    int times;
    const char* shown;
    double factor;  // the stored factor afterwards
    int timePosition;
  } kCases[] = {
      {462, 174, 163, "1.1", VK_UP, 1, "1.2", 1.2, 6000},
      {462, 174, 163, "1.95", VK_UP, 1, "2.0", 2.0, 10000},
      {463, 174, 163, "1.95", VK_UP, 1, "2.05", 2.05, 10000},
      {462, 174, 163, "0.75", VK_DOWN, 3, "0.5", 0.5, 0},
      {462, 172, 163, "1.5", VK_NEXT, 1, "0.5", 0.5, 0},
      {462, 172, 163, "9.5", VK_PRIOR, 1, "10.0", 10.0, 10000},
      {463, 174, 163, "1.4", 0, 1, "1.5", 1.5, 7500},
      // Resampling: the half steps give the factor.
      {462, 172, 164, "0.00", VK_UP, 12, "12.00", 0.5, 0},
      // Smooth pitch shifting: 12 half steps up halve the factor; the limit
      // 28 holds the pitch.
      {463, 173, 164, "0.00", VK_UP, 12, "12.00", 0.5, -1},
      {463, 173, 164, "27.00", VK_PRIOR, 1, "28", 1.0 / std::pow(2.0, 28.0 / 12.0), -1},
      // Drum Loop pitch shifting: held to 12 half steps, the factor kept.
      {512, 173, 164, "11.00", VK_PRIOR, 1, "12", 1.0, 5000},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.algorithm) + "/" + std::to_string(c.operation) + " " + std::to_string(c.edit) +
                 " from " + c.start);
    Run([&](HWND d) {
      host::test::ClickButton(d, 174);
      host::test::ClickButton(d, c.algorithm);
      host::test::ClickButton(d, c.operation);
      host::test::ClickButton(d, 115);
      Type(d, c.edit, c.start);
      HWND edit = GetDlgItem(d, c.edit);
      for (int i = 0; i < c.times; ++i) {
        if (c.key)
          SendMessage(edit, WM_KEYDOWN, c.key, 0);
        else
          SendMessage(edit, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
        // Each step is committed a moment later.
        host::test::PumpUntil([] { return false; }, 8);
      }
      EXPECT_TRUE(host::test::PumpUntil(
          [&] { return Text(d, c.edit) == c.shown && std::abs(g_Settings.ResaFaktor - c.factor) < 1e-6; }, 200))
          << Text(d, c.edit) << " " << g_Settings.ResaFaktor;
      EXPECT_EQ(Text(d, c.edit), c.shown);
      if (c.timePosition >= 0) {
        EXPECT_EQ(Fader(d, 895)->GetPos(), c.timePosition);
      }
      host::test::ClickButton(d, IDOK);
    });
  }
}

// Help sends the help command to the main window; the dialog stays open.
TEST_F(ResampleDialogTest, HelpGoesToTheMainWindow) {
  FrameCommandHook frame;
  std::vector<UINT> during;
  bool open = false;
  EXPECT_EQ(Run([&](HWND d) {
              EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, 57670)));
              host::test::ClickButton(d, 57670);
              during = FrameCommandHook::ids;
              open = IsWindow(d) != FALSE;
              host::test::ClickButton(d, IDCANCEL);
            }),
            0);
  EXPECT_EQ(during, std::vector<UINT>{57670});
  EXPECT_TRUE(open);
}

class ResampleBeatTest : public ResampleDialogFaderTest {
 protected:
  // Clicks 20000 frames apart in two seconds, a range over most of them.
  void SetUp() override {
    ResampleDialogFaderTest::SetUp();
    g_FindBeatMarkersOn = 0;
    g_BeatMarkersFound = 0;
    g_BeatThreshold = 50.0f;
    clicks_ = Wave("clicks.wav", Clicks(88200, {10050, 30050, 50050, 70050}, 20000), 1, 16);
    ASSERT_NE(clicks_, nullptr);
    clicks_->pi_RangeInfo.ri_Left = 5000;
    clicks_->pi_RangeInfo.ri_Right = 80000;
    trelvo::dsp::AddMarker(clicks_, 2000, "Start");
    trelvo::dsp::AddMarker(clicks_, 40000, "Verse");
  }
  std::vector<int64_t> Positions() {
    std::vector<int64_t> v;
    for (auto* m = FirstEntry<PlayListEntry>(&clicks_->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_StartZeit);
    std::sort(v.begin(), v.end());
    return v;
  }
  ProjektInfo* clicks_ = nullptr;
};

// "Find Beat Markers" in the Drum Loop Mode replaces the range's markers by
// the beats, framed by the range ends; the threshold moves with its fader
// and edit; "Reset" brings the markers of the opening back.
TEST_F(ResampleBeatTest, FindBeatMarkersThresholdAndReset) {
  project_ = clicks_;
  Run([&](HWND d) {
    host::test::ClickButton(d, 512);
    EXPECT_EQ(Text(d, 577), "50.0000");
    host::test::ClickButton(d, 573);
    EXPECT_EQ(g_FindBeatMarkersOn, 1);
    const std::vector<int64_t> found = Positions();
    // The marker before the range stays; the one inside went; the range
    // ends and the four clicks inside it are beats.
    if (found.size() != 7u) {
      ADD_FAILURE() << found.size() << " markers";
      host::test::ClickButton(d, IDCANCEL);
      return;
    }
    EXPECT_EQ(found[0], 2000);
    EXPECT_EQ(found[1], 5000);
    EXPECT_EQ(found[6], 80000);
    for (size_t i = 0; i < 4; ++i) {
      EXPECT_LE(found[2 + i], static_cast<int64_t>(10050 + 20000 * i)) << i;
      EXPECT_GE(found[2 + i], static_cast<int64_t>(10050 + 20000 * i - 450)) << i;
    }
    // The horizontal fader to its right end: threshold 100, written with
    // six decimals; the edit moves the fader.
    // A marker put into the range by hand goes when the detection runs
    // again at the new threshold.
    trelvo::dsp::AddMarker(clicks_, 60000, "Stray");
    Drag(Fader(d, 897), 1000, 0);
    const std::vector<int64_t> again = Positions();
    EXPECT_EQ(std::count(again.begin(), again.end(), 60000), 0);
    EXPECT_EQ(Fader(d, 897)->GetPos(), 100);
    EXPECT_EQ(Text(d, 577), "100.000000");
    EXPECT_FLOAT_EQ(g_BeatThreshold, 100.0f);
    trelvo::dsp::AddMarker(clicks_, 60000, "Stray");
    SetDlgItemText(d, 577, "20");
    EXPECT_EQ(Fader(d, 897)->GetPos(), 20);
    EXPECT_FLOAT_EQ(g_BeatThreshold, 20.0f);
    // Still the beats of the clicks at the new thresholds.
    EXPECT_EQ(Positions().size(), 7u);
    host::test::ClickButton(d, 579);
    EXPECT_EQ(IsDlgButtonChecked(d, 573), BST_UNCHECKED);
    EXPECT_EQ(Positions(), (std::vector<int64_t>{2000, 40000}));
    host::test::ClickButton(d, IDCANCEL);
  });
  // Standard: the box finds nothing.
  Run([&](HWND d) {
    host::test::ClickButton(d, 462);
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, 573)));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(Positions(), (std::vector<int64_t>{2000, 40000}));
}

// The real-time preview's engine: blocks of a playback buffer at the
// stretched length, the pitch kept, starting over after the range, and the
// real-time filter switched while it runs.
TEST_F(TimeRateProjectTest, RealTimePreviewBlocksLoopAndSwitchFilters) {
  const std::vector<float> x = Sine(44100, 1, 441.0, 44100, 8000.0);
  ProjektInfo* p = Wave("live.wav", x, 1, 16);
  ASSERT_NE(p, nullptr);
  StretchSettings s{};
  s.RealtimeFilterTaps = 0;
  StretchUnit& u = g_StretchUnit;
  u.mode = 1;
  u.project = p;
  u.params = StretchParams{};
  u.params.pitchRatio = 1.0;
  u.params.timeFactor = 1.5;
  g_Settings.ResaFaktor = 1.5;
  SetStretchParams(&u, s, 1.5f);
  ASSERT_EQ(BeginStretchPreview(&u, First(p), nullptr, 0, 44100, 1, 4000), 1);
  std::vector<float> out, block(200000);
  for (int i = 0; i < 40; ++i) {
    if (i == 10) u.realtimeFilter = 24;  // switched on while it plays
    if (i == 20) u.realtimeFilter = 0;
    StretchPreviewRun(&u, block.data(), 4000);
    out.insert(out.end(), block.begin(), block.begin() + 4000);
  }
  // 160000 frames: the stretched second (66150 frames) more than twice.
  EXPECT_GE(u.restarted, 1);
  EXPECT_NEAR(Frequency(out, 1, 0, 2000, 60000, 44100), 441.0, 4.0);
  EXPECT_NEAR(Frequency(out, 1, 0, 70000, 130000, 44100), 441.0, 4.0);
  EXPECT_GT(Rms(out, 2000, 60000), 3000.0);
  EXPECT_GT(Rms(out, 70000, 130000), 3000.0);
  // A new pitch from the dialog reaches the next blocks.
  u.params.pitchRatio = u.params.changeMark = 0.5;
  std::vector<float> up;
  for (int i = 0; i < 8; ++i) {
    StretchPreviewRun(&u, block.data(), 4000);
    up.insert(up.end(), block.begin(), block.begin() + 4000);
  }
  EXPECT_NEAR(Frequency(up, 1, 0, 8000, 30000, 44100), 882.0, 10.0);
}

// The real-time filter of a preview at another pitch: the converter set up
// again for a new pitch, and switched to the interpolator and back while
// it plays, without a gap in the sound.
TEST_F(TimeRateProjectTest, RealTimePreviewFollowsPitchAndFilterChanges) {
  const std::vector<float> x = Sine(3 * 44100, 1, 441.0, 44100, 8000.0);
  ProjektInfo* p = Wave("filters.wav", x, 1, 16);
  ASSERT_NE(p, nullptr);
  StretchSettings s{};
  s.RealtimeFilterTaps = 24;
  StretchUnit& u = g_StretchUnit;
  u.mode = 1;
  u.project = p;
  u.params = StretchParams{};
  u.params.timeFactor = 1.5;
  g_Settings.ResaFaktor = 1.5;
  SetStretchParams(&u, s, 1.5f);
  ASSERT_EQ(u.realtimeFilter, 24);
  ASSERT_EQ(BeginStretchPreview(&u, First(p), nullptr, 0, 3 * 44100, 1, 4000), 1);
  std::vector<float> block(200000);
  auto run = [&](int blocks) {
    std::vector<float> out;
    for (int i = 0; i < blocks; ++i) {
      StretchPreviewRun(&u, block.data(), 4000);
      out.insert(out.end(), block.begin(), block.begin() + 4000);
    }
    return out;
  };
  // The longest run of near-silent frames from `from` on.
  auto gap = [](const std::vector<float>& v, size_t from) {
    size_t longest = 0, n = 0;
    for (size_t i = from; i < v.size(); ++i) {
      n = std::abs(v[i]) < 100.0f ? n + 1 : 0;
      longest = std::max(longest, n);
    }
    return longest;
  };
  run(6);
  u.params.pitchRatio = u.params.changeMark = 0.5;
  const std::vector<float> sinc = run(10);
  u.realtimeFilter = 0;
  const std::vector<float> linear = run(10);
  // Another pitch while the interpolator runs; the filter switched on
  // again is set up for it.
  u.params.pitchRatio = u.params.changeMark = 0.8;
  const std::vector<float> lower = run(4);
  u.realtimeFilter = 24;
  const std::vector<float> back = run(10);
  EXPECT_EQ(u.restarted, 0);
  const struct {
    const std::vector<float>* v;
    double hz;
  } kParts[] = {{&sinc, 882.0}, {&linear, 882.0}, {&lower, 551.25}, {&back, 551.25}};
  for (const auto& c : kParts) {
    SCOPED_TRACE(c.hz);
    const std::vector<float>& v = *c.v;
    EXPECT_NEAR(Frequency(v, 1, 0, 4000, v.size(), 44100), c.hz, c.hz * 0.01);
    EXPECT_LT(gap(v, 4000), 40u);
    EXPECT_GT(Rms(v, 4000, v.size()), 3000.0);
  }
}

// --- Objects of a virtual project ---------------------------------------------

// A VIP of two tracks: on the first, object 1 plays a half second of
// 441 Hz at 1000 and object 2 the second of 882 Hz that follows it in the
// same source, right behind it; "Resample / Timestretching..." runs from
// the command table on the selected objects.
class VipStretchTest : public ResampleDialogTest {
 protected:
  void SetUp() override {
    ResampleDialogTest::SetUp();
    savedMode_ = g_Settings.ObjectMode;
    savedUndo_ = g_Settings.UndoFunctionFlags;
    Build("take");
  }
  void TearDown() override {
    g_Settings.ObjectMode = savedMode_;
    g_Settings.UndoFunctionFlags = savedUndo_;
    Drop();
    ResampleDialogTest::TearDown();
  }
  // A source named `name` and the VIP over it.
  void Build(const std::string& name) {
    std::vector<float> x = Sine(22050, 1, 441.0, 44100, 8000.0);
    const std::vector<float> y = Sine(44100, 1, 882.0, 44100, 8000.0);
    x.insert(x.end(), y.begin(), y.end());
    source_ = Wave((name + ".wav").c_str(), x, 1, 16);
    ASSERT_NE(source_, nullptr);
    original_ = Values(First(source_));
    vip_ = MakeVip(2, (name + ".vip").c_str(), 200000);
    ASSERT_NE(vip_, nullptr);
    first_ = AddObject(Track(vip_, 0), source_, 1000, 23050, 0);
    next_ = AddObject(Track(vip_, 0), source_, 23050, 67150, 22050);
    ASSERT_TRUE(first_ && next_);
    first_->ple_Flags |= OF_SELECTED;
  }
  // The VIP goes, then the companions the runs made.
  void Drop() {
    if (vip_ && IsOpen(vip_)) {
      vip_->pi_Status &= ~static_cast<DWORD>(PS_STANDS_FOR_WAVE);
      DeleteProjekt(vip_);
    }
    vip_ = nullptr;
    for (ProjektInfo* made : Made()) CloseAndDeleteProject(made);
  }
  // The wave projects the runs made (not the fixture's).
  std::vector<ProjektInfo*> Made() {
    std::vector<ProjektInfo*> v;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
      if (w != source_ && w != project_ && std::string(w->pi_Name).find("_FX") != std::string::npos) v.push_back(w);
    return v;
  }
  // The dialog answered: the algorithm and operation radios clicked, a
  // value typed into an edit, OK; then the command.
  void Run17(int algorithm, int operation, int edit, const char* value, int button = IDOK) {
    host::test::PushDialogScript(110, [=](HWND d) {
      host::test::ClickButton(d, algorithm);
      host::test::ClickButton(d, operation);
      Type(d, edit, value);
      host::test::ClickButton(d, button);
    });
    ASSERT_TRUE(RunProjectCommand(vip_, 32918));
  }
  static std::string FirstMarkerName(ProjektInfo* p) {
    const PlayListEntry* m = FirstEntry<PlayListEntry>(&p->pi_Markers);
    return m ? m->ple_Name : "";
  }
  std::vector<LONG> VipMarkers() {
    std::vector<LONG> v;
    for (auto* m = FirstEntry<PlayListEntry>(&vip_->pi_Markers); m; m = NextEntry(m)) v.push_back(m->ple_StartZeit);
    return v;
  }
  ProjektInfo* source_ = nullptr;
  ProjektInfo* vip_ = nullptr;
  PlayListEntry* first_ = nullptr;
  PlayListEntry* next_ = nullptr;
  std::vector<float> original_;
  LONG savedMode_ = 1, savedUndo_ = -1;
};

// Each choice of the dialog on the selected object: the object plays a new
// copy of its span at the length and pitch the effect gives, the source
// stays as it was, the following object moves with the object's end only
// while objects follow, and markers follow with them.
TEST_F(VipStretchTest, TheObjectPlaysItsSpanStretchedAndWhatFollowsMovesWithIt) {
  const struct {
    const char* what;
    int algorithm, operation, edit;
    const char* value;
    bool follow;
    bool waveEdit;   // the VIP stands for a wave file: objects follow whatever the object mode
    LONG length;     // the object's new length, frames
    double hz;       // the copy's pitch
    const char* marker;
  } kCases[] = {
      {"Smooth x2, following", 463, 174, 163, "2", true, false, 44100, 441.0, "Timestr. "},
      {"Smooth x0.5, objects stay", 463, 174, 163, "0.5", false, false, 11025, 441.0, "Timestr. "},
      {"Standard x1.5, following", 462, 174, 163, "1.5", true, false, 33075, 441.0, "Timestr. "},
      {"Resampling x2, following", 462, 172, 163, "2", true, false, 44100, 220.5, "Timestr. "},
      {"Smooth pitch +12, following", 463, 173, 164, "12", true, false, 22050, 882.0, "Pitch. "},
      {"Smooth x0.5 in a wave file edited as objects", 463, 174, 163, "0.5", false, true, 11025, 441.0, "Timestr. "},
  };
  int n = 0;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    if (n) {
      Drop();
      Build("take" + std::to_string(n));
      // Each case from the dialog's first values.
      g_StretchSettings = StretchSettings{};
      g_Settings.ResaFaktor = 1.1;
    }
    ++n;
    g_Settings.ObjectMode = c.follow ? OBJECT_MODE_FOLLOW : 1;
    // There the command takes the objects over the range.
    if (c.waveEdit) {
      vip_->pi_Status |= PS_STANDS_FOR_WAVE;
      vip_->pi_RangeInfo.ri_Left = 1000;
      vip_->pi_RangeInfo.ri_Right = 23050;
    }
    const LONG vipLength = vip_->pi_Length;
    trelvo::dsp::AddMarker(vip_, 12025, "inside");
    trelvo::dsp::AddMarker(vip_, 23050, "end");
    trelvo::dsp::AddMarker(vip_, 30000, "behind");
    Run17(c.algorithm, c.operation, c.edit, c.value);
    const std::vector<ProjektInfo*> made = Made();
    ASSERT_EQ(made.size(), 1u) << "one companion takes the copy";
    ProjektInfo* fx = made[0];
    EXPECT_EQ(first_->ple_PI, fx);
    EXPECT_EQ(first_->ple_SI, First(fx));
    EXPECT_EQ(first_->ple_SourceStart, 0);
    EXPECT_EQ(first_->ple_SourceEnd, c.length);
    EXPECT_EQ(first_->ple_StartZeit, 1000);
    EXPECT_EQ(first_->ple_EndZeit, 1000 + c.length);
    EXPECT_EQ(fx->pi_Length, c.length);
    const std::vector<float> copy = Values(First(fx));
    EXPECT_NEAR(Frequency(copy, 1, 0, 2000, copy.size() - 2000, 44100), c.hz, c.hz * 0.01);
    EXPECT_GT(Rms(copy, 2000, copy.size() - 2000), 2500.0);
    EXPECT_EQ(FirstMarkerName(fx).rfind(c.marker, 0), 0u) << FirstMarkerName(fx);
    // The other object and the source are as they were; the object behind
    // starts where the stretched one now ends, or stays.
    EXPECT_EQ(next_->ple_PI, source_);
    EXPECT_EQ(next_->ple_SourceStart, 22050);
    const bool follows = c.follow || c.waveEdit;
    const LONG delta = follows ? c.length - 22050 : 0;
    EXPECT_EQ(next_->ple_StartZeit, 23050 + delta);
    EXPECT_EQ(next_->ple_EndZeit, 67150 + delta);
    EXPECT_TRUE(Values(First(source_)) == original_) << "the source was changed";
    const LONG inside = follows ? 1000 + std::lround(11025.0 * c.length / 22050) : 12025;
    EXPECT_EQ(VipMarkers(), (std::vector<LONG>{inside, 23050 + delta, 30000 + delta}));
    // A wave file edited as objects is as long as what it plays: it
    // shrinks with a shorter object; another VIP keeps its length.
    EXPECT_EQ(vip_->pi_Length, c.waveEdit && delta < 0 ? vipLength + delta : vipLength);
  }
}

// A locked object ("Disable Moving") behind the stretched one: the user is
// asked; Cancel changes nothing, "Don't Move" stretches the object and
// leaves the objects behind it where they are.
TEST_F(VipStretchTest, ALockedObjectBehindAsksWhetherToMoveIt) {
  const DWORD flags = g_Settings.Flags;
  g_Settings.Flags |= kDisableMovingFlag;
  g_Settings.ObjectMode = OBJECT_MODE_FOLLOW;
  next_->ple_Flags |= OF_LOCKED;
  // The question's answer, given once the resampling dialog is done.
  auto stretchAnswering = [&](int button) {
    host::test::PushDialogScript(110, [=](HWND d) {
      host::test::ClickButton(d, 463);
      Type(d, 163, "2");
      host::test::DialogAnswer answer;
      answer.button = button;
      host::test::PushDialogAnswer(0, answer);
      host::test::ClickButton(d, IDOK);
    });
    return RunResampleEffectOnObjects(vip_);
  };
  EXPECT_EQ(stretchAnswering(2), 0) << "Cancel";
  EXPECT_EQ(first_->ple_PI, source_);
  EXPECT_EQ(first_->ple_EndZeit, 23050);
  EXPECT_TRUE(Made().empty());
  EXPECT_EQ(stretchAnswering(1), 1) << "Don't Move";
  EXPECT_NE(first_->ple_PI, source_);
  EXPECT_EQ(first_->ple_EndZeit, 45100);
  EXPECT_EQ(next_->ple_StartZeit, 23050);
  g_Settings.Flags = flags;
}

// Cancel, and material of 8 bits (refused before the dialog with its
// message), leave the arrangement and the source as they were.
TEST_F(VipStretchTest, CancelAndEightBitMaterialChangeNothing) {
  Run17(463, 174, 163, "2", IDCANCEL);
  EXPECT_EQ(first_->ple_PI, source_);
  EXPECT_EQ(first_->ple_EndZeit, 23050);
  EXPECT_TRUE(Made().empty());
  ProjektInfo* coarse = Wave("coarse.wav", std::vector<float>(5000, 10.0f), 1, 8);
  ASSERT_NE(coarse, nullptr);
  PlayListEntry* o = AddObject(Track(vip_, 1), coarse, 0, 5000, 0);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  host::test::TakeMessageBoxRecords();
  host::test::TakeDialogRecords();
  ASSERT_TRUE(RunProjectCommand(vip_, 32918));
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("only available with 16-bit-projects"), std::string::npos) << boxes[0].text;
  EXPECT_TRUE(host::test::TakeDialogRecords().empty()) << "the dialog opened";
  EXPECT_EQ(o->ple_PI, coarse);
  EXPECT_EQ(first_->ple_PI, source_);
  EXPECT_EQ(RunResampleEffectOnObjects(vip_), 0);
  // Nothing selected: no dialog, nothing done.
  for (PlayListEntry* x : {first_, o}) x->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  host::test::TakeDialogRecords();
  EXPECT_EQ(RunResampleEffectOnObjects(vip_), 0);
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  EXPECT_TRUE(Made().empty());
}

// The two objects of a pair of mono records over the same span share one
// copy, each playing its own channel, and take the same new bounds.
TEST_F(VipStretchTest, TheObjectsOfAStereoPairStretchTogether) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 22050;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "pair");
  ProjektInfo* pair = Keep(CreateProjekt(&params));
  ASSERT_NE(pair, nullptr);
  SampleInfo* left = First(pair);
  SampleInfo* right = NextEntry(left);
  ASSERT_NE(right, nullptr);
  for (auto [si, hz] : {std::pair{left, 441.0}, std::pair{right, 661.5}}) {
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float v : Sine(22050, 1, hz, 44100, 8000.0)) WriteSample(w, v);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  first_->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  PlayListEntry* a = PlaceObject(Track(vip_, 0), pair, left, 100000, 122050, 0);
  PlayListEntry* b = PlaceObject(Track(vip_, 1), pair, right, 100000, 122050, 0);
  ASSERT_TRUE(a && b);
  for (PlayListEntry* o : {a, b}) {
    UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
    o->ple_Flags |= OF_SELECTED;
  }
  // Behind the pair on the second track: it follows the twin's end.
  PlayListEntry* after = AddObject(Track(vip_, 1), source_, 130000, 140000, 0);
  ASSERT_NE(after, nullptr);
  g_Settings.ObjectMode = OBJECT_MODE_FOLLOW;
  host::test::PushDialogScript(110, [=](HWND d) {
    host::test::ClickButton(d, 463);
    host::test::ClickButton(d, 174);
    Type(d, 163, "2");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(RunResampleEffectOnObjects(vip_), 1);
  const std::vector<ProjektInfo*> made = Made();
  ASSERT_EQ(made.size(), 1u);
  ProjektInfo* fx = made[0];
  EXPECT_EQ(fx->pi_Length, 44100) << "the pair's span once";
  EXPECT_EQ(a->ple_SI, First(fx));
  EXPECT_EQ(b->ple_SI, NextEntry(First(fx)));
  for (PlayListEntry* o : {a, b}) {
    EXPECT_EQ(o->ple_PI, fx);
    EXPECT_EQ(o->ple_SourceStart, 0);
    EXPECT_EQ(o->ple_SourceEnd, 44100);
    EXPECT_EQ(o->ple_EndZeit, 144100);
  }
  const std::vector<float> l = Values(First(fx)), r = Values(NextEntry(First(fx)));
  EXPECT_NEAR(Frequency(l, 1, 0, 2000, l.size() - 2000, 44100), 441.0, 4.0);
  EXPECT_NEAR(Frequency(r, 1, 0, 2000, r.size() - 2000, 44100), 661.5, 6.0);
  EXPECT_EQ(after->ple_StartZeit, 152050);
  EXPECT_EQ(after->ple_EndZeit, 162050);
  // Objects before the pair stay where they are.
  EXPECT_EQ(first_->ple_EndZeit, 23050);
  EXPECT_EQ(next_->ple_StartZeit, 23050);
}

// In a wave file edited as objects, "Find Beat Markers" shows the beats it
// put into the source as the VIP's markers over the object; a detection
// run again replaces them, and "Reset" brings back the markers of the
// opening there too.
TEST_F(VipStretchTest, BeatMarkersFoundInTheSourceShowInTheVip) {
  g_FindBeatMarkersOn = 0;
  g_BeatMarkersFound = 0;
  g_BeatThreshold = 50.0f;
  ProjektInfo* clicks = Wave("clicks.wav", Clicks(88200, {10050, 30050, 50050, 70050}, 20000), 1, 16);
  ASSERT_NE(clicks, nullptr);
  trelvo::dsp::AddMarker(clicks, 40000, "Verse");
  first_->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  // The object plays 5000 .. 80000 of the clicks at 100000.
  PlayListEntry* o = AddObject(Track(vip_, 0), clicks, 100000, 175000, 5000);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  vip_->pi_Status |= PS_STANDS_FOR_WAVE;
  trelvo::dsp::AddMarker(vip_, 135000, "Verse");
  trelvo::dsp::AddMarker(vip_, 3000, "Intro");
  host::test::PushDialogScript(110, [&](HWND d) {
    host::test::ClickButton(d, 512);
    host::test::ClickButton(d, 573);
    const std::vector<LONG> found = VipMarkers();
    // The one before the object stays; the object's span holds its ends
    // and the four beats, each at most 450 frames before its click.
    if (found.size() != 7u) {
      ADD_FAILURE() << found.size() << " markers in the VIP";
      host::test::ClickButton(d, IDCANCEL);
      return;
    }
    EXPECT_EQ(found[0], 3000);
    EXPECT_EQ(found[1], 100000);
    EXPECT_EQ(found[6], 175000);
    for (size_t i = 0; i < 4; ++i) {
      const LONG click = 100000 - 5000 + 10050 + 20000 * static_cast<LONG>(i);
      EXPECT_LE(found[2 + i], click) << i;
      EXPECT_GE(found[2 + i], click - 450) << i;
    }
    // Again at another threshold: no marker twice.
    SetDlgItemText(d, 577, "30");
    EXPECT_EQ(VipMarkers(), found);
    host::test::ClickButton(d, 579);
    EXPECT_EQ(VipMarkers(), (std::vector<LONG>{3000, 135000}));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunResampleDialog(vip_), 0);
  // The markers of an ordinary VIP are its own: the detection leaves them.
  vip_->pi_Status &= ~static_cast<DWORD>(PS_STANDS_FOR_WAVE);
  host::test::PushDialogScript(110, [&](HWND d) {
    host::test::ClickButton(d, 512);
    host::test::ClickButton(d, 573);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunResampleDialog(vip_), 0);
  EXPECT_EQ(VipMarkers(), (std::vector<LONG>{3000, 135000}));
}
