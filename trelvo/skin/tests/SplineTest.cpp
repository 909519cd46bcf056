// The natural cubic spline of the equalizer curve: values through and
// between its points and the interval it caches between evaluations.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/skin/Spline.h"

namespace {

TEST(SplineTest, ValuesThroughAndBetweenThePoints) {
  struct Case {
    const char* what;
    std::vector<POINT> points;
    std::vector<std::pair<int, double>> values;
  } cases[] = {
      // Two points: a straight line between them and beyond.
      {"line", {{0, 0}, {10, 20}}, {{0, 0.0}, {5, 10.0}, {10, 20.0}, {15, 30.0}, {-5, -10.0}}},
      // A peak: 10 at its top; the natural ends keep the curve's
      // second derivative 0 there, y2[1] = -0.3, so at 5:
      // 0.5 * 10 + (0.125 - 0.5) * -0.3 * 100 / 6 = 6.875.
      {"peak", {{0, 0}, {10, 10}, {20, 0}}, {{0, 0.0}, {10, 10.0}, {20, 0.0}, {5, 6.875}, {15, 6.875}}},
      // Unequal steps pass through every point.
      {"steps", {{0, 3}, {4, -1}, {9, 7}, {30, 2}}, {{0, 3.0}, {4, -1.0}, {9, 7.0}, {30, 2.0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CSpline s;
    s.SetPoints(static_cast<int>(c.points.size()), c.points.data());
    for (const auto& [x, v] : c.values) {
      EXPECT_NEAR(s.Evaluate(x), v, 1e-9) << x;
      EXPECT_NEAR(s.EvaluateSearch(x), v, 1e-9) << x;
    }
  }
  // The peak is symmetric about its top.
  CSpline s;
  const POINT peak[] = {{0, 0}, {10, 10}, {20, 0}};
  s.SetPoints(3, peak);
  for (int d = 1; d <= 12; ++d) EXPECT_NEAR(s.Evaluate(10 - d), s.Evaluate(10 + d), 1e-9) << d;
}

// Evaluating left to right walks the cache up one interval at a time; a
// jump back to the first interval finds it again by bisection; new points
// forget the cache.
TEST(SplineTest, TheCachedIntervalFollowsTheEvaluations) {
  const POINT points[] = {{0, 0}, {10, 5}, {20, 0}, {30, 5}, {40, 0}};
  CSpline s;
  EXPECT_EQ(s.Evaluate(3), 0.0);  // no points
  s.SetPoints(5, points);
  EXPECT_EQ(s.Low(), -1);
  std::vector<int> lows;
  for (int x = 0; x <= 40; ++x) {
    s.Evaluate(x);
    if (lows.empty() || lows.back() != s.Low()) lows.push_back(s.Low());
    EXPECT_EQ(s.High(), s.Low() + 1);
    EXPECT_LE(points[s.Low()].x, x);
    EXPECT_GE(points[s.High()].x, x);
  }
  EXPECT_EQ(lows, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_NEAR(s.Evaluate(5), s.EvaluateSearch(5), 1e-12);
  EXPECT_EQ(s.Low(), 0);
  // Beyond the points the end intervals' cubics go on.
  s.Evaluate(50);
  EXPECT_EQ(s.Low(), 3);
  s.SetPoints(5, points);
  EXPECT_EQ(s.Low(), -1);
}

}  // namespace
