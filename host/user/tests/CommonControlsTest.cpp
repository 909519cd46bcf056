// The common controls: what they tell their parent (WM_HSCROLL/WM_VSCROLL
// codes, WM_NOTIFY notifications, WM_COMMAND) and how a parent's answer to
// a notification changes what they do.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Time.h"
#include "host/user/Paint.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/tests/TestWindows.h"

namespace {

using testwin::Pump;
using testwin::TheLog;

// One WM_NOTIFY as the parent received it. The values are copied out because the structure behind
// lParam belongs to the sender and need not outlive the call.
struct Note {
  UINT_PTR id;
  UINT code;
  int pos = 0, delta = 0;  // NMUPDOWN
  std::string text;        // what TTN_NEEDTEXT was answered with
};

// The parent window plays the application. Its handler records each WM_NOTIFY in notes and answers
// it according to veto, while scroll and command messages are left to the shared log. Tests clear
// notes or the log between steps so that each check sees the messages of one action.
class CommonControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheLog() = {};
    InitCommonControls();
    parent = testwin::Make(WS_OVERLAPPED | WS_VISIBLE, 0, 0, 600, 400);
    ASSERT_NE(parent, nullptr);
    SetActiveWindow(parent);
    TheLog().filter = [](UINT msg) { return msg == WM_HSCROLL || msg == WM_VSCROLL || msg == WM_COMMAND; };
    TheLog().handler = [this](HWND hwnd, UINT msg, WPARAM, LPARAM lParam, LRESULT* result) {
      if (msg != WM_NOTIFY || hwnd != parent) return false;
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lParam);
      Note n{hdr->idFrom, hdr->code, 0, 0, {}};
      // Just this code comes with an NMUPDOWN, so the cast has to wait until the code is known.
      if (hdr->code == UDN_DELTAPOS) {
        const NMUPDOWN* ud = reinterpret_cast<const NMUPDOWN*>(lParam);
        n.pos = ud->iPos;
        n.delta = ud->iDelta;
      }
      if (hdr->code == TTN_NEEDTEXT) {
        NMTTDISPINFO* info = reinterpret_cast<NMTTDISPINFO*>(lParam);
        std::strcpy(info->szText, "Tip text");
        n.text = info->szText;
      }
      // TRUE refuses a change for the notifications used with veto, UDN_DELTAPOS and
      // TCN_SELCHANGING. Those not named in veto get 0, which lets the control go on.
      notes.push_back(n);
      *result = veto == hdr->code ? TRUE : 0;
      return true;
    };
  }
  void TearDown() override {
    // The handler captures this fixture, so it is removed before DestroyWindow sends its last
    // messages.
    TheLog() = {};
    DestroyWindow(parent);
    Pump();
    // The tooltip test moves the clock forward; later tests must start from real time again.
    host::test::SetTickOffset(0);
  }
  // For a child window the menu argument carries the control's id, which comes back in WM_COMMAND
  // and in the idFrom of notifications.
  HWND Child(const char* cls, DWORD style, int id, int x, int y, int w, int h, const char* text = "") {
    return CreateWindowEx(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, y, w, h, parent,
                          reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
  }
  // The scroll messages the parent received: (code, position).
  std::vector<std::pair<WORD, WORD>> Scrolls(UINT msg) {
    // Empties the whole log, not just the messages it returns. Each call therefore reports what
    // arrived since the last one, and other logged messages have to be read before it.
    std::vector<std::pair<WORD, WORD>> r;
    for (const testwin::Received& m : TheLog().all)
      if (m.msg == msg && m.hwnd == parent) r.push_back({LOWORD(m.wParam), HIWORD(m.wParam)});
    TheLog().all.clear();
    return r;
  }
  std::vector<UINT> Codes() {
    std::vector<UINT> r;
    for (const Note& n : notes) r.push_back(n.code);
    return r;
  }
  // The key goes down and up through the input path, so it reaches whichever window has the focus;
  // callers set the focus first. Pump then delivers the queued messages before the test looks at
  // the results.
  static void Press(int vk) {
    host::user::KeyboardInput(vk, true, MapVirtualKey(static_cast<UINT>(vk), 0), false, 0, 0);
    host::user::KeyboardInput(vk, false, MapVirtualKey(static_cast<UINT>(vk), 0), false, 0, 0);
    Pump();
  }
  static void Click(HWND control, int x, int y) {
    POINT p{x, y};
    // Input takes screen points, as from a real mouse, so the control's own coordinates are
    // converted first.
    ClientToScreen(control, &p);
    host::user::MouseInput(WM_MOUSEMOVE, p, 0, 0);
    host::user::MouseInput(WM_LBUTTONDOWN, p, 0, 0);
    host::user::MouseInput(WM_LBUTTONUP, p, 0, 0);
    Pump();
  }
  HWND parent = nullptr;
  std::vector<Note> notes;
  // Zero refuses nothing.
  UINT veto = 0;  // the notification code the parent refuses
};

