// Dialogs built from templates in memory: the template's header, controls,
// classes, ids, groups and sizes; values moved through the item callback;
// closing and deleting; property sheets of such pages.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/CommCtrl.h"
#include "host/user/Controls.h"
#include "host/user/DialogManager.h"
#include "host/user/Window.h"
#include "kestrom/platform/AppRecord.h"
#include "kestrom/platform/Dialogs.h"
#include "kestrom/platform/FieldCallbacks.h"
#include "kestrom/platform/tests/PlatformFixture.h"
#include "kestrom/shell/ShellServices.h"
#include "host/gdi/Fonts.h"
#include "host/gdi/GdiObjects.h"

namespace {

// Builds dialogs from templates in memory and checks them from two sides: parsed back into a
// layout, and opened and sent the messages a user would cause. A record passed as user data
// supplies the item callback's answers and logs its calls, so it is filled and installed before
// the dialog is shown and must outlive it. A dialog that was shown deletes itself with its window,
// which the record counts; one that was only laid out is deleted by the test. Property sheets take
// such dialogs as pages and delete them when they close.
struct Calls {
  std::vector<std::pair<int, int>> ops;  // (operation, id)
  std::map<int, INT_PTR> values;         // what operation 1 answers per id
  std::map<int, std::string> changedText;
  std::map<int, INT_PTR> changed;
  int disposed = 0;
  int opened = 0;
  const char* list = "one\ntwo\nthree\n";
};

// The meaning of `value` and of the result depends on the operation: a number, or a pointer
// carried in the integer.
INT_PTR Callback(int op, void* data, int id, INT_PTR value) {
  auto* c = static_cast<Calls*>(data);
  // Logged before the switch, so operations without a case of their own, such as clicks and
  // drawing, can be counted too.
  c->ops.push_back({op, id});
  switch (op) {
    case kItemGetList:
      // The entries go back as a pointer to one string, each entry ended by a newline.
      return id == 102 ? reinterpret_cast<INT_PTR>(c->list) : 120;
    case kItemGetValue:
      // Looks before it reads, because indexing the map would add an entry; an id without a value
      // answers 0.
      return c->values.count(id) ? c->values[id] : 0;
    case kItemChanged:
      // Only id 103 is read as text, copied at once so that the record doesn't depend on the
      // caller's buffer. An edit control with another id has its pointer stored as a number.
      if (id == 103) c->changedText[id] = reinterpret_cast<const char*>(value);
      else c->changed[id] = value;
      return 0;
    case kItemDisposed:
      ++c->disposed;
      return 0;
    case kItemOpened:
      ++c->opened;
      return 0;
    default:
      return 0;
  }
}

class DialogsTest : public kestrom::testing::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    frame_ = kestrom::testing::MakeTestWindow("DialogsTestFrame", "frame", 0, 0, 400, 300);
    // Tests that show a dialog need the application's frame: closing a dialog enables that window
    // again.
    TheApp().frame = frame_;
  }
  void TearDown() override {
    // Cleared first, so that the application never refers to a destroyed window.
    TheApp().frame = nullptr;
    DestroyWindow(frame_);
  }
  // Uses EXPECT because a gtest ASSERT can't stand in a function that returns a value; a template
  // that doesn't parse fails the test but still gives back a layout.
  static host::user::DialogLayout Layout(TemplateDialog* d) {
    host::user::DialogLayout layout;
    EXPECT_TRUE(host::user::LayoutFromTemplate(d->GetTemplate(), &layout));
    return layout;
  }
  // Handles what is queued and returns; PeekMessage doesn't wait for more.
  static void Pump() {
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
      // A message the dialog or sheet has taken must not be dispatched a second time.
      if (IsModelessDialogMessage(&m) || IsSheetMessage(&m)) continue;
      DispatchMessage(&m);
    }
  }
  HWND frame_ = nullptr;
};

