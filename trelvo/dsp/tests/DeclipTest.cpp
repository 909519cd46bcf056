// The declipper: accepted settings and the threshold, the cubic, the tail
// rule, run limits, the gain pass (one gain for every channel), the repair
// of a clipped sine over a range and the status text.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/dsp/EffectPresets.h"

#include "trelvo/dsp/declip/Declip.h"
#include "trelvo/dsp/declip/DeclipDialog.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

constexpr float kPi = 3.14159265f;

class DeclipTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    g_Declip = DeclipSettings{};
    g_DeclipRun = DeclipRunState{};
    g_KeepRunning = 1;
  }
  void TearDown() override {
    g_KeepRunning = 1;
    g_Declip = DeclipSettings{};
    ProjectFileFixture::TearDown();
  }

  ProjektInfo* Wave(const std::vector<float>& values, bool stereo) {
    return RamWaveOf("clip.wav", values, stereo);
  }
  static std::vector<float> Values(ProjektInfo* p) {
    return RecordValues(p);
  }
};

// Records what the detector rebuilds.
struct Runs : ClipRunSink {
  struct Run {
    LONGLONG start;
    LONG n;
    std::vector<float> values;
  };
  std::vector<Run> runs;
  void Rebuilt(LONGLONG start, LONG n, const float* values) override {
    runs.push_back({start, n, std::vector<float>(values, values + n)});
  }
};

Runs Detect(const std::vector<float>& x, float T) {
  Runs r;
  ClipDetector d(T, &r);
  for (float v : x) d.Feed(v);
  return r;
}

TEST_F(DeclipTest, SettingsTakeOnlyTheirAcceptedValues) {
  struct Row {
    LONG in, run, steady;
  } rows[] = {{-1, 2, 1}, {0, 0, 1}, {1, 1, 1}, {3, 3, 3}, {18, 18, 18}, {19, 19, 1}, {30, 30, 1}, {31, 2, 1}};
  for (const Row& r : rows) {
    EXPECT_EQ(ValidMinClipRun(r.in), r.run) << r.in;
    EXPECT_EQ(ValidSteadyCount(r.in), r.steady) << r.in;
  }
  struct Level {
    double in, out;
  } levels[] = {{-100.0, -100.0}, {100.0, 100.0}, {-3.0, -3.0}, {-100.5, -0.1}, {100.5, -0.1}};
  for (const Level& l : levels) EXPECT_DOUBLE_EQ(ValidClipLevelDb(l.in), l.out) << l.in;
  // The level box: a typed text, a word and an out-of-range value.
  EXPECT_DOUBLE_EQ(ParseClipLevel("-3.5"), -3.5);
  EXPECT_DOUBLE_EQ(ParseClipLevel("abc"), -0.1);
  EXPECT_DOUBLE_EQ(ParseClipLevel("-200"), -0.1);
  char text[16];
  FormatClipLevel(text, sizeof text, -0.1);
  EXPECT_STREQ(text, "-0.1");
}

TEST_F(DeclipTest, ThresholdOfTheDefaultLevelOnEachScale) {
  EXPECT_NEAR(DeclipThreshold(-0.1, 32767.0f), 32391.92f, 0.01f);
  EXPECT_NEAR(DeclipThreshold(-6.0, 1.0f), 0.501187f, 1e-5f);
  ProjektInfo* p = MakeRamWave("w.wav", 10, false);
  EXPECT_EQ(DeclipFullScale(FirstEntry<SampleInfo>(&p->pi_Channels)), 32767.0f);
  SampleInfo floatRecord{};
  floatRecord.si_MaxValue = 8388607;
  EXPECT_EQ(DeclipFullScale(&floatRecord), 1.0f);
}

