/*
 * Hands out handles, which are pointers to master records taken from a free list, and plain fixed
 * blocks that have no record. NewHandle joins a record to a global block, the size calls may
 * replace that block, and DisposeHandle frees it and returns the record to the list. Handle calls
 * test their argument with IsValidHandle before touching the record. Results go to one shared
 * error variable, which callers read with MemError. There is no locking between threads.
 */
#include "kestrom/platform/Memory.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "host/kernel/Memory.h"

namespace {

int32_t gMemError = noErr;

// The zone header: first word 0, second word the head of the free list.
uintptr_t gZoneHeader[2] = {0, 0};
uintptr_t gZoneStart = 0;
uintptr_t gZoneLimit = 0;
bool gZoneBoundsSet = false;

// Every block of master records ever allocated, sorted by address.
std::vector<MasterRecord*>& MasterBlocks() {
  // Built on first use, so a handle made while another file's static objects are set up finds the
  // list ready.
  static std::vector<MasterRecord*> blocks;
  return blocks;
}

MasterRecord* FreeHead() { return reinterpret_cast<MasterRecord*>(gZoneHeader[1]); }
void SetFreeHead(MasterRecord* m) { gZoneHeader[1] = reinterpret_cast<uintptr_t>(m); }

// True when the address is the start of a master record of one of our blocks.
bool IsMasterRecord(const MasterRecord* h) {
  const std::vector<MasterRecord*>& blocks = MasterBlocks();
  // upper_bound finds the first block above the address, so the block before it is the only one
  // that can hold the address. With 32-byte records an offset of 64 is the third record, while 70
  // falls inside a record and is refused. This relies on the list staying sorted.
  auto it = std::upper_bound(blocks.begin(), blocks.end(), h, std::less<const MasterRecord*>());
  if (it == blocks.begin()) return false;
  const MasterRecord* base = *(it - 1);
  uintptr_t offset = reinterpret_cast<uintptr_t>(h) - reinterpret_cast<uintptr_t>(base);
  return offset < kMastersPerBlock * sizeof(MasterRecord) && offset % sizeof(MasterRecord) == 0;
}

// Clears n consecutive records and puts them ahead of the free list.
void ReleaseMasterPointers(MasterRecord* first, int n) {
  for (int i = 0; i < n; ++i) {
    MasterRecord& m = first[i];
    m.data = nullptr;
    m.size = 0;
    m.flags = 0;
    m.marker = 0;
    // The records are chained in address order and the last one leads to the old head. A record
    // just freed is thus the first to be handed out again, so a handle must not be used after its
    // disposal.
    m.freeLink = i + 1 < n ? &first[i + 1] : FreeHead();
  }
  SetFreeHead(first);
}

MasterRecord* TakeMasterPointer() {
  MasterRecord* m = FreeHead();
  if (!m) return nullptr;
  SetFreeHead(m->freeLink);
  m->freeLink = nullptr;
  m->marker = kMasterMarker;
  return m;
}

bool EnsureMasterPointers() {
  if (!FreeHead()) MoreMasters();
  return FreeHead() != nullptr;
}

// The caller's data begin 4 bytes into the global block. GlobalFree and GlobalReAlloc need this
// address, not the data address.
char* BlockStart(const MasterRecord* h) { return h->data - 4; }

// size + 4 for GlobalAlloc, or -1 when the size cannot be had.
int64_t BlockBytes(int32_t size) { return size < 0 ? -1 : static_cast<int64_t>(size) + 4; }

int32_t gFigureOverride = 0;

// Half the physical memory as the platform's 32-bit status record gives it
// (capped there), so the figure never exceeds 2 GB.
int32_t MemoryFigure() {
  if (gFigureOverride > 0) return gFigureOverride;
  MEMORYSTATUS status{};
  status.dwLength = sizeof status;
  GlobalMemoryStatus(&status);
  return static_cast<int32_t>(status.dwTotalPhys / 2);
}

}  // namespace

