// Undo steps of wave projects: the copy of a span before an edit, the step
// limit, undo and redo by exchange, and the copies' files.
#include "trelvo/arrange/WaveUndo.h"

#include <cstring>
#include <filesystem>
#include <cstdio>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "trelvo/app/ProjectSave.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class WaveUndoTest : public ProjectFixture {
 protected:
  void SetUp() override {
    ProjectFixture::SetUp();
    EnsureProjectFileStrings();
    g_UndoFlags = kUndoFlagsDefault;
    g_Settings.PhysicalUndoLevels = 10;
    temp_ = dir_ + "/temp/";
    std::filesystem::create_directories(temp_);
    host::CopyBounded(g_Settings.TempFilePath, sizeof g_Settings.TempFilePath, temp_);
    g_KeepRunning = 1;
  }
  void TearDown() override {
    while (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects)) DeleteProjekt(w);
    ProjectFixture::TearDown();
  }

  // A 16-bit headerless hard-disk project of one mono channel counting up.
  ProjektInfo* MakeHdWave(const char* name, LONG length) {
    ProjectParams p{};
    p.pp_Kind = PROJECT_WAVE;
    p.pp_Channels = 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = SI_FILE | SI_ONE_CHANNEL;
    host::CopyBounded(p.pp_Name, sizeof p.pp_Name, name);
    host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_ + "/");
    ProjektInfo* w = CreateProjekt(&p);
    EXPECT_NE(w, nullptr);
    if (w) Effect(w, 0, length, 0);
    return w;
  }

  // The "effect": adds `amount` to the samples from `start` to `end` (the
  // first fill writes the position).
  static void Effect(ProjektInfo* p, LONG start, LONG end, int amount) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, start, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = start; i < end; ++i) {
      const float v = amount == 0 ? static_cast<float>(i % 30000) : GetSample(w) + static_cast<float>(amount);
      WriteSample(w, v);
    }
    FreeVPointer(w, __FILE__, __LINE__);
  }

  // An undoable edit of 100..200 by `amount`.
  static bool Edit(ProjektInfo* p, int amount) {
    g_KeepRunning = 1;
    ProjektInfo* copy = AddUndoStep(p, 100, 200, 100, 200, UNDO_REPLACE, 44, 1);
    if (!copy) return false;
    Effect(p, 100, 200, amount);
    return true;
  }

  static std::vector<float> Samples(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> out;
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (LONGLONG i = 0; i < si->si_Length; ++i) out.push_back(ReadSample(r));
    FreeVPointer(r, __FILE__, __LINE__);
    return out;
  }

  int TempSampleFiles() const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(temp_)) n += e.path().extension() == ".S0";
    return n;
  }

  std::string temp_;
};

// Copies made one right after the other never share their files.
TEST_F(WaveUndoTest, UndoFileNamesMadeInOneMillisecondDiffer) {
  ProjektInfo* p = MakeHdWave("fast", 100);
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  for (int i = 0; i < 500; ++i) {
    char name[MAX_PATH];
    MakeUndoFileName(p, name);
    EXPECT_EQ(std::string(name).rfind("fast_", 0), 0u) << name;
    names.insert(name);
  }
  EXPECT_EQ(names.size(), 500u);
}

// Undo copies made within one millisecond would share their name: the
// millisecond field counts on past the names taken by files of the folder
// and by open projects.
TEST_F(WaveUndoTest, AnUndoCopysNameIsOneNoFileOrOpenProjectHas) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, temp_);
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "take_12_29_25_06_00_00_997");
  MakeUndoNameFree(&params);
  EXPECT_STREQ(params.pp_Name, "take_12_29_25_06_00_00_997") << "a free name stays";
  host::test::WriteWholeFile(temp_ + "take_12_29_25_06_00_00_997.S0");
  host::test::WriteWholeFile(temp_ + "take_12_29_25_06_00_00_998.HDP");
  ProjektInfo* open = MakeHdWave("take_12_29_25_06_00_00_999", 10);
  ASSERT_NE(open, nullptr);
  host::CopyBounded(open->pi_Folder, sizeof open->pi_Folder, temp_);
  MakeUndoNameFree(&params);
  EXPECT_STREQ(params.pp_Name, "take_12_29_25_06_00_00_  0") << "past 999 the field starts at 0";
  // Edits in a quick row: a copy each, none taking another's files.
  ProjektInfo* p = MakeHdWave("quick", 400);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<float>> states{Samples(p)};
  for (int k = 1; k <= 8; ++k) {
    ASSERT_TRUE(Edit(p, k));
    states.push_back(Samples(p));
  }
  for (int k = 7; k >= 0; --k) {
    ASSERT_EQ(UndoWaveProject(p), 1);
    EXPECT_EQ(Samples(p), states[static_cast<size_t>(k)]) << k;
  }
}

