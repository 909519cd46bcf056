// Key translation into the program's key codes, and the window placement
// kept in window class records.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/gdi/Shapes.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/platform/KeyUtilities.h"
#include "kestrom/platform/Mouse.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Cursor.h"
#include "kestrom/platform/Documents.h"
#include "kestrom/platform/ProgramEntry.h"
#include "kestrom/platform/ProgramWindows.h"
#include "kestrom/platform/TextEdit.h"

namespace {

// The extended-key bit as it stands in the upper word of a key message's lParam. It tells the
// arrow block and the keypad's Enter from the keys that share their virtual key codes.
constexpr unsigned kExtended = 0x100;

// The low byte of a code is the virtual key, or the character for keypad digits and operators; the
// high byte holds marks. Control adds 0x0800, Shift 0x0400 and Alt 0x1000, so Control with 'A'
// (0x41) gives 0x0841. Right arrow, extended and without a character, gets 0x8000 and 0x4000 over
// 0x27, hence 0xC027.
TEST(TranslateKeyTest, KeyCodesAndCharacters) {
  const struct {
    WPARAM vk;
    unsigned flags;
    int modifier;  // a virtual key held down, 0 for none
    uint16_t code;
    // Letters stay lower case even with Shift, and Control does not turn them into control
    // characters; a modifier shows only in the code.
    uint8_t character;
  } table[] = {
      {VK_NUMPAD7, 0, 0, 0x4037, '7'},
      {VK_NUMPAD0, 0, 0, 0x4030, '0'},
      {VK_NUMPAD9, 0, 0, 0x4039, '9'},
      {'Z', 0, 0, 0x005A, 'z'},
      {'A', 0, 0, 0x0041, 'a'},
      {'7', 0, 0, 0x0037, '7'},
      {VK_F1, 0, 0, 0x8070, 0},
      {VK_MULTIPLY, 0, 0, 0x402A, '*'},
      {VK_ADD, 0, 0, 0x402B, '+'},
      {VK_SUBTRACT, 0, 0, 0x402D, '-'},
      {VK_DECIMAL, 0, 0, 0x402E, '.'},
      {VK_DIVIDE, 0, 0, 0x402F, '/'},
      {VK_RIGHT, kExtended, 0, 0xC027, 0},  // extended, no character
      {VK_RETURN, kExtended, 0, 0x400D, 0x0D},  // keypad Enter
      {'A', 0, VK_CONTROL, 0x0841, 'a'},
      {'A', 0, VK_SHIFT, 0x0441, 'a'},
      {'A', 0, VK_MENU, 0x1041, 'a'},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(testing::Message() << "vk " << t.vk << " modifier " << t.modifier);
    if (t.modifier) host::SetKeyState(t.modifier, true);
    EXPECT_EQ(TranslateKey(t.vk, t.flags), 1);
    // Released before the next row, because the key state is shared and would otherwise add its
    // bit to the codes that follow.
    if (t.modifier) host::SetKeyState(t.modifier, false);
    EXPECT_EQ(CurrentKeyEvent().code, t.code);
    EXPECT_EQ(CurrentKeyEvent().character, t.character);
    EXPECT_EQ(CurrentKeyEvent().virtualKey, t.vk);
  }
}

// A modifier pressed alone gives 0 and must not overwrite the stored event, so the earlier 'B'
// (0x42) can still be read after all three.
TEST(TranslateKeyTest, ModifierKeysAloneLeaveTheEvent) {
  ASSERT_EQ(TranslateKey('B', 0), 1);
  for (WPARAM vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) {
    EXPECT_EQ(TranslateKey(vk, 0), 0);
    EXPECT_EQ(CurrentKeyEvent().code, 0x0042);
    EXPECT_EQ(CurrentKeyEvent().virtualKey, 'B');
  }
}

// A key event ends whatever click was noted before it, so code that looks at clickKind afterwards
// does not take the key for a click.
TEST(TranslateKeyTest, ClearsTheClickKind) {
  Mouse().clickKind = 2;
  ASSERT_EQ(TranslateKey(VK_F2, 0), 1);
  EXPECT_EQ(Mouse().clickKind, 0);
}

TEST(XorVLineTest, ASecondLineErasesTheFirst) {
  HWND window = kestrom::testing::MakeTestWindow("XorLineWindow", "lines", 0, 0, 100, 80);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  ForeColorEntry(23);
  BackColorEntry(22);
  EraseRect(0, 0, 60, 60);
  // Read after the erase, as the colour to return to. The mask keeps the three colour bytes and
  // leaves out the top byte of the COLORREF.
  const COLORREF before = GetPixel(dc, 10, 12) & 0xFFFFFF;
  XorVLine(10, 5, 20);
  EXPECT_NE(GetPixel(dc, 10, 12) & 0xFFFFFF, before);
  // The neighbouring column is unchanged: the line is one pixel wide.
  EXPECT_EQ(GetPixel(dc, 11, 12) & 0xFFFFFF, before);
  XorVLine(10, 5, 20);
  EXPECT_EQ(GetPixel(dc, 10, 12) & 0xFFFFFF, before);
  // The port lets go of the device context before it is released, so no later drawing goes to a
  // stale handle.
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST(FrameVLineTest, OnePixelFrameDownOrUpInSlot48) {
  HWND window = kestrom::testing::MakeTestWindow("FrameLineWindow", "lines", 0, 0, 100, 80);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  BackColorEntry(0);
  EraseRect(0, 0, 80, 70);
  const COLORREF slot = ColorTableValue(48) & 0xFFFFFF;
  const COLORREF paper = GetPixel(dc, 50, 50) & 0xFFFFFF;
  // If the background had the slot's colour, undrawn pixels would count as drawn and the table
  // below would prove nothing.
  ASSERT_NE(slot, paper);
  // A positive length includes the start row: 5 + 20 ends before row 25. A negative one runs
  // upwards and leaves the start row out: from 40 by -20 covers 20 to 39. The cases test the rows
  // just inside and just outside both ends.
  FrameVLine(10, 5, 20);   // rows 5 .. 24
  FrameVLine(30, 40, -20);  // rows 20 .. 39
  struct Case {
    int x, y;
    bool drawn;
  } cases[] = {{10, 5, true},   {10, 24, true},  {10, 25, false}, {10, 4, false}, {11, 12, false},
               {30, 20, true},  {30, 39, true},  {30, 40, false}, {30, 19, false}};
  for (const Case& c : cases)
    EXPECT_EQ((GetPixel(dc, c.x, c.y) & 0xFFFFFF) == slot, c.drawn) << c.x << "," << c.y;
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

// What the window procedure below saw of a caption press: hit code, packed point and number of
// presses. It is global because a window procedure has no other way to the test's data here.
struct CaptionPress {
  WPARAM hit = 0;
  LPARAM at = 0;
  int count = 0;
};
CaptionPress gPress;
LRESULT CALLBACK PressRecorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The press is swallowed. DefWindowProc would answer one on the caption with its own move loop,
  // which waits for mouse input that never comes in a test.
  if (msg == WM_NCLBUTTONDOWN) {
    gPress.hit = wParam;
    gPress.at = lParam;
    ++gPress.count;
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// A drag is started by handing the window a caption press, with the stored screen point in lParam,
// x in the low word and y in the high one. The test pumps no messages itself, so the press must
// have arrived when StartWindowDrag returns.
TEST(StartWindowDragTest, PressesThePortWindowsCaptionAtTheLastMousePoint) {
  WNDCLASS wc{};
  wc.lpfnWndProc = PressRecorder;
  wc.lpszClassName = "CaptionPressWindow";
  RegisterClass(&wc);
  HWND window = CreateWindow("CaptionPressWindow", "drag", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100, nullptr,
                             nullptr, nullptr, nullptr);
  gPress = CaptionPress{};
  Port().window = nullptr;
  StartWindowDrag();
  EXPECT_EQ(gPress.count, 0);  // no port window: nothing
  Port().window = window;
  Mouse().screenPoint = POINT{123, 45};
  StartWindowDrag();
  EXPECT_EQ(gPress.count, 1);
  EXPECT_EQ(gPress.hit, static_cast<WPARAM>(HTCAPTION));
  EXPECT_EQ(LOWORD(gPress.at), 123);
  EXPECT_EQ(HIWORD(gPress.at), 45);
  Port().window = nullptr;
  DestroyWindow(window);
}

// Sets up the window classes and a visible frame for tests that create program windows. A test
// that stores its window in window_ leaves the closing to TearDown, even when an ASSERT ends it
// early.
class PlatformWindowTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    RegisterWindowClasses();
    // Raises the class count to at least 300 and leaves a larger one alone. It comes before
    // AllocClassCountTable, which is given no size of its own.
    if (TheApp().windowClassCount < 300) TheApp().windowClassCount = 300;
    AllocClassCountTable();
    frame_ = CreateFrameWindow();
    ASSERT_NE(frame_, nullptr);
    ShowWindow(frame_, SW_SHOW);
  }
  void TearDown() override {
    // The program window goes before the frame, since destroying the frame would take its child
    // windows along and leave the record with a dead handle.
    if (window_) CloseProgramWindow(window_);
    if (IsWindow(frame_)) DestroyWindow(frame_);
    MSG m;
    // Empties the queue so that leftovers do not reach the next test. A WM_QUIT is taken out too,
    // but not dispatched.
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE))
      if (m.message != WM_QUIT) DispatchMessage(&m);
    kestrom::test::ForgetDocuments();
  }
  HWND frame_ = nullptr;
  WindowRec* window_ = nullptr;
};

