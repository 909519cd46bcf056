/*
 * Builds, resizes, copies and deletes the records that hold one channel's samples, either in RAM
 * or in a file reached through pages. A channel's samples are described by a list of blocks, and
 * si_Length, the block count and each block's sample range and byte offsets have to move together.
 * CreateSample chooses the storage and CreateChannel adds two coarser overview records, chained
 * through si_Overview. SetSampleSize follows that chain when the length changes, while
 * DeleteSample handles a single record and DeleteOneSample the whole chain. Lengths in the records
 * count the samples of both channels for stereo, whereas SampleParams counts them per channel.
 */
#include "trelvo/store/SampleInfo.h"
#include "trelvo/engine/OutputModes.h"

#include <cstring>

#include "host/base/Format.h"
#include "host/base/Strings.h"
#include "host/user/MessageBox.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VectorKernels.h"
#include "trelvo/store/VPointer.h"

namespace {

constexpr const char* kSourceName = "SAMPLE";
constexpr LONG kRecordClass = 8;
constexpr LONG kSampleMemoryClass = 11;
// The factor applies once per level, so a level 2 value stands for 128 * 128 = 16384 samples. A
// channel of 1000000 samples gets 7812 values on level 1 and 61 on level 2, both rounded down.
constexpr LONG kOverviewFactorLevel1 = 128;  // samples per overview value

// Returns every block of the channel to the pool, freeing RAM blocks' memory.
void ReleaseBlocks(SampleInfo* si) {
  BlockListChanged();
  while (ListNode* n = RemoveListHead(&si->si_Blocks, &si->si_BlockCount)) {
    auto* b = static_cast<BlockEntry*>(n);
    // Blocks of file-stored channels have no BE_OWNS_MEMORY and no memory, so just their entry
    // goes back. The size passed is be_Bytes, which therefore has to match the size of the current
    // allocation whenever a block is resized.
    if ((b->be_Flags & BE_OWNS_MEMORY) && b->be_Memory) MyGlobalFree(b->be_Memory, b->be_Bytes, kSampleMemoryClass);
    b->be_Memory = nullptr;
    FreeBlockEntry(b);
  }
  // AppendBlocks places new blocks by si_Length, so an emptied channel has to start again from 0.
  si->si_BlockCount = 0;
  si->si_Length = 0;
}

// Appends blocks for `bytes` more bytes behind the channel's last sample;
// RAM blocks get memory of their own. Returns 1, 0 without a block entry,
// -1 without memory.
int AppendBlocks(SampleInfo* si, LONGLONG bytes, bool ram, bool messageBox, const char* noEntryText) {
  // Blocks appended before a failure stay in the list. The caller has to undo them: the allocating
  // functions call ReleaseBlocks, and SetSampleSizeAdd cuts back to the old length. With zero or
  // negative `bytes` nothing is appended and the result is 1.
  const LONG bps = si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 1;
  while (bytes > 0) {
    BlockEntry* b = CreateBlockEntry();
    if (!b) {
      if (messageBox)
        MessageBoxText(noEntryText, MB_OK);
      else
        InternalFailure(noEntryText, kSourceName, __LINE__);
      return 0;
    }
    LONG size = static_cast<LONG>(bytes < kSampleBlockBytes ? bytes : kSampleBlockBytes);
    // Clears the whole entry, list links included, so this has to come before the entry is filled
    // and linked. It also leaves be_Memory null and the flags 0 for file blocks.
    std::memset(static_cast<void*>(b), 0, sizeof *b);
    if (ram) {
      b->be_Memory = static_cast<BYTE*>(MyGlobalAlloc(size, kSampleMemoryClass, 0));
      if (!b->be_Memory) {
        // The entry is not in the list yet, so ReleaseBlocks would not find it and it has to be
        // returned here.
        FreeBlockEntry(b);
        return -1;
      }
      b->be_Flags = BE_OWNS_MEMORY;
    }
    b->be_Bytes = size;
    b->be_First = static_cast<LONG>(si->si_Length);
    // be_End is one past the last sample. With 4 bytes per sample and si_Length 1000, a block of
    // 400 bytes gets be_First 1000, be_End 1100 and the offsets 4000 and 4400.
    b->be_End = b->be_First + size / bps;
    b->be_StartOffset = static_cast<LONGLONG>(b->be_First) * bps;
    b->be_EndOffset = static_cast<LONGLONG>(b->be_End) * bps;
    AddListTail(&si->si_Blocks, b, &si->si_BlockCount);
    si->si_Length += size / bps;
    bytes -= size;
  }
  return 1;
}

bool IsFileStored(const SampleInfo* si) { return (si->si_Flags & SI_FILE) != 0; }

// Sets the sample file's size to hold `newLength` samples (own files only).
bool SetFileSizeFor(SampleInfo* si, LONGLONG newLength) {
  SampleFileRecord* rec = si->si_Extension;
  // Channels without a file of their own to resize count as success, so callers need no case for
  // RAM storage.
  if (!IsFileStored(si) || (si->si_Flags & SI_FOREIGN_SOURCE) || !rec) return true;
  CPageLock lock;
  if (!lock.IsHeld()) return false;
  LONGLONG bytes = newLength * si->si_FileBytesPerSample;
  // Cleared before the resize is tried, so the file no longer counts as untouched even if the
  // resize fails.
  rec->sf_AsOpened = false;
  if (rec->sf_PartCount > 0) return ResizePartFiles(si, bytes) != 0;
  // The size in the file uses the file's sample width, not the width in memory, plus the bytes in
  // front of the samples. 1000 samples of 3 bytes behind a 44-byte offset need 3044 bytes. Part
  // files are handed the plain sample bytes instead.
  LONGLONG want = bytes + rec->sf_DataOffset;
  return SetFileLength(&rec->sf_Handle, want, rec->sf_Name) == want;
}

}  // namespace

