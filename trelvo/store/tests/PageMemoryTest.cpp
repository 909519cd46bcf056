/*
 * Checks the page cache that sits between sample pointers and sample files. The tests make
 * channels, reach samples through VPointers and compare what a pointer gives with what a separate
 * file stream finds on disk. The two may differ: a page can hold values that the file does not
 * have yet, or old values after the file has changed. Pages and their limit live in g_GlobalInfo,
 * so a test that needs a tight limit sets it before it touches a sample. TearDown deletes the
 * channels recorded in channels_, which is why a test that lends one to a project takes it out and
 * puts it back.
 */
#include "trelvo/store/PageMemory.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PartFiles.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/StoreFixture.h"

namespace {

// Number of 16-bit samples in one block. With pages of 65536 bytes this is 32768, so sample 32767
// ends block 0 and sample 32768 starts block 1.
constexpr LONG kShortsPerBlock = kPageSize / 2;

// Sample files and config both go to a temporary folder. The page limit of 8 set here is roomy;
// tests about reuse lower it to 2 or 3 so that pages run out after a few blocks.
class PageMemoryTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    dir_ = host::test::MakeTempFolder("pages");
    host::test::SetConfigHome(dir_ + "/config");
    ClearCrashLog();  // where the host keeps it now
    g_GlobalInfo->gi_PageLimit = 8;
  }
  void TearDown() override {
    // The observer goes first, so that a page written while the channels are deleted cannot reach
    // a recorder of the finished test. The folder goes last, after the channels whose files lie in
    // it.
    page_test::SetWriteObserver(nullptr);
    for (SampleInfo* si : channels_) DeleteSample(nullptr, si);
    StoreFixture::TearDown();
    std::error_code ignored;
    // This overload puts a failure into the error code instead of throwing it out of TearDown.
    std::filesystem::remove_all(dir_, ignored);
  }

  // A file-stored channel (storage kind 2) of `frames` frames.
  SampleInfo* FileChannel(const std::string& name, LONG frames, LONG bits, bool stereo = false) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    p.sp_CreationFlags = 2 | (stereo ? static_cast<DWORD>(SI_STEREO) : 0u);
    std::string path = dir_ + "/" + name;
    // CreateSample takes the name as a writable buffer, so the path is copied and given its own
    // terminating zero.
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    SampleInfo* si = CreateSample(nullptr, &p, file.data(), 1);
    if (si) channels_.push_back(si);
    return si;
  }
  SampleInfo* RamChannel(LONG frames, LONG bits) {
    SampleParams p{};
    p.sp_Length = frames;
    p.sp_Bits = bits;
    p.sp_CreationFlags = 1;
    SampleInfo* si = CreateSample(nullptr, &p, nullptr, 1);
    if (si) channels_.push_back(si);
    return si;
  }

  // The channel's sample bytes in its file, read beside the store.
  static std::string FileBytes(SampleInfo* si, LONGLONG pos, LONG count) {
    std::ifstream in(si->si_Extension->sf_Name, std::ios::binary);
    in.seekg(si->si_Extension->sf_DataOffset + pos);
    std::string bytes(static_cast<size_t>(count), '\0');
    in.read(bytes.data(), count);
    // At the end of the file fewer bytes arrive than were asked for. Cutting the string to gcount
    // makes that visible in its size, which FileShort tests.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return bytes;
  }
  static void PutFileBytes(SampleInfo* si, LONGLONG pos, const std::string& bytes) {
    // Opening with in and out keeps the existing contents; out alone would empty the file, header
    // included.
    std::fstream out(si->si_Extension->sf_Name, std::ios::binary | std::ios::in | std::ios::out);
    out.seekp(si->si_Extension->sf_DataOffset + pos);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  static SHORT FileShort(SampleInfo* si, LONGLONG sample) {
    std::string b = FileBytes(si, sample * 2, 2);
    // -1 reports a short read. It is a possible sample value too, so the tests compare with other
    // values.
    if (b.size() != 2) return -1;
    SHORT v;
    std::memcpy(&v, b.data(), 2);
    return v;
  }
  static void PutFileShort(SampleInfo* si, LONGLONG sample, SHORT v) {
    PutFileBytes(si, sample * 2, std::string(reinterpret_cast<const char*>(&v), 2));
  }

  // Reads one sample through a fresh pointer.
  static float SampleAt(SampleInfo* si, LONGLONG sample) {
    VPointer* p = CreatePointer(si, sample, 0, __FILE__, __LINE__, 0);
    // No 8-bit or 16-bit sample can have this value, so a pointer that could not be made fails
    // every comparison.
    if (!p) return -99999.0f;
    float v = GetSample(p);
    // The page becomes idle but goes on holding its block, which the tests of reuse depend on.
    FreeVPointer(p, __FILE__, __LINE__);
    return v;
  }
  static void WriteAt(SampleInfo* si, LONGLONG sample, float value) {
    VPointer* p = CreatePointer(si, sample, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(p, nullptr);
    // SetSample changes the page and leaves it dirty; the file gets the value only when the page
    // is written. A failed ASSERT_NE above leaves just this helper, and the calling test carries
    // on.
    SetSample(p, value);
    FreeVPointer(p, __FILE__, __LINE__);
  }

  static std::vector<PageEntry*> Pages() {
    std::vector<PageEntry*> pages;
    for (PageEntry* p = FirstEntry<PageEntry>(&g_GlobalInfo->gi_Pages); p; p = NextEntry(p)) pages.push_back(p);
    return pages;
  }
  // The block is named by its first sample, not by a byte position: block 1 of a 16-bit channel is
  // 32768. A null result means that no page holds the block now.
  static PageEntry* PageFor(SampleInfo* si, LONGLONG firstSample) {
    for (PageEntry* p : Pages())
      if (p->pe_Owner == si && p->pe_BlockFirst == firstSample) return p;
    return nullptr;
  }

  std::string dir_;
  std::vector<SampleInfo*> channels_;
};

// PageMemory(0) respects the limit and gives null at 2 pages, while PageMemory(1) makes a third
// one anyway. The byte total of memory type 6 follows the page count in both directions.
TEST_F(PageMemoryTest, PagesAreMadeWithinTheLimitUnlessForced) {
  g_GlobalInfo->gi_PageLimit = 2;
  PageEntry* a = PageMemory(0);
  PageEntry* b = PageMemory(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(PageMemory(0), nullptr);
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 2);
  PageEntry* c = PageMemory(1);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 3);
  EXPECT_EQ(c->pe_Size, kPageSize);
  EXPECT_EQ(c->pe_Owner, nullptr);
  EXPECT_EQ(GetMemTypeCount(6), 3 * kPageSize);
  // A free page is handed out before any new one.
  EXPECT_EQ(GetPage(), a);
  // The page leaves the list before its memory is freed, so that the list never links to freed
  // memory.
  ASSERT_TRUE(RemoveListEntry(c, nullptr));
  FreePageMemory(c);
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 2);
  EXPECT_EQ(GetMemTypeCount(6), 2 * kPageSize);
}

