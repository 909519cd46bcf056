// New virtual projects: the free default name, the remembered settings
// applied, lengths, the multi-IO device run and the quick new VIP.
#include "trelvo/arrange/NewVip.h"

#include <filesystem>
#include <fstream>

#include "host/base/Strings.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/Profile.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/engine/SequencerLink.h"
#include "trelvo/arrange/TimeGrid.h"
#include "trelvo/settings/FolderBrowser.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/arrange/tests/ArrangeFixture.h"

namespace {

// Follows the remembered new-project settings from the flags word in g_Settings.NewVipFlags to the
// fields of a finished VIP. The helpers for name, time unit, length and devices are checked by
// themselves first, then the quick creation, and last the dialog, driven by scripts. The flags
// word and the program folder are shared by the whole process, so TearDown resets them. Projects
// that do not come from MakeVip are added to projects_ by hand, and a test that deletes one itself
// must take it out again.
class NewVipTest : public ArrangeFixture {
 protected:
  void SetUp() override {
    ArrangeFixture::SetUp();
    savedFlags_ = g_Settings.NewVipFlags;
  }
  void TearDown() override {
    g_Settings.NewVipFlags = savedFlags_;
    trelvo::test::SetFoldersProgramFolder("");
    ArrangeFixture::TearDown();
  }
  // Opening a stream does not create folders, so the parent path is made first.
  void Touch(const std::string& path) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
  }
  DWORD savedFlags_ = 0;
};

// A name is taken once its folder holds a VIP of the same name. The first candidate has no number,
// and counting starts at 1.
TEST_F(NewVipTest, TheDefaultNameIsTheFirstFreeOne) {
  const std::string base = dir_ + "/vips/";
  EXPECT_EQ(NewVipDefaultName(base), "NEW");
  Touch(base + "NEW/NEW.VIP");
  EXPECT_EQ(NewVipDefaultName(base), "NEW1");
  Touch(base + "NEW1/NEW1.VIP");
  EXPECT_EQ(NewVipDefaultName(base), "NEW2");
}

// Where several unit bits are set, one of them wins: 0x2 over 0x4, 0x20 over 0x1, 0x1 over 0x800,
// and 0x800 over 0x8000. The first value, 82052, is 0x14084 and gets its unit from 0x4; a word
// without a unit bit gives 7, the same as 0x800.
TEST_F(NewVipTest, TheTimeUnitFollowsThePrecedenceOfTheFlags) {
  const struct {
    DWORD flags;
    LONG format;
  } cases[] = {{82052, 3}, {0, 7}, {0x2 | 0x4, 2}, {0x10, 3}, {0x20 | 0x1, 6}, {0x1 | 0x800, 1},
               {0x800 | 0x8000, 7}, {0x8000, 9}, {0x40000, 10}, {0x80000, 11}, {0x100000, 17}};
  for (const auto& c : cases) EXPECT_EQ(NewVipTimeFormat(c.flags), c.format) << std::hex << c.flags;
}

TEST_F(NewVipTest, CustomMinutesStayWithinTheLengthLimit) {
  // The minutes are corrected in place, so the caller sees the value really used. At 48000 the cap
  // of 699 gives 2013120000 samples, which still fits a 32-bit LONG, whereas 100000 minutes would
  // not; 0 is raised to 1.
  LONG minutes = 100000;
  EXPECT_EQ(NewVipLength(3, &minutes, 48000), 48000 * 60 * 699);
  EXPECT_EQ(minutes, 699);
  minutes = 0;
  EXPECT_EQ(NewVipLength(3, &minutes, 44100), 44100 * 60);
  EXPECT_EQ(minutes, 1);
  // The fixed choices leave the minutes out: 0 is one minute, 2 is one hour (96000 x 3600), and an
  // unknown choice falls back to ten seconds.
  EXPECT_EQ(NewVipLength(0, &minutes, 44100), 2646000);
  EXPECT_EQ(NewVipLength(2, &minutes, 96000), 345600000);
  EXPECT_EQ(NewVipLength(7, &minutes, 44100), 441000) << "another choice keeps the default";
}

