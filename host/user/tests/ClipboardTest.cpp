// The clipboard (opening rules, ownership, delayed rendering), registered
// names shared by the programs of the suite, and dropped files.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host/base/Config.h"
#include "host/base/Errors.h"
#include "host/kernel/Memory.h"
#include "host/user/Clipboard.h"
#include "host/user/DropFiles.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Pump;
using testwin::TheLog;

// The extra byte holds the terminator that strcpy writes and Read later relies on. The block is
// moveable, as clipboard data has to be, and is unlocked before it is handed over.
HGLOBAL Text(const char* s) {
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, std::strlen(s) + 1);
  std::strcpy(static_cast<char*>(GlobalLock(mem)), s);
  GlobalUnlock(mem);
  return mem;
}

// A null handle becomes a visible word, so a refused GetClipboardData shows up as a failed
// comparison instead of a string built from a null pointer.
std::string Read(HANDLE h) {
  if (!h) return "(null)";
  std::string s(static_cast<const char*>(GlobalLock(h)));
  GlobalUnlock(h);
  return s;
}

// Windows a and b stand for two programs competing for the clipboard. Both belong to the test's
// own thread, so a test that needs a real second opener starts another thread.
class ClipboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog() = {};
    a = testwin::Make(WS_POPUP, 0, 0, 10, 10);
    b = testwin::Make(WS_POPUP, 0, 0, 10, 10);
    TheLog().filter = [](UINT m) { return m == WM_RENDERFORMAT || m == WM_DESTROYCLIPBOARD; };
  }
  void TearDown() override {
    // A failed ASSERT leaves the test body early, perhaps with the clipboard open. Closing it here
    // keeps that failure from spreading to the next test's OpenClipboard.
    if (GetOpenClipboardWindow()) CloseClipboard();
    // Resetting first drops a handler left by a test that stopped early, so the messages of
    // DestroyWindow do not reach it.
    TheLog() = {};
    DestroyWindow(a);
    DestroyWindow(b);
    Pump();
  }
  HWND a = nullptr, b = nullptr;
};

TEST_F(ClipboardTest, OneOpenerAtATimeAndEmptyingMakesTheOwner) {
  // Setting data needs the clipboard open.
  SetLastError(0);
  EXPECT_EQ(SetClipboardData(CF_TEXT, Text("x")), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(OpenClipboard(a));
  EXPECT_EQ(GetOpenClipboardWindow(), a);
  // Another thread cannot open it meanwhile.
  BOOL otherOpened = TRUE;
  DWORD otherError = 0;
  std::thread([&] {
    otherOpened = OpenClipboard(nullptr);
    // The last error belongs to a thread, so it has to be read in here. The join below finishes
    // before the two captured results are checked.
    otherError = GetLastError();
    if (otherOpened) CloseClipboard();
  }).join();
  EXPECT_FALSE(otherOpened);
  EXPECT_EQ(otherError, static_cast<DWORD>(ERROR_ACCESS_DENIED));

  ASSERT_TRUE(EmptyClipboard());
  // Ownership comes from emptying, not from opening: the window passed to OpenClipboard becomes
  // the owner here.
  EXPECT_EQ(GetClipboardOwner(), a);
  HGLOBAL text = Text("hello");
  EXPECT_EQ(SetClipboardData(CF_TEXT, text), text);
  UINT mine = RegisterClipboardFormat("ClipboardTest private");
  EXPECT_NE(SetClipboardData(mine, Text("raw")), nullptr);
  EXPECT_EQ(CountClipboardFormats(), 2);
  EXPECT_TRUE(CloseClipboard());
  EXPECT_FALSE(CloseClipboard());

  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_TRUE(IsClipboardFormatAvailable(mine));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  SetLastError(0);
  EXPECT_EQ(GetClipboardData(CF_TEXT), nullptr);  // not open
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_ACCESS_DENIED));

  // b reads, then takes the clipboard over: a hears WM_DESTROYCLIPBOARD.
  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(Read(GetClipboardData(CF_TEXT)), "hello");
  EXPECT_EQ(Read(GetClipboardData(mine)), "raw");
  UINT seen = 0, count = 0;
  // Enumeration starts from 0 and ends when 0 comes back. CF_TEXT sets bit 1 and the private
  // format bit 2, so seeing both gives 3 in either order, and the count of 2 rules out repeats or
  // extra formats.
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    seen |= (f == CF_TEXT ? 1u : 0u) | (f == mine ? 2u : 0u);
    ++count;
  }
  EXPECT_EQ(seen, 3u);
  EXPECT_EQ(count, 2u);
  // Opening and reading by b must not disturb the owner; the message comes with the emptying.
  EXPECT_EQ(TheLog().Count(WM_DESTROYCLIPBOARD, a), 0);
  ASSERT_TRUE(EmptyClipboard());
  EXPECT_EQ(TheLog().Count(WM_DESTROYCLIPBOARD, a), 1);
  EXPECT_EQ(GetClipboardOwner(), b);
  EXPECT_EQ(CountClipboardFormats(), 0);
  CloseClipboard();
}

