// Editor views: the content rectangle from the insets, split panes, and
// scrolling: positions clamped, the scroll commands, a scroll that paints
// only the uncovered strip yet leaves the same picture as a full redraw,
// and automatic scrolling that waits for the mouse to come near.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "host/gdi/DeviceContext.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/OutputFonts.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/Scrolling.h"
#include "kestrom/platform/Views.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

int VBar() { return GetSystemMetrics(SM_CXVSCROLL); }
int HBar() { return GetSystemMetrics(SM_CYHSCROLL); }

TEST(ViewInsetsTest, TheContentRectangleLosesTheBarsLinesHeaderAndColumn) {
  const int line = StandardLineHeight() > 0 ? StandardLineHeight() : 13;
  const struct {
    int32_t flags;
    int mode;
    RECT want;
  } cases[] = {
      // Without bars and lines the whole view.
      {0, 0, {10, 20, 310, 220}},
      {kViewTitle, 0, {10, 20 + HBar() + 1, 310, 220 - kTitleLineHeight + HBar() + 1}},
      {kViewHBar | kViewVBar, 0, {10, 20, 310 - VBar(), 220 - HBar()}},
      {kViewInfoLine, 0, {10, 20 + line + 1, 310, 220}},
      {kViewHeaderColumn, 0, {10 + 50, 20 + 18, 310, 220}},
      {kViewHeaderColumn, kContentKeepLeftColumn, {10, 20 + 18, 310, 220}},
      {kViewHeaderColumn, kContentKeepHeader, {10 + 50, 20, 310, 220}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    View v;
    v.left = 10;
    v.top = 20;
    v.width = 300;
    v.height = 200;
    v.flags = c.flags;
    v.leftColumn = 50;
    v.headerHeight = 18;
    const RECT r = GetContentRect(&v, c.mode);
    EXPECT_EQ(r.left, c.want.left);
    EXPECT_EQ(r.top, c.want.top);
    EXPECT_EQ(r.right, c.want.right);
    EXPECT_EQ(r.bottom, c.want.bottom);
  }
  // Own insets: the view's own numbers.
  View own;
  own.width = 300;
  own.height = 200;
  own.flags = kViewOwnInsets | kViewVBar;
  own.leftInset = 12;
  own.topInset = 30;
  const RECT r = GetContentRect(&own, 0);
  EXPECT_EQ(r.left, 12);
  EXPECT_EQ(r.top, 30);
  EXPECT_EQ(r.right, 300 - VBar());
  EXPECT_EQ(r.bottom, 200 - 30 + 30);
}

TEST(ViewPanesTest, TheFirstPaneLeavesRoomAndKeepsItsMinimum) {
  View v;
  v.width = 300;
  v.height = 200;
  v.flags = kViewHBar | kViewVBar;
  v.paneFlag = 1;
  const int remaining = 200 - HBar();
  RECT panes[2];
  const struct {
    int16_t first, second;
    int wantFirst;
  } cases[] = {
      {100, 0, 100},
      {static_cast<int16_t>(remaining - 5), 0, remaining - kPaneRemainder},  // 20 pixels stay below
      {3, 0, kPaneMinimum},                                                   // never under 15
      {100, 50, remaining - 50},                                              // the second's height wins
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.first);
    v.paneHeights[0] = c.first;
    v.paneHeights[1] = c.second;
    ASSERT_EQ(ViewPanes(&v, panes), 2);
    EXPECT_EQ(panes[0].bottom - panes[0].top, c.wantFirst);
    EXPECT_EQ(panes[1].top, panes[0].bottom);
    EXPECT_EQ(panes[1].bottom, remaining);
    EXPECT_EQ(panes[0].right, 300 - VBar());
  }
  v.paneFlag = 0;
  EXPECT_EQ(ViewPanes(&v, panes), 1);
  EXPECT_EQ(panes[0].bottom, remaining);
}

// A view of 400 rows of 10 pixels whose rows paint their number as a grey
// level, with a record of the area the content drawer was asked to paint.
constexpr int kRow = 10;
std::vector<RECT> gPainted;