TEST_F(CommonControlsTest, TrackBarsReportKeysAsScrollCodesAndKeepTheirRange) {
  HWND bar = Child(TRACKBAR_CLASS, TBS_HORZ, 70, 10, 10, 200, 30);
  // The minimum travels in the low word and the maximum in the high word: 0 to 50.
  SendMessage(bar, TBM_SETRANGE, TRUE, MAKELONG(0, 50));
  SendMessage(bar, TBM_SETPAGESIZE, 0, 10);
  SendMessage(bar, TBM_SETPOS, TRUE, 20);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 20);
  EXPECT_TRUE(Scrolls(WM_HSCROLL).empty());  // setting the position tells nobody
  SetFocus(bar);
  struct Case {
    int vk;
    WORD code;
    int pos;
  };
  // The rows form one sequence, each starting where the previous one ended: 20, 21, 20, 30, 20,
  // 50, 50, 0. Reordering them changes the expected positions. A line is 1 by default and a page
  // is the 10 set above.
  const Case cases[] = {
      {VK_RIGHT, TB_LINEDOWN, 21}, {VK_LEFT, TB_LINEUP, 20}, {VK_NEXT, TB_PAGEDOWN, 30},
      {VK_PRIOR, TB_PAGEUP, 20},   {VK_END, TB_BOTTOM, 50},  {VK_RIGHT, TB_LINEDOWN, 50},  // stays at the end
      {VK_HOME, TB_TOP, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vk);
    Press(c.vk);
    EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), c.pos);
    std::vector<std::pair<WORD, WORD>> s = Scrolls(WM_HSCROLL);
    // One message for the press and one for the release, even when the position could not move.
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].first, c.code);
    EXPECT_EQ(s[1].first, TB_ENDTRACK);  // when the key is released
  }
  // Positions outside the range are clamped; the range may shrink under it.
  SendMessage(bar, TBM_SETPOS, TRUE, 99);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 50);
  SendMessage(bar, TBM_SETRANGEMAX, TRUE, 40);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 40);
  SendMessage(bar, TBM_SETPOS, TRUE, -3);
  EXPECT_EQ(SendMessage(bar, TBM_GETPOS, 0, 0), 0);
  // A vertical bar talks through WM_VSCROLL.
  HWND vbar = Child(TRACKBAR_CLASS, TBS_VERT, 71, 300, 10, 30, 200);
  SetFocus(vbar);
  // Throws away what creating and focusing the bar may have logged, so the first entry below comes
  // from the key.
  Scrolls(WM_VSCROLL);
  Press(VK_DOWN);
  std::vector<std::pair<WORD, WORD>> s = Scrolls(WM_VSCROLL);
  ASSERT_FALSE(s.empty());
  EXPECT_EQ(s[0].first, TB_LINEDOWN);
}

