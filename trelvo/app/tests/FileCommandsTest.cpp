// The file commands through the document: saving in place and under a new
// name (the extension of the project's kind, the overwrite question, the
// companion file, a failed save that keeps the old name, folder, counter
// and file), WAV-loaded and hard-disk projects, templates, renaming, the
// WAV exports, the folder entries and the external programs.
#include <strings.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Paths.h"
#include "host/user/Scripted.h"
#include "trelvo/app/DeleteVipDialog.h"
#include "trelvo/app/FileCommands.h"
#include "trelvo/app/ProjectInformation.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/dsp/ProjectComment.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/arrange/DiskSpace.h"
#include "trelvo/arrange/UnusedMaterial.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/dsp/DitherNoise.h"
#include "trelvo/store/ProjectRenaming.h"
#include "trelvo/store/WaveOutput.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class FileCommandsTest : public ProjectFixture {
 protected:
  void TearDown() override {
    doc_.m_project = nullptr;
    for (ProjektInfo* p : made_) DeleteProjekt(p);
    ProjectFixture::TearDown();
  }
  // A project of `length` samples; wave projects in memory unless
  // `creation` says otherwise.
  ProjektInfo* Make(LONG kind, const char* name, LONG bits = 16, DWORD creation = 0, LONG length = 4000) {
    ProjectParams params{};
    params.pp_Kind = kind;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = length;
    params.pp_Sample.sp_Bits = bits;
    params.pp_Sample.sp_CreationFlags = creation ? creation : kind == PROJECT_WAVE ? 1 : 0;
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
  static bool WriteText(const std::string& path, const char* text) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (!f) return false;
    std::fputs(text, f);
    return std::fclose(f) == 0;
  }
  // Writes value(i) into the samples of the first channel.
  template <typename F>
  static void Fill(ProjektInfo* p, F value) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* v = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    ASSERT_NE(v, nullptr);
    for (LONGLONG i = 0; i < si->si_Length; ++i) WriteSample(v, value(static_cast<LONG>(i)));
    FreeVPointer(v, __FILE__, __LINE__);
  }
  // The "fmt " fields and the sample bytes of a WAV file.
  struct Wav {
    int tag = 0, channels = 0, rate = 0, bits = 0, align = 0;
    std::string data;
    bool hasCue = false;
  };
  static Wav ReadWav(const std::string& path) {
    Wav w;
    const std::string f = host::test::ReadWholeFile(path);
    if (f.size() < 12 || f.compare(0, 4, "RIFF") != 0 || f.compare(8, 4, "WAVE") != 0) return w;
    auto le = [&](size_t at, int n) {
      unsigned v = 0;
      for (int i = n - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(f[at + i]);
      return v;
    };
    for (size_t at = 12; at + 8 <= f.size();) {
      const std::string id = f.substr(at, 4);
      const size_t size = le(at + 4, 4);
      if (id == "fmt ") {
        w.tag = static_cast<int>(le(at + 8, 2));
        w.channels = static_cast<int>(le(at + 10, 2));
        w.rate = static_cast<int>(le(at + 12, 4));
        w.align = static_cast<int>(le(at + 20, 2));
        w.bits = static_cast<int>(le(at + 22, 2));
      } else if (id == "data") {
        w.data = f.substr(at + 8, size);
      } else if (id == "cue ") {
        w.hasCue = true;
      }
      at += 8 + size + (size & 1);
    }
    return w;
  }
  static LONG Sample16(const std::string& d, size_t i) {
    return static_cast<SHORT>(static_cast<unsigned char>(d[2 * i]) | (static_cast<unsigned char>(d[2 * i + 1]) << 8));
  }
  static LONG Sample24(const std::string& d, size_t i) {
    LONG v = static_cast<unsigned char>(d[3 * i]) | (static_cast<unsigned char>(d[3 * i + 1]) << 8) |
             (static_cast<unsigned char>(d[3 * i + 2]) << 16);
    return v & 0x800000 ? v - 0x1000000 : v;
  }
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
    {
      std::FILE* f = std::fopen(oldAsc.c_str(), "w");
      ASSERT_NE(f, nullptr);
      std::fputs("comments", f);
      std::fclose(f);
    }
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

// The name typed keeps its letter case (names that differ only in case are
// different files here); its extension is the kind's, added when none is
// typed and put in place of another.
TEST_F(FileCommandsTest, SaveAsKeepsTheNameTypedWithTheExtensionOfTheKind) {
  const struct {
    LONG kind;
    DWORD status, creation;
    const char* typed;
    const char* file;  // the file written, exactly so
  } cases[] = {
      {PROJECT_VIP, 0, 0, "mix.vip", "mix.vip"},
      {PROJECT_VIP, 0, 0, "Other", "Other.VIP"},
      {PROJECT_WAVE, 0, 0, "take.rap", "take.rap"},
      {PROJECT_WAVE, 0, 0, "second", "second.RAP"},
      {PROJECT_WAVE, PS_LOADED_FROM_WAV, 0, "copy.wav", "copy.wav"},
      {PROJECT_WAVE, PS_LOADED_FROM_WAV, 0, "again", "again.WAV"},
      {PROJECT_WAVE, 0, 0x22, "saved1.wav", "saved1.wav"},
      {PROJECT_WAVE, 0, 0x22, "saved2.Wav", "saved2.Wav"},
      {PROJECT_WAVE, 0, 0x22, "saved3", "saved3.WAV"},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string own = "own" + std::to_string(n++) + (c.creation ? ".HDP" : "");
    ProjektInfo* p = Make(c.kind, own.c_str(), 16, c.creation);
    ASSERT_NE(p, nullptr);
    p->pi_Status |= c.status;
    Fill(p, [](LONG i) { return static_cast<float>(i % 50); });
    Choose(dir_ + "/" + c.typed);
    EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
    std::vector<std::string> names;  // the file and any of another letter case
    for (const auto& e : std::filesystem::directory_iterator(dir_))
      if (strcasecmp(e.path().filename().c_str(), c.file) == 0) names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{c.file});
    // A renamed project (a hard-disk one stays on its files without a
    // window to follow the copy) bears the name written.
    if (!c.creation) {
      EXPECT_STREQ(p->pi_Name, c.file);
    }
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

TEST_F(FileCommandsTest, AProjectLoadedFromAWavIsSavedAsThatWav) {
  ProjektInfo* p = Make(PROJECT_WAVE, "take.wav");
  ASSERT_NE(p, nullptr);
  p->pi_Status |= PS_LOADED_FROM_WAV;
  Fill(p, [](LONG i) { return static_cast<float>((i % 100) * 300 - 15000); });
  NewCursorEntry(p, 1234, "Chorus");
  p->pi_Changes = 2;
  Press(p, ID_SAVE_PROJECT);
  EXPECT_EQ(p->pi_Changes, 0);
  const Wav w = ReadWav(dir_ + "/take.wav");
  EXPECT_EQ(w.tag, 1);
  EXPECT_EQ(w.channels, 1);
  EXPECT_EQ(w.rate, 44100);
  EXPECT_EQ(w.bits, 16);
  ASSERT_EQ(w.data.size(), 8000u);
  for (size_t i : {0u, 1u, 99u, 3999u}) EXPECT_EQ(Sample16(w.data, i), static_cast<LONG>((i % 100) * 300) - 15000) << i;
  EXPECT_TRUE(w.hasCue);
  EXPECT_FALSE(Exists(dir_ + "/take.RAP"));
  EXPECT_FALSE(Exists(dir_ + "/take.wav.RAP"));

  // A write that cannot happen keeps the counter and the file as it was.
  const std::string before = host::test::ReadWholeFile(dir_ + "/take.wav");
  p->pi_Changes = 4;
  const std::string folder = p->pi_Folder;
  std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s/gone/", dir_.c_str());
  EXPECT_EQ(SaveProjectInPlace(p, 0), 0);
  EXPECT_EQ(p->pi_Changes, 4);
  std::snprintf(p->pi_Folder, sizeof p->pi_Folder, "%s", folder.c_str());
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/take.wav"), before);

  // Under a new name it stays a WAV file, whatever extension was typed.
  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/copy.rap");
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_NE(records[0].filter.find("*.wav"), std::string::npos);
  EXPECT_STREQ(p->pi_Name, "copy.WAV");
  EXPECT_EQ(ReadWav(dir_ + "/copy.WAV").data, w.data);
  EXPECT_FALSE(Exists(dir_ + "/copy.RAP"));
}

TEST_F(FileCommandsTest, SaveAsOfAHardDiskProjectWritesItsSamplesUnderTheNewName) {
  ProjektInfo* p = Make(PROJECT_WAVE, "song.HDP", 16, 2);
  ASSERT_NE(p, nullptr);
  ASSERT_TRUE(p->pi_Flags & SI_FILE);
  Fill(p, [](LONG i) { return static_cast<float>(i * 5 - 10000); });
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 900;
  ASSERT_TRUE(WriteText(dir_ + "/song.ASC", "notes"));
  p->pi_Changes = 1;
  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/other.txt");
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "song.WAV");
  EXPECT_NE(records[0].filter.find("*.wav"), std::string::npos);
  const Wav w = ReadWav(dir_ + "/other.WAV");
  EXPECT_EQ(w.bits, 16);
  ASSERT_EQ(w.data.size(), 8000u);
  for (size_t i : {0u, 7u, 3999u}) EXPECT_EQ(Sample16(w.data, i), static_cast<LONG>(i) * 5 - 10000) << i;
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/other.ASC"), "notes");
  // The open project stays the one of the old files.
  EXPECT_STREQ(p->pi_Name, "song.HDP");
  EXPECT_EQ(p->pi_Changes, 1);
  // An existing sample file of the new name is replaced only when asked.
  ASSERT_TRUE(WriteText(dir_ + "/taken.WAV", "mine"));
  std::string shown;
  Choose(dir_ + "/taken.wav");
  AnswerOverwrite(2, &shown);
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 0);
  EXPECT_NE(shown.find("taken.wav"), std::string::npos) << shown;
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/taken.WAV"), "mine");
  // The project's own open sample file (a WAV opened in place) is never
  // the one replaced.
  SampleFileRecord* record = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Extension;
  ASSERT_NE(record, nullptr);
  const std::string kept = record->sf_Name;
  ASSERT_TRUE(WriteText(dir_ + "/opened.wav", "samples"));
  std::snprintf(record->sf_Name, sizeof record->sf_Name, "%s/opened.wav", dir_.c_str());
  EXPECT_EQ(SaveProjectWithFiles(p, (dir_ + "/OPENED.hdp").c_str()), 0);
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/opened.wav"), "samples");
  std::snprintf(record->sf_Name, sizeof record->sf_Name, "%s", kept.c_str());
  // Under its own name only its wave data is finished.
  EXPECT_EQ(SaveProjectWithFiles(p, (dir_ + "/SONG.wav").c_str()), 1);
  EXPECT_FALSE(Exists(dir_ + "/SONG.WAV"));
}

