// The standard controls and the notifications their parents rely on:
// buttons, edit fields, list boxes, combo boxes and scroll bars.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/Shapes.h"
#include "host/kernel/Memory.h"
#include "host/user/Clipboard.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Paint.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Pump;
using testwin::TheLog;

// Each test gets its own visible 500 by 400 parent window and an empty message log. Controls are
// made as children of that parent, driven by messages or simulated input, and judged by their own
// state and by what the log holds for the parent.
class ControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resetting the log also drops the filter of an earlier test. The new filter goes in last,
    // once the parent exists and is active.
    TheLog() = {};
    parent = testwin::Make(WS_OVERLAPPED | WS_VISIBLE, 0, 0, 500, 400);
    ASSERT_NE(parent, nullptr);
    SetActiveWindow(parent);
    // WM_COMMAND feeds Notes(); the scroll messages are read straight from the log by the scroll
    // bar test. A test that needs another message has to widen this filter.
    TheLog().filter = [](UINT msg) { return msg == WM_COMMAND || msg == WM_HSCROLL || msg == WM_VSCROLL; };
  }
  void TearDown() override {
    TheLog() = {};
    DestroyWindow(parent);
    Pump();
  }
  // For a child window the menu parameter of CreateWindowEx carries the control's id. The same
  // number returns in the low word of WM_COMMAND's wParam, which is how Notes() tells the controls
  // apart.
  HWND Child(const char* cls, const char* text, DWORD style, int id, int x, int y, int w, int h) {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // The notifications the parent received, as (id, code), in order.
  std::vector<std::pair<int, int>> Notes(bool clear = true) {
    std::vector<std::pair<int, int>> r;
    for (const testwin::Received& m : TheLog().all)
      if (m.msg == WM_COMMAND && m.hwnd == parent) r.push_back({LOWORD(m.wParam), HIWORD(m.wParam)});
    // Clearing drops the scroll messages too, not just the pairs returned. A bare Notes() call
    // therefore serves as a reset before a step whose notifications are compared.
    if (clear) TheLog().all.clear();
    return r;
  }
  // Clicks at a point of a control's client area, through the input path.
  static void Click(HWND control, int x, int y, int upX = -1, int upY = -1) {
    // A negative up coordinate means "where the button went down", each axis on its own. Click(b,
    // 5, 5, 200, 200) presses at (5, 5) and releases at (200, 200), outside an 80 by 24 button;
    // Click(b, 5, 5) does both at (5, 5).
    POINT down{x, y}, up{upX < 0 ? x : upX, upY < 0 ? y : upY};
    ClientToScreen(control, &down);
    ClientToScreen(control, &up);
    host::user::MouseInput(WM_MOUSEMOVE, down, 0, 0);
    host::user::MouseInput(WM_LBUTTONDOWN, down, 0, 0);
    // The pointer moves to the release point while the button is still down, so a control that
    // tracks the mouse learns that it was left before the release arrives.
    host::user::MouseInput(WM_MOUSEMOVE, up, 0, 0);
    host::user::MouseInput(WM_LBUTTONUP, up, 0, 0);
    Pump();
  }
  // Sends WM_CHAR directly to the control, so it works without the focus and without key
  // translation. The cast to BYTE keeps characters above 127 from being sign-extended in wParam.
  static void Type(HWND control, const char* text) {
    for (const char* p = text; *p; ++p) SendMessage(control, WM_CHAR, static_cast<BYTE>(*p), 1);
  }
  // Unlike Type(), this goes through the keyboard input path and names no window, so a test must
  // set the focus first. MapVirtualKey with type 0 supplies the scan code that belongs to the
  // virtual key.
  static void Press(int vk) {
    host::user::KeyboardInput(vk, true, MapVirtualKey(static_cast<UINT>(vk), 0), false, 0, 0);
    host::user::KeyboardInput(vk, false, MapVirtualKey(static_cast<UINT>(vk), 0), false, 0, 0);
    Pump();
  }
  static std::string Text(HWND hwnd) {
    char buf[256];
    // Text longer than 255 characters comes back cut off, since the terminating null takes the
    // last byte of the buffer.
    GetWindowText(hwnd, buf, sizeof buf);
    return buf;
  }
  HWND parent = nullptr;
};

