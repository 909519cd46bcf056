#include "trelvo/dsp/DynamicsCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "trelvo/engine/TrackEffectState.h"
#include "trelvo/store/Memory.h"

namespace {

TEST(DynamicsCurveTest, APositiveKindBoostsLinearlyUpToTheKneeAndSaturatesAbove) {
  const LONG before = GetMemTypeCount(kCurveTableMemType);
  SHORT* t = BuildDynamicsCurve(50, -20, nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(GetMemTypeCount(kCurveTableMemType) - before, kCurveTableBytes);
  const double d = std::pow(10.0, 0.5);
  const double h = 32768 * 0.1 / d;  // the knee
  for (LONG i : {0L, 1L, 100L, 1000L}) EXPECT_EQ(t[i], static_cast<SHORT>(d * i)) << i;
  EXPECT_LT(h, 1100);
  EXPECT_EQ(t[32767], 32767);
  for (LONG i = 1; i < kCurveTableEntries; ++i) ASSERT_GE(t[i], t[i - 1]) << i;
  // A rebuild uses the old table.
  EXPECT_EQ(BuildDynamicsCurve(-100, 0, t), t);
  EXPECT_EQ(t[16384], 8192);  // the square law: (i / 32768)^2 x 32768
  EXPECT_EQ(t[32767], 32766);
  EXPECT_EQ(BuildDynamicsCurve(0, 0, t), nullptr);
  EXPECT_EQ(GetMemTypeCount(kCurveTableMemType), before);
}

TEST(DynamicsCurveTest, ANegativeKindBlendsIdentityAndSquareLaw) {
  SHORT* t = BuildDynamicsCurve(-50, -20, nullptr);
  ASSERT_NE(t, nullptr);
  for (LONG i : {0L, 1000L, 16384L, 32767L})
    EXPECT_EQ(t[i], static_cast<SHORT>(0.5 * (i / 32768.0) * (i / 32768.0) * 32768 + i * 0.5)) << i;
  FreeDynamicsCurve(&t);
  EXPECT_EQ(t, nullptr);
}

TEST(DynamicsCurveTest, AbsurdSettingsFromAFileStayInsideTheTable) {
  // Both powers overflow: the knee is not a number and is taken as the top.
  // The table is built into a buffer with guard entries on both sides.
  constexpr LONG kGuard = 64;
  struct Case {
    LONG kind, parameter;
  } cases[] = {{100000, 100000}, {100000, -100000}, {32767, 2000}, {-100000, 100000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    std::vector<SHORT> buffer(kCurveTableEntries + 2 * kGuard, 0x5A5A);
    SHORT* table = buffer.data() + kGuard;
    EXPECT_EQ(BuildDynamicsCurve(c.kind, c.parameter, table), table);
    for (LONG i = 0; i < kGuard; ++i) {
      EXPECT_EQ(buffer[i], 0x5A5A) << i;
      EXPECT_EQ(buffer[kGuard + kCurveTableEntries + i], 0x5A5A) << i;
    }
  }
}

}  // namespace
