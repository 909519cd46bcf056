// The store's file dialogs: the filter and recent folders they remember,
// the parts of the chosen path, the delete variant and the extension rules.
#include "trelvo/store/FileDialogs.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/user/Controls.h"
#include "host/user/FileDialogs.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/media/RecentFolders.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

using host::test::FileDialogAnswer;
using host::test::PushFileDialogAnswer;

// String resource ids; the dialog shows the text behind them, so this title is recorded as "Load
// Virtual Project ...".
constexpr UINT kTitleLoad = 21272;
constexpr UINT kFilterWav = 21265;

// The recent-folder combo box of the dialog's child template.
HWND RecentCombo(HWND dialog) {
  // The combo box belongs to a child window of the dialog, so the direct children are asked for it
  // in turn; null means that none of them has it.
  for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if (HWND combo = GetDlgItem(c, IDC_RECENT_FOLDERS)) return combo;
  return nullptr;
}

class FileDialogsTest : public ProjectFixture {
 protected:
  // The filter index and the recent folders are globals that outlive a dialog, so they are reset
  // before each test. The current folder is noted before a dialog can change it.
  void SetUp() override {
    ProjectFixture::SetUp();
    EnsureProjectFileStrings();
    g_FileFilterIndex = 1;
    RecentFolderList().clear();
    for (const char* f : {"a.wav", "b.wav"}) std::ofstream(dir_ + "/" + f) << "RIFF";
    cwd_ = std::filesystem::current_path();
  }
  // A confirmed dialog makes the chosen folder current, as the platform's
  // does; the folder goes away with the test.
  void TearDown() override {
    std::filesystem::current_path(cwd_);
    ProjectFixture::TearDown();
  }
  std::filesystem::path cwd_;
};

TEST_F(FileDialogsTest, AChoiceComesBackInPartsAndIsRemembered) {
  // A folder other than the chosen one, so that the choice has to be put in front of an existing
  // entry.
  RecentFolderList() = {"/elsewhere"};
  LRESULT recentAtOpen = -1;
  FileDialogAnswer answer;
  answer.files = {dir_ + "/b.wav"};
  answer.filterIndex = 2;
  // The script runs while the dialog is open and sees the list before the chosen folder joins it,
  // hence 1 here and 2 at the next dialog.
  answer.script = [&](HWND dialog) { recentAtOpen = SendMessage(RecentCombo(dialog), CB_GETCOUNT, 0, 0); };
  PushFileDialogAnswer(answer);
  char folder[MAX_PATH], name[MAX_PATH] = "proposed.wav";
  std::strcpy(folder, (dir_ + "/").c_str());
  // folder and name work both ways: they bring the starting folder and the proposed name, and
  // return those of the choice, the folder with its final separator.
  ASSERT_EQ(FileOpenDialog(kTitleLoad, folder, name, kFilterWav), 1);
  EXPECT_STREQ(name, "b.wav");
  EXPECT_EQ(std::string(folder), dir_ + "/");
  EXPECT_EQ(std::string(g_SharedPath), dir_ + "/b.wav");
  EXPECT_EQ(recentAtOpen, 1);
  EXPECT_EQ(g_FileFilterIndex, 2u);
  ASSERT_EQ(RecentFolderList().size(), 2u);
  EXPECT_EQ(RecentFolderList()[0], dir_);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Load Virtual Project ...");
  // The final separator of the folder is removed before the dialog starts.
  EXPECT_EQ(records[0].initialDir, dir_);
  EXPECT_EQ(records[0].fileName, "proposed.wav");

  // The next dialog starts with the second filter and shows both folders,
  // the current one selected.
  LRESULT filterAtOpen = -1, selected = -1, recent = -1;
  FileDialogAnswer again;
  again.files = {dir_ + "/a.wav"};
  again.script = [&](HWND dialog) {
    filterAtOpen = SendDlgItemMessage(dialog, cmb1, CB_GETCURSEL, 0, 0);
    recent = SendMessage(RecentCombo(dialog), CB_GETCOUNT, 0, 0);
    selected = SendMessage(RecentCombo(dialog), CB_GETCURSEL, 0, 0);
  };
  PushFileDialogAnswer(again);
  // The folder returned by the first call starts the second. A null name is accepted, and the
  // chosen file is then read from g_SharedPath. This variant takes its filter as text with bars
  // between the parts instead of a resource id.
  ASSERT_EQ(FileOpenDialogFilter(kTitleLoad, folder, nullptr, "Wave|*.wav|All|*.*||"), 1);
  EXPECT_EQ(filterAtOpen, 1);  // 0-based: the second filter
  EXPECT_EQ(recent, 2);
  EXPECT_EQ(selected, 0);
  EXPECT_EQ(std::string(g_SharedPath), dir_ + "/a.wav");
}

TEST_F(FileDialogsTest, CancellingLeavesTheBuffersAlone) {
  FileDialogAnswer answer;
  answer.ok = false;
  PushFileDialogAnswer(answer);
  char folder[MAX_PATH] = "C:\\keep", name[MAX_PATH] = "keep.wav";
  // Unlike the two buffers, the shared path is cleared by cancelling, so an earlier choice does
  // not survive in it.
  std::strcpy(g_SharedPath, "old");
  EXPECT_EQ(FileOpenDialog(kTitleLoad, folder, name, kFilterWav), 0);
  EXPECT_STREQ(folder, "C:\\keep");
  EXPECT_STREQ(name, "keep.wav");
  EXPECT_STREQ(g_SharedPath, "");
  EXPECT_TRUE(RecentFolderList().empty());
}

