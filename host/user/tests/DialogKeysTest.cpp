// Dialogs from templates in memory, answered by scripts, and the dialog
// keyboard: Tab order, arrows in radio groups, Enter for the default button,
// Escape, and mnemonics of labels and buttons.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/Strings.h"
#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/DisplayHook.h"
#include "host/user/Input.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"

namespace {

// Builds a template in memory with the platform's layout.
class TemplateBuilder {
 public:
  TemplateBuilder(DWORD style, short cx, short cy, const char* caption) {
    DLGTEMPLATE t{static_cast<DWORD>(style | DS_SETFONT), 0, 0, 10, 10, cx, cy};
    Put(&t, sizeof t);
    Word(0);  // no menu
    Word(0);  // the standard class
    String(caption);
    Word(8);
    String("MS Sans Serif");
  }
  // atom: 0x0080 button, 0x0081 edit, 0x0082 static, 0x0083 list box, 0x0085 combo box
  void Item(WORD atom, const char* text, WORD id, DWORD style, short x, short y, short cx, short cy) {
    Align();
    DLGITEMTEMPLATE it{static_cast<DWORD>(style | WS_CHILD | WS_VISIBLE), 0, x, y, cx, cy, id};
    Put(&it, sizeof it);
    Word(0xFFFF);
    Word(atom);
    String(text);
    Word(0);  // no creation data
    ++reinterpret_cast<DLGTEMPLATE*>(bytes.data())->cdit;
  }
  LPCDLGTEMPLATE Get() const { return reinterpret_cast<LPCDLGTEMPLATE>(bytes.data()); }

 private:
  void Put(const void* p, size_t n) {
    const BYTE* b = static_cast<const BYTE*>(p);
    bytes.insert(bytes.end(), b, b + n);
  }
  void Word(WORD w) { Put(&w, 2); }
  void String(const char* s) {
    for (; *s; ++s) Word(static_cast<BYTE>(*s));
    Word(0);
  }
  void Align() {
    while (bytes.size() % 4) bytes.push_back(0);
  }
  std::vector<BYTE> bytes;
};

constexpr WORD kButton = 0x0080, kEdit = 0x0081, kStatic = 0x0082;
enum : WORD { kName = 10, kNameLabel = 9, kLoud = 11, kRadioA = 12, kRadioB = 13, kRadioC = 14, kApply = 15, kOff = 16 };

TemplateBuilder Form() {
  TemplateBuilder b(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 200, 120, "Settings");
  b.Item(kStatic, "&Name:", kNameLabel, SS_LEFT, 5, 5, 40, 10);
  b.Item(kEdit, "init", kName, ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 50, 5, 100, 12);
  b.Item(kButton, "&Loud", kLoud, BS_AUTOCHECKBOX | WS_TABSTOP, 5, 20, 80, 10);
  b.Item(kButton, "A", kRadioA, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 5, 32, 40, 10);
  b.Item(kButton, "B", kRadioB, BS_AUTORADIOBUTTON, 5, 44, 40, 10);
  b.Item(kButton, "C", kRadioC, BS_AUTORADIOBUTTON, 5, 56, 40, 10);
  b.Item(kButton, "Off", kOff, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | WS_GROUP, 5, 70, 40, 14);
  b.Item(kButton, "&Apply", kApply, BS_PUSHBUTTON | WS_TABSTOP, 50, 70, 40, 14);
  b.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 70, 40, 14);
  b.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 70, 40, 14);
  return b;
}

std::vector<WORD>* gCommands = nullptr;

INT_PTR CALLBACK FormProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG:
      CheckRadioButton(dialog, kRadioA, kRadioC, lParam ? static_cast<int>(lParam) : static_cast<int>(kRadioA));
      return TRUE;
    case WM_COMMAND:
      if (HIWORD(wParam) == BN_CLICKED && gCommands) gCommands->push_back(LOWORD(wParam));
      if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
        EndDialog(dialog, LOWORD(wParam) == IDOK ? 1000 + IsDlgButtonChecked(dialog, kLoud) : 2000);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

// The form with its OK button disabled, as a dialog that must not be
// confirmed yet.
INT_PTR CALLBACK LockedProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_INITDIALOG) EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  return FormProc(dialog, msg, wParam, lParam);
}

class DialogKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host::test::ResetScripts();
    gCommands = &commands;
  }
  void TearDown() override {
    gCommands = nullptr;
    host::test::ResetScripts();
  }
  std::vector<WORD> commands;
};

// The loop of a program with a modeless dialog.
void PumpDialog(HWND dialog) {
  MSG m;
  for (int guard = 0; guard < 10000 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE); ++guard) {
    if (IsWindow(dialog) && IsDialogMessage(dialog, &m)) continue;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
}

void Key(int vk, bool down, int ch = 0) {
  host::user::KeyboardInput(vk, down, MapVirtualKey(static_cast<UINT>(vk), 0), false, ch, 0);
}
void Press(int vk, int ch = 0) {
  Key(vk, true, ch);
  Key(vk, false);
}

