// The layout of a project window in the running application of this binary
// (headless): displays and the header column, track rows with minimised
// tracks, the video strip, the header controls with their tool-tip texts,
// what each kind of view update invalidates, the background erase and the
// printed page's origin.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/gdi/Printing.h"
#include "host/gdi/tests/GdiTestSupport.h"
#include "host/user/Paint.h"
#include "trelvo/store/tests/RamProjectParams.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/arrange/ArrangeMouse.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/arrange/ObjectDrawing.h"
#include "trelvo/arrange/ProjectViews.h"
#include "trelvo/arrange/TrackHeaders.h"
#include "trelvo/engine/OutputModes.h"
#include "trelvo/settings/Colors.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/store/ProjectFile.h"
#include "trelvo/store/ProjectList.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
std::string Text(const RECT& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
         std::to_string(r.bottom);
}

class ProjectViewLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = host::test::MakeTempFolder("viewlayout");
    std::memcpy(savedWords_, g_ObjectDefWords, sizeof savedWords_);
    savedVideoHeight_ = g_Settings.VideoHeight;
    savedVideoColour_ = g_Settings.VideoBackground;
    LoadDefaultArrangementSkin();
  }
  void TearDown() override {
    for (ProjektInfo* p : projects_)
      if (CFrameWnd* frame = GetProjectFrame(p)) {
        p->pi_Changes = 0;
        p->pi_Edited = 0;
        frame->SendMessage(WM_CLOSE, 0, 0);
      }
    host::test::PumpUntilIdle();
    std::memcpy(g_ObjectDefWords, savedWords_, sizeof savedWords_);
    g_Settings.VideoHeight = savedVideoHeight_;
    g_Settings.VideoBackground = savedVideoColour_;
    SetRecordingRunning(false);
  }

  // A project with a window of 800 x 600 pixels, laid out.
  ProjektInfo* Project(LONG kind, LONG tracks, LONG displays, bool headers) {
    const std::string name = "layout" + std::to_string(projects_.size());
    ProjectParams p = RamProjectParams(kind, tracks, 441000, name.c_str(), dir_, 8);
    // A wave project in a window of its own, not inside a new VIP.
    if (kind == PROJECT_WAVE) p.pp_Options |= NPO_NEVER_IN_VIP;
    ProjektInfo* project = CreateProjectThroughCommand(&p);
    if (!project) return nullptr;
    projects_.push_back(project);
    project->pi_Displays = displays;
    // Both draw modes of the kind show headers (or neither).
    for (int mode = 0; mode < 4; ++mode) {
      if (headers)
        g_ObjectDefWords[mode] |= DMF_HEADERS;
      else
        g_ObjectDefWords[mode] &= ~static_cast<DWORD>(DMF_HEADERS);
    }
    if (CFrameWnd* frame = GetProjectFrame(project)) {
      frame->MoveWindow(0, 0, 800, 600);
      host::test::PumpUntilIdle();
    }
    if (CVex4View* view = GetProjectView(project)) view->LayoutProjectView();
    return project;
  }
  ProjektInfo* Vip(LONG tracks, LONG displays = 1, bool headers = true) {
    return Project(PROJECT_VIP, tracks, displays, headers);
  }

  static CVex4View* View(ProjektInfo* p) { return GetProjectView(p); }
  static RECT Client(ProjektInfo* p) {
    CRect r;
    View(p)->GetClientRect(&r);
    return r;
  }
  // The row of a track in display d: from its top to the next row's top.
  static std::vector<LONG> Rows(ProjektInfo* p, LONG d) {
    std::vector<LONG> tops;
    for (SampleInfo* t = FirstEntry<SampleInfo>(&p->pi_Channels); t; t = NextEntry(t))
      tops.push_back(t->si_Displays[d].di_Top);
    const RECT& r = View(p)->Layout().displays[d];
    tops.push_back(r.bottom - View(p)->RulerHeight());
    std::vector<LONG> rows;
    for (size_t i = 0; i + 1 < tops.size(); ++i) rows.push_back(tops[i + 1] - tops[i]);
    return rows;
  }

  std::string dir_;
  std::vector<ProjektInfo*> projects_;
  DWORD savedWords_[4]{};
  LONG savedVideoHeight_ = 0;
  COLORREF savedVideoColour_ = 0;
};

