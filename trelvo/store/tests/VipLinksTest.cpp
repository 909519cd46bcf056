/*
 * Drives the link between a VIP, whose tracks hold objects, and the wave projects those objects
 * play: inserting, standing for a wave, rendering back, preparing spans and taking the VIP apart.
 * Insertions take their source and range from g_GlobalInfo->gi_CurrentWaveProject, so tests set
 * that global first. Most tests use short RAM projects, while those that render or write markers
 * back use real WAV files in the fixture's directory. Projects in projects_ are deleted by the
 * fixture, so a test that closes one itself must also take it off the list.
 */
#include "trelvo/store/VipLinks.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Handles.h"
#include "host/mm/MmSystem.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/SampleFiles.h"

namespace {

class VipLinksTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    // Companion and temporary files get their names from this folder. Setting it does not create
    // it, so tests that place files there themselves make the folder first. It needs dir_, hence
    // the base SetUp before it.
    host::CopyBounded(g_Settings.ProjectFilesDirectory, MAX_PATH, dir_ + "/files/");
    MessageTexts();
  }

  // The WAV opened in place as a wave project, and the VIP that stands for
  // it (both deleted by the fixture); null when either cannot be made.
  ProjektInfo* WaveFileInVip(const std::string& wav, ProjektInfo** wave) {
    *wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    if (!*wave) return nullptr;
    // Listed before the VIP is made, so the wave project is still cleaned up when making the VIP
    // fails.
    projects_.push_back(*wave);
    ProjektInfo* vip = CreateVipFromWaveProject(*wave, 0);
    if (vip) projects_.push_back(vip);
    return vip;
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
      // An insertion plays the range of the wave project, so the range is set to the full length.
      // Tests that want a part narrow it afterwards.
      w->pi_RangeInfo.ri_Left = 0;
      w->pi_RangeInfo.ri_Right = length;
      projects_.push_back(w);
    }
    return w;
  }

  static void Touch(const std::string& path) {
    // CREATE_ALWAYS empties a file that already exists. The assertion below leaves this helper
    // alone, not the calling test, which goes on after a failure.
    HANDLE h = CreateFile(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    CloseHandle(h);
  }
  // Also true for a folder, since it asks for attributes alone.
  static bool Exists(const std::string& path) { return GetFileAttributes(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
  // Removes all entries equal to the pointer and does nothing when there is none. The pointer is
  // compared but not followed, so this works after the project is gone. Left in the list, it would
  // be deleted a second time.
  void Forget(ProjektInfo* p) { projects_.erase(std::remove(projects_.begin(), projects_.end(), p), projects_.end()); }

  // Plays the range of the current wave project, one track per channel from `track` on. The result
  // is the object inserted last, or null when nothing was inserted, and `out` receives a track.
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
  // Two channels starting on track 3 of 4: the first channel fits and the second has no track
  // left, so it is dropped without failing the call.
  PlayListEntry* o = Insert(vip, 100, 3, &out);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(out, Track(vip, 3));
  EXPECT_EQ(Objects(Track(vip, 3)).size(), 1u);
  for (int t = 0; t < 3; ++t) EXPECT_TRUE(Objects(Track(vip, t)).empty());
  EXPECT_EQ(o->ple_PI, pair);
  EXPECT_EQ(o->ple_SI, FirstEntry<SampleInfo>(&pair->pi_Channels));
  EXPECT_EQ(o->ple_StartZeit, 100);
  // Position 100 plus the range of 5000 samples.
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
  // With both channels placed, the returned object is the one for the second channel, on track 2.
  // The shared group number ties it to the first one on track 1.
  EXPECT_EQ(second->ple_SI, NextEntry(FirstEntry<SampleInfo>(&pair->pi_Channels)));
  // Tracks count from 0, so 4 is already past the end and not even the first channel can be
  // placed.
  EXPECT_EQ(Insert(vip, 0, 4), nullptr);
}

TEST_F(VipLinksTest, TheVipGrowsAndResamplesForTheObjects) {
  // An object that ends past the VIP makes it grow to a quarter more than the end, 1000 to 1250,
  // but a VIP that stands for a wave grows to exactly the end. The third object fits, so the
  // length stays. In the last case 22050 samples at half the rate take up 44100 samples of the
  // VIP.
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
    // Source samples per VIP sample: 22050 / 44100 = 0.5 in the last case, and 1 in the others.
    EXPECT_FLOAT_EQ(o->ple_RateFactor, static_cast<float>(c.waveRate) / c.vipRate);
  }
}

TEST_F(VipLinksTest, InsertingNeedsAVipAndAWaveProjectThatIsNoClip) {
  ProjektInfo* vip = MakeVip(1);
  g_GlobalInfo->gi_CurrentWaveProject = nullptr;
  // Here the target is no VIP and there is no current project either. The first message shows that
  // the target is checked first.
  EXPECT_EQ(Insert(wave_, 0, 0), nullptr);
  EXPECT_EQ(Insert(vip, 0, 0), nullptr);
  // This option is what makes the wave project count as a clip, and a clip is refused as a source.
  wave_->pi_Options |= PO_DELETE_FILES;
  g_GlobalInfo->gi_CurrentWaveProject = wave_;
  EXPECT_EQ(Insert(vip, 0, 0), nullptr);
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{
                "This function is only available with virtual projects !", "No active project!",
                "You cannot include the Clip into a VIP!\nPlease rename the Clip first (Menu File->Rename...)"}));
  EXPECT_TRUE(Objects(Track(vip, 0)).empty());
  // A refused insertion leaves the change count alone, so the VIP does not look modified.
  EXPECT_EQ(vip->pi_Changes, 0);
}

