// The display's input entry point, headless: what the user does becomes the
// platform's messages in the platform's form.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <string>
#include <vector>

#include "host/display/Display.h"
#include "host/user/DropFiles.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"

namespace {

// Injected user input is checked by the window messages it turns into. The fixture creates a
// visible, focused window for each test and discards the messages its creation caused. A test then
// calls InjectInput, runs Pump to dispatch what was queued, and compares what the window procedure
// recorded, in order of arrival. The procedure reaches the running fixture's record through a
// global pointer. The last test needs no window and checks the keysym mapping directly.
struct Seen {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
};
// Points at the running fixture's record, since a window procedure gets no fixture pointer. It is
// null outside a test, so Proc tests it before each push.
std::vector<Seen>* gSeen = nullptr;
std::vector<std::string> gDropped;

// Recorded messages still go on to DefWindowProc. The close tests depend on that: it turns Alt+F4
// into WM_SYSCOMMAND, that into WM_CLOSE, and that into the window's destruction. Returning 0
// after recording would break the chain.
LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_MOUSEWHEEL:
    case WM_SYSCOMMAND:
    case WM_CLOSE:
      if (gSeen) gSeen->push_back({msg, wParam, lParam});
      break;
    case WM_DROPFILES: {
      HDROP drop = reinterpret_cast<HDROP>(wParam);
      // Index 0xFFFFFFFF asks for the number of files instead of a name.
      UINT n = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
      for (UINT i = 0; i < n; ++i) {
        char name[MAX_PATH];
        DragQueryFile(drop, i, name, sizeof name);
        gDropped.push_back(name);
      }
      // Releases the drop handle, so the names must have been copied out before this.
      DragFinish(drop);
      return 0;
    }
    default:
      break;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

class InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A static initializer runs once per process; registering the same class name again for the
    // next test would fail.
    static const bool registered = [] {
      WNDCLASS wc{};
      // Without this style the second quick press would arrive as a plain WM_LBUTTONDOWN.
      wc.style = CS_DBLCLKS;
      wc.lpfnWndProc = Proc;
      wc.lpszClassName = "DisplayInputTest";
      return RegisterClass(&wc) != 0;
    }();
    ASSERT_TRUE(registered);
    gSeen = &seen;
    gDropped.clear();
    // A popup without border or caption has its client area at the window's own corner, so client
    // coordinates are screen coordinates minus 100.
    hwnd = CreateWindowEx(WS_EX_ACCEPTFILES, "DisplayInputTest", "input", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                          nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetFocus(hwnd);
    Pump();
    // Makes seen[0] the first message caused by the test's own input.
    seen.clear();
  }
  void TearDown() override {
    // Some tests close the window themselves.
    if (IsWindow(hwnd)) DestroyWindow(hwnd);
    Pump();
    // Cleared only after destruction and the last pump, which can still call Proc; the vector it
    // points to dies with the fixture.
    gSeen = nullptr;
  }
  void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // Queues the character message for a key press, which a later turn of this loop then
      // fetches.
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }
  static host::display::InputEvent Key(int vk, bool down, int ch = -1) {
    host::display::InputEvent e;
    e.type = down ? host::display::InputEvent::Type::KeyDown : host::display::InputEvent::Type::KeyUp;
    e.vk = vk;
    e.ch = ch;
    return e;
  }
  // The caller sets the time, so double-click tests don't depend on how fast they run.
  static host::display::InputEvent Mouse(host::display::InputEvent::Type type, int x, int y, DWORD time) {
    host::display::InputEvent e;
    e.type = type;
    e.screen = POINT{x, y};
    e.time = time;
    return e;
  }
  std::vector<Seen> seen;
  HWND hwnd = nullptr;
};

TEST_F(InputTest, KeysBecomeKeyAndCharacterMessagesOfTheFocusWindow) {
  host::display::InjectInput(Key('A', true, 'a'));
  EXPECT_LT(GetAsyncKeyState('A'), 0);  // the keyboard state is at once what the user did
  host::display::InjectInput(Key('A', true, 'a'));  // held: a repeat
  host::display::InjectInput(Key('A', false));
  Pump();
  // Down, char, down, char, up: the held key repeats its character too.
  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>('A'));
  EXPECT_EQ(seen[0].lParam & (1 << 30), 0);  // not down before
  EXPECT_EQ((seen[0].lParam >> 16) & 0xFF, 30);  // the scan code of A
  EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(seen[1].wParam, static_cast<WPARAM>('a'));
  EXPECT_EQ(seen[2].msg, static_cast<UINT>(WM_KEYDOWN));
  EXPECT_NE(seen[2].lParam & (1 << 30), 0);  // a repeat
  EXPECT_EQ(seen[4].msg, static_cast<UINT>(WM_KEYUP));
  // The cast to unsigned keeps the shift from copying the sign bit, so bits 31 and 30 alone
  // remain: binary 11, or 3.
  EXPECT_EQ(static_cast<DWORD>(seen[4].lParam) >> 30, 3u);  // previous state and transition
  EXPECT_GE(GetAsyncKeyState('A'), 0);
}

