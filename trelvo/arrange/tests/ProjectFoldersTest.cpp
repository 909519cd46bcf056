// The folder of each purpose with and without a project, what is kept for
// a purpose, the CD-ROM rule and the file filters.
#include "trelvo/arrange/ProjectFolders.h"

#include <filesystem>

#include "host/base/Config.h"
#include "host/kernel/Files.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// Checks which folder is answered for a purpose number, given an optional project and an optional
// explicit folder. The setup copies the global settings aside and gives six program folders
// distinct short names, so a returned string shows at once which setting it came from. The tests
// then go from no project, to a VIP with its own folder, to a wave project reached through a VIP,
// and end with the CD-ROM fallback and the file filter numbers. Teardown puts the settings back,
// because storing a folder can write to them.
class ProjectFoldersTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    saved_ = g_Settings;
    Set(g_Settings.ImportDirectory, "/imp/");
    Set(g_Settings.HDDirectory, "/hd/");
    Set(g_Settings.RamDirectory, "/ram/");
    Set(g_Settings.VipDirectory, "/vip/");
    Set(g_Settings.RecordDirectory, "/rec/");
    Set(g_Settings.OutputDirectoryName, "/out/");
  }
  void TearDown() override {
    // Reset here as well as in the test that sets it, so the override ends even if that test
    // leaves early.
    trelvo::test::SetDriveTypeOverride(0);
    g_Settings = saved_;
    ArrangeFixture::TearDown();
  }
  static void Set(char* setting, const char* text) { std::strcpy(setting, text); }
  ProgramSettings saved_{};
};

TEST_F(ProjectFoldersTest, WithoutAProjectEachPurposeHasItsProgramFolder) {
  // The kinds sit on both sides of each change of folder: 11 still answers the import folder and
  // 12 the HD folder. Kinds 19 and 30 have no folder and give an empty string, not null.
  const struct {
    LONG kind;
    const char* folder;
  } cases[] = {{0, "/hd/"},   {1, "/imp/"},  {11, "/imp/"}, {12, "/hd/"},  {18, "/hd/"},  {19, ""},
               {20, "/hd/"},  {29, "/hd/"},  {30, ""},      {31, "/ram/"}, {32, "/ram/"}, {33, "/vip/"},
               {42, "/vip/"}, {43, "/rec/"}, {44, "/out/"}};
  for (const auto& c : cases) EXPECT_STREQ(GetProjectFolder(c.kind, nullptr, nullptr), c.folder) << c.kind;
  EXPECT_STREQ(GetProjectFolder(33, nullptr, "/given/"), "/given/");
}

TEST_F(ProjectFoldersTest, AVipUsesItsOwnFolderAndKeepsItsRecordAndOutputFolders) {
  ProjektInfo* v = MakeVip(2);
  Set(v->pi_Folder, "/songs/a/");
  EXPECT_STREQ(GetProjectFolder(0, v, nullptr), "/songs/a/");
  EXPECT_STREQ(GetProjectFolder(39, v, nullptr), "/songs/a/");
  EXPECT_STREQ(GetProjectFolder(5, v, nullptr), "/imp/") << "imports use the program's folder";
  EXPECT_STREQ(GetProjectFolder(43, v, nullptr), "/songs/a/");
  SetProjectFolder(43, v, "/songs/a/takes/");
  EXPECT_STREQ(GetProjectFolder(43, v, nullptr), "/songs/a/takes/");
  EXPECT_STREQ(g_Settings.RecordDirectory, "/rec/") << "a VIP's record folder is its own";
  EXPECT_STREQ(GetProjectFolder(44, v, nullptr), "/songs/a/");
  SetProjectFolder(44, v, "/renders/");
  EXPECT_TRUE(v->pi_Flags & kVipOwnOutputFolder);
  EXPECT_STREQ(GetProjectFolder(44, v, nullptr), "/renders/");
  // The comparison ignores case, so this matches "/songs/a/": the flag is cleared and the answer
  // is the project's own spelling again.
  SetProjectFolder(44, v, "/SONGS/A/");
  EXPECT_FALSE(v->pi_Flags & kVipOwnOutputFolder) << "its own folder again, in any case";
  EXPECT_STREQ(GetProjectFolder(44, v, nullptr), "/songs/a/");
  // Kinds the owning VIP answers are not stored as program folders.
  SetProjectFolder(20, v, "/elsewhere/");
  EXPECT_STREQ(g_Settings.HDDirectory, "/hd/");
  // Kind 2 is an import kind, so the program setting changes even though a VIP is passed.
  SetProjectFolder(2, v, "/elsewhere/");
  EXPECT_STREQ(g_Settings.ImportDirectory, "/elsewhere/");
}

TEST_F(ProjectFoldersTest, AWaveProjectPlayedByAVipUsesThatVipsFolder) {
  Set(wave_->pi_Folder, "/waves/");
  EXPECT_STREQ(GetProjectFolder(24, wave_, nullptr), "/hd/") << "no VIP plays it yet";
  ProjektInfo* v = MakeVip(1);
  Set(v->pi_Folder, "/songs/b/");
  // This object ties the wave project to the VIP; until it exists, kind 24 falls back to "/hd/".
  AddObject(Track(v, 0), 0, 1000);
  EXPECT_STREQ(GetProjectFolder(24, wave_, nullptr), "/songs/b/");
  EXPECT_STREQ(GetProjectFolder(44, wave_, nullptr), "/songs/b/");
  EXPECT_STREQ(GetProjectFolder(5, wave_, nullptr), "/imp/");
}

TEST_F(ProjectFoldersTest, AFolderOnACdRomGivesWayToTheAudioFolder) {
  trelvo::test::SetFoldersProgramFolder(dir_);
  trelvo::test::SetDriveTypeOverride(DRIVE_CDROM);
  // Kind 1 would otherwise answer "/imp/".
  EXPECT_EQ(std::string(GetProjectFolder(1, nullptr, nullptr)), dir_ + "/Audio/");
  trelvo::test::SetDriveTypeOverride(0);
  trelvo::test::SetFoldersProgramFolder("");
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Audio")) << "made when missing";
}

TEST_F(ProjectFoldersTest, TheFileFilterFollowsTheProjectsKind) {
  ProjektInfo* v = MakeVip(1);
  EXPECT_EQ(GetProjectFileFilter(nullptr), 21265u);
  EXPECT_EQ(GetProjectFileFilter(v), 21264u);
  EXPECT_EQ(GetProjectFileFilter(wave_), 21263u) << "a RAM wave project";
  // Assigned rather than or-ed, so SI_FILE replaces all earlier flags; the filter then equals the
  // one for no project.
  wave_->pi_Flags = SI_FILE;
  EXPECT_EQ(GetProjectFileFilter(wave_), 21265u);
}

}  // namespace
