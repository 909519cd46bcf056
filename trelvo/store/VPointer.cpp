/*
 * Moves a pointer through a channel whose samples lie in a list of blocks, with a page of memory
 * claimed for the block it stands on. CreateVPointer links the pointer to the channel and claims
 * the first page; SkipSamples, NextPage, PrevPage and MovePointer change the block, and
 * FreeVPointer gives everything back. Stepping to a neighbouring block goes through LeaveBlock,
 * which finishes the old page before releasing it. When a later block gets no page, the pointer is
 * marked failed and put on a shared block of zeros, so callers can go on without a valid page.
 */
#include "trelvo/store/VPointer.h"

#include <cstring>
#include <vector>

#include "host/base/Format.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/SampleInfo.h"

namespace {

constexpr const char* kSourceName = "VPOINTER";
// The class and size given to MyGlobalFree have to match those of the allocation, so both use
// these constants.
constexpr LONG kPointerClass = 10;
constexpr LONG kScratchClass = 12;

// What a pointer whose block could not be entered stands on: it reads zeros,
// and its writes are dropped by the per-sample operations.
alignas(16) BYTE gZeroBlock[kPageSize];

// Sample sizes in bytes: 8-bit, 16-bit and float.
bool IsKnownType(LONG type) { return type == 1 || type == 2 || type == 4; }

void StandOnZeroBlock(VPointer* p) {
  p->vp_Failed = 1;
  // With no page noted, FreeVPointer will not release one again. The block stays noted, which is
  // why other code has to look at vp_Failed first.
  p->vp_Page = nullptr;
  p->vp_BlockStart = gZeroBlock;
  p->vp_BlockEnd = gZeroBlock + kPageSize;
  p->vp_Current = gZeroBlock;
  p->vp_Noise = g_DitherNoise;
}

// The block's memory range after it was entered.
void TakeBlockMemory(VPointer* p, LONGLONG sample) {
  // Needs the block's memory in place, so it runs after AllocPage or RenewPageClaim succeeded. For
  // 16-bit samples in a block beginning at 1000, sample 1010 lies 20 bytes in. It also clears a
  // former failure.
  BlockEntry* b = p->vp_Block;
  p->vp_Failed = 0;
  p->vp_BlockStart = b->be_Memory;
  p->vp_BlockEnd = b->be_Memory + b->be_Bytes;
  p->vp_Current = b->be_Memory + static_cast<LONGLONG>(p->vp_Type) * (sample - b->be_First);
}

// The memory the pointer's current block has while the pointer stands on it.
BYTE* HeldBlockMemory(const VPointer* p) {
  if (p->vp_Failed || !p->vp_Block) return nullptr;
  // A block either owns its memory or borrows that of the page; null means there is nothing to
  // read.
  if (p->vp_Block->be_Flags & BE_OWNS_MEMORY) return p->vp_Block->be_Memory;
  return p->vp_Page ? p->vp_Page->pe_Memory : nullptr;
}

// One-sided editing of an interleaved stereo disk channel: the protected
// side of a dirty page is put back from the file (a clean page equals it).
void RestoreProtectedChannel(VPointer* p) {
  SampleInfo* si = p->vp_SI;
  PageEntry* page = p->vp_Page;
  if (!si || !page || p->vp_Failed) return;
  if (si->si_Channels != 2 || !(si->si_Flags & SI_FILE)) return;
  if (!(si->si_Flags2 & (SF2_PROTECT_RIGHT | SF2_PROTECT_LEFT))) return;
  if (!(page->pe_Flags & PE_DIRTY)) return;
  // Stays within both the block and the page, whichever is smaller.
  LONG bytes = p->vp_Block->be_Bytes < page->pe_Size ? p->vp_Block->be_Bytes : page->pe_Size;
  if (bytes <= 0) return;
  auto* scratch = static_cast<BYTE*>(MyGlobalAlloc(bytes, kScratchClass, 0));
  if (!scratch) return;
  std::memset(scratch, 0, static_cast<size_t>(bytes));
  // The caller's quiet flag is remembered and put back as it was, while the other flags keep what
  // the read did to them.
  const DWORD quiet = si->si_Flags2 & SF2_QUIET_IO;
  si->si_Flags2 |= SF2_QUIET_IO;
  const bool read = ReadSampleData(si, scratch, bytes, page->pe_FileStart) != 0;
  si->si_Flags2 = (si->si_Flags2 & ~static_cast<DWORD>(SF2_QUIET_IO)) | quiet;
  const LONG size = p->vp_Type;
  // The file holds 8-bit samples unsigned; the page holds them signed.
  if (read && si->si_Bits <= 8)
    for (LONG i = 0; i < bytes; ++i) scratch[i] ^= 0x80;
  // Left samples have even and right samples odd places. With 16-bit samples and the right side
  // protected, the copy touches bytes 2 and 3, then 6 and 7, and leaves the edited left side
  // alone.
  const LONG firstSide = (si->si_Flags2 & SF2_PROTECT_RIGHT) ? 1 : 0;
  if (IsKnownType(size))
    for (LONG at = firstSide * size; at + size <= bytes; at += 2 * size)
      std::memcpy(page->pe_Memory + at, scratch + at, static_cast<size_t>(size));
  MyGlobalFree(scratch, bytes, kScratchClass);
}

// Writes peak values into the overview channel of `si` from overview
// position `position` on. Values beyond the overview's length are folded
// into its last value of the same side (never written past the end).
void WriteOverviewValues(SampleInfo* si, LONGLONG position, std::vector<BYTE>& values, LONGLONG count,
                         VPointer* linked) {
  SampleInfo* overview = si->si_Overview;
  const LONG type = si->si_BytesPerSample;
  const LONG sides = si->si_Channels == 2 ? 2 : 1;
  // Number of values, both sides counted, that the overview still has room for from this position
  // on.
  LONGLONG fit = overview->si_Length - position;
  if (fit <= 0 || count <= 0) return;
  auto valueAt = [&](LONGLONG i) -> float {
    const BYTE* at = values.data() + i * type;
    switch (type) {
      case 1: return static_cast<float>(*reinterpret_cast<const signed char*>(at));
      case 2: {
        SHORT v;
        std::memcpy(&v, at, sizeof v);
        return static_cast<float>(v);
      }
      default: {
        float v;
        std::memcpy(&v, at, sizeof v);
        return v;
      }
    }
  };
  // As floats, values of all three sample types can be compared when folding and handed to
  // WriteSample.
  std::vector<float> peaks(static_cast<size_t>(count));
  for (LONGLONG i = 0; i < count; ++i) peaks[static_cast<size_t>(i)] = valueAt(i);
  if (count > fit) {
    // For stereo the room is made even so that sides do not mix. With 8 values and room for 5, 4
    // are kept: values 4 and 6 fold into index 2, 5 and 7 into index 3, and the largest wins.
    fit -= fit % sides;
    if (fit <= 0) return;
    for (LONGLONG i = fit; i < count; ++i) {
      float& last = peaks[static_cast<size_t>(fit - sides + (i % sides))];
      if (peaks[static_cast<size_t>(i)] > last) last = peaks[static_cast<size_t>(i)];
    }
    count = fit;
  }
  VPointer* writer = nullptr;
  // Reusing the linked pointer saves creating one for each page. If there is none, or it cannot be
  // moved, a temporary one is made and freed at the end.
  if (linked && MovePointer(linked, position))
    writer = linked;
  else
    writer = CreateVPointer(overview, position, VP_WRITE, overview->si_BytesPerSample, kSourceName, __LINE__, 0);
  if (!writer) return;
  for (LONGLONG i = 0; i < count; ++i) WriteSample(writer, peaks[static_cast<size_t>(i)]);
  if (writer != linked) FreeVPointer(writer, kSourceName, __LINE__);
}

// The overview values of `count` samples at `data` (the channel's type),
// beginning at sample `firstSample`.
void BuildOverviewFor(SampleInfo* si, LONGLONG firstSample, LONGLONG count, const void* data, VPointer* linked) {
  SampleInfo* overview = si ? si->si_Overview : nullptr;
  if (!overview || overview->si_Length <= 0 || !data || count <= 0) return;
  const LONG type = si->si_BytesPerSample;
  if (!IsKnownType(type)) return;
  const LONG interleave = si->si_Channels == 2 ? 2 : 1;
  LONGLONG position = firstSample / kOverviewFactor;
  // Positions and counts cover both sides, so they are rounded down to even numbers to begin on a
  // left value: position 7 becomes 6, and a count of 9 becomes 8.
  if (interleave == 2) {
    position &= ~1LL;
    count &= ~1LL;
    if (count <= 0) return;
  }
  const LONGLONG frames = count / interleave;
  // The extra value per side is for a started group at the end: stereo data of two and a half
  // factors of frames gets (2 + 1) * 2 = 6 values.
  const LONGLONG maxValues = (frames / kOverviewFactor + 1) * interleave;
  std::vector<BYTE> values(static_cast<size_t>(maxValues * type));
  LONGLONG written = ComputeOverviewValues(data, type, interleave, count, values.data());
  if (written > maxValues) written = maxValues;
  WriteOverviewValues(si, position, values, written, linked);
}

// Leaves the current block: the protected side, the overview, the page.
void LeaveBlock(VPointer* p) {
  // A failed pointer holds no page. Otherwise the order matters: the overview must see the
  // protected side already put back, and both steps read page memory that FreePage gives up. The
  // callers hold the page lock.
  if (p->vp_Failed) return;
  RestoreProtectedChannel(p);
  BuildSubSampleForPage(p, 1);
  FreePage(p);
}

}  // namespace