// Sample width in memory. 17 to 24 bits take 4 bytes here but 3 in a file, so the two widths must
// not be mixed. A result of 0 means the resolution was refused, and callers have to check it
// before dividing or allocating.
LONG BytesForBitResolution(LONG bits) {
  if (bits >= 0 && bits <= 8) return 1;
  if (bits >= 9 && bits <= 16) return 2;
  if (bits >= 17 && bits <= 32) return 4;
  InternalFailure("Bad bit resolution", kSourceName, __LINE__);
  return 0;
}

LONG FileBytesForBitResolution(LONG bits) {
  if (bits >= 0 && bits <= 8) return 1;
  if (bits >= 9 && bits <= 16) return 2;
  if (bits >= 17 && bits <= 24) return 3;
  if (bits >= 25 && bits <= 32) return 4;
  InternalFailure("Bad bit resolution", kSourceName, __LINE__);
  return 0;
}

void SetSampleFormat(SampleInfo* si, LONG bits) {
  si->si_Bits = bits;
  si->si_BytesPerSample = BytesForBitResolution(bits);
  // A file width that is already set is kept, so a 24-bit channel can have 4 bytes in memory and 3
  // in its file.
  if (si->si_FileBytesPerSample == 0) si->si_FileBytesPerSample = si->si_BytesPerSample;
  if (bits >= 32) {
    // Float samples report the 24-bit range.
    si->si_MinValue = -8388608;
    si->si_MaxValue = 8388607;
  } else if (bits >= 1) {
    // 16 bits give -32768 to 32767. Below 1 bit both limits keep their previous values.
    si->si_MinValue = -(1L << (bits - 1));
    si->si_MaxValue = (1L << (bits - 1)) - 1;
  }
}

int AllocSampleMem(SampleInfo* si, LONGLONG samples, LONG bits, DWORD creationFlags) {
  // SI_CREATE_EXISTING is a request for the creation call and is not kept in the record's flags.
  si->si_Flags = creationFlags & ~static_cast<DWORD>(SI_CREATE_EXISTING);
  si->si_Channels = (creationFlags & SI_STEREO) ? 2 : 1;
  LONG bps = BytesForBitResolution(bits);
  if (bps == 0) return 0;
  si->si_BytesPerSample = bps;
  si->si_Length = 0;
  // `samples` is already the total over both channels, so the stereo flag does not enter the size
  // here.
  int r = AppendBlocks(si, samples * bps, true, false, "No BE in AllocSampleMem");
  if (r != 1) {
    ReleaseBlocks(si);
    return 0;
  }
  SetSampleFormat(si, bits);
  return 1;
}