TEST_F(ProjectViewLayoutTest, DisplaysSplitBelowTheirRulersAndDisplayOneStartsRightOfTheHeaders) {
  const LONG ruler = GetSkinPartHeight(SKIN_TOP_MARKERTILE, 0, 0);
  const LONG header = GetSkinPartSpan(SKIN_TRACK_TILE, 0, 0);
  ASSERT_GT(ruler, 0);
  ASSERT_GT(header, 0);
  for (LONG displays : {1, 2, 3}) {
    ProjektInfo* vip = Vip(2, displays);
    ASSERT_NE(vip, nullptr);
    const RECT c = Client(vip);
    const LONG mid = c.bottom / 2, half = c.right / 2;
    const DisplayLayout& l = View(vip)->Layout();
    ASSERT_EQ(l.count, displays);
    EXPECT_EQ(View(vip)->HeaderWidth(), header);
    std::vector<RECT> expected;
    if (displays == 1) expected = {{header, ruler, c.right, c.bottom}};
    if (displays == 2) expected = {{header, ruler, c.right, mid}, {0, mid + ruler, c.right, c.bottom}};
    if (displays == 3)
      expected = {
          {header, ruler, c.right, mid}, {0, mid + ruler, half, c.bottom}, {half, mid + ruler, c.right, c.bottom}};
    for (LONG d = 0; d < displays; ++d)
      EXPECT_TRUE(SameRect(l.displays[d], expected[d]))
          << displays << " displays, display " << d << ": " << Text(l.displays[d]);
    // Every track's record of display 1 spans the display.
    const DisplayInfo& di = ChannelAt(vip, 0)->si_Displays[0];
    EXPECT_EQ(di.di_Left, header);
    EXPECT_EQ(di.di_Width, c.right - header);
    EXPECT_EQ(di.di_Top, ruler);
  }
  // Without headers, and in a wave project, display 1 takes the full width.
  for (LONG kind : {PROJECT_VIP, PROJECT_WAVE}) {
    ProjektInfo* p = Project(kind, 1, 1, kind == PROJECT_WAVE);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(View(p)->Layout().displays[0].left, 0) << kind;
    EXPECT_EQ(View(p)->HeaderWidth(), 0) << kind;
  }
}

// The header column answers which track's header lies under a point.
TEST_F(ProjectViewLayoutTest, TrackHeaderAtFindsTheRowInTheHeaderColumn) {
  ProjektInfo* vip = Vip(3);
  ASSERT_NE(vip, nullptr);
  const LONG header = View(vip)->HeaderWidth();
  ASSERT_GT(header, 0);
  for (LONG track = 0; track < 3; ++track) {
    const DisplayInfo& di = ChannelAt(vip, track)->si_Displays[0];
    EXPECT_EQ(TrackHeaderAt(vip, header / 2, di.di_Top + 1), track);
    EXPECT_EQ(TrackHeaderAt(vip, 0, di.di_Top), track);
  }
  const LONG y = ChannelAt(vip, 1)->si_Displays[0].di_Top + 1;
  EXPECT_EQ(TrackHeaderAt(vip, header, y), -1);       // the track itself
  EXPECT_EQ(TrackHeaderAt(vip, header / 2, 1), -1);   // above the first row
  // Without headers there is no header column.
  ProjektInfo* plain = Vip(2, 1, false);
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(TrackHeaderAt(plain, 5, ChannelAt(plain, 0)->si_Displays[0].di_Top + 1), -1);
}

TEST_F(ProjectViewLayoutTest, VerticalTracksLayOutTheExchangedClientShiftedRight) {
  for (DWORD& w : g_ObjectDefWords) w |= DMF_VERTICAL;
  ProjektInfo* vip = Vip(2, 1, false);
  ASSERT_NE(vip, nullptr);
  const RECT c = Client(vip);
  EXPECT_TRUE(SameRect(View(vip)->ClientArea(), RECT{c.top + kVerticalTracksInset, c.left, c.bottom, c.right}))
      << Text(View(vip)->ClientArea());
  EXPECT_EQ(View(vip)->Layout().displays[0].right, c.bottom);
  EXPECT_EQ(View(vip)->Layout().displays[0].bottom, c.right);
}

