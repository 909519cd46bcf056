// The playback menu of a project window driven by its command ids through
// the document: punch-in recording with its markers on the file input, the
// mutually exclusive punch-in and live input modes, the play direction, the
// scrubbing radio group and the menu states of each project kind.
#include <gtest/gtest.h>

#include <string>

#include "trelvo/app/DocCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/RemoteKeys.h"
#include "trelvo/app/TransportCommands.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/engine/CacheDialog.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/PlayDialog.h"
#include "trelvo/engine/RecordDialogResources.h"
#include "trelvo/engine/RecordDialogs.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/engine/tests/RecordFixture.h"
#include "trelvo/store/ProjectWindows.h"

namespace {

class TransportCommandsTest : public RecordFixture {
 protected:
  void SetUp() override {
    RecordFixture::SetUp();
    if (HasFatalFailure()) return;
    g_Settings.Flags &= ~(FLAGS_PUNCH_IN | FLAGS_LIVE_INPUT | FLAGS_STOP_AFTER_OBJECT);
    g_Settings.Flags3 &= ~static_cast<DWORD>(FLAGS3_MULTI_IO_MONITOR);
    SetPunchRecordState(0);
  }
  void TearDown() override {
    doc_.m_project = nullptr;
    SetPunchRecordState(0);
    RecordFixture::TearDown();
  }
  // The command as the window's routing gives it to the document.
  void Press(ProjektInfo* project, UINT id) {
    doc_.m_project = project;
    EXPECT_TRUE(doc_.OnCmdMsg(id, CN_COMMAND, nullptr, nullptr)) << id;
  }
  ItemState Update(ProjektInfo* project, UINT id) {
    doc_.m_project = project;
    ItemState item(id);
    item.DoUpdate(&doc_, TRUE);
    return item;
  }
  ProjektInfo* ArmedVip(const std::string& input) {
    UseFileInput(input);
    ProjektInfo* v = Vip(1, "punch");
    if (v) Track(v, 0)->si_TrackFlags |= TF_ARMED;
    return v;
  }
  CVex4Doc doc_;
};

TEST_F(TransportCommandsTest, PunchInRecordPressedThreeTimesInOneTakeSetsTheMarkers) {
  ProjektInfo* v = ArmedVip(MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440"));
  ASSERT_NE(v, nullptr);
  // The take runs while its multitrack record dialog is open.
  bool ran = false;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND d) {
    ran = true;
    ASSERT_TRUE(IsRecordFlagSet());
    EXPECT_TRUE(g_Settings.Flags & FLAGS_PUNCH_IN);
    EXPECT_EQ(GetPunchRecordState(), 1);
    EXPECT_EQ(GetPunchMarkers(v).start, -1);
    EXPECT_EQ(Update(v, ID_PUNCH_IN_RECORD).checked, 0);

    // Not armed yet, the take's time stands; the take's place in the project moves on.
    ASSERT_TRUE(PumpRecord([&] { return GetLeadingUnit(v) && LatestPunchPosition(v) >= 22050; }));
    EXPECT_EQ(GetLeadingUnit(v)->ru_Frames, 0);
    Press(v, ID_PUNCH_IN_RECORD);
    EXPECT_EQ(GetPunchRecordState(), 3);
    const PunchMarkers started = GetPunchMarkers(v);
    EXPECT_GE(started.start, 22050);
    EXPECT_EQ(started.end, -1);
    EXPECT_TRUE(IsVipRecordArmed(v));
    EXPECT_EQ(Update(v, ID_PUNCH_IN_RECORD).checked, 1);
    // While punch recording runs, Record is checked only while armed.
    EXPECT_EQ(Update(v, ID_RECORD_TAKE).checked, 1);

    const LONG at = GetLeadingUnit(v)->ru_Frames;
    ASSERT_TRUE(PumpRecord([&] { return GetLeadingUnit(v)->ru_Frames >= at + 22050; }));
    Press(v, ID_PUNCH_IN_RECORD);
    EXPECT_EQ(GetPunchRecordState(), 1);
    const PunchMarkers ended = GetPunchMarkers(v);
    EXPECT_EQ(ended.start, started.start);
    EXPECT_GE(ended.end, started.start + 22050);
    EXPECT_EQ(Update(v, ID_RECORD_TAKE).checked, 0);

    // Record in punch-in mode goes on with the punch markers, it does not end the take.
    Press(v, ID_RECORD_TAKE);
    EXPECT_TRUE(IsRecordFlagSet());
    EXPECT_EQ(GetPunchRecordState(), 3);
    // The dialog's OK ends the take.
    host::test::ClickButton(d, IDOK);
  });
  Press(v, ID_PUNCH_IN_RECORD);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_FALSE(IsRecordMultiDialogOpen());
}

