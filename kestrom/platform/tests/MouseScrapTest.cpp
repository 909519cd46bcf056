// Cursors, the busy cursor, the mouse state from messages, polling during a
// drag, mouse capture, and the clipboard by four-character types.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "host/user/Cursors.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Messages.h"
#include "host/user/Window.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Memory.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/Scrap.h"

namespace {

TEST(Cursors, SharedShapesAndSystemCursors) {
  EXPECT_EQ(kestrom::CursorHandleForId(21), kestrom::CursorHandleForId(39));
  EXPECT_EQ(kestrom::CursorHandleForId(32512), LoadCursor(nullptr, IDC_ARROW));
  EXPECT_EQ(kestrom::CursorHandleForId(kArrowCursor), LoadCursor(nullptr, IDC_ARROW));
  SetCursorId(8);
  EXPECT_EQ(CurrentCursorId(), 8);
  InitCursor();
  EXPECT_EQ(CurrentCursorId(), kArrowCursor);
}

TEST(Cursors, TheBusyCursorShowsAfterAQuarterSecondAndTheNextMessageRestores) {
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    RestoreBusyCursor();  // a message just came
    SetCursorId(8);
    CheckBusyCursor();
    EXPECT_EQ(CurrentCursorId(), 8);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    CheckBusyCursor();
    EXPECT_EQ(CurrentCursorId(), kWatchCursor);
    EXPECT_EQ(PendingCursorRestore(), 8);
    RestoreBusyCursor();
    EXPECT_EQ(CurrentCursorId(), 8);
    EXPECT_EQ(PendingCursorRestore(), -1);
  }
  InitCursor();
}

class MouseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = kestrom::testing::MakeTestWindow("MouseTestWindow", "mouse", 0, 0, 200, 100);
    ASSERT_NE(window_, nullptr);
    MousePortWindow() = window_;
    Mouse() = MouseState{};
    ModifierFlags() = 0;
  }
  void TearDown() override {
    MousePortWindow() = nullptr;
    DestroyWindow(window_);
    MSG msg;
    while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
  }
  HWND window_ = nullptr;
};

TEST_F(MouseTest, MessagesSetButtonsAndModifiers) {
  struct Case {
    UINT message;
    WPARAM keys;
    int buttons;
    int16_t modifiers;
  };
  const Case cases[] = {
      {WM_LBUTTONDOWN, MK_LBUTTON, kMouseLeft, 0},
      {WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL | MK_SHIFT, kMouseLeft, kModControl | kModShift},
      {WM_RBUTTONDOWN, MK_RBUTTON, kMouseRight, kModRightButton},
      {WM_MBUTTONDOWN, MK_MBUTTON | MK_LBUTTON, kMouseMiddle | kMouseLeft, 0},
      {WM_MOUSEMOVE, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    UpdateMouseState(window_, c.message, c.keys, MAKELPARAM(5, 6));
    EXPECT_EQ(Mouse().buttons, c.buttons);
    EXPECT_EQ(ModifierFlags(), c.modifiers);
    EXPECT_EQ(Mouse().point.x, 5);
    EXPECT_EQ(Mouse().point.y, 6);
  }
  // The move counter grows while the point changes and resets when it does not.
  Mouse().moveCount = 0;
  UpdateMouseState(window_, WM_MOUSEMOVE, 0, MAKELPARAM(7, 6));
  UpdateMouseState(window_, WM_MOUSEMOVE, 0, MAKELPARAM(8, 6));
  EXPECT_EQ(Mouse().moveCount, 2);
  UpdateMouseState(window_, WM_MOUSEMOVE, 0, MAKELPARAM(8, 6));
  EXPECT_EQ(Mouse().moveCount, 0);
}

TEST_F(MouseTest, KeysTypedDuringADragAreDropped) {
  PostMessage(window_, WM_KEYDOWN, 'A', 0);
  PostMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 40));
  EXPECT_EQ(PollMouse(), kMouseLeft);
  EXPECT_EQ(Mouse().point.x, 30);
  EXPECT_EQ(Mouse().point.y, 40);
  MSG msg;
  EXPECT_FALSE(PeekMessage(&msg, window_, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE));
  // Without the button held the drag ends.
  EXPECT_EQ(StillDown(), 0);
  FlushMouseEvents();
  EXPECT_EQ(GetMouseButtons(), 0);
}

// A drag the program was too busy to follow is queued whole, while the
// button is already up: the poll follows every queued move and ends at the
// release, where it was let go.
TEST_F(MouseTest, AQueuedDragIsFollowedToItsReleaseThoughTheButtonIsAlreadyUp) {
  host::SetKeyState(VK_LBUTTON, false);
  Mouse().buttons = kMouseLeft;
  PostMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(30, 40));
  PostMessage(window_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(60, 40));
  PostMessage(window_, WM_LBUTTONUP, 0, MAKELPARAM(62, 41));
  std::vector<LONG> seen;
  while (StillDown()) seen.push_back(Mouse().point.x);
  EXPECT_EQ(seen, (std::vector<LONG>{30, 60}));
  EXPECT_EQ(Mouse().point.x, 62);
  EXPECT_EQ(Mouse().point.y, 41);
  // With the queue empty the button's present state ends a drag at once.
  Mouse().buttons = kMouseLeft;
  EXPECT_EQ(StillDown(), 0);
}

TEST_F(MouseTest, CaptureCountsNeverGoBelowZero) {
  CaptureMouse(window_);
  CaptureMouse(window_);
  EXPECT_EQ(Mouse().captureDepth, 2);
  ReleaseMouse(window_);
  EXPECT_EQ(Mouse().captureDepth, 1);
  EXPECT_EQ(GetCapture(), window_);
  ReleaseMouse(window_);
  // The last release lets the mouse go: the next click may land anywhere.
  EXPECT_EQ(Mouse().captureDepth, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  ReleaseMouse(window_);
  EXPECT_EQ(Mouse().captureDepth, 0);
  EXPECT_EQ(GetCapture(), nullptr);
  ReleaseMouse(nullptr);
  EXPECT_EQ(Mouse().captureDepth, 0);
  EXPECT_EQ(GetCapture(), nullptr);
}

TEST(Scrap, TextAndOtherTypes) {
  const int32_t changes = ScrapChangeCount();
  ASSERT_EQ(ZeroScrap(), 0);
  EXPECT_EQ(ScrapChangeCount(), changes + 1);
  ASSERT_EQ(PutScrap(5, kScrapText, "ab\0cd"), 0);
  const uint8_t binary[6] = {1, 0, 2, 0, 3, 0};
  const uint32_t type = 0xC123;
  ASSERT_EQ(PutScrap(6, type, binary), 0);

  Handle h = NewHandle(3);
  std::memcpy(h->data, "xyz", 3);
  // Text ends at its first zero.
  EXPECT_EQ(GetScrap(h, kScrapText), 2);
  EXPECT_EQ(GetHandleSize(h), 2);
  EXPECT_EQ(std::memcmp(h->data, "ab", 2), 0);
  EXPECT_EQ(GetScrap(h, type), 6);
  EXPECT_EQ(std::memcmp(h->data, binary, 6), 0);

  // A type that is not there leaves the handle as it was.
  EXPECT_EQ(GetScrap(h, 0xC777), noTypeErr);
  EXPECT_EQ(GetHandleSize(h), 6);
  ASSERT_EQ(ZeroScrap(), 0);
  EXPECT_EQ(GetScrap(h, kScrapText), noTypeErr);
  DisposeHandle(h);
}

}  // namespace
