/*
 * Checks how Windows-style paths become host paths: drive letters, separators, letter case, the
 * redirection of writes out of a protected program folder, and the system and temporary folders.
 * The expectations are set against real files, partly through ToHostPath and DisplayPath and
 * partly through the file calls that rely on the same translation. PathsTest gives each test its
 * own folder tree and points drive Q and the configuration folder into it. TempFolderTest adds a
 * shared TMPDIR on top. All of this lives in the process environment, the current folder and
 * global settings, so whatever a test changes there reaches the tests after it unless it is put
 * back.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>
#include <string>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Paths.h"

namespace {

namespace fs = std::filesystem;
using host::test::MakeTempFolder;
using host::test::ReadWholeFile;
using host::test::WriteWholeFile;




class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = MakeTempFolder("paths");
    host::test::SetConfigHome(root_ + "/config");
    // The variable maps drive Q to a folder in the temporary tree, so the tests can use drive
    // paths whose host place is known.
    setenv("HOST_DRIVE_Q", (root_ + "/q").c_str(), 1);
    fs::create_directories(root_ + "/q");
  }
  void TearDown() override {
    unsetenv("HOST_DRIVE_Q");
    host::test::SetProgramFolder("");
    // Goes back to the folder the environment names, or to the empty setting when it names none.
    const char* home = std::getenv("HOST_CONFIG_HOME");
    host::test::SetConfigHome(home ? home : "");
    std::error_code ec;
    // A test may have taken the write permission from a folder, and then its entries could not be
    // removed. The owner's rights are added back before the tree is deleted.
    for (auto& e : fs::recursive_directory_iterator(root_, ec)) fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(root_, ec);
  }
  std::string root_;
};

TEST_F(PathsTest, MapsDrivesSeparatorsAndDots) {
  std::string q = root_ + "/q";
  // Relative input is completed with the current folder, so the expected value has to be taken
  // from the running process.
  std::string cwd = fs::current_path().string();
  // In Q:\a\.\c\..\b.txt the single dot is dropped and the double dot cancels c, which leaves
  // /a/b.txt below the drive's folder. A path that starts with a separator and has no drive counts
  // from the host's root.
  struct Case {
    const char* in;
    std::string want;
  } cases[] = {
      {"Q:\\a\\b.txt", q + "/a/b.txt"},
      {"q:/a\\b.txt", q + "/a/b.txt"},
      {"Q:\\a\\.\\c\\..\\b.txt", q + "/a/b.txt"},
      {"Q:\\..\\..\\etc\\passwd", q + "/etc/passwd"},  // never above the drive's root
      {"Q:", q},
      {"\\usr\\\\lib", "/usr/lib"},
      {"/usr/lib/", "/usr/lib"},
      {"rel\\x.wav", cwd + "/rel/x.wav"},
  };
  for (const Case& c : cases) EXPECT_EQ(host::ToHostPath(c.in, host::PathUse::Read), c.want) << c.in;
  // Without a variable of its own, Z: stands for the root of the host's file system.
  unsetenv("HOST_DRIVE_Z");
  EXPECT_EQ(host::ToHostPath("Z:\\usr\\lib", host::PathUse::Read), "/usr/lib");
}

TEST_F(PathsTest, DisplayedPathsUseOneSeparatorAndNoTrailingOne) {
  // Unlike ToHostPath, a relative path stays relative and an empty one stays empty. A lone root
  // keeps its separator, since there it is the whole path.
  const struct {
    const char* given;
    std::string shown;
  } cases[] = {
      {"/tmp/a/Audio\\ProjectFiles\\", "/tmp/a/Audio/ProjectFiles"},
      {"/tmp//a\\\\b", "/tmp/a/b"},
      {"Q:\\Songs\\", root_ + "/q/Songs"},
      {"Q:\\", root_ + "/q"},
      {"\\", "/"},
      {"/", "/"},
      {"relative\\x", "relative/x"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(host::DisplayPath(c.given), c.shown) << c.given;
}

TEST_F(PathsTest, FallsBackToACaseInsensitiveMatch) {
  std::string q = root_ + "/q";
  WriteWholeFile(q + "/Songs/Demo.S1");
  WriteWholeFile(q + "/Songs/\xC3\xA9t\xC3\xA9.wav");  // "été.wav" on disk (UTF-8)
  // Two names that differ in case alone need a file system that tells case apart.
  WriteWholeFile(q + "/Exact/file.txt");
  WriteWholeFile(q + "/Exact/FILE.txt");
  EXPECT_EQ(host::ToHostPath("Q:\\SONGS\\demo.s1", host::PathUse::Read), q + "/Songs/Demo.S1");
  // Code page 1252 letters match their other case: "ÉTÉ.WAV".
  EXPECT_EQ(host::ToHostPath("Q:\\songs\\\xC9T\xC9.WAV", host::PathUse::Read), q + "/Songs/\xC3\xA9t\xC3\xA9.wav");
  // The exact name wins when it exists.
  EXPECT_EQ(host::ToHostPath("Q:\\Exact\\FILE.txt", host::PathUse::Read), q + "/Exact/FILE.txt");
  // What does not exist keeps the case given, below the resolved folders.
  EXPECT_EQ(host::ToHostPath("Q:\\songs\\New.Take", host::PathUse::Write), q + "/Songs/New.Take");
  // None of these folders exists, so nothing can be matched and the rest of the path stays as
  // given.
  EXPECT_EQ(host::ToHostPath("Q:\\Missing\\Sub\\A.b", host::PathUse::Read), q + "/Missing/Sub/A.b");

  // Creating a file resolves its folders and keeps the leaf's case.
  HANDLE h = CreateFile("Q:\\SONGS\\Brand.NEW", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  CloseHandle(h);
  EXPECT_TRUE(fs::exists(q + "/Songs/Brand.NEW"));
  // A second folder in the given case would split the files between two places.
  EXPECT_FALSE(fs::exists(q + "/SONGS"));
  // A second creation under another case finds the same file.
  h = CreateFile("q:\\songs\\brand.new", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
}

TEST_F(PathsTest, RedirectsWritesOfAProtectedProgramFolder) {
  std::string prog = root_ + "/prog";
  WriteWholeFile(prog + "/prog.ini", "[a]\r\nk=shipped\r\n");
  WriteWholeFile(prog + "/Data/preset.txt", "shipped preset");
  host::test::SetProgramFolder(prog);
  // The store repeats the program folder's whole absolute path below VirtualStore. For a program
  // in /x/prog the file new.ini would lie in VirtualStore/x/prog/new.ini.
  std::string store = root_ + "/config/VirtualStore" + prog;

  // While the folder is writable, nothing is redirected.
  EXPECT_EQ(host::ToHostPath((prog + "/new.ini").c_str(), host::PathUse::Write), prog + "/new.ini");

  // Takes away the write permission but leaves reading and entering, so that shipped files can
  // still be opened and listed.
  fs::permissions(prog, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
  std::string newIni = prog + "\\Crash.log";
  HANDLE h = CreateFile(newIni.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  ASSERT_TRUE(WriteFile(h, "crash", 5, &n, nullptr));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(prog + "/Crash.log"));
  EXPECT_EQ(ReadWholeFile(store + "/Crash.log"), "crash");
  // Reads look in the store first, then in the program folder.
  EXPECT_EQ(host::ToHostPath(newIni.c_str(), host::PathUse::Read), store + "/Crash.log");
  // The store has no prog.ini yet, so the lookup goes on to the program folder, where letter case
  // is again ignored.
  EXPECT_EQ(host::ToHostPath((prog + "/PROG.INI").c_str(), host::PathUse::Read), prog + "/prog.ini");

  // Opening a shipped file for writing works on a copy in the store.
  h = CreateFile((prog + "/prog.ini").c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                 FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  // Zeroed, and read with one byte less than its size, so that the text is terminated for the
  // comparison.
  char buf[64] = {};
  ASSERT_TRUE(ReadFile(h, buf, sizeof buf - 1, &n, nullptr));
  EXPECT_STREQ(buf, "[a]\r\nk=shipped\r\n");
  // The read above left the file position at the end, so these bytes are appended to the copied
  // content.
  ASSERT_TRUE(WriteFile(h, "more", 4, &n, nullptr));
  CloseHandle(h);
  // The shipped file must stay as it was; the change shows in the store copy alone.
  EXPECT_EQ(ReadWholeFile(prog + "/prog.ini"), "[a]\r\nk=shipped\r\n");
  EXPECT_EQ(ReadWholeFile(store + "/prog.ini"), "[a]\r\nk=shipped\r\nmore");

  // A folder created there appears in the store; listings show both places.
  EXPECT_TRUE(CreateDirectory((prog + "/Presets").c_str(), nullptr));
  EXPECT_TRUE(fs::is_directory(store + "/Presets"));
  // A set, because the order in which the two folders are listed does not matter here.
  std::set<std::string> names;
  WIN32_FIND_DATA fd;
  HANDLE f = FindFirstFile((prog + "/*").c_str(), &fd);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  do names.insert(fd.cFileName);
  while (FindNextFile(f, &fd));
  FindClose(f);
  // Crash.log and Presets exist only in the store and Data only in the program folder, while
  // prog.ini lies in both.
  EXPECT_EQ(names, (std::set<std::string>{".", "..", "Crash.log", "Data", "Presets", "prog.ini"}));

  // A shipped file without a store copy cannot be deleted or moved away;
  // the store copy can.
  EXPECT_FALSE(DeleteFile((prog + "/Data/preset.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The target folder is writable, so the refusal comes from the source, which would have to leave
  // the protected folder.
  EXPECT_FALSE(MoveFile((prog + "/Data/preset.txt").c_str(), (root_ + "/moved.txt").c_str()));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_TRUE(fs::exists(prog + "/Data/preset.txt"));
  EXPECT_TRUE(DeleteFile(newIni.c_str()));
  EXPECT_FALSE(fs::exists(store + "/Crash.log"));
  // With the store copy gone and no shipped file of that name, the path leads to nothing again.
  EXPECT_EQ(GetFileAttributes(newIni.c_str()), INVALID_FILE_ATTRIBUTES);
}

// With HOST_VIRTUAL_STORE=always the executable's own folder is redirected
// although it is writable; a folder set in its place is not.
TEST_F(PathsTest, TheStoreCanBeForcedForTheExecutablesFolder) {
  // No program folder is set in this test, so this is the folder of the test executable itself.
  const std::string prog = host::ProgramFolder();
  // The process number keeps test runs that share the executable's folder from using the same
  // file.
  const std::string name = prog + "/forced-" + std::to_string(::getpid()) + ".ini";
  const std::string store = root_ + "/config/VirtualStore" + name;
  const char* was = std::getenv("HOST_VIRTUAL_STORE");
  // Copied now, because the setenv below may make the pointer from getenv invalid. Afterwards was
  // serves only to tell whether the variable existed.
  const std::string before = was ? was : "";
  setenv("HOST_VIRTUAL_STORE", "always", 1);
  HANDLE h = CreateFile(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  DWORD n;
  EXPECT_TRUE(WriteFile(h, "kept", 4, &n, nullptr));
  CloseHandle(h);
  EXPECT_FALSE(fs::exists(name));
  EXPECT_EQ(ReadWholeFile(store), "kept");
  EXPECT_NE(GetFileAttributes(name.c_str()), INVALID_FILE_ATTRIBUTES);  // read through the store
  EXPECT_TRUE(DeleteFile(name.c_str()));
  EXPECT_FALSE(fs::exists(store));
  // Another program folder in its place keeps its own rule.
  const std::string other = root_ + "/prog";
  fs::create_directories(other);
  host::test::SetProgramFolder(other);
  // The variable still says always, yet this folder is writable and was set by the test, so the
  // write goes straight to it.
  EXPECT_EQ(host::ToHostPath((other + "/new.ini").c_str(), host::PathUse::Write), other + "/new.ini");
  host::test::SetProgramFolder("");
  // Any other value leaves the executable's folder as it is.
  setenv("HOST_VIRTUAL_STORE", "no", 1);
  EXPECT_EQ(host::ToHostPath(name.c_str(), host::PathUse::Write), name);
  if (was)
    setenv("HOST_VIRTUAL_STORE", before.c_str(), 1);
  else
    unsetenv("HOST_VIRTUAL_STORE");
}

TEST_F(PathsTest, FullPathNames) {
  char buf[MAX_PATH];
  char* part = nullptr;
  // Worked out from the text alone: the dot goes, b is cancelled by the double dot, and a path
  // with a drive keeps its drive and backslashes.
  DWORD n = GetFullPathName("C:\\a\\.\\b\\..\\c.txt", sizeof buf, buf, &part);
  EXPECT_STREQ(buf, "C:\\a\\c.txt");
  EXPECT_EQ(n, std::strlen(buf));
  ASSERT_NE(part, nullptr);
  // The part pointer points into buf, at the last component, and so lives no longer than the
  // buffer's content.
  EXPECT_STREQ(part, "c.txt");

  // Doubled separators shrink to one, but the last one stays. The path then names a folder, so
  // there is no file part and the pointer becomes null.
  GetFullPathName("/a//b/", sizeof buf, buf, &part);
  EXPECT_STREQ(buf, "/a/b/");
  EXPECT_EQ(part, nullptr);

  std::string want = fs::current_path().string() + "/x/y.wav";
  GetFullPathName("x\\y.wav", sizeof buf, buf, &part);
  EXPECT_EQ(std::string(buf), want);
  EXPECT_STREQ(part, "y.wav");

  // A short buffer gets nothing; the size needed counts the terminator.
  char small[4] = "abc";
  // C:\a\c.txt has 10 characters, and with the terminator 11 are needed. The buffer keeps its old
  // text.
  EXPECT_EQ(GetFullPathName("C:\\a\\c.txt", sizeof small, small, nullptr), 11u);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(GetFullPathName("", sizeof buf, buf, nullptr), 0u);
}

TEST_F(PathsTest, SystemFoldersAndTheCurrentFolder) {
  char buf[MAX_PATH];
  const char* tmp = std::getenv("TMPDIR");
  std::string wantTemp = tmp && *tmp ? std::string(tmp) : "/tmp";
  while (wantTemp.size() > 1 && wantTemp.back() == '/') wantTemp.pop_back();
  // The temporary folder carries the number of the effective user, so users who share TMPDIR get
  // different folders. Its path ends in a single slash.
  wantTemp += "/vexiotone-" + std::to_string(geteuid()) + "/";
  EXPECT_EQ(GetTempPath(sizeof buf, buf), wantTemp.size());
  EXPECT_EQ(std::string(buf), wantTemp);
  // When the path fits, the result leaves out the terminator; when the buffer is too small, it is
  // the size needed, terminator included.
  EXPECT_EQ(GetTempPath(2, buf), wantTemp.size() + 1);

  // Here the buffer comes before its size; GetTempPath and GetCurrentDirectory take the size
  // first.
  EXPECT_GT(GetWindowsDirectory(buf, sizeof buf), 0u);
  EXPECT_EQ(std::string(buf), root_ + "/config/Windows");
  GetSystemDirectory(buf, sizeof buf);
  EXPECT_EQ(std::string(buf), root_ + "/config/Windows/System");
  // Asking for the system folder also creates it.
  EXPECT_TRUE(fs::is_directory(buf));

  // The current folder belongs to the whole process. It is put back below, before TearDown deletes
  // the tree it was moved into.
  std::string before = fs::current_path().string();
  fs::create_directories(root_ + "/q/Work");
  ASSERT_TRUE(SetCurrentDirectory("Q:\\work"));
  // The folder was asked for as work; what is reported is the host path in the case found on disk.
  EXPECT_EQ(GetCurrentDirectory(sizeof buf, buf), (root_ + "/q/Work").size());
  EXPECT_EQ(std::string(buf), root_ + "/q/Work");
  EXPECT_EQ(host::ToHostPath("take.wav", host::PathUse::Read), root_ + "/q/Work/take.wav");
  ASSERT_TRUE(SetCurrentDirectory(before.c_str()));
  EXPECT_FALSE(SetCurrentDirectory("Q:\\nowhere"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}

TEST_F(PathsTest, ShortAndLongNamesAreTheNamesGiven) {
  WriteWholeFile(root_ + "/q/Long File Name.wav");
  char buf[MAX_PATH];
  // The file is found although the case differs, and the name comes back as it was given, neither
  // shortened nor corrected: 3 characters of drive and 18 of name make 21.
  EXPECT_EQ(GetShortPathName("Q:\\long file name.WAV", buf, sizeof buf), 21u);
  EXPECT_STREQ(buf, "Q:\\long file name.WAV");
  EXPECT_GT(GetLongPathName("Q:\\Long File Name.wav", buf, sizeof buf), 0u);
  EXPECT_STREQ(buf, "Q:\\Long File Name.wav");
  EXPECT_EQ(GetLongPathName("Q:\\missing.wav", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
  // A missing folder on the way gives ERROR_PATH_NOT_FOUND, a missing last component
  // ERROR_FILE_NOT_FOUND.
  EXPECT_EQ(GetShortPathName("Q:\\no\\missing.wav", buf, sizeof buf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
}

}  // namespace

namespace {

// The temporary folder in a $TMPDIR that every user writes: the user's own
// folder there, made closed to others; a name taken by another user's
// folder, a link, a file or an open folder is never used, and the
// configuration folder holds the temporary files instead.
class TempFolderTest : public PathsTest {
 protected:
  void SetUp() override {
    // The base goes first, because root_ must exist before the shared folder is made in it.
    PathsTest::SetUp();
    const char* was = std::getenv("TMPDIR");
    saved_ = was ? was : "";
    shared_ = root_ + "/shared";
    fs::create_directories(shared_);
    // The usual rights of a shared temporary folder: everybody may create entries, and the sticky
    // bit keeps users from removing those of others.
    fs::permissions(shared_, fs::perms::all | fs::perms::sticky_bit);
    setenv("TMPDIR", shared_.c_str(), 1);
    own_ = shared_ + "/vexiotone-" + std::to_string(geteuid());
  }
  void TearDown() override {
    // A TMPDIR that was unset comes back as an empty one, which the tests here treat like an unset
    // one.
    setenv("TMPDIR", saved_.c_str(), 1);
    PathsTest::TearDown();
  }
  static std::string Temp() {
    char buf[MAX_PATH] = {};
    const DWORD n = GetTempPath(sizeof buf, buf);
    // A result of the buffer's size or more is the size needed, not a length written, so it must
    // not be used to build the string. An empty string makes the comparison fail instead.
    return n < sizeof buf ? std::string(buf, n) : std::string();
  }
  std::string saved_, shared_, own_;
};

TEST_F(TempFolderTest, IsAFolderOfTheUsersOwnClosedToOthers) {
  EXPECT_EQ(Temp(), own_ + "/");
  struct stat st;
  // lstat looks at the name itself, so a link to a folder would not pass for a folder here.
  ASSERT_EQ(lstat(own_.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_uid, geteuid());
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  // Asked again, the same folder, also when others may read it, or when it
  // belongs to another group that cannot write it.
  chmod(own_.c_str(), 0755);
  EXPECT_EQ(Temp(), own_ + "/");
  // Giving the folder to a foreign group takes the superuser; without those rights this part is
  // left out.
  if (geteuid() == 0 && chown(own_.c_str(), geteuid(), getegid() + 1) == 0) {
    chmod(own_.c_str(), 0750);
    EXPECT_EQ(Temp(), own_ + "/");
  }
}

TEST_F(TempFolderTest, ANamePlantedByAnotherIsNeverUsed) {
  // The target of the planted link. It must still be empty after every round.
  const std::string elsewhere = root_ + "/elsewhere";
  fs::create_directories(elsewhere);
  const std::string fallback = root_ + "/config/Temp/";
  // make puts one obstacle in the place of the user's folder and returns false when the rights for
  // it are missing.
  struct Plant {
    const char* what;
    std::function<bool()> make;
  } plants[] = {
      {"a link to another folder", [&] { return symlink(elsewhere.c_str(), own_.c_str()) == 0; }},
      {"a link to nowhere", [&] { return symlink((root_ + "/none").c_str(), own_.c_str()) == 0; }},
      {"a file", [&] {
         WriteWholeFile(own_, "x");
         return fs::is_regular_file(own_);
       }},
      {"a folder of ours that others write", [&] { return mkdir(own_.c_str(), 0700) == 0 && chmod(own_.c_str(), 0703) == 0; }},
      {"a folder of ours that another group writes", [&] {
         // The mode is set by chmod after mkdir, because the process's umask may take the group's
         // write permission out of the mode given to mkdir.
         return mkdir(own_.c_str(), 0700) == 0 && chown(own_.c_str(), geteuid(), getegid() + 1) == 0 &&
                chmod(own_.c_str(), 0770) == 0;
       }},
      {"another user's folder", [&] {
         // Only the superuser can give a folder away.
         return geteuid() == 0 && mkdir(own_.c_str(), 0700) == 0 && chown(own_.c_str(), 65534, 65534) == 0;
       }},
  };
  for (const Plant& p : plants) {
    SCOPED_TRACE(p.what);
    std::error_code ec;
    // Clears what the previous round left, also one only half made. For a link this removes the
    // link and not the folder it points to.
    fs::remove_all(own_, ec);
    if (!p.make()) {
      // An ordinary user skips a plant that cannot be made, while the superuser must be able to
      // make every one.
      if (geteuid() != 0) continue;  // the last plant needs the superuser
      FAIL() << "could not plant " << p.what;
    }
    const std::string got = Temp();
    EXPECT_EQ(got, fallback);
    struct stat st;
    ASSERT_EQ(lstat(fallback.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // Neither the group nor others may have any right on the fallback folder.
    EXPECT_EQ(st.st_mode & 077, 0u);
    EXPECT_TRUE(fs::is_empty(elsewhere)) << "nothing goes where the link points";
  }
  fs::remove_all(own_);
  EXPECT_EQ(Temp(), own_ + "/") << "the name free again, the own folder is made";
}

}  // namespace