TEST_F(ControlsTest, ButtonsNotifyOnAClickThatEndsInsideThem) {
  HWND push = Child("BUTTON", "Push", BS_PUSHBUTTON, 1, 10, 10, 80, 24);
  HWND check = Child("BUTTON", "Check", BS_AUTOCHECKBOX, 2, 10, 40, 80, 20);
  HWND plain = Child("BUTTON", "Plain", BS_CHECKBOX, 3, 10, 70, 80, 20);
  struct Case {
    const char* name;
    HWND button;
    bool leaveBeforeUp;
    std::vector<std::pair<int, int>> notes;
  };
  const Case cases[] = {
      {"push button", push, false, {{1, BN_CLICKED}}},
      {"released outside: no click", push, true, {}},
      {"auto check box", check, false, {{2, BN_CLICKED}}},
      {"plain check box", plain, false, {{3, BN_CLICKED}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TheLog().all.clear();
    // Client point (200, 200) lies outside each of these buttons, and -1 makes Click() release
    // where it pressed.
    Click(c.button, 5, 5, c.leaveBeforeUp ? 200 : -1, c.leaveBeforeUp ? 200 : -1);
    EXPECT_EQ(Notes(), c.notes);
    // A button captures the mouse while it is pressed. The capture has to be gone after a release
    // outside as well, or later clicks would go to the wrong window.
    EXPECT_EQ(GetCapture(), nullptr);
  }
  // The auto check box toggled itself; the plain one leaves it to the parent.
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(plain, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  // BM_CLICK acts like a user's click: it toggles the box, here from checked back to unchecked,
  // and notifies the parent. BM_SETCHECK further down only sets the state.
  SendMessage(check, BM_CLICK, 0, 0);
  EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{2, BN_CLICKED}}));

  // Space on the focused button clicks it; a disabled button hears nothing.
  SetFocus(push);
  // Drops whatever the focus change left in the log, so that the comparison sees the space key
  // alone.
  TheLog().all.clear();
  Press(VK_SPACE);
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{1, BN_CLICKED}}));
  EnableWindow(push, FALSE);
  Click(push, 5, 5);
  EXPECT_TRUE(Notes().empty());
  // BM_SETCHECK does not notify.
  SendMessage(plain, BM_SETCHECK, BST_CHECKED, 0);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(IsDlgButtonChecked(parent, 3), static_cast<UINT>(BST_CHECKED));
}

TEST_F(ControlsTest, AutomaticRadioButtonsUncheckTheirGroupOnly) {
  // WS_GROUP starts a group that lasts until the next control with that style: 11, 12 and 13 form
  // one, 21 and 22 the other. Membership follows the order of creation, so these calls must not be
  // reordered.
  HWND a = Child("BUTTON", "A", BS_AUTORADIOBUTTON | WS_GROUP, 11, 10, 10, 80, 20);
  HWND b = Child("BUTTON", "B", BS_AUTORADIOBUTTON, 12, 10, 30, 80, 20);
  HWND c = Child("BUTTON", "C", BS_AUTORADIOBUTTON, 13, 10, 50, 80, 20);
  HWND x = Child("BUTTON", "X", BS_AUTORADIOBUTTON | WS_GROUP, 21, 100, 10, 80, 20);
  HWND y = Child("BUTTON", "Y", BS_AUTORADIOBUTTON, 22, 100, 30, 80, 20);
  (void)y;
  // The second group is chosen first, so the clicks in the first group would show up here if they
  // reached across the boundary.
  Click(x, 3, 3);
  Click(a, 3, 3);
  Click(c, 3, 3);
  EXPECT_EQ(SendMessage(a, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EXPECT_EQ(SendMessage(c, BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessage(x, BM_GETCHECK, 0, 0), BST_CHECKED);  // the other group kept its choice
  // Three clicks give three notifications. Button 11 loses its check when 13 is clicked, but that
  // reports nothing.
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{21, BN_CLICKED}, {11, BN_CLICKED}, {13, BN_CLICKED}}));
  // CheckRadioButton sets one in a range, without notifications.
  CheckRadioButton(parent, 11, 13, 12);
  EXPECT_EQ(IsDlgButtonChecked(parent, 12), static_cast<UINT>(BST_CHECKED));
  EXPECT_EQ(IsDlgButtonChecked(parent, 13), static_cast<UINT>(BST_UNCHECKED));
  // Id 21 is outside the range 11 to 13 given to CheckRadioButton, so its check stays.
  EXPECT_EQ(IsDlgButtonChecked(parent, 21), static_cast<UINT>(BST_CHECKED));
  EXPECT_TRUE(Notes().empty());
}

