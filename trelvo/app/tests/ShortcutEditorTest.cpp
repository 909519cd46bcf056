// The shortcut and menu editor's lines: a menu's items with their levels
// and the spans of their popups, hiding and showing (the editor's own
// command always shown), the configuration taken from the lines, the menu
// path of a command and the listing of every shortcut; the menu files'
// round trip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "host/user/Scripted.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/settings/MenuConfig.h"
#include "trelvo/settings/ShortcutEditor.h"
#include "trelvo/settings/Workspaces.h"

namespace {

// Bar: "&File" (Open, -, Edit Keys, "&More" (Deep (Deepest (Lost)))),
// "View" (Zoom, Edit Keys).
HMENU Fixture() {
  HMENU bar = CreateMenu(), file = CreatePopupMenu(), more = CreatePopupMenu(), deep = CreatePopupMenu(),
        deepest = CreatePopupMenu(), view = CreatePopupMenu();
  AppendMenu(deepest, MF_STRING, 500, "Lost");
  AppendMenu(deep, MF_STRING, 400, "Dee&p\tF2");
  AppendMenu(deep, MF_POPUP, reinterpret_cast<UINT_PTR>(deepest), "Deepest");
  AppendMenu(more, MF_POPUP, reinterpret_cast<UINT_PTR>(deep), "Deep");
  AppendMenu(file, MF_STRING, 100, "&Open...\tCtrl+O");
  AppendMenu(file, MF_SEPARATOR, 0, nullptr);
  AppendMenu(file, MF_STRING, kEditShortcutsCommand, "Edit Keyboard Shortcuts and Menu...");
  AppendMenu(file, MF_POPUP, reinterpret_cast<UINT_PTR>(more), "&More");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "&File");
  AppendMenu(view, MF_STRING, 200, "&Zoom");
  AppendMenu(view, MF_STRING, kEditShortcutsCommand, "Edit Keyboard Shortcuts and Menu...");
  AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(view), "View");
  return bar;
}

TEST(ShortcutEditorTest, TheLinesOfAMenuKeepLevelsSpansAndTexts) {
  HMENU bar = Fixture();
  const std::vector<MenuLine> lines = MenuLines(bar);
  const std::string dashes(100, '-');
  const std::vector<std::pair<std::string, DWORD>> expected = {
      {"File" + dashes, kLinePopup | 6},
      {"\tOpen...", 100 | (1u << 16)},
      {"\tEdit Keyboard Shortcuts and Menu...", kEditShortcutsCommand | (1u << 16)},
      {"\tMore" + dashes, kLinePopup | (1u << 16) | 3},
      {"\t\tDeep", kLinePopup | (2u << 16) | 2},
      {"\t\t\tDeep\tF2", 0},  // replaced below: the text is cut at the tab
      {"\t\t\tDeepest", kLinePopup | (3u << 16) | 0},
      {"View", kLinePopup | 2},
      {"\tZoom", 200 | (1u << 16)},
      {"\tEdit Keyboard Shortcuts and Menu...", kEditShortcutsCommand | (1u << 16)},
  };
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i == 5) {
      EXPECT_EQ(lines[i].text, "\t\t\tDeep") << "the first & and the hint after the tab go";
      EXPECT_EQ(lines[i].value, 400 | (3u << 16));
      continue;
    }
    EXPECT_EQ(lines[i].text, expected[i].first) << i;
    EXPECT_EQ(lines[i].value, expected[i].second) << i;
  }
  DestroyMenu(bar);
}

TEST(ShortcutEditorTest, HidingFollowsTheCommandAndNeverTakesTheEditorsOwn) {
  HMENU bar = Fixture();
  std::vector<MenuLine> lines = MenuLines(bar);
  DestroyMenu(bar);
  auto hidden = [&](size_t i) { return (lines[i].value & kLineHidden) != 0; };
  // The editor's command in two menus: neither line can be hidden.
  SetLineHidden(lines, 2, true);
  EXPECT_FALSE(hidden(2));
  EXPECT_FALSE(hidden(9));
  // A command hidden in one place is hidden in every place.
  std::vector<MenuLine> twice = lines;
  twice[9].value = 100 | (1u << 16);
  SetLineHidden(twice, 1, true);
  EXPECT_TRUE(twice[1].value & kLineHidden);
  EXPECT_TRUE(twice[9].value & kLineHidden);
  // Popups: hidden when none of their command lines is visible.
  SetLineHidden(lines, 8, true);
  UpdatePopupLines(lines);
  EXPECT_FALSE(hidden(7)) << "View still shows the editor's command";
  SetLineHidden(lines, 5, true);
  UpdatePopupLines(lines);
  EXPECT_TRUE(hidden(4)) << "Deep has no visible command line";
  EXPECT_TRUE(hidden(3));
  EXPECT_TRUE(hidden(6)) << "an empty span counts as nothing visible";
  EXPECT_FALSE(hidden(0));
  EXPECT_EQ(HiddenCommands(lines), (std::vector<DWORD>{400, 200}));
  // Marks from a configuration are taken as they stand, the editor's
  // command included; lines not in it keep theirs.
  MarkHiddenLines(lines, {kEditShortcutsCommand, 100});
  EXPECT_EQ(HiddenCommands(lines), (std::vector<DWORD>{100, kEditShortcutsCommand, 400, 200, kEditShortcutsCommand}));
}

