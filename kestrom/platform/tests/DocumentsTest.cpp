// Documents: opening a file whole into memory with its sharing cases, unique
// names, the recent-file list in the registry, saving through the document
// slots without losing the old file, and revert.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Registry.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/MenuBar.h"
#include "host/user/Menus.h"
#include "kestrom/platform/Texts.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

// What the document slots of the test application saw and do.
struct Slots {
  // Names of the slots in the order they ran. Tests clear it just before the step under test, so
  // that front() and back() speak of that step alone.
  std::vector<std::string> calls;
  // Makes OnWrite stop halfway and report an error without any real disk fault.
  bool failWrite = false;
  // The answer of the Modified hook; with 0 a document closes without a question.
  int32_t modified = 0;
};
// The slots receive just an intptr_t and cannot reach the fixture, so their record is global;
// SetUp replaces it before each test.
Slots gSlots;

// Returns 0 so that a slot can note its call and report success in one expression.
int32_t Record(const char* what) {
  gSlots.calls.push_back(what);
  return 0;
}
int32_t OnActivate(intptr_t) {
  Record("activate");
  return 1;
}
int32_t OnDeactivate(intptr_t) { return Record("deactivate"); }
int32_t OnNew(intptr_t) { return Record("new"); }
int32_t OnOpened(intptr_t) { return Record("opened"); }
int32_t OnClose(intptr_t) { return Record("close"); }
int32_t OnAfterRead(intptr_t) { return Record("after read"); }
int32_t OnRevertBefore(intptr_t) { return Record("revert before"); }
int32_t OnRevertAfter(intptr_t) { return Record("revert after"); }
// Writes the data block to the document's current file and returns 0 or a Win32 error code. With
// 5000 bytes and failWrite set, 2500 bytes reach the file and 112 comes back.
int32_t OnWrite(intptr_t document) {
  Record("write");
  DocumentRec* d = Doc(reinterpret_cast<Handle>(document));
  const int32_t size = GetHandleSize(d->data);
  DWORD written = 0;
  // A failing write leaves half the data in the new file.
  const DWORD n = static_cast<DWORD>(gSlots.failWrite ? size / 2 : size);
  // A real failure passes its own code on; the full-disk test depends on this, as it leaves
  // failWrite off.
  if (!WriteFile(d->file, d->data->data, n, &written, nullptr)) return static_cast<int32_t>(GetLastError());
  // WriteFile itself succeeded here, so the saving code can learn of the failure from this return
  // value alone.
  return gSlots.failWrite ? 112 : 0;
}
// Runs as the installHook. It has to fill the slots before a file is read, or the "after read"
// call would be missed.
Handle Install(Handle document) {
  DocumentRec* d = Doc(document);
  d->slots[kDocActivate] = OnActivate;
  d->slots[kDocDeactivate] = OnDeactivate;
  d->slots[kDocNew] = OnNew;
  d->slots[kDocFileOpened] = OnOpened;
  d->slots[kDocClose] = OnClose;
  d->slots[kDocAfterRead] = OnAfterRead;
  d->slots[kDocRevertBefore] = OnRevertBefore;
  d->slots[kDocRevertAfter] = OnRevertAfter;
  d->slots[kDocWrite] = OnWrite;
  return document;
}
// Ignores its document: one flag answers for all open documents.
int32_t Modified(Handle) { return gSlots.modified; }

// Copies by the handle's size and not up to a terminator, so zero bytes in the data are compared
// too.
std::string Data(Handle doc) {
  Handle data = Doc(doc)->data;
  return std::string(data->data, static_cast<size_t>(GetHandleSize(data)));
}

class DocumentsTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    gSlots = Slots{};
    kestrom::test::ForgetDocuments();
    kestrom::test::RecordAlerts(true);
    // Answers alerts from answers_, front first, one per alert. With the queue empty the default
    // button is taken, so an unexpected alert does not stall the test but still shows up in
    // alerts_.
    kestrom::test::SetAlertResponder([this](const kestrom::test::AlertRecord& r) {
      alerts_.push_back(r.text);
      if (answers_.empty()) return r.defaultButton;
      int a = answers_.front();
      answers_.erase(answers_.begin());
      return a;
    });
    // Copied before the two hooks below are replaced, since TearDown takes the old ones from here.
    saved_ = TheApp();
    TheApp().installHook = Install;
    TheApp().modifiedHook = Modified;
  }
  // Disposes of the list's head until the list is empty, while the test's hooks are still
  // installed; the loop ends because disposing takes the head off the list.
  void TearDown() override {
    while (DocumentList()) DisposeDocument(DocumentList());
    kestrom::test::ForgetDocuments();
    TheApp().installHook = saved_.installHook;
    TheApp().modifiedHook = saved_.modifiedHook;
    // The responder captured this fixture, so it must be gone before the fixture is destroyed.
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
  // Opens in the two steps a document needs: OpenDocument reads it, DocumentOpened completes it. A
  // failure in either gives nullptr.
  Handle Open(const std::string& name, int mode = 2, int32_t* result = nullptr) {
    FileSpec s = MakeFileSpec(name);
    Handle doc = nullptr;
    int32_t r = OpenDocument(&doc, &s, mode);
    // Stored before the second step, so the caller sees the result of OpenDocument itself.
    if (result) *result = r;
    if (r == 0) r = DocumentOpened(doc, 1, r);
    return r == 0 ? doc : nullptr;
  }
  // Gives "-" for a missing key or value, which keeps it apart from an empty string. The zeroed
  // buffer ends a shorter value that was stored without its terminator.
  static std::string RegistryValue(const char* name) {
    HKEY key = nullptr;
    if (RegOpenKeyEx(HKEY_CURRENT_USER, kProgramRegistryKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return "-";
    char buf[300] = {};
    DWORD size = sizeof buf, type = 0;
    LONG r = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &size);
    RegCloseKey(key);
    return r == ERROR_SUCCESS ? std::string(buf) : "-";
  }

  AppRecord saved_;
  // Button numbers for the coming alerts; a used answer is removed, so a test refills this before
  // the next question.
  std::vector<int> answers_;
  std::vector<std::string> alerts_;
};

TEST_F(DocumentsTest, OpenReadsTheWholeFileAndKeepsItOpen) {
  // 70000 bytes is more than 16 bits can count, so a size cut to 16 bits would show.
  std::string content(70000, '\0');
  // Since 13 is odd, i * 13 runs through all 256 byte values, zero included, before it repeats; a
  // read that stopped at a zero or altered a byte would fail the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 13);
  host::test::WriteWholeFile(Path("Song1.MSP"), content);
  Handle doc = Open("Song1.MSP");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Data(doc), content);
  EXPECT_EQ(CurrentDocument(), doc);
  EXPECT_TRUE(DocumentHasFile(doc));
  EXPECT_NE(Doc(doc)->file, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(Doc(doc)->fileSpec.name, "Song1.MSP");
  EXPECT_EQ(Doc(doc)->opened, 1);
  // The activate slot waits until the document becomes current again.
  EXPECT_EQ(gSlots.calls, (std::vector<std::string>{"after read", "opened"}));

  int32_t r = 0;
  EXPECT_EQ(Open("missing.MSP", 2, &r), nullptr);
  EXPECT_EQ(r, static_cast<int32_t>(ERROR_FILE_NOT_FOUND));
  EXPECT_EQ(CurrentDocument(), doc);  // the half-made document is gone
  // One document is left in the list, the one opened first.
  EXPECT_EQ(Doc(DocumentList())->next, nullptr);
}

// A taken name changes in the last character before its extension: a digit moves to the next
// character code, anything else becomes '1'. So the second "Untitled" becomes "Untitle1".
TEST_F(DocumentsTest, NewDocumentsAreUntitledAndNamesStayUnique) {
  Handle a = nullptr, b = nullptr;
  ASSERT_EQ(NewDocument(&a), 0);
  ASSERT_EQ(NewDocument(&b), 0);
  EXPECT_STREQ(Doc(a)->fileSpec.name, "Untitled");
  EXPECT_STREQ(Doc(b)->fileSpec.name, "Untitle1");
  EXPECT_FALSE(DocumentHasFile(a));

  // Document a gets the taken name, then b asks for its own; given is what b ends up with.
  struct Case {
    const char* taken;
    const char* asked;
    const char* given;
  };
  // The order of the cases matters. '9' is followed by ':' in ASCII, which gives "Song:.MSP", and
  // the next case expects b to keep just that name.
  for (const Case& c : {Case{"Song1.MSP", "Song1.MSP", "Song2.MSP"}, Case{"Song.MSP", "Song.MSP", "Son1.MSP"},
                        Case{"Song9.MSP", "Song9.MSP", "Song:.MSP"},
                        // A name that begins with its dot cannot change: the old name stays.
                        Case{".MSP", ".MSP", "Song:.MSP"},
                        Case{"Free.MSP", "Other.MSP", "Other.MSP"}}) {
    SCOPED_TRACE(c.asked);
    ASSERT_EQ(NameDocument(a, c.taken, true), 0);
    ASSERT_EQ(NameDocument(b, c.asked, true), 0);
    EXPECT_STREQ(Doc(b)->fileSpec.name, c.given);
  }
  // A name held by a document with a file is refused when duplicates are not allowed.
  host::test::WriteWholeFile(Path("Held.MSP"), "x");
  Handle held = Open("Held.MSP");
  ASSERT_NE(held, nullptr);
  // With false the clash is reported as -48; the same call with true succeeds and alters the name
  // instead.
  EXPECT_EQ(NameDocument(a, "Held.MSP", false), -48);
  ASSERT_EQ(NameDocument(a, "Held.MSP", true), 0);
  EXPECT_STREQ(Doc(a)->fileSpec.name, "Hel1.MSP");
}

// The list has nine letters, A to I, each naming a value that holds a path; RecentFileOrder lists
// the letters, newest first. R0 to R8 give "IHGFEDCBA"; R9 then takes over the last letter, A, and
// puts it in front.
TEST_F(DocumentsTest, RecentFilesInTheRegistry) {
  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    std::string name = "R" + std::to_string(i) + ".MSP";
    host::test::WriteWholeFile(Path(name), "x");
    paths.push_back(Path(name));
    FileSpec s = MakeFileSpec(name);
    AddRecentFile(&s);
  }
  // The tenth file took the letter of the oldest.
  EXPECT_EQ(RegistryValue("RecentFileOrder"), "AIHGFEDCB");
  EXPECT_EQ(RegistryValue("RecentFileA"), paths[9]);
  EXPECT_EQ(RegistryValue("RecentFileB"), paths[1]);
  char path[300];
  // The index is a position in the order string, not a letter: 0 is A and so R9, 8 is B and so R1,
  // and 9 lies past the end.
  ASSERT_TRUE(ReadRecentFile(0, path, sizeof path));
  EXPECT_EQ(std::string(path), paths[9]);
  ASSERT_TRUE(ReadRecentFile(8, path, sizeof path));
  EXPECT_EQ(std::string(path), paths[1]);
  EXPECT_FALSE(ReadRecentFile(9, path, sizeof path));

  // A file already listed moves to the front with its own letter.
  FileSpec again = MakeFileSpec("R5.MSP");
  // R5 was the sixth file and holds F, so F leaves its place and goes to the front while the other
  // letters keep their order.
  AddRecentFile(&again);
  EXPECT_EQ(RegistryValue("RecentFileOrder"), "FAIHGEDCB");
  FileSpec s{};
  ASSERT_TRUE(GetRecentFileSpec(0, &s));
  EXPECT_STREQ(s.name, "R5.MSP");

  // The autoload song is never listed; opening with 0x200 lists nothing.
  host::test::WriteWholeFile(Path("Autoload.MSP"), "x");
  FileSpec autoload = MakeFileSpec("Autoload.MSP");
  AddRecentFile(&autoload);
  host::test::WriteWholeFile(Path("Quiet.MSP"), "x");
  // 0x202 is the usual mode 2 with 0x200 added.
  ASSERT_NE(Open("Quiet.MSP", 0x202), nullptr);
  EXPECT_EQ(RegistryValue("RecentFileOrder"), "FAIHGEDCB");
  // A plain open lists the file by itself: R2 holds C, which moves to the front.
  ASSERT_NE(Open("R2.MSP"), nullptr);
  EXPECT_EQ(RegistryValue("RecentFileOrder"), "CFAIHGEDB");
}