TEST_F(VipLinksTest, AVipStandsForTheWholeWaveProject) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000, 48000);
  // A narrow range, to show that making the VIP takes all 30000 samples regardless and puts the
  // range back afterwards.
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
  // Unlike an ordinary insertion, which names the object after the file, the object that stands
  // for the wave has no name and no fade.
  EXPECT_STREQ(o->ple_Name, "");
  EXPECT_EQ(o->ple_FadeInLength, 0);
  // The insertion made along the way is not left counted as a change, so a new VIP does not ask to
  // be saved.
  EXPECT_EQ(vip->pi_Changes, 0);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Right, 200);
  ASSERT_EQ(vip->pi_UndoSnapshotCount, 1);
  // The expected text is eight characters long including the tab; whatever follows the tab is not
  // compared.
  EXPECT_EQ(std::string(FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots)->pi_UndoText).substr(0, 8), "New VIP\t");
  WAVEFORMATEX f{};
  EXPECT_EQ(GetVipWaveFormat(vip, &f), 1);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 48000u);
  EXPECT_EQ(f.wBitsPerSample, 16);
  // A VIP that stands for no wave project has no format to report.
  EXPECT_EQ(GetVipWaveFormat(MakeVip(1), &f), 0);
  // The argument has to be a wave project; a VIP is refused.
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
  // Number 0 is the first temporary name of this VIP. A RAM project with the same folder and name
  // then plays the part of that file opened as a project.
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
  // The objects were the last users of both projects, so both were closed. What differs is the
  // file: the one with a temporary name of this VIP is deleted, and the user's is left on disk.
  EXPECT_FALSE(IsValidWaveProject(user));
  EXPECT_FALSE(IsValidWaveProject(temp));
  // Both pointers are dangling by now and have to leave the list before the fixture walks it.
  Forget(user);
  Forget(temp);
  EXPECT_TRUE(Exists(userPath));
  EXPECT_FALSE(Exists(tempPath));
  EXPECT_TRUE(IsValidWaveProject(wave));
  // The marker was put on the VIP. Unlinking hands it over to the wave project, which stays open.
  ASSERT_EQ(wave->pi_MarkerCount, 1);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&wave->pi_Markers)->ple_Name, "Chorus");
  char second[MAX_PATH];
  MakeVipTempFileName(vip, second, 3);
  // The name is the project's name without extension, an underscore and the number. The same
  // pattern lets IsVipTempFileName tell the VIP's files from the user's.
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
  // The first object plays source 6000 to 10000, wholly past the new end of 4000, and is removed.
  // The second plays 1000 to 5000 and loses its last 1000 samples, so it now ends at 20000 + 3000
  // = 23000. Its start does not move.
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
  // The span lies inside the one object, which is cut at 2000 and 4000 so that the factor reaches
  // the middle piece alone.
  ScaleVipObjectVolume(vip, 2000, 4000, 0.5);
  auto objects = Objects(Track(vip, 0));
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[1]->ple_StartZeit, 2000);
  EXPECT_EQ(objects[1]->ple_EndZeit, 4000);
  EXPECT_EQ(objects[0]->ple_Volume, 0xFFFF);
  // 65535 x 0.5 is 32767.5, cut down to 32767.
  EXPECT_EQ(objects[1]->ple_Volume, 0xFFFF / 2);
  EXPECT_EQ(objects[2]->ple_Volume, 0xFFFF);
  // A factor above unity stays inside the volume range.
  ScaleVipObjectVolume(vip, 2000, 4000, 4.0);
  // 32767 x 4 = 131068 would not fit, so the volume stops at 65535.
  EXPECT_EQ(Objects(Track(vip, 0))[1]->ple_Volume, 0xFFFF);
}

TEST_F(VipLinksTest, AnEnvelopeSpanStepsToTheValueAndBack) {
  ProjektInfo* vip = MakeVip(1);
  SampleInfo* t = Track(vip, 0);
  for (LONG at : {0, 3000, 10000}) InsertRubberPoint(t, at, 100, 0, 1);
  // The old point at 3000 lies inside the span and is removed. Points at the span's edges hold the
  // old value of 100, and points one sample further in hold the new 50, so both steps are one
  // sample wide.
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
  // rfind with a start of 0 matches at the beginning alone, so this checks that the companion lies
  // in the project files folder and not beside the wave file.
  EXPECT_EQ(std::string(companion).rfind(dir_ + "/files/", 0), 0u) << companion;
  vip->pi_Changes = 3;
  ASSERT_EQ(SaveVipCompanion(vip), 1);
  EXPECT_TRUE(Exists(companion));
  EXPECT_TRUE(vip->pi_Status & PS_COMPANION_ONLY);
  // The changes are kept in the companion but are not yet in the wave file, so the count stays at
  // 3 and the VIP still counts as changed. Its name and folder keep pointing to the wave file as
  // well.
  EXPECT_EQ(vip->pi_Changes, 3);
  EXPECT_STREQ(vip->pi_Name, "song.wav");
  EXPECT_STREQ(vip->pi_Folder, dir_.c_str());
  // A VIP that stands for no wave project gets no companion.
  EXPECT_EQ(SaveVipCompanion(MakeVip(1)), 0);
}

TEST_F(VipLinksTest, FreeInsertionLooksForATrackWithRoom) {
  ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, 1000);
  ProjektInfo* vip = MakeVip(3);
  // The search covers the tracks below this end, so all three to begin with.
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
  // The negative position becomes 0, and a start of 7, outside the three tracks, does not make the
  // call fail. At 0 track 0 is taken, while track 1 is free up to 4500.
  EXPECT_EQ(free(-5, 7), std::make_pair(Track(vip, 1), LONG{0}));
  // Only track 0 visible and taken: behind its last object.
  vip->pi_VisibleEndChannels[0] = 1;
  EXPECT_EQ(free(100, 0), std::make_pair(Track(vip, 0), LONG{5000}));
}

