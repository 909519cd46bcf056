// The document's dialog commands and mixer commands: silence markers, the
// mixer setup and its preset files, the bus and surround switches, the
// removal of unused samples and the generators and converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/RangeEditor.h"
#include "trelvo/app/SmpteGenerator.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/WaveformGenerator.h"
#include "trelvo/store/Progress.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class DocDialogsTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    savedFlags_ = g_Settings.Flags;
    host::test::ResetScripts();
    // Presets go to this test's own program folder.
    trelvo::test::SetFoldersProgramFolder(Path("program"));
  }
  void TearDown() override {
    trelvo::test::SetFoldersProgramFolder("");
    g_Settings.Flags = savedFlags_;
    host::test::ResetScripts();
    ProjectFileFixture::TearDown();
  }
  static ItemState Update(ProjektInfo* p, UINT id) {
    ItemState item(id);
    EXPECT_TRUE(UpdateProjectCommand(p, &item)) << id;
    return item;
  }
  // Writes the values (interleaved for a stereo record) over the record.
  static void SetSamples(ProjektInfo* p, const std::vector<float>& v, int record = 0) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int i = 0; i < record; ++i) si = NextEntry(si);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : v) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  static std::vector<std::pair<std::string, LONG>> Markers(ProjektInfo* p) {
    std::vector<std::pair<std::string, LONG>> out;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m))
      out.emplace_back(m->ple_Name, m->ple_StartZeit);
    return out;
  }
  DWORD savedFlags_ = 0;
};

using MarkerList = std::vector<std::pair<std::string, LONG>>;

// Loud (5000) and quiet (10) stretches, given as frame counts.
std::vector<float> Stretches(std::initializer_list<std::pair<LONG, float>> parts) {
  std::vector<float> v;
  for (const auto& [count, level] : parts)
    for (LONG i = 0; i < count; ++i) v.push_back(i % 2 ? -level : level);
  return v;
}

// Silence markers: a long quiet stretch between loud parts gets "S" after
// the first quiet block and "E" where the sound comes back; a short one
// gets none; every record of a two-record project is scanned.
TEST_F(DocDialogsTest, SilenceMarkersPairTheLongQuietStretches) {
  struct Case {
    const char* name;
    LONG quiet;
    MarkerList expected;
  } cases[] = {
      {"20000 quiet frames", 20000, {{"S", 11001}, {"E", 29001}}},
      {"4000 quiet frames", 4000, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* wave = MakeRamWave("silence", 10000 + c.quiet + 10000, false);
    SetSamples(wave, Stretches({{10000, 5000.0f}, {c.quiet, 10.0f}, {10000, 5000.0f}}));
    wave->pi_RangeInfo.ri_Left = 0;
    wave->pi_RangeInfo.ri_Right = wave->pi_Length;
    ASSERT_EQ(MarkSilence(wave), 1);
    EXPECT_EQ(Markers(wave), c.expected);
  }
  // A loud negative first value is sound, not the start of a silence.
  ProjektInfo* negative = MakeRamWave("negative", 1 + 20000 + 10000, false);
  SetSamples(negative, Stretches({{1, -5000.0f}, {20000, 10.0f}, {10000, 5000.0f}}));
  negative->pi_RangeInfo.ri_Left = 0;
  negative->pi_RangeInfo.ri_Right = negative->pi_Length;
  ASSERT_EQ(MarkSilence(negative), 1);
  EXPECT_EQ(Markers(negative), (MarkerList{{"S", 1001}, {"E", 20001}}));
  // A stereo record counts interleaved values: the markers are frames.
  ProjektInfo* stereo = MakeRamWave("stereo", 30000, true);
  SetSamples(stereo, Stretches({{20000, 5000.0f}, {20000, 10.0f}, {20000, 5000.0f}}));
  stereo->pi_RangeInfo.ri_Left = 30000;
  stereo->pi_RangeInfo.ri_Right = 0;
  ASSERT_EQ(MarkSilence(stereo), 1);
  EXPECT_EQ(Markers(stereo), (MarkerList{{"S", 10500}, {"E", 19500}}));
}

TEST_F(DocDialogsTest, SilenceMarkersOfEveryRecordAndTheirUndo) {
  // Two mono records: the quiet stretch of each is marked.
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 40000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "two");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
  ProjektInfo* wave = Keep(CreateProjekt(&params));
  ASSERT_NE(wave, nullptr);
  SetSamples(wave, Stretches({{10000, 5000.0f}, {20000, 0.0f}, {10000, 5000.0f}}), 0);
  SetSamples(wave, Stretches({{2000, 5000.0f}, {10000, 0.0f}, {28000, 5000.0f}}), 1);
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = 40000;
  const LONG changes = wave->pi_Changes;
  g_UndoFlags = kUndoFlagsDefault;
  ASSERT_EQ(MarkSilence(wave), 1);
  EXPECT_EQ(Markers(wave), (MarkerList{{"S", 3001}, {"E", 11001}, {"S", 11001}, {"E", 29001}}));
  EXPECT_EQ(wave->pi_Changes, changes + 1);
  // The undo step takes the markers back.
  ASSERT_EQ(UndoWaveProject(wave), 1);
  EXPECT_TRUE(Markers(wave).empty());
  // A float record (full scale 1.0) compares the same fraction of full
  // scale as a 16-bit one: its loud parts are not taken for silence.
  ProjectParams floats{};
  floats.pp_Kind = PROJECT_WAVE;
  floats.pp_Channels = 1;
  floats.pp_Rate = 44100;
  floats.pp_Sample.sp_Length = 40000;
  floats.pp_Sample.sp_Bits = 32;
  floats.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(floats.pp_Name, sizeof floats.pp_Name, "float");
  ProjektInfo* loud = Keep(CreateProjekt(&floats));
  ASSERT_NE(loud, nullptr);
  SetSamples(loud, Stretches({{10000, 0.5f}, {20000, 0.001f}, {10000, 0.5f}}));
  loud->pi_RangeInfo.ri_Left = 0;
  loud->pi_RangeInfo.ri_Right = 40000;
  ASSERT_EQ(MarkSilence(loud), 1);
  EXPECT_EQ(Markers(loud), (MarkerList{{"S", 11001}, {"E", 29001}}));
  // Without a range nothing is marked.
  ProjektInfo* quiet = MakeRamWave("cursor", 1000, false);
  quiet->pi_RangeInfo.ri_Left = quiet->pi_RangeInfo.ri_Right = 300;
  EXPECT_EQ(MarkSilence(quiet), 0);
  const std::vector<host::test::MessageBoxRecord> boxes = host::test::TakeMessageBoxRecords();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "No range marked!");
  EXPECT_TRUE(Markers(quiet).empty());
}

// The command asks first: Cancel marks nothing, OK marks; the entry is
// always enabled.
TEST_F(DocDialogsTest, RemoveSilenceAsksFirst) {
  ProjektInfo* wave = MakeRamWave("ask", 30000, false);
  SetSamples(wave, Stretches({{5000, 5000.0f}, {20000, 0.0f}, {5000, 5000.0f}}));
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = 30000;
  g_Settings.Flags |= 0x80;
  EXPECT_TRUE(Update(wave, 33209).enabled);
  std::string caption;
  for (int button : {IDCANCEL, IDOK}) {
    host::test::PushDialogScript(209, [&](HWND d) {
      char text[64] = "";
      GetWindowText(d, text, sizeof text);
      caption = text;
      EXPECT_NE(GetDlgItem(d, 301), nullptr);
      EXPECT_NE(GetDlgItem(d, 302), nullptr);
      host::test::ClickButton(d, button);
    });
    RunProjectCommand(wave, 33209);
    EXPECT_EQ(Markers(wave).size(), button == IDOK ? 2u : 0u);
  }
  EXPECT_EQ(caption, "Dialog");
}

