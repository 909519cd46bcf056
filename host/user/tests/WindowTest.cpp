// Windows: creation order, SendMessage re-entrancy, subclassing, z-order,
// showing, activation, focus, capture, placement and hit testing.
#include <gtest/gtest.h>

#include <thread>

#include "host/base/Errors.h"
#include "host/kernel/Time.h"
#include "host/user/Controls.h"
#include "host/user/DisplayHook.h"
#include "host/user/WindowRecord.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Make;
using testwin::Pump;
using testwin::TheLog;

// Every test shares the one log behind TheLog(), so the fixture replaces it with a fresh one on
// both sides of a test. That drops the filter and handler a test installed as well as its records.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testwin::RegisterRecorder();
    TheLog() = testwin::Log{};
  }
  // Runs after the test body's locals are gone, while its handler is still in the log. A handler
  // that captures by reference must therefore turn down messages it doesn't expect before it
  // touches what it captured, as the lambdas below do with their first test.
  void TearDown() override {
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    // Drains what the destroyed windows left in the queue, so that it isn't dispatched into the
    // next test's log.
    Pump();
    TheLog() = testwin::Log{};
  }
  // Passes the handle through, so a creation call can be wrapped in place. Child windows needn't
  // be kept: DestroyWindow on the parent takes them along, and TearDown skips handles that are
  // already dead.
  HWND Keep(HWND h) {
    made.push_back(h);
    return h;
  }
  std::vector<HWND> made;
};

TEST_F(WindowTest, CreationSendsTheMessagesInThePlatformsOrder) {
  // Set before the window is made, because these messages are sent from inside the creation call
  // and are all recorded by the time Make returns. No Pump is needed.
  TheLog().filter = [](UINT m) {
    return m == WM_GETMINMAXINFO || m == WM_NCCREATE || m == WM_CREATE || m == WM_SIZE || m == WM_MOVE ||
           m == WM_SHOWWINDOW || m == WM_ACTIVATE || m == WM_SETFOCUS || m == WM_WINDOWPOSCHANGED;
  };
  HWND w = Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 20, 300, 200));
  std::vector<UINT> got = TheLog().Messages(w);
  std::vector<UINT> want{WM_GETMINMAXINFO, WM_NCCREATE, WM_CREATE,   WM_SIZE,    WM_MOVE,
                         WM_SHOWWINDOW,    WM_ACTIVATE, WM_SETFOCUS, WM_WINDOWPOSCHANGED};
  // WM_WINDOWPOSCHANGED is followed by its own WM_SIZE and WM_MOVE.
  ASSERT_GE(got.size(), want.size());
  EXPECT_EQ(std::vector<UINT>(got.begin(), got.begin() + static_cast<long>(want.size())), want);
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetActiveWindow(), w);
  EXPECT_EQ(GetFocus(), w);
  RECT client;
  GetClientRect(w, &client);
  // WM_SIZE gives the client size.
  for (const testwin::Received& r : TheLog().all) {
    // Each WM_SIZE is checked, the one that follows WM_WINDOWPOSCHANGED too, so all of them must
    // agree with the final client rectangle.
    if (r.msg == WM_SIZE) {
      EXPECT_EQ(r.lParam, MAKELPARAM(client.right, client.bottom));
    }
  }
  EXPECT_NE(GetWindowLongPtr(w, GWL_STYLE) & WS_VISIBLE, 0);
}

