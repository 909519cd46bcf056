// The document's command table: every id over the enabling option on and
// off, the edit, range, object, loop, processing, undo and time unit
// operations, and the processes checked against sox on the same samples.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>
#include <vector>

#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/app/CurrentTrack.h"
#include "trelvo/app/DocCommands.h"
#include "trelvo/AudioEffects/ModuleChains.h"
#include "trelvo/app/MixerSetup.h"
#include "trelvo/app/NumberDialog.h"
#include "trelvo/app/OfflineObjects.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/app/SmpteFields.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/dsp/OfflineEffectTable.h"
#include "trelvo/dsp/declip/DeclipDialog.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ProjectFolders.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectOperations.h"
#include "trelvo/app/Normalize.h"
#include "trelvo/store/Overview.h"
#include "trelvo/arrange/ObjectNormalize.h"
#include "trelvo/arrange/RangeDialogs.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/SplitTrim.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/arrange/tests/WavFiles.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/DiskInfo.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/FileNames.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleFiles.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/TempProjects.h"
#include "trelvo/store/UndoSnapshots.h"
#include "trelvo/store/VPointer.h"
#include "trelvo/store/VipLinks.h"
#include "trelvo/store/tests/AbortByEscape.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

// The undo settings a test changes, put back as it ends.
struct RestoreUndoSettings {
  LONG flags = g_Settings.UndoFunctionFlags;
  DWORD undo = g_UndoFlags;
  ~RestoreUndoSettings() {
    g_Settings.UndoFunctionFlags = flags;
    g_UndoFlags = undo;
  }
};

// A window that stands for a project's window while it lasts: the
// project's `pi_Window` (without a project, a window of none).
class ProjectWindow {
 public:
  explicit ProjectWindow(ProjektInfo* project = nullptr, const char* title = "w")
      : project_(project),
        window_(CreateWindowEx(0, "STATIC", title, 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr)) {
    if (project_) project_->pi_Window = window_;
  }
  ~ProjectWindow() {
    if (project_) project_->pi_Window = nullptr;
    DestroyWindow(window_);
  }
  ProjectWindow(const ProjectWindow&) = delete;
  ProjectWindow& operator=(const ProjectWindow&) = delete;
  HWND get() const { return window_; }

 private:
  ProjektInfo* project_;
  HWND window_;
};

// The normalize dialog answered as a user would: "Destruktive" at the
// level the test set.
void AnswerNormalizeDestructive() {
  host::test::PushDialogAnswer(IDD_NORMALIZE, {IDOK, {}, {{IDC_NORM_DESTRUCTIVE, BST_CHECKED}}});
}

class ProjectCommandsTest : public ProjectFileFixture {
 protected:
  void SetUp() override {
    ProjectFileFixture::SetUp();
    savedFlags_ = g_Settings.Flags;
    savedProfile_ = ProfilePath();
    // The zoom levels are written to the profile: this test's own.
    host::CopyBounded(ProfilePath(), kProfilePathSize, Path("trelvo.ini").c_str());
    host::test::ResetScripts();
  }
  void TearDown() override {
    g_Settings.Flags = savedFlags_;
    host::CopyBounded(ProfilePath(), kProfilePathSize, savedProfile_.c_str());
    host::SetKeyState(VK_SHIFT, false);
    host::test::ResetScripts();
    ProjectFileFixture::TearDown();
  }
  void Rules(bool on) {
    if (on)
      g_Settings.Flags |= 0x80;
    else
      g_Settings.Flags &= ~DWORD{0x80};
  }
  static ItemState Update(ProjektInfo* p, UINT id) {
    ItemState item(id);
    EXPECT_TRUE(UpdateProjectCommand(p, &item)) << id;
    return item;
  }
  static std::vector<float> Samples(ProjektInfo* p) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    std::vector<float> v(static_cast<size_t>(si->si_Length));
    VPointer* r = CreatePointer(si, 0, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  }
  static void SetSamples(ProjektInfo* p, const std::vector<float>& v) {
    SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
    VPointer* w = CreatePointer(si, 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (float x : v) WriteSample(w, x);
    FreeVPointer(w, __FILE__, __LINE__);
    // The overview follows, as it does for material the program loads.
    BuildProjectSubSamples(p, 0, p->pi_Length);
  }
  DWORD savedFlags_ = 0;
  std::string savedProfile_;
};

// What each row's state must be: gated rules only act while the option is
// on, rows without a rule never touch the entry, and processes that are not
// built are disabled whatever the option.
TEST_F(ProjectCommandsTest, EveryIdRoutesAndFollowsTheOption) {
  ProjektInfo* wave = MakeRamWave("wave", 2000, true);
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  wave->pi_RangeInfo.ri_Left = 100;
  wave->pi_RangeInfo.ri_Right = 500;
  size_t count = 0;
  const ProjectCommandRow* rows = ProjectCommandRows(&count);
  ASSERT_GT(count, 100u);
  size_t ids = 0;
  for (size_t r = 0; r < count; ++r) {
    const ProjectCommandRow& row = rows[r];
    ASSERT_LE(row.first, row.last);
    for (UINT id = row.first; id <= row.last; ++id, ++ids) {
      ASSERT_EQ(FindProjectCommand(id), &row) << id << " is in two rows";
      EXPECT_FALSE(IsInertDocCommand(id)) << id << " is also an inert command";
      for (ProjektInfo* p : {wave, vip}) {
        Rules(false);
        const ItemState off = Update(p, id);
        Rules(true);
        const ItemState on = Update(p, id);
        if (row.gate != RuleGate::kAlways) {
          EXPECT_FALSE(off.touched()) << id << " gated, option off";
        }
        if (row.gate == RuleGate::kNone) {
          EXPECT_FALSE(on.touched()) << id << " has no rule";
        }
        if (row.gate == RuleGate::kGated) {
          EXPECT_TRUE(on.touched()) << id << " gated, option on";
        }
        EXPECT_NE(row.op, nullptr) << id << " has no operation";
      }
    }
  }
  EXPECT_GT(ids, 500u);
  EXPECT_FALSE(IsProjectCommand(32803));
}

// Ids whose state the tables fix, on a stereo wave project with a range and
// a VIP with a selected object.
TEST_F(ProjectCommandsTest, StatesOfChosenCommands) {
  ProjektInfo* wave = MakeRamWave("wave", 2000, true);
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  wave->pi_RangeInfo.ri_Left = 100;
  wave->pi_RangeInfo.ri_Right = 500;
  wave->pi_RangeInfo.ri_StartChannel = 0;
  AddObject(Track(vip, 0), wave, 0, 1000, 0)->ple_Flags |= OF_SELECTED;
  Rules(true);
  struct Case {
    UINT id;
    ProjektInfo* project;
    bool enabled;
    int checked;  // -1: not set
  };
  wave->pi_TimeFormat = 13;
  const Case cases[] = {
      {57634, wave, true, -1},   {57635, wave, true, -1},   {32871, wave, true, -1},  {32871, vip, false, -1},
      {32873, wave, true, -1},   {32918, wave, true, -1},   {33368, wave, false, -1}, {33197, wave, true, -1},
      {32872, wave, true, -1},   {33234, wave, true, -1},   {33234, vip, false, -1},  {33262, wave, false, -1},
      {33263, wave, true, -1},   {32914, wave, true, -1},   {32993, vip, true, -1},   {32993, wave, false, -1},
      {33273, vip, true, -1},    {33633, vip, true, -1},    {33633, wave, false, -1},  {32812, vip, true, -1},   {32812, wave, false, -1},
      {32886, wave, true, 1},    {32884, wave, true, 0},    {32968, wave, false, -1}, {32969, wave, false, -1},
      {33828, vip, true, -1},    {33829, vip, false, -1},   {33834, wave, true, 0},   {33752, wave, true, 0},
      {32994, vip, true, 0},     {32994, wave, false, 0},   {33817, wave, false, -1}, {32804, vip, true, -1},
      {33172, vip, true, -1},    {33172, wave, false, -1},  {33267, vip, true, -1},   {32960, vip, true, -1},
      {32960, wave, false, -1},  {32916, wave, false, -1},  {32913, wave, false, -1}, {32915, wave, false, -1},
      {32912, wave, false, -1},  {32912, vip, false, -1},   {33538, wave, true, -1},  {33538, vip, true, -1},
  };
  for (const Case& c : cases) {
    const ItemState s = Update(c.project, c.id);
    EXPECT_EQ(s.enabled, c.enabled) << c.id << (c.project == wave ? " wave" : " vip");
    EXPECT_EQ(s.checked, c.checked) << c.id;
  }
  // One mono channel record converts to LR and joins; a wave-edit VIP
  // bounces nothing.
  ProjektInfo* mono = MakeRamWave("mono", 2000, false);
  EXPECT_TRUE(Update(mono, 32916).enabled);
  EXPECT_TRUE(Update(mono, 32913).enabled);
  EXPECT_FALSE(Update(mono, 32915).enabled);
  vip->pi_Status |= PS_STANDS_FOR_WAVE;
  EXPECT_FALSE(Update(vip, 32960).enabled);
  EXPECT_FALSE(Update(vip, 33172).enabled);
  vip->pi_Status &= ~static_cast<DWORD>(PS_STANDS_FOR_WAVE);
  // A compressed-file project cannot be copied, but cut.
  wave->pi_Flags |= 0x20000000;
  EXPECT_FALSE(Update(wave, 57634).enabled);
  EXPECT_TRUE(Update(wave, 57635).enabled);
  // The process-only switches exclude each other.
  RunProjectCommand(wave, 33834);
  EXPECT_EQ(Update(wave, 33834).checked, 1);
  RunProjectCommand(wave, 33835);
  EXPECT_EQ(Update(wave, 33834).checked, 0);
  EXPECT_EQ(Update(wave, 33835).checked, 1);
  EXPECT_EQ(ProcessedChannels(wave, 3), 2);
  // They live in the second flags word: a wave-edit VIP's status (0x4001000,
  // as its link sets it) leaves both switches off and both sides processed.
  RunProjectCommand(wave, 33835);
  EXPECT_EQ(Update(wave, 33835).checked, 0);
  wave->pi_Status |= 0x4001000;
  EXPECT_EQ(Update(wave, 33835).checked, 0);
  EXPECT_EQ(Update(wave, 33834).checked, 0);
  EXPECT_EQ(ProcessedChannels(wave, 3), 3);
  wave->pi_Status &= ~static_cast<DWORD>(0x4001000);
  // Undo lists: modes 1, 2, 3 and 5 enable their entries.
  for (LONG mode : {0, 1, 2, 3, 4, 5, 6}) {
    g_PopupListMode = mode;
    EXPECT_EQ(Update(wave, 34650).enabled, mode == 1 || mode == 2 || mode == 3 || mode == 5) << mode;
  }
  g_PopupListMode = 0;
}

TEST_F(ProjectCommandsTest, PaletteColoursAndUndo) {
  ProjektInfo* source = MakeRamWave("source", 20000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 30000);
  PlayListEntry* o = AddObject(Track(vip, 0), source, 0, 1000, 0);
  o->ple_Flags |= OF_SELECTED;
  g_UndoFlags = kUndoFlagsDefault;
  const LONG shots = vip->pi_UndoSnapshotCount;
  RunProjectCommand(vip, 33110);
  EXPECT_EQ(o->ple_BackColor, 0x000000u);
  RunProjectCommand(vip, 33129);
  EXPECT_EQ(o->ple_BackColor, 0xFF00FFu);
  RunProjectCommand(vip, 33131);  // the colours go to the foreground now
  RunProjectCommand(vip, 33124);
  EXPECT_EQ(o->ple_ForeColor, 0xF0CAA6u);
  RunProjectCommand(vip, 33131);
  // Without a selection the project still counts as changed and gets a step.
  o->ple_Flags &= ~DWORD{OF_SELECTED};
  const LONG changes = vip->pi_Changes;
  RunProjectCommand(vip, 33115);
  EXPECT_EQ(o->ple_BackColor, 0xFF00FFu);
  EXPECT_EQ(vip->pi_Changes, changes + 1);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, shots + 4);
}

TEST_F(ProjectCommandsTest, DuplicateMovesCopiesAFifthOfTheLongest) {
  ProjektInfo* source = MakeRamWave("source", 20000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 30000);
  PlayListEntry* a = AddObject(Track(vip, 0), source, 0, 1000, 0);
  PlayListEntry* b = AddObject(Track(vip, 0), source, 500, 5500, 0);
  a->ple_Flags |= OF_SELECTED;
  b->ple_Flags |= OF_SELECTED;
  RunProjectCommand(vip, 33132);
  std::vector<std::pair<LONG, bool>> objects;
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o))
    objects.emplace_back(o->ple_StartZeit, (o->ple_Flags & OF_SELECTED) != 0);
  const std::vector<std::pair<LONG, bool>> want = {{0, false}, {500, false}, {1000, true}, {1500, true}};
  EXPECT_EQ(objects, want);
}

TEST_F(ProjectCommandsTest, RangeMovesBeatsAndMarkers) {
  ProjektInfo* p = MakeRamWave("wave", 441000, false);
  RangeInfo& r = p->pi_RangeInfo;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  DisplayInfo& di = first->si_Displays[0];
  di.di_FirstSample = 0;
  di.di_LastSample = 10000;
  di.di_Width = 100;
  p->pi_CurrentDisplay = 0;
  p->pi_Tempo = 120.0;
  r.ri_Left = r.ri_Right = 5000;
  // Page moves: samples per pixel, five times that while the key repeats.
  PageMove(p, -1, false);
  EXPECT_EQ(r.ri_Left, 4900);
  PageMove(p, -1, true);
  EXPECT_EQ(r.ri_Left, 4400);
  di.di_Width = 0;
  PageMove(p, -1, false);
  EXPECT_EQ(r.ri_Left, 4400) << "no move without a display width";
  di.di_Width = 100;
  // 16 beats at 120 per minute near the end stop at the project end.
  r.ri_Left = r.ri_Right = 441000 - 1000;
  RunProjectCommand(p, 33076);
  EXPECT_EQ(r.ri_Right, 441000);
  r.ri_Left = r.ri_Right = 1000;
  RunProjectCommand(p, 33072);
  EXPECT_EQ(r.ri_Right, 1000 + 22050);
  // Markers on the range borders, and the message without a range.
  RunProjectCommand(p, 33063);
  EXPECT_NE(FindMarkerByName(p, "S"), nullptr);
  EXPECT_NE(FindMarkerByName(p, "E"), nullptr);
  r.ri_Right = r.ri_Left;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(p, 33063);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  // Realtime markers "1".."10"; a marker entry beyond the count does nothing.
  r.ri_Left = r.ri_Right = 7777;
  RunProjectCommand(p, 33035);
  PlayListEntry* ten = FindMarkerByName(p, "10");
  ASSERT_NE(ten, nullptr);
  EXPECT_EQ(ten->ple_StartZeit, 7777);
  r.ri_Left = r.ri_Right = 3;
  RunProjectCommand(p, 34300 + p->pi_MarkerCount);
  EXPECT_EQ(r.ri_Left, 3);
  RunProjectCommand(p, 32781);
  EXPECT_EQ(r.ri_Left, 0);
  EXPECT_EQ(r.ri_Right, 441000);
  EXPECT_EQ(Update(p, 32781).checked, 1);
}

TEST_F(ProjectCommandsTest, StretchNeverReachesZero) {
  ProjektInfo* source = MakeRamWave("source", 20000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 30000);
  PlayListEntry* o = AddObject(Track(vip, 0), source, 0, 1000, 0);
  o->ple_Flags |= OF_SELECTED;
  o->ple_RateFactor = 0.015f;
  AdjustSelectedStretch(vip, -0.01f);
  AdjustSelectedStretch(vip, -0.01f);
  EXPECT_GT(o->ple_RateFactor, 0.0f);
  EXPECT_NEAR(o->ple_RateFactor, 0.01f, 1e-6);
}

TEST_F(ProjectCommandsTest, DefinableZoomStoresClampedSecondsAndNeedsARate) {
  ProjektInfo* p = MakeRamWave("wave", 441000, false);
  p->pi_TimeFormat = 1;
  p->pi_CurrentDisplay = 0;
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  first->si_Displays[0].di_FirstSample = 0;
  first->si_Displays[0].di_LastSample = 44100;
  first->si_Displays[0].di_Width = 100;
  EXPECT_FLOAT_EQ(ZoomLevelSeconds(2), 1.0f);
  EXPECT_FLOAT_EQ(ZoomLevelSeconds(4), 5.0f);
  const float saved = ZoomLevelSeconds(2);
  host::SetKeyState(VK_SHIFT, true);
  host::test::DialogAnswer answer;
  answer.texts = {{IDC_VALUE_TIME, "5"}};
  host::test::PushDialogAnswer(IDD_VALUE_INPUT, answer);
  DefinableZoom(p, 2);
  EXPECT_NEAR(ZoomLevelSeconds(2), 10.0f / 44100.0f, 1e-6) << "below 10 samples is stored as 10";
  // A project without a rate stores nothing (and divides by nothing).
  StoreZoomLevelSeconds(2, saved);
  p->pi_Rate = 0;
  host::test::PushDialogAnswer(IDD_VALUE_INPUT, answer);
  DefinableZoom(p, 2);
  EXPECT_FLOAT_EQ(ZoomLevelSeconds(2), saved);
  host::SetKeyState(VK_SHIFT, false);
  p->pi_Rate = 44100;
  DefinableZoom(p, 2);
  EXPECT_EQ(first->si_Displays[0].di_LastSample - first->si_Displays[0].di_FirstSample,
            static_cast<LONG>(saved * 44100));
}

TEST_F(ProjectCommandsTest, LoopObjectIsCheckedBeforeAnyObjectChanges) {
  ProjektInfo* source = MakeRamWave("source", 50000, false);
  ProjektInfo* vip = MakeVip(2, "arrangement", 60000);
  PlayListEntry* a = AddObject(Track(vip, 0), source, 0, 20000, 0);
  PlayListEntry* b = AddObject(Track(vip, 1), source, 15000, 30000, 0);
  a->ple_Flags |= OF_SELECTED;
  b->ple_Flags |= OF_SELECTED;
  vip->pi_RangeInfo.ri_Left = 1000;
  vip->pi_RangeInfo.ri_Right = 5000;  // inside a, starts before b
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(BuildLoopObject(vip), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Marked range must be within the limits of selected object(s)! ");
  EXPECT_FALSE(a->ple_Flags & OF_LOOP) << "the first object was looped before the second was refused";
  EXPECT_FALSE(b->ple_Flags & OF_LOOP);
  // A range inside both loops both.
  vip->pi_RangeInfo.ri_Left = 16000;
  vip->pi_RangeInfo.ri_Right = 18000;
  EXPECT_EQ(BuildLoopObject(vip), 1);
  EXPECT_TRUE(a->ple_Flags & OF_LOOP);
  EXPECT_EQ(a->ple_LoopStart, 16000);
  EXPECT_EQ(a->ple_LoopEnd, 18000);
  EXPECT_EQ(b->ple_LoopStart, 1000);
  // The last selected object is a loop: the command removes the loops.
  EXPECT_EQ(BuildLoopObject(vip), 1);
  EXPECT_FALSE(b->ple_Flags & OF_LOOP);
}

TEST_F(ProjectCommandsTest, LoopRemovalFoldsTheOffsetAndStopsOnAnEmptyLoop) {
  ProjektInfo* source = MakeRamWave("source", 50000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 60000);
  PlayListEntry* o = AddObject(Track(vip, 0), source, 0, 3000, 0);
  o->ple_Flags |= OF_LOOP;
  o->ple_LoopStart = 1000;
  o->ple_LoopEnd = 2000;
  o->ple_SourceStart = 4500;
  RemoveObjectLoop(o);
  EXPECT_EQ(o->ple_SourceStart, 1500) << "4500 folded back by whole loops below the loop end";
  // An empty loop: nothing to fold, and the removal ends.
  o->ple_Flags |= OF_LOOP;
  o->ple_LoopStart = o->ple_LoopEnd = 2000;
  o->ple_SourceStart = 4000;
  RemoveObjectLoop(o);
  EXPECT_EQ(o->ple_SourceStart, 4000);
  EXPECT_FALSE(o->ple_Flags & OF_LOOP);
}

TEST_F(ProjectCommandsTest, LoopCrossfadeStartTakesTheNearestMarker) {
  ProjektInfo* p = MakeRamWave("wave", 100000, false);
  EXPECT_EQ(LoopCrossfadeStart(p, 50000, 60000, 0), 45000) << "half a length without markers";
  EntryDesc d{};
  d.ed_Start = d.ed_End = 47000;
  NewCursorEntry(p, &d);
  d.ed_Start = d.ed_End = 30000;  // below L - len: not taken
  NewCursorEntry(p, &d);
  EXPECT_EQ(LoopCrossfadeStart(p, 50000, 60000, 0), 47000);
  EXPECT_EQ(LoopCrossfadeStart(p, 0, 1000, 0), 0);
}

TEST_F(ProjectCommandsTest, TimeUnitsFollowTheFrameFormatAndPassToSources) {
  ProjektInfo* samples = MakeRamWave("samples", 1000, false);
  ProjektInfo* bars = MakeRamWave("bars", 1000, false);
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  AddObject(Track(vip, 0), samples, 0, 100, 0);
  AddObject(Track(vip, 1), bars, 0, 100, 0);
  vip->pi_TimeFormat = samples->pi_TimeFormat = 1;
  bars->pi_TimeFormat = 6;
  SetProjectTimeFormat(vip, 2, 0);
  EXPECT_EQ(vip->pi_TimeFormat, 2);
  EXPECT_EQ(samples->pi_TimeFormat, 2);
  EXPECT_EQ(bars->pi_TimeFormat, 6);
  const LONG format = GlobalFrameFormat(), rate = GlobalSmpteFrameRate();
  struct Case {
    LONG format, unit, rate;
  };
  for (const Case& c : {Case{2, 16, 30}, Case{3, 14, 30}, Case{5, 12, 24}, Case{6, 15, 30}, Case{4, 13, 25}}) {
    GlobalFrameFormat() = c.format;
    RunProjectCommand(samples, 32887);
    EXPECT_EQ(samples->pi_TimeFormat, c.unit) << c.format;
    EXPECT_EQ(GlobalSmpteFrameRate(), c.rate) << c.format;
  }
  RunProjectCommand(samples, 33505);
  EXPECT_EQ(GlobalSmpteFrameRate(), 1000);
  GlobalFrameFormat() = format;
  GlobalSmpteFrameRate() = rate;
  RunProjectCommand(samples, 33240);
  EXPECT_EQ(g_ThreadLocale, 1031);
  RunProjectCommand(samples, 33239);
  EXPECT_EQ(g_ThreadLocale, 1033);
}

TEST_F(ProjectCommandsTest, UndoMessagesAndWaveListSteps) {
  ProjektInfo* vip = MakeVip(1, "arrangement", 10000);
  g_UndoFlags = 0;
  host::test::TakeMessageBoxRecords();
  Rules(false);
  RunProjectCommand(vip, 32968);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Undo/Redo is not activated for virtual projects");
  g_UndoFlags = kUndoFlagsDefault;
  RunProjectCommand(vip, 32969);
  boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No Redo available");

  // Three processes on a wave project; the second entry of the undo list
  // undoes two steps.
  ProjektInfo* p = MakeRamWave("wave", 1000, false);
  const std::vector<float> original = Samples(p);
  ASSERT_EQ(InvertPhase(p, 1), 1);
  const std::vector<float> once = Samples(p);
  ASSERT_EQ(ReverseRange(p), 1);
  ASSERT_EQ(ScaleAmplitude(p, -1), 1);
  ASSERT_EQ(p->pi_UndoStepCount, 3);
  g_PopupListMode = 1;
  RunProjectCommand(p, 34601);
  EXPECT_EQ(Samples(p), once);
  RunProjectCommand(p, 34600);
  EXPECT_EQ(Samples(p), original);
  // Asking for more steps than there are stops at the first that fails.
  g_PopupListMode = 2;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(p, 34610);
  EXPECT_EQ(p->pi_UndoState, UNDO_STATE_REDONE);
  EXPECT_EQ(p->pi_UndoPosition, 0);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty()) << "the redo went on past the last step";
  g_PopupListMode = 0;
}

