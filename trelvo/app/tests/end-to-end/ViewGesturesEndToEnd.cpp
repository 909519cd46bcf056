// The running application on a real X display (run by
// view-gestures-end-to-end.sh under Xvfb): a wave file opened in a window
// beside a virtual project's window, both worked with X events from
// xdotool. On the wave window: the display's zoom buttons, a ruler press
// dragged down (the section zooms), the value bar clicked below its thumb
// and the scroll bar's thumb double-clicked (the whole file). A range marked
// with the mouse is carried out of the wave window onto a track of the
// virtual project, which is then played on the file device (the script
// checks that the range sounds at the drop), and once more onto the main
// window's free area, where it becomes a new virtual project "Untitled". On
// the virtual project's ruler a marker is dragged ("Move Markers") and, in
// the marker erase mode chosen on the mouse mode toolbar, erased. The wave
// display's horizontal menu button opens its menu, whose Show All is picked
// by keys; a double click on the project's ruler marks the span between two
// markers, one on a header fader's knob sets the track to unity.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "host/afx/Afx.h"
#include "host/kernel/Modules.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/MediaOpen.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/ProjectWindows.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {

constexpr LONG kRate = 44100;

std::string NewestUndo(ProjektInfo* p) {
  ProjektInfo* newest = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots);
  if (!newest) return "";
  const std::string text = newest->pi_UndoText;
  return text.substr(0, text.find('\t'));
}

POINT Centre(const HeaderButton& b) { return POINT{b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2}; }

LONG Span(const DisplayInfo& d) { return d.di_LastSample - d.di_FirstSample; }

// A point of a view's client area on the screen: the program's screen
// coordinates are the X server's root coordinates.
POINT Screen(CVex4View* view, POINT client) {
  ClientToScreen(view->m_hWnd, &client);
  return client;
}

// The pointer to a point of the screen.
std::string To(POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y); }

// The program's pop-up menus on the screen.
int ShownPopups() {
  int n = 0;
  for (HWND w = FindWindowEx(nullptr, nullptr, "#32768", nullptr); w; w = FindWindowEx(nullptr, w, "#32768", nullptr))
    if (IsWindowVisible(w)) ++n;
  return n;
}

// Polls `done` from the user's thread, `seconds` at most.
template <typename F>
bool WaitFor(F done, int seconds = 10) {
  for (int i = 0; i < seconds * 20 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return done();
}

// Steps of a hand's drag from a to b (the button held).
bool DragThrough(POINT a, POINT b, int steps) {
  for (int i = 1; i <= steps; ++i) {
    if (!Xdo(To(POINT{a.x + (b.x - a.x) * i / steps, a.y + (b.y - a.y) * i / steps}))) return false;
    Settle();
  }
  return true;
}

class ViewGestures : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Settings.MouseMode = MOUSE_OBJECTS;
    g_Settings.MouseModeWave = MOUSE_RANGES;
    LONG code = 0;
    wave_ = OpenMediaFile((gWork + "/a.wav").c_str(), 1, 1, nullptr, &code, 0);
    ASSERT_NE(wave_, nullptr) << code;
    ASSERT_EQ(wave_->pi_Type, PROJECT_WAVE);
    vip_ = NewStereoVip("target.vip", 6);
    ASSERT_NE(vip_, nullptr);
    ASSERT_NE(CreateProjectWindow(vip_), nullptr);
    // The wave window at the top left, the project's at the top right, the
    // lower part of the main window free.
    RECT area{};
    GetClientRect(GetParent(GetProjectFrame(vip_)->m_hWnd), &area);
    const int half = (area.right - area.left) / 2, height = (area.bottom - area.top) * 3 / 5;
    GetProjectFrame(wave_)->MoveWindow(0, 0, half - 10, height);
    GetProjectFrame(vip_)->MoveWindow(half + 10, 0, half - 10, height);
    Settle();
    wv_ = GetProjectView(wave_);
    vv_ = GetProjectView(vip_);
    ASSERT_TRUE(wv_ && vv_);
    wv_->LayoutProjectView();
    vv_->LayoutProjectView();
    Settle();
    w_ = XWindow{Capture("xdotool search --name 'Quarn' | head -1")};
    ASSERT_FALSE(w_.id.empty()) << "no X window shows the main frame";
    Xdo("windowactivate --sync " + w_.id);
    Settle();
  }

  void TearDown() override {
    ResetArrangeHover();
    // Every project window closes unchanged: the wave file, the target and
    // what the drops made.
    std::vector<ProjektInfo*> open;
    for (ListHeader* list : {&g_GlobalInfo->gi_Vips, &g_GlobalInfo->gi_WaveProjects})
      for (auto* p = FirstEntry<ProjektInfo>(list); p; p = NextEntry(p))
        if (GetProjectFrame(p)) open.push_back(p);
    for (ProjektInfo* p : open) {
      if (!IsValidVip(p) && !IsValidWaveProject(p)) continue;
      p->pi_Changes = 0;
      p->pi_Edited = 0;
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
      host::test::TakeMessageBoxRecords();
      Settle();
    }
  }

  const DisplayInfo& Lane(ProjektInfo* p, int track = 0) { return Track(p, track)->si_Displays[0]; }
  POINT OnLane(ProjektInfo* p, LONG at, int track = 0) {
    const DisplayInfo& d = Lane(p, track);
    return Screen(GetProjectView(p), POINT{SampleToPixel(&d, at), d.di_Top + d.di_Height / 2});
  }
  POINT OnRuler(ProjektInfo* p, LONG at) {
    const RECT r = GetRulerRect(p, 0);
    return Screen(GetProjectView(p), POINT{SampleToPixel(&Lane(p), at), r.top + 3});
  }
  bool Click(POINT at, int repeat = 1) {
    const std::string times = repeat > 1 ? " --repeat " + std::to_string(repeat) + " --delay 60" : "";
    return Xdo(To(at) + " click" + times + " 1");
  }

  ProjektInfo* wave_ = nullptr;
  ProjektInfo* vip_ = nullptr;
  CVex4View* wv_ = nullptr;
  CVex4View* vv_ = nullptr;
  XWindow w_;
};

