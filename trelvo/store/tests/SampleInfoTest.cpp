/*
 * Creates RAM channels without a project and checks how their memory is cut into blocks, how that
 * list grows, shrinks and survives a failed growth, and which value range each sample width gets.
 * Further tests cover use locks and default track names on a project built by hand. Failures show
 * in the return value and in the crash log, which the base fixture empties before each test. A
 * test unlinks its channels from any list and then deletes them itself.
 */
#include "trelvo/store/SampleInfo.h"

#include <cstring>
#include <vector>

#include "host/kernel/Memory.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

class SampleInfoTest : public StoreFixture {
 protected:
  SampleInfo* Ram(LONG length, LONG bits, DWORD extraFlags = 0) {
    SampleParams p{};
    p.sp_Length = length;
    p.sp_Bits = bits;
    p.sp_CreationFlags = 1 | extraFlags;
    return CreateSample(nullptr, &p, nullptr, 1);
  }
  static std::vector<LONG> BlockSizes(SampleInfo* si) {
    std::vector<LONG> sizes;
    for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) sizes.push_back(b->be_Bytes);
    return sizes;
  }
  // Writes sample index & 0x7FFF into every 16-bit sample, through the blocks.
  static void FillPattern(SampleInfo* si) {
    // be_First and be_End are sample positions in the whole channel, with be_End excluded, while
    // be_Memory starts at the block's own first sample; hence the subtraction.
    for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) {
      auto* s = reinterpret_cast<int16_t*>(b->be_Memory);
      for (LONG i = b->be_First; i < b->be_End; ++i) s[i - b->be_First] = static_cast<int16_t>(i & 0x7FFF);
    }
  }
  static bool PatternHolds(SampleInfo* si, LONG upTo) {
    for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) {
      auto* s = reinterpret_cast<int16_t*>(b->be_Memory);
      for (LONG i = b->be_First; i < b->be_End && i < upTo; ++i)
        if (s[i - b->be_First] != static_cast<int16_t>(i & 0x7FFF)) return false;
    }
    return true;
  }
};

TEST_F(SampleInfoTest, RamChannelsAreCutIntoBlocksOfOnePage) {
  LONG before = GetMemTypeCount(11);
  // A block holds 65536 bytes, here 32768 samples. Three full ones cover 98304 samples, and the
  // other 1696 take 3392 bytes.
  SampleInfo* si = Ram(100000, 16);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->si_Length, 100000);
  EXPECT_EQ(BlockSizes(si), (std::vector<LONG>{65536, 65536, 65536, 3392}));
  BlockEntry* last = FindLastBlockEntry(si);
  EXPECT_EQ(last->be_First, 98304);
  EXPECT_EQ(last->be_End, 100000);
  EXPECT_EQ(last->be_StartOffset, 98304 * 2);
  EXPECT_EQ(GetMemTypeCount(11) - before, 200000);
  EXPECT_EQ(si->si_TrackFlags, 0x3000u);
  EXPECT_EQ(si->si_RecInput, 4);
  EXPECT_EQ(si->si_Volume, 32767);
  EXPECT_EQ(si->si_VolumeRef, 32767);
  FillPattern(si);

  // Growing by one sample reallocates only the last block.
  BYTE* firstMemory = FirstEntry<BlockEntry>(&si->si_Blocks)->be_Memory;
  ASSERT_EQ(SetSampleSize(si, 100001, 0, 0), 1);
  EXPECT_EQ(BlockSizes(si), (std::vector<LONG>{65536, 65536, 65536, 3394}));
  EXPECT_EQ(FirstEntry<BlockEntry>(&si->si_Blocks)->be_Memory, firstMemory);
  EXPECT_TRUE(PatternHolds(si, 100000));
  // Shrinking to two whole blocks removes the last two.
  ASSERT_EQ(SetSampleSize(si, 65536, 0, 0), 1);
  EXPECT_EQ(BlockSizes(si), (std::vector<LONG>{65536, 65536}));
  EXPECT_EQ(si->si_Length, 65536);
  EXPECT_EQ(SetSampleSize(si, 65536, 0, 0), 1);  // unchanged
  EXPECT_EQ(SetSampleSize(si, -1, 0, 0), 0);
  EXPECT_NE(CrashLog().find("NewSize<0 in SetSampleSize"), std::string::npos);
  DeleteSample(nullptr, si);
  EXPECT_EQ(GetMemTypeCount(11), before);
}