TEST_F(PlatformWindowTest, FloatingWindowsKeepOffTheFrameBarsAndChildrenFitTheClientArea) {
  RECT frame{}, client{};
  GetWindowRect(frame_, &frame);
  ASSERT_NE(MdiClientWindow(), nullptr);
  GetWindowRect(MdiClientWindow(), &client);
  ASSERT_GT(client.top, frame.top) << "the menu bar lies above the client area";
  // Asked over the frame's menu bar: it comes down to a little below the
  // client area's top.
  RECT asked{frame.left + 40, frame.top + 2, frame.left + 240, frame.top + 62};
  WindowRec* floating = CreateProgramWindow(kWinFloating | kWinNoSizing, &asked, "floating", 20, 0, 0);
  ASSERT_NE(floating, nullptr);
  RECT r{};
  GetWindowRect(floating->window, &r);
  EXPECT_GE(r.top, client.top);
  EXPECT_LE(r.top, client.top + 10);
  // The rectangle asked for describes the client area, so its left edge is compared with the
  // client origin in screen coordinates and not with the outer window edge.
  POINT moved{0, 0};
  ClientToScreen(floating->window, &moved);
  EXPECT_EQ(moved.x, asked.left) << "it only moves down";
  CloseProgramWindow(floating);
  // One that is below the bars, or beside the frame, stays where it was asked
  // (beside it on the side where the screen has room: one asked past the
  // screen's edge is first moved back onto it).
  const LONG screen = GetSystemMetrics(SM_CXSCREEN);
  std::vector<RECT> places{RECT{frame.left + 40, client.top + 30, frame.left + 240, client.top + 90}};
  // The place ends at frame.right + 110, and 30 more pixels are kept free for borders. On a
  // smaller screen the case is skipped, as the window would be pushed back and the check would
  // fail for another reason.
  if (frame.right + 140 <= screen)
    places.push_back(RECT{frame.right + 10, frame.top + 40, frame.right + 110, frame.top + 100});
  if (frame.left >= 140) places.push_back(RECT{frame.left - 110, frame.top + 40, frame.left - 10, frame.top + 100});
  for (RECT place : places) {
    // The function gets a pointer to a copy, so the place compared below stays what was asked for
    // whatever happens to the rectangle.
    RECT given = place;
    floating = CreateProgramWindow(kWinFloating | kWinNoSizing, &given, "floating", 20, 0, 0);
    ASSERT_NE(floating, nullptr);
    POINT origin{0, 0};
    ClientToScreen(floating->window, &origin);
    EXPECT_EQ(origin.y, place.top) << place.left;
    CloseProgramWindow(floating);
  }
  // A child wider and taller than the client area is made as large as it,
  // inside it.
  RECT area{};
  GetClientRect(MdiClientWindow(), &area);
  RECT wide{10, 10, 10 + area.right + 200, 10 + area.bottom + 100};
  window_ = CreateProgramWindow(0, &wide, "wide", 9, 0, 0);
  ASSERT_NE(window_, nullptr);
  RECT child{};
  GetWindowRect(window_->window, &child);
  // GetWindowRect gives screen coordinates; the two corners are mapped into the client area so
  // that they can be compared with its own rectangle, which starts at 0,0.
  MapWindowPoints(nullptr, MdiClientWindow(), reinterpret_cast<POINT*>(&child), 2);
  EXPECT_GE(child.left, 0);
  EXPECT_GE(child.top, 0);
  EXPECT_LE(child.right, area.right);
  EXPECT_LE(child.bottom, area.bottom);
  // Together with the bounds above this pins the child to the left edge: a width equal to
  // area.right fits between 0 and area.right in one place only.
  EXPECT_EQ(child.right - child.left, area.right);
}