TEST_F(ProjectViewLayoutTest, MinimisedTracksGetTheMinimumAndTheLastTrackTheRemainder) {
  ProjektInfo* vip = Vip(5);
  ASSERT_NE(vip, nullptr);
  const LONG minimum = GetMinimizedTrackHeight();
  ASSERT_GT(minimum, 0);
  const RECT& d0 = View(vip)->Layout().displays[0];
  const LONG height = d0.bottom - d0.top - View(vip)->RulerHeight();
  // Plain rows: equal, the last takes what the division leaves.
  std::vector<LONG> rows = Rows(vip, 0);
  EXPECT_EQ(rows[0], height / 5);
  EXPECT_EQ(rows[4], height - 4 * (height / 5));

  // Track 2 is an AUX bus, track 3 minimised by the user.
  ChannelAt(vip, 1)->si_TrackKind |= ROUTE_IS_AUX;
  for (DisplayInfo& di : ChannelAt(vip, 2)->si_Displays) di.di_Minimized = -1;
  View(vip)->LayoutProjectView();
  rows = Rows(vip, 0);
  const LONG shared = (height - minimum) / 4;  // the bus is not minimised yet
  EXPECT_EQ(rows[2], minimum);
  EXPECT_EQ(rows[1], shared);
  vip->pi_MinimizeBusses = 1;
  View(vip)->LayoutProjectView();
  rows = Rows(vip, 0);
  const LONG others = (height - 2 * minimum) / 3;
  EXPECT_EQ(rows[0], others);
  EXPECT_EQ(rows[1], minimum);
  EXPECT_EQ(rows[2], minimum);
  EXPECT_EQ(rows[3], others);
  EXPECT_EQ(rows[4], height - 2 * minimum - 2 * others);
  // The drawn height inside a row.
  EXPECT_EQ(ChannelAt(vip, 1)->si_Displays[0].di_Height, InnerTrackHeight(vip, minimum));

  // A window too low to leave the others more than the minimum: equal rows.
  GetProjectFrame(vip)->MoveWindow(0, 0, 800, 150);
  host::test::PumpUntilIdle();
  View(vip)->LayoutProjectView();
  rows = Rows(vip, 0);
  const RECT& low = View(vip)->Layout().displays[0];
  const LONG lowHeight = low.bottom - low.top - View(vip)->RulerHeight();
  ASSERT_LE((lowHeight - 2 * minimum) / 3, minimum);
  EXPECT_EQ(rows[1], lowHeight / 5);
  EXPECT_EQ(rows[2], lowHeight / 5);
}

TEST_F(ProjectViewLayoutTest, InnerTrackHeightLosesTheGapOfTheDrawMode) {
  ProjektInfo* vip = Vip(1);
  ASSERT_NE(vip, nullptr);
  struct Case {
    bool wide;
    LONG row, inner;
  };
  const Case cases[] = {{true, 30, 24}, {true, 21, 15},  {true, 20, 16}, {true, 9, 5},  {true, 8, 5},
                        {true, 3, 1},   {false, 30, 28}, {false, 3, 1},  {false, 2, 1}, {false, 0, 1}};
  for (const Case& c : cases) {
    for (DWORD& w : g_ObjectDefWords) w = c.wide ? (w | DMF_WIDE_GAPS) : (w & ~static_cast<DWORD>(DMF_WIDE_GAPS));
    EXPECT_EQ(InnerTrackHeight(vip, c.row), c.inner) << c.wide << " " << c.row;
  }
}

