// Control bars: the layout of toolbars and the status bar around the MDI
// client, status panes and the message line, and the docking layout saved
// to and restored from the profile.
#include <gtest/gtest.h>

#include "AppFixture.h"
#include "host/kernel/Profile.h"

namespace {

using ControlBarsTest = AppTest;

// Gives the child's rectangle in the parent's client coordinates, so that it can be compared with
// GetClientRect and with other children of the same parent.
CRect ChildRect(CWnd* parent, CWnd* child) {
  CRect r;
  child->GetWindowRect(&r);
  parent->ScreenToClient(&r);
  return r;
}

// Asks the status window what it really shows. GetPaneText gives the text stored for the pane
// instead, and the two differ for an indicator that is off: stored "CAP", shown empty.
std::string PaneText(CStatusBar& bar, int pane) {
  char text[256] = {};
  bar.SendMessage(SB_GETTEXT, static_cast<WPARAM>(pane), reinterpret_cast<LPARAM>(text));
  return text;
}

// The keys of a profile section, in order.
std::vector<std::string> Keys(CWinApp* app, const std::string& section) {
  char buffer[4096] = {};
  ::GetPrivateProfileSection(section.c_str(), buffer, sizeof buffer, app->m_pszProfileName);
  std::vector<std::string> keys;
  // The section arrives as key=value strings, each ended by a null, with an empty string after the
  // last. A missing section leaves the buffer empty and gives an empty vector.
  for (const char* p = buffer; *p; p += std::strlen(p) + 1) {
    std::string entry = p;
    keys.push_back(entry.substr(0, entry.find('=')));
  }
  return keys;
}

// The default is a number no test expects, so a missing key cannot pass for a stored 0.
int Int(CWinApp* app, const std::string& section, const char* key) {
  return static_cast<int>(app->GetProfileInt(section.c_str(), key, -12345));
}

TEST_F(ControlBarsTest, BarsTakeTheirRoomAroundTheMdiClient) {
  CMainFrame* frame = Frame();
  CRect client;
  frame->GetClientRect(&client);
  CWnd* top = frame->GetControlBar(AFX_IDW_DOCKBAR_TOP);
  ASSERT_NE(top, nullptr);
  CRect dock = ChildRect(frame, top);
  CRect status = ChildRect(frame, &frame->m_wndStatusBar);
  CRect mdi = ChildRect(frame, CWnd::FromHandle(frame->m_hWndMDIClient));
  EXPECT_EQ(dock.top, 0);
  EXPECT_EQ(dock.left, 0);
  EXPECT_EQ(dock.right, client.right);
  EXPECT_GT(dock.Height(), 20);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.Width(), client.Width());
  EXPECT_GT(status.Height(), 10);
  // The three areas must meet without gap or overlap: dock bar, MDI client, status bar from top to
  // bottom.
  EXPECT_EQ(mdi.top, dock.bottom);
  EXPECT_EQ(mdi.bottom, status.top);
  EXPECT_EQ(mdi.Width(), client.Width());
  // Both toolbars sit in the top dock bar's one row, the second after the first.
  CRect first = ChildRect(top, &frame->m_wndToolBar);
  CRect second = ChildRect(top, &frame->m_wndToolsBar);
  EXPECT_EQ(first.top, second.top);
  // The second bar may overlap the first by up to two pixels.
  EXPECT_GE(second.left, first.right - 2);
  EXPECT_EQ(first.Height(), frame->m_wndToolBar.m_sizeButton.cy + 4);
}

TEST_F(ControlBarsTest, ResizingTheFrameLaysTheBarsOutAgain) {
  Frame()->MoveWindow(0, 0, 500, 400);
  Pump();
  CRect client;
  Frame()->GetClientRect(&client);
  CRect status = ChildRect(Frame(), &Frame()->m_wndStatusBar);
  EXPECT_EQ(status.bottom, client.bottom);
  EXPECT_EQ(status.Width(), client.Width());
  CRect mdi = ChildRect(Frame(), CWnd::FromHandle(Frame()->m_hWndMDIClient));
  EXPECT_EQ(mdi.bottom, status.top);
}

