// Activation of project windows: the focused project becomes current, a
// virtual project brings its sync settings and its live input, playback of
// another project stops, and the view's in-place editors close with their
// values when the focus leaves.
#include <gtest/gtest.h>

#include <vector>

#include "trelvo/app/MainFrame.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ViewActivation.h"
#include "trelvo/engine/InputMonitoring.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/Synchronisation.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/ProjectFileState.h"

namespace {

class ViewActivationTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    saved_ = g_Settings;
    SetActiveProject(nullptr);
    // The records of earlier tests' projects are gone.
    g_Sync.ss_Project = nullptr;
  }
  void TearDown() override {
    SetProjectWindowBatch(false);
    for (ProjektInfo* v : vips_) CloseInputMonitoring(v);
    SwitchMonitoring(false);
    SetActiveProject(nullptr);
    SelectMixProject(nullptr);
    g_Settings = saved_;
    RecordFixture::TearDown();
  }
  ProgramSettings saved_;
};

TEST_F(ViewActivationTest, FocusOnAnotherProjectStopsPlaybackButNotOnTheSameOne) {
  UseFileDevice();
  ProjektInfo* a = MakeRamProject(441000, true, [](LONG i) { return (i % 200) * 50; });
  ProjektInfo* b = MakeRamProject(1000, false, [](LONG) { return 0; });
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ActivateProjectView(nullptr, a);
  EXPECT_EQ(GetActiveProject(), a);
  EXPECT_EQ(g_GlobalInfo->gi_CurrentWaveProject, a);
  ASSERT_TRUE(PreLoadPlay(a));
  StartPlayback(a);
  ASSERT_TRUE(IsPlaying());
  // The same project again, by focus or by click: playback goes on.
  ActivateProjectView(nullptr, a);
  MouseActivateProject(a);
  EXPECT_TRUE(IsPlaying());
  ActivateProjectView(nullptr, b);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(GetActiveProject(), b);
  EXPECT_EQ(g_GlobalInfo->gi_CurrentWaveProject, b);

  // The click into a window stops it the same way.
  ActivateProjectView(nullptr, a);
  ASSERT_TRUE(PreLoadPlay(a));
  StartPlayback(a);
  ASSERT_TRUE(IsPlaying());
  MouseActivateProject(b);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(GetActiveProject(), b);
  Drop(a);
  Drop(b);
}