void GreyRows(View*, int x, int y, void*) {
  HDC dc = Port().dc;
  RECT clip{};
  GetClipBox(dc, &clip);
  gPainted.push_back(clip);
  for (int row = std::max(0, (static_cast<int>(clip.top) - y) / kRow); row < 400; ++row) {
    const int top = y + row * kRow;
    if (top >= clip.bottom) break;
    const int level = (row * 37) % 256;
    HBRUSH b = CreateSolidBrush(RGB(level, 255 - level, (row * 11) % 256));
    const RECT band{x, top, x + 2000, top + kRow};
    FillRect(dc, &band, b);
    DeleteObject(b);
  }
  // Columns every 50 pixels, so that a horizontal scroll shows.
  for (int column = x; column < x + 2000; column += 50) {
    if (column + 3 < clip.left || column >= clip.right) continue;
    const RECT bar{column, clip.top, column + 3, clip.bottom};
    FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  }
}

class ViewScrollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = kestrom::testing::MakeTestWindow("ViewScrollWindow", "view", 10, 10, 320, 240);
    dc_ = GetDC(window_);
    SetPortDC(dc_, window_);
    view_.width = 300;
    view_.height = 200;
    view_.flags = kViewHBar | kViewVBar;
    view_.contentWidth = 600;
    view_.contentHeight = 400 * kRow;
    view_.content = GreyRows;
    DrawListWindow(&view_, kRegionsFull, nullptr);
    gPainted.clear();
  }
  void TearDown() override {
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  std::vector<COLORREF> Pixels(const RECT& r) {
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) out.push_back(GetPixel(dc_, x, y) & 0xFFFFFF);
    return out;
  }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
  View view_;
};

TEST_F(ViewScrollTest, AScrollPaintsOnlyTheStripAndLeavesTheSamePicture) {
  const RECT content = GetContentRect(&view_, 0);
  const struct {
    bool horizontal;
    int32_t step;
  } steps[] = {{false, 1}, {false, 7}, {true, 5}, {false, -3}, {true, -2}};
  for (const auto& s : steps) {
    SCOPED_TRACE(s.step);
    gPainted.clear();
    if (s.horizontal)
      SetHScroll(&view_, true, s.step);
    else
      SetVScroll(&view_, true, s.step);
    ASSERT_FALSE(gPainted.empty());
    for (const RECT& p : gPainted) {
      if (s.horizontal)
        EXPECT_LE(p.right - p.left, std::abs(s.step));
      else
        EXPECT_LE(p.bottom - p.top, std::abs(s.step));
    }
    const std::vector<COLORREF> scrolled = Pixels(content);
    DrawListWindow(&view_, kRegionsFull, nullptr);
    EXPECT_EQ(scrolled, Pixels(content)) << "position " << view_.hPosition << ", " << view_.vPosition;
  }
  // A distance beyond the visible part redraws the whole content instead.
  gPainted.clear();
  SetVScroll(&view_, true, 500);
  ASSERT_FALSE(gPainted.empty());
  EXPECT_EQ(gPainted[0].bottom - gPainted[0].top, content.bottom - content.top);
}