TEST_F(DeclipTest, CubicPassesThroughItsFourPoints) {
  // y = w^3 - 2w + 1 sampled at -3, -1, 4 and 6 is rebuilt exactly.
  auto f = [](float w) { return w * w * w - 2 * w + 1; };
  float v[7];
  ASSERT_TRUE(InterpolateClipCubic(v, 7, -3, f(-3), -1, f(-1), 4, f(4), 6, f(6)));
  for (int i = 0; i < 7; ++i) EXPECT_NEAR(v[i], f(static_cast<float>(i)), 1e-3f) << i;
  // Two equal abscissae give no curve and leave the values alone.
  v[0] = 7.0f;
  EXPECT_FALSE(InterpolateClipCubic(v, 1, -3, 0, -1, 0, -1, 0, 2, 0));
  EXPECT_EQ(v[0], 7.0f);
}

TEST_F(DeclipTest, TailIsSteadyWhenItMovesAwayFromThePeak) {
  struct Step {
    float x, before;
    bool yes;
  };
  struct Case {
    LONG K;
    std::vector<Step> steps;
  } cases[] = {
      // K = 1 after a positive peak: two falling samples suffice.
      {1, {{30000, 1, false}, {29000, 1, true}}},
      // A rise in between drops the oldest value and waits again.
      {1, {{30000, 1, false}, {30500, 1, false}, {29000, 1, true}}},
      // After a negative peak the tail must rise.
      {1, {{-30000, -1, false}, {-29000, -1, true}}},
      // Before 0: always yes.
      {1, {{5, 0, true}}},
      // K = 2 needs three strictly falling samples.
      {2, {{30000, 1, false}, {29000, 1, false}, {29000, 1, false}, {28000, 1, false}, {27000, 1, true}}},
  };
  for (const Case& c : cases) {
    g_Declip.steadyCount = c.K;
    g_DeclipRun = DeclipRunState{};
    int i = 0;
    for (const Step& s : c.steps) EXPECT_EQ(IsClipTailSteady(s.x, s.before), s.yes) << "K " << c.K << " step " << i++;
  }
}

TEST_F(DeclipTest, RunLimitsDecideWhatIsRebuilt) {
  const float T = 1000.0f;
  // Before the run: 100, 200, 300 (s2 = 100, s0 = 300); the tail falls 900, 800.
  auto run = [](int length) {
    std::vector<float> x{100, 200, 300};
    x.insert(x.end(), static_cast<size_t>(length), 1100.0f);
    x.insert(x.end(), {900, 800, 700});
    return x;
  };
  struct Row {
    LONG minRun;
    int length;
    size_t rebuilt;
  } rows[] = {{3, 3, 1}, {3, 2, 0}, {5, 5, 1}, {5, 4, 0}, {1, 1, 1}, {0, 1, 1}};
  for (const Row& r : rows) {
    g_Declip.minClipRun = r.minRun;
    g_DeclipRun = DeclipRunState{};
    const Runs got = Detect(run(r.length), T);
    ASSERT_EQ(got.runs.size(), r.rebuilt) << r.minRun << " " << r.length;
    if (r.rebuilt) {
      // The run starts at index 3 and closes at the second falling sample.
      EXPECT_EQ(got.runs[0].start, 3);
      EXPECT_EQ(got.runs[0].n, r.length + 1);
      // The curve runs through (-3, s2), (-1, s0), (n - K, H[0]) and (n, x):
      // s1 (200) is not used.
      const LONG n = r.length + 1;
      std::vector<float> want(static_cast<size_t>(n));
      ASSERT_TRUE(InterpolateClipCubic(want.data(), n, -3, 100, -1, 300, static_cast<float>(n - 1), 900,
                                       static_cast<float>(n), 800));
      for (LONG i = 0; i < n; ++i) EXPECT_FLOAT_EQ(got.runs[0].values[static_cast<size_t>(i)], want[static_cast<size_t>(i)]);
    }
  }
  // 1000 samples from the run start to the closing sample are rebuilt; 1001 are not.
  g_Declip.minClipRun = 3;
  for (int length : {999, 1000}) {
    g_DeclipRun = DeclipRunState{};
    EXPECT_EQ(Detect(run(length), T).runs.size(), length == 999 ? 1u : 0u) << length;
  }
  // A second run right after the first closes the same way: the history
  // starts afresh after every rebuilt run.
  g_DeclipRun = DeclipRunState{};
  std::vector<float> twice = run(4);
  const std::vector<float> again = run(4);
  twice.insert(twice.end(), again.begin(), again.end());
  const Runs both = Detect(twice, T);
  ASSERT_EQ(both.runs.size(), 2u);
  EXPECT_EQ(both.runs[1].start, 3 + 10);
  EXPECT_EQ(both.runs[1].n, 5);
  // After silence (s0 = 0) the first sample below the level closes the run;
  // with K = 2 a one-sample run puts two points of the curve at -1, so it
  // is left alone instead of being filled with a curve that does not exist.
  g_Declip.minClipRun = 1;
  g_Declip.steadyCount = 2;
  g_DeclipRun = DeclipRunState{};
  EXPECT_TRUE(Detect({0, 0, 0, 1100, 500, 400}, T).runs.empty());
  g_Declip.steadyCount = 1;
  g_DeclipRun = DeclipRunState{};
  EXPECT_EQ(Detect({0, 0, 0, 1100, 500, 400}, T).runs.size(), 1u);
  g_Declip.minClipRun = 3;
  // A tail that never steadies (still rising below the level) is left alone.
  g_DeclipRun = DeclipRunState{};
  EXPECT_TRUE(Detect({100, 200, 300, 1100, 1100, 1100, 900, 950, 990}, T).runs.empty());
}

