// Mouse, wheel and key input of a project window in the running
// application, headless: messages sent to the real view of a RAM wave
// project or a virtual project reach the click test, the range drag, the
// temporary mouse modes, the wheel's steps, keyboard scrubbing, the right
// button's menu choice and the cursor.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Time.h"
#include "host/mm/Timer.h"
#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "trelvo/AudioEffects/ObjectResampler.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewCursors.h"
#include "trelvo/app/ViewInput.h"
#include "host/user/FontDialogs.h"
#include "trelvo/app/ViewMenus.h"
#include "trelvo/store/ViewMapping.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/engine/MixerChannels.h"
#include "trelvo/app/LevelEditor.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/TrackDevices.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/engine/RecordUnits.h"
#include "trelvo/engine/WaveDevices.h"
#include "trelvo/engine/RecordControl.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ViewCommands.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/store/MessageBoxes.h"
#include "trelvo/arrange/ObjectFlags.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "host/user/Scripted.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/ScrollZoom.h"
#include "trelvo/arrange/DrawModeSetup.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/MixRender.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/engine/PlayUnits.h"
#include "trelvo/engine/PunchRecording.h"
#include "trelvo/engine/ProjectPlayState.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

using host::test::PumpUntil;

void Pump() { host::test::PumpUntilIdle(); }

class ViewInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) savedWords_[i] = g_ObjectDefWords[i];
    savedMouseMode_ = g_Settings.MouseMode;
    savedWaveMode_ = g_Settings.MouseModeWave;
    savedScrubMode_ = g_Settings.ScrubbingMode;
    g_Settings.MouseModeWave = MOUSE_RANGES;
    g_Settings.ScrubbingMode = 0;
    SetDrawFlags(0);
    dir_ = host::test::MakeTempFolder("view-input") + "/";
  }
  void TearDown() override {
    StopPlayback(3);
    PumpUntil([] { return !IsPlaying(); });
    host::test::SetTickOffset(0);
    for (ProjektInfo* p : {wave_, vip_})
      if (p && FindProjectDocument(p)) {
        p->pi_Edited = 0;
        GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
        Pump();
      }
    for (int i = 0; i < 4; ++i) g_ObjectDefWords[i] = savedWords_[i];
    g_Settings.MouseMode = savedMouseMode_;
    g_Settings.MouseModeWave = savedWaveMode_;
    g_Settings.ScrubbingMode = savedScrubMode_;
    SetPlaySpeed(1.0);
  }

  static void SetDrawFlags(DWORD flags) {
    for (DWORD& w : g_ObjectDefWords) w = flags;
  }

  // A RAM wave project (one stereo channel) or a VIP with four tracks, in
  // a window of its own; its view laid out.
  ProjektInfo* Open(LONG kind, const char* name, LONG channels = 0) {
    ProjectParams p{};
    p.pp_Kind = kind;
    p.pp_Channels = channels ? channels : kind == PROJECT_VIP ? 4 : 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = 441000;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = kind == PROJECT_VIP ? 0 : SI_RAM | SI_STEREO;
    if (kind == PROJECT_VIP) p.pp_TemplateIndex = 6;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, dir_.c_str());
    ProjektInfo* project = CreateProjekt(&p);
    if (!project || !CreateProjectWindow(project)) return nullptr;
    Pump();
    CVex4View* view = GetProjectView(project);
    if (!view) return nullptr;
    view->SetFocus();
    view->LayoutProjectView();
    Pump();
    (kind == PROJECT_VIP ? vip_ : wave_) = project;
    return project;
  }

  static CVex4View* View(ProjektInfo* p) { return GetProjectView(p); }
  static DisplayInfo& Display(ProjektInfo* p, int track = 0) {
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int i = 0; i < track; ++i) t = NextEntry(t);
    return t->si_Displays[0];
  }
  // A point inside the track's display at a fraction of its width.
  static POINT At(ProjektInfo* p, double fraction, int track = 0) {
    const DisplayInfo& d = Display(p, track);
    return POINT{d.di_Left + static_cast<LONG>(d.di_Width * fraction), d.di_Top + d.di_Height / 2};
  }
  static void Mouse(ProjektInfo* p, UINT message, UINT keys, POINT at) {
    View(p)->SendMessage(message, keys, MAKELPARAM(at.x, at.y));
  }
  static void Key(ProjektInfo* p, UINT message, UINT vk, bool repeat = false) {
    const LPARAM flags = (message == WM_KEYUP ? 0xC0000001 : 0x00000001) | (repeat ? 0x40000000 : 0);
    View(p)->SendMessage(message, vk, flags);
  }
  static void Wheel(ProjektInfo* p, UINT keys, short delta) {
    View(p)->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(keys, static_cast<WORD>(delta)), 0);
  }
  // The section of the first track's first display set to [first, last).
  static void SetSection(ProjektInfo* p, LONG first, LONG last) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[0].di_FirstSample = first;
      t->si_Displays[0].di_LastSample = last;
    }
  }
  ProjektInfo* wave_ = nullptr;
  ProjektInfo* vip_ = nullptr;
  std::string dir_;
  DWORD savedWords_[4]{};
  LONG savedMouseMode_ = 0, savedWaveMode_ = 0, savedScrubMode_ = 0;
};

TEST_F(ViewInputTest, APressHeldWithinTheClickTimeAndTwentyPixelsIsNoDrag) {
  SetDrawFlags(DMF_CLICK_TEST);
  ProjektInfo* p = Open(PROJECT_WAVE, "click");
  ASSERT_NE(p, nullptr);
  const DWORD clickTime = DrawModeClickTime(p);
  ASSERT_EQ(clickTime, 200u);
  const POINT press = At(p, 0.25);
  const LONG pressed = PixelToSample(&Display(p), press.x);

  // Moved 15 pixels at once, released: not moved, the range stays a cursor.
  Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, press);
  Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x + 15, press.y + 15});
  EXPECT_FALSE(LastMoveMoved());
  EXPECT_FALSE(LastMoveTimeExceeded());
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  Mouse(p, WM_LBUTTONUP, 0, POINT{press.x + 15, press.y + 15});
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);

  // 21 pixels away counts as moved: the drag spans a range.
  Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, press);
  const POINT far{press.x + 21, press.y};
  Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, far);
  EXPECT_TRUE(LastMoveMoved());
  Mouse(p, WM_LBUTTONUP, 0, far);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, pressed);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, PixelToSample(&Display(p), far.x));

  // Once the click time has passed, even a small move is a drag.
  Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, press);
  host::test::SetTickOffset(clickTime + 10);
  Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x + 5, press.y});
  EXPECT_TRUE(LastMoveTimeExceeded());
  EXPECT_TRUE(LastMoveMoved());
  Mouse(p, WM_LBUTTONUP, 0, POINT{press.x + 5, press.y});
  host::test::SetTickOffset(0);
  EXPECT_LT(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);

  // Without the draw mode's flag every move counts.
  SetDrawFlags(0);
  Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, press);
  Mouse(p, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x + 1, press.y});
  EXPECT_TRUE(LastMoveMoved());
  EXPECT_TRUE(LastMoveTimeExceeded());
  Mouse(p, WM_LBUTTONUP, 0, POINT{press.x + 1, press.y});
}

TEST_F(ViewInputTest, ARangeDragInRangesModeSetsTheRange) {
  g_Settings.MouseMode = MOUSE_RANGES;
  ProjektInfo* v = Open(PROJECT_VIP, "ranges");
  ASSERT_NE(v, nullptr);
  // From track 1 to track 2, right to left: the range is put in order.
  const POINT from = At(v, 0.6, 1), to = At(v, 0.2, 2);
  const LONG a = PixelToSample(&Display(v, 1), from.x), b = PixelToSample(&Display(v, 2), to.x);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, from);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, a);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, a);
  EXPECT_EQ(v->pi_CurrentTrack, 1);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, to);
  Mouse(v, WM_LBUTTONUP, 0, to);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, b);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, a);
  EXPECT_EQ(v->pi_RangeInfo.ri_StartChannel, 1);
  EXPECT_EQ(v->pi_RangeInfo.ri_EndChannel, 2);
  EXPECT_FALSE(IsRangeDragRunning());

  // Shift extends it at its left end.
  const POINT left = At(v, 0.1, 1);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, left);
  Mouse(v, WM_LBUTTONUP, MK_SHIFT, left);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, PixelToSample(&Display(v, 1), left.x));
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, a);

  // Pressed inside with Shift, the whole range follows the mouse, its width
  // kept, and stops at the project's start.
  const LONG width = v->pi_RangeInfo.ri_Right - v->pi_RangeInfo.ri_Left;
  const POINT inside = At(v, 0.3, 1), start = At(v, 0.0, 1);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, inside);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, POINT{start.x - 50, start.y});
  Mouse(v, WM_LBUTTONUP, 0, POINT{start.x - 50, start.y});
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 0);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, width);

  // A quick click outside the range leaves a cursor there.
  const POINT click = At(v, 0.9, 0);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, click);
  Mouse(v, WM_LBUTTONUP, 0, click);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, PixelToSample(&Display(v, 0), click.x));
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, v->pi_RangeInfo.ri_Left);

  // In objects mode the press marks no range.
  g_Settings.MouseMode = MOUSE_OBJECTS;
  const RangeInfo before = v->pi_RangeInfo;
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, from);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, to);
  Mouse(v, WM_LBUTTONUP, 0, to);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, before.ri_Left);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, before.ri_Right);
}

TEST_F(ViewInputTest, TheTemporaryObjectsModeComesBackAtTheButtonRelease) {
  g_Settings.MouseMode = MOUSE_RANGES;
  ProjektInfo* v = Open(PROJECT_VIP, "modes");
  ASSERT_NE(v, nullptr);
  // "." held: objects mode; released during a drag: ranges mode only at the
  // button release.
  Key(v, WM_KEYDOWN, VK_OEM_PERIOD);
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_OBJECTS);
  Key(v, WM_KEYDOWN, VK_OEM_PERIOD, true);
  EXPECT_EQ(GetSavedMouseMode(), MOUSE_RANGES);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, At(v, 0.3));
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, At(v, 0.5));
  Key(v, WM_KEYUP, VK_OEM_PERIOD);
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_OBJECTS);
  EXPECT_TRUE(IsMouseModeRestorePending());
  Mouse(v, WM_LBUTTONUP, 0, At(v, 0.5));
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_RANGES);
  EXPECT_FALSE(IsMouseModeRestorePending());

  // "-" without a button held: volume mode, restored at the key-up.
  Key(v, WM_KEYDOWN, VK_OEM_MINUS);
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_VOLUME);
  Key(v, WM_KEYUP, VK_OEM_MINUS);
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_RANGES);

  // Outside ranges mode the keys change nothing and their key-up is not
  // consumed.
  g_Settings.MouseMode = MOUSE_CUT;
  EXPECT_TRUE(DoKeyDown(v, VK_OEM_PERIOD, 1, 0, nullptr));
  EXPECT_EQ(g_Settings.MouseMode, MOUSE_CUT);
  EXPECT_FALSE(DoKeyUp(v, VK_OEM_PERIOD, 1, 0));
}