TEST_F(DialogsTest, TemplateHeaderControlsAndSizes) {
  // The blanks around the title are there to be trimmed; the layout below expects "Settings".
  TemplateDialog* d = NewTemplateDialog(10, 20, 300, 200, "   Settings  ");
  ASSERT_NE(d, nullptr);
  int bx = 0, by = 0;
  DialogBaseUnits(&bx, &by);
  ASSERT_GT(bx, 0);
  ASSERT_GT(by, 0);
  // Four units to the base width and nine to the base height, rounded down. With base units of 8
  // and 16, 100 pixels are 400 / 8 = 50 across and 900 / 16 = 56 down.
  EXPECT_EQ(PixelsToDialogX(100), 100 * 4 / bx);
  EXPECT_EQ(PixelsToDialogY(100), 100 * 9 / by);

  // Each Add call returns the id it gave out, counting up from 100 in the order of the calls.
  EXPECT_EQ(d->AddButton(BS_PUSHBUTTON | WS_VISIBLE, 8, 16, 80, 30, "Press"), 100);
  EXPECT_EQ(d->AddCheckBox(WS_VISIBLE, 8, 50, "Loop"), 101);
  EXPECT_EQ(d->AddPopup(WS_VISIBLE, 100, 60, 120), 102);
  EXPECT_EQ(d->AddEditText(WS_VISIBLE, 100, 90, 120), 103);
  // A group box gets 0xFFFF and uses up no id, so the static text after it is 104.
  EXPECT_EQ(d->AddGroupBox(WS_VISIBLE, 4, 40, 200, 100), 0xFFFF);
  EXPECT_EQ(d->AddStaticText(WS_VISIBLE, 8, 120, 60, 0, "Tempo"), 104);
  EXPECT_EQ(d->AddStaticText(WS_VISIBLE | SS_RIGHT | 0x4, 8, 140, 60, 12, "Right"), 105);
  // The group box isn't counted, though the layout below has it as a seventh item.
  EXPECT_EQ(d->CountItems(), 6);
  // Controls start 4-aligned.
  EXPECT_EQ(d->TemplateLength() % 2, 0);

  host::user::DialogLayout layout = Layout(d);
  EXPECT_EQ(layout.style, kTemplateDialogStyle);
  EXPECT_EQ(layout.caption, "Settings");
  EXPECT_EQ(layout.font, "Arial");
  EXPECT_EQ(layout.pointSize, 8);
  // The position is kept as passed, while the size is converted from pixels.
  EXPECT_EQ(layout.x, 10);
  EXPECT_EQ(layout.y, 20);
  EXPECT_EQ(layout.cx, PixelsToDialogX(300));
  EXPECT_EQ(layout.cy, PixelsToDialogY(200));
  ASSERT_EQ(layout.items.size(), 7u);
  // `bits` are the styles that must be set; further ones are allowed. Plain numbers are sizes in
  // dialog units: "Loop" is 4 * 4 + 15 = 31 wide, and "Tempo", added with height 0, gets 4 * 5 =
  // 20 from its text instead of the 60 pixels passed. The group box grows around its contents: 4,
  // 40, 200, 100 becomes 2, 35, 203, 106.
  struct Expect {
    const char* cls;
    int id;
    short x, y, cx, cy;
    DWORD bits;
  } expect[] = {
      {"Button", 100, (short)PixelsToDialogX(8), (short)PixelsToDialogY(16), (short)PixelsToDialogX(80), 12,
       WS_TABSTOP | WS_GROUP},
      {"Button", 101, (short)PixelsToDialogX(8), (short)PixelsToDialogY(50), 4 * 4 + 15, 9, WS_TABSTOP | BS_CHECKBOX},
      {"ComboBox", 102, (short)(PixelsToDialogX(100) - 1), (short)(PixelsToDialogY(60) - 1),
       (short)PixelsToDialogX(120), 200, WS_TABSTOP | CBS_DROPDOWNLIST},
      {"Edit", 103, (short)PixelsToDialogX(100), (short)PixelsToDialogY(90), (short)PixelsToDialogX(120), 10,
       WS_TABSTOP | WS_BORDER},
      {"Button", 0xFFFF, (short)PixelsToDialogX(2), (short)PixelsToDialogY(35), (short)PixelsToDialogX(203),
       (short)PixelsToDialogY(106), BS_GROUPBOX},
      {"Static", 104, (short)PixelsToDialogX(8), (short)PixelsToDialogY(120), 4 * 5, 1, 0},
      {"Static", 105, (short)PixelsToDialogX(8), (short)PixelsToDialogY(140), (short)PixelsToDialogX(60),
       (short)PixelsToDialogY(12), 0},
  };
  for (size_t i = 0; i < layout.items.size(); ++i) {
    const auto& it = layout.items[i];
    const Expect& e = expect[i];
    EXPECT_TRUE(host::EqualNoCase(it.className, e.cls)) << i << " " << it.className;
    // The mask lets an id of -1 compare equal to 0xFFFF.
    EXPECT_EQ(it.id & 0xFFFF, e.id) << i;
    EXPECT_EQ(it.x, e.x) << i;
    EXPECT_EQ(it.y, e.y) << i;
    EXPECT_EQ(it.cx, e.cx) << i;
    EXPECT_EQ(it.cy, e.cy) << i;
    EXPECT_EQ(it.style & e.bits, e.bits) << i;
    EXPECT_TRUE(it.style & WS_CHILD) << i;
  }
  EXPECT_EQ(layout.items[4].style & WS_TABSTOP, 0u);  // group box
  delete d;
}

