// The MDI client: creating, activating (in the platform's message order),
// cycling, maximizing, arranging and listing children, scrolling to them.
#include <gtest/gtest.h>

#include <string>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/Controls.h"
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

// A client made with both scroll bars, as a framework's MDI frame makes it.
class MdiScrollTest : public MdiTest {
 protected:
  void SetUp() override {
    MdiTest::SetUp();
    DestroyWindow(client);
    CLIENTCREATESTRUCT ccs{windowMenu, 5000};
    RECT r;
    GetClientRect(frame, &r);
    gClient = client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_HSCROLL | WS_VSCROLL,
                                      0, 0, r.right, r.bottom, frame, nullptr, nullptr, &ccs);
    ASSERT_NE(client, nullptr);
  }
  HWND CreateAt(int x, int y, int cx, int cy, DWORD style = WS_VISIBLE) {
    MDICREATESTRUCT mcs{"MdiTestChild", "Child", nullptr, x, y, cx, cy, style, 0};
    return reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  }
  // Which scroll bars the client shows: "", "H", "V" or "HV".
  std::string Bars() {
    Pump();
    LONG_PTR style = GetWindowLongPtr(client, GWL_STYLE);
    return std::string((style & WS_HSCROLL) ? "H" : "") + ((style & WS_VSCROLL) ? "V" : "");
  }
};

TEST_F(MdiScrollTest, ScrollBarsShowOnlyWhileChildrenReachBeyondTheClientArea) {
  EXPECT_EQ(Bars(), "");  // no children
  RECT cr;
  GetClientRect(client, &cr);
  HWND a = CreateAt(10, 10, 200, 150);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Bars(), "");
  struct Case {
    int x, y;
    const char* bars;
  } cases[] = {
      {static_cast<int>(cr.right) - 100, 10, "H"},   // beyond the right edge
      {10, static_cast<int>(cr.bottom) - 50, "V"},   // beyond the bottom
      {-30, -30, "HV"},                              // above and left of it
      {static_cast<int>(cr.right) - 250, 0, ""},     // inside again
      {static_cast<int>(cr.right) - 199, 0, "H"},    // one pixel beyond
      {0, static_cast<int>(cr.bottom) - 150, ""},    // touching the bottom
      {0, static_cast<int>(cr.bottom) - 149, "V"},   // one pixel beyond
  };
  for (const Case& c : cases) {
    // From a place inside, where the client shows no bars.
    MoveWindow(a, 10, 10, 200, 150, TRUE);
    ASSERT_EQ(Bars(), "");
    MoveWindow(a, c.x, c.y, 200, 150, TRUE);
    std::string bars = Bars();
    // A bar takes room from the client area, which may call for the other one.
    if (std::string(c.bars) == "H" || std::string(c.bars) == "V")
      EXPECT_NE(bars.find(c.bars), std::string::npos) << c.x << "," << c.y;
    else
      EXPECT_EQ(bars, c.bars) << c.x << "," << c.y;
  }
  // A maximized child fills the client: no bars, whatever else lies out.
  MoveWindow(a, 10, 10, 200, 150, TRUE);
  HWND b = CreateAt(static_cast<int>(cr.right) + 50, 10, 100, 100);
  EXPECT_EQ(Bars(), "H");
  SendMessage(client, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(Bars(), "");
  SendMessage(client, WM_MDIRESTORE, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(Bars(), "H");
  // Hidden and closed children do not count.
  ShowWindow(b, SW_HIDE);
  EXPECT_EQ(Bars(), "");
  ShowWindow(b, SW_SHOW);
  EXPECT_EQ(Bars(), "H");
  SendMessage(client, WM_MDIDESTROY, reinterpret_cast<WPARAM>(b), 0);
  EXPECT_EQ(Bars(), "");
}

TEST_F(MdiScrollTest, TheScrollBarsMoveTheChildren) {
  RECT cr;
  GetClientRect(client, &cr);
  HWND a = CreateAt(static_cast<int>(cr.right) - 100, 10, 300, 100);
  ASSERT_EQ(Bars(), "H");
  SCROLLINFO si{};
  si.cbSize = sizeof si;
  si.fMask = SIF_ALL;
  ASSERT_TRUE(GetScrollInfo(client, SB_HORZ, &si));
  EXPECT_EQ(si.nMin, 0);
  EXPECT_EQ(si.nMax, cr.right + 200 - 1);  // the child's right edge
  EXPECT_EQ(si.nPos, 0);
  auto left = [&] {
    RECT r;
    GetWindowRect(a, &r);
    MapWindowPoints(nullptr, client, reinterpret_cast<POINT*>(&r), 2);
    return r.left;
  };
  LONG before = left();
  SendMessage(client, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(left(), before - GetSystemMetrics(SM_CXHSCROLL));
  // To the end: the child's right edge meets the client's; then no further.
  SendMessage(client, WM_HSCROLL, SB_BOTTOM, 0);
  EXPECT_EQ(left() + 300, cr.right);
  SendMessage(client, WM_HSCROLL, SB_LINEDOWN, 0);
  EXPECT_EQ(left() + 300, cr.right);
  SendMessage(client, WM_HSCROLL, SB_TOP, 0);
  EXPECT_EQ(left(), before);
  // When the scroll ends the range is taken again from where the children are.
  SendMessage(client, WM_HSCROLL, SB_BOTTOM, 0);
  SendMessage(client, WM_HSCROLL, SB_ENDSCROLL, 0);
  EXPECT_EQ(Bars(), "");  // everything is in view
}

TEST_F(MdiTest, AClientMadeWithoutScrollBarsNeverShowsThem) {
  HWND a = Create("A");
  RECT cr;
  GetClientRect(client, &cr);
  MoveWindow(a, cr.right - 10, cr.bottom - 10, 200, 200, TRUE);
  Pump();
  EXPECT_EQ(GetWindowLongPtr(client, GWL_STYLE) & (WS_HSCROLL | WS_VSCROLL), 0);
}

TEST_F(MdiTest, AChildMadeHiddenAndMaximizedShowsMaximized) {
  // A client that takes the children's styles as given, so that they may start hidden.
  DestroyWindow(client);
  CLIENTCREATESTRUCT ccs{windowMenu, 5000};
  RECT r;
  GetClientRect(frame, &r);
  gClient = client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | MDIS_ALLCHILDSTYLES, 0, 0, r.right,
                                    r.bottom, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  MDICREATESTRUCT mcs{"MdiTestChild", "B", nullptr, 10, 10, 100, 80, WS_OVERLAPPEDWINDOW | WS_MAXIMIZE, 0};
  HWND b = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mcs)));
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(IsWindowVisible(b));
  EXPECT_TRUE(IsZoomed(b));
  ShowWindow(b, SW_SHOW);
  EXPECT_TRUE(IsWindowVisible(b));
  EXPECT_TRUE(IsZoomed(b));
  RECT cr, cb;
  GetClientRect(client, &cr);
  GetClientRect(b, &cb);
  EXPECT_EQ(cb.right, cr.right);
  EXPECT_EQ(cb.bottom, cr.bottom);
}

