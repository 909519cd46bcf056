// The queue's generated messages: WM_PAINT for invalid windows, WM_TIMER
// for due timers, in the platform's order; painting into window surfaces.
#include <gtest/gtest.h>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Regions.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Time.h"
#include "host/user/Paint.h"
#include "host/user/Timers.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Make;
using testwin::Pump;
using testwin::TheLog;

// The message log and the tick offset are shared by the whole process, so both are reset before
// and after each test.
class PaintTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testwin::RegisterRecorder();
    TheLog() = testwin::Log{};
    host::test::SetTickOffset(0);
  }
  void TearDown() override {
    // Windows go first and the log is reset last, because destroying and pumping can still write
    // to it. Children are not kept here: they go with their parent, and IsWindow skips whatever is
    // already gone.
    for (HWND h : made)
      if (IsWindow(h)) DestroyWindow(h);
    Pump();
    host::test::SetTickOffset(0);
    TheLog() = testwin::Log{};
  }
  // Returns the handle it stores, so a call that makes a window can be wrapped in place.
  HWND Keep(HWND h) {
    made.push_back(h);
    return h;
  }
  // Takes one message as GetMessage would, without waiting.
  static bool Next(MSG* m) { return PeekMessage(m, nullptr, 0, 0, PM_REMOVE) != FALSE; }
  std::vector<HWND> made;
};

TEST_F(PaintTimerTest, PostedMessagesComeBeforePaintAndPaintBeforeTimers) {
  HWND w = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100));
  // Uses up the paint caused by showing the window, leaving only what the test sets up below.
  Pump();
  SetTimer(w, 5, 10, nullptr);
  // Moving the tick offset makes the 10 ms timer due without sleeping. Timer, paint and post are
  // then raised in the reverse of the expected order, so arrival order alone could not pass.
  host::test::SetTickOffset(50);  // the timer is due
  InvalidateRect(w, nullptr, TRUE);
  PostMessage(w, WM_USER, 0, 0);
  std::vector<UINT> order;
  MSG m;
  while (order.size() < 3 && Next(&m)) {
    order.push_back(m.message);
    DispatchMessage(&m);  // DefWindowProc validates on WM_PAINT
  }
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER, WM_PAINT, WM_TIMER}));
  // The timer's next period starts when its message is taken.
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  // The timer message was taken at offset 50, so a period of 10 has run out again by 100.
  host::test::SetTickOffset(100);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_EQ(m.hwnd, w);
  EXPECT_TRUE(KillTimer(w, 5));
  // The first call removed the timer, so the second finds none; even at offset 1000 no message
  // comes.
  EXPECT_FALSE(KillTimer(w, 5));
  host::test::SetTickOffset(1000);
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
}

// A timer procedure gets no pointer of the caller's, so the count has to be global.
int gProcCalls = 0;
void CALLBACK CountingProc(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) ++gProcCalls;
}

TEST_F(PaintTimerTest, ThreadTimersWithProceduresRunThroughDispatch) {
  gProcCalls = 0;
  // Without a window the timer is known only by the id returned here, which the checks and
  // KillTimer need.
  UINT_PTR id = SetTimer(nullptr, 0, 1, CountingProc);  // below the minimum: 10 ms
  ASSERT_NE(id, 0u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_NOREMOVE));
  // Reaches the raised period exactly; at offset 0, just above, nothing was due.
  host::test::SetTickOffset(10);
  ASSERT_TRUE(PeekMessage(&m, nullptr, WM_TIMER, WM_TIMER, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_EQ(m.wParam, id);
  // With no window to go to, the message is passed to the procedure carried in lParam.
  DispatchMessage(&m);
  EXPECT_EQ(gProcCalls, 1);
  // A forged message with a procedure that is no timer's is not called.
  MSG forged{nullptr, WM_TIMER, id + 1, reinterpret_cast<LPARAM>(CountingProc), 0, {0, 0}};
  // The procedure is genuine but id + 1 belongs to no timer, so the count stays at 1.
  DispatchMessage(&forged);
  EXPECT_EQ(gProcCalls, 1);
  EXPECT_TRUE(KillTimer(nullptr, id));
}

TEST_F(PaintTimerTest, GetMessageWaitsForTheNextTimer) {
  HWND w = Keep(Make(WS_POPUP, 0, 0, 10, 10));
  // The tick offset stays put here, so GetMessage really waits. The window is not visible, so no
  // paint message comes first.
  SetTimer(w, 1, 30, nullptr);
  DWORD start = GetTickCount();
  MSG m;
  ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_TIMER));
  // The limit of 25 leaves slack below the 30 ms period for coarse ticks. The unsigned difference
  // stays right even if the tick count wraps in between.
  EXPECT_GE(GetTickCount() - start, 25u);
  KillTimer(w, 1);
}

