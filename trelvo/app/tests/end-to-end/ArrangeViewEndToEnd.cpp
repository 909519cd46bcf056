// The running application on a real X display (run by
// arrange-view-end-to-end.sh under Xvfb, bare or with openbox): a virtual
// project of two tracks with crossfaded, selected, locked and grouped
// objects, two markers and a range is shown in its window and captured as
// $E2E_WORK/view.png; then the display's own scroll bar is dragged with the
// mouse (X events by xdotool) and must scroll the section, captured as
// $E2E_WORK/scrolled.png, and a press held beside its thumb must scroll on
// until released; with one track shown a click on the vertical bar pages
// to the other. The script checks the captures' colours.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "host/afx/Afx.h"
#include "host/base/Strings.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Modules.h"
#include "host/user/MessageQueue.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/end-to-end/RunningApplication.h"
#include "trelvo/app/tests/end-to-end/ArrangementSupport.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/app/ViewTips.h"
#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/ToolTip.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/Envelopes.h"
#include "trelvo/arrange/ObjectPositions.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/engine/PlaybackControl.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/SplashWindow.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/OpenWaveProject.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

CVex4App gApp;

namespace {


std::string Move(POINT p) { return "mousemove " + std::to_string(p.x) + " " + std::to_string(p.y); }


PlayListEntry* Place(ProjektInfo* wave, SampleInfo* track, LONG start, LONG end, LONG sourceStart, DWORD flags,
                     const char* name) {
  PlayListEntry* o = CreatePlayListEntry("E2E", __LINE__);
  if (!o) return nullptr;
  o->ple_PI = wave;
  o->ple_SI = FirstEntry<SampleInfo>(&wave->pi_Channels);
  o->ple_StartZeit = start;
  o->ple_EndZeit = end;
  o->ple_SourceStart = sourceStart;
  o->ple_SourceEnd = sourceStart + (end - start);
  o->ple_RightBorder = o->ple_SourceEnd;
  o->ple_TimeStamp = -1;
  o->ple_Flags = flags;
  std::strcpy(o->ple_Name, name);
  LockSample(o->ple_SI);
  InsertObjectSorted(o, track);
  return o;
}

TEST(ArrangeViewEndToEnd, AProjectWindowShowsItsPictureAndItsScrollBarScrolls) {
  const std::string wav = gWork + "/in.wav";
  ProjektInfo* wave = LoadWaveProject(wav.c_str(), nullptr, OPEN_WAVE_FILE, 1, nullptr, nullptr, nullptr, 0);
  ASSERT_NE(wave, nullptr);
  constexpr LONG kRate = 44100;
  ProjektInfo* vip = NewStereoVip("picture.vip", 8);
  ASSERT_NE(vip, nullptr);
  // Track 1: "Verse" crossfades into "Chorus" (selected); track 2: "Bass",
  // locked, in group 3, its left side muted.
  PlayListEntry* verse = Place(wave, Track(vip, 0), 0, 3 * kRate, 0, 0, "Verse");
  PlayListEntry* chorus = Place(wave, Track(vip, 0), 5 * kRate / 2, 6 * kRate, kRate / 2, OF_CROSSFADE | OF_SELECTED,
                                "Chorus");
  PlayListEntry* bass = Place(wave, Track(vip, 1), kRate, 5 * kRate, 0, OF_LOCKED | OF_MUTE_LEFT, "Bass");
  ASSERT_TRUE(verse && chorus && bass);
  verse->ple_FadeOutLength = kRate / 2;
  chorus->ple_FadeInLength = kRate / 2;
  bass->ple_Group = 3;
  bass->ple_FadeInLength = kRate / 4;
  for (int t = 0; t < 2; ++t) UpdateTrackOverlaps(vip, Track(vip, t));
  for (auto [at, name] : {std::pair<LONG, const char*>{kRate / 2, "Intro"}, {4 * kRate, "Drop"}}) {
    EntryDesc d{};
    d.ed_Start = d.ed_End = at;
    d.ed_Name = name;
    ASSERT_NE(NewCursorEntry(vip, &d), nullptr);
  }
  ASSERT_NE(CreateProjectWindow(vip), nullptr);
  // The range over both tracks (the new window starts at a cursor at 0).
  vip->pi_RangeInfo.ri_Left = 6 * kRate + kRate / 4;
  vip->pi_RangeInfo.ri_Right = 7 * kRate;
  vip->pi_RangeInfo.ri_StartChannel = 0;
  vip->pi_RangeInfo.ri_EndChannel = 1;
  struct Unchanged {
    ProjektInfo* p;
    ~Unchanged() {
      p->pi_Changes = 0;
      p->pi_Edited = 0;
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
      host::test::TakeMessageBoxRecords();
    }
  } unchanged{vip};
  CVex4View* view = GetProjectView(vip);
  ASSERT_NE(view, nullptr);
  if (CFrameWnd* frame = GetProjectFrame(vip)) frame->ShowWindow(SW_MAXIMIZE);
  view->LayoutProjectView();
  view->Invalidate(FALSE);
  // The start-up picture (shown where the skins' folder lies beside the
  // program) closes after its second; until then it covers the middle of
  // the screen, where the scroll bar is pressed below.
  ASSERT_TRUE(PumpUntil([] { return GetSplashWindow() == nullptr; })) << "the start-up picture stayed";
  Settle();
  XWindow w{XWindowTitled("picture")};
  ASSERT_FALSE(w.id.empty()) << "no X window shows the project";
  Xdo("windowactivate --sync " + w.id);
  Settle();
  view->Invalidate(FALSE);
  Settle();
  std::system(("import -window root '" + gWork + "/view.png' >/dev/null 2>&1").c_str());
  // A run that only wants the picture (the arrangement skin's check) ends here.
  if (std::getenv("E2E_PICTURE_ONLY")) return;

  // Resting on "Verse" brings up its two-line tip (extended tips on); the
  // box is captured as tip.png, then the mouse leaves the object and the
  // tip goes.
  g_Settings.Flags2 &= ~kFlags2NoToolTips;
  g_Settings.Flags3 &= ~DWORD{0x8000000};
  {
    const DisplayInfo& lane = Track(vip, 0)->si_Displays[0];
    POINT rest{SampleToPixel(&lane, kRate), lane.di_Top + lane.di_Height / 2};
    ClientToScreen(view->m_hWnd, &rest);
    ASSERT_TRUE(Xdo(Move(POINT{rest.x - 3, rest.y})));
    Settle();
    ASSERT_TRUE(Xdo(Move(rest)));
    CToolTip* tip = nullptr;
    ASSERT_TRUE(PumpUntil([&] {
      tip = GetViewToolTip(view, false);
      return tip && tip->IsTipShown() && tip->GetTipText().find('\n') != std::string::npos;
    })) << "no two-line tip came up over the object";
    RECT box{};
    GetWindowRect(tip->m_hWnd, &box);
    std::ofstream(gWork + "/tip.txt") << box.left << " " << box.top << " " << box.right - box.left << " "
                                        << box.bottom - box.top << "\n";
    Settle();
    std::system(("import -window root '" + gWork + "/tip.png' >/dev/null 2>&1").c_str());
    // An empty spot of the second track (before "Bass") has no tip.
    const DisplayInfo& below = Track(vip, 1)->si_Displays[0];
    POINT empty{SampleToPixel(&below, kRate / 2), below.di_Top + below.di_Height / 2};
    ClientToScreen(view->m_hWnd, &empty);
    ASSERT_TRUE(Xdo(Move(empty)));
    ASSERT_TRUE(PumpUntil([&] { return !tip->IsTipShown(); })) << "the tip stayed after the mouse left the object";
  }
  // View "Volume Scale" labels the lanes in dB; picked again it goes.
  view->SendMessage(WM_COMMAND, kVolumeScaleCommand, 0);
  ASSERT_EQ(vip->pi_VolumeScale, 1);
  Settle();
  std::system(("import -window root '" + gWork + "/volume.png' >/dev/null 2>&1").c_str());
  view->SendMessage(WM_COMMAND, kVolumeScaleCommand, 0);
  ASSERT_EQ(vip->pi_VolumeScale, 0);
  Settle();

  // Zoom in so that the thumb can move, then drag it to the right by 100
  // pixels: the section follows.
  DisplayInfo& first = Track(vip, 0)->si_Displays[0];
  for (int t = 0; t < 2; ++t) {
    Track(vip, t)->si_Displays[0].di_FirstSample = 0;
    Track(vip, t)->si_Displays[0].di_LastSample = 2 * kRate;
  }
  view->Invalidate(FALSE);
  Settle();
  const RECT bar = GetHScrollBarRect(vip, 0);
  ASSERT_GT(bar.right - bar.left, 200);
  const LONG before = first.di_FirstSample;
  // Screen coordinates of the program are those of the X root window.
  POINT grip{bar.left + 20, (bar.top + bar.bottom) / 2};
  ClientToScreen(view->m_hWnd, &grip);
  ASSERT_TRUE(Xdo(Move(grip) + " mousedown 1"));
  Settle();
  ASSERT_TRUE(Xdo(Move(POINT{grip.x + 50, grip.y})));
  Settle();
  ASSERT_TRUE(Xdo(Move(POINT{grip.x + 100, grip.y})));
  Settle();
  ASSERT_TRUE(Xdo("mouseup 1"));
  ASSERT_TRUE(PumpUntil([&] { return first.di_FirstSample > before; })) << "the thumb drag did not scroll";
  // The section kept its span and every track follows it.
  EXPECT_EQ(first.di_LastSample - first.di_FirstSample, 2 * kRate);
  EXPECT_EQ(Track(vip, 1)->si_Displays[0].di_FirstSample, first.di_FirstSample);
  std::ofstream(gWork + "/scrolled.txt") << first.di_FirstSample << "\n";

  // Held right of the thumb the bar scrolls a twelfth of the section at
  // once, again after half a second and then every 60 ms until released.
  const LONG held = first.di_FirstSample, step = (2 * kRate) / 12;
  POINT beside{bar.right - 10, (bar.top + bar.bottom) / 2};
  ClientToScreen(view->m_hWnd, &beside);
  ASSERT_TRUE(Xdo(Move(beside) + " mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return first.di_FirstSample >= held + 4 * step; }, 20)) << "the held press did not repeat";
  ASSERT_TRUE(Xdo("mouseup 1"));
  Settle();
  const LONG released = first.di_FirstSample;
  // The repeat's timer (60 ms) would have scrolled on within five turns.
  ASSERT_TRUE(PumpTimerTicks(60, 5));
  EXPECT_EQ(first.di_FirstSample, released) << "the scroll went on after the release";

  // With one of the two tracks shown a vertical bar appears; a click below
  // its thumb shows the next page of tracks.
  vip->pi_VisibleStartChannels[0] = 0;
  vip->pi_VisibleEndChannels[0] = 1;
  view->LayoutProjectView();
  view->Invalidate(FALSE);
  Settle();
  const RECT vbar = GetVScrollBarRect(vip, 0);
  ASSERT_GT(vbar.bottom - vbar.top, 20) << "no vertical scroll bar";
  std::system(("import -window root '" + gWork + "/vertical.png' >/dev/null 2>&1").c_str());
  POINT below{(vbar.left + vbar.right) / 2, vbar.bottom - 5};
  ClientToScreen(view->m_hWnd, &below);
  ASSERT_TRUE(Xdo(Move(below) + " click 1"));
  ASSERT_TRUE(PumpUntil([&] { return vip->pi_VisibleStartChannels[0] == 1; })) << "the vertical bar did not page";
  EXPECT_EQ(vip->pi_VisibleEndChannels[0], 2);
  Settle();
  std::system(("import -window root '" + gWork + "/scrolled.png' >/dev/null 2>&1").c_str());
}

}  // namespace
