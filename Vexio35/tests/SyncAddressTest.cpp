/*
 * Checks which address and size pairs the library accepts as its own posted memory, and what its
 * list of registered global blocks answers to repeated calls.
 */
#include <gtest/gtest.h>

#include "Vexio35/DriverState.h"
#include "host/kernel/Memory.h"

namespace {

// Only the speed factor and whole ring records count as the library's own.
TEST(SyncAddress, OnlyTheLibrarysPostedMemory) {
  vexio::DriverState& s = vexio::State();
  EXPECT_EQ(DLLIsSyncAddress(&s.speed, sizeof(double)), 1);
  EXPECT_EQ(DLLIsSyncAddress(&s.ring[0], sizeof(TimecodeRecord)), 1);
  EXPECT_EQ(DLLIsSyncAddress(&s.ring[15], sizeof(TimecodeRecord)), 1);
  // This range still lies within the ring, so a plain bounds test would accept it; a record must
  // also start on a record boundary.
  const auto* inside = reinterpret_cast<const BYTE*>(&s.ring[3]) + 4;
  EXPECT_EQ(DLLIsSyncAddress(inside, sizeof(TimecodeRecord)), 0);
  EXPECT_EQ(DLLIsSyncAddress(&s.ring[0], sizeof(TimecodeRecord) + 1), 0);
  EXPECT_EQ(DLLIsSyncAddress(&s.speed, sizeof(double) + 1), 0);
  EXPECT_EQ(DLLIsSyncAddress(&s.tempo, sizeof(double)), 0);
  EXPECT_EQ(DLLIsSyncAddress(nullptr, 8), 0);
  double local = 0;
  EXPECT_EQ(DLLIsSyncAddress(&local, sizeof local), 0);
}

TEST(SyncAddress, BlocksAreReleasedOnceAndOnlyWhenRegistered) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 16);
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(DLLReleaseSyncBlock(block), 0);
  EXPECT_EQ(DLLRegisterSyncBlock(block), 1);
  EXPECT_EQ(DLLRegisterSyncBlock(block), 1);  // once in the list
  EXPECT_EQ(DLLReleaseSyncBlock(block), 1);
  // The repeated registration added no second entry, so the one release above already used it up.
  EXPECT_EQ(DLLReleaseSyncBlock(block), 0);
  EXPECT_EQ(DLLRegisterSyncBlock(nullptr), 0);
  GlobalFree(block);
}

}  // namespace
