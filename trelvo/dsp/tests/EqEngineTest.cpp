// The equalizer engine's design list, loads and refreshes, its response
// graph's geometry, and its band responses against exact biquad responses
// and sox.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "trelvo/dsp/EqDesign.h"
#include "trelvo/dsp/EqResponseGraph.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

// The four zeros are the results e, c, m and G, which DesignEqEntry fills in.
EqDesignEntry Entry(LONG function, float f, float bw, float gain) { return {function, f, bw, gain, 0, 0, 0, 0}; }

// Reads word i of a filter record as a float. Words 0 to 5 are coefficients (for a peak: G, e, c,
// (c + 1) * e, m, 1 - m), words 6 to 13 are the running state.
float W(const EqFilterState& r, int i) { return reinterpret_cast<const float*>(r.efs_Values)[i]; }

TEST(EqEngine, TheDesignUsesTheSinglePrecisionConstants) {
  const struct {
    LONG function;
    float f, bw, gain;
  } cases[] = {{0, 11000, 1000, 6}, {0, 9000, 400, -6}, {3, 12000, 1500, 9},
               {3, 10000, 3000, -9}, {3, 10000, 3000, 0}, {3, 10000, 3000, 0.5f}};
  for (const auto& c : cases) {
    EqDesignEntry e = Entry(c.function, c.f, c.bw, c.gain);
    DesignEqEntry(&e, 44100, kEqDesignPoints);
    // The float literal is widened to double, so its rounding error stays in the product. The
    // comparisons below are exact and need the same order of rounding as the design.
    const double twoPi = 6.28318f;
    const double v0 = std::pow(10.0, c.gain * 0.05);
    EXPECT_EQ(e.m, static_cast<float>(1 / (v0 + 1))) << c.function;
    EXPECT_EQ(e.e, static_cast<float>(-std::cos(twoPi * c.f / 44100))) << c.function;
    // Full-precision pi gives another centre word.
    EXPECT_NE(e.e, static_cast<float>(-std::cos(2 * M_PI * c.f / 44100))) << c.function;
    // Function 0 takes c from an exponential whatever the gain. Function 3 uses the half angle for
    // a boost and the quarter angle for a cut, and 0 dB counts as a cut: with a bandwidth of 3000,
    // c is about 0.806 at 0 dB but 0.643 at 0.5 dB. The table holds both gains to pin that branch.
    double expectC;
    if (c.function == 0) {
      expectC = std::exp(-twoPi * c.bw / 44100);
    } else {
      const double t = std::tan((c.gain > 0 ? 0.5 : 0.25) * twoPi * c.bw / 44100);
      expectC = c.gain > 0 ? (1 - t) / (1 + t) : (v0 - t) / (v0 + t);
    }
    EXPECT_EQ(e.c, static_cast<float>(expectC)) << c.function;
  }
  // Shelves: c from the half-angle tangent, the boost and the two cuts; H0.
  const struct {
    LONG function;
    float gain;
  } shelves[] = {{EQ_LOW_SHELF, 6}, {EQ_LOW_SHELF, -6}, {EQ_LOW_SHELF, 0}, {EQ_LOW_SHELF, 0.5f},
                 {EQ_HIGH_SHELF, 6}, {EQ_HIGH_SHELF, -6}, {EQ_HIGH_SHELF, 0}, {EQ_HIGH_SHELF, 0.5f}};
  for (const auto& c : shelves) {
    EqDesignEntry e = Entry(c.function, 3000, 0, c.gain);
    DesignEqEntry(&e, 44100, kEqDesignPoints);
    const double v0 = std::pow(10.0, c.gain * 0.05);
    const double t = std::tan(0.5 * static_cast<double>(6.28318f) * 3000 / 44100);
    // For shelves 0 dB also takes the cut branch, but there v0 is 1 and the three formulas agree,
    // so e does not jump at zero.
    const double want = c.gain > 0                   ? (t - 1) / (t + 1)
                        : c.function == EQ_LOW_SHELF ? (t - v0) / (t + v0)
                                                     : (v0 * t - 1) / (v0 * t + 1);
    EXPECT_EQ(e.e, static_cast<float>(want)) << c.function << " " << c.gain;
    // A shelf keeps H0 = v0 - 1 in c, and its all-pass coefficient in e.
    EXPECT_EQ(e.c, static_cast<float>(v0 - 1)) << c.function << " " << c.gain;
  }
  // Low-pass: K = tan(3.14159 f / fs) rounded to float.
  EqDesignEntry lp = Entry(EQ_LOW_PASS, 1000, 0, 0);
  DesignEqEntry(&lp, 44100, kEqDesignPoints);
  // K is rounded to float first and then used in double arithmetic; rounding only at the end could
  // change the last bit of the results.
  const double k = static_cast<float>(std::tan(static_cast<double>(3.14159f) * 1000 / 44100));
  const double d = 1 + std::sqrt(2.0) * k + k * k;
  // The low-pass coefficients go to a global set and not into the entry: b0 is word 0, a1 word 3
  // and a2 word 4.
  EXPECT_EQ(g_EqLowPassSet[0], static_cast<float>(k * k / d));
  EXPECT_EQ(g_EqLowPassSet[3], static_cast<float>(2 * (k * k - 1) / d));
  EXPECT_EQ(g_EqLowPassSet[4], static_cast<float>((1 - std::sqrt(2.0) * k + k * k) / d));
}

