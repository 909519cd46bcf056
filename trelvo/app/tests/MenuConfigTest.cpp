// The menu configuration: hidden commands come out of a menu with the
// pop-ups they leave empty and the separators that no longer separate, and
// the configuration is read from the workspace's section of a file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/tests/TestFiles.h"
#include "host/user/Menus.h"
#include "trelvo/app/tests/ShellTestSupport.h"
#include "trelvo/settings/MenuConfig.h"

namespace {

// A menu from a compact description: one string per pop-up of the bar, its
// items as command numbers separated by blanks, "-" a separator and
// "(...)" a nested pop-up.
HMENU Build(const std::string& items, size_t* at) {
  HMENU menu = CreatePopupMenu();
  while (*at < items.size()) {
    const char c = items[*at];
    if (c == ' ') {
      ++*at;
    } else if (c == ')') {
      ++*at;
      break;
    } else if (c == '(') {
      ++*at;
      HMENU sub = Build(items, at);
      AppendMenu(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "sub");
    } else if (c == '-') {
      ++*at;
      AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    } else {
      const size_t end = items.find_first_of(" ()", *at);
      const std::string number = items.substr(*at, end - *at);
      AppendMenu(menu, MF_STRING, static_cast<UINT_PTR>(std::stoul(number)), number.c_str());
      *at = end == std::string::npos ? items.size() : end;
    }
  }
  return menu;
}

// The description of a menu again, in the same form.
std::string Describe(HMENU menu) {
  std::string out;
  for (int i = 0; i < GetMenuItemCount(menu); ++i) {
    if (!out.empty()) out += ' ';
    if (HMENU sub = GetSubMenu(menu, i))
      out += "(" + Describe(sub) + ")";
    else if (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR)
      out += "-";
    else
      out += std::to_string(GetMenuItemID(menu, i));
  }
  return out;
}

TEST(MenuConfigTest, HiddenCommandsLeaveNoEmptyPopupsOrStraySeparators) {
  const struct {
    const char* menu;
    std::vector<DWORD> hidden;
    const char* after;
  } cases[] = {
      {"1 - 2 - 3", {2}, "1 - 3"},                     // the item between two separators
      {"1 - 2", {2}, "1"},                             // a separator left last
      {"- 1 2", {2}, "1"},                             // a separator left first
      {"1 (2 3) 4", {2, 3}, "1 4"},                    // a pop-up left empty
      {"(5 - 6) 7", {6}, "(5) 7"},                     // inside a pop-up
      {"1 - - 2", {9}, "1 - - 2"},                     // nothing removed: separators stay
      {"1 2 - 3", {1, 2}, "3"},
      {"4 4 5", {4}, "5"},                             // a command in several places
  };
  for (const auto& c : cases) {
    size_t at = 0;
    HMENU menu = Build(c.menu, &at);
    SetMenuConfig(c.hidden);
    ApplyMenuConfig(menu);
    EXPECT_EQ(Describe(menu), c.after) << c.menu;
    DestroyMenu(menu);
  }
  // Without a configuration nothing changes.
  size_t at = 0;
  HMENU menu = Build("1 - 2", &at);
  SetMenuConfig({});
  ApplyMenuConfig(menu);
  EXPECT_EQ(Describe(menu), "1 - 2");
  DestroyMenu(menu);
  SetMenuConfig({1});
  ApplyMenuConfig(nullptr);
  SetMenuConfig({});
}

class MenuConfigFileTest : public ProfileFixture {};

TEST_F(MenuConfigFileTest, TheWorkspacesSectionGivesTheHiddenCommands) {
  const std::string file = dir_ + "/trelvo_TB.ini";
  host::test::WriteWholeFile(file,
                             "[MenuConfig]\r\nMenuConfigEntries=2\r\nL0=33000\r\nL1=32803\r\n"
                             "[MenuConfig14]\r\nMenuConfigEntries=1\r\nL0=57600\r\n"
                             "[MenuConfig15]\r\nMenuConfigEntries=-3\r\nL0=1\r\n");
  EXPECT_NE(LoadMenuConfig(file.c_str(), 0), 0);
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{33000, 32803}));
  EXPECT_NE(LoadMenuConfig(file.c_str(), 14), 0);
  EXPECT_EQ(GetMenuConfig(), (std::vector<DWORD>{57600}));
  // A count of 0 or below, or no section, leaves nothing hidden.
  for (int id : {15, 16}) {
    SetMenuConfig({1});
    EXPECT_NE(LoadMenuConfig(file.c_str(), id), 0);
    EXPECT_TRUE(GetMenuConfig().empty()) << id;
  }
}

}  // namespace
