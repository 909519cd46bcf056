// The control classes in a dialog: bound with DDX_Control and
// SubclassDlgItem, exchanged with the DDX_ functions of sliders, scroll
// bars, lists, combo boxes and numbers, their notifications reaching the
// dialog's message map (WM_HSCROLL with the control object, WM_NOTIFY,
// WM_TIMER), and the tool tips that name them.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "AppFixture.h"
#include "host/user/Controls.h"
#include "host/user/Resources.h"

namespace {

using host::test::ClickButton;
using host::test::TakeMessageBoxRecords;

enum : UINT {
  IDD_CONTROLS = 210,
  IDC_LEVEL = 1201,
  IDC_PAN = 1202,
  IDC_PICK = 1203,
  IDC_COLOUR = 1204,
  IDC_RATIO = 1205,
  IDC_STEPS = 1206,
  IDC_STEPS_SPIN = 1207,
  IDC_PROGRESS = 1208,
  IDC_PAGES = 1209,
};

void RegisterControlsDialog() {
  static bool done = false;
  if (done) return;
  done = true;
  host::DialogResource d;
  d.id = IDD_CONTROLS;
  d.style = DS_SETFONT | WS_POPUP | WS_CAPTION | WS_SYSMENU;
  d.cx = 240;
  d.cy = 160;
  d.caption = "Controls";
  d.font = "MS Sans Serif";
  d.items = {
      {TRACKBAR_CLASS, "", IDC_LEVEL, 7, 7, 100, 15, TBS_HORZ | WS_TABSTOP | WS_VISIBLE},
      {"SCROLLBAR", "", IDC_PAN, 7, 26, 100, 10, SBS_HORZ | WS_VISIBLE},
      {"LISTBOX", "", IDC_PICK, 120, 7, 60, 40, LBS_NOTIFY | WS_BORDER | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE},
      {"COMBOBOX", "", IDC_COLOUR, 120, 50, 60, 60, CBS_DROPDOWN | WS_VSCROLL | WS_TABSTOP | WS_VISIBLE},
      {"EDIT", "", IDC_RATIO, 7, 42, 50, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {"EDIT", "", IDC_STEPS, 7, 58, 40, 12, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP | WS_VISIBLE},
      {UPDOWN_CLASS, "", IDC_STEPS_SPIN, 47, 58, 10, 12,
       UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_AUTOBUDDY | UDS_ARROWKEYS | WS_VISIBLE},
      {PROGRESS_CLASS, "", IDC_PROGRESS, 7, 76, 100, 8, WS_BORDER | WS_VISIBLE},
      {WC_TABCONTROL, "", IDC_PAGES, 7, 90, 150, 40, WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "OK", IDOK, 130, 140, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_VISIBLE},
      {"BUTTON", "Cancel", IDCANCEL, 185, 140, 50, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_VISIBLE}};
  host::RegisterDialog(nullptr, d);
}

class CControlsDlg : public CDialog {
 public:
  CControlsDlg() = default;

  BOOL OnInitDialog() override {
    // Ranges and items exist before the exchange puts the values in.
    SendDlgItemMessage(IDC_LEVEL, TBM_SETRANGE, TRUE, MAKELONG(0, 20));
    ::SetScrollRange(::GetDlgItem(m_hWnd, IDC_PAN), SB_CTL, -50, 50, FALSE);
    for (const char* s : {"alpha", "beta", "gamma"}) SendDlgItemMessage(IDC_PICK, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    for (const char* s : {"red", "green", "blue"}) SendDlgItemMessage(IDC_COLOUR, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    CDialog::OnInitDialog();
    m_spin.SetRange32(0, 9);
    m_pages.InsertItem(0, "One");
    m_pages.InsertItem(1, "Two");
    m_progress.SetRange32(0, 10);
    m_progress.SetStep(2);
    m_ok.SubclassDlgItem(IDOK, this);
    m_tips.Create(this);
    m_tips.AddTool(GetDlgItem(IDC_PICK), "Pick one");
    m_tips.AddTool(&m_level, "Level");
    SetTimer(kTimer, 5, nullptr);
    return TRUE;
  }

  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_LEVEL, m_level);
    DDX_Control(pDX, IDC_STEPS_SPIN, m_spin);
    DDX_Control(pDX, IDC_PROGRESS, m_progress);
    DDX_Control(pDX, IDC_PAGES, m_pages);
    DDX_Slider(pDX, IDC_LEVEL, m_levelValue);
    DDX_Scroll(pDX, IDC_PAN, m_panValue);
    DDX_LBIndex(pDX, IDC_PICK, m_pickIndex);
    DDX_CBString(pDX, IDC_COLOUR, m_colour);
    DDX_Text(pDX, IDC_RATIO, m_ratio);
    DDV_MinMaxDouble(pDX, m_ratio, 0.5, 2.0);
    DDX_Text(pDX, IDC_STEPS, m_steps);
    if (m_exchangeMissing) DDX_Text(pDX, 4711, m_steps);
  }

  static constexpr UINT_PTR kTimer = 7;

  int m_levelValue = 5;
  int m_panValue = -10;
  int m_pickIndex = 1;
  CString m_colour = "green";
  double m_ratio = 1.25;
  int m_steps = 3;
  bool m_exchangeMissing = false;  // the exchange names a control the dialog lacks

  CSliderCtrl m_level;
  CSpinButtonCtrl m_spin;
  CProgressCtrl m_progress;
  CTabCtrl m_pages;
  CButton m_ok;
  CToolTipCtrl m_tips;

  // What the handlers saw.
  CScrollBar* m_scrolledBy = nullptr;
  UINT m_scrollCode = 0xFFFF;
  int m_tabChanges = 0;
  int m_tabAfterChange = -1;
  int m_ticks = 0;

  afx_msg void OnHScroll(UINT nSBCode, UINT, CScrollBar* pScrollBar) {
    m_scrolledBy = pScrollBar;
    m_scrollCode = nSBCode;
  }
  afx_msg void OnPageChange(NMHDR* pNMHDR, LRESULT* pResult) {
    ++m_tabChanges;
    m_tabAfterChange = m_pages.GetCurSel();
    EXPECT_EQ(pNMHDR->idFrom, static_cast<UINT_PTR>(IDC_PAGES));
    *pResult = 0;
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kTimer) return;
    m_progress.StepIt();
    if (++m_ticks == 3) KillTimer(kTimer);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CControlsDlg, CDialog)
  ON_WM_HSCROLL()
  ON_WM_TIMER()
  ON_NOTIFY(TCN_SELCHANGE, IDC_PAGES, OnPageChange)
END_MESSAGE_MAP()

class ControlsTest : public AppTest {
 protected:
  void SetUp() override {
    AppTest::SetUp();
    RegisterControlsDialog();
    ASSERT_TRUE(dlg.Create(IDD_CONTROLS, Frame()));
    Pump();
  }
  void TearDown() override {
    if (dlg.m_hWnd) dlg.DestroyWindow();
    AppTest::TearDown();
  }
  std::string Text(int id) {
    CString s;
    dlg.GetDlgItemText(id, s);
    return std::string(static_cast<LPCSTR>(s));
  }
  CControlsDlg dlg;
};

TEST_F(ControlsTest, ValuesGoIntoTheControlsAndComeBack) {
  EXPECT_EQ(dlg.m_level.GetPos(), 5);
  EXPECT_EQ(::GetScrollPos(dlg.GetDlgItem(IDC_PAN)->m_hWnd, SB_CTL), -10);
  EXPECT_EQ(dlg.SendDlgItemMessage(IDC_PICK, LB_GETCURSEL), 1);
  EXPECT_EQ(Text(IDC_COLOUR), "green");
  EXPECT_EQ(Text(IDC_RATIO), "1.25");
  EXPECT_EQ(Text(IDC_STEPS), "3");

  dlg.m_level.SetPos(17);
  ::SetScrollPos(dlg.GetDlgItem(IDC_PAN)->m_hWnd, SB_CTL, 30, FALSE);
  dlg.SendDlgItemMessage(IDC_PICK, LB_SETCURSEL, 2);
  dlg.SetDlgItemText(IDC_COLOUR, "mauve");  // a text that is not in the list
  dlg.SetDlgItemText(IDC_RATIO, "0.75");
  dlg.m_spin.SetPos32(8);  // the spin writes its buddy's text
  ASSERT_TRUE(dlg.UpdateData(TRUE));
  EXPECT_EQ(dlg.m_levelValue, 17);
  EXPECT_EQ(dlg.m_panValue, 30);
  EXPECT_EQ(dlg.m_pickIndex, 2);
  EXPECT_EQ(dlg.m_colour, "mauve");
  EXPECT_DOUBLE_EQ(dlg.m_ratio, 0.75);
  EXPECT_EQ(dlg.m_steps, 8);

  // A slider position beyond its range is clamped by the control.
  dlg.m_levelValue = 99;
  dlg.UpdateData(FALSE);
  EXPECT_EQ(dlg.m_level.GetPos(), 20);
}

TEST_F(ControlsTest, BadNumberShowsTheFrameworksMessageAndFailsTheExchange) {
  // As in the framework, a number that parses reaches the member before its
  // range is checked; one that does not parse leaves the member alone.
  struct Case {
    const char* text;
    const char* message;
    double member;
  };
  const Case cases[] = {{"2.5", "Please enter a number between 0.5 and 2.", 2.5},
                        {"0.1", "Please enter a number between 0.5 and 2.", 0.1},
                        {"half", "Please enter a number.", 1.25}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    dlg.m_ratio = 1.25;
    dlg.m_steps = 3;
    dlg.SetDlgItemText(IDC_STEPS, "4");
    dlg.SetDlgItemText(IDC_RATIO, c.text);
    EXPECT_FALSE(dlg.UpdateData(TRUE));
    EXPECT_DOUBLE_EQ(dlg.m_ratio, c.member);
    EXPECT_EQ(dlg.m_steps, 3);  // the exchange stopped at the bad field
    EXPECT_EQ(::GetFocus(), dlg.GetDlgItem(IDC_RATIO)->m_hWnd);
    auto boxes = TakeMessageBoxRecords();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  }
}

TEST_F(ControlsTest, ExchangeWithAMissingControlReportsAnUnsupportedOperation) {
  dlg.m_exchangeMissing = true;
  EXPECT_FALSE(dlg.UpdateData(TRUE));
  auto boxes = TakeMessageBoxRecords();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "An unsupported operation was attempted.");
  EXPECT_EQ(boxes[0].type & MB_ICONMASK, static_cast<UINT>(MB_ICONEXCLAMATION));
  // The dialog is still usable.
  dlg.m_exchangeMissing = false;
  EXPECT_TRUE(dlg.UpdateData(TRUE));
}

TEST_F(ControlsTest, BoundControlsAreThePermanentObjectsOfTheirWindows) {
  EXPECT_EQ(CWnd::FromHandlePermanent(::GetDlgItem(dlg.m_hWnd, IDC_LEVEL)), &dlg.m_level);
  EXPECT_EQ(dlg.GetDlgItem(IDC_PAGES), &dlg.m_pages);
  EXPECT_EQ(dlg.GetDlgItem(IDOK), &dlg.m_ok);
  EXPECT_EQ(dlg.m_spin.GetBuddy(), dlg.GetDlgItem(IDC_STEPS));
  // An unbound control gets a temporary object, the same until idle time.
  CWnd* pick = dlg.GetDlgItem(IDC_PICK);
  ASSERT_NE(pick, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(pick->m_hWnd), nullptr);
  EXPECT_EQ(dlg.GetDlgItem(IDC_PICK), pick);
  EXPECT_EQ(dlg.GetDlgItem(4711), nullptr);
  // The objects let go of their windows with the dialog.
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.m_level.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_ok.m_hWnd, nullptr);
}