TEST(EqEngine, CentresAboveTheLimitAreClampedExceptForLowAndHighPass) {
  const struct {
    LONG function;
    float designed;
  } cases[] = {{EQ_PEAK_ALLPASS, 19845.0f}, {EQ_LOW_SHELF, 19845.0f}, {EQ_HIGH_SHELF, 19845.0f},
               {EQ_PEAK, 21000.0f},         {EQ_LOW_PASS, 21000.0f},  {EQ_HIGH_PASS, 21000.0f}};
  for (const auto& c : cases) {
    g_EqBandList.count = 1;
    // The entry is built anew for each case because the design writes the limited frequency back
    // into it. The limit is 0.45 * 44100 = 19845 Hz.
    g_EqBandList.entries[0] = Entry(c.function, 21000, 2000, 6);
    DesignEqBands(nullptr, 44100);
    EXPECT_FLOAT_EQ(g_EqBandList.entries[0].frequency, c.designed) << c.function;
  }
}

TEST(EqEngine, ZeroGainPeaksPassGTimesTheInputAndShelvesAtZeroAreScaled) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> noise(-20000, 20000);
  for (LONG function : {EQ_PEAK, EQ_PEAK_ALLPASS}) {
    for (int points : {kEqDesignPoints, kEqGraphPoints}) {
      EqDesignEntry e = Entry(function, 2500, 2500, 0);
      DesignEqEntry(&e, 44100, points);
      EXPECT_EQ(e.m, 0.5f);
      EXPECT_NEAR(e.G, 1.0f, 1e-5);
      g_EqBandList.count = 1;
      g_EqBandList.entries[0] = e;
      // The records keep filter state between loads, so what the previous case left is cleared
      // before this one is run.
      std::memset(g_EqRecords, 0, sizeof g_EqRecords);
      LoadEqBandFilters(1);
      for (int i = 0; i < 2000; ++i) {
        const float x = noise(rng);
        // A peak puts out G * (x + (2m - 1) * A(x)), with A the all-pass. At m = 0.5 the second
        // term vanishes, so only G * x remains whatever e and c are. The tolerance grows with the
        // sample, since float rounding does.
        ASSERT_NEAR(EqBandStep(&g_EqRecords[0], function, 0, x), e.G * x, std::fabs(x) * 2e-6) << function;
      }
    }
  }
  for (LONG function : {EQ_LOW_SHELF, EQ_HIGH_SHELF, EQ_LOW_PASS, EQ_HIGH_PASS})
    for (int points : {kEqDesignPoints, kEqGraphPoints}) {
      EqDesignEntry e = Entry(function, 500, 500, 0);
      DesignEqEntry(&e, 44100, points);
      EXPECT_EQ(e.G, 0.9765625f) << function << " " << points;
    }
}

TEST(EqEngine, TheDesignMeasuresAt256PointsAndTheGraphAt4096) {
  // A low centre is normalised next to the Nyquist bin, whose frequency
  // depends on the length: the two lengths give different G.
  EqDesignEntry a = Entry(EQ_PEAK, 300, 300, 12), b = a;
  // The bins are 44100 / 256 = 172.3 Hz apart here and 44100 / 4096 = 10.77 Hz apart for the
  // graph.
  DesignEqEntry(&a, 44100, kEqDesignPoints);
  DesignEqEntry(&b, 44100, kEqGraphPoints);
  // Were both values equal, the checks below could not tell which length had been used, so the
  // test stops here.
  ASSERT_NE(a.G, b.G);
  g_EqBandList.count = 1;
  g_EqBandList.entries[0] = Entry(EQ_PEAK, 300, 300, 12);
  DesignEqBands(nullptr, 44100);
  EXPECT_EQ(g_EqBandList.entries[0].G, a.G);
  std::vector<float> sum(kEqGraphPoints / 2 + 1);
  // Computing the graph's response designs the shared list again at 4096 points, so the G values
  // in its entries are replaced.
  EqListResponseDb(44100, sum.data());
  EXPECT_EQ(g_EqBandList.entries[0].G, b.G);
  // The summed response peaks near +12 dB at 300 Hz (bin 300 / 10.77).
  EXPECT_NEAR(sum[28], 12.0, 0.3);
  EXPECT_NEAR(sum[2000], 0.0, 0.1);
  // An empty list is 0 dB everywhere.
  g_EqBandList.count = 0;
  // sum still holds the previous curve, so this also shows that an empty list overwrites all the
  // bins.
  EqListResponseDb(44100, sum.data());
  for (float v : sum) ASSERT_EQ(v, 0.0f);
}