TEST_F(TransportCommandsTest, PunchInModeSwitchedOffWhilePlayingEndsTheTake) {
  ProjektInfo* v = ArmedVip(MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440"));
  ASSERT_NE(v, nullptr);
  // Long enough that playback still runs when a loaded machine has
  // delivered the first input buffers.
  v->pi_Length = 10 * 44100;
  bool ran = false;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND) {
    ran = true;
    ASSERT_TRUE(IsRecordFlagSet());
    ASSERT_TRUE(
        PumpRecord([&] { return IsPlaying() && GetLeadingUnit(v) && LatestPunchPosition(v) >= 4410; }));
    Press(v, ID_PUNCH_IN_MODE);
    EXPECT_FALSE(IsRecordFlagSet());
  });
  Press(v, ID_PUNCH_IN_RECORD);
  EXPECT_TRUE(ran);
  // The take ended elsewhere, and with it the dialog.
  EXPECT_FALSE(IsRecordMultiDialogOpen());
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_FALSE(g_Settings.Flags & FLAGS_PUNCH_IN);
  EXPECT_EQ(GetPunchRecordState(), 0);
}

TEST_F(TransportCommandsTest, RecordStartsAndEndsAPlainTake) {
  ProjektInfo* v = ArmedVip(MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440"));
  ASSERT_NE(v, nullptr);
  g_Settings.Flags |= FLAGS_LIVE_INPUT;
  bool ran = false;
  host::test::PushDialogScript(IDD_RECORD_MULTI, [&](HWND) {
    ran = true;
    ASSERT_TRUE(IsRecordFlagSet());
    EXPECT_FALSE(g_Settings.Flags & (FLAGS_PUNCH_IN | FLAGS_LIVE_INPUT));
    EXPECT_EQ(Update(v, ID_RECORD_TAKE).checked, 1);
    // Another project's Record is disabled while this one records.
    ProjektInfo* other = Vip(1, "other");
    EXPECT_FALSE(Update(other, ID_RECORD_TAKE).enabled);
    // The modes cannot change while recording runs.
    EXPECT_FALSE(Update(v, ID_PUNCH_IN_MODE).enabled);
    EXPECT_FALSE(Update(v, ID_LIVE_INPUT_MODE).enabled);
    EXPECT_FALSE(Update(v, ID_PUNCH_IN_RECORD).enabled);
    ASSERT_TRUE(PumpRecord([&] { return GetLeadingUnit(v) && GetLeadingUnit(v)->ru_Frames >= 44100; }));
    // Record again ends the take, and with it the dialog.
    Press(v, ID_RECORD_TAKE);
    EXPECT_FALSE(IsRecordFlagSet());
  });
  Press(v, ID_RECORD_TAKE);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsRecordFlagSet());
  EXPECT_FALSE(IsRecordMultiDialogOpen());
  EXPECT_EQ(Track(v, 0)->si_ObjectCount, 1);
}

