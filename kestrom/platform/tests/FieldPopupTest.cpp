// Value fields edited through the popup list of their values: the value
// order with its sentinel, stepping, the one pending field callback, the
// value list drawn row by row, and the popup itself: where it opens, what
// the mouse and the keys do in it, and columns when the values do not fit.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "host/gdi/Bitmaps.h"
#include "host/gdi/DeviceContext.h"
#include "host/gdi/GdiObjects.h"
#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/kernel/Time.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Window.h"
#include "kestrom/platform/DrawingPort.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/Mouse.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/platform/ValueLists.h"
#include "kestrom/shell/JobRing.h"
#include "kestrom/shell/PortState.h"

using namespace kestrom::fields;

namespace {

struct Call {
  int32_t value;
  int withData;
  void* object;
  int32_t value2;
  void* object2;
  bool stillPending;
};
std::vector<Call> gCalls;
void Record(int32_t value, int withData, void* object, int32_t value2, void* object2) {
  gCalls.push_back(Call{value, withData, object, value2, object2, PendingFieldCallback().proc != nullptr});
}

// A field whose values come from its callback.
int32_t ListCallback(int32_t op, int32_t, int32_t, ::ParamDesc*, void*) {
  return op == kFirstValueCall ? 10 : op == kLastValueCall ? 12 : 60;
}

class FieldPopupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    PendingFieldCallback() = FieldCallback{};
    CurrentFieldPort() = FieldPort{};
    savedArea_ = Screen().workArea;
    Screen().workArea = RECT{0, 0, 1024, 768};
    desc_.flags = kFieldNumber;
    field_.desc = &desc_;
    field_.data = &value_;
    field_.height = 12;
    field_.width = 60;
    desc_.minimum = 3;
    desc_.maximum = 5;
    value_ = 4;
    CurrentFieldPort().field = &field_;
  }
  void TearDown() override {
    FinishFieldEdit();
    RunJobs();
    PendingFieldCallback() = FieldCallback{};
    CurrentFieldPort() = FieldPort{};
    Screen().workArea = savedArea_;
  }
  HWND List() { return PopupList().list; }
  // The client point in the middle of a row of the open list.
  LPARAM RowPoint(int row) {
    RECT r{};
    SendMessage(List(), LB_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  void MoveTo(int row) {
    for (int i = 0; i < 3; ++i) SendMessage(List(), WM_MOUSEMOVE, 0, RowPoint(row));
  }
  // As if the double-click time had passed since the popup opened.
  void Later() { PopupList().openedAt -= GetDoubleClickTime() + 1; }

  ::ParamDesc desc_;
  uint8_t value_ = 0;  // the byte the field shows
  FieldObject field_;
  RECT savedArea_{};
};

TEST_F(FieldPopupTest, ValuesInOrderBetweenSentinels) {
  std::vector<int32_t> seen;
  for (int32_t v = NextParamValue(kValueSentinel, &field_); v != kValueSentinel; v = NextParamValue(v, &field_))
    seen.push_back(v);
  EXPECT_EQ(seen, (std::vector<int32_t>{3, 4, 5}));
  EXPECT_EQ(NextParamValue(5, &field_), kValueSentinel);
  // List-kind fields take first and last from their procedure.
  ::ParamDesc list;
  list.flags = kListKindField;
  list.callback = ListCallback;
  list.minimum = 0;
  list.maximum = 100;
  FieldObject f;
  f.desc = &list;
  EXPECT_EQ(NextParamValue(kValueSentinel, &f), 10);
  EXPECT_EQ(NextParamValue(12, &f), kValueSentinel);
  EXPECT_EQ(ValueListCount(&f), 3);
  EXPECT_EQ(ValueListIndex(&f, 11), 1);
  EXPECT_EQ(ValueListIndex(&f, 13), -1);
  EXPECT_EQ(ValueAtIndex(&f, 2), 12);
}

TEST_F(FieldPopupTest, StepsToNeighbouringValues) {
  const struct {
    int32_t current;
    int direction;
    int rowLimit;
    int32_t expected;
  } table[] = {
      {4, 1, 0, 5},  {5, 1, 0, 5}, {4, -1, 0, 3}, {3, -1, 0, kValueSentinel}, {3, 0, 0, kValueSentinel},
      {9, 1, 0, -3},  // not one of the values: minus their number
      {5, 1, 2, -2},  // beyond the row limit
  };
  for (const auto& t : table) {
    SCOPED_TRACE(testing::Message() << t.current << " " << t.direction << " limit " << t.rowLimit);
    value_ = t.current;
    CurrentFieldPort().rowLimit = t.rowLimit;
    EXPECT_EQ(StepParamValue(0, t.direction), t.expected);
  }
}

TEST_F(FieldPopupTest, OnePendingCallback) {
  EXPECT_EQ(RunFieldCallback(7, 0), 0);
  SetFieldCallback(Record);
  EXPECT_EQ(RunFieldCallback(7, 1), 0);  // only one with data
  EXPECT_NE(PendingFieldCallback().proc, nullptr);
  int object = 0, second = 0;
  SetFieldCallbackWithData(Record, &object, 42, &second);  // replaces the first
  EXPECT_EQ(RunFieldCallback(9, 1), 1);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].value, 9);
  EXPECT_EQ(gCalls[0].withData, 1);
  EXPECT_EQ(gCalls[0].object, &object);
  EXPECT_EQ(gCalls[0].value2, 42);
  EXPECT_EQ(gCalls[0].object2, &second);
  EXPECT_FALSE(gCalls[0].stillPending);  // cleared before the call
  EXPECT_EQ(RunFieldCallback(9, 0), 0);
}