TEST_F(FileCommandsTest, SaveAsMovesTheObjectsThatPlayTheProjectToTheNewFileWhenAgreed) {
  ProjektInfo* p = Make(PROJECT_WAVE, "song.HDP", 16, 2);
  ProjektInfo* vip = Make(PROJECT_VIP, "mix.VIP");
  ASSERT_TRUE(p && vip);
  Fill(p, [](LONG i) { return static_cast<float>(i * 3); });
  SampleInfo* channel = FirstEntry<SampleInfo>(&p->pi_Channels);
  PlayListEntry* o = PlaceObject(FirstEntry<SampleInfo>(&vip->pi_Channels), p, channel, 0, 1000, 500);
  ASSERT_NE(o, nullptr);
  // "Don't change": the copy is written, the object stays on the old project.
  std::string shown;
  Choose(dir_ + "/kept.hdp");
  AnswerOverwrite(2, &shown);
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
  EXPECT_NE(shown.find("Project 'song.HDP' is used by virtual projects!"), std::string::npos) << shown;
  EXPECT_TRUE(Exists(dir_ + "/kept.WAV"));
  EXPECT_EQ(o->ple_PI, p);
  // "Change": the object plays the new file from the same place.
  Choose(dir_ + "/moved.hdp");
  AnswerOverwrite(1, &shown);
  const LONG changes = vip->pi_Changes;
  EXPECT_EQ(SaveProjectAs(p, 0, 0, nullptr), 1);
  ProjektInfo* copy = o->ple_PI;
  ASSERT_NE(copy, p);
  ASSERT_TRUE(IsValidWaveProject(copy)) << "the new project stays open while the object plays it";
  made_.push_back(copy);
  EXPECT_EQ(strcasecmp(copy->pi_Name, "moved.HDP"), 0) << copy->pi_Name;
  EXPECT_EQ(o->ple_SI, FirstEntry<SampleInfo>(&copy->pi_Channels));
  EXPECT_EQ(o->ple_SourceStart, 500);
  EXPECT_EQ(channel->si_Users, 0) << "the old channel lost its user";
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  EXPECT_TRUE(IsValidWaveProject(p)) << "the old project stays open";
  // The VIP drops its object before the projects go.
  RemoveListEntry(o, &FirstEntry<SampleInfo>(&vip->pi_Channels)->si_ObjectCount);
  UnLockSample(o->ple_SI);
}

