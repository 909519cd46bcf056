/*
 * Supplies the data model with list entries from four pools that share one implementation.
 * TakeEntry and GiveBack do the work for every pool, told by a member pointer which pool of
 * g_GlobalInfo to use and by a PoolKind how large its entries are and what to report. A create
 * function takes the list lock first and keeps it until it returns, so growth, removal and the
 * setting of first values happen under one lock. A freed entry goes back to the free list while
 * its block stays allocated; the blocks themselves are released in FreeEntryPools.
 */
#include "trelvo/store/EntryPools.h"

#include <cstring>
#include <string>

#include "trelvo/AudioEffects/ObjectEffects.h"
#include "trelvo/arrange/ObjectExtra.h"
#include "trelvo/media/FilterGraphs.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr const char* kSourceName = "INTERN";

// One descriptor exists per block and hangs in the pool's ep_Descriptors list. It keeps the
// block's address, which FreePool needs because the free list knows single entries and not where a
// block begins.
struct PoolDescriptor : ListNode {
  void* pd_Block;
  void* pd_BlockEnd;
};

// What differs between the four pools.
struct PoolKind {
  // The distance between entries in a block. The entry type has to begin with its ListNode, since
  // GrowPool links the raw memory of each entry as a node.
  size_t entrySize;
  // Both classes are passed to MyGlobalAlloc and again to MyGlobalFree, so a block goes back under
  // the class it was taken with.
  LONG blockClass;
  LONG descriptorClass;
  const char* noDescriptorText;  // null: no report of its own
  const char* noBlockText;
  const char* growthErrorText;   // null: a failed growth returns null silently
  const char* listErrorText;
  const char* noEntryText;       // freeing a null entry
};

const PoolKind kBlockPool{sizeof(BlockEntry), 3, 4, "No memory for poolinfo", "No memory for poolmemory", nullptr,
                          "List error CreateBlockEntry", "No BlockEntry in FreeBlockEntry"};
const PoolKind kPlayListPool{sizeof(PlayListEntry), 1, 2, "No memory for PLPoolInfo ", "No memory for PLPoolMemory ",
                             "Error in CreatePLPool", "List error in CreatePlayListEntry",
                             "No PlayListEntry in FreePlayListEntry"};
const PoolKind kRubberPool{sizeof(RubberListEntry), 19, 20, "No memory for RLPoolInfo ", "No memory for RLPoolMemory ",
                           "Error in CreateRLPool", "List error in CreateRubberListEntry",
                           "No RubberListEntry in FreeRubberListEntry"};
// A failed block allocation has no text of its own here and shows up through the growth text
// alone; freeing a null entry is silent.
const PoolKind kPeakPositionPool{sizeof(PeakPositionListEntry), 29, 28, "No memory for PPPoolInfo ", nullptr,
                                 "Error in CreatePPPool", "List error in PeakPositionListEntry", nullptr};

// Shared by the whole program and changed under the list lock, so two threads cannot draw the same
// serial.
LONG gPlayListSerial = 0;

void Report(const char* text, const char* path, long line) {
  if (text) InternalFailure(text, path ? path : kSourceName, path ? line : 0);
}

// Adds a block of 50 entries to the pool's free list; the caller holds the list lock.
bool GrowPool(EntryPool& pool, const PoolKind& kind) {
  // The descriptor comes first, so a failed block allocation has just this one piece to undo.
  // Nothing is linked into the pool until both allocations have succeeded.
  auto* d = static_cast<PoolDescriptor*>(MyGlobalAlloc(sizeof(PoolDescriptor), kind.descriptorClass, 0));
  if (!d) {
    Report(kind.noDescriptorText, kSourceName, __LINE__);
    return false;
  }
  LONG bytes = static_cast<LONG>(kind.entrySize * kEntriesPerPoolBlock);
  auto* block = static_cast<unsigned char*>(MyGlobalAlloc(bytes, kind.blockClass, 0));
  if (!block) {
    Report(kind.noBlockText, kSourceName, __LINE__);
    MyGlobalFree(d, sizeof(PoolDescriptor), kind.descriptorClass);
    return false;
  }
  d->pd_Block = block;
  d->pd_BlockEnd = block + bytes;
  AddListTail(&pool.ep_Descriptors, d, &pool.ep_DescriptorCount);
  // Entries are appended in address order, so a fresh block is handed out from its start. With
  // entries of 40 bytes, for example, they would lie at offsets 0, 40, 80 and so on up to 1960.
  for (int i = 0; i < kEntriesPerPoolBlock; ++i)
    AddListTail(&pool.ep_Free, reinterpret_cast<ListNode*>(block + i * kind.entrySize), &pool.ep_FreeCount);
  return true;
}

