// Settings pages as modeless property sheets: one page per page number,
// controls that read and write their fields, a switched group that shows
// the controls of its current value, an owner-drawn "{" flag, one sheet per
// list with the single-sheet option, and the 256 controls a page holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/gdi/PensAndBrushes.h"
#include "host/gdi/Shapes.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/MessageQueue.h"
#include "host/user/Paint.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/ParamDialogs.h"
#include "kestrom/platform/tests/PlatformFixture.h"

namespace {

void Pump() {
  MSG m;
  while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
    if (IsModelessDialogMessage(&m) || IsSheetMessage(&m)) continue;
    DispatchMessage(&m);
  }
}

int gRuns = 0;

// Two pages: "MIDI" with a flag, a named value, a text entry and a switch
// between a radio group and an owner-drawn flag; "Sync" with a button.
struct Settings {
  int32_t thru = 1, port = 2, mode = 0, clock = 1, solo = 0;
  char name[16] = "Piano";
  ParamField thruFlag, portNames, nameEntry, modeNames, clockRadio, soloFlag, modeSwitch, reset, label;
  ParamList list;
  Settings() {
    thruFlag.kind = kParamFlag;
    thruFlag.text = "MIDI Thru";
    thruFlag.value = &thru;
    thruFlag.x = 10, thruFlag.y = 30, thruFlag.width = 80, thruFlag.height = 12;
    thruFlag.page = 0;
    portNames.kind = kParamNamed;
    portNames.value = &port;
    portNames.minimum = 1, portNames.maximum = 3;
    portNames.names = {"Out A", "Out B", "Out C"};
    portNames.x = 10, portNames.y = 50, portNames.width = 80, portNames.height = 12;
    portNames.page = 0;
    nameEntry.kind = kParamEntry;
    nameEntry.entry = name;
    nameEntry.entryLimit = sizeof name;
    nameEntry.x = 10, nameEntry.y = 70, nameEntry.width = 80, nameEntry.height = 12;
    nameEntry.page = 0;
    modeNames.kind = kParamNamed;
    modeNames.value = &mode;
    modeNames.minimum = 0, modeNames.maximum = 1;
    modeNames.names = {"Clock", "Solo"};
    modeNames.x = 120, modeNames.y = 30, modeNames.width = 60, modeNames.height = 12;
    modeNames.page = 0;
    clockRadio.kind = kParamRadio;
    clockRadio.value = &clock;
    clockRadio.names = {"Internal", "MIDI", "Tape"};
    clockRadio.x = 120, clockRadio.y = 50, clockRadio.width = 60;
    soloFlag.kind = kParamFlag;
    soloFlag.text = "{Solo";
    soloFlag.value = &solo;
    soloFlag.x = 120, soloFlag.y = 50, soloFlag.width = 60, soloFlag.height = 20;
    modeSwitch.kind = kParamSwitch;
    modeSwitch.value = &mode;
    modeSwitch.children = {&clockRadio, &soloFlag};
    modeSwitch.page = 0;
    reset.kind = kParamButton;
    reset.text = "Reset";
    reset.run = [](ParamField*, void*) { ++gRuns; };
    reset.x = 10, reset.y = 30, reset.width = 60, reset.height = 14;
    reset.page = 1;
    label.kind = kParamLabel;
    label.text = "Settings of the song";
    label.x = 10, label.y = 14, label.width = 150, label.height = 12;
    list.firstPage = 0;
    list.lastPage = 1;
    list.pageNames = {"MIDI", "Sync"};
    list.fields = {&label, &thruFlag, &portNames, &nameEntry, &modeNames, &modeSwitch, &reset};
  }
};

class ParamDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    frame_ = kestrom::testing::MakeTestWindow("ParamDialogFrame", "frame", 0, 0, 400, 300);
    TheApp().frame = frame_;
    gRuns = 0;
  }
  void TearDown() override {
    CloseAllSheets();
    Pump();
    TheApp().frame = nullptr;
    DestroyWindow(frame_);
  }
  // The current page's window and the id of the control with a text.
  static HWND Page(HWND sheet) { return reinterpret_cast<HWND>(SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)); }
  static int IdOf(HWND page, const char* text) {
    for (int id = kFirstControlId; id < kFirstControlId + 40; ++id) {
      char t[64] = "";
      if (!GetDlgItem(page, id)) continue;
      GetDlgItemText(page, id, t, sizeof t);
      if (std::strcmp(t, text) == 0) return id;
    }
    return 0;
  }
  HWND frame_ = nullptr;
};