TEST_F(PaintTimerTest, ParentsPaintBeforeChildrenAndBeginPaintValidates) {
  HWND parent = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 50, 50, 50, 50, parent, 1);
  Pump();
  TheLog().all.clear();
  TheLog().filter = [](UINT m) { return m == WM_PAINT || m == WM_ERASEBKGND; };
  RECT r{60, 60, 70, 70};
  InvalidateRect(parent, &r, TRUE);  // the parent lacks WS_CLIPCHILDREN: the child too
  RECT u;
  EXPECT_TRUE(GetUpdateRect(child, &u, FALSE));
  // The update rectangle is in the child's own coordinates: 60 - 50 = 10 and 70 - 50 = 20.
  EXPECT_EQ(u.left, 10);
  EXPECT_EQ(u.right, 20);
  Pump();
  std::vector<testwin::Received> got = TheLog().all;
  // A WM_PAINT and a WM_ERASEBKGND for each of the two windows, the parent's pair first.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].hwnd, parent);
  EXPECT_EQ(got[0].msg, static_cast<UINT>(WM_PAINT));
  EXPECT_EQ(got[1].msg, static_cast<UINT>(WM_ERASEBKGND));  // inside BeginPaint
  EXPECT_EQ(got[2].hwnd, child);
  EXPECT_FALSE(GetUpdateRect(parent, nullptr, FALSE));
  // With WS_CLIPCHILDREN the child is left alone.
  SetWindowLongPtr(parent, GWL_STYLE, GetWindowLongPtr(parent, GWL_STYLE) | WS_CLIPCHILDREN);
  InvalidateRect(parent, &r, FALSE);
  EXPECT_FALSE(GetUpdateRect(child, nullptr, FALSE));
  // A null rectangle validates the whole window, so no paint message is left to be generated.
  ValidateRect(parent, nullptr);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTimerTest, AWindowThatNeverValidatesGetsPaintAgain) {
  HWND w = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50));
  Pump();
  // Returning true keeps the message from the default handling, which would have validated the
  // window.
  TheLog().handler = [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    *r = 0;
    return m == WM_PAINT;  // handled without BeginPaint
  };
  InvalidateRect(w, nullptr, FALSE);
  MSG m;
  // WM_PAINT is generated from the window's invalid state and not stored, so PM_REMOVE does not
  // use it up and it returns on each round.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
    DispatchMessage(&m);
  }
  // With the handler gone the default handling validates the window, so Pump can finish the
  // outstanding paint.
  TheLog().handler = nullptr;
  Pump();
  EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
}

TEST_F(PaintTimerTest, DrawingLandsInTheTopLevelSurfaceWithinTheClip) {
  HWND parent = Keep(Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 100, 100));
  HWND child = Make(WS_CHILD | WS_VISIBLE, 20, 20, 30, 30, parent, 1);
  Pump();
  ASSERT_NE(host::test::WindowSurface(parent), nullptr);
  // A child has no surface of its own; it draws into that of its top-level window.
  EXPECT_EQ(host::test::WindowSurface(child), host::test::WindowSurface(parent));
  // The class brush erased both with the window colour.
  EXPECT_EQ(host::test::WindowPixel(parent, 5, 5), 0xFFFFFFu);
  HDC dc = GetDC(parent);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  RECT all{0, 0, 100, 100};
  FillRect(dc, &all, red);
  ReleaseDC(parent, dc);
  // Pixels read back as 0xRRGGBB, the reverse of a COLORREF, in which this red would be 0x0000FF.
  EXPECT_EQ(host::test::WindowPixel(parent, 5, 5), 0xFF0000u);
  // This is (25, 25) in the parent, inside the fill but kept out by WS_CLIPCHILDREN.
  EXPECT_EQ(host::test::WindowPixel(child, 5, 5), 0xFFFFFFu);  // the child is excluded
  dc = GetDC(child);
  RECT big{-50, -50, 500, 500};
  FillRect(dc, &big, red);  // clipped to the child
  ReleaseDC(child, dc);
  // The last pixel of the 30 by 30 child; the oversized fill reaches right up to its edge.
  EXPECT_EQ(host::test::WindowPixel(child, 29, 29), 0xFF0000u);
  DeleteObject(red);
  // BeginPaint limits drawing to the invalid part.
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  TheLog().handler = [blue](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC pdc = BeginPaint(h, &ps);
    RECT everything{0, 0, 100, 100};
    // Fills far more than was invalidated, so only the clip set by BeginPaint can hold the blue
    // back.
    FillRect(pdc, &everything, blue);
    EndPaint(h, &ps);
    *r = 0;
    return true;
  };
  RECT part{0, 0, 10, 10};
  InvalidateRect(parent, &part, FALSE);
  Pump();
  // Removed before the brush is deleted, because the handler holds the brush's handle and would
  // use it at the next paint.
  TheLog().handler = nullptr;
  DeleteObject(blue);
  EXPECT_EQ(host::test::WindowPixel(parent, 5, 5), 0x0000FFu);
  // Outside the 10 by 10 invalid part, so the earlier red is still there.
  EXPECT_EQ(host::test::WindowPixel(parent, 15, 15), 0xFF0000u);
}

