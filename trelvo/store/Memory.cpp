/*
 * Allocates and frees blocks on the system's global heap while keeping a byte counter for each
 * class. The counters are shared by all threads and balance only if a block is freed with the size
 * and class it was allocated with. When the system gives no memory, the counters, processor,
 * system and paging figures go to the crash log, the user sees a box, and the caller still gets
 * null to handle.
 */
#include "trelvo/store/Memory.h"

#include <atomic>
#include <string>

#include "host/base/Format.h"
#include "host/kernel/Memory.h"
#include "host/kernel/System.h"
#include "host/user/MessageBox.h"
#include "trelvo/settings/CrashLog.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/VectorKernels.h"

namespace {

// Updated from the main, playback, cache and peak threads.
std::atomic<LONG> gMemTypeCounters[kMemTypeCount];

constexpr const char* kSourceName = "PRIM";

std::string OperatingSystemLine() {
  OSVERSIONINFO v{};
  v.dwOSVersionInfoSize = sizeof v;
  GetVersionEx(&v);
  // Windows 95 and 98 put the version number into the high word of the build number, so just the
  // low word is printed.
  DWORD build = v.dwBuildNumber & 0xFFFF;
  if (v.dwPlatformId == VER_PLATFORM_WIN32s)
    return host::Format("Microsoft Win32s %d.%d (Build %d)", v.dwMajorVersion, v.dwMinorVersion, build);
  // Windows 95 reports version 4.0 and Windows 98 reports 4.10, so a minor number above 0 selects
  // "98".
  if (v.dwPlatformId == VER_PLATFORM_WIN32_WINDOWS)
    return host::Format("Microsoft Windows %s %d.%d (Build %d)",
                        v.dwMajorVersion >= 4 && v.dwMinorVersion > 0 ? "98" : "95", v.dwMajorVersion,
                        v.dwMinorVersion, build);
  return host::Format("Microsoft Windows NT %d.%d (Build %d)", v.dwMajorVersion, v.dwMinorVersion, build);
}

void ReportOutOfMemory() {
  WriteCrashLog("************* No Memory in MyGlobalAlloc *************", 1);
  for (int c = 0; c < kMemTypeCount; ++c)
    WriteCrashLog(host::Format("  MemType %02d:  %d Bytes\n", c, gMemTypeCounters[c].load()).c_str(), 0);
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  // The 10 fills the %c and, with the \r before it, makes a line break. The shift by 20 turns
  // bytes into megabytes: 536870912 becomes 512.
  WriteCrashLog(host::Format("\r\n%s (%s)  %s%s\r\n%s\r%cFree Virtual Memory: %d MB\r\n", ProcessorNameText(),
                             ProcessorVendorText(), ProcessorHasMmx() ? "MMX " : "",
                             ProcessorHasSse() ? "SIMD" : "", OperatingSystemLine().c_str(), 10,
                             static_cast<int>(status.dwAvailPageFile >> 20))
                    .c_str(),
                0);
  MessageBoxText(
      "Memory Allocation failed !\n\nPlease check your system settings for Virtual Memory and restart the program",
      MB_OK);
}

}  // namespace

bool IsClearedMemType(int memType) {
  switch (memType) {
    case 0: case 5: case 7: case 8: case 9: case 10: case 12: case 13: case 26: case 33: case 34:
      return true;
    default:
      return false;
  }
}

LONG GetMemTypeCount(int memType) {
  return memType >= 0 && memType < kMemTypeCount ? gMemTypeCounters[memType].load() : 0;
}

void* MyGlobalAlloc(LONG bytes, LONG memType, LONG) {
  if (bytes <= 0) {
    InternalFailure("Negative memory allocation!", kSourceName, __LINE__);
    return nullptr;
  }
  // A movable, shareable block that stays locked for its whole life, so its
  // address never changes.
  HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_SHARE, static_cast<SIZE_T>(bytes));
  void* block = handle ? GlobalLock(handle) : nullptr;
  if (!block) {
    // A handle that could not be locked is given back here, otherwise the block would leak.
    if (handle) GlobalFree(handle);
    ReportOutOfMemory();
    return nullptr;
  }
  // A bad class is noticed after the block exists: the caller gets it uncounted and uncleared.
  // MyGlobalFree matches this by freeing the block before it looks at the class.
  if (memType < 0 || memType >= kMemTypeCount) {
    InternalFailure("Bad MemType", kSourceName, __LINE__);
    return block;
  }
  gMemTypeCounters[memType].fetch_add(bytes);
  // GlobalAlloc is called without GMEM_ZEROINIT, so blocks of the other classes start with
  // undefined contents.
  if (IsClearedMemType(memType)) FastMemZero(block, static_cast<DWORD>(bytes));
  return block;
}

LONG MyGlobalFree(void* block, LONG bytes, LONG memType) {
  if (!block) return 0;
  if (bytes < 0) {
    InternalFailure("Negative memory free!", kSourceName, __LINE__);
    return memType;
  }
  HGLOBAL handle = GlobalHandle(block);
  if (!handle) {
    // Not a block of this allocator: freeing it would corrupt the heap.
    InternalFailure("Bad block in MyGlobalFree", kSourceName, __LINE__);
    return 0;
  }
  // The size is known to the system: a wrong size is reported (the counter is
  // still adjusted by the size given, as the caller's bookkeeping says).
  if (GlobalSize(handle) != static_cast<SIZE_T>(bytes))
    InternalFailure("Wrong size in MyGlobalFree", kSourceName, __LINE__);
  // Undoes the one lock that MyGlobalAlloc left on the block; the address must not be used from
  // here on.
  GlobalUnlock(handle);
  GlobalFree(handle);
  if (memType < 0 || memType >= kMemTypeCount) {
    InternalFailure("Bad MemType", kSourceName, __LINE__);
    return memType;
  }
  gMemTypeCounters[memType].fetch_sub(bytes);
  return memType;
}