// The popup lists of presets: mode 3 loads the n-th mixer setup preset of
// the preset folder (by name) into the project; modes 4 and 6 do nothing.
TEST_F(ProjectCommandsTest, PresetListEntriesLoadTheNthPresetOfTheFolder) {
  trelvo::test::SetFoldersProgramFolder(Path("program"));
  struct Restore {
    ~Restore() {
      trelvo::test::SetFoldersProgramFolder("");
      g_PopupListMode = 0;
    }
  } restore;
  MixerSetupPreset grow;
  grow.keepTracks = 0;
  grow.tracks = 5;
  MixerSetupPreset more = grow;
  more.tracks = 7;
  // Listed by name: "a busy one" before "b".
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("b"), grow, {}));
  ASSERT_TRUE(WriteMixerSetupFile(MixerPresetFile("a busy one"), more, {}));
  EXPECT_EQ(FxPresetName("mis", 0), "a busy one");
  EXPECT_EQ(FxPresetName("mis", 1), "b");
  EXPECT_EQ(FxPresetName("mis", 2), "");
  HMENU menu = CreatePopupMenu();
  EXPECT_EQ(AppendFxPresets(menu, "mis"), 2);
  EXPECT_EQ(GetMenuItemID(menu, 1), 34601u);
  DestroyMenu(menu);
  ProjektInfo* vip = MakeVip(2, "mixed.vip", 10000);
  const struct {
    LONG mode;
    UINT id;
    LONG tracks;
    bool done;
  } picks[] = {{4, 34600, 2, false}, {6, 34600, 2, false}, {3, 34602, 2, false}, {3, 34601, 5, true}, {3, 34600, 7, true}};
  for (const auto& pick : picks) {
    g_PopupListMode = pick.mode;
    EXPECT_EQ(OnPopupListEntry(vip, pick.id), pick.done) << pick.mode << " " << pick.id;
    EXPECT_EQ(vip->pi_Mode, pick.tracks) << pick.mode << " " << pick.id;
    ItemState item(pick.id);
    EXPECT_TRUE(UpdateProjectCommand(vip, &item));
    EXPECT_EQ(item.enabled, pick.mode == 3) << pick.mode;
  }
  // No visualisation window: its presets load nowhere.
  g_PopupListMode = 5;
  EXPECT_FALSE(OnPopupListEntry(vip, 34600));
}

// The offline effects on the selected objects of a VIP. Switching
// channels changes the source in place; normalizing keeps the original
// (its "Create Copy" bit) and makes the object play a processed copy at
// the end of "<source>_FX", which takes the next copies itself; the module
// chain does so always, and its cancelled editor changes nothing.
TEST_F(ProjectCommandsTest, OfflineEffectsRunOnTheSelectedObjectsOfAVip) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags, level = g_NormalizeLevel;
    DWORD undo = g_UndoFlags;
    std::vector<ProjektInfo*> made;
    ~Restore() {
      g_UndoFlags = undo;
      g_Settings.UndoFunctionFlags = flags;
      g_NormalizeLevel = level;
      g_Settings.NormFaktor = 100.0f;
      trelvo::test::SetModuleEditorAnswer(-1);
      for (ProjektInfo* p : made) CloseAndDeleteProject(p);
    }
  } restore;
  // Interleaved stereo counting up: frame f holds 2f + 1 (left), 2f + 2.
  ProjektInfo* take = MakeRamWave("take", 2000, true);
  ProjektInfo* vip = MakeVip(2, "fx.vip", 10000);
  ASSERT_NE(take, nullptr);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* chosen = AddObject(Track(vip, 0), take, 0, 1000, 200);
  PlayListEntry* other = AddObject(Track(vip, 1), take, 0, 100, 1500);
  ASSERT_NE(chosen, nullptr);
  ASSERT_NE(other, nullptr);
  auto values = [](ProjektInfo* p, LONGLONG from, LONGLONG count) {
    std::vector<float> v(static_cast<size_t>(count));
    VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&p->pi_Channels), from, 0, __FILE__, __LINE__, 0);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    return v;
  };
  const std::vector<float> original = values(take, 0, 4000);
  g_UndoFlags = kUndoFlagsDefault;
  Rules(true);
  // Only selected material is offered.
  for (UINT id : {33257u, 32873u, 33197u}) EXPECT_FALSE(Update(vip, id).enabled) << id;
  chosen->ple_Flags |= OF_SELECTED;
  for (UINT id : {33257u, 32873u, 33197u}) EXPECT_TRUE(Update(vip, id).enabled) << id;

  // Switch Channels: frames 200..1199 of the source swap sides, nothing else.
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  RunProjectCommand(vip, 33257);
  std::vector<float> want = original;
  for (size_t f = 200; f < 1200; ++f) std::swap(want[2 * f], want[2 * f + 1]);
  EXPECT_TRUE(values(take, 0, 4000) == want);
  EXPECT_EQ(chosen->ple_PI, take);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
  RunProjectCommand(vip, 33257);  // and back
  ASSERT_TRUE(values(take, 0, 4000) == original);

  // Normalize into a copy: the source stays, the object plays "take_FX".
  g_Settings.UndoFunctionFlags = -1;
  g_NormalizeLevel = 50;
  g_Settings.NormFaktor = 50.0f;
  AnswerNormalizeDestructive();
  RunProjectCommand(vip, 32873);
  EXPECT_TRUE(values(take, 0, 4000) == original) << "the source was changed";
  ProjektInfo* fx = chosen->ple_PI;
  ASSERT_NE(fx, take);
  restore.made.push_back(fx);
  EXPECT_STREQ(fx->pi_Name, "take_FX.RAP");
  EXPECT_EQ(fx->pi_Length, 1000);
  EXPECT_EQ(chosen->ple_SI, FirstEntry<SampleInfo>(&fx->pi_Channels));
  EXPECT_EQ(chosen->ple_SourceStart, 0);
  EXPECT_EQ(chosen->ple_SourceEnd, 1000);
  EXPECT_EQ(other->ple_PI, take) << "an object not selected moved";
  const double gain = 0.5 * 32767.0 / 2400.0;  // the span's peak is 2400
  const std::vector<float> copy = values(fx, 0, 2000);
  size_t wrong = 0;
  for (size_t i = 0; i < copy.size(); ++i) wrong += copy[i] != static_cast<float>(std::nearbyint(original[400 + i] * gain));
  EXPECT_EQ(wrong, 0u);
  // The next copy of an object of "take_FX" goes behind its end.
  AnswerNormalizeDestructive();
  RunProjectCommand(vip, 32873);
  EXPECT_EQ(chosen->ple_PI, fx);
  EXPECT_EQ(fx->pi_Length, 2000);
  EXPECT_EQ(chosen->ple_SourceStart, 1000);
  EXPECT_EQ(chosen->ple_SourceEnd, 2000);
  EXPECT_TRUE(values(fx, 0, 2000) == copy) << "the first copy was changed";
  // Without the copy bit the object's own source is normalized in place.
  g_Settings.UndoFunctionFlags = 0;
  other->ple_Flags |= OF_SELECTED;
  chosen->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  AnswerNormalizeDestructive();
  RunProjectCommand(vip, 32873);
  EXPECT_EQ(other->ple_PI, take);
  const std::vector<float> loud = values(take, 0, 4000);
  EXPECT_EQ(*std::max_element(loud.begin() + 3000, loud.begin() + 3200), std::nearbyint(0.5f * 32767.0f));
  EXPECT_TRUE(std::equal(loud.begin(), loud.begin() + 3000, original.begin())) << "outside the object";

  // The module chain: a cancelled editor makes nothing; a confirmed one a copy.
  auto openWaves = [] {
    size_t n = 0;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) ++n;
    return n;
  };
  ASSERT_NE(g_GlobalInfo, nullptr);
  const size_t open = openWaves();
  trelvo::test::SetModuleEditorAnswer(0);
  RunProjectCommand(vip, 32998);
  EXPECT_EQ(other->ple_PI, take);
  EXPECT_EQ(openWaves(), open);
  trelvo::test::SetModuleEditorAnswer(1);
  RunProjectCommand(vip, 32998);
  EXPECT_EQ(other->ple_PI, fx) << "the copy goes to the open take_FX";
  EXPECT_EQ(other->ple_SourceStart, 2000);
  EXPECT_EQ(fx->pi_Length, 2100);
  EXPECT_TRUE(values(take, 0, 4000) == loud);

  // The effects with a dialog: offered for the selection, their dialog
  // opens for the object's source, and what they change lies in the
  // object's span of it. The resampling is offered too.
  other->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  chosen->ple_Flags |= OF_SELECTED;
  chosen->ple_PI = take;  // back on the source, over frames 200 ... 1199
  chosen->ple_SI = FirstEntry<SampleInfo>(&take->pi_Channels);
  chosen->ple_SourceStart = 200;
  chosen->ple_SourceEnd = 1200;
  g_Settings.UndoFunctionFlags = 0;
  EXPECT_TRUE(Update(vip, 32918).enabled) << "resampling";
  const struct {
    UINT id;
    bool changes;  // with the dialog's first settings: no noise sample, a flat filter, no distortion
  } effects[] = {{33241, false}, {33260, true},  {33277, true}, {226, false},
                 {33991, false}, {33990, true}, {33867, false}};
  for (const auto& e : effects) {
    EXPECT_TRUE(Update(vip, e.id).enabled) << e.id;
    const std::vector<float> before = values(take, 0, 4000);
    host::test::TakeDialogRecords();
    RunProjectCommand(vip, e.id);
    const auto shown = host::test::TakeDialogRecords();
    EXPECT_FALSE(shown.empty()) << e.id << ": no dialog";
    const std::vector<float> after = values(take, 0, 4000);
    EXPECT_TRUE(std::equal(after.begin(), after.begin() + 400, before.begin())) << e.id << ": before the span";
    EXPECT_TRUE(std::equal(after.begin() + 2400, after.end(), before.begin() + 2400)) << e.id << ": after the span";
    EXPECT_EQ(!std::equal(after.begin() + 400, after.begin() + 2400, before.begin() + 400), e.changes) << e.id;
    EXPECT_EQ(chosen->ple_PI, take) << e.id;
  }
}

// The commands of the effects without a dialog (multiband dynamics and the
// one without a menu item) are offered nowhere and, run anyway, leave a
// wave project's range and a VIP's selected object as they were: no
// samples, length, marker, undo step, copy or dialog.
TEST_F(ProjectCommandsTest, EffectsWithoutADialogChangeNothing) {
  ProjektInfo* wave = MakeRamWave("plain", 3000, false);
  ProjektInfo* take = MakeRamWave("source", 2000, false);
  ProjektInfo* vip = MakeVip(1, "none.vip", 10000);
  ASSERT_NE(wave, nullptr);
  ASSERT_NE(take, nullptr);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 100, 900, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  wave->pi_RangeInfo.ri_Left = 500;
  wave->pi_RangeInfo.ri_Right = 1500;
  ASSERT_NE(g_GlobalInfo, nullptr);
  auto openWaves = [] {
    size_t n = 0;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) ++n;
    return n;
  };
  struct State {
    std::vector<float> samples;
    LONG length, changes, edited, markers, steps, snapshots, left, right;
    bool operator==(const State&) const = default;
  };
  auto state = [](ProjektInfo* p, ProjektInfo* material) {
    return State{Samples(material), material->pi_Length, material->pi_Changes, material->pi_Edited,
                 material->pi_MarkerCount, material->pi_UndoStepCount, p->pi_UndoSnapshotCount,
                 p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right};
  };
  for (bool rules : {false, true}) {
    Rules(rules);
    for (UINT id : {33280u, 33365u}) {
      EXPECT_FALSE(Update(wave, id).enabled) << id;
      EXPECT_FALSE(Update(vip, id).enabled) << id;
    }
  }
  const size_t open = openWaves();
  for (UINT id : {33280u, 33365u}) {
    const State waveBefore = state(wave, wave), vipBefore = state(vip, take);
    host::test::TakeDialogRecords();
    RunProjectCommand(wave, id);
    RunProjectCommand(vip, id);
    EXPECT_TRUE(host::test::TakeDialogRecords().empty()) << id << ": a dialog opened";
    EXPECT_TRUE(state(wave, wave) == waveBefore) << id << ": the wave project changed";
    EXPECT_TRUE(state(vip, take) == vipBefore) << id << ": the object's source or the VIP changed";
    EXPECT_EQ(object->ple_PI, take) << id;
    EXPECT_EQ(object->ple_SourceStart, 0) << id;
    EXPECT_EQ(object->ple_SourceEnd, 800) << id;
    EXPECT_EQ(openWaves(), open) << id << ": a copy was made";
  }
}

// Those commands end with their project's window in front and focused
// once the material is there (a wave project's range or all of it, a
// VIP's selected object, an object under a wave file's range); a VIP with
// nothing to run on leaves the focus where it was.
TEST_F(ProjectCommandsTest, EffectCommandsBringTheirProjectForward) {
  ProjektInfo* wave = MakeRamWave("plain", 3000, false);
  ProjektInfo* take = MakeRamWave("source", 2000, false);
  ProjektInfo* vip = MakeVip(1, "none.vip", 10000);
  ASSERT_TRUE(wave && take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 100, 900, 0);
  ASSERT_NE(object, nullptr);
  const ProjectWindow waveWindow(wave), vipWindow(vip), other;
  for (const ProjectWindow* w : {&waveWindow, &vipWindow, &other}) ASSERT_NE(w->get(), nullptr);
  struct Case {
    const char* what;
    ProjektInfo* project;
    bool selected, waveEdit;
    LONG left, right;  // the project's range
    bool focused;
  } cases[] = {
      {"wave project with a range", wave, false, false, 500, 1500, true},
      {"wave project without one", wave, false, false, 0, 0, true},
      {"VIP, object selected", vip, true, false, 0, 0, true},
      {"VIP, nothing selected", vip, false, false, 0, 0, false},
      {"wave file as objects, all of it", vip, false, true, 0, 0, true},
      {"wave file as objects, range over the object", vip, false, true, 800, 2000, true},
      {"wave file as objects, range past the object", vip, false, true, 2000, 3000, false},
      {"wave file as objects, range from the object's end", vip, false, true, 900, 2000, false},
      {"wave file as objects, range up to its start", vip, false, true, 20, 100, false},
  };
  for (UINT id : {33280u, 33365u})
    for (const Case& c : cases) {
      object->ple_Flags = c.selected ? object->ple_Flags | OF_SELECTED : object->ple_Flags & ~DWORD{OF_SELECTED};
      vip->pi_Status = c.waveEdit ? vip->pi_Status | PS_STANDS_FOR_WAVE : vip->pi_Status & ~DWORD{PS_STANDS_FOR_WAVE};
      c.project->pi_RangeInfo.ri_Left = c.left;
      c.project->pi_RangeInfo.ri_Right = c.right;
      SetFocus(other.get());
      RunProjectCommand(c.project, id);
      EXPECT_EQ(GetFocus(), c.focused ? c.project->pi_Window : other.get()) << id << ": " << c.what;
      EXPECT_EQ(c.project->pi_RangeInfo.ri_Left, c.left) << id << ": " << c.what;
      EXPECT_EQ(c.project->pi_RangeInfo.ri_Right, c.right) << id << ": " << c.what;
      EXPECT_EQ(Track(vip, 0)->si_ObjectCount, 1) << id << ": " << c.what;
    }
  vip->pi_Status &= ~DWORD{PS_STANDS_FOR_WAVE};
  // A run of an effect with one ends so too; a VIP with no selected object
  // is refused and leaves the focus alone.
  wave->pi_RangeInfo.ri_Left = wave->pi_RangeInfo.ri_Right = 0;
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 0;
  const struct {
    const char* what;
    ProjektInfo* project;
    bool selected, focused;
  } runs[] = {
      {"wave project", wave, false, true},
      {"VIP, object selected", vip, true, true},
      {"VIP, nothing selected", vip, false, false},
  };
  for (const auto& c : runs) {
    object->ple_Flags = c.selected ? object->ple_Flags | OF_SELECTED : object->ple_Flags & ~DWORD{OF_SELECTED};
    SetFocus(other.get());
    RunProjectCommand(c.project, 33197);  // Remove DC Offset
    EXPECT_EQ(GetFocus(), c.focused ? c.project->pi_Window : other.get()) << "DC offset: " << c.what;
  }
}

// An object's processed copy goes behind the end of its "_FX" source only
// while the source's drive keeps 100 KB free after the copy and its
// overview; else into a companion, which is made where there is room or,
// after the question, where the user chooses; Cancel changes nothing.
TEST_F(ProjectCommandsTest, ObjectCopiesFollowTheFreeSpaceOfTheDrive) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      trelvo::test::SetFreeSpaceOverride(~0ULL);
    }
  } restore;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 3000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "take_FX");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
  ProjektInfo* take = Keep(CreateProjekt(&params));
  ASSERT_NE(take, nullptr);
  SetSamples(take, std::vector<float>(3000, 1000.0f));
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_STEREO;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "wide_FX");
  ProjektInfo* wide = Keep(CreateProjekt(&params));
  ASSERT_NE(wide, nullptr);
  ProjektInfo* ram = MakeRamWave("mem_FX", 3000, true);
  ASSERT_NE(ram, nullptr);

  // 1000 frames of 16-bit mono: 2000 bytes and 15 of overview; stereo
  // twice; 8256 frames: 16512 bytes and 129 of overview.
  constexpr ULONGLONG kReserve = 102400;
  const struct {
    ProjektInfo* source;
    LONG frames;
    ULONGLONG free;
    bool room;
  } rows[] = {{take, 1000, kReserve + 2015 + 1, true},   {take, 1000, kReserve + 2015, false},
              {take, 1000, 0, false},                    {take, 8256, kReserve + 16641 + 1, true},
              {take, 8256, kReserve + 16641, false},     {wide, 1000, kReserve + 4031 + 1, true},
              {wide, 1000, kReserve + 4031, false},      {ram, 1000, 0, true}};
  for (const auto& r : rows) {
    trelvo::test::SetFreeSpaceOverride(r.free);
    EXPECT_EQ(HasRoomToAppend(r.source, r.frames), r.room) << r.source->pi_Name << " " << r.frames << " with " << r.free;
  }

  ProjektInfo* vip = MakeVip(1, "space.vip", 10000);
  ASSERT_NE(vip, nullptr);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 0, 1000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  g_Settings.UndoFunctionFlags = -1;
  ASSERT_NE(g_GlobalInfo, nullptr);
  auto openWaves = [] {
    size_t n = 0;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) ++n;
    return n;
  };
  std::string shown;
  auto answerSpace = [&](int button) {
    host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [&shown, button](HWND d) {
      char buf[600];
      GetDlgItemText(d, IDC_REQUESTER_TEXT, buf, sizeof buf);
      shown = buf;
      host::test::ClickButton(d, button);
    });
  };

  // Room: behind the end of the source itself.
  trelvo::test::SetFreeSpaceOverride(kReserve + 2015 + 1);
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  EXPECT_EQ(object->ple_PI, take);
  EXPECT_EQ(take->pi_Length, 4000);
  EXPECT_EQ(object->ple_SourceStart, 3000);

  // Too short on every drive: the question; Cancel leaves all as it was.
  const size_t open = openWaves();
  trelvo::test::SetFreeSpaceOverride(5000);
  answerSpace(2);
  EXPECT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 0);
  EXPECT_NE(shown.find("Not enough free disk space to build the Undo file"), std::string::npos) << shown;
  EXPECT_EQ(object->ple_PI, take);
  EXPECT_EQ(take->pi_Length, 4000);
  EXPECT_EQ(object->ple_SourceStart, 3000);
  EXPECT_EQ(openWaves(), open);

  // "Other Directory" and a file that exists: it is never written over.
  std::filesystem::create_directories(Path("roomy"));
  WriteFile(Path("roomy/taken"), "keep");
  answerSpace(1);
  host::test::FileDialogAnswer taken;
  taken.files = {Path("roomy/taken")};
  taken.script = [](HWND) { trelvo::test::SetFreeSpaceOverride(20000); };
  host::test::PushFileDialogAnswer(taken);
  EXPECT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 0);
  EXPECT_EQ(ReadFile(Path("roomy/taken")), "keep");
  EXPECT_EQ(object->ple_PI, take);
  EXPECT_EQ(openWaves(), open);
  trelvo::test::SetFreeSpaceOverride(5000);

  // "Other Directory": the companion is made with the name chosen there,
  // where the room for it (once) is checked again.
  shown.clear();
  answerSpace(1);
  host::test::FileDialogAnswer answer;
  answer.files = {Path("roomy/other")};
  answer.script = [](HWND) { trelvo::test::SetFreeSpaceOverride(20000); };
  host::test::PushFileDialogAnswer(answer);
  host::test::TakeFileDialogRecords();
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  EXPECT_FALSE(shown.empty()) << "not asked";
  const auto records = host::test::TakeFileDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].title, "Choose name for Wave Project...");
  ProjektInfo* other = object->ple_PI;
  ASSERT_NE(other, take);
  Keep(other);
  EXPECT_EQ(std::filesystem::path(other->pi_Folder), std::filesystem::path(Path("roomy/")));
  EXPECT_EQ(std::string(other->pi_Name).rfind("other", 0), 0u) << other->pi_Name;
  EXPECT_EQ(take->pi_Length, 4000) << "the short drive's source grew";
  EXPECT_EQ(other->pi_Length, 1000);

  // Short for the append only (the companion, about 12 KB, fits once): a
  // companion beside the source, no question.
  object->ple_PI = take;
  object->ple_SI = FirstEntry<SampleInfo>(&take->pi_Channels);
  object->ple_SourceStart = 0;
  object->ple_SourceEnd = 1000;
  trelvo::test::SetFreeSpaceOverride(20000);
  shown.clear();
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  EXPECT_TRUE(shown.empty()) << shown;
  ProjektInfo* beside = object->ple_PI;
  ASSERT_NE(beside, take);
  ASSERT_NE(beside, other);
  Keep(beside);
  EXPECT_EQ(std::string(beside->pi_Folder), std::string(take->pi_Folder));
  EXPECT_EQ(take->pi_Length, 4000);
  EXPECT_EQ(Samples(beside), std::vector<float>(1000, 32767.0f));
}