TEST_F(ViewInputTest, HeldSpaceTogglesOnceAndTheWheelDoesNotScrollWhilePlaying) {
  ProjektInfo* p = Open(PROJECT_WAVE, "space");
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 5000;
  SetProjectPlayFlags(p, 0);
  Key(p, WM_KEYDOWN, VK_SPACE);
  ASSERT_TRUE(IsPlaying());
  for (int i = 0; i < 3; ++i) Key(p, WM_KEYDOWN, VK_SPACE, true);
  EXPECT_TRUE(IsPlaying());
  Key(p, WM_KEYUP, VK_SPACE);
  EXPECT_TRUE(IsPlaying());

  SetSection(p, 100000, 200000);
  Wheel(p, 0, 120);
  Wheel(p, 0, -120);
  EXPECT_EQ(Display(p).di_FirstSample, 100000);
  EXPECT_EQ(Display(p).di_LastSample, 200000);
  // Zooming still works while playing.
  Wheel(p, MK_CONTROL, 120);
  EXPECT_EQ(Display(p).di_LastSample - Display(p).di_FirstSample, 50000);
  StopPlayback(3);
  ASSERT_TRUE(PumpUntil([] { return !IsPlaying(); }));
  SetSection(p, 100000, 200000);
  Wheel(p, 0, 120);
  EXPECT_EQ(Display(p).di_FirstSample, 100000 - 100000 / 12);
}

TEST_F(ViewInputTest, PlayFromTheCursorWaitsOutATimeCodeStart) {
  ProjektInfo* p = Open(PROJECT_WAVE, "from-cursor");
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = 1000;
  p->pi_RangeInfo.ri_Right = 5000;
  SetProjectPlayFlags(p, 0);
  // A time-code start 50 ms ago: only the sync wait is cleared.
  g_LastSyncStartTime = timeGetTime() - 50;
  g_SyncWait = 1;
  StartPlayFromCursor(p);
  EXPECT_FALSE(IsPlaying());
  EXPECT_EQ(g_SyncWait, 0);
  g_LastSyncStartTime = 0;
  g_MasterPeakHoldDb[0] = g_MasterPeakHoldDb[1] = -3.0f;
  SetPlaySpeed(0.5);
  StartPlayFromCursor(p);
  EXPECT_TRUE(IsPlaying());
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 1.0);
  EXPECT_EQ(g_MasterPeakHoldDb[0], -100.0f);
  EXPECT_EQ(g_MasterPeakHoldDb[1], -100.0f);
}

TEST_F(ViewInputTest, TheWheelTable) {
  ProjektInfo* w = Open(PROJECT_WAVE, "wheel");
  ProjektInfo* v = Open(PROJECT_VIP, "wheel-vip");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  struct Case {
    const char* what;
    bool vip;
    UINT keys;
    short delta;
    LONG first, last;          // section afterwards
    float top, bottom;         // values afterwards
    LONG trackFirst, trackEnd; // VIP track window afterwards
  };
  // Before each case: section 100000 .. 200000, values 16000 .. -16000,
  // the VIP showing tracks 1 and 2.
  const Case cases[] = {
      {"scroll left", false, 0, 120, 100000 - 8333, 200000 - 8333, 16000, -16000, 0, 0},
      {"scroll right", false, 0, -120, 100000 + 8333, 200000 + 8333, 16000, -16000, 0, 0},
      {"zoom in", false, MK_CONTROL, 120, 125000, 175000, 16000, -16000, 0, 0},
      {"zoom out", false, MK_CONTROL, -120, 50000, 250000, 16000, -16000, 0, 0},
      {"track zoom in", false, MK_SHIFT, 120, 100000, 200000, 8000, -8000, 0, 0},
      {"track zoom out", false, MK_SHIFT, -120, 100000, 200000, 32000, -32000, 0, 0},
      {"half section up", false, MK_SHIFT | MK_CONTROL, 120, 100000, 200000, 32000, 0, 0, 0},
      {"half section down", false, MK_SHIFT | MK_CONTROL, -120, 100000, 200000, 0, -32000, 0, 0},
      {"no step", false, MK_CONTROL, 0, 100000, 200000, 16000, -16000, 0, 0},
      {"wave zoom in", true, MK_SHIFT, 120, 100000, 200000, 0, -16000, 1, 3},
      {"wave zoom out", true, MK_SHIFT, -120, 100000, 200000, 48000, -16000, 1, 3},
      {"tracks up", true, MK_SHIFT | MK_CONTROL, 120, 100000, 200000, 16000, -16000, 0, 2},
      {"tracks down", true, MK_SHIFT | MK_CONTROL, -120, 100000, 200000, 16000, -16000, 2, 4},
  };
  for (const Case& c : cases) {
    ProjektInfo* p = c.vip ? v : w;
    SetSection(p, 100000, 200000);
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[0].di_TopValue = 16000;
      t->si_Displays[0].di_BottomValue = -16000;
    }
    p->pi_CurrentDisplay = 0;
    p->pi_VisibleStartChannels[0] = c.vip ? 1 : 0;
    p->pi_VisibleEndChannels[0] = c.vip ? 3 : 1;
    Wheel(p, c.keys, c.delta);
    // Every track shows the same section.
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      EXPECT_EQ(t->si_Displays[0].di_FirstSample, c.first) << c.what;
      EXPECT_EQ(t->si_Displays[0].di_LastSample, c.last) << c.what;
      EXPECT_EQ(t->si_Displays[0].di_TopValue, c.top) << c.what;
      EXPECT_EQ(t->si_Displays[0].di_BottomValue, c.bottom) << c.what;
    }
    if (c.vip) {
      EXPECT_EQ(p->pi_VisibleStartChannels[0], c.trackFirst) << c.what;
      EXPECT_EQ(p->pi_VisibleEndChannels[0], c.trackEnd) << c.what;
    }
  }
  // At the project's start and end the section keeps its width.
  SetSection(w, 1000, 101000);
  Wheel(w, 0, 120);
  EXPECT_EQ(Display(w).di_FirstSample, 0);
  EXPECT_EQ(Display(w).di_LastSample, 100000);
  SetSection(w, 340000, 440000);
  Wheel(w, 0, -120);
  EXPECT_EQ(Display(w).di_FirstSample, 341000);
  EXPECT_EQ(Display(w).di_LastSample, 441000);
  // Zoom in stops below 8 samples.
  SetSection(w, 100, 107);
  Wheel(w, MK_CONTROL, 120);
  EXPECT_EQ(Display(w).di_LastSample - Display(w).di_FirstSample, 7);
  // Zoom in keeps the cursor inside the section at the centre.
  SetSection(w, 100000, 200000);
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 110000;
  Wheel(w, MK_CONTROL, 120);
  EXPECT_EQ(Display(w).di_FirstSample, 110000 - 25000);
  EXPECT_EQ(Display(w).di_LastSample, 110000 + 25000);
}

TEST_F(ViewInputTest, InsertHeldScrubsOnceAndItsReleaseStopsAndRestoresTheSpeed) {
  ProjektInfo* p = Open(PROJECT_WAVE, "scrub");
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 20000;
  SetPlaySpeed(0.5);
  SetCursorPos(10, 10);
  Key(p, WM_KEYDOWN, VK_INSERT);
  EXPECT_TRUE(IsKeyboardScrub());
  EXPECT_TRUE(IsViewMouseTracking());
  EXPECT_TRUE(IsPlaying());
  // The pointer went to the cursor; a repeat does not send it there again.
  POINT jumped{};
  GetCursorPos(&jumped);
  POINT cursorPixel{SampleToPixel(&Display(p), 20000), 0};
  ClientToScreen(View(p)->m_hWnd, &cursorPixel);
  EXPECT_EQ(jumped.x, cursorPixel.x);
  SetCursorPos(jumped.x + 40, jumped.y);
  for (int i = 0; i < 3; ++i) Key(p, WM_KEYDOWN, VK_INSERT, true);
  POINT after{};
  GetCursorPos(&after);
  EXPECT_EQ(after.x, jumped.x + 40);
  EXPECT_TRUE(IsViewMouseTracking());

  Key(p, WM_KEYUP, VK_INSERT);
  EXPECT_FALSE(IsViewMouseTracking());
  EXPECT_FALSE(IsKeyboardScrub());
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }));
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 0.5);
  // The cursor is where it was.
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 20000);
  EXPECT_EQ(p->pi_RangeInfo.ri_Right, 20000);

  // Keypad 0 does the same; StopMouseScrub without a scrub does nothing.
  Key(p, WM_KEYDOWN, VK_NUMPAD0);
  EXPECT_TRUE(IsPlaying());
  Key(p, WM_KEYUP, VK_NUMPAD0);
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }));
  SetPlaySpeed(0.75);
  StopMouseScrub(p);
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 0.75);
}

TEST_F(ViewInputTest, TheScrubbingMouseModePlaysWhileTheButtonIsHeld) {
  g_Settings.MouseMode = MOUSE_RANGES | MOUSE_SCRUB_BIT;
  g_Settings.ScrubbingMode = 2;
  ProjektInfo* p = Open(PROJECT_WAVE, "mouse-scrub");
  ASSERT_NE(p, nullptr);
  p->pi_RangeInfo.ri_Left = p->pi_RangeInfo.ri_Right = 3000;
  SetPlaySpeed(0.8);
  const POINT press = At(p, 0.5);
  const LONG pressed = PixelToSample(&Display(p), press.x);
  POINT screen = press;
  ClientToScreen(View(p)->m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON, press);
  EXPECT_TRUE(IsViewMouseTracking());
  EXPECT_FALSE(IsKeyboardScrub());
  EXPECT_TRUE(IsPlaying());
  // Jogging mode: the cursor went to the mouse and playback started there;
  // no range is marked. (The jog moves the cursor on to where playback
  // turns towards the mouse, on the device's thread, at any moment now.)
  EXPECT_EQ(g_AudioOutUnits[0].pu_StartPosition, pressed);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, p->pi_RangeInfo.ri_Right);
  Mouse(p, WM_LBUTTONUP, 0, press);
  EXPECT_FALSE(IsViewMouseTracking());
  EXPECT_TRUE(PumpUntil([] { return !IsPlaying(); }));
  EXPECT_DOUBLE_EQ(GetPlaySpeed(), 0.8);
  EXPECT_EQ(p->pi_RangeInfo.ri_Left, 3000);
}