// The preset file: written as key lines, read back with its routing table;
// the reading rules of the keys and entries.
TEST_F(DocDialogsTest, MixerPresetFilesWriteAndRead) {
  MixerSetupPreset v;
  v.keepTracks = 0;
  v.tracks = 6;
  v.auxBusses = 2;
  v.masterMode = 0;
  v.deviceMode = 3;
  std::vector<MixerRoutingEntry> table(2);
  table[0].mre_Output = 1;
  table[0].mre_Input = 0;
  table[1].mre_Flags = MRE_AUX | MRE_2BUS;
  const std::string path = MixerPresetFile("studio");
  ASSERT_EQ(WriteMixerSetupFile(path, v, table), 1);
  EXPECT_EQ(ReadFile(path),
            "MixerSetup=1\nDeviceMode=3\nKeepTracks=0\nKeepBusses=1\nKeepAuxes=1\nTracks=6\nSubmixBusses=0\n"
            "AuxBusses=2\nKeepMasters=1\nMasterMode=0\n\n"
            "Track=0\nBus=0\nAux=0\n2Bus=0\n2Surround=0\nOutput=1\nInput=0\n\n"
            "Track=1\nBus=0\nAux=1\n2Bus=1\n2Surround=0\nOutput=-1\nInput=-1\n\n");
  EXPECT_EQ(ListMixerPresets(), std::vector<std::string>{"studio"});
  MixerSetupPreset read;
  ASSERT_EQ(ReadMixerSetupFile(nullptr, "studio", &read, 0x3), 1);
  EXPECT_EQ(read.keepTracks, 0);
  EXPECT_EQ(read.tracks, 6);
  EXPECT_EQ(read.auxBusses, 2);
  EXPECT_EQ(read.masterMode, 0);
  EXPECT_EQ(read.deviceMode, 3);
  ASSERT_EQ(read.routing.size(), kPresetRoutingEntries);
  EXPECT_EQ(read.routing[0].mre_Output, 1);
  EXPECT_EQ(read.routing[1].mre_Flags, DWORD{MRE_AUX | MRE_2BUS});
  EXPECT_EQ(read.routing[2].mre_Output, -1);

  struct Case {
    const char* name;
    const char* text;
    LONG tracks;       // expected "Tracks" (5 before the read)
    LONG output7;      // expected output of entry 7
  } cases[] = {
      {"lines before the start are ignored", "Tracks=9\nMixerSetup=1\nAuxBusses=1\n", 5, -1},
      {"a start of 2 ignores the file", "MixerSetup=2\nTracks=9\n", 5, -1},
      {"a blank before = is no key", "MixerSetup=1\nTracks =3\n", 5, -1},
      {"an empty value is no key", "MixerSetup=1\nTracks=\n", 5, -1},
      {"comments and the key", "# x\n;Tracks=1\nMixerSetup=1\nTracks=3\n", 3, -1},
      {"entry 7", "MixerSetup=1\nTrack=7\nOutput=2\n", 5, 2},
      {"routing before a Track line", "MixerSetup=1\nOutput=2\nTrack=7\n", 5, -1},
      {"entry 1000 is outside", "MixerSetup=1\nTrack=1000\nOutput=2\nTrack=-1\nOutput=3\n", 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = Path("case.mis");
    WriteFile(file, c.text);
    MixerSetupPreset p;
    p.tracks = 5;
    ASSERT_EQ(ReadMixerSetupFile(nullptr, file.c_str(), &p, 0), 1);
    EXPECT_EQ(p.tracks, c.tracks);
    if (p.routing.size() == kPresetRoutingEntries) {
      EXPECT_EQ(p.routing[7].mre_Output, c.output7);
      // No other entry took an output.
      const auto set = std::count_if(p.routing.begin(), p.routing.end(), [](const auto& e) { return e.mre_Output != -1; });
      EXPECT_EQ(set, c.output7 != -1 ? 1 : 0);
    }
  }
  MixerSetupPreset none;
  EXPECT_EQ(ReadMixerSetupFile(nullptr, Path("missing.mis").c_str(), &none, 0), 0);
  // A preset name cannot leave the preset folder.
  EXPECT_EQ(MixerPresetFile("../../etc/studio"), MixerPresetFile("studio"));
}

// Applying: tracks and busses are added up to the numbers, never removed;
// the master and the outputs follow the modes.
TEST_F(DocDialogsTest, MixerSetupAddsTracksAndAssignsDevices) {
  ProjektInfo* vip = MakeVip(4, "mixer", 20000);
  LONG tracks = 0, busses = 0, auxes = 0;
  CountMixerTracks(vip, &tracks, &busses, &auxes);
  ASSERT_EQ(tracks, 4);
  MixerSetupPreset fewer;
  fewer.keepTracks = 0;
  fewer.tracks = 3;
  ASSERT_EQ(ApplyMixerSetup(vip, &fewer), 1);
  EXPECT_EQ(vip->pi_Mode, 4);

  MixerSetupPreset more;
  more.keepTracks = 0;
  more.tracks = 5;
  more.keepAuxes = 0;
  more.auxBusses = 1;
  more.keepMasters = 0;
  more.masterMode = 0;
  more.deviceMode = 2;
  ASSERT_EQ(ApplyMixerSetup(vip, &more), 1);
  CountMixerTracks(vip, &tracks, &busses, &auxes);
  EXPECT_EQ(tracks, 5);
  EXPECT_EQ(auxes, 1);
  EXPECT_EQ(vip->pi_Master.mc_Device, kTrackInactive);
  const LONG devices = GetWaveOutDeviceCount();
  const LONG fallback = std::max<LONG>(0, GetCurrentWaveOutDevice());
  for (LONG i = 0; i < vip->pi_Mode; ++i)
    EXPECT_EQ(GetTrackRouting(Track(vip, i))->tr_Target, i < devices ? i : fallback) << i;

  // Mode 3 takes the preset's outputs, except for bus-routed entries and
  // tracks; a device beyond the machine's goes to the default.
  MixerSetupPreset routed;
  routed.deviceMode = 3;
  routed.keepMasters = 0;
  routed.masterMode = 1;
  routed.routing.assign(kPresetRoutingEntries, MixerRoutingEntry{});
  routed.routing[0].mre_Output = 0;
  routed.routing[1].mre_Output = devices + 5;
  routed.routing[2].mre_Output = 0;
  routed.routing[2].mre_Flags = MRE_2BUS;
  GetTrackRouting(Track(vip, 2))->tr_Target = 7;
  GetTrackRouting(Track(vip, 3))->tr_Target = 8;
  Track(vip, 3)->si_TrackKind |= ROUTE_TO_SUBMIX;
  routed.routing[3].mre_Output = 0;
  ASSERT_EQ(ApplyMixerSetup(vip, &routed), 1);
  EXPECT_EQ(vip->pi_Master.mc_Device, fallback);
  EXPECT_EQ(GetTrackRouting(Track(vip, 0))->tr_Target, 0);
  EXPECT_EQ(GetTrackRouting(Track(vip, 1))->tr_Target, fallback);
  EXPECT_EQ(GetTrackRouting(Track(vip, 2))->tr_Target, 7);
  EXPECT_EQ(GetTrackRouting(Track(vip, 3))->tr_Target, 8);
  EXPECT_EQ(ApplyMixerSetup(MakeRamWave("wave", 100, false), &routed), 0);
}

// The dialog: its values start from the project; "+" adds a track and
// clears "keep"; OK applies, Cancel does not; Save writes a preset that the
// combo box then lists and loads.
TEST_F(DocDialogsTest, MixerSetupDialogAppliesOnOk) {
  ProjektInfo* vip = MakeVip(2, "dialog", 20000);
  g_Settings.Flags |= 0x80;
  EXPECT_FALSE(Update(MakeRamWave("wave", 100, false), 33870).enabled);
  EXPECT_TRUE(Update(vip, 33870).enabled);
  for (int button : {IDCANCEL, IDOK}) {
    host::test::PushDialogScript(2143, [&](HWND d) {
      char text[64] = "";
      GetWindowText(d, text, sizeof text);
      EXPECT_STREQ(text, "Project Mixer Setup");
      EXPECT_EQ(GetDlgItemInt(d, 768, nullptr, FALSE), 2u);
      EXPECT_EQ(IsDlgButtonChecked(d, 1094), BST_CHECKED);
      host::test::ClickButton(d, 124);
      host::test::ClickButton(d, 124);
      EXPECT_EQ(GetDlgItemInt(d, 768, nullptr, FALSE), 4u);
      EXPECT_EQ(IsDlgButtonChecked(d, 1094), BST_UNCHECKED);
      host::test::ClickButton(d, 123);
      host::test::ClickButton(d, button);
    });
    RunProjectCommand(vip, 33870);
    EXPECT_EQ(vip->pi_Mode, button == IDOK ? 3 : 2);
  }
  // Save a preset of 5 tracks, then choose it from the list in a new dialog.
  host::test::FileDialogAnswer save;
  save.files = {MixerPresetFolder() + "five"};
  host::test::PushFileDialogAnswer(save);
  host::test::PushDialogScript(2143, [&](HWND d) {
    SetDlgItemInt(d, 768, 5, FALSE);
    CheckDlgButton(d, 1094, BST_UNCHECKED);
    host::test::ClickButton(d, 191);
    host::test::ClickButton(d, IDCANCEL);
  });
  RunProjectCommand(vip, 33870);
  ASSERT_EQ(ListMixerPresets(), std::vector<std::string>{"five"});
  host::test::PushDialogScript(2143, [&](HWND d) {
    HWND combo = GetDlgItem(d, 483);
    ASSERT_EQ(SendMessage(combo, CB_GETCOUNT, 0, 0), 1);
    SendMessage(combo, CB_SETCURSEL, 0, 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(483, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    EXPECT_EQ(GetDlgItemInt(d, 768, nullptr, FALSE), 5u);
    host::test::ClickButton(d, IDOK);
  });
  RunProjectCommand(vip, 33870);
  EXPECT_EQ(vip->pi_Mode, 5);
}

// Loading a file that cannot be read or is no mixer setup, and saving where
// nothing can be written: each tells which file and why, and the values
// shown and the preset on the disk stay as they were.
TEST_F(DocDialogsTest, MixerSetupFilesThatFailAreReportedAndChangeNothing) {
  ProjektInfo* vip = MakeVip(2, "failing", 20000);
  g_Settings.Flags |= 0x80;
  // Listed when the dialog opens, gone when it is chosen.
  const std::string gone = MixerPresetFile("gone");
  WriteFile(gone, "MixerSetup=1\nTracks=8\n");
  const std::string other = MixerPresetFolder() + "other.mis";
  WriteFile(other, "MixerSetup=2\nTracks=9\n");
  // A write-protected preset: saving over it fails and leaves it whole.
  const std::string locked = MixerPresetFile("locked");
  WriteFile(locked, "MixerSetup=1\nTracks=7\n");
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::group_read |
                                           std::filesystem::perms::others_read);
  const struct {
    int button;  // 483 the list, 190 Load, 191 Save
    std::string file;
    const char* says;
  } cases[] = {
      {483, gone, "could not be read.\nIt does not exist or cannot be opened."},
      {190, other, "is no mixer setup.\nIt has no line \"MixerSetup=1\"."},
      {191, locked, "could not be written.\nThe file or its folder cannot be written."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    host::test::TakeMessageBoxRecords();
    if (c.button != 483) {
      host::test::FileDialogAnswer answer;
      answer.files = {c.file};
      host::test::PushFileDialogAnswer(answer);
    }
    UINT tracksAfter = 0;
    host::test::PushDialogScript(2143, [&](HWND d) {
      if (c.button == 483) {
        std::filesystem::remove(gone);
        HWND combo = GetDlgItem(d, 483);
        const LRESULT at = SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>("gone"));
        ASSERT_GE(at, 0);
        SendMessage(combo, CB_SETCURSEL, static_cast<WPARAM>(at), 0);
        SendMessage(d, WM_COMMAND, MAKEWPARAM(483, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
      } else {
        host::test::ClickButton(d, c.button);
      }
      tracksAfter = GetDlgItemInt(d, 768, nullptr, FALSE);
      host::test::ClickButton(d, IDCANCEL);
    });
    RunProjectCommand(vip, 33870);
    EXPECT_EQ(tracksAfter, 2u) << "the values shown changed";
    auto boxes = host::test::TakeMessageBoxRecords();
    // Saving over a file first asks whether to replace it.
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(),
                               [](const auto& b) { return b.text.find("already exists") != std::string::npos; }),
                boxes.end());
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "The file\n" + c.file + "\n" + c.says);
  }
  EXPECT_EQ(ReadFile(locked), "MixerSetup=1\nTracks=7\n");
  EXPECT_EQ(ReadFile(other), "MixerSetup=2\nTracks=9\n");
  EXPECT_EQ(vip->pi_Mode, 2);
}

// The bus and surround switches and hiding the busses.
TEST_F(DocDialogsTest, BusAndSurroundSwitches) {
  ProjektInfo* vip = MakeVip(2, "busses", 20000);
  g_Settings.Flags |= 0x80;
  // Without busses there is nothing to hide and no bus selected.
  EXPECT_FALSE(Update(vip, 33874).enabled);
  RunProjectCommand(vip, 33874);
  EXPECT_EQ(vip->pi_MinimizeBusses, 0);
  SelectTrack(vip, 0);
  EXPECT_FALSE(Update(vip, 33878).enabled);
  EXPECT_EQ(ToggleMixerBusState(vip), -1);
  SelectTrack(vip, 1);
  RunProjectCommand(vip, 33833);  // New AUX Bus, after the current track
  ASSERT_EQ(vip->pi_Mode, 3);
  const ItemState hide = Update(vip, 33874);
  EXPECT_TRUE(hide.enabled);
  EXPECT_FALSE(hide.checked);
  RunProjectCommand(vip, 33874);
  EXPECT_EQ(vip->pi_MinimizeBusses, 1);
  EXPECT_TRUE(Update(vip, 33874).checked);
  RunProjectCommand(vip, 33874);
  EXPECT_EQ(vip->pi_MinimizeBusses, 0);
  // The bus state of the selected bus.
  SelectTrack(vip, 2);
  EXPECT_TRUE(Update(vip, 33878).enabled);
  EXPECT_FALSE(Update(vip, 33878).checked);
  RunProjectCommand(vip, 33878);
  EXPECT_TRUE(Update(vip, 33878).checked);
  RunProjectCommand(vip, 33878);
  EXPECT_FALSE(Update(vip, 33878).checked);
  // Surround: the 5.1 master at first; LFE only takes the track off its bus.
  SelectTrack(vip, 0);
  SampleInfo* t = Track(vip, 0);
  t->si_TrackKind |= ROUTE_TO_SUBMIX;
  GetTrackRouting(t)->tr_Target = 2;
  EXPECT_TRUE(Update(vip, 33876).checked);
  EXPECT_FALSE(Update(vip, 33877).checked);
  RunProjectCommand(vip, 33877);
  EXPECT_FALSE(Update(vip, 33876).checked);
  EXPECT_TRUE(Update(vip, 33877).checked);
  EXPECT_EQ(GetTrackRouting(t)->tr_Surround, DWORD{kSurroundLfe});
  EXPECT_FALSE(t->si_TrackKind & ROUTE_TO_SUBMIX);
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, std::max<LONG>(0, GetCurrentWaveOutDevice()));
  GetTrackRouting(t)->tr_Surround |= 0x6;
  RunProjectCommand(vip, 33876);
  EXPECT_EQ(GetTrackRouting(t)->tr_Surround, 0u);
  EXPECT_TRUE(Update(vip, 33876).checked);
  // A wave project has no busses to hide or select.
  ProjektInfo* wave = MakeRamWave("wave", 100, false);
  EXPECT_FALSE(Update(wave, 33874).enabled);
  EXPECT_FALSE(Update(wave, 33878).enabled);
}

