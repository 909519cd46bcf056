// Saves and opens on a full disk, and what saves that a process ended in the
// middle of leave behind.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/base/Format.h"
#include "host/base/tests/DiskFull.h"
#include "host/kernel/Files.h"
#include "host/user/Input.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/app/ProgramResources.h"
#include "host/user/Dialog.h"
#include "trelvo/store/Overview.h"
#include "trelvo/store/Progress.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/WaveOutput.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

namespace fs = std::filesystem;

class FullDiskTest : public ProjectFileFixture {
 protected:
  static std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> v;
    for (auto& e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
  }
  static bool IsWriteFailure(const std::string& text) {
    return text.rfind("Write error in File ", 0) == 0 || text.rfind("DOS-Error: Length of file", 0) == 0;
  }
  // The id of a process that has ended.
  static pid_t EndedProcess() {
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
  }
  // The level-1 values of a 16-bit channel as a sample pointer reads them.
  static std::vector<SHORT> Level1(SampleInfo* si) {
    SampleInfo* level1 = si->si_Overview;
    std::vector<SHORT> v(static_cast<size_t>(level1->si_Length));
    VPointer* p = CreatePointer(level1, 0, 0, __FILE__, __LINE__, 0);
    EXPECT_NE(p, nullptr);
    if (!p) return {};
    for (SHORT& x : v) x = static_cast<SHORT>(ReadSample(p));
    FreeVPointer(p, __FILE__, __LINE__);
    return v;
  }
  // The level-1 values computed from the WAV's interleaved 16-bit samples.
  static std::vector<SHORT> Peaks(const std::string& wav) {
    std::string bytes = host::test::ReadWholeFile(wav);
    const size_t data = bytes.find("data") + 8;
    std::vector<SHORT> samples((bytes.size() - data) / 2);
    std::memcpy(samples.data(), bytes.data() + data, samples.size() * 2);
    std::vector<SHORT> out(samples.size() / 128 + 2);
    LONGLONG n = ComputeOverviewValues(samples.data(), 2, 2, static_cast<LONGLONG>(samples.size()), out.data());
    out.resize(static_cast<size_t>(n));
    // The level holds one pair per whole 128 frames; the tail joins the last.
    const size_t whole = samples.size() / 2 / 128 * 2;
    if (out.size() > whole) {
      for (size_t i = whole; i < out.size(); ++i) out[whole - 2 + i % 2] = std::max(out[whole - 2 + i % 2], out[i]);
      out.resize(whole);
    }
    return out;
  }
};