int AllocFileBlocks(SampleInfo* si, LONGLONG samples, LONG bytesPerSample) {
  si->si_BytesPerSample = bytesPerSample;
  si->si_Length = 0;
  // An empty channel is valid: it has no blocks and succeeds, and SetSampleSize can give it blocks
  // later.
  if (samples * bytesPerSample <= 0) return 1;
  if (AppendBlocks(si, samples * bytesPerSample, false, true, "No BlockEntry in AllocSampleMem") != 1) {
    ReleaseBlocks(si);
    return 0;
  }
  return 1;
}

void CloseSampleStorage(SampleInfo* si) {
  if (!si) return;
  // The file is finished and closed first, because ReleaseBlocks sets si_Length to 0. The record
  // itself stays allocated and is freed by the caller.
  if (IsFileStored(si) && si->si_Extension) CloseSampleFile(si);
  ReleaseBlocks(si);
}

SampleInfo* CreateSample(ProjektInfo* project, SampleParams* params, char* fileName, int shareFlag) {
  auto* si = static_cast<SampleInfo*>(MyGlobalAlloc(sizeof(SampleInfo), kRecordClass, 0));
  if (!si) {
    InternalFailure("No SI in CreateSample", kSourceName, __LINE__);
    return nullptr;
  }
  si->si_Volume = 32767;
  si->si_Pan = 0;
  si->si_VolumeRef = 32767;
  // The lists are set up before any storage is tried, so that CloseSampleStorage can walk the
  // block list when creation fails halfway.
  InitList(&si->si_Blocks, &si->si_BlockCount);
  BlockListChanged();
  InitList(&si->si_Pointers, &si->si_PointerCount);
  InitList(&si->si_Objects, &si->si_ObjectCount);
  InitList(&si->si_Spare, &si->si_SpareCount);
  InitList(&si->si_List3, &si->si_List3Count);
  for (EnvelopeRecord& e : si->si_Envelopes) InitList(&e.er_Points, &e.er_Count);
  si->si_TrackFlags = TF_DEFAULT;
  si->si_RecInput = 4;
  DWORD flags = params->sp_CreationFlags;
  // sp_Length counts samples per channel. 48000 with SI_STEREO asks for 96000 samples.
  LONGLONG samples = static_cast<LONGLONG>(params->sp_Length) * ((flags & SI_STEREO) ? 2 : 1);
  int ok = 0;
  // Storage 1 is RAM and ignores the file name, which may then be null. Storage 2 goes through
  // FileSampleInfo, 6 through OpenSampleFile with the share flag, and other values make the
  // creation fail.
  switch (flags & SI_STORAGE_MASK) {
    case 1:
      ok = AllocSampleMem(si, samples, params->sp_Bits, flags);
      break;
    case 2:
      ok = FileSampleInfo(project, si, samples, params->sp_Bits, fileName, flags, params);
      break;
    case 6:
      ok = OpenSampleFile(project, si, samples, params->sp_Bits, fileName, flags, shareFlag, params);
      break;
    default:
      ok = 0;
      break;
  }
  if (!ok) {
    CloseSampleStorage(si);
    MyGlobalFree(si, sizeof(SampleInfo), kRecordClass);
    return nullptr;
  }
  return si;
}

