#include "trelvo/store/ProjectList.h"

#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

std::string gClosedPath;
void RememberClosed(const char* path) { gClosedPath = path; }

DWORD gWorkspaceFlags = 0;
const DWORD* WorkspaceFlags() { return &gWorkspaceFlags; }

class ProjectListTest : public ArrangeFixture {
 protected:
  void TearDown() override {
    g_NotifyPeerProjectClosed = nullptr;
    g_CurrentWorkspaceFlags = nullptr;
    g_CurrentProject = nullptr;
    ArrangeFixture::TearDown();
  }

  // A RAM wave project of `channels` mono channels with that name and folder.
  ProjektInfo* MakeNamedWave(const char* name, const char* folder, LONG channels = 1, DWORD options = 0) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = channels;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 1000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_RAM;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, folder);
    ProjektInfo* w = CreateProjekt(&p);
    EXPECT_NE(w, nullptr) << name;
    if (w) {
      std::strcpy(w->pi_Name, name);
      std::strcpy(w->pi_Folder, folder);
      w->pi_Options |= options;
      projects_.push_back(w);
    }
    return w;
  }

  // The project is gone: the fixture must not delete it again.
  void Forget(ProjektInfo* p) { projects_.erase(std::remove(projects_.begin(), projects_.end(), p), projects_.end()); }
};

TEST_F(ProjectListTest, ValidityTestsAcceptOnlyWhatIsThere) {
  ProjektInfo* vip = MakeVip(2);
  for (SampleInfo* c = FirstEntry<SampleInfo>(&wave_->pi_Channels); c; c = NextEntry(c)) {
    EXPECT_TRUE(IsValidSampleInfo(c));
    EXPECT_EQ(FindProjectOfSampleInfo(c), wave_);
    if (c->si_Overview) {
      EXPECT_FALSE(IsValidSampleInfo(c->si_Overview));
    }
  }
  EXPECT_NE(source_->si_Overview, nullptr);
  EXPECT_FALSE(IsValidSampleInfo(Track(vip, 0)));
  EXPECT_FALSE(IsValidSampleInfo(nullptr));
  EXPECT_TRUE(IsValidVip(vip));
  EXPECT_FALSE(IsValidVip(wave_));
  EXPECT_TRUE(IsValidWaveProject(wave_));
  EXPECT_FALSE(IsValidWaveProject(vip));

  PlayListEntry* marker = CreatePlayListEntry("TEST", __LINE__);
  AddListTail(&vip->pi_Markers, marker, &vip->pi_MarkerCount);
  PlayListEntry* range = CreatePlayListEntry("TEST", __LINE__);
  AddListTail(&vip->pi_Ranges, range, &vip->pi_RangeCount);
  EXPECT_TRUE(IsValidCursorEntry(vip, marker));
  EXPECT_FALSE(IsValidCursorEntry(vip, range));
  EXPECT_FALSE(IsValidCursorEntry(wave_, marker));

  vip->pi_Displays = 2;
  EXPECT_TRUE(IsValidDisplayInfo(vip, &Track(vip, 1)->si_Displays[1]));
  EXPECT_FALSE(IsValidDisplayInfo(vip, &Track(vip, 1)->si_Displays[2]));
  EXPECT_FALSE(IsValidDisplayInfo(vip, &source_->si_Displays[0]));
}

TEST_F(ProjectListTest, LookupsFindTheVipsThatUseOrStandForAWaveProject) {
  ProjektInfo* user = MakeVip(2, 1000000, "user");
  ProjektInfo* standIn = MakeVip(1, 1000000, "stand-in");
  standIn->pi_Status |= PS_STANDS_FOR_WAVE;
  standIn->pi_LinkedWave = wave_;
  AddObject(Track(standIn, 0), 0, 100);
  EXPECT_FALSE(IsProjectUsedInVip(wave_, user));
  EXPECT_EQ(FindVipUsingProject(wave_), nullptr);
  AddObject(Track(user, 1), 0, 100);
  EXPECT_TRUE(IsProjectUsedInVip(wave_, user));
  EXPECT_TRUE(IsProjectUsedInVip(wave_, standIn));
  EXPECT_EQ(FindVipUsingProject(wave_), user);
  EXPECT_EQ(FindVipOfWaveProject(wave_), standIn);
  EXPECT_EQ(GetVipWaveProject(standIn), wave_);
  EXPECT_EQ(GetVipWaveProject(user), nullptr);
  // A stale link is no wave project.
  standIn->pi_LinkedWave = user;
  EXPECT_EQ(GetVipWaveProject(standIn), nullptr);
}