// A stereo room on a mono object: the object is made stereo (it plays a
// new stereo project of its span) and the room fills both sides, each with
// its side of the response; the mono source stays as it was.
TEST_F(ProjectCommandsTest, AStereoRoomOnAMonoObjectMakesTheObjectStereo) {
  ProjektInfo* take = MakeRamWave("voice", 2000, false);
  // The room: an impulse on the left at once, an inverted one on the right
  // 50 frames later.
  ProjektInfo* room = MakeRamWave("rev_room.RAP", 300, true);
  ProjektInfo* vip = MakeVip(1, "room.vip", 10000);
  ASSERT_TRUE(take && room && vip);
  {
    VPointer* w = CreatePointer(FirstEntry<SampleInfo>(&room->pi_Channels), 0, VP_WRITE, __FILE__, __LINE__, 0);
    for (LONG i = 0; i < 600; ++i) WriteSample(w, i == 0 ? 30000.0f : i == 101 ? -30000.0f : 0.0f);
    FreeVPointer(w, __FILE__, __LINE__);
  }
  PlayListEntry* object = AddObject(Track(vip, 0), take, 100, 1100, 200);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  Rules(true);
  const std::vector<float> before = Samples(take);
  host::test::PushDialogAnswer(1560, {});
  RunProjectCommand(vip, 33277);
  PlayListEntry* now = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(now, nullptr);
  ASSERT_NE(now->ple_PI, take) << "the object still plays the mono source";
  Keep(now->ple_PI);
  EXPECT_EQ(Samples(take), before) << "the mono source was changed";
  SampleInfo* si = FirstEntry<SampleInfo>(&now->ple_PI->pi_Channels);
  ASSERT_TRUE(si && si->si_Channels == 2);
  ASSERT_EQ(now->ple_PI->pi_Length, 1000);
  // Left: half the dry ramp plus 0.06 of it (an impulse of 30000 on one
  // frame of a pair, scaled by 2e-6 at half rate); right: the same dry half
  // minus 0.06 of it 50 frames late. About 0.12 of the ramp apart.
  const std::vector<float> both = Samples(now->ple_PI);
  double apart = 0.0;
  for (size_t f = 100; f < 1000; ++f) apart += std::fabs(both[2 * f] - both[2 * f + 1]);
  EXPECT_GT(apart / 900.0, 50.0) << "both sides are alike";
  EXPECT_NEAR(both[2 * 500], 0.5f * before[700] + 30000.0f * 2e-6f * before[700], 8.0f);
}

// Normalizing several objects: one gain from the loudest of them, or each
// its own with independent normalization ("Flags4" bit 0x8 for the menu
// entry, which changes the samples, 0x10 for the quick key, which sets the
// objects' volumes).
TEST_F(ProjectCommandsTest, NormalizingObjectsSharesOneGainUnlessIndependent) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags, level = g_NormalizeLevel, quick = g_QuickNormalizeLevel;
    DWORD flags4 = g_Settings.Flags4, undo = g_UndoFlags;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      g_NormalizeLevel = level;
      g_Settings.NormFaktor = 100.0f;
      g_QuickNormalizeLevel = quick;
      g_Settings.Flags4 = flags4;
      g_UndoFlags = undo;
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;  // in place
  g_NormalizeLevel = 50;
  g_Settings.NormFaktor = 50.0f;
  g_QuickNormalizeLevel = 25;
  Rules(true);
  const struct {
    UINT command;
    DWORD flags4;
    bool shared;
  } cases[] = {{32873, 0, true}, {32873, 0x8, false}, {32873, 0x10, true},
               {33266, 0, true}, {33266, 0x10, false}, {33266, 0x8, true}};
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "loud" + std::to_string(n++);
    // Counting up: frames 1000..1999 peak at 4000, frames 0..499 at 1000.
    ProjektInfo* take = MakeRamWave(name.c_str(), 2000, true);
    ProjektInfo* vip = MakeVip(2, (name + ".vip").c_str(), 10000);
    ASSERT_TRUE(take && vip);
    PlayListEntry* loud = AddObject(Track(vip, 0), take, 0, 1000, 1000);
    PlayListEntry* quiet = AddObject(Track(vip, 1), take, 2000, 2500, 0);
    ASSERT_TRUE(loud && quiet);
    loud->ple_Flags |= OF_SELECTED;
    quiet->ple_Flags |= OF_SELECTED;
    g_Settings.Flags4 = c.flags4;
    EXPECT_TRUE(Update(vip, c.command).enabled) << c.command;
    const std::vector<float> before = Samples(take);
    const LONG snapshots = vip->pi_UndoSnapshotCount;
    if (c.command == 32873) AnswerNormalizeDestructive();
    RunProjectCommand(vip, c.command);
    if (c.command == 33266) {
      // The quick key sets the objects' volumes; the samples stay.
      EXPECT_TRUE(Samples(take) == before) << c.flags4;
      EXPECT_NEAR(MeasureObjectPeak(loud), 0.25, 1e-3) << c.flags4;
      EXPECT_NEAR(MeasureObjectPeak(quiet), c.shared ? 0.25 * 1000 / 4000 : 0.25, 1e-3) << c.flags4;
      EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1) << "one undo step";
      continue;
    }
    const double level = 0.5 * 32767.0;
    VPointer* r = CreatePointer(FirstEntry<SampleInfo>(&take->pi_Channels), 0, 0, __FILE__, __LINE__, 0);
    std::vector<float> v(4000);
    for (float& x : v) x = ReadSample(r);
    FreeVPointer(r, __FILE__, __LINE__);
    EXPECT_EQ(v[2 * 1999 + 1], static_cast<float>(std::nearbyint(level))) << c.command << " " << c.flags4;
    const double quietGain = c.shared ? level / 4000 : level / 1000;
    EXPECT_EQ(v[2 * 499 + 1], static_cast<float>(std::nearbyint(1000 * quietGain))) << c.command << " " << c.flags4;
    EXPECT_EQ(v[2 * 700], 1401.0f) << "outside both objects";
  }
}

// Objects whose source spans overlap change their source once: the union
// of the spans is processed, so the shared frames are not swapped back or
// amplified twice. Spans that only touch stay apart (each its own peak when
// normalized independently).
TEST_F(ProjectCommandsTest, OverlappingSpansOfOneSourceAreProcessedOnce) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags, level = g_NormalizeLevel;
    DWORD flags4 = g_Settings.Flags4;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      g_NormalizeLevel = level;
      g_Settings.NormFaktor = 100.0f;
      g_Settings.Flags4 = flags4;
    }
  } restore;
  g_Settings.UndoFunctionFlags = 0;  // in place
  g_NormalizeLevel = 50;
  g_Settings.NormFaktor = 50.0f;
  Rules(true);
  struct Span {
    size_t from, to;  // frames
    double peak;      // the value the gain is taken from
  };
  const struct {
    UINT command;
    DWORD flags4;
    LONG second;  // where the second span starts (the first plays 200..1199)
    std::vector<Span> processed;
  } cases[] = {{33257, 0, 900, {{200, 1400, 0}}},
               {32873, 0, 900, {{200, 1400, 2800}}},
               {32873, 0x8, 900, {{200, 1400, 2800}}},
               {32873, 0x8, 1200, {{200, 1200, 2400}, {1200, 1700, 3400}}}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " flags4 " << c.flags4 << " second " << c.second);
    // Frame f holds 2f + 1 (left) and 2f + 2; the second span is played
    // twice (on two tracks), 500 frames long.
    ProjektInfo* take = MakeRamWave(("overlap" + std::to_string(n++)).c_str(), 2000, true);
    ProjektInfo* vip = MakeVip(3, "overlap.vip", 10000);
    ASSERT_TRUE(take && vip);
    PlayListEntry* a = AddObject(Track(vip, 0), take, 0, 1000, 200);
    PlayListEntry* b = AddObject(Track(vip, 1), take, 3000, 3500, c.second);
    PlayListEntry* again = AddObject(Track(vip, 2), take, 6000, 6500, c.second);
    ASSERT_TRUE(a && b && again);
    for (PlayListEntry* o : {a, b, again}) o->ple_Flags |= OF_SELECTED;
    g_Settings.Flags4 = c.flags4;
    const std::vector<float> before = Samples(take);
    if (c.command == 32873) AnswerNormalizeDestructive();
    RunProjectCommand(vip, c.command);
    std::vector<float> want = before;
    for (const Span& span : c.processed)
      for (size_t f = span.from; f < span.to; ++f) {
        if (c.command == 33257) {
          std::swap(want[2 * f], want[2 * f + 1]);
          continue;
        }
        const double gain = 0.5 * 32767.0 / span.peak;
        for (size_t i : {2 * f, 2 * f + 1}) want[i] = static_cast<float>(std::nearbyint(before[i] * gain));
      }
    const std::vector<float> got = Samples(take);
    size_t wrong = 0, first = got.size();
    for (size_t i = 0; i < got.size(); ++i)
      if (got[i] != want[i]) {
        ++wrong;
        first = std::min(first, i);
      }
    EXPECT_EQ(wrong, 0u) << "first wrong value " << first << ": " << (first < got.size() ? got[first] : 0.0f)
                         << ", not " << (first < got.size() ? want[first] : 0.0f);
    for (PlayListEntry* o : {a, b, again}) EXPECT_EQ(o->ple_PI, take);
  }
}

// A wave file edited as objects takes the effects over its range (all of
// it when none is marked): the object there is split out and plays a
// processed copy; the wave file itself stays as it was until it is saved.
TEST_F(ProjectCommandsTest, EffectsOnAWaveFileEditedAsObjectsProcessTheRangeIntoACopy) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags, level = g_NormalizeLevel;
    DWORD undo = g_UndoFlags;
    std::vector<ProjektInfo*> made;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      g_NormalizeLevel = level;
      g_Settings.NormFaktor = 100.0f;
      g_UndoFlags = undo;
      for (ProjektInfo* p : made) CloseAndDeleteProject(p);
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;  // in place for an ordinary VIP
  g_NormalizeLevel = 50;
  g_Settings.NormFaktor = 50.0f;
  Rules(true);
  const struct {
    UINT command;
    LONG left, right;   // the VIP's range
    LONG from, to;      // the span processed
  } cases[] = {{33257, 500, 1000, 500, 1000}, {33257, 700, 700, 0, 2000}, {33257, 1200, 400, 400, 1200}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.command << " " << c.left << ".." << c.right);
    ProjektInfo* wave = MakeRamWave(("edited" + std::to_string(n++) + ".wav").c_str(), 2000, true);
    ProjektInfo* vip = Keep(CreateVipFromWaveProject(wave, 0));
    ASSERT_TRUE(wave && vip);
    ASSERT_NE(vip->pi_Status & PS_STANDS_FOR_WAVE, 0u);
    vip->pi_RangeInfo.ri_Left = c.left;
    vip->pi_RangeInfo.ri_Right = c.right;
    EXPECT_TRUE(Update(vip, c.command).enabled);
    const std::vector<float> original = Samples(wave);
    const LONG snapshots = vip->pi_UndoSnapshotCount;
    RunProjectCommand(vip, c.command);
    EXPECT_TRUE(Samples(wave) == original) << "the wave file was changed";
    EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
    // The first track: the untouched parts play the file, the span a copy.
    PlayListEntry* processed = nullptr;
    LONG end = 0;
    for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o)) {
      EXPECT_EQ(o->ple_StartZeit, end) << "a gap or an overlap";
      end = o->ple_EndZeit;
      if (o->ple_PI != wave) {
        EXPECT_EQ(processed, nullptr) << "more than one object was processed";
        processed = o;
      } else {
        EXPECT_TRUE(o->ple_EndZeit <= c.from || o->ple_StartZeit >= c.to) << "the file plays inside the span";
      }
    }
    EXPECT_EQ(end, 2000);
    ASSERT_NE(processed, nullptr);
    restore.made.push_back(processed->ple_PI);
    EXPECT_EQ(processed->ple_StartZeit, c.from);
    EXPECT_EQ(processed->ple_EndZeit, c.to);
    const std::vector<float> copy = Samples(processed->ple_PI);
    const size_t at = static_cast<size_t>(processed->ple_SourceStart) * 2;
    ASSERT_GE(copy.size(), at + static_cast<size_t>(c.to - c.from) * 2);
    size_t wrong = 0;
    for (LONG f = c.from; f < c.to; ++f) {
      const size_t i = at + static_cast<size_t>(f - c.from) * 2, o = static_cast<size_t>(f) * 2;
      if (c.command == 33257) {
        wrong += copy[i] != original[o + 1] || copy[i + 1] != original[o];
      } else {
        const double gain = 0.5 * 32767.0 / original[static_cast<size_t>(c.to) * 2 - 1];
        wrong += copy[i] != static_cast<float>(std::nearbyint(original[o] * gain));
      }
    }
    EXPECT_EQ(wrong, 0u);
    // Undo gives the file its one object back.
    UndoProject(vip, 1);
    PlayListEntry* only = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(NextEntry(only), nullptr) << "undo left the split";
    EXPECT_EQ(only->ple_PI, wave);
    EXPECT_EQ(only->ple_EndZeit - only->ple_StartZeit, 2000);
  }
}

// A module effect on a wave file edited as objects: a cancelled editor
// leaves the file's one object as it was; a confirmed one processes the
// range into a copy that the split-out object plays.
TEST_F(ProjectCommandsTest, AModuleOnAWaveFileEditedAsObjectsAsksItsEditorBeforeTheSplit) {
  struct Restore {
    DWORD undo = g_UndoFlags;
    std::vector<ProjektInfo*> made;
    ~Restore() {
      g_UndoFlags = undo;
      trelvo::test::SetModuleEditorAnswer(-1);
      for (ProjektInfo* p : made) CloseAndDeleteProject(p);
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  Rules(true);
  ProjektInfo* wave = MakeRamWave("module.wav", 2000, true);
  ProjektInfo* vip = Keep(CreateVipFromWaveProject(wave, 0));
  ASSERT_TRUE(wave && vip);
  vip->pi_RangeInfo.ri_Left = 500;
  vip->pi_RangeInfo.ri_Right = 1000;
  EXPECT_TRUE(Update(vip, 32998).enabled);
  const LONG changes = vip->pi_Changes, snapshots = vip->pi_UndoSnapshotCount;
  trelvo::test::SetModuleEditorAnswer(0);
  RunProjectCommand(vip, 32998);
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(NextEntry(first), nullptr) << "a cancelled editor split the object";
  EXPECT_EQ(vip->pi_Changes, changes);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots);
  trelvo::test::SetModuleEditorAnswer(1);
  RunProjectCommand(vip, 32998);
  std::vector<PlayListEntry*> objects;
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o)) objects.push_back(o);
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0]->ple_PI, wave);
  EXPECT_NE(objects[1]->ple_PI, wave);
  EXPECT_EQ(objects[1]->ple_StartZeit, 500);
  EXPECT_EQ(objects[1]->ple_EndZeit, 1000);
  EXPECT_EQ(objects[2]->ple_PI, wave);
  if (objects[1]->ple_PI != wave) restore.made.push_back(objects[1]->ple_PI);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
}

// The quick normalize key in a wave file edited as objects: the object over
// the range is split out and gets the volume that brings its peak to the
// quick level; the rest of the file and its samples stay.
TEST_F(ProjectCommandsTest, TheQuickNormalizeKeySetsTheVolumeOfTheRangeInAWaveFileEditedAsObjects) {
  struct Restore {
    LONG quick = g_QuickNormalizeLevel;
    ~Restore() { g_QuickNormalizeLevel = quick; }
  } restore;
  g_QuickNormalizeLevel = 25;
  Rules(true);
  ProjektInfo* wave = MakeRamWave("quick.wav", 2000, true);
  ProjektInfo* vip = Keep(CreateVipFromWaveProject(wave, 0));
  ASSERT_TRUE(wave && vip);
  vip->pi_RangeInfo.ri_Left = 500;
  vip->pi_RangeInfo.ri_Right = 1000;
  EXPECT_TRUE(Update(vip, 33266).enabled);
  const std::vector<float> original = Samples(wave);
  RunProjectCommand(vip, 33266);
  EXPECT_TRUE(Samples(wave) == original);
  std::vector<std::tuple<LONG, LONG, LONG>> objects;  // start, end, volume
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o)) {
    objects.emplace_back(o->ple_StartZeit, o->ple_EndZeit, o->ple_Volume);
    if (o->ple_StartZeit == 500) {
      EXPECT_NEAR(MeasureObjectPeak(o), 0.25, 1e-3);
    }
  }
  ASSERT_EQ(objects.size(), 3u);
  EXPECT_EQ(objects[0], std::make_tuple(0L, 500L, 65535L));
  EXPECT_EQ(std::get<0>(objects[1]), 500);
  EXPECT_EQ(std::get<1>(objects[1]), 1000);
  EXPECT_EQ(objects[2], std::make_tuple(1000L, 2000L, 65535L));
}

// A companion file beside a hard-disk source never takes the name of a
// file that is there already, and the open companion takes the next copy.
TEST_F(ProjectCommandsTest, TheCompanionFileWritesOverNoFile) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    ProjektInfo* made = nullptr;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      if (made) CloseAndDeleteProject(made);
    }
  } restore;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 3000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "song");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
  ProjektInfo* song = Keep(CreateProjekt(&params));
  ASSERT_NE(song, nullptr);
  SetSamples(song, std::vector<float>(3000, 1000.0f));
  WriteFile(Path("song_FX.wav"), "keep");
  // An open project whose name only starts like the companion's is another one.
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "song_FXmix");
  ProjektInfo* mix = Keep(CreateProjekt(&params));
  ASSERT_NE(mix, nullptr);
  ProjektInfo* vip = MakeVip(2, "disk.vip", 10000);
  PlayListEntry* first = AddObject(Track(vip, 0), song, 0, 1000, 0);
  PlayListEntry* second = AddObject(Track(vip, 1), song, 0, 500, 2000);
  ASSERT_TRUE(first && second);
  first->ple_Flags |= OF_SELECTED;
  g_Settings.UndoFunctionFlags = -1;
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  ProjektInfo* fx = first->ple_PI;
  ASSERT_NE(fx, song);
  EXPECT_NE(fx, mix);
  if (fx != mix) restore.made = fx;
  EXPECT_EQ(ReadFile(Path("song_FX.wav")), "keep");
  for (const char* side : {"song_FX.HDP", "song_FX.H0"})
    EXPECT_FALSE(std::filesystem::exists(Path(side))) << side << " was made beside a file that is no wave";
  EXPECT_EQ(std::string(fx->pi_Name).rfind("song_FX1", 0), 0u) << fx->pi_Name;
  EXPECT_EQ(std::string(fx->pi_Folder), std::string(song->pi_Folder));
  EXPECT_EQ(Samples(fx), std::vector<float>(1000, 32767.0f));
  EXPECT_EQ(Samples(song), std::vector<float>(3000, 1000.0f)) << "the source was changed";
  // The processed copy is marked at its start with the effect and the time.
  ASSERT_EQ(fx->pi_MarkerCount, 1);
  const PlayListEntry* marker = FirstEntry<PlayListEntry>(&fx->pi_Markers);
  EXPECT_EQ(marker->ple_StartZeit, 0);
  EXPECT_EQ(std::string(marker->ple_Name).rfind("Normal. ", 0), 0u) << marker->ple_Name;
  EXPECT_EQ(std::strlen(marker->ple_Name), std::strlen("Normal. MM/DD/YY HH:MM:SS")) << marker->ple_Name;
  first->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  second->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  EXPECT_EQ(second->ple_PI, fx);
  EXPECT_EQ(second->ple_SourceStart, 1000);
  EXPECT_EQ(fx->pi_Length, 1500);
  EXPECT_EQ(fx->pi_MarkerCount, 2);
  EXPECT_EQ(NextEntry(FirstEntry<PlayListEntry>(&fx->pi_Markers))->ple_StartZeit, 1000);
}