TEST_F(ViewGestures, TheWaveWindowsButtonsRulerAndBarsZoomAndScroll) {
  const LONG length = wave_->pi_Length;
  ASSERT_EQ(Span(Lane(wave_)), length);
  Shot("wave-window.png");
  // The horizontal zoom-in button halves the section.
  ASSERT_TRUE(Click(Screen(wv_, Centre(wv_->DisplayControlsOf(0).dc_Zoom[2]))));
  ASSERT_TRUE(PumpUntil([&] { return Span(Lane(wave_)) == length / 2; })) << Span(Lane(wave_));
  // A ruler press dragged 44 pixels down zooms in by e to the power -1.2.
  const LONG before = Span(Lane(wave_));
  const POINT press = OnRuler(wave_, Lane(wave_).di_FirstSample + before / 2);
  ASSERT_TRUE(Xdo(To(press) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(DragThrough(press, POINT{press.x, press.y + 44}, 4));
  const double wanted = before * std::exp(-1.2);
  EXPECT_TRUE(PumpUntil([&] { return std::fabs(Span(Lane(wave_)) - wanted) <= 2.0; }))
      << Span(Lane(wave_)) << " instead of " << wanted;
  Shot("ruler-zoom.png");
  ASSERT_TRUE(Xdo("mouseup 1"));
  Settle();
  // The vertical zoom-in button, then a click below the value bar's thumb:
  // the shown values go down by a page.
  ASSERT_TRUE(Click(Screen(wv_, Centre(wv_->DisplayControlsOf(0).dc_Zoom[0]))));
  ASSERT_TRUE(PumpUntil([&] { return Lane(wave_).di_TopValue < 32000; }));
  const float top = Lane(wave_).di_TopValue;
  const RECT vbar = GetVScrollBarRect(wave_, 0);
  ASSERT_GT(vbar.bottom - vbar.top, 20);
  ASSERT_TRUE(Click(Screen(wv_, POINT{(vbar.left + vbar.right) / 2, vbar.bottom - 2})));
  EXPECT_TRUE(PumpUntil([&] { return Lane(wave_).di_TopValue < top; })) << Lane(wave_).di_TopValue;
  Shot("value-bar.png");
  // A double click on the scroll bar's thumb shows the whole file.
  const RECT bar = GetHScrollBarRect(wave_, 0);
  const LONG thumb = bar.left + static_cast<LONG>(static_cast<LONGLONG>(bar.right - bar.left) *
                                                  (Lane(wave_).di_FirstSample + Span(Lane(wave_)) / 2) / length);
  ASSERT_TRUE(Click(Screen(wv_, POINT{thumb, (bar.top + bar.bottom) / 2}), 2));
  EXPECT_TRUE(PumpUntil([&] { return Span(Lane(wave_)) == length; })) << Span(Lane(wave_));
  Shot("whole-file.png");
}

TEST_F(ViewGestures, AWaveRangeDraggedOntoAVirtualProjectPlaysThereAndOntoTheFreeAreaMakesANewOne) {
  // A range of 0.5 s .. 1.5 s marked with the mouse.
  const POINT from = OnLane(wave_, kRate / 2), to = OnLane(wave_, kRate * 3 / 2);
  ASSERT_TRUE(Xdo(To(from) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(DragThrough(from, to, 4));
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return !IsRangeDragRunning(); }));
  const LONG left = wave_->pi_RangeInfo.ri_Left, right = wave_->pi_RangeInfo.ri_Right;
  ASSERT_LT(left, right);
  EXPECT_NEAR(left, kRate / 2, Span(Lane(wave_)) / Lane(wave_).di_Width + 1);
  // Grabbed in the middle, carried down out of the window onto the free
  // area, then up onto the project's second track at 2 s.
  const POINT grab = OnLane(wave_, (left + right) / 2);
  RECT waveFrame{};
  GetWindowRect(GetProjectFrame(wave_)->m_hWnd, &waveFrame);
  const POINT below{grab.x, waveFrame.bottom + 40};
  const POINT drop = OnLane(vip_, 2 * kRate, 1);
  ASSERT_TRUE(Xdo(To(grab) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(DragThrough(grab, below, 4));
  EXPECT_TRUE(PumpUntil([&] { return IsRangeDropRunning(); })) << "the drag did not leave the window";
  ASSERT_TRUE(DragThrough(below, drop, 6));
  EXPECT_TRUE(PumpUntil([&] { return GetDropFeedback().target == vip_; })) << "no drop marks over the project";
  Shot("range-drop-feedback.png");
  const LONG at = GetDropFeedback().start;
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return FirstEntry<PlayListEntry>(&Track(vip_, 1)->si_Objects) != nullptr; }));
  Settle();
  Shot("range-dropped.png");
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(vip_, 1)->si_Objects);
  EXPECT_EQ(o->ple_StartZeit, at);
  EXPECT_NEAR(at, 2 * kRate, Span(Lane(vip_, 1)) / Lane(vip_, 1).di_Width + 1);
  EXPECT_EQ(o->ple_SourceStart, left);
  EXPECT_EQ(o->ple_SourceEnd, right);
  EXPECT_EQ(NewestUndo(vip_), "Drag and Drop");
  EXPECT_FALSE(IsRangeDropRunning());

  // Played from the start on the file device.
  const std::string out = gWork + "/out.wav";
  std::remove(out.c_str());
  vip_->pi_RangeInfo.ri_Left = vip_->pi_RangeInfo.ri_Right = 0;
  ActivateProject(vip_, 0x3);
  Settle();
  ASSERT_TRUE(Xdo("key --window " + w_.id + " shift+space"));
  ASSERT_TRUE(PumpUntil([&] { return PlayedOut(out); }, 60));
  {
    std::ofstream f(gWork + "/dropped.txt");
    f << o->ple_StartZeit << " " << o->ple_SourceStart << " " << (o->ple_SourceEnd - o->ple_SourceStart) << "\n";
  }

  // Carried onto the main window's free area: a new project "Untitled".
  const POINT again = OnLane(wave_, (left + right) / 2);
  ASSERT_TRUE(Xdo(To(again) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(DragThrough(again, below, 4));
  ASSERT_TRUE(PumpUntil([&] { return IsRangeDropRunning(); }));
  ASSERT_TRUE(Xdo("mouseup 1"));
  ProjektInfo* made = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (auto* v = FirstEntry<ProjektInfo>(&g_GlobalInfo->gi_Vips); v; v = NextEntry(v))
      if (std::strncmp(v->pi_Name, "Untitled", 8) == 0) made = v;
    return made != nullptr;
  })) << "no new project";
  Settle();
  EXPECT_EQ(made->pi_Length, right - left);
  PlayListEntry* first = FirstEntry<PlayListEntry>(&Track(made, 0)->si_Objects);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->ple_StartZeit, 0);
  EXPECT_EQ(first->ple_SourceStart, left);
  EXPECT_FALSE(Capture("xdotool search --name 'Untitled' | head -1").empty()) << "its window is not shown";
  Shot("untitled.png");
}

