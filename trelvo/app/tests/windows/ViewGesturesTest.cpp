// The mouse on a project window's rulers, scroll bars, display buttons and
// headers in the running application, headless: messages sent to the real
// view reach the ruler's zoom, scroll and marker gestures, the marker erase
// mode, the display buttons, the scroll bars' clicks, drags and double
// clicks, the double clicks on the rulers, tracks and header faders, and a
// wave project's range dragged onto a virtual project.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/ViewInput.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/DropFeedback.h"
#include "trelvo/arrange/HeaderControls.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeLists.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/GlobalInfo.h"
#include "trelvo/store/Lists.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/VipLinks.h"

namespace {

void Pump() { host::test::PumpUntilIdle(); }

constexpr LONG kLength = 441000;

class ViewGesturesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) savedWords_[i] = g_ObjectDefWords[i];
    savedMouseMode_ = g_Settings.MouseMode;
    savedWaveMode_ = g_Settings.MouseModeWave;
    g_Settings.MouseModeWave = MOUSE_RANGES;
    g_Settings.MouseMode = MOUSE_OBJECTS;
    SetDrawFlags(0);
    dir_ = host::test::MakeTempFolder("view-gestures") + "/";
  }
  void TearDown() override {
    host::SetKeyState(VK_MENU, false);
    ResetArrangeHover();
    for (ProjektInfo* p : opened_)
      if ((IsValidVip(p) || IsValidWaveProject(p)) && FindProjectDocument(p)) {
        p->pi_Edited = 0;
        p->pi_Changes = 0;
        GetProjectFrame(p)->SendMessage(WM_CLOSE, 0, 0);
        Pump();
      }
    host::test::TakeMessageBoxRecords();
    for (int i = 0; i < 4; ++i) g_ObjectDefWords[i] = savedWords_[i];
    g_Settings.MouseMode = savedMouseMode_;
    g_Settings.MouseModeWave = savedWaveMode_;
  }

  static void SetDrawFlags(DWORD flags) {
    for (DWORD& w : g_ObjectDefWords) w = flags;
  }

  // A RAM stereo wave project or a VIP of `tracks` stereo tracks (template
  // 1: two linked-pair mono tracks), 10 s at 44.1 kHz, in a maximised window.
  ProjektInfo* Open(LONG kind, const char* name, LONG tracks = 4, LONG templateIndex = 6) {
    ProjectParams p{};
    p.pp_Kind = kind;
    p.pp_Channels = kind == PROJECT_VIP ? tracks : 1;
    p.pp_Rate = 44100;
    p.pp_Sample.sp_Length = kLength;
    p.pp_Sample.sp_Bits = 16;
    p.pp_Sample.sp_CreationFlags = kind == PROJECT_VIP ? 0 : SI_RAM | SI_STEREO;
    if (kind == PROJECT_VIP) p.pp_TemplateIndex = templateIndex;
    std::strcpy(p.pp_Name, name);
    std::strcpy(p.pp_Folder, dir_.c_str());
    ProjektInfo* project = CreateProjekt(&p);
    if (!project || !CreateProjectWindow(project)) return nullptr;
    Pump();
    GetProjectFrame(project)->ActivateFrame(SW_SHOWMAXIMIZED);
    Pump();
    CVex4View* view = GetProjectView(project);
    if (!view) return nullptr;
    view->SetFocus();
    view->LayoutProjectView();
    Pump();
    opened_.push_back(project);
    return project;
  }

  static CVex4View* View(ProjektInfo* p) { return GetProjectView(p); }
  static SampleInfo* Track(ProjektInfo* p, int i) {
    SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels);
    for (int k = 0; k < i && t; ++k) t = NextEntry(t);
    return t;
  }
  static DisplayInfo& Display(ProjektInfo* p, int track = 0) { return Track(p, track)->si_Displays[0]; }
  static LONG Span(ProjektInfo* p) { return Display(p).di_LastSample - Display(p).di_FirstSample; }
  static void SetSection(ProjektInfo* p, LONG first, LONG last) {
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t)) {
      t->si_Displays[0].di_FirstSample = first;
      t->si_Displays[0].di_LastSample = last;
    }
    View(p)->Invalidate();
    Pump();
  }
  static void Mouse(ProjektInfo* p, UINT message, UINT keys, POINT at) {
    // A press comes where the pointer is: the drag's border scrolling on
    // the frame's timer reads the pointer, not the messages.
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDOWN) {
      POINT screen = at;
      ClientToScreen(View(p)->m_hWnd, &screen);
      SetCursorPos(screen.x, screen.y);
      Pump();
    }
    View(p)->SendMessage(message, keys, MAKELPARAM(at.x, at.y));
    Pump();
  }
  static void Click(ProjektInfo* p, POINT at, UINT keys = 0) {
    Mouse(p, WM_LBUTTONDOWN, MK_LBUTTON | keys, at);
    Mouse(p, WM_LBUTTONUP, keys, at);
  }
  // A point on the ruler of display 1 at sample `at`, in its upper or lower half.
  static POINT OnRuler(ProjektInfo* p, LONG at, bool upper) {
    const RECT r = GetRulerRect(p, 0);
    return POINT{SampleToPixel(&Display(p), at), upper ? r.top + 3 : r.bottom - 3};
  }
  static POINT InTrack(ProjektInfo* p, LONG at, int track = 0) {
    const DisplayInfo& d = Display(p, track);
    return POINT{SampleToPixel(&d, at), d.di_Top + d.di_Height / 2};
  }
  static POINT Centre(const HeaderButton& b) { return POINT{b.hb_X + b.hb_Width / 2, b.hb_Y + b.hb_Height / 2}; }
  static PlayListEntry* AddMarker(ProjektInfo* p, LONG at, const char* name, DWORD kinds = 0) {
    EntryDesc d{};
    d.ed_Start = d.ed_End = at;
    d.ed_Lower = -30000;
    d.ed_Upper = 30000;
    d.ed_Name = name;
    d.ed_AllowDuplicate = 1;
    PlayListEntry* m = NewCursorEntry(p, &d);
    if (m) m->ple_Flags |= kinds;
    return m;
  }
  static std::vector<std::string> MarkerNames(ProjektInfo* p) {
    std::vector<std::string> names;
    for (auto* m = FirstEntry<PlayListEntry>(&p->pi_Markers); m; m = NextEntry(m)) names.push_back(m->ple_Name);
    return names;
  }
  static std::string NewestUndo(ProjektInfo* p) {
    ProjektInfo* newest = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots);
    if (!newest) return "";
    const std::string text = newest->pi_UndoText;
    return text.substr(0, text.find('\t'));
  }
  static LONG Snapshots(ProjektInfo* p) {
    LONG n = 0;
    for (ProjektInfo* s = FirstEntry<ProjektInfo>(&p->pi_UndoSnapshots); s; s = NextEntry(s)) ++n;
    return n;
  }
  static LONG Objects(SampleInfo* t) {
    LONG n = 0;
    for (auto* o = FirstEntry<PlayListEntry>(&t->si_Objects); o; o = NextEntry(o)) ++n;
    return n;
  }

  std::vector<ProjektInfo*> opened_;
  std::string dir_;
  DWORD savedWords_[4]{};
  LONG savedMouseMode_ = 0, savedWaveMode_ = 0;
};

