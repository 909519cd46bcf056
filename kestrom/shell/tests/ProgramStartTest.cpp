// The program as a whole, in this process: the single-instance rule, the
// start-up in its order up to the main loop with a song named on the
// command line, saving it, and the end with the preferences written.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Handles.h"
#include "host/kernel/Modules.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Sync.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/audiofiles/AudioFileRecords.h"
#include "kestrom/audiofiles/AudioWindow.h"
#include "kestrom/engine/EngineServices.h"
#include "kestrom/engine/Environment.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/Preferences.h"
#include "kestrom/platform/MenuBar.h"
#include "host/user/Menus.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/tests/SongFiles.h"
#include "kestrom/song/EventCells.h"
#include "kestrom/song/NewSong.h"
#include "kestrom/song/SongBlock.h"
#include "kestrom/song/SeqTree.h"
#include "kestrom/song/SongFile.h"

namespace {

std::vector<std::string> gAlerts;

// What the running program showed, read by a job inside its main loop.
struct Seen {
  bool ran = false;
  std::string frameClass, frameTitle;
  bool client = false, status = false;
  std::string documentName;
  bool liveSong = false;
  int busy = -1;
  int32_t songSize = 0;
  int32_t saveResult = -1;
  int modifiedAfterSave = -1;
  int32_t editedSize = 0, revertedSize = 0, revertResult = -1;
  bool liveAfterRevert = false;
  int32_t failedRevertResult = 0;
  bool keptAfterFailedRevert = false;
};
Seen gSeen;

void LookAndQuit(intptr_t, intptr_t, intptr_t) {
  gSeen.ran = true;
  char text[256] = {};
  HWND frame = FrameWindow();
  GetClassName(frame, text, sizeof text);
  gSeen.frameClass = text;
  GetWindowText(frame, text, sizeof text);
  gSeen.frameTitle = text;
  gSeen.client = MdiClientWindow() != nullptr;
  gSeen.status = StatusBarWindow() != nullptr;
  if (Handle doc = CurrentDocument()) {
    gSeen.documentName = Doc(doc)->fileSpec.name;
    uint8_t* song = CurrentSong();
    gSeen.liveSong = song && GetU32(song) == kSongMagic;
    if (gSeen.liveSong) {
      gSeen.busy = SongBusy(song);
      gSeen.songSize = GetTrueSongSize(song);
      song[SongField::Modified] |= 1;
      gSeen.saveResult = SaveCommand(0);
      gSeen.modifiedAfterSave = song[SongField::Modified] & 1;
      // An edit, then Revert (its default answer): the song of the file again.
      StructLock();
      uint8_t* entry = NewSeqSlot();
      StructUnlock();
      if (entry) song[SongField::Modified] |= 1;
      gSeen.editedSize = GetTrueSongSize(song);
      gSeen.revertResult = RevertDocument(doc);
      uint8_t* reverted = CurrentSong();
      gSeen.liveAfterRevert = reverted && GetU32(reverted) == kSongMagic;
      if (gSeen.liveAfterRevert) gSeen.revertedSize = GetTrueSongSize(reverted);
      // A revert whose read fails leaves the song as it is.
      char buffer[2 * kFileSpecField] = {};
      FileSpec fileSpec = Doc(doc)->fileSpec;
      const std::string path = FSpGetPath(&fileSpec, buffer);
      CloseHandle(Doc(doc)->file);
      Doc(doc)->file = CreateFile(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      gSeen.failedRevertResult = RevertDocument(doc);
      CloseHandle(Doc(doc)->file);
      Doc(doc)->file = CreateFile(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
      gSeen.keptAfterFailedRevert = CurrentSong() == reverted && reverted && GetU32(reverted) == kSongMagic &&
                                    GetTrueSongSize(reverted) == gSeen.revertedSize;
    }
  }
  QuitApplication(0);
}

// A song with two sequences of notes, written as a song file.
std::string WriteSongFile(const std::string& path) { return kestrom::testing::WriteNoteSongFile(path, 2, 10); }

// A song whose audio track places region 0 of FOLDER/tone.wav (1000 frames)
// once; its region 1 is placed nowhere. The stored use counts are stale
// (0 and 3), as in a song saved before any play.
void WriteAudioSongFile(const std::string& path, const std::string& folder) {
  namespace AF = AudioFileField;
  namespace RF = RegionField;
  const int32_t size = 200000;
  Handle h = NewHandleClear(size);
  uint8_t* block = reinterpret_cast<uint8_t*>(h->data);
  AttachSongBlock(block, size);
  NewEmptySong();
  CompleteEnvironment();
  PrepareSongAudio();
  uint8_t* env = NewEnvObject(17, -1);
  ASSERT_NE(env, nullptr);
  const int32_t object = static_cast<int32_t>(env - TableStart(CurrentSong(), kEnvTable));
  GetEnvObject(object)[EnvField::Channel] = 0;
  Put16(GetTrackEntry(kRootFolder, 1) + 6, static_cast<uint16_t>(object));
  const int32_t id = NewAudioFileRec(nullptr, kNewAudioFileRecSize, true);
  ASSERT_GE(id, 0);
  uint8_t* r = GetAudioFile(id);
  std::strcpy(reinterpret_cast<char*>(r + AF::Name), "tone.wav");
  std::snprintf(reinterpret_cast<char*>(r + AF::Folder), 128, "%s/", folder.c_str());
  r[AF::Found] = 1;
  SetAF32(r, AF::Frames, 1000);
  SetAF32(r, AF::Rate, 44100);
  SetAF16(r, AF::Channels, 1);
  SetAF16(r, AF::Bits, 16);
  SetAF32(RegionOf(r, 0), RF::Length, 1000);
  SetAF16(r, AF::Next, -1);
  SetAF16(CurrentSong(), SongField::Word372, static_cast<int16_t>(id));
  ASSERT_EQ(AddRegion(id, 0, false), 1);
  Put16(GetRegionAt(id, 1) + RF::Uses, 3);
  const int32_t origin = static_cast<int32_t>(Get32(CurrentSong() + SongField::FolderOrigin)) - GetSeqStart(kRootFolder);
  StructLock();
  uint8_t* e = InsertEventCells(GetSeq(kRootFolder), 6, origin | kStatusRegionLaunch, 8);
  ASSERT_NE(e, nullptr);
  InitLaunchEvent(e, 1, kAudioRegionLaunch, object);
  Put16(e + 12, static_cast<uint16_t>(id));
  Put16(e + 18, 0);
  Put16(e + 22, 0);
  e[4] = 0;
  StructUnlock();
  std::string bytes(reinterpret_cast<char*>(block), static_cast<size_t>(GetTrueSongSize(block)));
  ClearCurrentSong();
  DisposeHandle(h);
  host::test::WriteWholeFile(path, bytes);
}

AudioCounts gOpenedCounts;
std::vector<int> gOpenedUses;
bool gCountsSeen = false;
void CountAndQuit(intptr_t, intptr_t, intptr_t) {
  gCountsSeen = CurrentSong() != nullptr;
  gOpenedCounts = CountAudioFiles();
  for (int g = 0; g < 2; ++g)
    if (uint8_t* region = GetRegionAt(0, g)) gOpenedUses.push_back(Get16(region + RegionField::Uses));
  QuitApplication(0);
}

// The quit flag of an earlier run in this process, and what that run left in
// the thread's queue (its WM_QUIT), go.
void ReadyForAnotherRun() {
  QuitFlag() = false;
  MSG msg;
  while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
  }
}

class ProgramStartTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    gAlerts.clear();
    kestrom::test::RecordAlerts(true);
    kestrom::test::SetAlertResponder([](const kestrom::test::AlertRecord& r) {
      gAlerts.push_back(r.text);
      return r.defaultButton;
    });
  }
  void TearDown() override {
    kestrom::test::SetAlertResponder(nullptr);
    kestrom::test::RecordAlerts(false);
  }
};