TEST_F(DeclipTest, ClippedSineIsRebuiltCloseToTheOriginal) {
  // A sine of 24000 cut at +-16000, repaired at a level just below the cut
  // with the gain pass off: the rebuilt peaks fit the 16-bit scale.
  const int n = 44100 / 10;
  std::vector<float> original(n), clipped(n);
  for (int i = 0; i < n; ++i) {
    original[i] = std::round(24000.0f * std::sin(2 * kPi * 220.0f * static_cast<float>(i) / 44100.0f));
    clipped[i] = std::clamp(original[i], -16000.0f, 16000.0f);
  }
  g_Declip.declipFlags = 0;
  g_Declip.clipLevelDb = 20.0 * std::log10(15990.0 / 32767.0);
  ProjektInfo* p = Wave(clipped, false);
  const LONG count = ApplyDeclip(p, 0, n);
  // One run per half period (44 periods of 220 Hz in 0.1 s).
  EXPECT_GE(count, 42);
  EXPECT_LE(count, 45);
  EXPECT_EQ(g_DeclipRun.clippingCount, count);
  EXPECT_EQ(g_DeclipRun.declipGain, 1.0f);
  char text[32];
  FormatClippingStatus(text, sizeof text, count);
  EXPECT_EQ(std::string(text), "Clippings: " + std::to_string(count));
  const std::vector<float> out = Values(p);
  double before = 0.0, after = 0.0;
  int m = 0;
  for (int i = 0; i < n; ++i)
    if (std::fabs(clipped[i]) >= 16000.0f) {
      before += std::pow(clipped[i] - original[i], 2);
      after += std::pow(out[i] - original[i], 2);
      ++m;
    }
  ASSERT_GT(m, 0);
  EXPECT_LT(std::sqrt(after / m), 0.25 * std::sqrt(before / m));
  // Far from the cuts nothing moves.
  for (int i = 0; i < n; ++i)
    if (std::fabs(clipped[i]) < 12000.0f) {
      EXPECT_EQ(out[i], clipped[i]) << i;
    }
}