TEST(ShortcutEditorTest, MenuPathsAndTheShortcutListing) {
  HMENU bar = Fixture();
  EXPECT_EQ(CommandMenuPath(bar, 400), "File -> More -> Deep -> Deep");
  EXPECT_EQ(CommandMenuPath(bar, 200), "View -> Zoom");
  EXPECT_EQ(CommandMenuPath(bar, 500), "") << "deeper than three levels below the bar";
  EXPECT_EQ(CommandMenuPath(bar, 999), "");
  ACCEL keys[] = {{FVIRTKEY | FCONTROL, 'O', 100}, {FVIRTKEY, VK_F2, 400}, {FVIRTKEY, 'P', 400}};
  HACCEL table = CreateAcceleratorTable(keys, 3);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(ShortcutListText(bar, table),
            "File\r\n"
            "\tOpen...\t\tCtrl+O\r\n"
            "\tEdit Keyboard Shortcuts and Menu...\r\n"
            "\tMore\r\n"
            "\t\tDeep\r\n"
            "\t\t\tDeep\r\n\t\tF 2\r\n\t\tP\r\n"
            "\t\t\tDeepest\r\n"
            "\t\t\t\tLost\r\n"
            "View\r\n"
            "\tZoom\r\n"
            "\tEdit Keyboard Shortcuts and Menu...\r\n");
  DestroyAcceleratorTable(table);
  DestroyMenu(bar);
}

class MenuFileTest : public ProfileFixture {};

TEST_F(MenuFileTest, TheConfigurationRoundTripsAndADamagedOneHidesNothing) {
  const std::string file = dir_ + "/layout.men";
  SetMenuConfig({33815, 32948, 33815});
  ASSERT_NE(SaveMenuConfig(file.c_str(), 0), 0);
  SetMenuConfig({});
  LoadMenuConfig(file.c_str(), 0);
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{33815, 32948, 33815})) << "duplicates kept";
  EXPECT_NE(host::test::ReadWholeFile(file).find("[MenuConfig]"), std::string::npos);
  EXPECT_TRUE(host::test::TakeMessageBoxRecords().empty());
  const char* damaged[] = {"MenuConfigEntries=2\r\nL0=1\r\n", "MenuConfigEntries=x\r\n",
                           "MenuConfigEntries=1\r\nL0=12ab\r\n", "MenuConfigEntries=70000\r\nL0=1\r\n"};
  for (const char* body : damaged) {
    host::test::WriteWholeFile(file, std::string("[MenuConfig]\r\n") + body);
    SetMenuConfig({1});
    LoadMenuConfig(file.c_str(), 0);
    EXPECT_TRUE(GetMenuConfig().empty()) << body;
    EXPECT_EQ(host::test::TakeMessageBoxRecords().size(), 1u) << body;
  }
  // Workspace 0 stands for the active one: its own section.
  const std::string workspaces = dir_ + "/trelvo_TB.ini";
  host::test::WriteWholeFile(workspaces,
                             "[WorkspaceSetup]\r\nCount=2\r\nActiveWorkspaceID=15\r\n"
                             "[Workspace0]\r\nName=Power User\r\nWorkspaceID=0\r\nFlags=13\r\n"
                             "[Workspace1]\r\nName=Mastering\r\nWorkspaceID=15\r\nFlags=9\r\n");
  LoadWorkspaces(workspaces.c_str());
  ASSERT_EQ(GetActiveWorkspaceId(), 15);
  SetMenuConfig({33815});
  ASSERT_NE(SaveMenuConfig(workspaces.c_str(), 0), 0);
  EXPECT_NE(host::test::ReadWholeFile(workspaces).find("[MenuConfig15]"), std::string::npos);
  SetMenuConfig({});
  LoadMenuConfig(workspaces.c_str(), 0);
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{33815}));
  LoadWorkspaces((dir_ + "/none.ini").c_str());
  SetMenuConfig({});
  // A file that cannot be written says so.
  EXPECT_EQ(SaveMenuConfig((dir_ + "/missing/none.men").c_str(), 0), 0);
}

}  // namespace