TEST_F(WaveUndoTest, TheOldestStepGoesAtTheLimitWithItsFiles) {
  g_Settings.PhysicalUndoLevels = 3;
  ProjektInfo* p = MakeHdWave("song", 1000);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<float>> states{Samples(p)};
  for (int k = 1; k <= 4; ++k) {
    ASSERT_TRUE(Edit(p, k));
    states.push_back(Samples(p));
  }
  EXPECT_EQ(p->pi_UndoStepCount, 3);
  EXPECT_EQ(TempSampleFiles(), 3);
  const std::string text = FirstEntry<PlayListEntry>(&p->pi_UndoSteps)->ple_Name;
  EXPECT_TRUE(std::regex_match(text, std::regex("Effect\t\\d\\d:\\d\\d:\\d\\d"))) << text;
  // Three steps back, no fourth.
  for (int k = 3; k >= 1; --k) {
    ASSERT_EQ(UndoWaveProject(p), 1);
    EXPECT_EQ(Samples(p), states[static_cast<size_t>(k)]) << k;
  }
  MessageTexts();
  UndoWaveProject(p);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "No Undo available");
  EXPECT_EQ(Samples(p), states[1]);
}

TEST_F(WaveUndoTest, UndoAndRedoWalkTheStepsAndANewEditDropsTheRedoSteps) {
  ProjektInfo* p = MakeHdWave("walk", 600);
  ASSERT_NE(p, nullptr);
  std::vector<std::vector<float>> states{Samples(p)};
  for (int k = 1; k <= 3; ++k) {
    ASSERT_TRUE(Edit(p, 10 * k));
    states.push_back(Samples(p));
  }
  // Undo twice, redo once, undo again: the redone step is undone again.
  ASSERT_EQ(UndoWaveProject(p), 1);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(Samples(p), states[1]);
  ASSERT_EQ(RedoWaveProject(p), 1);
  EXPECT_EQ(Samples(p), states[2]);
  ASSERT_EQ(UndoWaveProject(p), 1);
  EXPECT_EQ(Samples(p), states[1]);
  // A new edit: the two undone steps are gone, nothing to redo.
  ASSERT_TRUE(Edit(p, 7));
  EXPECT_EQ(p->pi_UndoStepCount, 2);
  EXPECT_EQ(TempSampleFiles(), 2);
  MessageTexts();
  RedoWaveProject(p);
  auto texts = MessageTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "No Redo available");
  // Deleting the project closes its copies and their files go.
  DeleteProjekt(p);
  EXPECT_EQ(TempSampleFiles(), 0);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 0);
}

TEST_F(WaveUndoTest, OnlyEnabledEditsMakeSteps) {
  ProjektInfo* p = MakeHdWave("flags", 300);
  ASSERT_NE(p, nullptr);
  struct Case {
    DWORD undoFlags;
    LONG code;
    bool step;
  } cases[] = {
      {3, 44, true},   // an edit with wave undo on
      {1, 44, false},  // wave undo off
      {1, 15, true},   // time stretch: always
  };
  for (const Case& c : cases) {
    g_UndoFlags = c.undoFlags;
    const LONG before = p->pi_UndoStepCount;
    ProjektInfo* copy = AddUndoStep(p, 0, 50, 0, 50, UNDO_REPLACE, c.code, 0);
    EXPECT_EQ(copy != nullptr, c.step) << c.code;
    EXPECT_EQ(p->pi_UndoStepCount, before + (c.step ? 1 : 0)) << c.code;
  }
  // Before a channel conversion every step goes.
  EXPECT_EQ(ClearWaveUndoSteps(p), 1);
  EXPECT_EQ(p->pi_UndoStepCount, 0);
  EXPECT_EQ(TempSampleFiles(), 0);
}

TEST_F(WaveUndoTest, UndoFileNamesCarryDateTimeAndMilliseconds) {
  ProjektInfo* p = MakeHdWave("take", 10);
  ASSERT_NE(p, nullptr);
  char name[MAX_PATH];
  MakeUndoFileName(p, name);
  EXPECT_TRUE(std::regex_match(std::string(name),
                               std::regex("take_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_\\d\\d_[ \\d]{2}\\d")))
      << name;
}

TEST_F(WaveUndoTest, UndoFileNamesMadeWithinOneMillisecondStayApart) {
  // Steps made in quick succession (a batch of edits) each get files of
  // their own: a name whose files exist already is not given again.
  ProjektInfo* p = MakeHdWave("quick", 10);
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  for (int i = 0; i < 200; ++i) {
    char name[MAX_PATH];
    MakeUndoFileName(p, name);
    EXPECT_TRUE(names.insert(name).second) << name << " given twice";
    std::FILE* f = std::fopen((temp_ + name + ".S0").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
}

}  // namespace
