/*
 * Checks how open projects are found by file name, how a new clip replaces the old one, and which
 * files vanish when a project or a single channel is deleted. Wave and Vip create open projects,
 * while Touch and Exists set up and check the files around them. DeleteProjekt closes a project
 * and leaves its files; CloseAndDeleteProject and DeleteProjectFiles remove them. A locked channel
 * stops the former of these two and a file read by an open project the latter, each with a result
 * of 0.
 */
#include "trelvo/store/TempProjects.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "trelvo/app/ProjectSave.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/tests/ConversionSupport.h"

namespace {

class TempProjectsTest : public ConversionFixture {
 protected:
  // With SI_FILE and SI_WAV_FILE the project has sample files in the folder, one WAV for one
  // channel or WA0 and WA1 for two; the default is a RAM project. A failure is reported with
  // EXPECT because ASSERT cannot leave a function that returns a value, so the result may still be
  // null.
  ProjektInfo* Wave(const char* name, const char* folder, DWORD flags = SI_RAM, LONG channels = 1, LONG bits = 16) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = channels;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 20000;
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = flags;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, folder);
    ProjektInfo* w = CreateProjekt(&p);
    EXPECT_NE(w, nullptr) << name;
    return w;
  }

  ProjektInfo* Vip(const char* name, LONG tracks) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_VIP;
    p.pp_Channels = tracks;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 44100;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, dir_.c_str());
    return CreateProjekt(&p);
  }

  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_ + "/" + name); }
  void Touch(const std::string& name) const { host::test::WriteWholeFile(dir_ + "/" + name, "x"); }
};

TEST_F(TempProjectsTest, OpenProjectsAreFoundByFileName) {
  const std::string folder = dir_ + "/";
  ProjektInfo* song = Wave("song.HDP", folder.c_str());
  // The same file name in a second folder: a search must tell the two apart by folder, and with
  // none given it takes the project created first.
  ProjektInfo* other = Wave("song.HDP", (dir_ + "/elsewhere/").c_str());
  ProjektInfo* vip = Vip("Mix.VIP", 2);
  ASSERT_TRUE(song && other && vip);
  struct Case {
    const char* name;
    DWORD kinds;
    std::string folder;
    ProjektInfo* want;
  } cases[] = {
      {"song.wav", FIND_WAVE, folder, song},           // a WAV name finds its hard-disk project
      {"SONG.hdp", FIND_WAVE, dir_, song},             // case ignored, folder without its separator
      {"song.HDP", FIND_WAVE, "", song},               // any folder: the first in list order
      {"song.HDP", FIND_WAVE, dir_ + "/elsewhere", other},
      {"song.HDP", FIND_VIP, folder, nullptr},         // another kind
      {"mix.vip", FIND_VIP | FIND_WAVE, folder, vip},
      {"none.wav", FIND_WAVE, folder, nullptr},
  };
  for (const Case& c : cases) EXPECT_EQ(FindProject(c.name, c.kinds, 0, c.folder.c_str()), c.want) << c.name;
  // A full path in place of the folder.
  EXPECT_EQ(FindProject(nullptr, FIND_WAVE, 0, (dir_ + "/song.wav").c_str()), song);
  // The option masks.
  EXPECT_EQ(FindProject("song.HDP", FIND_WAVE, FIND_READ_ONLY, folder.c_str()), nullptr);
  // The same search found nothing before: the option mask demands the status bit, it does not just
  // prefer it.
  song->pi_Status |= PS_READ_ONLY;
  EXPECT_EQ(FindProject("song.HDP", FIND_WAVE, FIND_READ_ONLY, folder.c_str()), song);
  DeleteProjekt(song);
  DeleteProjekt(other);
  DeleteProjekt(vip);
}

TEST_F(TempProjectsTest, NumberedNamesTakeTheFirstFreeNumber) {
  ProjektInfo* a = Wave("Take.HDP", dir_.c_str());
  ProjektInfo* b = Wave("Take1.HDP", dir_.c_str());
  char name[MAX_PATH] = "Take.HDP";
  // Take and Take1 are both open, so the first free number is 2. It goes before the extension.
  EXPECT_TRUE(MakeUniqueNumberedName(dir_.c_str(), name, FIND_WAVE));
  EXPECT_STREQ(name, "Take2.HDP");
  char free[MAX_PATH] = "Other.HDP";
  // False means that the name was free and was left as it is.
  EXPECT_FALSE(MakeUniqueNumberedName(dir_.c_str(), free, FIND_WAVE));
  EXPECT_STREQ(free, "Other.HDP");
  DeleteProjekt(a);
  DeleteProjekt(b);
}