TEST_F(VipLinksTest, DeletingTheVipGivesBackTheWaveAndRemovesOnlyItsOwnFiles) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000);
  // Not added to projects_, because this test deletes the VIP itself.
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 0);
  ASSERT_NE(vip, nullptr);
  CreateDirectoryPath((dir_ + "/files").c_str());
  char companion[MAX_PATH], temp0[MAX_PATH], temp1[MAX_PATH], temp2[MAX_PATH];
  MakeVipCompanionPath(vip, companion);
  MakeVipTempFileName(vip, temp0, 0);
  MakeVipTempFileName(vip, temp1, 1);
  MakeVipTempFileName(vip, temp2, 2);
  for (const char* f : {companion, temp0, temp1, temp2}) Touch(f);
  std::string temp0Project = temp0;
  // Swaps the four characters of the extension to get the project file that belongs to the
  // temporary WAV. It has to go together with the WAV.
  temp0Project = temp0Project.substr(0, temp0Project.size() - 4) + ".HDP";
  Touch(temp0Project);
  // Temporary file 2 is open as a project that another VIP plays.
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName(temp2, folder, name);
  ProjektInfo* stillUsed = MakeNamedWave(name, folder, 1, 1000);
  ProjektInfo* other = MakeVip(1);
  g_GlobalInfo->gi_CurrentWaveProject = stillUsed;
  // The object in the other VIP keeps this project in use, so its file has to survive although its
  // name is one of this VIP's temporary names.
  ASSERT_NE(Insert(other, 0, 0), nullptr);
  // The user's own file in the VIP is closed, never deleted.
  const std::string userPath = dir_ + "/mine.wav";
  Touch(userPath);
  ProjektInfo* user = MakeNamedWave("mine.wav", dir_, 1, 1000);
  g_GlobalInfo->gi_CurrentWaveProject = user;
  ASSERT_NE(Insert(vip, 40000, 0), nullptr);
  PlayListEntry* marker = CreatePlayListEntry("TEST", __LINE__);
  std::strcpy(marker->ple_Name, "Verse");
  AddListTail(&vip->pi_Markers, marker, &vip->pi_MarkerCount);
  // The wave project is in use by a second object: it stays open.
  ProjektInfo* keeper = MakeVip(1);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  // A second user of the wave project. Without it the wave would close together with the VIP, as
  // the last part of the test shows, and its markers could not be checked.
  ASSERT_NE(Insert(keeper, 0, 0), nullptr);

  // The result is 0 on success.
  EXPECT_EQ(DeleteProjekt(vip), 0);
  EXPECT_FALSE(IsValidVip(vip));
  EXPECT_FALSE(IsValidWaveProject(user));
  for (ProjektInfo* p : {vip, user}) Forget(p);
  EXPECT_TRUE(Exists(userPath));
  // Temporary file 1 belonged to no object and to no open project, and it is deleted all the same,
  // so the clean-up goes by file name and not by what the VIP plays.
  for (const std::string& gone : {std::string(companion), std::string(temp0), temp0Project, std::string(temp1)})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists(temp2));
  EXPECT_TRUE(IsValidWaveProject(stillUsed));
  ASSERT_TRUE(IsValidWaveProject(wave));
  ASSERT_EQ(wave->pi_MarkerCount, 1);
  EXPECT_STREQ(FirstEntry<PlayListEntry>(&wave->pi_Markers)->ple_Name, "Verse");

  // Released by nobody else, the wave project closes with its VIP.
  DeleteProjekt(keeper);
  Forget(keeper);
  // The keeper is gone, so this VIP is the one user left, and deleting it closes the wave project
  // too.
  ProjektInfo* again = CreateVipFromWaveProject(wave, 0);
  ASSERT_NE(again, nullptr);
  projects_.push_back(again);
  DeleteProjekt(again);
  Forget(again);
  EXPECT_FALSE(IsValidWaveProject(wave));
  // The wave project closed with the VIP, so its pointer must leave the list as well.
  Forget(wave);
}

TEST_F(VipLinksTest, TheTemporaryFileBesideTheProjectIsTakenWhereItCanBeWritten) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000);
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 1);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  ProjektInfo* elsewhere = MakeNamedWave("other.wav", dir_ + "/else", 1, 100);
  CreateDirectoryPath((dir_ + "/else").c_str());
  char out[MAX_PATH], numbered[MAX_PATH];
  MakeVipTempFileName(vip, numbered, 0);
  // The fourth argument asks for a name beside the project. The folder of the wave project is
  // tried first, then that of the project passed last, and the numbered name is what remains.
  MakeVipTempFileName(vip, out, 0, 1, elsewhere);
  auto beside = [](const std::string& folder) {
    char path[MAX_PATH];
    MakePath(folder.c_str(), "song_FX.WAV", path);
    return std::string(path);
  };
  EXPECT_EQ(std::string(out), beside(dir_));
  // The test leaves no file behind.
  EXPECT_FALSE(Exists(out));
  // The project's folder cannot take it: the other project's folder does.
  std::strcpy(wave->pi_Folder, (dir_ + "/missing").c_str());
  // The wave's folder does not exist now, so no file can be created there. The folder of the other
  // project was made above and can take one.
  MakeVipTempFileName(vip, out, 0, 1, elsewhere);
  EXPECT_EQ(std::string(out), beside(dir_ + "/else"));
  // Neither: the numbered name.
  std::strcpy(elsewhere->pi_Folder, (dir_ + "/missing too").c_str());
  MakeVipTempFileName(vip, out, 0, 1, elsewhere);
  MakeVipTempFileName(vip, numbered, 0);
  EXPECT_STREQ(out, numbered);
  std::strcpy(wave->pi_Folder, dir_.c_str());
}

