#include "trelvo/store/VipLinks.h"

#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/kernel/Files.h"
#include "host/kernel/Handles.h"
#include "host/mm/MmSystem.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/ProjectList.h"

namespace {

class VipLinksTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, dir_ + "/files/");
    MessageTexts();
  }

  // A RAM wave project of `channels` mono channels.
  ProjektInfo* MakeNamedWave(const char* name, const std::string& folder, LONG channels, LONG length,
                             LONG rate = 44100) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = channels;
    p.pp_Rate = rate;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_RAM;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, folder.c_str());
    ProjektInfo* w = CreateProjekt(&p);
    EXPECT_NE(w, nullptr) << name;
    if (w) {
      std::strcpy(w->pi_Name, name);
      std::strcpy(w->pi_Folder, folder.c_str());
      w->pi_RangeInfo.ri_Left = 0;
      w->pi_RangeInfo.ri_Right = length;
      projects_.push_back(w);
    }
    return w;
  }

  static void Touch(const std::string& path) {
    HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
  }
  static bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  void Forget(ProjektInfo* p) { projects_.erase(std::remove(projects_.begin(), projects_.end(), p), projects_.end()); }

  static PlayListEntry* Insert(ProjektInfo* vip, LONG position, LONG track, SampleInfo** out = nullptr) {
    return InsertWaveObjects(vip, position, track, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, out,
                             1);
  }
};

TEST_F(VipLinksTest, ObjectsGoOnConsecutiveTracksWhileThereAreTracks) {
  ProjektInfo* pair = MakeNamedWave("pair.wav", dir_, 2, 5000);
  ProjektInfo* vip = MakeVip(4);
  g_GlobalInfo->gi_CurrentWaveProject = pair;
  SampleInfo* out = nullptr;
  PlayListEntry* o = Insert(vip, 100, 3, &out);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(out, Track(vip, 3));
  EXPECT_EQ(Objects(Track(vip, 3)).size(), 1u);
  for (int t = 0; t < 3; ++t) EXPECT_TRUE(Objects(Track(vip, t)).empty());
  EXPECT_EQ(o->ple_PI, pair);
  EXPECT_EQ(o->ple_SI, FirstEntry<SampleInfo>(&pair->pi_Channels));
  EXPECT_EQ(o->ple_StartZeit, 100);
  EXPECT_EQ(o->ple_EndZeit, 5100);
  EXPECT_STREQ(o->ple_Name, "pair");
  EXPECT_NE(o->ple_Group, 0);
  EXPECT_EQ(o->ple_SI->si_Users, 1);
  EXPECT_EQ(vip->pi_Changes, 1);

  // Both channels on tracks 1 and 2, one group.
  PlayListEntry* second = Insert(vip, 0, 1);
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(Objects(Track(vip, 1)).size(), 1u);
  EXPECT_EQ(Objects(Track(vip, 1))[0]->ple_Group, second->ple_Group);
  EXPECT_EQ(second->ple_SI, NextEntry(FirstEntry<SampleInfo>(&pair->pi_Channels)));
  EXPECT_EQ(Insert(vip, 0, 4), nullptr);
}

TEST_F(VipLinksTest, TheVipGrowsAndResamplesForTheObjects) {
  struct Case {
    LONG vipRate, waveRate, sourceLength, vipLength;
    bool standsForWave;
    LONG end, length;
  } cases[] = {
      {44100, 44100, 1000, 800, false, 1000, 1250},
      {44100, 44100, 1000, 800, true, 1000, 1000},
      {44100, 44100, 500, 800, false, 500, 800},
      {44100, 22050, 22050, 1000000, false, 44100, 1000000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.waveRate << " " << c.sourceLength << " " << c.standsForWave);
    ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, c.sourceLength, c.waveRate);
    ProjektInfo* vip = MakeVip(1, c.vipLength);
    vip->pi_Length = c.vipLength;
    vip->pi_Rate = c.vipRate;
    if (c.standsForWave) vip->pi_Status |= PS_STANDS_FOR_WAVE;
    g_GlobalInfo->gi_CurrentWaveProject = wave;
    PlayListEntry* o = Insert(vip, 0, 0);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_EndZeit, c.end);
    EXPECT_EQ(vip->pi_Length, c.length);
    EXPECT_FLOAT_EQ(o->ple_RateFactor, static_cast<float>(c.waveRate) / c.vipRate);
  }
}