TEST_F(ViewInputTest, TheRightButtonChoosesItsMenuByTheArea) {
  ProjektInfo* v = Open(PROJECT_VIP, "menus");
  ASSERT_NE(v, nullptr);
  const POINT track = At(v, 0.5, 1);
  const RECT ruler = GetRulerRect(v, 0);
  const POINT onRuler{(ruler.left + ruler.right) / 2, ruler.top + 3};
  g_Settings.MouseMode = MOUSE_OBJECTS;
  EXPECT_EQ(RightPressMenu(v, track.x, track.y), ViewMenu::Arrange);
  EXPECT_EQ(RightPressMenu(v, onRuler.x, onRuler.y), ViewMenu::Horizontal);
  g_Settings.MouseMode = MOUSE_DRAW_VOLUME;
  EXPECT_EQ(RightPressMenu(v, track.x, track.y), ViewMenu::None);
  // A marker on the ruler wins over the ruler.
  PlayListEntry* marker = NewCursorEntry(v, PixelToSample(&Display(v), onRuler.x), "M1");
  ASSERT_NE(marker, nullptr);
  EXPECT_EQ(RightPressMenu(v, onRuler.x, onRuler.y), ViewMenu::Locator);

  g_Settings.MouseMode = MOUSE_OBJECTS;
  EXPECT_EQ(RightReleaseMenu(v, track.x, track.y), ViewMenu::Track);
  // Below the last track, in the scroll bar.
  const POINT below{track.x, View(v)->Layout().displays[0].bottom - 2};
  ASSERT_LT(TrackIndexAt(v, below.x, below.y), 0);
  EXPECT_EQ(RightReleaseMenu(v, below.x, below.y), ViewMenu::Project);
  // The release over a track makes it current.
  host::test::PushMenuAnswer(0);
  Mouse(v, WM_RBUTTONDOWN, MK_RBUTTON, track);
  Mouse(v, WM_RBUTTONUP, 0, track);
  EXPECT_EQ(v->pi_CurrentTrack, 1);

  // The right-button editing mode opens its general menu except in mode 0
  // over a track.
  SetRightButtonEditing(true);
  EXPECT_EQ(RightPressMenu(v, track.x, track.y), ViewMenu::General);
  g_Settings.MouseMode = 0;
  EXPECT_EQ(RightPressMenu(v, track.x, track.y), ViewMenu::Arrange);
  SetRightButtonEditing(false);
}

TEST_F(ViewInputTest, TheCursorFollowsTheModeAndTheArea) {
  ProjektInfo* v = Open(PROJECT_VIP, "cursors");
  ASSERT_NE(v, nullptr);
  const POINT track = At(v, 0.5, 0);
  g_Settings.MouseMode = MOUSE_CUT;
  // Without the draw mode's flag the window's own cursor stays.
  EXPECT_EQ(ViewCursorAt(v, track.x, track.y), nullptr);
  SetDrawFlags(DMF_OWN_CURSORS);
  const struct {
    LONG mode;
    int cursor;
  } rows[] = {{MOUSE_CUT, 409},    {MOUSE_ZOOM, 408},     {MOUSE_DRAW_VOLUME, 204},
              {MOUSE_VOLUME, 205}, {MOUSE_RANGES, 209},   {MOUSE_TOOL_BIT, 547},
              {MOUSE_OBJECTS | MOUSE_SCRUB_BIT, 431}};
  for (const auto& r : rows) {
    g_Settings.MouseMode = r.mode;
    EXPECT_EQ(ViewCursorAt(v, track.x, track.y), ViewCursor(r.cursor)) << r.mode;
  }
  // The resource cursors differ from each other and from the arrow.
  host::user::CursorImage a{}, b{};
  ASSERT_TRUE(host::user::DescribeCursor(ViewCursor(408), &a));
  ASSERT_TRUE(host::user::DescribeCursor(ViewCursor(409), &b));
  EXPECT_NE(a.xorMask, b.xorMask);
  EXPECT_NE(ViewCursor(408), LoadCursor(nullptr, IDC_ARROW));

  // A marker on the ruler: the sizing cursor; outside everything: none.
  const RECT ruler = GetRulerRect(v, 0);
  const POINT onRuler{(ruler.left + ruler.right) / 2, ruler.top + 3};
  ASSERT_NE(NewCursorEntry(v, PixelToSample(&Display(v), onRuler.x), "M1"), nullptr);
  g_Settings.MouseMode = MOUSE_OBJECTS;
  EXPECT_EQ(ViewCursorAt(v, onRuler.x, onRuler.y), LoadCursor(nullptr, IDC_SIZEWE));
  EXPECT_EQ(ViewCursorAt(v, track.x, track.y), nullptr);

  // WM_SETCURSOR over the track sets it.
  g_Settings.MouseMode = MOUSE_ZOOM;
  POINT screen = track;
  ClientToScreen(View(v)->m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  View(v)->SendMessage(WM_SETCURSOR, reinterpret_cast<WPARAM>(View(v)->m_hWnd), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
  EXPECT_EQ(GetCursor(), ViewCursor(408));
}


// The menu shown by the last right click: its resource's first items.
std::vector<host::test::MenuItemRecord> LastMenu() {
  std::vector<host::test::MenuRecord> shown = host::test::TakeMenuRecords();
  return shown.empty() ? std::vector<host::test::MenuItemRecord>{} : shown.back().items;
}
bool Has(const std::vector<host::test::MenuItemRecord>& items, const char* text) {
  for (const auto& i : items)
    if (i.text == text) return true;
  return false;
}

TEST_F(ViewInputTest, TheRightButtonOpensTheMenuOfTheAreaAndItsPickRunsTheCommand) {
  ProjektInfo* w = Open(PROJECT_WAVE, "menu-source");
  ProjektInfo* v = Open(PROJECT_VIP, "menu-vip");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  g_Settings.MouseMode = MOUSE_OBJECTS;
  SetSection(v, 0, 441000);
  View(v)->LayoutProjectView();
  // Two objects on track 2, the second starting inside the first.
  SampleInfo* track = FirstEntry<SampleInfo>(&v->pi_Channels);
  track = NextEntry(track);
  PlayListEntry* objects[2]{};
  const LONG spans[2][2] = {{0, 200000}, {150000, 400000}};
  for (int i = 0; i < 2; ++i) {
    PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
    ASSERT_NE(o, nullptr);
    o->ple_SI = FirstEntry<SampleInfo>(&w->pi_Channels);
    o->ple_PI = w;
    o->ple_StartZeit = spans[i][0];
    o->ple_EndZeit = spans[i][1];
    o->ple_SourceEnd = spans[i][1] - spans[i][0];
    o->ple_TimeStamp = -1;
    LockSample(o->ple_SI);
    InsertObjectSorted(o, track);
    objects[i] = o;
  }
  host::test::TakeMenuRecords();

  // Outside the tracks: the project menu of a VIP.
  const POINT below{At(v, 0.5, 1).x, View(v)->Layout().displays[0].bottom - 2};
  host::test::PushMenuAnswer(0);
  Mouse(v, WM_RBUTTONDOWN, MK_RBUTTON, below);
  Mouse(v, WM_RBUTTONUP, 0, below);
  auto items = LastMenu();
  EXPECT_TRUE(Has(items, "&Object Manager...")) << items.size();
  EXPECT_TRUE(Has(items, "&View"));

  // Over a track's empty part, nothing selected: the track menu (a right
  // press on an object selects it, which gives the object menu below).
  const POINT inSecond = At(v, 430000.0 / 441000.0, 1);
  host::test::PushMenuAnswer(0);
  Mouse(v, WM_RBUTTONDOWN, MK_RBUTTON, inSecond);
  Mouse(v, WM_RBUTTONUP, 0, inSecond);
  items = LastMenu();
  EXPECT_TRUE(Has(items, "Copy to...\tShft+c"));
  EXPECT_TRUE(Has(items, "&Range"));

  // A selected object: the object menu; Lock from its Object submenu
  // reaches the document and locks the selection.
  objects[1]->ple_Flags |= OF_SELECTED;
  const POINT onSecond = At(v, 300000.0 / 441000.0, 1);
  host::test::PushMenuAnswer(32815);
  Mouse(v, WM_RBUTTONDOWN, MK_RBUTTON, onSecond);
  Mouse(v, WM_RBUTTONUP, 0, onSecond);
  items = LastMenu();
  EXPECT_TRUE(Has(items, "Mute Objects"));
  EXPECT_TRUE(Has(items, "&Object"));
  Pump();
  EXPECT_TRUE(objects[1]->ple_Flags & OF_LOCKED);
  EXPECT_FALSE(objects[0]->ple_Flags & OF_LOCKED);

  // Inside the overlap of the two objects: the crossfade menu.
  const POINT inFade = At(v, 175000.0 / 441000.0, 1);
  EXPECT_TRUE(PointInCrossfade(v, inFade.x, inFade.y));
  EXPECT_FALSE(PointInCrossfade(v, onSecond.x, onSecond.y));
  EXPECT_STREQ(ViewMenuResource(v, ViewMenu::Object, inFade.x, inFade.y), "POPUP_CROSSFADE");
  EXPECT_STREQ(ViewMenuResource(v, ViewMenu::Object, onSecond.x, onSecond.y), "POPUP_OBJECT");

  // The wave project: its physical menu on a track and outside it; its
  // ruler opens the physical horizontal menu on the press.
  EXPECT_STREQ(ViewMenuResource(w, ViewMenu::Track, 0, 0), "POPUP_PHYSICAL");
  EXPECT_STREQ(ViewMenuResource(w, ViewMenu::Project, 0, 0), "POPUP_PHYSICAL");
  EXPECT_STREQ(ViewMenuResource(w, ViewMenu::General, 0, 0), "POPUP_PHYSICAL");
  EXPECT_STREQ(ViewMenuResource(v, ViewMenu::General, 0, 0), "POPUPMENUV");
  const RECT ruler = GetRulerRect(w, 0);
  const POINT onRuler{(ruler.left + ruler.right) / 2, ruler.top + 3};
  host::test::PushMenuAnswer(32775);  // Show All
  Mouse(w, WM_RBUTTONDOWN, MK_RBUTTON, onRuler);
  Mouse(w, WM_RBUTTONUP, 0, onRuler);
  items = LastMenu();
  ASSERT_FALSE(items.empty());
  EXPECT_EQ(items.front().text, "Section to Beginning");
  EXPECT_FALSE(Has(items, "Objectborder Left"));
  EXPECT_TRUE(host::test::TakeMenuRecords().empty());  // the release opened nothing

  // The locator menu lists the markers, the punch markers by their kind.
  PlayListEntry* m1 = NewCursorEntry(v, 44100, "Verse");
  PlayListEntry* m2 = NewCursorEntry(v, 88200, "");
  ASSERT_NE(m1, nullptr);
  ASSERT_NE(m2, nullptr);
  m2->ple_Flags |= MARKER_PUNCH_IN;
  HMENU popup = CreatePopupMenu();
  AppendMarkerItems(v, popup);
  char text[128];
  ASSERT_EQ(GetMenuItemCount(popup), 3);
  GetMenuString(popup, 34300, text, sizeof text, MF_BYCOMMAND);
  EXPECT_NE(std::string(text).find("  Marker: Verse"), std::string::npos) << text;
  GetMenuString(popup, 34301, text, sizeof text, MF_BYCOMMAND);
  EXPECT_NE(std::string(text).find("  Punch In Marker"), std::string::npos) << text;
  DestroyMenu(popup);

  // The VIP goes before its source.
  v->pi_Edited = 0;
  GetProjectFrame(v)->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  vip_ = nullptr;
}


// A right press on the horizontal scroll bar: beside the thumb the cursor
// goes to the previous or next object border, on an edge of the thumb a
// drag moves that edge alone; the release still opens the project menu.
TEST_F(ViewInputTest, ARightPressOnTheHorizontalBarGoesToAnObjectBorderOrMovesOneEdge) {
  ProjektInfo* w = Open(PROJECT_WAVE, "bar-source");
  ProjektInfo* v = Open(PROJECT_VIP, "bar-vip");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  g_Settings.MouseMode = MOUSE_OBJECTS;
  SampleInfo* track = FirstEntry<SampleInfo>(&v->pi_Channels);
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = FirstEntry<SampleInfo>(&w->pi_Channels);
  o->ple_PI = w;
  o->ple_StartZeit = 100000;
  o->ple_EndZeit = 200000;
  o->ple_SourceEnd = 100000;
  o->ple_TimeStamp = -1;
  // Its two border marks at 120000 and 170000.
  o->ple_LeftBorder = 20000;
  o->ple_RightBorder = 70000;
  LockSample(o->ple_SI);
  InsertObjectSorted(o, track);
  SetSection(v, 150000, 250000);
  View(v)->LayoutProjectView();
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 160000;
  const RECT bar = GetHScrollBarRect(v, 0);
  ASSERT_GT(bar.right - bar.left, 100);
  const LONG y = (bar.top + bar.bottom) / 2;
  auto thumb = [&]() {
    return ComputeHThumb(bar.left, bar.right - bar.left, Display(v).di_FirstSample, Display(v).di_LastSample,
                         v->pi_Length);
  };
  ASSERT_GE(thumb().rawWidth, 16);
  host::test::TakeMenuRecords();
  auto right = [&](POINT press, POINT release) {
    host::test::PushMenuAnswer(0);
    Mouse(v, WM_RBUTTONDOWN, MK_RBUTTON, press);
    if (release.x != press.x) Mouse(v, WM_MOUSEMOVE, MK_RBUTTON, release);
    Mouse(v, WM_RBUTTONUP, 0, release);
    EXPECT_FALSE(ScrollBarHeld());
    EXPECT_TRUE(Has(LastMenu(), "&Object Manager...")) << "the release opens the project menu";
  };
  // Left of the thumb: back to the border before the cursor; right of it:
  // on to the next one.
  right(POINT{bar.left + 2, y}, POINT{bar.left + 2, y});
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 120000);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 120000);
  right(POINT{bar.right - 2, y}, POINT{bar.right - 2, y});
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 170000);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, 170000);
  // The left edge dragged 20 pixels left: the start follows, the end stays.
  const LONG left = thumb().left;
  right(POINT{left + 1, y}, POINT{left - 19, y});
  EXPECT_LT(Display(v).di_FirstSample, 150000);
  EXPECT_EQ(Display(v).di_LastSample, 250000);
  EXPECT_NEAR(Display(v).di_FirstSample, (left - 19 - bar.left) * static_cast<double>(v->pi_Length) / (bar.right - bar.left),
              v->pi_Length / (bar.right - bar.left) + 1);
  // The right edge dragged right: the end follows, the start stays.
  const LONG start = Display(v).di_FirstSample;
  const LONG rightEdge = thumb().right;
  right(POINT{rightEdge - 1, y}, POINT{rightEdge + 30, y});
  EXPECT_EQ(Display(v).di_FirstSample, start);
  EXPECT_GT(Display(v).di_LastSample, 250000);
  // On the thumb away from its edges the press does nothing.
  const LONG middle = (thumb().left + thumb().right) / 2;
  const LONG first = Display(v).di_FirstSample, last = Display(v).di_LastSample;
  right(POINT{middle, y}, POINT{middle + 30, y});
  EXPECT_EQ(Display(v).di_FirstSample, first);
  EXPECT_EQ(Display(v).di_LastSample, last);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 170000);
  v->pi_Edited = 0;
  GetProjectFrame(v)->SendMessage(WM_CLOSE, 0, 0);
  Pump();
  vip_ = nullptr;
}