VPointer* CreateVPointer(SampleInfo* si, LONGLONG sample, DWORD access, LONG type, const char* file, long line,
                         LONG userWord) {
  if (!si) {
    InternalFailure("No SI in CreateVPointer", file, line);
    return nullptr;
  }
  // One or two places past the end are pulled back to the last sample: with a length of 100, 100
  // and 101 become 99, while 102 and negative positions are refused.
  if (sample < 0 || sample >= si->si_Length) {
    if (sample <= 0 || sample >= si->si_Length + 2) {
      InternalFailure(host::Format("AdressError in CreateVPointer %ld", static_cast<LONG>(sample)).c_str(), file,
                      line);
      return nullptr;
    }
    sample = si->si_Length - 1;
  }
  auto* p = static_cast<VPointer*>(MyGlobalAlloc(sizeof(VPointer), kPointerClass, 0));
  if (!p) {
    InternalFailure("No memory for VPointer !", file, line);
    return nullptr;
  }
  std::memset(static_cast<void*>(p), 0, sizeof *p);
  // From here on the channel's list knows the pointer, so each later failure has to go through
  // `discard`, which unlinks it before freeing.
  if (!AddListTail(&si->si_Pointers, p, &si->si_PointerCount)) {
    MyGlobalFree(p, sizeof(VPointer), kPointerClass);
    return nullptr;
  }
  auto discard = [&] {
    RemoveListEntry(p, &si->si_PointerCount);
    MyGlobalFree(p, sizeof(VPointer), kPointerClass);
  };
  BlockEntry* block = FindPageForPosition(si, sample);
  if (!block) {
    InternalFailure("No FindBlockEntry for adress in CreateVPointer", file, line);
    discard();
    return nullptr;
  }
  block->be_Flags &= ~static_cast<DWORD>(BE_READ_FAILED);
  // AllocPage is given just the pointer, so channel, block and access must be filled in before it
  // is called.
  p->vp_SI = si;
  p->vp_Block = block;
  p->vp_Access = access;
  p->vp_Type = type;
  p->vp_Progress.pr_Flag = 0;
  p->vp_Overruns = 0;
  p->vp_LinkedOverview = nullptr;
  if (!AllocPage(p)) {
    // Unlike a later move, a failed creation gives null rather than a pointer on the zero block.
    discard();
    return nullptr;
  }
  TakeBlockMemory(p, sample);
  p->vp_UserWord = userWord;
  // An Escape press from before the operation does not count during it.
  GetAsyncKeyState(VK_ESCAPE);
  // Cleared for the whole channel, so an error of an earlier operation has to be looked at before
  // another pointer is created on it.
  si->si_Flags2 &= ~static_cast<DWORD>(SF2_IO_ERROR);
  return p;
}