TEST_F(ParamDialogsTest, PagesShowTheFieldsAndTheControlsWriteThem) {
  Settings s;
  HWND sheet = OpenParamDialog("Song Settings", &s.list, 20, 20, 260, 160, 0);
  ASSERT_NE(sheet, nullptr);
  Pump();
  HWND page = Page(sheet);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(IsWindowVisible(sheet) != 0, true);
  // The label, the flag, the named value and the text from the settings.
  EXPECT_NE(IdOf(page, "Settings of the song"), 0);
  const int thru = IdOf(page, "MIDI Thru");
  ASSERT_NE(thru, 0);
  EXPECT_EQ(IsDlgButtonChecked(page, thru), BST_CHECKED);
  const int port = thru + 1, name = thru + 2;
  EXPECT_EQ(SendDlgItemMessage(page, port, CB_GETCURSEL, 0, 0), 1);  // value 2 of 1..3
  char text[32] = "";
  GetDlgItemText(page, name, text, sizeof text);
  EXPECT_STREQ(text, "Piano");
  // The user clicks the flag, picks "Out C" and types a name.
  SendDlgItemMessage(page, thru, BM_CLICK, 0, 0);
  SendDlgItemMessage(page, port, CB_SETCURSEL, 2, 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(port, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, port)));
  SetDlgItemText(page, name, "Strings");
  Pump();
  EXPECT_EQ(s.thru, 0);
  EXPECT_EQ(s.port, 3);
  EXPECT_STREQ(s.name, "Strings");
  // The button on the second page runs its procedure.
  SendMessage(sheet, PSM_SETCURSEL, 1, 0);
  Pump();
  HWND sync = Page(sheet);
  const int reset = IdOf(sync, "Reset");
  ASSERT_NE(reset, 0);
  SendDlgItemMessage(sync, reset, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(gRuns, 1);
  EXPECT_EQ(IdOf(sync, "MIDI Thru"), 0);  // not on this page
}

