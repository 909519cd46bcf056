// The shortcut and menu editor in the running program: a key given to a
// command runs it through the main frame's table and shows in its menu
// item; a taken key is replaced only when the user says so; hidden lines
// leave the menu bar after OK and come back after Show; the editor's own
// command stays; Cancel keeps the menu as it was; what OK stored is read
// again as at the next start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/afx/Afx.h"
#include "host/base/tests/TestFiles.h"
#include "host/kernel/Memory.h"
#include "host/kernel/Time.h"
#include "host/user/Clipboard.h"
#include "host/user/CommCtrl.h"
#include "host/user/DisplayHook.h"
#include "host/user/Controls.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Messages.h"
#include "host/user/Scripted.h"
#include "trelvo/app/MainFrame.h"
#include "trelvo/app/ProgramResources.h"
#include "trelvo/app/Profile.h"
#include "trelvo/app/TimeDisplay.h"
#include "trelvo/app/Vex4App.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ShortcutEditor.h"
#include "trelvo/settings/Shortcuts.h"

extern CVex4App gApp;

namespace {

constexpr UINT kTimeDisplay = 33140, kSaveProject = 57603, kColorSetup = 33815, kDrawSetup = 32948;

CMainFrame* Frame() { return dynamic_cast<CMainFrame*>(gApp.m_pMainWnd); }

// The item of the command in the frame's menu bar (three levels below it):
// its text, or "(none)" when the bar does not hold it.
std::string MenuText(UINT command) {
  std::vector<HMENU> menus{::GetMenu(Frame()->m_hWnd)};
  for (size_t m = 0; m < menus.size(); ++m)
    for (int i = 0; i < ::GetMenuItemCount(menus[m]); ++i) {
      if (HMENU sub = ::GetSubMenu(menus[m], i)) {
        menus.push_back(sub);
      } else if (::GetMenuItemID(menus[m], i) == command) {
        char text[256] = "";
        ::GetMenuString(menus[m], static_cast<UINT>(i), text, sizeof text, MF_BYPOSITION);
        return text;
      }
    }
  return "(none)";
}

// The editor's line of a command (or, with `popup`, of the popup whose
// text starts so).
int LineOf(HWND dialog, UINT command, const char* popup = nullptr) {
  HWND list = GetDlgItem(dialog, IDC_MENU_LINES);
  const int n = static_cast<int>(SendMessage(list, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    const DWORD value = static_cast<DWORD>(SendMessage(list, LB_GETITEMDATA, static_cast<WPARAM>(i), 0));
    if (popup) {
      char text[256] = "";
      SendMessage(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text));
      std::string t = text;
      t.erase(0, t.find_first_not_of('\t'));
      if ((value & kLinePopup) && t.rfind(popup, 0) == 0) return i;
    } else if (!(value & kLinePopup) && LineCommand(value) == command) {
      return i;
    }
  }
  return -1;
}

// Selects exactly these lines, as clicks would, and tells the dialog.
void Select(HWND dialog, std::vector<int> lines) {
  HWND list = GetDlgItem(dialog, IDC_MENU_LINES);
  SendMessage(list, LB_SETSEL, FALSE, -1);
  for (int i : lines) SendMessage(list, LB_SETSEL, TRUE, i);
  SendMessage(dialog, WM_COMMAND, MAKEWPARAM(IDC_MENU_LINES, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
}

bool LineHidden(HWND dialog, int line) {
  return (SendDlgItemMessage(dialog, IDC_MENU_LINES, LB_GETITEMDATA, static_cast<WPARAM>(line), 0) & kLineHidden) != 0;
}

// Runs the editor from the menu command with a script inside it.
void RunEditor(host::test::DialogScript script) {
  host::test::PushDialogScript(IDD_EDIT_ACCELERATORS, std::move(script));
  Frame()->SendMessage(WM_COMMAND, kEditShortcutsCommand, 0);
  host::test::PumpUntilIdle();
}

// Types the key into the control and presses Assign.
void Assign(HWND dialog, UINT command, BYTE key, BYTE modifiers) {
  const int line = LineOf(dialog, command);
  ASSERT_GE(line, 0) << command;
  Select(dialog, {line});
  SendDlgItemMessage(dialog, IDC_NEW_SHORTCUT, HKM_SETHOTKEY, MAKEWORD(key, modifiers), 0);
  host::test::ClickButton(dialog, IDC_ASSIGN_SHORTCUT);
}

void Key(int vk, bool down) { host::user::KeyboardInput(vk, down, 0, false, 0, GetTickCount()); }

class ShortcutEditorWindowsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(Frame(), nullptr);
    toolbar_ = ToolbarProfilePath(ProfilePath());
    Reset();
  }
  void TearDown() override {
    if (GetTimeDisplayWindow()) CloseTimeDisplay();
    Reset();
    host::test::TakeMessageBoxRecords();
    host::test::TakeDialogRecords();
  }
  // The default keys and no hidden items, stored so, and the menu rebuilt.
  void Reset() {
    InstallDefaultShortcuts();
    SaveShortcuts(ShortcutEntries(CurrentShortcutTable()), nullptr);
    SetMenuConfig({});
    SaveMenuConfig(toolbar_.c_str(), 0);
    RebuildMenusWithConfig();
  }
  std::string toolbar_;
};

TEST_F(ShortcutEditorWindowsTest, AnAssignedKeyRunsItsCommandAndShowsInTheMenu) {
  ASSERT_EQ(GetTimeDisplayWindow(), nullptr);
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, VK_F11, HOTKEYF_CONTROL);
    // The shortcut list of the line shows the new key at once.
    char text[64] = "";
    SendDlgItemMessage(d, IDC_LINE_SHORTCUTS, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(text));
    EXPECT_STREQ(text, "Ctrl+F 11");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y\tCtrl+F 11");
  // The key through the frame's table.
  Frame()->SetFocus();
  host::test::PumpUntilIdle();
  Key(VK_CONTROL, true);
  Key(VK_F11, true);
  host::test::PumpUntilIdle();
  Key(VK_F11, false);
  Key(VK_CONTROL, false);
  host::test::PumpUntilIdle();
  EXPECT_NE(GetTimeDisplayWindow(), nullptr) << "Ctrl+F11 did not open the time display";
  // Stored in the profile as the program reads it back.
  char last[8];
  std::snprintf(last, sizeof last, "Acc%03zu", ShortcutEntries(CurrentShortcutTable()).size() - 1);
  EXPECT_EQ(GetIniCString("Accelerators", last, ""), "b 7a 8174");
}

