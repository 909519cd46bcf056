// Conformance of the file layer: references, the toolbox result codes, reads
// through the 2 KB cache, the pre-access wait and the file-name rules.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Time.h"
#include "kestrom/audio/DiskAccess.h"
#include "kestrom/audiofiles/OverviewNames.h"
#include "kestrom/audiofiles/ReadCache.h"
#include "kestrom/platform/Files.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

using kestrom::testing::TempFolderTest;
using host::test::ReadWholeFile;
using host::test::WriteWholeFile;

// Counts the disk-access notices the file layer gives before touching the disk.
struct NoticeCounter {
  int notices = 0;
  int32_t lastBytes = 0;
  // The callback captures nothing and finds its counter through the pointer given at registration.
  // That pointer is the object's own address, so a counter has to stay where it was built and must
  // not be copied or moved.
  NoticeCounter() {
    RegisterActiveAudioDevice(this, [](void* self, int32_t bytes) {
      auto* c = static_cast<NoticeCounter*>(self);
      ++c->notices;
      c->lastBytes = bytes;
    });
  }
  // Uses the same address as the constructor. A registration left behind would point at a dead
  // stack object and would also give later waits a device to wait for.
  ~NoticeCounter() { UnregisterActiveAudioDevice(this); }
};

class FilesTest : public TempFolderTest {};

TEST_F(FilesTest, CreateWriteReadAndLength) {
  FileSpec fileSpec = MakeFileSpec("song.MSP");
  ASSERT_EQ(FSpCreate(&fileSpec), 0);
  FileRef ref = 0;
  ASSERT_EQ(FSpOpenRW(&fileSpec, &ref), 0);
  EXPECT_GE(ref, 1);
  EXPECT_LE(ref, 0x7FFF);
  const char data[] = "0123456789";
  // The array has eleven bytes with its terminator, and only the ten digits are written. The next
  // write replaces two bytes in place, giving "0123AB6789", so the length stays 10.
  EXPECT_EQ(FSWriteAt(ref, data, 0, 10), 0);
  EXPECT_EQ(FSWriteAt(ref, "AB", 4, 2), 0);
  int32_t size = -1;
  EXPECT_EQ(GetEOF(ref, &size), 0);
  EXPECT_EQ(size, 10);

  char buf[16];
  std::memset(buf, 'x', sizeof buf);
  EXPECT_EQ(FSReadAt(ref, buf, 2, 6), 0);
  EXPECT_EQ(std::string(buf, 6), "23AB67");
  // Past the end: no error, the unread tail is zeros.
  std::memset(buf, 'x', sizeof buf);
  // Only "789" is left from offset 7. The other five bytes must be zeros and not the 'x' filled in
  // beforehand, so a caller can use the whole buffer after a read across the end.
  EXPECT_EQ(FSReadAt(ref, buf, 7, 8), 0);
  EXPECT_EQ(std::string(buf, 8), std::string("789\0\0\0\0\0", 8));

  EXPECT_EQ(SetEOF(ref, 3), 0);
  EXPECT_EQ(GetEOF(ref, &size), 0);
  EXPECT_EQ(size, 3);
  EXPECT_EQ(FSClose(ref), 0);
  EXPECT_EQ(ReadWholeFile(Path("song.MSP")), "012");
}