// The result shows the nesting: a(1) sends b(2), which sends a(3). The innermost call gives 1000,
// b adds 100 and a adds 10, so the outer SendMessage returns 1110.
TEST_F(WindowTest, SendMessageInsideAHandlerRunsAtOnceAndReturnsInOrder) {
  HWND a = Keep(Make(WS_OVERLAPPED, 0, 0, 100, 100));
  HWND b = Keep(Make(WS_OVERLAPPED, 0, 0, 100, 100));
  std::vector<std::string> trace;
  TheLog().handler = [&](HWND h, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_USER + 1) return false;
    trace.push_back("enter " + std::to_string(wp));
    if (h == a && wp == 1) {
      // Re-entrant: b answers before a goes on, and a is entered again.
      *r = SendMessage(b, WM_USER + 1, 2, 0) + 10;
    } else if (h == b && wp == 2) {
      *r = SendMessage(a, WM_USER + 1, 3, 0) + 100;
    } else {
      *r = 1000;
    }
    trace.push_back("leave " + std::to_string(wp));
    return true;
  };
  // wParam 9 matches neither nested case and would take the last branch. Its absence from the
  // trace compared below proves that SendMessage doesn't dispatch posted messages on the way.
  PostMessage(a, WM_USER + 1, 9, 0);  // a posted message waits for the pump
  EXPECT_EQ(SendMessage(a, WM_USER + 1, 1, 0), 1110);
  EXPECT_EQ(trace, (std::vector<std::string>{"enter 1", "enter 2", "enter 3", "leave 3", "leave 2", "leave 1"}));
  Pump();
  EXPECT_EQ(trace.back(), "leave 9");
}

LRESULT CALLBACK Uppercase(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// A global, because a window procedure is a plain function and can't capture. It is a 32-bit LONG
// on purpose: the test is about whether a procedure value survives that width.
LONG gOriginal = 0;
// Changes only WM_CHAR for a to z ('x' is 120, 120 - 32 is 88, 'X') and hands everything on to the
// kept procedure. The value is widened to LONG_PTR before it becomes a pointer again.
LRESULT CALLBACK Uppercase(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CHAR && wParam >= 'a' && wParam <= 'z') wParam -= 32;
  return CallWindowProc(reinterpret_cast<WNDPROC>(static_cast<LONG_PTR>(gOriginal)), hwnd, msg, wParam, lParam);
}

TEST_F(WindowTest, SubclassingThroughThirtyTwoBitWindowLongs) {
  // The system subclasses edit fields and keeps the old procedure in a 32-bit long.
  HWND parent = Keep(Make(WS_OVERLAPPED, 0, 0, 200, 100));
  HWND edit = CreateWindowEx(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, parent, nullptr, nullptr, nullptr);
  ASSERT_NE(edit, nullptr);
  // The old procedure kept in 32 bits still works with CallWindowProc.
  gOriginal = GetWindowLong(edit, GWLP_WNDPROC);
  ASSERT_NE(gOriginal, 0);
  // gOriginal has to be filled before this, since from here on each message to the field goes
  // through Uppercase, which calls it.
  SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Uppercase));
  EXPECT_EQ(GetWindowLongPtr(edit, GWLP_WNDPROC), reinterpret_cast<LONG_PTR>(Uppercase));
  EXPECT_NE(GetWindowLong(edit, GWLP_WNDPROC), gOriginal);
  SendMessage(edit, WM_CHAR, 'x', 0);
  char text[8];
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "X");
  // Putting the value back restores the control's own procedure.
  SetWindowLong(edit, GWLP_WNDPROC, gOriginal);
  // With Uppercase out of the chain the letter stays small, and it is appended after the first
  // one, giving "Xy".
  SendMessage(edit, WM_CHAR, 'y', 0);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "Xy");
}