TEST_F(ViewScrollTest, PositionsAreClampedAndTheCommandsStepByPages) {
  const RECT content = GetContentRect(&view_, 0);
  const int e = content.bottom - content.top, f = content.right - content.left;
  const int32_t vMax = 400 * kRow - e, hMax = 600 - f;
  SetVScroll(&view_, false, 0x7FFFFFFF);
  EXPECT_EQ(view_.vPosition, vMax);
  SetVScroll(&view_, true, -0x7FFFFFFF);
  EXPECT_EQ(view_.vPosition, 0);
  const struct {
    int code;
    int32_t h, v;  // from (100, 1000)
  } commands[] = {
      {0, 100, 1000 + e / 16 - e}, {1, 100, 1000 + e - e / 16}, {2, 100, 0},          {3, 100, vMax},
      {4, 0, 1000},                {5, std::min(hMax, 100 + f - f / 16), 1000}, {6, 0, 1000},          {7, hMax, 1000},
      {8, 100 - f / 3, 1000},      {9, std::min(hMax, 100 + f / 3), 1000},
      {10, 100 - f / 8, 1000},     {11, 100 + f / 8, 1000},     {12, 100, 1000},
  };
  for (const auto& c : commands) {
    SCOPED_TRACE(c.code);
    SetHScroll(&view_, false, 100);
    SetVScroll(&view_, false, 1000);
    ScrollCommand(&view_, c.code);
    EXPECT_EQ(view_.hPosition, std::max(0, c.h));
    EXPECT_EQ(view_.vPosition, c.v);
  }
  // Without a horizontal bar the position stays 0.
  view_.flags &= ~kViewHBar;
  SetHScroll(&view_, false, 50);
  EXPECT_EQ(view_.hPosition, 0);
}

TEST_F(ViewScrollTest, AutoScrollWaitsForTheMouseToComeNearAndSpeedsUp) {
  SetVScroll(&view_, false, 100);
  const RECT content = GetContentRect(&view_, 0);
  ResetAutoScroll();
  // Far below the view: nothing until scrolling has started.
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{100, view_.height + 40}), 0);
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{100, content.bottom + 5}), 4);
  int dx = 0, dy = 0;
  EXPECT_EQ(AutoScrollStep(&view_, &dx, &dy), 1);
  EXPECT_EQ(dy, 3);  // 6 pixels out: (6 - 4) x 1 + 1
  EXPECT_EQ(view_.vPosition, 103);
  // Once started the far mouse goes on scrolling (when the step time has come).
  AutoScroll().nextStep = 0;
  AutoScroll().timed = false;
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{100, view_.height + 40}), 4);
  // Above, left and right; modes leave a direction out.
  ResetAutoScroll();
  SetHScroll(&view_, false, 50);
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{100, content.top - 3}), 3);
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{content.left - 3, 50}), 1);
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{content.right + 3, 50}), 2);
  EXPECT_EQ(AutoScrollCheck(&view_, 0x100, POINT{content.right + 3, 50}), 0);
  EXPECT_EQ(AutoScrollCheck(&view_, 0x200, POINT{100, content.top - 3}), 0);
  // At the start nothing scrolls up.
  SetVScroll(&view_, false, 0);
  EXPECT_EQ(AutoScrollCheck(&view_, 0, POINT{100, content.top - 3}), 0);
  // The speeds: 20 pixels give 31, 200 give 150.
  ResetAutoScroll();
  EXPECT_EQ(AutoScrollSpeed(20), 31);
  EXPECT_EQ(AutoScrollSpeed(-200), -150);
}

TEST_F(ViewScrollTest, TheHandMovesThePositionsAndShowsTheDirection) {
  HandScrollState s;
  View still;
  still.width = 100;
  still.height = 100;
  EXPECT_FALSE(StartHandScroll(&still, POINT{10, 10}, false, &s));  // no bars: nothing to scroll
  SetHScroll(&view_, false, 100);
  SetVScroll(&view_, false, 1000);
  ASSERT_TRUE(StartHandScroll(&view_, POINT{150, 100}, true, &s));
  EXPECT_EQ(CurrentCursorId(), kHandCursorBoth);
  // Push mode: half the distance from the start point each step, the
  // cursor by direction.
  const struct {
    POINT mouse;
    int dx, dy, cursor;
  } steps[] = {
      {{150, 60}, 0, -20, 303}, {{190, 60}, 20, -20, 304}, {{190, 100}, 20, 0, 305}, {{190, 140}, 20, 20, 306},
      {{150, 140}, 0, 20, 307}, {{110, 140}, -20, 20, 308}, {{110, 100}, -20, 0, 309}, {{110, 60}, -20, -20, 310},
      {{150, 100}, 0, 0, kHandCursorBoth},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.cursor);
    const int32_t h = view_.hPosition, v = view_.vPosition;
    const POINT moved = HandScrollStep(&view_, &s, step.mouse);
    EXPECT_EQ(moved.x, step.dx);
    EXPECT_EQ(moved.y, step.dy);
    EXPECT_EQ(view_.hPosition, h + step.dx);
    EXPECT_EQ(view_.vPosition, v + step.dy);
    EXPECT_EQ(CurrentCursorId(), step.cursor);
  }
  // Grab mode: the mouse's movement scaled to the range; never past the end.
  ASSERT_TRUE(StartHandScroll(&view_, POINT{150, 100}, false, &s));
  const int32_t v = view_.vPosition;
  const POINT moved = HandScrollStep(&view_, &s, POINT{150, 110});
  const int divisor = view_.height - view_.vThumb - 32;
  EXPECT_EQ(moved.y, static_cast<int>(int64_t{10} * view_.vRange / divisor));
  EXPECT_EQ(view_.vPosition, v + moved.y);
  HandScrollStep(&view_, &s, POINT{150, 100000});
  EXPECT_EQ(view_.vPosition, ScrollBars().vMaximum);
  EXPECT_EQ(HandScrollStep(&view_, &s, POINT{150, 100010}).y, 0);
  SetCursorId(kArrowCursor);
}