TEST(EqEngine, TwoLowPassEntriesShareTheLaterCoefficients) {
  g_EqBandList.count = 2;
  g_EqBandList.entries[0] = Entry(EQ_LOW_PASS, 500, 0, 0);
  g_EqBandList.entries[1] = Entry(EQ_LOW_PASS, 5000, 0, 0);
  DesignEqBands(nullptr, 44100);
  LoadEqBandFilters(1);
  // Only the six coefficient words are compared, not the state behind them.
  EXPECT_EQ(std::memcmp(g_EqRecords[0].efs_Values, g_EqRecords[1].efs_Values, 6 * 4), 0);
  EqDesignEntry alone = Entry(EQ_LOW_PASS, 5000, 0, 0);
  // This design fills the global set with the 5000 Hz values again; record 0, loaded for the 500
  // Hz entry, must hold the same ones.
  DesignEqEntry(&alone, 44100, kEqDesignPoints);
  EXPECT_EQ(W(g_EqRecords[0], 0), g_EqLowPassSet[0]);
}

TEST(EqEngine, TheResetRequestClearsTheStateOnceAndTheWordsFollowTheEntry) {
  g_EqBandList.count = 1;
  g_EqBandList.entries[0] = Entry(EQ_PEAK, 1000, 1000, 6);
  DesignEqBands(nullptr, 44100);
  const EqDesignEntry& e = g_EqBandList.entries[0];
  // Marks the eight state words, so that a load that clears them can be told from one that leaves
  // them alone.
  for (int i = 6; i <= 13; ++i) reinterpret_cast<float*>(g_EqRecords[0].efs_Values)[i] = 7.0f;
  LoadEqBandFilters(0);
  EXPECT_EQ(W(g_EqRecords[0], 6), 7.0f);  // state kept
  EXPECT_EQ(W(g_EqRecords[0], 0), e.G);
  EXPECT_EQ(W(g_EqRecords[0], 1), e.e);
  EXPECT_EQ(W(g_EqRecords[0], 2), e.c);
  EXPECT_EQ(W(g_EqRecords[0], 3), (e.c + 1) * e.e);
  EXPECT_EQ(W(g_EqRecords[0], 4), e.m);
  EXPECT_EQ(W(g_EqRecords[0], 5), 1 - e.m);
  // The request works once: the next load zeroes the state and takes the request back, so later
  // loads keep the state again.
  g_EqResetRequest = 1;
  LoadEqBandFilters(0);
  EXPECT_EQ(g_EqResetRequest, 0);
  for (int i = 6; i <= 13; ++i) EXPECT_EQ(W(g_EqRecords[0], i), 0.0f) << i;
}

TEST(EqEngine, TheMixerRefreshNeedsAMixProjectAndKeepsTheState) {
  auto master = std::make_unique<MixerChannel>();
  InitEqBands(master->mc_Eq, 4);
  master->mc_Eq[1].eb_Gain = 12.0f;
  master->mc_Eq[0].eb_Type = EQ_LOW_SHELF;
  master->mc_EqFilter[1].efs_InLeft[0] = 3.0f;
  g_MixProject = nullptr;
  UpdateMasterEqFilters(master.get());
  EXPECT_EQ(master->mc_EqFilter[1].efs_Gain, 0.0f);  // nothing written
  auto project = std::make_unique<ProjektInfo>();
  // A rate other than the 44100 used elsewhere shows that the refresh takes it from the mix
  // project.
  project->pi_Rate = 48000;
  g_MixProject = project.get();
  UpdateMasterEqFilters(master.get());
  // The global must not outlive the project, which the local pointer deletes at the end of the
  // test.
  g_MixProject = nullptr;
  EqFilterState alone{};
  DesignEqBand(&master->mc_Eq[1], &alone, 48000);
  EXPECT_EQ(std::memcmp(master->mc_EqFilter[1].efs_Values, alone.efs_Values, 6 * 4), 0);
  EXPECT_EQ(master->mc_EqFilter[1].efs_InLeft[0], 3.0f);
  // A shelf at 0 dB still enters the list (G = 0.9765625).
  EXPECT_EQ(master->mc_EqFilter[0].efs_Gain, 0.9765625f);
}