TEST_F(NewVipTest, AMultiIoCardsDevicesGoRoundTheTracks) {
  LONG first = -1, size = 0;
  // The list holds the lengths of the device names. A run is two or more equal lengths in a row,
  // here the four 8s from index 1; if there is none, the function returns false.
  ASSERT_TRUE(FindMultiIoRun({6, 8, 8, 8, 8}, &first, &size));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(size, 4);
  EXPECT_FALSE(FindMultiIoRun({6, 7, 8}, &first, &size));
  ASSERT_TRUE(FindMultiIoRun({5, 5, 9, 9, 9}, &first, &size));
  EXPECT_EQ(first, 0) << "the walk stops after the first run";
  EXPECT_EQ(size, 2);
  ProjektInfo* v = MakeVip(8);
  g_Settings.NewVipFlags = 0;
  // Both bits are set beforehand so that the check below can show them cleared, with 0x10000 set
  // in their place.
  v->pi_Master.mc_Flags |= 0x600;
  // Device 1 starts a run of 4, so a track at index i gets 1 + i % 4, and the fifth track is back
  // at device 1.
  AssignRunDevices(v, 1, 4);
  std::vector<LONG> devices;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
    devices.push_back(GetTrackRouting(t)->tr_Target);
  EXPECT_EQ(devices, (std::vector<LONG>{1, 2, 3, 4, 1, 2, 3, 4}));
  EXPECT_EQ(v->pi_PlayDeviceMode, 2);
  EXPECT_EQ(v->pi_Master.mc_Flags & 0x10600, 0x10000u) << "the master's flags of the multi-output mode";
}

// With "Init Play/Record devices for Multi IO" and a card whose outputs show
// as devices of one name length, a new project goes on the card's devices
// in the multi-output mode, its master's output stage bypassed after the
// mixer's set-up too: saved and read again
// it is still in that mode. Without a run, or without the option, the
// project stays on one card.
TEST_F(NewVipTest, ANewProjectOnACardsOutputsReopensOnThem) {
  GetWaveOutDeviceCount();
  // The device tables are global. The destructor resets them even when a failed ASSERT leaves the
  // test early, which a plain call at the end would not do.
  struct Restore {
    ~Restore() { ResetWaveDeviceTables(); }
  } restore;
  const struct {
    const char* name;
    DWORD flags;
    std::vector<const char*> devices;
    std::vector<LONG> targets;  // of the four tracks
    LONG mode;
  } rows[] = {
      {"a run of three", 0x1000, {"Monitor", "Card 1/2", "Card 3/4", "Card 5/6"}, {1, 2, 3, 1}, 2},
      {"no run", 0x1000, {"Monitor", "Card A", "Card 3/4"}, {-1, -1, -1, -1}, 1},
      {"the option off", 0, {"Monitor", "Card 1/2", "Card 3/4", "Card 5/6"}, {-1, -1, -1, -1}, 1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Every slot is written, not just those in use, because the rows differ in length: the fourth
    // name of the first row would otherwise remain during the second.
    for (LONG i = 0; i < kMaxWaveDevices; ++i) {
      const bool present = i < static_cast<LONG>(r.devices.size());
      g_WaveOutTable.wdt_Map[i] = present ? i : -1;
      host::CopyBounded(g_WaveOutTable.wdt_Entries[i].wd_Name, kDeviceNameLength, present ? r.devices[i] : "");
    }
    g_WaveOutTable.wdt_Count = static_cast<LONG>(r.devices.size());
    ProjektInfo* v = MakeVip(4, 441000, r.name);
    ASSERT_NE(v, nullptr);
    // The targets before the call are kept because, without a run, the promise is only that the
    // routing stays as it was.
    std::vector<LONG> before;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      before.push_back(GetTrackRouting(t)->tr_Target);
    g_Settings.NewVipFlags = r.flags;
    AssignMultiIODevices(v);
    std::vector<LONG> targets;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t))
      targets.push_back(GetTrackRouting(t)->tr_Target);
    // In the first row the three names of 8 characters follow "Monitor" with 7, so the run starts
    // at 1 and the fourth track wraps to it. In the second row the lengths 7, 6 and 8 all differ.
    EXPECT_EQ(targets, r.mode == 2 ? r.targets : before);
    EXPECT_EQ(v->pi_PlayDeviceMode, r.mode);
    EXPECT_EQ((v->pi_Master.mc_Flags & 0x10000) != 0, r.mode == 2);
    const std::string path = dir_ + "/" + r.name + ".vip";
    ASSERT_EQ(WriteProjectFile(v, path.c_str(), 1, 0), 1);
    char name[MAX_PATH];
    // The file calls take a writable character buffer, so the path is copied out of the string.
    host::CopyBounded(name, sizeof name, path.c_str());
    HMMIO file = mmioOpen(name, nullptr, MMIO_READ);
    ASSERT_NE(file, nullptr);
    ProjektInfo* reopened = ReadProjectFile(name, file, 1, nullptr, 0);
    mmioClose(file, 0);
    ASSERT_NE(reopened, nullptr);
    projects_.push_back(reopened);
    EXPECT_EQ(reopened->pi_PlayDeviceMode, r.mode) << "reopened";
  }
}