// Remove unused Samples: what no object plays goes, the objects follow
// and still play the same samples; a project no VIP plays keeps all.
TEST_F(DocDialogsTest, RemoveUnusedSamplesKeepsWhatObjectsPlay) {
  ProjektInfo* wave = MakeRamWave("used", 10000, false);
  ProjektInfo* alone = MakeRamWave("alone", 3000, false);
  ProjektInfo* vip = MakeVip(2, "uses", 50000);
  PlayListEntry* a = AddObject(Track(vip, 0), wave, 0, 1000, 1000);
  PlayListEntry* b = AddObject(Track(vip, 1), wave, 20000, 21500, 5000);
  PlayListEntry* c = AddObject(Track(vip, 0), wave, 30000, 30500, 5200);  // inside b's span
  ASSERT_TRUE(a && b && c);
  auto valueAt = [](ProjektInfo* p, LONG frame) {
    VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), frame, 0, __FILE__, __LINE__, 0);
    const float v = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  };
  const float aFirst = valueAt(wave, 1000), bFirst = valueAt(wave, 5000), cFirst = valueAt(wave, 5200);
  g_Settings.Flags |= 0x80;
  EXPECT_TRUE(Update(wave, 33017).enabled);
  RunProjectCommand(wave, 33017);
  EXPECT_EQ(wave->pi_Length, 1000 + 1500);
  EXPECT_EQ(a->ple_SourceStart, 0);
  EXPECT_EQ(b->ple_SourceStart, 1000);
  EXPECT_EQ(c->ple_SourceStart, 1200);
  EXPECT_EQ(valueAt(wave, a->ple_SourceStart), aFirst);
  EXPECT_EQ(valueAt(wave, b->ple_SourceStart), bFirst);
  EXPECT_EQ(valueAt(wave, c->ple_SourceStart), cFirst);
  EXPECT_EQ(b->ple_StartZeit, 20000);
  RunProjectCommand(alone, 33017);
  EXPECT_EQ(alone->pi_Length, 3000);

  // From the VIP: after the question, its sources; then it asks to be saved.
  ProjektInfo* other = MakeRamWave("other", 8000, false);
  AddObject(Track(vip, 1), other, 40000, 41000, 0);
  const LONG changes = vip->pi_Changes;
  host::test::TakeMessageBoxRecords();
  host::test::DialogAnswer no;
  no.button = 2;
  host::test::PushDialogAnswer(0, no);
  RunProjectCommand(vip, 33017);
  EXPECT_EQ(other->pi_Length, 8000);
  host::test::PushDialogAnswer(0, host::test::DialogAnswer{});
  RunProjectCommand(vip, 33017);
  EXPECT_EQ(other->pi_Length, 1000);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "Please save your project first !\nAll previous copies of these project are invalid.");
}