TEST_F(ClipboardTest, PromisedDataIsRenderedByItsOwnerWhenAsked) {
  UINT fmt = RegisterClipboardFormat("ClipboardTest delayed");
  TheLog().handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    // The owner answers without opening the clipboard, because b has it open while it waits for
    // the data. wParam carries the wanted format.
    if (msg == WM_RENDERFORMAT && hwnd == a) SetClipboardData(static_cast<UINT>(wParam), Text("rendered"));
    return false;
  };
  ASSERT_TRUE(OpenClipboard(a));
  EmptyClipboard();
  EXPECT_NE(SetClipboardData(fmt, nullptr), nullptr);  // a promise
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(fmt));
  // Asking whether the format is available must not make the owner render it.
  EXPECT_EQ(TheLog().Count(WM_RENDERFORMAT), 0);

  ASSERT_TRUE(OpenClipboard(b));
  EXPECT_EQ(Read(GetClipboardData(fmt)), "rendered");
  EXPECT_EQ(TheLog().Count(WM_RENDERFORMAT, a), 1);
  EXPECT_EQ(Read(GetClipboardData(fmt)), "rendered");  // rendered once, kept
  EXPECT_EQ(TheLog().Count(WM_RENDERFORMAT, a), 1);
  CloseClipboard();
  TheLog().handler = nullptr;
}

TEST(RegisteredNames, TheSameNameGetsTheSameNumberInEveryProgram) {
  // A fresh configuration folder of our own, with a damaged table in it.
  const char* tmp = std::getenv("TMPDIR");
  // mkdtemp overwrites the six X characters in place, so the path has to live in a writable
  // string.
  std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/regnames-XXXXXX";
  ASSERT_NE(mkdtemp(home.data()), nullptr);
  std::string saved = host::ConfigHome();
  host::test::SetConfigHome(home);
  {
    std::ofstream f(host::ConfigFolder("run") + "/registered-names", std::ios::binary);
    f << "Older Name\n\nhalf a line";  // an empty line, and an unfinished last one
  }
  UINT fresh = RegisterWindowMessage("RegisteredNames test message");
  ASSERT_NE(fresh, 0u);
  EXPECT_GE(fresh, 0xC000u);
  EXPECT_EQ(fresh, 0xC003u);  // after the three lines already there
  EXPECT_EQ(RegisterWindowMessage("registerednames TEST message"), fresh);
  EXPECT_EQ(RegisterClipboardFormat("RegisteredNames test message"), fresh);  // one table for both
  EXPECT_EQ(RegisterWindowMessage("older name"), 0xC000u);
  char name[64];
  // The result counts characters without the terminator. With room for 5 the name is cut to 4
  // characters plus the terminator.
  EXPECT_EQ(GetClipboardFormatName(fresh, name, sizeof name), 28);
  EXPECT_STREQ(name, "RegisteredNames test message");
  EXPECT_EQ(GetClipboardFormatName(fresh, name, 5), 4);
  EXPECT_STREQ(name, "Regi");
  // In the range of registered names, but no line of the table stands for it.
  EXPECT_EQ(GetClipboardFormatName(0xFFF0, name, sizeof name), 0);
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  // The table holds one name to a line, so a name with a line break would take up two numbers.
  EXPECT_EQ(RegisterWindowMessage("two\nlines"), 0u);

  // Another program (a child process) registering a new name and an old one
  // agrees with us.
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    UINT ids[2] = {RegisterWindowMessage("Made by the child"), RegisterWindowMessage("REGISTEREDNAMES test message")};
    ssize_t n = write(fds[1], ids, sizeof ids);
    // _exit ends the child at once, without running the rest of the tests or the exit handlers it
    // inherited from the parent.
    _exit(n == static_cast<ssize_t>(sizeof ids) ? 0 : 1);
  }
  // With the parent's copy of the write end closed, read returns 0 instead of waiting forever if
  // the child dies before writing.
  close(fds[1]);
  UINT ids[2] = {0, 0};
  ssize_t got = read(fds[0], ids, sizeof ids);
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_EQ(got, static_cast<ssize_t>(sizeof ids));
  EXPECT_EQ(ids[1], fresh);
  EXPECT_EQ(ids[0], fresh + 1);
  // The child added this name after the parent last used the table, so the parent has to notice
  // the new line.
  EXPECT_EQ(RegisterWindowMessage("made by the CHILD"), ids[0]);
  EXPECT_EQ(GetClipboardFormatName(ids[0], name, sizeof name), 17);

  host::test::SetConfigHome(saved);
  // rmdir removes empty folders only, so the file goes first and the folders follow from the
  // inside out.
  std::remove((home + "/run/registered-names").c_str());
  rmdir((home + "/run").c_str());
  rmdir(home.c_str());
}