// Every kind of failing write (in the middle of the file, or of the buffer's
// last part at the close) is reported once with the write-error message; the
// old file stays as it was and nothing is left beside it.
TEST_F(FullDiskTest, ASaveOntoAFullDiskSaysSoAndKeepsTheOldFile) {
  host::test::DiskFullFolder disk("save-full");
  ProjektInfo* vip = MakeVip(2);
  ProjektInfo* ram = MakeRamWave("take", 300000, true);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(ram, nullptr);
  using Save = std::function<int(const char*)>;
  const Save saveVip = [&](const char* path) { return WriteProjectFile(vip, path, 0, 1); };
  const Save saveRam = [&](const char* path) { return WriteProjectFile(ram, path, 0, 1); };
  const Save exportWav = [&](const char* path) { return SaveWaveProjectAsWav(path, ram); };
  // What a whole save writes, for comparison.
  auto wholeSize = [&](const Save& save, const char* name) {
    EXPECT_EQ(save(Path(name).c_str()), 1);
    return ReadFile(Path(name)).size();
  };
  const size_t vipSize = wholeSize(saveVip, "whole.vip");
  const size_t ramSize = wholeSize(saveRam, "whole.rap");
  const size_t wavSize = wholeSize(exportWav, "whole.wav");
  ASSERT_LT(vipSize, 256u * 1024);  // all of it waits in the buffer until the close
  ASSERT_GT(ramSize, 1024u * 1024);
  struct Case {
    const Save* save;
    const char* name;
    size_t room;
    size_t size;
    bool atClose;  // the whole file fails when the buffer reaches the disk
  } cases[] = {
      {&saveVip, "song.vip", 0, vipSize, true},
      {&saveVip, "song.vip", 1024, vipSize, true},
      {&saveRam, "take.rap", 0, ramSize, false},
      {&saveRam, "take.rap", 400000, ramSize, false},
      {&exportWav, "take.wav", 600000, wavSize, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " with room for " + std::to_string(c.room) + " bytes");
    const std::string path = disk.Path(c.name);
    WriteFile(path, "the previous file");
    MessageTexts();
    disk.Fill(c.room);
    const int saved = (*c.save)(path.c_str());
    disk.Release();
    EXPECT_EQ(saved, 0);
    std::vector<std::string> texts = MessageTexts();
    ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
    const std::string prefix = "Write error in File " + path + "\nRequested: ";
    EXPECT_EQ(texts[0].rfind(prefix + (c.atClose ? std::to_string(c.size) + " Actual: " : ""), 0), 0u) << texts[0];
    // And says why.
    EXPECT_EQ(texts[0].substr(texts[0].size() - 18), "\nThe disk is full.") << texts[0];
    EXPECT_TRUE(ReadFile(path) == "the previous file");
    EXPECT_EQ(FilesIn(disk.Path()), std::vector<std::string>{c.name});
    // With room again the save goes through, and its folder is synced.
    host::test::TakeSyncedFolders();
    EXPECT_EQ((*c.save)(path.c_str()), 1);
    EXPECT_TRUE(MessageTexts().empty());
    EXPECT_EQ(ReadFile(path).size(), c.size);
    std::vector<std::string> synced = host::test::TakeSyncedFolders();
    EXPECT_NE(std::find(synced.begin(), synced.end(), disk.Path()), synced.end());
    std::remove(path.c_str());
  }
}

// A save the user stops with Escape in its progress fails as asked, with
// the old file kept and no word of a write error.
TEST_F(FullDiskTest, ASaveTheUserStopsIsNoWriteError) {
  ProjektInfo* ram = MakeRamWave("long", 300000, true);
  ASSERT_NE(ram, nullptr);
  const std::string path = Path("long.rap");
  WriteFile(path, "the previous file");
  SetForegroundWindow(g_MainFrame->m_hWnd);
  g_AbortCheckArmed = 1;
  std::vector<std::string> asked;
  for (int i = 0; i < 2; ++i)
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&asked](HWND d) {
      char text[1024];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, text, sizeof text);
      asked.push_back(text);
      host::test::ClickButton(d, 2);  // Cancel: stop
    });
  MessageTexts();
  // Escape is let go once the question waits for it.
  host::SetKeyState(VK_ESCAPE, true);
  std::thread releaser([] {
    for (int i = 0; i < 400 && !g_AbortAsking.load(); ++i) Sleep(5);
    host::SetKeyState(VK_ESCAPE, false);
  });
  const int saved = WriteProjectFile(ram, path.c_str(), 0, 1);
  releaser.join();
  const LONG stopped = g_KeepRunning.load();
  g_KeepRunning = 1;
  g_AbortCheckArmed = 0;
  EXPECT_EQ(saved, 0);
  EXPECT_EQ(stopped, 0);
  EXPECT_EQ(asked.size(), 2u);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_TRUE(ReadFile(path) == "the previous file");
  for (const std::string& name : FilesIn(dir_)) EXPECT_EQ(name.find("long.rap.~"), std::string::npos) << name;
}