SampleInfo* CreateChannel(ProjektInfo* project, SampleInfo* tmpl, int index) {
  if (!project || !tmpl) return nullptr;
  SampleParams params{};
  LONG channels = tmpl->si_Channels > 0 ? tmpl->si_Channels : 1;
  // Divides the template's total by its channels because CreateSample multiplies again for stereo:
  // 96000 stereo samples become 48000 here and 96000 in the new record.
  params.sp_Length = static_cast<LONG>(tmpl->si_Length / channels);
  params.sp_Bits = tmpl->si_Bits;
  params.sp_CreationFlags = tmpl->si_Flags;
  char name[MAX_PATH];
  MakeSampleFileName(project->pi_Folder, project->pi_Name, index, name, project->pi_Flags, project->pi_Mode, nullptr,
                     nullptr);
  SampleInfo* si = CreateSample(project, &params, name, 1);
  if (!si || !tmpl->si_Overview) return si;
  si->si_Rate = tmpl->si_Rate;
  // The overview chain: level 1 with the same storage, level 2 in memory.
  char overviewName[MAX_PATH];
  MakeOverviewFileName(project->pi_Folder, project->pi_Name, index, overviewName, project->pi_Flags);
  SampleParams first = params;
  first.sp_Length = params.sp_Length / kOverviewFactorLevel1;
  // Level 1 drops the WAV flag and the bits of 0x7F000000, and its storage becomes 2 for a
  // file-stored channel or 1 for RAM. The other flags, stereo among them, carry over.
  first.sp_CreationFlags = (params.sp_CreationFlags & ~static_cast<DWORD>(SI_WAV_FILE | 0x7F000000 | SI_STORAGE_MASK)) |
                           ((params.sp_CreationFlags & SI_FILE) ? 2u : 1u);
  SampleInfo* level1 = CreateSample(project, &first, overviewName, 1);
  SampleParams second = first;
  second.sp_Length = params.sp_Length / (kOverviewFactorLevel1 * kOverviewFactorLevel1);
  second.sp_CreationFlags = (first.sp_CreationFlags & ~static_cast<DWORD>(SI_STORAGE_MASK)) | 1u;
  SampleInfo* level2 = level1 ? CreateSample(project, &second, nullptr, 1) : nullptr;
  // The records are linked only once all three exist. Until then each one has to be deleted by
  // itself, and a failed overview gives up the main channel as well.
  if (!level1 || !level2) {
    if (level1) DeleteSample(nullptr, level1);
    DeleteSample(nullptr, si);
    return nullptr;
  }
  si->si_Level = 0;
  level1->si_Level = 1;
  level2->si_Level = 2;
  si->si_Overview = level1;
  level1->si_Overview = level2;
  return si;
}

// Deletes this one record and does not follow si_Overview. Use DeleteOneSample for a channel with
// overviews, or the links to them are lost with the record.
void DeleteSample(ProjektInfo* project, SampleInfo* si) {
  if (!si) {
    InternalFailure("No SampleInfo in DeleteSample", kSourceName, __LINE__);
    return;
  }
  if (IsFileStored(si)) {
    // Changed pages are written and all pages released while the sample file is still open, since
    // CloseSampleStorage closes it further down. Writing is skipped only when a project is given
    // and the track is marked TF_READ_ONLY.
    if (!(project && (si->si_TrackFlags & TF_READ_ONLY))) WriteAllPagesForSI(project, si);
    FreeAllPagesForSI(si);
  }
  FreePlayListEntries(&si->si_Objects, &si->si_ObjectCount);
  for (EnvelopeRecord& e : si->si_Envelopes) FreeRubberListEntries(&e.er_Points, &e.er_Count);
  CloseSampleStorage(si);
  MyGlobalFree(si, sizeof(SampleInfo), kRecordClass);
}

void DeleteOneSample(ProjektInfo* project, SampleInfo* si) {
  if (!si) {
    InternalFailure("List Error in DeleteOneSample", kSourceName, __LINE__);
    return;
  }
  // Both links are read before anything is deleted, because each one is stored in a record that is
  // about to be freed.
  SampleInfo* first = si->si_Overview;
  SampleInfo* second = first ? first->si_Overview : nullptr;
  if (second) DeleteSample(project, second);
  if (first) DeleteSample(project, first);
  ForgetTrackRouting(si);
  DeleteSample(project, si);
}

// Steps through the list from its head, so the cost grows with the number of blocks. An empty
// channel gives null, which SetSampleSizeAdd takes to mean that there is no block to fill up.
BlockEntry* FindLastBlockEntry(SampleInfo* si) {
  if (!si) return nullptr;
  if (si->si_BlockCount < 1) {
    if (si->si_BlockCount < 0) InternalFailure("Negativ SI->si_Blocks FindLastBlockEntry", kSourceName, __LINE__);
    return nullptr;
  }
  BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks);
  for (LONG i = 1; b && i < si->si_BlockCount; ++i) b = NextEntry(b);
  return b;
}

