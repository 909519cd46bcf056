// The keyboard between the display and the windows: the display reports
// which window the desktop gave it, host/user makes that window active and
// tells the display which window must have it. Neither answers the other's
// word with the same word, so two windows never take the keyboard from each
// other in turn.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/user/DisplayHook.h"
#include "host/user/tests/QuietDisplay.h"
#include "host/user/Input.h"
#include "host/user/Window.h"
#include "host/user/tests/TestWindows.h"

namespace {

// A display that records which windows it was told to give the keyboard.
struct FocusDisplay : testwin::QuietDisplay {
  void WindowActivated(HWND hwnd) override { activated.push_back(hwnd); }
  std::vector<HWND> activated;
};

class DisplayFocusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testwin::TheLog() = {};
    frame = testwin::Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    palette = testwin::Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 10, 320, 200, 60, frame);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(palette, nullptr);
    testwin::Pump();
    host::user::SetDisplayBackend(&display);
  }
  void TearDown() override {
    host::user::SetDisplayBackend(nullptr);
    testwin::TheLog() = {};
    DestroyWindow(palette);
    DestroyWindow(frame);
    testwin::Pump();
  }
  FocusDisplay display;
  HWND frame = nullptr, palette = nullptr;
};

TEST_F(DisplayFocusTest, TheWindowTheDesktopChoseBecomesActiveWithoutAnEcho) {
  // The desktop's reports, as a window manager or the X server gives them:
  // each makes its window active, and none is answered with a request to
  // give that window the keyboard again.
  for (HWND w : {palette, frame, palette}) {
    host::user::FocusChangedByDisplay(w, true);
    testwin::Pump();
    EXPECT_EQ(GetActiveWindow(), w);
  }
  EXPECT_TRUE(display.activated.empty());
  // The program's own activation is the display's to carry out.
  SetActiveWindow(frame);
  EXPECT_EQ(display.activated, std::vector<HWND>{frame});
}

TEST_F(DisplayFocusTest, AReportOlderThanTheProgramsOwnActivationIsOutOfDate) {
  // The desktop focused the palette as it was shown; before the program gets
  // to that report it activates its frame: the frame stays active, and only
  // its activation goes to the display.
  SetActiveWindow(palette);
  display.activated.clear();
  host::user::FocusChangedByDisplay(palette, true);
  SetActiveWindow(frame);
  testwin::Pump();
  EXPECT_EQ(GetActiveWindow(), frame);
  EXPECT_EQ(display.activated, std::vector<HWND>{frame});
  // A report that comes after it is taken.
  host::user::FocusChangedByDisplay(palette, true);
  testwin::Pump();
  EXPECT_EQ(GetActiveWindow(), palette);
  EXPECT_EQ(display.activated, std::vector<HWND>{frame});
}

TEST_F(DisplayFocusTest, OnlyTheWindowThatEndsActiveIsGivenTheKeyboard) {
  // The frame hands activation on to its palette whenever it is activated,
  // as a program with floating windows does.
  HWND frameWindow = frame, paletteWindow = palette;
  testwin::TheLog().handler = [frameWindow, paletteWindow](HWND hwnd, UINT msg, WPARAM wParam, LPARAM, LRESULT* r) {
    if (hwnd != frameWindow || msg != WM_ACTIVATE || LOWORD(wParam) == WA_INACTIVE) return false;
    SetActiveWindow(paletteWindow);
    *r = 0;
    return true;
  };
  SetActiveWindow(palette);
  display.activated.clear();
  SetActiveWindow(frame);
  EXPECT_EQ(GetActiveWindow(), palette);
  EXPECT_EQ(display.activated, std::vector<HWND>{palette});
  // The desktop giving the frame the keyboard ends the same way: the
  // palette is active and the display is told so, once.
  display.activated.clear();
  host::user::FocusChangedByDisplay(frame, true);
  testwin::Pump();
  EXPECT_EQ(GetActiveWindow(), palette);
  EXPECT_EQ(display.activated, std::vector<HWND>{palette});
}