TEST_F(VipLinksTest, InsertingNeedsAVipAndAWaveProjectThatIsNoClip) {
  ProjektInfo* vip = MakeVip(1);
  g_GlobalInfo->gi_CurrentWaveProject = nullptr;
  EXPECT_EQ(Insert(wave_, 0, 0), nullptr);
  EXPECT_EQ(Insert(vip, 0, 0), nullptr);
  wave_->pi_Options |= PO_DELETE_FILES;
  g_GlobalInfo->gi_CurrentWaveProject = wave_;
  EXPECT_EQ(Insert(vip, 0, 0), nullptr);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{
                "This function is only available with virtual projects !", "No active project!",
                "You cannot include the Clip into a VIP!\nPlease rename the Clip first (Menu File->Rename...)"}));
  EXPECT_TRUE(Objects(Track(vip, 0)).empty());
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(VipLinksTest, AVipStandsForTheWholeWaveProject) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000, 48000);
  wave->pi_RangeInfo.ri_Left = 100;
  wave->pi_RangeInfo.ri_Right = 200;
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 0);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  EXPECT_EQ(FindVipOfWaveProject(wave), vip);
  EXPECT_TRUE(wave->pi_Status & PS_STANDS_FOR_WAVE);
  EXPECT_EQ(vip->pi_Status & 0x4001000u, 0x4001000u);
  EXPECT_STREQ(vip->pi_Name, "song.wav");
  EXPECT_STREQ(vip->pi_Folder, dir_.c_str());
  EXPECT_EQ(vip->pi_Rate, 48000);
  EXPECT_EQ(vip->pi_Displays, 1);
  EXPECT_EQ(vip->pi_DrawMode, 2);
  ASSERT_EQ(Objects(Track(vip, 0)).size(), 1u);
  PlayListEntry* o = Objects(Track(vip, 0))[0];
  EXPECT_EQ(o->ple_SourceStart, 0);
  EXPECT_EQ(o->ple_SourceEnd, 30000);
  EXPECT_STREQ(o->ple_Name, "");
  EXPECT_EQ(o->ple_FadeInLength, 0);
  EXPECT_EQ(vip->pi_Changes, 0);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Right, 200);
  ASSERT_EQ(vip->pi_UndoSnapshotCount, 1);
  EXPECT_EQ(std::string(FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots)->pi_UndoText).substr(0, 8), "New VIP\t");
  WAVEFORMATEX f{};
  EXPECT_EQ(GetVipWaveFormat(vip, &f), 1);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 48000u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(GetVipWaveFormat(MakeVip(1), &f), 0);
  EXPECT_EQ(CreateVipFromWaveProject(vip, 0), nullptr);
}

TEST_F(VipLinksTest, DissolvingDeletesOnlyTheVipsOwnTemporaryFiles) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000);
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 0);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  // A file the user inserted and the VIP's first temporary file.
  const std::string userPath = dir_ + "/mine.wav";
  Touch(userPath);
  ProjektInfo* user = MakeNamedWave("mine.wav", dir_, 1, 1000);
  char tempPath[MAX_PATH];
  MakeVipTempFileName(vip, tempPath, 0);
  CreateDirectoryPath((dir_ + "/files").c_str());
  Touch(tempPath);
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(tempPath, folder, name);
  ProjektInfo* temp = MakeNamedWave(name, folder, 1, 1000);
  for (ProjektInfo* source : {user, temp}) {
    g_GlobalInfo->gi_CurrentWaveProject = source;
    ASSERT_NE(Insert(vip, 40000, 0), nullptr);
  }
  PlayListEntry* marker = CreatePlayListEntry("TEST", __LINE__);
  std::strcpy(marker->ple_Name, "Chorus");
  AddListTail(&vip->pi_Markers, marker, &vip->pi_MarkerCount);

  UnlinkVipFromWaveProject(vip);
  EXPECT_TRUE(Objects(Track(vip, 0)).empty());
  EXPECT_EQ(vip->pi_UndoSnapshotCount, 0);
  EXPECT_FALSE(IsValidWaveProject(user));
  EXPECT_FALSE(IsValidWaveProject(temp));
  Forget(user);
  Forget(temp);
  EXPECT_TRUE(Exists(userPath));
  EXPECT_FALSE(Exists(tempPath));
  EXPECT_TRUE(IsValidWaveProject(wave));
  ASSERT_EQ(wave->pi_MarkerCount, 1);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&wave->pi_Markers)->ple_Name, "Chorus");
  char second[MAX_PATH];
  MakeVipTempFileName(vip, second, 3);
  EXPECT_TRUE(EndsWithNoCase(second, "song_3.WAV")) << second;
  EXPECT_TRUE(IsVipTempFileName(vip, second));
  EXPECT_FALSE(IsVipTempFileName(vip, userPath.c_str()));
}