TEST_F(ProjectListTest, UniqueNamesDropTrailingDigitsAndCount) {
  MakeNamedWave("take.WAV", "C:\\audio");
  MakeNamedWave("take01.WAV", "C:\\audio");
  MakeNamedWave("b.WAV", "C:\\other");
  struct Case {
    const char* name;
    const char* folder;
    const char* extension;
    const char* expected;
  } cases[] = {
      {"take12", "C:\\audio", nullptr, "take02.WAV"}, {"a1", "C:\\audio", nullptr, "a.WAV"},
      {"take.WAV", "c:\\AUDIO", nullptr, "take02.WAV"}, {"take", "C:\\other", ".AIF", "take.AIF"},
      {"b", "C:\\other", nullptr, "b01.WAV"},          {"7", "C:\\audio", nullptr, "7.WAV"},
  };
  for (const Case& c : cases) {
    char name[MAX_PATH];
    std::strcpy(name, c.name);
    MakeUniqueProjectName(nullptr, name, c.folder, c.extension);
    EXPECT_STREQ(name, c.expected) << c.name;
  }
  char name[MAX_PATH] = "";
  MakeUniqueProjectName(FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects), name, "C:\\nowhere", nullptr);
  EXPECT_STREQ(name, "source.WAV");
}

TEST_F(ProjectListTest, FoldersAreCreatedWithTheirParents) {
  for (const char* root : {"C:", "C:\\", "d:"}) EXPECT_EQ(CreateDirectoryPath(root), 1) << root;
  EXPECT_EQ(CreateDirectoryPath(""), 0);
  const std::string deep = dir_ + "/one/two/three";
  EXPECT_EQ(CreateDirectoryPath(deep.c_str()), 1);
  struct stat st;
  EXPECT_EQ(stat(deep.c_str(), &st), 0);
  EXPECT_EQ(CreateDirectoryPath(deep.c_str()), 1);

  char path[MAX_PATH] = "C:\\audio";
  AppendBackslash(path);
  EXPECT_STREQ(path, "C:\\audio\\");
  AppendBackslash(path);
  EXPECT_STREQ(path, "C:\\audio\\");
  char empty[MAX_PATH] = "";
  AppendBackslash(empty);
  EXPECT_STREQ(empty, "");

  const std::string audio = GetAudioFolder();
  ASSERT_GE(audio.size(), 6u);
  EXPECT_EQ(audio.substr(audio.size() - 6), "Audio\\");
}

TEST_F(ProjectListTest, TheMouseModeDependsOnTheKindOfProject) {
  ProjektInfo* vip = MakeVip(1);
  ProjektInfo* standIn = MakeVip(1, 1000000, "stand-in");
  standIn->pi_Status |= PS_STANDS_FOR_WAVE;
  g_Settings.MouseModeWave = 3;
  struct Case {
    LONG mode;
    ProjektInfo* project;
    LONG expected;
  } cases[] = {
      {0x81, nullptr, 0x81}, {512, wave_, 512}, {0x81, wave_, 0x83}, {0x01, wave_, 3},
      {64, standIn, 64},     {32, standIn, 32}, {0x81, standIn, 0x83}, {0x81, vip, 0x81},
  };
  for (const Case& c : cases) {
    g_Settings.MouseMode = c.mode;
    EXPECT_EQ(GetMouseMode(c.project), c.expected) << c.mode;
  }

  g_Settings.Flags3 = 0;
  EXPECT_FALSE(IsWaveWindowWorkspace());
  g_CurrentWorkspaceFlags = WorkspaceFlags;
  gWorkspaceFlags = 0x1;
  EXPECT_FALSE(IsWaveWindowWorkspace());
  gWorkspaceFlags = 0x11;
  EXPECT_TRUE(IsWaveWindowWorkspace());
  g_CurrentWorkspaceFlags = nullptr;
  g_Settings.Flags3 = 0x40000000;
  EXPECT_TRUE(IsWaveWindowWorkspace());
}