TEST_F(ShortcutEditorWindowsTest, ATakenKeyMovesOnlyWhenTheUserSaysReplace) {
  const std::vector<ACCEL> before = ShortcutEntries(CurrentShortcutTable());
  ASSERT_NE(MenuText(kSaveProject).find("Ctrl+S"), std::string::npos) << MenuText(kSaveProject);
  // Cancel: both commands keep their keys.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 2); });
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, 'S', HOTKEYF_CONTROL);
    host::test::ClickButton(d, IDOK);
  });
  std::vector<host::test::DialogRecord> asked = host::test::TakeDialogRecords();
  auto question = std::find_if(asked.begin(), asked.end(), [](const auto& r) { return r.id == IDD_TWO_BUTTON_REQUESTER; });
  ASSERT_NE(question, asked.end()) << "no question about the taken key";
  bool named = false;
  for (const auto& c : question->controls)
    named = named || c.text.find("already used for the menu item:\n'File -> Save Project'") != std::string::npos;
  EXPECT_TRUE(named) << "the question does not name the command that has the key";
  const std::vector<ACCEL> kept = ShortcutEntries(CurrentShortcutTable());
  ASSERT_EQ(kept.size(), before.size());
  for (size_t i = 0; i < kept.size(); ++i) EXPECT_EQ(kept[i].cmd, before[i].cmd) << i;
  // Replace: the key moves to the selected command, the other menu text loses it.
  host::test::PushDialogScript(IDD_TWO_BUTTON_REQUESTER, [](HWND q) { host::test::ClickButton(q, 1); });
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, 'S', HOTKEYF_CONTROL);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(ShortcutEntries(CurrentShortcutTable()).size(), before.size()) << "a replaced key adds no entry";
  EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y\tCtrl+S");
  EXPECT_EQ(MenuText(kSaveProject).find("Ctrl+S"), std::string::npos) << MenuText(kSaveProject);
}

