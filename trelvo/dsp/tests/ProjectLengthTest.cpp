// Project lengths: the limits, the refusal of a negative length, the disk
// check of a hard-disk project that grows (with its question and its
// answers) and of one that shrinks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/base/Strings.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/dsp/ProjectLength.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/app/ProjectSave.h"
#include "host/base/tests/TestFiles.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class ProjectLengthTest : public ProjectFixture {
 protected:
  void TearDown() override {
    trelvo::test::SetFreeSpaceOverride(~0ULL);
    host::test::ResetScripts();
    ProjectFixture::TearDown();
  }

  // A stereo 16-bit project of `frames` frames, on disk (in the test's
  // folder) or in memory.
  ProjektInfo* Make(LONG frames, bool onDisk, LONG kind = PROJECT_WAVE, DWORD more = 0) {
    ProjectParams params{};
    params.pp_Kind = kind;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = frames;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = (onDisk ? SI_FILE : SI_RAM) | SI_STEREO | more;
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, onDisk ? "disk" : "ram");
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, (dir_ + "/").c_str());
    ProjektInfo* p = CreateProjekt(&params);
    EXPECT_NE(p, nullptr);
    return p;
  }

  static LONGLONG Stored(ProjektInfo* p) { return FirstEntry<SampleInfo>(&p->pi_Channels)->si_Length; }
};

TEST_F(ProjectLengthTest, TheLengthIsHeldToTheLimitAndANegativeOneIsRefused) {
  ProjektInfo* vip = Make(0, false, PROJECT_VIP);
  ProjektInfo* wave = Make(1000, false);
  ASSERT_TRUE(vip && wave);
  const struct {
    LONGLONG asked;
    int result;
    LONG length;  // of the VIP afterwards
  } cases[] = {
      {5000, 1, 5000},
      {0x77FFFFFF, 1, 0x77FFFFFF},
      {0x80000000LL, 1, kMaxProjectLength},
      {0x100000005LL, 1, kMaxProjectLength},  // a nonzero high part
      {-1, 0, kMaxProjectLength},             // unchanged
      {0, 1, 0},
  };
  // A VIP takes no disk of its own.
  EXPECT_EQ(ProjectGrowthBytes(vip, 1000000), 0);
  for (const auto& c : cases) {
    EXPECT_EQ(SetProjectLength(vip, c.asked), c.result) << c.asked;
    EXPECT_EQ(vip->pi_Length, c.length) << c.asked;
  }
  // A wave project's channels take the length with it; a negative one
  // changes neither, nor does it through ChangeProjectLength.
  ASSERT_EQ(SetProjectLength(wave, 3000), 1);
  EXPECT_EQ(wave->pi_Length, 3000);
  EXPECT_EQ(Stored(wave), 6000);
  EXPECT_EQ(SetProjectLength(wave, -5), 0);
  ChangeProjectLength(wave, -5, 0);
  EXPECT_EQ(wave->pi_Length, 3000);
  EXPECT_EQ(Stored(wave), 6000);
  DeleteProjekt(wave);
  DeleteProjekt(vip);
}

TEST_F(ProjectLengthTest, AHardDiskProjectGrowsOnlyWhenTheDriveHasRoom) {
  ProjektInfo* p = Make(1000, true);
  ASSERT_NE(p, nullptr);
  // Growing by 1000 stereo frames needs 4000 bytes and 31 of overviews.
  EXPECT_EQ(ProjectGrowthBytes(p, 2000), 4031);
  EXPECT_EQ(ProjectGrowthBytes(p, 500), -2015);
  EXPECT_EQ(ProjectGrowthBytes(p, 101000), 400000 + 3125);
  const struct {
    const char* what;
    ULONGLONG free;
    int button;  // 0: no question
    int result;
    LONG length;
  } cases[] = {
      {"room", 4031 + 1001, 0, 1, 2000},
      {"short, cancelled", 4031 + 1000, 2, 0, 1000},
      {"shrinking on a full drive", 0, 0, 1, 500},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SetProjectLength(p, 1000), 1) << c.what;
    trelvo::test::SetFreeSpaceOverride(c.free);
    host::test::TakeDialogRecords();
    if (c.button) {
      host::test::DialogAnswer answer;
      answer.button = c.button;
      host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, answer);
    }
    const LONG asked = c.length == 1000 ? 2000 : c.length;
    EXPECT_EQ(SetProjectLength(p, asked), c.result) << c.what;
    EXPECT_EQ(p->pi_Length, c.length) << c.what;
    EXPECT_EQ(Stored(p), 2LL * c.length) << c.what;
    const auto dialogs = host::test::TakeDialogRecords();
    ASSERT_EQ(dialogs.size(), c.button ? 1u : 0u) << c.what;
    if (!c.button) continue;
    std::vector<std::string> texts;
    for (const auto& control : dialogs[0].controls)
      if (control.id == IDC_REQUESTER_TEXT || control.id == 1 || control.id == 2) texts.push_back(control.text);
    // The drive is named by the mount point of the project's folder.
    ASSERT_EQ(texts.size(), 3u) << c.what;
    EXPECT_NE(texts[0].find("The free disk space on drive '/"), std::string::npos) << texts[0];
    EXPECT_NE(texts[0].find("5.031 Bytes, but the project needs\n4.031 Bytes"), std::string::npos) << texts[0];
    EXPECT_EQ(texts[1], "Other &Directory");
    EXPECT_EQ(texts[2], "Cancel");
    trelvo::test::SetFreeSpaceOverride(~0ULL);
  }
  DeleteProjekt(p);
}