// Packed down to what an object plays, a hard-disk project saved with its
// files under a new name: sox reads the new WAV, which holds the packed
// samples, and the object still plays the old project from the packed place.
TEST_F(FileCommandsTest, APackedHardDiskProjectIsSavedWithItsFilesUnderANewName) {
  if (std::system("sox --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  ProjektInfo* p = Make(PROJECT_WAVE, "long.HDP", 16, 2, 100000);
  ProjektInfo* vip = Make(PROJECT_VIP, "pack.VIP");
  ASSERT_TRUE(p && vip);
  auto value = [](LONG i) { return static_cast<LONG>(i * 3 % 30000 - 15000); };
  Fill(p, [&](LONG i) { return static_cast<float>(value(i)); });
  PlayListEntry* o = PlaceObject(FirstEntry<SampleInfo>(&vip->pi_Channels), p, FirstEntry<SampleInfo>(&p->pi_Channels),
                                 0, 1000, 50000);
  ASSERT_NE(o, nullptr);
  const LONG packed = 1000 + 2 * kUnusedMaterialMargin;
  ASSERT_EQ(RemoveUnusedMaterial(p), packed);
  EXPECT_EQ(o->ple_SourceStart, kUnusedMaterialMargin);
  ASSERT_EQ(SaveProjectWithFiles(p, (dir_ + "/packed.hdp").c_str()), 1);
  const std::string wav = dir_ + "/packed.WAV";
  auto soxi = [&](const char* option) {
    std::string out;
    if (FILE* f = popen(("sox --i " + std::string(option) + " '" + wav + "' 2>/dev/null").c_str(), "r")) {
      char line[64] = "";
      if (std::fgets(line, sizeof line, f)) out = line;
      pclose(f);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
    return out;
  };
  EXPECT_EQ(soxi("-s"), std::to_string(packed));
  EXPECT_EQ(soxi("-c"), "1");
  EXPECT_EQ(soxi("-r"), "44100");
  const Wav w = ReadWav(wav);
  ASSERT_EQ(w.data.size(), 2u * packed);
  for (LONG k : {LONG{0}, kUnusedMaterialMargin, packed - 1})
    EXPECT_EQ(Sample16(w.data, static_cast<size_t>(k)), value(50000 - kUnusedMaterialMargin + k)) << k;
  EXPECT_EQ(o->ple_PI, p) << "without asking, the object stays on the open project";
  RemoveListEntry(o, &FirstEntry<SampleInfo>(&vip->pi_Channels)->si_ObjectCount);
  UnLockSample(o->ple_SI);
}

TEST_F(FileCommandsTest, AHardDiskProjectIsSavedUnderANewNameOnlyWhereItFits) {
  ProjektInfo* p = Make(PROJECT_WAVE, "song.HDP", 16, 2);
  ASSERT_NE(p, nullptr);
  Fill(p, [](LONG i) { return static_cast<float>(i); });
  const ULONGLONG needed = GetProjectDiskSize(p);
  ASSERT_GT(needed, 8000u);
  struct Restore {
    ~Restore() { trelvo::test::SetFreeSpaceOverride(~0ULL); }
  } restore;
  // Short by one byte: the warning; Cancel writes nothing.
  trelvo::test::SetFreeSpaceOverride(needed + 999);
  std::string shown;
  AnswerOverwrite(2, &shown);
  EXPECT_EQ(SaveProjectWithFiles(p, (dir_ + "/full.hdp").c_str()), 0);
  EXPECT_NE(shown.find("Bytes space on disk!"), std::string::npos) << shown;
  EXPECT_FALSE(Exists(dir_ + "/full.WAV"));
  // "Other Directory": the name chosen then is checked again and written.
  std::filesystem::create_directories(dir_ + "/roomy");
  AnswerOverwrite(1, &shown);
  host::test::FileDialogAnswer answer;
  answer.files = {dir_ + "/roomy/copy.hdp"};
  answer.script = [&](HWND) { trelvo::test::SetFreeSpaceOverride(needed + 1000); };
  host::test::PushFileDialogAnswer(answer);
  host::test::TakeFileDialogRecords();
  EXPECT_EQ(SaveProjectWithFiles(p, (dir_ + "/full.hdp").c_str()), 1);
  const auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Choose name for Wave Project...");
  EXPECT_NE(records[0].filter.find("*.hdp"), std::string::npos);
  EXPECT_FALSE(Exists(dir_ + "/full.WAV"));
  EXPECT_EQ(ReadWav(dir_ + "/roomy/copy.WAV").data.size(), 8000u);
  // Enough room (exactly the need and the reserve): no question.
  EXPECT_EQ(SaveProjectWithFiles(p, (dir_ + "/fits.hdp").c_str()), 1);
  EXPECT_TRUE(Exists(dir_ + "/fits.WAV"));
}

TEST_F(FileCommandsTest, FloatProjectsExportToIntegerWavs) {
  // No dither noise (the program's start-up fills the table; the values
  // below are those of a quiet table).
  std::memset(g_DitherNoise, 0, sizeof g_DitherNoise);
  ProjektInfo* p = Make(PROJECT_WAVE, "float.RAP", 32);
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(FirstEntry<SampleInfo>(&p->pi_Channels)->si_BytesPerSample, 4);
  Fill(p, [](LONG i) { return i == 0 ? 0.5f : i == 1 ? -0.25f : i == 2 ? 2.0f : i == 3 ? 0.1f : 0.0f; });
  // The peak of 2.0 exports the project at half level; without dither 16
  // bits are rounded, 20 and 24 bits share the 3-byte samples of the 24-bit
  // conversion (and the format block's 24 bits).
  const LONG dither = g_Settings.DitherFlags;
  g_Settings.DitherFlags = 1;
  const struct {
    LONG bits;
    int fileBits;
    LONG first, second, clipped, small;
  } cases[] = {
      {16, 16, 8192, -4096, 32767, 1638},
      {20, 24, 2097152, -1048576, 8388352, 419430},
      {24, 24, 2097152, -1048576, 8388352, 419430},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bits);
    const std::string path = dir_ + "/out" + std::to_string(c.bits) + ".wav";
    ASSERT_EQ(ExportFloatProjectAsInteger(p, c.bits, path.c_str()), 1);
    const Wav w = ReadWav(path);
    EXPECT_EQ(w.tag, 1);
    EXPECT_EQ(w.bits, c.fileBits);
    const bool wide = c.bits > 16;
    ASSERT_EQ(w.data.size(), 4000u * (wide ? 3 : 2));
    auto at = [&](size_t i) { return wide ? Sample24(w.data, i) : Sample16(w.data, i); };
    EXPECT_EQ(at(0), c.first);
    EXPECT_EQ(at(1), c.second);
    EXPECT_EQ(at(2), c.clipped);
    EXPECT_EQ(at(3), c.small);
  }
  g_Settings.DitherFlags = dither;
  // The command asks for the file with the bit depth in the name.
  host::test::TakeFileDialogRecords();
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  Press(p, ID_EXPORT_FLOAT_24);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "float24.WAV");
  EXPECT_EQ(records[0].title, "Export Sample...");
  // Integer projects are not exported this way.
  ProjektInfo* integer = Make(PROJECT_WAVE, "int.RAP", 16);
  ASSERT_NE(integer, nullptr);
  EXPECT_EQ(ExportFloatProjectAsInteger(integer, 16, (dir_ + "/int.wav").c_str()), 0);
  EXPECT_FALSE(Exists(dir_ + "/int.wav"));
}

TEST_F(FileCommandsTest, AVipTooLongForA2GbRenderingIsCutAfterTheMessage) {
  EXPECT_TRUE(VipRenderFits(268435328));
  EXPECT_FALSE(VipRenderFits(268435329));
  // Frames rendered: float values (4 bytes) and 16-bit ones (2 bytes).
  const struct {
    LONGLONG frames;
    LONG bytes;
    LONG rendered;
  } cuts[] = {
      {0, 4, 0},           {-5, 4, 0},          {1, 4, 1},                 {268435328, 4, 268435328}, {268435329, 4, 268435328},
      {300000000, 4, 268435328}, {300000000, 2, 300000000}, {536870656, 2, 536870656}, {536870657, 2, 536870656},
  };
  for (const auto& c : cuts) {
    SCOPED_TRACE(c.frames);
    EXPECT_EQ(VipRenderFrames(c.frames, c.bytes), c.rendered);
  }
  ProjektInfo* v = Make(PROJECT_VIP, "long");
  ASSERT_NE(v, nullptr);
  v->pi_Length = 300000000;
  host::test::TakeMessageBoxRecords();
  host::test::TakeFileDialogRecords();
  Press(v, ID_EXPORT_FLOAT_16);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "The resulting file cannot have a size larger than 2 GB.\nThe audio length will be truncated.");
  // The export goes on with the cut length: the file is asked for.
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  // One that fits with the render's run-on of "StudioBuffer" frames asks
  // without the message; one frame more is cut.
  v->pi_Length = 268435328 - g_Settings.StudioBuffer;
  Press(v, ID_EXPORT_FLOAT_16);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
  v->pi_Length += 1;
  Press(v, ID_EXPORT_FLOAT_16);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 1u);
}

