// Window placements under a name in the section "Windows".
#include <gtest/gtest.h>

#include "host/user/Window.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/settings/WindowPlacement.h"

namespace {

// Round-trips the placement of a real overlapped window through the profile's ini, under a prefix
// that becomes part of each key. Every test starts with a 300 by 200 window at (50, 60), created
// after the base fixture is ready and destroyed before it is taken down.
class WindowPlacementTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    window_ = CreateWindowEx(0, "STATIC", "placed", WS_OVERLAPPEDWINDOW, 50, 60, 300, 200, nullptr, nullptr,
                             nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
  }
  void TearDown() override {
    DestroyWindow(window_);
    ProfileFixture::TearDown();
  }
  // Gives the restored rectangle, which a maximized or minimized state does not alter. The length
  // must be set before the call.
  RECT Normal() {
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(window_, &wp);
    return wp.rcNormalPosition;
  }
  HWND window_ = nullptr;
};

TEST_F(WindowPlacementTest, AllNineKeysAreWrittenAndReadBack) {
  SaveWindowPlacement(window_, "Tool");
  const std::string ini = Contents();
  for (const char* key : {"ToolLeftEdge=50", "ToolTopEdge=60", "ToolRightEdge=350", "ToolBottomEdge=260", "ToolMaxX=",
                          "ToolMaxY=", "ToolMinX=", "ToolMinY=", "ToolShowCmd="})
    EXPECT_NE(ini.find(key), std::string::npos) << key;
  // Without this move the checks below would pass even if loading did nothing.
  MoveWindow(window_, 0, 0, 10, 10, FALSE);
  LoadWindowPlacement(window_, "Tool", 1);
  const RECT r = Normal();
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right, 350);
  EXPECT_EQ(r.bottom, 260);
}

TEST_F(WindowPlacementTest, WithoutSizeTheWindowMovesAndKeepsItsSize) {
  WriteIniInt("Windows", "ToolLeftEdge", 150);
  // With the size applied, this edge would make the width 900 - 150 = 750.
  WriteIniInt("Windows", "ToolRightEdge", 900);
  LoadWindowPlacement(window_, "Tool", 0);
  const RECT r = Normal();
  EXPECT_EQ(r.left, 150);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.right - r.left, 300);
  EXPECT_EQ(r.bottom - r.top, 200);
  // Without keys the show state defaults to maximized when asked.
  EXPECT_EQ(LoadWindowPlacement(window_, "Other", 1, 1), static_cast<UINT>(SW_SHOWMAXIMIZED));
}

}  // namespace
