// Conformance tests of the global and local heap, virtual memory, the memory
// status and the pointer probes.
#include "host/kernel/Memory.h"

#include <gtest/gtest.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// ---- Global heap ------------------------------------------------------------------

TEST(GlobalAlloc, MovableSharedBlockLocksAtAFixedAddress) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, 1000);  // 0x2002
  ASSERT_NE(h, nullptr);
  char* p = static_cast<char*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  std::memset(p, 0x5A, 1000);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 2u);
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalSize(h), 1000u);

  EXPECT_TRUE(GlobalUnlock(h));
  SetLastError(99);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SUCCESS));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_LOCKED));

  // Unlocked and locked again: same place, same contents.
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_EQ(p[999], 0x5A);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalAlloc, FixedBlockIsItsOwnHandleAndZeroed) {
  HGLOBAL h = GlobalAlloc(GPTR, 4096);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 0u);
  EXPECT_EQ(GlobalHandle(h), h);
  const char* p = static_cast<const char*>(h);
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(p[i], 0) << i;
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);

  HGLOBAL movable = GlobalAlloc(GHND, 300);
  const char* q = static_cast<const char*>(GlobalLock(movable));
  for (int i = 0; i < 300; ++i) ASSERT_EQ(q[i], 0) << i;
  GlobalUnlock(movable);
  GlobalFree(movable);

  HLOCAL local = LocalAlloc(LPTR, 64);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(static_cast<const char*>(local)[63], 0);
  EXPECT_EQ(LocalFree(local), nullptr);
}

TEST(GlobalAlloc, BadFreedAndForeignHandlesAreRefused) {
  HGLOBAL freed = GlobalAlloc(GMEM_MOVEABLE, 16);
  GlobalFree(freed);
  HGLOBAL fixedFreed = GlobalAlloc(GMEM_FIXED, 16);
  GlobalFree(fixedFreed);
  HGLOBAL live = GlobalAlloc(GMEM_FIXED, 64);
  int onStack = 0;
  const HGLOBAL bad[] = {freed, fixedFreed, &onStack, reinterpret_cast<HGLOBAL>(0x12345),
                         static_cast<char*>(live) + 8};
  for (HGLOBAL h : bad) {
    SCOPED_TRACE(h);
    SetLastError(0);
    EXPECT_EQ(GlobalLock(h), nullptr);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_FALSE(GlobalUnlock(h));
    EXPECT_EQ(GlobalSize(h), 0u);
    EXPECT_EQ(GlobalFlags(h), static_cast<UINT>(GMEM_INVALID_HANDLE));
    EXPECT_EQ(GlobalReAlloc(h, 100, GMEM_MOVEABLE), nullptr);
    EXPECT_EQ(GlobalHandle(h), nullptr);
    SetLastError(0);
    EXPECT_EQ(GlobalFree(h), h);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LocalFree(h), h);
  }
  EXPECT_EQ(GlobalSize(live), 64u);  // untouched by all that
  GlobalFree(live);
}

TEST(GlobalAlloc, InjectedFailuresHitTheNextCalls) {
  host::test::FailGlobalAllocs(2);
  SetLastError(0);
  EXPECT_EQ(GlobalAlloc(GHND, 10), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalAlloc(GPTR, 10), nullptr);
  HGLOBAL third = GlobalAlloc(GPTR, 10);
  EXPECT_NE(third, nullptr);
  GlobalFree(third);

  host::test::FailGlobalAllocs(5);
  host::test::FailGlobalAllocs(0);
  HGLOBAL after = GlobalAlloc(GPTR, 10);
  EXPECT_NE(after, nullptr);
  GlobalFree(after);

  // A request the system cannot meet fails the same way.
  EXPECT_EQ(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(1) << 62), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
}