TEST_F(ProjectViewLayoutTest, TheVideoStripTakesTheTopWhenTheWindowIsTallEnough) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  vip->pi_VideoFlags = PVF_SHOWN;
  const RECT c = Client(vip);
  const LONG ruler = View(vip)->RulerHeight();
  struct Case {
    LONG height;
    RECT first, second;  // the second empty (top == bottom) when unused
  };
  const Case cases[] = {
      {25, {0, 0, 85, 25}, {86, 0, 170, 25}},
      {50, {0, 0, 85, 50}, {86, 0, 170, 50}},
      {51, {0, 0, 170, 51}, {0, 0, 0, 0}},
      {199, {0, 0, 170, 199}, {0, 0, 0, 0}},
      {200, {0, 0, c.right / 2, 200}, {c.right / 2, 0, c.right, 200}},
  };
  for (const Case& k : cases) {
    g_Settings.VideoHeight = k.height;
    View(vip)->LayoutProjectView();
    const CVex4View* v = View(vip);
    EXPECT_TRUE(SameRect(v->VideoStrip(), RECT{0, 0, c.right, k.height})) << k.height;
    EXPECT_EQ(v->Layout().displays[0].top, k.height + kVideoStripGap + ruler) << k.height;
    EXPECT_TRUE(SameRect(v->VideoRect(0), k.first)) << k.height << ": " << Text(v->VideoRect(0));
    if (k.second.bottom != k.second.top)
      EXPECT_TRUE(SameRect(v->VideoRect(1), k.second)) << k.height << ": " << Text(v->VideoRect(1));
    else
      EXPECT_EQ(v->VideoRect(1).top, v->VideoRect(1).bottom) << k.height;
    EXPECT_EQ(v->VideoRect(2).top, v->VideoRect(2).bottom) << k.height;
  }
  // Edges count; the gap between the narrow strip's areas and the point
  // below the strip do not.
  g_Settings.VideoHeight = 50;
  View(vip)->LayoutProjectView();
  EXPECT_TRUE(IsInVideoStrip(vip, 0, 0));
  EXPECT_TRUE(IsInVideoStrip(vip, 85, 50));
  EXPECT_TRUE(IsInVideoStrip(vip, 170, 25));
  EXPECT_FALSE(IsInVideoStrip(vip, 171, 25));
  EXPECT_FALSE(IsInVideoStrip(vip, 40, 51));
  // Not more than 100 pixels taller than the strip: no strip.
  g_Settings.VideoHeight = c.bottom - 100;
  View(vip)->LayoutProjectView();
  EXPECT_EQ(View(vip)->VideoStrip().top, View(vip)->VideoStrip().bottom);
  EXPECT_EQ(View(vip)->Layout().displays[0].top, ruler);
  EXPECT_FALSE(IsInVideoStrip(vip, 0, 0));
  g_Settings.VideoHeight = c.bottom - 101;
  View(vip)->LayoutProjectView();
  EXPECT_EQ(View(vip)->VideoStrip().bottom, c.bottom - 101);
  // Without video shown there is no strip.
  vip->pi_VideoFlags = 0;
  View(vip)->LayoutProjectView();
  EXPECT_EQ(View(vip)->VideoStrip().top, View(vip)->VideoStrip().bottom);
  EXPECT_FALSE(IsInVideoStrip(vip, 0, 0));
  EXPECT_FALSE(IsInVideoStrip(nullptr, 0, 0));
}