TEST_F(ViewScrollTest, TheHandsIconDrawsAndErasesItself) {
  SetVScroll(&view_, false, 1000);
  HandScrollState s;
  ASSERT_TRUE(StartHandScroll(&view_, POINT{150, 100}, true, &s));
  const RECT icon{150 - kHandIconSize / 2, 100 - kHandIconSize / 2, 150 + kHandIconSize / 2, 100 + kHandIconSize / 2};
  // A step that scrolls erases the icon, scrolls and draws it again: at the
  // start point the icon is over the scrolled content.
  HandScrollStep(&view_, &s, POINT{150, 140});
  const std::vector<COLORREF> withIcon = Pixels(icon);
  DrawListWindow(&view_, kRegionsFull, nullptr);
  const std::vector<COLORREF> without = Pixels(icon);
  EXPECT_NE(withIcon, without);
  SetCursorId(kArrowCursor);
}

// A view whose content draws nothing: its background pattern shows.
class PatternViewTest : public ViewScrollTest {
 protected:
  void SetUp() override {
    ViewScrollTest::SetUp();
    view_.content = nullptr;
    view_.pattern = 1;
    DrawListWindow(&view_, kRegionsFull, nullptr);
  }
};

TEST_F(PatternViewTest, TheBackgroundPatternMovesWithTheContent) {
  const RECT content = GetContentRect(&view_, 0);
  const std::vector<COLORREF> before = Pixels(content);
  EXPECT_NE(std::count(before.begin(), before.end(), RGB(192, 192, 192) & 0xFFFFFF), 0);
  const int width = content.right - content.left, height = content.bottom - content.top;
  const struct {
    bool horizontal;
    int step;
  } steps[] = {{false, 3}, {false, 5}, {false, -1}, {true, 3}, {true, 5}, {true, 5}, {true, -2}};
  for (const auto& st : steps) {
    SCOPED_TRACE(testing::Message() << st.horizontal << " " << st.step);
    const int step = st.step;
    const std::vector<COLORREF> old = Pixels(content);
    if (st.horizontal)
      SetHScroll(&view_, true, step);
    else
      SetVScroll(&view_, true, step);
    const std::vector<COLORREF> scrolled = Pixels(content);
    // The pixel `step` further on before is the pixel now: the pattern went
    // along.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const int fx = st.horizontal ? x + step : x, fy = st.horizontal ? y : y + step;
        if (fx < 0 || fx >= width || fy < 0 || fy >= height) continue;
        ASSERT_EQ(old[static_cast<size_t>(fy * width + fx)], scrolled[static_cast<size_t>(y * width + x)])
            << "at " << x << ", " << y;
      }
    // A full redraw puts the pattern where the scroll left it.
    DrawListWindow(&view_, kRegionsFull, nullptr);
    EXPECT_EQ(scrolled, Pixels(content));
  }
}