TEST_F(ControlsTest, EditFieldsNotifyChangesAndKeepTheirLimit) {
  HWND edit = Child("EDIT", "", ES_AUTOHSCROLL | WS_BORDER, 30, 10, 10, 200, 22);
  SetFocus(edit);
  // Discards what creation and the focus change reported, such as EN_SETFOCUS.
  Notes();
  Type(edit, "ab");
  EXPECT_EQ(Text(edit), "ab");
  // Each typed character reports EN_UPDATE and then EN_CHANGE, so "ab" gives two pairs in this
  // order.
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{30, EN_UPDATE}, {30, EN_CHANGE}, {30, EN_UPDATE}, {30, EN_CHANGE}}));
  // Setting the text notifies as well; setting it programmatically clears
  // the modified flag that typing set.
  EXPECT_TRUE(SendMessage(edit, EM_GETMODIFY, 0, 0));
  SetWindowText(edit, "hello");
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{30, EN_UPDATE}, {30, EN_CHANGE}}));
  EXPECT_FALSE(SendMessage(edit, EM_GETMODIFY, 0, 0));

  // The limit refuses what does not fit and says so.
  SendMessage(edit, EM_LIMITTEXT, 7, 0);
  EXPECT_EQ(SendMessage(edit, EM_GETLIMITTEXT, 0, 0), 7);
  // The caret goes behind the five characters of "hello". With a limit of 7 there is room for "!"
  // and "?", and "#" is the character refused.
  SendMessage(edit, EM_SETSEL, 5, 5);
  Type(edit, "!?#");
  EXPECT_EQ(Text(edit), "hello!?");
  std::vector<std::pair<int, int>> notes = Notes();
  ASSERT_FALSE(notes.empty());
  // Only the last notification is checked, because the two accepted characters report their
  // changes before the refusal.
  EXPECT_EQ(notes.back(), (std::pair<int, int>{30, EN_MAXTEXT}));

  // Selection, replacement and undo.
  SendMessage(edit, EM_SETSEL, 0, 5);
  DWORD start = 0, end = 0;
  SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 5u);
  // TRUE in wParam makes the replacement undoable, which the EM_UNDO below depends on. The text
  // goes from "hello!?" to "bye!?" and back.
  SendMessage(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>("bye"));
  EXPECT_EQ(Text(edit), "bye!?");
  EXPECT_TRUE(SendMessage(edit, EM_CANUNDO, 0, 0));
  SendMessage(edit, EM_UNDO, 0, 0);
  EXPECT_EQ(Text(edit), "hello!?");

  // Backspace and a read-only field.
  SendMessage(edit, EM_SETSEL, 7, 7);
  // Backspace arrives as a character and removes the one before the caret: at position 7 that is
  // the "?".
  Type(edit, "\b");
  EXPECT_EQ(Text(edit), "hello!");
  SendMessage(edit, EM_SETREADONLY, TRUE, 0);
  EXPECT_NE(GetWindowLongPtr(edit, GWL_STYLE) & ES_READONLY, 0);
  Notes();
  // A read-only field ignores inserted characters and backspace alike, and does so without a
  // notification. Programs can still set its text.
  Type(edit, "zz\b");
  EXPECT_EQ(Text(edit), "hello!");
  EXPECT_TRUE(Notes().empty());
}

// A double click selects the word under it and takes the focus, also when
// the field lost it after the first click.
TEST_F(ControlsTest, DoubleClickSelectsTheWordAndTakesTheFocus) {
  {
    HWND edit = Child("EDIT", "one two three", ES_AUTOHSCROLL, 32, 10, 10, 200, 22);
    HWND other = Child("BUTTON", "B", BS_PUSHBUTTON, 33, 10, 40, 80, 20);
    // The focus starts on another control, so the edit field can only have it afterwards by taking
    // it on the double click.
    SetFocus(other);
    const LONG x = 2;  // inside "one"
    SendMessage(edit, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, 8));
    EXPECT_EQ(GetFocus(), edit);
    // Both values start at 9, which is neither expected result, so the checks fail if EM_GETSEL
    // writes nothing.
    DWORD start = 9, end = 9;
    SendMessage(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    // The end is exclusive: 0 to 3 covers "one" without the space after it.
    EXPECT_EQ(end, 3u);
    DestroyWindow(edit);
    DestroyWindow(other);
  }
}

TEST_F(ControlsTest, CutCopyAndPasteGoThroughTheClipboard) {
  HWND edit = Child("EDIT", "one two", ES_AUTOHSCROLL, 31, 10, 10, 200, 22);
  // Characters 0 to 3 are "one " with its trailing space, so cutting them leaves "two".
  SendMessage(edit, EM_SETSEL, 0, 4);
  SendMessage(edit, WM_CUT, 0, 0);
  EXPECT_EQ(Text(edit), "two");
  ASSERT_TRUE(OpenClipboard(parent));
  HANDLE data = GetClipboardData(CF_TEXT);
  ASSERT_NE(data, nullptr);
  // The handle still belongs to the clipboard: it is locked for reading and unlocked, but not
  // freed.
  EXPECT_STREQ(static_cast<const char*>(GlobalLock(data)), "one ");
  GlobalUnlock(data);
  // The clipboard must be closed before WM_PASTE, because the edit field opens it for itself.
  CloseClipboard();
  // With the caret at 3, behind "two", the paste appends "one " and gives "twoone ".
  SendMessage(edit, EM_SETSEL, 3, 3);
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "twoone ");
  // A single-line field takes pasted text up to the first line break.
  ASSERT_TRUE(OpenClipboard(parent));
  EmptyClipboard();
  // SetClipboardData expects movable memory. The text needs 5 of the 16 bytes, counting its null.
  // Once the clipboard has accepted the block it owns it, so the test does not free it.
  HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, 16);
  std::strcpy(static_cast<char*>(GlobalLock(mem)), "x\r\ny");
  GlobalUnlock(mem);
  SetClipboardData(CF_TEXT, mem);
  CloseClipboard();
  SetWindowText(edit, "");
  SendMessage(edit, WM_PASTE, 0, 0);
  EXPECT_EQ(Text(edit), "x");
}

