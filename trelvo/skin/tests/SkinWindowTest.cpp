// Skinned windows: the classes, double-clicks made from quick presses, the
// keys (Home, Page keys, layout-edit mode, moving and resizing, navigation),
// the in-place editor and the placement check.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "host/kernel/Modules.h"
#include "host/mm/Timer.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Messages.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "trelvo/skin/ArrangementSkin.h"
#include "trelvo/skin/MixerWindow.h"
#include "trelvo/skin/SkinBitmaps.h"
#include "trelvo/skin/SkinFiles.h"
#include "trelvo/skin/SkinWindow.h"
#include "trelvo/skin/TransportConsole.h"
#include "trelvo/store/PlayListEntry.h"
#include "trelvo/skin/tests/SkinTestSupport.h"

namespace {

// Simulated time in milliseconds, shared by all tests of this file. It stands still unless a test
// changes it, so the gap between two presses is exactly what the test adds and does not depend on
// how fast the machine runs.
DWORD gNow = 0;
DWORD FakeClock() { return gNow; }

// Gives each test a 200 x 150 window record with four controls, a registry entry of kind 7 and a
// real system window on top. The controls' places matter to the tests: button and right share the
// row at y 10, while diagonal lies between them, 5 pixels lower.
class SkinWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetSkinWindowState();
    // The clock is a global function pointer that outlives the test, so the previous one is kept
    // here and put back in TearDown.
    clock_ = g_SkinClock;
    g_SkinClock = FakeClock;
    gNow = 100000;
    RegisterSkinWindowClasses(0);
    RegisterSkinWindowClasses(1);
    win = skintest::NewWindow(200, 150);
    RegisterSkinWindow(&entry, 7, win);
    fader = SctrlCreateChild(win, SCTRL_FADER, 10, 10, 20, 130);
    button = SctrlCreateChild(win, SCTRL_BUTTON, 50, 10, 10, 10);
    right = SctrlCreateChild(win, SCTRL_BUTTON, 80, 10, 10, 10);
    diagonal = SctrlCreateChild(win, SCTRL_BUTTON, 60, 15, 10, 10);
    hwnd = CreateSkinWindow(win, 0, 0, "skin test");
    ASSERT_NE(hwnd, nullptr);
    // Lookups by handle, such as FindSkinWindow(hwnd), are expected to lead to this entry. The
    // handle exists only once CreateSkinWindow has returned, hence the late assignment.
    entry.hwnd = hwnd;
  }
  void TearDown() override {
    // The system window goes first: destroying it still sends messages to its window procedure,
    // which needs the entry and the control record. The record is released last.
    DestroyWindow(hwnd);
    UnregisterSkinWindow(&entry);
    SctrlDestroy(win);
    g_SkinClock = clock_;
  }
  DWORD (*clock_)() = nullptr;
  // SendMessage returns after the window procedure has run, so a test can check the outcome on the
  // next line. No key release is sent.
  void Key(WPARAM vk) { SendMessage(hwnd, WM_KEYDOWN, vk, 0); }
  // A whole click at one point. The clock does not move between press and release, so two calls
  // are apart by whatever the test adds to gNow between them.
  void Press(int x, int y) {
    SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  SkinWindowEntry entry;
  SctrlControl* win = nullptr;
  SctrlControl* fader = nullptr;
  SctrlControl* button = nullptr;
  SctrlControl* right = nullptr;
  SctrlControl* diagonal = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(SkinWindowTest, ClassesAndRegistry) {
  WNDCLASS wc{};
  EXPECT_TRUE(GetClassInfo(GetModuleHandle(nullptr), "New Style Mixer Window Class", &wc));
  EXPECT_TRUE(GetClassInfo(GetModuleHandle(nullptr), "New Style Mixer Window Class Zoom", &wc));
  // SetUp registers the two window classes but not the editor's, so a test that needs "MixerEdit"
  // registers it itself.
  EXPECT_NE(RegisterMixerEditClass(), 0);
  EXPECT_TRUE(GetClassInfo(GetModuleHandle(nullptr), "MixerEdit", &wc));
  EXPECT_EQ(FindSkinWindow(hwnd), &entry);
  EXPECT_EQ(GetSkinWindowKind(hwnd), 7);
  EXPECT_EQ(FindSkinWindowRoot(hwnd), win);
  EXPECT_EQ(entry.repeatDelay, 400);
  EXPECT_EQ(entry.repeatPeriod, 100);
  // A second entry of the same kind replaces the first.
  SkinWindowEntry again;
  RegisterSkinWindow(&again, 7, win);
  // The test stores no handle in the new entry, so registration alone must make the window's
  // handle lead to it.
  EXPECT_EQ(FindSkinWindow(hwnd), &again);
  UnregisterSkinWindow(&again);
  // Removing the replacement does not bring the first entry back: the window is then unknown to
  // the registry.
  EXPECT_EQ(FindSkinWindow(hwnd), nullptr);
  // Puts the fixture's own entry back, handle included, so that TearDown finds the state SetUp
  // left.
  RegisterSkinWindow(&entry, 7, win);
  entry.hwnd = hwnd;
}

TEST(SkinStartUp, SharedResourcesAndMissingPicturesReportedOnce) {
  InitSkinWindows();
  // 20 is 16 + 4. The 4 means that a missing picture is still to be reported; the failed load
  // below clears it.
  EXPECT_EQ(g_SctrlMessageFlags, 20);
  EXPECT_NE(SkinPen(0), nullptr);
  EXPECT_EQ(SkinPen(2), nullptr);
  EXPECT_EQ(g_SkinFonts[1].height, -11);
  EXPECT_STREQ(GlobalSkinBitmaps()->folders, GetBitmapFolder());
  // The first missing picture only is reported.
  SctrlControl* win = skintest::NewWindow(10, 10);
  SctrlControl* c = SctrlCreateChild(win, SCTRL_PLAIN, 0, 0, 5, 5);
  SctrlLoadBitmap(c, 0, "no-such-picture.bmp");
  EXPECT_EQ(g_SctrlMessageFlags & 4, 0);
  EXPECT_EQ(c->bitmaps[0], nullptr);
  SctrlDestroy(win);
  ShutdownSkinWindows();
  EXPECT_EQ(SkinPen(0), nullptr);
}

// What a start sets up: the arrangement skin, the console open (whose
// record sets up the shared resources), a shared picture and the fonts.
static void StartSkins() {
  LoadDefaultArrangementSkin();
  InitTransportConsole();
  // The call toggles, so a console that is already open would be closed by it.
  if (!IsTransportOpen()) ToggleTransportConsole();
  // 91 is the number under which the test looks the picture up again. The file has to be in the
  // bitmap folder before this runs.
  LoadGlobalSkinBitmap("shutdown_probe.bmp", 91);
  BuildSkinFonts(1.0);
}

TEST(SkinStartUp, ShutDownFreesTheSkinsTheConsoleAndTheSharedResourcesAndALaterStartLoadsThemAgain) {
  const std::string picture = std::string(GetBitmapFolder()) + "shutdown_probe.bmp";
  skintest::WriteBmp(picture, 4, 4, [](int, int) { return RGB(9, 9, 9); });
  // The second round shows that a shutdown leaves nothing behind that keeps a later start from
  // loading everything again.
  for (int start = 0; start < 2; ++start) {
    StartSkins();
    ASSERT_TRUE(IsSkinElementDefined(GetSkinElement(SKIN_MUTE_BUTTON, 0))) << start;
    ASSERT_NE(GetTransportConsoleState().root, nullptr) << start;
    ASSERT_EQ(IsTransportOpen(), 1) << start;
    ASSERT_NE(FindSkinBitmap(91), nullptr) << start;
    ASSERT_NE(SkinPen(0), nullptr) << start;
    ASSERT_NE(g_SkinFonts[0].font, nullptr) << start;
    // The handle is copied before the shutdown, so that the window itself can be checked
    // afterwards without going through the console's entry.
    const HWND console = GetTransportConsoleEntry()->hwnd;
    ASSERT_TRUE(IsWindow(console)) << start;

    ShutdownSkinWindows();
    EXPECT_FALSE(IsSkinElementDefined(GetSkinElement(SKIN_MUTE_BUTTON, 0))) << start;
    EXPECT_EQ(GetTransportConsoleState().root, nullptr) << start;
    EXPECT_EQ(IsTransportOpen(), 0) << start;
    EXPECT_FALSE(IsWindow(console)) << start;
    EXPECT_EQ(FindSkinBitmap(91), nullptr) << start;
    EXPECT_EQ(GlobalSkinBitmaps()->count, 0) << start;
    EXPECT_EQ(SkinPen(0), nullptr) << start;
    for (const SkinFont& f : g_SkinFonts) EXPECT_EQ(f.font, nullptr) << start;
  }
  std::remove(picture.c_str());
}

TEST_F(SkinWindowTest, QuickSecondPressesBecomeDoubleClicks) {
  fader->value = 0.3;
  // The window y of a point on the handle: the fader's top at 10, the handle's offset for the
  // value 0.3, and 5 pixels into the handle. x 20 is the middle of the fader, which spans 10 to
  // 30.
  const int onHandle = 10 + SctrlHandleOffset(fader, 0.3) + 5;
  const UINT time = GetDoubleClickTime();
  // The presses below are 200 ms apart and count as quick only if the double-click time is longer
  // than that.
  ASSERT_GT(time, 200u);
  Press(20, onHandle);
  gNow += 200;
  Press(20, onHandle);  // a double-click: reset to the default
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
  gNow += 200;
  // The reset moved the handle, so its place is worked out anew for the value 1.0. The next press
  // is within the time too, but the double-click has used up the press before it.
  const int top = 10 + SctrlHandleOffset(fader, 1.0) + 5;
  Press(20, top);  // an ordinary press again: the value stays
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
  // One millisecond past the limit, so the next press starts a new pair.
  gNow += time + 1;
  Press(20, top);
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
  // A clock that went back never makes one.
  gNow -= 50;
  // In DWORD arithmetic a step back of 50 wraps to a difference of 4294967246 ms, far beyond a
  // double-click time.
  Press(20, top);
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
}

TEST_F(SkinWindowTest, HeldValueBoxesRepeatWhileTheyKeepThePointer) {
  SctrlSetValueBox(fader, 0, 135, 30, 0xFFFFFFFF);
  fader->value = 0.5;
  // The value box starts 135 below the fader's top, so y is 10 + 135 + 5 = 150, five pixels into
  // the box; x 15 is five pixels in from its left edge.
  const LPARAM inBox = MAKELPARAM(15, 10 + 135 + 5);
  // The move comes first so that the fader is the control under the pointer; a repeat tick stops
  // once that is another control.
  SendMessage(hwnd, WM_MOUSEMOVE, 0, inBox);
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, inBox);
  EXPECT_NEAR(fader->value, 0.5, 1e-9);  // the press only arms the repeat
  // The timer message is sent by hand, so the test waits for no real timer. Each tick takes 0.01
  // off: 0.5, 0.49, 0.48.
  SendMessage(hwnd, WM_TIMER, SCM_STEP_DOWN, 0);
  EXPECT_NEAR(fader->value, 0.49, 1e-9);
  SendMessage(hwnd, WM_TIMER, SCM_STEP_DOWN, 0);
  EXPECT_NEAR(fader->value, 0.48, 1e-9);
  // Released after repeating: no further step.
  SendMessage(hwnd, WM_LBUTTONUP, 0, inBox);
  EXPECT_NEAR(fader->value, 0.48, 1e-9);
  SendMessage(hwnd, WM_TIMER, SCM_STEP_DOWN, 0);
  EXPECT_NEAR(fader->value, 0.48, 1e-9);  // the repeat ended with the release
  // A pointer that left the control stops the repetition at the next tick.
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, inBox);
  SendMessage(hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(190, 5));
  // Names another control as the one under the pointer, so the following tick must end the repeat
  // instead of stepping to 0.47.
  win->hover = button;
  SendMessage(hwnd, WM_TIMER, SCM_STEP_DOWN, 0);
  EXPECT_NEAR(fader->value, 0.48, 1e-9);
  SendMessage(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(190, 5));
  // A repeating button calls its owner on every tick.
  static int repeats = 0;
  button->buttonFlags = 16;
  button->onRepeat = [](SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) { ++repeats; };
  const LPARAM onButton = MAKELPARAM(55, 15);
  // Moves the clock on so that this press does not pair with an earlier one into a double-click.
  gNow += 1000;
  SendMessage(hwnd, WM_MOUSEMOVE, 0, onButton);
  SendMessage(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, onButton);
  SendMessage(hwnd, WM_TIMER, SCM_REPEAT, 0);
  SendMessage(hwnd, WM_TIMER, SCM_REPEAT, 0);
  // Two ticks give two calls; the press itself adds none.
  EXPECT_EQ(repeats, 2);
  SendMessage(hwnd, WM_LBUTTONUP, 0, onButton);
}