TEST_F(FileCommandsTest, SavingAsATemplateStartsInTheTemplateFolder) {
  ProjektInfo* v = Make(PROJECT_VIP, "song");
  ASSERT_NE(v, nullptr);
  char folder[MAX_PATH];
  GetTemplateFolder(folder);
  ASSERT_NE(std::string(folder).find("BaseProjects"), std::string::npos);
  // The folder lies beside the program, where the host may keep it in its
  // store: it is looked at through the host's paths.
  auto where = [&folder] { return host::ToHostPath(folder, host::PathUse::Read); };
  std::error_code ec;
  std::filesystem::remove_all(where(), ec);
  host::test::TakeFileDialogRecords();
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  Press(v, ID_SAVE_AS_TEMPLATE);
  EXPECT_TRUE(std::filesystem::is_directory(where()));
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].initialDir, std::string(folder));
  // Cancelled: the project stays in the template folder under its name.
  EXPECT_STREQ(v->pi_Folder, folder);
  EXPECT_STREQ(v->pi_Name, "song");
  std::filesystem::remove_all(where(), ec);
  // Not for a wave-edit VIP.
  v->pi_Status |= PS_STANDS_FOR_WAVE;
  EXPECT_EQ(SaveProjectAsTemplate(v), 0);
}

// A WAV edited as objects: Save renders the arrangement back into the file;
// an unchanged VIP only brings the file's markers up to date.
TEST_F(FileCommandsTest, AWaveEditVipIsSavedByRenderingItsArrangementIntoItsWaveFile) {
  const std::string wav = dir_ + "/edited.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 0.25 sine 440 gain -6").c_str()), 0);
  const Wav before = ReadWav(wav);
  ASSERT_EQ(before.channels, 2);
  const size_t frames = before.data.size() / 4;
  ASSERT_GT(frames, 5000u);
  ProjektInfo* opened = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(opened, nullptr);
  // Edited as objects, as the mode switch of the Project Properties does.
  ProjektInfo* vip = nullptr;
  ASSERT_EQ(SwitchWaveEditMode(opened, 1, &vip), 1);
  ASSERT_NE(vip, nullptr);
  made_.push_back(vip);
  ProjektInfo* wave = GetVipWaveProject(vip);
  ASSERT_NE(wave, nullptr);
  // Nothing changed: the file keeps its samples and gets the marker.
  ASSERT_NE(NewCursorEntry(vip, 2000, "Verse"), nullptr);
  vip->pi_Changes = 0;
  Press(vip, ID_SAVE_PROJECT);
  const Wav committed = ReadWav(wav);
  EXPECT_EQ(committed.data, before.data);
  EXPECT_TRUE(committed.hasCue);
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  // Silence over 1000 frames from 3000 in the arrangement: Save writes it
  // into the WAV itself.
  ASSERT_EQ(InsertSilenceIntoVip(vip, 3000, 1000, 1), 1);
  ASSERT_NE(vip->pi_Changes, 0);
  Press(vip, ID_SAVE_PROJECT);
  const Wav after = ReadWav(wav);
  ASSERT_EQ(after.channels, 2);
  ASSERT_EQ(after.bits, 16);
  ASSERT_EQ(after.data.size(), before.data.size());
  for (size_t f = 3000; f < 4000; ++f) ASSERT_EQ(Sample16(after.data, 2 * f), 0) << f;
  bool sound = false;
  for (size_t f = 100; f < 2900; ++f) sound = sound || std::abs(Sample16(after.data, 2 * f)) > 1000;
  EXPECT_TRUE(sound);
  EXPECT_TRUE(after.hasCue);
  EXPECT_EQ(vip->pi_Changes, 0);
  // The VIP goes on with the file written.
  ProjektInfo* now = GetVipWaveProject(vip);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->pi_Length, static_cast<LONG>(frames));
  EXPECT_FALSE(Exists(dir_ + "/edited_.wav"));
  DeleteProjekt(vip);
  made_.pop_back();
  if (IsValidWaveProject(now)) CloseProject(now);
}

