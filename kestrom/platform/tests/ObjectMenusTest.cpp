// Menus built from object lists: item texts, the bar with its command ids
// and the handlers' states, window menus merged and taken out again, popups,
// marks, and the Windows menu's screen-set title.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/user/Input.h"
#include "host/user/Menus.h"
#include "kestrom/platform/Alerts.h"
#include "kestrom/platform/ObjectMenus.h"
#include "kestrom/platform/ProgramWindows.h"

namespace {

std::vector<int> gRan;
int32_t Handler(int n) {
  if (n >= 0x200) return (n & 0xFF) == 2;  // item 2 checked
  if (n >= 0x100) return (n & 0xFF) != 3;  // item 3 greyed
  gRan.push_back(n);
  return 0;
}
int32_t Other(int n) {
  if (n < 0x100) gRan.push_back(100 + n);
  return 1;
}

MenuObject Item(const char* text, int number, MenuItemHandler h = Handler, uint16_t flags = 0) {
  MenuObject o;
  o.type = kMenuItemObject;
  o.text = text;
  o.number = static_cast<uint8_t>(number);
  o.handler = h;
  o.flags = flags;
  return o;
}

std::string MenuText(HMENU menu, UINT position) {
  char text[128] = {};
  GetMenuString(menu, position, text, sizeof text, MF_BYPOSITION);
  return text;
}

std::vector<std::string> Texts(HMENU menu) {
  std::vector<std::string> out;
  for (int i = 0, n = GetMenuItemCount(menu); i < n; ++i)
    out.push_back((GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) ? "-"
                                                                                            : MenuText(menu, static_cast<UINT>(i)));
  return out;
}

TEST(MenuItemTextTest, Texts) {
  static const MenuKeyCommand ctrlN{8, 'N'}, all{4 | 8 | 0x10, VK_F5}, shiftLeft{4, VK_LEFT};
  const struct {
    const char* text;
    const MenuKeyCommand* key;
    std::string shown;
  } table[] = {
      {"&New|^N", nullptr, "&New"},
      {" Undo|^Z|Undoes the last action", nullptr, "Undo"},
      {"\xA0Loop", nullptr, "Loop"},
      {"\xFBLoop", nullptr, "Loop"},
      {"Open(&O)...", nullptr, "Open..."},
      {"About ^0...", nullptr, std::string("About ") + kProductTitle + "..."},
      {"Tempo   \tignored", nullptr, "Tempo"},
      {"-", nullptr, "-"},
      {"", nullptr, "-"},
      {"&New", &ctrlN, "&New\tCtrl+N"},
      {"Jump", &all, "Jump\tCtrl+Alt+Shift+F5"},
      {"Back", &shiftLeft, "Back\tShift+Left"},
  };
  for (const auto& t : table) {
    SCOPED_TRACE(t.text);
    MenuObject o = Item(t.text, 1);
    o.key = t.key;
    EXPECT_EQ(MenuItemText(&o), t.shown);
  }
}

class ObjectMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gRan.clear();
    file_ = {Item("&New|^N", 1), Item("&Open...", 2, Handler, kAskChecked), Item("-", 0),
             Item("&Close", 3, Handler, kAskEnabled)};
    edit_ = {Item(" Undo|^Z", 1, Other), Item(" Cut", 2, Other)};
    options_ = {Item("Metronome", 1, Other)};
    windows_ = {Item("Open &Arrange|^1", 1, Other), Item("&Next Window", 0, NextWindowCommand)};
    MakeTitle(fileTitle_, "&File", file_);
    MakeTitle(editTitle_, " &Edit ", edit_);
    MakeTitle(optionsTitle_, " &Options ", options_);
    MakeTitle(windowsTitle_, "&Windows  XXX", windows_);
    global_.type = kMenuBarObject;
    global_.list = {&fileTitle_, &editTitle_, &optionsTitle_, &windowsTitle_};
    SetGlobalMenuList(&global_);
    bar_ = BuildObjectMenuBar();
  }
  static void MakeTitle(MenuObject& title, const char* text, std::vector<MenuObject>& items) {
    title.type = kMenuTitleObject;
    title.text = text;
    title.list.clear();
    for (MenuObject& i : items) title.list.push_back(&i);
  }
  std::vector<MenuObject> file_, edit_, options_, windows_;
  MenuObject fileTitle_, editTitle_, optionsTitle_, windowsTitle_, global_;
  HMENU bar_ = nullptr;
};