TEST_F(VipLinksTest, AskingToSaveAVipFollowsTheButtons) {
  ProjektInfo* wave = MakeNamedWave("song.wav", dir_, 1, 30000);
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 1);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  // With this name the VIP is saved as a file of its own, song.VIP, which the check after the loop
  // looks for.
  std::strcpy(vip->pi_Name, "song.VIP");
  struct Case {
    int mustSave;
    // Button 1 saves and gives 1 if the save succeeds. Button 2 gives 0 whether or not the save is
    // required; that flag changes the question alone.
    int button;
    bool folderExists;
    int result;
    const char* text;
  } cases[] = {
      {1, 2, true, 0, "The project must saved before this action."},
      {0, 2, true, 0, "Project \nsong.VIP\nwas changed and not saved!\nSave project now?"},
      {0, 1, true, 1, nullptr},
      {1, 1, false, 0, nullptr},  // the save fails
  };
  for (const Case& c : cases) {
    // Saving fails in the last case because the folder is missing, and AskSaveVip then answers 0
    // although the save button was clicked.
    std::strcpy(vip->pi_Folder, (c.folderExists ? dir_ : dir_ + "/nowhere").c_str());
    std::string shown;
    // The script has to be queued before the call, because AskSaveVip returns after the dialog has
    // been answered. It captures by reference, which works because it runs within this round of
    // the loop.
    host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [&](HWND d) {
      char buf[512];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      shown = buf;
      host::test::ClickButton(d, c.button);
    });
    EXPECT_EQ(AskSaveVip(vip, c.mustSave), c.result) << c.button;
    if (c.text) {
      EXPECT_NE(shown.find(c.text), std::string::npos) << shown;
    }
    MessageTexts();
  }
  // Written by the third case, the one where the save button was clicked and the folder exists.
  EXPECT_TRUE(Exists(dir_ + "/song.VIP"));
  std::strcpy(vip->pi_Folder, dir_.c_str());
}

TEST_F(VipLinksTest, MarkersOfTheWaveShowWhereTheObjectsPlayThem) {
  ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, 20000);
  ProjektInfo* vip = MakeVip(2);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  // Plays source 2000..10000 from 50000; another plays only 0..1000.
  wave->pi_RangeInfo.ri_Left = 2000;
  wave->pi_RangeInfo.ri_Right = 10000;
  ASSERT_NE(Insert(vip, 50000, 0), nullptr);
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = 1000;
  ASSERT_NE(Insert(vip, 90000, 0), nullptr);
  for (LONG at : {1500, 3000, 9000, 12000}) ASSERT_NE(NewCursorEntry(wave, at, "m"), nullptr);
  // A marker goes to the object start plus its distance from the source start: 3000 becomes 50000
  // + 1000 = 51000, and 9000 becomes 57000. The markers at 1500 and 12000 lie outside the span,
  // and the object at 90000 does not play the span.
  MirrorMarkersIntoVip(wave, vip, 2500, 9500);
  std::vector<LONG> positions;
  for (auto* m = FirstEntry<PlayListEntry>(&vip->pi_Markers); m; m = NextEntry(m)) positions.push_back(m->ple_StartZeit);
  EXPECT_EQ(positions, (std::vector<LONG>{51000, 57000}));
  // A span that no object plays whole: nothing.
  MirrorMarkersIntoVip(wave, vip, 500, 12000);
  // The markers at 1500, 3000 and 9000 lie in this span, but the longer object covers just 2000 to
  // 10000, so none is added.
  EXPECT_EQ(vip->pi_MarkerCount, 2);
}

TEST_F(VipLinksTest, InsertingAtATrackMakesRoomWithANewTrack) {
  ProjektInfo* wave = MakeNamedWave("w.wav", dir_, 1, 1000);
  ProjektInfo* vip = MakeVip(2, 100000);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  SampleInfo* blocked = Track(vip, 1);
  // Takes up 400 to 800, which leaves track 1 free at 2000 but not empty.
  AddObject(blocked, 400, 800);
  SampleInfo* out = nullptr;
  auto at = [&](LONG position, LONG track, int whole) {
    return InsertWaveObjectsAt(vip, position, track, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0,
                               whole, &out);
  };
  // Room for the range at 2000 on track 1: no new track.
  ASSERT_NE(at(2000, 1, 1), nullptr);
  // pi_Mode holds the number of tracks of a VIP.
  EXPECT_EQ(vip->pi_Mode, 2);
  EXPECT_EQ(out, blocked);
  // Not over the whole VIP: a new track before it takes the object.
  ASSERT_NE(at(2000, 1, 0), nullptr);
  ASSERT_EQ(vip->pi_Mode, 3);
  // The new track goes in before the blocked one, which moves from index 1 to 2. Track pointers
  // stay valid across this, but indexes do not.
  EXPECT_EQ(Track(vip, 2), blocked);
  EXPECT_EQ(out, Track(vip, 1));
  EXPECT_EQ(Objects(out).size(), 1u);
  EXPECT_EQ(Objects(out)[0]->ple_FadeInLength, 0);
  // A track beyond the last: the missing ones are appended.
  ASSERT_NE(at(0, 5, 1), nullptr);
  // Index 5 needs six tracks. There were three, so three are appended.
  EXPECT_EQ(vip->pi_Mode, 6);
  EXPECT_EQ(out, Track(vip, 5));
  // A negative track counts as the first; it has room.
  ASSERT_NE(at(5000, -3, 1), nullptr);
  // Track 0 is still empty at this point, so no seventh track is needed.
  EXPECT_EQ(out, Track(vip, 0));
}

