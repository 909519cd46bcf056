// The start-up splash: its place, its animation time line with the stall
// rule, the progress line, and the standard icons and filled arrows.
#include <gtest/gtest.h>

#include <string>

#include "host/user/DisplayHook.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/shell/Splash.h"

namespace {

uint32_t gNow = 1000;
uint32_t FakeClock() { return gNow; }

uint32_t Pixel(HWND hwnd, int x, int y) {
  auto s = host::test::WindowSurface(hwnd);
  return s ? s->Pixel(x, y) & 0xFFFFFF : 0xFFFFFFFF;
}

// The pixels of the splash that differ from the picture's own colour at
// the same place, over a rectangle.
int ChangedPixels(HWND hwnd, int x, int y, int w, int h, uint32_t background) {
  int n = 0;
  for (int j = y; j < y + h; ++j)
    for (int i = x; i < x + w; ++i) n += Pixel(hwnd, i, j) != background;
  return n;
}

class SplashTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gNow = 1000;
    SplashClock() = FakeClock;
  }
  void TearDown() override {
    CloseSplash();
    SplashClock() = nullptr;
  }
};

TEST_F(SplashTest, OpensCentredOnTheWorkAreaAndRunsItsTimeLineToTheEnd) {
  OpenSplashWindow();
  const SplashStateView s = SplashState();
  ASSERT_NE(s.window, nullptr);
  EXPECT_TRUE(s.showing);
  RECT work{}, r{};
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  GetWindowRect(s.window, &r);
  EXPECT_EQ(r.right - r.left, kSplashWidth);
  EXPECT_EQ(r.bottom - r.top, kSplashHeight);
  EXPECT_EQ(r.left, work.left + (work.right - work.left - kSplashWidth) / 2);
  EXPECT_EQ(r.top, work.top + (work.bottom - work.top - kSplashHeight) / 2 - 3);
  EXPECT_FALSE(GetWindowLongPtr(s.window, GWL_STYLE) & WS_CAPTION);

  // 14 units of the time line per 5 ms tick: the picture (10 units), the
  // version (5), the end flag (1) and the last text (0) make 16.
  EXPECT_EQ(SplashStep() & 1, 0);
  EXPECT_FALSE(SplashState().endFlag);
  gNow += 1;  // 14 units: inside the version step
  EXPECT_EQ(SplashStep() & 1, 0);
  EXPECT_EQ(SplashState().animated, 14);
  EXPECT_EQ(SplashState().endMark, 16);
  EXPECT_FALSE(SplashState().endFlag);
  gNow += 1;  // 28 units: past the end mark
  EXPECT_EQ(SplashStep() & 1, 1);
  // A frame where no time passed still moves the time line by one unit.
  EXPECT_EQ(SplashStep() & 1, 1);
  EXPECT_EQ(SplashState().animated, 29);

  // The picture, the white version digits at (80, 10) and the progress strip.
  const uint32_t field = Pixel(s.window, 300, 60);
  EXPECT_NE(field, 0xFFFFFFu);
  EXPECT_GT(ChangedPixels(s.window, 80, 10, 30, 13, field), 20);
  EXPECT_GT(ChangedPixels(s.window, 432, 229, 30, 12, Pixel(s.window, 450, 240)), 5);
  CloseSplash();
  EXPECT_FALSE(SplashState().showing);
  EXPECT_EQ(SplashState().window, nullptr);
  EXPECT_EQ(SplashStep() & 1, 1);  // not showing: finished at once
}

TEST_F(SplashTest, AStalledStartUpAdvancesTheAnimationByAtMost180Ticks) {
  OpenSplashWindow();
  SplashStep();
  EXPECT_LT(SplashState().animated, 5);  // no time passed: a unit a frame
  gNow += 1000;  // five seconds blocked
  SplashStep();
  EXPECT_EQ(SplashState().animated, 140 * static_cast<int32_t>(kSplashStallTicks) / 10);
  gNow += 2;
  SplashStep();
  EXPECT_EQ(SplashState().animated, 140 * static_cast<int32_t>(kSplashStallTicks + 2) / 10);
}

