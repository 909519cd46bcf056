// Settings pages as modeless property sheets: one page per page number,
// controls that read and write their fields, a switched group that shows
// the controls of its current value, an owner-drawn "{" flag, one sheet per
// list with the single-sheet option, and the 256 controls a page holds.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/MessageQueue.h"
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

}  // namespace
