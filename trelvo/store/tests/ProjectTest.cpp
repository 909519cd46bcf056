/*
 * Creates and deletes RAM, virtual and hard disk projects and checks the records, counts and
 * memory they leave in the global root, then checks the file name helpers and the project type
 * table. The fixture tests work on shared globals (g_GlobalInfo, g_Settings, g_Colors,
 * g_AudioOutUnits), so a test that changes one of them beyond what the fixture rebuilds has to put
 * it back. A project made by CreateProjekt stays in those globals until DeleteProjekt. The plain
 * TEST cases at the end run without the fixture and set up what they need themselves.
 */
#include "trelvo/store/ProjektInfo.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include <cstring>
#include <string>
#include <vector>

#include "host/base/Config.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Files.h"
#include "host/kernel/Paths.h"
#include "host/kernel/Registry.h"
#include "trelvo/arrange/ProjectTypes.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/Locks.h"
#include "trelvo/store/Memory.h"
#include "trelvo/store/PageMemory.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/tests/ProjectFixture.h"

namespace {

class ProjectTest : public ProjectFixture {
 protected:
  // The record starts zeroed, so folder, template index and active tracks stay 0 or empty unless a
  // test fills them in. Length is in frames: a stereo record of 1000000 holds twice as many
  // samples.
  static ProjectParams Params(LONG kind, LONG length, LONG channels, DWORD creation, LONG bits = 16) {
    ProjectParams p{};
    p.pp_Kind = kind;
    p.pp_Channels = channels;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = length;
    p.pp_Sample.sp_Bits = bits;
    p.pp_Sample.sp_CreationFlags = creation;
    std::strcpy(p.pp_Name, "song");
    return p;
  }
  // One count per memory type, in type order, so two snapshots can be compared as a whole and a
  // difference shows at the index of the type that leaked.
  static std::vector<LONG> Counters() {
    std::vector<LONG> c;
    for (int i = 0; i < kMemTypeCount; ++i) c.push_back(GetMemTypeCount(i));
    return c;
  }
};

TEST_F(ProjectTest, SettingsDefaultsBuildTheRootWithItsBuiltInValues) {
  ASSERT_NE(g_GlobalInfo, nullptr);
  // The same two pages are what remains after the last project is deleted.
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 2);
  EXPECT_EQ(g_GlobalInfo->gi_PageLimit, 8);
  EXPECT_EQ(g_GlobalInfo->gi_FurtherWord, 15);
  const ProgramSettings& s = g_Settings;
  EXPECT_EQ(s.RamBuffer, 8192);
  EXPECT_EQ(s.StudioBuffer, 16384);
  EXPECT_EQ(s.TestBuffer, 32384);
  EXPECT_EQ(s.BufferNumber, 4);
  EXPECT_EQ(s.UndoLevels, 10);
  EXPECT_EQ(s.RecordSamplingrate, 44100);
  EXPECT_EQ(s.NewVipFlags, 82052u);
  EXPECT_EQ(s.CDPauseInSamples, 88200);
  EXPECT_EQ(s.CacheReadPageValue, 80);
  EXPECT_EQ(s.SyncSMPTEType, 4);
  EXPECT_FLOAT_EQ(s.DitherBits, 0.5f);
  EXPECT_EQ(s.TimeEditMaps[2][2], 10);
  EXPECT_EQ(g_Colors.ForeGround, RGB(243, 181, 65));
  EXPECT_EQ(g_Colors.OsciPeakColor2, RGB(240, 54, 11));
  // Only the end is compared, since the folder in front of it may differ from one machine to the
  // next.
  EXPECT_TRUE(EndsWithNoCase(s.TempFilePath, "Vexiotone\\"));
  // Without text 1080 the project files folder is "Audio\ProjectFiles\".
  EXPECT_TRUE(EndsWithNoCase(s.ProjectFilesDirectory, "Audio\\ProjectFiles\\"));
  EXPECT_TRUE(EndsWithNoCase(s.RamDirectory, "RAP\\"));
  EXPECT_STREQ(s.MP3EncoderPath, "");
  EXPECT_EQ(g_ProjectTypeTable[6].pt_Count, 4);
  EXPECT_EQ(g_ProjectTypeTable[0].pt_DerivedFlags, 546u);
}