TEST_F(SkinWindowTest, TooltipsComeFromTheNameTable) {
  // The table opens with a head entry and ends with one whose id is 0 and whose name is null. The
  // entry keeps a pointer to it, so it must outlive the calls.
  static const SctrlCtrlInfo table[] = {{-1, 1, "head", nullptr, 0, nullptr},
                                        {5, 1, "MUTE", nullptr, 0, "Mutes the track"},
                                        {6, 1, "METER", nullptr, 0, "Level"},
                                        {0, 0, nullptr, nullptr, 0, nullptr}};
  entry.tables[0] = table;
  SctrlSetId(button, 5, 0xFFFF, 0);
  SctrlControl* meter = SctrlCreateChild(win, SCTRL_METER, 100, 10, 5, 50);
  SctrlSetId(meter, 6, 0xFFFF, 0);
  char text[64] = {};
  win->hover = button;
  SctrlControl* shown = nullptr;
  // With shown null, the control under the pointer is asked and handed back through shown.
  EXPECT_EQ(GetControlTooltip(text, sizeof text, &entry, &shown), 1);
  EXPECT_STREQ(text, "Mutes the track");
  EXPECT_EQ(shown, button);
  // A control passed in takes precedence over the one under the pointer, which is still the
  // button. The meter has a text in the table, so it is its type that gives 0.
  shown = meter;  // meters get none
  EXPECT_EQ(GetControlTooltip(text, sizeof text, &entry, &shown), 0);
  shown = fader;  // a control without a table entry neither
  EXPECT_EQ(GetControlTooltip(text, sizeof text, &entry, &shown), 0);
  entry.tables[0] = nullptr;
}

