// Hit tests on the rulers and markers of a project window, the range hit,
// snapping to the grid and the redraw of changed displays.
#include <gtest/gtest.h>

#include <cstring>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "trelvo/arrange/DisplayInfo.h"
#include "trelvo/arrange/ProjectDrawing.h"
#include "trelvo/arrange/RangeState.h"
#include "trelvo/store/EntryPools.h"
#include "trelvo/store/MarkerEntries.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/store/SampleInfo.h"
#include "trelvo/store/tests/ProjectFileFixture.h"

namespace {

class RulerHitTest : public ProjectFileFixture {
 protected:
  // A 4000-frame wave project shown in two displays of a 400 x 300 client:
  // 10 samples per pixel.
  void SetUp() override {
    ProjectFileFixture::SetUp();
    project_ = MakeRamWave("rulers", 4000, false);
    ASSERT_NE(project_, nullptr);
    ResetProjectView(project_);
    project_->pi_Displays = 2;
    layout_ = ComputeDisplayLayout(RECT{0, 0, 400, 300}, 2, 0);
    LayoutProjectDisplays(project_, layout_);
    track_ = FirstEntry<SampleInfo>(&project_->pi_Channels);
    d0_ = &track_->si_Displays[0];
    ASSERT_EQ(d0_->di_Width, 400);
    ASSERT_EQ(d0_->di_LastSample - d0_->di_FirstSample, 4000);
  }
  LONG UpperY() const { return d0_->di_Top - kRulerHeight + 2; }
  LONG LowerY() const { return d0_->di_Top - 2; }
  PlayListEntry* Marker(LONG position, DWORD kind) {
    PlayListEntry* m = NewCursorEntry(project_, position, "m");
    m->ple_Flags = kind;
    return m;
  }