TEST_F(FilesTest, ToolboxCodesForBadReferencesAndExistingNames) {
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  // A failed read still clears the buffer, so stale bytes are not mistaken for file data.
  EXPECT_EQ(FSReadAt(0, buf, 0, 8), fnfErr);
  EXPECT_EQ(std::string(buf, 8), std::string(8, '\0'));
  EXPECT_EQ(FSWriteAt(0, buf, 0, 8), fnfErr);
  EXPECT_EQ(FSClose(0), fnfErr);
  EXPECT_EQ(SetEOF(0, 10), fnOpnErr);
  EXPECT_EQ(SetEOF(-3, 10), fnOpnErr);
  int32_t size = 99;
  // A bad reference is not an error here: the result is 0 and the length is set to 0. The caller
  // cannot tell it from an empty file.
  EXPECT_EQ(GetEOF(0, &size), 0);
  EXPECT_EQ(size, 0);

  WriteWholeFile(Path("a.MSP"), "keep");
  FileSpec a = MakeFileSpec("a.MSP");
  // Creating over an existing name must fail without emptying the file, which the next check
  // proves by its content.
  EXPECT_EQ(FSpCreate(&a), dupFNErr);
  EXPECT_EQ(ReadWholeFile(Path("a.MSP")), "keep");
  FileRef ref = 0;
  ASSERT_EQ(FSpOpenRW(&a, &ref), 0);
  // The reference is open this time, yet a negative length gets the same code as a bad reference.
  EXPECT_EQ(SetEOF(ref, -1), fnOpnErr);
  FSClose(ref);

  WriteWholeFile(Path("b.MSP"), "other");
  EXPECT_EQ(RenameFileOfSpec(&a, "b.MSP"), dupFNErr);
  EXPECT_EQ(ReadWholeFile(Path("b.MSP")), "other");
  EXPECT_EQ(RenameFileOfSpec(&a, "c.MSP"), 0);
  EXPECT_EQ(ReadWholeFile(Path("c.MSP")), "keep");

  FileSpec missing = MakeFileSpec("missing.MSP");
  // The 77 shows that a failed open overwrites the reference with 0, so no old number stays in
  // use.
  ref = 77;
  EXPECT_EQ(FSpOpenRead(&missing, &ref), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(ref, 0);
  // The two deletes differ on a missing file: this one passes on the system's error code, while
  // FSpDelete counts the file as already gone and returns 0.
  EXPECT_EQ(DeleteFileOfSpec(&missing), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FSpDelete(&missing), 0);
}

TEST_F(FilesTest, DeleteTakesTheOverviewCompanionAlong) {
  WriteWholeFile(Path("take.wav"), "w");
  WriteWholeFile(Path("take.ovm"), "o");
  FileSpec fileSpec = MakeFileSpec("take.wav");
  EXPECT_EQ(FSpDelete(&fileSpec), 0);
  EXPECT_FALSE(std::filesystem::exists(Path("take.wav")));
  EXPECT_FALSE(std::filesystem::exists(Path("take.ovm")));
}

TEST_F(FilesTest, NoReferenceLeftClosesTheFileAgain) {
  WriteWholeFile(Path("f.bin"), "data");
  FileSpec fileSpec = MakeFileSpec("f.bin");
  // With the limit at 0 the file itself can be opened but gets no reference. Setting -1 afterwards
  // lifts the limit, so that later opens work again.
  kestrom::test::LimitFileRefs(0);
  FileRef ref = 5;
  EXPECT_EQ(FSpOpenRW(&fileSpec, &ref), tmfoErr);
  EXPECT_EQ(ref, 0);
  kestrom::test::LimitFileRefs(-1);
  // The handle was closed: the file can be deleted and opened exclusively.
  EXPECT_EQ(DeleteFileOfSpec(&fileSpec), 0);
}

TEST_F(FilesTest, ShortWritesAreReported) {
  host::test::DiskFullFolder disk("kestrom-full");
  host::test::WriteWholeFile(disk.Path("full.bin"), "");
  FileSpec full{};
  PathToFileSpec(disk.Path("full.bin").c_str(), &full);
  FileRef ref = 0;
  ASSERT_EQ(FSpOpenRW(&full, &ref), 0);
  std::vector<char> data(8192, 'd');
  // The disk is filled only after the file exists and is open, so the write is the one step that
  // can run out of room. The space is given back before the check, whatever the result.
  disk.Fill(0);
  int32_t result = FSWriteAt(ref, data.data(), 0, 8192);
  disk.Release();
  EXPECT_EQ(result, static_cast<int32_t>(ERROR_DISK_FULL));
  FSClose(ref);
}

TEST_F(FilesTest, SmallReadsGoThroughTheCache) {
  std::string content;
  // The letters repeat every 26 bytes, and 2048 is not a multiple of 26, so data taken from one
  // block too early or too late would not match.
  for (int i = 0; i < 5000; ++i) content += static_cast<char>('a' + i % 26);
  WriteWholeFile(Path("audio.raw"), content);
  FileSpec fileSpec = MakeFileSpec("audio.raw");
  FileRef ref = 0;
  ASSERT_EQ(FSpOpenRead(&fileSpec, &ref), 0);
  // Static because the layer keeps a pointer to it: a failed assertion can leave the test before
  // the cache is taken out again.
  static ReadCache cache;
  ASSERT_EQ(SetReadCache(ref, &cache), 0);
  EXPECT_EQ(cache.fileSize, 5000);
  EXPECT_EQ(cache.validBytes, 0);

  NoticeCounter counter;
  char buf[2048];
  EXPECT_EQ(FSReadAt(ref, buf, 100, 10), 0);  // loads the block from offset 100
  EXPECT_EQ(std::string(buf, 10), content.substr(100, 10));
  EXPECT_EQ(counter.notices, 1);
  EXPECT_EQ(cache.blockOffset, 100);
  EXPECT_EQ(cache.validBytes, 2048);
  // The block covers offsets 100 to 2147, as it starts at the requested offset and not at a
  // multiple of its size. Offsets 1000 to 1499 lie inside it.
  EXPECT_EQ(FSReadAt(ref, buf, 1000, 500), 0);  // inside the block: no disk access
  EXPECT_EQ(std::string(buf, 500), content.substr(1000, 500));
  EXPECT_EQ(counter.notices, 1);

  EXPECT_EQ(FSReadAt(ref, buf, 4000, 1000), 0);  // outside: the block is reloaded up to the end
  EXPECT_EQ(std::string(buf, 1000), content.substr(4000, 1000));
  EXPECT_EQ(counter.notices, 2);
  EXPECT_EQ(cache.validBytes, 1000);

  // The request ends at 5500, past the 5000 bytes of the file, so it goes to the disk even though
  // its first 500 bytes are in the block.
  EXPECT_EQ(FSReadAt(ref, buf, 4500, 1000), 0);  // beyond the cached file size: uncached
  EXPECT_EQ(std::string(buf, 500), content.substr(4500, 500));
  EXPECT_EQ(counter.notices, 3);

  std::vector<char> big(3000);
  EXPECT_EQ(FSReadAt(ref, big.data(), 0, 3000), 0);  // more than a block: uncached
  EXPECT_EQ(counter.notices, 4);
  EXPECT_EQ(counter.lastBytes, 3000);

  FileRef rw = 0;
  ASSERT_EQ(FSpOpenRW(&fileSpec, &rw), 0);
  // The write goes through another reference than the one the cache was installed for, and still
  // empties the block. Otherwise the next read could return the old letters at 4001 and 4002.
  EXPECT_EQ(FSWriteAt(rw, "ZZ", 4001, 2), 0);  // a write invalidates the block
  EXPECT_EQ(cache.validBytes, 0);
  EXPECT_EQ(FSReadAt(ref, buf, 4000, 4), 0);
  EXPECT_EQ(std::string(buf, 4), content.substr(4000, 1) + "ZZ" + content.substr(4003, 1));
  FSClose(rw);

  EXPECT_EQ(SetReadCache(ref, nullptr), 0);
  EXPECT_EQ(InstalledReadCache(), nullptr);
  FSClose(ref);
}

// The wait lasts until the tick count has moved on by two, and sleeps
// through it: the thread takes next to no processor time meanwhile.
TEST(DiskAccess, WaitsTwoTicksAfterTheNoticeAsleep) {
  // The wait happens only while a device is registered, so the counter is needed here for more
  // than counting.
  NoticeCounter counter;
  EXPECT_EQ(TickCount(), GetTickCount() >> 4);
  int onTime = 0;  // rounds that ended in the tick the wait was for
  for (int round = 0; round < 3; ++round) {
    // This clock counts the processor time of this thread alone. A wait that spun instead of
    // sleeping would show nearly its full length here.
    struct timespec cpu0, cpu1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu0);
    const uint32_t before = TickCount();
    auto start = std::chrono::steady_clock::now();
    DiskAccessWait(512);
    double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const uint32_t after = TickCount();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu1);
    const double cpuMs = (cpu1.tv_sec - cpu0.tv_sec) * 1e3 + (cpu1.tv_nsec - cpu0.tv_nsec) / 1e6;
    // A tick is 16 ms, so the wait takes between about 16 and 32 ms depending on where in a tick
    // it starts: from 47 ms (tick 2) to 64 ms (tick 4) is 17 ms. One more tick is allowed for a
    // late wake-up.
    EXPECT_GE(after, before + 2) << round;
    EXPECT_LE(after, before + 3) << round;
    if (after == before + 2) ++onTime;
    EXPECT_GE(ms, 15.0) << round;
    EXPECT_LT(ms, 200.0) << round;
    EXPECT_LT(cpuMs, 3.0) << "the wait took " << cpuMs << " ms of processor time in " << ms << " ms";
  }
  // A busy machine may delay single rounds, but a wait that is too long by design would miss the
  // tick in all three.
  EXPECT_GT(onTime, 0) << "every wait ran into the tick after";
  EXPECT_EQ(counter.notices, 3);
  EXPECT_EQ(counter.lastBytes, 512);
}