// ---- The ruler ----------------------------------------------------------------------------------

TEST_F(ViewGesturesTest, ARulerPressDraggedUpOrDownZoomsBeyondTwentyPixels) {
  ProjektInfo* w = Open(PROJECT_WAVE, "ruler-zoom");
  ASSERT_NE(w, nullptr);
  SetSection(w, 100000, 200000);
  const POINT press = OnRuler(w, 150000, true);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, press);
  // The locate press puts the cursor under the mouse; zooms keep its pixel.
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 150000;
  const LONG cursorX = SampleToPixel(&Display(w), 150000);
  struct Case {
    LONG dy;
    double span;
  } cases[] = {
      {20, 100000},                    // the dead zone
      {-20, 100000},
      {24, 100000 * std::exp(-0.2)},   // down zooms in
      {10, 100000},                    // back in the dead zone: the length of the press
      {-24, 100000 * std::exp(0.2)},   // up zooms out
      {27, 100000 * std::exp(-0.2)},   // four pixels per step
      {28, 100000 * std::exp(-0.4)},
      {400, 32},                       // never fewer than 32 samples
      {-400, kLength},                 // never more than the project
  };
  for (const Case& c : cases) {
    Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x, press.y + c.dy});
    EXPECT_NEAR(Span(w), c.span, 2.0) << c.dy;
    if (c.span > 1000 && c.span < kLength) {
      EXPECT_NEAR(SampleToPixel(&Display(w), 150000), cursorX, 1) << c.dy;
    }
  }
  EXPECT_EQ(Track(w, 0)->si_Displays[0].di_FirstSample, Display(w).di_FirstSample);
  Mouse(w, WM_LBUTTONUP, 0, POINT{press.x, press.y - 400});
  EXPECT_EQ(Span(w), kLength) << "a plain release keeps the zoom";

  // With Ctrl the zoom lasts only while the button is held.
  SetSection(w, 100000, 200000);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, press);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, POINT{press.x, press.y + 60});
  EXPECT_LT(Span(w), 50000);
  Mouse(w, WM_LBUTTONUP, MK_CONTROL, POINT{press.x, press.y + 60});
  EXPECT_NEAR(Span(w), 100000, 2);
}

TEST_F(ViewGesturesTest, AltOnTheRulerScrollsTheSectionWithTheMouseInsteadOfLocating) {
  ProjektInfo* w = Open(PROJECT_WAVE, "ruler-scroll");
  ASSERT_NE(w, nullptr);
  SetSection(w, 100000, 200000);
  const double perPixel = 100000.0 / Display(w).di_Width;
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 7;
  const POINT press = OnRuler(w, 150000, true);
  host::SetKeyState(VK_MENU, true);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, press);
  // Dragged 50 pixels to the left, the section follows the mouse: the
  // sample that was under it is under it again.
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x - 50, press.y});
  EXPECT_NEAR(Display(w).di_FirstSample, 100000 + 50 * perPixel, perPixel + 1);
  EXPECT_EQ(Span(w), 100000);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x, press.y});
  EXPECT_NEAR(Display(w).di_FirstSample, 100000, 2 * perPixel + 1);
  // Never before the project's start.
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{press.x + 2000, press.y});
  EXPECT_EQ(Display(w).di_FirstSample, 0);
  EXPECT_EQ(Span(w), 100000);
  Mouse(w, WM_LBUTTONUP, 0, POINT{press.x + 2000, press.y});
  host::SetKeyState(VK_MENU, false);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 7) << "the press located nothing";
}

