// Relocatable memory handles in the manner of a classic toolbox memory
// manager, and fixed blocks.
//
// A Handle points to a master record; the record holds the address of the
// caller's data, which may move when an unlocked handle is resized. Master
// records come 64 at a time from blocks that are never freed, so a stale
// handle can always be tested. A handle that lies in none of those blocks is
// refused without reading it.
#pragma once

#include <cstdint>

// Fields and order as the toolbox lays them out; the two address fields are
// native pointers in this 64-bit program.
struct MasterRecord {
  char* data;               // first byte of the caller's data, or null
  int32_t size;             // the caller's size in bytes
  MasterRecord* freeLink;   // next free record while the record is free
  uint8_t flags;            // bit 0 allocated, bit 7 locked, others the caller's
  uint8_t marker;           // 123 ('{') while in use, 0 while free
};

typedef MasterRecord* Handle;
typedef char* Ptr;

constexpr int32_t noErr = 0;
constexpr int32_t memFullErr = -108;
constexpr int32_t nilHandleErr = -109;

constexpr uint8_t kHandleAllocated = 0x01;
constexpr uint8_t kHandleLocked = 0x80;
constexpr uint8_t kMasterMarker = 123;
constexpr int kMastersPerBlock = 64;

// The result of the last memory call that sets it: 0, -108 or -109.
int32_t MemError();

Handle NewHandle(int32_t size);
Handle NewHandleClear(int32_t size);
void DisposeHandle(Handle h);
int32_t GetHandleSize(Handle h);
void SetHandleSize(Handle h, int32_t size);
void ReallocateHandle(Handle h, int32_t size);
Handle HLock(Handle h);
Handle HUnlock(Handle h);
uint8_t HGetState(Handle h);
void HSetState(Handle h, uint8_t flags);
void HNoPurge(Handle h);
// The flags as they were before the handle was locked.
uint8_t LockAndGetState(Handle h);

Ptr NewPtr(int32_t size);
Ptr NewPtrClear(int32_t size);
void SetPtrSize(Ptr p, int32_t size);
void DisposePtr(Ptr p);

// The memory figure: half the physical memory.
int32_t AvailableMemory();
int32_t MaxBlock();
int32_t FreeMem(int32_t* grow);
void PurgeSpace(int32_t* total, int32_t* contiguous);
uintptr_t ZoneStart();
uintptr_t ZoneLimit();
void InitApplicationZone();
void InitZone();
void MoreMasters();

namespace kestrom {
// True when h is a handle in use (not null, a master record, allocated, marked).
bool IsValidHandle(Handle h);
// The number of master records on the free list.
int FreeMasterCount();
namespace test {
// Replaces the free-memory figure (0: the system's again).
void SetMemoryFigure(int32_t figure);
}  // namespace test
}  // namespace kestrom
