// Menus and accelerators: item state and its previous values, pop-up menus
// with scripted answers, the menu bar driven from the keyboard, and
// accelerator translation with modifiers and disabled items.
#include <gtest/gtest.h>

#include <cstring>
#include <tuple>

#include "host/base/Errors.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Paint.h"
#include "host/user/Resources.h"
#include "host/user/Scripted.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Pump;
using testwin::TheLog;

// Exercises menus on a real window whose bar holds File and Edit, with Recent nested in File.
// Input comes in through queued answers, simulated key events or hand-built MSG structures; the
// outcome is read from return values, from the messages the Recorder window leaves in TheLog, and
// from menu records or pixels. TheLog and the scripts are shared state outside the fixture, so
// they are reset around a test and the log is cleared before each measured step. Menu choices are
// posted and need a Pump before Commands sees them, while accelerator commands arrive during the
// translation itself.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog() = {};
    host::test::ResetScripts();
    // File: New(101) Open(102) --- Recent> [Last(110)]; Edit: Undo(201, grayed) Redo(202)
    bar = CreateMenu();
    file = CreatePopupMenu();
    edit = CreatePopupMenu();
    recent = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 101, "&New");
    AppendMenu(file, MF_STRING, 102, "&Open...");
    AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
    AppendMenu(recent, MF_STRING, 110, "&Last");
    AppendMenu(edit, MF_STRING | MF_GRAYED, 201, "&Undo");
    AppendMenu(edit, MF_STRING, 202, "&Redo");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(edit), "&Edit");
    testwin::RegisterRecorder();
    // The window is created with the bar as its menu, and under Win32 rules such a menu is
    // destroyed along with its window, so TearDown destroys the window alone.
    hwnd = CreateWindowEx(0, "Recorder", "Menus", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, nullptr, bar,
                          nullptr, nullptr);
    ASSERT_NE(hwnd, nullptr);
    SetActiveWindow(hwnd);
    SetFocus(hwnd);
    // Delivers what creation, activation and focus left in the queue, so that clearing the log
    // afterwards gives the tests an empty start.
    Pump();
    TheLog().all.clear();
  }
  void TearDown() override {
    DestroyWindow(hwnd);
    Pump();
    host::test::ResetScripts();
    TheLog() = {};
  }
  // Gives the whole wParam of the WM_COMMANDs this window got, in order of arrival. The high word
  // tells the source: 0 for a menu, 1 for an accelerator, so MAKEWPARAM(102, 1) is command 102
  // from a key.
  std::vector<WPARAM> Commands() const {
    std::vector<WPARAM> r;
    for (const testwin::Received& m : TheLog().all)
      if (m.msg == WM_COMMAND && m.hwnd == hwnd) r.push_back(m.wParam);
    return r;
  }
  // Feeds one key event in at the keyboard input level, with the scan code worked out from the
  // virtual key. ch is the character that goes with the key, 0 for none.
  static void Key(int vk, bool down, int ch = 0) {
    host::user::KeyboardInput(vk, down, MapVirtualKey(static_cast<UINT>(vk), 0), false, ch, 0);
  }
  HMENU bar = nullptr, file = nullptr, edit = nullptr, recent = nullptr;
  HWND hwnd = nullptr;
};