TEST_F(TransportCommandsTest, PunchInAndLiveInputModesExcludeEachOther) {
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  Press(v, ID_PUNCH_IN_MODE);
  EXPECT_TRUE(g_Settings.Flags & FLAGS_PUNCH_IN);
  EXPECT_TRUE(GetRecordRuntimeFlags() & RR_MONITORING);
  EXPECT_EQ(Update(v, ID_PUNCH_IN_MODE).checked, 1);
  Press(v, ID_LIVE_INPUT_MODE);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_PUNCH_IN);
  EXPECT_TRUE(g_Settings.Flags & FLAGS_LIVE_INPUT);
  EXPECT_EQ(Update(v, ID_LIVE_INPUT_MODE).checked, 1);
  // The live input mode routes the armed inputs through the mix.
  EXPECT_TRUE(g_EngineFlags & ENGINE_INPUT_MONITOR);
  Press(v, ID_LIVE_INPUT_MODE);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_LIVE_INPUT);
  EXPECT_FALSE(g_EngineFlags & ENGINE_INPUT_MONITOR);
  Press(v, ID_LIVE_INPUT_MODE);
  EXPECT_TRUE(g_EngineFlags & ENGINE_INPUT_MONITOR);
  Press(v, ID_PUNCH_IN_MODE);
  EXPECT_TRUE(g_Settings.Flags & FLAGS_PUNCH_IN);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_LIVE_INPUT);
  EXPECT_FALSE(g_EngineFlags & ENGINE_INPUT_MONITOR);
  // Off again: monitoring closes unless several devices are monitored.
  Press(v, ID_PUNCH_IN_MODE);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_PUNCH_IN);
  EXPECT_FALSE(GetRecordRuntimeFlags() & RR_MONITORING);
  Press(v, ID_MULTI_IO_MONITOR);
  EXPECT_TRUE(g_Settings.Flags3 & FLAGS3_MULTI_IO_MONITOR);
  Press(v, ID_PUNCH_IN_MODE);
  Press(v, ID_PUNCH_IN_MODE);
  EXPECT_TRUE(GetRecordRuntimeFlags() & RR_MONITORING);
  Press(v, ID_MULTI_IO_MONITOR);
  EXPECT_FALSE(GetRecordRuntimeFlags() & RR_MONITORING);
  // A project in crossfade mode cannot switch punch-in on.
  v->pi_AutoCrossfade = 1;
  Press(v, ID_PUNCH_IN_MODE);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_PUNCH_IN);
}

TEST_F(TransportCommandsTest, TheMainFrameOpensAndClosesTheCacheSettings) {
  ASSERT_FALSE(IsCacheDialogOpen());
  SendMessage(GetMainFrameWindow(), WM_COMMAND, ID_CACHE_SETTINGS, 0);
  EXPECT_TRUE(IsCacheDialogOpen());
  SendMessage(GetMainFrameWindow(), WM_COMMAND, ID_CACHE_SETTINGS, 0);
  EXPECT_FALSE(IsCacheDialogOpen());
}

TEST_F(TransportCommandsTest, MenuStatesFollowTheProjectKind) {
  ProjektInfo* v = Vip(1);
  ProjektInfo* crossfade = Vip(1, "xfade");
  ASSERT_TRUE(v && crossfade);
  crossfade->pi_AutoCrossfade = 1;
  ProjectParams params{};
  params.pp_Kind = PROJECT_WAVE;
  params.pp_Channels = 1;
  params.pp_Rate = 44100;
  params.pp_Sample.sp_Length = 1000;
  params.pp_Sample.sp_Bits = 16;
  params.pp_Sample.sp_CreationFlags = 1;  // in memory
  std::snprintf(params.pp_Name, sizeof params.pp_Name, "wave");
  ProjektInfo* wave = CreateProjekt(&params);
  ASSERT_NE(wave, nullptr);
  g_Settings.Flags |= 0x80;  // the enabling rules on
  struct Case {
    UINT id;
    bool onVip, onCrossfade, onWave;
  } cases[] = {
      {ID_RECORD_TAKE, true, true, false},         {ID_PUNCH_IN_MODE, true, false, false},
      {ID_PUNCH_IN_RECORD, true, false, false},    {ID_SET_START_MARKER, true, true, false},
      {ID_REMOVE_PUNCH_MARKERS, true, true, false}, {ID_LIVE_INPUT_MODE, true, false, false},
      {ID_MULTI_IO_MONITOR, true, true, false},    {ID_CLOSE_AUDIO_DEVICES, true, true, true},
      {ID_PLAY_OVER_CUT, true, true, true},        {ID_PLAY_WITH_PRELOAD, true, true, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Update(v, c.id).enabled, c.onVip) << c.id;
    EXPECT_EQ(Update(crossfade, c.id).enabled, c.onCrossfade) << c.id;
    EXPECT_EQ(Update(wave, c.id).enabled, c.onWave) << c.id;
  }
  // Gated rules stay untouched with the option off; the others apply.
  g_Settings.Flags &= ~0x80u;
  EXPECT_TRUE(Update(wave, ID_RECORD_TAKE).enabled);
  EXPECT_FALSE(Update(wave, ID_PUNCH_IN_MODE).enabled);
  // Record on a wave project does nothing.
  Press(wave, ID_RECORD_TAKE);
  EXPECT_FALSE(IsRecordFlagSet());
  DeleteProjekt(wave);
}