TEST_F(TempProjectsTest, ANewClipReplacesTheOldOneUnlessItIsInUse) {
  ProjektInfo* source = Wave("source.RAP", dir_.c_str(), SI_RAM | SI_STEREO);
  ASSERT_NE(source, nullptr);
  // Set before the copy, so that a 3 in the clip can only come from the source.
  source->pi_DrawMode = 3;
  ProjektInfo* clip = CreateClipProject(source, nullptr, 0);
  ASSERT_NE(clip, nullptr);
  EXPECT_EQ(FindClipProject(PROJECT_WAVE), clip);
  EXPECT_EQ(clip->pi_DrawMode, 3);
  EXPECT_EQ(First(clip)->si_Bits, 16);
  EXPECT_NE(First(clip)->si_Flags & SI_STEREO, 0u);
  // The old clip is closed by this call, so the pointer clip must not be used from here on.
  ProjektInfo* second = CreateClipProject(source, nullptr, 0);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(FindClipProject(PROJECT_WAVE), second);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 2);  // the source and one clip
  // A clip that is played cannot be closed: the copy fails.
  LockSample(First(second));
  EXPECT_EQ(CreateClipProject(source, nullptr, 0), nullptr);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "Old clip cannot be closed!");
  EXPECT_EQ(FindClipProject(PROJECT_WAVE), second);
  UnLockSample(First(second));

  // The preview and the noise sample of the same source, and a virtual clip.
  ProjektInfo* preview = CreatePreviewProject(source, nullptr);
  ProjektInfo* noise = CreateNoiseSampleProject(source, nullptr);
  ASSERT_TRUE(preview && noise);
  EXPECT_EQ(FindPreviewProject(), preview);
  EXPECT_EQ(FindNoiseSampleProject(), noise);
  ProjektInfo* vip = Vip("Song.VIP", 4);
  ProjektInfo* virtClip = CreateClipProject(vip, nullptr, 2);
  ASSERT_NE(virtClip, nullptr);
  EXPECT_EQ(FindClipProject(PROJECT_VIP), virtClip);
  EXPECT_EQ(virtClip->pi_Mode, 2);
  for (ProjektInfo* p : {second, preview, noise, virtClip, vip, source}) DeleteProjekt(p);
}

TEST_F(TempProjectsTest, DeletingAProjectRemovesExactlyItsOwnFiles) {
  ProjektInfo* p = Wave("two.HDP", (dir_ + "/").c_str(), SI_FILE | SI_WAV_FILE, 2);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(SaveProject(p, 0, 0, 1, 0), 0);
  // Closes the project without touching its files; they must exist for the deletion below.
  DeleteProjekt(p);
  ASSERT_TRUE(Exists("two.HDP"));
  ASSERT_TRUE(Exists("two.WA0") && Exists("two.WA1"));
  // Part files of both channels and their overview files, beside files of
  // another project of the folder.
  for (const char* f : {"two.W10", "two.W20", "two.W11", "two.H0", "two.H1", "two.W01", "other.WAV", "other.W01"})
    Touch(f);
  // With two channels the last digit is the channel and the one before it the part: W20 is part 2
  // of channel 0. W01 follows the numbering of a single WAV, so it stays.
  EXPECT_EQ(DeleteProjectFiles((dir_ + "/two.HDP").c_str()), 1);
  for (const char* gone : {"two.HDP", "two.WA0", "two.WA1", "two.W10", "two.W20", "two.W11", "two.H0", "two.H1"})
    EXPECT_FALSE(Exists(gone)) << gone;
  for (const char* kept : {"two.W01", "other.WAV", "other.W01"}) EXPECT_TRUE(Exists(kept)) << kept;

  // One channel: its WAV with the WAV's own part files.
  ProjektInfo* one = Wave("one.HDP", (dir_ + "/").c_str(), SI_FILE | SI_WAV_FILE);
  ASSERT_NE(one, nullptr);
  DeleteProjekt(one);
  for (const char* f : {"one.W01", "one.W02", "one.H0"}) Touch(f);
  EXPECT_EQ(DeleteProjectFiles((dir_ + "/one.HDP").c_str()), 1);
  for (const char* gone : {"one.HDP", "one.WAV", "one.W01", "one.W02", "one.H0"}) EXPECT_FALSE(Exists(gone)) << gone;

  // A plain WAV goes with its companion, overview and its own part files.
  for (const char* f : {"other.HDP", "other.H0", "other.W02"}) Touch(f);
  // This name ends in "other.W01", so a match on the end of the name alone would delete it.
  // other.WAV and other.W01 are still there from the first step.
  Touch("another.W01");
  EXPECT_EQ(DeleteProjectFiles((dir_ + "/other.WAV").c_str()), 1);
  for (const char* gone : {"other.WAV", "other.HDP", "other.H0", "other.W01", "other.W02"})
    EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("another.W01"));
}