// What a view's handler was asked to do.
std::vector<int> gOperations;
int RecordOperation(View*, int operation, void*) {
  gOperations.push_back(operation);
  return 0;
}
int gContentRuns = 0;
void CountContent(View*, int, int, void*) { ++gContentRuns; }

TEST_F(ViewScrollTest, TheHandlerPreparesDrawsAndRedrawsItsFrame) {
  const struct {
    int32_t flags;
    std::vector<int> first, again, redraw;  // after the first full drawing, a second one, a redraw in mode
    int contentRuns;
  } cases[] = {
      {kViewPrepare, {kViewOpPrepare}, {kViewOpPrepare}, {kViewOpPrepare}, 3},
      {kViewOwnInsets, {kViewOpDraw}, {kViewOpDraw, kViewOpDraw}, {kViewOpDraw, kViewOpDraw, kViewOpDraw}, 0},
      {kViewHandlerFrame, {}, {}, {kViewOpFrame}, 2},
      {0, {}, {}, {}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.flags);
    View v;
    v.width = 200;
    v.height = 100;
    v.flags = c.flags;
    v.handler = RecordOperation;
    v.content = CountContent;
    gOperations.clear();
    gContentRuns = 0;
    DrawListWindow(&v, kRegionsFull, nullptr);
    EXPECT_EQ(gOperations, c.first);
    EXPECT_TRUE(v.flags & kViewDrawn);
    DrawListWindow(&v, kRegionsFull, nullptr);
    EXPECT_EQ(gOperations, c.again);
    ViewRegionMode() = kRegionsFull;
    RedrawViewInMode(&v);
    EXPECT_EQ(gOperations, c.redraw);
    EXPECT_EQ(gContentRuns, c.contentRuns);
  }
  // The redraw takes the current region mode: the bars alone leave the
  // content be.
  gContentRuns = 0;
  ViewRegionMode() = kRegionBars | kRegionNoContent;
  RedrawViewInMode(&view_);
  EXPECT_EQ(gContentRuns, 0);
  ViewRegionMode() = kRegionsFull;
}

// Where a routine run over the current view was put and what it could
// paint.
struct RoutineRun {
  int x = 0, y = 0;
  RECT clip{};
  ViewDrawer alternative = nullptr;
};
std::vector<RoutineRun> gRuns;
void RecordRoutine(View*, int x, int y, void*) {
  RoutineRun r{x, y, {}, AlternativeDrawer()};
  GetClipBox(Port().dc, &r.clip);
  gRuns.push_back(r);
}

TEST_F(ViewScrollTest, RoutinesRunOverTheContentPanesAndLeftColumnAtTheirOrigins) {
  view_.flags |= kViewHeaderColumn;
  view_.leftColumn = 40;
  view_.headerHeight = 20;
  view_.paneFlag = 1;
  view_.paneHeights[0] = 100;
  DrawListWindow(&view_, kRegionsFull, nullptr);
  SetHScroll(&view_, false, 30);
  SetVScroll(&view_, false, 200);
  ASSERT_EQ(CurrentListView(), &view_);
  RECT panes[2];
  ViewPanes(&view_, panes);
  gRuns.clear();
  DrawObjectListAt(RecordRoutine, nullptr, CountContent);
  DrawObjectListPane(RecordRoutine, nullptr, nullptr, 1);
  DrawLeftColumn(RecordRoutine, nullptr, nullptr);
  DrawObjectListPane(RecordRoutine, nullptr, nullptr, 2);  // no third pane
  ASSERT_EQ(gRuns.size(), 3u);
  const struct {
    int x, y;
    RECT clip;
  } want[] = {
      // The first pane, scrolled both ways, right of the column.
      {40 - 30, static_cast<int>(panes[0].top) - 200, {40, panes[0].top, panes[0].right, panes[0].bottom}},
      // The second pane shows the start vertically.
      {40 - 30, static_cast<int>(panes[1].top), {40, panes[1].top, panes[1].right, panes[1].bottom}},
      // The left column scrolls vertically only; one pixel narrower.
      {0, static_cast<int>(panes[0].top) - 200, {0, panes[0].top, 39, view_.height - HBar()}},
  };
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gRuns[i].x, want[i].x);
    EXPECT_EQ(gRuns[i].y, want[i].y);
    EXPECT_EQ(gRuns[i].clip.left, want[i].clip.left);
    EXPECT_EQ(gRuns[i].clip.top, want[i].clip.top);
    EXPECT_EQ(gRuns[i].clip.right, want[i].clip.right);
    EXPECT_EQ(gRuns[i].clip.bottom, want[i].clip.bottom);
  }
  EXPECT_EQ(gRuns[0].alternative, CountContent);
  EXPECT_EQ(AlternativeDrawer(), nullptr);  // only while the routine runs
}