TEST_F(ProgramStartTest, ASecondInstanceSaysSoAndEnds) {
  HANDLE first = CreateMutex(nullptr, FALSE, kMutexName);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT), 0);
  EXPECT_EQ(gAlerts, std::vector<std::string>{"[1][This program is already running.][Exit]"});
  EXPECT_EQ(FrameWindow(), nullptr);
  CloseHandle(first);
}

TEST_F(ProgramStartTest, StartsWithTheSongOfTheCommandLineSavesItAndQuits) {
  const std::string path = Path("Start.MSP");
  const std::string bytes = WriteSongFile(path);
  const std::string prefs = host::LocatePath(PrefsFilePath()).real;
  std::filesystem::remove(prefs);
  gSeen = Seen{};
  ReadyForAnotherRun();
  PostJob(LookAndQuit, 0, 0, 0);
  std::string line = "\"" + path + "\"";
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT), 0);

  ASSERT_TRUE(gSeen.ran);
  EXPECT_EQ(gSeen.frameClass, "MdiFrame");
  EXPECT_EQ(gSeen.frameTitle, kFrameTitle);
  EXPECT_TRUE(gSeen.client);
  EXPECT_TRUE(gSeen.status);
  EXPECT_EQ(gSeen.documentName, "Start.MSP");
  EXPECT_TRUE(gSeen.liveSong);
  EXPECT_EQ(gSeen.busy, 0);  // attached to the engine and free to be played
  EXPECT_EQ(gSeen.songSize, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(gSeen.saveResult, 0);
  EXPECT_EQ(gSeen.modifiedAfterSave, 0);
  EXPECT_GT(gSeen.editedSize, static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(gSeen.revertResult, 0);
  EXPECT_TRUE(gSeen.liveAfterRevert);
  EXPECT_EQ(gSeen.revertedSize, static_cast<int32_t>(bytes.size()));
  EXPECT_NE(gSeen.failedRevertResult, 0);
  EXPECT_TRUE(gSeen.keptAfterFailedRevert);
  // The saved file is the song, whole.
  const std::string saved = host::test::ReadWholeFile(path);
  EXPECT_EQ(saved.size(), bytes.size());
  EXPECT_EQ(saved.substr(0, 4), bytes.substr(0, 4));
  EXPECT_FALSE(std::filesystem::exists(path + ".$$$"));
  // At the end the preferences of a first start were written whole.
  EXPECT_EQ(std::filesystem::file_size(prefs), static_cast<uintmax_t>(kPrefsSize));
  EXPECT_EQ(FrameWindow(), nullptr);
  EXPECT_EQ(DocumentList(), nullptr);
}

// What the start with a MIDI file showed.
struct ImportSeen {
  bool ran = false;
  std::string name;
  bool hasFile = true;
  bool liveSong = false;
  int busy = -1;
  std::vector<std::string> windowItems;  // the Window menu's songs and windows
};
ImportSeen gImport;

void LookAtImportAndQuit(intptr_t, intptr_t, intptr_t) {
  gImport.ran = true;
  if (Handle doc = CurrentDocument()) {
    gImport.name = Doc(doc)->fileSpec.name;
    gImport.hasFile = DocumentHasFile(doc);
    uint8_t* song = CurrentSong();
    gImport.liveSong = song && GetU32(song) == kSongMagic;
    if (song) gImport.busy = SongBusy(song);
  }
  // The Window menu: its commands, the song and the song's window.
  HMENU menu = MenuBar().windowMenu;
  char text[128];
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i) {
    const UINT id = GetMenuItemID(menu, i);
    if (id < static_cast<UINT>(kFirstMdiChildId) || id >= static_cast<UINT>(kFirstGlobalCommand)) continue;
    GetMenuString(menu, static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
    gImport.windowItems.push_back(text);
  }
  QuitApplication(0);
}

TEST_F(ProgramStartTest, AMidiFileOfTheCommandLineOpensAsANewSongNamedAfterIt) {
  const std::string path = Path("Tune.MID");
  const uint8_t smf[] = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k', 0, 0, 0, 12,
                         0x00, 0x90, 60, 100, 0x60, 0x80, 60, 0, 0x00, 0xFF, 0x2F, 0x00};
  host::test::WriteWholeFile(path, std::string(reinterpret_cast<const char*>(smf), sizeof smf));
  gImport = ImportSeen{};
  ReadyForAnotherRun();
  PostJob(LookAtImportAndQuit, 0, 0, 0);
  std::string line = "\"" + path + "\"";
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT), 0);
  ASSERT_TRUE(gImport.ran);
  EXPECT_EQ(gImport.name, "From Tune.MID");
  EXPECT_FALSE(gImport.hasFile);  // saving asks for a name: the MIDI file is never overwritten
  EXPECT_TRUE(gImport.liveSong);
  EXPECT_EQ(gImport.busy, 0);
  // The song once, and its one window once, named after the folder it shows.
  EXPECT_EQ(gImport.windowItems, (std::vector<std::string>{"From Tune.MID", "&1 From Tune Arrange"}));
}