TEST_F(NewVipTest, MonoWaveProjectsGetTracksPannedAndRecordedLeftAndRight) {
  ProjektInfo* v = MakeVip(4);
  // A value other than 0 shows both that the set-up does not raise the change count and that it
  // does not reset it.
  v->pi_Changes = 3;
  g_Settings.NewVipFlags = 0x2000;
  AssignMultiIODevices(v);
  std::vector<LONG> pans, inputs;
  std::vector<float> strips;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
    pans.push_back(t->si_Pan);
    inputs.push_back(t->si_RecInput);
    strips.push_back(t->si_Effects.te_Pan);
  }
  // The tracks alternate between the two ends of the pan range. The mixer strip uses another scale
  // for the same positions: 0 is left, 1 the middle and 2 right.
  EXPECT_EQ(pans, (std::vector<LONG>{-32768, 32767, -32768, 32767}));
  EXPECT_EQ(inputs, (std::vector<LONG>{1, 2, 1, 2}));
  EXPECT_EQ(strips, (std::vector<float>{0.0f, 2.0f, 0.0f, 2.0f})) << "the mixer strips follow";
  EXPECT_EQ(v->pi_Changes, 3) << "the mixer set-up is no change";
  // Without the bit the strips of stereo tracks sit in the middle.
  g_Settings.NewVipFlags = 0;
  AssignMultiIODevices(v);
  EXPECT_FLOAT_EQ(FirstEntry<SampleInfo>(&v->pi_Channels)->si_Effects.te_Pan, 1.0f);
  // A wave-in run: a device per stereo track, or per pair of mono tracks.
  struct Case {
    DWORD flags;
    std::vector<LONG> devices, inputs;
  };
  for (const Case& c : {Case{0, {2, 3, 4, 2}, {1, 2, 1, 2}}, Case{0x2000, {2, 2, 3, 3}, {1, 2, 1, 2}}}) {
    g_Settings.NewVipFlags = c.flags;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) t->si_Flags |= SI_STEREO;
    // The run starts at device 2 and has three devices. Stereo tracks take one each, so the fourth
    // wraps to 2; with the mono bit two neighbours share a device and use its inputs 1 and 2.
    AssignRecordRunDevices(v, 2, 3);
    std::vector<LONG> devices;
    inputs.clear();
    for (SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels); t; t = NextEntry(t)) {
      devices.push_back(t->si_RecDevice);
      inputs.push_back(t->si_RecInput);
    }
    EXPECT_EQ(devices, c.devices) << c.flags;
    // The inputs are compared only for mono pairs, where they tell the two tracks of one device
    // apart.
    if (c.flags) {
      EXPECT_EQ(inputs, c.inputs);
    }
  }
}

TEST_F(NewVipTest, TheRememberedSettingsAreApplied) {
  ProjektInfo* v = MakeVip(2);
  // NewVipTimeFormat gives 3 for this word, but the project ends up between 12 and 16: the general
  // SMPTE unit is replaced by the one for its frame rate.
  g_Settings.NewVipFlags = 82052;  // SMPTE, fix vertically, auto save, auto crossfade
  ApplyNewVipFlags(v);
  EXPECT_GE(v->pi_TimeFormat, 12) << "SMPTE at the project's frame rate";
  EXPECT_LE(v->pi_TimeFormat, 16);
  EXPECT_TRUE(v->pi_RangeInfo.ri_Flags & 0x1);
  EXPECT_TRUE(v->pi_Flags & 0x1000);
  EXPECT_EQ(v->pi_AutoCrossfade, 1);
  EXPECT_EQ(v->pi_SnapMode, 0);
  // The second word goes to the same project, which shows that applying it also clears what the
  // first one had set, such as the range flag.
  g_Settings.NewVipFlags = 0x100 | 0x1;
  ApplyNewVipFlags(v);
  EXPECT_EQ(v->pi_SnapMode, 1);
  EXPECT_EQ(v->pi_TimeFormat, 1);
  EXPECT_FALSE(v->pi_RangeInfo.ri_Flags & 0x1);
}