TEST_F(DialogKeysTest, AnInMemoryTemplateRunsModallyWithAScriptedAnswer) {
  TemplateBuilder form = Form();
  host::test::DialogAnswer answer;
  answer.button = IDOK;
  answer.texts = {{kName, "Ada"}};
  answer.checks = {{kLoud, BST_CHECKED}, {kRadioC, BST_CHECKED}};
  host::test::PushDialogAnswer(0, answer);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0), 1001);
  std::vector<host::test::DialogRecord> records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].caption, "Settings");
  EXPECT_TRUE(records[0].scripted);
  EXPECT_EQ(records[0].result, 1001);
  ASSERT_EQ(records[0].controls.size(), 10u);
  EXPECT_EQ(records[0].controls[1].id, kName);
  EXPECT_TRUE(host::EqualNoCase(records[0].controls[1].className, "Edit"));
  EXPECT_EQ(records[0].controls[1].text, "Ada");
  // The answer's clicks reached the dialog procedure as a user's would.
  EXPECT_NE(std::find(commands.begin(), commands.end(), kLoud), commands.end());

  // Cancel through the answer; no answer: the default button (OK).
  answer = {};
  answer.button = IDCANCEL;
  host::test::PushDialogAnswer(0, answer);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0), 2000);
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0), 1000);
  records = host::test::TakeDialogRecords();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_FALSE(records[1].scripted);
  EXPECT_EQ(records[1].controls[1].text, "init");
  // No answer and the default button disabled: left as Escape leaves it,
  // never waiting for a user who is not there.
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, form.Get(), nullptr, LockedProc, 0), 2000);
}

TEST_F(DialogKeysTest, TabArrowsEnterEscapeAndMnemonicsMoveLikeTheDialogManagers) {
  TemplateBuilder form = Form();
  HWND dialog = CreateDialogIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0);
  ASSERT_NE(dialog, nullptr);
  ShowWindow(dialog, SW_SHOW);
  SetActiveWindow(dialog);
  PumpDialog(dialog);
  // The first tab stop has the focus; an edit field gets its text selected.
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);
  DWORD start = 1, end = 0;
  SendDlgItemMessage(dialog, kName, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 4u);
  EXPECT_EQ(LOWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), IDOK);
  EXPECT_EQ(HIWORD(SendMessage(dialog, DM_GETDEFID, 0, 0)), DC_HASDEFID);

  // Tab goes through the tab stops in template order, skipping the disabled
  // button; a radio group is one stop (its checked button); Shift+Tab goes back.
  const int forward[] = {kLoud, kRadioA, kApply, IDOK, IDCANCEL, kName};
  for (int id : forward) {
    Press(VK_TAB, '\t');
    PumpDialog(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
  }
  Key(VK_SHIFT, true);
  Press(VK_TAB, '\t');
  Key(VK_SHIFT, false);
  PumpDialog(dialog);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), IDCANCEL);
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kLoud), FALSE), GetDlgItem(dialog, kRadioA));
  EXPECT_EQ(GetNextDlgTabItem(dialog, GetDlgItem(dialog, kName), TRUE), GetDlgItem(dialog, IDCANCEL));

  // Arrows move within the radio group and check automatic radio buttons,
  // wrapping at the group's end.
  SetFocus(GetDlgItem(dialog, kRadioA));
  commands.clear();
  const int down[] = {kRadioB, kRadioC, kRadioA};
  for (int id : down) {
    Press(VK_DOWN);
    PumpDialog(dialog);
    EXPECT_EQ(GetDlgCtrlID(GetFocus()), id);
    EXPECT_EQ(IsDlgButtonChecked(dialog, id), static_cast<UINT>(BST_CHECKED));
  }
  EXPECT_EQ(commands, (std::vector<WORD>{kRadioB, kRadioC, kRadioA}));
  EXPECT_EQ(GetNextDlgGroupItem(dialog, GetDlgItem(dialog, kRadioA), TRUE), GetDlgItem(dialog, kRadioC));

  // A push button focused through the dialog manager (WM_NEXTDLGCTL, as Tab
  // does) becomes the default while it has the focus.
  SendMessage(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dialog, kApply)), TRUE);
  PumpDialog(dialog);
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(dialog, kApply), GWL_STYLE) & BS_TYPEMASK, BS_DEFPUSHBUTTON);
  EXPECT_EQ(GetWindowLongPtr(GetDlgItem(dialog, IDOK), GWL_STYLE) & BS_TYPEMASK, BS_PUSHBUTTON);
  commands.clear();
  Press(VK_RETURN, '\r');
  PumpDialog(dialog);
  EXPECT_EQ(commands, std::vector<WORD>{kApply});

  // Alt+letter: a button's mnemonic clicks it; a label's moves to the control after it.
  commands.clear();
  Key(VK_MENU, true);
  Press('L', 'l');
  Key(VK_MENU, false);
  PumpDialog(dialog);
  EXPECT_EQ(commands, std::vector<WORD>{kLoud});
  EXPECT_EQ(IsDlgButtonChecked(dialog, kLoud), static_cast<UINT>(BST_CHECKED));
  Key(VK_MENU, true);
  Press('N', 'n');
  Key(VK_MENU, false);
  PumpDialog(dialog);
  EXPECT_EQ(GetDlgCtrlID(GetFocus()), kName);

  // Enter in the edit field presses the default button, OK again. EndDialog
  // on a modeless dialog hides it; destroying it is the program's job.
  commands.clear();
  Press(VK_RETURN, '\r');
  PumpDialog(dialog);
  EXPECT_EQ(commands, std::vector<WORD>{IDOK});
  ASSERT_TRUE(IsWindow(dialog));
  EXPECT_FALSE(IsWindowVisible(dialog));
  DestroyWindow(dialog);
}

