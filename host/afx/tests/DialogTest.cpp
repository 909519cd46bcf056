// Dialogs: data exchange into and out of the controls, the checks that keep
// a dialog open with the framework's message, and a modeless dialog in the
// application's message loop.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "host/user/Controls.h"

namespace {

using DialogTest = AppTest;
using host::test::ClickButton;
using host::test::PushDialogScript;
using host::test::TakeMessageBoxRecords;

// The buffer starts zeroed, so an empty control yields an empty string; a text longer than 255
// characters comes back cut off.
std::string ItemText(HWND dialog, int id) {
  char text[256] = {};
  ::GetDlgItemText(dialog, id, text, sizeof text);
  return text;
}

TEST_F(DialogTest, ModalDialogExchangesDataBothWays) {
  std::string count, name;
  // Start values that no expected result shares: 9 is none of the BST_ states and -1 is CB_ERR, so
  // a script that never ran fails the checks below.
  UINT loud = 9, modeA = 9;
  LRESULT kind = -1;
  // DoModal returns only when the dialog has ended, so the script is queued first and runs while
  // the dialog is open. It captures the locals by reference and leaves the checks until
  // afterwards.
  PushDialogScript(IDD_SETTINGS, [&](HWND d) {
    // What OnInitDialog put into the controls.
    count = ItemText(d, IDC_COUNT);
    name = ItemText(d, IDC_NAME);
    loud = ::IsDlgButtonChecked(d, IDC_LOUD);
    modeA = ::IsDlgButtonChecked(d, IDC_MODE_A);
    kind = ::SendDlgItemMessage(d, IDC_KIND, CB_GETCURSEL, 0, 0);
    // A user's answer.
    ::SetDlgItemText(d, IDC_COUNT, " 42 ");
    ::SetDlgItemText(d, IDC_NAME, "zed");
    // The box was unchecked, so one click makes m_loud 1; IDC_MODE_B is the second radio button of
    // its group, which the exchange reports as index 1.
    ClickButton(d, IDC_LOUD);
    ClickButton(d, IDC_MODE_B);
    ::SendDlgItemMessage(d, IDC_KIND, CB_SETCURSEL, 2, 0);
    ClickButton(d, IDOK);
  });
  CSettingsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(count, "10");
  EXPECT_EQ(name, "abc");
  EXPECT_EQ(loud, static_cast<UINT>(BST_UNCHECKED));
  EXPECT_EQ(modeA, static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(kind, 1);
  // The blanks typed around the number are skipped: " 42 " arrives as 42.
  EXPECT_EQ(dlg.m_count, 42);
  EXPECT_EQ(dlg.m_name, "zed");
  EXPECT_EQ(dlg.m_loud, 1);
  EXPECT_EQ(dlg.m_mode, 1);
  EXPECT_EQ(dlg.m_kind, 2);
  EXPECT_EQ(dlg.m_initCalls, 1);
  // The control bound by DDX_Control let go of its window with the dialog.
  EXPECT_EQ(dlg.m_kindBox.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_hWnd, nullptr);
}

TEST_F(DialogTest, CancelKeepsTheMembers) {
  PushDialogScript(IDD_SETTINGS, [](HWND d) {
    ::SetDlgItemText(d, IDC_COUNT, "77");
    // Cancel ends the dialog without reading the controls, so the typed 77 is dropped and m_count
    // keeps its 10.
    ClickButton(d, IDCANCEL);
  });
  CSettingsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_count, 10);
}

// One faulty entry: the control it goes into, the text, and the message expected. The other fields
// keep their valid start values, so a case trips just one check.
struct BadInput {
  int control;
  const char* text;
  const char* message;
};

class DialogValidationTest : public AppTest, public ::testing::WithParamInterface<BadInput> {};

TEST_P(DialogValidationTest, BadValueShowsTheFrameworksMessageAndKeepsTheDialogOpen) {
  const BadInput& bad = GetParam();
  bool openAfterFailure = false;
  HWND focusAfterFailure = nullptr, badControl = nullptr;
  PushDialogScript(IDD_SETTINGS, [&](HWND d) {
    ::SetDlgItemText(d, bad.control, bad.text);
    ClickButton(d, IDOK);
    // Looked at inside the script, between the two OK clicks, because the window is gone once
    // DoModal returns.
    openAfterFailure = ::IsWindow(d) && ::IsWindowVisible(d);
    focusAfterFailure = ::GetFocus();
    badControl = ::GetDlgItem(d, bad.control);
    // Put right, the dialog ends.
    ::SetDlgItemText(d, IDC_COUNT, "42");
    ::SetDlgItemText(d, IDC_NAME, "ok");
    // Both fields were corrected, whichever one the case spoiled, so this OK passes and adds no
    // second message box.
    ClickButton(d, IDOK);
  });
  CSettingsDlg dlg;
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(openAfterFailure);
  EXPECT_EQ(focusAfterFailure, badControl);
  EXPECT_EQ(dlg.m_count, 42);
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, bad.message);
  EXPECT_EQ(boxes[0].caption, "AfxDemo");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
}

