// The MDI client: creating, activating (in the platform's message order),
// cycling, maximizing, arranging and listing children.
#include <gtest/gtest.h>

#include "host/user/Input.h"
#include "host/user/Mdi.h"
#include "host/user/Menus.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Pump;

std::vector<std::pair<HWND, std::pair<HWND, HWND>>>* gActivations = nullptr;

LRESULT CALLBACK ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MDIACTIVATE && gActivations)
    gActivations->push_back({hwnd, {reinterpret_cast<HWND>(wParam), reinterpret_cast<HWND>(lParam)}});
  return DefMDIChildProc(hwnd, msg, wParam, lParam);
}

HWND gClient = nullptr;
LRESULT CALLBACK FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefFrameProc(hwnd, gClient, msg, wParam, lParam);
}

class MdiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static const bool registered = [] {
      WNDCLASS wc{};
      wc.lpfnWndProc = ChildProc;
      wc.lpszClassName = "MdiTestChild";
      RegisterClass(&wc);
      wc.lpfnWndProc = FrameProc;
      wc.lpszClassName = "MdiTestFrame";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    gActivations = &activations;
    menu = CreateMenu();
    windowMenu = CreatePopupMenu();
    AppendMenu(windowMenu, MF_STRING, 100, "&Tile");
    AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(windowMenu), "&Window");
    frame = CreateWindowEx(0, "MdiTestFrame", "Frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 640, 480, nullptr, menu,
                           nullptr, nullptr);
    CLIENTCREATESTRUCT ccs{windowMenu, 5000};
    RECT r;
    GetClientRect(frame, &r);
    gClient = client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, r.right,
                                      r.bottom, frame, nullptr, nullptr, &ccs);
    ASSERT_NE(client, nullptr);
  }
  void TearDown() override {
    DestroyWindow(frame);
    Pump();
    gActivations = nullptr;
    gClient = nullptr;
  }
  HWND Create(const char* title) {
    MDICREATESTRUCT mcs{"MdiTestChild", title, nullptr, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  HWND Active() { return reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, 0)); }
  std::vector<std::pair<HWND, std::pair<HWND, HWND>>> activations;
  HMENU menu = nullptr, windowMenu = nullptr;
  HWND frame = nullptr, client = nullptr;
};

TEST_F(MdiTest, ActivationTellsTheOldChildFirstThenTheNew) {
  HWND a = Create("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(GetWindowLongPtr(a, GWL_EXSTYLE) & WS_EX_MDICHILD, WS_EX_MDICHILD);
  EXPECT_EQ(GetDlgCtrlID(a), 5000);
  HWND b = Create("B");
  EXPECT_EQ(GetDlgCtrlID(b), 5001);
  EXPECT_EQ(Active(), b);
  EXPECT_EQ(GetFocus(), b);
  // a was activated first (from nothing); then a lost to b, then b won.
  ASSERT_EQ(activations.size(), 3u);
  EXPECT_EQ(activations[0].first, a);
  EXPECT_EQ(activations[0].second.first, nullptr);
  EXPECT_EQ(activations[1].first, a);
  EXPECT_EQ(activations[1].second, std::make_pair(a, b));
  EXPECT_EQ(activations[2].first, b);
  EXPECT_EQ(activations[2].second, std::make_pair(a, b));
  activations.clear();
  SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetWindow(client, GW_CHILD), a);  // on top
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(activations[0].first, b);
  EXPECT_EQ(activations[1].first, a);
}

TEST_F(MdiTest, NextCyclesThroughEveryChildAndPreviousGoesBack) {
  HWND a = Create("A"), b = Create("B"), c = Create("C");
  EXPECT_EQ(Active(), c);
  SendMessage(client, WM_MDINEXT, 0, 0);
  HWND second = Active();
  SendMessage(client, WM_MDINEXT, 0, 0);
  HWND third = Active();
  SendMessage(client, WM_MDINEXT, 0, 0);
  EXPECT_EQ(Active(), c);  // round again
  std::vector<HWND> seen{second, third};
  std::sort(seen.begin(), seen.end());
  std::vector<HWND> want{a, b};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(seen, want);
  SendMessage(client, WM_MDINEXT, 0, 1);
  EXPECT_NE(Active(), c);
  // Ctrl+F6 from the keyboard does the same through TranslateMDISysAccel.
  HWND before = Active();
  host::SetKeyState(VK_CONTROL, true);
  MSG m{before, WM_KEYDOWN, VK_F6, 0, 0, {0, 0}};
  EXPECT_TRUE(TranslateMDISysAccel(client, &m));
  host::SetKeyState(VK_CONTROL, false);
  EXPECT_NE(Active(), before);
}

TEST_F(MdiTest, AMaximizedChildHandsItsStateOnAndClosingActivatesTheNext) {
  HWND a = Create("A"), b = Create("B");
  SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  BOOL maximized = FALSE;
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(client, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&maximized))), b);
  EXPECT_TRUE(maximized);
  RECT cr, cc;
  GetClientRect(client, &cr);
  GetClientRect(b, &cc);
  EXPECT_EQ(cc.right, cr.right);  // the client area fills the MDI client
  SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(a), 0);
  EXPECT_TRUE(IsZoomed(a));
  EXPECT_FALSE(IsZoomed(b));
  SendMessage(a, WM_CLOSE, 0, 0);  // DefMDIChildProc: WM_MDIDESTROY
  EXPECT_FALSE(IsWindow(a));
  EXPECT_EQ(Active(), b);
  EXPECT_TRUE(IsZoomed(b));
  EXPECT_EQ(GetDlgCtrlID(b), 5000);  // renumbered
}

TEST_F(MdiTest, TheWindowMenuListsChildrenAndItsCommandsActivateThem) {
  HWND a = Create("Song one"), b = Create("Song two");
  ASSERT_EQ(GetMenuItemCount(windowMenu), 4);  // Tile, separator, two children
  char text[64];
  GetMenuString(windowMenu, 5000, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&1 Song one");
  EXPECT_EQ(GetMenuState(windowMenu, 5001, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  SendMessage(frame, WM_COMMAND, 5000, 0);  // DefFrameProc activates the child
  EXPECT_EQ(Active(), a);
  EXPECT_EQ(GetMenuState(windowMenu, 5000, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  SetWindowText(b, "Renamed");
  GetMenuString(windowMenu, 5001, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "&2 Renamed");
}

TEST_F(MdiTest, TileAndCascadeShareTheClientArea) {
  HWND a = Create("A"), b = Create("B");
  RECT cr;
  GetClientRect(client, &cr);
  SendMessage(client, WM_MDITILE, MDITILE_VERTICAL, 0);
  RECT ra, rb;
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  EXPECT_EQ((ra.right - ra.left) + (rb.right - rb.left), cr.right - cr.right % 2);
  EXPECT_EQ(ra.bottom - ra.top, cr.bottom);
  EXPECT_TRUE(ra.left != rb.left);
  SendMessage(client, WM_MDICASCADE, 0, 0);
  GetWindowRect(a, &ra);
  GetWindowRect(b, &rb);
  int step = GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(std::abs(rb.left - ra.left), step);
  EXPECT_EQ(GetWindow(client, GW_CHILD), Active());  // the active child ends on top
}

}  // namespace