TEST_F(DialogsTest, JapaneseDialogsTakeTheDefaultGuiFont) {
  // A reference to the setting itself: assigning to it changes the language the next template is
  // built for.
  int8_t& language = PrefsLanguageByte();
  const int8_t saved = language;
  LOGFONT gui{};
  ASSERT_TRUE(GetObject(GetStockObject(DEFAULT_GUI_FONT), sizeof gui, &gui));
  // Language 4 expects the stock font's face, with its height read as an unsigned word, so that
  // -12 would count as 65524; language 2 expects the usual Arial 8.
  struct Case {
    int8_t language;
    std::string face;
    int points;
  } cases[] = {{4, gui.lfFaceName, static_cast<WORD>(gui.lfHeight)}, {2, "Arial", 8}};
  for (const Case& c : cases) {
    language = c.language;
    TemplateDialog* d = NewTemplateDialog(0, 0, 100, 60, "Font");
    ASSERT_NE(d, nullptr);
    host::user::DialogLayout layout = Layout(d);
    EXPECT_EQ(layout.font, c.face) << int(c.language);
    EXPECT_EQ(layout.pointSize, c.points) << int(c.language);
    delete d;
  }
  // The setting outlives this test, so later ones would build their dialogs in the wrong language.
  language = saved;
}

TEST_F(DialogsTest, GroupsOfRadioButtonsAndTheListBoxFocusButton) {
  TemplateDialog* d = NewTemplateDialog(0, 0, 200, 100, "Groups");
  ASSERT_NE(d, nullptr);
  d->AddListBox(WS_VISIBLE, 10, 10, 80, 4);  // first input control: the 1 x 1 button comes first
  for (int i = 0; i < 3; ++i) d->AddButton(WS_VISIBLE | BS_AUTORADIOBUTTON, 100, 10 + 12 * i, 60, 10, "r");
  d->AddCheckBox(WS_VISIBLE, 100, 60, "after");
  d->AddButton(WS_VISIBLE | BS_AUTORADIOBUTTON, 100, 72, 60, 10, "again");
  // Six controls were added; the focus button in front of the list box isn't counted, yet makes
  // the layout seven long.
  EXPECT_EQ(d->CountItems(), 6);
  host::user::DialogLayout layout = Layout(d);
  ASSERT_EQ(layout.items.size(), 7u);
  EXPECT_EQ(layout.items[0].id, kListBoxFocusDummyId);
  EXPECT_EQ(layout.items[0].text, "x");
  EXPECT_EQ(layout.items[0].cx, 1);
  EXPECT_EQ(layout.items[1].id, 100);
  EXPECT_GE(layout.items[1].cy, 10);
  std::vector<bool> grouped;
  // Starts at 1 to leave out the focus button. A run of radio buttons sets WS_GROUP on its first
  // one only, which is what makes the arrow keys stay within the run; the check box ends it, and
  // the radio button after that opens a new group.
  for (size_t i = 1; i < layout.items.size(); ++i) grouped.push_back(layout.items[i].style & WS_GROUP);
  // list(100), radio, radio, radio, check, radio
  EXPECT_EQ(grouped, (std::vector<bool>{true, true, false, false, true, true}));

  // GroupStart walks back to the first control of the group.
  Calls calls;
  // Installed before the dialog is shown, because opening it already asks the callback for values.
  d->SetUserData(&calls)->SetItemCallback(Callback);
  HWND w = d->ShowModeless();
  ASSERT_NE(w, nullptr);
  // 103 is the last of the radio buttons 101 to 103, so the walk ends at 101. The check box 104
  // starts its own group.
  EXPECT_EQ(d->GroupStart(103), 101);
  EXPECT_EQ(d->GroupStart(101), 101);
  EXPECT_EQ(d->GroupStart(104), 104);
  // No delete follows: the dialog object goes with its window.
  DestroyWindow(w);
}