TEST_F(ControlBarsTest, HidingABarThroughItsCommandChecksTheMenuAndGivesTheRoomBack) {
  // Taken while the status bar is still shown, to prove later that the client really grew.
  CRect before = ChildRect(Frame(), CWnd::FromHandle(Frame()->m_hWndMDIClient));
  Command(ID_VIEW_STATUS_BAR);
  EXPECT_FALSE(Frame()->m_wndStatusBar.IsWindowVisible());
  CRect after = ChildRect(Frame(), CWnd::FromHandle(Frame()->m_hWndMDIClient));
  CRect client;
  Frame()->GetClientRect(&client);
  EXPECT_EQ(after.bottom, client.bottom);
  EXPECT_GT(after.bottom, before.bottom);
  HMENU bar = ::GetMenu(Frame()->m_hWnd);
  // The view menu is the third one. Its check marks are brought up to date only when it is about
  // to open, hence the WM_INITMENUPOPUP before they are read.
  HMENU view = ::GetSubMenu(bar, 2);
  ::SendMessage(Frame()->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(view), MAKELPARAM(2, FALSE));
  EXPECT_EQ(::GetMenuState(view, ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
  EXPECT_NE(::GetMenuState(view, ID_VIEW_TOOLBAR, MF_BYCOMMAND) & MF_CHECKED, 0u);
}

TEST_F(ControlBarsTest, StatusPanesComeFromTheIndicatorsAndTheirUpdateHandlers) {
  CStatusBar& bar = Frame()->m_wndStatusBar;
  ASSERT_EQ(bar.GetCount(), 3);
  EXPECT_EQ(bar.GetItemID(1), static_cast<UINT>(ID_INDICATOR_CAPS));
  EXPECT_EQ(bar.CommandToIndex(ID_INDICATOR_NUM), 2);
  EXPECT_NE(bar.GetPaneStyle(0) & SBPS_STRETCH, 0u);
  EXPECT_EQ(bar.GetPaneText(1), "CAP");
  // Caps lock off: the indicator's pane shows nothing; on: its text.
  host::SetKeyState(VK_CAPITAL, true);
  host::SetKeyState(VK_CAPITAL, false);
  // Pressing and releasing the key flips its toggle bit, the low bit of GetKeyState. The state
  // left by earlier tests is not known, so the test reads it here and expects the opposite after
  // the next press.
  bool on = (::GetKeyState(VK_CAPITAL) & 1) != 0;
  ::PostMessage(Frame()->m_hWnd, WM_NULL, 0, 0);
  // The posted WM_NULL does nothing itself; it gives the loop a message to handle, so that an idle
  // pass follows and updates the indicators.
  Pump();
  EXPECT_EQ(PaneText(bar, 1), on ? "CAP" : "");
  host::SetKeyState(VK_CAPITAL, true);
  host::SetKeyState(VK_CAPITAL, false);
  ::PostMessage(Frame()->m_hWnd, WM_NULL, 0, 0);
  Pump();
  EXPECT_EQ(PaneText(bar, 1), on ? "" : "CAP");
}

TEST_F(ControlBarsTest, PaneWidthsFollowPaneInfoWithTheFirstPaneStretching) {
  CStatusBar& bar = Frame()->m_wndStatusBar;
  CRect p0, p1, p2;
  bar.GetItemRect(0, &p0);
  bar.GetItemRect(1, &p1);
  bar.GetItemRect(2, &p2);
  CRect client;
  bar.GetClientRect(&client);
  EXPECT_LT(p0.right, p1.left + 4);
  EXPECT_LE(p2.right, client.right);
  EXPECT_GT(p0.Width(), p1.Width());
  UINT id, style;
  int width;
  bar.GetPaneInfo(1, id, style, width);
  // The identifier and style are read first and written back unchanged, so only the width differs.
  // The 20 pixels added to pane 1 must come out of pane 0, the one that stretches.
  bar.SetPaneInfo(1, id, style, width + 20);
  CRect q0, q1;
  bar.GetItemRect(0, &q0);
  bar.GetItemRect(1, &q1);
  EXPECT_EQ(q1.Width(), p1.Width() + 20);
  EXPECT_EQ(q0.Width(), p0.Width() - 20);
}

TEST_F(ControlBarsTest, TheLastPaneEndsBeforeTheSizeGrip) {
  CStatusBar& bar = Frame()->m_wndStatusBar;
  ASSERT_NE(bar.GetStyle() & SBARS_SIZEGRIP, 0u);  // the frame can be sized
  CRect last, client;
  bar.GetItemRect(bar.GetCount() - 1, &last);
  bar.GetClientRect(&client);
  // The grip takes a scroll bar's width in the lower right corner.
  EXPECT_LE(last.right, client.right - ::GetSystemMetrics(SM_CXVSCROLL));
  // A pane squeezed to nothing would also satisfy the limit above.
  EXPECT_GT(last.Width(), 0);
}

TEST_F(ControlBarsTest, MessageLineShowsReadyPromptsAndTexts) {
  CStatusBar& bar = Frame()->m_wndStatusBar;
  EXPECT_EQ(PaneText(bar, 0), "Ready");
  // Moving through a menu shows the item's prompt at idle time.
  ::SendMessage(Frame()->m_hWnd, WM_MENUSELECT, MAKEWPARAM(ID_TEST_ROUTE, 0),
                reinterpret_cast<LPARAM>(::GetMenu(Frame()->m_hWnd)));
  Pump();
  EXPECT_EQ(PaneText(bar, 0), "Routes the command");
  ::SendMessage(Frame()->m_hWnd, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
  // The flags 0xFFFF with no menu handle are the platform's sign that the menu has closed, which
  // brings back the idle text.
  Pump();
  EXPECT_EQ(PaneText(bar, 0), "Ready");
  // Unlike the menu prompts, this text appears at once, without a pass of the message loop.
  Frame()->SetMessageText("Working");
  EXPECT_EQ(PaneText(bar, 0), "Working");
  EXPECT_TRUE(bar.SetPaneText(0, "direct"));
  EXPECT_EQ(PaneText(bar, 0), "direct");
  EXPECT_EQ(bar.GetPaneText(0), "direct");
}

TEST_F(ControlBarsTest, SavedBarStateHasTheSectionsAndKeysOfTheFramework) {
  Frame()->SaveBarState("Layout");
  EXPECT_EQ(Int(app.get(), "Layout-Summary", "Bars"), 4);
  EXPECT_EQ(Int(app.get(), "Layout-Summary", "ScreenCX"), ::GetSystemMetrics(SM_CXSCREEN));
  // Records in the frame's order of bars: the two toolbars, the status bar,
  // then the top dock bar (the empty dock bars are not written).
  EXPECT_EQ(Int(app.get(), "Layout-Bar0", "BarID"), AFX_IDW_TOOLBAR);
  EXPECT_EQ(Int(app.get(), "Layout-Bar1", "BarID"), ID_TOOLS_BAR);
  EXPECT_EQ(Int(app.get(), "Layout-Bar2", "BarID"), AFX_IDW_STATUS_BAR);
  EXPECT_EQ(Int(app.get(), "Layout-Bar3", "BarID"), AFX_IDW_DOCKBAR_TOP);
  std::vector<std::string> toolbarKeys = {"BarID",          "XPos",          "YPos",
                                          "Docking",        "MRUDockID",     "MRUDockLeftPos",
                                          "MRUDockTopPos",  "MRUDockRightPos", "MRUDockBottomPos",
                                          "MRUFloatStyle",  "MRUFloatXPos",  "MRUFloatYPos"};
  EXPECT_EQ(Keys(app.get(), "Layout-Bar0"), toolbarKeys);
  EXPECT_EQ(Int(app.get(), "Layout-Bar0", "MRUDockID"), AFX_IDW_DOCKBAR_TOP);
  // For the visible status bar the identifier is the only thing worth saving: it has no docking
  // place.
  EXPECT_EQ(Keys(app.get(), "Layout-Bar2"), std::vector<std::string>{"BarID"});
  // Zeros in the list of bars mark the ends of a row. One row with two toolbars is therefore four
  // entries: 0, toolbar, tools bar, 0.
  std::vector<std::string> dockKeys = {"BarID", "Bars", "Bar#0", "Bar#1", "Bar#2", "Bar#3"};
  EXPECT_EQ(Keys(app.get(), "Layout-Bar3"), dockKeys);
  EXPECT_EQ(Int(app.get(), "Layout-Bar3", "Bar#0"), 0);
  EXPECT_EQ(Int(app.get(), "Layout-Bar3", "Bar#1"), AFX_IDW_TOOLBAR);
  EXPECT_EQ(Int(app.get(), "Layout-Bar3", "Bar#2"), ID_TOOLS_BAR);
  EXPECT_EQ(Int(app.get(), "Layout-Bar3", "Bar#3"), 0);
  EXPECT_TRUE(Keys(app.get(), "Layout-Bar4").empty());

  // A hidden bar is written with Visible=0.
  Frame()->ShowControlBar(&Frame()->m_wndToolsBar, FALSE, FALSE);
  Frame()->SaveBarState("Layout");
  // The key is written only for a hidden bar; the key list checked above, saved while the bar was
  // visible, does not contain it.
  EXPECT_EQ(Int(app.get(), "Layout-Bar1", "Visible"), 0);
}

TEST_F(ControlBarsTest, LoadingTheStateRestoresVisibilityAndPlace) {
  CMainFrame* frame = Frame();
  // The saved state is a hidden tools bar in the top dock bar. The steps after the save change
  // both facts, so each has to be restored by the load.
  frame->ShowControlBar(&frame->m_wndToolsBar, FALSE, FALSE);
  frame->SaveBarState("Layout");
  // Change everything, then load.
  frame->ShowControlBar(&frame->m_wndToolsBar, TRUE, FALSE);
  frame->DockControlBar(&frame->m_wndToolsBar, AFX_IDW_DOCKBAR_LEFT);
  frame->RecalcLayout();
  // Makes sure the bar really moved, or the check after loading would prove nothing.
  ASSERT_EQ(frame->m_wndToolsBar.m_pDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT));
  frame->LoadBarState("Layout");
  EXPECT_EQ(frame->m_wndToolsBar.m_pDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
  EXPECT_FALSE(frame->m_wndToolsBar.IsWindowVisible());
  EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
  // The bar must also be gone from the dock bar it left, or two dock bars would lay out the same
  // window.
  EXPECT_EQ(static_cast<CDockBar*>(frame->GetControlBar(AFX_IDW_DOCKBAR_LEFT))->GetDockedCount(), 0);
}

TEST_F(ControlBarsTest, StateNamingABarThatNoLongerExistsStillLoads) {
  CMainFrame* frame = Frame();
  frame->SaveBarState("Layout");
  // A bar the program no longer makes: its own record and its place in the row.
  app->WriteProfileInt("Layout-Summary", "Bars", 5);
  // No bar of the frame has the number 59500, so this record finds no window to apply to.
  app->WriteProfileInt("Layout-Bar4", "BarID", 59500);
  app->WriteProfileInt("Layout-Bar4", "XPos", 10);
  app->WriteProfileInt("Layout-Bar3", "Bars", 5);
  // The saved row 0, toolbar, tools bar, 0 becomes 0, toolbar, 59500, tools bar, 0, which is why
  // the count above is raised to 5. The unknown entry stands before a real one, so loading must
  // step over it and still place the tools bar.
  app->WriteProfileInt("Layout-Bar3", "Bar#2", 59500);
  app->WriteProfileInt("Layout-Bar3", "Bar#3", ID_TOOLS_BAR);
  app->WriteProfileInt("Layout-Bar3", "Bar#4", 0);
  CRect before = ChildRect(frame, &frame->m_wndToolBar);
  frame->LoadBarState("Layout");
  EXPECT_EQ(frame->GetControlBar(59500), nullptr);
  EXPECT_EQ(ChildRect(frame, &frame->m_wndToolBar), before);
  EXPECT_EQ(frame->m_wndToolsBar.m_pDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
  EXPECT_TRUE(frame->m_wndToolsBar.IsWindowVisible());
}

TEST_F(ControlBarsTest, DamagedStateChangesNothing) {
  CMainFrame* frame = Frame();
  CRect before = ChildRect(frame, &frame->m_wndToolsBar);
  // One count is far larger than the number of records present and the other is negative. The
  // layout must come out the same as before the load.
  app->WriteProfileInt("Broken-Summary", "Bars", 2000000000);
  app->WriteProfileInt("Broken-Bar0", "BarID", AFX_IDW_DOCKBAR_TOP);
  app->WriteProfileInt("Broken-Bar0", "Bars", -5);
  frame->LoadBarState("Broken");
  EXPECT_EQ(ChildRect(frame, &frame->m_wndToolsBar), before);
  EXPECT_EQ(frame->m_wndToolsBar.m_pDockBar, frame->GetControlBar(AFX_IDW_DOCKBAR_TOP));
}

TEST_F(ControlBarsTest, FloatingBarIsSavedAndFloatsAgainWhenLoaded) {
  CMainFrame* frame = Frame();
  frame->FloatControlBar(&frame->m_wndToolsBar, CPoint(300, 200));
  Pump();
  ASSERT_TRUE(frame->m_wndToolsBar.IsFloating());
  // A floating bar sits in a dock bar of its own, and that dock bar sits in the small floating
  // frame, so the window on the screen is two parents up.
  CWnd* floating = frame->m_wndToolsBar.GetParent()->GetParent();
  CRect fr;
  floating->GetWindowRect(&fr);
  EXPECT_EQ(fr.TopLeft(), CPoint(300, 200));
  EXPECT_TRUE(floating->IsWindowVisible());
  // Commands of a floating bar still reach the frame.
  CRect item;
  frame->m_wndToolsBar.GetItemRect(0, &item);
  RouteLog().clear();
  // A toolbar button fires when the mouse is released over the button it was pressed on, so both
  // messages carry the centre of the same item.
  frame->m_wndToolsBar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
  frame->m_wndToolsBar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(item.CenterPoint().x, item.CenterPoint().y));
  Pump();
  // No document is open, so the command finds no child frame, view or document on its way and goes
  // from the main frame straight to the application.
  EXPECT_EQ(RouteLog(), (std::vector<std::string>{"main frame", "application"}));

  frame->SaveBarState("Layout");
  // Docking the bar first means that only the saved state can make it float again.
  frame->DockControlBar(&frame->m_wndToolsBar, AFX_IDW_DOCKBAR_TOP);
  Pump();
  ASSERT_FALSE(frame->m_wndToolsBar.IsFloating());
  frame->LoadBarState("Layout");
  Pump();
  ASSERT_TRUE(frame->m_wndToolsBar.IsFloating());
  // The parents are looked up afresh, because docking took the bar out of the floating frame found
  // earlier.
  frame->m_wndToolsBar.GetParent()->GetParent()->GetWindowRect(&fr);
  EXPECT_EQ(fr.TopLeft(), CPoint(300, 200));
}

TEST_F(ControlBarsTest, DockStateBuiltByTheProgramIsAppliedToTheBars) {
  // A program that reads its layout itself hands the records to the frame.
  CMainFrame* frame = Frame();
  CDockState state;
  // Fills state with one record for each bar, describing the layout as it is now.
  frame->GetDockState(state);
  ASSERT_GT(state.m_arrBarInfo.GetSize(), 0);
  CControlBarInfo* tools = nullptr;
  for (INT_PTR i = 0; i < state.m_arrBarInfo.GetSize(); ++i) {
    // The array holds untyped pointers, so the cast is needed. The records belong to state, and
    // tools may be used only as long as state lives.
    auto* info = static_cast<CControlBarInfo*>(state.m_arrBarInfo[i]);
    if (info->m_nBarID == ID_TOOLS_BAR) tools = info;
  }
  ASSERT_NE(tools, nullptr);
  EXPECT_TRUE(tools->m_bVisible);
  // Changes the record alone; the bar on the screen follows when SetDockState applies it.
  tools->m_bVisible = FALSE;
  frame->SetDockState(state);
  frame->RecalcLayout();
  EXPECT_FALSE(frame->m_wndToolsBar.IsWindowVisible());
  EXPECT_TRUE(frame->m_wndToolBar.IsWindowVisible());
  // The same records written and read back through the profile.
  state.SaveState("Program");
  // A separate, empty state makes sure that the values come from the profile and not from the
  // records in memory.
  CDockState again;
  again.LoadState("Program");
  // The two toolbars, the status bar and the top dock bar; the empty dock
  // bars are not written.
  EXPECT_EQ(again.m_arrBarInfo.GetSize(), 4);
  EXPECT_EQ(Int(app.get(), "Program-Bar1", "Visible"), 0);
  // Shows the bar again, so that the final check can pass only if the hidden state survived the
  // way through the profile.
  frame->ShowControlBar(&frame->m_wndToolsBar, TRUE, FALSE);
  frame->SetDockState(again);
  EXPECT_FALSE(frame->m_wndToolsBar.IsWindowVisible());
}

}  // namespace