TEST_F(DocumentsTest, TheRecentFilesStandInTheFileMenu) {
  // MenuBar() is shared state, so it is copied here and put back at the end. The checks between
  // are EXPECT ones, which do not leave the test before that.
  MenuBarLayout saved = MenuBar();
  HMENU file = CreatePopupMenu();
  AppendMenu(file, MF_STRING, 2101, "Quit");
  MenuBar().fileMenu = file;
  MenuBar().recentAnchor = 2101;
  MenuBar().recentAdded = 0;
  // At 64 characters the name alone passes the limit, whatever the length of the test folder's
  // path.
  const std::string name = std::string(60, 'L') + ".MSP";
  host::test::WriteWholeFile(Path(name), "x");
  host::test::WriteWholeFile(Path("S.MSP"), "x");
  FileSpec a = MakeFileSpec(name), b = MakeFileSpec("S.MSP");
  AddRecentFile(&a);
  AddRecentFile(&b);
  char text[300] = {};
  // Most recent first; a text longer than 50 characters shows the file name alone.
  GetMenuString(file, 1401, text, sizeof text, MF_BYCOMMAND);
  EXPECT_EQ(std::string(text), "&2 " + name);
  GetMenuString(file, 1400, text, sizeof text, MF_BYCOMMAND);
  // Whether "S.MSP" appears with its path depends on how long the test folder's path is, so just
  // the number and the name are checked.
  const std::string first = text;
  EXPECT_EQ(first.substr(0, 3), "&1 ");
  EXPECT_NE(first.find("S.MSP"), std::string::npos);
  EXPECT_EQ(GetMenuItemCount(file), 4);  // two files, their separator, the anchor
  EXPECT_TRUE(GetMenuState(file, 1402, MF_BYCOMMAND) & MF_SEPARATOR);
  // Rebuilding replaces the items.
  RebuildRecentMenu();
  // Adding without removing the old items first would give seven.
  EXPECT_EQ(GetMenuItemCount(file), 4);
  DestroyMenu(file);
  MenuBar() = saved;
}