TEST_F(ViewGesturesTest, AMarkerDraggedOnTheRulerMovesIsSortedInAndTakesOneUndoStep) {
  ProjektInfo* v = Open(PROJECT_VIP, "marker-drag");
  ASSERT_NE(v, nullptr);
  ASSERT_NE(AddMarker(v, 100000, "1"), nullptr);
  ASSERT_NE(AddMarker(v, 300000, "2"), nullptr);
  v->pi_Changes = 0;
  const LONG before = Snapshots(v);
  const POINT grab = OnRuler(v, 100000, true), to = OnRuler(v, 350000, true);
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, grab);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, POINT{(grab.x + to.x) / 2, grab.y});
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, to);
  PlayListEntry* moved = FindMarkerByName(v, "1");
  ASSERT_NE(moved, nullptr);
  const LONG at = PixelToSample(&Display(v), to.x);
  EXPECT_EQ(moved->ple_StartZeit, at);
  EXPECT_EQ(moved->ple_EndZeit, at);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, at);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, at);
  Mouse(v, WM_LBUTTONUP, 0, to);
  EXPECT_EQ(MarkerNames(v), (std::vector<std::string>{"2", "1"})) << "sorted in after the move";
  EXPECT_EQ(NewestUndo(v), "Move Markers");
  EXPECT_EQ(Snapshots(v), before + 1);
  EXPECT_GT(v->pi_Changes, 0);

  // A click that does not move it takes no step.
  const POINT still = OnRuler(v, at, true);
  Click(v, still);
  EXPECT_EQ(Snapshots(v), before + 1);
  EXPECT_EQ(moved->ple_StartZeit, at);

  // Locked markers, and a Shift press (which only extends the range to the
  // marker), leave it where it is.
  v->pi_Flags |= 0x400;
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON, still);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON, grab);
  Mouse(v, WM_LBUTTONUP, 0, grab);
  EXPECT_EQ(moved->ple_StartZeit, at);
  v->pi_Flags &= ~0x400;
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 20000;
  Mouse(v, WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, still);
  Mouse(v, WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, grab);
  Mouse(v, WM_LBUTTONUP, MK_SHIFT, grab);
  EXPECT_EQ(moved->ple_StartZeit, at);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 20000);
  EXPECT_EQ(v->pi_RangeInfo.ri_Right, at) << "Shift extends the range to the marker";

  // Before the view's drag delay has passed the marker stays, unless Alt
  // is held.
  const POINT other = OnRuler(v, 200000, true);
  ViewLButtonDown(v, still.x, still.y, MK_LBUTTON);
  ViewMouseMove(v, other.x, other.y, false, MK_LBUTTON, false, false);
  EXPECT_EQ(moved->ple_StartZeit, at);
  host::SetKeyState(VK_MENU, true);
  ViewMouseMove(v, other.x, other.y, false, MK_LBUTTON, false, false);
  host::SetKeyState(VK_MENU, false);
  EXPECT_EQ(moved->ple_StartZeit, PixelToSample(&Display(v), other.x));
  ViewLButtonUp(v, other.x, other.y, 0);
  ResetArrangeHover();
}

TEST_F(ViewGesturesTest, APressOnTheRulersUpperHalfLocatesAndTheDragTakesThePositionAlong) {
  ProjektInfo* w = Open(PROJECT_WAVE, "locate");
  ASSERT_NE(w, nullptr);
  const POINT press = OnRuler(w, 100000, true);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, press);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, PixelToSample(&Display(w), press.x));
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, w->pi_RangeInfo.ri_Left);
  const POINT to = OnRuler(w, 300000, true);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, to);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, PixelToSample(&Display(w), to.x));
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, w->pi_RangeInfo.ri_Left) << "a locate drag marks no range";
  Mouse(w, WM_LBUTTONUP, 0, to);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, PixelToSample(&Display(w), to.x));
  // The lower half marks a range in time instead.
  const POINT low = OnRuler(w, 100000, false), lowTo = OnRuler(w, 300000, false);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, low);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, lowTo);
  Mouse(w, WM_LBUTTONUP, 0, lowTo);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, PixelToSample(&Display(w), low.x));
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, PixelToSample(&Display(w), lowTo.x));
}

