/*
 * Tests the file, folder, search, file-time and drive calls against real files in a temporary
 * folder. Each test starts with a fresh folder from the fixture, makes its files directly or
 * through the calls under test, and checks the result, the last error and often the state on disk
 * as well. Many tests run a table of cases through one loop, and in some tables a row depends on
 * what earlier rows did to the same file. Some tests also change state outside the folder, such as
 * environment variables, the mount table's path or a file in /dev/shm, and put it back themselves.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Paths.h"

namespace {

namespace fs = std::filesystem;
using host::test::MakeTempFolder;
using host::test::ReadWholeFile;
using host::test::WriteWholeFile;




// Gives each test its own folder and places the configuration home inside it, so that what the
// code under test keeps there goes away with the folder. The helpers take names relative to that
// folder.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = MakeTempFolder("files");
    host::test::SetConfigHome(dir_ + "/config");
  }
  void TearDown() override {
    // The configuration home is a setting of the whole process, so it must stop pointing into the
    // folder that is about to be removed.
    const char* home = std::getenv("HOST_CONFIG_HOME");
    host::test::SetConfigHome(home ? home : "");
    std::error_code ec;
    // Tests take write permission away from entries. Owner rights are added back before the
    // removal, because a folder without them could not be emptied.
    for (auto& e : fs::recursive_directory_iterator(dir_, ec))
      fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string P(const std::string& name) const { return dir_ + "/" + name; }
  HANDLE Open(const std::string& name, DWORD access, DWORD share, DWORD disposition) {
    return CreateFile(P(name).c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  std::string dir_;
};

// Runs every disposition against existing and missing names. The rows depend on their order:
// old.bin holds 5 bytes until the TRUNCATE_EXISTING row with write access empties it, so later
// rows expect 0. OPEN_ALWAYS and CREATE_ALWAYS on an existing file succeed and still report
// ERROR_ALREADY_EXISTS, so the last error alone does not tell failure from success.
TEST_F(FilesTest, DispositionsAndTheirErrors) {
  WriteWholeFile(P("old.bin"), "12345");
  fs::create_directories(P("folder"));
  struct Case {
    const char* name;
    DWORD access;
    DWORD disposition;
    bool opens;
    DWORD error;
    // Compared only for rows that open; a refused row leaves this field unread.
    uintmax_t size;  // of the file afterwards
  } cases[] = {
      {"old.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_FILE_EXISTS, 5},
      {"old.bin", GENERIC_READ, OPEN_EXISTING, true, ERROR_SUCCESS, 5},
      {"old.bin", GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_ALREADY_EXISTS, 5},
      {"old.bin", GENERIC_WRITE, TRUNCATE_EXISTING, true, ERROR_SUCCESS, 0},
      {"old.bin", GENERIC_READ, TRUNCATE_EXISTING, false, ERROR_INVALID_PARAMETER, 0},
      {"old.bin", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_ALREADY_EXISTS, 0},
      {"new1.bin", GENERIC_WRITE, CREATE_ALWAYS, true, ERROR_SUCCESS, 0},
      {"new2.bin", GENERIC_WRITE, OPEN_ALWAYS, true, ERROR_SUCCESS, 0},
      {"new3.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_FILE_NOT_FOUND, 0},
      {"nowhere/new.bin", GENERIC_WRITE, CREATE_NEW, false, ERROR_PATH_NOT_FOUND, 0},
      {"nowhere/new.bin", GENERIC_READ, OPEN_EXISTING, false, ERROR_PATH_NOT_FOUND, 0},
      {"folder", GENERIC_READ, OPEN_EXISTING, false, ERROR_ACCESS_DENIED, 0},
      {"old.bin", GENERIC_READ, 9, false, ERROR_INVALID_PARAMETER, 0},
  };
  for (const Case& c : cases) {
    // Plants a stale error first. The ERROR_SUCCESS rows then pass only if a successful open
    // really resets the last error.
    SetLastError(12345);
    HANDLE h = Open(c.name, c.access, FILE_SHARE_READ, c.disposition);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.opens) << c.name << " " << c.disposition;
    EXPECT_EQ(GetLastError(), c.error) << c.name << " " << c.disposition;
    if (h != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(h));
      EXPECT_EQ(fs::file_size(P(c.name)), c.size) << c.name;
    }
  }
  // An OPEN_EXISTING that fails must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(P("new3.bin")));
}

// Follows one handle through a chain of steps in which each expected value builds on the pointer
// and file size left by the step before, so inserting or moving a call changes the numbers after
// it.
TEST_F(FilesTest, ReadsWritesAndMovesThePointer) {
  HANDLE h = Open("data.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
  EXPECT_EQ(n, 10u);
  // The file holds 10 bytes, so the pointer goes to 2, then 2 + 3 = 5, then 10 - 4 = 6. The read
  // that follows gets the last 4 bytes, "6789".
  EXPECT_EQ(SetFilePointer(h, 2, nullptr, FILE_BEGIN), 2u);
  EXPECT_EQ(SetFilePointer(h, 3, nullptr, FILE_CURRENT), 5u);
  EXPECT_EQ(SetFilePointer(h, -4, nullptr, FILE_END), 6u);
  // Zero-filled and larger than the data, so the 4 bytes read are followed by a terminator for the
  // string comparison.
  char buf[16] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));
  EXPECT_EQ(n, 4u);
  EXPECT_STREQ(buf, "6789");
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf, &n, nullptr));  // at the end: success, nothing read
  EXPECT_EQ(n, 0u);

  // Errors keep the pointer where it was.
  EXPECT_EQ(SetFilePointer(h, -20, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
  // The pointer stood at 10, so moving by -20 would have landed at -10.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, 7), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // A move by 0 from the current position just reports the pointer; 10 shows that neither failed
  // call moved it.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_CURRENT), 10u);

  // The high-word form reaches past 4 GB; the 32-bit form refuses to.
  LONG high = 1;
  // A high word of 1 and a low word of 16 mean 4294967296 + 16 = 0x100000010. SetEndOfFile then
  // grows the file to the pointer, which is the size the next checks expect.
  EXPECT_EQ(SetFilePointer(h, 16, &high, FILE_BEGIN), 16u);
  EXPECT_EQ(high, 1);
  ASSERT_TRUE(SetEndOfFile(h));
  DWORD sizeHigh = 0;
  EXPECT_EQ(GetFileSize(h, &sizeHigh), 16u);
  EXPECT_EQ(sizeHigh, 1u);
  LARGE_INTEGER size;
  ASSERT_TRUE(GetFileSizeEx(h, &size));
  EXPECT_EQ(size.QuadPart, 0x100000010LL);
  // The end now lies at 0x100000010. Without a high word to receive the upper half, the position
  // cannot be returned in 32 bits, so the call fails instead of cutting it off.
  EXPECT_EQ(SetFilePointer(h, 0, nullptr, FILE_END), INVALID_SET_FILE_POINTER);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  LARGE_INTEGER to, now;
  to.QuadPart = 4;
  ASSERT_TRUE(SetFilePointerEx(h, to, &now, FILE_BEGIN));
  EXPECT_EQ(now.QuadPart, 4);
  // Cuts the file back to the pointer at 4, leaving "0123" for the overlapped reads below.
  ASSERT_TRUE(SetEndOfFile(h));
  EXPECT_EQ(GetFileSize(h, nullptr), 4u);
  EXPECT_TRUE(FlushFileBuffers(h));

  // With an OVERLAPPED record the transfer happens at its offset.
  OVERLAPPED ov{};
  ov.Offset = 1;
  ASSERT_TRUE(ReadFile(h, buf, 2, &n, &ov));
  EXPECT_EQ(std::string(buf, 2), "12");
  // A read at an offset past the end fails with ERROR_HANDLE_EOF, unlike the read through the file
  // pointer above, which succeeded with a count of 0.
  ov.Offset = 100;
  EXPECT_FALSE(ReadFile(h, buf, 2, &n, &ov));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF);
  EXPECT_TRUE(CloseHandle(h));
  // The first close ends the handle's life: a second close and any later read must find it
  // invalid.
  EXPECT_FALSE(CloseHandle(h));
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  // A handle does only what it was opened for.
  h = Open("data.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(SetEndOfFile(h));
  CloseHandle(h);
  h = Open("data.bin", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_FALSE(ReadFile(h, buf, 1, &n, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// Two opens of one file agree only if each one's access is covered by the other's share mode. The
// check runs both ways, so a row can fail because of what the second handle refuses to share, even
// though the first one allows it.
TEST_F(FilesTest, ShareModesBetweenHandles) {
  WriteWholeFile(P("shared.bin"), "abc");
  const DWORD R = GENERIC_READ, W = GENERIC_WRITE, SR = FILE_SHARE_READ, SW = FILE_SHARE_WRITE;
  struct Case {
    DWORD access1, share1, access2, share2;
    bool second;
  } cases[] = {
      {R, SR, R, SR, true},
      {R, SR, W, SR | SW, false},       // the first handle does not share writing
      {W, SR | SW, R, SR, false},       // the second would deny the first's writing
      {W, SR | SW, R | W, SR | SW, true},
      {R, 0, R, SR | SW, false},
      {R | W, SR | SW, R, SR | SW, true},
      {0, 0, R | W, 0, true},           // a handle without data access takes no part
      {R, SR, 0, 0, true},
  };
  for (const Case& c : cases) {
    // The first handle stays open while the second is tried, and both are closed before the next
    // row, so no row is judged against handles of an earlier one.
    HANDLE a = Open("shared.bin", c.access1, c.share1, OPEN_EXISTING);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    HANDLE b = Open("shared.bin", c.access2, c.share2, OPEN_EXISTING);
    EXPECT_EQ(b != INVALID_HANDLE_VALUE, c.second) << c.access1 << "/" << c.share1 << " then " << c.access2 << "/" << c.share2;
    if (b == INVALID_HANDLE_VALUE)
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
    else
      CloseHandle(b);
    CloseHandle(a);
  }
  // A conflicting CREATE_ALWAYS must not empty the file.
  HANDLE a = Open("shared.bin", R, SR, OPEN_EXISTING);
  EXPECT_EQ(Open("shared.bin", W, SR, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  // The share check has to come before the truncation; the other way round, the refused open would
  // already have emptied the file.
  EXPECT_EQ(ReadWholeFile(P("shared.bin")), "abc");

  // Deleting or renaming needs FILE_SHARE_DELETE from every open handle.
  EXPECT_FALSE(DeleteFile(P("shared.bin").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  EXPECT_FALSE(MoveFile(P("shared.bin").c_str(), P("renamed.bin").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(a);
  a = Open("shared.bin", R, SR | FILE_SHARE_DELETE, OPEN_EXISTING);
  EXPECT_TRUE(MoveFile(P("shared.bin").c_str(), P("renamed.bin").c_str()));
  // The handle follows the file; the share mode too.
  EXPECT_EQ(Open("renamed.bin", W, SR | SW, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  // The handle shares deletion, so the name goes at once. The data outlives it: the system keeps
  // an unlinked file until its last descriptor is closed, which is why the read below still
  // returns "abc".
  EXPECT_TRUE(DeleteFile(P("renamed.bin").c_str()));
  DWORD n;
  char buf[4] = {};
  EXPECT_TRUE(ReadFile(a, buf, 3, &n, nullptr));
  EXPECT_STREQ(buf, "abc");
  CloseHandle(a);
}

TEST_F(FilesTest, ReadOnlyFilesAreNeverForcedOpen) {
  WriteWholeFile(P("ro.txt"), "keep");
  ASSERT_TRUE(SetFileAttributes(P("ro.txt").c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_EQ(GetFileAttributes(P("ro.txt").c_str()), (DWORD)(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));
  // Remembered to show below that no refused call changed the permission bits, for instance by
  // lifting the write protection in order to get through.
  auto mode = fs::status(P("ro.txt")).permissions();
  for (DWORD disposition : {OPEN_EXISTING, OPEN_ALWAYS, CREATE_ALWAYS, TRUNCATE_EXISTING}) {
    EXPECT_EQ(Open("ro.txt", GENERIC_WRITE, 0, disposition), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  }
  EXPECT_FALSE(DeleteFile(P("ro.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  WriteWholeFile(P("other.txt"), "new");
  // Replacing by rename needs write permission on the folder only, so the system itself would
  // allow this move. The read-only mark of the target has to be checked separately.
  EXPECT_FALSE(MoveFileEx(P("other.txt").c_str(), P("ro.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(CopyFile(P("other.txt").c_str(), P("ro.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadWholeFile(P("ro.txt")), "keep");
  EXPECT_EQ(fs::status(P("ro.txt")).permissions(), mode);
  // The mark blocks writing only; an open for reading still succeeds.
  HANDLE h = Open("ro.txt", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // Clearing the attribute is the user's request and makes it writable.
  ASSERT_TRUE(SetFileAttributes(P("ro.txt").c_str(), FILE_ATTRIBUTE_NORMAL));
  // FILE_ATTRIBUTE_NORMAL clears the mark but is not what is read back: an ordinary file reports
  // FILE_ATTRIBUTE_ARCHIVE.
  EXPECT_EQ(GetFileAttributes(P("ro.txt").c_str()), (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  h = Open("ro.txt", GENERIC_WRITE, 0, OPEN_EXISTING);
  EXPECT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);

  // A file created with the attribute is read-only for later opens.
  h = CreateFile(P("made-ro.txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_READONLY, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  // The mark applies to later opens. The handle that created the file keeps its write access,
  // otherwise a read-only file could never be given content.
  EXPECT_TRUE(WriteFile(h, "x", 1, &n, nullptr));
  CloseHandle(h);
  EXPECT_TRUE(GetFileAttributes(P("made-ro.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
}

// Attributes are derived from the file system: a leading dot means hidden, and every entry here
// that is not a folder carries the archive bit. The second half covers creating and removing
// folders and which error each refusal gives.
TEST_F(FilesTest, AttributesOfFoldersAndHiddenNames) {
  fs::create_directories(P("sub"));
  WriteWholeFile(P(".hidden"), "");
  EXPECT_EQ(GetFileAttributes(P("sub").c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_EQ(GetFileAttributes(P(".hidden").c_str()), (DWORD)(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
  // What is neither a file nor a folder is told apart.
  ASSERT_EQ(mkfifo(P("pipe").c_str(), 0644), 0);
  EXPECT_EQ(GetFileAttributes(P("pipe").c_str()), (DWORD)(FILE_ATTRIBUTE_DEVICE | FILE_ATTRIBUTE_ARCHIVE));
  EXPECT_EQ(GetFileAttributes("/dev/null") & FILE_ATTRIBUTE_DEVICE, (DWORD)FILE_ATTRIBUTE_DEVICE);
  EXPECT_EQ(GetFileAttributes(P(".hidden").c_str()) & FILE_ATTRIBUTE_DEVICE, 0u);
  // The two errors differ by what is missing: the last name alone gives ERROR_FILE_NOT_FOUND, a
  // folder on the way to it gives ERROR_PATH_NOT_FOUND.
  EXPECT_EQ(GetFileAttributes(P("none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetFileAttributes(P("no/none").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(SetFileAttributes(P("none").c_str(), FILE_ATTRIBUTE_READONLY));

  EXPECT_TRUE(CreateDirectory(P("made").c_str(), nullptr));
  EXPECT_FALSE(CreateDirectory(P("made").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  // Only one level is created per call, so a missing parent is an error and not made on the way.
  EXPECT_FALSE(CreateDirectory(P("a/b").c_str(), nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  WriteWholeFile(P("made/f"), "");
  EXPECT_FALSE(RemoveDirectory(P("made").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
  // RemoveDirectory on a file and DeleteFile on a folder both refuse, each with its own error, and
  // leave the entry in place.
  EXPECT_FALSE(RemoveDirectory(P("made/f").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIRECTORY);
  EXPECT_TRUE(DeleteFile(P("made/f").c_str()));
  EXPECT_TRUE(RemoveDirectory(P("made").c_str()));
  EXPECT_FALSE(DeleteFile(P("sub").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(DeleteFile(P("none").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// A write that runs out of space part of the way must fail and still report how many bytes reached
// the file: here 4096 of the 3 * 4096 = 12288 requested.
TEST_F(FilesTest, AFullDiskFailsTheWriteWithTheCountWritten) {
  host::test::DiskFullFolder disk("files-full");
  const std::string name = disk.Path("f.bin");
  HANDLE h = CreateFile(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  disk.Fill(4096);
  std::vector<char> data(3 * 4096, 'd');
  // Starts at a value that no expected result has, so a count left unwritten shows up.
  DWORD n = 77;
  BOOL ok = WriteFile(h, data.data(), static_cast<DWORD>(data.size()), &n, nullptr);
  // Read before the space is given back, because the calls made by the release could change the
  // last error.
  DWORD error = GetLastError();
  disk.Release();
  EXPECT_FALSE(ok);
  EXPECT_EQ(error, (DWORD)ERROR_DISK_FULL);
  EXPECT_EQ(n, 4096u);
  CloseHandle(h);
}

// Pipes, sockets and devices give no data access: an open never waits for a
// writer, and reading or writing one is refused as a folder is.
TEST_F(FilesTest, OnlyRegularFilesOpenForData) {
  // A plain POSIX open of a pipe for reading blocks until a writer appears, and no one ever opens
  // the other end here. If the check for regular files were lost, this test would hang rather than
  // fail.
  ASSERT_EQ(::mkfifo(P("pipe").c_str(), 0600), 0);
  struct Case {
    std::string name;
    DWORD access;
    DWORD disposition;
  } cases[] = {
      {P("pipe"), GENERIC_READ, OPEN_EXISTING},
      {P("pipe"), GENERIC_WRITE, OPEN_EXISTING},
      {P("pipe"), GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS},
      {P("pipe"), GENERIC_WRITE, CREATE_ALWAYS},
      {"/dev/null", GENERIC_READ, OPEN_EXISTING},
      {"/dev/zero", GENERIC_WRITE, OPEN_EXISTING},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.access) + " " + std::to_string(c.disposition));
    HANDLE h = CreateFile(c.name.c_str(), c.access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, c.disposition,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    // Reached only when an expectation above has already failed; it keeps the handle from staying
    // open for the remaining rows.
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  // The pipe is still a pipe, and its attributes can be asked for.
  struct stat st;
  // CREATE_ALWAYS was among the cases, so the pipe could have been replaced by a regular file of
  // the same name.
  ASSERT_EQ(::stat(P("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  EXPECT_NE(GetFileAttributes(P("pipe").c_str()), INVALID_FILE_ATTRIBUTES);
  // An access of 0 asks for no data, so the open is granted even for a pipe.
  HANDLE query = CreateFile(P("pipe").c_str(), 0, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_NE(query, INVALID_HANDLE_VALUE);
  if (query != INVALID_HANDLE_VALUE) CloseHandle(query);
  // Copies and whole-file writes refuse it too, without waiting.
  EXPECT_FALSE(CopyFile(P("pipe").c_str(), P("copy").c_str(), FALSE));
  EXPECT_FALSE(CopyFile("/dev/null", P("copy").c_str(), FALSE));
  EXPECT_FALSE(fs::exists(P("copy")));
  // An atomic write that simply renamed a new file over the name would succeed and destroy the
  // pipe, so the kind of the target has to be looked at first.
  EXPECT_FALSE(host::WriteFileAtomically(P("pipe"), "text"));
  ASSERT_EQ(::stat(P("pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// With MOVEFILE_WRITE_THROUGH the folders whose entries changed are synced, and the test reads the
// list of them after each move. File "x" travels from a/x over a/z and a/y to b/y, which is why
// the last check finds "x" there.
TEST_F(FilesTest, AWriteThroughMoveSyncsTheFoldersOfBothNames) {
  fs::create_directories(P("a"));
  fs::create_directories(P("b"));
  WriteWholeFile(P("a/x"), "x");
  WriteWholeFile(P("a/y"), "y");
  // Empties the list, so that the checks below see only what these moves add.
  host::test::TakeSyncedFolders();
  EXPECT_TRUE(MoveFileEx(P("a/x").c_str(), P("a/z").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(host::test::TakeSyncedFolders().empty());
  EXPECT_TRUE(MoveFileEx(P("a/z").c_str(), P("a/y").c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  // Both names lie in one folder, which is therefore synced once and not twice.
  EXPECT_EQ(host::test::TakeSyncedFolders(), std::vector<std::string>{P("a")});
  EXPECT_TRUE(MoveFileEx(P("a/y").c_str(), P("b/y").c_str(), MOVEFILE_WRITE_THROUGH));
  // The order is part of the expectation: the folder that gains the name comes first, then the one
  // that loses it.
  EXPECT_EQ(host::test::TakeSyncedFolders(), (std::vector<std::string>{P("b"), P("a")}));
  EXPECT_EQ(ReadWholeFile(P("b/y")), "x");
}

TEST_F(FilesTest, MovesAndCopies) {
  WriteWholeFile(P("a.txt"), "A");
  WriteWholeFile(P("b.txt"), "B");
  // Names are compared without regard to case, so B.TXT collides with b.txt although the file
  // system underneath could hold both.
  EXPECT_FALSE(MoveFile(P("a.txt").c_str(), P("B.TXT").c_str()));  // the target exists (in any case)
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_TRUE(MoveFileEx(P("a.txt").c_str(), P("b.txt").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_EQ(ReadWholeFile(P("b.txt")), "A");
  EXPECT_FALSE(fs::exists(P("a.txt")));
  // Only the case of the name changes.
  EXPECT_TRUE(MoveFile(P("b.txt").c_str(), P("B.txt").c_str()));
  // The target matches the source itself when case is ignored. A rename that changes only the case
  // must not be refused as a collision, and the old spelling must be gone afterwards.
  EXPECT_TRUE(fs::exists(P("B.txt")));
  EXPECT_FALSE(fs::exists(P("b.txt")));
  EXPECT_FALSE(MoveFile(P("gone.txt").c_str(), P("c.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  // Copies keep the content, the modification time and the read-only mark.
  WriteWholeFile(P("src.txt"), "source");
  // A time far in the past, so equal times after the copy can only come from copying the time and
  // not from both files being written at the same moment.
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, P("src.txt").c_str(), times, 0), 0);
  EXPECT_TRUE(CopyFile(P("src.txt").c_str(), P("copy.txt").c_str(), TRUE));
  EXPECT_EQ(ReadWholeFile(P("copy.txt")), "source");
  EXPECT_EQ(fs::last_write_time(P("copy.txt")), fs::last_write_time(P("src.txt")));
  WriteWholeFile(P("src.txt"), "changed");
  // The last argument TRUE means fail if the target exists. The source now reads "changed", so an
  // unwanted overwrite would be visible in the copy.
  EXPECT_FALSE(CopyFile(P("src.txt").c_str(), P("copy.txt").c_str(), TRUE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  EXPECT_EQ(ReadWholeFile(P("copy.txt")), "source");
  EXPECT_TRUE(CopyFile(P("src.txt").c_str(), P("copy.txt").c_str(), FALSE));
  EXPECT_EQ(ReadWholeFile(P("copy.txt")), "changed");
  SetFileAttributes(P("src.txt").c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_TRUE(CopyFile(P("src.txt").c_str(), P("copy2.txt").c_str(), TRUE));
  EXPECT_TRUE(GetFileAttributes(P("copy2.txt").c_str()) & FILE_ATTRIBUTE_READONLY);
  // A target in use is not replaced.
  HANDLE h = Open("copy.txt", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
  // The open handle shares reading, writing and deleting, and the copy is refused all the same:
  // for a copy's target, being open is enough.
  EXPECT_FALSE(CopyFile(P("src.txt").c_str(), P("copy.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION);
  CloseHandle(h);
  EXPECT_FALSE(CopyFile(P("none.txt").c_str(), P("copy3.txt").c_str(), FALSE));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

// Needs two different file systems, the temporary folder's and /dev/shm, and skips when the
// machine does not offer them. A rename cannot cross devices, so without MOVEFILE_COPY_ALLOWED the
// move has to fail.
TEST_F(FilesTest, MovesAcrossFileSystemsOnlyWhenCopyingIsAllowed) {
  if (!fs::is_directory("/dev/shm") || ::access("/dev/shm", W_OK) != 0) GTEST_SKIP() << "no /dev/shm";
  struct stat a, b;
  ASSERT_EQ(::stat(dir_.c_str(), &a), 0);
  ASSERT_EQ(::stat("/dev/shm", &b), 0);
  // On one device a plain rename would succeed and the expected ERROR_NOT_SAME_DEVICE would never
  // appear.
  if (a.st_dev == b.st_dev) GTEST_SKIP() << "the temporary folder lies on /dev/shm";
  // The target lies outside the fixture's folder, so the test removes it itself at the end. The
  // process id keeps test runs that overlap from sharing the name.
  std::string target = "/dev/shm/host-files-test-" + std::to_string(::getpid());
  WriteWholeFile(P("far.txt"), "far");
  EXPECT_FALSE(MoveFileEx(P("far.txt").c_str(), target.c_str(), 0));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_NOT_SAME_DEVICE);
  EXPECT_TRUE(MoveFileEx(P("far.txt").c_str(), target.c_str(), MOVEFILE_COPY_ALLOWED));
  EXPECT_EQ(ReadWholeFile(target), "far");
  EXPECT_FALSE(fs::exists(P("far.txt")));
  WriteWholeFile(P("far.txt"), "again");
  EXPECT_FALSE(MoveFile(P("far.txt").c_str(), target.c_str()));
  // With the target already there, the reported error is the existing name and not the device
  // boundary, and the old content stays.
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  EXPECT_EQ(ReadWholeFile(target), "far");
  ::unlink(target.c_str());
}

TEST_F(FilesTest, FindsWithThePlatformsWildcards) {
  // Code that uses this record relies on its exact layout: 44 bytes of fixed fields, a 260-byte
  // name ending at 304, and a 14-byte short name, which makes 318, padded to 320.
  static_assert(sizeof(WIN32_FIND_DATA) == 320, "platform layout");
  static_assert(offsetof(WIN32_FIND_DATA, cFileName) == 44, "platform layout");
  static_assert(offsetof(WIN32_FIND_DATA, cAlternateFileName) == 304, "platform layout");
  // Each file's content is its own name, so the expected size of an entry is simply the length of
  // the name found, as the loop below checks.
  for (const char* name : {"a.wav", "B.WAV", "readme", "x.wav.bak", "song1.txt", "song12.txt", "Take.Wav"})
    WriteWholeFile(P("find/") + name, name);
  fs::create_directories(P("find/Sub"));
  struct Case {
    const char* pattern;
    std::vector<std::string> want;  // in the order listed
  } cases[] = {
      {"*.wav", {"a.wav", "B.WAV", "Take.Wav"}},
      {"*", {".", "..", "a.wav", "B.WAV", "readme", "song1.txt", "song12.txt", "Sub", "Take.Wav", "x.wav.bak"}},
      {"*.*", {".", "..", "a.wav", "B.WAV", "readme", "song1.txt", "song12.txt", "Sub", "Take.Wav", "x.wav.bak"}},
      {"*.", {".", "..", "readme", "Sub"}},
      {"song?.txt", {"song1.txt"}},
      {"song??.txt", {"song1.txt", "song12.txt"}},
      {"SONG*", {"song1.txt", "song12.txt"}},
      {"readme", {"readme"}},
      {"?.wav", {"a.wav", "B.WAV"}},
      {"*.bak", {"x.wav.bak"}},
  };
  for (const Case& c : cases) {
    WIN32_FIND_DATA fd;
    std::vector<std::string> got;
    HANDLE h = FindFirstFile((dir_ + "\\find\\" + c.pattern).c_str(), &fd);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.pattern;
    // The first entry is delivered by FindFirstFile itself, so the body runs before the first
    // FindNextFile; a plain while loop would lose it.
    do {
      got.push_back(fd.cFileName);
      if (got.back() == "Sub" || got.back() == "." || got.back() == "..") {
        EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
      } else {
        EXPECT_EQ(fd.nFileSizeLow, got.back().size());
        EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
      }
    } while (FindNextFile(h, &fd));
    // The end of the search and a real failure both return FALSE, and only the last error tells
    // them apart.
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES);
    EXPECT_TRUE(FindClose(h));
    EXPECT_EQ(got, c.want) << c.pattern;
  }
  WIN32_FIND_DATA fd;
  // An existing folder without a match and a missing folder fail alike but with different errors.
  EXPECT_EQ(FindFirstFile((dir_ + "/find/*.mp3").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(FindFirstFile((dir_ + "/missing/*.*").c_str(), &fd), INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  // The folder itself is found by its name, ignoring case.
  HANDLE h = FindFirstFile((dir_ + "/FIND").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // The entry is returned in its stored spelling, not in the one the caller searched for.
  EXPECT_STREQ(fd.cFileName, "find");
  EXPECT_FALSE(CloseHandle(INVALID_HANDLE_VALUE));
  EXPECT_TRUE(FindClose(h));
  EXPECT_FALSE(FindClose(h));
}

// A name without wildcards finds its one entry, as given or in another
// case, with the entry's own name and data; a name that is not there (or
// differs by more than case) finds nothing.
TEST_F(FilesTest, ANameWithoutWildcardsFindsItsOneEntry) {
  WriteWholeFile(P("one/Exact Name.txt"), "12345");
  // A neighbour that begins with the whole searched name; a comparison by prefix would take it for
  // a match.
  WriteWholeFile(P("one/Exact Name.txt2"), "x");
  struct Case {
    const char* name;
    bool found;
  } const cases[] = {{"Exact Name.txt", true}, {"EXACT NAME.TXT", true}, {"Exact Name.tx", false},
                     {"Exact Name.txt3", false}, {"Exact", false}};
  for (const Case& c : cases) {
    WIN32_FIND_DATA fd;
    HANDLE h = FindFirstFile((dir_ + "/one/" + c.name).c_str(), &fd);
    if (!c.found) {
      EXPECT_EQ(h, INVALID_HANDLE_VALUE) << c.name;
      EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND) << c.name;
      continue;
    }
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << c.name;
    EXPECT_STREQ(fd.cFileName, "Exact Name.txt") << c.name;
    EXPECT_EQ(fd.nFileSizeLow, 5u) << c.name;
    EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE) << c.name;
    // The search holds a single entry, so the next step ends it in the regular way, with
    // ERROR_NO_MORE_FILES.
    EXPECT_FALSE(FindNextFile(h, &fd)) << c.name;
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NO_MORE_FILES) << c.name;
    EXPECT_TRUE(FindClose(h));
  }
}

// Entries are looked up inside the folder being listed: a read-only file,
// a file changed after the search began and a file removed meanwhile.
TEST_F(FilesTest, FoundEntriesCarryTheirOwnAttributes) {
  WriteWholeFile(P("attr/a.txt"), "1");
  WriteWholeFile(P("attr/b.txt"), "22");
  WriteWholeFile(P("attr/c.txt"), "333");
  ASSERT_EQ(::chmod(P("attr/a.txt").c_str(), 0444), 0);
  WIN32_FIND_DATA fd;
  HANDLE h = FindFirstFile((dir_ + "/attr/*.txt").c_str(), &fd);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(fd.cFileName, "a.txt");
  EXPECT_EQ(fd.dwFileAttributes, (DWORD)(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  ::unlink(P("attr/b.txt").c_str());
  // By now the search has begun, b.txt is gone and c.txt grows from 3 bytes to 4. The next step
  // must pass over b.txt without an error and report 4, which shows that size and attributes are
  // fetched when the entry is delivered.
  WriteWholeFile(P("attr/c.txt"), "4444");
  ASSERT_TRUE(FindNextFile(h, &fd));
  EXPECT_STREQ(fd.cFileName, "c.txt");
  EXPECT_EQ(fd.nFileSizeLow, 4u);
  EXPECT_EQ(fd.dwFileAttributes, (DWORD)FILE_ATTRIBUTE_ARCHIVE);
  EXPECT_FALSE(FindNextFile(h, &fd));
  EXPECT_TRUE(FindClose(h));
  ::chmod(P("attr/a.txt").c_str(), 0644);
}

TEST_F(FilesTest, FileTimes) {
  HANDLE h = Open("times.bin", GENERIC_READ | GENERIC_WRITE, 0, CREATE_NEW);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // 2001-09-09 01:46:40 UTC: Unix time 1e9.
  ULONGLONG t = (1000000000ULL + 11644473600ULL) * 10000000ULL + 1234500;
  // 11644473600 is the number of seconds from 1601 to 1970. The extra 1234500 units of 100 ns are
  // 0.12345 s, which is the 123450000 ns expected from stat further down.
  FILETIME write{static_cast<DWORD>(t), static_cast<DWORD>(t >> 32)};
  ASSERT_TRUE(SetFileTime(h, nullptr, nullptr, &write));
  FILETIME c{}, a{}, w{};
  ASSERT_TRUE(GetFileTime(h, &c, &a, &w));
  EXPECT_EQ(w.dwLowDateTime, write.dwLowDateTime);
  EXPECT_EQ(w.dwHighDateTime, write.dwHighDateTime);
  CloseHandle(h);
  struct stat st;
  // Checked through stat as well, so an error made alike in setting and in reading the time cannot
  // cancel out.
  ASSERT_EQ(::stat(P("times.bin").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 1000000000);
  EXPECT_EQ(st.st_mtim.tv_nsec, 123450000);
  h = Open("times.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  // Setting times counts as writing, so a handle opened for reading alone is refused.
  EXPECT_FALSE(SetFileTime(h, nullptr, nullptr, &write));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  CloseHandle(h);
}

// What an open file is now, without its name: size, identity, links (none
// once it was deleted) and the read-only attribute.
TEST_F(FilesTest, InformationByHandleComesFromTheOpenFile) {
  WriteWholeFile(P("info.bin"), "0123456789");
  HANDLE h = Open("info.bin", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  BY_HANDLE_FILE_INFORMATION info{};
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  struct stat st;
  ASSERT_EQ(::stat(P("info.bin").c_str(), &st), 0);
  EXPECT_EQ(info.nFileSizeLow, 10u);
  EXPECT_EQ(info.nFileSizeHigh, 0u);
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  // The two index halves joined give the inode number, so two handles can be recognised as the
  // same file without comparing names.
  EXPECT_EQ((static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow, static_cast<uint64_t>(st.st_ino));
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE));
  // Renamed: the same file; deleted: no links, and no name looked up.
  ASSERT_EQ(::rename(P("info.bin").c_str(), P("moved.bin").c_str()), 0);
  // The rename was made directly through the system, so the host did not learn the new name. The
  // call succeeds because it asks the open descriptor.
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.nNumberOfLinks, 1u);
  ASSERT_EQ(::unlink(P("moved.bin").c_str()), 0);
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.nNumberOfLinks, 0u);
  EXPECT_EQ(info.nFileSizeLow, 10u);
  CloseHandle(h);

  WriteWholeFile(P("ro.bin"), "x");
  ASSERT_EQ(::chmod(P("ro.bin").c_str(), 0444), 0);
  h = Open("ro.bin", GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING);
  ASSERT_TRUE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(info.dwFileAttributes, static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY));
  CloseHandle(h);
  // The handle value is used once more after its close on purpose: it must be reported as invalid
  // and not answered from old data.
  EXPECT_FALSE(GetFileInformationByHandle(h, &info));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_HANDLE));
}

TEST_F(FilesTest, DrivesAndFreeSpace) {
  // HOST_DRIVE_R gives the letter R a folder, and Y is left without one. In the mask from
  // GetLogicalDrives the bit number is the letter's distance from A: C is 2, R is 17 and Y is 24.
  setenv("HOST_DRIVE_R", "/dev/shm", 1);
  unsetenv("HOST_DRIVE_Y");
  DWORD drives = GetLogicalDrives();
  EXPECT_TRUE(drives & (1u << 2));   // C
  EXPECT_TRUE(drives & (1u << 17));  // R
  EXPECT_FALSE(drives & (1u << 24)); // Y
  if (fs::is_directory("/dev/shm")) {
    EXPECT_EQ(GetDriveType("R:\\"), (UINT)DRIVE_RAMDISK);
  }
  EXPECT_EQ(GetDriveType("Y:\\"), (UINT)DRIVE_NO_ROOT_DIR);
  EXPECT_EQ(GetDriveType((dir_ + "/missing/").c_str()), (UINT)DRIVE_NO_ROOT_DIR);
  // What lies behind C depends on the machine, so every type a mounted folder can have is
  // accepted.
  UINT c = GetDriveType("C:\\");
  EXPECT_TRUE(c == DRIVE_FIXED || c == DRIVE_REMOVABLE || c == DRIVE_REMOTE || c == DRIVE_RAMDISK) << c;

  DWORD spc = 0, bps = 0, freeC = 0, totalC = 0;
  ASSERT_TRUE(GetDiskFreeSpace("C:\\", &spc, &bps, &freeC, &totalC));
  EXPECT_EQ(bps, 512u);
  EXPECT_GE(spc, 1u);
  // The product of the three figures must fit a signed 32-bit number, since callers of the old
  // form may multiply them in 32 bits.
  EXPECT_LE(uint64_t(spc) * bps * freeC, 0x7FFFFFFFull);
  EXPECT_LE(uint64_t(spc) * bps * totalC, 0x7FFFFFFFull);
  EXPECT_LE(freeC, totalC);
  ULARGE_INTEGER avail, total, totalFree;
  ASSERT_TRUE(GetDiskFreeSpaceEx(dir_.c_str(), &avail, &total, &totalFree));
  EXPECT_GT(total.QuadPart, 0u);
  // The space available to the caller can be less than all free space, because file systems may
  // keep a reserve for the administrator.
  EXPECT_LE(avail.QuadPart, totalFree.QuadPart);
  EXPECT_LE(totalFree.QuadPart, total.QuadPart);
  // The 32-bit figures are the real ones, capped below 2 GB.
  ASSERT_TRUE(GetDiskFreeSpace((dir_ + "/").c_str(), &spc, &bps, &freeC, &totalC));
  uint64_t cluster = uint64_t(spc) * bps;
  // The threshold is well above the 2 GB cap, so space used by other programs between the two
  // calls does not disturb the comparison. With clusters of 4096 bytes the capped count is
  // 0x7FFFFFFF / 4096 = 524287.
  if (avail.QuadPart > (4ull << 30)) {
    EXPECT_EQ(freeC, 0x7FFFFFFFull / cluster);
  }
  if (total.QuadPart > (4ull << 30)) {
    EXPECT_EQ(totalC, 0x7FFFFFFFull / cluster);
  }
  EXPECT_FALSE(GetDiskFreeSpace("Y:\\", &spc, &bps, &freeC, &totalC));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
  EXPECT_FALSE(GetDiskFreeSpaceEx((dir_ + "/missing").c_str(), &avail, nullptr, nullptr));
  unsetenv("HOST_DRIVE_R");
}

// The drive type is the file-system type of the mount of the folder's own
// device: a mount table in which that device is a CD, a network share or
// a local disk, with a mount of another device at a longer mount point
// above the folder that must not be taken for it.
TEST_F(FilesTest, DriveTypeFollowsTheMountOfTheFoldersDevice) {
  // The blank in the name is deliberate: a mount table writes blanks as \040, and the last name
  // has to be decoded before it can match.
  fs::create_directories(P("disc/a b"));
  char real[PATH_MAX];
  ASSERT_NE(::realpath(P("disc/a b").c_str(), real), nullptr);
  struct stat st;
  ASSERT_EQ(::stat(real, &st), 0);
  std::string escaped;
  for (char c : std::string(real)) escaped += c == ' ' ? std::string("\\040") : std::string(1, c);
  // The mount table names a device as major:minor, the same numbers stat gives for the folder.
  const std::string numbers = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
  // Another device with the same major number.
  const std::string other = std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev) + 1);
  const std::string table = P("mountinfo");
  struct Case {
    const char* type;
    UINT want;
  } cases[] = {
      {"iso9660", DRIVE_CDROM}, {"udf", DRIVE_CDROM},       {"nfs4", DRIVE_REMOTE},
      {"cifs", DRIVE_REMOTE},   {"fuse.sshfs", DRIVE_REMOTE}, {"tmpfs", DRIVE_RAMDISK},
      {"ext4", DRIVE_FIXED},
  };
  // Each table holds the folder's device at the root and another device, of type ext4, at the
  // folder's parent. Choosing by the longest mount point alone would report DRIVE_FIXED in every
  // row. The fields "shared:1 master:2" vary in number, so the type must be looked for after the "
  // - ".
  for (const Case& c : cases) {
    // Another device mounted on the folder's parent (not its own device), and
    // the folder's device at the root, with optional fields before " - ".
    WriteWholeFile(table, "1 0 " + numbers + " / / rw,relatime shared:1 master:2 - " + c.type +
                              " /dev/nonexistent-disc rw\n"
                              "2 1 " + other + " / " + fs::path(escaped).parent_path().string() +
                              " rw - ext4 /dev/other rw\n");
    host::test::SetMountInfoPath(table.c_str());
    EXPECT_EQ(GetDriveType(real), c.want) << c.type;
  }
  // The folder itself as a mount point of its device (blanks escaped) wins
  // over the same device at the root.
  WriteWholeFile(table, "1 0 " + numbers + " / / rw - nfs /dev/root rw\n2 1 " + numbers + " / " + escaped +
                            " ro - iso9660 /dev/sr0 ro\n");
  // Both lines carry the right device number, so here the longer mount point decides: iso9660 and
  // not nfs.
  EXPECT_EQ(GetDriveType(real), (UINT)DRIVE_CDROM);
  // No mount of the device (a subvolume's own device number): the last
  // mount at the longest mount point above the folder, which hides those
  // mounted before it at the same point.
  const std::string parent = fs::path(escaped).parent_path().string();
  WriteWholeFile(table, "1 0 0:99998 / / rw - ext4 /dev/root rw\n2 1 0:99997 / " + parent +
                            " rw - iso9660 /dev/sr0 ro\n3 1 0:99996 / " + parent + " rw - nfs server:/x rw\n");
  // Neither parent line has the folder's device number. The nfs line comes after the iso9660 line
  // at the same point, so it is the visible one and the answer is remote and not CD.
  EXPECT_EQ(GetDriveType(real), (UINT)DRIVE_REMOTE);
  // The table lies in the folder that the fixture is about to remove, so its path must not stay
  // set for later tests.
  host::test::SetMountInfoPath(nullptr);
}

// The drive type of a folder follows the mounts as they change: the mount
// table kept between calls is read again after a mount and an unmount.
TEST_F(FilesTest, DriveTypeSeesMountsMadeAfterALookup) {
  fs::create_directories(P("point"));
  char real[PATH_MAX];
  ASSERT_NE(::realpath(P("point").c_str(), real), nullptr);
  const UINT before = GetDriveType(real);
  ASSERT_NE(before, (UINT)DRIVE_NO_ROOT_DIR);
  // The change is recognised by the type turning into DRIVE_RAMDISK, which could not be seen if it
  // were that already.
  if (before == DRIVE_RAMDISK) GTEST_SKIP() << "the test folder is on a RAM disk already";
  // Mounting needs rights that a normal test run lacks, so a failed mount skips the test instead
  // of failing it.
  if (std::system(("mount -t tmpfs none '" + std::string(real) + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "no mount allowed here";
  EXPECT_EQ(GetDriveType(real), (UINT)DRIVE_RAMDISK);
  // Asked twice without a change in between, so the second answer covers a lookup when the mounts
  // have stayed the same.
  EXPECT_EQ(GetDriveType(real), (UINT)DRIVE_RAMDISK);
  // Has to come before the fixture's clean-up, which cannot remove a folder while something is
  // mounted on it.
  ASSERT_EQ(std::system(("umount '" + std::string(real) + "'").c_str()), 0);
  EXPECT_EQ(GetDriveType(real), before);
}

// Checks the two promises of an atomic write: the target keeps its permission bits although its
// content is replaced as a whole, and a reader running at the same time sees either the old
// version or the new one.
TEST_F(FilesTest, AtomicWritesKeepPermissionsAndShowNoPart) {
  std::string target = P("state.cfg");
  WriteWholeFile(target, "old");
  ::chmod(target.c_str(), 0640);
  ASSERT_TRUE(host::WriteFileAtomically(target, "new content"));
  EXPECT_EQ(ReadWholeFile(target), "new content");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  ::chmod(target.c_str(), 0440);
  // As with MoveFileEx, the folder's permissions would allow a replacement, so the refusal must
  // come from the target's own missing write permission, and the old content must remain.
  EXPECT_FALSE(host::WriteFileAtomically(target, "refused"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_EQ(ReadWholeFile(target), "new content");
  ::chmod(target.c_str(), 0640);
  EXPECT_FALSE(host::WriteFileAtomically(P("missing/x"), "y"));

  // A reader never sees anything but one whole version.
  const std::string v1(200000, 'a'), v2(150000, 'b');
  ASSERT_TRUE(host::WriteFileAtomically(target, v1));
  std::atomic<bool> done{false};
  std::atomic<int> bad{0}, reads{0};
  std::thread reader([&] {
    while (!done) {
      std::string s = ReadWholeFile(target);
      if (s != v1 && s != v2) ++bad;
      ++reads;
    }
  });
  // The loop starts with v2, since v1 is already in place, and then alternates, so each write
  // really changes the content.
  for (int i = 0; i < 40; ++i) ASSERT_TRUE(host::WriteFileAtomically(target, i % 2 ? v1 : v2));
  // Must be set before the join, because the reader loops until it sees the flag.
  done = true;
  reader.join();
  EXPECT_EQ(bad.load(), 0);
  // Without a single completed read, the zero count of bad ones would say nothing.
  EXPECT_GT(reads.load(), 0);
  int files = 0;
  // Only regular files directly in the folder count, so subfolders do not disturb the result;
  // state.cfg should be the one file left.
  for (auto& e : fs::directory_iterator(dir_)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left behind
}

}  // namespace