TEST_F(PaintTimerTest, ScrollWindowMovesPixelsAndInvalidatesWhatIsUncovered) {
  HWND w = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40));
  Pump();
  HDC dc = GetDC(w);
  HBRUSH green = CreateSolidBrush(RGB(0, 255, 0));
  RECT square{0, 0, 10, 10};
  FillRect(dc, &square, green);
  ReleaseDC(w, dc);
  DeleteObject(green);
  RECT updated;
  ScrollWindowEx(w, 5, 7, nullptr, nullptr, nullptr, &updated, SW_INVALIDATE);
  // The green square covered (0, 0) to (9, 9). Moved by (5, 7) it covers (5, 7) to (14, 16), and
  // (15, 17) is the first pixel beyond its corner.
  EXPECT_EQ(host::test::WindowPixel(w, 5, 7), 0x00FF00u);
  EXPECT_EQ(host::test::WindowPixel(w, 14, 16), 0x00FF00u);
  EXPECT_EQ(host::test::WindowPixel(w, 15, 17), 0xFFFFFFu);
  EXPECT_EQ(updated.left, 0);
  EXPECT_EQ(updated.top, 0);
  RECT u;
  ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
  // The uncovered strips are 5 columns at the left and 7 rows at the top; the rectangle around
  // both is the whole 40 by 40 window.
  EXPECT_EQ(u.right, 40);
  EXPECT_EQ(u.bottom, 40);
  // GetUpdateRgn fills a region that already exists, so an empty one is made for it.
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  EXPECT_EQ(GetUpdateRgn(w, rgn, FALSE), COMPLEXREGION);  // an L shape
  // (2, 20) lies in the left strip, (20, 20) in neither.
  EXPECT_TRUE(PtInRegion(rgn, 2, 20));
  EXPECT_FALSE(PtInRegion(rgn, 20, 20));
  DeleteObject(rgn);
}

TEST_F(PaintTimerTest, UpdateWindowPaintsAtOnceAndLockedWindowsDrawNothing) {
  HWND w = Keep(Make(WS_POPUP | WS_VISIBLE, 0, 0, 40, 40));
  Pump();
  TheLog().filter = [](UINT m) { return m == WM_PAINT; };
  TheLog().all.clear();
  InvalidateRect(w, nullptr, FALSE);
  // Sends WM_PAINT straight to the procedure, so the count rises without pumping.
  UpdateWindow(w);
  EXPECT_EQ(TheLog().Count(WM_PAINT), 1);
  UpdateWindow(w);  // nothing invalid: no paint
  EXPECT_EQ(TheLog().Count(WM_PAINT), 1);
  ASSERT_TRUE(LockWindowUpdate(w));
  EXPECT_FALSE(LockWindowUpdate(w));  // one window at a time
  HDC dc = GetDC(w);
  HBRUSH black = CreateSolidBrush(RGB(0, 0, 0));
  RECT r{0, 0, 40, 40};
  FillRect(dc, &r, black);
  ReleaseDC(w, dc);
  DeleteObject(black);
  EXPECT_EQ(host::test::WindowPixel(w, 1, 1), 0xFFFFFFu);
  LockWindowUpdate(nullptr);
  // The black fill was held back during the lock; unlocking leaves the window invalid so that it
  // can paint what was missed.
  EXPECT_TRUE(GetUpdateRect(w, nullptr, FALSE));
}

}  // namespace

// A child raised over an overlapping sibling, or lowered under it, shows
// the new order: the area they share is painted again.
TEST_F(PaintTimerTest, ARestackedChildIsPaintedAgainInItsNewPlace) {
  HWND parent = Keep(Make(WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 300, 300));
  HWND lower = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 10, 10, 150, 150, parent, 1);
  HWND upper = Make(WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 60, 60, 150, 150, parent, 2);
  // Sets the starting order explicitly, so the test does not rest on where a new child is placed.
  // The children share the square from (60, 60) to (160, 160).
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  Pump();
  TheLog().all.clear();
  TheLog().filter = [](UINT m) { return m == WM_PAINT; };
  SetWindowPos(lower, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // The raised child gains the shared square, which the other child's clipping had kept from it
  // until now.
  EXPECT_TRUE(GetUpdateRect(lower, nullptr, FALSE));
  Pump();
  EXPECT_EQ(TheLog().Count(WM_PAINT, lower), 1);
  // Lowered again: the other one comes out on top.
  TheLog().all.clear();
  SetWindowPos(lower, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_TRUE(GetUpdateRect(upper, nullptr, FALSE));
  Pump();
  EXPECT_EQ(TheLog().Count(WM_PAINT, upper), 1);
  // Staying where it is paints nothing.
  TheLog().all.clear();
  // The first call puts the top window on top again, the second ignores the order through
  // SWP_NOZORDER, so neither uncovers anything.
  SetWindowPos(upper, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  SetWindowPos(lower, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  Pump();
  EXPECT_EQ(TheLog().Count(WM_PAINT), 0);
}