TEST_F(SplashTest, TheProgressLineIsDrawnOnlyWhileTheSplashShows) {
  ShowProgress("Initializing Sequencer Engine");
  EXPECT_EQ(SplashState().progress, nullptr);
  OpenSplashWindow();
  HWND w = SplashState().window;
  const uint32_t strip = Pixel(w, 200, 8);
  ShowProgress("Initializing Sequencer Engine");
  EXPECT_STREQ(SplashState().progress, "Initializing Sequencer Engine");
  const int written = ChangedPixels(w, 8, 3, 200, 12, strip);
  EXPECT_GT(written, 50);
  ClearProgress();
  EXPECT_EQ(SplashState().progress, nullptr);
  EXPECT_EQ(ChangedPixels(w, 8, 3, 200, 12, strip), 0);  // the strip restored from the picture
  ShowProgress("Calibrate to Audio");
  EXPECT_GT(ChangedPixels(w, 8, 3, 200, 12, strip), 20);
  // A repaint after the animation shows the last frame with the text.
  gNow += 10;
  SplashStep();
  InvalidateRect(w, nullptr, FALSE);
  UpdateWindow(w);
  EXPECT_GT(ChangedPixels(w, 8, 3, 200, 12, strip), 20);
  EXPECT_GT(ChangedPixels(w, 80, 10, 30, 13, Pixel(w, 300, 60)), 20);
}

class SplashDrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = CreateWindow("STATIC", "icons", WS_POPUP | WS_VISIBLE, 0, 0, 200, 100, nullptr, nullptr, nullptr,
                           nullptr);
    ASSERT_NE(window_, nullptr);
    dc_ = GetDC(window_);
    SetPortDC(dc_, window_);
    SetBackColor(RGB(255, 255, 255));
    SetForeColor(RGB(0, 0, 0));
    EraseRect(0, 0, 200, 100);
  }
  void TearDown() override {
    SetPortDC(nullptr, nullptr);
    ReleaseDC(window_, dc_);
    DestroyWindow(window_);
  }
  int Black(int x, int y, int w, int h) { return w * h - ChangedPixels(window_, x, y, w, h, 0x000000); }
  HWND window_ = nullptr;
  HDC dc_ = nullptr;
};

TEST_F(SplashDrawingTest, StandardIconsHaveTheirSizesAndOnlyIndexesBelow36Draw) {
  for (int i = 0; i < kStdIconCount; ++i) {
    int w = 0, h = 0;
    GetStdIconSize(&w, &h, i);
    EXPECT_GE(w, 8);
    EXPECT_GE(h, 8);
    EraseRect(0, 0, 200, 100);
    DrawStdIcon(10, 10, i);
    EXPECT_GT(Black(10, 10, w, h), 0) << "icon " << i;
    EXPECT_EQ(Black(10 + w, 10, 20, 20) + Black(10, 10 + h, 20, 20), 0) << "icon " << i << " stays in its size";
  }
  int w = -1, h = -1;
  GetStdIconSize(&w, &h, kStdIconCount);
  EXPECT_EQ(w, 0);
  EXPECT_EQ(h, 0);
  EraseRect(0, 0, 200, 100);
  DrawStdIcon(10, 10, kStdIconCount);
  DrawStdIconInverse(10, 10, kStdIconCount);
  EXPECT_EQ(Black(0, 0, 60, 60), 0);
  // Icon 1 is solid: on an inverse port the inverse form draws it in the
  // back colour, otherwise in the fore colour.
  GetStdIconSize(&w, &h, 1);
  PaintRect(50, 10, w, h);
  Port().inverse = true;
  DrawStdIconInverse(50, 10, 1);
  Port().inverse = false;
  EXPECT_EQ(Black(50, 10, w, h), 0);
  EraseRect(50, 10, w, h);
  DrawStdIconInverse(50, 10, 1);
  EXPECT_EQ(Black(50, 10, w, h), w * h);
}

TEST_F(SplashDrawingTest, FilledArrowsGrowFromTheirTips) {
  struct Case {
    int kind;
    int tipX, tipY;    // the one pixel of the tip row
    int baseX, baseY;  // a pixel at the wide end, off the centre line
  };
  // A 9 x 9 box at (20, 20) with its centre line at 24.
  for (Case c : {Case{0, 24, 20, 20, 24}, Case{1, 24, 28, 20, 24}, Case{2, 20, 24, 24, 20}, Case{3, 28, 24, 24, 20}}) {
    SCOPED_TRACE(c.kind);
    PaintRect(10, 10, 40, 40);
    DrawFilledArrow(20, 20, 9, 9, c.kind);
    EXPECT_EQ(Black(c.tipX, c.tipY, 1, 1), 1);
    const bool vertical = c.kind < 2;
    // Beside the tip nothing: the box was erased first.
    EXPECT_EQ(Black(vertical ? c.tipX - 1 : c.tipX, vertical ? c.tipY : c.tipY - 1, 1, 1), 0);
    EXPECT_EQ(Black(c.baseX, c.baseY, 1, 1), 1);
    // Lines of 1, 3, 5, 7 and 9 pixels, and the centre line on to the far edge.
    EXPECT_EQ(Black(20, 20, 9, 9), 1 + 3 + 5 + 7 + 9 + 4);
    EXPECT_EQ(Black(10, 10, 40, 10), 400);  // only the arrow's box was erased
  }
}

}  // namespace