TEST_F(DocumentsTest, AFileAnotherProgramHolds) {
  host::test::WriteWholeFile(Path("Held.MSP"), "held data");
  // This handle can write and shares reading alone, so an open that asks for write access fails,
  // while one that reads and tolerates a writer still succeeds.
  HANDLE other = CreateFile(Path("Held.MSP").c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  struct Case {
    int answer;
    int32_t result;
  };
  // Button 1 asks for a new document instead and button 2 cancels; both come back as a nonzero
  // result and leave no document in the list.
  for (const Case& c : {Case{1, kNewDocumentInstead}, Case{2, userCanceledErr}}) {
    SCOPED_TRACE(c.answer);
    answers_ = {c.answer};
    alerts_.clear();
    int32_t r = 0;
    EXPECT_EQ(Open("Held.MSP", 2, &r), nullptr);
    EXPECT_EQ(r, c.result);
    ASSERT_EQ(alerts_.size(), 1u);
    EXPECT_NE(alerts_[0].find("Open a copy of the Document"), std::string::npos);
    EXPECT_NE(alerts_[0].find("Held.MSP"), std::string::npos);
    EXPECT_EQ(DocumentList(), nullptr);
  }
  // Open: an untitled copy, read-only, its file closed after reading.
  answers_ = {3};
  Handle doc = Open("Held.MSP");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(Data(doc), "held data");
  EXPECT_EQ(Doc(doc)->readOnly, 1);
  EXPECT_FALSE(DocumentHasFile(doc));
  EXPECT_EQ(Doc(doc)->file, INVALID_HANDLE_VALUE);
  CloseHandle(other);
}

TEST_F(DocumentsTest, SavingReplacesTheFileOnlyWhenTheWriteSucceeded) {
  host::test::WriteWholeFile(Path("Keep.MSP"), "old contents");
  Handle doc = Open("Keep.MSP");
  ASSERT_NE(doc, nullptr);
  SetHandleSize(Doc(doc)->data, 5000);
  std::memset(Doc(doc)->data->data, 'n', 5000);

  // The old contents survive a half-finished write because the slot's data goes to a separate
  // file, which must be gone after the failure.
  gSlots.failWrite = true;
  EXPECT_EQ(SaveDocument(doc, 0), 112);
  EXPECT_EQ(host::test::ReadWholeFile(Path("Keep.MSP")), "old contents");
  EXPECT_FALSE(std::filesystem::exists(Path("Keep.MSP.$$$")));

  gSlots.failWrite = false;
  EXPECT_EQ(SaveDocument(doc, 0), 0);
  EXPECT_EQ(host::test::ReadWholeFile(Path("Keep.MSP")), std::string(5000, 'n'));
  // The document still holds its file, and saves again.
  EXPECT_NE(Doc(doc)->file, INVALID_HANDLE_VALUE);
  // Same length but another letter, so the comparison can tell the second save from the first.
  std::memset(Doc(doc)->data->data, 'm', 5000);
  EXPECT_EQ(SaveDocument(doc, 0), 0);
  EXPECT_EQ(host::test::ReadWholeFile(Path("Keep.MSP")), std::string(5000, 'm'));
}

// A song saved onto a full disk: the save command shows the disk's error,
// the old file stays whole and nothing is left beside it; with room again
// the rename is made durable.
TEST_F(DocumentsTest, ASaveOntoAFullDiskIsReportedAndKeepsTheOldFile) {
  host::test::DiskFullFolder disk("kestrom-save-full");
  // Paths made from here on lie on the small disk.
  folder_ = disk.Path();
  host::test::WriteWholeFile(Path("Full.MSP"), "old contents");
  Handle doc = Open("Full.MSP");
  ASSERT_NE(doc, nullptr);
  SetHandleSize(Doc(doc)->data, 64 * 1024);
  std::memset(Doc(doc)->data->data, 'n', 64 * 1024);
  alerts_.clear();
  // The 65536 bytes no longer fit, so WriteFile fails for real and OnWrite returns its error.
  disk.Fill(4096);
  const int32_t result = SaveCommand(0);
  // Room is given back before the checks, as a failed ASSERT would leave the test at once.
  disk.Release();
  EXPECT_EQ(result, static_cast<int32_t>(ERROR_DISK_FULL));
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Result Code = 112"), std::string::npos) << alerts_[0];
  // The alert names the file that could not be written.
  EXPECT_NE(alerts_[0].find("\"" + Path("Full.MSP") + "\""), std::string::npos) << alerts_[0];
  EXPECT_NE(alerts_[0].find("There is not enough space on the disk."), std::string::npos) << alerts_[0];
  EXPECT_EQ(host::test::ReadWholeFile(Path("Full.MSP")), "old contents");
  // One entry in the folder means that the old file is there and no partial file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), std::filesystem::directory_iterator()), 1);
  // Drops the folders noted so far, so that the take below shows those of the second save.
  host::test::TakeSyncedFolders();
  EXPECT_EQ(SaveCommand(0), 0);
  EXPECT_EQ(host::test::ReadWholeFile(Path("Full.MSP")), std::string(64 * 1024, 'n'));
  EXPECT_EQ(host::test::TakeSyncedFolders(), std::vector<std::string>{disk.Path()});
  // The disk is a local and goes away before TearDown runs, so the document must let go of its
  // file here.
  DisposeDocument(doc);
}

// SaveDocument with 2 asks about changes before closing, where 0 saves at once. CloseAllDocuments
// returns 1 when the user cancels, with the document still listed, and 0 once all are closed.
TEST_F(DocumentsTest, CloseAsksOnlyForModifiedDocuments) {
  host::test::WriteWholeFile(Path("Close.MSP"), "data");
  Handle doc = Open("Close.MSP");
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(SaveDocument(doc, 2), 0);
  EXPECT_TRUE(alerts_.empty());
  gSlots.modified = 1;
  answers_ = {2};  // Cancel
  EXPECT_EQ(SaveDocument(doc, 2), userCanceledErr);
  ASSERT_EQ(alerts_.size(), 1u);
  EXPECT_NE(alerts_[0].find("Save Changes to \"Close.MSP\" before closing?"), std::string::npos);
  answers_ = {2};
  EXPECT_EQ(CloseAllDocuments(3), 1);
  EXPECT_EQ(DocumentList(), doc);
  answers_ = {1};  // Don't save
  EXPECT_EQ(CloseAllDocuments(3), 0);
  EXPECT_EQ(DocumentList(), nullptr);
  EXPECT_EQ(CurrentDocument(), nullptr);
}

TEST_F(DocumentsTest, RevertReadsTheFileAgainAndAFailedReadChangesNothing) {
  host::test::WriteWholeFile(Path("Rev.MSP"), "version 1");
  Handle doc = Open("Rev.MSP");
  ASSERT_NE(doc, nullptr);
  host::test::WriteWholeFile(Path("Rev.MSP"), "version 2, longer");

  // The buttons differ from the closing question: here 1 cancels and 2 goes ahead.
  answers_ = {1};  // Cancel
  // Cancelling also returns 0, so the data has to show that nothing was read.
  EXPECT_EQ(RevertDocument(doc), 0);
  EXPECT_EQ(Data(doc), "version 1");
  ASSERT_FALSE(alerts_.empty());
  EXPECT_NE(alerts_[0].find("Revert to the last saved version of \"Rev.MSP\"?"), std::string::npos);

  gSlots.calls.clear();
  answers_ = {2};
  EXPECT_EQ(RevertDocument(doc), 0);
  EXPECT_EQ(Data(doc), "version 2, longer");
  EXPECT_EQ(gSlots.calls.front(), "revert before");
  EXPECT_EQ(gSlots.calls.back(), "revert after");

  // The file cannot be read any more: the document keeps its data and is
  // not taken down.
  Handle data = Doc(doc)->data;
  // The document's own handle is closed before a write-only one takes its place. That one is
  // valid, but reading through it fails, which makes the revert fail after the user agreed.
  CloseDocumentFile(doc);
  Doc(doc)->file = CreateFile(Path("Rev.MSP").c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(Doc(doc)->file, INVALID_HANDLE_VALUE);
  gSlots.calls.clear();
  answers_ = {2};
  EXPECT_NE(RevertDocument(doc), 0);
  // The handle itself must be the same, not just equal bytes: a failed read may not swap the
  // block.
  EXPECT_EQ(Doc(doc)->data, data);
  EXPECT_EQ(Data(doc), "version 2, longer");
  // Not even "revert before" ran, so the file is read before the slots hear of the revert.
  EXPECT_TRUE(gSlots.calls.empty());
}

TEST_F(DocumentsTest, DisposeMakesTheNextDocumentCurrent) {
  host::test::WriteWholeFile(Path("A.MSP"), "a");
  host::test::WriteWholeFile(Path("B.MSP"), "b");
  Handle a = Open("A.MSP");
  Handle b = Open("B.MSP");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(CurrentDocument(), b);
  SetCurrentSong(a);
  EXPECT_EQ(CurrentDocument(), a);
  // A handle of -1 leaves the current document as it was.
  SetCurrentSong(reinterpret_cast<Handle>(-1));
  EXPECT_EQ(CurrentDocument(), a);
  gSlots.calls.clear();
  // The current document is disposed of, so its close slot runs first and the remaining document
  // takes over; after the last one there is no current document.
  DisposeDocument(a);
  EXPECT_EQ(gSlots.calls.front(), "close");
  EXPECT_EQ(CurrentDocument(), b);
  EXPECT_EQ(DocumentList(), b);
  DisposeDocument(b);
  EXPECT_EQ(CurrentDocument(), nullptr);
}

}  // namespace