TEST(ViewInfoLineTest, ANewWindowTakesTheViewsInfoLine) {
  View v;
  v.flags = kViewInfoLine | kViewVBar;
  v.info = CountContent;
  WindowRec w;
  TakeInfoLine(&w, &v);
  EXPECT_EQ(w.statusLine, CountContent);
  EXPECT_EQ(w.statusView, &v);
  EXPECT_EQ(v.flags, kViewVBar);
  EXPECT_EQ(v.info, nullptr);
  // Without the flag nothing moves.
  WindowRec other;
  View plain;
  plain.info = CountContent;
  TakeInfoLine(&other, &plain);
  EXPECT_EQ(other.statusLine, nullptr);
  EXPECT_EQ(plain.info, CountContent);
}

TEST_F(ViewScrollTest, AnOriginMovesNoPixelsAndTheBarsFollowTheContent) {
  // The origin: both positions clamped, the whole content drawn again
  // (nothing moved by ScrollDC).
  gPainted.clear();
  SetScrollOrigin(&view_, false, 20, 0x7FFFFFF);
  EXPECT_EQ(view_.hPosition, 20);
  EXPECT_EQ(view_.vPosition, ScrollBars().vMaximum);
  const RECT content = GetContentRect(&view_, 0);
  ASSERT_FALSE(gPainted.empty());
  EXPECT_EQ(gPainted[0].bottom - gPainted[0].top, content.bottom - content.top);
  const std::vector<COLORREF> there = Pixels(content);
  DrawListWindow(&view_, kRegionsFull, nullptr);
  EXPECT_EQ(there, Pixels(content));
  SetScrollOrigin(&view_, true, -5, -10);
  EXPECT_EQ(view_.hPosition, 15);
  EXPECT_EQ(view_.vPosition, ScrollBars().vMaximum - 10);
  // Shorter content: the position comes back into the range.
  view_.contentHeight = 50 * kRow;
  UpdateScrollBars(&view_);
  EXPECT_EQ(view_.hPosition, 15);  // still in its range
  EXPECT_EQ(view_.vPosition, 50 * kRow - (content.bottom - content.top));
  EXPECT_EQ(ScrollBars().vMaximum, view_.vPosition);
  // Not measured yet: nothing.
  View fresh;
  fresh.flags = kViewVBar | kViewHBar;
  fresh.vPosition = 500;
  UpdateScrollBars(&fresh);
  EXPECT_EQ(fresh.vPosition, 500);
}

TEST_F(ViewScrollTest, ADragKeepsTheMetricsOfItsViewAndTheBarsOfAnotherAreMeasured) {
  View other;
  other.width = 100;
  other.height = 100;
  other.flags = kViewHBar;
  other.contentWidth = 1000;
  RefreshScrollMetrics(&view_);
  ASSERT_EQ(ScrollBars().view, &view_);
  // Outside a mouse operation the other view's metrics become current.
  Mouse().buttons = 0;
  SetHScrollDuringDrag(&other, false, 50);
  EXPECT_EQ(other.hPosition, 50);
  EXPECT_EQ(ScrollBars().view, &other);
  // During one, those of the dragged view stay.
  RefreshScrollMetrics(&view_);
  const int32_t hMaximum = ScrollBars().hMaximum;
  Mouse().buttons = kMouseLeft;
  SetHScrollDuringDrag(&other, false, 80);
  Mouse().buttons = 0;
  EXPECT_EQ(other.hPosition, 80);
  EXPECT_EQ(ScrollBars().view, &view_);
  EXPECT_EQ(ScrollBars().hMaximum, hMaximum);
  // A bar of a view whose metrics are not current is measured first.
  EXPECT_TRUE(CheckScrollMetrics(&other, kViewVBarObject));
  EXPECT_EQ(ScrollBars().view, &other);
  EXPECT_FALSE(CheckScrollMetrics(&other, kViewHBarObject));
  EXPECT_FALSE(CheckScrollMetrics(&view_, kViewOtherObject));
  EXPECT_EQ(ScrollBars().view, &other);
}