TEST_F(DialogsTest, ValuesThroughTheCallbackAndCancelDeletes) {
  TemplateDialog* d = NewTemplateDialog(0, 0, 300, 200, "Values");
  ASSERT_NE(d, nullptr);
  d->AddButton(BS_PUSHBUTTON | WS_VISIBLE, 8, 8, 60, 20, "Go");  // 100
  d->AddCheckBox(WS_VISIBLE, 8, 40, "Loop");                     // 101
  d->AddPopup(WS_VISIBLE, 8, 60, 100);                           // 102
  d->AddEditText(WS_VISIBLE, 8, 90, 200);                        // 103
  Calls calls;
  calls.values[101] = 1;
  // An index into the popup's list, counted from 0: the third entry.
  calls.values[102] = 2;
  // Static, since only its address is handed over through the record.
  static const char initial[] = "Song title";
  calls.values[103] = reinterpret_cast<INT_PTR>(initial);
  d->SetUserData(&calls)->SetItemCallback(Callback);
  HWND w = d->ShowModeless();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(ModelessDialogList(), d);
  EXPECT_EQ(calls.opened, 1);
  EXPECT_EQ(IsDlgButtonChecked(w, 101), BST_CHECKED);
  // Three newline-ended names give three entries, with no empty one after the last newline.
  EXPECT_EQ(SendDlgItemMessage(w, 102, CB_GETCOUNT, 0, 0), 3);
  EXPECT_EQ(SendDlgItemMessage(w, 102, CB_GETCURSEL, 0, 0), 2);
  EXPECT_STREQ(reinterpret_cast<const char*>(d->GetItemValue(103)), "Song title");
  EXPECT_EQ(GetFocus(), GetDlgItem(w, 103));  // the first edit control has the focus

  // A click on the check box inverts it and reports the new value.
  SendMessage(w, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, 101)));
  EXPECT_EQ(IsDlgButtonChecked(w, 101), BST_UNCHECKED);
  EXPECT_EQ(calls.changed[101], 0);
  // CB_SETCURSEL sends no notification by itself, so the next line sends the one a user's choice
  // would cause.
  SendDlgItemMessage(w, 102, CB_SETCURSEL, 1, 0);
  SendMessage(w, WM_COMMAND, MAKEWPARAM(102, CBN_SELCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(w, 102)));
  EXPECT_EQ(calls.changed[102], 1);
  // Typing changes the edit text, which is reported; a long text is read back cut to 79.
  std::string longText(100, 'k');
  // Setting the text makes the edit control send its change notification, so no message has to be
  // sent by hand.
  SetDlgItemText(w, 103, longText.c_str());
  EXPECT_EQ(calls.changedText[103].size(), 79u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d->GetItemValue(103))), std::string(79, 'k'));
  SendMessage(w, WM_COMMAND, MAKEWPARAM(100, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, 100)));
  bool pushed = false;
  // The click is one of many logged operations, so the whole log is searched.
  for (auto [op, id] : calls.ops) pushed |= op == kItemClicked && id == 100;
  EXPECT_TRUE(pushed);

  // Cancel closes the dialog and deletes the object, whose destructor reports it.
  EnableWindow(frame_, FALSE);
  SendMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_FALSE(IsWindow(w));
  // The object is gone from here on and `d` must not be used; the record belongs to the test and
  // can still be read.
  EXPECT_EQ(calls.disposed, 1);
  EXPECT_EQ(ModelessDialogList(), nullptr);
  EXPECT_TRUE(IsWindowEnabled(frame_));
}