TEST_F(ViewGesturesTest, TheMarkerEraseModeDeletesTheMarkerUnderTheMouseAndRenumbersCdMarkers) {
  ProjektInfo* v = Open(PROJECT_VIP, "marker-erase");
  ASSERT_NE(v, nullptr);
  for (LONG at : {10000L, 150000L, 300000L}) ASSERT_NE(AddMarker(v, at, "CD", MK_CD_TRACK), nullptr);
  RenumberCdMarkers(v);
  ASSERT_EQ(FindMarkerAt(v, 300000)->ple_UpperBound, 3);
  // In the objects mode a press on a marker keeps it.
  Click(v, OnRuler(v, 150000, true));
  ASSERT_NE(FindMarkerAt(v, 150000), nullptr);
  // The main frame's marker erase command.
  AfxGetMainWnd()->SendMessage(WM_COMMAND, 33758, 0);
  Pump();
  ASSERT_EQ(GetMouseMode(v), 16384);
  v->pi_RangeInfo.ri_Left = v->pi_RangeInfo.ri_Right = 5000;
  Click(v, OnRuler(v, 150000, true));
  EXPECT_EQ(FindMarkerAt(v, 150000), nullptr);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, 5000) << "the press erased and located nothing";
  ASSERT_NE(FindMarkerAt(v, 300000), nullptr);
  EXPECT_EQ(FindMarkerAt(v, 300000)->ple_UpperBound, 2) << "the CD tracks are numbered again";
  EXPECT_EQ(NewestUndo(v), "Remove Marker");
  // Away from every marker the press erases nothing and locates as ever.
  Click(v, OnRuler(v, 220000, true));
  EXPECT_EQ(MarkerNames(v).size(), 2u);
  EXPECT_EQ(v->pi_RangeInfo.ri_Left, PixelToSample(&Display(v), OnRuler(v, 220000, true).x));
  AfxGetMainWnd()->SendMessage(WM_COMMAND, 33758, 0);
  Pump();
  EXPECT_NE(GetMouseMode(v), 16384) << "the command toggles the mode off";
}

TEST_F(ViewGesturesTest, DoubleClicksOnTheRulerHalvesSpanTheMarkersOrRecallTheRange) {
  ProjektInfo* w = Open(PROJECT_WAVE, "ruler-double");
  ASSERT_NE(w, nullptr);
  AddMarker(w, 100000, "a");
  AddMarker(w, 300000, "b");
  // Upper half: from the marker before to the marker after, or to the
  // project's ends.
  struct Case {
    LONG at, from, to;
  } cases[] = {{200000, 100000, 300000}, {50000, 0, 100000}, {350000, 300000, kLength}};
  // As the mouse gives it: a click, the double click, the release; in a
  // wave project and in a virtual project.
  ProjektInfo* v = Open(PROJECT_VIP, "ruler-double-vip");
  ASSERT_NE(v, nullptr);
  AddMarker(v, 100000, "a");
  AddMarker(v, 300000, "b");
  for (ProjektInfo* p : {w, v})
    for (const Case& c : cases) {
      const POINT at = OnRuler(p, c.at, true);
      Click(p, at);
      Mouse(p, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
      Mouse(p, WM_LBUTTONUP, 0, at);
      EXPECT_EQ(p->pi_RangeInfo.ri_Left, c.from) << p->pi_Name << " at " << c.at;
      EXPECT_EQ(p->pi_RangeInfo.ri_Right, c.to) << p->pi_Name << " at " << c.at;
    }
  GetProjectFrame(w)->ActivateFrame(SW_SHOWMAXIMIZED);
  Pump();
  // Lower half: the click of the double click collapsed the range; the
  // double click brings it back.
  w->pi_RangeInfo.ri_Left = 120000;
  w->pi_RangeInfo.ri_Right = 250000;
  const POINT low = OnRuler(w, 180000, false);
  Click(w, low);
  ASSERT_EQ(w->pi_RangeInfo.ri_Left, w->pi_RangeInfo.ri_Right);
  Mouse(w, WM_LBUTTONDBLCLK, MK_LBUTTON, low);
  Mouse(w, WM_LBUTTONUP, 0, low);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 120000);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 250000);
  // With a cursor, on the newest earlier range, that one is recalled.
  w->pi_RangeInfo.ri_Left = w->pi_RangeInfo.ri_Right = 5000;
  Mouse(w, WM_LBUTTONDBLCLK, MK_LBUTTON, low);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 120000);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 250000);
}

TEST_F(ViewGesturesTest, AVipShowingItsSourcesMarkersSpansTheRulerDoubleClickBetweenThemToo) {
  ProjektInfo* w = Open(PROJECT_WAVE, "marker-source.wav");
  ProjektInfo* v = Open(PROJECT_VIP, "marker-vip");
  ASSERT_TRUE(w && v);
  // An object at 300000 playing 100000 .. 200000 of the wave, whose markers
  // lie at 50000 (not played) and 150000 (played at 350000).
  AddMarker(w, 50000, "out");
  AddMarker(w, 150000, "in");
  w->pi_RangeInfo.ri_Left = 100000;
  w->pi_RangeInfo.ri_Right = 200000;
  g_GlobalInfo->gi_CurrentWaveProject = w;
  ASSERT_NE(InsertWaveObjects(v, 300000, 0, kDefaultObjectColour1, kDefaultObjectColour2, 0, nullptr, 1, nullptr, 1),
            nullptr);
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, 0)->si_Objects);
  ASSERT_TRUE(o && o->ple_PI == w && o->ple_SourceStart == 100000 && o->ple_StartZeit == 300000);
  AddMarker(v, 200000, "v");
  DWORD& extras = g_DrawModeExtras[ProjectDrawMode(v)];
  const DWORD savedExtras = extras;
  // The draw mode shows them, or the project does in its other displays
  // only (this is the first).
  const DWORD savedFlags = v->pi_Flags;
  struct Case {
    bool drawMode, projectFlag;
    LONG at, from, to;
  } cases[] = {{false, false, 320000, 200000, kLength}, {true, false, 320000, 200000, 350000},
               {true, false, 400000, 350000, kLength},  {true, false, 260000, 200000, 350000},
               {false, true, 320000, 200000, kLength}};
  for (const Case& c : cases) {
    extras = c.drawMode ? (savedExtras | 0x1) : (savedExtras & ~0x1u);
    v->pi_Flags = c.projectFlag ? (savedFlags | 0x100000) : (savedFlags & ~0x100000u);
    const POINT at = OnRuler(v, c.at, true);
    Click(v, at);
    Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Mouse(v, WM_LBUTTONUP, 0, at);
    EXPECT_EQ(v->pi_RangeInfo.ri_Left, c.from) << c.drawMode << c.projectFlag << " at " << c.at;
    EXPECT_EQ(v->pi_RangeInfo.ri_Right, c.to) << c.drawMode << c.projectFlag << " at " << c.at;
  }
  extras = savedExtras;
  v->pi_Flags = savedFlags;
}