TEST_F(SkinWindowTest, HomeTogglesTheDefaultAndPageKeysStep) {
  win->focused = fader;
  fader->value = 0.3;
  // The first Home goes to the default 1.0 and remembers 0.3, the second returns to 0.3, and the
  // third goes to the default again.
  Key(VK_HOME);
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
  Key(VK_HOME);
  EXPECT_DOUBLE_EQ(fader->value, 0.3);
  Key(VK_HOME);
  EXPECT_DOUBLE_EQ(fader->value, 1.0);
  fader->value = 0.5;
  Key(VK_NEXT);
  EXPECT_NEAR(fader->value, 0.49, 1e-9);
  Key(VK_PRIOR);
  EXPECT_NEAR(fader->value, 0.50, 1e-9);
  win->focused = button;
  button->onChange = [](SctrlControl*, ProjektInfo*, SampleInfo*, int, int, float) {};
  Key(VK_NEXT);
  EXPECT_EQ(button->buttonState, 1);
  // A wheel notch towards the user lowers the focused fader.
  win->focused = fader;
  // The wheel distance is the signed high word of wParam, so -120 travels as 0xFF88. One notch
  // moves the fader by 0.01, as a Page key does.
  SendMessage(hwnd, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), 0);
  EXPECT_NEAR(fader->value, 0.49, 1e-9);
}