TEST_F(DialogsTest, OwnerDrawnButtonsAndListBoxesWorkThroughTheCallback) {
  TemplateDialog* d = NewTemplateDialog(0, 0, 300, 200, "Drawn");
  ASSERT_NE(d, nullptr);
  d->AddCheckBox(WS_VISIBLE, 8, 8, "First");            // 100
  d->AddOwnerDrawButton(WS_VISIBLE, 8, 30, 60, 20);     // 101
  d->AddListBox(WS_VISIBLE, 8, 60, 120, 40);            // 102
  Calls calls;
  // The starting value that the click below turns into 1.
  calls.values[101] = 0;
  d->SetUserData(&calls)->SetItemCallback(Callback);
  HWND w = d->ShowModeless();
  ASSERT_NE(w, nullptr);
  // How often one operation reached one control since the log was last cleared.
  auto count = [&](int op, int id) {
    int n = 0;
    for (auto [o, i] : calls.ops) n += o == op && i == id;
    return n;
  };
  // A click on the owner-drawn button inverts its value (asked, then told)
  // and draws it again; the list box is drawn along.
  calls.ops.clear();
  // The log was cleared just before, so calls made while the dialog opened don't count.
  SendMessage(w, WM_COMMAND, MAKEWPARAM(101, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(w, 101)));
  EXPECT_EQ(calls.changed[101], 1);
  EXPECT_GE(count(kItemGetValue, 101), 1);
  EXPECT_GE(count(kItemDraw, 101), 1);
  EXPECT_GE(count(kItemDraw, 102), 1);
  // WM_DRAWITEM asks the callback to draw that control.
  calls.ops.clear();
  // The control's id in wParam is enough here; there is no draw structure, and the test's callback
  // draws nothing.
  SendMessage(w, WM_DRAWITEM, 102, 0);
  EXPECT_EQ(count(kItemDraw, 102), 1);
  // The list box taking the focus is a click for the callback; with no field
  // edit started by it, the pending field callback runs at once and is gone.
  calls.ops.clear();
  SendMessage(w, WM_COMMAND, MAKEWPARAM(102, LBN_SETFOCUS), reinterpret_cast<LPARAM>(GetDlgItem(w, 102)));
  EXPECT_EQ(count(kItemClicked, 102), 1);
  // A callback left pending would still point at this dialog after it has been deleted.
  EXPECT_EQ(kestrom::fields::PendingFieldCallback().proc, nullptr);
  DestroyWindow(w);
  EXPECT_EQ(calls.disposed, 1);
}

TEST_F(DialogsTest, TitleAndTemplateLimits) {
  std::string title(100, 't');
  TemplateDialog* d = NewTemplateDialog(0, 0, 100, 100, title.c_str());
  ASSERT_NE(d, nullptr);
  // The 100 letters are cut to the limit instead of the title being refused.
  EXPECT_EQ(Layout(d).caption.size(), static_cast<size_t>(kDialogTitleMax));
  // Controls that no longer fit in the template are not added.
  std::string text(200, 'a');
  int added = 0;
  // Each text takes at least 400 bytes, as Win32 templates hold 16-bit characters, so the template
  // fills up well before 200 controls. A refused control returns 0.
  for (int i = 0; i < 200; ++i)
    if (d->AddStaticText(WS_VISIBLE, 0, i, 10, 10, text.c_str())) ++added;
  EXPECT_TRUE(d->TemplateFull());
  EXPECT_LE(d->TemplateLength(), kTemplateSize);
  EXPECT_GT(added, 50);
  EXPECT_LT(added, 200);
  EXPECT_EQ(d->CountItems(), added);
  // The count and the parsed template agree, so a refused control leaves nothing half written
  // behind.
  EXPECT_EQ(Layout(d).items.size(), static_cast<size_t>(added));
  delete d;
}

// Matches a page by the address of its user data, not by the contents.
bool SameCalls(void* userData, void* key) { return userData == key; }

