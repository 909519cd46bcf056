/*
 * Checks the sizes and release of the master effects' work buffers, then when the crossover
 * filters count as out of date. Both tests act on global state, so their steps depend on order.
 */
#include "trelvo/dsp/MasterWorkBuffers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/Memory.h"

namespace {

TEST(MasterWorkBuffersTest, GroupsAreSizedByThePlayBuffer) {
  const LONG n = g_Settings.RamBuffer > 0 ? g_Settings.RamBuffer : 8192;
  // Later checks compare growth from this count, so both groups must still be unallocated here.
  const LONG before = GetMemTypeCount(kWorkBufferMemType);
  ASSERT_EQ(AllocMultibandDynamicsBuffers(), 1);
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Bytes[0], 4 * n);
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Bytes[3], 2 * n);
  ASSERT_EQ(AllocStereoEnhancerBuffers(), 1);
  EXPECT_EQ(g_EnhancerWorkBuffers.wb_Bytes[1], 8 * n);
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType) - before, 36 * n);
  ASSERT_EQ(AllocMultibandDynamicsBuffers(), 1);  // already there
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType) - before, 36 * n);
  FreeGlobalWorkBuffers();
  EXPECT_EQ(g_EnhancerWorkBuffers.wb_Released, 1);
  // The global free leaves this group allocated; its own free below brings the count back.
  EXPECT_EQ(g_MultibandWorkBuffers.wb_Released, 0);
  FreeMultibandDynamicsBuffers();
  EXPECT_EQ(GetMemTypeCount(kWorkBufferMemType), before);
}

TEST(MasterWorkBuffersTest, CrossoversAreRebuiltForANewRateOrFrequency) {
  DWORD multiband[15] = {1, 700, 3000, 10000};
  EXPECT_EQ(MultibandNeedsRebuild(44100, multiband), 1);
  BuildMultibandFilters(44100, multiband);
  EXPECT_EQ(MultibandNeedsRebuild(44100, multiband), 0);
  EXPECT_EQ(MultibandNeedsRebuild(48000, multiband), 1);
  multiband[2] = 2500;
  // The 48000 query built nothing, so the changed frequency alone causes this answer.
  EXPECT_EQ(MultibandNeedsRebuild(44100, multiband), 1);
  BuildMultibandFilters(44100, multiband);
  // Each section passes unity where it should: the low-pass at DC, the
  // high-pass at the Nyquist frequency.
  for (const Crossover& c : g_MultibandCrossovers) {
    const float* lo = c.cx_Low;
    const float* hi = c.cx_High;
    // Order is b0, b1, b2, a1, a2 with a0 = 1; DC is z = 1, so plain sums give the gain.
    EXPECT_NEAR((lo[0] + lo[1] + lo[2]) / (1 + lo[3] + lo[4]), 1.0, 1e-4);
    // Nyquist is z = -1, which negates the b1 and a1 terms.
    EXPECT_NEAR((hi[0] - hi[1] + hi[2]) / (1 - hi[3] + hi[4]), 1.0, 1e-4);
  }
}

}  // namespace