TEST_F(ViewGesturesTest, ADoubleClickOnAVipsRangeInTheRulerSwitchesItsTracks) {
  ProjektInfo* v = Open(PROJECT_VIP, "ruler-tracks");
  ASSERT_NE(v, nullptr);
  v->pi_RangeInfo.ri_Left = 100000;
  v->pi_RangeInfo.ri_Right = 200000;
  v->pi_RangeInfo.ri_StartChannel = 1;
  v->pi_RangeInfo.ri_EndChannel = 2;
  v->pi_CurrentTrack = 3;
  const POINT on = OnRuler(v, 150000, false);
  // Some tracks, all tracks, no bound, the current track, and round again.
  const LONG expected[][2] = {{0, 3}, {-1, -1}, {3, 3}, {0, 3}};
  for (const auto& e : expected) {
    // The first click of the double click collapses the range; the double
    // click brings it back and switches its tracks.
    Click(v, on);
    ASSERT_EQ(v->pi_RangeInfo.ri_Left, v->pi_RangeInfo.ri_Right);
    Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, on);
    Mouse(v, WM_LBUTTONUP, 0, on);
    EXPECT_EQ(v->pi_RangeInfo.ri_StartChannel, e[0]);
    EXPECT_EQ(v->pi_RangeInfo.ri_EndChannel, e[1]);
    EXPECT_EQ(v->pi_RangeInfo.ri_Left, 100000);
  }
}

TEST_F(ViewGesturesTest, ADoubleClickInsideAWaveRangeShowsItAndLeavesACursorAtItsStart) {
  ProjektInfo* w = Open(PROJECT_WAVE, "track-double");
  ASSERT_NE(w, nullptr);
  w->pi_RangeInfo.ri_Left = 100000;
  w->pi_RangeInfo.ri_Right = 200000;
  const POINT in = InTrack(w, 150000);
  Click(w, in);
  Mouse(w, WM_LBUTTONDBLCLK, MK_LBUTTON, in);
  Mouse(w, WM_LBUTTONUP, 0, in);
  EXPECT_EQ(Display(w).di_FirstSample, 100000);
  EXPECT_EQ(Display(w).di_LastSample, 200000);
  EXPECT_EQ(w->pi_RangeInfo.ri_Left, 100000);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right, 100000);
  // Outside the range the section stays.
  w->pi_RangeInfo.ri_Left = 120000;
  w->pi_RangeInfo.ri_Right = 130000;
  const POINT out = InTrack(w, 180000);
  Click(w, out);
  Mouse(w, WM_LBUTTONDBLCLK, MK_LBUTTON, out);
  EXPECT_EQ(Display(w).di_FirstSample, 100000);
  EXPECT_EQ(Display(w).di_LastSample, 200000);
}

// ---- Scroll bars and display buttons ----------------------------------------------------------------