TEST_F(ParamDialogsTest, ASwitchedGroupShowsTheControlsOfItsValue) {
  Settings s;
  HWND sheet = OpenParamDialog("Song Settings", &s.list, 20, 20, 260, 160, 0);
  Pump();
  HWND page = Page(sheet);
  const int internal = IdOf(page, "Internal"), midi = IdOf(page, "MIDI");
  ASSERT_NE(internal, 0);
  ASSERT_NE(midi, 0);
  const int solo = IdOf(page, "Tape") + 1;  // the owner-drawn flag after the three radios
  ASSERT_TRUE(IsWindow(GetDlgItem(page, solo)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, internal)));
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, solo)));
  EXPECT_EQ(IsDlgButtonChecked(page, midi), BST_CHECKED);  // clock 1
  // The radio group writes the field.
  SendDlgItemMessage(page, internal, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(s.clock, 0);
  // The switch's value through its popup: the other alternative shows.
  const int mode = IdOf(page, "Internal") - 1;
  SendDlgItemMessage(page, mode, CB_SETCURSEL, 1, 0);
  SendMessage(page, WM_COMMAND, MAKEWPARAM(mode, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(page, mode)));
  Pump();
  EXPECT_EQ(s.mode, 1);
  EXPECT_FALSE(IsWindowVisible(GetDlgItem(page, internal)));
  EXPECT_TRUE(IsWindowVisible(GetDlgItem(page, solo)));
  // The "{" flag is a button the field paints: a click turns it on.
  EXPECT_EQ(GetWindowLong(GetDlgItem(page, solo), GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  SendDlgItemMessage(page, solo, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(s.solo, 1);
}

TEST_F(ParamDialogsTest, OneSheetPerListWithTheSingleSheetOption) {
  Settings s;
  HWND first = OpenParamDialog("Song Settings", &s.list, 20, 20, 260, 160, kParamSingleSheet);
  ASSERT_NE(first, nullptr);
  Pump();
  s.list.currentPage = 1;
  HWND again = OpenParamDialog("Song Settings", &s.list, 20, 20, 260, 160, kParamSingleSheet);
  Pump();
  EXPECT_EQ(again, first);
  EXPECT_EQ(SendMessage(first, PSM_GETCURRENTPAGEHWND, 0, 0) != 0, true);
  EXPECT_NE(IdOf(Page(first), "Reset"), 0);  // switched to the current page
  // Another list with the option closes the open sheet first.
  Settings other;
  HWND second = OpenParamDialog("Other", &other.list, 20, 20, 260, 160, kParamSingleSheet);
  Pump();
  EXPECT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
}

TEST_F(ParamDialogsTest, APageHoldsAtMost256Controls) {
  std::vector<std::unique_ptr<ParamField>> labels;
  ParamList list;
  list.pageNames = {"Many"};
  for (int i = 0; i < 300; ++i) {
    auto f = std::make_unique<ParamField>();
    f->kind = kParamLabel;
    f->text = "x";
    f->x = static_cast<int16_t>(4 + (i % 20) * 12);
    f->y = static_cast<int16_t>(4 + (i / 20) * 10);
    f->width = 8;
    f->height = 8;
    list.fields.push_back(f.get());
    labels.push_back(std::move(f));
  }
  HWND sheet = OpenParamDialog("Many", &list, 0, 0, 300, 200, 0);
  ASSERT_NE(sheet, nullptr);
  Pump();
  HWND page = Page(sheet);
  EXPECT_TRUE(IsWindow(GetDlgItem(page, kFirstControlId + 255)));
  EXPECT_FALSE(IsWindow(GetDlgItem(page, kFirstControlId + 256)));
}

TEST_F(ParamDialogsTest, GroupsHideOrDisableTheirContentsUntilTheirFlagsChange) {
  int32_t a = 0, b = 0;
  ParamField hiddenFlag, greyFlag, hidden, grey;
  hiddenFlag.kind = greyFlag.kind = kParamFlag;
  hiddenFlag.text = "Hidden";
  hiddenFlag.value = &a;
  greyFlag.text = "Grey";
  greyFlag.value = &b;
  hiddenFlag.x = greyFlag.x = 10;
  hiddenFlag.y = 10;
  greyFlag.y = 30;
  hidden.kind = grey.kind = kParamGroup;
  hidden.flags = kParamGroupHidden;
  hidden.children = {&hiddenFlag};
  grey.flags = kParamGroupDisable;
  grey.children = {&greyFlag};
  ParamList list;
  list.pageNames = {"Groups"};
  list.fields = {&hidden, &grey};
  HWND sheet = OpenParamDialog("Groups", &list, 0, 0, 200, 100, 0);
  Pump();
  HWND page = Page(sheet);
  HWND h = GetDlgItem(page, IdOf(page, "Hidden")), g = GetDlgItem(page, IdOf(page, "Grey"));
  ASSERT_NE(h, nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(IsWindowVisible(h));
  EXPECT_TRUE(IsWindowVisible(g));
  EXPECT_FALSE(IsWindowEnabled(g));
  EXPECT_TRUE(IsWindowEnabled(h));
  hidden.flags = 0;
  grey.flags = 0x4000;  // one of the two bits is not enough
  RefreshParamDialog();
  EXPECT_TRUE(IsWindowVisible(h));
  EXPECT_TRUE(IsWindowEnabled(g));
}

// Static styles of labels and boxes, and a frame whose text on its top edge
// becomes a group box.
TEST_F(ParamDialogsTest, BoxesAndLabelsGetTheirFrameStylesAndAFrameTakesItsTitle) {
  const struct {
    ParamFieldKind kind;
    uint16_t flags;
    uint8_t align;
    int16_t frameCode;
    DWORD type;  // the static type bits
  } cases[] = {
      {kParamLabel, 0, 0, 0, SS_LEFT},
      {kParamLabel, kParamLabelWhite, 0, 0, SS_WHITERECT},
      {kParamLabel, kParamLabelFrame, 0, 0, SS_BLACKFRAME},
      {kParamBox, 0, 0, 0, SS_CENTER},
      {kParamBox, 0, kParamAlignLeft, 0, SS_LEFT},
      {kParamBox, 0, kParamAlignRight, 0, SS_RIGHT},
      {kParamBox, 0, kParamAlignLeft, 8, SS_GRAYRECT},
      {kParamBox, 0, kParamAlignLeft, 15, SS_BLACKRECT},
      {kParamBox, 0, kParamAlignLeft, 0x21, SS_WHITERECT},  // low five bits 1
      {kParamBox, 0, kParamAlignLeft, 0x2400, SS_WHITEFRAME},
      {kParamBox, 0, kParamAlignLeft, 0x2000, SS_WHITEFRAME},
      {kParamBox, 0, kParamAlignLeft, 0x2FE0, SS_WHITEFRAME},
      {kParamBox, 0, kParamAlignLeft, 0x1FE0, SS_LEFT},
      {kParamBox, 0, kParamAlignLeft, 0x3000, SS_LEFT},
      {kParamBox, 0, kParamAlignLeft, -0x7100, SS_BLACKFRAME},
      {kParamBox, 0, kParamAlignLeft, -0x7000, SS_LEFT},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.flags << " " << int{c.align} << " " << c.frameCode);
    ParamField f;
    f.kind = c.kind;
    f.text = "Box";
    f.flags = c.flags;
    f.align = c.align;
    f.frameCode = c.frameCode;
    f.x = 10, f.y = 10, f.width = 60, f.height = 14;
    ParamList list;
    list.pageNames = {"Boxes"};
    list.fields = {&f};
    HWND sheet = OpenParamDialog("Boxes", &list, 0, 0, 200, 100, 0);
    Pump();
    HWND control = GetDlgItem(Page(sheet), kFirstControlId);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(static_cast<DWORD>(GetWindowLong(control, GWL_STYLE)) & SS_TYPEMASK, c.type);
    CloseAllSheets();
    Pump();
  }
  // A titled frame and a text on its top edge: one group box with the text.
  ParamField frame, title, inside, below;
  frame.kind = kParamFrame;
  frame.flags = kParamFrameTitled;
  frame.x = 10, frame.y = 20, frame.width = 150, frame.height = 60;
  title.kind = inside.kind = below.kind = kParamText;
  title.text = "Click Notes";
  title.x = 16, title.y = 18;
  below.text = "Far below";
  below.x = 16, below.y = 120;
  ParamList list;
  list.pageNames = {"Frames"};
  list.fields = {&frame, &title, &below};
  HWND sheet = OpenParamDialog("Frames", &list, 0, 0, 220, 160, 0);
  Pump();
  HWND page = Page(sheet);
  HWND group = nullptr;
  for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
    if ((GetWindowLong(c, GWL_STYLE) & BS_TYPEMASK) == BS_GROUPBOX) group = c;
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(GetWindowLong(group, GWL_STYLE) & BS_TYPEMASK, BS_GROUPBOX);
  char text[32] = "";
  GetWindowText(group, text, sizeof text);
  EXPECT_STREQ(text, "Click Notes");
  EXPECT_EQ(IdOf(page, "Click Notes"), 0);  // no static text of its own
  EXPECT_NE(IdOf(page, "Far below"), 0);    // the frame was used up
}

// A value field stands for the field it wraps; a self-drawing field is an
// owner-drawn list box that edits on a click, or a static that only shows.
int32_t gLevel = 64;
int gDrawn = 0;
void DrawLevel(const ParamField*, HDC dc, const RECT& cell, bool) {
  ++gDrawn;
  RECT bar{cell.left, cell.top, cell.left + (cell.right - cell.left) * gLevel / 127, cell.bottom};
  FillRect(dc, &bar, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}
void ClickLevel(ParamField*, POINT at, const RECT&, int clicks, void*) { gLevel = clicks == 2 ? 127 : at.x; }

TEST_F(ParamDialogsTest, WrappedAndSelfDrawingFieldsMakeTheirControls) {
  int32_t on = 0;
  ParamField flag, wrapper, level, meter;
  flag.kind = kParamFlag;
  flag.text = "Wrapped";
  flag.value = &on;
  flag.x = 10, flag.y = 10, flag.width = 80, flag.height = 12;
  wrapper.kind = kParamValueField;
  wrapper.inner = &flag;
  level.kind = kParamCustom;
  level.draw = DrawLevel;
  level.click = ClickLevel;
  level.x = 10, level.y = 40, level.width = 127, level.height = 14;
  meter.kind = kParamCustom;
  meter.draw = DrawLevel;
  meter.x = 10, meter.y = 70, meter.width = 127, meter.height = 14;
  ParamField nothing;  // neither draws nor clicks: no control
  nothing.kind = kParamCustom;
  ParamField loopA, loopB;  // wrappers that lead to each other: nothing
  loopA.kind = loopB.kind = kParamValueField;
  loopA.inner = &loopB;
  loopB.inner = &loopA;
  ParamList list;
  list.pageNames = {"Custom"};
  list.fields = {&wrapper, &nothing, &loopA, &level, &meter};
  gLevel = 64;
  gDrawn = 0;
  HWND sheet = OpenParamDialog("Custom", &list, 0, 0, 220, 120, 0);
  Pump();
  HWND page = Page(sheet);
  const int wrapped = IdOf(page, "Wrapped");
  ASSERT_EQ(wrapped, kFirstControlId);
  SendDlgItemMessage(page, wrapped, BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(on, 1);
  char name[32] = "";
  HWND box = GetDlgItem(page, kFirstControlId + 1);
  ASSERT_NE(box, nullptr);
  GetClassName(box, name, sizeof name);
  EXPECT_STREQ(name, "ListBox");
  HWND shown = GetDlgItem(page, kFirstControlId + 2);
  ASSERT_NE(shown, nullptr);
  GetClassName(shown, name, sizeof name);
  EXPECT_STREQ(name, "Static");
  EXPECT_EQ(GetWindowLong(shown, GWL_STYLE) & SS_TYPEMASK, SS_OWNERDRAW);
  EXPECT_FALSE(IsWindow(GetDlgItem(page, kFirstControlId + 3)));
  // The fields painted their controls; a click at x 20 of the list box sets
  // the level there, a double click to the top; both repaint.
  UpdateWindow(page);
  Pump();
  EXPECT_GT(gDrawn, 0);
  POINT at{20, 5};
  ClientToScreen(box, &at);
  SetCursorPos(at.x, at.y);
  gDrawn = 0;
  auto* pageRecord = static_cast<ParamPage*>(ParamSheetOf(&list)->Page(0)->GetUserData());
  ASSERT_NE(pageRecord, nullptr);
  ParamItemCallback(kItemClicked, pageRecord, kFirstControlId + 1, reinterpret_cast<INT_PTR>(page));
  EXPECT_EQ(gLevel, 20);
  ParamItemCallback(kItemDoubleClick, pageRecord, kFirstControlId + 1, reinterpret_cast<INT_PTR>(page));
  EXPECT_EQ(gLevel, 127);
  UpdateWindow(page);
  Pump();
  EXPECT_GT(gDrawn, 0);
}

// Buttons run call objects; the wrap option puts a wrapper between the sheet
// and its list, through which the single-sheet test still finds it.
int32_t gCalled = 0;
TEST_F(ParamDialogsTest, CallObjectsRunAndWrappersLeadToTheList) {
  ParamCallObject call;
  MakeCallObject(&call, "Reset", [](int32_t value, void*) { gCalled = value; }, 42);
  EXPECT_EQ(call.type, kParamCallType);
  EXPECT_STREQ(call.text, "Reset");
  ParamField button;
  button.kind = kParamButton;
  button.text = "Reset";
  button.call = &call;
  button.x = 10, button.y = 10, button.width = 60, button.height = 14;
  ParamList list;
  list.pageNames = {"Calls"};
  list.fields = {&button};
  gCalled = 0;
  HWND sheet = OpenParamDialog("Calls", &list, 0, 0, 200, 100, kParamWrap | kParamSingleSheet);
  ASSERT_NE(sheet, nullptr);
  Pump();
  HWND page = Page(sheet);
  SendDlgItemMessage(page, IdOf(page, "Reset"), BM_CLICK, 0, 0);
  Pump();
  EXPECT_EQ(gCalled, 42);
  auto* record = static_cast<ParamPage*>(ParamSheetOf(&list)->Page(0)->GetUserData());
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->record.type, kParamProcRecordType);
  ASSERT_NE(record->record.procedure, nullptr);
  EXPECT_EQ(record->record.procedure->type, kParamWrapperType);
  EXPECT_EQ(record->record.width, 200);
  EXPECT_TRUE(IsSameParamDialog(record, &list));
  ParamList other;
  EXPECT_FALSE(IsSameParamDialog(record, &other));
  // A wrapper chain leads on; anything but a wrapper stops it.
  ParamWrapper outer;
  outer.procedure = record->record.procedure;
  ParamPage chained;
  chained.record.procedure = &outer;
  EXPECT_TRUE(IsSameParamDialog(&chained, &list));
  chained.record.procedure = &other;
  EXPECT_FALSE(IsSameParamDialog(&chained, &list));
  // Opened again with the option: the wrapped sheet is found, not doubled.
  EXPECT_EQ(OpenParamDialog("Calls", &list, 0, 0, 200, 100, kParamWrap | kParamSingleSheet), sheet);
}

}  // namespace