// The sample rate: 44100 to 22050 halves the frames, the linear quality
// keeps every second frame, markers and ranges follow, the rate is set;
// the same rate makes nothing.
TEST_F(DocDialogsTest, SampleRateConversionIntoANewProject) {
  auto values = [](ProjektInfo* p, int record = 0) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int i = 0; i < record; ++i) si = NextEntry(si);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  };
  // The fast quality: output frame k is the source's frame 2k + 2 at half
  // the rate, both sides apart; markers at half their places.
  ProjektInfo* wave = MakeRamWave("rate", 10000, true);
  NewCursorEntry(wave, 4000, "M");
  ProjektInfo* half = Keep(ResampleToNewProject(wave, 0.5, "rate_22KHz", "", 0));
  ASSERT_NE(half, nullptr);
  EXPECT_EQ(half->pi_Length, 5000);
  EXPECT_EQ(half->pi_Rate, 22050);
  EXPECT_EQ(FirstEntry<SampleInfo>(&half->pi_Channels)->si_Rate, 22050);
  EXPECT_EQ(Markers(half), (MarkerList{{"M", 2000}}));
  EXPECT_EQ(wave->pi_Length, 10000);
  {
    const std::vector<float> source = values(wave), made = values(half);
    for (size_t k = 0; k + 2 < 5000; ++k) {
      ASSERT_EQ(made[2 * k], source[4 * k + 4]) << k;
      ASSERT_EQ(made[2 * k + 1], source[4 * k + 5]) << k;
    }
  }
  // Sines through every path: a low one keeps its level, one above the
  // new Nyquist frequency is taken out by the filters; the windowed-sinc
  // converter also keeps the sine in place to the last frames, for an
  // interleaved pair and for two separate channels.
  struct Case {
    const char* name;
    bool sinc, twoRecords;
    LONG rate, frames;
    int taps;
    double hz, level;     // the level the output should have (of the source's)
    double levelTolerance;
    double tolerance;  // of the sample values against the ideal sine (sinc)
  } cases[] = {
      {"linear", false, false, 22050, 40000, 0, 1000, 1.0, 0.01, 0},
      // The short unwindowed sinc of the workers: some ripple, 30 dB down.
      {"filtered 1k", false, false, 22050, 40000, 32, 1000, 1.0, 0.05, 0},
      {"filtered 15k", false, false, 22050, 40000, 32, 15000, 0.0, 0.05, 0},
      {"filtered up", false, false, 48000, 40000, 32, 1000, 1.0, 0.05, 0},
      {"sinc up", true, false, 48000, 127990, 64, 1000, 1.0, 0.01, 12},
      {"sinc down", true, false, 32000, 127990, 64, 1000, 1.0, 0.01, 12},
      {"sinc two records", true, true, 48000, 70000, 256, 440, 1.0, 0.01, 12},
      {"sinc 15k down", true, false, 22050, 40000, 64, 15000, 0.0, 0.01, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = c.twoRecords ? 2 : 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = c.frames;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | (c.twoRecords ? SI_ONE_CHANNEL : SI_STEREO);
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, (std::string("sine ") + c.name).c_str());
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
    ProjektInfo* src = Keep(CreateProjekt(&params));
    ASSERT_NE(src, nullptr);
    auto sine = [&](double t) { return 10000.0 * std::sin(2.0 * 3.14159265358979323846 * c.hz * t); };
    std::vector<float> left, pair;
    for (LONG i = 0; i < c.frames; ++i) {
      const float v = static_cast<float>(std::nearbyint(sine(i / 44100.0)));
      left.push_back(v);
      pair.push_back(v);
      pair.push_back(-v);
    }
    if (c.twoRecords) {
      SetSamples(src, left, 0);
      for (float& v : left) v = -v;
      SetSamples(src, left, 1);
    } else {
      SetSamples(src, pair);
    }
    ProjektInfo* made = Keep(c.sinc ? ConvertProjectSampleRate(src, c.rate, c.taps, "made", "")
                                    : ResampleToNewProject(src, c.rate / 44100.0, "made", "", c.taps));
    ASSERT_NE(made, nullptr);
    const double ratio = c.rate / 44100.0;
    const LONG length = static_cast<LONG>(c.frames * ratio);
    EXPECT_EQ(made->pi_Length, length);
    EXPECT_EQ(made->pi_Rate, c.rate);
    // Left and right as frames.
    std::vector<float> l, r;
    if (c.twoRecords) {
      l = values(made, 0);
      r = values(made, 1);
    } else {
      const std::vector<float> v = values(made);
      for (size_t i = 0; i + 1 < v.size(); i += 2) {
        l.push_back(v[i]);
        r.push_back(v[i + 1]);
      }
    }
    ASSERT_EQ(static_cast<LONG>(l.size()), length);
    double energy = 0.0;
    const LONG from = 2000, to = length - 2000;
    for (LONG m = from; m < to; ++m) energy += static_cast<double>(l[m]) * l[m];
    const double rms = std::sqrt(energy / (to - from)) / (10000.0 / std::sqrt(2.0));
    EXPECT_NEAR(rms, c.level, c.levelTolerance);
    if (!c.sinc || c.level == 0.0) continue;
    // In place up to where the filter reaches past the source's end.
    const LONG last = static_cast<LONG>((c.frames - c.taps / 2 - 2) * ratio);
    double worst = 0.0;
    for (LONG m = 200; m < last; ++m) {
      const double want = sine(m / static_cast<double>(c.rate));
      worst = std::max({worst, std::fabs(l[m] - want), std::fabs(r[m] + want)});
    }
    EXPECT_LT(worst, c.tolerance);
  }
  // 8-bit channels: taps 0 the linear worker (frame 2k + 2 at half the
  // rate, to the last frame), other counts the filtered one.
  {
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 1000;
    params.pp_Sample.sp_Bits = 8;
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "eight");
    ProjektInfo* eight = Keep(CreateProjekt(&params));
    ASSERT_NE(eight, nullptr);
    std::vector<float> ramp;
    for (int i = 0; i < 1000; ++i) ramp.push_back(static_cast<float>(i % 200 - 100));
    SetSamples(eight, ramp);
    ProjektInfo* linear = Keep(ResampleToNewProject(eight, 0.5, "eight_linear", "", 0));
    ProjektInfo* filtered = Keep(ResampleToNewProject(eight, 0.5, "eight_filtered", "", 32));
    ASSERT_TRUE(linear && filtered);
    const std::vector<float> l = values(linear), f = values(filtered);
    ASSERT_EQ(l.size(), 500u);
    for (size_t k = 0; k + 2 < 500; ++k) ASSERT_EQ(l[k], ramp[2 * k + 2]) << k;
    EXPECT_NE(l, f);
  }
  EXPECT_EQ(ConvertProjectSampleRate(wave, 44100, 64, "same", ""), nullptr);
  EXPECT_EQ(FindProject("same", FIND_WAVE, 0, nullptr), nullptr);
}

// Escape during either way of resampling leaves no project behind.
TEST_F(DocDialogsTest, SampleRateConversionStoppedLeavesNothing) {
  ProjektInfo* wave = MakeRamWave("stopped", 200000, true);
  for (int sinc = 0; sinc < 2; ++sinc) {
    SCOPED_TRACE(sinc);
    // Escape was pressed: the processing flag is clear.
    g_KeepRunning = 0;
    ProjektInfo* made = sinc ? ConvertProjectSampleRate(wave, 48000, 64, "stopped_48KHz", "")
                             : ResampleToNewProject(wave, 48000 / 44100.0, "stopped_48KHz", "", 32);
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(FindProject("stopped_48KHz", FIND_WAVE, 0, nullptr), nullptr);
    EXPECT_NE(g_KeepRunning.load(), 0);
  }
}

// An 8-bit project is refused with the message, before the dialog opens.
TEST_F(DocDialogsTest, SampleRateChangeRefusesEightBitProjects) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 8;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "eight");
  ProjektInfo* wave = Keep(CreateProjekt(&params));
  ASSERT_NE(wave, nullptr);
  host::test::TakeMessageBoxRecords();
  host::test::TakeDialogRecords();
  EXPECT_EQ(ChangeSampleRate(wave), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text.rfind("This function is only available with 16-bit-projects! Convert the project first to 16 "
                                "Bit!\n(Menu Special / Change Bit Resolution...)",
                                0),
            0u)
      << boxes[0].text;
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  EXPECT_EQ(wave->pi_Rate, 44100);
}