TEST_F(ProjectViewLayoutTest, HeaderControlsAreRegisteredWithTheirToolTipTexts) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  const CVex4View* v = View(vip);
  std::multiset<UINT> project, track[2];
  for (const ViewTipRegion& r : v->TipRegions()) {
    ASSERT_NE(LoadResString(r.vt_TextId, nullptr), nullptr) << r.vt_TextId;
    EXPECT_LT(r.vt_Rect.left, r.vt_Rect.right);
    EXPECT_LT(r.vt_Rect.top, r.vt_Rect.bottom);
    if (r.vt_Index < 0)
      project.insert(r.vt_TextId);
    else if (r.vt_Index < 2)
      track[r.vt_Index].insert(r.vt_TextId);
    else
      ADD_FAILURE() << "track index " << r.vt_Index;
  }
  EXPECT_EQ(project, (std::multiset<UINT>{647, 647, 647, 647, 648, 648, 648, 648, 642, 588, 589, 894, 895, 896, 649}));
  const std::multiset<UINT> expected{635, 640, 636, 641, 637, 638, 639, 1082, 1083, 1081, 644, 645};
  EXPECT_EQ(track[0], expected);
  EXPECT_EQ(track[1], expected);
  // A control sits inside its track's row, the panorama fader below the volume fader.
  ASSERT_EQ(v->TrackHeaders().size(), 2u);
  const TrackHeaderControls& second = v->TrackHeaders()[1];
  EXPECT_EQ(second.th_Track, ChannelAt(vip, 1));
  const LONG top = ChannelAt(vip, 1)->si_Displays[0].di_Top;
  EXPECT_GE(second.th_Controls[TC_MUTE].hb_Y, top);
  EXPECT_EQ(second.th_Controls[TC_PAN].hb_Y, second.th_Controls[TC_VOLUME].hb_Y + 20);
  EXPECT_EQ(second.th_Controls[TC_VOLUME].hb_Minimum, -32768);
  EXPECT_EQ(second.th_Controls[TC_VOLUME].hb_Maximum, 98303);
  EXPECT_EQ(second.th_Controls[TC_PAN].hb_Maximum, 32767);
  EXPECT_GT(second.th_Controls[TC_NUMBER_UPPER].hb_Height, 0);
  // A control keeps the identifier of its region.
  const HeaderButton& mute = second.th_Controls[TC_MUTE];
  ASSERT_GT(mute.hb_TipId, 0);
  const ViewTipRegion& region = v->TipRegions()[mute.hb_TipId - 1];
  EXPECT_EQ(region.vt_TextId, 640u);
  EXPECT_EQ(region.vt_Index, 1);
  EXPECT_TRUE(
      SameRect(region.vt_Rect, RECT{mute.hb_X, mute.hb_Y, mute.hb_X + mute.hb_Width, mute.hb_Y + mute.hb_Height}));
  // Virtual projects hide the channel buttons of wave projects.
  EXPECT_EQ(v->ChannelButton(0).hb_Element, 0);
  // Each display has its zoom buttons.
  EXPECT_EQ(v->DisplayControlsOf(0).dc_Zoom[0].hb_Element, SKIN_VZOOMIN_BUTTON);
  EXPECT_GT(v->DisplayControlsOf(0).dc_Zoom[3].hb_Height, 0);

  // Rows too low for the faders and the number field hide them and drop their regions.
  ProjektInfo* crowded = Vip(12);
  ASSERT_NE(crowded, nullptr);
  for (const ViewTipRegion& r : View(crowded)->TipRegions()) {
    EXPECT_NE(r.vt_TextId, 644u);
    EXPECT_NE(r.vt_TextId, 645u);
  }
  EXPECT_EQ(View(crowded)->TrackHeaders()[0].th_Controls[TC_PAN].hb_Height, 0);
  EXPECT_EQ(View(crowded)->TrackHeaders()[0].th_Controls[TC_NUMBER_UPPER].hb_Height, 0);

  // A wave project has no header controls but its two channel buttons.
  ProjektInfo* wave = Project(PROJECT_WAVE, 1, 1, true);
  ASSERT_NE(wave, nullptr);
  EXPECT_TRUE(View(wave)->TipRegions().empty());
  EXPECT_EQ(View(wave)->ChannelButton(0).hb_Element, SKIN_BYPASS_LEFT);
  EXPECT_EQ(View(wave)->ChannelButton(1).hb_Element, SKIN_BYPASS_RIGHT);
  EXPECT_EQ(View(wave)->ChannelButton(0).hb_Y + View(wave)->ChannelButton(0).hb_Height,
            View(wave)->Layout().displays[0].bottom);
}

// The number and the name of a track stay inside the number button: a long
// name changes no pixel outside it (the type, input and output buttons to
// its right stay clear).
TEST_F(ProjectViewLayoutTest, TrackNameStaysInsideTheNumberButton) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  CVex4View* v = View(vip);
  ASSERT_NE(v, nullptr);
  ASSERT_FALSE(v->TrackHeaders().empty());
  const HeaderButton number = v->TrackHeaders()[0].th_Controls[TC_PROPERTIES];
  ASSERT_GT(number.hb_Height, 0);
  SampleInfo* track = const_cast<SampleInfo*>(v->TrackHeaders()[0].th_Track);
  auto draw = [&](const char* name) {
    std::snprintf(track->si_Name, sizeof track->si_Name, "%s", name);
    gditest::DibDC dib(800, 600);
    dib.Fill(0x123456);
    DrawTrackHeaders(vip, dib.dc(), *v);
    return dib.Snapshot();
  };
  const std::vector<uint32_t> empty = draw(""), named = draw("WWWWWWWWWWWWWWWWWWWWWWWW");
  int inside = 0;
  for (LONG y = 0; y < 600; ++y) {
    for (LONG x = 0; x < 800; ++x) {
      const size_t i = static_cast<size_t>(y) * 800 + x;
      const bool inButton =
          x > number.hb_X && x < number.hb_X + number.hb_Width && y > number.hb_Y && y < number.hb_Y + number.hb_Height;
      if (inButton)
        inside += empty[i] != named[i];
      else
        ASSERT_EQ(empty[i], named[i]) << x << "," << y;
    }
  }
  EXPECT_GT(inside, 20);  // the name is drawn
}