TEST_F(TransportCommandsTest, PlayDirectionScrubbingAndStopAfterEveryObject) {
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  SetProjectPlayFlags(v, 0);
  SetPlaySpeed(1.5);
  Press(v, ID_CHANGE_PLAY_DIRECTION);
  EXPECT_EQ(GetProjectPlayFlags(v) & PF_BACKWARD, PF_BACKWARD);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), -1.5);
  EXPECT_EQ(Update(v, ID_CHANGE_PLAY_DIRECTION).checked, 1);
  Press(v, ID_CHANGE_PLAY_DIRECTION);
  EXPECT_EQ(GetProjectPlayFlags(v) & PF_BACKWARD, 0u);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.5);
  EXPECT_EQ(Update(v, ID_CHANGE_PLAY_DIRECTION).checked, 0);

  for (UINT id = ID_SCRUB_MODE_FIRST; id <= ID_SCRUB_MODE_LAST; ++id) {
    Press(v, id);
    EXPECT_EQ(g_Settings.ScrubbingMode, static_cast<LONG>(id - ID_SCRUB_MODE_FIRST));
    EXPECT_EQ(g_ScrubMode, g_Settings.ScrubbingMode);
    for (UINT other = ID_SCRUB_MODE_FIRST; other <= ID_SCRUB_MODE_LAST; ++other)
      EXPECT_EQ(Update(v, other).checked, other == id ? 1 : 0) << id << " " << other;
  }

  Press(v, ID_STOP_AFTER_OBJECT);
  EXPECT_TRUE(g_Settings.Flags & FLAGS_STOP_AFTER_OBJECT);
  EXPECT_EQ(GetProjectPlayFlags(v) & PF_ONCE, PF_ONCE);
  EXPECT_EQ(Update(v, ID_STOP_AFTER_OBJECT).checked, 1);
  Press(v, ID_STOP_AFTER_OBJECT);
  EXPECT_FALSE(g_Settings.Flags & FLAGS_STOP_AFTER_OBJECT);
}

TEST_F(TransportCommandsTest, ACutPreviewPressedWhilePlayingStopsPlayback) {
  UseFileDevice();
  SetEnv("HOST_AUDIO_CLOCK", "real");
  ResetWaveDeviceTables();
  ProjektInfo* p = MakeRamProject(44100 * 3, true, [](LONG i) { return (i % 100) * 100; });
  ASSERT_NE(p, nullptr);
  Press(p, ID_PLAY_FROM_CUT_START);
  EXPECT_EQ(GetProjectPlayFlags(p) & PF_FROM_CUT_START, PF_FROM_CUT_START);
  ASSERT_TRUE(PumpUntil([] { return IsPlaying(); }));
  Press(p, ID_PLAY_OVER_CUT);
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }));
  EXPECT_EQ(GetProjectPlayFlags(p) & PF_OVER_CUT, 0u);
  Drop(p);
}

TEST_F(TransportCommandsTest, PunchMarkersAreSetAndRemovedByCommand) {
  ProjektInfo* v = Vip(1);
  ASSERT_NE(v, nullptr);
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 1200;
  Press(v, ID_SET_START_MARKER);
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 5000;
  Press(v, ID_SET_END_MARKER);
  EXPECT_EQ(GetPunchMarkers(v).start, 1200);
  EXPECT_EQ(GetPunchMarkers(v).end, 5000);
  Press(v, ID_REMOVE_PUNCH_MARKERS);
  EXPECT_EQ(GetPunchMarkers(v).start, -1);
  EXPECT_EQ(GetPunchMarkers(v).end, -1);
}