TEST_F(CommonControlsTest, UpDownAsksTheParentFirstAndKeepsItsBuddyInStep) {
  HWND edit = Child("EDIT", ES_AUTOHSCROLL, 80, 10, 10, 60, 22, "5");
  // The last three numbers are the upper end, the lower end and the start: 10, 0 and 5. With an
  // upper end above the lower one, "up" adds.
  HWND ud = CreateUpDownControl(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 0, 0, 16, 22, parent, 81, nullptr,
                                edit, 10, 0, 5);
  ASSERT_NE(ud, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(ud, UDM_GETBUDDY, 0, 0)), edit);
  EXPECT_EQ(SendMessage(ud, UDM_GETRANGE, 0, 0), MAKELONG(10, 0));  // upper in the low word
  RECT r;
  GetClientRect(ud, &r);
  // The upper half is "up": a step of +1 after the parent agreed.
  Click(ud, r.right / 2, 2);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].code, UDN_DELTAPOS);
  // The parent is asked before the step, so it sees the old position 5 and the change of +1; the 6
  // appears in the buddy once it has agreed.
  EXPECT_EQ(notes[0].pos, 5);
  EXPECT_EQ(notes[0].delta, 1);
  char text[16];
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "6");
  std::vector<std::pair<WORD, WORD>> s = Scrolls(WM_VSCROLL);
  ASSERT_EQ(s.size(), 2u);
  // By the time the parent hears the scroll message the step is done, so it carries the new
  // position, 6.
  EXPECT_EQ(s[0], (std::pair<WORD, WORD>{SB_THUMBPOSITION, 6}));
  EXPECT_EQ(s[1].first, SB_ENDSCROLL);

  // A refusal leaves everything as it was.
  veto = UDN_DELTAPOS;
  notes.clear();
  // The lower half asks for a step down. The parent is still asked once, but neither the position
  // nor the text may change.
  Click(ud, r.right / 2, r.bottom - 2);
  EXPECT_EQ(notes.size(), 1u);
  EXPECT_EQ(SendMessage(ud, UDM_GETPOS, 0, 0), 6);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "6");
  veto = 0;

  // The buddy's text is read back: a typed value is where the next step starts,
  // and steps stop at the range's end. Arrow keys in the buddy step too.
  SetWindowText(edit, "10");
  SetFocus(edit);
  // The edit has the focus, and UDS_ARROWKEYS passes its arrow keys on. Starting from the typed
  // 10, the top of the range, "up" stays at 10 and "down" gives 9.
  Press(VK_UP);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "10");
  Press(VK_DOWN);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "9");
  SetWindowText(edit, "x");
  EXPECT_NE(HIWORD(SendMessage(ud, UDM_GETPOS, 0, 0)), 0);  // not a number: the error flag
  // Thousands are separated unless UDS_NOTHOUSANDS.
  SendMessage(ud, UDM_SETRANGE32, 0, 5000);
  SendMessage(ud, UDM_SETPOS32, 0, 1234);
  GetWindowText(edit, text, sizeof text);
  EXPECT_STREQ(text, "1,234");

  // Without a range set the range is 100 to 0: "up" counts down.
  HWND plain = Child(UPDOWN_CLASS, UDS_WRAP, 82, 200, 10, 16, 30);
  // The upper end is 0 and the lower end 100, packed with the upper end in the low word.
  EXPECT_EQ(SendMessage(plain, UDM_GETRANGE, 0, 0), MAKELONG(0, 100));
  SendMessage(plain, UDM_SETRANGE32, 0, 3);
  // Starts at the top so that the next step up has to leave the range 0 to 3.
  SendMessage(plain, UDM_SETPOS32, 0, 3);
  notes.clear();
  GetClientRect(plain, &r);
  Click(plain, r.right / 2, 2);  // past the top: wraps to the bottom
  EXPECT_EQ(SendMessage(plain, UDM_GETPOS32, 0, 0), 0);
}

TEST_F(CommonControlsTest, ProgressBarsReturnThePreviousPositionAndStartOverPastTheEnd) {
  HWND bar = Child(PROGRESS_CLASS, 0, 90, 10, 10, 200, 20);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, TRUE, 0), 0);
  EXPECT_EQ(SendMessage(bar, PBM_GETRANGE, FALSE, 0), 100);
  // The reply packs the old low end into the low word and the old high end into the high word.
  EXPECT_EQ(SendMessage(bar, PBM_SETRANGE32, 10, 50), MAKELONG(0, 100));  // the old range
  // The bar stood at 0, outside the new range of 10 to 50, and was moved to 10. PBM_SETPOS returns
  // that earlier value and then sets 20.
  EXPECT_EQ(SendMessage(bar, PBM_SETPOS, 20, 0), 10);  // a new range starts at its low end
  // Returns the previous step, which is 10 by default; the steps below use 15.
  EXPECT_EQ(SendMessage(bar, PBM_SETSTEP, 15, 0), 10);
  struct Case {
    UINT msg;
    WPARAM arg;
    LRESULT previous;
    int now;
  };
  // Each row goes on from the position the row before it left. A step wraps: 50 + 15 = 65 is 15
  // past the end, so the bar continues at 10 + 15 = 25. PBM_DELTAPOS and PBM_SETPOS clamp instead:
  // 25 + 100 stops at 50, and -7 becomes 10.
  const Case cases[] = {
      {PBM_STEPIT, 0, 20, 35}, {PBM_STEPIT, 0, 35, 50}, {PBM_STEPIT, 0, 50, 25},  // 65 is 15 past the end
      {PBM_DELTAPOS, 100, 25, 50},  {PBM_SETPOS, static_cast<WPARAM>(-7), 50, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.msg);
    EXPECT_EQ(SendMessage(bar, c.msg, c.arg, 0), c.previous);
    EXPECT_EQ(SendMessage(bar, PBM_GETPOS, 0, 0), c.now);
  }
  PBRANGE range{};
  SendMessage(bar, PBM_GETRANGE, TRUE, reinterpret_cast<LPARAM>(&range));
  EXPECT_EQ(range.iLow, 10);
  EXPECT_EQ(range.iHigh, 50);
}