int SetSampleSize(SampleInfo* si, LONGLONG newLength, int force, int noFileWrite) {
  if (!si) return 0;
  if (newLength < 0) {
    InternalFailure("NewSize<0 in SetSampleSize", kSourceName, __LINE__);
    return 0;
  }
  int ok = 1;
  if (newLength > si->si_Length)
    ok = SetSampleSizeAdd(si, newLength, noFileWrite);
  else if (newLength < si->si_Length)
    ok = SetSampleSizeSub(si, newLength, noFileWrite);
  // With `force` the add step runs with nothing to add, which leaves the blocks alone but sets the
  // file size again, unless noFileWrite is set.
  if (ok && force && newLength == si->si_Length) ok = SetSampleSizeAdd(si, newLength, noFileWrite);
  // Recursion resizes level 1 and through it level 2, ending at the record without an overview.
  // Growing to 1000000 samples passes 7812 and then 61. It starts only after this record's own
  // resize succeeded.
  if (ok && si->si_Overview) ok = SetSampleSize(si->si_Overview, newLength / kOverviewFactorLevel1, force, noFileWrite);
  return ok;
}

int SetSampleSizeAdd(SampleInfo* si, LONGLONG newLength, int noFileWrite) {
  const LONGLONG oldLength = si->si_Length;
  const LONG bps = si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 1;
  // Counts the bytes still to be added. Step 1 takes its share off, and step 2 covers what is
  // left.
  LONGLONG add = (newLength - oldLength) * bps;
  const bool ram = !IsFileStored(si);
  // 1. Fill the last block up to a whole block.
  BlockEntry* last = FindLastBlockEntry(si);
  if (add > 0 && last && last->be_Bytes < kSampleBlockBytes) {
    LONG grow = static_cast<LONG>(add < kSampleBlockBytes - last->be_Bytes ? add : kSampleBlockBytes - last->be_Bytes);
    // Keeps the block at whole samples: with 4 bytes per sample and room for 10 bytes, the block
    // grows by 8. If nothing remains, the last block stays as it is and step 2 does all the work.
    grow -= grow % bps;
    if (grow > 0) {
      bool grown = true;
      if (!ram) {
        // A loaded page still carries the block's old end. Its changes are written and an unused
        // page is given up before the block's range moves. If writing fails, the resize stops with
        // the block unchanged.
        if (PageEntry* page = FindPageOfBlock(si, last)) {
          if (page->pe_UseCount > 0) InternalFailure("SetSampleSizeAdd: Page in use", kSourceName, __LINE__);
          if ((page->pe_Flags & PE_DIRTY) && !WritePage(page)) {
            InternalFailure("SetSampleSizeAdd: Page not written", kSourceName, __LINE__);
            return 0;
          }
          if (page->pe_UseCount <= 0) page->pe_Owner = nullptr;
        }
      } else {
        // The larger memory is obtained and filled before the old one is freed, so a failed
        // allocation leaves the samples in place.
        auto* memory = static_cast<BYTE*>(MyGlobalAlloc(last->be_Bytes + grow, kSampleMemoryClass, 0));
        if (memory) {
          FastMemCopy(memory, last->be_Memory, static_cast<size_t>(last->be_Bytes));
          MyGlobalFree(last->be_Memory, last->be_Bytes, kSampleMemoryClass);
          last->be_Memory = memory;
        } else {
          grown = false;
        }
      }
      if (!grown) {
        InternalFailure("Not enough memory in SetSampleSizeAdd", kSourceName, __LINE__);
        return 0;
      }
      last->be_Bytes += grow;
      // A block with be_First 0, 1000 bytes and 2 bytes per sample ends at 500. Growing it by 200
      // bytes moves be_End to 600 and be_EndOffset to 1200.
      last->be_End += grow / bps;
      last->be_EndOffset = static_cast<LONGLONG>(last->be_End) * bps;
      // AppendBlocks starts at si_Length, so the grown part has to be counted before step 2.
      si->si_Length += grow / bps;
      add -= grow;
    }
  }
  // 2. New blocks for the rest. Without a block entry or memory the channel
  // goes back to its old length; its samples are kept.
  if (add > 0) {
    int r = AppendBlocks(si, add, ram, false, "No BE in SetSampleSizeAdd");
    if (r != 1) {
      if (r == -1) InternalFailure("Not enough memory in SetSampleSizeAdd", kSourceName, __LINE__);
      // The last argument keeps the file out of the rollback, since this call has not resized it
      // yet.
      SetSampleSizeSub(si, oldLength, 1);
      return 0;
    }
  }
  // 3. The sample file follows.
  if (!noFileWrite && !SetFileSizeFor(si, newLength)) return 0;
  si->si_Length = newLength;
  return 1;
}