// The class has 16 extra bytes, so 12 is the last offset at which a 4-byte long fits.
TEST_F(WindowTest, ExtraBytesAndWindowLongsRefuseOutOfRange) {
  HWND w = Keep(Make(WS_OVERLAPPED, 0, 0, 10, 10));
  // SetWindowLong returns the previous value, which is 0 here because extra bytes start zeroed.
  // The 0 is not a failure, as the read after it shows.
  EXPECT_EQ(SetWindowLong(w, 12, 0x12345678), 0);
  EXPECT_EQ(GetWindowLong(w, 12), 0x12345678);
  // Reads two bytes at the same offset. In little-endian order they are the low half of
  // 0x12345678.
  EXPECT_EQ(GetWindowWord(w, 12), 0x5678);
  // A long can rightly hold 0, so only the last error tells a refusal from a stored zero. It is
  // cleared first so that an older error can't pass for this one.
  SetLastError(0);
  EXPECT_EQ(GetWindowLong(w, 14), 0);  // 14 + 4 > 16 bytes
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_INDEX));
  EXPECT_EQ(GetClassLong(w, GCL_CBWNDEXTRA), 16u);
  char name[32];
  // The count leaves out the terminating null: "Recorder" has 8 letters.
  EXPECT_EQ(GetClassName(w, name, sizeof name), 8);
  EXPECT_STREQ(name, "Recorder");
}

TEST_F(WindowTest, ClicksPassAGroupBoxToTheControlsUnderIt) {
  // A group box made before the controls it frames lies above them; its
  // transparent hit test hands the point to the control below, not to the parent.
  HWND parent = Keep(Make(WS_POPUP | WS_VISIBLE, 100, 100, 300, 200));
  HWND group = CreateWindow("BUTTON", "Frame", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 280, 150, parent,
                            reinterpret_cast<HMENU>(1), nullptr, nullptr);
  HWND check = CreateWindow("BUTTON", "Loop", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 30, 40, 120, 20, parent,
                            reinterpret_cast<HMENU>(2), nullptr, nullptr);
  ASSERT_TRUE(group && check);
  // The parent is a popup without a frame at (100, 100), so the check box covers 130 to 250 across
  // and 140 to 160 down on the screen. The point is its middle, and the group box covers it too.
  EXPECT_EQ(WindowFromPoint(POINT{190, 150}), check);
  EXPECT_EQ(WindowFromPoint(POINT{300, 200}), parent);  // inside the frame, over no control
  // Both points are in screen coordinates. The input only takes effect when the loop below
  // dispatches it; the box toggles itself because it is BS_AUTOCHECKBOX.
  host::user::MouseInput(WM_LBUTTONDOWN, POINT{190, 150}, 0, 0);
  host::user::MouseInput(WM_LBUTTONUP, POINT{190, 150}, 0, 0);
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
}

TEST_F(WindowTest, ChildrenStackInCreationOrderAndHitTestsFollowTheStack) {
  // A new child goes below its siblings: the first one created is on top,
  // and the z-order runs in the order of creation (the tab order with it).
  HWND parent = Keep(Make(WS_POPUP | WS_VISIBLE, 100, 100, 200, 200));
  HWND first = Make(WS_CHILD | WS_VISIBLE, 10, 10, 100, 100, parent, 1);
  HWND second = Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 100, parent, 2);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), first);
  EXPECT_EQ(GetWindow(first, GW_HWNDNEXT), second);
  EXPECT_EQ(GetWindow(second, GW_HWNDPREV), first);
  // On the screen first covers 110 to 210 and second 150 to 250 in both directions, so (170, 170)
  // lies in both, (245, 245) only in second, and (295, 120) in neither.
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), first);  // where they overlap
  EXPECT_EQ(WindowFromPoint(POINT{245, 245}), second);
  EXPECT_EQ(WindowFromPoint(POINT{295, 120}), parent);
  // The flags make the zero position and size ignored and leave activation alone, so only the
  // z-order changes.
  SetWindowPos(second, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), second);
  EXPECT_EQ(GetWindow(parent, GW_CHILD), second);
  // Takes client coordinates of the parent. A point inside it but over no child gives the parent
  // itself; a point outside it gives null.
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{5, 5}), parent);
  EXPECT_EQ(ChildWindowFromPoint(parent, POINT{500, 5}), nullptr);
  ShowWindow(second, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), first);
  // Top-level windows are the other way round: the newest is on top.
  HWND over = Keep(Make(WS_POPUP | WS_VISIBLE, 150, 150, 50, 50));
  EXPECT_EQ(WindowFromPoint(POINT{170, 170}), over);
  POINT p{10, 10};
  // second starts at (50, 50) in the parent, so 10 + 50 gives 60. The mapping works although
  // second is hidden by now.
  MapWindowPoints(second, parent, &p, 1);
  EXPECT_EQ(p.x, 60);
  EXPECT_EQ(p.y, 60);
}

