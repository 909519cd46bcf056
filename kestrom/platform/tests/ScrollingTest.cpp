// Auto-scroll steps and their timing, rectangles pinned into bounds, and the
// marquee drawn so that each new one erases the one before.
#include <gtest/gtest.h>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/Scrolling.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

TEST(AutoScrollSpeedTest, StepsAndTheirTimes) {
  struct Case {
    int distance, step;
    uint32_t ticks;  // until the next step, 5 ms each
  } cases[] = {
      {0, 1, 96},   {1, 1, 96},    {-1, -1, 96}, {2, 1, 24},    {3, 1, 16},     {4, 1, 8},
      {5, 2, 8},    {10, 7, 8},    {12, 17, 8},  {19, 31, 8},   {20, 31, 8},    {-20, -31, 8},
      {139, 150, 8}, {200, 150, 8}, {-200, -150, 8},
  };
  for (const Case& c : cases) {
    AutoScroll() = AutoScrollState{};
    AutoScroll().timed = true;  // a base of 1000 instead of the clock
    AutoScroll().nextStep = 1000;
    EXPECT_EQ(AutoScrollSpeed(c.distance), c.step) << c.distance;
    EXPECT_EQ(AutoScroll().nextStep, 1000 + c.ticks) << c.distance;
  }
  // The first call takes the clock as its base; later ones follow on.
  AutoScroll() = AutoScrollState{};
  AutoScrollSpeed(20);
  EXPECT_TRUE(AutoScroll().timed);
  const uint32_t first = AutoScroll().nextStep;
  AutoScrollSpeed(20);
  EXPECT_EQ(AutoScroll().nextStep, first + 8);
}

TEST(ScrollBarMetricsTest, ThumbTrackAndRange) {
  struct Case {
    bool vertical;
    int bar, visible;
    int32_t content;
    int thumb, track;
    int32_t maximum, range;
  } cases[] = {
      {false, 400, 380, 1000, 400 * (380 - 32) / 1000, 400 - 139, 620, 620},
      {false, 400, 380, 200, 400, 1, 0, 1},           // all visible: the whole bar, no range
      {false, 400, 2, 1000, 400, 1, 998, 998},        // visible under 3 pixels
      {false, 400, 380, 100000, 16, 384, 99620, 99620},  // never below 16
      {true, 300, 280, 2800, 300 * (280 - 32) / 2800, 300 - 26, 2520, 2520},
      {true, 300, 280, 100, 300, 1, 0, 1},
      {false, 400, 380, 0, 400, 1, 0, 1},             // no content counts as 1
  };
  for (const Case& c : cases) {
    ScrollBarMetrics m = c.vertical ? VerticalScrollMetrics(c.bar, c.visible, c.content, 16)
                                    : HorizontalScrollMetrics(c.bar, c.visible, c.content, 16);
    EXPECT_EQ(m.thumb, c.thumb) << c.content;
    EXPECT_EQ(m.track, c.track) << c.content;
    EXPECT_EQ(m.minimum, 0);
    EXPECT_EQ(m.maximum, c.maximum) << c.content;
    EXPECT_EQ(m.range, c.range) << c.content;
  }
}

TEST(ScrollBarMetricsTest, LimitsModes) {
  struct Case {
    bool vertical;
    int mode;
    int32_t position, minimum, maximum;
  } cases[] = {
      {false, 0, -50, 0, 500},      {false, 8, -50, 0, 500},  // no limits mode
      {false, 144, -50, -50, 500},  {false, 144, 900, 0, 900},  // widened to the position
      {false, 0x20, 10, kUnlimitedMinimum, kUnlimitedMaximum},
      {true, 0, -50, 0, 500},       {true, 2, 900, 0, 900},
      {true, 1, 10, kUnlimitedMinimum, kUnlimitedMaximum},
  };
  for (const Case& c : cases) {
    int32_t minimum = 0, maximum = 500;
    if (c.vertical) ApplyVerticalLimits(c.mode, c.position, &minimum, &maximum);
    else ApplyHorizontalLimits(c.mode, c.position, &minimum, &maximum);
    EXPECT_EQ(minimum, c.minimum) << c.vertical << " " << c.mode;
    EXPECT_EQ(maximum, c.maximum) << c.vertical << " " << c.mode;
  }
}