TEST(GlobalReAlloc, MovesOnlyWhereAllowed) {
  // A fixed block without GMEM_MOVEABLE cannot grow far in place.
  HGLOBAL fixed = GlobalAlloc(GMEM_FIXED, 16);
  std::memcpy(fixed, "0123456789abcdef", 16);
  SetLastError(0);
  EXPECT_EQ(GlobalReAlloc(fixed, 1 << 20, 0), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_NOT_ENOUGH_MEMORY));
  EXPECT_EQ(GlobalSize(fixed), 16u);
  EXPECT_EQ(std::memcmp(fixed, "0123456789abcdef", 16), 0);
  // Shrinking stays in place.
  EXPECT_EQ(GlobalReAlloc(fixed, 8, 0), fixed);
  EXPECT_EQ(GlobalSize(fixed), 8u);
  // With GMEM_MOVEABLE it may move, keeping the contents; zero-init fills the rest.
  HGLOBAL moved = GlobalReAlloc(fixed, 1 << 20, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(GlobalLock(moved), moved);
  EXPECT_EQ(std::memcmp(moved, "01234567", 8), 0);
  EXPECT_EQ(static_cast<char*>(moved)[8], 0);
  EXPECT_EQ(static_cast<char*>(moved)[(1 << 20) - 1], 0);
  EXPECT_EQ(GlobalSize(moved), static_cast<SIZE_T>(1 << 20));
  if (moved != fixed) {
    EXPECT_EQ(GlobalSize(fixed), 0u);  // the old address is no block any more
  }
  GlobalFree(moved);

  // A locked movable block stays where it is; unlocked it may move, the
  // handle staying the same.
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 16);
  char* p = static_cast<char*>(GlobalLock(h));
  std::memcpy(p, "locked", 7);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), nullptr);
  EXPECT_EQ(GlobalLock(h), p);
  GlobalUnlock(h);
  GlobalUnlock(h);
  EXPECT_EQ(GlobalReAlloc(h, 1 << 20, 0), h);
  EXPECT_EQ(GlobalSize(h), static_cast<SIZE_T>(1 << 20));
  EXPECT_STREQ(static_cast<char*>(GlobalLock(h)), "locked");
  GlobalUnlock(h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

// ---- Virtual memory ------------------------------------------------------------------

MEMORY_BASIC_INFORMATION Query(const void* p) {
  MEMORY_BASIC_INFORMATION info{};
  EXPECT_EQ(VirtualQuery(p, &info, sizeof info), sizeof info);
  return info;
}

TEST(VirtualAlloc, ReserveCommitProtectDecommitRelease) {
  const SIZE_T kSize = 1 << 20, kPage = 4096;
  char* base = static_cast<char*>(VirtualAlloc(nullptr, kSize, MEM_RESERVE, PAGE_NOACCESS));
  ASSERT_NE(base, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(base) % 65536, 0u);
  MEMORY_BASIC_INFORMATION info = Query(base + 100);
  EXPECT_EQ(info.BaseAddress, base);
  EXPECT_EQ(info.AllocationBase, base);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_RESERVE));
  EXPECT_EQ(info.RegionSize, kSize);
  EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_PRIVATE));
  EXPECT_TRUE(IsBadReadPtr(base, 1));

  // Commit two pages in the middle: they read zero and take writes.
  char* part = static_cast<char*>(VirtualAlloc(base + 5 * kPage + 10, 2 * kPage - 10, MEM_COMMIT, PAGE_READWRITE));
  ASSERT_EQ(part, base + 5 * kPage);
  for (SIZE_T i = 0; i < 2 * kPage; ++i) ASSERT_EQ(part[i], 0);
  std::memset(part, 7, 2 * kPage);
  info = Query(part);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE));
  EXPECT_EQ(info.RegionSize, 2 * kPage);
  EXPECT_EQ(info.AllocationBase, base);
  info = Query(base);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_RESERVE));
  EXPECT_EQ(info.RegionSize, 5 * kPage);
  info = Query(part + 2 * kPage);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_RESERVE));
  EXPECT_EQ(info.RegionSize, kSize - 7 * kPage);

  DWORD old = 0;
  EXPECT_TRUE(VirtualProtect(part, kPage, PAGE_READONLY, &old));
  EXPECT_EQ(old, static_cast<DWORD>(PAGE_READWRITE));
  EXPECT_TRUE(IsBadWritePtr(part, 1));
  EXPECT_FALSE(IsBadReadPtr(part, kPage));
  EXPECT_FALSE(IsBadWritePtr(part + kPage, kPage));
  EXPECT_EQ(Query(part).Protect, static_cast<DWORD>(PAGE_READONLY));
  SetLastError(0);
  EXPECT_FALSE(VirtualProtect(base, kPage, PAGE_READWRITE, &old));  // reserved only
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));

  // Decommitted pages cannot be read; committed again they are zero.
  EXPECT_TRUE(VirtualFree(part, kPage, MEM_DECOMMIT));
  EXPECT_TRUE(IsBadReadPtr(part, 1));
  EXPECT_EQ(part[kPage], 7);
  ASSERT_EQ(VirtualAlloc(part, kPage, MEM_COMMIT, PAGE_READWRITE), part);
  EXPECT_EQ(part[0], 0);
  EXPECT_EQ(part[kPage], 7);  // the page that stayed committed keeps its data

  // Release needs the base and size 0.
  SetLastError(0);
  EXPECT_FALSE(VirtualFree(base, kSize, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_FALSE(VirtualFree(part, 0, MEM_RELEASE));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_TRUE(VirtualFree(base, 0, MEM_RELEASE));
  EXPECT_TRUE(IsBadReadPtr(part + kPage, 1));
  EXPECT_EQ(Query(base).State, static_cast<DWORD>(MEM_FREE));
  EXPECT_FALSE(VirtualFree(base, 0, MEM_RELEASE));
}

TEST(VirtualAlloc, ReserveAndCommitInOneCallAndErrors) {
  char* p = static_cast<char*>(VirtualAlloc(nullptr, 256 * 1024, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[256 * 1024 - 1], 0);
  p[0] = 1;
  MEMORY_BASIC_INFORMATION info = Query(p);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  EXPECT_EQ(info.AllocationProtect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  EXPECT_EQ(info.RegionSize, 256u * 1024);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

  // Committing where nothing is reserved, bad sizes, protections and types.
  int onStack = 0;
  SetLastError(0);
  EXPECT_EQ(VirtualAlloc(&onStack, 4096, MEM_COMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_ADDRESS));
  EXPECT_EQ(VirtualAlloc(nullptr, 0, MEM_RESERVE, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_RESERVE, 0x3), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(VirtualAlloc(nullptr, 4096, MEM_DECOMMIT, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// Large pages: the region starts on a large page, is marked for huge pages
// (the "hg" flag of its mapping) and reads as zero; sizes that are not
// whole large pages and commits without a reservation are refused.
TEST(VirtualAlloc, LargePagesAreAlignedAndMarkedForHugePages) {
  const SIZE_T large = GetLargePageMinimum();
  ASSERT_GT(large, 0u);
  char* p = static_cast<char*>(VirtualAlloc(nullptr, 2 * large, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % large, 0u);
  EXPECT_EQ(p[2 * large - 1], 0);
  p[0] = 1;
  EXPECT_EQ(Query(p).RegionSize, 2 * large);
  // The mapping that holds the region carries the huge-page advice.
  char range[64];
  std::snprintf(range, sizeof range, "%lx-", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p)));
  FILE* maps = std::fopen("/proc/self/smaps", "r");
  ASSERT_NE(maps, nullptr);
  char line[512];
  bool inRegion = false, marked = false;
  while (std::fgets(line, sizeof line, maps)) {
    if (std::strchr(line, '-') && std::strchr(line, ' ') && std::strchr(line, '-') < std::strchr(line, ' '))
      inRegion = std::strncmp(line, range, std::strlen(range)) == 0;
    if (inRegion && std::strncmp(line, "VmFlags:", 8) == 0 && std::strstr(line, " hg")) marked = true;
  }
  std::fclose(maps);
  EXPECT_TRUE(marked);
  EXPECT_TRUE(VirtualFree(p, 0, MEM_RELEASE));

  SetLastError(0);
  EXPECT_EQ(VirtualAlloc(nullptr, large + 4096, MEM_RESERVE | MEM_COMMIT | MEM_LARGE_PAGES, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
  EXPECT_EQ(VirtualAlloc(nullptr, large, MEM_RESERVE | MEM_LARGE_PAGES, PAGE_READWRITE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

int GlobalVariable = 1;

TEST(VirtualQuery, DescribesMemoryFromElsewhere) {
  std::vector<char> heap(100);
  MEMORY_BASIC_INFORMATION info = Query(heap.data());
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_READWRITE));

  info = Query(reinterpret_cast<const void*>(&Query));
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Type, static_cast<DWORD>(MEM_IMAGE));
  EXPECT_TRUE(info.Protect == PAGE_EXECUTE_READ || info.Protect == PAGE_EXECUTE);
  // Code and data of the program are parts of one image.
  EXPECT_EQ(Query(&GlobalVariable).AllocationBase, info.AllocationBase);

  EXPECT_EQ(VirtualQuery(heap.data(), &info, sizeof info - 1), 0u);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
}

// ---- Memory status ---------------------------------------------------------------------

TEST(GlobalMemoryStatus, ReportsCapped32BitFigures) {
  MEMORYSTATUS ms;
  std::memset(&ms, 0xFF, sizeof ms);
  GlobalMemoryStatus(&ms);
  EXPECT_EQ(sizeof ms, 32u);
  EXPECT_EQ(ms.dwLength, 32u);
  EXPECT_LE(ms.dwMemoryLoad, 100u);
  const DWORD kCap = 0x7FFFFFFF;
  for (DWORD v : {ms.dwTotalPhys, ms.dwAvailPhys, ms.dwTotalPageFile, ms.dwAvailPageFile, ms.dwTotalVirtual,
                  ms.dwAvailVirtual}) {
    EXPECT_GT(v, 0u);
    EXPECT_LE(v, kCap);
  }
  EXPECT_LE(ms.dwAvailPhys, ms.dwTotalPhys);
  EXPECT_GE(ms.dwTotalPageFile, ms.dwTotalPhys);
  EXPECT_LE(ms.dwAvailVirtual, ms.dwTotalVirtual);
  struct sysinfo si;
  ASSERT_EQ(sysinfo(&si), 0);
  const unsigned long long ram = static_cast<unsigned long long>(si.totalram) * si.mem_unit;
  EXPECT_EQ(ms.dwTotalPhys, ram >= kCap ? kCap : ram);
}

// ---- Pointer probes ---------------------------------------------------------------------

TEST(PointerProbe, ReadOnlyAndUnmappedPages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char* p = static_cast<char*>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(p, MAP_FAILED);
  std::memset(p, 0x33, 3 * page);
  ASSERT_EQ(mprotect(p + page, page, PROT_READ), 0);
  ASSERT_EQ(munmap(p + 2 * page, page), 0);

  struct Case {
    const char* what;
    char* start;
    size_t size;
    BOOL badRead, badWrite;
  };
  const Case cases[] = {
      {"writable page", p, page, FALSE, FALSE},
      {"read-only page", p + page, page, FALSE, TRUE},
      {"range ending in the read-only page", p + 10, page, FALSE, TRUE},
      {"unmapped page", p + 2 * page, 16, TRUE, TRUE},
      {"range running into the unmapped page", p + page, page + 1, TRUE, TRUE},
      {"empty range anywhere", nullptr, 0, FALSE, FALSE},
      {"null", nullptr, 1, TRUE, TRUE},
      {"range wrapping the address space", p, ~static_cast<size_t>(0), TRUE, TRUE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(IsBadReadPtr(c.start, c.size), c.badRead);
    EXPECT_EQ(IsBadWritePtr(c.start, c.size), c.badWrite);
  }
  // The write probe leaves the contents as they were.
  for (size_t i = 0; i < 2 * page; ++i) ASSERT_EQ(p[i], 0x33) << i;
  // And the thread can still take the signal the probes use.
  sigset_t mask;
  ASSERT_EQ(pthread_sigmask(SIG_BLOCK, nullptr, &mask), 0);
  EXPECT_FALSE(sigismember(&mask, SIGSEGV));
  munmap(p, 2 * page);
}

sigjmp_buf gOwnJump;
volatile sig_atomic_t gOwnHandlerRan = 0;

void OwnHandler(int) {
  gOwnHandlerRan = 1;
  siglongjmp(gOwnJump, 1);
}

// A handler set after the probes have run, by either function: the probes
// notice it (without asking the system on every probe), put theirs in front
// again, and real faults still reach it.
TEST(PointerProbe, RealFaultsStillReachTheHandlerInstalledBefore) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  void* hole = mmap(nullptr, page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(hole, MAP_FAILED);
  struct Installer {
    const char* what;
    void (*install)();
  };
  const Installer installers[] = {
      {"sigaction",
       [] {
         struct sigaction mine {};
         mine.sa_handler = OwnHandler;
         sigemptyset(&mine.sa_mask);
         sigaction(SIGSEGV, &mine, nullptr);
       }},
      {"signal", [] { signal(SIGSEGV, OwnHandler); }},
  };
  struct sigaction saved;
  ASSERT_EQ(sigaction(SIGSEGV, nullptr, &saved), 0);
  for (const Installer& installer : installers) {
    SCOPED_TRACE(installer.what);
    EXPECT_TRUE(IsBadReadPtr(hole, 1));  // the probe handler is in place
    gOwnHandlerRan = 0;
    installer.install();
    // Were the probe to touch the page under the new handler, it would end up here.
    if (sigsetjmp(gOwnJump, 1) == 0) {
      EXPECT_TRUE(IsBadReadPtr(hole, 1));  // installs the probe handler over ours
      EXPECT_TRUE(IsBadWritePtr(hole, 1));
    }
    EXPECT_EQ(gOwnHandlerRan, 0);

    if (sigsetjmp(gOwnJump, 1) == 0) (void)*static_cast<volatile char*>(hole);
    EXPECT_EQ(gOwnHandlerRan, 1);
    EXPECT_TRUE(IsBadWritePtr(hole, 1));  // and probing still works afterwards
    sigaction(SIGSEGV, &saved, nullptr);
  }
  munmap(hole, page);
}

}  // namespace