TEST_F(VipLinksTest, MarkersAreWrittenBackBehindTheSamplesOfTheWaveFile) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.2 sine 440");
  const std::string before = host::test::ReadWholeFile(wav);
  ASSERT_GT(before.size(), 44u);
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  projects_.push_back(wave);
  ProjektInfo* vip = CreateVipFromWaveProject(wave, 1);
  ASSERT_NE(vip, nullptr);
  projects_.push_back(vip);
  ASSERT_NE(NewCursorEntry(vip, 1000, "Intro"), nullptr);
  ASSERT_NE(NewCursorEntry(vip, 5000, "Solo"), nullptr);
  // Set on the VIP and not on the wave, to show that the range is written back along with the
  // markers.
  vip->pi_RangeInfo.ri_Left = 100;
  vip->pi_RangeInfo.ri_Right = 900000;  // beyond the wave: clamped
  // The file the project only reads gets the markers as chunks.
  FirstEntry<SampleInfo>(&wave->pi_Channels)->si_TrackFlags |= TF_READ_ONLY;
  ASSERT_EQ(WriteBackVipMarkers(vip), 1);
  EXPECT_EQ(wave->pi_MarkerCount, 2);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(wave->pi_RangeInfo.ri_Right, wave->pi_Length);
  const std::string after = host::test::ReadWholeFile(wav);
  ASSERT_GT(after.size(), before.size());
  // Everything up to the end of the samples is as it was; the RIFF size
  // covers the new chunks.
  EXPECT_EQ(after.substr(8, before.size() - 8), before.substr(8));
  // The search starts at the old end of the file, so a match shows that the cue chunk lies behind
  // the samples.
  EXPECT_NE(after.find("cue ", before.size()), std::string::npos);
  const auto riffSize = static_cast<size_t>(static_cast<unsigned char>(after[4])) |
                        static_cast<size_t>(static_cast<unsigned char>(after[5])) << 8 |
                        static_cast<size_t>(static_cast<unsigned char>(after[6])) << 16 |
                        static_cast<size_t>(static_cast<unsigned char>(after[7])) << 24;
  // The size field is little-endian and leaves out the eight bytes of tag and size in front.
  EXPECT_EQ(riffSize + 8, after.size());
  // Writing again gives the same file (the old chunks are replaced).
  ASSERT_EQ(WriteBackVipMarkers(vip), 1);
  EXPECT_EQ(host::test::ReadWholeFile(wav).size(), after.size());
  // Without a wave project to write to, the result is 0.
  EXPECT_EQ(WriteBackVipMarkers(MakeVip(1)), 0);
}

// The 16-bit samples of a mono WAV file (behind a 44-byte header).
// The 16-bit samples of the "data" chunk of a WAV file.
std::vector<SHORT> MonoSamples(const std::string& path) {
  // Walks the chunks from byte 12, behind the RIFF header, until it meets "data". A file without
  // that chunk gives an empty result, which a test would see as a wrong length.
  const std::string bytes = host::test::ReadWholeFile(path);
  std::vector<SHORT> v;
  auto u32 = [&](size_t at) {
    DWORD x = 0;
    for (int i = 3; i >= 0; --i) x = (x << 8) | static_cast<unsigned char>(bytes[at + i]);
    return x;
  };
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const size_t size = u32(at + 4);
    if (bytes.compare(at, 4, "data") == 0) {
      // Ends at the declared size or at the end of the file, whichever comes first, so a size
      // field that is too large does not read past the string.
      for (size_t i = at + 8; i + 1 < at + 8 + size && i + 1 < bytes.size(); i += 2)
        v.push_back(static_cast<SHORT>(static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1]) << 8));
      break;
    }
    // Chunks are padded to an even length: a size of 5 moves on by 8 + 5 + 1 = 14 bytes.
    at += 8 + size + (size & 1);
  }
  return v;
}

TEST_F(VipLinksTest, SavingBackRendersTheVipAndLinksItToTheResult) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.25 sine 440 gain -6");
  const std::vector<SHORT> original = MonoSamples(wav);
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = WaveFileInVip(wav, &wave);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(NewCursorEntry(vip, 2000, "Here"), nullptr);
  // Into another file: a mono render of the whole VIP.
  const LONG openBefore = g_GlobalInfo->gi_WaveProjectCount;
  const std::string out = dir_ + "/mix.wav";
  ASSERT_EQ(SaveVipIntoWaveProject(vip, out.c_str(), 0), 1);
  const std::vector<SHORT> rendered = MonoSamples(out);
  ASSERT_EQ(rendered.size(), original.size());
  // The gain is measured at the loudest source sample, where rounding to whole steps matters
  // least. The rest of the render is then checked against that one factor.
  size_t peak = 0;
  for (size_t i = 0; i < original.size(); ++i)
    if (std::abs(original[i]) > std::abs(original[peak])) peak = i;
  // The next line divides by this sample.
  ASSERT_NE(original[peak], 0);
  const double gain = static_cast<double>(rendered[peak]) / original[peak];
  EXPECT_GT(gain, 0.3);
  // Checks one sample in 97, with room for rounding of three steps.
  for (size_t i = 0; i < original.size(); i += 97) EXPECT_NEAR(rendered[i], gain * original[i], 3.0) << i;
  EXPECT_EQ(MonoSamples(wav), original);  // the source is untouched
  // The VIP now stands for the rendered file, with its markers.
  ProjektInfo* now = GetVipWaveProject(vip);
  ASSERT_NE(now, nullptr);
  projects_.push_back(now);
  SampleInfo* file = FirstEntry<SampleInfo>(&now->pi_Channels);
  ASSERT_TRUE(file && file->si_Extension);
  EXPECT_TRUE(EndsWithNoCase(file->si_Extension->sf_Name, "mix.wav")) << file->si_Extension->sf_Name;
  EXPECT_EQ(now->pi_MarkerCount, 1);
  ASSERT_EQ(Objects(Track(vip, 0)).size(), 1u);
  EXPECT_EQ(Objects(Track(vip, 0))[0]->ple_PI, now);
  // The rendered file now holds everything, so nothing is left to save.
  EXPECT_EQ(vip->pi_Changes, 0);
  // Nobody used the old one any more: it closed (its memory may be the new
  // one's).
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, openBefore);
  // If the new project was given the old one's address, Forget would take the new one off the list
  // too, so it is skipped then.
  if (wave != now) Forget(wave);

  // Back into its own file, silenced: the file is replaced once the render
  // is whole; the user's own file in the VIP is kept.
  Objects(Track(vip, 0))[0]->ple_Volume = 0;
  const std::string mine = MakeWav("mine.wav", "-b 16 -r 44100 -c 1", "synth 0.01 sine 100");
  ProjektInfo* user = LoadWaveProject(mine.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(user, nullptr);
  projects_.push_back(user);
  g_GlobalInfo->gi_CurrentWaveProject = user;
  ASSERT_NE(Insert(vip, 100, 0), nullptr);
  // A null path means the VIP's own wave file, here mix.wav from the first half of the test.
  ASSERT_EQ(SaveVipIntoWaveProject(vip, nullptr, 0), 1);
  for (SHORT v : MonoSamples(out)) ASSERT_EQ(v, 0);
  EXPECT_TRUE(Exists(mine));
  // This is the name the render goes to before it replaces the target. It must not be left behind.
  EXPECT_FALSE(Exists(dir_ + "/mix_.wav"));
  // (The projects closed on the way may give their memory to the new one.)
  Forget(now);
  Forget(user);
  ProjektInfo* reloaded = GetVipWaveProject(vip);
  ASSERT_NE(reloaded, nullptr);
  projects_.push_back(reloaded);
  EXPECT_EQ(reloaded->pi_Length, static_cast<LONG>(MonoSamples(out).size()));
  // The marker has survived two renders and the reload of the file.
  EXPECT_EQ(reloaded->pi_MarkerCount, 1);
}