TEST_F(SkinWindowTest, ArrowsNavigatePreferringTheSameRow) {
  win->focused = button;
  Key(VK_RIGHT);
  // diagonal starts 10 pixels to the right of button but 5 lower; right is 30 away on the same row
  // and wins.
  EXPECT_EQ(win->focused, right);  // on the row, over the nearer diagonal one
  Key(VK_LEFT);
  EXPECT_EQ(win->focused, button);
  Key(VK_LEFT);
  EXPECT_EQ(win->focused, fader);
}

TEST_F(SkinWindowTest, LayoutEditModeMovesAndResizes) {
  win->focused = button;
  Key(VK_RIGHT);  // navigation outside layout-edit mode, not a move
  EXPECT_EQ(button->x, 50);
  // Layout-edit mode needs all three of Ctrl, Shift and Alt with "M".
  auto keys = [](bool ctrl, bool shift, bool alt) {
    host::SetKeyState(VK_CONTROL, ctrl);
    host::SetKeyState(VK_SHIFT, shift);
    host::SetKeyState(VK_MENU, alt);
  };
  keys(true, true, false);
  Key('M');
  EXPECT_FALSE(win->editFlags & (1u << 5));
  EXPECT_FALSE(IsSkinLayoutEditing(hwnd));
  keys(true, true, true);
  Key('M');
  EXPECT_TRUE(win->editFlags & (1u << 5));
  // The program's shortcuts leave the window's keys to it now.
  EXPECT_TRUE(IsSkinLayoutEditing(hwnd));
  EXPECT_FALSE(IsSkinLayoutEditing(nullptr));
  EXPECT_FALSE(IsSkinLayoutEditing(GetDesktopWindow()));
  // The first Right moved the focus to another control, so it is set back before the layout keys
  // are tried.
  win->focused = button;
  keys(true, false, false);
  Key(VK_RIGHT);
  // Ctrl with an arrow moves by 1 pixel, and Ctrl+Alt by 10: 50, 51, 61. relX equals x here
  // because the parent window starts at 0.
  EXPECT_EQ(button->x, 51);
  EXPECT_EQ(button->relX, 51);
  keys(true, false, true);
  Key(VK_RIGHT);
  EXPECT_EQ(button->x, 61);
  keys(false, true, false);
  // Shift with an arrow resizes. From width 1 the first Left reaches 0 and the second must stay
  // there, not go negative; the right edge then coincides with x.
  SctrlSetSize(button, 1, 10);
  Key(VK_LEFT);
  EXPECT_EQ(button->width, 0);
  Key(VK_LEFT);
  EXPECT_EQ(button->width, 0);
  EXPECT_EQ(button->right, button->x);
  char caption[200] = {};
  GetWindowText(hwnd, caption, sizeof caption);
  EXPECT_NE(std::strstr(caption, "size:[  0, 10]"), nullptr) << caption;
  // Key states belong to the process, not to the window, so keys left down would reach the tests
  // that follow.
  keys(false, false, false);
}