TEST_F(PlatformWindowTest, ApplyCursorOnlyOverAProgramWindowsClientOutsideEditFields) {
  RECT r{20, 20, 320, 220};
  window_ = CreateProgramWindow(0, &r, "cursor", 9, 0, 0);
  ASSERT_NE(window_, nullptr);
  HWND w = window_->window;
  RECT client;
  GetClientRect(w, &client);
  POINT inside{client.right / 2, client.bottom / 2};
  ClientToScreen(w, &inside);
  // TENewField takes no window, so the port's window is set around the call and cleared again
  // afterwards.
  Port().window = w;
  RECT fieldRect{5, 5, 80, 25};
  TEField field = TENewField(&fieldRect, nullptr, 0);
  ASSERT_NE(field, nullptr);
  Port().window = nullptr;
  RECT fr;
  GetWindowRect(field, &fr);
  const CursorId busy = kWatchCursor, arrow = kArrowCursor;

  SetCursorId(arrow);
  WantedCursor() = busy;
  SetCursorPos(fr.left + 3, fr.top + 3);  // over the edit field: left alone
  // Even a forced call must do nothing here, as the edit field looks after its own cursor.
  ApplyCursor(true);
  EXPECT_EQ(CurrentCursorId(), arrow);
  SetCursorPos(inside.x, inside.y);
  ApplyCursor(false);
  EXPECT_EQ(CurrentCursorId(), busy);
  // Unforced, the same wanted cursor is not set again.
  SetCursorId(arrow);
  // The current cursor is the arrow and the wanted one is busy, yet nothing happens: an unforced
  // call goes by what it applied last, not by what is shown. After a cursor change from elsewhere
  // only a forced call brings the wanted one back.
  ApplyCursor(false);
  EXPECT_EQ(CurrentCursorId(), arrow);
  ApplyCursor(true);
  EXPECT_EQ(CurrentCursorId(), busy);
  TEDispose(field);
}