TEST_F(DeclipTest, GainPassLowersTheRangeSoThePeaksFit) {
  const int n = 4410;
  std::vector<float> original(n), clipped(n);
  for (int i = 0; i < n; ++i) {
    original[i] = 1.5f * 32767.0f * std::sin(2 * kPi * 220.0f * static_cast<float>(i) / 44100.0f);
    clipped[i] = std::clamp(original[i], -32767.0f, 32767.0f);
  }
  ProjektInfo* p = Wave(clipped, false);
  const LONG count = ApplyDeclip(p, 0, n);
  EXPECT_GT(count, 0);
  const float g = g_DeclipRun.declipGain;
  EXPECT_LT(g, 0.999f);
  EXPECT_GT(g, 0.5f);
  const std::vector<float> out = Values(p);
  double before = 0.0, after = 0.0, peak = 0.0;
  int m = 0;
  for (int i = 0; i < n; ++i) {
    peak = std::max(peak, static_cast<double>(std::fabs(out[i])));
    if (std::fabs(clipped[i]) >= 32391.0f) {
      before += std::pow(clipped[i] * g - original[i] * g, 2);
      after += std::pow(out[i] - original[i] * g, 2);
      ++m;
    }
  }
  // The rebuilt peaks fit under full scale and follow the sine.
  EXPECT_LT(peak, 32767.0);
  EXPECT_LT(std::sqrt(after / m), 0.5 * std::sqrt(before / m));
}

TEST_F(DeclipTest, NoClippingStillLowersByTheMargin) {
  std::vector<float> x(1000);
  for (int i = 0; i < 1000; ++i) x[i] = 10000.0f * std::sin(0.05f * i);
  ProjektInfo* p = Wave(x, false);
  const std::vector<float> stored = Values(p);
  EXPECT_EQ(ApplyDeclip(p, 0, 1000), 0);
  EXPECT_FLOAT_EQ(g_DeclipRun.declipGain, 0.999f);
  const std::vector<float> out = Values(p);
  // Within the dither of the 16-bit write.
  for (int i = 0; i < 1000; ++i) EXPECT_NEAR(out[i], stored[i] * 0.999f, 1.01f) << i;
  char text[32];
  FormatClippingStatus(text, sizeof text, g_DeclipRun.clippingCount);
  EXPECT_STREQ(text, "Clippings: 0");
}

TEST_F(DeclipTest, StereoChannelsShareOneGain) {
  // Left clipped lightly, right clipped hard: both are lowered by the
  // right's smaller gain, so the balance between them stays.
  const int n = 4410;
  std::vector<float> x(2 * n);
  for (int i = 0; i < n; ++i) {
    const float s = std::sin(2 * kPi * 330.0f * static_cast<float>(i) / 44100.0f);
    x[2 * i] = std::round(std::clamp(1.1f * 32767.0f * s, -32767.0f, 32767.0f));
    x[2 * i + 1] = std::round(std::clamp(1.6f * 32767.0f * s, -32767.0f, 32767.0f));
  }
  ProjektInfo* p = Wave(x, true);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  const float left = FindDeclipGain(si, 2, 0, 0, n), right = FindDeclipGain(si, 2, 1, 0, n);
  ASSERT_LT(right, left);
  ApplyDeclip(p, 0, n);
  EXPECT_FLOAT_EQ(g_DeclipRun.declipGain, right);
  const std::vector<float> out = Values(p);
  // Samples well below the clip level carry the one gain on both sides.
  for (int i = 0; i < n; ++i)
    for (int c = 0; c < 2; ++c)
      if (std::fabs(x[2 * i + c]) < 20000.0f && std::fabs(x[2 * i + c]) > 1000.0f) {
        EXPECT_NEAR(out[2 * i + c] / x[2 * i + c], right, 2e-3f) << i << " " << c;
      }
}

TEST_F(DeclipTest, OnlyTheRangeChanges) {
  const int n = 3000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = std::round(std::clamp(1.5f * 32767.0f * std::sin(2 * kPi * static_cast<float>(i) / 200.0f), -32767.0f, 32767.0f));
  ProjektInfo* p = Wave(x, false);
  EXPECT_GT(ApplyDeclip(p, 1000, 1000), 0);
  const std::vector<float> out = Values(p);
  for (int i = 0; i < n; ++i)
    if (i < 1000 || i >= 2000) {
      EXPECT_EQ(out[i], x[i]) << i;
    }
  int changed = 0;
  for (int i = 1000; i < 2000; ++i) changed += out[i] != x[i];
  EXPECT_GT(changed, 900);
}