TEST_F(ProjectTest, TheEncoderFolderComesFromTheRegistry) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyEx(HKEY_LOCAL_MACHINE, "SOFTWARE\\x3enc", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                           nullptr),
            ERROR_SUCCESS);
  const char folder[] = "C:\\Tools\\enc";
  // The size takes in the terminating zero, 13 bytes for 12 characters, as REG_SZ data must
  // include it.
  RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE*>(folder), sizeof folder);
  RegCloseKey(key);
  // The root already existed before the key was written, so it is torn down and built again to
  // make the settings read the registry.
  FreeGlobalInfo();
  ASSERT_NE(InitGlobalInfo(), 0);
  EXPECT_STREQ(g_Settings.MP3EncoderPath, "C:\\Tools\\enc\\x3enc.exe");
}

TEST_F(ProjectTest, ASkinsColoursWinOverTheBuiltInOnes) {
  // The skin folder lies beside the program: the file goes where the host
  // puts what is written there.
  const std::string skin = host::ProgramFolder() + "/bitmaps/vip.ini";
  // A colour in the file is a decimal COLORREF with red in the lowest byte, so 255 means RGB(255,
  // 0, 0). BackGround is not listed and must keep its built-in value.
  host::test::WriteWholeFile(host::ToHostPath(skin.c_str(), host::PathUse::Write), "[Colors]\r\nForeGround=255\r\n");
  ResetColorDefaults();
  EXPECT_EQ(g_Colors.ForeGround, RGB(255, 0, 0));
  EXPECT_EQ(g_Colors.BackGround, RGB(202, 213, 238));
  // The file has to go before the second reset, or the skin's colour would be read again and stay
  // in g_Colors for later tests.
  EXPECT_TRUE(DeleteFile(skin.c_str()));
  ResetColorDefaults();
  EXPECT_EQ(g_Colors.ForeGround, RGB(243, 181, 65));
}

TEST_F(ProjectTest, ARamWaveProjectAndItsOverviewChannels) {
  ProjectParams params = Params(PROJECT_WAVE, 1000000, 1, 1 | SI_STEREO);
  ProjektInfo* p = CreateProjekt(&params);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->pi_Tempo, 120.0);
  EXPECT_EQ(p->pi_Resolution, 384);
  EXPECT_EQ(p->pi_Beats, 4);
  EXPECT_EQ(p->pi_BeatUnit, 4);
  EXPECT_EQ(p->pi_TimeFormat, 1);
  EXPECT_EQ(p->pi_Displays, 1);
  EXPECT_EQ(p->pi_FileIndex, -1);
  EXPECT_EQ(p->pi_Edited, 1);
  EXPECT_STREQ(p->pi_FileExt, ".RAP");
  EXPECT_EQ(p->pi_Length, 1000000);
  EXPECT_EQ(p->pi_Mode, 1);
  EXPECT_EQ(p->pi_MixerChannelCount, 1);
  EXPECT_EQ(p->pi_Master.mc_FftCurve[1023], 1.0f);
  EXPECT_TRUE(IsValidWaveProject(p));
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  ASSERT_NE(si, nullptr);
  ASSERT_NE(si->si_Overview, nullptr);
  ASSERT_NE(si->si_Overview->si_Overview, nullptr);
  // si_Length counts the samples of both sides, hence the division by 2. Each overview level has
  // one frame for 128 of the level below, rounded down: 1000000 / 128 gives 7812, and 7812 / 128
  // gives 61.
  EXPECT_EQ(si->si_Length / 2, 1000000);
  EXPECT_EQ(si->si_Overview->si_Length / 2, 7812);
  EXPECT_EQ(si->si_Overview->si_Overview->si_Length / 2, 61);
  EXPECT_EQ(si->si_Overview->si_Level, 1);
  EXPECT_EQ(si->si_Overview->si_Overview->si_Level, 2);
  EXPECT_STREQ(si->si_Name, "S:  1");
  EXPECT_TRUE(IsValidSampleInfo(si));
  // An overview uses the same record type as its channel but does not count as a channel of the
  // project.
  EXPECT_FALSE(IsValidSampleInfo(si->si_Overview));
  EXPECT_EQ(FindProjectOfSampleInfo(si), p);
  DeleteProjekt(p);
  // The pointer is stale here, so the answer must come from what is registered and not from the
  // memory it points to.
  EXPECT_FALSE(IsValidWaveProject(p));
}