TEST_F(CommonControlsTest, StatusBarsKeepPartsAndTextsAtTheBottomOfTheirParent) {
  HWND status = CreateStatusWindow(WS_CHILD | WS_VISIBLE, "Ready", parent, 100);
  ASSERT_NE(status, nullptr);
  RECT pc, sr;
  GetClientRect(parent, &pc);
  GetWindowRect(status, &sr);
  // Window rectangles are in screen coordinates, so the corner is moved into the parent's client
  // area before the two edges are compared.
  POINT bottomRight{sr.right, sr.bottom};
  ScreenToClient(parent, &bottomRight);
  EXPECT_EQ(bottomRight.y, pc.bottom);
  EXPECT_EQ(bottomRight.x, pc.right);

  // The numbers are right edges, not widths, and -1 runs the last part to the end of the bar.
  int parts[3] = {100, 250, -1};
  EXPECT_TRUE(SendMessage(status, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(parts)));
  int back[4] = {};
  // There is room for four edges but the bar has three parts; the result is the true number of
  // parts. The -1 comes back as it was set, not as a pixel position.
  EXPECT_EQ(SendMessage(status, SB_GETPARTS, 4, reinterpret_cast<LPARAM>(back)), 3);
  EXPECT_EQ(back[0], 100);
  EXPECT_EQ(back[2], -1);
  // One argument carries both the part, in its low byte, and the way the part is drawn.
  EXPECT_TRUE(SendMessage(status, SB_SETTEXT, 1 | SBT_NOBORDERS, reinterpret_cast<LPARAM>("Line 4")));
  char text[32] = {};
  LRESULT r = SendMessage(status, SB_GETTEXT, 1, reinterpret_cast<LPARAM>(text));
  EXPECT_EQ(LOWORD(r), 6);
  EXPECT_EQ(HIWORD(r), SBT_NOBORDERS);  // the drawing type comes back in the high word
  EXPECT_STREQ(text, "Line 4");
  EXPECT_EQ(LOWORD(SendMessage(status, SB_GETTEXTLENGTH, 0, 0)), 5);  // "Ready" stayed in part 0
  // There is no part 7, and the text is refused.
  EXPECT_FALSE(SendMessage(status, SB_SETTEXT, 7, reinterpret_cast<LPARAM>("x")));
  RECT part;
  ASSERT_TRUE(SendMessage(status, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part)));
  EXPECT_EQ(part.right, 250);

  // The parent's WM_SIZE passed on keeps the bar at the bottom.
  SetWindowPos(parent, nullptr, 0, 0, 400, 300, SWP_NOMOVE | SWP_NOZORDER);
  // The size in the message is zero, so the bar has to measure its parent itself.
  SendMessage(status, WM_SIZE, 0, 0);
  GetClientRect(parent, &pc);
  GetWindowRect(status, &sr);
  bottomRight = POINT{sr.right, sr.bottom};
  ScreenToClient(parent, &bottomRight);
  EXPECT_EQ(bottomRight.y, pc.bottom);
  EXPECT_EQ(bottomRight.x, pc.right);
  // Simple mode shows one text of its own.
  SendMessage(status, SB_SIMPLE, TRUE, 0);
  EXPECT_TRUE(SendMessage(status, SB_ISSIMPLE, 0, 0));
}