TEST(PinRectTest, ClampedIntoTheBounds) {
  struct Case {
    RECT in, out;
    bool whole;
  } cases[] = {
      {{20, 20, 60, 60}, {20, 20, 60, 60}, true},       // inside
      {{-10, 5, 50, 200}, {0, 5, 50, 100}, true},       // cut at left and bottom
      {{-50, 10, -5, 20}, {-5, 10, -5, 20}, false},     // wholly left: collapses
      {{10, 120, 20, 130}, {10, 120, 20, 120}, false},  // wholly below
  };
  for (const Case& c : cases) {
    RECT out{};
    EXPECT_EQ(PinRect(0, 0, 100, 100, &c.in, &out), c.whole);
    EXPECT_EQ(out.left, c.out.left);
    EXPECT_EQ(out.top, c.out.top);
    EXPECT_EQ(out.right, c.out.right);
    EXPECT_EQ(out.bottom, c.out.bottom);
  }
}

TEST(ScrollPortContentsTest, MovesThePixelsAndLeavesTheUncoveredStripToDraw) {
  HWND window = kestrom::testing::MakeTestWindow("ScrollContentsWindow", "scroll", 0, 0, 240, 200);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  const RECT content{10, 10, 110, 90};
  RECT window0{0, 0, 240, 200};
  FillRect(dc, &window0, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  // Rows of 10 pixels in colours that tell them apart.
  for (int row = 0; row < 8; ++row) {
    RECT r{content.left, content.top + row * 10, content.right, content.top + row * 10 + 10};
    HBRUSH b = CreateSolidBrush(RGB(row * 30, 255 - row * 30, 100));
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  const COLORREF row3 = GetPixel(dc, 50, 45) & 0xFFFFFF;
  EXPECT_EQ(ScrollPortContents(content, 0, 0), 0);
  // Down by 10 pixels: row 3 moves up to where row 2 was; the clip is the bottom strip.
  EXPECT_EQ(ScrollPortContents(content, 0, 10), 1);
  RECT clip{};
  GetClipBox(dc, &clip);
  EXPECT_EQ(clip.left, content.left);
  EXPECT_EQ(clip.right, content.right);
  EXPECT_EQ(clip.top, content.bottom - 10);
  EXPECT_EQ(clip.bottom, content.bottom);
  // Drawing now reaches only that strip.
  RECT everything{0, 0, 240, 200};
  FillRect(dc, &everything, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  ClearPortClipRegion();
  EXPECT_EQ(GetPixel(dc, 50, 35) & 0xFFFFFF, row3);
  EXPECT_EQ(GetPixel(dc, 50, 85) & 0xFFFFFF, 0u);
  EXPECT_NE(GetPixel(dc, 5, 5) & 0xFFFFFF, 0u);  // outside the content: untouched
  // A distance of the whole height moves nothing: the caller redraws.
  const COLORREF before = GetPixel(dc, 50, 35) & 0xFFFFFF;
  EXPECT_EQ(ScrollPortContents(content, 0, 80), 1);
  EXPECT_EQ(GetPixel(dc, 50, 35) & 0xFFFFFF, before);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST(MarqueeTest, EachNewRectangleErasesTheOneBefore) {
  HWND window = kestrom::testing::MakeTestWindow("MarqueeWindow", "marquee", 0, 0, 200, 160);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  RECT all{0, 0, 150, 120};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto inked = [&](int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += (GetPixel(dc, x, y) & 0xFFFFFF) != 0xFFFFFF;
    return n;
  };
  UpdateMarquee(1, 10, 10);
  UpdateMarquee(0, 50, 40);
  EXPECT_GT(inked(10, 10, 49, 10), 0);  // the top edge
  UpdateMarquee(0, 30, 70);
  EXPECT_EQ(inked(40, 15, 50, 35), 0);  // the old right edge is gone
  EXPECT_GT(inked(10, 69, 29, 69), 0);  // the new bottom edge shows
  DrawMarquee();                         // drawn again: erased
  EXPECT_EQ(inked(0, 0, 149, 119), 0);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

}  // namespace