VPointer* CreateBytePointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line, LONG userWord) {
  // The three typed variants refuse a channel of another sample size, since the type sets the step
  // in bytes; a null channel gets the same message.
  if (!si || si->si_BytesPerSample != 1) {
    InternalFailure("Cannot allocate BytePointer for other sample", file, line);
    return nullptr;
  }
  return CreateVPointer(si, sample, access, 1, file, line, userWord);
}

VPointer* CreateShortPointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line,
                             LONG userWord) {
  if (!si || si->si_BytesPerSample != 2) {
    InternalFailure("Cannot allocate ShortPointer for other sample", file, line);
    return nullptr;
  }
  return CreateVPointer(si, sample, access, 2, file, line, userWord);
}

VPointer* CreateFloatPointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line,
                             LONG userWord) {
  if (!si || si->si_BytesPerSample != 4) {
    InternalFailure("Cannot allocate FloatPointer for other sample", file, line);
    return nullptr;
  }
  return CreateVPointer(si, sample, access, 4, file, line, userWord);
}

VPointer* CreatePointer(SampleInfo* si, LONGLONG sample, DWORD access, const char* file, long line, LONG userWord) {
  if (!si) {
    InternalFailure("No SI in CreateVPointer", file, line);
    return nullptr;
  }
  // Takes the type from the channel, for callers that handle all sample sizes.
  return CreateVPointer(si, sample, access, si->si_BytesPerSample, file, line, userWord);
}

