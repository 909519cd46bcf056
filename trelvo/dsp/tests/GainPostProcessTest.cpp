// The gain post-processing against musical noise: the isolated-peak gate,
// the two averages across bins and the attack/release time smoother.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/dsp/noise/GainPostProcess.h"

namespace {

constexpr int kN = 2048, kH = kN / 2;

float Db(float db) { return std::pow(10.0f, db / 20.0f); }

struct GateCase {
  const char* name;
  float offset;
  std::vector<int> open;  // bins of gain 0.5 (all others 0)
  float level0, level1;   // levels of the first two open bins
  std::vector<int> gated;
};

TEST(GainPostProcessTest, IsolatedPeaksAreGatedBelowTheirThreshold) {
  const GateCase cases[] = {
      {"one bin 10 dB below offset + 90", -65.0f, {300}, Db(15.0f), 0.0f, {300}},
      {"one bin above offset + 90", -65.0f, {300}, Db(30.0f), 0.0f, {}},
      {"offset -1000 gates nothing", -1000.0f, {300}, 1.0f, 0.0f, {}},
      {"a level of 0 is below every threshold", -200.0f, {300}, 0.0f, 0.0f, {300}},
      // 8 + 0.5 x 6 = 11 (20.8 dB) is above offset + 85 = 20 dB although the
      // mean (7) and the first bin alone (8, against + 90) would be below.
      {"two bins: level plus half the next", -65.0f, {300, 301}, 8.0f, 6.0f, {}},
      {"two bins below offset + 85", -65.0f, {300, 301}, 8.0f, 2.0f, {300, 301}},
      {"three open bins are no peak", -65.0f, {300, 301, 302}, 1.0f, 1.0f, {}},
      {"below the first tested bin", -65.0f, {31}, 1.0f, 0.0f, {}},
      {"the first tested bin (2 x n/128)", -65.0f, {32}, 1.0f, 0.0f, {32}},
      {"the last tested bin (h - 3)", -65.0f, {1021}, 1.0f, 0.0f, {1021}},
      {"after the last tested bin", -65.0f, {1022}, 1.0f, 0.0f, {}},
  };
  for (const GateCase& c : cases) {
    // Closed bins at the limit 0.00001 (as the gate itself leaves them).
    std::vector<float> in(kH, 0.00001f), out(kH, -1.0f), level(kH, 1.0f);
    for (int k : c.open) in[k] = 0.5f;
    level[c.open[0]] = c.level0;
    if (c.open.size() > 1) level[c.open[1]] = c.level1;
    RemoveIsolatedGainPeaks(in.data(), out.data(), level.data(), kN, c.offset);
    for (int k = 0; k < kH; ++k) {
      bool gated = false;
      for (int g : c.gated) gated = gated || g == k;
      EXPECT_FLOAT_EQ(out[k], gated ? 0.00001f : in[k]) << c.name << " bin " << k;
    }
  }
}

TEST(GainPostProcessTest, AverageAcrossBinsJoinsSharedBlocksAtTheirPositions) {
  // b = 4: blocks of 8 bins sharing their edge bins close at i = 8, 15, 22,
  // ... (8 + 7j); a block's mean lies at i - (b/2 + 1) = i - 3.
  std::vector<float> in(kH, 0.0f), out(kH, -7.0f);
  in[500] = 8.0f;
  AverageGainAcrossBins(in.data(), out.data(), kN, 4);
  EXPECT_FLOAT_EQ(out[502], 1.0f);  // the block 498 ... 505
  EXPECT_FLOAT_EQ(out[495], 0.0f);
  EXPECT_FLOAT_EQ(out[509], 0.0f);
  EXPECT_NEAR(out[499], 4.0f / 7.0f, 1e-6);
  EXPECT_NEAR(out[505], 4.0f / 7.0f, 1e-6);
  // The last block closes at 1023 (position 1020): the bins after it keep out's values.
  EXPECT_FLOAT_EQ(out[1020], 0.0f);
  EXPECT_FLOAT_EQ(out[1021], -7.0f);
  EXPECT_FLOAT_EQ(out[1023], -7.0f);

  // b = 19 on a constant 1: the first block holds in[0 ... 38] (39 values
  // over 38) at 28 and is joined from the start point (10, 0); the lowest
  // n/128 + 1 bins are the input's; later blocks give the constant.
  std::vector<float> ones(kH, 1.0f), flat(kH, 0.0f);
  AverageGainAcrossBins(ones.data(), flat.data(), kN, 19);
  for (int k = 0; k <= kN / 128; ++k) EXPECT_FLOAT_EQ(flat[k], 1.0f) << k;
  EXPECT_FLOAT_EQ(flat[28], 39.0f / 38.0f);
  EXPECT_NEAR(flat[19], 0.5f * 39.0f / 38.0f, 1e-6);
  for (int k = 65; k <= 990; ++k) EXPECT_FLOAT_EQ(flat[k], 1.0f) << k;  // the last block closes at 1000
  EXPECT_FLOAT_EQ(flat[991], 0.0f);
}

TEST(GainPostProcessTest, FineAverageUsesSeparateBlocksAndMayRunInPlace) {
  // b = 4: the first block holds in[0 ... 4], later ones 4 bins each; they
  // close at multiples of 4 and lie at i - 3.
  std::vector<float> in(kH, 0.0f), out(kH, -7.0f);
  in[500] = 8.0f;
  AverageGainAcrossBinsFine(in.data(), out.data(), kN, 4);
  EXPECT_FLOAT_EQ(out[497], 2.0f);  // the block 497 ... 500
  EXPECT_FLOAT_EQ(out[493], 0.0f);
  EXPECT_FLOAT_EQ(out[501], 0.0f);
  EXPECT_FLOAT_EQ(out[495], 1.0f);
  EXPECT_FLOAT_EQ(out[499], 1.0f);
  std::vector<float> ramp(kH);
  for (int k = 0; k < kH; ++k) ramp[k] = static_cast<float>(k % 9);
  std::vector<float> apart(kH, 0.0f), inPlace = ramp;
  AverageGainAcrossBinsFine(ramp.data(), apart.data(), kN, 4);
  AverageGainAcrossBinsFine(inPlace.data(), inPlace.data(), kN, 4);
  for (int k = 0; k <= kN / 64; ++k) EXPECT_FLOAT_EQ(apart[k], ramp[k]) << k;
  for (int k = kN / 64 + 1; k < 1018; ++k) EXPECT_FLOAT_EQ(inPlace[k], apart[k]) << k;
}

TEST(GainPostProcessTest, TimeSmootherFollowsAttackAndRelease) {
  struct Case {
    int attack, release;
    float state, current, expected;
  } cases[] = {
      {0, 0, 0.3f, 0.8f, 0.8f},     {0, 0, 0.8f, 0.3f, 0.3f},
      {100, 0, 0.3f, 0.8f, 0.3f * 0.9803922f + 0.8f * (1.0f - 0.9803922f)},
      {100, 0, 0.8f, 0.3f, 0.3f},   // a falling gain follows the release (0) at once
      {0, 100, 0.8f, 0.3f, 0.8f},   // release 100 holds a falling gain
      {0, 50, 0.8f, 0.3f, 0.55f},   {51, 50, 0.4f, 0.4f, 0.4f},
  };
  for (const Case& c : cases) {
    std::vector<float> cur(kH, c.current), out(kH, -1.0f), state(kH, c.state);
    SmoothGainOverTime(cur.data(), out.data(), state.data(), kN, c.attack, c.release);
    EXPECT_NEAR(out[7], c.expected, 1e-6) << c.attack << "/" << c.release;
    EXPECT_FLOAT_EQ(state[7], out[7]);
    EXPECT_FLOAT_EQ(out[kH - 1], out[0]);
  }
}

}  // namespace