// A WAV opened on a full disk: its overview file and its project file cannot
// be written. The open says so once, and nothing is left that the next open
// would take for whole: that one builds the overview again.
TEST_F(FullDiskTest, OpeningAWavOnAFullDiskReportsOnceAndLeavesNothingThatLooksWhole) {
  host::test::DiskFullFolder disk("open-full");
  const std::string wav = disk.Path("song.wav");
  ASSERT_EQ(Run("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 2 sine 440 sine 660 gain -4"), 0);
  const std::string before = ReadFile(wav);
  const std::vector<SHORT> peaks = Peaks(wav);
  MessageTexts();
  disk.Fill(0);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  std::vector<std::string> texts = MessageTexts();
  if (p) DeleteProjekt(p);
  std::vector<std::string> atClose = MessageTexts();
  disk.Release();
  ASSERT_EQ(texts.size(), 1u) << ::testing::PrintToString(texts);
  EXPECT_TRUE(IsWriteFailure(texts[0])) << texts[0];
  EXPECT_TRUE(atClose.empty()) << ::testing::PrintToString(atClose);
  EXPECT_TRUE(ReadFile(wav) == before);
  // No project file, no temporary file, and no overview of the trusted size.
  const std::string overview = disk.Path("song.H0");
  const size_t trusted = peaks.size() * 2;
  EXPECT_FALSE(fs::exists(overview) && fs::file_size(overview) == trusted);
  for (const std::string& name : FilesIn(disk.Path()))
    EXPECT_TRUE(name == "song.wav" || name == "song.H0") << name;

  p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(Level1(FirstEntry<SampleInfo>(&p->pi_Channels)), peaks);
  DeleteProjekt(p);
  EXPECT_EQ(fs::file_size(overview), trusted);
  EXPECT_TRUE(fs::exists(disk.Path("song.HDP")));
}