TEST_F(TempProjectsTest, FilesThatAnOpenProjectReadsAreKept) {
  if (!HaveTool("sox")) GTEST_SKIP() << "sox is missing";
  std::string wav = MakeWav("open.WAV", "-b 16 -c 1 -r 44100");
  // Read before the project opens, so the comparison covers the opening as well as the refused
  // deletion.
  const std::string before = host::test::ReadWholeFile(wav);
  ProjektInfo* open = Wave("open.HDP", (dir_ + "/").c_str(), 6 | SI_WAV_FILE | SI_MAY_EXIST);
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(IsFileUsedByOpenProject(wav.c_str()));
  EXPECT_EQ(DeleteProjectFiles(wav.c_str()), 0);
  EXPECT_EQ(host::test::ReadWholeFile(wav), before);
  DeleteProjekt(open);
  MessageTexts();
}

TEST_F(TempProjectsTest, CloseAndDeleteTakesTheFilesOfAHardDiskProject) {
  ProjektInfo* p = Wave("gone.HDP", (dir_ + "/").c_str(), SI_FILE | SI_WAV_FILE);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(Exists("gone.WAV"));
  Touch("keep.WAV");
  EXPECT_EQ(CloseAndDeleteProject(p), 1);
  // p now points to a closed project: it may be asked about, not read.
  EXPECT_FALSE(IsValidWaveProject(p));
  EXPECT_FALSE(Exists("gone.WAV"));
  EXPECT_FALSE(Exists("gone.HDP"));
  EXPECT_TRUE(Exists("keep.WAV"));
  // A RAM project has no files; a project in use stays open.
  ProjektInfo* ram = Wave("ram.RAP", dir_.c_str());
  // While the channel is locked the call returns 0 and the project stays valid. Once unlocked, the
  // same call returns 1, although there are no files to delete.
  LockSample(First(ram));
  EXPECT_EQ(CloseAndDeleteProject(ram), 0);
  EXPECT_TRUE(IsValidWaveProject(ram));
  UnLockSample(First(ram));
  EXPECT_EQ(CloseAndDeleteProject(ram), 1);
}

TEST_F(TempProjectsTest, CompanionsAndChannelFilesGoAlone) {
  ProjektInfo* p = Wave("comp.HDP", (dir_ + "/").c_str(), SI_FILE | SI_WAV_FILE, 2);
  ASSERT_NE(p, nullptr);
  ASSERT_NE(SaveProject(p, 0, 0, 1, 0), 0);
  for (const char* f : {"comp.H0", "comp.H1"}) Touch(f);
  // One channel's files, the project stays open.
  EXPECT_EQ(DeleteChannelFiles(p, 1), 1);
  EXPECT_FALSE(Exists("comp.WA1"));
  EXPECT_FALSE(Exists("comp.H1"));
  EXPECT_TRUE(Exists("comp.WA0"));
  DeleteProjekt(p);
  // The overview files and the project file; the samples stay.
  Touch("comp.H1");
  // H1 had gone with channel 1 and was made again just above, so both overview files are there to
  // be removed.
  EXPECT_EQ(DeleteHardDiskCompanions((dir_ + "/comp.HDP").c_str()), 1);
  for (const char* gone : {"comp.HDP", "comp.H0", "comp.H1"}) EXPECT_FALSE(Exists(gone)) << gone;
  EXPECT_TRUE(Exists("comp.WA0"));
  // A file of another kind is refused.
  EXPECT_EQ(DeleteHardDiskCompanions((dir_ + "/comp.WA0").c_str()), 0);
  auto boxes = MessageTexts();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back(), "This is not a HD-Project!");
  EXPECT_TRUE(Exists("comp.WA0"));
}

TEST_F(TempProjectsTest, VirtualProjectsUsingAWaveProject) {
  ProjektInfo* wave = Wave("used.RAP", dir_.c_str());
  ProjektInfo* unused = Wave("unused.RAP", dir_.c_str());
  ProjektInfo* vip = Vip("Song.VIP", 2);
  ASSERT_TRUE(wave && unused && vip);
  // The object goes on the second track, so a search that stops at the first one would fail.
  SampleInfo* track = NextEntry(First(vip));
  PlayListEntry* o = PlaceObject(track, wave, First(wave), 0, 1000, 0);
  EXPECT_TRUE(VipUsesProject(vip, wave));
  EXPECT_FALSE(VipUsesProject(vip, unused));
  EXPECT_FALSE(VipUsesProject(vip, wave, 1));
  // With a last argument of 1 only objects with bit 0x1 set count, which is why the search before
  // this line found none.
  o->ple_Flags |= 0x1;
  EXPECT_TRUE(VipUsesProject(vip, wave, 1));
  // pi_Changes stands in for the drawing: a redraw raises it by one, and only in a project that
  // uses the given wave.
  const LONG changes = vip->pi_Changes;
  RedrawVipsUsingProject(wave, 1);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  RedrawVipsUsingProject(unused, 1);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  // The virtual project goes first, while the wave its object refers to still exists.
  DeleteProjekt(vip);
  DeleteProjekt(wave);
  DeleteProjekt(unused);
}

}  // namespace
