// Page memory: a program-wide pool of 65536-byte pages lent to the blocks of
// file-stored channels that sample pointers stand on. A page is filled from
// the channel's file when its block is entered, written back when it is dirty
// and needed elsewhere or when the channel is saved, and reused by least-recent
// release. The pool lives in the data model root.
#pragma once

#include "host/base/Types.h"
#include "trelvo/store/Lists.h"

struct SampleInfo;
struct BlockEntry;
struct ProjektInfo;
struct VPointer;

constexpr LONG kPageSize = 65536;

enum : DWORD { PE_DIRTY = 0x2 };

struct PageEntry : ListNode {
  BYTE* pe_Memory;
  LONG pe_Size;
  SampleInfo* pe_Owner;  // null: the page belongs to no channel
  DWORD pe_Flags;        // PE_DIRTY, and the access flags of the pointers that entered it
  LONG pe_UseCount;
  LONG pe_BlockFirst;
  LONG pe_BlockEnd;
  LONG pe_ReleaseStamp;
  BlockEntry* pe_Block;
  LONGLONG pe_FileStart;
  LONGLONG pe_FileEnd;
};

PageEntry* PageMemory(int force);
void FreePageMemory(PageEntry* page);
PageEntry* GetPage();
int AllocPage(VPointer* pointer);
void FreePage(VPointer* pointer);
// For a pointer that stays on the block it holds: what a FreePage and a new
// AllocPage would give it (a new noise start, its access on the page),
// without looking for the page again. 0, changing nothing, when it holds no
// claim it can keep.
int RenewPageClaim(VPointer* pointer);
PageEntry* FindthisPage(VPointer* pointer);
int WritePage(PageEntry* page);
int WritePageChain(PageEntry* page);
int FreeAllPagesForSI(SampleInfo* si);
int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* si);
void WriteAllPagesOfProject(ProjektInfo* project);
BlockEntry* FindPageForPosition(SampleInfo* si, LONGLONG sample);
// Told whenever blocks leave a channel's list or a channel's list starts
// anew: the block each thread found last is then looked up from the start.
void BlockListChanged();
void MarkPagesInSpan(SampleInfo* si, LONGLONG first, LONGLONG last);
void InvalidatePagesInSpan(SampleInfo* si, LONGLONG first, LONGLONG last);
void MarkProjectSpan(ProjektInfo* project, LONGLONG firstFrame, LONGLONG lastFrame);
// The page that holds a block now, or null (for size changes of a channel).
PageEntry* FindPageOfBlock(SampleInfo* si, BlockEntry* block);
// Releases idle pages from the head of the list until `keep` remain (a dirty
// page is written first and kept when that fails; pages in use stay).
void ShrinkPageList(int keep);
// Frees every page (teardown of the root).
void FreeAllPages();

// The memory of a file-stored block (`be_Memory`) is valid only while a
// sample pointer stands on the block: an idle page may be lent to another
// block at any time.

namespace page_test {
// Called with every page that WritePage is about to write (null: none).
using WriteObserver = void (*)(const PageEntry* page);
void SetWriteObserver(WriteObserver observer);
}  // namespace page_test
