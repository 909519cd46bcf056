// Renaming the files of wave projects and virtual projects, the free-name
// search and linking two mono projects into one.
#include "trelvo/store/ProjectRenaming.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class ProjectRenamingTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    cwd_ = std::filesystem::current_path();
  }
  void TearDown() override {
    // A confirmed file dialog makes the test's folder current.
    std::filesystem::current_path(cwd_);
    while (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips)) DeleteProjekt(v);
    while (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
    projects_.clear();
    ProjectFileFixture::TearDown();
  }

  // A headerless hard-disk project of mono channel records whose samples
  // count up from `seed`.
  ProjektInfo* MakeHdWave(const char* name, LONG channels, LONG length, SHORT seed = 1) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = channels;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_FILE | SI_ONE_CHANNEL;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_);
    ProjektInfo* w = CreateProjekt(&p);
    EXPECT_NE(w, nullptr);
    if (!w) return nullptr;
    SHORT v = seed;
    for (SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels); si; si = NextEntry(si)) {
      VPointer* wp = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
      for (LONG i = 0; i < length; ++i) WriteSample(wp, v++);
      FreeVPointer(wp, __FILE__, __LINE__);
    }
    return w;
  }

  static std::vector<float> Samples(SampleInfo* si) {
    std::vector<float> out;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) out.push_back(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return out;
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (e.is_regular_file()) names.insert(e.path().filename().string());
    return names;
  }

  // A name as the file functions take it: either separator.
  static std::string Norm(std::string path) {
    for (char& c : path)
      if (c == '\\') c = '/';
    return path;
  }

  void Touch(const std::string& name) { std::ofstream(Path(name)) << "x"; }

  std::filesystem::path cwd_;
};

TEST_F(ProjectRenamingTest, EveryFileOfAHardDiskProjectFollowsItsNewName) {
  ProjektInfo* song = MakeHdWave("song", 2, 1000);
  ASSERT_NE(song, nullptr);
  const std::vector<float> before = Samples(ChannelAt(song, 1));
  for (const char* f : {"song.H0", "song.H1", "song.ASC"}) Touch(f);
  ASSERT_EQ(RenameProjectFiles(song, Path("take.HDP").c_str()), 1);
  const std::set<std::string> files = Files();
  for (const char* f : {"take.S0", "take.S1", "take.H0", "take.H1", "take.HDP", "take.ASC"})
    EXPECT_TRUE(files.count(f)) << f;
  for (const char* f : {"song.S0", "song.S1", "song.H0", "song.H1", "song.HDP", "song.ASC"})
    EXPECT_FALSE(files.count(f)) << f;
  EXPECT_EQ(Norm(ChannelAt(song, 0)->si_Extension->sf_Name), Path("take.S0"));
  // The channel reads its samples from the moved file.
  EXPECT_EQ(Samples(ChannelAt(song, 1)), before);
}

TEST_F(ProjectRenamingTest, AFailedRenamePutsTheMovedFilesBack) {
  ProjektInfo* song = MakeHdWave("song", 2, 1000);
  ASSERT_NE(song, nullptr);
  const std::vector<float> before = Samples(ChannelAt(song, 0));
  Touch("song.H0");
  // The project file cannot be written: the channel files moved before it
  // go back.
  project_file_test::FailWritesAfter(0);
  EXPECT_EQ(RenameProjectFiles(song, Path("take.HDP").c_str()), 0);
  project_file_test::FailWritesAfter(-1);
  const std::set<std::string> files = Files();
  for (const char* f : {"song.S0", "song.S1", "song.H0"}) EXPECT_TRUE(files.count(f)) << f;
  for (const char* f : {"take.S0", "take.S1", "take.H0", "take.HDP"}) EXPECT_FALSE(files.count(f)) << f;
  EXPECT_EQ(Norm(ChannelAt(song, 0)->si_Extension->sf_Name), Path("song.S0"));
  EXPECT_EQ(Samples(ChannelAt(song, 0)), before);
}

