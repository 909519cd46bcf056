// The band graph's level axis and spectrum curve: label texts and places,
// the dB and linear scales, the empty cases, and the walk over the bins.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/dsp/BandGraph.h"

namespace {

// A 200 x 120 graph at (40, 10) whose dB axis runs from `top` dB at the top
// to `top` - 120 dB at the bottom, in `divisions` steps.
BandGraphState DbGraph(float top, LONG divisions) {
  BandGraphState g;
  g.L = 40, g.T = 10, g.R = 240, g.B = 130;
  g.dB_lin_vs_log = 2;
  g.levelDivisions = divisions;
  g.levelZoom = 120.0f;
  g.levelScale = 120.0f;
  g.levelOffset = top;  // (B - y + offset) x 1 - 120
  return g;
}

TEST(BandGraph, LevelLabelsTextsAndPlaces) {
  const struct {
    float top;  // the level at the top line
    LONG divisions;
    size_t line;
    const char* text;
    LONG x;  // left of the text
  } cases[] = {
      {0, 12, 0, "0.0", 40 - 19 - 1},         // 0: 22, 3 less
      {0, 12, 1, "-10", 40 - 23 - 1},         // -10 is a whole number
      {0, 12, 10, "-100", 40 - 23 - 1},       // -100 has no extra offset
      {4, 12, 0, "4.0", 40 - 20 - 1},         // above 0: 23, 3 less
      {-5, 12, 0, "-5.0", 40 - 23 - 1},       // above -10 with one decimal
      {19.5f, 1, 1, "-100", 40 - 29 - 1},     // -100.5: "-100", 6 pixels further left
      {19.5f, 1, 0, "19.5", 40 - 20 - 1},
  };
  for (const auto& c : cases) {
    const std::vector<BandAxisLabel> labels = BandLevelAxis(DbGraph(c.top, c.divisions));
    ASSERT_EQ(labels.size(), static_cast<size_t>(c.divisions + 1));
    ASSERT_LT(c.line, labels.size());
    EXPECT_EQ(labels[c.line].text, c.text) << c.top << " line " << c.line;
    EXPECT_EQ(labels[c.line].x, c.x) << c.text;
  }
  EXPECT_EQ(BandLevelAxis(DbGraph(20.0f, 1))[1].x, 40 - 23 - 1) << "exactly -100";
  // The first label sits 2 above its line, the last 8, the others 3.
  const std::vector<BandAxisLabel> l = BandLevelAxis(DbGraph(0, 4));
  EXPECT_EQ(l[0].lineY, 10);
  EXPECT_EQ(l[0].y, 8);
  EXPECT_EQ(l[2].lineY, 70);
  EXPECT_EQ(l[2].y, 67);
  EXPECT_EQ(l[4].lineY, 130);
  EXPECT_EQ(l[4].y, 122);
}

TEST(BandGraph, LinearAxisAndNoAxisWithoutDivisions) {
  BandGraphState g = DbGraph(0, 2);
  g.dB_lin_vs_log = 1;
  g.levelZoom = 1e6f;  // the top is 10^6: 0 dB
  g.levelOffset = 0;
  const std::vector<BandAxisLabel> l = BandLevelAxis(g);
  ASSERT_EQ(l.size(), 3u);
  EXPECT_EQ(l[0].text, "0.0");
  EXPECT_EQ(l[1].text, "-6.0") << "half the magnitude";
  EXPECT_EQ(l[2].text, "-240") << "zero is the bottom of the scale";
  for (LONG d : {0L, -1L}) {
    EXPECT_TRUE(BandLevelAxis(DbGraph(0, d)).empty()) << d;
  }
}

TEST(BandGraph, TheCurveWalksFromTheBinAfterTheFirstToTheLast) {
  BandGraphState g = DbGraph(0, 4);
  g.firstBin = 2.0f;
  g.lastBin = 6.0f;
  // Magnitudes on the 10^6 = 0 dB scale: bin k at -10 k dB.
  std::vector<float> curve(16);
  for (size_t k = 0; k < curve.size(); ++k) curve[k] = 1e6f * std::pow(10.0f, -0.5f * k);
  const std::vector<POINT> lines = BandCurvePoints(g, curve.data(), 16, g.L, g.R);
  ASSERT_EQ(lines.size(), 8u) << "bins 3, 4, 5 and 6";
  // Bin 2 to bin 3: from x 40 at -20 dB (y 30) to x 90 at -30 dB (y 40).
  EXPECT_EQ(lines[0].x, 40);
  EXPECT_EQ(lines[0].y, 30);
  EXPECT_EQ(lines[1].x, 90);
  EXPECT_EQ(lines[1].y, 40);
  EXPECT_EQ(lines[7].x, 240) << "the last bin at the right edge";
  EXPECT_EQ(lines[7].y, 70);
  // Bars: from the bottom up to each bin.
  g.Drawmode = 2;
  const std::vector<POINT> bars = BandCurvePoints(g, curve.data(), 16, g.L, g.R);
  ASSERT_EQ(bars.size(), 8u);
  EXPECT_EQ(bars[2].x, 140);
  EXPECT_EQ(bars[2].y, g.B);
  EXPECT_EQ(bars[3].y, 50);
  // Only the lines that end within the span.
  g.Drawmode = 1;
  EXPECT_EQ(BandCurvePoints(g, curve.data(), 16, 100, 200).size(), 4u);
  // A band of one bin draws nothing; nor does a curve shorter than the walk past its end.
  g.lastBin = 2.5f;
  EXPECT_TRUE(BandCurvePoints(g, curve.data(), 16, g.L, g.R).empty());
  g.lastBin = 6.0f;
  EXPECT_EQ(BandCurvePoints(g, curve.data(), 4, g.L, g.R).size(), 2u);
  EXPECT_TRUE(BandCurvePoints(g, nullptr, 16, g.L, g.R).empty());
}

TEST(BandGraph, LogarithmicOffsetsStayWithinTheWidth) {
  BandGraphState g = DbGraph(0, 4);
  g.Freq_lin_vs_log = 2;
  g.firstBin = 1.0f;
  g.lastBin = 1000.0f;
  EXPECT_FLOAT_EQ(BandOffsetOfBin(g, 1.0f), 0.0f);
  EXPECT_NEAR(BandOffsetOfBin(g, 10.0f), 200.0f / 3, 1e-3);
  EXPECT_NEAR(BandOffsetOfBin(g, 1000.0f), 200.0f, 1e-3);
  EXPECT_FLOAT_EQ(BandOffsetOfBin(g, 5000.0f), 200.0f) << "polylines end at the edge";
  g.Drawmode = 2;
  EXPECT_GT(BandOffsetOfBin(g, 5000.0f), 200.0f);
}

}  // namespace