std::vector<std::pair<int32_t, int>> gDrawn;
void RecordDraw(FieldObject* f, int x, int y) { gDrawn.emplace_back(GetParamValue(f), y * 1000 + x); }

TEST_F(FieldPopupTest, ValueListDrawsTheRowsInTheClip) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 6;
  field_.draw = RecordDraw;
  const RECT saved = Port().clip;
  Port().clip = RECT{0, 25, 200, 55};
  gDrawn.clear();
  ValueListObject list{&field_, 0, 60, 10};
  DrawValueList(&list, 5, 0);
  // Rows 2 to 5 reach into the clip (y 20, 30, 40, 50), 2 pixels right of x.
  EXPECT_EQ(gDrawn, (std::vector<std::pair<int32_t, int>>{{2, 20007}, {3, 30007}, {4, 40007}, {5, 50007}}));
  EXPECT_EQ(value_, 6);
  // The field's row-gap flag adds a pixel per row.
  gDrawn.clear();
  field_.type = kFieldRowGap;
  DrawValueList(&list, 5, 0);
  ASSERT_FALSE(gDrawn.empty());
  EXPECT_EQ(gDrawn.front(), std::make_pair(2, 22007));
  Port().clip = saved;
}

TEST_F(FieldPopupTest, TrackingInvertsTheRowUnderTheMouseAndAppliesItAtTheEnd) {
  HWND window = kestrom::testing::MakeTestWindow("TrackRowWindow", "rows", 10, 10, 200, 120);
  HDC dc = GetDC(window);
  SetPortDC(dc, window);
  RECT all{0, 0, 200, 120};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto black = [&](int x, int y) { return (GetPixel(dc, x, y) & 0xFFFFFF) == 0; };
  // Values 3, 4, 5 in rows of 10 pixels at (20, 10), 50 wide.
  ValueListObject list{&field_, 0, 50, 10};
  const int release = 4, press = 2;
  EXPECT_FALSE(TrackValueListRow(&list, 20, 10, POINT{30, 25}, release, true));
  EXPECT_TRUE(black(18, 20));   // row 1 from 2 pixels left of the list
  EXPECT_TRUE(black(69, 29));   // to its right edge
  EXPECT_FALSE(black(70, 25));
  EXPECT_FALSE(black(30, 15));  // row 0 untouched
  EXPECT_FALSE(TrackValueListRow(&list, 20, 10, POINT{30, 35}, release, true));
  EXPECT_FALSE(black(30, 25));  // row 1 back
  EXPECT_TRUE(black(30, 35));
  EXPECT_EQ(ValueRowTrack().index, 2);
  // Off the rows: the highlight goes; a release there applies nothing.
  EXPECT_TRUE(TrackValueListRow(&list, 20, 10, POINT{120, 35}, release, false));
  EXPECT_FALSE(black(30, 35));
  EXPECT_EQ(FinishValueListRow(&list), 0);
  EXPECT_EQ(value_, 4);
  // With Shift the release does not end the list; in press mode a press does.
  ModifierFlags() = 4;
  EXPECT_FALSE(TrackValueListRow(&list, 20, 10, POINT{30, 15}, release, false));
  ModifierFlags() = 0;
  EXPECT_FALSE(TrackValueListRow(&list, 20, 10, POINT{30, 15}, press, false));
  EXPECT_TRUE(TrackValueListRow(&list, 20, 10, POINT{30, 15}, press, true));
  EXPECT_EQ(FinishValueListRow(&list), 3);
  EXPECT_EQ(value_, 3);
  EXPECT_FALSE(black(30, 15));  // the highlight is taken back
  EXPECT_FALSE(ValueRowTrack().highlighted);
  // With the step flag the choice still lands on the row's value.
  CurrentFieldPort().stepFlag = true;
  TrackValueListRow(&list, 20, 10, POINT{30, 35}, release, false);
  EXPECT_EQ(FinishValueListRow(&list), 5);
  EXPECT_EQ(value_, 5);
  SetPortDC(nullptr, nullptr);
  ReleaseDC(window, dc);
  DestroyWindow(window);
}