TEST_F(NewVipTest, AQuickNewVipOfTypeFiveHasTwoTracks) {
  // The quick VIP makes its folder below the program folder, so this has to point into the test's
  // own directory before the call.
  trelvo::test::SetFoldersProgramFolder(dir_);
  g_Settings.NewVipFlags = 82052;
  ProjektInfo* v = CreateQuickNewVip(5);
  ASSERT_NE(v, nullptr);
  projects_.push_back(v);
  EXPECT_EQ(v->pi_Type, PROJECT_VIP);
  EXPECT_EQ(v->pi_Mode, 2);
  EXPECT_EQ(v->pi_Rate, 44100);
  EXPECT_EQ(v->pi_Length, 441000);
  EXPECT_EQ(v->pi_Changes, 0) << "the settings do not count as a change";
  EXPECT_TRUE(std::filesystem::is_directory(dir_ + "/Audio/NEW"));
  EXPECT_TRUE(FirstEntry<SampleInfo>(&v->pi_Channels)->si_TrackFlags & 0x100) << "the first track is armed";
}

TEST_F(NewVipTest, AStartMakesAVipToRecordIntoOnlyWhenTheOptionStandsUnsettledByTheWizard) {
  // The path is copied because the buffer behind ProfilePath() is overwritten next. From then on
  // the ini entry written below lands in the test's directory.
  const std::string savedProfile = ProfilePath();
  host::CopyBounded(ProfilePath(), kProfilePathSize, (dir_ + "/trelvo.ini").c_str());
  const DWORD savedFlags = g_Settings.Flags;
  // The wizard shows at start (the default): its "Close" clears the bit.
  g_Settings.Flags |= kFlagsStartWithRecording;
  // Asking has a side effect: when the wizard may show, the call clears the option bit. That is
  // why the next call makes no project and why the bit must be set again before the following
  // cases.
  EXPECT_FALSE(StartsWithRecording(false, true));
  EXPECT_FALSE(g_Settings.Flags & kFlagsStartWithRecording);
  EXPECT_EQ(StartWithRecording(false, true), nullptr);
  // Files named on the command line skip the wizard: the bit stands.
  g_Settings.Flags |= kFlagsStartWithRecording;
  EXPECT_TRUE(StartsWithRecording(false, false)) << "nothing could be opened";
  EXPECT_FALSE(StartsWithRecording(true, false)) << "a project came from the command line";
  // The wizard switched off: the option stands as stored.
  WriteIniInt("Tip", "StartUp", 1);
  // This is the same call that returned false above. Only the stored entry differs, and the bit
  // now survives the question.
  EXPECT_TRUE(StartsWithRecording(false, true));
  g_Link.ls_PeerCount = 1;
  EXPECT_FALSE(StartsWithRecording(false, true)) << "the sequencer is linked";
  g_Link.ls_PeerCount = 0;
  g_Settings.Flags &= ~kFlagsStartWithRecording;
  EXPECT_FALSE(StartsWithRecording(false, true));
  // The checks before this point are all EXPECT, so the flags and the profile path are restored
  // even if one of them fails.
  g_Settings.Flags = savedFlags;
  host::CopyBounded(ProfilePath(), kProfilePathSize, savedProfile.c_str());
  // The VIP of the start: four tracks.
  trelvo::test::SetFoldersProgramFolder(dir_);
  ProjektInfo* v = CreateQuickNewVip(6);
  ASSERT_NE(v, nullptr);
  projects_.push_back(v);
  EXPECT_EQ(v->pi_Mode, 4);
}

// Runs the dialog without a user: a test queues a script, Run opens the dialog, and the script
// presses the buttons until it closes. Scripts are cleared before and after, so one left over
// cannot answer the dialog of another test. The base folder and the program folder both lie in the
// test's directory, and the track and rate choices are fixed because the dialog starts from the
// remembered ones.
class NewVipDialogTest : public NewVipTest {
 protected:
  void SetUp() override {
    NewVipTest::SetUp();
    host::test::ResetScripts();
    trelvo::test::SetFoldersProgramFolder(dir_);
    host::CopyBounded(g_Settings.NewVIPBaseDirectory, sizeof g_Settings.NewVIPBaseDirectory, (dir_ + "/base/").c_str());
    g_Settings.Spurenzahl = 1;
    g_Settings.NewVipSampleRateNumber = 2;
  }
  void TearDown() override {
    host::test::ResetScripts();
    NewVipTest::TearDown();
  }
  static void Click(HWND d, int id) { host::test::ClickButton(d, id); }
  static bool Enabled(HWND d, int id) { return IsWindowEnabled(GetDlgItem(d, id)) != FALSE; }
  // Selecting a line by message does not make a combo box notify its parent, so the change notice
  // is sent by hand. Without it the dialog would not learn of the new base and its controls would
  // keep their old state.
  static void ChooseBase(HWND d, LRESULT line) {
    SendDlgItemMessage(d, IDC_NEW_VIP_BASE, CB_SETCURSEL, static_cast<WPARAM>(line), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_NEW_VIP_BASE, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(d, IDC_NEW_VIP_BASE)));
  }
  ProjektInfo* Run() {
    ProjektInfo* v = NewVirtualProject();
    if (v) projects_.push_back(v);
    return v;
  }
};