// Children asked for without sibling clipping still clip each other: a fill
// over the whole of the lower child leaves the one in front as it was.
TEST_F(MdiTest, ChildrenClipEachOtherWhateverStyleTheyAskFor) {
  DestroyWindow(client);
  CLIENTCREATESTRUCT ccs{windowMenu, 5000};
  RECT r;
  GetClientRect(frame, &r);
  gClient = client = CreateWindowEx(0, "MDICLIENT", nullptr, WS_CHILD | WS_VISIBLE | MDIS_ALLCHILDSTYLES, 0, 0, r.right,
                                    r.bottom, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  const DWORD asked = WS_CHILD | WS_VISIBLE | WS_CAPTION | WS_SYSMENU;
  MDICREATESTRUCT lower{"MdiTestChild", "A", nullptr, 0, 0, 200, 200, asked, 0};
  MDICREATESTRUCT upper{"MdiTestChild", "B", nullptr, 100, 100, 200, 200, asked, 0};
  HWND a = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&lower)));
  HWND b = reinterpret_cast<HWND>(SendMessage(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&upper)));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(GetWindowLongPtr(a, GWL_STYLE) & WS_CLIPSIBLINGS, WS_CLIPSIBLINGS);
  Pump();
  HDC db = GetDC(b);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT cb;
  GetClientRect(b, &cb);
  FillRect(db, &cb, green);
  ReleaseDC(b, db);
  HDC da = GetDC(a);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT ca;
  GetClientRect(a, &ca);
  FillRect(da, &ca, red);
  // A point of a's client area that b does not cover is red; one that b
  // covers stays green.
  POINT open{20, 40};
  MapWindowPoints(client, a, &open, 1);
  EXPECT_EQ(GetPixel(da, open.x, open.y), RGB(255, 0, 0));
  ReleaseDC(a, da);
  db = GetDC(b);
  POINT inB{150, 150};
  MapWindowPoints(client, b, &inB, 1);
  EXPECT_EQ(GetPixel(db, inB.x, inB.y), RGB(0, 255, 0));
  ReleaseDC(b, db);
  DeleteObject(green);
  DeleteObject(red);
}

}  // namespace
