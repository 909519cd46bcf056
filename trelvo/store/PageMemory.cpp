#include "trelvo/store/PageMemory.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PackedSamples.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr const char* kSourceName = "PAGEMEM";
constexpr LONG kRecordClass = 5;
constexpr LONG kMemoryClass = 6;

page_test::WriteObserver gWriteObserver = nullptr;

PageEntry* FirstPage() { return g_GlobalInfo ? FirstEntry<PageEntry>(&g_GlobalInfo->gi_Pages) : nullptr; }

bool IsIdle(const PageEntry* page) { return page->pe_UseCount <= 0; }
bool IsDirty(const PageEntry* page) { return (page->pe_Flags & PE_DIRTY) != 0; }
bool IsByteChannel(const SampleInfo* si) { return si->si_Bits <= 8; }

// Signed and unsigned 8-bit samples differ by 128 (modulo 256): the top bit.
void FlipSignBits(BYTE* memory, LONG bytes) {
  for (LONG i = 0; i < bytes; ++i) memory[i] ^= 0x80;
}

// Bytes of the page's file range that its memory can hold.
LONG PageBytes(const PageEntry* page) {
  LONGLONG bytes = page->pe_FileEnd - page->pe_FileStart;
  if (bytes < 0) return 0;
  return static_cast<LONG>(bytes < page->pe_Size ? bytes : page->pe_Size);
}

// The start of the noise values for a block: rand() x page size / 4 / 32767
// with rand() in 0..32767, at most 16384; the writes of one block add at
// most 32767 to it.
LONG NoiseStart() {
  LONGLONG r = std::rand() & 0x7FFF;
  return static_cast<LONG>(r * kPageSize / 4 / 32767);
}

}  // namespace

namespace page_test {
void SetWriteObserver(WriteObserver observer) { gWriteObserver = observer; }
}  // namespace page_test

PageEntry* PageMemory(int force) {
  GlobalInfo* gi = g_GlobalInfo;
  if (!gi) return nullptr;
  if (!force && gi->gi_PageCount >= gi->gi_PageLimit) return nullptr;
  auto* page = static_cast<PageEntry*>(MyGlobalAlloc(sizeof(PageEntry), kRecordClass, 0));
  if (!page) {
    InternalFailure("No memory for PE", kSourceName, __LINE__);
    return nullptr;
  }
  std::memset(static_cast<void*>(page), 0, sizeof *page);
  page->pe_Memory = static_cast<BYTE*>(MyGlobalAlloc(kPageSize, kMemoryClass, 0));
  if (!page->pe_Memory) {
    if (force) InternalFailure("No memory for PageMemory!", kSourceName, __LINE__);
    MyGlobalFree(page, sizeof(PageEntry), kRecordClass);
    return nullptr;
  }
  std::memset(page->pe_Memory, 0, kPageSize);
  page->pe_Size = kPageSize;
  if (!AddListTail(&gi->gi_Pages, page, &gi->gi_PageCount)) {
    MyGlobalFree(page->pe_Memory, kPageSize, kMemoryClass);
    MyGlobalFree(page, sizeof(PageEntry), kRecordClass);
    return nullptr;
  }
  return page;
}

void FreePageMemory(PageEntry* page) {
  if (!page) return;
  if (page->pe_Memory) MyGlobalFree(page->pe_Memory, page->pe_Size, kMemoryClass);
  MyGlobalFree(page, sizeof(PageEntry), kRecordClass);
  if (g_GlobalInfo && g_GlobalInfo->gi_PageCount > 0) --g_GlobalInfo->gi_PageCount;
}

PageEntry* GetPage() {
  GlobalInfo* gi = g_GlobalInfo;
  if (!gi) return nullptr;
  CPageLock lock;
  if (!lock.IsHeld()) return nullptr;
  // 1. A page that belongs to no channel.
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p))
    if (IsIdle(p) && !p->pe_Owner) return p;
  // 2. A new page within the limit.
  if (PageEntry* p = PageMemory(0)) return p;
  // 3. The least recently released idle page (the oldest stamp; the counter
  // only grows, so the age is the unsigned difference).
  PageEntry* best = nullptr;
  DWORD bestAge = 0;
  const DWORD now = static_cast<DWORD>(gi->gi_PageReleases);
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p)) {
    if (!IsIdle(p)) continue;
    DWORD age = now - static_cast<DWORD>(p->pe_ReleaseStamp);
    if (age == 0) continue;
    if (!best || age > bestAge) {
      best = p;
      bestAge = age;
    }
  }
  if (best && (!IsDirty(best) || WritePageChain(best))) return best;
  return PageMemory(1);
}