TEST_F(FileDialogsTest, TheOkButtonSaysDeleteForTheDeleteTitle) {
  // UINT{} gives both elements the same type, which a braced list in a range-for needs.
  for (UINT title : {UINT{IDS_DELETE_WAVE_PROJECT}, kTitleLoad}) {
    char text[32] = {};
    FileDialogAnswer answer;
    answer.ok = false;
    answer.script = [&](HWND dialog) { GetDlgItemText(dialog, IDOK, text, sizeof text); };
    PushFileDialogAnswer(answer);
    FileOpenDialog(title, nullptr, nullptr, kFilterWav);
    EXPECT_STREQ(text, title == IDS_DELETE_WAVE_PROJECT ? "Delete" : "OK");
  }
}

TEST_F(FileDialogsTest, DeletingRefusesAnOpenProjectAndDeletesAClosedOne) {
  // A closed hard-disk project "gone" of one channel with its overview, and
  // an open one.
  ProjectParams g{};
  g.pp_Kind = PROJECT_WAVE;
  g.pp_Channels = 1;
  g.pp_Rate = 44100;
  g.pp_Sample.sp_Length = 100;
  g.pp_Sample.sp_Bits = 16;
  g.pp_Sample.sp_CreationFlags = SI_FILE | SI_WAV_FILE;
  std::strcpy(g.pp_Name, "gone.HDP");
  std::strcpy(g.pp_Folder, (dir_ + "/").c_str());
  ProjektInfo* gone = CreateProjekt(&g);
  ASSERT_NE(gone, nullptr);
  ASSERT_NE(SaveProject(gone, 0, 0, 1, 0), 0);
  // Closes the project in memory but leaves its files on disk, so that the dialog meets a closed
  // project with something to delete.
  DeleteProjekt(gone);
  std::ofstream(dir_ + "/gone.H0") << "x";
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 100;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(p.pp_Name, "open.HDP");
  std::strcpy(p.pp_Folder, dir_.c_str());
  ProjektInfo* open = CreateProjekt(&p);
  ASSERT_NE(open, nullptr);
  // The open project is created with SI_RAM; its file is made by hand so that the dialog has
  // something to choose and the test can see that it stays.
  std::ofstream(dir_ + "/open.HDP") << "x";

  FileDialogAnswer answer;
  answer.files = {dir_ + "/gone.HDP"};
  PushFileDialogAnswer(answer);
  host::test::PushDialogAnswer(0, {1, {}, {}});  // "Delete"
  EXPECT_EQ(DeleteProjectFilesDialog(IDS_DELETE_WAVE_PROJECT, nullptr, kFilterWav), 1);
  for (const char* f : {"gone.HDP", "gone.WAV", "gone.H0"}) EXPECT_FALSE(std::filesystem::exists(dir_ + "/" + f)) << f;

  FileDialogAnswer refused;
  refused.files = {dir_ + "/open.HDP"};
  PushFileDialogAnswer(refused);
  host::test::PushDialogAnswer(0, {1, {}, {}});
  // Earlier messages are taken away first, so the one text counted below belongs to the refusal.
  MessageTexts();
  DeleteProjectFilesDialog(IDS_DELETE_WAVE_PROJECT, nullptr, kFilterWav);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "This project ist still open and cannot be deleted !");
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/open.HDP"));

  // Answering "Cancel" to the question deletes nothing.
  std::ofstream(dir_ + "/kept.HDP") << "x";
  FileDialogAnswer cancelled;
  cancelled.files = {dir_ + "/kept.HDP"};
  PushFileDialogAnswer(cancelled);
  host::test::PushDialogAnswer(0, {2, {}, {}});
  EXPECT_EQ(DeleteProjectFilesDialog(IDS_DELETE_WAVE_PROJECT, nullptr, kFilterWav), 0);
  EXPECT_TRUE(std::filesystem::exists(dir_ + "/kept.HDP"));
  DeleteProjekt(open);
}

// The setters read their argument differently: SetExtHM0 takes -5 like any set flag and gives HM0,
// SetExtHmpOrHdp gives HMP for 1 but HDP for 2, and SetExtByKind tells -1, 0 and 1 apart.
TEST(FileNameKinds, ExtensionsByKindAndAttributes) {
  struct Case {
    void (*set)(char*, LONG);
    LONG arg;
    const char* want;
  } cases[] = {{SetExtByKind, -1, "song.HMP"}, {SetExtByKind, 1, "song.RAP"},     {SetExtByKind, 0, "song.HDP"},
               {SetExtHM0, -5, "song.HM0"},    {SetExtHM0, 0, "song.H0"},        {SetExtOverview, 1, "song.HM0"},
               {SetExtHmpOrHdp, 1, "song.HMP"}, {SetExtHmpOrHdp, 2, "song.HDP"}};
  for (const Case& c : cases) {
    char buf[MAX_PATH] = "song.wav";
    c.set(buf, c.arg);
    EXPECT_STREQ(buf, c.want);
  }
  EXPECT_EQ(IsMp3FileName("song.hmp"), 0xA0000000u);
  EXPECT_EQ(IsMp3FileName("song.wav"), 0u);
  // A recognisable start value shows that a failed call, which returns 1, leaves the output
  // untouched.
  DWORD attributes = 0x1234;
  EXPECT_EQ(GetFileAttributesMasked("/no/such/file.wav", &attributes), 1);
  EXPECT_EQ(attributes, 0x1234u);
  EXPECT_EQ(GetFileAttributesMasked("/tmp", &attributes), 0);
  // 0x37 covers read-only, hidden, system, directory and archive; a successful call, which returns
  // 0, lets no other attribute bits through.
  EXPECT_EQ(attributes & ~0x37u, 0u);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_DIRECTORY, 0u);
}

}  // namespace