TEST_F(TransportCommandsTest, ThePlaybackDeviceModeOfAVipAndItsMenuState) {
  ProjektInfo* v = Vip(1, "devices");
  ASSERT_NE(v, nullptr);
  g_Settings.Flags |= 0x80;
  EXPECT_EQ(v->pi_PlayDeviceMode, 1);
  EXPECT_EQ(Update(v, ID_PLAY_DEVICE_TOGGLE).checked, 0);
  EXPECT_TRUE(Update(v, ID_PLAY_DEVICE_TOGGLE).enabled);
  // The toggle switches to several cards and back.
  Press(v, ID_PLAY_DEVICE_TOGGLE);
  EXPECT_EQ(v->pi_PlayDeviceMode, 2);
  EXPECT_EQ(Update(v, ID_PLAY_DEVICE_TOGGLE).checked, 1);
  Press(v, ID_PLAY_DEVICE_TOGGLE);
  EXPECT_EQ(v->pi_PlayDeviceMode, 1);
  // The two entries set their mode whatever it was.
  Press(v, ID_PLAY_DEVICE_MULTI);
  Press(v, ID_PLAY_DEVICE_MULTI);
  EXPECT_EQ(v->pi_PlayDeviceMode, 2);
  Press(v, ID_PLAY_DEVICE_SINGLE);
  EXPECT_EQ(v->pi_PlayDeviceMode, 1);
  // Not for a wave-edit VIP.
  v->pi_Status |= PS_STANDS_FOR_WAVE;
  EXPECT_FALSE(Update(v, ID_PLAY_DEVICE_TOGGLE).enabled);
  v->pi_Status &= ~static_cast<DWORD>(PS_STANDS_FOR_WAVE);
  g_Settings.Flags &= ~0x80u;
}

TEST_F(TransportCommandsTest, ActivateProjectMakesItTheCurrentProject) {
  ProjektInfo* v = Vip(1, "first");
  ASSERT_NE(v, nullptr);
  g_CurrentProject = nullptr;
  Press(v, ID_ACTIVATE_PROJECT);
  EXPECT_EQ(g_CurrentProject, v);
  g_CurrentProject = nullptr;
}

TEST_F(TransportCommandsTest, RecordOptionsOpensTheRecordWindowWhoseRecordButtonRecords) {
  ProjektInfo* wave = MakeRamProject(44100, true, [](LONG) { return 0; });
  ASSERT_NE(wave, nullptr);
  UseFileInput(MakeWav("in.wav", "-b 16 -r 44100 -c 2", "synth 3 sine 440"));
  EXPECT_TRUE(Update(wave, ID_RECORD_OPTIONS).enabled);
  SetTakePath("NEW1.HDP");
  SetKeepTakeQuestion(nullptr);
  host::test::PushDialogAnswer(IDD_KEEP_TAKE, {IDOK, {}, {}});
  bool ran = false;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    ran = true;
    EXPECT_EQ(GetRecordWindow(), d);
    // The transport console's record button runs the window's record command.
    TransportRecordAction(wave);
    EXPECT_TRUE(IsRecordFlagSet());
    AudioInUnit* unit = GetAudioInUnit(0);
    EXPECT_TRUE(PumpRecord([&] { return unit->ru_Frames >= 22050; }));
    TransportRecordAction(wave);
    EXPECT_FALSE(IsRecordFlagSet());
    host::test::ClickButton(d, IDOK);
  });
  Press(wave, ID_RECORD_OPTIONS);
  EXPECT_TRUE(ran);
  EXPECT_FALSE(IsRecordWindowOpen());
  ProjektInfo* take = g_AudioInUnits[0].ru_Take[0];
  ASSERT_NE(take, nullptr);
  EXPECT_GE(take->pi_Length, 22050);
  // While a modal state lasts the command opens nothing.
  host::test::TakeDialogRecords();
  {
    EnterModalState modal;
    Press(wave, ID_RECORD_OPTIONS);
  }
  EXPECT_TRUE(host::test::TakeDialogRecords().empty());
  // The remote control's record key opens the window for the active project.
  SetActiveProject(wave);
  std::string caption;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    char text[64] = {};
    GetWindowText(d, text, sizeof text);
    caption = text;
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_TRUE(HandleRemoteTransportCode(REMOTE_RECORD));
  HandleRemoteTransportCode(REMOTE_RECORD + 1);
  EXPECT_EQ(caption, " Record Parameter");
  SetActiveProject(nullptr);
  // Without a project window the main frame takes the command.
  bool opened = false;
  host::test::PushDialogScript(IDD_RECORD_WINDOW, [&](HWND d) {
    opened = true;
    host::test::ClickButton(d, IDOK);
  });
  SendMessage(GetMainFrameWindow(), WM_COMMAND, ID_RECORD_OPTIONS, 0);
  EXPECT_TRUE(opened);
  Drop(wave);
}

}  // namespace