// Left, centred and right alignment of edit fields, for each line of a
// multi-line field as well: a right-aligned field's lines end at one place,
// and its text stays there with the caret after it.
TEST_F(ControlsTest, EditFieldLinesFollowTheirAlignment) {
  // EM_POSFROMCHAR packs x into the low word. The cast to SHORT keeps a position left of the
  // client area negative instead of turning it into a large number.
  auto x = [](HWND edit, int index) { return static_cast<SHORT>(LOWORD(SendMessage(edit, EM_POSFROMCHAR, index, 0))); };
  struct Case {
    DWORD style;
    int side;  // -1 left, 0 centred, 1 right
  } cases[] = {{ES_LEFT, -1}, {ES_CENTER, 0}, {ES_RIGHT, 1},
               {ES_MULTILINE | ES_LEFT, -1}, {ES_MULTILINE | ES_CENTER, 0}, {ES_MULTILINE | ES_RIGHT, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    HWND edit = Child("EDIT", "ab", c.style, 300, 10, 10, 200, 40);
    ASSERT_NE(edit, nullptr);
    RECT client;
    GetClientRect(edit, &client);
    // Index 2 is one past the last character of "ab", so its position is the right end of the
    // text.
    const int start = x(edit, 0), end = x(edit, 2);
    ASSERT_GT(end, start);
    const int before = start, after = client.right - end;
    if (c.side < 0) {
      EXPECT_LT(before, 10);
    }
    if (c.side > 0) {
      EXPECT_LT(after, 10);
    }
    if (c.side == 0) {
      // The free space need not divide evenly, so the two sides may differ by up to two pixels.
      EXPECT_LE(std::abs(before - after), 2);
    }
    SetFocus(edit);
    // Puts the caret behind the last character. In a right-aligned field that is the spot where
    // making room for the caret could push the text to the left.
    SendMessage(edit, EM_SETSEL, 2, 2);
    EXPECT_EQ(x(edit, 0), start) << "the caret at the end scrolled the text";
    if (c.style & ES_MULTILINE) {
      // The line break counts as two characters: "a" is 0, the break is 1 and 2, and "abcdef" runs
      // from 3 to 8. Positions 1 and 9 are thus the ends of the two lines, and 0 and 3 their
      // starts.
      SetWindowText(edit, "a\r\nabcdef");
      const int first = x(edit, 1), second = x(edit, 9);
      if (c.side < 0) {
        EXPECT_EQ(x(edit, 0), x(edit, 3));
      }
      if (c.side > 0) {
        EXPECT_EQ(first, second);
      }
      if (c.side == 0) {
        // Centred, the shorter first line begins further to the right than the longer second one.
        EXPECT_GT(x(edit, 0), x(edit, 3));
      }
    }
    DestroyWindow(edit);
  }
}

TEST_F(ControlsTest, MultilineEditFieldsCountAndCopyLines) {
  HWND edit = Child("EDIT", "first\r\nsecond line\r\n\r\nlast", ES_MULTILINE | ES_AUTOVSCROLL, 32, 10, 10, 300, 100);
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 4);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 1, 0), 7);
  EXPECT_EQ(SendMessage(edit, EM_LINEINDEX, 9, 0), -1);
  EXPECT_EQ(SendMessage(edit, EM_LINEFROMCHAR, 9, 0), 1);
  // EM_LINELENGTH takes a character index, not a line number. Index 7 lies in "second line", which
  // has 11 characters.
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, 7, 0), 11);
  char line[32];
  *reinterpret_cast<WORD*>(line) = 6;  // the buffer's size, in the first word
  LRESULT copied = SendMessage(edit, EM_GETLINE, 1, reinterpret_cast<LPARAM>(line));
  EXPECT_EQ(copied, 6);
  // EM_GETLINE does not write a terminating null, so the string is built from the length. The
  // buffer size of 6 cuts "second line" to "second".
  EXPECT_EQ(std::string(line, 6), "second");
  EXPECT_EQ(SendMessage(edit, EM_LINELENGTH, SendMessage(edit, EM_LINEINDEX, 2, 0), 0), 0);
  // Enter in a multiline field makes a new line.
  SendMessage(edit, EM_SETSEL, 5, 5);
  Type(edit, "\r");
  EXPECT_EQ(SendMessage(edit, EM_GETLINECOUNT, 0, 0), 5);
  // The text had 26 characters, and Enter inserts a carriage return and a line feed, which makes
  // 28.
  EXPECT_EQ(GetWindowTextLength(edit), 28);
}