TEST_F(ViewInputTest, AnEditedTimeFieldIsWrittenBackIntoTheRange) {
  ProjektInfo* w = Open(PROJECT_WAVE, "time-fields");
  ASSERT_NE(w, nullptr);
  RangeInfo& r = w->pi_RangeInfo;
  auto range = [&](LONG a, LONG b) {
    r.ri_Left = a;
    r.ri_Right = b;
  };
  const struct {
    LONG left, right, kind, value, wantLeft, wantRight;
  } rows[] = {
      {1000, 1000, TIME_FIELD_START, 5000, 5000, 5000},    // a cursor moves
      {1000, 3000, TIME_FIELD_START, 2000, 2000, 3000},    // the range's start
      {1000, 3000, TIME_FIELD_START, 4000, 3000, 4000},    // past the end: the end stays a border
      {1000, 3000, TIME_FIELD_START, -1, 3000, 3000},      // negative: the cursor at the end
      {1000, 3000, TIME_FIELD_LENGTH, 500, 1000, 1500},    // the start is kept
      {1000, 3000, TIME_FIELD_LENGTH, -500, 2500, 3000},   // negative: the end is kept
      {1000, 3000, TIME_FIELD_LENGTH, 0, 1000, 1000},      // none: a cursor at the start
      {1000, 3000, TIME_FIELD_END, 8000, 1000, 8000},
      {1000, 3000, TIME_FIELD_END, 400, 400, 1000},
      {1000, 3000, TIME_FIELD_END, -1, 1000, 1000},        // negative: the cursor at the start
      {1000, 3000, 3, 9999, 1000, 3000},                   // the mouse position is not written
  };
  for (const auto& c : rows) {
    range(c.left, c.right);
    SetTimeFieldValue(w, c.kind, c.value);
    EXPECT_EQ(std::min(r.ri_Left, r.ri_Right), c.wantLeft) << c.kind << " " << c.value;
    EXPECT_EQ(std::max(r.ri_Left, r.ri_Right), c.wantRight) << c.kind << " " << c.value;
  }

  // Typed into the first field window (the start, in samples): Enter moves
  // the cursor; Escape leaves it and shows the value again.
  w->pi_TimeFormat = TF_SAMPLES;
  range(100, 100);
  View(w)->LayoutProjectView();
  Pump();
  CSmpteEdit* field = GetTimeEditWindow(View(w), 0, 0);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(TimeEditFieldKind(0, 0), TIME_FIELD_START);
  UpdateTimeFields(w, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD);
  EXPECT_EQ(field->GetValue(), 100);
  auto type = [&](const char* digits, UINT end) {
    field->SetFocus();
    field->SendMessage(EM_SETSEL, 0, -1);
    for (const char* c = digits; *c; ++c) field->SendMessage(WM_CHAR, static_cast<WPARAM>(*c), 1);
    field->SendMessage(WM_KEYDOWN, end, 1);
    Pump();
  };
  type("4410", VK_RETURN);
  EXPECT_EQ(r.ri_Left, 4410);
  EXPECT_EQ(r.ri_Right, 4410);
  EXPECT_NE(::GetFocus(), field->m_hWnd);
  type("77", VK_ESCAPE);
  EXPECT_EQ(r.ri_Left, 4410);
  EXPECT_EQ(field->GetValue(), 4410);
}