// "Other &Directory" saves the project elsewhere and checks that drive
// again: there it has room and the project grows.
// "Other Directory" moves the project: it goes on (and grows) on copies of
// its files in the chosen folder, whose project file names them; the old
// folder keeps its files as they were, and the moved project opens without it.
TEST_F(ProjectLengthTest, OtherDirectoryMovesTheProjectElsewhereAndChecksAgain) {
  ProjektInfo* p = Make(1000, true, PROJECT_WAVE, SI_WAV_FILE);
  ASSERT_NE(p, nullptr);
  auto value = [](LONGLONG i) { return static_cast<float>(i * 7 % 20000 - 10000); };
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
  for (LONGLONG i = 0; i < 2000; ++i) WriteSample(w, value(i));
  FreeVPointer(w, __FILE__, __LINE__);
  ASSERT_EQ(SaveProject(p, 0, 0, 1, 0), 1);
  const std::string oldSamples = si->si_Extension->sf_Name;
  const std::string oldBytes = host::test::ReadWholeFile(oldSamples);
  ASSERT_FALSE(oldBytes.empty());
  const std::string other = dir_ + "/other";
  ASSERT_EQ(std::system(("mkdir -p '" + other + "'").c_str()), 0);
  trelvo::test::SetFreeSpaceOverride(4031 + 1000);
  host::test::TakeDialogRecords();
  host::test::TakeFileDialogRecords();
  host::test::DialogAnswer answer;
  answer.button = 1;
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER, answer);
  host::test::FileDialogAnswer file;
  file.files = {other + "/moved.HDP"};
  // The other drive has room.
  file.script = [](HWND) { trelvo::test::SetFreeSpaceOverride(~0ULL); };
  host::test::PushFileDialogAnswer(file);
  EXPECT_EQ(SetProjectLength(p, 2000), 1);
  EXPECT_EQ(p->pi_Length, 2000);
  EXPECT_EQ(Stored(p), 4000);
  int asked = 0;
  for (const auto& d : host::test::TakeDialogRecords()) asked += d.id == IDD_TWO_BUTTON_REQUESTER;
  EXPECT_EQ(asked, 1) << "asked once: the other folder has room";
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  // The project works on its files in the other folder now.
  EXPECT_EQ(std::filesystem::path(si->si_Extension->sf_Name).parent_path(), std::filesystem::path(other));
  EXPECT_TRUE(std::filesystem::exists(other + "/moved.WAV"));
  EXPECT_TRUE(std::filesystem::exists(other + "/moved.HDP"));
  EXPECT_EQ(host::test::ReadWholeFile(oldSamples), oldBytes) << "the old sample file is left as it was";
  ASSERT_EQ(SaveProject(p, 0, 0, 1, 0), 1);
  DeleteProjekt(p);
  // Without the old folder's files the moved project opens with its samples.
  for (const auto& entry : std::filesystem::directory_iterator(dir_))
    if (entry.is_regular_file()) std::filesystem::remove(entry.path());
  ProjektInfo* again =
      LoadWaveProject((other + "/moved.HDP").c_str(), nullptr, OPEN_HD_PROJECT, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->pi_Length, 2000);
  VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&again->pi_Channels), 0, 0, __FILE__, __LINE__, 0);
  int wrong = 0;
  for (LONGLONG i = 0; i < 2000; ++i)
    if (ReadSample(r) != value(i) && wrong++ < 3) ADD_FAILURE() << "sample " << i;
  FreeVPointer(r, __FILE__, __LINE__);
  EXPECT_EQ(wrong, 0);
  DeleteProjekt(again);
}

}  // namespace