TEST_F(ObjectMenusTest, BarWithIdsAndStates) {
  ASSERT_NE(bar_, nullptr);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Windows  XXX"}));
  HMENU file = GetSubMenu(bar_, 0);
  EXPECT_EQ(Texts(file), (std::vector<std::string>{"&New", "&Open...", "-", "&Close"}));
  EXPECT_EQ(GetMenuItemID(file, 0), kGlobalMenuIds);
  EXPECT_EQ(GetMenuItemID(file, 3), kGlobalMenuIds + 3);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar_, 1), 0), kGlobalMenuIds + 4);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_FALSE(GetMenuState(file, 0, MF_BYPOSITION) & MF_CHECKED);
  EXPECT_TRUE(GetMenuState(file, 3, MF_BYPOSITION) & MF_GRAYED);
  EXPECT_EQ(MenuBarCount(), 4);
  // A command runs its item's handler with the number, and so does a text.
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 1));
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 5));
  EXPECT_FALSE(RunMenuCommand(kGlobalMenuIds + 99));
  EXPECT_EQ(gRan, (std::vector<int>{2, 102}));
  EXPECT_EQ(FindMenuItemByText("&Close"), &file_[3]);
  // States follow the handlers when a menu opens.
  file_[1].flags = kAskEnabled;
  file_[1].number = 3;
  UpdateMenuForOpen(file);
  EXPECT_TRUE(GetMenuState(file, 1, MF_BYPOSITION) & MF_GRAYED);
}