int AllocPage(VPointer* pointer) {
  if (!pointer || !pointer->vp_Block || !pointer->vp_SI) {
    InternalFailure("No BP in AllocPage", kSourceName, __LINE__);
    return 0;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  BlockEntry* block = pointer->vp_Block;
  SampleInfo* si = pointer->vp_SI;
  pointer->vp_Noise = &g_DitherNoise[NoiseStart()];
  pointer->vp_Page = nullptr;
  if (block->be_Flags & BE_OWNS_MEMORY) {
    if (block->be_Memory) return 1;
    InternalFailure("Page has no memory", kSourceName, __LINE__);
    return 0;
  }
  PageEntry* page = FindthisPage(pointer);
  if (!page) {
    page = GetPage();
    if (!page) {
      InternalFailure("No GetPage in AllocPage", kSourceName, __LINE__);
      return 0;
    }
    if (!page->pe_Memory) {
      InternalFailure("Page has no memory", kSourceName, __LINE__);
      return 0;
    }
    LONG bytes = block->be_Bytes < page->pe_Size ? block->be_Bytes : page->pe_Size;
    // The page starts clean, so that a block that is not read (or whose read
    // fails) never shows another block's samples.
    std::memset(page->pe_Memory, 0, static_cast<size_t>(page->pe_Size));
    if (!(block->be_Flags & BE_NO_FILE_DATA) && bytes > 0) {
      // A packed 24-bit file holds 3 bytes where the page holds a float.
      const bool packed = IsPacked24Channel(si);
      const LONG samples = bytes / 4;
      if (packed ? ReadSampleData(si, page->pe_Memory, samples * 3, static_cast<LONGLONG>(block->be_First) * 3)
                 : ReadSampleData(si, page->pe_Memory, bytes, block->be_StartOffset)) {
        if (packed) Unpack24ToFloats(page->pe_Memory, reinterpret_cast<float*>(page->pe_Memory), samples);
        if (IsByteChannel(si)) FlipSignBits(page->pe_Memory, bytes);
      } else {
        block->be_Flags |= BE_READ_FAILED;
        std::memset(page->pe_Memory, 0, static_cast<size_t>(page->pe_Size));
      }
    }
    page->pe_Owner = si;
    page->pe_Flags = 0;
    page->pe_BlockFirst = block->be_First;
    page->pe_BlockEnd = block->be_End;
    page->pe_FileStart = block->be_StartOffset;
    page->pe_FileEnd = block->be_EndOffset;
  }
  page->pe_Block = block;
  block->be_Memory = page->pe_Memory;
  block->be_Page = page;
  ++page->pe_UseCount;
  page->pe_Flags |= pointer->vp_Access;
  pointer->vp_Page = page;
  return 1;
}

void FreePage(VPointer* pointer) {
  if (!pointer) {
    InternalFailure("No BP in FreePage", kSourceName, __LINE__);
    return;
  }
  if (!pointer->vp_Block) {
    InternalFailure("FreePage: BlockEntry Pointer is Zero", kSourceName, __LINE__);
    return;
  }
  PageEntry* page = pointer->vp_Page;
  if (!page) {
    // A RAM block holds no page; a failed entry holds no claim to give back.
    if (!(pointer->vp_Block->be_Flags & BE_OWNS_MEMORY) && !pointer->vp_Failed)
      InternalFailure("No Page", kSourceName, __LINE__);
    return;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return;
  if (page->pe_UseCount > 0) --page->pe_UseCount;
  if (page->pe_UseCount == 0 && g_GlobalInfo) page->pe_ReleaseStamp = g_GlobalInfo->gi_PageReleases++;
  pointer->vp_Page = nullptr;
}

int RenewPageClaim(VPointer* pointer) {
  BlockEntry* block = pointer ? pointer->vp_Block : nullptr;
  if (!block || pointer->vp_Failed) return 0;
  PageEntry* page = pointer->vp_Page;
  if (block->be_Flags & BE_OWNS_MEMORY) {
    if (page || !block->be_Memory) return 0;
  } else if (!page || page->pe_Block != block || block->be_Page != page || page->pe_UseCount <= 0 ||
             block->be_Memory != page->pe_Memory || page->pe_Owner != pointer->vp_SI ||
             page->pe_BlockFirst != block->be_First || page->pe_BlockEnd != block->be_End) {
    return 0;
  }
  pointer->vp_Noise = &g_DitherNoise[NoiseStart()];
  if (page) page->pe_Flags |= pointer->vp_Access;
  return 1;
}

PageEntry* FindthisPage(VPointer* pointer) {
  if (!pointer || !pointer->vp_Block) {
    InternalFailure("No BP in FindthisPage", kSourceName, __LINE__);
    return nullptr;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return nullptr;
  const BlockEntry* block = pointer->vp_Block;
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p))
    if (p->pe_Owner == pointer->vp_SI && p->pe_BlockFirst == block->be_First && p->pe_BlockEnd == block->be_End)
      return p;
  return nullptr;
}

int WritePage(PageEntry* page) {
  if (!page) {
    InternalFailure("No PageEntry in WritePage", kSourceName, __LINE__);
    return 0;
  }
  SampleInfo* si = page->pe_Owner;
  if (!si || !page->pe_Memory) return 0;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  const LONG bytes = PageBytes(page);
  if (gWriteObserver) gWriteObserver(page);
  // 8-bit files hold unsigned samples; the page goes back to signed whatever
  // the write did.
  const bool byteChannel = IsByteChannel(si);
  if (byteChannel) FlipSignBits(page->pe_Memory, bytes);
  int ok = 1;
  if (IsPacked24Channel(si)) {
    // The floats go to the file packed; the page keeps them as they are.
    const LONG samples = bytes / 4;
    static std::vector<BYTE> packed;  // used under the page lock only
    packed.resize(static_cast<size_t>(samples) * 3);
    PackFloatsTo24(reinterpret_cast<const float*>(page->pe_Memory), packed.data(), samples);
    if (samples > 0) ok = WritePosition(si, packed.data(), samples * 3, page->pe_FileStart / 4 * 3);
  } else if (bytes > 0) {
    ok = WritePosition(si, page->pe_Memory, bytes, page->pe_FileStart);
  }
  if (byteChannel) FlipSignBits(page->pe_Memory, bytes);
  if (!ok) {
    if (!(si->si_Flags2 & (SF2_IO_ERROR | SF2_QUIET_IO)))
      InternalFailure("WritePosition in WritePage", kSourceName, __LINE__);
    si->si_Flags2 |= SF2_IO_ERROR;
    return 0;
  }
  page->pe_Flags &= ~static_cast<DWORD>(PE_DIRTY);
  if (page->pe_Block) page->pe_Block->be_Flags &= ~static_cast<DWORD>(BE_NO_FILE_DATA);
  return 1;
}

int WritePageChain(PageEntry* page) {
  if (!page) {
    InternalFailure("No PageEntry in WritePage", kSourceName, __LINE__);
    return 0;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  SampleInfo* owner = page->pe_Owner;
  auto neighbour = [owner](const PageEntry* except, auto matches) -> PageEntry* {
    for (PageEntry* q = FirstPage(); q; q = NextEntry(q))
      if (q != except && q->pe_Owner == owner && IsDirty(q) && IsIdle(q) && matches(q)) return q;
    return nullptr;
  };
  // Back to the first page of the run of dirty idle pages that ends where
  // this one begins (at most one step per page, whatever the ranges are).
  PageEntry* first = page;
  for (LONG steps = g_GlobalInfo ? g_GlobalInfo->gi_PageCount : 0; steps > 0; --steps) {
    const LONGLONG start = first->pe_FileStart;
    PageEntry* before = neighbour(page, [start](const PageEntry* q) { return q->pe_FileEnd == start; });
    if (!before || before == first) break;
    first = before;
  }
  // Then forward in ascending file order, through this page and on along
  // the dirty idle pages that begin where the last one written ends.
  bool pageWritten = false;
  for (PageEntry* cur = first; cur;) {
    if (!WritePage(cur)) return 0;
    if (cur == page) pageWritten = true;
    const LONGLONG end = cur->pe_FileEnd;
    if (!pageWritten && page->pe_FileStart == end)
      cur = page;
    else
      cur = neighbour(page, [end](const PageEntry* q) { return q->pe_FileStart == end; });
  }
  return 1;
}

int FreeAllPagesForSI(SampleInfo* si) {
  if (!si) {
    InternalFailure("No SI in FreeAllPagesForSI", kSourceName, __LINE__);
    return 0;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  // Every page is detached, also behind a dirty one: no page may stay with a
  // channel that is going away.
  int result = 1;
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p)) {
    if (p->pe_Owner != si) continue;
    if (!IsIdle(p)) InternalFailure("Page used in FreeAllPagesForSI", kSourceName, __LINE__);
    if (IsDirty(p)) {
      InternalFailure("Page not written in FreeAllPagesForSI", kSourceName, __LINE__);
      result = 0;
    }
    p->pe_Owner = nullptr;
    p->pe_Block = nullptr;
    p->pe_Flags = 0;
    p->pe_BlockFirst = p->pe_BlockEnd = 0;
    p->pe_FileStart = p->pe_FileEnd = 0;
  }
  return result;
}

int WriteAllPagesForSI(ProjektInfo* project, SampleInfo* si) {
  if (!si) {
    InternalFailure("No SI in WriteAllPagesForSI", kSourceName, __LINE__);
    return 0;
  }
  if (!(si->si_Flags & SI_FILE)) return 1;
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  int ok = 1;
  std::vector<PageEntry*> dirty;
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p))
    if (p->pe_Owner == si && IsDirty(p) && IsIdle(p)) dirty.push_back(p);
  for (PageEntry* p : dirty)
    if (p->pe_Owner == si && IsDirty(p) && IsIdle(p) && !WritePageChain(p)) ok = 0;
  if (si->si_Extension) {
    if (!FinishWaveHeader(si, project, -1)) ok = 0;
    FinishPartHeaders(si, si->si_Extension);
  }
  return ok;
}

