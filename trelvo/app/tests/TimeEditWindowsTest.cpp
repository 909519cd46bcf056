// The time edit windows of a project view's displays, headless: their
// count from the display's setting, their spacing, the hiding of windows
// past the display's right edge, the field kinds and the tool tip.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "host/afx/Afx.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/ResourceStrings.h"
#include "trelvo/app/SmpteEdit.h"
#include "trelvo/app/TimeEditWindows.h"
#include "trelvo/app/TimeFormats.h"
#include "trelvo/settings/ProgramSettings.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/tests/SkinTestSupport.h"
#include "trelvo/store/ProjectFileState.h"
#include "trelvo/store/ProjektInfo.h"

namespace {

class TimeEditWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EnsureProgramResources();
    // The time fields' size and place come from the built-in arrangement skin.
    LoadDefaultArrangementSkin();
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

// A skin whose time field picture is a grey panel with a blue well for the
// value (the text rectangle, 30 .. 70 of the 72 by 16 field) and its text
// colour green.
class SkinnedTimeFieldTest : public TimeEditWindowsTest {
 protected:
  static constexpr COLORREF kPanel = RGB(90, 90, 90), kWell = RGB(0, 0, 160), kText = RGB(0, 255, 0);
  static constexpr COLORREF kBack = RGB(1, 2, 3);
  void SetUp() override {
    TimeEditWindowsTest::SetUp();
    char pattern[] = "/tmp/timefieldXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = std::string(pattern) + "/";
    savedSkin_ = g_Settings.VIPSkin;
    g_Settings.VIPSkin[0] = 0;
    skintest::WriteBmp(dir_ + "time.bmp", 72, 16, [](int x, int) { return x >= 30 && x < 70 ? kWell : kPanel; });
    FILE* f = std::fopen((dir_ + "vip.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("[TIME_EDIT]\nbbox=4,2,76,18\nbbox2=34,2,74,18\nbitmap0=time.bmp,0,0,+72,+16\n"
               "textcolorRGB=0,255,0\n", f);
    std::fclose(f);
    ASSERT_NE(LoadArrangementSkin(dir_.c_str()), 0);
  }
  void TearDown() override {
    LoadDefaultArrangementSkin();
    std::snprintf(g_Settings.VIPSkin, sizeof g_Settings.VIPSkin, "%s", savedSkin_.c_str());
    ASSERT_EQ(std::system(("rm -rf '" + dir_ + "'").c_str()), 0);
    TimeEditWindowsTest::TearDown();
  }
  // The columns of a canvas row range in which the text colour shows.
  static std::pair<int, int> TextColumns(const skintest::Canvas& c, int from, int to) {
    int first = -1, last = -1;
    for (int x = from; x < to; ++x)
      for (int y = 0; y < 16; ++y)
        if (c.At(x, y) == kText) {
          if (first < 0) first = x;
          last = x;
        }
    return {first, last};
  }
  std::string dir_, savedSkin_;
};

TEST_F(SkinnedTimeFieldTest, TheFieldShowsThePictureItsLabelAtTheLeftAndItsValueAtTheWellsRightEdge) {
  ASSERT_TRUE(TimeFieldsSkinned());
  const struct {
    LONG kind;
    const char* text;
    bool label;
  } cases[] = {{0, "1:02", true}, {1, "12:34:56", true}, {2, "7", true}, {11, "7", false}};
  for (const auto& c : cases) {
    skintest::Canvas canvas(80, 16, kBack);
    ASSERT_TRUE(DrawSkinnedTimeField(project_.get(), c.kind, c.text, canvas.dc(), 72, 16));
    // The picture covers the field and nothing beyond it.
    EXPECT_EQ(canvas.At(0, 15), kPanel) << c.kind;
    EXPECT_EQ(canvas.At(29, 15), kPanel) << c.kind;
    EXPECT_EQ(canvas.At(69, 15), kWell) << c.kind;
    EXPECT_EQ(canvas.At(72, 5), kBack) << c.kind;
    // The value stands in the well and ends at its right edge.
    const auto value = TextColumns(canvas, 30, 80);
    ASSERT_GE(value.first, 30) << c.text;
    EXPECT_LE(value.second, 69) << c.text;
    EXPECT_GE(value.second, 64) << c.text;
    // The label ("Pos", "Len", "End") from x 2 on; a kind without a label
    // leaves the panel bare.
    const auto label = TextColumns(canvas, 0, 30);
    if (c.label) {
      EXPECT_GE(label.first, 2) << c.kind;
      EXPECT_LE(label.first, 4) << c.kind;
    } else {
      EXPECT_EQ(label.first, -1) << c.kind;
    }
  }
  // A longer label stands wider than a shorter one.
  skintest::Canvas pos(80, 16, kBack), mouse(80, 16, kBack), empty(80, 16, kBack);
  DrawSkinnedTimeField(project_.get(), 0, "1", pos.dc(), 72, 16);
  DrawSkinnedTimeField(project_.get(), 3, "1", mouse.dc(), 72, 16);
  EXPECT_GT(TextColumns(mouse, 0, 30).second, TextColumns(pos, 0, 30).second);
  // An empty field (a length while the range is a cursor) is the bare picture.
  ASSERT_TRUE(DrawSkinnedTimeField(project_.get(), 1, "", empty.dc(), 72, 16));
  EXPECT_EQ(empty.At(10, 8), kPanel);
  EXPECT_EQ(TextColumns(empty, 0, 80).first, -1);
}

TEST_F(SkinnedTimeFieldTest, WithThePictureTheWindowsLoseTheirBorderAndGetItBackWithThePlainSkin) {
  g_Settings.TimeDisplayRows[0] = 2;
  const CRect display(0, 20, 700, 200);
  ASSERT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 2);
  CSmpteEdit* w = GetTimeEditWindow(&view_, 0, 0);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetStyle() & WS_BORDER, 0u);
  CRect client;
  w->GetClientRect(&client);
  EXPECT_EQ(client.Size(), CSize(72, 16));
  // The built-in skin has no picture: the fields are plain bordered edits,
  // and nothing is painted in the skin's look.
  LoadDefaultArrangementSkin();
  EXPECT_FALSE(TimeFieldsSkinned());
  skintest::Canvas canvas(80, 16, kBack);
  EXPECT_FALSE(DrawSkinnedTimeField(project_.get(), 0, "1", canvas.dc(), 72, 16));
  EXPECT_EQ(canvas.At(10, 8), kBack);
  ASSERT_EQ(LayoutTimeEditWindows(&view_, project_.get(), 0, display), 2);
  EXPECT_NE(w->GetStyle() & WS_BORDER, 0u);
  w->GetClientRect(&client);
  EXPECT_LT(client.Width(), 72);
}

}  // namespace