TEST_F(ViewGesturesTest, DoubleClicksOnTheScrollBarsPageOrShowEverything) {
  ProjektInfo* v = Open(PROJECT_VIP, "bar-double", 8);
  ASSERT_NE(v, nullptr);
  v->pi_VisibleStartChannels[0] = 0;
  v->pi_VisibleEndChannels[0] = 4;
  SetSection(v, 100000, 220000);
  ASSERT_TRUE(HasVScrollBar(v, 0));
  auto dbl = [&](POINT at) {
    Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    Mouse(v, WM_LBUTTONUP, 0, at);
  };
  // Horizontal: a twelfth left or right of the thumb, everything on it.
  RECT bar = GetHScrollBarRect(v, 0);
  const LONG barY = (bar.top + bar.bottom) / 2;
  dbl(POINT{bar.left + 2, barY});
  EXPECT_EQ(Display(v).di_FirstSample, 90000);
  EXPECT_EQ(Span(v), 120000);
  dbl(POINT{bar.right - 2, barY});
  EXPECT_EQ(Display(v).di_FirstSample, 100000);
  const LONG thumbX = bar.left + static_cast<LONG>((bar.right - bar.left) * 160000LL / v->pi_Length);
  dbl(POINT{thumbX, barY});
  EXPECT_EQ(Display(v).di_FirstSample, 0);
  EXPECT_EQ(Display(v).di_LastSample, v->pi_Length);
  // Vertical: a page of tracks below or above the thumb, all tracks on it.
  RECT vbar = GetVScrollBarRect(v, 0);
  ASSERT_GT(vbar.bottom, vbar.top);
  dbl(POINT{(vbar.left + vbar.right) / 2, vbar.bottom - 2});
  EXPECT_EQ(v->pi_VisibleStartChannels[0], 4);
  EXPECT_EQ(v->pi_VisibleEndChannels[0], 8);
  vbar = GetVScrollBarRect(v, 0);
  dbl(POINT{(vbar.left + vbar.right) / 2, vbar.top + 2});
  EXPECT_EQ(v->pi_VisibleStartChannels[0], 0);
  EXPECT_EQ(v->pi_VisibleEndChannels[0], 4);
  vbar = GetVScrollBarRect(v, 0);
  dbl(POINT{(vbar.left + vbar.right) / 2, vbar.top + (vbar.bottom - vbar.top) / 4});
  EXPECT_EQ(v->pi_VisibleStartChannels[0], 0);
  EXPECT_EQ(v->pi_VisibleEndChannels[0], 8);
}

TEST_F(ViewGesturesTest, AWaveProjectsValueBarPagesAndDragsTheShownValues) {
  ProjektInfo* w = Open(PROJECT_WAVE, "value-bar");
  ASSERT_NE(w, nullptr);
  ASSERT_TRUE(HasVScrollBar(w, 0));
  SampleInfo* c = Track(w, 0);
  ASSERT_EQ(c->si_MaxValue, 32767);
  // The lanes leave the bar's column free.
  const RECT vbar = GetVScrollBarRect(w, 0);
  ASSERT_GT(vbar.bottom - vbar.top, 40);
  EXPECT_LE(Display(w).di_Left + Display(w).di_Width, vbar.left);
  auto values = [&](float top, float bottom) {
    c->si_Displays[0].di_TopValue = top;
    c->si_Displays[0].di_BottomValue = bottom;
    View(w)->Invalidate();
    Pump();
  };
  values(8191, -8192);
  const LONG x = (vbar.left + vbar.right) / 2;
  // Below the thumb a page down, above it a page up, held at the limits.
  Click(w, POINT{x, vbar.bottom - 1});
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue, -8192);
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_BottomValue, -24575);
  Click(w, POINT{x, vbar.bottom - 1});
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_BottomValue, -32768);
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue, -32768 + 16383);
  Click(w, POINT{x, vbar.top + 1});
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue, -32768 + 2 * 16383);
  // The thumb dragged 10 pixels up raises the values by ten pixels' worth.
  values(8191, -8192);
  const VThumb thumb = ComputeVThumb(w, 0, vbar);
  const double perPixel = 65535.0 / (vbar.bottom - vbar.top);
  const POINT on{x, (thumb.top + thumb.bottom) / 2};
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, on);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{x, on.y - 10});
  EXPECT_NEAR(c->si_Displays[0].di_TopValue, 8191 + 10 * perPixel, 1.0);
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue - c->si_Displays[0].di_BottomValue, 16383);
  Mouse(w, WM_MOUSEMOVE, MK_LBUTTON, POINT{x, on.y - 1000});
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue, 32767) << "stops at the channel's maximum";
  Mouse(w, WM_LBUTTONUP, 0, POINT{x, on.y - 1000});
  // A double click on the thumb shows the whole value range.
  const VThumb top = ComputeVThumb(w, 0, vbar);
  Mouse(w, WM_LBUTTONDBLCLK, MK_LBUTTON, POINT{x, (top.top + top.bottom) / 2});
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_TopValue, 32767);
  EXPECT_FLOAT_EQ(c->si_Displays[0].di_BottomValue, -32768);
}

