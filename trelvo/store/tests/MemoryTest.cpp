/*
 * Checks the allocator that keeps a byte counter for each memory class. A caller passes size and
 * class to MyGlobalAlloc and again to MyGlobalFree, and the counter moves by the size given. Most
 * tests note the counters first, allocate and free, and compare afterwards; misuse is looked up in
 * the crash log. Failing allocations come from a test hook of the host layer.
 */
#include "trelvo/store/Memory.h"

#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

#include "host/kernel/Memory.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

class MemoryTest : public StoreFixture {
 protected:
  // Takes the whole table at once, so bytes booked to a wrong class show up in a single
  // comparison.
  static std::vector<LONG> Counters() {
    std::vector<LONG> c;
    for (int i = 0; i < kMemTypeCount; ++i) c.push_back(GetMemTypeCount(i));
    return c;
  }
};

TEST_F(MemoryTest, BadSizesAreInternalFailuresAndChangeNoCounter) {
  auto before = Counters();
  for (LONG bytes : {0, -1, -100000}) EXPECT_EQ(MyGlobalAlloc(bytes, 12, 0), nullptr) << bytes;
  EXPECT_EQ(Counters(), before);
  std::string log = CrashLog();
  EXPECT_EQ(Count(log, "Internal Failure !\n\nNegative memory allocation!\nFile: PRIM\nLine: "), 3);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  void* p = MyGlobalAlloc(64, 12, 0);
  ASSERT_NE(p, nullptr);
  // The block stays valid after the refusal and is given back below with its right size.
  MyGlobalFree(p, -1, 12);  // refused: nothing freed, nothing counted
  EXPECT_EQ(GetMemTypeCount(12), before[12] + 64);
  EXPECT_EQ(Count(CrashLog(), "Negative memory free!"), 1);
  // A successful free returns the class; null frees nothing and returns 0 without a change to the
  // counters.
  EXPECT_EQ(MyGlobalFree(p, 64, 12), 12);
  EXPECT_EQ(Counters(), before);
  EXPECT_EQ(MyGlobalFree(nullptr, 64, 12), 0);
  EXPECT_EQ(Counters(), before);
}

TEST_F(MemoryTest, ClassAboveTheTableIsUsableButUncounted) {
  auto before = Counters();
  // The table has the classes 0 to 34, so 35 is the first one outside. Both the allocation and the
  // free report it, hence one message and then two.
  auto* p = static_cast<unsigned char*>(MyGlobalAlloc(100, 35, 0));
  ASSERT_NE(p, nullptr);
  std::memset(p, 0x5A, 100);
  EXPECT_EQ(Counters(), before);
  EXPECT_EQ(Count(CrashLog(), "Bad MemType"), 1);
  EXPECT_EQ(MyGlobalFree(p, 100, 35), 35);
  EXPECT_EQ(Count(CrashLog(), "Bad MemType"), 2);
  EXPECT_EQ(Counters(), before);
}

TEST_F(MemoryTest, OnlyTheCleanClassesAreCleared) {
  const std::vector<int> cleared = {0, 5, 7, 8, 9, 10, 12, 13, 26, 33, 34};
  for (int c = 0; c < kMemTypeCount; ++c) {
    bool wantCleared = std::find(cleared.begin(), cleared.end(), c) != cleared.end();
    EXPECT_EQ(IsClearedMemType(c), wantCleared) << c;
    // Dirty a block, give it back and take one of the same size again: the
    // system hands out the same memory, so a class that is not cleared shows
    // the old bytes.
    constexpr LONG kBytes = 3000;
    auto* first = static_cast<unsigned char*>(MyGlobalAlloc(kBytes, c, 0));
    ASSERT_NE(first, nullptr);
    std::memset(first, 0xA5, kBytes);
    MyGlobalFree(first, kBytes, c);
    auto* second = static_cast<unsigned char*>(MyGlobalAlloc(kBytes, c, 0));
    ASSERT_NE(second, nullptr);
    bool allZero = std::all_of(second, second + kBytes, [](unsigned char b) { return b == 0; });
    if (wantCleared) {
      EXPECT_TRUE(allZero) << "class " << c;
    } else if (second == first) {
      EXPECT_FALSE(allZero) << "class " << c;
    }
    MyGlobalFree(second, kBytes, c);
  }
}

TEST_F(MemoryTest, FreeingWithAnotherSizeIsReported) {
  void* p = MyGlobalAlloc(100, 12, 0);
  LONG before = GetMemTypeCount(12);
  // The block of 100 bytes is gone, but only 60 are taken off, so 40 stay booked to class 12.
  // Other tests therefore compare with counters they read themselves rather than with zero.
  EXPECT_EQ(MyGlobalFree(p, 60, 12), 12);
  EXPECT_EQ(Count(CrashLog(), "Wrong size in MyGlobalFree"), 1);
  // The counter follows the caller's bookkeeping, as the report shows.
  EXPECT_EQ(GetMemTypeCount(12), before - 60);
  // Not a block of the allocator: reported, the heap is not touched.
  alignas(16) static unsigned char notOurs[64];
  EXPECT_EQ(MyGlobalFree(notOurs, 64, 12), 0);
  EXPECT_EQ(Count(CrashLog(), "Bad block in MyGlobalFree"), 1);
}

TEST_F(MemoryTest, OutOfMemoryWritesTheClassTableAndTellsTheUser) {
  // Keeps class 9 from being empty, so the table has at least one row with a figure other than 0.
  void* held = MyGlobalAlloc(1234, 9, 0);
  host::test::FailGlobalAllocs(1);
  EXPECT_EQ(MyGlobalAlloc(4096, 12, 0), nullptr);
  std::string log = CrashLog();
  size_t banner = log.find("************* No Memory in MyGlobalAlloc *************");
  ASSERT_NE(banner, std::string::npos);
  // The banner opens a dated entry.
  EXPECT_NE(log.rfind(std::string(70, '-'), banner), std::string::npos);
  EXPECT_EQ(Count(log, "  MemType "), 35);
  for (int c = 0; c < kMemTypeCount; ++c) {
    char line[64];
    // The expected row is built from the live counters, which makes the test independent of what
    // else is allocated.
    std::snprintf(line, sizeof line, "  MemType %02d:  %d Bytes\n", c, GetMemTypeCount(c));
    EXPECT_NE(log.find(line), std::string::npos) << line;
  }
  EXPECT_NE(log.find("  MemType 09:  "), std::string::npos);
  EXPECT_NE(log.find("Microsoft Windows NT 5.1 (Build 2600)\r\nFree Virtual Memory: "), std::string::npos);
  EXPECT_NE(log.find(" MB\r\n"), std::string::npos);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text,
            "Memory Allocation failed !\n\nPlease check your system settings for Virtual Memory and restart the program");
  MyGlobalFree(held, 1234, 9);
}

TEST_F(MemoryTest, CountersStayExactUnderConcurrentUse) {
  auto before = Counters();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 5000; ++i) {
        // Sizes run from 16 to 79. Threads 0 and 2 share class 12, and 1 and 3 share class 13, so
        // two threads change the same counter at once and a lost update would leave a difference
        // at the end.
        LONG bytes = 16 + (i % 64);
        void* p = MyGlobalAlloc(bytes, 12 + (t % 2), 0);
        MyGlobalFree(p, bytes, 12 + (t % 2));
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(Counters(), before);
}

}  // namespace