TEST(EqEngine, TheGraphGeometry) {
  SetEqGraphFrame(RECT{40, 100, 540, 290}, 44100);
  EXPECT_EQ(EqGraphPointX(0), 40);
  EXPECT_NEAR(EqGraphPointX(2038), 540, 1);  // the right edge, within the truncation
  // "1 KHz" at point 100: the bin width is taken as 44100 >> 12 = 10 Hz.
  EXPECT_EQ(EqGraphFrequencyX(1000), EqGraphPointX(100));
  // 20 kHz at about 99.6 % of the width; beyond the edge at 22050 Hz.
  EXPECT_NEAR((EqGraphFrequencyX(20000) - 40) / 500.0, 0.996, 0.002);
  // The bin width becomes 22050 >> 12 = 5 Hz, so 20 kHz falls on point 4000, far past the right
  // edge near point 2038.
  SetEqGraphFrame(RECT{40, 100, 540, 290}, 22050);
  EXPECT_GT(EqGraphFrequencyX(20000), 540);
  SetEqGraphFrame(RECT{40, 100, 540, 290}, 44100);
  const struct {
    float db;
    LONG y;
  } levels[] = {{0, 195}, {20, 100}, {-20, 290}, {35, 100}, {-40, 290}, {10, 147}};
  // The 190 pixels cover 40 dB, 4.75 a decibel around the centre at 195: 10 dB gives 195 - 47.5 =
  // 147.5, cut to 147. Levels beyond +-20 dB stay on the frame's edge.
  for (const auto& l : levels) EXPECT_EQ(EqGraphValueY(l.db, 20.0f), l.y) << l.db;
  EXPECT_EQ(EqGraphLevelY(20), 100);
  EXPECT_EQ(EqGraphLevelY(-20), 290);
  EXPECT_EQ(EqGraphLevelY(0), 195);
  const char* const levelLabels[9] = {"  0", "  5", " 10", " 15", " 20", "- 5", "-10", "-15", "-20"};
  for (int i = 0; i < 9; ++i) EXPECT_STREQ(kEqLevelLines[i].label, levelLabels[i]);
  EXPECT_STREQ(kEqFrequencyLines[0].label, "100 Hz");
  EXPECT_STREQ(kEqFrequencyLines[3].label, "1 KHz");
  EXPECT_STREQ(kEqFrequencyLines[6].label, "10 KHz");
  // Magnitudes in dB: floor first, reference 10000 / 4096.
  float v[3] = {2.44140625f, 0.001f, 24.4140625f};
  // The first value equals the reference and gives 0 dB, the third is ten times it and gives 20
  // dB. The second is raised to the floor of 0.01 before the logarithm, which gives about -47.8
  // dB.
  MagnitudeToDb(v, 3, 10000.0f / 4096, 0.01f);
  EXPECT_NEAR(v[0], 0.0f, 1e-5);
  EXPECT_NEAR(v[1], 20 * std::log10(0.01 / 2.44140625), 1e-4);
  EXPECT_NEAR(v[2], 20.0f, 1e-4);
}