// The header strip's buttons and each display's zoom buttons are drawn
// where the layout put them: a plus on zoom in, a minus on zoom out.
TEST_F(ProjectViewLayoutTest, CornerPanelAndZoomButtonsAreDrawn) {
  ProjektInfo* vip = Vip(2, 2);
  ASSERT_NE(vip, nullptr);
  CVex4View* v = View(vip);
  ASSERT_NE(v, nullptr);
  gditest::DibDC dib(800, 600);
  dib.Fill(0x123456);
  EXPECT_EQ(DrawCornerPanel(vip, dib.dc(), *v), static_cast<int>(v->ProjectButtons().size()));
  // The redraw masks leave groups of buttons out: the eight memories, the
  // first strip button, the next six, the last; a window redraw's 125 all.
  ASSERT_EQ(v->ProjectButtons().size(), 16u);
  struct Case {
    DWORD mask;
    int drawn;
  } cases[] = {{0x40, 8}, {0x4, 15}, {0x10, 10}, {0x20, 15}, {125, 0}};
  for (const Case& c : cases) EXPECT_EQ(DrawCornerPanel(vip, dib.dc(), *v, c.mask), c.drawn) << c.mask;
  const HeaderButton& strip = v->ProjectButtons().front();
  EXPECT_EQ(dib.At(strip.hb_X + 2, strip.hb_Y + 2), 0xC0C0C0u);
  // Four zoom buttons and two zoom menu buttons per display.
  EXPECT_EQ(DrawDisplayCorners(vip, dib.dc(), *v), 12);
  for (int d = 0; d < 2; ++d) {
    for (int i = 0; i < 4; ++i) {
      const HeaderButton& b = v->DisplayControlsOf(d).dc_Zoom[i];
      const LONG cx = b.hb_X + (b.hb_Width + 1) / 2, cy = b.hb_Y + (b.hb_Height + 1) / 2;
      EXPECT_EQ(dib.At(cx + 2, cy), 0u) << d << " " << i;
      EXPECT_EQ(dib.At(cx, cy - 2), i % 2 == 0 ? 0u : 0xC0C0C0u) << d << " " << i;
    }
    // The menus' triangle points down: wide at its top, one pixel below.
    for (const HeaderButton& b : v->DisplayControlsOf(d).dc_Scales) {
      const LONG cx = b.hb_X + (b.hb_Width + 1) / 2, cy = b.hb_Y + (b.hb_Height + 1) / 2;
      EXPECT_EQ(dib.At(cx - 3, cy - 1), 0u) << d;
      EXPECT_EQ(dib.At(cx, cy + 1), 0u) << d;
      EXPECT_EQ(dib.At(cx - 3, cy + 1), 0xC0C0C0u) << d;
    }
  }
}

TEST_F(ProjectViewLayoutTest, AnEmptyDisplayEndsTheLayout) {
  ProjektInfo* vip = Vip(2, 2);
  ASSERT_NE(vip, nullptr);
  vip->pi_VisibleStartChannels[1] = vip->pi_VisibleEndChannels[1] = 1;
  for (SampleInfo* t = FirstEntry<SampleInfo>(&vip->pi_Channels); t; t = NextEntry(t)) t->si_Displays[1].di_Top = -7;
  View(vip)->LayoutProjectView();
  EXPECT_EQ(ChannelAt(vip, 0)->si_Displays[1].di_Top, -7);
  EXPECT_TRUE(View(vip)->TipRegions().empty());
  EXPECT_EQ(View(vip)->DisplayControlsOf(0).dc_Zoom[0].hb_Element, 0);
}