TEST_F(ShortcutEditorWindowsTest, HiddenLinesLeaveTheMenuAfterOkAndComeBackAfterShow) {
  RunEditor([](HWND d) {
    Select(d, {LineOf(d, kColorSetup), LineOf(d, kDrawSetup)});
    host::test::ClickButton(d, IDC_HIDE_LINES);
    EXPECT_TRUE(LineHidden(d, LineOf(d, kColorSetup)));
    // Still in the menu until OK.
    EXPECT_NE(MenuText(kColorSetup), "(none)");
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(MenuText(kColorSetup), "(none)");
  EXPECT_EQ(MenuText(kDrawSetup), "(none)");
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{kDrawSetup, kColorSetup})) << "in list order";
  RunEditor([](HWND d) {
    // The stored configuration marks its lines when the list is filled.
    EXPECT_TRUE(LineHidden(d, LineOf(d, kColorSetup)));
    Select(d, {LineOf(d, kColorSetup)});
    host::test::ClickButton(d, IDC_SHOW_LINES);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_NE(MenuText(kColorSetup), "(none)");
  EXPECT_EQ(MenuText(kDrawSetup), "(none)");
}

TEST_F(ShortcutEditorWindowsTest, TheEditorsOwnCommandIsNeverHidden) {
  RunEditor([](HWND d) {
    const int own = LineOf(d, kEditShortcutsCommand), options = LineOf(d, 0, "Options");
    ASSERT_GE(own, 0);
    ASSERT_GE(options, 0);
    // Hide on its line, on its popup, and a double click.
    Select(d, {own});
    host::test::ClickButton(d, IDC_HIDE_LINES);
    EXPECT_FALSE(LineHidden(d, own));
    Select(d, {options});
    host::test::ClickButton(d, IDC_HIDE_LINES);
    EXPECT_FALSE(LineHidden(d, own));
    EXPECT_FALSE(LineHidden(d, options)) << "a popup with a visible line stays visible";
    EXPECT_TRUE(LineHidden(d, LineOf(d, kColorSetup))) << "the rest of the popup is hidden";
    HWND list = GetDlgItem(d, IDC_MENU_LINES);
    SendMessage(list, LB_SETCARETINDEX, static_cast<WPARAM>(own), 0);
    SendMessage(d, WM_COMMAND, MAKEWPARAM(IDC_MENU_LINES, LBN_DBLCLK), reinterpret_cast<LPARAM>(list));
    EXPECT_FALSE(LineHidden(d, own));
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(MenuText(kEditShortcutsCommand), "Edit Keyboard Shortcuts and Menu...");
  EXPECT_EQ(MenuText(kColorSetup), "(none)");
  const std::vector<DWORD>& hidden = GetMenuConfig();
  EXPECT_EQ(std::count(hidden.begin(), hidden.end(), kEditShortcutsCommand), 0);
}

TEST_F(ShortcutEditorWindowsTest, CancelPutsTheMenuBackAndKeepsTheKeys) {
  SetMenuConfig({kDrawSetup});
  RebuildMenusWithConfig();
  const std::string dir = host::test::MakeTempFolder("menu-file");
  host::test::FileDialogAnswer saved;
  saved.files = {dir + "/layout"};
  host::test::PushFileDialogAnswer(saved);
  RunEditor([](HWND d) {
    Select(d, {LineOf(d, kColorSetup)});
    host::test::ClickButton(d, IDC_HIDE_LINES);
    Select(d, {LineOf(d, kDrawSetup)});
    host::test::ClickButton(d, IDC_SHOW_LINES);
    // Saving a menu file makes the list's configuration the current one.
    host::test::ClickButton(d, IDC_SAVE_MENU_FILE);
    EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{kColorSetup}));
    Assign(d, kTimeDisplay, VK_F12, HOTKEYF_SHIFT);
    host::test::ClickButton(d, IDCANCEL);
  });
  EXPECT_NE(host::test::ReadWholeFile(dir + "/layout.men").find("L0=33815"), std::string::npos)
      << "the saved file gets its extension and the hidden command";
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{kDrawSetup}));
  EXPECT_NE(MenuText(kColorSetup), "(none)");
  EXPECT_EQ(MenuText(kDrawSetup), "(none)");
  // Shortcut changes are in force at once and stay.
  EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y\tShft+F 12");
}