TEST_F(NewVipDialogTest, TheChosenUnitAndBoxesMakeTheNewFlagsWord) {
  g_Settings.NewVipFlags = 0x8 | 0x10 | 0x1 | 0x20000 | 0x4000000 | 0x400;
  // The controls exist only while the script runs, so their states are stored here and checked
  // after the dialog has closed.
  std::vector<bool> lengthsEnabled;
  bool minutesEnabled = true, lockShown = false;
  host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
    for (int i = 0; i < 4; ++i) lengthsEnabled.push_back(Enabled(d, IDC_NEW_VIP_LENGTH + i));
    minutesEnabled = Enabled(d, IDC_NEW_VIP_MINUTES);
    lockShown = IsDlgButtonChecked(d, IDC_NEW_VIP_LOCK_RECORDED) == BST_CHECKED;
    Click(d, IDC_NEW_VIP_UNITS + 2);  // SMPTE
    Click(d, IDC_NEW_VIP_GRID);
    Click(d, IDC_NEW_VIP_LOCK_RECORDED);  // off
    Click(d, IDC_NEW_VIP_RATE + 3);
    SetDlgItemText(d, IDC_NEW_VIP_NAME, "Song");
    Click(d, IDOK);
  });
  ProjektInfo* v = Run();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(lengthsEnabled, (std::vector<bool>{true, false, false, false}));
  EXPECT_FALSE(minutesEnabled);
  EXPECT_TRUE(lockShown);
  // The word is rebuilt from the dialog: the old unit bits 0x1 and 0x10 give way to 0x4 for SMPTE,
  // 0x40 comes from the grid box, and 0x20000 is carried over.
  EXPECT_EQ(g_Settings.NewVipFlags, DWORD{0x4 | 0x40 | 0x20000});
  EXPECT_STREQ(v->pi_Name, "Song.VIP");
  EXPECT_EQ(std::string(v->pi_Folder), dir_ + "/base/Song/");
  EXPECT_EQ(v->pi_Rate, 48000);
  EXPECT_EQ(v->pi_Length, 48000 * 60) << "one minute";
  EXPECT_EQ(v->pi_Mode, 2);
  EXPECT_EQ(NewestUndoName(v), "New VIP");
  EXPECT_EQ(v->pi_GridShown, 1) << "\"Show Grid\" was ticked";
  EXPECT_TRUE(ShowsTimeGrid(v));
  EXPECT_EQ(v->pi_FileState, 1) << "a name of the user's own, no file yet";
}

TEST_F(NewVipDialogTest, OnlyANewNameOfTheUsersOwnSetsTheFileState) {
  std::filesystem::create_directories(dir_ + "/base/Taken");
  std::ofstream(dir_ + "/base/Taken/Taken.VIP") << "x";
  struct Case {
    const char* name;  // null: the proposed one
    LONG state;
  };
  // "new" differs from the proposed name only in case and counts as the same; "Taken" already has
  // a file. Only "Fresh" is both the user's own and free.
  for (const Case& c : {Case{nullptr, 0}, Case{"new", 0}, Case{"Taken", 0}, Case{"Fresh", 1}}) {
    host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
      if (c.name) SetDlgItemText(d, IDC_NEW_VIP_NAME, c.name);
      Click(d, IDOK);
    });
    ProjektInfo* v = Run();
    ASSERT_NE(v, nullptr) << (c.name ? c.name : "proposed");
    EXPECT_EQ(v->pi_FileState, c.state) << (c.name ? c.name : "proposed");
    EXPECT_FALSE(ShowsTimeGrid(v)) << "no grid unless asked";
    // The project is deleted within the loop, so its pointer must leave projects_ as well or it
    // would dangle there.
    DeleteProjekt(v);
    projects_.pop_back();
  }
}