TEST_F(ControlsTest, ListBoxesSortFindAndNotifyUserSelectionOnly) {
  HWND list = Child("LISTBOX", nullptr, LBS_NOTIFY | LBS_SORT | WS_VSCROLL, 40, 10, 10, 150, 120);
  for (const char* s : {"pear", "Apple", "banana", "apple pie", "cherry"})
    SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  const char* sorted[] = {"Apple", "apple pie", "banana", "cherry", "pear"};
  ASSERT_EQ(SendMessage(list, LB_GETCOUNT, 0, 0), 5);
  char buf[64];
  for (int i = 0; i < 5; ++i) {
    // LB_GETTEXT returns the length without the terminating null.
    EXPECT_EQ(SendMessage(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf)), static_cast<LRESULT>(std::strlen(sorted[i])));
    EXPECT_STREQ(buf, sorted[i]);
  }
  // One search: it begins at the item after start, so -1 begins at the top, and it wraps round at
  // the end of the list.
  struct Find {
    UINT msg;
    int start;
    const char* text;
    LRESULT found;
  };
  // With "app", start 0 looks at item 1 first and finds "apple pie", while start 1 passes 2, 3 and
  // 4 and wraps to "Apple" at 0. Case is ignored. LB_FINDSTRING accepts a prefix, while the exact
  // search needs the whole text and so rejects "app".
  const Find finds[] = {
      {LB_FINDSTRING, -1, "APP", 0},       {LB_FINDSTRING, 0, "app", 1},  // after start, wrapping
      {LB_FINDSTRING, 1, "app", 0},        {LB_FINDSTRINGEXACT, -1, "APPLE", 0},
      {LB_FINDSTRINGEXACT, -1, "app", LB_ERR}, {LB_FINDSTRING, -1, "kiwi", LB_ERR},
  };
  for (const Find& f : finds) {
    SCOPED_TRACE(f.text);
    EXPECT_EQ(SendMessage(list, f.msg, static_cast<WPARAM>(f.start), reinterpret_cast<LPARAM>(f.text)), f.found);
  }
  EXPECT_EQ(SendMessage(list, LB_GETTEXT, 9, reinterpret_cast<LPARAM>(buf)), LB_ERR);
  EXPECT_NE(SendMessage(list, LB_SETITEMDATA, 2, 77), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_SETITEMDATA, 9, 77), LB_ERR);
  EXPECT_EQ(SendMessage(list, LB_GETITEMDATA, 2, 0), 77);

  // LB_SETCURSEL selects without telling the parent; the user's choice does.
  Notes();
  EXPECT_EQ(SendMessage(list, LB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(Notes().empty());
  RECT item;
  // The rectangle is in client coordinates, as Click() expects, so the click hits item 3 whatever
  // the row height is.
  SendMessage(list, LB_GETITEMRECT, 3, reinterpret_cast<LPARAM>(&item));
  Click(list, item.left + 2, item.top + 1);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 3);
  std::vector<std::pair<int, int>> notes = Notes();
  // The click may bring other notifications as well, for instance for the focus, so this one is
  // searched for rather than compared with the whole list.
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::pair<int, int>{40, LBN_SELCHANGE}), notes.end());
  SetFocus(list);
  Notes();
  Press(VK_DOWN);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(Notes(), (std::vector<std::pair<int, int>>{{40, LBN_SELCHANGE}}));
  Press(VK_DOWN);  // already at the end: no change, no notification
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), 4);
  EXPECT_TRUE(Notes().empty());
  // Deleting the selected item leaves no selection.
  SendMessage(list, LB_DELETESTRING, 4, 0);
  EXPECT_EQ(SendMessage(list, LB_GETCURSEL, 0, 0), LB_ERR);
  // Four items are left, 0 to 3, so index 4 is now out of range.
  EXPECT_EQ(SendMessage(list, LB_DELETESTRING, 4, 0), LB_ERR);
}

TEST_F(ControlsTest, MultipleSelectionListBoxesReportTheirItems) {
  HWND list = Child("LISTBOX", nullptr, LBS_NOTIFY | LBS_EXTENDEDSEL, 41, 10, 10, 150, 120);
  for (const char* s : {"a", "b", "c", "d"}) SendMessage(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  // LB_SETSEL takes the flag in wParam and the index in lParam, the other way round from
  // LB_SETCURSEL, which has its index in wParam.
  SendMessage(list, LB_SETSEL, TRUE, 1);
  SendMessage(list, LB_SETSEL, TRUE, 3);
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 2);
  int items[4] = {-1, -1, -1, -1};
  // Returns how many indices it wrote, in ascending order; 4 is the capacity of the array in
  // items.
  EXPECT_EQ(SendMessage(list, LB_GETSELITEMS, 4, reinterpret_cast<LPARAM>(items)), 2);
  EXPECT_EQ(items[0], 1);
  EXPECT_EQ(items[1], 3);
  SendMessage(list, LB_SETSEL, FALSE, -1);  // -1: every item
  EXPECT_EQ(SendMessage(list, LB_GETSELCOUNT, 0, 0), 0);
  // A single-selection list box has no selection count.
  HWND single = Child("LISTBOX", nullptr, 0, 42, 200, 10, 150, 120);
  EXPECT_EQ(SendMessage(single, LB_GETSELCOUNT, 0, 0), LB_ERR);
}