TEST_F(ProjectRenamingTest, AClashAsksAndCanOverwriteOrCancel) {
  ProjektInfo* song = MakeHdWave("song", 1, 100);
  ASSERT_NE(song, nullptr);
  Touch("take.S0");
  MessageTexts();
  host::test::PushDialogAnswer(0, {2, {}, {}});  // Cancel
  EXPECT_EQ(RenameProjectFiles(song, Path("take.HDP").c_str()), 0);
  auto dialogs = host::test::TakeDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_TRUE(Files().count("song.S0"));

  // A clash that cannot be deleted (a folder of that name) remains.
  std::filesystem::remove(Path("take.S0"));
  std::filesystem::create_directories(Path("take.S0") + "/inner");
  host::test::PushDialogAnswer(0, {1, {}, {}});  // Overwrite
  EXPECT_EQ(RenameProjectFiles(song, Path("take.HDP").c_str()), 0);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rfind("Cannot rename:\n", 0), 0u);
  EXPECT_NE(texts[0].find("Reason:File exist and cannot be  deleted."), std::string::npos);
  EXPECT_TRUE(Files().count("song.S0"));

  // Overwriting a plain file replaces it.
  std::filesystem::remove_all(Path("take.S0"));
  Touch("take.S0");
  host::test::PushDialogAnswer(0, {1, {}, {}});
  EXPECT_EQ(RenameProjectFiles(song, Path("take.HDP").c_str()), 1);
  EXPECT_EQ(std::filesystem::file_size(Path("take.S0")), 200u);
}

TEST_F(ProjectRenamingTest, RenamingAVipRenamesTheWavesNamedAfterIt) {
  ProjektInfo* mix01 = MakeRamWave("mix01", 100, false);
  ProjektInfo* other = MakeRamWave("other", 100, false);
  ProjektInfo* vip = MakeVip(2, "mix.VIP");
  ASSERT_TRUE(mix01 && other && vip);
  vip->pi_KeepFileNames = 0;
  AddObject(Track(vip, 0), mix01, 0, 100, 0);
  AddObject(Track(vip, 1), other, 0, 100, 0);
  ASSERT_EQ(RenameProjectFiles(vip, Path("final.VIP").c_str()), 1);
  EXPECT_STREQ(mix01->pi_Name, "final01");
  EXPECT_STREQ(other->pi_Name, "other");

  // A VIP that keeps its file names leaves its waves alone.
  vip->pi_KeepFileNames = 1;
  ASSERT_EQ(RenameProjectFiles(vip, Path("again.VIP").c_str()), 1);
  EXPECT_STREQ(mix01->pi_Name, "final01");
}

TEST_F(ProjectRenamingTest, TheNextFreeNameSkipsOpenProjects) {
  ProjektInfo* open = MakeRamWave("Recording2", 10, false);
  ASSERT_NE(open, nullptr);
  host::CopyBounded(open->pi_Folder, sizeof open->pi_Folder, "C:\\a");
  char out[MAX_PATH];
  NextFreeProjectName("C:\\a\\Recording.HDP", out, 1);
  EXPECT_STREQ(out, "Recording3.HDP");
  NextFreeProjectName("C:\\b\\Recording.HDP", out, 1);
  EXPECT_STREQ(out, "Recording2.HDP");
  NextFreeProjectName("C:\\a\\AVeryLongProjectNameIndeed.HDP", out, 0);
  EXPECT_STREQ(out, "AVeryLongProjectName1.HDP");
}