LONG FreeVPointer(VPointer* pointer, const char* file, long line) {
  (void)file;
  (void)line;
  if (!pointer || !pointer->vp_SI) return 0;
  {
    // Freeing the linked pointer takes this lock again on the same thread, so the lock must allow
    // nested holding.
    CPageLock lock;
    if (!pointer->vp_Failed) {
      // Both steps come before the linked overview pointer is freed, because building the overview
      // may write through it.
      RestoreProtectedChannel(pointer);
      BuildSubSampleForPage(pointer, 1);
    }
    if (pointer->vp_LinkedOverview) {
      FreeVPointer(pointer->vp_LinkedOverview, kSourceName, __LINE__);
      pointer->vp_LinkedOverview = nullptr;
    }
    if (pointer->vp_Page) FreePage(pointer);
  }
  // Uses the channel's list, so the channel must outlive its pointers.
  RemoveListEntry(pointer, &pointer->vp_SI->si_PointerCount);
  if (pointer->vp_Progress.pr_Flag) {
    pointer->vp_Progress.pr_Flag = 0;
    StopProgress();
  }
  return MyGlobalFree(pointer, sizeof(VPointer), kPointerClass);
}

int MovePointer(VPointer* pointer, LONGLONG sample) {
  if (!pointer || !pointer->vp_SI) return 0;
  SampleInfo* si = pointer->vp_SI;
  // The position equal to the length passes this test, unlike in SkipSamples, where the pointer
  // ends on the last sample. A refused move leaves the pointer where it was.
  if (sample < 0 || sample > si->si_Length) {
    InternalFailure("AdressError in MovePointer", kSourceName, __LINE__);
    return 0;
  }
  BlockEntry* block = FindPageForPosition(si, sample);
  if (!block) {
    InternalFailure("No BlockEntry for adress in MovePointer", kSourceName, __LINE__);
    return 0;
  }
  CPageLock lock;
  if (!lock.IsHeld()) return 0;
  // A move within the block keeps the page (the painter moves once a column).
  if (block == pointer->vp_Block && RenewPageClaim(pointer)) {
    TakeBlockMemory(pointer, sample);
    return 1;
  }
  if (pointer->vp_Page) FreePage(pointer);
  pointer->vp_Block = block;
  if (!AllocPage(pointer)) {
    // The old page is already released, so the pointer cannot stay there. A later move that gets
    // its page makes it usable again.
    StandOnZeroBlock(pointer);
    return 0;
  }
  TakeBlockMemory(pointer, sample);
  return 1;
}

void SkipSamples(VPointer* p, LONGLONG count) {
  if (!p || count < 1 || !IsKnownType(p->vp_Type)) return;
  if (p->vp_Failed) {
    p->vp_Current = p->vp_BlockStart;  // stays on the zero block
    return;
  }
  for (;;) {
    LONGLONG left = (p->vp_BlockEnd - p->vp_Current) / p->vp_Type;
    // Strictly less, so that a skip ending exactly at the block's end enters the next block. With
    // 10 samples left, a count of 10 lands on the next block's first sample, and 25 on its sample
    // 15 if the block is that long.
    if (count < left) break;
    count -= left;
    // NextPage expects the pointer just past the block, as it steps back one sample when there is
    // no further block.
    p->vp_Current = p->vp_BlockEnd;
    if (!NextPage(p)) return;  // the last sample (or no block) holds the pointer
  }
  p->vp_Current += count * p->vp_Type;
}