// A companion wave file that a run left beside a hard-disk source (and
// that is not open) takes the next copy behind its end when it has the
// source's channels, bits and rate and its drive has room for it; else it
// stays as it was and a new companion is made beside it.
TEST_F(ProjectCommandsTest, ACompanionFileOnDiskIsLoadedAndTakesTheCopy) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      trelvo::test::SetFreeSpaceOverride(~0ULL);
    }
  } restore;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 3000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_FILE | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "song");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
  ProjektInfo* song = Keep(CreateProjekt(&params));
  ASSERT_NE(song, nullptr);
  SetSamples(song, std::vector<float>(3000, 1000.0f));
  // A PCM wave file of 500 frames of 200 (of 8 bits: 128 + 20).
  auto writeWav = [](const std::string& path, int channels, int bits, uint32_t rate) {
    const int bytes = bits / 8, frames = 500;
    std::string data;
    for (int i = 0; i < frames * channels; ++i)
      if (bytes == 1) {
        data += static_cast<char>(148);
      } else {
        data += static_cast<char>(200 & 0xFF);
        data += static_cast<char>(200 >> 8);
      }
    std::string f = "RIFF";
    auto u32 = [&f](uint32_t v) {
      for (int i = 0; i < 4; ++i) f += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&f](uint32_t v) {
      for (int i = 0; i < 2; ++i) f += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    u32(static_cast<uint32_t>(36 + data.size()));
    f += "WAVEfmt ";
    u32(16);
    u16(1);
    u16(static_cast<uint32_t>(channels));
    u32(rate);
    u32(rate * static_cast<uint32_t>(bytes * channels));
    u16(static_cast<uint32_t>(bytes * channels));
    u16(static_cast<uint32_t>(bits));
    f += "data";
    u32(static_cast<uint32_t>(data.size()));
    WriteFile(path, f + data);
  };
  constexpr ULONGLONG kRoom = 102400 + 2015 + 1;  // 1000 mono 16-bit frames more
  const struct {
    const char* what;
    const char* file;
    int channels, bits;
    uint32_t rate;
    ULONGLONG free;
    bool reused;
  } rows[] = {
      {"same format, room", "song_FX.WAV", 1, 16, 44100, kRoom, true},
      {"lower-case extension", "song_FX.wav", 1, 16, 44100, kRoom, true},
      {"one byte short for its new length", "song_FX.WAV", 1, 16, 44100, kRoom - 1, false},
      {"stereo (with room for it)", "song_FX.WAV", 2, 16, 44100, 102400 + 4031 + 1, false},
      {"8 bits", "song_FX.WAV", 1, 8, 44100, kRoom, false},
      {"48 kHz", "song_FX.WAV", 1, 16, 48000, kRoom, false},
  };
  g_Settings.UndoFunctionFlags = -1;
  ProjektInfo* vip = MakeVip(1, "reuse.vip", 10000);
  ASSERT_NE(vip, nullptr);
  ASSERT_NE(g_GlobalInfo, nullptr);
  auto openWaves = [] {
    size_t n = 0;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) ++n;
    return n;
  };
  const size_t open = openWaves();
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string path = Path(r.file);
    writeWav(path, r.channels, r.bits, r.rate);
    const std::string before = ReadFile(path);
    PlayListEntry* object = AddObject(Track(vip, 0), song, 0, 1000, 0);
    ASSERT_NE(object, nullptr);
    object->ple_Flags |= OF_SELECTED;
    trelvo::test::SetFreeSpaceOverride(r.free);
    ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
    ProjektInfo* fx = object->ple_PI;
    ASSERT_NE(fx, song);
    EXPECT_EQ(Samples(song), std::vector<float>(3000, 1000.0f)) << "the source was changed";
    std::vector<float> expected(r.reused ? 500 : 0, 200.0f);
    expected.insert(expected.end(), 1000, 32767.0f);
    EXPECT_EQ(Samples(fx), expected);
    EXPECT_EQ(object->ple_SourceStart, r.reused ? 500 : 0);
    EXPECT_EQ(object->ple_SourceEnd, r.reused ? 1500 : 1000);
    EXPECT_EQ(std::string(fx->pi_Folder), std::string(song->pi_Folder));
    const SampleInfo* fxChannel = FirstEntry<SampleInfo>(&fx->pi_Channels);
    ASSERT_TRUE(fxChannel && fxChannel->si_Extension);
    // The files of the old companion's name: only the wave file when it
    // was let go (its opening's project files go again).
    std::vector<std::string> leftOver;
    for (const auto& e : std::filesystem::directory_iterator(Path("")))
      if (host::EqualNoCase(e.path().stem().string(), "song_FX")) leftOver.push_back(e.path().filename().string());
    std::sort(leftOver.begin(), leftOver.end());
    if (r.reused) {
      EXPECT_TRUE(host::EqualNoCase(fxChannel->si_Extension->sf_Name, path.c_str())) << fxChannel->si_Extension->sf_Name;
      EXPECT_EQ(leftOver, (std::vector<std::string>{"song_FX.H0", "song_FX.HDP", r.file}));
      // Kept on disk: the file's own frames, then the copy.
      std::vector<int16_t> file(500, 200);
      file.insert(file.end(), 1000, 32767);
      EXPECT_EQ(wavfiles::WavSamples(path), file);
    } else {
      EXPECT_EQ(ReadFile(path), before) << "the file that did not fit was changed";
      EXPECT_EQ(leftOver, std::vector<std::string>{r.file});
      EXPECT_EQ(std::string(fx->pi_Name).rfind("song_FX1", 0), 0u) << fx->pi_Name;
    }
    // The next row starts without companions: the object and the
    // companion go (a new one with its files, the loaded file stays).
    DeleteTrackObject(Track(vip, 0), object);
    if (r.reused)
      DeleteProjekt(fx);
    else
      CloseAndDeleteProject(fx);
    EXPECT_EQ(openWaves(), open);
    for (auto& e : std::filesystem::directory_iterator(Path("")))
      if (e.path().filename().string().rfind("song_FX", 0) == 0) std::filesystem::remove(e.path());
  }

  // Open already, but stereo: neither taken nor opened a second time.
  {
    const std::string path = Path("song_FX.WAV");
    writeWav(path, 2, 16, 44100);
    ProjektInfo* stereo = LoadWaveProject(path.c_str(), nullptr, OPEN_WAVE_FILE, 0, nullptr, nullptr, nullptr, 0);
    ASSERT_NE(stereo, nullptr);
    const std::string before = ReadFile(path);
    trelvo::test::SetFreeSpaceOverride(kRoom);
    PlayListEntry* object = AddObject(Track(vip, 0), song, 0, 1000, 0);
    ASSERT_NE(object, nullptr);
    object->ple_Flags |= OF_SELECTED;
    ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
    ProjektInfo* fx = object->ple_PI;
    EXPECT_NE(fx, stereo);
    EXPECT_EQ(std::string(fx->pi_Name).rfind("song_FX1", 0), 0u) << fx->pi_Name;
    EXPECT_EQ(stereo->pi_Length, 500);
    int readers = 0;
    for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w)) {
      const SampleInfo* si = FirstEntry<SampleInfo>(&w->pi_Channels);
      if (si && si->si_Extension && host::EqualNoCase(si->si_Extension->sf_Name, path.c_str())) ++readers;
    }
    EXPECT_EQ(readers, 1) << "the open file was opened again";
    DeleteTrackObject(Track(vip, 0), object);
    CloseAndDeleteProject(fx);
    DeleteProjekt(stereo);
    EXPECT_EQ(ReadFile(path), before);
    for (auto& e : std::filesystem::directory_iterator(Path("")))
      if (e.path().filename().string().rfind("song_FX", 0) == 0) std::filesystem::remove(e.path());
  }

  // The companion a run made, closed (as when the program ended) and
  // found again by the next run, which appends to it.
  trelvo::test::SetFreeSpaceOverride(kRoom);
  PlayListEntry* object = AddObject(Track(vip, 0), song, 0, 1000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  ProjektInfo* made = object->ple_PI;
  ASSERT_NE(made, song);
  EXPECT_STREQ(made->pi_Name, "song_FX");
  DeleteTrackObject(Track(vip, 0), object);
  DeleteProjekt(made);
  object = AddObject(Track(vip, 0), song, 0, 1000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  SetSamples(song, std::vector<float>(3000, 500.0f));
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 50.0, 0), 1);
  ProjektInfo* again = Keep(object->ple_PI);
  ASSERT_NE(again, song);
  EXPECT_EQ(std::string(again->pi_Name).rfind("song_FX.", 0), 0u) << again->pi_Name;
  EXPECT_EQ(object->ple_SourceStart, 1000);
  std::vector<float> both(1000, 32767.0f);
  both.insert(both.end(), 1000, std::nearbyint(0.5f * 32767.0f));
  EXPECT_EQ(Samples(again), both);
  for (ProjektInfo* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
    EXPECT_NE(std::string(w->pi_Name).rfind("song_FX1", 0), 0u) << "a second companion";
  EXPECT_FALSE(std::filesystem::exists(Path("song_FX1.WAV")));

  // Closed again and now without room for more: let go, and the project
  // files it had keep their place.
  DeleteTrackObject(Track(vip, 0), object);
  projects_.pop_back();
  DeleteProjekt(again);
  const std::string kept = ReadFile(Path("song_FX.HDP")), keptWave = ReadFile(Path("song_FX.WAV"));
  ASSERT_FALSE(kept.empty());
  object = AddObject(Track(vip, 0), song, 0, 1000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  trelvo::test::SetFreeSpaceOverride(kRoom - 1);
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  Keep(object->ple_PI);
  EXPECT_EQ(std::string(object->ple_PI->pi_Name).rfind("song_FX1", 0), 0u) << object->ple_PI->pi_Name;
  EXPECT_EQ(ReadFile(Path("song_FX.HDP")), kept);
  EXPECT_EQ(ReadFile(Path("song_FX.WAV")), keptWave);
}

// An effect run in place on the objects of a virtual project is taken back
// by the project's Undo and made again by its Redo: the source gets its
// samples back exactly, in memory and on disk; the kept samples go with
// their undo steps.
TEST_F(ProjectCommandsTest, UndoOfAnInPlaceObjectEffectGivesTheSourceItsSamplesBack) {
  const RestoreUndoSettings restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;  // "Create Copy" off: in place
  for (const DWORD storage : {DWORD{SI_RAM}, DWORD{SI_FILE}}) {
    SCOPED_TRACE(storage == SI_FILE ? "hard disk" : "memory");
    ProjectParams params{};
    params.pp_Kind = PROJECT_WAVE;
    params.pp_Channels = 1;
    params.pp_Rate = 44100;
    params.pp_Sample.sp_Length = 3000;
    params.pp_Sample.sp_Bits = 16;
    params.pp_Sample.sp_CreationFlags = storage | SI_STEREO;
    host::CopyBounded(params.pp_Name, sizeof params.pp_Name, storage == SI_FILE ? "disk" : "ram");
    host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
    ProjektInfo* source = Keep(CreateProjekt(&params));
    ASSERT_NE(source, nullptr);
    std::vector<float> original(6000);
    for (size_t i = 0; i < original.size(); ++i) original[i] = static_cast<float>(static_cast<int>(i % 2000) - 1000);
    SetSamples(source, original);
    ProjektInfo* vip = MakeVip(2, "inplace.vip", 10000);
    ASSERT_NE(vip, nullptr);
    // Two objects whose spans overlap, and one apart.
    PlayListEntry* a = AddObject(Track(vip, 0), source, 0, 1000, 0);
    PlayListEntry* b = AddObject(Track(vip, 1), source, 0, 1000, 500);
    PlayListEntry* c = AddObject(Track(vip, 0), source, 2000, 2400, 2500);
    ASSERT_TRUE(a && b && c);
    for (PlayListEntry* o : {a, b, c}) o->ple_Flags |= OF_SELECTED;
    ASSERT_NE(SaveUndoSnapshot(vip, 0, 1, 0), nullptr);
    const LONG open = g_GlobalInfo->gi_WaveProjectCount;
    ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
    ASSERT_EQ(Track(vip, 0)->si_ObjectCount, 2);
    EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects)->ple_PI, source) << "processed in place";
    const std::vector<float> processed = Samples(source);
    ASSERT_NE(processed, original);
    // Frames 1500..2500 lie in no object.
    EXPECT_TRUE(std::equal(processed.begin() + 3000, processed.begin() + 5000, original.begin() + 3000));
    UndoProject(vip, 0);
    EXPECT_EQ(Samples(source), original) << "undo";
    RedoProject(vip);
    EXPECT_EQ(Samples(source), processed) << "redo";
    UndoProject(vip, 0);
    EXPECT_EQ(Samples(source), original) << "undo again";
    if (storage == SI_FILE) {
      ASSERT_TRUE(SaveProject(source, 0, 0, 0, 0));
      const std::string bytes = ReadFile(Path("disk.S0"));
      ASSERT_EQ(bytes.size(), original.size() * 2);
      std::vector<float> saved(original.size());
      for (size_t i = 0; i < saved.size(); ++i)
        saved[i] = static_cast<int16_t>(static_cast<BYTE>(bytes[2 * i]) | (static_cast<BYTE>(bytes[2 * i + 1]) << 8));
      EXPECT_EQ(saved, original) << "the sample file";
    }
    // The kept samples go with the steps that held them.
    DeleteAllUndoSnapshots(vip);
    EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, open) << "no kept copy stays open";
  }
}

TEST_F(ProjectCommandsTest, AnEffectMarkerNamesTheEffectDateAndTime) {
  SYSTEMTIME t{};
  t.wYear = 2007;
  t.wMonth = 3;
  t.wDay = 9;
  t.wHour = 14;
  t.wMinute = 5;
  t.wSecond = 7;
  EXPECT_EQ(EffectMarkerText(1, t), "Normal. 03/09/07 14:05:07");
  EXPECT_EQ(EffectMarkerText(200, t), "Function 03/09/07 14:05:07");
  EXPECT_EQ(EffectMarkerText(9, t), "Function 03/09/07 14:05:07");
  EXPECT_EQ(EffectMarkerText(39, t), "Delay/Reverb. 03/09/07 14:05:07");
}

// Each effect's undo text, marker name, "Create Copy" bit and 16-bit rule;
// effects without a row take "Effect" (592) and "Function".
TEST_F(ProjectCommandsTest, EachOfflineEffectHasItsUndoTextMarkerAndCopyBit) {
  EnsureProgramResources();
  const struct {
    LONG effect;
    UINT undo;
    const char* text;
    const char* marker;
    DWORD bit;
    bool sixteen;
  } rows[] = {
      {1, 518, "Normalize", "Normal.", 0x1, false},
      {2, 521, "Parametric Equalizer", "Par.Eq.", 0x2, false},
      {3, 522, "Graphic Equalizer", "Graf.Eq.", 0x4, false},
      {4, 519, "Dynamics", "Dynam.", 0x20, false},
      {5, 525, "Noise Reduction", "NoiseRed.", 0x40, true},
      {8, 592, "Effect", "Function", 0, false},
      {9, 592, "Effect", "Function", 0, false},
      {10, 528, "Declipper", "Declip.", 0x100, false},
      {15, 533, "TimeStretching", "Timestr.", 0, true},
      {16, 532, "PitchShift", "Pitch.", 0, true},
      {17, 531, "Resampling", "Resam.", 0, true},
      {30, 529, "Room Simulator", "Room Sim.", 0x4000, false},
      {31, 530, "Convolution", "Convol.", 0x8000, true},
      {32, 526, "FFT-Filter", "FFT-Filt.", 0x10000, true},
      {34, 525, "Noise Reduction", "NoiseRed.", 0x2000, true},
      {35, 527, "Dehisser", "Dehiss.", 0x40000, true},
      {36, 523, "Stereo Enhancer", "Stereo.Enh.", 0x80000, false},
      {37, 520, "Multiband Dynamics", "Multi-Dyn.", 0x100000, false},
      {38, 524, "Plugin (DirectX)", "PlugIn", 0x200000, false},
      {39, 585, "Delay / Reverb", "Delay/Reverb.", 0x400000, false},
      {69, 519, "Dynamics", "Dist.", 0x800000, false},
      {200, 592, "Effect", "Function", 0, false},
      {14, 592, "Effect", "Function", 0, false},
  };
  for (const auto& r : rows) {
    EXPECT_EQ(GetEffectUndoTextId(r.effect), r.undo) << r.effect;
    EXPECT_STREQ(LoadResString(r.undo, "missing"), r.text) << r.effect;
    EXPECT_STREQ(EffectMarkerName(r.effect), r.marker) << r.effect;
    EXPECT_EQ(EffectCopyBit(r.effect), r.bit) << r.effect;
    EXPECT_EQ(EffectNeedsSixteenBit(r.effect), r.sixteen) << r.effect;
  }
}

// Where an effect renders: on a wave project only the length-changing ones
// into new material; on a VIP's object also the modules and every effect
// whose "Create Copy" the user checked. Checking one leaves the others.
TEST_F(ProjectCommandsTest, TheCreateCopyBitsDecideWhereAnEffectRenders) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    ~Restore() { g_Settings.UndoFunctionFlags = flags; }
  } restore;
  g_Settings.UndoFunctionFlags = 0;
  for (LONG e : {15L, 16L, 17L, 38L}) EXPECT_TRUE(UsesProcessedSection(e, false)) << e;
  for (LONG e : {15L, 16L, 17L, 200L}) EXPECT_TRUE(UsesProcessedSection(e, true)) << e;
  for (LONG e : {1L, 5L, 8L, 9L, 10L, 30L, 32L, 34L, 35L, 69L, 200L}) {
    EXPECT_FALSE(UsesProcessedSection(e, false)) << e;
  }
  for (LONG e : {1L, 5L, 8L, 9L, 10L, 30L, 32L, 34L, 35L, 69L}) EXPECT_FALSE(UsesProcessedSection(e, true)) << e;
  SetEffectCreatesCopy(10, true);
  EXPECT_EQ(g_Settings.UndoFunctionFlags, 0x100);
  EXPECT_TRUE(UsesProcessedSection(10, true));
  EXPECT_FALSE(UsesProcessedSection(10, false));
  EXPECT_FALSE(UsesProcessedSection(30, true));
  g_Settings.UndoFunctionFlags = -1;
  for (LONG e : {1L, 5L, 10L, 30L, 32L, 34L, 35L, 69L}) EXPECT_TRUE(UsesProcessedSection(e, true)) << e;
  for (LONG e : {8L, 9L}) EXPECT_FALSE(UsesProcessedSection(e, true)) << e;  // no bit: always in place
  SetEffectCreatesCopy(10, false);
  EXPECT_EQ(static_cast<DWORD>(g_Settings.UndoFunctionFlags), ~DWORD{0x100});
}

// Through the menu: the declipper on a VIP's object changes its source in
// place unless its dialog's "Create Copy" is checked, when the object plays
// a processed copy marked "Declip." and the source stays; the check is kept
// for the next run, and either way the undo step reads "Declipper".
TEST_F(ProjectCommandsTest, TheDeclippersCreateCopyBoxSendsAnObjectsResultToACopy) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    DWORD undo = g_UndoFlags;
    std::vector<ProjektInfo*> made;
    ~Restore() {
      g_UndoFlags = undo;
      g_Settings.UndoFunctionFlags = flags;
      for (ProjektInfo* p : made) CloseAndDeleteProject(p);
    }
  } restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;
  Rules(true);
  ProjektInfo* take = MakeRamWave("clip", 2000, true);
  ProjektInfo* vip = MakeVip(1, "clip.vip", 10000);
  ASSERT_TRUE(take && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), take, 200, 1200, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  const std::vector<float> original = Samples(take);
  auto newestUndo = [&] {
    const ProjektInfo* s = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
    const std::string text = s ? s->pi_UndoText : "";
    return text.substr(0, text.find('\t'));
  };

  // Checked in the dialog: the source stays, the object plays the copy.
  host::test::PushDialogAnswer(IDD_DECLIP, {1, {}, {{IDC_DECLIP_COPY, BST_CHECKED}}});
  RunProjectCommand(vip, 33260);
  EXPECT_EQ(Samples(take), original) << "the source was changed";
  ProjektInfo* copy = object->ple_PI;
  ASSERT_NE(copy, take);
  restore.made.push_back(copy);
  EXPECT_EQ(copy->pi_Length, 1000);
  EXPECT_NE(Samples(copy), std::vector<float>(original.begin() + 400, original.begin() + 2400)) << "not processed";
  ASSERT_EQ(copy->pi_MarkerCount, 1);
  EXPECT_EQ(std::string(FirstEntry<PlayListEntry>(&copy->pi_Markers)->ple_Name).rfind("Declip. ", 0), 0u);
  EXPECT_EQ(newestUndo(), "Declipper");
  EXPECT_EQ(g_Settings.UndoFunctionFlags, 0x100) << "the check is kept";

  // Unchecked: the object's span of its source changes in place.
  object->ple_PI = take;
  object->ple_SI = FirstEntry<SampleInfo>(&take->pi_Channels);
  object->ple_SourceStart = 200;
  object->ple_SourceEnd = 1200;
  host::test::PushDialogAnswer(IDD_DECLIP, {1, {}, {{IDC_DECLIP_COPY, BST_UNCHECKED}}});
  RunProjectCommand(vip, 33260);
  EXPECT_EQ(object->ple_PI, take);
  EXPECT_EQ(g_Settings.UndoFunctionFlags, 0);
  const std::vector<float> after = Samples(take);
  EXPECT_TRUE(std::equal(after.begin(), after.begin() + 400, original.begin()));
  EXPECT_TRUE(std::equal(after.begin() + 2400, after.end(), original.begin() + 2400));
  EXPECT_FALSE(std::equal(after.begin() + 400, after.begin() + 2400, original.begin() + 400)) << "not processed";
  EXPECT_EQ(newestUndo(), "Declipper");
}

