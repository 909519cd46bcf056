// Program settings: every key read with its form, clamps and checks; only
// the changed ones written back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/base/tests/DiskFull.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/settings/SettingsFile.h"
#include "trelvo/store/UndoSnapshots.h"

namespace {

// Writes a profile, loads it into the global settings and a font, changes values and saves them,
// then looks at the profile's text or loads it again. Load keeps a copy of the font as read, and
// Save hands over both so that a changed font can be told from an unchanged one. The settings,
// undo flags and crossfade presets are globals that outlive a test, so SetUp or the test itself
// has to put them back. Each test has a folder of its own for the profile and the temporary files.
class SettingsFileTest : public ProfileFixture {
 protected:
  // The base runs first because it makes dir_, from which the temporary folder's path is built.
  void SetUp() override {
    ProfileFixture::SetUp();
    g_Settings = ProgramSettings{};
    // What the defaults step gives the time display layouts.
    const LONG maps[4][5] = {{0, 1, 2, 3, 8}, {4, 5, 9, 3, 8}, {6, 7, 10, 1, 2}, {0, 1, 2, 3, 0}};
    const LONG rows[4] = {3, 3, 3, 1};
    for (int i = 0; i < 4; ++i) {
      g_Settings.TimeDisplayRows[i] = rows[i];
      for (int j = 0; j < 5; ++j) g_Settings.TimeEditMaps[i][j] = maps[i][j];
    }
    // This is the path that must remain when a stored folder is refused.
    std::strcpy(g_Settings.TempFilePath, (dir_ + "/temp/").c_str());
    g_Settings.ObjectMode = 1;  // as the start-up sets it before loading
  }
  // An empty text writes nothing, so Load("") reads the profile as it stands: none at all in a new
  // test, or what Save left there.
  void Load(const std::string& ini) {
    if (!ini.empty()) host::test::WriteWholeFile(profile_, ini);
    font_ = LOGFONT{};
    LoadSettings("Font", &font_);
    // The font as loaded is what Save compares with.
    saved_ = font_;
  }
  void Save() { SaveSettings("Font", &font_, &saved_); }
  // This saved_ hides the base's string of the same name, which holds the old profile path that
  // the base's TearDown puts back.
  LOGFONT font_{}, saved_{};
};

TEST_F(SettingsFileTest, WithoutAProfileTheTableDefaultsHold) {
  Load("");
  EXPECT_EQ(font_.lfHeight, 14);
  EXPECT_EQ(font_.lfWeight, 400);
  EXPECT_STREQ(font_.lfFaceName, "Arial");
  // The bits 0x980 are set on top of the stored or default value; with Flags=0 in the profile
  // exactly 0x980 remains.
  EXPECT_EQ(g_Settings.Flags, 0x2410AC03u | 0x980u);
  EXPECT_EQ(g_Settings.Flags2, 8u);
  EXPECT_EQ(g_Settings.ObjectMode, 1);
  EXPECT_EQ(g_Settings.RamBuffer, 4000);
  EXPECT_EQ(g_Settings.StudioBuffer, 8000);
  EXPECT_FLOAT_EQ(g_Settings.NormFaktor, 100.0f);
  EXPECT_DOUBLE_EQ(g_Settings.ResaFaktor, 1.0);
  EXPECT_FLOAT_EQ(g_Settings.ScrubbingSpeed, 0.125f);
  EXPECT_EQ(g_Settings.PreRollMillis, 2000);
  EXPECT_EQ(g_Settings.MouseModeP, 1);
  EXPECT_EQ(g_Settings.SyncSMPTEType, 4);
  EXPECT_STREQ(g_Settings.OutputProjectName, "MixInFile.wav");
  EXPECT_STREQ(g_Settings.NewWaveProjectName, "NEW1.HDP");
  EXPECT_TRUE(g_Settings.ProgramOptions & PROGRAM_OPTION_LINK);
  EXPECT_EQ(g_Settings.ProcessingResolution, 2);
  // The time display's default rectangle hangs from the desktop's right edge.
  const LONG screen = GetSystemMetrics(SM_CXSCREEN);
  // In the order left, top, right, bottom: on a screen 1920 wide this is 1700 to 1910, so 210 by
  // 64 pixels.
  const LONG time[4] = {screen - 220, 22, screen - 10, 86};
  for (int j = 0; j < 4; ++j) EXPECT_EQ(g_Settings.TimeWindowRect[j], time[j]) << j;
}

TEST_F(SettingsFileTest, ValuesAreReadInTheirFormsWithTheirClamps) {
  Load(
      "[Font]\r\nHeight=0\r\nWeight=700\r\n"
      "[Factors]\r\nFlags=0\r\nFlags2=1\r\nTimeDisplayRows1=9\r\nTimeEditMap0= 1, 2, 3\r\n"
      "TimeEditMap2=1,20,-3,4,5\r\nRamBuffer=abc\r\nNormFaktor=abc\r\nPreViewTime=2.5\r\n"
      "PreRollSamples=44100\r\nSourceDestTrackNumber=-3\r\n"
      "[Paths]\r\nTimeWindowFontName=Times New Roman\r\nTempFilePath=/no/such/folder/\r\n"
      "[Special]\r\nPlayDevice=40\r\nENABLE_CM=0\r\n"
      "[Sync]\r\nSyncMidiIn=300\r\nSyncFlags=65535\r\n");
  EXPECT_EQ(font_.lfHeight, 0);
  EXPECT_EQ(font_.lfWeight, 0);  // not read without a height
  EXPECT_EQ(g_Settings.Flags, 0x980u);
  // Bit 0 of Flags2 stands for object mode 64 and replaces the 1 that SetUp gave.
  EXPECT_EQ(g_Settings.ObjectMode, 64);
  // 9 rows are cut to the highest number allowed, 5.
  EXPECT_EQ(g_Settings.TimeDisplayRows[1], 5);
  // A map with fewer than five numbers is refused whole and keeps its defaults. In a complete one,
  // each number out of range becomes 0, here 20 and -3, while its neighbours are kept.
  const LONG keep[5] = {0, 1, 2, 3, 8}, clamped[5] = {1, 0, 0, 4, 5};
  for (int j = 0; j < 5; ++j) {
    EXPECT_EQ(g_Settings.TimeEditMaps[0][j], keep[j]) << j;
    EXPECT_EQ(g_Settings.TimeEditMaps[2][j], clamped[j]) << j;
  }
  // The 0 comes from the cleared settings in SetUp; the table's default of 4000 is for a missing
  // key.
  EXPECT_EQ(g_Settings.RamBuffer, 0);  // integer text that is no number: unchanged
  EXPECT_FLOAT_EQ(g_Settings.NormFaktor, 0.0f);  // decimal text that is no number: 0
  EXPECT_FLOAT_EQ(g_Settings.PreViewTime, 2.5f);
  // The profile stores samples: 44100 of them at 44100 a second are 1000 milliseconds.
  EXPECT_EQ(g_Settings.PreRollMillis, 1000);
  EXPECT_EQ(g_Settings.SourceDestTrackNumber, -3);
  // The name ends at its first space.
  EXPECT_STREQ(g_Settings.TimeWindowFontName, "Times");
  EXPECT_EQ(std::string(g_Settings.TempFilePath), dir_ + "/temp/");  // a missing folder keeps the default
  EXPECT_LT(g_Settings.PlayDevice, 40);
  EXPECT_FALSE(g_Settings.ProgramOptions & PROGRAM_OPTION_LINK);
  // 300 is out of range and falls to 0, whereas the 65535 of SyncFlags is taken as it is.
  EXPECT_EQ(g_Settings.SyncMidiIn, 0);
  EXPECT_EQ(g_Settings.SyncFlags, 65535);
}

// A stored folder of temporary files is taken only when it is the user's
// own and nobody else can write it; a link or an open folder (a planted or
// shared one) keeps the default, and nothing is written where it points.
TEST_F(SettingsFileTest, TheStoredTemporaryFolderIsTakenOnlyWhenItIsPrivate) {
  namespace fs = std::filesystem;
  const std::string own = dir_ + "/mine", open = dir_ + "/open", target = dir_ + "/target", link = dir_ + "/link";
  fs::create_directories(own);
  // Replacing the permissions gives exactly these bits, whatever the process's file mode mask left
  // at creation.
  fs::permissions(own, fs::perms::owner_all, fs::perm_options::replace);
  fs::create_directories(open);
  fs::permissions(open, fs::perms::all, fs::perm_options::replace);
  fs::create_directories(target);
  fs::create_symlink(target, link);
  fs::create_directories(dir_ + "/temp");
  // The link is stored with and without a closing slash, because with one the system looks up the
  // folder behind the link instead of the link itself.
  struct Case {
    std::string stored, taken;
  } cases[] = {
      {own + "/", own + "/"},
      {open + "/", dir_ + "/temp/"},
      {link + "/", dir_ + "/temp/"},
      {link, dir_ + "/temp/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    // The first case changes the path, so each case starts from the default again.
    std::strcpy(g_Settings.TempFilePath, (dir_ + "/temp/").c_str());
    Load("[Paths]\r\nTempFilePath=" + c.stored + "\r\n");
    EXPECT_EQ(std::string(g_Settings.TempFilePath), c.taken);
    EXPECT_TRUE(fs::is_empty(target));
  }
}

TEST_F(SettingsFileTest, LongFontNamesAreCut) {
  Load("[Font]\r\nFontName=ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789\r\n");
  // The face name has room for 32 characters with its terminator, so 31 of the 36 remain: the
  // letters and five digits.
  EXPECT_STREQ(font_.lfFaceName, "ABCDEFGHIJKLMNOPQRSTUVWXYZ01234");
}

TEST_F(SettingsFileTest, AnUnchangedRunWritesOnlyTheKeysWrittenAlways) {
  Load("[Factors]\r\nRamBuffer=5000\r\n");
  const std::string before = Contents();
  Save();
  const std::string after = Contents();
  // These keys are written even though nothing was changed.
  for (const char* key : {"TempFilePath=", "UseWaveFormatQuery=", "SyncMediaIn=", "ENABLE_CM="})
    EXPECT_NE(after.find(key), std::string::npos) << key;
  // The search finds parts of names too, so the absence of "Flags=" also covers SyncFlags and
  // UndoFlags.
  for (const char* key : {"Flags=", "Flags2=", "ObjectMode=", "Height=", "ScrubbingSpeed=", "PreRollMillis=",
                          "TimeEditMap0=", "HDDirectory=", "DitherBits="})
    EXPECT_EQ(after.find(key), std::string::npos) << key;
  // The line was in the profile before and is left standing.
  EXPECT_NE(after.find("RamBuffer=5000"), std::string::npos);
}

TEST_F(SettingsFileTest, ChangedValuesAreWrittenInTheirForms) {
  Load("[Factors]\r\nNormFaktor=100.0\r\n");
  g_Settings.NormFaktor = 99.5f;
  g_Settings.ObjectMode = 64;
  g_Settings.TimeEditMaps[3][4] = 7;
  g_Settings.PreViewTime = 3.0f;
  std::strcpy(g_Settings.HDDirectory, "C:\\Wave\\");
  font_.lfWeight = 700;
  Save();
  const std::string after = Contents();
  EXPECT_NE(after.find("NormFaktor=99.500000"), std::string::npos);
  EXPECT_NE(after.find("ObjectMode=64"), std::string::npos);
  // The default 8 with bit 0 added is 9.
  EXPECT_NE(after.find("Flags2=9"), std::string::npos);  // bit 0: the object mode was 64
  // A map is written whole when one of its numbers changes.
  EXPECT_NE(after.find("TimeEditMap3= 0, 1, 2, 3, 7"), std::string::npos);
  EXPECT_NE(after.find("PreViewTime=3.000000"), std::string::npos);
  EXPECT_NE(after.find("HDDirectory=C:\\Wave\\"), std::string::npos);
  EXPECT_NE(after.find("Weight=700"), std::string::npos);
  // A save brings the copy up to date, so the next one compares with what was written.
  EXPECT_EQ(saved_.lfWeight, 700);
  // Loaded again, the values come back.
  g_Settings = ProgramSettings{};
  // The settings were cleared just before, so the values checked below can only come from the
  // profile.
  Load("");
  EXPECT_FLOAT_EQ(g_Settings.NormFaktor, 99.5f);
  EXPECT_EQ(g_Settings.ObjectMode, 64);
  EXPECT_EQ(g_Settings.TimeEditMaps[3][4], 7);
  EXPECT_EQ(font_.lfWeight, 700);
}

// A profile on a full disk keeps what it held, and the program says once
// that the settings could not be written.
TEST_F(SettingsFileTest, ASaveOntoAFullDiskIsReportedOnceAndKeepsTheProfile) {
  host::test::DiskFullFolder disk("settings-full");
  profile_ = disk.Path("trelvo.ini");
  // The program's path and profile_ must name the same file, as the save writes to one and
  // Contents reads the other. The base's TearDown restores the program's path.
  host::CopyBounded(ProfilePath(), kProfilePathSize, profile_.c_str());
  Load("[Factors]\r\nUndoLevels=10\r\n");
  const std::string before = Contents();
  // Two values are changed so that one message for the whole save can be told from one for each
  // key.
  g_Settings.UndoLevels = 20;
  g_Settings.NormFaktor = 50.0f;
  host::test::TakeMessageBoxRecords();
  disk.Fill(0);
  Save();
  disk.Release();
  std::vector<std::string> texts;
  for (auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
  ASSERT_EQ(texts.size(), 1u);
  // Finding the text at position 0 means that the message starts with it.
  EXPECT_EQ(texts[0].rfind("Write error in File " + profile_ + "\nRequested: ", 0), 0u) << texts[0];
  EXPECT_NE(texts[0].find(" Actual: 0\n"), std::string::npos) << texts[0];
  EXPECT_EQ(Contents(), before);
  // The profile is the only entry, so the failed save left no half-written file beside it.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(disk.Path()), std::filesystem::directory_iterator()), 1);
  // With room again the same save goes through without a word.
  Save();
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_NE(Contents().find("UndoLevels=20"), std::string::npos);
}

TEST_F(SettingsFileTest, AReadOnlyProfileIsMadeWritableBeforeSaving) {
  Load("[Factors]\r\nUndoLevels=10\r\n");
  // Mode 0444 takes away the write permission, which Save has to restore before it can store the
  // new value.
  ASSERT_EQ(::chmod(profile_.c_str(), 0444), 0);
  g_Settings.UndoLevels = 20;
  Save();
  EXPECT_NE(Contents().find("UndoLevels=20"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(SettingsFileTest, TheUndoSwitchesComeFromTheProfileAndGoBackToIt) {
  // A value unlike the stored 17 shows that loading replaces it.
  g_UndoFlags = 3;
  Load("[Factors]\r\nUndoFlags=17\r\nPhysicalUndoLevels=4\r\nUndoLevels=6\r\n");
  EXPECT_EQ(g_UndoFlags, 17u);
  EXPECT_EQ(g_Settings.PhysicalUndoLevels, 4);
  EXPECT_EQ(g_Settings.UndoLevels, 6);
  // Switched in the program (the Undo Options dialog): written at exit.
  g_UndoFlags = 1;
  Save();
  Load("");
  EXPECT_EQ(g_UndoFlags, 1u);
  // The undo flags are not part of g_Settings, so the reset in SetUp doesn't reach them.
  g_UndoFlags = kUndoFlagsDefault;
}

// The crossfade editor's presets are read with the settings and what the
// program changed goes back at exit.
TEST_F(SettingsFileTest, TheCrossfadePresetsComeAndGoWithTheSettings) {
  Load("[CrossFade]\r\nCrossFadeTime=80\r\nCrossFadeOffset=5\r\nCrossFadeOutCurveFile=out.crv\r\n");
  // CrossFadeTime holds the fade-in time; the fade-out time has a key of its own,
  // CrossFadeOutTime.
  EXPECT_EQ(g_AutoFadePresets[0].afp_FadeInMs, 80);
  EXPECT_EQ(g_AutoFadePresets[0].afp_OffsetMs, 5);
  EXPECT_STREQ(g_AutoFadePresets[0].afp_OutCurveFile, "out.crv");
  g_AutoFadePresets[0].afp_FadeOutMs = 120;
  std::strcpy(g_AutoFadePresets[0].afp_InCurveFile, "in.crv");
  Save();
  const std::string after = Contents();
  EXPECT_NE(after.find("CrossFadeOutTime=120"), std::string::npos);
  EXPECT_NE(after.find("CrossFadeInCurveFile=in.crv"), std::string::npos);
  // With the defaults back in place, the 120 and in.crv checked below must have come from the
  // profile.
  SetAutoFadePresetDefaults();
  Load("");
  EXPECT_EQ(g_AutoFadePresets[0].afp_FadeOutMs, 120);
  EXPECT_STREQ(g_AutoFadePresets[0].afp_InCurveFile, "in.crv");
  SetAutoFadePresetDefaults();
}

TEST_F(SettingsFileTest, LoadingRemovesOnlyTheProgramsOwnTemporaryFiles) {
  const std::string temp = dir_ + "/temp/";
  // The name fits the pattern of a temporary file, but a folder is left alone.
  std::filesystem::create_directories(temp + "sub_01_02_03_04_05_06_789");
  // These go: after the name come six groups of two digits and one of three places, which may be
  // padded with a space as in "_ 40". The extension may be missing.
  for (const char* name : {"song_12_31_26_10_00_00_123.S0", "song_12_31_26_10_00_00_ 40.HDP", "x_01_02_03_04_05_06_007"})
    host::test::WriteWholeFile(temp + name, "x");
  // These stay: one has no stamp, one breaks off after three groups, and one has four digits in
  // the last group.
  for (const char* name : {"notes.txt", "song_12_31_26.S0", "song_12_31_26_10_00_00_1234.S0"})
    host::test::WriteWholeFile(temp + name, "x");
  Load("");
  std::vector<std::string> left;
  for (const auto& e : std::filesystem::directory_iterator(temp)) left.push_back(e.path().filename().string());
  // A folder is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"notes.txt", "song_12_31_26.S0", "song_12_31_26_10_00_00_1234.S0",
                                            "sub_01_02_03_04_05_06_789"}));
}

}  // namespace