namespace kestrom {
namespace test {
void SetMemoryFigure(int32_t figure) { gFigureOverride = figure; }
}  // namespace test

bool IsValidHandle(Handle h) {
  // The address test stands first, so the flags and marker of a null or foreign pointer are never
  // read.
  return h && IsMasterRecord(h) && (h->flags & kHandleAllocated) && h->marker == kMasterMarker;
}

int FreeMasterCount() {
  int n = 0;
  for (MasterRecord* m = FreeHead(); m; m = m->freeLink) ++n;
  return n;
}

}  // namespace kestrom

using kestrom::IsValidHandle;

int32_t MemError() { return gMemError; }

Handle NewHandle(int32_t size) {
  int64_t bytes = BlockBytes(size);
  if (bytes < 0 || !EnsureMasterPointers()) {
    gMemError = memFullErr;
    return nullptr;
  }
  // A size of 0 still asks for 4 bytes, so an empty handle has a block and a data address that is
  // not null.
  HGLOBAL block = GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes));
  if (!block) {
    gMemError = memFullErr;
    return nullptr;
  }
  // The record is taken after the block is had, so a failed allocation leaves the free list as it
  // was.
  MasterRecord* m = TakeMasterPointer();
  if (!m) {
    GlobalFree(block);
    gMemError = memFullErr;
    return nullptr;
  }
  m->size = size;
  m->data = static_cast<char*>(block) + 4;
  m->flags = kHandleAllocated;
  gMemError = noErr;
  return m;
}

Handle NewHandleClear(int32_t size) {
  Handle h = NewHandle(size);
  if (h) std::memset(h->data, 0, static_cast<size_t>(size));
  return h;
}

void DisposeHandle(Handle h) {
  // Disposing of a null or already freed handle counts as success and changes nothing else.
  gMemError = noErr;
  if (!IsValidHandle(h)) return;
  if (h->data) GlobalFree(BlockStart(h));
  ReleaseMasterPointers(h, 1);
}

int32_t GetHandleSize(Handle h) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return h->size;
}

void ReallocateHandle(Handle h, int32_t size) {
  if (!IsValidHandle(h)) return;
  // SetHandleSize passes on only handles without data and this function only handles with data, so
  // the two cannot call each other endlessly.
  if (h->data) {
    SetHandleSize(h, size);
    return;
  }
  int64_t bytes = BlockBytes(size);
  HGLOBAL block = bytes < 0 ? nullptr : GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(bytes));
  if (!block) {
    gMemError = memFullErr;
    return;
  }
  h->data = static_cast<char*>(block) + 4;
  h->size = size;
  gMemError = noErr;
}

void SetHandleSize(Handle h, int32_t size) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return;
  }
  if (!h->data) {
    ReallocateHandle(h, size);
    return;
  }
  gMemError = noErr;
  if (size == h->size) return;
  int64_t bytes = BlockBytes(size);
  if (bytes < 0) {
    gMemError = memFullErr;
    return;
  }
  // A locked block is resized in place or not at all; an unlocked one may move.
  UINT flags = (h->flags & kHandleLocked) ? 0 : GMEM_MOVEABLE;
  // Bytes gained by growing are not cleared. On success the data may lie elsewhere, so callers
  // must read the data address again; on failure the old block and size stay in force.
  HGLOBAL block = GlobalReAlloc(BlockStart(h), static_cast<SIZE_T>(bytes), flags);
  if (!block) {
    gMemError = memFullErr;
    return;
  }
  h->data = static_cast<char*>(block) + 4;
  h->size = size;
}

// Locks are not counted: one HUnlock undoes any number of HLock calls. Nested users save the flags
// with LockAndGetState and put them back with HSetState.
Handle HLock(Handle h) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return h;
  }
  h->flags |= kHandleLocked;
  gMemError = noErr;
  return h;
}