TEST_F(ShortcutEditorWindowsTest, WhatOkStoredIsReadAgainAtTheNextStart) {
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, VK_F11, HOTKEYF_CONTROL | HOTKEYF_ALT);
    Select(d, {LineOf(d, kColorSetup)});
    host::test::ClickButton(d, IDC_HIDE_LINES);
    host::test::ClickButton(d, IDOK);
  });
  // The start-up steps: the frame's own table and menu, then what is stored.
  InstallDefaultShortcuts();
  SetMenuConfig({});
  RebuildMenusWithConfig();
  ASSERT_EQ(MenuText(kTimeDisplay), "Time Displa&y");
  ASSERT_TRUE(LoadShortcuts(nullptr));
  LoadMenuConfig(toolbar_.c_str(), 0);
  RebuildMenusWithConfig();
  EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y\tCtrl+Alt+F 11");
  EXPECT_EQ(MenuText(kColorSetup), "(none)");
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
}

TEST_F(ShortcutEditorWindowsTest, DamagedStoredFilesGetAMessageAndTheDefaults) {
  const std::vector<ACCEL> defaults = ShortcutEntries(CurrentShortcutTable());
  const struct {
    const char* count;
    const char* entry;
  } damaged[] = {{"2", "b 53"}, {"2", "zz 1 2"}, {"999999", "b 53 e103"}, {"2x", "b 53 e103"}, {"-4", "b 53 e103"}};
  for (const auto& c : damaged) {
    WriteIniString("Accelerators", "AccelNumbers", c.count);
    WriteIniString("Accelerators", "Acc000", "b 7a 8974");
    WriteIniString("Accelerators", "Acc001", c.entry);
    EXPECT_FALSE(LoadShortcuts(nullptr)) << c.count << " " << c.entry;
    const std::vector<host::test::MessageBoxRecord> shown = host::test::TakeMessageBoxRecords();
    ASSERT_EQ(shown.size(), 1u) << c.entry;
    EXPECT_NE(shown[0].text.find("are damaged and were not loaded"), std::string::npos) << shown[0].text;
    EXPECT_EQ(ShortcutEntries(CurrentShortcutTable()).size(), defaults.size());
    EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y") << c.entry;
  }
  // The file on disk is left as it was.
  EXPECT_EQ(GetIniCString("Accelerators", "AccelNumbers", ""), "-4");

  host::test::WriteWholeFile(toolbar_, "[MenuConfig]\r\nMenuConfigEntries=2\r\nL0=33815\r\nL1=abc\r\n");
  LoadMenuConfig(toolbar_.c_str(), 0);
  const std::vector<host::test::MessageBoxRecord> shown = host::test::TakeMessageBoxRecords();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find("is damaged: every menu item is shown"), std::string::npos) << shown[0].text;
  EXPECT_TRUE(GetMenuConfig().empty());
  RebuildMenusWithConfig();
  EXPECT_NE(MenuText(kColorSetup), "(none)");
}

}  // namespace

namespace {

TEST_F(ShortcutEditorWindowsTest, TheListingShowsEveryItemWithItsKeysAndCopiesThem) {
  std::string shown;
  host::test::PushDialogScript(IDD_ACCEL_LIST, [&](HWND list) {
    static char text[65536];
    GetDlgItemText(list, IDC_ACCEL_LIST_TEXT, text, sizeof text);
    shown = text;
    host::test::ClickButton(list, IDC_ACCEL_LIST_COPY);
    host::test::ClickButton(list, IDOK);
  });
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, VK_F11, HOTKEYF_CONTROL);
    host::test::ClickButton(d, IDC_SHOW_SHORTCUT_LIST);
    host::test::ClickButton(d, IDOK);
  });
  std::string copied;
  if (OpenClipboard(nullptr)) {
    if (HANDLE data = GetClipboardData(CF_TEXT))
      if (const char* text = static_cast<const char*>(GlobalLock(data))) {
        copied = text;
        GlobalUnlock(data);
      }
    CloseClipboard();
  }
  EXPECT_EQ(copied.rfind("File\r\n\tNew Virtual Project (VIP)...\t\tE\r\n\tOpen...\r\n", 0), 0u) << copied.substr(0, 80);
  EXPECT_NE(copied.find("\tTime Display\t\tCtrl+F 11\r\n"), std::string::npos);
  // Several keys: one line each below the item.
  EXPECT_NE(copied.find("\tSave Project\r\n\t\tS\r\n\t\tCtrl+S\r\n"), std::string::npos);
  // The field shows the same listing, each tab as four blanks.
  EXPECT_NE(shown.find("    Time Display        Ctrl+F 11\r\n"), std::string::npos);
  EXPECT_EQ(shown.find('\t'), std::string::npos);
}

