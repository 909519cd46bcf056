// The common colour dialog answered by scripts: a basic cell, typed RGB or
// HLS values and the custom colours come back to the caller; the fields
// follow each other; the right half shows only when opened fully.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "host/user/ColorDialogs.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

// Gives each test a valid record that starts on red, with black custom cells. ChooseColor does not
// return until its dialog closes, so a test queues its script first, and the script copies what it
// sees into locals because the controls are gone afterwards.
class ColorDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    cc = CHOOSECOLOR{};
    cc.lStructSize = sizeof cc;
    cc.lpCustColors = custom;
    cc.rgbResult = RGB(255, 0, 0);
    cc.Flags = CC_RGBINIT;
  }
  void TearDown() override { host::test::ResetScripts(); }
  COLORREF custom[kCustomColorCount] = {};
  CHOOSECOLOR cc;
};

// Text that is not a number reads as 0 here. The tests start their locals at -1, so a script that
// did not run is not mistaken for a field showing 0.
int Field(HWND d, int id) { return static_cast<int>(GetDlgItemInt(d, id, nullptr, FALSE)); }

TEST_F(ColorDialogTest, ABasicCellChosenComesBackAndTheFieldsShowTheStartColour) {
  int hue = -1, sat = -1, lum = -1, red = -1;
  bool rightShown = true, defineEnabled = false;
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [&](HWND d) {
    hue = Field(d, IDC_COLOR_HUE);
    sat = Field(d, IDC_COLOR_SAT);
    lum = Field(d, IDC_COLOR_LUM);
    red = Field(d, IDC_COLOR_RED);
    rightShown = IsWindowVisible(GetDlgItem(d, IDC_COLOR_RED)) != 0;
    defineEnabled = IsWindowEnabled(GetDlgItem(d, IDC_COLOR_DEFINE)) != 0;
    host::test::ClickButton(d, IDC_COLOR_BASIC + 28);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_EQ(cc.rgbResult, kBasicColors[28]);
  EXPECT_EQ(cc.rgbResult, RGB(0, 0, 255));
  // Hue, saturation and luminosity run on a scale of 240, not 255. Pure red is hue 0 at full
  // saturation and half luminosity.
  EXPECT_EQ(hue, 0);
  EXPECT_EQ(sat, 240);
  EXPECT_EQ(lum, 120);
  EXPECT_EQ(red, 255);
  EXPECT_FALSE(rightShown);
  EXPECT_TRUE(defineEnabled);
}

TEST_F(ColorDialogTest, TypedValuesMakeTheColourAndAddToCustomKeepsItEvenOnCancel) {
  cc.Flags = CC_RGBINIT | CC_FULLOPEN;
  int hue = -1, lum = -1;
  bool rightShown = false;
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [&](HWND d) {
    rightShown = IsWindowVisible(GetDlgItem(d, IDC_COLOR_RED)) != 0;
    SetDlgItemText(d, IDC_COLOR_RED, "0");
    SetDlgItemText(d, IDC_COLOR_GREEN, "255");
    SetDlgItemText(d, IDC_COLOR_BLUE, "0");
    // Read after the third field is typed, since each change recomputes the colour. Green lies a
    // third of the way round the hue circle, 240 / 3 = 80.
    hue = Field(d, IDC_COLOR_HUE);
    lum = Field(d, IDC_COLOR_LUM);
    host::test::ClickButton(d, IDC_COLOR_ADD);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_TRUE(rightShown);
  EXPECT_EQ(cc.rgbResult, RGB(0, 255, 0));
  EXPECT_EQ(hue, 80);
  EXPECT_EQ(lum, 120);
  // With no custom cell chosen, "Add" starts at the first one.
  EXPECT_EQ(custom[0], RGB(0, 255, 0));

  // HLS typed: the RGB fields follow; a chosen custom cell takes "Add".
  int green = -1;
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [&](HWND d) {
    host::test::ClickButton(d, IDC_COLOR_CUSTOM + 5);
    SetDlgItemText(d, IDC_COLOR_SAT, "0");
    SetDlgItemText(d, IDC_COLOR_LUM, "240");
    // Saturation 0 with luminosity 240 is white, so the green field shows 255.
    green = Field(d, IDC_COLOR_GREEN);
    SetDlgItemText(d, IDC_COLOR_RED, "0");
    SetDlgItemText(d, IDC_COLOR_GREEN, "0");
    SetDlgItemText(d, IDC_COLOR_BLUE, "7");
    host::test::ClickButton(d, IDC_COLOR_ADD);
    host::test::ClickButton(d, IDCANCEL);
  });
  const COLORREF before = cc.rgbResult;
  EXPECT_FALSE(ChooseColor(&cc));
  EXPECT_EQ(green, 255);
  // Cancel keeps the caller's colour, but cells filled by "Add" stay: cell 5 has the new blue and
  // cell 0 still the green of the first run.
  EXPECT_EQ(cc.rgbResult, before);
  EXPECT_EQ(custom[5], RGB(0, 0, 7));
  EXPECT_EQ(custom[0], RGB(0, 255, 0));
}

TEST_F(ColorDialogTest, PreventFullOpenAndBadRecords) {
  cc.Flags = CC_FULLOPEN | CC_PREVENTFULLOPEN;  // no CC_RGBINIT: starts on black
  bool rightShown = true, defineEnabled = true;
  host::test::PushDialogScript(IDD_CHOOSE_COLOR, [&](HWND d) {
    rightShown = IsWindowVisible(GetDlgItem(d, IDC_COLOR_RED)) != 0;
    defineEnabled = IsWindowEnabled(GetDlgItem(d, IDC_COLOR_DEFINE)) != 0;
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_TRUE(ChooseColor(&cc));
  EXPECT_FALSE(rightShown);
  EXPECT_FALSE(defineEnabled);
  // The record still held red from SetUp. Without CC_RGBINIT that is ignored, and OK writes back
  // the black the dialog started on.
  EXPECT_EQ(cc.rgbResult, RGB(0, 0, 0));

  // Each bad record is a copy of one that just worked, with a single field spoiled. No script is
  // queued, as the call has to fail without a dialog.
  CHOOSECOLOR noTable = cc;
  noTable.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&noTable));
  CHOOSECOLOR shortRecord = cc;
  shortRecord.lStructSize = 8;
  EXPECT_FALSE(ChooseColor(&shortRecord));
}

// Greys have no hue of their own and report 160 with saturation 0. Yellow lies between red at 0
// and green at 80, hence 40; the dark red has half the luminosity of full red, 60 instead of 120.
TEST(ColorHls, KnownColoursAndTheWayBack) {
  const struct {
    COLORREF colour;
    int hue, lum, sat;
  } cases[] = {
      {RGB(255, 0, 0), 0, 120, 240},     {RGB(0, 255, 0), 80, 120, 240},  {RGB(0, 0, 255), 160, 120, 240},
      {RGB(255, 255, 255), 160, 240, 0}, {RGB(0, 0, 0), 160, 0, 0},       {RGB(128, 128, 128), 160, 120, 0},
      {RGB(255, 255, 0), 40, 120, 240},  {RGB(128, 0, 0), 0, 60, 240},
  };
  for (const auto& c : cases) {
    int h = -1, l = -1, s = -1;
    ColorToHls(c.colour, &h, &l, &s);
    EXPECT_EQ(h, c.hue) << std::hex << c.colour;
    EXPECT_EQ(l, c.lum) << std::hex << c.colour;
    EXPECT_EQ(s, c.sat) << std::hex << c.colour;
  }
  for (COLORREF colour : kBasicColors) {
    int h = 0, l = 0, s = 0;
    ColorToHls(colour, &h, &l, &s);
    const COLORREF back = HlsToColor(h, l, s);
    // Steps of 240 are coarser than the 255 of a colour channel, so the way back may miss by up to
    // 3. The channels are widened to int before subtracting, so a negative difference is handled
    // by abs.
    EXPECT_LE(std::abs(GetRValue(back) - GetRValue(colour)), 3) << std::hex << colour;
    EXPECT_LE(std::abs(GetGValue(back) - GetGValue(colour)), 3) << std::hex << colour;
    EXPECT_LE(std::abs(GetBValue(back) - GetBValue(colour)), 3) << std::hex << colour;
  }
}

}  // namespace