// Takes an entry from the pool (growing it when empty), or null after
// reporting why.
ListNode* TakeEntry(EntryPool GlobalInfo::*which, const PoolKind& kind, const char* path, long line,
                    CListLock& lock) {
  // The lock belongs to the calling create function, so it is still held while that function fills
  // the entry. A refused lock is reported before the pool is touched.
  if (!lock.IsHeld()) {
    Report((std::string("List lock refused in ") + kind.listErrorText).c_str(), path, line);
    return nullptr;
  }
  if (!g_GlobalInfo) {
    Report(kind.listErrorText, path, line);
    return nullptr;
  }
  EntryPool& pool = g_GlobalInfo->*which;
  if (pool.ep_FreeCount == 0 && !GrowPool(pool, kind)) {
    if (kind.growthErrorText) Report(kind.growthErrorText, path, line);
    return nullptr;
  }
  // The caller's lock already covers this removal. A null result here means that the count and the
  // list disagree, because an empty pool was grown just above.
  ListNode* e = RemoveListHeadUnlocked(&pool.ep_Free, &pool.ep_FreeCount);
  if (!e) Report(kind.listErrorText, path, line);
  return e;
}

// The entry must already be unlinked from its list, because the free list uses the same links.
// Without a root there is no free list, and the call does nothing.
void GiveBack(EntryPool GlobalInfo::*which, const PoolKind& kind, ListNode* entry) {
  if (!entry) {
    Report(kind.noEntryText, kSourceName, __LINE__);
    return;
  }
  if (!g_GlobalInfo) return;
  EntryPool& pool = g_GlobalInfo->*which;
  AddListHead(&pool.ep_Free, entry, &pool.ep_FreeCount);
}

// Releases the blocks whether or not their entries are still in use, so no entry of the pool may
// be touched afterwards.
void FreePool(EntryPool& pool, const PoolKind& kind) {
  while (ListNode* n = RemoveListHead(&pool.ep_Descriptors, &pool.ep_DescriptorCount)) {
    auto* d = static_cast<PoolDescriptor*>(n);
    MyGlobalFree(d->pd_Block, static_cast<LONG>(kind.entrySize * kEntriesPerPoolBlock), kind.blockClass);
    MyGlobalFree(d, sizeof(PoolDescriptor), kind.descriptorClass);
  }
  // The free nodes lay inside the blocks just released, so the list is reset without being walked.
  InitList(&pool.ep_Free, &pool.ep_FreeCount);
}

}  // namespace

// Sets no fields: a reused entry can still carry values of its former use.
BlockEntry* CreateBlockEntry() {
  CListLock lock;
  return static_cast<BlockEntry*>(TakeEntry(&GlobalInfo::gi_BlockPool, kBlockPool, nullptr, 0, lock));
}

void FreeBlockEntry(BlockEntry* entry) { GiveBack(&GlobalInfo::gi_BlockPool, kBlockPool, entry); }

void FreeBlockEntryList(ListHeader* header, LONG* count) {
  if (!header) return;
  while (ListNode* n = RemoveListHead(header, count)) FreeBlockEntry(static_cast<BlockEntry*>(n));
  if (count) *count = 0;
}

PlayListEntry* CreatePlayListEntry(const char* path, long line) {
  CListLock lock;
  auto* e = static_cast<PlayListEntry*>(TakeEntry(&GlobalInfo::gi_PlayListPool, kPlayListPool, path, line, lock));
  if (!e) return nullptr;
  // Clears what the former user left and must come before the defaults below; fields not named
  // there start as 0.
  std::memset(static_cast<void*>(e), 0, sizeof *e);
  e->ple_LowerBound = -30000;
  e->ple_UpperBound = 30000;
  e->ple_Color = 0xFFFFFF;
  e->ple_Volume = 0xFFFF;
  e->ple_Reserved1 = -1;
  e->ple_Reserved24 = 24;
  e->ple_RateFactor = 1.0f;
  e->ple_SourceRateFactor = 1.0f;
  InitEqBands(e->ple_Eq, 4);
  e->ple_Dynamics = g_ObjectDynamicsDefaults;
  // Serials are never 0, also after the counter wraps.
  gPlayListSerial = gPlayListSerial == -1 ? 1 : gPlayListSerial + 1;
  e->ple_Serial = gPlayListSerial;
  // The memset also wiped the header of the embedded point list, so it is set up again as an empty
  // list.
  InitList(&e->ple_Points, &e->ple_PointCount);
  return e;
}