// All three pointers stay alive together, so neither of the first two pages can be reused for
// block 2. The store has to exceed the limit of 2 rather than fail or take a page in use.
TEST_F(PageMemoryTest, ThreePointersOnThreeBlocksForceAThirdPageBeyondTheLimit) {
  g_GlobalInfo->gi_PageLimit = 2;
  SampleInfo* si = FileChannel("three.S0", 3 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(si->si_BlockCount, 3);
  for (int b = 0; b < 3; ++b) PutFileShort(si, b * kShortsPerBlock + 5, static_cast<SHORT>(100 + b));
  VPointer* p[3];
  for (int b = 0; b < 3; ++b) {
    p[b] = CreatePointer(si, b * kShortsPerBlock + 5, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(p[b], nullptr) << b;
  }
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 3);
  for (int b = 0; b < 3; ++b) {
    EXPECT_EQ(GetSample(p[b]), 100.0f + b);
    EXPECT_EQ(p[b]->vp_Page->pe_UseCount, 1);
  }
  for (VPointer* q : p) FreeVPointer(q, __FILE__, __LINE__);
  for (PageEntry* page : Pages()) EXPECT_EQ(page->pe_UseCount, 0);
  EXPECT_EQ(CrashLog().find("No GetPage"), std::string::npos);
}

// Different values in the file and in the pages tell a cached block from one read again: 10 and 11
// are the old contents of blocks 0 and 1, 20 and 21 the new ones.
TEST_F(PageMemoryTest, AReenteredBlockIsNotReadAgainAndTheLeastRecentlyReleasedPageIsReused) {
  g_GlobalInfo->gi_PageLimit = 2;
  SampleInfo* si = FileChannel("lru.S0", 3 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  for (int b = 0; b < 3; ++b) PutFileShort(si, b * kShortsPerBlock, static_cast<SHORT>(10 + b));
  EXPECT_EQ(SampleAt(si, 0), 10.0f);
  EXPECT_EQ(SampleAt(si, kShortsPerBlock), 11.0f);
  // The file changes behind the pages: a block still held by an idle page
  // shows what was read before.
  PutFileShort(si, 0, 20);
  PutFileShort(si, kShortsPerBlock, 21);
  EXPECT_EQ(SampleAt(si, 0), 10.0f);
  EXPECT_EQ(SampleAt(si, kShortsPerBlock), 11.0f);
  // A third block takes the page released longest ago (block 0's).
  EXPECT_EQ(SampleAt(si, 2 * kShortsPerBlock), 12.0f);
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 2);
  EXPECT_EQ(PageFor(si, 0), nullptr);
  EXPECT_NE(PageFor(si, kShortsPerBlock), nullptr);
  // Reading block 1 here also makes its page the last one released. The next line therefore takes
  // the page of block 2, and block 0 comes from the file with its new value 20.
  EXPECT_EQ(SampleAt(si, kShortsPerBlock), 11.0f);  // still held
  EXPECT_EQ(SampleAt(si, 0), 20.0f);                // read anew
}

// The observer is a plain function without a context argument, so the recorder finds the test's
// local vector through this pointer. It is reset at the end of the test, before the vector is
// gone.
std::vector<LONGLONG>* gWrites = nullptr;
void RecordWrite(const PageEntry* page) {
  if (gWrites) gWrites->push_back(page->pe_FileStart);
}

TEST_F(PageMemoryTest, ADirtyPageChosenForReuseIsWrittenWithItsDirtyNeighboursInFileOrder) {
  g_GlobalInfo->gi_PageLimit = 3;
  SampleInfo* si = FileChannel("chain.S0", 4 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  std::vector<LONGLONG> writes;
  gWrites = &writes;
  page_test::SetWriteObserver(RecordWrite);
  // Blocks 2, 0, 1 are written in that order: the page of block 2 is the
  // least recently released one when block 3 needs a page.
  for (int b : {2, 0, 1}) WriteAt(si, b * kShortsPerBlock + 7, static_cast<float>(1000 + b));
  EXPECT_TRUE(writes.empty());
  for (int b : {2, 0, 1}) EXPECT_EQ(FileShort(si, b * kShortsPerBlock + 7), 0) << b;
  EXPECT_EQ(SampleAt(si, 3 * kShortsPerBlock), 0.0f);
  // Only the page of block 2 is needed, yet blocks 0 and 1 adjoin it and are dirty too. All three
  // go out in one pass by rising byte position, 0, 65536, 131072, and not in the order 2, 0, 1 in
  // which they were changed.
  EXPECT_EQ(writes, (std::vector<LONGLONG>{0, kPageSize, 2 * kPageSize}));
  for (int b : {2, 0, 1}) EXPECT_EQ(FileShort(si, b * kShortsPerBlock + 7), 1000 + b) << b;
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 3);
  for (PageEntry* page : Pages()) EXPECT_FALSE(page->pe_Flags & PE_DIRTY);
  gWrites = nullptr;
}

TEST_F(PageMemoryTest, WriteAllPagesForSIWritesIdleDirtyPagesOnly) {
  SampleInfo* si = FileChannel("all.S0", 3 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  WriteAt(si, 3, 33.0f);
  VPointer* busy = CreatePointer(si, kShortsPerBlock + 4, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(busy, nullptr);
  SetSample(busy, 44.0f);
  // The result is 1 although a dirty page in use was passed over, so success does not mean that
  // all data is in the file. That page keeps its dirty flag and is written by the second call,
  // once its pointer is freed.
  EXPECT_EQ(WriteAllPagesForSI(nullptr, si), 1);
  EXPECT_EQ(FileShort(si, 3), 33);
  EXPECT_EQ(FileShort(si, kShortsPerBlock + 4), 0);  // its page is still in use
  EXPECT_TRUE(busy->vp_Page->pe_Flags & PE_DIRTY);
  FreeVPointer(busy, __FILE__, __LINE__);
  EXPECT_EQ(WriteAllPagesForSI(nullptr, si), 1);
  EXPECT_EQ(FileShort(si, kShortsPerBlock + 4), 44);

  SampleInfo* ram = RamChannel(100, 16);
  ASSERT_NE(ram, nullptr);
  // A channel in memory has nothing to write and counts as success; only the null channel gives 0
  // and a log entry.
  EXPECT_EQ(WriteAllPagesForSI(nullptr, ram), 1);
  EXPECT_EQ(WriteAllPagesForSI(nullptr, nullptr), 0);
  EXPECT_NE(CrashLog().find("No SI in WriteAllPagesForSI"), std::string::npos);
}

TEST_F(PageMemoryTest, WriteAllPagesOfProjectSkipsReadOnlyProjects) {
  SampleInfo* si = FileChannel("proj.S0", kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  auto* project = new ProjektInfo{};
  InitList(&project->pi_Channels, &project->pi_Mode);
  project->pi_Rate = 22050;
  // The channel is lent to the project for this test only.
  channels_.clear();
  AddListTail(&project->pi_Channels, si, &project->pi_Mode);
  WriteAt(si, 9, 99.0f);
  project->pi_Status = PS_READ_ONLY;
  // The read-only status stops both effects of the call: the dirty page stays unwritten, and the
  // channel does not receive the project's rate of 22050.
  WriteAllPagesOfProject(project);
  EXPECT_EQ(FileShort(si, 9), 0);
  EXPECT_NE(si->si_Rate, 22050);
  project->pi_Status = 0;
  WriteAllPagesOfProject(project);
  EXPECT_EQ(FileShort(si, 9), 99);
  EXPECT_EQ(si->si_Rate, 22050);
  // The channel has to leave the project's list before the project that holds the list is deleted,
  // and return to channels_ so that TearDown deletes it.
  RemoveListEntry(si, &project->pi_Mode);
  channels_.push_back(si);
  delete project;
}

// Marking and clearing follow opposite rules. A block is marked only if the span covers all of it,
// because a partly covered one still has file data to be read; a single touched sample is enough
// to clear a mark.
TEST_F(PageMemoryTest, BlocksMarkedWithoutFileDataAreNotReadUntilWrittenBack) {
  SampleInfo* si = FileChannel("mark.S0", 3 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  for (int b = 0; b < 3; ++b) PutFileShort(si, b * kShortsPerBlock + 1, static_cast<SHORT>(50 + b));
  auto flagged = [si] {
    std::vector<bool> f;
    for (BlockEntry* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b))
      f.push_back((b->be_Flags & BE_NO_FILE_DATA) != 0);
    return f;
  };
  struct Case {
    LONGLONG first, last;
    std::vector<bool> marked;
  } cases[] = {
      {0, kShortsPerBlock - 2, {false, false, false}},                  // block 0 not wholly inside
      {0, kShortsPerBlock - 1, {true, false, false}},
      {1, 2 * kShortsPerBlock - 1, {false, true, false}},
      {0, 3 * kShortsPerBlock, {true, true, true}},
  };
  for (const Case& c : cases) {
    // Clears the marks left by the previous case. Both ends of a span count: 0..32766 misses the
    // last sample of block 0, while 0..32767 covers it.
    InvalidatePagesInSpan(si, 0, 3 * kShortsPerBlock);
    MarkPagesInSpan(si, c.first, c.last);
    EXPECT_EQ(flagged(), c.marked) << c.first << ".." << c.last;
  }
  // A span that touches a block at one sample clears its mark.
  InvalidatePagesInSpan(si, 2 * kShortsPerBlock - 1, 2 * kShortsPerBlock - 1);
  EXPECT_EQ(flagged(), (std::vector<bool>{true, false, true}));

  EXPECT_EQ(SampleAt(si, 1), 0.0f);                     // marked: not read
  EXPECT_EQ(SampleAt(si, kShortsPerBlock + 1), 51.0f);  // read
  WriteAt(si, 2 * kShortsPerBlock + 2, 7.0f);
  // The write changed only the page, so the file still has no data for block 2 and the mark has to
  // stay until the page is written.
  EXPECT_TRUE(flagged()[2]);
  EXPECT_EQ(WriteAllPagesForSI(nullptr, si), 1);
  EXPECT_FALSE(flagged()[2]);  // its data is in the file now
  EXPECT_EQ(FileShort(si, 2 * kShortsPerBlock + 2), 7);
}

TEST_F(PageMemoryTest, MarkProjectSpanCountsFramesOfInterleavedChannels) {
  SampleInfo* si = FileChannel("st.S0", 2 * kShortsPerBlock / 2, 16, true);
  ASSERT_NE(si, nullptr);
  ASSERT_EQ(si->si_BlockCount, 2);
  auto* project = new ProjektInfo{};
  InitList(&project->pi_Channels, &project->pi_Mode);
  channels_.pop_back();
  AddListTail(&project->pi_Channels, si, &project->pi_Mode);
  // Frames 16384..32767 are the samples 32768..65535: the second block.
  MarkProjectSpan(project, kShortsPerBlock / 2, kShortsPerBlock);
  // One stereo frame is two samples, so frame 16384 starts at sample 32768, the first of block 1.
  // Without the doubling the span would start in the middle of block 0.
  BlockEntry* first = FirstEntry<BlockEntry>(&si->si_Blocks);
  EXPECT_FALSE(first->be_Flags & BE_NO_FILE_DATA);
  EXPECT_TRUE(NextEntry(first)->be_Flags & BE_NO_FILE_DATA);
  RemoveListEntry(si, &project->pi_Mode);
  channels_.push_back(si);
  delete project;
}

TEST_F(PageMemoryTest, EightBitFilesAreUnsignedAndPagesSigned) {
  SampleInfo* si = FileChannel("bytes.S0", 2 * kPageSize, 8);
  ASSERT_NE(si, nullptr);
  // The length is passed because the bytes start with a zero, which would otherwise end the
  // string. File bytes are offset by 128: 0x00 is -128, 0x80 is 0, 0xFF is 127 and 0x7F is -1.
  PutFileBytes(si, 0, std::string("\x00\x80\xFF\x7F", 4));
  VPointer* p = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ReadSample(p), -128.0f);
  EXPECT_EQ(ReadSample(p), 0.0f);
  EXPECT_EQ(ReadSample(p), 127.0f);
  EXPECT_EQ(GetSample(p), -1.0f);
  // The three ReadSample calls moved the pointer on and GetSample did not, so this sets sample 3.
  // In the file -100 becomes 128 - 100 = 28, or 0x1C, while the page keeps the signed value.
  SetSample(p, -100.0f);
  PageEntry* page = p->vp_Page;
  FreeVPointer(p, __FILE__, __LINE__);
  ASSERT_EQ(WritePage(page), 1);
  EXPECT_EQ(FileBytes(si, 0, 4), std::string("\x00\x80\xFF\x1C", 4));
  EXPECT_EQ(static_cast<signed char>(page->pe_Memory[3]), -100);

  // A failed write leaves the page signed and dirty and marks the channel.
  WriteAt(si, 1, 5.0f);
  HMMIO writable = si->si_Extension->sf_Handle;
  char name[MAX_PATH];
  std::strcpy(name, si->si_Extension->sf_Name);
  HMMIO readOnly = mmioOpen(name, nullptr, MMIO_READ);
  ASSERT_NE(readOnly, nullptr);
  // A handle opened for reading makes the write fail without touching the file. The writable one
  // is put back before the other is closed, so the channel never keeps a closed handle.
  si->si_Extension->sf_Handle = readOnly;
  si->si_Flags2 |= SF2_QUIET_IO;
  EXPECT_EQ(WritePage(page), 0);
  si->si_Extension->sf_Handle = writable;
  mmioClose(readOnly, 0);
  si->si_Flags2 &= ~static_cast<DWORD>(SF2_QUIET_IO);
  EXPECT_TRUE(si->si_Flags2 & SF2_IO_ERROR);
  EXPECT_TRUE(page->pe_Flags & PE_DIRTY);
  EXPECT_EQ(static_cast<signed char>(page->pe_Memory[0]), -128);
  EXPECT_EQ(static_cast<signed char>(page->pe_Memory[1]), 5);
  EXPECT_EQ(FileBytes(si, 1, 1), std::string("\x80", 1));
  EXPECT_EQ(CrashLog().find("WritePosition in WritePage"), std::string::npos);  // quiet
  si->si_Flags2 &= ~static_cast<DWORD>(SF2_IO_ERROR);
  // The page was still dirty and signed after the failure, so a plain second try suffices: 5 goes
  // out as 128 + 5 = 133, or 0x85. A page left in unsigned form would be converted twice here.
  EXPECT_EQ(WritePage(page), 1);
  EXPECT_EQ(FileBytes(si, 1, 1), std::string("\x85", 1));
}

// Page 0 is clean and idle, page 1 dirty, page 2 in use and page 3 belongs to another channel. The
// result 0 reports the two problem pages, but neither ends the walk: every page of the channel
// loses its owner.
TEST_F(PageMemoryTest, FreeAllPagesForSIDetachesEveryPageAlsoBehindADirtyOne) {
  SampleInfo* si = RamChannel(10, 16);
  SampleInfo* other = RamChannel(10, 16);
  ASSERT_NE(si, nullptr);
  ASSERT_NE(other, nullptr);
  PageEntry* pages[4];
  for (PageEntry*& p : pages) {
    p = PageMemory(1);
    ASSERT_NE(p, nullptr);
    p->pe_Owner = si;
  }
  pages[1]->pe_Flags = PE_DIRTY;
  pages[2]->pe_UseCount = 1;
  pages[3]->pe_Owner = other;
  EXPECT_EQ(FreeAllPagesForSI(si), 0);
  EXPECT_EQ(pages[0]->pe_Owner, nullptr);
  EXPECT_EQ(pages[1]->pe_Owner, nullptr);
  EXPECT_FALSE(pages[1]->pe_Flags & PE_DIRTY);
  EXPECT_EQ(pages[2]->pe_Owner, nullptr);
  EXPECT_EQ(pages[3]->pe_Owner, other);
  std::string log = CrashLog();
  EXPECT_EQ(Count(log, "Page not written in FreeAllPagesForSI"), 1);
  EXPECT_EQ(Count(log, "Page used in FreeAllPagesForSI"), 1);
  EXPECT_EQ(FreeAllPagesForSI(other), 1);
  EXPECT_EQ(FreeAllPagesForSI(nullptr), 0);
  EXPECT_NE(CrashLog().find("No SI in FreeAllPagesForSI"), std::string::npos);
  // The use count was set by hand and no pointer will ever release it, so it is taken back here.
  pages[2]->pe_UseCount = 0;
}

TEST_F(PageMemoryTest, ShrinkingKeepsPagesInUseAndWritesDirtyOnes) {
  SampleInfo* si = FileChannel("shrink.S0", 3 * kShortsPerBlock, 16);
  ASSERT_NE(si, nullptr);
  for (int i = 0; i < 3; ++i) ASSERT_NE(PageMemory(1), nullptr);  // free pages at the head
  WriteAt(si, 0, 12.0f);                                            // takes the first free page
  VPointer* held = CreatePointer(si, kShortsPerBlock, 0, __FILE__, __LINE__, 0);
  ASSERT_NE(held, nullptr);
  // A target of 0 pages cannot be reached while a pointer holds one. The idle dirty page has to be
  // written before it goes, or the 12 would be lost.
  ShrinkPageList(0);
  ASSERT_EQ(g_GlobalInfo->gi_PageCount, 1);
  EXPECT_EQ(Pages()[0], held->vp_Page);
  EXPECT_EQ(FileShort(si, 0), 12);
  FreeVPointer(held, __FILE__, __LINE__);
}

// The channel has 65546 samples: blocks 0 and 1 are full and block 2 holds the last 10, samples
// 65536..65545. Positions just outside either end give null instead of the nearest block.
TEST_F(PageMemoryTest, FindPageForPositionGivesTheBlockThatHoldsTheSample) {
  SampleInfo* si = RamChannel(2 * kShortsPerBlock + 10, 16);
  ASSERT_NE(si, nullptr);
  BlockEntry* b0 = FirstEntry<BlockEntry>(&si->si_Blocks);
  BlockEntry* b1 = NextEntry(b0);
  BlockEntry* b2 = NextEntry(b1);
  struct Case {
    LONGLONG sample;
    BlockEntry* block;
  } cases[] = {{-1, nullptr},
               {0, b0},
               {kShortsPerBlock - 1, b0},
               {kShortsPerBlock, b1},
               {2 * kShortsPerBlock + 9, b2},
               {2 * kShortsPerBlock + 10, nullptr}};
  for (const Case& c : cases) EXPECT_EQ(FindPageForPosition(si, c.sample), c.block) << c.sample;
  EXPECT_EQ(FindPageForPosition(nullptr, 0), nullptr);
}

}  // namespace
