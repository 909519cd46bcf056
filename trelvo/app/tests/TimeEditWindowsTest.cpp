// The time edit windows of a project view's displays, headless: their
// count from the display's setting, their spacing, the hiding of windows
// past the display's right edge, the field kinds and the tool tip.
#include <gtest/gtest.h>

#include <memory>

#include "host/afx/Afx.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

class TimeEditWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramResources();
    saved_ = g_Settings;
    project_ = std::make_unique<ProjektInfo>();
    project_->pi_Rate = 44100;
    project_->pi_TimeFormat = TF_SMPTE_25;
    ASSERT_TRUE(view_.CreateEx(0, AfxRegisterWndClass(0), "View", WS_POPUP | WS_VISIBLE, 0, 0, 800, 300, nullptr,
                               nullptr));
  }
  void TearDown() override {
    view_.DestroyWindow();
    FreeProjectFileState(project_.get());
    g_Settings = saved_;
  }
  // The window's place in the view's client area, empty when hidden.
  CRect Place(LONG display, LONG index) {
    CSmpteEdit* w = GetTimeEditWindow(&view_, display, index);
    if (!w || !w->IsWindowVisible()) return CRect(0, 0, 0, 0);
    CRect r;
    w->GetWindowRect(&r);
    view_.ScreenToClient(&r);
    return r;
  }
  ProgramSettings saved_;
  std::unique_ptr<ProjektInfo> project_;
  CWnd view_;
};

TEST_F(TimeEditWindowsTest, TheSettingGivesTheCountAndTheElementWidthPlusTenTheSpacing) {
  const struct {
    LONG setting;
    int shown;
  } cases[] = {{3, 3}, {5, 5}, {9, 5}, {0, 0}, {-2, 0}, {1, 1}};
  const CRect display(10, 30, 790, 150);
  for (const auto& c : cases) {
    g_Settings.TimeDisplayRows[1] = c.setting;
    EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 1, display), c.shown) << c.setting;
    for (LONG i = 0; i < kMaxTimeEditWindows; ++i) {
      const CRect r = Place(1, i);
      if (i >= c.shown) {
        EXPECT_TRUE(r.IsRectEmpty()) << c.setting << " " << i;
        continue;
      }
      const int left = display.left + TimeEditElementLeft() + i * (TimeEditElementWidth() + kTimeEditGap);
      EXPECT_EQ(r, CRect(left, display.top + TimeEditElementTop(), left + TimeEditElementWidth(),
                         display.top + TimeEditElementTop() + TimeEditElementHeight()))
          << c.setting << " " << i;
    }
  }
  // Each display has windows of its own; there are three displays.
  EXPECT_EQ(GetTimeEditWindow(&view_, 0, 0), nullptr);
  EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 3, display), 0);
}

TEST_F(TimeEditWindowsTest, WindowsPastTheRightEdgeAreHiddenUntilThereIsRoom) {
  g_Settings.TimeDisplayRows[0] = 5;
  const int step = TimeEditElementWidth() + kTimeEditGap;
  // Room for two windows and one pixel short of the third.
  CRect display(0, 20, TimeEditElementLeft() + 2 * step + TimeEditElementWidth() - 1, 120);
  EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 2);
  EXPECT_FALSE(Place(0, 1).IsRectEmpty());
  EXPECT_TRUE(Place(0, 2).IsRectEmpty());
  display.right += 1;
  EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 3);
  EXPECT_FALSE(Place(0, 2).IsRectEmpty());
  display.right = 700;
  EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 5);
  // Narrower than one window: none.
  display.right = TimeEditElementLeft() + TimeEditElementWidth() - 1;
  EXPECT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 0);
}

TEST_F(TimeEditWindowsTest, WindowsShowTheirFieldInTheProjectsUnitAndCarryTheTip) {
  g_Settings.TimeDisplayRows[2] = 3;
  const LONG kinds[5] = {0, 1, 2, 3, 8};
  for (int i = 0; i < 5; ++i) g_Settings.TimeEditMaps[2][i] = kinds[i];
  const CRect display(0, 0, 800, 100);
  ASSERT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 2, display), 3);
  for (LONG i = 0; i < 3; ++i) {
    CSmpteEdit* w = GetTimeEditWindow(&view_, 2, i);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(TimeEditFieldKind(2, i), kinds[i]);
    EXPECT_EQ(w->GetTimeFormat(), TF_SMPTE_25);
    // Only the length is a duration.
    EXPECT_EQ((w->GetFlags() & SEF_DURATION) != 0, i == 1) << i;
    EXPECT_EQ(w->GetDlgCtrlID(), static_cast<int>(kTimeEditFirstId + 2 * kMaxTimeEditWindows + i));
  }
  // A changed unit of the project reaches the windows at the next layout.
  project_->pi_TimeFormat = TF_SAMPLES;
  LayoutTimeEditWindows(&view_, project_.get(), 2, display);
  EXPECT_EQ(GetTimeEditWindow(&view_, 2, 0)->GetTimeFormat(), TF_SAMPLES);

  CToolTipCtrl* tip = GetTimeEditToolTip(&view_);
  ASSERT_NE(tip, nullptr);
  EXPECT_EQ(tip->GetToolCount(), 3);
  CString text;
  tip->GetText(text, GetTimeEditWindow(&view_, 2, 1));
  EXPECT_STREQ(static_cast<const char*>(text), LoadResString(kTimeEditTipText, static_cast<const char*>(nullptr)));
  EXPECT_GT(text.GetLength(), 0);
}

}  // namespace