TEST_F(NewVipDialogTest, CustomMinutesAreClampedAndKept) {
  host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
    ChooseBase(d, 0);  // "  -----" makes every length choice available
    Click(d, IDC_NEW_VIP_RATE + 3);
    Click(d, IDC_NEW_VIP_LENGTH + 3);
    SetDlgItemText(d, IDC_NEW_VIP_MINUTES, "100000");
    SetDlgItemText(d, IDC_NEW_VIP_NAME, "Long");
    Click(d, IDOK);
  });
  ProjektInfo* v = Run();
  ASSERT_NE(v, nullptr);
  // The corrected number of minutes is what gets remembered, not the 100000 typed in.
  EXPECT_EQ(g_Settings.DefaultVIPLength, 699);
  EXPECT_EQ(g_Settings.NewVipLengthNumber, 3);
  EXPECT_EQ(v->pi_Length, 48000 * 60 * 699);
}

TEST_F(NewVipDialogTest, ABrowsedFolderTakesTheProjectItself) {
  std::filesystem::create_directories(dir_ + "/other");
  std::string pathShown;
  host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
    SetDlgItemText(d, IDC_NEW_VIP_NAME, "Song");
    // The inner script has to be queued before Browse is clicked, because that click runs the
    // folder dialog to its end and returns with the path already filled in.
    host::test::PushDialogScript(IDD_FOLDER_BROWSER, [&](HWND b) {
      SetDlgItemText(b, IDC_FOLDER_PATH, (dir_ + "/other").c_str());
      Click(b, IDOK);
    });
    Click(d, IDC_NEW_VIP_BROWSE);
    char text[MAX_PATH] = "";
    GetDlgItemText(d, IDC_NEW_VIP_PATH, text, sizeof text);
    pathShown = text;
    Click(d, IDOK);
  });
  ProjektInfo* v = Run();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(pathShown, dir_ + "/other ");
  // A typed name normally gets a folder of its own below the base, as in base/Song/. A browsed
  // folder is used as it stands, without a Song folder inside it.
  EXPECT_EQ(std::string(v->pi_Folder), dir_ + "/other/");
  EXPECT_STREQ(v->pi_Name, "Song.VIP");
}

TEST_F(NewVipDialogTest, ABaseProjectBringsItsOwnChoices) {
  std::filesystem::create_directories(dir_ + "/BaseProjects");
  {
    // The base project has to be a real file in BaseProjects before the dialog opens. Its 3 tracks
    // and 200000 samples are the values looked for in the new project.
    ProjektInfo* band = MakeVip(3, 200000, "Band.vip");
    host::CopyBounded(band->pi_Folder, sizeof band->pi_Folder, (dir_ + "/BaseProjects/").c_str());
    ASSERT_EQ(WriteProjectFile(band, (dir_ + "/BaseProjects/Band.vip").c_str(), 1, 0), 1);
  }
  std::vector<std::string> bases;
  bool tracksWith = true, tracksWithout = false;
  host::test::PushDialogScript(IDD_NEW_VIP, [&](HWND d) {
    const LRESULT n = SendDlgItemMessage(d, IDC_NEW_VIP_BASE, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char text[MAX_PATH] = "";
      SendDlgItemMessage(d, IDC_NEW_VIP_BASE, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      bases.push_back(text);
    }
    // The base is switched on, off and on again: with it the tracks, units and length are locked,
    // without it they are open. The last switch matters for the result, since the new project is
    // made from the line selected at OK.
    ChooseBase(d, 1);
    tracksWith = Enabled(d, IDC_NEW_VIP_TRACKS) || Enabled(d, IDC_NEW_VIP_UNITS) || Enabled(d, IDC_NEW_VIP_LENGTH);
    ChooseBase(d, 0);
    tracksWithout = Enabled(d, IDC_NEW_VIP_TRACKS) && Enabled(d, IDC_NEW_VIP_LENGTH + 2);
    ChooseBase(d, 1);
    SetDlgItemText(d, IDC_NEW_VIP_NAME, "Gig");
    Click(d, IDOK);
  });
  ProjektInfo* v = Run();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(bases, (std::vector<std::string>{"  -----", "Band"}));
  EXPECT_FALSE(tracksWith);
  EXPECT_TRUE(tracksWithout);
  EXPECT_EQ(v->pi_Mode, 3) << "the base project's tracks";
  EXPECT_EQ(v->pi_Length, 200000);
  EXPECT_STREQ(v->pi_Name, "Gig.VIP");
  EXPECT_EQ(std::string(v->pi_Folder), dir_ + "/base/Gig/");
}

}  // namespace