TEST_F(CommonControlsTest, ToolbarButtonsSendCommandsAndCheckGroupsAreExclusive) {
  // The fields used are picture, command, state and style. The separator has no command but takes
  // up an index like a button, so command 303 is at index 3.
  TBBUTTON buttons[] = {
      {0, 301, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0},
      {0, 0, 0, TBSTYLE_SEP, {}, 0, 0},
      {1, 302, TBSTATE_ENABLED | TBSTATE_CHECKED, TBSTYLE_CHECKGROUP, {}, 0, 0},
      {2, 303, TBSTATE_ENABLED, TBSTYLE_CHECKGROUP, {}, 0, 0},
      {3, 304, TBSTATE_ENABLED, TBSTYLE_CHECK, {}, 0, 0},
      {4, 305, 0, TBSTYLE_BUTTON, {}, 0, 0},  // disabled
  };
  HWND tb = CreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | CCS_TOP, 300, 5, nullptr, 0, buttons, 6, 16, 16, 16, 16,
                            sizeof(TBBUTTON));
  ASSERT_NE(tb, nullptr);
  EXPECT_EQ(SendMessage(tb, TB_BUTTONCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessage(tb, TB_COMMANDTOINDEX, 303, 0), 3);
  // Finds the button's rectangle through its command, clicks its middle and returns the commands
  // the parent got. The log is emptied first, so earlier clicks do not count.
  auto clickCommand = [&](int id) {
    RECT r;
    SendMessage(tb, TB_GETITEMRECT, SendMessage(tb, TB_COMMANDTOINDEX, id, 0), reinterpret_cast<LPARAM>(&r));
    TheLog().all.clear();
    Click(tb, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
    std::vector<WORD> ids;
    for (const testwin::Received& m : TheLog().all)
      if (m.msg == WM_COMMAND && m.hwnd == parent) ids.push_back(LOWORD(m.wParam));
    return ids;
  };
  EXPECT_EQ(clickCommand(301), std::vector<WORD>{301});
  EXPECT_EQ(clickCommand(303), std::vector<WORD>{303});
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 303, 0));
  // Checking 303 released 302, its neighbour in the same group.
  EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONCHECKED, 302, 0));
  EXPECT_EQ(clickCommand(303), std::vector<WORD>{303});  // a checked group button stays checked
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 303, 0));
  EXPECT_EQ(clickCommand(304), std::vector<WORD>{304});
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 304, 0));
  EXPECT_EQ(clickCommand(304), std::vector<WORD>{304});  // a lone check button toggles
  EXPECT_FALSE(SendMessage(tb, TB_ISBUTTONCHECKED, 304, 0));
  EXPECT_TRUE(clickCommand(305).empty());
  SendMessage(tb, TB_ENABLEBUTTON, 305, TRUE);
  EXPECT_EQ(clickCommand(305), std::vector<WORD>{305});
  // TB_CHECKBUTTON sets the state without a command.
  TheLog().all.clear();
  EXPECT_TRUE(SendMessage(tb, TB_CHECKBUTTON, 304, TRUE));
  EXPECT_TRUE(SendMessage(tb, TB_ISBUTTONCHECKED, 304, 0));
  EXPECT_EQ(TheLog().Count(WM_COMMAND, parent), 0);
  // -1 tells an unknown command apart from a disabled button, which gives 0.
  EXPECT_EQ(SendMessage(tb, TB_ISBUTTONENABLED, 999, 0), -1);
}