TEST_F(ProjectListTest, TakeNamesCompareNameParts) {
  ProjektInfo* mono = MakeNamedWave("Take3M.WAV", "C:\\rec");
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* track = Track(vip, 0);
  PlayListEntry o{};
  o.ple_PI = mono;
  o.ple_SI = FirstEntry<SampleInfo>(&mono->pi_Channels);
  SetTrackTakeName(&o, track);
  EXPECT_STREQ(track->si_TakeFile, "Take3");
  EXPECT_TRUE(IsTakeOfTrack(&o, track));
  std::strcpy(track->si_TakeFile, "D:\\other\\take3.wav");
  EXPECT_TRUE(IsTakeOfTrack(&o, track));
  std::strcpy(track->si_TakeFile, "Take3M");
  EXPECT_FALSE(IsTakeOfTrack(&o, track));
  // Two channels: the "M" is part of the name.
  ProjektInfo* pair = MakeNamedWave("DuoM.WAV", "C:\\rec", 2);
  o.ple_PI = pair;
  o.ple_SI = FirstEntry<SampleInfo>(&pair->pi_Channels);
  SetTrackTakeName(&o, track);
  EXPECT_STREQ(track->si_TakeFile, "DuoM");
}

TEST_F(ProjectListTest, CloseRefusesProjectsInUseAndTellsTheSequencer) {
  ProjektInfo* vip = MakeVip(1);
  ProjectParams stale{};
  EXPECT_EQ(CloseProject(reinterpret_cast<ProjektInfo*>(&stale)), 0);
  AddObject(Track(vip, 0), 0, 100);
  AddObject(Track(vip, 0), 200, 300);
  EXPECT_EQ(CloseProject(wave_), 2);
  EXPECT_TRUE(IsValidWaveProject(wave_));

  // A RAM wave project is reported by its plain name.
  g_NotifyPeerProjectClosed = nullptr;
  g_NotifyPeerProjectClosedPlain = RememberClosed;
  ProjektInfo* forSequencer = MakeNamedWave("song.WAV", "C:\\seq", 1, PO_FOR_SEQUENCER);
  ActivateProject(forSequencer, 0x1);
  EXPECT_EQ(g_CurrentProject, forSequencer);
  EXPECT_EQ(CloseProject(forSequencer), 1);
  Forget(forSequencer);
  EXPECT_FALSE(IsValidWaveProject(forSequencer));
  EXPECT_EQ(g_CurrentProject, nullptr);
  EXPECT_EQ(gClosedPath, "C:\\seq\\song.WAV");

  gClosedPath.clear();
  EXPECT_EQ(CloseProject(vip), 1);
  Forget(vip);
  EXPECT_TRUE(gClosedPath.empty());
  g_NotifyPeerProjectClosedPlain = nullptr;
}

TEST_F(ProjectListTest, CloseAllLeavesTemporaryWaveProjectsOpen) {
  MakeVip(1);
  MakeNamedWave("one.WAV", "C:\\a");
  ProjektInfo* temporary = MakeNamedWave("temp.WAV", "C:\\a", 1, PO_DELETE_FILES);
  MakeNamedWave("two.WAV", "C:\\a");
  EXPECT_EQ(CloseAllProjects(), 0);
  EXPECT_EQ(g_GlobalInfo->gi_VipCount, 0);
  ASSERT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);
  EXPECT_EQ(FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects), temporary);
  projects_ = {temporary};
  DeleteProjekt(temporary);
  projects_.clear();
  EXPECT_EQ(CloseAllProjects(), 1);
}

}  // namespace