TEST_F(DeclipTest, RangeStartingInsideARunPassesItOver) {
  const int n = 3000;
  std::vector<float> x(n);
  for (int i = 0; i < n; ++i)
    x[i] = std::round(std::clamp(1.5f * 32767.0f * std::sin(2 * kPi * static_cast<float>(i) / 200.0f + 0.1f),
                                 -32767.0f, 32767.0f));
  ProjektInfo* whole = Wave(x, false);
  ApplyDeclip(whole, 0, n);
  const float full = g_DeclipRun.declipGain;
  // Start in the middle of a clipped run, and just before one.
  int inside = 0, before = 0;
  for (int i = 1000; i < n && !inside; ++i)
    if (x[i] == 32767.0f && x[i - 1] == 32767.0f && x[i + 1] == 32767.0f) inside = i;
  for (int i = 1000; i < n && !before; ++i)
    if (x[i] > 32391.0f && x[i - 1] < 32391.0f) before = i - 1;
  ASSERT_GT(inside, 0);
  ASSERT_GT(before, 0);
  for (int start : {inside, before}) {
    ProjektInfo* p = Wave(x, false);
    ApplyDeclip(p, start, 1000);
    EXPECT_NEAR(g_DeclipRun.declipGain, full, 0.01f) << start;
  }
  // The cut run stays as it was (lowered by the gain only).
  ProjektInfo* p = Wave(x, false);
  ApplyDeclip(p, inside, 1000);
  const float g = g_DeclipRun.declipGain;
  const std::vector<float> out = Values(p);
  EXPECT_NEAR(out[static_cast<size_t>(inside)], 32767.0f * g, 1.01f);
  // A channel that starts inside a run (the excerpt a preview repairs on
  // its own) passes it over as well: what lies before is unknown, not
  // silence. The excerpt comes out as the range did in place.
  const std::vector<float> cut(x.begin() + inside, x.begin() + inside + 1000);
  ProjektInfo* excerpt = Wave(cut, false);
  ApplyDeclip(excerpt, 0, 1000);
  EXPECT_FLOAT_EQ(g_DeclipRun.declipGain, g);
  const std::vector<float> alone = Values(excerpt);
  for (size_t i = 0; i < 1000; ++i) ASSERT_NEAR(alone[i], out[inside + i], 1.01f) << i;
  // One that starts a sample before a run knows too little before it to
  // draw a curve: the run keeps its level (lowered by the gain only), and
  // the gain stays that of the other runs, not the one a curve from
  // silence would need.
  const std::vector<float> early(x.begin() + before, x.begin() + before + 1000);
  ProjektInfo* second = Wave(early, false);
  ApplyDeclip(second, 0, 1000);
  EXPECT_NEAR(g_DeclipRun.declipGain, full, 0.01f);
  const float g2 = g_DeclipRun.declipGain;
  const std::vector<float> kept = Values(second);
  for (size_t i = 1; i < 4; ++i) EXPECT_NEAR(kept[i], early[i] * g2, 1.01f) << i;
}

// What the repair pass must write: the detector's runs over each side's
// values, stored through the clipping 16-bit write.
std::vector<float> Model(const std::vector<float>& x, int sides, int start, int length) {
  std::vector<float> out = x;
  for (int c = 0; c < sides; ++c) {
    std::vector<float> side;
    for (int i = start; i < start + length; ++i) side.push_back(x[static_cast<size_t>(i * sides + c)]);
    g_DeclipRun.history[0] = g_DeclipRun.history[1] = 0.0f;
    Runs r;
    ClipDetector detector(DeclipThreshold(g_Declip.clipLevelDb, 32767.0f), &r);
    const int from = std::max(start - 3, 0);
    float before[3] = {0, 0, 0};
    for (int i = from; i < start; ++i) before[3 - (start - i)] = x[static_cast<size_t>(i * sides + c)];
    detector.Prime(before[0], before[1], before[2]);
    for (float v : side) detector.Feed(v);
    for (const auto& run : r.runs)
      for (LONG k = 0; k < run.n; ++k)
        out[static_cast<size_t>((start + run.start + k) * sides + c)] =
            std::trunc(std::clamp(run.values[static_cast<size_t>(k)], -32768.0f, 32767.0f));
  }
  return out;
}