// The releases need the pointers in the entry, so they come before the memset. That also wipes the
// list links, so an entry still in a list would break the chain.
void ClearPlayListEntry(PlayListEntry* entry) {
  if (!entry) return;
  FreeObjectFXChain(entry);
  ResetObjectResampler(&entry->ple_PlayState);
  if (entry->ple_FilterGraph) DestroyFilterGraph(&entry->ple_FilterGraph, 1);
  if (entry->ple_Extra) FreeObjectExtra(entry);
  delete entry->ple_Owned;
  std::memset(static_cast<void*>(entry), 0, sizeof *entry);
}

void FreePlayListEntry(PlayListEntry* entry) {
  if (entry) ClearPlayListEntry(entry);
  GiveBack(&GlobalInfo::gi_PlayListPool, kPlayListPool, entry);
}

void FreePlayListEntries(ListHeader* header, LONG* count) {
  if (!header) return;
  while (ListNode* n = RemoveListHead(header, count)) {
    auto* e = static_cast<PlayListEntry*>(n);
    // The user count is given back here and not in FreePlayListEntry, and it has to happen first
    // because clearing the entry wipes ple_SI. A sample info that is no longer valid is skipped.
    if (e->ple_SI && IsValidSampleInfo(e->ple_SI)) UnLockSample(e->ple_SI);
    FreePlayListEntry(e);
  }
  if (count) *count = 0;
}

RubberListEntry* CreateRubberListEntry(const char* path, long line) {
  CListLock lock;
  auto* e = static_cast<RubberListEntry*>(TakeEntry(&GlobalInfo::gi_RubberPool, kRubberPool, path, line, lock));
  if (!e) return nullptr;
  // Just these two fields get a value; the others are left as the pool hands them out.
  e->rle_Value = 30000;
  e->rle_Factor = 0;
  return e;
}

void FreeRubberListEntry(RubberListEntry* entry) { GiveBack(&GlobalInfo::gi_RubberPool, kRubberPool, entry); }

void FreeRubberListEntries(ListHeader* header, LONG* count) {
  if (!header) return;
  while (ListNode* n = RemoveListHead(header, count)) FreeRubberListEntry(static_cast<RubberListEntry*>(n));
  if (count) *count = 0;
}

PeakPositionListEntry* CreatePeakPositionListEntry(const char* path, long line) {
  CListLock lock;
  auto* e = static_cast<PeakPositionListEntry*>(
      TakeEntry(&GlobalInfo::gi_PeakPositionPool, kPeakPositionPool, path, line, lock));
  if (!e) return nullptr;
  // Values 0 to 4 are not written here, so they can hold those of a former use.
  for (int i = 5; i < 10; ++i) e->ppe_Values[i] = 0;
  e->ppe_Field1 = -1;
  e->ppe_Field2 = -1;
  return e;
}

void FreePeakPositionListEntry(PeakPositionListEntry* entry) {
  GiveBack(&GlobalInfo::gi_PeakPositionPool, kPeakPositionPool, entry);
}

// Works on the root it is given, not on g_GlobalInfo. What play list entries own is not released
// here, so their lists have to be freed before.
void FreeEntryPools(GlobalInfo* root) {
  if (!root) return;
  FreePool(root->gi_BlockPool, kBlockPool);
  FreePool(root->gi_PlayListPool, kPlayListPool);
  FreePool(root->gi_RubberPool, kRubberPool);
  FreePool(root->gi_PeakPositionPool, kPeakPositionPool);
}

// The next entry gets the value after this one: 41 leads to serial 42, and -2 leads to -1 and then
// 1, skipping 0.
void SetPlayListSerialCounter(LONG value) {
  CListLock lock;
  gPlayListSerial = value;
}
