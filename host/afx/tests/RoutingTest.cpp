// Command routing and command UI: the order targets see a command, update
// handlers enabling and checking menu items and toolbar buttons at idle
// time, and what happens to commands without handlers.
#include <gtest/gtest.h>

#include "AppFixture.h"

namespace {

using RoutingTest = AppTest;

// The state of the item with a command id in a pop-up of the frame's menu,
// after the menu was opened (WM_INITMENUPOPUP).
UINT MenuStateAfterOpening(CFrameWnd* frame, UINT id) {
  HMENU bar = ::GetMenu(frame->m_hWnd);
  for (int i = 0; i < ::GetMenuItemCount(bar); ++i) {
    HMENU popup = ::GetSubMenu(bar, i);
    // A bar entry may have no pop-up, and GetMenuState gives 0xFFFFFFFF when the id isn't in this
    // one. Only the first pop-up holding the id gets opened.
    if (!popup || ::GetMenuState(popup, id, MF_BYCOMMAND) == 0xFFFFFFFF) continue;
    ::SendMessage(frame->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(i, FALSE));
    // SendMessage returns after the frame has handled the opening, so the state read here already
    // includes what the update handlers set.
    return ::GetMenuState(popup, id, MF_BYCOMMAND);
  }
  // The value GetMenuState itself gives for an absent id. It has all bits set, so a check that a
  // flag is clear fails on it.
  return 0xFFFFFFFF;
}

TEST_F(RoutingTest, CommandGoesFromViewToApplicationInTheFrameworkOrder) {
  ASSERT_NE(NewDocument(), nullptr);
  Command(ID_TEST_ROUTE);
  // A handler that consumes a command ends its route, so six entries also show that none of the
  // first five targets does so.
  std::vector<std::string> expected = {"view", "document", "template", "child frame", "main frame", "application"};
  EXPECT_EQ(RouteLog(), expected);
}

TEST_F(RoutingTest, WithoutADocumentTheMainFrameAndApplicationRemain) {
  Command(ID_TEST_ROUTE);
  std::vector<std::string> expected = {"main frame", "application"};
  EXPECT_EQ(RouteLog(), expected);
}

TEST_F(RoutingTest, DocumentHandlerShadowsTheFramesWhileItsWindowIsActive) {
  CTestDoc* doc = NewDocument();
  ASSERT_NE(doc, nullptr);
  Command(ID_TEST_SHADOW);
  EXPECT_EQ(RouteLog(), std::vector<std::string>{"document shadow"});
  EXPECT_EQ(Frame()->m_shadowed, 0);
  // With the document closed the main frame's handler runs.
  doc->OnCloseDocument();
  Pump();
  // Drops the "document shadow" entry, so that the empty log below speaks for the second command
  // alone.
  RouteLog().clear();
  Command(ID_TEST_SHADOW);
  EXPECT_TRUE(RouteLog().empty());
  EXPECT_EQ(Frame()->m_shadowed, 1);
}

TEST_F(RoutingTest, RangeHandlerReceivesTheIdAndItsUpdateHandlerChecksIt) {
  ASSERT_NE(NewDocument(), nullptr);
  auto* view = static_cast<CTestView*>(ActiveChild()->GetActiveView());
  Command(ID_TEST_RANGE1 + 1);
  EXPECT_EQ(view->m_lastRange, static_cast<UINT>(ID_TEST_RANGE1 + 1));
  EXPECT_EQ(MenuStateAfterOpening(Frame(), ID_TEST_RANGE1 + 1) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  // The neighbouring id shares the handler but must stay unchecked, so the mark depends on the id
  // last chosen and not on the range as a whole.
  EXPECT_EQ(MenuStateAfterOpening(Frame(), ID_TEST_RANGE1) & MF_CHECKED, 0u);
}

TEST_F(RoutingTest, UpdateHandlersEnableAndCheckMenuItems) {
  Frame()->m_checkEnabled = TRUE;
  Frame()->m_checkState = 1;
  UINT state = MenuStateAfterOpening(Frame(), ID_TEST_CHECK);
  EXPECT_EQ(state & (MF_GRAYED | MF_DISABLED), 0u);
  EXPECT_EQ(state & MF_CHECKED, static_cast<UINT>(MF_CHECKED));

  Frame()->m_checkEnabled = FALSE;
  Frame()->m_checkState = 0;
  // Changing the frame's fields doesn't touch the menu. The pop-up has to be opened again for the
  // handlers to carry them over.
  state = MenuStateAfterOpening(Frame(), ID_TEST_CHECK);
  EXPECT_NE(state & MF_GRAYED, 0u);
  EXPECT_EQ(state & MF_CHECKED, 0u);
}

TEST_F(RoutingTest, MenuItemsWithoutAHandlerAreDisabledAndOthersEnabled) {
  // Without automatic disabling the items are left as they are (enabled).
  Frame()->m_bAutoMenuEnable = FALSE;
  // Has to come before the automatic case: once the item is grayed, opening the menu with the flag
  // off would leave it gray.
  EXPECT_EQ(MenuStateAfterOpening(Frame(), ID_TEST_NOHANDLER) & MF_GRAYED, 0u);
  Frame()->m_bAutoMenuEnable = TRUE;
  EXPECT_NE(MenuStateAfterOpening(Frame(), ID_TEST_NOHANDLER) & MF_GRAYED, 0u);
  // No document is open, yet the main frame and the application still handle this command, which
  // is enough to keep it enabled.
  EXPECT_EQ(MenuStateAfterOpening(Frame(), ID_TEST_ROUTE) & MF_GRAYED, 0u);
}

TEST_F(RoutingTest, UpdateHandlerSetsTextAndRadioMark) {
  Frame()->m_workerTicks = 3;
  Frame()->m_checkState = 1;
  // Called for its effect only. This one opening also has to serve the radio item, which is read
  // below without another.
  MenuStateAfterOpening(Frame(), ID_TEST_TEXT);
  HMENU bar = ::GetMenu(Frame()->m_hWnd);
  char text[64] = {};
  ::GetMenuString(bar, ID_TEST_TEXT, text, sizeof text, MF_BYCOMMAND);
  // The 3 comes from m_workerTicks. The ampersand marks the access key and is returned as part of
  // the text.
  EXPECT_STREQ(text, "Te&xt 3");
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_FTYPE | MIIM_STATE;
  ASSERT_TRUE(::GetMenuItemInfo(bar, ID_TEST_RADIO, FALSE, &mii));
  // The type flag only selects the shape of the mark and the state flag decides whether it shows,
  // so both are needed.
  EXPECT_NE(mii.fType & MFT_RADIOCHECK, 0u);
  EXPECT_NE(mii.fState & MFS_CHECKED, 0u);
}

TEST_F(RoutingTest, IdleTimeUpdatesToolbarButtons) {
  CToolBar& bar = Frame()->m_wndToolBar;
  int check = bar.CommandToIndex(ID_TEST_CHECK);
  int none = bar.CommandToIndex(ID_TEST_NOHANDLER);
  // CommandToIndex gives -1 for a command without a button. GetButtonStyle takes this index, while
  // the messages to the control below take the command id.
  ASSERT_GE(check, 0);
  ASSERT_GE(none, 0);
  Frame()->m_checkEnabled = TRUE;
  Frame()->m_checkState = 1;
  // The buttons follow the frame's fields only when the idle pass runs their update handlers.
  Pump();
  EXPECT_EQ(bar.GetButtonStyle(check) & TBBS_DISABLED, 0u);
  EXPECT_NE(bar.GetButtonStyle(check) & TBBS_CHECKED, 0u);
  EXPECT_NE(bar.GetButtonStyle(none) & TBBS_DISABLED, 0u);
  // The control itself agrees.
  EXPECT_TRUE(bar.SendMessage(TB_ISBUTTONCHECKED, ID_TEST_CHECK));
  EXPECT_FALSE(bar.SendMessage(TB_ISBUTTONENABLED, ID_TEST_NOHANDLER));

  Frame()->m_checkEnabled = FALSE;
  Frame()->m_checkState = 0;
  ::PostMessage(Frame()->m_hWnd, WM_NULL, 0, 0);  // any message starts idle processing again
  Pump();
  EXPECT_NE(bar.GetButtonStyle(check) & TBBS_DISABLED, 0u);
  EXPECT_EQ(bar.GetButtonStyle(check) & TBBS_CHECKED, 0u);
}

TEST_F(RoutingTest, DisabledCommandIsNotRunFromItsAccelerator) {
  Frame()->m_checkEnabled = TRUE;
  // The message is built by hand and given straight to PreTranslateMessage. It has no room for the
  // Ctrl key, which must therefore be set as key state first.
  MSG key{Frame()->m_hWnd, WM_KEYDOWN, 'K', 0, 0, {0, 0}};
  host::SetKeyState(VK_CONTROL, true);
  EXPECT_TRUE(Frame()->PreTranslateMessage(&key));
  EXPECT_EQ(Frame()->m_checkRuns, 1);
  Frame()->m_checkEnabled = FALSE;
  Frame()->PreTranslateMessage(&key);
  // The key state is kept by the host and not by the fixture, so a Ctrl left down could reach
  // later tests.
  host::SetKeyState(VK_CONTROL, false);
  // Still 1: the second key press found the command disabled and didn't run it.
  EXPECT_EQ(Frame()->m_checkRuns, 1);
}

TEST_F(RoutingTest, ToolbarButtonClickRunsTheCommand) {
  Frame()->m_checkEnabled = TRUE;
  // The idle pass must enable the button before the click, because a disabled button ignores the
  // mouse.
  Pump();
  CToolBar& bar = Frame()->m_wndToolBar;
  CRect r;
  bar.GetItemRect(bar.CommandToIndex(ID_TEST_CHECK), &r);
  ASSERT_FALSE(r.IsRectEmpty());
  CPoint p = r.CenterPoint();
  // A click takes a press and a release over the same button. The point is in the toolbar's own
  // client coordinates, as GetItemRect gives them.
  bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(p.x, p.y));
  bar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(p.x, p.y));
  Pump();
  EXPECT_EQ(Frame()->m_checkRuns, 1);
}

TEST_F(RoutingTest, RegisteredMessageReachesItsHandler) {
  // A registered message gets its number at run time, so it is matched through a variable and not
  // a constant. The 99 travels in wParam.
  LRESULT r = ::SendMessage(Frame()->m_hWnd, g_TestRegisteredMessage, 99, 0);
  EXPECT_EQ(r, 0x55);
  EXPECT_EQ(Frame()->m_registeredCalls, 1);
  EXPECT_EQ(Frame()->m_registeredValue, 99u);
}

TEST_F(RoutingTest, WorkerThreadPostsToTheMainFrame) {
  Command(ID_TEST_WORKER);
  // Posted messages are handled only while this thread pumps. The loop allows at least a second in
  // all and ends early at five ticks.
  for (int i = 0; i < 200 && Frame()->m_workerTicks < 5; ++i) {
    ::Sleep(5);
    Pump();
  }
  EXPECT_EQ(Frame()->m_workerTicks, 5);
}

}  // namespace