TEST_F(ViewGesturesTest, TheDisplayButtonsZoomTheirDisplayAndOpenTheZoomMenus) {
  ProjektInfo* w = Open(PROJECT_WAVE, "display-buttons");
  ASSERT_NE(w, nullptr);
  const DisplayControls& c = View(w)->DisplayControlsOf(0);
  for (const HeaderButton& b : c.dc_Zoom) ASSERT_GT(b.hb_Height, 0);
  SampleInfo* t = Track(w, 0);
  // Vertical zoom in: a quarter off each edge; out again.
  Click(w, Centre(c.dc_Zoom[0]));
  EXPECT_NEAR(t->si_Displays[0].di_TopValue, 32767 - 65535 / 4.0, 1.0);
  EXPECT_NEAR(t->si_Displays[0].di_BottomValue, -32768 + 65535 / 4.0, 1.0);
  Click(w, Centre(View(w)->DisplayControlsOf(0).dc_Zoom[1]));
  EXPECT_FLOAT_EQ(t->si_Displays[0].di_TopValue, 32767);
  // Horizontal zoom in halves the section (about the cursor at 0), zoom
  // out adds half its width at each side within the project.
  ASSERT_EQ(Span(w), kLength);
  Click(w, Centre(View(w)->DisplayControlsOf(0).dc_Zoom[2]));
  EXPECT_EQ(Span(w), kLength / 2);
  Click(w, Centre(View(w)->DisplayControlsOf(0).dc_Zoom[3]));
  EXPECT_EQ(Display(w).di_FirstSample, 0);
  EXPECT_EQ(Span(w), kLength / 2 + kLength / 4);
  Click(w, Centre(View(w)->DisplayControlsOf(0).dc_Zoom[2]));
  ASSERT_LT(Span(w), kLength / 2);
  // The horizontal menu button opens its menu; its Show All shows all.
  const HeaderButton* menu = nullptr;
  for (const HeaderButton& b : View(w)->DisplayControlsOf(0).dc_Scales)
    if (b.hb_Element == SKIN_HZOOMMENU_BUTTON) menu = &b;
  ASSERT_NE(menu, nullptr);
  // The menu takes the button's release: the view is left holding neither
  // the mouse nor a pressed button, so that the next click goes where it is.
  host::test::PushMenuAnswer(32775);
  Mouse(w, WM_LBUTTONDOWN, MK_LBUTTON, Centre(*menu));
  Pump();
  EXPECT_EQ(Span(w), kLength);
  EXPECT_NE(GetCapture(), View(w)->m_hWnd);
  EXPECT_FALSE(IsLeftButtonDown());
  // The buttons keep their place after the section's redraw: the
  // horizontal bar ends before them.
  const RECT bar = GetHScrollBarRect(w, 0);
  EXPECT_LE(bar.right, menu->hb_X);
}

TEST_F(ViewGesturesTest, ADoubleClickOnAHeaderFaderStepsItOrOnItsKnobResetsItWithThePartner) {
  SetDrawFlags(DMF_HEADERS);
  ProjektInfo* v = Open(PROJECT_VIP, "fader-double", 2, 1);
  ASSERT_NE(v, nullptr);
  SampleInfo* left = Track(v, 0);
  SampleInfo* right = Track(v, 1);
  ASSERT_TRUE(left && right);
  ASSERT_EQ(PairPartner(left), right);
  left->si_TrackFlags |= HF_LINKED;
  right->si_TrackFlags |= HF_LINKED;
  left->si_Volume = 10000;
  right->si_Volume = 0;
  View(v)->Invalidate();
  Pump();
  View(v)->LayoutProjectView();
  ASSERT_FALSE(View(v)->TrackHeaders().empty());
  const HeaderButton& fader = View(v)->TrackHeaders()[0].th_Controls[TC_VOLUME];
  ASSERT_GT(fader.hb_Height, 0);
  LONG knobLeft = 0, knobRight = 0;
  SliderKnob(fader, &knobLeft, &knobRight);
  const POINT knob{(knobLeft + knobRight) / 2, fader.hb_Y + fader.hb_Height / 2};
  v->pi_Changes = 0;
  Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, knob);
  Mouse(v, WM_LBUTTONUP, 0, knob);
  EXPECT_EQ(left->si_Volume, 32767) << "the knob resets to unity";
  // The partner keeps its ratio: (32767 + 32768) / (10000 + 32768) x 32768 - 32768.
  EXPECT_NEAR(right->si_Volume, (32767.0 + 32768.0) / (10000.0 + 32768.0) * 32768.0 - 32768.0, 1.0);
  EXPECT_GT(v->pi_Changes, 0);
  // Left of the knob a double click is one step down.
  View(v)->LayoutProjectView();
  const HeaderButton& again = View(v)->TrackHeaders()[0].th_Controls[TC_VOLUME];
  SliderKnob(again, &knobLeft, &knobRight);
  const LONG step = again.hb_Step;
  ASSERT_GT(knobLeft, again.hb_X + 1);
  Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, POINT{again.hb_X + 1, knob.y});
  EXPECT_EQ(left->si_Volume, 32767 - step);
  // The pan knob resets to the centre.
  Track(v, 0)->si_Pan = 20000;
  View(v)->LayoutProjectView();
  const HeaderButton& pan = View(v)->TrackHeaders()[0].th_Controls[TC_PAN];
  ASSERT_GT(pan.hb_Height, 0);
  SliderKnob(pan, &knobLeft, &knobRight);
  Mouse(v, WM_LBUTTONDBLCLK, MK_LBUTTON, POINT{(knobLeft + knobRight) / 2, pan.hb_Y + pan.hb_Height / 2});
  EXPECT_EQ(Track(v, 0)->si_Pan, 0);
}

// ---- A wave range dropped on a virtual project ----------------------------------------------------------