TEST_F(ControlsTest, ComboBoxesNotifySelectionChangesMadeByTheUser) {
  HWND combo = Child("COMBOBOX", nullptr, CBS_DROPDOWNLIST, 50, 10, 10, 150, 200);
  // Without CBS_SORT the items keep this order: Low is 0, Medium 1 and High 2. Adding them selects
  // nothing.
  for (const char* s : {"Low", "Medium", "High"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), CB_ERR);
  Notes();
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 1, 0), 1);
  EXPECT_TRUE(Notes().empty());
  EXPECT_EQ(Text(combo), "Medium");
  // An index out of range is not just refused: it also clears the selection that was there.
  EXPECT_EQ(SendMessage(combo, CB_SETCURSEL, 7, 0), CB_ERR);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), -1);
  // Restores Medium, so that the Down key below has an item to move to, from 1 to 2.
  SendMessage(combo, CB_SETCURSEL, 1, 0);

  // Arrow keys on the closed list change the selection and notify.
  SetFocus(combo);
  Notes();
  Press(VK_DOWN);
  EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), 2);
  std::vector<std::pair<int, int>> notes = Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::pair<int, int>{50, CBN_SELCHANGE}), notes.end());
  char buf[32];
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 2, reinterpret_cast<LPARAM>(buf)), 4);
  EXPECT_STREQ(buf, "High");
  EXPECT_EQ(SendMessage(combo, CB_GETLBTEXT, 5, reinterpret_cast<LPARAM>(buf)), CB_ERR);
  // CB_SELECTSTRING matches a prefix without regard to case and selects what it finds, so "lo"
  // picks "Low". CB_FINDSTRINGEXACT below only searches, and needs the whole text.
  EXPECT_EQ(SendMessage(combo, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("lo")), 0);
  EXPECT_EQ(Text(combo), "Low");
  EXPECT_EQ(SendMessage(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("high")), 2);

  // A drop-down combo's edit field reports typing as CBN_EDITCHANGE.
  HWND drop = Child("COMBOBOX", nullptr, CBS_DROPDOWN, 51, 200, 10, 150, 200);
  SendMessage(drop, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("x"));
  // The edit field is a child of the combo box, not of the test's parent. What it reports goes to
  // the combo box, and the parent hears of it under the combo box's own id, 51.
  HWND edit = GetDlgItem(drop, ID_COMBOEDIT);
  ASSERT_NE(edit, nullptr);
  Notes();
  Type(edit, "q");
  notes = Notes();
  EXPECT_NE(std::find(notes.begin(), notes.end(), std::pair<int, int>{51, CBN_EDITCHANGE}), notes.end());
  EXPECT_EQ(Text(drop), "q");
}