TEST_F(ProjectViewLayoutTest, UpdateProjectViewsInvalidatesWhatItsFlagsName) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  CVex4View* view = View(vip);
  const RECT c = Client(vip);
  const RECT& d0 = view->Layout().displays[0];
  ProjektInfo* project = vip;
  auto updated = [&](DWORD flags) {
    host::test::PumpUntilIdle();
    ValidateRect(view->m_hWnd, nullptr);
    UpdateProjectViews(project, flags);
    RECT r{};
    GetUpdateRect(view->m_hWnd, &r, FALSE);
    return r;
  };
  EXPECT_TRUE(SameRect(updated(PV_VIEW | PV_TRACKS), RECT{d0.left, d0.top, c.right, c.bottom}));
  EXPECT_TRUE(SameRect(updated(PV_VIEW | PV_HEADERS), RECT{0, 0, d0.left, c.bottom}));
  EXPECT_TRUE(SameRect(updated(PV_VIEW), c));
  EXPECT_TRUE(SameRect(updated(PV_TRACKS), c));
  // 0: painted at once, nothing is left to paint.
  view->m_lanesDrawn = -1;
  EXPECT_TRUE(SameRect(updated(0), RECT{0, 0, 0, 0}));
  EXPECT_EQ(view->m_lanesDrawn, 2);

  // A wave project's window: the track area flag invalidates the whole
  // window, the header flag nothing.
  ProjektInfo* wave = Project(PROJECT_WAVE, 1, 1, true);
  ASSERT_NE(wave, nullptr);
  project = wave;
  view = View(wave);
  EXPECT_TRUE(SameRect(updated(PV_VIEW | PV_TRACKS), Client(wave)));
  EXPECT_TRUE(SameRect(updated(PV_VIEW | PV_HEADERS), RECT{0, 0, 0, 0}));
  UpdateProjectViews(nullptr, PV_VIEW);
}

TEST_F(ProjectViewLayoutTest, TheAfterCreationMessageRedrawsChangedTracksOrTheWholeView) {
  ProjektInfo* wave = Project(PROJECT_WAVE, 1, 1, false);
  ASSERT_NE(wave, nullptr);
  CVex4View* view = View(wave);
  auto send = [&](WPARAM wParam) {
    host::test::PumpUntilIdle();
    ValidateRect(view->m_hWnd, nullptr);
    view->SendMessage(WM_VIEW_AFTER_CREATE, wParam, 0);
    RECT r{};
    GetUpdateRect(view->m_hWnd, &r, FALSE);
    return r;
  };
  // The overview flag of a freshly opened file goes unless peaks were requested.
  wave->pi_Options |= PO_PEAKS_REQUESTED;
  wave->pi_Status |= PS_OVERVIEW_INCOMPLETE;
  EXPECT_TRUE(SameRect(send(0), Client(wave)));
  EXPECT_TRUE(wave->pi_Status & PS_OVERVIEW_INCOMPLETE);
  wave->pi_Options &= ~static_cast<DWORD>(PO_PEAKS_REQUESTED);
  EXPECT_TRUE(SameRect(send(0), Client(wave)));
  EXPECT_FALSE(wave->pi_Status & PS_OVERVIEW_INCOMPLETE);
  // Bit 0: only when a track is marked as changed, and the mark is used up.
  EXPECT_TRUE(SameRect(send(1), RECT{0, 0, 0, 0}));
  MarkTrackChanged(wave, ChannelAt(wave, 0));
  EXPECT_TRUE(SameRect(send(1), Client(wave)));
  EXPECT_FALSE(IsTrackChanged(wave, ChannelAt(wave, 0)));
}