TEST_F(ControlsTest, NotificationsReachTheMessageMapWithTheirControl) {
  // A key on the slider scrolls it and tells the dialog, naming the slider.
  dlg.m_level.SetFocus();
  dlg.m_level.SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
  EXPECT_EQ(dlg.m_scrolledBy, reinterpret_cast<CScrollBar*>(&dlg.m_level));
  EXPECT_EQ(dlg.m_scrollCode, static_cast<UINT>(TB_LINEDOWN));
  EXPECT_EQ(dlg.m_level.GetPos(), 6);

  // A click on the second tab changes the page through WM_NOTIFY.
  CRect tab;
  ASSERT_TRUE(dlg.m_pages.GetItemRect(1, &tab));
  CPoint at = tab.CenterPoint();
  dlg.m_pages.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
  dlg.m_pages.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
  EXPECT_EQ(dlg.m_tabChanges, 1);
  EXPECT_EQ(dlg.m_tabAfterChange, 1);
  // Setting the page from the program does not notify.
  dlg.m_pages.SetCurSel(0);
  EXPECT_EQ(dlg.m_tabChanges, 1);
}

TEST_F(ControlsTest, TimerOfTheDialogStepsItsProgressBar) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (dlg.m_ticks < 3 && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Pump();
  }
  EXPECT_EQ(dlg.m_ticks, 3);
  EXPECT_EQ(dlg.m_progress.GetPos(), 6);
  // The timer was killed: no more steps.
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  Pump();
  EXPECT_EQ(dlg.m_ticks, 3);
}

TEST_F(ControlsTest, ToolTipsKnowTheirTools) {
  EXPECT_EQ(dlg.m_tips.GetToolCount(), 2);
  CString text;
  dlg.m_tips.GetText(text, dlg.GetDlgItem(IDC_PICK));
  EXPECT_EQ(text, "Pick one");
  dlg.m_tips.UpdateTipText("Slide", &dlg.m_level);
  dlg.m_tips.GetText(text, &dlg.m_level);
  EXPECT_EQ(text, "Slide");
  dlg.m_tips.DelTool(&dlg.m_level);
  EXPECT_EQ(dlg.m_tips.GetToolCount(), 1);
}

}  // namespace