TEST_F(ControlsTest, AComboBoxGivesItsScrollBarStylesToItsList) {
  // Templates give combo boxes WS_VSCROLL for their list: the field itself
  // has no scroll bar, so its client area is the whole field and the drop
  // button lies at its right edge.
  const DWORD types[] = {CBS_DROPDOWNLIST, CBS_DROPDOWN};
  for (DWORD type : types) {
    SCOPED_TRACE(type);
    HWND combo = Child("COMBOBOX", nullptr, type | WS_VSCROLL | WS_HSCROLL, 52, 10, 10, 150, 100);
    ASSERT_NE(combo, nullptr);
    RECT window, client;
    GetWindowRect(combo, &window);
    GetClientRect(combo, &client);
    // Equal sizes mean that no part of the field was set aside for a scroll bar or a border.
    EXPECT_EQ(client.right, window.right - window.left);
    EXPECT_EQ(client.bottom, window.bottom - window.top);
    EXPECT_EQ(GetWindowLongPtr(combo, GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
    DestroyWindow(combo);
  }
}

TEST_F(ControlsTest, ScrollInfoKeepsThePositionInRange) {
  HWND w = testwin::Make(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_HSCROLL, 0, 0, 200, 150, parent);
  // One request and the position it ends at. The position is held between min and max - page + 1,
  // or max when the page is 0.
  struct Case {
    int min, max;
    UINT page;
    int pos, expected;
  };
  // With 0 to 100 and page 10 the highest position is 91, so 95 becomes 91; with page 0 it is 100,
  // so 150 becomes 100. Page 30 on 10 to 20 would give -9, and there the minimum wins: the result
  // is 10.
  const Case cases[] = {
      {0, 100, 10, 50, 50}, {0, 100, 10, 95, 91}, {0, 100, 0, 150, 100},
      {0, 100, 10, -5, 0},  {10, 20, 30, 15, 10}, {-50, 50, 1, -60, -50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.min << ".." << c.max << " page " << c.page << " pos " << c.pos);
    SCROLLINFO si{sizeof si, SIF_ALL, c.min, c.max, c.page, c.pos, 0};
    // SetScrollInfo returns the position after the limits were applied, while SetScrollPos below
    // returns the one before the change.
    EXPECT_EQ(SetScrollInfo(w, SB_VERT, &si, TRUE), c.expected);
    SCROLLINFO out{sizeof out, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &out));
    EXPECT_EQ(out.nPos, c.expected);
    EXPECT_EQ(out.nMin, c.min);
    EXPECT_EQ(out.nMax, c.max);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), c.expected);
  }
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 100, 10, 20, 0};
  SetScrollInfo(w, SB_HORZ, &si, TRUE);
  EXPECT_EQ(SetScrollPos(w, SB_HORZ, 40, TRUE), 20);
  EXPECT_EQ(GetScrollPos(w, SB_HORZ), 40);
  // A range that leaves nothing to scroll hides the bar (and gives its space
  // back to the client area); SIF_DISABLENOSCROLL keeps it.
  RECT before;
  GetClientRect(w, &before);
  // The range 0 to 9 holds ten positions and the page shows ten, so nothing is left to scroll.
  SCROLLINFO none{sizeof none, SIF_RANGE | SIF_PAGE, 0, 9, 10, 0, 0};
  SetScrollInfo(w, SB_HORZ, &none, TRUE);
  EXPECT_EQ(GetWindowLongPtr(w, GWL_STYLE) & WS_HSCROLL, 0);
  RECT after;
  GetClientRect(w, &after);
  EXPECT_GT(after.bottom, before.bottom);
  none.fMask |= SIF_DISABLENOSCROLL;
  SetScrollInfo(w, SB_VERT, &none, TRUE);
  EXPECT_NE(GetWindowLongPtr(w, GWL_STYLE) & WS_VSCROLL, 0);
  // A bar hidden because of its range can be brought back explicitly, without changing the range.
  ShowScrollBar(w, SB_HORZ, TRUE);
  EXPECT_NE(GetWindowLongPtr(w, GWL_STYLE) & WS_HSCROLL, 0);
}

TEST_F(ControlsTest, ScrollBarControlsSendScrollCodesToTheirParent) {
  HWND bar = Child("SCROLLBAR", nullptr, SBS_VERT, 60, 10, 10, 16, 200);
  SCROLLINFO si{sizeof si, SIF_ALL, 0, 50, 10, 0, 0};
  // SB_CTL addresses a scroll bar that is a window of its own; SB_VERT and SB_HORZ mean the bars
  // in another window's frame.
  SetScrollInfo(bar, SB_CTL, &si, TRUE);
  SetFocus(bar);
  TheLog().all.clear();
  struct Case {
    int vk;
    WORD code;
  };
  const Case cases[] = {{VK_DOWN, SB_LINEDOWN}, {VK_UP, SB_LINEUP}, {VK_NEXT, SB_PAGEDOWN},
                        {VK_PRIOR, SB_PAGEUP},  {VK_HOME, SB_TOP},   {VK_END, SB_BOTTOM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    TheLog().all.clear();
    Press(c.vk);
    std::vector<WORD> codes;
    for (const testwin::Received& m : TheLog().all)
      if (m.msg == WM_VSCROLL && m.hwnd == parent) {
        // For a scroll bar control lParam holds its handle, which lets a parent with several bars
        // tell them apart.
        EXPECT_EQ(reinterpret_cast<HWND>(m.lParam), bar);
        codes.push_back(LOWORD(m.wParam));
      }
    // The key going down sends its scroll code and the key coming up sends SB_ENDSCROLL.
    EXPECT_EQ(codes, (std::vector<WORD>{c.code, SB_ENDSCROLL}));
  }
  // The control does not move itself: the parent decides the position.
  EXPECT_EQ(GetScrollPos(bar, SB_CTL), 0);
  // A click on the lower arrow: SB_LINEDOWN then SB_ENDSCROLL on release.
  TheLog().all.clear();
  // The bar is 16 wide and 200 high, so (8, 195) is in the middle of the arrow button at its lower
  // end.
  Click(bar, 8, 195);
  std::vector<WORD> codes;
  for (const testwin::Received& m : TheLog().all)
    if (m.msg == WM_VSCROLL && m.hwnd == parent) codes.push_back(LOWORD(m.wParam));
  // Only the first and the last code are fixed, which leaves room for repeats while the arrow is
  // held down.
  ASSERT_GE(codes.size(), 2u);
  EXPECT_EQ(codes.front(), SB_LINEDOWN);
  EXPECT_EQ(codes.back(), SB_ENDSCROLL);
}

}  // namespace