int gActions = 0, gFollows = 0, gStops = 0;
TEST(ViewActionTest, TheViewsActionRunsOnlyWhereItMay) {
  const struct {
    int32_t flags;
    int16_t id;
    bool object, runs;
  } cases[] = {
      {kViewHasAction, 1, true, true},   {kViewHasAction, 1, false, false}, {0, 1, true, false},
      {kViewHasAction, 4182, true, false}, {kViewHasAction, 4117, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    View v;
    v.flags = c.flags;
    v.id = c.id;
    v.action = [](View*, void*) { ++gActions; };
    gActions = 0;
    EXPECT_EQ(RunViewAction(&v, c.object), c.runs);
    EXPECT_EQ(gActions, c.runs ? 1 : 0);
  }
}

TEST_F(ViewScrollTest, ScrollCommandsSetFollowModeAndAutoScrollEndsIt) {
  view_.verticalFollow = [](View*) { ++gFollows; };
  view_.stopFollow = [](View*) { ++gStops; };
  const struct {
    int code, follows, stops;
  } cases[] = {{0, 1, 0}, {3, 1, 0}, {4, 0, 1}, {11, 0, 1}, {12, 0, 0}, {-1, 0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    gFollows = gStops = 0;
    ScrollCommand(&view_, c.code);
    EXPECT_EQ(gFollows, c.follows);
    EXPECT_EQ(gStops, c.stops);
  }
  const RECT content = GetContentRect(&view_, 0);
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep);
    SetVScroll(&view_, false, 100);
    view_.follow = true;
    ResetAutoScroll();
    ASSERT_EQ(AutoScrollCheck(&view_, 0, POINT{100, content.bottom + 5}), 4);
    AutoScrollStep(&view_, nullptr, nullptr, keep);
    EXPECT_EQ(view_.follow, keep);
  }
}

// The marquee while the mouse rests: the periodic step scrolls the view
// (as following the song does) and the marquee goes with the content; the
// next step lets the button go.
int gPeriodic = 0;
TEST_F(ViewScrollTest, TheMarqueeMovesWithAScrollOfThePeriodicStep) {
  SetVScroll(&view_, false, 100);
  view_.follow = true;
  view_.periodic = [](View* v, void*) {
    if (++gPeriodic == 1) SetVScroll(v, true, 20);
    else host::SetKeyState(VK_LBUTTON, false);
  };
  gPeriodic = 0;
  MousePortWindow() = window_;
  Mouse().point = POINT{120, 90};
  POINT screen{120, 90};
  ClientToScreen(window_, &screen);
  SetCursorPos(screen.x, screen.y);
  Mouse().buttons = kMouseLeft;
  host::SetKeyState(VK_LBUTTON, true);
  // Started at (120, 90) by a click that was not here: the anchor is set
  // first.
  Marquee().anchor = POINT{0, 0};
  const RECT m = TrackMarquee(&view_, nullptr, nullptr);
  host::SetKeyState(VK_LBUTTON, false);
  Mouse().buttons = 0;
  EXPECT_GE(gPeriodic, 2);
  EXPECT_EQ(view_.vPosition, 120);
  // The anchor went up with the content by the 20 pixels scrolled.
  EXPECT_EQ(Marquee().anchor.y, 90 - 20);
  EXPECT_EQ(m.top, 90 - 20);
  EXPECT_EQ(m.bottom, 90);
  // Follow mode is back as it was.
  EXPECT_TRUE(view_.follow);
}