// Band impulse responses against the exact biquad responses and sox.
TEST(EqEngine, ResponsesMatchTheirBiquadsAndSox) {
  char dir[] = "/tmp/eqrefXXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const struct {
    const char* name;
    LONG function;
    float f, q, gain;
    const char* sox;
    double soxLimit;  // dB over 20 Hz - 20 kHz
  } cases[] = {
      {"peak+12", EQ_PEAK, 1000, 1, 12, "equalizer 1000 1q 12", 6.0},
      {"peak-9", EQ_PEAK, 3000, 2, -9, "equalizer 3000 2q -9", 6.0},
      {"allpass+6", EQ_PEAK_ALLPASS, 2000, 1, 6, "equalizer 2000 1q 6", 3.0},
      {"lowshelf+6", EQ_LOW_SHELF, 200, 1, 6, "bass 6 200 0.5s", 3.0},
      {"highshelf-6", EQ_HIGH_SHELF, 5000, 1, -6, "treble -6 5000 0.5s", 3.0},
      {"lowpass", EQ_LOW_PASS, 2000, 1, 0, "lowpass 2000 0.7071q", 0.5},
      {"highpass", EQ_HIGH_PASS, 200, 1, 0, "highpass 200 0.7071q", 0.5},
  };
  const std::string list = std::string(dir) + "/cases.txt";
  {
    // The stream lives in its own block, so the list is flushed and closed before the script reads
    // it.
    std::ofstream out(list);
    for (const auto& c : cases) {
      EqBand band{c.gain, c.f, c.q, c.function};
      EqFilterState s{};
      DesignEqBand(&band, &s, 44100);
      std::vector<float> h(65536);
      // Feeding a single 1 followed by zeros makes the output the band's impulse response, which
      // the script gets as raw floats.
      for (size_t n = 0; n < h.size(); ++n) h[n] = EqBandStep(&s, c.function, 0, n == 0 ? 1.0f : 0.0f);
      const std::string file = std::string(dir) + "/" + c.name + ".f32";
      FILE* f = std::fopen(file.c_str(), "wb");
      ASSERT_TRUE(f);
      std::fwrite(h.data(), 4, h.size(), f);
      std::fclose(f);
      // The same band as one biquad (b over a, a0 = 1).
      double b[3], a[2];
      const double G = W(s, 0), c1 = W(s, 1), c2 = W(s, 2), ce = W(s, 3), m = W(s, 4);
      if (c.function == EQ_PEAK || c.function == EQ_PEAK_ALLPASS) {
        // With A = (c2 + ce z^-1 + z^-2) / (1 + ce z^-1 + c2 z^-2), multiplying out gives the b
        // values below. At +12 dB m is about 0.201 and k about -0.598: far from the centre A is 1
        // and the bracket 0.402, at the centre A is -1 and the bracket 1.598. Their ratio is 3.98,
        // or 12 dB, and G lifts the far level back to about 1.
        const double k = 2 * m - 1;  // G [1 + (2m - 1) A]
        b[0] = G * (1 + k * c2);
        b[1] = G * (ce + k * ce);
        b[2] = G * (c2 + k);
        a[0] = ce;
        a[1] = c2;
      } else if (c.function == EQ_LOW_SHELF || c.function == EQ_HIGH_SHELF) {
        // The first-order all-pass A = (cc + z^-1) / (1 + cc z^-1) is added to the input for a low
        // shelf and subtracted for a high one, then scaled by H0 / 2. At 0 Hz A is 1, so a low
        // shelf reaches 1 + H0 = V0 there and stays at 1 at the Nyquist frequency.
        const double h0 = c2, cc = c1;
        b[0] = G * (c.function == EQ_LOW_SHELF ? 1 + h0 * (cc + 1) / 2 : 1 + h0 * (1 - cc) / 2);
        b[1] = G * (c.function == EQ_LOW_SHELF ? cc + h0 * (cc + 1) / 2 : cc + h0 * (cc - 1) / 2);
        b[2] = 0;
        a[0] = cc;
        a[1] = 0;
      } else {
        // In a low- or high-pass record the words are b0, b1, b2, then a1 and a2 in words 4 and 5;
        // word 3 is skipped, unlike in the global set.
        b[0] = G;
        b[1] = c1;
        b[2] = c2;
        a[0] = W(s, 4);
        a[1] = W(s, 5);
      }
      char line[512];
      // The sox arguments come last on the line because they contain spaces themselves.
      std::snprintf(line, sizeof line, "%s 44100 %.12g %.12g %.12g %.12g %.12g %s %s\n", c.name, b[0], b[1], b[2], a[0],
                    a[1], file.c_str(), c.sox);
      out << line;
    }
  }
  const std::string cmd = "/usr/bin/python3 " TEST_SOURCE_DIR "/eq_reference.py " + list;
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_TRUE(p);
  char buf[256];
  std::string all;
  while (std::fgets(buf, sizeof buf, p)) all += buf;
  // The output is read to its end before pclose waits for the script, and it becomes the failure
  // message if the exit status is not 0.
  ASSERT_EQ(pclose(p), 0) << all;
  std::istringstream in(all);
  for (const auto& c : cases) {
    std::string name;
    // If the script printed too few lines, reading the name fails and both values stay at 99,
    // above all the limits.
    double exact = 99, sox = 99;
    in >> name >> exact >> sox;
    EXPECT_EQ(name, c.name);
    EXPECT_LT(exact, 0.01) << c.name;
    EXPECT_LT(sox, c.soxLimit) << c.name;
    std::printf("%s: max deviation %.6f dB from its biquad, %.3f dB from sox %s\n", c.name, exact, sox, c.sox);
  }
  std::system((std::string("rm -rf ") + dir).c_str());
}

}  // namespace