  ProjektInfo* project_ = nullptr;
  DisplayLayout layout_{};
  SampleInfo* track_ = nullptr;
  DisplayInfo* d0_ = nullptr;
};

TEST_F(RulerHitTest, RulerHalvesDisplaysAndRectangle) {
  LONG position = -1;
  DisplayInfo* record = nullptr;
  EXPECT_EQ(RulerHitAtPoint(project_, 100, UpperY(), &position, &record), 1);
  EXPECT_EQ(position, 1000);
  EXPECT_EQ(record, d0_);
  EXPECT_EQ(RulerHitAtPoint(project_, 100, LowerY(), nullptr, nullptr), 2);
  EXPECT_EQ(RulerHitAtPoint(project_, 100, d0_->di_Top, nullptr, nullptr), 0);
  EXPECT_EQ(RulerHitAtPoint(project_, 100, d0_->di_Top - kRulerHeight - 1, nullptr, nullptr), 0);
  EXPECT_EQ(RulerHitAtPoint(nullptr, 100, UpperY(), nullptr, nullptr), 0);

  const DisplayInfo& d1 = track_->si_Displays[1];
  EXPECT_EQ(RulerLowerHitDisplay(project_, 10, d1.di_Top - 1), 2);
  EXPECT_EQ(RulerLowerHitDisplay(project_, 10, UpperY()), 0);
  EXPECT_EQ(RulerUpperHitDisplay(project_, 10, UpperY(), 0, TRUE), 1);
  EXPECT_EQ(RulerUpperHitDisplay(project_, 10, LowerY(), 0, TRUE), 0);

  const RECT r = GetRulerRect(project_, 0);
  EXPECT_EQ(r.left, d0_->di_Left);
  EXPECT_EQ(r.top, d0_->di_Top - kRulerHeight);
  EXPECT_EQ(r.right, d0_->di_Left + d0_->di_Width - 2);
  EXPECT_EQ(r.bottom, d0_->di_Top);
  const RECT none = GetRulerRect(project_, 2);
  EXPECT_EQ(none.right - none.left, 0);
}

TEST_F(RulerHitTest, MarkersAnswerInTheirHalfOfTheRuler) {
  // Both markers lie within the 5-pixel window around x = 100 (sample 1000);
  // the lower-ruler one comes first in the list.
  PlayListEntry* lowerKind = Marker(1010, 0x2000);
  PlayListEntry* plain = Marker(990, 0);
  PlayListEntry* hit = nullptr;
  LONG display = -1;
  EXPECT_EQ(MarkerHitInRuler(project_, 100, UpperY(), 0, TRUE, &hit, &display, nullptr), d0_);
  EXPECT_EQ(hit, plain);
  EXPECT_EQ(display, 0);
  EXPECT_EQ(project_->pi_CurrentMarker, nullptr) << "no selection asked";
  EXPECT_NE(MarkerHitInRuler(project_, 100, LowerY(), 0, TRUE, &hit, &display, nullptr), nullptr);
  EXPECT_EQ(hit, lowerKind);

  // Selecting makes it the current marker and sets the hit flag.
  g_MarkerHitFlag = false;
  EXPECT_NE(MarkerHitInRuler(project_, 100, UpperY(), 4, FALSE, &hit, &display, nullptr), nullptr);
  EXPECT_EQ(project_->pi_CurrentMarker, plain);
  EXPECT_TRUE(g_MarkerHitFlag);
  EXPECT_EQ(RulerUpperHitDisplay(project_, 100, UpperY(), 4, TRUE), 1);

  // Outside the window: no marker; the cursor answers when asked for.
  EXPECT_EQ(MarkerHitInRuler(project_, 300, UpperY(), 0, TRUE, &hit, &display, nullptr), nullptr);
  project_->pi_RangeInfo.ri_Left = project_->pi_RangeInfo.ri_Right = 3020;
  LONG cursorHit = 0;
  EXPECT_EQ(MarkerHitInRuler(project_, 300, UpperY(), 0, TRUE, &hit, &display, &cursorHit), d0_);
  EXPECT_EQ(cursorHit, 1);
}

TEST_F(RulerHitTest, RangeHitTellsTheRangeFromTheEarlierRange) {
  struct Case {
    LONG left, right, historyLeft, historyRight, x, expected;
  } cases[] = {
      {1000, 2000, 0, 0, 150, 4},     // inside the range
      {2000, 1000, 0, 0, 100, 4},     // ends in either order, inclusive
      {1000, 2000, 0, 0, 201, 0},     // past its end
      {500, 500, 1000, 2000, 150, 8}, // cursor: the newest earlier range
      {500, 500, 1000, 1000, 100, 0}, // the earlier entry is empty
      {1000, 2000, 3000, 3500, 320, 0},  // a real range hides the earlier one
  };
  for (const Case& c : cases) {
    project_->pi_RangeInfo.ri_Left = c.left;
    project_->pi_RangeInfo.ri_Right = c.right;
    project_->pi_RangeHistory[0].ri_Left = c.historyLeft;
    project_->pi_RangeHistory[0].ri_Right = c.historyRight;
    EXPECT_EQ(RangeHitAtPixel(project_, d0_, c.x), c.expected) << c.left << " " << c.right << " x " << c.x;
  }
  EXPECT_EQ(RangeHitAtPixel(nullptr, d0_, 100), 0);
}

TEST_F(RulerHitTest, SnappingToTheGridAndToObjectBorders) {
  struct Case {
    LONG mode;
    double interval;
    LONG division, offset, position, expected;
  } cases[] = {
      {2, 100.0, 0, 0, 149, 100},  // below half: back
      {2, 100.0, 0, 0, 150, 100},  // exactly half rounds down
      {2, 100.0, 0, 0, 151, 200},
      {3, 100.0, 1, 0, 151, 200},  // a division of 1 is the plain interval
      {4, 100.0, 4, 0, 38, 50},    // four lines per interval
      {2, 100.0, 0, 30, 95, 130},  // the grid starts at the time offset
      {2, 0.0, 0, 0, 77, 77},      // no interval: unchanged
      {0, 100.0, 0, 0, 77, 77},    // no snapping
  };
  for (const Case& c : cases) {
    project_->pi_SnapMode = c.mode;
    project_->pi_GridInterval = c.interval;
    project_->pi_GridDivision = c.division;
    project_->pi_TimeOffset = c.offset;
    EXPECT_EQ(SnapToGrid(project_, d0_, c.position), c.expected) << "mode " << c.mode << " at " << c.position;
  }

  // Object borders: taken within 10 pixels (100 samples here), not beyond.
  PlayListEntry* o = CreatePlayListEntry(__FILE__, __LINE__);
  ASSERT_NE(o, nullptr);
  o->ple_StartZeit = 1000;
  o->ple_EndZeit = 2000;
  AddListTail(&track_->si_Objects, o, &track_->si_ObjectCount);
  project_->pi_SnapMode = 1;
  EXPECT_EQ(SnapToGrid(project_, d0_, 1950), 2000);
  EXPECT_EQ(SnapToGrid(project_, d0_, 1040), 1000);
  EXPECT_EQ(SnapToGrid(project_, d0_, 1500), 1500);
}

TEST_F(RulerHitTest, OnlyChangedDisplaysAreRedrawn) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bmp = CreateCompatibleBitmap(screen, 400, 300);
  HGDIOBJ old = SelectObject(dc, bmp);
  DrawProject(project_, dc, layout_);
  EXPECT_EQ(RedrawChangedSections(project_, dc, layout_), 0) << "nothing changed since the drawing";
  track_->si_Displays[1].di_FirstSample = 1000;
  EXPECT_EQ(RedrawChangedSections(project_, dc, layout_), 1);
  EXPECT_EQ(RedrawChangedSections(project_, dc, layout_), 0);
  SelectObject(dc, old);
  DeleteObject(bmp);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
}

}  // namespace
