// Saving in place and under a new name through the document's commands: the
// extension of the project's kind, the overwrite question, the companion
// file that follows the project, and a failed save that keeps the old name,
// folder and counter.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/user/Scripted.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class FileCommandsTest : public ProjectFixture {
 protected:
  void TearDown() override {
    doc_.m_project = nullptr;
    for (ProjektInfo* p : made_) DeleteProjekt(p);
    ProjectFixture::TearDown();
  }
  ProjektInfo* Make(LONG kind, const char* name) {
    ProjectParams params{};
    params.pp_Kind = kind;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 4000;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = kind == PROJECT_WAVE ? 1 : 0;
    std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", name);
    std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s/", dir_.c_str());
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    if (p) made_.push_back(p);
    return p;
  }
  void Press(ProjektInfo* project, UINT id) {
    doc_.m_project = project;
    EXPECT_TRUE(doc_.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr));
  }
  static void Choose(const std::string& path) {
    host::test::FileDialogAnswer answer;
    answer.files = {path};
    host::test::PushFileDialogAnswer(answer);
  }
  // Answers the overwrite question with `button` (1 "Overwrite", 2 "Cancel").
  static void AnswerOverwrite(int button, std::string* shown) {
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [=](HWND d) {
      char buf[600];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      *shown = buf;
      host::test::ClickButton(d, button);
    });
  }
  static bool Exists(const std::string& path) { return std::filesystem::exists(path); }
  CVex4Doc doc_;
  std::vector<ProjektInfo*> made_;
};

TEST_F(FileCommandsTest, SaveAsForcesTheKindsExtensionAndCarriesTheCompanionFile) {
  const struct {
    LONG kind;
    const char* typed;
    const char* saved;
  } cases[] = {{PROJECT_WAVE, "renamed.wav", "renamed.RAP"}, {PROJECT_VIP, "arranged.txt", "arranged.VIP"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.saved);
    ProjektInfo* p = Make(c.kind, c.kind == PROJECT_WAVE ? "first" : "song");
    ASSERT_NE(p, nullptr);
    std::string oldAsc = dir_ + "/" + p->pi_Name + ".ASC";
    { std::FILE* f = std::fopen(oldAsc.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("comments", f); std::fclose(f); }
    p->pi_Changes = 3;
    Choose(dir_ + "/" + c.typed);
    Press(p, ID_SAVE_PROJECT_AS);
    EXPECT_STREQ(p->pi_Name, c.saved);
    EXPECT_TRUE(Exists(dir_ + "/" + c.saved));
    EXPECT_EQ(p->pi_Changes, 0);
    std::string stem = std::string(c.saved).substr(0, std::strlen(c.saved) - 4);
    EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/" + stem + ".ASC"), "comments");
    EXPECT_TRUE(Exists(oldAsc));
  }
}

TEST_F(FileCommandsTest, AnExistingTargetAsksBeforeItIsOverwritten) {
  ProjektInfo* p = Make(PROJECT_WAVE, "first");
  ASSERT_NE(p, nullptr);
  const std::string target = dir_ + "/taken.RAP";
  { std::FILE* f = std::fopen(target.c_str(), "w"); ASSERT_NE(f, nullptr); std::fputs("old", f); std::fclose(f); }
  p->pi_Changes = 2;
  std::string shown;
  Choose(target);
  AnswerOverwrite(2, &shown);
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 0);
  EXPECT_NE(shown.find("already exist!"), std::string::npos);
  EXPECT_NE(shown.find(target), std::string::npos);
  EXPECT_STREQ(p->pi_Name, "first");
  EXPECT_EQ(p->pi_Changes, 2);
  EXPECT_EQ(host::test::ReadWholeFile(target), "old");

  Choose(target);
  AnswerOverwrite(1, &shown);
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
  EXPECT_STREQ(p->pi_Name, "taken.RAP");
  EXPECT_NE(host::test::ReadWholeFile(target), "old");
  EXPECT_EQ(p->pi_Changes, 0);
}

TEST_F(FileCommandsTest, AFailedOrCancelledSaveAsKeepsNameFolderAndCounter) {
  ProjektInfo* p = Make(PROJECT_VIP, "song");
  ASSERT_NE(p, nullptr);
  p->pi_Changes = 5;
  const std::string oldFolder = p->pi_Folder;
  // A folder that does not exist cannot take the file.
  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/missing/folder/other.VIP");
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 0);
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  EXPECT_STREQ(p->pi_Name, "song");
  EXPECT_EQ(oldFolder, p->pi_Folder);
  EXPECT_EQ(p->pi_Changes, 5);
  // A cancelled dialog.
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 0);
  EXPECT_EQ(p->pi_Changes, 5);
  // Saving in place clears the counter once the file is written.
  Press(p, ID_SAVE_PROJECT);
  EXPECT_EQ(p->pi_Changes, 0);
  EXPECT_TRUE(Exists(dir_ + "/song.VIP"));
}

}  // namespace
