// The main frame's window and help entries in the running application:
// System Information shows the program's figures and the drives, Half
// Height puts the main window over the upper half of the screen, the video
// sizes stay off while no project shows video, and the arrows of the Undo
// and Redo buttons open the lists of steps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/user/Controls.h"
#include "host/user/Scripted.h"
#include <cstring>

#include "trelvo/app/FrameCommands.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/NewProject.h"
#include "trelvo/app/ProjectCommands.h"
#include "trelvo/app/ProjectDoc.h"
#include "trelvo/app/ProjectView.h"
#include "trelvo/app/SampleProcessing.h"
#include "trelvo/arrange/WaveUndo.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/store/ProjektInfo.h"
#include "trelvo/app/tests/MenuItemState.h"
#include "trelvo/settings/AboutDialog.h"

namespace {

void Command(UINT id) {
  ::SendMessage(GetMainFrameWindow(), WM_COMMAND, id, 0);
  host::test::PumpUntilIdle();
}

struct Shown {
  std::string time, files, system, program, os;
  std::vector<std::string> drives;
  bool hiddenTasks = true;
};

TEST(WindowCommandsTest, SystemInformationShowsTheFiguresAndTheDrives) {
  Shown shown;
  host::test::PushDialogScript(IDD_SYSTEM_INFORMATION, [&](HWND d) {
    auto text = [&](int id) {
      char buf[256] = "";
      GetDlgItemText(d, id, buf, sizeof buf);
      return std::string(buf);
    };
    shown.time = text(IDC_SYSINFO_TIME);
    shown.files = text(IDC_SYSINFO_OPEN_FILES);
    shown.system = text(IDC_SYSINFO_SYSTEM_MEMORY);
    shown.program = text(IDC_SYSINFO_PROGRAM_MEMORY);
    shown.os = text(IDC_SYSINFO_SYSTEM);
    const LRESULT n = SendDlgItemMessage(d, IDC_SYSINFO_DRIVES, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
      char line[128] = "";
      SendDlgItemMessage(d, IDC_SYSINFO_DRIVES, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(line));
      shown.drives.push_back(line);
    }
    shown.hiddenTasks = !IsWindowVisible(GetDlgItem(d, 292)) && !IsWindowVisible(GetDlgItem(d, 224));
    host::test::ClickButton(d, IDOK);
  });
  host::test::TakeDialogRecords();
  Command(33057);
  const auto records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u) << "System Information did not open";
  EXPECT_EQ(records[0].caption, "SystemInformation");
  EXPECT_EQ(records[0].result, IDOK);
  EXPECT_NE(shown.time.find(" 20"), std::string::npos) << shown.time;
  EXPECT_FALSE(shown.files.empty());
  EXPECT_NE(shown.system.find('B'), std::string::npos) << shown.system;
  EXPECT_NE(shown.program.find('B'), std::string::npos) << shown.program;
  EXPECT_EQ(shown.os, "Microsoft Windows NT 5.1 (Build 2600)");
  ASSERT_FALSE(shown.drives.empty());
  EXPECT_EQ(shown.drives[0].rfind("C: ", 0), 0u) << shown.drives[0];
  EXPECT_TRUE(shown.hiddenTasks);
  EXPECT_GT(ProgramMemoryBytes(), 0);
}

TEST(WindowCommandsTest, OperatingSystemTextsFollowThePlatform) {
  EXPECT_EQ(OperatingSystemText(0, 1, 30, 0x12345), "Microsoft Win32s 1.30 (Build 9029)");
  EXPECT_EQ(OperatingSystemText(1, 4, 10, 1998), "Microsoft Windows 98 4.10 (Build 1998)");
  EXPECT_EQ(OperatingSystemText(1, 4, 0, 950), "Microsoft Windows 95 4.0 (Build 950)");
  EXPECT_EQ(OperatingSystemText(2, 5, 0, 2195), "Microsoft Windows NT 5.0 (Build 2195)");
}

// From its normal place, maximized or minimized the main window takes the
// upper half and keeps it there as its normal place.
TEST(WindowCommandsTest, HalfHeightTakesTheUpperHalfOfTheScreen) {
  HWND main = GetMainFrameWindow();
  const RECT half{0, 0, GetSystemMetrics(SM_CXFULLSCREEN),
                  (GetSystemMetrics(SM_CYFULLSCREEN) + GetSystemMetrics(SM_CYCAPTION)) / 2};
  for (int start : {SW_SHOWNORMAL, SW_MAXIMIZE, SW_MINIMIZE}) {
    ShowWindow(main, SW_SHOWNORMAL);
    MoveWindow(main, 30, 40, 700, 500, TRUE);
    ShowWindow(main, start);
    Command(33060);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    RECT r{};
    GetWindowRect(main, &r);
    EXPECT_EQ(r.left, half.left) << start;
    EXPECT_EQ(r.top, half.top) << start;
    EXPECT_EQ(r.right, half.right) << start;
    EXPECT_EQ(r.bottom, half.bottom) << start;
    EXPECT_FALSE(IsZoomed(main)) << start;
    EXPECT_FALSE(IsIconic(main)) << start;
    WINDOWPLACEMENT p{};
    p.length = sizeof p;
    GetWindowPlacement(main, &p);
    EXPECT_EQ(p.rcNormalPosition.bottom, half.bottom) << start;
  }
}