void WriteAllPagesOfProject(ProjektInfo* project) {
  if (!project || (project->pi_Status & PS_READ_ONLY)) return;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    si->si_Rate = project->pi_Rate;
    WriteAllPagesForSI(project, si);
    if (si->si_Overview) WriteAllPagesForSI(project, si->si_Overview);
  }
}

namespace {

// The blocks of a channel follow each other without gaps, in sample order,
// and only ever leave the list from its end. A walk that runs on from
// where it last ended (a pass through a file asks for one position after
// the next) may start at the block found last, as long as no block left
// any list since.
std::atomic<uint64_t> gBlockListGeneration{1};
struct LastBlockFound {
  const SampleInfo* si = nullptr;
  BlockEntry* block = nullptr;
  uint64_t generation = 0;
};
// A few channels at once: a pass reads one channel while it writes another
// and that channel's overview.
constexpr int kLastBlocksKept = 4;
thread_local LastBlockFound tLastBlocks[kLastBlocksKept];
thread_local int tNextLastBlock = 0;

}  // namespace

void BlockListChanged() { gBlockListGeneration.fetch_add(1, std::memory_order_acq_rel); }

BlockEntry* FindPageForPosition(SampleInfo* si, LONGLONG sample) {
  if (!si || sample < 0 || sample >= si->si_Length) return nullptr;
  const uint64_t generation = gBlockListGeneration.load(std::memory_order_acquire);
  BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks);
  LastBlockFound* slot = nullptr;
  for (LastBlockFound& last : tLastBlocks)
    if (last.si == si) slot = &last;
  if (slot && slot->generation == generation && slot->block && slot->block->be_First <= sample) b = slot->block;
  if (!slot) {
    slot = &tLastBlocks[tNextLastBlock];
    tNextLastBlock = (tNextLastBlock + 1) % kLastBlocksKept;
  }
  for (; b; b = NextEntry(b))
    if (sample < b->be_End) {
      *slot = LastBlockFound{si, b, generation};
      return b;
    }
  return nullptr;
}