// Effects that need more than 8 bits refuse 8-bit material with 21417
// before their dialog opens, on a wave project and on a VIP's object.
TEST_F(ProjectCommandsTest, EffectsNeedingSixteenBitsRefuseEightBitMaterial) {
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 3000;
  params.pp_Sample.sp_Bits = 8;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "byte");
  host::CopyBounded(params.pp_Folder, sizeof params.pp_Folder, Path("").c_str());
  ProjektInfo* wave = Keep(CreateProjekt(&params));
  ProjektInfo* vip = MakeVip(1, "byte.vip", 10000);
  ASSERT_TRUE(wave && vip);
  PlayListEntry* object = AddObject(Track(vip, 0), wave, 0, 1000, 0);
  ASSERT_NE(object, nullptr);
  object->ple_Flags |= OF_SELECTED;
  Rules(true);
  const std::vector<float> before = Samples(wave);
  // Classic noise reduction, FFT filter, noise reduction, dehisser.
  for (ProjektInfo* p : {wave, vip})
    for (UINT id : {33241u, 226u, 33991u, 33990u}) {
      host::test::TakeMessageBoxRecords();
      host::test::TakeDialogRecords();
      RunProjectCommand(p, id);
      const auto boxes = host::test::TakeMessageBoxRecords();
      ASSERT_EQ(boxes.size(), 1u) << id;
      EXPECT_EQ(boxes[0].text.rfind("This function is only available with 16-bit-projects!", 0), 0u) << boxes[0].text;
      EXPECT_TRUE(host::test::TakeDialogRecords().empty()) << id << ": a dialog opened";
      EXPECT_EQ(object->ple_PI, wave);
    }
  EXPECT_EQ(Samples(wave), before);
  // The declipper works on 8-bit material: its dialog opens.
  host::test::PushDialogAnswer(IDD_DECLIP, {2, {}, {}});
  RunProjectCommand(wave, 33260);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  EXPECT_FALSE(host::test::TakeDialogRecords().empty());
  // Only the selected objects count: beside an 8-bit object left alone, a
  // 16-bit one is not refused.
  ProjektInfo* take = MakeRamWave("word", 2000, true);
  ASSERT_NE(take, nullptr);
  object->ple_Flags &= ~static_cast<DWORD>(OF_SELECTED);
  PlayListEntry* chosen = AddObject(Track(vip, 0), take, 0, 1000, 2000);
  ASSERT_NE(chosen, nullptr);
  chosen->ple_Flags |= OF_SELECTED;
  for (UINT id : {33241u, 226u, 33991u, 33990u}) {
    host::test::TakeDialogRecords();
    RunProjectCommand(vip, id);
    // The effect goes on to its dialog (or its own refusal of a short span).
    const auto boxes = host::test::TakeMessageBoxRecords();
    EXPECT_FALSE(boxes.empty() && host::test::TakeDialogRecords().empty()) << id << ": nothing followed";
    for (const auto& box : boxes)
      EXPECT_EQ(box.text.find("16-bit-projects"), std::string::npos) << id << ": " << box.text;
  }
}

// The two objects of a pair of mono records over the same span are
// processed once: both play the one copy, each its own channel.
TEST_F(ProjectCommandsTest, TheObjectsOfAStereoPairShareOneCopy) {
  struct Restore {
    LONG flags = g_Settings.UndoFunctionFlags;
    ProjektInfo* made = nullptr;
    ~Restore() {
      g_Settings.UndoFunctionFlags = flags;
      if (made) CloseAndDeleteProject(made);
    }
  } restore;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 2;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 3000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
  host::CopyBounded(params.pp_Name, sizeof params.pp_Name, "pair");
  ProjektInfo* pair = Keep(CreateProjekt(&params));
  ASSERT_NE(pair, nullptr);
  SampleInfo* left = FirstEntry<SampleInfo>(&pair->pi_Channels);
  ASSERT_NE(left, nullptr);
  SampleInfo* right = NextEntry(left);
  ASSERT_NE(right, nullptr);
  ProjektInfo* vip = MakeVip(3, "pair.vip", 10000);
  PlayListEntry* a = PlaceObject(Track(vip, 0), pair, left, 0, 500, 1000);
  PlayListEntry* b = PlaceObject(Track(vip, 1), pair, right, 0, 500, 1000);
  PlayListEntry* lone = PlaceObject(Track(vip, 2), pair, right, 0, 500, 2000);
  ASSERT_TRUE(a && b && lone);
  for (PlayListEntry* o : {a, b, lone}) {
    UpdateObjectPositions(o, 51, OP_SOURCE_SAMPLES);
    o->ple_Flags |= OF_SELECTED;
  }
  g_Settings.UndoFunctionFlags = -1;
  ASSERT_EQ(RunOfflineEffectOnObjects(vip, 1, 100.0, 0), 1);
  ProjektInfo* fx = a->ple_PI;
  ASSERT_NE(fx, pair);
  restore.made = fx;
  EXPECT_EQ(b->ple_PI, fx);
  EXPECT_EQ(lone->ple_PI, fx);
  SampleInfo* fxLeft = FirstEntry<SampleInfo>(&fx->pi_Channels);
  EXPECT_EQ(a->ple_SI, fxLeft);
  EXPECT_EQ(b->ple_SI, NextEntry(fxLeft));
  EXPECT_EQ(fx->pi_Length, 1000) << "the pair's span once, the lone object's once";
  EXPECT_EQ(a->ple_SourceStart, 0);
  EXPECT_EQ(b->ple_SourceStart, 0);
  EXPECT_EQ(lone->ple_SourceStart, 500);
}

// --- against sox -------------------------------------------------------------

void WriteWav(const std::string& path, const std::vector<float>& interleaved, int channels) {
  wavfiles::WriteWav(path, std::vector<int16_t>(interleaved.begin(), interleaved.end()), channels);
}

std::vector<float> ReadWav(const std::string& path) {
  const std::vector<int16_t> samples = wavfiles::WavSamples(path);
  return std::vector<float>(samples.begin(), samples.end());
}

TEST_F(ProjectCommandsTest, ProcessesMatchSoxOnTheSameSamples) {
  if (std::system("command -v sox >/dev/null 2>&1") != 0) GTEST_SKIP() << "sox is missing";
  const LONG frames = 30000;
  ProjektInfo* p = MakeRamWave("wave", frames, true);
  std::vector<float> input(static_cast<size_t>(frames * 2));
  unsigned seed = 7;
  for (size_t i = 0; i < input.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    const double noise = static_cast<double>((seed >> 16) & 0x7FFF) / 32768.0 - 0.5;
    input[i] = static_cast<float>(std::lrint(9000.0 * std::sin(static_cast<double>(i / 2) * 0.01 * (1 + i % 2)) + 2000.0 * noise));
  }
  input[1234] = -32768.0f;  // inverted it is clipped by both
  const std::string in = Path("in.wav");
  WriteWav(in, input, 2);
  struct Case {
    const char* name;
    const char* effect;
    int (*run)(ProjektInfo*);
    float tolerance;
  };
  const Case cases[] = {
      {"reverse", "reverse", [](ProjektInfo* q) { return ReverseRange(q); }, 0.0f},
      {"invert", "vol -1", [](ProjektInfo* q) { return InvertPhase(q, 3); }, 0.0f},
      {"swap", "remix 2 1", [](ProjektInfo* q) { return SwitchChannels(q); }, 0.0f},
      {"normalise", "norm", [](ProjektInfo* q) { return NormalizeRange(q, 100.0); }, 1.0f},
  };
  for (const Case& c : cases) {
    SetSamples(p, input);
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    ASSERT_EQ(c.run(p), 1) << c.name;
    const std::string out = Path(std::string(c.name) + ".wav");
    ASSERT_EQ(std::system(("sox -D '" + in + "' '" + out + "' " + c.effect + " 2>/dev/null").c_str()), 0) << c.name;
    const std::vector<float> want = ReadWav(out), ours = Samples(p);
    ASSERT_EQ(want.size(), ours.size()) << c.name;
    size_t worst = 0;
    float worstDiff = 0;
    for (size_t i = 0; i < ours.size(); ++i)
      if (std::fabs(ours[i] - want[i]) > worstDiff) {
        worstDiff = std::fabs(ours[i] - want[i]);
        worst = i;
      }
    EXPECT_LE(worstDiff, c.tolerance) << c.name << " at " << worst << ": ours " << ours[worst] << ", sox " << want[worst];
  }
}

}  // namespace

namespace {

TEST_F(ProjectCommandsTest, ZeroCrossingsMoveTheRangeBounds) {
  ProjektInfo* p = MakeRamWave("wave", 12, false);
  SetSamples(p, {5, 3, -2, -4, -1, 6, 7, 2, 0, 3, 4, 5});
  RangeInfo& r = p->pi_RangeInfo;
  r.ri_Left = 0;
  r.ri_Right = 11;
  RunProjectCommand(p, 32877);  // start to the next crossing
  EXPECT_EQ(r.ri_Left, 2);
  RunProjectCommand(p, 32880);  // end to the previous one
  EXPECT_EQ(r.ri_Right, 8);
  RunProjectCommand(p, 32877);
  EXPECT_EQ(r.ri_Left, 5);
  RunProjectCommand(p, 32879);  // start back to the previous one
  EXPECT_EQ(r.ri_Left, 2);
  // Without a range the end entries are disabled.
  r.ri_Right = r.ri_Left;
  g_Settings.Flags |= 0x80;
  EXPECT_FALSE(Update(p, 32878).enabled);
  EXPECT_TRUE(Update(p, 32877).enabled);
}

TEST_F(ProjectCommandsTest, TrackSwitchesOfTheCurrentTrack) {
  ProjektInfo* vip = MakeVip(3, "arrangement", 10000);
  g_UndoFlags = kUndoFlagsDefault;
  SampleInfo* first = Track(vip, 0);
  SampleInfo* second = Track(vip, 1);
  const LONG shots = vip->pi_UndoSnapshotCount;
  RunProjectCommand(vip, 33819);
  EXPECT_TRUE(first->si_TrackFlags & 0x1);
  EXPECT_TRUE(first->si_Effects.te_Flags & STRIP_MUTE) << "the mixer's mute does not follow";
  EXPECT_EQ(Update(vip, 33819).checked, 1);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, shots + 1);
  RunProjectCommand(vip, 33819);
  EXPECT_FALSE(first->si_TrackFlags & 0x1);
  second->si_TrackFlags |= 0x4;
  RunProjectCommand(vip, 33827);  // solo-exclusive
  EXPECT_TRUE(first->si_TrackFlags & 0x4);
  EXPECT_FALSE(second->si_TrackFlags & 0x4);
  EXPECT_TRUE(second->si_TrackFlags & 0x10) << "the other tracks are silenced";
  EXPECT_TRUE(first->si_Effects.te_Flags & STRIP_SOLO);
  EXPECT_FALSE(second->si_Effects.te_Flags & STRIP_SOLO) << "the mixer keeps a solo the command cleared";
  EXPECT_FALSE(first->si_Effects.te_Flags & STRIP_MUTE);
  // The held mute: the first press only holds it, the next ones toggle.
  RunProjectCommand(vip, 33901);
  EXPECT_FALSE(first->si_TrackFlags & 0x1);
  RunProjectCommand(vip, 33901);
  EXPECT_TRUE(first->si_TrackFlags & 0x1);
  EXPECT_EQ(Update(vip, 33901).checked, 1);
  // Next and previous track stop at the ends.
  RunProjectCommand(vip, 33829);
  EXPECT_EQ(GetCurrentTrack(vip), 0);
  RunProjectCommand(vip, 33828);
  RunProjectCommand(vip, 33828);
  RunProjectCommand(vip, 33828);
  EXPECT_EQ(GetCurrentTrack(vip), 2);
}

}  // namespace

namespace {

TEST_F(ProjectCommandsTest, AudioMarkerGoesToTheSourceOfTheObjectUnderTheCursor) {
  ProjektInfo* source = MakeRamWave("source", 50000, false);
  ProjektInfo* vip = MakeVip(2, "arrangement", 60000);
  vip->pi_CurrentDisplay = 0;
  vip->pi_VisibleStartChannels[0] = 0;
  vip->pi_VisibleEndChannels[0] = 2;
  vip->pi_Displays = 1;
  PlayListEntry* a = AddObject(Track(vip, 0), source, 1000, 9000, 0);
  PlayListEntry* b = AddObject(Track(vip, 1), source, 2000, 9000, 5000);
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 3000;
  // Two unselected objects hold the position: no marker.
  EXPECT_FALSE(Update(vip, 33705).enabled);
  RunProjectCommand(vip, 33705);
  EXPECT_EQ(source->pi_MarkerCount, 0);
  b->ple_Flags |= OF_SELECTED;
  EXPECT_TRUE(Update(vip, 33705).enabled);
  RunProjectCommand(vip, 33705);
  ASSERT_EQ(source->pi_MarkerCount, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&source->pi_Markers)->ple_StartZeit, 6000);
  // Only one object there: it gets the marker without a selection.
  b->ple_Flags &= ~DWORD{OF_SELECTED};
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 1500;
  RunProjectCommand(vip, 33705);
  EXPECT_EQ(source->pi_MarkerCount, 2);
  (void)a;
}

}  // namespace

namespace {

TEST_F(ProjectCommandsTest, SectionCommandsOnTheCurrentDisplay) {
  ProjektInfo* p = MakeRamWave("wave", 100000, false);
  SampleInfo* first = FirstEntry<SampleInfo>(&p->pi_Channels);
  DisplayInfo& di = first->si_Displays[0];
  di.di_Width = 500;
  auto section = [&] { return std::make_pair(di.di_FirstSample, di.di_LastSample); };
  auto set = [&](LONG a, LONG b) {
    di.di_FirstSample = a;
    di.di_LastSample = b;
  };
  p->pi_CurrentDisplay = -1;  // no current display: display 0
  set(10000, 20000);
  RunProjectCommand(p, 32769);  // Section Left
  EXPECT_EQ(section(), std::make_pair(0, 10000));
  RunProjectCommand(p, 32769);
  EXPECT_EQ(section(), std::make_pair(0, 10000)) << "stops at 0 with its width";
  set(85000, 95000);
  RunProjectCommand(p, 32777);  // Section Right stops at the end of a wave project
  EXPECT_EQ(section(), std::make_pair(90000, 100000));
  RunProjectCommand(p, 32778);
  EXPECT_EQ(section(), std::make_pair(90000, 100000));
  RunProjectCommand(p, 32768);
  EXPECT_EQ(section(), std::make_pair(0, 10000));
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 4000;
  RunProjectCommand(p, 32772);  // Zoom In about the cursor
  EXPECT_EQ(section(), std::make_pair(1500, 6500));
  set(100, 107);
  RunProjectCommand(p, 32772);
  EXPECT_EQ(section(), std::make_pair(100, 107)) << "no zoom in below 8 samples";
  set(0, 60000);
  RunProjectCommand(p, 32774);  // Zoom Out: half the width on each side
  EXPECT_EQ(section(), std::make_pair(0, 90000));
  RunProjectCommand(p, 32774);  // at most the project
  EXPECT_EQ(section(), std::make_pair(0, 100000));
  EXPECT_EQ(p->pi_Length, 100000);
  RunProjectCommand(p, 33145);  // 1 s
  EXPECT_EQ(di.di_LastSample - di.di_FirstSample, 44100);
  RunProjectCommand(p, 32775);
  EXPECT_EQ(section(), std::make_pair(0, 100000));
  // Next and previous section with one display do nothing.
  p->pi_Displays = 1;
  RunProjectCommand(p, 33752);
  EXPECT_EQ(p->pi_CurrentDisplay, -1);

  // A VIP's section may pass its end.
  ProjektInfo* vip = MakeVip(1, "arrangement", 10000);
  DisplayInfo& vd = Track(vip, 0)->si_Displays[0];
  vd.di_Width = 500;
  vd.di_FirstSample = 5000;
  vd.di_LastSample = 9000;
  vip->pi_CurrentDisplay = 0;
  g_UndoFlags = kUndoFlagsDefault;
  RunProjectCommand(vip, 32777);
  EXPECT_EQ(vd.di_FirstSample, 9000);
  EXPECT_EQ(vd.di_LastSample, 13000);
  // ... and the VIP grows to the section's end with an undo step.
  EXPECT_EQ(vip->pi_Length, 13000);
  ProjektInfo* step = FirstEntry<ProjektInfo>(&vip->pi_UndoSnapshots);
  ASSERT_NE(step, nullptr);
  EXPECT_EQ(std::string(step->pi_UndoText).substr(0, 17), "Change VIP length");
}

}  // namespace