TEST_F(FieldPopupTest, OpensWithTheCurrentRowOverTheField) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  EXPECT_EQ(ShowPopupList(&field_, 300, 400, nullptr), 4);
  ASSERT_TRUE(PopupListOpen());
  char name[16] = {};
  GetClassName(PopupList().popup, name, sizeof name);
  EXPECT_STREQ(name, "List");
  EXPECT_EQ(GetDlgCtrlID(List()), kPopupListBoxId);
  EXPECT_EQ(SendMessage(List(), LB_GETCOUNT, 0, 0), 10);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 4);
  EXPECT_EQ(GetCapture(), List());
  const int rowHeight = PopupList().rowHeight;
  EXPECT_EQ(rowHeight, 12 + 4);
  RECT r;
  GetWindowRect(PopupList().popup, &r);
  EXPECT_EQ(r.left, 298);
  EXPECT_EQ(r.top, 398 - 4 * rowHeight);
  // A second request opens nothing.
  HWND first = PopupList().popup;
  value_ = 6;
  EXPECT_EQ(ShowPopupList(&field_, 10, 10, nullptr), 6);
  EXPECT_EQ(PopupList().popup, first);
}

TEST_F(FieldPopupTest, ClickAndReleaseAtOnceKeepsItOpenAClickOnARowChooses) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(4));
  RunJobs();
  EXPECT_TRUE(PopupListOpen());
  Later();
  MoveTo(7);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 7);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(7));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 7);
}

TEST_F(FieldPopupTest, ASelectionTheMouseMovedChoosesAtOnce) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  // Still within the double-click time: a moved selection counts.
  MoveTo(2);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(2));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 2);
}

TEST_F(FieldPopupTest, ReleaseOnAnotherRowThanTheSelectedOneCancels) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  Later();
  MoveTo(6);
  // A move outside the rows leaves the selection.
  for (int i = 0; i < 3; ++i) SendMessage(List(), WM_MOUSEMOVE, 0, MAKELPARAM(5, 30000));
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 6);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(8));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 4);
}

TEST_F(FieldPopupTest, TwoMovesDoNotSelect) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  SendMessage(List(), WM_MOUSEMOVE, 0, RowPoint(8));
  SendMessage(List(), WM_MOUSEMOVE, 0, RowPoint(8));
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 4);
  SendMessage(List(), WM_MOUSEMOVE, 0, RowPoint(8));
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 8);
}

TEST_F(FieldPopupTest, ChoosingTheCurrentRowStillRunsTheCallback) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  int object = 0;
  SetFieldCallbackWithData(Record, &object, 1, nullptr);
  ShowPopupList(&field_, 300, 300, nullptr);
  Later();
  MoveTo(4);
  SendMessage(List(), WM_RBUTTONUP, 0, RowPoint(4));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].value, 4);
  EXPECT_EQ(gCalls[0].withData, 0);
}

TEST_F(FieldPopupTest, ReleaseOutsideTheRowsAppliesNothing) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  Later();
  MoveTo(6);
  SendMessage(List(), WM_LBUTTONUP, 0, MAKELPARAM(5, 30000));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 4);
}

TEST_F(FieldPopupTest, KeysMoveChooseAndCancel) {
  desc_.minimum = 0;
  desc_.maximum = 9;
  value_ = 4;
  ShowPopupList(&field_, 300, 300, nullptr);
  SendMessage(List(), WM_KEYDOWN, VK_DOWN, 0);
  RunJobs();
  EXPECT_TRUE(PopupListOpen());  // a key's move is only shown
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 5);
  SendMessage(List(), WM_KEYDOWN, VK_RETURN, 0);
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 5);

  // Escape: the pending callback with data runs with 0, nothing is applied.
  int object = 0;
  SetFieldCallbackWithData(Record, &object, 3, nullptr);
  ShowPopupList(&field_, 300, 300, nullptr);
  SendMessage(List(), WM_KEYDOWN, VK_DOWN, 0);
  SendMessage(List(), WM_KEYDOWN, VK_ESCAPE, 0);
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(value_, 5);
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].value, 0);
  EXPECT_EQ(gCalls[0].withData, 1);
}