// The dialog: a typed rate whose factors are too fine for the sinc
// qualities falls back to "High" and greys them; a rate with small factors
// offers them again; the rate is held within 1000..192000.
TEST_F(DocDialogsTest, SampleRateDialogOffersTheQualitiesTheRateAllows) {
  ProjektInfo* wave = MakeRamWave("dialog", 1000, false);
  struct Case {
    const char* typed;
    int clickQuality;  // 0: none
    bool sincOffered;
    int quality;
    LONG rate;
  } cases[] = {
      {"44101", 0, false, 2, 44101},
      {"48000", 0, true, 3, 48000},
      {"200000", 0, false, 2, 192000},
      {"500", 0, true, 3, 1000},
      {"44101", 471, false, 1, 44101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    bool offered = false;
    host::test::PushDialogScript(1563, [&](HWND d) {
      char text[64] = "";
      GetWindowText(d, text, sizeof text);
      EXPECT_STREQ(text, "Change Sample Rate");
      if (c.clickQuality) host::test::ClickButton(d, c.clickQuality);
      SetDlgItemText(d, 475, c.typed);
      offered = IsWindowEnabled(GetDlgItem(d, 473)) != FALSE;
      host::test::ClickButton(d, IDOK);
    });
    int quality = 0;
    LONG rate = 0;
    ASSERT_EQ(ChangeSampleRateDialog(wave, &quality, &rate), 1);
    EXPECT_EQ(offered, c.sincOffered);
    EXPECT_EQ(quality, c.quality);
    EXPECT_EQ(rate, c.rate);
    if (c.clickQuality) {
      // Back to "Very high" for the next cases.
      host::test::PushDialogScript(1563, [](HWND d) {
        SetDlgItemText(d, 475, "48000");
        host::test::ClickButton(d, 473);
        host::test::ClickButton(d, IDOK);
      });
      ChangeSampleRateDialog(wave, &quality, &rate);
    }
  }
  // A rate radio writes its rate; Cancel gives nothing.
  host::test::PushDialogScript(1563, [](HWND d) {
    host::test::ClickButton(d, 480);
    EXPECT_EQ(GetDlgItemInt(d, 475, nullptr, FALSE), 22050u);
    EXPECT_EQ(IsDlgButtonChecked(d, 480), BST_CHECKED);
    host::test::ClickButton(d, IDCANCEL);
  });
  int quality = 0;
  LONG rate = 0;
  EXPECT_EQ(ChangeSampleRateDialog(wave, &quality, &rate), 0);
  // Both entries are enabled for a wave project.
  g_Settings.Flags |= 0x80;
  EXPECT_TRUE(Update(wave, 33310).enabled);
  EXPECT_TRUE(Update(wave, 1563).enabled);
}

// A VIP standing for a wave file: its wave project is converted into the
// VIP's first free temporary file, and the VIP then plays that from its
// start at the new rate, in one undo step.
TEST_F(DocDialogsTest, ChangingTheRateOfAWaveFileEditedAsObjectsSwitchesItsVipOntoTheResult) {
  ProjektInfo* wave = MakeRamWave("song.wav", 44100, true);
  ProjektInfo* vip = Keep(CreateVipFromWaveProject(wave, 0));
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(vip->pi_Status & PS_STANDS_FOR_WAVE, 0u);
  const DWORD undo = g_UndoFlags;
  g_UndoFlags = kUndoFlagsDefault;
  SaveUndoSnapshot(vip, 592, 1, 0);
  g_Settings.Flags |= 0x80;
  EXPECT_TRUE(Update(vip, 33310).enabled);
  std::vector<ProjektInfo*> results;
  for (LONG rate : {22050, 11025}) {
    SCOPED_TRACE(rate);
    host::test::PushDialogScript(1563, [rate](HWND d) {
      SetDlgItemInt(d, 475, static_cast<UINT>(rate), FALSE);
      host::test::ClickButton(d, IDOK);
    });
    const LONG before = vip->pi_Length;
    RunProjectCommand(vip, 33310);
    EXPECT_EQ(vip->pi_Rate, rate);
    EXPECT_EQ(vip->pi_Length, before / 2);
    SampleInfo* first = FirstEntry<SampleInfo>(&vip->pi_Channels);
    ASSERT_EQ(first->si_ObjectCount, 1);
    PlayListEntry* o = FirstEntry<PlayListEntry>(&first->si_Objects);
    ProjektInfo* made = Keep(o->ple_PI);
    ASSERT_NE(made, wave);
    EXPECT_EQ(made->pi_Rate, rate);
    EXPECT_EQ(o->ple_StartZeit, 0);
    EXPECT_EQ(o->ple_EndZeit, made->pi_Length);
    EXPECT_EQ(made->pi_Length, before / 2);
    // Named after the VIP's temporary files, each with its own number.
    char expected[MAX_PATH], name[MAX_PATH];
    MakeVipTempFileName(vip, expected, static_cast<LONG>(results.size()));
    GetFileNamePart(expected, name);
    EXPECT_TRUE(host::EqualNoCase(made->pi_Name, name)) << made->pi_Name << " for " << name;
    results.push_back(made);
  }
  // The VIP still stands for the user's file, which is untouched.
  EXPECT_EQ(GetVipWaveProject(vip), wave);
  EXPECT_EQ(wave->pi_Length, 44100);
  EXPECT_EQ(wave->pi_Rate, 44100);
  // Undo brings back the first result at its rate.
  UndoProject(vip, 0);
  EXPECT_EQ(vip->pi_Rate, 22050);
  EXPECT_EQ(vip->pi_Length, 22050);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&FirstEntry<SampleInfo>(&vip->pi_Channels)->si_Objects)->ple_PI, results[0]);
  g_UndoFlags = undo;
}

// The filters: the high-pass lets a step die away, the low-pass and the
// high-pass have their corners at their frequencies, the resonator passes
// its centre and damps what lies far from it; a stereo record's sides keep
// their own states; no filter changes nothing.
TEST_F(DocDialogsTest, FiltersShapeTheRangeAndKeepTheSidesApart) {
  auto samples = [](ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  };
  auto sine = [](double hz, LONG frames, int k) {
    std::vector<float> v;
    for (LONG i = 0; i < frames; ++i)
      for (int c = 0; c < k; ++c) v.push_back(static_cast<float>(std::round(10000.0 * std::sin(2 * M_PI * hz * i / 44100.0))));
    return v;
  };
  auto peak = [](const std::vector<float>& v, size_t from) {
    float m = 0;
    for (size_t i = from; i < v.size(); ++i) m = std::max(m, std::fabs(v[i]));
    return m;
  };
  // A step (DC) through the high-pass dies away.
  ProjektInfo* dc = MakeRamWave("dc", 20000, false);
  SetSamples(dc, std::vector<float>(20000, 8000.0f));
  dc->pi_RangeInfo.ri_Left = 0;
  dc->pi_RangeInfo.ri_Right = 20000;
  ASSERT_EQ(FilterRange(dc, 4, 1000, 0, 0, 0), 1);
  std::vector<float> v = samples(dc);
  EXPECT_GT(v[0], 5000.0f);
  EXPECT_LT(std::fabs(v[19999]), 2.0f);
  // The resonator at 2000 Hz, 200 Hz wide: 2000 Hz rises (its coefficients
  // give the centre a gain of about 8), 5000 Hz is damped.
  for (const auto& [hz, passes] : {std::pair{2000.0, true}, std::pair{5000.0, false}}) {
    ProjektInfo* w = MakeRamWave("band", 20000, false);
    SetSamples(w, sine(hz, 20000, 1));
    w->pi_RangeInfo.ri_Left = 0;
    w->pi_RangeInfo.ri_Right = 20000;
    ASSERT_EQ(FilterRange(w, 2, 0, 2000, 200, 0), 1);
    const float out = peak(samples(w), 10000);
    if (passes)
      EXPECT_GT(out, 30000.0f) << hz;
    else
      EXPECT_LT(out, 2500.0f) << hz;
  }
  // The low-pass and high-pass corners follow their frequencies: what lies
  // on the passing side keeps its level, a decade beyond is damped.
  const struct {
    LONG select, frequency;
    double hz;
    float lowest, highest;  // of the output's peak, for an input peak of 10000
  } corners[] = {
      {1, 500, 100, 9000, 10050},    {1, 500, 5000, 0, 1500},      {1, 8000, 5000, 7000, 10050},
      {4, 5000, 500, 0, 1500},       {4, 5000, 15000, 8000, 10050}, {4, 100, 500, 9000, 10050},
  };
  for (const auto& c : corners) {
    SCOPED_TRACE(::testing::Message() << c.select << " at " << c.frequency << " Hz, " << c.hz << " Hz");
    ProjektInfo* w = MakeRamWave("corner", 20000, false);
    SetSamples(w, sine(c.hz, 20000, 1));
    w->pi_RangeInfo.ri_Left = 0;
    w->pi_RangeInfo.ri_Right = 20000;
    ASSERT_EQ(c.select == 1 ? FilterRange(w, 1, 0, 0, 0, c.frequency) : FilterRange(w, 4, c.frequency, 0, 0, 0), 1);
    const float out = peak(samples(w), 10000);
    EXPECT_GE(out, c.lowest);
    EXPECT_LE(out, c.highest);
  }
  // Stereo: a silent right side stays silent beside a loud left one.
  ProjektInfo* stereo = MakeRamWave("stereo", 5000, true);
  std::vector<float> lr;
  for (int i = 0; i < 5000; ++i) {
    lr.push_back(i % 7 ? 9000.0f : -9000.0f);
    lr.push_back(0.0f);
  }
  SetSamples(stereo, lr);
  stereo->pi_RangeInfo.ri_Left = 0;
  stereo->pi_RangeInfo.ri_Right = 5000;
  ASSERT_EQ(FilterRange(stereo, 7, 1000, 2000, 500, 4000), 1);
  v = samples(stereo);
  float right = 0, left = 0;
  for (size_t i = 0; i < v.size(); i += 2) {
    left = std::max(left, std::fabs(v[i]));
    right = std::max(right, std::fabs(v[i + 1]));
  }
  EXPECT_GT(left, 0.0f);
  EXPECT_EQ(right, 0.0f);
  // No filter chosen: the samples stay, the undo step is still taken.
  ProjektInfo* none = MakeRamWave("none", 3000, false);
  const std::vector<float> before = samples(none);
  none->pi_RangeInfo.ri_Left = 100;
  none->pi_RangeInfo.ri_Right = 2000;
  g_UndoFlags = kUndoFlagsDefault;
  ASSERT_EQ(FilterRange(none, 0, 1000, 2000, 1000, 4000), 1);
  EXPECT_EQ(samples(none), before);
  EXPECT_EQ(UndoWaveProject(none), 1);
}