TEST_F(ViewScrollTest, TheBarsPartsAndAClickOnThemStepAndPage) {
  SetVScroll(&view_, false, 1000);
  SetHScroll(&view_, false, 100);
  const int arrowV = GetSystemMetrics(SM_CYVSCROLL), arrowH = GetSystemMetrics(SM_CXHSCROLL);
  const int barX = view_.width - VBar() / 2, barY = view_.height - HBar() / 2;
  const RECT content = GetContentRect(&view_, 0);
  const int e = content.bottom - content.top, f = content.right - content.left;
  const struct {
    POINT at;
    ViewBarPart part;
    int32_t h, v;  // after a click there
  } cases[] = {
      {{barX, 2}, kBarLineUp, 100, 1000 - kBarLineStep},
      {{barX, content.bottom - 2}, kBarLineDown, 100, 1000 + kBarLineStep},
      {{barX, arrowV + 1}, kBarPageUp, 100, 1000 + e / 16 - e},
      {{barX, content.bottom - arrowV - 1}, kBarPageDown, 100, 1000 + e - e / 16},
      {{2, barY}, kBarLineLeft, 100 - kBarLineStep, 1000},
      {{content.right - 2, barY}, kBarLineRight, 100 + kBarLineStep, 1000},
      {{arrowH + 1, barY}, kBarPageLeft, 0, 1000},
      {{content.right - arrowH - 1, barY}, kBarPageRight, std::min<int32_t>(600 - f, 100 + f - f / 16), 1000},
      {{100, 100}, kBarNone, 100, 1000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.part);
    SetVScroll(&view_, false, 1000);
    SetHScroll(&view_, false, 100);
    EXPECT_EQ(ViewBarPartAt(&view_, c.at), c.part);
    // The button is up already: one step.
    EXPECT_EQ(TrackViewBar(&view_, c.at), c.part != kBarNone);
    EXPECT_EQ(view_.hPosition, c.h);
    EXPECT_EQ(view_.vPosition, c.v);
  }
  // The thumb lies at the position's place on the track.
  SetVScroll(&view_, false, 0);
  EXPECT_EQ(ViewBarPartAt(&view_, POINT{barX, arrowV + 2}), kBarThumbV);
  SetVScroll(&view_, false, 0x7FFFFFF);
  EXPECT_EQ(ViewBarPartAt(&view_, POINT{barX, arrowV + 2}), kBarPageUp);
  EXPECT_EQ(ViewBarPartAt(&view_, POINT{barX, content.bottom - arrowV - 2}), kBarThumbV);
}

TEST(ViewDividerTest, TheDividerIsTheFourPixelsAboveTheFirstPanesBottom) {
  View v;
  v.width = 300;
  v.height = 200;
  v.flags = kViewHBar | kViewVBar;
  v.paneFlag = 1;
  v.paneHeights[0] = 100;
  RECT panes[2];
  ViewPanes(&v, panes);
  const int bottom = panes[0].bottom;
  const struct {
    int y;
    bool on;
  } cases[] = {{bottom - 5, false}, {bottom - 4, true}, {bottom - 1, true}, {bottom, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.y);
    EXPECT_EQ(OnPaneDivider(&v, POINT{50, c.y}), c.on);
  }
  EXPECT_FALSE(OnPaneDivider(&v, POINT{300 - VBar() / 2, bottom - 2}));  // the bar's arrow
  v.paneFlag = 0;
  EXPECT_FALSE(OnPaneDivider(&v, POINT{50, bottom - 2}));
  ViewPanes(&v, panes);
  EXPECT_FALSE(OnPaneDivider(&v, POINT{50, panes[0].bottom - 2}));  // one pane: no divider
  EXPECT_FALSE(TrackPaneDivider(&v, POINT{50, bottom - 2}, nullptr));
}

}  // namespace