TEST_F(ProjectViewLayoutTest, TheEraseFillsOnlyTheVideoStripBand) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  CVex4View* view = View(vip);
  const RECT c = Client(vip);
  constexpr uint32_t kWhite = 0xFFFFFF;
  struct Case {
    DWORD videoFlags;
    COLORREF colour;
    uint32_t pixel;
  };
  for (const Case& k : {Case{PVF_SHOWN, RGB(192, 192, 192), 0xC0C0C0}, Case{PVF_SHOWN_2, RGB(10, 20, 30), 0x0A141E}}) {
    vip->pi_VideoFlags = k.videoFlags;
    g_Settings.VideoHeight = 50;
    g_Settings.VideoBackground = k.colour;
    gditest::DibDC dc(c.right, c.bottom);
    dc.Fill(kWhite);
    EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.dc()), 0), 1);
    const RECT ink = dc.Ink(kWhite);
    EXPECT_TRUE(SameRect(ink, RECT{0, 0, c.right, 50 + kVideoStripGap})) << Text(ink);
    EXPECT_EQ(dc.Count(k.pixel), c.right * (50 + kVideoStripGap));
  }
  // Without a strip nothing is painted.
  vip->pi_VideoFlags = 0;
  gditest::DibDC dc(c.right, c.bottom);
  dc.Fill(kWhite);
  EXPECT_EQ(view->SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc.dc()), 0), 1);
  EXPECT_EQ(dc.Count(kWhite), c.right * c.bottom);
}

TEST_F(ProjectViewLayoutTest, DrawingMarksARecordingAndPrintingMovesTheOrigin) {
  ProjektInfo* vip = Vip(2);
  ASSERT_NE(vip, nullptr);
  CVex4View* view = View(vip);
  view->Invalidate(FALSE);
  view->UpdateWindow();
  EXPECT_EQ(vip->pi_RecordingDrawn, 0);
  SetRecordingRunning(true);
  view->Invalidate(FALSE);
  view->UpdateWindow();
  EXPECT_EQ(vip->pi_RecordingDrawn, 1);
  SetRecordingRunning(false);

  // The header column gets its background with the track headers over it,
  // the displays their drawing.
  {
    const RECT c = Client(vip);
    gditest::DibDC screen(c.right, c.bottom);
    screen.Fill(0);
    CDC dc;
    dc.Attach(screen.dc());
    view->OnDraw(&dc);
    dc.Detach();
    const COLORREF back = g_Colors.DlgBackGround;
    const uint32_t pixel = (GetRValue(back) << 16) | (GetGValue(back) << 8) | GetBValue(back);
    EXPECT_NE(screen.At(5, c.bottom / 2), 0u);
    EXPECT_EQ(screen.At(view->HeaderWidth() - 1, 0), pixel);
    EXPECT_NE(screen.At(view->HeaderWidth() + 5, c.bottom / 2), pixel);
  }

  gditest::DibDC page(400, 300);
  CDC dc;
  dc.Attach(page.dc());
  CPrintInfo info;
  info.m_rectDraw.SetRect(40, 25, 400, 300);
  view->m_lanesDrawn = -1;
  view->OnPrint(&dc, &info);
  POINT origin{};
  GetWindowOrgEx(page.dc(), &origin);
  EXPECT_EQ(origin.x, 40);
  EXPECT_EQ(origin.y, -25);
  EXPECT_EQ(view->m_lanesDrawn, 2);
  dc.Detach();

  // The print command prints a page on the host's printer.
  const size_t before = host::gdi::test::PrintedFiles().size();
  view->SendMessage(WM_COMMAND, ID_FILE_PRINT, 0);
  EXPECT_EQ(host::gdi::test::PrintedFiles().size(), before + 1);
}

}  // namespace

namespace {

// With "Peak Meters" each shown header's two meters are drawn again in the
// window (the playback's position tick calls this); without it none.
TEST_F(ProjectViewLayoutTest, HeaderPeakMetersAreRedrawnOnlyWithPeakMeters) {
  ProjektInfo* vip = Vip(2, 2);
  ASSERT_NE(vip, nullptr);
  CVex4View* v = View(vip);
  ASSERT_NE(v, nullptr);
  const size_t headers = v->TrackHeaders().size();
  ASSERT_GT(headers, 0u);
  for (DWORD& w : g_ObjectDefWords) w &= ~static_cast<DWORD>(DMF_PEAK_METERS);
  EXPECT_EQ(RedrawHeaderPeakMeters(vip), 0);
  for (DWORD& w : g_ObjectDefWords) w |= DMF_PEAK_METERS;
  EXPECT_EQ(RedrawHeaderPeakMeters(vip), static_cast<int>(2 * headers));
  EXPECT_EQ(RedrawHeaderPeakMeters(nullptr), 0);
}

}  // namespace