TEST_F(ProjectTest, AVirtualProjectGetsItsTracksFromTheTemplate) {
  ProjectParams params = Params(PROJECT_VIP, 44100 * 60, 4, 0);
  params.pp_TemplateIndex = 6;
  params.pp_ActiveTracks = 3;
  ProjektInfo* p = CreateProjekt(&params);
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(IsValidVip(p));
  EXPECT_STREQ(p->pi_FileExt, ".VIP");
  EXPECT_EQ(p->pi_Mode, 4);
  EXPECT_EQ(p->pi_Length, 44100 * 60);
  EXPECT_EQ(p->pi_ModeValue, 1);
  int i = 0;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t), ++i) {
    EXPECT_EQ(t->si_Flags & 0xFF, 0x81u);
    EXPECT_EQ(t->si_Overview, nullptr);
    // With 3 active tracks of 4, bit 0x1 is clear for tracks 0 to 2 and set for track 3.
    EXPECT_EQ((t->si_TrackFlags & 0x1) != 0, i >= 3);
  }
  DeleteProjekt(p);
  EXPECT_EQ(g_GlobalInfo->gi_VipCount, 0);
}

TEST_F(ProjectTest, DeletingAProjectGivesBackEveryByte) {
  // Warm the pools first: their blocks stay until the root goes.
  ProjectParams warm = Params(PROJECT_WAVE, 300000, 1, 1 | SI_STEREO);
  DeleteProjekt(CreateProjekt(&warm));
  // Taken after the warm-up project, because pool blocks obtained by the first project are kept
  // and would otherwise look like a leak.
  auto before = Counters();
  for (LONG kind : {PROJECT_WAVE, PROJECT_VIP}) {
    ProjectParams params = Params(kind, 300000, 2, kind == PROJECT_WAVE ? 1u : 0u);
    params.pp_TemplateIndex = 5;
    ProjektInfo* p = CreateProjekt(&params);
    ASSERT_NE(p, nullptr);
    DeleteProjekt(p);
  }
  EXPECT_EQ(Counters(), before);
  // A null project is survived and only leaves a line in the crash log.
  DeleteProjekt(nullptr);
  EXPECT_NE(CrashLog().find("No PI in DeleteProjekt"), std::string::npos);
}

// A refill on the playback thread reads its unit's project while it holds
// the play lock: the project's deletion waits for it, and afterwards no unit
// names the project (a later refill finds none instead of freed memory).
TEST_F(ProjectTest, DeletingAProjectWaitsForARefillAndLeavesNoUnitNamingIt) {
  ProjectParams params = Params(PROJECT_WAVE, 1000, 1, 1);
  ProjektInfo* p = CreateProjekt(&params);
  ASSERT_NE(p, nullptr);
  AudioOutUnit& stopped = g_AudioOutUnits[0];
  AudioOutUnit& other = g_AudioOutUnits[1];
  const AudioOutUnit savedStopped = stopped, savedOther = other;
  // Only the value of this pointer matters: it is not null and differs from the project being
  // deleted.
  ProjektInfo* elsewhere = reinterpret_cast<ProjektInfo*>(&other);
  stopped.pu_State = UNIT_STOPPED;
  stopped.pu_Project = p;
  other.pu_State = UNIT_STOPPED;
  other.pu_Project = elsewhere;
  // deletedDuringRefill starts out true, so the test fails if the thread never gets as far as
  // storing its answer.
  std::atomic<bool> holding{false}, deleted{false}, deletedDuringRefill{true};
  std::thread refill([&] {
    CPlayLock lock;
    holding = true;
    // Gives the deletion 200 ms to slip past the lock. The flag is read while the lock is still
    // held, since the lock is released only when the lambda ends.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    deletedDuringRefill = deleted.load();
  });
  while (!holding) std::this_thread::yield();
  DeleteProjekt(p);
  // Set only once DeleteProjekt has returned, so a deletion that waits for the lock leaves it
  // false at the moment the thread reads it.
  deleted = true;
  refill.join();
  EXPECT_FALSE(deletedDuringRefill) << "the project went while a refill held the play lock";
  EXPECT_EQ(stopped.pu_Project, nullptr);
  EXPECT_EQ(other.pu_Project, elsewhere) << "a unit of another project keeps it";
  // The units are global, so their saved contents go back for the tests that follow.
  stopped = savedStopped;
  other = savedOther;
}

TEST_F(ProjectTest, TheLastProjectLeavesTwoPages) {
  for (int i = 0; i < 3; ++i) ASSERT_NE(PageMemory(1), nullptr);
  // Two pages from the start plus the three just taken.
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 5);
  ProjectParams params = Params(PROJECT_WAVE, 1000, 1, 1);
  DeleteProjekt(CreateProjekt(&params));
  EXPECT_EQ(g_GlobalInfo->gi_PageCount, 2);
}

