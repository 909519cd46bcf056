// The common font dialog answered by scripts: the face, size and style
// chosen come back in the caller's LOGFONT; Cancel leaves it alone.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/FontDialogs.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

// Drives ChooseFont without a user: a script queued for IDD_CHOOSE_FONT runs against the dialog's
// window, reads and sets its controls, and clicks a button to end it. A script must be pushed
// before the ChooseFont call it answers. The fixture points cf at its own font member, so the
// tests read the outcome from font and cf after the call. Scripts are reset on both sides of a
// test, so that one left unused cannot answer a later dialog.
class FontDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    font = LOGFONT{};
    font.lfHeight = -16;  // 12 points
    font.lfWeight = 400;
    std::strcpy(font.lfFaceName, "Arial");
    cf = CHOOSEFONT{};
    cf.lStructSize = sizeof cf;
    cf.lpLogFont = &font;
    cf.Flags = CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT;
  }
  void TearDown() override { host::test::ResetScripts(); }
  LOGFONT font;
  CHOOSEFONT cf;
};

TEST_F(FontDialogTest, TheChoiceComesBackInTheLogFont) {
  // Filled by the script through references; it runs inside ChooseFont, so they are ready once
  // that returns.
  std::string shownFace, shownSize, chosen;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [&](HWND d) {
    HWND list = GetDlgItem(d, IDC_FONT_FACES);
    char text[64] = "";
    const LRESULT at = SendMessage(list, LB_GETCURSEL, 0, 0);
    SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
    shownFace = text;
    GetDlgItemText(d, IDC_FONT_SIZE, text, sizeof text);
    shownSize = text;
    // Another face than the given one, 24 points, bold.
    const LRESULT count = SendMessage(list, LB_GETCOUNT, 0, 0);
    ASSERT_GE(count, 2);
    // Index 0 unless that is the current selection, then 1, so the choice differs from the face
    // shown; this needs the two entries asserted above.
    const WPARAM other = at == 0 ? 1 : 0;
    SendMessage(list, LB_GETTEXT, other, reinterpret_cast<LPARAM>(text));
    chosen = text;
    SendMessage(list, LB_SETCURSEL, other, 0);
    SetDlgItemText(d, IDC_FONT_SIZE, "24");
    CheckDlgButton(d, IDC_FONT_BOLD, BST_CHECKED);
    host::test::ClickButton(d, IDOK);
  });
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(shownFace, "Arial");
  EXPECT_EQ(shownSize, "12");
  EXPECT_EQ(std::string(font.lfFaceName), chosen);
  // 24 points at 96 dots per inch is 24 * 96 / 72 = 32 pixels, negative because it is a character
  // height.
  EXPECT_EQ(font.lfHeight, -32);
  EXPECT_EQ(font.lfWeight, 700);
  // Counted in tenths of a point.
  EXPECT_EQ(cf.iPointSize, 240);
}

TEST_F(FontDialogTest, CancelLeavesTheFontAndALimitHoldsTheSize) {
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) {
    SetDlgItemText(d, IDC_FONT_SIZE, "40");
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_FALSE(ChooseFont(&cf));
  EXPECT_EQ(font.lfHeight, -16);
  EXPECT_STREQ(font.lfFaceName, "Arial");

  cf.Flags |= CF_LIMITSIZE;
  cf.nSizeMin = 8;
  cf.nSizeMax = 11;
  host::test::PushDialogScript(IDD_CHOOSE_FONT, [](HWND d) {
    SetDlgItemText(d, IDC_FONT_SIZE, "40");
    host::test::ClickButton(d, IDOK);
  });
  // The 40 typed is brought down to nSizeMax and accepted, not refused: 11 points, or 110 tenths.
  ASSERT_TRUE(ChooseFont(&cf));
  EXPECT_EQ(cf.iPointSize, 110);
  EXPECT_STREQ(font.lfFaceName, "Arial");

  CHOOSEFONT broken = cf;
  broken.lpLogFont = nullptr;
  EXPECT_FALSE(ChooseFont(&broken));
}

}  // namespace