// Each filter changes only the marked range, of 8-bit and 16-bit records
// (within their sample range); a float record stays as it is.
TEST_F(DocDialogsTest, FiltersChangeOnlyTheRangeOfIntegerRecords) {
  const struct {
    SHORT bits;
    float level;
    bool filtered;
  } kinds[] = {{8, 120.0f, true}, {16, 30000.0f, true}, {32, 0.9f, false}};
  const LONG selects[] = {1, 2, 4};
  for (const auto& kind : kinds) {
    for (LONG select : selects) {
      SCOPED_TRACE(::testing::Message() << kind.bits << " bits, filter " << select);
      ProjectParams p{};
      p.pp_Kind = PROJECT_WAVE;
      p.pp_Channels = 1;
      p.pp_Rate = 44100;
      p.pp_Sample.sp_Length = 4000;
      p.pp_Sample.sp_Bits = kind.bits;
      p.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
      host::CopyBounded(p.pp_Name, sizeof p.pp_Name, "kinds");
      host::CopyBounded(p.pp_Folder, sizeof p.pp_Folder, dir_);
      ProjektInfo* w = Keep(CreateProjekt(&p));
      ASSERT_NE(w, nullptr);
      SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
      ASSERT_EQ(si->si_Bits, kind.bits);
      // A square wave of 20 samples a half period at the kind's level.
      std::vector<float> before(4000);
      for (size_t i = 0; i < before.size(); ++i) before[i] = (i / 20) % 2 ? -kind.level : kind.level;
      SetSamples(w, before);
      w->pi_RangeInfo.ri_Left = 1000;
      w->pi_RangeInfo.ri_Right = 3000;
      ASSERT_EQ(FilterRange(w, select, 5000, 2000, 500, 500), 1);
      std::vector<float> after(before.size());
      VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
      for (float& x : after) x = ReadSample(r);
      FreeVPointer(r, __FILE__, __LINE__);
      size_t changed = 0;
      for (size_t i = 0; i < after.size(); ++i) {
        const bool inside = i >= 1000 && i < 3000;
        if (!inside) {
          ASSERT_EQ(after[i], before[i]) << "outside the range at " << i;
        }
        if (after[i] != before[i]) ++changed;
        ASSERT_GE(after[i], static_cast<float>(si->si_MinValue)) << i;
        ASSERT_LE(after[i], static_cast<float>(si->si_MaxValue)) << i;
      }
      EXPECT_EQ(changed > 1000u, kind.filtered) << changed << " samples changed";
    }
  }
}

// The dialog: the settings shown and taken back on OK; a typed frequency
// beyond the bars' 20000 is kept, the bar at its top; without a range only
// the message.
TEST_F(DocDialogsTest, FilterDialogTakesItsSettings) {
  ProjektInfo* wave = MakeRamWave("dialog", 3000, false);
  const ProgramSettings saved = g_Settings;
  g_Settings.HighPassCenter = 1000;
  g_Settings.PassSelect = 0;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(wave, 32936);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().text, "No range marked!");
  wave->pi_RangeInfo.ri_Left = 0;
  wave->pi_RangeInfo.ri_Right = 3000;
  int barTop = -1;
  host::test::PushDialogScript(118, [&](HWND d) {
    char text[32] = "";
    GetWindowText(d, text, sizeof text);
    EXPECT_STREQ(text, "Filter");
    EXPECT_EQ(GetDlgItemInt(d, 210, nullptr, FALSE), 1000u);
    EXPECT_EQ(GetScrollPos(GetDlgItem(d, 207), SB_CTL), 19000);
    SetDlgItemText(d, 210, "30000");
    barTop = GetScrollPos(GetDlgItem(d, 207), SB_CTL);
    host::test::ClickButton(d, 214);
    host::test::ClickButton(d, 216);
    host::test::ClickButton(d, IDOK);
  });
  RunProjectCommand(wave, 32936);
  EXPECT_EQ(barTop, 0);
  EXPECT_EQ(g_Settings.HighPassCenter, 30000);
  EXPECT_EQ(g_Settings.PassSelect, 5);
  g_Settings = saved;
}

// The first values of one record (both sides of an interleaved one).
std::vector<float> FirstValues(ProjektInfo* p, LONG count) {
  std::vector<float> v;
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
  for (LONG i = 0; i < count; ++i) v.push_back(ReadSample(r));
  FreeVPointer(r, __FILE__, __LINE__);
  return v;
}

// Each generator at a period of a few samples, full level, into a stereo
// record: the values of its shape (clipped where a shape passes full scale),
// the same on both sides.
TEST_F(DocDialogsTest, EachWaveformHasItsShapeOnBothSides) {
  constexpr float A = 32767.0f;
  struct Case {
    int waveform;
    double frequency;  // at 8000 Hz
    std::vector<float> first;
  } cases[] = {
      {WAVEFORM_RECTANGLE, 1000, {A, A, A, A, -A, -A, -A, -A, A}},
      {WAVEFORM_TRIANGLE, 2000, {A, 0, -A, 0, A, 0}},
      // The sine at level 0 reaches 32768 and is clipped to 32767.
      {WAVEFORM_SINE, 2000, {0, 32767, 0, -32768, 0}},
      // The saws pass full scale just before each wrap.
      {WAVEFORM_SAW_UP, 4000, {-A, 0, A, 32767, A, 32767}},
      {WAVEFORM_SAW_DOWN, 4000, {A, 0, -A, -32768, -A, -32768}},
  };
  g_GeneratorSettings = DefaultGeneratorSettings();
  g_GeneratorSettings.gs_Level = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.waveform);
    ProjektInfo* p = MakeRamWave("shape", 400, true);
    p->pi_Rate = 8000;
    const LONG changes = p->pi_Changes;
    GenerateWaveform(p, c.waveform, c.frequency);
    EXPECT_EQ(p->pi_Changes, changes + 1);
    const std::vector<float> v = FirstValues(p, 2 * static_cast<LONG>(c.first.size()));
    for (size_t i = 0; i < c.first.size(); ++i) {
      EXPECT_NEAR(v[2 * i], c.first[i], 1.0) << i;
      EXPECT_EQ(v[2 * i + 1], v[2 * i]) << i;
    }
  }
  // -6 dB: the sine's peak at 32768 * 10^-0.3; an unknown code writes nothing.
  g_GeneratorSettings.gs_Level = -6;
  ProjektInfo* p = MakeRamWave("level", 400, false);
  p->pi_Rate = 8000;
  GenerateWaveform(p, WAVEFORM_SINE, 2000);
  EXPECT_NEAR(FirstValues(p, 2)[1], 32768.0 * std::pow(10.0, -0.3), 1.0);
  ProjektInfo* q = MakeRamWave("unknown", 400, false, 7);
  GenerateWaveform(q, 6, 2000);
  EXPECT_EQ(FirstValues(q, 1)[0], 7.0f);
  g_GeneratorSettings = DefaultGeneratorSettings();
}