TEST_F(ProjectRenamingTest, LinkingTwoMonoProjectsMakesOneWithTwoChannels) {
  ProjektInfo* left = MakeHdWave("L", 1, 1000, 1);
  ProjektInfo* right = MakeHdWave("R", 1, 1500, 5000);
  ASSERT_TRUE(left && right);
  const std::vector<float> rightSamples = Samples(ChannelAt(right, 0));
  SaveProject(right, 0, 0, 1, 0);
  ASSERT_TRUE(Files().count("R.HDP"));
  host::test::PushDialogAnswer(0, {1, {}, {}});  // "Link to L && R Wave"
  ASSERT_EQ(LinkProjectsToStereo(right, left), 1);
  EXPECT_EQ(left->pi_Mode, 2);
  EXPECT_EQ(left->pi_Length, 1500);
  EXPECT_FALSE(IsOpen(right));
  const std::set<std::string> files = Files();
  EXPECT_TRUE(files.count("L.S0"));
  EXPECT_TRUE(files.count("L.S1"));
  EXPECT_FALSE(files.count("R.S0"));
  EXPECT_FALSE(files.count("R.HDP"));
  EXPECT_EQ(Samples(ChannelAt(left, 1)), rightSamples);
  const std::vector<float> first = Samples(ChannelAt(left, 0));
  ASSERT_EQ(first.size(), 1500u);
  EXPECT_EQ(first[999], 1000.0f);
  EXPECT_EQ(first[1000], 0.0f);
  EXPECT_EQ(first[1499], 0.0f);
}

TEST_F(ProjectRenamingTest, LinkingRefusesWhatCannotBeLinked) {
  ProjektInfo* hd = MakeHdWave("H", 1, 100);
  ProjektInfo* ram = MakeRamWave("ram", 100, false);
  ProjektInfo* stereo = MakeRamWave("st", 100, true);
  ProjektInfo* vip = MakeVip(1, "v.VIP");
  ASSERT_TRUE(hd && ram && stereo && vip);
  struct Case {
    ProjektInfo* right;
    ProjektInfo* left;
    const char* message;
  } cases[] = {{hd, hd, "Cannot link project with itself"},
               {vip, hd, "Cannot link virtual projects!"},
               {ram, hd, "Cannot link a RAM-Project with a HD-Project"},
               {stereo, ram, "Cannot link stereo-projects!"}};
  for (const Case& c : cases) {
    MessageTexts();
    host::test::PushDialogAnswer(0, {1, {}, {}});
    EXPECT_EQ(LinkProjectsToStereo(c.right, c.left), 0);
    auto texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u) << c.message;
    EXPECT_EQ(texts[0], c.message);
  }
  // Cancel ends without a check.
  MessageTexts();
  host::test::PushDialogAnswer(0, {2, {}, {}});
  EXPECT_EQ(LinkProjectsToStereo(hd, hd), 0);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(hd->pi_Mode, 1);
}

}  // namespace