int SetSampleSizeSub(SampleInfo* si, LONGLONG newLength, int noFileWrite) {
  const LONG bps = si->si_BytesPerSample > 0 ? si->si_BytesPerSample : 1;
  const bool ram = !IsFileStored(si);
  BlockEntry* cut = FindPageForPosition(si, newLength);
  if (!cut) {
    // Finding no block is accepted only when there is nothing to cut off.
    if (newLength < si->si_Length) {
      InternalFailure("No FindBlockRntry in SetSampleSizeSub", kSourceName, __LINE__);
      return 0;
    }
  } else {
    BlockEntry* firstRemoved = cut;
    // A block that starts exactly at the new end is not shortened but removed whole, as happens to
    // the first block when the new length is 0. Otherwise a block of samples 1000 to 2000 with 4
    // bytes each, cut at 1500, keeps 2000 bytes and gets be_EndOffset 6000.
    if (newLength > cut->be_First) {
      // Cut the block to end at the new end.
      LONG keep = static_cast<LONG>(newLength - cut->be_First) * bps;
      if (ram) {
        auto* memory = static_cast<BYTE*>(MyGlobalAlloc(keep, kSampleMemoryClass, 0));
        if (!memory) {
          InternalFailure("Not enough memory in SetSampleSizeSub", kSourceName, __LINE__);
          return 0;
        }
        FastMemCopy(memory, cut->be_Memory, static_cast<size_t>(keep));
        // be_Bytes still holds the old size here, which the free needs. It takes the new value
        // only afterwards.
        MyGlobalFree(cut->be_Memory, cut->be_Bytes, kSampleMemoryClass);
        cut->be_Memory = memory;
      } else if (PageEntry* page = FindPageOfBlock(si, cut)) {
        // A loaded page has to end where its block ends, so its sample and file limits shrink with
        // it.
        page->pe_BlockEnd = static_cast<LONG>(newLength);
        page->pe_FileEnd = page->pe_FileStart + keep;
      }
      cut->be_Bytes = keep;
      cut->be_End = static_cast<LONG>(newLength);
      cut->be_EndOffset = newLength * bps;
      firstRemoved = NextEntry(cut);
    }
    // Remove every block behind the cut.
    BlockListChanged();
    while (BlockEntry* b = firstRemoved) {
      // The successor is fetched first because the entry goes back to the pool at the end of this
      // pass.
      firstRemoved = NextEntry(b);
      if (b->be_Flags & BE_OWNS_MEMORY) {
        MyGlobalFree(b->be_Memory, b->be_Bytes, kSampleMemoryClass);
      } else if (PageEntry* page = FindPageOfBlock(si, b)) {
        // The samples of a removed block are dropped, so its page must not be written back to the
        // file later. A page still in use keeps its owner.
        page->pe_Flags &= ~static_cast<DWORD>(PE_DIRTY);
        if (page->pe_UseCount <= 0) page->pe_Owner = nullptr;
      }
      RemoveListEntry(b, &si->si_BlockCount);
      FreeBlockEntry(b);
    }
  }
  // The file is shortened after the blocks and pages have been cut, so no page of a removed block
  // is still marked for writing beyond the new end.
  if (!noFileWrite && !SetFileSizeFor(si, newLength)) return 0;
  si->si_Length = newLength;
  return 1;
}

// Counts users of the record; IsProjectInUse reports a project as busy while one of its channels
// has a count above 0. Each call needs a matching UnLockSample.
void LockSample(SampleInfo* si) {
  if (si) ++si->si_Users;
}

void UnLockSample(SampleInfo* si) {
  if (!si) return;
  if (--si->si_Users < 0) InternalFailure("Negative SI->si_Users in UnLockSample", kSourceName, __LINE__);
}