int NextPage(VPointer* p) {
  if (!p) {
    InternalFailure("No BP in NextPage", kSourceName, __LINE__);
    return 0;
  }
  if (p->vp_Failed) {
    // Back to the start of the zeros, so a caller's loop keeps reading zeros instead of running
    // past the buffer.
    p->vp_Current = p->vp_BlockStart;
    return 0;
  }
  // Runs before the page lock is taken, and not while a question is already open or playback is
  // running.
  if (g_AbortCheckArmed.load() && !g_AbortAsking.load() && !g_PlaybackRunning) AbortCheck(p);
  LONG first = 0;
  {
    CPageLock lock;
    // A lock that could not be had is treated like the last block: the pointer stays where it is
    // and 0 is returned.
    BlockEntry* next = p->vp_Block && lock.IsHeld() ? NextEntry(p->vp_Block) : nullptr;
    if (!next) {
      // At the last block: the pointer stays on the last sample.
      p->vp_Current -= p->vp_Type;
      ++p->vp_Overruns;
      return 0;
    }
    LeaveBlock(p);
    p->vp_Block = next;
    if (!AllocPage(p)) {
      StandOnZeroBlock(p);
      return 0;
    }
    TakeBlockMemory(p, next->be_First);
    first = next->be_First;
  }
  // Progress is reported after the lock is released. A tracker, when set, takes the place of the
  // pointer's own progress.
  if (p->vp_Tracker)
    p->vp_Tracker->Update(first);
  else if (p->vp_Progress.pr_Flag)
    ProgressStep(p, first);
  return 1;
}

int PrevPage(VPointer* p) {
  if (!p) {
    InternalFailure("No BP in PrevPage", kSourceName, __LINE__);
    return 0;
  }
  if (p->vp_Failed) {
    // Mirrors NextPage: walking backwards goes on from the last sample of the zeros. An unknown
    // type steps by one byte.
    p->vp_Current = p->vp_BlockEnd - (IsKnownType(p->vp_Type) ? p->vp_Type : 1);
    return 0;
  }
  if (g_AbortCheckArmed.load() && !g_AbortAsking.load() && !g_PlaybackRunning) AbortCheck(p);
  LONG first = 0;
  {
    CPageLock lock;
    BlockEntry* prev = p->vp_Block && lock.IsHeld() ? PrevEntry(p->vp_Block) : nullptr;
    if (!prev) {
      // At the first block: the pointer stays on the first sample.
      p->vp_Current += p->vp_Type;
      ++p->vp_Overruns;
      return 0;
    }
    LeaveBlock(p);
    p->vp_Block = prev;
    if (!AllocPage(p)) {
      StandOnZeroBlock(p);
      return 0;
    }
    // be_End is one past the last sample: entering a block from 100 to 200 puts the pointer on
    // 199.
    TakeBlockMemory(p, prev->be_End - 1);
    first = prev->be_First;
  }
  if (p->vp_Tracker)
    p->vp_Tracker->Update(first);
  else if (p->vp_Progress.pr_Flag)
    ProgressStep(p, first);
  return 1;
}

void BuildSubSampleForPage(VPointer* p, int keep) {
  if (!p || !(p->vp_Access & VP_OVERVIEW) || !p->vp_Block || !p->vp_SI) return;
  BYTE* memory = HeldBlockMemory(p);
  if (!memory) return;
  BlockEntry* b = p->vp_Block;
  // Where the block begins in the file: from the block when it owns its memory, otherwise from the
  // page. A start off the page grid is reported and no overview is built.
  const LONGLONG fileStart = (b->be_Flags & BE_OWNS_MEMORY) ? b->be_StartOffset : p->vp_Page->pe_FileStart;
  if (fileStart % kPageSize != 0) {
    InternalFailure("PE->pe_PhysStart not aligned in BuildSubSampleForPage", kSourceName, __LINE__);
    return;
  }
  // `keep` lets the linked overview pointer be used; with 0 the values go through a temporary one.
  BuildOverviewFor(p->vp_SI, b->be_First, static_cast<LONGLONG>(b->be_End) - b->be_First, memory,
                   keep ? p->vp_LinkedOverview : nullptr);
}

void BuildOverviewBlock(SampleInfo* si, LONGLONG firstSample, LONGLONG count, const void* data) {
  // For samples that are already in memory and not reached through a pointer, so there is no
  // linked overview pointer to pass.
  BuildOverviewFor(si, firstSample, count, data, nullptr);
}