// Each display shows the row of time fields its window's layout word gives:
// its own row normally, the destination row over the first display and the
// source row over the second with two rows, none at all without fields.
TEST_F(ViewInputTest, EachDisplayShowsTheTimeFieldRowOfTheWindowsLayout) {
  const ProgramSettings saved = g_Settings;
  const LONG counts[3] = {4, 1, 2};
  const LONG maps[3][5] = {{0, 1, 2, 3, 0}, {9, 0, 0, 0, 0}, {10, 0, 0, 0, 0}};
  for (int d = 0; d < 3; ++d) {
    g_Settings.TimeDisplayRows[d] = counts[d];
    for (int i = 0; i < 5; ++i) g_Settings.TimeEditMaps[d][i] = maps[d][i];
  }
  ProjektInfo* w = Open(PROJECT_WAVE, "time-rows");
  ASSERT_NE(w, nullptr);
  w->pi_TimeFormat = TF_SAMPLES;
  View(w)->SendMessage(WM_COMMAND, 32789, 0);  // three displays
  Pump();
  ASSERT_EQ(w->pi_Displays, 3);
  w->pi_RangeInfo.ri_Left = 1000;
  w->pi_RangeInfo.ri_Right = 3000;
  auto shown = [&](LONG d) {
    std::vector<LONG> values;
    for (LONG i = 0; i < kMaxTimeEditWindows; ++i)
      if (CSmpteEdit* e = GetTimeEditWindow(View(w), d, i); e && e->IsWindowVisible())
        values.push_back(e->GetWindowTextLength() ? e->GetValue() : -1);
    return values;
  };
  using V = std::vector<LONG>;
  const struct {
    DWORD layout;
    LONG result;
    V d0, d1, d2;
  } layouts[] = {
      {0, 0, {1000, 2000, 3000, -1}, {-1}, {-1, 1000}},
      {TFL_TWO_ROWS, 0, {-1, 1000}, {-1}, {}},
      {TFL_NO_FIELDS, 0, {}, {}, {}},
      {TFL_NO_FIELDS | TFL_TWO_ROWS, 0, {}, {}, {}},
  };
  for (const auto& l : layouts) {
    w->pi_TimeFieldLayout = l.layout;
    View(w)->LayoutProjectView();
    Pump();
    EXPECT_EQ(UpdateTimeFields(w, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD), l.result) << l.layout;
    EXPECT_EQ(shown(0), l.d0) << l.layout;
    EXPECT_EQ(shown(1), l.d1) << l.layout;
    EXPECT_EQ(shown(2), l.d2) << l.layout;
  }
  // Without fields nothing is touched: a position for kind 0 gives 0; so
  // does a call without a project.
  EXPECT_EQ(UpdateTimeFields(w, 500, 0, 0), 0);
  EXPECT_EQ(UpdateTimeFields(nullptr, 500, 2, 0), 0);

  // The normal layout: a text of the caller's goes to the fields of its kind;
  // the field being typed into keeps what it shows.
  w->pi_TimeFieldLayout = 0;
  View(w)->LayoutProjectView();
  Pump();
  CSmpteEdit* mouse = GetTimeEditWindow(View(w), 0, 3);
  ASSERT_NE(mouse, nullptr);
  EXPECT_EQ(UpdateTimeFields(w, 0, 3, 0, "0:12.5"), 3);
  CString text;
  mouse->GetWindowText(text);
  EXPECT_STREQ(text, "0:12.5");
  CSmpteEdit* start = GetTimeEditWindow(View(w), 0, 0);
  ASSERT_NE(start, nullptr);
  UpdateTimeFields(w, 0, 0, TFU_FROM_KIND | TFU_EVERY_FIELD);
  EXPECT_EQ(mouse->GetWindowTextLength(), 0);
  start->SetFocus();
  Pump();
  EXPECT_EQ(UpdateTimeFields(w, 2500, 0, 0), 0);
  EXPECT_EQ(start->GetValue(), 1000);
  View(w)->SetFocus();
  Pump();
  EXPECT_EQ(UpdateTimeFields(w, 2500, 0, 0), 0);
  EXPECT_EQ(start->GetValue(), 2500);
  // Painting a display's row gives every field its kind's own value again.
  mouse->SetWindowText("0:12.5");
  DrawTimeFieldRow(w, 0, nullptr);
  EXPECT_EQ(start->GetValue(), 1000);
  EXPECT_EQ(mouse->GetWindowTextLength(), 0);

  // Two rows: a start position also refreshes the source and destination
  // positions (10 returned), unless the source and destination state is set.
  w->pi_TimeFieldLayout = TFL_TWO_ROWS;
  View(w)->LayoutProjectView();
  Pump();
  CSmpteEdit* destination = GetTimeEditWindow(View(w), 0, 0);
  CSmpteEdit* source = GetTimeEditWindow(View(w), 1, 0);
  ASSERT_NE(destination, nullptr);
  ASSERT_NE(source, nullptr);
  const LONG savedState = g_SourceDestinationState;
  g_SourceDestinationState = 4;
  source->SetWindowText("1");
  EXPECT_EQ(UpdateTimeFields(w, 500, 0, 0), 4);
  EXPECT_GT(source->GetWindowTextLength(), 0);
  g_SourceDestinationState = 0;
  EXPECT_EQ(UpdateTimeFields(w, 500, 0, 0), 10);
  EXPECT_EQ(source->GetWindowTextLength(), 0);
  EXPECT_EQ(UpdateTimeFields(w, 500, 1, 0), 1);  // other kinds as they are
  g_SourceDestinationState = savedState;
  // A point on the first display's first field hits row 2 (the destination).
  CRect r;
  destination->GetWindowRect(&r);
  View(w)->ScreenToClient(&r);
  LONG row = -1, column = -1;
  ASSERT_EQ(TimeFieldAtPoint(w, r.left + 2, r.top + 2, &row, &column), 1);
  EXPECT_EQ(row, 2);
  EXPECT_EQ(column, 0);
  w->pi_TimeFieldLayout = 0;
  g_Settings = saved;
}

TEST_F(ViewInputTest, TheViewsOwnCommandsSetMarkersSectionsAndDeleteMarkers) {
  ProjektInfo* w = Open(PROJECT_WAVE, "view-commands");
  ASSERT_NE(w, nullptr);
  auto command = [&](UINT id) {
    View(w)->SendMessage(WM_COMMAND, id, 0);
    Pump();
  };
  // Marker 3 at the cursor; set again elsewhere it moves; Get Marker 3
  // brings the cursor back to it; Auto Number takes the first free number.
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 1000;
  command(32845);
  ASSERT_NE(FindNumberedMarker(w, 3), nullptr);
  EXPECT_EQ(FindNumberedMarker(w, 3)->ple_StartZeit, 1000);
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 2000;
  command(32845);
  EXPECT_EQ(FindNumberedMarker(w, 3)->ple_StartZeit, 2000);
  EXPECT_EQ(FindMarkerAt(w, 1000), nullptr);
  command(33562);
  ASSERT_NE(FindNumberedMarker(w, 1), nullptr);
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 5;
  command(32855);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 2000);

  // Sections: three displays, then one again.
  command(32789);
  EXPECT_EQ(w->pi_Displays, 3);
  command(32787);
  EXPECT_EQ(w->pi_Displays, 1);

  // Delete all Markers asks; Cancel keeps them, Delete removes them.
  g_Settings.Flags3 &= ~kFlags3NoMarkerDeleteQuestion;
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER_CHECK, {2, {}, {}});
  command(33585);
  EXPECT_NE(FirstEntry<PlayListEntry>(&w->pi_Markers), nullptr);
  host::test::PushDialogAnswer(IDD_TWO_BUTTON_REQUESTER_CHECK, {1, {}, {}});
  command(33585);
  EXPECT_EQ(FirstEntry<PlayListEntry>(&w->pi_Markers), nullptr);
  w->pi_Edited = 0;
}