Handle HUnlock(Handle h) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return h;
  }
  h->flags &= static_cast<uint8_t>(~kHandleLocked);
  gMemError = noErr;
  return h;
}

uint8_t HGetState(Handle h) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return 0;
  }
  gMemError = noErr;
  return h->flags;
}

void HSetState(Handle h, uint8_t flags) {
  if (!IsValidHandle(h)) {
    gMemError = nilHandleErr;
    return;
  }
  // The whole byte is replaced, the allocated bit included, so pass a value that HGetState or
  // LockAndGetState returned. A value without bit 0 makes IsValidHandle refuse the handle from
  // then on.
  h->flags = flags;
  gMemError = noErr;
}

void HNoPurge(Handle) { gMemError = noErr; }

uint8_t LockAndGetState(Handle h) {
  uint8_t state = HGetState(h);
  HLock(h);
  return state;
}

Ptr NewPtr(int32_t size) {
  // The pointer is the start of the global block itself, without the 4 bytes a handle's data has
  // before it, so DisposePtr and the data of a handle must not be mixed. A success leaves the
  // error variable as it was; test the pointer instead.
  HGLOBAL block = size < 0 ? nullptr : GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(size));
  if (!block) gMemError = memFullErr;
  return static_cast<Ptr>(block);
}

Ptr NewPtrClear(int32_t size) {
  HGLOBAL block = size < 0 ? nullptr : GlobalAlloc(GPTR, static_cast<SIZE_T>(size));
  if (!block) gMemError = memFullErr;
  return static_cast<Ptr>(block);
}

void SetPtrSize(Ptr p, int32_t size) {
  // With flags of 0 the block is not moved, because the caller holds the bare address and would
  // not learn of a new one.
  if (!p || size < 0 || !GlobalReAlloc(p, static_cast<SIZE_T>(size), 0)) gMemError = memFullErr;
}

void DisposePtr(Ptr p) {
  if (p) GlobalFree(p);
}

int32_t AvailableMemory() { return MemoryFigure(); }
int32_t MaxBlock() { return MemoryFigure(); }

int32_t FreeMem(int32_t* grow) {
  if (grow) *grow = 0;
  return MemoryFigure();
}

void PurgeSpace(int32_t* total, int32_t* contiguous) {
  int32_t figure = MemoryFigure();
  if (total) *total = figure;
  if (contiguous) *contiguous = figure;
}

uintptr_t ZoneStart() { return gZoneStart; }
uintptr_t ZoneLimit() { return gZoneLimit; }

void InitApplicationZone() {
  int32_t figure = MemoryFigure();
  // The bounds are fixed by the first call. They are figures only: the limit is the header's
  // address plus the memory figure, and nothing is reserved between them.
  if (!gZoneBoundsSet) {
    gZoneStart = reinterpret_cast<uintptr_t>(&gZoneHeader[0]);
    gZoneLimit = gZoneStart + static_cast<uint32_t>(figure);
    gZoneBoundsSet = true;
  }
  InitZone();
  // Set after InitZone, which ends by clearing the error.
  gMemError = figure == 0 ? memFullErr : noErr;
}

void InitZone() {
  gZoneHeader[0] = 0;
  // Only the free list is dropped. The blocks stay in the sorted list, so handles in use remain
  // valid.
  SetFreeHead(nullptr);
  MoreMasters();
  gMemError = noErr;
}

void MoreMasters() {
  HGLOBAL block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, kMastersPerBlock * sizeof(MasterRecord));
  if (!block) {
    gMemError = memFullErr;
    return;
  }
  MasterRecord* first = static_cast<MasterRecord*>(block);
  std::vector<MasterRecord*>& blocks = MasterBlocks();
  // Inserting in sorted position keeps the search in IsMasterRecord correct.
  blocks.insert(std::upper_bound(blocks.begin(), blocks.end(), first, std::less<MasterRecord*>()), first);
  ReleaseMasterPointers(first, kMastersPerBlock);
}