TEST_F(FieldPopupTest, ManyValuesNearTheBottomMakeColumnsInsideTheWorkArea) {
  desc_.minimum = 0;
  desc_.maximum = 199;
  value_ = 150;
  ShowPopupList(&field_, 900, 740, nullptr);
  ASSERT_TRUE(PopupListOpen());
  EXPECT_GT(PopupList().columns, 1);
  EXPECT_TRUE(GetWindowLongPtr(List(), GWL_STYLE) & LBS_MULTICOLUMN);
  RECT r;
  GetWindowRect(PopupList().popup, &r);
  EXPECT_GE(r.left, 10);
  EXPECT_GE(r.top, 10);
  EXPECT_LE(r.right, 1024 - 10 + 4);
  EXPECT_LE(r.bottom, 768 - 10 + 4);
  // Every row can be reached: the last one lies in the last column.
  RECT last{};
  SendMessage(List(), LB_GETITEMRECT, 199, reinterpret_cast<LPARAM>(&last));
  RECT client;
  GetClientRect(List(), &client);
  EXPECT_LE(last.right, client.right);
  EXPECT_LE(last.bottom, client.bottom);
  EXPECT_GT(last.left, 0);
  // A move there and a release choose it.
  Later();
  MoveTo(199);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(199));
  RunJobs();
  EXPECT_EQ(value_, 199);
}

}  // namespace

// The window framework's popup hook opens the list on the framework's own
// field record, and the choice is stored through the framework's edit.
TEST_F(FieldPopupTest, TheFrameworksFieldsUseThePopupOnTheirOwnRecord) {
  ::ParamDesc shellField{.flags = kFieldNumber, .minimum = 0, .maximum = 9};
  uint8_t shown = 4;
  ThePort().objectWidth = 60;
  ThePort().objectHeight = 12;
  PopupFieldList(&shellField, 300, 300, &shown);
  ASSERT_TRUE(PopupListOpen());
  EXPECT_EQ(PopupList().field->desc, &shellField);
  EXPECT_EQ(PopupList().rows, 10);
  EXPECT_EQ(SendMessage(List(), LB_GETCURSEL, 0, 0), 4);
  Later();
  MoveTo(8);
  SendMessage(List(), WM_LBUTTONUP, 0, RowPoint(8));
  RunJobs();
  EXPECT_FALSE(PopupListOpen());
  EXPECT_EQ(shown, 8);
}

namespace {

// What a row drawer puts into a small bitmap of the port.
std::vector<COLORREF> RowPixels(FieldObject* field, bool asNumber) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, 80, 16);
  HGDIOBJ old = SelectObject(dc, bitmap);
  RECT all{0, 0, 80, 16};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetPortDC(dc, nullptr);
  FieldDrawer drawer = field->draw;
  if (asNumber) field->draw = nullptr;
  DrawFieldObject(field, 2, 0);
  field->draw = drawer;
  SetPortDC(nullptr, nullptr);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 80; ++x) pixels.push_back(GetPixel(dc, x, y) & 0xFFFFFF);
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  return pixels;
}

// The rows of a framework field's list show the field as the framework
// draws it (a list field: its value names), not the bare number.
TEST_F(FieldPopupTest, TheFrameworksFieldsRowsShowTheFieldDrawnWithTheirValue) {
  ::ParamDesc mode{.flags = kFieldList, .minimum = 0, .maximum = 3, .listText = "\0Auto\0Up\0Down\0Hide\0\x7F"};
  uint8_t shown = 1;
  ThePort().objectWidth = 70;
  ThePort().objectHeight = 14;
  PopupFieldList(&mode, 300, 300, &shown);
  ASSERT_TRUE(PopupListOpen());
  FieldObject* field = PopupList().field;
  ASSERT_NE(field->draw, nullptr);
  SetParamValue(field, 3);
  const std::vector<COLORREF> row = RowPixels(field, false);
  // The framework's own drawing of the field with that value.
  std::vector<COLORREF> framework;
  {
    FieldObject plain = *field;
    plain.draw = [](FieldObject* f, int x, int y) {
      ThePort().objectWidth = f->width;
      ThePort().objectHeight = f->height;
      DrawValueField(f->desc, x, y, f->data);
    };
    framework = RowPixels(&plain, false);
  }
  EXPECT_EQ(row, framework);
  EXPECT_NE(row, RowPixels(field, true));  // not the number "3"
  SetParamValue(field, 1);
  EXPECT_NE(RowPixels(field, false), row);
}

}  // namespace