// The cases sit just outside the limits or do not parse: 0 is one below the minimum, "ninechars"
// has 9 characters against 8, "12x" is refused for its tail rather than read as 12, and an empty
// field is an error, not zero.
INSTANTIATE_TEST_SUITE_P(
    Values, DialogValidationTest,
    ::testing::Values(BadInput{IDC_COUNT, "500", "Please enter an integer between 1 and 100."},
                      BadInput{IDC_COUNT, "0", "Please enter an integer between 1 and 100."},
                      BadInput{IDC_COUNT, "12x", "Please enter an integer."},
                      BadInput{IDC_COUNT, "", "Please enter an integer."},
                      BadInput{IDC_NAME, "ninechars", "Please enter no more than 8 characters."}));

TEST_F(DialogTest, ModalDialogFromACommandDisablesTheFrameWhileOpen) {
  // Starts as TRUE so that the test fails if the script never ran.
  BOOL frameEnabled = TRUE;
  PushDialogScript(IDD_SETTINGS, [&](HWND d) {
    frameEnabled = ::IsWindowEnabled(Frame()->m_hWnd);
    ClickButton(d, IDCANCEL);
  });
  Command(ID_TEST_SETTINGS);
  EXPECT_EQ(app->m_lastSettingsResult, IDCANCEL);
  EXPECT_FALSE(frameEnabled);
  EXPECT_TRUE(::IsWindowEnabled(Frame()->m_hWnd));
}

TEST_F(DialogTest, ModelessDialogRunsInTheApplicationsLoop) {
  // Unlike the modal case, the command returns with the dialog still open, so the test drives it
  // directly and no script is queued.
  Command(ID_TEST_TOOLS);
  CToolsDlg* tools = app->m_pTools;
  ASSERT_NE(tools, nullptr);
  ASSERT_NE(tools->m_hWnd, nullptr);
  EXPECT_TRUE(tools->IsWindowVisible());
  EXPECT_EQ(tools->GetDlgItem(IDC_GAIN)->GetWindowTextLength(), 1);  // "3" from the exchange

  // Control notifications reach the dialog's message map.
  tools->SetDlgItemText(IDC_GAIN, "5");
  // At least one, not exactly one: the exchange that put in "3" also changed the edit's text and
  // may have been counted.
  EXPECT_GE(tools->m_changes, 1);
  ClickButton(tools->m_hWnd, IDC_APPLY);
  EXPECT_EQ(tools->m_applies, 1);

  // Keys in the dialog go through the dialog manager from the app's loop.
  HWND gain = tools->GetDlgItem(IDC_GAIN)->m_hWnd;
  ::SetFocus(gain);
  ::PostMessage(gain, WM_KEYDOWN, VK_RETURN, 0);
  // The key was posted, not sent: a sent message would go straight to the edit control and bypass
  // the loop, where Enter is turned into IDOK.
  Pump();
  EXPECT_EQ(tools->m_oks, 1);
  EXPECT_EQ(tools->m_gain, 5);

  // 99 is above the limit of 10, so the exchange fails and m_oks stays at 1.
  tools->SetDlgItemText(IDC_GAIN, "99");
  ::PostMessage(gain, WM_KEYDOWN, VK_RETURN, 0);
  Pump();
  EXPECT_EQ(tools->m_oks, 1);
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Please enter an integer between 0 and 10.");

  ::PostMessage(gain, WM_KEYDOWN, VK_ESCAPE, 0);
  Pump();
  // Escape arrives as Cancel and destroys the window. The object is still read here, so it has to
  // outlive its window.
  EXPECT_EQ(tools->m_hWnd, nullptr);
}

}  // namespace
