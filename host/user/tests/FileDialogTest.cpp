// The common file dialogs answered by scripts: the names returned and their
// layout, the checks the flags ask for, the caller's hook and template, and
// the message boxes (with their button labels) the dialogs and programs show.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "host/user/Dialog.h"
#include "host/user/FileDialogs.h"
#include "host/user/MessageBox.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

// Runs the file dialogs and message boxes without a user: a test queues the answer a user would
// give, makes the dialog call, then checks the return value, the caller's buffer and the records
// of what was shown. Answers have to be queued before the call, because the call returns only once
// the dialog is over. The queues and records are shared by the whole process, so the fixture
// resets them before and after its tests. It also builds a fresh folder of small files and an
// OPENFILENAME pointing into it, which tests then adjust.
class FileDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    const char* tmp = std::getenv("TMPDIR");
    folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/filedlg-XXXXXX";
    // mkdtemp replaces the X's in place, so from here on folder holds the real name. The pointer
    // stored in lpstrInitialDir below relies on folder not changing again.
    ASSERT_NE(mkdtemp(folder.data()), nullptr);
    for (const char* name : {"a.wav", "b.wav", "song.S1"}) {
      FILE* f = std::fopen((folder + "/" + name).c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("x", f);
      std::fclose(f);
    }
    // An empty string in the buffer means the dialog starts with no proposed name.
    std::memset(file, 0, sizeof file);
    ofn = OPENFILENAME{};
    ofn.lStructSize = sizeof ofn;
    // Pairs of label and pattern, each ended by a NUL; the literal's own terminator adds the
    // second NUL that ends the list. Index 1 is the first pair, so 2 selects the songs.
    ofn.lpstrFilter = "Sounds (*.wav)\0*.wav\0Songs (*.S1)\0*.S1\0All files\0*.*\0";
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = folder.c_str();
    ofn.lpstrTitle = "Pick";
  }
  void TearDown() override {
    host::test::ResetScripts();
    // rmdir removes only an empty folder, so the files go first. Removing a name that was never
    // created just fails without effect.
    for (const char* name : {"a.wav", "b.wav", "song.S1", "new.S1"}) std::remove((folder + "/" + name).c_str());
    rmdir(folder.c_str());
  }
  // Builds an answer that picks these files and leaves its other fields at their defaults; a test
  // that needs more, such as a filter index, sets it on the result.
  static host::test::FileDialogAnswer Choose(std::vector<std::string> files) {
    host::test::FileDialogAnswer a;
    a.files = std::move(files);
    return a;
  }
  std::string folder;
  char file[512];
  OPENFILENAME ofn;
};

TEST_F(FileDialogTest, OpenReturnsTheNameWithItsOffsetsAndRecordsWhatWasShown) {
  host::test::FileDialogAnswer a = Choose({folder + "/song.S1"});
  // Differs from the 1 set in SetUp, so the 2 checked below can only have come from the answer.
  a.filterIndex = 2;
  host::test::PushFileDialogAnswer(a);
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  std::string chosen = file;
  EXPECT_EQ(chosen, folder + "/song.S1");
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "song.S1");
  // The extension offset points past the dot, hence "S1" and not ".S1".
  EXPECT_EQ(std::string(file + ofn.nFileExtension), "S1");
  EXPECT_EQ(ofn.nFilterIndex, 2u);
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  std::vector<host::test::FileDialogRecord> records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].save);
  EXPECT_EQ(records[0].title, "Pick");
  EXPECT_EQ(records[0].initialDir, folder);
  EXPECT_EQ(records[0].filter, "Sounds (*.wav)|*.wav|Songs (*.S1)|*.S1|All files|*.*");
  EXPECT_TRUE(records[0].scripted);
  EXPECT_TRUE(records[0].ok);

  // A relative name is taken in the dialog's folder.
  host::test::PushFileDialogAnswer(Choose({"a.wav"}));
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_EQ(std::string(file + ofn.nFileOffset), "a.wav");
  // The offset is that of the name's first character, so one less leaves out the slash and gives
  // the bare folder.
  EXPECT_EQ(std::string(file, ofn.nFileOffset - 1), folder);
}