TEST_F(DisplayFocusTest, AWindowDisabledByADialogPassesTheKeyboardToIt) {
  HWND dialog = testwin::Make(WS_POPUP | WS_CAPTION | WS_VISIBLE, 100, 100, 200, 100, frame);
  ASSERT_NE(dialog, nullptr);
  SetActiveWindow(dialog);
  EnableWindow(frame, FALSE);
  // The desktop gives the disabled frame the keyboard (a click on it under
  // a window manager): the dialog keeps it, and the display must move the
  // keyboard back there, whether the dialog was active still or not.
  for (HWND before : {dialog, static_cast<HWND>(nullptr)}) {
    SetActiveWindow(dialog);
    SetActiveWindow(before);
    display.activated.clear();
    host::user::FocusChangedByDisplay(frame, true);
    testwin::Pump();
    EXPECT_EQ(GetActiveWindow(), dialog);
    EXPECT_EQ(display.activated, std::vector<HWND>{dialog});
  }
  // With the palette the last one active, the keyboard goes there instead.
  SetActiveWindow(palette);
  display.activated.clear();
  host::user::FocusChangedByDisplay(frame, true);
  testwin::Pump();
  EXPECT_EQ(GetActiveWindow(), palette);
  EXPECT_EQ(display.activated, std::vector<HWND>{palette});
  EnableWindow(frame, TRUE);
  DestroyWindow(dialog);
}

}  // namespace

// Alt pressed and released by itself opens the window's menu (SC_KEYMENU).
// Alt pressed here and let go while the desktop had the keyboard (it took
// Alt+F4 for itself) comes back as a release only: no menu, so that the
// close the desktop asked for is not carried out inside a menu loop.
TEST_F(DisplayFocusTest, AnAltLetGoWhileTheDesktopHadTheKeyboardOpensNoMenu) {
  host::user::FocusChangedByDisplay(frame, true);
  testwin::Pump();
  testwin::TheLog().handler = [](HWND, UINT msg, WPARAM wParam, LPARAM, LRESULT* r) {
    if (msg != WM_SYSCOMMAND || (wParam & 0xFFF0) != SC_KEYMENU) return false;
    *r = 0;
    return true;
  };
  const struct {
    bool letGo;
    int menus;
  } cases[] = {{false, 1}, {true, 0}};
  for (const auto& c : cases) {
    testwin::TheLog().all.clear();
    host::user::KeyboardInput(VK_MENU, true, 0, false, 0, 0);
    host::user::KeyboardInput(VK_MENU, false, 0, false, 0, 0, c.letGo);
    testwin::Pump();
    int menus = 0;
    for (const testwin::Received& m : testwin::TheLog().all)
      if (m.msg == WM_SYSCOMMAND && (m.wParam & 0xFFF0) == SC_KEYMENU) ++menus;
    EXPECT_EQ(menus, c.menus) << (c.letGo ? "let go elsewhere" : "tapped");
    EXPECT_GE(GetKeyState(VK_MENU), 0) << "Alt stays down";
  }
  testwin::TheLog().handler = nullptr;
}

namespace {

// Places the display reported one after the other, taken by the window's
// thread only later: the window goes to the newest place straight away and
// never passes through the older one, which the display would otherwise be
// told as the program's own move (a window manager's stale answer fighting
// the program's last move).
struct MoveDisplay : testwin::QuietDisplay {
  void WindowMoved(HWND hwnd) override {
    RECT r;
    GetWindowRect(hwnd, &r);
    moves.push_back(r);
  }
  std::vector<RECT> moves;
};

TEST(DisplayMoves, OnlyTheNewestReportedPlaceIsTaken) {
  testwin::TheLog() = {};
  HWND frame = testwin::Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
  ASSERT_NE(frame, nullptr);
  testwin::Pump();
  MoveDisplay display;
  host::user::SetDisplayBackend(&display);
  RECT outer{}, client{};
  GetWindowRect(frame, &outer);
  GetClientRect(frame, &client);
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  // The display reports where the client area is shown.
  const LONG dx = origin.x - outer.left, dy = origin.y - outer.top;
  const LONG extraW = (outer.right - outer.left) - (client.right - client.left);
  auto shownAt = [&](LONG x, LONG y, LONG w, LONG h) { return RECT{x + dx, y + dy, x + dx + w, y + dy + h}; };
  // Reported from the display's own thread, as the X connection does.
  std::thread reports([&] {
    host::user::WindowMovedByDisplay(frame, shownAt(50, 60, 300, 200));
    host::user::WindowMovedByDisplay(frame, shownAt(70, 80, 320, 220));
  });
  reports.join();
  testwin::Pump();
  RECT now{};
  GetWindowRect(frame, &now);
  EXPECT_EQ(now.left, 70);
  EXPECT_EQ(now.top, 80);
  EXPECT_EQ(now.right - now.left, 320 + extraW);
  EXPECT_FALSE(display.moves.empty());
  for (const RECT& r : display.moves) EXPECT_NE(r.left, 50) << "the older place was taken";
  host::user::SetDisplayBackend(nullptr);
  DestroyWindow(frame);
  testwin::Pump();
}

}  // namespace