TEST_F(PlatformWindowTest, SongFileSpecOfTheCurrentDocument) {
  FileSpec spec{};
  // With no current song the answer is 0, so callers have to check it before using the record.
  EXPECT_EQ(GetSongFileSpec(&spec), 0);
  Handle doc = nullptr;
  ASSERT_EQ(NewDocument(&doc), 0);
  SetCurrentSong(doc);
  std::strcpy(Doc(doc)->fileSpec.folder, "D:\\Songs\\");
  std::strcpy(Doc(doc)->fileSpec.name, "Demo.MSP");
  ASSERT_EQ(GetSongFileSpec(&spec), 1);
  EXPECT_STREQ(spec.folder, "D:\\Songs\\");
  EXPECT_STREQ(spec.name, "Demo.MSP");
  // The test fills in only folder and name, so the drive number comes from the folder's letter,
  // counted from A as 0: D is 3.
  EXPECT_EQ(spec.drive, 3);
  DisposeDocument(doc);
}

// The user-interface timer sleeps while the application finds nothing going
// on for ten steps in a row, for as long as it says; a step that finds work
// puts it back to 10 ms, and a wake-up from another thread reaches the
// frame as a message.
int32_t gSleepAnswer = 0;
// Counts the idle hook's calls. The hooks are lambdas without captures, so the count and the sleep
// answer are globals.
int gIdleSteps = 0;
TEST_F(PlatformWindowTest, TheUserInterfaceTimerSleepsWhileNothingGoesOn) {
  AppRecord& app = TheApp();
  const auto savedIdle = app.idleHook;
  const auto savedSleep = app.sleepHook;
  const bool savedAllowed = IdleAllowed();
  IdleAllowed() = true;
  app.idleHook = [] { ++gIdleSteps; };
  app.sleepHook = [] { return gSleepAnswer; };
  gSleepAnswer = 400;
  // Nine quiet steps leave the period alone; the tenth puts the timer to sleep for the 400 ms the
  // hook asks for. The idle hook still runs in each of the ten.
  for (int i = 0; i < 9; ++i) RunUiTimer();
  EXPECT_EQ(UiTimerPeriod(), kUiTimerPeriod) << "asleep before ten quiet steps";
  RunUiTimer();
  EXPECT_EQ(UiTimerPeriod(), 400u);
  EXPECT_EQ(gIdleSteps, 10);
  gSleepAnswer = 5000;
  // Already asleep, so one step is enough to take over the new answer, and 5000 is cut to 1000.
  RunUiTimer();
  EXPECT_EQ(UiTimerPeriod(), 1000u) << "a second at most";
  // Woken from another thread: a message for the frame.
  // The wake-ups that reach the frame, the queue emptied meanwhile.
  auto wakeUps = [this] {
    int n = 0;
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      if (m.hwnd == frame_ && m.message == WM_NULL) ++n;
      DispatchMessage(&m);
    }
    return n;
  };
  // The first call clears out older messages and shows that no wake-up was pending, so the 1
  // counted next comes from the thread alone. The join makes sure its message is posted before the
  // queue is read.
  EXPECT_EQ(wakeUps(), 0);
  std::thread([] { WakeUserInterface(); }).join();
  EXPECT_EQ(wakeUps(), 1);
  WakeUserInterface();  // awake already (for the threads): nothing more is posted
  EXPECT_EQ(wakeUps(), 0);
  // Work again: 10 ms at once.
  gSleepAnswer = 0;
  // Waking takes a single step, unlike falling asleep: the count of ten applies in one direction
  // only.
  RunUiTimer();
  EXPECT_EQ(UiTimerPeriod(), kUiTimerPeriod);
  // The application record outlives the test, so the hooks and the idle switch go back to what
  // they were. The checks above are all EXPECTs, which do not return early, so these lines are
  // reached even after a failure.
  app.idleHook = savedIdle;
  app.sleepHook = savedSleep;
  IdleAllowed() = savedAllowed;
}

}  // namespace