namespace {

TEST_F(ProjectRenamingTest, SplittingGivesEachChannelAProjectOfItsOwn) {
  ProjektInfo* song = MakeHdWave("song", 2, 500, 1);
  ASSERT_NE(song, nullptr);
  const std::vector<float> right = Samples(ChannelAt(song, 1));
  const std::vector<float> left = Samples(ChannelAt(song, 0));
  ProjektInfo* split = SplitStereoProject(song);
  ASSERT_NE(split, nullptr);
  EXPECT_STREQ(song->pi_Name, "song1");
  EXPECT_STREQ(split->pi_Name, "song2");
  EXPECT_EQ(song->pi_Mode, 1);
  EXPECT_EQ(split->pi_Mode, 1);
  EXPECT_EQ(split->pi_Length, song->pi_Length);
  EXPECT_EQ(Samples(ChannelAt(split, 0)), right);
  EXPECT_EQ(Samples(ChannelAt(song, 0)), left);
  const std::set<std::string> files = Files();
  EXPECT_TRUE(files.count("song1.S0"));
  EXPECT_TRUE(files.count("song2.S0"));
  EXPECT_FALSE(files.count("song.S1"));

  MessageTexts();
  EXPECT_EQ(SplitStereoProject(song), nullptr);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Wrong track count!");
}

TEST_F(ProjectRenamingTest, ObjectsFollowTheChannelIntoItsNewProject) {
  ProjektInfo* oldWave = MakeRamWave("a", 100, false);
  ProjektInfo* newWave = MakeRamWave("b", 100, false);
  ProjektInfo* vip = MakeVip(1, "v.VIP");
  ASSERT_TRUE(oldWave && newWave && vip);
  PlayListEntry* o = AddObject(Track(vip, 0), newWave, 0, 50, 0);
  ASSERT_NE(o, nullptr);
  o->ple_PI = oldWave;
  const LONG changes = vip->pi_Changes;
  RepointObjectsToProject(oldWave, newWave);
  EXPECT_EQ(o->ple_PI, newWave);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
}

TEST_F(ProjectRenamingTest, AMonoProjectBecomesStereoUnlessInUse) {
  ProjektInfo* mono = MakeRamWave("m", 300, false, 7);
  ASSERT_NE(mono, nullptr);
  ASSERT_EQ(ConvertToStereo(mono), 1);
  EXPECT_EQ(mono->pi_Mode, 2);
  EXPECT_EQ(Samples(ChannelAt(mono, 1)), Samples(ChannelAt(mono, 0)));
  EXPECT_EQ(mono->pi_VisibleEndChannels[0], 2);
  EXPECT_EQ(ConvertToStereo(mono), 0);  // two records already

  ProjektInfo* used = MakeRamWave("u", 300, false);
  ProjektInfo* vip = MakeVip(1, "w.VIP");
  ASSERT_TRUE(used && vip);
  AddObject(Track(vip, 0), used, 0, 100, 0);
  MessageTexts();
  EXPECT_EQ(ConvertToStereo(used), 0);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Project is used in a VIP, cannot change track number!");
  EXPECT_EQ(used->pi_Mode, 1);
}

}  // namespace

namespace {

TEST_F(ProjectRenamingTest, SplittingTheWavesOfAVipRepointsItsObjects) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 2;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 200;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  std::strcpy(p.pp_Name, "duo");
  std::strcpy(p.pp_Folder, dir_.c_str());
  ProjektInfo* duo = CreateProjekt(&p);
  ProjektInfo* vip = MakeVip(2, "v.VIP");
  ASSERT_TRUE(duo && vip);
  PlayListEntry* left = PlaceObject(Track(vip, 0), duo, ChannelAt(duo, 0), 0, 100, 0);
  PlayListEntry* right = PlaceObject(Track(vip, 1), duo, ChannelAt(duo, 1), 0, 100, 0);
  ASSERT_EQ(SplitStereoProjectsOfVip(vip), 1);
  EXPECT_EQ(duo->pi_Mode, 1);
  EXPECT_EQ(left->ple_PI, duo);
  ASSERT_NE(right->ple_PI, duo);
  EXPECT_EQ(FirstEntry<SampleInfo>(&right->ple_PI->pi_Channels), right->ple_SI);
  EXPECT_STREQ(right->ple_PI->pi_Name, "duo2");
}

TEST_F(ProjectRenamingTest, SplittingAsAsksForAnotherNameOnAClash) {
  ProjektInfo* song = MakeHdWave("song", 2, 100);
  ASSERT_NE(song, nullptr);
  Touch("song2.S0");
  host::test::PushDialogAnswer(0, {1, {}, {}});  // "New File Name"
  host::test::FileDialogAnswer answer;
  answer.files = {Path("other.wav")};
  host::test::PushFileDialogAnswer(answer);
  ProjektInfo* split = SplitStereoProjectAs(song);
  ASSERT_NE(split, nullptr);
  EXPECT_STREQ(split->pi_Name, "other");
  EXPECT_TRUE(Files().count("other.S0"));
  EXPECT_TRUE(Files().count("song2.S0"));  // the clashing file is left alone

  // Cancelling the question leaves the project whole.
  ProjektInfo* again = MakeHdWave("tune", 2, 100);
  ASSERT_NE(again, nullptr);
  Touch("tune2.S0");
  host::test::PushDialogAnswer(0, {2, {}, {}});
  EXPECT_EQ(SplitStereoProjectAs(again), nullptr);
  EXPECT_EQ(again->pi_Mode, 2);
}

}  // namespace

