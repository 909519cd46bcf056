// The document's dialog commands and mixer commands: silence markers, the
// mixer setup and its preset files, the bus and surround switches, the
// removal of unused samples and the generators and converters.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class DocDialogsTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    savedFlags_ = g_Settings.Flags;
    host::test::ResetScripts();
  }
  void TearDown() override {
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

}  // namespace