TEST_F(ViewInputTest, TheLargeTimeDisplayRedrawsOnlyTheCellsThatChange) {
  ProjektInfo* w = Open(PROJECT_WAVE, "time-display");
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(GetActiveProject(), w);
  ShowTimeDisplay();
  ASSERT_NE(GetTimeDisplayWindow(), nullptr);
  struct Closer {
    ~Closer() { CloseTimeDisplay(); }
  } closer;
  // Placed where the settings say, kept on the desktop.
  CRect placed;
  GetTimeDisplayWindow()->GetWindowRect(&placed);
  RECT work{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  const LONG* want = g_Settings.TimeWindowRect;
  EXPECT_EQ(placed.Width(), want[2] - want[0]);
  EXPECT_GE(placed.left, work.left) << want[0];
  EXPECT_GE(placed.top, work.top) << want[1];
  if (want[0] >= work.left && want[2] <= work.right) {
    EXPECT_EQ(placed.left, want[0]);
  }
  // The default layout: one row, the start, "St." at the left and an
  // eleven-character text right-aligned in cells 5 to 15.
  EXPECT_EQ(TimeDisplayRowCount(), 1);
  DrawTimeDisplayField("00:00:00:00", 0, false);
  EXPECT_EQ(TimeDisplayRowCells(0), "St.  00:00:00:00");
  const long before = TimeDisplayCellDraws();
  DrawTimeDisplayField("00:00:00:00", 0, false);
  EXPECT_EQ(TimeDisplayCellDraws(), before) << "the same text drew cells again";
  DrawTimeDisplayField("00:00:00:05", 0, false);
  EXPECT_EQ(TimeDisplayCellDraws(), before + 1);
  DrawTimeDisplayField("00:00:00:05", 0, true);
  EXPECT_GT(TimeDisplayCellDraws(), before + 11) << "a forced write draws every cell";
  // A shorter text clears the row first.
  DrawTimeDisplayField("1.234.567", 0, false);
  EXPECT_EQ(TimeDisplayRowCells(0), "St.    1.234.567");
  // The project's writers: its start in its unit, milliseconds without " ms".
  w->pi_TimeFormat = TF_MILLISECONDS;
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 44100;
  RefreshTimeDisplayDigits(w, 0);
  EXPECT_EQ(TimeDisplayRowCells(0), "St.        1.000") << "[" << TimeDisplayRowCells(0) << "]";
  // Kinds without a row are not drawn; the large display's labels.
  const long drawn = TimeDisplayCellDraws();
  DrawTimeDisplayField("99", 2, true);
  EXPECT_EQ(TimeDisplayCellDraws(), drawn);
  EXPECT_STREQ(TimeFieldLabel(10), "DP");
  EXPECT_STREQ(TimeFieldLabel(11), "");
  EXPECT_STREQ(TimeFieldName(3), "Mouse");
  CloseTimeDisplay();
  EXPECT_EQ(GetTimeDisplayWindow(), nullptr);

  // A field count of 0 lays out one row (no division by zero); the kinds
  // 11 and 12 that the settings accept show as the start.
  const LONG rows = g_Settings.TimeDisplayRows[3], kind = g_Settings.TimeEditMaps[3][0];
  g_Settings.TimeDisplayRows[3] = 0;
  g_Settings.TimeEditMaps[3][0] = 12;
  ShowTimeDisplay();
  ASSERT_NE(GetTimeDisplayWindow(), nullptr);
  EXPECT_EQ(TimeDisplayRowCount(), 1);
  DrawTimeDisplayField("5", 0, true);
  EXPECT_EQ(TimeDisplayRowCells(0), "St.            5");
  CloseTimeDisplay();
  g_Settings.TimeDisplayRows[3] = rows;
  g_Settings.TimeEditMaps[3][0] = kind;
}


TEST(ViewTips, TheValuesOfTheTipTexts) {
  const struct {
    LONG volume;
    double db;
  } volumes[] = {{32768, -6.02}, {65536, 0.0}, {65600, 0.0}, {0, -90.0}, {-5, -90.0}};
  for (const auto& v : volumes) EXPECT_NEAR(ObjectVolumeDb(v.volume), v.db, 0.01) << v.volume;
  EXPECT_EQ(ObjectVolumeDb(65600), 0.0);  // within 0.1 dB of 0: shown as 0.0
  const struct {
    LONG value;
    UINT text;
    double level;
  } pans[] = {{-32768, 663, -90.0}, {16384, 664, -6.02}, {-16384, 663, -6.02}, {0, 658, 0.0}, {20, 658, 0.0}};
  for (const auto& pan : pans) {
    double level = 1;
    EXPECT_EQ(PanoramaPointText(pan.value, &level), pan.text) << pan.value;
    EXPECT_NEAR(level, pan.level, 0.01) << pan.value;
  }
}

TEST_F(ViewInputTest, TheViewsToolTipShowsHoverAndEditTexts) {
  ProjektInfo* w = Open(PROJECT_WAVE, "tips-source");
  ProjektInfo* v = Open(PROJECT_VIP, "tips-vip");
  ASSERT_NE(w, nullptr);
  ASSERT_NE(v, nullptr);
  v->pi_TimeFormat = TF_SAMPLES;
  SetSection(v, 0, 441000);
  SampleInfo* track = FirstEntry<SampleInfo>(&v->pi_Channels);
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_SI = FirstEntry<SampleInfo>(&w->pi_Channels);
  o->ple_PI = w;
  o->ple_StartZeit = 100000;
  o->ple_EndZeit = 300000;
  o->ple_SourceEnd = 200000;
  o->ple_TimeStamp = -1;
  o->ple_Volume = 32768;
  LockSample(o->ple_SI);
  InsertObjectSorted(o, track);

  // Over the object's body: its move text with the start.
  std::string text;
  const POINT body = At(v, 200000.0 / 441000.0, 0);
  ASSERT_TRUE(GetHoverText(nullptr, v, body.x, body.y, &text));
  EXPECT_NE(text.find("Changes the position of the object.  Current start time: 100.000"), std::string::npos)
      << text;
  // An envelope point over the body: its own text comes first, in every kind.
  track->si_TrackFlags |= TF_VOLUME_ENVELOPE;
  RubberListEntry* point = InsertRubberPoint(track, 150000, -16384, 0, ENV_VOLUME, 1);
  ASSERT_NE(point, nullptr);
  const DisplayInfo& shown = Display(v);
  ASSERT_TRUE(GetHoverText(nullptr, v, SampleToPixel(&shown, 150000) + 2,
                           ValueToPixel(&shown, -16384.0f) - 1, &text));
  EXPECT_EQ(text, "Volume: -12.0 dB  Position: 150.000") << text;
  DeleteEnvelopePoint(track, point, ENV_VOLUME, 0);
  track->si_TrackFlags &= ~DWORD{TF_VOLUME_ENVELOPE};
  ASSERT_TRUE(GetHoverText(nullptr, v, SampleToPixel(&shown, 150000) + 2, ValueToPixel(&shown, -16384.0f) - 1, &text));
  EXPECT_EQ(text.find("Volume:"), std::string::npos) << text;
  const struct {
    LONG kind, value;
    const char* text;
  } points[] = {{ENV_VOLUME, -32768, "Volume: -90.0 dB  Position: 7"},
                {ENV_VOLUME, 32767, "Volume: -0.0 dB  Position: 7"},
                {ENV_PANORAMA, 0, "Panorama: Middle  Position: 7"},
                {ENV_PANORAMA, -32768, "Panorama: Left -90.0 dB  Position: 7"},
                {ENV_PANORAMA, 16384, "Panorama: Right -6.0 dB  Position: 7"},
                {2, 0, "Value: 50.0 %  Position: 7"}};
  for (const auto& c : points) EXPECT_EQ(EnvelopePointTipText(v, c.kind, c.value, 7), c.text) << c.kind << " " << c.value;
  EXPECT_EQ(ObjectHandleTipText(v, o, OTK_VOLUME), "Changes the object volume.  Actual Volume -6.0 dB");
  EXPECT_EQ(ObjectHandleTipText(v, o, OTK_END),
            "Changes the end time of the object.  Current end time: 300.000  Object Length: 200.000");
  // A marker on the bar: its label; "Marker" itself is the label, another
  // name follows "Marker: ".
  const RECT ruler = GetRulerRect(v, 0);
  const POINT onRuler{(ruler.left + ruler.right) / 2, ruler.top + 3};
  PlayListEntry* m = NewCursorEntry(v, PixelToSample(&Display(v), onRuler.x), "marker");
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(MarkerLabel(v, m).rfind("marker - Position: ", 0), 0u) << MarkerLabel(v, m);
  std::strcpy(m->ple_Name, "Marker1");
  EXPECT_EQ(MarkerLabel(v, m).rfind("Marker: Marker1 - Position: ", 0), 0u) << MarkerLabel(v, m);
  ASSERT_TRUE(GetHoverText(nullptr, v, onRuler.x, onRuler.y, &text));
  EXPECT_EQ(text.rfind("Marker: Marker1", 0), 0u) << text;

  // The header controls' texts: the track's number, its name, its devices.
  std::strcpy(track->si_Name, "Vocals");
  EXPECT_EQ(HeaderTipText(v, 635, 0), "Track 1: Vocals (track properties)");
  EXPECT_EQ(HeaderTipText(v, 636, 1), "Track 2: Solo");
  EXPECT_EQ(HeaderTipText(v, 640, 0).rfind("Track 1: Mute (output: ", 0), 0u);

  // The edit tip: the times go to the fields, the tip window shows the text.
  CToolTip* tip = GetViewToolTip(View(v), true);
  ASSERT_NE(tip, nullptr);
  // The window is on top under the mouse, no button held.
  GetProjectFrame(v)->ActivateFrame(SW_SHOWMAXIMIZED);
  Pump();
  View(v)->LayoutProjectView();
  Pump();
  const POINT mouse = At(v, 200000.0 / 441000.0, 0);
  POINT screen = mouse;
  ClientToScreen(View(v)->m_hWnd, &screen);
  SetCursorPos(screen.x, screen.y);
  g_Settings.Flags2 &= ~kFlags2NoToolTips;
  ShowObjectTip(v, o, OTK_START);
  EXPECT_TRUE(tip->IsTipShown()) << std::hex << (void*)WindowFromPoint(screen) << " " << (void*)View(v)->m_hWnd;
  EXPECT_EQ(tip->GetTipText(), "Changes the start time of the object.  Current start time: 100.000");
  EXPECT_TRUE(tip->GetStyleFlags() & TTF_FIRST_LINE_ONLY);
  // Letting the button go ends the edit, and its tip goes with it, even
  // with the mouse still on the object.
  ViewLeftUp(View(v), 0, mouse);
  EXPECT_FALSE(tip->IsTipShown());
  ShowObjectTip(v, o, OTK_START);
  EXPECT_TRUE(tip->IsTipShown());
  // Hidden by a press; with tool tips off nothing shows.
  tip->HideTip();
  EXPECT_FALSE(tip->IsTipShown());
  g_Settings.Flags2 |= kFlags2NoToolTips;
  tip->SetTipText("x");
  EXPECT_FALSE(tip->IsTipShown());
  g_Settings.Flags2 &= ~kFlags2NoToolTips;
  // A pitch step of the selection shows the first object's pitch; in the
  // pitch and stretch mouse mode the volume handle's tip is that text too.
  o->ple_Flags |= OF_SELECTED;
  ShiftSelectedObjectsPitch(v, 0.01);
  EXPECT_FLOAT_EQ(o->ple_Pitch, 0.01f);
  EXPECT_TRUE(tip->IsTipShown());
  EXPECT_EQ(tip->GetTipText(), "Changes the object pitch.  Pitch factor: 1.0006  Pitch: +0.01 semitones");
  const LONG mouseMode = g_Settings.MouseMode;
  g_Settings.MouseMode = MOUSE_OBJECTS | MOUSE_PITCH_STRETCH;
  o->ple_Pitch = -12.0f;
  EXPECT_EQ(ObjectHandleTipText(v, o, OTK_VOLUME), "Changes the object pitch.  Pitch factor: 0.5000  Pitch: -12.00 semitones");
  g_Settings.MouseMode = mouseMode;
  o->ple_Pitch = 0.0f;
  tip->HideTip();

  // The tip goes with its view: a hover timer left running would ask a view
  // that is gone.
  tip->RelayMouseMove(mouse.x, mouse.y, 0);
  const HWND tipWindow = tip->m_hWnd;
  ASSERT_TRUE(IsWindow(tipWindow));
  v->pi_Edited = 0;
  GetProjectFrame(v)->SendMessage(WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(tipWindow));
  Pump();
  vip_ = nullptr;
}


TEST(TrackDevices, TheRecordAndMuteButtonTexts) {
  const struct {
    LONG device, kind;
    const char* text;
  } rows[] = {{2, REC_INPUT_STEREO, " R3"}, {11, REC_INPUT_STEREO, "   12"}, {0, REC_INPUT_LEFT, " 1L"},
              {0, REC_INPUT_RIGHT, " 1R"},  {4, 8, " 5M"},                  {9, REC_INPUT_LEFT, "   10L"}};
  for (const auto& r : rows) EXPECT_EQ(RecordButtonText(r.device, r.kind), r.text) << r.device << " " << r.kind;
  EXPECT_EQ(MuteButtonText(0, false), " M1");
  EXPECT_EQ(MuteButtonText(11, false), " 12");
  EXPECT_EQ(MuteButtonText(2, true), " B3");
}

TEST_F(ViewInputTest, TheMultiIoLimitsDisarmAndMoveTracks) {
  ProjektInfo* v = Open(PROJECT_VIP, "limits", 10);
  ASSERT_NE(v, nullptr);
  std::vector<SampleInfo*> t;
  for (SampleInfo* s = FirstEntry<SampleInfo>(&v->pi_Channels); s; s = NextEntry(s)) t.push_back(s);
  ASSERT_EQ(t.size(), 10u);
  auto arm = [&](size_t i, LONG kind) {
    t[i]->si_TrackFlags |= TF_ARMED;
    t[i]->si_RecInput = kind;
  };
  // Eight mono inputs fit; a ninth is disarmed with the message.
  for (size_t i = 0; i < 8; ++i) arm(i, REC_INPUT_LEFT);
  host::test::TakeMessageBoxRecords();
  EXPECT_TRUE(CheckInputChannelLimit(v, t[7], true));
  arm(8, REC_INPUT_LEFT);
  EXPECT_FALSE(CheckInputChannelLimit(v, t[8], true));
  EXPECT_FALSE(t[8]->si_TrackFlags & TF_ARMED);
  EXPECT_TRUE(t[7]->si_TrackFlags & TF_ARMED);
  auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("limited to 8 mono channels or 4 stereo channels"), std::string::npos);
  // A fifth stereo input: four stereo tracks fill the eight channels.
  for (SampleInfo* s : t) s->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
  for (size_t i = 0; i < 5; ++i) arm(i, REC_INPUT_STEREO);
  EXPECT_FALSE(CheckInputChannelLimit(v, t[4], false));
  EXPECT_FALSE(t[4]->si_TrackFlags & TF_ARMED);
  for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(t[i]->si_TrackFlags & TF_ARMED) << i;
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());

  // Play devices: a fifth device goes to the first track's device.
  const LONG devices[10] = {0, 1, 2, 3, 4, 4, 0, 1, 2, 3};
  for (size_t i = 0; i < 10; ++i) GetTrackRouting(t[i])->tr_Target = devices[i];
  EXPECT_FALSE(CheckOutputDeviceLimit(v));
  EXPECT_EQ(GetTrackOutputDevice(t[4]), 0);
  EXPECT_EQ(GetTrackOutputDevice(t[5]), 0);
  EXPECT_EQ(GetTrackOutputDevice(t[3]), 3);
  EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u);
  EXPECT_TRUE(CheckOutputDeviceLimit(v));
  for (SampleInfo* s : t) {
    s->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
    GetTrackRouting(s)->tr_Target = 0;
  }
}