void MarkPagesInSpan(SampleInfo* si, LONGLONG first, LONGLONG last) {
  if (!si) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b))
    if (b->be_First >= first && static_cast<LONGLONG>(b->be_End) - 1 <= last) b->be_Flags |= BE_NO_FILE_DATA;
}

void InvalidatePagesInSpan(SampleInfo* si, LONGLONG first, LONGLONG last) {
  if (!si) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b))
    if (b->be_First <= last && static_cast<LONGLONG>(b->be_End) - 1 >= first)
      b->be_Flags &= ~static_cast<DWORD>(BE_NO_FILE_DATA);
}

void MarkProjectSpan(ProjektInfo* project, LONGLONG firstFrame, LONGLONG lastFrame) {
  if (!project) return;
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si)) {
    LONGLONG channels = si->si_Channels > 0 ? si->si_Channels : 1;
    MarkPagesInSpan(si, firstFrame * channels, lastFrame * channels);
  }
}

PageEntry* FindPageOfBlock(SampleInfo* si, BlockEntry* block) {
  if (!si || !block) return nullptr;
  CPageLock lock;
  if (!lock.IsHeld()) return nullptr;
  for (PageEntry* p = FirstPage(); p; p = NextEntry(p))
    if (p->pe_Owner == si && p->pe_BlockFirst == block->be_First && p->pe_BlockEnd == block->be_End) return p;
  return nullptr;
}

void ShrinkPageList(int keep) {
  GlobalInfo* gi = g_GlobalInfo;
  if (!gi) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  PageEntry* p = FirstPage();
  while (p && gi->gi_PageCount > keep) {
    PageEntry* next = NextEntry(p);
    if (IsIdle(p) && !(p->pe_Owner && IsDirty(p) && !WritePageChain(p))) {
      if (RemoveListEntry(p, nullptr)) FreePageMemory(p);
    }
    p = next;
  }
}

void FreeAllPages() {
  GlobalInfo* gi = g_GlobalInfo;
  if (!gi) return;
  CPageLock lock;
  if (!lock.IsHeld()) return;
  while (ListNode* n = RemoveListHead(&gi->gi_Pages, nullptr)) FreePageMemory(static_cast<PageEntry*>(n));
  gi->gi_PageCount = 0;
}