TEST_F(ObjectMenusTest, WindowMenusMergeAndLeave) {
  std::vector<MenuObject> windowOptions = {Item("Grid", 1, Other), Item("Snap", 2, Other)};
  std::vector<MenuObject> windowEdit = {Item("Select All", 3, Other)};
  std::vector<MenuObject> functions = {Item("Quantize", 4, Other)};
  MenuObject o, e, f, menus;
  MakeTitle(o, " &Options ", windowOptions);
  MakeTitle(e, " &Edit ", windowEdit);
  MakeTitle(f, "F&unctions", functions);
  menus.type = kMenuBarObject;
  menus.list = {&o, &e, &f};
  InstallWindowMenus(nullptr, &menus);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "F&unctions", "&Windows  XXX"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome", "-", "Grid", "Snap"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 1)), (std::vector<std::string>{"Select All"}));
  EXPECT_EQ(GetMenuItemID(GetSubMenu(bar_, 2), 2), kWindowMenuIds);
  EXPECT_TRUE(RunMenuCommand(GetMenuItemID(GetSubMenu(bar_, 3), 0)));
  EXPECT_FALSE(RunMenuCommand(kGlobalMenuIds + 4));  // the global Edit items are away
  EXPECT_EQ(gRan, (std::vector<int>{104}));

  // Another window in front, without menus: exactly the merged items go and
  // the global Edit items come back.
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(Texts(bar_), (std::vector<std::string>{"&File", "&Edit", "&Options", "&Windows  XXX"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome"}));
  EXPECT_EQ(Texts(GetSubMenu(bar_, 1)), (std::vector<std::string>{"Undo", "Cut"}));
  EXPECT_TRUE(RunMenuCommand(kGlobalMenuIds + 5));
  EXPECT_FALSE(RunMenuCommand(kWindowMenuIds));
  EXPECT_EQ(gRan, (std::vector<int>{104, 102}));
  // And in again: the same merge.
  InstallWindowMenus(nullptr, &menus);
  EXPECT_EQ(Texts(GetSubMenu(bar_, 2)), (std::vector<std::string>{"Metronome", "-", "Grid", "Snap"}));
  InstallWindowMenus(nullptr, nullptr);
}

TEST_F(ObjectMenusTest, PopupIdsAndSubmenus) {
  std::vector<MenuObject> inner = {Item("Deep", 7, Other)};
  MenuObject sub;
  MakeTitle(sub, "More", inner);
  sub.flags = kSubmenuTitle;
  std::vector<MenuObject> items = {Item("First", 1, Other)};
  MenuObject popup;
  MakeTitle(popup, "popup", items);
  popup.list.push_back(&sub);
  // Tracking ends at once here (no display); the menu stays for its command.
  PostMessage(nullptr, WM_NULL, 0, 0);
  EndMenu();
  TrackObjectMenu(&popup, nullptr, 10, 10);
  HMENU m = LastPopupMenu();
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(Texts(m), (std::vector<std::string>{"First", "More"}));
  EXPECT_EQ(GetMenuItemID(m, 0), kPopupMenuIds);
  EXPECT_EQ(GetMenuItemID(GetSubMenu(m, 1), 0), kPopupMenuIds + 1);
  EXPECT_TRUE(RunMenuCommand(kPopupMenuIds + 1));
  EXPECT_EQ(gRan, (std::vector<int>{107}));
}

TEST_F(ObjectMenusTest, MarksLeaveOneChecked) {
  std::vector<MenuObject> grid = {Item("1/4", 1, Other), Item("1/8", 2, Other), Item("1/16", 3, Other),
                                  Item("Off", 1, Handler)};
  MenuObject title, bar;
  MakeTitle(title, "Grid", grid);
  bar.type = kMenuBarObject;
  bar.list = {&title};
  MarkMenuItems(&bar, Other, 0x8000, 1);
  MarkMenuItem(&bar, Other, 2, 2);
  EXPECT_EQ(static_cast<unsigned char>(grid[0].text[0]), kCheckOff);
  EXPECT_EQ(static_cast<unsigned char>(grid[1].text[0]), kCheckOn);
  EXPECT_EQ(static_cast<unsigned char>(grid[2].text[0]), kCheckOff);
  EXPECT_EQ(grid[3].text, "Off");  // another handler's item is left alone
  EXPECT_EQ(MenuItemText(&grid[1]), "1/8");
  MarkMenuItems(&bar, nullptr, 1, 2);
  EXPECT_TRUE(grid[0].greyed);
  EXPECT_TRUE(grid[3].greyed);
  EXPECT_FALSE(grid[1].greyed);
  MarkMenuItems(&bar, nullptr, 0x8000, 3);
  EXPECT_FALSE(grid[0].greyed);
  MarkMenuItem(&bar, Other, 2, 0);
  EXPECT_EQ(static_cast<unsigned char>(grid[1].text[0]), kCheckOff);
}

TEST_F(ObjectMenusTest, WindowsTitleShowsTheScreenSet) {
  SetMenuNumberTitle(nullptr, true, 3);
  EXPECT_EQ(MenuText(bar_, 3), "&Windows  #3");
  SetMenuNumberTitle(nullptr, false, 7);
  EXPECT_EQ(MenuText(bar_, 3), "&Windows   7");
}

}  // namespace

namespace {

TEST_F(ObjectMenusTest, TheWindowsMenuIsTheOneWithTheNextWindowItem) {
  // Found by its item, not by its title.
  windowsTitle_.text = "&Fenster  XXX";
  bar_ = BuildObjectMenuBar();
  EXPECT_EQ(WindowMenuHandle(), GetSubMenu(bar_, 3));
  SetMenuNumberTitle(nullptr, true, 2);
  EXPECT_EQ(MenuText(bar_, 3), "&Fenster  #2");
  // A Windows menu without room for the number keeps its title.
  windowsTitle_.text = "&Window";
  bar_ = BuildObjectMenuBar();
  SetMenuNumberTitle(nullptr, true, 2);
  EXPECT_EQ(MenuText(bar_, 3), "&Window");
  windows_.pop_back();
  MakeTitle(windowsTitle_, "&Windows  XXX", windows_);
  bar_ = BuildObjectMenuBar();
  EXPECT_EQ(WindowMenuHandle(), nullptr);
}

TEST_F(ObjectMenusTest, ItemTextsChangeAndComeBackWithTheirStates) {
  HMENU edit = GetSubMenu(bar_, 1);
  EnableMenuItem(edit, 0, MF_BYPOSITION | MF_GRAYED);
  SetMenuItemText("Undo Text Font", 0);
  EXPECT_EQ(MenuText(edit, 0), "Undo Text Font");
  EXPECT_TRUE(GetMenuState(edit, 0, MF_BYPOSITION) & MF_GRAYED);
  const UINT cutId = GetMenuItemID(edit, 1);
  SetMenuItemTextById(cutId, "Cut Events");
  EXPECT_EQ(MenuText(edit, 1), "Cut Events");
  EXPECT_EQ(GetMenuItemID(edit, 1), cutId);
  // The item's own text again: one item, then all.
  RefreshMenuItemText(&edit_[1]);
  EXPECT_EQ(MenuText(edit, 1), "Cut");
  EXPECT_EQ(MenuText(edit, 0), "Undo Text Font");
  RefreshMenuItemText(nullptr);
  EXPECT_EQ(MenuText(edit, 0), "Undo");

  // Titles from their menus, the front window's included.
  EXPECT_EQ(FindMenuTitleByMenu(edit), &editTitle_);
  std::vector<MenuObject> functions = {Item("Quantize", 1, Other)};
  MenuObject functionsTitle, windowBar;
  MakeTitle(functionsTitle, "F&unctions", functions);
  windowBar.type = kMenuBarObject;
  windowBar.list = {&functionsTitle};
  InstallWindowMenus(nullptr, &windowBar);
  EXPECT_EQ(FindMenuTitleByMenu(GetSubMenu(bar_, 3)), &functionsTitle);
  InstallWindowMenus(nullptr, nullptr);
  EXPECT_EQ(FindMenuTitleByMenu(GetSubMenu(bar_, 3)), &windowsTitle_);
  EXPECT_EQ(FindMenuTitleByMenu(nullptr), nullptr);
}

}  // namespace