namespace {

// A VIP's track window runs from its first visible track to one past the
// last, as drawing and the track zoom take it.
TEST_F(ProjectCommandsTest, VerticalCommandsOfAVipMoveAWindowThatEndsOnePastItsLastTrack) {
  ProjektInfo* vip = MakeVip(8, "tracks.vip", 100000);
  vip->pi_CurrentDisplay = 0;
  auto window = [&] { return std::make_pair(vip->pi_VisibleStartChannels[0], vip->pi_VisibleEndChannels[0]); };
  auto set = [&](LONG a, LONG b) {
    vip->pi_VisibleStartChannels[0] = a;
    vip->pi_VisibleEndChannels[0] = b;
  };
  const struct {
    LONG from, to;
    UINT id;
    LONG first, end;
    const char* what;
  } cases[] = {
      {2, 5, 32799, 5, 8, "Section Down: a page of three tracks"},
      {5, 8, 32799, 5, 8, "Section Down stops at the last track"},
      {4, 7, 32799, 5, 8, "Section Down shows the last track, not one past it"},
      {2, 5, 32791, 0, 3, "Section Up stops at the first track"},
      {3, 6, 32798, 4, 7, "Half Section Down: one track"},
      {5, 8, 32798, 5, 8, "Half Section Down at the end"},
      {3, 6, 32792, 2, 5, "Half Section Up: one track"},
      {0, 3, 32792, 0, 3, "Half Section Up at the top"},
      {2, 5, 32797, 0, 8, "Show All shows every track"},
      {0, 8, 32794, 0, 7, "Zoom In Track: one track fewer up to 8"},
      {0, 2, 32796, 0, 3, "Zoom Out Track grows a small window by one"},
  };
  for (const auto& c : cases) {
    set(c.from, c.to);
    RunProjectCommand(vip, c.id);
    EXPECT_EQ(window(), std::make_pair(c.first, c.end)) << c.what;
  }
  // Range to Section: the range's tracks, its last one included.
  set(0, 8);
  vip->pi_RangeInfo.ri_Left = 1000;
  vip->pi_RangeInfo.ri_Right = 5000;
  vip->pi_RangeInfo.ri_StartChannel = 2;
  vip->pi_RangeInfo.ri_EndChannel = 4;
  RunProjectCommand(vip, 32795);
  EXPECT_EQ(window(), std::make_pair(2, 5));
  // Section to Upper and Lower End act on the wave height, not the tracks.
  DisplayInfo& di = Track(vip, 0)->si_Displays[0];
  const float top = static_cast<float>(Track(vip, 0)->si_MaxValue), bottom = static_cast<float>(Track(vip, 0)->si_MinValue);
  di.di_TopValue = 1000.0f;
  di.di_BottomValue = -1000.0f;
  RunProjectCommand(vip, 32790);
  EXPECT_EQ(di.di_TopValue, top);
  EXPECT_EQ(di.di_BottomValue, top - 2000.0f);
  RunProjectCommand(vip, 32800);
  EXPECT_EQ(di.di_BottomValue, bottom);
  EXPECT_EQ(di.di_TopValue, bottom + 2000.0f);
  EXPECT_EQ(window(), std::make_pair(2, 5)) << "the tracks shown stay";
}

// Zoom In Wave and Zoom Out Wave of a VIP change the height of the
// waveforms in its objects: the top drops by half the height (not below 8
// units) or rises by the height (not beyond 1073741822 units).
TEST_F(ProjectCommandsTest, WaveZoomOfAVipChangesTheWaveHeightNotTheTracks) {
  ProjektInfo* vip = MakeVip(4, "waves.vip", 100000);
  vip->pi_CurrentDisplay = 0;
  vip->pi_VisibleStartChannels[0] = 0;
  vip->pi_VisibleEndChannels[0] = 4;
  DisplayInfo& di = Track(vip, 0)->si_Displays[0];
  DisplayInfo& last = Track(vip, 3)->si_Displays[0];
  // newTop = top + step x height.
  const struct {
    float top, bottom;
    UINT id;
    double step;
    const char* what;
  } cases[] = {
      {32767.0f, -32768.0f, 33181, -0.5, "Zoom In Wave: the top drops by half the height"},
      {4.0f, -4.0f, 33181, -0.5, "a height of 8 still zooms"},
      {3.0f, -4.0f, 33181, 0.0, "below 8 units nothing changes"},
      {32767.0f, -32768.0f, 33182, 1.0, "Zoom Out Wave: the top rises by the height"},
      {1073741000.0f, -800.0f, 33182, 1.0, "at the limit it still grows"},
      {1073741900.0f, -100.0f, 33182, 0.0, "beyond the limit nothing changes"},
  };
  for (const auto& c : cases) {
    for (LONG i = 0; i < 4; ++i) {
      Track(vip, i)->si_Displays[0].di_TopValue = c.top;
      Track(vip, i)->si_Displays[0].di_BottomValue = c.bottom;
    }
    RunProjectCommand(vip, c.id);
    const float newTop = static_cast<float>(c.top + c.step * (static_cast<double>(c.top) - c.bottom));
    EXPECT_FLOAT_EQ(di.di_TopValue, newTop) << c.what;
    EXPECT_FLOAT_EQ(di.di_BottomValue, c.bottom) << c.what;
    EXPECT_FLOAT_EQ(last.di_TopValue, newTop) << "every track gets the height: " << c.what;
    EXPECT_EQ(vip->pi_VisibleStartChannels[0], 0) << c.what;
    EXPECT_EQ(vip->pi_VisibleEndChannels[0], 4) << c.what;
  }
}

// The vertical commands of a wave project work in its channel's sample
// values; Range to Section shows the range's amplitudes.
TEST_F(ProjectCommandsTest, VerticalCommandsOfAWaveProjectUseItsSampleRange) {
  ProjektInfo* p = MakeRamWave("amplitudes", 100000, false);
  p->pi_CurrentDisplay = 0;
  DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  di.di_Height = 100;
  auto values = [&] { return std::make_pair(di.di_TopValue, di.di_BottomValue); };
  auto set = [&](float t, float b) {
    di.di_TopValue = t;
    di.di_BottomValue = b;
  };
  p->pi_RangeInfo.ri_Flags = 0;
  p->pi_RangeInfo.ri_Left = 100;
  p->pi_RangeInfo.ri_Right = 2000;
  p->pi_RangeInfo.ri_Top = 12000;
  p->pi_RangeInfo.ri_Bottom = -3000;
  set(32767, -32768);
  RunProjectCommand(p, 32795);
  EXPECT_EQ(values(), std::make_pair(12000.0f, -3000.0f)) << "Range to Section";
  const struct {
    float top, bottom;
    UINT id;
    float newTop, newBottom;
    const char* what;
  } cases[] = {
      {32767, -32768, 32797, 32767, -32768, "Show All: the full sample range"},
      {1000, -1000, 33866, 32767, -32768, "Zoom default"},
      {1000, -1000, 32794, 500, -500, "Zoom In Track: a quarter off each side"},
      {1000, -1000, 33181, 500, -500, "Zoom In Wave zooms the track"},
      {1000, -1000, 32796, 2000, -2000, "Zoom Out Track: half the height on each side"},
      {20000, -20000, 33182, 32767, -32768, "Zoom Out Wave stops at the sample range"},
      {1000, -1000, 32791, 3000, 1000, "Section Up by the height"},
      {32000, 30000, 32791, 32767, 30767, "Section Up stops at the maximum"},
      {1000, -1000, 32799, -1000, -3000, "Section Down by the height"},
      {1000, -1000, 32792, 2000, 0, "Half Section Up"},
      {-31000, -32400, 32798, -31368, -32768, "Half Section Down stops at the minimum"},
      {1000, -1000, 32790, 32767, 30767, "Section to Upper End"},
      {1000, -1000, 32800, -30768, -32768, "Section to Lower End"},
      {1000, -1000, 32793, -900, -1000, "1 Pixel = 1 Bit: a value per pixel from the bottom"},
  };
  for (const auto& c : cases) {
    set(c.top, c.bottom);
    RunProjectCommand(p, c.id);
    EXPECT_EQ(values(), std::make_pair(c.newTop, c.newBottom)) << c.what;
  }
}

// A jump centres the section only on a position out of sight; a zoom level
// longer than a VIP makes the VIP that long first.
TEST_F(ProjectCommandsTest, CentringKeepsAVisiblePositionAndZoomLevelsGrowAShortVip) {
  ProjektInfo* p = MakeRamWave("jumps", 400000, false);
  p->pi_CurrentDisplay = 0;
  DisplayInfo& di = FirstEntry<SampleInfo>(&p->pi_Channels)->si_Displays[0];
  di.di_Width = 500;
  auto section = [&] { return std::make_pair(di.di_FirstSample, di.di_LastSample); };
  ASSERT_NE(NewCursorEntry(p, 30000, "near"), nullptr);
  ASSERT_NE(NewCursorEntry(p, 300000, "far"), nullptr);
  di.di_FirstSample = 10000;
  di.di_LastSample = 60000;
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 12000;
  RunProjectCommand(p, 32979);  // Marker Right: in sight
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 30000);
  EXPECT_EQ(section(), std::make_pair(10000, 60000)) << "a visible marker does not move the section";
  RunProjectCommand(p, 32979);  // out of sight: centred
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 300000);
  EXPECT_EQ(section(), std::make_pair(275000, 325000));
  // Zoom to Range with a cursor only centres when the cursor is not shown.
  RunProjectCommand(p, 32773);
  EXPECT_EQ(section(), std::make_pair(275000, 325000));
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 390000;
  RunProjectCommand(p, 32773);
  EXPECT_EQ(section(), std::make_pair(350000, 400000)) << "centred, within the project's end";

  ProjektInfo* vip = MakeVip(1, "short.vip", 44100 * 5);
  vip->pi_CurrentDisplay = 0;
  DisplayInfo& vd = Track(vip, 0)->si_Displays[0];
  vd.di_Width = 500;
  vd.di_FirstSample = 0;
  vd.di_LastSample = 44100;
  RunProjectCommand(vip, 33146);  // Zoom Level 10 s
  EXPECT_EQ(vip->pi_Length, 441000) << "the VIP grows to ten seconds";
  EXPECT_EQ(vd.di_LastSample - vd.di_FirstSample, 441000);
  RunProjectCommand(vip, 33145);  // 1 s: no shrinking
  EXPECT_EQ(vip->pi_Length, 441000);
  EXPECT_EQ(vd.di_LastSample - vd.di_FirstSample, 44100);
}

TEST_F(ProjectCommandsTest, NewTracksAndBusses) {
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  for (LONG d = 0; d < 3; ++d) {
    vip->pi_VisibleStartChannels[d] = 0;
    vip->pi_VisibleEndChannels[d] = 2;
  }
  SampleInfo* first = Track(vip, 0);
  SampleInfo* second = Track(vip, 1);
  RunProjectCommand(vip, 33283);  // below the current track (0)
  ASSERT_EQ(vip->pi_Mode, 3);
  EXPECT_EQ(Track(vip, 0), first);
  EXPECT_EQ(Track(vip, 2), second);
  RunProjectCommand(vip, 33832);  // a submix bus
  RunProjectCommand(vip, 33833);  // an AUX bus
  RunProjectCommand(vip, 33321);  // at the end
  ASSERT_EQ(vip->pi_Mode, 6);
  EXPECT_EQ(Track(vip, 1)->si_TrackKind & 0x6, 0x4u) << "the AUX bus stands below the current track";
  EXPECT_EQ(Track(vip, 2)->si_TrackKind & 0x6, 0x2u);
  EXPECT_EQ(Track(vip, 5)->si_TrackKind & 0x6, 0u);
  EXPECT_EQ(vip->pi_VisibleEndChannels[0], 6) << "the display that showed all tracks shows the new ones";
  ProjektInfo* wave = MakeRamWave("wave", 100, false);
  g_Settings.Flags |= 0x80;
  EXPECT_FALSE(Update(wave, 33832).enabled);
  EXPECT_TRUE(Update(vip, 33832).enabled);
}

}  // namespace

namespace {

TEST_F(ProjectCommandsTest, OutputsAndBusRoutingOfTheCurrentTrack) {
  ProjektInfo* vip = MakeVip(4, "arrangement", 10000);
  Track(vip, 1)->si_TrackKind |= 0x2;
  Track(vip, 3)->si_TrackKind |= 0x2;
  SampleInfo* t = Track(vip, 0);
  RunProjectCommand(vip, 34801);  // the second submix bus after the current track
  EXPECT_TRUE(t->si_TrackKind & 0x1);
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, 3);
  EXPECT_EQ(Update(vip, 34801).checked, 1);
  EXPECT_EQ(Update(vip, 34800).checked, 0);
  RunProjectCommand(vip, 34802);  // there is no third: nothing changes
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, 3);
  // An inserted track moves the bus; the routing follows it.
  RunProjectCommand(vip, 33283);
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, 4);
  RunProjectCommand(vip, 34005);
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, 5);
  t->si_TrackKind &= ~DWORD{0x1};  // on the output itself, not a bus
  EXPECT_EQ(Update(vip, 34005).checked, 1);
  EXPECT_EQ(Update(vip, 34004).checked, 0);
  ProjektInfo* wave = MakeRamWave("wave", 100, false);
  EXPECT_FALSE(Update(wave, 34800).enabled);
  // Inactive: no output until one is chosen again; a bus routing goes.
  t->si_TrackKind |= 0x1;
  EXPECT_EQ(Update(vip, 33869).checked, 0);
  RunProjectCommand(vip, 33869);
  EXPECT_EQ(GetTrackRouting(t)->tr_Target, kTrackInactive);
  EXPECT_FALSE(t->si_TrackKind & 0x1);
  EXPECT_EQ(Update(vip, 33869).checked, 1);
  RunProjectCommand(vip, 34002);
  EXPECT_EQ(Update(vip, 33869).checked, 0);
  EXPECT_FALSE(Update(wave, 33869).enabled);
}

}  // namespace

namespace {

// Flip Range moves the range one length over its border, inside the project.
TEST_F(ProjectCommandsTest, FlipRangeMovesOneLengthAndStaysInside) {
  ProjektInfo* p = MakeRamWave("wave", 10000, false);
  RangeInfo& r = p->pi_RangeInfo;
  const struct {
    UINT id;
    LONG left, right, wantLeft, wantRight;
  } cases[] = {{32780, 1000, 3000, 3000, 5000}, {32779, 3000, 5000, 1000, 3000}, {32779, 1000, 3000, 0, 2000},
               {32780, 7000, 9000, 8000, 10000}, {32780, 5000, 5000, 5000, 5000}};
  for (const auto& c : cases) {
    r.ri_Left = c.left;
    r.ri_Right = c.right;
    RunProjectCommand(p, c.id);
    EXPECT_EQ(std::min(r.ri_Left, r.ri_Right), c.wantLeft) << c.id << " from " << c.left;
    EXPECT_EQ(std::max(r.ri_Left, r.ri_Right), c.wantRight) << c.id << " from " << c.left;
  }
}

// Delete Volume/Panorama Handle: the selected points of that kind go, on
// every track with that kind on; unselected points and the other kind stay.
TEST_F(ProjectCommandsTest, DeleteHandleRemovesTheSelectedPointsOfItsKind) {
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  auto count = [](SampleInfo* t, LONG kind) {
    LONG n = 0;
    for (auto* e = FirstEntry<RubberListEntry>(&t->si_Envelopes[kind].er_Points); e; e = NextEntry(e)) ++n;
    return n;
  };
  for (LONG i = 0; i < 2; ++i) {
    Track(vip, i)->si_TrackFlags |= TF_VOLUME_ENVELOPE | TF_PAN_ENVELOPE;
    InsertRubberPoint(Track(vip, i), 100, 0, RP_SELECTED, ENV_VOLUME, 1);
    InsertRubberPoint(Track(vip, i), 200, 0, 0, ENV_VOLUME, 1);
    InsertRubberPoint(Track(vip, i), 300, 0, RP_SELECTED, ENV_PANORAMA, 1);
  }
  const LONG changes = vip->pi_Changes;
  RunProjectCommand(vip, 32993);
  for (LONG i = 0; i < 2; ++i) {
    EXPECT_EQ(count(Track(vip, i), ENV_VOLUME), 1) << i;
    EXPECT_EQ(count(Track(vip, i), ENV_PANORAMA), 1) << i;
  }
  EXPECT_GT(vip->pi_Changes, changes);
  RunProjectCommand(vip, 33273);
  EXPECT_EQ(count(Track(vip, 0), ENV_PANORAMA), 0);
  EXPECT_EQ(count(Track(vip, 0), ENV_VOLUME), 1);
}

// Add several Tracks: the number typed, 1 to 99; other numbers and Cancel add none.
TEST_F(ProjectCommandsTest, AddSeveralTracksTakesOneToNinetyNine) {
  ProjektInfo* vip = MakeVip(1, "arrangement", 10000);
  const struct {
    const char* typed;
    bool ok;
    LONG added;
  } cases[] = {{"3", true, 3}, {"0", true, 0}, {"100", true, 0}, {"4", false, 0}, {"", true, 2}};
  std::string caption, prompt;
  for (const auto& c : cases) {
    const LONG before = vip->pi_Mode;
    host::test::PushDialogScript(IDD_NUMBER_INPUT, [&](HWND d) {
      char text[128] = "";
      GetWindowText(d, text, sizeof text);
      caption = text;
      GetDlgItemText(d, IDC_NUMBER_PROMPT, text, sizeof text);
      prompt = text;
      if (c.typed[0]) SetDlgItemText(d, IDC_NUMBER_VALUE, c.typed);
      host::test::ClickButton(d, c.ok ? IDOK : IDCANCEL);
    });
    RunProjectCommand(vip, 33633);
    EXPECT_EQ(vip->pi_Mode - before, c.added) << "typed \"" << c.typed << "\"";
  }
  EXPECT_EQ(caption, "Add Tracks...");
  EXPECT_EQ(prompt, "Number of tracks to be added:");
}

// Get Noise Sample: the range's samples in "NoiseSample"; in a VIP the
// object's source from the range's place in it; refusals create nothing.
TEST_F(ProjectCommandsTest, NoiseSampleCopiesTheRangeOrRefuses) {
  ProjektInfo* wave = MakeRamWave("wave", 4000, false);
  const std::vector<float> source = Samples(wave);
  wave->pi_RangeInfo.ri_Left = 1000;
  wave->pi_RangeInfo.ri_Right = 1500;
  RunProjectCommand(wave, 33234);
  ProjektInfo* noise = FindNoiseSampleProject();
  ASSERT_NE(noise, nullptr);
  Keep(noise);
  ASSERT_EQ(noise->pi_Length, 500);
  EXPECT_EQ(Samples(noise), std::vector<float>(source.begin() + 1000, source.begin() + 1500));

  ProjektInfo* vip = MakeVip(1, "arrangement", 10000);
  PlayListEntry* o = AddObject(Track(vip, 0), wave, 2000, 3000, 500);
  o->ple_Flags |= OF_SELECTED;
  vip->pi_RangeInfo.ri_Left = 2100;
  vip->pi_RangeInfo.ri_Right = 2200;
  RunProjectCommand(vip, 33234);
  noise = FindNoiseSampleProject();
  ASSERT_NE(noise, nullptr);
  Keep(noise);
  ASSERT_EQ(noise->pi_Length, 100);
  EXPECT_EQ(Samples(noise), std::vector<float>(source.begin() + 600, source.begin() + 700));
  // The whole object is within it.
  vip->pi_RangeInfo.ri_Left = 2000;
  vip->pi_RangeInfo.ri_Right = 3000;
  RunProjectCommand(vip, 33234);
  noise = FindNoiseSampleProject();
  ASSERT_NE(noise, nullptr);
  Keep(noise);
  EXPECT_EQ(noise->pi_Length, 1000);
  vip->pi_RangeInfo.ri_Left = 2100;
  vip->pi_RangeInfo.ri_Right = 2200;
  RunProjectCommand(vip, 33234);
  Keep(FindNoiseSampleProject());

  host::test::TakeMessageBoxRecords();
  vip->pi_RangeInfo.ri_Right = 3100;  // beyond the object
  RunProjectCommand(vip, 33234);
  o->ple_Flags &= ~DWORD{OF_SELECTED};
  vip->pi_RangeInfo.ri_Right = 2200;
  RunProjectCommand(vip, 33234);
  vip->pi_RangeInfo.ri_Right = vip->pi_RangeInfo.ri_Left;
  RunProjectCommand(vip, 33234);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].text, "The marked range is outside the selected object!");
  EXPECT_EQ(boxes[1].text, "No objects selected");
  EXPECT_EQ(boxes[2].text, "No range marked!");
  ASSERT_NE(FindNoiseSampleProject(), nullptr);
  EXPECT_EQ(FindNoiseSampleProject()->pi_Length, 100) << "a refusal leaves the last noise sample as it was";
}

}  // namespace

namespace {

// The processes over a project of many blocks: reverse puts the frames in
// the opposite order (the two sides staying together), and normalising
// brings the peak to full scale with every value rounded to nearest.
TEST_F(ProjectCommandsTest, ProcessesRunOverEveryBlockOfALongProject) {
  ProjektInfo* p = MakeRamWave("long", 300001, true, -30000);
  SampleInfo* si = FirstEntry<SampleInfo>(&p->pi_Channels);
  LONG blocks = 0;
  for (auto* b = FirstEntry<BlockEntry>(&si->si_Blocks); b; b = NextEntry(b)) ++blocks;
  ASSERT_GT(blocks, 2) << "the fixture is meant to span several blocks";
  const std::vector<float> before = Samples(p);
  ASSERT_EQ(ReverseRange(p), 1);
  const std::vector<float> reversed = Samples(p);
  ASSERT_EQ(reversed.size(), before.size());
  const size_t frames = before.size() / 2;
  size_t wrong = 0;
  for (size_t f = 0; f < frames; ++f)
    for (size_t c = 0; c < 2; ++c) wrong += reversed[f * 2 + c] != before[(frames - 1 - f) * 2 + c];
  EXPECT_EQ(wrong, 0u);

  SetSamples(p, before);
  ASSERT_EQ(NormalizeRange(p, 100.0), 1);
  const std::vector<float> loud = Samples(p);
  double peak = 0;
  for (float v : before) peak = std::max(peak, std::fabs(static_cast<double>(v)));
  // A span this long is measured through the 16-bit overview, which keeps
  // the magnitude of -32768 as 32767.
  const double gain = 32767.0 / std::min(peak, 32767.0);
  wrong = 0;
  for (size_t i = 0; i < before.size(); ++i) wrong += loud[i] != static_cast<float>(std::nearbyint(before[i] * gain));
  EXPECT_EQ(wrong, 0u);
}

}  // namespace

namespace {

// Normalise and the amplitude scale run whole records through a vector
// loop, and records of which only one side is processed through the side
// by side one: both give each value times the gain rounded to nearest even,
// over a span whose length is odd, and leave the other side alone.
TEST_F(ProjectCommandsTest, ScalingRoundsEveryValueAsTheSideBySideLoopDoes) {
  const LONG frames = 70001;  // more than one chunk, an odd count
  ProjektInfo* p = MakeRamWave("scale", frames, true, 3);
  std::vector<float> before(static_cast<size_t>(frames) * 2);
  for (size_t i = 0; i < before.size(); ++i)
    before[i] = static_cast<float>(static_cast<long>(i * 7919) % 20001 - 10000);
  before[4] = -10321.0f;  // the peak, on the left
  struct Case {
    const char* name;
    DWORD sides;
    int (*run)(ProjektInfo*);
    double gain;
  };
  const Case cases[] = {
      {"normalise both", 0, [](ProjektInfo* q) { return NormalizeRange(q, 100.0); }, 32767.0 / 10321.0},
      {"normalise left", PO_PROCESS_LEFT_ONLY, [](ProjektInfo* q) { return NormalizeRange(q, 50.0); },
       0.5 * 32767.0 / 10321.0},
      {"double right", PO_PROCESS_RIGHT_ONLY, [](ProjektInfo* q) { return ScaleAmplitude(q, 1); }, 2.0},
      {"halve both", 0, [](ProjektInfo* q) { return ScaleAmplitude(q, -1); }, 0.5},
  };
  for (const Case& c : cases) {
    SetSamples(p, before);
    p->pi_Options = (p->pi_Options & ~(PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY)) | c.sides;
    p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 0;
    ASSERT_EQ(c.run(p), 1) << c.name;
    const std::vector<float> after = Samples(p);
    ASSERT_EQ(after.size(), before.size());
    size_t wrong = 0, first = 0;
    for (size_t i = 0; i < before.size(); ++i) {
      const bool processed = c.sides == 0 || (c.sides == PO_PROCESS_LEFT_ONLY) == (i % 2 == 0);
      // Halving shifts right (toward minus infinity), doubling clips.
      const double exact = before[i] * c.gain;
      const double scaled = std::clamp(c.gain == 0.5 ? std::floor(exact) : std::nearbyint(exact), -32768.0, 32767.0);
      const float want = processed ? static_cast<float>(scaled) : before[i];
      if (after[i] != want && wrong++ == 0) first = i;
    }
    EXPECT_EQ(wrong, 0u) << c.name << ": first at " << first << ", " << after[first];
  }
  p->pi_Options &= ~(PO_PROCESS_LEFT_ONLY | PO_PROCESS_RIGHT_ONLY);
}

// Copy + Silence without a range copies nothing and so silences nothing;
// with a range the range goes to the clip and becomes silence.
TEST_F(ProjectCommandsTest, CopyAndSilenceSilencesOnlyWhatWasCopied) {
  ProjektInfo* p = MakeRamWave("wave", 2000, false, 100);
  const std::vector<float> before = Samples(p);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 500;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(p, 33297);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  EXPECT_EQ(Samples(p), before) << "a copy that did not happen must not silence the project";
  p->pi_RangeInfo.ri_Right = 600;
  RunProjectCommand(p, 33297);
  const std::vector<float> after = Samples(p);
  for (size_t i = 0; i < after.size(); ++i)
    EXPECT_EQ(after[i], i >= 500 && i < 600 ? 0.0f : before[i]) << i;
  Keep(FindClipProject(PROJECT_WAVE));
}

}  // namespace