TEST_F(CommonControlsTest, ADisabledButtonKeepsTheShapeOfItsPicture) {
  // One 16 x 16 picture on the face: a dark square in its top left
  // corner, a light square, and a dark dot in its bottom right corner.
  HDC screen = GetDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 16, 16);
  HDC mem = CreateCompatibleDC(screen);
  HGDIOBJ old = SelectObject(mem, bitmap);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      COLORREF c = GetSysColor(COLOR_3DFACE);
      if (x < 6 && y < 6) c = RGB(0, 0, 160);
      if (x >= 8 && x < 12 && y >= 8 && y < 12) c = RGB(250, 230, 120);
      if (x == 15 && y == 15) c = RGB(0, 0, 0);
      SetPixelV(mem, x, y, c);
    }
  // The bitmap must leave this context before the toolbar uses it, since a bitmap can be selected
  // into just one context at a time.
  SelectObject(mem, old);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  TBBUTTON buttons[] = {{0, 301, TBSTATE_ENABLED, TBSTYLE_BUTTON, {}, 0, 0}, {0, 302, 0, TBSTYLE_BUTTON, {}, 0, 0}};
  HWND tb = CreateToolbarEx(parent, WS_CHILD | WS_VISIBLE | CCS_TOP | TBSTYLE_FLAT, 300, 0, nullptr, 0, buttons, 2, 23,
                            22, 16, 16, sizeof(TBBUTTON));
  ASSERT_NE(tb, nullptr);
  // With a null instance the second field is a bitmap handle, not a resource number.
  TBADDBITMAP add{nullptr, reinterpret_cast<UINT_PTR>(bitmap)};
  ASSERT_EQ(SendMessage(tb, TB_ADDBITMAP, 1, reinterpret_cast<LPARAM>(&add)), 0);
  InvalidateRect(tb, nullptr, TRUE);
  // Paints at once, so that the pixels read below are already there.
  UpdateWindow(tb);
  // Where each button shows its picture (its top left corner).
  auto origin = [&](int id) {
    RECT r;
    SendMessage(tb, TB_GETITEMRECT, SendMessage(tb, TB_COMMANDTOINDEX, id, 0), reinterpret_cast<LPARAM>(&r));
    // The picture is centred in its button: in a rectangle of 23 by 22 both margins are (23 - 16)
    // / 2 = 3 and (22 - 16) / 2 = 3.
    return POINT{r.left + (r.right - r.left - 16) / 2, r.top + (r.bottom - r.top - 16) / 2};
  };
  // A COLORREF keeps red in its lowest byte, while the pixels read back have red highest, so the
  // system colours are turned round before comparing. RGB(0, 0, 160) is 0x0000A0 in that form.
  auto rgb = [](COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); };
  const uint32_t face = rgb(GetSysColor(COLOR_3DFACE)), shadow = rgb(GetSysColor(COLOR_3DSHADOW)),
                 light = rgb(GetSysColor(COLOR_3DHILIGHT));
  auto at = [&](POINT o, int x, int y) { return host::test::WindowPixel(tb, o.x + x, o.y + y); };
  const POINT on = origin(301), off = origin(302);
  EXPECT_EQ(at(on, 0, 0), 0x0000A0u);
  EXPECT_EQ(at(on, 5, 5), 0x0000A0u);
  EXPECT_EQ(at(on, 6, 6), face);
  EXPECT_EQ(at(on, 8, 8), 0xFAE678u);
  EXPECT_EQ(at(on, 15, 15), 0u);
  // Disabled: the dark parts in the shadow colour with a highlight below
  // and right of them; the light square gone into the face.
  EXPECT_EQ(at(off, 0, 0), shadow);
  EXPECT_EQ(at(off, 5, 5), shadow);
  // The highlight of this corner dot would fall at 16,16, outside the picture.
  EXPECT_EQ(at(off, 15, 15), shadow);
  // The highlight is the dark shape moved one pixel right and down, showing where the shape itself
  // does not cover it. So 6,3 comes from 5,2 and 6,6 from the corner 5,5.
  EXPECT_EQ(at(off, 6, 3), light);
  EXPECT_EQ(at(off, 3, 6), light);
  EXPECT_EQ(at(off, 6, 6), light);
  EXPECT_EQ(at(off, 6, 1), light);
  EXPECT_EQ(at(off, 1, 6), light);
  // One pixel further there is no highlight: 7,6 would need a dark pixel at 6,5, and the square
  // ends at 5.
  EXPECT_EQ(at(off, 7, 6), face);
  EXPECT_EQ(at(off, 7, 7), face);
  EXPECT_EQ(at(off, 8, 8), face);
  EXPECT_EQ(at(off, 14, 14), face);
  // The toolbar goes first, as it was given the bitmap's handle and not a copy.
  DestroyWindow(tb);
  DeleteObject(bitmap);
}

TEST_F(CommonControlsTest, ToolTipsAskForTheirTextWhenTheMouseRestsOnATool) {
  HWND target = testwin::Make(WS_CHILD | WS_VISIBLE, 50, 50, 100, 40, parent, 400);
  HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, parent,
                            nullptr, nullptr, nullptr);
  ASSERT_NE(tip, nullptr);
  TOOLINFO ti{};
  ti.cbSize = sizeof ti;
  // The tool is named by its window handle in uId, so no rectangle is needed to say where it is.
  ti.uFlags = TTF_IDISHWND;
  ti.hwnd = parent;
  ti.uId = reinterpret_cast<UINT_PTR>(target);
  // No text is stored; the tip has to ask the parent with TTN_NEEDTEXT when it is about to show.
  ti.lpszText = LPSTR_TEXTCALLBACK;
  ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOL, 0, reinterpret_cast<LPARAM>(&ti)));
  EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
  const LRESULT initial = SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0);
  EXPECT_EQ(initial, static_cast<LRESULT>(GetDoubleClickTime()));

  POINT at{10, 10};
  ClientToScreen(target, &at);
  // A tooltip does not see its tool's mouse messages by itself, so the test builds one and relays
  // it.
  MSG move{target, WM_MOUSEMOVE, 0, MAKELPARAM(10, 10), GetTickCount(), at};
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&move));
  Pump();
  EXPECT_TRUE(notes.empty());  // not yet: the mouse must rest a while
  EXPECT_FALSE(IsWindowVisible(tip));
  // Moves the clock just past the delay instead of sleeping, and Pump then lets the due timer run.
  host::test::SetTickOffset(initial + 20);
  Pump();
  ASSERT_GE(notes.size(), 2u);
  // The text has to be asked for before the tip is shown, since its size depends on it.
  EXPECT_EQ(notes[0].code, TTN_NEEDTEXT);
  EXPECT_EQ(notes[0].id, reinterpret_cast<UINT_PTR>(target));
  EXPECT_EQ(notes[1].code, TTN_SHOW);
  EXPECT_TRUE(IsWindowVisible(tip));
  // A click hides it.
  notes.clear();
  MSG down{target, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 10), GetTickCount(), at};
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&down));
  EXPECT_EQ(Codes(), std::vector<UINT>{TTN_POP});
  EXPECT_FALSE(IsWindowVisible(tip));
  // Away from every tool nothing is asked.
  notes.clear();
  // The tool covers 50 to 150 across and 50 to 90 down in the parent, so 300,300 is well outside.
  POINT off{300, 300};
  ClientToScreen(parent, &off);
  MSG away{parent, WM_MOUSEMOVE, 0, MAKELPARAM(300, 300), GetTickCount(), off};
  SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&away));
  // The clock stood at initial + 20, so this moves it on by initial + 80, more than another full
  // delay. A tip wrongly started by the last move would have shown by now.
  host::test::SetTickOffset(2 * initial + 100);
  Pump();
  EXPECT_TRUE(notes.empty());
}