TEST_F(WindowTest, ActivationAndFocusMoveWithTheirMessages) {
  TheLog().filter = [](UINT m) { return m == WM_ACTIVATE || m == WM_SETFOCUS || m == WM_KILLFOCUS || m == WM_NCACTIVATE; };
  HWND a = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  HWND b = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 7);
  EXPECT_EQ(GetActiveWindow(), b);
  // Drops the messages of creating and showing the windows, so that index 0 below is the first
  // message SetFocus causes.
  TheLog().all.clear();
  // Focusing a child of an inactive window activates that window first.
  EXPECT_EQ(SetFocus(child), b);
  EXPECT_EQ(GetActiveWindow(), a);
  EXPECT_EQ(GetForegroundWindow(), a);
  EXPECT_EQ(GetFocus(), child);
  std::vector<testwin::Received>& all = TheLog().all;
  // The window that loses activation is told first, then the one that gains it, and the focus
  // message comes last. The lParam of WM_ACTIVATE names the other window of the pair.
  ASSERT_GE(all.size(), 5u);
  EXPECT_EQ(all[0].hwnd, b);
  EXPECT_EQ(all[0].msg, static_cast<UINT>(WM_NCACTIVATE));
  EXPECT_EQ(all[1].hwnd, b);
  EXPECT_EQ(all[1].msg, static_cast<UINT>(WM_ACTIVATE));
  EXPECT_EQ(LOWORD(all[1].wParam), WA_INACTIVE);
  EXPECT_EQ(reinterpret_cast<HWND>(all[1].lParam), a);
  EXPECT_EQ(all[3].hwnd, a);
  EXPECT_EQ(all[3].msg, static_cast<UINT>(WM_ACTIVATE));
  EXPECT_EQ(LOWORD(all[3].wParam), WA_ACTIVE);
  EXPECT_EQ(all.back().hwnd, child);
  EXPECT_EQ(all.back().msg, static_cast<UINT>(WM_SETFOCUS));
  // Destroying the focused child gives the focus to its parent; hiding the
  // active window activates another.
  DestroyWindow(child);
  EXPECT_EQ(GetFocus(), a);
  ShowWindow(a, SW_HIDE);
  EXPECT_EQ(GetActiveWindow(), b);
}