namespace {

// The rows of a window that hold dark (text) pixels, as bands of
// consecutive rows.
int DarkBands(HWND w) {
  RECT r{};
  GetClientRect(w, &r);
  HDC dc = GetDC(w);
  int bands = 0;
  bool inBand = false;
  // Three pixels are left out on each side, so that dark edges of the control are not taken for
  // text.
  for (int y = r.top + 3; y < r.bottom - 3; ++y) {
    bool dark = false;
    for (int x = r.left + 3; x < r.right - 3 && !dark; ++x) {
      const COLORREF c = GetPixel(dc, x, y);
      dark = GetRValue(c) < 80 && GetGValue(c) < 80 && GetBValue(c) < 80;
    }
    // A band is counted where a dark row follows a light one. Dark rows 10 to 16 and 23 to 29 with
    // light rows between give 2. A gap inside one letter, as below the dot of an "i", does not
    // split a band if another letter in the line is dark in those rows.
    if (dark && !inBand) ++bands;
    inBand = dark;
  }
  ReleaseDC(w, dc);
  return bands;
}

TEST_F(ControlsTest, APushLikeButtonShowsAMultiLineLabelOnItsLines) {
  HWND two = Child("BUTTON", "Folders\nSkins", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_MULTILINE, 70, 10, 10, 100, 44);
  HWND one = Child("BUTTON", "Folders", BS_AUTOCHECKBOX | BS_PUSHLIKE | BS_MULTILINE, 71, 120, 10, 100, 44);
  ASSERT_NE(two, nullptr);
  ASSERT_NE(one, nullptr);
  // The pixels are read back from the windows, so painting has to be finished before DarkBands()
  // runs.
  UpdateWindow(parent);
  Pump();
  EXPECT_EQ(DarkBands(two), 2);
  EXPECT_EQ(DarkBands(one), 1);
}

// The light pixels of a row of a window's face, between its edges.
int LightPixelsInRow(HWND w, int y) {
  RECT r{};
  GetClientRect(w, &r);
  HDC dc = GetDC(w);
  int light = 0;
  // Each comparison adds 1 when the pixel is exactly the highlight colour; similar shades do not
  // count.
  for (int x = r.left + 2; x < r.right - 2; ++x) light += GetPixel(dc, x, y) == GetSysColor(COLOR_3DHILIGHT);
  ReleaseDC(w, dc);
  return light;
}

// Checked, a push-like check box shows a face dithered with the light colour
// (every other pixel); unchecked or only held down, a plain face.
TEST_F(ControlsTest, ACheckedPushLikeButtonShowsADitheredFace) {
  // BS_CHECKBOX does not toggle itself, so BM_SETCHECK alone decides the state in this test.
  HWND button = Child("BUTTON", "Go", BS_CHECKBOX | BS_PUSHLIKE, 72, 10, 60, 100, 24);
  ASSERT_NE(button, nullptr);
  const int row = 4;  // above the label, inside the edges
  // For a button 100 wide this is 92, so the row must hold 46 to 49 light pixels.
  // LightPixelsInRow() looks at 96 columns: every other one gives 48, while a solid light face
  // would give 96 and a plain one 0.
  const int inside = 100 - 8;
  // The second unchecked pass shows that the dither goes away again with the check.
  for (const bool checked : {false, true, false}) {
    SendMessage(button, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    UpdateWindow(parent);
    Pump();
    const int light = LightPixelsInRow(button, row);
    if (checked) {
      EXPECT_GE(light, inside / 2) << "checked";
      EXPECT_LE(light, inside / 2 + 3) << "checked";
      EXPECT_GE(LightPixelsInRow(button, row + 1), inside / 2) << "the next row, shifted by one";
    } else {
      EXPECT_EQ(light, 0) << "unchecked";
    }
  }
  // Held down by the mouse, unchecked: sunk, not dithered.
  POINT at{50, 12};
  ClientToScreen(button, &at);
  host::user::MouseInput(WM_MOUSEMOVE, at, 0, 0);
  // The button stays down while the pixels are read, and the release follows only after the check.
  host::user::MouseInput(WM_LBUTTONDOWN, at, 0, 0);
  Pump();
  UpdateWindow(button);
  Pump();
  EXPECT_EQ(LightPixelsInRow(button, row), 0) << "held down";
  // Ends the press, so that neither the pressed button nor its mouse capture is left over when the
  // window is destroyed.
  host::user::MouseInput(WM_LBUTTONUP, at, 0, 0);
  Pump();
}

}  // namespace