TEST_F(InputTest, TheUsersLayoutDecidesTheCharacter) {
  // A layout where the key of A makes 'q'; keys without a character make none.
  host::display::InjectInput(Key('A', true, 'q'));
  host::display::InjectInput(Key('A', false));
  host::display::InjectInput(Key(VK_F5, true, 0));
  host::display::InjectInput(Key(VK_F5, false));
  Pump();
  std::vector<WPARAM> chars;
  for (const Seen& s : seen)
    if (s.msg == WM_CHAR) chars.push_back(s.wParam);
  EXPECT_EQ(chars, (std::vector<WPARAM>{'q'}));
}

TEST_F(InputTest, AltKeysAreSystemKeysAndAltF4Closes) {
  host::display::InjectInput(Key(VK_LMENU, true, 0));
  host::display::InjectInput(Key(VK_F4, true, 0));
  host::display::InjectInput(Key(VK_F4, false));
  host::display::InjectInput(Key(VK_LMENU, false));
  Pump();
  ASSERT_GE(seen.size(), 3u);
  EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_EQ(seen[0].wParam, static_cast<WPARAM>(VK_MENU));  // the side is in the key state
  EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_SYSKEYDOWN));
  EXPECT_NE(seen[1].lParam & (1 << 29), 0);  // Alt was down
  // Searched for rather than indexed, because other recorded messages may come before it.
  bool closed = false;
  for (const Seen& s : seen)
    if (s.msg == WM_SYSCOMMAND && (s.wParam & 0xFFF0) == SC_CLOSE) closed = true;
  EXPECT_TRUE(closed);
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST_F(InputTest, ClicksAreClientMessagesAndQuickSecondClicksDoubleClicks) {
  using T = host::display::InputEvent::Type;
  host::display::InjectInput(Mouse(T::ButtonDown, 110, 120, 1000));
  host::display::InjectInput(Mouse(T::ButtonUp, 110, 120, 1050));
  // 200 ms after the first press and one pixel away, which still counts as a double click.
  host::display::InjectInput(Mouse(T::ButtonDown, 111, 120, 1200));
  host::display::InjectInput(Mouse(T::ButtonUp, 111, 120, 1250));
  host::display::InjectInput(Mouse(T::ButtonDown, 111, 120, 3000));  // too late for a double click
  Pump();
  std::vector<UINT> msgs;
  for (const Seen& s : seen) msgs.push_back(s.msg);
  EXPECT_EQ(msgs, (std::vector<UINT>{WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK, WM_LBUTTONUP, WM_LBUTTONDOWN}));
  // Screen (110, 120) minus the window's corner (100, 100) gives (10, 20).
  EXPECT_EQ(seen[0].lParam, MAKELPARAM(10, 20));
  EXPECT_EQ(seen[0].wParam & MK_LBUTTON, static_cast<WPARAM>(MK_LBUTTON));
  // The button flags describe the state after the event, so a release no longer carries its own
  // button.
  EXPECT_EQ(seen[1].wParam & MK_LBUTTON, 0u);
}

TEST_F(InputTest, TheDesktopsCloseAndDropsReachTheWindow) {
  using T = host::display::InputEvent::Type;
  host::display::InputEvent drop;
  drop.type = T::Drop;
  // Inside the window, which covers x 100 to 299 and y 100 to 199.
  drop.screen = POINT{150, 150};
  drop.files = {"C:\\songs\\one.wav", "C:\\songs\\two.wav"};
  host::display::InjectInput(drop);
  Pump();
  EXPECT_EQ(gDropped, drop.files);
  host::display::InputEvent close;
  close.type = T::Close;
  // A close names its window directly, while the drop above is given only a screen point.
  close.window = hwnd;
  host::display::InjectInput(close);
  Pump();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen[0].msg, static_cast<UINT>(WM_SYSCOMMAND));
  EXPECT_EQ(seen[0].wParam & 0xFFF0, static_cast<WPARAM>(SC_CLOSE));
  EXPECT_EQ(seen[1].msg, static_cast<UINT>(WM_CLOSE));
  EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Keysyms, MapToThePlatformsVirtualKeys) {
  // The extended flag separates keys that share a virtual key: XK_Left and XK_KP_Left both give
  // VK_LEFT, but only the first is extended.
  struct Case {
    unsigned long keysym;
    int vk;
    bool extended;
  } cases[] = {
      {XK_a, 'A', false},          {XK_Z, 'Z', false},         {XK_7, '7', false},          {XK_ampersand, '7', false},
      {XK_F10, VK_F10, false},     {XK_Return, VK_RETURN, false}, {XK_KP_Enter, VK_RETURN, true},
      {XK_Left, VK_LEFT, true},    {XK_KP_Left, VK_LEFT, false}, {XK_Delete, VK_DELETE, true},
      {XK_Control_R, VK_RCONTROL, true}, {XK_Shift_L, VK_LSHIFT, false}, {XK_comma, VK_OEM_COMMA, false},
      {XK_KP_3, VK_NUMPAD3, false}, {XK_Escape, VK_ESCAPE, false}, {0x1008FF11 /* a media key */, 0, false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of the expected value, so a mapping that never writes the flag fails.
    bool extended = !c.extended;
    EXPECT_EQ(host::display::VirtualKeyFromKeysym(c.keysym, &extended), c.vk) << std::hex << c.keysym;
    // For a keysym without a virtual key, only the 0 result is checked, not the flag.
    if (c.vk) {
      EXPECT_EQ(extended, c.extended) << std::hex << c.keysym;
    }
  }
}

}  // namespace
