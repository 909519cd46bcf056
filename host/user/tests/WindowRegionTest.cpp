// A window's own outline: SetWindowRgn keeps the region (the system owns it
// then), tells the display of a top-level window, and the display reads it
// in coordinates of the part it shows; GetWindowRgn gives a copy back.
#include <gtest/gtest.h>

#include <vector>

#include "host/gdi/GdiObjects.h"
#include "host/gdi/Regions.h"
#include "host/user/DisplayHook.h"
#include "host/user/Window.h"
#include "host/user/tests/QuietDisplay.h"
#include "host/user/tests/TestWindows.h"

namespace {

struct OutlineDisplay : testwin::QuietDisplay {
  void WindowOutlineChanged(HWND hwnd) override { changed.push_back(hwnd); }
  std::vector<HWND> changed;
};

// The outline's pixels inside the bounds, as PtInRegion over its rectangles.
bool Inside(const std::vector<RECT>& rects, int x, int y) {
  for (const RECT& r : rects)
    if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
  return false;
}

TEST(WindowRegionTest, AnOutlineIsKeptToldAndGivenBack) {
  OutlineDisplay display;
  struct Case {
    DWORD style;
    POINT shownOrigin;  // where the shown part starts in the window
  };
  // A popup shows all of itself; a captioned window's outline is told
  // without the frame and caption the desktop draws.
  for (const Case& c : {Case{WS_POPUP | WS_VISIBLE, {0, 0}}, Case{WS_OVERLAPPEDWINDOW | WS_VISIBLE, {-1, -1}}}) {
    HWND w = testwin::Make(c.style, 10, 10, 200, 100);
    ASSERT_NE(w, nullptr);
    host::user::SetDisplayBackend(&display);
    display.changed.clear();
    host::user::TopLevelInfo info;
    ASSERT_TRUE(host::user::DescribeTopLevel(w, &info));
    EXPECT_TRUE(info.outline.empty());
    const POINT origin = c.shownOrigin.x < 0 ? POINT{info.shownRect.left, info.shownRect.top} : c.shownOrigin;
    // The top corners cut off.
    const POINT points[] = {{6, 0}, {194, 0}, {200, 6}, {200, 100}, {0, 100}, {0, 6}};
    HRGN region = CreatePolygonRgn(points, 6, WINDING);
    ASSERT_EQ(SetWindowRgn(w, region, TRUE), 1);
    EXPECT_EQ(GetObjectType(region), 0u) << "the region is the system's now";
    EXPECT_EQ(display.changed, std::vector<HWND>{w});
    ASSERT_TRUE(host::user::DescribeTopLevel(w, &info));
    ASSERT_FALSE(info.outline.empty());
    EXPECT_FALSE(Inside(info.outline, 1 - origin.x, 1 - origin.y));
    EXPECT_TRUE(Inside(info.outline, 100 - origin.x, 50 - origin.y));
    EXPECT_TRUE(Inside(info.outline, 7 - origin.x, 0 - origin.y));

    HRGN copy = CreateRectRgn(0, 0, 1, 1);
    EXPECT_EQ(GetWindowRgn(w, copy), COMPLEXREGION);
    EXPECT_FALSE(PtInRegion(copy, 1, 1));
    EXPECT_TRUE(PtInRegion(copy, 100, 50));
    // No outline: the whole window again, and nothing to give back.
    EXPECT_EQ(SetWindowRgn(w, nullptr, FALSE), 1);
    ASSERT_TRUE(host::user::DescribeTopLevel(w, &info));
    EXPECT_TRUE(info.outline.empty());
    EXPECT_EQ(GetWindowRgn(w, copy), ERROR);
    EXPECT_EQ(display.changed.size(), 2u);
    DeleteObject(copy);
    host::user::SetDisplayBackend(nullptr);
    DestroyWindow(w);
  }
}

TEST(WindowRegionTest, BadHandlesAreRefused) {
  HWND w = testwin::Make(WS_POPUP, 0, 0, 50, 50);
  ASSERT_NE(w, nullptr);
  HRGN region = CreateRectRgn(0, 0, 10, 10);
  EXPECT_EQ(SetWindowRgn(nullptr, region, FALSE), 0);
  EXPECT_NE(GetObjectType(region), 0u) << "a refused region stays the caller's";
  EXPECT_EQ(SetWindowRgn(w, reinterpret_cast<HRGN>(static_cast<intptr_t>(0x7777)), FALSE), 0);
  EXPECT_EQ(GetWindowRgn(w, region), ERROR);
  DeleteObject(region);
  DestroyWindow(w);
}

}  // namespace