// With no audio device active nobody needs the time: the access goes on at once.
TEST(DiskAccess, WithNoActiveDeviceThereIsNoWait) {
  double worst = 0;
  for (int round = 0; round < 3; ++round) {
    auto start = std::chrono::steady_clock::now();
    DiskAccessWait(512);
    worst = std::max(worst, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  // The limit lies below the shortest two-tick wait of about 16 ms, so even one real wait among
  // the rounds fails the test.
  EXPECT_LT(worst, 10.0) << "a wait of " << worst << " ms with no device to tell";
}

TEST(FileNames, ExtensionRules) {
  struct Case {
    const char* path;
    const char* extension;
    const char* result;
  } const cases[] = {
      {"x.msp", ".MSP", "x.msp"},
      {"x.mid", ".MSP", "x.MSP"},
      {"x", "MSP", "x.MSP"},
      {"x.001", ".MSP", "x.001.MSP"},
      {"C:\\a.b\\song", ".MSP", "C:\\a.b\\song.MSP"},
      {"C:\\a.mid\\x.mi", ".MSP", "C:\\a.mid\\x.mi.MSP"},
  };
  // The extension is changed in place, so each path is copied into a buffer with room to grow. An
  // extension that matches apart from case stays as typed, "x.001" counts as having none, and dots
  // in folder names are ignored.
  for (const Case& c : cases) {
    char path[260];
    std::strcpy(path, c.path);
    SetFileExtension(path, c.extension);
    EXPECT_STREQ(path, c.result) << c.path;
  }
  // The result is the index of the dot. A digit after the dot or fewer than three characters means
  // no extension.
  EXPECT_EQ(FindExtension("song.MSP"), 4);
  EXPECT_EQ(FindExtension("song.1SP"), -1);
  EXPECT_EQ(FindExtension("song.MS"), -1);
  EXPECT_EQ(FindExtension("song"), -1);
  char name[] = "a.b.WAV";
  StripExtension(name);
  EXPECT_STREQ(name, "a.b");
  // The code packs the dot and the three upper-cased letters, first character in the highest byte:
  // 2E 4D 53 50 for ".MSP".
  EXPECT_EQ(ExtensionCode("a.msp"), 0x2E4D5350u);
  EXPECT_EQ(ExtensionCode("a.MSP"), ExtensionCode("b.mSp"));
  EXPECT_STREQ(TypeCodeToString(0x2E4D4944u), ".MID");
}

TEST(FileNames, OverviewCompanions) {
  struct Case {
    const char* name;
    OverviewChannel channel;
    const char* overview;
  } const cases[] = {{"take.wav", OverviewChannel::Mono, "take.ovm"},
                     {"take.WAL", OverviewChannel::Left, "take.ovl"},
                     {"take.war", OverviewChannel::Right, "take.ovr"},
                     {"take", OverviewChannel::Mono, "take.ovm"},
                     {"take.001", OverviewChannel::Mono, "take.001.ovm"}};
  // The channel picks the last letter of the new extension. ".001" is not taken as an extension,
  // so the overview's is added behind it.
  for (const Case& c : cases) {
    char name[260];
    std::strcpy(name, c.name);
    MakeOverviewName(name, c.channel);
    EXPECT_STREQ(name, c.overview) << c.name;
  }
}

TEST(FileNames, SpecsFromPaths) {
  FileSpec fileSpec{};
  std::strcpy(fileSpec.name, "old");
  PathToFileSpec("C:\\Songs\\demo.MSP", &fileSpec);
  // Drives count from 0 for A, so C is 2; the lower-case "d:" below gives 3.
  EXPECT_EQ(fileSpec.drive, 2);
  EXPECT_STREQ(fileSpec.folder, "C:\\Songs\\");
  EXPECT_STREQ(fileSpec.name, "demo.MSP");
  char path[520];
  EXPECT_STREQ(FSpGetPath(&fileSpec, path), "C:\\Songs\\demo.MSP");

  PathToFileSpec("d:", &fileSpec);  // no backslash: the folder whole, the name kept
  EXPECT_STREQ(fileSpec.folder, "d:");
  EXPECT_STREQ(fileSpec.name, "demo.MSP");
  EXPECT_EQ(fileSpec.drive, 3);

  // The folder part has 404 characters and the name 300; each is cut to 259 plus the terminator.
  std::string longPath = "C:\\" + std::string(400, 'f') + "\\" + std::string(300, 'n');
  PathToFileSpec(longPath.c_str(), &fileSpec);  // bounded copies
  EXPECT_EQ(std::strlen(fileSpec.folder), 259u);
  EXPECT_EQ(std::strlen(fileSpec.name), 259u);

  // Unlike PathToFileSpec, this one reports whether the text was usable. Without a drive it
  // returns 0 and leaves the folder empty.
  EXPECT_EQ(DroppedPathToFileSpec("no colon\\x", &fileSpec), 0);
  EXPECT_EQ(fileSpec.folder[0], '\0');
  EXPECT_EQ(DroppedPathToFileSpec("E:\\drop\\x.wav", &fileSpec), 1);
  EXPECT_EQ(fileSpec.drive, 4);
  EXPECT_STREQ(fileSpec.folder, "E:\\drop\\");
  EXPECT_STREQ(fileSpec.name, "x.wav");
}

TEST_F(FilesTest, CurrentFolderKeepsItsBackslash) {
  char folder[300];
  std::string f = folder_ + "\\";
  std::strcpy(folder, f.c_str());
  EXPECT_EQ(SetCurrentFolder(folder), 0);
  EXPECT_STREQ(folder, f.c_str());
  char current[300];
  int n = GetCurrentFolder(current);
  EXPECT_EQ(n, static_cast<int>(std::strlen(current)));
  // The backslash at the end lets a file name be appended directly, as the spec below relies on.
  EXPECT_EQ(current[n - 1], '\\');
  WriteWholeFile(Path("here.txt"), "h");
  FileSpec fileSpec{};
  // The drive number stays 0 in this spec, and the open still finds the file from folder and name.
  std::strcpy(fileSpec.folder, current);
  std::strcpy(fileSpec.name, "here.txt");
  FileRef ref = 0;
  EXPECT_EQ(FSpOpenRead(&fileSpec, &ref), 0);
  FSClose(ref);
}

TEST(FreeSpace, ClampedToTwoGigabytesAndZeroOnFailure) {
  // The -1 values make it visible which outputs a call has written.
  int32_t perCluster = -1, freeClusters = -1, total = -1, spare = -1;
  int32_t bytes = GetVolFreeBytes(2, 0, &perCluster, &freeClusters, &total, &spare);
  EXPECT_GT(perCluster, 0);
  // Without the clamp, free space of 2 GB or more could turn negative in the 32-bit result.
  EXPECT_GE(bytes, 0);
  EXPECT_LE(bytes, 2147483647);
  EXPECT_EQ(spare, -1);  // written only on failure
  EXPECT_EQ(GetVolFreeBytes(16, 0, &perCluster, &freeClusters, &total, &spare), 0);  // Q: has no root
  EXPECT_EQ(perCluster, 0);
  EXPECT_EQ(freeClusters, 0);
  EXPECT_EQ(total, 0);
  EXPECT_EQ(spare, 0);
}

}  // namespace