TEST_F(WindowTest, CaptureTakesTheMouseAndTellsTheLoser) {
  HWND a = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  HWND b = Keep(Make(WS_POPUP | WS_VISIBLE, 200, 0, 100, 100));
  TheLog().filter = [](UINT m) { return m == WM_CAPTURECHANGED || m == WM_LBUTTONUP || m == WM_MOUSEMOVE; };
  EXPECT_EQ(SetCapture(a), nullptr);
  EXPECT_EQ(GetCapture(), a);
  // The point lies inside b, which spans 200 to 300 across, yet the capture sends it to a.
  host::user::MouseInput(WM_MOUSEMOVE, POINT{250, 50}, 0, 0);  // over b
  host::user::MouseInput(WM_LBUTTONUP, POINT{250, 50}, 0, 0);
  Pump();
  EXPECT_EQ(TheLog().Count(WM_MOUSEMOVE, a), 1);
  EXPECT_EQ(TheLog().Count(WM_MOUSEMOVE, b), 0);
  // The last record is the button release. a stands at the screen's origin, so its client
  // coordinates equal the screen's.
  EXPECT_EQ(TheLog().all.back().lParam, MAKELPARAM(250, 50));  // a's client coordinates, outside it
  EXPECT_EQ(SetCapture(b), a);
  // Counted without a Pump: WM_CAPTURECHANGED is sent during SetCapture and ReleaseCapture, not
  // posted.
  EXPECT_EQ(TheLog().Count(WM_CAPTURECHANGED, a), 1);
  ReleaseCapture();
  EXPECT_EQ(TheLog().Count(WM_CAPTURECHANGED, b), 1);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(WindowTest, TheDesktopWindowCoversTheScreen) {
  // Filled with odd values so that a call which succeeds without writing its rectangle would show.
  RECT r{1, 2, 3, 4}, c{1, 2, 3, 4};
  ASSERT_TRUE(GetWindowRect(GetDesktopWindow(), &r));
  ASSERT_TRUE(GetClientRect(GetDesktopWindow(), &c));
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  for (const RECT& got : {r, c}) {
    EXPECT_EQ(got.left, screen.left);
    EXPECT_EQ(got.top, screen.top);
    EXPECT_EQ(got.right, screen.right);
    EXPECT_EQ(got.bottom, screen.bottom);
  }
  EXPECT_GT(screen.right, 0);
}

// The window runs from 30 to 330 across and 40 to 240 down. The normal rectangle must keep these
// numbers while the window is maximized.
TEST_F(WindowTest, MinimizeMaximizeAndThePlacementRecord) {
  HWND w = Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 40, 300, 200));
  TheLog().filter = [](UINT m) { return m == WM_SIZE; };
  ShowWindow(w, SW_MAXIMIZE);
  EXPECT_TRUE(IsZoomed(w));
  EXPECT_EQ(TheLog().all.back().wParam, static_cast<WPARAM>(SIZE_MAXIMIZED));
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement needs the structure's size filled in before the call.
  wp.length = sizeof wp;
  ASSERT_TRUE(GetWindowPlacement(w, &wp));
  EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
  EXPECT_EQ(wp.rcNormalPosition.left, 30);
  EXPECT_EQ(wp.rcNormalPosition.right, 330);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_EQ(TheLog().all.back().wParam, static_cast<WPARAM>(SIZE_MINIMIZED));
  ShowWindow(w, SW_RESTORE);
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 30);
  EXPECT_EQ(r.bottom, 240);
  EXPECT_FALSE(IsIconic(w) || IsZoomed(w));
  // A stored placement comes back as it was.
  wp.rcNormalPosition = RECT{5, 6, 105, 206};
  // The record was read while the window was maximized, so showCmd has to be replaced too, or the
  // window would be maximized again instead of taking the new rectangle.
  wp.showCmd = SW_SHOWNORMAL;
  ASSERT_TRUE(SetWindowPlacement(w, &wp));
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 5);
  EXPECT_EQ(r.bottom, 206);
}

TEST_F(WindowTest, AWindowMadeHiddenKeepsTheMinimizedOrMaximizedStateForWhenItIsShown) {
  RECT work;
  SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
  struct Case {
    DWORD style;
    int show;
    bool zoomed, iconic;
    UINT showCmd;
  } cases[] = {
      {WS_MAXIMIZE, SW_SHOW, true, false, SW_SHOWMAXIMIZED},
      {WS_MAXIMIZE, SW_SHOWNA, true, false, SW_SHOWMAXIMIZED},
      {WS_MINIMIZE, SW_SHOW, false, true, SW_SHOWMINIMIZED},
      {WS_MAXIMIZE, SW_SHOWNORMAL, false, false, SW_SHOWNORMAL},  // shown restored: the given rectangle
  };
  for (const Case& c : cases) {
    // Made without WS_VISIBLE. The state must already be readable from the hidden window, before
    // ShowWindow acts on it.
    HWND w = Keep(Make(WS_OVERLAPPEDWINDOW | c.style, 30, 40, 300, 200));
    EXPECT_FALSE(IsWindowVisible(w));
    EXPECT_EQ(IsZoomed(w) != FALSE, (c.style & WS_MAXIMIZE) != 0);
    EXPECT_EQ(IsIconic(w) != FALSE, (c.style & WS_MINIMIZE) != 0);
    ShowWindow(w, c.show);
    EXPECT_TRUE(IsWindowVisible(w));
    EXPECT_EQ(IsZoomed(w) != FALSE, c.zoomed) << c.style << " " << c.show;
    EXPECT_EQ(IsIconic(w) != FALSE, c.iconic) << c.style << " " << c.show;
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    ASSERT_TRUE(GetWindowPlacement(w, &wp));
    EXPECT_EQ(wp.showCmd, c.showCmd);
    EXPECT_EQ(wp.rcNormalPosition.left, 30);
    EXPECT_EQ(wp.rcNormalPosition.bottom, 240);
    RECT r;
    GetWindowRect(w, &r);
    // A maximized window is as wide as the work area and a restored one stands where it was made.
    // The rectangle of a minimized window is left unchecked.
    if (c.zoomed) {
      EXPECT_EQ(r.right - r.left, work.right - work.left);
    } else if (!c.iconic) {
      EXPECT_EQ(r.left, 30);
    }
    EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE) & WS_MAXIMIZE, c.zoomed ? WS_MAXIMIZE : 0);
  }
}