namespace {

// Split at audio markers: each source marker inside the span an object
// plays splits it there, the new part named after the marker (or after the
// object for a marker without a name); markers outside the span do not.
TEST_F(ProjectCommandsTest, SplitAtAudioMarkersCutsAtTheSourceMarkers) {
  ProjektInfo* source = MakeRamWave("source", 20000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 30000);
  PlayListEntry* o = AddObject(Track(vip, 0), source, 1000, 5000, 200);
  ASSERT_NE(o, nullptr);
  o->ple_Flags |= OF_SELECTED;
  std::strcpy(o->ple_Name, "Take");
  ASSERT_NE(NewCursorEntry(source, 1700, "Verse"), nullptr);  // 1000 + 1700 - 200 = 2500
  ASSERT_NE(NewCursorEntry(source, 3200, ""), nullptr);       // 4000
  ASSERT_NE(NewCursorEntry(source, 100, "Before"), nullptr);  // before the span
  ASSERT_NE(NewCursorEntry(source, 9000, "After"), nullptr);  // after it
  Rules(true);
  EXPECT_FALSE(Update(vip, 33682).enabled) << "the VIP does not show its source markers";
  vip->pi_Flags |= 0x100000;
  vip->pi_CurrentDisplay = 1;
  EXPECT_TRUE(Update(vip, 33682).enabled);
  UpdateTrackOverlaps(vip, Track(vip, 0));  // as placing an object in the view leaves them
  RunProjectCommand(vip, 33682);
  std::vector<std::tuple<LONG, LONG, std::string>> parts;
  for (auto* q = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); q; q = NextEntry(q))
    parts.emplace_back(q->ple_StartZeit, q->ple_EndZeit, q->ple_Name);
  const std::vector<std::tuple<LONG, LONG, std::string>> want = {
      {1000, 2500, "Take"}, {2500, 4000, "Verse"}, {4000, 5000, "Take"}};
  EXPECT_EQ(parts, want);
}

}  // namespace

namespace {

// Object to Original Time Position brings the selected objects back to
// their recording time, and leaves objects without one where they are.
TEST_F(ProjectCommandsTest, ObjectsGoBackToTheirOriginalTimePosition) {
  ProjektInfo* source = MakeRamWave("source", 20000, false);
  ProjektInfo* vip = MakeVip(1, "arrangement", 30000);
  PlayListEntry* a = AddObject(Track(vip, 0), source, 1000, 2000, 0);
  PlayListEntry* b = AddObject(Track(vip, 0), source, 5000, 6000, 0);
  PlayListEntry* c = AddObject(Track(vip, 0), source, 8000, 9000, 0);
  a->ple_Flags |= OF_SELECTED;
  b->ple_Flags |= OF_SELECTED;
  a->ple_TimeStamp = 1000;
  b->ple_TimeStamp = 5000;
  c->ple_TimeStamp = -1;
  a->ple_StartZeit = 3000;  // moved away since
  a->ple_EndZeit = 4000;
  c->ple_Flags |= OF_SELECTED;
  RunProjectCommand(vip, 33395);
  EXPECT_EQ(a->ple_StartZeit, 1000);
  EXPECT_EQ(a->ple_EndZeit, 2000);
  EXPECT_EQ(b->ple_StartZeit, 5000);
  EXPECT_EQ(c->ple_StartZeit, 8000) << "an object without an original position stays";
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects), a) << "the track stays in time order";
}

}  // namespace

namespace {

// New Object puts the current wave project's range (all of it for a
// cursor) on the range's first track at the range start, as one undo step;
// without a current wave project shown in a window nothing happens.
TEST_F(ProjectCommandsTest, NewObjectPlacesTheCurrentWaveProject) {
  ProjektInfo* wave = MakeRamWave("take", 3000, true);
  ProjektInfo* vip = MakeVip(3, "arrangement", 20000);
  vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = 5000;
  vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 1;
  Rules(true);
  g_GlobalInfo->gi_CurrentWaveProject = nullptr;
  EXPECT_FALSE(Update(vip, 32809).enabled);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  EXPECT_TRUE(Update(vip, 32809).enabled);
  EXPECT_FALSE(Update(wave, 32809).enabled);
  // Not shown in a window: nothing.
  RunProjectCommand(vip, 32809);
  EXPECT_EQ(Track(vip, 1)->si_ObjectCount, 0);
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  {
    const ProjectWindow window(wave, "take");
    ASSERT_NE(window.get(), nullptr);
    const DWORD undo = g_UndoFlags;
    g_UndoFlags |= UF_SNAPSHOT_UNDO;
    RunProjectCommand(vip, 32809);
    g_UndoFlags = undo;
  }
  g_GlobalInfo->gi_CurrentWaveProject = nullptr;
  ASSERT_EQ(Track(vip, 1)->si_ObjectCount, 1);
  EXPECT_EQ(Track(vip, 0)->si_ObjectCount, 0);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  EXPECT_EQ(o->ple_PI, wave);
  EXPECT_EQ(o->ple_StartZeit, 5000);
  EXPECT_EQ(o->ple_EndZeit, 8000);
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
}

}  // namespace

namespace {

// A linear fade over the range: in from silence, out to silence, on the
// channels the process-only switches leave; outside the range nothing
// changes.
TEST_F(ProjectCommandsTest, FadeRunsLinearlyOverTheRange) {
  struct Case {
    int fadeOut;
    DWORD only;
    // Expected left and right at range frames 0, 500 and 999.
    float left[3], right[3];
  } cases[] = {
      // 100 % is 1342177 / 2^27 (just under 1); values are truncated.
      {0, 0, {0, 4999, 9989}, {0, 4999, 9989}},
      {1, 0, {9999, 4999, 9}, {9999, 4999, 9}},
      {1, PO_PROCESS_LEFT_ONLY, {9999, 4999, 9}, {10000, 10000, 10000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fadeOut);
    ProjektInfo* wave = MakeRamWave("fade", 2000, true);
    SetSamples(wave, std::vector<float>(4000, 10000.0f));
    wave->pi_RangeInfo.ri_Left = 1100;
    wave->pi_RangeInfo.ri_Right = 100;
    wave->pi_Options |= c.only;
    ASSERT_EQ(FadeRange(wave, c.fadeOut), 1);
    const std::vector<float> v = Samples(wave);
    const size_t at[3] = {100, 600, 1099};
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(v[2 * at[i]], c.left[i]) << at[i];
      EXPECT_EQ(v[2 * at[i] + 1], c.right[i]) << at[i];
    }
    EXPECT_EQ(v[2 * 99], 10000.0f);
    EXPECT_EQ(v[2 * 1100 + 1], 10000.0f);
  }
}

// Fades with start and end levels and a curve against numpy's closed form
// of the same parabola; the edge cases: equal levels leave the samples (but
// for truncation), 0 to 200 % clips the loud end, a fade-out's curve is
// mirrored.
TEST_F(ProjectCommandsTest, FadesWithACurveMatchNumpy) {
  if (std::system("/usr/bin/python3 -c 'import numpy, soundfile' 2>/dev/null") != 0) GTEST_SKIP() << "numpy missing";
  constexpr LONG kFrames = 40000, kFrom = 3000, kTo = 37001;
  std::vector<float> input(2 * kFrames);
  for (size_t i = 0; i < input.size(); ++i)
    input[i] = static_cast<float>(std::lrint(20000.0 * std::sin(static_cast<double>(i / 2) * 0.013 * (1 + i % 2))));
  const std::string in = Path("fade-in.wav");
  WriteWav(in, input, 2);
  struct Case {
    LONG start, end, curve;
  } cases[] = {{0, 100, 0}, {100, 0, 0}, {0, 100, 100}, {100, 0, 100}, {0, 100, -100}, {100, 100, 60}, {0, 200, 0},
               {150, 30, -40}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.curve));
    ProjektInfo* wave = MakeRamWave("curve", kFrames, true);
    SetSamples(wave, input);
    wave->pi_RangeInfo.ri_Left = kFrom;
    wave->pi_RangeInfo.ri_Right = kTo;
    ASSERT_EQ(FadeRangeWith(wave, c.start, c.end, c.curve), 1);
    const std::string out = Path("fade-model.wav");
    const std::string command = "/usr/bin/python3 '" TEST_SOURCE_DIR "/fade_model.py' '" + in + "' '" + out + "' " +
                                std::to_string(c.start) + " " + std::to_string(c.end) + " " + std::to_string(c.curve) +
                                " " + std::to_string(kFrom) + " " + std::to_string(kTo);
    ASSERT_EQ(std::system(command.c_str()), 0);
    const std::vector<float> want = ReadWav(out), ours = Samples(wave);
    ASSERT_EQ(want.size(), ours.size());
    float worst = 0;
    size_t changed = 0;
    for (size_t i = 0; i < ours.size(); ++i) {
      worst = std::max(worst, std::fabs(ours[i] - want[i]));
      changed += ours[i] != input[i];
    }
    // The running sum and the closed form part at a truncation edge only.
    EXPECT_LE(worst, 1.0f);
    EXPECT_GT(changed, 0u);
    EXPECT_EQ(ours[2 * (kFrom - 1)], input[2 * (kFrom - 1)]);
    EXPECT_EQ(ours[2 * kTo + 1], input[2 * kTo + 1]);
  }
}

// Halving an odd number of frames, in several chunks, against numpy's means
// of each pair: the extremes of the 16-bit range and sums that fall on a half.
TEST_F(ProjectCommandsTest, HalvingMatchesNumpy) {
  if (std::system("/usr/bin/python3 -c 'import numpy, soundfile' 2>/dev/null") != 0) GTEST_SKIP() << "numpy missing";
  const DWORD undo = g_UndoFlags;
  g_UndoFlags = kUndoFlagsDefault;
  constexpr LONG kFrames = 300001;
  std::vector<float> input(2 * kFrames);
  unsigned seed = 11;
  for (size_t i = 0; i < input.size(); ++i) {
    seed = seed * 1103515245u + 12345u;
    input[i] = static_cast<float>(static_cast<int>((seed >> 8) % 65536u) - 32768);
  }
  const float extremes[] = {-32768, 32767, -32767, 32766};
  std::copy(std::begin(extremes), std::end(extremes), input.begin());
  const std::string in = Path("halve-in.wav"), out = Path("halve-model.wav");
  WriteWav(in, input, 2);
  ProjektInfo* wave = MakeRamWave("halve", kFrames, true);
  SetSamples(wave, input);
  ASSERT_EQ(ChangeSampleCount(wave, 0), 1);
  const std::string command = "/usr/bin/python3 '" TEST_SOURCE_DIR "/halve_model.py' '" + in + "' '" + out + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::vector<float> want = ReadWav(out), ours = Samples(wave);
  EXPECT_EQ(wave->pi_Length, 150000);
  EXPECT_EQ(wave->pi_Rate, 22050);
  EXPECT_EQ(ours[0], -32767.0f) << "-32767.5, toward zero";
  EXPECT_EQ(ours[1], 32766.0f) << "32766.5, toward zero";
  ASSERT_EQ(ours.size(), want.size());
  size_t wrong = 0;
  for (size_t i = 0; i < ours.size(); ++i)
    if (ours[i] != want[i] && wrong++ < 5) ADD_FAILURE() << "sample " << i << ": " << ours[i] << ", numpy " << want[i];
  EXPECT_EQ(wrong, 0u);
  g_UndoFlags = undo;
}

}  // namespace

namespace {

// Stereo to mono: the range of an interleaved stereo project into two mono
// projects, sample for sample; mono material is refused; in a VIP the
// selected object becomes one object per side on its track and the next.
TEST_F(ProjectCommandsTest, StereoToMonoSplitsTheRangeIntoTwoMonoProjects) {
  ProjektInfo* wave = MakeRamWave("pair", 2000, true);
  std::vector<float> v(4000);
  for (size_t i = 0; i < 2000; ++i) {
    v[2 * i] = static_cast<float>(i);
    v[2 * i + 1] = -static_cast<float>(i);
  }
  SetSamples(wave, v);
  ProjektInfo *left = nullptr, *right = nullptr;
  ASSERT_EQ(SplitStereoToMono(wave, 100, 600, &left, &right), 1);
  ASSERT_TRUE(left && right);
  EXPECT_NE(std::string(left->pi_Name).find("pair_Left"), std::string::npos) << left->pi_Name;
  EXPECT_NE(std::string(right->pi_Name).find("pair_Right"), std::string::npos) << right->pi_Name;
  const std::vector<float> l = Samples(left), r = Samples(right);
  ASSERT_EQ(l.size(), 500u);
  ASSERT_EQ(r.size(), 500u);
  for (size_t k = 0; k < 500; k += 99) {
    EXPECT_EQ(l[k], static_cast<float>(100 + k));
    EXPECT_EQ(r[k], -static_cast<float>(100 + k));
  }
  EXPECT_EQ(Samples(wave), v) << "the source stays as it was";
  // While the first split's projects are open the next one numbers its names.
  ProjektInfo *left2 = nullptr, *right2 = nullptr;
  ASSERT_EQ(SplitStereoToMono(wave, 100, 200, &left2, &right2), 1);
  ASSERT_TRUE(left2 && right2);
  EXPECT_STREQ(left->pi_Name, "pair_Left.RAP");
  EXPECT_STREQ(right->pi_Name, "pair_Right.RAP");
  EXPECT_STREQ(left2->pi_Name, "pair_Left1.RAP");
  EXPECT_STREQ(right2->pi_Name, "pair_Right1.RAP");
  // Mono material: the program's message, no new project.
  ProjektInfo* mono = MakeRamWave("single", 100, false);
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(SplitStereoToMono(mono, 0, 100, &left, &right), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Cannot split Channels in a mono project!");

  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  PlayListEntry* o = AddObject(Track(vip, 0), wave, 3000, 3500, 200);
  o->ple_Flags |= OF_SELECTED;
  std::strcpy(o->ple_Name, "take.wav");
  ASSERT_EQ(SplitStereoToMono(vip, 0, 0, nullptr, nullptr), 1);
  PlayListEntry* a = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  PlayListEntry* b = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(Track(vip, 0)->si_ObjectCount, 1);
  EXPECT_STREQ(a->ple_Name, "take_Left");
  EXPECT_STREQ(b->ple_Name, "take_Right");
  EXPECT_EQ(a->ple_StartZeit, 3000);
  EXPECT_EQ(a->ple_EndZeit, 3500);
  EXPECT_EQ(b->ple_StartZeit, 3000);
  EXPECT_EQ(a->ple_Group, b->ple_Group);
  EXPECT_NE(a->ple_Group, 0);
  const std::vector<float> sideL = Samples(a->ple_PI), sideR = Samples(b->ple_PI);
  ASSERT_EQ(sideL.size(), 500u);
  EXPECT_EQ(sideL[0], 200.0f);
  EXPECT_EQ(sideR[499], -699.0f);
  EXPECT_EQ(a->ple_SourceStart, 0);
  EXPECT_EQ(a->ple_SourceEnd, 500);
}

}  // namespace

namespace {

// Stereo to mono with the names asked: one save dialog per side (632, 633)
// with the RAM filter; files already in the folder are listed in question
// 1017, whose Cancel asks both names again; a cancelled dialog makes nothing.
TEST_F(ProjectCommandsTest, StereoToMonoAsksBothNamesAndAboutFilesThere) {
  ProjektInfo* wave = MakeRamWave("pair", 300, true);
  ASSERT_NE(wave, nullptr);
  const int before = g_GlobalInfo->gi_WaveProjectCount;
  auto choose = [](const std::string& path) {
    host::test::FileDialogAnswer a;
    a.files = {path};
    host::test::PushFileDialogAnswer(a);
  };
  host::test::TakeFileDialogRecords();
  host::test::TakeMessageBoxRecords();
  choose(Path("one.rap"));
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  ProjektInfo *left = nullptr, *right = nullptr;
  EXPECT_EQ(SplitStereoToMono(wave, 0, 300, &left, &right, 1), 0);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, before);
  auto dialogs = host::test::TakeFileDialogRecords();
  ASSERT_EQ(dialogs.size(), 2u);
  EXPECT_EQ(dialogs[0].title, "Left Channel save as...");
  EXPECT_EQ(dialogs[1].title, "Right Channel save as...");
  EXPECT_NE(dialogs[0].filter.find("RAM-Wave-Projects (*.rap)"), std::string::npos) << dialogs[0].filter;
  EXPECT_EQ(dialogs[0].fileName, "pair_Left.RAP");
  // A file of the right side's name lies in the folder: Cancel asks again.
  std::ofstream(Path("taken.RAP")) << "x";
  choose(Path("fresh.rap"));
  choose(Path("taken.rap"));
  host::test::DialogAnswer no;
  no.button = 2;
  host::test::PushDialogAnswer(0, no);
  // Asked again, the file is kept as the choice: Overwrite goes on.
  choose(Path("l.rap"));
  choose(Path("taken.rap"));
  host::test::DialogAnswer yes;
  yes.button = 1;
  host::test::PushDialogAnswer(0, yes);
  ASSERT_EQ(SplitStereoToMono(wave, 100, 200, &left, &right, 1), 1);
  ASSERT_TRUE(left && right);
  EXPECT_EQ(host::test::TakeFileDialogRecords().size(), 4u);
  const auto boxes = host::test::TakeDialogRecords();
  bool asked = false;
  for (const auto& d : boxes)
    for (const auto& c : d.controls)
      if (c.text.rfind("Following files already exist:\n", 0) == 0 && c.text.find("taken.RAP\n") != std::string::npos &&
          c.text.find("fresh") == std::string::npos &&
          c.text.size() > 34 && c.text.substr(c.text.size() - 34) == "\nWould you like to overwrite them?")
        asked = true;
  EXPECT_TRUE(asked) << "question 1017 naming the file";
  EXPECT_EQ(std::string(left->pi_Name).rfind("l.", 0), 0u) << left->pi_Name;
  EXPECT_EQ(std::string(right->pi_Name).rfind("taken.", 0), 0u) << right->pi_Name;
  const std::vector<float> all = Samples(wave), l = Samples(left), r = Samples(right);
  ASSERT_EQ(l.size(), 100u);
  for (size_t k = 0; k < 100; ++k) {
    ASSERT_EQ(l[k], all[2 * (100 + k)]) << k;
    ASSERT_EQ(r[k], all[2 * (100 + k) + 1]) << k;
  }
}

// Mono to stereo: the span of a mono project on both sides of a new
// interleaved project "<name>_Stereo", numbered while that name is open;
// stereo material is refused; asked, the dialog 671 names it, a given path
// replaces folder and name, and a cancel makes nothing.
TEST_F(ProjectCommandsTest, MonoExpandsToBothSidesOfANewStereoProject) {
  ProjektInfo* mono = MakeRamWave("voice", 3000, false);
  ASSERT_NE(mono, nullptr);
  const std::vector<float> v = Samples(mono);
  ProjektInfo* stereo = nullptr;
  ASSERT_EQ(ExpandMonoToStereo(mono, 500, 1500, 0, &stereo, nullptr), 1);
  ASSERT_NE(stereo, nullptr);
  EXPECT_STREQ(stereo->pi_Name, "voice_Stereo.RAP");
  EXPECT_EQ(stereo->pi_Length, 1000);
  SampleInfo* both = FirstEntry<SampleInfo>(&stereo->pi_Channels);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(both->si_Channels, 2);
  const std::vector<float> got = Samples(stereo);
  ASSERT_EQ(got.size(), 2000u);
  for (size_t k = 0; k < 1000; ++k) {
    ASSERT_EQ(got[2 * k], v[500 + k]) << k;
    ASSERT_EQ(got[2 * k + 1], v[500 + k]) << k;
  }
  EXPECT_EQ(Samples(mono), v);
  ProjektInfo* second = nullptr;
  ASSERT_EQ(ExpandMonoToStereo(mono, 0, 3000, 0, &second, nullptr), 1);
  EXPECT_STREQ(second->pi_Name, "voice_Stereo1.RAP");
  EXPECT_EQ(second->pi_Length, 3000);
  ProjektInfo* none = nullptr;
  EXPECT_EQ(ExpandMonoToStereo(stereo, 0, 100, 0, &none, nullptr), 0);
  EXPECT_EQ(ExpandMonoToStereo(mono, 200, 200, 0, &none, nullptr), 0);
  EXPECT_EQ(none, nullptr);
  ASSERT_EQ(ExpandMonoToStereo(mono, 0, 10, 0, &none, (dir_ + "/named.wav").c_str()), 1);
  EXPECT_STREQ(none->pi_Name, "named.RAP");
  const int count = g_GlobalInfo->gi_WaveProjectCount;
  host::test::TakeFileDialogRecords();
  host::test::FileDialogAnswer cancel;
  cancel.ok = false;
  host::test::PushFileDialogAnswer(cancel);
  EXPECT_EQ(ExpandMonoToStereo(mono, 0, 10, 1, &none, nullptr), 0);
  EXPECT_EQ(g_GlobalInfo->gi_WaveProjectCount, count);
  const auto dialogs = host::test::TakeFileDialogRecords();
  ASSERT_EQ(dialogs.size(), 1u);
  EXPECT_EQ(dialogs[0].title, "Expand Mono Project to Stereo...");
  EXPECT_EQ(dialogs[0].fileName, "voice_Stereo.RAP");
  // A hard-disk project: its stereo twin is written beside it as
  // "<name>_Stereo.WAV", both sides the mono samples.
  std::vector<int16_t> pcm(5000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 7 - 12000);
  wavfiles::WriteWav(Path("talk.wav"), pcm, 1);
  ProjektInfo* disk = LoadWaveProject(Path("talk.wav").c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(disk, nullptr);
  Keep(disk);
  ProjektInfo* twin = nullptr;
  ASSERT_EQ(ExpandMonoToStereo(disk, 1000, 3000, 0, &twin, nullptr), 1);
  ASSERT_NE(twin, nullptr);
  Keep(twin);
  const std::vector<int16_t> written = wavfiles::WavSamples(Path("talk_Stereo.WAV"));
  ASSERT_EQ(written.size(), 4000u);
  for (size_t k = 0; k < 2000; ++k) {
    ASSERT_EQ(written[2 * k], pcm[1000 + k]) << k;
    ASSERT_EQ(written[2 * k + 1], pcm[1000 + k]) << k;
  }
  // In a VIP: nothing selected is nothing to do; the selected mono object
  // is replaced by one showing its span in stereo, in its place and named
  // as it was.
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  PlayListEntry* o = AddObject(Track(vip, 0), mono, 3000, 3500, 200);
  std::strcpy(o->ple_Name, "take.wav");
  EXPECT_EQ(ExpandMonoToStereo(vip, 0, 0, 0, nullptr, nullptr), 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects), o);
  o->ple_Flags |= OF_SELECTED;
  ASSERT_EQ(ExpandMonoToStereo(vip, 0, 0, 0, nullptr, nullptr), 1);
  PlayListEntry* a = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Track(vip, 0)->si_ObjectCount, 1);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects), nullptr);
  EXPECT_STREQ(a->ple_Name, "take.wav");
  EXPECT_EQ(a->ple_StartZeit, 3000);
  EXPECT_EQ(a->ple_EndZeit, 3500);
  ASSERT_NE(a->ple_PI, mono);
  const std::vector<float> wide = Samples(a->ple_PI);
  ASSERT_EQ(wide.size(), 1000u);
  EXPECT_EQ(wide[0], v[200]);
  EXPECT_EQ(wide[1], v[200]);
  EXPECT_EQ(wide[999], v[699]);
}

}  // namespace