TEST_F(ViewGestures, AMarkerIsDraggedOnTheRulerAndErasedInTheMarkerEraseMode) {
  EntryDesc d{};
  d.ed_Start = d.ed_End = kRate;
  d.ed_Lower = -30000;
  d.ed_Upper = 30000;
  d.ed_Name = "1";
  PlayListEntry* m = NewCursorEntry(vip_, &d);
  ASSERT_NE(m, nullptr);
  RedrawTimeRulers(vip_);
  Settle();
  const POINT grab = OnRuler(vip_, kRate), to = OnRuler(vip_, 3 * kRate);
  ASSERT_TRUE(Xdo(To(grab) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(DragThrough(grab, to, 5));
  ASSERT_TRUE(Xdo("mouseup 1"));
  EXPECT_TRUE(PumpUntil([&] { return NewestUndo(vip_) == "Move Markers"; })) << NewestUndo(vip_);
  EXPECT_NEAR(m->ple_StartZeit, 3 * kRate, Span(Lane(vip_)) / Lane(vip_).di_Width + 1);
  Shot("marker-moved.png");

  // The marker erase mode's button on the mouse mode toolbar.
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  ASSERT_NE(frame, nullptr);
  auto* bar = dynamic_cast<CToolBar*>(frame->GetControlBar(ID_BAR_MOUSEMODE));
  ASSERT_NE(bar, nullptr);
  const int index = static_cast<int>(bar->SendMessage(TB_COMMANDTOINDEX, 33758));
  ASSERT_GE(index, 0) << "the toolbar has no marker erase button";
  RECT r{};
  bar->GetItemRect(index, &r);
  POINT button{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ::ClientToScreen(bar->m_hWnd, &button);
  ASSERT_TRUE(Click(button));
  ASSERT_TRUE(PumpUntil([&] { return g_Settings.MouseMode == 16384; })) << g_Settings.MouseMode;
  Settle();
  ASSERT_TRUE(Click(OnRuler(vip_, m->ple_StartZeit)));
  EXPECT_TRUE(PumpUntil([&] { return FirstEntry<PlayListEntry>(&vip_->pi_Markers) == nullptr; }))
      << "the marker is still there";
  EXPECT_EQ(NewestUndo(vip_), "Remove Marker");
  Settle();
  Shot("marker-erased.png");
  g_Settings.MouseMode = MOUSE_OBJECTS;
}

TEST_F(ViewGestures, TheZoomMenuButtonRulerDoubleClickAndAHeaderFaderDoubleClickWork) {
  const LONG length = wave_->pi_Length;
  // Zoomed in, then Show All from the menu of the wave display's horizontal
  // menu button. The menu runs its own loop on this thread; the user's side
  // runs beside it.
  ASSERT_TRUE(Click(Screen(wv_, Centre(wv_->DisplayControlsOf(0).dc_Zoom[2]))));
  ASSERT_TRUE(PumpUntil([&] { return Span(Lane(wave_)) == length / 2; })) << Span(Lane(wave_));
  const HeaderButton* menu = nullptr;
  for (const HeaderButton& b : wv_->DisplayControlsOf(0).dc_Scales)
    if (b.hb_Element == SKIN_HZOOMMENU_BUTTON) menu = &b;
  ASSERT_NE(menu, nullptr);
  const POINT onMenu = Screen(wv_, Centre(*menu));
  bool shown = false;
  std::thread user([&] {
    Click(onMenu);
    shown = WaitFor([] { return ShownPopups() == 1; });
    Shot("zoom-menu.png");
    // "Show All" is the thirteenth item.
    for (int i = 0; i < 13; ++i) Xdo("key Down");
    Xdo("key Return");
  });
  const bool whole = PumpUntil([&] { return Span(Lane(wave_)) == length; }, 20);
  user.join();
  EXPECT_TRUE(shown) << "the menu button opened no menu";
  EXPECT_TRUE(whole) << "Show All did not show the whole file: " << Span(Lane(wave_));
  Settle();

  // A double click on the project's ruler between two markers marks the
  // span between them.
  for (LONG at : {kRate, 3 * kRate}) {
    EntryDesc d{};
    d.ed_Start = d.ed_End = at;
    d.ed_Name = at == kRate ? "1" : "2";
    ASSERT_NE(NewCursorEntry(vip_, &d), nullptr);
  }
  RedrawTimeRulers(vip_);
  Settle();
  ASSERT_TRUE(Click(OnRuler(vip_, 2 * kRate), 2));
  EXPECT_TRUE(PumpUntil([&] {
    return vip_->pi_RangeInfo.ri_Left == kRate && vip_->pi_RangeInfo.ri_Right == 3 * kRate;
  })) << vip_->pi_RangeInfo.ri_Left << " .. " << vip_->pi_RangeInfo.ri_Right;
  Settle();
  Shot("marker-span.png");

  // A double click on the knob of the first track's volume fader sets the
  // track to unity and marks the project changed.
  Track(vip_, 0)->si_Volume = 10000;
  vip_->pi_Changes = 0;
  vv_->LayoutProjectView();
  vv_->Invalidate();
  Settle();
  ASSERT_FALSE(vv_->TrackHeaders().empty());
  const HeaderButton& fader = vv_->TrackHeaders()[0].th_Controls[TC_VOLUME];
  ASSERT_GT(fader.hb_Height, 0) << "the header shows no volume fader";
  LONG knobLeft = 0, knobRight = 0;
  SliderKnob(fader, &knobLeft, &knobRight);
  ASSERT_TRUE(Click(Screen(vv_, POINT{(knobLeft + knobRight) / 2, fader.hb_Y + fader.hb_Height / 2}), 2));
  EXPECT_TRUE(PumpUntil([&] { return Track(vip_, 0)->si_Volume == 32767; })) << Track(vip_, 0)->si_Volume;
  EXPECT_GT(vip_->pi_Changes, 0);
  Settle();
  Shot("fader-reset.png");
}

}  // namespace