TEST_F(ShortcutEditorWindowsTest, TheKeyFieldTakesTheKeysADialogWouldActOn) {
  RunEditor([](HWND d) {
    HWND field = GetDlgItem(d, IDC_NEW_SHORTCUT);
    const struct {
      UINT message;
      WPARAM key;
      WORD shown;  // key and modifiers the field holds after it
    } cases[] = {
        {WM_KEYDOWN, VK_TAB, MAKEWORD(VK_TAB, 0)},       {WM_KEYDOWN, VK_RETURN, MAKEWORD(VK_RETURN, 0)},
        {WM_KEYDOWN, VK_BACK, MAKEWORD(VK_BACK, 0)},     {WM_KEYDOWN, VK_DELETE, MAKEWORD(VK_DELETE, 0)},
        {WM_KEYDOWN, VK_F1, MAKEWORD(VK_F1, 0)},         {WM_KEYDOWN, VK_ESCAPE, 0},
        {WM_KEYDOWN, 'K', MAKEWORD('K', 0)},             {WM_KEYDOWN, VK_SPACE, 0},
    };
    for (const auto& c : cases) {
      SendMessage(field, HKM_SETHOTKEY, MAKEWORD('Q', HOTKEYF_SHIFT), 0);
      SendMessage(field, c.message, c.key, 0);
      EXPECT_EQ(static_cast<WORD>(SendMessage(field, HKM_GETHOTKEY, 0, 0)), c.shown) << c.key;
    }
    // Escape and Enter go to the field, not to the dialog's buttons.
    for (WPARAM key : {VK_ESCAPE, VK_RETURN}) {
      MSG m{field, WM_KEYDOWN, key, 0, 0, {0, 0}};
      EXPECT_TRUE(SendMessage(field, WM_GETDLGCODE, key, reinterpret_cast<LPARAM>(&m)) & DLGC_WANTALLKEYS) << key;
    }
    host::test::ClickButton(d, IDCANCEL);
  });
}

}  // namespace

namespace {

TEST_F(ShortcutEditorWindowsTest, DeleteTakesTheChosenKeyAndBadSelectionsGetTheirMessages) {
  RunEditor([](HWND d) {
    Assign(d, kTimeDisplay, VK_F11, 0);
    Assign(d, kTimeDisplay, VK_F12, 0);
    // The first of the two goes.
    SendDlgItemMessage(d, IDC_LINE_SHORTCUTS, LB_SETCURSEL, 0, 0);
    host::test::ClickButton(d, IDC_DELETE_SHORTCUT);
    EXPECT_EQ(SendDlgItemMessage(d, IDC_LINE_SHORTCUTS, LB_GETCOUNT, 0, 0), 1);
    // No line, a popup line, no shortcut chosen.
    Select(d, {});
    host::test::ClickButton(d, IDC_ASSIGN_SHORTCUT);
    Select(d, {LineOf(d, 0, "Options")});
    host::test::ClickButton(d, IDC_ASSIGN_SHORTCUT);
    Select(d, {LineOf(d, kTimeDisplay)});
    SendDlgItemMessage(d, IDC_LINE_SHORTCUTS, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
    host::test::ClickButton(d, IDC_DELETE_SHORTCUT);
    host::test::ClickButton(d, IDOK);
  });
  EXPECT_EQ(MenuText(kTimeDisplay), "Time Displa&y\tF 12");
  std::vector<std::string> texts;
  for (const auto& r : host::test::TakeMessageBoxRecords()) texts.push_back(r.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"There is no item for this shortcut marked!",
                                             "The marked item is a popup menu and cannot be assigned to a shortcut.",
                                             "There is no item for this shortcut marked!"}));
}

}  // namespace