// An overview file of the right size whose values do not fit the WAV (left
// unwritten by a program that ended, or changed since) is built again.
TEST_F(FullDiskTest, AnOverviewThatDoesNotHoldUpIsBuiltAgain) {
  const std::string wav = dir_ + "/song.wav";
  ASSERT_EQ(Run("sox -n -b 16 -r 44100 -c 2 '" + wav + "' synth 1.5 sine 300 sine 500 gain -2"), 0);
  const std::vector<SHORT> peaks = Peaks(wav);
  ProjektInfo* p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  DeleteProjekt(p);
  const std::string overview = dir_ + "/song.H0";
  const std::string good = ReadFile(overview);
  ASSERT_EQ(good.size(), peaks.size() * 2);
  // The file that fits is taken as it is, not built again.
  const auto written = fs::last_write_time(overview) - std::chrono::hours(1);
  fs::last_write_time(overview, written);
  p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(Level1(FirstEntry<SampleInfo>(&p->pi_Channels)), peaks);
  DeleteProjekt(p);
  EXPECT_EQ(fs::last_write_time(overview), written);
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"all zero", std::string(good.size(), '\0')},
      {"the last value lost", good.substr(0, good.size() - 2) + std::string(2, '\0')},
      {"the first half lost", std::string(good.size() / 2, '\0') + good.substr(good.size() / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(overview, c.content);
    p = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Level1(FirstEntry<SampleInfo>(&p->pi_Channels)), peaks);
    DeleteProjekt(p);
    EXPECT_TRUE(ReadFile(overview) == good);
  }
  // A silent WAV's overview is all zero, and is trusted as it is.
  const std::string quiet = dir_ + "/quiet.wav";
  ASSERT_EQ(Run("sox -n -D -b 16 -r 44100 -c 2 '" + quiet + "' trim 0 1"), 0);
  p = LoadWaveProject(quiet.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  DeleteProjekt(p);
  const std::string quietOverview = dir_ + "/quiet.H0";
  const std::string zeros = ReadFile(quietOverview);
  ASSERT_FALSE(zeros.empty());
  EXPECT_EQ(zeros, std::string(zeros.size(), '\0'));
  const auto quietWritten = fs::last_write_time(quietOverview) - std::chrono::hours(1);
  fs::last_write_time(quietOverview, quietWritten);
  p = LoadWaveProject(quiet.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(p, nullptr);
  DeleteProjekt(p);
  EXPECT_EQ(fs::last_write_time(quietOverview), quietWritten);
  MessageTexts();
}

// The temporary files of saves that a process did not live to finish go at
// the next open of the project and at the next save or new sample file of
// any name in their folder; those of running processes and files of other
// names stay.
TEST_F(FullDiskTest, TheNextSaveOrOpenRemovesWhatEndedSavesLeftBehind) {
  const pid_t ended = EndedProcess();
  const std::string alive = host::Format("%lx", static_cast<unsigned long>(::getppid()));
  const std::string gone = host::Format("%lx", static_cast<unsigned long>(ended));
  auto leave = [&](const std::string& project) {
    for (const std::string& suffix : std::vector<std::string>{".~" + gone + "-0", ".~" + gone + "-1f",
                                                               ".~" + alive + "-3", ".~notes", ".~" + gone + "-x"})
      WriteFile(project + suffix, "half a project");
  };
  const std::vector<std::string> stay = {".~" + alive + "-3", ".~notes", ".~" + gone + "-x"};
  auto left = [&](const std::string& project) {
    std::vector<std::string> v;
    const std::string leaf = fs::path(project).filename().string();
    for (const std::string& name : FilesIn(dir_))
      if (name.rfind(leaf + ".~", 0) == 0) v.push_back(name.substr(leaf.size()));
    std::sort(v.begin(), v.end());
    return v;
  };
  std::vector<std::string> kept = stay;
  std::sort(kept.begin(), kept.end());

  // A save.
  ProjektInfo* vip = MakeVip(1);
  ASSERT_NE(vip, nullptr);
  const std::string song = Path("song.vip");
  leave(song);
  WriteFile(Path("other.vip.~" + gone + "-0"), "another project's");
  WriteFile(Path("mix.wav.~" + gone + "-a3"), "a half-written export");
  WriteFile(Path("mix.wav.~" + alive + "-a3"), "an export under way");
  ASSERT_EQ(WriteProjectFile(vip, song.c_str(), 0, 1), 1);
  EXPECT_EQ(left(song), kept);
  EXPECT_FALSE(fs::exists(Path("other.vip.~" + gone + "-0")));
  EXPECT_FALSE(fs::exists(Path("mix.wav.~" + gone + "-a3")));
  EXPECT_TRUE(fs::exists(Path("mix.wav.~" + alive + "-a3")));
  // Opening a project removes only what saves of that project left.
  WriteFile(Path("other.vip.~" + gone + "-0"), "another project's");
  // The open of a virtual project.
  leave(song);
  ProjektInfo* opened = Keep(OpenProject(song.c_str(), 0, 0, 1, 0));
  EXPECT_NE(opened, nullptr);
  EXPECT_EQ(left(song), kept);
  EXPECT_TRUE(fs::exists(Path("other.vip.~" + gone + "-0")));
  // The open of a WAV, for its project file.
  const std::string wav = Path("take.wav");
  ASSERT_EQ(Run("sox -n -b 16 -r 44100 -c 1 '" + wav + "' synth 0.2 sine 440"), 0);
  leave(Path("take.HDP"));
  ProjektInfo* wave = Keep(LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0));
  EXPECT_NE(wave, nullptr);
  EXPECT_EQ(left(Path("take.HDP")), kept);
  // A new sample file in the folder (a take, an overview).
  WriteFile(Path("old.vip.~" + gone + "-2"), "a save that ended with its process");
  WriteFile(Path("old.vip.~" + alive + "-2"), "a save under way");
  SampleParams p{};
  p.sp_Length = 1000;
  p.sp_Bits = 16;
  p.sp_CreationFlags = 2 | SI_ONE_CHANNEL;
  std::string take = Path("take2.H0");
  SampleInfo* si = CreateSample(nullptr, &p, take.data(), 1);
  ASSERT_NE(si, nullptr);
  EXPECT_TRUE(fs::exists(take));
  EXPECT_FALSE(fs::exists(Path("old.vip.~" + gone + "-2")));
  EXPECT_TRUE(fs::exists(Path("old.vip.~" + alive + "-2")));
  DeleteSample(nullptr, si);
  MessageTexts();
}

}  // namespace