TEST_F(CommonControlsTest, TabControlsLetTheParentRefuseAChange) {
  HWND tab = Child(WC_TABCONTROL, 0, 500, 10, 10, 400, 200);
  for (const char* name : {"General", "Audio", "MIDI"}) {
    TCITEM item{TCIF_TEXT, 0, 0, const_cast<char*>(name), 0, -1, 0};
    // Inserting at the current count appends, which keeps the tabs in the order of the list.
    SendMessage(tab, TCM_INSERTITEM, SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
  // The first tab becomes the selected one without a click.
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
  auto clickTab = [&](int index) {
    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, index, reinterpret_cast<LPARAM>(&r));
    Click(tab, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
  };
  clickTab(2);
  // The parent is asked while the old tab is still selected and told once the new one is. A
  // refusal therefore stops the second notification, as the next click shows.
  EXPECT_EQ(Codes(), (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  notes.clear();
  veto = TCN_SELCHANGING;
  clickTab(1);
  EXPECT_EQ(Codes(), std::vector<UINT>{TCN_SELCHANGING});
  EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
  veto = 0;
  notes.clear();
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 0, 0), 2);  // the previous selection, no notifications
  EXPECT_TRUE(notes.empty());
  // There is no tab 9.
  EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 9, 0), -1);
  char buf[16];
  // The caller supplies the buffer and its size; the control copies the text into it.
  TCITEM get{TCIF_TEXT, 0, 0, buf, sizeof buf, 0, 0};
  ASSERT_TRUE(SendMessage(tab, TCM_GETITEM, 1, reinterpret_cast<LPARAM>(&get)));
  EXPECT_STREQ(buf, "Audio");
  // The display area lies inside the control, below the tabs.
  RECT area{0, 0, 400, 200};
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&area));
  EXPECT_GT(area.top, 0);
  EXPECT_LT(area.bottom, 200);
}

// Property sheet pages: what each page was told, and whether it refuses.
struct PageLog {
  // In order of arrival, so the tests can check the sequence as well as the codes.
  std::vector<UINT> codes;
  bool refuseKill = false;
};

// The page's own PROPSHEETPAGE arrives with WM_INITDIALOG, and its lParam points to the test's
// log. It is kept in the window so that later notifications find the right log; until then log is
// null and nothing is recorded.
INT_PTR CALLBACK PageProc(HWND page, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    SetWindowLongPtr(page, DWLP_USER, reinterpret_cast<const PROPSHEETPAGE*>(lParam)->lParam);
    return TRUE;
  }
  if (msg != WM_NOTIFY) return FALSE;
  auto* log = reinterpret_cast<PageLog*>(GetWindowLongPtr(page, DWLP_USER));
  UINT code = reinterpret_cast<const NMHDR*>(lParam)->code;
  if (log) log->codes.push_back(code);
  LRESULT result = PSNRET_NOERROR;
  if (code == PSN_KILLACTIVE && log && log->refuseKill) result = TRUE;
  // A dialog procedure's return value says only that the message was handled, so the real answer
  // goes here. It is written for each notification, or the refusal of one would linger as the
  // answer to the next.
  SetWindowLongPtr(page, DWLP_MSGRESULT, result);
  return TRUE;
}