TEST_F(VipLinksTest, SavingBackReportsARenderOrReplaceThatFailed) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.1 sine 440");
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = WaveFileInVip(wav, &wave);
  ASSERT_NE(vip, nullptr);
  // Nowhere to render: nothing changes.
  EXPECT_EQ(SaveVipIntoWaveProject(vip, (dir_ + "/missing/x.wav").c_str(), 0), 0);
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  EXPECT_EQ(Objects(Track(vip, 0)).size(), 1u);
  // Render-only into a file: just the file.
  EXPECT_EQ(SaveVipIntoWaveProject(vip, (dir_ + "/copy.wav").c_str(), 1), 1);
  EXPECT_EQ(MonoSamples(dir_ + "/copy.wav").size(), MonoSamples(wav).size());
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  // A target that cannot be replaced (a folder): reported, and the VIP
  // still plays what it played.
  const std::string folder = dir_ + "/taken.wav";
  CreateDirectoryPath(folder.c_str());
  EXPECT_EQ(SaveVipIntoWaveProject(vip, folder.c_str(), 0), 0);
  // Here the render itself can succeed, and it is the replacing that fails. The intermediate file
  // has to be removed in that case too.
  EXPECT_FALSE(Exists(dir_ + "/taken_.wav"));
  EXPECT_TRUE(Exists(wav));
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  EXPECT_EQ(Objects(Track(vip, 0)).size(), 1u);
  // Nor is the wave file replaced while the VIP plays it on a second track.
  const std::string before = host::test::ReadWholeFile(wav);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  // The extra object on track 1 plays the same wave project. The save must then be refused without
  // a byte of the file changing.
  ASSERT_NE(InsertWaveObjectsAt(vip, 0, 1, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 0, 1, nullptr),
            nullptr);
  EXPECT_EQ(SaveVipIntoWaveProject(vip, nullptr, 0), 0);
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
  EXPECT_EQ(GetVipWaveProject(vip), wave);
}

// The samples of a 32-bit float WAV (format tag 3); empty when it is not one.
std::vector<float> FloatSamples(const std::string& path, int* channels = nullptr) {
  const std::string bytes = host::test::ReadWholeFile(path);
  std::vector<float> v;
  // 44 bytes is the length of the shortest usual WAV header. Anything smaller, or without both
  // tags, counts as not a float WAV.
  if (bytes.size() < 44 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) return v;
  auto u16 = [&](size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  bool isFloat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    const std::string id = bytes.substr(at, 4);
    const size_t size = u32(at + 4);
    if (id == "fmt ") {
      // The chunk's body starts 8 bytes in. The format tag is its first field, the channel count
      // follows at 10, and the bit depth lies at 22.
      isFloat = u16(at + 8) == 3 && u16(at + 22) == 32;
      if (channels) *channels = static_cast<int>(u16(at + 10));
    } else if (id == "data" && isFloat) {
      for (size_t i = at + 8; i + 4 <= at + 8 + size && i + 4 <= bytes.size(); i += 4) {
        float f;
        // Copied instead of cast, because the bytes in the string need not be aligned for a float.
        std::memcpy(&f, bytes.data() + i, 4);
        v.push_back(f);
      }
      return v;
    }
    at += 8 + size + (size & 1);
  }
  return v;
}