TEST_F(FileDialogTest, SeveralFilesComeBackAsTheFolderThenEachName) {
  host::test::PushFileDialogAnswer(Choose({folder + "/a.wav", folder + "/b.wav"}));
  ofn.Flags = OFN_ALLOWMULTISELECT | OFN_EXPLORER | OFN_FILEMUSTEXIST;
  ASSERT_TRUE(GetOpenFileName(&ofn));
  // The explicit length is needed because the text starts with a NUL: 1 + 5 + 1 + 5 + 2 = 14
  // bytes, the last two being the end of the second name and the end of the list.
  std::string expected = folder + std::string("\0a.wav\0b.wav\0\0", 14);
  EXPECT_EQ(std::string(file, expected.size()), expected);
  EXPECT_EQ(ofn.nFileOffset, folder.size() + 1);
}

TEST_F(FileDialogTest, CancelTooSmallBuffersAndBadStructuresFailWithTheirReasons) {
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_FALSE(GetOpenFileName(&ofn));
  // Error 0 with a FALSE return is how a caller tells a cancel from a failure.
  EXPECT_EQ(CommDlgExtendedError(), 0u);

  // Headless without an answer the dialog is cancelled.
  EXPECT_FALSE(GetSaveFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  std::vector<host::test::FileDialogRecord> records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[1].scripted);
  EXPECT_FALSE(records[1].ok);

  // The buffer is too small: its first two bytes say how much is needed.
  char small[8] = {};
  ofn.lpstrFile = small;
  ofn.nMaxFile = sizeof small;
  host::test::PushFileDialogAnswer(Choose({folder + "/a.wav"}));
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  WORD need = 0;
  // Copied bytewise because a char array need not be aligned for a WORD.
  std::memcpy(&need, small, sizeof need);
  // The folder, then "/a.wav" (6 characters) and the terminating NUL make folder.size() + 7.
  EXPECT_EQ(need, folder.size() + 7);

  OPENFILENAME bad{};
  bad.lStructSize = 12;
  EXPECT_FALSE(GetOpenFileName(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

TEST_F(FileDialogTest, TheFlagsChecksAskTheUserOrRefuse) {
  struct Case {
    const char* name;
    bool save;
    DWORD flags;
    std::string file;
    int boxAnswer;  // queued message box answer, 0 none
    BOOL ok;
    int boxes;      // message boxes shown
  };
  // The refusals expect one box although no answer is queued for it: that box only informs, and
  // its result does not matter. The overwrite cases queue IDYES or IDNO, which decides the
  // outcome.
  const Case cases[] = {
      {"missing file refused", false, OFN_FILEMUSTEXIST, folder + "/none.wav", 0, FALSE, 1},
      {"missing folder refused", false, OFN_PATHMUSTEXIST, folder + "/nodir/x.wav", 0, FALSE, 1},
      {"overwrite declined", true, OFN_OVERWRITEPROMPT, folder + "/a.wav", IDNO, FALSE, 1},
      {"overwrite accepted", true, OFN_OVERWRITEPROMPT, folder + "/a.wav", IDYES, TRUE, 1},
      {"new file needs no prompt", true, OFN_OVERWRITEPROMPT, folder + "/new.S1", 0, TRUE, 0},
      {"no checks asked", false, 0, folder + "/none.wav", 0, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ofn.Flags = c.flags;
    host::test::PushFileDialogAnswer(Choose({c.file}));
    if (c.boxAnswer) host::test::PushMessageBoxAnswer(c.boxAnswer);
    EXPECT_EQ(c.save ? GetSaveFileName(&ofn) : GetOpenFileName(&ofn), c.ok);
    // Taking the records also empties them, so the count below covers this case alone.
    std::vector<host::test::MessageBoxRecord> boxes = host::test::TakeMessageBoxRecords();
    EXPECT_EQ(static_cast<int>(boxes.size()), c.boxes);
    if (!boxes.empty()) {
      EXPECT_NE(boxes[0].text.find(c.file), std::string::npos);
      EXPECT_EQ(boxes[0].caption, "Pick");
    }
    if (c.ok) {
      EXPECT_EQ(std::string(file), c.file);
    }
  }
  // The default extension is added to a name without one.
  ofn.Flags = OFN_OVERWRITEPROMPT;
  ofn.lpstrDefExt = "S1";
  // No fresh.S1 exists in the folder, so the overwrite flag raises no question and no box answer
  // is queued.
  host::test::PushFileDialogAnswer(Choose({folder + "/fresh"}));
  ASSERT_TRUE(GetSaveFileName(&ofn));
  EXPECT_EQ(std::string(file), folder + "/fresh.S1");
}

// The caller's child dialog: its hook sees WM_INITDIALOG with the
// OPENFILENAME and may refuse the choice at CDN_FILEOK.
struct HookLog {
  bool init = false;
  // Kept apart from the pointer itself to show that lCustData reached the hook.
  LPARAM custData = 0;
  // Notification codes in order of arrival, so the tests can check the first and the last.
  std::vector<UINT> codes;
  bool refuse = false;
  std::string okFile;
};

UINT_PTR CALLBACK Hook(HWND child, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    auto* o = reinterpret_cast<OPENFILENAME*>(lParam);
    auto* log = reinterpret_cast<HookLog*>(o->lCustData);
    // Later messages do not carry the OPENFILENAME, so the log's address is kept in the child
    // window.
    SetWindowLongPtr(child, DWLP_USER, reinterpret_cast<LONG_PTR>(log));
    log->init = true;
    log->custData = o->lCustData;
    return TRUE;
  }
  auto* log = reinterpret_cast<HookLog*>(GetWindowLongPtr(child, DWLP_USER));
  // Messages can arrive before WM_INITDIALOG, when the window holds no log yet.
  if (msg == WM_NOTIFY && log) {
    auto* n = reinterpret_cast<OFNOTIFY*>(lParam);
    log->codes.push_back(n->hdr.code);
    if (n->hdr.code == CDN_FILEOK) {
      char path[512] = "";
      // The child sits inside the file dialog, so the request for the chosen path goes to its
      // parent.
      SendMessage(GetParent(child), CDM_GETFILEPATH, sizeof path, reinterpret_cast<LPARAM>(path));
      log->okFile = path;
      // A nonzero message result refuses the choice. The dialog reads it only because the hook
      // then returns TRUE; the return value alone would not refuse.
      SetWindowLongPtr(child, DWLP_MSGRESULT, log->refuse ? 1 : 0);
      return TRUE;
    }
  }
  return FALSE;
}

TEST_F(FileDialogTest, TheHookSeesTheDialogAndMayRefuseTheChoice) {
  HookLog log;
  ofn.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_FILEMUSTEXIST;
  ofn.lpfnHook = Hook;
  ofn.lCustData = reinterpret_cast<LPARAM>(&log);
  host::test::PushFileDialogAnswer(Choose({folder + "/b.wav"}));
  ASSERT_TRUE(GetOpenFileName(&ofn));
  EXPECT_TRUE(log.init);
  // Stops the test before front() and back() if the hook was not notified at least twice.
  ASSERT_GE(log.codes.size(), 2u);
  EXPECT_EQ(log.codes.front(), CDN_INITDONE);
  EXPECT_EQ(log.codes.back(), CDN_FILEOK);
  EXPECT_EQ(log.okFile, folder + "/b.wav");

  // Assigned in place, so the address in ofn.lCustData stays valid while the first run's codes are
  // cleared.
  log = {};
  log.refuse = true;
  host::test::PushFileDialogAnswer(Choose({folder + "/b.wav"}));
  EXPECT_FALSE(GetOpenFileName(&ofn));
  EXPECT_EQ(log.codes.back(), CDN_FILEOK);
}

TEST(MessageBoxLabels, RecordsTheButtonsInTheirOrder) {
  // This test has no fixture, so it clears leftover answers and records itself.
  host::test::ResetScripts();
  struct Case {
    UINT type;
    std::vector<std::string> buttons;
  };
  const Case cases[] = {
      {MB_OK, {"OK"}},
      {MB_OKCANCEL, {"OK", "Cancel"}},
      {MB_YESNO | MB_ICONQUESTION, {"Yes", "No"}},
      {MB_YESNOCANCEL, {"Yes", "No", "Cancel"}},
      {MB_RETRYCANCEL, {"Retry", "Cancel"}},
      {MB_ABORTRETRYIGNORE, {"Abort", "Retry", "Ignore"}},
      {MB_OK | MB_HELP, {"OK", "Help"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // With no answer queued the return value is of no interest; only the record is checked.
    MessageBox(nullptr, "Question?", "Title", c.type);
    std::vector<host::test::MessageBoxRecord> r = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(r.size(), 1u);
    // Recorded labels carry no mnemonic marks: "Yes", not "&Yes".
    EXPECT_EQ(r[0].buttons, c.buttons);
    // The type is recorded whole, icon and help bits included.
    EXPECT_EQ(r[0].type, c.type);
  }
}

}  // namespace