// The window spans 100 to 400 across and 100 to 300 down, and WM_NCHITTEST takes screen
// coordinates. So 101 and 398 fall on the side frames, 388 is 12 pixels from the right edge on the
// close button, and (500, 500) is outside.
TEST_F(WindowTest, NonClientHitTestsFindFrameCaptionAndButtons) {
  HWND w = Keep(Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 100, 100, 300, 200));
  RECT r;
  GetWindowRect(w, &r);
  struct Case {
    int x, y;
    LRESULT hit;
  } cases[] = {
      {150, 150, HTCLIENT},        {200, 110, HTCAPTION},      {101, 150, HTLEFT},
      {398, 150, HTRIGHT},         {101, 101, HTTOPLEFT},      {398, 298, HTBOTTOMRIGHT},
      {388, 110, HTCLOSE},         {500, 500, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SendMessage(w, WM_NCHITTEST, 0, MAKELPARAM(c.x, c.y)), c.hit) << c.x << "," << c.y;
  RECT adjusted{0, 0, 100, 50};
  AdjustWindowRect(&adjusted, WS_OVERLAPPEDWINDOW, FALSE);
  RECT client;
  GetClientRect(w, &client);
  // What AdjustWindowRect adds to a client width of 100 must equal the real window's outer width
  // less its client width, so both have to use the same frame sizes.
  EXPECT_EQ((adjusted.right - adjusted.left) - 100, (r.right - r.left) - client.right);
}

TEST_F(WindowTest, SendToAWindowOfAnotherThreadWaitsWhileThePosterGoesOn) {
  HWND w = Keep(Make(WS_OVERLAPPED, 0, 0, 10, 10));
  TheLog().handler = [](HWND, UINT m, WPARAM wp, LPARAM, LRESULT* r) {
    if (m != WM_USER + 5) return false;
    *r = static_cast<LRESULT>(wp + 1);
    return true;
  };
  BOOL posted = FALSE;
  LRESULT sent = 0;
  std::thread worker([&] {
    posted = PostMessage(w, WM_USER + 6, 0, 0);
    // Blocks the worker until the thread that made the window looks at its queue. The handler
    // answers 41 + 1, and that nonzero reply ends the loop below.
    sent = SendMessage(w, WM_USER + 5, 41, 0);
  });
  auto until = GetTickCount() + 5000;
  while (!sent && GetTickCount() < until) {
    MSG m;
    // PeekMessage also serves messages sent from other threads, even when it finds no posted one
    // to return, so the loop needs no special case for the worker's call.
    if (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }
  // posted and the final value of sent are checked only after the worker has ended.
  worker.join();
  EXPECT_TRUE(posted);
  EXPECT_EQ(sent, 42);
}

}  // namespace