// The record and mute buttons of the headers name the tracks' devices and
// follow the commands that change them.
TEST_F(ViewInputTest, TheRecordAndMuteButtonsNameTheTracksDevices) {
  // Headers shown in every draw mode while the test runs.
  DWORD savedWords[4];
  for (int mode = 0; mode < 4; ++mode) {
    savedWords[mode] = g_ObjectDefWords[mode];
    g_ObjectDefWords[mode] |= DMF_HEADERS;
  }
  struct Restore {
    DWORD* words;
    ~Restore() {
      for (int mode = 0; mode < 4; ++mode) g_ObjectDefWords[mode] = words[mode];
    }
  } restore{savedWords};
  ProjektInfo* v = Open(PROJECT_VIP, "buttons", 6);
  ASSERT_NE(v, nullptr);
  if (CFrameWnd* frame = GetProjectFrame(v)) frame->MoveWindow(0, 0, 800, 700);
  Pump();
  std::vector<SampleInfo*> t;
  for (SampleInfo* s = FirstEntry<SampleInfo>(&v->pi_Channels); s; s = NextEntry(s)) t.push_back(s);
  ASSERT_EQ(t.size(), 6u);
  for (SampleInfo* s : t) {
    s->si_RecDevice = 0;
    s->si_RecInput = REC_INPUT_STEREO;
    s->si_TrackFlags &= ~static_cast<DWORD>(TF_ARMED);
    GetTrackRouting(s)->tr_Target = 0;
  }
  auto header = [&](size_t i) { return View(v)->FindTrackHeader(t[i]); };
  auto text = [&](size_t i, int slot) { return std::string(header(i)->th_Controls[slot].hb_Text); };
  View(v)->LayoutProjectView();
  ASSERT_NE(header(0), nullptr);
  EXPECT_EQ(text(0, TC_RECORD), " R1");
  EXPECT_EQ(text(0, TC_MUTE), " M1");
  // Left channel from the record-input menu; a bus routing from the layout.
  v->pi_CurrentTrack = 1;
  RunProjectCommand(v, 33371);
  EXPECT_EQ(text(1, TC_RECORD), " 1L");
  t[2]->si_TrackKind |= ROUTE_TO_SUBMIX;
  GetTrackRouting(t[2])->tr_Target = 3;
  View(v)->LayoutProjectView();
  EXPECT_EQ(text(2, TC_MUTE), " B4");
  t[2]->si_TrackKind &= ~static_cast<DWORD>(ROUTE_TO_SUBMIX);
  GetTrackRouting(t[2])->tr_Target = 0;
  // A fifth play device from the routing menu goes back to the first track's.
  for (size_t i = 1; i < 4; ++i) GetTrackRouting(t[i])->tr_Target = static_cast<LONG>(i);
  View(v)->LayoutProjectView();
  v->pi_CurrentTrack = 4;
  host::test::TakeMessageBoxRecords();
  RunProjectCommand(v, 34004);
  EXPECT_EQ(GetTrackOutputDevice(t[4]), 0);
  const auto boxes = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find("limited to 8 mono channels or 4 stereo channels"), std::string::npos);
  EXPECT_EQ(text(4, TC_MUTE), " M1");
  RunProjectCommand(v, 34003);
  EXPECT_EQ(GetTrackOutputDevice(t[4]), 3) << "a fourth device is allowed";
  EXPECT_EQ(text(4, TC_MUTE), " M4");
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  // A mute held: the button shows both state bits.
  t[5]->si_TrackFlags |= HF_MUTED;
  t[5]->si_TrackFlags &= ~static_cast<DWORD>(HF_SECOND_MUTE);
  v->pi_CurrentTrack = 5;
  RunProjectCommand(v, 33901);
  EXPECT_EQ(header(5)->th_Controls[TC_MUTE].hb_State & 0x3u, 0x3u);
  // Conflicting inputs on device 1 move to device 2: stereo and left
  // conflict with a left input, a right input does not.
  const LONG kinds[3] = {REC_INPUT_STEREO, REC_INPUT_LEFT, REC_INPUT_RIGHT};
  for (size_t i = 0; i < 3; ++i) {
    t[i]->si_RecDevice = 1;
    t[i]->si_RecInput = kinds[i];
    t[i]->si_TrackFlags |= TF_ARMED;
  }
  View(v)->LayoutProjectView();
  EXPECT_EQ(ReassignConflictingInputs(v, 1, t[3], REC_INPUT_LEFT, 2), 2);
  EXPECT_EQ(t[0]->si_RecDevice, 2);
  EXPECT_EQ(t[1]->si_RecDevice, 2);
  EXPECT_EQ(t[2]->si_RecDevice, 1);
  EXPECT_EQ(text(0, TC_RECORD), " R3");
  EXPECT_EQ(text(1, TC_RECORD), " 3L");
  // A skin that gives the buttons' texts more than 30 pixels adds the
  // devices' names, 30 characters at most.
  {
    SkinElement* record = GetSkinElement(SKIN_RECORD_BUTTON, 0);
    SkinElement* mute = GetSkinElement(SKIN_MUTE_BUTTON, 0);
    ASSERT_TRUE(record && mute);
    const RECT savedRecord = record->se_TextRect, savedMute = mute->se_TextRect;
    char in[kDeviceNameLength] = "", out[kDeviceNameLength] = "";
    GetWaveInDeviceName(2, in, sizeof in);
    GetWaveOutDeviceName(0, out, sizeof out);
    for (RECT* r : {&record->se_TextRect, &mute->se_TextRect}) *r = RECT{0, 0, 31, 12};
    EXPECT_EQ(RecordButtonLabel(t[0]), (std::string(" R3: ") + in).substr(0, 30));
    EXPECT_EQ(MuteButtonLabel(v, t[0]), (std::string(" M1: ") + out).substr(0, 30));
    for (RECT* r : {&record->se_TextRect, &mute->se_TextRect}) *r = RECT{0, 0, 30, 12};
    EXPECT_EQ(RecordButtonLabel(t[0]), " R3") << "30 pixels: the short text";
    record->se_TextRect = savedRecord;
    mute->se_TextRect = savedMute;
  }
  // Resolving instead disarms them.
  for (size_t i = 0; i < 3; ++i) t[i]->si_RecDevice = 1;
  EXPECT_TRUE(ResolveInputConflicts(v, 1, t[2], REC_INPUT_LEFT, false));
  EXPECT_FALSE(t[0]->si_TrackFlags & TF_ARMED);
  EXPECT_FALSE(t[1]->si_TrackFlags & TF_ARMED);
  EXPECT_TRUE(t[2]->si_TrackFlags & TF_ARMED);
  for (SampleInfo* s : t) {
    s->si_TrackFlags &= ~(static_cast<DWORD>(TF_ARMED) | HF_MUTED | HF_SECOND_MUTE);
    GetTrackRouting(s)->tr_Target = 0;
    s->si_RecDevice = 0;
  }
}

TEST_F(ViewInputTest, TheRoutingAndRecordInputMenusListTheDevicesAndBusses) {
  ProjektInfo* v = Open(PROJECT_VIP, "routing");
  ASSERT_NE(v, nullptr);
  auto texts = [](HMENU m) {
    std::vector<std::string> r;
    for (int i = 0; i < GetMenuItemCount(m); ++i) {
      char t[160] = "";
      GetMenuString(m, static_cast<UINT>(i), t, sizeof t, MF_BYPOSITION);
      r.push_back(t);
    }
    return r;
  };
  ASSERT_GE(GetWaveOutDeviceCount(), 1);
  HMENU mix = BuildTrackRoutingMenu(v, 1);
  ASSERT_NE(mix, nullptr);
  std::vector<std::string> items = texts(mix);
  ASSERT_GE(items.size(), 3u);
  EXPECT_EQ(items[0], "Inactive");
  EXPECT_EQ(items[2].rfind(" 1.  ", 0), 0u) << items[2];
  EXPECT_EQ(GetMenuItemID(mix, 2), 34000u);
  EXPECT_EQ(g_RoutingTarget, 1);
  DestroyMenu(mix);

  // From the header: the devices, then the unnamed and named busses after
  // the current track.
  SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
  SampleInfo* third = NextEntry(NextEntry(t));
  SampleInfo* fourth = NextEntry(third);
  third->si_TrackKind |= ROUTE_IS_SUBMIX;
  fourth->si_TrackKind |= ROUTE_IS_SUBMIX;
  third->si_Name[0] = 0;
  std::strcpy(fourth->si_Name, "Drums");
  v->pi_CurrentTrack = 0;
  // The device the master plays on is marked in the header's menu only.
  MixerChannel* master = GetMixerChannel(v, 0);
  ASSERT_NE(master, nullptr);
  const LONG savedDevice = master->mc_Device;
  master->mc_Device = 0;
  HMENU header = BuildTrackRoutingMenu(v, -1);
  ASSERT_NE(header, nullptr);
  items = texts(header);
  ASSERT_GE(items.size(), 3u);
  const std::string stereoMaster = " \t(Stereo Master)";
  ASSERT_GT(items[0].size(), stereoMaster.size());
  EXPECT_EQ(items[0].substr(items[0].size() - stereoMaster.size()), stereoMaster) << items[0];
  if (GetWaveOutDeviceCount() > 1) {
    EXPECT_EQ(items[1].find("Stereo Master"), std::string::npos) << items[1];
  }
  mix = BuildTrackRoutingMenu(v, 1);
  EXPECT_EQ(texts(mix)[2].find("Stereo Master"), std::string::npos) << texts(mix)[2];
  DestroyMenu(mix);
  master->mc_Device = savedDevice;
  EXPECT_EQ(items[items.size() - 2], " 3: (Submix Bus 1)");
  EXPECT_EQ(items.back(), " 4: Drums");
  EXPECT_EQ(GetMenuItemID(header, GetMenuItemCount(header) - 1), 34801u);
  DestroyMenu(header);
  third->si_TrackKind &= ~static_cast<DWORD>(ROUTE_IS_SUBMIX);
  fourth->si_TrackKind &= ~static_cast<DWORD>(ROUTE_IS_SUBMIX);

  HMENU input = BuildRecordInputMenu();
  ASSERT_NE(input, nullptr);
  items = texts(input);
  ASSERT_GE(items.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(items.end() - 4, items.end()),
            (std::vector<std::string>{"Stereo", "Mono", "Left", "Right"}));
  DestroyMenu(input);
}