namespace {

// Doubling interpolates between neighbours, halving takes the mean of each
// pair; the rate follows and the undo brings the samples back. A project a
// VIP plays is not halved.
TEST_F(ProjectCommandsTest, DoublingAndHalvingTheSamples) {
  const DWORD undo = g_UndoFlags;
  g_UndoFlags = kUndoFlagsDefault;
  ProjektInfo* wave = MakeRamWave("rate", 4, false);
  wave->pi_Rate = 22050;
  SetSamples(wave, {0, 10, 20, 40});
  // Output 2k + 1 = x[k], 2k = the mean of x[k - 1] and x[k]; the first
  // frame has no predecessor and stands for itself.
  SetSamples(wave, {-30, 10, 20, 40});
  ASSERT_EQ(ChangeSampleCount(wave, 1), 1);
  EXPECT_EQ(Samples(wave), (std::vector<float>{-30, -30, -10, 10, 15, 20, 30, 40}));
  EXPECT_EQ(wave->pi_Length, 8);
  EXPECT_EQ(wave->pi_Rate, 44100);
  ASSERT_EQ(wave->pi_UndoStepCount, 1);
  RunProjectCommand(wave, 32968);
  EXPECT_EQ(Samples(wave), (std::vector<float>{-30, 10, 20, 40}));
  RunProjectCommand(wave, 32969);
  EXPECT_EQ(Samples(wave), (std::vector<float>{-30, -30, -10, 10, 15, 20, 30, 40}));
  ASSERT_EQ(ChangeSampleCount(wave, 0), 1);
  EXPECT_EQ(Samples(wave), (std::vector<float>{-30, 0, 17, 35})) << "integer means, toward zero";
  EXPECT_EQ(wave->pi_Rate, 22050);
  // A long stereo project in several chunks keeps its frames in order, and
  // a chunk's first output takes its predecessor from the chunk before.
  ProjektInfo* big = MakeRamWave("big", 150000, true);
  std::vector<float> v(300000);
  for (size_t i = 0; i < 150000; ++i) {
    v[2 * i] = static_cast<float>(i % 1000);
    v[2 * i + 1] = -static_cast<float>(i % 777);
  }
  SetSamples(big, v);
  ASSERT_EQ(ChangeSampleCount(big, 1), 1);
  const std::vector<float> d = Samples(big);
  ASSERT_EQ(d.size(), 600000u);
  size_t wrong = 0;
  for (size_t f = 0; f < 300000; ++f)
    for (size_t c = 0; c < 2; ++c) {
      const size_t k = f / 2;
      const double x = v[2 * k + c], previous = k > 0 ? v[2 * (k - 1) + c] : x;
      const double expected = f % 2 ? x : std::trunc((previous + x) * 0.5);
      if (d[2 * f + c] != expected && wrong++ < 5) ADD_FAILURE() << "frame " << f << " side " << c;
    }
  EXPECT_EQ(wrong, 0u);
  EXPECT_EQ(d[2 * 131072], 535.0f) << "(535 + 536) / 2 across the chunk border, toward zero";
  // Used in a VIP: refused with the program's message.
  ProjektInfo* vip = MakeVip(1, "arrangement", 10000);
  AddObject(Track(vip, 0), wave, 0, 4, 0);
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(wave, 32952);
  EXPECT_EQ(wave->pi_Length, 4);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
  g_UndoFlags = undo;
}

}  // namespace

namespace {

// The VIP's range in the source of the object to be edited: only when the
// range lies within the object (and covers its track, for a track range),
// scaled by the speed factor, the end within the source.
TEST_F(ProjectCommandsTest, TheRangeOfAWaveEditingMapsIntoTheSource) {
  ProjektInfo* wave = MakeRamWave("source", 4000, false);
  ProjektInfo* vip = MakeVip(2, "arrangement", 10000);
  PlayListEntry* o = AddObject(Track(vip, 1), wave, 1000, 3000, 500);
  struct Case {
    const char* name;
    LONG left, right, firstTrack, lastTrack;
    float speed;
    bool mapped;
    LONG start, end;
  } cases[] = {
      {"inside", 2000, 1500, -1, -1, 1.0f, true, 1000, 1500},
      {"the whole object", 1000, 3000, -1, -1, 1.0f, true, 500, 2500},
      {"twice as fast, the end within the source", 1500, 3000, -1, -1, 2.0f, true, 2000, 4000},
      {"beyond the object", 900, 1500, -1, -1, 1.0f, false, 0, 0},
      {"a cursor", 1500, 1500, -1, -1, 1.0f, false, 0, 0},
      {"a track range with the track", 1500, 2000, 0, 1, 1.0f, true, 1000, 1500},
      {"a track range without it", 1500, 2000, 0, 0, 1.0f, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vip->pi_RangeInfo.ri_Left = c.left;
    vip->pi_RangeInfo.ri_Right = c.right;
    vip->pi_RangeInfo.ri_StartChannel = c.firstTrack;
    vip->pi_RangeInfo.ri_EndChannel = c.lastTrack;
    o->ple_RateFactor = c.speed;
    LONG a = -1, b = -1;
    EXPECT_EQ(MapVipRangeToSource(vip, o, &a, &b), c.mapped);
    if (c.mapped) {
      EXPECT_EQ(a, c.start);
      EXPECT_EQ(b, c.end);
    }
  }
}

}  // namespace

namespace {

}  // namespace

namespace {

// Joining two mono projects: the first arms the join, the second (its
// command run once its window is active) completes it, the first becoming
// the left side; a project the sequencer opened refuses.
TEST_F(ProjectCommandsTest, TwoMonoProjectsJoinIntoOne) {
  ProjektInfo* left = MakeRamWave("left", 1000, false);
  ProjektInfo* right = MakeRamWave("right", 1000, false);
  right->pi_Options |= PO_FOR_SEQUENCER;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(right, 32913);
  EXPECT_FALSE(IsMonoJoinPending());
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
  right->pi_Options &= ~static_cast<DWORD>(PO_FOR_SEQUENCER);
  RunProjectCommand(left, 32913);
  EXPECT_TRUE(IsMonoJoinPending());
  // Activating a project that cannot be joined ends the wait.
  ProjektInfo* stereo = MakeRamWave("stereo", 1000, true);
  NoteActivationForJoin(stereo);
  EXPECT_FALSE(IsMonoJoinPending());
  RunProjectCommand(left, 32913);
  RunProjectCommand(right, 32913);
  EXPECT_FALSE(IsMonoJoinPending());
  EXPECT_EQ(left->pi_Mode, 2) << "the right project's channel is the left project's second";
}

}  // namespace

namespace {

// A wave file edited as objects: Stereo-Wave -> Mono and Change Bit
// Resolution go through the bouncing dialog's "Save in new Format" form,
// whose choices make a new wave project beside the source.
TEST_F(ProjectCommandsTest, AWaveFileEditedAsObjectsConvertsThroughSaveInNewFormat) {
  const ProgramSettings saved = g_Settings;
  ProjektInfo* wave = MakeRamWave("edited", 2000, true);
  ProjektInfo* vip = MakeVip(1, "edited", 2000);
  AddObject(Track(vip, 0), wave, 0, 2000, 0);
  vip->pi_Status |= PS_STANDS_FOR_WAVE;
  vip->pi_LinkedWave = wave;
  Rules(true);
  EXPECT_TRUE(Update(vip, 33538).enabled);
  EXPECT_TRUE(Update(vip, 32914).enabled);
  ProjektInfo* mono = MakeRamWave("single", 2000, false);
  vip->pi_LinkedWave = mono;
  EXPECT_FALSE(Update(vip, 33538).enabled) << "one channel is no stereo material";
  bool opened = false;
  host::test::PushDialogScript(2166, [&](HWND d) {
    opened = true;
    host::test::ClickButton(d, IDCANCEL);
  });
  RunProjectCommand(vip, 33538);
  EXPECT_FALSE(opened) << "a mono file has nothing to mix down";
  host::test::ResetScripts();
  vip->pi_LinkedWave = wave;

  std::vector<ProjektInfo*> made;
  auto bounced = [&] {
    for (auto* w = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_WaveProjects); w; w = NextEntry(w))
      if (std::strstr(w->pi_Name, "_Bounce") && std::find(made.begin(), made.end(), w) == made.end()) {
        made.push_back(w);
        return Keep(w);
      }
    return static_cast<ProjektInfo*>(nullptr);
  };
  struct Case {
    UINT id;
    int width, channels;  // the buttons clicked
    LONG bits, channelCount;
  } cases[] = {{32914, 106, 107, 8, 2}, {33538, 105, 108, 16, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    bool shown = false;
    host::test::PushDialogScript(2166, [&](HWND d) {
      shown = true;
      host::test::ClickButton(d, 156);  // the whole project
      host::test::ClickButton(d, c.width);
      host::test::ClickButton(d, c.channels);
      host::test::ClickButton(d, IDOK);
    });
    RunProjectCommand(vip, c.id);
    EXPECT_TRUE(shown);
    ProjektInfo* w = bounced();
    ASSERT_NE(w, nullptr);
    SampleInfo* ch = FirstEntry<SampleInfo>(&w->pi_Channels);
    EXPECT_EQ(ch->si_Bits, c.bits);
    EXPECT_EQ(ch->si_Channels, c.channelCount);
    EXPECT_EQ(w->pi_Length, 2000);
  }
  // The source is left as it was.
  EXPECT_EQ(FirstEntry<SampleInfo>(&wave->pi_Channels)->si_Bits, 16);
  g_Settings = saved;
}

}  // namespace

namespace {

// New Object while the current wave project is a wave file edited as
// objects: what its VIP plays over its range (all of it for a cursor)
// becomes an object named after the file; the object clipboard is gone
// afterwards.
TEST_F(ProjectCommandsTest, NewObjectTakesWhatAWaveFileEditedAsObjectsPlays) {
  ProjektInfo* wave = MakeRamWave("take.wav", 3000, true);
  ProjektInfo* edited = Keep(CreateVipFromWaveProject(wave, 0));
  ASSERT_NE(edited, nullptr);
  ProjektInfo* vip = MakeVip(3, "arrangement", 20000);
  Rules(true);
  g_GlobalInfo->gi_CurrentWaveProject = wave;
  EXPECT_TRUE(Update(vip, 32809).enabled);
  // Not shown in a window: nothing.
  RunProjectCommand(vip, 32809);
  EXPECT_EQ(Track(vip, 1)->si_ObjectCount + Track(vip, 0)->si_ObjectCount, 0);
  const ProjectWindow window(edited, "take");
  ASSERT_NE(window.get(), nullptr);
  const DWORD undo = g_UndoFlags;
  g_UndoFlags |= UF_SNAPSHOT_UNDO;
  struct Case {
    LONG left, right;  // the edited file's range
    LONG at;           // the arrangement's range start, on track 1
    LONG sourceStart, length;
  } cases[] = {{1500, 500, 5000, 500, 1000}, {700, 700, 12000, 0, 3000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    edited->pi_RangeInfo.ri_Left = c.left;
    edited->pi_RangeInfo.ri_Right = c.right;
    vip->pi_RangeInfo.ri_Left = vip->pi_RangeInfo.ri_Right = c.at;
    vip->pi_RangeInfo.ri_StartChannel = vip->pi_RangeInfo.ri_EndChannel = 1;
    const LONG snapshots = vip->pi_UndoSnapshotCount, before = Track(vip, 1)->si_ObjectCount;
    RunProjectCommand(vip, 32809);
    ASSERT_EQ(Track(vip, 1)->si_ObjectCount, before + 1);
    EXPECT_EQ(Track(vip, 0)->si_ObjectCount, 0);
    PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(vip, 1)->si_Objects);
    while (o && o->ple_StartZeit != c.at) o = NextEntry(o);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->ple_PI, wave);
    EXPECT_EQ(o->ple_EndZeit - o->ple_StartZeit, c.length);
    EXPECT_EQ(o->ple_SourceStart, c.sourceStart);
    EXPECT_STREQ(o->ple_Name, "take");
    EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
    EXPECT_EQ(FindClipProject(PROJECT_VIP), nullptr);
  }
  g_UndoFlags = undo;
  g_GlobalInfo->gi_CurrentWaveProject = nullptr;
}

// Escape during a run over several objects: what was processed before the
// abort stays processed, and the run leaves one undo step for it.
TEST_F(ProjectCommandsTest, AnEscapeInARunOverObjectsLeavesAnUndoStepForWhatChanged) {
  const RestoreUndoSettings restore;
  g_UndoFlags = kUndoFlagsDefault;
  g_Settings.UndoFunctionFlags = 0;  // in place
  // The first source lies on one page (no abort check while it is
  // normalized); the second on many, so Escape stops it.
  ProjektInfo* first = MakeRamWave("first", 1000, true);
  ProjektInfo* second = MakeRamWave("second", 2000000, true);
  ProjektInfo* vip = MakeVip(2, "escape.vip", 3000000);
  ASSERT_TRUE(first && second && vip);
  SetSamples(first, std::vector<float>(2000, 1000.0f));
  SetSamples(second, std::vector<float>(4000000, 1000.0f));
  PlayListEntry* a = AddObject(Track(vip, 0), first, 0, 1000, 0);
  PlayListEntry* b = AddObject(Track(vip, 1), second, 0, 2000000, 0);
  ASSERT_TRUE(a && b);
  a->ple_Flags |= OF_SELECTED;
  b->ple_Flags |= OF_SELECTED;
  const LONG snapshots = vip->pi_UndoSnapshotCount;
  int ran = 0;
  {
    AbortByEscape escape;
    ran = RunOfflineEffectOnObjects(vip, 1, 100.0, 0, 1);
  }
  EXPECT_EQ(ran, 1);
  EXPECT_EQ(Samples(first), std::vector<float>(2000, 32767.0f)) << "the first object was processed";
  EXPECT_EQ(Samples(second).back(), 1000.0f) << "the second run was not stopped";
  EXPECT_EQ(vip->pi_UndoSnapshotCount, snapshots + 1);
  EXPECT_EQ(g_KeepRunning.load(), 1);
}

}  // namespace

namespace {

// The sample operations run the kernel of each record's own format: 8-bit
// and 16-bit records keep to their limits, 24-bit material (floats in
// memory) is not held; differentiation leaves 8-bit records alone.
TEST_F(ProjectCommandsTest, EachSampleFormatGetsItsOwnKernel) {
  auto make = [this](LONG bits, const std::vector<float>& v) {
    ProjectParams pp{};
    pp.pp_Kind = PROJECT_WAVE;
    pp.pp_Channels = 1;
    pp.pp_Rate = 44100;
    pp.pp_Sample.sp_Length = static_cast<LONG>(v.size());
    pp.pp_Sample.sp_Bits = bits;
    pp.pp_Sample.sp_CreationFlags = SI_RAM | SI_ONE_CHANNEL;
    host::CopyBounded(pp.pp_Name, sizeof pp.pp_Name, "format");
    ProjektInfo* w = Keep(CreateProjekt(&pp));
    if (w) SetSamples(w, v);
    return w;
  };
  using Run = int (*)(ProjektInfo*);
  const Run invert = [](ProjektInfo* q) { return InvertPhase(q, 3); };
  const Run up = [](ProjektInfo* q) { return ScaleAmplitude(q, 1); };
  const Run down = [](ProjektInfo* q) { return ScaleAmplitude(q, -1); };
  const Run differentiate = [](ProjektInfo* q) { return DifferentiateRange(q); };
  const Run fadeIn = [](ProjektInfo* q) { return FadeRangeWith(q, 0, 100, 0); };
  struct Case {
    const char* name;
    LONG bits;
    Run run;
    std::vector<float> in, out;
  } cases[] = {
      {"invert 8", 8, invert, {-128, -1, 0, 127}, {127, 1, 0, -127}},
      {"invert 16", 16, invert, {-32768, -1, 0, 32767}, {32767, 1, 0, -32767}},
      {"invert 24", 24, invert, {-1.0f, 0.5f, 0, 0.25f}, {1.0f, -0.5f, 0, -0.25f}},
      {"double 8", 8, up, {-65, -64, 63, 64}, {-128, -128, 126, 127}},
      {"double 16", 16, up, {-16385, 3, 16383, 16384}, {-32768, 6, 32766, 32767}},
      {"double 24", 24, up, {-0.75f, 0.5f, 1.0f, 0}, {-1.5f, 1.0f, 2.0f, 0}},
      {"halve 8", 8, down, {-128, -3, 3, 127}, {-64, -2, 1, 63}},
      {"halve 16", 16, down, {-32768, -3, 3, 32767}, {-16384, -2, 1, 16383}},
      {"halve 24", 24, down, {-1.0f, -0.75f, 0.5f, 3.0f}, {-0.5f, -0.375f, 0.25f, 1.5f}},
      {"differentiate 8", 8, differentiate, {10, -128, 127, 0}, {10, -128, 127, 0}},
      {"differentiate 16", 16, differentiate, {100, -32768, 32767, 32767}, {0, -32768, 32767, 0}},
      {"differentiate 24", 24, differentiate, {0.5f, -1.0f, 1.0f, 1.0f}, {0, -1.5f, 2.0f, 0}},
      // A fade-in over 4 samples: gains 0, m, 2m, 3m (m just under 1/4),
      // 8-bit by its integer level steps.
      {"fade 8", 8, fadeIn, {100, -100, 127, -128}, {0, -25, 63, -96}},
      {"fade 16", 16, fadeIn, {1000, -1000, 32767, -32768}, {0, -249, 16383, -24575}},
      {"fade 24", 24, fadeIn, {0.5f, -0.5f, 1.0f, -1.0f}, {0, -0.12499997019767761f, 0.49999988079071045f, -0.7499998211860657f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProjektInfo* w = make(c.bits, c.in);
    ASSERT_NE(w, nullptr);
    w->pi_RangeInfo.ri_Left = 0;
    w->pi_RangeInfo.ri_Right = 4;
    ASSERT_EQ(c.run(w), 1);
    EXPECT_EQ(Samples(w), c.out);
  }
  // A range of several chunks: each chunk's first sample takes the last one
  // of the chunk before as its predecessor.
  std::vector<float> ramp(70000), steps(70000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<float>(static_cast<long>(i * 37 % 601) - 300);
  for (size_t i = 1; i < ramp.size(); ++i) steps[i] = ramp[i] - ramp[i - 1];
  ProjektInfo* longer = make(16, ramp);
  ASSERT_NE(longer, nullptr);
  longer->pi_RangeInfo.ri_Left = 0;
  longer->pi_RangeInfo.ri_Right = 70000;
  ASSERT_EQ(DifferentiateRange(longer), 1);
  EXPECT_EQ(Samples(longer), steps);
  // Differentiation needs a range: the program's message, nothing changed.
  ProjektInfo* w = make(16, {1, 2, 3});
  host::test::TakeMessageBoxRecords();
  EXPECT_EQ(DifferentiateRange(w), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "No range marked!");
  EXPECT_EQ(Samples(w), (std::vector<float>{1, 2, 3}));
  // Switching the sides of mono material is refused with its message.
  EXPECT_EQ(SwitchChannels(w), 0);
  const auto mono = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(mono.size(), 1u);
  EXPECT_EQ(mono[0].text, "Cannot switch Channels in a mono project!");
}

}  // namespace

namespace {

// Normalize on a wave file edited as objects is virtual (its dialog offers
// nothing else): the object over the range gets the volume that brings its
// peak to the level, and the file stays as it was.
TEST_F(ProjectCommandsTest, NormalizeOnAWaveFileEditedAsObjectsSetsTheSpansVolume) {
  const float level = g_Settings.NormFaktor;
  g_Settings.NormFaktor = 50.0f;
  Rules(true);
  ProjektInfo* wave = MakeRamWave("edited-normalize.wav", 2000, true);
  ProjektInfo* vip = Keep(CreateVipFromWaveProject(wave, 0));
  ASSERT_TRUE(wave && vip);
  vip->pi_RangeInfo.ri_Left = 1200;
  vip->pi_RangeInfo.ri_Right = 400;
  const std::vector<float> original = Samples(wave);
  host::test::PushDialogAnswer(IDD_NORMALIZE, {IDOK, {}, {}});
  RunProjectCommand(vip, 32873);
  EXPECT_TRUE(Samples(wave) == original) << "the wave file was changed";
  PlayListEntry* span = nullptr;
  for (auto* o = FirstEntry<PlayListEntry>(&Track(vip, 0)->si_Objects); o; o = NextEntry(o))
    if (o->ple_StartZeit == 400 && o->ple_EndZeit == 1200) span = o;
  ASSERT_NE(span, nullptr);
  EXPECT_EQ(span->ple_PI, wave);
  EXPECT_NEAR(MeasureObjectPeak(span), 0.5, 1e-3);
  g_Settings.NormFaktor = level;
}

}  // namespace