// Noise ignores the frequency and stays inside the level; both sides of a
// stereo record get the same value.
TEST_F(DocDialogsTest, NoiseStaysInsideItsLevelOnBothSides) {
  g_GeneratorSettings = DefaultGeneratorSettings();
  g_GeneratorSettings.gs_Level = -6;
  ProjektInfo* p = MakeRamWave("noise", 20000, true);
  GenerateWaveform(p, WAVEFORM_NOISE, 123.0);
  const std::vector<float> v = FirstValues(p, 20000);
  const double peak = 32767.0 * std::pow(10.0, -0.3);
  double sum = 0.0, largest = 0.0;
  std::vector<float> left;
  for (size_t i = 0; i < v.size(); i += 2) {
    EXPECT_EQ(v[i + 1], v[i]) << i;
    sum += v[i];
    largest = std::max(largest, static_cast<double>(std::fabs(v[i])));
    left.push_back(v[i]);
  }
  EXPECT_LE(largest, peak + 1.0);
  EXPECT_GT(largest, 0.9 * peak);
  EXPECT_LT(std::fabs(sum / left.size()), 0.05 * peak);
  std::sort(left.begin(), left.end());
  EXPECT_GT(std::unique(left.begin(), left.end()) - left.begin(), 5000);
  g_GeneratorSettings = DefaultGeneratorSettings();
}

std::string Field(HWND d, int id) {
  char text[64] = "";
  GetDlgItemText(d, id, text, sizeof text);
  return text;
}

void TypeAndLeave(HWND d, int id, const char* text) {
  SetDlgItemText(d, id, text);
  SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
}

// Without a calling project: the first-run defaults in the dialog, a level
// out of range refused with the dialog kept open, a length typed in
// milliseconds and one past the cap; OK asks for the file and makes a
// hard-disk stereo project of the settings, whose WAV is whole on disk.
TEST_F(DocDialogsTest, TheGeneratorDialogMakesAHardDiskProjectOfItsSettings) {
  g_GeneratorSettingsSet = false;
  struct Seen {
    std::string frequency, level, samples, millis, capped;
    bool useActiveEnabled = true, frequencyEnabledForNoise = true, openAfterBadLevel = false;
  } seen;
  host::test::PushDialogScript(240, [&](HWND d) {
    seen.frequency = Field(d, 445);
    seen.level = Field(d, 447);
    seen.samples = Field(d, 205);
    seen.useActiveEnabled = IsWindowEnabled(GetDlgItem(d, 518));
    host::test::ClickButton(d, 155);
    seen.frequencyEnabledForNoise = IsWindowEnabled(GetDlgItem(d, 445));
    host::test::ClickButton(d, 152);
    TypeAndLeave(d, 205, "2000000000");
    seen.capped = Field(d, 205);
    TypeAndLeave(d, 206, "500");
    seen.millis = Field(d, 205);
    SetDlgItemText(d, 447, "-200");
    host::test::TakeMessageBoxRecords();
    host::test::ClickButton(d, IDOK);
    seen.openAfterBadLevel = IsWindow(d) && !host::test::TakeMessageBoxRecords().empty();
    SetDlgItemText(d, 447, "-12");
    host::test::ClickButton(d, IDOK);
  });
  host::test::FileDialogAnswer file;
  file.files = {Path("GENERATOR.WAV")};
  host::test::PushFileDialogAnswer(file);
  RunWaveformGenerator(nullptr);
  EXPECT_EQ(seen.frequency, "1000.0");
  EXPECT_EQ(seen.level, "-6");
  EXPECT_EQ(ParseDigits(seen.samples.c_str()), 441000);
  EXPECT_FALSE(seen.useActiveEnabled);
  EXPECT_FALSE(seen.frequencyEnabledForNoise);
  EXPECT_EQ(ParseDigits(seen.capped.c_str()), 1073741824);
  EXPECT_EQ(ParseDigits(seen.millis.c_str()), 22050);
  EXPECT_TRUE(seen.openAfterBadLevel);
  EXPECT_EQ(g_GeneratorSettings.gs_Level, -12);
  const auto files = host::test::TakeFileDialogRecords();
  ASSERT_FALSE(files.empty());
  EXPECT_EQ(files.back().title, "Filename for new Project");
  EXPECT_NE(files.back().fileName.find("GENERATOR"), std::string::npos);
  ProjektInfo* made = Keep(FindProject("GENERATOR.HDP", FIND_WAVE, 0, nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pi_Length, 22050);
  EXPECT_EQ(made->pi_Rate, 44100);
  EXPECT_EQ(made->pi_TimeFormat, 1);
  SampleInfo* si = FirstEntry<SampleInfo>(&made->pi_Channels);
  ASSERT_NE(si, nullptr);
  EXPECT_EQ(si->si_Channels, 2);
  EXPECT_EQ(si->si_Flags & (SI_STORAGE_MASK | SI_STEREO), static_cast<DWORD>(SI_FILE | SI_STEREO));
  std::ifstream wav(Path("GENERATOR.WAV"), std::ios::binary | std::ios::ate);
  ASSERT_TRUE(wav.good());
  EXPECT_GE(static_cast<long>(wav.tellg()), 44L + 22050L * 4L);
  // The settings are kept for the next opening.
  std::string again;
  host::test::PushDialogScript(240, [&](HWND d) {
    again = Field(d, 447) + " " + std::to_string(ParseDigits(Field(d, 205).c_str()));
    host::test::ClickButton(d, IDCANCEL);
  });
  RunWaveformGenerator(nullptr);
  EXPECT_EQ(again, "-12 22050");
  g_GeneratorSettings = DefaultGeneratorSettings();
}

// From a VIP: a frequency at half its rate is lowered and stays so; the
// RAM project is placed as an object at the VIP's cursor with an undo step,
// and gets no window of its own. A level of 0 shows as an empty field.
// Cancelling the file dialog makes nothing.
TEST_F(DocDialogsTest, AGeneratorRunFromAVipPlacesItsProjectThere) {
  g_GeneratorSettingsSet = true;
  g_GeneratorSettings = DefaultGeneratorSettings();
  g_GeneratorSettings.gs_Level = 0;
  g_GeneratorSettings.gs_Storage = 1;
  g_GeneratorSettings.gs_Channels = 1;
  g_GeneratorSettings.gs_Length = 4410;
  ProjektInfo* vip = MakeVip(2);
  ASSERT_NE(vip, nullptr);
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 1000;
  std::string level;
  host::test::PushDialogScript(240, [&](HWND d) {
    level = Field(d, 447);
    SetDlgItemText(d, 445, "22050");  // half the VIP's rate
    host::test::ClickButton(d, IDOK);
  });
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  RunWaveformGenerator(vip);
  EXPECT_EQ(level, "");
  EXPECT_EQ(FindProject("GENERATOR.RAP", FIND_WAVE, 0, nullptr), nullptr);
  EXPECT_EQ(g_GeneratorSettings.gs_Frequency, 22050.0f);  // nothing ran

  host::test::PushDialogScript(240, [&](HWND d) { host::test::ClickButton(d, IDOK); });
  host::test::FileDialogAnswer file;
  file.files = {Path("GENERATOR.RAP")};
  host::test::PushFileDialogAnswer(file);
  const DWORD undo = g_UndoFlags;
  g_UndoFlags = kUndoFlagsDefault;
  SaveUndoSnapshot(vip, 592, 1, 0);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  RunWaveformGenerator(vip);
  g_UndoFlags = undo;
  EXPECT_EQ(g_GeneratorSettings.gs_Frequency, 22049.0f);
  ProjektInfo* made = Keep(FindProject("GENERATOR.RAP", FIND_WAVE, 0, nullptr));
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->pi_Window, nullptr);
  EXPECT_EQ(made->pi_Length, 4410);
  EXPECT_EQ(FirstEntry<SampleInfo>(&made->pi_Channels)->si_Channels, 1);
  SampleInfo* track = Track(vip, 0);
  ASSERT_NE(track, nullptr);
  ASSERT_EQ(track->si_ObjectCount, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&track->si_Objects)->ple_StartZeit, 1000);
  EXPECT_GT(vip->pi_UndoSnapshotCount, snapshots);
  EXPECT_EQ(g_KeepRunning.load(), 1);
  g_GeneratorSettings = DefaultGeneratorSettings();
}

