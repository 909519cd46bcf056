// Pools of fixed-size entries. Each pool grows by blocks of 50 entries and
// keeps a free list; freed entries are handed out again last-in first-out.
// Pools live in the data model root; an entry is on its pool's free list or
// owned by one list of the data model (or held by its creator).
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/PlayListEntry.h"

struct GlobalInfo;

constexpr int kEntriesPerPoolBlock = 50;

BlockEntry* CreateBlockEntry();
void FreeBlockEntry(BlockEntry* entry);
void FreeBlockEntryList(ListHeader* header, LONG* count);

// `path` and `line` name the caller's source place for its failure reports.
PlayListEntry* CreatePlayListEntry(const char* path, long line);
void FreePlayListEntry(PlayListEntry* entry);
// Releases what the entry owns (effect chains, resampler buffer, plug-in
// graph, extra record, owned object) and clears the whole entry.
void ClearPlayListEntry(PlayListEntry* entry);
// Frees every entry of a list, giving back the user count that an entry
// holds on a channel of an open wave project; sets the count to 0.
void FreePlayListEntries(ListHeader* header, LONG* count);

RubberListEntry* CreateRubberListEntry(const char* path, long line);
void FreeRubberListEntry(RubberListEntry* entry);
void FreeRubberListEntries(ListHeader* header, LONG* count);

PeakPositionListEntry* CreatePeakPositionListEntry(const char* path, long line);
void FreePeakPositionListEntry(PeakPositionListEntry* entry);

// Gives every pool block and descriptor back (at teardown of the root).
void FreeEntryPools(GlobalInfo* root);

// The program-wide serial counter of list entries (for tests of its wrap).
void SetPlayListSerialCounter(LONG value);