// Save As of a WAV edited as objects: the dialog offers the file's own
// name and format; the arrangement is rendered into the file of the name
// typed (with the wave extension), which the VIP then stands for and is
// named after; the old file keeps its bytes. An existing file is only
// replaced after the question.
TEST_F(FileCommandsTest, SaveAsOfAWaveEditVipWritesTheTypedFileAndLeavesTheOldOne) {
  const std::string wav = dir_ + "/edited.wav";
  ASSERT_EQ(std::system(("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 0.25 sine 440 gain -6").c_str()), 0);
  const std::string original = host::test::ReadWholeFile(wav);
  const size_t frames = ReadWav(wav).data.size() / 4;
  ProjektInfo* opened = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(opened, nullptr);
  ProjektInfo* vip = nullptr;
  ASSERT_EQ(SwitchWaveEditMode(opened, 1, &vip), 1);
  ASSERT_NE(vip, nullptr);
  made_.push_back(vip);
  ASSERT_EQ(InsertSilenceIntoVip(vip, 3000, 1000, 1), 1);
  const LONG changes = vip->pi_Changes;
  ASSERT_NE(changes, 0);
  // A file of the name is there: "Cancel" keeps everything.
  ASSERT_TRUE(WriteText(dir_ + "/taken.WAV", "old"));
  std::string shown;
  Choose(dir_ + "/taken");
  AnswerOverwrite(2, &shown);
  host::test::TakeFileDialogRecords();
  Press(vip, ID_SAVE_PROJECT_AS);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "edited.wav");
  EXPECT_NE(records[0].filter.find("*.wav"), std::string::npos) << records[0].filter;
  EXPECT_NE(shown.find("already exist!"), std::string::npos);
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/taken.WAV"), "old");
  EXPECT_EQ(vip->pi_Changes, changes);
  EXPECT_EQ(std::string(vip->pi_Name).rfind("edited.", 0), 0u) << vip->pi_Name;

  // A file that cannot be written: the user is told, the VIP stays as it was.
  host::test::TakeMessageBoxRecords();
  Choose(dir_ + "/missing/renamed");
  Press(vip, ID_SAVE_PROJECT_AS);
  const auto told = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].text.find(dir_ + "/missing/renamed.WAV"), std::string::npos) << told[0].text;
  EXPECT_NE(told[0].text.find("Its folder does not exist"), std::string::npos) << told[0].text;
  EXPECT_EQ(vip->pi_Changes, changes);
  EXPECT_EQ(std::string(vip->pi_Name).rfind("edited.", 0), 0u) << vip->pi_Name;
  EXPECT_EQ(host::test::ReadWholeFile(wav), original);

  // Nor is a save in place that writes nothing (a compressed source is
  // never rendered back) taken for done.
  ProjektInfo* source = GetVipWaveProject(vip);
  ASSERT_NE(source, nullptr);
  source->pi_Flags |= 0x20000000;
  Press(vip, ID_SAVE_PROJECT);
  const auto kept = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(kept[0].text.find(wav), std::string::npos) << kept[0].text;
  EXPECT_EQ(vip->pi_Changes, changes);
  source->pi_Flags &= ~0x20000000u;

  Choose(dir_ + "/renamed");
  Press(vip, ID_SAVE_PROJECT_AS);
  EXPECT_EQ(host::test::ReadWholeFile(wav), original) << "the old file was changed";
  const Wav saved = ReadWav(dir_ + "/renamed.WAV");
  ASSERT_EQ(saved.channels, 2);
  ASSERT_EQ(saved.data.size(), frames * 4);
  for (size_t f = 3000; f < 4000; ++f) ASSERT_EQ(Sample16(saved.data, 2 * f), 0) << f;
  EXPECT_EQ(vip->pi_Changes, 0);
  EXPECT_EQ(std::string(vip->pi_Name).rfind("renamed.", 0), 0u) << vip->pi_Name;
  ProjektInfo* now = GetVipWaveProject(vip);
  ASSERT_NE(now, nullptr);
  SampleInfo* si = FirstEntry<SampleInfo>(&now->pi_Channels);
  ASSERT_TRUE(si && si->si_Extension);
  EXPECT_EQ(std::string(si->si_Extension->sf_Name), dir_ + "/renamed.WAV");
  DeleteProjekt(vip);
  made_.pop_back();
  if (IsValidWaveProject(now)) CloseProject(now);
}