TEST_F(SampleInfoTest, FormatsAndTheirValueRanges) {
  // 24-bit samples take 4 bytes in memory but 3 in a file, and 32-bit ones get the 24-bit value
  // range. Stereo doubles the length, since si_Length counts the samples of both sides.
  struct Case {
    LONG bits;
    DWORD flags;
    LONG length, wantLength, bytes, fileBytes, min, max;
  } cases[] = {
      {8, 0, 10, 10, 1, 1, -128, 127},
      {16, 0, 10, 10, 2, 2, -32768, 32767},
      {24, 0, 10, 10, 4, 3, -8388608, 8388607},
      {32, 0, 10, 10, 4, 4, -8388608, 8388607},
      {16, SI_STEREO, 1000, 2000, 2, 2, -32768, 32767},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    SampleInfo* si = Ram(c.length, c.bits, c.flags);
    ASSERT_NE(si, nullptr);
    EXPECT_EQ(si->si_Length, c.wantLength);
    EXPECT_EQ(si->si_BytesPerSample, c.bytes);
    EXPECT_EQ(FileBytesForBitResolution(c.bits), c.fileBytes);
    EXPECT_EQ(si->si_MinValue, c.min);
    EXPECT_EQ(si->si_MaxValue, c.max);
    EXPECT_EQ(si->si_Channels, (c.flags & SI_STEREO) ? 2 : 1);
    DeleteSample(nullptr, si);
  }
  EXPECT_EQ(BytesForBitResolution(33), 0);
  EXPECT_EQ(FileBytesForBitResolution(-1), 0);
  // One entry for each of the two bad widths above: the valid ones in the loop must log nothing.
  EXPECT_EQ(Count(CrashLog(), "Bad bit resolution"), 2);
}

TEST_F(SampleInfoTest, AGrowthWithoutBlockEntriesKeepsTheSamples) {
  SampleInfo* si = Ram(100000, 16);
  ASSERT_NE(si, nullptr);
  FillPattern(si);
  LONG freeEntries = g_GlobalInfo->gi_BlockPool.ep_FreeCount;
  // The growth fills the last block (one allocation), takes every free entry
  // with its memory, then the pool cannot grow.
  host::test::FailGlobalAllocs(1, 1 + freeEntries);
  // The last block has room for 31072 more samples. With 2 free entries the growth is 131072,
  // which leaves 100000 for new blocks and so needs 4 of them: two more entries than are free,
  // whatever the count.
  LONG target = 100000 + (freeEntries + 2) * 32768;
  // A growth that fails halfway must be undone as a whole, so length, block count and samples are
  // those from before.
  EXPECT_EQ(SetSampleSize(si, target, 0, 0), 0);
  host::test::FailGlobalAllocs(0);
  EXPECT_EQ(si->si_Length, 100000);
  EXPECT_EQ(si->si_BlockCount, 4);
  EXPECT_TRUE(PatternHolds(si, 100000));
  EXPECT_NE(CrashLog().find("No BE in SetSampleSizeAdd"), std::string::npos);
  host::test::TakeMessageBoxRecords();
  DeleteSample(nullptr, si);
}

TEST_F(SampleInfoTest, UsersAndProjectUse) {
  ProjektInfo project{};
  // This project never went through CreateProjekt, so its channel list must be set up before a
  // channel is added.
  InitList(&project.pi_Channels, &project.pi_Mode);
  SampleInfo* a = Ram(10, 16);
  SampleInfo* b = Ram(10, 16);
  AddListTail(&project.pi_Channels, a, &project.pi_Mode);
  AddListTail(&project.pi_Channels, b, &project.pi_Mode);
  EXPECT_FALSE(IsProjectInUse(&project));
  LockSample(b);
  EXPECT_TRUE(IsProjectInUse(&project));
  UnLockSample(b);
  // A null channel is accepted and locks nothing.
  LockSample(nullptr);
  EXPECT_FALSE(IsProjectInUse(&project));
  while (ListNode* n = RemoveListHead(&project.pi_Channels, &project.pi_Mode))
    DeleteSample(nullptr, static_cast<SampleInfo*>(n));
}

TEST_F(SampleInfoTest, DefaultTrackNames) {
  ProjektInfo project{};
  InitList(&project.pi_Channels, &project.pi_Mode);
  SampleInfo* t = Ram(10, 16);
  AddListTail(&project.pi_Channels, t, &project.pi_Mode);
  struct Case {
    DWORD flags, kind;
    const char* before;
    int onlyIfDefault;
    const char* want;
  } cases[] = {
      {SI_STEREO, 0, "", 0, "S:  4"},
      {SI_MONO, 0, "", 0, "M:  4"},
      {SI_LEFT, 0, "", 0, "L:  4"},
      {SI_RIGHT, 0, "", 0, "R:  4"},
      {SI_RIGHT, 0, "Vocals", 1, "Vocals"},
      {SI_RIGHT, 0, "R:  9", 1, "R:  4"},
      {0, 0, "", 0, "Igitt:  3"},
      {0, 0x2, "", 0, "Bus  1"},
      {0, 0x2, "Mine", 1, "Mine"},
      {0, 0x4, "", 0, "AUX  1"},
  };
  // The index passed is 3. Left, right, mono and stereo tracks show it plus one, a track with none
  // of these flags shows it as it is, and the bus and AUX tracks show 1. With onlyIfDefault set,
  // "R:  9" still counts as a default name and is replaced, while "Vocals" stays.
  for (const Case& c : cases) {
    t->si_Flags = c.flags | SI_RAM;
    t->si_TrackKind = c.kind;
    std::strcpy(t->si_Name, c.before);
    SetTrackDefaultName(&project, t, 3, c.onlyIfDefault);
    EXPECT_STREQ(t->si_Name, c.want);
    // The index is stored even when the name is kept.
    EXPECT_EQ(t->si_TrackIndex, 3);
  }
  RemoveListEntry(t, &project.pi_Mode);
  DeleteSample(nullptr, t);
}

}  // namespace