TEST_F(SkinWindowTest, EditorEscapeKeepsAndEnterTakesTheValue) {
  RegisterMixerEditClass();
  fader->value = 0.25;
  SctrlSetValueBox(fader, 0, 135, 30, 0xFFFFFFFF);
  struct Row {
    const char* text;
    WPARAM key;
    double value;
  } rows[] = {{"0.75", VK_ESCAPE, 0.25}, {"2", VK_RETURN, 0.25}, {"0.75", VK_RETURN, 0.75}};
  for (const Row& r : rows) {
    SctrlBeginEdit(fader);
    ASSERT_NE(win->editor, nullptr);
    EXPECT_EQ(win->editing, fader);
    // Its keys are text, not the program's shortcuts; the window's are not.
    const HWND editor = win->editor;
    EXPECT_TRUE(IsSkinEditor(editor));
    EXPECT_FALSE(IsSkinEditor(hwnd));
    SetWindowText(win->editor, r.text);
    // Either key closes the editor and clears win->editor, which is why the handle was copied
    // beforehand.
    SendMessage(win->editor, WM_KEYDOWN, r.key, 0);
    EXPECT_EQ(win->editor, nullptr);
    EXPECT_FALSE(IsSkinEditor(editor));
    EXPECT_DOUBLE_EQ(fader->value, r.value) << r.text;
  }
}