TEST_F(DeclipTest, RepairWritesEveryRunWhereTheDetectorFoundIt) {
  g_Declip.declipFlags = 0;
  g_Declip.clipLevelDb = 20.0 * std::log10(15990.0 / 32767.0);
  const int n = 4000;
  for (int sides : {1, 2}) {
    std::vector<float> x(static_cast<size_t>(n * sides));
    for (int i = 0; i < n; ++i)
      for (int c = 0; c < sides; ++c)
        x[static_cast<size_t>(i * sides + c)] = std::round(std::clamp(
            (20000.0f + 4000.0f * c) * std::sin(2 * kPi * static_cast<float>(i) / (97.0f + 13.0f * c)), -16000.0f,
            16000.0f));
    // The whole file, and a range that starts just before a run.
    int before = 0;
    for (int i = 1500; i < n && !before; ++i)
      if (x[static_cast<size_t>(i * sides)] >= 16000.0f && x[static_cast<size_t>((i - 1) * sides)] < 15990.0f)
        before = i - 2;
    ASSERT_GT(before, 0);
    for (int start : {0, before}) {
      const int length = start ? 1500 : n;
      ProjektInfo* p = Wave(x, sides == 2);
      const LONG count = ApplyDeclip(p, start, length);
      const std::vector<float> out = Values(p);
      g_DeclipRun.declipGain = 1.0f;
      const std::vector<float> want = Model(x, sides, start, length);
      EXPECT_GT(count, 10);
      ASSERT_EQ(out.size(), want.size());
      int off = 0;
      for (size_t i = 0; i < out.size(); ++i) off += out[i] != want[i];
      EXPECT_EQ(off, 0) << sides << " sides from " << start;
      EXPECT_NE(out, x);
    }
  }
}

TEST_F(DeclipTest, NoProjectIsNoRun) { EXPECT_EQ(ApplyDeclip(nullptr, 0, 100), -1); }

TEST_F(DeclipTest, EscapeStopsThePasses) {
  std::vector<float> x(2000, 32767.0f);
  ProjektInfo* p = Wave(x, false);
  g_KeepRunning = 0;
  EXPECT_EQ(ApplyDeclip(p, 0, 2000), 0);
  EXPECT_EQ(Values(p), x);
}


// Presets: "*.dcl" files with the section "Declipping"; a missing key
// loads its default, a value the settings do not accept its fallback.
class DeclipPresetTest : public DeclipTest {
 protected:
  void SetUp() override {
    DeclipTest::SetUp();
    host::test::SetProgramFolder(dir_);
    host::test::ResetScripts();
  }
  void TearDown() override {
    host::test::SetProgramFolder("");
    DeclipTest::TearDown();
  }
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(path) << text;
  }
};

TEST_F(DeclipPresetTest, FilesRoundTripAndTakeDefaultsAndFallbacks) {
  const std::string path = Path("soft.dcl");
  g_Declip = {-3.5, 7, 4, 0};
  ASSERT_TRUE(SaveDeclipPreset(path.c_str()));
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text, "[Declipping]\r\nSamples=7\r\ndB=-3.5\r\nSmooth=4\r\nFlags=0\r\n");
  g_Declip = DeclipSettings{};
  ASSERT_TRUE(LoadDeclipPreset(path.c_str()));
  EXPECT_DOUBLE_EQ(g_Declip.clipLevelDb, -3.5);
  EXPECT_EQ(g_Declip.minClipRun, 7);
  EXPECT_EQ(g_Declip.steadyCount, 4);
  EXPECT_EQ(g_Declip.declipFlags, 0u);
  const struct {
    const char* text;
    double db;
    LONG run, steady;
    DWORD flags;
  } files[] = {
      {"[Declipping]\n", -0.1, 3, 1, 1},
      {"[Declipping]\ndB=-250\nSamples=31\nSmooth=19\nFlags=1\n", -0.1, 2, 1, 1},
      {"[Declipping]\ndB=loud\nSamples=0\nSmooth=0\n", -0.1, 0, 1, 1},
      {"[Other]\ndB=-6\n", -0.1, 3, 1, 1},
  };
  for (const auto& f : files) {
    Write(path, f.text);
    g_Declip = {-9.0, 9, 9, 0};
    ASSERT_TRUE(LoadDeclipPreset(path.c_str())) << f.text;
    EXPECT_DOUBLE_EQ(g_Declip.clipLevelDb, f.db) << f.text;
    EXPECT_EQ(g_Declip.minClipRun, f.run) << f.text;
    EXPECT_EQ(g_Declip.steadyCount, f.steady) << f.text;
    EXPECT_EQ(g_Declip.declipFlags, f.flags) << f.text;
  }
  // A file that is not there changes nothing.
  g_Declip = {-9.0, 9, 9, 0};
  EXPECT_FALSE(LoadDeclipPreset(Path("missing.dcl").c_str()));
  EXPECT_FALSE(LoadDeclipPreset(nullptr));
  EXPECT_DOUBLE_EQ(g_Declip.clipLevelDb, -9.0);
  // A folder that cannot be written is reported.
  EXPECT_FALSE(SaveDeclipPreset(Path("no-such-folder/x.dcl").c_str()));
}