TEST(DroppedFiles, WindowsThatAcceptFilesGetTheirNamesAndPoint) {
  TheLog() = {};
  HWND top = testwin::Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200);
  HWND child = testwin::Make(WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, top, 1);
  HDROP drop = nullptr;
  TheLog().handler = [&](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT*) {
    if (msg == WM_DROPFILES && hwnd == top) drop = reinterpret_cast<HDROP>(wParam);
    return msg == WM_DROPFILES;
  };
  // Nobody accepts files yet.
  EXPECT_FALSE(host::test::DropFiles(child, POINT{5, 5}, {"C:\\a.wav"}));
  DragAcceptFiles(top, TRUE);
  EXPECT_NE(GetWindowLongPtr(top, GWL_EXSTYLE) & WS_EX_ACCEPTFILES, 0);
  // Dropped on the child, the accepting parent gets them at its own point.
  ASSERT_TRUE(host::test::DropFiles(child, POINT{5, 5}, {"C:\\a.wav", "C:\\songs\\b.S1"}));
  Pump();
  ASSERT_NE(drop, nullptr);
  EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), 2u);
  // A null buffer asks for the length without the terminator: "C:\songs\b.S1" has 13 characters.
  // The 8-byte buffer below then gets 7 of them and a terminator.
  EXPECT_EQ(DragQueryFile(drop, 1, nullptr, 0), 13u);
  char name[8];
  EXPECT_EQ(DragQueryFile(drop, 1, name, sizeof name), 7u);
  EXPECT_STREQ(name, "C:\\song");
  EXPECT_EQ(DragQueryFile(drop, 2, name, sizeof name), 0u);
  POINT p{};
  EXPECT_TRUE(DragQueryPoint(drop, &p));
  // The child sits at 10,10 in a parent without borders, so its point 5,5 is 15,15 there.
  EXPECT_EQ(p.x, 15);
  EXPECT_EQ(p.y, 15);
  DragFinish(drop);
  TheLog() = {};
  DestroyWindow(top);
}

TEST(DroppedFiles, MalformedRecordsGiveNoNames) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    UINT count;
  };
  auto header = [](DWORD offset, BOOL wide) {
    DROPFILES h{offset, {1, 2}, FALSE, wide};
    std::vector<BYTE> v(sizeof h);
    std::memcpy(v.data(), &h, sizeof h);
    return v;
  };
  auto with = [](std::vector<BYTE> v, const char* tail, size_t n) {
    v.insert(v.end(), tail, tail + n);
    return v;
  };
  // The lengths are spelled out because the names contain zero bytes. A last name cut off by the
  // end of the block still counts, so "ab", "cd" gives 2. In the wide case the 7 bytes make "a",
  // "b" and a terminator, and the odd byte left over starts no second name.
  const Case cases[] = {
      {"shorter than the header", {1, 2, 3}, 0},
      {"offset past the end", with(header(4096, FALSE), "a\0\0", 3), 0},
      {"offset inside the header", with(header(4, FALSE), "a\0\0", 3), 0},
      {"names without the final terminator", with(header(sizeof(DROPFILES), FALSE), "ab\0cd", 5), 2},
      {"well formed", with(header(sizeof(DROPFILES), FALSE), "ab\0cd\0\0", 7), 2},
      {"wide names, odd length", with(header(sizeof(DROPFILES), TRUE), "a\0b\0\0\0c", 7), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, c.bytes.size());
    std::memcpy(GlobalLock(mem), c.bytes.data(), c.bytes.size());
    GlobalUnlock(mem);
    HDROP drop = reinterpret_cast<HDROP>(mem);
    EXPECT_EQ(DragQueryFile(drop, 0xFFFFFFFF, nullptr, 0), c.count);
    // Filled beforehand, so the empty string expected below proves that a failed query still
    // writes a terminator.
    char buf[16] = "unchanged";
    if (c.count == 0) {
      EXPECT_EQ(DragQueryFile(drop, 0, buf, sizeof buf), 0u);
      EXPECT_STREQ(buf, "");
    } else {
      EXPECT_GT(DragQueryFile(drop, 0, buf, sizeof buf), 0u);
    }
    DragFinish(drop);
  }
}

}  // namespace