TEST_F(VipLinksTest, ObjectsAreTrimmedToAShorterWaveProject) {
  ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, 10000);
  ProjektInfo* vip = MakeVip(1);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  wave->pi_RangeInfo.ri_Left = 6000;
  wave->pi_RangeInfo.ri_Right = 10000;
  Insert(vip, 0, 0);
  wave->pi_RangeInfo.ri_Left = 1000;
  wave->pi_RangeInfo.ri_Right = 5000;
  Insert(vip, 20000, 0);
  wave->pi_Length = 4000;
  TrimVipObjectsToWaveLength(wave);
  auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 1u);
  EXPECT_EQ(objects[0]->ple_StartZeit, 20000);
  EXPECT_EQ(objects[0]->ple_SourceEnd, 4000);
  EXPECT_EQ(objects[0]->ple_EndZeit, 23000);
}

TEST_F(VipLinksTest, AVolumeChangeSplitsTheObjectsAtTheSpan) {
  ProjektInfo* vip = MakeVip(1);
  AddObject(Track(vip, 0), 0, 10000);
  ScaleVipObjectVolume(vip, 2000, 4000, 0.5);
  auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1]->ple_StartZeit, 2000);
  EXPECT_EQ(objects[1]->ple_EndZeit, 4000);
  EXPECT_EQ(objects[0]->ple_Volume, 0xFFFF);
  EXPECT_EQ(objects[1]->ple_Volume, 0xFFFF / 2);
  EXPECT_EQ(objects[2]->ple_Volume, 0xFFFF);
  // A factor above unity stays inside the volume range.
  ScaleVipObjectVolume(vip, 2000, 4000, 4.0);
  EXPECT_EQ(Objects(Track(vip, 0))[1]->ple_Volume, 0xFFFF);
}

TEST_F(VipLinksTest, AnEnvelopeSpanStepsToTheValueAndBack) {
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  for (LONG at : {0, 3000, 10000}) InsertRubberPoint(t, at, 100, 0, 1);
  SetEnvelopeSpan(vip, t, 2000, 4000, 1, 50);
  std::vector<std::pair<LONG, LONG>> points;
  for (auto* p = FirstEntry<RubberListEntry>(&t->si_Envelopes[1].er_Points); p; p = NextEntry(p))
    points.emplace_back(p->rle_Position, p->rle_Value);
  EXPECT_EQ(points, (std::vector<std::pair<LONG, LONG>>{
                        {0, 100}, {2000, 100}, {2001, 50}, {3999, 50}, {4000, 100}, {10000, 100}}));
  EXPECT_EQ(t->si_Envelopes[1].er_Count, 6);
  // The same value again: nothing to step to.
  SetEnvelopeSpan(vip, t, 0, vip->pi_Length, 2, 0x7FFF);
  EXPECT_EQ(t->si_Envelopes[2].er_Count, 0);
}

TEST_F(VipLinksTest, TheCompanionFileKeepsChangesNotYetInTheWaveFile) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000);
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 0);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  char companion[MAX_PATH];
  MakeVipCompanionPath(vip, companion);
  EXPECT_TRUE(EndsWithNoCase(companion, "song.VIP")) << companion;
  EXPECT_EQ(std::string(companion).rfind(dir_ + "/files/", 0), 0u) << companion;
  vip->pi_Changes = 3;
  ASSERT_EQ(SaveVipCompanion(vip), 1);
  EXPECT_TRUE(Exists(companion));
  EXPECT_TRUE(vip->pi_Status & PS_COMPANION_ONLY);
  EXPECT_EQ(vip->pi_Changes, 3);
  EXPECT_STREQ(vip->pi_Name, "song.wav");
  EXPECT_STREQ(vip->pi_Folder, dir_.c_str());
  EXPECT_EQ(SaveVipCompanion(MakeVip(1)), 0);
}

TEST_F(VipLinksTest, FreeInsertionLooksForATrackWithRoom) {
  ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, 1000);
  ProjektInfo* vip = MakeVip(3);
  vip->pi_VisibleEndChannels[0] = 3;
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  AddObject(Track(vip, 0), 0, 5000);
  AddObject(Track(vip, 1), 4500, 6000);
  auto free = [&](LONG position, LONG start) {
    SampleInfo* out = nullptr;
    PlayListEntry* o = InsertWaveObjectsFree(vip, position, start, kDefaultObjectColour1, kDefaultObjectColour2, 0,
                                             nullptr, 0, &out);
    EXPECT_NE(o, nullptr);
    return std::make_pair(out, o ? o->ple_StartZeit : LONG{-1});
  };
  // Track 0 is taken at 4000, track 1 from 4500 on: track 2.
  EXPECT_EQ(free(4000, 0), std::make_pair(Track(vip, 2), LONG{4000}));
  EXPECT_EQ(free(-5, 7), std::make_pair(Track(vip, 1), LONG{0}));
  // Only track 0 visible and taken: behind its last object.
  vip->pi_VisibleEndChannels[0] = 1;
  EXPECT_EQ(free(100, 0), std::make_pair(Track(vip, 0), LONG{5000}));
}

}  // namespace