TEST_F(FileCommandsTest, RenamingWritesTheNewFileBeforeTheOldOneGoes) {
  ProjektInfo* p = Make(PROJECT_WAVE, "first.RAP");
  ASSERT_NE(p, nullptr);
  ASSERT_EQ(SaveProjectInPlace(p, 0), 1);
  ASSERT_TRUE(WriteText(dir_ + "/first.ASC", "text"));
  p->pi_Changes = 3;
  // Cancelled: nothing changes.
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  Press(p, ID_RENAME_PROJECT);
  EXPECT_STREQ(p->pi_Name, "first.RAP");
  EXPECT_TRUE(Exists(dir_ + "/first.RAP"));

  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/second.wav");
  Press(p, ID_RENAME_PROJECT);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Rename project...");
  EXPECT_STREQ(p->pi_Name, "second.RAP");
  EXPECT_TRUE(Exists(dir_ + "/second.RAP"));
  EXPECT_FALSE(Exists(dir_ + "/first.RAP"));
  EXPECT_EQ(host::test::ReadWholeFile(dir_ + "/second.ASC"), "text");
  EXPECT_FALSE(Exists(dir_ + "/first.ASC"));
  // The project was saved under its new name.
  EXPECT_EQ(p->pi_Changes, 0);

  // A name that cannot be written keeps the old name and file.
  Choose(dir_ + "/missing/third.RAP");
  EXPECT_EQ(RenameProjectCommand(p), 0);
  EXPECT_STREQ(p->pi_Name, "second.RAP");
  EXPECT_TRUE(Exists(dir_ + "/second.RAP"));
}

TEST_F(FileCommandsTest, TheWaveExportWritesTheProjectInItsOwnFormat) {
  ProjektInfo* p = Make(PROJECT_WAVE, "first.RAP");
  ASSERT_NE(p, nullptr);
  Fill(p, [](LONG i) { return static_cast<float>(i - 2000); });
  NewCursorEntry(p, 10, "Intro");
  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/exported");
  Press(p, ID_EXPORT_WAVE);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "first.WAV");
  const Wav w = ReadWav(dir_ + "/exported.WAV");
  EXPECT_EQ(w.bits, 16);
  ASSERT_EQ(w.data.size(), 8000u);
  EXPECT_EQ(Sample16(w.data, 0), -2000);
  EXPECT_EQ(Sample16(w.data, 3999), 1999);
  EXPECT_TRUE(w.hasCue);
  // The project keeps its name and its file.
  EXPECT_STREQ(p->pi_Name, "first.RAP");
}

// "Copy as...": the range of a wave project in a WAV of the name chosen,
// opened as a project of its own; the source stays as it was.
TEST_F(FileCommandsTest, CopyAsWritesTheRangeAsAWavAndOpensIt) {
  ProjektInfo* p = Make(PROJECT_WAVE, "source.RAP");
  ASSERT_NE(p, nullptr);
  Fill(p, [](LONG i) { return static_cast<float>(i - 2000); });
  NewCursorEntry(p, 1500, "inside");
  NewCursorEntry(p, 3500, "outside");
  p->pi_RangeInfo.ri_Left = 2000;
  p->pi_RangeInfo.ri_Right = 1000;
  host::test::TakeFileDialogRecords();
  Choose(dir_ + "/part");
  Press(p, ID_COPY_AS);
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "source_copy.wav");
  const Wav w = ReadWav(dir_ + "/part.WAV");
  EXPECT_EQ(w.bits, 16);
  ASSERT_EQ(w.data.size(), 2000u);
  EXPECT_EQ(Sample16(w.data, 0), 1000 - 2000);
  EXPECT_EQ(Sample16(w.data, 999), 1999 - 2000);
  EXPECT_TRUE(w.hasCue) << "the marker inside the range goes along";
  ProjektInfo* copy = FindProject("part.WAV", FIND_WAVE, 0, nullptr);
  ASSERT_NE(copy, nullptr) << "the copy is open";
  made_.push_back(copy);
  EXPECT_EQ(copy->pi_Length, 1000);
  ASSERT_EQ(copy->pi_MarkerCount, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&copy->pi_Markers)->ple_StartZeit, 500);
  EXPECT_EQ(p->pi_Length, 4000);
  EXPECT_EQ(p->pi_MarkerCount, 2);
  // A cursor copies nothing; a cancelled dialog writes nothing.
  p->pi_RangeInfo.ri_Right = p->pi_RangeInfo.ri_Left;
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(CopyRangeAs(p), nullptr);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  p->pi_RangeInfo.ri_Right = 3000;
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_EQ(CopyRangeAs(p), nullptr);
  EXPECT_FALSE(Exists(dir_ + "/source_copy.wav"));
}