// The range editor's entries, one after another in one opening of its
// dialog over a range of 10000 .. 20000 in a project of 100000 samples:
// the range follows each entry and the length column shows what it became;
// Cancel then puts the range back as it was when the dialog opened.
TEST_F(DocDialogsTest, TheRangeEditorFollowsEachEntryAndCancelPutsTheRangeBack) {
  ProjektInfo* p = MakeRamWave("ranged", 100000, false);
  p->pi_RangeInfo.ri_Left = 10000;
  p->pi_RangeInfo.ri_Right = 20000;
  struct Entry {
    int id;
    const char* text;
    LONG start, end;
  } entries[] = {
      {IDC_RE_END_SAMPLES, "5000", 10000, 10000},        // an end before the start: a cursor
      {IDC_RE_START_SAMPLES, "30000", 30000, 30000},     // a start beyond the end takes the end along
      {IDC_RE_LENGTH_SAMPLES, "200000", 30000, 100000},  // a length past the project's end is cut
      {IDC_RE_START_MILLIS, "500", 22050, 100000},       // milliseconds at 44100 Hz
      {IDC_RE_END_SAMPLES, "99999999", 22050, 100000},   // at most the project's length
      {IDC_RE_START_SMPTE, "00:00:01:00", 44100, 100000},  // SMPTE at 25 frames a second
      {IDC_RE_START_SAMPLES, "0", 0, 100000},
  };
  std::vector<std::pair<LONG, LONG>> ranges;
  std::vector<LONG> lengths, starts;
  std::string opened;
  host::test::PushDialogScript(IDD_RANGE_EDITOR_DIALOG, [&](HWND d) {
    opened = Field(d, IDC_RE_START_SAMPLES) + " " + Field(d, IDC_RE_LENGTH_SAMPLES) + " " + Field(d, IDC_RE_END_SAMPLES);
    for (const Entry& e : entries) {
      TypeAndLeave(d, e.id, e.text);
      ranges.emplace_back(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
      lengths.push_back(ParseDigits(Field(d, IDC_RE_LENGTH_SAMPLES).c_str()));
      starts.push_back(ParseDigits(Field(d, IDC_RE_START_SAMPLES).c_str()));
    }
    host::test::ClickButton(d, IDCANCEL);
  });
  RunRangeEditor(p);
  EXPECT_EQ(ParseDigits(opened.substr(0, opened.find(' ')).c_str()), 10000);
  ASSERT_EQ(ranges.size(), std::size(entries));
  for (size_t i = 0; i < ranges.size(); ++i) {
    SCOPED_TRACE(entries[i].text);
    EXPECT_EQ(ranges[i], std::make_pair(entries[i].start, entries[i].end));
    EXPECT_EQ(lengths[i], entries[i].end - entries[i].start);
    EXPECT_EQ(starts[i], entries[i].start);
  }
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 10000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20000);
}

// Typing without leaving the field changes nothing until the field is
// left; Cancel keeps the range, OK takes the entry with the focus too.
TEST_F(DocDialogsTest, TheRangeEditorAppliesAnEntryWhenItsFieldIsLeftOrOnOk) {
  ProjektInfo* p = MakeRamWave("typed", 100000, false);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 2000;
  LONG during = -1;
  host::test::PushDialogScript(IDD_RANGE_EDITOR_DIALOG, [&](HWND d) {
    SetDlgItemText(d, IDC_RE_END_SAMPLES, "50000");
    during = p->pi_RangeInfo.ri_Right;
    host::test::ClickButton(d, IDCANCEL);
  });
  RunRangeEditor(p);
  EXPECT_EQ(during, 2000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 2000);
  host::test::PushDialogScript(IDD_RANGE_EDITOR_DIALOG, [&](HWND d) {
    TypeAndLeave(d, IDC_RE_START_SAMPLES, "1500");
    SetFocus(GetDlgItem(d, IDC_RE_LENGTH_SAMPLES));
    SetDlgItemText(d, IDC_RE_LENGTH_SAMPLES, "3000");
    host::test::ClickButton(d, IDOK);
  });
  RunRangeEditor(p);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 1500);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 4500);
}

// Ten minutes of time code written into a project, read back by a decoder of
// its own (tests/ltc_decode.py) frame by frame: 25 frames a second from
// 01:02:03:04, 29.97 drop frame from 0 (whose last frame shows the real time
// that passed), and a start out of range, which is brought into it.
TEST_F(DocDialogsTest, TenMinutesOfTimeCodeDecodeFrameByFrame) {
  if (std::system("/usr/bin/python3 -c 'import numpy' 2>/dev/null") != 0) GTEST_SKIP() << "numpy is missing";
  constexpr LONG kRate = 44100;
  constexpr LONG kTotal = 600 * kRate;
  const struct {
    int code, h, m, s, f;
    const char* args;  // fps, drop, slow, the start as written
    const char* last;  // the last frame decoded
  } cases[] = {
      {25, 1, 2, 3, 4, "25 0 0 01:02:03:04", "01:12:03:02"},
      {29, 0, 0, 0, 0, "30 1 1 00:00:00:00", "00:09:59:29"},
      {31, 25, 61, 75, 40, "30 1 0 23:59:59:29", "00:10:00:15"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = kRate;
    params.pp_Sample.sp_Length = kTotal;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "ltc");
    ProjektInfo* p = Keep(CreateProjekt(&params));
    ASSERT_NE(p, nullptr);
    g_KeepRunning = 1;
    ASSERT_EQ(WriteLtcToProject(p, kTotal, c.code, kRate, c.f, c.s, c.m, c.h), 1);
    std::vector<int16_t> samples(static_cast<size_t>(kTotal));
    VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), 0, 0, __FILE__, __LINE__, 0);
    ASSERT_NE(r, nullptr);
    for (int16_t& x : samples) x = static_cast<int16_t>(ReadSample16(r));
    FreeVPointer(r, __FILE__, __LINE__);
    DeleteProjekt(p);
    const std::string raw = Path("ltc.raw");
    {
      std::ofstream out(raw, std::ios::binary);
      out.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 2));
    }
    const std::string cmd = "/usr/bin/python3 '" TEST_SOURCE_DIR "/ltc_decode.py' '" + raw + "' 44100 " + c.args;
    std::string said;
    FILE* f = popen(cmd.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[512];
    while (std::fgets(line, sizeof line, f)) said += line;
    EXPECT_EQ(pclose(f), 0) << said;
    EXPECT_NE(said.find(std::string("to ") + c.last), std::string::npos) << said;
  }
}

// The generator's dialog shows a start typed out of range as it will be
// written, and a change of rate brings the frames into the new rate.
TEST_F(DocDialogsTest, TheSmpteDialogBringsATypedStartIntoRange) {
  std::vector<std::string> shown;
  host::test::PushDialogScript(364, [&](HWND d) {
    auto typed = [&](int id, const char* text) {
      SetDlgItemText(d, id, text);
      SendMessage(d, WM_COMMAND, MAKEWPARAM(id, EN_KILLFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(d, id)));
    };
    auto field = [&](int id) {
      char text[32] = "";
      GetDlgItemText(d, id, text, sizeof text);
      return std::string(text);
    };
    host::test::ClickButton(d, 527);  // 25 frames a second
    typed(531, "7");
    typed(533, "75");
    typed(535, "40");
    shown.push_back(field(531) + ":" + field(533) + ":" + field(535));
    host::test::ClickButton(d, 526);  // 24 frames a second
    shown.push_back(field(535));
    host::test::ClickButton(d, 530);  // 29.97 drop frame: minute 1 has no frame 0 or 1
    typed(532, "1");
    typed(533, "0");
    typed(535, "0");
    shown.push_back(field(532) + ":" + field(533) + ":" + field(535));
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_EQ(SmpteGeneratorDialog(nullptr), 0);
  EXPECT_EQ(shown, (std::vector<std::string>{"07:59:24", "23", "01:00:02"}));
}

// A start time out of range is brought into it, and a drop-frame start is
// never a frame the count leaves out.
TEST(SmpteStartTest, StartTimesAreBroughtIntoTheRangeOfTheirRate) {
  const struct {
    int code, h, m, s, f;
    int wh, wm, ws, wf;
    bool inRange;
  } cases[] = {
      {25, 1, 2, 3, 4, 1, 2, 3, 4, true},         {25, 24, 60, 60, 25, 23, 59, 59, 24, false},
      {24, -1, -5, 0, 24, 0, 0, 0, 23, false},    {30, 0, 0, 0, 29, 0, 0, 0, 29, true},
      {29, 0, 1, 0, 0, 0, 1, 0, 2, false},        {31, 0, 1, 0, 1, 0, 1, 0, 2, false},
      {29, 0, 10, 0, 0, 0, 10, 0, 0, true},       {29, 0, 1, 1, 0, 0, 1, 1, 0, true},
      {28, 0, 1, 0, 0, 0, 1, 0, 0, true},         {31, 99, 99, 99, 99, 23, 59, 59, 29, false},
  };
  for (const auto& c : cases) {
    int h = c.h, m = c.m, s = c.s, f = c.f;
    EXPECT_EQ(ClampSmpteStart(c.code, &h, &m, &s, &f), c.inRange) << c.code << " " << c.h << ":" << c.m;
    EXPECT_EQ(std::vector<int>({h, m, s, f}), std::vector<int>({c.wh, c.wm, c.ws, c.wf}))
        << c.code << " " << c.h << ":" << c.m << ":" << c.s << ":" << c.f;
  }
}

}  // namespace