BOOL IsProjectInUse(ProjektInfo* project) {
  if (!project) return FALSE;
  // Looks at the channels in the project's list and not at their overview records, so a lock has
  // to be taken on the channel itself to count.
  for (SampleInfo* si = FirstEntry<SampleInfo>(&project->pi_Channels); si; si = NextEntry(si))
    if (si->si_Users > 0) return TRUE;
  return FALSE;
}

int CopyChannelContent(ProjektInfo* project, SampleInfo* from, SampleInfo* to) {
  if (!project || !from || !to) return 0;
  if (project->pi_Type != PROJECT_WAVE) {
    InternalFailure("CopyChannelContent: tracks are copied by the arrangement", kSourceName, __LINE__);
    return 0;
  }
  auto copy = [](SampleInfo* a, SampleInfo* b) {
    // Copies only the length both records share. Samples of a longer target beyond that point keep
    // their content, and an empty source or target counts as success.
    LONGLONG n = a->si_Length < b->si_Length ? a->si_Length : b->si_Length;
    if (n <= 0) return true;
    VPointer* src = CreatePointer(a, 0, 0, kSourceName, __LINE__, 0);
    VPointer* dst = src ? CreatePointer(b, 0, VP_WRITE, kSourceName, __LINE__, 0) : nullptr;
    bool ok = src && dst;
    // Samples pass through the pointers one at a time, so source and target may differ in storage
    // and block layout.
    for (LONGLONG i = 0; ok && i < n; ++i) WriteSample(dst, ReadSample(src));
    if (dst) FreeVPointer(dst, kSourceName, __LINE__);
    if (src) FreeVPointer(src, kSourceName, __LINE__);
    return ok;
  };
  if (!copy(from, to)) return 0;
  if (!to->si_Overview || !from->si_Overview) return 0;
  // Level 2 is not copied here. The result is 1 only if both channels have a level 1 overview and
  // its copy succeeded too.
  return copy(from->si_Overview, to->si_Overview) ? 1 : 0;
}

void SetTrackDefaultName(ProjektInfo* project, SampleInfo* track, LONG index, int onlyIfDefault) {
  if (!track) return;
  // The index is stored before the early returns below, so a track that keeps its name still gets
  // its new position.
  track->si_TrackIndex = index;
  // Numbers a track among those of its own kind, counting up to and including itself: the second
  // bus in the list gets 2 wherever it stands among the other tracks. A track that is not in the
  // list gets the number after the last one.
  auto kindNumber = [&](DWORD kind) {
    LONG n = 0;
    if (project)
      for (SampleInfo* t = FirstEntry<SampleInfo>(&project->pi_Channels); t; t = NextEntry(t)) {
        if (t->si_TrackKind & kind) ++n;
        if (t == track) return n;
      }
    return n + 1;
  };
  char name[64];
  if (track->si_TrackKind & 0x2) {
    if (onlyIfDefault) return;
    wnsprintf(name, sizeof name, "Bus %2ld", kindNumber(0x2));
  } else if (track->si_TrackKind & 0x4) {
    if (onlyIfDefault) return;
    wnsprintf(name, sizeof name, "AUX %2ld", kindNumber(0x4));
  } else {
    const char* prefix = nullptr;
    if (track->si_Flags & SI_STEREO)
      prefix = "S: ";
    else if (track->si_Flags & SI_MONO)
      prefix = "M: ";
    else if (track->si_Flags & SI_LEFT)
      prefix = "L: ";
    else if (track->si_Flags & SI_RIGHT)
      prefix = "R: ";
    if (prefix) {
      // Only the three-character prefix is compared. A name that no longer starts with it counts
      // as chosen by the user and stays, while \"S:  3\" is renumbered to \"S:  5\" for index 4.
      if (onlyIfDefault && std::strncmp(track->si_Name, prefix, 3) != 0) return;
      wnsprintf(name, sizeof name, "%s%2ld", prefix, index + 1);
    } else {
      wnsprintf(name, sizeof name, "Igitt: %2ld", index);
    }
  }
  host::CopyBounded(track->si_Name, sizeof track->si_Name, name);
}