TEST_F(VipLinksTest, AFloatWaveFileIsRenderedBackAsFloat) {
  // Peaks at -6 dB and a quiet tail far below what 16 bits can hold.
  const std::string wav =
      MakeWav("float.wav", "-e floating-point -b 32 -r 44100 -c 1", "synth 0.2 sine 440 gain -6 : synth 0.05 sine 440 gain -110");
  const std::vector<float> original = FloatSamples(wav);
  // 0.25 seconds at 44100 Hz are about 11025 samples, so this makes sure that both parts of the
  // sound are there.
  ASSERT_GT(original.size(), 10000u);
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = WaveFileInVip(wav, &wave);
  ASSERT_NE(vip, nullptr);
  // The object a little quieter, so that the file is seen to be rendered.
  ASSERT_EQ(Objects(Track(vip, 0)).size(), 1u);
  // About half of the full 65535. An unchanged file would show a gain of 1 and fail the upper
  // bound of 0.8 further down.
  Objects(Track(vip, 0))[0]->ple_Volume = 32767;
  ++vip->pi_Changes;
  ASSERT_EQ(SaveVipIntoWaveProject(vip, nullptr, 0), 1);
  int channels = 0;
  const std::vector<float> rendered = FloatSamples(wav, &channels);
  ASSERT_EQ(rendered.size(), original.size()) << "not a float WAV of the same length";
  EXPECT_EQ(channels, 1);
  size_t peak = 0;
  for (size_t i = 0; i < original.size(); ++i)
    if (std::abs(original[i]) > std::abs(original[peak])) peak = i;
  const double gain = rendered[peak] / original[peak];
  EXPECT_GT(gain, 0.2);
  EXPECT_LT(gain, 0.8);
  for (size_t i = 0; i < original.size(); i += 89) EXPECT_NEAR(rendered[i], gain * original[i], 1e-4) << i;
  // The quiet tail keeps its shape: 16 bits would have made it silence.
  const size_t tail = original.size() - 1000;
  // The tail peaks near 3 x 10^-6, a tenth of a 16-bit step, and below the 10^-4 allowed in the
  // loop above. That loop would accept silence here, so the sums of the magnitudes are compared,
  // to within 5 percent of the gain. The last 1000 samples lie well inside the 2205 of the tail.
  double sumOriginal = 0, sumRendered = 0;
  for (size_t i = tail; i < original.size(); ++i) {
    sumOriginal += std::abs(original[i]);
    sumRendered += std::abs(rendered[i]);
  }
  ASSERT_GT(sumOriginal, 0.0);
  EXPECT_NEAR(sumRendered / sumOriginal, gain, 0.05 * gain);
  ProjektInfo* now = GetVipWaveProject(vip);
  ASSERT_NE(now, nullptr);
  if (wave != now) Forget(wave);
  projects_.push_back(now);
  // The reloaded file must still be 32 bits deep, so a later save does not fall back to 16 bits.
  EXPECT_EQ(FirstEntry<SampleInfo>(&now->pi_Channels)->si_Bits, 32);
  EXPECT_EQ(now->pi_Length, static_cast<LONG>(original.size()));
}

TEST_F(VipLinksTest, ASpanIsPreparedByASplitOrByARenderIntoATemporaryFile) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.25 sine 440");
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = WaveFileInVip(wav, &wave);
  ASSERT_NE(vip, nullptr);
  CreateDirectoryPath((dir_ + "/files").c_str());
  ProjektInfo* project = nullptr;
  LONG from = -1, to = -1;
  PlayListEntry* object = nullptr;
  // The start and end of the objects on track 0, in order, to show how each call cuts them.
  auto spans = [&] {
    std::vector<std::pair<LONG, LONG>> v;
    for (PlayListEntry* o : Objects(Track(vip, 0))) v.emplace_back(o->ple_StartZeit, o->ple_EndZeit);
    return v;
  };
  const LONG length = wave->pi_Length;
  // The inner part of the one object: it is only split.
  ASSERT_EQ(PrepareVipRangeForEdit(vip, 0, &project, &from, &to, &object, 1000, 3000), 1);
  EXPECT_EQ(spans(), (std::vector<std::pair<LONG, LONG>>{{0, 1000}, {1000, 3000}, {3000, length}}));
  EXPECT_EQ(project, wave);
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(LONG{1000}, LONG{3000}));
  // The range of the wave project is set to the span as well, so an edit that works on the range
  // hits the right samples.
  EXPECT_EQ(std::make_pair(wave->pi_RangeInfo.ri_Left, wave->pi_RangeInfo.ri_Right), std::make_pair(from, to));
  EXPECT_EQ(object->ple_StartZeit, 1000);
  EXPECT_TRUE(object->ple_Flags & 0x1);

  // Over two objects: rendered into the first temporary file, as one object.
  char temp0[MAX_PATH], temp1[MAX_PATH];
  MakeVipTempFileName(vip, temp0, 0);
  MakeVipTempFileName(vip, temp1, 1);
  // 500 to 1500 crosses the cut made at 1000. One edit cannot work on two objects, so the span is
  // rendered into a new file and the pieces around it are shortened to end at 500 and start at
  // 1500.
  ASSERT_EQ(PrepareVipRangeForEdit(vip, 0x8, &project, &from, &to, &object, 500, 1500), 1);
  ASSERT_NE(project, wave);
  projects_.push_back(project);
  EXPECT_TRUE(Exists(temp0));
  EXPECT_EQ(project->pi_Length, 1000);
  // Positions are now counted within the rendered file, which holds just the span, so they run
  // from 0 to its length of 1000.
  EXPECT_EQ(std::make_pair(from, to), std::make_pair(LONG{0}, LONG{1000}));
  EXPECT_EQ(spans(), (std::vector<std::pair<LONG, LONG>>{{0, 500}, {500, 1500}, {1500, 3000}, {3000, length}}));
  EXPECT_EQ(object->ple_PI, project);
  EXPECT_TRUE(object->ple_Flags & 0x800000);
  const std::vector<SHORT> rendered = MonoSamples(temp0);
  ASSERT_EQ(rendered.size(), 1000u);
  // A temporary file that is open is not written over: the next one is taken.
  ProjektInfo* second = nullptr;
  // Crosses the border at 1500 between the rendered piece and the wave. Temporary file 0 is one of
  // the sources here, so writing over it would destroy what is being read.
  ASSERT_EQ(PrepareVipRangeForEdit(vip, 0, &second, &from, &to, &object, 1400, 1600), 1);
  ASSERT_NE(second, nullptr);
  projects_.push_back(second);
  EXPECT_TRUE(Exists(temp1));
  EXPECT_EQ(MonoSamples(temp0), rendered);
  // Nothing in the span: nothing to prepare.
  EXPECT_EQ(PrepareVipRangeForEdit(vip, 0, &project, &from, &to, &object, length + 10, length + 20), 0);
}