// What the autoload start showed.
struct AutoloadSeen {
  bool ran = false;
  std::string name;
  bool hasFile = true;
  int32_t songSize = 0;
};
AutoloadSeen gAutoload;

void LookAtAutoloadAndQuit(intptr_t, intptr_t, intptr_t) {
  gAutoload.ran = true;
  if (Handle doc = CurrentDocument()) {
    gAutoload.name = Doc(doc)->fileSpec.name;
    gAutoload.hasFile = DocumentHasFile(doc);
    if (uint8_t* song = CurrentSong()) gAutoload.songSize = GetTrueSongSize(song);
  }
  QuitApplication(0);
}

TEST_F(ProgramStartTest, WithoutACommandLineTheAutoloadSongOpensDetachedFromItsFile) {
  // The autoload song lies beside the program, which starts in its folder;
  // it is put where the host keeps what is written there.
  char module[1024] = {};
  GetModuleFileName(nullptr, module, sizeof module - 1);
  const std::string folder = std::filesystem::path(host::LocatePath(module).real).parent_path().string();
  const std::string autoload = host::ToHostPath((folder + "/AUTOLOAD.MSP").c_str(), host::PathUse::Write);
  const std::string bytes = WriteSongFile(autoload);
  gAutoload = AutoloadSeen{};
  ReadyForAnotherRun();
  PostJob(LookAtAutoloadAndQuit, 0, 0, 0);
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, const_cast<char*>(""), SW_SHOWDEFAULT), 0);
  std::filesystem::remove(autoload);
  ASSERT_TRUE(gAutoload.ran);
  // Not bound to its file: a save asks for a new name.
  EXPECT_EQ(gAutoload.name, "AUTOLOAD.MSP");
  EXPECT_FALSE(gAutoload.hasFile);
  EXPECT_EQ(gAutoload.songSize, static_cast<int32_t>(bytes.size()));
}

// The audio window's Info right after a song is opened, before any play:
// the placed region counts as used, the other does not.
TEST_F(ProgramStartTest, ASongOpenedCountsItsRegionUses) {
  ASSERT_EQ(std::system(("sox -n -r 44100 -b 16 -c 1 '" + Path("tone.wav") + "' synth 1000s sine 440 gain -6").c_str()),
            0);
  const std::string path = Path("Audio.MSP");
  WriteAudioSongFile(path, folder_);
  gCountsSeen = false;
  gOpenedCounts = AudioCounts{};
  gOpenedUses.clear();
  ReadyForAnotherRun();
  PostJob(CountAndQuit, 0, 0, 0);
  std::string line = "\"" + path + "\"";
  EXPECT_EQ(WinMain(GetModuleHandle(nullptr), nullptr, line.data(), SW_SHOWDEFAULT), 0);
  ASSERT_TRUE(gCountsSeen);
  const AudioCounts& c = gOpenedCounts;
  EXPECT_EQ((std::vector<int32_t>{c.files, c.usedFiles, c.regions, c.usedRegions}),
            (std::vector<int32_t>{1, 1, 2, 1}));
  EXPECT_EQ(gOpenedUses, (std::vector<int>{1, 0}));
}

}  // namespace