TEST_F(MenuTest, ItemStateCallsReturnThePreviousStateAndFindCommandsInPopups) {
  // By command the search goes into pop-ups; by position it stays in the menu.
  EXPECT_EQ(EnableMenuItem(bar, 110, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  // The previous state returned here is the one the call before it set, so the pair checks both
  // the change and the report.
  EXPECT_EQ(EnableMenuItem(bar, 110, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  // Leaves Undo enabled; it is grayed again further down, before its item info is read.
  EXPECT_EQ(EnableMenuItem(edit, 0, MF_BYPOSITION | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_EQ(EnableMenuItem(bar, 999, MF_BYCOMMAND | MF_GRAYED), 0xFFFFFFFFu);
  // File has four items, so position 7 is past the end and fails the same way as an unknown
  // command.
  EXPECT_EQ(EnableMenuItem(file, 7, MF_BYPOSITION | MF_GRAYED), 0xFFFFFFFFu);
  EXPECT_EQ(CheckMenuItem(bar, 102, MF_BYCOMMAND | MF_CHECKED), static_cast<DWORD>(MF_UNCHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 102, MF_BYCOMMAND | MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(CheckMenuItem(bar, 999, MF_BYCOMMAND | MF_CHECKED), 0xFFFFFFFFu);

  // A pop-up item reports MF_POPUP with its item count in the high byte and
  // has no command id.
  EXPECT_EQ(GetMenuState(file, 3, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (1 << 8)));
  EXPECT_EQ(GetMenuItemID(file, 3), 0xFFFFFFFFu);
  EXPECT_EQ(GetMenuItemID(file, 1), 102u);
  EXPECT_EQ(GetMenuItemID(file, 9), 0xFFFFFFFFu);
  EXPECT_EQ(GetSubMenu(file, 3), recent);
  EXPECT_EQ(GetSubMenu(file, 0), nullptr);
  EXPECT_EQ(GetMenuState(file, 2, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));

  // Insert before, modify in place, delete: positions follow.
  ASSERT_TRUE(InsertMenu(file, 102, MF_BYCOMMAND | MF_STRING, 150, "&Save"));
  // Save took Open's position 1 and pushed Open to 2.
  EXPECT_EQ(GetMenuItemID(file, 1), 150u);
  EXPECT_EQ(GetMenuItemID(file, 2), 102u);
  ASSERT_TRUE(ModifyMenu(file, 150, MF_BYCOMMAND | MF_STRING | MF_GRAYED, 151, "Save &As..."));
  char text[32];
  // The length counts the ampersand and leaves out the terminator.
  EXPECT_EQ(GetMenuString(file, 151, text, sizeof text, MF_BYCOMMAND), 11);
  EXPECT_STREQ(text, "Save &As...");
  // A buffer of 5 holds four characters and the terminator, so the text is cut to "Save" and 4 is
  // returned.
  EXPECT_EQ(GetMenuString(file, 151, text, 5, MF_BYCOMMAND), 4);
  EXPECT_STREQ(text, "Save");
  EXPECT_EQ(GetMenuState(file, 151, MF_BYCOMMAND) & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  // ModifyMenu replaced the id as well as the text, so the old id is no longer found.
  EXPECT_EQ(GetMenuState(file, 150, MF_BYCOMMAND), 0xFFFFFFFFu);
  ASSERT_TRUE(DeleteMenu(file, 151, MF_BYCOMMAND));
  EXPECT_EQ(GetMenuItemCount(file), 4);
  EXPECT_FALSE(DeleteMenu(file, 151, MF_BYCOMMAND));

  // RemoveMenu keeps the pop-up alive, DeleteMenu destroys it.
  ASSERT_TRUE(RemoveMenu(file, 3, MF_BYPOSITION));
  // The detached pop-up is still a valid handle and can be appended again; as the last item it is
  // back at position 3.
  EXPECT_TRUE(IsMenu(recent));
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "&Recent");
  ASSERT_TRUE(DeleteMenu(file, 3, MF_BYPOSITION));
  EXPECT_FALSE(IsMenu(recent));

  // Item info: text length, state and id.
  EnableMenuItem(edit, 201, MF_BYCOMMAND | MF_GRAYED);
  // fMask selects the fields to fill. cch is the buffer size going in and the text length coming
  // out: 5 for "&Undo", ampersand counted.
  MENUITEMINFO mii{};
  mii.cbSize = sizeof mii;
  mii.fMask = MIIM_STATE | MIIM_ID | MIIM_STRING;
  mii.dwTypeData = text;
  mii.cch = sizeof text;
  ASSERT_TRUE(GetMenuItemInfo(edit, 201, FALSE, &mii));
  EXPECT_EQ(mii.wID, 201u);
  EXPECT_NE(mii.fState & MFS_GRAYED, 0u);
  EXPECT_STREQ(text, "&Undo");
  EXPECT_EQ(mii.cch, 5u);
}

TEST_F(MenuTest, PopupMenusTakeScriptedAnswersAndRefuseDisabledItems) {
  struct Case {
    const char* name;
    UINT answer;
    UINT flags;
    BOOL result;
    UINT posted;  // the WM_COMMAND id posted, 0 none
  };
  // With TPM_RETURNCMD the result is the chosen id and nothing is posted; without it the result is
  // TRUE and the id is posted. An answer that is grayed or not in the menu counts as no choice,
  // yet without TPM_RETURNCMD the call still returns TRUE, as the unknown id shows.
  const Case cases[] = {
      {"returned", 202, TPM_RETURNCMD, 202, 0},
      {"posted", 202, 0, TRUE, 202},
      {"disabled item refused", 201, TPM_RETURNCMD, 0, 0},
      {"closed without a choice", 0, TPM_RETURNCMD, 0, 0},
      {"unknown id", 4711, 0, TRUE, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheLog().all.clear();
    host::test::PushMenuAnswer(c.answer);
    EXPECT_EQ(TrackPopupMenu(edit, c.flags, 50, 60, 0, hwnd, nullptr), c.result);
    // The command is posted, not sent, so it reaches the log when the queue is pumped.
    Pump();
    std::vector<WPARAM> cmds = Commands();
    if (c.posted)
      EXPECT_EQ(cmds, std::vector<WPARAM>{c.posted});
    else
      EXPECT_TRUE(cmds.empty());
    // The owner was told of the menu: WM_INITMENUPOPUP for the pop-up.
    EXPECT_EQ(TheLog().Count(WM_INITMENUPOPUP, hwnd), 1);
    // Taking the records also empties them, which is why every turn of the loop finds exactly one.
    std::vector<host::test::MenuRecord> records = host::test::TakeMenuRecords();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_TRUE(records[0].scripted);
    // The record holds the id chosen in either mode. For "posted" the result is just TRUE, so the
    // id comes from c.posted, 202; for "returned" the result is itself 202; for "unknown id"
    // c.posted gives 0.
    EXPECT_EQ(records[0].chosen, static_cast<UINT>(c.result == TRUE && !(c.flags & TPM_RETURNCMD) ? c.posted : c.result));
    ASSERT_EQ(records[0].items.size(), 2u);
    EXPECT_EQ(records[0].items[0].text, "&Undo");
    EXPECT_EQ(records[0].items[0].flags & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
    EXPECT_EQ(records[0].items[1].id, 202u);
  }
  // Without an answer a headless pop-up closes at once with no choice.
  EXPECT_EQ(TrackPopupMenu(file, TPM_RETURNCMD, 0, 0, 0, hwnd, nullptr), 0);
  std::vector<host::test::MenuRecord> records = host::test::TakeMenuRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_FALSE(records[0].scripted);
  // The record keeps separators and pop-up items too, so File gives four entries with Recent at
  // index 3.
  ASSERT_EQ(records[0].items.size(), 4u);
  EXPECT_EQ(records[0].items[3].flags & MF_POPUP, static_cast<UINT>(MF_POPUP));
  // Bad arguments fail.
  EXPECT_FALSE(TrackPopupMenu(nullptr, 0, 0, 0, 0, hwnd, nullptr));
  // A missing menu and a missing owner window are both refused.
  EXPECT_FALSE(TrackPopupMenu(edit, 0, 0, 0, 0, nullptr, nullptr));
}

TEST_F(MenuTest, TheMenuBarAnswersAltLettersF10AndArrowKeys) {
  struct Step {
    int vk;
    bool down;
    int ch;
  };
  struct Case {
    const char* name;
    std::vector<Step> keys;
    std::vector<WPARAM> commands;
  };
  // Opening a pop-up from the keyboard selects its first item, so after Alt+F one Down reaches
  // Open, 102. Selection can rest on a grayed item: in the F10 case Enter on Undo does nothing and
  // leaves the menu open, and the next Down moves to Redo. With a pop-up open it takes two Escapes
  // to get out, one for the pop-up and one for the bar; with the bar alone selected one is enough.
  const Case cases[] = {
      {"Alt+F, Down, Enter: the second item",
       {{VK_MENU, true, 0}, {'F', true, 'f'}, {'F', false, 0}, {VK_MENU, false, 0}, {VK_DOWN, true, 0},
        {VK_DOWN, false, 0}, {VK_RETURN, true, '\r'}, {VK_RETURN, false, 0}},
       {MAKEWPARAM(102, 0)}},
      {"Alt+F then the mnemonic N",
       {{VK_MENU, true, 0}, {'F', true, 'f'}, {'F', false, 0}, {VK_MENU, false, 0}, {'N', true, 'n'}, {'N', false, 0}},
       {MAKEWPARAM(101, 0)}},
      {"F10, Right, Down opens Edit on grayed Undo: Enter refused, Down, Enter takes Redo",
       {{VK_F10, true, 0}, {VK_F10, false, 0}, {VK_RIGHT, true, 0}, {VK_RIGHT, false, 0}, {VK_DOWN, true, 0},
        {VK_DOWN, false, 0}, {VK_RETURN, true, '\r'}, {VK_RETURN, false, 0}, {VK_DOWN, true, 0},
        {VK_DOWN, false, 0}, {VK_RETURN, true, '\r'}, {VK_RETURN, false, 0}},
       {MAKEWPARAM(202, 0)}},
      {"a grayed item is not chosen",
       {{VK_MENU, true, 0}, {'E', true, 'e'}, {'E', false, 0}, {VK_MENU, false, 0}, {'U', true, 'u'}, {'U', false, 0},
        {VK_ESCAPE, true, 27}, {VK_ESCAPE, false, 0}, {VK_ESCAPE, true, 27}, {VK_ESCAPE, false, 0}},
       {}},
      {"Alt alone then Escape chooses nothing",
       {{VK_MENU, true, 0}, {VK_MENU, false, 0}, {VK_ESCAPE, true, 27}, {VK_ESCAPE, false, 0}},
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheLog().all.clear();
    for (const Step& s : c.keys) Key(s.vk, s.down, s.ch);
    Pump();
    EXPECT_EQ(Commands(), c.commands);
    // Exactly one entry and one exit, so a menu loop left running or started twice by the trailing
    // key releases would show here.
    EXPECT_EQ(TheLog().Count(WM_ENTERMENULOOP, hwnd), 1);
    EXPECT_EQ(TheLog().Count(WM_EXITMENULOOP, hwnd), 1);
    EXPECT_GE(TheLog().Count(WM_INITMENU, hwnd), 1);
    // GetKeyState is negative while a key is down; Alt must be up again or it would carry over
    // into the next case.
    EXPECT_GE(GetKeyState(VK_MENU), 0);
  }
}

TEST_F(MenuTest, AcceleratorsMatchKeysWithTheirModifiersAndSkipDisabledItems) {
  // Both S entries share a key and differ in Shift alone, so the match has to compare the full set
  // of modifiers. Commands 300 and 301 are in no menu of the window, which must not stop them from
  // being sent.
  ACCEL entries[] = {
      {FVIRTKEY | FCONTROL, 'S', 102},
      {FVIRTKEY | FCONTROL | FSHIFT, 'S', 110},
      {FVIRTKEY, VK_F5, 202},
      {FVIRTKEY | FCONTROL, 'Z', 201},  // Edit > Undo is grayed
      {FVIRTKEY | FALT, VK_RETURN, 300},
      {0, '+', 301},  // a character
  };
  HACCEL table = CreateAcceleratorTable(entries, 6);
  ASSERT_NE(table, nullptr);
  ACCEL copy[6];
  // Without a buffer the call returns the number of entries; with one it copies no more than the
  // count given, so here the second entry, 110, is the last one copied.
  EXPECT_EQ(CopyAcceleratorTable(table, nullptr, 0), 6);
  EXPECT_EQ(CopyAcceleratorTable(table, copy, 2), 2);
  EXPECT_EQ(copy[1].cmd, 110);

  struct Case {
    const char* name;
    std::vector<int> held;
    UINT message;
    WPARAM key;
    int translated;
    std::vector<WPARAM> commands;
  };
  // A result of 1 means the key message was consumed, which is not the same as a command being
  // sent: Ctrl+Z on grayed Undo gives 1 and no WM_COMMAND.
  const Case cases[] = {
      {"Ctrl+S", {VK_CONTROL}, WM_KEYDOWN, 'S', 1, {MAKEWPARAM(102, 1)}},
      {"Ctrl+Shift+S", {VK_CONTROL, VK_SHIFT}, WM_KEYDOWN, 'S', 1, {MAKEWPARAM(110, 1)}},
      {"S alone", {}, WM_KEYDOWN, 'S', 0, {}},
      {"Shift+F5 is not F5", {VK_SHIFT}, WM_KEYDOWN, VK_F5, 0, {}},
      {"F5", {}, WM_KEYDOWN, VK_F5, 1, {MAKEWPARAM(202, 1)}},
      {"key up does nothing", {}, WM_KEYUP, VK_F5, 0, {}},
      {"Ctrl+Z on a grayed item: eaten, no command", {VK_CONTROL}, WM_KEYDOWN, 'Z', 1, {}},
      {"Alt+Enter", {VK_MENU}, WM_SYSKEYDOWN, VK_RETURN, 1, {MAKEWPARAM(300, 1)}},
      {"the character +", {}, WM_CHAR, '+', 1, {MAKEWPARAM(301, 1)}},
      {"a key message for +'s code is not the character", {}, WM_KEYDOWN, '+', 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheLog().all.clear();
    for (int vk : c.held) host::SetKeyState(vk, true);
    // Bit 29 of a key message's lParam is the context code, set when Alt is held, as it is for
    // WM_SYSKEYDOWN.
    MSG msg{hwnd, c.message, c.key, c.message == WM_SYSKEYDOWN ? (1 << 29) : 0, 0, {}};
    EXPECT_EQ(TranslateAccelerator(hwnd, table, &msg), c.translated);
    // Key state outlives the case, so the held keys are released before the next one. Commands is
    // read without a Pump because the accelerator's WM_COMMAND is sent, not posted.
    for (int vk : c.held) host::SetKeyState(vk, false);
    EXPECT_EQ(Commands(), c.commands);
  }
  // The window may enable the item when it is asked (WM_INITMENU); then the
  // command goes through.
  TheLog().handler = [&](HWND, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (msg == WM_INITMENU) EnableMenuItem(bar, 201, MF_BYCOMMAND | MF_ENABLED);
    return false;
  };
  TheLog().all.clear();
  host::SetKeyState(VK_CONTROL, true);
  MSG msg{hwnd, WM_KEYDOWN, 'Z', 0, 0, {}};
  EXPECT_EQ(TranslateAccelerator(hwnd, table, &msg), 1);
  host::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(201, 1)});
  TheLog().handler = nullptr;

  EXPECT_TRUE(DestroyAcceleratorTable(table));
  EXPECT_EQ(TranslateAccelerator(hwnd, table, &msg), 0);
}

TEST_F(MenuTest, MenusAndAcceleratorsLoadFromResources) {
  // Builds the resource in memory: an item has a text, an id, flags and nested items. It is
  // registered under a null module and must be loaded with the same one.
  host::MenuResource res;
  res.id = 900;
  host::MenuItemResource pop;
  pop.text = "&View";
  pop.popup = {{"&Zoom", 501, MF_CHECKED, {}}, {"", 0, MF_SEPARATOR, {}}, {"&Hide", 502, MF_GRAYED, {}}};
  res.items = {pop, {"&Help", 600, MF_HELP, {}}};
  host::RegisterMenu(nullptr, res);
  HMENU m = LoadMenu(nullptr, MAKEINTRESOURCE(900));
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(GetMenuItemCount(m), 2);
  HMENU view = GetSubMenu(m, 0);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(GetMenuItemCount(view), 3);
  EXPECT_EQ(GetMenuState(view, 501, MF_BYCOMMAND) & MF_CHECKED, static_cast<UINT>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(view, 1, MF_BYPOSITION) & MF_SEPARATOR, static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(m, 600, MF_BYCOMMAND) & MF_HELP, static_cast<UINT>(MF_HELP));
  // 502 sits in the View pop-up, so this shows that the search by command also descends in a
  // loaded menu.
  EXPECT_EQ(EnableMenuItem(m, 502, MF_BYCOMMAND | MF_ENABLED), static_cast<UINT>(MF_GRAYED));
  EXPECT_TRUE(DestroyMenu(m));
  // Destroying the top menu destroys its pop-ups too.
  EXPECT_FALSE(IsMenu(view));
  // Cleared first so that the error read below can come from nothing but the failed load.
  SetLastError(0);
  EXPECT_EQ(LoadMenu(nullptr, MAKEINTRESOURCE(901)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  host::AcceleratorResource acc;
  acc.name = "Keys";
  acc.entries = {{FVIRTKEY | FCONTROL, 'O', 102}};
  host::RegisterAccelerators(nullptr, acc);
  // Registered as "Keys" and found as "keys": names match regardless of case.
  HACCEL table = LoadAccelerators(nullptr, "keys");
  ASSERT_NE(table, nullptr);
  host::SetKeyState(VK_CONTROL, true);
  MSG msg{hwnd, WM_KEYDOWN, 'O', 0, 0, {}};
  EXPECT_EQ(TranslateAccelerator(hwnd, table, &msg), 1);
  host::SetKeyState(VK_CONTROL, false);
  EXPECT_EQ(Commands(), std::vector<WPARAM>{MAKEWPARAM(102, 1)});
  DestroyAcceleratorTable(table);
  EXPECT_EQ(LoadAccelerators(nullptr, "Nope"), nullptr);
}

TEST_F(MenuTest, TheBarShowsItsItemSelectedWhileItsPopupOpens) {
  // The client's top edge is the bar's bottom; the File item starts at the left.
  POINT corner{0, 0};
  ClientToScreen(hwnd, &corner);
  RECT window;
  GetWindowRect(hwnd, &window);
  // WindowPixel takes coordinates from the window's corner, not the client's. The point is 4
  // pixels in from the left and half a bar's height above the client area: with the client 40
  // pixels below the window's top and a bar 20 high, y is 40 - 10 = 30.
  int x = corner.x - window.left + 4, y = corner.y - window.top - GetSystemMetrics(SM_CYMENU) / 2;
  uint32_t before = host::test::WindowPixel(hwnd, x, y, false), during = 0;
  // Samples the pixel from inside WM_INITMENUPOPUP, the moment the pop-up is opening; once the key
  // sequence has finished the menu is closed and the highlight gone.
  TheLog().handler = [&](HWND h, UINT msg, WPARAM, LPARAM, LRESULT*) {
    if (h == hwnd && msg == WM_INITMENUPOPUP) during = host::test::WindowPixel(hwnd, x, y, false);
    return false;
  };
  // Alt+F opens File, then one Escape closes the pop-up and the other leaves the bar.
  for (auto [vk, down, ch] : {std::tuple{VK_MENU, true, 0}, {'F', true, 'f'}, {'F', false, 0}, {VK_MENU, false, 0},
                              {VK_ESCAPE, true, 27}, {VK_ESCAPE, false, 0}, {VK_ESCAPE, true, 27}, {VK_ESCAPE, false, 0}})
    Key(vk, down, ch);
  Pump();
  // The handler refers to locals of this test, and TearDown still sends messages to the window, so
  // it has to be removed before they go out of scope.
  TheLog().handler = nullptr;
  // A COLORREF keeps red in its low byte while the pixel has it in the high one of three, so the
  // bytes are swapped: RGB(1, 2, 3) is 0x030201 and becomes 0x010203.
  auto rgb = [](COLORREF c) { return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c); };
  EXPECT_EQ(before, rgb(GetSysColor(COLOR_MENU)));
  EXPECT_EQ(during, rgb(GetSysColor(COLOR_HIGHLIGHT)));
  EXPECT_EQ(host::test::WindowPixel(hwnd, x, y, false), rgb(GetSysColor(COLOR_MENU)));  // and not after
}

TEST_F(MenuTest, DrawMenuBarRedrawsTheBarAloneNotTheClientArea) {
  // A child covering the client area of a window without WS_CLIPCHILDREN:
  // painting the window's client area would paint over the child.
  RECT client;
  GetClientRect(hwnd, &client);
  HWND child = testwin::Make(WS_CHILD | WS_VISIBLE, 0, 0, client.right, client.bottom, hwnd, 7);
  Pump();
  // Drops the painting caused by creating the child, so the counts below belong to DrawMenuBar
  // alone.
  TheLog().all.clear();
  ASSERT_TRUE(DrawMenuBar(hwnd));
  RECT update;
  // Checked before the Pump, since painting would validate the client area and hide an
  // invalidation.
  EXPECT_FALSE(GetUpdateRect(hwnd, &update, FALSE));
  Pump();
  EXPECT_EQ(TheLog().Count(WM_NCPAINT, hwnd), 1);  // the bar is drawn again
  EXPECT_EQ(TheLog().Count(WM_ERASEBKGND, hwnd), 0);
  EXPECT_EQ(TheLog().Count(WM_PAINT, child), 0);
}

TEST_F(MenuTest, TheSystemMenuIsAPerWindowCopy) {
  HMENU sys = GetSystemMenu(hwnd, FALSE);
  ASSERT_NE(sys, nullptr);
  // Asking again gives the same handle, so changes made to the copy stay with the window until it
  // is reverted.
  EXPECT_EQ(GetSystemMenu(hwnd, FALSE), sys);
  EXPECT_NE(GetMenuState(sys, SC_CLOSE, MF_BYCOMMAND), 0xFFFFFFFFu);
  // Changing the copy, then reverting, gives a fresh copy.
  EXPECT_EQ(EnableMenuItem(sys, SC_CLOSE, MF_BYCOMMAND | MF_GRAYED), static_cast<UINT>(MF_ENABLED));
  // Reverting returns null instead of a menu, so the handle has to be fetched again before further
  // use.
  EXPECT_EQ(GetSystemMenu(hwnd, TRUE), nullptr);
  HMENU fresh = GetSystemMenu(hwnd, FALSE);
  EXPECT_EQ(GetMenuState(fresh, SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED, 0u);
}

}  // namespace