TEST_F(DeclipPresetTest, TheDialogSavesListsPicksAndDeletesPresets) {
  ProjektInfo* p = Wave(std::vector<float>(1000, 0.0f), false);
  const std::string folder = EffectPresetFolder();
  std::vector<std::string> listed;
  std::string levelAfterPick, levelAfterSave;
  host::test::FileDialogAnswer save;
  save.files = {folder + "Gentle"};
  host::test::PushFileDialogAnswer(save);
  host::test::PushDialogScript(IDD_DECLIP, [&](HWND d) {
    SetDlgItemText(d, IDC_DECLIP_LEVEL, "-3");
    // Saved with the level typed last, even before its box lost the focus.
    host::test::ClickButton(d, IDC_DECLIP_PRESET_SAVE);
    HWND list = GetDlgItem(d, IDC_DECLIP_PRESETS);
    for (LRESULT i = 0; i < SendMessage(list, CB_GETCOUNT, 0, 0); ++i) {
      char t[128] = "";
      SendMessage(list, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t));
      listed.push_back(t);
    }
    SetDlgItemText(d, IDC_DECLIP_LEVEL, "-0.1");
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_DECLIP_LEVEL, EN_KILLFOCUS), 0);
    char t[32] = "";
    GetDlgItemText(d, IDC_DECLIP_LEVEL, t, sizeof t);
    levelAfterSave = t;
    SendMessage(list, CB_SETCURSEL, 1, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_DECLIP_PRESETS, CBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    GetDlgItemText(d, IDC_DECLIP_LEVEL, t, sizeof t);
    levelAfterPick = t;
    // Delete asks, removes the file and the entry, and selects the one before.
    host::test::ClickButton(d, IDC_DECLIP_PRESET_DELETE);
    EXPECT_EQ(SendMessage(list, CB_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(SendMessage(list, CB_GETCURSEL, 0, 0), 0);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(RunDeclipDialog(p), 0);
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0], "Unsaved Parameters  (Offline Editing) ");
  EXPECT_EQ(listed[1], "Gentle");
  EXPECT_EQ(levelAfterSave, "-0.1");
  EXPECT_EQ(levelAfterPick, "-3");
  EXPECT_DOUBLE_EQ(g_Declip.clipLevelDb, -3.0);
  EXPECT_EQ(GetFileAttributes((folder + "Gentle.dcl").c_str()), INVALID_FILE_ATTRIBUTES);
  // The question was asked (as the program's requester, or as a box).
  const std::string question = "The preset will be deleted! Are you sure?";
  bool asked = false;
  for (const auto& b : host::test::TakeMessageBoxRecords()) asked = asked || b.text == question;
  for (const auto& d : host::test::TakeDialogRecords())
    for (const auto& c : d.controls) asked = asked || c.text == question;
  EXPECT_TRUE(asked);
}

}  // namespace
