// Memory: the global and local heap functions, virtual memory, the memory
// status and the pointer probes.
//
// A global block never moves while it lives (GlobalReAlloc moves it only
// where the platform allows: a movable block that is not locked, or with
// GMEM_MOVEABLE). A fixed block's handle is its address; a movable block's
// handle is a separate value. Every handle and pointer passed in is looked up
// in the registry of live blocks first: a bad, freed or foreign one is refused
// with ERROR_INVALID_HANDLE, never dereferenced.
#pragma once

#include "host/base/Errors.h"
#include "host/base/Types.h"

#ifndef ERROR_NOT_LOCKED
#define ERROR_NOT_LOCKED 158L
#endif
#ifndef ERROR_INVALID_ADDRESS
#define ERROR_INVALID_ADDRESS 487L
#endif

// ---- Global and local heap -----------------------------------------------------

#define GMEM_FIXED 0x0000
#define GMEM_MOVEABLE 0x0002
#define GMEM_NOCOMPACT 0x0010
#define GMEM_NODISCARD 0x0020
#define GMEM_ZEROINIT 0x0040
#define GMEM_MODIFY 0x0080
#define GMEM_DISCARDABLE 0x0100
#define GMEM_SHARE 0x2000
#define GMEM_DDESHARE 0x2000
#define GHND (GMEM_MOVEABLE | GMEM_ZEROINIT)
#define GPTR (GMEM_FIXED | GMEM_ZEROINIT)
#define GMEM_LOCKCOUNT 0x00FF
#define GMEM_INVALID_HANDLE 0x8000

#define LMEM_FIXED 0x0000
#define LMEM_MOVEABLE 0x0002
#define LMEM_ZEROINIT 0x0040
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)
#define LHND (LMEM_MOVEABLE | LMEM_ZEROINIT)

// NULL with ERROR_NOT_ENOUGH_MEMORY when the memory is not there.
HGLOBAL GlobalAlloc(UINT flags, SIZE_T bytes);
// The block's address (a fixed block's lock count stays 0).
LPVOID GlobalLock(HGLOBAL memory);
// TRUE while the block stays locked; FALSE with ERROR_SUCCESS when the count
// reached 0, with ERROR_NOT_LOCKED when it was not locked.
BOOL GlobalUnlock(HGLOBAL memory);
// The handle of a block from its address (NULL for an address of no block).
HGLOBAL GlobalHandle(LPCVOID pointer);
// NULL on success, the handle on failure.
HGLOBAL GlobalFree(HGLOBAL memory);
// The size asked for (0 for a bad handle).
SIZE_T GlobalSize(HGLOBAL memory);
// Without GMEM_MOVEABLE a fixed or locked block changes size in place or not
// at all; GMEM_MODIFY changes only the flags. Returns the (possibly new)
// handle, NULL on failure with the block unchanged.
HGLOBAL GlobalReAlloc(HGLOBAL memory, SIZE_T bytes, UINT flags);
// The lock count in the low byte; GMEM_INVALID_HANDLE for a bad handle.
UINT GlobalFlags(HGLOBAL memory);

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
// NULL on success, the handle on failure.
HLOCAL LocalFree(HLOCAL memory);

// ---- Virtual memory ------------------------------------------------------------

#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
#define MEM_RELEASE 0x00008000
#define MEM_FREE 0x00010000
#define MEM_PRIVATE 0x00020000
#define MEM_MAPPED 0x00040000
#define MEM_IMAGE 0x01000000
#define MEM_LARGE_PAGES 0x20000000

#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40

typedef struct _MEMORY_BASIC_INFORMATION {
  LPVOID BaseAddress;
  LPVOID AllocationBase;
  DWORD AllocationProtect;
  SIZE_T RegionSize;
  DWORD State;
  DWORD Protect;
  DWORD Type;
} MEMORY_BASIC_INFORMATION, *PMEMORY_BASIC_INFORMATION;

// Reservations are aligned to 64 KB, commits to pages; committed memory reads
// as zero when first committed.
LPVOID VirtualAlloc(LPVOID address, SIZE_T size, DWORD allocationType, DWORD protect);
// MEM_LARGE_PAGES (with MEM_RESERVE | MEM_COMMIT and a size that is a multiple
// of GetLargePageMinimum) aligns the region to a large page and marks it for
// the kernel's transparent huge pages, which it uses where it has them (the
// call does not fail for want of them).
SIZE_T GetLargePageMinimum();
// MEM_RELEASE takes the reservation's base and size 0 and frees all of it;
// MEM_DECOMMIT returns the pages of a range to reserved.
BOOL VirtualFree(LPVOID address, SIZE_T size, DWORD freeType);
BOOL VirtualProtect(LPVOID address, SIZE_T size, DWORD newProtect, PDWORD oldProtect);
// Describes the run of pages with the same state from `address` on. Outside
// VirtualAlloc's reservations it reports the process's mappings as
// committed (MEM_IMAGE for mapped files) and unmapped space as MEM_FREE.
SIZE_T VirtualQuery(LPCVOID address, PMEMORY_BASIC_INFORMATION buffer, SIZE_T length);

// ---- Memory status ---------------------------------------------------------------

// The sizes are 32-bit as on the 32-bit platform and each is capped at
// 2 GB - 1, so that no size computed from them wraps. The paging file is
// memory plus swap.
typedef struct _MEMORYSTATUS {
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORD dwTotalPhys;
  DWORD dwAvailPhys;
  DWORD dwTotalPageFile;
  DWORD dwAvailPageFile;
  DWORD dwTotalVirtual;
  DWORD dwAvailVirtual;
} MEMORYSTATUS, *LPMEMORYSTATUS;

void GlobalMemoryStatus(LPMEMORYSTATUS status);

// ---- Pointer probes --------------------------------------------------------------

// TRUE when some byte of the range cannot be read (written). Probes one byte
// per page for real; the write probe stores back the byte it read, atomically.
BOOL IsBadReadPtr(const void* pointer, UINT_PTR size);
BOOL IsBadWritePtr(LPVOID pointer, UINT_PTR size);

namespace host::test {
// After `after` further successful calls, the next `count` GlobalAlloc calls
// fail with ERROR_NOT_ENOUGH_MEMORY (a count of 0 stops it).
void FailGlobalAllocs(int count, int after = 0);
}  // namespace host::test