// Two pages share one empty template and one procedure, and differ in their title and the log they
// write to. The sheet is modal, so scripts are queued before PropertySheet is called.
class PropertySheetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    static const BYTE* tmpl = [] {
      // A page template: an empty dialog 150 x 80 units.
      static DLGTEMPLATE t{static_cast<DWORD>(WS_CHILD | DS_CONTROL), 0, 0, 0, 0, 150, 80};
      // The six zero bytes after the header are three empty words: no menu, the default window
      // class and no title. The template is static because the pages keep a pointer to it.
      static BYTE bytes[sizeof t + 6] = {};
      std::memcpy(bytes, &t, sizeof t);
      return bytes;
    }();
    for (int i = 0; i < 2; ++i) {
      pages[i] = PROPSHEETPAGE{};
      pages[i].dwSize = sizeof(PROPSHEETPAGE);
      pages[i].dwFlags = PSP_DLGINDIRECT | PSP_USETITLE;
      pages[i].pResource = tmpl;
      pages[i].pszTitle = i == 0 ? "One" : "Two";
      pages[i].pfnDlgProc = PageProc;
      pages[i].lParam = reinterpret_cast<LPARAM>(&logs[i]);
    }
    header = PROPSHEETHEADER{};
    header.dwSize = sizeof header;
    header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
    header.pszCaption = "Options";
    header.nPages = 2;
    header.ppsp = pages;
  }
  void TearDown() override { host::test::ResetScripts(); }
  PROPSHEETPAGE pages[2];
  PageLog logs[2];
  PROPSHEETHEADER header;
};

TEST_F(PropertySheetTest, OkAppliesEveryCreatedPageAndCancelResetsThem) {
  host::test::PushDialogScript(0, [](HWND sheet) {
    SendMessage(sheet, PSM_SETCURSEL, 1, 0);  // creates the second page
    host::test::ClickButton(sheet, IDOK);
  });
  // A positive result means the changes were accepted, 0 that the sheet was cancelled.
  EXPECT_GT(PropertySheet(&header), 0);
  // The first page was left (KILLACTIVE), the second one was current at OK.
  EXPECT_EQ(logs[0].codes, (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));
  // OK asks the current page whether it may be left before applying, so a page can still stop it
  // there.
  EXPECT_EQ(logs[1].codes, (std::vector<UINT>{PSN_SETACTIVE, PSN_KILLACTIVE, PSN_APPLY}));

  // Emptied in place, since the pages still point to these two logs.
  logs[0] = {};
  logs[1] = {};
  host::test::PushDialogScript(0, [](HWND sheet) { host::test::ClickButton(sheet, IDCANCEL); });
  EXPECT_EQ(PropertySheet(&header), 0);
  // Cancel asks with PSN_QUERYCANCEL instead of PSN_KILLACTIVE, then resets.
  EXPECT_EQ(logs[0].codes, (std::vector<UINT>{PSN_SETACTIVE, PSN_QUERYCANCEL, PSN_RESET}));
  EXPECT_TRUE(logs[1].codes.empty());  // never shown, never created
}

TEST_F(PropertySheetTest, TheSheetShowsItsTabsAndButtons) {
  std::vector<int> hidden;
  host::test::PushDialogScript(0, [&](HWND sheet) {
    // Visibility can be checked only while the sheet is open, so the script collects the ids that
    // fail and the test reports them afterwards.
    for (int id : {static_cast<int>(ID_PSTABCONTROL), static_cast<int>(IDOK), static_cast<int>(IDCANCEL)})
      if (!IsWindowVisible(GetDlgItem(sheet, id))) hidden.push_back(id);
    host::test::ClickButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheet(&header), 0);
  EXPECT_TRUE(hidden.empty()) << hidden.size() << " controls hidden";
}

TEST_F(PropertySheetTest, APageThatRefusesToBeLeftKeepsTheSheetOpen) {
  logs[0].refuseKill = true;
  int selectionAfterRefusal = -1;
  host::test::PushDialogScript(0, [&](HWND sheet) {
    HWND tab = reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETTABCONTROL, 0, 0));
    SendMessage(sheet, PSM_SETCURSEL, 1, 0);
    // The tab control must stay on the first page too, or it would show a page that is not the
    // current one.
    selectionAfterRefusal = static_cast<int>(SendMessage(tab, TCM_GETCURSEL, 0, 0));
    host::test::ClickButton(sheet, IDOK);  // refused as well: the sheet stays
    EXPECT_TRUE(IsWindowVisible(sheet));
    // Cancel does not ask PSN_KILLACTIVE, so it still closes the sheet; without it PropertySheet
    // would not return.
    host::test::ClickButton(sheet, IDCANCEL);
  });
  EXPECT_EQ(PropertySheet(&header), 0);
  EXPECT_EQ(selectionAfterRefusal, 0);
  // A refused OK must not apply anything on the page that refused.
  EXPECT_EQ(std::count(logs[0].codes.begin(), logs[0].codes.end(), PSN_APPLY), 0);
  EXPECT_EQ(logs[0].codes.back(), PSN_RESET);
}

}  // namespace
