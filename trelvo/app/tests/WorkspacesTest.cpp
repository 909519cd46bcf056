// The workspace table in the toolbar file and the workspace commands'
// rules; the shortcut texts that "Load Accel" writes into the menus.
#include <gtest/gtest.h>

#include <string>

#include "host/user/Controls.h"
#include "host/user/Dialog.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Scripted.h"
#include "host/user/Window.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/settings/Shortcuts.h"
#include "trelvo/settings/Workspaces.h"
#include "trelvo/store/ProjectList.h"

namespace {

// Drives the workspace commands and the shortcut texts with scripted dialogs and message boxes in
// place of a user. The workspace table and the active id are global, so the tests that make
// workspaces begin by loading from file_, and TearDown loads from a name that is not written here
// to drop what they made. A name or an answer has to be queued before the command that asks for
// it.
class WorkspacesTest : public ProfileFixture {
 protected:
  void SetUp() override {
    ProfileFixture::SetUp();
    file_ = dir_ + "/trelvo_TB.ini";
  }
  void TearDown() override {
    LoadWorkspaces((dir_ + "/none.ini").c_str());
    ProfileFixture::TearDown();
  }
  // Queues the reply to one name dialog. A null name leaves the field empty and presses Cancel.
  static void Answer(const char* name) {
    const std::string n = name ? name : "";
    const bool ok = name != nullptr;
    // The script runs later, when the dialog opens, so it holds copies of the text and the choice
    // instead of the caller's pointer.
    host::test::PushDialogScript(IDD_WORKSPACE_NAME, [n, ok](HWND d) {
      SetDlgItemText(d, IDC_WORKSPACE_NAME, n.c_str());
      host::test::ClickButton(d, ok ? IDOK : IDCANCEL);
    });
  }
  std::string file_;
};

TEST_F(WorkspacesTest, TheTableRoundTripsThroughTheToolbarFileAndFallsBackToTheBuiltInOne) {
  // Nothing here has written file_ yet, so this load gives just the built-in workspace.
  LoadWorkspaces(file_.c_str());
  ASSERT_EQ(GetWorkspaces().size(), 1u);
  EXPECT_EQ(GetWorkspaces()[0].name, "Power User");
  EXPECT_EQ(GetWorkspaces()[0].flags, 13u);
  Answer("Mastering");
  const LONG id = NewWorkspace();
  ASSERT_GT(id, 0);
  EXPECT_EQ(GetActiveWorkspaceId(), id);
  Answer(nullptr);
  EXPECT_EQ(NewWorkspace(), -1) << "a cancelled name makes none";
  // The rename takes no id and works on the active workspace. That is still the one made above,
  // since the cancelled creation left the active id alone.
  Answer("Master");
  EXPECT_TRUE(RenameWorkspace());
  SaveWorkspaces(file_.c_str());
  // Empties the table in memory, so that what is found after the next load can only come from
  // file_.
  LoadWorkspaces((dir_ + "/none.ini").c_str());
  EXPECT_EQ(GetActiveWorkspaceId(), 0);
  LoadWorkspaces(file_.c_str());
  ASSERT_EQ(GetWorkspaces().size(), 2u);
  // The active id is kept in the file along with the table; it was 0 just before this load.
  EXPECT_EQ(GetActiveWorkspaceId(), id);
  ASSERT_NE(FindWorkspace(id), nullptr);
  EXPECT_EQ(FindWorkspace(id)->name, "Master");
  EXPECT_EQ(FindWorkspace(id)->flags & WS_PROTECTED, 0u) << "a new one is never protected";
  // The current workspace's flags reach the open rules of wave projects.
  ASSERT_NE(g_CurrentWorkspaceFlags, nullptr);
  // Compares addresses: the hook hands out the flags inside the table entry itself, not a copy of
  // them.
  EXPECT_EQ(g_CurrentWorkspaceFlags(), &FindWorkspace(id)->flags);
}

TEST_F(WorkspacesTest, DeleteAndTheKindTogglesKeepTheirRules) {
  LoadWorkspaces(file_.c_str());
  EXPECT_FALSE(CanDeleteWorkspace(0)) << "the built-in one stays";
  Answer("Edit");
  const LONG id = NewWorkspace();
  ASSERT_GT(id, 0);
  // Sets both kinds outright, so the toggles start from a known state. They take no id and work on
  // the active workspace, which is the new one.
  FindWorkspace(id)->flags = WS_FOR_VIPS | WS_FOR_WAVES;
  ToggleWorkspaceKind(WS_FOR_WAVES);
  EXPECT_EQ(FindWorkspace(id)->flags, static_cast<DWORD>(WS_FOR_VIPS));
  ToggleWorkspaceKind(WS_FOR_VIPS);
  EXPECT_EQ(FindWorkspace(id)->flags, static_cast<DWORD>(WS_FOR_VIPS)) << "the only kind set stays set";
  ToggleWorkspaceKind(WS_FOR_WAVES);
  EXPECT_EQ(FindWorkspace(id)->flags, static_cast<DWORD>(WS_FOR_VIPS | WS_FOR_WAVES));
  FindWorkspace(id)->flags |= WS_PROTECTED;
  EXPECT_FALSE(CanDeleteWorkspace(id));
  EXPECT_FALSE(DeleteWorkspace(id)) << "a protected one is refused without a question";
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  FindWorkspace(id)->flags &= ~static_cast<DWORD>(WS_PROTECTED);
  // Once unprotected, deleting asks first: Cancel keeps the entry, while OK removes it and makes
  // workspace 0 active again.
  host::test::PushMessageBoxAnswer(IDCANCEL);
  EXPECT_FALSE(DeleteWorkspace(id));
  EXPECT_NE(FindWorkspace(id), nullptr);
  host::test::PushMessageBoxAnswer(IDOK);
  EXPECT_TRUE(DeleteWorkspace(id));
  EXPECT_EQ(FindWorkspace(id), nullptr);
  EXPECT_EQ(GetActiveWorkspaceId(), 0);
  // Takes away the records of the two questions, so that they do not turn up in a later test's
  // check.
  host::test::TakeMessageBoxRecords();
}

TEST_F(WorkspacesTest, ShortcutTextsFollowTheKeyTableAndReplaceTheMenusHints) {
  struct Case {
    BYTE virt;
    WORD key;
    const char* text;
  };
  // Modifiers are named in the order Ctrl, Alt, Shft, and a key without a name gives "Unknown".
  // Without FVIRTKEY the entry holds a character, so 'x' keeps its lower case.
  const Case cases[] = {
      {FVIRTKEY | FCONTROL, 'S', "Ctrl+S"},
      {FVIRTKEY | FCONTROL | FALT | FSHIFT, 'S', "Ctrl+Alt+Shft+S"},
      {FVIRTKEY | FSHIFT, VK_F1, "Shft+F 1"},
      {FVIRTKEY, VK_LEFT, "Cursor Left"},
      {FVIRTKEY, VK_NUMPAD0 + 3, "Numeric Pad 3"},
      {FVIRTKEY, VK_SPACE, "Space"},
      {FVIRTKEY, 0xBC, ","},
      {FVIRTKEY, 0xE5, "Unknown"},
      {0, 'x', "x"},
  };
  for (const Case& c : cases) {
    ACCEL a{c.virt, c.key, 1};
    EXPECT_EQ(ShortcutText(a), c.text) << c.key;
  }
  // Command 100 has two keys, which are joined in table order, and 400 has one. Command 200, used
  // in the menu below, has none.
  ACCEL table[] = {{FVIRTKEY | FCONTROL, 'S', 100}, {FVIRTKEY, VK_F2, 100}, {FVIRTKEY, 'D', 400}};
  HACCEL keys = CreateAcceleratorTable(table, 3);
  ASSERT_NE(keys, nullptr);
  std::string text;
  EXPECT_EQ(GetCommandShortcuts(keys, 100, &text), 2);
  EXPECT_EQ(text, "Ctrl+S, F 2");
  // Bar > File > Save / Open / More > Deep > Deeper.
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), more = CreatePopupMenu(), deep = CreatePopupMenu(),
        deeper = CreatePopupMenu();
  // Command 400 is placed both in Deep, the third popup below the bar, and in Deeper, the fourth.
  // The same key thus shows where the replacing stops: the first gets "D", the second keeps "old".
  AppendMenu(deeper, MF_STRING, 400, "Fourth\told");
  AppendMenu(deep, MF_STRING, 400, "Third\told");
  AppendMenu(deep, MF_POPUP, reinterpret_cast<UINT_PTR>(deeper), "Deeper");
  AppendMenu(more, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), "Deep");
  AppendMenu(file, MF_STRING, 100, "&Save\tS");
  AppendMenu(file, MF_STRING, 200, "&Open\to");
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "More");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  SetMenuShortcutTexts(bar, keys);
  auto label = [](HMENU m, int i) {
    char t[128] = "";
    GetMenuString(m, static_cast<UINT>(i), t, sizeof t, MF_BYPOSITION);
    return std::string(t);
  };
  EXPECT_EQ(label(file, 0), "&Save\tCtrl+S, F 2");
  EXPECT_EQ(label(file, 1), "&Open") << "a hint without a key goes";
  EXPECT_EQ(GetSubMenu(file, 2), more) << "a popup keeps its submenu";
  EXPECT_EQ(label(deep, 0), "Third\tD");
  EXPECT_EQ(label(deeper, 0), "Fourth\told") << "three levels only";
  // Destroying the bar also destroys the popups attached to it, so they need no calls of their
  // own.
  DestroyMenu(bar);
  DestroyAcceleratorTable(keys);
}

}  // namespace