TEST_F(ProjectTest, TheSameHardDiskProjectIsFoundOpen) {
  ProjectParams params = Params(PROJECT_WAVE, 44100, 1, 2 | SI_WAV_FILE | SI_ONE_CHANNEL);
  std::strcpy(params.pp_Folder, dir_.c_str());
  std::strcpy(params.pp_Name, "take.HDP");
  ProjektInfo* p = CreateProjekt(&params);
  ASSERT_NE(p, nullptr);
  ProjectParams again = params;
  // Names are compared without regard to case. The second call returns the open project and the
  // count stays 1, so a single DeleteProjekt ends it.
  std::strcpy(again.pp_Name, "TAKE.hdp");
  EXPECT_EQ(CreateProjekt(&again), p);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, 1);
  DeleteProjekt(p);
}

TEST(FileNames, ExtensionsAndPaths) {
  struct Ext {
    const char* path;
    const char* ext;
    int force;
    // Without force an extension is added only where none exists; with force the existing one is
    // replaced. A dot in a folder name, as in x.y, is not taken for an extension, and both slash
    // and backslash end a folder.
    const char* want;
  } exts[] = {{"a.wav", ".HDP", 0, "a.wav"},  {"a.wav", ".HDP", 1, "a.HDP"},   {"a", ".HDP", 0, "a.HDP"},
              {"C:\\x.y\\a", ".H0", 1, "C:\\x.y\\a.H0"}, {"/t/s.WA1", ".W11", 1, "/t/s.W11"}};
  for (const Ext& e : exts) {
    char buf[MAX_PATH];
    std::strcpy(buf, e.path);
    SetExtension(buf, e.ext, e.force);
    EXPECT_STREQ(buf, e.want);
  }
  char out[MAX_PATH];
  MakePath("C:\\x", "y.wav", out);
  EXPECT_STREQ(out, "C:\\x\\y.wav");
  MakePath("C:\\x\\", "y.wav", out);
  EXPECT_STREQ(out, "C:\\x\\y.wav");
  // A separator is added unless the folder already ends in one, so an empty folder yields a path
  // that starts at the root.
  MakePath("", "y.wav", out);
  EXPECT_STREQ(out, "\\y.wav");
  MakePath("/tmp/", "y.wav", out);
  EXPECT_STREQ(out, "/tmp/y.wav");
  char drive[3], dir[MAX_PATH];
  // The whole text is taken as a folder: the last part is not split off as a file name, and a
  // closing backslash is added.
  SplitFolder("C:\\a", drive, dir);
  EXPECT_STREQ(drive, "C:");
  EXPECT_STREQ(dir, "\\a\\");
  char folder[MAX_PATH], name[MAX_PATH];
  SplitFolderAndFileName("/home/u/song.wav", folder, name);
  EXPECT_STREQ(folder, "/home/u/");
  EXPECT_STREQ(name, "song.wav");
  EXPECT_EQ(IsHdpFileName("x.hmp"), 1);
  // The result is a flag word and not 0 or 1, so callers should test it against zero.
  EXPECT_EQ(IsMp3FileName("x.Mp3"), 0xA0000000u);
  EXPECT_EQ(IsMp3FileName("x.wav"), 0u);
}

TEST(ProjectTypes, FlagsAndPansPerType) {
  // No fixture builds the table here, so the test fills it before reading it.
  InitProjectTypeTable();
  EXPECT_EQ(TrackFlagsForType(5, 0), 129u);
  // The flags depend on the track as well as the type: for type 1, track 0 gives 0x801 and track 1
  // gives 0x1001. Type 11 has no tracks and gives 0.
  EXPECT_EQ(TrackFlagsForType(1, 0), 2049u);
  EXPECT_EQ(TrackFlagsForType(1, 1), 4097u);
  EXPECT_EQ(TrackFlagsForType(11, 0), 0u);
  // The pans reach the two ends of the signed 16-bit range, so the negative end is one larger than
  // the positive.
  EXPECT_EQ(TrackPanForType(8, 2), -32768);
  EXPECT_EQ(TrackPanForType(8, 3), 32767);
  EXPECT_EQ(TrackPanForType(6, 1), 0);
  EXPECT_EQ(g_ProjectTypeTable[0].pt_OutputChannels, 1);
  EXPECT_EQ(g_ProjectTypeTable[11].pt_Count, 0);
}

}  // namespace