TEST_F(DialogsTest, PropertySheetPagesAndClosing) {
  Calls first, second;
  PropertySheetDialog* sheet = NewPropertySheet("Song Settings");
  EXPECT_EQ(SheetList(), sheet);
  // Both pages have the same controls and ids; the separate records tell which page a call came
  // from.
  for (Calls* c : {&first, &second}) {
    TemplateDialog* page = NewTemplateDialog(0, 0, 420, 320, c == &first ? "General" : "Sync");
    page->AddCheckBox(WS_VISIBLE, 8, 8, "Flag");
    page->AddEditText(WS_VISIBLE, 8, 30, 100);
    c->values[100] = 1;
    page->SetUserData(c)->SetItemCallback(Callback);
    // The sheet owns the page from here on, so the test never deletes it.
    sheet->AddPage(page);
  }
  EXPECT_EQ(sheet->PageCount(), 2);
  HWND w = sheet->ShowModeless(0);
  ASSERT_NE(w, nullptr);
  // Lets the messages queued by opening run before the page is examined.
  Pump();
  EXPECT_GE(first.opened, 1);
  HWND page = reinterpret_cast<HWND>(SendMessage(w, PSM_GETCURRENTPAGEHWND, 0, 0));
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(IsDlgButtonChecked(page, 100), BST_CHECKED);
  // The cancel button says Close once a page is open.
  char label[32] = {};
  GetDlgItemText(w, IDCANCEL, label, sizeof label);
  EXPECT_STREQ(label, "Close");
  // The page lies inside the tab's display area, the buttons below the tab.
  HWND tab = GetDlgItem(w, ID_PSTABCONTROL);
  RECT tabRect, pageRect, button;
  GetWindowRect(tab, &tabRect);
  GetWindowRect(page, &pageRect);
  GetWindowRect(GetDlgItem(w, IDCANCEL), &button);
  // A copy, because TCM_ADJUSTRECT works in place: with FALSE it turns the tab's window rectangle
  // into the area left for pages. All these rectangles are in screen coordinates.
  RECT display = tabRect;
  SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
  EXPECT_GE(pageRect.left, display.left);
  EXPECT_LE(pageRect.right, display.right);
  EXPECT_GE(pageRect.top, display.top);
  EXPECT_LE(pageRect.bottom, display.bottom);
  EXPECT_GE(button.top, tabRect.bottom);
  RECT client;
  GetClientRect(w, &client);
  // The client area's corner has to be converted, as the button's rectangle is in screen
  // coordinates.
  POINT corner{client.right, client.bottom};
  ClientToScreen(w, &corner);
  EXPECT_LE(button.right, corner.x);
  EXPECT_LE(button.bottom, corner.y);
  EXPECT_EQ(FindOpenSheet(SameCalls, &first), w);
  // The second page hasn't been opened yet, and its record isn't found.
  EXPECT_EQ(FindOpenSheet(SameCalls, &second), nullptr);

  // The second page, then the sheet closed by its button: the pages go with it.
  SendMessage(w, PSM_SETCURSEL, 1, 0);
  Pump();
  EXPECT_GE(second.opened, 1);
  SendMessage(w, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  MSG m{};
  m.message = WM_NULL;
  // Closing a modeless sheet is finished in the message loop, so an empty message is run through
  // it. The call doesn't take the message, but by the time it returns the window is gone.
  EXPECT_FALSE(IsSheetMessage(&m));
  EXPECT_FALSE(IsWindow(w));
  // Exactly once for each page, including the one not showing when the sheet closed.
  EXPECT_EQ(first.disposed, 1);
  EXPECT_EQ(second.disposed, 1);
  EXPECT_EQ(SheetList(), nullptr);
}

TEST_F(DialogsTest, CloseAllSheetsDeletesThem) {
  Calls calls;
  for (int i = 0; i < 2; ++i) {
    PropertySheetDialog* sheet = NewPropertySheet("Sheet");
    TemplateDialog* page = NewTemplateDialog(0, 0, 200, 100, "Page");
    page->AddCheckBox(WS_VISIBLE, 8, 8, "Flag");
    // Both sheets' pages share one record, so its count covers the two of them.
    page->SetUserData(&calls)->SetItemCallback(Callback);
    sheet->AddPage(page);
    ASSERT_NE(sheet->ShowModeless(0), nullptr);
  }
  // Needs no message loop afterwards: the pages are deleted and the list is empty when it returns.
  CloseAllSheets();
  EXPECT_EQ(calls.disposed, 2);
  EXPECT_EQ(SheetList(), nullptr);
}

}  // namespace