std::string gOpenedFolder;
bool RecordFolder(const char* folder) {
  gOpenedFolder = folder;
  return true;
}

TEST_F(FileCommandsTest, TheFolderEntriesOpenTheProjectFoldersWithABackslash) {
  SetFolderOpener(RecordFolder);
  const std::string hd = g_Settings.HDDirectory, ram = g_Settings.RamDirectory;
  std::snprintf(g_Settings.HDDirectory, sizeof g_Settings.HDDirectory, "C:\\Audio");
  std::snprintf(g_Settings.RamDirectory, sizeof g_Settings.RamDirectory, "C:\\Ram\\");
  ProjektInfo* p = Make(PROJECT_VIP, "song");
  ASSERT_NE(p, nullptr);
  gOpenedFolder.clear();
  Press(p, ID_OPEN_HD_FOLDER);
  EXPECT_EQ(gOpenedFolder, "C:\\Audio\\");
  Press(p, ID_OPEN_RAM_FOLDER);
  EXPECT_EQ(gOpenedFolder, "C:\\Ram\\");
  // No folder set: nothing is opened.
  g_Settings.RamDirectory[0] = '\0';
  gOpenedFolder.clear();
  EXPECT_FALSE(OpenProjectFolder(ID_OPEN_RAM_FOLDER));
  EXPECT_TRUE(gOpenedFolder.empty());
  SetFolderOpener(nullptr);
  std::snprintf(g_Settings.HDDirectory, sizeof g_Settings.HDDirectory, "%s", hd.c_str());
  std::snprintf(g_Settings.RamDirectory, sizeof g_Settings.RamDirectory, "%s", ram.c_str());
}

TEST_F(FileCommandsTest, AnExternalProgramGetsTheClosedProjectsSampleFile) {
  const std::string out = dir_ + "/args.txt";
  const std::string program = dir_ + "/editor";
  {
    std::FILE* f = std::fopen(program.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fprintf(f, "#!/bin/sh\nprintf '%%s\\n' \"$@\" > '%s.part'\nmv '%s.part' '%s'\n", out.c_str(), out.c_str(),
                 out.c_str());
    std::fclose(f);
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  }
  const std::string saved = g_Settings.ExternalProgramName1;
  std::snprintf(g_Settings.ExternalProgramName1, sizeof g_Settings.ExternalProgramName1, "%s", program.c_str());
  // Only a hard-disk project: a RAM project is not handed over.
  ProjektInfo* ram = Make(PROJECT_WAVE, "ram.RAP");
  ASSERT_NE(ram, nullptr);
  host::test::TakeFileDialogRecords();
  Press(ram, ID_EXTERNAL_PROGRAM_1);
  EXPECT_TRUE(host::test::TakeFileDialogRecords().empty());

  ProjektInfo* p = Make(PROJECT_WAVE, "edit.HDP", 16, 2);
  ASSERT_NE(p, nullptr);
  const std::string file = GetProjectFileName(p);
  // Its project file and overview go, so that the edited file opens fresh.
  ASSERT_EQ(SaveProjectInPlace(p, 0), 1);
  ASSERT_TRUE(Exists(dir_ + "/edit.HDP"));
  ASSERT_TRUE(WriteText(dir_ + "/edit.H0", "old overview"));
  Choose(program);
  Press(p, ID_EXTERNAL_PROGRAM_1);
  EXPECT_FALSE(Exists(dir_ + "/edit.HDP"));
  EXPECT_FALSE(Exists(dir_ + "/edit.H0"));
  EXPECT_TRUE(Exists(file));
  auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].fileName, "editor");
  EXPECT_FALSE(IsValidWaveProject(p));
  made_.erase(std::remove(made_.begin(), made_.end(), p), made_.end());
  for (int i = 0; i < 300 && !Exists(out); ++i) Sleep(10);
  EXPECT_EQ(host::test::ReadWholeFile(out), file + "\n");
  std::snprintf(g_Settings.ExternalProgramName1, sizeof g_Settings.ExternalProgramName1, "%s", saved.c_str());
}

}  // namespace

namespace {

// A VIP file as the project writer leaves it, reduced to what the delete
// dialog reads: "file" records (folder, name, full path) in a "phys" list.
std::string VipFileWith(const std::vector<std::array<std::string, 3>>& records) {
  auto le32 = [](size_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
  };
  std::string phys = "phys";
  for (const auto& r : records) {
    std::string rec(520, '\0');
    rec.replace(0, r[0].size(), r[0]);
    rec.replace(130, r[1].size(), r[1]);
    rec.replace(260, r[2].size(), r[2]);
    phys += "file" + le32(rec.size()) + rec;
  }
  const std::string list = "LIST" + le32(phys.size()) + phys;
  const std::string form = "QUIB" + list;
  return "RIFF" + le32(form.size()) + form;
}

TEST_F(FileCommandsTest, ProjectInformationCountsChannelsAndTracksInWords) {
  // One interleaved stereo record, and a project of two mono records.
  ProjektInfo* stereo = Make(PROJECT_WAVE, "stereo.RAP", 16, 1 | SI_STEREO);
  ASSERT_NE(stereo, nullptr);
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 48000;
  params.pp_Sample.sp_Length = 100;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = 1;
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "%s", "pair.RAP");
  std::snprintf(params.pp_Folder, sizeof params.pp_Folder, "%s/", dir_.c_str());
  ProjektInfo* pair = CreateProjekt(&params);
  ASSERT_NE(pair, nullptr);
  made_.push_back(pair);
  ProjektInfo* vip = Make(PROJECT_VIP, "one.VIP");
  ASSERT_NE(vip, nullptr);
  ASSERT_EQ(vip->pi_Mode, 1);
  const struct {
    ProjektInfo* project;
    const char* shown;
  } cases[] = {{stereo, "44100 Hz, 2 channels"}, {pair, "48000 Hz, 2 channels"}, {vip, "44100 Hz, 1 track"}};
  for (const auto& c : cases) {
    std::string format;
    host::test::PushDialogScript(IDD_PROJECT_INFORMATION, [&](HWND d) {
      char buf[256];
      GetDlgItemText(d, IDC_INFO_FORMAT, buf, sizeof buf);
      format = buf;
      host::test::ClickButton(d, IDCANCEL);
    });
    Press(c.project, ID_PROJECT_INFORMATION);
    EXPECT_EQ(format, c.shown);
  }
}