TEST_F(DialogKeysTest, EscapeCancelsAndDisabledButtonsIgnoreTheirMnemonic) {
  TemplateBuilder form = Form();
  host::test::PushDialogScript(0, [](HWND dialog) {
    // Alt+O would be "Off", which is disabled; then Escape is Cancel.
    SetWindowText(GetDlgItem(dialog, kOff), "&Off");
    Key(VK_MENU, true);
    Press('O', 'o');
    Key(VK_MENU, false);
    Press(VK_ESCAPE, 27);
  });
  EXPECT_EQ(DialogBoxIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0), 2000);
  EXPECT_EQ(commands, std::vector<WORD>{IDCANCEL});
}

TEST_F(DialogKeysTest, EnterAndEscapeCloseADroppedListBeforeTheDialog) {
  TemplateBuilder b(WS_POPUP | WS_CAPTION | WS_VISIBLE, 200, 120, "Mode");
  b.Item(0x0085, "", 20, CBS_DROPDOWNLIST | WS_TABSTOP, 5, 5, 100, 80);
  b.Item(kButton, "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 95, 70, 40, 14);
  b.Item(kButton, "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 140, 70, 40, 14);
  HWND dialog = CreateDialogIndirectParam(nullptr, b.Get(), nullptr, FormProc, 0);
  ASSERT_NE(dialog, nullptr);
  HWND combo = GetDlgItem(dialog, 20);
  for (const char* t : {"Off", "On", "Auto"}) SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(t));
  SendMessage(combo, CB_SETCURSEL, 0, 0);
  struct Case {
    int key, ch;
    LRESULT selection;
  } cases[] = {{VK_RETURN, '\r', 2}, {VK_ESCAPE, 27, 2}};
  for (const Case& c : cases) {
    SetFocus(combo);
    SendMessage(combo, CB_SHOWDROPDOWN, TRUE, 0);
    ASSERT_TRUE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0));
    if (c.key == VK_RETURN) {
      Press(VK_DOWN);
      Press(VK_DOWN);
    }
    Press(c.key, c.ch);
    PumpDialog(dialog);
    EXPECT_FALSE(SendMessage(combo, CB_GETDROPPEDSTATE, 0, 0)) << c.key;
    EXPECT_EQ(SendMessage(combo, CB_GETCURSEL, 0, 0), c.selection) << c.key;
    EXPECT_TRUE(commands.empty()) << c.key;  // neither OK nor Cancel
    EXPECT_TRUE(IsWindow(dialog));
  }
  // With the list closed, Enter is the default button.
  Press(VK_RETURN, '\r');
  PumpDialog(dialog);
  EXPECT_EQ(commands, std::vector<WORD>{IDOK});
  DestroyWindow(dialog);
}

TEST_F(DialogKeysTest, DialogItemNumbersConvertWithTheirRules) {
  TemplateBuilder form = Form();
  HWND dialog = CreateDialogIndirectParam(nullptr, form.Get(), nullptr, FormProc, 0);
  ASSERT_NE(dialog, nullptr);
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    BOOL ok;
  };
  const Case cases[] = {
      {"123", FALSE, 123, TRUE},   {"  42", FALSE, 42, TRUE},          {"-5", TRUE, static_cast<UINT>(-5), TRUE},
      {"-5", FALSE, 0, FALSE},     {"12ab", FALSE, 0, FALSE},          {"", FALSE, 0, FALSE},
      {"4294967295", FALSE, 4294967295u, TRUE}, {"4294967296", FALSE, 0, FALSE}, {"2147483648", TRUE, 0, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetDlgItemText(dialog, kName, c.text);
    BOOL ok = !c.ok;
    EXPECT_EQ(GetDlgItemInt(dialog, kName, &ok, c.isSigned), c.value);
    EXPECT_EQ(ok, c.ok);
  }
  SetDlgItemInt(dialog, kName, static_cast<UINT>(-17), TRUE);
  char buf[16];
  GetDlgItemText(dialog, kName, buf, sizeof buf);
  EXPECT_STREQ(buf, "-17");
  SetDlgItemInt(dialog, kName, static_cast<UINT>(-17), FALSE);
  GetDlgItemText(dialog, kName, buf, sizeof buf);
  EXPECT_STREQ(buf, "4294967279");
  DestroyWindow(dialog);
}

}  // namespace
