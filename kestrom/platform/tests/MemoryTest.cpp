// Conformance of the memory handles: master records, MemError, moving and
// locked blocks, refusal of stale and foreign handles.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "host/kernel/Memory.h"
#include "kestrom/platform/Memory.h"

namespace {

// Exercises the handle calls against real allocations and reads MemError right after a call,
// because a later call may overwrite it. A Handle points to a master record whose data, size and
// flags the tests also read or change directly. The free-record count and the allocation failure
// switch outlive a single call, so tests that depend on them first set up or measure a known
// state. The last test covers the memory size figures, which need no handle.
TEST(MemoryHandles, NewHandleOfZeroAndClearedHandles) {
  Handle h = NewHandle(0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 0);
  // A size of 0 is also what a refused handle returns, so only MemError tells an empty handle from
  // an invalid one.
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(HGetState(h), kHandleAllocated);

  Handle c = NewHandleClear(1000);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetHandleSize(c), 1000);
  EXPECT_EQ(std::vector<char>(c->data, c->data + 1000), std::vector<char>(1000, 0));
  DisposeHandle(h);
  DisposeHandle(c);
}

TEST(MemoryHandles, DisposedStaleAndForeignHandlesAreRefused) {
  Handle h = NewHandle(16);
  ASSERT_NE(h, nullptr);
  DisposeHandle(h);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  HLock(h);
  EXPECT_EQ(MemError(), nilHandleErr);
  SetHandleSize(h, 32);
  EXPECT_EQ(MemError(), nilHandleErr);
  DisposeHandle(h);  // a second dispose is ignored
  // The refused resize left nilHandleErr, so noErr here shows that the ignored dispose also resets
  // the error.
  EXPECT_EQ(MemError(), noErr);

  // A record that looks valid but is not one of ours is never taken for a handle.
  char fake[64] = {};
  MasterRecord* m = reinterpret_cast<MasterRecord*>(fake);
  m->data = fake;
  m->flags = kHandleAllocated;
  // With data, flags and marker all plausible, the contents cannot give the record away; the
  // refusal has to rest on its address.
  m->marker = kMasterMarker;
  EXPECT_EQ(GetHandleSize(m), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  // Nor is an address inside a master record.
  Handle real = NewHandle(4);
  EXPECT_EQ(GetHandleSize(reinterpret_cast<Handle>(reinterpret_cast<char*>(real) + 4)), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  EXPECT_EQ(GetHandleSize(nullptr), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  DisposeHandle(real);
}

TEST(MemoryHandles, MasterRecordsGrowInBlocksOf64) {
  InitApplicationZone();
  ASSERT_EQ(MemError(), noErr);
  MoreMasters();
  MoreMasters();
  MoreMasters();
  // The zone starts with 64 free records and three calls add 64 each: 64 + 3 * 64 = 256.
  ASSERT_EQ(kestrom::FreeMasterCount(), 256);
  EXPECT_GT(ZoneLimit(), ZoneStart());

  std::vector<Handle> handles;
  for (int i = 0; i < 256; ++i) handles.push_back(NewHandle(8));
  EXPECT_EQ(kestrom::FreeMasterCount(), 0);
  for (Handle h : handles) ASSERT_NE(h, nullptr);
  Handle extra = NewHandle(8);  // the 257th runs MoreMasters once
  ASSERT_NE(extra, nullptr);
  EXPECT_EQ(kestrom::FreeMasterCount(), 63);
  handles.push_back(extra);
  for (Handle h : handles) DisposeHandle(h);
  // Five blocks of 64 now exist. The 257 disposed records join the 63 still free, so records are
  // reused and no block is given back.
  EXPECT_EQ(kestrom::FreeMasterCount(), 320);
}

TEST(MemoryHandles, ResizingUnlockedMayMoveLockedNever) {
  Handle h = NewHandle(100);
  ASSERT_NE(h, nullptr);
  std::memset(h->data, 0x5A, 100);
  char* before = h->data;
  SetHandleSize(h, 100);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(h->data, before);

  // The block may move here, so h->data must be read again afterwards; the old pointer in before
  // may dangle.
  SetHandleSize(h, 1 << 20);
  ASSERT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 1 << 20);
  EXPECT_EQ(std::vector<char>(h->data, h->data + 100), std::vector<char>(100, 0x5A));

  HLock(h);
  EXPECT_EQ(HGetState(h), kHandleAllocated | kHandleLocked);
  char* locked = h->data;
  SetHandleSize(h, 8 << 20);
  EXPECT_EQ(h->data, locked);
  // Growing a locked block may succeed in place or fail. Both are accepted, but the size must
  // agree with the error: a failure keeps the old 1 << 20.
  if (MemError() == noErr)
    EXPECT_EQ(GetHandleSize(h), 8 << 20);
  else
    EXPECT_EQ(GetHandleSize(h), 1 << 20);
  SetHandleSize(h, 1000);  // shrinking in place is always possible
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(h->data, locked);
  EXPECT_EQ(std::vector<char>(h->data, h->data + 100), std::vector<char>(100, 0x5A));
  HUnlock(h);
  EXPECT_EQ(HGetState(h), kHandleAllocated);
  // The result is the state from before the lock, so it lacks kHandleLocked although the handle is
  // locked on return.
  EXPECT_EQ(LockAndGetState(h), kHandleAllocated);
  EXPECT_EQ(HGetState(h), kHandleAllocated | kHandleLocked);
  DisposeHandle(h);  // a locked handle is freed too
  EXPECT_EQ(GetHandleSize(h), 0);
}

TEST(MemoryHandles, OutOfMemoryChangesNothing) {
  Handle h = NewHandle(64);
  ASSERT_NE(h, nullptr);
  std::memset(h->data, 1, 64);
  int freeBefore = kestrom::FreeMasterCount();
  host::test::FailGlobalAllocs(1);
  EXPECT_EQ(NewHandle(100), nullptr);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(kestrom::FreeMasterCount(), freeBefore);  // the record went back

  EXPECT_EQ(NewHandle(-1), nullptr);  // no size wraps into a small block
  EXPECT_EQ(MemError(), memFullErr);
  SetHandleSize(h, -4);
  EXPECT_EQ(MemError(), memFullErr);
  EXPECT_EQ(GetHandleSize(h), 64);

  // A successful NewPtr leaves the failure standing.
  EXPECT_EQ(NewHandle(-1), nullptr);
  Ptr p = NewPtr(16);
  ASSERT_NE(p, nullptr);
  // Callers must therefore judge NewPtr by its result, not by MemError.
  EXPECT_EQ(MemError(), memFullErr);
  DisposePtr(p);
  Ptr z = NewPtrClear(32);
  ASSERT_NE(z, nullptr);
  EXPECT_EQ(std::vector<char>(z, z + 32), std::vector<char>(32, 0));
  DisposePtr(z);
  DisposeHandle(h);
  host::test::FailGlobalAllocs(0);
}

TEST(MemoryHandles, StateWithoutAllocatedBitInvalidatesTheHandle) {
  Handle h = NewHandle(8);
  ASSERT_NE(h, nullptr);
  HSetState(h, 0x42);
  EXPECT_EQ(MemError(), noErr);
  EXPECT_EQ(GetHandleSize(h), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  // The stored 0x42 is not handed back: a refused handle reads as state 0.
  EXPECT_EQ(HGetState(h), 0);
  EXPECT_EQ(MemError(), nilHandleErr);
  // Once the allocated bit is gone, HSetState is refused too, so the handle cannot be revived this
  // way.
  HSetState(h, 1);
  EXPECT_EQ(MemError(), nilHandleErr);
}

TEST(MemoryHandles, ReallocateHandleGivesABlockToAnEmptyHandle) {
  Handle h = NewHandle(8);
  ASSERT_NE(h, nullptr);
  // The handle's data starts 4 bytes into its global block, so GlobalFree needs the address 4
  // bytes lower.
  GlobalFree(h->data - 4);
  h->data = nullptr;  // a handle without a block, as after purging
  h->size = 0;
  ReallocateHandle(h, 40);
  EXPECT_EQ(MemError(), noErr);
  ASSERT_NE(h->data, nullptr);
  EXPECT_EQ(GetHandleSize(h), 40);
  h->data[39] = 7;
  DisposeHandle(h);
}

TEST(MemoryFigures, HalfThePhysicalMemory) {
  MEMORYSTATUS status{};
  GlobalMemoryStatus(&status);
  // Halving before the cast keeps totals below 4 GiB positive in int32_t: 3 GiB gives 1.5 GiB.
  EXPECT_EQ(AvailableMemory(), static_cast<int32_t>(status.dwTotalPhys / 2));
  EXPECT_EQ(MaxBlock(), AvailableMemory());
  // grow starts at 5 so that the zero checked below must have been written by FreeMem.
  int32_t grow = 5, total = 0, contiguous = 0;
  EXPECT_EQ(FreeMem(&grow), AvailableMemory());
  EXPECT_EQ(grow, 0);
  PurgeSpace(&total, &contiguous);
  EXPECT_EQ(total, AvailableMemory());
  EXPECT_EQ(contiguous, AvailableMemory());
}

}  // namespace