TEST(WindowCommandsTest, TheVideoSizesStayOffWithoutAVideo) {
  for (UINT id = 33897; id <= 33900; ++id) {
    ItemState item(id);
    ASSERT_TRUE(IsFrameCommand(id));
    UpdateFrameCommand(&item);
    EXPECT_FALSE(item.enabled) << id;
  }
}

// A press on the arrow of Undo opens the list of the steps under the
// button; its second entry undoes two steps. The button beside the arrow
// undoes one, and the arrow of Redo lists what can be redone.
TEST(WindowCommandsTest, TheArrowsOfUndoAndRedoOpenTheListsOfSteps) {
  ProjectParams p{};
  p.pp_Kind = PROJECT_WAVE;
  p.pp_Channels = 1;
  p.pp_Rate = 44100;
  p.pp_Sample.sp_Length = 4000;
  p.pp_Sample.sp_Bits = 16;
  p.pp_Sample.sp_CreationFlags = 1;
  p.pp_Visible = 1;
  p.pp_Options |= NPO_NEVER_IN_VIP;
  std::strcpy(p.pp_Name, "steps");
  ProjektInfo* wave = CreateProjectThroughCommand(&p);
  ASSERT_NE(wave, nullptr);
  struct Close {
    ProjektInfo* p;
    ~Close() {
      p->pi_Edited = 0;
      p->pi_Changes = 0;
      if (CFrameWnd* frame = GetProjectFrame(p)) frame->SendMessage(WM_CLOSE, 0, 0);
      host::test::PumpUntilIdle();
    }
  } close{wave};
  GetProjectView(wave)->SetFocus();
  host::test::PumpUntilIdle();
  ASSERT_EQ(GetActiveProject(), wave);
  ASSERT_EQ(InvertPhase(wave, 1), 1);
  ASSERT_EQ(ReverseRange(wave), 1);
  ASSERT_EQ(ScaleAmplitude(wave, -1), 1);
  ASSERT_EQ(wave->pi_UndoStepCount, 3);
  CMainFrame* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
  ASSERT_NE(frame, nullptr);
  CToolBar& tools = frame->m_wndTools;
  host::test::PumpUntilIdle();
  auto rect = [&](UINT id) {
    RECT r{};
    tools.SendMessage(TB_GETRECT, id, reinterpret_cast<LPARAM>(&r));
    return r;
  };
  auto press = [&](LONG x, LONG y) {
    tools.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    tools.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
    host::test::PumpUntilIdle();
  };
  const RECT undo = rect(32968), redo = rect(32969);
  ASSERT_LT(undo.left, undo.right) << "no Undo button on the bar";
  const LONG mid = (undo.top + undo.bottom) / 2;
  host::test::TakeMenuRecords();
  host::test::PushMenuAnswer(34601);
  press(undo.right - 3, mid);
  auto menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u) << "the arrow opened no list";
  ASSERT_EQ(menus[0].items.size(), 3u);
  for (const auto& item : menus[0].items) EXPECT_EQ(item.text.rfind("Effect\t", 0), 0u) << item.text;
  EXPECT_EQ(menus[0].items[0].id, 34600u);
  EXPECT_EQ(g_PopupListMode, 1);
  EXPECT_EQ(wave->pi_UndoPosition, 1) << "two steps undone";
  EXPECT_EQ(wave->pi_UndoState, UNDO_STATE_UNDONE);
  // Beside the arrow, the button itself: one step more, no list.
  press(undo.left + 4, mid);
  EXPECT_TRUE(host::test::TakeMenuRecords().empty());
  EXPECT_EQ(wave->pi_UndoPosition, 2);
  // The redo list holds the three undone steps; its first entry redoes one.
  host::test::PushMenuAnswer(34600);
  press(redo.right - 3, mid);
  menus = host::test::TakeMenuRecords();
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0].items.size(), 3u);
  EXPECT_EQ(g_PopupListMode, 2);
  EXPECT_EQ(wave->pi_UndoPosition, 2);
  EXPECT_EQ(wave->pi_UndoState, UNDO_STATE_REDONE);
  g_PopupListMode = 0;
}

}  // namespace