namespace {

TEST_F(ProjectRenamingTest, AVipIsSavedIntoAnotherFolderWithItsWaves) {
  ProjektInfo* hd = MakeHdWave("song", 1, 300);
  ProjektInfo* ram = MakeRamWave("ram", 200, false);
  ProjektInfo* vip = MakeVip(2, "mix.VIP");
  ASSERT_TRUE(hd && ram && vip);
  AddObject(Track(vip, 0), hd, 0, 300, 0);
  AddObject(Track(vip, 1), ram, 0, 200, 0);
  Touch("mix.ASC");
  vip->pi_Changes = 2;
  const std::string copy = Path("copy");
  std::filesystem::create_directories(copy);

  // A file of a hard-disk project is there already: cancelled, nothing is written.
  std::ofstream(copy + "/song.WAV") << "old";
  MessageTexts();
  host::test::PushDialogAnswer(0, {2, {}, {}});  // Cancel
  EXPECT_EQ(SaveVipWithWavesToFolder(vip, copy.c_str()), 0);
  auto dialogs = host::test::TakeDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(host::test::ReadWholeFile(copy + "/song.WAV"), "old");
  EXPECT_FALSE(std::filesystem::exists(copy + "/mix.VIP"));
  EXPECT_EQ(Norm(vip->pi_Folder), Norm(dir_));

  // Overwritten: the VIP, its companion, the RAM project and the hard-disk
  // project's samples are in the folder; the VIP lives there now.
  host::test::PushDialogAnswer(0, {1, {}, {}});  // Overwrite
  ASSERT_EQ(SaveVipWithWavesToFolder(vip, copy.c_str()), 1);
  for (const char* f : {"mix.VIP", "mix.ASC", "ram.RAP", "song.WAV"})
    EXPECT_TRUE(std::filesystem::exists(copy + "/" + f)) << f;
  EXPECT_GT(std::filesystem::file_size(copy + "/song.WAV"), 600u);
  EXPECT_EQ(Norm(vip->pi_Folder), Norm(copy + "/"));
  EXPECT_EQ(Norm(ram->pi_Folder), Norm(copy + "/"));
  EXPECT_EQ(Norm(hd->pi_Folder), Norm(dir_));
  EXPECT_EQ(vip->pi_Changes, 0);
  // The originals stay.
  EXPECT_TRUE(Files().count("song.S0"));
  EXPECT_TRUE(Files().count("mix.ASC"));
}

}  // namespace

namespace {

TEST_F(ProjectRenamingTest, TheFolderCommandCreatesAMissingFolder) {
  ProjektInfo* ram = MakeRamWave("ram", 200, false);
  ProjektInfo* vip = MakeVip(1, "mix.VIP");
  ASSERT_TRUE(ram && vip);
  AddObject(Track(vip, 0), ram, 0, 200, 0);
  const std::string target = Path("new/deeper");
  host::test::FileDialogAnswer answer;
  answer.files = {target + "/mix.VIP"};
  host::test::PushFileDialogAnswer(answer);
  MessageTexts();
  host::test::PushDialogAnswer(0, {1, {}, {}});  // "Create directory"
  SaveVipToFolderCommand(vip);
  auto dialogs = host::test::TakeDialogRecords();
  // The folder dialog shows the size of the waves, then the question.
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].caption, "Project: 400");
  EXPECT_TRUE(std::filesystem::exists(target + "/mix.VIP"));
  EXPECT_TRUE(std::filesystem::exists(target + "/ram.RAP"));
  EXPECT_EQ(Norm(g_SaveVipFolder).rfind(Norm(target), 0), 0u);

  // Cancelled: nothing more is written.
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  SaveVipToFolderCommand(vip);
  EXPECT_EQ(host::test::TakeDialogRecords().size(), 1u);
}

}  // namespace