TEST_F(SkinWindowTest, PlacementCheckAcceptsOnlyACaptionOnTheScreen) {
  // The caption strip is the window's top 15 rows: from -14 it covers -14 to 0 and shares row 0
  // with the screen, from -15 it ends at -1. In the last row just columns 0 to 19 of the window
  // are on the screen, which is not enough.
  const struct {
    RECT window;
    int onScreen;
  } rows[] = {{{10, 10, 210, 160}, 1}, {{10, -100, 210, -20}, 0}, {{-500, 10, -10, 100}, 0},
              {{-100, -14, 200, 100}, 1},  // one row of the caption strip is enough
              {{-100, -15, 200, 100}, 0},  // the strip ends where the screen starts
              {{-50, 10, 20, 100}, 0}};    // the 20 pixels left of the strip do not count
  for (const auto& r : rows) EXPECT_EQ(IsCaptionOnScreen(&r.window), r.onScreen) << r.window.left << "," << r.window.top;
  EXPECT_EQ(IsCaptionOnScreen(nullptr), 0);
  // A window dragged with its caption above the screen is put back at (0, 0)
  // with its size.
  RECT before;
  GetWindowRect(hwnd, &before);
  // SWP_NOSIZE makes the call ignore the zero width and height, so the window is moved without
  // being resized.
  SetWindowPos(hwnd, nullptr, 30, -300, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  WINDOWPLACEMENT wp{};
  // GetWindowPlacement requires the length to be filled in before the call.
  wp.length = sizeof wp;
  GetWindowPlacement(hwnd, &wp);
  EXPECT_EQ(wp.rcNormalPosition.left, 0);
  EXPECT_EQ(wp.rcNormalPosition.top, 0);
  EXPECT_EQ(wp.rcNormalPosition.right - wp.rcNormalPosition.left, before.right - before.left);
}

TEST(ObjectFlagBit11Test, GivesBitElevenOfTheObjectsFlagWord) {
  // Bit 11 is 0x800. The rows try it alone, among all the others, missing from all the others, and
  // against its neighbours 0x400 and 0x1000. The result is 0 or 1, not the masked value.
  const struct {
    DWORD flags;
    int bit;
  } rows[] = {{0, 0}, {0x800, 1}, {0xFFFFFFFF, 1}, {0xFFFFF7FF, 0}, {0x400, 0}, {0x1000, 0}, {0x80000800, 1}};
  for (const auto& r : rows) {
    PlayListEntry object{};
    object.ple_Flags = r.flags;
    object.ple_KindFlags = 0x800;  // the other words do not count
    object.ple_Flags2 = 0x800;
    EXPECT_EQ(ObjectFlagBit11(&object), r.bit) << std::hex << r.flags;
  }
  EXPECT_EQ(ObjectFlagBit11(nullptr), 0);
}

}  // namespace