TEST_F(ViewGesturesTest, AWaveRangeCarriedOutOfItsWindowLandsOnTheTrackUnderTheMouse) {
  ProjektInfo* w = Open(PROJECT_WAVE, "drop-source.wav");
  ProjektInfo* v = Open(PROJECT_VIP, "drop-target");
  ASSERT_TRUE(w && v);
  w->pi_RangeInfo.ri_Left = 100000;
  w->pi_RangeInfo.ri_Right = 144100;
  const LONG snapshots = Snapshots(v);
  // Grabbed inside the range and carried out of the wave window.
  const POINT grab = InTrack(w, 120000);
  ViewLButtonDown(w, grab.x, grab.y, MK_LBUTTON);
  ViewMouseMove(w, grab.x, grab.y + 5, false, MK_LBUTTON, true, true);
  ASSERT_FALSE(IsRangeDropRunning()) << "still inside the display";
  ViewMouseMove(w, grab.x, -200, false, MK_LBUTTON, true, true);
  ASSERT_TRUE(IsRangeDropRunning());
  EXPECT_EQ(GetRangeDropSource(), w);
  EXPECT_EQ(w->pi_RangeInfo.ri_Right - w->pi_RangeInfo.ri_Left, 44100) << "the range stays as it was";
  // Over track 2 of the VIP the drop marks show where it would land.
  const POINT over = InTrack(v, 200000, 2);
  ViewMouseMove(v, over.x, over.y, false, MK_LBUTTON, true, true);
  const DropFeedbackState feedback = GetDropFeedback();
  ASSERT_EQ(feedback.target, v);
  EXPECT_EQ(feedback.firstTrack, 2);
  EXPECT_EQ(feedback.end - feedback.start, 44100);
  ViewLButtonUp(v, over.x, over.y, 0);
  EXPECT_FALSE(IsRangeDropRunning());
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(v, 2)->si_Objects);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_PI, w);
  EXPECT_EQ(o->ple_StartZeit, feedback.start);
  EXPECT_EQ(o->ple_SourceStart, 100000);
  EXPECT_EQ(o->ple_SourceEnd, 144100);
  // The range's vertical extent is no fade: the object plays it whole.
  ASSERT_NE(w->pi_RangeInfo.ri_Top, 0);
  EXPECT_EQ(o->ple_FadeInLength, 0);
  EXPECT_EQ(o->ple_FadeOutLength, 0);
  EXPECT_EQ(Objects(Track(v, 1)) + Objects(Track(v, 3)), 0);
  EXPECT_EQ(NewestUndo(v), "Drag and Drop");
  EXPECT_EQ(Snapshots(v), snapshots + 1);

  // Released over the source itself nothing is dropped.
  ViewLButtonDown(w, grab.x, grab.y, MK_LBUTTON);
  ViewMouseMove(w, grab.x, -200, false, MK_LBUTTON, true, true);
  ASSERT_TRUE(IsRangeDropRunning());
  ViewMouseMove(w, grab.x, grab.y, false, MK_LBUTTON, true, true);
  ViewLButtonUp(w, grab.x, grab.y, 0);
  EXPECT_FALSE(IsRangeDropRunning());
  EXPECT_EQ(Snapshots(v), snapshots + 1);
  EXPECT_EQ(Objects(Track(v, 2)), 1);

  // A press outside the range, carried out, spans a range instead.
  w->pi_RangeInfo.ri_Left = 100000;
  w->pi_RangeInfo.ri_Right = 144100;
  const POINT outside = InTrack(w, 300000);
  ViewLButtonDown(w, outside.x, outside.y, MK_LBUTTON);
  ViewMouseMove(w, outside.x, -200, false, MK_LBUTTON, true, true);
  EXPECT_FALSE(IsRangeDropRunning());
  ViewLButtonUp(w, outside.x, -200, 0);
}

TEST_F(ViewGesturesTest, AWaveRangeDroppedOnTheFreeAreaBecomesANewUntitledVip) {
  ProjektInfo* w = Open(PROJECT_WAVE, "untitled-source.wav");
  ASSERT_NE(w, nullptr);
  w->pi_Rate = 48000;
  const POINT grab = InTrack(w, 150000);
  w->pi_RangeInfo.ri_Left = 110000;
  w->pi_RangeInfo.ri_Right = 200000;
  ViewLButtonDown(w, grab.x, grab.y, MK_LBUTTON);
  ViewMouseMove(w, grab.x, -200, false, MK_LBUTTON, true, true);
  ASSERT_TRUE(IsRangeDropRunning());
  // Over no project and not the free area: no drop, nothing made.
  EXPECT_EQ(RangeDropReleasedOutside(false), nullptr);
  EXPECT_FALSE(IsRangeDropRunning());
  ViewLButtonDown(w, grab.x, grab.y, MK_LBUTTON);
  ViewMouseMove(w, grab.x, -200, false, MK_LBUTTON, true, true);
  ProjektInfo* made = RangeDropReleasedOutside(true);
  ASSERT_NE(made, nullptr);
  opened_.push_back(made);
  EXPECT_TRUE(IsValidVip(made));
  EXPECT_EQ(std::string(made->pi_Name).rfind("Untitled", 0), 0u) << made->pi_Name;
  EXPECT_EQ(made->pi_Length, 90000) << "one range long";
  EXPECT_EQ(made->pi_Rate, 48000) << "the source's rate";
  EXPECT_NE(GetProjectFrame(made), nullptr) << "shown in a window";
  PlayListEntry* o = FirstEntry<PlayListEntry>(&Track(made, 0)->si_Objects);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->ple_StartZeit, 0);
  EXPECT_EQ(o->ple_EndZeit, 90000);
  EXPECT_EQ(o->ple_SourceStart, 110000);
  EXPECT_EQ(o->ple_PI, w);
  EXPECT_EQ(NewestUndo(made), "Drag and Drop");
}

}  // namespace