TEST_F(FileCommandsTest, ProjectInformationLiftsTheReadOnlyFlagAndTextCommentsOpenTheCommentDialog) {
  ProjektInfo* p = Make(PROJECT_WAVE, "info.RAP");
  ASSERT_NE(p, nullptr);
  p->pi_Status |= PS_READ_ONLY;
  std::string kind, length, format;
  host::test::PushDialogScript(IDD_PROJECT_INFORMATION, [&](HWND d) {
    char buf[256];
    GetDlgItemText(d, IDC_INFO_KIND, buf, sizeof buf);
    kind = buf;
    GetDlgItemText(d, IDC_INFO_FORMAT, buf, sizeof buf);
    format = buf;
    GetDlgItemText(d, IDC_INFO_LENGTH, buf, sizeof buf);
    length = buf;
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_INFO_READ_ONLY), BST_CHECKED);
    CheckDlgButton(d, IDC_INFO_READ_ONLY, BST_UNCHECKED);
    host::test::ClickButton(d, IDOK);
  });
  Press(p, ID_PROJECT_INFORMATION);
  EXPECT_EQ(kind, "RAM wave project");
  EXPECT_EQ(format, "44100 Hz, 1 channel");
  EXPECT_EQ(length.rfind("4000 samples", 0), 0u) << length;
  EXPECT_FALSE(p->pi_Status & PS_READ_ONLY) << "OK takes the box into the project";
  // Cancel changes nothing.
  host::test::PushDialogScript(IDD_PROJECT_INFORMATION, [](HWND d) {
    CheckDlgButton(d, IDC_INFO_READ_ONLY, BST_CHECKED);
    host::test::ClickButton(d, IDCANCEL);
  });
  Press(p, ID_PROJECT_INFORMATION);
  EXPECT_FALSE(p->pi_Status & PS_READ_ONLY);
  bool comment = false;
  host::test::PushDialogScript(IDD_PROJECT_COMMENT, [&](HWND d) {
    comment = true;
    host::test::ClickButton(d, IDCANCEL);
  });
  Press(p, ID_TEXT_COMMENTS);
  EXPECT_TRUE(comment);
  // Both entries are always enabled.
  for (UINT id : {ID_PROJECT_INFORMATION, ID_TEXT_COMMENTS}) {
    doc_.m_project = p;
    ItemState ui(id);
    ui.enabled = false;
    doc_.OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    EXPECT_TRUE(ui.touched() && ui.enabled) << id;
  }
}

TEST_F(FileCommandsTest, DeletingAVipListsItsOwnFolderFirstAndDeletesOnlyTheMarkedFiles) {
  const std::string own = dir_ + "/vip", other = dir_ + "/elsewhere";
  std::filesystem::create_directories(own);
  std::filesystem::create_directories(other);
  ASSERT_TRUE(WriteText(own + "/take1.WAV", "aaaa"));
  ASSERT_TRUE(WriteText(own + "/take1.HDP", "p"));
  ASSERT_TRUE(WriteText(own + "/take1.H0", "o"));
  ASSERT_TRUE(WriteText(other + "/loop.wav", "bbbbbbbb"));
  ASSERT_TRUE(WriteText(own + "/moved.wav", "cc"));
  const std::string vip = own + "/song.VIP";
  const std::string bytes = VipFileWith({{other + "/", "loop.wav", ""},
                                         {own, "take1.HDP", ""},
                                         {dir_ + "/gone", "moved.wav", ""},
                                         {"", "", dir_ + "/missing.wav"}});
  {
    std::FILE* f = std::fopen(vip.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
  ASSERT_TRUE(WriteText(own + "/song_bak.VIP", "backup"));
  std::vector<VipAudioFile> files = ListVipAudioFiles(vip.c_str());
  ASSERT_EQ(files.size(), 3u);
  // The hard-disk project is listed by its WAV; a file of a moved folder is
  // found beside the VIP; both lie in its folder and come first, marked.
  auto name = [](const VipAudioFile& f) { return std::filesystem::path(f.path).filename().string(); };
  EXPECT_EQ(name(files[0]), "take1.WAV");
  EXPECT_TRUE(files[0].marked);
  EXPECT_EQ(files[0].bytes, 4u);
  EXPECT_EQ(name(files[1]), "moved.wav");
  EXPECT_TRUE(files[1].marked);
  EXPECT_EQ(name(files[2]), "loop.wav");
  EXPECT_FALSE(files[2].marked) << "files elsewhere are offered unmarked";
  files[1].marked = false;
  DeleteVipWithFiles(vip.c_str(), files);
  EXPECT_FALSE(Exists(vip));
  EXPECT_FALSE(Exists(own + "/song_bak.VIP"));
  for (const char* gone : {"/take1.WAV", "/take1.HDP", "/take1.H0"}) EXPECT_FALSE(Exists(own + gone)) << gone;
  EXPECT_TRUE(Exists(own + "/moved.wav")) << "an unmarked file stays";
  EXPECT_TRUE(Exists(other + "/loop.wav"));
  // A file that is not a VIP lists nothing.
  ASSERT_TRUE(WriteText(own + "/text.VIP", "not a project"));
  EXPECT_TRUE(ListVipAudioFiles((own + "/text.VIP").c_str()).empty());
}

}  // namespace
