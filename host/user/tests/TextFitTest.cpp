// A dialog's controls grow into the free room beside them until their
// texts fit, and no further than the next control, their group box or the
// dialog's edge; what still does not fit is reported as cut.
#include <gtest/gtest.h>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Resources.h"
#include "host/user/TextFit.h"
#include "host/user/Window.h"

namespace {

constexpr int kDialog = 701;
enum { kFree = 10, kBlocked, kBlocker, kGroup, kBoxed, kRight, kReadOnly, kShort, kWrapped };

void RegisterFitDialog() {
  host::DialogResource d;
  d.id = kDialog;
  d.style = DS_SETFONT | WS_POPUP | WS_CAPTION;
  d.cx = 200;
  d.cy = 120;
  d.caption = "Fit";
  d.font = "MS Sans Serif";
  d.pointSize = 8;
  d.items = {
      {"BUTTON", "A check box whose label needs room", kFree, 5, 5, 30, 10, BS_AUTOCHECKBOX | WS_VISIBLE},
      {"STATIC", "A label held back by a button", kBlocked, 5, 20, 30, 10, SS_LEFT | WS_VISIBLE},
      {"BUTTON", "Go", kBlocker, 60, 18, 30, 14, BS_PUSHBUTTON | WS_VISIBLE},
      {"BUTTON", "Box", kGroup, 5, 36, 70, 30, BS_GROUPBOX | WS_VISIBLE},
      {"BUTTON", "Inside its box with a long label", kBoxed, 10, 48, 30, 10, BS_AUTOCHECKBOX | WS_VISIBLE},
      {"STATIC", "Aligned to the right", kRight, 150, 70, 20, 10, SS_RIGHT | WS_VISIBLE},
      {"EDIT", "cache off", kReadOnly, 5, 85, 15, 12, ES_READONLY | WS_BORDER | WS_VISIBLE},
      {"STATIC", "Ok", kShort, 5, 100, 40, 10, SS_LEFT | WS_VISIBLE},
      {"STATIC", "Two words", kWrapped, 120, 100, 22, 20, SS_LEFT | WS_VISIBLE},
  };
  host::RegisterDialog(nullptr, d);
}

INT_PTR CALLBACK Proc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG; }

RECT In(HWND dialog, int id) {
  RECT r{};
  GetWindowRect(GetDlgItem(dialog, id), &r);
  MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&r), 2);
  return r;
}

RECT Pixels(HWND dialog, int x, int y, int cx, int cy) {
  RECT r{x, y, x + cx, y + cy};
  MapDialogRect(dialog, &r);
  return r;
}

TEST(TextFitTest, ControlsGrowIntoTheFreeRoomUntilTheirTextsFit) {
  RegisterFitDialog();
  HWND d = CreateDialogParam(nullptr, MAKEINTRESOURCE(kDialog), nullptr, Proc, 0);
  ASSERT_NE(d, nullptr);
  host::user::TextRoom room;

  // Room to the right: the box grows to its whole text.
  const RECT free = In(d, kFree);
  ASSERT_TRUE(host::user::ControlTextRoom(GetDlgItem(d, kFree), &room));
  EXPECT_EQ(free.left, Pixels(d, 5, 5, 30, 10).left);
  EXPECT_GE(free.right - free.left, room.neededWidth);
  EXPECT_FALSE(host::user::ControlTextCut(GetDlgItem(d, kFree)));

  // A button in the row stops it short of the button; still cut.
  const RECT blocked = In(d, kBlocked), blocker = In(d, kBlocker);
  EXPECT_GT(blocked.right, Pixels(d, 5, 20, 30, 10).right);
  EXPECT_LE(blocked.right, blocker.left);
  EXPECT_TRUE(host::user::ControlTextCut(GetDlgItem(d, kBlocked)));

  // Inside a group box: no further than the box's inner edge.
  const RECT boxed = In(d, kBoxed), group = In(d, kGroup);
  EXPECT_GT(boxed.right, Pixels(d, 10, 48, 30, 10).right);
  EXPECT_LE(boxed.right, group.right - 4);
  EXPECT_TRUE(host::user::ControlTextCut(GetDlgItem(d, kBoxed)));

  // Aligned right: it grows to the left, its right edge stays.
  const RECT right = In(d, kRight), given = Pixels(d, 150, 70, 20, 10);
  EXPECT_EQ(right.right, given.right);
  EXPECT_LT(right.left, given.left);
  EXPECT_FALSE(host::user::ControlTextCut(GetDlgItem(d, kRight)));

  // A read-only field shows its whole value.
  EXPECT_GT(In(d, kReadOnly).right, Pixels(d, 5, 85, 15, 12).right);
  EXPECT_FALSE(host::user::ControlTextCut(GetDlgItem(d, kReadOnly)));

  // A short text keeps its control as it was, and so does a label that
  // wraps its words into the lines it has.
  const RECT shortText = In(d, kShort), shortGiven = Pixels(d, 5, 100, 40, 10);
  EXPECT_EQ(shortText.right, shortGiven.right);
  ASSERT_TRUE(host::user::ControlTextRoom(GetDlgItem(d, kWrapped), &room));
  EXPECT_LE(room.neededHeight, room.height);
  EXPECT_EQ(In(d, kWrapped).right, Pixels(d, 120, 100, 22, 20).right);
  DestroyWindow(d);
}

TEST(TextFitTest, ControlsWithoutTextsOfTheirOwnAreNotMeasured) {
  HWND owner = CreateWindowEx(0, "Static", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(owner, nullptr);
  HWND frame = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_BLACKFRAME, 0, 0, 5, 5, owner, nullptr,
                              nullptr, nullptr);
  HWND empty = CreateWindowEx(0, "Static", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 10, 5, 5, owner, nullptr, nullptr,
                              nullptr);
  HWND editable = CreateWindowEx(0, "Edit", "a long text typed into a narrow field", WS_CHILD | WS_VISIBLE, 0, 20, 5,
                                 12, owner, nullptr, nullptr, nullptr);
  host::user::TextRoom room;
  for (HWND h : {frame, empty, editable}) {
    EXPECT_FALSE(host::user::ControlTextRoom(h, &room));
    EXPECT_FALSE(host::user::ControlTextCut(h));
  }
  DestroyWindow(owner);
}

}  // namespace