TEST_F(ViewActivationTest, AVirtualProjectsSyncSettingsBecomeCurrent) {
  ProjektInfo* a = Vip(1, "sync a");
  ProjektInfo* b = Vip(1, "sync b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  GetProjectFileState(a)->pf_Sync.ps_Bpm = 90;
  GetProjectFileState(a)->pf_Sync.ps_SmpteOffset = 1000;
  GetProjectFileState(b)->pf_Sync.ps_Bpm = 140;
  GetProjectFileState(b)->pf_Sync.ps_SmpteOffset = 2000;
  const struct {
    ProjektInfo* project;
    LONG bpm, offset;
  } cases[] = {{a, 90, 1000}, {b, 140, 2000}, {a, 90, 1000}};
  for (const auto& c : cases) {
    ActivateProjectView(nullptr, c.project);
    EXPECT_EQ(GetActiveProject(), c.project);
    EXPECT_EQ(g_MixProject, c.project);
    EXPECT_EQ(g_Settings.SyncBPM, c.bpm) << c.project->pi_Name;
    EXPECT_EQ(g_Settings.SyncSMPTEOffset, c.offset) << c.project->pi_Name;
  }
  // While a batch of windows is arranged, and for a record that is no open
  // project, nothing changes.
  SetProjectWindowBatch(true);
  ActivateProjectView(nullptr, b);
  EXPECT_EQ(GetActiveProject(), a);
  SetProjectWindowBatch(false);
  ProjektInfo stray{};
  stray.pi_Type = PROJECT_VIP;
  ActivateProjectView(nullptr, &stray);
  MouseActivateProject(&stray);
  EXPECT_EQ(GetActiveProject(), a);
  EXPECT_EQ(g_Settings.SyncBPM, 90);
}

TEST_F(ViewActivationTest, LiveInputFollowsTheFocusedVirtualProject) {
  UseFileInput(MakeWav("in.wav", "-r 44100 -c 2 -b 16", "synth 30 sine 440 gain -3"));
  ProjektInfo* a = Vip(2, "live a");
  ProjektInfo* b = Vip(2, "live b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  Track(a, 1)->si_TrackFlags |= TF_ARMED;
  Track(b, 0)->si_TrackFlags |= TF_ARMED;
  SwitchMonitoring(true);
  ActivateProjectView(nullptr, a);
  EXPECT_TRUE(PumpRecord([] { return IsMonitoringOpen() == 1; }, 5000));
  EXPECT_EQ(g_AudioInUnits[0].ru_TrackIndex[0], 1);
  // Another project: the first one's devices close and the new one's open.
  ActivateProjectView(nullptr, b);
  EXPECT_TRUE(PumpRecord([] { return IsMonitoringOpen() == 1; }, 5000));
  EXPECT_EQ(g_AudioInUnits[0].ru_TrackIndex[0], 0);
  // Switched off, focus changes leave the devices alone.
  CloseInputMonitoring(b);
  SwitchMonitoring(false);
  ActivateProjectView(nullptr, a);
  EXPECT_EQ(IsMonitoringOpen(), 0);
}

TEST_F(ViewActivationTest, LosingTheFocusAppliesTheOpenEditorsUnlessItGoesIntoThem) {
  CWnd view;
  ASSERT_TRUE(view.CreateEx(0, AfxRegisterWndClass(0), "View", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr,
                            nullptr));
  ProjektInfo* v = Vip(1, "edit");
  ASSERT_NE(v, nullptr);
  v->pi_TimeFormat = TF_SMPTE_25;
  ViewEditorState editors;
  std::vector<LONG> applied, restored;
  editors.applyTime = [&](LONG display, LONG field, LONG value) {
    EXPECT_EQ(display, 1);
    EXPECT_EQ(field, 2);
    applied.push_back(value);
  };
  editors.restoreLevel = [&](LONG, LONG, LONG value) { restored.push_back(value); };
  auto openTime = [&] {
    editors.timeEditor = std::make_unique<CSmpteEdit>();
    ASSERT_TRUE(editors.timeEditor->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 120, 20), &view, 256));
    editors.timeEditor->Setup(v, 44100, SEF_OWNER_KEYS | SEF_NOTIFY_KEYS, nullptr);
    editors.timeDisplay = 1;
    editors.timeField = 2;
  };
  auto openLevel = [&] {
    editors.levelEditor = std::make_unique<CEdit>();
    ASSERT_TRUE(editors.levelEditor->Create(WS_CHILD | WS_VISIBLE, CRect(0, 30, 60, 50), &view, 257));
    editors.levelTrack = 0;
    editors.levelBefore = 1234;
  };
  openTime();
  openLevel();
  // Into the time editor: it stays, the level editor closes keeping its value.
  CloseEditorsOnFocusLoss(editors, editors.timeEditor.get());
  ASSERT_NE(editors.timeEditor, nullptr);
  EXPECT_EQ(editors.levelEditor, nullptr);
  EXPECT_TRUE(restored.empty());
  EXPECT_TRUE(applied.empty());
  // Elsewhere: the time typed is applied and the editor is gone.
  editors.timeEditor->SetFocus();
  editors.timeEditor->SendMessage(WM_CHAR, '3', 1);
  const HWND edit = editors.timeEditor->m_hWnd;
  CloseEditorsOnFocusLoss(editors, &view);
  EXPECT_EQ(editors.timeEditor, nullptr);
  EXPECT_FALSE(::IsWindow(edit));
  ASSERT_EQ(applied.size(), 1u);
  EXPECT_EQ(applied[0], ParsePositionAs(TF_SMPTE_25, v, "00:00:00:03", 0, 0));
  // Focus going nowhere closes them as well; Escape in the level editor
  // brings the old level back.
  openTime();
  CloseEditorsOnFocusLoss(editors, nullptr);
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1], 44100);
  openLevel();
  CloseTrackLevelEditor(editors, false);
  EXPECT_EQ(restored, std::vector<LONG>{1234});
  CloseTimeFieldEditor(editors, true);  // none open: nothing
  EXPECT_EQ(applied.size(), 2u);
  view.DestroyWindow();
}

}  // namespace