TEST_F(VipLinksTest, SilenceOpensTheArrangementOrOverwritesIt) {
  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.1 sine 440");
  ProjektInfo* wave = nullptr;
  ProjektInfo* vip = WaveFileInVip(wav, &wave);
  ASSERT_NE(vip, nullptr);
  CreateDirectoryPath((dir_ + "/files").c_str());
  const LONG length = wave->pi_Length;
  // The flag tells pieces of the original wave from the inserted silence.
  auto pieces = [&] {
    std::vector<std::tuple<LONG, LONG, bool>> v;
    for (PlayListEntry* o : Objects(Track(vip, 0))) v.emplace_back(o->ple_StartZeit, o->ple_EndZeit, o->ple_PI == wave);
    return v;
  };
  // With 0 as the last argument the object is cut at 1000 and the part behind it moves right by
  // 500, so the track ends 500 later.
  ASSERT_EQ(InsertSilenceIntoVip(vip, 1000, 500, 0), 1);
  EXPECT_EQ(pieces(), (std::vector<std::tuple<LONG, LONG, bool>>{
                          {0, 1000, true}, {1000, 1500, false}, {1500, length + 500, true}}));
  EXPECT_GE(vip->pi_Length, length + 500);
  ProjektInfo* silence = Objects(Track(vip, 0))[1]->ple_PI;
  // The call opened this project for the silent file, so the test adds it to the list.
  projects_.push_back(silence);
  char temp0[MAX_PATH];
  MakeVipTempFileName(vip, temp0, 0);
  const std::vector<SHORT> zeros = MonoSamples(temp0);
  ASSERT_EQ(zeros.size(), 500u);
  for (SHORT v : zeros) ASSERT_EQ(v, 0);
  // Overwriting: nothing moves; the open temporary file is not reused.
  ASSERT_EQ(InsertSilenceIntoVip(vip, 2000, 300, 1), 1);
  EXPECT_EQ(pieces(), (std::vector<std::tuple<LONG, LONG, bool>>{{0, 1000, true},
                                                                 {1000, 1500, false},
                                                                 {1500, 2000, true},
                                                                 {2000, 2300, false},
                                                                 {2300, length + 500, true}}));
  projects_.push_back(Objects(Track(vip, 0))[3]->ple_PI);
  // The first silence is still played, so the second gets a file of its own, and the first file
  // keeps its 500 samples.
  EXPECT_NE(Objects(Track(vip, 0))[3]->ple_PI, silence);
  EXPECT_EQ(MonoSamples(temp0).size(), 500u);
  // A length of zero is refused.
  EXPECT_EQ(InsertSilenceIntoVip(vip, 10, 0, 0), 0);
}

TEST_F(VipLinksTest, TheEditModeSwitchesBetweenTheWaveAndItsVip) {
  ProjektInfo* midi = MakeNamedWave("song.mid", dir_, 1, 1000);
  // This bit makes the project count as a MIDI project, for which switching is refused with a
  // message.
  midi->pi_Flags |= 0x8;
  ProjektInfo* out = nullptr;
  EXPECT_EQ(SwitchWaveEditMode(midi, 1, &out), 0);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Not available in Midi-Projects !"});

  const std::string wav = MakeWav("take.wav", "-b 16 -r 44100 -c 1", "synth 0.1 sine 440");
  // Not added to projects_. After the switch the test follows the project that the VIP reports,
  // whichever pointer that is.
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  wave->pi_RangeInfo.ri_Left = 100;
  wave->pi_RangeInfo.ri_Right = 200;
  const LONG vips = g_GlobalInfo->gi_VipCount;
  ASSERT_EQ(SwitchWaveEditMode(wave, 1, &out), 1);
  ASSERT_NE(out, nullptr);
  projects_.push_back(out);
  ProjektInfo* shown = GetVipWaveProject(out);
  ASSERT_NE(shown, nullptr);
  projects_.push_back(shown);
  EXPECT_EQ(shown->pi_Status & 0x4000010u, 0x4000010u);
  // While the VIP is in front the wave file is only read. Switching back has to clear this flag,
  // or edits could not reach the file.
  EXPECT_TRUE(FirstEntry<SampleInfo>(&shown->pi_Channels)->si_TrackFlags & TF_READ_ONLY);
  EXPECT_EQ(std::make_pair(out->pi_RangeInfo.ri_Left, out->pi_RangeInfo.ri_Right), std::make_pair(LONG{100}, LONG{200}));
  EXPECT_EQ(g_GlobalInfo->gi_VipCount, vips + 1);

  // Back with unsaved changes: cancelling keeps the VIP.
  ProjektInfo* vip = out;
  vip->pi_Changes = 1;
  // Button 2 answers the question about unsaved changes, so the switch is given up and the VIP
  // stays open.
  host::test::PushDialogScript(IDD_THREE_BUTTON_REQUESTER, [](HWND d) { host::test::ClickButton(d, 2); });
  EXPECT_EQ(SwitchWaveEditMode(vip, 0, &out), 0);
  EXPECT_TRUE(IsValidVip(vip));
  // Without changes no question is asked, so the next call needs no script.
  vip->pi_Changes = 0;
  ASSERT_EQ(SwitchWaveEditMode(vip, 0, &out), 1);
  // Both were closed by the switch. They leave the list before `out` is added, because the
  // reopened project may have been given one of their addresses and would be dropped with them.
  for (ProjektInfo* p : {vip, shown}) Forget(p);
  ASSERT_NE(out, nullptr);
  projects_.push_back(out);
  EXPECT_EQ(g_GlobalInfo->gi_VipCount, vips);
  EXPECT_TRUE(out->pi_Status & PS_DESTRUCTIVE_MODE);
  EXPECT_FALSE(out->pi_Status & PS_STANDS_FOR_WAVE);
  EXPECT_FALSE(FirstEntry<SampleInfo>(&out->pi_Channels)->si_TrackFlags & TF_READ_ONLY);
  EXPECT_EQ(std::string(FirstEntry<SampleInfo>(&out->pi_Channels)->si_Extension->sf_Name), wav);
  // The range set at the start has travelled from the wave to the VIP and back.
  EXPECT_EQ(out->pi_RangeInfo.ri_Left, 100);
  EXPECT_EQ(SwitchWaveEditMode(out, 0, &out), 0);  // no VIP
}

}  // namespace