TEST(LevelEditor, DecibelsToFaderValues) {
  const struct {
    double db;
    LONG volume;
  } rows[] = {{0.0, 32767},
              {-6.0, static_cast<LONG>(std::trunc(std::pow(10.0, -0.3) * 65535.0)) - 32768},
              {6.0, static_cast<LONG>(std::trunc(std::pow(10.0, 0.3) * 65535.0)) - 32768},
              {-200.0, -32768},
              {100000.0, 98303},  // far above the fader: its top, not an overflow
              {20.0, 98303}};
  for (const auto& r : rows) EXPECT_EQ(VolumeFromDb(r.db), r.volume) << r.db;
  EXPECT_EQ(PanoramaFromDb(0.0), 0);
  EXPECT_EQ(PanoramaFromDb(-6.0), static_cast<LONG>(std::trunc(std::pow(10.0, -0.3) / 2 * 65535.0 - 32768)));
  EXPECT_EQ(PanoramaFromDb(6.0), static_cast<LONG>(std::trunc((1 - std::pow(10.0, -0.3) / 2) * 65535.0 - 32768)));
}

TEST_F(ViewInputTest, TheLevelEditorAppliesAtOnceAndEscapeRestores) {
  SetDrawFlags(DMF_HEADERS);
  // One track in a maximised window: its header row has room for the values.
  ProjektInfo* v = Open(PROJECT_VIP, "levels", 1);
  ASSERT_NE(v, nullptr);
  GetProjectFrame(v)->ActivateFrame(SW_SHOWMAXIMIZED);
  Pump();
  View(v)->LayoutProjectView();
  Pump();
  const std::vector<TrackHeaderControls>& headers = View(v)->TrackHeaders();
  ASSERT_FALSE(headers.empty());
  const HeaderButton& value = headers[0].th_Controls[TC_VOLUME_VALUE];
  ASSERT_GT(value.hb_Height, 0);
  SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
  t->si_Volume = 1000;
  const POINT on{value.hb_X + value.hb_Width / 2, value.hb_Y + value.hb_Height / 2};
  LONG kind = -1;
  ASSERT_EQ(LevelDisplayAt(View(v), on, &kind), 0);
  EXPECT_EQ(kind, LEVEL_VOLUME);
  Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, on);
  CWnd* edit = GetOpenLevelEditor();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetOpenLevelTrack(), t);
  auto type = [&](const char* text) {
    edit->SendMessage(EM_SETSEL, 0, -1);
    for (const char* c = text; *c; ++c) edit->SendMessage(WM_CHAR, static_cast<WPARAM>(*c), 1);
  };
  type("0");
  EXPECT_EQ(t->si_Volume, 32767);
  type("-6");
  EXPECT_EQ(t->si_Volume, VolumeFromDb(-6.0));
  // Escape gives back the volume from before the editor opened.
  edit->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  EXPECT_EQ(GetOpenLevelEditor(), nullptr);
  EXPECT_EQ(t->si_Volume, 1000);
  // Enter keeps the typed value.
  ASSERT_TRUE(OpenTrackLevelEditor(v, 0, LEVEL_VOLUME));
  edit = GetOpenLevelEditor();
  type("0");
  edit->SendMessage(WM_KEYDOWN, VK_RETURN, 1);
  Pump();
  EXPECT_EQ(GetOpenLevelEditor(), nullptr);
  EXPECT_EQ(t->si_Volume, 32767);
  // The command opens the editor over the current track's panorama.
  RunProjectCommand(v, 33896);
  ASSERT_NE(GetOpenLevelEditor(), nullptr);
  EXPECT_EQ(GetOpenLevelTrack(), t);
  GetOpenLevelEditor()->SendMessage(WM_KEYDOWN, VK_ESCAPE, 1);
  Pump();
  EXPECT_EQ(GetOpenLevelEditor(), nullptr);
}

TEST(ViewMenus, TheTransportMenuChecksTheUnitsItem) {
  const struct {
    LONG unit;
    UINT id;
  } rows[] = {{1, 32884},  {2, 32885},  {6, 32889},  {7, 33152},  {9, 33505}, {10, 33586}, {11, 33587},
              {17, 33673}, {12, 32886}, {14, 32886}, {16, 32886}, {3, 0},     {18, 0},     {0, 0}};
  for (const auto& r : rows) EXPECT_EQ(TransportUnitCommand(r.unit), r.id) << r.unit;
}

}  // namespace

namespace {

// A right double click on a track's record or mute button steps its record
// or play device, wrapping after the last; elsewhere it changes neither.
TEST_F(ViewInputTest, ARightDoubleClickOnTheHeaderButtonsStepsTheDevices) {
  SetDrawFlags(DMF_HEADERS);
  ProjektInfo* v = Open(PROJECT_VIP, "devices", 1);
  ASSERT_NE(v, nullptr);
  GetProjectFrame(v)->ActivateFrame(SW_SHOWMAXIMIZED);
  Pump();
  View(v)->LayoutProjectView();
  Pump();
  const std::vector<TrackHeaderControls>& headers = View(v)->TrackHeaders();
  ASSERT_FALSE(headers.empty());
  SampleInfo* t = FirstEntry<SampleInfo>(&v->pi_Channels);
  auto centre = [&](int control) {
    const HeaderButton& b = View(v)->TrackHeaders()[0].th_Controls[control];
    return POINT{b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2};
  };
  ASSERT_GT(headers[0].th_Controls[TC_RECORD].hb_Height, 0);
  ASSERT_GT(headers[0].th_Controls[TC_MUTE].hb_Height, 0);
  const LONG inputs = GetWaveInDeviceCount(), outputs = GetWaveOutDeviceCount();
  ASSERT_GE(inputs, 1);
  ASSERT_GE(outputs, 1);
  t->si_RecDevice = inputs - 1;
  Mouse(v, WM_RBUTTONDBLCLK, MK_RBUTTON, centre(TC_RECORD));
  EXPECT_EQ(t->si_RecDevice, 0) << "past the last input device it wraps to the first";
  GetTrackRouting(t)->tr_Target = 0;
  Mouse(v, WM_RBUTTONDBLCLK, MK_RBUTTON, centre(TC_MUTE));
  EXPECT_EQ(GetTrackOutputDevice(t), outputs > 1 ? 1 : 0);
  EXPECT_EQ(t->si_RecDevice, 0) << "the mute button leaves the input alone";
  const LONG output = GetTrackOutputDevice(t);
  Mouse(v, WM_RBUTTONDBLCLK, MK_RBUTTON, At(v, 0.5));
  EXPECT_EQ(GetTrackOutputDevice(t), output);
  EXPECT_EQ(t->si_RecDevice, 0);
  const struct {
    LONG current, count, next;
  } steps[] = {{0, 4, 1}, {2, 4, 3}, {3, 4, 0}, {7, 4, 0}, {-1, 4, 0}, {0, 1, 0}, {0, 0, -1}};
  for (const auto& s : steps) EXPECT_EQ(NextDeviceIndex(s.current, s.count), s.next) << s.current << " of " << s.count;
}

}  // namespace

namespace {

// "Font for Time Display...": the display opens, the face confirmed in the
// font dialog becomes its font at 1.4 times the row height and the
// setting's face; Cancel keeps the font.
TEST_F(ViewInputTest, TheTimeDisplayTakesTheFontChosenInTheFontDialog) {
  CloseTimeDisplay();
  const ProgramSettings saved = g_Settings;
  std::string chosen;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [&](HWND d) {
    HWND list = GetDlgItem(d, IDC_FONT_FACES);
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    const WPARAM other = at == 0 ? 1 : 0;
    char face[64] = "";
    SendMessage(list, LB_GETTEXT, other, reinterpret_cast<LPARAM>(face));
    chosen = face;
    SendMessage(list, LB_SETCURSEL, other, 0);
    host::test::ClickButton(d, IDOK);
  });
  RunFrameCommand(33141);
  CWnd* display = GetTimeDisplayWindow();
  ASSERT_NE(display, nullptr) << "the command opens the display first";
  ASSERT_FALSE(chosen.empty());
  EXPECT_STREQ(TimeDisplayFont().lfFaceName, chosen.c_str());
  EXPECT_STREQ(g_Settings.TimeWindowFontName, chosen.c_str());
  CRect c;
  display->GetClientRect(&c);
  EXPECT_EQ(TimeDisplayFont().lfHeight, static_cast<LONG>(c.Height() * 1.4 / TimeDisplayRowCount()));
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) { host::test::ClickButton(d, IDCANCEL); });
  RunFrameCommand(33141);
  EXPECT_STREQ(TimeDisplayFont().lfFaceName, chosen.c_str());
  CloseTimeDisplay();
  g_Settings = saved;
}

}  // namespace
